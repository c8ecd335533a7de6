// The sale screen's printouts received on loopback printer ports, and the report variants read back from PDF.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <QDialog>
#include <QTableWidget>
#include <sys/socket.h>
#include <unistd.h>

#include "app/frm_imp.h"
#include "app/frm_seleciona_venda.h"
#include "app/raw_printout.h"
#include "app_fixture.h"
#include "data/dm1.h"
#include "platform/code_page.h"
#include "platform/program_files.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"
#include "support/loopback_printer.h"

namespace {

// Reports go to PDF files and their text is read back.
class TSaidaPdf : public ReportOutputService {
 public:
  explicit TSaidaPdf(std::filesystem::path pasta) : pasta_(std::move(pasta)) {}
  // Files are numbered by how many texts were stored before, so the first report goes to r0.pdf
  // and the next to r1.pdf. The three lists grow by one entry per call and share an index:
  // Textos[2], Impressoras[2] and Documentos[2] belong to the same report. A new object given the
  // same folder starts again at r0.pdf and overwrites it.
  void Print(const ReportDocument &doc, const ReportPrintOptions &options) override {
    ReportPdfFilter f;
    f.FileName = QString::fromStdString((pasta_ / ("r" + std::to_string(Textos.size()) + ".pdf")).string());
    WriteReportPdf(doc, f);
    QProcess p;
    p.start("pdftotext", {"-layout", f.FileName, "-"});
    // The text is read once pdftotext has ended, with a limit of 20 seconds. If the tool doesn't
    // start or yields nothing, an empty text is stored, so the count still rises and the failure
    // shows up in the checks on the text.
    p.waitForFinished(20000);
    Textos << QString::fromUtf8(p.readAllStandardOutput());
    Impressoras << options.PrinterName;
    Documentos.push_back(doc);
  }
  // A preview is recorded exactly like a print, so the tests needn't know which of the two the
  // screen asked for. The filter passed in is ignored, and Print sets its own file name.
  void Preview(const ReportDocument &doc, const ReportPrintOptions &options, const ReportPdfFilter &) override {
    Print(doc, options);
  }
  QStringList Textos, Impressoras;
  std::vector<ReportDocument> Documentos;  // as laid out, for where each line falls

 private:
  std::filesystem::path pasta_;
};

// Reports go to PDF files while it lives.
struct TSaidaInstalada : TSaidaPdf {
  // Tying the installation to the object's life means that a failed ASSERT, which leaves the test
  // early, still uninstalls the service before the object is gone.
  explicit TSaidaInstalada(std::filesystem::path pasta) : TSaidaPdf(std::move(pasta)) {
    ReportOutputService::Install(this);
  }
  ~TSaidaInstalada() override { ReportOutputService::Install(nullptr); }
};

// Expected text with accents has to go through this: the literals here are UTF-8, while the
// printer gets bytes of the ANSI code page.
std::string Ansi(const char *utf8) { return Utf8ToAnsi(utf8); }

// Gives each test a known layout, product catalogue and operator, plus one loopback printer per
// port. A test makes a sale with Venda, calls a print handler of the menu and reads what reached
// each port.
class ImpressaoTest : public AppTest {
 protected:
  ImpressaoTest() {
    Executar("delete from Impresso");
    // The filled layout lines have texts that differ from one another, so a test can tell which of
    // them was printed and where. Linha3 and Linha16 are empty, and Linha15 holds 'NAO', which
    // must not appear on the receipt.
    Executar(
        "insert into Impresso (Linha1, Linha2, Linha3, Linha4, Linha5, Linha6, Linha7, Linha8, Linha9, Linha10, Linha11, "
        "Linha12, Linha13, Linha14, Linha15, Linha16, Linha17) values ('LANCHONETE BOA', 'Rua A, 1', '', 'Senha: ', "
        "'Atendente: ', '======', 'Data: ', '-- itens --', '..........', '__________', 'TOTAL: ', 'RECEBIDO: ', "
        "'TROCO: ', 'Volte sempre', 'NAO', '', 'Obrigado')");
    Executar("delete from Grupos");
    // The column holding 'S' picks the production printer: COZINHA goes to printer 1 and BAR to
    // printer 2, while BALCAO has no mark and so no production printer.
    Executar("insert into Grupos (Descricao, Imprimir, Imprimir2, Imprimir3) values ('COZINHA', 'S', '', '')");
    Executar("insert into Grupos (Descricao, Imprimir, Imprimir2, Imprimir3) values ('BAR', '', 'S', '')");
    Executar("insert into Grupos (Descricao, Imprimir, Imprimir2, Imprimir3) values ('BALCAO', '', '', '')");
    Executar("delete from Cad_prod");
    // Two products are edge cases. SUCO 100% would be matched by a sold item called SUCO% if that
    // name were used as a pattern, and SEM GRUPO points to a group that has no row in Grupos.
    for (auto [desc, grupo] : {std::pair{"X-BURGER", "COZINHA"}, {"CHOPP", "BAR"}, {"BALA", "BALCAO"},
                               {"BACON", "COZINHA"}, {"SUCO 100%", "BAR"}, {"SEM GRUPO", "INEXISTENTE"}})
      Executar("insert into Cad_prod (Codigo, Descricao, Grupo, TipoProduto) values (1, :PAR1, :PAR2, 'Produto')",
               {desc, grupo});
    // Print1.txt gets the receipt port, Localcomanda2 to 4 the ports of production printers 1 to
    // 3, and Localcomanda6 the second delivery copy. The name is compared as std::string because
    // == on two char pointers would compare addresses.
    for (const char *f : {"Print1.txt", "Localcomanda2.txt", "Localcomanda3.txt", "Localcomanda4.txt",
                          "Localcomanda6.txt"})
      WriteValueFile(f, (f == std::string("Print1.txt") ? recibo : f == std::string("Localcomanda2.txt") ? p1
                         : f == std::string("Localcomanda3.txt")                                     ? p2
                         : f == std::string("Localcomanda4.txt")                                     ? p3
                                                                                                      : entrega)
                            .Porta());
    // The port files are written before FormActivate runs. A test that changes Print1.txt
    // afterwards has to call FormActivate again, as the device path test does.
    Menu().DefinirOperador("MARIA", "MARIA VENDAS", "LOJA 2");
    Menu().FormActivate();
    // Stands in for the call number on the screen: printouts of the current sale show this 42. The
    // menu is its parent and deletes it.
    senha = new QLabel("42", &Menu());
    senha->setObjectName("DBText1");
  }

