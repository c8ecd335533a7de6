// The certificate and key tools of the provider pages: PEM extracted from a PFX (Santander, Sicoob), a private key and
// signing request made for Sicredi, and Itaú's key, certificate request and renewal.
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <filesystem>
#include <fstream>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include "dfe/dfe_text.h"
#include "payment/pix/frm_pix.h"
#include "pix/psp_itau.h"
#include "platform/database_files.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

namespace {

// Q and S convert through UTF-8 in both directions, which is why the CSR fields can be passed to
// OpenSSL as MBSTRING_UTF8 without further conversion.
QString Q(const std::string &s) { return QString::fromStdString(s); }
std::string S(const QString &s) { return s.toStdString(); }

// A bare name such as "chave.pem" goes through ProgramFile, while "/tmp/chave.pem" or
// "sub/chave.pem" has a parent path and is returned as typed. An empty name also has no parent
// path and reaches ProgramFile, so callers test for empty text or put in a default first. Nothing
// here checks for database files; Arquivo adds that.
std::filesystem::path NoPrograma(const QString &nome) {
  const std::string n = S(nome.trimmed());
  if (!std::filesystem::path(n).has_parent_path()) return ProgramFile(n);
  return n;
}

// The file a tool reads or writes, refused before it is opened when it is one of the database's; `uso` says
// as what.
std::filesystem::path Arquivo(const QString &nome, const char *uso) {
  // The name is resolved before the check, so the path that is checked is the same one the caller
  // then opens.
  const std::filesystem::path p = NoPrograma(nome);
  RefuseDatabaseFile(p, uso);
  return p;
}

// ERR_get_error takes the oldest entry of OpenSSL's queue. The rest is then cleared, so a later
// failure does not report an error left over from this one.
std::string ErroOpenSSL(const char *oque) {
  char buf[256] = {};
  ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
  ERR_clear_error();
  return std::string(oque) + (buf[0] ? std::string(": ") + buf : std::string());
}

// Read in binary, so that PFX bytes and line ends arrive unchanged. A file that can't be opened
// gives an empty string instead of an exception; callers that must tell the two apart test for
// existence first.
std::string LerArquivo(const std::filesystem::path &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Puts a '\r' before each '\n' that lacks one: "a\nb\r\n" becomes "a\r\nb\r\n". The test looks at
// the input, not at the result, so text that already has CRLF comes out the same and a second pass
// changes nothing.
std::string ComCRLF(const std::string &t) {
  std::string r;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '\n' && (i == 0 || t[i - 1] != '\r')) r += '\r';
    r += t[i];
  }
  return r;
}

// Key files are secrets: written for the owner only.
void Gravar(const std::filesystem::path &p, const std::string &texto, bool segredo) {
  if (segredo) {
    // Removing the old file makes the stream below create a new one, instead of writing into a
    // file that keeps its earlier mode. With the error code, remove does not throw; if the path
    // can't be written, the open below is what reports it.
    std::error_code ec;
    std::filesystem::remove(p, ec);
  }
  {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    // Callers depend on this exception: they store the new file name in the settings after Gravar,
    // so a file that can't be opened leaves the old setting in place.
    if (!f) throw Exception("Não foi possível gravar " + p.string());
    f << texto;
  }
  if (segredo) ::chmod(p.c_str(), 0600);
}

// BIO_get_mem_data hands out a pointer into the BIO's own buffer. The text is copied here, so the
// caller may free the BIO straight afterwards.
std::string BioTexto(BIO *bio) {
  char *dados = nullptr;
  long n = BIO_get_mem_data(bio, &dados);
  return std::string(dados, static_cast<std::size_t>(n));
}

// Owns the key and the certificate that LerPFX puts in it and frees them on leaving the scope,
// also when a later step throws. Both free functions accept null, so an unfilled one is fine. Pass
// it by reference: a copy would free the same pointers twice.
struct TPFX {
  EVP_PKEY *Chave = nullptr;
  X509 *Certificado = nullptr;
  ~TPFX() {
    EVP_PKEY_free(Chave);
    X509_free(Certificado);
  }
};

