// TFormNFCE: creation and layout, the run's document steps, the status window and the administration operations.
#include "form_nfce.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QEventLoop>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <algorithm>
#include <fstream>
#include <utility>

#include "danfe/danfce_fortes.h"
#include "danfe/danfe_escpos.h"
#include "danfe/danfe_rl.h"
#include "data/dm1.h"
#include "devices/pos_printer.h"
#include "importa_nfce.h"
#include "nfce_regras.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/evento_nfe.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/file_picker.h"
#include "platform/gui/wheel_guard.h"
#include "platform/mail.h"
#include "platform/program_files.h"
#include "platform/text_log.h"

// Builds the consumer invoice window in code and runs the operations on one document: validate,
// sign, send, consult, cancel, print and e-mail. Most of them take their file from the work list's
// label, or from a file dialog when the list has none, load it as the sole note of nfe_, call the
// component and copy the answer into the reply panes. Validation enables signing in the work list,
// and signing enables sending. The component reports progress through MostrarStatus, which must
// get its window painted before a blocking call starts. The status window and the waiting box are
// free functions sharing frmStatus and a flag, so that one can make way for the other.
TFormNFCE *FormNFCE = nullptr;

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string S(const QString &s) { return s.toStdString(); }

// The parent widget owns what these helpers create, so the form keeps plain pointers and does not
// delete them.
QLineEdit *Edit(QWidget *dono, const char *nome) {
  auto *e = new QLineEdit(dono);
  e->setObjectName(nome);
  return e;
}
QCheckBox *Check(QWidget *dono, const char *nome, const QString &texto) {
  auto *c = new QCheckBox(texto, dono);
  c->setObjectName(nome);
  return c;
}
QComboBox *Combo(QWidget *dono, const char *nome, const QStringList &itens) {
  auto *c = new QComboBox(dono);
  c->setObjectName(nome);
  c->addItems(itens);
  return c;
}
QPlainTextEdit *Memo(QWidget *dono, const char *nome) {
  auto *m = new QPlainTextEdit(dono);
  m->setObjectName(nome);
  m->setReadOnly(true);
  return m;
}

// Counts the paints of the widget it watches, and says each one to `AoPintar`.
class TVigiaDePintura : public QObject {
 public:
  using QObject::QObject;
  // Only ever goes up; a caller notes the count and compares it later to learn whether a paint
  // happened in between.
  int Pinturas = 0;
  std::function<void()> AoPintar;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::Paint) {
      ++Pinturas;
      if (AoPintar) AoPintar();
    }
    // False lets the event go on to the watched widget. Returning true would swallow the paint and
    // leave the label blank.
    return false;
  }
};

// How long a status waits for the display to show its window before the call goes on without it.
constexpr int kEsperaPeloStatusMs = 2000;

// Day first with a 24-hour clock, such as "05/03/2024 09:07:00". The cancellation handler relies
// on the date being the first ten characters.
QString DataHora(const DfeDateTime &d) {
  int a, m, di, h, mi, s;
  d.Decode(a, m, di, h, mi, s);
  return QDateTime(QDate(a, m, di), QTime(h, mi, s)).toString("dd/MM/yyyy hh:mm:ss");
}
}  // namespace

// nfe_ and its helpers are made in the initialiser list because MontarTela already captures the
// component's configuration. The widgets must exist before LerConfiguracao runs, and the printers
// are linked before it too.
TFormNFCE::TFormNFCE(TDM1 &dm, TFrmMenu &menu, TFrmImportaNFCE &lista, QWidget *parent)
    : QDialog(parent), dm_(dm), menu_(menu), lista_(lista), nfe_(std::make_unique<ZIZUzIVe>()),
      mail_(std::make_unique<TVUDiMail>()), pos_(std::make_unique<TVUDiPosPrinter>()),
      fortes_(std::make_unique<ZIZUzIVeDANFCeFortes>()), escpos_(std::make_unique<ZIZUzIVeDANFeESCPOS>()),
      a4_(std::make_unique<ZIZUzIVeDANFeRL>()) {
  setObjectName("FormNFCE");
  setWindowTitle("BRIVO - INTEGRAÇÃO ---> Nota Fiscal do consumidor Eletrônica (65)");
  MontarTela();
  RodaSoRola(this);
  FormNFCE = this;

  TConfiguracoesNFe &c = nfe_->Configuracoes();
  c.Geral().SetValidarDigest(false);
  c.Arquivos().SetSalvarApenasNFeProcessadas(true);
  c.WebServices().SetQuebradeLinha("|");
  mail_->Host = "127.0.0.1";
  mail_->Port = "25";
  mail_->Attempts = 3;
  nfe_->SetMAIL(mail_.get());
  // The callback holds this form's pointer, so the destructor has to remove it.
  nfe_->SetOnStatusChange([this] { MostrarStatus(); });
  MontarImpressoras();

  // Price decimals of the whole program.
  try {
    dm_.TabParametros.First();
    const QString casas = dm_.TabParametros.FieldByName("CasasDecimaisNFE").AsString();
    // A blank parameter, like a failed read, falls back to 2 decimals; "3" gives 3.
    CasasDecimaisPreco = casas.trimmed().isEmpty() ? 2 : casas.trimmed().toInt();
  } catch (const std::exception &) {
    CasasDecimaisPreco = 2;
  }
  try {
    // A configuration that cannot be read is reported and the form still opens, so that it can be
    // corrected on the tabs.
    LerConfiguracao();
  } catch (const std::exception &) {
    ShowError("Erro na leitura da configuração");
  }
  // Comes after LerConfiguracao so that it holds whatever was read there.
  c.WebServices().SetSalvar(true);
}

TFormNFCE::~TFormNFCE() {
  // The component keeps plain pointers to the callback, printer and mailer, which belong to this
  // form. They are unlinked while all are still alive, so that it cannot reach one already
  // destroyed.
  nfe_->SetOnStatusChange(nullptr);
  nfe_->SetDANFE(nullptr);
  nfe_->SetMAIL(nullptr);
  // Cleared only if it still points here, so that a form created later keeps its registration.
  if (FormNFCE == this) FormNFCE = nullptr;
}

// Shared by the whole program; 2 holds until a form is created and reads the parameter.
int CasasDecimaisPreco = 2;

// Sets up all three reports once but links only one. btnImprimirClick later changes the link
// without repeating this setup.
void TFormNFCE::MontarImpressoras() {
  ZIZUzIVeDANFCeFortes &f = *fortes_;
  f.MostraPreview = false;
  f.SetPathPDF((ProgramDir() / "PDF").string() + "/");
  f.Sistema = "BRIVO";
  f.Site = "www.brivo.com.br";
  f.MargemSuperior = f.MargemInferior = 8;
  f.MargemEsquerda = 6;
  f.MargemDireita = 5.1;
  f.ImprimeNomeFantasia = true;
  f.LarguraBobina = 280;
  f.ImprimeQRCodeLateral = true;
  f.SetImprimeEmUmaLinha(true);
  f.FonteLinhaItem.Nome = "Lucida Console";
  f.FonteLinhaItem.Tamanho = 7;
  // The shop's receipt printer, named in "Impressora.txt" beside the program.
  if (FlagExists("Impressora.txt")) {
    const QString nome = QString::fromStdString(ReadTextFile("Impressora.txt")).trimmed();
    // A blank file leaves the printer name as it was.
    if (!nome.isEmpty()) f.Impressora = nome.toStdString();
  }
  ZIZUzIVeDANFeRL &a4 = *a4_;
  a4.Sistema = "BRIVO";
  a4.MargemSuperior = a4.MargemInferior = a4.MargemEsquerda = a4.MargemDireita = 7;
  a4.ExibeCampoFatura = false;
  a4.SetPathPDF((ProgramDir() / "PDF").string() + "/");
  ZIZUzIVeDANFeESCPOS &e = *escpos_;
  e.Sistema = "BRIVO";
  e.MargemSuperior = e.MargemInferior = 8;
  e.MargemEsquerda = 6;
  e.MargemDireita = 5.1;
  e.SetTipoDANFE(TpcnTipoImpressao::tiSimplificado);
  // The ESC/POS report prints through pos_, which the form owns and must keep alive as long as the
  // report uses it.
  e.PosPrinter = pos_.get();
  pos_->SetModelo(TVUDiPosPrinterModelo::ppEscBematech);
  pos_->SetLinhasEntreCupons(0);
  // The receipt printer is shared with the sale screen's printouts: its port is released after each DANFCe.
  pos_->SetControlePorta(true);
  pos_->ConfigQRCode().SetTipo(2);
  pos_->ConfigQRCode().SetLarguraModulo(4);
  pos_->ConfigQRCode().SetErrorLevel(0);
  // The print format box still holds "Cupom" here: creation starts with the receipt report.
  nfe_->SetDANFE(fortes_.get());
}

