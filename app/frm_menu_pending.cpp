// The sale screen's operations whose windows are not in this build yet; each moves to its own file when it lands.
#include "app/frm_menu.h"
#include "platform/gui/dialog_service.h"

void TFrmMenu::NaoDisponivel(const QString &operacao) {
  ShowInformation(operacao + ": função ainda não disponível nesta versão.");
}

void TFrmMenu::IncluirClick() { NaoDisponivel("Buscar produto"); }
void TFrmMenu::ComandosClick() { NaoDisponivel("Comandos a inserir"); }
void TFrmMenu::RegistrarMesaClick() { NaoDisponivel("Registrar Mesa"); }
void TFrmMenu::MudarValorUnitarioClick() { NaoDisponivel("Mudar Valor UNITÁRIO na venda"); }
void TFrmMenu::MudarValorTotalClick() { NaoDisponivel("Mudar valor total (quant. automatica)"); }
void TFrmMenu::MudarQuantidadeClick() { NaoDisponivel("Mudar Quantidade"); }
void TFrmMenu::AdicionaisClick() { NaoDisponivel("Adicionais"); }
void TFrmMenu::ConsultaPrecosClick() { NaoDisponivel("Consulta de preços"); }
// Made and shown by the first show; silent until they land, since the till works without them.
void TFrmMenu::CriarGrade() {}
