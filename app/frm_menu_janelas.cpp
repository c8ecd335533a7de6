// The sale screen's hand-over to the payment screen and the discount window.
#include "app/frm_menu.h"

#include "data/dm1.h"
#include "platform/gui/dialog_service.h"

// Checks a sale before handing it to a window supplied as a callback; a callback left unset ends
// in FaltaLigacao's error. Payment first opens the sale's receiving data, while both discount
// paths must pass CaixaAberto and PodeAlterarVenda, then send false for the plain discount or true
// for the administrator's.
void TFrmMenu::TrocoClick() {
  if (!AbrirTelaPagamento) {
    FaltaLigacao("Tela de pagamento");
    return;
  }
  dm_.AbrirReceberDaVenda(CodigoVendaAtual());
  AbrirTelaPagamento();
}

void TFrmMenu::DescontoClick() {
  if (!CaixaAberto()) return;
  if (!AbrirDesconto) {
    FaltaLigacao("Desconto");
    return;
  }
  if (!PodeAlterarVenda(CodigoVendaAtual(), "seu total não pode ser alterado")) return;
  AbrirDesconto(false);
}

// The administrator's discount needs an administrator who may also delete ("ExcluirLimpar" "Sim").
void TFrmMenu::ButDescClick() {
  if (!CaixaAberto()) return;
  if (!AbrirDesconto) {
    FaltaLigacao("Desconto ADM");
    return;
  }
  if (!PodeAlterarVenda(CodigoVendaAtual(), "seu total não pode ser alterado")) return;
  QString aprovador;
  bool liberado = PedirSenha(TPermissao::Administrador, &aprovador) == TAprovacao::Aprovado;
  if (liberado) {
    // The approver's own row decides, whoever is logged in: " sim" passes after trimming and
    // ignoring case, an empty result does not.
    QVariant podeExcluir = dm_.Database.ExecuteScalar(
        "Select ExcluirLimpar from Cad_usu where Usuario =:PAR1", {aprovador});
    liberado = podeExcluir.toString().trimmed().compare("Sim", Qt::CaseInsensitive) == 0;
  }
  if (!liberado) {
    ShowError("Senha não cadastrada ou usuário não é administrador");
    return;
  }
  AbrirDesconto(true);
}
