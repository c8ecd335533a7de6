// The PIX screen's "Configuracao" tab: the settings file, its values applied to the component and providers, the guard.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QScrollArea>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "payment/pix/frm_pix.h"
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
#include "platform/database_files.h"
#include "platform/gui/dialog_service.h"
#include "platform/gui/file_picker.h"
#include "platform/gui/wheel_guard.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"

#include <nlohmann/json.hpp>

namespace {

// Q and S carry text between the form's QString and the std::string that the ini file and the
// providers use. Both convert through UTF-8, so accented names survive the round trip.
QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string S(const QString &s) { return s.toStdString(); }

// These names serve as the tab captions, as the page keys that Campos refers to and as the items
// of the "PSP Atual" list. The file stores that list's position, so a change of order gives saved
// files another provider. It must also match the order of the array in ProvedorEscolhido.
const char *const PaginasPSP[] = {"Shipay", "Banco do Brasil", "Itaú", "Santander", "Sicredi",
                                  "Sicoob", "PagSeguro", "GerenciaNet", "Bradesco", "PixPDV"};
// A state is saved by its text and not by its position, so the order here is free. A text that is
// not in the list leaves the combo with nothing selected.
const char *const UFs[] = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                           "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};

using T = TTipoCampoPix;

// Shared by the check made before a save and by the one made when the settings are applied, so
// both refuse a missing provider with the same words.
const char *const PSPInvalido = "PSP configurado é inválido";

// One row is one setting: its place in the ini file, its caption, its kind of control and the page
// that shows it. The form, the lists, the reading, the saving and the database file refusal all
// walk these rows. The pair of section and key must be unique, because the control, indicator and
// result maps are keyed by it.
struct Campo {
  const char *Secao, *Chave, *Rotulo;
  // The kind picks the control and also how the file treats the value: a Segredo is protected when
  // written, an Inteiro or a Lista is read as a number, and an Arquivo is checked against the
  // database's files before a save.
  T Tipo;
  // Must be a text, not null. For a Lista it is a position: "1" for Log/Nivel selects "Baixo", the
  // second item.
  const char *Padrao;  // the form's value
  // For example, Cobranca/Expiracao starts at 3600. If the user types 7200 and reads a file
  // without that key, 7200 stays, while PIX/TimeOut in the same case goes back to 90000.
  bool Atual;          // absent from the file: the control keeps its value (else it takes Padrao)
  const char *Pagina;  // "PIX", a provider page or a panel of one
  // The name that ItensLista knows. A T::Lista row must have one, since it is turned into a
  // std::string, which cannot be built from null; the UF row leaves it null because its items come
  // from UFs.
  const char *Lista;
};

// The table is built at the first call and shared from then on. The order of the rows is the order
// of the fields on each page, and also the order in which the settings are read and written.
const std::vector<Campo> &Campos() {
  static const std::vector<Campo> c = {
      {"Recebedor", "Nome", "Nome", T::Texto, "", false, "PIX", nullptr},
      {"Recebedor", "CEP", "CEP", T::Texto, "", false, "PIX", nullptr},
      {"Recebedor", "Cidade", "Cidade", T::Texto, "", false, "PIX", nullptr},
      {"Recebedor", "UF", "UF", T::UF, "", false, "PIX", nullptr},
      {"Autenticar", "Manual", "Controlar Autenticação Manual", T::Booleano, "0", false, "PIX", nullptr},
      {"PIX", "PSP", "PSP Atual", T::Lista, "0", false, "PIX", "psp"},
      {"PIX", "Ambiente", "Ambiente", T::Lista, "0", false, "PIX", "amb"},
      {"PIX", "TimeOut", "Timeout", T::Inteiro, "90000", false, "PIX", nullptr},
      {"Cobranca", "Expiracao", "Expiração", T::Inteiro, "3600", true, "PIX", nullptr},
      {"Proxy", "Host", "Host", T::Texto, "", false, "PIX", nullptr},
      {"Proxy", "Porta", "Porta", T::Porta, "", false, "PIX", nullptr},
      {"Proxy", "User", "Usuário", T::Texto, "", false, "PIX", nullptr},
      {"Proxy", "Pass", "Senha", T::Segredo, "", false, "PIX", nullptr},
      {"Log", "Arquivo", "Arquivo", T::Arquivo, "", false, "PIX", nullptr},
      {"Log", "Nivel", "Nível", T::Lista, "1", false, "PIX", "nivel"},
      {"Shipay", "ClientID", "Client ID", T::Texto, "", false, "Shipay", nullptr},
      {"Shipay", "SecretKey", "Secret Key", T::Segredo, "", false, "Shipay", nullptr},
      {"Shipay", "AccessKey", "Access Key", T::Segredo, "", false, "Shipay", nullptr},
      {"BancoBrasil", "ChavePIX", "Chave PIX", T::Texto, "", false, "Banco do Brasil", nullptr},
      {"BancoBrasil", "ClientID", "Client ID", T::Texto, "", false, "Banco do Brasil", nullptr},
      {"BancoBrasil", "ClientSecret", "Client Secret", T::Segredo, "", false, "Banco do Brasil", nullptr},
      {"BancoBrasil", "DeveloperApplicationKey", "Developer Application Key", T::Segredo, "", false, "Banco do Brasil", nullptr},
      {"BancoBrasil", "ArqChavePrivada", "Chave Privada", T::Arquivo, "", true, "BBChaveCertificado", nullptr},
      {"BancoBrasil", "ArqCertificado", "Certificado", T::Arquivo, "", true, "BBChaveCertificado", nullptr},
      {"BancoBrasil", "ArqPFX", "Arquivo PFX", T::Arquivo, "", true, "BBPFX", nullptr},
      {"BancoBrasil", "SenhaPFX", "Senha PFX", T::Segredo, "", true, "BBPFX", nullptr},
      {"BancoBrasil", "VersaoAPI", "Versão API", T::Lista, "0", true, "Banco do Brasil", "bbver"},
      {"BancoBrasil", "TipoCertificado", "Tipo Certificado", T::Lista, "0", true, "BBCertificado", "bbtipo"},
      {"Itau", "ChavePIX", "Chave PIX", T::Texto, "", false, "Itaú", nullptr},
      {"Itau", "ClientID", "Client ID", T::Texto, "", false, "Itaú", nullptr},
      {"Itau", "ClientSecret", "Client Secret", T::Segredo, "", false, "Itaú", nullptr},
      {"Itau", "ArqChavePrivada", "Chave Privada", T::Arquivo, "ItauChavePrivada.pem", true, "ItauArquivos", nullptr},
      {"Itau", "ArqCertificado", "Certificado", T::Arquivo, "ItauCertificado.pem", true, "ItauArquivos", nullptr},
      {"Santander", "ChavePIX", "Chave PIX", T::Texto, "", false, "Santander", nullptr},
      {"Santander", "ConsumerKey", "Consumer Key", T::Texto, "", false, "Santander", nullptr},
      {"Santander", "ConsumerSecret", "Consumer Secret", T::Segredo, "", false, "Santander", nullptr},
      {"Santander", "ArqCertificadoPFX", "Certificado PFX", T::Arquivo, "", false, "Santander", nullptr},
      {"Santander", "SenhaCertificadoPFX", "Senha PFX", T::Segredo, "", false, "Santander", nullptr},
      {"Sicredi", "ChavePIX", "Chave PIX", T::Texto, "", false, "Sicredi", nullptr},
      {"Sicredi", "ClientID", "Client ID", T::Texto, "", false, "Sicredi", nullptr},
      {"Sicredi", "ClientSecret", "Client Secret", T::Segredo, "", false, "Sicredi", nullptr},
      {"Sicredi", "ArqChavePrivada", "Chave Privada", T::Arquivo, "SicrediChavePrivada.key", true, "Sicredi", nullptr},
      {"Sicredi", "ArqCertificado", "Certificado", T::Arquivo, "SicrediCertificado.cer", true, "Sicredi", nullptr},
      {"Sicredi", "CertificadoCSR", "Certificado CSR", T::Arquivo, "SicrediCertificado.csr", true, "Sicredi", nullptr},
      {"Sicoob", "ChavePIX", "Chave PIX", T::Texto, "", false, "Sicoob", nullptr},
      {"Sicoob", "ClientID", "Client ID", T::Texto, "", false, "Sicoob", nullptr},
      {"Sicoob", "ArqChavePrivada", "Chave Privada", T::Arquivo, "SicoobChavePrivada.key", true, "Sicoob", nullptr},
      {"Sicoob", "ArqCertificado", "Certificado", T::Arquivo, "SicoobCertificado.pem", true, "Sicoob", nullptr},
      {"PagSeguro", "ChavePIX", "Chave PIX", T::Texto, "", false, "PagSeguro", nullptr},
      {"PagSeguro", "ClientID", "Client ID", T::Texto, "", false, "PagSeguro", nullptr},
      {"PagSeguro", "ClientSecret", "Client Secret", T::Segredo, "", false, "PagSeguro", nullptr},
      {"PagSeguro", "ArqChavePrivada", "Chave Privada", T::Arquivo, "PagSeguroChavePrivada.key", true, "PagSeguro", nullptr},
      {"PagSeguro", "ArqCertificado", "Certificado", T::Arquivo, "PagSeguroCertificado.pem", true, "PagSeguro", nullptr},
      {"GerenciaNet", "ChavePIX", "Chave PIX", T::Texto, "", false, "GerenciaNet", nullptr},
      {"GerenciaNet", "ClientID", "Client ID", T::Texto, "", false, "GerenciaNet", nullptr},
      {"GerenciaNet", "ClientSecret", "Client Secret", T::Segredo, "", false, "GerenciaNet", nullptr},
      {"GerenciaNet", "ArqPFX", "Arquivo PFX", T::Arquivo, "GerenciaNet.p12", true, "GerenciaNet", nullptr},
      {"Bradesco", "ChavePIX", "Chave PIX", T::Texto, "", false, "Bradesco", nullptr},
      {"Bradesco", "ClientID", "Client Key", T::Texto, "", false, "Bradesco", nullptr},
      {"Bradesco", "ClientSecret", "Client Secret", T::Segredo, "", false, "Bradesco", nullptr},
      {"Bradesco", "ArqPFX", "Arquivo PFX", T::Arquivo, "Bradesco.pfx", true, "Bradesco", nullptr},
      {"Bradesco", "SenhaPFX", "Senha PFX", T::Segredo, "", false, "Bradesco", nullptr},
      {"PixPDV", "CNPJ", "CNPJ", T::Texto, "", false, "PixPDV", nullptr},
      {"PixPDV", "Token", "Token", T::Segredo, "", false, "PixPDV", nullptr},
      {"PixPDV", "SecretKey", "Secret Key", T::Segredo, "", false, "PixPDV", nullptr},
  };
  return c;
}

// The file checks: key, kind (0 private key, 1 certificate, 2 PFX) and the key of its password.
struct Verificacao {
  // The pair must name a T::Arquivo row of Campos, as VerificarArquivo takes the file name from
  // that row's control and shows the result in that row's label.
  const char *Secao, *Chave;
  int Tipo;
  // Three cases: null for a file that takes no password, an empty text for a PFX tried with an
  // empty password, and otherwise the key, in the same section, of the field holding the password.
  const char *Senha;
};
const Verificacao Verificacoes[] = {
    {"BancoBrasil", "ArqPFX", 2, "SenhaPFX"},     {"Itau", "ArqChavePrivada", 0, nullptr},
    {"Itau", "ArqCertificado", 1, nullptr},       {"Santander", "ArqCertificadoPFX", 2, "SenhaCertificadoPFX"},
    {"Sicredi", "ArqChavePrivada", 0, nullptr},   {"Sicredi", "ArqCertificado", 1, nullptr},
    {"Sicoob", "ArqChavePrivada", 0, nullptr},    {"Sicoob", "ArqCertificado", 1, nullptr},
    {"PagSeguro", "ArqChavePrivada", 0, nullptr}, {"PagSeguro", "ArqCertificado", 1, nullptr},
    {"GerenciaNet", "ArqPFX", 2, ""},             {"Bradesco", "ArqPFX", 2, "SenhaPFX"},
};

// The key shared by controles_, indicadores_ and rotulosArquivo_, for example "PIX/PSP". The
// entries of hosts_ are built in the same shape.
std::string Id(const std::string &secao, const std::string &chave) { return secao + "/" + chave; }

// The position of an item is what the settings file stores, so new items belong at the end of a
// list. An unknown name gives an empty list.
QStringList ItensLista(const char *lista) {
  const std::string l = lista;
  if (l == "psp") {
    QStringList r;
    for (const char *p : PaginasPSP) r << QString::fromUtf8(p);
    return r;
  }
  // The code elsewhere depends on these positions: 0 is the test environment, 1 production and 2
  // pre-production. Any position above 0 turns Itaú's key and certificate page on.
  if (l == "amb") return {"ambTeste", "ambProducao", "ambPreProducao"};
  if (l == "nivel") return {"Nenhum", "Baixo", "Normal", "Alto", "Muito Alto"};
  if (l == "bbver") return {"apiVersao1", "apiVersao2"};
  if (l == "bbtipo") return {"PFX", "Chave/Certificado"};
  return {};
}

// 0 private key, 1 certificate, 2 PFX: an empty text when the material reads, else why not.
std::string ConferirMaterial(const std::string &bytes, int tipo, const std::string &senha) {
  ERR_clear_error();
  // The BIO reads straight from the bytes without copying them, so the string has to outlive it.
  // It is released at the end of the function, after whichever of the three branches ran.
  BIO *bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  std::string erro;
  if (tipo == 0) {
    // The text form (PEM) is tried first. That attempt consumes the BIO, so it is rewound before
    // the same bytes are tried in the binary form (DER). The certificate branch below works the
    // same way, which is why a .cer file may hold either form.
    EVP_PKEY *k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    if (!k) {
      (void)BIO_reset(bio);
      k = d2i_PrivateKey_bio(bio, nullptr);
    }
    if (!k) erro = "Chave privada inválida";
    EVP_PKEY_free(k);
  } else if (tipo == 1) {
    X509 *c = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    if (!c) {
      (void)BIO_reset(bio);
      c = d2i_X509_bio(bio, nullptr);
    }
    if (!c) erro = "Certificado inválido";
    X509_free(c);
  } else {
    // A PFX is a binary container, so there is no PEM attempt. Reading it does not need the
    // password; that is tested in the next step, which lets the user be told whether the file or
    // the password is at fault.
    PKCS12 *p12 = d2i_PKCS12_bio(bio, nullptr);
    if (!p12) {
      erro = "Arquivo PFX inválido";
    } else {
      EVP_PKEY *k = nullptr;
      X509 *c = nullptr;
      // The parse checks the password and hands over the key and the certificate, which then
      // belong to this function. They are freed whether or not it succeeded, since the OpenSSL
      // free functions accept null.
      if (!PKCS12_parse(p12, senha.c_str(), &k, &c, nullptr)) erro = "Senha do certificado PFX inválida";
      EVP_PKEY_free(k);
      X509_free(c);
      PKCS12_free(p12);
    }
  }
  BIO_free(bio);
  // A failed attempt, even one followed by a good one, leaves entries in OpenSSL's error queue for
  // this thread. Left there, they could be taken by a later OpenSSL call as errors of its own.
  ERR_clear_error();
  return erro;
}

// Turns the text of a file field into a path. A bare name such as "Bradesco.pfx" is looked for in
// the program's folder; a text with a folder part is used as it was typed.
std::filesystem::path NoPrograma(const QString &nome) {
  const std::string n = S(nome.trimmed());
  if (!std::filesystem::path(n).has_parent_path()) return ProgramFile(n);
  return n;
}

// What a file field is for, said when it names one of the database's files.
std::string UsoDoArquivo(const std::string &secao, const std::string &chave) {
  if (secao == "Log") return "log do PIX";
  if (chave == "ArqChavePrivada") return "chave privada";
  if (chave == "CertificadoCSR") return "certificado CSR";
  if (chave.find("PFX") != std::string::npos) return "certificado PFX";
  return "certificado";
}

// The refusal of a field naming one of the database's files, as its label shows it; empty for any other file.
QString Recusa(const std::filesystem::path &arquivo, const std::string &uso) {
  try {
    RefuseDatabaseFile(arquivo, uso);
  } catch (const Exception &e) {
    return Q(e.Message());
  }
  return {};
}

// A file check's result in its label, which takes room under the field only while it says something.
void MostrarResultado(QLabel *rotulo, const QString &texto) {
  rotulo->setText(texto);
  rotulo->setVisible(!texto.isEmpty());
}

}  // namespace

