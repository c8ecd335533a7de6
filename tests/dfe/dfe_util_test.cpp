// Access keys (composition, drawn code, check digit, check, parts per model) and the number checks.
#include "dfe/dfe_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "support/test_paths.h"

namespace {

// Issue moment shared by the key tests below. Only its year and month reach a key, as 2403; the
// day and the time leave no trace in the expected texts.
const DfeDateTime kMarco2024 = DfeDateTime::Encode(2024, 3, 5, 23, 30);

TEST(ChaveAcessoTest, ComposesTheFieldsInOrderWithTheCheckDigit) {
  // The expected key splits into state 35, year and month 2403, CNPJ 11222333000181, model 55,
  // series 001, number 000000123, emission type 1, code 12345670 and check digit 2:
  // 2+4+14+2+3+9+1+8+1 = 44 digits. The punctuation of the CNPJ is dropped.
  EXPECT_EQ(ComporChaveAcesso(35, kMarco2024, "11.222.333/0001-81", 55, 1, 123, 1, 12345670),
            "35240311222333000181550010000001231123456702");
  // The last argument, 0, goes before the 7-digit code, so the eight code positions hold 01234567
  // and the check digit 8 follows.
  EXPECT_EQ(ComporChaveAcesso(35, kMarco2024, "11222333000181", 65, 1, 1, 1, 1234567, 0),
            "35240311222333000181650010000000011012345678")
      << "prefix digit and a 7-digit code";
  // The 11 digits 11144477735 become 00011144477735, which keeps the later fields at their fixed
  // positions.
  EXPECT_EQ(ComporChaveAcesso(35, kMarco2024, "111.444.777-35", 55, 920, 123, 1, 12345670),
            "35240300011144477735559200000001231123456703")
      << "a CPF is left-padded to 14";
  // The code starts at offset 35, after 2+4+14+2+3+9+1 digits. Zero itself cannot be used to get
  // zeros here, since it asks for a drawn code, as the next test shows.
  EXPECT_EQ(ComporChaveAcesso(35, kMarco2024, "11222333000181", 55, 1, 123, 1, -5).substr(35, 8), "00000000")
      << "a code below -1 is written as zeros";
  // Offset 25 is where the nine digits of the number start. Of 1234567891 the last digit is lost,
  // so two numbers that differ only there would share this field.
  EXPECT_EQ(ComporChaveAcesso(35, kMarco2024, "11222333000181", 55, 1, 1234567891, 1, 1).substr(25, 9), "123456789")
      << "a number longer than its width keeps its leftmost digits";
}

TEST(ChaveAcessoTest, DrawnCodeIsAllowed) {
  // The code is drawn at random, so one pass proves little; 200 keys make a forbidden draw more
  // likely to show.
  for (int i = 0; i < 200; ++i) {
    const std::string chave = ComporChaveAcesso(35, kMarco2024, "11222333000181", 65, 1, 1, 1, 0);
    const int codigo = CodigoNumericoDaChave(chave);
    // The second argument is the document number, 1 here as in the key above, and the third is the
    // width of the code.
    EXPECT_TRUE(CodigoNumericoPermitido(codigo, 1, 8));
    EXPECT_NE(codigo, 0);
    // Code 1 is ruled out because it equals the document number of these keys.
    EXPECT_NE(codigo, 1);
    EXPECT_LT(codigo, 99999999);
    EXPECT_TRUE(ConferirChaveAcesso(chave));
  }
}

TEST(ChaveAcessoTest, ForbiddenCodes) {
  // Repeated digits and ascending runs that wrap from 9 to 0, such as 78901234. As integers drop
  // leading zeros, 1234567 stands for the run 01234567.
  const int proibidos8[] = {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                            77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                            56789012, 67890123, 78901234, 89012345, 90123456, 1234567};
  for (int c : proibidos8) EXPECT_FALSE(CodigoNumericoPermitido(c, 5, 8)) << c;
  // At width 7 the same rule turns 123456 into the run 0123456, so the width must match the model
  // for the check to mean anything.
  const int proibidos7[] = {0,       1111111, 9999999, 1234567, 2345678, 3456789, 4567890,
                            5678901, 6789012, 7890123, 8901234, 9012345, 123456};
  for (int c : proibidos7) EXPECT_FALSE(CodigoNumericoPermitido(c, 5, 7)) << c;
  EXPECT_FALSE(CodigoNumericoPermitido(4242, 4242, 8)) << "the document number itself";
  // One digit away from the forbidden 12345678: the run breaks at the end, so the code is allowed.
  EXPECT_TRUE(CodigoNumericoPermitido(12345679, 5, 8));
  }

TEST(ChaveAcessoTest, CheckDigitWeights) {
  int dv = -1;
  // The weighted sum of these 43 digits is 460. 460 mod 11 leaves 9, and 11 - 9 gives the digit 2.
  EXPECT_TRUE(CalcularDigitoChave("3524031122233300018155001000000123112345670", dv));
  EXPECT_EQ(dv, 2);
  // Here the sum is 419, which leaves 1. 11 - 1 would be 10, which does not fit in one digit, so
  // the result is 0.
  EXPECT_TRUE(CalcularDigitoChave("3524031122233300018155001000000123112345002", dv));
  EXPECT_EQ(dv, 0) << "remainder 1 gives 0";
  EXPECT_FALSE(CalcularDigitoChave("352403112223330001815500100000012311234500", dv)) << "42 digits";
  // The text has the right length of 43, so it is refused for the point alone.
  EXPECT_FALSE(CalcularDigitoChave("3524031122233300018155001000000123112345.02", dv)) << "a non-digit";
  // One digit weighs by its position: 4 3 2 9 8 7 6 5 4 3 2 ... from the left.
  const std::string pesos = "4329876543298765432987654329876543298765432";
  // With a single 1 among zeros the weighted sum is just the weight of that position. Position 1
  // weighs 4, so its digit must be 11 - 4 = 7; an error in one weight shows up at its own
  // position.
  for (size_t i = 0; i < 43; ++i) {
    std::string k(43, '0');
    k[i] = '1';
    const int w = pesos[i] - '0';
    const int r = w % 11;
    ASSERT_TRUE(CalcularDigitoChave(k, dv));
    EXPECT_EQ(dv, r < 2 ? 0 : 11 - r) << "position " << i + 1;
  }
}

TEST(ChaveAcessoTest, Check) {
  struct Case {
    const char *behaviour;
    const char *chave;
    bool valida;
  };
  // Each rejected row departs from a good key in one respect. The last row passes because series
  // 920 makes the issuer a CPF; its 14 digits 00011144477735 are then read as 11144477735.
  const Case cases[] = {
      {"a right key", "35240311222333000181550010000001231123456702", true},
      {"formatting between the digits", "3524 0311 2223 3300 0181 5500 1000 0001 2311 2345 6702", true},
      {"wrong check digit", "35240311222333000181550010000001231123456703", false},
      {"43 digits", "3524031122233300018155001000000123112345670", false},
      {"month 13", "35241311222333000181550010000001231123456705", false},
      {"UF 99", "99240311222333000181550010000001231123456700", false},
      {"invalid CNPJ inside", "35240311222333000182550010000001231123456704", false},
      {"CPF issuer (series 920)", "35240300011144477735559200000001231123456703", true},
  };
  for (const auto &c : cases) EXPECT_EQ(ConferirChaveAcesso(c.chave), c.valida) << c.behaviour;
}

TEST(ChaveAcessoTest, FixtureKeysHaveRightDigits) {
  // The rows above with a changed field carry the check digit of their own 43 digits,
  // so that they fail for the field and not for the digit.
  for (const char *k : {"35241311222333000181550010000001231123456705", "99240311222333000181550010000001231123456700",
                        "35240311222333000182550010000001231123456704"}) {
    int dv = 0;
    ASSERT_TRUE(CalcularDigitoChave(std::string(k).substr(0, 43), dv));
    // Index 43 is the 44th character, the check digit, which the 43-digit calculation above leaves
    // out.
    EXPECT_EQ(dv, k[43] - '0') << k;
  }
}

TEST(ChaveAcessoTest, PartsPerModel) {
  struct Case {
    const char *behaviour;
    std::string chave;
    const char *modelo;
    // 0 means that the key has no emission type, as with model 59, whose nine-digit series and
    // six-digit number fill that place.
    int serie, codigo, tpEmis;
    const char *documento;
  };
  //                 UF AAMM CNPJ/CPF------ mo ser nNF------ t cNF-----d
  const Case cases[] = {
      {"NF-e", "35240311222333000181550010000001231123456702", "55", 1, 12345670, 1, "11222333000181"},
      {"NFC-e", "35240311222333000181650010000000011012345678", "65", 1, 1234567 + 0, 1, "11222333000181"},
      {"NF-e of a CPF issuer, series 920", "35240300011144477735559200000001231123456703", "55", 920, 12345670, 1,
       "11144477735"},
      {"NF-e series 910 is a CPF too", "3524030001114447773555910000000123112345670" "0", "55", 910, 12345670, 1,
       "11144477735"},
      {"emission type 3 with digit 30 = 2 is a CPF", "3524030001114447773555001000020123312345670" "0", "55", 1,
       12345670, 3, "11144477735"},
      {"emission type 3 otherwise a CNPJ", "35240311222333000181550010000001233123456700", "55", 1, 12345670, 3,
       "11222333000181"},
      {"CT-e type 3 is a CPF", "35240300011144477735570010000001233123456700", "57", 1, 12345670, 3, "11144477735"},
      {"MDF-e series 920 is a CPF", "35240300011144477735589200000001231123456700", "58", 920, 12345670, 1,
       "11144477735"},
      {"SAT: 9-digit series, 6-digit code, no type", "35240311222333000181591234567890001231234560", "59",
       123456789, 123456, 0, "11222333000181"},
      {"model 62: 7-digit code", "35240311222333000181620010000001231012345672", "62", 1, 1234567, 1,
       "11222333000181"},
      {"model 66: 7-digit code", "35240311222333000181660010000001231012345672", "66", 1, 1234567, 1,
       "11222333000181"},
      {"model 99: 7-digit code", "35240311222333000181990010000001231012345672", "99", 1, 1234567, 1,
       "11222333000181"},
  };
  // The rows fix how the 14 document digits are read. Series 910 and 920 mean a CPF. With emission
  // type 3, model 57 is a CPF, while model 55 depends on digit 30, the fifth digit of the number:
  // 000020123 has a 2 there and gives a CPF, 000000123 has a 0 and gives a CNPJ.
  for (const auto &c : cases) {
    EXPECT_EQ(UFDaChave(c.chave), 35) << c.behaviour;
    EXPECT_EQ(ModeloDaChave(c.chave), c.modelo) << c.behaviour;
    EXPECT_EQ(SerieDaChave(c.chave), c.serie) << c.behaviour;
    // The result is an integer, so leading zeros vanish: the NFC-e field 01234567 comes back as
    // 1234567.
    EXPECT_EQ(CodigoNumericoDaChave(c.chave), c.codigo) << c.behaviour;
    EXPECT_EQ(TipoEmissaoDaChave(c.chave), c.tpEmis) << c.behaviour;
    // The digit is returned as written, not recalculated. The series 910 row ends in 0 although
    // its other digits give 8, so reading parts is no substitute for ConferirChaveAcesso.
    EXPECT_EQ(DigitoDaChave(c.chave), c.chave.back() - '0') << c.behaviour;
    EXPECT_EQ(CNPJCPFDaChave(c.chave), c.documento) << c.behaviour;
  }
  // A text that is no key gives 0 rather than an exception, so callers must treat 0 as no state.
  EXPECT_EQ(UFDaChave("xx"), 0);
}

TEST(ChaveAcessoTest, PrintingForms) {
  EXPECT_EQ(AgruparChaveAcesso("35240311222333000181550010000001231123456702"),
            "3524 0311 2223 3300 0181 5500 1000 0001 2311 2345 6702");
  // Non-digits go first and the grouping follows, so the hyphen does not count towards a group of
  // four; the last group may be short.
  EXPECT_EQ(AgruparChaveAcesso("12-345"), "1234 5");
  EXPECT_EQ(FormatarNumeroDFe(" 123 "), "000.000.123");
  // Ten digits are cut to the leftmost nine, the same rule ComporChaveAcesso applies to its
  // number.
  EXPECT_EQ(FormatarNumeroDFe("1234567890"), "123.456.789");
}

// The result has three values, not two: 1 for a listed code, 0 for an unlisted one with a right
// check digit and -1 for a wrong digit. Used as a plain condition, -1 would count as true.
TEST(NumeroDFeTest, CountryCodes) {
  EXPECT_EQ(ConferirCodigoPais(1058), 1);
  EXPECT_EQ(ConferirCodigoPais(132), 1) << "listed code written without its leading zero";
  EXPECT_EQ(ConferirCodigoPais(8958), 1);
  EXPECT_EQ(ConferirCodigoPais(1007), 0) << "unlisted with a right digit";
  EXPECT_EQ(ConferirCodigoPais(1008), -1) << "unlisted with a wrong digit";
  // 51058 is reduced to 1058, the listed code of the first check.
  EXPECT_EQ(ConferirCodigoPais(51058), 1) << "the last four digits count";
}

TEST(NumeroDFeTest, MunicipalityCodes) {
  struct Case {
    const char *behaviour;
    int codigo;
    bool valido;
  };
  // A code is two state digits, four digits of sequence and a check digit. For 355030 the weights
  // 1 and 2 alternate and two-digit products are reduced to their digit sum: 3+1+5+0+3+0 = 12, and
  // 8 more reach 20, hence 3550308. The nine exceptions pass by their full value, so 2201910 fails
  // beside 2201919.
  const Case cases[] = {
      {"abroad", 9999999, true},
      {"São Paulo", 3550308, true},
      {"Curitiba", 4106902, true},
      {"wrong digit", 3550309, false},
      {"six digits", 355030, false},
      {"unknown state", 9950308, false},
      {"0000 after the state", 3500000, false},
      {"exception 2201919", 2201919, true},
      {"exception 2202251", 2202251, true},
      {"exception 2201988", 2201988, true},
      {"exception 2611533", 2611533, true},
      {"exception 3117836", 3117836, true},
      {"exception 3152131", 3152131, true},
      {"exception 4305871", 4305871, true},
      {"exception 5203939", 5203939, true},
      {"exception 5203962", 5203962, true},
      {"sibling of an exception", 2201910, false},
  };
  for (const auto &c : cases) EXPECT_EQ(ConferirCodigoMunicipio(c.codigo), c.valido) << c.behaviour;
}

TEST(NumeroDFeTest, StateCodesAndAcronyms) {
  // Besides the 27 states the check accepts 90 and 91, so a code that passes here need not have an
  // acronym in CodigoIBGEParaSiglaUF.
  for (int uf : {12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25, 41, 26, 22, 33, 24, 43, 11, 14, 42, 35,
                 28, 17, 90, 91})
    EXPECT_TRUE(ConferirCodigoUF(uf)) << uf;
  for (int uf : {0, 10, 18, 30, 54, 92, 99}) EXPECT_FALSE(ConferirCodigoUF(uf)) << uf;
  for (const char *uf : {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO", "MA", "MT", "MS", "MG", "PA",
                         "PB", "PR", "PE", "PI", "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO", "EX"})
    EXPECT_TRUE(ConferirSiglaUF(uf)) << uf;
  // "sp" fails because case counts, and "SPX" because the whole text must match, not just its
  // start.
  for (const char *uf : {"sp", "XX", "", "SPX"}) EXPECT_FALSE(ConferirSiglaUF(uf)) << uf;
}

TEST(NumeroDFeTest, OtherNumbers) {
  struct Case {
    const char *behaviour;
    // The results are computed while the table is built, so every call has run before the loop
    // compares the first row.
    bool resultado, esperado;
  };
  // The year 2024 or 2027 is passed as the reference year, which keeps those rows independent of
  // the clock. An RE number passes for that year and the one before: 23 passes in 2024 and 22 does
  // not. The empty and the all-zero RE pass without a year. An 11-digit drawback loses its first
  // two digits, so 20241234565 is checked as 241234565.
  const Case cases[] = {
      {"RE empty", ConferirNumeroRE(""), true},
      {"RE twelve zeros", ConferirNumeroRE("000000000000"), true},
      {"RE of this year", ConferirNumeroRE("240000000001", 2024), true},
      {"RE of last year", ConferirNumeroRE("230000000999", 2024), true},
      {"RE two years back", ConferirNumeroRE("220000000001", 2024), false},
      {"RE sequence 000", ConferirNumeroRE("240000000000", 2024), false},
      {"RE with a letter", ConferirNumeroRE("24000000000A", 2024), false},
      {"RE of 11 digits", ConferirNumeroRE("24000000001", 2024), false},
      {"drawback 9 digits", ConferirNumeroDrawback("241234565", 2024), true},
      {"drawback 11 digits drops two", ConferirNumeroDrawback("20241234565", 2024), true},
      {"drawback with separators", ConferirNumeroDrawback("24.123456-5", 2024), true},
      {"drawback wrong digit", ConferirNumeroDrawback("241234566", 2024), false},
      {"drawback three years away", ConferirNumeroDrawback("241234565", 2027), false},
      {"RECOPI", ConferirNumeroRECOPI("20180501000000000144"), true},
      {"RECOPI formatted", ConferirNumeroRECOPI("20180501.0000000001-44"), true},
      {"RECOPI wrong last digit", ConferirNumeroRECOPI("20180501000000000145"), false},
      {"RECOPI 19 digits", ConferirNumeroRECOPI("2018050100000000014"), false},
      {"NVE", ConferirCodigoNVE("AB1234"), true},
      {"NVE lower case", ConferirCodigoNVE("ab1234"), true},
      {"NVE digit first", ConferirCodigoNVE("1B1234"), false},
      {"NVE short", ConferirCodigoNVE("AB123"), false},
      {"year-month", ConferirAnoMes("2412"), true},
      {"year-month 13", ConferirAnoMes("2413"), false},
      {"year-month 00", ConferirAnoMes("2400"), false},
      {"SUFRAMA", ConferirSUFRAMA("123456789"), true},
      {"SUFRAMA with separators", ConferirSUFRAMA("12.3456.789"), true},
      {"SUFRAMA wrong digit", ConferirSUFRAMA("123456788"), false},
      {"SUFRAMA short", ConferirSUFRAMA("12345678"), false},
      {"service item 1401", ConferirItemListaServico(1401), true},
      {"service item 714 is not listed", ConferirItemListaServico(714), false},
      {"service item 4001", ConferirItemListaServico(4001), true},
      {"service item 1707 is not listed", ConferirItemListaServico(1707), false},
      {"referenced model 2 from 4.00", ConferirModeloNFReferenciada(2, 4.0), true},
      {"referenced model 2 before 4.00", ConferirModeloNFReferenciada(2, 3.10), false},
      {"referenced model 1 before 4.00", ConferirModeloNFReferenciada(1, 3.10), true},
      {"digits only", ConferirSoDigitos("0123"), true},
      {"digits only: empty", ConferirSoDigitos(""), false},
      {"digits only: blank", ConferirSoDigitos("1 2"), false},
  };
  for (const auto &c : cases) EXPECT_EQ(c.resultado, c.esperado) << c.behaviour;
}

TEST(NumeroDFeTest, DocumentValidator) {
  EXPECT_TRUE(ConferirCNPJ("11222333000181"));
  EXPECT_FALSE(ConferirCNPJ("11222333000182"));
  EXPECT_FALSE(ConferirCNPJ("1122233300018"));
  EXPECT_TRUE(ConferirCPF("11144477735"));
  EXPECT_FALSE(ConferirCPF("11144477734"));
  // The combined check takes punctuation and picks the document by its digit count; the single
  // checks above are given bare digits.
  EXPECT_TRUE(ConferirCNPJouCPF("11.222.333/0001-81"));
  EXPECT_TRUE(ConferirCNPJouCPF("111.444.777-35"));
  // Zeros and one repeated digit pass the check digits; the authority rejects them ("DV ou zeros").
  for (const char *repetido : {"00000000000", "11111111111", "99999999999", "000.000.000-00", "00000000000000",
                               "11111111111111", "00.000.000/0000-00"}) {
    EXPECT_FALSE(ConferirCNPJouCPF(repetido)) << repetido;
    // The single checks get the text without punctuation, and its length, 11 or 14, selects which
    // one applies.
    const std::string digitos = SomenteDigitosDFe(repetido);
    EXPECT_FALSE(digitos.size() == 11 ? ConferirCPF(digitos) : ConferirCNPJ(digitos)) << repetido;
  }
  // The first twelve digits, weighted 1 and 3 in turn, add up to 47, and 3 more reach 50, so the
  // last digit is 3.
  EXPECT_TRUE(ConferirGTIN("7891000100103"));
  EXPECT_FALSE(ConferirGTIN("7891000100104"));
  EXPECT_TRUE(ConferirGTIN("96385074"));
  EXPECT_FALSE(ConferirGTIN("SEM GTIN"));
}

// The fields of each data line of a reference-data file (provenance and header skipped).
std::vector<std::vector<std::string>> LinhasDe(const std::string &arquivo) {
  // A file that cannot be opened yields no lines and no error; the callers assert the line count
  // before they use the rows.
  std::ifstream in(testsupport::ReferenceDataDir() / arquivo);
  std::vector<std::vector<std::string>> linhas;
  bool cabecalho = true;
  for (std::string linha; std::getline(in, linha);) {
    // Comment and blank lines are skipped before the header test, so the header is the first line
    // left after them.
    if (linha.empty() || linha[0] == '#') continue;
    if (cabecalho) {
      cabecalho = false;
      continue;
    }
    std::vector<std::string> campos;
    std::stringstream ss(linha);
    // An empty field at the end of a line is not added, because getline finds nothing after the
    // last semicolon. A caller may index only fields known to be filled.
    for (std::string c; std::getline(ss, c, ';');) campos.push_back(c);
    linhas.push_back(campos);
  }
  return linhas;
}

TEST(InscricaoEstadualTest, AgreesWithEveryExampleAsWrittenAndAsDigits) {
  const auto linhas = LinhasDe("ie-examples.csv");
  ASSERT_EQ(linhas.size(), 172u);
  int validas = 0, invalidas = 0;
  for (const auto &l : linhas) {
    // The columns are the state, the number as written, its plain form and the verdict; both forms
    // must get the same answer.
    const std::string &uf = l[0], &escrita = l[1], &normal = l[2];
    const bool esperado = l[3] == "valid";
    SCOPED_TRACE(uf + " " + escrita + " (" + l[3] + ")");
    EXPECT_EQ(ConferirInscricaoEstadual(escrita, uf), esperado);
    EXPECT_EQ(ConferirInscricaoEstadual(normal, uf), esperado);
    if (esperado && normal[0] != 'P') {  // SP's rural number ends in three plain digits, not its check digit
      std::string trocado = normal;
      // Adds one to the last digit and wraps 9 to 0, so the changed number has the same length and
      // differs only there.
      trocado.back() = static_cast<char>('0' + (trocado.back() - '0' + 1) % 10);
      EXPECT_FALSE(ConferirInscricaoEstadual(trocado, uf)) << "another last digit: " << trocado;
    }
    (esperado ? validas : invalidas)++;
  }
  // The two totals add up to the 172 rows, so a misspelt verdict, which would count as invalid,
  // shows up here.
  EXPECT_EQ(validas, 140);
  EXPECT_EQ(invalidas, 32);
}

TEST(InscricaoEstadualTest, ExemptStateAndMalformedTexts) {
  struct Caso {
    const char *comportamento, *ie, *uf;
    bool esperado;
  } casos[] = {
      {"ISENTO passes for any state", "ISENTO", "RJ", true},
      {"ISENTO with blanks around", " ISENTO ", "SP", true},
      {"ISENTO is written in upper case", "isento", "SP", false},
      {"ISENTO needs one of the 27 states", "ISENTO", "EX", false},
      {"a valid number for another state", "110042490114", "RJ", false},
      {"an unknown state", "110042490114", "XX", false},
      {"an empty text", "", "SP", false},
      {"a letter in the middle", "1100424901A4", "SP", false},
      {"the rural P only in SP", "P011004243002", "MG", false},
      {"the rural P only at the start", "01100424P3002", "SP", false},
      {"too long once padded", "000000000000000", "MT", false},
      {"AC must start with 01", "0200134900177", "AC", false},
      {"a 9-digit PE under the new rule", "032141840", "PE", true},
      {"MT short form padded with zeros", "13.000.379-4", "MT", true},
  };
  // The number 110042490114 fails under "RJ" and "XX", so the state argument selects the rule and
  // an unknown state has none. "ISENTO" skips the number rules but still needs a real state.
  for (const auto &c : casos) EXPECT_EQ(ConferirInscricaoEstadual(c.ie, c.uf), c.esperado) << c.comportamento;
}

TEST(PrefixoGTINTest, MemberOrganisationsPassAndRestrictedNumbersFail) {
  struct Caso {
    const char *comportamento, *gtin;
    bool esperado;
  } casos[] = {
      {"GS1 Brasil", "7891000100103", true},
      {"GS1 Brasil, 790", "7901234567892", true},
      {"a restricted in-store number (2...)", "2012345000019", false},
      {"a variable-weight scale label", "2000010012505", false},
      {"GS1 US as a 12-digit UPC", "036000291452", true},
      {"a GTIN-14 is read after its indicator digit", "17891000100100", true},
      {"a GTIN-14 over a restricted number", "12012345000016", false},
      {"an unassigned prefix (140)", "1401234567894", false},
      {"a book (ISBN)", "9788535902778", true},
      {"a serial publication (ISSN)", "9771234567003", true},
      {"a coupon", "9912345678903", false},
      {"a refund receipt", "9801234567894", false},
      {"a demonstration number", "9521234567891", false},
      {"Kosovo holds 390", "3901234567892", true},
      {"381 is unassigned", "3811234567893", false},
      {"a GTIN-13 within the 7-digit collision range", "0000012345671", false},
      {"GTIN-8 of GS1 Brasil", "78912349", true},
      {"GTIN-8 of GS1 UK (4-digit allocation)", "96385074", true},
      {"GTIN-8 restricted numbers start with 0 or 2", "02345673", false},
      {"GTIN-8 restricted, 2", "20123451", false},
      {"SEM GTIN", "SEM GTIN", false},
      {"twelve digits are a UPC-A: 0789... is GS1 US", "789100010010", true},
      {"eleven digits", "78910001001", false},
      {"empty", "", false},
  };
  // The prefix is read after the length is settled. The twelve digits 789100010010 are taken as
  // 0789100010010, so they do not count as Brazil's 789, while 17891000100100 loses its indicator
  // 1 and does. Eight-digit numbers follow ranges of their own.
  for (const auto &c : casos) EXPECT_EQ(ConferirPrefixoGTIN(c.gtin), c.esperado) << c.comportamento;
}

TEST(MunicipioTest, TheShippedTableHoldsEveryMunicipalityWithValidCodes) {
  const auto linhas = LinhasDe("municipios.csv");
  // Stops the test if the table is short or missing, which the loop below would otherwise pass in
  // silence.
  ASSERT_EQ(linhas.size(), 5571u);
  for (const auto &l : linhas) {
    const int codigo = std::stoi(l[0]);
    EXPECT_TRUE(ConferirCodigoMunicipio(codigo)) << l[0] << " " << l[2];
  }

  // The lookups read the file as the build installs it, "VUDiIBGE.txt" beside the program.
  testsupport::TempDir dir;
  // The copy keeps the provenance and header lines that LinhasDe skips, so the lookups have to
  // cope with them too.
  std::filesystem::copy_file(testsupport::ReferenceDataDir() / "municipios.csv", dir / "VUDiIBGE.txt");
  std::string uf, nome;
  // The state and the name come back through the references; the folder is passed explicitly, so
  // the program folder plays no part.
  MunicipioPorCodigo(2201919, uf, nome, dir.Path().string());
  EXPECT_EQ(uf + " " + nome, "PI Bom Princípio do Piauí") << "a code outside the check-digit rule";
  MunicipioPorCodigo(5300108, uf, nome, dir.Path().string());
  EXPECT_EQ(uf + " " + nome, "DF Brasília");
  // The name matches without regard to case or accents: "sao paulo" finds "São Paulo".
  EXPECT_EQ(CodigoPorMunicipio("sao paulo", "SP", dir.Path().string()), 3550308);
  EXPECT_EQ(CodigoPorMunicipio("Boa Esperança do Norte", "MT", dir.Path().string()), 5101837);
  EXPECT_EQ(CodigoPorMunicipio("Codigo", "UF", dir.Path().string()), 0) << "the header line is no municipality";
}

TEST(MunicipioTest, LooksUpTheTableInTheGivenFolder) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "VUDiIBGE.txt", "3550308;SP;São Paulo\n4106902;PR;Curitiba\n");
  std::string uf, nome;
  MunicipioPorCodigo(3550308, uf, nome, dir.Path().string());
  EXPECT_EQ(uf, "SP");
  EXPECT_EQ(nome, "São Paulo");
  MunicipioPorCodigo(9950308, uf, nome, dir.Path().string());
  // uf still held "SP" from the first lookup, so the empty text shows that a failed lookup clears
  // it instead of leaving the old state.
  EXPECT_EQ(uf, "") << "an invalid state code is not looked up";
  EXPECT_EQ(CodigoPorMunicipio("SAO PAULO", "SP", dir.Path().string()), 3550308);
  // The name exists, but under PR; name and state must both match, and 0 reports that they do not.
  EXPECT_EQ(CodigoPorMunicipio("Curitiba", "SP", dir.Path().string()), 0);

  testsupport::TempDir vazio;
  MunicipioPorCodigo(3550308, uf, nome, vazio.Path().string());
  EXPECT_EQ(nome, "") << "a table error is swallowed without the flag";
  // The same missing table raises once the last argument is true; without it the caller sees only
  // empty texts.
  EXPECT_THROW(MunicipioPorCodigo(3550308, uf, nome, vazio.Path().string(), true), EVUDiDFeException);
}

