// The receipt queries: TNFeRetRecepcao with its waiting, retries and protocols applied; TNFeRecibo, one query alone.
#include <algorithm>
#include <chrono>
#include <thread>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/integrador.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"

namespace {

const char *const kNameSpaceAtributo = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// A reply whose markup came escaped is decoded one level; a plain reply is read as it is.
std::string TextoDoRecibo(const std::string &retWS) {
  // Position 0 makes rfind a pure prefix test, so an escaped "&lt;" further inside a plain reply
  // does not trigger decoding. The trimmed copy serves only this test; leading blanks stay in the
  // text that is returned.
  return TrimDFe(retWS).rfind("&lt;", 0) == 0 ? DecodificarReferenciasDFe(retWS) : retWS;
}

// The first document's version stands for the whole batch, and the configured version applies only
// when no document is loaded.
TpcnVersaoDF VersaoDoLote(TNotasFiscais &notas, TpcnVersaoDF configurada) {
  bool ok = false;
  return notas.Count() == 0 ? configurada : NumeroParaVersaoDF(ok, notas[0].NFe().infNFe.Versao);
}

}  // namespace

// ---- shared steps ----

namespace {

// Fills modelo and uf for both receipt classes. The configuration supplies them when the list is
// empty; otherwise the first document does, so a batch is expected to share one model and state.
template <typename Servico>
void DefinirURLRecibo(TNotasFiscais &notas, TConfiguracoesNFe &c, TpcnVersaoDF versao, TpcnModeloDF &modelo, int &uf) {
  modelo = c.Geral().ModeloDF();
  uf = c.WebServices().UFCodigo();
  if (notas.Count() > 0) {
    const TNFe &nfe = notas[0].NFe();
    // Model 65 selects NFC-e and any other number falls to NF-e.
    modelo = nfe.Ide.modelo == 65 ? TpcnModeloDF::moNFCe : TpcnModeloDF::moNFe;
    uf = nfe.Ide.cUF;
    // Stops before anything is sent if the document was built for another environment than the
    // configured one. Only the first document is compared.
    if (nfe.Ide.tpAmb != c.WebServices().Ambiente())
      throw EVUDiNFeException(
          "Ambiente do XML (tpAmb) é diferente do configurado no Componente (Configuracoes.WebServices.Ambiente)");
  }
  (void)versao;
}

}  // namespace

// ---- TNFeRetRecepcao ----

TNFeRetRecepcao::TNFeRetRecepcao(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner, AAmbiente), FNotasFiscais(ANotasFiscais) {
  // Both waits in Executar go through this function, and its argument is in milliseconds.
  Pausar = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  // Besides setting defaults, this creates FNFeRetorno, which the other methods dereference
  // without a null check.
  Clear();
}

std::string TNFeRetRecepcao::Recibo() const { return TrimDFe(FRecibo); }

