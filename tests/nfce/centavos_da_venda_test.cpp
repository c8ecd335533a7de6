// A weighed item touched on the sale screen is paid and issued in the same cents: the screen's total, the
// payment window, the stored payment row, the change, the receivable and the NFC-e's totals.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "app/frm_quantidade.h"
#include "app/sale_fixture.h"
#include "app/touch_page.h"
#include "data/dm1.h"
#include "nfce/importa_nfce.h"
#include "nfce_fixture.h"
#include "payment/frm_troco.h"

namespace {

std::string Ler(const QString &caminho) {
  std::ifstream f(caminho.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The text between the first `<tag>` and its closing tag.
std::string Tag(const std::string &xml, const std::string &tag) {
  const auto a = xml.find("<" + tag + ">");
  if (a == std::string::npos) return {};
  const auto inicio = a + tag.size() + 2;
  return xml.substr(inicio, xml.find("</" + tag + ">", inicio) - inicio);
}

// A tile of the list whose first line reads `nome`, clicked where it is painted.
bool TocarTile(QListView *tiles, const QString &nome) {
  QAbstractItemModel *m = tiles->model();
  for (int i = 0; i < m->rowCount(); ++i) {
    const QModelIndex tile = m->index(i, 0);
    if (tile.data().toString().section('\n', 0, 0) != nome) continue;
    tiles->scrollTo(tile);
    QTest::mouseClick(tiles->viewport(), Qt::LeftButton, {}, tiles->visualRect(tile).center());
    return true;
  }
  return false;
}

class CentavosDaVendaTest : public NFCeTest {
 protected:
  ~CentavosDaVendaTest() override {
    SetNFCe(nullptr);
    tela.reset();
  }
  std::unique_ptr<TSaleMenu> tela;
};

// 0,35 of the demo shop's QUEIJO MUSSARELA KG (49,90) is 17,465: touched on the touch page, F7, 20,00 typed
// in cash, F9 and "Não" to the CPF. Every total the cashier and the customer see or keep is 17,46, as the
// NFC-e declares the item.
TEST_F(CentavosDaVendaTest, UmItemPesadoNoTouchEPagoEEmitidoNosMesmosCentavos) {
  tela = std::make_unique<TSaleMenu>(DM());
  TSaleMenu &m = *tela;
  ASSERT_TRUE(DM().Usuario.Locate("Usuario", "ADMIN"));
  m.DefinirOperador("ADMIN", DM().Usuario.FieldByName("vendedor").AsString(),
                    DM().Usuario.FieldByName("Filial").AsString());
  Ok();  // the shift found open at the first show
  m.FormShow();
  m.resize(1366, 768);
  m.show();
  m.activateWindow();
  m.ChTroca->setChecked(true);  // no exchange slip asked for
  LigarNFCeAoMenu(m);
  venda = m.CodigoVendaAtual();
  dialogs.ClearAsked();

  QTabBar *abas = m.PaginasEntrada->tabBar();
  QTest::mouseClick(abas, Qt::LeftButton, {},
                    abas->tabRect(m.PaginasEntrada->indexOf(m.PaginaTouch)).center());
  ASSERT_EQ(m.PaginasEntrada->currentWidget(), m.PaginaTouch);
  QApplication::processEvents();
  ASSERT_TRUE(TocarTile(m.PaginaTouch->DBCtrlGrid2, "MERCEARIA"));
  QueueModal([](QDialog &d) {
    auto &q = dynamic_cast<TFrmQuantidade &>(d);
    q.show();
    QTest::keyClicks(q.Edit1, "0,35");
    QTest::keyClick(q.Edit1, Qt::Key_Return);
    return q.result();
  });
  ASSERT_TRUE(TocarTile(m.PaginaTouch->DBCtrlGrid3, "QUEIJO MUSSARELA KG"));
  const QString daVenda = QString::number(venda);
  EXPECT_EQ(
      Um("select Quant, ValorUnit, ValorTotal from VendaDados where CodigoVenda = " + daVenda).toStdString(),
      "0,35|49,9|17,46")
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(m.DBGrid1->item(0, 5)->text().toStdString(), "17,46");
  EXPECT_EQ(m.LbTotal->text().toStdString(), "17,46");

  m.Chamadas.clear();
  QTest::keyClick(&m, Qt::Key_F7);
  ASSERT_EQ(m.Chamadas, QStringList{"TrocoClick"}) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("TotalGeral").toStdString(), "17,46");
  TFrmTroco w(m);
  w.show();
  EXPECT_EQ(w.LbTotalGeral->text().toStdString(), "17,46");
  QWidget *editor = DigitarValor(w, "DINHEIRO", "20,00");
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  QTest::mouseClick(w.findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);  // "Somar"
  EXPECT_EQ(w.Edit3->text().toStdString(), "2,54");
  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(1);                                  // the receipt question
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();

  EXPECT_EQ(Linhas("select FormaPGTO, Valor from pagamentos where NumVenda = " + daVenda + " and Valor > 0")
                .join(" ; ")
                .toStdString(),
            "DINHEIRO|17,46")
      << "what stays in the drawer";
  EXPECT_EQ(Linhas("select Valor from ContasReceber where NumDocumento = '" + daVenda + "'")
                .join(" ; ")
                .toStdString(),
            "17,46");
  EXPECT_TRUE(DaVenda("Observacao").contains("** Troco: 2,54 ")) << DaVenda("Observacao").toStdString();
  const std::string xml = Ler(DaVenda("LocalXML2"));
  EXPECT_EQ(Tag(xml, "vProd"), "17.46");
  EXPECT_EQ(Tag(xml, "vNF"), "17.46");
  EXPECT_EQ(Tag(xml, "vPag"), "20.00");
  EXPECT_EQ(Tag(xml, "vTroco"), "2.54");
}

}  // namespace
