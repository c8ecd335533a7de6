// The NF-e writer: the sample documents against the official schemas, the tag examples of each group, keys, limits and alerts.
#include "nfe/model/nfe_writer.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/ssl.h"
#include "nfe/model/nfe_samples.h"
#include "platform/time_zone.h"
#include "support/test_paths.h"

namespace {

// Runs the writer over sample documents and checks the XML, the alerts and the fields it writes
// back into the document. Most tests take a sample, change a few fields, pass it to Gerar and then
// search the text for a fragment or validate it with libxml2 against an XSD. Table-driven tests
// build a new document for each row, so that rows do not affect each other. The fixture switches
// the program-wide time zone for the length of a test, because the expected date-times carry an
// offset, while the parsed schemas are kept for the whole run.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// An empty list gives an empty string, so comparing the result with "" asserts that there are no
// complaints and prints them all when there are some.
std::string Juntar(const std::vector<std::string> &linhas) {
  std::string t;
  for (const auto &l : linhas) t += l + "\n";
  return t;
}

// One parsed XSD and the validation of texts against it.
class ValidadorXsd {
 public:
  // A missing or broken file leaves schema_ null instead of throwing, so tests ask Carregado
  // first. The parser context serves only the parse and is released at once; the schema outlives
  // it.
  explicit ValidadorXsd(const std::string &arquivo) {
    const std::string caminho = (testsupport::SchemasDir() / arquivo).string();
    xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(caminho.c_str());
    schema_ = p ? xmlSchemaParse(p) : nullptr;
    if (p) xmlSchemaFreeParserCtxt(p);
  }
  ~ValidadorXsd() {
    if (schema_) xmlSchemaFree(schema_);
  }
  // The object owns the libxml2 schema and frees it in the destructor; a copy would free the same
  // pointer twice.
  ValidadorXsd(const ValidadorXsd &) = delete;
  ValidadorXsd &operator=(const ValidadorXsd &) = delete;

  bool Carregado() const { return schema_ != nullptr; }

  // The schema's complaints; empty when the text is valid.
  std::vector<std::string> Validar(const std::string &xml) const {
    std::vector<std::string> erros;
    // Parsing is kept off the network, so a reference inside the text cannot make the test depend
    // on a connection.
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "nfe.xml", "UTF-8", XML_PARSE_NONET);
    // Text that does not parse yields one entry, which keeps an empty list meaning valid.
    if (!doc) return {"texto mal formado"};
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(schema_);
    // The address of the local list goes to the callback as its context, so complaints are added
    // to it while xmlSchemaValidateDoc runs.
    xmlSchemaSetValidStructuredErrors(v, &ValidadorXsd::Coletar, &erros);
    // A nonzero result without any message, as from an internal error, still has to count as a
    // failure.
    if (xmlSchemaValidateDoc(v, doc) != 0 && erros.empty()) erros.push_back("inválido");
    xmlSchemaFreeValidCtxt(v);
    xmlFreeDoc(doc);
    return erros;
  }

 private:
  // Static because libxml2 calls it through a plain C function pointer; the list therefore arrives
  // as the untyped context. A null error or message becomes a fixed text, so the complaint is
  // still counted.
  static void Coletar(void *contexto, xmlErrorPtr erro) {
    auto *erros = static_cast<std::vector<std::string> *>(contexto);
    // Messages of libxml2 end in a line break, which the trim removes before Juntar adds its own.
    erros->push_back(TrimDFe(erro && erro->message ? erro->message : "erro"));
  }
  // Stays null when parsing fails; both the destructor and Carregado rely on that.
  xmlSchemaPtr schema_ = nullptr;
};

// Parsed at the first call and reused by later tests of the same run, since reading the schema is
// costly compared with a validation.
const ValidadorXsd &SchemaNFe() {
  static const ValidadorXsd v("nfe_v4.00.xsd");
  return v;
}
const ValidadorXsd &SchemaProcNFe() {
  static const ValidadorXsd v("procNFe_v4.00.xsd");
  return v;
}

// Offsets come from the program-wide time-zone setting: by state here, left as found.
class TNFeWTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The copy has to be taken before the mode is changed, or TearDown would put the test's own
    // setting back.
    anterior_ = TimeZoneDoPrograma();
    TimeZoneDoPrograma().ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
  }
  void TearDown() override { TimeZoneDoPrograma() = anterior_; }

 private:
  TTimeZoneConf anterior_;
};

// Holds copies of the writer's output, so a test can use them after the local writer in Gerar is
// gone.
struct Resultado {
  bool ok;
  std::string xml;
  std::vector<std::string> alertas;
};

// The document is taken by non-const reference because the writer changes it: tests read the ID,
// the code and the barcodes from it afterwards. The optional function adjusts the writer before
// GerarXml, so its options are in force for the whole text.
Resultado Gerar(TNFe &nfe, const std::function<void(TNFeW &)> &ajustar = {}) {
  TNFeW w(nfe);
  if (ajustar) ajustar(w);
  const bool ok = w.GerarXml();
  return {ok, w.Gerador.ArquivoFormatoXML, w.Gerador.ListaDeAlertas};
}

// An NFC-e of a normal-regime shop with one item whose ICMS is cleared to the origin.
TNFe NFCeUmItem() {
  TNFe nfe = AmostraNFCeEstrangeiro();
  // Only the item's ICMS is cleared. PIS, COFINS, the payment and the totals keep the sample's
  // values, so item and totals no longer agree; the tests built on this document look at fragments
  // rather than at a valid whole.
  nfe.Det[0].Imposto.ICMS = TICMS{};
  // The reset above also discards the origin, which nearly every expected ICMS fragment shows as
  // 0.
  nfe.Det[0].Imposto.ICMS.orig = TpcnOrigemMercadoria::oeNacional;
  return nfe;
}

TEST_F(TNFeWTest, SampleDocumentsValidateAgainstTheOfficialSchema) {
  // Stops the test here if the schema is absent, as Validar would otherwise work with a null
  // schema.
  ASSERT_TRUE(SchemaNFe().Carregado()) << "schema nfe_v4.00.xsd not found under " << testsupport::SchemasDir();
  const struct {
    const char *caso;
    TNFe (*amostra)();
  } casos[] = {
      {"NFC-e of the Simples Nacional, cash and card with change", AmostraNFCeSimplesNacional},
      {"NF-e of the normal regime with ST, FCP, IPI, transport and billing", AmostraNFeRegimeNormal},
      {"NFC-e to a foreign recipient", AmostraNFCeEstrangeiro},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    TNFe nfe = c.amostra();
    AssinaturaFicticia(nfe);
    const Resultado r = Gerar(nfe);
    EXPECT_TRUE(r.ok) << Juntar(r.alertas);
    EXPECT_EQ(Juntar(SchemaNFe().Validar(r.xml)), "") << r.xml;
    // The writer has filled in the ID by now, and its digits name the file. The samples have the
    // numbers 101, 2001 and 102, so their keys differ and no file replaces another.
    testsupport::WriteFile(testsupport::ArtifactDir() / ("nfe-" + SomenteDigitosDFe(nfe.infNFe.ID) + ".xml"), r.xml);
  }
}