// The settings file carries the program's own name with the .ini extension. The authentication
// token functions further down open this same file.
std::string TFrmPix::ArquivoConfiguracao() const { return ChangeProgramExt(".ini").string(); }

// Returns the page of that key, creating it at the first request, so callers need not care who
// asks first. The page's layout is a QFormLayout, and the casts across this code rely on it. A new
// page has no parent until it is put in a tab or a row.
QWidget *TFrmPix::CriarPagina(const char *pagina) {
  auto it = paginas_.find(pagina);
  if (it != paginas_.end()) return it->second;
  auto *w = new QWidget;
  w->setObjectName(QString("pagina") + pagina);
  new QFormLayout(w);
  paginas_[pagina] = w;
  return w;
}

// Builds the tab in an order that matters: first the tabs and their pages, then one row per entry
// of Campos, then the extras that look those rows up through Controle. The lists stay empty until
// PreencherListas runs, and the values come with LerConfiguracaoPIX.
void TFrmPix::CriarConfiguracao() {
  auto *lay = new QVBoxLayout(tsConfig);
  // The settings scroll, "Salvar Parâmetros" and "Ler Parâmetros" below them stay on a till's screen.
  auto *rolagem = new QScrollArea(tsConfig);
  rolagem->setObjectName("rolagemConfig");
  rolagem->setWidgetResizable(true);
  rolagem->setFrameShape(QFrame::NoFrame);
  pgConfig = new QTabWidget;
  pgConfig->setObjectName("pgConfig");
  rolagem->setWidget(pgConfig);
  lay->addWidget(rolagem, 1);
  QWidget *pix = CriarPagina("PIX");
  pgConfig->addTab(pix, "PIX");
  pgPSPs = new QTabWidget;
  pgPSPs->setObjectName("pgPSPs");
  pgConfig->addTab(pgPSPs, "PSPs");
  for (const char *p : PaginasPSP) {
    const std::string nome = p;
    if (nome == "Itaú") {
      // Itaú: the credentials, and the key and certificate (off in homologation) with their generation.
      pgItau = new QTabWidget;
      pgItau->setObjectName("pgItau");
      pgItau->addTab(CriarPagina("Itaú"), "Chave e Client ID");
      tsItauChaveCertificado = new QWidget;
      tsItauChaveCertificado->setObjectName("tsItauChaveCertificado");
      auto *v = new QVBoxLayout(tsItauChaveCertificado);
      lbItauHomologacao = new QLabel("Desabilitado em Homologação");
      lbItauHomologacao->setObjectName("lbItauHomologacao");
      lbItauHomologacao->setStyleSheet("color: red; font-weight: bold;");
      v->addWidget(lbItauHomologacao);
      pnItauChaveCertificado = new QWidget;
      pnItauChaveCertificado->setObjectName("pnItauChaveCertificado");
      auto *pv = new QVBoxLayout(pnItauChaveCertificado);
      pv->setContentsMargins(0, 0, 0, 0);
      pgItauChaveCertificado = new QTabWidget;
      pgItauChaveCertificado->setObjectName("pgItauChaveCertificado");
      pgItauChaveCertificado->addTab(CriarPagina("ItauArquivos"), "Arquivos");
      tsItauGerarChaveCertificado = CriarPagina("ItauGerar");
      pgItauChaveCertificado->addTab(tsItauGerarChaveCertificado, "Gerar Chave e Certificado");
      pv->addWidget(pgItauChaveCertificado);
      v->addWidget(pnItauChaveCertificado, 1);
      pgItau->addTab(tsItauChaveCertificado, "Chave  e Certificado");
      // Two signals are needed to notice that the generation page came into view. This one covers
      // a change of the inner tab; the next covers a return to the outer tab while the inner one
      // already stands on that page, when the inner tab reports no change.
      connect(pgItauChaveCertificado, &QTabWidget::currentChanged, this, [this](int i) {
        if (pgItauChaveCertificado->widget(i) == tsItauGerarChaveCertificado) Acao([this] { tsItauGerarChaveCertificadoShow(); });
      });
      connect(pgItau, &QTabWidget::currentChanged, this, [this](int i) {
        if (pgItau->widget(i) == tsItauChaveCertificado &&
            pgItauChaveCertificado->currentWidget() == tsItauGerarChaveCertificado)
          Acao([this] { tsItauGerarChaveCertificadoShow(); });
      });
      pgPSPs->addTab(pgItau, QString::fromUtf8(p));
    } else if (nome == "Sicredi") {
      pgSicredi = new QTabWidget;
      pgSicredi->setObjectName("pgSicredi");
      pgSicredi->addTab(CriarPagina("Sicredi"), "Credenciais");
      tsSicrediGerarChave = CriarPagina("SicrediGerar");
      pgSicredi->addTab(tsSicrediGerarChave, "Gerar Chave/CSR");
      connect(pgSicredi, &QTabWidget::currentChanged, this, [this](int i) {
        if (pgSicredi->widget(i) == tsSicrediGerarChave) Acao([this] { tsSicrediGerarChaveShow(); });
      });
      pgPSPs->addTab(pgSicredi, QString::fromUtf8(p));
    } else {
      pgPSPs->addTab(CriarPagina(p), QString::fromUtf8(p));
    }
  }
  // Rows for "BBCertificado", "BBPFX" and "BBChaveCertificado" create those pages here, still
  // without a parent. They are placed inside the Banco do Brasil page after the loop.
  for (const Campo &c : Campos()) {
    QWidget *pagina = CriarPagina(c.Pagina);
    auto *form = static_cast<QFormLayout *>(pagina->layout());
    const std::string id = Id(c.Secao, c.Chave);
    QWidget *controle = nullptr;
    QLabel *resultado = nullptr;
    auto *linha = new QHBoxLayout;
    switch (c.Tipo) {
      case T::Texto:
      case T::Segredo:
      case T::Arquivo:
      case T::Porta: {
        auto *e = new QLineEdit(QString::fromUtf8(c.Padrao));
        controle = e;
        linha->addWidget(e, 1);
        // Limits typing to digits, with an empty port allowed. A validator acts on what the user
        // types, not on setText, so a value from the settings file is shown as it stands.
        if (c.Tipo == T::Porta) e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,6}"), e));
        if (c.Tipo == T::Segredo) {
          // Secrets are masked; the eye shows them only while it is held down.
          e->setEchoMode(QLineEdit::Password);
          linha->addWidget(BotaoVer(e, QString::fromStdString("olho" + std::string(c.Secao) + c.Chave)));
        }
        if (c.Tipo == T::Arquivo) {
          // The picker keeps only the file name of a file in the program's folder.
          const std::string sec = c.Secao, ch = c.Chave;
          // Where this is true, the picker opens at the file now named in the field; for the
          // others it opens at the program's folder.
          const bool preset = sec == "Itau" || sec == "PagSeguro" || sec == "Sicoob" || sec == "Sicredi" ||
                              (sec == "BancoBrasil" && ch == "ArqPFX");
          linha->addWidget(BotaoEscolha(e, QString::fromStdString("bt" + sec + ch), preset,
                                        Q(UsoDoArquivo(sec, ch)), [this] { AtualizarIndicadores(); }));
          // The check's result goes under the field, wrapped across its width: beside it, a long message
          // squeezed the name typed out of sight.
          resultado = new QLabel;
          resultado->setObjectName(QString::fromStdString("lb" + std::string(c.Secao) + c.Chave));
          resultado->setStyleSheet("color: red;");
          resultado->setWordWrap(true);
          resultado->setAlignment(Qt::AlignLeft | Qt::AlignTop);
          resultado->setVisible(false);
          // VerificarArquivo finds the label here to show its message. A field without an entry in
          // this map is not a file field, and ResultadoArquivo answers it with an empty text.
          rotulosArquivo_[id] = resultado;
          // Itaú's names are checked by "Validar Chave e Certificado".
          if (std::string(c.Secao) != "Itau") connect(e, &QLineEdit::textEdited, this, [this] { AtualizarIndicadores(); });
        }
        break;
      }
      case T::Inteiro: {
        auto *s = new QSpinBox;
        // The range applies to values from the file as well: a number outside 0 to 999999 is
        // brought to the nearest limit by the spin box.
        s->setRange(0, 999999);
        s->setSingleStep(10);
        s->setValue(QString::fromUtf8(c.Padrao).toInt());
        controle = s;
        linha->addWidget(s, 1);
        break;
      }
      case T::Booleano: {
        auto *b = new QCheckBox(QString::fromUtf8(c.Rotulo));
        b->setChecked(std::string(c.Padrao) == "1");
        controle = b;
        linha->addWidget(b, 1);
        break;
      }
      case T::Lista:
      case T::UF: {
        // The combo is left empty here; PreencherListas adds the items and selects the default.
        auto *b = new QComboBox;
        controle = b;
        linha->addWidget(b, 1);
        break;
      }
    }
    controle->setObjectName(QString::fromStdString("ed" + std::string(c.Secao) + c.Chave));
    auto *ind = new QLabel("⚠");
    ind->setObjectName(QString::fromStdString("ind" + std::string(c.Secao) + c.Chave));
    ind->setStyleSheet("color: red; font-weight: bold;");
    // Its room is kept while hidden, so a field keeps its width as the indicator comes and goes.
    QSizePolicy politica = ind->sizePolicy();
    politica.setRetainSizeWhenHidden(true);
    ind->setSizePolicy(politica);
    ind->setVisible(false);
    linha->addWidget(ind);
    // Every row gets an indicator, hidden at first. It appears when Sinalizar is called for that
    // field, and Sinalizado reads it back, so the indicator itself holds the result of the check.
    indicadores_[id] = ind;
    controles_[id] = controle;
    form->addRow(c.Tipo == T::Booleano ? QString() : QString::fromUtf8(c.Rotulo), linha);
    if (resultado) form->addRow(QString(), resultado);
    if (std::string(c.Chave) == "ChavePIX") {
      // The kind of key is read from the key as it is typed.
      auto *tipo = new QComboBox;
      tipo->setObjectName(QString::fromStdString("cbx" + std::string(c.Secao) + "TipoChave"));
      tipo->addItems({"tchNenhuma", "tchEmail", "tchCPF", "tchCNPJ", "tchCelular", "tchAleatoria"});
      TiposChave[c.Secao] = tipo;
      form->addRow("Tipo Chave", tipo);
      // This listens to textChanged and not textEdited, so a key loaded from the file also sets
      // its kind. The enum value is used directly as the position, so the items above must stay in
      // the order of TVUDiPIXTipoChave. With the combo as context, the connection ends when the
      // combo is destroyed.
      connect(static_cast<QLineEdit *>(controle), &QLineEdit::textChanged, tipo, [tipo](const QString &t) {
        tipo->setCurrentIndex(static_cast<int>(IdentificarTipoChave(t.toStdString())));
      });
    }
  }
  // Banco do Brasil's certificate panel (its type, then the PFX panel or the key and certificate panel) below the API
  // version. Whole panels are hidden, so a flagged file's indicator inside one stays hidden with it.
  auto *certificado = static_cast<QFormLayout *>(CriarPagina("BBCertificado")->layout());
  for (auto [pagina, nome] : {std::pair<const char *, const char *>{"BBCertificado", "pnBBCertificado"},
                              {"BBPFX", "pnBBPFX"}, {"BBChaveCertificado", "pnBBChaveCertificado"}}) {
    // The pages get names of their own as panels, and their margins are removed so that nesting
    // one inside another does not push its fields to the right.
    CriarPagina(pagina)->setObjectName(nome);
    CriarPagina(pagina)->layout()->setContentsMargins(0, 0, 0, 0);
  }
  // From here the panels have a parent. AtualizarPaineisBB must run after this point, because
  // showing a widget that has no parent would open it as a separate window.
  certificado->addRow(CriarPagina("BBPFX"));
  certificado->addRow(CriarPagina("BBChaveCertificado"));
  auto *bb = static_cast<QFormLayout *>(CriarPagina("Banco do Brasil")->layout());
  // The panels' captions are as wide as the page's, so their fields line up with the page's fields.
  auto rotulos = [](QFormLayout *f) {
    std::vector<QWidget *> r;
    for (int i = 0; i < f->rowCount(); ++i)
      if (QLayoutItem *l = f->itemAt(i, QFormLayout::LabelRole); l && l->widget()) r.push_back(l->widget());
    return r;
  };
  int largura = 0;
  for (QWidget *l : rotulos(bb)) largura = std::max(largura, l->sizeHint().width());
  for (const char *p : {"BBCertificado", "BBPFX", "BBChaveCertificado"})
    for (QWidget *l : rotulos(static_cast<QFormLayout *>(CriarPagina(p)->layout()))) l->setMinimumWidth(largura);
  bb->addRow(CriarPagina("BBCertificado"));
  // Sicoob's sandbox token is applied, never stored.
  edSicoobTokenSandbox = new QLineEdit;
  edSicoobTokenSandbox->setObjectName("edSicoobTokenSandbox");
  static_cast<QFormLayout *>(CriarPagina("Sicoob")->layout())->addRow("Access Token (APENAS SANDBOX)", edSicoobTokenSandbox);

  // Position 0 is the test environment and -1 means nothing selected; both turn the page off.
  connect(static_cast<QComboBox *>(Controle("PIX", "Ambiente")), &QComboBox::currentIndexChanged, this,
          [this](int i) { AtualizarItauAmbiente(i > 0); });
  btItauValidarChaveCertificado = new QPushButton("Validar Chave e Certificado");
  btItauValidarChaveCertificado->setObjectName("btItauValidarChaveCertificado");
  static_cast<QFormLayout *>(CriarPagina("ItauArquivos")->layout())->addRow("", btItauValidarChaveCertificado);
  connect(btItauValidarChaveCertificado, &QPushButton::clicked, this, [this] { Acao([this] { ValidarChaveCertificadoItau(); }); });
  for (const char *k : {"ArqChavePrivada", "ArqCertificado"})
    connect(static_cast<QLineEdit *>(Controle("Itau", k)), &QLineEdit::textEdited, this, [this] {
      // Both checks again once the names differ from what the provider holds.
      for (const char *n : {"ArqChavePrivada", "ArqCertificado"}) MostrarResultado(rotulosArquivo_[Id("Itau", n)], {});
      // The button hides only when neither file is flagged and both names equal what the provider
      // was last given. For example, typing one more letter in the key's name brings it back, and
      // restoring the old name hides it again.
      const bool iguais = !Sinalizado("Itau", "ArqChavePrivada") && !Sinalizado("Itau", "ArqCertificado") &&
                          S(Valor("Itau", "ArqChavePrivada").trimmed()) == itau_->ArquivoChavePrivada() &&
                          S(Valor("Itau", "ArqCertificado").trimmed()) == itau_->ArquivoCertificado();
      btItauValidarChaveCertificado->setVisible(!iguais);
    });
  for (const char *k : {"VersaoAPI", "TipoCertificado"})
    connect(static_cast<QComboBox *>(Controle("BancoBrasil", k)), &QComboBox::currentIndexChanged, this,
            [this] { AtualizarPaineisBB(); });
  auto *cep = static_cast<QLineEdit *>(Controle("Recebedor", "CEP"));
  cep->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9-]{0,9}"), cep));
  connect(cep, &QLineEdit::textEdited, this, [this, cep](const QString &t) {
    // Rebuilds the CEP as it is typed: the other characters are dropped and a hyphen is put after
    // the fifth digit, so "12345678" becomes "12345-678". The setText call does not emit
    // textEdited, so this handler does not call itself.
    QString d = t;
    d.remove(QRegularExpression("[^0-9]"));
    if (d.size() > 5) d = d.left(5) + "-" + d.mid(5, 3);
    cep->setText(d);
    cep->setCursorPosition(d.size());
    AtualizarIndicadores();
  });
  connect(cep, &QLineEdit::editingFinished, this, [this, cep] {
    // Nine characters are a complete CEP with its hyphen. The lookup runs by itself only while the
    // city is empty, so leaving the field does not replace a city already filled in.
    if (cep->text().size() == 9 && Valor("Recebedor", "Cidade").trimmed().isEmpty()) Acao([this] { btConsultarCEPClick(); });
  });
  btConsultarCEP = new QPushButton("Consultar CEP");
  btConsultarCEP->setObjectName("btConsultarCEP");
  static_cast<QFormLayout *>(CriarPagina("PIX")->layout())->addRow("", btConsultarCEP);
  connect(btConsultarCEP, &QPushButton::clicked, this, [this] { Acao([this] { btConsultarCEPClick(); }); });
  auto *abrirLog = new QPushButton("Abrir Arquivo de Log");
  abrirLog->setObjectName("btAbrirLog");
  abrirLog->setToolTip("Abrir Arquivo de Log");
  static_cast<QFormLayout *>(CriarPagina("PIX")->layout())->addRow("", abrirLog);
  connect(abrirLog, &QPushButton::clicked, this, [this] { Acao([this] { btAbrirLogClick(); }); });
  for (const char *k : {"Nome"})
    connect(static_cast<QLineEdit *>(Controle("Recebedor", k)), &QLineEdit::textEdited, this,
            [this] { AtualizarIndicadores(); });
  for (const char *s : {"BancoBrasil", "Itau", "Santander", "Sicredi", "Sicoob", "PagSeguro", "GerenciaNet", "Bradesco"})
    connect(static_cast<QLineEdit *>(Controle(s, "ChavePIX")), &QLineEdit::textEdited, this,
            [this] { AtualizarIndicadores(); });

  auto *botoes = new QHBoxLayout;
  btSalvarParametros = new QPushButton("Salvar Parâmetros");
  btSalvarParametros->setObjectName("btSalvarParametros");
  btLerParametros = new QPushButton("Ler Parâmetros");
  btLerParametros->setObjectName("btLerParametros");
  botoes->addWidget(btSalvarParametros);
  botoes->addWidget(btLerParametros);
  lay->addLayout(botoes);
  connect(btSalvarParametros, &QPushButton::clicked, this, [this] { Acao([this] { btSalvarParametrosClick(); }); });
  connect(btLerParametros, &QPushButton::clicked, this, [this] { Acao([this] { btLerParametrosClick(); }); });
  RodaSoRola(tsConfig);
}

