// The PIX screen against the PSP stand-in: a sale's charge polled to paid, handed back once, cancels, refunds,
// the QR code as painted, the settings file and its guard, and the console's BR Code analysis.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <fstream>

#include "payment/pix/frm_pix.h"
#include "pix/br_code.h"
#include "pix/endpoints.h"
#include "pix/pix_cd.h"
#include "platform/gui/scripted_dialogs.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"
#include "support/file_locks.h"
#include "support/picker_typing.h"
#include "support/psp_stand_in.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

namespace {

// Runs a shell command and returns what it wrote to standard output. The exit status is not passed
// on and a command that cannot start gives an empty string, so callers look at the text, or append
// "&& echo ok" and compare with "ok". Error output is seen only when the command redirects it.
std::string Rodar(const std::string &cmd) {
  std::string out;
  FILE *f = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (f && (n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  if (f) pclose(f);
  return out;
}

// Records the receipts as text, or fails as a till without a printer does.
class TComprovantes : public ReportOutputService {
 public:
  // The report output is one service for the whole process, so it is installed for this object's
  // life and taken out again by the destructor, before the object it points to is gone.
  explicit TComprovantes(std::filesystem::path dir) : dir_(std::move(dir)) { Install(this); }
  ~TComprovantes() override { Install(nullptr); }
  // The document is written to a PDF and read back with pdftotext, so a test sees the text that
  // would reach the paper. The files are numbered by what was printed before: the first receipt is
  // comprovante0.pdf, the second comprovante1.pdf.
  void Print(const ReportDocument &document, const ReportPrintOptions &options) override {
    // Thrown before anything is recorded, so the size of textos counts the receipts that did come
    // out.
    if (!falha.empty()) throw Exception(falha);
    EXPECT_FALSE(options.ShowPrintDialog);
    EXPECT_EQ(options.JobTitle, "Brivo PDV");
    const auto pdf = dir_ / ("comprovante" + std::to_string(textos.size()) + ".pdf");
    ReportPdfFilter filtro;
    filtro.FileName = QString::fromStdString(pdf.string());
    WriteReportPdf(document, filtro);
    // The extracted text says nothing of the paper, so the width of the first page is kept beside
    // it.
    larguraMm = document.Pages().at(0).SizeMm.width();
    textos.push_back(Rodar("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null"));
  }
  void Preview(const ReportDocument &, const ReportPrintOptions &, const ReportPdfFilter &) override {
    ADD_FAILURE() << "no preview";
  }
  std::vector<std::string> textos;
  double larguraMm = 0;
  // Empty stands for a working printer; otherwise it is the message of the exception that Print
  // throws.
  std::string falha;

 private:
  std::filesystem::path dir_;
};

class PixTelaTest : public ::testing::Test {
 protected:
  PixTelaTest() : stand_(Opcoes()), comprovantes_(dir_.Path()) {
    // Set before a screen is built, since the screen looks for its files in the program folder.
    // The key that protects the stored secrets is placed in the same folder, so a test neither
    // finds nor leaves a key elsewhere.
    SetProgramDir(dir_.Path());
    ::setenv("PDV_SECRET_KEY_FILE", (dir_ / "secret.key").c_str(), 1);
  }
  // Both the environment variable and the program folder belong to the process, not to the object;
  // left set, they would send the next test to a folder already deleted.
  ~PixTelaTest() override {
    ::unsetenv("PDV_SECRET_KEY_FILE");
    SetProgramDir({});
  }
  static PspStandInOptions Opcoes() {
    PspStandInOptions o;
    o.ApiPrefixes = {"/v2"};
    return o;
  }
  // Worked out at each call and not stored, as some tests move the program folder to a shop's
  // before they touch the file.
  std::filesystem::path Ini() const { return ChangeProgramExt(".ini"); }
  // A settings file of the GerenciaNet provider pointed at the stand-in.
  void Configurar() {
    IniFile ini(Ini());
    ini.WriteString("Recebedor", "Nome", "Loja Demonstração");
    ini.WriteString("Recebedor", "CEP", "01001-000");
    ini.WriteString("Recebedor", "Cidade", "São Paulo");
    ini.WriteString("Recebedor", "UF", "SP");
    ini.WriteInteger("PIX", "PSP", 7);
    ini.WriteInteger("PIX", "Ambiente", 0);
    ini.WriteInteger("PIX", "TimeOut", 10000);
    ini.WriteString("PIX", "CABundle", Certs().CaPem.string());
    ini.WriteString("GerenciaNet", "ChavePIX", "fulano@example.com");
    ini.WriteString("GerenciaNet", "ClientID", "cliente-teste");
    ini.WriteString("GerenciaNet", "ClientSecret", "segredo-teste");
    ini.WriteString("GerenciaNet", "ArqPFX", "");
    ini.WriteString("GerenciaNet", "HostHomologacao", stand_.Url());
  }
  // The callbacks work on the fixture's own fields, so a test steers the screen by changing
  // ociosa_ before a tick and reads from pagos_ how often the sale was handed back. The total is
  // given in Brazilian form and has to parse, since the result is dereferenced.
  std::unique_ptr<TFrmPix> Tela(int codigo = 7, const char *total = "1.234,56") {
    PixVenda v;
    v.Codigo = codigo;
    v.Total = *Currency::ParseBR(total);
    v.Ociosa = [this] { return ociosa_; };
    v.Pago = [this] { ++pagos_; };
    return std::make_unique<TFrmPix>(nullptr, &v);
  }
  // Creates the charge of the sale as the payment screen does.
  std::unique_ptr<TFrmPix> Cobrar() {
    // Written before Tela, because the screen reads its settings while it is being built. Without
    // the file it would stop at its configuration warning, Iniciado would be false and no charge
    // could be made.
    Configurar();
    auto t = Tela();
    EXPECT_TRUE(t->Iniciado());
    t->BitBtn4Click();
    t->btFluxoPagarClick();
    EXPECT_EQ(t->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO");
    return t;
  }

  // Declared first, so it exists when comprovantes_ takes its path. Members are destroyed in
  // reverse order, so the folder also outlasts the recorder that writes into it.
  testsupport::TempDir dir_;
  PspStandIn stand_;
  TComprovantes comprovantes_;
  ScriptedDialogs dialogs_;
  // False plays a sale that has moved on by the time the payment arrives; the screen then
  // announces the payment and leaves Pago uncalled.
  bool ociosa_ = true;
  // Counts the calls of Pago. A second tick after the payment must leave it at 1, or the sale
  // would be finalised twice.
  int pagos_ = 0;
};

}  // namespace

// Follows one charge from creation to hand-back. The two timers share the work: tmConsultarPagto
// asks the provider and updates the status, and Timer2 acts on that status by printing the
// receipt, calling Pago and closing the windows. A payment therefore shows its effect after a tick
// of the first and then one of the second.
TEST_F(PixTelaTest, SalePaidByPixIsPolledPrintedAndHandedBackOnce) {
  auto t = Cobrar();
  EXPECT_EQ(t->pnFluxoTotalStr->text(), "R$ 1.234,56");
  ASSERT_EQ(t->gdFluxoItens->rowCount(), 1);
  EXPECT_EQ(t->gdFluxoItens->item(0, 1)->text(), "Produto");
  // The amount shown as "R$ 1.234,56" has to travel as "1234.56", with a point for the decimals
  // and no thousands mark. The flag takes its value from each POST or PUT on /cob in turn, so it
  // ends with the verdict on the last one.
  bool corpo = false;
  for (const auto &r : stand_.Requests())
    if ((r.Method == "POST" || r.Method == "PUT") && r.Path.find("/cob") != std::string::npos)
      corpo = r.Body.find("\"original\":\"1234.56\"") != std::string::npos;
  EXPECT_TRUE(corpo);
  ASSERT_NE(t->JanelaCliente(), nullptr);
  EXPECT_TRUE(t->JanelaCliente()->isVisible());
  EXPECT_TRUE(t->tmConsultarPagto->isActive());
  EXPECT_TRUE(t->Timer2->isActive());
  const std::string txid = t->Fluxo().TxID;
  ASSERT_FALSE(txid.empty());

  // The QR as painted reads back as the copy-and-paste text, without a byte-order mark.
  const auto png = dir_ / "qr.png";
  // The picture on the label is saved and read by zbarimg, a decoder that shares nothing with the
  // code that drew it, so the check covers what a customer's camera would see.
  ASSERT_TRUE(t->imFluxoQRCode->pixmap().save(QString::fromStdString(png.string())));
  // The raw option leaves out the symbol's type before the text, and binary mode hands over the
  // bytes unconverted, so a byte-order mark in the code would still be there to be found.
  std::string lido = Rodar("zbarimg --raw -q --oneshot -Sbinary '" + png.string() + "'");
  while (!lido.empty() && (lido.back() == '\n' || lido.back() == '\r')) lido.pop_back();
  // Searching backwards from position 0 can match at the very start and nowhere else, which makes
  // this a test of the prefix.
  EXPECT_EQ(lido.rfind("\xEF\xBB\xBF", 0), std::string::npos);
  EXPECT_EQ(lido, t->Fluxo().QRCode);
  EXPECT_EQ(t->edFluxoCopiaECola->text().toStdString(), t->Fluxo().QRCode);
  // The bank's code is one a payer's app reads: each length right, its CRC holding, the charge's address.
  ASSERT_GT(lido.size(), 8u);
  // The code ends in field 63 with length 04, followed by four hexadecimal digits. The checksum
  // covers the text up to and including "6304", so it is worked out here over everything but the
  // last four characters.
  EXPECT_EQ(lido.substr(lido.size() - 8, 4), "6304");
  EXPECT_EQ(lido.substr(lido.size() - 4), CRC16CCITTHex(lido.substr(0, lido.size() - 4)));
  TVUDiPIXQRCodeDinamico qr;
  qr.AsString(lido);
  EXPECT_EQ(qr.URL().rfind("127.0.0.1/qr/v2/", 0), 0u) << qr.URL();
  EXPECT_EQ(qr.MerchantName(), "LOJA TESTE");
  EXPECT_EQ(qr.MerchantCity(), "SAO PAULO");
  EXPECT_EQ(qr.PointOfInformationMethod(), 12);
  // Written out again from its parsed fields, the code must be the same text, which shows that the
  // reader lost nothing on the way.
  EXPECT_EQ(qr.AsString(), lido);

  t->Timer2Timer();  // not paid yet: nothing
  t->tmConsultarPagtoTimer();
  EXPECT_EQ(t->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO");
  EXPECT_EQ(pagos_, 0);
  const std::string e2e = stand_.Pagar(txid);
  t->tmConsultarPagtoTimer();
  EXPECT_EQ(t->pnFluxoStatus->text(), "PAGAMENTO FINALIZADO");
  EXPECT_EQ(t->Fluxo().E2E, e2e);
  // Ticked twice on purpose: the first tick prints and hands the sale back, the second must find
  // nothing left to do.
  t->Timer2Timer();
  t->Timer2Timer();
  EXPECT_EQ(pagos_, 1);
  EXPECT_FALSE(t->isVisible());
  EXPECT_FALSE(t->JanelaCliente()->isVisible());
  ASSERT_EQ(comprovantes_.textos.size(), 1u);
  EXPECT_NEAR(comprovantes_.larguraMm, 74, 0.5);
  const std::string &txt = comprovantes_.textos[0];
  EXPECT_NE(txt.find("Comprovante PIX"), std::string::npos) << txt;
  EXPECT_NE(txt.find("Data:"), std::string::npos);
  EXPECT_NE(txt.find("R$ 1.234,56"), std::string::npos) << txt;
  // On the good path the cashier is asked nothing. No answer was queued either, so a message box
  // here would be an error.
  EXPECT_TRUE(dialogs_.AskedTexts().isEmpty()) << dialogs_.AskedTexts().join("|").toStdString();
}

// Printing comes after the money, so a printer that fails must not hold up the sale. The
// exception's own text is put under the screen's heading, the cashier confirms it, and Pago is
// still called once.
TEST_F(PixTelaTest, AReceiptThatFailsSaysWhyAndTheSaleIsStillFinalised) {
  auto t = Cobrar();
  comprovantes_.falha = "Nenhuma impressora instalada";
  stand_.Pagar(t->Fluxo().TxID);
  t->tmConsultarPagtoTimer();
  // Forgets what was asked so far, so the comparison below sees the questions of the Timer2 tick
  // alone.
  dialogs_.ClearAsked();
  dialogs_.QueueAnswer(DialogResult::Ok);
  t->Timer2Timer();
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"Erro ao imprimir o Comprovante PIX:\r\nNenhuma impressora instalada"}));
  EXPECT_EQ(pagos_, 1);
  EXPECT_FALSE(t->isVisible());
}

TEST_F(PixTelaTest, ChargePaidAfterTheSaleMovedOnIsOnlyAnnounced) {
  auto t = Cobrar();
  // Changed once the charge is open and before the payment is noticed, which is the order at the
  // till when the cashier goes on without waiting.
  ociosa_ = false;
  stand_.Pagar(t->Fluxo().TxID);
  t->tmConsultarPagtoTimer();
  dialogs_.QueueAnswer(DialogResult::Ok);
  t->Timer2Timer();
  EXPECT_EQ(pagos_, 0);
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"PIX da venda 7 recebido"}));
  // The receipt is still printed, since the customer did pay; what is left out is the hand-back to
  // a sale that is no longer waiting.
  EXPECT_EQ(comprovantes_.textos.size(), 1u);
  EXPECT_FALSE(t->tmConsultarPagto->isActive());
}

