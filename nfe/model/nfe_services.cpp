// Names of NF-e services, schemas, models and versions, and the NF-e reading of event codes.
#include "dfe/conversion.h"
#include "nfe/model/nfe_conversion.h"

// Maps NF-e enumerations to the texts and numbers used outside the program, and back for some of
// them. Most conversions look a value up in a table of text and value pairs; schema names go by
// position in an array, and layouts reach their schema through a switch. A static initialiser
// hands the event-code reader to the shared registry at start-up. In this first table
// "RecepcaoEvento" stands beside three layouts, so that text alone does not tell which of them was
// meant.
DFE_CONVERSOR(TLayOut, LayOutParaServico, ServicoParaLayOut,
              {"NfeRecepcao", LayNfeRecepcao}, {"NfeRetRecepcao", LayNfeRetRecepcao},
              {"NfeCancelamento", LayNfeCancelamento}, {"NfeInutilizacao", LayNfeInutilizacao},
              {"NfeConsultaProtocolo", LayNfeConsulta}, {"NfeStatusServico", LayNfeStatusServico},
              {"NfeConsultaCadastro", LayNfeCadastro}, {"RecepcaoEvento", LayNFeCCe},
              {"RecepcaoEvento", LayNFeEvento}, {"RecepcaoEvento", LayNFeEventoAN},
              {"NfeConsultaDest", LayNFeConsNFeDest}, {"NfeDownloadNF", LayNFeDownloadNFe},
              {"NfeAutorizacao", LayNfeAutorizacao}, {"NfeRetAutorizacao", LayNfeRetAutorizacao},
              {"AdministrarCSCNFCe", LayAdministrarCSCNFCe},
              {"NFeDistribuicaoDFe", LayDistDFeInt}, {"EventoEPEC", LayNFCeEPEC})

TSchemaNFe LayOutParaSchema(TLayOut v) {
  using enum TLayOut;
  using enum TSchemaNFe;
  // Several layouts may share a schema: the three event layouts all give schenvEvento, and
  // LayNfeRecepcao and LayNfeAutorizacao both give schNfe. A layout without a case ends in
  // schErro, so a new one needs its line here to be usable.
  switch (v) {
    case LayNfeRecepcao: case LayNfeAutorizacao: return schNfe;
    case LayNfeRetRecepcao: return schconsReciNFe;
    case LayNfeCancelamento: return schcancNFe;
    case LayNfeInutilizacao: return schInutNFe;
    case LayNfeConsulta: return schconsSitNFe;
    case LayNfeStatusServico: return schconsStatServ;
    case LayNfeCadastro: return schconsCad;
    case LayNFeCCe: case LayNFeEvento: case LayNFeEventoAN: return schenvEvento;
    case LayNFeConsNFeDest: return schconsNFeDest;
    case LayNFeDownloadNFe: return schdownloadNFe;
    case LayNfeRetAutorizacao: return schretEnviNFe;
    case LayAdministrarCSCNFCe: return schadmCscNFCe;
    case LayDistDFeInt: return schdistDFeInt;
    case LayNFCeEPEC: return scheventoEPEC;
    default: return schErro;
  }
}

namespace {
// The value names without their "sch".
constexpr std::string_view NomesSchemaNFe[] = {
    "Erro", "Nfe", "cancNFe", "InutNFe", "EnvCCe", "EnvEventoCancNFe", "EnvConfRecebto",
    "EnvEPEC", "consReciNFe", "consSitNFe", "consStatServ", "consCad", "envEvento",
    "consNFeDest", "downloadNFe", "retEnviNFe", "admCscNFCe", "distDFeInt", "eventoEPEC",
    "CancSubst", "PedProrrog1", "PedProrrog2", "CanPedProrrog1", "CanPedProrrog2",
    "ManifDestConfirmacao", "ManifDestCiencia", "ManifDestDesconhecimento",
    "ManifDestOperNaoRealizada", "CompEntrega", "CancCompEntrega", "AtorInteressadoNFe",
    "InsucessoEntregaNFe", "CancInsucessoEntregaNFe", "ConcFinanceira", "CancConcFinanceira"};
// The names are read by enumerator value, so there must be one for each. The list has 35 entries,
// which requires the last enumerator to be 34. This catches a missing or extra name but not two
// exchanged ones; insert a new name at the same place as its enumerator.
static_assert(std::size(NomesSchemaNFe) == int(TSchemaNFe::schCancConcFinanceira) + 1);

// Keys are the event code with an "e" in front: "e110111" here answers to "110111" in EventosNFe.
// Events such as 610600 have no row, nor do schemas that belong to no single event, such as
// schNfe.
DFE_TABELA(NomesEventoSchema, TSchemaNFe,
           {"e110110", schEnvCCe}, {"e110111", schcancNFe}, {"e110112", schCancSubst},
           {"e110140", schEnvEPEC}, {"e111500", schPedProrrog1}, {"e111501", schPedProrrog2},
           {"e111502", schCanPedProrrog1}, {"e111503", schCanPedProrrog2},
           {"e210200", schManifDestConfirmacao}, {"e210210", schManifDestCiencia},
           {"e210220", schManifDestDesconhecimento}, {"e210240", schManifDestOperNaoRealizada},
           {"e110130", schCompEntrega}, {"e110131", schCancCompEntrega},
           {"e110150", schAtorInteressadoNFe}, {"e110192", schInsucessoEntregaNFe},
           {"e110193", schCancInsucessoEntregaNFe}, {"e110750", schConcFinanceira},
           {"e110751", schCancConcFinanceira})

DFE_TABELA(TextosVersaoDF, TpcnVersaoDF,
           {"2.00", ve200}, {"3.00", ve300}, {"3.10", ve310}, {"4.00", ve400})
DFE_TABELA(TextosVersaoQrCode, TpcnVersaoQrCode,
           {"0", veqr000}, {"1", veqr100}, {"2", veqr200}, {"3", veqr300})

DFE_TABELA(EventosNFe, TpcnTpEvento,
           {"-99999", teNaoMapeado}, {"110110", teCCe}, {"110111", teCancelamento},
           {"110112", teCancSubst}, {"110140", teEPECNFe}, {"111500", tePedProrrog1},
           {"111501", tePedProrrog2}, {"111502", teCanPedProrrog1}, {"111503", teCanPedProrrog2},
           {"210200", teManifDestConfirmacao}, {"210210", teManifDestCiencia},
           {"210220", teManifDestDesconhecimento}, {"210240", teManifDestOperNaoRealizada},
           {"610600", teRegistroCTe}, {"610614", teMDFeAutorizadoComCTe},
           {"790700", teAverbacaoExportacao}, {"990900", teVistoriaSuframa},
           {"990910", teConfInternalizacao}, {"110180", teComprEntrega},
           {"610554", teRegPasAutMDFeComCte}, {"610510", teRegPasNfeProMDFe},
           {"610615", teCancelamentoMDFeAutComCTe}, {"610610", teMDFeAutorizado},
           {"110130", teComprEntregaNFe}, {"110131", teCancComprEntregaNFe},
           {"110150", teAtorInteressadoNFe}, {"610130", teComprEntregaCTe},
           {"610131", teCancComprEntregaCTe}, {"610601", teCTeCancelado},
           {"110192", teInsucessoEntregaNFe}, {"110193", teCancInsucessoEntregaNFe},
           {"610514", teRegPasNfeProMDFeCte}, {"610500", teRegistroPassagemNFe},
           {"110750", teConcFinanceira}, {"110751", teCancConcFinanceira},
           {"510630", teRegistroPassagemMDFe})

// Start-up registration of the NF-e event-code reader.
const bool Registrado = (RegistrarConversoresNFe(), true);
}  // namespace

