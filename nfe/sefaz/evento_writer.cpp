// The envEvento writer: Id rule, author document, the detail of each event type, limits as alerts.
#include "nfe/sefaz/evento_writer.h"

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/sefaz/fuso_uf.h"
#include "platform/time_zone.h"

namespace {

// Builds the envEvento batch XML from the Evento list and chooses the file name for it. GerarXml
// composes the Id of each event and stores it back in the event, then GerarInfEvento writes the
// common fields and calls GerarDetEvento for the part that depends on the event type. The finished
// nodes go under the root and the serialised text ends up in XmlEnvio. Invalid documents, keys and
// counts are registered as alerts and do not stop the build, so the caller has to look at
// ListaDeAlertas after GerarXml.
const char *const kNS = "http://www.portalfiscal.inf.br/nfe";
// Ends in a blank because the callers append the limit itself, such as "20" or "990".
const char *const kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";
// Fixed text for teAtorInteressadoNFe, written only when the authorisation is granted; the
// correction letter takes its own text from the model.
const char *const kCondUsoAtor =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF deste evento "
    "a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da NF-e";

// Picks out the recipient's manifestation events. Their author is not the issuer named in the
// access key, so GerarInfEvento must not apply the rule based on the key's series to them.
bool Manifestacao(TpcnTpEvento t) {
  return t == TpcnTpEvento::teManifDestConfirmacao || t == TpcnTpEvento::teManifDestCiencia ||
         t == TpcnTpEvento::teManifDestDesconhecimento || t == TpcnTpEvento::teManifDestOperNaoRealizada;
}

// Inverts CodigoIBGEParaSiglaUF by trying the codes 11 to 53 in turn: "SP" gives 35. An
// abbreviation that matches none of them falls back to 53, the Federal District, so the caller
// still gets a usable time zone.
int CodigoDaUF(const std::string &uf) {
  for (int c = 11; c <= 53; ++c)
    if (CodigoIBGEParaSiglaUF(c) == uf) return c;
  return 53;
}

}  // namespace

std::string TEventoNFe::DataHora(const DfeDateTime &dt, int cUF) const {
  // The codes 90 and 91 stand for no state and so have no state time zone; both use that of the
  // Federal District, 53.
  if (cUF == 90 || cUF == 91) cUF = 53;
  return DataHoraComFusoUF(TimeZoneDoPrograma(), cUF, dt);
}

// Length alone selects the element: 14 characters give CNPJ, and anything else, an empty text
// included, gives CPF. The node is added even when the check digits fail, with an alert beside it.
// Callers pass digits only, since punctuation would change the length and with it the choice.
void TEventoNFe::AnexarDocumento(TVUDiXmlNode &pai, const std::string &doc, const char *idCNPJ, const char *idCPF) {
  if (doc.size() == 14) {
    Anexar(pai, AdicionarNo(TTipoCampoNo::tcStr, idCNPJ, "CNPJ", 14, 14, 1, doc, "CNPJ(MF)"));
    if (!ConferirCNPJ(doc)) RegistrarAlerta(idCNPJ, "CNPJ", "Conteúdo inválido", "CNPJ(MF)");
  } else {
    Anexar(pai, AdicionarNo(TTipoCampoNo::tcStr, idCPF, "CPF", 11, 11, 1, doc, "CPF"));
    if (!ConferirCPF(doc)) RegistrarAlerta(idCPF, "CPF", "Conteúdo inválido", "CPF");
  }
}

