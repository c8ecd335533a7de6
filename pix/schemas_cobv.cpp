// Due-date charge records.
#include "pix/schemas_cobv.h"

#include <array>

#include "pix/schema_json.h"

using namespace pixjson;

namespace {

// Uses the enum value as a table index and falls back to entry 0 when it is out of range. With a
// table of 3, value 2 returns t[2] and value 7 returns t[0]. A negative value becomes a huge
// size_t in the cast, so the single upper-bound test catches it too.
template <class E, std::size_t N>
std::string Descricao(E v, const std::array<const char *, N> &t) {
  auto i = static_cast<std::size_t>(v);
  return i < N ? t[i] : t[0];
}

}  // namespace

std::string ValoresModalidadeParaDescricao(TVUDiPIXValoresModalidade v) {
  // The position of each text must match the number of its enumerator. The array size is written
  // by hand: raising it without adding a text leaves a null pointer, from which a std::string
  // cannot be built.
  static const std::array<const char *, 3> t = {"Nenhum", "Valor Fixo", "Percentual"};
  return Descricao(v, t);
}

std::string DescontoModalidadeParaDescricao(TVUDiPIXDescontoModalidade v) {
  // Entries 1 and 2 are the fixed-date discounts and 3 to 6 the early-payment ones, the same split
  // that TVUDiPIXDesconto makes with m > 2.
  static const std::array<const char *, 7> t = {"Nenhum desconto aplicado",
                                                "Valor Fixo até a data informada",
                                                "Percentual até a data informada",
                                                "Valor por antecipação dia corrido",
                                                "Valor por antecipação dia útil",
                                                "Percentual por antecipação dia corrido",
                                                "Percentual por antecipação dia útil"};
  return Descricao(v, t);
}

std::string JurosModalidadeParaDescricao(TVUDiPIXJurosModalidade v) {
  // Entries 1 to 4 count calendar days and 5 to 8 repeat the same units for business days, so
  // pjmPercentualMesDiasUteis, number 7, gives the monthly percentage in business days.
  static const std::array<const char *, 9> t = {"Nenhum juros aplicado",
                                                "Valor (dias corridos)",
                                                "Percentual ao dia (dias corridos)",
                                                "Percentual ao mês (dias corridos)",
                                                "Percentual ao ano (dias corridos)",
                                                "Valor (dias úteis)",
                                                "Percentual ao dia (dias úteis)",
                                                "Percentual ao mês (dias úteis)",
                                                "Percentual ao ano (dias úteis)"};
  return Descricao(v, t);
}

void TVUDiPIXCalendarioCobVBase::DoWriteToJSon(TVUDiJSON &j) const {
  // A date of 0 means unset, so its key is left out rather than sent as a day nobody entered.
  if (fcriacao > 0) PutTimestamp(j, "criacao", fcriacao, criacao_Bias);
  if (fdataDeVencimento > 0) j["dataDeVencimento"] = DateToIso8601(fdataDeVencimento);
  // Zero is a real value here and is written; a negative number leaves the key out.
  if (validadeAposVencimento >= 0) j["validadeAposVencimento"] = validadeAposVencimento;
}

void TVUDiPIXCalendarioCobVBase::DoReadFromJSon(const TVUDiJSON &j) {
  Timestamp(j, "criacao", fcriacao, criacao_Bias);
  fdataDeVencimento = Data(j, "dataDeVencimento");
  validadeAposVencimento = Int<int>(j, "validadeAposVencimento");
}

// The modality travels as its enumerator number, and the zero enumerator is expressed by leaving
// the key out. Amounts of zero or below are left out as well, so a default record adds no keys
// here.
template <class M>
void TVUDiPIXModalidadeValorOf<M>::DoWriteToJSon(TVUDiJSON &j) const {
  if (modalidade != M{}) j["modalidade"] = static_cast<int>(modalidade);
  if (valorPerc > Currency()) PutAmount(j, "valorPerc", valorPerc);
}

