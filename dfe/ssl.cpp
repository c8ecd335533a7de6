// TDFeSSL: the plug-in table, exclusive certificate sources, the masked password, sign, send, validate, hash.
#include "dfe/ssl.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "dfe/dfe_exception.h"
#include "dfe/https_openssl.h"
#include "dfe/https_winhttp.h"
#include "dfe/openssl_crypt.h"
#include "dfe/openssl_support.h"
#include "dfe/wincrypt.h"
#include "dfe/ssl_send_thread.h"
#include "dfe/xml_sign_libxml2.h"
#include "dfe/xml_sign_msxml.h"
#include "dfe/xml_sign_xmlsec.h"
#include "platform/database_files.h"
#include "dfe/dfe_text.h"

#include <openssl/evp.h>

namespace {

std::string Hexa(const std::string &bytes) {
  static const char *d = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps bytes above 127 from becoming negative indexes; the byte 0xAF gives
  // "AF".
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

std::string Saida(const std::string &bin, TSSLHashOutput modo) {
  switch (modo) {
    case TSSLHashOutput::outHexa: return Hexa(bin);
    case TSSLHashOutput::outBase64: return TrimDFe(EncodeBase64(bin));
    case TSSLHashOutput::outBinary: return bin;
  }
  return bin;
}

// The last line gets its line break too, and the hash covers it: "a" and "b" become the six bytes
// "a\r\nb\r\n".
std::string TextoDaLista(const std::vector<std::string> &lista) {
  std::string out;
  for (const auto &l : lista) out += l + "\r\n";
  return out;
}

// A certificate comes from one source at a time. True when the source took a new, non-empty value: then the
// others named are cleared and the loaded certificate must go.
bool TrocarOrigem(std::string &origem, const std::string &valor, std::string guardado,
                  std::initializer_list<std::string *> outras) {
  // The comparison is with the form kept in the field. An empty value clears only this source: the
  // others and the loaded certificate stay as they are.
  if (valor == origem) return false;
  origem = std::move(guardado);
  if (valor.empty()) return false;
  for (std::string *o : outras) o->clear();
  return true;
}

// The size check both hash entry points make before reading; the stream is left at its start.
void ValidarStream(std::istream *AStream) {
  if (!AStream) throw EVUDiDFeException("Stream inválido");
  // Clearing the state first lets a stream already read to its end be positioned again. A stream
  // that cannot be positioned reports -1 and is refused below as empty.
  AStream->clear();
  AStream->seekg(0, std::ios::end);
  auto size = AStream->tellg();
  AStream->seekg(0);
  if (size <= 0) throw EVUDiDFeException("Stream vazio");
}

}  // namespace

// The value is the index into the table, so the names must stand in the order of the enumeration.
std::string SSLTypeToStr(TSSLType value) {
  static const char *names[] = {"LT_all", "LT_SSLv2", "LT_SSLv3", "LT_TLSv1", "LT_TLSv1_1", "LT_TLSv1_2", "LT_TLSv1_3", "LT_SSHv2"};
  return names[static_cast<int>(value)];
}

// Indexed by the enumeration value as well. CalcHMAC looks these names up in OpenSSL, so their
// spelling matters beyond display.
std::string SSLDgstToName(TSSLDgst value) {
  static const char *names[] = {"md2", "md4", "md5", "rmd160", "sha", "sha1", "sha256", "sha512"};
  return names[static_cast<int>(value)];
}

// Clear also creates the base plug-ins, so the methods can use the three pointers without choosing
// a library first.
TDFeSSL::TDFeSSL() { Clear(); }

// The abandoned threads go first, since each was created with a pointer to this object; the
// certificate and the plug-ins follow.
TDFeSSL::~TDFeSSL() {
  LiberarThreadsAbandonadas(true);
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

// Password and mask key are emptied together, as one is unreadable without the other. The library
// fields are set directly, not through their setters, because the plug-ins are replaced just
// below.
void TDFeSSL::Clear() {
  FURLPFX.clear();
  FArquivoPFX.clear();
  FDadosPFX.clear();
  FNameSpaceURI.clear();
  FNumeroSerie.clear();
  FProxyHost.clear();
  FProxyPass.clear();
  FProxyPort.clear();
  FProxyUser.clear();
  FSenha.clear();
  FK.clear();
  FCABundle.clear();
  FSSLType = TSSLType::LT_TLSv1_2;
  FSSLDgst = TSSLDgst::dgstSHA1;
  FStoreLocation = TSSLStoreLocation::slCurrentUser;
  FStoreName = "My";
  FTimeOut = 5000;
  FTimeOutPorThread = false;
  FUseCertificateHTTP = true;
  FAntesDeAssinar = nullptr;
  FSSLCryptLib = TSSLCryptLib::cryNone;
  FSSLHttpLib = TSSLHttpLib::httpNone;
  FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  // The old plug-in must release its certificate before the assignment below destroys it.
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(this);
  FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
  FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
}

// The new plug-in is built before the old one is touched, so a constructor that raises leaves the
// current one working. The loaded certificate goes with the old plug-in, but the source fields
// stay, so it can be loaded again through the new one.
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v) {
  if (v == FSSLCryptLib) return;
  std::unique_ptr<TDFeSSLCryptClass> novo;
  switch (v) {
    case TSSLCryptLib::cryOpenSSL: novo = std::make_unique<TDFeOpenSSL>(this); break;
    case TSSLCryptLib::cryCapicom: novo = std::make_unique<TDFeCapicom>(this); break;
    case TSSLCryptLib::cryWinCrypt: novo = std::make_unique<TDFeWinCrypt>(this); break;
    case TSSLCryptLib::cryNone: novo = std::make_unique<TDFeSSLCryptClass>(this); break;
  }
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
  FSSLCryptClass = std::move(novo);
  FSSLCryptLib = v;
}

// Choosing the same library again returns at once and keeps the current transport with its state.
// The certificate belongs to the crypto plug-in and is not unloaded here.
void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v) {
  if (v == FSSLHttpLib) return;
  std::unique_ptr<TDFeSSLHttpClass> novo;
  switch (v) {
    case TSSLHttpLib::httpOpenSSL: novo = std::make_unique<TDFeHttpOpenSSL>(this); break;
    // The plug-in reads the choice to pick its transport.
    case TSSLHttpLib::httpWinINet:
    case TSSLHttpLib::httpWinHttp: FSSLHttpLib = v; novo = std::make_unique<TDFeHttpWinHttp>(this); break;
    case TSSLHttpLib::httpIndy: novo = std::make_unique<TDFeHttpIndy>(this); break;
    case TSSLHttpLib::httpNone: novo = std::make_unique<TDFeSSLHttpClass>(this); break;
  }
  FSSLHttpClass = std::move(novo);
  FSSLHttpLib = v;
}

