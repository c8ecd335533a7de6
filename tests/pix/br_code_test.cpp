// The BR Code: the Central Bank's static example, defaults, field rules, template limits and reading payloads.
#include "pix/br_code.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Payload layout: each field is a two-digit id, a two-digit length and the value. Field 26 shows
// the nesting: 4 + 14 for its sub-field 00 plus 4 + 36 for the key in sub-field 01 give the
// declared 58. The last four characters are the CRC in field 63.
const char *kExemploBacen =
    "00020126580014br.gov.bcb.pix0136123e4567-e12b-12d1-a456-4266554400005204000053039865802BR5913Fulano de Tal6008BRASILIA"
    "62070503***63041D3D";
}

TEST(BRCode, RebuildsTheCentralBanksStaticExampleByteForByte) {
  TVUDiPIXQRCodeEstatico qr;
  qr.PixKey("123e4567-e12b-12d1-a456-426655440000");
  qr.MerchantName("Fulano de Tal");
  qr.MerchantCity("BRASILIA");
  EXPECT_EQ(qr.AsString(), kExemploBacen);
  EXPECT_EQ(qr.CRC16(), "1D3D");

  // Reading the same text into a fresh object and writing it again must give identical bytes, so
  // nothing may be normalised or reordered on the way through.
  TVUDiPIXQRCodeEstatico lido;
  lido.AsString(kExemploBacen);
  EXPECT_EQ(lido.PixKey(), "123e4567-e12b-12d1-a456-426655440000");
  EXPECT_EQ(lido.PixKeyType(), TVUDiPIXTipoChave::tchAleatoria);
  EXPECT_EQ(lido.MerchantName(), "Fulano de Tal");
  EXPECT_EQ(lido.TxId(), "***");
  EXPECT_EQ(lido.AsString(), kExemploBacen);
}

TEST(BRCode, DefaultsOfEachVariant) {
  TVUDiPIXQRCodeEstatico s;
  EXPECT_EQ(s.GetValueID(0), "01");
  EXPECT_EQ(s.GetValueID(52), "0000");
  EXPECT_EQ(s.GetValueID(53), "986");
  EXPECT_EQ(s.GetValueID(58), "BR");
  EXPECT_EQ(s.TxId(), "***");
  // The static variant leaves id 01 out altogether, while the dynamic one carries it as "12" from
  // construction.
  EXPECT_FALSE(s.Has(1));
  TVUDiPIXQRCodeDinamico d;
  EXPECT_EQ(d.GetValueID(1), "12");
}

TEST(BRCode, FieldRules) {
  TVUDiPIXQRCodeEstatico qr;
  EXPECT_THROW(qr.MerchantCategoryCode(50), EVUDiPixException);
  qr.MerchantCategoryCode(5411);
  EXPECT_EQ(qr.GetValueID(52), "5411");
  qr.TransactionAmount(Currency::FromDouble(1.5));
  EXPECT_EQ(qr.GetValueID(54), "1.50");
  // A default-constructed amount removes field 54 instead of writing a zero, even after an earlier
  // call had set 1.50.
  qr.TransactionAmount(Currency());
  EXPECT_FALSE(qr.Has(54));
  // Accents are folded before the cut to 25. Cutting the UTF-8 text at 25 bytes first would leave
  // two letters fewer, because each "ã" takes two bytes.
  qr.MerchantName("Padaria São João da Esquina Bonita");
  EXPECT_EQ(qr.MerchantName(), "Padaria Sao Joao da Esqui");
  qr.PostalCode("01310-100");
  EXPECT_EQ(qr.PostalCode(), "01310100");
  // An empty id falls back to the "***" placeholder. One of 26 characters is refused, not
  // shortened as the merchant name is.
  qr.TxId("");
  EXPECT_EQ(qr.TxId(), "***");
  EXPECT_THROW(qr.TxId(std::string(26, 'A')), EVUDiPixException);
  EXPECT_THROW(qr.PixKey("nada"), EVUDiPixException);
  // The limit is eight digits: 100000000 has nine and throws, 60701190 is accepted.
  EXPECT_THROW(qr.pss(100000000), EVUDiPixException);
  qr.pss(60701190);
  EXPECT_EQ(qr.pss(), 60701190);

  TVUDiPIXQRCodeDinamico d;
  d.URL("https://pix.example.com/qr/v2/abc");
  EXPECT_EQ(d.URL(), "pix.example.com/qr/v2/abc");
  d.URL("http://x");
  EXPECT_EQ(d.URL(), "http://x");
}

