// The request writers and reply readers of the document services, and the event model and reply reader.
#include "nfe/sefaz/mensagens_nfe.h"

#include <gtest/gtest.h>

#include "nfe/sefaz/evento_nfe.h"
#include "platform/time_zone.h"
#include "support/test_paths.h"

namespace {

const std::string kNS = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
// The leading 35 is the state, which the event model below must read as the authority and the
// protocol writer must use for the time offset.
const std::string kChave = "35261212345678000195650010000001011123456785";

TEST(Mensagens, StatusRequestAndPrefixedReply) {
  // The last argument decides whether cUF is written; semUF below passes false and the tag
  // disappears.
  TConsStatServ c("4.00", kNS, "", true);
  c.tpAmb = TpcnTipoAmbiente::taHomologacao;
  c.cUF = 35;
  EXPECT_EQ(c.GerarXML(), "<consStatServ " + kNS + " versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ>"
                          "</consStatServ>");
  TConsStatServ semUF("4.00", kNS, "", false);
  EXPECT_EQ(semUF.GerarXML().find("<cUF>"), std::string::npos);

  TRetConsStatServ r;
  // The reply puts its tags under the prefix "n:", so the reader has to find fields whatever
  // prefix they carry. tMed and dhRetorno are left out to show that absent fields read as zero.
  r.XmlRetorno = "<n:retConsStatServ xmlns:n=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><n:tpAmb>2</n:tpAmb>"
                 "<n:verAplic>SP</n:verAplic><n:cStat>107</n:cStat><n:xMotivo>Servico em Operacao</n:xMotivo>"
                 "<n:cUF>35</n:cUF><n:dhRecbto>2026-12-15T10:00:00-03:00</n:dhRecbto></n:retConsStatServ>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.versao, "4.00");
  EXPECT_EQ(r.cStat, 107);
  EXPECT_EQ(r.tpAmb, TVUDiTipoAmbiente::taHomologacao);
  EXPECT_EQ(r.tMed, 0);
  EXPECT_EQ(r.dhRetorno.Serial, 0);
  TRetConsStatServ vazio;
  // Empty and malformed replies return false and raise nothing, so the caller must look at the
  // result.
  EXPECT_FALSE(vazio.LerXml());
  vazio.XmlRetorno = "nao e xml";
  EXPECT_FALSE(vazio.LerXml());
}

TEST(Mensagens, SituationAndReceiptRequests) {
  TConsSitNFe s;
  s.tpAmb = TpcnTipoAmbiente::taHomologacao;
  s.chNFe = kChave;
  s.Versao = "4.00";
  EXPECT_EQ(s.GerarXML(), "<consSitNFe " + kNS + " versao=\"4.00\"><tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" +
                              kChave + "</chNFe></consSitNFe>");
  EXPECT_EQ(s.ObterNomeArquivo(), kChave + "-ped-sit.xml");

  TConsReciDFe r("4.00", "NFe", kNS);
  r.tpAmb = TpcnTipoAmbiente::taHomologacao;
  r.nRec = "351200000000001";
  EXPECT_TRUE(r.GerarXML());
  // Copied before the second call, because GerarXML rebuilds the text in the same generator, and
  // without a reset there the second text would follow the first.
  const std::string primeiro = r.Gerador.ArquivoFormatoXML;
  EXPECT_EQ(primeiro, "<consReciNFe " + kNS + " versao=\"4.00\"><tpAmb>2</tpAmb><nRec>351200000000001</nRec></consReciNFe>");
  EXPECT_TRUE(r.GerarXML());
  EXPECT_EQ(r.Gerador.ArquivoFormatoXML, primeiro) << "not doubled";
  // Fourteen digits, one short of a valid receipt. The request is still built with the value as
  // given; the false result and the entry in ListaDeAlertas report the problem.
  r.nRec = "35120000000000";
  EXPECT_FALSE(r.GerarXML());
  // Guards the [0] on the next line.
  ASSERT_FALSE(r.Gerador.ListaDeAlertas.empty());
  EXPECT_NE(r.Gerador.ListaDeAlertas[0].find("BP04/nRec"), std::string::npos);
  EXPECT_NE(r.Gerador.ArquivoFormatoXML.find("<nRec>35120000000000</nRec>"), std::string::npos);
}

TEST(Mensagens, ProtocolFromTheFieldsEscapesAndTakesTheKeysStateForSvrs) {
  // This setting belongs to the whole program. The last line of the test puts the defaults back,
  // so that later tests do not inherit this mode.
  TimeZoneDoPrograma().ModoDeteccao = TTimeZoneModoDeteccao::tzPCN;
  TProcDFe p("4.00", "NFe", "nfeProc", kNS);
  p.XML_DFe.clear();
  p.PathDFe = "";
  // Composing only: both texts given, no file is touched.
  p.XML_DFe = "<?xml version=\"1.0\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>";
  p.XML_prot = "<protNFe versao=\"4.00\"/>";
  // The XML declaration in front of the document is dropped, since a declaration may stand only at
  // the start of a text and the document is now nested inside nfeProc.
  EXPECT_EQ(p.GerarXML(), "<nfeProc " + kNS + " versao=\"4.00\"><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                          "<infNFe/></NFe><protNFe versao=\"4.00\"/></nfeProc>");
  // From the fields: the document file gives the key; a "SV" application takes the key's state for the offset.
  testsupport::TempDir dir;
  // This file is the source of the key for the protocol built from the fields: the Id "NFe3526..."
  // gives chNFe.
  testsupport::WriteFile(dir / "nfe.xml", "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe" + kChave +
                                              "\" versao=\"4.00\"/></NFe>");
  TProcDFe f("4.00", "NFe", "nfeProc", kNS);
  f.PathDFe = (dir / "nfe.xml").string();
  f.verAplic = "SVRS202612";
  // The points are removed before use: 135.260.000.000.001 becomes 135260000000001 in the infProt
  // Id.
  f.nProt = "135.260.000.000.001";
  f.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 10, 0, 0);
  f.cStat = 100;
  f.xMotivo = "Autorizado A & B";
  const std::string proc = f.GerarXML();
  // tpAmb was not set and comes out as 1. The date was given without an offset; -03:00 comes from
  // state 35 at the start of the key.
  EXPECT_NE(proc.find("<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>1</tpAmb><verAplic>SVRS202612"
                      "</verAplic><chNFe>" + kChave + "</chNFe><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto>"),
            std::string::npos)
      << proc;
  // The ampersand is escaped, and cMsg and xMsg are written even though nothing was assigned to
  // them.
  EXPECT_NE(proc.find("<xMotivo>Autorizado A &amp; B</xMotivo><cMsg>0</cMsg><xMsg></xMsg>"), std::string::npos) << proc;
  TProcDFe semArquivo("4.00", "NFe", "nfeProc", kNS);
  semArquivo.PathDFe = "/nao/existe.xml";
  // With no texts and no readable document the writer raises, as it has nowhere to take the
  // document from.
  EXPECT_THROW(semArquivo.GerarXML(), Exception);
  TimeZoneDoPrograma() = TTimeZoneConf{};
}

