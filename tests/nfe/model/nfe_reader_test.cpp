// The NF-e reader: frame, header, items and taxes, closing groups and protocol, refusals of bad texts.
#include "nfe/model/nfe_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "dfe/dfe_exception.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/model/nfe_writer.h"
#include "support/test_paths.h"

namespace {

const std::string Chave = "35261211222333000181550010000001231123456786";

// An NF-e of the given layout around the given content of infNFe; `depois` follows infNFe.
std::string Documento(const std::string &conteudo, const std::string &versao = "4.00", const std::string &depois = "") {
  return "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"" + versao + "\" Id=\"NFe" + Chave +
         "\">" + conteudo + "</infNFe>" + depois + "</NFe>";
}

// One item around the given content of det, followed by the total that closes the items.
std::string ComItem(const std::string &det, const std::string &versao = "4.00") {
  return Documento("<det nItem=\"1\">" + det + "</det><total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>", versao);
}

void Ler(TNFe &nfe, const std::string &xml) {
  TNFeR leitor(&nfe);
  leitor.Leitor.Arquivo = xml;
  ASSERT_TRUE(leitor.LerXml());
}

// The message of what reading the text raises; empty when it reads.
std::string Falha(const std::string &xml) {
  TNFe nfe;
  TNFeR leitor(&nfe);
  leitor.Leitor.Arquivo = xml;
  try {
    leitor.LerXml();
  } catch (const Exception &e) {
    return e.Message();
  }
  return "";
}

DfeDateTime Data(int a, int m, int d, int h = 0, int n = 0, int s = 0) { return DfeDateTime::Encode(a, m, d, h, n, s); }
Currency C(const char *texto) { return *Currency::ParseDot(texto); }

// ---------------------------------------------------------------- frame

TEST(TNFeRFrame, IdAndVersionRefusals) {
  struct Caso {
    const char *nome;
    std::string xml;
    std::string mensagem;
  } casos[] = {
      {"Id of letters only", "<NFe><infNFe versao=\"4.00\" Id=\"NFe\"><ide/></infNFe></NFe>",
       "Não encontrei o atributo: Id"},
      {"no Id", "<NFe><infNFe versao=\"4.00\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id"},
      {"no infNFe", "<NFe><ide/></NFe>", "Não encontrei o atributo: Id"},
      {"no versao", "<NFe><infNFe Id=\"NFe" + Chave + "\"/></NFe>", "Não encontrei o atributo: versao"},
      {"versao not a number", "<NFe><infNFe versao=\"quatro\" Id=\"NFe" + Chave + "\"/></NFe>",
       "Não encontrei o atributo: versao"},
  };
  for (const auto &c : casos) EXPECT_EQ(Falha(c.xml), c.mensagem) << c.nome;
  // The Id of another element (the protocol's) does not stand in for the document's.
  EXPECT_EQ(Falha("<nfeProc><NFe><infNFe versao=\"4.00\"/></NFe><protNFe><infProt Id=\"ID135\"/></protNFe></nfeProc>"),
            "Não encontrei o atributo: Id");
}

TEST(TNFeRFrame, IdKeptAndVersionWithDecimalComma) {
  TNFe nfe;
  Ler(nfe, Documento("", "4,00"));
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + Chave);
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);
  TNFe semId;
  TNFeR leitor(&semId);
  leitor.Leitor.Arquivo = "<NFe><infNFe versao=\"4.00\" Id=\"NFe\"/></NFe>";
  EXPECT_THROW(leitor.LerXml(), EVUDiDFeException);
  EXPECT_EQ(semId.infNFe.ID, "NFe");
}

// Texts that are not one well-formed element are refused before anything is read.
TEST(TNFeRFrame, MalformedTextsRefused) {
  const std::string bom = Documento("<ide><cUF>35</cUF></ide>");
  struct Caso {
    const char *nome;
    std::string xml;
  } casos[] = {
      {"empty", ""},
      {"blanks only", "  \r\n "},
      {"crossed tags", Documento("<ide><cUF>35</ide></cUF>")},
      {"end tag without start", Documento("</ide>")},
      {"unclosed element", Documento("<ide><cUF>35</cUF>")},
      {"text after the root", Documento("") + "lixo"},
      {"two roots", Documento("") + Documento("")},
      {"bare less-than in text", Documento("<ide><natOp>A < B</natOp></ide>")},
      {"attribute without quotes", "<NFe><infNFe versao=4.00 Id=\"NFe1\"/></NFe>"},
      {"attribute without value", "<NFe><infNFe versao Id=\"NFe1\"/></NFe>"},
      {"unterminated comment", "<!-- " + Documento("")},
      {"unterminated CDATA", Documento("<infNFeSupl><qrCode><![CDATA[http://x</qrCode></infNFeSupl>")},
      {"document type with an external entity",
       "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" +
           Documento("<ide><natOp>&x;</natOp></ide>")},
      {"document type alone", "<!DOCTYPE NFe>" + Documento("")},
  };
  for (const auto &c : casos) {
    TNFe nfe;
    nfe.Ide.natOp = "ANTES";
    TNFeR leitor(&nfe);
    leitor.Leitor.Arquivo = c.xml;
    try {
      leitor.LerXml();
      ADD_FAILURE() << c.nome << ": read";
    } catch (const EVUDiDFeException &e) {
      EXPECT_EQ(std::string(e.what()).rfind("XML inválido: ", 0), 0u) << c.nome << ": " << e.what();
    }
    EXPECT_EQ(nfe.Ide.natOp, "ANTES") << c.nome;
    EXPECT_EQ(nfe.infNFe.ID, "") << c.nome;
  }
  // A byte-order mark, a declaration, comments and blanks around the root are fine.
  TNFe nfe;
  Ler(nfe, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- x -->" + bom + "\r\n");
  EXPECT_EQ(nfe.Ide.cUF, 35);
}

// ---------------------------------------------------------------- header

TEST(TNFeRHeader, IdeOfLayout4) {
  TNFe nfe;
  nfe.Ide.hSaiEnt = Data(1899, 12, 30, 8, 0, 0);
  Ler(nfe, Documento("<ide><cUF>35</cUF><cNF>00001234</cNF><natOp>VENDA &amp; TROCA</natOp><indPag>0</indPag>"
                     "<mod>55</mod><serie>1</serie><nNF>123</nNF><dhEmi>2026-12-15T10:30:00-03:00</dhEmi>"
                     "<dhSaiEnt>2026-12-16T08:00:05-03:00</dhSaiEnt><dEmi>2000-01-01</dEmi><tpNF>1</tpNF>"
                     "<idDest>2</idDest><cMunFG>3550308</cMunFG><tpImp>1</tpImp><tpEmis>9</tpEmis><cDV>6</cDV>"
                     "<tpAmb>2</tpAmb><finNFe>4</finNFe><indFinal>1</indFinal><indPres>2</indPres>"
                     "<indIntermed>1</indIntermed><procEmi>0</procEmi><verProc>PDV 1.0</verProc>"
                     "<dhCont>2026-12-15T09:00:00-03:00</dhCont><xJust>SEM INTERNET</xJust></ide>"));
  const TIde &ide = nfe.Ide;
  EXPECT_EQ(ide.cUF, 35);
  EXPECT_EQ(ide.cNF, 1234);
  EXPECT_EQ(ide.natOp, "VENDA & TROCA");
  EXPECT_EQ(ide.indPag, TpcnIndicadorPagamento::ipVista);
  EXPECT_EQ(ide.modelo, 55);
  EXPECT_EQ(ide.serie, 1);
  EXPECT_EQ(ide.nNF, 123);
  EXPECT_EQ(ide.dEmi, Data(2026, 12, 15, 10, 30, 0));  // the clock time as written, offset dropped
  EXPECT_EQ(ide.dSaiEnt, Data(2026, 12, 16, 8, 0, 5));
  EXPECT_EQ(ide.hSaiEnt, Data(1899, 12, 30, 8, 0, 0));  // untouched from 3.00 on
  EXPECT_EQ(ide.tpNF, TpcnTipoNFe::tnSaida);
  EXPECT_EQ(ide.idDest, TpcnDestinoOperacao::doInterestadual);
  EXPECT_EQ(ide.cMunFG, 3550308);
  EXPECT_EQ(ide.tpImp, TpcnTipoImpressao::tiRetrato);
  EXPECT_EQ(ide.tpEmis, TpcnTipoEmissao::teOffLine);
  EXPECT_EQ(ide.cDV, 6);
  EXPECT_EQ(ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(ide.finNFe, TpcnFinalidadeNFe::fnDevolucao);
  EXPECT_EQ(ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
  EXPECT_EQ(ide.indPres, TpcnPresencaComprador::pcInternet);
  EXPECT_EQ(ide.indIntermed, TindIntermed::iiOperacaoComIntermediador);
  EXPECT_EQ(ide.procEmi, TpcnProcessoEmissao::peAplicativoContribuinte);
  EXPECT_EQ(ide.verProc, "PDV 1.0");
  EXPECT_EQ(ide.dhCont, Data(2026, 12, 15, 9, 0, 0));
  EXPECT_EQ(ide.xJust, "SEM INTERNET");
}

TEST(TNFeRHeader, IdeOfLayout2AndVersionSwitches) {
  TNFe nfe;
  nfe.Ide.idDest = TpcnDestinoOperacao::doExterior;
  nfe.Ide.indFinal = TpcnConsumidorFinal::cfConsumidorFinal;
  nfe.Dest.IM = "ANTES";
  Ler(nfe, Documento("<ide><dEmi>2010-05-04</dEmi><dSaiEnt>2010-05-05</dSaiEnt><hSaiEnt>14:15:16</hSaiEnt>"
                     "<dhEmi>2026-01-01T00:00:00-03:00</dhEmi><idDest>2</idDest><indFinal>0</indFinal></ide>"
                     "<dest><CPF>12345678909</CPF><idEstrangeiro>X1</idEstrangeiro><indIEDest>9</indIEDest>"
                     "<IM>123</IM></dest>",
                     "2.00"));
  EXPECT_EQ(nfe.Ide.dEmi, Data(2010, 5, 4));
  EXPECT_EQ(nfe.Ide.dSaiEnt, Data(2010, 5, 5));
  EXPECT_EQ(nfe.Ide.hSaiEnt, Data(1899, 12, 30, 14, 15, 16));
  EXPECT_EQ(nfe.Ide.idDest, TpcnDestinoOperacao::doExterior);
  EXPECT_EQ(nfe.Ide.indFinal, TpcnConsumidorFinal::cfConsumidorFinal);
  EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.Dest.idEstrangeiro, "");
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inContribuinte);
  EXPECT_EQ(nfe.Dest.IM, "ANTES");

  TNFe v310;
  Ler(v310, Documento("<ide><indIntermed>1</indIntermed></ide>", "3.10"));
  EXPECT_EQ(v310.Ide.indIntermed, TindIntermed::iiSemOperacao);
}

TEST(TNFeRHeader, CodeOfTheKeyAbsentOrZeroIsMinusTwo) {
  for (const char *ide : {"<ide><cNF>0</cNF></ide>", "<ide><cUF>35</cUF></ide>"}) {
    TNFe nfe;
    Ler(nfe, Documento(ide));
    EXPECT_EQ(nfe.Ide.cNF, -2) << ide;
  }
}

TEST(TNFeRHeader, ReferencedDocumentsOfEachKind) {
  TNFe nfe;
  nfe.Ide.NFref.New()->refNFe = "ANTIGA";
  Ler(nfe, Documento("<ide><cUF>35</cUF>"
                     "<NFref><refNFe>" + Chave + "</refNFe></NFref>"
                     "<NFref><refNF><cUF>35</cUF><AAMM>2412</AAMM><CNPJ>11222333000181</CNPJ><mod>01</mod>"
                     "<serie>2</serie><nNF>77</nNF></refNF></NFref>"
                     "<NFref><refNFP><cUF>31</cUF><AAMM>2501</AAMM><CPF>12345678909</CPF><IE>ISENTO</IE>"
                     "<mod>04</mod><serie>0</serie><nNF>8</nNF></refNFP></NFref>"
                     "<NFref><refECF><mod>2D</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref>"
                     "<NFref><refCTe>" + Chave + "</refCTe></NFref></ide>"));
  const TNFrefCollection &refs = nfe.Ide.NFref;
  ASSERT_EQ(refs.Count(), 5);
  EXPECT_EQ(refs[0].refNFe, Chave);
  EXPECT_EQ(refs[0].RefECF.modelo, TpcnECFModRef::ECFModRefVazio);
  EXPECT_EQ(refs[0].RefNF.nNF, 0);
  EXPECT_EQ(refs[1].RefNF.cUF, 35);
  EXPECT_EQ(refs[1].RefNF.AAMM, "2412");
  EXPECT_EQ(refs[1].RefNF.CNPJ, "11222333000181");
  EXPECT_EQ(refs[1].RefNF.modelo, 1);
  EXPECT_EQ(refs[1].RefNF.serie, 2);
  EXPECT_EQ(refs[1].RefNF.nNF, 77);
  EXPECT_EQ(refs[2].RefNFP.cUF, 31);
  EXPECT_EQ(refs[2].RefNFP.CNPJCPF, "12345678909");
  EXPECT_EQ(refs[2].RefNFP.IE, "ISENTO");
  EXPECT_EQ(refs[2].RefNFP.modelo, "4");
  EXPECT_EQ(refs[2].RefNFP.nNF, 8);
  EXPECT_EQ(refs[2].RefNF.nNF, 0);
  EXPECT_EQ(refs[3].RefECF.modelo, TpcnECFModRef::ECFModRef2D);
  EXPECT_EQ(refs[3].RefECF.nECF, "001");
  EXPECT_EQ(refs[3].RefECF.nCOO, "000123");
  EXPECT_EQ(refs[4].refCTe, Chave);

  // Without ide the list stays as it was.
  TNFe semIde;
  semIde.Ide.NFref.New();
  Ler(semIde, Documento("<emit/>"));
  EXPECT_EQ(semIde.Ide.NFref.Count(), 1);
}

TEST(TNFeRHeader, IssuerRecipientAndPlaces) {
  TNFe nfe;
  nfe.Emit.EnderEmit.cPais = 0;
  nfe.Emit.EnderEmit.xPais = "";
  Ler(nfe, Documento("<emit><CNPJ>11222333000181</CNPJ><xNome>MERCEARIA</xNome><xFant>BOA</xFant>"
                     "<enderEmit><xLgr>RUA A</xLgr><nro>10</nro><xCpl>FUNDOS</xCpl><xBairro>CENTRO</xBairro>"
                     "<cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
                     "<fone>1133334444</fone></enderEmit><IE>111111111119</IE><IEST>22</IEST><IM>33</IM>"
                     "<CNAE>4711302</CNAE><CRT>1</CRT></emit>"
                     "<avulsa><CNPJ>00394460005887</CNPJ><xOrgao>SEFAZ</xOrgao><matr>9</matr><xAgente>ANA</xAgente>"
                     "<UF>SP</UF><dEmi>2026-12-01</dEmi><vDAR>10.55</vDAR><repEmi>POSTO</repEmi>"
                     "<dPag>2026-12-02</dPag></avulsa>"
                     "<dest><CPF>12345678909</CPF><xNome>JOSE</xNome><enderDest><xLgr>RUA B</xLgr>"
                     "<cPais>1600</cPais><xPais>CHINA</xPais></enderDest><indIEDest>9</indIEDest><ISUF>123</ISUF>"
                     "<IM>44</IM><email>a@b.com</email></dest>"
                     "<retirada><CNPJ>11222333000181</CNPJ><xLgr>RUA C</xLgr><cMun>3550308</cMun><UF>SP</UF></retirada>"
                     "<entrega><CPF>12345678909</CPF><xNome>MARIA</xNome><xLgr>RUA D</xLgr><cPais>1058</cPais>"
                     "<xPais>BRASIL</xPais><email>m@b.com</email><IE>ISENTO</IE></entrega>"));
  EXPECT_EQ(nfe.Emit.CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.Emit.xFant, "BOA");
  EXPECT_EQ(nfe.Emit.IE, "111111111119");
  EXPECT_EQ(nfe.Emit.IEST, "22");
  EXPECT_EQ(nfe.Emit.CNAE, "4711302");
  EXPECT_EQ(nfe.Emit.CRT, TpcnCRT::crtSimplesNacional);
  const TenderEmit &ee = nfe.Emit.EnderEmit;
  EXPECT_EQ(ee.xCpl, "FUNDOS");
  EXPECT_EQ(ee.cMun, 3550308);
  EXPECT_EQ(ee.CEP, 1001000);
  EXPECT_EQ(ee.cPais, 1058);
  EXPECT_EQ(ee.xPais, "BRASIL");
  EXPECT_EQ(ee.fone, "1133334444");
  EXPECT_EQ(nfe.Avulsa.xAgente, "ANA");
  EXPECT_EQ(nfe.Avulsa.dEmi, Data(2026, 12, 1));
  EXPECT_EQ(nfe.Avulsa.vDAR, C("10.55"));
  EXPECT_EQ(nfe.Avulsa.dPag, Data(2026, 12, 2));
  EXPECT_EQ(nfe.Dest.CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1600);
  EXPECT_EQ(nfe.Dest.EnderDest.xPais, "CHINA");
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.ISUF, "123");
  EXPECT_EQ(nfe.Dest.IM, "44");
  EXPECT_EQ(nfe.Dest.Email, "a@b.com");
  EXPECT_EQ(nfe.Retirada.CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.Retirada.cPais, 0);  // no country defaults for the places
  EXPECT_EQ(nfe.Retirada.xPais, "");
  EXPECT_EQ(nfe.Entrega.CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.Entrega.cPais, 1058);
  EXPECT_EQ(nfe.Entrega.Email, "m@b.com");
  EXPECT_EQ(nfe.Entrega.IE, "ISENTO");
}