TEST(BRCode, RequiredFieldsAndIgnoreErrors) {
  TVUDiPIXQRCodeEstatico qr;
  qr.MerchantName("LOJA");
  qr.MerchantCity("CIDADE");
  // The message is compared in full because it must name the missing field; the name and city are
  // set so that the key is the one reported.
  try {
    qr.AsString();
    FAIL();
  } catch (const EVUDiPixException &e) {
    EXPECT_STREQ(e.what(), "Campo obrigatório, não informado: PixKey");
  }
  // With errors ignored, the same object builds without a key. Field 26 is then left out whole, so
  // "000201" is followed directly by the header of field 52.
  qr.IgnoreErrors = true;
  std::string p = qr.AsString();
  EXPECT_EQ(p.substr(0, 10), "0002015204");
  EXPECT_EQ(p.find("br.gov.bcb.pix"), std::string::npos);
}

// Room left for the text: 99 less 4 + 14 for the identifier, 4 + 18 for the key and 4 for the
// text's own header, which is 55 characters.
TEST(BRCode, LongAdditionalInfoIsCutSoTemplate26IsNinetyNine) {
  TVUDiPIXQRCodeEstatico qr;
  qr.PixKey("fulano@example.com");
  qr.AdditionalInfo(std::string(90, 'x'));
  qr.MerchantName("LOJA");
  qr.MerchantCity("CIDADE");
  // Building does the cutting and writes it back to the object, so the getters below see the
  // shortened text. The returned payload is not needed here.
  qr.AsString();
  EXPECT_EQ(qr.GetValueID(26).size(), 99u);
  EXPECT_EQ(qr.AdditionalInfo(), std::string(99 - 4 - 14 - 4 - 18 - 4, 'x'));
}

TEST(BRCode, OtherInformationGoesUnderTemplate27) {
  TVUDiPIXQRCodeEstatico qr;
  qr.PixKey("fulano@example.com");
  qr.MerchantName("LOJA");
  qr.MerchantCity("CIDADE");
  // Setting sub-field 01 alone is enough: sub-field 00 gets "br.com.other" by default. The
  // template is then 4 + 12 + 4 + 3 = 23 characters long, hence "2723" in the payload.
  qr.MerchantAccountOtherInformation().SetValueID(1, "abc");
  std::string p = qr.AsString();
  EXPECT_EQ(qr.GetValueID(27), "0012br.com.other0103abc");
  EXPECT_NE(qr.GetValueID(26).find("br.gov.bcb.pix"), std::string::npos);
  EXPECT_NE(p.find("27230012br.com.other0103abc"), std::string::npos);
}

TEST(BRCode, DynamicCodeCarriesUrlAndOptionalFields) {
  TVUDiPIXQRCodeDinamico d;
  d.URL("pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25");
  d.MerchantName("LOJA");
  d.MerchantCity("CIDADE");
  std::string p = d.AsString();
  EXPECT_EQ(p.substr(0, 12), "000201010212");
  // The URL is 54 characters long, so "25" here is the sub-field id and "54" its length, not field
  // 54, which the next check expects to be absent.
  EXPECT_NE(p.find("2554pix.example.com/qr/v2/9d36b84fc70b478fb95c12729b90ca25"), std::string::npos);
  EXPECT_FALSE(d.Has(54));
  EXPECT_EQ(d.TxId(), "***");
  EXPECT_EQ(p.substr(p.size() - 8, 4), "6304");
  // The checksum covers everything before its own four digits, including the "6304" header.
  EXPECT_EQ(p.substr(p.size() - 4), CRC16CCITTHex(p.substr(0, p.size() - 4)));
}

