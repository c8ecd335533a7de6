// NFC-e QR code of versions 1 to 3, the consultation address and the contingency key, checked with openssl and zbarimg.
#include <gtest/gtest.h>

#include <fstream>

#include "devices/qr_code.h"
#include "devices/raster.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "sefaz_fixture.h"
#include "support/test_certificates.h"

namespace {

// Goes through a stated rounding mode because a double such as 1234.56 has no exact binary form.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// K of SP, homologation, model 65, on line (35th digit 1) and off line (9).
const std::string kChaveOn = "35261212345678000195650010000001011123456785";
// Differs from the on-line key in the 35th digit, 9 for 1, and therefore also in the check digit,
// 0 for 5.
const std::string kChaveOff = "35261212345678000195650010000001019123456780";
const std::string kBaseSP = "https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx";
// Must equal the CSC that the fixture configures; otherwise the expected hashes below would not
// match.
const std::string kCSC = "0123456789ABCDEF0123456789ABCDEF";

// The sections are chosen by state and environment, and the three states differ on purpose: SP has
// a bare address per version, PR's already ends in "?p=", and RJ has an unversioned address with a
// query plus one for version 3.
void TabelaDeTeste(ZIZUzIVe &nfe) {
  nfe.Configuracoes().WebServices().SetParams({
      "[NFCe_SP_H]", "URL-QRCode_1.00=" + kBaseSP, "URL-QRCode_2.00=" + kBaseSP, "URL-ConsultaNFCe=https://www.homologacao.nfce.fazenda.sp.gov.br/consulta",
      "[NFCe_PR_H]", "URL-QRCode_2.00=http://www.fazenda.pr.gov.br/nfce/qrcode?p=",
      "[NFCe_RJ_H]", "URL-QRCode=http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode?x=1",
      "URL-QRCode_3.00=http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode3"});
  nfe.CarregarParametrosServicos(false);
}

// Gets the expected hash from the openssl program, so the component's own hashing is checked
// against another implementation. The text goes through a file, which avoids shell quoting and
// adds no newline.
std::string Sha1Openssl(const std::string &texto) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "t", texto);
  std::string out = Saida("openssl sha1 -r '" + (d / "t").string() + "'");
  // With -r the digest comes first, followed by a space and the file name; the cut leaves the 40
  // hex digits.
  out = out.substr(0, out.find(' '));
  // toupper is undefined for negative values, hence the step through unsigned char.
  for (char &c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Hex(const std::string &s, bool minusc) {
  std::string out;
  // Two hex digits and the closing zero.
  char buf[3];
  // Reading as unsigned char keeps bytes above 7F from being sign-extended into longer numbers.
  // 'n' is 6E and gives "6e" or "6E".
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, minusc ? "%02x" : "%02X", c);
    out += buf;
  }
  return out;
}

// Holds just the fields that the QR code reads. Day 5 and ICMS 12.3 are chosen to show the padding
// to "05" and "12.30", and the digest contains letters, so that the case of its hex digits
// matters.
TNFe Documento(const std::string &chave, int cUF) {
  TNFe nfe;
  nfe.infNFe.ID = "NFe" + chave;
  nfe.infNFe.Versao = 4.0;
  nfe.Ide.cUF = cUF;
  nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
  nfe.Ide.dEmi = DfeDateTime::Encode(2026, 12, 5, 10, 30, 0);
  nfe.Total.ICMSTot.vNF = C(1234.56);
  nfe.Total.ICMSTot.vICMS = C(12.3);
  nfe.signature.DigestValue = "nE3jQ9bV+1s=";
  return nfe;
}