// Banco do Brasil: the certificate panel shows only for API version 2, with the PFX or the key and certificate by the type.
void TFrmPix::AtualizarPaineisBB() {
  const bool pfx = Valor("BancoBrasil", "TipoCertificado") == "0";
  CriarPagina("BBCertificado")->setVisible(Valor("BancoBrasil", "VersaoAPI") == "1");
  CriarPagina("BBPFX")->setVisible(pfx);
  CriarPagina("BBChaveCertificado")->setVisible(!pfx);
}

// In homologation the whole key-and-certificate page is off: nothing there may write the key or call the bank.
void TFrmPix::AtualizarItauAmbiente(bool habilitar) {
  pnItauChaveCertificado->setEnabled(habilitar);
  lbItauHomologacao->setVisible(!habilitar);
}

// The guard for actions that depend on Itaú's key and certificate: in the test environment it
// tells the user why and returns false, and the caller is expected to stop.
bool TFrmPix::ItauHabilitado() {
  if (pnItauChaveCertificado->isEnabled()) return true;
  Mensagem("Desabilitado em Homologação", true);
  return false;
}

// Reads the indicators left by the last check, so it has to run after VerificarArquivo. The button
// stays in sight while either of the two files is flagged.
void TFrmPix::AtualizarValidarItau() {
  btItauValidarChaveCertificado->setVisible(Sinalizado("Itau", "ArqChavePrivada") || Sinalizado("Itau", "ArqCertificado"));
}

