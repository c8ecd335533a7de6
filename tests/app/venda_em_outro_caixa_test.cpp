// A sale held by another till's open payment window: every road of this till's sale screen writes nothing to it
// and says so, and the other till then receives the sale its window showed. So too when the other till's change lands
// between a road's check and its write.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

#include "app/frm_busca_cliente.h"
#include "app/frm_consulta_preco.h"
#include "app/frm_escolha_prod_venda.h"
#include "app/frm_prevenda.h"
#include "app/frm_transfere.h"
#include "app/mesas_page.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/payment_fixture.h"
#include "platform/db/connection.h"
#include "platform/program_files.h"
#include "item_windows_fixture.h"

namespace {

// The till at the other counter, on the shop's database with a till of its own, and its payment window.
struct TOutroCaixa {
  TDM1 dm;
  TMenuPagamento menu{dm};
  std::unique_ptr<TFrmTroco> janela;
  explicit TOutroCaixa(const QString &link) : dm(link) {
    DefinirCaixaDaConexao(dm.Database, {"0b0b0b0b", "CAIXA2", "/pdv/caixa2"});
    menu.DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
    dm.AbrirCaixasAbertos();
    menu.ChTroca->setChecked(true);
  }
  ~TOutroCaixa() {
    janela.reset();
    EsquecerCaixaDaConexao(dm.Database);
  }
  // Its payment window shown on sale `codigo`, which takes the sale, and the 5,50 typed on DINHEIRO.
  void Receber(int codigo) {
    TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    dm.AbrirPagamentosDaVenda(codigo);
    janela = std::make_unique<TFrmTroco>(menu);
    janela->show();
    QApplication::processEvents();
    QWidget *editor = DigitarValor(*janela, "DINHEIRO", "5,50");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
  }
  // "Somar" and F4.
  void Finalizar() {
    QTest::mouseClick(janela->BitBtn2, Qt::LeftButton);
    QTest::keyClick(janela.get(), Qt::Key_F4);
    QApplication::processEvents();
  }
};

// A write of the other till begun on its own connection and left open: this till's reads still see the sale as it
// was, and this till's next write waits for the lock it holds. It commits in that wait, so it lands after this till's
// check and before its write; `retrato` reads, on the other till's connection, what it left.
class TEscritaEmCurso {
 public:
  TEscritaEmCurso(TADOConnection &outro, std::function<QStringList()> retrato) : outro_(outro) {
    TADOConnection::SetLockWaitWatcher([this, retrato = std::move(retrato)](bool esperando) {
      if (!esperando || !outro_.InTransaction()) return;
      outro_.CommitTrans();
      Deixada = retrato();
    });
  }
  ~TEscritaEmCurso() {
    TADOConnection::SetLockWaitWatcher(nullptr);
    if (outro_.InTransaction()) outro_.RollbackTrans();
  }
  void Comecar(const std::function<void()> &escrita) {
    outro_.BeginTrans();
    escrita();
  }
  QStringList Deixada;  // empty while the write never met one of this till's