TEST_F(TNFeWTest, IndentedOutputStaysValid) {
  TNFe nfe = AmostraNFeRegimeNormal();
  AssinaturaFicticia(nfe);
  const Resultado r = Gerar(nfe, [](TNFeW &w) { w.Gerador.Opcoes.IdentarXML = true; });
  EXPECT_TRUE(r.ok) << Juntar(r.alertas);
  // Looks for the line break and three blanks before infNFe, which proves that the option took
  // effect; otherwise the schema check below would pass on unindented text too.
  EXPECT_NE(r.xml.find("\r\n   <infNFe"), std::string::npos);
  EXPECT_EQ(Juntar(SchemaNFe().Validar(r.xml)), "");
}

// The real signer over the writer's output, with a throw-away self-signed certificate.
TEST_F(TNFeWTest, SignedWithATestCertificateTheDocumentsValidate) {
  testsupport::TempDir dir;
  // The path stands in single quotes for the shell, so a directory with blanks still works. Each
  // command starts by entering it because std::system runs a new shell.
  const std::string cd = "cd '" + dir.Path().string() + "' && ";
  const std::string quieto = " >/dev/null 2>&1";
  // Depends on the openssl program being on the path and on a POSIX shell. The two commands are
  // joined by a logical and, so a failure of either gives a nonzero status and ends the test.
  ASSERT_EQ(std::system((cd + "openssl req -x509 -newkey rsa:2048 -nodes -keyout k.pem -out c.pem -days 2 "
                               "-subj '/CN=MERCEARIA BOA VISTA LTDA:11222333000181'" + quieto + " && " +
                         "openssl pkcs12 -export -in c.pem -inkey k.pem -out t.pfx -passout pass:senha123" + quieto)
                            .c_str()),
            0);
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  // Must be the same password that the pkcs12 command used for the export.
  ssl.SetSenha("senha123");
  ssl.SetArquivoPFX((dir / "t.pfx").string());
  for (TNFe (*amostra)() : {AmostraNFCeSimplesNacional, AmostraNFeRegimeNormal}) {
    TNFe nfe = amostra();
    const Resultado r = Gerar(nfe);
    ASSERT_TRUE(r.ok) << Juntar(r.alertas);
    const std::string assinado = ssl.Assinar(r.xml, "NFe", "infNFe");
    // The signature has to point at the ID that Gerar stored in the document; a different one
    // would sign nothing that is in the text.
    EXPECT_NE(assinado.find("<Reference URI=\"#" + nfe.infNFe.ID + "\">"), std::string::npos);
    EXPECT_EQ(Juntar(SchemaNFe().Validar(assinado)), "") << assinado;
  }
}

TEST_F(TNFeWTest, AuthorisedDocumentValidatesAsProcessedDocument) {
  ASSERT_TRUE(SchemaProcNFe().Carregado());
  TNFe nfe = AmostraNFCeSimplesNacional();
  AssinaturaFicticia(nfe);
  TProcNFe &p = nfe.procNFe;
  // The reply repeats the sample's environment and, below, its own key, so the protocol and the
  // document describe the same sale.
  p.tpAmb = TpcnTipoAmbiente::taHomologacao;
  p.verAplic = "SP_NFCE_PL_009_V400";
  p.chNFe = ChaveDaAmostra(nfe);
  p.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 10, 30, 5);
  p.nProt = "135260000000001";
  // Has the length of a SHA-1 digest in Base64: 28 characters for 20 bytes. The A before the
  // padding keeps the unused bits at zero.
  p.digVal = std::string(26, 'D') + "A=";
  p.cStat = 100;
  p.xMotivo = "Autorizado o uso da NF-e & <homologacao>";
  const Resultado r = Gerar(nfe);
  EXPECT_TRUE(r.ok) << Juntar(r.alertas);
  // Searching backwards from position 0 can only match at the very start, so this checks the
  // beginning of the text, not merely that it contains the wrapper.
  EXPECT_EQ(r.xml.rfind("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe xmlns=", 0), 0u);
  // Reply texts are escaped: a raw "&" or "<" would break the stored document.
  EXPECT_NE(r.xml.find("<xMotivo>Autorizado o uso da NF-e &amp; &lt;homologacao&gt;</xMotivo>"), std::string::npos);
  EXPECT_NE(r.xml.find("<dhRecbto>2026-12-15T10:30:05-03:00</dhRecbto>"), std::string::npos);
  EXPECT_EQ(r.xml.find("<cMsg>"), std::string::npos);
  EXPECT_EQ(Juntar(SchemaProcNFe().Validar(r.xml)), "") << r.xml;
}

// Uses one writer for both runs instead of Gerar, which makes a new one each time; only so can
// state left from the first run show up in the second.
TEST_F(TNFeWTest, AlertsOfAnAuthorisedDocumentQuoteTheSameLevelPathEachTime) {
  TNFe nfe = AmostraNFCeSimplesNacional();
  nfe.procNFe.nProt = "135260000000001";
  // No state has the code 99, so the header's first field raises the alert.
  nfe.Ide.cUF = 99;
  TNFeW w(nfe);
  for (int vez = 0; vez < 2; ++vez) {
    EXPECT_FALSE(w.GerarXml());
    ASSERT_FALSE(w.Gerador.ListaDeAlertas.empty());
    // An exact comparison with the first alert: a path that grew between the runs, or an old alert
    // still at the front, would differ from this text.
    EXPECT_EQ(w.Gerador.ListaDeAlertas[0], "TAG:<ide> ID:B02/cUF(Código IBGE da UF) - Conteúdo inválido.");
  }
}

// Each row breaks one field of an otherwise good document. The writer must report it and yet write
// the document to its end, so that a user can see both the problem and the text.
TEST_F(TNFeWTest, DocumentsTheWriterCannotMakeValidCarryTheirAlerts) {
  const struct {
    const char *caso;
    std::function<void(TNFe &)> estragar;
    const char *alerta;
  } casos[] = {
      {"issuer without name", [](TNFe &n) { n.Emit.xNome = ""; }, "ID:C03/xNome(Razão social ou Nome) - Nenhum valor informado"},
      {"unknown municipality of the event", [](TNFe &n) { n.Ide.cMunFG = 3550309; },
       "ID:B12/cMunFG(Código do Município FG) - Conteúdo inválido"},
      {"GTIN with a wrong check digit", [](TNFe &n) { n.Det[0].Prod.cEAN = "7891234567890"; },
       "ID:I03/cEAN(Código de Barra do Item) - Dígito verificador do GTIN inválido"},
      {"six-digit NCM", [](TNFe &n) { n.Det[0].Prod.NCM = "220210"; }, "ID:I05/NCM(Código NCM) - Conteúdo inválido"},
      {"CNPJPag of three digits", [](TNFe &n) { n.pag[0].CNPJPag = "123"; },
       "ID:YA03c/CNPJPag(CNPJ Transacional do Pagamento) - Tamanho menor que o mínimo permitido"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    TNFe nfe = AmostraNFCeSimplesNacional();
    AssinaturaFicticia(nfe);
    c.estragar(nfe);
    const Resultado r = Gerar(nfe);
    EXPECT_FALSE(r.ok);
    // Searched in the joined list, since one bad value may raise further alerts and their order is
    // not part of this rule.
    EXPECT_NE(Juntar(r.alertas).find(c.alerta), std::string::npos) << Juntar(r.alertas);
    EXPECT_NE(r.xml.find("</NFe>"), std::string::npos) << "the writer still writes what it has";
  }
}

// Ties the writer's own check to the official one: the six-digit NCM that raises an alert must
// also fail the XSD. It uses the NF-e sample, while the table above breaks the NFC-e.
TEST_F(TNFeWTest, TheInvalidDocumentIsRefusedByTheSchemaToo) {
  TNFe nfe = AmostraNFeRegimeNormal();
  AssinaturaFicticia(nfe);
  nfe.Det[0].Prod.NCM = "220210";
  const Resultado r = Gerar(nfe);
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(SchemaNFe().Validar(r.xml).empty());
}

// Each row: a change to the one-item NFC-e (or to the writer's options) and a text the XML must hold or lack.
struct CasoTag {
  const char *caso;
  // May be empty, and then the row checks the one-item document unchanged.
  std::function<void(TNFe &)> preparar;
  // Handed to Gerar as its adjustment; empty means the writer's default options.
  std::function<void(TNFeW &)> opcoes;
  // A null pointer skips the check, so a row may test presence, absence or both.
  const char *contem;
  const char *naoContem;
};

// Ignores the ok flag on purpose of the rows: many of these documents are incomplete and raise
// alerts, and only the tags matter. A row that must also be free of alerts needs a test of its
// own.
void ConferirTags(const std::vector<CasoTag> &casos) {
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    // Built again for every row, so a change made by one cannot leak into the next.
    TNFe nfe = NFCeUmItem();
    if (c.preparar) c.preparar(nfe);
    const Resultado r = Gerar(nfe, c.opcoes);
    if (c.contem) {
      EXPECT_NE(r.xml.find(c.contem), std::string::npos) << r.xml;
    }
    if (c.naoContem) {
      EXPECT_EQ(r.xml.find(c.naoContem), std::string::npos) << r.xml;
    }
  }
}

