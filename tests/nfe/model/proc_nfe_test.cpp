// Assembly of the processed document from a document and its protocol, by texts, files and fields.
#include "nfe/model/proc_nfe.h"

#include <gtest/gtest.h>

#include "platform/time_zone.h"
#include "support/test_paths.h"

namespace {

// The 44-digit access key comes first because the two constants below are built from it. Within
// one translation unit, namespace-scope strings are initialised in the order they are written, so
// moving it below them would make them read an unconstructed string.
const std::string Chave = "35240312345678000195650010000001231000001234";
const std::string NFeAssinada =
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe" + Chave +
    "\"><ide><cUF>35</cUF></ide></infNFe></NFe>";
const std::string Prot =
    "<protNFe versao=\"4.00\"><infProt><chNFe>" + Chave + "</chNFe><nProt>135240000000001</nProt></infProt></protNFe>";
// There is no line break after the XML declaration or after the opening tag, so this prefix fits
// only unindented output. It also fixes the version, so a test that compares against it must set
// Versao to "4.00".
const std::string Inicio =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

// 15/03/2024 10:20:30
const DfeDateTime Recebimento = DfeDateTime::Encode(2024, 3, 15, 10, 20, 30);

// The receipt offset comes from the program-wide time-zone setting; each test leaves it as found.
class TProcNFeFuso : public ::testing::Test {
 protected:
  // The saved value is a full copy taken before the mode changes; saving afterwards would make
  // TearDown restore the test's own mode. With tzPCN the offset follows the issuing state, so the
  // expected times do not depend on the machine's zone.
  void SetUp() override {
    anterior_ = TimeZoneDoPrograma();
    TimeZoneDoPrograma().ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
  }
  // Restores the whole setting rather than just the mode, so a test may also change TimeZoneStr.
  // GoogleTest runs this even when an ASSERT has ended the test body early.
  void TearDown() override { TimeZoneDoPrograma() = anterior_; }

 private:
  TTimeZoneConf anterior_;
};

TEST(TProcNFe, AssemblesFromTheTwoTexts) {
  TProcNFe proc;
  proc.Versao = "4.00";
  // The declaration, the line breaks and the trailing comment all surround the NFe element. The
  // expected output holds NFeAssinada alone, so only the span from the opening to the closing NFe
  // tag may be carried over.
  proc.XML_NFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + NFeAssinada + "\r\n<!-- resto -->";
  proc.XML_prot = Prot;
  proc.PathNFe = "/caminho/que/nao/existe.xml";  // not read when the texts are given
  ASSERT_TRUE(proc.GerarXML());
  EXPECT_TRUE(proc.Gerador.ListaDeAlertas.empty());
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, Inicio + NFeAssinada + Prot + "</nfeProc>");
}

TEST(TProcNFe, IndentedOutputBreaksOnlyTheWrapperTags) {
  // Line breaks (CRLF) appear after the declaration, after the opening nfeProc tag and after the
  // closing one. The document and protocol stay byte for byte as given, since whitespace added
  // inside a signed element would change its digest.
  TProcNFe proc;
  proc.Versao = "4.00";
  proc.Gerador.Opcoes.IdentarXML = true;
  proc.XML_NFe = NFeAssinada;
  proc.XML_prot = Prot;
  ASSERT_TRUE(proc.GerarXML());
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<nfeProc versao=\"4.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n" + NFeAssinada + Prot + "</nfeProc>\r\n");
}

// An empty text reports "Nenhum valor informado", while a text without a complete NFe element
// reports "Conteúdo inválido"; the lower-case nfe shows that the tag match is case-sensitive. One
// non-empty text is enough to stay on the text route, so the missing half is not looked for in
// files.
TEST(TProcNFe, AMissingPartIsAnAlertAndNoOutput) {
  const struct {
    const char *nome;
    std::string nfe, prot, alerta;
  } casos[] = {
      {"protocol missing", NFeAssinada, "", "TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Nenhum valor informado."},
      {"document missing", "", Prot, "TAG: ID:XR04/NFE(NFE) - Nenhum valor informado."},
      {"no NFe element", "<nfe>x</nfe>", Prot, "TAG: ID:XR04/NFE(NFE) - Conteúdo inválido."},
      {"NFe element not closed", "<NFe xmlns=\"x\">", Prot, "TAG: ID:XR04/NFE(NFE) - Conteúdo inválido."},
  };
  for (const auto &c : casos) {
    TProcNFe proc;
    proc.Versao = "4.00";
    // A marker from an earlier result: a failed call must leave the previous output untouched
    // rather than clear it or write half a document.
    proc.Gerador.ArquivoFormatoXML = "anterior";
    proc.XML_NFe = c.nfe;
    proc.XML_prot = c.prot;
    EXPECT_FALSE(proc.GerarXML()) << c.nome;
    // The size is asserted first because indexing an empty list on the next line would be
    // undefined behaviour.
    ASSERT_EQ(proc.Gerador.ListaDeAlertas.size(), 1u) << c.nome;
    EXPECT_EQ(proc.Gerador.ListaDeAlertas[0], c.alerta) << c.nome;
    EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "anterior") << c.nome;
  }
}

