// TFrmMenu: touch ordering and restaurant orders — the pages "Código", "Touch" and "Mesas", F3, Ctrl+M, pizzas.
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>

#include "app/frm_cardapio.h"
#include "app/frm_codigos.h"
#include "app/frm_comandos.h"
#include "app/frm_menu.h"
#include "app/mesas_page.h"
#include "app/modal.h"
#include "app/order_screen_menu.h"
#include "app/touch_page.h"
#include "data/dm1.h"
#include "orders/tables.h"
#include "orders/touch_entry.h"
#include "orders/touch_lists.h"
#include "platform/db/connection.h"
#include "platform/gui/dialog_service.h"

namespace {

// Errors of an action of the pages are shown; nothing leaves the event loop.
template <class F>
void Acao(F &&f) {
  try {
    f();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

}  // namespace

TTelaPedidos &TFrmMenu::Pedidos() {
  if (!pedidos_) pedidos_ = std::make_shared<TTelaPedidosMenu>(*this);
  return *pedidos_;
}

QTabWidget *TFrmMenu::CriarPaginasEntrada(QWidget *venda) {
  PaginasEntrada = new QTabWidget(venda);
  PaginasEntrada->setObjectName("PageControl1");
  PaginasEntrada->setTabPosition(QTabWidget::South);
  auto *codigo = new QWidget;
  codigo->setObjectName("TabCodigo");
  auto *lc = new QVBoxLayout(codigo);
  lc->setContentsMargins(0, 0, 0, 0);
  PainelCodigo->setParent(codigo);
  lc->addWidget(PainelCodigo);
  lc->addStretch();
  PaginasEntrada->addTab(codigo, "Código");

  ListasTouch = std::make_shared<TListasTouch>(Database.get(), &dm_.Database);
  PaginaTouch = new TTouchPage(
      *ListasTouch, [this] { Acao([this] { TocarProduto(); }); },
      [this](const QString &tamanho) { Acao([this, tamanho] { AbrirPizza(tamanho); }); });
  PaginaTouch->setMinimumHeight(380);  // three rows of tiles, three of groups and the sub-group strip
  PaginasEntrada->addTab(PaginaTouch, "Touch");
  PaginasEntrada->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  PaginasEntrada->setMaximumHeight(PainelCodigo->height() + 40);
  connect(PaginasEntrada, &QTabWidget::currentChanged, this, [this](int pagina) {
    const bool touch = PaginasEntrada->widget(pagina) == PaginaTouch;
    // The tiles take the height they need and fit themselves to it; the sale's items take the rest.
    PaginasEntrada->setMaximumHeight((touch ? PaginaTouch->minimumHeight() : PainelCodigo->height()) + 40);
    if (touch) Acao([this] { MostrarTouch(); });
  });
  return PaginasEntrada;
}

void TFrmMenu::MostrarTouch() {
  if (touchAberto_) return;
  touchAberto_ = true;
  // The group lists read the screen's own connection; without it, the shop's.
  if (!Database || !Database->Connected()) {
    ListasTouch->Grupos2.SetConnection(&dm_.Database);
    ListasTouch->TabSubGrupos.SetConnection(&dm_.Database);
    for (int n = 1; n <= 12; ++n) ListasTouch->GrupoPad(n).SetConnection(&dm_.Database);
  }
  ListasTouch->AbrirGrupos();
  TDM1::Reopen(ListasTouch->TabSubGrupos, "Select top 0* from SubGrupo");
  PaginaTouch->MostrarGrupos();
  PaginaTouch->MostrarSubGrupos();
}

void TFrmMenu::CriarPaginasPedidos() {
  DBGrid1->setMinimumHeight(110);  // the items stay readable beside the touch page
  PaginaMesas = new TMesasPage(*this, Pedidos());
  PageControl2->addTab(PaginaMesas, "Mesas");
  connect(PageControl2, &QTabWidget::currentChanged, this, [this](int pagina) {
    if (PageControl2->widget(pagina) == PaginaMesas) Acao([this] { PaginaMesas->TabSheet7Show(); });
  });
}

void TFrmMenu::TocarProduto() {
  EntrarProduto(Pedidos(), *MembroTouch("DBCtrlGrid3Click"), ListasTouch->CadProd3);
  FocarCodigo();
}

void TFrmMenu::AbrirPizza(const QString &tamanho) {
  TFrmCodigos janela(Pedidos(), this);
  janela.LabTamanho->setText(tamanho);
  ExecModal(janela);
}

void TFrmMenu::ButGClick() { AbrirPizza("G"); }
void TFrmMenu::ButMClick() { AbrirPizza("M"); }
void TFrmMenu::ButPClick() { AbrirPizza("GG"); }

void TFrmMenu::ComandosClick() {
  // A command included into the product goes to the item whose line is chosen, wherever the items stand.
  if (!NoItemDaLista()) return;
  if (!FrmComandos) FrmComandos = new TFrmComandos(Pedidos(), this);
  ExecModal(*FrmComandos);
  MostrarItens();
}

void TFrmMenu::RegistrarMesaClick() {
  RegistrarMesa(Pedidos());
  if (PaginaMesas) PaginaMesas->MostrarLista();
}

void TFrmMenu::ItensAlterarClick() {
  if (!FrmCardapio) FrmCardapio = new TFrmCardapio(dm_, this);
  ExecModal(*FrmCardapio);
}
