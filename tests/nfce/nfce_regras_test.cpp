// The NFC-e rules without windows: tax text, destination, CFOP, cents, freight shares, documents, payment codes.
#include <gtest/gtest.h>

#include "nfce/nfce_regras.h"

namespace {
// The result is dereferenced unchecked, so the text must be a valid number with a decimal point.
Currency R(const char *t) { return *Currency::ParseDot(t); }
}  // namespace

// The percentage is the sum over the total, to two decimals: 5 / 150 is 3,33%. A zero total has a
// wording of its own, so nothing is divided by zero.
TEST(NFCeRegras, TextoDosTributos) {
  struct Caso {
    double soma, total;
    const char *texto;
  } casos[] = {
      {15, 150, "Tribut. TOTAIS R$ 15,00 (10,00%) Fonte: IBPT; "},
      {5, 150, "Tribut. TOTAIS R$ 5,00 (3,33%) Fonte: IBPT; "},
      {1234.5, 12345, "Tribut. TOTAIS R$ 1.234,50 (10,00%) Fonte: IBPT; "},
      {0, 0, "Val Aprox Tribut. TOTAIS R$ 0,00 0%) Fonte: IBPT; "},
  };
  for (const Caso &c : casos) EXPECT_EQ(TextoTributos(c.soma, c.total), c.texto) << c.soma;
}

TEST(NFCeRegras, DestinoCorteECFOP) {
  struct Caso {
    const char *cfop, *atual, *destino;
  } casos[] = {{"6102", "", "Interestadual"}, {"6102", "Exterior", "Interna"}, {"2102", "Interna", "Interestadual"},
               {"5102", "Interestadual", "Interna"}, {"", "", "Interna"}};
  // First digits 6 and 2 give "Interestadual" whatever the current value, except "Exterior", which
  // turns 6102 into "Interna". The other codes here give "Interna", the empty one included.
  for (const Caso &c : casos) EXPECT_EQ(DestinoDoCFOP(c.cfop, c.atual), c.destino) << c.cfop << "/" << c.atual;
  // The limit and the cut differ by one: 60 characters stay whole, while 61 are cut to 59.
  EXPECT_EQ(CortarDescricaoCFOP(QString(61, 'A')).size(), 59);
  EXPECT_EQ(CortarDescricaoCFOP(QString(60, 'A')).size(), 60);
  EXPECT_EQ(CFOPDoItem("5405"), "5405");
  EXPECT_EQ(CFOPDoItem("5102"), "5102");
  // 5405 is kept; an out-of-state code or an empty one falls back to 5102.
  EXPECT_EQ(CFOPDoItem("6108"), "5102");
  EXPECT_EQ(CFOPDoItem(""), "5102");
}

TEST(NFCeRegras, CentavosEFrete) {
  // Both values are exact in binary, so these are real ties, and they go to the even cent: 2.125
  // down to 2.12, 2.375 up to 2.38.
  EXPECT_EQ(Centavos(2.125), R("2.12"));
  EXPECT_EQ(Centavos(2.375), R("2.38"));
  EXPECT_EQ(Centavos(10), R("10"));
  // 10,00 over three items: 3,33, 3,33, 3,34 — the items add up to the total.
  EXPECT_EQ(FreteDoItem(R("10"), 3, 0), R("3.33"));
  EXPECT_EQ(FreteDoItem(R("10"), 3, 1), R("3.33"));
  // The last item takes what the others left: 10 - 2 x 3.33 = 3.34. Likewise one cent over two
  // items gives 0 and then 0.01.
  EXPECT_EQ(FreteDoItem(R("10"), 3, 2), R("3.34"));
  EXPECT_EQ(FreteDoItem(R("0.01"), 2, 0), R("0"));
  EXPECT_EQ(FreteDoItem(R("0.01"), 2, 1), R("0.01"));
  // No items gives zero instead of a division by zero.
  EXPECT_EQ(FreteDoItem(R("5"), 0, 0), R("0"));
}