// Only the signer is exchanged; certificate and transport stay as they are.
void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v) {
  if (v == FSSLXmlSignLib) return;
  std::unique_ptr<TDFeSSLXmlSignClass> novo;
  switch (v) {
    case TSSLXmlSignLib::xsXmlSec: novo = std::make_unique<TDFeSSLXmlSignXmlSec>(this); break;
    case TSSLXmlSignLib::xsMsXml: novo = std::make_unique<TDFeSSLXmlSignMsXml>(this); break;
    case TSSLXmlSignLib::xsMsXmlCapicom: novo = std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(this); break;
    case TSSLXmlSignLib::xsLibXml2: novo = std::make_unique<TDFeSSLXmlSignLibXml2>(this); break;
    case TSSLXmlSignLib::xsNone: novo = std::make_unique<TDFeSSLXmlSignClass>(this); break;
  }
  FSSLXmlSignClass = std::move(novo);
  FSSLXmlSignLib = v;
}

// Gives the caller a transport of its own, of the chosen kind, leaving FSSLHttpClass untouched.
// Its cases must match those of SetSSLHttpLib, or the two ways of sending would use different
// transports.
std::unique_ptr<TDFeSSLHttpClass> TDFeSSL::CriarHttpClass() {
  switch (FSSLHttpLib) {
    case TSSLHttpLib::httpOpenSSL: return std::make_unique<TDFeHttpOpenSSL>(this);
    case TSSLHttpLib::httpWinHttp:
    case TSSLHttpLib::httpWinINet: return std::make_unique<TDFeHttpWinHttp>(this);
    case TSSLHttpLib::httpIndy: return std::make_unique<TDFeHttpIndy>(this);
    case TSSLHttpLib::httpNone: break;
  }
  return std::make_unique<TDFeSSLHttpClass>(this);
}

