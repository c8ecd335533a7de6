// Certificate loading and data, digests, HMAC, certificate sources and the password mask.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "dfe/certificate_data.h"
#include "dfe/dfe_exception.h"
#include "dfe/openssl_crypt.h"
#include "dfe/openssl_support.h"
#include "dfe/ssl.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// The loop variable is unsigned because a plain char of 0x80 or more can be negative and would
// index outside the digits. Byte 0xaf gives "af". The lower case matches the expected MACs below,
// whereas the hex output of CalcHash is in upper case.
std::string ToHex(const std::string &bin) {
  static const char *d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bin) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

// Sets the sources without loading anything. Tests that look at the loaded state call
// CarregarCertificado; others rely on calls such as CertCNPJ to load the certificate when it is
// needed.
void UsePfx(TDFeSSL &ssl, const std::filesystem::path &pfx) {
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetSenha(Certs().Senha);
  ssl.SetArquivoPFX(pfx.string());
}

// Returns an empty string when nothing is thrown, so an expected refusal that does not happen
// fails the comparison, and a call that must succeed can be compared with "". The text is copied
// before the exception object is gone.
std::string MessageOf(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

}  // namespace

TEST(Certificate, LegacyAndCurrentPfxLoadWithTheirData) {
  struct Case {
    const char *behaviour;
    std::filesystem::path pfx;
  } cases[] = {{"RC2-40 PFX of older tools", Certs().LegacyPfx}, {"AES PFX of current tools", Certs().CurrentPfx}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TDFeSSL ssl;
    UsePfx(ssl, c.pfx);
    ssl.CarregarCertificado();
    EXPECT_TRUE(ssl.CertificadoLido());
    // The file went into DadosPFX, which emptied the file setting.
    EXPECT_TRUE(ssl.ArquivoPFX().empty());
    const TDadosCertificado &d = ssl.DadosCertificado();
    EXPECT_EQ(d.NumeroSerie(), Certs().ClientSerialHex);
    EXPECT_EQ(d.SubjectName(), "C=BR, O=ICP-Brasil, OU=AR TESTE, CN=EMPRESA TESTE:12345678000195");
    // The CN holds both values: the part before the colon is the company name and the part after
    // it the CNPJ.
    EXPECT_EQ(d.RazaoSocial(), "EMPRESA TESTE");
    EXPECT_EQ(d.CNPJ(), "12345678000195");
    EXPECT_EQ(d.IssuerName(), "C=BR, O=ICP-Brasil, CN=AC TESTE RFB v5");
    // The issuer name is cut before "RFB v5". An issuer without RFB keeps its whole CN, as the
    // derivation test below shows.
    EXPECT_EQ(d.Certificadora(), "AC TESTE");
    EXPECT_EQ(d.Tipo(), TSSLTipoCertificado::tpcA1);
    // 40 hex digits are 20 bytes, the length of a SHA-1 digest.
    EXPECT_EQ(d.ThumbPrint().size(), 40u);
    // Valid for 825 days from today.
    EXPECT_GT(d.DataVenc() - d.DataInicioValidade(), 824.9);
    // The dates are counted in days, so the margin of 0.1 is 2.4 hours. That leaves room for a
    // clock change between the two local times.
    EXPECT_LT(d.DataVenc() - d.DataInicioValidade(), 825.1);
    std::string der;
    // ASSERT, since the size of der means nothing if the Base64 text could not be decoded.
    ASSERT_TRUE(DecodeBase64(d.DERBase64(), der));
    EXPECT_GT(der.size(), 500u);
  }
}

// The operator reads the cause in Portuguese; OpenSSL's words go to the certificate log beside the program.
TEST(Certificate, AWrongPasswordOrADamagedFileSaysWhy) {
  testsupport::TempDir dir;
  // The log is written to Logs under the program folder, so pointing that folder at the temporary
  // directory keeps the run away from real logs and lets the test read the file.
  SetProgramDir(dir.Path());
  testsupport::WriteFile(dir / "danificado.pfx", "isto não é um certificado");
  struct Case {
    std::filesystem::path pfx;
    const char *senha, *motivo, *biblioteca;
  } cases[] = {
      {Certs().CurrentPfx, "errada", "Senha do certificado incorreta.", "mac verify failure"},
      {dir / "danificado.pfx", Certs().Senha.c_str(),
       "O arquivo do certificado está danificado ou não é um certificado A1 (PFX).", "Error: "},
  };
  for (const Case &c : cases) {
    TDFeSSL ssl;
    UsePfx(ssl, c.pfx);
    // Replaces the right password that UsePfx has just set.
    ssl.SetSenha(c.senha);
    const std::string msg = MessageOf([&] { ssl.CarregarCertificado(); });
    // The comparison is exact, so it also proves that none of OpenSSL's own text reaches the
    // operator.
    EXPECT_EQ(msg, std::string("Erro ao ler informações do Certificado.\r\n") + c.motivo);
    EXPECT_FALSE(ssl.CertificadoLido());
    const std::string log = testsupport::ReadFile(dir / "Logs" / "Certificado.log");
    EXPECT_NE(log.find(std::string(c.motivo) + " - Error: "), std::string::npos) << log;
    // For the wrong password a phrase of OpenSSL's is expected. For the damaged file the check
    // asks for no more than the "Error: " prefix.
    EXPECT_NE(log.find(c.biblioteca), std::string::npos) << log;
  }
  // The setting is global to the process and the temporary directory disappears with this test, so
  // it has to be cleared for the tests that follow.
  SetProgramDir({});
}