// Builds the tabs on the left, then the actions and reply panes on the right, and connects signals
// last, once the buttons exist. The exception is ChOff, connected on its own page.
void TFormNFCE::MontarTela() {
  auto *raiz = new QHBoxLayout(this);
  auto *abas = new QTabWidget(this);
  abas->setObjectName("PageControl1");
  auto *esquerda = new QVBoxLayout;
  esquerda->addWidget(abas);
  btnSalvarConfig = new QPushButton("Salvar Configurações", this);
  btnSalvarConfig->setObjectName("btnSalvarConfig");
  esquerda->addWidget(btnSalvarConfig);
  raiz->addLayout(esquerda, 1);

  // Adds a tab and returns its widget, as parent for the fields, together with the form layout
  // that takes their rows.
  auto pagina = [&](const QString &titulo) {
    auto *w = new QWidget(abas);
    auto *f = new QFormLayout(w);
    abas->addTab(w, titulo);
    return std::make_pair(w, f);
  };
  {
    auto [w, f] = pagina("Certificado");
    // The item's index is cast to TSSLLib at the end of this method, so the items must stay in
    // that enum's order. The same goes for the crypto, HTTP and signing boxes below.
    cbSSLLib = Combo(w, "cbSSLLib", {"libNone", "libOpenSSL", "libCapicom", "libCapicomDelphiSoap", "libWinCrypt", "libCustom"});
    cbCryptLib = Combo(w, "cbCryptLib", {"cryNone", "cryOpenSSL", "cryCapicom", "cryWinCrypt"});
    cbHttpLib = Combo(w, "cbHttpLib", {"httpNone", "httpWinINet", "httpWinHttp", "httpOpenSSL", "httpIndy"});
    cbXmlSignLib = Combo(w, "cbXmlSignLib", {"xsNone", "xsXmlSec", "xsMsXml", "xsMsXmlCapicom", "xsLibXml2"});
    cbSSLType = Combo(w, "cbSSLType", {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1", "LT_TLSv1_1", "LT_TLSv1_2",
                                       "LT_TLSv1_3", "LT_SSHv2"});
    f->addRow("SSLLib", cbSSLLib);
    f->addRow("CryptLib", cbCryptLib);
    f->addRow("HttpLib", cbHttpLib);
    f->addRow("XmlSignLib", cbXmlSignLib);
    f->addRow("SSLType", cbSSLType);
    Label1 = new QLabel(w);
    Label1->setObjectName("Label1");
    f->addRow(Label1);
    edtCaminho = Edit(w, "edtCaminho");
    f->addRow("Arquivo do certificado", edtCaminho);
    edtSenha = Edit(w, "edtSenha");
    edtSenha->setEchoMode(QLineEdit::Password);
    f->addRow("Senha", edtSenha);
    edtNumSerie = Edit(w, "edtNumSerie");
    sbtnGetCert = new QPushButton("...", w);
    sbtnGetCert->setObjectName("sbtnGetCert");
    auto *linha = new QHBoxLayout;
    linha->addWidget(edtNumSerie);
    linha->addWidget(sbtnGetCert);
    f->addRow("Número de Série", linha);
    btnSubjectName = new QPushButton("Subject Name", w);
    btnSubjectName->setObjectName("btnSubjectName");
    Button5 = new QPushButton("SHA256+RSA", w);
    Button5->setObjectName("Button5");
    auto *certBotoes = new QHBoxLayout;
    certBotoes->addWidget(btnSubjectName);
    certBotoes->addWidget(Button5);
    certBotoes->addStretch();
    f->addRow(certBotoes);
  }
  {
    auto [w, f] = pagina("Geral");
    cbxAtualizarXML = Check(w, "cbxAtualizarXML", "Atualizar XML");
    cbxExibirErroSchema = Check(w, "cbxExibirErroSchema", "Exibir Erro Schema");
    edtFormatoAlerta = Edit(w, "edtFormatoAlerta");
    cbFormaEmissao = Combo(w, "cbFormaEmissao", {"teNormal", "teContingencia", "teSCAN", "teDPEC", "teFSDA", "teSVCAN",
                                                 "teSVCRS", "teSVCSP", "teOffLine"});
    cbModeloDF = Combo(w, "cbModeloDF", {"moNFe", "moNFCe"});
    cbVersaoDF = Combo(w, "cbVersaoDF", {"ve200", "ve300", "ve310", "ve400"});
    cbVersaoDF->setCurrentText("ve310");
    edtIdToken = Edit(w, "edtIdToken");
    edtToken = Edit(w, "edtToken");
    edtToken->setEchoMode(QLineEdit::Password);
    EdtIDCSRT = Edit(w, "EdtIDCSRT");
    EdtCSRT = Edit(w, "EdtCSRT");
    EdtCSRT->setEchoMode(QLineEdit::Password);
    cbxRetirarAcentos = Check(w, "cbxRetirarAcentos", "Retirar Acentos dos XMLs enviados");
    ckSalvar = Check(w, "ckSalvar", "Salvar Arquivos de Envio e Resposta");
    edtPathLogs = Edit(w, "edtPathLogs");
    ChOff = Check(w, "ChOff", "ENTRAR EM CONTINGÊNCIA OFFLINE");
    ChAut = Check(w, "ChAut", "Offlines automaticas");
    edtPathSchemas = Edit(w, "edtPathSchemas");
    EditLargura = Edit(w, "EditLargura");
    f->addRow(cbxAtualizarXML);
    f->addRow(cbxExibirErroSchema);
    f->addRow("Formato Alerta", edtFormatoAlerta);
    f->addRow("Forma de Emissão", cbFormaEmissao);
    f->addRow("Modelo Documento Fiscal", cbModeloDF);
    f->addRow("Versão Documento Fiscal", cbVersaoDF);
    f->addRow("IdToken/IdCSC", edtIdToken);
    f->addRow("Token/CSC", edtToken);
    f->addRow("IdCSRT", EdtIDCSRT);
    f->addRow("CSRT", EdtCSRT);
    f->addRow(cbxRetirarAcentos);
    f->addRow(ckSalvar);
    sbtnPathSalvar = new QPushButton("...", w);
    sbtnPathSalvar->setObjectName("sbtnPathSalvar");
    auto *logs = new QHBoxLayout;
    logs->addWidget(edtPathLogs);
    logs->addWidget(sbtnPathSalvar);
    f->addRow("Logs", logs);
    f->addRow(ChOff);
    f->addRow(ChAut);
    f->addRow("Schemas", edtPathSchemas);
    f->addRow("Largura do cupom", EditLargura);
    // toggled also fires when code changes the box, not only on a click, so loading a different
    // stored value runs ChOffClick too.
    connect(ChOff, &QCheckBox::toggled, this, [this] { ChOffClick(); });
  }
  {
    auto [w, f] = pagina("WebService");
    QStringList ufs = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                       "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    cbUF = Combo(w, "cbUF", ufs);
    cbUF->setCurrentText("SP");
    rgTipoAmb = Combo(w, "rgTipoAmb", {"Produção", "Homologação"});
    cbxVisualizar = Check(w, "cbxVisualizar", "Visualizar Mensagem");
    cbxSalvarSOAP = Check(w, "cbxSalvarSOAP", "Salvar envelope SOAP");
    cbxAjustarAut = Check(w, "cbxAjustarAut", "Ajustar Automaticamente prop. \"Aguardar\"");
    edtAguardar = Edit(w, "edtAguardar");
    edtTentativas = Edit(w, "edtTentativas");
    edtIntervalo = Edit(w, "edtIntervalo");
    CBSincrono = Combo(w, "CBSincrono", {"1", "0"});
    // Being editable, the box can hold a text that is not among its items.
    CBSincrono->setEditable(true);
    ComboFormato = Combo(w, "ComboFormato", {"Cupom", "A4", "Direta"});
    // Free text is possible here: btnImprimirClick knows "A4" and "Cupom" and sends any other text
    // to the ESC/POS printer.
    ComboFormato->setEditable(true);
    EdtPorta = Edit(w, "EdtPorta");
    edtCABundle = Edit(w, "edtCABundle");
    edtProxyHost = Edit(w, "edtProxyHost");
    edtProxyPorta = Edit(w, "edtProxyPorta");
    edtProxyUser = Edit(w, "edtProxyUser");
    edtProxySenha = Edit(w, "edtProxySenha");
    edtProxySenha->setEchoMode(QLineEdit::Password);
    f->addRow("UF", cbUF);
    f->addRow("Ambiente", rgTipoAmb);
    f->addRow(cbxVisualizar);
    f->addRow(cbxSalvarSOAP);
    f->addRow(cbxAjustarAut);
    f->addRow("Aguardar", edtAguardar);
    f->addRow("Tentativas", edtTentativas);
    f->addRow("Intervalo", edtIntervalo);
    f->addRow("Envio síncrono", CBSincrono);
    f->addRow("Formato de impressão", ComboFormato);
    f->addRow("Porta", EdtPorta);
    f->addRow("Autoridades do servidor (arquivo)", edtCABundle);
    f->addRow("Proxy Host", edtProxyHost);
    f->addRow("Proxy Porta", edtProxyPorta);
    f->addRow("Proxy Usuário", edtProxyUser);
    f->addRow("Proxy Senha", edtProxySenha);
  }
  {
    auto [w, f] = pagina("Arquivos");
    cbxSalvarArqs = Check(w, "cbxSalvarArqs", "Salvar Arquivos em Pastas Separadas");
    cbxPastaMensal = Check(w, "cbxPastaMensal", "Criar Pastas Mensalmente");
    cbxAdicionaLiteral = Check(w, "cbxAdicionaLiteral", "Adicionar Literal no nome das pastas");
    cbxEmissaoPathNFe = Check(w, "cbxEmissaoPathNFe", "Salvar Documento pelo campo Data de Emissão");
    cbxSalvaCCeCancelamentoPathEvento =
        Check(w, "cbxSalvaCCeCancelamentoPathEvento", "Salvar Arquivos de Carta de Correção e de Cancelamento na pasta dos Eventos");
    cbxSepararPorCNPJ = Check(w, "cbxSepararPorCNPJ", "Separar Arqs pelo CNPJ do Certificado");
    cbxSepararPorModelo = Check(w, "cbxSepararPorModelo", "Separar Arqs pelo Modelo do Documento");
    for (QCheckBox *c : {cbxSalvarArqs, cbxPastaMensal, cbxAdicionaLiteral, cbxEmissaoPathNFe,
                         cbxSalvaCCeCancelamentoPathEvento, cbxSepararPorCNPJ, cbxSepararPorModelo})
      f->addRow(c);
    edtPathNFe = Edit(w, "edtPathNFe");
    edtPathCan = Edit(w, "edtPathCan");
    edtPathInu = Edit(w, "edtPathInu");
    edtPathDPEC = Edit(w, "edtPathDPEC");
    edtPathCCe = Edit(w, "edtPathCCe");
    edtPathEvento = Edit(w, "edtPathEvento");
    f->addRow("Pasta NFe", edtPathNFe);
    f->addRow("Pasta Cancelamento", edtPathCan);
    f->addRow("Pasta Inutilização", edtPathInu);
    f->addRow("Pasta DPEC", edtPathDPEC);
    f->addRow("Pasta CCe", edtPathCCe);
    f->addRow("Pasta Evento", edtPathEvento);
  }
  {
    auto [w, f] = pagina("Emitente");
    // Each entry holds the address of a member pointer, its object name and its label. The loop
    // below fills the member through that address, so a new field needs just one more entry.
    const std::pair<QLineEdit **, std::pair<const char *, const char *>> campos[] = {
        {&edtEmitCNPJ, {"edtEmitCNPJ", "CNPJ"}},          {&edtEmitIE, {"edtEmitIE", "Insc. Estadual"}},
        {&edtEmitRazao, {"edtEmitRazao", "Razão Social"}}, {&edtEmitFantasia, {"edtEmitFantasia", "Fantasia"}},
        {&edtEmitFone, {"edtEmitFone", "Fone"}},          {&edtEmitCEP, {"edtEmitCEP", "CEP"}},
        {&edtEmitLogradouro, {"edtEmitLogradouro", "Logradouro"}}, {&edtEmitNumero, {"edtEmitNumero", "Número"}},
        {&edtEmitComp, {"edtEmitComp", "Complemento"}},   {&edtEmitBairro, {"edtEmitBairro", "Bairro"}},
        {&edtEmitCodCidade, {"edtEmitCodCidade", "Cód. Cidade"}}, {&edtEmitCidade, {"edtEmitCidade", "Cidade"}},
        {&edtEmitUF, {"edtEmitUF", "UF"}},
        {&edtRespTecCNPJ, {"edtRespTecCNPJ", "Resp. técnico: CNPJ"}},
        {&edtRespTecContato, {"edtRespTecContato", "Resp. técnico: contato"}},
        {&edtRespTecEmail, {"edtRespTecEmail", "Resp. técnico: e-mail"}},
        {&edtRespTecFone, {"edtRespTecFone", "Resp. técnico: fone"}}};
    for (const auto &[p, n] : campos) {
      *p = Edit(w, n.first);
      f->addRow(n.second, *p);
    }
  }
  {
    auto [w, f] = pagina("Email");
    edtSmtpHost = Edit(w, "edtSmtpHost");
    edtSmtpPort = Edit(w, "edtSmtpPort");
    edtSmtpUser = Edit(w, "edtSmtpUser");
    edtSmtpPass = Edit(w, "edtSmtpPass");
    edtSmtpPass->setEchoMode(QLineEdit::Password);
    edtEmailAssunto = Edit(w, "edtEmailAssunto");
    cbEmailSSL = Check(w, "cbEmailSSL", "SMTP exige conexão segura");
    mmEmailMsg = new QPlainTextEdit(w);
    mmEmailMsg->setObjectName("mmEmailMsg");
    f->addRow("Servidor SMTP", edtSmtpHost);
    f->addRow("Porta", edtSmtpPort);
    f->addRow("Usuário", edtSmtpUser);
    f->addRow("Senha", edtSmtpPass);
    f->addRow("Assunto do email enviado", edtEmailAssunto);
    f->addRow(cbEmailSSL);
    f->addRow("Mensagem do Email", mmEmailMsg);
  }
  {
    auto [w, f] = pagina("DANFE");
    rgTipoDanfe = Combo(w, "rgTipoDanfe", {"Retrato", "Paisagem"});
    edtLogoMarca = Edit(w, "edtLogoMarca");
    f->addRow("Tipo", rgTipoDanfe);
    sbtnLogoMarca = new QPushButton("...", w);
    sbtnLogoMarca->setObjectName("sbtnLogoMarca");
    auto *logo = new QHBoxLayout;
    logo->addWidget(edtLogoMarca);
    logo->addWidget(sbtnLogoMarca);
    f->addRow("Logo marca", logo);
  }

  // Right half: actions, numbering, message and the reply panes.
  auto *direita = new QVBoxLayout;
  auto *acoes = new QGroupBox("AÇÕES NFE", this);
  // The actions in two columns, so that both halves fit a till's screen side by side.
  auto *grade = new QGridLayout(acoes);
  btnStatusServ = new QPushButton("Status Serviço", acoes);
  btnStatusServ->setObjectName("btnStatusServ");
  grade->addWidget(btnStatusServ, 0, 0);
  // Every other action is shown disabled and nothing enables it; the work list and the issuing run call the
  // operations that have one directly.
  const std::pair<QPushButton **, std::pair<const char *, const char *>> inativos[] = {
      {&btnImprimir, {"btnImprimir", "Imprimir DANFE NFCE (65)"}},
      {&btnConsultar, {"btnConsultar", "Consultar carregando XML"}},
      {&btnValidarXML, {"btnValidarXML", "Validar XML"}},
      {&btnCancNF, {"btnCancNF", "Cancelamento NFe com XML"}},
      {&btnCriarEnviar, {"btnCriarEnviar", "Criar e Enviar"}},
      {&btnInutilizar, {"btnInutilizar", "Inutilizar Numeração"}},
      {&btnConsCad, {"btnConsCad", "Consulta Cadastro"}},
      {&btnGerarPDF, {"btnGerarPDF", "Gerar PDF"}},
      {&btnEnviarEmail, {"btnEnviarEmail", "Enviar NFe Email"}},
      {&btnConsultarRecibo, {"btnConsultarRecibo", "Consultar Recibo Lote"}},
      {&btnImportarXML, {"btnImportarXML", "Importar TXT/XML"}},
      {&btnConsultarChave, {"btnConsultarChave", "Consultar pela Chave"}},
      {&btnCancelarChave, {"btnCancelarChave", "Cancelamento NFe pela Chave"}},
      {&btnGerarTXT, {"btnGerarTXT", "Gerar TXT"}},
      {&btnCarregarXMLEnviar, {"btnCarregarXMLEnviar", "Carregar XML e Enviar"}},
      {&btnCartadeCorrecao, {"btnCartadeCorrecao", "Carta de Correção"}},
      {&btnValidarAssinatura, {"btnValidarAssinatura", "Validar Assinatura"}},
      {&btnGerarNFE, {"btnGerarNFE", "Gerar NFCE"}},
      {&Button1, {"Button1", "Assinar"}},
      {&BtnCancelarEvento, {"BtnCancelarEvento", "Cancelamento NFe por evento"}},
      {&btnInutilizacaoMultiplaIndividual, {"btnInutilizacaoMultiplaIndividual", "Inutilização múltipla - individual"}},
      {&btnInutilizacaoMultiplaFaixa, {"btnInutilizacaoMultiplaFaixa", "Inutilização múltipla - faixa"}}};
  // Starts at 1 because cell 0 holds the status button. Row is n / 2 and column n % 2: n = 1 goes
  // to row 0, column 1, and n = 2 to row 1, column 0.
  int n = 1;
  for (const auto &[b, nome] : inativos) {
    *b = new QPushButton(nome.second, acoes);
    (*b)->setObjectName(nome.first);
    (*b)->setEnabled(false);
    grade->addWidget(*b, n / 2, n % 2);
    ++n;
  }
  // Hidden for the whole run.
  ButImpostos = new QPushButton("Verificar impostos", acoes);
  ButImpostos->setObjectName("ButImpostos");
  ButImpostos->setEnabled(false);
  ButImpostos->hide();
  btnMensErro = new QPushButton("Mens. Erro", acoes);
  btnMensErro->setObjectName("btnMensErro");
  btnMensErro->hide();
  // The grid is dense so that the reply panes below keep their height.
  acoes->setStyleSheet("QPushButton { padding: 2px 8px; }");
  grade->setVerticalSpacing(2);
  direita->addWidget(acoes);
  auto *numeracao = new QHBoxLayout;
  numeracao->addWidget(new QLabel("Início da NFE:", this));
  SP1 = new QSpinBox(this);
  SP1->setObjectName("SP1");
  // A spin box stops at 99 by default, and setValue would silently cut a larger invoice number.
  SP1->setRange(0, std::numeric_limits<int>::max());
  // Read-only blocks typing and the arrows; the number changes through FormActivate and BtAmpliar.
  SP1->setReadOnly(true);
  numeracao->addWidget(SP1);
  BtAmpliar = new QPushButton("Ampliar", this);
  BtAmpliar->setObjectName("BtAmpliar");
  Button2 = new QPushButton("OK", this);
  Button2->setObjectName("Button2");
  numeracao->addWidget(BtAmpliar);
  numeracao->addWidget(Button2);
  direita->addLayout(numeracao);
  direita->addWidget(new QLabel("Mensagem Padrão para NFE ( ; para quebra de linha )", this));
  MemoMensagem = new QPlainTextEdit(this);
  MemoMensagem->setObjectName("MemoMensagem");
  MemoMensagem->setMaximumHeight(60);
  Button3 = new QPushButton("OK", this);
  Button3->setObjectName("Button3");
  auto *mensagem = new QHBoxLayout;
  mensagem->addWidget(MemoMensagem, 1);
  mensagem->addWidget(Button3, 0, Qt::AlignTop);
  direita->addLayout(mensagem);

  PaginasResposta = new QTabWidget(this);
  PaginasResposta->setObjectName("PageControl2");
  MemoResp = Memo(this, "MemoResp");
  WBResposta = Memo(this, "WBResposta");
  memoLog = Memo(this, "memoLog");
  trvwNFe = new QTreeWidget(this);
  trvwNFe->setObjectName("trvwNFe");
  trvwNFe->setHeaderHidden(true);
  memoRespWS = Memo(this, "memoRespWS");
  MemoDados = Memo(this, "MemoDados");
  TreeViewRetornoConsulta = new QTreeWidget(this);
  TreeViewRetornoConsulta->setObjectName("TreeViewRetornoConsulta");
  TreeViewRetornoConsulta->setHeaderHidden(true);
  PaginasResposta->addTab(MemoResp, "Respostas");
  PaginasResposta->addTab(WBResposta, "XML Resposta");
  PaginasResposta->addTab(memoLog, "Log");
  PaginasResposta->addTab(trvwNFe, "NFe");
  PaginasResposta->addTab(memoRespWS, "Retorno Completo WS");
  PaginasResposta->addTab(MemoDados, "Dados");
  PaginasResposta->addTab(TreeViewRetornoConsulta, "RetornoConsulta NFe 2.01");
  PaginasResposta->setCurrentWidget(memoLog);
  direita->addWidget(PaginasResposta, 1);
  raiz->addLayout(direita, 1);
  resize(1000, 720);

  // An error of an operation started here is shown here.
  auto rodar = [this](QPushButton *b, std::function<void()> op) {
    // Exceptions must not leave a slot and enter Qt's event loop, so each button's work is wrapped
    // here. ENFCeRecusaMostrada is swallowed because its message has been shown already or the
    // operator backed out; showing it again would repeat the box.
    connect(b, &QPushButton::clicked, this, [op] {
      try {
        op();
      } catch (const ENFCeRecusaMostrada &) {
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    });
  };
  // Wraps a member function without parameters in the same error handling.
  auto acao = [this, rodar](QPushButton *b, void (TFormNFCE::*op)()) { rodar(b, [this, op] { (this->*op)(); }); };
  acao(btnStatusServ, &TFormNFCE::btnStatusServClick);
  acao(btnSalvarConfig, &TFormNFCE::btnSalvarConfigClick);
  acao(BtAmpliar, &TFormNFCE::BtAmpliarClick);
  acao(Button2, &TFormNFCE::Button2Click);
  acao(Button3, &TFormNFCE::Button3Click);
  acao(btnSubjectName, &TFormNFCE::Button3Click);
  acao(Button5, &TFormNFCE::Button5Click);
  acao(btnMensErro, &TFormNFCE::Button5Click);
  acao(sbtnGetCert, &TFormNFCE::sbtnGetCertClick);
  acao(sbtnLogoMarca, &TFormNFCE::sbtnLogoMarcaClick);
  acao(sbtnPathSalvar, &TFormNFCE::sbtnPathSalvarClick);
  acao(ButImpostos, &TFormNFCE::ButImpostosClick);
  acao(btnImprimir, &TFormNFCE::btnImprimirClick);
  acao(btnConsultar, &TFormNFCE::btnConsultarClick);
  acao(btnValidarXML, &TFormNFCE::btnValidarXMLClick);
  acao(btnCriarEnviar, &TFormNFCE::btnCriarEnviarClick);
  acao(btnEnviarEmail, &TFormNFCE::btnEnviarEmailClick);
  acao(btnGerarTXT, &TFormNFCE::btnGerarTXTClick);
  acao(Button1, &TFormNFCE::Button1Click);
  // A handler with optional parameters does not match acao's pointer type, so a lambda calls it
  // with its defaults. BtnCancelarEventoClick then runs without its two callbacks.
  rodar(btnGerarNFE, [this] { btnGerarNFEClick(); });
  rodar(BtnCancelarEvento, [this] { BtnCancelarEventoClick(); });
  auto lib = [this](QComboBox *c, std::function<void(int)> aplicar) {
    // activated fires only on the user's choice, so boxes filled by code do not write back to the
    // configuration. After a choice the boxes are refreshed through AtualizaSSLLibsCombo.
    connect(c, &QComboBox::activated, this, [this, c, aplicar] {
      if (c->currentIndex() >= 0) aplicar(c->currentIndex());
      AtualizaSSLLibsCombo();
    });
  };
  // The lambdas keep a reference to the configuration inside nfe_, so they are valid only while
  // that component lives.
  TConfiguracoesNFe &cf = nfe_->Configuracoes();
  lib(cbSSLLib, [&cf](int i) { cf.Geral().SetSSLLib(static_cast<TSSLLib>(i)); });
  lib(cbCryptLib, [&cf](int i) { cf.Geral().SetSSLCryptLib(static_cast<TSSLCryptLib>(i)); });
  lib(cbHttpLib, [&cf](int i) { cf.Geral().SetSSLHttpLib(static_cast<TSSLHttpLib>(i)); });
  lib(cbXmlSignLib, [&cf](int i) { cf.Geral().SetSSLXmlSignLib(static_cast<TSSLXmlSignLib>(i)); });
}

// Runs at each showing, so the number is read again and the chosen file is forgotten each time the
// form opens.
void TFormNFCE::showEvent(QShowEvent *e) {
  QDialog::showEvent(e);
  FormActivate();
}

void TFormNFCE::FormActivate() {
  try {
    if (dm_.NumNFCE.Active()) {
      dm_.NumNFCE.Last();
      // The last record gives the number shown, 0 when there is none. A read error is ignored and
      // leaves the earlier number, so a database problem does not keep the form from opening.
      SP1->setValue(dm_.NumNFCE.IsEmpty() ? 0 : dm_.NumNFCE.FieldByName("Numero").AsInteger());
    }
  } catch (const std::exception &) {
  }
  // Outside the try, so it runs even after a failed read. From here on DocumentoDaLista asks for a
  // file until the list names one.
  lista_.Lblocal->setText(TFrmImportaNFCE::SemArquivo);
}

// --- The status window ---

void TFormNFCE::MostrarStatus() {
  // No text leaves the window as it is, while an empty one hides it.
  if (const auto texto = TextoDoStatus(nfe_->Status())) MostrarJanelaDeStatus(*texto);
  // This handles pending user input too, so another handler of the program may run before the
  // component's call goes on.
  QApplication::processEvents();
}

namespace {

// The status window's face: a framed message in the label "lblStatus".
QLabel *MontarJanelaDeStatus(QWidget &janela, const char *nome) {
  // JanelaDoOperador recognises the status window by the name "frmStatus" and steps over it, so
  // renaming it would let a status window become its own owner.
  janela.setObjectName(nome);
  janela.setWindowTitle("Status do sistema");
  auto *l = new QVBoxLayout(&janela);
  l->setContentsMargins(0, 0, 0, 0);
  auto *moldura = new QFrame(&janela);
  moldura->setObjectName("frmStatusMoldura");
  moldura->setStyleSheet("#frmStatusMoldura { background: #fffbe6; border: 2px solid #1d4e89; }");
  l->addWidget(moldura);
  auto *m = new QVBoxLayout(moldura);
  // The side margins of 32 and the 2-pixel border above are repeated in AjustarAoTexto's width
  // sum; change them together.
  m->setContentsMargins(32, 20, 32, 20);
  auto *lbl = new QLabel(moldura);
  lbl->setObjectName("lblStatus");
  lbl->setAlignment(Qt::AlignCenter);
  QFont f = lbl->font();
  f.setPointSize(14);
  f.setBold(true);
  lbl->setFont(f);
  m->addWidget(lbl);
  janela.setMinimumSize(420, 100);
  return lbl;
}

// The window the cashier is looking at, the status windows aside: a modal payment window keeps any other window
// behind it.
QWidget *JanelaDoOperador(const QWidget *status) {
  // A modal window wins over the active one, since a window owned by another would stay behind it.
  // The walk up the parents then skips the status windows, and the result is null when no other
  // window is left.
  QWidget *dono = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : QApplication::activeWindow();
  while (dono && (dono == status || dono->objectName() == "frmStatus")) dono = dono->parentWidget();
  return dono ? dono->window() : nullptr;
}

// The window as wide as its text, within the screen it stands on (a longer text wraps there): a window's own
// adjustSize stops at two thirds of the screen, and the label was cut at both ends.
void AjustarAoTexto(QWidget &janela, QLabel &lbl, const QString &texto, const QWidget *dono) {
  lbl.setText(texto);
  // Style and font are settled before measuring, or the width would be computed for another font.
  janela.ensurePolished();
  lbl.ensurePolished();
  const QScreen *tela = dono ? dono->screen() : janela.screen();
  if (!tela) tela = QGuiApplication::primaryScreen();
  // Side margins, border, label margin and 16 spare pixels: 84 when the label margin is 0. A
  // 1366-pixel screen then leaves 1282 for the text; narrower than that it stays unwrapped.
  const int margens = 2 * 32 + 2 * 2 + 2 * lbl.margin() + 16;
  // 1366 stands in when no screen is known, and 200 is the floor on a very narrow one.
  const int disponivel = std::max(200, (tela ? tela->availableGeometry().width() : 1366) - margens);
  const int largura = lbl.fontMetrics().boundingRect(QRect(), Qt::AlignCenter, texto).width() + 2;
  lbl.setWordWrap(largura > disponivel);
  // A longer text shown before may have fixed the label's width. Both limits are reset, or the
  // next short text would keep that width.
  lbl.setMinimumWidth(0);
  lbl.setMaximumWidth(QWIDGETSIZE_MAX);
  if (largura > disponivel)
    lbl.setFixedWidth(disponivel);
  else
    lbl.setMinimumWidth(largura);
  // The layout is recomputed first, so that the size hint belongs to the new text and not to the
  // previous one.
  janela.layout()->activate();
  const QSize dica = janela.sizeHint();
  // A wrapped label's height depends on its width, so it is asked for at the final width. The
  // plain hint could leave lines cut off.
  const int altura = janela.layout()->hasHeightForWidth() ? janela.layout()->totalHeightForWidth(dica.width())
                                                           : dica.height();
  janela.resize(QSize(dica.width(), altura).expandedTo(janela.minimumSize()));
}

}  // namespace

namespace {
// The window is a child of whichever window is in front and is destroyed with it. QPointer then
// turns null, and the next status builds a new one.
QPointer<QDialog> frmStatus;
// The status window stood on screen when the wait's box came: it comes back once the wait is over.
bool statusAtrasDaEspera = false;
}  // namespace

// Shows the text and returns once the window has been painted or the wait for that has run out,
// because the caller may block the message loop right after. An empty text hides the window.
void MostrarJanelaDeStatus(const QString &textoPedido) {
  // The watcher is a child of the label, so it disappears with the window and is made again along
  // with it.
  static QPointer<TVigiaDePintura> vigia;
  const std::optional<QString> texto = textoPedido;
  // A new status, or its removal, cancels the pending return of an older one after a wait.
  statusAtrasDaEspera = false;
  {
    if (texto->isEmpty()) {
      if (frmStatus) frmStatus->hide();
    } else {
      QWidget *dono = JanelaDoOperador(frmStatus);
      if (!frmStatus) {
        frmStatus = new QDialog(dono, Qt::Dialog | Qt::FramelessWindowHint);
        QLabel *lbl = MontarJanelaDeStatus(*frmStatus, "frmStatus");
        vigia = new TVigiaDePintura(lbl);
        lbl->installEventFilter(vigia);
      } else if (frmStatus->parentWidget() != dono) {
        // setParent without flags would turn the dialog into an embedded child widget. Changing
        // the parent also hides it, and the show below brings it back.
        frmStatus->setParent(dono, frmStatus->windowFlags());
      }
      AjustarAoTexto(*frmStatus, *frmStatus->findChild<QLabel *>("lblStatus"), *texto, dono);
      // Taken before show, so that an unchanged count after repaint means the text has not been
      // painted yet.
      const int pinturas = vigia->Pinturas;
      frmStatus->show();
      frmStatus->raise();
      frmStatus->activateWindow();
      frmStatus->repaint();
      // The web-service call that follows blocks the loop, so the window is painted with its text before it.
      // A window already on screen has just been painted; one just shown is painted once the display exposes it,
      // which may take more than one turn of the loop (a window manager maps it in its own time).
      if (vigia->Pinturas == pinturas) {
        // A nested loop gives the display its turns until the first paint or 2000 ms, whichever
        // comes first. User input is held back, so a click cannot start another operation in the
        // middle of this one.
        QEventLoop espera;
        // The callback refers to the local loop, so it must be removed before this block ends; a
        // later paint would otherwise call into a destroyed object.
        vigia->AoPintar = [&espera] { espera.quit(); };
        QTimer::singleShot(kEsperaPeloStatusMs, &espera, &QEventLoop::quit);
        espera.exec(QEventLoop::ExcludeUserInputEvents);
        // The window it stood on may have closed meanwhile, and taken it along.
        if (vigia) vigia->AoPintar = nullptr;
      }
      // Hands the drawing over to the window system before the caller blocks.
      QGuiApplication::sync();
    }
  }
}

// Meant to be called repeatedly during a wait that runs no message loop: the first call places the
// box, later ones with the same text just repaint it, and an empty text ends the wait.
void MostrarJanelaDeEspera(const QString &texto) {
  static QPointer<QWidget> frmEspera;
  if (texto.isEmpty()) {
    if (frmEspera) frmEspera->hide();
    // exchange reads and clears the flag in one step, so the status window comes back once per
    // wait. It is not shown if its owner destroyed it meanwhile.
    if (std::exchange(statusAtrasDaEspera, false) && frmStatus) {
      frmStatus->show();
      frmStatus->raise();
      frmStatus->repaint();
    }
    return;
  }
  QWidget *dono = JanelaDoOperador(frmEspera);
  // Done only when the box is about to appear; later turns of the same wait leave the windows
  // behind it alone.
  if (!frmEspera || !frmEspera->isVisible()) {
    // No window stands behind the box: a status window on screen makes way for it, and the window it covers is
    // painted now, over what a status window just hidden left there (the window system's word to repaint it comes
    // only through a message loop, which the wait never turns).
    if (frmStatus && frmStatus->isVisible()) {
      frmStatus->hide();
      statusAtrasDaEspera = true;
    }
    if (dono) dono->repaint();
  }
  // A tool tip's kind of window: the window manager neither maps it late nor gives it the keyboard, and no platform
  // makes it the active window.
  const Qt::WindowFlags tipo = Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
  if (!frmEspera) {
    frmEspera = new QWidget(dono, tipo);
    // Keeps the keyboard focus in the cashier's window when the box is shown.
    frmEspera->setAttribute(Qt::WA_ShowWithoutActivating);
    frmEspera->setFocusPolicy(Qt::NoFocus);
    MontarJanelaDeStatus(*frmEspera, "frmEsperaDoBanco");
  } else if (frmEspera->parentWidget() != dono) {
    // Reparenting hides the box, so the visibility test below measures, places and shows it again
    // over the new owner.
    frmEspera->setParent(dono, tipo);
  }
  auto *lbl = frmEspera->findChild<QLabel *>("lblStatus");
  // While text and visibility are unchanged the box is neither measured nor moved, which keeps it
  // still between turns.
  if (!frmEspera->isVisible() || lbl->text() != texto) {
    AjustarAoTexto(*frmEspera, *lbl, texto, dono);
    // Centred over the window it covers, inside the screen.
    const QScreen *tela = dono ? dono->screen() : frmEspera->screen();
    const QRect area = tela ? tela->availableGeometry() : QRect();
    QRect r(QPoint(), frmEspera->size());
    r.moveCenter(dono ? dono->frameGeometry().center() : area.center());
    if (area.isValid()) {
      // Keeps the box on the screen. QRect's right is left + width - 1, hence the + 1: on a screen
      // from 0 to 1365 a box 400 wide may start at 966 at most. The inner max keeps the upper
      // bound from falling below the lower one when the box is wider than the screen, which
      // std::clamp requires.
      r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width() + 1)));
      r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height() + 1)));
    }
    frmEspera->move(r.topLeft());
    frmEspera->show();
    frmEspera->raise();
  }
  // Painted here and now, at each turn of the wait: no message loop runs, so the display's word that the window is
  // on screen cannot come; the picture is sent ahead of it.
  frmEspera->setAttribute(Qt::WA_Mapped);
  frmEspera->repaint();
}

