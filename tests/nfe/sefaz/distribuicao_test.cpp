// Document distribution: the request forms and the answer's documents named, listed and saved.
#include "nfe/sefaz/distribuicao.h"

#include <gtest/gtest.h>

#include "dfe/ssl.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/web_services.h"
#include "sefaz_fixture.h"
#include "support/sefaz_server.h"
#include "support/test_certificates.h"

namespace {

// Checks the request and the answer of document distribution. The first test builds the request
// alone, once for each query form; the others call the service against a local server whose script
// holds pairs of schema name and document text. The parsed documents are read from docZip and
// their file names from ListaArqs. A document that cannot be named or unpacked keeps its place in
// docZip but is absent from ListaArqs.
const std::string kNS = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
const std::string K = "35261212345678000195550010000001011123456787";

TEST(DistDFeInt, OneQueryFormWithItsFifteenDigits) {
  // Sets the three query fields together and leaves the choice of form to GerarXML; an empty
  // string means the field is not in use.
  auto pedido = [](const std::string &ult, const std::string &nsu, const std::string &chave, int uf = 35) {
    TDistDFeInt d("1.01", kNS, "nfeDadosMsg", "consChNFe", "chNFe", true);
    d.tpAmb = TpcnTipoAmbiente::taHomologacao;
    d.cUFAutor = uf;
    d.CNPJCPF = "12345678000195";
    d.ultNSU = ult;
    d.NSU = nsu;
    d.Chave = chave;
    d.GerarXML();
    return d.Gerador.ArquivoFormatoXML;
  };
  EXPECT_NE(pedido("1234", "", "").find("<distNSU><ultNSU>000000000001234</ultNSU></distNSU>"), std::string::npos);
  // NSU wins when ultNSU is given too. The value is one above the largest signed 32-bit integer,
  // so a conversion through a 32-bit int would spoil it.
  EXPECT_NE(pedido("1234", "2147483648", "").find("<consNSU><NSU>000002147483648</NSU></consNSU>"), std::string::npos);
  // Text that is not a number is sent as fifteen zeros instead of raising.
  EXPECT_NE(pedido("", "abc", "").find("<NSU>000000000000000</NSU>"), std::string::npos);
  EXPECT_NE(pedido("", "", K).find("<consChNFe><chNFe>" + K + "</chNFe></consChNFe>"), std::string::npos);
  // A UF code of 0 leaves the element out altogether.
  EXPECT_EQ(pedido("1", "", "", 0).find("cUFAutor"), std::string::npos);
  // Searching backwards from position 0 can match at the very start alone, so this fixes the
  // wrapper, the namespace and the order of the first elements. The 14-digit document is written
  // as a CNPJ.
  EXPECT_EQ(pedido("1", "", "").rfind("<nfeDadosMsg><distDFeInt " + kNS + " versao=\"1.01\"><tpAmb>2</tpAmb><cUFAutor>35"
                                       "</cUFAutor><CNPJ>12345678000195</CNPJ>",
                                       0),
            0u);
}

// The model is set to NF-e before the service parameters are loaded, in line with the model 55
// keys used here. The server is a member, so the component in the base outlives it.
struct Distribuicao : ComponenteDeTeste {
  Distribuicao() : Servidor(PastaSchemas()) {
    NFe.Configuracoes().Geral().SetModeloDF(TpcnModeloDF::moNFe);
    NFe.Configuracoes().WebServices().SetParams(Servidor.Tabela());
    NFe.CarregarParametrosServicos(false);
    NFe.SSL().SetCABundle(Certs().CaPem.string());
  }
  SefazServer Servidor;
};

// Only the key varies between calls. The name holds an escaped ampersand, so reading it back as
// "FORNECEDOR & FILHOS" shows that the text was unescaped.
std::string ResNFe(const std::string &chave) {
  return "<resNFe " + kNS + " versao=\"1.01\"><chNFe>" + chave + "</chNFe><CNPJ>11222333000181</CNPJ><xNome>FORNECEDOR "
         "&amp; FILHOS</xNome><IE>111111111119</IE><dhEmi>2026-12-10T09:00:00-03:00</dhEmi><tpNF>1</tpNF><vNF>150.00</vNF>"
         "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><dhRecbto>2026-12-10T09:01:00-03:00</dhRecbto><nProt>135260000000009"
         "</nProt><cSitNFe>1</cSitNFe></resNFe>";
}

TEST(Distribuicao, DocumentsAreNamedListedAndSavedByKind) {
  Distribuicao t;
  t.NFe.Configuracoes().Arquivos().SetSalvar(true);
  // Saving is on in general but off for events, which separates naming from writing: the event
  // below gets a name in the list and no file on disk.
  t.NFe.Configuracoes().Arquivos().SetSalvarEvento(false);
  t.Servidor.Script().Distribuidos = {
      {"resNFe_v1.01.xsd", ResNFe(K)},
      {"resEvento_v1.01.xsd", "<resEvento " + kNS + " versao=\"1.01\"><cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ><chNFe>" +
                                  K + "</chNFe><dhEvento>2026-12-11T10:00:00-03:00</dhEvento><tpEvento>210200</tpEvento>"
                                  "<nSeqEvento>1</nSeqEvento><xEvento>Confirmacao da Operacao</xEvento><dhRecbto>"
                                  "2026-12-11T10:00:01-03:00</dhRecbto><nProt>135260000000010</nProt></resEvento>"},
      {"resNFe_v1.01.xsd", ResNFe("123")},
  };
  EXPECT_TRUE(t.NFe.DistribuicaoDFePorUltNSU(35, "12345678000195", "0"));
  TDistribuicaoDFe &s = t.NFe.WebServices().DistribuicaoDFe();
  const SefazRequest req = t.Servidor.Requests().back();
  EXPECT_EQ(req.Root, "distDFeInt");
  EXPECT_EQ(req.SchemaError, "");
  EXPECT_FALSE(req.HasHeader) << "never a SOAP header";
  EXPECT_EQ(req.BodyElement, "nfeDadosMsg");

  TRetDistDFeInt &r = s.retDistDFeInt();
  EXPECT_EQ(r.cStat, 138);
  ASSERT_EQ(r.docZip.Count(), 3);
  EXPECT_EQ(r.docZip[0].schema, TSchemaDFe::schresNFe);
  EXPECT_EQ(r.docZip[0].resDFe.xNome, "FORNECEDOR & FILHOS");
  EXPECT_EQ(r.docZip[1].resEvento.tpEvento, TpcnTpEvento::teManifDestConfirmacao);
  ASSERT_EQ(s.ListaArqs().size(), 2u) << "the key that is not 44 digits gets no name";
  EXPECT_EQ(std::filesystem::path(s.ListaArqs()[0]).filename().string(), K + "-resNFe.xml");
  // The name joins the event type 210200, the key, and sequence 1 as two digits, 01, before the
  // suffix.
  EXPECT_EQ(std::filesystem::path(s.ListaArqs()[1]).filename().string(), "210200" + K + "01-resEventoNFe.xml");
  EXPECT_TRUE(std::filesystem::exists(s.ListaArqs()[0]));
  EXPECT_FALSE(std::filesystem::exists(s.ListaArqs()[1])) << "events are saved only with SalvarEvento";
  EXPECT_EQ(r.docZip[2].NomeArq, "");

  // The same service object is used again, so the names of the previous call must be gone when the
  // answer brings no documents.
  t.Servidor.Script().Distribuidos.clear();
  EXPECT_TRUE(t.NFe.DistribuicaoDFePorNSU(35, "12345678000195", "5"));
  EXPECT_EQ(s.retDistDFeInt().cStat, 137);
  EXPECT_TRUE(s.ListaArqs().empty());

  // The content is a valid summary and just the schema name is unknown, so the error shows that
  // the name decides how a document is read, not its root element.
  t.Servidor.Script().Distribuidos = {{"desconhecido_v1.00.xsd", ResNFe(K)}};
  EXPECT_NE(MensagemDe([&] { t.NFe.DistribuicaoDFePorChaveNFe(35, "12345678000195", K); }).find("desconhecido"),
            std::string::npos);
}

TEST(Distribuicao, ADocumentTooLargeOnceUnpackedIsRefusedByItsNSUAndTheOthersRead) {
  Distribuicao t;
  // Still 44 digits, as naming requires, but with another last digit, so the two summaries cannot
  // share a file name.
  const std::string K2 = K.substr(0, 43) + "0";
  // Blanks pack a thousandfold: a few kilobytes in the reply, 5 MB once unpacked.
  t.Servidor.Script().Distribuidos = {
      {"resNFe_v1.01.xsd", ResNFe(K)},
      {"resNFe_v1.01.xsd", "<resNFe " + kNS + " versao=\"1.01\"><xNome>" + std::string(5 << 20, ' ') + "</xNome></resNFe>"},
      {"resNFe_v1.01.xsd", ResNFe(K2)},
  };
  // The call still succeeds: one refused document does not fail the whole answer.
  EXPECT_TRUE(t.NFe.DistribuicaoDFePorUltNSU(35, "12345678000195", "0"));
  TDistribuicaoDFe &s = t.NFe.WebServices().DistribuicaoDFe();
  TRetDistDFeInt &r = s.retDistDFeInt();
  // The refused entry stays at index 1 with its XML empty and its error filled, so the count
  // remains three.
  ASSERT_EQ(r.docZip.Count(), 3);
  EXPECT_EQ(r.docZip[1].XML, "");
  EXPECT_EQ(r.docZip[1].NomeArq, "");
  EXPECT_NE(r.docZip[1].Erro.find("NSU 000000000000002"), std::string::npos) << r.docZip[1].Erro;
  EXPECT_NE(s.Msg().find(r.docZip[1].Erro), std::string::npos) << s.Msg();
  EXPECT_EQ(r.docZip[2].resDFe.chDFe, K2);
  // The two lists do not run in parallel: with the second document skipped, name 1 belongs to
  // docZip[2].
  ASSERT_EQ(s.ListaArqs().size(), 2u);
  EXPECT_EQ(std::filesystem::path(s.ListaArqs()[1]).filename().string(), K2 + "-resNFe.xml");
}

}  // namespace