TEST(TNFeRHeader, NoRecipientAndAuthorisedReaders) {
  TNFe nfe;
  nfe.autXML.New()->CNPJCPF = "ANTIGO";
  nfe.Dest.xNome = "ANTES";
  Ler(nfe, Documento("<ide/><autXML><CNPJ>11222333000181</CNPJ></autXML><autXML><CPF>12345678909</CPF></autXML>"
                     "<autXML><CNPJ>00394460005887</CNPJ></autXML>"));
  EXPECT_EQ(nfe.Dest.indIEDest, TpcnindIEDest::inNaoContribuinte);
  EXPECT_EQ(nfe.Dest.xNome, "ANTES");
  ASSERT_EQ(nfe.autXML.Count(), 3);
  EXPECT_EQ(nfe.autXML[0].CNPJCPF, "11222333000181");
  EXPECT_EQ(nfe.autXML[1].CNPJCPF, "12345678909");
  EXPECT_EQ(nfe.autXML[2].CNPJCPF, "00394460005887");

  TNFe sem;
  sem.autXML.New();
  Ler(sem, Documento(""));
  EXPECT_EQ(sem.autXML.Count(), 0);
}

// ---------------------------------------------------------------- items

TEST(TNFeRItems, NumberingOrderAndTheTotalThatClosesThem) {
  TNFe nfe;
  Ler(nfe, Documento("<det nItem=\"5\"><prod><cProd>A</cProd></prod></det>"
                     "<det nItem=\"2\"><prod><cProd>B</cProd></prod></det><total/>"));
  ASSERT_EQ(nfe.Det.Count(), 2);
  EXPECT_EQ(nfe.Det[0].Prod.nItem, 5);
  EXPECT_EQ(nfe.Det[0].Prod.cProd, "A");
  EXPECT_EQ(nfe.Det[1].Prod.nItem, 2);
  EXPECT_EQ(nfe.Det[1].Prod.cProd, "B");

  // A number written with a leading zero still reads the item's own element.
  TNFe zero;
  Ler(zero, Documento("<det nItem=\"1\"><prod><cProd>A</cProd></prod></det>"
                      "<det nItem=\"02\"><prod><cProd>B</cProd></prod></det><total/>"));
  ASSERT_EQ(zero.Det.Count(), 2);
  EXPECT_EQ(zero.Det[1].Prod.nItem, 2);
  EXPECT_EQ(zero.Det[1].Prod.cProd, "B");

  // An item without prod gets empty product fields, not those of the item before.
  TNFe semProd;
  Ler(semProd, Documento("<det nItem=\"1\"><prod><cProd>A</cProd></prod><imposto><vTotTrib>1.00</vTotTrib>"
                         "</imposto></det><det nItem=\"2\"><infAdProd>X</infAdProd></det><total/>"));
  ASSERT_EQ(semProd.Det.Count(), 2);
  EXPECT_EQ(semProd.Det[1].Prod.cProd, "");
  EXPECT_TRUE(semProd.Det[1].Imposto.vTotTrib.IsZero());

  TNFe semTotal;
  semTotal.Det.New();
  Ler(semTotal, Documento("<det nItem=\"1\"><prod><cProd>A</cProd></prod></det>"));
  EXPECT_EQ(semTotal.Det.Count(), 0);

  // An item quoted otherwise than the document's versao, or not numbered, ends the reading;
  // the reader's text is still the whole document, ready for another reading.
  EXPECT_NE(Falha(Documento("<det nItem='1'><prod/></det><total/>")), "");
  const std::string semNumero = Documento("<det nItem=\"um\"><prod/></det><total/>");
  TNFe falho;
  TNFeR leitor(&falho);
  leitor.Leitor.Arquivo = semNumero;
  EXPECT_THROW(leitor.LerXml(), Exception);
  EXPECT_EQ(leitor.Leitor.Arquivo, semNumero);
}

