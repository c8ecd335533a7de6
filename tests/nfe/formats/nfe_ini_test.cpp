// TNFeIniWriter and TNFeIniReader: the INI text form of an NF-e and its round trip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "nfe/formats/nfe_ini_reader.h"
#include "nfe/formats/nfe_ini_writer.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/model/nfe_samples.h"
#include "nfe/model/nfe_writer.h"
#include "nfe_formats_samples.h"

namespace {

Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

// The sample with its access key in infNFe.ID, as the document list hands it over.
TNFe ComChave(TNFe nfe) {
  // TNFeW works on the by-value copy, so the caller's document keeps its old ID. The XML is thrown
  // away here; GerarXml runs only to compose the key.
  TNFeW w(nfe);
  w.GerarXml();
  return nfe;
}

std::string Gravar(TNFe &nfe) { return TNFeIniWriter(nfe).GravarIni(); }

// Uses EXPECT_TRUE because gtest's ASSERT macros need a void function. After a refusal the test
// goes on with whatever was read.
TNFe Ler(const std::string &ini) {
  TNFe nfe;
  TNFeIniReader r(nfe);
  EXPECT_TRUE(r.LerIni(ini));
  return nfe;
}

std::string Xml(TNFe nfe) {
  TNFeW w(nfe);
  w.GerarXml();
  return w.Gerador.ArquivoFormatoXML;
}

// The lines that differ, so a failure names the fields instead of printing whole texts.
std::string Diferencas(const std::string &a, const std::string &b) {
  // Cuts at line breaks and before each '<', so one splitter serves both INI and XML: "<a>1</a>"
  // gives "<a>1" and "</a>". Runs of CR and LF collapse, so blank lines or another line ending do
  // not count as a difference.
  auto linhas = [](const std::string &t) {
    std::vector<std::string> v;
    size_t i = 0;
    while (i < t.size()) {
      // Searching from i + 1 steps over the '<' that opens the current piece; from i it would find
      // that same '<' again and never advance.
      size_t f = t.find_first_of("\r\n<", i + 1);
      if (f == std::string::npos) f = t.size();
      v.push_back(t.substr(i, f - i));
      i = f;
      while (i < t.size() && (t[i] == '\r' || t[i] == '\n')) ++i;
    }
    return v;
  };
  const auto la = linhas(a), lb = linhas(b);
  std::string r;
  int mostradas = 0;
  // Pieces are compared by position, so one missing line shifts the rest and the first entry shown
  // is the telling one. The shorter text is padded with "(fim)".
  for (size_t i = 0; i < std::max(la.size(), lb.size()) && mostradas < 8; ++i) {
    const std::string x = i < la.size() ? la[i] : "(fim)", y = i < lb.size() ? lb[i] : "(fim)";
    if (x != y) {
      r += "[" + std::to_string(i) + "] " + x + "  <>  " + y + "\n";
      ++mostradas;
    }
  }
  return r;
}

TEST(NFeIni, SemChaveValidaRecusaSemTexto) {
  TNFe nfe = AmostraNFCeSimplesNacional();
  // The last id has the full 44 digits but ends in 1, where the modulo 11 sum of the first 43
  // (484, remainder 0) calls for 0.
  for (const char *id : {"", "NFe123", "NFe35261211222333000181650010000000011123456781"}) {
    nfe.infNFe.ID = id;
    try {
      Gravar(nfe);
      FAIL() << "aceitou a chave " << id;
    } catch (const EVUDiNFeException &e) {
      EXPECT_STREQ(e.what(), "NFe Inconsistente para gerar INI. Chave Inválida.");
    }
  }
}

// Written and read back, every written field survives: the second text equals the first.
TEST(NFeIni, IdaEVoltaDasAmostrasRepeteOTexto) {
  for (TNFe nfe : {ComChave(AmostraNFCeSimplesNacional()), ComChave(AmostraNFeRegimeNormal()),
                   ComChave(AmostraNFCeEstrangeiro()), DocumentoCompleto(3)}) {
    const std::string ini = Gravar(nfe);
    TNFe lido = Ler(ini);
    // GravarIni refuses a document without a valid key, so the original's ID is put back before
    // the second writing. The test therefore does not show whether LerIni reads the ID.
    lido.infNFe.ID = nfe.infNFe.ID;
    lido.procNFe = nfe.procNFe;  // the protocol is written, never read
    // A field the writer leaves out is absent from both texts and goes unnoticed here; the next
    // test compares with the original document for that.
    EXPECT_EQ(Diferencas(Gravar(lido), ini), "");
  }
}

// The documented losses of the form, applied to the original, give the document read back.
TEST(NFeIni, IdaEVoltaDoDocumentoCompletoPerdeSoOQueNaoEGravado) {
  TNFe nfe = DocumentoCompleto(2);
  // Day zero of the date serial, so only the time of 08:00 is held, a third of a day.
  nfe.Ide.hSaiEnt = DfeDateTime::Encode(1899, 12, 30, 8, 0, 0);
  nfe.Retirada.xNome = "NOME DA RETIRADA";
  nfe.Retirada.CEP = 4567000;
  nfe.Retirada.fone = "1155556666";
  nfe.Entrega.Email = "entrega@example.com.br";
  nfe.Entrega.IE = "123";
  nfe.Det[0].Imposto.COFINS.vBCProd = C(3);
  nfe.infRespTec.idCSRT = 1;
  nfe.infRespTec.hashCSRT = "HASH";
  TNFe lido = Ler(Gravar(nfe));

  struct Perda {
    const char *campo;
    std::function<void(TNFe &)> aplicar;
  };
  // Each entry edits the original, not the document read back. If the writer starts to carry one
  // of these fields, its entry has to go or the XML comparison fails.
  const Perda perdas[] = {
      {"hSaiEnt, never written", [](TNFe &n) { n.Ide.hSaiEnt = {}; }},
      {"pickup and delivery fields not written",
       [](TNFe &n) {
         // The casts give the braced list a single element type, which the range-for needs to
         // deduce it.
         for (TLocalNFe *l : {static_cast<TLocalNFe *>(&n.Retirada), static_cast<TLocalNFe *>(&n.Entrega)}) {
           l->xNome.clear();
           l->CEP = 0;
           l->cPais = 1058;
           l->xPais = "BRASIL";
           l->fone.clear();
           l->Email.clear();
           l->IE.clear();
         }
       }},
      {"COFINS vBCProd", [](TNFe &n) { n.Det[0].Imposto.COFINS.vBCProd = {}; }},
      {"authorisation protocol, never read", [](TNFe &n) { n.procNFe = TProcNFe(); }},
      {"CSRT", [](TNFe &n) {
         n.infRespTec.idCSRT = 0;
         n.infRespTec.hashCSRT.clear();
       }},
  };
  for (const Perda &p : perdas) p.aplicar(nfe);
  EXPECT_EQ(Diferencas(Xml(lido), Xml(nfe)), "");
  EXPECT_EQ(lido.Ide.NFref[4].RefECF.modelo, TpcnECFModRef::ECFModRef2D);  // read from "modelo" too
  // Checked against plain numbers, because a comparison of two XML texts also passes when a value
  // is missing from both.
  EXPECT_EQ(lido.Det[1].Imposto.IBSCBSSel.gIBSCBSMono.pDifCBS, 0.7);
  EXPECT_EQ(lido.Det[1].Imposto.IBSCBSSel.seletivo.gImpSel.pImpSel, 0.123456);
  EXPECT_EQ(lido.IBSCBSSelTot.gMono.vTotCBSMono, 2.46);
  EXPECT_EQ(lido.pag.vTroco, C(5));
  EXPECT_EQ(lido.Det[0].Prod.detExport.Count(), 2);
  EXPECT_TRUE(lido.procNFe.nProt.empty());
}

TEST(NFeIni, TextoSemLinhasVaziasTerminaEmCRLF) {
  TNFe nfe = ComChave(AmostraNFCeSimplesNacional());
  const std::string ini = Gravar(nfe);
  EXPECT_EQ(ini.find("\r\n\r\n"), std::string::npos);
  EXPECT_EQ(ini.substr(ini.size() - 2), "\r\n");
  EXPECT_EQ(ini.find("[NFRef"), std::string::npos);
  // Pins the head of the text: the key comes first, and version 4.0 is written as "4", without
  // decimals.
  EXPECT_NE(ini.find("[infNFe]\r\nID=" + nfe.infNFe.ID + "\r\nVersao=4\r\n[Identificacao]\r\n"), std::string::npos);
  EXPECT_NE(ini.find("\r\nCSOSN=102\r\n"), std::string::npos);
  // Day first and no UTC offset, unlike the ISO form of the XML. The leading CRLF ties the match
  // to a whole line.
  EXPECT_NE(ini.find("\r\ndhEmi=15/12/2026 10:30:00\r\n"), std::string::npos);
}

}  // namespace
