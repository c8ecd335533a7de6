// The sale screen's commands of the options page and the menu: sale search, prepaid card, call-number
// sequence, receipt header, shortcut panel, exchanges, pre-sales, the settings windows and "Mudar Valor".
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

#include "app/frm_menu.h"
#include "app/frm_prevenda.h"
#include "app/frm_quantidade.h"
#include "app/frm_trocas.h"
#include "app/modal.h"
#include "app/venda_em_curso.h"
#include "data/dm1.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/text_format.h"

namespace {

// A label that answers a click, as the shortcut caption and its picture do.
class TRotuloClicavel : public QLabel {
 public:
  // The callback must not be empty: the release handler calls it without a test, and an empty
  // std::function throws.
  TRotuloClicavel(const QString &texto, std::function<void()> clique, QWidget *parent)
      : QLabel(texto, parent), clique_(std::move(clique)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Reacts to the release of any mouse button, since the event is not examined.
  void mouseReleaseEvent(QMouseEvent *) override { clique_(); }

 private:
  std::function<void()> clique_;
};

// Creates the button without a handler; the caller connects it. It takes no focus, so a click does
// not pull the cursor out of the field in use.
QPushButton *Botao(const QString &texto, const char *nome, QWidget *parent) {
  auto *b = new QPushButton(texto, parent);
  b->setObjectName(nome);
  b->setFocusPolicy(Qt::NoFocus);
  b->setMinimumHeight(36);
  return b;
}

}  // namespace

// Needs the options page with its grid layout and the first page of PageControl2 to exist; the
// grid is used without a null test. It builds the command group, the card field and the shortcut
// panel.
void TFrmMenu::CriarComandos() {
  QWidget *opcoes = PaginaOpcoes;
  auto *grade = qobject_cast<QGridLayout *>(opcoes->layout());
  auto *grupo = new QGroupBox("Comandos", opcoes);
  grupo->setObjectName("GrupoComandos");
  auto *lg = new QGridLayout(grupo);
  SpeedButton3 = Botao("Localizar", "SpeedButton3", grupo);
  SpeedAltera = Botao("Alterar senha", "SpeedAltera", grupo);
  SpeedButton11 = Botao("Config. Impresso", "SpeedButton11", grupo);
  ButTrocas = Botao("Trocas", "ButTrocas", grupo);
  ButPrevenda = Botao("Importar pré-venda", "ButPrevenda", grupo);
  SpeedButton42 = Botao("Atualizar sistema", "SpeedButton42", grupo);
  SpeedButton9 = Botao("Configurar NFCE", "SpeedButton9", grupo);
  SpeedPix = Botao("Configurar PIX", "SpeedPix", grupo);
  ButtonConfTransm = Botao("Configurar Transm.", "ButtonConfTransm", grupo);
  But = Botao("Import. NFCE", "But", grupo);
  SpeedIndicar2 = Botao("Indicar cliente", "SpeedIndicar2", grupo);
  // Pairs each button with its handler, so a new command needs its button above and one entry
  // here. SpeedIndicar2 shares the handler of the customer-name action.
  const std::pair<QPushButton *, void (TFrmMenu::*)()> botoes[] = {
      {SpeedButton3, &TFrmMenu::SpeedButton3Click},   {SpeedAltera, &TFrmMenu::SpeedAlteraClick},
      {SpeedButton11, &TFrmMenu::SpeedButton11Click}, {ButTrocas, &TFrmMenu::ButTrocasClick},
      {ButPrevenda, &TFrmMenu::ButPrevendaClick},     {SpeedButton42, &TFrmMenu::SpeedButton42Click},
      {SpeedButton9, &TFrmMenu::SpeedButton9Click},   {SpeedPix, &TFrmMenu::SpeedPixClick},
      {ButtonConfTransm, &TFrmMenu::ButtonConfTransmClick}, {But, &TFrmMenu::ButClick},
      {SpeedIndicar2, &TFrmMenu::SpeedIndicarClick}};
  int i = 0;
  for (const auto &[botao, acao] : botoes) {
    // Three buttons to a row: the one at index 7 lands in row 2, column 1, and the eleven buttons
    // fill rows 0 to 3.
    lg->addWidget(botao, i / 3, i % 3);
    // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
    auto a = acao;
    connect(botao, &QPushButton::clicked, this, [this, a] { Dispatch(a); });
    ++i;
  }
  auto *cartao = new QVBoxLayout;
  cartao->addWidget(new QLabel("Cartão pré-pago:", grupo));
  EdtCartao = new QLineEdit(grupo);
  EdtCartao->setObjectName("EdtCartao");
  cartao->addWidget(EdtCartao);
  ButBuscaCartao = Botao("Buscar cartão pré-pago do cliente", "ButBuscaCartao", grupo);
  cartao->addWidget(ButBuscaCartao);
  connect(ButBuscaCartao, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::ButBuscaCartaoClick); });
  // Column 3 is free because the buttons use columns 0 to 2.
  lg->addLayout(cartao, 0, 3, 3, 1);
  grade->addWidget(grupo, grade->rowCount(), 0, 1, 4);  // below whatever the page holds already

  // The shortcut panel beside the sale page, opened from the caption under the key legends.
  QWidget *pagina = PageControl2->widget(0);
  PainelAtalhos = new QFrame(pagina);
  PainelAtalhos->setObjectName("PainelAtalhos");
  PainelAtalhos->setFrameShape(QFrame::StyledPanel);
  auto *la = new QVBoxLayout(PainelAtalhos);
  for (const char *texto :
       {"F2 = Excluir", "F3 = Exceções", "F4 = Alterar a quantidade do item", "F5 = iniciar nova venda",
        "F6 = Buscar produto", "F7 = Receber venda", "F9 = Recalcular", "F10 = Indicar nome do cliente na comanda",
        "F11 = Selecionar cliente cadastrado", "F12 = Abertura de gaveta", "CTRL+D = Desconto",
        "CTRL+E = Buscar preços", "CTRL+I = Histórico produtos"})
    la->addWidget(new QLabel(texto, PainelAtalhos));
  la->addStretch();
  PainelAtalhos->setFixedWidth(642);
  // Starts hidden; Label103Click shows and hides it.
  PainelAtalhos->hide();
  if (auto *lv = qobject_cast<QHBoxLayout *>(pagina->layout())) lv->addWidget(PainelAtalhos);
  // The caption and its picture are created only if the frame with the key legends is already
  // there, so that frame has to be built before this runs.
  if (auto *teclas = findChild<QFrame *>("PainelTeclas")) {
    auto *lk = qobject_cast<QGridLayout *>(teclas->layout());
    Image54 = new TRotuloClicavel(QStringLiteral("⌨"), [this] { Dispatch(&TFrmMenu::Label103Click); }, teclas);
    Image54->setObjectName("Image54");
    Label103 = new TRotuloClicavel("Visualizar atalhos", [this] { Dispatch(&TFrmMenu::Label103Click); }, teclas);
    Label103->setObjectName("Label103");
    if (lk) {
      lk->addWidget(Image54, 2, 3, Qt::AlignRight);
      lk->addWidget(Label103, 2, 4);
    }
  }
}

