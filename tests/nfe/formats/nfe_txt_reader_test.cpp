// TNFeRTXT: the header and version checks, field conversions, the record table and refusals.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "nfe/formats/nfe_txt_reader.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "platform/code_page.h"

namespace {

Currency C(double v) { return Currency::FromDouble(v, RoundingMode::RoundHalfUp); }

const std::string kChave = "35261211222333000181550010000012341123456780";
// The two headers differ only in the version, which decides the field table used for the records
// that follow.
const std::string kCabecalho400 = "NOTA FISCAL|1\r\nA|4.00|NFe" + kChave + "\r\n";
const std::string kCabecalho310 = "NOTA FISCAL|1\r\nA|3.10|NFe" + kChave + "\r\n";

// The document belongs to the caller, so it can still be inspected after a refusal or an
// exception. The text must be loaded before LerTxt, which returns false when it refuses the header
// or version.
bool Ler(TNFe &nfe, const std::string &txt) {
  TNFeRTXT r(nfe);
  r.CarregarTexto(txt);
  return r.LerTxt();
}

TNFe Lido(const std::string &txt) {
  TNFe nfe;
  EXPECT_TRUE(Ler(nfe, txt));
  return nfe;
}

std::string MensagemAoLer(const std::string &txt) {
  TNFe nfe;
  try {
    Ler(nfe, txt);
  } catch (const std::exception &e) {
    return e.what();
  }
  // An empty result means that nothing was thrown; a LerTxt that returned false looks the same
  // here.
  return "";
}

// The version is taken by position, from the third to the sixth character of the second line.
// "ZZ4.00|x" therefore passes, while "A|4.0|" yields "4.0|" and is refused. The title must be in
// capitals but may stand inside the line.
TEST(NFeRTXT, CabecalhoEVersao) {
  const struct {
    const char *caso;
    std::string linha1, linha2;
    bool aceito;
  } casos[] = {
      {"NOTA FISCAL", "NOTA FISCAL|1", "A|4.00|NFe" + kChave, true},
      {"NOTAFISCAL", "NOTAFISCAL", "A|4.00|NFe" + kChave, true},
      {"NOTAFISCAL| inside", "XX NOTAFISCAL|2", "A|4.00|NFe" + kChave, true},
      {"lower case", "nota fiscal|1", "A|4.00|NFe" + kChave, false},
      {"version by position", "NOTA FISCAL|1", "ZZ4.00|x", true},
      {"4.0|", "NOTA FISCAL|1", "A|4.0|", false},
      {"5.00", "NOTA FISCAL|1", "A|5.00|NFe", false},
      {"short second line", "NOTA FISCAL|1", "A|4.0", false},
  };
  for (const auto &c : casos) {
    TNFe nfe;
    EXPECT_EQ(Ler(nfe, c.linha1 + "\r\n" + c.linha2 + "\r\n"), c.aceito) << c.caso;
    if (!c.aceito) {
      // A refused header must leave the document untouched.
      EXPECT_EQ(nfe.infNFe.ID, "") << c.caso;
    }
  }
  TNFe nfe = Lido(kCabecalho400);
  EXPECT_EQ(nfe.infNFe.ID, "NFe" + kChave);
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao, 4.0);
  // LF alone also ends a line, and the last line needs no ending. The ID is the whole rest of the
  // A line, so a closing bar stays in it.
  EXPECT_EQ(Lido("NOTA FISCAL|1\nA|4.00|NFe" + kChave + "|").infNFe.ID, "NFe" + kChave + "|");
  // Nothing loaded; the header alone; a second read of the prepared lines.
  TNFe vazio;
  TNFeRTXT r(vazio);
  EXPECT_FALSE(r.LerTxt());
  // A title without a second line throws, whereas a wrong version or an empty reader only returns
  // false.
  EXPECT_THROW(Ler(vazio, "NOTA FISCAL|1\r\n"), std::out_of_range);
  r.CarregarTexto(kCabecalho400);
  EXPECT_TRUE(r.LerTxt());
  // LerTxt uses up the prepared lines, so another read needs a new load.
  EXPECT_FALSE(r.LerTxt());
}

