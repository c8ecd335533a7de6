// The endpoint operations: argument checks, one call through the provider's pipeline, the answer or the error record.
#include "pix/endpoints.h"

namespace {

// Turns each operation on the pix, cob and cobv paths into one HTTP call through the owning
// provider. An operation logs its arguments, throws on one it rejects, takes the body text from
// its request record if it has one, and leaves sending and reading to Executar. Request records,
// result records and Problema are members that live on between calls, so the body has to be
// serialised before the clearing that empties them. True means that the expected status came and
// its answer was read; false sends the caller to Problema.
std::string Param(const char *nome) { return std::string("Parâmetros ") + nome + " inválido ou não informado"; }
std::string Objeto(const char *nome) { return std::string("Objeto ") + nome + " não preenchido"; }
std::string Bool(bool b) { return b ? "True" : "False"; }

}  // namespace

// The owner is only stored, not owned, and a null one throws here, so the other methods use fPSP
// without testing it.
TVUDiPixEndPoint::TVUDiPixEndPoint(TVUDiPSP *owner, std::string endPoint) : fPSP(owner), fEndPoint(std::move(endPoint)) {
  if (!owner) throw EVUDiPixException("Componente VUDiPSP não atribuido");
}

// Detail lines are written from log level 2 upwards. Operations log before they check their
// arguments, so a rejected call is logged too.
void TVUDiPixEndPoint::Log(const std::string &linha) const {
  if (fPSP->NivelLog() > 1) fPSP->RegistrarLog(linha, 2);
}

// A bias of -1 makes DateTimeToIso8601 leave out the zone suffix, which is why the Z is appended
// here; passing 0 as well would double it.
void TVUDiPixEndPoint::AdicionarPeriodo(TVUDiQueryParams &q, TDateTime inicio, TDateTime fim) const {
  q.Add("inicio", DateTimeToIso8601(inicio, -1) + "Z");
  q.Add("fim", DateTimeToIso8601(fim, -1) + "Z");
}

// Punctuation is dropped first, and text without digits adds no filter. The digit count picks the
// kind: 11 or fewer are checked and sent as cpf, 12 or more as cnpj. The validators return an
// empty string for a good number, so a non-empty result is the message to throw.
void TVUDiPixEndPoint::AdicionarDocumento(TVUDiQueryParams &q, const std::string &cpfCnpj) const {
  std::string d = SoNumeros(cpfCnpj);
  if (d.empty()) return;
  std::string m = d.size() > 11 ? ValidarCNPJ(d) : ValidarCPF(d);
  if (!m.empty()) throw EVUDiPixException(m);
  q.Add(d.size() > 11 ? "cnpj" : "cpf", d);
}

// Zero or a negative value leaves the parameter out of the query. With the declared defaults of 0
// and 100, only itensPorPagina is sent.
void TVUDiPixEndPoint::AdicionarPaginacao(TVUDiQueryParams &q, int pagAtual, int itensPorPagina) const {
  if (pagAtual > 0) q.Add("paginacao.paginaAtual", std::to_string(pagAtual));
  if (itensPorPagina > 0) q.Add("paginacao.itensPorPagina", std::to_string(itensPorPagina));
}

// Common path of all operations. It returns true only when the status equals sucesso and resultado
// has read the answer. Other statuses go to TratarRetornoComErro with Problema. Exceptions other
// than EVUDiPixForaDoLimite pass through to the caller.
bool TVUDiPixEndPoint::Executar(const std::string &method, const std::vector<std::string> &path, const TVUDiQueryParams &query,
                                const std::string *body, int sucesso, TVUDiPIXSchema &resultado, const std::function<void()> &depoisDoCorpo) {
  fPSP->PrepararHTTP();
  fPSP->fURLPathParams = path;
  // The path is replaced as a whole, but query lines are added to whatever the provider holds, so
  // PrepararHTTP has to come before this loop.
  for (int i = 0; i < query.Count(); ++i) fPSP->fURLQueryParams.Add(query.Line(i).first, query.Line(i).second);
  if (body) {
    // The body arrives const, so a local copy goes through ConfigurarBody, and that same copy then
    // becomes the document sent.
    std::string json = *body;
    fPSP->ConfigurarBody(method, fEndPoint, json);
    fPSP->Http().Document = json;
    fPSP->Http().MimeType = "application/json";
  }
  // Runs after the body is in the request and before anything is sent. Operations that clear their
  // records here keep the request record filled if PrepararHTTP or ConfigurarBody throws.
  if (depoisDoCorpo) depoisDoCorpo();
  int code = 0;
  std::string resp;
  try {
    fPSP->AcessarEndPoint(method, fEndPoint, code, resp);
    // The match is exact: a 200 where the operation expects 201 is handled as an error.
    if (code == sucesso) {
      resultado.AsJSON(resp);
      return true;
    }
    fPSP->TratarRetornoComErro(code, resp, Problema);
  } catch (const EVUDiPixForaDoLimite &e) {
    // A number beyond its field fails the call as an answer that does not read: the problem says which.
    resultado.Clear();
    // The exception may come from any call in the try block, so what Problema held is dropped
    // before the message goes in.
    Problema.Clear();
    Problema.detail = e.what();
    fPSP->AtribuirErroHTTPProblema(Problema);
  }
  return false;
}