void LerPFX(const std::filesystem::path &p, const std::string &senha, TPFX &pfx) {
  const std::string bytes = LerArquivo(p);
  // The BIO reads straight from `bytes` without copying, so the string has to outlive it. A file
  // that is empty or could not be read fails in the d2i call below and is reported as an invalid
  // PFX.
  BIO *bio = BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
  PKCS12 *p12 = d2i_PKCS12_bio(bio, nullptr);
  BIO_free(bio);
  if (!p12) throw Exception(ErroOpenSSL("Arquivo PFX inválido"));
  const bool ok = PKCS12_parse(p12, senha.c_str(), &pfx.Chave, &pfx.Certificado, nullptr);
  // Freed before `ok` is tested, so that both outcomes release it. The key and certificate taken
  // from it are separate objects, now owned by `pfx`.
  PKCS12_free(p12);
  if (!ok) throw Exception(ErroOpenSSL("Senha do certificado PFX inválida"));
}

// With no cipher and no password given, the private key is written as unencrypted PEM. Whoever
// saves this text should therefore call Gravar with `segredo` true.
std::string ChavePEM(EVP_PKEY *k) {
  BIO *bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
  std::string t = BioTexto(bio);
  BIO_free(bio);
  return t;
}

std::string CertificadoPEM(X509 *c) {
  BIO *bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, c);
  std::string t = BioTexto(bio);
  BIO_free(bio);
  return t;
}

std::string NovaChaveRSA(int bits) {
  EVP_PKEY *k = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!k) throw Exception(ErroOpenSSL("Falha ao gerar a chave privada"));
  std::string t = ChavePEM(k);
  EVP_PKEY_free(k);
  return t;
}

QLineEdit *Edit(const char *nome, const QString &texto, bool senha = false) {
  auto *e = new QLineEdit(texto);
  e->setObjectName(nome);
  if (senha) e->setEchoMode(QLineEdit::Password);
  return e;
}

// Only an explicit Yes counts; with any other result the callers leave the existing file as it is.
bool Confirmar(const QString &texto) { return Ask(texto, DialogFlags::YesNo) == DialogResult::Yes; }

}  // namespace