  // A sale with its items (description, quantity, unit, note); made current.
  int Venda(const QList<std::tuple<QString, double, double, QString>> &itens, const QString &cliente = "JOAO",
            const QString &status2 = {}) {
    // The sale starts with a total of 0, since the sum is known only after the items are written.
    // The address and contact fields are the ones the delivery note test looks for.
    Executar(
        "insert into Venda (Cliente, TotalGeral, Status, Status2, Endereco, Bairro, FoneCliente, Celular, Cidade, "
        "PontoRef, Observacao, Vendedor, Data) values (:PAR1, 0, 'Aberta', :PAR2, 'Rua B, 2', 'Centro', '3333', "
        "'9999', 'Recife', 'Praca', 'sem cebola', 'MARIA VENDAS', :PAR3)",
        {cliente, status2, QDateTime::currentDateTime()});
    // The new sale is taken to be the one with the highest code, which relies on codes being
    // handed out in rising order.
    const int codigo = Linhas("select max(Codigo) from Venda").first().toInt();
    double total = 0;
    // The total is the sum of quantity times unit price: 2 x 5 plus 2 x 5 plus 1 x 1234.5 gives
    // 1254.5. The item's note is stored in ClassFiscal.
    for (auto &[desc, q, u, nota] : itens) {
      Executar(
          "insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal, ClassFiscal) values "
          "(:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6)",
          {codigo, desc, q, u, q * u, nota});
      total += q * u;
    }
    Executar("update Venda set TotalGeral = :PAR1 where Codigo = :PAR2", {total, codigo});
    // Opened last, so that the current record already has the final total. A test that updates the
    // sale afterwards must requery DM().Venda if the print handler is to see the change in that
    // record.
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo = :PAR1", {codigo});
    return codigo;
  }

  // A button of a page of the sale screen, with that page showing: found by its name, checked for its
  // caption, shown and enabled.
  QPushButton *Botao(const char *pagina, const char *nome, const QString &titulo) {
    // The menu is shown and the page selected before the lookup, because isVisible is false for a
    // button on a page that isn't in front. Any page name other than TabVenda selects index 1, the
    // options page.
    TTestMenu &m = Menu();
    m.show();
    m.PageControl2->setCurrentIndex(QString(pagina) == "TabVenda" ? 0 : 1);
    // Searching below the page, not the whole menu, also proves that the button sits on that page.
    auto *b = m.findChild<QWidget *>(pagina)->findChild<QPushButton *>(nome);
    // ASSERT_NE can't be used in a function that returns a value, so a missing button is reported
    // here and null is handed to the caller.
    EXPECT_NE(b, nullptr) << nome;
    if (!b) return nullptr;
    EXPECT_EQ(b->text(), titulo) << nome;
    EXPECT_TRUE(b->isVisible() && b->isEnabled()) << nome;
    return b;
  }

  // recibo takes the receipt and the first delivery copy, p1 to p3 take the production tickets,
  // and entrega takes the second delivery copy.
  TImpressoraLoopback recibo, p1, p2, p3, entrega;
  QLabel *senha = nullptr;
};

// Printed lines end in CR LF, so a match made with this also proves that nothing follows the text
// on its line.
std::string Linha(const std::string &s) { return s + "\r\n"; }
// Bytes of a literal, NULs included.
template <size_t N>
std::string B(const char (&s)[N]) {
  // The array length counts the closing NUL, hence N - 1. Building from a plain pointer would stop
  // at the first NUL: the literal "\x1bW\x00" has to give three bytes, not two.
  return std::string(s, N - 1);
}
std::string Vezes(const std::string &s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}
bool Contem(const std::string &tudo, const std::string &parte) { return tudo.find(parte) != std::string::npos; }

}  // namespace

// Covers the plain receipt, with no flag file set: its opening lines in exact order, then the item
// lines, the amounts and the closing feed.
TEST_F(ImpressaoTest, ReceiptCarriesItsLayoutItemsAndAmounts) {
  // The amount received and the change are taken from Edit1 and Edit3 of a window named FrmTroco.
  // They don't fit the total of 1.254,50, which shows that the receipt copies them and doesn't
  // work them out.
  QWidget troco;
  troco.setObjectName("FrmTroco");
  auto *e1 = new QLineEdit("20,00", &troco);
  e1->setObjectName("Edit1");
  auto *e3 = new QLineEdit("5,00", &troco);
  e3->setObjectName("Edit3");
  // The three items cover an ordinary line, one whose note (IA) gives it the => mark, and a price
  // that needs a thousands separator. The accent in the customer's name tests the code page.
  const int codigo = Venda({{"X-BURGER", 2, 5, ""}, {"BACON", 2, 5, "(IA)"}, {"CHOPP", 1, 1234.5, ""}}, "JOSÉ");
  Menu().PrintClick();
  const std::string r = recibo.Recebido();
  // The empty Linha3 leaves no blank line: the address is followed directly by the ====== line.
  // Comparing the whole beginning, not fragments, fixes that order.
  const std::string esperado = Linha("LANCHONETE BOA") + Linha("Rua A, 1") + Linha("======") +
                               Linha("---SENHA-----PAINEL---------------------") + Linha("") +
                               Linha("=> Senha: 42 <=") + Linha("") +
                               Linha("---SENHA-----PAINEL---------------------") + Linha("Atendente: MARIA") +
                               Linha(Ansi("Cliente: JOSÉ"));
  EXPECT_EQ(r.substr(0, esperado.size()), esperado);
  // "Data: " and a dd/MM/yyyy date make 16 characters. Cutting there drops the line end, so
  // whatever follows the date on that line is accepted.
  EXPECT_TRUE(Contem(r, Linha("Data: " + QDate::currentDate().toString("dd/MM/yyyy").toStdString()).substr(0, 16)));
  // The item total is padded to six characters and followed by a space: 10,00 leaves two spaces
  // before the description and 1.234,50 only one. An item without a note keeps the space that
  // would precede it.
  for (const std::string &l : {Linha("-- itens --") + Linha("Qtd X Unt. Total Descricao") + Linha(".........."),
                               Linha("2 5,00 10,00  X-BURGER "), Linha("2 5,00 10,00  =>BACON (IA)"),
                               Linha("1 1.234,50 1.234,50 CHOPP "),
                               Linha("__________") + Linha("TOTAL: 1.254,50") + Linha("RECEBIDO: 20,00") +
                                   Linha("TROCO: 5,00") + Linha("Volte sempre") + Linha("Obrigado") +
                                   Linha("Comanda: " + std::to_string(codigo)) + "\r\n\r\n\r\n\r\n\r\n\r\n"})
    EXPECT_TRUE(Contem(r, l)) << l;
  EXPECT_FALSE(Contem(r, "NAO")) << "Linha15 is not printed";
  EXPECT_FALSE(Contem(r, "\x1b")) << "no codes without the flag files";
  // These are the very last six bytes, so nothing is printed after the feed.
  EXPECT_TRUE(Contem(r.substr(r.size() - 6), "\r\n\r\n\r\n"));
}