// Uses a base of 10.00, not the item's 20.00, as only the tags are compared: 18 percent of it
// gives the 1.80 expected in the rows.
void Cst00(TNFe &n) {
  TICMS &i = n.Det[0].Imposto.ICMS;
  i.CST = TpcnCSTIcms::cst00;
  i.modBC = TpcnDeterminacaoBaseIcms::dbiValorOperacao;
  i.vBC = C(10);
  i.pICMS = C(18);
  i.vICMS = C(1.80);
}
// Both settings are needed, because the issuer's regime makes the writer look at CSOSN instead of
// CST. Rows that want another regime have to set it after this call.
void Simples(TNFe &n, TpcnCSOSNIcms csosn) {
  n.Emit.CRT = TpcnCRT::crtSimplesNacional;
  n.Det[0].Imposto.ICMS.CSOSN = csosn;
}
// These two force groups that a CST 60 or CSOSN 500 item leaves out when all its amounts are zero.
void Forcar938(TNFeW &w) { w.Opcoes.ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtSempre; }
void Forcar906(TNFeW &w) { w.Opcoes.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSempre; }

// Covers which group a tax situation opens, the order of its tags, the decimals by layout version
// and which zero amounts are written or dropped. Expected texts often include the closing tag, so
// that an extra field at the end would also fail.
TEST_F(TNFeWTest, IcmsGroupsWriteTheTagsOfTheLayoutExamples) {
  using enum TpcnCSTIcms;
  ConferirTags({
      {"CST 00", Cst00, {},
       "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.0000</pICMS>"
       "<vICMS>1.80</vICMS></ICMS00></ICMS>",
       nullptr},
      {"CST 00 with FCP writes pFCP and vFCP but never vBCFCP",
       [](TNFe &n) {
         Cst00(n);
         // Given on purpose to show that it is dropped: the fund's base has no tag in this group,
         // while the rate and the amount, 2 percent of 10.00, do appear.
         n.Det[0].Imposto.ICMS.vBCFCP = C(10);
         n.Det[0].Imposto.ICMS.pFCP = C(2);
         n.Det[0].Imposto.ICMS.vFCP = C(0.20);
       },
       {}, "<vICMS>1.80</vICMS><pFCP>2.0000</pFCP><vFCP>0.20</vFCP></ICMS00>", "vBCFCP"},
      {"CST 00 at layout 3.00 has two-decimal rates and no FCP",
       [](TNFe &n) {
         Cst00(n);
         // Before layout 4.00 the rate has two decimals, 18.00 instead of 18.0000, and the fund
         // set below must disappear.
         n.infNFe.Versao = 3.0;
         n.Det[0].Imposto.ICMS.pFCP = C(2);
       },
       {}, "<pICMS>18.00</pICMS><vICMS>1.80</vICMS></ICMS00>", "pFCP"},
      {"CST 60 with nothing retained", [](TNFe &n) { n.Det[0].Imposto.ICMS.CST = cst60; }, {},
       "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", nullptr},
      {"CST 60 with the 938 tags forced", [](TNFe &n) { n.Det[0].Imposto.ICMS.CST = cst60; }, Forcar938,
       "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
       "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60>",
       nullptr},
      {"CST 60 with the 906 tags forced for a final consumer", [](TNFe &n) { n.Det[0].Imposto.ICMS.CST = cst60; },
       Forcar906,
       "<CST>60</CST><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet>"
       "<vICMSEfet>0.00</vICMSEfet></ICMS60>",
       nullptr},
      {"906 forced only in production leaves a test-environment document alone",
       [](TNFe &n) {
         n.Det[0].Imposto.ICMS.CST = cst60;
         // The base sample is a production document, so the environment has to be switched for the
         // production-only option to have no effect.
         n.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
       },
       [](TNFeW &w) { w.Opcoes.ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtSomenteProducao; },
       "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", nullptr},
      {"906 forced is ignored when the buyer is not a final consumer",
       [](TNFe &n) {
         n.Det[0].Imposto.ICMS.CST = cst60;
         // An NFC-e sample is marked as sold to a final consumer; without this change the forced
         // tags would appear.
         n.Ide.indFinal = TpcnConsumidorFinal::cfNao;
       },
       Forcar906, "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", nullptr},
      {"CST 60 with only the retained ICMS leaves vICMSSubstituto out",
       [](TNFe &n) {
         n.Det[0].Imposto.ICMS.CST = cst60;
         // One amount is enough to open the retained group, and its neighbours are then written at
         // zero, except vICMSSubstituto.
         n.Det[0].Imposto.ICMS.vICMSSTRet = C(1.50);
       },
       {}, "<CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST><vICMSSTRet>1.50</vICMSSTRet></ICMS60>", nullptr},
      {"repass CST 60 opens ICMSST from 4.00", [](TNFe &n) { n.Det[0].Imposto.ICMS.CST = cstRep60; }, {},
       "<ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
       "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST>",
       nullptr},
      {"repass CST 60 opens ICMS60 before 4.00",
       [](TNFe &n) {
         n.Det[0].Imposto.ICMS.CST = cstRep60;
         // The same situation as in the row before; only the version differs, and it alone moves
         // the fields from ICMSST to ICMS60.
         n.infNFe.Versao = 3.10;
       },
       {}, "<ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>", "<ICMSST>"},
      {"CST 90 with every amount zero", [](TNFe &n) { n.Det[0].Imposto.ICMS.CST = cst90; }, {},
       "<ICMS90><orig>0</orig><CST>90</CST></ICMS90>", nullptr},
      {"CST 20 always writes pRedBC", [](TNFe &n) { n.Det[0].Imposto.ICMS.CST = cst20; }, {},
       "<ICMS20><orig>0</orig><CST>20</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>", nullptr},
      {"CST 51 without modBC starts with pRedBC",
       [](TNFe &n) {
         n.Det[0].Imposto.ICMS.CST = cst51;
         // A cleared ICMS still writes modBC as 0, as the CST 20 row shows, so leaving the tag out
         // takes this explicit value.
         n.Det[0].Imposto.ICMS.modBC = TpcnDeterminacaoBaseIcms::dbiNenhum;
       },
       {}, "<CST>51</CST><pRedBC>0.0000</pRedBC><vBC>", nullptr},
      {"a CST without fields nests ICMS in ICMS", [](TNFe &n) { n.Det[0].Imposto.ICMS.CST = cst45; }, {},
       "<ICMS><ICMS><orig>0</orig><CST>45</CST></ICMS></ICMS>", nullptr},
      {"single-phase CST 02 wins over the Simples Nacional",
       [](TNFe &n) {
         Simples(n, TpcnCSOSNIcms::csosn102);
         // Both codes are present at once: the CSOSN from the call above and this CST. The check
         // for ICMSSN in the unwanted text proves that only one group is written.
         n.Det[0].Imposto.ICMS.CST = cst02;
       },
       {}, "<ICMS02><orig>0</orig><CST>02</CST><qBCMono>0.0000</qBCMono>", "ICMSSN"},
      {"CSOSN 102", [](TNFe &n) { Simples(n, TpcnCSOSNIcms::csosn102); }, {},
       "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>", nullptr},
      {"CSOSN 400 shares the 102 group", [](TNFe &n) { Simples(n, TpcnCSOSNIcms::csosn400); }, {},
       "<ICMSSN102><orig>0</orig><CSOSN>400</CSOSN></ICMSSN102>", nullptr},
      {"an MEI issuer writes the Simples Nacional group",
       [](TNFe &n) {
         Simples(n, TpcnCSOSNIcms::csosn102);
         // Set after Simples, which would otherwise overwrite it with the Simples Nacional regime.
         n.Emit.CRT = TpcnCRT::crtMEI;
       },
       {}, "<ICMSSN102>", nullptr},
      {"CSOSN 102 without origin", [](TNFe &n) {
         Simples(n, TpcnCSOSNIcms::csosn102);
         // Without an origin the group begins directly with CSOSN instead of an empty tag.
         n.Det[0].Imposto.ICMS.orig = TpcnOrigemMercadoria::oeVazio;
       },
       {}, "<ICMSSN102><CSOSN>102</CSOSN></ICMSSN102>", nullptr},
      {"CSOSN 500 with the 938 tags forced", [](TNFe &n) { Simples(n, TpcnCSOSNIcms::csosn500); }, Forcar938,
       "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
       "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMSSN500>",
       nullptr},
      {"CSOSN 500 with the 906 tags forced", [](TNFe &n) { Simples(n, TpcnCSOSNIcms::csosn500); }, Forcar906,
       "<CSOSN>500</CSOSN><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>0.0000</pICMSEfet>"
       "<vICMSEfet>0.00</vICMSEfet></ICMSSN500>",
       nullptr},
      {"CSOSN 101 writes its credit even at zero", [](TNFe &n) { Simples(n, TpcnCSOSNIcms::csosn101); }, {},
       "<CSOSN>101</CSOSN><pCredSN>0.0000</pCredSN><vCredICMSSN>0.00</vCredICMSSN></ICMSSN101>", nullptr},
      {"CSOSN 900 without credit writes none", [](TNFe &n) { Simples(n, TpcnCSOSNIcms::csosn900); }, {},
       "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>", nullptr},
  });
}