void TFrmPix::CriarFerramentas() {
  // The cast is unchecked, so CriarPagina must return a page whose layout is a QFormLayout.
  auto form = [this](const char *pagina) { return static_cast<QFormLayout *>(CriarPagina(pagina)->layout()); };
  auto botao = [this](QFormLayout *f, const QString &texto, const char *nome, void (TFrmPix::*acao)()) {
    auto *b = new QPushButton(texto);
    b->setObjectName(nome);
    f->addRow("", b);
    // Each tool runs inside Acao, so the exceptions thrown by the handlers and helpers pass
    // through it before they could reach Qt's event loop. The member pointer is captured by value
    // because the click comes long after this lambda has returned.
    connect(b, &QPushButton::clicked, this, [this, acao] { Acao([this, acao] { (this->*acao)(); }); });
    return b;
  };
  // A PFX source with its "..." picker (no file check: it is only read by the extraction), and its password.
  auto pfx = [this](QFormLayout *f, QLineEdit *arquivo, const char *escolha, QLineEdit *senha, const char *olho) {
    auto *linha = new QHBoxLayout;
    linha->addWidget(arquivo, 1);
    linha->addWidget(BotaoEscolha(arquivo, escolha, false, "certificado PFX", nullptr));
    f->addRow("Arquivo PFX", linha);
    // The first row already belongs to the form, so the pointer can be reused for the password
    // row.
    linha = new QHBoxLayout;
    linha->addWidget(senha, 1);
    linha->addWidget(BotaoVer(senha, olho));
    f->addRow("Senha PFX", linha);
  };
  // Santander
  QFormLayout *f = form("Santander");
  f->addRow(new QLabel("Extrair Certificado PEM"));
  edSantanderExtrairPFX = Edit("edSantanderExtrairPFX", "");
  edSantanderExtrairSenha = Edit("edSantanderExtrairSenha", "", true);
  edSantanderExtrairPEM = Edit("edSantanderExtrairPEM", "SantanderCertificado.pem");
  pfx(f, edSantanderExtrairPFX, "btSantanderExtrairPFX", edSantanderExtrairSenha, "olhoSantanderExtrairSenha");
  f->addRow("Arquivo PEM", edSantanderExtrairPEM);
  botao(f, "Extrair Certificado PEM", "btSantanderExtrairPEM", &TFrmPix::btSantanderExtrairPEMClick);
  botao(f, "Informação", "btSantanderInfo", &TFrmPix::btSantanderInfoClick);
  // Sicoob
  f = form("Sicoob");
  f->addRow(new QLabel("Extrair Chave/Certificado"));
  edSicoobExtrairPFX = Edit("edSicoobExtrairPFX", "");
  edSicoobExtrairSenha = Edit("edSicoobExtrairSenha", "", true);
  edSicoobExtrairChave = Edit("edSicoobExtrairChave", "SicoobChavePrivada.key");
  edSicoobExtrairCertificado = Edit("edSicoobExtrairCertificado", "SicoobCertificado.pem");
  pfx(f, edSicoobExtrairPFX, "btSicoobExtrairPFX", edSicoobExtrairSenha, "olhoSicoobExtrairSenha");
  f->addRow("Chave Privada", edSicoobExtrairChave);
  f->addRow("Certificado PEM", edSicoobExtrairCertificado);
  botao(f, "Extrair Chave/Certificado", "btSicoobExtrair", &TFrmPix::btSicoobExtrairClick);
  botao(f, "Informação", "btSicoobInfo", &TFrmPix::btSicoobInfoClick);
  // Sicredi, page "Gerar Chave/CSR"
  f = form("SicrediGerar");
  edSicrediGerarChave = Edit("edSicrediGerarChave", Valor("Sicredi", "ArqChavePrivada"));
  edSicrediEmail = Edit("edSicrediEmail", "");
  mSicrediChave = new QPlainTextEdit;
  mSicrediChave->setObjectName("mSicrediChave");
  mSicrediCSR = new QPlainTextEdit;
  mSicrediCSR->setObjectName("mSicrediCSR");
  f->addRow("Arquivo Chave Privada", edSicrediGerarChave);
  f->addRow("E-mail", edSicrediEmail);
  botao(f, "Gerar Chave Privada", "btSicrediGerarChave", &TFrmPix::btSicrediGerarChaveClick);
  f->addRow(mSicrediChave);
  botao(f, "Gerar CSR", "btSicrediGerarCSR", &TFrmPix::btSicrediGerarCSRClick);
  f->addRow(mSicrediCSR);
  botao(f, "Informação", "btSicrediInfo", &TFrmPix::btSicrediInfoClick);
  // The same handler serves a second button on another page; the distinct object name keeps the
  // two apart when looked up.
  botao(form("Sicredi"), "Informação", "btSicrediInfo2", &TFrmPix::btSicrediInfoClick);
  // Itaú, page "Gerar Chave e Certificado": step 1 the key, step 2 the certificate.
  f = form("ItauGerar");
  mItauChave = new QPlainTextEdit;
  mItauChave->setObjectName("mItauChave");
  mItauToken = new QPlainTextEdit;
  mItauToken->setObjectName("mItauToken");
  mItauCertificado = new QPlainTextEdit;
  mItauCertificado->setObjectName("mItauCertificado");
  // These two start empty and are filled with full paths by tsItauGerarChaveCertificadoShow. The
  // handlers still cope with empty text, since the user can clear the fields.
  edItauGerarChave = Edit("edItauGerarChave", "");
  edItauGerarCertificado = Edit("edItauGerarCertificado", "");
  edItauRenovarCertificado = Edit("edItauRenovarCertificado", "ItauCertificadoNovo.pem");
  f->addRow("1 - Arquivo Chave Privada", edItauGerarChave);
  botao(f, "Gerar Chave Privada", "btItauGerarChave", &TFrmPix::btItauGerarChaveClick);
  f->addRow(mItauChave);
  f->addRow("2 - Arquivo Certificado", edItauGerarCertificado);
  f->addRow("Token Temporário", mItauToken);
  botao(f, "Solicitar Certificado", "btItauSolicitar", &TFrmPix::btItauSolicitarCertificadoClick);
  f->addRow("Certificado Recebido", mItauCertificado);
  f->addRow("Arquivo Certificado", edItauRenovarCertificado);
  botao(f, "Renovar Certificado", "btItauRenovar", &TFrmPix::btItauRenovarCertificadoClick);
  mItauChave->setMaximumHeight(120);
  mItauToken->setMaximumHeight(60);
  mItauCertificado->setMaximumHeight(120);
  mSicrediChave->setMaximumHeight(140);
  mSicrediCSR->setMaximumHeight(140);
}

