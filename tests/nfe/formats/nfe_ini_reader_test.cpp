// TNFeIniReader and TNFeIniWriter: the edge cases of the INI form, group by group, as tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "nfe/formats/nfe_ini_reader.h"
#include "nfe/formats/nfe_ini_writer.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/model/nfe_writer.h"
#include "nfe_formats_samples.h"

namespace {

// Expected amounts are written as plain doubles and rounded here, so 1234.56 compares as an exact
// Currency and not as a binary fraction.
Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// One row of a table: a name shown when it fails, the text to read, and the checks on the
// resulting document. The reader itself is set up in Lido, alike for each row.
struct CasoLeitura {
  const char *caso;
  std::string secoes;  // INI text after [infNFe]
  std::function<void(const TNFe &)> confere;
};

// Reads the sections into a fresh document, with a version, environment and emission type set by
// the caller, as the program would. These apply where the text gives none, which the first case of
// the header test checks. The preset street number shows whether an empty key overwrites what was
// there.
TNFe Lido(const std::string &secoes, TpcnVersaoDF versao = TpcnVersaoDF::ve400) {
  TNFe nfe;
  nfe.Emit.EnderEmit.nro = "SEM NUMERO";  // the document list's preset
  TNFeIniReader r(nfe);
  r.VersaoDF = versao;
  r.Ambiente = 1;
  r.tpEmis = 9;
  // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
  // the document.
  EXPECT_TRUE(r.LerIni("[infNFe]\r\nID=\r\n" + secoes));
  return nfe;
}

// The array's bound is not part of the parameter's type, so tables of different lengths fit one
// function and the length has to come separately.
void Rodar(const CasoLeitura (&casos)[], size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Adds the row's name to each failure reported inside its checks, which otherwise would show
    // only a line of a lambda.
    SCOPED_TRACE(casos[i].caso);
    casos[i].confere(Lido(casos[i].secoes));
  }
}
#define RODAR(casos) Rodar(casos, std::size(casos))