TEST_F(ImpressaoTest, ReceiptFlagFilesGiveTheirCodes) {
  // Each case names the flag files to create and the bytes they must add to the receipt. The
  // expected text is a std::string because some of the codes contain a NUL, which a C string would
  // end at.
  struct Caso {
    const char *nome;
    std::vector<const char *> flags;
    std::string espera;
  } casos[] = {
      {"wide bold title", {"Expandido.qvx"},
       B("\x1bW\x01\x1b\x45LANCHONETE BOA\x1bW\x00\r\n\x1b\x46\r\n\r\n")},
      {"large call number", {"Negrito.qvx"},
       B("\x1bW\x01\x1b\x45\x1b\x0e\x12=> Senha: 42 <=\x1b\x46\r\n\x1b\x14\x1bW\x00\r\n\r\n")},
      {"cut of the receipt", {"CortePrinc.qvx"}, std::string("\r\n\r\n\r\n\r\n\x1bm\r\n")},
  };
  for (const Caso &c : casos) {
    // The flags exist only for the length of their case. One left behind would add its codes to
    // the next case's receipt.
    for (const char *f : c.flags) CreateFlag(f);
    Venda({{"X-BURGER", 1, 5, ""}});
    Menu().PrintClick();
    const std::string r = recibo.Recebido();
    EXPECT_TRUE(Contem(r, c.espera)) << c.nome;
    for (const char *f : c.flags) DeleteFlag(f);
  }
}

TEST_F(ImpressaoTest, DataNeverBecomesPrinterCommands) {
  // Tags are put in the description, a control sequence in the note and another in the customer's
  // name. The note needs its explicit length of 5, since its third byte is a NUL.
  Venda({{"BOLO</corte><gaveta>", 1, 5, QString::fromLatin1("\x1bp\x00\x19\xfa", 5)}}, "ANA\x1b@");
  Menu().PrintClick();
  const std::string r = recibo.Recebido();
  EXPECT_TRUE(Contem(r, "BOLO</corte><gaveta> ")) << "tags print as text";
  // The escape byte is replaced by a space and the @ after it stays as text.
  EXPECT_TRUE(Contem(r, Linha("Cliente: ANA @")));
  // No flag file is set in this test, so the receipt has no codes of its own and an escape byte
  // could come only from the data.
  EXPECT_FALSE(Contem(r, "\x1b")) << "no escape byte from the data";
  // Each control character becomes one space, not one space per run: the bell and the line feed
  // between a and b give two.
  EXPECT_EQ(std::string(TextoRaw(QString::fromStdString(std::string("a\x07\nb")))), "a  b");
  // The production ticket and the delivery note take the same path.
  Menu().PrintReservaClick();
  EXPECT_FALSE(Contem(recibo.Recebido(), "\x1b"));
}

TEST_F(ImpressaoTest, ExternalSaleAndUnwritablePort) {
  // With Status2 set to "Venda Externa" the raw receipt isn't sent at all. The report receipt,
  // tested further down, is still printed for such a sale.
  Venda({{"X-BURGER", 1, 5, ""}}, "JOAO", "Venda Externa");
  Menu().PrintClick();
  EXPECT_TRUE(recibo.Nada());

  Venda({{"X-BURGER", 1, 5, ""}});
  // The port is typed straight into the Comando field, which the receipt uses. Nothing is expected
  // to listen on port 1, so the connection fails and the user must be told.
  Menu().Comando->setText("TCP:127.0.0.1:1");
  // The answer to a message box is queued before the call that shows it, here and in the tests
  // below.
  Ok();
  Menu().PrintClick();
  EXPECT_EQ(Mensagens().last(), "IMPRESSORA COM PROBLEMA");
}

TEST_F(ImpressaoTest, ProductionTicketsSplitByGroupAndMarkItems) {
  // Six items cover the ways an item finds its printer. Their values are 10 + 14 + 3 + 3 + 2 + 1 =
  // 33, and the ticket shows this total of the whole sale, not of the items it lists.
  const int codigo = Venda({{"X-BURGER", 1, 10, ""}, {"CHOPP", 2, 7, ""}, {"BALA", 3, 1, ""}, {"BACON", 1, 3, "(IA)"},
                            {"SEM GRUPO", 1, 2, ""}, {"SUCO%", 1, 1, ""}});
  Menu().Print2Click();
  const std::string t1 = p1.Recebido();
  EXPECT_TRUE(Contem(t1, Linha("  COMANDA DE CONFERENCIA") + Linha("Senha: 42 Cliente: JOAO") +
                              Linha("Atendente: MARIA")));
  // An item that goes elsewhere still leaves its separator. The three dashed lines after X-BURGER
  // are its own and those of CHOPP and BALA, which aren't listed here.
  EXPECT_TRUE(Contem(t1, Linha("Quant.   Descricao") + Linha("======") + Linha("1       X-BURGER ") +
                              Linha(std::string(40, '-')) + Linha(std::string(40, '-')) + Linha(std::string(40, '-')) +
                              Linha("1         |--> BACON (IA)") + Linha(std::string(40, '-')) +
                              Linha("1       SEM GRUPO ") + Linha(std::string(40, '-'))))
      << t1;
  EXPECT_FALSE(Contem(t1, "CHOPP"));
  // As a pattern, SUCO% would find SUCO 100% and send the item to the bar. Compared literally it
  // is unknown, and like SEM GRUPO it goes to printer 1.
  EXPECT_TRUE(Contem(t1, Linha("1       SUCO% "))) << "a wildcard matches only itself: an unknown product";
  EXPECT_TRUE(Contem(t1, Linha("TOTAL GERAL DA VENDA: 33,00") + Linha("Comanda: " + std::to_string(codigo)) +
                             Vezes("\r\n", 14)))
      << "five blank lines, then nine without Corte.qvx";

  Menu().Print3Click();
  const std::string t2 = p2.Recebido();
  EXPECT_TRUE(Contem(t2, Linha("Senha: 42") + Linha("Atendente: MARIA") + Linha("Cliente: JOAO") + Linha("======")));
  // Printer 2's item lines also carry the item's value, here 2 x 7 = 14,00; those of printer 1
  // don't.
  EXPECT_TRUE(Contem(t2, Linha("2       CHOPP  -> R$14,00")));
  EXPECT_FALSE(Contem(t2, "X-BURGER")) << "already sent";
  EXPECT_TRUE(Contem(t2, Linha("__________") + Linha("Comanda: " + std::to_string(codigo))));

  Menu().Print4Click();
  EXPECT_TRUE(p3.Nada()) << "no item for printer 3: no port opened";
  Menu().Print2Click();
  EXPECT_TRUE(p1.Nada()) << "a second call prints nothing";
  // A printed item is marked with '*' in Local, which is why the second call finds nothing to
  // send. BALA stays unmarked, since no printer took it.
  EXPECT_EQ(Linhas("select Descricao from VendaDados where CodigoVenda = " + QString::number(codigo) +
                   " and Local = '*' order by CodigoItem"),
            QStringList({"X-BURGER", "CHOPP", "BACON", "SEM GRUPO", "SUCO%"}));
}