TEST(Certificate, TaxpayerNumberFromTheIcpBrasilOtherNames) {
  struct Case {
    const char *behaviour;
    std::filesystem::path pfx;
    const char *numero;
  } cases[] = {{"company certificate: CNPJ of 2.16.76.1.3.3", Certs().SanCnpjPfx, "12345678000195"},
               {"person certificate: CPF of 2.16.76.1.3.1 from its 9th character", Certs().SanCpfPfx, "11144477735"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TDFeSSL ssl;
    UsePfx(ssl, c.pfx);
    // No explicit load comes first; asking for the number reads the certificate.
    EXPECT_EQ(ssl.CertCNPJ(), c.numero);
  }
}

TEST(Certificate, SubjectAndIssuerDerivations) {
  struct Case {
    const char *behaviour;
    const char *subject;
    const char *razao;
    const char *cnpj;
  } cases[] = {
      {"company and valid CNPJ after the colon", "C=BR, CN=PADARIA BOM PAO LTDA:12345678000195", "PADARIA BOM PAO LTDA", "12345678000195"},
      {"wrong check digits give no CNPJ", "C=BR, CN=PADARIA:12345678000196", "PADARIA", ""},
      {"without a colon the name ends at the comma", "CN=FULANO, O=ICP-Brasil", "FULANO", ""},
      {"no CN at all", "O=ICP-Brasil", "", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    TDadosCertificado d;
    // The name and the number are derived from the subject text alone, so no certificate is
    // needed. For 123456780001 the weighted sums are 222 and 237, with remainders 2 and 6 modulo
    // 11, which give the check digits 9 and 5. An ending of 96 is therefore rejected, while the
    // name before the colon is still returned.
    d.SetSubjectName(c.subject);
    EXPECT_EQ(d.RazaoSocial(), c.razao);
    EXPECT_EQ(d.CNPJ(), c.cnpj);
  }
  TDadosCertificado d;
  d.SetIssuerName("C=BR, O=ICP-Brasil, CN=AC SOLUTI Multipla v5");
  EXPECT_EQ(d.Certificadora(), "AC SOLUTI Multipla v5");
}

TEST(Certificate, ValidityDatesInTheRightCentury) {
  // The flag selects the form with a two-digit year. X.509 reads 00 to 49 as 20xx and 50 to 99 as
  // 19xx, so 49 is the last year on the 2000 side. The second call gives the same moment with four
  // digits.
  double utc = OpenSSLDataCertificado("491231235959Z", true);
  double general = OpenSSLDataCertificado("20491231235959Z", false);
  EXPECT_NEAR(utc, general, 1e-9);
  // 31/12/2049 23:59:59 is day 54788.99998 after 30/12/1899; the local offset moves it by under a day.
  EXPECT_NEAR(utc, 54788.99998, 1.0);
  // Text that is not a date gives 0 and no exception, so callers have to treat 0 as "no date".
  EXPECT_EQ(OpenSSLDataCertificado("garbage", false), 0);
}

TEST(Certificate, SourcesExcludeEachOther) {
  TDFeSSL ssl;
  ssl.SetArquivoPFX("/x/a.pfx");
  // Spaces are dropped and letters put in upper case, so a number pasted from a certificate viewer
  // compares equal. Setting it also clears the file source.
  ssl.SetNumeroSerie(" 0a 1b cc ");
  EXPECT_EQ(ssl.NumeroSerie(), "0A1BCC");
  EXPECT_TRUE(ssl.ArquivoPFX().empty());
  // Clearing the number does not bring the earlier file back.
  ssl.SetNumeroSerie("");
  EXPECT_TRUE(ssl.ArquivoPFX().empty());

  ssl.SetArquivoPFX("/x/cache.pfx");
  ssl.SetURLPFX("https://example.com/cert.pfx");
  EXPECT_EQ(ssl.ArquivoPFX(), "/x/cache.pfx");  // the download's cache stays
  // Raw data displaces both the file and the address, unlike SetURLPFX, which left the file in
  // place.
  ssl.SetDadosPFX("bytes");
  EXPECT_TRUE(ssl.ArquivoPFX().empty());
  EXPECT_TRUE(ssl.URLPFX().empty());
}

TEST(Certificate, PasswordIsMaskedAndOnlyAChangeUnloads) {
  TDFeSSL ssl;
  UsePfx(ssl, Certs().CurrentPfx);
  ssl.CarregarCertificado();
  std::string key = ssl.ChaveMascara();
  EXPECT_EQ(key.size(), 9u);
  EXPECT_NE(ssl.SenhaMascarada(), Certs().Senha);
  EXPECT_EQ(ssl.Senha(), Certs().Senha);
  // Setting the same password again keeps both the mask key and the loaded certificate, so
  // reapplying a configuration does not force a reload.
  ssl.SetSenha(Certs().Senha);
  EXPECT_EQ(ssl.ChaveMascara(), key);
  EXPECT_TRUE(ssl.CertificadoLido());
  ssl.SetSenha("outra");
  EXPECT_FALSE(ssl.CertificadoLido());
  EXPECT_EQ(ssl.Senha(), "outra");
}

TEST(Certificate, RefusalsAndThePlugInOfEachChoice) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // A serial number is the sole source here, and the OpenSSL plug-in refuses that way of loading.
  // The message names the operation and the plug-in class.
  ssl.SetNumeroSerie("0A1B");
  EXPECT_EQ(MessageOf([&] { ssl.CarregarCertificado(); }), "\"CarregarCertificadoDeNumeroSerie\" não suportado em: TDFeOpenSSL");
  // A fresh object has no source at all, which is reported before any loading is tried.
  TDFeSSL none;
  EXPECT_EQ(MessageOf([&] { none.CarregarCertificado(); }), "DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");

  // The closures share the one ssl object by reference, so the cases switch it from plug-in to
  // plug-in, and plugIn must run after choose. WinINet has no class of its own: it yields the same
  // TDFeHttpWinHttp as WinHTTP.
  struct Case {
    const char *behaviour;
    std::function<void()> choose;
    std::function<std::string()> plugIn;
    const char *className;
  } cases[] = {
      {"Windows CryptoAPI", [&] { ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt); }, [&] { return ssl.SSLCryptClass()->ClassName(); }, "TDFeWinCrypt"},
      {"CAPICOM", [&] { ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom); }, [&] { return ssl.SSLCryptClass()->ClassName(); }, "TDFeCapicom"},
      {"WinHTTP", [&] { ssl.SetSSLHttpLib(TSSLHttpLib::httpWinHttp); }, [&] { return ssl.SSLHttpClass()->ClassName(); }, "TDFeHttpWinHttp"},
      {"WinINet", [&] { ssl.SetSSLHttpLib(TSSLHttpLib::httpWinINet); }, [&] { return ssl.SSLHttpClass()->ClassName(); }, "TDFeHttpWinHttp"},
      {"Indy", [&] { ssl.SetSSLHttpLib(TSSLHttpLib::httpIndy); }, [&] { return ssl.SSLHttpClass()->ClassName(); }, "TDFeHttpIndy"},
      {"MSXML", [&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml); }, [&] { return ssl.SSLXmlSignClass()->ClassName(); }, "TDFeSSLXmlSignMsXml"},
      {"MSXML with CAPICOM", [&] { ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXmlCapicom); }, [&] { return ssl.SSLXmlSignClass()->ClassName(); }, "TDFeSSLXmlSignMsXmlCapicom"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    // Selecting a library must succeed by itself; an exception here would appear as its message.
    EXPECT_EQ(MessageOf(c.choose), "");
    EXPECT_EQ(c.plugIn(), c.className);
  }
}