TEST(NFeRTXT, ConversaoDosCampos) {
  const struct {
    const char *caso;
    std::string registro;
    std::function<void(const TNFe &)> confere;
  } casos[] = {
      {"decimal 1.234,56", "H|1|\r\nI|P|||||5102|UN|1.234,56|1,234.56|12,5",
       [](const TNFe &n) {
         // The last separator is the decimal one, so "1.234,56" and "1,234.56" both give 1234.56.
         // The line stops before qTrib, which stays at zero.
         EXPECT_EQ(n.Det[0].Prod.qCom, C(1234.56));
         EXPECT_DOUBLE_EQ(n.Det[0].Prod.vUnCom, 1234.56);
         EXPECT_EQ(n.Det[0].Prod.vProd, C(12.5));
         EXPECT_EQ(n.Det[0].Prod.qTrib, Currency());
       }},
      {"integer keeps digits", "B|3a5|-12|X", [](const TNFe &n) {
         // Integers keep only their digits: "3a5" becomes 35, "-12" loses its sign and becomes 12,
         // and "X" has none and becomes 0.
         EXPECT_EQ(n.Ide.cUF, 35);
         EXPECT_EQ(n.Ide.cNF, 12);
         EXPECT_EQ(n.Ide.nNF, 0);
       }},
      {"text entities and blanks", "Z| A &lt; B &amp; C |<![CDATA[x & y]]>", [](const TNFe &n) {
         // Text fields are trimmed and their entities decoded, and a CDATA wrapper is removed with
         // its content kept as it is.
         EXPECT_EQ(n.InfAdic.infAdFisco, "A < B & C");
         EXPECT_EQ(n.InfAdic.infCpl, "x & y");
       }},
      {"hex reference in ANSI", "Z|caf&#xE9;|", [](const TNFe &n) { EXPECT_EQ(n.InfAdic.infAdFisco, "café"); }},
      {"raw keeps trailing blanks", "X11||||| 5353 |3509502", [](const TNFe &n) {
         // CFOP loses the blank before it but keeps the one after it, so it does not go through
         // the full trimming of the text fields.
         EXPECT_EQ(n.Transp.retTransp.CFOP, "5353 ");
         EXPECT_EQ(n.Transp.retTransp.cMunFG, 3509502);
       }},
      {"value beginning with the marker", "Z|\xC2\xA7xyz|", [](const TNFe &n) { EXPECT_EQ(n.InfAdic.infAdFisco, ""); }},
      {"lower-case ids", "c|NOME\r\nc02a|12345678909\r\nx25a|VAGAO1", [](const TNFe &n) {
         EXPECT_EQ(n.Emit.CNPJCPF, "12345678909");
         EXPECT_EQ(n.Transp.vagao, "VAGAO1");
       }},
      {"C02 before C02A", "C|NOME\r\nC02|11222333000181\r\nC02a|12345678909",
       [](const TNFe &n) { EXPECT_EQ(n.Emit.CNPJCPF, "11222333000181"); }},
      {"default country", "C05|RUA|1||B|3550308|SAO PAULO|SP|1001000||\r\nF|RUA|1||B|3550308|SP|SP|||",
       [](const TNFe &n) {
         // An empty country becomes 1058 BRASIL in the issuer's address only; the pickup address
         // of record F stays at 0.
         EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
         EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
         EXPECT_EQ(n.Retirada.cPais, 0);
       }},
      {"O10 keeps the vIPI of O07", "H|1|\r\nO07|50|10.00\r\nO10|100.00|10.0000|", [](const TNFe &n) {
         // O10 fills the base of 100 without resetting the IPI group, so the 10.00 from the
         // earlier O07 survives.
         EXPECT_EQ(n.Det[0].Imposto.IPI.vIPI, C(10));
         EXPECT_EQ(n.Det[0].Imposto.IPI.vBC, C(100));
       }},
      {"ICMS situations", "H|1|\r\nN10a|0|10\r\nH|2|\r\nN10b|0|41\r\nH|3|\r\nN02|0|10\r\nH|4|\r\nN10d|0|102",
       [](const TNFe &n) {
         // The record id decides the meaning together with the code: "10" is cstPart10 in N10a but
         // plain cst10 in N02, and N10d fills CSOSN instead of CST.
         EXPECT_EQ(n.Det[0].Imposto.ICMS.CST, TpcnCSTIcms::cstPart10);
         EXPECT_EQ(n.Det[1].Imposto.ICMS.CST, TpcnCSTIcms::cstRep41);
         EXPECT_EQ(n.Det[2].Imposto.ICMS.CST, TpcnCSTIcms::cst10);
         EXPECT_EQ(n.Det[3].Imposto.ICMS.CSOSN, TpcnCSOSNIcms::csosn102);
         EXPECT_EQ(n.Det[3].Prod.nItem, 4);
       }},
      {"ISSQN", "H|1|\r\nU|100.00|5.0000|5.00|3550308|01.01||||||1|||||2", [](const TNFe &n) {
         EXPECT_EQ(n.Det[0].Imposto.ISSQN.indISS, TpcnindISS::iiExigivel);
         EXPECT_EQ(n.Det[0].Imposto.ISSQN.indIncentivo, TpcnindIncentivo::iiNao);
         EXPECT_EQ(n.Det[0].Imposto.ISSQN.cMun, 0);
       }},
      {"YA04 forces an integrated card", "YA01|0|03|10.00\r\nYA04|01027058000191|02|A1", [](const TNFe &n) {
         // The record has no field for the integration type; its presence alone sets
         // tiPagIntegrado.
         EXPECT_EQ(n.pag[0].tpIntegra, TtpIntegra::tiPagIntegrado);
         EXPECT_EQ(n.pag[0].tBand, TpcnBandeiraCartao::bcMasterCard);
       }},
      {"ignored ids and empty lines", "\r\nQQ9|1\r\nW|\r\n", [](const TNFe &n) { EXPECT_EQ(n.Det.Count(), 0); }},
  };
  for (const auto &c : casos) {
    // The checks run inside lambdas, so the trace is what names the failing case.
    SCOPED_TRACE(c.caso);
    c.confere(Lido(kCabecalho400 + c.registro + "\r\n"));
  }
  // The same ids have different fields by version. O of 3.10 opens with clEnq ("A"), which 4.00
  // drops, so its first field is already the CNPJ. LA of 3.10 has pMixGN second, where 4.00 has
  // descANP followed by the percentages and vPart.
  TNFe v310 = Lido(kCabecalho310 + "H|1|\r\nO|A|CNPJ|SELO|2|999\r\nLA|320102001|1.5|CODIF|10|SP\r\n");
  EXPECT_EQ(v310.Det[0].Imposto.IPI.clEnq, "A");
  EXPECT_EQ(v310.Det[0].Prod.comb.pMixGN, C(1.5));
  TNFe v400 = Lido(kCabecalho400 + "H|1|\r\nO|CNPJ|SELO|2|999\r\nLA|320102001|GLP|10|20|30|4.5|CODIF|10|SP\r\n");
  EXPECT_EQ(v400.Det[0].Imposto.IPI.clEnq, "");
  EXPECT_EQ(v400.Det[0].Imposto.IPI.cEnq, "999");
  EXPECT_EQ(v400.Det[0].Prod.comb.descANP, "GLP");
  EXPECT_EQ(v400.Det[0].Prod.comb.vPart, C(4.5));
}

