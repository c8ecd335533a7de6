// TNFeEnvEvento: the authoriser by event type, per-event signing, batch and detail schemas, replies matched to events.
#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/integrador.h"
#include "dfe/ssl.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"

namespace {

// Sends a batch of events and matches the answers back to them. DefinirURL takes authoriser,
// layout and environment from the first event and must run before DefinirDadosMsg, which copies
// the batch, signs each event on its own and validates the result. The signed pieces wait in
// FInfEventosAssinados and FAssinaturas until TratarResposta joins them, by event index, with the
// reply items into a procEventoNFe. The events in FEvento must therefore keep their order between
// sending and reply.
const char *const kNS = "http://www.portalfiscal.inf.br/nfe";

// Decides which replies count as registered. TratarResposta builds a procEventoNFe for these codes
// alone; with any other code the event receives just the status fields.
bool Registrado(int c) { return c == 135 || c == 136 || c == 155; }

// Maps an event type to the schema of its detEvento. When tem comes back false the returned
// schErro is a placeholder and must not be used for validation.
TSchemaNFe SchemaDoDetalhe(TpcnTpEvento t, bool &tem) {
  using T = TpcnTpEvento;
  using S = TSchemaNFe;
  tem = true;
  switch (t) {
    case T::teCCe: return S::schEnvCCe;
    case T::teCancelamento: return S::schcancNFe;
    case T::teManifDestConfirmacao: return S::schManifDestConfirmacao;
    case T::teManifDestCiencia: return S::schManifDestCiencia;
    case T::teManifDestDesconhecimento: return S::schManifDestDesconhecimento;
    case T::teManifDestOperNaoRealizada: return S::schManifDestOperNaoRealizada;
    case T::teEPECNFe: return S::schEnvEPEC;
    case T::tePedProrrog1: return S::schPedProrrog1;
    case T::tePedProrrog2: return S::schPedProrrog2;
    case T::teCanPedProrrog1: return S::schCanPedProrrog1;
    case T::teCanPedProrrog2: return S::schCanPedProrrog2;
    case T::teCancSubst: return S::schCancSubst;
    case T::teComprEntregaNFe: return S::schCompEntrega;
    case T::teCancComprEntregaNFe: return S::schCancCompEntrega;
    case T::teAtorInteressadoNFe: return S::schAtorInteressadoNFe;
    case T::teInsucessoEntregaNFe: return S::schInsucessoEntregaNFe;
    case T::teCancInsucessoEntregaNFe: return S::schCancInsucessoEntregaNFe;
    case T::teConcFinanceira: return S::schConcFinanceira;
    case T::teCancConcFinanceira: return S::schCancConcFinanceira;
    default: tem = false; return S::schErro;
  }
}

// Removes an XML declaration only if the text starts with one and it is closed; otherwise the text
// comes back unchanged and declaracao is not touched.
std::string SemDeclaracao(const std::string &x, std::string *declaracao = nullptr) {
  const auto p = x.find("?>");
  if (x.rfind("<?", 0) != 0 || p == std::string::npos) return x;
  if (declaracao) *declaracao = x.substr(0, p + 2);
  return x.substr(p + 2);
}

// The content of the first element of that name (start tag may carry attributes).
std::string ConteudoDe(const std::string &texto, const std::string &tag, size_t de = 0) {
  // The name is matched as a prefix, so the tag passed must not be the beginning of a longer
  // element name that occurs earlier in the text.
  const auto a = texto.find("<" + tag, de);
  if (a == std::string::npos) return "";
  const auto b = texto.find('>', a);
  // If b was not found this search finds nothing either, so both can be tested together
  // afterwards.
  const auto f = texto.find("</" + tag + ">", b);
  if (b == std::string::npos || f == std::string::npos) return "";
  // Skips the start tag and stops before the end tag: with b at 8 and f at 11 it takes two
  // characters from position 9.
  return texto.substr(b + 1, f - b - 1);
}

// Unlike ConteudoDe, this keeps the element's own tags. The 3 counts the bracket and slash that
// open the end tag and the bracket that closes it, so for infEvento the end tag is 9 + 3 = 12
// characters long.
std::string Elemento(const std::string &texto, const std::string &tag) {
  const auto a = texto.find("<" + tag);
  const auto f = a == std::string::npos ? a : texto.find("</" + tag + ">", a);
  return f == std::string::npos ? "" : texto.substr(a, f + tag.size() + 3 - a);
}

}  // namespace

