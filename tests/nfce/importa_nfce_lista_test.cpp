// The visible NFC-e work list: filters and searches per state, the item grid's corrections, "Ajuste", the reversal of
// "Cancelar Nota", e-mail through the desktop mail client, "Gerar TXT", the sale screen's "Import. NFCE", and the
// document actions over a sale another till changed since the list read it.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QImage>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QWindow>
#include <fstream>

#include "app/sale_state.h"
#include "caixas_fixture.h"
#include "data/dm1.h"
#include "nfce/frm_importa_nfce_lista.h"
#include "app/sale_fixture.h"
#include "nfce_fixture.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "payment/frm_troco.h"
#include "platform/db/connection.h"
#include "platform/program_files.h"
#include "support/smtp_server.h"
#include "support/test_paths.h"
#include "support/grid_clicks.h"

namespace {

class ListaTest : public NFCeTest {
 protected:
  TListaNFCE &L() { return *Lista().Visivel; }
  // A sale of `dias` days ago with the given customer, status and number.
  int Venda(const QString &cliente, const QString &status, int numnfce, int dias = 0) {
    Executar("insert into Venda (Data, Cliente, Status, NumNFCE, TotalGeral) values (:PAR1, :PAR2, :PAR3, :PAR4, 10)",
             {QDateTime(QDate::currentDate().addDays(-dias), QTime(10, 0)), cliente, status,
              numnfce < 0 ? QVariant() : QVariant(numnfce)});
    return Um("select max(Codigo) from Venda").toInt();
  }
  QStringList Clientes() {
    QStringList c;
    TADOQuery &v = DM().Venda;
    EXPECT_EQ(L().DBGrid1->rowCount(), v.RecordCount());
    for (int i = 0; i < L().DBGrid1->rowCount(); ++i) c << L().DBGrid1->item(i, 1)->text();
    c.sort();
    return c;
  }
  void Estado(QRadioButton *r) { r->setChecked(true); }
  // The window shown as "Import. NFCE" opens it, `passos` run in it, then closed.
  void NaJanela(const std::function<void()> &passos) {
    QueueModal([passos](QDialog &d) {
      d.show();
      QCoreApplication::processEvents();
      passos();
      return int(QDialog::Accepted);
    });
    L().Mostrar();
  }
  // Types `texto` into a cell of "ITENS DA NOTA" as the operator does (F2, the text, Enter); whether an editor
  // opened for it.
  bool DigitarItem(int linha, int coluna, const QString &texto) {
    QTableView *itens = L().DBGrid2;
    const QModelIndex celula = itens->model()->index(linha, coluna);
    itens->setFocus();
    itens->setCurrentIndex(celula);
    QTest::keyClick(itens, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(itens->indexWidget(celula));
    if (!editor) {
      QTest::keyClicks(itens, texto);
      QTest::keyClick(itens, Qt::Key_Return);
      return false;
    }
    editor->selectAll();
    QTest::keyClicks(editor, texto);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor hands its text over once the key is done
    return true;
  }
  QString Item(int linha, int coluna) { return L().DBGrid2->model()->index(linha, coluna).data().toString(); }
  // "Gerar NFe" on the list over `codigo`, the one sale it shows, whose payment is not written.
  void GerarPelaLista(int codigo) {
    Executar("delete from Venda where Codigo <> :PAR1", {codigo});
    QueueModal([&](QDialog &d) {
      d.show();
      QCoreApplication::processEvents();
      QAbstractItemView *vendas = L().DBGrid1;
      EXPECT_EQ(vendas->model()->rowCount(), 1);
      QTest::mouseClick(vendas->viewport(), Qt::LeftButton, {},
                        vendas->visualRect(vendas->model()->index(0, 0)).center());
      Ok();  // the word on F7: its payment is not written
      QTest::mouseClick(Lista().btnGerarNFE, Qt::LeftButton);
      return int(QDialog::Accepted);
    });
    L().Mostrar();
  }
  // Another till of the shop writes on its own connection to the same database.
  void OutroCaixa(const QString &sql, const QVariantList &params) {
    TADOConnection outro;
    outro.SetConnectionString(Link());
    outro.Open();
    outro.Execute(sql, params);
  }
};

// Runs `passo` once, when the box whose text (or prompt) is `texto` is asked and before it is answered: the other
// till acts while this till's question is on screen.
class TAoPerguntar : public DialogService {
 public:
  TAoPerguntar(QString texto, std::function<void()> passo)
      : anterior_(Dialogs()), texto_(std::move(texto)), passo_(std::move(passo)) {
    SetDialogs(this);
  }
  ~TAoPerguntar() override { SetDialogs(&anterior_); }
  int MessageBox(const QString &text, const QString &caption, int flags) override {
    Vez(text);
    return anterior_.MessageBox(text, caption, flags);
  }
  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override {
    Vez(prompt);
    return anterior_.InputQuery(caption, prompt, value, password);
  }
  bool Feito = false;

 private:
  void Vez(const QString &t) {
    if (Feito || t != texto_) return;
    Feito = true;
    passo_();
  }
  DialogService &anterior_;
  QString texto_;
  std::function<void()> passo_;
};

// The item grid's columns, as the operator reads their titles.
enum ColunaItem { kDescricao = 1, kNcm = 6, kCfop = 8, kCodigoItem = 13 };

TEST_F(ListaTest, FiltersAndSearchesByState) {
  Executar("delete from Venda");
  Venda("A ABERTA", "Faturada", -1);
  Venda("B GERADA", "NFCE FATURADA", 0);
  Venda("C REJEITADA", "NFCE REJEITADA", 0);
  Venda("D CANCELADA", "NFCE CANCELADA", 0);
  Venda("E CANCELADA NUM", "NFCE CANCELADA", 7);
  Venda("F ENVIADA", "NFCE ENVIADA", 8);
  Venda("", "NFCE ENVIADA", 9);
  Venda("G D'ÁVILA", "NFCE FATURADA", 0);
  Venda("H ANTIGA", "NFCE FATURADA", 0, 10);
  Venda("I 100%", "NFCE FATURADA", 0);
  TListaNFCE &l = L();
  l.FormActivate();

  struct Caso {
    const char *regra;
    QRadioButton *estado;
    void (TListaNFCE::*acao)();
    QStringList clientes;
  };
  const Caso casos[] = {
      {"Executar Abertas: no number, a customer, the period", l.Aberta, &TListaNFCE::Label41Click,
       {"A ABERTA", "B GERADA", "C REJEITADA", "D CANCELADA", "G D'ÁVILA", "I 100%"}},
      {"Executar Geradas", l.Gerada, &TListaNFCE::Label41Click, {"B GERADA", "G D'ÁVILA", "I 100%"}},
      {"Executar Rejeitadas", l.Rejeitada, &TListaNFCE::Label41Click, {"C REJEITADA"}},
      {"Executar Canceladas: only without a number", l.Canceladas, &TListaNFCE::Label41Click, {"D CANCELADA"}},
      {"Executar Aprovada: numbered, with or without customer", l.Enviada, &TListaNFCE::Label41Click,
       {"", "F ENVIADA"}},
      {"Desfazer Abertas: every sale with a customer", l.Aberta, &TListaNFCE::Button3Click,
       {"A ABERTA", "B GERADA", "C REJEITADA", "D CANCELADA", "E CANCELADA NUM", "F ENVIADA", "G D'ÁVILA",
        "I 100%"}},
      {"Desfazer Canceladas lists the cancelled sales", l.Canceladas, &TListaNFCE::Button3Click,
       {"D CANCELADA", "E CANCELADA NUM"}},
      {"Desfazer Aprovada", l.Enviada, &TListaNFCE::Button3Click, {"", "F ENVIADA"}},
      {"Desfazer Geradas", l.Gerada, &TListaNFCE::Button3Click, {"B GERADA", "G D'ÁVILA", "I 100%"}},
  };
  for (const Caso &c : casos) {
    Estado(c.estado);
    (l.*c.acao)();
    l.Atualizar();
    EXPECT_EQ(Clientes(), c.clientes) << c.regra;
  }

  struct Busca {
    const char *regra;
    QRadioButton *estado;
    QString texto;
    QStringList clientes;
  };
  const Busca buscas[] = {
      {"a quote finds itself", l.Aberta, "D'ÁV", {"G D'ÁVILA"}},
      {"a percent sign is no wildcard", l.Aberta, "0%", {"I 100%"}},
      {"Abertas search any date", l.Aberta, "ANTIGA", {"H ANTIGA"}},
      {"Geradas by status at any date", l.Gerada, "A", {"B GERADA", "G D'ÁVILA", "H ANTIGA"}},
      {"Canceladas search", l.Canceladas, "CANCELADA", {"D CANCELADA", "E CANCELADA NUM"}},
      {"Aprovada search within the period", l.Enviada, "ENVIADA", {"F ENVIADA"}},
  };
  const QString antes = Linhas("select * from Venda order by Codigo").join("\n");
  for (const Busca &b : buscas) {
    Estado(b.estado);
    dialogs.QueueInput(b.texto);
    l.Button5Click();
    l.Atualizar();
    EXPECT_EQ(Clientes(), b.clientes) << b.regra;
  }
  EXPECT_EQ(Linhas("select * from Venda order by Codigo").join("\n"), antes) << "the searches change nothing";

  // Search by number, from the undone filter.
  Estado(l.Enviada);
  dialogs.QueueInput("8");
  l.Button4Click();
  EXPECT_EQ(DM().Venda.FieldByName("Cliente").AsString(), "F ENVIADA");
  dialogs.QueueInput("77");
  Ok();
  l.Button4Click();
  EXPECT_EQ(Mensagens().back(), "Nota não encontrada");
}

// An NCM corrected in "ITENS DA NOTA" is stored on the sale's item and is the one the NFC-e declares.
TEST_F(ListaTest, NcmTypedInTheItemGridReachesTheNfce) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Executar("delete from Venda where Codigo <> :PAR1", {venda});
  TListaNFCE &l = L();
  const int ncm = 6;  // the item grid's NCM column
  QString antes, mostrado, guardadoNaTela;
  QueueModal([&](QDialog &d) {
    d.show();
    QCoreApplication::processEvents();
    // The sale clicked: its items are prepared, each with its product's NCM.
    QAbstractItemView *vendas = l.DBGrid1;
    EXPECT_EQ(vendas->model()->rowCount(), 1);
    QTest::mouseClick(vendas->viewport(), Qt::LeftButton, {},
                      vendas->visualRect(vendas->model()->index(0, 0)).center());
    QAbstractItemView *itens = l.DBGrid2;
    const QModelIndex celula = itens->model()->index(0, ncm);
    antes = celula.data().toString();
    itens->setFocus();
    itens->setCurrentIndex(celula);
    QTest::keyClick(itens, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(itens->indexWidget(celula));
    EXPECT_NE(editor, nullptr) << "the NCM cell takes typing";
    if (editor) {
      editor->selectAll();
      QTest::keyClicks(editor, "19059090");
      QTest::keyClick(editor, Qt::Key_Return);
      QCoreApplication::processEvents();  // the editor hands its text over once the key is done
    }
    mostrado = itens->model()->index(0, ncm).data().toString();
    guardadoNaTela = Um(QString("select NCM from VendaDados where CodigoVenda = %1").arg(venda));
    Ok();  // the sale's payment is not written: F7 finishes it
    QTest::mouseClick(Lista().btnGerarNFE, Qt::LeftButton);
    return int(QDialog::Accepted);
  });
  l.Mostrar();
  EXPECT_EQ(antes, "21069090");
  EXPECT_EQ(mostrado, "19059090");
  EXPECT_EQ(guardadoNaTela, "19059090") << "the edit is posted to the item row";
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("|").toStdString();
  const std::string envio = servidor->Requests().back().Body;
  EXPECT_NE(envio.find("<NCM>19059090</NCM>"), std::string::npos);
  EXPECT_EQ(envio.find("<NCM>21069090</NCM>"), std::string::npos);
}

// A pre-sale the exit push sent ("Rascunho", "Sim") issued from the list: its number's claim leaves the push's mark,
// so the sale reads issued and awaiting its payment, as any open sale would, not received.
TEST_F(ListaTest, APreSaleThePushSentIssuedFromTheListStillAwaitsItsPayment) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Executar("delete from Venda where Codigo <> :PAR1", {venda});
  Executar("update Venda set Status = 'Rascunho', Transmitido = 'Sim' where Codigo = :PAR1", {venda});
  TListaNFCE &l = L();
  QueueModal([&](QDialog &d) {
    d.show();
    QCoreApplication::processEvents();
    QAbstractItemView *vendas = l.DBGrid1;
    EXPECT_EQ(vendas->model()->rowCount(), 1);
    QTest::mouseClick(vendas->viewport(), Qt::LeftButton, {},
                      vendas->visualRect(vendas->model()->index(0, 0)).center());
    Ok();  // the word on F7: its payment is not written
    QTest::mouseClick(Lista().btnGerarNFE, Qt::LeftButton);
    return int(QDialog::Accepted);
  });
  l.Mostrar();
  EXPECT_EQ(Mensagens().filter("foi emitida e o pagamento não foi finalizado: pressione F7").size(), 1)
      << Mensagens().join("|").toStdString();
  EXPECT_EQ(DaVenda("Status, coalesce(Transmitido, '')"), "NFCE ENVIADA|") << Mensagens().join("|").toStdString();
  EXPECT_EQ(LerSituacaoDaVenda(DM().Database, venda), TSituacaoVenda::svDocumentada);
}

// "ITENS DA NOTA" shows an item's amounts as the sale and its NFC-e count them, half a cent to even; the rows keep
// what they hold.
TEST_F(ListaTest, TheItemsShowTheirAmountsAsTheSaleCountsThem) {
  struct Caso {
    const char *regra, *descricao, *guardado, *mostrado;
  } casos[] = {
      {"half a cent after an even cent stays", "ITEM PAR", "7,505", "7,50"},
      {"half a cent after an odd cent goes up", "ITEM IMPAR", "7,515", "7,52"},
      {"two decimals as they are", "ITEM INTEIRO", "7,5", "7,50"},
  };
  QList<std::tuple<QString, QString, QString>> itens;
  for (const Caso &c : casos) itens << std::make_tuple(QString(c.descricao), QString("1"), QString(c.guardado));
  NovaVenda("22,52", "CONSUMIDOR", itens);
  Executar("delete from Venda where Codigo <> :PAR1", {venda});
  QMap<QString, QStringList> mostrados;
  NaJanela([&] {
    ASSERT_TRUE(testsupport::ClicarLinha(L().DBGrid1, 1, "CONSUMIDOR"));
    for (int r = 0; r < L().DBGrid2->model()->rowCount(); ++r) mostrados[Item(r, 1)] = {Item(r, 3), Item(r, 4)};
  });
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.regra);
    EXPECT_EQ(mostrados.value(c.descricao), (QStringList{c.mostrado, c.mostrado})) << "unit price and total";
    EXPECT_EQ(Um(QString("select ValorTotal from VendaDados where CodigoVenda = %1 and Descricao = '%2'")
                     .arg(venda)
                     .arg(c.descricao)),
              QString(c.guardado))
        << "stored as it was";
  }
}