TEST(TNFeRItems, ProductFields) {
  TNFe nfe;
  Ler(nfe, ComItem("<prod><cProd>001</cProd><cEAN>SEM GTIN</cEAN><cBarra>X1</cBarra><xProd>SUCO &#39;UVA&#39;</xProd>"
                   "<NCM>22021000</NCM><NVE>AA0001</NVE><NVE>AB0002</NVE><CEST>0300700</CEST><indEscala>N</indEscala>"
                   "<CNPJFab>11222333000181</CNPJFab><cBenef>SP123456</cBenef>"
                   "<gCred><cCredPresumido>CRED0001</cCredPresumido><pCredPresumido>1.5000</pCredPresumido>"
                   "<vCredPresumido>0.15</vCredPresumido></gCred>"
                   "<gCred><cCredPresumido>CRED0002</cCredPresumido><pCredPresumido>2.2500</pCredPresumido>"
                   "<vCredPresumido>0.30</vCredPresumido></gCred>"
                   "<EXTIPI>01</EXTIPI><CFOP>5102</CFOP><uCom>UN</uCom><qCom>2.5000</qCom>"
                   "<vUnCom>3.1234567891</vUnCom><vProd>7.81</vProd><cEANTrib>SEM GTIN</cEANTrib><uTrib>CX</uTrib>"
                   "<qTrib>1,2500</qTrib><vUnTrib>6.2500000000</vUnTrib><vFrete>1.00</vFrete><vSeg>0.50</vSeg>"
                   "<vDesc>0.25</vDesc><vOutro>0.10</vOutro><indTot>1</indTot><xPed>PED1</xPed>"
                   "<nItemPed>3</nItemPed><nFCI>B01F70AF-10BF-4B1F-848C-65FF57F616FE</nFCI></prod>"
                   "<infAdProd>LOTE 9</infAdProd>"));
  ASSERT_EQ(nfe.Det.Count(), 1);
  const TDetCollectionItem &det = nfe.Det[0];
  const TProd &p = det.Prod;
  EXPECT_EQ(p.nItem, 1);
  EXPECT_EQ(p.cProd, "001");
  EXPECT_EQ(p.cEAN, "SEM GTIN");
  EXPECT_EQ(p.cBarra, "X1");
  EXPECT_EQ(p.xProd, "SUCO 'UVA'");
  ASSERT_EQ(p.NVE.Count(), 2);
  EXPECT_EQ(p.NVE[1].NVE, "AB0002");
  EXPECT_EQ(p.CEST, "0300700");
  EXPECT_EQ(p.indEscala, TpcnIndEscala::ieNaoRelevante);
  EXPECT_EQ(p.CNPJFab, "11222333000181");
  EXPECT_EQ(p.cBenef, "SP123456");
  ASSERT_EQ(p.CredPresumido.Count(), 2);
  EXPECT_EQ(p.CredPresumido[0].cCredPresumido, "CRED0001");
  EXPECT_DOUBLE_EQ(p.CredPresumido[0].pCredPresumido, 1.5);
  EXPECT_DOUBLE_EQ(p.CredPresumido[1].pCredPresumido, 2.25);
  EXPECT_DOUBLE_EQ(p.CredPresumido[1].vCredPresumido, 0.30);
  EXPECT_EQ(p.EXTIPI, "01");
  EXPECT_EQ(p.CFOP, "5102");
  EXPECT_EQ(p.qCom, C("2.5"));
  EXPECT_DOUBLE_EQ(p.vUnCom, 3.1234567891);
  EXPECT_EQ(p.vProd, C("7.81"));
  EXPECT_EQ(p.uTrib, "CX");
  EXPECT_EQ(p.qTrib, C("1.25"));  // a decimal comma reads too
  EXPECT_DOUBLE_EQ(p.vUnTrib, 6.25);
  EXPECT_EQ(p.vFrete, C("1"));
  EXPECT_EQ(p.vSeg, C("0.5"));
  EXPECT_EQ(p.vDesc, C("0.25"));
  EXPECT_EQ(p.vOutro, C("0.1"));
  EXPECT_EQ(p.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
  EXPECT_EQ(p.xPed, "PED1");
  EXPECT_EQ(p.nItemPed, "3");
  EXPECT_EQ(p.nFCI, "B01F70AF-10BF-4B1F-848C-65FF57F616FE");
  EXPECT_EQ(det.infAdProd, "LOTE 9");

  TNFe semIndTot;
  Ler(semIndTot, ComItem("<prod><cProd>1</cProd></prod>"));
  EXPECT_EQ(semIndTot.Det[0].Prod.IndTot, TpcnIndicadorTotal::itNaoSomaTotalNFe);
}

TEST(TNFeRItems, ImportExportTraceabilityMedicineAndWeapons) {
  TNFe nfe;
  Ler(nfe, ComItem("<prod><cProd>1</cProd>"
                   "<DI><nDI>DI123</nDI><dDI>2026-11-01</dDI><xLocDesemb>SANTOS</xLocDesemb><UFDesemb>SP</UFDesemb>"
                   "<dDesemb>2026-11-03</dDesemb><tpViaTransp>07</tpViaTransp><vAFRMM>12.34</vAFRMM>"
                   "<tpIntermedio>2</tpIntermedio><CNPJ>11222333000181</CNPJ><UFTerceiro>RJ</UFTerceiro>"
                   "<cExportador>EXP</cExportador><adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic>"
                   "<cFabricante>FAB</cFabricante><vDescDI>0.50</vDescDI><nDraw>20269999999</nDraw></adi>"
                   "<adi><nAdicao>2</nAdicao><nSeqAdic>1</nSeqAdic><cFabricante>FAB2</cFabricante></adi></DI>"
                   "<detExport><nDraw>20260000001</nDraw></detExport>"
                   "<detExport><exportInd><nRE>123456789012</nRE><chNFe>" + Chave + "</chNFe>"
                   "<qExport>3.5000</qExport></exportInd></detExport>"
                   "<rastro><nLote>L1</nLote><qLote>10.500</qLote><dFab>2026-01-02</dFab><dVal>2027-01-02</dVal>"
                   "<cAgreg>AG</cAgreg></rastro>"
                   "<med><cProdANVISA>1234567890123</cProdANVISA><xMotivoIsencao>M</xMotivoIsencao>"
                   "<vPMC>99.90</vPMC></med>"
                   "<arma><tpArma>1</tpArma><nSerie>S1</nSerie><nCano>C1</nCano><descr>PISTOLA</descr></arma>"
                   "</prod>"));
  const TProd &p = nfe.Det[0].Prod;
  ASSERT_EQ(p.DI.Count(), 1);
  const TDICollectionItem &di = p.DI[0];
  EXPECT_EQ(di.nDi, "DI123");
  EXPECT_EQ(di.dDi, Data(2026, 11, 1));
  EXPECT_EQ(di.xLocDesemb, "SANTOS");
  EXPECT_EQ(di.dDesemb, Data(2026, 11, 3));
  EXPECT_EQ(di.tpViaTransp, TpcnTipoViaTransp::tvRodoviaria);  // 07 read as the number 7
  EXPECT_EQ(di.vAFRMM, C("12.34"));
  EXPECT_EQ(di.tpIntermedio, TpcnTipoIntermedio::tiContaOrdem);
  EXPECT_EQ(di.CNPJ, "11222333000181");
  EXPECT_EQ(di.UFTerceiro, "RJ");
  EXPECT_EQ(di.cExportador, "EXP");
  ASSERT_EQ(di.adi.Count(), 2);
  EXPECT_EQ(di.adi[0].nSeqAdi, 2);
  EXPECT_EQ(di.adi[0].vDescDI, C("0.5"));
  EXPECT_EQ(di.adi[0].nDraw, "20269999999");
  EXPECT_EQ(di.adi[1].cFabricante, "FAB2");
  ASSERT_EQ(p.detExport.Count(), 2);
  EXPECT_EQ(p.detExport[0].nDraw, "20260000001");
  EXPECT_EQ(p.detExport[0].nRE, "");
  EXPECT_EQ(p.detExport[0].chNFe, "");
  EXPECT_TRUE(p.detExport[0].qExport.IsZero());
  EXPECT_EQ(p.detExport[1].nRE, "123456789012");
  EXPECT_EQ(p.detExport[1].chNFe, Chave);
  EXPECT_EQ(p.detExport[1].qExport, C("3.5"));
  ASSERT_EQ(p.rastro.Count(), 1);
  EXPECT_EQ(p.rastro[0].qLote, C("10.5"));
  EXPECT_EQ(p.rastro[0].dVal, Data(2027, 1, 2));
  EXPECT_EQ(p.rastro[0].cAgreg, "AG");
  ASSERT_EQ(p.med.Count(), 1);
  EXPECT_EQ(p.med[0].cProdANVISA, "1234567890123");
  EXPECT_EQ(p.med[0].xMotivoIsencao, "M");
  EXPECT_EQ(p.med[0].nLote, "");
  EXPECT_EQ(p.med[0].dFab, DfeDateTime{});
  EXPECT_EQ(p.med[0].vPMC, C("99.9"));
  ASSERT_EQ(p.arma.Count(), 1);
  EXPECT_EQ(p.arma[0].tpArma, TpcnTipoArma::taUsoRestrito);
  EXPECT_EQ(p.arma[0].descr, "PISTOLA");
}

TEST(TNFeRItems, VehicleAndFuel) {
  TNFe nfe;
  Ler(nfe, ComItem("<prod><cProd>1</cProd><veicProd><tpOp>1</tpOp><chassi>9BWZZZ377VT004251</chassi><cCor>01</cCor>"
                   "<xCor>PRATA</xCor><pot>100</pot><cilin>1600</cilin><pesoL>1000</pesoL><pesoB>1200</pesoB>"
                   "<nSerie>S</nSerie><tpComb>16</tpComb><nMotor>M1</nMotor><CMT>1500</CMT><dist>2500</dist>"
                   "<anoMod>2026</anoMod><anoFab>2025</anoFab><tpPint>M</tpPint><tpVeic>6</tpVeic><espVeic>1</espVeic>"
                   "<VIN>N</VIN><condVeic>2</condVeic><cMod>123456</cMod><cCorDENATRAN>10</cCorDENATRAN>"
                   "<lota>5</lota><tpRest>0</tpRest></veicProd>"
                   "<comb><cProdANP>210203001</cProdANP><descANP>GLP</descANP><pGLP>60.5000</pGLP><pGNn>20.00</pGNn>"
                   "<pGNi>19.5000</pGNi><vPart>5.00</vPart><CODIF>123</CODIF><qTemp>13.0000</qTemp>"
                   "<UFCons>RJ</UFCons><CIDE><qBCProd>1.0000</qBCProd><vAliqProd>0.1000</vAliqProd>"
                   "<vCIDE>0.10</vCIDE></CIDE><encerrante><nBico>1</nBico><nBomba>2</nBomba><nTanque>3</nTanque>"
                   "<vEncIni>100.000</vEncIni><vEncFin>113.000</vEncFin></encerrante><pBio>12.0000</pBio>"
                   "<origComb><indImport>1</indImport><cUFOrig>35</cUFOrig><pOrig>100.0000</pOrig></origComb>"
                   "</comb></prod>"));
  const TProd &p = nfe.Det[0].Prod;
  EXPECT_EQ(p.veicProd.tpOP, TpcnTipoOperacao::toVendaConcessionaria);
  EXPECT_EQ(p.veicProd.chassi, "9BWZZZ377VT004251");
  EXPECT_EQ(p.veicProd.Cilin, "1600");
  EXPECT_EQ(p.veicProd.CMT, "1500");
  EXPECT_EQ(p.veicProd.anoMod, 2026);
  EXPECT_EQ(p.veicProd.tpVeic, 6);
  EXPECT_EQ(p.veicProd.condVeic, TpcnCondicaoVeiculo::cvInacabado);
  EXPECT_EQ(p.veicProd.cCorDENATRAN, "10");
  EXPECT_EQ(p.veicProd.lota, 5);
  const TComb &k = p.comb;
  EXPECT_EQ(k.cProdANP, 210203001);
  EXPECT_EQ(k.descANP, "GLP");
  EXPECT_EQ(k.pGLP, C("60.5"));
  EXPECT_EQ(k.pGNn, C("20"));
  EXPECT_EQ(k.vPart, C("5"));
  EXPECT_EQ(k.CODIF, "123");
  EXPECT_EQ(k.qTemp, C("13"));
  EXPECT_EQ(k.UFcons, "RJ");
  EXPECT_EQ(k.CIDE.vAliqProd, C("0.1"));
  EXPECT_EQ(k.encerrante.nTanque, 3);
  EXPECT_EQ(k.encerrante.vEncFin, C("113"));
  EXPECT_EQ(k.pBio, C("12"));
  ASSERT_EQ(k.origComb.Count(), 1);
  EXPECT_EQ(k.origComb[0].indImport, TindImport::iiImportado);
  EXPECT_EQ(k.origComb[0].cUFOrig, 35);
}

TEST(TNFeRItems, OldFuelGroupsAndTheFirstConsumptionState) {
  TNFe nfe;
  Ler(nfe, ComItem("<prod><cProd>1</cProd><comb><cProdANP>320102001</cProdANP><pMixGN>1.5000</pMixGN>"
                   "<UFCons>RJ</UFCons><ICMSComb><vBCICMS>1.00</vBCICMS><vICMS>2.00</vICMS>"
                   "<vBCICMSST>3.00</vBCICMSST><vICMSST>4.00</vICMSST></ICMSComb>"
                   "<ICMSInter><vBCICMSSTDest>5.00</vBCICMSSTDest><vICMSSTDest>6.00</vICMSSTDest></ICMSInter>"
                   "<ICMSCons><vBCICMSSTCons>7.00</vBCICMSSTCons><vICMSSTCons>8.00</vICMSSTCons>"
                   "<UFcons>SP</UFcons></ICMSCons></comb></prod>",
                   "2.00"));
  const TComb &k = nfe.Det[0].Prod.comb;
  EXPECT_EQ(k.pMixGN, C("1.5"));
  EXPECT_EQ(k.UFcons, "RJ");
  EXPECT_EQ(k.ICMSCons.UFcons, "SP");
  EXPECT_EQ(k.ICMS.vICMSST, C("4"));
  EXPECT_EQ(k.ICMSInter.vICMSSTDest, C("6"));
  EXPECT_EQ(k.ICMSCons.vBCICMSSTCons, C("7"));
}

TEST(TNFeRItems, LineBreaksReturnedTaxAndObservations) {
  TNFe nfe;
  Ler(nfe, ComItem("<prod><cProd>1</cProd><xProd>LINHA\r\nUM\nDOIS</xProd></prod>"
                   "<impostoDevol><pDevol>50.00</pDevol><IPI><vIPIDevol>1.23</vIPIDevol></IPI></impostoDevol>"
                   "<obsItem><obsCont xCampo=\"CAMPO&amp;1\"><xTexto>TEXTO 1</xTexto></obsCont>"
                   "<obsFisco xCampo=\"FISCO\"><xTexto>TEXTO 2</xTexto></obsFisco></obsItem>"));
  const TDetCollectionItem &det = nfe.Det[0];
  EXPECT_EQ(det.Prod.xProd, "LINHAUM\nDOIS");
  EXPECT_EQ(det.pDevol, C("50"));
  EXPECT_EQ(det.vIPIDevol, C("1.23"));
  EXPECT_EQ(det.obsCont.xCampo, "CAMPO&1");
  EXPECT_EQ(det.obsCont.xTexto, "TEXTO 1");
  EXPECT_EQ(det.obsFisco.xCampo, "FISCO");
  EXPECT_EQ(det.obsFisco.xTexto, "TEXTO 2");

  // Outside the items a CR LF inside a value stays.
  TNFe fora;
  Ler(fora, Documento("<infAdic><infCpl>A\r\nB</infCpl></infAdic>"));
  EXPECT_EQ(fora.InfAdic.infCpl, "A\r\nB");
}

// ---------------------------------------------------------------- item taxes

TEST(TNFeRTaxes, IcmsVariantsAndTheirCst) {
  struct Caso {
    const char *nome;
    std::string icms;
    TpcnCSTIcms cst;
    TpcnCSOSNIcms csosn;
  } casos[] = {
      {"CST 10", "<ICMS10><orig>0</orig><CST>10</CST></ICMS10>", TpcnCSTIcms::cst10, TpcnCSOSNIcms::csosnVazio},
      {"partition 10", "<ICMSPart><orig>0</orig><CST>10</CST></ICMSPart>", TpcnCSTIcms::cstPart10,
       TpcnCSOSNIcms::csosnVazio},
      {"partition 90", "<ICMSPart><orig>0</orig><CST>90</CST></ICMSPart>", TpcnCSTIcms::cstPart90,
       TpcnCSOSNIcms::csosnVazio},
      {"repass 41", "<ICMSST><orig>0</orig><CST>41</CST></ICMSST>", TpcnCSTIcms::cstRep41, TpcnCSOSNIcms::csosnVazio},
      {"repass 60", "<ICMSST><orig>0</orig><CST>60</CST></ICMSST>", TpcnCSTIcms::cstRep60, TpcnCSOSNIcms::csosnVazio},
      {"plain 60", "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>", TpcnCSTIcms::cst60, TpcnCSOSNIcms::csosnVazio},
      {"Simples 102", "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>", TpcnCSTIcms::cstVazio,
       TpcnCSOSNIcms::csosn102},
      {"Simples 900", "<ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900>", TpcnCSTIcms::cstVazio,
       TpcnCSOSNIcms::csosn900},
  };
  for (const auto &c : casos) {
    TNFe nfe;
    Ler(nfe, ComItem("<prod/><imposto><ICMS>" + c.icms + "</ICMS></imposto>"));
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CST, c.cst) << c.nome;
    EXPECT_EQ(nfe.Det[0].Imposto.ICMS.CSOSN, c.csosn) << c.nome;
  }
}