void TDFeSSL::SetArquivoPFX(const std::string &v) {
  // The download address stays: the file is where the download is kept.
  if (TrocarOrigem(FArquivoPFX, v, v, {&FNumeroSerie, &FDadosPFX})) DescarregarCertificado();
}

// PFX bytes exclude every other source, including the file and address pair that may stand
// together.
void TDFeSSL::SetDadosPFX(const std::string &v) {
  if (TrocarOrigem(FDadosPFX, v, v, {&FArquivoPFX, &FURLPFX, &FNumeroSerie})) DescarregarCertificado();
}

// The file path is kept, because address and file work as a pair: the file is where the download
// goes.
void TDFeSSL::SetURLPFX(const std::string &v) {
  if (TrocarOrigem(FURLPFX, v, v, {&FNumeroSerie, &FDadosPFX})) DescarregarCertificado();
}

// Gives serial numbers one form for storing: "1a 2b" becomes "1A2B".
std::string TDFeSSL::LimparNumeroSerie(const std::string &v) {
  std::string limpo;
  for (char c : v)
    if (c != ' ') limpo += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return TrimDFe(limpo);
}

void TDFeSSL::SetNumeroSerie(const std::string &v) {
  if (TrocarOrigem(FNumeroSerie, v, LimparNumeroSerie(v), {&FArquivoPFX, &FDadosPFX, &FURLPFX}))
    DescarregarCertificado();
}

// Sets both fields without the exclusion rules of the setters and without unloading the
// certificate, so the pair can be put back while a certificate stays in use.
void TDFeSSL::RestaurarOrigemPFX(const std::string &arquivo, const std::string &url) {
  FArquivoPFX = arquivo;
  FURLPFX = url;
}

// Builds nine digits from local hour, minute, second and millisecond: 14:05:09.007 gives
// "140509007". The result is never empty, so Mascarar does change the value.
std::string TDFeSSL::ChaveDoMomento() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d%03d", lt.tm_hour, lt.tm_min, lt.tm_sec, ms);
  return buf;
}

// Applying it twice with the same key restores the value: 'A' (0x41) with key '1' (0x31) gives
// 0x70, and 0x70 with 0x31 gives 0x41 again. This holds for values without zero bytes.
std::string TDFeSSL::Mascarar(const std::string &valor, const std::string &chave) {
  if (chave.empty() || valor.empty()) return valor;
  std::string out = valor;
  for (std::size_t i = 0; i < out.size(); ++i) {
    char k = chave[i % chave.size()];
    // A byte equal to its key character is left alone, as XOR would turn it into a zero byte; on
    // the way back it is equal again and stays.
    if (out[i] != k) out[i] = static_cast<char>(out[i] ^ k);
  }
  return out;
}

std::string TDFeSSL::Senha() const { return Mascarar(FSenha, FK); }