// --- Answer views ---

void TFormNFCE::CarregarXMLNavegador(const QString &resposta) {
  // Gives the answer one fixed UTF-8 declaration: a text that already has it stays as it is, a
  // different declaration is cut off up to its closing mark, and a text without one just gets it
  // in front.
  QString xml = resposta;
  static const QString decl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (!xml.contains(decl)) {
    if (xml.startsWith("<?xml")) xml = xml.mid(xml.indexOf("?>") + 2);
    xml = decl + xml;
  }
  // Binary mode writes the UTF-8 bytes unchanged, as the declaration promises. Each answer
  // replaces the file, and a failed write does not stop the display below.
  std::ofstream f(ProgramDir() / "temp.xml", std::ios::binary | std::ios::trunc);
  const std::string bytes = xml.toStdString();
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Shown as text: the answer's markup is never interpreted.
  WBResposta->setPlainText(xml);
}

void TFormNFCE::CarregarArvoreRetorno(const QString &resposta) {
  // Builds the tree in one pass over the answer. The signature blocks are cut out first, since
  // their long encoded values would only fill the view.
  QString texto = resposta;
  const QString abre = "<Signature", fecha = "</Signature>";
  while (texto.contains(abre)) {
    const int i = texto.indexOf(abre), j = texto.indexOf(fecha, i);
    // An opening without its end would be found again for ever, so the loop stops and leaves the
    // rest as it is.
    if (j < 0) break;
    texto.remove(i, j + fecha.size() - i);
  }
  // Painting is held back until the tree is complete; it must be switched on again below.
  TreeViewRetornoConsulta->setUpdatesEnabled(false);
  TreeViewRetornoConsulta->clear();
  QXmlStreamReader r(texto);
  // The path from the root to the element being read. A start pushes its item and an end pops it,
  // while texts and comments become leaves of the last one: a cStat holding 100 gives the item
  // "cStat" with the child "100".
  std::vector<QTreeWidgetItem *> pilha;
  auto adicionar = [&](const QString &legenda) {
    QTreeWidgetItem *item = pilha.empty() ? new QTreeWidgetItem(TreeViewRetornoConsulta)
                                          : new QTreeWidgetItem(pilha.back());
    item->setText(0, " " + legenda);
    return item;
  };
  // On malformed XML the reader also reports the end, so the tree keeps what was read up to the
  // error.
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      pilha.push_back(adicionar(r.name().toString()));
    } else if (r.isEndElement()) {
      if (!pilha.empty()) pilha.pop_back();
    } else if ((r.isCharacters() && !r.isWhitespace()) || r.isComment()) {
      if (!pilha.empty()) adicionar(r.text().toString());
    }
  }
  TreeViewRetornoConsulta->expandAll();
  TreeViewRetornoConsulta->setUpdatesEnabled(true);
  if (TreeViewRetornoConsulta->topLevelItemCount() > 0)
    TreeViewRetornoConsulta->scrollToItem(TreeViewRetornoConsulta->topLevelItem(0));
}

