// The NFC-e tests' shop.
#include "nfce_fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QTest>
#include <QFile>
#include <algorithm>
#include <fstream>

#include "data/dm1.h"
#include "payment/frm_troco.h"
#include "platform/exception.h"
#include "platform/ini_file.h"
#include "platform/report/report.h"
#include "platform/report/report_pdf.h"
#include "platform/program_files.h"
#include "support/test_certificates.h"
#include "support/test_paths.h"

// With Falha set this throws before anything is rendered, so a failed print leaves no trace.
// Otherwise one PDF and one printer name are added together, and the same index in Pdfs and
// Impressoras is the same print.
void TRelatoriosImpressos::Print(const ReportDocument &document, const ReportPrintOptions &options) {
  if (!Falha.empty()) throw Exception(Falha);
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  WriteReportPdf(document, ReportPdfFilter{}, b);
  Pdfs.push_back(b.data());
  Impressoras.push_back(options.PrinterName);
}

// The caller's options and filter are ignored and Falha is not consulted, so a till whose printing
// fails in a test can still show a preview. Previews go to Previas alone and do not disturb the
// count of printed receipts.
void TRelatoriosImpressos::Preview(const ReportDocument &document, const ReportPrintOptions &, const ReportPdfFilter &) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  WriteReportPdf(document, ReportPdfFilter{}, b);
  Previas.push_back(b.data());
}