void TDFeSSL::SetSenha(const std::string &v) {
  // Masking the new value with the current key allows a comparison without unmasking the old one;
  // the same password keeps the certificate loaded.
  if (!FK.empty() && Mascarar(v, FK) == FSenha) return;
  // The key must change before the masking, since Senha() reads FSenha with whatever FK holds.
  FK = ChaveDoMomento();
  FSenha = Mascarar(v, FK);
  DescarregarCertificado();
}

std::string TDFeSSL::Assinar(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                             const std::string &SignatureNode, const std::string &SelectionNamespaces,
                             const std::string &IdSignature, const std::string &IdAttr, const std::string &IdSignatureValue) {
  std::string declaracao;
  // The declaration is remembered only for documents that declare UTF-8; for others the signer's
  // output is returned as it comes.
  if (TDFeSSLXmlSignClass::DeclaraUTF8(ConteudoXML)) {
    auto b = ConteudoXML.find("<?");
    auto e = b == std::string::npos ? b : ConteudoXML.find("?>", b);
    if (e != std::string::npos) declaracao = ConteudoXML.substr(b, e + 2 - b);
  }
  // The hook works on a copy. If it changes the text, that text is taken as the signed document
  // and the signing plug-in is not called.
  if (FAntesDeAssinar) {
    std::string copia = ConteudoXML;
    FAntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
    if (copia != ConteudoXML) return copia;
  }
  std::string assinado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                                   IdSignature, IdAttr, IdSignatureValue);
  // The signer may drop or rewrite the declaration, so the original one is put back. C14N leaves
  // the XML declaration out, so this does not alter what was signed.
  if (!declaracao.empty()) {
    auto b = assinado.find("<?");
    auto e = b == std::string::npos ? b : assinado.find("?>", b);
    if (b == std::string::npos || e == std::string::npos)
      assinado = declaracao + assinado;
    else if (assinado.substr(b, e + 2 - b) != declaracao)
      assinado = assinado.substr(0, b) + declaracao + assinado.substr(e + 2);
  }
  return assinado;
}

std::string TDFeSSL::Enviar(std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                            const std::string &AMimeType, const std::string &AAuthorizationHeader, bool AValidateReturnCode) {
  // Emptied at the start so that a refusal from an earlier send is not read as belonging to this
  // one.
  FRecusa.clear();
  try {
    if (FUseCertificateHTTP) CarregarCertificadoSeNecessario();
    std::string mime = AMimeType.empty() ? "application/soap+xml; charset=utf-8" : AMimeType;
    if (!FTimeOutPorThread) {
      // FSSLHttpClass holds request and response state, so sends through it run one at a time.
      std::lock_guard<std::mutex> lock(FHttpSendCriticalSection);
      return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader, AValidateReturnCode);
    }
    return EnviarPorThread(ConteudoXML, AURL, ASoapAction, mime);
  } catch (const EDatabaseFileRefused &e) {
    // The layers above word their own failures over it; the caller reads it on the facade, as it was raised.
    FRecusa = e.what();
    throw;
  }
}