// The page shows the files the steps write, as they are now.
void TFrmPix::tsItauGerarChaveCertificadoShow() {
  VerificarArquivo("Itau", "ArqChavePrivada", {}, 0);
  AtualizarValidarItau();
  // Resolves the configured name, or the default when none is set, and shows the full path in the
  // edit and the content in the memo. With no key configured, "ItauChavePrivada.pem" is resolved
  // through ProgramFile. Each call replaces what was typed in both widgets, but the settings are
  // not changed. For a missing file the memo gets a notice, so a filled memo does not prove that
  // the file exists.
  auto carregar = [](const QString &nome, const char *padrao, const char *uso, QLineEdit *edit,
                     QPlainTextEdit *memo) {
    const QString n = nome.trimmed().isEmpty() ? QString(padrao) : nome.trimmed();
    const auto caminho = Arquivo(n, uso);
    edit->setText(Q(caminho.string()));
    if (std::filesystem::exists(caminho))
      memo->setPlainText(Q(ComCRLF(LerArquivo(caminho))));
    else
      memo->setPlainText("Arquivo: " + Q(caminho.string()) + "  não encontrado");
  };
  carregar(Valor("Itau", "ArqChavePrivada"), "ItauChavePrivada.pem", "chave privada", edItauGerarChave,
           mItauChave);
  carregar(Valor("Itau", "ArqCertificado"), "ItauCertificado.pem", "certificado", edItauGerarCertificado,
           mItauCertificado);
}

// The name in the field wins over the configured one. When a file is missing its memo is left
// alone, without a message. btSicrediGerarCSRClick relies on this: it calls here to load the key
// and then tests whether the memo is still empty.
void TFrmPix::tsSicrediGerarChaveShow() {
  QString chave = edSicrediGerarChave->text().trimmed();
  if (chave.isEmpty()) chave = Valor("Sicredi", "ArqChavePrivada").trimmed();
  if (!chave.isEmpty() && std::filesystem::exists(NoPrograma(chave)))
    mSicrediChave->setPlainText(Q(ComCRLF(LerArquivo(Arquivo(chave, "chave privada")))));
  QString csr = Valor("Sicredi", "CertificadoCSR").trimmed();
  if (csr.isEmpty()) csr = "SicrediCertificado.csr";
  if (std::filesystem::exists(NoPrograma(csr)))
    mSicrediCSR->setPlainText(Q(ComCRLF(LerArquivo(Arquivo(csr, "certificado CSR")))));
}

void TFrmPix::btSantanderInfoClick() {
  Mensagem("PSP Santander solicita um arquivo em formato PEM para disponibilizar as credenciais Consumer Key e Consumer "
           "Secret.\r\nApós a geração do certificado PEM a liberação das credenciais deve ser feita no Internet Banking "
           "Santander!",
           true);
}

void TFrmPix::btSicoobInfoClick() {
  Mensagem("Para utilizar o PSP Sicoob em ambiente de Produção é necessário extrair a Chave Privada e o Certificado PEM do "
           "Certificado PFX \r\nApós esse procedimento envie o arquivo PEM para o Sicoob pelo Internet Banking e receba "
           "seu Client ID para utilizar nas requisições",
           true);
}

void TFrmPix::btSicrediInfoClick() {
  Mensagem("Para utilizar o PSP Sicredi em ambiente de Produção é necessário gerar uma Chave Privada e um CSR. \r\nApós "
           "esse procedimento envie esses arquivos para o Sicredi pelo Internet Banking e receba um novo arquivo "
           "certificado .CER para utilizar nas requisições",
           true);
}