TEST(Certificate, CnpjOfDocumentAgainstCertificate) {
  TDFeSSL ssl;
  UsePfx(ssl, Certs().CurrentPfx);
  // The first eight digits, 12345678, identify the company and match the certificate, so the
  // differing branch 0002 is accepted.
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("12.345.678/0002-76"));  // another branch of the same company
  EXPECT_NO_THROW(ssl.ValidarCNPJCertificado("111.444.777-35"));      // 11 digits: not checked
  // Its first eight digits are 11222333, another company.
  EXPECT_EQ(MessageOf([&] { ssl.ValidarCNPJCertificado("11222333000181"); }),
            "O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
  // The first eight digits match, so the error must come from the number itself: its check digits
  // are 00 where 95 would be right. The comparison with position 0 means "starts with"; the rest
  // of the message is left open.
  EXPECT_EQ(MessageOf([&] { ssl.ValidarCNPJCertificado("12345678000100"); }).rfind("Erro CNPJ Documento: ", 0), 0u);
}

TEST(Hash, DigestsOutputsAndSignatures) {
  TDFeSSL ssl;
  UsePfx(ssl, Certs().CurrentPfx);
  EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA1), "A9993E364706816ABA3E25717850C26C9CD0D89D");
  // The same 20 bytes as the hex digest above, in Base64.
  EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBase64), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
  EXPECT_EQ(ssl.CalcHash(std::string("abc"), TSSLDgst::dgstRMD160), "8EB208F7E05D987A9B044A8E98C6B087F15A0BFC");
  EXPECT_EQ(MessageOf([&] { ssl.CalcHash(std::string(), TSSLDgst::dgstSHA1); }), "Stream vazio");
  // The cast selects the stream overload, whose null check is under test.
  EXPECT_EQ(MessageOf([&] { ssl.CalcHash(static_cast<std::istream *>(nullptr), TSSLDgst::dgstSHA1); }), "Stream inválido");
  EXPECT_EQ(MessageOf([&] { ssl.ValidarHash(std::string("abc"), TSSLDgst::dgstSHA1, ""); }), "Hash vazio");
  // The plain "sha" digest is not available from OpenSSL. What follows "Error: " is the library's
  // text, so the start alone is compared.
  EXPECT_EQ(MessageOf([&] { ssl.CalcHash(std::string("abc"), TSSLDgst::dgstSHA); }).rfind("Erro ao carregar Digest: sha\r\nError: ", 0), 0u);

  // A stream larger than one read block.
  std::string big(100000, 'x');
  std::istringstream in(big);
  EXPECT_EQ(ssl.CalcHash(&in, TSSLDgst::dgstSHA256), ssl.CalcHash(big, TSSLDgst::dgstSHA256));

  // The last argument asks for a signature with the certificate's private key instead of a bare
  // digest. It is 256 bytes long, the size for a 2048-bit RSA key.
  std::string sig = ssl.CalcHash(std::string("documento"), TSSLDgst::dgstSHA256, TSSLHashOutput::outBinary, true);
  EXPECT_EQ(sig.size(), 256u);
  EXPECT_TRUE(ssl.ValidarHash(std::string("documento"), TSSLDgst::dgstSHA256, sig, true));
  // A single changed letter must break the signature.
  EXPECT_FALSE(ssl.ValidarHash(std::string("documentO"), TSSLDgst::dgstSHA256, sig, true));
  std::string digest = ssl.CalcHash(std::string("documento"), TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
  EXPECT_TRUE(ssl.ValidarHash(std::string("documento"), TSSLDgst::dgstSHA1, "prefix" + digest));
}

