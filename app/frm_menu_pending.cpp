// The sale screen's answer to an operation whose window the program did not hand over at start.
#include "app/frm_menu.h"
#include "platform/gui/dialog_service.h"

void TFrmMenu::FaltaLigacao(const QString &operacao) {
  ShowError("Erro interno: a operação \"" + operacao +
            "\" não foi ligada à tela de venda na montagem do programa. Acione o suporte.");
}