TEST(TProcNFe, FileRouteFindsTheDocumentsOwnProtocolInAReceiptReply) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "nfe.xml", NFeAssinada);
  auto prot = [](const std::string &chave, const std::string &n) {
    return "<protNFe versao=\"4.00\"><infProt><chNFe>" + chave + "</chNFe><nProt>" + n + "</nProt></infProt></protNFe>";
  };
  // Shares its first 33 digits with Chave and differs at the 34th, so only a comparison of the
  // whole key separates the two documents.
  const std::string outra = "35240312345678000195650010000001241000001240";
  const std::string terceiro = prot(Chave, "135240000000009");
  // The matching protocol comes third, after two for the other key. Taking the first protNFe, or
  // merely the one after a mismatch, would yield a number ending in 7 or 8 instead of 9.
  testsupport::WriteFile(dir / "recibo.xml", "<retConsReciNFe><cStat>104</cStat>" + prot(outra, "135240000000007") +
                                                 prot(outra, "135240000000008") + terceiro + "</retConsReciNFe>");
  TProcNFe proc;
  proc.Versao = "4.00";
  proc.PathNFe = (dir / "nfe.xml").string();
  proc.PathRetConsReciNFe = (dir / "recibo.xml").string();
  proc.nProt = "135240000000001";  // set before the call: must not take another document's protocol
  ASSERT_TRUE(proc.GerarXML());
  EXPECT_TRUE(proc.Gerador.ListaDeAlertas.empty());
  EXPECT_EQ(proc.chNFe, Chave);
  EXPECT_EQ(proc.nProt, "135240000000009");
  // The matched element is copied verbatim from the reply, not rebuilt from its fields.
  EXPECT_EQ(proc.XML_prot, terceiro);
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, Inicio + NFeAssinada + terceiro + "</nfeProc>");
}

// The reply is readable but its only protocol belongs to key "1", so no number is found for the
// document. Only the first alert is pinned; others may follow it.
TEST(TProcNFe, FileRouteWithoutTheDocumentsProtocolFails) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "nfe.xml", NFeAssinada);
  testsupport::WriteFile(dir / "recibo.xml",
                         "<retConsReciNFe><protNFe><infProt><chNFe>1</chNFe><nProt>9</nProt></infProt></protNFe></retConsReciNFe>");
  TProcNFe proc;
  proc.PathNFe = (dir / "nfe.xml").string();
  proc.PathRetConsReciNFe = (dir / "recibo.xml").string();
  EXPECT_FALSE(proc.GerarXML());
  ASSERT_FALSE(proc.Gerador.ListaDeAlertas.empty());
  EXPECT_EQ(proc.Gerador.ListaDeAlertas[0], "TAG: ID:XR01/PROTOCOLO/NFe(Numero do protocolo) - Nenhum valor informado.");
}

TEST(TProcNFe, FileRouteMissingFiles) {
  testsupport::TempDir dir;
  TProcNFe semNada;
  EXPECT_FALSE(semNada.GerarXML());
  // The vector comparison fixes the order too: document, then key, then reply. The key is missing
  // because it is read from the document, and with neither reply path set the last alert names
  // both kinds.
  EXPECT_EQ(semNada.Gerador.ListaDeAlertas,
            (std::vector<std::string>{"TAG: ID:XR04/NFE(NFE) - Arquivo não encontrado.",
                                      "TAG: ID:XR01/ID/NFE(Numero da chave da NFe) - Nenhum valor informado.",
                                      "TAG: ID:XR06/RECIBO/SITUAÇÃO(RECIBO/SITUAÇÃO) - Arquivo não encontrado."}));

  testsupport::WriteFile(dir / "nfe.xml", NFeAssinada);
  TProcNFe semRecibo;
  semRecibo.PathNFe = (dir / "nfe.xml").string();
  semRecibo.PathRetConsSitNFe = (dir / "falta.xml").string();
  EXPECT_FALSE(semRecibo.GerarXML());
  // Once the document loads, its key is known and those two alerts disappear. The remaining one
  // names only the query reply, because that is the path that was set.
  EXPECT_EQ(semRecibo.Gerador.ListaDeAlertas,
            (std::vector<std::string>{"TAG: ID:XR06/SITUAÇÃO(SITUAÇÃO) - Arquivo não encontrado."}));
}

