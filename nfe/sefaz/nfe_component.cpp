// ZIZUzIVe: construction, status, schemas, the services-table lookups, mail and the component's half of the DANFE link.
#include "nfe/sefaz/nfe_component.h"

#include <cctype>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/dfe_value.h"
#include "nfe/sefaz/danfe_interface.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/inut_nfe.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "platform/mail.h"

namespace {

const char *const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// Reads the first occurrence of a tag written without attributes and trims its text. An absent
// tag, an unclosed one and a blank value all give "", so callers can't tell them apart.
std::string EntreTags(const std::string &texto, const std::string &tag) {
  const std::string abre = "<" + tag + ">", fecha = "</" + tag + ">";
  const auto ini = texto.find(abre);
  if (ini == std::string::npos) return "";
  const auto inicio = ini + abre.size();
  // Searching from the end of the opening tag keeps an earlier closing tag from matching.
  const auto fim = texto.find(fecha, inicio);
  if (fim == std::string::npos) return "";
  std::string v = texto.substr(inicio, fim - inicio);
  const auto a = v.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return v.substr(a, v.find_last_not_of(" \t\r\n") - a + 1);
}

}  // namespace

// The event object exists from construction on, which lets CCe() dereference it without a check.
TCartaCorrecao::TCartaCorrecao() : FCCe(std::make_unique<TEventoNFe>()) {}
TCartaCorrecao::~TCartaCorrecao() = default;

// Members are built in the header's declaration order, not in the order of this list. The document
// list and the web services receive this component while it is still under construction, so their
// constructors must not rely on members declared after them.
ZIZUzIVe::ZIZUzIVe()
    : FNotasFiscais(std::make_unique<TNotasFiscais>(this)),
      FCartaCorrecao(std::make_unique<TCartaCorrecao>()),
      FEventoNFe(std::make_unique<TEventoNFe>()),
      FInutNFe(std::make_unique<TinutNFe>()),
      FWebServices(std::make_unique<TWebServices>(*this)) {}

ZIZUzIVe::~ZIZUzIVe() {
  // The printer isn't owned and may outlive the component, so its back link is cleared first, but
  // only if it still points here. The web services, which were given a reference to this
  // component, then go before the events and documents.
  if (FDANFE && FDANFE->FVUDiNFe == this) FDANFE->FVUDiNFe = nullptr;
  FDANFE = nullptr;
  FWebServices.reset();
  FCartaCorrecao.reset();
  FEventoNFe.reset();
  FInutNFe.reset();
  FNotasFiscais.reset();
}

// Earlier send and receipt results are cleared before the count checks, so a batch refused here
// doesn't leave the previous reply in place.
bool ZIZUzIVe::Enviar(const std::string &ALote, bool Imprimir, bool Sincrono, bool Zipado) {
  FWebServices->Enviar().Clear();
  FWebServices->Retorno().Clear();
  const int n = FNotasFiscais->Count();
  if (n <= 0) GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
  if (n > 50)
    GerarException("ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
                   std::to_string(n));
  // Signing precedes validation because the NF-e schema expects the signature element in the
  // document.
  FNotasFiscais->Assinar();
  FNotasFiscais->Validar();
  // An NF-e always goes straight to the authoriser: the integrator is unlinked for the send.
  TVUDiIntegrador *integrador = Integrador();
  // Only model NF-e drops the integrator; NFC-e keeps it. The pointer saved above is put back both
  // after a normal send and after an exception, otherwise later operations would run without it.
  if (integrador && Configuracoes().Geral().ModeloDF() == TpcnModeloDF::moNFe) SetIntegrador(nullptr);
  bool resultado = false;
  try {
    resultado = FWebServices->Envia(ALote, Sincrono, Zipado);
  } catch (...) {
    SetIntegrador(integrador);
    throw;
  }
  SetIntegrador(integrador);
  // Printing follows the restored integrator and skips notes the authoriser didn't confirm.
  if (Imprimir && FDANFE)
    for (const auto &nota : *FNotasFiscais)
      if (nota->Confirmada()) nota->Imprimir();
  return resultado;
}

