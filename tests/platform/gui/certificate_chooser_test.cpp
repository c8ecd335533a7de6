// The certificate chooser window offscreen: rows, keys, OK and Cancel.
#include "platform/gui/certificate_chooser.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

namespace {

// Drives the chooser window with simulated keys and clicks, then reads the choice back through
// Escolhido. Linhas supplies two rows of four texts, of which the table shows three. The tests
// cover accepting a row, leaving by Escape or by the cancel button, and opening with no rows at
// all.
std::vector<TLinhaSeletor> Linhas() {
  return {{"EMPRESA TESTE", "AC TESTE", "0A1B", "31/12/2030"}, {"OUTRA LOJA", "AC TESTE", "0C2D", "01/01/2031"}};
}

TEST(CertificateChooser, ShowsTheRowsAndPicksWithTheKeyboard) {
  TFrmSelecionarCertificado frm("Selecione um Certificado", "Selecione o Certificado que deseja utilizar:", Linhas());
  frm.show();
  EXPECT_EQ(frm.windowTitle(), "Selecione um Certificado");
  EXPECT_EQ(frm.findChild<QLabel *>("LblTexto")->text(), "Selecione o Certificado que deseja utilizar:");
  auto *tabela = frm.findChild<QTableWidget *>("TabelaCertificados");
  ASSERT_NE(tabela, nullptr);
  // Stops the test here if rows are missing, since item() gives null for a cell that does not
  // exist.
  ASSERT_EQ(tabela->rowCount(), 2);
  EXPECT_EQ(tabela->columnCount(), 3) << "issued-by, purpose and location are hidden";
  // Column 1 holds the third text of the row, because the second, "AC TESTE", has no column.
  EXPECT_EQ(tabela->item(1, 0)->text(), "OUTRA LOJA");
  EXPECT_EQ(tabela->item(1, 1)->text(), "0C2D");
  EXPECT_EQ(tabela->item(0, 2)->text(), "31/12/2030");
  tabela->setFocus();
  QTest::keyClick(tabela, Qt::Key_Down);
  QTest::keyClick(&frm, Qt::Key_Return);
  EXPECT_EQ(frm.result(), QDialog::Accepted);
  // Counted from zero, so 1 is OUTRA LOJA.
  EXPECT_EQ(frm.Escolhido(), 1);
}

TEST(CertificateChooser, CancelOrNoCertificatesGiveNoChoice) {
  TFrmSelecionarCertificado frm("t", "x", Linhas());
  frm.show();
  QTest::keyClick(&frm, Qt::Key_Escape);
  // No choice is -1, as 0 would mean the first row.
  EXPECT_EQ(frm.Escolhido(), -1);

  TFrmSelecionarCertificado outro("t", "x", Linhas());
  outro.show();
  QTest::mouseClick(outro.findChild<QPushButton *>("BtnCancelar"), Qt::LeftButton);
  EXPECT_EQ(outro.Escolhido(), -1);

  TFrmSelecionarCertificado vazio("t", "x", {});
  vazio.show();
  EXPECT_FALSE(vazio.findChild<QPushButton *>("BtnOK")->isEnabled());
}

}  // namespace