TEST(Mensagens, BatchReplyWithAndWithoutReceipt) {
  TretEnvDFe r;
  r.XmlRetorno = "<retEnviNFe " + kNS + " versao=\"4.00\"><tpAmb>2</tpAmb><verAplic>SP</verAplic><cStat>103</cStat>"
                 "<xMotivo>Lote recebido</xMotivo><cUF>35</cUF><dhRecbto>2026-12-15T10:00:00-03:00</dhRecbto><infRec>"
                 "<nRec>351200000000001</nRec><tMed>2</tMed></infRec></retEnviNFe>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.cStat, 103);
  EXPECT_EQ(r.infRec.nRec, "351200000000001");
  EXPECT_EQ(r.infRec.tMed, 2);
  TretEnvDFe s;
  // A refusal without infRec is still a reply that was read, so LerXml returns true and the empty
  // nRec tells that there is no receipt.
  s.XmlRetorno = "<retEnviNFe " + kNS + " versao=\"4.00\"><cStat>225</cStat></retEnviNFe>";
  EXPECT_TRUE(s.LerXml());
  EXPECT_EQ(s.infRec.nRec, "");
}

TEST(Mensagens, SituationReplyKeepsThePreviousProtocolAndReplacesTheEvents) {
  TRetConsSitNFe r("4.00");
  // Two protocol numbers again: the one ending in 1 sits in the event's details and the one ending
  // in 2 in the answer. The text has no Signature, which the digest check below relies on.
  const std::string evento = "<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID110111" + kChave +
                             "01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chNFe>" + kChave +
                             "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versao=\"1.00\">"
                             "<nProt>135260000000001</nProt><xJust>erro</xJust></detEvento></infEvento></evento><retEvento "
                             "versao=\"1.00\"><infEvento><cStat>135</cStat><tpEvento>110111</tpEvento><nProt>"
                             "135260000000002</nProt></infEvento></retEvento></procEventoNFe>";
  // The outer cStat 101 speaks of the document's present state and the inner 100 of its protocol;
  // the checks make sure that the two are not mixed up. The same event appears twice, and equal
  // events are not merged.
  r.XmlRetorno = "<retConsSitNFe " + kNS + " versao=\"4.00\"><cStat>101</cStat><protNFe versao=\"4.00\"><infProt>"
                 "<chNFe>" + kChave + "</chNFe><nProt>135260000000001</nProt><cStat>100</cStat></infProt></protNFe>" +
                 evento + evento + "</retConsSitNFe>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.protNFe.cStat, 100);
  ASSERT_EQ(r.procEventoNFe->Count(), 2);
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.procEventoNFe->Count(), 2) << "replaced, not added";
  const TRetEventoNFe &e = (*r.procEventoNFe)[0].RetEventoNFe;
  EXPECT_EQ(e.InfEvento.detEvento.nProt, "135260000000001");
  EXPECT_EQ(e.retEvento[0].RetInfEvento.nProt, "135260000000002");
  EXPECT_TRUE(e.signature.DigestValue.empty());

  // The same object reads a second reply. The event list is emptied, while protNFe keeps what the
  // first reply left, so after a reuse that protocol does not prove that the last reply carried
  // one.
  r.XmlRetorno = "<retConsSitNFe " + kNS + " versao=\"4.00\"><cStat>217</cStat></retConsSitNFe>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.protNFe.nProt, "135260000000001") << "a reply without protNFe keeps the earlier one";
  EXPECT_EQ(r.retCancNFe.cStat, 0);
  EXPECT_EQ(r.procEventoNFe->Count(), 0);
}