TEST_F(PixTelaTest, CancelDeclinedConfirmedAndPaidMeanwhile) {
  auto t = Cobrar();
  // Stopped by hand, so that finding it active after the declined cancel proves that the handler
  // started it again.
  t->tmConsultarPagto->stop();
  dialogs_.QueueAnswer(DialogResult::Cancel);
  t->btFluxoCancelarCobrancaClick();
  EXPECT_TRUE(t->tmConsultarPagto->isActive());
  EXPECT_EQ(t->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO");

  // Two answers are queued because a cancel that goes through shows two boxes: the question first,
  // then the message that it succeeded. Answers are used in the order they were queued.
  dialogs_.QueueAnswer(DialogResult::Ok);
  dialogs_.QueueAnswer(DialogResult::Ok);
  t->btFluxoCancelarCobrancaClick();
  EXPECT_EQ(t->pnFluxoStatus->text(), "PAGAMENTO CANCELADO");
  EXPECT_EQ(dialogs_.AskedTexts().last(), "Cobrança cancelada com sucesso");
  // Asks whether the button would show if the screen were on display, so the check does not depend
  // on the window being open.
  EXPECT_TRUE(t->btFluxoNovaVenda->isVisibleTo(t.get()));

  // A new charge, paid while the cashier is about to cancel it: the sale completes as paid.
  t->btFluxoNovaVendaClick();
  EXPECT_EQ(t->pnFluxoStatus->text(), "VENDENDO");
  t->BitBtn4Click();
  t->btFluxoPagarClick();
  stand_.Pagar(t->Fluxo().TxID);
  dialogs_.ClearAsked();
  dialogs_.QueueAnswer(DialogResult::Ok);
  dialogs_.QueueAnswer(DialogResult::Ok);
  t->btFluxoCancelarCobrancaClick();
  EXPECT_EQ(dialogs_.AskedTexts().last(), "Cobrança já foi PAGA. Impossível cancelar");
  // No tick of tmConsultarPagto is needed in between, as the refused cancel has already put the
  // screen in its paid state.
  t->Timer2Timer();
  EXPECT_EQ(pagos_, 1);
}

TEST_F(PixTelaTest, RefundPendingIsPolledUntilReturned) {
  auto t = Cobrar();
  stand_.Pagar(t->Fluxo().TxID);
  t->tmConsultarPagtoTimer();
  // The sale is marked as gone and Timer2 is stopped, so that no hand-back closes the screen while
  // the refund is being tried.
  ociosa_ = false;
  t->Timer2->stop();
  ASSERT_TRUE(t->btFluxoEstornarPagto->isVisibleTo(t.get()));
  dialogs_.QueueAnswer(DialogResult::Cancel);
  // Declined first: the status must stay as it was and no refund may be started by the question
  // alone.
  t->btFluxoEstornarPagtoClick();
  EXPECT_EQ(t->pnFluxoStatus->text(), "PAGAMENTO FINALIZADO");
  dialogs_.QueueAnswer(DialogResult::Ok);
  dialogs_.QueueAnswer(DialogResult::Ok);  // "Pagamento Estornado com Sucesso" when it returns at once
  t->btFluxoEstornarPagtoClick();
  // A refund may come back settled or pending. Settled, the block is skipped; pending, it is
  // polled to its end. Either way the checks after it expect the same final state.
  if (t->pnFluxoStatus->text() == "DEVOLUÇAO PENDENTE") {
    EXPECT_TRUE(t->tmConsultarDevolucao->isActive());
    // This tick finds the refund still pending, so the timer has to stay active; if it stopped
    // here, the screen would never see the money returned.
    t->tmConsultarDevolucaoTimer();
    EXPECT_EQ(t->pnFluxoStatus->text(), "DEVOLUÇAO PENDENTE");
    EXPECT_TRUE(t->tmConsultarDevolucao->isActive());
    // The bank settles it; the next tick sees it returned.
    std::string id = t->Fluxo().E2E;
    // The refund's identifier is the payment's with each E turned into D, so "E12E" would become
    // "D12D". It is built again here to ask for the same refund that the screen requested.
    for (char &c : id)
      if (c == 'E') c = 'D';
    // This query goes to the provider past the screen, whose status changes only at its own next
    // tick.
    ASSERT_TRUE(t->Componente().PSP()->epPix().ConsultarDevolucaoPix(t->Fluxo().E2E, id));
    t->tmConsultarDevolucaoTimer();
  }
  EXPECT_EQ(t->pnFluxoStatus->text(), "PAGAMENTO DEVOLVIDO");
  EXPECT_FALSE(t->tmConsultarDevolucao->isActive());
  bool devolucao = false;
  for (const auto &r : stand_.Requests())
    if (r.Method == "PUT" && r.Path.find("/devolucao/") != std::string::npos) {
      devolucao = true;
      // The payment's identifier stands earlier in the path and does contain an E, so the search
      // begins at "/devolucao/" and looks at the refund's identifier alone.
      EXPECT_EQ(r.Path.find('E', r.Path.find("/devolucao/")), std::string::npos) << r.Path;
    }
  EXPECT_TRUE(devolucao);
}

TEST_F(PixTelaTest, FailedCreationShowsTheProblemAndTheFirstTickStops) {
  Configurar();
  // Changed after Configurar and before the screen is built, so the screen starts with a complete
  // file whose secret the provider refuses.
  IniFile(Ini()).WriteString("GerenciaNet", "ClientSecret", "errado");
  auto t = Tela();
  t->BitBtn4Click();
  dialogs_.QueueAnswer(DialogResult::Ok);
  // The refusal may come out as an exception or be dealt with inside the handler. The test allows
  // both, because what matters is the state the timers find afterwards.
  try {
    t->btFluxoPagarClick();
  } catch (const std::exception &) {
    // A refused token is an exception of the provider: the screen's caller logs it.
  }
  // No charge was created, so there is nothing to ask about. The first tick has to notice that and
  // stop, or the screen would go on polling for nothing.
  t->tmConsultarPagtoTimer();
  EXPECT_FALSE(t->tmConsultarPagto->isActive());
  EXPECT_EQ(pagos_, 0);
}

TEST_F(PixTelaTest, DocumentAndItemRules) {
  auto t = [&] {
    Configurar();
    return Tela();
  }();
  t->edFluxoClienteDoc->setText("abc");
  t->edFluxoClienteNome->setText("Fulano");
  t->BitBtn4Click();
  dialogs_.QueueAnswer(DialogResult::Ok);
  // A debtor's name is given with a document that has no digits, so the charge is refused before
  // it begins: one message, and no customer window.
  t->btFluxoPagarClick();
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"Informe o Documento"}));
  EXPECT_EQ(t->JanelaCliente(), nullptr);
  // An amount that does not read counts 1,00; "." are thousands marks whatever the locale.
  t->edFluxoItemEAN->setText("789");
  t->edFluxoItemDescricao->setText("Extra");
  t->edFluxoItemValor->setText("xyz");
  t->btFluxoItemIncluirClick();
  // Row 0 is the sale's own "Produto" line, so the added item is row 1.
  EXPECT_EQ(t->gdFluxoItens->item(1, 2)->text(), "1,00");
  // The sale's 1.234,56 plus the 1,00 put in place of the unreadable amount.
  EXPECT_EQ(t->pnFluxoTotalStr->text(), "R$ 1.235,56");
}

// Starts without a settings file, so the values read first are the screen's own defaults. The rest
// changes one setting at a time and looks at what it switches on, hides or flags.
TEST_F(PixTelaTest, SettingsDefaultsGuardAndIndicators) {
  // Queued before the screen exists, because the configuration guard asks its question while the
  // screen is being built.
  dialogs_.QueueAnswer(DialogResult::Ok);
  auto t = Tela();
  EXPECT_FALSE(t->Iniciado());
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"Favor configurar os campos sinalizados"}));
  EXPECT_EQ(t->pgPrincipal->currentWidget(), t->tsConfig);
  EXPECT_EQ(t->Valor("PIX", "PSP"), "0");
  EXPECT_EQ(t->Valor("PIX", "Ambiente"), "0");
  EXPECT_EQ(t->Valor("PIX", "TimeOut"), "90000");
  EXPECT_EQ(t->Valor("Cobranca", "Expiracao"), "3600");
  EXPECT_EQ(t->Valor("Log", "Nivel"), "1");
  EXPECT_EQ(t->Valor("BancoBrasil", "VersaoAPI"), "0");
  EXPECT_EQ(t->Valor("Itau", "ArqChavePrivada"), "ItauChavePrivada.pem");
  EXPECT_EQ(t->Valor("Bradesco", "ArqPFX"), "Bradesco.pfx");
  EXPECT_TRUE(t->Sinalizado("Recebedor", "Nome"));
  EXPECT_TRUE(t->Sinalizado("Recebedor", "CEP"));
  EXPECT_EQ(t->ResultadoArquivo("Itau", "ArqChavePrivada"), "Arquivo não encontrado");
  // Itaú's key and certificate are off in the test environment.
  EXPECT_FALSE(t->Controle("Itau", "ArqChavePrivada")->isEnabled());
  // The screen is not shown in this test, so the label's own hidden flag is read; visibility
  // proper would be false whatever the setting.
  EXPECT_FALSE(t->lbItauHomologacao->isHidden());
  t->DefinirValor("PIX", "Ambiente", "1");
  EXPECT_TRUE(t->Controle("Itau", "ArqChavePrivada")->isEnabled());
  EXPECT_TRUE(t->lbItauHomologacao->isHidden());
  t->DefinirValor("PIX", "Ambiente", "0");
  // Banco do Brasil's certificate shows for API version 2 only, as PFX or key and certificate.
  auto naPagina = [&t](const char *chave) { return t->Controle("BancoBrasil", chave)->isVisibleTo(t->pgPSPs->widget(1)); };
  EXPECT_FALSE(naPagina("ArqPFX"));
  // The setting holds the index in the list, so "1" means version 2 of the API. TipoCertificado
  // below works the same way: "1" is the second choice, key and certificate.
  t->DefinirValor("BancoBrasil", "VersaoAPI", "1");
  EXPECT_TRUE(naPagina("ArqPFX"));
  EXPECT_FALSE(naPagina("ArqCertificado"));
  t->DefinirValor("BancoBrasil", "TipoCertificado", "1");
  EXPECT_FALSE(naPagina("ArqPFX"));
  EXPECT_TRUE(naPagina("ArqCertificado"));
  EXPECT_EQ(t->ResultadoArquivo("Santander", "ArqCertificadoPFX"), "Arquivo não informado");

  // A name that is filled in can still be flagged, as this one of four letters is.
  t->DefinirValor("Recebedor", "Nome", "Loja");
  t->AtualizarIndicadores();
  EXPECT_TRUE(t->Sinalizado("Recebedor", "Nome"));
  t->DefinirValor("Recebedor", "Nome", "Lojas");
  auto *cep = static_cast<QLineEdit *>(t->Controle("Recebedor", "CEP"));
  cep->clear();
  // Typed keys move the flag at once, without AtualizarIndicadores. Seven digits leave the CEP
  // incomplete; the eighth completes it, and the mask has put in the hyphen: 12345-678.
  QTest::keyClicks(cep, "1234567");
  EXPECT_TRUE(t->Sinalizado("Recebedor", "CEP"));
  QTest::keyClicks(cep, "8");
  EXPECT_EQ(cep->text(), "12345-678");
  EXPECT_FALSE(t->Sinalizado("Recebedor", "CEP"));
  t->DefinirValor("Itau", "ChavePIX", "isto não é chave");
  t->AtualizarIndicadores();
  EXPECT_TRUE(t->Sinalizado("Itau", "ChavePIX"));
  EXPECT_TRUE(t->Sinalizado("Itau", "ClientID"));
  t->DefinirValor("Itau", "ClientID", "12345678-1234-1234-1234-123456789012");
  t->AtualizarIndicadores();
  EXPECT_FALSE(t->Sinalizado("Itau", "ClientID"));
  t->DefinirValor("Itau", "ChavePIX", "fulano@example.com");
  // A certificate that reads is "OK"; a file that is not one says so.
  std::filesystem::copy_file(Certs().ClientPem, dir_ / "ItauCertificado.pem");
  // A file that exists but holds no key. Its result has to differ from the ones seen above for a
  // name left empty and for a file that is missing, so that the user knows which of the three to
  // mend.
  testsupport::WriteFile(dir_ / "ItauChavePrivada.pem", "lixo");
  t->AtualizarIndicadores();
  EXPECT_EQ(t->ResultadoArquivo("Itau", "ArqCertificado"), "OK");
  EXPECT_EQ(t->ResultadoArquivo("Itau", "ArqChavePrivada"), "Chave privada inválida");
  // Itaú chosen with its credentials flagged: its own warning.
  t->DefinirValor("PIX", "PSP", "2");
  // The new choice is applied before the guard is run. The receiver's fields are in order by now,
  // but this provider's ClientSecret was never filled in, so its own warning comes in place of the
  // general one.
  t->AplicarConfiguracao();
  dialogs_.ClearAsked();
  dialogs_.QueueAnswer(DialogResult::Ok);
  EXPECT_FALSE(t->VerificarConfiguracao());
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"Favor configurar as credenciais de acesso ao Itaú"}));
}