TEST(QRCodeNFCe, VersionChoiceFollowsTheLayout) {
  struct {
    TpcnVersaoQrCode pedida;
    TpcnVersaoDF layout;
    TpcnVersaoQrCode esperada;
  } casos[] = {
      {TpcnVersaoQrCode::veqr000, TpcnVersaoDF::ve400, TpcnVersaoQrCode::veqr100},
      {TpcnVersaoQrCode::veqr200, TpcnVersaoDF::ve400, TpcnVersaoQrCode::veqr200},
      {TpcnVersaoQrCode::veqr300, TpcnVersaoDF::ve400, TpcnVersaoQrCode::veqr300},
      {TpcnVersaoQrCode::veqr200, TpcnVersaoDF::ve310, TpcnVersaoQrCode::veqr000},
  };
  for (const auto &c : casos) EXPECT_EQ(ZIZUzIVe::AjustarVersaoQRCode(c.pedida, c.layout), c.esperada);
}

TEST(QRCodeNFCe, VersionTwoOnAndOffLineWithTheHashOfOpenssl) {
  ComponenteDeTeste t;
  TabelaDeTeste(t.NFe);

  // On line in SP: K|2|A|I|H after the address, I in plain decimal.
  std::string qr = t.NFe.GetURLQRCode(Documento(kChaveOn, 35));
  // The key, then version 2 and environment 2 (homologation).
  std::string n = kChaveOn + "|2|2|";
  // The CSC goes into the hashed text but not into the address; there just its identifier, 1,
  // appears ahead of the hash.
  EXPECT_EQ(qr, kBaseSP + "?p=" + n + "1|" + Sha1Openssl(n + "1" + kCSC));

  // Off line: day, total in cents with two decimals, digest in lower case for SP; the hash stays upper case.
  qr = t.NFe.GetURLQRCode(Documento(kChaveOff, 35));
  // 05 is the day of issue, and the digest text is turned into hex character by character.
  n = kChaveOff + "|2|2|05|1234.56|" + Hex("nE3jQ9bV+1s=", true) + "|";
  EXPECT_EQ(qr, kBaseSP + "?p=" + n + "1|" + Sha1Openssl(n + "1" + kCSC));

  // PR (41) is also lower case; its address already holds "?p=", which is not repeated.
  std::string chavePR = "41" + kChaveOff.substr(2);
  qr = t.NFe.GetURLQRCode(Documento(chavePR, 41));
  n = chavePR + "|2|2|05|1234.56|" + Hex("nE3jQ9bV+1s=", true) + "|";
  EXPECT_EQ(qr, "http://www.fazenda.pr.gov.br/nfce/qrcode?p=" + n + "1|" + Sha1Openssl(n + "1" + kCSC));

  // RJ (33) keeps upper case; a missing versioned address falls back to the plain key.
  std::string chaveRJ = "33" + kChaveOff.substr(2);
  qr = t.NFe.GetURLQRCode(Documento(chaveRJ, 33));
  n = chaveRJ + "|2|2|05|1234.56|" + Hex("nE3jQ9bV+1s=", false) + "|";
  EXPECT_EQ(qr, "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode?x=1?p=" + n + "1|" + Sha1Openssl(n + "1" + kCSC));
}

