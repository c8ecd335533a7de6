// TDFeWebService: service checks, the SOAP 1.2 envelope, saved files, the send with retries and the error log.
#include "dfe/web_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/integrador.h"
#include "dfe/openssl_support.h"
#include "dfe/signature.h"
#include "dfe/ssl.h"
#include "platform/code_page.h"

namespace {

// Length a multiple of 4, at most two "=" at the end, the rest of the Base64 alphabet.
bool Base64BemFormado(const std::string &s) {
  // The empty text is refused here, so EnviarPeloIntegrador hands an empty reply back as it is
  // instead of decoding it.
  if (s.empty() || s.size() % 4 != 0) return false;
  std::size_t fim = s.size();
  int iguais = 0;
  // Counts up to three signs so that one too many can be noticed: "QQ==" stops at 2 and goes on,
  // "Q===" reaches 3 and is rejected below.
  while (fim > 0 && s[fim - 1] == '=' && iguais < 3) {
    --fim;
    ++iguais;
  }
  if (iguais > 2) return false;
  for (std::size_t i = 0; i < fim; ++i) {
    // The cast matters because isalnum is undefined for negative values, which a plain char above
    // 0x7F may have.
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isalnum(c) && c != '+' && c != '/') return false;
  }
  return true;
}

std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Checks the structure: a lead byte followed by its number of continuation bytes. Latin-1 text
// normally fails this: 0xE9 announces two more bytes, and a following "t" is not a continuation
// byte.
bool UTF8Valido(const std::string &s) {
  std::size_t i = 0;
  while ((i = EndOfAscii(s, i)) < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    if (c < 0x80) n = 0;
    else if ((c >> 5) == 6) n = 1;
    else if ((c >> 4) == 14) n = 2;
    else if ((c >> 3) == 30) n = 3;
    else return false;
    // The bound is tested before the byte is read, so a sequence cut off at the end of the text
    // gives false instead of reading past it.
    for (std::size_t k = 1; k <= n; ++k)
      if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

std::string Latin1ParaUTF8(const std::string &s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough. For 0xE9
      // the top bits give 0xC0 | 3 = 0xC3 and the low six give 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string DataDMY(double dias) {
  // Day 25569 is 1970-01-01 in this day count. 45292.5 less 25569 is 19723.5 days, which prints as
  // 01/01/2024; gmtime_r is used so that no further zone shift is applied.
  std::time_t t = static_cast<std::time_t>(std::floor((dias - 25569.0) * 86400.0));
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
  return buf;
}

double AgoraLocal() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  // The zone offset is added so that the result is local wall time in days: at UTC-3 the offset is
  // -10800 seconds, which moves it back by 0.125.
  return (static_cast<double>(t) + static_cast<double>(lt.tm_gmtoff)) / 86400.0 + 25569.0;
}

}  // namespace

std::string ConverterParaUTF8ComDeclaracao(const std::string &texto) {
  // Looks for the encoding in the first 50 bytes, lower-cased so that "UTF-8" matches too. The
  // usual declaration takes 38 bytes. A text that declares UTF-8 is returned unchanged, without
  // checking its bytes.
  std::string head = Minusculas(texto.substr(0, 50));
  auto enc = head.find("encoding");
  if (enc != std::string::npos && head.find("utf-8", enc) != std::string::npos) return texto;
  static const std::string declaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  auto b = ProcurarTextoDFe(texto, "<?");
  // A "<?" without a closing "?>" leaves e at npos, and the text is then treated as having no
  // declaration.
  auto e = b == std::string::npos ? b : texto.find("?>", b);
  if (e != std::string::npos) {
    std::string semDecl = texto;
    semDecl.erase(b, e + 2 - b);
    // Recoding happens after the validity test because converting text that is already UTF-8 would
    // encode its accented letters twice.
    if (!UTF8Valido(semDecl)) return declaracao + Latin1ParaUTF8(semDecl);
    semDecl.insert(0, declaracao);
    return semDecl;
  }
  // A text without a declaration is copied once, behind the new one.
  if (!UTF8Valido(texto)) return declaracao + Latin1ParaUTF8(texto);
  std::string out;
  out.reserve(declaracao.size() + texto.size());
  out.append(declaracao).append(texto);
  return out;
}

TDFeWebService::TDFeWebService(TDFeWebServiceAmbiente &AOwner) : FPDFeOwner(AOwner) {
  FPSoapVersion = "soap12";
  FPSoapEnvelopeAtributtes =
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";
  FPHeaderElement = "nfeCabecMsg";
  FPBodyElement = "nfeDadosMsg";
  FPValidateReturnCode = true;
  TDFeWebService::Clear();
}