TNFeEnvEvento::TNFeEnvEvento(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TEventoNFe &AEvento)
    : TNFeWebService(AOwner, AAmbiente), FEvento(AEvento) {
  Clear();
}

void TNFeEnvEvento::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeEvento;
  FPLayout = TLayOut::LayNFeEvento;
  FPArqEnv = "ped-eve";
  FPArqResp = "eve";
  cStat = 0;
  xMotivo.clear();
  TpAmb = Conf().WebServices().Ambiente();
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
}

std::string TNFeEnvEvento::CaminhoEvento(const std::string &CNPJ, const std::string &IE) {
  // The first event decides the type for the whole batch, so all its events share one folder rule;
  // an empty batch falls back to teNaoMapeado.
  const TpcnTpEvento tipo = FEvento.Evento.Count() > 0 ? FEvento.Evento[0].InfEvento.tpEvento : TpcnTpEvento::teNaoMapeado;
  return Conf().Arquivos().GetPathEvento(tipo, CNPJ, IE, DfeDateTime{});
}

void TNFeEnvEvento::DefinirURL() {
  using T = TpcnTpEvento;
  // Reset on each call, since an earlier batch may have left one of the other layouts chosen
  // below.
  FPLayout = TLayOut::LayNFeEvento;
  // Must come before the next line, which reads the first event.
  if (FEvento.Evento.Count() == 0) LevantarExcecao("ERRO: Nenhum Evento adicionado ao Lote");
  const TInfEvento &e = FEvento.Evento[0].InfEvento;
  const TConfiguracoesNFe &c = Conf();
  // Replaces the configured environment set by Clear; DefinirDadosMsg then writes this value into
  // every event of the batch.
  TpAmb = e.tpAmb;
  const TpcnModeloDF modelo = ModeloDoDocumento(e.chNFe);
  std::string uf;
  // In either contingency mode the contingency authoriser is the starting choice; otherwise it is
  // the state taken from the access key. The event type may still override it below.
  switch (c.Geral().FormaEmissao()) {
    case TpcnTipoEmissao::teSVCAN: uf = "SVC-AN"; break;
    case TpcnTipoEmissao::teSVCRS: uf = "SVC-RS"; break;
    default: uf = CodigoIBGEParaSiglaUF(UFDaChave(SomenteDigitosDFe(e.chNFe))); break;
  }
  const T t = e.tpEvento;
  if (t == T::teEPECNFe && c.WebServices().UFCodigo() == 35 && c.Geral().ModeloDF() == TpcnModeloDF::moNFCe) {
    FPLayout = TLayOut::LayNFCeEPEC;
  } else {
    // Only the types listed here stay with the authoriser chosen above; the others go to AN. The
    // next two tests must follow this one, because their types pass it too: teInsucessoEntregaNFe
    // first becomes AN and is then moved to SVRS with the ordinary layout.
    if (t != T::teCCe && t != T::teCancelamento && t != T::tePedProrrog1 && t != T::tePedProrrog2 &&
        t != T::teCanPedProrrog1 && t != T::teCanPedProrrog2 && t != T::teCancSubst) {
      FPLayout = TLayOut::LayNFeEventoAN;
      uf = "AN";
    }
    if (t == T::teInsucessoEntregaNFe || t == T::teCancInsucessoEntregaNFe) {
      FPLayout = TLayOut::LayNFeEvento;
      uf = "SVRS";
    }
    if (t == T::teConcFinanceira || t == T::teCancConcFinanceira) {
      FPLayout = TLayOut::LayNFeEvento;
      // The state is worked out from the key again because uf already holds AN at this point.
      uf = c.Geral().ModeloDF() == TpcnModeloDF::moNFe ? "SVRS"
                                                       : CodigoIBGEParaSiglaUF(UFDaChave(SomenteDigitosDFe(e.chNFe)));
    }
  }
  double versao = VersaoDFParaNumero(c.Geral().VersaoDF());
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  FPVUDiNFe.LerServicoDeParams(ModeloDFParaSigla(modelo), uf, TpAmb, LayOutParaServico(FPLayout), versao, FPURL,
                               FPServico, FPSoapAction);
  FPVersaoServico = FormatarDecimais(versao, 2, '.');
}