TEST(NFCeRegras, CPFeCNPJ) {
  EXPECT_TRUE(CPFValido("123.456.789-09"));
  EXPECT_TRUE(CPFValido("11111111111"));  // equal digits pass, as the check is only the digits
  // The check digits for 123456789 are 09, so 00 fails. The next case fails on length, with ten
  // digits.
  EXPECT_FALSE(CPFValido("12345678900"));
  EXPECT_FALSE(CPFValido("1234567890"));
  EXPECT_TRUE(CNPJValido("12.345.678/0001-95"));
  EXPECT_FALSE(CNPJValido("12345678000196"));
  EXPECT_TRUE(CPFouCNPJValido("11444777000161"));
  EXPECT_FALSE(CPFouCNPJValido(""));
  EXPECT_EQ(FiltrarDigitos("a1-2.3/"), "123");
  EXPECT_EQ(GTINOuSemGTIN("7891234567895"), "7891234567895");
  // The first twelve digits weigh 135 with factors 1 and 3, so the check digit must be 5; 4 is
  // replaced by the fixed text.
  EXPECT_EQ(GTINOuSemGTIN("7891234567894"), "SEM GTIN");
  EXPECT_EQ(GTINOuSemGTIN("20"), "SEM GTIN");
  EXPECT_EQ(GTINOuSemGTIN(""), "SEM GTIN");
}

TEST(NFCeRegras, CodigosDePagamentoENomes) {
  struct Caso {
    const char *codigo;
    TpcnFormaPagamento tPag;
    bool naoIntegrado;
    const char *xPag;
  } casos[] = {{"5", TpcnFormaPagamento::fpDinheiro, false, ""},
               {"02", TpcnFormaPagamento::fpCartaoCredito, true, ""},
               {"7", TpcnFormaPagamento::fpCartaoCredito, true, ""},
               {"3", TpcnFormaPagamento::fpCartaoDebito, true, ""},
               {"8", TpcnFormaPagamento::fpCartaoDebito, true, ""},
               {"4", TpcnFormaPagamento::fpOutro, false, "VALE DA CASA"},
               {"04", TpcnFormaPagamento::fpOutro, false, "PIX"},
               {"2", TpcnFormaPagamento::fpDinheiro, false, ""},
               {"", TpcnFormaPagamento::fpDinheiro, false, ""}};
  // Codes are compared as text, leading zero included: "4" is the house's own form and carries its
  // name, while "04" is PIX; "02" is a credit card, while "2" falls back to cash.
  for (const Caso &c : casos) {
    const PagamentoFiscal p = PagamentoDoCodigo(c.codigo, "VALE DA CASA");
    EXPECT_EQ(p.tPag, c.tPag) << c.codigo;
    EXPECT_EQ(p.naoIntegrado, c.naoIntegrado) << c.codigo;
    EXPECT_EQ(p.xPag, c.xPag) << c.codigo;
  }
  EXPECT_EQ(CstPisDoNome("pis49"), TpcnCstPis::pis49);
  EXPECT_EQ(CstPisDoNome("pis99"), TpcnCstPis::pis99);
  EXPECT_FALSE(CstPisDoNome("pis05"));
  // Names are matched with their case, and an unknown one yields no value instead of a default.
  EXPECT_FALSE(CstPisDoNome("PIS01"));
  EXPECT_EQ(CstCofinsDoNome("cof49"), TpcnCstCofins::cof49);
  EXPECT_FALSE(CstCofinsDoNome("pis49"));
  EXPECT_EQ(CRTDoNome("crtSimplesNacional"), TpcnCRT::crtSimplesNacional);
  EXPECT_FALSE(CRTDoNome("Simples"));
  EXPECT_EQ(PresencaDoTexto("NFC-e com entrega a domicílio"), TpcnPresencaComprador::pcEntregaDomicilio);
  EXPECT_FALSE(PresencaDoTexto("presencial"));
  EXPECT_EQ(OrigemDoNome("oeEstrangeiraImportacaoDireta"), TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta);
  EXPECT_EQ(TextoDoStatus(TStatusVUDiNFe::stNFeRecepcao), QString("Enviando dados da NFe..."));
  // The idle state has a text, which is empty; the state below has no text at all. Callers can
  // tell the two apart.
  EXPECT_EQ(TextoDoStatus(TStatusVUDiNFe::stIdle), QString());
  EXPECT_FALSE(TextoDoStatus(TStatusVUDiNFe::stDistDFeInt));
}