TEST(NFeRTXT, CamposInvalidosERegistrosForaDeLugar) {
  const struct {
    const char *caso;
    std::string registro;
    // The empty cases are child records that arrive before their parent: they index a list that
    // has no entry yet. The others name the field and repeat the refused content.
    std::string mensagem;  // empty: an out-of-range error of a list
  } casos[] = {
      {"negative decimal", "H|1|\r\nI|P|||||5102|UN|-5", "Erro ao ler o campo qCom. Conteúdo inválido = -5"},
      {"date day first", "H|1|\r\nI80|L1|1|15/01/2019", "Erro ao ler o campo dFab. Conteúdo inválido = 15/01/2019"},
      {"impossible date", "Y07|1|2026-02-30|1", "Erro ao ler o campo dVenc. Conteúdo inválido = 2026-02-30"},
      {"integer out of range", "B|99999999999", "Erro ao ler o campo cUF. Conteúdo inválido = 99999999999"},
      {"I before H", "I|P", ""},
      {"I25 before I18", "H|1|\r\nI25|1|1", ""},
      {"I52 before I50", "H|1|\r\nI52|1", ""},
      {"X33 before X26", "X33|L1", ""},
      {"YA04 before YA01", "YA04|1|01|A", ""},
  };
  for (const auto &c : casos) {
    TNFe nfe;
    // Decimals refuse the minus sign that integers drop: "-5" is an error in qCom, while "-12" was
    // read as 12 in cNF. 99999999999 does not fit a 32-bit integer.
    if (c.mensagem.empty()) {
      EXPECT_THROW(Ler(nfe, kCabecalho400 + c.registro + "\r\n"), std::out_of_range) << c.caso;
    } else {
      EXPECT_EQ(MensagemAoLer(kCabecalho400 + c.registro + "\r\n"), c.mensagem) << c.caso;
    }
  }
  // The last field, cMunFG, is empty here. Only the fact that an error comes is pinned, not its
  // wording.
  EXPECT_NE(MensagemAoLer(kCabecalho400 + "X11|1|1|1|1|5353|\r\n"), "");
  // B20D without a referenced document does nothing.
  EXPECT_EQ(Lido(kCabecalho400 + "BA13|11222333000181\r\n").Ide.NFref.Count(), 0);
}