// The list's "Gerar NFe" over a sale whose payment is not written: the document declares its payment by the builder's
// own rules (one row or none raised to the total, a shortfall of several filled in cash, change above it), the
// number's claim takes the balance it declares and records that payment. The sale's own window then shows exactly
// those rows and takes no other (a form typed over them, 0 included, is told), and F9 pays it with that one send. A
// second sale spending the balance after the list's claim is refused before its number.
TEST_F(ListaTest, GerarNfeOverAnUnpaidSaleDeclaresItsPaymentAndItsWindowPaysExactlyThat) {
  Executar("insert into Cli_fornec (Nome, RazaoSocial, PorcentagemPromo, ValorRestagar) values ('ANA', 'ANA', 0, 0)");
  const QString saldo = "select cast(round(ValorRestagar * 100) as integer) from Cli_fornec where Nome = 'ANA'";
  const QString linhas = "select group_concat(FormaPGTO || ' ' || cast(round(Valor * 100) as integer), '|') from "
                         "(select FormaPGTO, Valor from pagamentos where NumVenda = %1 and Valor > 0 order by FormaPGTO)";
  struct Caso {
    const char *nome;
    QList<std::pair<QString, QString>> digitados;  // typed before the list
    std::string pag;                               // the <pag> of the one document sent
    const char *declarados;                        // the sale's rows its window opens on
    const char *outraForma;                        // typed on its window and refused
    int avisos;                                    // the payment's messages, its receipt question among them
    const char *pagos;                             // its rows once paid: the cash net of its change
    const char *restante;                          // the cashback left, in cents
    bool noOutroCaixa = false;                     // its window on another till of the shop
    bool segunda = false;                          // the second payment window ("Troco.txt")
    const char *formaDaVenda = nullptr;            // the sale's own form, set before the list ("" for none)
  } casos[] = {
      {"nothing typed", {}, "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag>", "DINHEIRO 1000",
       "CARTÃO DE DÉBITO", 1, "DINHEIRO 1000", "1033"},
      {"nothing typed, the sale with no form of its own", {}, "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag>",
       "DINHEIRO 1000", "CARTÃO DE DÉBITO", 1, "DINHEIRO 1000", "1033", false, false, ""},
      {"nothing typed, the sale's form not among the shop's: the form the builder took",
       {},
       "<pag><detPag><tPag>03</tPag><vPag>10.00</vPag><card><tpIntegra>2</tpIntegra></card></detPag>",
       "CARTÃO DE CRÉDITO 1000",
       "DINHEIRO",
       1,
       "CARTÃO DE CRÉDITO 1000",
       "1033",
       false,
       false,
       "MULTIPLO"},
      {"a part in cash, paid on another till", {{"DINHEIRO", "3,00"}},
       "<pag><detPag><tPag>01</tPag><vPag>10.00</vPag></detPag>", "DINHEIRO 1000", "CARTÃO DE DÉBITO", 1,
       "DINHEIRO 1000", "1033", true},
      {"cash with its change", {{"DINHEIRO", "50,00"}},
       "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>40.00</vTroco>", "DINHEIRO 5000", "PIX", 1,
       "DINHEIRO 1000", "1033"},
      {"cash with its change, the second window", {{"DINHEIRO", "50,00"}},
       "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>40.00</vTroco>", "DINHEIRO 5000",
       "CARTÃO DE DÉBITO", 0, "DINHEIRO 1000", "1033", false, true},
      {"a shortfall of several", {{"CARTÃO DE DÉBITO", "2,00"}, {"DINHEIRO", "3,00"}},
       "<pag><detPag><tPag>04</tPag><vPag>2.00</vPag><card><tpIntegra>2</tpIntegra></card></detPag><detPag><tPag>01</tPag><vPag>3.00</vPag></detPag><detPag><tPag>01</tPag><vPag>5.00</vPag></detPag>",
       "CARTÃO DE DÉBITO 200|DINHEIRO 800", "PIX", 1, "CARTÃO DE DÉBITO 200|DINHEIRO 800", "1033"},
      {"a balance and cash", {{"CASHBACK", "6,00"}, {"DINHEIRO", "4,00"}},
       "<pag><detPag><tPag>01</tPag><vPag>6.00</vPag></detPag><detPag><tPag>01</tPag><vPag>4.00</vPag></detPag>",
       "CASHBACK 600|DINHEIRO 400", "CARTÃO DE DÉBITO", 2, "CASHBACK 600|DINHEIRO 400", "433"},
      {"a balance and cash, paid on another till", {{"CASHBACK", "6,00"}, {"DINHEIRO", "4,00"}},
       "<pag><detPag><tPag>01</tPag><vPag>6.00</vPag></detPag><detPag><tPag>01</tPag><vPag>4.00</vPag></detPag>",
       "CASHBACK 600|DINHEIRO 400", "CARTÃO DE DÉBITO", 2, "CASHBACK 600|DINHEIRO 400", "433", true},
  };
  TSegundoCaixaNFCe caixa2(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executar("update Cli_fornec set ValorRestagar = 10.33 where Nome = 'ANA'");
    const int sale = NovaVenda("10,00", "ANA");
    for (const auto &[forma, valor] : c.digitados) Pagar(forma, valor);
    if (c.formaDaVenda) {
      // The forms stand on another than the sale's, as any window may leave them.
      Executar("update Venda set FormaPGTO = :PAR1 where Codigo = :PAR2", {QString(c.formaDaVenda), sale});
      ASSERT_TRUE(DM().TabFormas.Locate("FormaPGTO", QString("CARTÃO DE CRÉDITO")));
    }
    const int envios = servidor->Count("enviNFe");
    dialogs.ClearAsked();
    GerarPelaLista(sale);
    ASSERT_EQ(DaVenda("Status, coalesce(Transmitido, '')"), "NFCE ENVIADA|") << Mensagens().join("\n").toStdString();
    ASSERT_EQ(servidor->Count("enviNFe"), envios + 1);
    const std::vector<SefazRequest> pedidos = servidor->Requests();
    ASSERT_FALSE(pedidos.empty());
    EXPECT_EQ(GrupoPag(pedidos.back().Body), c.pag);
    EXPECT_EQ(Um(saldo), c.restante) << "the list's claim took the balance its document declares";

    // Another sale of the same customer spends that balance meanwhile: refused before it draws a number.
    if (c.restante != QString("1033")) {
      NovaVenda("6,00", "ANA");
      Pagar("CASHBACK", "6,00");
      TFrmTroco outra(Menu());
      outra.show();
      outra.activateWindow();
      QApplication::processEvents();
      dialogs.ClearAsked();
      Ok();
      QTest::keyClick(&outra, Qt::Key_F9);
      EXPECT_EQ(Mensagens(), QStringList{"Valor maior que o saldo do cliente"});
      EXPECT_EQ(DaVenda("coalesce(NumNFCE, '')"), "");
      EXPECT_EQ(Um(saldo), c.restante);
      outra.reject();
      Executar("delete from Venda where Codigo = :PAR1", {venda});
      venda = sale;
      TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {sale});
      DM().AbrirPagamentosDaVenda(sale);
    }

    // Its own window, on this till as on any: the declared rows, and no other.
    if (c.noOutroCaixa) {
      caixa2.Abrir(sale);
      SetNFCe(caixa2.entrega.get());
    }
    struct Voltar {
      std::unique_ptr<NFCeHandOver> &e;
      ~Voltar() { SetNFCe(e.get()); }
    } voltar{entrega};
    TFrmMenu &menuDoPagamento = c.noOutroCaixa ? static_cast<TFrmMenu &>(caixa2.menu) : static_cast<TFrmMenu &>(Menu());
    std::unique_ptr<TFrmTrocoBase> janela = c.segunda ? std::unique_ptr<TFrmTrocoBase>(new TFrmTroco2(menuDoPagamento))
                                                      : std::unique_ptr<TFrmTrocoBase>(new TFrmTroco(menuDoPagamento));
    TFrmTrocoBase &w = *janela;
    w.show();
    QApplication::processEvents();
    EXPECT_EQ(Um(linhas.arg(sale)).toStdString(), c.declarados);
    {
      // The amount received and the change it opens on are those rows'.
      int centavos = 0;
      for (const QString &l : QString(c.declarados).split('|')) centavos += l.section(' ', -1).toInt();
      const QString recebido = QString("%1,%2").arg(centavos / 100).arg(centavos % 100, 2, 10, QChar('0'));
      const int troco = centavos - 1000;
      EXPECT_EQ(w.Edit1->text(), recebido);
      EXPECT_EQ(w.Edit3->text(), QString("%1,%2").arg(troco / 100).arg(troco % 100, 2, 10, QChar('0')));
    }
    const QString declarado = "A NFC-e nº " + DaVenda("NumNFCE") + " da venda " + QString::number(sale) +
                              " já declara o pagamento: ";
    const QString primeira = QString(c.declarados).section('|', 0, 0).section(' ', 0, -2);
    for (const auto &[forma, valor] : {std::pair{QString(c.outraForma), QString("10,00")}, std::pair{primeira, QString("0")}}) {
      SCOPED_TRACE(forma.toStdString() + " " + valor.toStdString());
      dialogs.ClearAsked();
      Ok();
      QWidget *editor = DigitarValor(w, forma, valor);
      ASSERT_NE(editor, nullptr);
      QTest::keyClick(editor, Qt::Key_Return);
      QApplication::processEvents();
      EXPECT_EQ(Mensagens().filter(declarado).size(), 1) << Mensagens().join("\n").toStdString();
      EXPECT_EQ(Um(linhas.arg(sale)).toStdString(), c.declarados);
    }
    dialogs.ClearAsked();
    Ok(c.avisos);
    w.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();
    EXPECT_EQ(DaVenda("Status, Transmitido"), "NFCE ENVIADA|Não") << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Pagamentos(), 1);
    EXPECT_EQ(Um(linhas.arg(sale)).toStdString(), c.pagos);
    EXPECT_EQ(servidor->Count("enviNFe"), envios + 1) << "one send";
    EXPECT_EQ(Um(saldo), c.restante) << "spent once";
    EXPECT_EQ(Um("select count(*) from SaldoDaNFCe"), "0");
  }
}

// "Cancelar Nota" over a sale never paid whose number's claim took a cashback or a prepaid credit, with or without the
// reversal: the sale ends cancelled and the balance is whole again, in the commit that ends it, and the log says so.
TEST_F(ListaTest, CancelarNotaOverAnUnpaidSaleGivesBackTheBalanceItsClaimTook) {
  Executar("insert into Cli_fornec (Nome, RazaoSocial, PorcentagemPromo, ValorRestagar) values ('ANA', 'ANA', 0, 10.33)");
  Executar("insert into CartoesPDV (IDCliente, NomeCliente, NumeroCartao, Valor) select ID, Nome, '555', 12.40 from "
           "Cli_fornec where Nome = 'ANA'");
  struct Caso {
    const char *nome, *forma, *valor, *dinheiro, *saldo, *inteiro, *gasto, *devolvido;
    bool estorno;
  } casos[] = {
      {"cashback, no reversal", "CASHBACK", "6,00", "4,00",
       "select cast(round(ValorRestagar * 100) as integer) from Cli_fornec where Nome = 'ANA'", "1033", "433",
       "CASHBACK 6,00 ao cliente", false},
      {"prepaid credit, with the reversal", "CARTÃO PRÉ-PAGO", "8,00", "2,00",
       "select cast(round(Valor * 100) as integer) from CartoesPDV", "1240", "440", "CRÉDITO 8,00 ao cartão 555", true},
  };
  servidor->Script().EventoCStat = 135;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    NovaVenda("10,00", "ANA");
    Pagar(c.forma, c.valor);
    Pagar("DINHEIRO", c.dinheiro);
    dialogs.ClearAsked();
    GerarPelaLista(venda);
    ASSERT_EQ(DaVenda("Status, coalesce(Transmitido, '')"), "NFCE ENVIADA|") << Mensagens().join("\n").toStdString();
    ASSERT_EQ(Um(c.saldo), c.gasto) << "the list's claim took it";

    L().Atualizar();
    Lista().Lblocal->setText(DaVenda("LocalXML2"));
    dialogs.ClearAsked();
    dialogs.QueueInput("Cliente desistiu da compra");
    if (c.estorno) {
      dialogs.QueueAnswer(DialogResult::Ok);      // the reversal
      dialogs.QueueAnswer(DialogResult::Cancel);  // the receivables stay
    } else {
      dialogs.QueueAnswer(DialogResult::Cancel);  // no reversal
    }
    Ok();  // the consultation's protocol
    QTest::mouseClick(L().Button2, Qt::LeftButton);
    EXPECT_EQ(DaVenda("Status"), "NFCE CANCELADA") << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Um(c.saldo), c.inteiro) << "the balance whole again";
    EXPECT_EQ(Um(QString("select count(*) from SaldoDaNFCe where CodigoVenda = %1").arg(venda)), "0");
    EXPECT_EQ(Um(QString("select count(*) from HistoricoSistema where Historico like '%CANCELOU A NFCE Nº % DA VENDA Nº "
                         "%1, QUE NÃO FOI PAGA, E DEVOLVEU O SALDO GASTO: %2%'")
                     .arg(venda)
                     .arg(c.devolvido)),
              "1");
  }
}

