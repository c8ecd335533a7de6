// The PIX screen: the charge of a sale (flow), the console of single operations, the settings file and its guard.
#include "payment/pix/frm_pix.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "app/sale_state.h"
#include "data/cobranca_pix.h"
#include "data/dm1.h"
#include "devices/qr_code.h"
#include "devices/raster.h"
#include "pix/br_code.h"
#include "pix/endpoints.h"
#include "pix/psp_banco_do_brasil.h"
#include "pix/psp_bradesco.h"
#include "pix/psp_gerencianet.h"
#include "pix/psp_itau.h"
#include "pix/psp_pagseguro.h"
#include "pix/psp_pixpdv.h"
#include "pix/psp_santander.h"
#include "pix/psp_shipay.h"
#include "pix/psp_sicoob.h"
#include "pix/psp_sicredi.h"
#include "platform/cep_lookup.h"
#include "platform/gui/dialog_service.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"

#include <nlohmann/json.hpp>

namespace {

QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string S(const QString &s) { return s.toStdString(); }


// What the status panel shows for each state.
const char *const TxtAguardando = "AGUARDANDO PAGAMENTO";
// These two texts double as state: AguardandoPagamento and Timer2Timer compare the panel's text
// with them. AtualizarStatusFluxo must go on painting the panel from these constants, or the
// payment poll and the receipt stop following the charge.
const char *const TxtFinalizado = "PAGAMENTO FINALIZADO";

// Amounts as the grid writes them: every "." is a thousands mark and "," the decimal, whatever the locale.
std::optional<Currency> LerValorGrade(const QString &texto) {
  // "1.234,56" loses its point and is read as 1234.56, and by the same rule "3.69" is read as 369.
  // Blank text gives nullopt, so the caller picks the fallback: zero when the grid is summed, 1,00
  // when an item is typed in.
  QString t = texto.trimmed();
  t.remove('.');
  if (t.isEmpty()) return std::nullopt;
  return Currency::ParseBR(S(t));
}

QString Reais(Currency v) { return Q(v.FormatBR(2, true)); }

}  // namespace

// ---------------- TFrmPIXGerado ----------------

TFrmPIXGerado::TFrmPIXGerado(TFrmPix &pix, const QString &total, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), pix_(&pix) {
  setObjectName("FrmPIXGerado");
  setWindowTitle("PIX");
  setFixedSize(363, 477);
  auto *lay = new QVBoxLayout(this);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setFixedSize(1, 1);  // behind the panel: it only catches Esc
  // The filter is what lets eventFilter see Esc. It works while Edit1 has the focus, which
  // MostrarCobranca gives it after showing the window.
  Edit1->installEventFilter(this);
  auto *painel = new QWidget(this);
  painel->setStyleSheet("background: white;");
  auto *pl = new QVBoxLayout(painel);
  Image3 = new QLabel(painel);
  Image3->setObjectName("Image3");
  Image3->setAlignment(Qt::AlignCenter);
  Image3->setMinimumSize(300, 300);
  Image3->setText("PIX");
  pl->addWidget(Image3, 1);
  auto *barra = new QLabel(painel);
  barra->setFixedHeight(8);
  barra->setStyleSheet("background: #FF8040; border-radius: 4px;");
  pl->addWidget(barra);
  LbTotal = new QLabel(total, painel);
  LbTotal->setObjectName("LbTotal");
  LbTotal->setAlignment(Qt::AlignCenter);
  LbTotal->setStyleSheet("color: green; font-family: 'Courier New'; font-weight: bold; font-size: 30px;");
  pl->addWidget(LbTotal);
  lay->addWidget(Edit1);
  lay->addWidget(painel, 1);
  ConfirmaNovo = new QPushButton("Cancelar Cobrança", this);
  ConfirmaNovo->setObjectName("ConfirmaNovo");
  lay->addWidget(ConfirmaNovo);
  connect(ConfirmaNovo, &QPushButton::clicked, this, [this] { ConfirmaNovoClick(); });
}

void TFrmPIXGerado::ConfirmaNovoClick() {
  // The cancel opens a question box with its own event loop, and MostrarCobranca may replace this
  // window meanwhile, so the QPointer is checked before hiding. Both windows hide whatever the
  // cashier answers. A refused cancel has restarted the poll by then, so the charge goes on being
  // followed with nothing on screen.
  QPointer<TFrmPIXGerado> self(this);
  if (pix_) {
    pix_->btFluxoCancelarCobrancaClick();
    if (pix_) pix_->hide();
  }
  if (self) hide();
}