// Completes the events in place, so the filled values stay in EventoNFe() after the call. With no
// documents loaded, only the sequence number and environment are set and the caller must supply
// everything else.
bool ZIZUzIVe::EnviarEvento(int64_t idLote) {
  TInfEventoCollection &eventos = FEventoNFe->Evento;
  if (eventos.Count() <= 0) GerarException("ERRO: Nenhum Evento adicionado ao Lote");
  if (eventos.Count() > 20)
    GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                   std::to_string(eventos.Count()));
  TNFeEnvEvento &servico = FWebServices->EnvEvento();
  servico.idLote = idLote;
  for (const auto &item : eventos) {
    TInfEvento &e = item->InfEvento;
    // Zero stands for a number not given; a caller sending a later event of the same type for a
    // document sets its own.
    if (e.nSeqEvento == 0) e.nSeqEvento = 1;
    // The configured environment replaces whatever the event carried.
    e.tpAmb = Configuracoes().WebServices().Ambiente();
    if (FNotasFiscais->Count() == 0) continue;
    const std::string chave = SomenteDigitosDFe(e.chNFe);
    NotaFiscal *nota = nullptr;
    // An event without a key belongs to the first loaded document. A key that matches none raises
    // before anything is sent.
    if (chave.empty()) {
      nota = &FNotasFiscais->Items(0);
    } else {
      for (const auto &n : *FNotasFiscais)
        if (n->NumID() == chave) {
          nota = n.get();
          break;
        }
      if (!nota) GerarException("Não existe NFe com a chave [" + chave + "] carregada");
    }
    if (!nota) continue;
    if (TrimDFe(e.CNPJ).empty()) e.CNPJ = nota->NFe().Emit.CNPJCPF;
    if (chave.empty()) e.chNFe = nota->NumID();
    // The protocol comes from the event, then from the loaded document, then from a query to the
    // service. The query uses chNFe, which is why the key is filled in just above.
    if (e.tpEvento == TpcnTpEvento::teCancelamento && TrimDFe(e.detEvento.nProt).empty()) {
      e.detEvento.nProt = nota->NFe().procNFe.nProt;
      if (TrimDFe(e.detEvento.nProt).empty()) {
        TNFeConsulta &c = FWebServices->Consulta();
        c.SetNFeChave(e.chNFe);
        if (!c.Executar()) GerarException(c.Msg());
        e.detEvento.nProt = c.Protocolo;
      }
    }
  }
  const bool ok = servico.Executar();
  // Returning normally means the service call succeeded. Whether a particular event was accepted
  // is in its RetInfEvento, which Cancelamento checks.
  if (!ok) GerarException(servico.Msg());
  return ok;
}

// Documents go one at a time, each with its own query and batch. An exception at the third leaves
// the first two cancelled and the rest untouched.
bool ZIZUzIVe::Cancelamento(const std::string &AJustificativa, int64_t ALote) {
  if (FNotasFiscais->Count() == 0) GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
  for (int i = 0; i < FNotasFiscais->Count(); ++i) {
    NotaFiscal &nota = FNotasFiscais->Items(i);
    TNFeConsulta &c = FWebServices->Consulta();
    c.SetNFeChave(nota.NumID());
    if (!c.Executar()) GerarException(c.Msg());
    // Emptying the list leaves a single event per batch, so Evento[0] further down is the reply
    // for this document.
    FEventoNFe->Evento.Clear();
    TInfEvento &e = FEventoNFe->Evento.New()->InfEvento;
    e.CNPJ = nota.NFe().Emit.CNPJCPF;
    const std::string chave = c.NFeChave();
    // The receiving body is the UF at the start of the key: a key beginning with 35 gives 35.
    // Without two leading digits it is 0.
    e.SetcOrgao(chave.size() >= 2 && std::isdigit(static_cast<unsigned char>(chave[0])) &&
                        std::isdigit(static_cast<unsigned char>(chave[1]))
                    ? std::stoi(chave.substr(0, 2))
                    : 0);
    e.dhEvento = AgoraNoFusoConfigurado(Configuracoes().WebServices().TimeZoneConf(), Configuracoes().WebServices().UF());
    e.tpEvento = TpcnTpEvento::teCancelamento;
    e.chNFe = chave;
    // Passing on the protocol just queried spares EnviarEvento a second query.
    e.detEvento.nProt = c.Protocolo;
    e.detEvento.xJust = AJustificativa;
    // A failure of the event step carries the reply's reason when this call got one.
    try {
      EnviarEvento(ALote);
    } catch (const std::exception &ex) {
      const std::string motivo = FWebServices->EnvEvento().EventoRetorno().xMotivo;
      if (FWebServices->EnvEvento().cStat != 0 && !motivo.empty()) GerarException(motivo);
      throw;
    }
    const TRetInfEvento &r = FEventoNFe->Evento[0].RetInfEvento;
    // 135 and 136 are registered events, linked or not linked to the document, and 155 is a
    // cancellation accepted after the deadline. Any other status raises with its code and reason.
    if (r.cStat != 135 && r.cStat != 136 && r.cStat != 155)
      GerarException(std::to_string(r.cStat) + " - " + r.xMotivo);
  }
  return true;
}