TEST(QRCodeNFCe, VersionOneQueryWithSixDigitTokenAndEmissionMomentInHex) {
  ComponenteDeTeste t;
  TabelaDeTeste(t.NFe);
  t.NFe.Configuracoes().Geral().SetVersaoQRCode(TpcnVersaoQrCode::veqr100);
  // A fixed manual offset makes the moment in dhEmi, and with it the hash, independent of the
  // machine's time zone.
  t.NFe.Configuracoes().WebServices().TimeZoneConf().ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
  t.NFe.Configuracoes().WebServices().TimeZoneConf().TimeZoneStr = "-03:00";

  TNFe doc = Documento(kChaveOn, 35);
  // dhEmi is the hex of the whole text "2026-12-05T10:30:00-03:00", offset included. The
  // identifier is padded to six digits here, unlike in version 2.
  std::string n = "chNFe=" + kChaveOn + "&nVersao=100&tpAmb=2&dhEmi=" + Hex("2026-12-05T10:30:00-03:00", true) +
                  "&vNF=1234.56&vICMS=12.30&digVal=" + Hex("nE3jQ9bV+1s=", true) + "&cIdToken=";
  std::string qr = t.NFe.GetURLQRCode(doc);
  EXPECT_EQ(qr, kBaseSP + "?" + n + "000001&cHashQRCode=" + Sha1Openssl(n + "000001" + kCSC)) << "no recipient, no cDest";

  // A recipient adds cDest; RJ's address already has a query, so "&" joins; upper-case hex outside 35/41/50.
  std::string chaveRJ = "33" + kChaveOn.substr(2);
  doc = Documento(chaveRJ, 33);
  doc.Dest.CNPJCPF = "123.456.789-09";
  // cDest stands between tpAmb and dhEmi and holds the digits of the CPF without punctuation. The
  // order matters, since the hash covers this text as it stands.
  n = "chNFe=" + chaveRJ + "&nVersao=100&tpAmb=2&cDest=12345678909&dhEmi=" + Hex("2026-12-05T10:30:00-03:00", false) +
      "&vNF=1234.56&vICMS=12.30&digVal=" + Hex("nE3jQ9bV+1s=", false) + "&cIdToken=";
  EXPECT_EQ(t.NFe.GetURLQRCode(doc),
            "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode?x=1&" + n + "000001&cHashQRCode=" +
                Sha1Openssl(n + "000001" + kCSC));
}

TEST(QRCodeNFCe, AnEmptyCscStillHashesWithTheSubstituteToken) {
  ComponenteDeTeste t;
  TabelaDeTeste(t.NFe);
  t.NFe.Configuracoes().Geral().SetCSC("");
  t.NFe.Configuracoes().Geral().SetIdCSC("123456");
  const std::string n = kChaveOn + "|2|2|";
  // Issuer's CNPJ root, the program's constant, the key's year, characters 3 to 6 of the identifier.
  const std::string token = kChaveOn.substr(6, 8) + "VD" + kChaveOn.substr(2, 2) + "3456";
  EXPECT_EQ(t.NFe.GetURLQRCode(Documento(kChaveOn, 35)), kBaseSP + "?p=" + n + "123456|" + Sha1Openssl(n + "123456" + token));
}

TEST(QRCodeNFCe, VersionThreeOnLineIsTheKeyAndOffLineIsSignedWithTheCertificate) {
  ComponenteDeTeste t;
  TabelaDeTeste(t.NFe);
  t.NFe.Configuracoes().Geral().SetVersaoQRCode(TpcnVersaoQrCode::veqr300);
  std::string chaveRJ = "33" + kChaveOn.substr(2);
  // The on-line form is the key, version 3 and environment 2, with neither hash nor CSC
  // identifier.
  EXPECT_EQ(t.NFe.GetURLQRCode(Documento(chaveRJ, 33)), "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode3?p=" + chaveRJ + "|3|2");

  chaveRJ = "33" + kChaveOff.substr(2);
  TNFe doc = Documento(chaveRJ, 33);
  doc.Dest.CNPJCPF = "12345678909";
  const std::string qr = t.NFe.GetURLQRCode(doc);
  // The off-line text adds the day, the total, then 2 and the recipient's 11 digits. This text,
  // without the address and without the "|" before the signature, is what gets signed.
  const std::string n = chaveRJ + "|3|2|05|1234.56|2|12345678909";
  const std::string prefixo = "http://www4.fazenda.rj.gov.br/consultaNFCe/QRCode3?p=" + n + "|";
  // Has to stop the test on a mismatch, because the signature is cut out below by the length of
  // this prefix.
  ASSERT_EQ(qr.rfind(prefixo, 0), 0u) << qr;

  testsupport::TempDir d;
  testsupport::WriteFile(d / "dados", n);
  testsupport::WriteFile(d / "assinatura.b64", qr.substr(prefixo.size()) + "\n");
  // Decodes the signature and takes the public key out of the test certificate. The :: is needed
  // because a TEST body is a member of a class derived from testing::Test, whose own Run would be
  // found first.
  ASSERT_EQ(::Run("openssl base64 -d -A -in '" + (d / "assinatura.b64").string() + "' -out '" + (d / "assinatura").string() +
                "' && openssl pkcs12 -in '" + Certs().CurrentPfx.string() + "' -nokeys -clcerts -passin pass:" +
                Certs().Senha + " 2>/dev/null | openssl x509 -pubkey -noout > '" + (d / "pub.pem").string() + "'"),
            0);
  // Verifies with the public key over the exact bytes of n, so a change in one signed field or in
  // their order makes it fail.
  EXPECT_EQ(::Run("openssl dgst -sha1 -verify '" + (d / "pub.pem").string() + "' -signature '" + (d / "assinatura").string() +
                "' '" + (d / "dados").string() + "' >/dev/null 2>&1"),
            0);
}

