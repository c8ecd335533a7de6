// PIX identifiers, CRC, amount texts, enumeration texts and the ISO 8601 forms of the records.
#include "pix/pix_base.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(PixBase, CrcOfTheCheckStringsAndOfAccentedText) {
  EXPECT_EQ(CRC16CCITTHex("123456789"), "29B1");
  EXPECT_EQ(CRC16CCITTHex("abc"), "514A");
  EXPECT_EQ(CRC16CCITTHex(""), "FFFF");
  // Accented text is taken in CP1252, as the system's single-byte code page.
  // CRC-16/CCITT-FALSE over the CP1252 bytes 53 E3 6F, worked bit by bit.
  unsigned crc = 0xFFFF;
  for (unsigned char b : {0x53, 0xE3, 0x6F}) {
    crc ^= static_cast<unsigned>(b) << 8;
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  char want[8];
  std::snprintf(want, sizeof want, "%04X", crc);
  EXPECT_EQ(CRC16CCITTHex("S\xC3\xA3o"), want);
}

TEST(PixBase, KindsOfKey) {
  struct Case {
    const char *key;
    TVUDiPIXTipoChave kind;
  } cases[] = {
      {"11144477735", TVUDiPIXTipoChave::tchCPF},
      {"11144477736", TVUDiPIXTipoChave::tchNenhuma},
      {"12345678000195", TVUDiPIXTipoChave::tchCNPJ},
      {"12345678000196", TVUDiPIXTipoChave::tchNenhuma},
      {"+5511987654321", TVUDiPIXTipoChave::tchCelular},
      {"+551198765432", TVUDiPIXTipoChave::tchNenhuma},
      {"fulano@example.com", TVUDiPIXTipoChave::tchEmail},
      {"fulano@", TVUDiPIXTipoChave::tchNenhuma},
      {"123e4567-e12b-12d1-a456-426655440000", TVUDiPIXTipoChave::tchAleatoria},
      {"  123e4567-e12b-12d1-a456-426655440000 ", TVUDiPIXTipoChave::tchAleatoria},
      {"123e4567e12b12d1a456426655440000", TVUDiPIXTipoChave::tchNenhuma},
      {"", TVUDiPIXTipoChave::tchNenhuma},
  };
  for (const auto &c : cases) EXPECT_EQ(IdentificarTipoChave(c.key), c.kind) << c.key;
  EXPECT_EQ(ConferirChave("x"), "Chave Inválida: x");
  EXPECT_EQ(ConferirChave("11144477735"), "");
  EXPECT_EQ(ChaveAleatoriaComHifens("123e4567e12b12d1a456426655440000"), "123e4567-e12b-12d1-a456-426655440000");
}

TEST(PixBase, TxIdEndToEndAndIspbRules) {
  struct Case {
    std::string txid;
    int max, min;
    const char *msg;
  } cases[] = {
      {"", 25, 0, ""},
      {std::string(25, 'A'), 35, 26, "Chave TxId inferior a 26 Caracteres"},
      {std::string(36, 'A'), 35, 26, "Chave TxId excede 35 Caracteres"},
      {std::string(25, 'A') + "-B", 35, 26, "Caracteres inválidos no TxId"},
      {std::string(26, 'a'), 35, 26, ""},
      {"", 35, 1, "Chave TxId inferior a 1 Caracteres"},
  };
  for (const auto &c : cases) EXPECT_EQ(ConferirTxId(c.txid, c.max, c.min), c.msg) << c.txid;

  const std::string e2e = "E12345678202009091221abcdef12345";
  EXPECT_EQ(ConferirEndToEndId(""), "");
  EXPECT_EQ(ConferirEndToEndId(e2e), "");
  for (const std::string &bad : {e2e.substr(1), e2e + "1", std::string("E1234567-202009091221abcdef12345")})
    EXPECT_EQ(ConferirEndToEndId(bad), "EndToEndIdentification deve ser 32 caracteres alfanuméricos") << bad;

  EXPECT_EQ(ConferirISPB(99999999), "");
  EXPECT_EQ(ConferirISPB(-5), "");
  EXPECT_EQ(ConferirISPB(100000000), "Código ISPB fora da Faixa, 0-99999999");

  std::string t = GerarTxIdAleatorio();
  EXPECT_EQ(t.size(), 32u);
  EXPECT_EQ(ConferirTxId(t, 35, 26), "");
  EXPECT_NE(t, GerarTxIdAleatorio());
  std::string g = GerarGUID();
  ASSERT_EQ(g.size(), 38u);
  EXPECT_EQ(g.front(), '{');
  EXPECT_EQ(g[9], '-');
}