// The item's own key takes no typing: another sale's key typed there is not taken, and the next cell typed on
// that line goes to the item the line shows, not to the other sale's.
TEST_F(ListaTest, TheItemKeyTakesNoTypingAndTheNextEditLandsOnTheRowShown) {
  const int outra = NovaVenda("7,00", "MARIA", {{"BOLO DA MARIA", "1", "7,00"}});
  NovaVenda("10,00");
  Executar("delete from Venda where Codigo not in (:PAR1, :PAR2)", {venda, outra});
  const QString itemDaOutra = Um(QString("select CodigoItem from VendaDados where CodigoVenda = %1").arg(outra));
  const QString retratoDaOutra = QString("select CodigoItem, CodigoVenda, Descricao from VendaDados "
                                         "where CodigoVenda = %1").arg(outra);
  const QStringList antesDaOutra = Linhas(retratoDaOutra);
  QString chave, mostrada, descricao;
  bool clicada = false, editavel = true, abriu = true, abriuDescricao = false;
  NaJanela([&] {
    clicada = testsupport::ClicarLinha(L().DBGrid1, 1, "CONSUMIDOR");
    chave = Item(0, kCodigoItem);
    editavel = L().DBGrid2->model()->flags(L().DBGrid2->model()->index(0, kCodigoItem)) & Qt::ItemIsEditable;
    // Enter on a cell without an editor reaches the window's default button, "Gerar NFe": its sale's payment is not
    // written, so it says F7.
    Ok();
    abriu = DigitarItem(0, kCodigoItem, itemDaOutra);
    mostrada = Item(0, kCodigoItem);
    abriuDescricao = DigitarItem(0, kDescricao, "REFRIGERANTE LATA");
    descricao = Item(0, kDescricao);
  });
  ASSERT_TRUE(clicada);
  EXPECT_FALSE(editavel) << "the model says the key takes no typing";
  EXPECT_FALSE(abriu) << "no editor opens on the key";
  EXPECT_EQ(mostrada, chave) << "the line shows its own key still";
  EXPECT_EQ(Linhas(QString("select CodigoItem, Descricao from VendaDados where CodigoVenda = %1").arg(venda)),
            QStringList{chave + "|REFRIGERANTE LATA"})
      << "the edit lands on the item shown";
  EXPECT_TRUE(abriuDescricao);
  EXPECT_EQ(descricao, "REFRIGERANTE LATA");
  EXPECT_EQ(Linhas(retratoDaOutra), antesDaOutra) << "the other sale's item untouched";
}

// A CFOP corrected on an item reaches the NFC-e sent; an NCM or a CFOP the document could not carry as typed is
// refused in Portuguese and the row keeps what it held.
TEST_F(ListaTest, ItemCorrectionsTheGridTakesReachTheNfceAndTheOthersAreRefused) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Executar("delete from Venda where Codigo <> :PAR1", {venda});
  struct Caso {
    const char *regra;
    int coluna;
    const char *digitado;
    const char *recusa;  // the message; empty: taken
    const char *fica;    // what the row holds afterwards
  };
  const Caso casos[] = {
      {"letters in an NCM", kNcm, "12AB", "O NCM deve ter 8 dígitos, somente números.", "21069090"},
      {"an NCM of seven digits", kNcm, "1905909", "O NCM deve ter 8 dígitos, somente números.", "21069090"},
      {"a CFOP the NFC-e does not carry on an item", kCfop, "5101", "O CFOP do item na NFC-e deve ser 5102 ou 5405.",
       ""},
      {"a CFOP the NFC-e carries", kCfop, "5405", "", "5405"},
  };
  struct Visto {
    QString mostrado, guardado, mensagem;
  };
  std::vector<Visto> vistos;
  NaJanela([&] {
    testsupport::ClicarLinha(L().DBGrid1, 1, "CONSUMIDOR");
    for (const Caso &c : casos) {
      dialogs.ClearAsked();
      if (*c.recusa) Ok();
      DigitarItem(0, c.coluna, c.digitado);
      vistos.push_back({Item(0, c.coluna),
                        Um(QString("select %1 from VendaDados where CodigoVenda = %2")
                               .arg(c.coluna == kNcm ? "NCM" : "coalesce(CFOP, '')")
                               .arg(venda)),
                        Mensagens().join("|")});
    }
    Ok();  // the sale's payment is not written: F7 finishes it
    QTest::mouseClick(Lista().btnGerarNFE, Qt::LeftButton);
  });
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso &c = casos[i];
    EXPECT_EQ(vistos[i].mensagem, c.recusa) << c.regra;
    EXPECT_EQ(vistos[i].mostrado, c.fica) << c.regra;
    EXPECT_EQ(vistos[i].guardado, c.fica) << c.regra;
  }
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("|").toStdString();
  const std::string envio = servidor->Requests().back().Body;
  EXPECT_NE(envio.find("<CFOP>5405</CFOP>"), std::string::npos) << "the item's CFOP typed in the grid";
  EXPECT_EQ(envio.find("<CFOP>5102</CFOP>"), std::string::npos);
  EXPECT_NE(envio.find("<NCM>21069090</NCM>"), std::string::npos);
}

// Each click on the sale prepares it again: its note keeps the rest and one tax-burden text, the last one's.
TEST_F(ListaTest, ClickingASaleThreeTimesLeavesOneTaxBurdenTextWithTheLastFigure) {
  NovaVenda("10,00");
  Executar("update Venda set Observacao = ' SENHA ATEND.: 2 ** Troco: 0,00' where Codigo = :PAR1", {venda});
  Executar("delete from Venda where Codigo <> :PAR1", {venda});
  QStringList notas;
  NaJanela([&] {
    for (const char *indice : {"10", "20", "30"}) {
      Executar("update NCM set Indice = :PAR1 where CODIGO_NCM = '21069090'", {QString(indice)});
      testsupport::ClicarLinha(L().DBGrid1, 1, "CONSUMIDOR");
      notas << DaVenda("Observacao");
    }
  });
  ASSERT_EQ(notas.size(), 3);
  EXPECT_EQ(notas[0], " SENHA ATEND.: 2 ** Troco: 0,00 Tribut. TOTAIS R$ 1,00 (10,00%) Fonte: IBPT; ");
  EXPECT_EQ(notas[2], " SENHA ATEND.: 2 ** Troco: 0,00 Tribut. TOTAIS R$ 3,00 (30,00%) Fonte: IBPT; ");
  EXPECT_EQ(notas[2].count("Fonte: IBPT"), 1);
  EXPECT_EQ(Lista().Memo1->toPlainText(), notas[2]) << "the note box shows the note as stored";
}

// "Gerar NFe" after a click on a sale: enabled for every status but an authorised one.
TEST_F(ListaTest, GerarNfeIsEnabledForEveryStatusButAnAuthorisedOne) {
  Executar("delete from Venda");
  struct Caso {
    const char *cliente, *status;
    int numero;
    bool habilitado;
  };
  const Caso casos[] = {
      {"A OFFLINE", "NFCE OFFLINE", 5, true},
      {"B FATURADA", "NFCE FATURADA", -1, true},
      {"C REJEITADA", "NFCE REJEITADA", 0, true},
      {"D ENVIADA", "NFCE ENVIADA", 6, false},
  };
  for (const Caso &c : casos) Venda(c.cliente, c.status, c.numero);
  std::vector<bool> habilitados;
  NaJanela([&] {
    for (const Caso &c : casos) {
      // Each sale in turn: the grid holds only the one clicked, so the list is undone first.
      QTest::mouseClick(L().Button3, Qt::LeftButton);
      EXPECT_TRUE(testsupport::ClicarLinha(L().DBGrid1, 1, c.cliente)) << c.cliente;
      habilitados.push_back(Lista().btnGerarNFE->isEnabled());
    }
  });
  ASSERT_EQ(habilitados.size(), std::size(casos));
  for (size_t i = 0; i < std::size(casos); ++i)
    EXPECT_EQ(habilitados[i], casos[i].habilitado) << casos[i].status;
}

// A sale received on a number whose document was never issued is listed among the open ones with its number,
// "Ajuste" leaves it so, and "Gerar NFe" issues it under that number; a numbered sale whose payment is not
// written stays its till's to finish.
TEST_F(ListaTest, AReceivedSaleOnANumberNeverIssuedIsListedAndIssuedUnderThatNumber) {
  Executar("delete from Venda");
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  const int numero = Lista().ReservarNumero();
  ASSERT_GE(numero, 1);
  Executar("update Venda set Status = 'Faturada', Transmitido = 'Não', Status2 = 'Gerado' where Codigo = :PAR1",
           {venda});
  Venda("NUMERADA SEM PAGAMENTO", "Efetuada", numero + 50);
  Venda("SEM NUMERO", "Faturada", -1);
  QStringList listados, depoisDoAjuste;
  QString ajustada;
  int numeroListado = 0;
  bool habilitado = false;
  NaJanela([&] {
    Estado(L().Aberta);
    QTest::mouseClick(L().Label41, Qt::LeftButton);
    listados = Clientes();
    Ok();  // "Concluido"
    L().findChild<QAction *>("A1")->trigger();  // "Ajuste", from the first sale listed
    ajustada = DaVenda("Status");
    QTest::mouseClick(L().Label41, Qt::LeftButton);
    depoisDoAjuste = Clientes();
    ASSERT_TRUE(testsupport::ClicarLinha(L().DBGrid1, 1, "CONSUMIDOR"));
    numeroListado = DM().Venda.FieldByName("NumNFCE").AsInteger();
    habilitado = Lista().btnGerarNFE->isEnabled();
    Ok();                                   // "Você confirma a geração da NFCE para esse faturamento?"
    dialogs.QueueAnswer(DialogResult::No);  // "Deseja indicar algum CNPJ/CPF na nota?"
    QTest::mouseClick(Lista().btnGerarNFE, Qt::LeftButton);
  });
  EXPECT_EQ(listados, (QStringList{"CONSUMIDOR", "SEM NUMERO"}));
  EXPECT_EQ(ajustada, "Faturada") << "no document was issued";
  EXPECT_EQ(depoisDoAjuste, listados);
  EXPECT_EQ(numeroListado, numero);
  EXPECT_TRUE(habilitado);
  EXPECT_EQ(DaVenda("Status, NumNFCE, Transmitido"), "NFCE ENVIADA|" + QString::number(numero) + "|Não")
      << Mensagens().join("\n").toStdString();
  EXPECT_FALSE(DaVenda("ChaveNFE").isEmpty());
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  EXPECT_EQ(Linhas("select Numero, NF from NFCEletr"), QStringList{QString("%1|%2").arg(numero).arg(venda)});
}

// "Consultar" over a sale whose document was sent under its number and whose answer was never recorded (a
// stop between the send and the record leaves the number and the file, no key) records the authorised answer and
// says its protocol; its payment not written, it prints nothing: the payment prints the DANFCe.
TEST_F(ListaTest, ConsultarRecordsTheAnswerOfADocumentSentWhoseAnswerWasNeverRecorded) {
  NovaVenda("5,50");
  Pagar("DINHEIRO", "50,00");
  Lista().DBGrid1CellClick();
  Lista().btnGerarNFEClick();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  const QString autorizada = DaVenda("Status, NumNFCE, ChaveNFE, ProtocoloNFE, LocalXML2");
  const QString protocolo = DaVenda("ProtocoloNFE");
  Executar(
      "update Venda set Status = 'NFCE FATURADA', ChaveNFE = null, ProtocoloNFE = null where Codigo = :PAR1",
      {venda});
  dialogs.ClearAsked();
  const size_t impressos = relatorios.Pdfs.size();
  NaJanela([&] {
    Estado(L().Gerada);
    QTest::mouseClick(L().Button3, Qt::LeftButton);
    ASSERT_TRUE(testsupport::ClicarLinha(L().DBGrid1, 1, "CONSUMIDOR"));
    ASSERT_TRUE(L().btnConsultar->isEnabled());
    Ok(2);  // "Você realmente deseja CONSULTAR essa nota?", the protocol
    QTest::mouseClick(L().btnConsultar, Qt::LeftButton);
  });
  EXPECT_EQ(Mensagens(),
            (QStringList{"Você realmente deseja CONSULTAR essa nota?", "Protocolo da Receita: " + protocolo}));
  EXPECT_EQ(DaVenda("Status, NumNFCE, ChaveNFE, ProtocoloNFE, LocalXML2"), autorizada)
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(relatorios.Pdfs.size(), impressos) << "no DANFCe before the payment is written";
  EXPECT_EQ(servidor->Count("enviNFe"), 1) << "nothing sent again";
  EXPECT_EQ(servidor->Count("consSitNFe"), 1);
}