TEST_F(PixTelaTest, OldFileSecretsAreReadAndRewrittenProtected) {
  Configurar();
  {
    // The block closes this file object before the screen opens the same file.
    IniFile ini(Ini());
    ini.WriteString("Shipay", "SecretKey", "segredo-antigo");
    ini.WriteString("Proxy", "Pass", "QmFzZTY0RW1iYXJhbGhhZG8=");
    ini.WriteString("Recebedor", "UF", "XX");
    ini.WriteBool("Autenticar", "Manual", false);
    ini.WriteString("Autenticar", "Token", "tok");
    ini.WriteString("Autenticar", "Validade", "46000");
  }
  // The old proxy password is not taken over as stored: the screen asks for it once, in a masked
  // box, and this is the answer. The Shipay key beside it is read as it stands and needs no
  // question.
  dialogs_.QueueInput("senha-do-proxy");
  auto t = Tela();
  ASSERT_EQ(dialogs_.Asked().size(), 1);
  EXPECT_TRUE(dialogs_.Asked()[0].password);
  EXPECT_EQ(t->Valor("Shipay", "SecretKey"), "segredo-antigo");
  EXPECT_EQ(t->Valor("Proxy", "Pass"), "senha-do-proxy");
  // "XX" is not in the list of states, so the box shows no choice and does not fall back on the
  // first entry.
  EXPECT_EQ(static_cast<QComboBox *>(t->Controle("Recebedor", "UF"))->currentIndex(), -1);
  EXPECT_EQ(static_cast<QLineEdit *>(t->Controle("Shipay", "SecretKey"))->echoMode(), QLineEdit::Password);
  t->btSalvarParametrosClick();
  IniFile ini(Ini());
  // The prefix marks a value as protected. Position 0 is compared because the mark has to open the
  // value.
  EXPECT_EQ(ini.ReadString("Shipay", "SecretKey").rfind("@PDV1:", 0), 0u);
  EXPECT_EQ(ini.ReadString("Proxy", "Pass").rfind("@PDV1:", 0), 0u);
  // This secret was neither typed nor changed on the screen; saving protects it all the same.
  EXPECT_EQ(ini.ReadString("GerenciaNet", "ClientSecret").rfind("@PDV1:", 0), 0u);
  // With Manual off, the stored token and its expiry are dropped from the file by the save.
  EXPECT_FALSE(ini.ValueExists("Autenticar", "Token"));
  EXPECT_FALSE(ini.ValueExists("Autenticar", "Validade"));
  EXPECT_FALSE(ini.ValueExists("Sicredi", "CertificadoCSR"));  // only once that file exists
  EXPECT_EQ(ini.ReadString("GerenciaNet", "HostHomologacao"), stand_.Url());  // ours, left as it was
  // The whole text of the file is searched, so a secret left in the clear under another key would
  // be found too.
  const std::string texto = testsupport::ReadFile(Ini());
  EXPECT_EQ(texto.find("segredo-antigo"), std::string::npos);
  EXPECT_EQ(texto.find("segredo-teste"), std::string::npos);
  // Read back, the values are the clear ones again.
  auto outra = Tela();
  EXPECT_EQ(outra->Valor("Shipay", "SecretKey"), "segredo-antigo");
  EXPECT_EQ(outra->Valor("Proxy", "Pass"), "senha-do-proxy");
}

TEST_F(PixTelaTest, InvalidProviderIndexIsLoggedAndLeavingTheSettingsSaves) {
  Configurar();
  IniFile(Ini()).WriteInteger("PIX", "PSP", 12);
  dialogs_.QueueAnswer(DialogResult::Ok);
  auto t = Tela();
  // Index 12 lies outside the provider list. The screen still opens and says so in its log, which
  // leaves the user able to choose a valid one.
  EXPECT_NE(t->mLog->toPlainText().indexOf("PSP configurado é inválido"), -1);
  // Leaving the settings tab saves what was typed; the console needs the "Configurar NFCE" check.
  int checks = 0;
  // Counts the call and then grants it. The count shows that the check is asked when the settings
  // are left, and asked once.
  t->LiberarConfiguracao = [&] { return ++checks, true; };
  t->DefinirValor("PIX", "PSP", "7");
  t->DefinirValor("Recebedor", "Cidade", "Campinas");
  t->pgPrincipalChange(1);
  EXPECT_EQ(checks, 1);
  EXPECT_EQ(IniFile(Ini()).ReadString("Recebedor", "Cidade"), "Campinas");
  EXPECT_FALSE(t->btSalvarParametros->isEnabled());
  // From here on the check would refuse. The save button is enabled below even so, which shows
  // that the screen remembered the first grant and did not ask again.
  t->LiberarConfiguracao = [] { return false; };
  t->pgPrincipalChange(2);
  EXPECT_TRUE(t->btSalvarParametros->isEnabled());  // already granted once for this screen
}

TEST_F(PixTelaTest, ConsoleAnalysesABrCodeAndRefusesDebtorWithoutDocument) {
  Configurar();
  auto t = Tela();
  t->edQREValor->setText("10,50");
  t->edQREInfo->setText("Mesa 4");
  t->btQREGerarClick();
  ASSERT_FALSE(t->mQRE->toPlainText().isEmpty());
  // Cleared after the code is generated, so the lines compared below come from the analysis alone.
  t->mLog->clear();
  t->btQREAnalisarClick();
  const QStringList log = t->mLog->toPlainText().split('\n');
  EXPECT_TRUE(log.contains("----- Analise do QRCode Estático -----"));
  EXPECT_TRUE(log.contains("ChavePix: fulano@example.com"));
  EXPECT_TRUE(log.contains("TipoChavePix: tchEmail"));
  EXPECT_TRUE(log.contains("infoAdicional: Mesa 4"));
  EXPECT_TRUE(log.contains("NomeRecebedor: LOJA DEMONSTRACAO") || log.contains("NomeRecebedor: Loja Demonstração") ||
              log.filter("NomeRecebedor: ").size() == 1);
  EXPECT_TRUE(log.contains("Valor: 10,50"));
  // A text that is no BR Code is said to be none, and nothing of it is listed.
  t->mQRD->setPlainText("nada disso");
  dialogs_.QueueAnswer(DialogResult::Ok);
  // Clicked and not called, so the exception ends in the application's handler, which logs it and
  // shows it. Where a handler is called directly, as with btCobCriarClick further down, the
  // exception reaches the test.
  QTest::mouseClick(t->findChild<QPushButton *>("btQRDAnalisar"), Qt::LeftButton);
  EXPECT_FALSE(t->mLog->toPlainText().contains("----- Analise do QRCode Dinâmico -----"));
  EXPECT_TRUE(t->mLog->toPlainText().split('\n').contains("String EMV inválida"));
  EXPECT_TRUE(dialogs_.AskedTexts().contains("String EMV inválida"));

  // Documents are typed through the CPF or the CNPJ mask.
  QTest::keyClicks(t->edCobsDoc, "11144477735");
  EXPECT_EQ(t->edCobsDoc->text(), "111.444.777-35");
  t->edCobsDoc->clear();
  QTest::keyClicks(t->edCobsDoc, "11222333000181");
  EXPECT_EQ(t->edCobsDoc->text(), "11.222.333/0001-81");
  t->edCobNome->setText("Fulano");
  // A debtor needs name and document together. The charge's own document field is still empty
  // here, as the digits above went into the list's filter. With the name cleared as well, the
  // charge has no debtor and is accepted.
  EXPECT_THROW(t->btCobCriarClick(), EVUDiPixException);
  t->edCobNome->clear();
  t->btCobCriarClick();
  EXPECT_TRUE(t->mCob->toPlainText().contains("- pixCopiaECola -"));
  t->edCobsDoc->clear();
  t->btCobsConsultarClick();
  EXPECT_TRUE(t->mCob->toPlainText().contains("Encontrado: "));
  // A due-date charge with its fine: the request carries the modality and the value.
  t->cbCobVMulta->setCurrentIndex(2);
  t->edCobVMulta->setText("2,00");
  t->btCobVCriarClick();
  EXPECT_FALSE(t->edCobVCopiaECola->text().isEmpty()) << t->mCob->toPlainText().toStdString();
  // The list's index 2 must arrive as modalidade 2, and "2,00" as the text "2.00". As with the
  // sale's charge, the last matching request decides.
  bool multa = false;
  for (const auto &r : stand_.Requests())
    if (r.Method == "PUT" && r.Path.find("/cobv/") != std::string::npos)
      multa = r.Body.find("\"multa\":{\"modalidade\":2,\"valorPerc\":\"2.00\"}") != std::string::npos;
  EXPECT_TRUE(multa);
  t->chCobVsLocation->setChecked(true);
  // Pages are counted from 0, so this is the first one; page 1 would skip past the single charge
  // there is.
  t->seCobVsPagina->setValue(0);
  t->btCobVsConsultarClick();
  EXPECT_TRUE(t->mCobV->toPlainText().contains("Encontrado: 1, Cobranças")) << t->mCobV->toPlainText().toStdString();
}

