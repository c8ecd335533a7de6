// The cheque register: offered after a sale paid by a cheque form, the bank's accounts, save, filter and write-off.
#include "payment/frm_cheques.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "data/dm1.h"
#include "payment/frm_troco.h"
#include "payment_fixture.h"

namespace {

// Adds bank and account rows to the payment fixture. The tests below drive the forms through
// clicks and key presses, then check both what the screen shows and what reached the tables.
class ChequesTest : public PaymentTest {
 protected:
  // Bank 1 gets two accounts and bank 237 none, so switching between them shows the account list
  // both filling and emptying.
  void Banco() {
    Executar("insert into Banco (Codigo, Nome) values (1, 'BANCO DO BRASIL')");
    Executar("insert into Banco (Codigo, Nome) values (237, 'BRADESCO')");
    Executar("insert into Conta (Conta, Banco) values ('1234-5', 1)");
    Executar("insert into Conta (Conta, Banco) values ('9876-0', 1)");
  }
};

TEST_F(ChequesTest, ASaleFinishedWithAChequeFormOffersTheRegisterAfterItIsWritten) {
  // The form row carries CHEQUE in its Executar column; the DINHEIRO sale further down is the
  // contrast that must not bring up the question.
  Executar("insert into TabFormas (FormaPGTO, Tipo, Desconsiderar, QtdImpresso, Executar) values ('CHEQUE', 'VISTA', "
           "'99', 1, 'CHEQUE')");
  NovaVenda("80,00");
  Pagar("CHEQUE", "80,00");
  TFrmTroco w(Menu());
  w.show();
  // Answers are queued before F4 because the key click runs the whole finalisation, dialogs
  // included, before it returns.
  dialogs.QueueAnswer(DialogResult::Yes);
  dialogs.SetOnUnscripted([&](const QString &) {});  // the printing questions of the finalisation are not the point
  QTest::keyClick(&w, Qt::Key_F4);
  ASSERT_TRUE(Mensagens().contains("Você deseja cadastrar os cheques?"));
  EXPECT_EQ(Um(QString("select Transmitido from Venda where Codigo = %1").arg(venda)), "Não")
      << "the sale is written before the question";
  // Stops the test here if the register was not created, since the next lines dereference the
  // global pointer.
  ASSERT_NE(FrmCheques, nullptr);
  EXPECT_TRUE(FrmCheques->isVisible());
  EXPECT_FALSE(FrmCheques->isModal());
  // A cash sale asks nothing.
  dialogs.ClearAsked();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  QTest::keyClick(&w, Qt::Key_F4);
  EXPECT_FALSE(Mensagens().contains("Você deseja cadastrar os cheques?"));
}

// A term row writes its instalments first; a cheque form's then offers the register (post-dated cheques), another
// form's asks nothing.
TEST_F(ChequesTest, ATermRowOfAChequeFormOffersTheRegisterAfterItsInstalments) {
  Executar("insert into TabFormas (FormaPGTO, Tipo, Desconsiderar, QtdImpresso, Executar) values ('CHEQUE PRÉ', "
           "'PRAZO', '99', 1, 'CHEQUE')");
  // One instalment, which is why a single open row in ContasReceber is expected for the sale.
  Executar("insert into IndiceParcelas (Indice, Parcelas, Juros) values ('1X 30 DIAS', 1, 0)");
  Executar("insert into Cli_fornec (Nome, Status, Credito) values ('JOSÉ', 'Ativo', 1000)");
  struct Caso {
    const char *regra, *forma;
    bool pergunta;
  } casos[] = {
      {"a cheque form's term row asks", "CHEQUE PRÉ", true},
      {"another form's term row asks nothing", "CREDIÁRIO", false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.regra);
    // The register is a global, non-modal form that outlives the payment window of its case, so
    // one left open is closed before the next case runs.
    if (FrmCheques) FrmCheques->close();
    dialogs.ClearAsked();
    NovaVenda("80,00", "JOSÉ");
    Pagar(c.forma, "80,00", "1X 30 DIAS");
    TFrmTroco w(Menu());
    w.show();
    Ok();                                                      // "Venda a prazo"
    dialogs.QueueInput(QDate::currentDate().addDays(30).toString("dd/MM/yyyy"));  // "Data Inicial"
    // Queued only when the question is expected, after the answers to the earlier dialogs, in the
    // order the finalisation asks for them.
    if (c.pergunta) dialogs.QueueAnswer(DialogResult::Yes);   // the register
    dialogs.SetOnUnscripted([&](const QString &) {});          // the printing questions are not the point
    QTest::keyClick(&w, Qt::Key_F4);
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1' and Status = 'Aberta'")
                     .arg(venda)),
              "1")
        << "the instalment is written";
    const QStringList m = Mensagens();
    EXPECT_EQ(m.contains("Você deseja cadastrar os cheques?"), c.pergunta) << m.join("|").toStdString();
    if (!c.pergunta) continue;
    // The messages are kept in the order they were shown, so a higher index means a later
    // question.
    EXPECT_GT(m.indexOf("Você deseja cadastrar os cheques?"), m.indexOf("Digite a data do primeiro recebimento:"))
        << "asked after the instalments";
    ASSERT_NE(FrmCheques, nullptr);
    EXPECT_TRUE(FrmCheques->isVisible());
    EXPECT_FALSE(FrmCheques->isModal());
    EXPECT_EQ(FrmCheques->windowTitle(), "Cadastro de cheques");
  }
}