// Makes a typed sale the current one and refreshes the totals on screen. The search covers the
// rows that the sale dataset holds at the moment, not the whole table.
void TFrmMenu::SpeedButton3Click() {
  if (!CaixaAberto()) return;
  const QString codigo = InputBox("Busca", "Digite o código da venda", "").trimmed();
  bool numero = false;
  const int valor = codigo.toInt(&numero);
  TADOQuery &venda = dm_.Venda;
  // The tests run in this order so that Locate is reached only with a valid number and an open
  // dataset; all three failures give the same message.
  if (!numero || !venda.Active() || !venda.Locate("Codigo", valor)) {
    ShowInformation("Venda não encontrada");
    return;
  }
  SQL();
  const Currency total = venda.FieldByName("TotalGeral").AsCurrency();
  const Currency desconto = venda.FieldByName("DescontoReal").AsCurrency();
  LbTotal->setText(QString::fromStdString(total.FormatBR(2, false)));
  Desc->setText(QString::fromStdString(desconto.FormatBR(2, false)));
  // TotalGeral already has the discount taken off, so it is added back: a total of 90,00 with a
  // discount of 10,00 shows a subtotal of 100,00.
  Subtotal->setText(QString::fromStdString((total + desconto).FormatBR(2, false)));
  // The label appears for a sale that totals zero or less.
  LbLivre->setVisible(total <= Currency());
}

