// A sale of the demo shop paid by PIX through the second payment screen: the charge, the question while it awaits
// payment, the payment at the stand-in and the sale finalised once with its PIX payment row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment/pix/frm_pix.h"
#include "payment/payment_fixture.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/report/report_output.h"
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
    IniFile ini(ChangeProgramExt(".ini"));
    ini.WriteString("Recebedor", "Nome", "Loja Demonstração");
    ini.WriteString("Recebedor", "CEP", "01001-000");
    ini.WriteString("Recebedor", "Cidade", "São Paulo");
    ini.WriteString("Recebedor", "UF", "SP");
    ini.WriteInteger("PIX", "PSP", 7);
    ini.WriteString("PIX", "CABundle", Certs().CaPem.string());
    ini.WriteString("GerenciaNet", "ChavePIX", "fulano@example.com");
    ini.WriteString("GerenciaNet", "ClientID", "cliente-teste");
    ini.WriteString("GerenciaNet", "ClientSecret", "segredo-teste");
    ini.WriteString("GerenciaNet", "ArqPFX", "");
    ini.WriteString("GerenciaNet", "HostHomologacao", stand_.Url());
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
