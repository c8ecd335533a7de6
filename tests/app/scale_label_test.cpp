// The scale-label splitter and its window: masks, check digits and the window's unit price.
#include "app/scale_label.h"

#include <QLineEdit>
#include <gtest/gtest.h>

#include "app/frm_ean.h"
#include "platform/program_files.h"
#include "support/test_paths.h"

namespace {

// Feeds masks and labels to TVUDiInStore, then repeats the split through the TEAN window. The mask
// goes in first, and Desmembrar then cuts the label by the mask's letters. OnGetPrecoUnitario
// supplies the price that turns a total into a weight, or a weight into a total. A refused label
// or mask ends in an exception whose exact text is compared.
TEST(ScaleLabelTest, SplitsByTheMask) {
  struct {
    const char *nome, *mascara, *etiqueta;
    bool precoDaJanela;
    const char *codigo;
    double peso, total;
    const char *erro;
  } casos[] = {
      {"the default mask", "2CCCC0TTTTTTDV", "2123400123457", false, "1234", 0, 123.45, ""},
      {"the window's price gives the weight", "2CCCC0TTTTTTDV", "2123400123457", true, "1234", 12.345, 123.45, ""},
      {"a weight mask", "2CCCCCPPPPPDV", "2000120125001", false, "00012", 1.25, 0, ""},
      {"the window's price gives the total of a weight", "2CCCCCPPPPPDV", "2000120125001", true, "00012", 1.25,
       12.5, ""},
      {"a wrong check digit", "2CCCC0TTTTTTDV", "2123400123450", false, "", 0, 0,
       "Digito verificador do código EAN13 inválido!"},
      {"a letter among the digits", "2CCCC0TTTTTTDV", "21234001234A7", false, "", 0, 0,
       "Digito verificador do código EAN13 inválido!"},
      {"a short label", "2CCCC0TTTTTTDV", "212340012345", false, "", 0, 0, "Código EAN13 inválido!"},
      {"a mask of 12 characters", "2CCCC0TTTTTT", "2123400123457", false, "", 0, 0, "Codificação inválida!"},
  };
  // Under 2CCCC0TTTTTTDV, 2123400123457 reads as 2, 1234, 0, 012345 and check digit 7: total
  // 123.45, and at a price of 10 a weight of 12.345. Under the P mask, 01250 is 1.250, which the
  // same price makes 12.5.
  for (const auto &c : casos) {
    TVUDiInStore s;
    s.SetCodificacao(c.mascara);
    EXPECT_EQ(s.Prefixo(), "2") << c.nome;
    if (c.precoDaJanela) s.OnGetPrecoUnitario = [](const QString &, double &preco) { preco = 10.0; };
    if (*c.erro) {
      try {
        s.Desmembrar(c.etiqueta);
        ADD_FAILURE() << c.nome << ": no error";
      } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), c.erro) << c.nome;
      }
      continue;
    }
    s.Desmembrar(c.etiqueta);
    EXPECT_EQ(s.Codigo(), c.codigo) << c.nome;
    EXPECT_NEAR(s.Peso(), c.peso, 1e-9) << c.nome;
    EXPECT_NEAR(s.Total(), c.total, 1e-9) << c.nome;
    EXPECT_EQ(s.DV(), QString(c.etiqueta).right(1)) << c.nome;
  }
}

TEST(ScaleLabelTest, TheWindowReadsEanTxtAndLeavesOtherPrefixesAlone) {
  testsupport::TempDir dir;
  SetProgramDir(dir.Path());
  // Written before TEAN is built, since the field is expected filled right after construction,
  // without the blanks.
  WriteValueFile("EAN.txt", "  2CCCCCPPPPPDV  ");
  {
    TEAN janela;
    EXPECT_EQ(janela.edtCodificacao->text(), "2CCCCCPPPPPDV");
    janela.edtCodigoEtiqueta->setText("2000120125001");
    janela.Button1Click();
    EXPECT_EQ(janela.edtCodigo->text(), "00012");
    EXPECT_EQ(janela.edtPeso->text(), "1,25");
    EXPECT_EQ(janela.edtTotal->text(), "12,5") << "the window answers 10,00 for every product";
    janela.edtCodigo->clear();
    // The check digit 5 is valid, so it is the prefix 7 against the mask's 2 that leaves the code
    // field empty.
    janela.edtCodigoEtiqueta->setText("7891234567895");
    janela.Button1Click();
    EXPECT_TRUE(janela.edtCodigo->text().isEmpty()) << "another prefix: no split, no error";
  }
  SetProgramDir({});
}

}  // namespace