void TFrmPix::btSantanderExtrairPEMClick() {
  const QString pfx = edSantanderExtrairPFX->text().trimmed();
  if (pfx.isEmpty() || !std::filesystem::exists(NoPrograma(pfx))) {
    Mensagem("Arquivo PFX não informado/existe", true);
    return;
  }
  if (edSantanderExtrairPEM->text().trimmed().isEmpty()) {
    Mensagem("Arquivo de destino PEM não informado", true);
    return;
  }
  // Both paths are checked before the PFX is opened, so a refused destination stops the extraction
  // with nothing written.
  const auto origem = Arquivo(pfx, "certificado PFX");
  const auto destino = Arquivo(edSantanderExtrairPEM->text(), "certificado PEM");
  TPFX p;
  LerPFX(origem, S(edSantanderExtrairSenha->text()), p);
  // Only the certificate is exported, not the private key, so the file needs no owner-only mode.
  Gravar(destino, CertificadoPEM(p.Certificado), false);
  Mensagem("Arquivo PEM gerado em: " + Q(destino.string()), true);
}

void TFrmPix::btSicoobExtrairClick() {
  const QString pfx = edSicoobExtrairPFX->text().trimmed();
  if (pfx.isEmpty() || !std::filesystem::exists(NoPrograma(pfx))) {
    Mensagem("Arquivo PFX não informado/existe", true);
    return;
  }
  if (edSicoobExtrairChave->text().trimmed().isEmpty()) {
    Mensagem("Arquivo de destino da Chave Privada não informado", true);
    return;
  }
  if (edSicoobExtrairCertificado->text().trimmed().isEmpty()) {
    Mensagem("Arquivo de destino do Certificado PEM não informado", true);
    return;
  }
  // All three paths are checked before anything is read or written, so a refused certificate path
  // can't leave a lone key file behind.
  const auto origem = Arquivo(pfx, "certificado PFX");
  const auto chave = Arquivo(edSicoobExtrairChave->text(), "chave privada");
  const auto cert = Arquivo(edSicoobExtrairCertificado->text(), "certificado PEM");
  TPFX p;
  LerPFX(origem, S(edSicoobExtrairSenha->text()), p);
  Gravar(chave, ChavePEM(p.Chave), true);
  Gravar(cert, CertificadoPEM(p.Certificado), false);
  // The settings change only once both files are written. They keep the names as typed, not the
  // resolved paths, so a bare name is still looked up through ProgramFile later.
  DefinirValor("Sicoob", "ArqChavePrivada", edSicoobExtrairChave->text().trimmed());
  DefinirValor("Sicoob", "ArqCertificado", edSicoobExtrairCertificado->text().trimmed());
  Mensagem("- Chave Privada gerada em: " + Q(chave.string()) + "\r\n" + "- Certificado PEM gerado em: " + Q(cert.string()),
           true);
}

void TFrmPix::btSicrediGerarChaveClick() {
  if (edSicrediGerarChave->text().trimmed().isEmpty()) edSicrediGerarChave->setText("SicrediChavePrivada.key");
  const auto arquivo = Arquivo(edSicrediGerarChave->text(), "chave privada");
  // Overwriting loses the old key, and a certificate issued for it will not match the new one,
  // hence the question.
  if (std::filesystem::exists(arquivo) && !Confirmar("Chave Privada já existe, deseja realmente sobreescrecer ?")) return;
  const std::string pem = ComCRLF(NovaChaveRSA(2048));
  mSicrediChave->setPlainText(Q(pem));
  // The file is written from `pem` and not from the memo, because QPlainTextEdit gives its text
  // back with plain '\n' and the CRLF would be lost.
  Gravar(arquivo, pem, true);
  DefinirValor("Sicredi", "ArqChavePrivada", edSicrediGerarChave->text().trimmed());
}