TEST(BRCode, ReadingKeepsWrongCrcsAndShortValuesAndRefusesBadLengths) {
  std::string errado = std::string(kExemploBacen).substr(0, std::string(kExemploBacen).size() - 4) + "FFFF";
  TVUDiPIXQRCodeEstatico qr;
  qr.AsString(errado);
  EXPECT_EQ(qr.CRC16(), "FFFF");
  TVUDiPIXQRCodeEstatico cortado;
  // Field 59 declares 13 characters but only the 8 of "10Fulano" remain. A payload cut short at
  // its end keeps what is there instead of failing.
  cortado.AsString("000201591310Fulano");
  EXPECT_EQ(cortado.MerchantName(), "10Fulano");
  try {
    cortado.AsString("0000");
    FAIL();
  } catch (const EVUDiPixException &e) {
    EXPECT_STREQ(e.what(), "String EMV inválida");
  }
  TVUDiTLV tlv;
  tlv.AsString("5802BR");
  EXPECT_EQ(tlv.T, 58);
  EXPECT_EQ(tlv.V(), "BR");
  EXPECT_EQ(tlv.AsString(), "5802BR");
  // A single TLV is stricter than a whole payload: declaring 3 characters with 2 present throws.
  // The value is also cleared, so the earlier "BR" does not survive the failed read.
  EXPECT_THROW(tlv.AsString("5803BR"), EVUDiPixException);
  EXPECT_EQ(tlv.V(), "");
  TVUDiEMVList l;
  // Ids and lengths are written with two digits, so an id of 100 or a value of 100 characters
  // cannot be represented.
  EXPECT_THROW(l.SetValueID(100, "x"), EVUDiPixException);
  EXPECT_THROW(l.SetValueID(1, std::string(100, 'x')), EVUDiPixException);
}

TEST(BRCode, NumbersBeyondIntAreAbsentAndAnErrorUnlessIgnored) {
  using Code = TVUDiPIXQRCodeEstatico;
  struct Caso {
    const char *campo;
    // The setters store raw text by id, bypassing the typed setters, so that a getter meets digits
    // it cannot convert. For pss the text goes inside the merchant account template.
    std::function<void(Code &, const std::string &)> gravar;
    std::function<int(const Code &)> ler;
  } casos[] = {
      {"PayloadFormatIndicator", [](Code &c, const std::string &v) { c.SetValueID(0, v); },
       [](const Code &c) { return c.PayloadFormatIndicator(); }},
      {"PointOfInformationMethod", [](Code &c, const std::string &v) { c.SetValueID(1, v); },
       [](const Code &c) { return c.PointOfInformationMethod(); }},
      {"MerchantCategoryCode", [](Code &c, const std::string &v) { c.SetValueID(52, v); },
       [](const Code &c) { return c.MerchantCategoryCode(); }},
      {"TransactionCurrency", [](Code &c, const std::string &v) { c.SetValueID(53, v); },
       [](const Code &c) { return c.TransactionCurrency(); }},
      {"pss", [](Code &c, const std::string &v) { c.MerchantAccountInformation().SetValueID(3, v); },
       [](const Code &c) { return c.pss(); }},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.campo);
    Code qr;
    caso.gravar(qr, "2147483647");
    EXPECT_EQ(caso.ler(qr), 2147483647);
    // The first value is one past the largest 32-bit int. The last is 2^32 + 1 behind a run of
    // zeros: a conversion that wrapped would return 1.
    for (const char *grande : {"2147483648", "9999999999", "00000000000000000000000000000000000000004294967297"}) {
      caso.gravar(qr, grande);
      try {
        caso.ler(qr);
        ADD_FAILURE() << grande;
      } catch (const EVUDiPixException &e) {
        EXPECT_EQ(std::string(e.what()), std::string("Valor fora do limite: ") + caso.campo);
      }
      // Ignoring errors turns the exception into 0, the same as an absent number. The flag is put
      // back so that the next value is again expected to throw.
      qr.IgnoreErrors = true;
      EXPECT_EQ(caso.ler(qr), 0) << grande;
      qr.IgnoreErrors = false;
    }
  }
}

TEST(BRCode, ACodeReadWithErrorsIgnoredIsRebuiltWithIdZeroFirst) {
  TVUDiPIXQRCodeEstatico qr;
  qr.IgnoreErrors = true;
  // The explicit size keeps the NUL byte, which a plain C string would lose. Field 00 thus
  // declares 36 characters and holds one unusable byte, and rebuilding must replace it with "01".
  qr.AsString(std::string("0036\0", 5));
  const std::string p = qr.AsString();
  EXPECT_EQ(p.substr(0, 6), "000201") << p;
  EXPECT_EQ(p.substr(p.size() - 4), CRC16CCITTHex(p.substr(0, p.size() - 4)));
  TVUDiPIXQRCodeEstatico lido;
  lido.AsString(p);
  EXPECT_EQ(lido.PayloadFormatIndicator(), 1);
}