TEST_F(TNFeWTest, OtherItemTaxesWriteTheTagsOfTheLayoutExamples) {
  // Rows about IPI or about zero PIS need it, since the base document is an NFC-e, for which the
  // writer leaves these groups out. Only the model changes; the rest remains as in the NFC-e.
  auto nfe55 = [](TNFe &n) { n.Ide.modelo = 55; };
  ConferirTags({
      {"an NFC-e item never gets IPI",
       [](TNFe &n) {
         n.Det[0].Imposto.IPI.CST = TpcnCstIpi::ipi50;
         // With a code and a base the group would be written for an NF-e, so its absence comes
         // from the model alone.
         n.Det[0].Imposto.IPI.vBC = C(100);
       },
       {}, nullptr, "<IPI>"},
      {"taxed IPI gets the default legal code 999",
       [&](TNFe &n) {
         nfe55(n);
         TIPI &ipi = n.Det[0].Imposto.IPI;
         // The legal code is not set here, which lets the row see the default 999; 10 percent of
         // 100.00 gives the 10.00 expected.
         ipi.CST = TpcnCstIpi::ipi50;
         ipi.vBC = C(100);
         ipi.pIPI = C(10);
         ipi.vIPI = C(10);
       },
       {},
       "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>100.00</vBC><pIPI>10.0000</pIPI><vIPI>10.00</vIPI>"
       "</IPITrib></IPI>",
       nullptr},
      {"untaxed IPI holds only its CST",
       [&](TNFe &n) {
         nfe55(n);
         n.Det[0].Imposto.IPI.CST = TpcnCstIpi::ipi52;
       },
       {}, "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>", nullptr},
      {"an import CFOP writes II at zero", [](TNFe &n) { n.Det[0].Prod.CFOP = "3102"; }, {},
       "<II><vBC>0.00</vBC><vDespAdu>0.00</vDespAdu><vII>0.00</vII><vIOF>0.00</vIOF></II>", nullptr},
      {"NFC-e PIS CST 01 with nothing to declare is left out",
       [](TNFe &n) { n.Det[0].Imposto.PIS = TPIS{}; }, {}, nullptr, "<PIS>"},
      {"NF-e PIS CST 01 at zero",
       [&](TNFe &n) {
         nfe55(n);
         // A cleared group still has CST 01, as the expected text shows, so an NF-e writes it with
         // zeros while an NFC-e drops it.
         n.Det[0].Imposto.PIS = TPIS{};
       },
       {}, "<PIS><PISAliq><CST>01</CST><vBC>0.00</vBC><pPIS>0.0000</pPIS><vPIS>0.00</vPIS></PISAliq></PIS>", nullptr},
      {"NFC-e PIS CST 07 is written untaxed",
       [](TNFe &n) {
         n.Det[0].Imposto.PIS = TPIS{};
         // Unlike the zero CST 01 group, an untaxed code is information in itself and is written
         // even for an NFC-e without amounts.
         n.Det[0].Imposto.PIS.CST = TpcnCstPis::pis07;
       },
       {}, "<PIS><PISNT><CST>07</CST></PISNT></PIS>", nullptr},
      {"PIS CST 99 by quantity",
       [](TNFe &n) {
         TPIS &p = n.Det[0].Imposto.PIS;
         // Removes the rate and base that the sample set, as those would point to the form by
         // percentage. By quantity, 5 units at 0.10 give 0.50.
         p = TPIS{};
         p.CST = TpcnCstPis::pis99;
         p.qBCProd = C(5);
         p.vAliqProd = C(0.10);
         p.vPIS = C(0.50);
       },
       {}, "<PISOutr><CST>99</CST><qBCProd>5.0000</qBCProd><vAliqProd>0.1000</vAliqProd><vPIS>0.50</vPIS></PISOutr>",
       nullptr},
      {"PISST by rate and by quantity writes two groups",
       [](TNFe &n) {
         TPISST &p = n.Det[0].Imposto.PISST;
         // Both forms are filled: base with rate, and quantity with unit value. The writer opens
         // one group for each instead of choosing between them; vPIS stays unset, hence the 0.00
         // in the expected text.
         p.vBc = C(10);
         p.pPis = C(1);
         p.qBCProd = C(2);
         p.vAliqProd = C(1);
         p.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
       },
       {},
       "<PISST><vBC>10.00</vBC><pPIS>1.0000</pPIS><vPIS>0.00</vPIS><indSomaPISST>1</indSomaPISST></PISST>"
       "<PISST><qBCProd>2.0000</qBCProd>",
       nullptr},
      {"COFINS twin by rate", [](TNFe &n) {
         TCOFINS &c = n.Det[0].Imposto.COFINS;
         // The CST stays at 01 from the sample; only the amounts are replaced, 3 percent of 10.00
         // being 0.30.
         c.vBC = C(10);
         c.pCOFINS = C(3);
         c.vCOFINS = C(0.30);
       },
       {}, "<COFINS><COFINSAliq><CST>01</CST><vBC>10.00</vBC><pCOFINS>3.0000</pCOFINS><vCOFINS>0.30</vCOFINS>", nullptr},
      {"service item gets ISSQN and no ICMS",
       [](TNFe &n) {
         TISSQN &s = n.Det[0].Imposto.ISSQN;
         // Filling the service group turns the item into a service: ICMS must vanish although its
         // origin is still set. 5 percent of 20.00 gives 1.00, and the two indicators come from
         // their defaults.
         s.cListServ = "14.01";
         s.cMunFG = 3550308;
         s.vBC = C(20);
         s.vAliq = C(5);
         s.vISSQN = C(1);
       },
       {},
       "<ISSQN><vBC>20.00</vBC><vAliq>5.0000</vAliq><vISSQN>1.00</vISSQN><cMunFG>3550308</cMunFG>"
       "<cListServ>14.01</cListServ><indISS>1</indISS><indIncentivo>1</indIncentivo></ISSQN>",
       "<ICMS>"},
      {"destination share keeps pICMSInter with two decimals",
       [](TNFe &n) {
         TICMSUFDest &d = n.Det[0].Imposto.ICMSUFDest;
         d.pICMSInterPart = C(100);
         // The odd one among its neighbours: written as 12.00, while the rates around it have four
         // decimals.
         d.pICMSInter = C(12);
         d.pICMSUFDest = C(18);
       },
       {}, "<pICMSUFDest>18.0000</pICMSUFDest><pICMSInter>12.00</pICMSInter><pICMSInterPart>100.0000</pICMSInterPart>",
       nullptr},
      {"returned goods", [](TNFe &n) { n.Det[0].pDevol = C(100); }, {},
       "</imposto><impostoDevol><pDevol>100.00</pDevol><IPI><vIPIDevol>0.00</vIPIDevol></IPI></impostoDevol>", nullptr},
      {"item observations escape their field name",
       [](TNFe &n) {
         // The name becomes an attribute, so its ampersand must be escaped there; the accent, in
         // contrast, is expected to stay.
         n.Det[0].obsFisco.xCampo = "Lote & série";
         n.Det[0].obsFisco.xTexto = "L42";
       },
       {}, "<obsItem><obsFisco xCampo=\"Lote &amp; série\"><xTexto>L42</xTexto></obsFisco></obsItem></det>", nullptr},
  });
}