// The file holds the right protocol and either path alone would lead to it, yet naming both leaves
// the protocol empty. The alert therefore reports a missing value, not a missing file.
TEST(TProcNFe, FileRouteWithBothRepliesNamedReadsNeitherAndFails) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "nfe.xml", NFeAssinada);
  testsupport::WriteFile(dir / "r.xml", "<retConsReciNFe>" + Prot + "</retConsReciNFe>");
  TProcNFe proc;
  proc.PathNFe = (dir / "nfe.xml").string();
  proc.PathRetConsReciNFe = (dir / "r.xml").string();
  proc.PathRetConsSitNFe = (dir / "r.xml").string();
  EXPECT_FALSE(proc.GerarXML());
  EXPECT_EQ(proc.Gerador.ListaDeAlertas,
            std::vector<std::string>{"TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Nenhum valor informado."});
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, "");
}

// The reply carries two events, and the protocol is rebuilt rather than copied: number 1359 and
// its time come from infCanc, not 1351 from protNFe. Status, reason, environment and digest come
// from the reply's outer level, and the absent message fields are written as empty elements.
TEST(TProcNFe, FileRouteProtocolQueryOfACancelledDocument) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "nfe.xml", NFeAssinada);
  testsupport::WriteFile(
      dir / "sit.xml",
      "<retConsSitNFe><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009</verAplic><cStat>101</cStat>"
      "<xMotivo>Cancelamento homologado</xMotivo><chNFe>" + Chave + "</chNFe>"
      "<protNFe><infProt><dhRecbto>2024-03-15T10:00:00-03:00</dhRecbto><nProt>1351</nProt></infProt></protNFe>"
      "<infCanc Id=\"x\"><dhRecbto>2024-03-16T09:00:00-03:00</dhRecbto><nProt>1359</nProt></infCanc>"
      "<digVal>abc=</digVal></retConsSitNFe>");
  TProcNFe proc;
  proc.Versao = "4.00";
  proc.PathNFe = (dir / "nfe.xml").string();
  proc.PathRetConsSitNFe = (dir / "sit.xml").string();
  ASSERT_TRUE(proc.GerarXML());
  EXPECT_EQ(proc.XML_prot,
            "<protNFe versao=\"4.00\"><infProt Id=\"ID1359\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_009</verAplic>"
            "<chNFe>" + Chave + "</chNFe><dhRecbto>2024-03-16T09:00:00-03:00</dhRecbto><nProt>1359</nProt>"
            "<digVal>abc=</digVal><cStat>101</cStat><xMotivo>Cancelamento homologado</xMotivo>"
            "<cMsg></cMsg><xMsg></xMsg></infProt></protNFe>");
}

TEST_F(TProcNFeFuso, FieldsRouteBuildsTheProtocolFromItsValues) {
  testsupport::TempDir dir;
  // An NF-e of Amazonas (13) authorised by a contingency service (verAplic "SV...").
  const std::string chaveAM = "13" + Chave.substr(2);
  std::string nfe = NFeAssinada;
  // Only the key changes; cUF in the document stays 35. The -04:00 expected below therefore comes
  // from the key's leading 13, used because an "SV" service name does not identify a state.
  nfe.replace(nfe.find(Chave), Chave.size(), chaveAM);
  testsupport::WriteFile(dir / "nfe.xml", nfe);
  TProcNFe proc;
  proc.PathNFe = (dir / "nfe.xml").string();
  proc.Versao = "4.00";
  proc.tpAmb = TpcnTipoAmbiente::taHomologacao;
  proc.verAplic = "SVRS<2024>";
  proc.dhRecbto = Recebimento;
  proc.nProt = "135240000000001";
  proc.digVal = "a+b/c=";
  proc.cStat = 100;
  proc.xMotivo = "Autorizado o uso da NF-e & \"ok\"";
  proc.xMsg = "<b>";
  ASSERT_TRUE(proc.GerarXML());
  // The key is never set on the object, so it must come from the file. Markup characters in text
  // fields are escaped, the unset cMsg is written as 0, and the local time keeps its digits with
  // the offset merely appended.
  EXPECT_EQ(proc.XML_prot,
            "<protNFe versao=\"4.00\"><infProt Id=\"ID135240000000001\"><tpAmb>2</tpAmb>"
            "<verAplic>SVRS&lt;2024&gt;</verAplic><chNFe>" + chaveAM + "</chNFe>"
            "<dhRecbto>2024-03-15T10:20:30-04:00</dhRecbto><nProt>135240000000001</nProt>"
            "<digVal>a+b/c=</digVal><cStat>100</cStat>"
            "<xMotivo>Autorizado o uso da NF-e &amp; &quot;ok&quot;</xMotivo><cMsg>0</cMsg>"
            "<xMsg>&lt;b&gt;</xMsg></infProt></protNFe>");
  EXPECT_EQ(proc.Gerador.ArquivoFormatoXML, Inicio + nfe + proc.XML_prot + "</nfeProc>");
}