bool TEventoNFe::GerarXml() {
  // Alerts and document are reset first, so a repeated call reports only on the current batch and
  // does not add to the previous XML.
  ListaDeAlertas.clear();
  Document().Clear();
  Document().SetRoot(CriarElemento("envEvento", kNS));
  TVUDiXmlNode &raiz = *Document().Root();
  raiz.SetAttribute("versao", Versao);
  Anexar(raiz, AdicionarNo(TTipoCampoNo::tcInt64, "#1", "idLote", 1, 15, 1, idLote, "Numero do Lote"));
  std::vector<std::unique_ptr<TVUDiXmlNode>> eventos;
  for (const auto &item : Evento) {
    TInfEvento &e = item->InfEvento;
    std::string seq = std::to_string(e.nSeqEvento);
    // Pads the sequence to two digits, as the Id needs a fixed width: 3 becomes "03", while 12
    // stays as it is.
    if (seq.size() < 2) seq.insert(0, 2 - seq.size(), '0');
    // The Id must be set before GerarInfEvento runs, which copies it into the Id attribute. The
    // key is reduced to digits here, so a formatted key still gives a valid Id.
    e.id = "ID" + e.TipoEvento() + SomenteDigitosDFe(e.chNFe) + seq;
    // A complete Id has 54 characters: 2 for "ID", 6 for the event type, 44 for the key and 2 for
    // the sequence. A shorter one shows that the key or the type is incomplete.
    if (e.id.size() < 54) RegistrarAlerta("HP07", "ID", "ID de Evento inválido");
    auto evento = CriarElemento("evento", kNS);
    evento->SetAttribute("versao", Versao);
    Anexar(*evento, GerarInfEvento(*item));
    // An empty URI means the event carries no signature data yet, so no Signature element is
    // written.
    if (!item->signature.URI.empty()) Anexar(*evento, AdicionarNoSignature(item->signature));
    eventos.push_back(std::move(evento));
  }
  // The limit is reported but not enforced: with 21 events the alert appears and all 21 are still
  // written.
  if (Evento.Count() > 20) RegistrarAlerta("#1", "evento", std::string(kMaximo) + "20");
  for (auto &e : eventos) Anexar(raiz, std::move(e));
  std::string xml = Document().Xml();
  std::string sem;
  // Line breaks are dropped from the whole text, including any inside field values, so XmlEnvio is
  // a single line.
  for (char c : xml)
    if (c != '\r' && c != '\n') sem += c;
  XmlEnvio = sem;
  return true;
}

std::unique_ptr<TVUDiXmlNode> TEventoNFe::GerarInfEvento(TInfEventoCollectionItem &Item) {
  TInfEvento &e = Item.InfEvento;
  auto inf = CriarElemento("infEvento");
  inf->SetAttribute("Id", e.id);
  // Uses cOrgao(), not the stored field, so an event without an explicit code sends the state
  // taken from its key.
  Anexar(*inf, AdicionarNo(TTipoCampoNo::tcInt, "HP08", "cOrgao", 1, 2, 1, e.cOrgao()));
  Anexar(*inf, AdicionarNo(TTipoCampoNo::tcStr, "HP09", "tpAmb", 1, 1, 1,
                           e.tpAmb == TpcnTipoAmbiente::taProducao ? "1" : "2", "Identificação do Ambiente"));
  std::string doc = SomenteDigitosDFe(e.CNPJ);
  // Without an explicit author, the document embedded in the key is used.
  if (doc.empty()) doc = CNPJCPFDaChave(SomenteDigitosDFe(e.chNFe));
  const int serie = SerieDaChave(SomenteDigitosDFe(e.chNFe));
  // A key always reserves 14 positions for the issuer's document, so a CPF sits there behind three
  // zeros. For series 910 to 969 those three are cut: "00012345678909" becomes "12345678909",
  // which AnexarDocumento then writes as CPF. The length test keeps an 11-digit CPF given by the
  // caller intact.
  if (doc.size() == 14 && serie >= 910 && serie <= 969 && !Manifestacao(e.tpEvento)) doc = doc.substr(3);
  AnexarDocumento(*inf, doc, "HP10", "HP11");
  Anexar(*inf, AdicionarNo(TTipoCampoNo::tcStr, "HP12", "chNFe", 44, 44, 1, e.chNFe, "Chave do DFe"));
  // The key is checked exactly as it was given, whereas the Id and the author lookup above work on
  // its digits.
  if (!ConferirChaveAcesso(e.chNFe)) RegistrarAlerta("HP12", "chNFe", "Chave de NF-e inválida");
  // The offset follows the state or body that receives the event, not the machine's own location.
  Anexar(*inf, AdicionarNo(TTipoCampoNo::tcStr, "HP13", "dhEvento", 1, 50, 1, DataHora(e.dhEvento, e.cOrgao())));
  Anexar(*inf, AdicionarNo(TTipoCampoNo::tcInt, "HP14", "tpEvento", 6, 6, 1, DfeValue(e.TipoEvento()).AsInteger()));
  Anexar(*inf, AdicionarNo(TTipoCampoNo::tcInt, "HP15", "nSeqEvento", 1, 2, 1, e.nSeqEvento));
  // Takes the version of the batch; the event's versaoEvento is not consulted.
  Anexar(*inf, AdicionarNo(TTipoCampoNo::tcStr, "HP16", "verEvento", 1, 4, 1, Versao));
  // Accent removal has to be off before GerarDetEvento runs, because the nodes of these two types
  // are built there and their texts must keep their accents.
  if (e.tpEvento == TpcnTpEvento::teAtorInteressadoNFe || e.tpEvento == TpcnTpEvento::teCancConcFinanceira)
    Opcoes().RetirarAcentos = false;
  Anexar(*inf, GerarDetEvento(e));
  return inf;
}

