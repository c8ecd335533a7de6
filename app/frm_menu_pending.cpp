// The sale screen's operations whose windows are not in this build yet; each moves to its own file when it lands.
#include "app/frm_menu.h"
#include "platform/gui/dialog_service.h"

void TFrmMenu::NaoDisponivel(const QString &operacao) {
  ShowInformation(operacao + ": função ainda não disponível nesta versão.");
}