// A key and a certificate in these forms take no password, so an empty one is passed; the last
// argument is the kind that ConferirMaterial expects. The button is updated last, from both
// results.
void TFrmPix::ValidarChaveCertificadoItau() {
  VerificarArquivo("Itau", "ArqChavePrivada", {}, 0);
  VerificarArquivo("Itau", "ArqCertificado", {}, 1);
  AtualizarValidarItau();
}

// When the EscolherArquivo callback is set it answers in place of the file dialog. In either case
// an empty answer means that no file was chosen, and BotaoEscolha then leaves the field alone.
QString TFrmPix::Escolher(const QString &titulo, const QString &inicial, const QString &uso) {
  if (EscolherArquivo) return EscolherArquivo(titulo, inicial);
  return FilePicker::OpenFileName(this, titulo, inicial, {}, uso);
}

// A "..." picker: the file chosen goes into the edit, by its name alone when it lies in the program's folder.
QPushButton *TFrmPix::BotaoEscolha(QLineEdit *edit, const QString &nome, bool preset, const QString &uso,
                                   const std::function<void()> &depois) {
  auto *botao = new QPushButton("...");
  botao->setObjectName(nome);
  botao->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  connect(botao, &QPushButton::clicked, this, [this, edit, preset, uso, depois] {
    const QString atual = edit->text().trimmed();
    const QString inicial = preset && !atual.isEmpty() ? Q(NoPrograma(atual).string()) : Q(ProgramDir().string());
    QString nome = Escolher("Selecione o arquivo", inicial, uso).trimmed();
    if (nome.isEmpty()) return;
    const QString pasta = Q(ProgramDir().string()) + "/";
    // The folder is compared with its final separator, so a neighbour whose name merely begins
    // with the same letters does not match. With "/app/" as the prefix, "/app/a.pem" becomes
    // "a.pem" and "/app2/a.pem" is kept whole.
    if (nome.startsWith(pasta)) nome = nome.mid(pasta.size());
    edit->setText(nome);
    // Setting the text from code does not emit textEdited, so the field's own handler does not see
    // the new name. This callback runs the checks in its place.
    if (depois) Acao(depois);
  });
  return botao;
}