// --- Documents of the work list ---

QString TFormNFCE::DocumentoDaLista(bool &cancelado, const QString &titulo) {
  // The work list's file comes first and no dialog opens. Without one the operator picks a file;
  // closing the dialog sets cancelado, which callers must test before using the empty path.
  cancelado = false;
  const QString local = lista_.Lblocal->text();
  if (local != TFrmImportaNFCE::SemArquivo) return local;
  const QString filtro = "Arquivos NFE (*-nfe.XML);;Arquivos XML (*.XML);;Todos os Arquivos (*.*)";
  const QString pasta = Q(nfe_->Configuracoes().Arquivos().PathSalvar());
  QString escolhido;
  // When EscolherArquivo is set it takes the place of the dialog.
  if (EscolherArquivo)
    escolhido = EscolherArquivo(titulo, filtro, pasta);
  else
    escolhido = FilePicker::OpenFileName(this, titulo, pasta, filtro, "NF-e");
  if (escolhido.isEmpty()) {
    cancelado = true;
    return {};
  }
  // Remembers only files picked by hand, not those from the work list.
  ultimoArquivo_ = escolhido;
  return escolhido;
}

void TFormNFCE::CarregarDocumento(const QString &arquivo) {
  // Cleared first so that the file loaded becomes Items(0), the note the handlers work on.
  nfe_->NotasFiscais().Clear();
  nfe_->NotasFiscais().LoadFromFile(S(arquivo), false);
}