TEST_F(PixTelaTest, CertificateToolsWriteKeysForTheOwnerOnly) {
  Configurar();
  auto t = Tela();
  // Sicoob: key and certificate out of a PFX.
  dialogs_.QueueAnswer(DialogResult::Ok);
  // With no source file named, the tool answers with one message and creates nothing. Afterwards
  // the same button is pressed with a good file and its password.
  t->btSicoobExtrairClick();
  EXPECT_EQ(dialogs_.AskedTexts().last(), "Arquivo PFX não informado/existe");
  t->edSicoobExtrairPFX->setText(QString::fromStdString(Certs().CurrentPfx.string()));
  t->edSicoobExtrairSenha->setText(QString::fromStdString(Certs().Senha));
  dialogs_.QueueAnswer(DialogResult::Ok);
  t->btSicoobExtrairClick();
  EXPECT_TRUE(dialogs_.AskedTexts().last().startsWith("- Chave Privada gerada em: "));
  const auto chave = dir_ / "SicoobChavePrivada.key";
  ASSERT_TRUE(std::filesystem::exists(chave));
  // The equality is exact: the owner may read and write, and a single further permission bit for
  // group or others would fail the check.
  EXPECT_EQ(std::filesystem::status(chave).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  t->AtualizarIndicadores();
  EXPECT_EQ(t->ResultadoArquivo("Sicoob", "ArqChavePrivada"), "OK");
  EXPECT_EQ(t->ResultadoArquivo("Sicoob", "ArqCertificado"), "OK");
  // A wrong password is the tool's error.
  t->edSicoobExtrairSenha->setText("errada");
  // Called directly so that the tool's exception reaches the test.
  EXPECT_THROW(t->btSicoobExtrairClick(), Exception);

  // Sicredi: a new key, then the signing request with the receiver's name.
  t->btSicrediGerarChaveClick();
  EXPECT_TRUE(t->mSicrediChave->toPlainText().contains("BEGIN PRIVATE KEY"));
  // The key file is written with CR LF line ends.
  EXPECT_NE(testsupport::ReadFile(dir_ / "SicrediChavePrivada.key").find("\r\n"), std::string::npos);
  // The request is refused while the e-mail is missing, and the message lists what is lacking. The
  // second try has no answer queued, since it is expected to go through without a box.
  dialogs_.QueueAnswer(DialogResult::Ok);
  t->btSicrediGerarCSRClick();
  EXPECT_EQ(dialogs_.AskedTexts().last(), "Erro ao gerar CSR:\r\n- Campo E-mail não informado");
  t->edSicrediEmail->setText("loja@example.com");
  t->btSicrediGerarCSRClick();
  // Here openssl checks the request's signature against the public key inside it, which shows it
  // was signed with the matching private key. Error output is merged in because the verdict may be
  // written there and not to standard output.
  const std::string sujeito =
      Rodar("openssl req -in '" + (dir_ / "SicrediCertificado.csr").string() + "' -noout -verify -subject -nameopt multiline 2>&1");
  // The receiver's "Loja Demonstração" goes into the subject without its space and accents, after
  // a fixed prefix.
  EXPECT_NE(sujeito.find("api-pix-LojaDemonstracao"), std::string::npos) << sujeito;
  EXPECT_NE(sujeito.find("Porto Alegre"), std::string::npos) << sujeito;
  EXPECT_NE(sujeito.find("verify OK"), std::string::npos) << sujeito;
  // Once the CSR exists, its name is stored.
  t->btSalvarParametrosClick();
  EXPECT_EQ(IniFile(Ini()).ReadString("Sicredi", "CertificadoCSR"), "SicrediCertificado.csr");
  // Overwriting the key is asked first.
  dialogs_.QueueAnswer(DialogResult::No);
  // The text shown before the refusal is kept for comparison: after "No" the same key must still
  // be on display.
  const QString antes = t->mSicrediChave->toPlainText();
  t->btSicrediGerarChaveClick();
  EXPECT_EQ(dialogs_.AskedTexts().last(), "Chave Privada já existe, deseja realmente sobreescrecer ?");
  EXPECT_EQ(t->mSicrediChave->toPlainText(), antes);
}

namespace {

template <class W>
W *Achar(QWidget *janela, const char *nome) {
  // Looks the control up by object name among all descendants. A missing one is recorded as a
  // failure and returned as null, so callers assert on the pointer before they use it.
  W *w = janela->findChild<W *>(nome);
  EXPECT_NE(w, nullptr) << nome;
  return w;
}

// The settings' provider page, as the user opens it: "Configuracao", "PSPs", the provider's tab.
void AbrirPSP(TFrmPix &t, const char *psp) {
  t.pgPrincipal->setCurrentWidget(t.tsConfig);
  t.pgConfig->setCurrentWidget(t.pgPSPs);
  // The tab is matched by its visible text, read as UTF-8 for the names with accents. A name that
  // matches no tab leaves the current page in place.
  for (int i = 0; i < t.pgPSPs->count(); ++i)
    if (t.pgPSPs->tabText(i) == QString::fromUtf8(psp)) t.pgPSPs->setCurrentIndex(i);
}

// A click as the user's: through the window, so whatever lies over the control at that point takes it.
void Clicar(QWidget *w) {
  // The centre of the control is converted to the window's coordinates and the click is sent to
  // the native window. That window exists only once the screen has been shown, so this cannot be
  // used on a screen that was merely built.
  QWidget *janela = w->window();
  QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, {}, w->mapTo(janela, w->rect().center()));
}

// Keys as the keyboard sends them: to the window, and so to whichever control has the focus.
void Digitar(QWidget *janela, const char *texto) {
  // Sends one byte at a time as a key, so the text has to be plain ASCII.
  for (const char *c = texto; *c; ++c) QTest::keyClick(janela->windowHandle(), *c);
}

// A fresh shop's PIX screen (no settings file, the guard's warning answered), shown and active.
std::unique_ptr<TFrmPix> TelaNova(ScriptedDialogs &dialogs) {
  // The guard's question comes from inside the constructor, so its answer has to be waiting.
  dialogs.QueueAnswer(DialogResult::Ok);
  auto t = std::make_unique<TFrmPix>(nullptr);
  t->show();
  t->activateWindow();
  // Keys sent to the window go to the control with the focus, and that is settled only when the
  // window is active.
  EXPECT_TRUE(QTest::qWaitForWindowActive(t.get()));
  return t;
}

void AbrirEndPoint(TFrmPix &t, const char *pagina) {
  t.pgPrincipal->setCurrentWidget(t.tsTestes);
  // The first inner tab holds the endpoint pages, which are then chosen by their title.
  Achar<QTabWidget>(&t, "pgTestes")->setCurrentIndex(0);
  for (int i = 0; i < t.pgEndPoints->count(); ++i)
    if (t.pgEndPoints->tabText(i) == pagina) t.pgEndPoints->setCurrentIndex(i);
}

// A click on the box itself (a check box stretched over its row takes clicks on its box and text only).
void Marcar(QCheckBox *c) { QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2)); }

// A day well before today, at noon local time, as the API writes it (UTC).
QDate DiaAntigo() { return QDate::currentDate().addDays(-10); }
// The hour is local and is converted before it is written: three hours behind UTC, noon becomes
// 15:00 with a Z. Callers pass a later hour to place a payment after its charge.
std::string HorarioAntigo(int horas = 12) {
  return QDateTime(DiaAntigo(), QTime(horas, 0)).toUTC().toString("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'").toStdString();
}

// Returns the path of the last list query on a resource, or an empty string if there was none. The
// question mark in the search keeps "/cob" from matching "/cobv" and passes over requests for one
// charge by its identifier.
std::string UltimaConsulta(const PspStandIn &stand, const std::string &recurso) {
  std::string r;
  for (const auto &q : stand.Requests())
    if (q.Method == "GET" && q.Path.find(recurso + "?") != std::string::npos) r = q.Path;
  return r;
}

}  // namespace

TEST_F(PixTelaTest, EachBankPageShowsTheKindOfTheKeyTyped) {
  Configurar();
  auto t = Tela();
  t->show();
  // Read from the file as well as typed.
  EXPECT_EQ(t->TiposChave.at("GerenciaNet")->currentText(), "tchEmail");
  struct Caso {
    const char *chave, *tipo;
  };
  // One text for each of the five kinds of PIX key, and one that is none of them.
  const Caso casos[] = {{"fulano@example.com", "tchEmail"},   {"11144477735", "tchCPF"},
                        {"11222333000181", "tchCNPJ"},        {"+5511987654321", "tchCelular"},
                        {"123e4567-e89b-12d3-a456-426614174000", "tchAleatoria"}, {"isto nao", "tchNenhuma"}};
  struct Banco {
    const char *pagina, *secao;
  };
  const Banco bancos[] = {{"Banco do Brasil", "BancoBrasil"}, {"Itaú", "Itau"},           {"Santander", "Santander"},
                          {"Sicredi", "Sicredi"},             {"Sicoob", "Sicoob"},       {"PagSeguro", "PagSeguro"},
                          {"GerenciaNet", "GerenciaNet"},     {"Bradesco", "Bradesco"}};
  // Picks the cases: page 0 goes through all six, and page n after it takes case n modulo 6. Page
  // 5 thus gets the text that is no key, page 6 the e-mail again and page 7 the CPF.
  int n = 0;
  for (const Banco &b : bancos) {
    AbrirPSP(*t, b.pagina);
    auto *edit = Achar<QLineEdit>(t.get(), ("ed" + std::string(b.secao) + "ChavePIX").c_str());
    auto *tipo = Achar<QComboBox>(t.get(), ("cbx" + std::string(b.secao) + "TipoChave").c_str());
    ASSERT_TRUE(edit && tipo);
    EXPECT_TRUE(tipo->isVisible()) << b.pagina;
    EXPECT_EQ(tipo->count(), 6);
    // Every kind on one page, one kind on each of the others.
    for (const Caso &c : n == 0 ? std::vector<Caso>(std::begin(casos), std::end(casos)) : std::vector<Caso>{casos[n % 6]}) {
      edit->clear();
      QTest::keyClicks(edit, QString::fromUtf8(c.chave));
      EXPECT_EQ(tipo->currentText(), c.tipo) << b.pagina << " " << c.chave;
      // The kind and the flag have to agree: a recognised key is not flagged, and a text of kind
      // tchNenhuma is.
      EXPECT_EQ(t->Sinalizado(b.secao, "ChavePIX"), std::string(c.tipo) == "tchNenhuma") << b.pagina << " " << c.chave;
    }
    ++n;
  }
}

// Walks one provider's page through both environments: switched off in homologation, working in
// production, and off again on the way back. In between, it checks how files are picked,
// validated, shown and overwritten.
TEST_F(PixTelaTest, ItauKeyAndCertificatePageIsOffInHomologationAndValidatesItsFiles) {
  Configurar();
  auto t = Tela();
  t->show();
  AbrirPSP(*t, "Itaú");
  auto *pgItau = Achar<QTabWidget>(t.get(), "pgItau");
  auto *pagina = Achar<QWidget>(t.get(), "tsItauChaveCertificado");
  ASSERT_TRUE(pgItau && pagina);
  EXPECT_EQ(pgItau->tabText(pgItau->indexOf(pagina)), "Chave  e Certificado");
  pgItau->setCurrentWidget(pagina);
  auto *gerar = Achar<QPushButton>(t.get(), "btItauGerarChave");
  auto *solicitar = Achar<QPushButton>(t.get(), "btItauSolicitar");
  auto *renovar = Achar<QPushButton>(t.get(), "btItauRenovar");
  auto *escolherChave = Achar<QPushButton>(t.get(), "btItauArqChavePrivada");
  auto *escolherCert = Achar<QPushButton>(t.get(), "btItauArqCertificado");
  auto *validar = Achar<QPushButton>(t.get(), "btItauValidarChaveCertificado");
  ASSERT_TRUE(gerar && solicitar && renovar && escolherChave && escolherCert && validar);
  EXPECT_EQ(gerar->text(), "Gerar Chave Privada");
  EXPECT_EQ(solicitar->text(), "Solicitar Certificado");
  EXPECT_EQ(renovar->text(), "Renovar Certificado");
  EXPECT_EQ(validar->text(), "Validar Chave e Certificado");

  // Homologation: everything on the page is off and nothing writes the key.
  EXPECT_TRUE(t->lbItauHomologacao->isVisible());
  for (QPushButton *b : {gerar, solicitar, renovar, escolherChave, escolherCert, validar}) EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  int escolhas = 0;
  // Stands in for the file dialog and counts how often it is opened. A click on the disabled
  // button must leave the count at 0.
  t->EscolherArquivo = [&](const QString &, const QString &) { return ++escolhas, QString(); };
  QTest::mouseClick(escolherChave, Qt::LeftButton);
  EXPECT_EQ(escolhas, 0);
  dialogs_.QueueAnswer(DialogResult::Ok);
  // A disabled button takes no click, so the handler is called directly to show that it refuses by
  // itself and does not lean on the button's state.
  t->btItauGerarChaveClick();
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"Desabilitado em Homologação"}));
  dialogs_.QueueAnswer(DialogResult::Ok);
  t->btItauSolicitarCertificadoClick();
  EXPECT_EQ(dialogs_.AskedTexts().last(), "Desabilitado em Homologação");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ItauChavePrivada.pem"));

  // Production: the page is on; missing files show the validation button.
  auto *ambiente = static_cast<QComboBox *>(t->Controle("PIX", "Ambiente"));
  // Changing the list is enough to switch the page on; the choice has not been saved yet.
  ambiente->setCurrentIndex(1);
  EXPECT_FALSE(t->lbItauHomologacao->isVisible());
  for (QPushButton *b : {gerar, solicitar, renovar, escolherChave, escolherCert}) EXPECT_TRUE(b->isEnabled());
  t->AtualizarIndicadores();  // as a tool does: the page follows the list, saved or not
  EXPECT_TRUE(gerar->isEnabled());
  QTest::mouseClick(t->btSalvarParametros, Qt::LeftButton);
  EXPECT_EQ(t->Componente().Ambiente, TVUDiPixCDAmbiente::ambProducao);
  EXPECT_TRUE(gerar->isEnabled());
  EXPECT_TRUE(validar->isVisible());
  EXPECT_TRUE(validar->isEnabled());
  std::filesystem::copy_file(Certs().ClientPem, dir_ / "ItauCertificado.pem");
  // The echoed "ok" is how a successful openssl run shows itself here, since Rodar does not return
  // the exit status.
  ASSERT_EQ(Rodar("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + (dir_ / "ItauChavePrivada.pem").string() +
                  "' 2>/dev/null && echo ok"),
            "ok\n");
  QTest::mouseClick(validar, Qt::LeftButton);
  EXPECT_EQ(t->ResultadoArquivo("Itau", "ArqChavePrivada"), "OK");
  EXPECT_EQ(t->ResultadoArquivo("Itau", "ArqCertificado"), "OK");
  // The button is there as long as something is left to validate, so it goes away once both files
  // read as "OK".
  EXPECT_FALSE(validar->isVisible());
  // The picker keeps the name alone for a file of the program's folder; a changed name asks for validation again.
  t->EscolherArquivo = [&](const QString &, const QString &inicial) {
    EXPECT_EQ(inicial.toStdString(), (dir_ / "ItauChavePrivada.pem").string());
    return QString::fromStdString((dir_ / "outra.pem").string());
  };
  QTest::mouseClick(escolherChave, Qt::LeftButton);
  EXPECT_EQ(t->Valor("Itau", "ArqChavePrivada"), "outra.pem");
  EXPECT_TRUE(t->Sinalizado("Itau", "ArqChavePrivada"));
  EXPECT_TRUE(validar->isVisible());
  auto *chave = static_cast<QLineEdit *>(t->Controle("Itau", "ArqChavePrivada"));
  chave->clear();
  // The good name is typed back in, but the button goes away only when the pair has been validated
  // again.
  QTest::keyClicks(chave, "ItauChavePrivada.pem");
  QTest::mouseClick(validar, Qt::LeftButton);
  EXPECT_FALSE(validar->isVisible());

  // "Gerar Chave e Certificado" shows the two files as they are now.
  auto *passos = Achar<QTabWidget>(t.get(), "pgItauChaveCertificado");
  ASSERT_TRUE(passos);
  // Removed before the tab is opened, because the page reads both files at that moment. It then
  // shows one file that is there and one that is missing.
  std::filesystem::remove(dir_ / "ItauCertificado.pem");
  passos->setCurrentWidget(t->tsItauGerarChaveCertificado);
  EXPECT_EQ(passos->tabText(passos->currentIndex()), "Gerar Chave e Certificado");
  auto *passo1 = Achar<QLineEdit>(t.get(), "edItauGerarChave");
  auto *passo2 = Achar<QLineEdit>(t.get(), "edItauGerarCertificado");
  ASSERT_TRUE(passo1 && passo2);
  EXPECT_TRUE(passo1->isVisible());
  EXPECT_EQ(passo1->text().toStdString(), (dir_ / "ItauChavePrivada.pem").string());
  EXPECT_EQ(passo2->text().toStdString(), (dir_ / "ItauCertificado.pem").string());
  EXPECT_TRUE(t->mItauChave->toPlainText().contains("BEGIN PRIVATE KEY"));
  EXPECT_EQ(t->mItauCertificado->toPlainText().toStdString(), "Arquivo: " + (dir_ / "ItauCertificado.pem").string() + "  não encontrado");
  // The key of step 1 is overwritten only when confirmed.
  const std::string antes = testsupport::ReadFile(dir_ / "ItauChavePrivada.pem");
  dialogs_.ClearAsked();
  dialogs_.QueueAnswer(DialogResult::No);
  QTest::mouseClick(gerar, Qt::LeftButton);
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"A chave já existe, deseja realmente sobreescrecer ?"}));
  EXPECT_EQ(testsupport::ReadFile(dir_ / "ItauChavePrivada.pem"), antes);
  dialogs_.QueueAnswer(DialogResult::Yes);
  QTest::mouseClick(gerar, Qt::LeftButton);
  EXPECT_NE(testsupport::ReadFile(dir_ / "ItauChavePrivada.pem"), antes);
  EXPECT_TRUE(t->mItauChave->toPlainText().contains("BEGIN PRIVATE KEY"));
  // Back in homologation the page turns off again.
  ambiente->setCurrentIndex(0);
  EXPECT_FALSE(gerar->isEnabled());
  EXPECT_TRUE(t->lbItauHomologacao->isVisible());
}