// The eye of a masked secret: it shows the text only while it is held down.
QPushButton *TFrmPix::BotaoVer(QLineEdit *edit, const QString &nome) {
  auto *olho = new QPushButton("Ver");
  olho->setObjectName(nome);
  olho->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  olho->setToolTip("Mostrar enquanto pressionado");
  connect(olho, &QPushButton::pressed, edit, [edit] { edit->setEchoMode(QLineEdit::Normal); });
  connect(olho, &QPushButton::released, edit, [edit] { edit->setEchoMode(QLineEdit::Password); });
  return olho;
}

// Must run before the settings are read, since DefinirValor can only select items that exist. The
// signals of the combos are not blocked, so the panels that follow the environment and the API
// version are updated as the lists fill.
void TFrmPix::PreencherListas() {
  for (const Campo &c : Campos()) {
    auto *b = qobject_cast<QComboBox *>(Controle(c.Secao, c.Chave));
    if (!b) continue;
    b->clear();
    if (c.Tipo == T::UF) {
      for (const char *uf : UFs) b->addItem(uf);
      // A combo selects its first item when it is filled from empty. This undoes that, so a state
      // is not chosen on the user's behalf.
      b->setCurrentIndex(-1);
    } else {
      b->addItems(ItensLista(c.Lista));
      b->setCurrentIndex(QString::fromUtf8(c.Padrao).toInt());
    }
  }
}

QWidget *TFrmPix::Controle(const std::string &secao, const std::string &chave) const {
  auto it = controles_.find(Id(secao, chave));
  return it == controles_.end() ? nullptr : it->second;
}

// Gives a control's value in the form in which the file stores it: the text of an edit or of the
// state, a number, "1" or "0" for a check box, and the position for a list. A list without a
// selection gives "-1", and an unknown field gives an empty text.
QString TFrmPix::Valor(const std::string &secao, const std::string &chave) const {
  QWidget *w = Controle(secao, chave);
  if (auto *e = qobject_cast<QLineEdit *>(w)) return e->text();
  if (auto *s = qobject_cast<QSpinBox *>(w)) return QString::number(s->value());
  if (auto *b = qobject_cast<QCheckBox *>(w)) return b->isChecked() ? "1" : "0";
  if (auto *l = qobject_cast<QComboBox *>(w)) {
    for (const Campo &c : Campos())
      if (secao == c.Secao && chave == c.Chave && c.Tipo == T::UF) return l->currentText();
    return QString::number(l->currentIndex());
  }
  return {};
}

// The reverse of Valor, taking the same text forms. An unknown field is ignored, since the casts
// of a null control match no branch.
void TFrmPix::DefinirValor(const std::string &secao, const std::string &chave, const QString &valor) {
  QWidget *w = Controle(secao, chave);
  if (auto *e = qobject_cast<QLineEdit *>(w)) {
    e->setText(valor);
  } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
    s->setValue(valor.toInt());
  } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
    b->setChecked(valor.toInt() != 0);
  } else if (auto *l = qobject_cast<QComboBox *>(w)) {
    bool uf = false;
    for (const Campo &c : Campos())
      if (secao == c.Secao && chave == c.Chave) uf = c.Tipo == T::UF;
    if (uf) {
      l->setCurrentIndex(l->findText(valor));
    } else {
      bool ok = false;
      int i = valor.toInt(&ok);
      // A position that is not a number or is outside the list selects nothing, instead of falling
      // back to the first item. For the provider this means that "12" from the file flags the
      // field and makes ProvedorEscolhido return null.
      l->setCurrentIndex(ok && i >= 0 && i < l->count() ? i : -1);
    }
  }
}

// Reads the file into the controls, then applies the controls to the components. The later steps
// take the values from the form and not from the file, so the controls must be filled first.
void TFrmPix::LerConfiguracaoPIX() {
  const std::string arquivo = ArquivoConfiguracao();
  EscreverLog(Q("- LerConfiguracao: " + arquivo));
  IniFile ini{std::filesystem::path(arquivo)};
  for (const Campo &c : Campos()) {
    if (!ini.ValueExists(c.Secao, c.Chave)) {
      if (!c.Atual) {
        if (c.Tipo == T::Lista)
          DefinirValor(c.Secao, c.Chave, QString::fromUtf8(c.Padrao));
        else if (c.Tipo == T::UF)
          DefinirValor(c.Secao, c.Chave, "");
        else
          DefinirValor(c.Secao, c.Chave, QString::fromUtf8(c.Padrao));
      }
      continue;
    }
    std::string v = ini.ReadString(c.Secao, c.Chave);
    if (c.Tipo == T::Segredo) {
      // A secret stored without protection is accepted as it is, unless it is the proxy's, and is
      // written protected at the next save. One that cannot be unprotected becomes empty, and the
      // log names its section and key but not its value.
      if (IsProtectedSecret(v)) {
        try {
          v = UnprotectSecret(v);
        } catch (const std::exception &) {
          EscreverLog(Q("- Valor protegido ilegível: [" + std::string(c.Secao) + "] " + c.Chave));
          v.clear();
        }
      } else if (std::string(c.Secao) == "Proxy" && !v.empty()) {
        // The older scrambled form cannot be read back without its built-in key: the password is asked again.
        QString senha;
        // The counter stays raised while the question is open and is lowered as soon as it is
        // answered. Cancelling leaves the password empty.
        ++ocupado_;
        const bool ok = Dialogs().InputQuery("Proxy",
                                             "A senha do proxy foi gravada numa forma antiga que não pode ser lida. "
                                             "Informe a senha do proxy:",
                                             senha, true);
        --ocupado_;
        v = ok ? S(senha) : std::string();
      }
    } else if (c.Tipo == T::Inteiro || (c.Tipo == T::Lista)) {
      // Reading as an integer applies the row's default to a text that is no number. The result
      // goes back to text because DefinirValor takes text for each kind of control.
      v = std::to_string(ini.ReadInteger(c.Secao, c.Chave, QString::fromUtf8(c.Padrao).toInt()));
    }
    DefinirValor(c.Secao, c.Chave, Q(v));
  }
  if (edSicrediGerarChave) edSicrediGerarChave->setText(Valor("Sicredi", "ArqChavePrivada"));
  AtualizarPaineisBB();
  // Where the providers are reached and whom to trust: settings of their own, read only.
  hosts_.clear();
  for (const std::string &s : ini.ReadSections())
    for (const std::string &k : ini.ReadSection(s))
      if (k.rfind("Host", 0) == 0 || k == "URLSandBox" || k == "URLProducao" || k == "PortalAppKey" || k == "CABundle")
        hosts_[s + "/" + k] = ini.ReadString(s, k);
  AplicarConfiguracao();
  AtualizarIndicadores();
}

// Stops at the first file field that names one of the database's files, by letting the exception
// of RefuseDatabaseFile through. Empty fields are passed over, and the path is resolved by
// NoPrograma as it is when the files are checked.
void TFrmPix::RecusarArquivosDoBanco() const {
  for (const Campo &c : Campos()) {
    const QString nome = c.Tipo == T::Arquivo ? Valor(c.Secao, c.Chave).trimmed() : QString();
    if (!nome.isEmpty()) RefuseDatabaseFile(NoPrograma(nome), UsoDoArquivo(c.Secao, c.Chave));
  }
}

// Every value the saved settings would refuse, checked before anything is written or applied: a save is whole, so
// a refused value leaves the file and the providers as they were.
void TFrmPix::ConferirConfiguracao() const {
  RecusarArquivosDoBanco();
  if (!ProvedorEscolhido()) throw EVUDiPixException(PSPInvalido);
  // The providers whose section has a ChavePIX field; Shipay and PixPDV have none. Each provider
  // judges its own key, and a non-empty answer is the reason shown to the user.
  const std::pair<const char *, const TVUDiPSP *> bancos[] = {
      {"BancoBrasil", bb_.get()}, {"Itau", itau_.get()},        {"Santander", santander_.get()},
      {"Sicredi", sicredi_.get()}, {"Sicoob", sicoob_.get()},   {"PagSeguro", pagseguro_.get()},
      {"GerenciaNet", gerencianet_.get()}, {"Bradesco", bradesco_.get()}};
  for (const auto &[secao, psp] : bancos)
    if (const std::string recusa = psp->RecusaChavePIX(S(Valor(secao, "ChavePIX"))); !recusa.empty())
      throw EVUDiPixException(recusa);
}