TEST(Eventos, ModelRulesAndBatchReply) {
  TInfEvento e;
  // Without a key there is no state to take, so the authority is 0. With a key it is the first two
  // digits, 35, and a value set explicitly, such as 91, wins over both.
  EXPECT_EQ(e.cOrgao(), 0);
  e.chNFe = kChave;
  EXPECT_EQ(e.cOrgao(), 35);
  e.SetcOrgao(91);
  EXPECT_EQ(e.cOrgao(), 91);
  EXPECT_EQ(e.DescEvento(), "");
  EXPECT_EQ(TInfEvento::DescricaoTipoEvento(TpcnTpEvento::teNaoMapeado), "Não Definido");
  // An event whose type was not chosen yields this marker instead of an event code, together with
  // an empty description.
  EXPECT_EQ(e.TipoEvento(), "-99999");
  e.tpEvento = TpcnTpEvento::teCCe;
  EXPECT_EQ(e.TipoEvento(), "110110");
  EXPECT_EQ(e.DescEvento(), "Carta de Correcao");
  TDetEvento d;
  EXPECT_EQ(d.xCondUso(), "");
  // Setting an empty text is what brings in the standard 525-byte condition text; an object left
  // alone stays empty, and other text is kept as given.
  d.SetxCondUso("");
  EXPECT_EQ(d.xCondUso().size(), 525u);
  d.SetxCondUso("outra");
  EXPECT_EQ(d.xCondUso(), "outra");

  TRetEventoNFe r;
  // The first event uses CPFDest and three chNFePend elements, the second has a cStat alone. The
  // checks show that the CPF lands in CNPJDest, that repeated elements form a list, and that the
  // events keep separate answers.
  r.XmlRetorno = "<retEnvEvento " + kNS + " versao=\"1.00\"><idLote>12</idLote><tpAmb>2</tpAmb><cOrgao>35</cOrgao>"
                 "<cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo><retEvento versao=\"1.00\"><infEvento>"
                 "<cStat>135</cStat><chNFe>" + kChave + "</chNFe><CPFDest>12345678909</CPFDest><chNFePend>" + kChave +
                 "</chNFePend><chNFePend>" + kChave + "</chNFePend><chNFePend>" + kChave +
                 "</chNFePend></infEvento></retEvento><retEvento versao=\"1.00\"><infEvento><cStat>573</cStat>"
                 "</infEvento></retEvento></retEnvEvento>";
  EXPECT_TRUE(r.LerXml());
  EXPECT_EQ(r.idLote, 12);
  EXPECT_EQ(r.cStat, 128);
  ASSERT_EQ(r.retEvento.Count(), 2);
  EXPECT_EQ(r.retEvento[0].RetInfEvento.CNPJDest, "12345678909");
  EXPECT_EQ(r.retEvento[0].RetInfEvento.chNFePend.Count(), 3);
  EXPECT_EQ(r.retEvento[1].RetInfEvento.cStat, 573);
  // rfind with position 0 tests for a prefix: the stored XML begins at this event's own infEvento,
  // not at the batch envelope.
  EXPECT_EQ(r.retEvento[1].RetInfEvento.XML.rfind("<infEvento>", 0), 0u);
  TRetEventoNFe vazio;
  EXPECT_FALSE(vazio.LerXml());
}

}  // namespace