// "Ajuste" marks issued the received sales whose document was issued (a key or a document file) from the
// highlighted one to the end; one on a number never issued stays "Faturada".
TEST_F(ListaTest, AjusteFromTheThirdOfSixSales) {
  Executar("delete from Venda");
  struct Caso {
    int numero;
    const char *chave, *arquivo, *fica;
  };
  const Caso casos[] = {
      {1, "CHAVE1", "", "Faturada"},      // before the highlighted one
      {2, "CHAVE2", "", "Faturada"},
      {3, "CHAVE3", "", "NFCE ENVIADA"},  // highlighted
      {0, "", "", "Faturada"},            // no number
      {5, "", "", "Faturada"},            // a number whose document was never issued
      {6, "", "/nfce/6-nfe.xml", "NFCE ENVIADA"},
  };
  QStringList esperado;
  for (int i = 0; i < int(std::size(casos)); ++i) {
    const QString cliente = "CLIENTE " + QString::number(i + 1);
    Executar("update Venda set ChaveNFE = :PAR1, LocalXML2 = :PAR2 where Codigo = :PAR3",
             {casos[i].chave, casos[i].arquivo, Venda(cliente, "Faturada", casos[i].numero)});
    esperado << cliente + "|" + casos[i].fica;
  }
  TListaNFCE &l = L();
  l.FormActivate();
  Estado(l.Aberta);
  l.Button3Click();
  l.Atualizar();
  // The operator clicks the third sale and then asks for "Ajuste".
  DM().Venda.SetRecNo(3);
  Ok();
  l.findChild<QAction *>("A1")->trigger();
  EXPECT_EQ(Mensagens().back(), "Concluido");
  EXPECT_EQ(Linhas("select Cliente, Status from Venda order by Codigo"), esperado);
}

TEST_F(ListaTest, AjusteLeavesASaleAnotherTillChangedSinceTheListAndSaysSo) {
  Executar("delete from Venda");
  QList<int> vendas;
  for (int i = 1; i <= 3; ++i) vendas << Venda("CLIENTE " + QString::number(i), "Faturada", i);
  Executar("update Venda set ChaveNFE = 'CHAVE' || NumNFCE");
  TListaNFCE &l = L();
  l.FormActivate();
  Estado(l.Aberta);
  l.Button3Click();
  l.Atualizar();
  DM().Venda.First();
  OutroCaixa("update Venda set Status = 'NFCE CANCELADA' where Codigo = :PAR1", {vendas[1]});
  Ok(2);
  auto *ajuste = l.findChild<QAction *>("A1");
  ASSERT_TRUE(ajuste);
  ajuste->trigger();
  EXPECT_EQ(Mensagens().mid(Mensagens().size() - 2),
            (QStringList{"A venda " + QString::number(vendas[1]) + " foi cancelada em outro caixa.", "Concluido"}));
  EXPECT_EQ(Linhas("select Cliente, Status from Venda order by Codigo"),
            QStringList({"CLIENTE 1|NFCE ENVIADA", "CLIENTE 2|NFCE CANCELADA", "CLIENTE 3|NFCE ENVIADA"}));
}

// Another till changes the sale after this till's list read it, before the button or while this till's question is
// on screen (the confirmation asked before its number is claimed): "Gerar NFe", "Consultar", "Cancelar Nota" and
// "Visualizar/Imprimir - NFE" send, write and print nothing over it, the cashier is told why, and the list reads the
// sale again.
TEST_F(ListaTest, TheDocumentActionsLeaveASaleAnotherTillChangedSinceTheListReadIt) {
  Lista();
  TSegundoCaixaNFCe caixa2(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  std::unique_ptr<TFrmTroco> pagamentoNoOutro;
  auto recebidaComNumero = [&] {
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    Lista().ReservarNumero();
    Executar("update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR1", {venda});
  };
  auto autorizada = [&] {
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    Emitir();
  };
  // Rung up and not yet in a payment window: the issue asks its confirmation.
  auto aberta = [&] {
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    Executar("update Venda set Status2 = null where Codigo = :PAR1", {venda});
  };
  const char *const confirma = "Você confirma a geração da NFCE para esse faturamento?";
  struct Caso {
    const char *regra;
    std::function<void()> venda;         // the sale, left current in the data module
    const char *estado, *listar;         // the list's state button and the button that lists the sale
    const char *pergunta;                // the question during which the other till acts; none: before the button
    std::function<void()> outro;         // what the other till does
    const char *outroDeixa;              // the status the other till leaves; empty: the one the sale had
    std::function<void()> respostas;     // the answers of both tills, in the order asked
    const char *botao;
    const char *recusa;                  // %1: the sale
  };
  const Caso casos[] = {
      {"Gerar NFe over a sale the other till issued under the number it was received on", recebidaComNumero,
       "Aberta", "Label41", "",
       [&] {
         caixa2.Abrir(venda);
         caixa2.lista.DBGrid1CellClick();
         caixa2.lista.btnGerarNFEClick();
       },
       "NFCE ENVIADA", [&] { Ok(); }, "btnGerarNFE", "A venda %1 foi alterada em outro caixa."},
      {"Gerar NFe over a numbered sale in the other till's payment window",
       [&] {
         NovaVenda("10,00");
         Pagar("DINHEIRO", "10,00");
         Lista().ReservarNumero();
       },
       "Aberta", "Button3", "",
       [&] {
         caixa2.Abrir(venda);
         pagamentoNoOutro = std::make_unique<TFrmTroco>(caixa2.menu);
         pagamentoNoOutro->show();
         QApplication::processEvents();
       },
       "", [&] { Ok(); }, "btnGerarNFE",
       "A venda %1 está sendo recebida em outro caixa (máquina CAIXA2, pasta /pdv/caixa2)."},
      {"Gerar NFe while the other till's payment window takes the sale", aberta, "Aberta", "Button3", confirma,
       [&] {
         caixa2.Abrir(venda);
         pagamentoNoOutro = std::make_unique<TFrmTroco>(caixa2.menu);
         pagamentoNoOutro->show();
         QApplication::processEvents();
       },
       "", [&] { Ok(2); }, "btnGerarNFE",
       "A venda %1 está sendo recebida em outro caixa (máquina CAIXA2, pasta /pdv/caixa2)."},
      {"Gerar NFe while the other till receives the sale", aberta, "Aberta", "Button3", confirma,
       [&] {
         caixa2.Abrir(venda);
         TFrmTroco w2(caixa2.menu);
         w2.show();
         w2.activateWindow();
         QApplication::processEvents();
         QTest::keyClick(&w2, Qt::Key_F4);
       },
       "Faturada", [&] { Ok(2); }, "btnGerarNFE", "A venda %1 foi recebida em outro caixa."},
      {"Consultar while the other till records the answer of the document sent",
       [&] {
         autorizada();
         Executar("update Venda set Status = 'NFCE FATURADA', ChaveNFE = null, ProtocoloNFE = null "
                  "where Codigo = :PAR1",
                  {venda});
       },
       "Gerada", "Button3", "Você realmente deseja CONSULTAR essa nota?",
       [&] {
         caixa2.Abrir(venda);
         EXPECT_TRUE(caixa2.lista.RetomarEnviada());
       },
       "NFCE ENVIADA", [&] { Ok(2); }, "btnConsultar", "A venda %1 foi alterada em outro caixa."},
      // Its DANFCe is its payment's to print: nothing before the payment is written.
      {"Visualizar/Imprimir - NFE over an issued sale in the other till's payment window", autorizada, "Enviada",
       "Label41", "",
       [&] {
         caixa2.Abrir(venda);
         pagamentoNoOutro = std::make_unique<TFrmTroco>(caixa2.menu);
         pagamentoNoOutro->show();
         QApplication::processEvents();
       },
       "NFCE ENVIADA", [&] { Ok(); }, "btnImprimir",
       "A venda %1 está sendo recebida em outro caixa (máquina CAIXA2, pasta /pdv/caixa2)."},
      {"Cancelar Nota while the other till cancels the sale", autorizada, "Enviada", "Label41",
       "Digite o motivo do cancelamento (mínimo de 15 caracteres)",
       [&] {
         caixa2.Abrir(venda);
         caixa2.lista.Visivel->Button2Click();
       },
       "NFCE CANCELADA",
       [&] {
         dialogs.QueueInput("Cliente desistiu da compra");  // the other till's reason
         dialogs.QueueAnswer(DialogResult::Cancel);         // its reversal
         Ok();                                              // its consultation's protocol
         dialogs.QueueInput("Cliente desistiu da compra");  // this till's reason
         Ok();                                              // why nothing was sent
       },
       "Button2", "A venda %1 foi cancelada em outro caixa."},
  };
  auto pedidos = [&] {
    return QString("enviNFe %1, consSitNFe %2, envEvento %3")
        .arg(servidor->Count("enviNFe"))
        .arg(servidor->Count("consSitNFe"))
        .arg(servidor->Count("envEvento"));
  };
  auto retrato = [&] { return DaVenda("Status, NumNFCE, ChaveNFE, ProtocoloNFE, LocalXML2, Transmitido"); };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.regra);
    c.venda();
    Executar("delete from Venda where Codigo <> :PAR1", {venda});
    dialogs.ClearAsked();
    QString deixada, pedidosDoOutro;
    size_t impressosDoOutro = 0;
    auto outro = [&] {
      c.outro();
      deixada = retrato();
      pedidosDoOutro = pedidos();
      impressosDoOutro = relatorios.Pdfs.size();
    };
    TAoPerguntar aoPerguntar(c.pergunta, outro);
    bool listada = false;
    NaJanela([&] {
      QTest::mouseClick(L().findChild<QRadioButton *>(c.estado), Qt::LeftButton);
      QTest::mouseClick(L().findChild<QPushButton *>(c.listar), Qt::LeftButton);
      listada = testsupport::ClicarLinha(L().DBGrid1, 1, "CONSUMIDOR");
      if (!*c.pergunta) outro();
      c.respostas();
      QTest::mouseClick(L().findChild<QPushButton *>(c.botao), Qt::LeftButton);
    });
    pagamentoNoOutro.reset();
    ASSERT_TRUE(listada);
    EXPECT_EQ(!*c.pergunta || aoPerguntar.Feito, true) << "the other till acted while the question was open";
    if (*c.outroDeixa) {
      EXPECT_TRUE(deixada.startsWith(QString(c.outroDeixa) + "|")) << deixada.toStdString();
    }
    EXPECT_EQ(Mensagens().value(Mensagens().size() - 1), QString(c.recusa).arg(venda))
        << Mensagens().join("\n").toStdString();
    EXPECT_EQ(pedidos(), pedidosDoOutro) << "nothing sent by this till";
    EXPECT_EQ(retrato(), deixada) << "nothing written over the other till's";
    EXPECT_EQ(relatorios.Pdfs.size(), impressosDoOutro) << "nothing printed";
    EXPECT_EQ(DM().Venda.Active() && DM().Venda.Locate("Codigo", venda) ? retrato() : QString(), deixada)
        << "the list reads the sale again";
  }
}

// The open sales of "Executar" and "Desfazer filtro" bring this till's sales left with an NFC-e number and no payment,
// whatever their date, for the cashier to finish them; another till's stay its own.
TEST_F(ListaTest, TheOpenListsBringThisTillsNumberedSalesLeftUnpaidWhateverTheirDate) {
  Executar("delete from Venda");
  TSegundoCaixaNFCe caixa2(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  const int deste = Venda("DESTE CAIXA", "Efetuada", 31, 3);
  const int aberta = Venda("ABERTA DESTE CAIXA", "Efetuada", -1, 3);
  const int doOutro = Venda("DO OUTRO CAIXA", "Efetuada", 32, 3);
  Venda("DE HOJE", "Efetuada", -1);
  ASSERT_TRUE(ReterVenda(DM().Database, deste));
  ASSERT_TRUE(ReterVenda(DM().Database, aberta));
  ASSERT_TRUE(ReterVenda(caixa2.dm.Database, doOutro));
  QStringList executar, desfazer;
  NaJanela([&] {
    QTest::mouseClick(L().Aberta, Qt::LeftButton);
    QTest::mouseClick(L().Label41, Qt::LeftButton);
    executar = Clientes();
    QTest::mouseClick(L().Button3, Qt::LeftButton);
    desfazer = Clientes();
  });
  EXPECT_EQ(executar, (QStringList{"DE HOJE", "DESTE CAIXA"}));
  EXPECT_EQ(desfazer, (QStringList{"DE HOJE", "DESTE CAIXA"}));
}

TEST_F(ListaTest, Cb1ChangeCopiesTheDescriptionAndTheDestination) {
  NovaVenda("10,00");
  Executar("insert into CadCFOP (Codigo, CFOP) values ('6102', 'VENDA INTERESTADUAL')");
  TListaNFCE &l = L();
  l.FormActivate();
  TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {venda});
  l.Atualizar();
  ASSERT_GE(l.CB1->findText("6102"), 0) << "every CFOP code is offered";
  const int codigos = l.CB1->count();
  EXPECT_EQ(codigos, Um("select count(*) from CadCFOP").toInt());
  l.FormActivate();
  EXPECT_EQ(l.CB1->count(), codigos) << "a second activation still offers every code, once";
  TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {venda});
  l.Atualizar();
  l.CB1->setCurrentIndex(l.CB1->findText("6102"));
  EXPECT_EQ(DaVenda("CFOP, CFOP1, DestinoOperacao"), "6102|VENDA INTERESTADUAL|Interestadual");
  l.CB1->setCurrentIndex(l.CB1->findText("5102"));
  EXPECT_EQ(DaVenda("CFOP, DestinoOperacao"), "5102|Interna");

  // A tax box enables "Salvar", which posts.
  EXPECT_FALSE(l.Salvar->isEnabled());
  l.DBComboBox4->setCurrentIndex(l.DBComboBox4->findText("pis49"));
  EXPECT_TRUE(l.Salvar->isEnabled());
  QTest::mouseClick(l.Salvar, Qt::LeftButton);
  EXPECT_EQ(DaVenda("PISCST"), "pis49");
}