TEST_F(PixTelaTest, ExtractionTakesItsPfxThroughThePicker) {
  Configurar();
  auto t = Tela();
  t->show();
  std::filesystem::copy_file(Certs().CurrentPfx, dir_ / "loja.pfx");
  std::string escolhido;
  t->EscolherArquivo = [&](const QString &, const QString &) { return QString::fromStdString(escolhido); };
  struct Caso {
    const char *pagina, *pfx, *escolher, *senha, *olho, *extrair;
  };
  const Caso casos[] = {
      {"Santander", "edSantanderExtrairPFX", "btSantanderExtrairPFX", "edSantanderExtrairSenha", "olhoSantanderExtrairSenha",
       "btSantanderExtrairPEM"},
      {"Sicoob", "edSicoobExtrairPFX", "btSicoobExtrairPFX", "edSicoobExtrairSenha", "olhoSicoobExtrairSenha", "btSicoobExtrair"},
  };
  for (const Caso &c : casos) {
    AbrirPSP(*t, c.pagina);
    auto *pfx = Achar<QLineEdit>(t.get(), c.pfx);
    auto *escolher = Achar<QPushButton>(t.get(), c.escolher);
    auto *senha = Achar<QLineEdit>(t.get(), c.senha);
    auto *olho = Achar<QPushButton>(t.get(), c.olho);
    auto *extrair = Achar<QPushButton>(t.get(), c.extrair);
    ASSERT_TRUE(pfx && escolher && senha && olho && extrair);
    // The casts give the list one element type, which a braced list in a range-based loop needs.
    for (QWidget *w : {static_cast<QWidget *>(escolher), static_cast<QWidget *>(olho), static_cast<QWidget *>(extrair)}) {
      EXPECT_TRUE(w->isVisible()) << c.pagina;
      EXPECT_TRUE(w->isEnabled()) << c.pagina;
    }
    // A file elsewhere keeps its path; one of the program's folder its name alone; a cancelled dialog changes nothing.
    escolhido = Certs().CurrentPfx.string();
    QTest::mouseClick(escolher, Qt::LeftButton);
    EXPECT_EQ(pfx->text().toStdString(), Certs().CurrentPfx.string());
    escolhido = (dir_ / "loja.pfx").string();
    QTest::mouseClick(escolher, Qt::LeftButton);
    EXPECT_EQ(pfx->text(), "loja.pfx");
    escolhido.clear();
    QTest::mouseClick(escolher, Qt::LeftButton);
    EXPECT_EQ(pfx->text(), "loja.pfx");
    // The password shows only while its eye is held down.
    QTest::keyClicks(senha, QString::fromStdString(Certs().Senha));
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    // Press and release are sent apart, so that the field can be looked at while the button is
    // held.
    QTest::mousePress(olho, Qt::LeftButton);
    EXPECT_EQ(senha->echoMode(), QLineEdit::Normal);
    QTest::mouseRelease(olho, Qt::LeftButton);
    EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
    dialogs_.ClearAsked();
    dialogs_.QueueAnswer(DialogResult::Ok);
    QTest::mouseClick(extrair, Qt::LeftButton);
    ASSERT_EQ(dialogs_.AskedTexts().size(), 1);
    // The common stem matches both "gerada" and "gerado", so one check does for the messages of
    // both tools.
    EXPECT_TRUE(dialogs_.AskedTexts()[0].contains("gerad")) << dialogs_.AskedTexts()[0].toStdString();
  }
  EXPECT_NE(testsupport::ReadFile(dir_ / "SantanderCertificado.pem").find("BEGIN CERTIFICATE"), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(dir_ / "SicoobChavePrivada.key").find("PRIVATE KEY"), std::string::npos);
}

namespace {

// The page holding `w` brought up, each tab on the way to it chosen as the user does.
void MostrarPagina(QWidget *w) {
  // QTabWidget keeps its pages in an inner stack, so a page's tab widget is its grandparent and
  // not its parent. The index test confirms that the widget really is a page, and the climb goes
  // on so that nested tabs are brought up as well.
  for (QWidget *p = w; p && p->parentWidget(); p = p->parentWidget())
    if (auto *abas = qobject_cast<QTabWidget *>(p->parentWidget()->parentWidget());
        abas && abas->indexOf(p) >= 0)
      abas->setCurrentWidget(p);
}

}  // namespace

// The names are those SQLite gives a database, its write-ahead log and its shared memory. On POSIX
// systems, closing any handle to a file drops the locks the process holds on it, so merely opening
// and closing one of them could cost the shop's connection its locks. That is why the lock count
// is compared as well as the bytes, and why the refusal has to come before the file is opened.
TEST_F(PixTelaTest, FileSettingsAndToolsNamingTheDatabasesFilesAreRefusedBeforeTheyAreOpened) {
  testsupport::TShopFolder loja;
  SetProgramDir(loja.Folder.Path());  // a name alone is a file beside the database
  struct Caso {
    const char *campo, *digitado, *botao, *uso;
    bool conferido;  // the file is checked as it is typed, its label beside it
  } casos[] = {
      {"edLogArquivo", "pdv.db", "btSalvarParametros", "log do PIX", false},
      {"edLogArquivo", "pdv.db-wal", "btAbrirLog", "log do PIX", false},
      {"edSicoobArqCertificado", "pdv.db-shm", "btSalvarParametros", "certificado", true},
      {"edSicrediArqChavePrivada", "pdv.db", "btSalvarParametros", "chave privada", true},
      {"edGerenciaNetArqPFX", "pdv.db-shm", "btSalvarParametros", "certificado PFX", true},
      {"edSantanderExtrairPFX", "pdv.db", "btSantanderExtrairPEM", "certificado PFX", false},
      {"edSicoobExtrairChave", "pdv.db-wal", "btSicoobExtrair", "chave privada", false},
      {"edSicrediGerarChave", "pdv.db", "btSicrediGerarChave", "chave privada", false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.campo) + " " + c.digitado);
    // Without a settings file, TelaNova's queued answer meets the warning it is meant for, and the
    // check that nothing was stored can simply look for the file.
    std::filesystem::remove(Ini());
    auto t = TelaNova(dialogs_);
    // The extraction's source, a certificate that reads, beside the database.
    t->edSicoobExtrairPFX->setText(QString::fromStdString(Certs().CurrentPfx.string()));
    t->edSicoobExtrairSenha->setText(QString::fromStdString(Certs().Senha));
    // The count and the bytes are taken with the screen already up, so a difference afterwards
    // comes from the typing or the click.
    const int travas = loja.Locks();
    const std::string bytes = testsupport::BytesOf(loja.Db);
    const std::string wal = testsupport::BytesOf(loja.Folder / "pdv.db-wal");
    dialogs_.ClearAsked();
    auto *campo = Achar<QLineEdit>(t.get(), c.campo);
    auto *botao = Achar<QPushButton>(t.get(), c.botao);
    ASSERT_TRUE(campo && botao);
    MostrarPagina(campo);
    campo->clear();
    QTest::keyClicks(campo, c.digitado);
    // The message names the full path, though a bare name was typed, and the use the field has for
    // the file.
    const QString recusa =
        QString::fromStdString("O arquivo \"" + (loja.Folder / c.digitado).string() +
                               "\" é do banco de dados e não pode ser usado como " + c.uso + ".");
    // Fields checked while typing show the refusal on their label before a button is pressed. The
    // label shares the field's name with "lb" in place of "ed", hence the two characters skipped.
    if (c.conferido)
      EXPECT_EQ(Achar<QLabel>(t.get(), ("lb" + std::string(c.campo + 2)).c_str())->text(), recusa);
    MostrarPagina(botao);
    dialogs_.QueueAnswer(DialogResult::Ok);
    QTest::mouseClick(botao, Qt::LeftButton);
    // Exactly one box: the refusal ends the action, so nothing later in it may raise a message of
    // its own.
    EXPECT_EQ(dialogs_.AskedTexts(), QStringList{recusa});
    EXPECT_FALSE(std::filesystem::exists(Ini())) << "nothing stored";
    for (QWidget *w : QApplication::topLevelWidgets())
      EXPECT_FALSE(w->objectName() == "VisorLog" && w->isVisible()) << "the log is not shown";
    EXPECT_EQ(loja.Locks(), travas);
    EXPECT_EQ(testsupport::BytesOf(loja.Db), bytes);
    EXPECT_EQ(testsupport::BytesOf(loja.Folder / "pdv.db-wal"), wal);
  }

  // Through the log's picker: the database refused, the picker still open, a file beside it taken by its
  // name.
  auto t = TelaNova(dialogs_);
  // Created beforehand, so that the second name typed in the picker is a file that exists.
  testsupport::WriteFile(loja.Folder / "pix.log", "");
  auto *log = Achar<QLineEdit>(t.get(), "edLogArquivo");
  MostrarPagina(log);
  const int travas = loja.Locks();
  dialogs_.ClearAsked();
  dialogs_.QueueAnswer(DialogResult::Ok);
  // Set up before the click, because the picker has to be answered while the click is still being
  // handled; the checks come straight after it.
  testsupport::PickTyping(QString::fromStdString(loja.Folder.Path().string()), {"pdv.db", "pix.log"});
  QTest::mouseClick(Achar<QPushButton>(t.get(), "btLogArquivo"), Qt::LeftButton);
  EXPECT_EQ(
      dialogs_.AskedTexts(),
      QStringList{QString::fromStdString("O arquivo \"" + loja.Db.string() +
                                         "\" é do banco de dados e não pode ser usado como log do PIX.")});
  EXPECT_EQ(log->text(), "pix.log");
  EXPECT_EQ(loja.Locks(), travas);
  QTest::mouseClick(t->btSalvarParametros, Qt::LeftButton);
  EXPECT_EQ(IniFile(Ini()).ReadString("Log", "Arquivo"), "pix.log");
}

