// The sale screen's side of the order rules.
#include "app/order_screen_menu.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "app/frm_menu.h"
#include "app/frm_quantidade.h"
#include "app/modal.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/gui/dialog_service.h"
#include "platform/text_format.h"

TDM1 &TTelaPedidosMenu::Dados() { return m_.DM(); }
QString TTelaPedidosMenu::Operador() const { return m_.Operador(); }
QString TTelaPedidosMenu::Vendedor() const { return m_.Vendedor(); }
QString TTelaPedidosMenu::Filial() const { return m_.Filial(); }
QString TTelaPedidosMenu::ClientePadrao() const { return m_.Memo3->toPlainText(); }
QString TTelaPedidosMenu::SenhaChamada() const { return m_.SenhaChamada(); }
bool TTelaPedidosMenu::Agrupar() const { return m_.CheckBox3->isChecked(); }
// Read from the check box on every call, so a change by the cashier counts from the next question
// on.
bool TTelaPedidosMenu::SoInteiros() const { return m_.CHInt->isChecked(); }

// Opens the settings when they are still closed, then follows the same rule as CasasDoPreco in
// app/item_pricing.cpp: 2 when blank or without a row, otherwise held between 0 and 4. Change both
// together, or the order rules and the sale would round prices differently.
int TTelaPedidosMenu::CasasDoPreco() {
  TADOQuery &parametros = m_.DM().TabParametros;
  if (!parametros.Active()) parametros.Open();
  const QString casas = parametros.IsEmpty() ? QString() : parametros.FieldByName("CasasDecimaisNFE").AsString().trimmed();
  if (casas.isEmpty()) return 2;
  return std::clamp(StrToIntBR(casas.toStdString()), 0, 4);
}

bool TTelaPedidosMenu::CaixaAberto() { return m_.CaixaAberto(); }
bool TTelaPedidosMenu::VendaAceitaItens() { return m_.VendaAceitaItens(); }
void TTelaPedidosMenu::NovaVenda() { m_.inserirClick(); }
void TTelaPedidosMenu::TomarVendaNaTela(int codigo) { m_.TomarVendaNaTela(codigo); }
void TTelaPedidosMenu::Calcular() { m_.CalcularClick(); }
void TTelaPedidosMenu::RecarregarVenda() { m_.SQL(); }
void TTelaPedidosMenu::NovaSenha() { m_.AutosenhaClick(); }
// Only 2 and 3 print; for another number nothing happens.
void TTelaPedidosMenu::ImprimirProducao(int impressora) {
  if (impressora == 2) m_.Print2Click();
  else if (impressora == 3) m_.Print3Click();
}
void TTelaPedidosMenu::GravarMovimento(const QString &linha) { m_.GravarMovimento(linha); }
void TTelaPedidosMenu::MostrarDesconto(const QString &texto) { m_.Desc->setText(texto); }

// Asks in a window that takes its whole-numbers rule from the same check box as SoInteiros. The
// window lives only for this call, so the text is copied out before it goes.
QString TTelaPedidosMenu::PedirQuantidade(bool token) {
  TQuantidadeEntrada entrada;
  entrada.SoInteiros = m_.CHInt->isChecked();
  TFrmQuantidade dialogo(entrada, &m_);
  // For a token the window offers less: these three controls are hidden before it is shown.
  if (token) {
    dialogo.Button2->hide();
    dialogo.Button3->hide();
    dialogo.CheckBox1->hide();
  }
  // The modal result is not looked at; the caller learns the outcome from the returned text alone.
  ExecModal(dialogo);
  return dialogo.Resultado().Texto;
}

void TTelaPedidosMenu::OferecerAdicionais() { m_.OferecerAdicionais(); }
void TTelaPedidosMenu::MostrarPaginaVendas() {
  // Does nothing while the screen has no page control; the sale page is the first tab, so a tab
  // inserted before it would break this.
  if (m_.PageControl2) m_.PageControl2->setCurrentIndex(0);
}

// The writing itself is handed over as `gravar`: the sale screen's GravarNaVenda receives it with
// the sale's code, and its answer goes back unchanged.
bool TTelaPedidosMenu::GravarVendaAguardandoPagamento(int codigo, const std::function<void()> &gravar) {
  return m_.GravarNaVenda(codigo, gravar);
}

bool TTelaPedidosMenu::FicaNaVendaComNota(int destino) { return m_.FicaNaVendaComNota(destino); }