void TNFeRetRecepcao::Clear() {
  // The documents lose what the previous reply gave them.
  if (FNFeRetorno) {
    for (const auto &prot : FNFeRetorno->ProtDFe) {
      const std::string chave = SomenteDigitosDFe(prot->chDFe);
      for (const auto &n : FNotasFiscais) {
        // The key is reduced to digits because it is compared with NumID. There is no break after
        // a match, so every document with that key is reset.
        if (n->NumID() != chave) continue;
        TProcNFe &p = n->NFe().procNFe;
        p.verAplic.clear();
        p.chNFe.clear();
        p.dhRecbto = DfeDateTime{};
        p.nProt.clear();
        p.digVal.clear();
        p.cStat = 0;
        p.xMotivo.clear();
        p.cMsg = 0;
        p.xMsg.clear();
      }
    }
  }
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeRetRecepcao;
  FPLayout = TLayOut::LayNfeRetRecepcao;
  FPArqEnv = "ped-rec";
  FPArqResp = "pro-rec";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  cMsg = 0;
  xMsg.clear();
  Protocolo.clear();
  ChaveNFe.clear();
  TpAmb = Conf().WebServices().Ambiente();
  cUF = Conf().WebServices().UFCodigo();
  // A fresh, empty reply means that a second Clear finds no protocols to undo.
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeRetRecepcao::VerificarServico() {
  // The version is settled before the base check runs, and DefinirURL and DefinirServicoEAction
  // later build on the same value.
  FVersaoDF = VersaoDoLote(FNotasFiscais, Conf().Geral().VersaoDF());
  TNFeWebService::VerificarServico();
  // Versions before 4.00 send the saved header element; from 4.00 on it is blank, and
  // EncerrarChamada puts it back.
  FPHeaderElement = FVersaoDF < TpcnVersaoDF::ve400 ? FHeaderSalvo : "";
  // The loop holds the status; each query leaves it alone.
  FPVUDiNFe.SetStatus(TStatusVUDiNFe::stNFeRetRecepcao);
}

void TNFeRetRecepcao::EncerrarChamada() {
  // Undoes what the call changed: the SSL type returns to its saved value, and so does the header
  // element that VerificarServico may have blanked. An empty saved header means there is nothing
  // to restore.
  FPVUDiNFe.SSL().SetSSLType(FSSLTypeSalvo);
  if (!FHeaderSalvo.empty()) FPHeaderElement = FHeaderSalvo;
}

void TNFeRetRecepcao::DefinirURL() {
  TpcnModeloDF modelo;
  int uf;
  DefinirURLRecibo<TNFeRetRecepcao>(FNotasFiscais, Conf(), FVersaoDF, modelo, uf);
  cUF = uf;
  // TratarResposta overwrites TpAmb and cUF with the reply's values, so each query sets them again
  // before building its request.
  TpAmb = Conf().WebServices().Ambiente();
  // The layout chosen here replaces the default from Clear and decides the service name, so this
  // method must run before DefinirServicoEAction.
  FPLayout = ZIZUzIVe::EhAutorizacao(FVersaoDF, modelo, uf) ? TLayOut::LayNfeRetAutorizacao : TLayOut::LayNfeRetRecepcao;
  BuscarServico(modelo, uf, TpAmb, VersaoDFParaNumero(FVersaoDF));
}

void TNFeRetRecepcao::DefinirServicoEAction() {
  // Only the authorization layout distinguishes 4.00 from older versions; the reception layout has
  // a single service name.
  if (FPLayout == TLayOut::LayNfeRetAutorizacao)
    ComporServicoEAction(FVersaoDF >= TpcnVersaoDF::ve400, "NFeRetAutorizacao4", "/nfeRetAutorizacaoLote",
                         "NfeRetAutorizacao");
  else
    ComporServicoEAction(false, "", "", "NfeRetRecepcao2");
}

void TNFeRetRecepcao::DefinirDadosMsg() {
  TConsReciDFe cons(FPVersaoServico, "NFe", kNameSpaceAtributo);
  cons.tpAmb = TpAmb;
  cons.nRec = Recibo();
  cons.Gerador.Opcoes.FormatoAlerta = Conf().Geral().FormatoAlerta();
  cons.Gerador.Opcoes.RetirarAcentos = Conf().Geral().RetirarAcentos();
  cons.Gerador.Opcoes.RetirarEspacos = Conf().Geral().RetirarEspacos();
  cons.Gerador.Opcoes.IdentarXML = Conf().Geral().IdentarXML();
  cons.GerarXML();
  FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

bool TNFeRetRecepcao::TratarResposta() {
  // The wrapper element differs between services and versions, so several names are offered for
  // extracting the reply.
  FPRetWS = SepararDados(FPRetornoWS,
                         {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
  ConferirRetornoWS();
  // A new reader for each answer keeps protocols from an earlier attempt out of the current one.
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
  FNFeRetorno->Leitor.Arquivo = TextoDoRecibo(FPRetWS);
  FNFeRetorno->LerXML();
  versao = FNFeRetorno->versao;
  TpAmb = FNFeRetorno->tpAmb;
  verAplic = FNFeRetorno->verAplic;
  cStat = FNFeRetorno->cStat;
  cUF = FNFeRetorno->cUF;
  xMotivo = FNFeRetorno->xMotivo;
  cMsg = FNFeRetorno->cMsg;
  xMsg = FNFeRetorno->xMsg;
  FPMsg = xMotivo;
  // True here means "ask again", not success: status 105 is what keeps the loop in Executar going.
  return cStat == 105;
}

// Waits once, queries until the reply is no longer 105 or the retries run out, then applies the
// protocols. The result is true only if the batch ended with 104 and at least one document is
// confirmed.
bool TNFeRetRecepcao::Executar() {
  FPVUDiNFe.SetStatus(TStatusVUDiNFe::stNFeRetRecepcao);
  bool continua = false;
  try {
    const TConfiguracoesNFe &c = Conf();
    if (c.WebServices().AguardarConsultaRet() > 0) Pausar(c.WebServices().AguardarConsultaRet());
    // The pause between attempts is never under one second: an interval of 200 becomes 1000, while
    // 5000 stays 5000.
    const uint32_t pausa = std::max<uint32_t>(1000, c.WebServices().IntervaloTentativas());
    int n = 0;
    while (true) {
      continua = TNFeWebService::Executar();
      // The first query is not counted as a retry. With Tentativas at 3 there are at most four
      // queries, and with 0 just one.
      if (continua && n < c.WebServices().Tentativas()) {
        ++n;
        Pausar(pausa);
        continue;
      }
      break;
    }
  } catch (...) {
    // The status must return to idle on failure too, since the queries themselves leave it set.
    FPVUDiNFe.SetStatus(TStatusVUDiNFe::stIdle);
    throw;
  }
  FPVUDiNFe.SetStatus(TStatusVUDiNFe::stIdle);
  // This runs after the status is idle, so an exception from AplicarProtocolos cannot leave it
  // busy. A batch still at 105 after the last retry gives false.
  return FNFeRetorno->cStat == 104 ? AplicarProtocolos() : false;
}

// Matches each protocol to a document by access key, copies it into the document and then
// summarises the batch in FPMsg, cStat, Protocolo and ChaveNFe.
bool TNFeRetRecepcao::AplicarProtocolos() {
  TProtDFeCollection &prots = FNFeRetorno->ProtDFe;
  if (prots.Count() > 0) FPMsg = xMotivo = prots[0].xMotivo;
  for (const auto &prot : prots) {
    const std::string chave = SomenteDigitosDFe(prot->chDFe);
    for (const auto &item : FNotasFiscais) {
      NotaFiscal &n = *item;
      if (n.NumID() != chave) continue;
      // A protocol without a digest skips this check. On a mismatch the exception comes before
      // this document is changed, but documents matched earlier in the loop keep their protocols.
      if (Conf().Geral().ValidarDigest() && !prot->digVal.empty() && prot->digVal != n.NFe().signature.DigestValue)
        throw EVUDiNFeException("DigestValue do documento " + n.NumID() + " não confere.");
      TProcNFe &p = n.NFe().procNFe;
      p.tpAmb = prot->tpAmb;
      p.verAplic = prot->verAplic;
      p.chNFe = prot->chDFe;
      p.dhRecbto = prot->dhRecbto;
      p.nProt = prot->nProt;
      p.digVal = prot->digVal;
      p.cStat = prot->cStat;
      p.xMotivo = prot->xMotivo;
      p.cMsg = prot->cMSg;
      p.xMsg = prot->xMsg;
      p.XML_prot = prot->XMLprotDFe;
      // Only statuses that count as processed join the signed XML and the protocol into one
      // document and save it. For the others the protocol data is copied, but the original XML
      // stays as it was.
      if (ZIZUzIVe::CstatProcessado(prot->cStat)) {
        n.SetXMLOriginal(MontarNFeProc(n.XMLAssinado(), prot->XMLprotDFe, FPVersaoServico));
        SalvarNFeProcessada(n);
      }
      // A protocol belongs to one document, so the search ends at the first match.
      break;
    }
  }
  bool algumaConfirmada = false, algumaNao = false;
  // The conditional picks which flag to set, so a mixed batch sets both and an empty list sets
  // neither. Documents that received no protocol are examined too.
  for (const auto &n : FNotasFiscais) (n->Confirmada() ? algumaConfirmada : algumaNao) = true;
  // Each unconfirmed document adds a line of number, status and message; note 12 with status 302
  // starts "12->302-".
  if (algumaNao) {
    FPMsg += "Nota(s) não confirmadas:\r\n";
    for (const auto &n : FNotasFiscais)
      if (!n->Confirmada())
        FPMsg += std::to_string(n->NFe().Ide.nNF) + "->" + std::to_string(n->cStat()) + "-" + n->Msg() + "\r\n";
  }
  // From here cStat is the first protocol's status, no longer the batch's. The batch status
  // remains in FNFeRetorno.
  if (prots.Count() > 0) {
    ChaveNFe = prots[0].chDFe;
    Protocolo = prots[0].nProt;
    cStat = prots[0].cStat;
  }
  // One confirmed document is enough: with one of three confirmed the result is true and FPMsg
  // lists the other two.
  return algumaConfirmada;
}

std::string TNFeRetRecepcao::MontarMsgLog() {
  // Reads the reply object rather than the fields, because AplicarProtocolos may have replaced
  // those with the first protocol's values.
  const TRetConsReciDFe &r = *FNFeRetorno;
  return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) + " \r\nVersão Aplicativo: " +
         r.verAplic + " \r\nRecibo: " + r.nRec + " \r\nStatus Código: " + std::to_string(r.cStat) +
         " \r\nStatus Descrição: " + r.xMotivo + " \r\nUF: " + CodigoIBGEParaSiglaUF(r.cUF) + " \r\ncMsg: " +
         std::to_string(r.cMsg) + " \r\nxMsg: " + r.xMsg + " \r\n";
}

std::string TNFeRetRecepcao::PrefixoArquivo() { return Recibo(); }

// ---- TNFeRecibo ----

TNFeRecibo::TNFeRecibo(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner, AAmbiente), FNotasFiscais(ANotasFiscais) {
  Clear();
}

std::string TNFeRecibo::Recibo() const { return TrimDFe(FRecibo); }

void TNFeRecibo::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeRecibo;
  FPLayout = TLayOut::LayNfeRetRecepcao;
  FPArqEnv = "ped-rec";
  FPArqResp = "pro-rec";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  cMsg = 0;
  xMsg.clear();
  TpAmb = Conf().WebServices().Ambiente();
  cUF = Conf().WebServices().UFCodigo();
  // Replaces the previous reply without touching the documents, since this class never writes
  // protocols into them.
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
}

void TNFeRecibo::VerificarServico() {
  FVersaoDF = VersaoDoLote(FNotasFiscais, Conf().Geral().VersaoDF());
  TNFeWebService::VerificarServico();
  FPHeaderElement = FVersaoDF < TpcnVersaoDF::ve400 ? FHeaderSalvo : "";
}

void TNFeRecibo::DefinirURL() {
  TpcnModeloDF modelo;
  int uf;
  DefinirURLRecibo<TNFeRecibo>(FNotasFiscais, Conf(), FVersaoDF, modelo, uf);
  cUF = uf;
  TpAmb = Conf().WebServices().Ambiente();
  FPLayout = ZIZUzIVe::EhAutorizacao(FVersaoDF, modelo, uf) ? TLayOut::LayNfeRetAutorizacao : TLayOut::LayNfeRetRecepcao;
  BuscarServico(modelo, uf, TpAmb, VersaoDFParaNumero(FVersaoDF));
}

void TNFeRecibo::DefinirServicoEAction() {
  if (FPLayout == TLayOut::LayNfeRetAutorizacao)
    ComporServicoEAction(FVersaoDF >= TpcnVersaoDF::ve400, "NFeRetAutorizacao4", "/nfeRetAutorizacaoLote",
                         "NfeRetAutorizacao");
  else
    ComporServicoEAction(false, "", "", "NfeRetRecepcao2");
}

// Sets only environment and receipt number, leaving the generator's options at their defaults,
// unlike TNFeRetRecepcao.
void TNFeRecibo::DefinirDadosMsg() {
  TConsReciDFe cons(FPVersaoServico, "NFe", kNameSpaceAtributo);
  cons.tpAmb = TpAmb;
  cons.nRec = Recibo();
  cons.GerarXML();
  FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

bool TNFeRecibo::TratarResposta() {
  FPRetWS = SepararDados(FPRetornoWS,
                         {"nfeRetAutorizacaoResult", "nfeRetAutorizacaoLoteResult", "nfeResultMsg", "nfeRetRecepcao2Result"});
  ConferirRetornoWS();
  FNFeRetorno = std::make_unique<TRetConsReciDFe>("NFe");
  FNFeRetorno->Leitor.Arquivo = TextoDoRecibo(FPRetWS);
  FNFeRetorno->LerXML();
  versao = FNFeRetorno->versao;
  TpAmb = FNFeRetorno->tpAmb;
  verAplic = FNFeRetorno->verAplic;
  cStat = FNFeRetorno->cStat;
  cUF = FNFeRetorno->cUF;
  xMotivo = FNFeRetorno->xMotivo;
  cMsg = FNFeRetorno->cMsg;
  xMsg = FNFeRetorno->xMsg;
  FPMsg = xMotivo;
  // Here true means the batch is finished, the opposite sense to TNFeRetRecepcao, where true asks
  // for another query. A reply of 105 is therefore false, and the caller decides whether to query
  // again.
  return cStat == 104;
}

std::string TNFeRecibo::MontarMsgLog() {
  const TRetConsReciDFe &r = *FNFeRetorno;
  return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) + " \r\nVersão Aplicativo: " +
         r.verAplic + " \r\nRecibo: " + r.nRec + " \r\nStatus Código: " + std::to_string(r.cStat) +
         " \r\nStatus Descrição: " + r.xMotivo + " \r\nUF: " + CodigoIBGEParaSiglaUF(r.cUF) + " \r\n";
}

// The integrator gets the same service name from both receipt classes, whichever layout DefinirURL
// chose.
void TNFeRetRecepcao::DefinirParametros() { DefinirParametrosIntegrador("NfeRetAutorizacaoLote12", FPVersaoServico); }

void TNFeRecibo::DefinirParametros() { DefinirParametrosIntegrador("NfeRetAutorizacaoLote12", FPVersaoServico); }
