// The words the DANFE and DANFCe print in place of some NF-e codes.
#include <charconv>

#include "dfe/conversion.h"
#include "nfe/model/nfe_conversion.h"

namespace {

// Turns codes and enum values into the Portuguese words printed on the DANFE and DANFCe. Payment
// forms and card brands use text/value tables searched through dfeconv::Escrever, so their row
// order is free of the enum's. Other enums index a local list by ordinal, or go through a switch
// where the wording depends on the version. Vehicle fields held as numbers or numeric text are
// checked against a range starting at 1, and an unlisted one is printed as it came, followed by an
// undefined mark.
DFE_TABELA(DescricoesPagamento, TpcnFormaPagamento,
           {"Dinheiro", fpDinheiro}, {"Cheque", fpCheque},
           {"Cartão de Crédito", fpCartaoCredito}, {"Cartão de Débito", fpCartaoDebito},
           {"Cartão da Loja (Private Label)", fpCreditoLoja},
           {"Vale Alimentação", fpValeAlimentacao}, {"Vale Refeição", fpValeRefeicao},
           {"Vale Presente", fpValePresente}, {"Vale Combustível", fpValeCombustivel},
           {"Duplicata Mercantil", fpDuplicataMercantil}, {"Boleto Bancário", fpBoletoBancario},
           {"Deposito Bancário", fpDepositoBancario}, {"PIX - Dinâmico", fpPagamentoInstantaneo},
           {"Transferência Bancária", fpTransfBancario},
           {"Programa Fidelidade", fpProgramaFidelidade}, {"Sem Pagamento", fpSemPagamento},
           {"Regime Especial NFF", fpRegimeEspecial}, {"Outro", fpOutro},
           {"PIX - Estático", fpPagamentoInstantaneoEstatico},
           {"Crédito em Loja", fpCreditoEmLojaPorDevolucao},
           {"Falha de hardware do sistema emissor", fpFalhaHardware})

DFE_TABELA(DescricoesBandeira, TpcnBandeiraCartao,
           {"Visa", bcVisa}, {"MasterCard", bcMasterCard}, {"AmericanExpress", bcAmericanExpress},
           {"Sorocred", bcSorocred}, {"Diners Club", bcDinersClub}, {"Elo", bcElo},
           {"Hipercard", bcHipercard}, {"Aura", bcAura}, {"Cabal", bcCabal}, {"Alelo", bcAlelo},
           {"BanesCard", bcBanesCard}, {"CalCard", bcCalCard}, {"Credz", bcCredz},
           {"Discover", bcDiscover}, {"GoodCard", bcGoodCard}, {"GreenCard", bcGreenCard},
           {"Hiper", bcHiper}, {"JcB", bcJcB}, {"Mais", bcMais}, {"MaxVan", bcMaxVan},
           {"Policard", bcPolicard}, {"RedeCompras", bcRedeCompras}, {"Sodexo", bcSodexo},
           {"ValeCard", bcValeCard}, {"Verocheque", bcVerocheque}, {"VR", bcVR},
           {"Ticket", bcTicket}, {"Outros", bcOutros})

// The whole text as a decimal integer; 0 when it is not one.
int Inteiro(std::string_view s) {
  // from_chars leaves n untouched when it fails, so it is given a value beforehand.
  int n = 0;
  // No leading space or plus sign is accepted, but leading zeros are: "03" gives 3. A minus sign
  // is parsed too, so callers must check the lower bound themselves.
  auto [fim, erro] = std::from_chars(s.data(), s.data() + s.size(), n);
  // Comparing fim with the end rejects trailing characters: "3A" parses 3 but stops early and
  // gives 0. Empty and overflowing texts set erro. The result 0 works as a failure mark because
  // the callers' lists start at 1.
  if (erro != std::errc() || fim != s.data() + s.size()) return 0;
  return n;
}

// Looks up a number in a list whose first entry belongs to primeiro. The texts are copied into the
// returned string, so the span need not outlive the call.
std::string PorNumero(int n, std::span<const std::string_view> textos, std::string_view indefinido,
                      int primeiro) {
  // Testing the lower bound first keeps n - primeiro from going negative before it is cast to an
  // index. With seven texts and primeiro 1, 7 reaches index 6, while 8 gives 7, which is not below
  // 7, and falls through.
  if (n >= primeiro && n - primeiro < static_cast<int>(textos.size()))
    return std::string(textos[static_cast<std::size_t>(n - primeiro)]);
  // The number itself stays visible on the print, so 8 among seven species gives "8NÃO DEFINIDA".
  return std::to_string(n) + std::string(indefinido);
}

}  // namespace

