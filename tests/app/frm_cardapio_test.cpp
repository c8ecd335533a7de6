// The catalogue window: names and "Somar" marks typed in its grid are stored and shown as stored.
#include "app/frm_cardapio.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include "app_fixture.h"

namespace {

class CardapioTest : public AppTest {};

// Types into the grid through its real cell editor, then compares both the table and the grid with
// the stored value, so a display that kept the typed text would fail.
TEST_F(CardapioTest, WhatIsTypedIsStoredAndShownAsStored) {
  TFrmCardapio w(DM());
  w.show();
  QTableView *grade = w.DBGrid1;
  const int linha = 0;
  // Record numbers start at 1 and grid rows at 0, hence the + 1. The product's Indice is read from
  // that record so the queries find the same row.
  w.Produtos->SetRecNo(linha + 1);
  const QString indice = w.Produtos->FieldByName("Indice").AsString();
  auto digitar = [&](int coluna, const QString &texto) {
    const QModelIndex celula = grade->model()->index(linha, coluna);
    grade->setFocus();
    grade->setCurrentIndex(celula);
    QTest::keyClick(grade, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(grade->indexWidget(celula));
    ASSERT_NE(editor, nullptr) << coluna;
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the editor finish handling Return before the table is read.
    QCoreApplication::processEvents();
  };
  struct Caso {
    const char *regra;
    int coluna;
    QString digitado, guardado;
    const char *campo;
  };
  // "Sim" must come back as "S" from the table and the grid alike.
  const Caso casos[] = {
      {"a new name", 0, "ARROZ INTEGRAL 1KG", "ARROZ INTEGRAL 1KG", "Descricao"},
      {"the mark keeps its one letter", 1, "Sim", "S", "Somar"},
  };
  for (const Caso &c : casos) {
    digitar(c.coluna, c.digitado);
    EXPECT_EQ(Linhas(QString("select %1 from Cad_prod where Indice = %2").arg(c.campo, indice)),
              QStringList{c.guardado})
        << c.regra;
    EXPECT_EQ(grade->model()->index(linha, c.coluna).data().toString(), c.guardado) << c.regra;
  }
}

}  // namespace