TEST(TNFeRTaxes, IcmsFields) {
  TNFe nfe;
  Ler(nfe, ComItem("<prod/><imposto><vTotTrib>3.21</vTotTrib><ICMS><ICMS90><orig>2</orig><CST>90</CST>"
                   "<modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC><pICMS>18.0000</pICMS>"
                   "<vICMS>18.00</vICMS><vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP>"
                   "<modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
                   "<vICMSST>7.20</vICMSST><vICMSDeson>1.11</vICMSDeson><motDesICMS>9</motDesICMS>"
                   "<indDeduzDeson>1</indDeduzDeson><pRedAdRem>0</pRedAdRem><motRedAdRem>1</motRedAdRem>"
                   "<cBenefRBC>SP000001</cBenefRBC></ICMS90></ICMS></imposto>"));
  const TImposto &im = nfe.Det[0].Imposto;
  const TICMS &icms = im.ICMS;
  EXPECT_EQ(im.vTotTrib, C("3.21"));
  EXPECT_EQ(icms.orig, TpcnOrigemMercadoria::oeEstrangeiraAdquiridaBrasil);
  EXPECT_EQ(icms.CST, TpcnCSTIcms::cst90);
  EXPECT_EQ(icms.modBC, TpcnDeterminacaoBaseIcms::dbiValorOperacao);
  EXPECT_EQ(icms.vBC, C("100"));
  EXPECT_EQ(icms.pRedBC, C("10"));
  EXPECT_EQ(icms.pICMS, C("18"));
  EXPECT_EQ(icms.vFCP, C("2"));
  EXPECT_EQ(icms.modBCST, TpcnDeterminacaoBaseIcmsST::dbisMargemValorAgregado);
  EXPECT_EQ(icms.pMVAST, C("40"));
  EXPECT_EQ(icms.vICMSST, C("7.2"));
  EXPECT_EQ(icms.vICMSDeson, C("1.11"));
  EXPECT_EQ(icms.motDesICMS, TpcnMotivoDesoneracaoICMS::mdiOutros);
  EXPECT_EQ(icms.indDeduzDeson, TIndicadorEx::tieSim);
  EXPECT_EQ(icms.motRedAdRem, TmotRedAdRem{});  // ignored while pRedAdRem is zero
  EXPECT_EQ(icms.cBenefRBC, "SP000001");

  struct Deduz {
    const char *xml;
    TIndicadorEx valor;
  } deduz[] = {{"", TIndicadorEx::tieNenhum},
               {"<indDeduzDeson>0</indDeduzDeson>", TIndicadorEx::tieNao},
               {"<indDeduzDeson>1</indDeduzDeson>", TIndicadorEx::tieSim},
               {"<indDeduzDeson>2</indDeduzDeson>", TIndicadorEx::tieNenhum}};
  for (const auto &d : deduz) {
    TNFe n;
    Ler(n, ComItem(std::string("<prod/><imposto><ICMS><ICMS40><CST>40</CST>") + d.xml + "</ICMS40></ICMS></imposto>"));
    EXPECT_EQ(n.Det[0].Imposto.ICMS.indDeduzDeson, d.valor) << d.xml;
  }

  TNFe mono;
  Ler(mono, ComItem("<prod/><imposto><ICMS><ICMS15><CST>15</CST><qBCMono>10.0000</qBCMono>"
                    "<adRemICMS>1.2345</adRemICMS><vICMSMono>12.35</vICMSMono><pRedAdRem>5.00</pRedAdRem>"
                    "<motRedAdRem>9</motRedAdRem></ICMS15></ICMS></imposto>"));
  EXPECT_EQ(mono.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cst15);
  EXPECT_EQ(mono.Det[0].Imposto.ICMS.adRemICMS, C("1.2345"));
  EXPECT_EQ(mono.Det[0].Imposto.ICMS.motRedAdRem, TmotRedAdRem::motOutros);
}

TEST(TNFeRTaxes, IpiCstPresetByTheDocumentType) {
  struct Caso {
    const char *nome;
    std::string tpNF, ipi;
    TpcnCstIpi cst;
  } casos[] = {
      {"outgoing without sub-group", "1", "<IPI><cEnq>999</cEnq></IPI>", TpcnCstIpi::ipi03},
      {"incoming without sub-group", "0", "<IPI><cEnq>999</cEnq></IPI>", TpcnCstIpi::ipi53},
      {"taxed", "1", "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.00</vBC><pIPI>5.00</pIPI><vIPI>0.50</vIPI>"
                     "</IPITrib></IPI>", TpcnCstIpi::ipi50},
      {"not taxed", "1", "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>", TpcnCstIpi::ipi52},
  };
  for (const auto &c : casos) {
    TNFe nfe;
    Ler(nfe, Documento("<ide><tpNF>" + c.tpNF + "</tpNF></ide><det nItem=\"1\"><prod/><imposto>" + c.ipi +
                       "</imposto></det><total/>"));
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.CST, c.cst) << c.nome;
    EXPECT_EQ(nfe.Det[0].Imposto.IPI.cEnq, "999") << c.nome;
  }
  TNFe taxed;
  Ler(taxed, ComItem("<prod/><imposto><IPI><clEnq>A</clEnq><CNPJProd>11222333000181</CNPJProd><cSelo>S</cSelo>"
                     "<qSelo>3</qSelo><cEnq>999</cEnq><IPITrib><CST>99</CST><qUnid>2.0000</qUnid>"
                     "<vUnid>1.5000</vUnid><vIPI>3.00</vIPI></IPITrib></IPI></imposto>"));
  const TIPI &ipi = taxed.Det[0].Imposto.IPI;
  EXPECT_EQ(ipi.clEnq, "A");
  EXPECT_EQ(ipi.qSelo, 3);
  EXPECT_EQ(ipi.qUnid, C("2"));
  EXPECT_EQ(ipi.vUnid, C("1.5"));
  EXPECT_EQ(ipi.vIPI, C("3"));
}

TEST(TNFeRTaxes, ImportPisCofinsServiceAndDestinationShare) {
  TNFe nfe;
  Ler(nfe, ComItem("<prod/><imposto><II><vBC>10.00</vBC><vDespAdu>1.00</vDespAdu><vII>2.00</vII><vIOF>0.10</vIOF></II>"
                   "<PIS><PISQtde><CST>03</CST><qBCProd>10.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
                   "<vPIS>5.00</vPIS></PISQtde></PIS>"
                   "<PISST><vBC>20.00</vBC><pPIS>1.65</pPIS><vPIS>0.33</vPIS><indSomaPISST>1</indSomaPISST></PISST>"
                   "<COFINS><COFINSAliq><CST>01</CST><vBC>20.00</vBC><pCOFINS>7.60</pCOFINS>"
                   "<vCOFINS>1.52</vCOFINS></COFINSAliq></COFINS>"
                   "<COFINSST><qBCProd>1.0000</qBCProd><vAliqProd>0.2000</vAliqProd><vCOFINS>0.20</vCOFINS>"
                   "<indSomaCOFINSST>0</indSomaCOFINSST></COFINSST>"
                   "<ISSQN><vBC>30.00</vBC><vAliq>5.00</vAliq><vISSQN>1.50</vISSQN><cMunFG>3550308</cMunFG>"
                   "<cListServ>01.07</cListServ><vISSRet>0.75</vISSRet><indISS>1</indISS><cServico>CS</cServico>"
                   "<cMun>3550308</cMun><cPais>1058</cPais><nProcesso>P1</nProcesso><indIncentivo>2</indIncentivo>"
                   "<indISSRet>1</indISSRet></ISSQN>"
                   "<ICMSUFDest><vBCUFDest>100.00</vBCUFDest><pFCPUFDest>2.00</pFCPUFDest><pICMSUFDest>18.00</pICMSUFDest>"
                   "<pICMSInter>12.00</pICMSInter><pICMSInterPart>100.00</pICMSInterPart><vICMSUFDest>6.00</vICMSUFDest>"
                   "</ICMSUFDest>"
                   "<IBSCBS><CST>000</CST><vBC>1.00</vBC></IBSCBS></imposto>"));
  const TImposto &im = nfe.Det[0].Imposto;
  EXPECT_EQ(im.II.vBc, C("10"));
  EXPECT_EQ(im.II.vIOF, C("0.1"));
  EXPECT_EQ(im.PIS.CST, TpcnCstPis::pis03);
  EXPECT_EQ(im.PIS.qBCProd, C("10"));
  EXPECT_EQ(im.PIS.vAliqProd, C("0.5"));
  EXPECT_TRUE(im.PIS.vBC.IsZero());
  EXPECT_TRUE(im.PIS.pPIS.IsZero());
  EXPECT_EQ(im.PIS.vPIS, C("5"));
  EXPECT_EQ(im.PISST.vBc, C("20"));
  EXPECT_EQ(im.PISST.pPis, C("1.65"));
  EXPECT_EQ(im.PISST.indSomaPISST, TIndSomaPISST::ispPISSTCompoe);
  EXPECT_EQ(im.COFINS.CST, TpcnCstCofins::cof01);
  EXPECT_EQ(im.COFINS.vCOFINS, C("1.52"));
  EXPECT_EQ(im.COFINSST.vAliqProd, C("0.2"));
  EXPECT_EQ(im.COFINSST.indSomaCOFINSST, TIndSomaCOFINSST::iscCOFINSSTNaoCompoe);
  EXPECT_EQ(im.ISSQN.vISSQN, C("1.5"));
  EXPECT_EQ(im.ISSQN.cListServ, "01.07");
  EXPECT_EQ(im.ISSQN.vISSRet, C("0.75"));
  EXPECT_EQ(im.ISSQN.indISS, TpcnindISS::iiExigivel);
  EXPECT_EQ(im.ISSQN.cPais, 1058);
  EXPECT_EQ(im.ISSQN.indIncentivo, TpcnindIncentivo::iiNao);
  EXPECT_EQ(im.ISSQN.indISSRet, TpcnindISSRet{});  // not read
  EXPECT_EQ(im.ICMSUFDest.pICMSInterPart, C("100"));
  EXPECT_EQ(im.ICMSUFDest.vICMSUFDest, C("6"));
  EXPECT_EQ(im.IBSCBSSel.CST, 0);  // the tax-reform groups are not read
  EXPECT_EQ(im.IBSCBSSel.gIBSCBS.vBC, 0.0);
}

// ---------------------------------------------------------------- closing groups