// Enumerator 0 yields "Erro", the first entry. This is the name by position, unlike the function
// below, which gives the "e" plus event code form for the same type.
std::string SchemaNFeParaNome(TSchemaNFe v) { return ValorParaTextoPorIndice(int(v), NomesSchemaNFe); }
std::string SchemaNFeParaNomeEvento(TSchemaNFe v) { return dfeconv::Escrever(v, NomesEventoSchema); }

// Any model other than moNFCe yields "NFe"; there is no error result.
std::string ModeloDFParaSigla(TpcnModeloDF v) { return v == TpcnModeloDF::moNFCe ? "NFCe" : "NFe"; }

std::string VersaoDFParaTexto(TpcnVersaoDF v) { return dfeconv::Escrever(v, TextosVersaoDF); }

// Inverse of NumeroParaVersaoDF for the four versions: both use the literal 3.1, so the doubles
// are identical and ve310 survives the round trip. Zero comes back only for a value outside the
// four enumerators.
double VersaoDFParaNumero(TpcnVersaoDF v) {
  switch (v) {
    case TpcnVersaoDF::ve200: return 2;
    case TpcnVersaoDF::ve300: return 3;
    case TpcnVersaoDF::ve310: return 3.1;
    case TpcnVersaoDF::ve400: return 4;
  }
  return 0;
}

TpcnVersaoDF NumeroParaVersaoDF(bool &ok, double numero) {
  // Compared as doubles, the precision the version attribute is read in, so "3.10" lands in ve310.
  ok = true;
  // Each limit is the lowest number of the next version, so numbers in between fall to the version
  // below: 3.05 gives ve300 and 3.5 gives ve310. Anything under 3 becomes ve200 and anything from
  // 4 up becomes ve400, which is why ok is true for every input and cannot be used to detect an
  // unknown version.
  if (numero < 3) return TpcnVersaoDF::ve200;
  if (numero < 3.1) return TpcnVersaoDF::ve300;
  if (numero < 4) return TpcnVersaoDF::ve310;
  return TpcnVersaoDF::ve400;
}

std::string VersaoQrCodeParaTexto(TpcnVersaoQrCode v) { return dfeconv::Escrever(v, TextosVersaoQrCode); }
// Returns the enumerator's own value, not the digit in TextosVersaoQrCode; the two agree only as
// long as the enumeration is numbered like that table.
int VersaoQrCodeParaNumero(TpcnVersaoQrCode v) { return static_cast<int>(v); }

// Must keep the signature the registry takes, since its address is passed on below. The table also
// gives "-99999" for teNaoMapeado, so that text is read as a mapped value.
TpcnTpEvento TextoParaTipoEventoNFe(bool &ok, std::string_view s) {
  return dfeconv::Ler<TpcnTpEvento>(ok, s, EventosNFe);
}

// Runs once while Registrado is being initialised and again on each explicit call, so registration
// has to tolerate repetition. An explicit call from elsewhere also makes the linker keep this
// object file when it sits in a static library, and with it the start-up registration.
void RegistrarConversoresNFe() {
  (void)Registrado;
  RegistrarConversorTpEvento(TextoParaTipoEventoNFe, "NFe");
}
