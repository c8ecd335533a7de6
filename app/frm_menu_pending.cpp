// The sale screen's operations whose windows are not in this build yet; each moves to its own file when it lands.
#include "app/frm_menu.h"
#include "platform/gui/dialog_service.h"

void TFrmMenu::NaoDisponivel(const QString &operacao) {
  ShowInformation(operacao + ": função ainda não disponível nesta versão.");
}

void TFrmMenu::ComandosClick() { NaoDisponivel("Comandos a inserir"); }
void TFrmMenu::IndicarClienteClick() { NaoDisponivel("Indicar cliente"); }
void TFrmMenu::BuscarClienteVendas() { NaoDisponivel("Busca de clientes"); }
void TFrmMenu::IndicarVendedor() { NaoDisponivel("Indicar vendedor"); }
void TFrmMenu::F1Click() { NaoDisponivel("Fechar Caixa"); }
void TFrmMenu::RegistrarMesaClick() { NaoDisponivel("Registrar Mesa"); }
void TFrmMenu::MudarValorClick() { NaoDisponivel("Mudar Valor"); }
void TFrmMenu::HistoricoProdutosClick() { NaoDisponivel("Historico de produtos - cliente"); }