// Drops the message, the replies and the text of the last call. The URL, service, action, envelope
// and file names are not touched here.
void TDFeWebService::Clear() {
  FPDadosMsg.clear();
  FPRetornoWS.clear();
  FPRetWS.clear();
  FPMsg.clear();
}

void TDFeWebService::FazerLog(const std::string &Msg, bool &Tratado) {
  // Set before the handler is asked, so with no handler or an empty message the caller sees false
  // and goes on to throw.
  Tratado = false;
  if (!Msg.empty() && FPDFeOwner.OnGerarLog) FPDFeOwner.OnGerarLog(Msg, Tratado);
}

// Logs first and throws afterwards unless the log handler sets tratado. In that case it returns
// normally, so code after a LevantarExcecao call must be able to run.
void TDFeWebService::GerarException(const std::string &Msg, const std::exception *E) {
  std::string texto = Msg;
  if (E) texto = Msg.empty() ? std::string(E->what()) : Msg + "\r\n" + E->what();
  bool tratado = false;
  FazerLog("ERRO: " + texto, tratado);
  if (!tratado) throw EVUDiDFeException(texto);
}

bool TDFeWebService::Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML, bool ConteudoEhUTF8) {
  if (NomeArquivo.empty()) throw EVUDiDFeException("Nome de arquivo não informado");
  std::filesystem::path destino(NomeArquivo);
  // PathSalvar applies to bare file names; a name that carries its own folder keeps it.
  if (!destino.has_parent_path() && !FPDFeOwner.PathSalvar.empty()) destino = std::filesystem::path(FPDFeOwner.PathSalvar) / destino;
  std::error_code ec;
  // An error here is not reported on the spot: if the folder is still missing, opening the file
  // below fails and raises the exception.
  if (destino.has_parent_path()) std::filesystem::create_directories(destino.parent_path(), ec);
  std::ofstream out(destino, std::ios::binary | std::ios::trunc);
  if (!out) throw EVUDiDFeException("Erro ao salvar.\r\n" + destino.string());
  out << (ConteudoEhUTF8 ? ConteudoXML : ConverterParaUTF8ComDeclaracao(ConteudoXML));
  return static_cast<bool>(out);
}

void TDFeWebService::RegistrarMensagem(const std::string &Msg, bool Exibir) {
  if (Msg.empty()) return;
  bool tratado = false;
  FazerLog(Msg, tratado);
  if (!tratado && Exibir && FPDFeOwner.Visualizar && FPDFeOwner.MostrarMensagem) FPDFeOwner.MostrarMensagem(Msg);
}

void TDFeWebService::LevantarExcecao(const std::string &Msg, const std::exception *E) { GerarException(Msg, E); }