void TFrmMenu::ButBuscaCartaoClick() {
  // The search is a hook set from outside this method; while it is unset, the operator is told so
  // and the typed card stays in the field.
  if (!BuscarCartaoPrePago) {
    FaltaLigacao("Buscar cartão pré-pago do cliente");
    return;
  }
  const bool achou = BuscarCartaoPrePago(EdtCartao->text().trimmed());
  EdtCartao->clear();
  // The field is cleared either way, but after a miss the cursor returns to it for another try.
  if (!achou) EdtCartao->setFocus();
}

void TFrmMenu::SpeedAlteraClick() {
  if (Ask("Você tem certeza que deseja alterar a senha?", DialogFlags::OkCancel, DialogFlags::IconQuestion) !=
      DialogResult::Ok)
    return;
  // Created on first use and kept by the form, so later changes work on the same dataset.
  if (!DBAutoSenha) DBAutoSenha = std::make_unique<TADOQuery>(&dm_.Database, "DBAutoSenha");
  TADOQuery &senhas = *DBAutoSenha;
  // TOP 0 fetches the columns without rows. The first change therefore starts from a blank prompt
  // and appends; while the dataset stays open, a later one finds that row and edits it.
  if (!senhas.Active()) TDM1::Reopen(senhas, "Select TOP 0* from autosenha");
  const QString atual = senhas.IsEmpty() ? QString() : senhas.FieldByName("Senha").AsString();
  const QString digitado = InputBox("Senha", "Digite a nova senha", atual).trimmed();
  bool numero = false;
  const int nova = digitado.toInt(&numero);
  // Thrown before Append or Edit, so a text such as "12a" or an empty one leaves the dataset out
  // of edit mode.
  if (!numero) throw Exception("'" + digitado.toStdString() + "' não é um número inteiro válido");
  if (senhas.IsEmpty())
    senhas.Append();
  else
    senhas.Edit();
  senhas.FieldByName("Senha").SetAsInteger(nova);
  senhas.Post();
  // Called after Post, so that the display follows the stored number.
  MostrarSenha();
  GravarMovimento("O usuário " + Operador() + " alterou a sequencia de senha do sistema");
}

// The common gate of the settings windows: the receipt header, NFC-e, PIX and transmission
// handlers call it before doing anything else.
bool TFrmMenu::ConfiguracaoLiberada() {
  return PermissaoConcedida(TPermissao::ExcluirLimpar, "Senha incorreta ou usuário não tem permissão");
}

void TFrmMenu::SpeedButton11Click() {
  if (!ConfiguracaoLiberada()) return;
  // Created once and reused, unlike the exchange and pre-sale windows, which are built anew on
  // each call.
  if (!FrmImpresso) FrmImpresso = new TFrmImpresso(dm_, this);
  ExecModal(*FrmImpresso);
}

void TFrmMenu::Label103Click() { PainelAtalhos->setVisible(!PainelAtalhos->isVisible()); }

void TFrmMenu::ButTrocasClick() {
  if (!CaixaAberto()) return;
  {
    // The window looks the exchanged products up on the shared product dataset: a product waiting for its
    // quantity on the sale page is still the one looked up when it closes.
    TVendaEmCurso emCurso(*this);
    // Declared after emCurso, so it is destroyed first: the window is gone before the sale's
    // position is restored.
    TFormTrocasProdutos trocas(*this, this);
    ExecModal(trocas);
  }
  // Outside the block on purpose, so the focus is set once the guard above has done its work.
  FocarCodigo();
}