TEST(Hash, HmacMatchesTheRfcVectors) {
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  // HMAC first hashes a key longer than the digest's block. 131 bytes exceed both the 64-byte
  // block of SHA-256 and the 128-byte block of SHA-512, so this one key takes that path in both.
  const std::string key131(131, '\xaa');
  // 80 bytes exceed the 64-byte block of SHA-1, but would fit in a SHA-512 block.
  const std::string key80(80, '\xaa');
  const std::string bigKeyMsg = "Test Using Larger Than Block-Size Key - Hash Key First";
  struct Case {
    const char *behaviour;
    TSSLDgst digest;
    std::string key, data, mac;
  } cases[] = {
      {"RFC 2202 MD5 case 1", TSSLDgst::dgstMD5, std::string(16, '\x0b'), "Hi There", "9294727a3638bb1c13f48ef8158bfc9d"},
      {"RFC 2202 SHA-1 case 2", TSSLDgst::dgstSHA1, "Jefe", "what do ya want for nothing?", "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
      {"RFC 2202 SHA-1 case 6, key longer than the block", TSSLDgst::dgstSHA1, key80, bigKeyMsg,
       "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
      {"RFC 4231 SHA-256 case 1", TSSLDgst::dgstSHA256, std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"RFC 4231 SHA-512 case 1", TSSLDgst::dgstSHA512, std::string(20, '\x0b'), "Hi There",
       "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
       "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
      {"RFC 4231 SHA-512 case 2", TSSLDgst::dgstSHA512, "Jefe", "what do ya want for nothing?",
       "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
       "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
      {"RFC 4231 SHA-512 case 6: 131-byte key over the 128-byte block", TSSLDgst::dgstSHA512, key131, bigKeyMsg,
       "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
       "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
      {"RFC 4231 SHA-256 case 6", TSSLDgst::dgstSHA256, key131, bigKeyMsg,
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.behaviour);
    // CalcHMAC takes the data before the key, the reverse of the order in the table. Both are
    // strings, so swapping them would compile and just give wrong MACs.
    EXPECT_EQ(ToHex(ssl.CalcHMAC(c.data, c.key, c.digest)), c.mac);
  }
}