std::string IndicadorProcessoParaDescricao(TpcnIndicadorProcesso v) {
  // Ordered by ordinal, not by code: "OUTROS" is at index 5 because ipOutros is the sixth
  // enumerator, though its code is "9".
  static constexpr std::string_view textos[] = {"SEFAZ",       "JUSTIÇA FEDERAL", "JUSTIÇA ESTADUAL",
                                                "SECEX / RFB", "CONFAZ",          "OUTROS"};
  return ValorParaTextoPorIndice(int(v), textos);
}

std::string FormaPagamentoParaDescricao(TpcnFormaPagamento v, std::string_view xPag) {
  // The free text describes a payment that has no name of its own. When it is empty, fpOutro falls
  // through to the table and prints "Outro".
  if (v == TpcnFormaPagamento::fpOutro && !xPag.empty()) return std::string(xPag);
  return dfeconv::Escrever(v, DescricoesPagamento);
}

// Prints the brand name without its code. A new TpcnBandeiraCartao member needs a row in
// DescricoesBandeira as well as in the conversion table.
std::string BandeiraCartaoParaDescricao(TpcnBandeiraCartao v) {
  return dfeconv::Escrever(v, DescricoesBandeira);
}

std::string ModalidadeFreteParaDescricao(TpcnModalidadeFrete v, TpcnVersaoDF versao) {
  // Only ve400 selects the newer wording, so a version added to TpcnVersaoDF would get the older
  // words unless this test changes.
  const bool v400 = versao == TpcnVersaoDF::ve400;
  // There is no default branch, which lets compilers warn when an enumerator is added without a
  // text.
  switch (v) {
    case TpcnModalidadeFrete::mfContaEmitente: return v400 ? "0 - REMETENTE" : "0 - EMITENTE";
    case TpcnModalidadeFrete::mfContaDestinatario: return v400 ? "1 - DESTINATARIO" : "1 - DEST/REM";
    case TpcnModalidadeFrete::mfContaTerceiros: return "2 - TERCEIROS";
    case TpcnModalidadeFrete::mfProprioRemetente: return "3 - PROP/REMT";
    case TpcnModalidadeFrete::mfProprioDestinatario: return "4 - PROP/DEST";
    case TpcnModalidadeFrete::mfSemFrete: return "9 - SEM FRETE";
  }
  // Reached when v holds a number that is not an enumerator, which the one-byte underlying type
  // permits.
  return "";
}

// A switch is used because the codes have a gap: 0 to 4 and then 9. A number such as 5 goes to the
// default branch, which keeps it in the text.
std::string RestricaoVeiculoParaDescricao(int tpRest) {
  switch (tpRest) {
    case 0: return "0-NÃO HÁ";
    case 1: return "1-ALIENAÇÃO FIDUCIÁRIA";
    case 2: return "2-RESERVA DE DOMICÍLIO";
    case 3: return "3-RESERVA DE DOMÍNIO";
    case 4: return "4-PENHOR DE VEÍCULOS";
    case 9: return "9-OUTRAS";
    default: return std::to_string(tpRest) + "NÃO DEFINIDO";
  }
}

std::string CorVeiculoParaDescricao(std::string_view cCor) {
  static constexpr std::string_view cores[] = {
      "01-AMARELO", "02-AZUL",   "03-BEGE",  "04-BRANCA", "05-CINZA",    "06-DOURADA",
      "07-GRENÁ",   "08-LARANJA", "09-MARROM", "10-PRATA", "11-PRETA",    "12-ROSA",
      "13-ROXA",    "14-VERDE",  "15-VERMELHA", "16-FANTASIA"};
  // A text that is not a whole number becomes 0 and fails the range test below, as does a negative
  // one.
  const int n = Inteiro(cCor);
  // The list starts at colour 1, hence n - 1: "04" gives 4, index 3, "04-BRANCA". The bound 16 is
  // written by hand and must grow with the list.
  if (n >= 1 && n <= 16) return std::string(cores[n - 1]);
  // Uses the text received rather than n, so letters survive on the print; an empty code leaves
  // just "NÃO DEFINIDA".
  return std::string(cCor) + "NÃO DEFINIDA";
}