// The tool reads from disk, so the bytes go through a temporary file that must outlive the pipe.
// Its error output is discarded: an empty result means either a page without text or a command
// that could not run.
std::string TextoDoPdf(const QByteArray &pdf) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "r.pdf", pdf.toStdString());
  std::string out;
  if (FILE *p = popen(("pdftotext -layout '" + (d / "r.pdf").string() + "' - 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

int ImagensDoPdf(const QByteArray &pdf) {
  testsupport::TempDir d;
  testsupport::WriteFile(d / "r.pdf", pdf.toStdString());
  int linhas = 0;
  if (FILE *p = popen(("pdfimages -list '" + (d / "r.pdf").string() + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) ++linhas;
    pclose(p);
  }
  // Three pictures give five lines, and 5 - 2 = 3. When the tool prints nothing the difference is
  // -2, which max lifts to 0.
  return std::max(0, linhas - 2);  // the heading and its rule
}

// The filter sits on the application and not on a label, so it also catches a box created after
// this object, without the test holding a pointer to it.
TAoPintarAEspera::TAoPintarAEspera(std::function<void(QLabel &)> passo) : passo_(std::move(passo)) {
  qApp->installEventFilter(this);
}

TAoPintarAEspera::~TAoPintarAEspera() { qApp->removeEventFilter(this); }

bool TAoPintarAEspera::eventFilter(QObject *o, QEvent *e) {
  auto *l = e->type() == QEvent::Paint ? qobject_cast<QLabel *>(o) : nullptr;
  // Name, visible window and exact text must all match, down to the single ellipsis character. If
  // the program's wording changes, the step silently stops running and Pinturas stays at 0.
  if (l && l->objectName() == "lblStatus" && l->window()->isVisible() &&
      l->text() == QStringLiteral("Aguardando o outro caixa liberar o banco de dados…")) {
    // Counted before the step runs, so the step already sees its own paint in Pinturas.
    ++Pinturas;
    passo_(*l);
  }
  // False lets the event go on to the label, which still paints itself.
  return false;
}

NFCeTest::NFCeTest() : servidor(std::make_unique<SefazServer>(testsupport::SchemasDir())) {
  // The service keeps being reached through this pointer to a member, which is why the destructor
  // installs null first.
  ReportOutputService::Install(&relatorios);
  EscreverServicos();
  EscreverConfiguracao();
  Executar("update CadCFOP set Estoque = 'Saida' where Codigo = '5102'");
  Executar("insert into NCM (CODIGO_NCM, Indice) values ('21069090', 10)");
  Executar("update TabFormas set Desconsiderar = '5' where FormaPGTO = 'DINHEIRO'");
  Executar("update Cli_fornec set RazaoSocial = 'CONSUMIDOR' where Nome = 'CONSUMIDOR'");
}

// The global pointers are cleared while their objects still exist. Then entrega goes before lista,
// because it was built from the list.
NFCeTest::~NFCeTest() {
  ReportOutputService::Install(nullptr);
  SetNFCe(nullptr);
  entrega.reset();
  lista.reset();
}

int NFCeTest::NovaVenda(const QString &total, const QString &cliente,
                        const QList<std::tuple<QString, QString, QString>> &itens) {
  PaymentTest::NovaVenda(total, cliente, itens);
  // As the payment screen leaves it before the hand-over.
  Executar("update Venda set CFOP1 = 'VENDA DE MERCADORIA', Status2 = 'Venda Externa' where Codigo = :PAR1", {venda});
  // The update above went straight to the table, so the query is opened again to bring CFOP1 and
  // Status2 into the data module's current record.
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  return venda;
}

void NFCeTest::EscreverServicos() {
  std::ofstream f(ProgramDir() / "VUDiNFeServicos.ini", std::ios::binary | std::ios::trunc);
  if (servidor) {
    for (const std::string &l : servidor->Tabela()) f << l << "\r\n";
  } else {
    // This server lives only to the end of the branch. The file keeps its addresses after nothing
    // listens there, which is how a test gets a refused connection.
    SefazServer fechado(testsupport::SchemasDir());
    for (const std::string &l : fechado.Tabela()) f << l << "\r\n";
  }
}

void NFCeTest::EscreverConfiguracao(const QStringList &extra) {
  const QString pasta = QString::fromStdString((dir / "Docs").string());
  QStringList l = {"[Certificado]", "SSLLib=1", "CryptLib=1", "HttpLib=3", "XmlSignLib=1",
                   "Caminho=" + QString::fromStdString(Certs().CurrentPfx.string()),
                   "Senha=" + QString::fromStdString(Certs().Senha),
                   "[Geral]", "FormaEmissao=0", "ModeloDF=1", "VersaoDF=3", "IdToken=000001",
                   "Token=0123456789ABCDEF0123456789ABCDEF", "Offline=0", "PathSalvar=" + pasta,
                   "PathSchemas=" + QString::fromStdString(testsupport::SchemasDir().string()) + "/",
                   "[WebService]", "UF=SP", "Ambiente=1", "Sincrono=1", "FormatoImpresso=Cupom",
                   "CABundle=" + QString::fromStdString(Certs().CaPem.string()),
                   "[Emitente]", "CNPJ=12345678000195", "IE=111111111119", "RazaoSocial=LOJA DEMONSTRACAO LTDA",
                   "Fantasia=LOJA DEMO", "Fone=1133334444", "CEP=01001000", "Logradouro=RUA DAS FLORES",
                   "Numero=100", "Bairro=CENTRO", "CodCidade=3550308", "Cidade=SAO PAULO", "UF=SP"};
  {
    // The block closes the stream, so the whole text is on disk before IniFile opens the same
    // file.
    std::ofstream f(ChangeProgramExt("NFCE.ini"), std::ios::binary | std::ios::trunc);
    f << l.join("\r\n").toStdString() << "\r\n";
  }
  IniFile ini(ChangeProgramExt("NFCE.ini"));
  // The list is read in pairs, and an odd last entry is ignored. {"[Geral]", "Offline=1"} writes
  // key Offline with value 1 in section Geral.
  for (int i = 0; i + 1 < extra.size(); i += 2) {
    const QString secao = extra[i].mid(1, extra[i].size() - 2);
    // The key ends at the first equals sign and the value is all that follows, so "Token=a=b"
    // keeps "a=b".
    ini.WriteString(secao.toStdString(), extra[i + 1].section('=', 0, 0).toStdString(),
                    extra[i + 1].section('=', 1).toStdString());
  }
}

// Built on first use and then shared, so repeated calls in a test work on the same list and fiscal
// screen. Write the settings a test needs before the first call.
TFrmImportaNFCE &NFCeTest::Lista() {
  if (!lista) {
    lista = std::make_unique<TFrmImportaNFCE>(DM(), Menu());
    lista->NovaFormNFCE();
    entrega = EntregaNFCeDaLista(*lista);
    SetNFCe(entrega.get());
  }
  return *lista;
}

void NFCeTest::Emitir() {
  TFrmImportaNFCE &l = Lista();
  l.DBGrid1CellClick();
  l.btnGerarNFEClick();
}

void NFCeTest::EmitirComAutoridadeForaDoAr() {
  // The server must be gone before the table is rewritten, since EscreverServicos chooses its
  // branch by this pointer.
  servidor.reset();
  EscreverServicos();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Ok(1);
  Emitir();
}

void NFCeTest::PagarEmDinheiroEmVez(TFrmTrocoBase &tela, const QString &forma, const QString &total) {
  for (const auto &[f, v] : {std::pair{forma, QString("0")}, std::pair{QString("DINHEIRO"), total}}) {
    QWidget *editor = DigitarValor(tela, f, v);
    // In a helper this assertion leaves only the helper, so the calling test carries on after the
    // failure.
    ASSERT_NE(editor, nullptr) << f.toStdString();
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  // Earlier questions are forgotten and the answers are queued before F9, in the order the
  // questions come: the CPF first, then the receipt.
  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(1);                                   // the receipt question
  tela.activateWindow();
  QApplication::processEvents();
  QTest::keyClick(&tela, Qt::Key_F9);
}

std::string NFCeTest::GrupoPag(const std::string &enviado) {
  const size_t p = enviado.find("<pag>");
  // The result keeps the opening tag and stops before the closing one: "<x><pag>abc</pag>" has p =
  // 3 and the end at 11, giving the 8 characters "<pag>abc".
  return p == std::string::npos ? std::string() : enviado.substr(p, enviado.find("</pag>") - p);
}
