// Number-range voiding: the request and its Id, reading back, and the service against the stand-in (102, 563).
#include "nfe/sefaz/inut_nfe.h"

#include <gtest/gtest.h>

#include "dfe/dfe_text.h"
#include "dfe/ssl.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/web_services.h"
#include "sefaz_fixture.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"

namespace {

TEST(InutNFe, IdYearDocumentAndEscapedJustification) {
  TinutNFe i;
  i.tpAmb = TpcnTipoAmbiente::taHomologacao;
  i.cUF = 35;
  i.ano = 2024;
  i.CNPJ = "12.345.678/0001-95";
  i.modelo = 65;
  i.serie = 1;
  i.nNFIni = 10;
  i.nNFFin = 12;
  i.xJust = "Numeros pulados & <erro> no sistema";
  i.Versao = "4.00";
  const std::string x = i.GerarXML();
  // The Id is "ID" plus 35, year 24, CNPJ 12345678000195, model 65, series 001, then 000000010 and
  // 000000012, both padded to nine digits.
  EXPECT_EQ(i.ID, "ID35241234567800019565001000000010000000012");
  // GerarXML writes the two-digit year back into the object: 2024 becomes 24. The second call
  // below starts from 24 and must leave it so.
  EXPECT_EQ(i.ano, 24);
  EXPECT_NE(x.find("<ano>24</ano><CNPJ>12345678000195</CNPJ><mod>65</mod><serie>1</serie><nNFIni>10</nNFIni>"
                   "<nNFFin>12</nNFFin><xJust>Numeros pulados &amp; &lt;erro&gt; no sistema</xJust>"),
            std::string::npos)
      << x;
  i.GerarXML();
  EXPECT_EQ(i.ID, "ID35241234567800019565001000000010000000012") << "the second call builds the same Id";

  TinutNFe mt;
  mt.cUF = 51;
  mt.ano = 24;
  mt.CNPJ = "123.456.789-09";
  EXPECT_NE(mt.GerarXML().find("<CPF>12345678909</CPF>"), std::string::npos);
  // Position 6 follows "ID", state and year (2+2+2). The 11-digit CPF fills the 14 places with
  // three zeros in front.
  EXPECT_EQ(mt.ID.substr(6, 14), "00012345678909");
  // The same data with state 35 keeps the CNPJ tag even for 11 digits and does not pad, so the Id
  // is 14-11=3 characters shorter.
  TinutNFe sp = mt;
  sp.cUF = 35;
  EXPECT_NE(sp.GerarXML().find("<CNPJ>12345678909</CNPJ>"), std::string::npos);
  EXPECT_EQ(sp.ID.size(), mt.ID.size() - 3);
}

struct Inutilizacao : ComponenteDeTeste {
  Inutilizacao() : Servidor(PastaSchemas()) {
    NFe.Configuracoes().WebServices().SetParams(Servidor.Tabela());
    NFe.CarregarParametrosServicos(false);
    NFe.SSL().SetCABundle(Certs().CaPem.string());
    NFe.Configuracoes().Arquivos().SetSalvar(true);
  }
  SefazServer Servidor;
};

TEST(Inutilizacao, VoidedRangeKeepsAValidProcessedVoidingAndItsFile) {
  Inutilizacao t;
  EXPECT_TRUE(t.NFe.Inutilizar("12.345.678/0001-95", "Numeracao pulada por falha do sistema", 2026, 1, 10, 12));
  TNFeInutilizacao &s = t.NFe.WebServices().Inutilizacao();
  EXPECT_EQ(s.cStat, 102);
  EXPECT_EQ(s.Protocolo.size(), 15u);
  const SefazRequest req = t.Servidor.Requests().back();
  EXPECT_EQ(req.Root, "inutNFe");
  EXPECT_EQ(req.SchemaError, "");
  EXPECT_TRUE(req.SignaturesOk);
  std::string erro;
  // The stored text joins the signed request and its answer, and has to satisfy the schema of the
  // processed voiding, not just that of the request.
  EXPECT_TRUE(SefazServer::ValidarContraSchema(PastaSchemas() / "procInutNFe_v4.00.xsd", s.XML_ProcInutNFe(), erro)) << erro;
  // The digits of the Id, without its "ID" prefix, make the file name.
  EXPECT_EQ(std::filesystem::path(s.NomeArquivo).filename().string(), SomenteDigitosDFe(s.ID) + "-procInutNFe.xml");
  EXPECT_EQ(testsupport::ReadFile(s.NomeArquivo), s.XML_ProcInutNFe());

  // A new object filled from the saved file shows that Id, range, signature and answer can be
  // recovered from disk alone.
  TinutNFe lido;
  ASSERT_TRUE(lido.LerXML(s.NomeArquivo));
  EXPECT_EQ(lido.ID, s.ID);
  EXPECT_EQ(lido.nNFFin, 12);
  EXPECT_FALSE(lido.signature.DigestValue.empty());
  EXPECT_EQ(lido.RetInutNFe.cStat, 102);
  EXPECT_EQ(lido.RetInutNFe.nProt, s.Protocolo);
}

TEST(Inutilizacao, SameRangeAgainKeepsTheXmlButFails) {
  Inutilizacao t;
  t.Servidor.Script().InutilizacaoCStat = 563;
  // The call raises, yet the checks below still find the refusal's code, a schema-valid XML and
  // its file. The year given as 26 is taken just as 2026 is in the test above.
  EXPECT_NE(MensagemDe([&] { t.NFe.Inutilizar("12345678000195", "Numeracao pulada por falha do sistema", 26, 1, 10, 12); }),
            "");
  TNFeInutilizacao &s = t.NFe.WebServices().Inutilizacao();
  EXPECT_EQ(s.cStat, 563);
  EXPECT_FALSE(s.XML_ProcInutNFe().empty());
  EXPECT_TRUE(std::filesystem::exists(s.NomeArquivo));
  std::string erro;
  EXPECT_TRUE(SefazServer::ValidarContraSchema(PastaSchemas() / "procInutNFe_v4.00.xsd", s.XML_ProcInutNFe(), erro)) << erro;
}

TEST(Inutilizacao, BadInputIsRefusedBeforeAnyRequest) {
  Inutilizacao t;
  // The base 123456780001 has the check digits 95, not 00. The message shows the number already
  // stripped of punctuation.
  EXPECT_EQ(MensagemDe([&] { t.NFe.Inutilizar("12.345.678/0001-00", "Numeracao pulada por falha", 26, 1, 1, 2); }),
            "CNPJ: 12345678000100, inválido.");
  // The text is 16 characters long with its outer spaces and 12 without them, so the minimum of 15
  // is counted after trimming.
  EXPECT_EQ(MensagemDe([&] { t.NFe.Inutilizar("12345678000195", "  curta demais  ", 26, 1, 1, 2); }),
            "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres");
  EXPECT_EQ(MensagemDe([&] { t.NFe.Inutilizar("12345678000195", "", 26, 1, 1, 2); }),
            "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  // The justification has exactly 15 characters and passes, so the error that comes up is the one
  // about the model.
  EXPECT_EQ(MensagemDe([&] { t.NFe.WebServices().Inutiliza("12345678000195", "quinze caracter", 26, 59, 1, 1, 2); }),
            "Modelo Inválido: 59");
  EXPECT_TRUE(t.Servidor.Requests().empty());
}

}  // namespace