// Copies the letters into the shared event list, replacing what it held. EnviarEvento fills in its
// gaps on the copies, so the originals in CartaCorrecao() keep their values.
bool ZIZUzIVe::EnviarCartaCorrecao(int64_t idLote) {
  FEventoNFe->Evento.Clear();
  for (const auto &origem : FCartaCorrecao->CCe().Evento) {
    const TInfEvento &o = origem->InfEvento;
    TInfEvento &e = FEventoNFe->Evento.New()->InfEvento;
    e.id = o.id;
    e.SetcOrgao(o.cOrgaoArmazenado());
    e.tpAmb = o.tpAmb;
    e.CNPJ = o.CNPJ;
    e.chNFe = o.chNFe;
    e.dhEvento = o.dhEvento;
    e.nSeqEvento = o.nSeqEvento;
    e.versaoEvento = o.versaoEvento;
    e.detEvento.versao = o.detEvento.versao;
    e.detEvento.descEvento = o.detEvento.descEvento;
    e.detEvento.SetxCondUso(o.detEvento.xCondUso());
    e.detEvento.xCorrecao = o.detEvento.xCorrecao;
    // Set for every copy, whatever type the source event holds.
    e.tpEvento = TpcnTpEvento::teCCe;
  }
  return EnviarEvento(idLote);
}

bool ZIZUzIVe::Inutilizar(const std::string &ACNPJ, const std::string &AJustificativa, int AAno, int ASerie,
                          int ANumInicial, int ANumFinal) {
  FWebServices->Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie, ANumInicial,
                          ANumFinal);
  // True says only that Inutiliza came back without throwing.
  return true;
}

bool ZIZUzIVe::DistribuicaoDFe(int AcUFAutor, const std::string &ACNPJCPF, const std::string &AultNSU,
                               const std::string &ANSU, const std::string &AchNFe) {
  // The service object is reused between calls, so all search fields are assigned, even the empty
  // ones; otherwise an NSU or key from an earlier query would remain beside the new one.
  TDistribuicaoDFe &s = FWebServices->DistribuicaoDFe();
  s.cUFAutor = AcUFAutor;
  s.CNPJCPF = ACNPJCPF;
  s.ultNSU = AultNSU;
  s.NSU = ANSU;
  s.chNFe = AchNFe;
  const bool ok = s.Executar();
  if (!ok) GerarException(s.Msg());
  return ok;
}

bool ZIZUzIVe::AdministrarCSC(const std::string &ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC,
                              const std::string &ACodigoCSC) {
  TAdministrarCSCNFCe &s = FWebServices->AdministrarCSCNFCe();
  s.RaizCNPJ = ARaizCNPJ;
  s.indOP = AIndOP;
  s.idCsc = AIdCSC;
  s.codigoCsc = ACodigoCSC;
  const bool ok = s.Executar();
  if (!ok) GerarException(s.Msg());
  return ok;
}

void ZIZUzIVe::ImprimirEvento() {
  // FDANFE is a plain pointer that is null until SetDANFE links a printer, and null again once it
  // is unlinked.
  if (!FDANFE) GerarException("Componente DANFE não associado.");
  FDANFE->ImprimirEVENTO(nullptr);
}

void ZIZUzIVe::ImprimirEventoPDF() {
  if (!FDANFE) GerarException("Componente DANFE não associado.");
  FDANFE->ImprimirEVENTOPDF(nullptr);
}

void ZIZUzIVe::ImprimirInutilizacao() {
  if (!FDANFE) GerarException("Componente DANFE não associado.");
  FDANFE->ImprimirINUTILIZACAO(nullptr);
}

void ZIZUzIVe::ImprimirInutilizacaoPDF() {
  if (!FDANFE) GerarException("Componente DANFE não associado.");
  FDANFE->ImprimirINUTILIZACAOPDF(nullptr);
}

bool ZIZUzIVe::GravarStream(std::stringstream &AStream) {
  // XML already present is reused, so events changed after it was generated don't appear until
  // XmlEnvio is emptied or generated again.
  if (FEventoNFe->XmlEnvio.empty()) FEventoNFe->GerarXml();
  AStream.str("");
  // str("") empties the text but leaves the state flags; without clear() a stream already read to
  // its end would refuse the write.
  AStream.clear();
  AStream << FEventoNFe->XmlEnvio;
  return true;
}