TEST(QRCodeNFCe, ExplicitValuesBuildTheVersionTwoFormAndTheConsultAddress) {
  ComponenteDeTeste t;
  TabelaDeTeste(t.NFe);
  // The overload with loose values accepts the key with its "NFe" prefix. The recipient and the
  // ICMS value are given too, but the version 2 text has no place for them.
  const std::string qr = t.NFe.GetURLQRCode(35, TpcnTipoAmbiente::taHomologacao, "NFe" + kChaveOff, " 12345678909 ",
                                            DfeDateTime::Encode(2026, 12, 5, 10, 30, 0), C(1234.56), C(0), "abc=", 4.0);
  const std::string n = kChaveOff + "|2|2|05|1234.56|" + Hex("abc=", true) + "|";
  EXPECT_EQ(qr, kBaseSP + "?p=" + n + "1|" + Sha1Openssl(n + "1" + kCSC));
  EXPECT_EQ(t.NFe.GetURLConsultaNFCe(35, TpcnTipoAmbiente::taHomologacao, 4.0),
            "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta");
  EXPECT_EQ(t.NFe.GetURLConsultaNFCe(41, TpcnTipoAmbiente::taHomologacao, 4.0), "") << "no entry: empty, no error";
  EXPECT_EQ(t.NFe.GetURLQRCode(Documento(kChaveOn, 50)).rfind("?p=" + kChaveOn + "|2|2|1|", 0), 0u)
      << "no address in the table: the text without it";
}

TEST(QRCodeNFCe, ThePaintedCodeOfASignedDocumentDecodesToItsText) {
  ComponenteDeTeste t;
  TabelaDeTeste(t.NFe);
  NotaFiscal &n = t.NFe.NotasFiscais().Add();
  n.NFe().Assign(NFCeDeTeste());
  // Signing fills infNFeSupl.qrCode, so the text must be read after it.
  n.Assinar();
  const std::string texto = n.NFe().infNFeSupl.qrCode;
  TVUDiBitmap bmp;
  DesenharQRCodeEmBitmap(texto, bmp, TVUDiQRCodeEncoding::qrUTF8NoBOM);
  testsupport::TempDir d;
  // Six pixels per module, and a margin of 24 pixels, which is the four-module quiet zone that the
  // QR code standard asks for.
  const int escala = 6, borda = 24;
  const int w = bmp.Width() * escala + 2 * borda, h = bmp.Height() * escala + 2 * borda;
  {
    // The inner block closes the stream, so the file is complete before zbarimg opens it.
    std::ofstream out(d / "qr.pgm", std::ios::binary);
    out << "P5\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int px = (x - borda) / escala, py = (y - borda) / escala;
        // Integer division rounds toward zero: x=20 gives (20-24)/6=0, which would repeat the
        // first module in the margin. Hence the test of x and y against borda besides the upper
        // limits.
        const bool dentro = x >= borda && y >= borda && px < bmp.Width() && py < bmp.Height();
        // Colour 0 in the bitmap is written as a black byte; the margin and the other pixels
        // become 255, white.
        out.put(dentro && bmp.Pixel(px, py) == 0 ? 0 : static_cast<char>(255));
      }
  }
  std::string lido = Saida("zbarimg --quiet --raw '" + (d / "qr.pgm").string() + "' 2>/dev/null");
  while (!lido.empty() && (lido.back() == '\n' || lido.back() == '\r')) lido.pop_back();
  EXPECT_EQ(lido, texto);
}