// Covers what depends on version, model and environment: the version text, the date-time, issuer
// and recipient, the QR-code supplement, the signature block and the last groups of infNFe.
TEST_F(TNFeWTest, FrameAndHeaderFollowTheLayoutVersionAndModel) {
  ConferirTags({
      {"layout 4.00 writes no indPag", {}, {}, "<infNFe versao=\"4.00\" Id=\"NFe", "<indPag>"},
      {"layout 3.10 writes indPag and the version text 3.10",
       [](TNFe &n) { n.infNFe.Versao = 3.1; }, {}, "<infNFe versao=\"3.10\"", nullptr},
      {"layout 3.10 writes indPag", [](TNFe &n) { n.infNFe.Versao = 3.1; }, {}, "</natOp><indPag>0</indPag><mod>",
       nullptr},
      {"date-time of issue with the state's offset", {}, {}, "<dhEmi>2026-12-15T10:30:00-03:00</dhEmi>", "dhSaiEnt"},
      {"a foreign recipient gets idEstrangeiro and the exterior address", {}, {},
       "<dest><idEstrangeiro>AB1234567</idEstrangeiro><xNome>JOHN SMITH</xNome><enderDest>", nullptr},
      {"the exterior address codes", {}, {}, "<cMun>9999999</cMun><xMun>EXTERIOR</xMun><UF>EX</UF>", nullptr},
      {"a foreign country without idEstrangeiro writes it empty",
       [](TNFe &n) {
         n.Dest.idEstrangeiro.clear();
         // The sample has NY as its state; with EX the address still counts as foreign once the
         // document number is gone, and the tag is then written empty.
         n.Dest.EnderDest.UF = "EX";
       },
       {}, "<dest><idEstrangeiro/>", nullptr},
      {"an anonymous NFC-e has no dest",
       [](TNFe &n) { n.Dest = TDest{}; n.Dest.EnderDest.UF = "SP"; }, {}, nullptr, "<dest>"},
      {"an NF-e always has dest",
       [](TNFe &n) {
         // Clearing the recipient leaves nothing to identify the buyer. An NFC-e may omit the
         // group, but an NF-e writes it with a CNPJ of fourteen zeros.
         n.Dest = TDest{};
         n.Ide.modelo = 55;
       },
       {}, "<dest><CNPJ>00000000000000</CNPJ>", nullptr},
      {"test environment replaces the recipient's name and the first item's description",
       [](TNFe &n) { n.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao; }, {},
       "<xNome>NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xNome>", nullptr},
      {"issuer IE keeps only digits and cPais is always 1058",
       [](TNFe &n) { n.Emit.EnderEmit.cPais = 0; }, {}, "<cPais>1058</cPais><xPais>BRASIL</xPais>", nullptr},
      {"issuer IE", {}, {}, "<IE>111111111119</IE>", nullptr},
      {"layout 3.10 NFC-e has pag", [](TNFe &n) { n.infNFe.Versao = 3.1; }, {}, "<pag><tPag>04</tPag>", "<detPag>"},
      {"layout 3.10 NF-e has no pag",
       [](TNFe &n) {
         n.infNFe.Versao = 3.1;
         // Both changes are needed: an NFC-e of the same version does write pag, and so does an
         // NF-e from 4.00 on, as the samples show.
         n.Ide.modelo = 55;
       },
       {}, nullptr, "<pag>"},
      {"a version 1 QR text goes inside CDATA",
       [](TNFe &n) {
         // The text contains bare ampersands, which CDATA lets through unescaped; the samples'
         // text separates its parts with bars and has none.
         n.infNFeSupl.qrCode = "https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=" + std::string(44, '1') +
                               "&nVersao=100&tpAmb=1&dhEmi=" + std::string(50, 'a');
       },
       {}, "<qrCode><![CDATA[https://www.nfce.fazenda.sp.gov.br/qrcode?chNFe=", nullptr},
      {"an empty QR text means no supplement", [](TNFe &n) { n.infNFeSupl.qrCode.clear(); }, {}, nullptr,
       "infNFeSupl"},
      {"urlChave only from layout 4.00", [](TNFe &n) { n.infNFeSupl.urlChave = "x"; n.infNFe.Versao = 3.1; }, {},
       "</qrCode></infNFeSupl>", "urlChave"},
      {"an unsigned document gets no Signature by default", {}, {}, nullptr, "<Signature"},
      {"a signed document gets the block after the supplement", AssinaturaFicticia, {},
       "</infNFeSupl><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">", nullptr},
      {"taNunca leaves the signature out", AssinaturaFicticia,
       [](TNFeW &w) { w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taNunca; }, nullptr, "<Signature"},
      {"taSomenteParaNaoAssinada writes an empty template", {},
       [](TNFeW &w) { w.Opcoes.GerarTagAssinatura = TpcnTagAssinatura::taSomenteParaNaoAssinada; },
       "<DigestValue></DigestValue>", nullptr},
      {"items keep their own numbers",
       [](TNFe &n) {
         n.Det[0].Prod.nItem = 5;
         // The copy takes over number 5 as well, so the next line gives it its own. The gap
         // between 5 and 7 would reveal a writer that renumbers the items.
         n.Det.New()->Assign(n.Det[0]);
         n.Det[1].Prod.nItem = 7;
       },
       {}, "<det nItem=\"5\">", "<det nItem=\"1\">"},
      {"agropecuario guide is written last in infNFe",
       [](TNFe &n) {
         // The expected text includes the closing tag of infNFe, which pins the group to the last
         // place.
         n.agropecuario.guiaTransito.tpGuia = TtpGuia::tpgGTA;
         n.agropecuario.guiaTransito.UFGuia = "SP";
         n.agropecuario.guiaTransito.nGuia = "123";
       },
       {}, "<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>SP</UFGuia><nGuia>123</nGuia>"
           "</guiaTransito></agropecuario></infNFe>",
       nullptr},
  });
}

// Checks the totals, transport, billing, payments and closing notes. The two full samples come
// first because their lists have several entries; the remaining rules use the one-item document.
TEST_F(TNFeWTest, ClosingGroupsWriteTheTagsOfTheLayoutExamples) {
  {
    TNFe nfe = AmostraNFCeSimplesNacional();
    const Resultado r = Gerar(nfe);
    // The whole pag group in one piece: this fixes the order of the payments, limits the card data
    // to the second one and puts the change after both.
    EXPECT_NE(r.xml.find("<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><detPag><tPag>03</tPag>"
                         "<vPag>30.00</vPag><card><tpIntegra>1</tpIntegra><CNPJ>01027058000191</CNPJ>"
                         "<tBand>06</tBand><cAut>123456</cAut></card></detPag><vTroco>7.50</vTroco></pag>"),
              std::string::npos)
        << r.xml;
    EXPECT_NE(r.xml.find("<transp><modFrete>9</modFrete></transp>"), std::string::npos);
    // The accent goes and the ampersand is escaped, compared with the text stored in the sample.
    EXPECT_NE(r.xml.find("<infCpl>Obrigado pela preferencia &amp; volte sempre</infCpl>"), std::string::npos);
    // The NFC-e sample fills in no invoice, and an empty group must not appear.
    EXPECT_EQ(r.xml.find("<cobr>"), std::string::npos);
    // Test environment: only the first item's description is replaced.
    EXPECT_NE(r.xml.find("<det nItem=\"1\"><prod><cProd>7891234567895</cProd><cEAN>7891234567895</cEAN>"
                         "<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>"),
              std::string::npos);
    // The second item keeps its own description although the environment is the same.
    EXPECT_NE(r.xml.find("<xProd>PAO DE QUEIJO KG</xProd>"), std::string::npos);
  }
  {
    TNFe nfe = AmostraNFeRegimeNormal();
    const Resultado r = Gerar(nfe);
    // Weights have three decimals: 120.5 becomes 120.500. Each seal has a lacres group of its own,
    // so the first one closes right after L1001.
    EXPECT_NE(r.xml.find("<vol><qVol>10</qVol><esp>CAIXA</esp><marca>BOA VISTA</marca><nVol>1</nVol>"
                         "<pesoL>120.500</pesoL><pesoB>125.750</pesoB><lacres><nLacre>L1001</nLacre></lacres>"),
              std::string::npos)
        << r.xml;
    EXPECT_NE(r.xml.find("<dup><nDup>001</nDup><dVenc>2027-01-15</dVenc>"), std::string::npos);
    // The word ISENTO survives here, whereas the issuer's registration is reduced to its digits.
    EXPECT_NE(r.xml.find("<transporta><CNPJ>11444777000161</CNPJ><xNome>TRANSPORTES RAPIDOS LTDA</xNome>"
                         "<IE>ISENTO</IE>"),
              std::string::npos);
  }
  ConferirTags({
      {"all totals zero at 4.00",
       [](TNFe &n) { n.Total = TTotal{}; }, {},
       "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
       "<vBCST>0.00</vBCST><vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd>"
       "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
       "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
       "<vNF>0.00</vNF></ICMSTot></total>",
       nullptr},
      {"all totals zero at 3.10 lack the 4.00 fields",
       [](TNFe &n) {
         n.Total = TTotal{};
         // The unwanted text vFCP is a prefix, so it rules out vFCPST and vFCPSTRet along with it.
         n.infNFe.Versao = 3.1;
       },
       {}, "<vICMSDeson>0.00</vICMSDeson><vBCST>", "vFCP"},
      {"an invoice with only its number writes the amounts at 4.00",
       [](TNFe &n) { n.Cobr.Fat.nFat = "77"; }, {},
       "<cobr><fat><nFat>77</nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq></fat></cobr>", nullptr},
      {"with CamposFatObrigatorios off they are omitted", [](TNFe &n) { n.Cobr.Fat.nFat = "77"; },
       [](TNFeW &w) { w.Opcoes.CamposFatObrigatorios = false; }, "<cobr><fat><nFat>77</nFat></fat></cobr>", nullptr},
      {"a payment indicator is written only when set", [](TNFe &n) { n.pag[0].indPag = TpcnIndicadorPagamento::ipVista; },
       {}, "<detPag><indPag>0</indPag><tPag>04</tPag>", nullptr},
      {"an obsCont field name keeps its blanks, obsFisco trims them",
       [](TNFe &n) {
         auto *c = n.InfAdic.obsCont.New();
         // Same blanks as in the name given to obsFisco below, so the two results differ by the
         // writer's rule and not by the input.
         c->xCampo = " Caixa ";
         c->xTexto = "3";
         auto *f = n.InfAdic.obsFisco.New();
         f->xCampo = " Lei ";
         f->xTexto = "12.741";
       },
       {}, "<obsCont xCampo=\" Caixa \"><xTexto>3</xTexto></obsCont><obsFisco xCampo=\"Lei\">", nullptr},
      {"technical responsible with CSRT",
       [](TNFe &n) {
         n.infRespTec.CNPJ = "11222333000181";
         n.infRespTec.xContato = "SUPORTE";
         n.infRespTec.email = "a@b.com.br";
         n.infRespTec.fone = "1133334444";
       },
       [](TNFeW &w) {
         // The pair belongs to the writer, not to the document, so it goes in the adjustment
         // function. The expected text stops at the opening tag of the hash: its presence is
         // checked, its value is not.
         w.IdCSRT = 12;
         w.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
       },
       "<fone>1133334444</fone><idCSRT>12</idCSRT><hashCSRT>", nullptr},
  });
}

// Joins the rules on where a group is placed, such as NFref before and after layout 3.00, with
// product groups whose tags depend on another field.
TEST_F(TNFeWTest, ReferencesPlacesAndProductGroupsFollowTheirRules) {
  const std::string chave = "35240311222333000181550010000000011123456780";
  // Fills in both a key and the data of a paper note. It is a named function because two rows need
  // the same reference under different layout versions.
  auto referencia = [chave](TNFe &n) {
    TNFrefCollectionItem &r = *n.Ide.NFref.New();
    r.refNFe = chave;
    // Given together with refNFe on purpose: the plain key wins and this one must not appear.
    r.refNFeSig = std::string(44, '9');
    r.RefNF.nNF = 10;
    r.RefNF.cUF = 35;
    r.RefNF.AAMM = "2403";
    r.RefNF.CNPJ = "11222333000181";
    r.RefNF.modelo = 1;
    r.RefNF.serie = 1;
  };
  ConferirTags({
      {"a key and a paper note share one NFref, the signed key is dropped, and NFref closes ide", referencia, {},
       "</verProc><NFref><refNFe>35240311222333000181550010000000011123456780</refNFe><refNF><cUF>35</cUF>"
       "<AAMM>2403</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod><serie>1</serie><nNF>10</nNF></refNF></NFref></ide>",
       "refNFeSig"},
      {"before 3.00 NFref follows cMunFG",
       [&](TNFe &n) {
         // The reference is added first and the version lowered after it; only the place of NFref
         // changes, from the end of the header to just behind cMunFG.
         referencia(n);
         n.infNFe.Versao = 2.0;
       },
       {}, "</cMunFG><NFref><refNFe>", nullptr},
      {"the delivery place is written without normalisation",
       [](TNFe &n) {
         // Eleven digits, so the writer must choose the CPF tag rather than CNPJ.
         n.Entrega.CNPJCPF = "12345678909";
         n.Entrega.xLgr = "RUA B";
         n.Entrega.nro = "1";
         n.Entrega.xBairro = "CENTRO";
         n.Entrega.cMun = 3550308;
         n.Entrega.xMun = "SAO PAULO";
         n.Entrega.UF = "SP";
         n.Entrega.IE = "ISENTO";
       },
       {},
       "</dest><entrega><CPF>12345678909</CPF><xLgr>RUA B</xLgr><nro>1</nro><xBairro>CENTRO</xBairro>"
       "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><IE>ISENTO</IE></entrega><det",
       nullptr},
      {"partition CST 10 writes pRedBC with two decimals",
       [](TNFe &n) {
         n.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cstPart10;
         // Written as 10.00, with two decimals, while the CST 20 group shows the same field with
         // four.
         n.Det[0].Imposto.ICMS.pRedBC = C(10);
       },
       {}, "<ICMSPart><orig>0</orig><CST>10</CST><modBC>0</modBC><vBC>0.00</vBC><pRedBC>10.00</pRedBC>", nullptr},
      {"a maritime import writes vAFRMM at zero",
       [](TNFe &n) {
         TDICollectionItem &di = *n.Det[0].Prod.DI.New();
         di.nDi = "1234567890";
         // The means of transport alone makes the difference: by sea vAFRMM is written even at
         // zero, by road it is left out.
         di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
       },
       {}, "<tpViaTransp>1</tpViaTransp><vAFRMM>0.00</vAFRMM><tpIntermedio>", nullptr},
      {"a road import writes no vAFRMM",
       [](TNFe &n) { n.Det[0].Prod.DI.New()->tpViaTransp = TpcnTipoViaTransp::tvRodoviaria; }, {}, "<tpViaTransp>7",
       "vAFRMM"},
      {"LPG at 100 percent is written short, other shares with four places",
       [](TNFe &n) {
         TComb &c = n.Det[0].Prod.comb;
         c.cProdANP = 210203001;
         c.descANP = "GLP";
         // Exactly 100 is written as 100.00, while 60.5 becomes 60.5000 and the unset pGNi still
         // appears with zeros.
         c.pGLP = C(100);
         c.pGNn = C(60.5);
         c.UFcons = "SP";
       },
       {},
       "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>100.00</pGLP><pGNn>60.5000</pGNn>"
       "<pGNi>0.0000</pGNi><vPart>0.00</vPart><UFCons>SP</UFCons></comb>",
       nullptr},
      {"an empty CEST writes no scale data but keeps the benefit code",
       [](TNFe &n) {
         // No CEST is set, so this value has to be ignored, while the benefit code below does not
         // depend on it.
         n.Det[0].Prod.indEscala = TpcnIndEscala::ieRelevante;
         n.Det[0].Prod.cBenef = "SP123456";
       },
       {}, "</NCM><cBenef>SP123456</cBenef><CFOP>", "indEscala"},
      {"a medicine at 4.00 carries its ANVISA code",
       [](TNFe &n) {
         TMedCollectionItem &m = *n.Det[0].Prod.med.New();
         m.cProdANVISA = "1234567890123";
         m.vPMC = C(12.5);
       },
       {}, "<med><cProdANVISA>1234567890123</cProdANVISA><vPMC>12.50</vPMC></med>", nullptr},
  });
}

// Counterpart of the earlier alert table for optional groups: it starts from the cleared one-item
// document, adds a group and breaks a rule inside it, either a bad code, fields that exclude each
// other or too many entries.
TEST_F(TNFeWTest, RuleBreachesOfTheHeaderAndItemsBecomeAlerts) {
  const struct {
    const char *caso;
    std::function<void(TNFe &)> preparar;
    const char *alerta;
  } casos[] = {
      {"invalid delivery municipality",
       [](TNFe &n) {
         n.Entrega.xLgr = "RUA B";
         n.Entrega.cMun = 1234567;
       },
       "ID:G07/cMun(Código IBGE do município) - Conteúdo inválido"},
      {"unknown country of the recipient", [](TNFe &n) { n.Dest.EnderDest.cPais = 2497; },
       "ID:E14/cPais(Código do País) - Conteúdo inválido"},
      {"six-character ANVISA code other than ISENTO",
       [](TNFe &n) { n.Det[0].Prod.med.New()->cProdANVISA = "ABCDEF"; },
       "ID:K01a/cProdANVISA(Código de Produto da ANVISA) - Valor inválido."},
      {"IPI by rate and by unit at once",
       [](TNFe &n) {
         // An NFC-e item gets no IPI at all, so the conflict below could not arise without this
         // change.
         n.Ide.modelo = 55;
         TIPI &ipi = n.Det[0].Imposto.IPI;
         ipi.CST = TpcnCstIpi::ipi50;
         // The base belongs to taxation by rate and the quantity below to taxation by unit; one
         // field of each is enough for the alert.
         ipi.vBC = C(10);
         ipi.qUnid = C(1);
       },
       "ID:O07/IPITrib(IPI Tributável) - As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG "
       "<qUnid> e <vUnid>"},
      {"more than one medicine group at 4.00",
       [](TNFe &n) {
         n.Det[0].Prod.med.New()->cProdANVISA = "ISENTO";
         n.Det[0].Prod.med.New()->cProdANVISA = "ISENTO";
       },
       "ID:K01/med(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 1"},
      {"six trailers", [](TNFe &n) {
         // Six entries, one more than the five allowed.
         for (int i = 0; i < 6; ++i) n.Transp.Reboque.New()->placa = "ABC1234";
       },
       "ID:X22/reboque(Reboque) - Número de ocorrências maior que o máximo permitido - Máximo 5"},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.caso);
    TNFe nfe = NFCeUmItem();
    c.preparar(nfe);
    const Resultado r = Gerar(nfe);
    // Every breach must make the run fail, not merely leave a message in the list.
    EXPECT_FALSE(r.ok);
    EXPECT_NE(Juntar(r.alertas).find(c.alerta), std::string::npos) << Juntar(r.alertas);
  }
}

