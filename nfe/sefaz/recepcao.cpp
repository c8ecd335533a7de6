// TNFeRecepcao: the enviNFe batch (plain or gzip+Base64), its asynchronous receipt or synchronous protocol.
#include <openssl/evp.h>
#include <zlib.h>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/integrador.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"

namespace {

// Written as the default namespace of the enviNFe element that DefinirDadosMsg builds.
const char *const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Compresses in one deflate call. The output buffer is sized from deflateBound plus spare room, so
// Z_FINISH is expected to end with Z_STREAM_END; another result raises. deflateEnd runs before
// that test, so the zlib state is released on the failing path too.
std::string Gzip(const std::string &dados) {
  z_stream z{};
  // Adding 16 to the 15 window bits makes zlib write a gzip header and trailer instead of the zlib
  // ones.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw EVUDiNFeException("Falha ao compactar o lote");
  std::string out(deflateBound(&z, dados.size()) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(dados.data()));
  z.avail_in = static_cast<uInt>(dados.size());
  z.next_out = reinterpret_cast<Bytef *>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw EVUDiNFeException("Falha ao compactar o lote");
  return out;
}

std::string Base64(const std::string &dados) {
  // Base64 gives 4 characters for each 3 bytes begun, and EVP_EncodeBlock also writes a closing
  // NUL, hence the extra 1. For 5 bytes the buffer is 4 * (7 / 3) + 1 = 9; the call returns 8 and
  // the resize drops the NUL.
  std::string out(4 * ((dados.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()),
                                reinterpret_cast<const unsigned char *>(dados.data()), static_cast<int>(dados.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Every occurrence of `de` (case ignored) replaced by `para`.
std::string TrocarSemCaixa(const std::string &texto, const std::string &de, const std::string &para) {
  // Matches are located in the lowercased copy but cut from the original, so both must keep the
  // same byte offsets. The text sought must not be empty, or p would stop advancing.
  const std::string baixo = MinusculasAsciiDFe(texto), alvo = MinusculasAsciiDFe(de);
  std::string out;
  size_t p = 0;
  for (size_t q = baixo.find(alvo); q != std::string::npos; q = baixo.find(alvo, p)) {
    out += texto.substr(p, q - p) + para;
    p = q + alvo.size();
  }
  return out + texto.substr(p);
}

}  // namespace

TNFeRecepcao::TNFeRecepcao(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner, AAmbiente), FNotasFiscais(ANotasFiscais) {
  Clear();
}

std::string TNFeRecepcao::Lote() const { return TrimDFe(FLote); }
std::string TNFeRecepcao::Recibo() const { return TrimDFe(FRecibo); }

// The base class is cleared first so that the values set here prevail. The reply objects are
// created anew, so a previous batch's status cannot reach TratarResposta or MontarMsgLog. The
// constructor calls this too, which gives both pointers a valid object from the start.
void TNFeRecepcao::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeRecepcao;
  FPLayout = TLayOut::LayNfeRecepcao;
  FPArqEnv = "env-lot";
  FPArqResp = "rec";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  dhRecbto = DfeDateTime{};
  TMed = 0;
  Protocolo.clear();
  FRecibo.clear();
  TpAmb = Conf().WebServices().Ambiente();
  cUF = Conf().WebServices().UFCodigo();
  FRetEnvDFe = std::make_unique<TretEnvDFe>();
  FRetConsSitNFe = std::make_unique<TRetConsSitNFe>(FPVersaoServico);
}

// Checks the batch size and fixes FVersaoDF, which DefinirURL, DefinirServicoEAction,
// DefinirDadosMsg and TratarResposta read later. An NFC-e batch is forced to synchronous mode and
// limited to one document.
void TNFeRecepcao::VerificarServico() {
  const int n = FNotasFiscais.Count();
  if (Conf().Geral().ModeloDF() == TpcnModeloDF::moNFCe) {
    Sincrono = true;
    if (n > 1)
      LevantarExcecao("ERRO: Conjunto de NFC-e transmitidas (máximo de 1 NFC-e) excedido. Quantidade atual: " +
                      std::to_string(n));
  } else if (n > 50) {
    LevantarExcecao("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                    std::to_string(n));
  }
  bool ok = false;
  // The first document speaks for the whole batch; an empty list has no item 0 to ask, so the
  // configured version is used.
  FVersaoDF = n == 0 ? Conf().Geral().VersaoDF() : NumeroParaVersaoDF(ok, FNotasFiscais[0].NFe().infNFe.Versao);
  TNFeWebService::VerificarServico();
  // From layout 4.00 on the SOAP header element is left empty; older layouts get the saved name
  // back.
  FPHeaderElement = FVersaoDF < TpcnVersaoDF::ve400 ? FHeaderSalvo : "";
}

// Model and UF come from the first document and fall back to the settings when the list is empty.
// It also chooses FPLayout, so it has to run before DefinirServicoEAction and DefinirDadosMsg,
// which branch on it.
void TNFeRecepcao::DefinirURL() {
  TpcnModeloDF modelo = Conf().Geral().ModeloDF();
  int uf = Conf().WebServices().UFCodigo();
  if (FNotasFiscais.Count() > 0) {
    const TNFe &nfe = FNotasFiscais[0].NFe();
    modelo = nfe.Ide.modelo == 65 ? TpcnModeloDF::moNFCe : TpcnModeloDF::moNFe;
    uf = nfe.Ide.cUF;
    // A test document must not go to the production address or the reverse, so the mismatch raises
    // before the address is looked up.
    if (nfe.Ide.tpAmb != Conf().WebServices().Ambiente())
      throw EVUDiNFeException(
          "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
  }
  cUF = uf;
  TpAmb = Conf().WebServices().Ambiente();
  FPLayout = ZIZUzIVe::EhAutorizacao(FVersaoDF, modelo, uf) ? TLayOut::LayNfeAutorizacao : TLayOut::LayNfeRecepcao;
  BuscarServico(modelo, uf, TpAmb, VersaoDFParaNumero(FVersaoDF));
}

void TNFeRecepcao::DefinirServicoEAction() {
  const bool v400 = FVersaoDF >= TpcnVersaoDF::ve400;
  if (FPLayout == TLayOut::LayNfeAutorizacao)
    ComporServicoEAction(v400, "NFeAutorizacao4", "/nfeAutorizacaoLote", "NfeAutorizacao");
  else
    ComporServicoEAction(false, "", "", "NfeRecepcao2");
  // The compressed form has its own action and body element. The suffix is appended to the action
  // that ComporServicoEAction has just composed, so this step must stay after it.
  if (Zipado) {
    FPSoapAction += v400 ? "ZIP" : "LoteZip";
    FPBodyElement = "nfeDadosMsgZip";
  } else {
    FPBodyElement = "nfeDadosMsg";
  }
}

// Builds the enviNFe message from the signed text of the notes. Asking for XMLAssinado signs a
// note that is still unsigned, so building the message can change the notes.
void TNFeRecepcao::DefinirDadosMsg() {
  std::string indSinc;
  if (FPLayout == TLayOut::LayNfeAutorizacao || Conf().Geral().ModeloDF() == TpcnModeloDF::moNFCe ||
      FVersaoDF >= TpcnVersaoDF::ve310)
    indSinc = std::string("<indSinc>") + (Sincrono ? "1" : "0") + "</indSinc>";
  std::string documentos;
  for (const auto &n : FNotasFiscais) {
    const std::string &x = n->XMLAssinado();
    // Only the span from the NFe start tag to its end tag is taken. This leaves out an XML
    // declaration, which may not appear in the middle of a document. A text without both tags adds
    // nothing to the batch.
    const auto a = x.find("<NFe");
    const auto b = a == std::string::npos ? a : x.find("</NFe>", a);
    if (b == std::string::npos) continue;
    documentos += "<NFe" + x.substr(a + 4, b - a - 4) + "</NFe>";
  }
  FPDadosMsg = std::string("<enviNFe xmlns=\"") + kNameSpaceNFe + "\" versao=\"" + FPVersaoServico + "\"><idLote>" +
               FLote + "</idLote>" + indSinc + documentos + "</enviNFe>";
  if (Zipado) FPDadosMsg = Base64(Gzip("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + FPDadosMsg));
  // The limit is 500 * 1024 = 512000 bytes and is measured on what is really sent, after
  // compression and Base64 when Zipado is on. A message of 614400 bytes is reported as 600 Kbytes.
  if (FPDadosMsg.size() > 512000)
    LevantarExcecao("Tamanho do XML de Dados superior a 500 Kbytes. Tamanho atual: " +
                    std::to_string(FPDadosMsg.size() / 1024) + " Kbytes");
  // A receipt left from an earlier sending would make PrefixoArquivo name this batch's files after
  // it.
  FRecibo.clear();
}

// Reads one of two replies: the asynchronous one yields a receipt to query later, and the
// synchronous one already carries the protocol, which is written into the matching note. The
// result is true when the batch was received (103) or when the single document was processed.
bool TNFeRecepcao::TratarResposta() {
  FPRetWS = SepararDados(FPRetornoWS, {"nfeAutorizacaoLoteResult", "nfeAutorizacaoResult", "nfeAutorizacaoLoteZipResult",
                                       "nfeResultMsg", "nfeResultMsgZip", "nfeRecepcaoLote2Result"});
  ConferirRetornoWS();
  auto ambiente = [](TVUDiTipoAmbiente a) {
    return a == TVUDiTipoAmbiente::taProducao ? TpcnTipoAmbiente::taProducao : TpcnTipoAmbiente::taHomologacao;
  };
  // An NF-e layout older than 3.10 is read as a receipt even when Sincrono is set.
  if (!Sincrono || (Conf().Geral().ModeloDF() == TpcnModeloDF::moNFe && FVersaoDF < TpcnVersaoDF::ve310)) {
    FRetEnvDFe->XmlRetorno = FPRetWS;
    FRetEnvDFe->LerXml();
    versao = FRetEnvDFe->versao;
    TpAmb = ambiente(FRetEnvDFe->tpAmb);
    verAplic = FRetEnvDFe->verAplic;
    cStat = FRetEnvDFe->cStat;
    xMotivo = FRetEnvDFe->xMotivo;
    cUF = FRetEnvDFe->cUF;
    dhRecbto = FRetEnvDFe->infRec.dhRecbto;
    TMed = FRetEnvDFe->infRec.tMed;
    FPMsg = xMotivo;
    FRecibo = FRetEnvDFe->infRec.nRec;
    return cStat == 103;
  }

  // The root element is renamed to retConsSitNFe so that a single reader, TRetConsSitNFe, can
  // parse both reply forms. The search ignores case.
  std::string texto = FPRetWS;
  if (MinusculasAsciiDFe(texto).find("retenvinfe") != std::string::npos)
    texto = TrocarSemCaixa(texto, "retEnviNFe", "retConsSitNFe");
  else if (MinusculasAsciiDFe(texto).find("retconsrecinfe") != std::string::npos)
    texto = TrocarSemCaixa(texto, "retConsReciNFe", "retConsSitNFe");
  TRetConsSitNFe &r = *FRetConsSitNFe;
  r.XmlRetorno = texto;
  r.LerXml();
  versao = r.versao;
  TpAmb = r.tpAmb;
  verAplic = r.verAplic;
  dhRecbto = r.dhRecbto;
  FRecibo = r.nRec;
  cUF = r.cUF;
  // The protocol's own status outranks the batch's. With batch 104 and protocol 100, cStat becomes
  // 100; without a protocol status, the batch's is kept.
  cStat = r.protNFe.cStat > 0 ? r.protNFe.cStat : r.cStat;
  xMotivo = !r.protNFe.xMotivo.empty() ? r.protNFe.xMotivo : r.xMotivo;
  FPMsg = xMotivo;

  // Tests r.cStat rather than the member cStat, which may already hold the protocol's status by
  // now.
  if (!(r.cStat == 104 && ZIZUzIVe::CstatProcessado(r.protNFe.cStat))) return false;
  Protocolo = r.protNFe.nProt;
  const std::string chave = SomenteDigitosDFe(r.protNFe.chDFe);
  for (const auto &item : FNotasFiscais) {
    NotaFiscal &n = *item;
    if (n.NumID() != chave) continue;
    // Compares the digest returned by the authority with the one in the note's signature. It runs
    // before procNFe is filled, so a mismatch raises and leaves the note's protocol data
    // untouched.
    if (Conf().Geral().ValidarDigest() && !r.protNFe.digVal.empty() &&
        r.protNFe.digVal != n.NFe().signature.DigestValue)
      throw EVUDiNFeException("DigestValue do documento " + n.NumID() + " não confere.");
    TProcNFe &p = n.NFe().procNFe;
    p.cStat = r.protNFe.cStat;
    p.tpAmb = r.tpAmb;
    p.verAplic = r.verAplic;
    p.chNFe = r.protNFe.chDFe;
    p.dhRecbto = r.protNFe.dhRecbto;
    p.nProt = r.protNFe.nProt;
    p.digVal = r.protNFe.digVal;
    p.xMotivo = r.protNFe.xMotivo;
    p.cMsg = r.protNFe.cMsg;
    p.xMsg = r.protNFe.xMsg;
    p.XML_prot = r.XMLprotNFe;
    // Joins the signed note and the protocol into the processed document. This must come before
    // SalvarNFeProcessada, which receives the note with its new text.
    n.SetXMLOriginal(MontarNFeProc(n.XMLAssinado(), r.XMLprotNFe, FPVersaoServico));
    SalvarNFeProcessada(n);
    break;
  }
  return true;
}

// Reads the reply object that matches Sincrono; the other one still holds its empty values from
// Clear.
std::string TNFeRecepcao::MontarMsgLog() {
  if (Sincrono) {
    const TRetConsSitNFe &r = *FRetConsSitNFe;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.protNFe.cStat) +
           " \r\nStatus Descrição: " + r.protNFe.xMotivo + " \r\nUF: " + CodigoIBGEParaSiglaUF(r.cUF) +
           " \r\ndhRecbto: " + DataHoraBR(r.dhRecbto) + " \r\nchNFe: " + r.chNfe + " \r\n";
  }
  const TretEnvDFe &r = *FRetEnvDFe;
  return "Versão Layout: " + r.versao + " \r\nAmbiente: " + (r.tpAmb == TVUDiTipoAmbiente::taProducao ? "1" : "2") +
         " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
         " \r\nStatus Descrição: " + r.xMotivo + " \r\nUF: " + CodigoIBGEParaSiglaUF(r.cUF) + " \r\nRecibo: " +
         r.infRec.nRec + " \r\nRecebimento: " + DataHoraBR(r.infRec.dhRecbto) + " \r\nTempo Médio: " +
         std::to_string(r.infRec.tMed) + " \r\n";
}

// Besides returning the prefix, it changes FPArqResp in synchronous mode, so the response file's
// name depends on this call. Asynchronous sending keeps the "rec" set in Clear.
std::string TNFeRecepcao::PrefixoArquivo() {
  if (!Sincrono) return Lote();
  if (!Recibo().empty()) {
    FPArqResp = "pro-rec";
    return Recibo();
  }
  FPArqResp = "pro-lot";
  return Lote();
}

// An empty list sends the service version; otherwise the first note supplies the version and the
// document parameters.
void TNFeRecepcao::DefinirParametros() {
  if (FNotasFiscais.Count() == 0) {
    DefinirParametrosIntegrador("NfeAutorizacaoLote12", FPVersaoServico);
    return;
  }
  const TNFe &nfe = FNotasFiscais[0].NFe();
  DefinirParametrosIntegrador("NfeAutorizacaoLote12", FormatarDecimais(nfe.infNFe.Versao, 2, '.'));
  AdicionarParametrosDocumento(nfe);
}