void ZIZUzIVe::EnviarEmailEvento(const std::string &sPara, const std::string &sAssunto,
                                 const std::vector<std::string> &sMensagem, const std::vector<std::string> &sCC,
                                 const std::vector<std::string> &Anexos, const std::vector<std::string> &sReplyTo) {
  std::vector<std::string> anexos = Anexos;
  std::stringstream xml;
  GravarStream(xml);
  // Raises when no printer is linked, so no mail leaves without the PDF. ArquivoPDF is read only
  // after this printing step.
  ImprimirEventoPDF();
  if (FDANFE) anexos.push_back(FDANFE->ArquivoPDF());
  // The attachment is named after the digits of the first event's id; with no events the name is
  // just "-procEventoNFe.xml".
  const std::string id = FEventoNFe->Evento.Count() > 0 ? SomenteDigitosDFe(FEventoNFe->Evento[0].InfEvento.id) : "";
  EnviarEmail(sPara, sAssunto, sMensagem, sCC, anexos, &xml, id + "-procEventoNFe.xml", sReplyTo, {});
}

// Results of Executar aren't checked here, so callers read the outcome from the query object. That
// object is shared: after a run over several documents it holds the last one queried.
bool ZIZUzIVe::Consultar(const std::string &AChave, bool AExtrairEventos) {
  if (FNotasFiscais->Count() == 0 && AChave.empty())
    GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
  TNFeConsulta &consulta = FWebServices->Consulta();
  if (!AChave.empty()) {
    const std::string chave = AChave;  // the caller's text may live in a document about to go
    FNotasFiscais->Clear();
    consulta.SetNFeChave(chave);
    consulta.ExtrairEventos = AExtrairEventos;
    consulta.Executar();
  } else {
    for (const auto &nota : *FNotasFiscais) {
      consulta.SetNFeChave(nota->NumID());
      consulta.ExtrairEventos = AExtrairEventos;
      consulta.Executar();
    }
  }
  return true;
}

// The cast is unchecked and relies on CriarConfiguracoes building a TConfiguracoesNFe; the two
// must change together.
TConfiguracoesNFe &ZIZUzIVe::Configuracoes() { return static_cast<TConfiguracoesNFe &>(TVUDiDFe::Configuracoes()); }

std::unique_ptr<TConfiguracoes> ZIZUzIVe::CriarConfiguracoes() { return std::make_unique<TConfiguracoesNFe>(this); }

// Keeps both directions of the link consistent: a printer refers to one component at a time.
// Passing null only unlinks the current one.
void ZIZUzIVe::SetDANFE(TDANFeInterface *AValue) {
  if (AValue == FDANFE) return;
  TDANFeInterface *antigo = FDANFE;
  FDANFE = AValue;
  if (antigo && antigo->FVUDiNFe == this) antigo->FVUDiNFe = nullptr;
  if (AValue) {
    // A printer linked elsewhere leaves that component first.
    if (AValue->FVUDiNFe && AValue->FVUDiNFe != this && AValue->FVUDiNFe->FDANFE == AValue)
      AValue->FVUDiNFe->FDANFE = nullptr;
    AValue->FVUDiNFe = this;
  }
}

void ZIZUzIVe::SetStatus(TStatusVUDiNFe stNewStatus) {
  if (stNewStatus == FStatus) return;
  // Stored before the callback, so the handler already sees the new status, and setting the same
  // value again from inside it ends at the test above.
  FStatus = stNewStatus;
  if (OnStatusChange()) OnStatusChange()();
}

std::string ZIZUzIVe::GetNomeModeloDFe() { return ModeloDFParaSigla(Configuracoes().Geral().ModeloDF()); }

std::string ZIZUzIVe::GetNameSpaceURI() { return kNameSpaceNFe; }

// An unknown service and a layout without a schema both give "", which GerarNomeArqSchema passes
// on without looking for a file.
std::string ZIZUzIVe::NomeSchemaDoServico(const std::string &NomeServico) {
  bool ok = false;
  const TLayOut layout = ServicoParaLayOut(ok, NomeServico);
  if (!ok) return "";
  const TSchemaNFe schema = LayOutParaSchema(layout);
  if (schema == TSchemaNFe::schErro) return "";
  return SchemaNFeParaNome(schema);
}

// False below 3.10, and for NFC-e at exactly 3.10 in UF 13 (Amazonas). NFC-e at 4.00 is true for
// that UF as well.
bool ZIZUzIVe::EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo) {
  if (AVersao < TpcnVersaoDF::ve310) return false;
  if (AModelo == TpcnModeloDF::moNFCe && AVersao == TpcnVersaoDF::ve310) return AUFCodigo != 13;
  return true;
}