std::string CondicaoVeiculoParaDescricao(TpcnCondicaoVeiculo v) {
  // Indexed by ordinal, and here each printed number is the ordinal plus one, as cvAcabado is 0.
  static constexpr std::string_view textos[] = {"1-ACABADO", "2-INACABADO", "3-SEMI-ACABADO"};
  return ValorParaTextoPorIndice(int(v), textos);
}

std::string VinVeiculoParaDescricao(std::string_view vin) {
  if (vin == "R") return "R-REMARCADO";
  if (vin == "N") return "N-NORMAL";
  // Unlike the other vehicle fields, the unrecognised text is not repeated in the result.
  return "NÃO DEFINIDA";
}

std::string EspecieVeiculoParaDescricao(int espVeic) {
  static constexpr std::string_view textos[] = {"01-PASSAGEIRO", "02-CARGA", "03-MISTO",
                                                "04-CORRIDA",    "05-TRAÇÃO", "06-ESPECIAL",
                                                "07-COLEÇÃO"};
  // The final 1 says the first text belongs to species 1; 0 and negative numbers therefore get the
  // undefined mark.
  return PorNumero(espVeic, textos, "NÃO DEFINIDA", 1);
}

std::string TipoVeiculoParaDescricao(int tpVeic) {
  static constexpr std::string_view textos[] = {
      "01-BICICLETA",     "02-CICLOMOTOR",        "03-MOTONETA",          "04-MOTOCICLETA",
      "05-TRICICLO",      "06-AUTOMÓVEL",         "07-MICROONIBUS",       "08-ONIBUS",
      "09-BONDE",         "10-REBOQUE",           "11-SEMI-REBOQUE",      "12-CHARRETE",
      "13-CAMIONETA",     "14-CAMINHÃO",          "15-CARROÇA",           "16-CARRO DE MÃO",
      "17-CAMINHÃO TRATOR", "18-TRATOR DE RODAS", "19-TRATOR DE ESTEIRAS", "20-TRATOR MISTO",
      "21-QUADRICICLO",   "22-CHASSI/PLATAFORMA", "23-CAMINHONETE",       "24-SIDE-CAR",
      "25-UTILITÁRIO",    "26-MOTOR-CASA"};
  // Valid types run from 1 to the length of the list, 26, so appending a text is enough to extend
  // the range.
  return PorNumero(tpVeic, textos, "NÃO DEFINIDO", 1);
}

std::string CombustivelVeiculoParaDescricao(std::string_view tpComb) {
  static constexpr std::string_view textos[] = {
      "01-ÁLCOOL",          "02-GASOLINA",          "03-DIESEL",
      "04-GASOGÊNIO",       "05-GÁS METANO",        "06-ELETRICO/F INTERNA",
      "07-ELETRICO/F EXTERNA", "08-GASOLINA/GNC",   "09-ÁLCOOL/GNC",
      "10-DIESEL / GNC",    "11-VIDE CAMPO OBSERVAÇÃO", "12-ÁLCOOL/GNV",
      "13-GASOLINA/GNV",    "14-DIESEL/GNV",        "15-GÁS NATURAL VEICULAR",
      "16-ÁLCOOL/GASOLINA", "17-GASOLINA/ÁLCOOL/GNV", "18-GASOLINA/ELÉTRICO"};
  const int n = Inteiro(tpComb);
  // Same scheme as the colours: "16" gives index 15, "16-ÁLCOOL/GASOLINA". The bound 18 has to
  // follow the number of texts, since an index past the end would be undefined behaviour.
  if (n >= 1 && n <= 18) return std::string(textos[n - 1]);
  return std::string(tpComb) + "NÃO DEFINIDO";
}

std::string TipoOperacaoParaDescricao(TpcnTipoOperacao v) {
  // "0-OUTROS" comes last because toOutros is ordinal 3; sorting the texts by their printed number
  // would mislabel all four values.
  static constexpr std::string_view textos[] = {"1-VENDA CONCESSIONÁRIA", "2-FAT. DIRETO CONS. FINAL",
                                                "3-VENDA DIRETA", "0-OUTROS"};
  return ValorParaTextoPorIndice(int(v), textos);
}

std::string TipoArmaParaDescricao(TpcnTipoArma v) {
  // Ordinal and code coincide for this enum, so index 0 is the text that starts with 0.
  static constexpr std::string_view textos[] = {"0-USO PERMITIDO", "1-USO RESTRITO"};
  return ValorParaTextoPorIndice(int(v), textos);
}