TEST_F(TNFeWTest, AddressesAreCompletedFromTheShippedMunicipalityTable) {
  testsupport::TempDir dir;
  // The shipped table is copied under the file name that the lookup expects inside
  // PathArquivoMunicipios, so the test does not depend on an installed copy.
  std::filesystem::copy_file(testsupport::ReferenceDataDir() / "municipios.csv", dir / "VUDiIBGE.txt");
  auto normalizar = [&](TNFeW &w) {
    w.Opcoes.NormatizarMunicipios = true;
    w.Opcoes.PathArquivoMunicipios = dir.Path().string();
  };
  TNFe nfe = NFCeUmItem();
  // A zero code with name and state given asks for the lookup from name to code; Campinas in SP
  // resolves to 3509502.
  nfe.Emit.EnderEmit.cMun = 0;
  nfe.Emit.EnderEmit.xMun = "Campinas";
  nfe.Emit.EnderEmit.UF = "SP";
  Resultado r = Gerar(nfe, normalizar);
  EXPECT_NE(r.xml.find("<cMun>3509502</cMun><xMun>Campinas</xMun><UF>SP</UF>"), std::string::npos)
      << "the code from name and UF";

  // The opposite direction on the same document: the code is kept, name and state are emptied, and
  // the table has to supply Curitiba and PR.
  nfe.Emit.EnderEmit.cMun = 4106902;
  nfe.Emit.EnderEmit.xMun.clear();
  nfe.Emit.EnderEmit.UF.clear();
  r = Gerar(nfe, normalizar);
  EXPECT_NE(r.xml.find("<cMun>4106902</cMun><xMun>Curitiba</xMun><UF>PR</UF>"), std::string::npos)
      << "the name and the UF from the code";

  // Also shows that the run before did not store the name it found: the document's own field is
  // still empty, and without the option it is written that way.
  r = Gerar(nfe);
  EXPECT_NE(r.xml.find("<cMun>4106902</cMun><xMun/>"), std::string::npos) << "without the option nothing is looked up";
}