class EstornoTest : public ListaTest {
 protected:
  // The sale with two received receivables and one open, its payments, the preferred account's balance.
  void Preparar(const QString &status3) {
    NovaVenda("30,00", "CLIENTE PROMO");
    if (Um("select count(*) from Cli_fornec where Nome = 'CLIENTE PROMO'") == "0")
      Executar("insert into Cli_fornec (Nome, RazaoSocial) values ('CLIENTE PROMO', 'CLIENTE PROMO')");
    Executar("update Cli_fornec set CreditoPromocao = 5 where Nome = 'CLIENTE PROMO'");
    Executar("update Venda set Status = 'NFCE ENVIADA', NumNFCE = 12, Status3 = :PAR1, DescontoReal = 2.5 "
             "where Codigo = :PAR2", {status3, venda});
    Executar("delete from ContasReceber");
    Executar("delete from LancBancario");
    Executar("insert into LancBancario (Codigo, Operacao, Valor) values (7, 'Crédito', 1)");
    Executar("update parametro set BancoPreferencia = 'BANCO X', ContaPreferencia = 'CONTA X'");
    Executar("insert into Conta (Conta, SaldoPrevisto) values ('CONTA X', 100)");
    // As the payment writes them: a paid-now row names its form after the sale, an instalment does not.
    const QString ref = "REF. VENDA " + QString::number(venda);
    for (const auto &[descricao, status, valor, forma] :
         {std::tuple{ref + " Forma pgto.: DINHEIRO", "Recebida em: hoje", 10.0, "DINHEIRO"},
          std::tuple{ref + " Forma pgto.: ", "Recebida", 15.0, "PIX"}, std::tuple{ref, "Aberta", 5.0, "A PRAZO"}})
      Executar("insert into ContasReceber (Descricao, NumDocumento, Cliente, Valor, Status, FormaPgto) values "
               "(:PAR1, :PAR2, 'CLIENTE PROMO', :PAR3, :PAR4, :PAR5)",
               {descricao, QString::number(venda), valor, QString(status), QString(forma)});
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {venda});
  }
  int Pagamentos() { return Um(QString("select count(*) from pagamentos where numvenda = %1").arg(venda)).toInt(); }
};

TEST_F(EstornoTest, ReversalWritesTheLedgerAndGivesTheCreditBack) {
  Preparar("NCNB");
  ASSERT_GT(Pagamentos(), 0);
  TListaNFCE &l = L();
  dialogs.QueueAnswer(DialogResult::Ok);  // estorno
  dialogs.QueueAnswer(DialogResult::Ok);  // financeiro
  Ok(2);                                  // the two closing messages
  // The closing consultation finds no document chosen.
  Tela().EscolherArquivo = [](const QString &, const QString &, const QString &) { return QString(); };
  l.CancelarEEstornar();
  EXPECT_EQ(DaVenda("Status"), "NFCE CANCELADA");
  EXPECT_EQ(Pagamentos(), 0);
  EXPECT_EQ(Um("select count(*) from ContasReceber"), "0");
  EXPECT_EQ(Linhas("select Codigo, Operacao, Especie, Banco, Conta, Historico, Valor, SaldoAnterior, SaldoAtual "
                   "from LancBancario where Codigo > 7 order by Codigo"),
            QStringList({"8|Débito|DINHEIRO|BANCO X|CONTA X|ESTORNO VENDA NÚM.: " + QString::number(venda) +
                             " - CLIENTE PROMO|10|100|90",
                         "9|Débito|PIX|BANCO X|CONTA X|ESTORNO VENDA NÚM.: " + QString::number(venda) +
                             " - CLIENTE PROMO|15|100|85"}));
  EXPECT_EQ(Linhas("select CreditoPromocao from Cli_fornec where Nome = 'CLIENTE PROMO'"), QStringList({"7,5"}));
  const QString cod = QString::number(venda);
  EXPECT_EQ(Um("select count(*) from HistoricoSistema where Historico = 'O USUÁRIO: ADMIN EFETUOU A AÇÃO DE "
               "ESTORNO NA VENDA: " + cod + "'"), "1");
  EXPECT_EQ(Um("select count(*) from HistoricoSistema where Historico = 'O USUÁRIO: ADMIN ESTORNOU OS PROCESSOS DA "
               "VENDA: " + cod + " ATRAVÉS DO CANCELAMENTO DA NFE'"), "1");
  EXPECT_TRUE(Mensagens().contains("3 Contas a Receber excluidas."));
  EXPECT_TRUE(Mensagens().contains(
      "Estorno de processos concluido. A venda não pode ser excluida porque tem uma NFE anexada."));
}

// "Cancelar Nota" with the reversal and its financial part: the receivables that go are the sale's own, by its
// document number and whatever their description, and the message says how many went.
TEST_F(EstornoTest, CancelarNotaDeletesTheSalesReceivablesAndSaysHowMany) {
  struct Caso {
    const char *regra;
    int manter;  // of the three the sale has (two received, one open), the first `manter` are kept as theirs
    const char *mensagem;
  } casos[] = {
      {"paid now and in instalments, whatever their description", 3, "3 Contas a Receber excluidas."},
      {"a single one", 1, "1 Conta a Receber excluida."},
      {"none", 0, "Nenhuma Conta a Receber da venda %1 foi encontrada."},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.regra);
    NovaVenda("30,00");
    Pagar("DINHEIRO", "30,00");
    Emitir();
    ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("|").toStdString();
    const QString cod = QString::number(venda);
    Executar("delete from ContasReceber");
    const QString ref = "REF. VENDA " + cod;
    const QStringList descricoes = {ref + " Forma pgto.: DINHEIRO", ref + " Forma pgto.: ", ref};
    for (int i = 0; i < c.manter; ++i)
      Executar("insert into ContasReceber (Codigo, Descricao, NumDocumento, Cliente, Valor, Status) values "
               "(:PAR1, :PAR2, :PAR3, 'CONSUMIDOR', 10, :PAR4)",
               {i + 1, descricoes[i], cod, QString(i < 2 ? "Recebida" : "Aberta")});
    // Another sale's, its description alike at the start, stays.
    Executar("insert into ContasReceber (Codigo, Descricao, NumDocumento, Cliente, Valor, Status) values "
             "(9, :PAR1, :PAR2, 'CONSUMIDOR', 10, 'Aberta')",
             {ref + "0", cod + "0"});
    L().Atualizar();
    ASSERT_TRUE(L().Button2->isEnabled());
    dialogs.ClearAsked();
    dialogs.QueueInput("Cliente desistiu da compra");
    dialogs.QueueAnswer(DialogResult::Ok);  // the reversal
    dialogs.QueueAnswer(DialogResult::Ok);  // its financial part
    Ok();                                   // how many went
    Ok();                                   // the consultation's protocol
    QTest::mouseClick(L().Button2, Qt::LeftButton);
    EXPECT_EQ(DaVenda("Status"), "NFCE CANCELADA");
    EXPECT_EQ(Linhas("select NumDocumento from ContasReceber"), QStringList{cod + "0"});
    EXPECT_TRUE(Mensagens().contains(QString(c.mensagem).replace("%1", cod)))
        << Mensagens().join("|").toStdString();
    EXPECT_FALSE(Mensagens().contains("Contas a Receber excluidas."));
  }
}

TEST_F(EstornoTest, FailingTriggerRollsTheReversalBack) {
  Preparar("");
  Executar("create trigger falha before insert on LancBancario when new.Especie = 'PIX' "
           "begin select raise(abort, 'livro bloqueado'); end");
  const int pagos = Pagamentos();
  dialogs.QueueAnswer(DialogResult::Ok);
  dialogs.QueueAnswer(DialogResult::Ok);
  Ok();  // the failure
  Tela().EscolherArquivo = [](const QString &, const QString &, const QString &) { return QString(); };
  L().CancelarEEstornar();
  EXPECT_EQ(DaVenda("Status"), "NFCE CANCELADA") << "the cancellation stays";
  EXPECT_EQ(Pagamentos(), pagos);
  EXPECT_EQ(Um("select count(*) from ContasReceber"), "3");
  EXPECT_EQ(Um("select count(*) from LancBancario"), "1");
  EXPECT_EQ(Um("select count(*) from HistoricoSistema where Historico like '%EFETUOU A AÇÃO DE ESTORNO%'"), "0");
  EXPECT_TRUE(Mensagens().back().contains("livro bloqueado")) << Mensagens().back().toStdString();
}

TEST_F(EstornoTest, ReversalRefusedWithoutTheRight) {
  Preparar("");
  Executar("update Cad_usu set Estorno = 'Não'");
  dialogs.QueueAnswer(DialogResult::Ok);
  Ok();
  L().CancelarEEstornar();
  EXPECT_EQ(Mensagens().back(), "Você não tem permissão para efetuar a operação de estorno!");
  EXPECT_EQ(Um("select count(*) from ContasReceber"), "3");
  EXPECT_EQ(DaVenda("Status"), "NFCE CANCELADA");
}

// "Cancelar Nota" on an authorised sale: "Cancelar" on the reason box backs out, 135 cancels (no reversal asked for
// here), a refused 573 changes nothing.
TEST_F(ListaTest, CancelarNotaByEvent) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("|").toStdString();
  const QString arquivo = Lista().Lblocal->text();

  L().Atualizar();
  dialogs.ClearAsked();
  dialogs.QueueInputCancel();
  QTest::mouseClick(L().Button2, Qt::LeftButton);
  EXPECT_EQ(Mensagens(), QStringList{"Digite o motivo do cancelamento (mínimo de 15 caracteres)"})
      << "nothing said after the box";
  EXPECT_EQ(servidor->Count("envEvento"), 0);
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA");

  servidor->Script().EventoCStat = 573;
  dialogs.QueueInput("Cliente desistiu da compra");
  Ok();  // the fiscal screen's error box
  L().Button2Click();
  EXPECT_TRUE(Mensagens().back().startsWith("Ocorreu o seguinte erro ao cancelar a nota fiscal eletrônica:"));
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA");

  servidor->Script().EventoCStat = 135;
  Lista().NovaFormNFCE();
  Lista().Lblocal->setText(arquivo);
  const int consultas = servidor->Count("consSitNFe");
  dialogs.QueueInput("Cliente desistiu da compra");
  dialogs.QueueAnswer(DialogResult::Cancel);  // no reversal
  Ok();                                       // the consultation's protocol
  L().Button2Click();
  EXPECT_EQ(DaVenda("Status"), "NFCE CANCELADA");
  EXPECT_TRUE(Mensagens().contains("Você deseja efetuar a operação de estorno dessa venda?"));
  EXPECT_EQ(servidor->Count("consSitNFe"), consultas + 1) << "the document is consulted afterwards";
}

// Another till cancelled and reversed the sale after this till's list showed it authorised: the authority's answer
// marks nothing and no reversal is offered a second time.
TEST_F(ListaTest, CancelarNotaOverASaleAnotherTillCancelledMeanwhileReversesNothing) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("|").toStdString();
  const QString pagos = Um(QString("select count(*) from pagamentos where numvenda = %1").arg(venda));
  ASSERT_NE(pagos, "0");
  L().Atualizar();
  auto *cancelar = L().findChild<QPushButton *>("Button2");
  ASSERT_TRUE(cancelar && cancelar->isEnabled());
  OutroCaixa("update Venda set Status = 'NFCE CANCELADA', Observacao = 'OUTRO CAIXA' where Codigo = :PAR1", {venda});

  servidor->Script().EventoCStat = 135;
  Ok();  // what became of it
  cancelar->click();
  EXPECT_EQ(Mensagens().back(), "A venda " + QString::number(venda) + " foi cancelada em outro caixa.");
  EXPECT_EQ(servidor->Count("envEvento"), 0) << "nothing sent";
  EXPECT_FALSE(Mensagens().contains("Você deseja efetuar a operação de estorno dessa venda?"));
  EXPECT_EQ(DaVenda("Status, Observacao"), "NFCE CANCELADA|OUTRO CAIXA");
  EXPECT_EQ(Um(QString("select count(*) from pagamentos where numvenda = %1").arg(venda)), pagos);
}

// Two authorised sales; the list re-queried as the cashier does ("Aprovada", "Executar").
class DocumentoDaLinhaTest : public ListaTest {
 protected:
  void DuasAutorizadas() {
    for (const QString &total : {QString("10,00"), QString("20,00")}) {
      NovaVenda(total);
      Pagar("DINHEIRO", total);
      Emitir();
      ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("|").toStdString();
      vendas << venda;
    }
    TListaNFCE &l = L();
    l.FormActivate();
    Estado(l.Enviada);
    QTest::mouseClick(l.Label41, Qt::LeftButton);  // "Executar": the first sale highlighted
    ASSERT_EQ(DM().Venda.FieldByName("Codigo").AsInteger(), vendas[0]);
  }
  QString De(int v, const QString &coluna) {
    return Um(QString("select %1 from Venda where Codigo = %2").arg(coluna).arg(v));
  }
  // The access keys the authority was asked to cancel.
  QStringList Cancelamentos() {
    QStringList chaves;
    for (const SefazRequest &r : servidor->Requests())
      if (r.Root == "envEvento") {
        const size_t i = r.Body.find("<chNFe>");
        chaves << QString::fromStdString(r.Body.substr(i + 7, 44));
      }
    return chaves;
  }
  QList<int> vendas;
};

