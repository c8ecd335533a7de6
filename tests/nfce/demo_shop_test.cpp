// The demo shop's first start sets up the fiscal road: its cash sale becomes a signed homologation NFC-e.
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/frm_codigos.h"
#include "app/frm_comandos.h"
#include "app/sale_fixture.h"
#include "data/demo_shop.h"
#include "data/dm1.h"
#include "dfe/dfe_util.h"
#include "dfe/ssl.h"
#include "nfce/form_nfce.h"
#include "nfce/importa_nfce.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment/payment_fixture.h"
#include "platform/certificate_store.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "platform/protected_secrets.h"
#include "support/loopback_printer.h"
#include "support/sefaz_server.h"
#include "support/test_paths.h"

#include <openssl/x509.h>

namespace {

// Binary mode keeps the bytes exactly as they are on disk, CR LF included. A file that can't be
// opened reads as an empty string, so a missing document shows up as a failed search below rather
// than as an error here.
std::string Ler(const std::filesystem::path &caminho) {
  std::ifstream f(caminho, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The end marker is looked for only after the start marker, and neither is part of the result:
// Entre("<a>7</a>", "<a>", "</a>") gives "7". A missing marker gives an empty string, the same as
// an empty element, so callers that depend on the text must check for that.
std::string Entre(const std::string &texto, const std::string &inicio, const std::string &fim) {
  const auto a = texto.find(inicio);
  if (a == std::string::npos) return {};
  const auto b = texto.find(fim, a + inicio.size());
  return b == std::string::npos ? std::string() : texto.substr(a + inicio.size(), b - a - inicio.size());
}


// The demo database as created, with its own cash code and CFOP table, and the first start's program folder.
class DemoShopNFCeTest : public PaymentTest {
 protected:
  DemoShopNFCeTest() {
    Executar("update TabFormas set Desconsiderar = '01' where FormaPGTO = 'DINHEIRO'");
    Executar("delete from CadCFOP where CFOP = 'Venda'");  // the payment tests' own row
    // The port of the loopback printer goes where the receipt printer is configured, so what the
    // sale prints can be read back with Recebido(). The member is already constructed when this
    // body runs.
    WriteValueFile("Print1.txt", impressora.Porta());
    // The schemas the build puts beside the program.
    std::filesystem::create_directory_symlink(testsupport::SchemasDir(), ProgramDir() / "Schemas");
    // No authority within reach: every service of the state on a closed loopback port.
    {
      // The server lives only inside this block. Its table holds real ports, and leaving the block
      // destroys the server, so the addresses written stay well formed while nothing answers
      // behind them. Kept as a member, it would answer, and the sale would not end in contingency.
      SefazServer fechado(testsupport::SchemasDir());
      std::ofstream f(ProgramDir() / "VUDiNFeServicos.ini", std::ios::binary | std::ios::trunc);
      for (const std::string &l : fechado.Tabela()) f << l << "\r\n";
    }
  }
  // The global hand-over holds a plain pointer to entrega, so it is cleared before entrega goes.
  // entrega was made from *lista and therefore goes before the list.
  ~DemoShopNFCeTest() override {
    SetNFCe(nullptr);
    entrega.reset();
    lista.reset();
  }
  // Call it after the program folder is prepared: NovaFormNFCE reads NFCE.ini while it builds the
  // screen, and settings written later would not reach it. The fixture keeps ownership of the
  // hand-over; SetNFCe gets only the pointer.
  void AbrirLista() {
    lista = std::make_unique<TFrmImportaNFCE>(DM(), Menu());
    lista->NovaFormNFCE();
    entrega = EntregaNFCeDaLista(*lista);
    SetNFCe(entrega.get());
  }

  TImpressoraLoopback impressora;
  std::unique_ptr<TFrmImportaNFCE> lista;
  std::unique_ptr<NFCeHandOver> entrega;
};

TEST_F(DemoShopNFCeTest, ACashSaleEndsInContingencySignedWithTheDemoCertificateAndPrintedOnTheReceiptPrinter) {
  // Everything below needs the settings and the certificate this call puts in the folder, so a
  // failure ends the test here.
  ASSERT_TRUE(PrepararPastaDemonstracao());
  AbrirLista();
  NovaVenda("28,90");
  // As the sale screen opens every sale.
  Executar("update Venda set CFOP1 = 'Venda de Mercadorias - DE' where Codigo = :PAR1", {venda});
  // The update above went straight to the database. The dataset is opened again so that the
  // payment works on the row with its new CFOP1.
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  // 30,00 against 28,90 leaves 1,10 of change, the case the change window below confirms.
  Pagar("DINHEIRO", "30,00");
  TFrmTroco w(Menu());
  w.show();
  // Both kinds of answer are queued before the click, because the boxes open inside
  // ConfirmaNovoClick and nobody could answer them afterwards.
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);                                   // the failed send, the receipt question
  w.ConfirmaNovoClick();

  const QStringList mensagens = Mensagens();
  for (const QString &m : mensagens) {
    EXPECT_FALSE(m.contains("não é um valor inteiro válido")) << m.toStdString();
    EXPECT_FALSE(m.contains("Verifique")) << m.toStdString();
  }
  // An assertion that stops the test, since the XML read next exists only if the sale got this
  // far. The collected messages are printed to show which step failed.
  ASSERT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda)), "NFCE OFFLINE")
      << mensagens.join("\n").toStdString();
  const std::string xml =
      Ler(Um(QString("select LocalXML2 from Venda where Codigo = %1").arg(venda)).toStdString());
  // In the NFC-e layout tpAmb 2 is the homologation environment and tpEmis 9 the offline
  // contingency, so these two values prove that the failed send led to a new form of emission and
  // not just to a status in the database.
  EXPECT_NE(xml.find("<tpAmb>2</tpAmb>"), std::string::npos);
  EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
  EXPECT_NE(xml.find("<CNPJ>" + std::string(TEmitenteDemonstracao::CNPJ) + "</CNPJ>"), std::string::npos);
  EXPECT_NE(xml.find("<cMun>3550308</cMun>"), std::string::npos);

  std::string erro;
  EXPECT_TRUE(SefazServer::ValidarContraSchema(testsupport::SchemasDir() / "nfe_v4.00.xsd", xml, erro)) << erro;
  // The issuer passes the local checks of the authority's rules, its city is the shipped table's.
  ZIZUzIVe &componente = lista->FormNFCE().VUDiNFe1();
  // Loading adds to the list instead of replacing it, so it is emptied first and the rules judge
  // this document alone.
  componente.NotasFiscais().Clear();
  ASSERT_TRUE(componente.NotasFiscais().LoadFromString(xml));
  EXPECT_TRUE(componente.NotasFiscais().ValidarRegrasdeNegocios(erro)) << erro;
  EXPECT_TRUE(ConferirInscricaoEstadual(TEmitenteDemonstracao::IE, TEmitenteDemonstracao::UF));
  // The line breaks on both sides force a match on a whole row, code;state;name. A longer city
  // name that merely starts the same would not pass.
  EXPECT_NE(Ler(testsupport::ReferenceDataDir() / "municipios.csv")
                .find(std::string("\n") + TEmitenteDemonstracao::CodCidade + ";" + TEmitenteDemonstracao::UF + ";" +
                      TEmitenteDemonstracao::Cidade + "\n"),
            std::string::npos);

  // The signature verifies and its certificate is the demonstration certificate beside the program.
  const std::string nfe = "<NFe " + Entre(xml, "<NFe ", "</NFe>") + "</NFe>";
  TDFeSSL ssl;
  ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
  ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
  std::string msg;
  // The signature covers infNFe, whose canonical form includes the namespace declared on the
  // enclosing NFe. That is why the start tag was put back with its attributes and the text is
  // passed unchanged.
  EXPECT_TRUE(ssl.VerificarAssinatura(nfe, msg, "infNFe")) << msg;
  const IniFile ini(ChangeProgramExt("NFCE.ini"));
  TContextoCertificado ctx;
  // The password is stored protected in NFCE.ini and has to be unprotected before it opens the
  // PFX. Zero means success; ctx.Cert is used next, so anything else stops the test.
  ASSERT_EQ(AbrirPFX(Ler(ProgramFile(CertificadoDemonstracao)), UnprotectSecret(ini.ReadString("Certificado", "Senha")),
                     ctx),
            0);
  unsigned char *der = nullptr;
  // With a null pointer passed in, i2d_X509 allocates the buffer itself and returns its length.
  // The caller owns it and releases it with OPENSSL_free once the base64 copy has been made.
  const int n = i2d_X509(ctx.Cert, &der);
  const QByteArray base64 = QByteArray(reinterpret_cast<const char *>(der), n).toBase64();
  OPENSSL_free(der);
  EXPECT_EQ(Entre(xml, "<X509Certificate>", "</X509Certificate>"), base64.toStdString());

  // The DANFCe in contingency on the receipt printer of Print1.txt, its QR the document's.
  const std::string impresso = impressora.Recebido();
  // The text searched for stops before the accented letter, so the match does not depend on how
  // the printer's bytes encode it.
  EXPECT_NE(impresso.find("EMITIDA EM CONTING"), std::string::npos) << impresso;
  std::string qr = Entre(xml, "<qrCode>", "</qrCode>");
  // The opening CDATA marker has 9 characters and the closing one 3, hence 12: a text of 15
  // characters keeps the 3 from position 9 on.
  if (qr.rfind("<![CDATA[", 0) == 0) qr = qr.substr(9, qr.size() - 12);
  // An empty string is found in any text, so without this the search below would pass with no QR
  // code at all.
  ASSERT_FALSE(qr.empty()) << xml;
  EXPECT_NE(impresso.find(qr), std::string::npos) << qr;
}