TEST_F(ImpressaoTest, TicketTitleTotalsAndCut) {
  // The flags and the delivery mark are set together and must work side by side: a wide title, no
  // totals and a cut at the end.
  CreateFlag("Expandido.qvx");
  CreateFlag("Totv.txt");
  CreateFlag("Corte.qvx");
  Menu().CH1->setChecked(true);
  Venda({{"X-BURGER", 1, 10, ""}, {"CHOPP", 1, 7, ""}});
  Menu().Print2Click();
  const std::string t1 = p1.Recebido();
  // The code takes 3 bytes and the title 17: two spaces, 13 characters of spaced letters and the
  // line end. Starting at 0 proves that nothing is printed before the code.
  EXPECT_EQ(t1.substr(0, 3 + 17), std::string("\x1bW\x01  E N T R E G A\r\n", 20));
  EXPECT_FALSE(Contem(t1, "TOTAL GERAL")) << "Totv.txt";
  EXPECT_FALSE(Contem(t1, std::string(40, '-')));
  // With Corte.qvx the cut takes the place of the nine further blank lines that the previous test
  // expects.
  EXPECT_TRUE(Contem(t1, "\r\n\r\n\r\n\r\n\r\n\x1bm\r\n")) << "five blank lines and the cut";
  Menu().Print3Click();
  const std::string t2 = p2.Recebido();
  EXPECT_TRUE(Contem(t2, "  COMANDA DE CONFERENCIA\r\n"));
  EXPECT_TRUE(Contem(t2, Linha("__________"))) << "Linha10 is printed with Totv.txt";
}

TEST_F(ImpressaoTest, DeliveryNotePrintsBothCopies) {
  Menu().CH1->setChecked(true);
  Venda({{"X-BURGER", 2, 5, ""}, {"BACON", 2, 5, "(IA)"}});
  Menu().PrintDeliveryClick();
  const std::string c1 = recibo.Recebido(), c2 = entrega.Recebido();
  // Both copies must have the same body and differ in the band that names their reader. Pointers
  // are used so that the pair doesn't copy the printed text.
  for (auto [copia, faixa] : {std::pair{&c1, "------------CONFERENCIA----------------"},
                              std::pair{&c2, "------------ENTREGADOR----------------"}}) {
    // Matched as one block, so the order of the customer's fields is checked as well as their
    // values, with no blank line between them.
    EXPECT_TRUE(Contem(*copia, Linha("======") + Linha("Senha: 42") + Linha("      **** E N T R E G A ****") +
                                   Linha(faixa) + Linha("Dados do cliente:") + Linha("Nome: JOAO") +
                                   Linha("Endereco: Rua B, 2") + Linha("Bairro: Centro") + Linha("Fone: 3333") +
                                   Linha("Celular: 9999") + Linha("Cidade: Recife") + Linha("Referencia: Praca") +
                                   Linha("Obs.: sem cebola") + Linha(std::string(40, '-'))))
        << *copia;
    // An item with a note is marked ** here, => on the receipt and |--> on printer 1's ticket.
    EXPECT_TRUE(Contem(*copia, Linha("2 5,00 10,00  **BACON (IA)")));
    EXPECT_TRUE(Contem(*copia, "\r\n\r\n\r\n\r\n\x1bw\r\n\x1bm\r\n")) << "cut without Corte.qvx";
  }
  // The same sale is printed again with the mark off, so the missing second copy can only come
  // from the mark.
  Menu().CH1->setChecked(false);
  Menu().PrintDeliveryClick();
  EXPECT_FALSE(recibo.Recebido().empty());
  EXPECT_TRUE(entrega.Nada()) << "one copy when not a delivery";
}

TEST_F(ImpressaoTest, PrinterOptions) {
  const QString antes = Menu().Comando->text();
  // Cancelling the input must leave the port as it was. No answer to a message is queued here,
  // unlike the two cases that follow.
  dialogs.QueueInputCancel();
  Menu().SpeedButton8Click();
  EXPECT_EQ(Menu().Comando->text(), antes);

  dialogs.QueueInput("/tmp/qualquer/arquivo");
  Ok();
  Menu().SpeedButton8Click();
  EXPECT_EQ(Menu().Comando->text(), antes) << "a path is not a printer port";

  // The cashier reaches it from the options page.
  auto *botao = Menu().findChild<QWidget *>("TabOpcoes")->findChild<QPushButton *>("SpeedButton8");
  ASSERT_NE(botao, nullptr);
  EXPECT_EQ(botao->text(), "Configurar Local impr.");
  dialogs.QueueInput("COM3");
  Ok();
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_EQ(Menu().Comando->text(), "COM3");
  // The accepted port goes into the file as well as into the field, so it is there for the next
  // FormActivate.
  EXPECT_EQ(ReadValueFile("Print1.txt"), "COM3");
  EXPECT_EQ(Mensagens().last(), "Comando alterado com sucesso");

  // The state is compared with its own starting value, so the test holds whichever way the mark
  // begins. CH1 and CheckBox7 must change together.
  const bool ch1 = Menu().CH1->isChecked();
  Menu().SpeedImpressoClick();
  EXPECT_EQ(Menu().CH1->isChecked(), !ch1);
  EXPECT_EQ(Menu().CheckBox7->isChecked(), !ch1);
  Menu().SpeedImpressoClick();
  EXPECT_EQ(Menu().CheckBox7->isChecked(), ch1);

  Ok();
  Menu().SpeedCorteClick();
  EXPECT_TRUE(FlagExists("Corte.qvx"));
}