// Clear comes first, then the URL and the service are filled by the overrides and tested. The base
// versions of both overrides raise an error, so a concrete service has to supply them.
void TDFeWebService::VerificarServico() {
  Clear();
  DefinirURL();
  if (FPURL.empty()) LevantarExcecao("URL não definida para: " + ClassName());
  DefinirServicoEAction();
  if (FPServico.empty()) LevantarExcecao("Servico não definido para: " + ClassName());
  if (FPSoapAction.empty()) LevantarExcecao("SoapAction não definido para: " + ClassName());
  // "*" is how a service says that its action is empty on purpose: it passes the test above and is
  // then removed.
  if (FPSoapAction == "*") FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction() {
  FPServico.clear();
  FPSoapAction.clear();
  LevantarExcecao("DefinirServicoEAction não implementado para: " + ClassName());
}

void TDFeWebService::DefinirURL() { LevantarExcecao("DefinirURL não implementado para: " + ClassName()); }

void TDFeWebService::DefinirDadosMsg() {
  FPDadosMsg.clear();
  LevantarExcecao("DefinirDadosMsg não implementado para: " + ClassName());
}

// FPDadosMsg goes in as it stands, without escaping, so it must be an XML fragment with no
// declaration of its own. FPServico becomes the namespace of both the header and the body element.
void TDFeWebService::MontarEnvelopeSoap() {
  const std::string &v = FPSoapVersion;
  std::string s = "<" + v + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
  // With no header element MontarCabecalho is not called, so such a service need not override
  // GerarVersaoDadosSoap, whose base version raises an error.
  if (!FPHeaderElement.empty()) {
    s += "<" + v + ":Header>";
    s += "<" + FPHeaderElement + " xmlns=\"" + FPServico + "\">";
    s += MontarCabecalho();
    s += "</" + FPHeaderElement + ">";
    s += "</" + v + ":Header>";
  }
  s += "<" + v + ":Body>";
  s += "<" + FPBodyElement + " xmlns=\"" + FPServico + "\">";
  s += FPDadosMsg;
  s += "</" + FPBodyElement + ">";
  s += "</" + v + ":Body>";
  s += "</" + v + ":Envelope>";
  FPEnvelopeSoap = s;
}

void TDFeWebService::SalvarEnvio() {
  if (FPArqEnv.empty()) return;
  // Taken once so that the message and its envelope get the same timestamp in their names.
  std::string p = PrefixoArquivo();
  // A signed message is passed as already UTF-8 and written byte for byte, since recoding it could
  // change the content the signature covers.
  if (FPDFeOwner.GeralSalvar) Gravar(p + "-" + FPArqEnv + ".xml", FPDadosMsg, ContemAssinatura(FPDadosMsg));
  if (FPDFeOwner.WebServicesSalvar)
    Gravar(p + "-" + FPArqEnv + "-soap.xml", FPEnvelopeSoap, ContemAssinatura(FPEnvelopeSoap));
}

void TDFeWebService::SalvarResposta() {
  if (FPArqResp.empty()) return;
  std::string p = PrefixoArquivo();
  if (FPDFeOwner.GeralSalvar) Gravar(p + "-" + FPArqResp + ".xml", FPRetWS, true);
  if (FPDFeOwner.WebServicesSalvar) Gravar(p + "-" + FPArqResp + "-soap.xml", FPRetornoWS, true);
}

void TDFeWebService::EnviarEnvelope() {
  FPRetWS.clear();
  FPRetornoWS.clear();
  TDFeSSL *ssl = FPDFeOwner.SSL;
  if (ssl && FPDFeOwner.VerificarValidade &&
      (!ssl->NumeroSerie().empty() || !ssl->DadosPFX().empty() || !ssl->ArquivoPFX().empty())) {
    double venc = ssl->CertDataVenc();
    if (AgoraLocal() > venc) throw EVUDiDFeException("Data de Validade do Certificado já expirou: " + DataDMY(venc));
  }
  // Conversion is limited to unsigned XML envelopes; a missing MIME type counts as XML. It stands
  // before the loop, so every retry sends the same text.
  if ((FPMimeType.empty() || Minusculas(FPMimeType).find("xml") != std::string::npos) && !FPEnvelopeSoap.empty() &&
      !ContemAssinatura(FPEnvelopeSoap))
    FPEnvelopeSoap = ConverterParaUTF8ComDeclaracao(FPEnvelopeSoap);

  bool retentar;
  // Runs again when OnTransmitError sets retentar. There is no limit on attempts here, so the
  // handler has to stop asking at some point.
  do {
    retentar = false;
    bool tratado = false;
    int httpCode = 0, erroInterno = 0;
    FPRetWS.clear();
    FPRetornoWS.clear();
    try {
      if (FPDFeOwner.OnTransmit) {
        FPDFeOwner.OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS, httpCode, erroInterno);
        if (erroInterno != 0) throw EVUDiDFeException("Erro ao Transmitir");
      } else if (FPDFeOwner.Integrador) {
        FPRetornoWS = EnviarPeloIntegrador(*FPDFeOwner.Integrador, FPEnvelopeSoap);
      } else {
        if (!ssl) throw EVUDiDFeException("Erro ao Transmitir");
        try {
          FPRetornoWS = ssl->Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPAuthorizationHeader, FPValidateReturnCode);
        } catch (...) {
          // The codes are fetched before rethrowing because the outer catch passes them to
          // OnTransmitError and tests for the timeout.
          httpCode = ssl->HTTPResultCode();
          erroInterno = ssl->InternalErrorCode();
          throw;
        }
        httpCode = ssl->HTTPResultCode();
        erroInterno = ssl->InternalErrorCode();
      }
    } catch (const std::exception &) {
      if (FPDFeOwner.OnTransmitError)
        FPDFeOwner.OnTransmitError(httpCode, erroInterno, FPURL, FPEnvelopeSoap, FPSoapAction, retentar, tratado);
      // Tested ahead of retentar, so this code ends the loop even when the handler asked for
      // another attempt.
      if (erroInterno == 10060) throw EVUDiDFeExceptionTimeOut("Connection Time Out");
      // When the handler sets tratado without a retry, the method returns normally and the caller
      // goes on with whatever reply the attempt stored, possibly none.
      if (!retentar && !tratado) throw;
    }
  } while (retentar);
}