namespace {

// A field's text replaced as the user does it: all of it selected, erased, the new text typed.
void Redigitar(QLineEdit *campo, const QString &texto) {
  QTest::keyClick(campo, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(campo, Qt::Key_Backspace);
  QTest::keyClicks(campo, texto);
}

}  // namespace

// Saving is all or nothing. A valid change and a refused value are typed on the same page; the
// refusal must leave the file byte for byte as it was and the active provider with its old key.
// Once the value is mended, a second save has to store and apply both.
TEST_F(PixTelaTest, AValueRefusedOnSaveLeavesTheFileAndTheProvidersAsTheyWere) {
  testsupport::TShopFolder loja;
  SetProgramDir(loja.Folder.Path());  // a name alone is a file beside the database
  const char *const bancos[] = {"BancoBrasil", "Itau",      "Santander",   "Sicredi",
                                "Sicoob",      "PagSeguro", "GerenciaNet", "Bradesco"};
  // Several refused texts are one step from the accepted ones. 11144477736 differs from a valid
  // CPF in its last check digit, as 11222333000182 does from a valid CNPJ, and the telephone and
  // the random key are each one character short.
  struct Caso {
    const char *secao, *chave, *recusado;
    const char *uso;  // a file of the database refused as this; else the key is refused
    const char *secaoOutra, *outra, *valorOutra;  // a valid change on the same page, saved only once mended
    const char *aceito;
    int psp;  // the provider chosen, whose key is the field's; -1 when the field is no key (PagSeguro chosen)
  } const casos[] = {
      {"PagSeguro", "ChavePIX", "11999998888", nullptr, "PagSeguro", "ClientID", "cliente-pag", "+5511999998888", 6},
      {"BancoBrasil", "ChavePIX", "fulano@", nullptr, "BancoBrasil", "ClientID", "cliente-bb", "ciclano@example.com", 1},
      {"Itau", "ChavePIX", "11144477736", nullptr, "Itau", "ClientID", "223e4567-e89b-12d3-a456-426614174000",
       "11144477735", 2},
      {"Santander", "ChavePIX", "", nullptr, "Santander", "ConsumerKey", "consumidor", "11222333000181", 3},
      {"Sicredi", "ChavePIX", "11222333000182", nullptr, "Sicredi", "ClientID", "cliente-sicredi", "11144477735", 4},
      {"Sicoob", "ChavePIX", "+551199999888", nullptr, "Sicoob", "ClientID", "cliente-sicoob", "+5511999998888", 5},
      {"GerenciaNet", "ChavePIX", "123e4567-e89b-12d3-a456-42661417400", nullptr, "GerenciaNet", "ClientID",
       "cliente-gn", "123e4567-e89b-12d3-a456-426614174000", 7},
      {"Bradesco", "ChavePIX", "isto nao e chave", nullptr, "Bradesco", "ClientID", "cliente-bradesco",
       "fulano@example.com", 8},
      {"Log", "Arquivo", "pdv.db", "log do PIX", "Proxy", "Host", "proxy.loja", "pix.log", -1},
      {"PagSeguro", "ArqCertificado", "pdv.db", "certificado", "PagSeguro", "ClientID", "cliente-pag", "loja.pem", -1},
      {"BancoBrasil", "ArqPFX", "pdv.db-wal", "certificado PFX", "BancoBrasil", "ClientID", "cliente-bb", "loja.pfx", -1},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::string(c.secao) + " " + c.chave + " " + c.recusado);
    std::filesystem::remove(Ini());
    {
      IniFile ini(Ini());
      ini.WriteString("Recebedor", "Nome", "Loja Demonstração");
      ini.WriteString("Recebedor", "CEP", "01001-000");
      ini.WriteString("Recebedor", "Cidade", "São Paulo");
      // The entries with -1 are not about a key, so they run with provider 6, whose section is
      // PagSeguro.
      ini.WriteInteger("PIX", "PSP", c.psp < 0 ? 6 : c.psp);
      ini.WriteInteger("BancoBrasil", "VersaoAPI", 1);  // its PFX shows
      ini.WriteString("Itau", "ClientID", "123e4567-e89b-12d3-a456-426614174000");
      ini.WriteString("Itau", "ClientSecret", "123e4567-e89b-12d3-a456-426614174000");
      // Each provider gets a valid key, so whichever one is chosen, the screen opens without a
      // warning and the key to be kept is known.
      for (const char *b : bancos) ini.WriteString(b, "ChavePIX", "loja@example.com");
    }
    dialogs_.ClearAsked();
    // Built here and not through TelaNova, which queues an answer to a warning. This file is
    // complete, so no warning may come.
    auto t = std::make_unique<TFrmPix>(nullptr);
    t->show();
    t->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
    ASSERT_TRUE(dialogs_.AskedTexts().isEmpty()) << dialogs_.AskedTexts().join("|").toStdString();
    ASSERT_EQ(t->PSPAtual().ChavePIX(), "loja@example.com");
    const std::string antes = testsupport::ReadFile(Ini());
    auto *campo = Achar<QLineEdit>(t.get(), ("ed" + std::string(c.secao) + c.chave).c_str());
    auto *outra = Achar<QLineEdit>(t.get(), ("ed" + std::string(c.secaoOutra) + c.outra).c_str());
    ASSERT_TRUE(campo && outra);
    MostrarPagina(campo);
    ASSERT_TRUE(campo->isVisible() && outra->isVisible());
    // The valid change is typed first and left unsaved. If the page were written field by field,
    // this value could reach the file before the other one is refused.
    Redigitar(outra, c.valorOutra);
    Redigitar(campo, QString::fromUtf8(c.recusado));
    // A file field names the path and its use in the refusal; a key field repeats the text that
    // was typed.
    const QString recusa =
        c.uso ? QString::fromStdString("O arquivo \"" + (loja.Folder / c.recusado).string() +
                                       "\" é do banco de dados e não pode ser usado como " + c.uso + ".")
              : "Chave Inválida: " + QString::fromUtf8(c.recusado);
    dialogs_.ClearAsked();
    dialogs_.QueueAnswer(DialogResult::Ok);
    Clicar(t->btSalvarParametros);
    EXPECT_EQ(dialogs_.AskedTexts(), QStringList{recusa});
    EXPECT_EQ(testsupport::ReadFile(Ini()), antes) << "nothing of the page written";
    // Checked besides the file, because the refused key must not reach the provider in memory
    // either; the next charge would be made with it.
    EXPECT_EQ(t->PSPAtual().ChavePIX(), "loja@example.com") << "the provider keeps its key";
    EXPECT_EQ(campo->text(), QString::fromUtf8(c.recusado)) << "left to be mended";

    // Mended, the whole page is saved and applied.
    Redigitar(campo, c.aceito);
    dialogs_.ClearAsked();
    Clicar(t->btSalvarParametros);
    EXPECT_TRUE(dialogs_.AskedTexts().isEmpty()) << dialogs_.AskedTexts().join("|").toStdString();
    IniFile ini(Ini());
    EXPECT_EQ(ini.ReadString(c.secao, c.chave), c.aceito);
    EXPECT_EQ(ini.ReadString(c.secaoOutra, c.outra), c.valorOutra);
    // Where the field is a provider's key, the save must also have handed it to the provider now
    // in use.
    if (c.psp >= 0) EXPECT_EQ(t->PSPAtual().ChavePIX(), c.aceito);
  }

  // A stored provider outside the list shows none chosen: saved so, it is refused until one is chosen.
  IniFile(Ini()).WriteInteger("PIX", "PSP", 12);
  auto t = std::make_unique<TFrmPix>(nullptr);
  t->show();
  t->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(t.get()));
  auto *psp = Achar<QComboBox>(t.get(), "edPIXPSP");
  MostrarPagina(psp);
  // No entry is selected for the stored 12. Saving now would have no provider to write, so the
  // file has to stay as it is.
  ASSERT_EQ(psp->currentIndex(), -1);
  const std::string antes = testsupport::ReadFile(Ini());
  dialogs_.ClearAsked();
  dialogs_.QueueAnswer(DialogResult::Ok);
  Clicar(t->btSalvarParametros);
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList{"PSP configurado é inválido"});
  EXPECT_EQ(testsupport::ReadFile(Ini()), antes);
  Clicar(psp);
  QTest::keyClick(t->windowHandle(), Qt::Key_Escape);  // the list closed, the box keeps the focus
  ASSERT_EQ(QApplication::focusWidget(), psp);
  QTest::keyClick(t->windowHandle(), Qt::Key_Down);
  ASSERT_EQ(psp->currentText(), "Shipay");
  dialogs_.ClearAsked();
  Clicar(t->btSalvarParametros);
  EXPECT_TRUE(dialogs_.AskedTexts().isEmpty()) << dialogs_.AskedTexts().join("|").toStdString();
  // One step down from no selection is the first entry, index 0. The default of -1 keeps a missing
  // value from being taken for that 0.
  EXPECT_EQ(IniFile(Ini()).ReadInteger("PIX", "PSP", -1), 0);
}

TEST_F(PixTelaTest, AFileFieldKeepsItsWidthAndItsRefusalIsReadWhole) {
  testsupport::TShopFolder loja;
  SetProgramDir(loja.Folder.Path());
  // Named as the field names it from the start, so the field begins at "OK" with a short label
  // beside it.
  std::filesystem::copy_file(Certs().ClientPem, loja.Folder / "PagSeguroCertificado.pem");
  for (const QSize tamanho : {QSize(), QSize(1366, 768 - 32)}) {  // its own size, and maximised under a title bar
    SCOPED_TRACE(tamanho.width());
    auto t = TelaNova(dialogs_);
    // A default QSize is not valid, so the first round leaves the window at its own size.
    if (tamanho.isValid()) t->resize(tamanho);
    QApplication::processEvents();
    EXPECT_LE(t->width(), 1366);
    EXPECT_LE(t->height(), 768);
    auto *campo = Achar<QLineEdit>(t.get(), "edPagSeguroArqCertificado");
    auto *rotulo = Achar<QLabel>(t.get(), "lbPagSeguroArqCertificado");
    ASSERT_TRUE(campo && rotulo);
    MostrarPagina(campo);
    QApplication::processEvents();
    ASSERT_EQ(t->ResultadoArquivo("PagSeguro", "ArqCertificado"), "OK");
    // Measured while the label holds its shortest text. The long refusal comes next and must not
    // take its room from the field.
    const int largura = campo->width();
    Redigitar(campo, "pdv.db");
    // Lets the layout settle, so that the sizes compared below are the final ones.
    QApplication::processEvents();
    const QString recusa = QString::fromStdString("O arquivo \"" + loja.Db.string() +
                                                  "\" é do banco de dados e não pode ser usado como certificado.");
    ASSERT_EQ(rotulo->text(), recusa);
    EXPECT_TRUE(rotulo->isVisible());
    EXPECT_EQ(campo->width(), largura) << "the field keeps its width";
    // The refusal can be read whole in two cases: it fits on one line, or it wraps and the label
    // is as high as the wrapped text needs.
    EXPECT_TRUE(rotulo->sizeHint().width() <= rotulo->width() ||
                (rotulo->wordWrap() && rotulo->height() >= rotulo->heightForWidth(rotulo->width())))
        << rotulo->sizeHint().width() << " > " << rotulo->width();
    // Mended, the field keeps its width again.
    Redigitar(campo, "PagSeguroCertificado.pem");
    QApplication::processEvents();
    EXPECT_EQ(t->ResultadoArquivo("PagSeguro", "ArqCertificado"), "OK");
    EXPECT_EQ(campo->width(), largura);
  }
}

TEST_F(PixTelaTest, AFileFieldTypedThroughFoldersSaysTheFileIsNotFound) {
  auto t = TelaNova(dialogs_);
  auto *campo = Achar<QLineEdit>(t.get(), "edPagSeguroArqCertificado");
  ASSERT_TRUE(campo);
  MostrarPagina(campo);
  dialogs_.ClearAsked();
  // The folder exists, so the check must tell a folder from a file; that something is found under
  // the name is not enough.
  std::filesystem::create_directory(dir_ / "certificados");
  // Each key checks the name so far: "/", the folders on the way, the folder itself.
  Redigitar(campo, QString::fromStdString((dir_ / "certificados").string()));
  EXPECT_EQ(t->ResultadoArquivo("PagSeguro", "ArqCertificado"), "Arquivo não encontrado");
  EXPECT_TRUE(campo->isVisible());
  // A message box on a key would interrupt the typing, so the result may appear on the label
  // alone.
  EXPECT_TRUE(dialogs_.AskedTexts().isEmpty()) << dialogs_.AskedTexts().join("|").toStdString();
}