TEST_F(ImpressaoTest, TheDeliveryMarkAndTheFlagFilesFromTheirButtons) {
  TTestMenu &m = Menu();
  m.show();
  auto *marca = m.findChild<QWidget *>("TabVenda")->findChild<QCheckBox *>("CheckBox7");
  ASSERT_NE(marca, nullptr);
  EXPECT_TRUE(marca->text().isEmpty());
  // CH1 holds the state but is hidden; CheckBox7 on the sale page is the copy that the cashier
  // sees.
  EXPECT_TRUE(m.CH1->isHidden());
  // Starting from off, each tap inverts the mark: on, off, on, off. The third comes from the
  // options page and the fourth undoes it from the sale page, so both buttons must act on the same
  // state.
  struct {
    const char *pagina, *nome;
    bool marcada;
  } toques[] = {
      {"TabVenda", "SpeedButton2", true},
      {"TabVenda", "SpeedButton2", false},
      {"TabOpcoes", "SpeedImpresso", true},
      {"TabVenda", "SpeedButton2", false},
  };
  for (const auto &t : toques) {
    QPushButton *b = Botao(t.pagina, t.nome, "Imprimir entrega");
    ASSERT_NE(b, nullptr);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(m.CH1->isChecked(), t.marcada) << t.nome;
    EXPECT_EQ(marca->isChecked(), t.marcada) << t.nome;
  }
  m.PageControl2->setCurrentIndex(0);
  EXPECT_TRUE(marca->isVisible()) << "beside the sale page's button";
  // The click lands near the left edge at half height, where the box itself is drawn, because the
  // mark has no text. It is off at this point, so a box that reacted would turn on.
  QTest::mouseClick(marca, Qt::LeftButton, {}, QPoint(8, marca->height() / 2));
  EXPECT_FALSE(m.CH1->isChecked()) << "the mark itself is changed only through the buttons";
  EXPECT_FALSE(marca->isChecked());
  // CH1 is changed in code, with no button involved, and the visible mark must still follow.
  m.CH1->setChecked(true);
  m.CH1->setChecked(false);  // as the report receipt clears it
  EXPECT_FALSE(marca->isChecked());

  // Each button must create its own file with the text "Sim" and a line end, and report that it
  // did so.
  for (auto [nome, titulo, arquivo] : {std::tuple{"SpeedCorte", "Criar Corte.qvx", "Corte.qvx"},
                                       std::tuple{"SpeedNegrito", "Criar Negrito.qvx", "Negrito.qvx"}}) {
    QPushButton *b = Botao("TabOpcoes", nome, titulo);
    ASSERT_NE(b, nullptr);
    Ok();
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(ReadTextFile(arquivo), "Sim\r\n") << arquivo;
    EXPECT_EQ(Mensagens().last(), "Arquivo criado com sucesso");
  }
  QPushButton *porta = Botao("TabOpcoes", "SpeedButton8", "Configurar Local impr.");
  ASSERT_NE(porta, nullptr);
  EXPECT_EQ(porta->toolTip(), QString("CONFIGURAR PORTA DE IMPRESSÃO (Temporário)"));
  // The set-up batch files, the no-op "PRT" and the second delivery toggle stay out of sight.
  for (const char *nome : {"SpeedCheck", "Button2", "Button3"}) {
    // Either outcome passes: the button doesn't exist, or it exists and is hidden.
    auto *b = m.findChild<QWidget *>("TabOpcoes")->findChild<QPushButton *>(nome);
    EXPECT_TRUE(!b || b->isHidden()) << nome;
  }
}

TEST_F(ImpressaoTest, ReportVariantsRenderThroughTheEngine) {
  // The reports gather in this one object, so the index into Textos rises through the test. A step
  // that must print nothing is checked by the count staying the same.
  TSaidaInstalada saida(dir.Path());
  QWidget troco;
  troco.setObjectName("FrmTroco");
  auto *e1 = new QLineEdit("50,00", &troco);
  e1->setObjectName("Edit1");
  auto *e3 = new QLineEdit("3,00", &troco);
  e3->setObjectName("Edit3");
  // The printer's name is set with a line end after it, and the report must ask for "Termica"
  // without it.
  Menu().MemoPrinter->setPlainText("Termica\r\n");

  CreateFlag("ImpDir.txt");
  // The raw receipt leaves out a sale with this Status2. With ImpDir.txt the report receipt is
  // printed for it, and the receipt port gets nothing.
  Venda({{"X-BURGER", 2, 5, ""}}, "JOAO", "Venda Externa");
  Menu().CH1->setChecked(false);
  Menu().PrintClick();
  // An ASSERT, because the next lines index into the list and would read past its end if no report
  // had been printed.
  ASSERT_EQ(saida.Textos.size(), 1);
  for (const char *t : {"LANCHONETE BOA", "Cliente: JOAO", "X-BURGER", "10,00", "Pago: 50,00", "Troco: 3,00", "Brivo"})
    EXPECT_TRUE(saida.Textos[0].contains(t)) << t << "\n" << saida.Textos[0].toStdString();
  EXPECT_EQ(saida.Impressoras[0], "Termica");
  EXPECT_TRUE(recibo.Nada());

  Menu().CH1->setChecked(true);
  Menu().PrintClick();
  ASSERT_EQ(saida.Textos.size(), 2);
  EXPECT_TRUE(saida.Textos[1].contains("ENTREGA"));
  EXPECT_FALSE(Menu().CH1->isChecked()) << "the report receipt clears the delivery mark";

  // ImpDir.txt is still there, so this shows that ImpDir2.txt changes the layout when both exist.
  CreateFlag("ImpDir2.txt");
  Menu().PrintClick();
  ASSERT_EQ(saida.Textos.size(), 3);
  EXPECT_TRUE(saida.Textos[2].contains("PEDIDO DE VENDA"));

  Executar("update Venda set Status = 'NFCE ENVIADA'");
  // The update went straight to the table. Without this the current record would still hold the
  // old status and the receipt would be printed.
  DM().Venda.Requery();
  Menu().PrintClick();
  EXPECT_EQ(saida.Textos.size(), 3) << "an authorised NFC-e without the second copy prints nothing";

  // Printer 1's report ticket for a counter sale.
  CreateFlag("ImpDir3.txt");
  Venda({{"X-BURGER", 1, 10, ""}, {"CHOPP", 1, 7, ""}});
  Menu().Print2Click();
  ASSERT_EQ(saida.Textos.size(), 4);
  EXPECT_TRUE(saida.Textos[3].contains("X-BURGER"));
  EXPECT_FALSE(saida.Textos[3].contains("CHOPP"));
  EXPECT_TRUE(p1.Nada());

  // A table sale keeps the raw ticket.
  Venda({{"X-BURGER", 1, 10, ""}});
  Executar("update Venda set Mesa = '7' where Codigo = (select max(Codigo) from Venda)");
  // Loads the table number into the current record. Still under ImpDir3.txt, the ticket goes to
  // the raw port again and the number of reports stays at 4.
  DM().Venda.Requery();
  Menu().Print2Click();
  EXPECT_TRUE(Contem(p1.Recebido(), "X-BURGER"));
  EXPECT_EQ(saida.Textos.size(), 4);

  // Troco.txt: the second payment screen's hidden labels feed the report receipt.
  DeleteFlag("ImpDir2.txt");
  // The first payment window is still alive with 50,00 and 3,00, so finding 77,00 and 7,00 proves
  // that the amounts come from FrmTroco2's labels when Troco.txt exists.
  CreateFlag("Troco.txt");
  QWidget troco2;
  troco2.setObjectName("FrmTroco2");
  auto *pg = new QLabel("77,00", &troco2);
  pg->setObjectName("LbPgto");
  auto *tr = new QLabel("7,00", &troco2);
  tr->setObjectName("LbTroco");
  Menu().PrintClick();
  ASSERT_EQ(saida.Textos.size(), 5);
  EXPECT_TRUE(saida.Textos[4].contains("Pago: 77,00"));
  EXPECT_TRUE(saida.Textos[4].contains("Troco: 7,00"));

  // The drawer slip is called directly, without the menu, and goes through the same report output.
  TFrmImp::RLGaveta();
  ASSERT_EQ(saida.Textos.size(), 6);
  EXPECT_TRUE(saida.Textos[5].contains("Abertura de gaveta"));
  EXPECT_TRUE(saida.Textos[5].contains("Assinatura"));
}

