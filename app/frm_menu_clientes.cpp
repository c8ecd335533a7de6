// The sale screen's customer and salesperson actions: the free name (F10), the customer search (F11), the
// salesperson dialog and the customer's sales history (Ctrl+I).
#include "app/frm_busca_cliente.h"
#include "app/frm_cad_cli.h"
#include "app/frm_menu.h"
#include "app/modal.h"
#include "app/venda_em_curso.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"

void TFrmMenu::SpeedIndicarClick() {
  if (!CaixaAberto()) return;
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) {
    ShowWarning("Nenhuma venda aberta.");
    return;
  }
  // The name goes into the NFC-e: a sale holding its number or document keeps the one it was issued for.
  const int codigo = CodigoVendaAtual();
  if (!PodeAlterarVenda(codigo, "seu cliente não pode ser alterado")) return;
  // A cancelled prompt stores the empty name, as the operator expects from "no name".
  const QString nome = InputBox("Cliente", "Digite o nome do cliente. Não cadastra nos clientes...", "");
  if (!GravarNaVenda(codigo, [&] {
        venda.Edit();
        venda.FieldByName("Cliente").SetAsString(nome);
        venda.Post();
      }))
    return;
  TADOQuery &clientes = dm_.CadCliFornec;
  if (clientes.Active()) clientes.Locate("Nome", venda.FieldByName("Cliente").AsString());
}

void TFrmMenu::BuscarClienteVendas() {
  if (!FrmBuscaClienteVendas) FrmBuscaClienteVendas = new TFrmBuscaClienteVendas(*this, this);
  // The search lists on the shared customer dataset: given up, the sale's own customer is current again, as
  // the delivery note reads it; a customer picked stays.
  TPosicaoGuardada cliente(dm_.CadCliFornec, "ID");
  if (ExecModal(*FrmBuscaClienteVendas) == QDialog::Accepted) cliente.Manter();
}

void TFrmMenu::IndicarVendedor() {
  TFrmIndicaVend dialogo(*this, this);
  ExecModal(dialogo);
}

void TFrmMenu::HistoricoProdutosClick() { AbrirFiltrarVendas(*this); }
