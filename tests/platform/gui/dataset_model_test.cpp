// The table model over a dataset: what a cell shows, what an edit posts, which cells take typing.
#include "platform/gui/dataset_model.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTableView>
#include <QTest>

#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/gui/scripted_dialogs.h"
#include "support/test_paths.h"

namespace {

class DataSetModelTest : public ::testing::Test {
 protected:
  DataSetModelTest() {
    db.SetConnectionString("Provider=PDV.SQLite;Data Source=" + QString::fromStdString((dir / "shop.db").string()));
    db.Open();
    db.Execute("CREATE TABLE [Itens] ([Codigo] INTEGER PRIMARY KEY AUTOINCREMENT, [NCM] VARCHAR(8), "
               "[Quant] REAL, [Valor] NUMERIC(19,4), [Estoque] INTEGER)");
    db.Execute("insert into Itens (NCM, Quant, Valor, Estoque) values ('21069090', 1, 10, 5)");
    db.Execute("insert into Itens (NCM, Quant, Valor, Estoque) values ('19059090', 2, 20, 6)");
    itens.SetSQL("Select * from Itens order by Codigo");
    itens.Open();
  }
  QString Guardado(const QString &coluna, int codigo) {
    return db.ExecuteScalar(QString("select %1 from Itens where Codigo = %2").arg(coluna).arg(codigo)).toString();
  }

  testsupport::TempDir dir;
  TADOConnection db{"Loja"};
  TADOQuery itens{&db, "Itens"};
  ScriptedDialogs dialogs;
};

TEST_F(DataSetModelTest, AnEditIsPostedAndTheCellShowsWhatWasStored) {
  TDataSetModel m(&itens, {{"NCM", "NCM"}, {"Quant"}, {"Valor", "Valor", false, 2}, {"Estoque", "", true}});
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(m.data(m.index(1, 2)).toString(), "20,00");
  EXPECT_EQ(m.headerData(3, Qt::Horizontal).toString(), "Estoque");

  struct Caso {
    const char *regra;
    int linha, coluna;
    QString digitado;
    bool aceito;
    QString celula;    // what the cell shows afterwards
    QString guardado;  // what the database holds
    const char *campo;
  };
  const Caso casos[] = {
      {"a text goes into its row", 1, 0, "84713012", true, "84713012", "84713012", "NCM"},
      {"a text longer than its column is shown as cut", 0, 0, "123456789", true, "12345678", "12345678", "NCM"},
      {"a number in Brazilian form", 0, 1, "12,5", true, "12,5", "12.5", "Quant"},
      {"money keeps its decimals", 1, 2, "1.234,5", true, "1.234,50", "1234.5", "Valor"},
      {"a text that is no number is refused", 1, 1, "doze", false, "2", "2", "Quant"},
      {"a read-only column takes nothing", 0, 3, "99", false, "5", "5", "Estoque"},
  };
  for (const Caso &c : casos) {
    dialogs.ClearAsked();
    if (!c.aceito && c.coluna != 3) dialogs.QueueAnswer(DialogResult::Ok);
    const QModelIndex i = m.index(c.linha, c.coluna);
    EXPECT_EQ(bool(m.flags(i) & Qt::ItemIsEditable), c.coluna != 3) << c.regra;
    EXPECT_EQ(m.setData(i, c.digitado), c.aceito) << c.regra;
    EXPECT_EQ(m.data(i).toString(), c.celula) << c.regra;
    EXPECT_EQ(Guardado(c.campo, c.linha + 1), c.guardado) << c.regra;
    EXPECT_EQ(itens.State(), TDataSetState::dsBrowse) << c.regra;
    if (!c.aceito && c.coluna != 3) {
      ASSERT_EQ(dialogs.Asked().size(), 1) << c.regra;
      EXPECT_TRUE(dialogs.Asked()[0].text.contains("doze")) << c.regra;
    }
  }

  // A row changed by code after it was read shows what it now holds.
  itens.SetRecNo(1);
  itens.Edit();
  itens.FieldByName("NCM").SetAsString("22021000");
  itens.Post();
  EXPECT_EQ(m.data(m.index(0, 0)).toString(), "22021000");

  m.SetReadOnly(true);
  EXPECT_FALSE(m.flags(m.index(0, 0)) & Qt::ItemIsEditable);
  EXPECT_FALSE(m.setData(m.index(0, 0), "11111111"));
  EXPECT_EQ(Guardado("NCM", 1), "22021000");
}

// Reading the rows leaves the dataset on its row and runs nothing that follows a move.
TEST_F(DataSetModelTest, ReloadKeepsTheRowAndMovesNothingElse) {
  itens.SetRecNo(2);
  int movidas = 0;
  itens.AfterScroll = [&](TADOQuery &) { ++movidas; };
  TDataSetModel m(&itens, {{"NCM"}});
  db.Execute("insert into Itens (NCM) values ('01012100')");
  itens.Refresh();
  movidas = 0;
  m.Reload();
  EXPECT_EQ(m.rowCount(), 3);
  EXPECT_EQ(m.data(m.index(2, 0)).toString(), "01012100");
  EXPECT_EQ(itens.RecNo(), 2);
  EXPECT_EQ(movidas, 0);
  m.SetDataSet(nullptr);
  EXPECT_EQ(m.rowCount(), 0);
}

// Another window reorders the shared dataset while the grid shows it: what is typed on a line goes to the row that
// line shows, found by its key, and the cell goes on showing that row.
TEST_F(DataSetModelTest, TypingOnALineWritesTheRowItShowsAfterAnotherWindowReordersTheDataset) {
  TDataSetModel m(&itens, {{"NCM"}});
  QTableView grade;
  grade.setModel(&m);
  grade.show();
  ASSERT_EQ(m.data(m.index(0, 0)).toString(), "21069090");
  itens.Close();
  itens.SetSQL("Select * from Itens order by Codigo desc");
  itens.Open();
  ASSERT_EQ(itens.FieldByName("Codigo").AsInteger(), 2);
  grade.setFocus();
  grade.setCurrentIndex(m.index(0, 0));
  QTest::keyClick(&grade, Qt::Key_F2);
  QWidget *editor = grade.indexWidget(grade.currentIndex());
  ASSERT_NE(editor, nullptr);
  for (int i = 0; i < 8; ++i) QTest::keyClick(editor, Qt::Key_Backspace);
  QTest::keyClicks(editor, "84713012");
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();  // the editor commits once the key is done
  EXPECT_EQ(Guardado("NCM", 1), "84713012") << "the row the line showed";
  EXPECT_EQ(Guardado("NCM", 2), "19059090") << "the row now first in the dataset is left alone";
  EXPECT_EQ(m.data(m.index(0, 0)).toString(), "84713012");
  EXPECT_EQ(m.data(m.index(1, 0)).toString(), "19059090");
  EXPECT_TRUE(dialogs.Asked().isEmpty());
}

}  // namespace