 private:
  TADOConnection &outro_;
};

class VendaEmOutroCaixaTest : public ItemWindowsTest {
 protected:
  VendaEmOutroCaixaTest() {
    SetImpressao(&impressao);
    // Cash without a fiscal code: the other till's payment issues no NFC-e.
    Executar("update TabFormas set Desconsiderar = '00' where FormaPGTO = 'DINHEIRO'");
    Executar("insert into CadCFOP (Codigo, CFOP, Financeiro) values ('5102', 'Venda', 'SIM')");
    CreateFlag("MP.txt");  // the item changes of the menu (Alt+P) are on
  }
  ~VendaEmOutroCaixaTest() override { SetImpressao(nullptr); }
  // What a write to sale `v` would change: its row, its items and its payment rows.
  QStringList Tudo(int v) { return Tudo(DM().Database, v); }
  static QStringList Tudo(TADOConnection &db, int v) {
    const QString c = QString::number(v);
    return LinhasEm(db, "select * from Venda where Codigo = " + c) +
           LinhasEm(db, "select * from VendaDados where CodigoVenda = " + c + " order by CodigoItem") +
           LinhasEm(db, "select * from pagamentos where NumVenda = " + c + " order by ID");
  }
  std::string Um(const QString &sql) { return Linhas(sql).join(",").toStdString(); }
  QPushButton *Botao(const char *nome) {
    auto *b = Tela().findChild<QPushButton *>(nome);
    EXPECT_NE(b, nullptr) << nome;
    return b;
  }
  void NaPaginaMesas() {
    TSaleMenu &m = Tela();
    m.PageControl2->setCurrentIndex(0);
    m.PageControl2->setCurrentWidget(m.PaginaMesas);
  }
  TImpressaoGravada impressao;
};

// Till B's payment window is open on the sale (its hold taken by the showing) while till A, which has the sale on
// screen or in a list, takes each of its roads: nothing of A's lands, A reads that the sale is being received on
// the other till, and B's F4 then receives the 5,50 of items and of cash its window showed.
TEST_F(VendaEmOutroCaixaTest, EveryRoadOfThisTillLeavesASaleAnotherTillIsReceiving) {
  enum TTipo { Propria, Mesa, PreVenda };
  struct Caso {
    const char *nome;
    TTipo tipo;
    // Till A's road; `reter` shows B's window on the sale, at the moment the road is meant to meet it.
    std::function<void(const std::function<void()> &reter)> estrada;
  } casos[] = {
      {"F7", Propria,
       [&](auto reter) {
         reter();
         dialogs.QueueAnswer(DialogResult::No);  // the administrator's release is not asked for
         QTest::keyClick(&Tela(), Qt::Key_F7);
         EXPECT_TRUE(Tela().Chamadas.isEmpty()) << "no payment window";
       }},
      {"an item typed", Propria,
       [&](auto reter) {
         reter();
         Ok();
         Digitar("1");
       }},
      {"F2", Propria,
       [&](auto reter) {
         reter();
         Ok();
         QTest::keyClick(&Tela(), Qt::Key_F2);
       }},
      {"the quantity (Alt+P)", Propria,
       [&](auto reter) {
         reter();
         Ok();
         QTest::keyClick(Tela().DBEdit6, Qt::Key_P, Qt::AltModifier);
       }},
      {"a discount typed while B takes the sale", Propria,
       [&](auto reter) {
         Tela().AbrirDesconto = [&](bool) {
           TFrmDesconto janela(Tela());
           janela.show();
           reter();
           Ok();
           janela.DBEdit2->setFocus();
           janela.DBEdit2->selectAll();
           QTest::keyClicks(janela.DBEdit2, "1,00");
           QTest::mouseClick(janela.OKBtn, Qt::LeftButton);
         };
         QTest::keyClick(Tela().DBEdit6, Qt::Key_D, Qt::ControlModifier);
       }},
      {"its payment window", Propria,
       [&](auto reter) {
         reter();
         Ok();
         TFrmTroco janela(Tela());
         janela.show();
         QApplication::processEvents();
         EXPECT_FALSE(janela.isVisible());
       }},
      {"F5", Propria,
       [&](auto reter) {
         reter();
         Ok();
         QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
       }},
      {"F10", Propria,
       [&](auto reter) {
         reter();
         Ok();
         QTest::keyClick(&Tela(), Qt::Key_F10);
       }},
      {"Ctrl+M", Propria,
       [&](auto reter) {
         reter();
         Ok();                         // "Você deseja mesmo registrar essa venda como mesa?"
         dialogs.QueueInput("12");     // the table's number
         dialogs.QueueInput("JOAO");   // the customer
         Ok();
         QTest::keyClick(Tela().DBEdit6, Qt::Key_M, Qt::ControlModifier);
       }},
      {"Excluir mesa", Mesa,
       [&](auto reter) {
         NaPaginaMesas();
         reter();
         Ok(2);  // "Deseja excluir a mesa 9 …?", and the refusal
         QTest::mouseClick(Tela().PaginaMesas->SpeedDeletarMesa, Qt::LeftButton);
       }},
      {"the transfer", Mesa,
       [&](auto reter) {
         reter();
         Ok();
         QueueModal([](QDialog &d) {
           auto &j = dynamic_cast<TFrmtransfere &>(d);
           j.show();
           EXPECT_EQ(j.Grade->count(), 1);
           j.SP1->setValue(19);
           QTest::mouseClick(j.Button1, Qt::LeftButton);
           j.reject();
           return j.result();
         });
         NaPaginaMesas();
         QTest::mouseClick(Tela().PaginaMesas->Speedtransfer, Qt::LeftButton);
       }},
      {"the pre-sale import", PreVenda,
       [&](auto reter) {
         reter();
         Ok();
         QueueModal([](QDialog &d) {
           auto &p = static_cast<TFrmPrevenda &>(d);
           p.show();
           EXPECT_EQ(p.DBGrid1->rowCount(), 1);
           p.DBGrid1->setCurrentCell(0, 0);
           QTest::mouseClick(p.Button1, Qt::LeftButton);
           p.reject();
           return p.result();
         });
         Tela().PageControl2->setCurrentIndex(1);
         QTest::mouseClick(Botao("ButPrevenda"), Qt::LeftButton);
         Tela().PageControl2->setCurrentIndex(0);
       }},
      {"the pre-sale purge", PreVenda,
       [&](auto reter) {
         reter();
         QueueModal([this](QDialog &d) {
           auto &p = static_cast<TFrmPrevenda &>(d);
           p.show();
           Ok(2);  // "Essa ação excluirá TODAS AS VENDAS EM RASCUNHO…", and the one that stayed
           QTest::mouseClick(p.Button3, Qt::LeftButton);
           return p.result();
         });
         Tela().PageControl2->setCurrentIndex(1);
         QTest::mouseClick(Botao("ButPrevenda"), Qt::LeftButton);
         Tela().PageControl2->setCurrentIndex(0);
       }},
  };
  Vender();
  TOutroCaixa b(Link());
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // The sale on A's screen: a soft drink of 5,50; a table or a pre-sale A leaves for a sale of its own.
    Digitar("1");
    const int v = Venda();
    ASSERT_EQ(Itens().join(",").toStdString(), "REFRIGERANTE LATA 350ML|1|5,5|5,5") << Mensagens().join("\n").toStdString();
    if (c.tipo == Mesa) Executar("update Venda set Status = 'Aberta', Mesa = '9', Valor5 = 9, Comanda = '9' where Codigo = :PAR1", {v});
    if (c.tipo == PreVenda) Executar("update Venda set Status = 'Rascunho' where Codigo = :PAR1", {v});
    if (c.tipo != Propria) QTest::keyClick(Tela().DBEdit6, Qt::Key_F5);
    ASSERT_EQ(Venda() == v, c.tipo == Propria);

    QStringList antes;
    auto reter = [&] {
      b.Receber(v);
      antes = Tudo(v);
    };
    dialogs.ClearAsked();
    Tela().Chamadas.clear();
    c.estrada(reter);
    Tela().PageControl2->setCurrentIndex(0);  // back to the sale page
    ASSERT_FALSE(antes.isEmpty()) << "the other till never took the sale";
    EXPECT_EQ(Tudo(v), antes) << "A wrote to the sale";
    const QString aviso = "A venda " + QString::number(v) +
                          " está sendo recebida em outro caixa (máquina CAIXA2, pasta /pdv/caixa2).";
    EXPECT_TRUE(Mensagens().filter(aviso).size() == 1) << Mensagens().join("\n").toStdString();

    b.Finalizar();
    EXPECT_FALSE(b.janela->isVisible()) << Mensagens().join("\n").toStdString();
    const QString c = QString::number(v);
    EXPECT_EQ(Um("select Transmitido, TotalGeral, coalesce(DescontoReal, 0) from Venda where Codigo = " + c),
              "Não|5,5|0");
    EXPECT_EQ(Um("select group_concat(Descricao || ' ' || ValorTotal) from VendaDados where CodigoVenda = " + c),
              "REFRIGERANTE LATA 350ML 5.5");
    EXPECT_EQ(Um("select group_concat(FormaPGTO || ' ' || Valor) from pagamentos where Valor <> 0 and NumVenda = " + c),
              "DINHEIRO 5.5");
    EXPECT_EQ(Um("select count(*) from VendaEmPagamento"), "0");
    b.janela.reset();
    // A goes on with a sale of its own.
    if (Venda() == v) Tela().AbrirNovaVenda();
    dialogs.ClearAsked();
  }
}