void TFormNFCE::btnValidarXMLClick() {
  bool cancelado;
  const QString arquivo = DocumentoDaLista(cancelado, "Selecione a NFE");
  if (cancelado) return;
  CarregarDocumento(arquivo);
  // Signed before validation because the NF-e schema requires the signature element.
  nfe_->NotasFiscais().Assinar();
  try {
    nfe_->NotasFiscais().Validar();
  } catch (const EVUDiNFeException &e) {
    // The cashier reads the schema's refusal in words; the library's own stays in the logs.
    const std::vector<TErroSchema> erros = ErrosDaUltimaValidacao();
    // The library's errors are reduced to the names of the refused fields. If none can be named,
    // the original exception goes on unchanged.
    const QStringList campos = CamposRecusadosPeloSchema(erros);
    if (campos.isEmpty()) throw;
    QString biblioteca = QString::fromUtf8(e.what());
    for (const TErroSchema &erro : erros)
      biblioteca += "\r\n" + QString::number(erro.Codigo) + " - " + QString::fromStdString(erro.Mensagem).trimmed();
    // The full library text is kept in the log pane and in Validacao.log before the shorter
    // message replaces it.
    memoLog->appendPlainText(biblioteca);
    AppendProgramLog("Validacao.log", S(biblioteca));
    // The library's first line ends in the document's bare number: said here as the note's number.
    const int numero = nfe_->NotasFiscais().Items(0).NFe().Ide.nNF;
    throw EVUDiNFeException(S("Falha na validação dos dados da nota nº " + QString::number(numero) +
                              ".\r\nCampos que a SEFAZ não aceita:\r\n" + campos.join("\r\n")));
  }
  // Reached only when validation did not throw, so signing opens only for a document that passed.
  lista_.BtnAssinar->setEnabled(true);
}