void TNFeEnvEvento::DefinirServicoEAction() {
  // The comparison relies on TpcnVersaoDF listing its versions in ascending order.
  ComporServicoEAction(Conf().Geral().VersaoDF() >= TpcnVersaoDF::ve400, "NFeRecepcaoEvento4", "/nfeRecepcaoEvento",
                       "RecepcaoEvento");
}

// Builds the message from a private copy of the batch, so the environment and formatting applied
// here do not alter the caller's events; only the ids are written back at the end.
void TNFeEnvEvento::DefinirDadosMsg() {
  TEventoNFe lote;
  lote.idLote = idLote;
  bool temSchema = false;
  TSchemaNFe schema = TSchemaNFe::schErro;
  for (const auto &origem : FEvento.Evento) {
    TInfEventoCollectionItem &novo = *lote.Evento.New();
    const TInfEvento &o = origem->InfEvento;
    TInfEvento &e = novo.InfEvento;
    e.tpAmb = TpAmb;
    e.CNPJ = o.CNPJ;
    // The getter falls back to the first two digits of the key when no code was set, so the copy
    // receives an explicit value.
    e.SetcOrgao(o.cOrgao());
    e.chNFe = o.chNFe;
    e.dhEvento = o.dhEvento;
    e.tpEvento = o.tpEvento;
    e.nSeqEvento = o.nSeqEvento;
    e.versaoEvento = o.versaoEvento;
    e.detEvento = o.detEvento;
    bool tem = false;
    const TSchemaNFe s = SchemaDoDetalhe(o.tpEvento, tem);
    if (tem) {
      // The last recognised event sets the schema used for all details below, so a batch is
      // expected to hold events of one type.
      schema = s;
      temSchema = true;
    }
  }
  lote.Versao = FPVersaoServico;
  TVUDiXmlWriterOptions &op = lote.Opcoes();
  op.FormatoAlerta = Conf().Geral().FormatoAlerta();
  op.RetirarAcentos = Conf().Geral().RetirarAcentos();
  op.RetirarEspacos = Conf().Geral().RetirarEspacos();
  op.IdentarXML = Conf().Geral().IdentarXML();
  op.QuebraLinha = Conf().WebServices().QuebradeLinha();
  // A program-wide setting that stays in force after this method; it is assigned before GerarXml
  // writes the event dates.
  TimeZoneDoPrograma() = Conf().WebServices().TimeZoneConf();
  lote.GerarXml();

  std::string declaracao;
  const std::string texto = SemDeclaracao(lote.XmlEnvio, &declaracao);
  // The trailing space keeps longer element names that begin with evento from matching. Everything
  // before this point is kept as the batch header and put back in front of the signed events.
  const auto inicio = texto.find("<evento ");
  const std::string cabecalho = texto.substr(0, inicio);
  const auto fim = texto.rfind("</envEvento>");
  std::string eventos = inicio == std::string::npos ? "" : texto.substr(inicio, fim - inicio);

  std::string assinados;
  FInfEventosAssinados.clear();
  FAssinaturas.clear();
  while (!eventos.empty()) {
    const auto f = eventos.find("</evento>");
    if (f == std::string::npos) break;
    // The end tag of evento is 9 characters long, so with f at 100 the piece is the first 109
    // characters.
    const std::string peca = eventos.substr(0, f + 9);
    eventos = eventos.substr(f + 9);
    std::string assinado;
    try {
      // Each event carries its own signature over its infEvento, so it is signed separately and
      // its content must not be changed afterwards.
      assinado = FPVUDiNFe.SSL().Assinar(peca, "evento", "infEvento");
    } catch (const std::exception &ex) {
      LevantarExcecao(std::string("Falha ao assinar o Envio de Evento \r\n") + ex.what());
    }
    // A declaration is allowed only at the very start of a document, so one added in signing would
    // break the joined batch.
    assinado = SemDeclaracao(assinado);
    // Both lists grow once per event in sending order; TratarResposta depends on that index. The
    // signature is stored without its outer tag, which is written again there.
    FInfEventosAssinados.push_back(Elemento(assinado, "infEvento"));
    FAssinaturas.push_back(ConteudoDe(assinado, "Signature"));
    assinados += assinado;
  }
  // The declaration is left out: inside the SOAP body it would make the envelope malformed.
  (void)declaracao;
  // The closing tag was cut off together with the events' surroundings, so it is added again here.
  FPDadosMsg = cabecalho + assinados + "</envEvento>";

  std::string erro;
  bool ok = FPVUDiNFe.SSL().Validar(FPDadosMsg, FPVUDiNFe.GerarNomeArqSchema(FPLayout, DfeValue(FPVersaoServico).AsFloat()),
                                    erro);
  FPMsg = erro;
  // A batch without any recognised event type is refused even if the envelope itself is valid.
  if (!ok || !temSchema) {
    if (!temSchema && FPMsg.empty()) FPMsg = "Schema do Evento não foi definido";
    throw EVUDiNFeException("Falha na validação da Mensagem do Evento: " + FPMsg);
  }
  for (size_t p = texto.find("<evento "); p != std::string::npos; p = texto.find("<evento ", p + 1)) {
    // The detail is checked on its own against the schema of its event type. It is wrapped again
    // because ConteudoDe drops the start tag, and with it the version and namespace.
    const std::string detalhe = "<detEvento versao=\"" + FPVersaoServico + "\" xmlns=\"" + kNS + "\">" +
                                ConteudoDe(texto, "detEvento", p) + "</detEvento>";
    erro.clear();
    if (!FPVUDiNFe.SSL().Validar(detalhe,
                                 FPVUDiNFe.GerarNomeArqSchemaEvento(schema, DfeValue(FPVersaoServico).AsFloat()), erro)) {
      FPMsg = erro;
      throw EVUDiNFeException("Falha na validação dos dados do Evento: " + FPMsg);
    }
  }
  // The ids were not copied into the batch, so these are the ones present after GerarXml;
  // TratarResposta uses them for the file names.
  for (int i = 0; i < lote.Evento.Count() && i < FEvento.Evento.Count(); ++i)
    FEvento.Evento[i].InfEvento.id = lote.Evento[i].InfEvento.id;
}

