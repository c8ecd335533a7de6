// The date in words, the marker names, the amount format and the opening printout's layout.
#include "till/till_shift.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_layout.h"

namespace {

// These tests call the shift's text and amount functions directly, without a database, mostly from
// tables of inputs and expected texts. The date in words is also the first part of the marker file
// names, so a change to its wording changes those names too. The last test creates the opening
// printout, fills it in and builds it, then checks the page size and the label texts.
TEST(DataPorExtenso, NamesEveryMonth) {
  const char *meses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                         "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  // The array counts from 0 and the months from 1, hence m - 1. The names go through UTF-8 because
  // of "Março".
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(DataPorExtenso(QDate(2026, m, 5)), QString("5 de %1 de 2026").arg(QString::fromUtf8(meses[m - 1])));
  EXPECT_EQ(DataPorExtenso(QDate(2027, 1, 1)), "1 de Janeiro de 2027");
  EXPECT_EQ(DataPorExtenso(QDate(2026, 12, 14)), "14 de Dezembro de 2026");
}

TEST(NomeDoMes, TakesADateATextOrANumber) {
  // Numbers are rounded, with halves going to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  // Texts are not rounded, so "3,5" gives no name. Anything outside 1 to 12 gives an empty text,
  // not an error.
  struct {
    const char *caso;
    QVariant mes;
    QString nome;
  } casos[] = {
      {"a date", QDate(2026, 7, 9), "Julho"},
      {"a date and time", QDateTime(QDate(2026, 2, 1), QTime(10, 0)), "Fevereiro"},
      {"a text holding a whole number", QString("3"), "Março"},
      {"a text that is no whole number", QString("3,5"), ""},
      {"a text of letters", QString("abc"), ""},
      {"a number rounds to the nearest", 2.6, "Março"},
      {"a half goes to the even month", 2.5, "Fevereiro"},
      {"another half to the even month", 3.5, "Abril"},
      {"thirteen is no month", 13, ""},
      {"zero is no month", 0, ""},
      {"an empty value", QVariant(), ""},
  };
  for (const auto &c : casos) EXPECT_EQ(NomeDoMes(c.mes), c.nome) << c.caso;
}

TEST(TillMarkers, JoinTheDateInWordsTheLoginAndTheEnding) {
  // Date, login and ending are joined without separators; "fe" marks the closing and "ab" the
  // opening.
  EXPECT_EQ(MarcadorFechamentoDoDia(QDate(2026, 7, 9), "ANA"), "9 de Julho de 2026ANAfe.txt");
  EXPECT_EQ(MarcadorAberturaDoDia(QDate(2026, 7, 9), "ANA"), "9 de Julho de 2026ANAab.txt");
  EXPECT_EQ(MarcadorFechamentoDoDia(QDate(2026, 3, 5), "MARIA"), "5 de Março de 2026MARIAfe.txt");
  // The PDF name holds only the two-digit day and the login, not the month or year.
  EXPECT_EQ(ArquivoFechamentoPdf(QDate(2026, 3, 5), "op01"), "Fechamento05(op01).pdf");
}

TEST(TillMarkers, ALoginNeverLeavesTheFolderNorBreaksTheName) {
  // Each character that file names cannot hold becomes one '_', and letters with accents stay.
  // Dots are kept within a longer name, so "..\x" becomes ".._x", but a login that is just ".." is
  // replaced as a whole by a single '_'.
  struct {
    const char *login, *nome;
  } casos[] = {
      {"ana/b", "ana_b"},         {"..\\x", ".._x"},   {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
      {"..", "_"},                {"linha\nnova", "linha_nova"}, {"JOÃO", "JOÃO"},
  };
  for (const auto &c : casos) {
    EXPECT_EQ(LoginEmNomeDeArquivo(QString::fromUtf8(c.login)), QString::fromUtf8(c.nome)) << c.login;
    // Both name builders clean the login themselves, so callers can pass it as typed.
    EXPECT_EQ(MarcadorFechamentoDoDia(QDate(2026, 7, 9), QString::fromUtf8(c.login)),
              "9 de Julho de 2026" + QString::fromUtf8(c.nome) + "fe.txt");
    EXPECT_EQ(ArquivoFechamentoPdf(QDate(2026, 7, 9), QString::fromUtf8(c.login)),
              "Fechamento09(" + QString::fromUtf8(c.nome) + ").pdf");
  }
}

TEST(TillAmounts, TwoDecimalsWithThousandsAndReadBack) {
  EXPECT_EQ(FormatarValor(Currency::FromInt(1250)), "1.250,00");
  EXPECT_EQ(FormatarValor(Currency()), "0,00");
  // Raw amounts count ten-thousandths, so 12505000 is 1250.5. Reading accepts the thousands point
  // or its absence and spaces around the number. A text that is no amount gives nullopt, which
  // callers can tell from an amount of zero.
  struct {
    const char *texto;
    std::optional<Currency> valor;
  } casos[] = {{"1.250,00", Currency::FromInt(1250)},
               {"1250,5", Currency::FromRaw(12505000)},
               {" 80 ", Currency::FromInt(80)},
               {"abc", std::nullopt},
               {"", std::nullopt}};
  for (auto c : casos) EXPECT_EQ(LerValor(c.texto), c.valor) << c.texto;
}

TEST(RelatorioAbertura, OneBandOnA74By400PageWithTheOpeningsTexts) {
  auto report = CriarRelatorioAbertura();
  // The texts must be filled in before Build lays the document out.
  PreencherRelatorioAbertura(*report, QDateTime(QDate(2026, 3, 5), QTime(8, 30)), "ADMIN", "1.250,00", "MATRIZ");
  ReportDocument doc = ReportDocument::Build(*report);
  ASSERT_EQ(doc.PageCount(), 1);
  // Sizes are compared with a tolerance, as they are floating-point millimetres.
  EXPECT_NEAR(doc.Pages()[0].SizeMm.width(), 74, 0.01);
  EXPECT_NEAR(doc.Pages()[0].SizeMm.height(), 400, 0.01);
  EXPECT_EQ(report->MarginLeftMm, 1);
  EXPECT_EQ(report->MarginTopMm, 3);
  EXPECT_FALSE(report->Print.ShowPrintDialog);
  ReportBand *band = report->FindBand("RLBand1");
  // Stops the test here, since the lines below go through this pointer.
  ASSERT_NE(band, nullptr);
  EXPECT_EQ(band->Find<ReportLabel>("RLLabel20")->Text, "Abertura de caixa");
  EXPECT_EQ(band->Find<ReportLabel>("RLLabel16")->Text, "1.250,00");
  // The time is printed with seconds, although only hours and minutes were given.
  EXPECT_EQ(band->Find<ReportLabel>("RLLabelData")->Text, "05/03/2026 08:30:00");
  EXPECT_EQ(band->Find<ReportLabel>("RLLabelUsuario")->Text, "ADMIN");
  EXPECT_EQ(band->Find<ReportLabel>("RLLabelFilial")->Text, "MATRIZ");
}

}  // namespace