std::string TDFeSSL::EnviarPorThread(const std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                                     const std::string &AMimeType) {
  LiberarThreadsAbandonadas(false);
  // The limit counts whole seconds: 5000 gives 5, and 5999 also gives 5. The steady clock keeps
  // changes of the system time from shortening or stretching the wait.
  auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(FTimeOut / 1000);
  auto thread = std::make_shared<TDFeSendThread>(this, ConteudoXML, AURL, ASoapAction, AMimeType);
  while (!thread->Done()) {
    if (std::chrono::steady_clock::now() > prazo) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::string result = thread->Response();
  std::string erro = thread->ExceptMessage();
  if (!thread->Done()) {
    // Abandoned, not killed: it ends when the transport honours the abort, and is freed then.
    thread->Abort();
    // The list keeps a reference, so the thread object outlives this method; a later send drops it
    // once it is done.
    FAbandonadas.push_back(thread);
  }
  // The order matters: a refusal keeps its own exception type, which Enviar catches to fill
  // FRecusa. Other errors come next, and an empty response without an error counts as a timeout.
  if (thread->Recusada()) throw EDatabaseFileRefused(erro);
  if (!erro.empty()) throw EVUDiDFeException("Erro na thread de envio: " + erro);
  if (result.empty()) throw EVUDiDFeException("Timeout - Não foi possível obter a resposta do servidor");
  return result;
}

// With false, only threads already done are dropped, so a new send is not held up by old ones.
// With true the whole list goes, as the destructor needs.
void TDFeSSL::LiberarThreadsAbandonadas(bool esperar) {
  if (esperar) {
    FAbandonadas.clear();
    return;
  }
  FAbandonadas.erase(std::remove_if(FAbandonadas.begin(), FAbandonadas.end(), [](const auto &t) { return t->Done(); }),
                     FAbandonadas.end());
}

void TDFeSSL::HTTPMethod(const std::string &AMethod, const std::string &AURL) { FSSLHttpClass->HTTPMethod(AMethod, AURL); }

std::string TDFeSSL::HTTPGet(const std::string &AURL) {
  // Clears the transport first, so nothing of an earlier request is left in this one.
  FSSLHttpClass->Clear();
  FSSLHttpClass->HTTPMethod("GET", AURL);
  return FSSLHttpClass->DataResp();
}

std::string TDFeSSL::HTTPPost(const std::string &ADataToSend, const std::string &AURL) {
  FSSLHttpClass->Clear();
  // Filled after Clear and before the request; the other way round the body could be lost.
  FSSLHttpClass->DataReq() = ADataToSend;
  FSSLHttpClass->HTTPMethod("POST", AURL);
  return FSSLHttpClass->DataResp();
}

// A missing schema name or file raises, while the outcome of the validation itself comes back as
// the result and MsgErro.
bool TDFeSSL::Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) {
  MsgErro.clear();
  if (ArqSchema.empty()) throw EVUDiDFeException("Arquivo de Schema não especificado");
  std::error_code ec;
  // The overload with an error code returns false for an unreadable path instead of raising its
  // own exception, so the message below is used.
  if (!std::filesystem::is_regular_file(ArqSchema, ec))
    throw EVUDiDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
  return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro, const std::string &infElement,
                                  const std::string &SignatureNode, const std::string &SelectionNamespaces,
                                  const std::string &IdSignature, const std::string &IdAttr) {
  MsgErro.clear();
  return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode, SelectionNamespaces,
                                               IdSignature, IdAttr);
}

// The other CalcHash forms and CalcHashArquivo end here, so empty input raises for all of them.
// The plug-in returns raw bytes, and only Saida gives them the requested form.
std::string TDFeSSL::CalcHash(std::istream *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
  ValidarStream(AStream);
  return Saida(FSSLCryptClass->CalcHash(*AStream, Digest, Assina), ModoSaida);
}