TEST_F(PixTelaTest, SicrediPageLoadsItsKeyAndRequestFromTheirFiles) {
  Configurar();
  // The key is made outside the screen and before it, so what the page shows must have been read
  // from the file.
  ASSERT_EQ(Rodar("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out '" + (dir_ / "SicrediChavePrivada.key").string() +
                  "' 2>/dev/null && echo ok"),
            "ok\n");
  auto t = Tela();
  t->show();
  AbrirPSP(*t, "Sicredi");
  auto *pg = Achar<QTabWidget>(t.get(), "pgSicredi");
  ASSERT_TRUE(pg);
  EXPECT_TRUE(t->mSicrediChave->toPlainText().isEmpty());
  // The key is read when this tab is opened: the memo was empty a moment before, although the file
  // was already there.
  pg->setCurrentWidget(t->tsSicrediGerarChave);
  EXPECT_EQ(pg->tabText(pg->currentIndex()), "Gerar Chave/CSR");
  EXPECT_TRUE(t->mSicrediChave->toPlainText().contains("BEGIN PRIVATE KEY"));
  EXPECT_TRUE(t->mSicrediCSR->toPlainText().isEmpty());
  QTest::keyClicks(t->edSicrediEmail, "loja@example.com");
  auto *csr = Achar<QPushButton>(t.get(), "btSicrediGerarCSR");
  ASSERT_TRUE(csr);
  EXPECT_TRUE(csr->isVisible());
  QTest::mouseClick(csr, Qt::LeftButton);
  // The receiver's data came from the settings and the e-mail was typed, so nothing is missing and
  // no box is expected.
  EXPECT_TRUE(dialogs_.AskedTexts().isEmpty()) << dialogs_.AskedTexts().join("|").toStdString();
  ASSERT_TRUE(std::filesystem::exists(dir_ / "SicrediCertificado.csr"));
  // Another screen shows both files on that page.
  auto outra = Tela();
  outra->show();
  AbrirPSP(*outra, "Sicredi");
  outra->pgSicredi->setCurrentWidget(outra->tsSicrediGerarChave);
  EXPECT_TRUE(outra->mSicrediChave->toPlainText().contains("BEGIN PRIVATE KEY"));
  EXPECT_TRUE(outra->mSicrediCSR->toPlainText().contains("BEGIN CERTIFICATE REQUEST"));
}

TEST_F(PixTelaTest, ConsoleListsAnotherPeriodEachByItsOwnPage) {
  Configurar();
  auto t = Tela();
  t->show();
  // Two charges of an earlier day (one paid by Fulano), one of today.
  AbrirEndPoint(*t, "/cob");
  auto *criar = Achar<QPushButton>(t.get(), "btCobCriar");
  ASSERT_TRUE(criar);
  struct Cob {
    const char *txid, *nome, *doc;
  };
  // Pads the name with zeros to 30 characters, so "HOJE" is followed by 26 of them. A PIX charge
  // takes an identifier of 26 to 35 letters and digits. The name itself must not be longer than
  // 30.
  auto tx = [](const std::string &n) { return n + std::string(30 - n.size(), '0'); };
  const std::string pago = tx("ANTIGAA"), outro = tx("ANTIGAB"), hoje = tx("HOJE");
  for (const Cob &c : {Cob{"ANTIGAA", "Fulano", "11144477735"}, Cob{"ANTIGAB", "", ""}, Cob{"HOJE", "", ""}}) {
    t->edCobTxId->setText(QString::fromStdString(tx(c.txid)));
    t->edCobNome->setText(c.nome);
    t->edCobDoc->setText(c.doc);
    QTest::mouseClick(criar, Qt::LeftButton);
    ASSERT_TRUE(t->mCob->toPlainText().contains("- pixCopiaECola -")) << t->mCob->toPlainText().toStdString();
  }
  stand_.Datar(pago, HorarioAntigo());
  stand_.Datar(outro, HorarioAntigo());
  const std::string e2e = stand_.Pagar(pago, HorarioAntigo(13));
  ASSERT_FALSE(e2e.empty());
  // The /pix page's paging is its own: the other lists do not read it.
  t->sePagina->setValue(7);
  t->seItensPagina->setValue(3);

  // /cob: today by default; the earlier day by its own dates, page and filters.
  auto *listar = Achar<QPushButton>(t.get(), "btCobsConsultar");
  auto *inicio = Achar<QDateEdit>(t.get(), "dtCobsInicio");
  auto *fim = Achar<QDateEdit>(t.get(), "dtCobsFim");
  auto *pagina = Achar<QSpinBox>(t.get(), "seCobsPagina");
  auto *itens = Achar<QSpinBox>(t.get(), "seCobsItensPagina");
  ASSERT_TRUE(listar && inicio && fim && pagina && itens);
  for (QWidget *w : {static_cast<QWidget *>(listar), static_cast<QWidget *>(inicio), static_cast<QWidget *>(fim),
                     static_cast<QWidget *>(pagina), static_cast<QWidget *>(itens), static_cast<QWidget *>(t->edCobsDoc),
                     static_cast<QWidget *>(t->chCobsLocation), static_cast<QWidget *>(t->cbCobsStatus)})
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
  EXPECT_EQ(inicio->date(), QDate::currentDate());
  EXPECT_EQ(pagina->value(), 1);
  EXPECT_EQ(itens->value(), 10);
  Marcar(t->chCobsLocation);
  ASSERT_TRUE(t->chCobsLocation->isChecked());
  // The field starts at 1, but pages count from 0; with ten to a page, page 1 would begin at the
  // eleventh charge and show nothing.
  pagina->setValue(0);
  QTest::mouseClick(listar, Qt::LeftButton);
  EXPECT_TRUE(t->mCob->toPlainText().contains("Encontrado: 1, Cobranças")) << t->mCob->toPlainText().toStdString();
  EXPECT_TRUE(t->mCob->toPlainText().contains(QString::fromStdString(hoje)));
  inicio->setDate(DiaAntigo());
  fim->setDate(DiaAntigo());
  pagina->setValue(1);
  // With one charge to a page, page 1 holds the second of the earlier day's two. Finding that one
  // and not the first shows that page and size are both respected.
  itens->setValue(1);
  QTest::mouseClick(listar, Qt::LeftButton);
  const QString segunda = t->mCob->toPlainText();
  EXPECT_TRUE(segunda.contains("Encontrado: 1, Cobranças")) << segunda.toStdString();
  EXPECT_TRUE(segunda.contains(QString::fromStdString(outro)));
  EXPECT_FALSE(segunda.contains(QString::fromStdString(pago)));
  EXPECT_FALSE(segunda.contains(QString::fromStdString(hoje)));
  const std::string consulta = UltimaConsulta(stand_, "/cob");
  // The expected start is local midnight written in UTC, with the colons percent-encoded. Three
  // hours behind UTC it reads T03%3A00%3A00.
  const std::string de = QDateTime(DiaAntigo(), QTime(0, 0)).toUTC().toString("yyyy-MM-dd'T'HH'%3A'mm'%3A'ss").toStdString();
  EXPECT_NE(consulta.find("inicio=" + de), std::string::npos) << consulta;
  EXPECT_NE(consulta.find("paginacao.paginaAtual=1&paginacao.itensPorPagina=1"), std::string::npos) << consulta;
  // Status and CPF of the list's own inputs.
  pagina->setValue(0);
  itens->setValue(10);
  t->cbCobsStatus->setCurrentIndex(2);  // stcCONCLUIDA
  QTest::keyClicks(t->edCobsDoc, "11144477735");
  QTest::mouseClick(listar, Qt::LeftButton);
  EXPECT_TRUE(t->mCob->toPlainText().contains("Encontrado: 1, Cobranças")) << t->mCob->toPlainText().toStdString();
  EXPECT_TRUE(t->mCob->toPlainText().contains(QString::fromStdString(pago)));
  // The typed document loses its punctuation on the way and is sent as cpf because it has 11
  // digits.
  EXPECT_NE(UltimaConsulta(stand_, "/cob").find("cpf=11144477735&locationPresente=true&status=CONCLUIDA"), std::string::npos);

  // /pix: the PIX received on that day.
  AbrirEndPoint(*t, "/pix");
  auto *recebidos = Achar<QPushButton>(t.get(), "btPixRecebidosConsultar");
  auto *pixInicio = Achar<QDateEdit>(t.get(), "dtPixRecInicio");
  auto *pixFim = Achar<QDateEdit>(t.get(), "dtPixRecFim");
  ASSERT_TRUE(recebidos && pixInicio && pixFim);
  EXPECT_TRUE(pixInicio->isVisible());
  t->sePagina->setValue(0);
  // The dates still stand at today, and the payment was made ten days earlier, so nothing is found
  // until they are moved.
  QTest::mouseClick(recebidos, Qt::LeftButton);
  EXPECT_TRUE(t->mPix->toPlainText().contains("Encontrado: 0, documentos PIX")) << t->mPix->toPlainText().toStdString();
  pixInicio->setDate(DiaAntigo().addDays(-1));
  pixFim->setDate(DiaAntigo());
  QTest::mouseClick(recebidos, Qt::LeftButton);
  EXPECT_TRUE(t->mPix->toPlainText().contains("Encontrado: 1, documentos PIX")) << t->mPix->toPlainText().toStdString();
  EXPECT_TRUE(t->mPix->toPlainText().contains(QString::fromStdString(e2e)));
  EXPECT_NE(UltimaConsulta(stand_, "/pix").find("paginacao.itensPorPagina=3"), std::string::npos);
  auto *limparPix = Achar<QPushButton>(t.get(), "btPixLimpar");
  ASSERT_TRUE(limparPix);
  QTest::mouseClick(limparPix, Qt::LeftButton);
  EXPECT_TRUE(t->mPix->toPlainText().isEmpty());

  // /cobv: a due-date charge of that day, listed by the page's own inputs; its copy-and-paste copied.
  AbrirEndPoint(*t, "/cobv");
  auto *copiar = Achar<QPushButton>(t.get(), "btCobVCopiaECola");
  ASSERT_TRUE(copiar);
  EXPECT_FALSE(copiar->isVisible());
  QTest::mouseClick(Achar<QPushButton>(t.get(), "btCobVCriar"), Qt::LeftButton);
  ASSERT_TRUE(copiar->isVisible());
  EXPECT_TRUE(Achar<QLabel>(t.get(), "lCobVCopiaECola")->isVisible());
  // Emptied first, so that text left over from elsewhere cannot pass for the copied code.
  QApplication::clipboard()->clear();
  QTest::mouseClick(copiar, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), t->edCobVCopiaECola->text().trimmed());
  EXPECT_FALSE(QApplication::clipboard()->text().isEmpty());
  // The charge just created is moved to the earlier day too. The first listing, still set to
  // today, must therefore find none, and the second, with the dates changed, must find it.
  stand_.Datar(stand_.UltimoTxId(), HorarioAntigo());
  auto *vInicio = Achar<QDateEdit>(t.get(), "dtCobVsInicio");
  auto *vFim = Achar<QDateEdit>(t.get(), "dtCobVsFim");
  auto *vItens = Achar<QSpinBox>(t.get(), "seCobVsItensPagina");
  auto *vLocation = Achar<QCheckBox>(t.get(), "chCobVsLocation");
  auto *vListar = Achar<QPushButton>(t.get(), "btCobVsConsultar");
  ASSERT_TRUE(vInicio && vFim && vItens && vLocation && vListar);
  EXPECT_TRUE(vInicio->isVisible());
  Marcar(vLocation);
  Achar<QSpinBox>(t.get(), "seCobVsPagina")->setValue(0);
  vItens->setValue(5);
  QTest::mouseClick(vListar, Qt::LeftButton);
  EXPECT_TRUE(t->mCobV->toPlainText().contains("Encontrado: 0, Cobranças")) << t->mCobV->toPlainText().toStdString();
  vInicio->setDate(DiaAntigo());
  vFim->setDate(DiaAntigo());
  QTest::mouseClick(vListar, Qt::LeftButton);
  EXPECT_TRUE(t->mCobV->toPlainText().contains("Encontrado: 1, Cobranças")) << t->mCobV->toPlainText().toStdString();
  // The size of 5 differs from the 3 of /pix and the 10 of /cob, so it can have come only from
  // this page's field. At page 0 the query goes straight from the location filter to the page
  // size, with no page number between them.
  EXPECT_NE(UltimaConsulta(stand_, "/cobv").find("locationPresente=true&paginacao.itensPorPagina=5"), std::string::npos)
      << UltimaConsulta(stand_, "/cobv");
  auto *limparV = Achar<QPushButton>(t.get(), "btCobVLimpar");
  ASSERT_TRUE(limparV);
  QTest::mouseClick(limparV, Qt::LeftButton);
  EXPECT_TRUE(t->mCobV->toPlainText().isEmpty());

  // /cob "Limpar" empties the answer and the QR picture.
  AbrirEndPoint(*t, "/cob");
  t->edCobTxId->clear();
  t->edCobNome->clear();
  QTest::mouseClick(criar, Qt::LeftButton);
  // Makes sure there is a picture to begin with; otherwise the check that "Limpar" removed it
  // would prove nothing.
  ASSERT_FALSE(t->imCobQRCode->pixmap().isNull());
  auto *limparCob = Achar<QPushButton>(t.get(), "btCobLimpar");
  ASSERT_TRUE(limparCob);
  EXPECT_TRUE(limparCob->isVisible());
  QTest::mouseClick(limparCob, Qt::LeftButton);
  EXPECT_TRUE(t->mCob->toPlainText().isEmpty());
  EXPECT_TRUE(t->imCobQRCode->pixmap().isNull());
  AbrirEndPoint(*t, "Simular Pagamento");
  t->mSimular->setPlainText("Result Code: 200");
  auto *limparSim = Achar<QPushButton>(t.get(), "btSimularLimpar");
  ASSERT_TRUE(limparSim);
  QTest::mouseClick(limparSim, Qt::LeftButton);
  EXPECT_TRUE(t->mSimular->toPlainText().isEmpty());
}