// Writes the controls to the file but does not hand them to the providers, so callers follow it
// with AplicarConfiguracao. It throws before the file is opened when ConferirConfiguracao refuses
// a value.
void TFrmPix::GravarConfiguracaoPIX() {
  ConferirConfiguracao();
  const std::string arquivo = ArquivoConfiguracao();
  EscreverLog(Q("- GravarConfiguracao: " + arquivo));
  IniFile ini{std::filesystem::path(arquivo)};
  for (const Campo &c : Campos()) {
    const QString v = Valor(c.Secao, c.Chave);
    // A CSR name is written only when that file exists. Otherwise the key is passed over and
    // whatever the file already holds for it stays.
    if (std::string(c.Secao) == "Sicredi" && std::string(c.Chave) == "CertificadoCSR" &&
        !std::filesystem::exists(NoPrograma(v)))
      continue;
    if (c.Tipo == T::Segredo)
      ini.WriteString(c.Secao, c.Chave, ProtectSecret(S(v)));
    else
      ini.WriteString(c.Secao, c.Chave, S(v));
  }
  // The stored token belongs to manual authentication. With that option off, it and its expiry are
  // removed so that neither stays behind in the file.
  if (Valor("Autenticar", "Manual") != "1") {
    ini.DeleteKey("Autenticar", "Token");
    ini.DeleteKey("Autenticar", "Validade");
  }
  AtualizarIndicadores();
}

// The component comes first because that step selects the provider and throws when there is none,
// in which case the providers' settings are not touched.
void TFrmPix::AplicarConfiguracao() {
  EscreverLog("- AplicarConfiguracao");
  ConfigurarVUDiPIXCD();
  ConfigurarVUDiPSPs();
}

void TFrmPix::ConfigurarVUDiPIXCD() {
  EscreverLog("  - ConfigurarVUDiPIXCD");
  TVUDiPixCD &cd = *cd_;
  cd.Recebedor.Nome(S(Valor("Recebedor", "Nome")));
  cd.Recebedor.CEP(S(Valor("Recebedor", "CEP")));
  cd.Recebedor.Cidade(S(Valor("Recebedor", "Cidade")));
  cd.Recebedor.UF(S(Valor("Recebedor", "UF")));
  const int amb = Valor("PIX", "Ambiente").toInt();
  // Anything other than 1 or 2, including -1 for no selection, becomes the test environment.
  cd.Ambiente = amb == 1 ? TVUDiPixCDAmbiente::ambProducao
                         : amb == 2 ? TVUDiPixCDAmbiente::ambPreProducao : TVUDiPixCDAmbiente::ambTeste;
  cd.TimeOut = Valor("PIX", "TimeOut").toInt();
  cd.Proxy.Host = S(Valor("Proxy", "Host"));
  cd.Proxy.Port = S(Valor("Proxy", "Porta"));
  cd.Proxy.User = S(Valor("Proxy", "User"));
  cd.Proxy.Pass = S(Valor("Proxy", "Pass"));
  // An empty name stays empty. It is tested before the path is resolved, since resolving would
  // turn it into a path in the program's folder.
  cd.ArqLOG = S(Valor("Log", "Arquivo").trimmed());
  if (!cd.ArqLOG.empty()) cd.ArqLOG = NoPrograma(Q(cd.ArqLOG)).string();
  // A list without a selection gives -1, which is raised to 0, the level "Nenhum".
  cd.NivelLog = std::max(0, Valor("Log", "Nivel").toInt());
  auto h = hosts_.find("PIX/CABundle");
  cd.CABundle = h == hosts_.end() ? std::string() : NoPrograma(Q(h->second)).string();
  TVUDiPSP *psp = ProvedorEscolhido();
  if (!psp) {
    // The component is left without a provider before the exception, so it does not go on with the
    // one chosen earlier.
    cd.PSP(nullptr);
    throw EVUDiPixException(PSPInvalido);
  }
  cd.PSP(psp);
  if (Valor("Autenticar", "Manual") == "1") {
    // With manual control, the chosen provider's token passes through the settings file: it is
    // read before authenticating and stored afterwards. The handlers capture this form, so the
    // form has to outlive the provider's use of them.
    psp->OnAntesAutenticar = [this](std::string &token, TDateTime &validade) { LerTokenAutenticacao(token, validade); };
    psp->OnDepoisAutenticar = [this](const std::string &token, TDateTime validade) {
      GravarTokenAutenticacao(token, validade);
    };
  }
}

// The array follows the order of PaginasPSP, since the list's position selects the entry: 2 is
// "Itaú" there and itau_ here. A position of -1 gives null, which the callers turn into
// PSPInvalido. The pointer is borrowed and the form keeps ownership.
TVUDiPSP *TFrmPix::ProvedorEscolhido() const {
  TVUDiPSP *lista[] = {shipay_.get(),   bb_.get(),         itau_.get(),        santander_.get(), sicredi_.get(),
                       sicoob_.get(),   pagseguro_.get(),  gerencianet_.get(), bradesco_.get(),  pixpdv_.get()};
  const int i = Valor("PIX", "PSP").toInt();
  return i < 0 || i > 9 ? nullptr : lista[i];
}

// Hands over the settings of all ten providers, not just the selected one, so that a tool or a
// check on another provider's page works with current values.
void TFrmPix::ConfigurarVUDiPSPs() {
  EscreverLog("  - ConfigurarVUDiPSPs");
  auto v = [this](const char *s, const char *k) { return S(Valor(s, k)); };
  // Replaces an address only when the file gives a non-empty one, so a settings file without these
  // keys leaves the provider's own address in place.
  auto host = [this](const char *secao, const char *chave, std::string &campo) {
    auto it = hosts_.find(std::string(secao) + "/" + chave);
    if (it != hosts_.end() && !it->second.empty()) campo = it->second;
  };
  shipay_->ClientID(v("Shipay", "ClientID"));
  shipay_->SecretKey(v("Shipay", "SecretKey"));
  shipay_->AccessKey = v("Shipay", "AccessKey");
  if (auto it = hosts_.find("Shipay/URLSandBox"); it != hosts_.end()) shipay_->URLSandBox(it->second);
  if (auto it = hosts_.find("Shipay/URLProducao"); it != hosts_.end()) shipay_->URLProducao(it->second);

  bb_->ChavePIX(v("BancoBrasil", "ChavePIX"));
  bb_->ClientID(v("BancoBrasil", "ClientID"));
  bb_->ClientSecret(v("BancoBrasil", "ClientSecret"));
  bb_->DeveloperApplicationKey = v("BancoBrasil", "DeveloperApplicationKey");
  bb_->BBAPIVersao = Valor("BancoBrasil", "VersaoAPI").toInt() == 1 ? TVUDiBBAPIVersao::apiVersao2 : TVUDiBBAPIVersao::apiVersao1;
  // The certificate material is given only for version 2, and only the kind chosen in the list.
  // The fields of the other kind keep their text in the form and are still saved.
  if (bb_->BBAPIVersao == TVUDiBBAPIVersao::apiVersao2) {
    if (Valor("BancoBrasil", "TipoCertificado").toInt() == 0) {
      bb_->ArquivoPFX(v("BancoBrasil", "ArqPFX"));
      bb_->SenhaPFX(v("BancoBrasil", "SenhaPFX"));
    } else {
      bb_->ArquivoChavePrivada(v("BancoBrasil", "ArqChavePrivada"));
      bb_->ArquivoCertificado(v("BancoBrasil", "ArqCertificado"));
    }
  }
  host("BancoBrasil", "HostAPI", bb_->Hosts.API);
  host("BancoBrasil", "HostPixAPI", bb_->Hosts.PixAPI);
  host("BancoBrasil", "HostAPIHomologacao", bb_->Hosts.APIHomologacao);
  host("BancoBrasil", "HostOAuth", bb_->Hosts.OAuth);
  host("BancoBrasil", "HostOAuthHomologacao", bb_->Hosts.OAuthHomologacao);
  host("BancoBrasil", "PortalAppKey", bb_->Hosts.PortalAppKey);

  itau_->ChavePIX(v("Itau", "ChavePIX"));
  itau_->ClientID(v("Itau", "ClientID"));
  itau_->ClientSecret(v("Itau", "ClientSecret"));
  itau_->ArquivoChavePrivada(v("Itau", "ArqChavePrivada"));
  itau_->ArquivoCertificado(v("Itau", "ArqCertificado"));
  host("Itau", "HostTokenService", itau_->Hosts.TokenService);
  host("Itau", "HostPixAPI", itau_->Hosts.PixAPI);
  host("Itau", "HostDevPortal", itau_->Hosts.DevPortal);

  santander_->ChavePIX(v("Santander", "ChavePIX"));
  santander_->ConsumerKey(v("Santander", "ConsumerKey"));
  santander_->ConsumerSecret(v("Santander", "ConsumerSecret"));
  santander_->SenhaPFX(v("Santander", "SenhaCertificadoPFX"));
  santander_->ArquivoPFX(v("Santander", "ArqCertificadoPFX"));
  host("Santander", "HostProducao", santander_->Hosts.Producao);
  host("Santander", "HostPreProducao", santander_->Hosts.PreProducao);
  host("Santander", "HostSandbox", santander_->Hosts.Sandbox);

  sicredi_->ChavePIX(v("Sicredi", "ChavePIX"));
  sicredi_->ClientID(v("Sicredi", "ClientID"));
  sicredi_->ClientSecret(v("Sicredi", "ClientSecret"));
  sicredi_->ArquivoChavePrivada(v("Sicredi", "ArqChavePrivada"));
  sicredi_->ArquivoCertificado(v("Sicredi", "ArqCertificado"));
  host("Sicredi", "HostProducao", sicredi_->Hosts.Producao);
  host("Sicredi", "HostHomologacao", sicredi_->Hosts.Homologacao);

  sicoob_->ChavePIX(v("Sicoob", "ChavePIX"));
  sicoob_->ClientID(v("Sicoob", "ClientID"));
  sicoob_->TokenSandbox = S(edSicoobTokenSandbox->text());
  sicoob_->ArquivoChavePrivada(v("Sicoob", "ArqChavePrivada"));
  sicoob_->ArquivoCertificado(v("Sicoob", "ArqCertificado"));
  host("Sicoob", "HostAPI", sicoob_->Hosts.API);
  host("Sicoob", "HostSandbox", sicoob_->Hosts.Sandbox);
  host("Sicoob", "HostAuth", sicoob_->Hosts.Auth);

  pagseguro_->ChavePIX(v("PagSeguro", "ChavePIX"));
  pagseguro_->ClientID(v("PagSeguro", "ClientID"));
  pagseguro_->ClientSecret(v("PagSeguro", "ClientSecret"));
  pagseguro_->ArquivoChavePrivada(v("PagSeguro", "ArqChavePrivada"));
  pagseguro_->ArquivoCertificado(v("PagSeguro", "ArqCertificado"));
  host("PagSeguro", "HostSecureAPI", pagseguro_->Hosts.SecureAPI);
  host("PagSeguro", "HostSecureSandbox", pagseguro_->Hosts.SecureSandbox);
  host("PagSeguro", "HostSandboxAPI", pagseguro_->Hosts.SandboxAPI);

  gerencianet_->ChavePIX(v("GerenciaNet", "ChavePIX"));
  gerencianet_->ClientID(v("GerenciaNet", "ClientID"));
  gerencianet_->ClientSecret(v("GerenciaNet", "ClientSecret"));
  gerencianet_->ArquivoPFX(v("GerenciaNet", "ArqPFX"));
  host("GerenciaNet", "HostProducao", gerencianet_->Hosts.Producao);
  host("GerenciaNet", "HostHomologacao", gerencianet_->Hosts.Homologacao);

  bradesco_->ChavePIX(v("Bradesco", "ChavePIX"));
  bradesco_->ClientID(v("Bradesco", "ClientID"));
  bradesco_->ClientSecret(v("Bradesco", "ClientSecret"));
  bradesco_->ArquivoPFX(v("Bradesco", "ArqPFX"));
  bradesco_->SenhaPFX(v("Bradesco", "SenhaPFX"));
  host("Bradesco", "HostProducao", bradesco_->Hosts.Producao);
  host("Bradesco", "HostHomologacao", bradesco_->Hosts.Homologacao);

  pixpdv_->CNPJ = v("PixPDV", "CNPJ");
  pixpdv_->Token = v("PixPDV", "Token");
  // The field shown as "Secret Key" feeds the provider's client secret; this provider has no
  // separate client ID in the form.
  pixpdv_->ClientSecret(v("PixPDV", "SecretKey"));
  host("PixPDV", "Host", pixpdv_->Host);
}

