// The sale screen's operations whose windows are not in this build yet; each moves to its own file when it lands.
#include "app/frm_menu.h"
#include "platform/gui/dialog_service.h"

void TFrmMenu::NaoDisponivel(const QString &operacao) {
  ShowInformation(operacao + ": função ainda não disponível nesta versão.");
}

void TFrmMenu::IncluirClick() { NaoDisponivel("Buscar produto"); }
void TFrmMenu::IndicarClienteClick() { NaoDisponivel("Indicar cliente"); }
void TFrmMenu::BuscarClienteVendas() { NaoDisponivel("Busca de clientes"); }
void TFrmMenu::IndicarVendedor() { NaoDisponivel("Indicar vendedor"); }
void TFrmMenu::F1Click() { NaoDisponivel("Fechar Caixa"); }
void TFrmMenu::MudarValorClick() { NaoDisponivel("Mudar Valor"); }
void TFrmMenu::MudarValorUnitarioClick() { NaoDisponivel("Mudar Valor UNITÁRIO na venda"); }
void TFrmMenu::MudarValorTotalClick() { NaoDisponivel("Mudar valor total (quant. automatica)"); }
void TFrmMenu::MudarQuantidadeClick() { NaoDisponivel("Mudar Quantidade"); }
void TFrmMenu::AdicionaisClick() { NaoDisponivel("Adicionais"); }
void TFrmMenu::ConsultaPrecosClick() { NaoDisponivel("Consulta de preços"); }
void TFrmMenu::HistoricoProdutosClick() { NaoDisponivel("Historico de produtos - cliente"); }
void TFrmMenu::Sincronizar() { NaoDisponivel("Sincronizar"); }
void TFrmMenu::SincronizarFinal() { NaoDisponivel("Sincronizar"); }
// Made and shown by the first show; silent until they land, since the till works without them.
void TFrmMenu::CriarGrade() {}