TEST(TNFeRClosing, TotalsTransportAndBilling) {
  TNFe nfe;
  Ler(nfe, Documento("<total><ICMSTot><vBC>100.00</vBC><vICMS>18.00</vICMS><vFCP>2.00</vFCP><vST>7.20</vST>"
                     "<qBCMono>1.0000</qBCMono><vProd>100.00</vProd><vIPIDevol>1.00</vIPIDevol><vNF>109.20</vNF>"
                     "<vTotTrib>30.00</vTotTrib></ICMSTot><ISSQNtot><vServ>10.00</vServ><dCompet>2026-12-15</dCompet>"
                     "<vISSRet>0.50</vISSRet></ISSQNtot><retTrib><vRetPIS>0.65</vRetPIS><vRetPrev>1.10</vRetPrev>"
                     "</retTrib></total>"
                     "<transp><modFrete>1</modFrete><transporta><CPF>12345678909</CPF><xNome>TRANSP</xNome>"
                     "<IE>ISENTO</IE><xEnder>RUA</xEnder><xMun>SP</xMun><UF>SP</UF></transporta>"
                     "<retTransp><vServ>50.00</vServ><vBCRet>50.00</vBCRet><pICMSRet>12.00</pICMSRet>"
                     "<vICMSRet>6.00</vICMSRet><CFOP>5353</CFOP><cMunFG>3550308</cMunFG></retTransp>"
                     "<veicTransp><placa>ABC1D23</placa><UF>SP</UF><RNTC>123</RNTC></veicTransp>"
                     "<reboque><placa>XYZ9A87</placa><UF>MG</UF></reboque><reboque><placa>QWE1R23</placa></reboque>"
                     "<vol><qVol>2</qVol><esp>CAIXA</esp><marca>M</marca><nVol>1-2</nVol><pesoL>10.500</pesoL>"
                     "<pesoB>11.000</pesoB><lacres><nLacre>L1</nLacre></lacres><lacres><nLacre>L2</nLacre></lacres>"
                     "<lacres><nLacre>L3</nLacre></lacres></vol><vol><qVol>1</qVol><lacres><nLacre>L4</nLacre>"
                     "</lacres></vol></transp>"
                     "<cobr><fat><nFat>F1</nFat><vOrig>100.00</vOrig><vDesc>1.00</vDesc><vLiq>99.00</vLiq></fat>"
                     "<dup><nDup>001</nDup><dVenc>2027-01-15</dVenc><vDup>49.50</vDup></dup>"
                     "<dup><nDup>002</nDup><dVenc>2027-02-15</dVenc><vDup>49.50</vDup></dup></cobr>"));
  const TICMSTot &t = nfe.Total.ICMSTot;
  EXPECT_EQ(t.vBC, C("100"));
  EXPECT_EQ(t.vFCP, C("2"));
  EXPECT_EQ(t.vST, C("7.2"));
  EXPECT_EQ(t.qBCMono, C("1"));
  EXPECT_EQ(t.vIPIDevol, C("1"));
  EXPECT_EQ(t.vNF, C("109.2"));
  EXPECT_EQ(t.vTotTrib, C("30"));
  EXPECT_EQ(nfe.Total.ISSQNtot.vServ, C("10"));
  EXPECT_EQ(nfe.Total.ISSQNtot.dCompet, Data(2026, 12, 15));
  EXPECT_EQ(nfe.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSNenhum);
  EXPECT_EQ(nfe.Total.retTrib.vRetPrev, C("1.1"));
  const TTransp &tr = nfe.Transp;
  EXPECT_EQ(tr.modFrete, TpcnModalidadeFrete::mfContaDestinatario);
  EXPECT_EQ(tr.Transporta.CNPJCPF, "12345678909");
  EXPECT_EQ(tr.Transporta.IE, "ISENTO");
  EXPECT_EQ(tr.retTransp.pICMSRet, C("12"));
  EXPECT_EQ(tr.retTransp.CFOP, "5353");
  EXPECT_EQ(tr.retTransp.cMunFG, 3550308);
  EXPECT_EQ(tr.veicTransp.placa, "ABC1D23");
  EXPECT_EQ(tr.veicTransp.RNTC, "123");
  ASSERT_EQ(tr.Reboque.Count(), 2);
  EXPECT_EQ(tr.Reboque[0].UF, "MG");
  EXPECT_EQ(tr.Reboque[1].placa, "QWE1R23");
  ASSERT_EQ(tr.Vol.Count(), 2);
  EXPECT_EQ(tr.Vol[0].qVol, 2);
  EXPECT_EQ(tr.Vol[0].pesoL, C("10.5"));
  ASSERT_EQ(tr.Vol[0].Lacres.Count(), 3);
  EXPECT_EQ(tr.Vol[0].Lacres[2].nLacre, "L3");
  ASSERT_EQ(tr.Vol[1].Lacres.Count(), 1);
  EXPECT_EQ(tr.Vol[1].Lacres[0].nLacre, "L4");
  EXPECT_EQ(nfe.Cobr.Fat.nFat, "F1");
  EXPECT_EQ(nfe.Cobr.Fat.vLiq, C("99"));
  ASSERT_EQ(nfe.Cobr.Dup.Count(), 2);
  EXPECT_EQ(nfe.Cobr.Dup[1].nDup, "002");
  EXPECT_EQ(nfe.Cobr.Dup[1].dVenc, Data(2027, 2, 15));
  EXPECT_EQ(nfe.Cobr.Dup[1].vDup, C("49.5"));
}

TEST(TNFeRClosing, ListsEmptiedOnlyWhenTheirGroupExists) {
  TNFe sem;
  sem.Cobr.Dup.New();
  sem.Transp.Vol.New();
  sem.InfAdic.obsCont.New();
  Ler(sem, Documento(""));
  EXPECT_EQ(sem.Cobr.Dup.Count(), 1);
  EXPECT_EQ(sem.Transp.Vol.Count(), 1);
  EXPECT_EQ(sem.InfAdic.obsCont.Count(), 1);

  TNFe com;
  com.Cobr.Dup.New();
  com.Transp.Vol.New();
  com.InfAdic.obsCont.New();
  Ler(com, Documento("<transp><modFrete>9</modFrete></transp><cobr><fat><nFat>1</nFat></fat></cobr>"
                     "<infAdic><infCpl>X</infCpl></infAdic>"));
  EXPECT_EQ(com.Cobr.Dup.Count(), 0);
  EXPECT_EQ(com.Transp.Vol.Count(), 0);
  EXPECT_EQ(com.InfAdic.obsCont.Count(), 0);
}

TEST(TNFeRClosing, PaymentsOfEachLayout) {
  TNFe v4;
  v4.pag.New();
  Ler(v4, Documento("<pag><detPag><indPag>0</indPag><tPag>01</tPag><vPag>50.00</vPag></detPag>"
                    "<detPag><tPag>03</tPag><xPag>CARTAO</xPag><vPag>30.00</vPag><dPag>2026-12-15</dPag>"
                    "<CNPJPag>11222333000181</CNPJPag><UFPag>SP</UFPag><card><tpIntegra>1</tpIntegra>"
                    "<CNPJ>00394460005887</CNPJ><tBand>06</tBand><cAut>123456</cAut>"
                    "<CNPJReceb>11222333000181</CNPJReceb><idTermPag>T1</idTermPag></card></detPag>"
                    "<vTroco>5.00</vTroco></pag>"));
  ASSERT_EQ(v4.pag.Count(), 2);
  EXPECT_EQ(v4.pag.vTroco, C("5"));
  EXPECT_EQ(v4.pag[0].indPag, TpcnIndicadorPagamento::ipVista);
  EXPECT_EQ(v4.pag[0].tPag, TpcnFormaPagamento::fpDinheiro);
  EXPECT_EQ(static_cast<int>(v4.pag[0].tBand), 255);
  const TpagCollectionItem &cartao = v4.pag[1];
  EXPECT_EQ(cartao.indPag, TpcnIndicadorPagamento::ipNenhum);
  EXPECT_EQ(cartao.tPag, TpcnFormaPagamento::fpCartaoCredito);
  EXPECT_EQ(cartao.xPag, "CARTAO");
  EXPECT_EQ(cartao.vPag, C("30"));
  EXPECT_EQ(cartao.dPag, Data(2026, 12, 15));
  EXPECT_EQ(cartao.CNPJPag, "11222333000181");
  EXPECT_EQ(cartao.UFPag, "SP");
  EXPECT_EQ(cartao.tpIntegra, TtpIntegra::tiPagIntegrado);
  EXPECT_EQ(cartao.CNPJ, "00394460005887");
  EXPECT_EQ(cartao.tBand, TpcnBandeiraCartao::bcElo);
  EXPECT_EQ(cartao.cAut, "123456");
  EXPECT_EQ(cartao.CNPJReceb, "11222333000181");
  EXPECT_EQ(cartao.idTermPag, "T1");

  TNFe v310;
  v310.pag.vTroco = C("1");
  Ler(v310, Documento("<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>04</tPag><vPag>20.00</vPag></pag>",
                      "3.10"));
  ASSERT_EQ(v310.pag.Count(), 2);
  EXPECT_EQ(v310.pag[1].tPag, TpcnFormaPagamento::fpCartaoDebito);
  EXPECT_EQ(v310.pag.vTroco, C("1"));

  TNFe v200;
  v200.pag.New();
  Ler(v200, Documento("<pag><tPag>01</tPag><vPag>10.00</vPag></pag><pag><tPag>04</tPag></pag>", "2.00"));
  EXPECT_EQ(v200.pag.Count(), 1);
}

TEST(TNFeRClosing, ServiceTotalsOfOlderLayouts) {
  TNFe v310;
  Ler(v310, Documento("<total><ISSQNtot><vServ>1.00</vServ></ISSQNtot></total>", "3.10"));
  EXPECT_EQ(v310.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSNenhum);
  TNFe com;
  Ler(com, Documento("<total><ISSQNtot><cRegTrib>5</cRegTrib></ISSQNtot></total>"));
  EXPECT_EQ(com.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSMEI);
  TNFe v200;
  v200.Total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSCooperativa;
  Ler(v200, Documento("<total><ISSQNtot><vServ>1.00</vServ><vCOFINS>2.00</vCOFINS><vISSRet>3.00</vISSRet>"
                      "</ISSQNtot></total>",
                      "2.00"));
  EXPECT_EQ(v200.Total.ISSQNtot.vCOFINS, C("2"));
  EXPECT_TRUE(v200.Total.ISSQNtot.vISSRet.IsZero());
  EXPECT_EQ(v200.Total.ISSQNtot.cRegTrib, TpcnRegTribISSQN::RTISSCooperativa);
}

TEST(TNFeRClosing, AdditionalExportPurchaseCaneAndTechnicalResponsible) {
  TNFe nfe;
  Ler(nfe, Documento("<infIntermed><CNPJ>11222333000181</CNPJ><idCadIntTran>LOJA</idCadIntTran></infIntermed>"
                     "<infAdic><infAdFisco>FISCO</infAdFisco><infCpl>OBRIGADO</infCpl>"
                     "<obsCont xCampo=\"C1\"><xTexto>T1</xTexto></obsCont><obsCont xCampo=\"C2\"><xTexto>T2</xTexto>"
                     "</obsCont><obsFisco xCampo=\"F1\"><xTexto>TF</xTexto></obsFisco>"
                     "<procRef><nProc>P1</nProc><indProc>1</indProc><tpAto>08</tpAto></procRef></infAdic>"
                     "<exporta><UFSaidaPais>SP</UFSaidaPais><xLocExporta>SANTOS</xLocExporta>"
                     "<xLocDespacho>PORTO</xLocDespacho></exporta>"
                     "<compra><xNEmp>E1</xNEmp><xPed>P1</xPed><xCont>C1</xCont></compra>"
                     "<cana><safra>2026/2027</safra><ref>12/2026</ref><forDia dia=\"1\"><qtde>10.0000000000</qtde>"
                     "</forDia><forDia dia=\"2\"><qtde>5.5</qtde></forDia><qTotMes>15.5000000000</qTotMes>"
                     "<qTotAnt>1.0000000000</qTotAnt><qTotGer>16.5000000000</qTotGer><deduc><xDed>FRETE</xDed>"
                     "<vDed>1.00</vDed></deduc><vFor>100.00</vFor><vTotDed>1.00</vTotDed><vLiqFor>99.00</vLiqFor>"
                     "</cana>"
                     "<infRespTec><CNPJ>11222333000181</CNPJ><xContato>ANA</xContato><email>a@b.com</email>"
                     "<fone>11999999999</fone><idCSRT>01</idCSRT><hashCSRT>aGFzaA==</hashCSRT></infRespTec>"
                     "<agropecuario><defensivo><nReceituario>R1</nReceituario><CPFRespTec>12345678909</CPFRespTec>"
                     "</defensivo></agropecuario>"));
  EXPECT_EQ(nfe.infIntermed.idCadIntTran, "LOJA");
  EXPECT_EQ(nfe.InfAdic.infAdFisco, "FISCO");
  ASSERT_EQ(nfe.InfAdic.obsCont.Count(), 2);
  EXPECT_EQ(nfe.InfAdic.obsCont[1].xCampo, "C2");
  EXPECT_EQ(nfe.InfAdic.obsCont[1].xTexto, "T2");
  ASSERT_EQ(nfe.InfAdic.obsFisco.Count(), 1);
  EXPECT_EQ(nfe.InfAdic.obsFisco[0].xCampo, "F1");
  ASSERT_EQ(nfe.InfAdic.procRef.Count(), 1);
  EXPECT_EQ(nfe.InfAdic.procRef[0].indProc, TpcnIndicadorProcesso::ipJusticaFederal);
  EXPECT_EQ(nfe.InfAdic.procRef[0].tpAto, TtpAto::taTermoAcordo);
  EXPECT_EQ(nfe.exporta.UFSaidaPais, "SP");
  EXPECT_EQ(nfe.exporta.xLocDespacho, "PORTO");
  EXPECT_EQ(nfe.compra.xCont, "C1");
  EXPECT_EQ(nfe.cana.safra, "2026/2027");
  ASSERT_EQ(nfe.cana.fordia.Count(), 2);
  EXPECT_EQ(nfe.cana.fordia[1].dia, 2);
  EXPECT_EQ(nfe.cana.fordia[1].qtde, C("5.5"));
  EXPECT_DOUBLE_EQ(nfe.cana.qTotMes, 15.5);
  ASSERT_EQ(nfe.cana.deduc.Count(), 1);
  EXPECT_EQ(nfe.cana.deduc[0].vDed, C("1"));
  EXPECT_EQ(nfe.cana.vLiqFor, C("99"));
  EXPECT_EQ(nfe.infRespTec.idCSRT, 1);
  EXPECT_EQ(nfe.infRespTec.hashCSRT, "aGFzaA==");
  ASSERT_EQ(nfe.agropecuario.defensivo.Count(), 1);
  EXPECT_EQ(nfe.agropecuario.defensivo[0].CPFRespTec, "12345678909");

  TNFe guia;
  guia.agropecuario.defensivo.New();
  Ler(guia, Documento("<agropecuario><guiaTransito><tpGuia>1</tpGuia><UFGuia>MT</UFGuia><serieGuia>A</serieGuia>"
                      "<nGuia>000123</nGuia></guiaTransito></agropecuario>"));
  EXPECT_EQ(guia.agropecuario.defensivo.Count(), 1);
  EXPECT_EQ(guia.agropecuario.guiaTransito.tpGuia, TtpGuia::tpgGTA);
  EXPECT_EQ(guia.agropecuario.guiaTransito.UFGuia, "MT");
  EXPECT_EQ(guia.agropecuario.guiaTransito.nGuia, "123");
}