void TFrmPix::btSicrediGerarCSRClick() {
  QString csrNome = Valor("Sicredi", "CertificadoCSR").trimmed();
  if (csrNome.isEmpty()) csrNome = "SicrediCertificado.csr";
  const auto csr = Arquivo(csrNome, "certificado CSR");
  if (std::filesystem::exists(csr) && !Confirmar("Certificado CSR já existe, deseja realmente sobreescrecer ?")) return;
  // The key is taken from the memo, not from the file, so a key pasted there is used as it stands.
  // Only an empty memo is filled from disk, and if it is still empty there is no key to sign with.
  if (mSicrediChave->toPlainText().trimmed().isEmpty()) tsSicrediGerarChaveShow();
  if (mSicrediChave->toPlainText().trimmed().isEmpty()) {
    Mensagem("Antes de gerar o CSR é necessário gerar a Chave Privada", true);
    return;
  }
  // Collects the missing fields so that one message names them together.
  QString erros;
  const std::string nome = S(Valor("Recebedor", "Nome").trimmed());
  if (nome.empty()) erros += "\r\n- Campo Nome do Recebedor não informado";
  if (edSicrediEmail->text().trimmed().isEmpty()) erros += "\r\n- Campo E-mail não informado";
  if (!erros.isEmpty()) {
    Mensagem("Erro ao gerar CSR:" + erros, true);
    return;
  }
  // Must stay alive until the BIO is freed, because the BIO reads from this buffer without copying
  // it.
  const std::string chaveTxt = S(mSicrediChave->toPlainText());
  BIO *bio = BIO_new_mem_buf(chaveTxt.data(), static_cast<int>(chaveTxt.size()));
  EVP_PKEY *k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (!k) throw Exception(ErroOpenSSL("Chave privada inválida"));
  std::string cn = "api-pix-";
  // Keeps only letters and digits: if RetirarAcentosDFe returns "Loja 10 Ltda", the common name is
  // "api-pix-Loja10Ltda". Accents are handled first because this test works byte by byte. The cast
  // is needed because isalnum is undefined for negative char values.
  for (char c : RetirarAcentosDFe(nome))
    if (std::isalnum(static_cast<unsigned char>(c))) cn += c;
  X509_REQ *req = X509_REQ_new();
  // The name belongs to `req` and is freed with it, so it must not be freed here.
  X509_NAME *n = X509_REQ_get_subject_name(req);
  auto campo = [n](const char *k, const std::string &v) {
    // The first -1 lets OpenSSL measure the string, the second appends the entry at the end, and 0
    // starts a new component. The subject therefore follows the order of the calls below.
    X509_NAME_add_entry_by_txt(n, k, MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(v.c_str()), -1, -1, 0);
  };
  campo("CN", cn);
  campo("O", "Confederacao Interestadual das Cooperativas Ligadas ao Sicredi");
  campo("OU", "API PIX Sicredi");
  campo("L", "Porto Alegre");
  campo("ST", "Rio Grande do Sul");
  campo("C", "BR");
  campo("emailAddress", S(edSicrediEmail->text().trimmed()));
  X509_REQ_set_pubkey(req, k);
  // X509_REQ_sign returns the signature's size, or 0 on failure. The request carries the public
  // half of `k` and is signed with its private half, which shows that the sender holds the key.
  const bool ok = X509_REQ_sign(req, k, EVP_sha256()) > 0;
  std::string pem;
  if (ok) {
    BIO *out = BIO_new(BIO_s_mem());
    PEM_write_bio_X509_REQ(out, req);
    pem = ComCRLF(BioTexto(out));
    BIO_free(out);
  }
  // Both are released before the failure is thrown. Setting the public key did not hand `k` over
  // to the request, so it needs its own free.
  X509_REQ_free(req);
  EVP_PKEY_free(k);
  if (!ok) throw Exception(ErroOpenSSL("Falha ao gerar o CSR"));
  mSicrediCSR->setPlainText(Q(pem));
  Gravar(csr, pem, false);
  DefinirValor("Sicredi", "CertificadoCSR", csrNome);
}

void TFrmPix::btItauGerarChaveClick() {
  if (!ItauHabilitado()) return;
  // Showing the page again fills the field with the configured or default path, so the name is not
  // empty below.
  if (edItauGerarChave->text().trimmed().isEmpty()) tsItauGerarChaveCertificadoShow();
  const auto arquivo = Arquivo(edItauGerarChave->text(), "chave privada");
  if (std::filesystem::exists(arquivo) && !Confirmar("A chave já existe, deseja realmente sobreescrecer ?")) return;
  // 2048 bits: a 1024-bit RSA key is no longer considered safe.
  const std::string pem = ComCRLF(NovaChaveRSA(2048));
  mItauChave->setPlainText(Q(pem));
  Gravar(arquivo, pem, true);
  AtualizarIndicadores();
}