std::string TDFeWebService::EnviarPeloIntegrador(TVUDiIntegrador &integrador, const std::string &envelope) {
  std::string b64 = EncodeBase64(envelope);
  auto &params = integrador.Parametros;
  bool achou = false;
  // Overwrites a "dados=" line left by an earlier call, so the command does not carry an old
  // envelope beside the new one; other parameters stay.
  for (auto &l : params)
    if (l.rfind("dados=", 0) == 0) {
      l = "dados=" + b64;
      achou = true;
    }
  if (!achou) params.push_back("dados=" + b64);
  integrador.Enviar(true);
  const auto &r = integrador.Respostas();
  if (r.size() >= 7) {
    std::string retorno = r[6];
    std::string decodificado;
    // A reply in plain XML fails the alphabet test at its first "<" and is returned as received.
    if (Base64BemFormado(retorno) && DecodeBase64(retorno, decodificado)) return decodificado;
    return retorno;
  }
  // A reply of three to six lines has no seventh line to return, so its third line becomes the
  // error text.
  if (r.size() >= 3) throw EVUDiDFeException(r[2]);
  throw EVUDiDFeException("Resposta do Integrador inválida");
}

bool TDFeWebService::TratarResposta() {
  LevantarExcecao("TratarResposta não implementado para: " + ClassName());
  return false;
}

void TDFeWebService::ConferirRetornoWS() {
  if (FPRetWS.empty())
    throw EVUDiDFeException("Erro ao obter resposta do webservice." + (FPRetornoWS.empty() ? "" : "\r\n" + FPRetornoWS));
}

std::string TDFeWebService::NameSpaceWsdl() { return FPDFeOwner.NameSpaceURI + "/wsdl/"; }

void TDFeWebService::AssinarDadosMsg(const std::string &ConteudoXML, const std::string &docElement,
                                     const std::string &infElement, const std::string &MsgErro,
                                     const std::string &SignatureNode, const std::string &SelectionNamespaces,
                                     const std::string &IdSignature) {
  try {
    FPDadosMsg = FPDFeOwner.SSL->Assinar(ConteudoXML, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
  } catch (const std::exception &e) {
    // No exception pointer is passed, because e.what() is already part of the message and
    // GerarException would append it again.
    LevantarExcecao(MsgErro + (MsgErro.empty() ? "" : "\r\n") + e.what());
  }
}

std::string TDFeWebService::MontarCabecalho() { return MontarTagCUF() + GerarVersaoDadosSoap(); }

std::string TDFeWebService::GerarVersaoDadosSoap() {
  LevantarExcecao("GerarVersaoDadosSoap não implementado para: " + ClassName());
  return "";
}

std::string TDFeWebService::MontarTagCUF() { return "<cUF>" + FPDFeOwner.UFCodigo + "</cUF>"; }

std::string TDFeWebService::PrefixoArquivo() {
  std::time_t t = std::time(nullptr);
  std::tm lt{};
  localtime_r(&t, &lt);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &lt);
  return buf;
}

// Runs one call from start to end: check the service, build the message and envelope, save them,
// send, interpret the reply, log and save it. Derived services change the steps through the
// virtual methods, not the order.
bool TDFeWebService::Executar() {
  RegistrarMensagem("Inicio " + ClassName(), false);
  VerificarServico();
  // The destructor calls EncerrarChamada however the method is left from here on, by return or by
  // exception. A failure in VerificarServico comes earlier and does not trigger it.
  struct Encerrar {
    TDFeWebService *ws;
    ~Encerrar() { ws->EncerrarChamada(); }
  } encerrar{this};

  DefinirDadosMsg();
  if (FPDFeOwner.Integrador) DefinirParametros();
  MontarEnvelopeSoap();
  SalvarEnvio();

  bool result = false;
  try {
    EnviarEnvelope();
    try {
      result = TratarResposta();
    } catch (...) {
      // The log and the saved reply come before the rethrow, so a reply that could not be
      // interpreted is still kept for inspection.
      RegistrarMensagem(MontarMsgLog(), true);
      SalvarResposta();
      throw;
    }
    RegistrarMensagem(MontarMsgLog(), true);
    SalvarResposta();
  } catch (const EVUDiDFeException &e) {
    // If the log handler marks the error as treated, Executar returns result as it stands: false
    // when sending or interpreting failed, but TratarResposta's own value when the failure came
    // later, while saving.
    bool tratado = false;
    FazerLog(std::string("ERRO: ") + e.what(), tratado);
    if (!tratado) throw;
  } catch (const std::exception &e) {
    result = false;
    LevantarExcecao(MontarMsgErro(e), &e);
  }
  return result;
}
