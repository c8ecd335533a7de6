// The quantity dialog: typed answers, integer-only quantities, bulk price, the scale and cancelling.
#include "app/frm_quantidade.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/frm_balanca.h"
#include "app/scale_window_fixture.h"
#include "devices/scale_emulator.h"

namespace {

using apptest::ScaleScene;
// Feeds the quantity dialog typed text, pasted text, the bulk-price box and an emulated scale, and
// checks what Resultado() hands back. Each test first creates a ScaleScene, which supplies the
// scripted box answers, a folder for option files and a pseudo-terminal for the scale. Answers and
// scale replies must be ready before the key or click that needs them. Cancelling, or a pasted
// fraction where only integers are allowed, gives Cancelado with no Valor. STX and ETX frame the
// emulated weight, and ENQ is the request it answers.
const std::string STX = "\x02", ETX = "\x03", ENQ = "\x05";

// Selecting all makes the typing replace what the box holds. The text goes in key by key, so the
// dialog's check of each key runs, which setText() would bypass.
void Digitar(TFrmQuantidade &d, const QString &texto) {
  d.Edit1->selectAll();
  QTest::keyClicks(d.Edit1, texto);
}

TEST(FrmQuantidade, TypedAnswers) {
  struct {
    const char *nome;
    bool pedirPreco;
    QString digitado;
    bool cancelado;
    double valor;
    QStringList mensagens;
    bool fechado;
  } casos[] = {
      {"quantidade", false, "3", false, 3, {}, true},
      {"fração", false, "2,5", false, 2.5, {}, true},
      {"preço", true, "12,50", false, 12.5, {}, true},
      {"zero vira um", false, "0", false, 1, {QString::fromUtf8("A quantidade não pode ser menor ou igual a zero")}, true},
      {"negativo vira um", false, "-2", false, 1, {QString::fromUtf8("A quantidade não pode ser menor ou igual a zero")}, true},
      {"texto fica aberto", false, "abc", true, 0, {QString::fromUtf8("'abc' não é um valor numérico válido")}, false},
  };
  for (const auto &c : casos) {
    ScaleScene cena;
    // One answer for each message expected, since every box needs its own.
    for (int i = 0; i < c.mensagens.size(); ++i) cena.dialogs.QueueAnswer(DialogResult::Ok);
    TQuantidadeEntrada entrada;
    entrada.PedirPreco = c.pedirPreco;
    TFrmQuantidade d(entrada);
    d.show();
    EXPECT_EQ(d.Label1->text(), c.pedirPreco ? QString::fromUtf8("Preço") : QString("Quantidade")) << c.nome;
    Digitar(d, c.digitado);
    QTest::keyClick(d.Edit1, Qt::Key_Return);
    EXPECT_EQ(cena.dialogs.AskedTexts(), c.mensagens) << c.nome;
    EXPECT_EQ(d.isVisible(), !c.fechado) << c.nome;
    // A dialog still open has no final result, so for "abc" the `cancelado` and `valor` columns
    // are not checked.
    if (!c.fechado) continue;
    const TQuantidadeResultado r = d.Resultado();
    EXPECT_EQ(r.Cancelado, c.cancelado) << c.nome;
    // Stops here when there is no value, because the next line dereferences it.
    ASSERT_TRUE(r.Valor.has_value()) << c.nome;
    EXPECT_DOUBLE_EQ(*r.Valor, c.valor) << c.nome;
    EXPECT_EQ(d.result(), QDialog::Accepted) << c.nome;
  }
}

TEST(FrmQuantidade, EscCancelsAndNothingIsApplied) {
  ScaleScene cena;
  TFrmQuantidade d;
  d.show();
  Digitar(d, "5");
  QTest::keyClick(d.Edit1, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  const TQuantidadeResultado r = d.Resultado();
  EXPECT_TRUE(r.Cancelado);
  // The "5" typed is dropped: a cancelled dialog reports the text "0".
  EXPECT_EQ(r.Texto, "0");
  EXPECT_FALSE(r.Valor.has_value());

  TFrmQuantidade outro;
  outro.show();
  QTest::mouseClick(outro.Button3, Qt::LeftButton);
  EXPECT_TRUE(outro.Resultado().Cancelado);
  EXPECT_FALSE(outro.Resultado().Valor.has_value());
}

TEST(FrmQuantidade, IntegerOnlyRefusesACommaUnlessAskingAPrice) {
  ScaleScene cena;
  cena.dialogs.QueueAnswer(DialogResult::Ok);
  TQuantidadeEntrada entrada;
  entrada.SoInteiros = true;
  TFrmQuantidade d(entrada);
  d.show();
  Digitar(d, "2,");
  // The message comes at the comma itself, without Enter, and the box returns to "1" instead of
  // keeping the "2".
  EXPECT_EQ(cena.dialogs.AskedTexts(), QStringList{QString::fromUtf8("Você deve indicar apenas numeros inteiros")});
  EXPECT_EQ(d.Edit1->text(), "1");

  // SoInteiros is still set, so it is PedirPreco that lets the comma through. No answer is queued
  // because no box is expected.
  entrada.PedirPreco = true;
  TFrmQuantidade preco(entrada);
  preco.show();
  Digitar(preco, "12,50");
  QTest::keyClick(preco.Edit1, Qt::Key_Return);
  ASSERT_TRUE(preco.Resultado().Valor.has_value());
  EXPECT_DOUBLE_EQ(*preco.Resultado().Valor, 12.5);
}

TEST(FrmQuantidade, IntegerOnlyFractionDeletesTheItemAndAppliesNothing) {
  ScaleScene cena;
  cena.dialogs.QueueAnswer(DialogResult::Ok);
  int excluidos = 0;
  TQuantidadeEntrada entrada;
  entrada.SoInteiros = true;
  entrada.ExcluirItemAtual = [&excluidos] { ++excluidos; };
  TFrmQuantidade d(entrada);
  d.show();
  d.Edit1->setText("1,5");  // pasted: no key press to refuse
  QTest::mouseClick(d.Button1, Qt::LeftButton);
  // With the key check bypassed, the fraction is caught on confirming: the callback runs once and
  // the dialog closes as cancelled.
  EXPECT_EQ(excluidos, 1);
  EXPECT_EQ(cena.dialogs.AskedTexts(),
            QStringList{QString::fromUtf8("Efetue o lançamento do item novamente. O sistema excluiu por motivo de "
                                          "tentativa de alteração forçada")});
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(d.Resultado().Cancelado);
  EXPECT_FALSE(d.Resultado().Valor.has_value());
}

TEST(FrmQuantidade, BulkModeAsksTheTotalPrice) {
  ScaleScene cena;
  TQuantidadeEntrada entrada;
  entrada.PrecoVendaVarR = 12.5;
  {
    // Closed before the file is written; a new dialog is then made to find the box enabled.
    TFrmQuantidade semArquivo(entrada);
    semArquivo.show();
    EXPECT_FALSE(semArquivo.CheckBox2->isEnabled()) << "MP2.txt absent";
  }
  testsupport::WriteFile(cena.pasta / "MP2.txt", "1");
  TFrmQuantidade d(entrada);
  d.show();
  ASSERT_TRUE(d.CheckBox2->isEnabled());
  // The box is clicked three times: on puts the price 12,5 in the field, off puts back the
  // quantity 1, and on again leaves the dialog in bulk mode for Enter to accept 12,5 as a total.
  QTest::mouseClick(d.CheckBox2, Qt::LeftButton);
  EXPECT_EQ(d.Label1->text(), QString::fromUtf8("Preço total"));
  EXPECT_EQ(d.Edit1->text(), "12,5");
  QTest::mouseClick(d.CheckBox2, Qt::LeftButton);
  EXPECT_EQ(d.Label1->text(), "Quantidade");
  EXPECT_EQ(d.Edit1->text(), "1");
  QTest::mouseClick(d.CheckBox2, Qt::LeftButton);
  QTest::keyClick(d.Edit1, Qt::Key_Return);
  const TQuantidadeResultado r = d.Resultado();
  EXPECT_FALSE(r.Cancelado);
  EXPECT_TRUE(r.Granel);
  ASSERT_TRUE(r.Valor.has_value());
  EXPECT_DOUBLE_EQ(*r.Valor, 12.5);
}

TEST(FrmQuantidade, F4TakesTheWeightFromTheScale) {
  ScaleScene cena;
  cena.Configurar(apptest::kToledoCOM1);
  // The last three digits are thousandths: "001250" arrives in the field as "1,250" and in the
  // result as 1.25.
  devtest::ScaleEmulator balanca(cena.pty.master, ENQ, {STX + "001250" + ETX});
  TFrmQuantidade d;
  d.show();
  QTest::keyClick(d.Edit1, Qt::Key_F4);
  EXPECT_EQ(d.Edit1->text(), "1,250");
  // F4 also confirms the weight, with no Enter needed.
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(FrmBalanca, nullptr) << "the scale window is released";
  const TQuantidadeResultado r = d.Resultado();
  EXPECT_FALSE(r.Cancelado);
  ASSERT_TRUE(r.Valor.has_value());
  EXPECT_DOUBLE_EQ(*r.Valor, 1.25);
}

TEST(FrmQuantidade, AScaleWeightUnderIntegerOnlyDeletesTheItemAndStaysOpen) {
  ScaleScene cena;
  cena.Configurar(apptest::kToledoCOM1);
  cena.dialogs.QueueAnswer(DialogResult::Ok);
  // "000350" reads as 0,350, a fraction, so the integer-only rule applies to the scale as well.
  devtest::ScaleEmulator balanca(cena.pty.master, ENQ, {STX + "000350" + ETX});
  int excluidos = 0;
  TQuantidadeEntrada entrada;
  entrada.SoInteiros = true;
  entrada.ExcluirItemAtual = [&excluidos] { ++excluidos; };
  TFrmQuantidade d(entrada);
  d.show();
  QTest::mouseClick(d.Button2, Qt::LeftButton);
  EXPECT_EQ(excluidos, 1);
  EXPECT_EQ(d.Edit1->text(), "0,350");
  // Unlike the pasted "1,5", which closes the dialog, a refused weight leaves it open with the
  // reading still shown.
  EXPECT_TRUE(d.isVisible());
}

TEST(FrmQuantidade, ASilentScaleGivesNoQuantity) {
  ScaleScene cena;
  cena.Configurar(apptest::kToledoCOM1);
  cena.dialogs.QueueAnswer(DialogResult::Ok);
  // With an empty list of replies the emulator has no weight to send.
  devtest::ScaleEmulator balanca(cena.pty.master, ENQ, {});
  TFrmQuantidade d;
  d.show();
  QTest::mouseClick(d.Button2, Qt::LeftButton);
  // The reading -9 is no quantity: the dialog puts 1 back and stays open.
  EXPECT_EQ(cena.dialogs.AskedTexts(), QStringList{QString::fromUtf8("A quantidade não pode ser menor ou igual a zero")});
  EXPECT_EQ(d.Edit1->text(), "1");
  EXPECT_TRUE(d.isVisible());
}

}  // namespace