TEST_F(DocumentoDaLinhaTest, CancelarNotaAfterARequeryCancelsTheHighlightedSale) {
  DuasAutorizadas();
  TListaNFCE &l = L();
  EXPECT_EQ(Lista().Lblocal->text(), De(vendas[0], "LocalXML2")) << "the label follows the highlighted row";
  ASSERT_TRUE(l.Button2->isEnabled());
  dialogs.QueueInput("Cliente desistiu da compra");
  dialogs.QueueAnswer(DialogResult::Cancel);  // no reversal
  Ok();                                       // the consultation's protocol
  QTest::mouseClick(l.Button2, Qt::LeftButton);
  EXPECT_EQ(Cancelamentos(), QStringList({De(vendas[0], "ChaveNFE")}));
  EXPECT_EQ(De(vendas[0], "Status"), "NFCE CANCELADA");
  EXPECT_EQ(De(vendas[1], "Status"), "NFCE ENVIADA");
}

// The document loaded is checked against what the highlighted sale records of its NFC-e before anything is sent.
TEST_F(DocumentoDaLinhaTest, AnotherSalesDocumentIsRefusedWithNothingSent) {
  DuasAutorizadas();
  const QString outro = De(vendas[1], "LocalXML2");
  struct Caso {
    const char *regra;
    QString arquivo;  // what the highlighted sale names as its file
  };
  const Caso casos[] = {
      {"its file holds the other sale's document", outro},
      {"no file nor document kept: the one chosen in the dialog is the other sale's", ""},
  };
  for (const Caso &c : casos) {
    // Without a file, the sale's own document is the one the shop database keeps: none here.
    Executar("update Venda set LocalXML2 = :PAR1, NotaCompleta = case when :PAR1 = '' then null else NotaCompleta "
             "end where Codigo = :PAR2",
             {c.arquivo, vendas[0]});
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {vendas[0]});
    L().Atualizar();
    Tela().EscolherArquivo = [outro](const QString &, const QString &, const QString &) { return outro; };
    Ok();  // why nothing was sent
    L().Button2Click();
    EXPECT_TRUE(Cancelamentos().isEmpty()) << c.regra;
    EXPECT_TRUE(Mensagens().back().contains("não é a da venda " + QString::number(vendas[0]))) << c.regra << ": "
        << Mensagens().back().toStdString();
    EXPECT_TRUE(Mensagens().back().contains("Nada foi enviado")) << c.regra;
    EXPECT_EQ(De(vendas[0], "Status"), "NFCE ENVIADA") << c.regra;
    EXPECT_EQ(De(vendas[1], "Status"), "NFCE ENVIADA") << c.regra;
  }
}

// A sale whose file is not where it names it ("Visualizar/Imprimir - NFE" on a till whose folder moved) prints the
// authorised document the shop database keeps for it, and never a document of another key.
TEST_F(DocumentoDaLinhaTest, WithoutItsFileASalePrintsTheDocumentTheShopDatabaseKeepsForItAndNoOther) {
  DuasAutorizadas();
  struct Caso {
    const char *regra;
    bool daOutra;       // the document kept for the sale is the other sale's
    const char *aviso;  // what the cashier is told; none: the DANFCe printed
  } casos[] = {
      {"its own document kept: printed", false, nullptr},
      {"another sale's document kept: nothing printed", true, "Erro ao tentar imprimir a NFE."},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.regra);
    Executar("update Venda set LocalXML2 = :PAR1, NotaCompleta = (select NotaCompleta from Venda where Codigo = :PAR2) "
             "where Codigo = :PAR3",
             {QString::fromStdString((dir / "pasta-antiga" / "Docs" / "nota-nfe.xml").string()),
              c.daOutra ? vendas[1] : vendas[0], vendas[0]});
    TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {vendas[0]});
    L().Atualizar();
    dialogs.ClearAsked();
    const size_t antes = relatorios.Pdfs.size();
    if (c.aviso) Ok();
    QTest::mouseClick(L().findChild<QPushButton *>("btnImprimir"), Qt::LeftButton);
    EXPECT_EQ(Mensagens(), c.aviso ? QStringList{c.aviso} : QStringList{}) << Mensagens().join("\n").toStdString();
    ASSERT_EQ(relatorios.Pdfs.size(), antes + (c.aviso ? 0 : 1));
    if (!c.aviso) {
      QString chave = De(vendas[0], "ChaveNFE");
      for (int i = 40; i > 0; i -= 4) chave.insert(i, ' ');
      EXPECT_NE(TextoDoPdf(relatorios.Pdfs.back()).find(chave.toStdString()), std::string::npos) << "its own key";
    }
  }
}

// "Busca por Núm. NFE": the highlighted row, its items and the label name the sale searched for.
TEST_F(DocumentoDaLinhaTest, SearchByNumberShowsOneSale) {
  DuasAutorizadas();
  TListaNFCE &l = L();
  const QString numero = De(vendas[0], "NumNFCE");
  dialogs.QueueInput(numero);
  QTest::mouseClick(l.Button4, Qt::LeftButton);
  const int linha = l.DBGrid1->currentRow();
  ASSERT_GE(linha, 0);
  EXPECT_EQ(l.DBGrid1->item(linha, 0)->text(), numero);
  EXPECT_EQ(l.DBGrid1->item(linha, 3)->text(), "10,00") << "the total reads as money";
  ASSERT_EQ(l.DBGrid2->model()->rowCount(), 1);
  EXPECT_EQ(l.DBGrid2->model()->index(0, 4).data().toString(), "10,00") << "the items are the highlighted sale's";
  EXPECT_EQ(Lista().Lblocal->text(), De(vendas[0], "LocalXML2"));

  // The arrows move the highlight, and the items and the label with it.
  l.DBGrid1->setFocus();
  QTest::keyClick(l.DBGrid1, linha == 0 ? Qt::Key_Down : Qt::Key_Up);
  const int outra = l.DBGrid1->currentRow();
  ASSERT_NE(outra, linha);
  const int codigo = DM().Venda.FieldByName("Codigo").AsInteger();
  EXPECT_EQ(l.DBGrid1->item(outra, 0)->text(), De(codigo, "NumNFCE"));
  EXPECT_EQ(Lista().Lblocal->text(), De(codigo, "LocalXML2"));
  ASSERT_EQ(l.DBGrid2->model()->rowCount(), 1);
  EXPECT_EQ(l.DBGrid2->model()->index(0, 4).data().toString(), l.DBGrid1->item(outra, 3)->text());
}

// "Cancelar Nota" with the authority out of reach says why, in Portuguese, and cancels nothing.
TEST_F(ListaTest, CancelarNotaSemAutoridadeDizPorque) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("|").toStdString();
  const QString arquivo = Lista().Lblocal->text();
  servidor.reset();
  EscreverServicos();
  Lista().NovaFormNFCE();
  Lista().Lblocal->setText(arquivo);
  dialogs.ClearAsked();
  dialogs.QueueInput("Cliente desistiu da compra");
  Ok();  // the failure's box
  L().Button2Click();
  ASSERT_FALSE(Mensagens().isEmpty()) << "a failure said nothing";
  EXPECT_TRUE(Mensagens().back().contains("127.0.0.1")) << Mensagens().join("|").toStdString();
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA");
}

// A stand-in xdg-email on PATH that records its arguments, one a line.
class EmailTest : public ListaTest {
 protected:
  EmailTest() {
    bin = dir / "bin";
    std::filesystem::create_directories(bin);
    registro = dir / "xdg-email.txt";
    Script(0);
    caminho = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + caminho);
  }
  ~EmailTest() override { qputenv("PATH", caminho); }
  void Script(int saida) {
    const auto s = bin / "xdg-email";
    std::ofstream(s) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << registro.string()
                     << "'\nexit " << saida << "\n";
    std::filesystem::permissions(s, std::filesystem::perms::owner_all);
  }
  QStringList Registro() {
    QFile f(QString::fromStdString(registro.string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  }
  std::filesystem::path bin, registro;
  QByteArray caminho;
};

TEST_F(EmailTest, DesktopMailClientGetsRecipientSubjectBodyAndFile) {
  TListaNFCE &l = L();
  Ok();
  l.btnEnviarEmailClick();
  EXPECT_EQ(Mensagens().back(), "Escolha uma nota para poder imprimir!");

  const QString arquivo = QString::fromStdString((dir / "nota.xml").string());
  std::ofstream(arquivo.toStdString()) << "<NFe/>";
  // The document is the chosen sale's.
  NovaVenda("10,00");
  Executar("update Venda set LocalXML2 = :PAR1 where Codigo = :PAR2", {arquivo, venda});
  TDM1::Reopen(DM().Venda, "select * from Venda where Codigo = :PAR1", {venda});
  Tela().edtEmailAssunto->setText("Sua NFC-e");
  Tela().mmEmailMsg->setPlainText("Obrigado pela compra");
  dialogs.QueueAnswer(DialogResult::Yes);
  dialogs.QueueInput("cliente@example.com");
  l.btnEnviarEmailClick();
  EXPECT_EQ(Registro(), QStringList({"--subject", "Sua NFC-e", "--body", "Obrigado pela compra", "--attach", arquivo,
                                     "cliente@example.com"}));

  Script(3);
  dialogs.QueueAnswer(DialogResult::Yes);
  dialogs.QueueInput("cliente@example.com");
  Ok();
  l.btnEnviarEmailClick();
  ASSERT_FALSE(dialogs.Asked().isEmpty());
  EXPECT_EQ(dialogs.Asked().back().text, "Error while trying to send email");
  EXPECT_EQ(dialogs.Asked().back().caption, "Error");
}

TEST_F(ListaTest, GerarTxtAfterTwoLoadsWritesBoth) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  const QString primeiro = Lista().Lblocal->text();
  ASSERT_NE(primeiro, TFrmImportaNFCE::SemArquivo) << Mensagens().join("|").toStdString();
  NovaVenda("20,00");
  Pagar("DINHEIRO", "20,00");
  Emitir();
  const QString segundo = Lista().Lblocal->text();
  ASSERT_NE(segundo, primeiro);
  TFormNFCE &t = Tela();
  t.VUDiNFe1().NotasFiscais().Clear();
  t.VUDiNFe1().NotasFiscais().LoadFromFile(primeiro.toStdString(), false);
  const QString txt = QString::fromStdString((dir / "notas.txt").string());
  t.EscolherArquivoSalvar = [txt](const QString &) { return txt; };
  L().Button9Click();
  QFile f(txt);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString texto = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(texto.startsWith("NOTA FISCAL|2")) << texto.left(300).toStdString();
  EXPECT_EQ(texto.count("\nA|4.00|NFe"), 2);
  EXPECT_EQ(t.VUDiNFe1().NotasFiscais().Count(), 2);
}

// The window at the size it opens with, in the till's style: the grids show several rows and take the height the
// window gains, amounts read as money, an action that cannot act on the chosen sale is disabled and looks so.
TEST_F(ListaTest, AtItsOwnSizeTheGridsTakeTheHeight) {
  TEstiloDoCaixa estilo;
  Executar("delete from Venda");
  for (int i = 0; i < 12; ++i) Venda("CLIENTE " + QString::number(i), "NFCE FATURADA", -1);
  Executar("update Venda set TotalGeral = 5.5");
  TListaNFCE &l = L();
  // The hidden preparation of a paid sale writes its notes through the box, as the payment screens leave it.
  TDM1::Reopen(DM().Venda, "select * from Venda order by Codigo");
  Lista().Memo1->setPlainText("Tribut. TOTAIS R$ 0,55");
  auto linhas = [](QTableView *g) { return g->viewport()->height() / g->verticalHeader()->defaultSectionSize(); };
  QSize tamanho;
  int vendas = 0, itens = 0, vendasMaior = 0, itensMaior = 0;
  QImage desabilitado, habilitado;
  bool gerar = true, cancelar = true, salvar = true;
  QString total;
  QueueModal([&](QDialog &d) {
    d.show();
    QCoreApplication::processEvents();
    tamanho = d.frameGeometry().size();
    vendas = linhas(l.DBGrid1);
    itens = linhas(l.DBGrid2);
    total = l.DBGrid1->item(0, 3)->text();
    gerar = Lista().btnGerarNFE->isEnabled();  // twelve sales in the grid: none chosen to build
    cancelar = l.Button2->isEnabled();          // no document
    salvar = l.Salvar->isEnabled();             // nothing edited
    desabilitado = l.Button2->grab().toImage();
    l.Button2->setEnabled(true);
    habilitado = l.Button2->grab().toImage();
    d.resize(d.width(), d.height() + 240);
    QCoreApplication::processEvents();
    vendasMaior = linhas(l.DBGrid1);
    itensMaior = linhas(l.DBGrid2);
    return int(QDialog::Accepted);
  });
  l.Mostrar();
  EXPECT_LE(tamanho.width(), 1366);
  EXPECT_LE(tamanho.height(), 768);
  EXPECT_GE(vendas, 5) << "sales shown at the size the window opens with";
  EXPECT_GE(itens, 3);
  EXPECT_GT(vendasMaior, vendas) << "the sale grid grows with the window";
  EXPECT_GT(itensMaior + vendasMaior, itens + vendas + 5);
  EXPECT_EQ(total, "5,50");
  EXPECT_FALSE(gerar);
  EXPECT_FALSE(cancelar);
  EXPECT_FALSE(salvar);
  EXPECT_NE(desabilitado, habilitado) << "a disabled button looks disabled";
}