// Merging the documents of one file would mix their items into one invoice: refused, nothing read.
TEST(NFeRTXT, ArquivoComVariasNotasRecusado) {
  // The two A lines cause the refusal, not the "2" of the title: CabecalhoEVersao accepts
  // "NOTAFISCAL|2" with a single document.
  const std::string txt = "NOTA FISCAL|2\r\nA|4.00|NFe" + kChave + "\r\nH|1|\r\nI|P1\r\nA|4.00|NFe" + kChave +
                          "\r\nH|1|\r\nI|P2\r\n";
  TNFe nfe;
  try {
    Ler(nfe, txt);
    FAIL() << "leu um arquivo com duas notas";
  } catch (const EVUDiNFeException &e) {
    EXPECT_STREQ(e.what(), "O arquivo TXT contém 2 notas fiscais. Importe um arquivo por nota fiscal.");
  }
  // The count is made before the first record is stored, so neither the ID nor the first item has
  // reached the document.
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_EQ(nfe.infNFe.ID, "");
}

// Any damage to a good file is read or refused with an error, never read out of bounds.
TEST(NFeRTXT, CorrupcoesNaoDerrubam) {
  // Must keep "H|1|" and "A|4.00", which two of the corruptions look up and replace. The
  // corruptions run outside the try, so a failed lookup would end the test.
  const std::string bom = kCabecalho400 +
                          "B|35|1|VENDA|55|1|1|2026-12-15T10:00:00-03:00||1|1|3550308|1|1|0|2|1|1|1|0|PDV\r\n"
                          "C|EMITENTE||111|||||3\r\nC02|11222333000181\r\nH|1|\r\nI|P|SEM GTIN|X|22021000||5102|UN|1|1|1\r\n"
                          "N|\r\nN02|0|00|3|1.00|18.00|0.18\r\nW|\r\nW02|1|0.18\r\nYA01|0|01|1.00\r\nYA09|0.00\r\n";
  // Cutting at 20 characters leaves "A|4.0" as the second line, one character short of a version.
  // The later entries damage separators, digits, line endings, the item header, the version and
  // finally the order of the whole text.
  const std::function<std::string(std::string)> corrupcoes[] = {
      [](std::string t) { return t.substr(0, t.size() / 2); },
      [](std::string t) { return t.substr(0, 20); },
      [](std::string t) {
        for (char &c : t)
          if (c == '|') c = ';';
        return t;
      },
      [](std::string t) {
        for (char &c : t)
          if (c >= '0' && c <= '9') c = 'x';
        return t;
      },
      [](std::string t) { return t + std::string(300, '|') + "\r\n|||\r\n\xC2\xA7\xC2\xA8|\r\n"; },
      [](std::string t) { return std::string("\xEF\xBB\xBF") + t; },
      [](std::string t) {
        // Turns each CRLF into two CRs, so the text has no LF left to split on.
        std::string r;
        for (char c : t) r += c == '\n' ? '\r' : c;
        return r;
      },
      [](std::string t) { return t.replace(t.find("H|1|"), 4, ""); },
      [](std::string t) { return t.replace(t.find("A|4.00"), 6, "A|1.10"); },
      [](std::string t) { return std::string(t.rbegin(), t.rend()); },
  };
  for (size_t i = 0; i < std::size(corrupcoes); ++i) {
    const std::string txt = corrupcoes[i](bom);
    TNFe nfe;
    try {
      // True, false and the three exception families below are equally acceptable, and the content
      // read is not judged. Another exception type escapes and fails the test.
      Ler(nfe, txt);
    } catch (const Exception &) {
    } catch (const std::out_of_range &) {
    } catch (const std::invalid_argument &) {
    }
    SUCCEED() << i;
  }
}