std::unique_ptr<TVUDiXmlNode> TEventoNFe::GerarDetEvento(const TInfEvento &E) {
  const TDetEvento &d = E.detEvento;
  using T = TpcnTpEvento;
  using N = TTipoCampoNo;
  const T t = E.tpEvento;
  // Lists the types that get a detEvento. A new type has to be added here as well as to the switch
  // below, otherwise the function returns null before reaching its case.
  static const T comDetalhe[] = {T::teCCe, T::teCancelamento, T::teManifDestConfirmacao, T::teManifDestCiencia,
                                 T::teManifDestDesconhecimento, T::teManifDestOperNaoRealizada, T::teCancSubst,
                                 T::teEPECNFe, T::tePedProrrog1, T::tePedProrrog2, T::teCanPedProrrog1,
                                 T::teCanPedProrrog2, T::teComprEntregaNFe, T::teCancComprEntregaNFe,
                                 T::teAtorInteressadoNFe, T::teInsucessoEntregaNFe, T::teCancInsucessoEntregaNFe,
                                 T::teConcFinanceira, T::teCancConcFinanceira};
  bool conhecido = false;
  for (T c : comDetalhe) conhecido = conhecido || c == t;
  if (!conhecido) return nullptr;

  auto det = CriarElemento("detEvento");
  det->SetAttribute("versao", Versao);
  // The two financial reconciliation events number their fields in the P series, which affects the
  // field id given for descEvento but not the element written.
  const bool econf = t == T::teConcFinanceira || t == T::teCancConcFinanceira;
  Anexar(*det, AdicionarNo(N::tcStr, econf ? "P19" : "HP19", "descEvento", 4, 60, 1, E.DescEvento()));
  // Writes the author block shared by several types. When tpAutor is included it is the constant
  // "1", whatever d.tpAutor holds; teAtorInteressadoNFe writes its own block because there the
  // author type varies.
  auto autor = [&](bool comTpAutor) {
    Anexar(*det, AdicionarNo(N::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor));
    if (comTpAutor) Anexar(*det, AdicionarNo(N::tcStr, "HP21", "tpAutor", 1, 1, 1, "1"));
    Anexar(*det, AdicionarNo(N::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic));
  };
  // Elements are appended in the order the layout demands, so the sequence inside a case must not
  // be rearranged. Three of the manifestation types have no case: they reach default and send just
  // descEvento.
  switch (t) {
    case T::teCCe:
      Anexar(*det, AdicionarNo(N::tcStr, "HP20", "xCorrecao", 15, 1000, 1, d.xCorrecao));
      Anexar(*det, AdicionarNo(N::tcStr, "HP20a", "xCondUso", 1, 5000, 1, d.xCondUso()));
      break;
    case T::teCancelamento:
      Anexar(*det, AdicionarNo(N::tcStr, "HP20", "nProt", 15, 15, 1, d.nProt));
      Anexar(*det, AdicionarNo(N::tcStr, "HP21", "xJust", 15, 255, 1, d.xJust));
      break;
    case T::teManifDestOperNaoRealizada:
      Anexar(*det, AdicionarNo(N::tcStr, "HP20", "xJust", 15, 255, 1, d.xJust));
      break;
    case T::teCancSubst:
      autor(true);
      Anexar(*det, AdicionarNo(N::tcStr, "HP23", "nProt", 15, 15, 1, d.nProt));
      Anexar(*det, AdicionarNo(N::tcStr, "HP24", "xJust", 15, 255, 1, d.xJust));
      Anexar(*det, AdicionarNo(N::tcStr, "HP25", "chNFeRef", 44, 44, 1, d.chNFeRef, "Chave do DFe"));
      if (!ConferirChaveAcesso(d.chNFeRef)) RegistrarAlerta("HP31", "chNFeRef", "Chave de NF-e Refenciada inválida");
      break;
    case T::teEPECNFe: {
      autor(true);
      Anexar(*det, AdicionarNo(N::tcStr, "HP23", "dhEmi", 1, 50, 1, DataHora(d.dhEmi, d.cOrgaoAutor)));
      Anexar(*det, AdicionarNo(N::tcStr, "HP24", "tpNF", 1, 1, 1, d.tpNF == TpcnTipoNFe::tnSaida ? "1" : "0"));
      Anexar(*det, AdicionarNo(N::tcStr, "HP25", "IE", 2, 14, 1, d.IE));
      const std::string chave = SomenteDigitosDFe(E.chNFe);
      // The document model is in positions 21 and 22 of the key, after the state (2), year and
      // month (4) and issuer document (14), hence offset 20. The size test makes sure both digits
      // exist before they are compared; a shorter key takes the branch for other models.
      const bool nfe55 = chave.size() >= 22 && chave.substr(20, 2) == "55";
      const std::string docDest = SomenteDigitosDFe(d.dest.CNPJCPF);
      // Writes exactly one identification for the recipient. The state "EX" forces idEstrangeiro
      // even when that field is empty; otherwise the length of docDest decides between CNPJ and
      // CPF.
      auto identificacao = [&](TVUDiXmlNode &dest) {
        if (!d.dest.idEstrangeiro.empty() || d.dest.UF == "EX")
          Anexar(dest, AdicionarNo(N::tcStr, "HP30", "idEstrangeiro", 5, 20, 1, d.dest.idEstrangeiro));
        else
          AnexarDocumento(dest, docDest, "HP28", "HP29");
      };
      // For model 55 the recipient is mandatory and the totals, vST among them, go inside dest.
      if (nfe55) {
        auto dest = CriarElemento("dest");
        Anexar(*dest, AdicionarNo(N::tcStr, "HP27", "UF", 2, 2, 1, d.dest.UF));
        identificacao(*dest);
        Anexar(*dest, AdicionarNo(N::tcStr, "HP31", "IE", 2, 14, 0, d.dest.IE));
        Anexar(*dest, AdicionarNo(N::tcDe2, "HP32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e"));
        Anexar(*dest, AdicionarNo(N::tcDe2, "HP33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS"));
        Anexar(*dest, AdicionarNo(N::tcDe2, "HP34", "vST", 1, 15, 1, d.vST, "Valor TOTAL Icms substituição Tributária"));
        Anexar(*det, std::move(dest));
      } else {
        // For other models dest is optional: it needs a state and at least one identification,
        // otherwise it is left out entirely. The totals then sit directly under detEvento, and
        // neither vST nor the recipient's IE is written.
        if (!d.dest.UF.empty() && (!d.dest.CNPJCPF.empty() || !d.dest.idEstrangeiro.empty())) {
          auto dest = CriarElemento("dest");
          Anexar(*dest, AdicionarNo(N::tcStr, "HP27", "UF", 2, 2, 1, d.dest.UF));
          identificacao(*dest);
          Anexar(*det, std::move(dest));
        }
        Anexar(*det, AdicionarNo(N::tcDe2, "HP32", "vNF", 1, 15, 1, d.vNF, "Valor Total do DF-e"));
        Anexar(*det, AdicionarNo(N::tcDe2, "HP33", "vICMS", 1, 15, 1, d.vICMS, "Valor do ICMS"));
      }
      break;
    }
    case T::tePedProrrog1:
    case T::tePedProrrog2:
      Anexar(*det, AdicionarNo(N::tcStr, "HP20", "nProt", 15, 15, 1, d.nProt));
      for (const auto &i : d.itemPedido) {
        auto item = CriarElemento("itemPedido");
        // The item number travels as an attribute, so itemPedido has the quantity as its sole
        // child element.
        item->SetAttribute("numItem", std::to_string(i->numItem));
        Anexar(*item, AdicionarNo(N::tcDe2, "HP22", "qtdeItem", 1, 15, 1, i->qtdeItem));
        Anexar(*det, std::move(item));
      }
      // Exceeding 990 items raises an alert only; the items are already in the XML by then.
      if (d.itemPedido.Count() > 990) RegistrarAlerta("#1", "itemPedido", std::string(kMaximo) + "990");
      break;
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2:
      // Expects the Id of the extension request being cancelled, whose 54 characters match the Id
      // composed in GerarXml.
      Anexar(*det, AdicionarNo(N::tcStr, "HP20", "idPedidoCancelado", 54, 54, 1, d.idPedidoCancelado));
      Anexar(*det, AdicionarNo(N::tcStr, "HP21", "nProt", 15, 15, 1, d.nProt));
      break;
    case T::teComprEntregaNFe:
      autor(true);
      // Times in this event take their offset from cOrgaoAutor, unlike dhEvento, which uses
      // cOrgao().
      Anexar(*det, AdicionarNo(N::tcStr, "HP23", "dhEntrega", 25, 25, 1, DataHora(d.dhEntrega, d.cOrgaoAutor),
                               "Data de emissão"));
      Anexar(*det, AdicionarNo(N::tcStr, "HP24", "nDoc", 2, 20, 1, d.nDoc));
      Anexar(*det, AdicionarNo(N::tcStr, "HP25", "xNome", 2, 60, 1, d.xNome));
      Anexar(*det, AdicionarNo(N::tcDe6, "HP26", "latGPS", 1, 10, 0, d.latGPS));
      Anexar(*det, AdicionarNo(N::tcDe6, "HP27", "longGPS", 1, 11, 0, d.longGPS));
      Anexar(*det, AdicionarNo(N::tcStr, "HP28", "hashComprovante", 28, 28, 1, d.hashComprovante));
      Anexar(*det, AdicionarNo(N::tcStr, "HP29", "dhHashComprovante", 25, 25, 1,
                               DataHora(d.dhHashComprovante, d.cOrgaoAutor), "Data de emissão"));
      break;
    case T::teCancComprEntregaNFe:
      autor(true);
      Anexar(*det, AdicionarNo(N::tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento));
      break;
    case T::teAtorInteressadoNFe: {
      Anexar(*det, AdicionarNo(N::tcInt, "HP20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor));
      // Here the author type comes from the model, so the caller must set d.tpAutor to whoever is
      // registering the event.
      Anexar(*det, AdicionarNo(N::tcStr, "HP21", "tpAutor", 1, 1, 1, TipoAutorParaTexto(d.tpAutor)));
      Anexar(*det, AdicionarNo(N::tcStr, "HP22", "verAplic", 1, 20, 1, d.verAplic));
      for (const auto &a : d.autXML) {
        auto aut = CriarElemento("autXML");
        // Each entry gets its own autXML wrapper. More than one is still written, with the alert
        // below.
        Anexar(*aut, AdicionarNoCNPJCPF("HP24", "HP25", a->CNPJCPF));
        Anexar(*det, std::move(aut));
      }
      if (d.autXML.Count() > 1) RegistrarAlerta("#1", "autXML", std::string(kMaximo) + "1");
      Anexar(*det, AdicionarNo(N::tcStr, "HP27", "tpAutorizacao", 1, 1, 0, AutorizacaoParaTexto(d.tpAutorizacao)));
      // The condition text accompanies only a granted permission; with taNaoPermite the event ends
      // at tpAutorizacao.
      if (d.tpAutorizacao == TAutorizacao::taPermite)
        Anexar(*det, AdicionarNo(N::tcStr, "HP28", "xCondUso", 1, 255, 1, kCondUsoAtor));
      break;
    }
    case T::teInsucessoEntregaNFe: {
      // This event takes the time offset from the abbreviation in d.UF, not from cOrgaoAutor. An
      // unknown abbreviation gives 53 and so the time of the Federal District.
      const int uf = CodigoDaUF(d.UF);
      Anexar(*det, AdicionarNo(N::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor));
      Anexar(*det, AdicionarNo(N::tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic));
      Anexar(*det, AdicionarNo(N::tcStr, "P30", "dhTentativaEntrega", 1, 50, 1, DataHora(d.dhTentativaEntrega, uf)));
      // Zero means the attempt number was not informed, and the element is omitted.
      if (d.nTentativa != 0) Anexar(*det, AdicionarNo(N::tcInt, "P31", "nTentativa", 3, 3, 0, d.nTentativa));
      Anexar(*det, AdicionarNo(N::tcStr, "P32", "tpMotivo", 1, 1, 1, TpMotivoParaTexto(d.tpMotivo)));
      // The free justification belongs to the "other" reason alone; text set alongside another
      // reason is not sent.
      if (d.tpMotivo == TtpMotivo::tmOutro)
        Anexar(*det, AdicionarNo(N::tcStr, "P33", "xJustMotivo", 25, 250, 0, d.xJustMotivo));
      Anexar(*det, AdicionarNo(N::tcDe6, "P34", "latGPS", 1, 10, 0, d.latGPS));
      Anexar(*det, AdicionarNo(N::tcDe6, "P35", "longGPS", 1, 11, 0, d.longGPS));
      Anexar(*det, AdicionarNo(N::tcStr, "P36", "hashTentativaEntrega", 20, 20, 1, d.hashTentativaEntrega));
      // A serial of 0 marks a date that was never set; without this test it would be written as a
      // real timestamp.
      if (d.dhHashTentativaEntrega.Serial != 0)
        Anexar(*det, AdicionarNo(N::tcStr, "P37", "dhHashTentativaEntrega", 25, 25, 0,
                                 DataHora(d.dhHashTentativaEntrega, uf)));
      break;
    }
    case T::teCancInsucessoEntregaNFe:
      Anexar(*det, AdicionarNo(N::tcInt, "P20", "cOrgaoAutor", 1, 2, 1, d.cOrgaoAutor));
      Anexar(*det, AdicionarNo(N::tcStr, "P21", "verAplic", 1, 20, 1, d.verAplic));
      Anexar(*det, AdicionarNo(N::tcStr, "HP23", "nProtEvento", 15, 15, 1, d.nProtEvento));
      break;
    case T::teConcFinanceira:
      Anexar(*det, AdicionarNo(N::tcStr, "P20", "verAplic", 1, 20, 1, d.verAplic));
      for (const auto &p : d.detPag) {
        auto pag = CriarElemento("detPag");
        Anexar(*pag, AdicionarNo(N::tcStr, "P22", "indPag", 1, 1, 0, IndicadorPagamentoParaTexto(p->indPag),
                                 "Indicador da forma de pagamento"));
        Anexar(*pag, AdicionarNo(N::tcStr, "P23", "tPag", 2, 2, 1, FormaPagamentoParaTexto(p->tPag), "Forma de Pagamento"));
        Anexar(*pag, AdicionarNo(N::tcStr, "P24", "xPag", 2, 60, 0, p->xPag, "Descrição da forma de Pagamento"));
        Anexar(*pag, AdicionarNo(N::tcDe2, "P25", "vPag", 1, 15, 1, p->vPag, "Valor do Pagamento"));
        Anexar(*pag, AdicionarNo(N::tcDat, "P26", "dPag", 10, 10, 1, p->dPag,
                                 "Data de pagamento do Documento de Arrecadação"));
        // Either field opens the whole group, and CNPJPag and UFPag are then both requested, so
        // filling one without the other sends an incomplete pair to AdicionarNo.
        if (!p->CNPJPag.empty() || !p->UFPag.empty()) {
          Anexar(*pag, AdicionarNo(N::tcStr, "P28", "CNPJPag", 14, 14, 1, p->CNPJPag, "CNPJ Transacional do Pagamento"));
          Anexar(*pag, AdicionarNo(N::tcStr, "P29", "UFPag", 2, 2, 1, p->UFPag,
                                   "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido"));
          Anexar(*pag, AdicionarNo(N::tcStr, "P30", "CNPJIF", 14, 14, 0, p->CNPJIF,
                                   "CNPJ da instituição financeira, de pagamento, adquirente ou subadquirente."));
          Anexar(*pag, AdicionarNo(N::tcStr, "P31", "tBand", 2, 2, 0, BandeiraCartaoParaTexto(p->tBand),
                                   "Bandeira da Operadora de Cartão"));
          Anexar(*pag, AdicionarNo(N::tcStr, "P32", "cAut", 1, 128, 0, p->cAut, "Número da Autorização"));
        }
        // The beneficiary group is independent of the payer group above: a payment may carry both,
        // one or neither.
        if (!p->CNPJReceb.empty() || !p->UFReceb.empty()) {
          Anexar(*pag, AdicionarNo(N::tcStr, "P28", "CNPJReceb", 14, 14, 1, p->CNPJReceb, "CNPJ do beneficiário do pagamento"));
          Anexar(*pag, AdicionarNo(N::tcStr, "P29", "UFReceb", 2, 2, 1, p->UFReceb,
                                   "UF do CNPJ do estabelecimento beneficiário do pagamento."));
        }
        Anexar(*det, std::move(pag));
      }
      if (d.detPag.Count() > 100) RegistrarAlerta("#1", "detPag", std::string(kMaximo) + "100");
      break;
    case T::teCancConcFinanceira:
      Anexar(*det, AdicionarNo(N::tcStr, "P22", "verAplic", 1, 20, 1, d.verAplic));
      Anexar(*det, AdicionarNo(N::tcStr, "P23", "nProtEvento", 15, 15, 1, d.nProtEvento));
      break;
    default: break;
  }
  // Ownership of the finished node passes to the caller, which hangs it under infEvento.
  return det;
}

// Names depend on the type passed in, not on the types in the list. Batch-oriented events use the
// lot number, so lot 15 with teCCe gives "15-cce.xml"; the others use a key. A type without a case
// raises EventoException.
std::string TEventoNFe::ObterNomeArquivo(TpcnTpEvento tpEvento) const {
  using T = TpcnTpEvento;
  const std::string lote = std::to_string(idLote);
  // Only the first event supplies the key, even if the batch has more. The count test avoids
  // indexing an empty list, in which case the name is just the suffix, such as "-ped-epec.xml".
  const std::string chave = Evento.Count() > 0 ? Evento[0].InfEvento.chNFe : "";
  switch (tpEvento) {
    case T::teCCe: return lote + "-cce.xml";
    case T::teCancelamento:
    case T::teCancSubst: return lote + "-can-eve.xml";
    case T::teManifDestConfirmacao:
    case T::teManifDestCiencia:
    case T::teManifDestDesconhecimento:
    case T::teManifDestOperNaoRealizada: return lote + "-man-des.xml";
    case T::teEPECNFe: return chave + "-ped-epec.xml";
    case T::tePedProrrog1:
    case T::tePedProrrog2: return chave + "-ped-prorr.xml";
    case T::teCanPedProrrog1:
    case T::teCanPedProrrog2: return chave + "-can-prorr.xml";
    case T::teComprEntregaNFe: return chave + "-comp-entr.xml";
    case T::teCancComprEntregaNFe: return chave + "-can-entr.xml";
    case T::teAtorInteressadoNFe: return chave + "-ator-inter.xml";
    default: throw EventoException("Obter nome do arquivo de Evento não Implementado!");
  }
}