TEST_F(ImpressaoTest, ReceiptOnADevicePath) {
  int mestre = -1, escravo = -1;
  char nome[256] = {};
  // A pseudo-terminal stands in for a printer device: the application opens the slave by its path
  // and the test reads the master end.
  ASSERT_EQ(::openpty(&mestre, &escravo, nome, nullptr, nullptr), 0);
  // Raw mode keeps the terminal from altering the bytes. With the usual output processing the line
  // feed of each CR LF would gain a second CR and the comparisons would fail.
  termios t{};
  ::tcgetattr(escravo, &t);
  ::cfmakeraw(&t);
  ::tcsetattr(escravo, TCSANOW, &t);
  WriteValueFile("Print1.txt", nome);
  Menu().FormActivate();
  Venda({{"X-BURGER", 1, 5, ""}}, "JOSÉ");
  Menu().PrintClick();
  std::string r;
  char buf[4096];
  // Reads until nothing has come for half a second. The slave stays open until the loop is over,
  // because on Linux reading the master fails once the last slave descriptor is closed.
  for (;;) {
    pollfd p{mestre, POLLIN, 0};
    if (::poll(&p, 1, 500) <= 0) break;
    ssize_t n = ::read(mestre, buf, sizeof buf);
    if (n <= 0) break;
    r.append(buf, size_t(n));
  }
  ::close(escravo);
  ::close(mestre);
  EXPECT_TRUE(Contem(r, "LANCHONETE BOA\r\n"));
  // É is two bytes in UTF-8 and must arrive as the single byte C9.
  EXPECT_TRUE(Contem(r, "Cliente: JOS\xc9\r\n")) << "ANSI code page";
  EXPECT_TRUE(Contem(r, "1 5,00 5,00   X-BURGER \r\n"));
}

TEST_F(ImpressaoTest, ReprintAndExchangeNote) {
  // The reprint tests need an open cash register, and AbrirCaixasAbertos must run after this row
  // is inserted in order to find it.
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'MARIA')",
           {QDateTime::currentDateTime()});
  DM().AbrirCaixasAbertos();
  // Only one of the three sales may be offered: EFETUADA is already done and ANTIGA is three days
  // old. ANTIGA is made last, so it is the sale on screen when the reprint begins.
  const int hoje = Venda({{"X-BURGER", 1, 5, ""}}, "HOJE");
  Venda({{"CHOPP", 1, 7, ""}}, "EFETUADA");
  Executar("update Venda set Status = 'Efetuada' where Cliente = 'EFETUADA'");
  Venda({{"BALA", 1, 1, ""}}, "ANTIGA");
  Executar("update Venda set Data = :PAR1 where Cliente = 'ANTIGA'", {QDateTime::currentDateTime().addDays(-3)});
  // The handler is queued before the click, which opens the picker and waits for its result. The
  // checks allow for a missing grid, so that it gives a failed test and not a crash.
  QueueModal([&](QDialog &d) {
    auto *grade = d.findChild<QTableWidget *>("DBGrid1");
    EXPECT_NE(qobject_cast<TFrmSelecionaVenda *>(&d), nullptr) << "the sale picker";
    EXPECT_EQ(d.windowTitle(), "Escolha a comanda");
    EXPECT_EQ(grade ? grade->rowCount() : 0, 1) << "only recent sales not yet done";
    EXPECT_EQ(grade ? grade->horizontalHeaderItem(2)->text() : QString(), "Data");
    return int(QDialog::Accepted);
  });
  // Cleared so that the list holds just what the reprint calls. It must stay empty, since starting
  // a new sale would lose the one on screen.
  Menu().Chamadas.clear();
  QTest::mouseClick(Botao("TabOpcoes", "SpeedButton5", "Imprimir Comanda"), Qt::LeftButton);
  EXPECT_TRUE(Contem(recibo.Recebido(), "Comanda: " + std::to_string(hoje) + "\r\n"));
  EXPECT_EQ(Menu().Chamadas, QStringList{}) << "the sale that was on screen goes on, no new one";
  // The reprint printed another sale, so the current record had to be put back to the one made
  // last.
  EXPECT_EQ(DM().Venda.FieldByName("Cliente").AsString(), "ANTIGA");
  EXPECT_EQ(Menu().PageControl2->currentIndex(), 0) << "back on the sale page";

  // The exchange note: a typed number matches literally; none found says so; the sale on screen goes on.
  TSaidaPdf saida(dir.Path());
  // Installed for this one click and removed straight after, before any check can leave the test.
  ReportOutputService::Install(&saida);
  dialogs.QueueInput(QString::number(hoje));
  QTest::mouseClick(Botao("TabOpcoes", "SpeedTroca", "Imprimir TROCA"), Qt::LeftButton);
  ReportOutputService::Install(nullptr);
  ASSERT_EQ(saida.Textos.size(), 1);
  EXPECT_TRUE(saida.Textos[0].contains("Romaneio de troca"));
  EXPECT_TRUE(saida.Textos[0].contains("X-BURGER"));
  // As a pattern this would match every sale; taken literally it matches none.
  dialogs.QueueInput("%");
  Ok();
  Menu().SpeedTrocaClick();
  EXPECT_EQ(Mensagens().last(), "Comanda não encontrada");
  EXPECT_EQ(Menu().Chamadas, QStringList{});

  // Nothing to reprint: said so, no picker and no receipt.
  Executar("delete from Venda where Cliente = 'HOJE'");
  // The sales left are the finished one and the old one, and neither may be listed.
  Ok();
  Menu().SpeedButton5Click();
  EXPECT_EQ(Mensagens().last(), "Nenhuma comanda para imprimir");
  EXPECT_TRUE(recibo.Nada());
}