void TFormNFCE::Button1Click() {
  bool cancelado;
  // Tells a hand-picked file from the list's own. Only the former is written back here under its
  // own path, replacing its unsigned content.
  const bool escolhido = lista_.Lblocal->text() == TFrmImportaNFCE::SemArquivo;
  const QString arquivo = DocumentoDaLista(cancelado, "Selecione a NFE");
  if (cancelado) return;
  CarregarDocumento(arquivo);
  nfe_->NotasFiscais().Assinar();
  if (escolhido) nfe_->NotasFiscais().Items(0).GravarXML(S(arquivo));
  lista_.btnCriarEnviar->setEnabled(true);
}

void TFormNFCE::btnCriarEnviarClick() {
  // If sending throws, RegistrarEnvio does not run, so the panes and the stored note keep their
  // earlier state.
  EnviarDocumento();
  RegistrarEnvio();
}

void TFormNFCE::EnviarDocumento() {
  bool cancelado;
  const QString arquivo = DocumentoDaLista(cancelado, "Selecione a NFE");
  // Backing out throws here, where other handlers just return: btnCriarEnviarClick would otherwise
  // go on to record a sending that did not happen.
  if (cancelado) throw Exception("Nenhuma NFC-e escolhida para o envio.");
  CarregarDocumento(arquivo);
  nfe_->Enviar("1", false, true, false);
}