void TFrmMenu::ButPrevendaClick() {
  if (!CaixaAberto()) return;
  TFrmPrevenda prevenda(*this, this);
  ExecModal(prevenda);
  FocarCodigo();
}

void TFrmMenu::SpeedButton9Click() {
  if (!ConfiguracaoLiberada()) return;
  if (!AbrirConfigNFCe) return FaltaLigacao("Configurar NFCE");
  AbrirConfigNFCe();
}

void TFrmMenu::ButClick() {
  if (!CaixaAberto()) return;
  if (!PermissaoConcedida(TPermissao::ExcluirLimpar, "Senha incorreta ou usuário não tem permissão de sangria.")) return;
  // Tested before the guard is created, so nothing has to be restored when the window is not
  // connected.
  if (!AbrirImportaNFCe) return FaltaLigacao("Import. NFCE");
  // The list runs its queries on the shared sale dataset; the sale on screen is current again when it closes.
  TVendaEmCurso emCurso(*this);
  AbrirImportaNFCe();
}

void TFrmMenu::SpeedPixClick() {
  if (!ConfiguracaoLiberada()) return;
  if (!AbrirConfigPix) return FaltaLigacao("Configurar PIX");
  AbrirConfigPix();
}

void TFrmMenu::ButtonConfTransmClick() {
  if (!ConfiguracaoLiberada()) return;
  // A connected hook takes precedence; otherwise the form opens its own transmission window.
  if (AbrirConfigTransm)
    AbrirConfigTransm();
  else
    ConfigurarTransmissao();
}

void TFrmMenu::O1Click() { CaixaAberto(); }

// Turns a typed amount into the quantity of the product looked up in the code field.
void TFrmMenu::MudarValorClick() {
  if (!CaixaAberto()) return;
  TQuantidadeEntrada entrada;
  TFrmQuantidade dialogo(entrada, this);
  ExecModal(dialogo);
  const TQuantidadeResultado r = dialogo.Resultado();
  // Its destructor resets the amount field on each way out from here, early returns and exceptions
  // included.
  struct Repor {
    QLineEdit *e;
    ~Repor() { e->setText("0,00"); }
  } repor{EdtValorDif};
  if (r.Cancelado || !r.Valor) return;
  const std::optional<Currency> valor = Currency::ParseBR(r.Texto.trimmed().toStdString());
  const std::optional<Currency> preco = Currency::ParseBR(Edit2->text().trimmed().toStdString());
  // Unreadable text stops here without a message, and so does a price of zero, by which the next
  // step would divide.
  if (!valor || !preco || *preco == Currency()) return;
  EdtValorDif->setText(QString::fromStdString(valor->FormatBR(4, false)));
  // Amount divided by unit price: 10,00 of a product at 4,00 gives a quantity of 2,5.
  const Currency quantidade = valor->Div(*preco);
  if (quantidade < Currency()) return;
  // With whole units required, the quantity must equal its truncated value: 2,5 becomes 2 and is
  // refused, while 3 passes.
  if (CHInt->isChecked() && quantidade.Round(0, RoundingMode::Truncate) != quantidade) {
    ShowError("Você deve indicar apenas numeros inteiros");
    return;
  }
  DBEdit8->setText(QString::fromStdString(FloatToStrBR(quantidade.ToDouble())));
  // Reset before the key presses, so whatever they trigger already finds the field at zero; the
  // guard repeats it on leaving.
  EdtValorDif->setText("0,00");
  // Two Enter presses confirm the quantity and add the item, as the operator would.
  for (int i = 0; i < 2; ++i) {
    // Asked again on each pass, because the first Enter may move the focus and the second must go
    // to the new field.
    QWidget *alvo = QApplication::focusWidget();
    if (!alvo) break;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, "\r");
    // sendEvent delivers at once, so the first Enter is fully handled before the next pass; the
    // stack-allocated events need no longer life.
    QCoreApplication::sendEvent(alvo, &press);
    QCoreApplication::sendEvent(alvo, &release);
  }
}