TEST_F(PixTelaTest, DynamicQrCodeCopiesTheSelectedText) {
  Configurar();
  auto t = Tela();
  t->show();
  t->pgPrincipal->setCurrentWidget(t->tsTestes);
  Achar<QTabWidget>(t.get(), "pgTestes")->setCurrentIndex(1);
  // The second inner page is the dynamic code's; the static one comes first.
  Achar<QTabWidget>(t.get(), "pgQRCode")->setCurrentIndex(1);
  QTest::keyClicks(t->edQRDURL, "pix.example.com/qr/v2/abc");
  QTest::mouseClick(Achar<QPushButton>(t.get(), "btQRDGerar"), Qt::LeftButton);
  ASSERT_FALSE(t->mQRD->toPlainText().isEmpty());
  auto *copiar = Achar<QPushButton>(t.get(), "btQRDCopiar");
  ASSERT_TRUE(copiar);
  EXPECT_TRUE(copiar->isVisible());
  // A known text is put on the clipboard, so that a click which copies nothing can be told from
  // one which empties it.
  QApplication::clipboard()->setText("antes");
  QTest::mouseClick(copiar, Qt::LeftButton);  // nothing selected: nothing copied
  EXPECT_EQ(QApplication::clipboard()->text(), "antes");
  t->mQRD->selectAll();
  QTest::mouseClick(copiar, Qt::LeftButton);
  EXPECT_EQ(QApplication::clipboard()->text(), t->mQRD->toPlainText());
}

// Goes the whole way of a user: click, type, save, open again. Keys are sent to the window and not
// to a field, so a control lying over a field, or a focus that went elsewhere, would make the
// typed text go missing.
TEST_F(PixTelaTest, BancoDoBrasilIsSetUpByClickingAndTypingAndIsSaved) {
  struct Campo {
    const char *chave, *valor;
  } const campos[] = {{"ChavePIX", "fulano@example.com"},
                      {"ClientID", "eyJpZCI6ImFwcC1sb2phIn0"},
                      {"ClientSecret", "segredo-bb-1234"},
                      {"DeveloperApplicationKey", "d27b77890affab501361e17dc0050f56b9"}};
  {
    auto t = TelaNova(dialogs_);
    AbrirPSP(*t, "Banco do Brasil");
    for (const Campo &c : campos) {
      auto *e = Achar<QLineEdit>(t.get(), ("edBancoBrasil" + std::string(c.chave)).c_str());
      Clicar(e);
      ASSERT_EQ(QApplication::focusWidget(), e) << c.chave;
      Digitar(t.get(), c.valor);
      EXPECT_EQ(e->text(), c.valor);
    }
    EXPECT_EQ(t->TiposChave.at("BancoBrasil")->currentText(), "tchEmail");
    // Tab from the key reaches the other fields, in the page's order.
    Clicar(t->Controle("BancoBrasil", "ChavePIX"));
    QStringList ordem;
    // Eight steps leave room for other controls between the fields. A field that was not reached
    // gives index -1, and the check below demands all three in rising order.
    for (int i = 0; i < 8; ++i) {
      QTest::keyClick(t->windowHandle(), Qt::Key_Tab);
      ordem << QApplication::focusWidget()->objectName();
    }
    const qsizetype id = ordem.indexOf("edBancoBrasilClientID"), segredo = ordem.indexOf("edBancoBrasilClientSecret"),
                    chave = ordem.indexOf("edBancoBrasilDeveloperApplicationKey");
    EXPECT_TRUE(id >= 0 && id < segredo && segredo < chave) << ordem.join(" ").toStdString();
    Clicar(t->btSalvarParametros);
  }
  IniFile ini(Ini());
  EXPECT_EQ(ini.ReadString("BancoBrasil", "ChavePIX"), "fulano@example.com");
  EXPECT_EQ(ini.ReadString("BancoBrasil", "ClientID"), "eyJpZCI6ImFwcC1sb2phIn0");
  // The last two entries are the secrets. They must be stored protected and open again to what was
  // typed, while the key and the ClientID are kept in the clear.
  for (const Campo &c : {campos[2], campos[3]}) {
    EXPECT_TRUE(IsProtectedSecret(ini.ReadString("BancoBrasil", c.chave))) << c.chave;
    EXPECT_EQ(UnprotectSecret(ini.ReadString("BancoBrasil", c.chave)), c.valor);
  }
  // Opened again, the page holds what was typed.
  auto t = TelaNova(dialogs_);
  for (const Campo &c : campos) EXPECT_EQ(t->Valor("BancoBrasil", c.chave), c.valor);
}

TEST_F(PixTelaTest, EveryFieldOfEveryProviderPageTakesTyping) {
  auto t = TelaNova(dialogs_);
  auto *rolagem = Achar<QScrollArea>(t.get(), "rolagemConfig");
  AbrirPSP(*t, "Shipay");
  for (int i = 0; i < t->pgPSPs->count(); ++i) {
    t->pgPSPs->setCurrentIndex(i);
    const std::string pagina = t->pgPSPs->tabText(i).toStdString();
    int campos = 0;
    for (QLineEdit *e : t->pgPSPs->widget(i)->findChildren<QLineEdit *>()) {
      if (e->objectName().isEmpty() || !e->isVisible()) continue;  // the spin boxes' own edits
      // The click goes to a point of the window, so a field scrolled out of view has to be brought
      // in first.
      rolagem->ensureWidgetVisible(e);
      Clicar(e);
      ASSERT_EQ(QApplication::focusWidget(), e) << pagina << " " << e->objectName().toStdString();
      const QString antes = e->text();
      // The click sets the caret somewhere inside the text; End moves it, so that the new
      // characters are added after what was there.
      QTest::keyClick(t->windowHandle(), Qt::Key_End);
      Digitar(t.get(), "x7");
      EXPECT_EQ(e->text(), antes + "x7") << pagina << " " << e->objectName().toStdString();
      ++campos;
    }
    // Hidden and unnamed edits are skipped, so a page on which none was tried would otherwise pass
    // unnoticed.
    EXPECT_GT(campos, 0) << pagina;
  }
}

TEST_F(PixTelaTest, ConsoleReadsAPastedCodeCountedInCharactersAndSaysWhenOneReadsNeitherWay) {
  Configurar();
  auto t = Tela();
  t->show();
  t->pgPrincipal->setCurrentWidget(t->tsTestes);
  Achar<QTabWidget>(t.get(), "pgTestes")->setCurrentIndex(1);
  Achar<QTabWidget>(t.get(), "pgQRCode")->setCurrentIndex(0);
  // Pastes the code with the keyboard, as a user would, and presses the analysis button. The log
  // is cleared between the two, so the lines returned are those of the analysis.
  auto colar = [&t](const char *codigo) {
    t->mQRE->clear();
    QApplication::clipboard()->setText(QString::fromUtf8(codigo));
    QTest::keyClick(t->mQRE, Qt::Key_V, Qt::ControlModifier);
    t->mLog->clear();
    QTest::mouseClick(Achar<QPushButton>(t.get(), "btQREAnalisar"), Qt::LeftButton);
    return t->mLog->toPlainText().split('\n');
  };
  // A producer that counts "PADARIA SÃO JOÃO" as 16 characters.
  QStringList log = colar(
      "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5916PADARIA SÃO JOÃO"
      "6009SÃO PAULO62070503***63043AB6");
  EXPECT_TRUE(log.contains("ChavePix: fulano@example.com")) << log.join('|').toStdString();
  EXPECT_TRUE(log.contains("NomeRecebedor: PADARIA SÃO JOÃO"));
  EXPECT_TRUE(log.contains("CidadeRecebedor: SÃO PAULO"));
  EXPECT_TRUE(log.contains("Valor: 12,34"));
  EXPECT_TRUE(dialogs_.AskedTexts().isEmpty());
  // Its CRC spoilt, it reads neither way, and says so.
  dialogs_.QueueAnswer(DialogResult::Ok);
  log = colar(
      "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5916PADARIA SÃO JOÃO"
      "6009SÃO PAULO62070503***6304FFFF");
  EXPECT_EQ(dialogs_.AskedTexts(), QStringList({"String EMV inválida"}));
  EXPECT_TRUE(log.contains("String EMV inválida"));
  // The fields were readable up to the spoilt checksum, yet none of them may be listed, or a
  // damaged code would look like a usable one.
  EXPECT_FALSE(log.join('|').contains("ChavePix: "));
  EXPECT_FALSE(log.join('|').contains("PADARIA"));
}

// "Analisar" over a text the reader refuses, on either page, logs the refusal alone, as the screen's handler logs
// any error: no analysis with its fields empty before it.
TEST_F(PixTelaTest, ConsoleSaysOnlyThatAMalformedBrCodeIsNone) {
  Configurar();
  auto t = Tela();
  t->show();
  t->pgPrincipal->setCurrentWidget(t->tsTestes);
  Achar<QTabWidget>(t.get(), "pgTestes")->setCurrentIndex(1);
  // Each entry names the rule it breaks, the page it is read on and the text itself. Both pages
  // are covered, since each has a button and a memo of its own.
  const struct {
    const char *regra, *memo, *botao, *texto;
  } casos[] = {
      {"static, no TLV at all", "mQRE", "btQREAnalisar", "nada disso"},
      {"static, a first length of 00", "mQRE", "btQREAnalisar", "000001"},
      {"static, its CRC spoilt and its lengths read neither in bytes nor in characters", "mQRE", "btQREAnalisar",
       "00020126400014br.gov.bcb.pix0118fulano@example.com520400005303986540512.345802BR5916PADARIA SÃO JOÃO"
       "6009SÃO PAULO62070503***6304FFFF"},
      {"dynamic, no TLV at all", "mQRD", "btQRDAnalisar", "nada disso"},
      {"dynamic, a length that is no number", "mQRD", "btQRDAnalisar", "0002010X"},
  };
  auto *paginas = Achar<QTabWidget>(t.get(), "pgQRCode");
  for (const auto &c : casos) {
    SCOPED_TRACE(c.regra);
    auto *memo = Achar<QPlainTextEdit>(t.get(), c.memo);
    // The button has to be on the visible page to take the click, so the tab follows the memo.
    paginas->setCurrentIndex(std::string(c.memo) == "mQRE" ? 0 : 1);
    memo->setPlainText(QString::fromUtf8(c.texto));
    t->mLog->clear();
    dialogs_.ClearAsked();
    dialogs_.QueueAnswer(DialogResult::Ok);
    QTest::mouseClick(Achar<QPushButton>(t.get(), c.botao), Qt::LeftButton);
    QStringList ditas = t->mLog->toPlainText().split('\n');
    // Blank lines are dropped, so that the comparison is about what was said and not about the
    // log's spacing.
    ditas.removeAll(QString());
    // The whole log is compared, the handler's heading with the exception's class and then its
    // message. One line of a half-made analysis before it would fail the test.
    EXPECT_EQ(ditas.join('|').toStdString(), "***************EVUDiPixException***************|String EMV inválida");
    EXPECT_EQ(dialogs_.AskedTexts(), QStringList{"String EMV inválida"});
  }
}