// Turns a refusal into its message, so tests can compare the exact text. An empty result means no
// exception was thrown; comparing with "" by EXPECT_NE therefore only proves that the text was
// refused, not why.
std::string Mensagem(const std::string &ini) {
  TNFe nfe;
  TNFeIniReader r(nfe);
  try {
    r.LerIni(ini);
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

// The INI text of the document as it stands, with the access key its XML would carry.
std::string Gravado(TNFe nfe) {
  // The XML writer works on a copy and only the key is taken back. Anything else it changes in the
  // document stays out of the INI text under test.
  TNFe copia = nfe;
  TNFeW(copia).GerarXml();
  nfe.infNFe.ID = copia.infNFe.ID;
  return TNFeIniWriter(nfe).GravarIni();
}

bool Tem(const std::string &ini, const std::string &trecho) { return ini.find(trecho) != std::string::npos; }

TEST(NFeIniLeitura, CabecalhoETextoAceito) {
  const CasoLeitura casos[] = {
      {"defaults of the caller", "[Identificacao]\r\nnNF=5\r\n", [](const TNFe &n) {
         // Nothing in this text sets these fields: environment and emission type come from the
         // reader's properties in Lido, and model 65 and series 1 are the reader's own defaults.
         EXPECT_EQ(n.Ide.tpAmb, TpcnTipoAmbiente::taHomologacao);
         EXPECT_EQ(n.Ide.tpEmis, TpcnTipoEmissao::teOffLine);
         EXPECT_EQ(n.Ide.modelo, 65);
         EXPECT_EQ(n.Ide.serie, 1);
         EXPECT_EQ(n.Ide.verProc, "VUDiNFe");
         EXPECT_DOUBLE_EQ(n.infNFe.Versao, 4.0);
       }},
      {"old names and the ide section", "[ide]\r\nCodigo=77\r\nNaturezaOperacao=VENDA\r\nModelo=55\r\nEmissao=03-05-2024 10:20:30-03:00\r\nSaida=03.05.2024\r\n",
       [](const TNFe &n) {
         EXPECT_EQ(n.Ide.cNF, 77);
         EXPECT_EQ(n.Ide.natOp, "VENDA");
         EXPECT_EQ(n.Ide.modelo, 55);
         // Dashes and points both separate the date, and the offset does not shift the clock:
         // 10:20:30-03:00 stays 10:20:30.
         EXPECT_EQ(n.Ide.dEmi, DfeDateTime::Encode(2024, 5, 3, 10, 20, 30));
         EXPECT_EQ(n.Ide.dSaiEnt, DfeDateTime::Encode(2024, 5, 3));
       }},
      {"zero date and decimals", "[Identificacao]\r\ndhEmi=30/12/1899\r\n[Total]\r\nvNF=12,5\r\nvProd=12.5\r\nvDesc=1.234,56\r\nvFrete=abc\r\n",
       [](const TNFe &n) {
         // 30/12/1899 is day zero of the date serial, so it reads as an empty date and not as a
         // real one.
         EXPECT_EQ(n.Ide.dEmi.Serial, 0);
         // Comma and point are both accepted as the decimal mark, and 1.234,56 has its thousands
         // point dropped. An unreadable amount such as "abc" becomes zero without an exception.
         EXPECT_EQ(n.Total.ICMSTot.vNF, C(12.5));
         EXPECT_EQ(n.Total.ICMSTot.vProd, C(12.5));
         EXPECT_EQ(n.Total.ICMSTot.vDesc, C(1234.56));
         EXPECT_EQ(n.Total.ICMSTot.vFrete, Currency());
       }},
      {"referenced documents", "[NFref001]\r\nTipo=NFe\r\n[NFref002]\r\nCNPJ=11222333000181\r\nnNF=9\r\n[NFref003]\r\nTipo=ECF\r\nmodelo=2C\r\nnCOO=1\r\n[NFref005]\r\nrefCTe=1\r\n",
       [](const TNFe &n) {
         // Sections are read by consecutive number: 004 is missing, so 005 is not reached. The
         // first one counts although it has a type and no key.
         ASSERT_EQ(n.Ide.NFref.Count(), 3);
         EXPECT_EQ(n.Ide.NFref[0].refNFe, "");
         EXPECT_EQ(n.Ide.NFref[1].RefNF.nNF, 9);
         EXPECT_EQ(n.Ide.NFref[2].RefECF.modelo, TpcnECFModRef::ECFModRef2C);
       }},
      {"gap in the numbering", "[NFref001]\r\nrefNFe=1\r\n[NFref003]\r\nrefNFe=3\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.Ide.NFref.Count(), 1); }},
      {"authorised persons", "[autXML001]\r\nCNPJ=11.222.333/0001-81\r\n[autXML02]\r\nCPF=123.456.789-09\r\n",
       [](const TNFe &n) {
         // The section number may have two or three digits, and the punctuation of the document
         // numbers is removed.
         ASSERT_EQ(n.autXML.Count(), 2);
         EXPECT_EQ(n.autXML[0].CNPJCPF, "11222333000181");
         EXPECT_EQ(n.autXML[1].CNPJCPF, "12345678909");
       }},
      {"issuer number kept", "[Emitente]\r\nnro=\r\nUF=MG\r\nCidadeCod=3106200\r\n", [](const TNFe &n) {
         // An empty key does not erase the preset. The issuer's address also fills the header's
         // state and city codes, and the country defaults to 1058.
         EXPECT_EQ(n.Emit.EnderEmit.nro, "SEM NUMERO");
         EXPECT_EQ(n.Ide.cUF, 31);
         EXPECT_EQ(n.Ide.cMunFG, 3106200);
         EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
       }},
      {"escapes in the ANSI code page", "[DadosAdicionais]\r\ninfCpl=INFORMA\\xC7\\xC3O\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.InfAdic.infCpl, "INFORMAÇÃO"); }},
      {"first of two equal sections and keys", "[Total]\r\nvNF=1\r\nVNF=2\r\n[total]\r\nvNF=3\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.Total.ICMSTot.vNF, C(1)); }},
  };
  RODAR(casos);
  EXPECT_DOUBLE_EQ(Lido("", TpcnVersaoDF::ve310).infNFe.Versao, 3.1);
  // Text that is not INI and a path to a file that does not exist get different messages, so the
  // wrong one would mislead whoever passed the argument.
  EXPECT_EQ(Mensagem("abc<x>"), "String INI informada não é válida.");
  EXPECT_EQ(Mensagem(""), "String INI informada não é válida.");
  EXPECT_EQ(Mensagem("/nao/existe.ini"), "Arquivo: /nao/existe.ini não encontrado.");
  EXPECT_EQ(Mensagem("[infNFe]\r\n[Identificacao]\r\nindMultaJuros=7\r\n"), "Valor string inválido para TindMultaJuros: 7");
  // Giving pRedutor makes the purchase type required, and the missing type shows as the empty
  // value at the end of the message.
  EXPECT_EQ(Mensagem("[infNFe]\r\n[Identificacao]\r\npRedutor=1\r\n"), "Valor string inválido para TtpCompraGov: ");
  EXPECT_EQ(Mensagem("[infNFe]\r\n[guiaTransito]\r\ntpGuia=9\r\n"), "Valor string inválido para TtpGuia: 9");
  EXPECT_EQ(Mensagem("[infNFe]\r\n[IBSCBSSel001]\r\nindPerecimento=2\r\n[Produto001]\r\ncProd=1\r\n"),
            "Valor string inválido para TindPerecimento: 2");
  // An impossible date is refused, unlike an unreadable amount, which becomes zero.
  EXPECT_NE(Mensagem("[infNFe]\r\n[Identificacao]\r\ndhEmi=31/02/2024\r\n"), "");
  EXPECT_NE(Mensagem("[infNFe]\r\n[forDia001]\r\ndia=x\r\n"), "");

  // The file form: an INI file named by the argument.
  const auto arquivo = std::filesystem::temp_directory_path() / ("nfe_ini_" + std::to_string(::getpid()) + ".ini");
  // The temporary stream closes at the end of the statement, so the file is complete when it is
  // read. Byte C0 is À in the ANSI code page and must arrive as UTF-8.
  std::ofstream(arquivo, std::ios::binary) << "[infNFe]\r\nversao=3.10\r\n[Identificacao]\r\nnatOp=VENDA \xC0 VISTA\r\n";
  TNFe nfe;
  TNFeIniReader r(nfe);
  EXPECT_TRUE(r.LerIni(arquivo.string()));
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 3.1);
  EXPECT_EQ(nfe.Ide.natOp, "VENDA À VISTA");
  std::filesystem::remove(arquivo);
}

TEST(NFeIniLeitura, FechamentoEPagamentos) {
  const CasoLeitura casos[] = {
      {"last positive change wins", "[pag001]\r\ntPag=01\r\nvTroco=2\r\n[pag002]\r\ntPag=03\r\n[pag003]\r\ntPag=01\r\nvTroco=5\r\n",
       [](const TNFe &n) {
         EXPECT_EQ(n.pag.Count(), 3);
         EXPECT_EQ(n.pag.vTroco, C(5));
         // A payment without a card brand holds 255, so it cannot be taken for the first brand of
         // the list.
         EXPECT_EQ(n.pag[1].tBand, static_cast<TpcnBandeiraCartao>(255));
       }},
      {"empty tPag ends the payments", "[pag001]\r\ntPag=\r\n[pag002]\r\ntPag=01\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.pag.Count(), 0); }},
      {"volume of qVol=0 and seals", "[Volume001]\r\nqVol=0\r\n[vol002]\r\nesp=CX\r\n[lacres002001]\r\nnLacre=A\r\n[Lacre002001]\r\nnLacre=B\r\n[Lacre002002]\r\nnLacre=C\r\n[Volume003]\r\nx=1\r\n",
       [](const TNFe &n) {
         // A quantity of zero still makes a volume, but a section with only an unknown key does
         // not, so 003 is left out.
         ASSERT_EQ(n.Transp.Vol.Count(), 2);
         ASSERT_EQ(n.Transp.Vol[1].Lacres.Count(), 2);
         // Both lacres002001 and Lacre002001 name the first seal. Only one is taken, A, and the
         // second place goes to C.
         EXPECT_EQ(n.Transp.Vol[1].Lacres[0].nLacre, "A");
         EXPECT_EQ(n.Transp.Vol[1].Lacres[1].nLacre, "C");
       }},
      {"observations", "[obsCont001]\r\nCampo=A\r\nTexto=1\r\n[InfAdic001]\r\nxCampo=B\r\n[InfAdic002]\r\nxCampo=C\r\nxTexto=3\r\n",
       [](const TNFe &n) {
         // obsCont001 and InfAdic001 compete for the same number and the first form wins, so B is
         // dropped. Number 002 exists only in the other form and is read from there.
         ASSERT_EQ(n.InfAdic.obsCont.Count(), 2);
         EXPECT_EQ(n.InfAdic.obsCont[0].xCampo, "A");
         EXPECT_EQ(n.InfAdic.obsCont[1].xTexto, "3");
       }},
      {"export without UFembarq", "[exporta]\r\nUFembarq=\r\nUFSaidaPais=SP\r\nxLocExporta=SANTOS\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.exporta.xLocExporta, "SANTOS"); }},
      {"purchase by any of its keys", "[compra]\r\nxPed=P1\r\n", [](const TNFe &n) { EXPECT_EQ(n.compra.xPed, "P1"); }},
      {"protocol not read", "[procNFe]\r\nnProt=1\r\n", [](const TNFe &n) { EXPECT_EQ(n.procNFe.nProt, ""); }},
  };
  RODAR(casos);

  TNFe nfe = AmostraNFeRegimeNormal();
  nfe.pag.New()->vPag = C(5);
  nfe.pag.vTroco = C(5);
  nfe.exporta.UFSaidaPais = "SP";
  nfe.compra.xPed = "PEDIDO";
  nfe.procNFe.nProt = "135260000000001";
  const std::string ini = Gravado(nfe);
  const size_t pag2 = ini.find("[pag002]");
  ASSERT_NE(pag2, std::string::npos);
  // The first vTroco in the whole text is also the first after [pag002], so the change is not
  // written under the first payment, where a reader could count it twice.
  EXPECT_EQ(ini.find("vTroco="), ini.find("vTroco=5\r\n", pag2));
  EXPECT_TRUE(Tem(ini, "[Exporta]\r\nUFembarq=\r\nxLocEmbarq=\r\nUFSaidaPais=SP\r\n"));
  EXPECT_TRUE(Tem(ini, "[Compra]\r\nxNEmp=\r\nxPed=PEDIDO\r\n"));
  // The last opening bracket belongs to the protocol, which means no section follows it.
  EXPECT_EQ(ini.rfind('['), ini.find("[procNFe]"));
  TNFe lido;
  TNFeIniReader(lido).LerIni(ini);
  EXPECT_EQ(lido.pag.vTroco, C(5));
  EXPECT_EQ(lido.exporta.UFSaidaPais, "SP");
  EXPECT_EQ(lido.compra.xPed, "PEDIDO");
  // Without payments the change has no section to go into.
  TNFe semPag = AmostraNFeRegimeNormal();
  semPag.pag.Clear();
  semPag.pag.vTroco = C(1);
  EXPECT_FALSE(Tem(Gravado(semPag), "vTroco"));
}

TEST(NFeIniLeitura, ReformaTributaria) {
  TNFe nfe = AmostraNFCeSimplesNacional();
  const std::string ini = Gravado(nfe);
  for (const char *secao : {"[IBSCBSSel002]", "[Seletivo002]", "[gImpSel002]", "[gIBSCBS002]", "[gIBSUF002]",
                            "[gIBSMun002]", "[gIBSCredPres002]", "[gCBS002]", "[gCBSCredPres002]",
                            "[gIBSCBSMono002]", "[DFeReferenciado002]", "[IBSCSBSelTot]", "[gSel]", "[gIBS]",
                            "[gIBSUFTot]", "[gIBSMunTot]", "[gCBS]", "[gMono]"})
    EXPECT_TRUE(Tem(ini, secao)) << secao;
  // This rate keeps six decimals and a decimal comma; rounding it like an amount would lose
  // 0,123456.
  EXPECT_TRUE(Tem(Gravado(DocumentoCompleto(1)), "\r\npImpSel=0,123456\r\n"));
  const CasoLeitura casos[] = {
      {"no tax-reform sections", "[Produto001]\r\ncProd=1\r\n", [](const TNFe &n) {
         EXPECT_EQ(n.Det[0].Imposto.IBSCBSSel.indPerecimento, TindPerecimento::tipNenhum);
         EXPECT_EQ(n.Det[0].Imposto.IBSCBSSel.gIBSCBS.gCBS.vCBS, 0);
         EXPECT_EQ(n.IBSCBSSelTot.vTotNF, 0);
       }},
      {"values of item 2", "[Produto001]\r\ncProd=1\r\n[Produto002]\r\ncProd=2\r\n[gIBSCBSMono002]\r\npDifCBS=0,7\r\n[gIBSUF002]\r\nvTribOP=1,5\r\n",
       [](const TNFe &n) {
         // The number in the section name picks the item: 002 lands in Det[1], and neither section
         // needs its parent group to be present.
         EXPECT_EQ(n.Det[1].Imposto.IBSCBSSel.gIBSCBSMono.pDifCBS, 0.7);
         EXPECT_EQ(n.Det[1].Imposto.IBSCBSSel.gIBSCBS.gIBSUF.vTribOp, 1.5);
       }},
  };
  RODAR(casos);
}

TEST(NFeIniLeitura, ItensEProdutos) {
  const CasoLeitura casos[] = {
      {"no item section", "[Produto]\r\ncProd=1\r\n", [](const TNFe &n) { EXPECT_EQ(n.Det.Count(), 0); }},
      {"det and a gap", "[det001]\r\ncProd=A\r\n[Produto003]\r\ncProd=C\r\n", [](const TNFe &n) {
         // The old name det works for an item too. Number 002 is missing, so reading stops there
         // and C is not taken.
         ASSERT_EQ(n.Det.Count(), 1);
         EXPECT_EQ(n.Det[0].Prod.cProd, "A");
         EXPECT_EQ(n.Det[0].Prod.nItem, 1);
       }},
      {"empty code is an item", "[Produto001]\r\ncProd=\r\n", [](const TNFe &n) { EXPECT_EQ(n.Det.Count(), 1); }},
      {"Codigo=FIM ends", "[Produto001]\r\nCodigo=FIM\r\ncProd=X\r\n", [](const TNFe &n) { EXPECT_EQ(n.Det.Count(), 0); }},
      {"cProd before Codigo", "[Produto001]\r\nCodigo=A1\r\ncProd=B2\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.Det[0].Prod.cProd, "B2"); }},
      {"taxable unit from the commercial", "[Produto001]\r\ncProd=1\r\nuCom=UN\r\nqCom=2\r\nvUnCom=3,5\r\n[Produto002]\r\ncProd=2\r\nuCom=UN\r\nuTrib=\r\nqTrib=x\r\n",
       [](const TNFe &n) {
         // The taxable unit, quantity and price copy the commercial ones only when their keys are
         // absent. Item 2 has the keys, one empty and one unreadable, and gets an empty unit and
         // zero instead of UN.
         EXPECT_EQ(n.Det[0].Prod.uTrib, "UN");
         EXPECT_EQ(n.Det[0].Prod.qTrib, C(2));
         EXPECT_EQ(n.Det[0].Prod.vUnTrib, 3.5);
         EXPECT_EQ(n.Det[1].Prod.uTrib, "");
         EXPECT_EQ(n.Det[1].Prod.qTrib, Currency());
         EXPECT_EQ(n.Det[0].Prod.IndTot, TpcnIndicadorTotal::itSomaTotalNFe);
       }},
      {"additions", "[Produto001]\r\ncProd=1\r\n[DI001001]\r\nnDi=D1\r\n[LADI001001001]\r\nnAdicao=1\r\nnSeqAdi=7\r\n[adi001001002]\r\nnAdicao=2\r\n",
       [](const TNFe &n) {
         ASSERT_EQ(n.Det[0].Prod.DI[0].adi.Count(), 2);
         // A sequence number in the text is kept, 7 here. The second addition gives none and gets
         // 2.
         EXPECT_EQ(n.Det[0].Prod.DI[0].adi[0].nSeqAdi, 7);
         EXPECT_EQ(n.Det[0].Prod.DI[0].adi[1].nSeqAdi, 2);
       }},
      {"medicine without cProdANVISA", "[Produto001]\r\ncProd=1\r\n[Medicamento001001]\r\nnLote=L1\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.Det[0].Prod.med.Count(), 0); }},
      {"no notes", "[Produto001]\r\ncProd=1\r\n", [](const TNFe &n) { EXPECT_EQ(n.Det[0].obsCont.xTexto, ""); }},
  };
  RODAR(casos);
  // Whole numbers are strict: "x" as an addition number is refused, while the same "x" as a
  // quantity above reads as zero.
  EXPECT_NE(Mensagem("[infNFe]\r\n[Produto001]\r\ncProd=1\r\n[DI001001]\r\nnDi=1\r\n[LADI001001001]\r\nnAdicao=x\r\n"), "");

  TNFe nfe = AmostraNFeRegimeNormal();
  TProd &p = nfe.Det[0].Prod;
  p.rastro.New()->nLote = "L1";
  // A batch without a number, between two that have one. It is not written, and L3 does not move
  // up to 002, so reading the text back stops at the gap and finds one batch.
  p.rastro.New();
  p.rastro.New()->nLote = "L3";
  p.detExport.New()->nRE = "RE1";  // without nDraw
  p.detExport.New()->nDraw = "D2";
  auto *di = p.DI.New();
  di->nDi = "DI1";
  di->tpViaTransp = TpcnTipoViaTransp::tvMaritima;
  di->vAFRMM = C(25.5);
  auto *di2 = p.DI.New();
  di2->nDi = "DI2";
  di2->tpViaTransp = TpcnTipoViaTransp::tvAerea;
  di2->vAFRMM = C(3);
  nfe.Det[0].obsCont.xCampo = "SO CAMPO";
  const std::string ini = Gravado(nfe);
  EXPECT_TRUE(Tem(ini, "[Rastro001001]"));
  EXPECT_FALSE(Tem(ini, "[Rastro001002]"));
  EXPECT_TRUE(Tem(ini, "[detExport001001]\r\nnDraw=\r\nnRe=RE1\r\n"));
  EXPECT_TRUE(Tem(ini, "[detExport001002]\r\nnDraw=D2\r\n"));
  EXPECT_FALSE(Tem(ini, "[impostoDevol001]"));
  // The returned-tax keys are written even at zero, but without a section of their own. CIDE is
  // written at zero as well, while the fuel section is left out.
  EXPECT_TRUE(Tem(ini, "\r\npDevol=0\r\nvIPIDevol=0\r\n"));
  EXPECT_TRUE(Tem(ini, "[CIDE001]\r\nqBCprod=0\r\n"));
  EXPECT_FALSE(Tem(ini, "[Combustivel001]"));
  EXPECT_TRUE(Tem(ini, "tpViaTransp=1\r\nvAFRMM=25,5\r\n"));
  // Whichever of the two follows the transport type, it is not vAFRMM: the value 3 set for air
  // transport is dropped, while sea transport above keeps its 25,5.
  EXPECT_TRUE(Tem(ini, "tpViaTransp=4\r\n[LADI") || Tem(ini, "tpViaTransp=4\r\ntpIntermedio"));
  EXPECT_FALSE(Tem(ini, "[obsContItem001]"));
  TNFe lido;
  TNFeIniReader(lido).LerIni(ini);
  EXPECT_EQ(lido.Det[0].Prod.detExport.Count(), 2);
  EXPECT_EQ(lido.Det[0].Prod.rastro.Count(), 1);
  EXPECT_EQ(lido.Det[0].Prod.comb.cProdANP, 0);

  TNFe v310 = AmostraNFeRegimeNormal();
  v310.infNFe.Versao = 3.10;
  v310.Det[0].Prod.med.New()->cProdANVISA = "123";
  v310.Det[0].Prod.med[0].nLote = "L1";
  const std::string ini310 = Gravado(v310);
  EXPECT_TRUE(Tem(ini310, "[Medicamento001001]\r\nnLote=L1\r\n"));
  // In version 3.10 the medicine is written by its batch, and the ANVISA code set above is left
  // out.
  EXPECT_FALSE(Tem(ini310, "cProdANVISA"));
}

TEST(NFeIniLeitura, ImpostosDoItem) {
  const CasoLeitura casos[] = {
      {"CSOSN alone", "[Produto001]\r\ncProd=1\r\n[ICMS001]\r\nCSOSN=102\r\n", [](const TNFe &n) {
         // CSOSN alone is enough for the group to be read. CST and the exemption reason then stay
         // at their first values, so cst00 here does not mean that the text gave it.
         EXPECT_EQ(n.Det[0].Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
         EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cst00);
         EXPECT_EQ(n.Det[0].Imposto.ICMS.motDesICMS, TpcnMotivoDesoneracaoICMS::mdiTaxi);
       }},
      {"empty CST and CSOSN not taken", "[Produto001]\r\ncProd=1\r\n[ICMS001]\r\nCST=\r\nCSOSN=\r\norig=2\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.Det[0].Imposto.ICMS.orig, TpcnOrigemMercadoria::oeNacional); }},
      {"orig before Origem", "[Produto001]\r\ncProd=1\r\n[ICMS001]\r\nCST=00\r\nOrigem=2\r\n[Produto002]\r\ncProd=2\r\n[ICMS002]\r\nCST=00\r\nOrigem=2\r\norig=1\r\n",
       [](const TNFe &n) {
         // Origem is the fallback: it counts when alone, and orig wins when both are given.
         EXPECT_EQ(OrigemMercadoriaParaTexto(n.Det[0].Imposto.ICMS.orig), "2");
         EXPECT_EQ(OrigemMercadoriaParaTexto(n.Det[1].Imposto.ICMS.orig), "1");
       }},
      {"IPI CST 77", "[Produto001]\r\ncProd=1\r\n[IPI001]\r\nCST=77\r\ncEnq=999\r\nvIPI=5\r\n", [](const TNFe &n) {
         // An unknown CST drops the whole group, so the framing code and the amount after it are
         // not read either.
         EXPECT_EQ(n.Det[0].Imposto.IPI.CST, TpcnCstIpi::ipi00);
         EXPECT_EQ(n.Det[0].Imposto.IPI.cEnq, "");
         EXPECT_EQ(n.Det[0].Imposto.IPI.vIPI, Currency());
       }},
      {"PISST tests", "[Produto001]\r\ncProd=1\r\n[PISST001]\r\nQuantidade=2\r\n[COFINSST001]\r\nvBC=10\r\n[Produto002]\r\ncProd=2\r\n[PISST002]\r\npPis=1,65\r\n",
       [](const TNFe &n) {
         // A quantity or a base opens these groups. A rate alone does not, so the 1,65 of item 2
         // is ignored.
         EXPECT_EQ(n.Det[0].Imposto.PISST.qBCProd, C(2));
         EXPECT_EQ(n.Det[0].Imposto.COFINSST.vBC, C(10));
         EXPECT_EQ(n.Det[1].Imposto.PISST.pPis, Currency());
       }},
      {"II by ValorBase=0", "[Produto001]\r\ncProd=1\r\n[II001]\r\nValorBase=0\r\nvII=3\r\n",
       [](const TNFe &n) { EXPECT_EQ(n.Det[0].Imposto.II.vII, C(3)); }},
      {"ISSQN", "[Produto001]\r\ncProd=1\r\n[ISSQN001]\r\nvBC=0\r\nvAliq=2\r\n[Produto002]\r\ncProd=2\r\n[ISSQN002]\r\nvBC=100\r\nValorBase=50\r\ncMunFG=3550308\r\n",
       [](const TNFe &n) {
         // With a base of zero the service tax is not read, and its rate stays zero. In item 2
         // ValorBase wins over vBC, giving 50 and not 100.
         EXPECT_EQ(n.Det[0].Imposto.ISSQN.vAliq, Currency());
         EXPECT_EQ(n.Det[1].Imposto.ISSQN.vBC, C(50));
         EXPECT_EQ(n.Det[1].Imposto.ISSQN.cPais, 1058);
         EXPECT_EQ(n.Det[1].Imposto.ISSQN.indIncentivo, TpcnindIncentivo::iiSim);
       }},
  };
  RODAR(casos);
  EXPECT_NE(Mensagem("[infNFe]\r\n[Produto001]\r\ncProd=1\r\n[ISSQN001]\r\nvBC=100\r\n"), "");

  TNFe nfe = AmostraNFeRegimeNormal();
  nfe.Det[0].Imposto.ICMS.CST = TpcnCSTIcms::cst00;
  nfe.Det[0].Imposto.IPI.cEnq.clear();
  nfe.Det[0].Imposto.IPI.CST = TpcnCstIpi::ipi50;
  nfe.Det[0].Imposto.PIS.CST = TpcnCstPis::pis03;
  nfe.Det[0].Imposto.COFINS.CST = TpcnCstCofins::cof04;
  nfe.Det[0].Imposto.II.vBc = Currency();
  const std::string ini = Gravado(nfe);
  const size_t icms = ini.find("[ICMS001]"), fim = ini.find("[ICMSUFDEST001]");
  ASSERT_NE(icms, std::string::npos);
  ASSERT_NE(fim, std::string::npos);
  // Each key has one equals sign, so this counts the keys from the ICMS section up to the next
  // marker, written whatever the CST needs. Adding a key changes the number, and so would an
  // equals sign inside a value.
  EXPECT_EQ(std::count(ini.begin() + icms, ini.begin() + fim, '='), 62);
  EXPECT_TRUE(Tem(ini, "\r\nCST=00\r\nCSOSN=\r\n"));
  // Without the framing code the IPI section is skipped, although its CST is set. The import tax
  // below is skipped for its zero base.
  EXPECT_FALSE(Tem(ini, "[IPI001]"));
  EXPECT_FALSE(Tem(ini, "[II001]"));
  // CST 03 is taxed by quantity, so qBCProd comes straight after it. For COFINS 04 the next
  // section follows at once: nothing but the CST is written.
  EXPECT_TRUE(Tem(ini, "[PIS001]\r\nCST=03\r\nqBCProd="));
  EXPECT_TRUE(Tem(ini, "[COFINS001]\r\nCST=04\r\n["));
}

TEST(NFeIniEscrita, ValoresComQuebraDeLinhaEDatas) {
  TNFe nfe = AmostraNFeRegimeNormal();
  nfe.InfAdic.infCpl = "LINHA 1\r\nLINHA 2";
  nfe.Ide.dhCont = DfeDateTime::Encode(2026, 12, 15);
  nfe.Ide.dSaiEnt = {};
  const std::string ini = Gravado(nfe);
  // CR and LF each become one space, hence two between the lines. A raw break would end the value
  // there and turn the rest into a line of its own.
  EXPECT_TRUE(Tem(ini, "\r\ninfCpl=LINHA 1  LINHA 2\r\n"));
  EXPECT_TRUE(Tem(ini, "\r\ndhCont=15/12/2026 00:00:00\r\n"));
  // An empty exit date is written as day zero, without a time, while a date set at midnight keeps
  // its 00:00:00.
  EXPECT_TRUE(Tem(ini, "\r\ndhSaiEnt=30/12/1899\r\n"));
}

// A list beyond what its numbers can name is refused, never written with colliding names.
TEST(NFeIniEscrita, ListaAlemDosDigitosRecusada) {
  TNFe nfe = AmostraNFeRegimeNormal();
  // Counting from 1, the tenth credit needs a second digit in its section name.
  for (int i = 0; i < 10; ++i) nfe.Det[0].Prod.CredPresumido.New()->cCredPresumido = "C" + std::to_string(i);
  TNFeW w(nfe);
  // The XML is generated outside the check, so an exception from it could not pass for the refusal
  // expected of GravarIni.
  w.GerarXml();
  EXPECT_THROW(TNFeIniWriter(nfe).GravarIni(), EVUDiNFeException);
}

}  // namespace