// Guard shared by the certificate request and the renewal. The indicators are refreshed first so
// that the flag reflects the present state. If the key is flagged, the user is taken to the page
// where it is configured, outer tabs before inner ones, and the caller must stop on false.
bool TFrmPix::ChaveItauPronta() {
  AtualizarIndicadores();
  if (Sinalizado("Itau", "ArqChavePrivada")) {
    IrPara(tsConfig, pgConfig, pgPSPs);
    pgPSPs->setCurrentWidget(pgItau);
    pgItau->setCurrentWidget(tsItauChaveCertificado);
    pgItauChaveCertificado->setCurrentIndex(0);
    Mensagem("Favor configurar a Chave Privada", true);
    return false;
  }
  return true;
}

void TFrmPix::btItauSolicitarCertificadoClick() {
  if (!ItauHabilitado() || !ChaveItauPronta()) return;
  const QString token = mItauToken->toPlainText().trimmed();
  if (token.isEmpty()) {
    Mensagem("Favor informar o Token temporário", true);
    return;
  }
  ConfigurarVUDiPSPs();
  TVUDiPixCD &cd = Componente();
  TVUDiPSP *anterior = cd.PSP();
  // The component works with Itaú only for this call. The previous PSP is put back on success and
  // on failure, before the answer is processed, so an error while saving can't leave Itaú
  // selected.
  cd.PSP(itau_.get());
  std::string resposta;
  try {
    resposta = itau_->SolicitarCertificado(S(token));
  } catch (...) {
    cd.PSP(anterior);
    throw;
  }
  cd.PSP(anterior);
  // Line ends are reduced to '\n' first; otherwise each piece would keep a trailing '\r'.
  QStringList linhas = Q(resposta).replace("\r\n", "\n").split('\n');
  for (int i = 0; i < linhas.size(); ++i)
    if (linhas[i].contains("Secret")) {
      // The first line containing "Secret" is taken out of the answer, so it reaches neither the
      // memo nor the certificate file. The text after its colon is stored: "Secret: abc" gives
      // "abc". Without a colon, indexOf returns -1 and the whole line is stored. The loop ends
      // here, as removing the line shifts the indexes after it.
      const QString l = linhas.takeAt(i);
      DefinirValor("Itau", "ClientSecret", l.mid(l.indexOf(':') + 1).trimmed());
      break;
    }
  const std::string cert = ComCRLF(S(linhas.join('\n')));
  mItauCertificado->setPlainText(Q(cert));
  // The field is filled directly instead of through tsItauGerarChaveCertificadoShow, which would
  // replace the certificate just received in the memo with the content of the file on disk.
  if (edItauGerarCertificado->text().trimmed().isEmpty()) {
    QString nome = Valor("Itau", "ArqCertificado").trimmed();
    edItauGerarCertificado->setText(Q(NoPrograma(nome.isEmpty() ? QString("ItauCertificado.pem") : nome).string()));
  }
  Gravar(Arquivo(edItauGerarCertificado->text(), "certificado"), cert, false);
  AtualizarIndicadores();
}

void TFrmPix::btItauRenovarCertificadoClick() {
  if (!ItauHabilitado() || !ChaveItauPronta()) return;
  ConfigurarVUDiPSPs();
  TVUDiPixCD &cd = Componente();
  TVUDiPSP *anterior = cd.PSP();
  // Same temporary switch to Itaú as in the request above, undone on both paths.
  cd.PSP(itau_.get());
  std::string cert;
  try {
    cert = ComCRLF(itau_->RenovarCertificado());
  } catch (...) {
    cd.PSP(anterior);
    throw;
  }
  cd.PSP(anterior);
  mItauCertificado->setPlainText(Q(cert));
  // The renewed certificate goes to the file named in its own field, by default apart from the
  // current one. ArqCertificado is not changed here, so the configuration goes on naming the
  // earlier file.
  QString nome = edItauRenovarCertificado->text().trimmed();
  if (nome.isEmpty()) nome = "ItauCertificadoNovo.pem";
  Gravar(Arquivo(nome, "certificado"), cert, false);
}