TEST(TNFeRClosing, StrictFieldsEndTheReading) {
  struct Caso {
    const char *nome;
    std::string xml;
  } casos[] = {
      {"guide type unknown", Documento("<agropecuario><guiaTransito><tpGuia>X</tpGuia></guiaTransito></agropecuario>")},
      {"freight municipality empty", Documento("<transp><retTransp><vServ>1.00</vServ></retTransp></transp>")},
      {"freight municipality not a number", Documento("<transp><retTransp><cMunFG>SP</cMunFG></retTransp></transp>")},
      {"cane day not a number", Documento("<cana><forDia dia=\"x\"><qtde>1</qtde></forDia></cana>")},
      {"issue date unreadable", Documento("<ide><dhEmi>15/13/2026 10:00</dhEmi></ide>")},
      {"due date unreadable", Documento("<cobr><dup><dVenc>amanhã</dVenc></dup></cobr>")},
  };
  for (const auto &c : casos) EXPECT_NE(Falha(c.xml), "") << c.nome;
  EXPECT_EQ(Falha(Documento("<agropecuario><guiaTransito><tpGuia>X</tpGuia></guiaTransito></agropecuario>")),
            "Valor string inválido para TtpGuia: X");
}

// Numbers that are not numbers read as 0; dates in the other accepted forms read.
TEST(TNFeRClosing, TolerantNumbersAndDates) {
  struct Caso {
    const char *nome;
    const char *valor;
    Currency esperado;
  } casos[] = {
      {"letters", "abc", Currency()},
      {"not a number", "nan", Currency()},
      {"infinite", "inf", Currency()},
      {"huge", "1e400", Currency()},
      {"decimal comma", "12,34", C("12.34")},
      {"thousands and comma", "1.234,56", C("1234.56")},
      {"more than four decimals", "0.123456", C("0.1235")},
      {"exponent", "1.5e2", C("150")},
      {"negative", "-3.50", C("-3.5")},
      {"blanks around", "  7.00 ", C("7")},
  };
  for (const auto &c : casos) {
    TNFe nfe;
    Ler(nfe, Documento(std::string("<total><ICMSTot><vNF>") + c.valor + "</vNF></ICMSTot></total>"));
    EXPECT_EQ(nfe.Total.ICMSTot.vNF, c.esperado) << c.nome;
  }
  TNFe inteiros;
  Ler(inteiros, Documento("<ide><cUF>3a5</cUF><nNF>99999999999</nNF><serie>-2</serie></ide>"));
  EXPECT_EQ(inteiros.Ide.cUF, 35);
  EXPECT_EQ(inteiros.Ide.nNF, 0);
  EXPECT_EQ(inteiros.Ide.serie, 2);

  struct Data_ {
    const char *texto;
    DfeDateTime esperado;
  } datas[] = {
      {"2026-12-15T10:30:00-03:00", Data(2026, 12, 15, 10, 30, 0)},
      {"2026-12-15T10:30:00Z", Data(2026, 12, 15, 10, 30, 0)},
      {"2026-12-15T10:30", Data(2026, 12, 15, 10, 30, 0)},
      {"15/12/2026 10:30:45", Data(2026, 12, 15, 10, 30, 45)},
  };
  for (const auto &d : datas) {
    TNFe nfe;
    Ler(nfe, Documento(std::string("<ide><dhEmi>") + d.texto + "</dhEmi></ide>"));
    EXPECT_EQ(nfe.Ide.dEmi, d.esperado) << d.texto;
  }
}

TEST(TNFeRClosing, SignatureAndSupplement) {
  const std::string assinatura =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><Reference URI=\"#NFe" + Chave +
      "\"><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo><SignatureValue>c2ln</SignatureValue>"
      "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo></Signature>";
  TNFe nfe;
  Ler(nfe, Documento("", "4.00",
                     "<infNFeSupl><qrCode><![CDATA[http://qr.sefaz/?chNFe=1&nVersao=100]]></qrCode>"
                     "<urlChave>http://sefaz/consulta</urlChave></infNFeSupl>" + assinatura));
  EXPECT_EQ(nfe.signature.URI, "#NFe" + Chave);
  EXPECT_EQ(nfe.signature.DigestValue, "ZGlnZXN0");
  EXPECT_EQ(nfe.signature.SignatureValue, "c2ln");
  EXPECT_EQ(nfe.signature.X509Certificate, "Y2VydA==");
  EXPECT_EQ(nfe.infNFeSupl.qrCode, "http://qr.sefaz/?chNFe=1&nVersao=100");
  EXPECT_EQ(nfe.infNFeSupl.urlChave, "http://sefaz/consulta");

  TNFe semCdata;
  Ler(semCdata, Documento("", "4.00", "<infNFeSupl><qrCode>http://qr/?p=1|2|1|1|AB</qrCode></infNFeSupl>"));
  EXPECT_EQ(semCdata.infNFeSupl.qrCode, "http://qr/?p=1|2|1|1|AB");

  TNFe naoAssinado;
  naoAssinado.signature.URI = "#x";
  naoAssinado.signature.DigestValue = "d";
  naoAssinado.signature.SignatureValue = "s";
  naoAssinado.signature.X509Certificate = "c";
  Ler(naoAssinado, Documento(""));
  EXPECT_EQ(naoAssinado.signature.URI, "");
  EXPECT_EQ(naoAssinado.signature.DigestValue, "");
  EXPECT_EQ(naoAssinado.signature.SignatureValue, "");
  EXPECT_EQ(naoAssinado.signature.X509Certificate, "");
}

// ---------------------------------------------------------------- processed document

const std::string Protocolo =
    "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><tpAmb>2</tpAmb><verAplic>SP_NFE_PL009</verAplic>"
    "<chNFe>" + Chave + "</chNFe><dhRecbto>2026-12-15T10:31:02-03:00</dhRecbto><nProt>135260000000001</nProt>"
    "<digVal>ZGlnZXN0</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo><cMsg>7</cMsg>"
    "<xMsg>OLA</xMsg></infProt></protNFe>";

TEST(TNFeRProcessed, ProtocolOfAnNfeProc) {
  const std::string nfeXml =
      Documento("<ide><cUF>35</cUF><mod>65</mod></ide><det nItem=\"1\"><prod><cProd>A</cProd></prod></det>"
                "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>",
                "4.00",
                "<Signature><SignedInfo><Reference URI=\"#NFe" + Chave +
                    "\"><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo></Signature>");
  TNFe proc;
  proc.procNFe.Versao = "ANTES";
  Ler(proc, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\" "
            "xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + nfeXml + Protocolo + "</nfeProc>");
  const TProcNFe &p = proc.procNFe;
  EXPECT_EQ(p.tpAmb, TpcnTipoAmbiente::taHomologacao);
  EXPECT_EQ(p.verAplic, "SP_NFE_PL009");
  EXPECT_EQ(p.chNFe, Chave);
  EXPECT_EQ(p.dhRecbto, Data(2026, 12, 15, 10, 31, 2));
  EXPECT_EQ(p.nProt, "135260000000001");
  EXPECT_EQ(p.digVal, "ZGlnZXN0");
  EXPECT_EQ(p.cStat, 100);
  EXPECT_EQ(p.xMotivo, "Autorizado o uso da NF-e");
  EXPECT_EQ(p.cMsg, 7);
  EXPECT_EQ(p.xMsg, "OLA");
  EXPECT_EQ(p.Versao, "ANTES");
  EXPECT_EQ(proc.signature.DigestValue, "ZGlnZXN0");  // the NFe's own, not the protocol's digVal

  // The bare document reads the same, except for the protocol.
  TNFe bare;
  Ler(bare, nfeXml);
  EXPECT_EQ(bare.procNFe.nProt, "");
  EXPECT_EQ(bare.Ide.modelo, proc.Ide.modelo);
  ASSERT_EQ(bare.Det.Count(), 1);
  EXPECT_EQ(bare.Det[0].Prod.cProd, proc.Det[0].Prod.cProd);
  EXPECT_EQ(bare.Total.ICMSTot.vNF, proc.Total.ICMSTot.vNF);
  EXPECT_EQ(bare.signature.URI, proc.signature.URI);
}

// The authority answers in its own zone; the authorisation is read in the emission's, as both are printed together.
TEST(TNFeRProcessed, AuthorisationReadInTheEmissionsZone) {
  struct {
    const char *nome, *dhEmi, *dhRecbto;
    DfeDateTime esperado;
  } casos[] = {
      {"a -04:00 shop and a -03:00 authority", "2026-12-15T23:14:47-04:00", "2026-12-16T00:15:26-03:00",
       Data(2026, 12, 15, 23, 15, 26)},
      {"the same zone is kept", "2026-12-16T00:14:47-03:00", "2026-12-16T00:15:26-03:00",
       Data(2026, 12, 16, 0, 15, 26)},
      {"an emission ahead of the authority", "2026-12-16T03:14:47+00:00", "2026-12-16T00:15:26-03:00",
       Data(2026, 12, 16, 3, 15, 26)},
      {"an authorisation without offset is left as written", "2026-12-16T03:14:47-04:00", "2026-12-16T00:15:26",
       Data(2026, 12, 16, 0, 15, 26)},
  };
  for (const auto &c : casos) {
    TNFe nfe;
    std::string protocolo = Protocolo;
    protocolo.replace(protocolo.find("2026-12-15T10:31:02-03:00"), 25, c.dhRecbto);
    Ler(nfe, "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
                 Documento(std::string("<ide><cUF>35</cUF><mod>65</mod><dhEmi>") + c.dhEmi +
                           "</dhEmi></ide><total/>") +
                 protocolo + "</nfeProc>");
    EXPECT_NEAR(nfe.procNFe.dhRecbto.Serial, c.esperado.Serial, 1e-8) << c.nome;  // to the millisecond
  }
}

// A reader reads several texts in turn; each call starts from its own text only.
TEST(TNFeRProcessed, OneReaderSeveralTexts) {
  TNFe a, b;
  TNFeR leitor(&a);
  leitor.Leitor.Arquivo = ComItem("<prod><cProd>A</cProd></prod>");
  ASSERT_TRUE(leitor.LerXml());
  leitor.NFe = &b;
  leitor.Leitor.Arquivo = Documento("<det nItem=\"1\"><prod><cProd>B</cProd></prod></det>"
                                    "<det nItem=\"2\"><prod><cProd>C</cProd></prod></det><total/>");
  ASSERT_TRUE(leitor.LerXml());
  ASSERT_EQ(a.Det.Count(), 1);
  ASSERT_EQ(b.Det.Count(), 2);
  EXPECT_EQ(b.Det[1].Prod.cProd, "C");
}

// ---------------------------------------------------------------- damaged texts

// Every prefix of a small processed document, and corruptions of it, end in a read or
// in an exception of the system: never a crash or a hang.
TEST(TNFeRDamaged, TruncationsAndCorruptionsNeverCrash) {
  const std::string valido =
      "<nfeProc versao=\"4.00\">" +
      Documento("<ide><cUF>35</cUF><cNF>1</cNF><dhEmi>2026-12-15T10:30:00-03:00</dhEmi></ide>"
                "<emit><CNPJ>11222333000181</CNPJ><enderEmit><xLgr>R</xLgr></enderEmit></emit>"
                "<det nItem=\"1\"><prod><cProd>A</cProd><qCom>1.0000</qCom></prod><imposto><ICMS><ICMS00>"
                "<CST>00</CST><vBC>1.00</vBC></ICMS00></ICMS></imposto></det>"
                "<total><ICMSTot><vNF>1.00</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp>"
                "<pag><detPag><tPag>01</tPag><vPag>1.00</vPag></detPag></pag>",
                "4.00", "<infNFeSupl><qrCode><![CDATA[http://q/?a=1&b=2]]></qrCode></infNFeSupl>") +
      Protocolo + "</nfeProc>";
  {
    TNFe nfe;
    Ler(nfe, valido);
    ASSERT_EQ(nfe.Det.Count(), 1);
  }
  auto LerSemQuebrar = [](const std::string &xml) {
    TNFe nfe;
    TNFeR leitor(&nfe);
    leitor.Leitor.Arquivo = xml;
    try {
      leitor.LerXml();
    } catch (const Exception &) {
    }
  };
  for (size_t n = 0; n < valido.size(); ++n) {
    TNFe nfe;
    TNFeR leitor(&nfe);
    leitor.Leitor.Arquivo = valido.substr(0, n);
    EXPECT_THROW(leitor.LerXml(), EVUDiDFeException) << "prefix of " << n;
  }
  auto Trocar = [&](const std::string &de, const std::string &para) {
    std::string r = valido;
    const size_t p = r.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos) r.replace(p, de.size(), para);
    return r;
  };
  const std::string corrupcoes[] = {
      Trocar("<ide>", "<emit>"),
      Trocar("</prod><imposto>", "</imposto><prod>"),
      Trocar("<vBC>1.00</vBC>", "<vBC>1.0.0,0e</vBC>"),
      Trocar("<qCom>1.0000</qCom>", "<qCom>-</qCom>"),
      Trocar("2026-12-15T10:30:00-03:00", "2026-99-99T99:99:99"),
      Trocar("2026-12-15T10:31:02-03:00", "x"),
      Trocar("nItem=\"1\"", "nItem=\"\""),
      Trocar("nItem=\"1\"", "nItem=\"99999999999999\""),
      Trocar("versao=\"4.00\" Id", "versao=\"\" Id"),
      Trocar("<![CDATA[", "<![CDATA"),
      Trocar("<total>", "<total/><x>"),
      Trocar("&", "&&&;"),
      Trocar("<cNF>1</cNF>", "<cNF>&#xFFFFFFFF;&#0;&#;</cNF>"),
  };
  for (const auto &xml : corrupcoes) LerSemQuebrar(xml);
}