// A's F7 on a table that stops before its payment window opens (no items; the sale's write refused by the database)
// gives back the hold it took: B's item on that table then lands, and no hold is left.
TEST_F(VendaEmOutroCaixaTest, AnF7StoppedBeforeThePaymentWindowLeavesTheTableToTheOtherTill) {
  struct Caso {
    const char *nome;
    bool comItem;         // A rings a soft drink before F7
    const char *recusa;   // the database's refusal of A's stamp, when set
    const char *mensagem;  // what A's F7 says
  } casos[] = {
      {"no items", false, nullptr, "NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA"},
      {"the sale's write refused", true, "Venda bloqueada pelo escritório", "Venda bloqueada pelo escritório"},
  };
  Vender();
  TSegundoCaixa b(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  b.menu.CHLeitor->setChecked(true);
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    if (c.comItem) Digitar("1");
    const int v = Venda();
    const QString n = QString::number(v);
    Executar("update Venda set Status = 'Aberta', Mesa = '9', Valor5 = 9, Comanda = '9' where Codigo = :PAR1", {v});
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {v});
    Tela().SQL();
    if (c.recusa)
      Executar(QString("create trigger Recusa before update of Data on Venda begin select raise(abort, '%1'); end")
                   .arg(QString::fromUtf8(c.recusa)));
    dialogs.ClearAsked();
    Tela().Chamadas.clear();
    Ok();
    QTest::keyClick(&Tela(), Qt::Key_F7);
    if (c.recusa) Executar("drop trigger Recusa");
    ASSERT_EQ(Mensagens().size(), 1);
    EXPECT_TRUE(Mensagens()[0].contains(QString::fromUtf8(c.mensagem))) << Mensagens()[0].toStdString();
    EXPECT_TRUE(Tela().Chamadas.isEmpty()) << "no payment window";
    EXPECT_EQ(Um("select count(*) from VendaEmPagamento"), "0");

    // B, at the other counter, rings its customer's soft drink on the table.
    dialogs.ClearAsked();
    b.Abrir(v);
    QTest::keyClicks(b.menu.DBEdit6, "1");
    QTest::keyClick(b.menu.DBEdit6, Qt::Key_Return);
    EXPECT_EQ(Mensagens().join("\n").toStdString(), "");
    EXPECT_EQ(Um("select count(*) from VendaDados where CodigoVenda = " + n), c.comItem ? "2" : "1");
    Tela().AbrirNovaVenda();
  }
}