TEST_F(TNFeWTest, AccessKeyIsWrittenBackAndStable) {
  TNFe nfe = NFCeUmItem();
  // Zero asks the writer to supply the code, which the samples otherwise fix.
  nfe.Ide.cNF = 0;
  TNFeW w(nfe);
  w.GerarXml();
  const std::string id = nfe.infNFe.ID;
  // Three letters plus the 44 digits of the key. An assertion, because the substrings below rely
  // on this length.
  ASSERT_EQ(id.size(), 47u);
  EXPECT_EQ(id.substr(0, 3), "NFe");
  EXPECT_TRUE(ConferirChaveAcesso(id.substr(3)));
  EXPECT_NE(nfe.Ide.cNF, 0);
  // The key ends in its check digit, which must also have been stored on its own in the header.
  EXPECT_EQ(nfe.Ide.cDV, id.back() - '0');
  EXPECT_EQ(w.ObterNomeArquivo(), id.substr(3) + "-nfe.xml");
  // Works because the first run stored the code it supplied. If the document still held zero, a
  // second run could choose another code and the key would change.
  w.GerarXml();
  EXPECT_EQ(nfe.infNFe.ID, id);
}

TEST_F(TNFeWTest, BlankBarcodesBecomeSemGtinFrom400Only) {
  TNFe nfe = NFCeUmItem();
  nfe.Det[0].Prod.cEAN.clear();
  // A single blank must count as empty, just like the cleared field above.
  nfe.Det[0].Prod.cEANTrib = " ";
  // The result is dropped because the rule is checked in the document itself: the writer stores
  // the replacement text there.
  Gerar(nfe);
  EXPECT_EQ(nfe.Det[0].Prod.cEAN, "SEM GTIN");
  EXPECT_EQ(nfe.Det[0].Prod.cEANTrib, "SEM GTIN");

  TNFe antiga = NFCeUmItem();
  antiga.infNFe.Versao = 3.1;
  antiga.Det[0].Prod.cEAN.clear();
  const Resultado r = Gerar(antiga);
  EXPECT_NE(r.xml.find("<cEAN/>"), std::string::npos);
  // Before 4.00 the document must be left as it was, not only the text written without the
  // replacement.
  EXPECT_EQ(antiga.Det[0].Prod.cEAN, "");
}

