// A sale of the demo shop paid by PIX through the second payment screen: the charge, the question while it awaits
// payment, the payment at the stand-in and the sale finalised once with its PIX payment row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment/pix/frm_pix.h"
#include "payment/payment_fixture.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/report/report_output.h"
#include "support/pix_settings.h"
#include "support/psp_stand_in.h"
#include "support/test_certificates.h"

namespace {
class TSemImpressora : public ReportOutputService {
 public:
  TSemImpressora() { Install(this); }
  ~TSemImpressora() override { Install(nullptr); }
  void Print(const ReportDocument &, const ReportPrintOptions &) override { ++impressos; }
  void Preview(const ReportDocument &, const ReportPrintOptions &, const ReportPdfFilter &) override {}
  int impressos = 0;
};

TFrmPix *TelaPix() {
  for (QWidget *w : QApplication::topLevelWidgets())
    if (auto *p = qobject_cast<TFrmPix *>(w)) return p;
  return nullptr;
}
}  // namespace

class VendaPixTest : public PaymentTest {
 protected:
  VendaPixTest() : stand_([] {
    PspStandInOptions o;
    o.ApiPrefixes = {"/v2"};
    return o;
  }()) {
    ::setenv("PDV_SECRET_KEY_FILE", (dir / "secret.key").c_str(), 1);
    testsupport::ConfigurarPixNoStandIn(stand_.Url());
  }
  ~VendaPixTest() override {
    if (TFrmPix *p = TelaPix()) delete p;
    SetPix(nullptr);
    ::unsetenv("PDV_SECRET_KEY_FILE");
  }
  PspStandIn stand_;
  TSemImpressora impressora_;
};

TEST_F(VendaPixTest, PixWindowsStayInFrontOfTheModalPaymentScreen) {
  LigarPixAoMenu(Menu());
  NovaVenda("28,90");
  Pagar("PIX", "28,90");
  TFrmTroco2 w(Menu());
  w.setWindowModality(Qt::ApplicationModal);  // as its exec() shows it
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  w.Image3Click();
  QApplication::processEvents();
  TFrmPix *pix = TelaPix();
  ASSERT_NE(pix, nullptr);
  ASSERT_EQ(pix->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO") << Mensagens().join("|").toStdString();
  ASSERT_NE(pix->JanelaCliente(), nullptr);
  EXPECT_TRUE(pix->isVisible());
  EXPECT_TRUE(pix->JanelaCliente()->isVisible());
  EXPECT_EQ(QApplication::activeWindow(), pix->JanelaCliente());
  // Esc typed on the customer window reaches it, the modal payment screen blocks it not: the cancel is asked.
  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::Cancel);
  QTest::keyClick(pix->JanelaCliente()->windowHandle(), Qt::Key_Escape);
  EXPECT_EQ(dialogs.AskedTexts(), QStringList({"Deseja realmente Cancelar a Cobrança?"}));
}

TEST_F(VendaPixTest, SalePaidByPixReadsFaturadaWithItsPixRow) {
  LigarPixAoMenu(Menu());
  NovaVenda("28,90");
  Pagar("PIX", "28,90");
  TFrmTroco2 w(Menu());
  w.show();
  w.Image3Click();
  TFrmPix *pix = TelaPix();
  ASSERT_NE(pix, nullptr);
  ASSERT_EQ(pix->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO") << Mensagens().join("|").toStdString();
  EXPECT_EQ(pix->pnFluxoTotalStr->text(), "R$ 28,90");
  ASSERT_TRUE(Pix()->CobrancaPendente(venda));

  // Finalising by hand while the charge awaits payment asks first; declined, nothing is finalised.
  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::Cancel);
  w.ConfirmaNovoClick();
  ASSERT_EQ(Mensagens().size(), 1);
  EXPECT_TRUE(Mensagens()[0].contains("aguardando pagamento")) << Mensagens()[0].toStdString();
  EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Efetuada");

  stand_.Pagar(pix->Fluxo().TxID);
  pix->tmConsultarPagtoTimer();
  EXPECT_FALSE(Pix()->CobrancaPendente(venda));
  dialogs.ClearAsked();
  dialogs.SetOnUnscripted([](const QString &q) { ADD_FAILURE() << q.toStdString(); });
  pix->Timer2Timer();
  pix->Timer2Timer();
  EXPECT_EQ(impressora_.impressos, 1);
  EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Faturada")
      << Mensagens().join("|").toStdString();
  EXPECT_EQ(Linhas(QString("select FormaPGTO, Valor from pagamentos where NumVenda = %1 and Valor > 0").arg(venda)),
            QStringList({"PIX|28,9"}));
}