TEST(BRCode, AdditionalInfoIsCleanedLikeNameAndCity) {
  // A symbol without a plain equivalent becomes one space however many bytes it takes, and spaces
  // at the ends are trimmed. The last case checks the limit: 60 + 3 + 36 = 99 characters after
  // folding.
  struct Caso {
    std::string info, guardada;
  } casos[] = {
      {"Café nº 5 – açaí", "Cafe n  5   acai"},
      {"  Pão de queijo – Ação  ", "Pao de queijo   Acao"},
      {"Nº do pedido: 123 “urgente”", "N  do pedido: 123  urgente"},
      {std::string(60, 'a') + "ção" + std::string(60, 'b'), std::string(60, 'a') + "cao" + std::string(36, 'b')},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.info);
    TVUDiPIXQRCodeEstatico qr;
    qr.PixKey("fulano@example.com");
    qr.MerchantName("Loja Demonstração");
    qr.MerchantCity("São Paulo");
    qr.AdditionalInfo(caso.info);
    // Checked before building, since AsString may shorten the stored text: with this key the last
    // case drops from 99 characters to 55.
    EXPECT_EQ(qr.AdditionalInfo(), caso.guardada);
    const std::string p = qr.AsString();
    // The unsigned type matters: where char is signed, bytes above 0x7F would be negative.
    for (unsigned char c : p) ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << p;
    EXPECT_EQ(p.substr(p.size() - 4), CRC16CCITTHex(p.substr(0, p.size() - 4)));
    // Template 26 may cut the text so the key still fits; what it keeps is read back as built.
    EXPECT_EQ(caso.guardada.rfind(qr.AdditionalInfo(), 0), 0u);
    TVUDiPIXQRCodeEstatico lido;
    lido.AsString(p);
    EXPECT_EQ(lido.AdditionalInfo(), qr.AdditionalInfo());
    EXPECT_EQ(lido.PixKey(), "fulano@example.com");
    EXPECT_EQ(lido.AsString(), p);
  }
}

// The name has 16 characters but 18 UTF-8 bytes, and the city 9 against 10. Those are the two
// length pairs in the codes below, and the checksum settles which way of counting applies.
TEST(BRCode, ACodeWithAccentsReadsWhetherItsLengthsCountBytesOrCharactersAndTheCrcDecides) {
  // The same static code, "PADARIA SÃO JOÃO" of "SÃO PAULO", as producers write it.
  struct Caso {
    const char *como, *codigo;
  } const casos[] = {
      {"lengths in UTF-8 bytes",
       "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5918PADARIA SÃO JOÃO"
       "6010SÃO PAULO62070503***6304C9F7"},
      {"lengths in characters, CRC over the UTF-8 bytes",
       "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5916PADARIA SÃO JOÃO"
       "6009SÃO PAULO62070503***63043AB6"},
      {"lengths in characters, CRC over the single-byte code page",
       "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5916PADARIA SÃO JOÃO"
       "6009SÃO PAULO62070503***6304CF4D"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.como);
    TVUDiPIXQRCodeEstatico qr;
    EXPECT_NO_THROW(qr.AsString(c.codigo));
    EXPECT_EQ(qr.PixKey(), "fulano@example.com");
    EXPECT_EQ(qr.MerchantName(), "PADARIA SÃO JOÃO");
    EXPECT_EQ(qr.MerchantCity(), "SÃO PAULO");
    EXPECT_EQ(qr.TransactionAmount(), *Currency::ParseBR("12,34"));
    EXPECT_EQ(qr.TxId(), "***");
  }
  // In the second code the name declares 17, which is neither its 16 characters nor its 18 bytes.
  const struct {
    const char *como, *codigo;
  } quebrados[] = {
      {"a CRC that checks neither way",
       "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5916PADARIA SÃO JOÃO"
       "6009SÃO PAULO62070503***6304FFFF"},
      {"a length that fits neither way",
       "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5917PADARIA SÃO JOÃO"
       "6009SÃO PAULO62070503***6304D057"},
  };
  for (const auto &q : quebrados) {
    SCOPED_TRACE(q.como);
    TVUDiPIXQRCodeEstatico qr;
    // Ignoring errors does not rescue these codes: with no consistent way to split the fields,
    // reading still throws.
    qr.IgnoreErrors = true;
    try {
      qr.AsString(q.codigo);
      ADD_FAILURE() << qr.MerchantName();
    } catch (const EVUDiPixException &e) {
      EXPECT_STREQ(e.what(), "String EMV inválida");
    }
    // The key comes before the broken part of the payload, so an empty key shows that a refused
    // read leaves no half-filled object.
    EXPECT_EQ(qr.PixKey(), "");
    EXPECT_EQ(qr.MerchantName(), "");
  }
}