// While B's window is open on a sale that holds its NFC-e number, every road of A over it says that B is receiving
// it (the hold's words), not that its own F7 would finish it, and writes nothing.
TEST_F(VendaEmOutroCaixaTest, ANumberedSaleAnotherTillIsReceivingIsRefusedInTheHoldsWords) {
  struct Caso {
    const char *nome;
    std::function<void()> estrada;
  } casos[] = {
      {"a code typed", [&] { Digitar("1"); }},
      {"F2", [&] { QTest::keyClick(&Tela(), Qt::Key_F2); }},
      {"Ctrl+D",
       [&] {
         Tela().AbrirDesconto = [](bool) { ADD_FAILURE() << "the discount window opened"; };
         QTest::keyClick(Tela().DBEdit6, Qt::Key_D, Qt::ControlModifier);
       }},
      {"F5", [&] { QTest::keyClick(Tela().DBEdit6, Qt::Key_F5); }},
  };
  Vender();
  Digitar("1");
  const int v = Venda();
  Executar("update Venda set NumNFCE = 8 where Codigo = :PAR1", {v});
  TOutroCaixa b(Link());
  b.Receber(v);
  const QStringList antes = Tudo(v);
  const QString aviso = "A venda " + QString::number(v) +
                        " está sendo recebida em outro caixa (máquina CAIXA2, pasta /pdv/caixa2).";
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.ClearAsked();
    Ok();
    c.estrada();
    EXPECT_EQ(Mensagens().join("\n").toStdString(), aviso.toStdString());
    EXPECT_EQ(Tudo(v), antes) << "A wrote to the sale";
    EXPECT_EQ(Venda(), v);
  }
}