// The counterpart of GravarTokenAutenticacao, called before the provider authenticates. A token
// that cannot be unprotected comes back empty instead of raising, and a missing expiry is read as
// 0.
void TFrmPix::LerTokenAutenticacao(std::string &token, TDateTime &validade) {
  IniFile ini{ChangeProgramExt(".ini")};
  const std::string t = ini.ReadString("Autenticar", "Token");
  try {
    token = UnprotectSecret(t);
  } catch (const std::exception &) {
    token.clear();
  }
  validade = ini.ReadFloat("Autenticar", "Validade", 0);
}

// Called after the provider authenticates. The token is stored protected like the other secrets,
// while the expiry is a plain number. GravarConfiguracaoPIX removes both when manual control is
// off.
void TFrmPix::GravarTokenAutenticacao(const std::string &token, TDateTime validade) {
  IniFile ini{ChangeProgramExt(".ini")};
  ini.WriteString("Autenticar", "Token", ProtectSecret(token));
  ini.WriteFloat("Autenticar", "Validade", validade);
}

void TFrmPix::Sinalizar(const std::string &secao, const std::string &chave, bool mostrar) {
  auto it = indicadores_.find(Id(secao, chave));
  if (it != indicadores_.end()) it->second->setVisible(mostrar);
}

bool TFrmPix::Sinalizado(const std::string &secao, const std::string &chave) const {
  auto it = indicadores_.find(Id(secao, chave));
  // This asks isHidden and not isVisible: a widget on a tab that is not in view counts as not
  // visible, even though its indicator is on. isHidden reflects what Sinalizar set, whichever tab
  // is showing.
  return it != indicadores_.end() && !it->second->isHidden();
}

QString TFrmPix::ResultadoArquivo(const std::string &secao, const std::string &chave) const {
  auto it = rotulosArquivo_.find(Id(secao, chave));
  if (it == rotulosArquivo_.end()) return {};
  // An empty label is what VerificarArquivo leaves for a good file, so it is turned back into "OK"
  // here. A label that has not been checked yet reads the same way.
  return it->second->text().isEmpty() ? QString("OK") : it->second->text();
}