TEST_F(ChequesTest, ChoosingABankListsItsAccountsAndAChequeIsSavedFilteredAndWrittenOff) {
  Banco();
  TFrmCheques c(DM());
  c.show();
  EXPECT_EQ(c.DateTimePicker1->date(), QDate::currentDate());
  ASSERT_EQ(c.DBComboBox1->count(), 2);
  EXPECT_FALSE(c.Salvar->isEnabled());
  // Inserting moves to the edit tab and swaps the buttons: Salvar and Cancelar become available,
  // while inserir and the grid stay locked until the edit ends.
  QTest::mouseClick(c.inserir, Qt::LeftButton);
  EXPECT_EQ(c.PageControl1->currentIndex(), 1);
  EXPECT_FALSE(c.inserir->isEnabled());
  EXPECT_TRUE(c.Salvar->isEnabled() && c.Cancelar->isEnabled());
  EXPECT_FALSE(c.DBGrid1->isEnabled());

  c.DBComboBox1->setCurrentText("1");
  EXPECT_EQ(c.LbBanco->text(), "BANCO DO BRASIL");
  EXPECT_EQ(c.DBComboConta->count(), 2);
  c.DBComboBox1->setCurrentText("237");
  EXPECT_EQ(c.DBComboConta->count(), 0) << "a bank without accounts empties the list";
  c.DBComboBox1->setCurrentText("1");
  // Index 1 is the second account of bank 1, 9876-0, as the saved row confirms.
  c.DBComboConta->setCurrentIndex(1);
  c.DBEditNumCheque->setText("000123");
  // Typed with a dot for thousands and a comma for decimals; it must be stored as the number 1250.
  c.DBEditValor->setText("1.250,00");
  c.DBEditEmitente->setText("JOSÉ");
  c.DBEditVencimento->setText(QDate::currentDate().addDays(30).toString("dd/MM/yy"));
  QTest::mouseClick(c.Salvar, Qt::LeftButton);
  // Baixado was never filled in, so a new cheque starts as Não.
  EXPECT_EQ(Linhas("select NumCheque, Banco, Conta, Valor, Emitente, Baixado from Cheques"),
            QStringList{"000123|1|9876-0|1250|JOSÉ|Não"});
  EXPECT_EQ(c.DBGrid1->rowCount(), 1);
  EXPECT_TRUE(c.inserir->isEnabled());

  // State 0 lists every cheque, 1 those not written off and 2 those written off. The period starts
  // at DateTimePicker1, still today, and ends dias days later. The cheque falls due in 30 days, so
  // an end of today gives 0 rows and an end of today plus 30 gives 1: the due date is what counts,
  // and the last day is included.
  struct {
    int estado;
    bool periodo;
    int dias;
    int linhas;
  } filtros[] = {{0, false, 0, 1}, {1, false, 0, 1}, {2, false, 0, 0}, {0, true, 0, 0}, {0, true, 30, 1}};
  for (const auto &f : filtros) {
    c.ComboBox1->setCurrentIndex(f.estado);
    c.ChPeriodo->setChecked(f.periodo);
    c.DateTimePicker2->setDate(QDate::currentDate().addDays(f.dias));
    QTest::mouseClick(c.SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(c.DBGrid1->rowCount(), f.linhas) << f.estado << " " << f.periodo << " " << f.dias;
  }
  c.ComboBox1->setCurrentIndex(0);
  c.ChPeriodo->setChecked(false);
  QTest::mouseClick(c.SpeedButton2, Qt::LeftButton);
  // The tick in the first column selects the cheque that Baixar writes off, turning its Baixado
  // from Não to Sim.
  c.DBGrid1->item(0, 0)->setCheckState(Qt::Checked);
  QTest::mouseClick(c.Baixar, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Baixado from Cheques"), QStringList{"Sim"});
  // The same filter gave no rows before the write-off.
  c.ComboBox1->setCurrentIndex(2);
  QTest::mouseClick(c.SpeedButton2, Qt::LeftButton);
  EXPECT_EQ(c.DBGrid1->rowCount(), 1);
}

// A date is stored as typed, with a two- or a four-digit year, or refused: never another date.
TEST_F(ChequesTest, AChequeDateIsStoredAsTypedOrRefused) {
  // No bank is registered here, so these cheques are saved without a bank or an account.
  TFrmCheques c(DM());
  c.show();
  struct {
    const char *digitado, *gravado;  // nullptr: refused
  } casos[] = {
      {"16/01/2027", "2027-01-16"},
      {"16/01/27", "2027-01-16"},
      {"16012027", "2027-01-16"},
      {"16/01/202", nullptr},
      {"31/02/2027", nullptr},
  };
  for (const auto &caso : casos) {
    SCOPED_TRACE(caso.digitado);
    // Leaves the table empty, so the row found afterwards can only come from the current case.
    Executar("delete from Cheques");
    dialogs.ClearAsked();
    QTest::mouseClick(c.inserir, Qt::LeftButton);
    QTest::keyClicks(c.DBEditNumCheque, "000777");
    QTest::keyClicks(c.DBEditValor, "50,00");
    QTest::keyClicks(c.DBEditData, caso.digitado);
    QTest::keyClicks(c.DBEditVencimento, caso.digitado);
    // The refusal appears during the click on Salvar, so its answer has to be waiting already.
    if (!caso.gravado) Ok();
    QTest::mouseClick(c.Salvar, Qt::LeftButton);
    if (caso.gravado) {
      EXPECT_EQ(Linhas("select date(Data), date(DataVencimento) from Cheques"),
                QStringList{QString(caso.gravado) + "|" + caso.gravado});
    } else {
      // Both date fields hold the same bad text, yet a single message is expected: saving stops at
      // the first one, Data.
      EXPECT_EQ(Mensagens(), QStringList{QString("Data: '") + caso.digitado +
                                         "' não é uma data válida (dd/mm/aa ou dd/mm/aaaa)."});
      EXPECT_TRUE(Linhas("select * from Cheques").isEmpty());
      // A refused save leaves the form in editing, with inserir disabled; cancelling frees it for
      // the next case.
      QTest::mouseClick(c.Cancelar, Qt::LeftButton);
    }
  }
}

}  // namespace