template <class M>
void TVUDiPIXModalidadeValorOf<M>::DoReadFromJSon(const TVUDiJSON &j) {
  modalidade = static_cast<M>(Int<int>(j, "modalidade"));
  valorPerc = Amount(j, "valorPerc");
}

// The template bodies live in this source file, so other files can link only against the
// instantiations listed here. A new modality enum needs its own line.
template class TVUDiPIXModalidadeValorOf<TVUDiPIXValoresModalidade>;
template class TVUDiPIXModalidadeValorOf<TVUDiPIXJurosModalidade>;

void TVUDiPIXDescontoDataFixa::DoWriteToJSon(TVUDiJSON &j) const {
  j["data"] = DateToIso8601(fdata);
  PutAmount(j, "valorPerc", valorPerc);
}

void TVUDiPIXDescontoDataFixa::DoReadFromJSon(const TVUDiJSON &j) {
  fdata = Data(j, "data");
  valorPerc = Amount(j, "valorPerc");
}

// Caps the list at three entries: with three held, a fourth call throws and leaves them as they
// were. Otherwise ownership of the item moves on to the base list, whose result is returned.
int TVUDiPIXDescontosDataFixa::AddSchema(std::unique_ptr<TVUDiPIXSchema> item) {
  if (fItems.size() >= 3) throw EVUDiPixException("Limite de descontoDataFixa atingido (3)");
  return TVUDiPIXSchemaArrayOf::AddSchema(std::move(item));
}

void TVUDiPIXDesconto::DoWriteToJSon(TVUDiJSON &j) const {
  // Without a modality nothing is written, even if an amount or a date list has been filled in.
  if (modalidade == TVUDiPIXDescontoModalidade::pdmNenhum) return;
  int m = static_cast<int>(modalidade);
  j["modalidade"] = m;
  // The modality decides which field carries the discount. Number 2 (pdmPercentual) writes the
  // list of dated values, while number 3 (pdmValorDiaCorrido) writes the single valorPerc.
  if (m > 2)
    PutAmount(j, "valorPerc", valorPerc);
  else
    descontosDataFixa.WriteToJSon(j);
}

void TVUDiPIXDesconto::DoReadFromJSon(const TVUDiJSON &j) {
  int m = Int<int>(j, "modalidade");
  modalidade = static_cast<TVUDiPIXDescontoModalidade>(m);
  // Must use the same threshold as the writer, or a discount would be looked for under the wrong
  // key. Number 0 also takes the list branch here.
  if (m > 2)
    valorPerc = Amount(j, "valorPerc");
  else
    descontosDataFixa.ReadFromJSon(j);
}

void TVUDiPIXCobVValor::DoWriteToJSon(TVUDiJSON &j) const {
  // The original amount is written even when zero. The parts below receive the same j, and each
  // uses the key name given at construction.
  PutAmount(j, "original", original);
  abatimento.WriteToJSon(j);
  desconto.WriteToJSon(j);
  juros.WriteToJSon(j);
  multa.WriteToJSon(j);
}

void TVUDiPIXCobVValor::DoReadFromJSon(const TVUDiJSON &j) {
  original = Amount(j, "original");
  abatimento.ReadFromJSon(j);
  desconto.ReadFromJSon(j);
  juros.ReadFromJSon(j);
  multa.ReadFromJSon(j);
}

void TVUDiPIXCobVSolicitada::DoWriteToJSon(TVUDiJSON &j) const {
  // The inherited fields go into the same JSON object as the ones below, so this explicit base
  // call is needed to keep them in the output.
  TVUDiPIXCobBaseCopiaCola::DoWriteToJSon(j);
  calendario.WriteToJSon(j);
  devedor.WriteToJSon(j);
  loc.WriteToJSon(j);
  valor.WriteToJSon(j);
}