// The tags are searched without their closing bracket so that attributes such as Id don't prevent
// a match. XML with none of them is treated as an NF-e.
TSchemaNFe ZIZUzIVe::IdentificaSchema(const std::string &AXML) const {
  if (AXML.find("<infNFe") != std::string::npos) return TSchemaNFe::schNfe;
  if (AXML.find("<infCanc") != std::string::npos) return TSchemaNFe::schcancNFe;
  if (AXML.find("<infInut") != std::string::npos) return TSchemaNFe::schInutNFe;
  if (AXML.find("<infEvento") != std::string::npos) {
    // Cancellation, the four recipient manifestations and EPEC have their own schemas; any other
    // type, even an absent one, falls to the correction letter's.
    const std::string tp = EntreTags(AXML, "tpEvento");
    if (tp == "110111") return TSchemaNFe::schEnvEventoCancNFe;
    if (tp == "210200" || tp == "210210" || tp == "210220" || tp == "210240") return TSchemaNFe::schEnvConfRecebto;
    if (tp == "110140") return TSchemaNFe::schEnvEPEC;
    return TSchemaNFe::schEnvCCe;
  }
  return TSchemaNFe::schNfe;
}

std::string ZIZUzIVe::GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico) {
  const std::string schema = NomeSchemaDoServico(LayOutParaServico(ALayOut));
  if (schema.empty()) return "";
  return LocalizarArquivoSchema(schema, VersaoServico);
}

std::string ZIZUzIVe::GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico) {
  if (VersaoServico == 0) return "";
  // With folder "/schemas" and version 1 the result is "/schemas/", the event's schema name and
  // "_v1.00.xsd". Only EPEC adds the model's name before the version. An empty folder gives a bare
  // file name.
  std::string pasta = Configuracoes().Arquivos().PathSchemas();
  if (!pasta.empty() && pasta.back() != '/') pasta += '/';
  return pasta + SchemaNFeParaNomeEvento(ASchemaEventoNFe) +
         (ASchemaEventoNFe == TSchemaNFe::schEnvEPEC ? GetNomeModeloDFe() : "") + "_v" +
         FormatarDecimais(VersaoServico, 2, '.') + ".xsd";
}

std::string ZIZUzIVe::LerVersaoDeParams(TLayOut LayOutServico) {
  TConfiguracoesNFe &c = Configuracoes();
  const double versao = TVUDiDFe::LerVersaoDeParams(GetNomeModeloDFe(), c.WebServices().UF(), c.WebServices().Ambiente(),
                                                    LayOutParaServico(LayOutServico),
                                                    VersaoDFParaNumero(c.Geral().VersaoDF()));
  // The fixed two decimals turn 4 into "4.00", whatever the system's decimal separator.
  return FormatarDecimais(versao, 2, '.');
}

void ZIZUzIVe::LerServicoDeParams(TLayOut LayOutServico, double &Versao, std::string &URL, std::string &Servico,
                                  std::string &SoapAction) {
  TConfiguracoesNFe &c = Configuracoes();
  std::string uf;
  // In SVC contingency the virtual authoriser's entries replace those of the issuer's UF.
  switch (c.Geral().FormaEmissao()) {
    case TpcnTipoEmissao::teSVCAN: uf = "SVC-AN"; break;
    case TpcnTipoEmissao::teSVCRS: uf = "SVC-RS"; break;
    default: uf = c.WebServices().UF(); break;
  }
  Versao = VersaoDFParaNumero(c.Geral().VersaoDF());
  // Cleared first so that a lookup that fills nothing can't leave the caller with the address of
  // an earlier service.
  URL.clear();
  Servico.clear();
  SoapAction.clear();
  TVUDiDFe::LerServicoDeParams(GetNomeModeloDFe(), uf, c.WebServices().Ambiente(), LayOutParaServico(LayOutServico),
                               Versao, URL, Servico, SoapAction);
}

// The status ends at stIdle even if it was something else before the call. The exception is
// rethrown unchanged after the reset, so a handler of OnStatusChange sees the return to idle
// before the caller sees the error.
void ZIZUzIVe::EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                           const std::vector<std::string> &sMensagem, const std::vector<std::string> &sCC,
                           const std::vector<std::string> &Anexos, std::istream *StreamNFe, const std::string &NomeArq,
                           const std::vector<std::string> &sReplyTo, const std::vector<std::string> &sBCC) {
  SetStatus(TStatusVUDiNFe::stNFeEmail);
  try {
    TVUDiDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
  } catch (...) {
    SetStatus(TStatusVUDiNFe::stIdle);
    throw;
  }
  SetStatus(TStatusVUDiNFe::stIdle);
}