TEST(FusoConfiguradoTest, ManualOffsetMovesUtc) {
  TTimeZoneConf conf;
  conf.ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
  conf.TimeZoneStr = "-03:00";
  // Reads the current time at this offset; the second reading below happens a moment later on the
  // same clock.
  const DfeDateTime menos3 = AgoraNoFusoConfigurado(conf, "SP");
  conf.TimeZoneStr = "+00:00";
  const DfeDateTime utc = AgoraNoFusoConfigurado(conf, "SP");
  // Serial counts days, so the difference of 0.125 becomes 3 hours when multiplied by 24. The
  // tolerance of 0.01 hour, 36 seconds, covers the time between the two readings.
  EXPECT_NEAR((utc.Serial - menos3.Serial) * 24, 3.0, 0.01);
  // The call replaces the setting of the whole program, and the test does not restore it, so later
  // code in the same process finds +00:00.
  EXPECT_EQ(TimeZoneDoPrograma().TimeZoneStr, "+00:00") << "the setting becomes the program's";
}

}  // namespace

namespace {

TEST(HashCSRTTest, Sha1Base64OfTheSingleByteText) {
  // SHA-1 of "abc" in Base64.
  EXPECT_EQ(CalcularHashSHA1Base64("abc", ""), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // The two arguments are joined before hashing: "a" and "bc" give the hash of "abc".
  EXPECT_EQ(CalcularHashSHA1Base64("a", "bc"), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  // A SHA-1 hash has 20 bytes, which Base64 writes as 28 characters including one padding sign.
  EXPECT_EQ(CalcularHashSHA1Base64("\xC3\xA7", "").size(), 28u);
  // The UTF-8 pair C3 A7 is reduced to E7 before hashing, while a lone E7, which is not valid
  // UTF-8, is taken as it is.
  EXPECT_EQ(CalcularHashSHA1Base64("\xC3\xA7", ""), CalcularHashSHA1Base64("\xE7", ""))
      << "ç hashes as its single byte";
}

}  // namespace