void TVUDiPIXCobVSolicitada::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobBaseCopiaCola::DoReadFromJSon(j);
  calendario.ReadFromJSon(j);
  devedor.ReadFromJSon(j);
  loc.ReadFromJSon(j);
  valor.ReadFromJSon(j);
}

void TVUDiPIXCobVRevisada::DoWriteToJSon(TVUDiJSON &j) const {
  TVUDiPIXCobVSolicitada::DoWriteToJSon(j);
  // An unset status leaves the key out, so a revision that does not touch the status sends none.
  if (status != TVUDiPIXStatusCobranca::stcNENHUM) j["status"] = StatusCobrancaParaTexto(status);
}

void TVUDiPIXCobVRevisada::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobVSolicitada::DoReadFromJSon(j);
  status = TextoParaStatusCobranca(Str(j, "status"));
}

// Returns each field to the state that IsEmpty tests for. A new field has to be added to both, and
// to the JSON writer and reader.
void TVUDiPIXCobVGerada::Clear() {
  TVUDiPIXCobBaseCopiaCola::Clear();
  calendario.Clear();
  devedor.Clear();
  recebedor.Clear();
  loc.Clear();
  valor.Clear();
  ftxId.clear();
  frevisao = 0;
  status = TVUDiPIXStatusCobranca::stcNENHUM;
}

bool TVUDiPIXCobVGerada::IsEmpty() const {
  return TVUDiPIXCobBaseCopiaCola::IsEmpty() && calendario.IsEmpty() && devedor.IsEmpty() && recebedor.IsEmpty() && loc.IsEmpty() &&
         valor.IsEmpty() && ftxId.empty() && frevisao == 0 && status == TVUDiPIXStatusCobranca::stcNENHUM;
}

void TVUDiPIXCobVGerada::txId(const std::string &v) {
  std::string t = TrimPix(v);
  // Compared after trimming, so setting the current id again returns before any check.
  if (t == ftxId) return;
  if (!t.empty() && IsBacen) {
    // An empty message means the id is accepted. The throw comes before the assignment, so a
    // refused id leaves the old one in place. An empty id skips the check and clears the field.
    std::string m = ConferirTxId(t, 35, 26);
    if (!m.empty()) throw EVUDiPixException(m);
  }
  ftxId = t;
}

void TVUDiPIXCobVGerada::DoWriteToJSon(TVUDiJSON &j) const {
  TVUDiPIXCobBaseCopiaCola::DoWriteToJSon(j);
  calendario.WriteToJSon(j);
  devedor.WriteToJSon(j);
  recebedor.WriteToJSon(j);
  loc.WriteToJSon(j);
  valor.WriteToJSon(j);
  // These three keys are written even at their defaults, unlike the status in
  // TVUDiPIXCobVRevisada.
  j["txid"] = ftxId;
  j["revisao"] = frevisao;
  j["status"] = StatusCobrancaParaTexto(status);
}

void TVUDiPIXCobVGerada::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobBaseCopiaCola::DoReadFromJSon(j);
  calendario.ReadFromJSon(j);
  devedor.ReadFromJSon(j);
  recebedor.ReadFromJSon(j);
  loc.ReadFromJSon(j);
  valor.ReadFromJSon(j);
  // Stored directly rather than through the txId setter, so its trimming and format check do not
  // apply to text that is read from JSON.
  ftxId = Str(j, "txid");
  frevisao = Int<int>(j, "revisao");
  status = TextoParaStatusCobranca(Str(j, "status"));
}

void TVUDiPIXCobVCompleta::DoWriteToJSon(TVUDiJSON &j) const {
  TVUDiPIXCobVGerada::DoWriteToJSon(j);
  pix.WriteToJSon(j);
}

void TVUDiPIXCobVCompleta::DoReadFromJSon(const TVUDiJSON &j) {
  TVUDiPIXCobVGerada::DoReadFromJSon(j);
  pix.ReadFromJSon(j);
}