TEST(NFeRTXT, ArquivoAnsiEComMarcaDeOrdem) {
  // The process id keeps runs that go on at the same time out of each other's folder.
  const auto pasta = std::filesystem::temp_directory_path() / ("nfe_rtxt_" + std::to_string(::getpid()));
  std::filesystem::create_directories(pasta);
  const auto gravar = [&](const char *nome, const std::string &bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is handed back. Binary mode keeps the CRLF and the CP1252 bytes as given.
    std::ofstream(pasta / nome, std::ios::binary) << bytes;
    return (pasta / nome).string();
  };
  const std::string linha = "Z||INFORMA\xC7\xC3O\r\n";  // CP1252
  // The same line is stored once as CP1252 and once as UTF-8 behind a byte order mark. The header
  // is plain ASCII and so identical in both, and both files must give the same UTF-8 text.
  for (const std::string &arquivo :
       {gravar("ansi.txt", kCabecalho400 + linha), gravar("utf8.txt", "\xEF\xBB\xBF" + kCabecalho400 + AnsiToUtf8(linha))}) {
    TNFe nfe;
    TNFeRTXT r(nfe);
    ASSERT_TRUE(r.CarregarArquivo(arquivo));
    ASSERT_TRUE(r.LerTxt());
    EXPECT_EQ(nfe.InfAdic.infCpl, "INFORMAÇÃO");
  }
  TNFe nfe;
  TNFeRTXT r(nfe);
  // A file that does not exist gives false, not an exception, and leaves the reader with nothing
  // to read.
  EXPECT_FALSE(r.CarregarArquivo((pasta / "nao-existe.txt").string()));
  EXPECT_FALSE(r.LerTxt());
  std::filesystem::remove_all(pasta);
}