bool TFrmPIXGerado::eventFilter(QObject *watched, QEvent *event) {
  if (watched == Edit1 && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
    ConfirmaNovoClick();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TFrmPIXGerado::closeEvent(QCloseEvent *event) {
  event->ignore();  // no system buttons: only the cancel closes it
}

// ---------------- TFrmPix: creation ----------------

TFrmPix::TFrmPix(TDM1 *dm, const PixVenda *venda, QWidget *parent)
    : QWidget(parent, Qt::Window), dm_(dm), cd_(std::make_unique<TVUDiPixCD>()) {
  setObjectName("FrmPix");
  setWindowTitle("VUDiPIXCD Teste");
  resize(1000, 680);
  // The sale is copied, so the caller's PixVenda need not outlive this call. Without one,
  // temVenda_ keeps its default and the window works as a console: nothing is recorded for a sale
  // and nothing is handed back.
  if (venda) venda_ = *venda, temVenda_ = true;
  shipay_ = std::make_unique<TVUDiPSPShipay>();
  bb_ = std::make_unique<TVUDiPSPBancoDoBrasil>();
  itau_ = std::make_unique<TVUDiPSPItau>();
  santander_ = std::make_unique<TVUDiPSPSantander>();
  sicredi_ = std::make_unique<TVUDiPSPSicredi>();
  sicoob_ = std::make_unique<TVUDiPSPSicoob>();
  pagseguro_ = std::make_unique<TVUDiPSPPagSeguro>();
  gerencianet_ = std::make_unique<TVUDiPSPGerenciaNet>();
  bradesco_ = std::make_unique<TVUDiPSPBradesco>();
  pixpdv_ = std::make_unique<TVUDiPSPPixPDV>();
  cd_->DadosAutomacao.NomeSoftwareHouse = "Projeto VUDi";
  cd_->DadosAutomacao.NomeAplicacao = "VUDiPIXCDTeste";
  cd_->DadosAutomacao.VersaoAplicacao = "1.0";
  cd_->QuandoGravarLog = [this](const std::string &linha, bool &tratado) {
    EscreverLog(Q(linha));
    tratado = false;
  };
  bb_->QuandoReceberRespostaHttp = [](const std::string &url, const std::string &method, const std::vector<std::string> &,
                                      int &code, std::string &resposta) {
    // Only a GET answered with 200 whose address contains "/pix" goes through
    // MontarInfoPagadorResposta. The other Banco do Brasil answers pass by this hook untouched.
    if (method == "GET" && url.find("/pix") != std::string::npos && code == 200) MontarInfoPagadorResposta(resposta);
  };

  auto *lay = new QVBoxLayout(this);
  pgPrincipal = new QTabWidget(this);
  pgPrincipal->setObjectName("pgPrincipal");
  lay->addWidget(pgPrincipal, 1);
  tsFluxo = new QWidget;
  tsTestes = new QWidget;
  tsConfig = new QWidget;
  pgPrincipal->addTab(tsFluxo, "Fluxo de Pagamento");
  pgPrincipal->addTab(tsTestes, "Testes");
  pgPrincipal->addTab(tsConfig, "Configuracao");
  CriarFluxo();
  CriarTestes();
  CriarConfiguracao();
  CriarFerramentas();
  PreencherListas();
  // tabBarClicked reports -1 for a click beside the tabs, hence the test. It fires on clicks and
  // not when code changes the page.
  connect(pgPrincipal, &QTabWidget::tabBarClicked, this, [this](int i) {
    if (i >= 0) pgPrincipalChange(i);
  });

  // Three timers drive the flow, and none starts here. tmConsultarPagto asks the PSP about the
  // charge every 5 seconds, tmConsultarDevolucao does the same for a refund, and Timer2 looks at
  // the status panel every second to print the receipt and hand the paid sale back.
  tmConsultarPagto = new QTimer(this);
  tmConsultarPagto->setInterval(5000);
  connect(tmConsultarPagto, &QTimer::timeout, this, [this] { tmConsultarPagtoTimer(); });
  tmConsultarDevolucao = new QTimer(this);
  tmConsultarDevolucao->setInterval(5000);
  connect(tmConsultarDevolucao, &QTimer::timeout, this, [this] { tmConsultarDevolucaoTimer(); });
  Timer2 = new QTimer(this);
  Timer2->setInterval(1000);
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

  // Unreadable settings do not stop the window from being built: the error goes to the log and
  // VerificarConfiguracao decides below whether the flow may start.
  try {
    LerConfiguracaoPIX();
  } catch (const std::exception &e) {
    RegistrarExcecao(e);
  }
  // Leaving here keeps iniciado_ unset and the flow without its first reset, so the grid has no
  // starting row.
  if (!VerificarConfiguracao()) return;
  ReiniciarFluxo();
  iniciado_ = true;
}

TFrmPix::~TFrmPix() {
  // The QR window is a child of this one. Deleting it here, while this object is still whole,
  // keeps it from being destroyed later by the QWidget base, after this class's members are gone.
  if (gerado_) delete gerado_.data();
  // cd_ holds a plain pointer to one of the PSP objects this window owns. It is detached before
  // the members are destroyed, so cd_ is not left pointing at a PSP that went first.
  cd_->PSP(nullptr);
}

void TFrmPix::closeEvent(QCloseEvent *event) {
  // Closing only hides: the poll and the watcher go on with the charge.
  event->ignore();
  hide();
}

namespace {
QPushButton *Botao(const QString &texto, const char *nome, QWidget *pai) {
  auto *b = new QPushButton(texto, pai);
  b->setObjectName(nome);
  return b;
}
QLineEdit *Edit(const char *nome, const QString &texto, QWidget *pai) {
  auto *e = new QLineEdit(texto, pai);
  e->setObjectName(nome);
  return e;
}
QPlainTextEdit *Memo(const char *nome, QWidget *pai) {
  auto *m = new QPlainTextEdit(pai);
  m->setObjectName(nome);
  m->setReadOnly(true);
  return m;
}
}  // namespace

void TFrmPix::CriarFluxo() {
  auto *lay = new QVBoxLayout(tsFluxo);
  pnFluxoBackground = new QWidget(tsFluxo);
  pnFluxoBackground->setObjectName("pnFluxoBackground");
  lay->addWidget(pnFluxoBackground);
  auto *g = new QGridLayout(pnFluxoBackground);
  pnFluxoStatus = new QLabel("VENDENDO", pnFluxoBackground);
  pnFluxoStatus->setObjectName("pnFluxoStatus");
  pnFluxoStatus->setAlignment(Qt::AlignCenter);
  pnFluxoStatus->setMinimumHeight(40);
  g->addWidget(pnFluxoStatus, 0, 0, 1, 2);

  gbCliente = new QGroupBox("CLIENTE", pnFluxoBackground);
  auto *cl = new QFormLayout(gbCliente);
  edFluxoClienteDoc = Edit("edFluxoClienteDoc", "00000000000", gbCliente);
  edFluxoClienteNome = Edit("edFluxoClienteNome", "CONSUMIDOR", gbCliente);
  cl->addRow("CPF/CNPJ", edFluxoClienteDoc);
  cl->addRow("Nome", edFluxoClienteNome);
  g->addWidget(gbCliente, 1, 0);

  gbItens = new QGroupBox("ITENS", pnFluxoBackground);
  auto *il = new QGridLayout(gbItens);
  edFluxoItemEAN = Edit("edFluxoItemEAN", "", gbItens);
  edFluxoItemDescricao = Edit("edFluxoItemDescricao", "", gbItens);
  edFluxoItemValor = Edit("edFluxoItemValor", "0,00", gbItens);
  btFluxoItemIncluir = Botao("Incluir", "btFluxoItemIncluir", gbItens);
  btFluxoItemExcluir = Botao("Excluir", "btFluxoItemExcluir", gbItens);
  il->addWidget(new QLabel("EAN"), 0, 0);
  il->addWidget(edFluxoItemEAN, 1, 0);
  il->addWidget(new QLabel("Descrição"), 0, 1);
  il->addWidget(edFluxoItemDescricao, 1, 1);
  il->addWidget(new QLabel("Valor"), 0, 2);
  il->addWidget(edFluxoItemValor, 1, 2);
  il->addWidget(btFluxoItemIncluir, 1, 3);
  il->addWidget(btFluxoItemExcluir, 1, 4);
  gdFluxoItens = new QTableWidget(0, 3, gbItens);
  gdFluxoItens->setObjectName("gdFluxoItens");
  gdFluxoItens->setHorizontalHeaderLabels({"EAN", "Descrição", "Valor"});
  gdFluxoItens->setColumnWidth(0, 175);
  gdFluxoItens->setColumnWidth(1, 300);
  gdFluxoItens->setColumnWidth(2, 120);
  gdFluxoItens->setSelectionBehavior(QAbstractItemView::SelectRows);
  // The text of the third column is what AtualizarTotalFluxo sums, so the cells are closed to
  // typing. Rows change through the include, exclude and amount buttons, whose handlers sum the
  // grid again.
  gdFluxoItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
  il->addWidget(gdFluxoItens, 2, 0, 1, 5);
  g->addWidget(gbItens, 2, 0);

  auto *direita = new QVBoxLayout;
  pnFluxoTotalStr = new QLabel("R$ 0,00", pnFluxoBackground);
  pnFluxoTotalStr->setObjectName("pnFluxoTotalStr");
  pnFluxoTotalStr->setAlignment(Qt::AlignCenter);
  pnFluxoTotalStr->setStyleSheet("font-size: 24px; font-weight: bold;");
  direita->addWidget(pnFluxoTotalStr);
  pnQRCode = new QWidget(pnFluxoBackground);
  auto *ql = new QVBoxLayout(pnQRCode);
  imFluxoQRCode = new QLabel(pnQRCode);
  imFluxoQRCode->setObjectName("imFluxoQRCode");
  imFluxoQRCode->setAlignment(Qt::AlignCenter);
  ql->addWidget(imFluxoQRCode);
  direita->addWidget(pnQRCode, 1);
  btFluxoPagar = Botao("Gerar cobrança", "btFluxoPagar", pnFluxoBackground);
  btFluxoEstornarPagto = Botao("Estornar Pagamento", "btFluxoEstornarPagto", pnFluxoBackground);
  BitBtn4 = Botao("Indicar Valor", "BitBtn4", pnFluxoBackground);
  btFluxoNovaVenda = Botao("Nova Venda", "btFluxoNovaVenda", pnFluxoBackground);
  btFluxoCancelarCobranca = Botao("Cancelar Cobrança", "btFluxoCancelarCobranca", pnFluxoBackground);
  for (auto *b : {btFluxoPagar, btFluxoEstornarPagto, BitBtn4, btFluxoNovaVenda, btFluxoCancelarCobranca})
    direita->addWidget(b);
  g->addLayout(direita, 1, 1, 2, 1);
  pnCopiaECola = new QGroupBox("PIX Copia e Cola", pnFluxoBackground);
  auto *cc = new QHBoxLayout(pnCopiaECola);
  edFluxoCopiaECola = Edit("edFluxoCopiaECola", "", pnCopiaECola);
  edFluxoCopiaECola->setReadOnly(true);
  btFluxoCopiaECola = Botao("Copiar", "btFluxoCopiaECola", pnCopiaECola);
  cc->addWidget(edFluxoCopiaECola, 1);
  cc->addWidget(btFluxoCopiaECola);
  g->addWidget(pnCopiaECola, 3, 0, 1, 2);

  // PSP calls can throw, and Qt does not support an exception leaving a slot. Acao catches it,
  // logs it and shows it to the cashier.
  connect(btFluxoPagar, &QPushButton::clicked, this, [this] { Acao([this] { btFluxoPagarClick(); }); });
  connect(btFluxoEstornarPagto, &QPushButton::clicked, this, [this] { Acao([this] { btFluxoEstornarPagtoClick(); }); });
  connect(BitBtn4, &QPushButton::clicked, this, [this] { Acao([this] { BitBtn4Click(); }); });
  connect(btFluxoNovaVenda, &QPushButton::clicked, this, [this] { Acao([this] { btFluxoNovaVendaClick(); }); });
  connect(btFluxoCancelarCobranca, &QPushButton::clicked, this,
          [this] { Acao([this] { btFluxoCancelarCobrancaClick(); }); });
  connect(btFluxoItemIncluir, &QPushButton::clicked, this, [this] { Acao([this] { btFluxoItemIncluirClick(); }); });
  connect(btFluxoItemExcluir, &QPushButton::clicked, this, [this] { Acao([this] { btFluxoItemExcluirClick(); }); });
  connect(btFluxoCopiaECola, &QPushButton::clicked, this, [this] { btFluxoCopiaEColaClick(); });
}

// ---------------- Messages, errors, log ----------------

void TFrmPix::EscreverLog(const QString &linha) {
  if (mLog) mLog->appendPlainText(linha);
}

void TFrmPix::Mensagem(const QString &texto, bool interativo) {
  // The timers pass false, so a failing poll writes to the log and does not stack a new box every
  // 5 seconds.
  if (!interativo) {
    EscreverLog(texto);
    return;
  }
  // The box runs its own event loop, in which the timers still tick. A raised ocupado_ makes both
  // PSP polls skip those ticks.
  ++ocupado_;
  ShowMessage(texto);
  --ocupado_;
}

void TFrmPix::RegistrarExcecao(const std::exception &e) {
  std::string classe = "Exception";
  // A PIX exception is logged under its own class name, and any other std::exception under the
  // plain "Exception".
  if (auto *p = dynamic_cast<const EVUDiPixException *>(&e)) classe = p->ClassName();
  EscreverLog("");
  EscreverLog(Q("***************" + classe + "***************"));
  EscreverLog(QString::fromUtf8(e.what()));
  EscreverLog("");
}

void TFrmPix::Acao(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    RegistrarExcecao(e);
    ++ocupado_;
    ShowError(QString::fromUtf8(e.what()));
    --ocupado_;
  }
}

void TFrmPix::MostrarQR(QLabel *destino, const std::string &texto, int modulo) {
  if (texto.empty()) {
    destino->clear();
    return;
  }
  TVUDiBitmap bmp;
  // The bitmap has one pixel per QR module, and the loops below enlarge it. With modulo 5, bitmap
  // pixel (2, 0) fills image columns 10 to 14 and rows 0 to 4, so the squares stay sharp without
  // smoothing.
  DesenharQRCodeEmBitmap(texto, bmp, TVUDiQRCodeEncoding::qrUTF8NoBOM);
  QImage img(bmp.Width() * modulo, bmp.Height() * modulo, QImage::Format_RGB32);
  for (int y = 0; y < bmp.Height(); ++y)
    for (int x = 0; x < bmp.Width(); ++x) {
      TColor c = bmp.Pixel(x, y);
      // TColor keeps red in its lowest byte and blue in the third, the reverse of QRgb. 0x0000FF
      // is therefore pure red here.
      QRgb rgb = qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      for (int dy = 0; dy < modulo; ++dy)
        for (int dx = 0; dx < modulo; ++dx) img.setPixel(x * modulo + dx, y * modulo + dy, rgb);
    }
  destino->setPixmap(QPixmap::fromImage(img));
}

TVUDiPSP &TFrmPix::PSPAtual() const {
  if (!cd_->PSP()) throw EVUDiPixException("PSP configurado é inválido");
  return *cd_->PSP();
}

// The answer comes from the label and not from StatusCobranca. After a failed query the panel
// reads "ERRO AO CONSULTAR", so the result is false even though the last known status may still be
// stcATIVA.
bool TFrmPix::AguardandoPagamento() const { return pnFluxoStatus->text() == TxtAguardando; }

// ---------------- Flow ----------------

void TFrmPix::HabilitarFluxo(bool ligar) { pnFluxoBackground->setEnabled(ligar); }

void TFrmPix::IniciarGradeItens() {
  gdFluxoItens->setRowCount(0);
  IncluirItemGrade("0123456789012", "Batata Doce", Currency::FromDouble(3.69));
  // The current row matters to BitBtn4Click, which removes the current row before adding the
  // sale's amount. Without a current row the 3,69 starting item would stay, and a sale of 50,00
  // would be charged as 53,69.
  gdFluxoItens->setCurrentCell(0, 0);
}

void TFrmPix::IncluirItemGrade(const QString &ean, const QString &descricao, Currency valor) {
  const int r = gdFluxoItens->rowCount();
  gdFluxoItens->insertRow(r);
  gdFluxoItens->setItem(r, 0, new QTableWidgetItem(ean));
  gdFluxoItens->setItem(r, 1, new QTableWidgetItem(descricao));
  gdFluxoItens->setItem(r, 2, new QTableWidgetItem(Reais(valor)));
}

void TFrmPix::RemoverLinhaGrade(int linha) {
  // currentRow() is -1 when nothing is selected, and then no row is removed.
  if (linha >= 0 && linha < gdFluxoItens->rowCount()) gdFluxoItens->removeRow(linha);
}

void TFrmPix::AtualizarTotalFluxo() {
  Currency total;
  for (int r = 0; r < gdFluxoItens->rowCount(); ++r) {
    QTableWidgetItem *it = gdFluxoItens->item(r, 2);
    // The total is built again from the cells' text on each call, with a missing or blank cell
    // counting as zero. The result lands in fFluxoDados.Total, which is the amount sent to the PSP
    // and the amount refunded.
    total += (it ? LerValorGrade(it->text()) : std::nullopt).value_or(Currency());
  }
  fFluxoDados.Total = total;
  pnFluxoTotalStr->setText("R$ " + Reais(total));
}

void TFrmPix::ReiniciarFluxo() {
  if (cd_->PSP()) cd_->PSP()->Clear();
  edFluxoItemEAN->clear();
  edFluxoItemDescricao->clear();
  edFluxoItemValor->setText("0,00");
  IniciarGradeItens();
  fFluxoDados.Total = Currency();
  // EmErro has to be cleared before AtualizarStatusFluxo runs at the end. While it is set, that
  // method paints the error panel and returns without storing the statuses it was given.
  fFluxoDados.EmErro = false;
  fFluxoDados.TxID.clear();
  fFluxoDados.QRCode.clear();
  fFluxoDados.StatusCobranca = TVUDiPIXStatusCobranca::stcNENHUM;
  fFluxoDados.StatusDevolucao = TVUDiPIXStatusDevolucao::stdNENHUM;
  // Summing after the grid was refilled replaces the zero set above with the starting item's
  // value, so the total and the visible rows agree.
  AtualizarTotalFluxo();
  AtualizarStatusFluxo(TVUDiPIXStatusCobranca::stcNENHUM, TVUDiPIXStatusDevolucao::stdNENHUM);
}

void TFrmPix::AtualizarBotaoIncluir() {
  const auto s = fFluxoDados.StatusCobranca;
  // Items can be added while no charge exists or after one was removed, by the shop or by the PSP.
  // With a live or paid charge the grid must keep matching the amount already sent.
  btFluxoItemIncluir->setEnabled(s == TVUDiPIXStatusCobranca::stcNENHUM ||
                                 s == TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR ||
                                 s == TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_PSP);
}

void TFrmPix::AtualizarInterfaceFluxo() {
  using C = TVUDiPIXStatusCobranca;
  using D = TVUDiPIXStatusDevolucao;
  const C c = fFluxoDados.StatusCobranca;
  const D d = fFluxoDados.StatusDevolucao;
  // Idle means neither a charge nor a refund. The client and item boxes and the charge button
  // depend on it, and the charge button also needs a total above zero.
  const bool ocioso = c == C::stcNENHUM && d == D::stdNENHUM;
  gbCliente->setEnabled(ocioso);
  gbItens->setEnabled(ocioso);
  btFluxoPagar->setVisible(ocioso);
  btFluxoPagar->setEnabled(ocioso && fFluxoDados.Total > Currency());
  pnQRCode->setVisible(c == C::stcATIVA);
  pnCopiaECola->setVisible(c == C::stcATIVA);
  btFluxoCancelarCobranca->setVisible(c == C::stcATIVA);
  btFluxoEstornarPagto->setVisible(c == C::stcCONCLUIDA && d == D::stdNENHUM);
  // ConsultarDevolucaoFluxo stores stcNENHUM as the charge status, so during a refund the first
  // test is false. A finished refund brings the button back through the second test, while a
  // pending one leaves it hidden.
  btFluxoNovaVenda->setVisible(c != C::stcNENHUM || d == D::stdDEVOLVIDO);
  if (gbItens->isEnabled()) AtualizarBotaoIncluir();
}

void TFrmPix::AtualizarStatusFluxo(TVUDiPIXStatusCobranca cob, TVUDiPIXStatusDevolucao dev) {
  using C = TVUDiPIXStatusCobranca;
  using D = TVUDiPIXStatusDevolucao;
  auto painel = [this](const QString &texto, const QString &cor) {
    pnFluxoStatus->setText(texto);
    pnFluxoStatus->setStyleSheet("color: white; font-weight: bold; font-size: 18px; background: " + cor + ";");
  };
  // After an error the statuses passed in are dropped and the last ones stored stay. The buttons
  // are then refreshed from those old values, so a live charge can still be cancelled under the
  // red panel.
  if (fFluxoDados.EmErro) {
    painel("ERRO AO CONSULTAR", "#FF0000");
    AtualizarInterfaceFluxo();
    return;
  }
  fFluxoDados.StatusCobranca = cob;
  fFluxoDados.StatusDevolucao = dev;
  AtualizarInterfaceFluxo();
  // The refund status is tested before the charge status, so a paid charge with a refund under way
  // shows the refund.
  if (dev == D::stdEM_PROCESSAMENTO)
    painel("DEVOLUÇAO PENDENTE", "#303C52");
  else if (dev == D::stdDEVOLVIDO)
    painel("PAGAMENTO DEVOLVIDO", "#9A9A9A");
  else if (dev == D::stdNAO_REALIZADO)
    painel("DEVOLUÇÃO NÃO REALIZADA", "#303C52");
  else if (cob == C::stcATIVA)
    painel(TxtAguardando, "#E3DA1A");
  else if (cob == C::stcCONCLUIDA)
    painel(TxtFinalizado, "#1FE309");
  else if (cob == C::stcREMOVIDA_PELO_USUARIO_RECEBEDOR)
    painel("PAGAMENTO CANCELADO", "#EA0006");
  else if (cob == C::stcREMOVIDA_PELO_PSP)
    painel("CANCELADO PELO PSP", "#EA0006");
  else
    painel("VENDENDO", palette().color(QPalette::Highlight).name());
}

void TFrmPix::BitBtn4Click() {
  // Only the current row gives way to the sale's amount. Other rows stay and are added to the
  // total, so for a sale the grid must hold just its starting row at this point.
  RemoverLinhaGrade(gdFluxoItens->currentRow());
  AtualizarTotalFluxo();
  AtualizarBotaoIncluir();
  // The amount comes from the sale handed to this window. The console takes the data module's
  // current sale if one is open and not empty, and zero otherwise.
  Currency total = temVenda_ ? venda_.Total : Currency();
  if (!temVenda_ && dm_ && dm_->Venda.Active() && !dm_->Venda.IsEmpty())
    total = dm_->Venda.FieldByName("totalgeral").AsCurrency();
  IncluirItemGrade("0123456789012", "Produto", total);
  AtualizarTotalFluxo();
  AtualizarBotaoIncluir();
  // AtualizarTotalFluxo does not refresh the buttons, so the charge button is enabled here by
  // hand.
  btFluxoPagar->setEnabled(true);
}

void TFrmPix::btFluxoPagarClick() {
  if (!VerificarConfiguracao()) return;
  HabilitarFluxo(false);
  // The destructor enables the panel again on every way out: the early returns, the exceptions and
  // the normal end. The other PSP calls of the flow use the same guard.
  struct Religar {
    TFrmPix *t;
    ~Religar() { t->HabilitarFluxo(true); }
  } religar{this};
  Timer2->start();
  // The mark is cleared once per charge, so Timer2Timer prints one receipt and hands the sale back
  // once for the new charge.
  impresso_ = false;
  TVUDiPSP &psp = PSPAtual();
  auto &cob = psp.epCob();
  cob.CobSolicitada.Clear();
  cob.CobSolicitada.chave(psp.ChavePIX());
  cob.CobSolicitada.calendario.expiracao = Valor("Cobranca", "Expiracao").toInt();
  const QString doc = edFluxoClienteDoc->text();
  const QString nome = edFluxoClienteNome->text().trimmed();
  // A debtor is sent when the document differs from the field's starting text and a name is given.
  // Otherwise the charge goes out without one.
  if (doc != "00000000000" && !nome.isEmpty()) {
    cob.CobSolicitada.devedor.nome(S(nome));
    const std::string digitos = SoNumeros(S(doc));
    if (digitos.empty()) {
      Mensagem("Informe o Documento", true);
      edFluxoClienteDoc->setFocus();
      return;
    }
    // The digit count picks the kind of document: 11 digits or fewer go as CPF, and more, such as
    // the 14 of a CNPJ, go as CNPJ. Punctuation was stripped before the count.
    if (digitos.size() <= 11)
      cob.CobSolicitada.devedor.cpf(digitos);
    else
      cob.CobSolicitada.devedor.cnpj(digitos);
  }
  // Shipay alone gets these extra entries: an order reference made from the clock down to the
  // second, and one entry per grid row. Rows count from 0 and names from 1, so the first row
  // becomes "item_1".
  if (cd_->PSP() == shipay_.get()) {
    auto *ref = cob.CobSolicitada.infoAdicionais.New();
    ref->nome("order_ref");
    ref->valor(S(QDateTime::currentDateTime().toString("yyMMddhhmmss")));
    for (int r = 0; r < gdFluxoItens->rowCount(); ++r) {
      auto txt = [&](int c) { return gdFluxoItens->item(r, c) ? S(gdFluxoItens->item(r, c)->text()) : std::string(); };
      const std::string ean = txt(0);
      const Currency valor = LerValorGrade(Q(txt(2))).value_or(Currency());
      auto *item = cob.CobSolicitada.infoAdicionais.New();
      item->nome("item_" + std::to_string(r + 1));
      item->valor("{\"ean\": \"" + ean + "\", \"item_title\": \"" + txt(1) + "\", \"quantity\": 1, \"sku\": \"" + ean +
                  "\", \"unit_price\": " + ValorPIXParaTexto(valor) + "}");
    }
  }
  cob.CobSolicitada.valor.original = fFluxoDados.Total;
  bool ok;
  // The counter keeps the polls from starting a second PSP call during this one. It must come down
  // on an exception too: left raised, it would make each later poll tick return at once, and the
  // payment would go unnoticed.
  ++ocupado_;
  try {
    ok = cob.CriarCobrancaImediata();
  } catch (...) {
    --ocupado_;
    throw;
  }
  --ocupado_;
  if (ok) {
    fFluxoDados.TxID = cob.CobGerada.txId();
    fFluxoDados.QRCode = TrimPix(cob.CobGerada.pixCopiaECola);
    // When the answer carries no ready copy-and-paste text, the code is built from the charge's
    // location.
    if (fFluxoDados.QRCode.empty()) fFluxoDados.QRCode = cd_->GerarQRCodeDinamico(cob.CobGerada.location);
    edFluxoCopiaECola->setText(Q(fFluxoDados.QRCode));
    MostrarQR(imFluxoQRCode, fFluxoDados.QRCode);
    // The charge is the sale's from the PSP's answer on, whatever becomes of this window or its till.
    if (temVenda_ && dm_) {
      TCobrancaPixGravada gravada;
      gravada.Venda = venda_.Codigo;
      // The PSP's number is stored with the charge because Retomar refuses to ask a different one
      // about it.
      gravada.PSP = Valor("PIX", "PSP").toInt();
      gravada.TxID = Q(fFluxoDados.TxID);
      gravada.Valor = fFluxoDados.Total;
      gravada.QRCode = Q(fFluxoDados.QRCode);
      gravada.Criacao = QDateTime::currentDateTime();
      if (!RegistrarCobrancaPix(dm_->Database, gravada)) {
        // Another window made one first: this one goes at once, so the customer is never shown two.
        QString motivo;
        // The cancel has to come before the reset: it needs fFluxoDados.TxID, which ReiniciarFluxo
        // clears.
        CancelarCobranca(motivo);
        ReiniciarFluxo();
        // The exception also skips MostrarCobranca below, so no QR window opens for the charge
        // just withdrawn.
        throw EVUDiPixException("A venda " + std::to_string(venda_.Codigo) +
                                " já tem uma cobrança PIX aguardando pagamento.");
      }
      EtapaConcluida(TEtapaVenda::evCobrancaPixCriada);
    }
    // Creating the charge does not change the stored status. This first query does, and through it
    // the panel turns to "AGUARDANDO PAGAMENTO" and the QR code and cancel button appear.
    ConsultarCobrancaFluxo(true);
  } else {
    fFluxoDados.EmErro = true;
    Mensagem("Erro ao criar cobrança: \r\n" + Q(cob.Problema.AsJSON()), true);
  }
  MostrarCobranca();
}

void TFrmPix::MostrarCobranca() {
  tmConsultarPagto->start();
  Timer2->start();
  // A QR window left from an earlier charge is replaced, because its total is fixed when it is
  // built.
  if (gerado_) delete gerado_.data();
  // mid(3) drops the leading "R$ ", so "R$ 12,50" becomes "12,50". A sale shows its own total
  // instead of the panel's.
  gerado_ = new TFrmPIXGerado(*this, temVenda_ ? Reais(venda_.Total) : pnFluxoTotalStr->text().mid(3), this);
  if (const QPixmap p = imFluxoQRCode->pixmap(); !fFluxoDados.QRCode.empty() && !p.isNull())
    gerado_->Image3->setPixmap(p.scaled(320, 320, Qt::KeepAspectRatio));
  // Centred over the PIX screen, where the customer can see it.
  Enquadrar(*gerado_, this);
  gerado_->show();
  // In front of the payment screen while the charge waits: the customer reads the QR, Esc cancels it.
  gerado_->raise();
  gerado_->activateWindow();
  // The focus goes in last, once the window is shown and active, because Esc is caught on Edit1
  // alone.
  gerado_->Edit1->setFocus();
}

void TFrmPix::CobrarVenda() {
  // Order matters: the sale's total must be in the grid before the charge is made, since the
  // charge takes fFluxoDados.Total.
  BitBtn4Click();
  btFluxoPagarClick();
}

bool TFrmPix::Retomar(const TCobrancaPixGravada &cobranca, QString &motivo) {
  ReiniciarFluxo();
  // ReiniciarFluxo has just put its starting item back. It is removed so that the total is exactly
  // the recorded amount, which is used here instead of the sale's present total.
  gdFluxoItens->setRowCount(0);
  IncluirItemGrade("0123456789012", "Produto", cobranca.Valor);
  AtualizarTotalFluxo();
  fFluxoDados.TxID = S(cobranca.TxID);
  fFluxoDados.QRCode = S(cobranca.QRCode);
  edFluxoCopiaECola->setText(cobranca.QRCode);
  MostrarQR(imFluxoQRCode, fFluxoDados.QRCode);
  // Asked of the PSP that made it: another one configured since knows nothing of it.
  if (Valor("PIX", "PSP").toInt() != cobranca.PSP) {
    motivo = "ela foi criada em outro PSP que o configurado agora";
    return false;
  }
  try {
    // The query does not raise boxes: the reason for a failure goes back in motivo, for the caller
    // to tell the cashier.
    ConsultarCobrancaFluxo(false);
  } catch (const std::exception &e) {
    RegistrarExcecao(e);
    motivo = QString::fromUtf8(e.what());
    return false;
  }
  if (fFluxoDados.EmErro) {
    const auto &problema = PSPAtual().epCob().Problema;
    motivo = Q(problema.title.empty() ? std::string("o PSP não respondeu à consulta") : problema.title);
    return false;
  }
  // True means the PSP answered, not that the charge is live. It may be paid, waiting or removed,
  // and the stored status says which.
  return true;
}

bool TFrmPix::CancelarCobranca(QString &motivo) {
  // Cancels without asking the cashier, unlike the button. The poll is stopped first so it does
  // not query the charge during the cancel, and it stays stopped when the cancel fails: a caller
  // that keeps the charge alive has to start it again.
  tmConsultarPagto->stop();
  auto &cob = PSPAtual().epCob();
  cob.CobRevisada.Clear();
  cob.CobRevisada.status = TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  bool ok = false;
  ++ocupado_;
  try {
    ok = cob.RevisarCobrancaImediata(fFluxoDados.TxID);
  } catch (const std::exception &e) {
    motivo = QString::fromUtf8(e.what());
  }
  --ocupado_;
  if (!ok) {
    // An empty motivo here means the PSP answered with a refusal and nothing was thrown, so its
    // title and detail are used as the reason.
    if (motivo.isEmpty()) motivo = Q(cob.Problema.title + " " + cob.Problema.detail).trimmed();
    return false;
  }
  AtualizarStatusFluxo(TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR, TVUDiPIXStatusDevolucao::stdNENHUM);
  // Must follow the status update, because it decides what to write from
  // fFluxoDados.StatusCobranca.
  GravarSituacaoDaCobranca();
  if (gerado_) gerado_->hide();
  return true;
}

void TFrmPix::EntregarA(const PixVenda &venda) {
  // The callbacks are replaced only while this window still holds the same sale. One already
  // handed back, or a different one, is left alone. The sale's total and window stay as first
  // given.
  if (!temVenda_ || venda.Codigo != venda_.Codigo) return;
  venda_.Ociosa = venda.Ociosa;
  venda_.Pago = venda.Pago;
}

void TFrmPix::EncerrarComAVenda() {
  tmConsultarPagto->stop();
  tmConsultarDevolucao->stop();
  Timer2->stop();
  // With the sale dropped and Timer2 stopped, a payment seen later cannot run the finalisation a
  // second time.
  temVenda_ = false;
  if (gerado_) gerado_->hide();
  hide();
}

void TFrmPix::Enquadrar(QWidget &janela, const QWidget *abridor) {
  QScreen *tela = abridor && abridor->screen() ? abridor->screen() : QGuiApplication::primaryScreen();
  if (!tela) return;
  const QRect area = tela->availableGeometry();
  // The frame the window manager draws, or a title bar's height while none is known yet.
  const QRect moldura = janela.frameGeometry();
  // Before the window manager has framed the window, frameGeometry equals the window itself. The
  // sides then count as 0 and the title bar as 32.
  const int largura = std::max(0, moldura.width() - janela.width());
  const int altura = std::max(32, moldura.height() - janela.height());
  // On a 1024 by 600 area with no frame known yet, a 1000 by 680 window becomes 1000 by 568, since
  // 600 less 32 is 568. The minimum size still wins on the next line, so the fixed-size QR window
  // is not shrunk.
  const QSize cabe(std::min(janela.width(), area.width() - largura), std::min(janela.height(), area.height() - altura));
  if (cabe != janela.size()) janela.resize(cabe.expandedTo(janela.minimumSize()));
  QRect alvo(QPoint(), janela.size() + QSize(largura, altura));
  alvo.moveCenter(abridor && abridor->isVisible() ? abridor->frameGeometry().center() : area.center());
  // Right and bottom are corrected before left and top. If the window is larger than the area, the
  // last two corrections win and its title bar and top left corner stay visible.
  if (alvo.right() > area.right()) alvo.moveRight(area.right());
  if (alvo.bottom() > area.bottom()) alvo.moveBottom(area.bottom());
  if (alvo.left() < area.left()) alvo.moveLeft(area.left());
  if (alvo.top() < area.top()) alvo.moveTop(area.top());
  janela.move(alvo.topLeft());
}

void TFrmPix::GravarSituacaoDaCobranca() {
  // After a failed query the stored status is an old one, so nothing is written from it. Without a
  // sale, a database or a TxID there is no record to update.
  if (!temVenda_ || !dm_ || fFluxoDados.TxID.empty() || fFluxoDados.EmErro) return;
  using C = TVUDiPIXStatusCobranca;
  const C situacao = fFluxoDados.StatusCobranca;
  // A paid charge is marked paid and a removed one is closed, both by sale and TxID, so another
  // charge of the same sale is not touched. A charge still active writes nothing.
  if (situacao == C::stcCONCLUIDA)
    MarcarCobrancaPixPaga(dm_->Database, venda_.Codigo, Q(fFluxoDados.TxID));
  else if (situacao == C::stcREMOVIDA_PELO_USUARIO_RECEBEDOR || situacao == C::stcREMOVIDA_PELO_PSP)
    EncerrarCobrancaPix(dm_->Database, venda_.Codigo, Q(fFluxoDados.TxID));
}

void TFrmPix::ConsultarCobrancaFluxo(bool interativo) {
  if (fFluxoDados.TxID.empty()) {
    Mensagem("Nenhum TxID para ser consultado", interativo);
    return;
  }
  HabilitarFluxo(false);
  struct Religar {
    TFrmPix *t;
    ~Religar() { t->HabilitarFluxo(true); }
  } religar{this};
  auto &cob = PSPAtual().epCob();
  bool ok;
  ++ocupado_;
  try {
    ok = cob.ConsultarCobrancaImediata(fFluxoDados.TxID, 0);
  } catch (...) {
    --ocupado_;
    throw;
  }
  --ocupado_;
  if (!ok) {
    // Setting the flag makes the calls below harmless after a failure: AtualizarStatusFluxo shows
    // the error and keeps the last statuses, and GravarSituacaoDaCobranca returns without writing.
    fFluxoDados.EmErro = true;
    Mensagem("Erro ao consultar cobrança\r\n" + Q(cob.Problema.title) + "\r\n" + Q(cob.Problema.detail), interativo);
  }
  // The end-to-end id of the first payment is kept because a refund is requested by it, not by the
  // TxID.
  if (cob.CobCompleta.pix.Count() > 0) fFluxoDados.E2E = cob.CobCompleta.pix[0].endToEndId();
  AtualizarStatusFluxo(cob.CobCompleta.status, TVUDiPIXStatusDevolucao::stdNENHUM);
  GravarSituacaoDaCobranca();
}

void TFrmPix::tmConsultarPagtoTimer() {
  if (ocupado_ > 0) return;  // another provider call or one of its boxes is open: the next tick asks
  // The timer stops once the panel no longer shows a waiting charge, yet this tick still makes one
  // last query.
  if (!AguardandoPagamento()) tmConsultarPagto->stop();
  try {
    if (fFluxoDados.TxID.empty()) {
      Mensagem("Nenhuma cobrança a ser consultada", false);
    } else {
      ConsultarCobrancaFluxo(false);
      ++fFluxoDados.QtdConsultas;
    }
  } catch (const std::exception &e) {
    RegistrarExcecao(e);
  }
  // Starts the poll again if the tick stopped it but the charge turned out to be active. The count
  // matters only for this restart, where 36 still passes and 37 does not. A timer that is still
  // running is not limited by it.
  if (fFluxoDados.StatusCobranca == TVUDiPIXStatusCobranca::stcATIVA && !fFluxoDados.EmErro &&
      fFluxoDados.QtdConsultas <= 36 && !tmConsultarPagto->isActive())
    tmConsultarPagto->start();
}

void TFrmPix::Timer2Timer() {
  if (pnFluxoStatus->text() != TxtFinalizado || impresso_) return;
  // The timer is stopped and the mark set before anything is printed. An error box below runs an
  // event loop, and a further tick there would otherwise print and hand back the same charge
  // again.
  Timer2->stop();
  impresso_ = true;  // one receipt and one hand-back per charge
  QString falha;
  try {
    auto r = std::make_unique<Report>("RLComprovante");
    r->PageWidthMm = 74;
    r->PageHeightMm = 400;
    r->MarginLeftMm = 1;
    r->MarginTopMm = 3;
    r->MarginRightMm = 0.61;
    r->MarginBottomMm = 0;
    r->Print.ShowPrintDialog = false;
    r->Print.ShowProgress = false;
    r->Print.JobTitle = "Brivo PDV";
    const double largura = r->ContentWidth();
    ReportBand &cab = r->AddBand(BandKind::Title, "Cabecalho", 50);
    auto &titulo = cab.Add<ReportLabel>("RLTitulo");
    titulo.Text = "Comprovante PIX";
    titulo.Font.setBold(true);
    titulo.Alignment = Qt::AlignHCenter | Qt::AlignVCenter;
    titulo.SetBounds(0, 0, largura, 21);
    auto &data = cab.Add<ReportLabel>("RLData");
    data.Text = "Data: " + QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss");
    data.Font.setBold(true);
    data.SetBounds(0, 24, largura, 18);
    ReportBand &sumario = r->AddBand(BandKind::Summary, "Sumario", 24);
    auto &linha = sumario.Add<ReportShape>("RLLinha");
    linha.SetBounds(0, 0, largura, 2);
    auto &memo = sumario.Add<ReportMemo>("RLLabel1");
    memo.Text = pnFluxoTotalStr->text() + "\n" + edFluxoCopiaECola->text();
    memo.AutoSize = true;
    memo.SetBounds(0, 4, largura, 18);
    ReportDocument doc = ReportDocument::Build(*r);
    ReportOutputService::Current().Print(doc, r->Print);
  } catch (const std::exception &e) {
    RegistrarExcecao(e);
    falha = QString::fromUtf8(e.what());
  }
  // Both windows go away before any error box and before the hand-back, so they do not cover the
  // payment screen while it finalises.
  if (gerado_) gerado_->hide();
  hide();
  if (!falha.isEmpty()) {
    // Paid all the same: the cashier learns why no receipt came out, then the sale is finalised.
    ++ocupado_;
    ShowError("Erro ao imprimir o Comprovante PIX:\r\n" + falha);
    --ocupado_;
  }
  Entregar();
}

// The paid sale goes back to the payment screen only while that screen still waits on it.
void TFrmPix::Entregar() {
  if (!temVenda_) {
    EscreverLog("- Pagamento recebido (sem venda a finalizar)");
    return;
  }
  tmConsultarPagto->stop();
  tmConsultarDevolucao->stop();
  // The sale is copied and the flag cleared before Pago runs, since the finalisation can reach
  // this window again and must then find no sale to hand back.
  const PixVenda venda = venda_;
  temVenda_ = false;  // handed back once
  // A missing Ociosa counts as a screen that is not waiting. The cashier then gets just the
  // message, and the sale is not finalised from here.
  if (venda.Ociosa && venda.Ociosa()) {
    if (venda.Pago) venda.Pago();
    return;
  }
  Mensagem("PIX da venda " + QString::number(venda.Codigo) + " recebido", true);
}

void TFrmPix::btFluxoCancelarCobrancaClick() {
  ++ocupado_;
  const int resp = Ask("Deseja realmente Cancelar a Cobrança?", DialogFlags::OkCancel);
  --ocupado_;
  if (resp != DialogResult::Ok) {
    // The charge is still live after a refusal, so the poll is started in case it had stopped.
    tmConsultarPagto->start();
    return;
  }
  tmConsultarPagto->stop();
  HabilitarFluxo(false);
  struct Religar {
    TFrmPix *t;
    ~Religar() { t->HabilitarFluxo(true); }
  } religar{this};
  // The customer may have paid while the question was open, so the PSP is asked once more before
  // the cancel. If it is paid, the panel now reads "PAGAMENTO FINALIZADO", and the running Timer2
  // prints the receipt and hands the sale back.
  ConsultarCobrancaFluxo(true);
  if (fFluxoDados.StatusCobranca == TVUDiPIXStatusCobranca::stcCONCLUIDA) {
    Mensagem("Cobrança já foi PAGA. Impossível cancelar", true);
    return;
  }
  auto &cob = PSPAtual().epCob();
  cob.CobRevisada.Clear();
  cob.CobRevisada.status = TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_USUARIO_RECEBEDOR;
  bool ok;
  ++ocupado_;
  try {
    ok = cob.RevisarCobrancaImediata(fFluxoDados.TxID);
  } catch (...) {
    --ocupado_;
    throw;
  }
  --ocupado_;
  if (ok) {
    QThread::msleep(1000);
    // The status is not set by hand here as CancelarCobranca does. This query fetches it from the
    // PSP, and through it the sale's recorded charge is closed.
    ConsultarCobrancaFluxo(true);
    Mensagem("Cobrança cancelada com sucesso", true);
  } else {
    Mensagem("Falha ao Cancelar. Reiniciando Fluxo de Pagamento", true);
    ReiniciarFluxo();
  }
}

void TFrmPix::btFluxoEstornarPagtoClick() {
  ++ocupado_;
  const int resp = Ask("Deseja realmente estornar o pagamento?", DialogFlags::OkCancel);
  --ocupado_;
  if (resp != DialogResult::Ok) return;
  EstornarPagamentoFluxo();
}

void TFrmPix::EstornarPagamentoFluxo() {
  if (fFluxoDados.E2E.empty()) {
    Mensagem("Nenhum End2End para ser estornado", true);
    return;
  }
  HabilitarFluxo(false);
  struct Religar {
    TFrmPix *t;
    ~Religar() { t->HabilitarFluxo(true); }
  } religar{this};
  auto &pix = PSPAtual().epPix();
  pix.DevolucaoSolicitada.Clear();
  pix.DevolucaoSolicitada.valor = fFluxoDados.Total;
  pix.DevolucaoSolicitada.natureza = TVUDiPIXNaturezaDevolucao::ndORIGINAL;
  pix.DevolucaoSolicitada.descricao("Devolucao da Venda");
  // The refund's id is the payment's end-to-end id with each "E" turned into "D", so "E12E3" gives
  // "D12D3". The same payment gives the same id each time, so a repeated request names the same
  // refund.
  std::string id = fFluxoDados.E2E;
  for (char &c : id)
    if (c == 'E') c = 'D';
  bool ok;
  ++ocupado_;
  try {
    ok = pix.SolicitarDevolucaoPix(fFluxoDados.E2E, id);
  } catch (...) {
    --ocupado_;
    throw;
  }
  --ocupado_;
  if (ok) {
    QThread::msleep(1000);
    ConsultarDevolucaoFluxo(true);
    // A finished refund is announced, and one still in process is left to the timer. Any other
    // outcome shows on the status panel alone.
    if (fFluxoDados.StatusDevolucao == TVUDiPIXStatusDevolucao::stdDEVOLVIDO)
      Mensagem("Pagamento Estornado com Sucesso", true);
    else if (fFluxoDados.StatusDevolucao == TVUDiPIXStatusDevolucao::stdEM_PROCESSAMENTO)
      tmConsultarDevolucao->start();
  } else {
    Mensagem("Falha ao Estornar. Reiniciando o Fluxo de Pagamento", true);
    ReiniciarFluxo();
  }
}

void TFrmPix::ConsultarDevolucaoFluxo(bool interativo) {
  if (fFluxoDados.E2E.empty()) {
    Mensagem("Nenhum E2E para ser consultar", interativo);
    return;
  }
  HabilitarFluxo(false);
  struct Religar {
    TFrmPix *t;
    ~Religar() { t->HabilitarFluxo(true); }
  } religar{this};
  auto &pix = PSPAtual().epPix();
  bool ok;
  ++ocupado_;
  try {
    ok = pix.ConsultarPix(fFluxoDados.E2E);
  } catch (...) {
    --ocupado_;
    throw;
  }
  --ocupado_;
  if (!ok) {
    fFluxoDados.EmErro = true;
    Mensagem("Erro ao consultar devolucao\r\n" + Q(pix.Problema.title) + "\r\n" + Q(pix.Problema.detail), interativo);
  }
  // Only the first refund listed is read, and with none listed the status stays as it was. The
  // charge status is passed as stcNENHUM, so the buttons follow the refund alone. The recorded
  // charge is not written here.
  if (pix.Pix.devolucoes.Count() > 0)
    AtualizarStatusFluxo(TVUDiPIXStatusCobranca::stcNENHUM, pix.Pix.devolucoes[0].status);
}

void TFrmPix::tmConsultarDevolucaoTimer() {
  if (ocupado_ > 0) return;
  // The timer is stopped for the query and started again below only while the refund is still in
  // process. A tick skipped by the test above leaves it running, so the next tick tries again.
  tmConsultarDevolucao->stop();
  try {
    if (fFluxoDados.E2E.empty())
      Mensagem("Nenhum pagamento a ser consultado (E2E)", false);
    else
      ConsultarDevolucaoFluxo(false);
  } catch (const std::exception &e) {
    RegistrarExcecao(e);
  }
  if (fFluxoDados.StatusDevolucao == TVUDiPIXStatusDevolucao::stdEM_PROCESSAMENTO) tmConsultarDevolucao->start();
}

void TFrmPix::btFluxoNovaVendaClick() { ReiniciarFluxo(); }

void TFrmPix::btFluxoItemIncluirClick() {
  // A blank value counts as 1,00. An item missing its description or EAN is refused with a message
  // and the focus moved to that field, the description being checked first.
  const Currency valor = LerValorGrade(edFluxoItemValor->text()).value_or(Currency::FromInt(1));
  if (edFluxoItemDescricao->text().trimmed().isEmpty()) {
    Mensagem("Informe a Descrição do Item", true);
    edFluxoItemDescricao->setFocus();
  } else if (edFluxoItemEAN->text().trimmed().isEmpty()) {
    Mensagem("Informe o Código EAN do Item", true);
    edFluxoItemEAN->setFocus();
  } else {
    IncluirItemGrade(edFluxoItemEAN->text().trimmed(), edFluxoItemDescricao->text().trimmed(), valor);
    AtualizarTotalFluxo();
  }
  AtualizarBotaoIncluir();
}

void TFrmPix::btFluxoItemExcluirClick() {
  ++ocupado_;
  const int resp = Ask("Deseja realmente excluir o Item?", DialogFlags::OkCancel);
  --ocupado_;
  if (resp != DialogResult::Ok) return;
  RemoverLinhaGrade(gdFluxoItens->currentRow());
  AtualizarTotalFluxo();
  AtualizarBotaoIncluir();
}

void TFrmPix::btFluxoCopiaEColaClick() { QApplication::clipboard()->setText(edFluxoCopiaECola->text().trimmed()); }