// Two sales this till holds with their NFC-e and no payment, one on screen: once that one is paid, the idle window
// stands over the other, given back on screen, instead of over a new sale.
TEST_F(VendaEmOutroCaixaTest, OncePaidTheNextSaleThisTillHoldsWithItsNFCeComesBackOnScreen) {
  Vender();
  TSaleMenu &m = Tela();
  const QString eu = CaixaDaConexao(DM().Database).Chave;
  auto comNota = [&](int numero) {
    Digitar("1");
    const int v = Venda();
    Executar("update Venda set Status = 'NFCE ENVIADA', NumNFCE = :PAR1 where Codigo = :PAR2", {numero, v});
    Executar("insert into VendaEmPagamento (CodigoVenda, Caixa, Maquina, Pasta, Desde) values (:PAR1, :PAR2, "
             "'CAIXA', '/pdv', :PAR3)",
             {v, eu, QDateTime::currentDateTime().addSecs(numero - 100)});
    return v;
  };
  const int outra = comNota(41);
  m.AbrirNovaVenda();
  const int naTela = comNota(42);
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {naTela});
  m.SQL();

  m.ComTelaFundo = true;
  QString convite;
  QueueModal([&convite](QDialog &d) {
    d.show();
    QCoreApplication::processEvents();
    if (auto *l = d.findChild<QLabel *>("Label1")) convite = l->text();
    QTest::keyClick(&d, Qt::Key_Escape);
    return d.result();
  });
  m.ChTroca->setChecked(true);                 // no exchange slip asked for
  dialogs.QueueAnswer(DialogResult::Cancel);  // "Deseja imprimir a segunda ficha?"
  TFrmTroco janela(m);
  PagarNaTela(janela, "DINHEIRO", "5,50");
  EXPECT_FALSE(janela.isVisible()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas("select Transmitido from Venda where Codigo = " + QString::number(naTela)), QStringList{"Não"});
  EXPECT_EQ(Venda(), outra);
  EXPECT_EQ(m.VendaNaTela(), outra);
  EXPECT_TRUE(convite.startsWith("Venda " + QString::number(outra) + " retomada: a NFC-e nº 41 foi emitida"))
      << convite.toStdString();
  EXPECT_EQ(Itens(), QStringList{"REFRIGERANTE LATA 350ML|1|5,5|5,5"});
}