std::string TDFeSSL::CalcHash(const std::string &BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
  std::istringstream in(BinaryString);
  return CalcHash(&in, Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHash(const std::vector<std::string> &AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
  return CalcHash(TextoDaLista(AStringList), Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string &NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
  // Binary mode keeps line ends untranslated, so the hash covers the bytes as stored.
  std::ifstream in(NomeArquivo, std::ios::binary);
  if (!in) throw EVUDiDFeException("Arquivo: " + NomeArquivo + " não encontrado");
  return CalcHash(&in, Digest, ModoSaida, Assina);
}

// Hash goes to the plug-in as given; no hexadecimal or Base64 form is undone here.
bool TDFeSSL::ValidarHash(std::istream *AStream, TSSLDgst Digest, const std::string &Hash, bool Assinado) {
  ValidarStream(AStream);
  if (Hash.empty()) throw EVUDiDFeException("Hash vazio");
  return FSSLCryptClass->ValidarHash(*AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::string &SourceString, TSSLDgst Digest, const std::string &Hash, bool Assinado) {
  std::istringstream in(SourceString);
  return ValidarHash(&in, Digest, Hash, Assinado);
}

// Joins the lines just as CalcHash does, so a hash made from a list can be checked against the
// same list.
bool TDFeSSL::ValidarHash(const std::vector<std::string> &AStringList, TSSLDgst Digest, const std::string &Hash,
                          bool Assinado) {
  return ValidarHash(TextoDaLista(AStringList), Digest, Hash, Assinado);
}

// Computes HMAC as H((K xor opad) + H((K xor ipad) + text)) and returns raw bytes. An empty text
// is accepted, since the pad block before it keeps the stream from being empty.
std::string TDFeSSL::CalcHMAC(const std::string &BinaryString, const std::string &AKey, TSSLDgst Digest) {
  // Each digest's own block: 128 bytes for SHA-512, 64 for the others offered here.
  std::size_t bloco = 64;
  if (const EVP_MD *md = EVP_get_digestbyname(SSLDgstToName(Digest).c_str())) bloco = static_cast<std::size_t>(EVP_MD_get_block_size(md));
  std::string chave = AKey;
  // Long keys are hashed before the resize, which would otherwise cut them. With SHA-256, a
  // 65-byte key becomes 32 bytes and is filled with zeros to 64, while a 64-byte key is used as it
  // is.
  if (chave.size() > bloco) chave = CalcHash(chave, Digest, TSSLHashOutput::outBinary, false);
  chave.resize(bloco, '\0');
  std::string ipad(bloco, '\x36'), opad(bloco, '\x5C');
  for (std::size_t i = 0; i < bloco; ++i) {
    ipad[i] = static_cast<char>(ipad[i] ^ chave[i]);
    opad[i] = static_cast<char>(opad[i] ^ chave[i]);
  }
  // The inner digest must stay binary; its hexadecimal or Base64 text would give a different HMAC.
  std::string interno = CalcHash(ipad + BinaryString, Digest, TSSLHashOutput::outBinary, false);
  return CalcHash(opad + interno, Digest, TSSLHashOutput::outBinary, false);
}

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }

void TDFeSSL::CarregarCertificadoSeNecessario() {
  if (!CertificadoLido()) CarregarCertificado();
}

// Only the loaded certificate goes; source fields and password stay, so it can be loaded again.
void TDFeSSL::DescarregarCertificado() {
  if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado() {
  std::string serie = FSSLCryptClass->SelecionarCertificado();
  if (!serie.empty()) {
    // Storing the serial number clears the PFX sources and unloads the old certificate, so the
    // load that follows uses the chosen one. An empty selection skips both steps.
    SetNumeroSerie(serie);
    CarregarCertificado();
  }
  return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string &DadosX509Base64) {
  // Unloads before looking at the argument, so empty data returns false with no certificate
  // loaded.
  DescarregarCertificado();
  if (DadosX509Base64.empty()) return false;
  return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void *TDFeSSL::CertContextWinApi() {
  CarregarCertificadoSeNecessario();
  return FSSLCryptClass->CertContextWinApi();
}

// Compares only when both sides have 14 digits; a document with a CPF, or a certificate without a
// CNPJ, passes without a check.
void TDFeSSL::ValidarCNPJCertificado(const std::string &CNPJDocumento) {
  std::string doc = SomenteDigitos(CNPJDocumento);
  if (doc.size() != 14) return;
  std::string cert = SomenteDigitos(CertCNPJ());
  if (cert.size() != 14) return;
  if (!CNPJValido(doc)) throw EVUDiDFeException("Erro CNPJ Documento: CNPJ inválido");
  // The first eight digits identify the company and the next four the branch, so a certificate
  // serves all branches: 11222333000181 and 11222333000262 share 11222333.
  if (doc.substr(0, 8) != cert.substr(0, 8))
    throw EVUDiDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}
