// The scale window of the till.
#include "app/frm_balanca.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "devices/device.h"
#include "devices/scale.h"
#include "platform/database_files.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/wheel_guard.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

// Runs a serial scale from a dialog. The settings travel from an INI file into the combo boxes and
// from there, in Conectar, to VUDiBAL1; readings come back through a callback to VUDiBAL1LePeso,
// which fills the labels and the message box. Showing the window activates the scale and done()
// deactivates it. The scale component keeps no timer of its own: it reports when it wants one, and
// fTimer then calls its TimerLeitura on each tick.
TFrmBalanca *FrmBalanca = nullptr;

namespace {
const char *const kSecao = "Balanca";
// The entries a first start (no file, no key) shows, as the window is designed.
const char *const kPortaPadrao = "COM1";
const char *const kBaudPadrao = "4800";
const char *const kDataBitsPadrao = "8";
const char *const kParityPadrao = "none";
const char *const kStopBitsPadrao = "s1";
const char *const kHandShakingPadrao = "Nenhum";

// The lists are editable, so a text outside the entries can be shown and kept. A selection that is
// not among the entries gives index -1, that is, none selected; cmbBalanca starts this way and is
// filled in FormCreate.
QComboBox *Lista(QWidget *pai, const char *nome, const QStringList &itens, const QString &selecionado) {
  auto *c = new QComboBox(pai);
  c->setObjectName(nome);
  c->setEditable(true);
  c->addItems(itens);
  c->setCurrentIndex(static_cast<int>(itens.indexOf(selecionado)));
  return c;
}

// Shows a stored text in its list: the matching entry selected, the text itself shown.
// An empty text (no file or no key) puts the window's default back.
void Mostrar(QComboBox *c, const QString &valor, const QString &padrao) {
  const QString texto = valor.isEmpty() ? padrao : valor;
  // The two flags together ask for the whole text with exact case. A stored "7200" is not among
  // the baud rates, so the index becomes -1, and the next line still shows "7200" for Inteiro to
  // read.
  c->setCurrentIndex(c->findText(texto, Qt::MatchFixedString | Qt::MatchCaseSensitive));
  c->setEditText(texto);
}

// The position of a list as an enumeration of `n` values; outside it, the default entry's position.
int Posicao(QComboBox *c, int n, const QString &padrao) {
  int i = c->currentIndex();
  // In an editable list the typed text can differ from the entry the index points to, so both must
  // agree. "RTS/CTS" gives 2; a typed "abc" falls back to the default's position. The stop bits
  // pass n = 3 for four entries, so the blank fourth one, index 3, also falls back to "s1",
  // position 0.
  if (i >= 0 && i < n && c->currentText() == c->itemText(i)) return i;
  int p = c->findText(padrao);
  return p < 0 ? 0 : p;
}

// Reads the text and not the position, so a number outside the list counts as typed. A blank text
// takes the default.
int Inteiro(QComboBox *c, const QString &padrao) {
  QString t = c->currentText().trimmed();
  return StrToIntBR((t.isEmpty() ? padrao : t).toStdString());
}
}  // namespace