// The other till takes the sale, draws its NFC-e number or receives it after a road of this till checked the sale and
// before that road's write: the item typed, the price look-up's and the product choice's items and the customer
// search's salesperson write nothing, and the cashier reads why.
TEST_F(VendaEmOutroCaixaTest, AChangeOfTheOtherTillBetweenARoadsCheckAndItsWriteLeavesNothingWritten) {
  Executar("insert into Cad_func (Nome, Comissao, codigobarras) values ('PEDRO VENDEDOR', 3, '777')");
  Vender();
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  DefinirCaixaDaConexao(outro, {"0b0b0b0b", "CAIXA2", "/pdv/caixa2"});
  int numero = 0;
  const struct {
    const char *nome;
    std::function<void(int)> escrita;
    const char *aviso;  // %1: the sale
  } mudancas[] = {
      {"the other till's F7 takes it",
       [&](int v) {
         outro.Execute("update Venda set Status = Status where Codigo = :PAR1", {v});
         ASSERT_TRUE(ReterNaTransacao(outro, v));
       },
       "A venda %1 está sendo recebida em outro caixa (máquina CAIXA2, pasta /pdv/caixa2)."},
      {"a till that takes no hold draws its NFC-e number",
       [&](int v) { outro.Execute("update Venda set NumNFCE = :PAR1 where Codigo = :PAR2", {++numero, v}); },
       "A venda %1 foi alterada em outro caixa."},
      {"the other till receives it",
       [&](int v) {
         outro.Execute("update Venda set Status = 'Faturada', Transmitido = 'Não' where Codigo = :PAR1", {v});
       },
       "A venda %1 foi recebida em outro caixa."},
  };
  // This till's road; `comecar` begins the other till's write at the moment it is meant to meet the road.
  const struct {
    const char *nome;
    std::function<void(const std::function<void()> &comecar)> passos;
  } estradas[] = {
      {"an item typed",
       [&](auto comecar) {
         comecar();
         Digitar("1");
       }},
      {"the price look-up's item",
       [&](auto comecar) {
         QueueModal([this, comecar](QDialog &d) {
           auto &j = dynamic_cast<TFrmConsultaPreco &>(d);
           j.show();
           QTest::keyClicks(j.DBEdit6, "REFRIGERANTE");
           QTest::keyClick(j.DBEdit6, Qt::Key_Return);
           EXPECT_EQ(j.DBText1->text(), "REFRIGERANTE LATA 350ML");
           comecar();
           QueueModal(Quantidade("1"));
           QTest::keyClick(j.DBGrid1, Qt::Key_Return);
           if (j.isVisible()) QTest::keyClick(j.DBGrid1, Qt::Key_Escape);
           return j.result();
         });
         QTest::keyClick(Tela().DBEdit6, Qt::Key_E, Qt::ControlModifier);
       }},
      {"the product choice's item",
       [&](auto comecar) {
         QueueModal([this, comecar](QDialog &d) {
           auto &j = dynamic_cast<TFrmEscolhaProdVenda &>(d);
           j.show();
           QTest::keyClicks(j.Edit1, "REFRIGERANTE");
           EXPECT_EQ(j.DBGrid1->model()->index(0, 0).data().toString(), "REFRIGERANTE LATA 350ML");
           comecar();
           QueueModal(Quantidade("1"));
           QTest::keyClick(j.DBGrid1, Qt::Key_Return);
           if (j.isVisible()) QTest::keyClick(j.Edit1, Qt::Key_Escape);
           return j.result();
         });
         QTest::keyClick(Tela().DBEdit6, Qt::Key_F6);
       }},
      {"the customer search's salesperson",
       [&](auto comecar) {
         NaBuscaDeClientes([comecar](TFrmBuscaClienteVendas &b) {
           comecar();
           QTest::keyClicks(b.EDTBuscaVendedor, "777");
           QTest::keyClick(b.EDTBuscaVendedor, Qt::Key_Return);
           b.reject();
         });
         QTest::keyClick(Tela().DBEdit6, Qt::Key_F11);
       }},
  };
  for (const auto &e : estradas)
    for (const auto &m : mudancas) {
      SCOPED_TRACE(std::string(e.nome) + ", " + m.nome);
      Digitar("1");
      const int v = Venda();
      ASSERT_EQ(Itens().join(",").toStdString(), "REFRIGERANTE LATA 350ML|1|5,5|5,5");
      dialogs.ClearAsked();
      Ok();  // the refusal
      {
        TEscritaEmCurso escrita(outro, [&] { return Tudo(outro, v); });
        e.passos([&] { escrita.Comecar([&] { m.escrita(v); }); });
        ASSERT_FALSE(escrita.Deixada.isEmpty()) << "the other till's write met no write of this till";
        EXPECT_EQ(Tudo(v).join("\n").toStdString(), escrita.Deixada.join("\n").toStdString())
            << "this till wrote over it";
      }
      EXPECT_EQ(Mensagens().join("\n").toStdString(), QString(m.aviso).arg(v).toStdString());
      Executar("delete from VendaEmPagamento");
      Tela().AbrirNovaVenda();
      ASSERT_NE(Venda(), v);
    }
  EsquecerCaixaDaConexao(outro);
}

}  // namespace