TEST(ChaveContingencia, FieldsAndCheckDigit) {
  TNFe exterior;
  exterior.Dest.EnderDest.UF = "EX";
  exterior.Dest.CNPJCPF = "12345678909";
  exterior.Ide.tpEmis = TpcnTipoEmissao::teFSDA;
  exterior.Ide.dEmi = DfeDateTime::Encode(2026, 12, 15, 9, 0, 0);
  exterior.Total.ICMSTot.vNF = C(1234.56);

  TNFe cpf;
  cpf.Ide.tpNF = TpcnTipoNFe::tnSaida;
  // Destination in state 35 and issuer in 41, so the first two digits of the key show which of
  // them was taken.
  cpf.Dest.EnderDest.UF = "SP";
  cpf.Dest.EnderDest.cMun = 3550308;
  cpf.Emit.EnderEmit.cMun = 4106902;
  cpf.Dest.CNPJCPF = "12345678909";
  cpf.Ide.tpEmis = TpcnTipoEmissao::teContingencia;
  cpf.Ide.dEmi = DfeDateTime::Encode(2026, 12, 15, 9, 0, 0);
  cpf.Total.ICMSTot.vNF = C(72.5);
  cpf.Total.ICMSTot.vICMS = C(5);

  // Starts as a copy of the sale and changes the direction, document, emission type and amounts,
  // leaving the same two states in place.
  TNFe entrada = cpf;
  entrada.Ide.tpNF = TpcnTipoNFe::tnEntrada;
  entrada.Dest.CNPJCPF = "11222333000181";
  entrada.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
  // Currency keeps four decimals, so raw 250 is 0.025, or 2.5 cents.
  entrada.Total.ICMSTot.vNF = Currency::FromRaw(250);  // 0.025: half a cent, to the even 2
  entrada.Total.ICMSTot.vICMS = Currency();
  entrada.Total.ICMSTot.vST = C(1);

  struct {
    const char *caso;
    // A reference to the documents above, which outlive this table; the rows make no copies.
    const TNFe &nfe;
    std::string chave;
  } casos[] = {
      {"abroad: 99, FSDA, 14 zeros, 1234.56 in cents, no ICMS nor ST", exterior,
       "99" "5" "00000000000000" "00000000123456" "22" "15" "1"},
      {"sale to a CPF: the destination's state, contingency, padded CPF", cpf,
       "35" "2" "00012345678909" "00000000007250" "12" "15" "7"},
      {"entry: the issuer's state, another emission type gives 0, remainder 0 gives digit 0", entrada,
       "41" "0" "11222333000181" "00000000000002" "21" "15" "0"},
  };
  for (const auto &c : casos) {
    // The key is state, emission type, 14-digit document, 14-digit total in cents, an ICMS and an
    // ST flag (1 present, 2 absent), the day and a modulo 11 digit. For the CPF row, weights 2 to
    // 9 repeated from the right give the sum 477, remainder 4, and 11-4=7.
    EXPECT_EQ(ZIZUzIVe::GerarChaveContingencia(c.nfe), c.chave) << c.caso;
    // The parts add up to 2+1+14+14+2+2=35, and the check digit makes 36.
    EXPECT_EQ(ZIZUzIVe::GerarChaveContingencia(c.nfe).size(), 36u) << c.caso;
  }
  // A text of another length gives 0 without an error. Since 0 is also a valid digit, the result
  // does not tell the two apart, and the caller must supply exactly 35 digits.
  EXPECT_EQ(ZIZUzIVe::CalcularDigitoContingencia("123"), 0) << "not 35 digits";
}

}  // namespace
