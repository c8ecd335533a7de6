// Event codes and names, the registry of event-code readers and the schema names of distribution replies.
#include "dfe/event_codes.h"

#include <vector>

#include "dfe/conversion.h"
#include "platform/exception.h"

namespace {

// One code per value, in declaration order: read by position.
constexpr std::string_view CodigosEvento[] = {
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113",
    "110114", "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601",
    "610611", "990900", "111500", "111501", "111502", "111503", "411500", "411501", "411502",
    "411503", "610500", "990910", "000000", "610610", "610110", "110170", "310610", "110115",
    "310611", "610614", "610510", "610514", "610554", "610615", "790700", "240130", "240131",
    "240140", "240150", "240160", "240170", "440130", "440140", "440150", "440160", "110112",
    "110116", "110180", "110181", "110115", "240140", "240150", "240170", "110116", "110117",
    "310112", "110130", "110131", "110150", "610130", "610131", "110117", "110118", "610111",
    "110190", "110191", "110192", "110193", "110750", "110751", "510630"};
// The check covers the count alone: a code moved to another position still compiles and changes
// what TpEventoParaCodigo returns. A type added after teRegistroPassagemMDFe needs its code at the
// end of the table and its own name here in place of this one.
static_assert(std::size(CodigosEvento) == static_cast<int>(TpcnTpEvento::teRegistroPassagemMDFe) + 1);

// Names are paired with their values, so a type can be left out, as teInclusaoDFe and
// tePagamentoOperacao are. A name need not follow its enumerator: teCancSubst is
// "CancelamentoPorSubstituicao". Since the names serve as sub-folders, a changed one no longer
// matches folders created under the old one.
DFE_TABELA(NomesEvento, TpcnTpEvento,
           {"NaoMapeado", teNaoMapeado}, {"CCe", teCCe}, {"Cancelamento", teCancelamento},
           {"ManifDestConfirmacao", teManifDestConfirmacao},
           {"ManifDestCiencia", teManifDestCiencia},
           {"ManifDestDesconhecimento", teManifDestDesconhecimento},
           {"ManifDestOperNaoRealizada", teManifDestOperNaoRealizada},
           {"Encerramento", teEncerramento}, {"EPEC", teEPEC},
           {"InclusaoCondutor", teInclusaoCondutor}, {"MultiModal", teMultiModal},
           {"RegistroPassagem", teRegistroPassagem},
           {"RegistroPassagemBRId", teRegistroPassagemBRId}, {"EPECNFe", teEPECNFe},
           {"RegistroCTe", teRegistroCTe},
           {"RegistroPassagemNFeCancelado", teRegistroPassagemNFeCancelado},
           {"RegistroPassagemNFeRFID", teRegistroPassagemNFeRFID},
           {"CTeCancelado", teCTeCancelado}, {"MDFeCancelado", teMDFeCancelado},
           {"VistoriaSuframa", teVistoriaSuframa}, {"PedProrrog1", tePedProrrog1},
           {"PedProrrog2", tePedProrrog2}, {"CanPedProrrog1", teCanPedProrrog1},
           {"CanPedProrrog2", teCanPedProrrog2}, {"EventoFiscoPP1", teEventoFiscoPP1},
           {"EventoFiscoPP2", teEventoFiscoPP2}, {"EventoFiscoCPP1", teEventoFiscoCPP1},
           {"EventoFiscoCPP2", teEventoFiscoCPP2},
           {"RegistroPassagemNFe", teRegistroPassagemNFe},
           {"ConfInternalizacao", teConfInternalizacao}, {"CTeAutorizado", teCTeAutorizado},
           {"MDFeAutorizado", teMDFeAutorizado}, {"PrestDesacordo", tePrestDesacordo},
           {"GTV", teGTV}, {"MDFeAutorizado2", teMDFeAutorizado2},
           {"NaoEmbarque", teNaoEmbarque}, {"MDFeCancelado2", teMDFeCancelado2},
           {"MDFeAutorizadoComCTe", teMDFeAutorizadoComCTe},
           {"RegPasNfeProMDFe", teRegPasNfeProMDFe},
           {"RegPasNfeProMDFeCte", teRegPasNfeProMDFeCte},
           {"RegPasAutMDFeComCte", teRegPasAutMDFeComCte},
           {"CancelamentoMDFeAutComCTe", teCancelamentoMDFeAutComCTe},
           {"AverbacaoExportacao", teAverbacaoExportacao},
           {"AutCteComplementar", teAutCteComplementar},
           {"CancCteComplementar", teCancCteComplementar},
           {"CTeSubstituicao", teCTeSubstituicao}, {"CTeAnulacao", teCTeAnulacao},
           {"LiberacaoEPEC", teLiberacaoEPEC}, {"LiberacaoPrazoCanc", teLiberacaoPrazoCanc},
           {"AutorizadoRedespacho", teAutorizadoRedespacho},
           {"AutorizadoRedespIntermed", teautorizadoRedespIntermed},
           {"AutorizadoSubcontratacao", teAutorizadoSubcontratacao},
           {"AutorizadoServMultimodal", teautorizadoServMultimodal},
           {"CancelamentoPorSubstituicao", teCancSubst},
           {"AlteracaoPoltrona", teAlteracaoPoltrona}, {"ExcessoBagagem", teExcessoBagagem},
           {"EncerramentoFisco", teEncerramentoFisco},
           {"ComprEntregaNFe", teComprEntregaNFe},
           {"CancComprEntregaNFe", teCancComprEntregaNFe},
           {"AtorInteressadoNFe", teAtorInteressadoNFe},
           {"ComprEntregaCTe", teComprEntregaCTe},
           {"CancComprEntregaCTe", teCancComprEntregaCTe},
           {"CancPrestDesacordo", teCancPrestDesacordo},
           {"InsucessoEntregaCTe", teInsucessoEntregaCTe},
           {"CancInsucessoEntregaCTe", teCancInsucessoEntregaCTe},
           {"ConcFinanceira", teConcFinanceira},
           {"CancConcFinanceira", teCancConcFinanceira},
           {"RegistroPassagemMDFe", teRegistroPassagemMDFe})

constexpr std::string_view NomesSchemaDFe[] = {
    "schresNFe",    "schresEvento",      "schprocNFe",  "schprocEventoNFe",
    "schresCTe",    "schprocCTe",        "schprocCTeOS", "schprocEventoCTe",
    "schresMDFe",   "schprocMDFe",       "schprocEventoMDFe", "schresBPe",
    "schprocBPe",   "schprocEventoBPe",  "schprocGTVe", "schprocCTeSimp"};

// The list is built on the first call, so a reader can be registered from another unit's static
// initialiser whatever the order in which units are initialised. Nothing locks the vector itself,
// hence the rule that it is filled at start-up and only read later.
std::vector<TStrToTpEventoDFe> &Registro() {
  static std::vector<TStrToTpEventoDFe> registro;
  return registro;
}

// Only ASCII letters change, independent of the locale; bytes of accented characters pass through
// as they are.
std::string Maiusculas(std::string_view s) {
  std::string r(s);
  for (char &c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

}  // namespace

// The enumerator's number is the index into CodigosEvento. The way back is not unique:
// teEncerramento and teCancSubst both give 110112, which is why reading a code goes through a
// reader chosen by document kind.
std::string TpEventoParaCodigo(TpcnTpEvento v) {
  return ValorParaTextoPorIndice(static_cast<int>(v), CodigosEvento);
}

std::string TpEventoParaTexto(TpcnTpEvento v) { return dfeconv::Escrever(v, NomesEvento); }

// Kinds are stored in upper case and compared that way, so "nfe" and "NFe" are one kind. A second
// registration for a kind is dropped without an error.
void RegistrarConversorTpEvento(TStrToTpEvento leitor, std::string_view nomeDFe) {
  std::string nome = Maiusculas(nomeDFe);
  for (const TStrToTpEventoDFe &r : Registro())
    if (r.NomeDFe == nome) return;
  Registro().push_back({leitor, std::move(nome)});
}

// Clearing ok first makes an unregistered kind come back as a failure; otherwise ok is left to the
// reader that was found.
TpcnTpEvento TextoParaTpEventoDFe(bool &ok, std::string_view s, std::string_view nomeDFe) {
  TpcnTpEvento resultado = TpcnTpEvento::teNaoMapeado;
  ok = false;
  const std::string nome = Maiusculas(nomeDFe);
  // The loop runs on after a match, which is harmless because RegistrarConversorTpEvento keeps
  // each kind once, so at most one reader is called.
  for (const TStrToTpEventoDFe &r : Registro())
    if (r.NomeDFe == nome && r.StrToTpEventoMethod) resultado = r.StrToTpEventoMethod(ok, s);
  return resultado;
}

// The version and extension are cut at the first "_" and the prefix is added when absent:
// "resNFe_v1.01.xsd" becomes "resNFe", then "schresNFe", which is entry 0. A name without "_" is
// used whole, extension included.
TSchemaDFe TextoParaSchemaDFe(std::string_view s) {
  std::string nome(s.substr(0, s.find('_')));
  if (nome.compare(0, 3, "sch") != 0) nome = "sch" + nome;
  // The position found is cast straight to TSchemaDFe, so NomesSchemaDFe must list its names in
  // the order of the enumeration.
  for (std::size_t i = 0; i < std::size(NomesSchemaDFe); ++i)
    if (CodigoIgual(NomesSchemaDFe[i], nome)) return static_cast<TSchemaDFe>(i);
  // The message shows the name after cutting and prefixing: "abc_v1.xsd" is reported as "schabc",
  // and an empty input as "sch".
  throw Exception("\"" + nome + "\" não é um valor TSchemaDFe válido.");
}
