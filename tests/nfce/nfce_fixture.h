// The NFC-e tests' shop: the payment tests' sale, an NFC-e settings file for SP homologation signing with the test
// certificate, the SEFAZ stand-in as every service of SP, the hidden work list and its fiscal screen.
#pragma once

#include <QLabel>
#include <functional>
#include <memory>

#include "nfce/form_nfce.h"
#include "nfce/importa_nfce.h"
#include "payment/handover.h"
#include "platform/gui/dialog_service.h"
#include "platform/report/report_output.h"
#include "payment/payment_fixture.h"
#include "support/sefaz_server.h"

// The report printer of the tests: each receipt printed is kept as its PDF.
class TRelatoriosImpressos : public ReportOutputService {
 public:
  std::vector<QByteArray> Pdfs;
  std::vector<QString> Impressoras;
  std::string Falha;  // when set, printing fails with this message, as a till without a printer does
  void Print(const ReportDocument &document, const ReportPrintOptions &options) override;
  std::vector<QByteArray> Previas;  // the documents shown in the preview, as PDF
  void Preview(const ReportDocument &document, const ReportPrintOptions &, const ReportPdfFilter &) override;
};

// The text of a PDF (pdftotext).
std::string TextoDoPdf(const QByteArray &pdf);
// The pictures a PDF holds (pdfimages -list, one line each).
int ImagensDoPdf(const QByteArray &pdf);

// Runs `passo` at each paint of the wait for another till's write lock ("Aguardando o outro caixa liberar o banco
// de dados…"), its box on screen: the wait turns no message loop, so its paint is a test's one moment inside it.
class TAoPintarAEspera : public QObject {
 public:
  explicit TAoPintarAEspera(std::function<void(QLabel &)> passo);
  ~TAoPintarAEspera() override;
  int Pinturas = 0;
  bool eventFilter(QObject *o, QEvent *e) override;

 private:
  std::function<void(QLabel &)> passo_;
};

class NFCeTest : public PaymentTest {
 protected:
  NFCeTest();
  ~NFCeTest() override;

  // The payment tests' sale with a CFOP description, as the sale screen saves it.
  int NovaVenda(const QString &total, const QString &cliente = "CONSUMIDOR",
                const QList<std::tuple<QString, QString, QString>> &itens = {});
  // The settings file; `extra` lines ("[Sec]", "Key=Value") are appended to the standard ones.
  void EscreverConfiguracao(const QStringList &extra = {});
  // The services table beside the program pointing at `servidor` (or at a closed port without one).
  void EscreverServicos();
  // The work list with a fresh fiscal screen, registered as the payment screens' hand-over.
  TFrmImportaNFCE &Lista();
  TFormNFCE &Tela() { return Lista().FormNFCE(); }
  // Prepares and issues the data module's current sale as the payment screen does.
  void Emitir();
  // A cash sale of 10,00 issued with no authority listening: the failed send's message answered.
  void EmitirComAutoridadeForaDoAr();
  // The payments written for the current sale (the history line of each).
  int Pagamentos() {
    return Um(QString("select count(*) from HistoricoSistema where Historico like '%INSERIU A VENDA Nº: %1 %'")
                  .arg(venda))
        .toInt();
  }
  QString DaVenda(const QString &colunas) {
    return Um(QString("select %1 from Venda where Codigo = %2").arg(colunas).arg(venda));
  }
  // The refused form's figure set to nothing and `total` taken in cash, then F9 on `tela`: the sale is issued with no
  // CPF, its receipt question answered.
  void PagarEmDinheiroEmVez(TFrmTrocoBase &tela, const QString &forma, const QString &total);
  // The <pag> group of a sent document, empty where it has none.
  static std::string GrupoPag(const std::string &enviado);

  TRelatoriosImpressos relatorios;
  std::unique_ptr<SefazServer> servidor;
  std::unique_ptr<TFrmImportaNFCE> lista;
  std::unique_ptr<NFCeHandOver> entrega;
};