TEST_F(TNFeWTest, ListsBeyondTheLayoutLimitAreWrittenWholeWithOneAlert) {
  TNFe nfe = NFCeUmItem();
  // Starts at 2 because the sample already has one item; the loop adds 990 and so reaches 991, one
  // above the limit.
  for (int i = 2; i <= 991; ++i) {
    nfe.Det.New()->Assign(nfe.Det[0]);
    // The copied item brings the number of the first one along, so it is numbered here; the index
    // is one less than the number because the list counts from zero.
    nfe.Det[i - 1].Prod.nItem = i;
  }
  // One duplicate more than the 120 allowed, so that two lists exceed their limits in the same run
  // and each has to raise its alert.
  for (int i = 0; i < 121; ++i) nfe.Cobr.Dup.New()->vDup = C(1);
  const Resultado r = Gerar(nfe);
  EXPECT_FALSE(r.ok);
  // The item past the limit is still written; the alert does not shorten the list.
  EXPECT_NE(r.xml.find("<det nItem=\"991\">"), std::string::npos);
  const std::string alertas = Juntar(r.alertas);
  EXPECT_NE(alertas.find("ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo permitido - "
                         "Máximo 990"),
            std::string::npos)
      << alertas;
  EXPECT_NE(alertas.find("ID:Y07/dup(Numero do item) - Número de ocorrências maior que o máximo permitido - Máximo 120"),
            std::string::npos);
}

TEST_F(TNFeWTest, OldLayoutsFollowTheirOwnRules) {
  TNFe nfe = NFCeUmItem();
  // Zero is the lowest version there can be, so each rule that starts at some later layout must be
  // switched off.
  nfe.infNFe.Versao = 0;
  // Repeats the sample's value to make the starting point plain: the last check expects the writer
  // to have changed it in the document.
  nfe.Dest.indIEDest = TpcnindIEDest::inNaoContribuinte;
  const Resultado r = Gerar(nfe);
  EXPECT_NE(r.xml.find("<infNFe versao=\"0.00\""), std::string::npos);
  // Old layouts have a date without time or offset, in a tag named dEmi instead of dhEmi.
  EXPECT_NE(r.xml.find("<dEmi>2026-12-15</dEmi>"), std::string::npos);
  EXPECT_EQ(r.xml.find("<CRT>"), std::string::npos);
  EXPECT_EQ(r.xml.find("<indTot>"), std::string::npos);
  EXPECT_NE(r.xml.find("<vUnCom>10.0000</vUnCom>"), std::string::npos);
  // Even an NFC-e has no payment group here, though it has one at 3.10.
  EXPECT_EQ(r.xml.find("<pag>"), std::string::npos);
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
}

}  // namespace