// ---------------------------------------------------------------- round trip

std::string Escrever(TNFe &nfe) {
  TNFeW escritor(nfe);
  escritor.GerarXml();
  return escritor.Gerador.ArquivoFormatoXML;
}

// Written, read back and written again, a document gives the same text.
void IdaEVolta(TNFe origem, const std::string &nome) {
  const std::string primeiro = Escrever(origem);
  ASSERT_FALSE(primeiro.empty()) << nome;
  std::string arquivo = "nfe_reader_" + nome + ".xml";
  for (char &ch : arquivo)
    if (ch == ' ' || ch == ',') ch = '_';
  testsupport::WriteFile(testsupport::ArtifactDir() / arquivo, primeiro);
  TNFe lido;
  TNFeR leitor(&lido);
  leitor.Leitor.Arquivo = primeiro;
  ASSERT_TRUE(leitor.LerXml()) << nome;
  const std::string segundo = Escrever(lido);
  if (primeiro != segundo) {
    size_t p = 0;
    while (p < primeiro.size() && p < segundo.size() && primeiro[p] == segundo[p]) ++p;
    const size_t inicio = p > 80 ? p - 80 : 0;
    ADD_FAILURE() << nome << ": differs at " << p << "\n first: " << primeiro.substr(inicio, 200)
                  << "\nsecond: " << segundo.substr(inicio, 200);
  }
}

void Protocolar(TNFe &nfe) {
  nfe.procNFe.tpAmb = nfe.Ide.tpAmb;
  nfe.procNFe.verAplic = "SP_NFE_PL009_V4";
  nfe.procNFe.chNFe = ChaveDaAmostra(nfe);
  nfe.procNFe.dhRecbto = DfeDateTime::Encode(2026, 12, 15, 10, 31, 2);
  nfe.procNFe.nProt = "135260000000001";
  nfe.procNFe.digVal = "ZGlnZXN0ZGlnZXN0ZGlnZXN0ZGk=";
  nfe.procNFe.cStat = 100;
  nfe.procNFe.xMotivo = "Autorizado o uso da NF-e";
}

TEST(TNFeRRoundTrip, SampleDocuments) {
  struct Caso {
    const char *nome;
    TNFe (*amostra)();
  } casos[] = {
      {"Simples Nacional NFC-e", AmostraNFCeSimplesNacional},
      {"normal-regime NF-e", AmostraNFeRegimeNormal},
      {"NFC-e to a foreigner", AmostraNFCeEstrangeiro},
  };
  for (const auto &c : casos) {
    IdaEVolta(c.amostra(), c.nome);
    TNFe assinada = c.amostra();
    AssinaturaFicticia(assinada);
    IdaEVolta(assinada, std::string(c.nome) + ", signed");
    Protocolar(assinada);
    IdaEVolta(assinada, std::string(c.nome) + ", processed");
  }
}

// Every group the writer writes, filled at once, on top of the normal-regime sample.
TNFe DocumentoCompleto(double versao) {
  TNFe nfe = AmostraNFeRegimeNormal();
  nfe.infNFe.Versao = versao;
  nfe.Ide.indPag = TpcnIndicadorPagamento::ipPrazo;
  nfe.Ide.hSaiEnt = DfeDateTime::Encode(1899, 12, 30, 14, 0, 0);
  nfe.Ide.dhCont = DfeDateTime::Encode(2026, 12, 15, 9, 0, 0);
  nfe.Ide.xJust = "FALHA DE COMUNICACAO COM A SEFAZ DO ESTADO";
  nfe.Ide.tpEmis = TpcnTipoEmissao::teSVCAN;
  TNFrefCollectionItem &ref = *nfe.Ide.NFref.New();
  ref.refNFe = "35261211222333000181550010000001231123456786";
  TNFrefCollectionItem &refNF = *nfe.Ide.NFref.New();
  refNF.RefNF.cUF = 35;
  refNF.RefNF.AAMM = "2412";
  refNF.RefNF.CNPJ = "11222333000181";
  refNF.RefNF.modelo = 1;
  refNF.RefNF.serie = 2;
  refNF.RefNF.nNF = 77;
  TNFrefCollectionItem &refECF = *nfe.Ide.NFref.New();
  refECF.RefECF.modelo = TpcnECFModRef::ECFModRef2D;
  refECF.RefECF.nECF = "001";
  refECF.RefECF.nCOO = "000123";
  nfe.Emit.IEST = "111111111119";
  nfe.Emit.IM = "12345";
  nfe.Emit.CNAE = "4711302";
  nfe.Retirada.CNPJCPF = "11222333000181";
  nfe.Retirada.xNome = "DEPOSITO";
  nfe.Retirada.xLgr = "RUA DO DEPOSITO";
  nfe.Retirada.nro = "1";
  nfe.Retirada.xBairro = "INDUSTRIAL";
  nfe.Retirada.cMun = 3550308;
  nfe.Retirada.xMun = "SAO PAULO";
  nfe.Retirada.UF = "SP";
  nfe.Entrega = TEntrega{};
  nfe.Entrega.CNPJCPF = "12345678909";
  nfe.Entrega.xLgr = "RUA DA ENTREGA";
  nfe.Entrega.nro = "2";
  nfe.Entrega.xBairro = "CENTRO";
  nfe.Entrega.cMun = 3509502;
  nfe.Entrega.xMun = "CAMPINAS";
  nfe.Entrega.UF = "SP";
  nfe.Entrega.CEP = 13010000;
  nfe.Entrega.Email = "entrega@campineira.com.br";
  nfe.autXML.New()->CNPJCPF = "11444777000161";

  TProd &p = nfe.Det[0].Prod;
  p.CEST = "0300700";
  p.indEscala = TpcnIndEscala::ieRelevante;
  p.cBenef = "SP123456";
  p.EXTIPI = "01";
  p.vFrete = Currency::FromInt(1);
  p.vSeg = Currency::FromInt(2);
  p.vOutro = Currency::FromInt(3);
  p.xPed = "PEDIDO1";
  p.nItemPed = "1";
  p.NVE.New()->NVE = "AA0001";
  TDICollectionItem &di = *p.DI.New();
  di.nDi = "DI123";
  di.dDi = DfeDateTime::Encode(2026, 11, 1);
  di.xLocDesemb = "SANTOS";
  di.UFDesemb = "SP";
  di.dDesemb = DfeDateTime::Encode(2026, 11, 3);
  di.tpViaTransp = TpcnTipoViaTransp::tvMaritima;
  di.vAFRMM = Currency::FromInt(12);
  di.tpIntermedio = TpcnTipoIntermedio::tiContaPropria;
  di.cExportador = "EXP";
  TAdiCollectionItem &adi = *di.adi.New();
  adi.nAdicao = 1;
  adi.nSeqAdi = 1;
  adi.cFabricante = "FABRICANTE";
  TdetExportCollectionItem &exp = *p.detExport.New();
  exp.nDraw = "20260000001";
  TRastroCollectionItem &rastro = *p.rastro.New();
  rastro.nLote = "L1";
  rastro.qLote = Currency::FromInt(10);
  rastro.dFab = DfeDateTime::Encode(2026, 1, 2);
  rastro.dVal = DfeDateTime::Encode(2027, 1, 2);
  nfe.Det[0].pDevol = Currency::FromInt(50);
  nfe.Det[0].vIPIDevol = Currency::FromInt(1);
  nfe.Det[0].obsCont.xCampo = "CAMPO";
  nfe.Det[0].obsCont.xTexto = "TEXTO";

  TProd &arma = nfe.Det[1].Prod;
  TArmaCollectionItem &a = *arma.arma.New();
  a.tpArma = TpcnTipoArma::taUsoRestrito;
  a.nSerie = "S1";
  a.nCano = "C1";
  a.descr = "DESCRICAO DA ARMA";
  TMedCollectionItem &med = *arma.med.New();
  med.cProdANVISA = "1234567890123";
  med.vPMC = Currency::FromInt(99);

  TProd &veic = nfe.Det[2].Prod;
  veic.veicProd.tpOP = TpcnTipoOperacao::toVendaConcessionaria;
  veic.veicProd.chassi = "9BWZZZ377VT004251";
  veic.veicProd.cCor = "01";
  veic.veicProd.xCor = "PRATA";
  veic.veicProd.pot = "100";
  veic.veicProd.Cilin = "1600";
  veic.veicProd.pesoL = "1000";
  veic.veicProd.pesoB = "1200";
  veic.veicProd.nSerie = "S";
  veic.veicProd.tpComb = "16";
  veic.veicProd.nMotor = "M1";
  veic.veicProd.CMT = "1500";
  veic.veicProd.dist = "2500";
  veic.veicProd.anoMod = 2026;
  veic.veicProd.anoFab = 2025;
  veic.veicProd.tpPint = "M";
  veic.veicProd.tpVeic = 6;
  veic.veicProd.espVeic = 1;
  veic.veicProd.VIN = "N";
  veic.veicProd.condVeic = TpcnCondicaoVeiculo::cvAcabado;
  veic.veicProd.cMod = "123456";
  veic.veicProd.cCorDENATRAN = "10";
  veic.veicProd.lota = 5;
  veic.veicProd.tpRest = 1;

  TProd &comb = nfe.Det[3].Prod;
  comb.comb.cProdANP = 320102001;
  comb.comb.descANP = "GASOLINA C COMUM";
  comb.comb.pMixGN = Currency::FromInt(1);
  comb.comb.CODIF = "123";
  comb.comb.qTemp = Currency::FromInt(13);
  comb.comb.UFcons = "SP";
  comb.comb.CIDE.qBCProd = Currency::FromInt(1);
  comb.comb.CIDE.vAliqProd = Currency::FromInt(1);
  comb.comb.CIDE.vCIDE = Currency::FromInt(1);
  comb.comb.encerrante.nBico = 1;
  comb.comb.encerrante.nBomba = 2;
  comb.comb.encerrante.nTanque = 3;
  comb.comb.encerrante.vEncIni = Currency::FromInt(100);
  comb.comb.encerrante.vEncFin = Currency::FromInt(113);
  comb.comb.pBio = Currency::FromInt(12);
  TorigCombCollectionItem &orig = *comb.comb.origComb.New();
  orig.indImport = TindImport::iiImportado;
  orig.cUFOrig = 35;
  orig.pOrig = Currency::FromInt(100);

  TImposto &im = nfe.Det[4].Imposto;
  im.II.vBc = Currency::FromInt(10);
  im.II.vDespAdu = Currency::FromInt(1);
  im.II.vII = Currency::FromInt(2);
  im.II.vIOF = Currency::FromInt(1);
  im.PISST.vBc = Currency::FromInt(10);
  im.PISST.pPis = Currency::FromInt(1);
  im.PISST.vPIS = Currency::FromInt(1);
  im.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
  im.COFINSST.vBC = Currency::FromInt(10);
  im.COFINSST.pCOFINS = Currency::FromInt(1);
  im.COFINSST.vCOFINS = Currency::FromInt(1);
  im.ICMSUFDest.vBCUFDest = Currency::FromInt(10);
  im.ICMSUFDest.pICMSUFDest = Currency::FromInt(18);
  im.ICMSUFDest.pICMSInter = Currency::FromInt(12);
  im.ICMSUFDest.pICMSInterPart = Currency::FromInt(100);
  im.ICMSUFDest.vICMSUFDest = Currency::FromInt(1);

  nfe.Total.retTrib.vRetPIS = Currency::FromInt(1);
  nfe.Total.retTrib.vRetPrev = Currency::FromInt(2);
  nfe.Transp.retTransp.vServ = Currency::FromInt(50);
  nfe.Transp.retTransp.vBCRet = Currency::FromInt(50);
  nfe.Transp.retTransp.pICMSRet = Currency::FromInt(12);
  nfe.Transp.retTransp.vICMSRet = Currency::FromInt(6);
  nfe.Transp.retTransp.CFOP = "5353";
  nfe.Transp.retTransp.cMunFG = 3550308;
  TReboqueCollectionItem &reb = *nfe.Transp.Reboque.New();
  reb.placa = "XYZ9A87";
  reb.UF = "MG";
  nfe.infIntermed.CNPJ = "11444777000161";
  nfe.infIntermed.idCadIntTran = "LOJA VIRTUAL";
  nfe.Ide.indIntermed = TindIntermed::iiOperacaoComIntermediador;
  TobsFiscoCollectionItem &fisco = *nfe.InfAdic.obsFisco.New();
  fisco.xCampo = "Fisco";
  fisco.xTexto = "OBSERVACAO";
  TprocRefCollectionItem &proc = *nfe.InfAdic.procRef.New();
  proc.nProc = "PROC1";
  proc.indProc = TpcnIndicadorProcesso::ipJusticaFederal;
  proc.tpAto = TtpAto::taTermoAcordo;
  nfe.exporta.UFSaidaPais = "SP";
  nfe.exporta.xLocExporta = "SANTOS";
  nfe.exporta.xLocDespacho = "PORTO";
  nfe.compra.xNEmp = "EMPENHO";
  nfe.compra.xPed = "PEDIDO";
  nfe.compra.xCont = "CONTRATO";
  nfe.cana.safra = "2026/2027";
  nfe.cana.ref = "12/2026";
  TForDiaCollectionItem &dia = *nfe.cana.fordia.New();
  dia.dia = 1;
  dia.qtde = Currency::FromInt(10);
  nfe.cana.qTotMes = 10;
  nfe.cana.qTotAnt = 1;
  nfe.cana.qTotGer = 11;
  TDeducCollectionItem &ded = *nfe.cana.deduc.New();
  ded.xDed = "FRETE";
  ded.vDed = Currency::FromInt(1);
  nfe.cana.vFor = Currency::FromInt(100);
  nfe.cana.vTotDed = Currency::FromInt(1);
  nfe.cana.vLiqFor = Currency::FromInt(99);
  TdefensivoCollectionItem &def = *nfe.agropecuario.defensivo.New();
  def.nReceituario = "R1";
  def.CPFRespTec = "12345678909";
  return nfe;
}