TEST_F(ImpressaoTest, TheExchangeNotesNoteWrapsWithinThePaperWhole) {
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'MARIA')",
           {QDateTime::currentDateTime()});
  DM().AbrirCaixasAbertos();
  // The first note is longer than a line and must wrap; the second must stay as it was. At the end
  // the printed text is compared with its runs of spaces and line breaks reduced to one space, so
  // where a line breaks doesn't matter but a lost word does.
  const struct {
    const char *nome;
    QString nota;
  } casos[] = {
      {"the tax-burden text after the cashier's note, longer than a line",
       QStringLiteral("ENTREGAR NA PORTARIA DO PRÉDIO AZUL Val Aprox Tribut. TOTAIS R$ 1.234,50 (10,00%) Fonte: IBPT; ")},
      {"a short note, on one line as before", QStringLiteral("sem cebola")},
  };
  for (const auto &c : casos) {
    SCOPED_TRACE(c.nome);
    const int codigo = Venda({{"X-BURGER", 1, 5, ""}});
    Executar("update Venda set Observacao = :PAR1 where Codigo = :PAR2", {c.nota, codigo});
    // A new object for each case puts its report at index 0 again.
    TSaidaPdf saida(dir.Path());
    ReportOutputService::Install(&saida);
    dialogs.QueueInput(QString::number(codigo));
    QTest::mouseClick(Botao("TabOpcoes", "SpeedTroca", "Imprimir TROCA"), Qt::LeftButton);
    ReportOutputService::Install(nullptr);
    ASSERT_EQ(saida.Documentos.size(), 1u);

    // Every line printed lies across its band, which spans the paper between its margins.
    for (const ReportPage &pagina : saida.Documentos[0].Pages()) {
      // The page size is in millimetres and the bands are in units of 96 to the inch: a page 80 mm
      // wide gives 80 / 25.4 x 96, about 302.
      const double papel = pagina.SizeMm.width() / 25.4 * 96;
      for (const ReportPlacedBand &banda : pagina.Bands) {
        EXPECT_LE(banda.Rect.right(), papel) << banda.Name.toStdString();
        for (const ReportPlacedControl &controle : banda.Controls) {
          // Lines and other controls without text have nothing to measure and are passed over.
          const auto *texto = dynamic_cast<const ReportText *>(controle.Control.get());
          if (!texto) continue;
          for (const QString &linha : texto->Lines()) {
            const double largura = ReportTextWidth(linha, texto->Font);
            double esquerda = controle.Rect.left();
            if (texto->Alignment & Qt::AlignRight) esquerda = controle.Rect.right() - largura;
            else if (texto->Alignment & Qt::AlignHCenter) esquerda += (controle.Rect.width() - largura) / 2;
            // Both ends are checked, because an overlong line leaves the band on the left when
            // right aligned and on both sides when centred. The half unit allows for rounding.
            EXPECT_GE(esquerda, banda.Rect.left() - 0.5) << linha.toStdString();
            EXPECT_LE(esquerda + largura, banda.Rect.right() + 0.5) << linha.toStdString();
          }
        }
      }
    }
    // The whole note, word after word, on the printed page.
    EXPECT_TRUE(saida.Textos[0].simplified().contains(("Obs.: " + c.nota).simplified()))
        << saida.Textos[0].toStdString();
  }
}

TEST_F(ImpressaoTest, TheReprintListsNoBlankSaleNamesTheSalesOwnCallNumberAndOperatorAndEscPrintsNothing) {
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'MARIA')",
           {QDateTime::currentDateTime()});
  DM().AbrirCaixasAbertos();
  // The shift's first sale, never saved: no status, nothing in it.
  Executar("insert into Venda (Data, TotalGeral) values (:PAR1, 0)", {QDateTime::currentDateTime()});
  // Together with the row before it, this covers both forms of a blank sale: a null status and an
  // empty one.
  Executar("insert into Venda (Data, TotalGeral, Status) values (:PAR1, 0, '')",
           {QDateTime::currentDateTime()});
  QPushButton *reimprimir = Botao("TabOpcoes", "SpeedButton5", "Imprimir Comanda");
  Ok();
  QTest::mouseClick(reimprimir, Qt::LeftButton);
  // value() gives an empty string when there are no messages, so the check fails cleanly where
  // last() would need a list that isn't empty.
  EXPECT_EQ(Mensagens().value(Mensagens().size() - 1), "Nenhuma comanda para imprimir");
  EXPECT_TRUE(recibo.Nada());

  // The sale's own data must differ from the screen's: its note is given call number 12 against
  // the 42 on screen, and JOAO serves it while MARIA is the operator.
  const int mesa = Venda({{"X-BURGER", 2, 5, ""}}, "JOAO");
  // Paid with an NFC-e wanted: the call number drawn then is in its note.
  Executar("update Venda set Observacao = ' SENHA ATEND.: 12 ** Troco: 0,00', QuemAtende = 'JOAO' "
           "where Codigo = :PAR1", {mesa});
  // Stays at -1 if the picker never opens or has no grid, which can't be mistaken for an empty
  // list.
  int linhas = -1;
  QueueModal([&](QDialog &d) {
    d.show();
    auto *grade = d.findChild<QTableWidget *>("DBGrid1");
    linhas = grade ? grade->rowCount() : -1;
    QTest::keyClick(&d, Qt::Key_Escape);
    EXPECT_FALSE(d.isVisible());
    // The dialog's own result is returned, not a fixed one, so the reprint acts on what the key
    // really did.
    return d.result();
  });
  QTest::mouseClick(reimprimir, Qt::LeftButton);
  EXPECT_EQ(linhas, 1) << "the blank sales are not listed";
  EXPECT_TRUE(recibo.Nada()) << "Esc gives the reprint up";

  QueueModal([](QDialog &d) {
    d.show();
    d.close();  // the close button chooses the highlighted sale, as a double click does
    return d.result();
  });
  QTest::mouseClick(reimprimir, Qt::LeftButton);
  const std::string r = recibo.Recebido();
  EXPECT_TRUE(Contem(r, Linha("=> Senha: 12 <="))) << "the sale's own call number, not the screen's 42";
  EXPECT_TRUE(Contem(r, Linha("Atendente: JOAO"))) << "who served it, not the operator now at the till";
  EXPECT_TRUE(Contem(r, Linha("Comanda: " + std::to_string(mesa))));
}