// "Somar" over nothing paid shows the whole total missing; the PIX amount typed then, Enter asks for the QR code over
// the amount received and no change missing, and so it stays while the charge waits.
TEST_F(VendaPixTest, TheQrQuestionAndTheWaitingChargeShowThePixAmountReceived) {
  LigarPixAoMenu(Menu());
  NovaVenda("5,50");
  TFrmTroco2 w(Menu());
  w.show();
  QTest::mouseClick(w.findChild<QPushButton *>("BitBtn2"), Qt::LeftButton);
  auto *recebido = w.findChild<QLineEdit *>("Edit1");
  auto *troco = w.findChild<QLineEdit *>("Edit3");
  auto naTela = [&] { return (recebido->text() + " / " + troco->text()).toStdString(); };
  ASSERT_EQ(naTela(), "0,00 / -5,50");
  std::string naPergunta;
  TAoPerguntar olhar("Você indicou uma forma de pagamento que indica PIX. Deseja gerar o QRCode?",
                     [&] { naPergunta = naTela(); });
  dialogs.QueueAnswer(DialogResult::Ok);
  QWidget *editor = DigitarValor(w, "PIX", "5,50");
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  for (int i = 0; i < 3 && !olhar.Feito(); ++i) QApplication::processEvents();
  ASSERT_TRUE(olhar.Feito()) << dialogs.AskedTexts().join("|").toStdString();
  EXPECT_EQ(naPergunta, "5,50 / 0,00");
  TFrmPix *pix = TelaPix();
  ASSERT_NE(pix, nullptr);
  EXPECT_EQ(pix->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO") << Mensagens().join("|").toStdString();
  EXPECT_EQ(naTela(), "5,50 / 0,00");
}

namespace {
// The immediate charges the stand-in created.
int CobrancasCriadas(const PspStandIn &stand) {
  int n = 0;
  for (const PspRequest &r : stand.Requests())
    if (r.Path.find("/cob") != std::string::npos && r.Path.find("/cobv") == std::string::npos &&
        (r.Method == "POST" || r.Method == "PUT") && r.Status / 100 == 2)
      ++n;
  return n;
}
// Whether a charge was cancelled at the stand-in (its PATCH taken).
bool Cancelada(const PspStandIn &stand, const QString &txid) {
  for (const PspRequest &r : stand.Requests())
    if (r.Method == "PATCH" && r.Status / 100 == 2 && QString::fromStdString(r.Path).endsWith("/" + txid)) return true;
  return false;
}
int Visiveis() {
  int n = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    if (qobject_cast<TFrmPix *>(w) && w->isVisible()) ++n;
  return n;
}
}  // namespace

// Space on the PIX row asks for the QR code, and its Enter asks again: OK to both shows the one charge, recorded with
// its sale; its cancel in front leaves the sale no live charge, at the PSP or in the shop database.
TEST_F(VendaPixTest, SpaceAnsweredTwiceMakesOneChargeAndItsCancelLeavesNoneLive) {
  LigarPixAoMenu(Menu());
  NovaVenda("5,50");
  Pagar("PIX", "5,50");
  TFrmTroco2 w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  int linha = -1;
  for (int i = 0; i < w.DBGrid1->rowCount(); ++i)
    if (w.DBGrid1->item(i, 1) && w.DBGrid1->item(i, 1)->text() == "PIX") linha = i;
  ASSERT_GE(linha, 0);
  w.DBGrid1->setFocus();
  w.DBGrid1->setCurrentCell(linha, 0);
  dialogs.QueueAnswer(DialogResult::Ok);
  dialogs.QueueAnswer(DialogResult::Ok);
  QTest::keyClick(w.DBGrid1, Qt::Key_Space);
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  const QString pergunta = "Você indicou uma forma de pagamento que indica PIX. Deseja gerar o QRCode?";
  ASSERT_EQ(Mensagens().count(pergunta), 2) << Mensagens().join("|").toStdString();
  ASSERT_EQ(CobrancasCriadas(stand_), 1);
  EXPECT_EQ(Visiveis(), 1);
  const QString txid = QString::fromStdString(stand_.UltimoTxId());
  EXPECT_EQ(Um(QString("select TxID from CobrancaPix where CodigoVenda = %1").arg(venda)), txid);
  TFrmPix *pix = TelaPix();
  ASSERT_NE(pix, nullptr);
  ASSERT_NE(pix->JanelaCliente(), nullptr);
  EXPECT_TRUE(pix->JanelaCliente()->isVisible());

  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::Ok);  // "Deseja realmente Cancelar a Cobrança?"
  dialogs.QueueAnswer(DialogResult::Ok);  // "Cobrança cancelada com sucesso"
  QTest::mouseClick(pix->JanelaCliente()->ConfirmaNovo, Qt::LeftButton);
  EXPECT_TRUE(Mensagens().contains("Cobrança cancelada com sucesso")) << Mensagens().join("|").toStdString();
  EXPECT_TRUE(Cancelada(stand_, txid));
  EXPECT_EQ(Um(QString("select count(*) from CobrancaPix where CodigoVenda = %1").arg(venda)), "0");
  EXPECT_FALSE(Pix()->CobrancaPendente(venda));
}