// Small files of the older layouts, by hand, read into the fields their tables carry.
TEST(NFeRTXT, ArquivosDasVersoes200E110) {
  // In this layout B holds the exit date and the exit time as two fields, and X03 has the state
  // before the city.
  const std::string v200 =
      "NOTA FISCAL|1\r\nA|2.00|NFe" + kChave +
      "\r\nB|35|1234|VENDA|0|55|1|77|2010-05-03|2010-05-04|10:20:30|1|3550308|1|1|7|2|1|0|PDV||\r\n"
      "C|EMITENTE|FANT|111||||3\r\nC02|11222333000181\r\n"
      "C05|RUA|10||CENTRO|3550308|SAO PAULO|SP|1001000|1058|BRASIL|1133334444\r\n"
      "E|DEST|222|SUF|d@x.com\r\nE02|99888777000149\r\n"
      "B14|35|1004|11222333000181|01|1|55\r\nB20a|35|1004|ISENTO|04|1|9\r\nB20e|12345678909\r\n"
      "H|1|INFO\r\nI|P1|7891000315507|PROD|22021000||5102|UN|2|3.5|7.00|7891000315507|UN|2|3.5|||||1|||\r\n"
      "M|1.00\r\nN|\r\nN10|0|10|3|5.00|10.00|18.00|1.80|4|40|0|7.00|18|0.36\r\n"
      "X|0\r\nX03|TRANSP|333|RUA X|SP|CAMPINAS\r\nX26|1|CX|M|1|1.5|2\r\nX33|LAC1\r\nZA|SP|SANTOS\r\n";
  TNFe a = Lido(v200);
  EXPECT_EQ(a.Ide.indPag, TpcnIndicadorPagamento::ipVista);
  EXPECT_EQ(a.Ide.dEmi, DfeDateTime::Encode(2010, 5, 3));
  // A time is a fraction of a day: 10:20:30 is 37230 seconds of 86400, about 0.43.
  EXPECT_EQ(a.Ide.hSaiEnt.Serial, (10 * 3600 + 20 * 60 + 30) / 86400.0);
  EXPECT_EQ(a.Ide.finNFe, TpcnFinalidadeNFe::fnNormal);
  EXPECT_EQ(a.Dest.Email, "d@x.com");
  // B14 and B20a each open a reference, while B20e only adds the CPF to the one opened last, hence
  // two. The assertion guards the indexing below.
  ASSERT_EQ(a.Ide.NFref.Count(), 2);
  EXPECT_EQ(a.Ide.NFref[0].RefNF.nNF, 55);
  EXPECT_EQ(a.Ide.NFref[1].RefNFP.CNPJCPF, "12345678909");
  EXPECT_EQ(a.Det[0].Imposto.ICMS.pRedBC, C(5));  // N10 of 2.00: PRedBC before VBC
  EXPECT_EQ(a.Det[0].Imposto.ICMS.vBC, C(10));
  EXPECT_EQ(a.Transp.Transporta.UF, "SP");
  EXPECT_EQ(a.Transp.Transporta.xMun, "CAMPINAS");
  // X33 attaches its seal to the volume of the X26 before it.
  EXPECT_EQ(a.Transp.Vol[0].Lacres[0].nLacre, "LAC1");
  EXPECT_EQ(a.exporta.UFembarq, "SP");
  EXPECT_EQ(a.exporta.UFSaidaPais, "");

  const std::string v110 = "NOTA FISCAL|1\r\nA|1.10|NFe" + kChave +
                           "\r\nB|35|1234|VENDA|0|55|1|77|2008-01-02|2008-01-02|1|3550308|1|1|7|2|1|0|PDV\r\n"
                           "F|11222333000181|RUA R|5||B|3550308|SAO PAULO|SP\r\n"
                           "H|1|\r\nN10|0|10|3|10.00|5.00|18.00|1.80\r\nX03|TRANSP|333|RUA X|SP|CAMPINAS\r\n";
  TNFe b = Lido(v110);
  EXPECT_DOUBLE_EQ(b.infNFe.Versao, 1.1);
  // B of 1.10 goes from the two dates straight to the next code, with no exit time and no
  // contingency fields, so both stay at zero.
  EXPECT_EQ(b.Ide.hSaiEnt.Serial, 0);
  EXPECT_EQ(b.Ide.dhCont.Serial, 0);
  EXPECT_EQ(b.Retirada.xLgr, "RUA R");
  EXPECT_EQ(b.Retirada.CNPJCPF, "");  // F of 1.10 holds the CNPJ, but F reads none
  EXPECT_EQ(b.Det[0].Imposto.ICMS.vBC, C(10));  // N10 of 1.10: VBC before PRedBC
  EXPECT_EQ(b.Det[0].Imposto.ICMS.pRedBC, C(5));
}

}  // namespace