TEST(PixBase, AmountTexts) {
  EXPECT_EQ(ValorPIXParaTexto(10.5), "10.50");
  EXPECT_EQ(ValorPIXParaTexto(1234.567), "1234.57");
  EXPECT_EQ(ValorPIXParaTexto(-3.0), "-3.00");
  EXPECT_EQ(ValorPIXParaTexto(Currency::FromInt(7)), "7.00");
}

TEST(PixBase, EnumerationTextsAreReadBlindToCaseAndBlanks) {
  EXPECT_EQ(TextoParaStatusCobranca("  ativa "), TVUDiPIXStatusCobranca::stcATIVA);
  EXPECT_EQ(TextoParaStatusCobranca("PAGA"), TVUDiPIXStatusCobranca::stcNENHUM);
  EXPECT_EQ(StatusCobrancaParaTexto(TVUDiPIXStatusCobranca::stcREMOVIDA_PELO_PSP), "REMOVIDA_PELO_PSP");
  EXPECT_EQ(StatusCobrancaParaTexto(TVUDiPIXStatusCobranca::stcNENHUM), "");
  EXPECT_EQ(TipoCobrancaParaTexto(TVUDiPIXTipoCobranca::tcoCobV), "cobv");
  for (const char *t : {"COBV", "cobv", "CobV"}) EXPECT_EQ(TextoParaTipoCobranca(t), TVUDiPIXTipoCobranca::tcoCobV) << t;
  EXPECT_EQ(TextoParaStatusDevolucao("devolvido"), TVUDiPIXStatusDevolucao::stdDEVOLVIDO);
  EXPECT_EQ(TextoParaNaturezaDevolucao("RETIRADA"), TVUDiPIXNaturezaDevolucao::ndRETIRADA);
  EXPECT_EQ(TextoParaModalidadeAgente("agpss"), TVUDiPIXModalidadeAgente::maAGPSS);
}

TEST(PixBase, TimestampsKeepTheClockAndTheirZone) {
  TDateTime dt = EncodeDateTime(2021, 3, 1, 10, 20, 30, 500);
  EXPECT_EQ(DateTimeToIso8601(dt, 0), "2021-03-01T10:20:30.500Z");
  EXPECT_EQ(DateTimeToIso8601(dt, 180), "2021-03-01T10:20:30.500-03:00");
  EXPECT_EQ(DateTimeToIso8601(dt, -90), "2021-03-01T10:20:30.500+01:30");
  struct Case {
    const char *text;
    int bias;
    int ms;
  } cases[] = {
      {"2021-03-01T10:20:30.123-03:00", 180, 123},
      {"2021-03-01T10:20:30.5+01:30", -90, 500},
      {"2021-03-01T10:20:30Z", 0, 0},
      {"2021-03-01T10:20:30z", 0, 0},
      {"2021-03-01T10:20:30", -1, 0},
  };
  for (const auto &c : cases) {
    int bias = 99;
    TDateTime r = Iso8601ToDateTime(c.text, bias);
    int y, m, d, hh, nn, ss, zzz;
    DecodeDateTime(r, y, m, d, hh, nn, ss, zzz);
    EXPECT_EQ(bias, c.bias) << c.text;
    EXPECT_EQ(hh * 10000 + nn * 100 + ss, 102030) << c.text;
    EXPECT_EQ(zzz, c.ms) << c.text;
  }
  EXPECT_THROW(Iso8601ToDateTime("2021-13-01T00:00:00Z"), Exception);
  EXPECT_THROW(Iso8601ToDateTime("abcd-01-01"), Exception);
  EXPECT_EQ(DateTimeToIso8601(0, 0), "1899-12-30T00:00:00.000Z");
  EXPECT_EQ(DateToIso8601(EncodeDateTime(2024, 5, 10)), "2024-05-10");
  EXPECT_EQ(DateTimeToPeriodo(0), "");
  EXPECT_EQ(DateTimeToPeriodo(dt), "2021-03-01T10:20:30.500Z");
}