// The settings the PIX screen asked for, saved, go on to the sale's charge: its QR and its total on screen, one charge
// at the PSP, never R$ 0,00 with none.
TEST_F(VendaPixTest, SavingTheSettingsThePixScreenAskedForCreatesTheCharge) {
  IniFile(ChangeProgramExt(".ini")).WriteString("Recebedor", "Nome", "");
  LigarPixAoMenu(Menu());
  NovaVenda("5,50");
  Pagar("PIX", "5,50");
  TFrmTroco2 w(Menu());
  w.show();
  dialogs.QueueAnswer(DialogResult::Ok);  // "Favor configurar os campos sinalizados"
  QTest::mouseClick(w.Image3, Qt::LeftButton);
  ASSERT_TRUE(Mensagens().contains("Favor configurar os campos sinalizados")) << Mensagens().join("|").toStdString();
  TFrmPix *pix = TelaPix();
  ASSERT_NE(pix, nullptr);
  ASSERT_FALSE(pix->Iniciado());
  EXPECT_EQ(CobrancasCriadas(stand_), 0);
  pix->DefinirValor("Recebedor", "Nome", "Loja Demonstração");
  pix->btSalvarParametros->setEnabled(true);
  QTest::mouseClick(pix->btSalvarParametros, Qt::LeftButton);
  EXPECT_EQ(pix->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO") << Mensagens().join("|").toStdString();
  EXPECT_EQ(pix->pnFluxoTotalStr->text(), "R$ 5,50");
  EXPECT_EQ(CobrancasCriadas(stand_), 1);
  ASSERT_NE(pix->JanelaCliente(), nullptr);
  EXPECT_TRUE(pix->JanelaCliente()->isVisible());
  EXPECT_FALSE(pix->imFluxoQRCode->pixmap().isNull());
}

// The PIX screen the "PIX" button opens, and its customer window, stand inside the screen in front of the payment
// window; each closes with its sale, paid by PIX or, after the settings were asked for, in cash.
TEST_F(VendaPixTest, PixWindowsOpenInsideTheScreenAndCloseWithTheirSale) {
  struct Caso {
    const char *nome;
    bool configurado;
  } casos[] = {{"the charge paid", true}, {"the settings asked for, then cash", false}};
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    IniFile(ChangeProgramExt(".ini")).WriteString("Recebedor", "Nome", c.configurado ? "Loja Demonstração" : "");
    LigarPixAoMenu(Menu());
    NovaVenda("5,50");
    Pagar(c.configurado ? "PIX" : "DINHEIRO", "5,50");
    TFrmTroco2 w(Menu());
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    dialogs.ClearAsked();
    if (!c.configurado) dialogs.QueueAnswer(DialogResult::Ok);  // "Favor configurar os campos sinalizados"
    QTest::mouseClick(w.Image3, Qt::LeftButton);
    QApplication::processEvents();
    TFrmPix *pix = TelaPix();
    ASSERT_NE(pix, nullptr);
    ASSERT_TRUE(pix->isVisible());
    EXPECT_EQ(pix->parentWidget(), &w) << "in front of the window that opened it";
    const QRect area = pix->screen()->availableGeometry();
    EXPECT_TRUE(area.contains(pix->frameGeometry())) << area.height() << " " << pix->frameGeometry().bottom();
    EXPECT_LE(pix->frameGeometry().bottom() + 32, area.bottom() + 1) << "its title bar counted";
    if (c.configurado) {
      ASSERT_NE(pix->JanelaCliente(), nullptr);
      EXPECT_TRUE(area.contains(pix->JanelaCliente()->frameGeometry()));
      stand_.Pagar(pix->Fluxo().TxID);
      pix->tmConsultarPagtoTimer();
      pix->Timer2Timer();
    } else {
      ASSERT_TRUE(Mensagens().contains("Favor configurar os campos sinalizados"));
      w.activateWindow();
      QTest::keyClick(&w, Qt::Key_F4);
    }
    EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "Faturada")
        << Mensagens().join("|").toStdString();
    EXPECT_EQ(Visiveis(), 0);
    EXPECT_EQ(Um(QString("select count(*) from CobrancaPix where CodigoVenda = %1").arg(venda)), "0");
    delete pix;
  }
}