// Sixty sales of today in the window at its own size: the searches bring the sale found into view with the
// keyboard in the grid, and the sale grid's columns show their contents whole and fill its width.
TEST_F(ListaTest, SixtySalesSearchedAndTheirColumnsWhole) {
  TEstiloDoCaixa estilo;
  Executar("delete from Venda");
  const QStringList estados = {"NFCE ENVIADA", "NFCE CANCELADA", "NFCE OFFLINE", "NFCE REJEITADA", "NFCE FATURADA"};
  const QStringList formas = {"DINHEIRO", "CARTÃO DE CRÉDITO", "CARTÃO DE DÉBITO", "PIX"};
  for (int i = 1; i <= 60; ++i)
    Executar("insert into Venda (Data, Cliente, Status, NumNFCE, TotalGeral, FormaPGTO, CFOP, CFOP1, Status2, "
             "Observacao) values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6, '5102', "
             "'VENDA DE MERCADORIA ADQUIRIDA', 'Venda Externa', :PAR7)",
             {QDateTime(QDate::currentDate(), QTime(8, 0).addSecs(60 * i)),
              i % 10 == 3 ? QString("MARIA APARECIDA DOS SANTOS") : "CLIENTE " + QString::number(i),
              estados[i % estados.size()], i, 1234.5 + i, formas[i % formas.size()],
              "Tribut. TOTAIS R$ 1,23 (10,00%) Fonte: IBPT; " + QString(i % 7 == 0 ? "ENTREGAR NA PORTARIA" : "")});
  TListaNFCE &l = L();
  QTableWidget *g = l.DBGrid1;
  auto linhaDe = [&](int numero) {
    for (int i = 0; i < g->rowCount(); ++i)
      if (g->item(i, 0)->text() == QString::number(numero)) return i;
    return -1;
  };
  auto visivel = [&](int linha) {
    return linha >= 0 && g->viewport()->rect().contains(g->visualRect(g->model()->index(linha, 0)));
  };
  // A search as the cashier makes it: the text typed, the button clicked, then an arrow key on whatever has the
  // keyboard; what was seen before the arrow and after it.
  struct Visto {
    int linha = -1, depoisDaSeta = -1, numeroDepoisDaSeta = 0;
    bool emVista = false, destacada = false, foco = false;
  };
  auto buscar = [&](QDialog &d, QPushButton *botao, const QString &texto, Qt::Key seta) {
    Visto v;
    dialogs.QueueInput(texto);
    QTest::mouseClick(botao, Qt::LeftButton);
    v.linha = g->currentRow();
    v.emVista = visivel(v.linha);
    v.destacada = g->selectionModel()->isRowSelected(v.linha, {});
    v.foco = d.focusWidget() == g;
    if (QWidget *w = d.focusWidget()) QTest::keyClick(w, seta);
    v.depoisDaSeta = g->currentRow();
    v.numeroDepoisDaSeta = DM().Venda.FieldByName("NumNFCE").AsInteger();
    return v;
  };
  Visto numero, cliente, depoisDeSeis;
  bool seteVistoAntes = true, ultimaVistaAntes = true;
  QSize tamanho;
  QStringList cortados;
  int largura = 0, viewport = 0;
  bool statusVisto = false;
  std::pair<int, int> cheia, cheiaMaior;  // the columns' width and the grid's
  const QStringList kColunas = {"Núm. NFC-e", "Cliente", "Data", "TotalGeral", "FormaPGTO", "Status"};
  QueueModal([&](QDialog &d) {
    d.show();
    QCoreApplication::processEvents();
    tamanho = d.frameGeometry().size();
    d.resize(1280, 720);  // the size it opens with on a till's 1366×768 screen (the test screen is smaller)
    QCoreApplication::processEvents();
    // "Busca por Núm. NFE" 7: the list opens at its last sale, far below.
    seteVistoAntes = visivel(linhaDe(7));
    numero = buscar(d, l.Button4, "7", Qt::Key_Down);
    // "Busca por Cliente" from the top of the list: the last of the sales found, the arrows going up from it.
    g->scrollToTop();
    ultimaVistaAntes = visivel(g->rowCount() - 1);
    cliente = buscar(d, l.Button5, "CLIENTE", Qt::Key_Up);
    // A number searched while the grid holds six sales: the sixty come back and the grid goes down to the one found.
    dialogs.QueueInput("MARIA");
    QTest::mouseClick(l.Button5, Qt::LeftButton);
    const int seis = g->rowCount();
    depoisDeSeis = buscar(d, l.Button4, "50", Qt::Key_Down);
    depoisDeSeis.linha = seis == 6 ? depoisDeSeis.linha : -1;

    // Every cell reads whole in its column, measured as the grid draws its text.
    l.Button3Click();
    l.Atualizar();
    QCoreApplication::processEvents();
    const QFontMetrics fm = g->fontMetrics();
    const int margem = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
    for (int c = 0; c < g->columnCount(); ++c) {
      const QString titulo = g->horizontalHeaderItem(c)->text();
      // The free texts read whole up to a fifth of the grid.
      const bool livre = titulo == "Observacao" || titulo == "CFOP1";
      for (int i = 0; i < g->rowCount(); ++i) {
        const int precisa = fm.horizontalAdvance(g->item(i, c)->text()) + margem;
        if ((livre ? std::min(precisa, g->viewport()->width() / 5) : precisa) > g->columnWidth(c))
          cortados << titulo + ": " + g->item(i, c)->text();
      }
    }
    largura = g->horizontalHeader()->length();
    viewport = g->viewport()->width();
    const int status = static_cast<int>(kColunas.indexOf("Status"));
    statusVisto = g->columnViewportPosition(status) + g->columnWidth(status) <= viewport;

    // Short contents leave width over: the notes take it, at the window's size and after it is made wider.
    Executar("update Venda set Cliente = 'CONSUMIDOR', CFOP1 = '', Observacao = ''");
    l.Button3Click();
    l.Atualizar();
    QCoreApplication::processEvents();
    cheia = {g->horizontalHeader()->length(), g->viewport()->width()};
    d.resize(1340, 720);
    QCoreApplication::processEvents();
    cheiaMaior = {g->horizontalHeader()->length(), g->viewport()->width()};
    return int(QDialog::Accepted);
  });
  l.Mostrar();
  EXPECT_LE(tamanho.width(), 1366);
  EXPECT_LE(tamanho.height(), 768);

  EXPECT_FALSE(seteVistoAntes);
  EXPECT_FALSE(ultimaVistaAntes);
  struct Caso {
    const char *regra;
    const Visto &visto;
    int linha, depoisDaSeta, numeroDepoisDaSeta;
  };
  const Caso casos[] = {
      {"number 7 from the list's end", numero, linhaDe(7), linhaDe(7) + 1, 8},
      {"customer: the last of the 54 sales found", cliente, 53, 52, 59},
      {"number 50 after a search of six", depoisDeSeis, linhaDe(50), linhaDe(50) + 1, 51},
  };
  for (const Caso &c : casos) {
    EXPECT_EQ(c.visto.linha, c.linha) << c.regra;
    EXPECT_TRUE(c.visto.emVista) << c.regra << ": the sale found is in view";
    EXPECT_TRUE(c.visto.destacada) << c.regra;
    EXPECT_TRUE(c.visto.foco) << c.regra << ": the keyboard is in the grid";
    EXPECT_EQ(c.visto.depoisDaSeta, c.depoisDaSeta) << c.regra;
    EXPECT_EQ(c.visto.numeroDepoisDaSeta, c.numeroDepoisDaSeta) << c.regra << ": the arrow moves the sale with it";
  }

  EXPECT_TRUE(cortados.isEmpty()) << cortados.join("\n").toStdString();
  EXPECT_GE(largura, viewport) << "the columns fill the grid, no empty space beside them";
  EXPECT_TRUE(statusVisto) << "the columns up to the status are in view without scrolling";
  EXPECT_EQ(cheia.first, cheia.second);
  EXPECT_EQ(cheiaMaior.first, cheiaMaior.second);
  EXPECT_GT(cheiaMaior.second, cheia.second);
}

// A power cut in the sale's payment, and the till started again in its folder: before F7, the work list lists the
// sale, and its action over it records the document and prints nothing; F7 and F9 then receive the sale and print
// its one DANFCe.
// - cut while the document was at the authority: "Consultar" records the authorisation and says its protocol;
// - cut right after the number's claim: "Abertas" lists it, and "Gerar NFe" sends and records its document and says
//   that F7 finishes the sale.
TEST_F(ListaTest, TheListsActionAfterACutLeavesTheOneDanfceToThePayment) {
  struct Caso {
    const char *nome;
    TEtapaVenda corte;
    const char *botao;
    bool abertas;       // "Executar" over "Abertas" first
    int respostas;      // the questions and words the action asks
    const char *palavra;
    int envios, consultas;  // the authority's, the cut till's included; consultas -1: not counted
    bool semArquivo = false;  // the cut till's documents folder gone: the shop database's copy is consulted
  };
  const Caso casos[] = {
      {"Consultar", TEtapaVenda::evDocumentoEnviado, "btnConsultar", false, 2, "Protocolo da Receita: ", 1, 1},
      {"Consultar, its file gone", TEtapaVenda::evDocumentoEnviado, "btnConsultar", false, 2, "Protocolo da Receita: ",
       1, 1, true},
      {"Gerar NFe", TEtapaVenda::evNumeroReservado, "btnGerarNFE", true, 1,
       " foi emitida e o pagamento não foi finalizado: pressione F7", 1, -1},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // An authority of its own for each cut: each cut till's first sale has the same number, and so the same key.
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    const int enviosAntes = servidor->Count("enviNFe"), consultasAntes = servidor->Count("consSitNFe");
    std::string log;
    const std::optional<TCorte> corte = CortarNaEtapa(c.corte, dir.Path(), log);
    ASSERT_TRUE(corte) << log;
    const std::string pasta = corte->Pasta;
    const int codigo = corte->Codigo;
    const size_t impressosAntes = corte->Impressos;
    if (c.semArquivo) std::filesystem::remove_all(std::filesystem::path(pasta) / "Docs");
    const size_t impressos = relatorios.Pdfs.size();
    {
      const TNaPasta naPasta(pasta);
      const QString base = QString::fromStdString(pasta);
      TDM1 dm2(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, base + "/pdv.db"),
               "FILE NAME=" + base + "/Servidor.udl");
      TCaixaCompleto m(dm2);
      Iniciar(m, dialogs);
      ASSERT_EQ(m.CodigoVendaAtual(), codigo);
      auto um = [&](const QString &sql) { return dm2.Database.ExecuteScalar(sql, {codigo}).toString(); };
      bool listada = false;
      QString registrada;
      size_t impressosNaLista = 0;
      dialogs.ClearAsked();
      QueueModal([&](QDialog &d) {
        d.show();
        QApplication::processEvents();
        if (c.abertas) QTest::mouseClick(d.findChild<QPushButton *>("Label41"), Qt::LeftButton);
        listada = testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 0, "1");
        Ok(c.respostas);
        QTest::mouseClick(d.findChild<QPushButton *>(c.botao), Qt::LeftButton);
        registrada = um("select Status || '|' || NumNFCE || '|' || coalesce(Transmitido, '') from Venda "
                        "where Codigo =:PAR1");
        impressosNaLista = relatorios.Pdfs.size();
        return int(QDialog::Accepted);
      });
      m.PageControl2->setCurrentIndex(1);
      QTest::mouseClick(m.PageControl2->currentWidget()->findChild<QPushButton *>("But"), Qt::LeftButton);
      m.PageControl2->setCurrentIndex(0);
      EXPECT_TRUE(listada) << "the sale of this till, numbered and unpaid, is listed";
      EXPECT_EQ(registrada, "NFCE ENVIADA|1|") << Mensagens().join("\n").toStdString();
      EXPECT_EQ(impressosNaLista, impressos) << "no DANFCe from the list";
      EXPECT_EQ(Mensagens().filter(c.palavra).size(), 1) << Mensagens().join("\n").toStdString();

      QueueModal(F9NaJanela(dialogs));  // the receipt question
      QTest::keyClick(&m, Qt::Key_F7);
      SetNFCe(nullptr);
      EXPECT_EQ(um("select Status || '|' || NumNFCE || '|' || Transmitido from Venda where Codigo =:PAR1"),
                "NFCE ENVIADA|1|Não")
          << Mensagens().join("\n").toStdString();
      EXPECT_EQ(um("select sum(Valor) from pagamentos where NumVenda =:PAR1"), "5.5");
    }
    EXPECT_EQ(servidor->Count("enviNFe") - enviosAntes, c.envios);
    if (c.consultas >= 0) {
      EXPECT_EQ(servidor->Count("consSitNFe") - consultasAntes, c.consultas);
    }
    EXPECT_EQ(int(impressosAntes + relatorios.Pdfs.size() - impressos), 1) << "one DANFCe, the payment's";
    std::filesystem::remove_all(pasta);
  }
}