// A reprinted sale names only its own call number: without one in its note the line is left out, never the
// screen's. A sale with an NFC-e prints no receipt of its own, and the reprint says where its DANFCe is printed.
TEST_F(ImpressaoTest, AReprintLeavesOutACallNumberItDoesNotKnowAndSendsAnNFCeSaleToItsDANFCe) {
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'MARIA')",
           {QDateTime::currentDateTime()});
  DM().AbrirCaixasAbertos();
  QPushButton *reimprimir = Botao("TabOpcoes", "SpeedButton5", "Imprimir Comanda");
  // The note that Venda writes is 'sem cebola', which has no call number in it.
  const int semNota = Venda({{"X-BURGER", 1, 5, ""}}, "JOAO");
  QueueModal([](QDialog &) { return int(QDialog::Accepted); });
  QTest::mouseClick(reimprimir, Qt::LeftButton);
  const std::string r = recibo.Recebido();
  EXPECT_TRUE(Contem(r, Linha("Comanda: " + std::to_string(semNota)))) << r;
  // The call number line begins with the arrow and a space. Items with a note have the arrow
  // without a space, and this sale has none.
  EXPECT_FALSE(Contem(r, "=> ")) << "not the screen's 42\n" << r;

  // Leaves the next sale as the only one in the picker, so accepting it can't choose this one.
  Executar("delete from Venda where Codigo = :PAR1", {semNota});
  const int comNFCe = Venda({{"X-BURGER", 1, 5, ""}}, "JOAO", "Venda Externa");
  Executar("update Venda set Status = 'NFCE ENVIADA', Observacao = ' SENHA ATEND.: 7 ** Troco: 0,00' "
           "where Codigo = :PAR1", {comNFCe});
  // Earlier messages are dropped because the whole list is compared below: exactly one message may
  // appear.
  dialogs.ClearAsked();
  Ok();
  QueueModal([](QDialog &) { return int(QDialog::Accepted); });
  QTest::mouseClick(reimprimir, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"A venda " + QString::number(comNFCe) +
                                     " tem NFC-e: não há comanda para imprimir. Para reimprimir o DANFCe, use "
                                     "\"Import. NFCE\" na página Opções, escolha a venda e clique em "
                                     "\"Visualizar/Imprimir - NFE\"."});
  EXPECT_TRUE(recibo.Nada());
}

TEST_F(ImpressaoTest, AReprintedReportReceiptListsThatSalesOwnPayments) {
  TSaidaInstalada saida(dir.Path());
  CreateFlag("ImpDir.txt");
  Executar("insert into AberturaCaixa (Data, Valor, Status, Usuario) values (:PAR1, 0, 'Aberto', 'MARIA')",
           {QDateTime::currentDateTime()});
  DM().AbrirCaixasAbertos();
  const int paga = Venda({{"X-BURGER", 2, 5, ""}}, "PAGA");
  Executar("insert into pagamentos (NumVenda, FormaPGTO, Valor) values (:PAR1, 'PIX', 10)", {paga});
  Executar("update Venda set Transmitido = 'Não' where Codigo = :PAR1", {paga});  // as its payment left it
  // The payment screen still shows another sale's cash payment.
  QWidget troco;
  // These amounts belong to neither sale. If 50,00 or 31,00 turned up on the reprint, it would
  // have read the payment window.
  troco.setObjectName("FrmTroco");
  auto *e1 = new QLineEdit("50,00", &troco);
  e1->setObjectName("Edit1");
  auto *e3 = new QLineEdit("31,00", &troco);
  e3->setObjectName("Edit3");
  // The sale on screen, with a payment of its own.
  const int tela = Venda({{"CHOPP", 1, 7, ""}}, "TELA");
  // Marking the sale on screen as done keeps it out of the picker, so the one accepted is PAGA.
  Executar("update Venda set Status = 'Efetuada' where Codigo = :PAR1", {tela});
  Executar("insert into pagamentos (NumVenda, FormaPGTO, Valor) values (:PAR1, 'DINHEIRO', 7)", {tela});
  // Leaves the payments dataset on the sale on screen, as it would be at the till. The reprint
  // must list PIX from the chosen sale, not DINHEIRO from here.
  DM().AbrirPagamentosDaVenda(tela);
  QueueModal([](QDialog &) { return int(QDialog::Accepted); });
  QTest::mouseClick(Botao("TabOpcoes", "SpeedButton5", "Imprimir Comanda"), Qt::LeftButton);
  ASSERT_EQ(saida.Textos.size(), 1);
  EXPECT_TRUE(saida.Textos[0].contains("PIX -> 10,00")) << saida.Textos[0].toStdString();
  EXPECT_FALSE(saida.Textos[0].contains("DINHEIRO")) << "not the payments of the sale on screen";
  EXPECT_TRUE(saida.Textos[0].contains("Pago: 10,00") && saida.Textos[0].contains("Troco: 0,00"))
      << "its own amount received and change";
  EXPECT_FALSE(saida.Textos[0].contains("50,00") || saida.Textos[0].contains("31,00"));
  EXPECT_EQ(DM().Venda.FieldByName("Codigo").AsInteger(), tela) << "the sale on screen is current again";

  // A sale never paid received nothing: those lines are left out.
  Executar("update Venda set Transmitido = null where Codigo = :PAR1", {paga});
  QueueModal([](QDialog &) { return int(QDialog::Accepted); });
  // The button is fetched again through Botao, which brings the options page back to the front
  // after the first reprint.
  QTest::mouseClick(Botao("TabOpcoes", "SpeedButton5", "Imprimir Comanda"), Qt::LeftButton);
  ASSERT_EQ(saida.Textos.size(), 2);
  // The payment row itself wasn't touched, so it is still listed. Clearing Transmitido removes
  // just the amount received and the change.
  EXPECT_TRUE(saida.Textos[1].contains("PIX -> 10,00"));
  EXPECT_FALSE(saida.Textos[1].contains("Pago:") || saida.Textos[1].contains("Troco:"))
      << saida.Textos[1].toStdString();
}

TEST_F(ImpressaoTest, ReserveTicketAndCheckExtractOnTheReceiptPort) {
  Venda({{"BALA", 3, 1, ""}});
  Menu().Print2Click();
  EXPECT_TRUE(p1.Nada()) << "no flagged item: no port opened";
  // The same sale that gave printer 1 nothing does get a reserve ticket, sent to the receipt port.
  // Its total is 3 x 1 = 3,00.
  Menu().PrintReservaClick();
  const std::string reserva = recibo.Recebido();
  EXPECT_TRUE(Contem(reserva, Linha("======") + Linha(std::string(40, '-')) + Linha("TOTAL GERAL DA VENDA: 3,00")))
      << "header, the item's separator and the total, no item line";
  EXPECT_FALSE(Contem(reserva, "BALA"));

  Menu().SpeedExtratoClick();
  const std::string extrato = recibo.Recebido();
  // The sale has no table, so the label is printed with nothing after it.
  EXPECT_TRUE(Contem(extrato, Linha("   E X T R A T O - SIMPLES CONFERENCIA") + Linha("") + Linha("Mesa: ")));
  // An item takes two lines: the description alone, then the quantity after 19 spaces, eight more
  // spaces, the unit price and the total.
  EXPECT_TRUE(Contem(extrato, Linha("BALA ") + Linha(std::string(19, ' ') + "3" + std::string(8, ' ') + "1,00  3,00")));
  // The code stands on a line of its own, with one blank line before it and two after.
  EXPECT_TRUE(Contem(extrato, Linha("") + Linha("\x1bw") + Linha("") + Linha("")));
}