void TFormNFCE::RegistrarEnvio() {
  // Must follow EnviarDocumento directly: it reads the answer and Items(0) from the component, and
  // another operation in between would replace them.
  TNFeRecepcao &r = nfe_->WebServices().Enviar();
  MemoResp->setPlainText(Q(r.RetWS()));
  memoRespWS->setPlainText(Q(r.RetornoWS()));
  CarregarXMLNavegador(Q(r.RetornoWS()));
  QStringList dados = {"", "Envio NFe",
                       "tpAmb: " + Q(TipoAmbienteParaTexto(r.TpAmb)),
                       "verAplic: " + Q(r.verAplic),
                       "cStat: " + QString::number(r.cStat),
                       "cUF: " + QString::number(r.cUF),
                       "xMotivo: " + Q(r.xMotivo),
                       "cMsg: " + QString::number(nfe_->WebServices().Retorno().cMsg),
                       "xMsg: " + Q(nfe_->WebServices().Retorno().xMsg),
                       "Recibo: " + Q(r.Recibo()),
                       "Protocolo: " + Q(r.Protocolo)};
  for (const QString &l : dados) MemoDados->appendPlainText(l);
  NotaFiscal &nota = nfe_->NotasFiscais().Items(0);
  // The signed text and the protocol are copied out first, because Clear destroys the note that
  // the reference points to. The note is then rebuilt from the very text that was signed, the
  // protocol is attached and the result saved.
  const std::string assinado = nota.XMLAssinado();
  const TProcNFe proc = nota.NFe().procNFe;
  nfe_->NotasFiscais().Clear();
  NotaFiscal &nova = nfe_->NotasFiscais().Add();
  nova.LerXML(assinado);
  nova.NFe().procNFe = proc;
  nova.GravarXML();
  if (dm_.NumNFCE.Active()) dm_.NumNFCE.Last();
}

void TFormNFCE::btnImprimirClick() {
  // Links the report that matches the chosen format. The link outlasts this print, so a later
  // e-mail uses the same report for its PDF.
  const QString formato = ComboFormato->currentText();
  if (formato == "A4") {
    nfe_->SetDANFE(a4_.get());
  } else if (formato == "Cupom") {
    nfe_->SetDANFE(fortes_.get());
  } else {
    // The port is taken from the box at each print, so a change there applies at once.
    pos_->SetPorta(S(EdtPorta->text()));
    nfe_->SetDANFE(escpos_.get());
  }
  bool cancelado;
  const QString arquivo = DocumentoDaLista(cancelado, "Selecione a NFE");
  if (cancelado) return;
  CarregarDocumento(arquivo);
  try {
    // A printing error is shown here and goes no further, so the caller is not told that the print
    // failed.
    nfe_->NotasFiscais().Imprimir();
  } catch (const std::exception &e) {
    ShowError("Erro ao tentar imprimir a nota.\r\n" + QString::fromUtf8(e.what()));
  }
}

// --- Administration ---

void TFormNFCE::btnStatusServClick() {
  TNFeStatusServico &s = nfe_->WebServices().StatusServico();
  s.Executar();
  MemoResp->setPlainText(Q(s.RetWS()));
  memoRespWS->setPlainText(Q(s.RetornoWS()));
  CarregarXMLNavegador(Q(s.RetornoWS()));
  PaginasResposta->setCurrentWidget(WBResposta);
  // The empty first line separates this answer from earlier ones, since the pane only accumulates.
  const QStringList dados = {"", "Status Serviço",
                             "tpAmb: " + Q(TipoAmbienteParaTexto(s.tpAmb)),
                             "verAplic: " + Q(s.verAplic),
                             "cStat: " + QString::number(s.cStat),
                             "xMotivo: " + Q(s.xMotivo),
                             "cUF: " + QString::number(s.cUF),
                             "dhRecbto: " + DataHora(s.dhRecbto),
                             "tMed: " + QString::number(s.TMed),
                             "dhRetorno: " + DataHora(s.dhRetorno),
                             "xObs: " + Q(s.xObs)};
  for (const QString &l : dados) MemoDados->appendPlainText(l);
}

void TFormNFCE::btnConsultarClick() {
  bool cancelado;
  const QString arquivo = DocumentoDaLista(cancelado, "Selecione a NFE");
  if (cancelado) return;
  CarregarDocumento(arquivo);
  nfe_->Consultar("", false);
  // Writes the note back over the file it was loaded from, now after the consultation. This comes
  // before the message box, so the file is already saved while the operator reads it.
  nfe_->NotasFiscais().Items(0).GravarXML(S(arquivo));
  TNFeConsulta &c = nfe_->WebServices().Consulta();
  ShowMessage("Protocolo da Receita: " + Q(c.Protocolo));
  MemoResp->setPlainText(Q(c.RetWS()));
  memoRespWS->setPlainText(Q(c.RetornoWS()));
  CarregarXMLNavegador(Q(c.RetornoWS()));
  CarregarArvoreRetorno(Q(c.RetWS()));
}

void TFormNFCE::ButProtClick() {
  // Opens no file dialog: the work list must already name a file, or its "no file" text would be
  // taken for a path.
  const QString arquivo = lista_.Lblocal->text();
  CarregarDocumento(arquivo);
  nfe_->Consultar("", false);
  TNFeConsulta &c = nfe_->WebServices().Consulta();
  ShowMessage(Q(c.Protocolo));
  MemoResp->setPlainText(Q(c.RetWS()));
  memoRespWS->setPlainText(Q(c.RetornoWS()));
  CarregarXMLNavegador(Q(c.RetornoWS()));
  nfe_->NotasFiscais().Items(0).GravarXML(S(arquivo));
  ShowMessage("Arquivo gravado em: " + arquivo);
  memoLog->appendPlainText("Arquivo gravado em: " + arquivo);
}