// A till cut after its send, the authority holding nothing of that document (its send never reached it): the list's
// "Consultar" finds nothing and the number's document is no longer one the authority may hold, so the sale's window
// takes another payment and F9 builds the document anew declaring it, sent once.
TEST_F(ListaTest, ConsultarThatFindsNothingLetsTheSaleBePaidAnotherWay) {
  std::string log;
  const std::optional<TCorte> corte = CortarNaEtapa(TEtapaVenda::evDocumentoEnviado, dir.Path(), log);
  ASSERT_TRUE(corte) << log;
  const std::string pasta = corte->Pasta;
  const int codigo = corte->Codigo;
  {
    const TNaPasta naPasta(pasta);
    // An authority that never took it, the cut till's services pointing at it.
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    const QString base = QString::fromStdString(pasta);
    TDM1 dm2(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, base + "/pdv.db"),
             "FILE NAME=" + base + "/Servidor.udl");
    TCaixaCompleto m(dm2);
    Iniciar(m, dialogs);
    ASSERT_EQ(m.CodigoVendaAtual(), codigo);
    auto um = [&](const QString &sql) { return dm2.Database.ExecuteScalar(sql, {codigo}).toString().toStdString(); };
    dialogs.ClearAsked();
    dialogs.SetOnUnscripted([](const QString &) {});  // what the fiscal screen's own consultation shows
    QueueModal([&](QDialog &d) {
      d.show();
      QApplication::processEvents();
      EXPECT_TRUE(testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 0, "1"));
      Ok();  // "Você realmente deseja CONSULTAR essa nota?"
      QTest::mouseClick(d.findChild<QPushButton *>("btnConsultar"), Qt::LeftButton);
      return int(QDialog::Accepted);
    });
    m.PageControl2->setCurrentIndex(1);
    QTest::mouseClick(m.PageControl2->currentWidget()->findChild<QPushButton *>("But"), Qt::LeftButton);
    m.PageControl2->setCurrentIndex(0);
    dialogs.SetOnUnscripted(nullptr);
    ASSERT_GE(servidor->Count("consSitNFe"), 1) << "asked by its key";
    EXPECT_EQ(servidor->Count("enviNFe"), 0);
    EXPECT_EQ(um("select coalesce(ChaveNFE, '') || '|' || coalesce(Transmitido, '') from Venda where Codigo =:PAR1"), "|");

    QString recusa;
    QueueModal([&](QDialog &d) {
      auto &w = static_cast<TFrmTrocoBase &>(d);
      w.show();
      QApplication::processEvents();
      dialogs.ClearAsked();
      for (const auto &[forma, valor] : {std::pair{QString("DINHEIRO"), QString("0")},
                                         std::pair{QString("CARTÃO DE DÉBITO"), QString("5,50")}}) {
        QWidget *editor = DigitarValor(w, forma, valor);
        if (!editor) return int(QDialog::Rejected);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
      }
      recusa = Mensagens().join("\n");
      dialogs.QueueAnswer(1);  // the receipt question
      QTest::keyClick(&w, Qt::Key_F9);
      return w.result();
    });
    QTest::keyClick(&m, Qt::Key_F7);
    SetNFCe(nullptr);
    EXPECT_EQ(recusa, "") << "no payment declared any more";
    EXPECT_EQ(um("select Status || '|' || Transmitido from Venda where Codigo =:PAR1"), "NFCE ENVIADA|Não")
        << Mensagens().join("\n").toStdString();
    EXPECT_EQ(um("select group_concat(FormaPGTO || ' ' || Valor) from pagamentos where NumVenda =:PAR1 and Valor <> 0"),
              "CARTÃO DE DÉBITO 5.5");
  }
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  ASSERT_FALSE(servidor->Requests().empty());
  EXPECT_EQ(GrupoPag(servidor->Requests().back().Body),
            "<pag><detPag><tPag>04</tPag><vPag>5.50</vPag><card><tpIntegra>2</tpIntegra></card></detPag>");
  std::filesystem::remove_all(pasta);
}

TEST_F(ListaTest, ImportNfceNeedsAnOpenTillAndTheRight) {
  int abertas = 0;
  Menu().AbrirImportaNFCe = [&] { ++abertas; };
  Executar("update AberturaCaixa set Status = 'Fechado'");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  Ok();
  Menu().ButClick();
  ASSERT_FALSE(Mensagens().isEmpty());
  EXPECT_EQ(Mensagens().back(), "Caixa não aberto");
  EXPECT_EQ(abertas, 0);

  Executar("update AberturaCaixa set Status = 'Aberto'");
  TDM1::Reopen(DM().TabAberturaCaixa, "Select * from AberturaCaixa");
  Executar("insert into Cad_usu (Usuario, Senha, ExcluirLimpar) values ('CAIXA', '123', 'Não')");
  Menu().DefinirOperador("CAIXA", "CAIXA", "MATRIZ");
  Ok(2);
  QueueModal(Senha("CAIXA", "123"));
  Menu().ButClick();
  EXPECT_EQ(abertas, 0);
  EXPECT_EQ(Mensagens().back(), "Senha incorreta ou usuário não tem permissão de sangria.");
  EXPECT_TRUE(Mensagens().contains("Você não tem permissão. Solicite a senha de um administrador"));

  Ok();
  QueueModal(Senha("ADMIN", adminSenha));
  Menu().ButClick();
  EXPECT_EQ(abertas, 1) << "an administrator's password opens the list";

  Menu().DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
  Menu().ButClick();
  EXPECT_EQ(abertas, 2);
}

TEST_F(ListaTest, ShownModallyWithTodaysSalesAndAScreenshot) {
  Executar("delete from Venda");
  Venda("MARIA DA SILVA", "NFCE ENVIADA", 101);
  Venda("JOSÉ PEREIRA", "NFCE FATURADA", 0);
  Venda("ANA SOUZA", "Efetuada", 0);
  Executar("update parametro set MontarNFE = 'Sim'");
  TListaNFCE &l = L();
  QStringList vistos;
  QueueModal([&](QDialog &d) {
    EXPECT_EQ(d.windowTitle(), "GERAR NFC-E (MOD. 65)");
    d.resize(1280, 860);
    d.show();
    QTest::qWait(50);
    for (int i = 0; i < l.DBGrid1->rowCount(); ++i) vistos << l.DBGrid1->item(i, 1)->text();
    std::filesystem::create_directories(testsupport::ArtifactDir());
    d.grab().save(QString::fromStdString((testsupport::ArtifactDir() / "nfce_lista.png").string()));
    return int(QDialog::Accepted);
  });
  l.Mostrar();
  EXPECT_EQ(vistos, QStringList({"MARIA DA SILVA", "JOSÉ PEREIRA", "ANA SOUZA"}))
      << "Desfazer filtro on activation: today's sales with a customer";
  EXPECT_EQ(Um("select MontarNFE from parametro"), "Não");
  EXPECT_FALSE(l.isVisible());
  EXPECT_TRUE(std::filesystem::exists(testsupport::ArtifactDir() / "nfce_lista.png"));
}

}  // namespace

namespace {

// "Não" to the desktop client: the fiscal screen sends over SMTP and the list says how it went.
TEST_F(ListaTest, SmtpSendingSaysSentOrProblems) {
  SmtpServer smtp(SmtpServerOptions{});
  Executar("update Cli_fornec set Email = 'cliente@exemplo.com.br' where Nome = 'CONSUMIDOR'");
  EscreverConfiguracao({"[Email]", "Host=127.0.0.1", "[Email]", "Port=" + QString::fromStdString(smtp.PortText()),
                        "[Email]", "User=loja@exemplo.com.br", "[Email]", "Assunto=Sua NFC-e"});
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  const QString arquivo = Lista().Lblocal->text();
  ASSERT_NE(arquivo, TFrmImportaNFCE::SemArquivo);
  TDM1::Reopen(DM().CadCliFornec, "Select * from Cli_fornec where Nome = 'CONSUMIDOR'");
  dialogs.QueueAnswer(DialogResult::No);
  dialogs.QueueInput("cliente@exemplo.com.br");
  Ok();
  L().btnEnviarEmailClick();
  EXPECT_EQ(Mensagens().back(), "E-mail enviado");
  ASSERT_EQ(smtp.Messages().size(), 1u);
  EXPECT_EQ(smtp.Messages()[0].To, std::vector<std::string>{"cliente@exemplo.com.br"});

  // A mail server that cannot be reached.
  EscreverConfiguracao({"[Email]", "Host=127.0.0.1", "[Email]", "Port=1", "[Email]", "User=loja@exemplo.com.br"});
  Lista().NovaFormNFCE();
  Lista().Lblocal->setText(arquivo);
  dialogs.QueueAnswer(DialogResult::No);
  dialogs.QueueInput("cliente@exemplo.com.br");
  Ok();
  L().btnEnviarEmailClick();
  EXPECT_EQ(Mensagens().back(), "Problemas ao enviar E-mail");
  EXPECT_EQ(smtp.Messages().size(), 1u);
}

}  // namespace

namespace {

TEST_F(ListaTest, ImportNfceOpensTheProgramsWorkList) {
  LigarNFCeAoMenu(Menu());
  QString titulo;
  int grade = -1;
  QueueModal([&](QDialog &d) {
    titulo = d.windowTitle();
    auto *g = d.findChild<QTableWidget *>("DBGrid1");
    grade = g ? g->columnCount() : -1;
    return int(QDialog::Accepted);
  });
  Menu().ButClick();
  EXPECT_EQ(titulo, "GERAR NFC-E (MOD. 65)");
  EXPECT_EQ(grade, 11);
  ASSERT_NE(FrmImportaNFCE, nullptr);
  EXPECT_FALSE(FrmImportaNFCE->isVisible()) << "hidden again for the payment screens";
}

}  // namespace

namespace {

// The sale screen whose sale operations are real, with the program's work list behind "Import. NFCE".
class ListaNaVendaTest : public SaleTest {
 protected:
  ListaNaVendaTest() {
    SetImpressao(&impressao);
    // Cash with no fiscal code: the payment ends without an NFC-e.
    Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
  }
  ~ListaNaVendaTest() override {
    SetNFCe(nullptr);
    SetImpressao(nullptr);
  }
  TImpressaoGravada impressao;
};

// Codes typed while an item's write waits for the other till's lock are kept: the wait takes no keyboard, and the
// keys the window system queued meanwhile reach the code field, in order, once the write lands.
TEST_F(ListaNaVendaTest, CodigosDigitadosEnquantoOOutroCaixaPrendeOBancoEntramTodosEmOrdem) {
  Produto("ARROZ", "", "92", "1.00");
  Produto("FEIJAO", "", "93", "2.00");
  Produto("CAFE", "", "910", "3.00");
  Vender();
  TSaleMenu &m = Tela();
  LigarNFCeAoMenu(m);
  m.CHLeitor->setChecked(false);  // a code, Enter, its quantity, Enter
  QApplication::processEvents();
  ASSERT_EQ(QGuiApplication::focusWindow(), m.windowHandle()) << "the sale screen has the keyboard";
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  outro.BeginTransDrawCode("NFCEletr", "Numero");
  // Typed while the wait shows: the window system queues them for the window that has the keyboard then.
  QWindow *teclado = nullptr;
  TAoPintarAEspera aoEsperar([&](QLabel &) {
    if (!outro.InTransaction()) return;
    teclado = QGuiApplication::focusWindow();
    for (const QChar c : QStringLiteral("93\r\r910\r\r")) {
      if (!teclado) break;
      const int tecla = c == '\r' ? int(Qt::Key_Return) : Qt::Key_0 + c.digitValue();
      QCoreApplication::postEvent(teclado, new QKeyEvent(QEvent::KeyPress, tecla, Qt::NoModifier, c));
      QCoreApplication::postEvent(teclado, new QKeyEvent(QEvent::KeyRelease, tecla, Qt::NoModifier, c));
    }
    outro.RollbackTrans();
  });
  QTest::keyClicks(m.DBEdit6, "92");
  QTest::keyClick(m.DBEdit6, Qt::Key_Return);
  QTest::keyClick(m.focusWidget(), Qt::Key_Return);
  QApplication::processEvents();  // what was typed during the wait
  EXPECT_GT(aoEsperar.Pinturas, 0) << "the wait is on screen";
  EXPECT_EQ(teclado, m.windowHandle()) << "the wait took no keyboard";
  EXPECT_EQ(Linhas("select Descricao from VendaDados where CodigoVenda = " + QString::number(Venda()) +
                   " order by CodigoItem"),
            (QStringList{"ARROZ", "FEIJAO", "CAFE"}));
}

TEST_F(ListaNaVendaTest, ASaleClickedInTheWorkListLeavesTheSaleBeingRungUpToBePaid) {
  Produto("REFRIGERANTE", "7891000100103", "55", "5.50");
  Vender();
  TSaleMenu &m = Tela();
  LigarNFCeAoMenu(m);
  const int venda = Venda();
  Digitar("55");
  Executar("insert into Venda (Data, Cliente, Status, NumNFCE, TotalGeral) values (:PAR1, 'MARIA', "
           "'NFCE ENVIADA', 7, 10)",
           {QDateTime::currentDateTime()});
  bool clicada = false;
  QueueModal([&](QDialog &d) {
    d.show();
    clicada = testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 1, "MARIA");
    return int(QDialog::Accepted);
  });
  m.PageControl2->setCurrentIndex(1);
  auto *botao = m.PageControl2->currentWidget()->findChild<QPushButton *>("But");
  ASSERT_NE(botao, nullptr);
  QTest::mouseClick(botao, Qt::LeftButton);
  EXPECT_TRUE(clicada) << "the issued sale listed and clicked";

  m.PageControl2->setCurrentIndex(0);
  EXPECT_EQ(Venda(), venda);
  EXPECT_EQ(m.DBGrid1->rowCount(), 1) << "its item on screen";
  Digitar("55");
  EXPECT_EQ(Venda(), venda) << "the next code joins the sale";
  ReceberComF7(venda);
  const QString codigo = QString::number(venda);
  EXPECT_EQ(Linhas("select Status from Venda where Codigo = " + codigo), QStringList{"Efetuada"});
  EXPECT_EQ(Linhas("select count(*) from pagamentos where NumVenda = " + codigo), QStringList{"7"});
  EXPECT_EQ(Linhas("select Descricao from VendaDados where CodigoVenda = " + codigo),
            (QStringList{"REFRIGERANTE", "REFRIGERANTE"}));

  // Paid through the payment screen: that sale, with its own items and payment.
  m.ChTroca->setChecked(true);  // no exchange slip asked for
  TFrmTroco pagamento(m);
  PagarNaTela(pagamento, "DINHEIRO", "11,00");
  EXPECT_FALSE(pagamento.isVisible()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas("select Status, Transmitido from Venda where Codigo = " + codigo), QStringList{"Faturada|Não"});
  EXPECT_EQ(Linhas("select FormaPGTO, Valor from pagamentos where Valor > 0 and NumVenda = " + codigo),
            QStringList{"DINHEIRO|11"});
  EXPECT_EQ(Linhas("select Descricao from VendaDados where CodigoVenda = " + codigo),
            (QStringList{"REFRIGERANTE", "REFRIGERANTE"}));
  EXPECT_EQ(Linhas("select Status from Venda where Cliente = 'MARIA'"), QStringList{"NFCE ENVIADA"});
}

}  // namespace