// The demo shop as created walks the restaurant road: a pizza of two halves typed by flavour code with a
// border, a command into an item, and each production printer's ticket with the items of the groups that
// name it.
class DemoShopRestaurantTest : public SaleTest {
 protected:
  // Puts one unit of a product straight into the sale, with its price as both unit price and
  // total. It goes past the sale screen, so the grid shows it only after Tela().SQL(). A
  // description that matches no product inserts nothing and raises no error.
  void Item(const QString &descricao) {
    Executar("insert into VendaDados (CodigoVenda, Descricao, Quant, ValorUnit, ValorTotal) select :PAR1, Descricao, "
             "1, PrecoVendaVarR, PrecoVendaVarR from Cad_prod where Descricao = :PAR2",
             {Venda(), descricao});
  }
  // One printer for each production ticket, each on its own port, so the test can tell which items
  // went where.
  TImpressoraLoopback cozinha, bar, sobremesas;
};

TEST_F(DemoShopRestaurantTest, APizzaOfTwoHalvesACommandAndATicketForEachProductionPrinter) {
  PrepararPastaDemonstracao();
  Vender();
  // Queued before AbrirPizza, which opens the window modally: the handler plays the user and its
  // return value stands for the window's answer. The cast to a reference throws if some other
  // dialog opens.
  QueueModal([](QDialog &d) {
    auto &p = dynamic_cast<TFrmCodigos &>(d);
    p.show();
    EXPECT_EQ(p.Sabores(), 2) << "two halves";
    p.RBG->setChecked(true);
    QTest::keyClick(p.RBG, Qt::Key_Return);
    QTest::keyClick(p.CheckBox1, Qt::Key_Space);
    EXPECT_EQ(p.DBGrid1->rowCount(), 2) << "the borders";
    QTest::keyClicks(p.Edits[0], "40");
    QTest::keyClick(p.Edits[0], Qt::Key_Return);
    QTest::keyClicks(p.Edits[1], "42");
    QTest::keyClick(p.Edits[1], Qt::Key_Return);
    const int r = p.result();
    p.hide();
    return r;
  });
  Tela().AbrirPizza("1/2");
  const QStringList pizza = Linhas("select Descricao, Quant, ClassFiscal from VendaDados where CodigoVenda = " +
                                   QString::number(Venda()) + " order by CodigoItem");
  // One line for the pizza with quantity 1 and the border, then one line for each half with
  // quantity 0,5. The size is checked before the indexing below.
  ASSERT_EQ(pizza.size(), 3) << Mensagens().join("; ").toStdString();
  EXPECT_EQ(pizza[0], "PIZZA - G|1| - BORDA RECHEADA DE CATUPIRY");
  EXPECT_TRUE(pizza[1].startsWith("PIZZA CALABRESA G|0,5|(IA) 1/2")) << pizza[1].toStdString();
  EXPECT_TRUE(pizza[2].startsWith("PIZZA PORTUGUESA G|0,5|(IA) 1/2")) << pizza[2].toStdString();
  // Every size of the window finds every flavour.
  for (const char *tamanho : {"M", "G", "GG"})
    for (const char *codigo : {"40", "41", "42", "43"}) {
      // The space before the size matters: " G" must not accept a description that ends in " GG".
      const TSabor s = ProcurarSabor(DM(), codigo, tamanho);
      EXPECT_TRUE(s.Achado && s.Descricao.endsWith(QString(" ") + tamanho)) << codigo << tamanho;
    }

  Item("X-SALADA");
  Item("REFRIGERANTE LATA 350ML");
  Item("PUDIM DE LEITE");
  Tela().SQL();
  // Rows count from 0. The three pizza lines take 0 to 2, so the X-SALADA inserted after them is
  // row 3, the one the command must land on.
  Tela().DBGrid1->setCurrentCell(3, 0);
  QueueModal([](QDialog &d) {
    auto &c = dynamic_cast<TFrmComandos &>(d);
    c.FormShow();
    EXPECT_GE(c.DBGrid1->rowCount(), 3) << "commands to pick";
    c.CheckBox1->setChecked(true);
    c.DBGrid1->selectionModel()->select(c.DBGrid1->model()->index(0, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(c.DBGrid1, Qt::Key_Return);
    // The answer is read before the reject, which would replace the result of a window still open
    // with a refusal.
    const int r = c.result();
    if (c.isVisible()) c.reject();
    return r;
  });
  Tela().ComandosClick();
  EXPECT_EQ(Linhas("select ClassFiscal from VendaDados where Descricao = 'X-SALADA'"), QStringList{" - SEM CEBOLA"});

  Tela().Comando2->setPlainText(QString::fromStdString(cozinha.Porta()));
  Tela().Comando3->setPlainText(QString::fromStdString(bar.Porta()));
  Tela().Comando4->setPlainText(QString::fromStdString(sobremesas.Porta()));
  Tela().Print2Click();
  Tela().Print3Click();
  Tela().Print4Click();
  const std::string c = cozinha.Recebido(), b = bar.Recebido(), s = sobremesas.Recebido();
  for (const char *item : {"PIZZA - G", "PIZZA CALABRESA G", "PIZZA PORTUGUESA G", "X-SALADA"})
    EXPECT_NE(c.find(item), std::string::npos) << item << " in the kitchen: " << c;
  // Each ticket is also searched for an item of another group; otherwise printing the whole sale
  // on every printer would pass.
  EXPECT_EQ(c.find("REFRIGERANTE"), std::string::npos) << c;
  EXPECT_NE(b.find("REFRIGERANTE LATA 350ML"), std::string::npos) << b;
  EXPECT_EQ(b.find("PIZZA"), std::string::npos) << b;
  EXPECT_NE(s.find("PUDIM DE LEITE"), std::string::npos) << s;
  EXPECT_EQ(s.find("X-SALADA"), std::string::npos) << s;
}

}  // namespace