// Loads the note, lets conferir examine it, asks for the reason, calls antesDoEnvio and sends the
// event. An exception thrown by either callback stops the cancellation before anything is sent. A
// normal return means the authority accepted it; a refusal or a withdrawal leaves as
// ENFCeRecusaMostrada.
void TFormNFCE::BtnCancelarEventoClick(const std::function<void(const NotaFiscal &)> &conferir,
                                       const std::function<void()> &antesDoEnvio) {
  const QDateTime agora = QDateTime::currentDateTime();
  // The batch number is the local time to the minute: 15/03/2024 14:30 gives 2403151430. That
  // exceeds a 32-bit int, hence the 64-bit type.
  const int64_t lote = agora.toString("yyMMddhhmm").toLongLong();
  const std::string naoCarregou = "Não foi possível carregar o XML da Nota Fiscal Eletrônica correspondente!";
  nfe_->NotasFiscais().Clear();
  QString arquivo = lista_.Lblocal->text();
  if (arquivo == TFrmImportaNFCE::SemArquivo) {
    const QString filtro = "Arquivos NFE (*-nfe.XML);;Arquivos XML (*.XML);;Todos os Arquivos (*.*)";
    arquivo = EscolherArquivo ? EscolherArquivo("Selecione a NFe", filtro, Q(nfe_->Configuracoes().Arquivos().PathSalvar()))
                              : FilePicker::OpenFileName(this, "Selecione a NFe", QString(), filtro, "NF-e");
    if (arquivo.isEmpty()) throw Exception(naoCarregou);
  }
  // The result is tested because the following steps read Items(0), which needs a loaded note.
  if (!nfe_->NotasFiscais().LoadFromFile(S(arquivo), false)) throw Exception(naoCarregou);
  if (conferir) conferir(nfe_->NotasFiscais().Items(0));
  TEventoNFe &eventos = nfe_->EventoNFe();
  // Emptied first, or events from an earlier cancellation would be sent again with this one.
  eventos.Evento.Clear();
  eventos.idLote = lote;
  TInfEvento &ev = eventos.Evento.New()->InfEvento;
  // Uses the same moment as the batch number, so the two cannot fall in different minutes.
  ev.dhEvento = DfeDateTime::Encode(agora.date().year(), agora.date().month(), agora.date().day(), agora.time().hour(),
                                    agora.time().minute(), agora.time().second());
  ev.tpEvento = TpcnTpEvento::teCancelamento;
  QString motivo;
  // "Cancelar" backs out: nothing is sent and there is nothing to say.
  if (!Dialogs().InputQuery("Cancelamento", "Digite o motivo do cancelamento (mínimo de 15 caracteres)", motivo))
    throw ENFCeRecusaMostrada("Cancelamento desistido.");
  // Trimmed before counting, so that blanks at the ends do not help to reach the 15 characters.
  motivo = motivo.trimmed();
  // The authority's limits, said here before the event is signed and checked against its schema.
  if (motivo.size() < 15 || motivo.size() > 255)
    throw Exception(S("O motivo do cancelamento precisa ter de 15 a 255 caracteres (digitados: " +
                      QString::number(motivo.size()) + ")."));
  ev.detEvento.xJust = S(motivo);
  // The last point at which the caller can stop or record something before the event goes out.
  if (antesDoEnvio) antesDoEnvio();
  nfe_->EnviarEvento(lote);
  TNFeEnvEvento &env = nfe_->WebServices().EnvEvento();
  TRetEventoNFe &ret = env.EventoRetorno();
  // Copied by value, with a default result when the answer brings no event, so that an empty list
  // is not indexed.
  const TRetInfEvento r = ret.retEvento.Count() > 0 ? ret.retEvento[0].RetInfEvento : TRetInfEvento{};
  // 155: cancelled out of time, still cancelled.
  if (r.cStat != 135 && r.cStat != 155) {
    const QString texto = "Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:\rCódigo:" +
                          QString::number(r.cStat) + "\rMotivo: " + Q(r.xMotivo);
    // Shown here and then thrown as ENFCeRecusaMostrada, so the caller learns of the failure
    // without showing the message twice.
    ShowError(texto);
    throw ENFCeRecusaMostrada(S(texto));
  }
  MemoResp->setPlainText(Q(env.RetWS()));
  memoRespWS->setPlainText(Q(env.RetornoWS()));
  // The first ten characters are the date; the time is left out.
  memoRespWS->appendPlainText("Data e Hora: " + DataHora(r.dhRegEvento).left(10));
  memoRespWS->appendPlainText("Número do protocolo: " + Q(r.nProt));
  memoRespWS->appendPlainText("Código do Status: " + QString::number(r.cStat));
}

void TFormNFCE::btnEnviarEmailClick() {
  const bool daLista = lista_.Lblocal->text() != TFrmImportaNFCE::SemArquivo;
  // The customer's address is suggested only for a document of the work list, where it comes from
  // the current customer record. For a hand-picked file the field starts empty.
  QString para = daLista && dm_.CadCliFornec.Active() && !dm_.CadCliFornec.IsEmpty()
                     ? dm_.CadCliFornec.FieldByName("Email").AsString()
                     : QString();
  if (!Dialogs().InputQuery("Enviar Email", "Email de destino", para)) return;
  bool cancelado;
  const QString arquivo = DocumentoDaLista(cancelado, "Selecione a NFE");
  if (cancelado) return;
  CarregarDocumento(arquivo);
  TVUDiMail &m = *mail_;
  // Server and account are read from the tab at each sending, so they replace the defaults set in
  // the constructor and unsaved changes count too.
  m.Host = S(edtSmtpHost->text());
  m.Port = S(edtSmtpPort->text());
  m.Username = S(edtSmtpUser->text());
  m.Password = S(edtSmtpPass->text());
  m.From = S(edtSmtpUser->text());
  // A single box turns on both SSL and TLS.
  m.SetSSL = cbEmailSSL->isChecked();
  m.SetTLS = cbEmailSSL->isChecked();
  m.ReadingConfirmation = false;
  m.UseThread = false;
  m.FromName = "BRIVO - SISTEMAS";
  std::vector<std::string> corpo;
  for (const QString &l : mmEmailMsg->toPlainText().split('\n')) corpo.push_back(S(l));
  // The PDF comes with the DANFCe printers; only the XML goes while none is linked.
  nfe_->NotasFiscais().Items(0).EnviarEmail(S(para), S(edtEmailAssunto->text()), corpo, nfe_->DANFE() != nullptr);
}

void TFormNFCE::btnGerarTXTClick() {
  const QString arquivo = EscolherArquivoSalvar ? EscolherArquivoSalvar("*.txt")
                                                : FilePicker::SaveFileName(this, QString(), QString(), "*.txt", "TXT da NF-e");
  if (arquivo.isEmpty()) return;
  // Writes the notes already held by the component and loads none itself, so an earlier operation
  // must have loaded the document.
  nfe_->NotasFiscais().GravarTXT(S(arquivo));
}

void TFormNFCE::sbtnGetCertClick() {
  // The chooser of the configured crypto library; it also loads the chosen certificate.
  const std::string serie = nfe_->SSL().SelecionarCertificado();
  // An empty serial leaves the number already in the field.
  if (!serie.empty()) edtNumSerie->setText(Q(serie));
}

// Changes only the number on screen; Button2Click stores it.
void TFormNFCE::BtAmpliarClick() { SP1->setValue(SP1->value() + 1); }

void TFormNFCE::Button2Click() {
  dm_.Empresa.First();
  // Without a company record the row is stored with an empty company code.
  const QString empresa = dm_.Empresa.IsEmpty() ? QString() : dm_.Empresa.FieldByName("Codigo").AsString();
  TADOQuery q(&dm_.Database);
  q.SetSQL("insert into NFCEletr (Numero, NF, Data, IDEmpresa) values (:PAR1, :PAR2, :PAR3, :PAR4)");
  // Parameters are set by position from 0, so index 0 fills PAR1 and index 3 fills PAR4; keep the
  // order of the column list.
  q.Parameters(0).SetValue(SP1->value());
  q.Parameters(1).SetValue(QString("NULO"));
  // The date is passed as day-first text, not as a date value.
  q.Parameters(2).SetValue(QDate::currentDate().toString("dd/MM/yyyy"));
  q.Parameters(3).SetValue(empresa);
  q.ExecSQL();
  ShowMessage("Número da NFE alterado com sucesso");
}

void TFormNFCE::Button3Click() {
  // Post is valid only while a record is being edited or inserted; in another state there is
  // nothing to save and the click does nothing.
  const auto st = dm_.TabParametros.State();
  if (st == TDataSetState::dsEdit || st == TDataSetState::dsInsert) dm_.TabParametros.Post();
}

void TFormNFCE::Button5Click() {
  // An empty log has no last line: say so rather than show an empty box.
  if (memoLog->toPlainText().isEmpty()) {
    ShowMessage("Nenhuma linha no Log.");
    return;
  }
  // Only the last line is shown: for an entry of several lines, such as a schema refusal, that is
  // its final line and not the whole message.
  ShowMessage(memoLog->toPlainText().split('\n').back());
}