// Layout 2.00 writes the time without an offset, while 3.10 and 4.00 append one. Here the state
// prefix of verAplic decides, AM giving -04:00 and AC -05:00, although the key begins with 35. A
// number already starting with "ID" must not get the prefix twice.
TEST_F(TProcNFeFuso, FieldsRouteOffsetOnlyFromLayout310) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "nfe.xml", NFeAssinada);
  const struct {
    const char *versao, *verAplic, *nProt, *dhRecbto, *id;
  } casos[] = {
      {"2.00", "SP_NFE", "1359", "<dhRecbto>2024-03-15T10:20:30</dhRecbto>", "Id=\"ID1359\""},
      {"3.10", "AM_NFE", "ID1359", "<dhRecbto>2024-03-15T10:20:30-04:00</dhRecbto>", "Id=\"ID1359\""},
      {"4.00", "AC_NFE", "1359", "<dhRecbto>2024-03-15T10:20:30-05:00</dhRecbto>", "Id=\"ID1359\""},
  };
  for (const auto &c : casos) {
    TProcNFe proc;
    proc.PathNFe = (dir / "nfe.xml").string();
    proc.Versao = c.versao;
    proc.verAplic = c.verAplic;
    proc.nProt = c.nProt;
    proc.dhRecbto = Recebimento;
    ASSERT_TRUE(proc.GerarXML()) << c.versao;
    EXPECT_NE(proc.XML_prot.find(c.dhRecbto), std::string::npos) << proc.XML_prot;
    EXPECT_NE(proc.XML_prot.find(c.id), std::string::npos) << proc.XML_prot;
  }
  // A fixed offset typed into the setting is written as it stands.
  TimeZoneDoPrograma().ModoDeteccao = TTimeZoneModoDeteccao::tzManual;
  TimeZoneDoPrograma().TimeZoneStr = "-02:00";
  TProcNFe proc;
  proc.PathNFe = (dir / "nfe.xml").string();
  proc.Versao = "4.00";
  proc.verAplic = "SP_NFE";
  proc.nProt = "1";
  proc.dhRecbto = Recebimento;
  ASSERT_TRUE(proc.GerarXML());
  EXPECT_NE(proc.XML_prot.find("<dhRecbto>2024-03-15T10:20:30-02:00</dhRecbto>"), std::string::npos);
}

TEST(TProcNFe, AssignCopiesTheValuesButNotTheGenerator) {
  TProcNFe origem;
  origem.tpAmb = TpcnTipoAmbiente::taHomologacao;
  origem.nProt = "135";
  origem.dhRecbto = Recebimento;
  origem.cStat = 100;
  origem.XML_prot = Prot;
  origem.Gerador.ArquivoFormatoXML = "da origem";
  TProcNFe destino;
  destino.Gerador.ArquivoFormatoXML = "do destino";
  // Differs from the source's default, so copying the generator's options would show up as a false
  // here, just as copying its output would replace "do destino".
  destino.Gerador.Opcoes.IdentarXML = true;
  destino.Assign(origem);
  EXPECT_EQ(destino.tpAmb, TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(destino.nProt, "135");
  EXPECT_EQ(destino.dhRecbto.Serial, Recebimento.Serial);
  EXPECT_EQ(destino.cStat, 100);
  EXPECT_EQ(destino.XML_prot, Prot);
  EXPECT_EQ(destino.Gerador.ArquivoFormatoXML, "do destino");
  EXPECT_TRUE(destino.Gerador.Opcoes.IdentarXML);
}

TEST(TProcNFe, AlertsFollowTheTemplateAndStayCleanOnReuse) {
  TProcNFe proc;
  proc.Gerador.Opcoes.FormatoAlerta = "%ID%: %MSG%";
  proc.XML_NFe = NFeAssinada;
  EXPECT_FALSE(proc.GerarXML());
  // The message itself has no final full stop; the one seen in the other tests belongs to the
  // default template.
  EXPECT_EQ(proc.Gerador.ListaDeAlertas, std::vector<std::string>{"XR06: Nenhum valor informado"});

  TProcNFe reusado;
  reusado.Versao = "4.00";
  reusado.XML_NFe = NFeAssinada;
  reusado.XML_prot = Prot;
  ASSERT_TRUE(reusado.GerarXML());
  // The document text survives the first call, so clearing the protocol alone keeps the second
  // call on the text route and yields exactly one alert.
  reusado.XML_prot.clear();
  EXPECT_FALSE(reusado.GerarXML());
  EXPECT_EQ(reusado.Gerador.ListaDeAlertas,
            std::vector<std::string>{"TAG: ID:XR06/PROTOCOLO(PROTOCOLO) - Nenhum valor informado."});
}

}  // namespace