// Runs the tests from the cheapest to the one that opens the file, and the first failure gives the
// message. The same result goes to the label, to the indicator and to the caller, with "OK" shown
// as no message at all. The password matters only for a PFX.
QString TFrmPix::VerificarArquivo(const std::string &secao, const std::string &chave, const QString &senha, int tipo) {
  const QString nome = Valor(secao, chave).trimmed();
  QString r = "OK";
  QString recusa;
  if (nome.isEmpty()) {
    r = secao == "Santander" ? "Arquivo não informado" : "Arquivo não especificado";
  } else if (recusa = Recusa(NoPrograma(nome), UsoDoArquivo(secao, chave)); !recusa.isEmpty()) {
    r = recusa;  // never opened to be checked
  } else if (std::error_code erro; !std::filesystem::is_regular_file(NoPrograma(nome), erro)) {
    // A folder is no file: reading one raises, and the check runs at every key of a path typed.
    r = "Arquivo não encontrado";
  } else if (secao == "Santander" && senha.isEmpty()) {
    r = "Senha do Certificado PFX não informada";
  } else {
    std::ifstream f(NoPrograma(nome), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    const std::string erro = ConferirMaterial(bytes, tipo, S(senha));
    if (!erro.empty()) r = Q(erro);
  }
  auto it = rotulosArquivo_.find(Id(secao, chave));
  if (it != rotulosArquivo_.end()) MostrarResultado(it->second, r == "OK" ? QString() : r);
  Sinalizar(secao, chave, r != "OK");
  return r;
}

// Computes every indicator again from what the controls show now, saved or not.
// VerificarConfiguracao decides from these indicators, so they must be current when it is called;
// a save and a reading both end here. It reads the files from disk, so it is more than a repaint.
void TFrmPix::AtualizarIndicadores() {
  Sinalizar("Recebedor", "Nome", Valor("Recebedor", "Nome").trimmed().size() < 5);
  // A complete CEP has nine characters, as in "12345-678". The lookup button below appears only
  // when this test passes.
  Sinalizar("Recebedor", "CEP", Valor("Recebedor", "CEP").size() < 9);
  btConsultarCEP->setVisible(!Sinalizado("Recebedor", "CEP"));
  Sinalizar("PIX", "PSP", qobject_cast<QComboBox *>(Controle("PIX", "PSP"))->currentIndex() < 0);
  // The button and its text box belong to another tab and may not have been created yet, hence the
  // null tests.
  if (btQREAnalisar) btQREAnalisar->setEnabled(mQRE && !mQRE->toPlainText().trimmed().isEmpty());
  for (const char *s : {"BancoBrasil", "Itau", "Santander", "Sicredi", "Sicoob", "PagSeguro", "GerenciaNet", "Bradesco"}) {
    const std::string chave = S(Valor(s, "ChavePIX"));
    // An empty key is not flagged, since a shop need not fill in each provider. The mark is for a
    // text that fits none of the known kinds of key.
    Sinalizar(s, "ChavePIX", !chave.empty() && IdentificarTipoChave(chave) == TVUDiPIXTipoChave::tchNenhuma);
  }
  // Itaú's key and certificate matter only outside the test environment: the one chosen in the list, which is the
  // applied one once read or saved (a tool used before saving must not switch the page off under the user).
  AtualizarItauAmbiente(Valor("PIX", "Ambiente").toInt() > 0);
  // Both Itaú credentials are held to the same format as a random PIX key, so the test for that
  // kind of key is used for them too.
  Sinalizar("Itau", "ClientID", !EhChaveAleatoria(S(Valor("Itau", "ClientID"))));
  Sinalizar("Itau", "ClientSecret", !EhChaveAleatoria(S(Valor("Itau", "ClientSecret"))));
  for (const Verificacao &v : Verificacoes) {
    if (std::string(v.Secao) == "Bradesco" && Valor("Bradesco", "SenhaPFX").isEmpty()) continue;
    // An empty password key means a PFX tried with an empty password, so it must not be looked up
    // as a field. Otherwise the password comes from the field in the same section.
    const QString senha = v.Senha ? (std::string(v.Senha).empty() ? QString() : Valor(v.Secao, v.Senha)) : QString();
    VerificarArquivo(v.Secao, v.Chave, senha, v.Tipo);
  }
  // Comes after the loop because it reads the indicators that the loop has just set for Itaú's two
  // files.
  AtualizarValidarItau();
}

// Changes the main tab and, when both of the other arguments are given, the tab inside it.
void TFrmPix::IrPara(QWidget *aba, QTabWidget *pagina, QWidget *sub) {
  pgPrincipal->setCurrentWidget(aba);
  if (pagina && sub) pagina->setCurrentWidget(sub);
}

// Tells whether a charge can be made with these settings. On the first problem it opens the page
// with the flagged fields, says what is missing and returns false. It looks at the indicators and
// at the provider already applied, so a changed form must be saved and applied first.
bool TFrmPix::VerificarConfiguracao() {
  if (Sinalizado("Recebedor", "Nome") || Sinalizado("Recebedor", "CEP") || Sinalizado("PIX", "PSP")) {
    IrPara(tsConfig, pgConfig, CriarPagina("PIX"));
    // Recorded by hand after the jump, because pgPrincipalChange uses paginaAtual_ as the tab to
    // go back to when access is refused.
    paginaAtual_ = pgPrincipal->currentIndex();
    Mensagem("Favor configurar os campos sinalizados", true);
    return false;
  }
  if (cd_->PSP() == itau_.get()) {
    if (Sinalizado("Itau", "ChavePIX") || Sinalizado("Itau", "ClientID") || Sinalizado("Itau", "ClientSecret")) {
      IrPara(tsConfig, pgConfig, pgPSPs);
      pgPSPs->setCurrentWidget(pgItau);
      pgItau->setCurrentWidget(CriarPagina("Itaú"));
      paginaAtual_ = pgPrincipal->currentIndex();
      Mensagem("Favor configurar as credenciais de acesso ao Itaú", true);
      return false;
    }
    // Uses the environment already applied to the component. In the test environment, Itaú works
    // without the key and certificate, so their indicators do not stop the charge.
    if (cd_->Ambiente != TVUDiPixCDAmbiente::ambTeste &&
        (Sinalizado("Itau", "ArqChavePrivada") || Sinalizado("Itau", "ArqCertificado"))) {
      IrPara(tsConfig, pgConfig, pgPSPs);
      pgPSPs->setCurrentWidget(pgItau);
      pgItau->setCurrentWidget(tsItauChaveCertificado);
      pgItauChaveCertificado->setCurrentIndex(0);
      paginaAtual_ = pgPrincipal->currentIndex();
      Mensagem("Favor configurar a Chave Privada e Certificado", true);
      return false;
    }
  }
  return true;
}

// Saves first and applies afterwards, so a refused value stops everything with an exception before
// the providers change. The rest concerns a sale that opened this screen and whose charge has not
// been started.
void TFrmPix::btSalvarParametrosClick() {
  GravarConfiguracaoPIX();
  AplicarConfiguracao();
  // The sale's charge waited on these settings: made now, or the flow closed with why.
  if (iniciado_ || !temVenda_ || !VerificarConfiguracao()) return;
  // Set before the charge, so that saving again later does not charge the same sale twice.
  iniciado_ = true;
  ReiniciarFluxo();
  // The enabled button is what pgPrincipalChange takes as a sign of settings still to be saved.
  // Turning it off before the tab changes avoids a second save of what was just written.
  btSalvarParametros->setEnabled(false);
  pgPrincipal->setCurrentWidget(tsFluxo);
  paginaAtual_ = pgPrincipal->currentIndex();
  // The sale is asked again because it may have been settled or cancelled while the settings were
  // being corrected. If it no longer waits, no charge is made and the screen closes with the sale.
  if (venda_.Ociosa && !venda_.Ociosa()) {
    Mensagem("A venda " + QString::number(venda_.Codigo) +
                 " não aguarda mais o pagamento PIX: nenhuma cobrança foi gerada.",
             true);
    EncerrarComAVenda();
    return;
  }
  CobrarVenda();
}

// Reads the file again over the form, which drops edits not yet saved, and applies the result to
// the providers.
void TFrmPix::btLerParametrosClick() { LerConfiguracaoPIX(); }

// Handles a change of the main tab in three steps: the access check, the saving of the settings
// being left, and the record of the new tab. A refused check returns before the other two.
void TFrmPix::pgPrincipalChange(int pagina) {
  QWidget *nova = pgPrincipal->widget(pagina);
  // The settings and the console change what every later payment does: the "Configurar NFCE" check first.
  if ((nova == tsConfig || nova == tsTestes) && !configLiberada_) {
    if (LiberarConfiguracao && !LiberarConfiguracao()) {
      // The old tab is put back at once, and once more after the current event ends, in case the
      // tab widget finishes its own change after this handler and undoes the first.
      QMetaObject::invokeMethod(this, [this] { pgPrincipal->setCurrentIndex(paginaAtual_); }, Qt::QueuedConnection);
      pgPrincipal->setCurrentIndex(paginaAtual_);
      return;
    }
    // One granted check is enough for the life of this form; later visits to these tabs do not ask
    // again.
    configLiberada_ = true;
  }
  // The save button is enabled while the settings tab is open, so here it means that the user is
  // coming from it. Going to the payment or to the console saves and applies the form first, so
  // both work with what the user sees.
  if ((nova == tsFluxo || nova == tsTestes) && btSalvarParametros->isEnabled()) {
    Acao([this] {
      GravarConfiguracaoPIX();
      AplicarConfiguracao();
    });
  }
  btSalvarParametros->setEnabled(nova == tsConfig);
  pgPrincipal->setCurrentIndex(pagina);
  paginaAtual_ = pagina;
}

void TFrmPix::btConsultarCEPClick() {
  // The lookup takes digits only, so the hyphen of the field is removed: "12345-678" is sent as
  // "12345678".
  const std::string cep = SoNumeros(S(Valor("Recebedor", "CEP")));
  std::vector<TEnderecoCEP> r;
  try {
    r = ConsultarCEP(cep);
  } catch (const std::exception &e) {
    RegistrarExcecao(e);
    Mensagem("Erro ao executar Consulta do CEP", true);
    return;
  }
  // An answer without addresses is reported like a failure, and the city and state stay as they
  // were.
  if (r.empty()) {
    Mensagem("Erro ao executar Consulta do CEP", true);
    return;
  }
  // Only the first address is used, as a CEP search may return several. City and state have no
  // check of their own, so the indicators need no update here.
  DefinirValor("Recebedor", "Cidade", Q(r.front().Municipio));
  DefinirValor("Recebedor", "UF", Q(r.front().UF));
}

void TFrmPix::btAbrirLogClick() {
  const QString nome = Valor("Log", "Arquivo").trimmed();
  if (nome.isEmpty()) throw Exception("Arquivo de Log não informado");
  // A name without a folder is looked for in the program's folder. Both kinds of slash are tested,
  // so a path typed with backslashes is also taken as it stands.
  const std::filesystem::path p = nome.contains('\\') || nome.contains('/') ? std::filesystem::path(S(nome)) : ProgramFile(S(nome));
  // Comes before the test for existence and before the reading, so the contents of a database file
  // are not shown in the viewer.
  RefuseDatabaseFile(p, UsoDoArquivo("Log", "Arquivo"));
  if (!std::filesystem::exists(p)) throw Exception("Arquivo " + p.string() + " não encontrado");
  // The log opens read-only in a viewer of the program, never in whatever program the system would pick.
  auto *visor = new QPlainTextEdit;
  // The viewer has no parent to destroy it, so it deletes itself when closed. It holds the text
  // read at this moment and does not follow later additions to the log.
  visor->setAttribute(Qt::WA_DeleteOnClose);
  visor->setObjectName("VisorLog");
  visor->setWindowTitle(Q(p.string()));
  visor->setReadOnly(true);
  std::ifstream f(p, std::ios::binary);
  visor->setPlainText(QString::fromUtf8(std::string((std::istreambuf_iterator<char>(f)), {})));
  visor->resize(800, 500);
  visor->show();
}

// Rewrites a provider's answer in place so that the payer's document and name appear in the
// infoPagador text. An answer that is not a JSON object is left exactly as it came.
void TFrmPix::MontarInfoPagadorResposta(std::string &resposta) {
  nlohmann::json j = nlohmann::json::parse(resposta, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return;
  auto montar = [](nlohmann::json &e) {
    if (!e.is_object() || !e.contains("pagador") || !e["pagador"].is_object()) return;
    const auto &p = e["pagador"];
    auto txt = [](const nlohmann::json &o, const char *k) {
      return o.contains(k) && o[k].is_string() ? o[k].get<std::string>() : std::string();
    };
    // For example, infoPagador "Pedido 7" with cpf "111" and nome "Ana" becomes "Pedido 7 111 -
    // Ana". Missing or non-text parts count as empty, so without a first text the result begins
    // with a space.
    e["infoPagador"] = txt(e, "infoPagador") + " " + txt(p, "cpf") + txt(p, "cnpj") + " - " + txt(p, "nome");
  };
  // A query may answer with a list of payments under "pix", and each one is completed on its own.
  // With no such list, or an empty one, the object itself is treated as the payment.
  if (j.contains("pix") && j["pix"].is_array() && !j["pix"].empty()) {
    for (auto &e : j["pix"]) montar(e);
  } else {
    montar(j);
  }
  // The text is written out again even when no payer was found, so the spacing and the order of
  // the keys may differ from what the provider sent.
  resposta = j.dump();
}