TEST(TNFeRRoundTrip, EveryGroupOfEachLayout) {
  for (double versao : {4.0, 3.1, 2.0}) {
    const std::string nome = "layout " + std::to_string(versao);
    IdaEVolta(DocumentoCompleto(versao), nome);
    TNFe processado = DocumentoCompleto(versao);
    AssinaturaFicticia(processado);
    Protocolar(processado);
    IdaEVolta(processado, nome + ", processed");
  }
  // Other ICMS groups and a service item.
  TNFe icms = AmostraNFeRegimeNormal();
  icms.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cstPart10;
  icms.Det[0].Imposto.ICMS.pBCOp = Currency::FromInt(100);
  icms.Det[0].Imposto.ICMS.UFST = "RJ";
  icms.Det[1].Imposto.ICMS.CST = TpcnCSTIcms::cstRep41;
  icms.Det[2].Imposto.ICMS.CST = TpcnCSTIcms::cst51;
  icms.Det[3].Imposto.ICMS.CST = TpcnCSTIcms::cstRep60;
  icms.Det[4].Imposto.ICMS.CST = TpcnCSTIcms::cst61;
  icms.Det[4].Imposto.ICMS.qBCMonoRet = Currency::FromInt(3);
  icms.Det[4].Imposto.ICMS.adRemICMSRet = Currency::FromInt(1);
  icms.Det[4].Imposto.ICMS.vICMSMonoRet = Currency::FromInt(3);
  IdaEVolta(icms, "ICMS groups");
  TNFe simples = AmostraNFCeSimplesNacional();
  simples.Det[0].Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn500;
  simples.Det[0].Imposto.ICMS.vBCSTRet = Currency::FromInt(5);
  simples.Det[1].Imposto.ICMS.CSOSN = TpcnCSOSNIcms::csosn900;
  simples.Det[1].Imposto.ICMS.vBC = Currency::FromInt(10);
  simples.Det[1].Imposto.ICMS.pICMS = Currency::FromInt(18);
  simples.Det[1].Imposto.ICMS.vICMS = Currency::FromInt(2);
  TImposto &servico = simples.Det.New()->Imposto;
  simples.Det[2].Prod = simples.Det[0].Prod;
  simples.Det[2].Prod.nItem = 3;
  servico.ISSQN.vBC = Currency::FromInt(10);
  servico.ISSQN.vAliq = Currency::FromInt(5);
  servico.ISSQN.vISSQN = Currency::FromInt(1);
  servico.ISSQN.cMunFG = 3550308;
  servico.ISSQN.cListServ = "01.07";
  servico.ISSQN.indISS = TpcnindISS::iiExigivel;
  servico.ISSQN.indIncentivo = TpcnindIncentivo::iiNao;
  simples.Total.ISSQNtot.vServ = Currency::FromInt(10);
  simples.Total.ISSQNtot.vBC = Currency::FromInt(10);
  simples.Total.ISSQNtot.vISS = Currency::FromInt(1);
  simples.Total.ISSQNtot.dCompet = DfeDateTime::Encode(2026, 12, 15);
  simples.Total.ISSQNtot.cRegTrib = TpcnRegTribISSQN::RTISSMEEPP;
  IdaEVolta(simples, "Simples groups and a service item");
}

// Every ICMS group, each with all its amounts filled, in the normal and the Simples regimes.
TEST(TNFeRRoundTrip, EveryIcmsGroupWithItsFields) {
  const TpcnCSTIcms csts[] = {TpcnCSTIcms::cst00, TpcnCSTIcms::cst02, TpcnCSTIcms::cst10, TpcnCSTIcms::cst15,
                              TpcnCSTIcms::cst20, TpcnCSTIcms::cst30, TpcnCSTIcms::cst40, TpcnCSTIcms::cst41,
                              TpcnCSTIcms::cst50, TpcnCSTIcms::cst51, TpcnCSTIcms::cst53, TpcnCSTIcms::cst60,
                              TpcnCSTIcms::cst61, TpcnCSTIcms::cst70, TpcnCSTIcms::cst90, TpcnCSTIcms::cstPart10,
                              TpcnCSTIcms::cstPart90, TpcnCSTIcms::cstRep41, TpcnCSTIcms::cstRep60};
  const TpcnCSOSNIcms csosns[] = {TpcnCSOSNIcms::csosn101, TpcnCSOSNIcms::csosn102, TpcnCSOSNIcms::csosn103,
                                  TpcnCSOSNIcms::csosn201, TpcnCSOSNIcms::csosn202, TpcnCSOSNIcms::csosn203,
                                  TpcnCSOSNIcms::csosn300, TpcnCSOSNIcms::csosn400, TpcnCSOSNIcms::csosn500,
                                  TpcnCSOSNIcms::csosn900};
  auto Preencher = [](TICMS &icms) {
    Currency v = Currency::FromInt(1);
    for (Currency *c : {&icms.pRedBC, &icms.vBC, &icms.pICMS, &icms.vICMS, &icms.pMVAST, &icms.pRedBCST,
                        &icms.vBCST, &icms.pICMSST, &icms.vICMSST, &icms.pBCOp, &icms.vBCSTRet, &icms.vICMSSTRet,
                        &icms.pCredSN, &icms.vCredICMSSN, &icms.vBCSTDest, &icms.vICMSSTDest, &icms.vICMSDeson,
                        &icms.vICMSOp, &icms.pDif, &icms.vICMSDif, &icms.vBCFCP, &icms.pFCP, &icms.vFCP,
                        &icms.vBCFCPST, &icms.pFCPST, &icms.vFCPST, &icms.vBCFCPSTRet, &icms.pFCPSTRet,
                        &icms.vFCPSTRet, &icms.pST, &icms.pRedBCEfet, &icms.vBCEfet, &icms.pICMSEfet,
                        &icms.vICMSEfet, &icms.vICMSSubstituto, &icms.vICMSSTDeson, &icms.pFCPDif, &icms.vFCPDif,
                        &icms.vFCPEfet, &icms.adRemICMS, &icms.vICMSMono, &icms.qBCMono, &icms.adRemICMSReten,
                        &icms.vICMSMonoReten, &icms.qBCMonoReten, &icms.pRedAdRem, &icms.vICMSMonoOp,
                        &icms.vICMSMonoDif, &icms.adRemICMSRet, &icms.vICMSMonoRet, &icms.qBCMonoRet}) {
      *c = v;
      v += Currency::FromRaw(1250);
    }
    icms.orig = TpcnOrigemMercadoria::oeEstrangeiraImportacaoDireta;
    icms.modBC = TpcnDeterminacaoBaseIcms::dbiPauta;
    icms.modBCST = TpcnDeterminacaoBaseIcmsST::dbisListaNeutra;
    icms.UFST = "RJ";
    icms.motDesICMS = TpcnMotivoDesoneracaoICMS::mdiSuframa;
    icms.motDesICMSST = TpcnMotivoDesoneracaoICMS::mdiOutros;
    icms.motRedAdRem = TmotRedAdRem::motOutros;
    icms.indDeduzDeson = TIndicadorEx::tieSim;
    icms.cBenefRBC = "SP000001";
  };
  for (TpcnCSTIcms cst : csts) {
    TNFe nfe = AmostraNFCeEstrangeiro();
    Preencher(nfe.Det[0].Imposto.ICMS);
    nfe.Det[0].Imposto.ICMS.CST = cst;
    IdaEVolta(nfe, "CST " + CSTIcmsParaTexto(cst) + " (" + std::to_string(static_cast<int>(cst)) + ")");
  }
  for (TpcnCSOSNIcms csosn : csosns) {
    TNFe nfe = AmostraNFCeSimplesNacional();
    Preencher(nfe.Det[0].Imposto.ICMS);
    nfe.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cstVazio;
    nfe.Det[0].Imposto.ICMS.CSOSN = csosn;
    IdaEVolta(nfe, "CSOSN " + CSOSNIcmsParaTexto(csosn));
  }
}

}  // namespace