// Does nothing when the provider already sent a text that is not blank, when there is no
// TVUDiPixCD, or when the location, the receiver's name or the city is empty.
void TVUDiPixEndPoint::CompletarCopiaECola(std::string &pixCopiaECola, const std::string &location) const {
  TVUDiPixCD *cd = fPSP->VUDiPixCD();
  if (!TrimPix(pixCopiaECola).empty() || !cd || location.empty() || cd->Recebedor.Nome().empty() || cd->Recebedor.Cidade().empty()) return;
  try {
    pixCopiaECola = cd->GerarQRCodeDinamico(location);
  } catch (...) {
    // The charge already exists at the provider by now, so a failure to build the text leaves it
    // empty and the operation still returns true.
    pixCopiaECola.clear();
  }
}

// /pix
void TVUDiPixEndPointPix::Clear() {
  // The base version clears Problema; without this call an old error would outlast the next
  // successful operation.
  TVUDiPixEndPoint::Clear();
  Pix.Clear();
  PixConsultados.Clear();
  DevolucaoSolicitada.Clear();
  Devolucao.Clear();
}

bool TVUDiPixEndPointPix::ConsultarPix(const std::string &e2eid) {
  Log("ConsultarPix( " + e2eid + " )");
  // ConferirEndToEndId accepts empty text, so the blank case has to be caught here; the format
  // itself is checked only when IsBacen is true.
  if (TrimPix(e2eid).empty()) throw EVUDiPixException(Param("e2eid"));
  if (fPSP->IsBacen()) {
    std::string m = ConferirEndToEndId(e2eid);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  // Clearing comes after the checks, so a rejected argument leaves the previous answer in place.
  Clear();
  return Executar("GET", {e2eid}, {}, nullptr, 200, Pix);
}

bool TVUDiPixEndPointPix::ConsultarPixRecebidos(TDateTime Inicio, TDateTime Fim, const std::string &TxId, const std::string &CpfCnpj,
                                                int PagAtual, int ItensPorPagina) {
  Log("ConsultarPixRecebidos( " + FormatarDataHora(Inicio) + ", " + FormatarDataHora(Fim) + ", " + TxId + ", " + CpfCnpj + ", " +
      std::to_string(PagAtual) + ", " + std::to_string(ItensPorPagina) + " )");
  TVUDiQueryParams q;
  AdicionarPeriodo(q, Inicio, Fim);
  if (!TrimPix(TxId).empty()) {
    q.Add("txid", TrimPix(TxId));
    // The flag goes along only with a txid; without one neither parameter is sent.
    q.Add("txIdPresente", "true");
  }
  AdicionarDocumento(q, CpfCnpj);
  AdicionarPaginacao(q, PagAtual, ItensPorPagina);
  Clear();
  return Executar("GET", {}, q, nullptr, 200, PixConsultados);
}

// Sends PUT to e2eid/devolucao/idDevolucao and expects 201. A blank idDevolucao is refused only
// when IsBacen is true.
bool TVUDiPixEndPointPix::SolicitarDevolucaoPix(const std::string &e2eid, const std::string &idDevolucao) {
  Log("SolicitarDevolucaoPix( " + e2eid + ", " + idDevolucao + " )");
  if (TrimPix(e2eid).empty()) throw EVUDiPixException(Param("e2eid"));
  if (TrimPix(idDevolucao).empty() && fPSP->IsBacen()) throw EVUDiPixException(Param("idDevolucao"));
  // The text is taken now because the callback below empties DevolucaoSolicitada before the
  // request goes out.
  std::string body = TrimPix(DevolucaoSolicitada.AsJSON());
  if (DevolucaoSolicitada.IsEmpty()) throw EVUDiPixException(Objeto("DevolucaoSolicitada"));
  return Executar("PUT", {e2eid, "devolucao", idDevolucao}, {}, &body, 201, Devolucao, [this] {
    Problema.Clear();
    Pix.Clear();
    PixConsultados.Clear();
    DevolucaoSolicitada.Clear();
    Devolucao.Clear();
  });
}

bool TVUDiPixEndPointPix::ConsultarDevolucaoPix(const std::string &e2eid, const std::string &idDevolucao) {
  Log("ConsultarDevolucaoPix( " + e2eid + ", " + idDevolucao + " )");
  if (TrimPix(e2eid).empty()) throw EVUDiPixException(Param("e2eid"));
  if (TrimPix(idDevolucao).empty()) throw EVUDiPixException(Param("idDevolucao"));
  Clear();
  return Executar("GET", {e2eid, "devolucao", idDevolucao}, {}, nullptr, 200, Devolucao);
}

// /cob
TVUDiPixEndPointCob::TVUDiPixEndPointCob(TVUDiPSP *owner) : TVUDiPixEndPoint(owner, "/cob") {
  // The flag is read once, here in the provider's constructor.
  bool bacen = owner->IsBacen();
  // The base constructor has already thrown on a null owner when this body runs. A later change of
  // the provider's flag does not reach these records.
  CobSolicitada.IsBacen = CobRevisada.IsBacen = CobGerada.IsBacen = CobCompleta.IsBacen = CobsConsultadas.IsBacen = bacen;
}

void TVUDiPixEndPointCob::Clear() {
  TVUDiPixEndPoint::Clear();
  CobSolicitada.Clear();
  CobRevisada.Clear();
  CobGerada.Clear();
  CobCompleta.Clear();
  CobsConsultadas.Clear();
}

// An empty TxId gives POST on the bare path, leaving the identifier to the provider; otherwise it
// is PUT with TxId as path segment. Both expect 201 and fill CobGerada.
bool TVUDiPixEndPointCob::CriarCobrancaImediata(const std::string &TxId) {
  Log("CriarCobrancaImediata( " + TxId + " )");
  std::string body = TrimPix(CobSolicitada.AsJSON());
  if (CobSolicitada.IsEmpty()) throw EVUDiPixException(Objeto("CobSolicitada"));
  bool ok = Executar(TxId.empty() ? "POST" : "PUT", TxId.empty() ? std::vector<std::string>{} : std::vector<std::string>{TxId}, {}, &body,
                     201, CobGerada, [this] { Clear(); });
  if (ok) CompletarCopiaECola(CobGerada.pixCopiaECola, CobGerada.location);
  return ok;
}

// PATCH expects 200, not 201, and its answer goes to CobGerada, the same record that creation
// fills.
bool TVUDiPixEndPointCob::RevisarCobrancaImediata(const std::string &TxId) {
  Log("RevisarCobrancaImediata( " + TxId + " )");
  if (TrimPix(TxId).empty()) throw EVUDiPixException(Param("txid"));
  std::string body = TrimPix(CobRevisada.AsJSON());
  if (CobRevisada.IsEmpty()) throw EVUDiPixException(Objeto("CobRevisada"));
  return Executar("PATCH", {TxId}, {}, &body, 200, CobGerada, [this] { Clear(); });
}

bool TVUDiPixEndPointCob::ConsultarCobrancaImediata(const std::string &TxId, int Revisao) {
  Log("ConsultarCobrancaImediata( " + TxId + ", " + std::to_string(Revisao) + " )");
  if (TrimPix(TxId).empty()) throw EVUDiPixException(Param("txid"));
  TVUDiQueryParams q;
  // Revision 0 stands for no particular revision and is left out of the query.
  if (Revisao != 0) q.Add("revisao", std::to_string(Revisao));
  Clear();
  return Executar("GET", {TxId}, q, nullptr, 200, CobCompleta);
}

bool TVUDiPixEndPointCob::ConsultarCobrancas(TDateTime Inicio, TDateTime Fim, const std::string &CpfCnpj, bool LocationPresente,
                                             TVUDiPIXStatusCobranca AStatus, int PagAtual, int ItensPorPagina) {
  Log("ConsultarCobrancas( " + FormatarDataHora(Inicio) + ", " + FormatarDataHora(Fim) + ", " + CpfCnpj + ", " + Bool(LocationPresente) +
      ", " + StatusCobrancaParaTexto(AStatus) + ", " + std::to_string(PagAtual) + ", " + std::to_string(ItensPorPagina) + " )");
  TVUDiQueryParams q;
  AdicionarPeriodo(q, Inicio, Fim);
  AdicionarDocumento(q, CpfCnpj);
  // Sent in every call, so the default argument asks explicitly for "false"; the status filter
  // below is sent only when one was chosen.
  q.Add("locationPresente", LocationPresente ? "true" : "false");
  if (AStatus != TVUDiPIXStatusCobranca::stcNENHUM) q.Add("status", StatusCobrancaParaTexto(AStatus));
  AdicionarPaginacao(q, PagAtual, ItensPorPagina);
  Clear();
  return Executar("GET", {}, q, nullptr, 200, CobsConsultadas);
}

// /cobv
void TVUDiPixEndPointCobV::Clear() {
  TVUDiPixEndPoint::Clear();
  CobVSolicitada.Clear();
  CobVRevisada.Clear();
  CobVGerada.Clear();
  CobVCompleta.Clear();
  CobsVConsultadas.Clear();
}

// TxId is mandatory here, unlike in CriarCobrancaImediata, and the method is always PUT.
bool TVUDiPixEndPointCobV::CriarCobranca(const std::string &TxId) {
  Log("CriarCobrancaVencimento( " + TxId + " )");
  if (TrimPix(TxId).empty()) throw EVUDiPixException(Param("txid"));
  std::string body = TrimPix(CobVSolicitada.AsJSON());
  if (CobVSolicitada.IsEmpty()) throw EVUDiPixException(Objeto("CobVSolicitada"));
  // The records are emptied before Executar instead of in its callback. The body string is already
  // a separate copy, but CobVSolicitada stays empty even if preparing the request throws.
  Clear();
  bool ok = Executar("PUT", {TxId}, {}, &body, 201, CobVGerada);
  // In this record the location sits inside loc, not at the top level as in CobGerada.
  if (ok) CompletarCopiaECola(CobVGerada.pixCopiaECola, CobVGerada.loc.location);
  return ok;
}

bool TVUDiPixEndPointCobV::RevisarCobranca(const std::string &TxId) {
  Log("RevisarCobranca(" + TxId + ")");
  if (TrimPix(TxId).empty()) throw EVUDiPixException(Param("txid"));
  std::string body = TrimPix(CobVRevisada.AsJSON());
  if (CobVRevisada.IsEmpty()) throw EVUDiPixException(Objeto("CobVRevisada"));
  Clear();
  return Executar("PATCH", {TxId}, {}, &body, 200, CobVGerada);
}

bool TVUDiPixEndPointCobV::ConsultarCobranca(const std::string &TxId, int Revisao) {
  Log("ConsultarCobrancaVencimento( " + TxId + ", " + std::to_string(Revisao) + " )");
  if (TrimPix(TxId).empty()) throw EVUDiPixException(Param("txid"));
  TVUDiQueryParams q;
  if (Revisao != 0) q.Add("revisao", std::to_string(Revisao));
  Clear();
  return Executar("GET", {TxId}, q, nullptr, 200, CobVCompleta);
}

bool TVUDiPixEndPointCobV::ConsultarCobrancas(TDateTime Inicio, TDateTime Fim, const std::string &CpfCnpj, bool LocationPresente,
                                              TVUDiPIXStatusCobranca AStatus, int PagAtual, int ItensPorPagina) {
  Log("ConsultarCobrancas(" + FormatarDataHora(Inicio) + ", " + FormatarDataHora(Fim) + ", " + CpfCnpj + ", " + Bool(LocationPresente) + ", " +
      StatusCobrancaParaTexto(AStatus) + ", " + std::to_string(PagAtual) + ", " + std::to_string(ItensPorPagina) + ")");
  TVUDiQueryParams q;
  AdicionarPeriodo(q, Inicio, Fim);
  AdicionarDocumento(q, CpfCnpj);
  q.Add("locationPresente", LocationPresente ? "true" : "false");
  if (AStatus != TVUDiPIXStatusCobranca::stcNENHUM) q.Add("status", StatusCobrancaParaTexto(AStatus));
  AdicionarPaginacao(q, PagAtual, ItensPorPagina);
  // AdicionarDocumento may throw, so the whole query is built before the old results are dropped.
  Clear();
  return Executar("GET", {}, q, nullptr, 200, CobsVConsultadas);
}