bool TNFeEnvEvento::TratarResposta() {
  FEvento.idLote = idLote;
  FPRetWS = SepararDados(FPRetornoWS, {"nfeRecepcaoEventoResult", "nfeRecepcaoEventoNFResult", "nfeResultMsg"});
  ConferirRetornoWS();
  // A new object is needed because reading appends to retEvento, and items of an earlier reply
  // would otherwise be matched again.
  FEventoRetorno = std::make_unique<TRetEventoNFe>();
  FEventoRetorno->XmlRetorno = FPRetWS;
  FEventoRetorno->LerXml();
  cStat = FEventoRetorno->cStat;
  xMotivo = FEventoRetorno->xMotivo;
  FPMsg = xMotivo;
  TpAmb = FEventoRetorno->tpAmb;
  // Without this batch status no event is matched, and their RetInfEvento stays as it was.
  if (cStat != 128) return false;

  const std::string V = FPVUDiNFe.LerVersaoDeParams(TLayOut::LayNFeEvento);
  // Keeps two events from taking the same reply item. With corrections 1 and 2 of one key answered
  // in the order 2, 1, each still finds its own by sequence.
  std::vector<bool> usado(static_cast<size_t>(FEventoRetorno->retEvento.Count()), false);
  for (int i = 0; i < FEvento.Evento.Count(); ++i) {
    TInfEventoCollectionItem &ev = FEvento.Evento[i];
    const TInfEvento &e = ev.InfEvento;
    // Each event takes the reply item of its key, type and sequence; else the first unused item of its key.
    int achado = -1;
    for (int j = 0; j < FEventoRetorno->retEvento.Count() && achado < 0; ++j) {
      const TRetInfEvento &r = FEventoRetorno->retEvento[j].RetInfEvento;
      if (!usado[j] && r.chNFe == e.chNFe && r.tpEvento == e.tpEvento && r.nSeqEvento == e.nSeqEvento) achado = j;
    }
    for (int j = 0; j < FEventoRetorno->retEvento.Count() && achado < 0; ++j)
      if (!usado[j] && FEventoRetorno->retEvento[j].RetInfEvento.chNFe == e.chNFe) achado = j;
    // An event without an answer is passed over and does not make the method fail.
    if (achado < 0) continue;
    usado[static_cast<size_t>(achado)] = true;
    TRetInfEvento &r = FEventoRetorno->retEvento[achado].RetInfEvento;
    TRetInfEvento &dest = ev.RetInfEvento;
    dest.tpAmb = r.tpAmb;
    dest.nProt = r.nProt;
    dest.dhRegEvento = r.dhRegEvento;
    dest.cStat = r.cStat;
    dest.xMotivo = r.xMotivo;
    // The status was copied before this test, so a refused event still shows its code and reason.
    if (!Registrado(r.cStat)) continue;
    const size_t k = static_cast<size_t>(i);
    // The signed pieces are looked up by the event's position, not by achado, since the replies
    // may come in another order. r.XML still holds the reply's infEvento here and is wrapped in
    // retEvento.
    const std::string proc = "<procEventoNFe versao=\"" + V + "\" xmlns=\"" + kNS + "\"><evento versao=\"" + V + "\">" +
                             (k < FInfEventosAssinados.size() ? FInfEventosAssinados[k] : "") +
                             "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">" +
                             (k < FAssinaturas.size() ? FAssinaturas[k] : "") + "</Signature></evento><retEvento versao=\"" +
                             V + "\">" + r.XML + "</retEvento></procEventoNFe>";
    if (Conf().Arquivos().SalvarEvento()) {
      const std::string nome = SomenteDigitosDFe(e.id) + "-procEventoNFe.xml";
      std::string pasta = CaminhoEvento(e.CNPJ, e.detEvento.IE);
      FPVUDiNFe.Gravar(nome, proc, pasta);
      if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
      r.NomeArquivo = dest.NomeArquivo = pasta + nome;
    }
    // Kept as saved, with the UTF-8 declaration in front; character references stay as they are.
    r.XML = dest.XML = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + proc;
  }
  // True says the batch was processed; whether an event was accepted has to be read from its own
  // RetInfEvento.
  return true;
}

std::string TNFeEnvEvento::MontarMsgLog() {
  const TRetEventoNFe &r = *FEventoRetorno;
  std::string s = "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) +
                  " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
                  " \r\nStatus Descrição: " + r.xMotivo + " \r\n";
  // The time shown is that of the first reply item only.
  if (r.retEvento.Count() > 0) s += "Recebimento: " + DataHoraBR(r.retEvento[0].RetInfEvento.dhRegEvento) + " \r\n";
  return s;
}

void TNFeEnvEvento::DefinirParametros() {
  DefinirParametrosIntegrador("RecepcaoEvento", FPVersaoServico);
  TNotasFiscais &notas = FPVUDiNFe.NotasFiscais();
  // Document parameters are added only when a document is loaded, and the first one stands for
  // all.
  if (notas.Count() > 0) AdicionarParametrosDocumento(notas[0].NFe());
}