TFrmBalanca::TFrmBalanca(QWidget *parent) : QDialog(parent), VUDiBAL1(std::make_unique<TVUDiBAL>()) {
  setObjectName("FrmBalanca");
  setWindowTitle("Receber Peso");

  btnConectar = new QPushButton("Ativar", this);
  btnConectar->setObjectName("btnConectar");
  btnDesconectar = new QPushButton("Desativar", this);
  btnDesconectar->setObjectName("btnDesconectar");
  // Deactivating and reading stay disabled until Conectar has activated the scale.
  btnDesconectar->setEnabled(false);
  btnLerPeso = new QPushButton("Ler Peso", this);
  btnLerPeso->setObjectName("btnLerPeso");
  btnLerPeso->setEnabled(false);
  QFont grande = btnLerPeso->font();
  grande.setBold(true);
  grande.setPointSize(grande.pointSize() * 2);
  btnLerPeso->setFont(grande);
  // Push buttons in a QDialog are auto-default, and Enter in a field would click one of them.
  for (QPushButton *b : {btnConectar, btnDesconectar, btnLerPeso}) b->setAutoDefault(false);

  sttPeso = new QLabel(this);
  sttPeso->setObjectName("sttPeso");
  sttResposta = new QLabel(this);
  sttResposta->setObjectName("sttResposta");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  chbMonitorar = new QCheckBox("Monitorar a Balança", this);
  chbMonitorar->setObjectName("chbMonitorar");
  CheckBox1 = new QCheckBox("Fechar Tela", this);
  CheckBox1->setObjectName("CheckBox1");
  CheckBox1->setChecked(true);
  Button1 = new QPushButton("Configurações", this);
  Button1->setObjectName("Button1");
  Button1->setAutoDefault(false);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Panel1->setVisible(false);
  cmbBalanca = Lista(Panel1, "cmbBalanca", {}, {});
  cmbPortaSerial =
      Lista(Panel1, "cmbPortaSerial", {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8"}, kPortaPadrao);
  cmbBaudRate = Lista(Panel1, "cmbBaudRate",
                      {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600"},
                      kBaudPadrao);
  cmbDataBits = Lista(Panel1, "cmbDataBits", {"5", "6", "7", "8"}, kDataBitsPadrao);
  cmbParity = Lista(Panel1, "cmbParity", {"none", "odd", "even", "mark", "space"}, kParityPadrao);
  cmbStopBits = Lista(Panel1, "cmbStopBits", {"s1", "s1,5", "s2", ""}, kStopBitsPadrao);
  cmbHandShaking = Lista(Panel1, "cmbHandShaking", {"Nenhum", "XON/XOFF", "RTS/CTS", "DTR/DSR"}, kHandShakingPadrao);
  edtTimeOut = new QLineEdit("2000", Panel1);
  edtTimeOut->setObjectName("edtTimeOut");
  edtTimeOut->installEventFilter(this);
  edLog = new QLineEdit("BalLog.txt", Panel1);
  edLog->setObjectName("edLog");
  SbArqLog = new QToolButton(Panel1);
  SbArqLog->setObjectName("SbArqLog");
  SbArqLog->setText("...");
  Button2 = new QPushButton("Salvar Configurações", Panel1);
  Button2->setObjectName("Button2");
  Button2->setAutoDefault(false);

  auto *form = new QFormLayout(Panel1);
  form->addRow("Balanca", cmbBalanca);
  form->addRow("Porta Serial", cmbPortaSerial);
  form->addRow("Baud rate", cmbBaudRate);
  form->addRow("Data Bits", cmbDataBits);
  form->addRow("Parity", cmbParity);
  form->addRow("Stop Bits", cmbStopBits);
  form->addRow("Handshaking", cmbHandShaking);
  form->addRow("TimeOut", edtTimeOut);
  auto *linhaLog = new QHBoxLayout;
  linhaLog->addWidget(edLog);
  linhaLog->addWidget(SbArqLog);
  form->addRow("Arq.Log:", linhaLog);
  form->addRow(Button2);

  auto *direita = new QVBoxLayout;
  auto *botoes = new QHBoxLayout;
  botoes->addWidget(btnConectar);
  botoes->addWidget(btnDesconectar);
  direita->addLayout(botoes);
  direita->addWidget(btnLerPeso);
  direita->addWidget(new QLabel("Ultimo Peso Lido:", this));
  direita->addWidget(sttPeso);
  direita->addWidget(new QLabel("Ultima Resposta", this));
  direita->addWidget(sttResposta);
  direita->addWidget(new QLabel("Mensagem", this));
  direita->addWidget(Memo1);
  direita->addWidget(chbMonitorar);
  direita->addWidget(CheckBox1);
  direita->addWidget(Button1);
  auto *principal = new QHBoxLayout(this);
  principal->addWidget(Panel1);
  principal->addLayout(direita);

  fTimer = new QTimer(this);
  // The exception is caught here because Qt does not support one leaving a slot and crossing the
  // event loop.
  connect(fTimer, &QTimer::timeout, this, [this] {
    try {
      VUDiBAL1->TimerLeitura();
    } catch (const std::exception &e) {
      ShowError(QString::fromStdString(e.what()));
    }
  });
  // Calling start on a running timer restarts it with the new interval, so a changed interval
  // needs no stop first.
  VUDiBAL1->SetOnTimerMudou([this](bool habilitado, int intervalo) {
    if (habilitado)
      fTimer->start(intervalo);
    else
      fTimer->stop();
  });
  // These are starting values; Conectar applies the model and the port of the settings on each
  // activation. The model goes before the port here too, because choosing it resets the port's
  // settings.
  VUDiBAL1->SetModelo(TVUDiBALModelo::balToledo);
  VUDiBAL1->SetPorta("COM1");
  VUDiBAL1->SetOnLePeso([this](double peso, const std::string &resposta) { VUDiBAL1LePeso(peso, resposta); });

  connect(btnConectar, &QPushButton::clicked, this, [this] { btnConectarClick(); });
  connect(btnDesconectar, &QPushButton::clicked, this, [this] { btnDesconectarClick(); });
  connect(btnLerPeso, &QPushButton::clicked, this, [this] { btnLerPesoClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(chbMonitorar, &QCheckBox::clicked, this, [this] { chbMonitorarClick(); });
  connect(SbArqLog, &QToolButton::clicked, this, [this] { SbArqLogClick(); });

  // Runs after all the widgets exist and the callbacks are set, because it fills the lists and
  // reads the settings into them.
  FormCreate();
  RodaSoRola(this);
  btnConectar->setFocus();
}

TFrmBalanca::~TFrmBalanca() {
  // Both callbacks capture this window, and VUDiBAL1 is destroyed only after this body has run.
  // Clearing them keeps the component from calling into a window that is already being taken
  // apart.
  VUDiBAL1->SetOnTimerMudou(nullptr);
  VUDiBAL1->SetOnLePeso(nullptr);
  // The global pointer is cleared only if it still names this window, so a newer one stays
  // reachable.
  if (FrmBalanca == this) FrmBalanca = nullptr;
}

QString TFrmBalanca::ArquivoConfiguracao() {
  return QString::fromStdString(ProgramFile("ConfigurarBalanca.ini").string());
}

void TFrmBalanca::FormCreate() {
  cmbBalanca->clear();
  // The entries are added in the order of the enumeration, so a position in the list is the
  // model's value. Conectar casts the index back and depends on this.
  for (int i = 0; i < kBALModeloCount; ++i)
    cmbBalanca->addItem(QString::fromStdString(BALModeloName(static_cast<TVUDiBALModelo>(i))));
  cmbBalanca->setCurrentIndex(0);
  LerConfiguracao();
}

void TFrmBalanca::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, for instance when a minimized window is
  // restored; they must not activate the scale again.
  if (!event->spontaneous()) FormShow();
}

void TFrmBalanca::FormShow() { btnConectarClick(); }

// Accept, reject and close() on a visible dialog all pass through here, so the scale is
// deactivated whichever way the window is closed.
void TFrmBalanca::done(int r) {
  FormClose();
  QDialog::done(r);
}

void TFrmBalanca::FormClose() {
  try {
    VUDiBAL1->Desativar();
  } catch (const std::exception &e) {
    // The error is shown and not passed on, so the window still closes.
    ShowError(QString::fromStdString(e.what()));
  }
}

// Keys that are absent come back empty, and Mostrar then shows the default. The time-out and the
// log name are not read from the file; they keep what their fields show.
void TFrmBalanca::LerConfiguracao() {
  IniFile ini(ArquivoConfiguracao().toStdString());
  auto ler = [&ini](const char *chave) { return QString::fromStdString(ini.ReadString(kSecao, chave)); };
  const QString tipo = ler("Tipo");
  // A first start has no model stored: the first entry stays selected.
  Mostrar(cmbBalanca, tipo, cmbBalanca->itemText(0));
  Mostrar(cmbPortaSerial, ler("Porta"), kPortaPadrao);
  Mostrar(cmbBaudRate, ler("Baud"), kBaudPadrao);
  Mostrar(cmbDataBits, ler("DataBits"), kDataBitsPadrao);
  Mostrar(cmbParity, ler("Parity"), kParityPadrao);
  Mostrar(cmbStopBits, ler("StopBits"), kStopBitsPadrao);
  Mostrar(cmbHandShaking, ler("HandShaking"), kHandShakingPadrao);
}

// Stores the shown texts and not the positions, which is what Mostrar looks up when reading them
// back. A text typed outside the list is therefore kept as well.
void TFrmBalanca::GravarConfiguracao() {
  IniFile ini(ArquivoConfiguracao().toStdString());
  ini.WriteString(kSecao, "Tipo", cmbBalanca->currentText().toStdString());
  ini.WriteString(kSecao, "Porta", cmbPortaSerial->currentText().toStdString());
  ini.WriteString(kSecao, "Baud", cmbBaudRate->currentText().toStdString());
  ini.WriteString(kSecao, "DataBits", cmbDataBits->currentText().toStdString());
  ini.WriteString(kSecao, "Parity", cmbParity->currentText().toStdString());
  ini.WriteString(kSecao, "StopBits", cmbStopBits->currentText().toStdString());
  ini.WriteString(kSecao, "HandShaking", cmbHandShaking->currentText().toStdString());
}

// "BalLog.txt" becomes that name inside ProgramDir(), whatever the current folder is; an absolute
// path is taken as it stands. A blank field gives an empty string.
std::string TFrmBalanca::CaminhoLog() const {
  const std::string nome = edLog->text().trimmed().toStdString();
  if (nome.empty()) return {};
  std::filesystem::path p(nome);
  return (p.is_absolute() ? p : ProgramDir() / p).string();
}

void TFrmBalanca::btnConectarClick() {
  try {
    Conectar();
  } catch (const std::exception &e) {
    // The activation stops here: what was applied stays, the buttons keep their state.
    ShowError(QString::fromStdString(e.what()));
  }
}

void TFrmBalanca::Conectar() {
  // Activation goes by the saved file: changes in the lists that Button2Click has not stored are
  // overwritten here.
  LerConfiguracao();
  if (VUDiBAL1->Ativo()) VUDiBAL1->Desativar();
  // The model first: choosing it resets the port's settings.
  int modelo = cmbBalanca->currentIndex();
  // A model text that is not the selected entry gives -1 instead of the default that Posicao would
  // choose, so an unknown name in the file is not silently read as the first model.
  if (cmbBalanca->currentText() != cmbBalanca->itemText(modelo)) modelo = -1;
  VUDiBAL1->SetModelo(static_cast<TVUDiBALModelo>(modelo));
  TVUDiDevice &device = VUDiBAL1->Device();
  // The casts from here to the stop bits rely on each list having its entries in the order of its
  // enumeration. Reordering a list would change the port's settings without an error.
  device.SetHandShake(static_cast<TVUDiHandShake>(Posicao(cmbHandShaking, 4, kHandShakingPadrao)));
  device.SetParity(static_cast<TVUDiSerialParity>(Posicao(cmbParity, 5, kParityPadrao)));
  device.SetStop(static_cast<TVUDiSerialStop>(Posicao(cmbStopBits, 3, kStopBitsPadrao)));
  device.SetData(Inteiro(cmbDataBits, kDataBitsPadrao));
  device.SetBaud(Inteiro(cmbBaudRate, kBaudPadrao));
  VUDiBAL1->SetPorta(cmbPortaSerial->currentText().trimmed().toStdString());
  VUDiBAL1->SetArqLOG(CaminhoLog());
  VUDiBAL1->Ativar();
  // Reached only if Ativar did not throw, so the buttons change only together with the scale's
  // state. The settings panel is locked while the scale is active.
  btnConectar->setEnabled(false);
  Panel1->setEnabled(false);
  btnDesconectar->setEnabled(true);
  btnLerPeso->setEnabled(true);
}

void TFrmBalanca::btnDesconectarClick() {
  try {
    VUDiBAL1->Desativar();
  } catch (const std::exception &e) {
    ShowError(QString::fromStdString(e.what()));
    // Returns before the buttons change, so the user can try to deactivate again.
    return;
  }
  btnConectar->setEnabled(true);
  Panel1->setEnabled(true);
  btnDesconectar->setEnabled(false);
  btnLerPeso->setEnabled(false);
}

void TFrmBalanca::btnLerPesoClick() {
  // A blank or unreadable time-out counts as 2000, the value the field starts with.
  const int timeOut = ParseIntBR(edtTimeOut->text().toStdString()).value_or(2000);
  try {
    // The weight does not come back from this call: VUDiBAL1LePeso receives it and updates the
    // window.
    VUDiBAL1->LePeso(timeOut);
  } catch (const std::exception &e) {
    ShowError(QString::fromStdString(e.what()));
    return;
  }
  if (CheckBox1->isChecked()) close();
}

void TFrmBalanca::VUDiBAL1LePeso(double peso, const std::string &resposta) {
  sttPeso->setText(QString::fromStdString(FormatFloat("##0.000", peso)));
  sttResposta->setText(RespostaLegivel(resposta));
  if (peso > 0) {
    Memo1->setPlainText("Leitura OK !");
    return;
  }
  // Codes are whole numbers: a negative reading with a fraction is a weight sent with its minus sign.
  const double lido = VUDiBAL1->UltimoPesoLido();
  // A reading of -0.35 truncates to 0 and would be reported as a time-out, and -1.5 would pass for
  // the code -1. The fraction marks them as weights, while a plain -2 goes on to the switch.
  if (lido < 0 && lido != std::trunc(lido)) {
    Memo1->setPlainText("Peso Negativo !");
    return;
  }
  // A code with no case of its own leaves the message box as it was.
  switch (static_cast<int>(std::trunc(lido))) {
    case -10: Memo1->setPlainText("Sobrepeso !"); break;
    case -2: Memo1->setPlainText("Peso Negativo !"); break;
    case -1: Memo1->setPlainText("Peso Instavel ! \r\nTente Nova Leitura"); break;
    case 0: Memo1->setPlainText(QString::fromUtf8("TimeOut !\r\nColoque o produto sobre a Balança!")); break;
    default: break;
  }
}

QString TFrmBalanca::RespostaLegivel(const std::string &resposta) {
  QString r;
  for (char ch : resposta) {
    // Made unsigned first, because with a signed char the bytes above 127 would be negative and
    // give wrong codes.
    const unsigned char c = static_cast<unsigned char>(ch);
    // The ranges leave out the double quote, the apostrophe and the backquote, as well as control
    // characters and everything above "~"; these appear as codes. The bytes 2, "1", 3 give "#2 1
    // #3 ", with a blank at the end.
    const bool legivel = c == ' ' || c == '!' || (c >= '#' && c <= '&') || (c >= '(' && c <= '_') ||
                         (c >= 'a' && c <= '~');
    if (legivel)
      r += QChar(c);
    else
      r += "#" + QString::number(c);
    r += ' ';
  }
  return r;
}

void TFrmBalanca::Button1Click() {
  // Reads the file again on each click, so edits left unsaved in the panel are dropped when it is
  // hidden or shown.
  LerConfiguracao();
  Panel1->setVisible(!Panel1->isVisible());
}

void TFrmBalanca::Button2Click() {
  try {
    GravarConfiguracao();
  } catch (const std::exception &e) {
    ShowError(QString::fromStdString(e.what()));
  }
}

void TFrmBalanca::chbMonitorarClick() { VUDiBAL1->SetMonitorarBalanca(chbMonitorar->isChecked()); }

bool TFrmBalanca::eventFilter(QObject *watched, QEvent *event) {
  if (watched == edtTimeOut && event->type() == QEvent::KeyPress) {
    // Only digits, Backspace and Enter are typed into the time-out.
    const QString texto = static_cast<QKeyEvent *>(event)->text();
    // Keys without text, such as the arrows, go on to the field. For the others, returning true
    // swallows the key before the field sees it.
    if (!texto.isEmpty()) {
      const QChar c = texto.at(0);
      if (!(c >= '0' && c <= '9') && c != QChar(8) && c != QChar(13)) return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmBalanca::SbArqLogClick() {
  const QString caminho = QString::fromStdString(CaminhoLog());
  try {
    // Even reading one of the database's files would drop its locks when the file is closed.
    RefuseDatabaseFile(CaminhoLog(), "log da balança");
  } catch (const std::exception &e) {
    ShowError(QString::fromStdString(e.what()));
    return;
  }
  QFile arquivo(caminho);
  if (caminho.isEmpty() || !arquivo.open(QIODevice::ReadOnly)) {
    ShowError(QString::fromUtf8("Arquivo de log não encontrado: ") + caminho);
    return;
  }
  // Shown in a viewer of our own, read-only: the log is never handed to another program.
  auto *visualizador = new QDialog(this);
  visualizador->setObjectName("VisualizadorLog");
  // show() returns at once, so the viewer has no caller to free it: it deletes itself when closed,
  // or goes with this window, its parent.
  visualizador->setAttribute(Qt::WA_DeleteOnClose);
  visualizador->setWindowTitle(caminho);
  auto *texto = new QPlainTextEdit(visualizador);
  texto->setObjectName("TextoLog");
  texto->setReadOnly(true);
  // Latin-1 maps each byte to one character, so control and high bytes in the log cannot fail to
  // decode. The file is read once, so lines written later do not appear.
  texto->setPlainText(QString::fromLatin1(arquivo.readAll()));
  auto *layout = new QVBoxLayout(visualizador);
  layout->addWidget(texto);
  visualizador->resize(700, 400);
  visualizador->show();
}