TEST(BRCode, TheCrcChecksInEitherCaseAndASpoiltOneReadsCountingBytesWhereErrorsAreIgnored) {
  const std::string inicio = "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR";
  const std::string emBytes = inicio + "5918PADARIA SÃO JOÃO6010SÃO PAULO62070503***6304";
  const std::string emCaracteres = inicio + "5916PADARIA SÃO JOÃO6009SÃO PAULO62070503***6304";
  const std::string ascii = std::string(kExemploBacen).substr(0, std::string(kExemploBacen).size() - 4);
  // Accented codes need a matching checksum, in either letter case, unless errors are ignored;
  // then lengths are taken as bytes. A pure ASCII code counts the same both ways, so it reads even
  // with a spoilt checksum.
  struct Caso {
    const char *como;
    std::string codigo;
    bool ignorar;
    const char *chave;  // nullptr: refused
    const char *crc;    // as stored
  } const casos[] = {
      {"bytes, CRC in capitals", emBytes + "C9F7", false, "fulano@example.com", "C9F7"},
      {"bytes, CRC in small letters", emBytes + "c9f7", false, "fulano@example.com", "c9f7"},
      {"characters, CRC in small letters", emCaracteres + "3ab6", false, "fulano@example.com", "3ab6"},
      {"characters, CRC in capitals, errors ignored", emCaracteres + "3AB6", true, "fulano@example.com", "3AB6"},
      {"bytes, CRC spoilt, errors ignored", emBytes + "FFFF", true, "fulano@example.com", "FFFF"},
      {"bytes, CRC spoilt", emBytes + "FFFF", false, nullptr, ""},
      {"characters, CRC spoilt, errors ignored: counted in bytes it breaks", emCaracteres + "FFFF", true, nullptr, ""},
      {"ASCII, CRC in small letters", ascii + "1d3d", false, "123e4567-e12b-12d1-a456-426655440000", "1d3d"},
      {"ASCII, CRC spoilt", ascii + "FFFF", false, "123e4567-e12b-12d1-a456-426655440000", "FFFF"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.como);
    TVUDiPIXQRCodeEstatico qr;
    qr.IgnoreErrors = c.ignorar;
    if (!c.chave) {
      try {
        qr.AsString(c.codigo);
        ADD_FAILURE() << qr.MerchantName();
      } catch (const EVUDiPixException &e) {
        EXPECT_STREQ(e.what(), "String EMV inválida");
      }
      EXPECT_EQ(qr.PixKey(), "");
      EXPECT_EQ(qr.MerchantName(), "");
      continue;
    }
    EXPECT_NO_THROW(qr.AsString(c.codigo));
    EXPECT_EQ(qr.PixKey(), c.chave);
    // The checksum is kept as it was written, small letters included, not recalculated or put in
    // capitals.
    EXPECT_EQ(qr.CRC16(), c.crc);
    EXPECT_EQ(qr.TxId(), "***");
    // The ASCII example has another merchant and no amount, so these checks apply to the accented
    // codes alone.
    if (std::string(c.chave) == "fulano@example.com") {
      EXPECT_EQ(qr.MerchantName(), "PADARIA SÃO JOÃO");
      EXPECT_EQ(qr.MerchantCity(), "SÃO PAULO");
      EXPECT_EQ(qr.TransactionAmount(), *Currency::ParseBR("12,34"));
    }
  }
}
