// The issuing run against the SEFAZ stand-in: authorised, rejected then contingency, service down, busy refusal,
// bookkeeping failures after authorisation, preparation and builder rules.
#include <QApplication>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <optional>
#include <fstream>
#include <unistd.h>

#include "app/sale_fixture.h"
#include "app/modal.h"
#include "app/sale_state.h"
#include "caixas_fixture.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/data_link.h"
#include "nfce_fixture.h"
#include "nfce/frm_importa_nfce_lista.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "payment/frm_troco.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "support/file_locks.h"
#include "support/grid_clicks.h"
#include "till/fechamento.h"

namespace {

std::string Ler(const QString &caminho) {
  std::ifstream f(caminho.toStdString(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Counts the paint events of the widgets of one name, and tells each to `aoPintar` when given.
class TFiltroDePintura : public QObject {
 public:
  TFiltroDePintura(const QString &nome, int &pinturas, std::function<void(QWidget *)> aoPintar = {})
      : nome_(nome), pinturas_(pinturas), aoPintar_(std::move(aoPintar)) {}
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() == QEvent::Paint && o->objectName() == nome_) {
      ++pinturas_;
      if (aoPintar_) aoPintar_(static_cast<QWidget *>(o));
    }
    return false;
  }

 private:
  QString nome_;
  int &pinturas_;
  std::function<void(QWidget *)> aoPintar_;
};

// A window manager that takes its time, as a real one may: each showing of the window of one name is exposed only
// after the message loop has turned twice more, not within the turn that follows the showing.
class TGerenciadorDeJanelasLento : public QObject {
 public:
  explicit TGerenciadorDeJanelasLento(const QString &nome) : nome_(nome) {}
  int Atrasadas = 0;
  bool eventFilter(QObject *o, QEvent *e) override {
    if (e->type() != QEvent::Expose || !e->spontaneous()) return false;
    auto *janela = qobject_cast<QWindow *>(o);
    if (!janela || !janela->isVisible()) return false;
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (w->objectName() != nome_ || w->windowHandle() != janela) continue;
      ++Atrasadas;
      Expor(janela, 2);
      return true;
    }
    return false;
  }

 private:
  // Each posted call runs in the loop's next turn.
  static void Expor(QWindow *janela, int voltas) {
    QTimer::singleShot(0, janela, [janela, voltas] {
      if (voltas > 1) return Expor(janela, voltas - 1);
      if (!janela->isVisible()) return;
      QExposeEvent exposta(QRegion(QRect(QPoint(), janela->size())));
      QCoreApplication::sendEvent(janela, &exposta);
    });
  }
  QString nome_;
};
// A second till on the shop's database, started now: its own data module (its settings row read at its start), sale
// screen, work list and fiscal screen, and a till of its own for the holds.
struct TOutroCaixa {
  TDM1 dm;
  TMenuPagamento menu{dm};
  TFrmImportaNFCE lista{dm, menu};
  std::unique_ptr<NFCeHandOver> entrega;
  TOutroCaixa(const QString &link, const QString &servidor) : dm(link, servidor) {
    DefinirCaixaDaConexao(dm.Database, {"c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2c2", "CAIXA2", "/pdv/caixa2"});
    menu.DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
    dm.AbrirCaixasAbertos();
    menu.ChTroca->setChecked(true);
    lista.NovaFormNFCE();
    entrega = EntregaNFCeDaLista(lista);
  }
  ~TOutroCaixa() { EsquecerCaixaDaConexao(dm.Database); }
  // The sale made the till's current one, as its sale screen leaves it before the payment.
  void Abrir(int codigo) {
    TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    dm.AbrirPagamentosDaVenda(codigo);
  }
};

// The payment window of a till over its current sale, F9 pressed (pay and issue).
void F9(TFrmMenu &menu) {
  TFrmTroco w(menu);
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  QTest::keyClick(&w, Qt::Key_F9);
}

// The nNF of every document the stand-in was sent.
QStringList NumerosEnviados(const SefazServer &s) {
  QStringList l;
  static const QRegularExpression nNF("<nNF>(\\d+)</nNF>");
  for (const SefazRequest &r : s.Requests())
    if (r.Root == "enviNFe") l << nNF.match(QString::fromStdString(r.Body)).captured(1);
  return l;
}

// Runs `passo` once, in the first turn of the message loop at which the status window reads `texto`.
class TQuandoOStatusDisser {
 public:
  TQuandoOStatusDisser(QString texto, std::function<void()> passo) : texto_(std::move(texto)), passo_(std::move(passo)) {
    Olhar();
  }
  ~TQuandoOStatusDisser() { *vivo_ = false; }
  bool Feito() const { return feito_; }

 private:
  void Olhar() {
    QTimer::singleShot(0, [this, vivo = vivo_] {
      if (!*vivo || feito_) return;
      for (QWidget *j : QApplication::topLevelWidgets()) {
        auto *l = j->objectName() == "frmStatus" && j->isVisible() ? j->findChild<QLabel *>("lblStatus") : nullptr;
        if (l && l->text() == texto_) {
          feito_ = true;
          passo_();
          return;
        }
      }
      Olhar();
    });
  }
  QString texto_;
  std::function<void()> passo_;
  bool feito_ = false;
  std::shared_ptr<bool> vivo_ = std::make_shared<bool>(true);
};
}  // namespace

// Till 2 was started before till 1 paid (and wrote the settings row): its F9 pays and issues all the same.
TEST_F(NFCeTest, OSegundoCaixaPagaEEmiteDepoisQueOPrimeiroPagou) {
  Lista();
  TOutroCaixa caixa2(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  ASSERT_EQ(Um("select CFOPVenda from parametro"), "Venda");
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  SetNFCe(entrega.get());
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(1);                                   // the receipt question
  F9(Menu());
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  ASSERT_EQ(Um("select CFOPVenda from parametro"), "Produto");

  NovaVenda("12,00");
  Pagar("DINHEIRO", "12,00");
  caixa2.Abrir(venda);
  SetNFCe(caixa2.entrega.get());
  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::No);
  Ok(1);
  F9(caixa2.menu);
  EXPECT_FALSE(Mensagens().join("\n").contains("Registro não localizado")) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("Status, NumNFCE").toStdString(), "NFCE ENVIADA|2") << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Pagamentos(), 1);
  EXPECT_EQ(servidor->Count("enviNFe"), 2);
  EXPECT_EQ(caixa2.dm.TabParametros.FieldByName("CFOPVenda").AsString(), "Produto");
}

// Till 2's F9 comes while till 1's document is on its way to the authority: each gets a number of its own.
TEST_F(NFCeTest, DoisCaixasAoMesmoTempoTiramNumerosDiferentes) {
  Executar("update parametro set CFOPVenda = 'Produto'");  // as a shop that has paid before leaves it
  DM().TabParametros.Requery();
  Lista();
  TOutroCaixa caixa2(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  NovaVenda("12,00");
  Pagar("DINHEIRO", "12,00");
  const int daSegunda = venda;
  caixa2.Abrir(venda);
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  const int daPrimeira = venda;
  SetNFCe(entrega.get());
  TQuandoOStatusDisser aoEnviar("Enviando dados da NFe...", [&] {
    SetNFCe(caixa2.entrega.get());
    F9(caixa2.menu);
    SetNFCe(entrega.get());
  });
  // Till 1's question, till 2's whole payment, then till 1's receipt question.
  dialogs.QueueAnswer(DialogResult::No);
  dialogs.QueueAnswer(DialogResult::No);
  Ok(2);
  F9(Menu());
  ASSERT_TRUE(aoEnviar.Feito());
  const QStringList enviados = NumerosEnviados(*servidor);
  ASSERT_EQ(enviados.size(), 2) << Mensagens().join("\n").toStdString();
  EXPECT_NE(enviados[0], enviados[1]);
  const QString numeros = Um(QString("select group_concat(Status || ' ' || NumNFCE, ',') from (select * from Venda "
                                     "where Codigo in (%1, %2) order by NumNFCE)")
                                 .arg(daPrimeira)
                                 .arg(daSegunda));
  EXPECT_EQ(numeros, "NFCE ENVIADA 1,NFCE ENVIADA 2") << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas("select Numero || ' ' || NF from NFCEletr order by Numero"),
            (QStringList{"1 " + QString::number(daPrimeira), "2 " + QString::number(daSegunda)}));
}

// A numbering row that cannot be written gives no number: nothing is sent, the sale waits unpaid, and the number goes
// to the next sale that does get its row.
TEST_F(NFCeTest, NumeracaoQueNaoGravaNaoRepeteONumero) {
  Lista();
  Executar("create trigger sem_numeracao before insert on NFCEletr begin select raise(abort, 'disco cheio'); end");
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  const int primeira = venda;
  dialogs.QueueAnswer(DialogResult::No);
  Ok(1);  // the message
  F9(Menu());
  EXPECT_TRUE(Mensagens().join("\n").contains("O sistema não conseguiu ampliar um número de NFE. Favor AMPLIE "
                                              "MANUALMENTE."))
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(servidor->Count("enviNFe"), 0);
  EXPECT_EQ(Pagamentos(), 0);
  EXPECT_EQ(DaVenda("NumNFCE"), "");
  Executar("drop trigger sem_numeracao");
  NovaVenda("12,00");
  Pagar("DINHEIRO", "12,00");
  dialogs.QueueAnswer(DialogResult::No);
  Ok(1);
  F9(Menu());
  EXPECT_EQ(DaVenda("Status, NumNFCE"), "NFCE ENVIADA|1");
  venda = primeira;
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  DM().AbrirPagamentosDaVenda(venda);
  dialogs.QueueAnswer(DialogResult::No);
  Ok(1);
  F9(Menu());
  EXPECT_EQ(DaVenda("Status, NumNFCE").toStdString(), "NFCE ENVIADA|2");
  EXPECT_EQ(Pagamentos(), 1);
  EXPECT_EQ(NumerosEnviados(*servidor), (QStringList{"1", "2"}));
}

// The other till holds the database's write lock while the document is at the authority: the record waits, saying
// so, and lands once the lock is let go; the document and the payment are recorded once.
TEST_F(NFCeTest, GravacaoEsperaOOutroCaixaEGravaUmaVez) {
  Lista();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  TQuandoOStatusDisser aoEnviar("Enviando dados da NFe...", [&] { outro.BeginTransDrawCode("NFCEletr", "Numero"); });
  TAoPintarAEspera aoEsperar([&](QLabel &) {
    if (outro.InTransaction()) outro.RollbackTrans();
  });
  dialogs.QueueAnswer(DialogResult::No);
  Ok(1);
  F9(Menu());
  EXPECT_TRUE(aoEnviar.Feito());
  EXPECT_GT(aoEsperar.Pinturas, 0) << "the wait is on screen";
  EXPECT_EQ(DaVenda("Status, NumNFCE").toStdString(), "NFCE ENVIADA|1") << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("length(ChaveNFE)"), "44");
  EXPECT_EQ(Pagamentos(), 1);
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"1"});
}

// A timer due while a write waits for the other till's lock runs once the statement is through: the wait turns no
// message loop, so nothing else uses the connection in the middle of it.
TEST_F(NFCeTest, UmTimerQueUsaOBancoEsperaAGravacaoQueAguardaOOutroCaixa) {
  Lista();
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  outro.BeginTransDrawCode("NFCEletr", "Numero");
  bool gravou = false;
  QStringList vistos;
  QTimer timer;
  timer.setSingleShot(true);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    vistos << (gravou ? "depois" : "durante") + QString(" ") +
                  DM().Database.ExecuteScalar("select count(*) from NFCEletr").toString();
  });
  timer.start(0);
  TAoPintarAEspera aoEsperar([&](QLabel &) {
    if (outro.InTransaction()) outro.RollbackTrans();
  });
  DM().Database.Execute("insert into NFCEletr (Numero, NF) values (1, '7')");
  gravou = true;
  QCoreApplication::processEvents();
  EXPECT_GT(aoEsperar.Pinturas, 0) << "the wait is on screen";
  EXPECT_EQ(vistos, QStringList{"depois 1"});
}

// The wait's box over the payment window of a 1366×768 till shows its whole text.
TEST_F(NFCeTest, AEsperaSobreOPagamentoMostraOTextoInteiro) {
  Lista();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  TFrmTroco w(Menu());
  w.setWindowModality(Qt::ApplicationModal);  // as the payment window runs
  w.resize(1366, 768);
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  struct Vista {
    QWidget *sobre = nullptr;
    int largura = 0, texto = 0, caixa = 0, tela = 0;
    bool quebrada = false;
  };
  std::optional<Vista> vista;
  TQuandoOStatusDisser aoEnviar("Enviando dados da NFe...", [&] { outro.BeginTransDrawCode("NFCEletr", "Numero"); });
  TAoPintarAEspera aoEsperar([&](QLabel &l) {
    const QRect texto = l.fontMetrics().boundingRect(l.contentsRect(), int(l.alignment()) | Qt::TextWordWrap, l.text());
    vista = Vista{l.window()->parentWidget(), l.contentsRect().width(),
                  l.wordWrap() ? texto.width() : l.fontMetrics().horizontalAdvance(l.text()), l.window()->width(),
                  l.screen()->availableGeometry().width(), l.wordWrap() && texto.height() > l.contentsRect().height()};
    if (outro.InTransaction()) outro.RollbackTrans();
  });
  dialogs.QueueAnswer(DialogResult::No);
  Ok(1);
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_TRUE(vista) << "the wait is on screen";
  EXPECT_EQ(vista->sobre, &w);
  EXPECT_GE(vista->largura, vista->texto) << "the text is not cut at its ends";
  EXPECT_FALSE(vista->quebrada) << "nor below";
  EXPECT_LE(vista->largura, vista->caixa);
  EXPECT_LE(vista->caixa, std::min(vista->tela, 1366));
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
}

// The status window of the send is not left behind the wait's box over the payment window: the window it covered is
// painted again before the box (the window system's word to repaint it needs a message loop, which the wait never
// turns), and a status window still on screen makes way for the box and comes back in front after it.
TEST_F(NFCeTest, AEsperaNaoDeixaAJanelaDeStatusAtrasDaCaixa) {
  Lista();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  TFrmTroco w(Menu());
  w.setWindowModality(Qt::ApplicationModal);
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  // What the screen went through: the status window leaving, the payment window painted, the wait's box painted.
  struct TRoteiro : QObject {
    QWidget *pagamento = nullptr;
    QStringList passos;
    bool eventFilter(QObject *o, QEvent *e) override {
      auto *j = qobject_cast<QWidget *>(o);
      if (j && e->type() == QEvent::Hide && j->objectName() == "frmStatus") passos << "status saiu";
      if (j == pagamento && e->type() == QEvent::Paint) passos << "pagamento pintado";
      return false;
    }
  } roteiro;
  roteiro.pagamento = &w;
  qApp->installEventFilter(&roteiro);
  TQuandoOStatusDisser aoEnviar("Enviando dados da NFe...", [&] { outro.BeginTransDrawCode("NFCEletr", "Numero"); });
  TAoPintarAEspera aoEsperar([&](QLabel &) {
    roteiro.passos << "espera";
    if (outro.InTransaction()) outro.RollbackTrans();
  });
  dialogs.QueueAnswer(DialogResult::No);
  Ok(1);
  QTest::keyClick(&w, Qt::Key_F9);
  qApp->removeEventFilter(&roteiro);
  ASSERT_GT(aoEsperar.Pinturas, 0) << "the wait is on screen";
  const QStringList antes = roteiro.passos.mid(0, roteiro.passos.indexOf("espera"));
  const qsizetype saiu = antes.lastIndexOf("status saiu");
  ASSERT_GE(saiu, 0) << roteiro.passos.join(", ").toStdString();
  EXPECT_TRUE(antes.mid(saiu).contains("pagamento pintado")) << roteiro.passos.join(", ").toStdString();
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();

  auto statusNaTela = [] {
    for (QWidget *j : QApplication::topLevelWidgets())
      if (j->objectName() == "frmStatus" && j->isVisible()) return j->findChild<QLabel *>("lblStatus")->text();
    return QString();
  };
  MostrarJanelaDeStatus("Consultando NFe...");
  MostrarJanelaDeEspera("Aguardando o outro caixa liberar o banco de dados…");
  EXPECT_EQ(statusNaTela(), "");
  MostrarJanelaDeEspera(QString());
  EXPECT_EQ(statusNaTela(), "Consultando NFe...");
  MostrarJanelaDeStatus(QString());
}

// The authorised document's record does not land: the payment waits, the sale unpaid; F9 again asks the authority,
// which has it, and records it and the payment without sending anything new.
TEST_F(NFCeTest, F9DeNovoConsultaODocumentoJaAutorizado) {
  Lista();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Executar("create trigger sem_chave before update of ChaveNFE on Venda when new.ChaveNFE <> '' begin "
           "select raise(abort, 'disco cheio'); end");
  TFrmTroco w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  dialogs.QueueAnswer(DialogResult::No);
  Ok(2);
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_TRUE(Mensagens().join("\n").contains("NFC-e autorizada, não registrada por completo"))
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Pagamentos(), 0);
  EXPECT_EQ(relatorios.Pdfs.size(), 0u) << "no DANFCe of a document the sale does not record";
  ASSERT_TRUE(w.isVisible());
  ASSERT_EQ(servidor->Autorizados().size(), 1u);
  Executar("drop trigger sem_chave");
  dialogs.ClearAsked();
  Ok(1);  // the receipt question: its document's CPF is not asked again
  w.activateWindow();
  QApplication::processEvents();
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_EQ(servidor->Count("enviNFe"), 1) << "nothing sent again" << Mensagens().join("\n").toStdString();
  EXPECT_EQ(servidor->Count("consSitNFe"), 1);
  EXPECT_EQ(DaVenda("Status, NumNFCE").toStdString(), "NFCE ENVIADA|1") << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Pagamentos(), 1);
  EXPECT_EQ(DaVenda("ChaveNFE").toStdString(), servidor->Autorizados().begin()->first);
  EXPECT_EQ(DaVenda("ProtocoloNFE").toStdString(), servidor->Autorizados().begin()->second);
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"1"});
  EXPECT_EQ(relatorios.Pdfs.size(), 1u) << "one DANFCe for the one document";
}

// Another till receives the sale while this till's document is at the authority: this till's payment then writes
// nothing (no payment, no change taken off, no DANFCe) and says so, its window left open.
TEST_F(NFCeTest, VendaRecebidaEmOutroCaixaDuranteOEnvioNaoEPagaDeNovo) {
  Lista();
  NovaVenda("5,50");
  Pagar("DINHEIRO", "50,00");
  TADOConnection outro("outro");
  outro.SetConnectionString(Link());
  outro.Open();
  TQuandoOStatusDisser aoEnviar("Enviando dados da NFe...", [&] {
    outro.Execute("update Venda set Transmitido = 'Não' where Codigo =:PAR1", {venda});
  });
  TFrmTroco w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(1);                                   // the message
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_TRUE(aoEnviar.Feito());
  EXPECT_TRUE(Mensagens().contains(QString("A venda %1 foi recebida em outro caixa.").arg(venda)))
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Pagamentos(), 0);
  EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "0");
  EXPECT_EQ(Um(QString("select cast(Valor * 100 as integer) from pagamentos where NumVenda = %1 and FormaPGTO = "
                       "'DINHEIRO'")
                   .arg(venda)),
            "5000");
  EXPECT_EQ(relatorios.Pdfs.size(), 0u);
  EXPECT_TRUE(w.isVisible());
}

// Till 2 receives the sale while till 1's "Deseja CPF/CNPJ na nota?" is on screen (an administrator released till
// 1's hold, as a till that seems stopped is released): till 1's issue then claims no number, sends nothing, writes
// nothing over the received sale, and its cashier is told; its window stays open.
TEST_F(NFCeTest, VendaRecebidaEmOutroCaixaDuranteOCpfNaoTiraNumeroNemEnvia) {
  Lista();
  TOutroCaixa caixa2(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TFrmTroco w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  ASSERT_TRUE(RetentorDaVenda(DM().Database, venda)) << "till 1's window holds the sale";
  TAoPerguntar aoPerguntar("Deseja CPF/CNPJ na nota?", [&] {
    ASSERT_TRUE(RemoverRetencao(caixa2.dm.Database, venda, *RetentorDaVenda(caixa2.dm.Database, venda)));
    caixa2.Abrir(venda);
    TFrmTroco w2(caixa2.menu);
    w2.show();
    w2.activateWindow();
    QApplication::processEvents();
    // The release left nothing of till 1's typing: till 2's cashier types the cash received there.
    QWidget *editor = DigitarValor(w2, "DINHEIRO", "10,00");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QTest::keyClick(&w2, Qt::Key_F4);
  });
  dialogs.QueueAnswer(DialogResult::No);  // till 1's "Deseja CPF/CNPJ na nota?"
  Ok(1);  // the refusal: the CPF's write after the question already names the sale as the window read it
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_TRUE(aoPerguntar.Feito());
  EXPECT_TRUE(Mensagens().contains(QString("A venda %1 foi recebida em outro caixa.").arg(venda)))
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("Status, NumNFCE, ChaveNFE, Transmitido").toStdString(), "Faturada|||Não");
  EXPECT_EQ(Um("select count(*) from NFCEletr"), "0");
  EXPECT_EQ(servidor->Count("enviNFe"), 0);
  EXPECT_EQ(Pagamentos(), 1) << "till 2's only";
  EXPECT_EQ(relatorios.Pdfs.size(), 0u);
  EXPECT_TRUE(w.isVisible());
}

// Two tills spend one customer's balance: till 1 pays 15 of the 20 while till 2's "Deseja CPF/CNPJ na nota?" is on
// screen, past till 2's checks. Till 2's issue is then refused before its number is claimed, told the balance the row
// holds now: no number, no document, nothing sent, nothing of its payment written. Paid in cash instead, its NFC-e
// tells the cash. The customer's cashback and a prepaid card alike.
TEST_F(NFCeTest, SaldoGastoEmOutroCaixaRecusaOPagamentoAntesDoNumero) {
  Executar("insert into Cli_fornec (Nome, RazaoSocial, PorcentagemPromo, ValorRestagar) values ('ANA', 'ANA', 0, 20)");
  Executar("insert into CartoesPDV (IDCliente, NomeCliente, NumeroCartao, Valor) select ID, Nome, '555', 20 from "
           "Cli_fornec where Nome = 'ANA'");
  struct Caso {
    const char *nome, *forma, *saldo, *mensagem;
    int avisosDe1;  // till 1's messages after its payment, its receipt question among them
  } casos[] = {
      {"cashback", "CASHBACK", "select ValorRestagar from Cli_fornec where Nome = 'ANA'",
       "Valor maior que o saldo do cliente. Pagamento: 15,00 / Saldo: 5,00", 2},
      {"prepaid card", "CARTÃO PRÉ-PAGO", "select Valor from CartoesPDV",
       "Valor maior que o crédito remanescente. Pagamento: 15,00 / Crédito: 5,00", 1},
  };
  Lista();
  TOutroCaixa caixa1(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  auto documentos = [&] {
    int n = 0;
    if (std::filesystem::exists(dir / "Docs"))
      for (const auto &e : std::filesystem::recursive_directory_iterator(dir / "Docs")) n += e.is_regular_file();
    return n;
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executar("update Cli_fornec set ValorRestagar = 20 where Nome = 'ANA'");
    Executar("update CartoesPDV set Valor = 20");
    NovaVenda("15,00", "ANA");
    Pagar(c.forma, "15,00");
    caixa1.Abrir(venda);
    ASSERT_TRUE(BuscarCartaoPrePago(caixa1.dm, "555"));
    NovaVenda("15,00", "ANA");
    Pagar(c.forma, "15,00");
    ASSERT_TRUE(BuscarCartaoPrePago(DM(), "555"));

    TFrmTroco w1(caixa1.menu);
    w1.show();
    TFrmTroco w2(Menu());
    w2.show();
    w2.activateWindow();
    QApplication::processEvents();
    size_t pedidos = 0;
    int arquivos = 0;
    TAoPerguntar aoPerguntar("Deseja CPF/CNPJ na nota?", [&] {
      SetNFCe(caixa1.entrega.get());
      w1.activateWindow();
      QApplication::processEvents();
      QTest::keyClick(&w1, Qt::Key_F9);
      SetNFCe(entrega.get());
      pedidos = servidor->Requests().size();
      arquivos = documentos();
    });
    dialogs.ClearAsked();
    dialogs.QueueAnswer(DialogResult::No);  // till 2's "Deseja CPF/CNPJ na nota?"
    dialogs.QueueAnswer(DialogResult::No);  // till 1's
    Ok(c.avisosDe1 + 1);                    // till 1's messages, then till 2's refusal
    QTest::keyClick(&w2, Qt::Key_F9);
    ASSERT_TRUE(aoPerguntar.Feito());
    ASSERT_FALSE(w1.isVisible()) << "till 1 paid: " << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Mensagens().last(), c.mensagem) << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Um(c.saldo), "5");
    EXPECT_EQ(DaVenda("coalesce(NumNFCE, ''), coalesce(LocalXML2, ''), coalesce(ChaveNFE, ''), "
                      "coalesce(Transmitido, '')")
                  .toStdString(),
              "|||");
    EXPECT_EQ(Um(QString("select count(*) from NFCEletr where NF = '%1'").arg(venda)).toStdString(), "0");
    EXPECT_EQ(servidor->Requests().size(), pedidos) << "nothing sent for till 2's sale";
    EXPECT_EQ(documentos(), arquivos) << "no document built for it";
    EXPECT_EQ(Pagamentos(), 0);
    EXPECT_EQ(Um(QString("select count(*) from ContasReceber where NumDocumento = '%1'").arg(venda)), "0");
    ASSERT_TRUE(w2.isVisible());

    // Its cashier takes cash instead.
    PagarEmDinheiroEmVez(w2, c.forma, "15,00");
    ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Pagamentos(), 1);
    EXPECT_EQ(Um(c.saldo), "5");
    EXPECT_EQ(GrupoPag(servidor->Requests().back().Body), "<pag><detPag><tPag>01</tPag><vPag>15.00</vPag></detPag>");
  }
}

// The number's claim takes the balance its document will declare, and gives back what it no longer declares: F9 whose
// document is never recorded (its write refused) leaves the sale numbered with the cashback taken; the cashier changes
// the payment to cash and F9 again claims the number again, giving the cashback back in the same commit; back to the
// cashback, it is taken again; the window left, a numbered sale without a document gives it back. Paid at last, the
// balance is spent once and the document declares what the payment records.
TEST_F(NFCeTest, OReivindicarDoNumeroTomaEDevolveOSaldoQueODocumentoDeclara) {
  Executar("insert into Cli_fornec (Nome, RazaoSocial, PorcentagemPromo, ValorRestagar) values ('ANA', 'ANA', 0, 10.33)");
  const QString saldo = "select cast(round(ValorRestagar * 100) as integer) || '|' || (select count(*) from SaldoDaNFCe) "
                        "from Cli_fornec where Nome = 'ANA'";
  Lista();
  NovaVenda("10,00", "ANA");
  Pagar("CASHBACK", "6,00");
  Pagar("DINHEIRO", "4,00");
  Executar("create trigger sem_documento before update of Status on Venda when new.Status = 'NFCE FATURADA' begin "
           "select raise(abort, 'disco cheio'); end");
  {
    TFrmTroco w(Menu());
    w.show();
    QApplication::processEvents();
    struct Passo {
      const char *nome;
      QList<std::pair<QString, QString>> digitados;
      const char *depois;  // ANA's cashback in cents | the claims recorded
    } passos[] = {
        {"the claim takes the cashback", {}, "433|1"},
        {"paid in cash instead: the claim again gives it back", {{"CASHBACK", "0"}, {"DINHEIRO", "10,00"}}, "1033|0"},
        {"the cashback again: taken again", {{"DINHEIRO", "4,00"}, {"CASHBACK", "6,00"}}, "433|1"},
    };
    for (const Passo &p : passos) {
      SCOPED_TRACE(p.nome);
      for (const auto &[forma, valor] : p.digitados) {
        QWidget *editor = DigitarValor(w, forma, valor);
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
      }
      dialogs.ClearAsked();
      dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?": no document built yet
      Ok();                                   // the document not recorded: nothing of the payment written
      w.activateWindow();
      QApplication::processEvents();
      QTest::keyClick(&w, Qt::Key_F9);
      ASSERT_TRUE(w.isVisible()) << Mensagens().join("\n").toStdString();
      EXPECT_EQ(DaVenda("NumNFCE, coalesce(ChaveNFE, ''), coalesce(LocalXML2, ''), coalesce(Transmitido, '')"), "1|||");
      EXPECT_EQ(Um(saldo), p.depois);
    }
    w.reject();
  }
  EXPECT_EQ(Um(saldo), "1033|0") << "left with a number and no document: nothing declares what its claim took";

  Executar("drop trigger sem_documento");
  TFrmTroco w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);                                   // the cashback taken, the receipt question
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_EQ(DaVenda("Status, Transmitido"), "NFCE ENVIADA|Não") << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Um(saldo), "433|0") << "spent once";
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  ASSERT_FALSE(servidor->Requests().empty());
  EXPECT_EQ(GrupoPag(servidor->Requests().back().Body),
            "<pag><detPag><tPag>01</tPag><vPag>6.00</vPag></detPag><detPag><tPag>01</tPag><vPag>4.00</vPag></detPag>");
}

// Two tills spend one customer's balance at once: till 2's F9 comes while till 1's document is at the authority,
// after till 1's claim and before its commit. The claim spent the balance: till 2 is refused before any number or
// document, told the balance as it stands, and till 1's document, payment and balance agree. Paid in cash instead,
// till 2's NFC-e declares the cash. The customer's cashback and a prepaid card alike.
TEST_F(NFCeTest, SaldoGastoNaReservaDoNumeroRecusaOOutroCaixaAntesDeSeuNumero) {
  Executar("insert into Cli_fornec (Nome, RazaoSocial, PorcentagemPromo, ValorRestagar) values ('ANA', 'ANA', 0, 0)");
  Executar("insert into CartoesPDV (IDCliente, NomeCliente, NumeroCartao, Valor) select ID, Nome, '555', 0 from "
           "Cli_fornec where Nome = 'ANA'");
  struct Caso {
    const char *nome, *forma, *valor, *inicial, *saldo, *restante, *mensagem;
    bool cpfEm2;    // till 2 gets as far as its CPF question: the balance is checked again where the number is claimed
    int avisosDe1;  // till 1's messages after its payment, its receipt question among them
  } casos[] = {
      // The window's own check of the balance reads it spent already.
      {"cashback", "CASHBACK", "6,00", "update Cli_fornec set ValorRestagar = 10.33 where Nome = 'ANA'",
       "select cast(round(ValorRestagar * 100) as integer) from Cli_fornec where Nome = 'ANA'", "433",
       "Valor maior que o saldo do cliente", false, 2},
      {"prepaid card", "CARTÃO PRÉ-PAGO", "8,00", "update CartoesPDV set Valor = 12.40",
       "select cast(round(Valor * 100) as integer) from CartoesPDV", "440",
       "Valor maior que o crédito remanescente. Pagamento: 8,00 / Crédito: 4,40", true, 1},
  };
  Lista();
  TOutroCaixa caixa1(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    Executar(c.inicial);
    const int venda1 = NovaVenda("28,90", "ANA");
    Pagar(c.forma, c.valor);
    Pagar("DINHEIRO", "22,90");
    caixa1.Abrir(venda1);
    ASSERT_TRUE(BuscarCartaoPrePago(caixa1.dm, "555"));
    NovaVenda("28,90", "ANA");
    Pagar(c.forma, c.valor);
    Pagar("DINHEIRO", "22,90");
    ASSERT_TRUE(BuscarCartaoPrePago(DM(), "555"));
    const int enviadosAntes = servidor->Count("enviNFe");

    TFrmTroco w1(caixa1.menu);
    w1.show();
    TFrmTroco w2(Menu());
    w2.show();
    QApplication::processEvents();
    bool numeradaEm2 = true;
    TQuandoOStatusDisser aoEnviar("Enviando dados da NFe...", [&] {
      // Till 1's number is claimed and its document at the authority; its payment is not committed yet.
      SetNFCe(entrega.get());
      w2.activateWindow();
      QApplication::processEvents();
      QTest::keyClick(&w2, Qt::Key_F9);
      numeradaEm2 = !DaVenda("coalesce(NumNFCE, '')").isEmpty();
      SetNFCe(caixa1.entrega.get());
    });
    dialogs.ClearAsked();
    dialogs.QueueAnswer(DialogResult::No);             // till 1's "Deseja CPF/CNPJ na nota?"
    if (c.cpfEm2) dialogs.QueueAnswer(DialogResult::No);  // till 2's
    Ok(c.avisosDe1 + 1);                               // till 2's refusal, then till 1's messages
    SetNFCe(caixa1.entrega.get());
    w1.activateWindow();
    QApplication::processEvents();
    QTest::keyClick(&w1, Qt::Key_F9);
    SetNFCe(entrega.get());
    ASSERT_TRUE(aoEnviar.Feito());
    EXPECT_TRUE(Mensagens().contains(c.mensagem)) << Mensagens().join("\n").toStdString();
    EXPECT_FALSE(numeradaEm2) << "till 2 got no number";
    ASSERT_FALSE(w1.isVisible()) << "till 1 paid: " << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Um(c.saldo), c.restante) << "spent once";
    EXPECT_EQ(Um(QString("select Status from Venda where Codigo = %1").arg(venda1)), "NFCE ENVIADA");
    EXPECT_EQ(servidor->Count("enviNFe"), enviadosAntes + 1) << "nothing sent for till 2's sale";
    EXPECT_EQ(DaVenda("coalesce(NumNFCE, ''), coalesce(LocalXML2, ''), coalesce(ChaveNFE, ''), coalesce(Transmitido, '')")
                  .toStdString(),
              "|||");
    EXPECT_EQ(Pagamentos(), 0);
    EXPECT_EQ(Um("select count(*) from SaldoDaNFCe"), "0") << "till 1's payment took over what its claim spent";
    ASSERT_TRUE(w2.isVisible());

    // Till 2's cashier takes cash instead.
    PagarEmDinheiroEmVez(w2, c.forma, "28,90");
    ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
    EXPECT_EQ(Pagamentos(), 1);
    EXPECT_EQ(Um(c.saldo), c.restante);
    EXPECT_EQ(GrupoPag(servidor->Requests().back().Body), "<pag><detPag><tPag>01</tPag><vPag>28.90</vPag></detPag>");
  }
}

TEST_F(NFCeTest, VendaPagaViraNFCeAutorizada) {
  Executar("insert into NFCEletr (Numero, NF, Data, IDEmpresa) values (41, 'NULO', '01/12/2026', '1')");
  NovaVenda("55,00", "CONSUMIDOR",
            {{"ARROZ TIPO 1 5KG", "1", "28,90"}, {"CAFÉ TORRADO 500G", "1", "17,90"}, {"PÃO DE QUEIJO", "2", "8,20"}});
  Pagar("DINHEIRO", "60,00");
  Lista();
  Executar("insert into ContasReceber (NumDocumento, Valor, Status) values (:PAR1, 55, 'Aberta')", {venda});
  TFrmTroco w(Menu());
  w.show();
  w.CheckEmissao->setChecked(true);
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(1);                                   // the receipt question
  w.ConfirmaNovoClick();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("NumNFCE"), "42");
  const QString chave = DaVenda("ChaveNFE");
  EXPECT_EQ(chave.size(), 44);
  EXPECT_EQ(chave.mid(20, 2), "65");
  EXPECT_EQ(DaVenda("ProtocoloNFE"), QString::fromStdString(servidor->Autorizados().at(chave.toStdString())));
  const QString arquivo = DaVenda("LocalXML2");
  EXPECT_TRUE(std::filesystem::exists(arquivo.toStdString())) << arquivo.toStdString();
  EXPECT_NE(Ler(arquivo).find("<nProt>"), std::string::npos);
  EXPECT_TRUE(DaVenda("NotaCompleta").contains("<nfeProc"));
  EXPECT_TRUE(DaVenda("NFE").startsWith("Tribut. TOTAIS R$ 5,50 (10,00%)")) << DaVenda("NFE").toStdString();
  EXPECT_EQ(Um("select NF from NFCEletr where Numero = 42"), QString::number(venda));
  EXPECT_EQ(Um(QString("select NumNFE from ContasReceber where NumDocumento = '%1'").arg(venda)), "42");
  EXPECT_FALSE(Linhas("select Historico from HistoricoSistema where Historico like '%GEROU NFCE SOBRE A VENDA Nº " +
                      QString::number(venda) + " Nº da NFE: 42'")
                   .isEmpty());
  ASSERT_EQ(relatorios.Pdfs.size(), 1u);  // the DANFCe on the receipt printer
  const std::string danfce = TextoDoPdf(relatorios.Pdfs[0]);
  EXPECT_NE(danfce.find("CAFE TORRADO 50"), std::string::npos) << danfce;
  EXPECT_NE(danfce.find("55,00"), std::string::npos);
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  const SefazRequest envio = servidor->Requests().back();
  EXPECT_EQ(envio.SchemaError, "");
  EXPECT_TRUE(envio.SignaturesOk);
  EXPECT_NE(envio.Body.find("<nNF>42</nNF>"), std::string::npos);
  EXPECT_NE(envio.Body.find("<cNF>00000107</cNF>"), std::string::npos);
  EXPECT_NE(envio.Body.find("<vTroco>5.00</vTroco>"), std::string::npos);
}

TEST_F(NFCeTest, RejeicaoViraContingenciaComOMesmoNumero) {
  servidor->Script().ProtocoloCStat = 225;
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Ok(1);  // the rejection
  Emitir();
  const QStringList m = Mensagens();
  ASSERT_FALSE(m.isEmpty());
  EXPECT_TRUE(m[0].startsWith("NOTA REJEITADA PELA SEFAZ. MOTIVO:\r")) << m.join("\n").toStdString();
  EXPECT_EQ(DaVenda("Status"), "NFCE OFFLINE");
  EXPECT_EQ(DaVenda("NumNFCE"), "1");
  EXPECT_EQ(DaVenda("JustificativaContingencia").toStdString(), "FALTA DE CONEXÃO COM INTERNET");
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"1"});
  EXPECT_FALSE(Tela().ChOff->isChecked());
  EXPECT_FALSE(IniFile(ChangeProgramExt("NFCE.ini")).ReadBool("Geral", "Offline", true));
  const std::string xml = Ler(DaVenda("LocalXML2"));
  EXPECT_NE(xml.find("<tpEmis>9</tpEmis>"), std::string::npos);
  EXPECT_NE(xml.find("<nNF>1</nNF>"), std::string::npos);
  EXPECT_NE(xml.find("<Signature"), std::string::npos);
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  EXPECT_FALSE(Linhas("select Historico from HistoricoSistema where Historico like '%GEROU NFCE (OFFLINE)%Nº da NFCE: 1'")
                   .isEmpty());
}

TEST_F(NFCeTest, ServicoForaDoArFicaOfflineEDepoisEnviaComSeuNumero) {
  EmitirComAutoridadeForaDoAr();
  EXPECT_EQ(DaVenda("Status"), "NFCE OFFLINE");
  EXPECT_EQ(DaVenda("NumNFCE"), "1");
  const QString arquivo = DaVenda("LocalXML2");

  // Later, with the service back, the contingency document is sent from the list with its own number and row.
  servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
  EscreverServicos();
  TFrmImportaNFCE &l = Lista();
  l.NovaFormNFCE();
  l.Lblocal->setText(arquivo);
  l.btnCriarEnviarClick();
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("NumNFCE"), "1");
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"1"});
  EXPECT_EQ(servidor->Autorizados().count(DaVenda("ChaveNFE").toStdString()), 1u);
}

// The authority out of reach rejected nothing: the cashier reads why in Portuguese, naming the host.
TEST_F(NFCeTest, AutoridadeForaDeAlcanceNaoEhRejeicao) {
  EmitirComAutoridadeForaDoAr();
  const QStringList m = Mensagens();
  ASSERT_FALSE(m.isEmpty());
  EXPECT_TRUE(m[0].startsWith("NÃO FOI POSSÍVEL COMUNICAR COM A SEFAZ. A NOTA NÃO FOI ENVIADA. MOTIVO:\r"
                              "Não foi possível conectar ao servidor 127.0.0.1"))
      << m.join("\n").toStdString();
  EXPECT_FALSE(m[0].contains("REJEITADA")) << m[0].toStdString();
  EXPECT_FALSE(m[0].contains("connect to")) << "the library's text stays in the log: " << m[0].toStdString();
  EXPECT_EQ(DaVenda("Status"), "NFCE OFFLINE") << "issued in contingency all the same";
}

// A settings file naming a file of the database as the authorities or the certificate (written by hand): the send
// stops before any request and the cashier reads the refusal itself, the file and its use, with no HTTP error and
// no rejection; the sale goes to contingency as any note not sent does, and the database is left as it was.
TEST_F(NFCeTest, ArquivoDoBancoNasAutoridadesOuNoCertificadoNaoEhRejeicaoNemErroHTTP) {
  const auto banco = dir / "pdv.db";
  const int travas = testsupport::DatabaseLocks(banco);
  ASSERT_GT(travas, 0);
  auto recusa = [&](const char *arquivo, const char *uso) {
    return QString::fromStdString("O arquivo \"" + (dir / arquivo).string() +
                                  "\" é do banco de dados e não pode ser usado como " + uso + ".");
  };
  auto conferir = [&](const QStringList &m, const QString &motivo) {
    ASSERT_FALSE(m.isEmpty());
    EXPECT_EQ(m[0], "A NOTA NÃO FOI ENVIADA. MOTIVO:\r" + motivo) << m.join("\n").toStdString();
    for (const QString &t : m) {
      EXPECT_FALSE(t.contains("Erro HTTP")) << t.toStdString();
      EXPECT_FALSE(t.contains("REJEITADA")) << t.toStdString();
    }
  };

  // The authorities, at the sale's issue: the note is signed, the send refused, the sale issued in contingency.
  // Turning contingency on and off again saves the settings, which refuse the same file: two more messages.
  for (const char *arquivo : {"pdv.db", "pdv.db-wal", "pdv.db-shm"}) {
    SCOPED_TRACE(std::string("CABundle: ") + arquivo);
    const std::string bytes = testsupport::BytesOf(banco);
    EscreverConfiguracao({"[WebService]", "CABundle=" + QString::fromStdString((dir / arquivo).string())});
    Lista().NovaFormNFCE();
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    const int enviados = servidor->Count("enviNFe");
    dialogs.ClearAsked();
    Ok(3);
    Emitir();
    conferir(Mensagens(), recusa(arquivo, "lista de autoridades certificadoras"));
    EXPECT_EQ(Mensagens().size(), 3);
    EXPECT_EQ(DaVenda("Status"), "NFCE OFFLINE") << "issued in contingency all the same";
    EXPECT_EQ(servidor->Count("enviNFe"), enviados);
    EXPECT_EQ(testsupport::DatabaseLocks(banco), travas);
    EXPECT_EQ(testsupport::BytesOf(banco), bytes);
  }

  // The certificate, at the send from the list of a note issued in contingency: refused where it is loaded; the
  // contingency road after it reads the refusal again from the settings and finds the sale tied to its note.
  for (const char *arquivo : {"pdv.db", "pdv.db-wal", "pdv.db-shm"}) {
    SCOPED_TRACE(std::string("Caminho: ") + arquivo);
    EscreverConfiguracao({"[Geral]", "Offline=1"});
    Lista().NovaFormNFCE();
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    Emitir();
    ASSERT_EQ(DaVenda("Status"), "NFCE OFFLINE");
    const QString documento = DaVenda("LocalXML2");
    const std::string bytes = testsupport::BytesOf(banco);
    EscreverConfiguracao({"[Certificado]", "Caminho=" + QString::fromStdString((dir / arquivo).string())});
    TFrmImportaNFCE &l = Lista();
    l.NovaFormNFCE();
    l.Lblocal->setText(documento);
    const int enviados = servidor->Count("enviNFe");
    dialogs.ClearAsked();
    Ok(4);
    l.btnCriarEnviarClick();
    conferir(Mensagens(), recusa(arquivo, "certificado"));
    EXPECT_EQ(Mensagens().size(), 4);
    EXPECT_EQ(DaVenda("Status"), "NFCE OFFLINE");
    EXPECT_EQ(servidor->Count("enviNFe"), enviados);
    EXPECT_EQ(testsupport::DatabaseLocks(banco), travas);
    EXPECT_EQ(testsupport::BytesOf(banco), bytes);
  }
}

TEST_F(NFCeTest, ContingenciaLigadaNaoEnvia) {
  EscreverConfiguracao({"[Geral]", "Offline=1"});
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Emitir();
  EXPECT_EQ(DaVenda("Status, NumNFCE"), "NFCE OFFLINE|1");
  EXPECT_EQ(servidor->Count("enviNFe"), 0);
  EXPECT_TRUE(Tela().ChOff->isChecked());
}

// A contingency document the sale does not record is neither printed nor paid over; F9 again issues it on the same
// number, records it, pays it once and prints its one DANFCe.
TEST_F(NFCeTest, ContingenciaQueNaoGravaEsperaOF9DeNovo) {
  EscreverConfiguracao({"[Geral]", "Offline=1"});
  Lista();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Executar("create trigger sem_offline before update of Status on Venda when new.Status = 'NFCE OFFLINE' begin "
           "select raise(abort, 'disco cheio'); end");
  TFrmTroco w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);                                   // not recorded; the payment waits
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_TRUE(Mensagens().join("\n").contains("foi emitida em contingência, mas não foi registrada"))
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Pagamentos(), 0);
  EXPECT_EQ(relatorios.Pdfs.size(), 0u);
  ASSERT_TRUE(w.isVisible());
  Executar("drop trigger sem_offline");
  dialogs.ClearAsked();
  Ok(1);  // the receipt question
  w.activateWindow();
  QApplication::processEvents();
  QTest::keyClick(&w, Qt::Key_F9);
  EXPECT_EQ(DaVenda("Status, NumNFCE, Transmitido").toStdString(), "NFCE OFFLINE|1|Não")
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Pagamentos(), 1);
  EXPECT_EQ(relatorios.Pdfs.size(), 1u);
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"1"});
  EXPECT_EQ(servidor->Count("enviNFe"), 0);
}

// A DANFCe that cannot be printed says why, as the opening printout does.
TEST_F(NFCeTest, ImpressaoQueFalhaDizOMotivo) {
  EscreverConfiguracao({"[Geral]", "Offline=1"});
  relatorios.Falha = "Nenhuma impressora instalada";
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Ok(1);
  Emitir();
  EXPECT_EQ(DaVenda("Status"), "NFCE OFFLINE");
  EXPECT_EQ(Mensagens().join("|").toStdString(), "Erro ao tentar imprimir a nota.\r\nNenhuma impressora instalada");
}

TEST_F(NFCeTest, CliqueDuranteOEnvioERecusado) {
  servidor->Script().DelayMs = 300;
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TFrmImportaNFCE &l = Lista();
  l.DBGrid1CellClick();
  bool clicou = false;
  QTimer::singleShot(0, [&] {
    clicou = true;
    l.btnGerarNFEClick();
  });
  Ok(1);  // the refusal
  l.btnGerarNFEClick();
  EXPECT_TRUE(clicou);
  EXPECT_TRUE(Mensagens().contains("Aguarde: uma operação da NFC-e ainda está em andamento."));
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  EXPECT_EQ(DaVenda("Status"), "NFCE ENVIADA");
}

TEST_F(NFCeTest, FalhaAoGuardarDepoisDaAutorizacaoNaoRejeita) {
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TFrmImportaNFCE &l = Lista();
  l.DBGrid1CellClick();
  // While the document is at SEFAZ, its file becomes a folder: it can be neither rewritten nor read.
  QTimer::singleShot(0, [&] {
    const std::string arq = l.Lblocal->text().toStdString();
    std::filesystem::remove(arq);
    std::filesystem::create_directories(arq + "/x");
  });
  Ok(2);
  l.btnGerarNFEClick();
  const QStringList m = Mensagens();
  ASSERT_FALSE(m.isEmpty());
  EXPECT_TRUE(m[0].startsWith("NFC-e autorizada, não registrada por completo na venda " + QString::number(venda)))
      << m.join("\n").toStdString();
  EXPECT_TRUE(m[0].contains("número: 1"));
  EXPECT_TRUE(m[0].contains(DaVenda("ChaveNFE")));
  EXPECT_EQ(DaVenda("Status, NumNFCE"), "NFCE ENVIADA|1");
  EXPECT_EQ(servidor->Count("enviNFe"), 1);  // no second document
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"1"});
}

TEST_F(NFCeTest, PreparacaoSomaTributosECompletaAVenda) {
  Executar("insert into NCM (CODIGO_NCM, Indice) values ('11111111', 5)");
  Executar("update Cad_prod set NCM = '99999999' where Descricao = 'ARROZ TIPO 1 5KG'");
  Executar("update Cad_prod set NCM = '11111111' where Descricao = 'CAFÉ TORRADO 500G'");
  Executar("update Cad_prod set NCM = '', UN = '' where Descricao = 'PÃO DE QUEIJO'");
  Executar("update NCM set Indice = 0 where CODIGO_NCM = '21069090'");
  Executar("insert into NCM (CODIGO_NCM, Indice) values ('00000000', 0)");
  NovaVenda("150,00", "CONSUMIDOR",
            {{"ARROZ TIPO 1 5KG", "1", "20,00"}, {"CAFÉ TORRADO 500G", "1", "100,00"}, {"PÃO DE QUEIJO", "1", "30,00"}});
  Executar("update Venda set CFOP = '6102', CFOP1 = 'VENDA', DestinoOperacao = '' where Codigo = :PAR1", {venda});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  Lista().DBGrid1CellClick();
  // Unknown NCM adds nothing; 5% of 100 is 5.
  EXPECT_EQ(DaVenda("NFE"), "Tribut. TOTAIS R$ 5,00 (3,33%) Fonte: IBPT; ");
  EXPECT_TRUE(DaVenda("Observacao").endsWith(" Tribut. TOTAIS R$ 5,00 (3,33%) Fonte: IBPT; "));
  EXPECT_EQ(DaVenda("TagPgto, VendaPresencial, DestinoOperacao, CRN"),
            "A VISTA|Operação presencial|Interestadual|crtSimplesNacional");
  EXPECT_EQ(Um("select NCM || '/' || UN from Cad_prod where Descricao = 'PÃO DE QUEIJO'"), "00000000/UND");
  EXPECT_EQ(Um(QString("select NCM from VendaDados where CodigoVenda = %1 and Descricao = 'PÃO DE QUEIJO'").arg(venda)),
            "00000000");
  Lista().DBGrid1CellClick();
  EXPECT_EQ(DaVenda("Observacao").count("Fonte: IBPT"), 1);  // the earlier preparation's text replaced
  EXPECT_EQ(DaVenda("DestinoOperacao"), "Interna");          // 6xxx with a destination already set
}

TEST_F(NFCeTest, ConstrutorItensTotaisEPagamentos) {
  // A description with LIKE's own characters is found as written; the code "SUCO 100%" is no product index.
  Executar("insert into Cad_prod (Descricao, UN, NCM, CFOP, CodAp1) values ('SUCO 100%', 'UN', '21069090', '5405', '')");
  Executar("insert into Cad_prod (Descricao, UN, NCM, CFOP, CodAp1) values ('SUCO 100% UVA', 'CX', '21069090', '5102', '9')");
  NovaVenda("42,30", "CONSUMIDOR", {{"ARROZ TIPO 1 5KG", "1", "28,90"}, {"SUCO 100%", "1", "13,40"}});
  Executar("update VendaDados set CodigoProduto = 'SUCO 100%', NCM = '21069090' where Descricao = 'SUCO 100%'");
  Executar("update Venda set ValorFrete = 10, DescontoReal = 10 where Codigo = :PAR1", {venda});
  Executar("update pagamentos set Valor = 20 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'", {venda});
  Executar("update pagamentos set Valor = 10 where NumVenda = :PAR1 and FormaPGTO = 'CARTÃO DE CRÉDITO'", {venda});
  Executar("update pagamentos set Valor = 5 where NumVenda = :PAR1 and FormaPGTO = 'PIX'", {venda});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  TFrmImportaNFCE &l = Lista();
  // The product origin box offers the three origins and starts on the national one.
  ASSERT_EQ(l.Origem->count(), 3);
  EXPECT_EQ(l.Origem->itemText(0), "oeEstrangeiraAdquiridaBrasil");
  EXPECT_EQ(l.Origem->itemText(1), "oeEstrangeiraImportacaoDireta");
  EXPECT_EQ(l.Origem->currentText(), "oeNacional");
  l.DBGrid1CellClick();
  l.btnGerarNFEClick();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  const std::string xml = Ler(DaVenda("LocalXML2"));
  auto tem = [&](const std::string &t) { return xml.find(t) != std::string::npos; };
  EXPECT_TRUE(tem("<orig>0</orig>"));
  EXPECT_TRUE(tem("<xProd>SUCO 100%</xProd>"));
  EXPECT_TRUE(tem("<CFOP>5405</CFOP>"));
  EXPECT_TRUE(tem("<CSOSN>500</CSOSN>"));
  EXPECT_TRUE(tem("<cEAN>SEM GTIN</cEAN>"));
  EXPECT_TRUE(tem("<vFrete>5.00</vFrete>"));
  EXPECT_TRUE(tem("<vDesc>10.00</vDesc>"));
  EXPECT_TRUE(tem("<vNF>42.30</vNF>"));
  EXPECT_TRUE(tem("<xPag>PIX</xPag>"));
  // 20 + 10 + 5 below 42,30: cash makes up 7,30.
  EXPECT_TRUE(tem("<vPag>7.30</vPag>")) << xml;
  EXPECT_TRUE(tem("<tPag>03</tPag>"));
}

// An item whose code finds no product takes the one of its description, else the catalogue's first: the sale's
// document is issued with that product's data.
TEST_F(NFCeTest, ProdutoDoItemPeloCodigoPelaDescricaoOuOPrimeiroDoCatalogo) {
  Executar("insert into Cad_prod (Descricao, UN, NCM, CFOP, CodAp1) values ('SUCO UVA', 'CX', '21069090', '5102', '')");
  const QString suco = Um("select Indice from Cad_prod where Descricao = 'SUCO UVA'");
  const QString primeiro = Um("select Indice || '|' || UN from Cad_prod order by Indice limit 1");
  struct Caso {
    const char *nome, *codigo, *descricao;
    QString cProd, uCom;
  } casos[] = {
      {"a blank code: by the description, declared under its product's code", "", "SUCO UVA", suco, "CX"},
      {"an unknown code: by the description", "X_1", "SUCO UVA", "X_1", "CX"},
      {"neither: the catalogue's first row", "X_1", "NADA%", "X_1", primeiro.section('|', 1)},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    dialogs.ClearAsked();
    NovaVenda("10,00");
    Executar("update VendaDados set CodigoProduto = :PAR1, Descricao = :PAR2, NCM = '21069090' where CodigoVenda = "
             ":PAR3",
             {QString(c.codigo), QString(c.descricao), venda});
    Executar("update pagamentos set Valor = 10 where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'", {venda});
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
    Emitir();
    ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
    const std::string xml = Ler(DaVenda("LocalXML2"));
    for (const QString &t : {"<cProd>" + c.cProd + "</cProd>", "<uCom>" + c.uCom + "</uCom>"})
      EXPECT_NE(xml.find(t.toStdString()), std::string::npos) << t.toStdString();
  }
  EXPECT_EQ(servidor->Count("enviNFe"), 3);
}

TEST_F(NFCeTest, QuantidadeZeroParam) {
  TFrmImportaNFCE &l = Lista();
  NovaVenda("10,00");
  Executar("update VendaDados set Quant = 0 where CodigoVenda = :PAR1", {venda});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  l.DBGrid1CellClick();
  Ok(1);
  l.btnGerarNFEClick();
  EXPECT_TRUE(Mensagens().contains("Quantidade zero no item 1: ARROZ TIPO 1 5KG"));
  EXPECT_EQ(DaVenda("Status"), "Efetuada");
}

TEST_F(NFCeTest, ConfirmacaoRecusadaNaoTocaAVenda) {
  NovaVenda("10,00");
  Executar("update Venda set Status2 = '' where Codigo = :PAR1", {venda});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  TFrmImportaNFCE &l = Lista();
  l.DBGrid1CellClick();
  dialogs.QueueAnswer(DialogResult::Cancel);
  Ok(1);
  l.btnGerarNFEClick();
  EXPECT_TRUE(Mensagens().contains("Gere e envie a NFC-E posteriormente seguindo a legislação"));
  EXPECT_EQ(DaVenda("Status, LocalXML2, NumNFCE"), "Efetuada||");
  EXPECT_TRUE(Linhas("select Numero from NFCEletr").isEmpty());

  // A sale already numbered is refused; a CFOP description of 61 characters is cut to 59.
  Executar("update Venda set NumNFCE = 7 where Codigo = :PAR1", {venda});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  Ok(1);
  l.btnGerarNFEClick();
  EXPECT_TRUE(Mensagens().contains("Esse pedido já foi atrelado a uma NFE,"));
  Executar("update Venda set NumNFCE = null, CFOP1 = :PAR1 where Codigo = :PAR2", {QString(61, 'V'), venda});
  TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
  dialogs.QueueAnswer(DialogResult::Cancel);
  Ok(1);
  l.btnGerarNFEClick();
  EXPECT_EQ(DaVenda("length(CFOP1)"), "59");
}

TEST_F(NFCeTest, NumeroPedidoEValidacaoQueFalhaChegaAoChamador) {
  // "Pedir número de NFC-e": the number typed is the document's, the sale's and the numbering row's.
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Lista().CheckBox3->setChecked(true);
  dialogs.QueueInput("77");
  Emitir();
  EXPECT_EQ(DaVenda("Status, NumNFCE"), "NFCE ENVIADA|77");
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"77"});
  ASSERT_FALSE(servidor->Requests().empty()) << "the document was sent";
  EXPECT_NE(servidor->Requests().back().Body.find("<nNF>77</nNF>"), std::string::npos);
  Lista().CheckBox3->setChecked(false);

  // An issuer the certificate does not belong to: signing fails online and the caller hears of it.
  EscreverConfiguracao({"[Emitente]", "CNPJ=11444777000161"});
  Lista().NovaFormNFCE();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  EXPECT_THROW(Emitir(), std::exception);
  // Its number was drawn for it before the document was built, and stays its own for the next try.
  EXPECT_EQ(DaVenda("Status, NumNFCE"), "NFCE FATURADA|78");
  EXPECT_EQ(Um("select NF from NFCEletr where Numero = 78"), QString::number(venda));
  EXPECT_FALSE(DaVenda("LocalXML2").isEmpty());
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
}

// "Pedir número de NFC-e" with a number another sale holds: refused in Portuguese and asked again.
TEST_F(NFCeTest, NumeroPedidoDeOutraVendaERecusado) {
  Executar("insert into NFCEletr (Numero, NF, Data, IDEmpresa) values (77, '999', '01/12/2026', '1')");
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Lista().CheckBox3->setChecked(true);
  dialogs.QueueInput("77");
  Ok(1);  // the refusal
  dialogs.QueueInput("80");
  Emitir();
  EXPECT_TRUE(Mensagens().contains("O número 77 de NFC-e já pertence a outra venda. Informe outro número."))
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("Status, NumNFCE").toStdString(), "NFCE ENVIADA|80");
  EXPECT_EQ(NumerosEnviados(*servidor), QStringList{"80"});
  EXPECT_EQ(Um("select NF from NFCEletr where Numero = 80"), QString::number(venda));
}

TEST_F(NFCeTest, VendaQueNaoReabreNaoGeraDocumento) {
  NovaVenda("10,00");
  TFrmImportaNFCE &l = Lista();
  l.DBGrid1CellClick();
  // The row goes away between the preparation and the build (another till, a clean-up).
  Executar("delete from Venda where Codigo = :PAR1", {venda});
  Ok(1);
  EXPECT_FALSE(l.FormNFCE().btnGerarNFEClick());
  EXPECT_TRUE(Mensagens().contains("Erro na seleção da venda"));
  EXPECT_EQ(l.FormNFCE().VUDiNFe1().NotasFiscais().Count(), 0);
  EXPECT_EQ(servidor->Count("enviNFe"), 0);
}

// Items sold from the batch grid carry no validity of their own: the document declares each batch's, from the
// product's own batch when another product has one of the same name; today + 15 only when neither has a date.
TEST_F(NFCeTest, LotesDaGradeLevamAValidadeDoProprioLote) {
  EscreverConfiguracao({"[WebService]", "FormatoImpresso=A4"});
  const QString arroz = Um("select Indice from Cad_prod where Descricao = 'ARROZ TIPO 1 5KG'");
  const QString cafe = Um("select Indice from Cad_prod where Descricao = 'CAFÉ TORRADO 500G'");
  auto lote = [&](const QString &produto, const QString &nome, QDate validade, QDate fabricacao = {}) {
    auto data = [](QDate d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); };
    Executar("insert into lotes (IDProduto, Lote, Quant, Validade, DataFabricacao) values (:PAR1, :PAR2, 5, :PAR3, "
             ":PAR4)",
             {produto, nome, data(validade), data(fabricacao)});
  };
  lote(cafe, "L2712", QDate(2028, 1, 31));
  lote(arroz, "L2706", QDate(2027, 6, 30), QDate(2026, 6, 1));
  lote(arroz, "L2712", QDate(2027, 12, 31));
  lote(arroz, "LSEMDATA", {});
  NovaVenda("40,00", "CONSUMIDOR",
            {{"ARROZ TIPO 1 5KG", "1", "10,00"}, {"ARROZ TIPO 1 5KG", "1", "10,00"},
             {"ARROZ TIPO 1 5KG", "1", "10,00"}, {"ARROZ TIPO 1 5KG", "1", "10,00"}});
  const QStringList itens = Linhas(QString("select CodigoItem from VendaDados where CodigoVenda = %1 order by CodigoItem").arg(venda));
  ASSERT_EQ(itens.size(), 4);
  const QString hoje15 = QDate::currentDate().addDays(15).toString("yyyy-MM-dd");
  const QString fab15 = QDate::currentDate().addDays(-15).toString("yyyy-MM-dd");
  struct Caso {
    const char *regra;
    QString lote;
    QVariant validadeDoItem;
    QString dFab, dVal;
  };
  const Caso casos[] = {
      {"the batch's validity and manufacture", "L2706", {}, "2026-06-01", "2027-06-30"},
      {"the product's own batch of a shared name", "L2712", {}, fab15, "2027-12-31"},
      {"neither the item nor the batch has a date", "LSEMDATA", {}, fab15, hoje15},
      {"a date on the item stays the item's", "L2706", QDateTime(QDate(2027, 3, 31), QTime(0, 0)), "2026-06-01",
       "2027-03-31"},
  };
  for (int i = 0; i < 4; ++i)
    Executar("update VendaDados set Lote = :PAR1, Validade = :PAR2, Descricao = :PAR3 where CodigoItem = :PAR4",
             {casos[i].lote, casos[i].validadeDoItem, "ARROZ TIPO 1 5KG " + casos[i].lote, itens[i]});
  Pagar("DINHEIRO", "40,00");
  Emitir();
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  const std::string xml = Ler(DaVenda("LocalXML2"));
  const QRegularExpression rastro("<rastro><nLote>([^<]*)</nLote><qLote>[^<]*</qLote><dFab>([^<]*)</dFab>"
                                  "<dVal>([^<]*)</dVal></rastro>");
  auto achados = rastro.globalMatch(QString::fromStdString(xml));
  for (const Caso &c : casos) {
    ASSERT_TRUE(achados.hasNext()) << c.regra << "\n" << xml;
    const QRegularExpressionMatch m = achados.next();
    EXPECT_EQ(m.captured(1), c.lote) << c.regra;
    EXPECT_EQ(m.captured(2), c.dFab) << c.regra;
    EXPECT_EQ(m.captured(3), c.dVal) << c.regra;
  }
  EXPECT_FALSE(achados.hasNext());
  // The A4 DANFE prints the same dates.
  ASSERT_EQ(relatorios.Previas.size(), 1u);
  const std::string danfe = TextoDoPdf(relatorios.Previas[0]);
  for (const char *val : {"VAL: 30/06/2027", "VAL: 31/12/2027", "VAL: 31/03/2027"})
    EXPECT_NE(danfe.find(val), std::string::npos) << val << "\n" << danfe;
  EXPECT_EQ(danfe.find("VAL: 31/01/2028"), std::string::npos) << "the other product's batch";
}

// While the authority takes its time, the cashier reads what is going on: the status window stands in front of the
// payment window with its whole text, painted before the send blocks.
TEST_F(NFCeTest, StatusVisivelDuranteOEnvioLento) {
  servidor->Script().DelayMs = 1500;
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  Lista();
  TFrmTroco w(Menu());
  w.setWindowModality(Qt::ApplicationModal);  // as the payment window runs
  w.show();
  w.activateWindow();
  w.CheckEmissao->setChecked(true);
  struct Visto {
    QString texto;
    bool visivel = false, naFrente = false, textoInteiro = false;
    int pinturas = 0;
  };
  std::vector<Visto> vistos;
  int pinturas = 0;
  TFiltroDePintura filtro("lblStatus", pinturas);
  qApp->installEventFilter(&filtro);
  // The status window of this send: the one on screen, followed by a guarded pointer, so that neither an earlier
  // test's window nor one deleted meanwhile is read.
  QPointer<QWidget> status;
  // The looks are posted calls bound to `vigia`: they end with the test, whatever the loop runs afterwards.
  auto vigia = std::make_unique<QObject>();
  std::function<void()> olhar = [&] {
    if (!status || !status->isVisible())
      for (QWidget *j : QApplication::topLevelWidgets())
        if (j->objectName() == "frmStatus" && j->isVisible()) status = j;
    if (auto *l = status ? status->findChild<QLabel *>("lblStatus") : nullptr) {
      if (servidor->Count("enviNFe") == 0 && l->text() == "Enviando dados da NFe...")
        vistos.push_back({l->text(), status->isVisible(), QApplication::activeWindow() == status,
                          l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text()), pinturas});
    }
    QTimer::singleShot(0, vigia.get(), olhar);
  };
  QTimer::singleShot(0, vigia.get(), olhar);
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(1);                                   // the receipt question
  w.ConfirmaNovoClick();
  vigia.reset();
  qApp->removeEventFilter(&filtro);
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  ASSERT_FALSE(vistos.empty()) << "no status before the send";
  const Visto &v = vistos.back();  // the last look before the send blocks
  EXPECT_TRUE(v.visivel);
  EXPECT_TRUE(v.naFrente);
  EXPECT_TRUE(v.textoInteiro);
  EXPECT_GT(v.pinturas, 0) << "painted before the send";
  EXPECT_TRUE(status && !status->isVisible()) << "hidden once the answer came";
}

// However late the display exposes a shown window, every send of a run of cash sales stands its status over the
// payment window, painted with its text, before the send reaches the authority and blocks the loop.
TEST_F(NFCeTest, StatusPintadoAntesDeCadaEnvioMesmoComAJanelaExpostaDepois) {
  servidor->Script().DelayMs = 500;
  Lista();
  TFrmTroco w(Menu());
  w.setWindowModality(Qt::ApplicationModal);  // as the payment window runs
  TGerenciadorDeJanelasLento gerenciador("frmStatus");
  qApp->installEventFilter(&gerenciador);
  struct Pintura {
    QString texto;
    bool visivel = false, sobreOTroco = false;
    int enviados = 0;
  };
  std::vector<Pintura> pinturas;
  int total = 0;
  TFiltroDePintura filtro("lblStatus", total, [&](QWidget *l) {
    QWidget *janela = l->window();
    pinturas.push_back({static_cast<QLabel *>(l)->text(), janela->isVisible() && janela->windowHandle()->isExposed(),
                        janela->parentWidget() == &w, servidor->Count("enviNFe")});
  });
  qApp->installEventFilter(&filtro);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE("sale " + std::to_string(k + 1));
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    w.show();
    w.activateWindow();
    w.CheckEmissao->setChecked(true);
    pinturas.clear();
    dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
    Ok(1);                                   // the receipt question
    QTest::mouseClick(w.findChild<QPushButton *>("ConfirmaNovo"), Qt::LeftButton);
    ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
    EXPECT_TRUE(std::any_of(pinturas.begin(), pinturas.end(), [k](const Pintura &p) {
      return p.texto == "Enviando dados da NFe..." && p.visivel && p.sobreOTroco && p.enviados == k;
    })) << "painted before the send";
    for (QWidget *j : QApplication::topLevelWidgets()) {
      if (j->objectName() != "frmStatus") continue;
      EXPECT_FALSE(j->isVisible()) << "hidden once the answer came";
    }
  }
  qApp->removeEventFilter(&filtro);
  qApp->removeEventFilter(&gerenciador);
  EXPECT_GE(gerenciador.Atrasadas, 3) << "each showing was exposed late";
}

namespace {

// The till's own sale screen on the NFC-e tests' shop: items rung by code, F3's commands, F7 and the payment.
class ComandaNaVendaTest : public NFCeTest {
 protected:
  ~ComandaNaVendaTest() override {
    SetNFCe(nullptr);
    tela.reset();
  }
  TSaleMenu &Tela() {
    if (!tela) tela = std::make_unique<TSaleMenu>(DM());
    return *tela;
  }
  std::unique_ptr<TSaleMenu> tela;
};

// Ring 10 (X-SALADA), F3 with BEM PASSADO as an item of its own, F7, 22,00 on DINHEIRO, F9, "Não" to the CPF: the
// command's item carries X-SALADA, the sale's NFC-e is authorised and the closing counts the sale.
TEST_F(ComandaNaVendaTest, UmXSaladaComComandoDoF3PagoComF9TemSuaNFCeEEntraNoFechamento) {
  // The demo shop's X-SALADA (code 10, 22,00) and its free command BEM PASSADO.
  const QString xsalada = Um("select Indice from Cad_prod where Descricao = 'X-SALADA'");
  TSaleMenu &m = Tela();
  ASSERT_TRUE(DM().Usuario.Locate("Usuario", "ADMIN"));
  m.DefinirOperador("ADMIN", DM().Usuario.FieldByName("vendedor").AsString(),
                    DM().Usuario.FieldByName("Filial").AsString());
  Ok();  // the shift found open at the first show
  m.FormShow();
  m.show();
  m.activateWindow();
  m.CHLeitor->setChecked(true);
  m.ChTroca->setChecked(true);  // no exchange slip asked for
  LigarNFCeAoMenu(m);
  venda = DM().Venda.FieldByName("Codigo").AsInteger();
  dialogs.ClearAsked();
  QTest::keyClicks(m.DBEdit6, "10");
  QTest::keyClick(m.DBEdit6, Qt::Key_Return);
  ASSERT_EQ(Linhas("select Descricao, CodigoProduto from VendaDados where CodigoVenda = " + QString::number(venda)),
            QStringList{"X-SALADA|" + xsalada});

  bool escolhido = false;
  QueueModal([&](QDialog &d) {
    d.show();
    d.findChild<QCheckBox *>("CheckBox1")->setChecked(false);
    escolhido = testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 1, "BEM PASSADO");
    QTest::mouseClick(d.findChild<QPushButton *>("SpeedButton2"), Qt::LeftButton);
    const int r = d.result();
    if (d.isVisible()) d.reject();
    return r;
  });
  dialogs.QueueInput("1");  // "Pessoas"
  QTest::keyClick(&m, Qt::Key_F3);
  ASSERT_TRUE(escolhido);
  EXPECT_EQ(Linhas("select Descricao, CodigoProduto, ValorTotal from VendaDados where CodigoVenda = " +
                   QString::number(venda) + " order by CodigoItem"),
            (QStringList{"X-SALADA|" + xsalada + "|22", "BEM PASSADO|" + xsalada + "|0"}));

  m.Chamadas.clear();
  QTest::keyClick(&m, Qt::Key_F7);
  ASSERT_EQ(m.Chamadas, QStringList{"TrocoClick"}) << Mensagens().join("\n").toStdString();
  TFrmTroco w(m);
  w.show();
  QWidget *editor = DigitarValor(w, "DINHEIRO", "22,00");
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  dialogs.ClearAsked();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(1);                                   // the receipt question
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_EQ(DaVenda("Status"), "NFCE ENVIADA") << Mensagens().join("\n").toStdString();
  EXPECT_FALSE(Mensagens().join("\n").contains("Produto não encontrado")) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  const std::string xml = Ler(DaVenda("LocalXML2"));
  EXPECT_NE(xml.find("<cProd>" + xsalada.toStdString() + "</cProd><cEAN>SEM GTIN</cEAN><xProd>BEM PASSADO</xProd>"),
            std::string::npos)
      << xml;
  const TPeriodoFechamento periodo =
      PeriodoDoCaixa(QDateTime(QDate::currentDate(), QTime(0, 0)), QDate::currentDate(), QTime(23, 59, 59), "ADMIN",
                     true);
  const TVendasDoPeriodo vendas = VendasFinalizadas(DM().Database, periodo, periodo.Fim.addSecs(1));
  EXPECT_EQ(vendas.Quantidade, 1);
  EXPECT_EQ(vendas.Total, Currency::FromInt(22));
}

}  // namespace
// A builder stopped by one of its checks after the sale's number was drawn leaves the sale received and counted on
// that number; once the cause is mended, the work list's "Gerar NFCE" issues it with the same number.
TEST_F(NFCeTest, ConstrutorParadoDepoisDoNumeroDeixaAVendaRecebidaComSeuNumero) {
  Executar("insert into Cli_fornec (Nome, RazaoSocial, \"CPF-CNPJ\", Endereco, Numero, Bairro, CEP, CodCidade, Cidade, "
           "UF) values ('JOSE SEM UF', 'JOSE SEM UF', '12345678909', 'RUA A', '10', 'CENTRO', '01001000', '3550308', "
           "'SAO PAULO', '')");
  struct Caso {
    const char *nome;
    QStringList configuracao;  // the settings lines that stop the builder
    const char *cliente;
    const char *mensagem;      // what the stop says (its beginning)
    const char *status;        // the received sale's status
  } casos[] = {
      {"issuer without CNPJ", {"[Emitente]", "CNPJ="}, "CONSUMIDOR", "Verifique o CNPJ do EMISSOR.", "Faturada"},
      {"issuer CEP not a number", {"[Emitente]", "CEP=abc"}, "CONSUMIDOR", "Verifique o CEP do EMISSOR.", "Faturada"},
      {"customer without a state", {}, "JOSE SEM UF", "Falha na validação dos dados da nota",
       "NFCE FATURADA"},
  };
  int numero = 0;
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    ++numero;
    const bool comCpf = QString(c.cliente) != "CONSUMIDOR";
    EscreverConfiguracao(c.configuracao);
    Lista().NovaFormNFCE();
    dialogs.ClearAsked();
    const size_t danfces = relatorios.Pdfs.size();
    const int enviados = servidor->Count("enviNFe");
    NovaVenda("10,00", c.cliente);
    Pagar("DINHEIRO", "10,00");
    dialogs.QueueAnswer(DialogResult::No);             // "Deseja CPF/CNPJ na nota?"
    if (comCpf) dialogs.QueueAnswer(DialogResult::Yes);  // the customer's CPF in the document
    Ok(2);                                               // the stop, the receipt question
    F9(Menu());
    const QString mensagens = Mensagens().join("\n");
    EXPECT_TRUE(mensagens.contains(c.mensagem)) << mensagens.toStdString();
    EXPECT_EQ(DaVenda("Transmitido, Status, NumNFCE").toStdString(),
              QString("Não|%1|%2").arg(c.status).arg(numero).toStdString())
        << mensagens.toStdString();
    EXPECT_EQ(Pagamentos(), 1);
    EXPECT_EQ(Um(QString("select count(*) from NFCEletr where NF = '%1'").arg(venda)), "1");
    EXPECT_EQ(servidor->Count("enviNFe"), enviados);
    EXPECT_EQ(relatorios.Pdfs.size(), danfces);

    // Mended: the work list issues it with its own number, and prints its DANFCe there.
    EscreverConfiguracao();
    Executar("update Cli_fornec set UF = 'SP' where Nome = 'JOSE SEM UF'");
    Lista().NovaFormNFCE();
    TDM1::Reopen(DM().Venda, "Select * from Venda where Codigo =:PAR1", {venda});
    Lista().DBGrid1CellClick();
    if (comCpf) dialogs.QueueAnswer(DialogResult::Yes);
    QTest::mouseClick(Lista().findChild<QPushButton *>("btnGerarNFE"), Qt::LeftButton);
    EXPECT_EQ(DaVenda("Transmitido, Status, NumNFCE").toStdString(),
              QString("Não|NFCE ENVIADA|%1").arg(numero).toStdString())
        << Mensagens().join("\n").toStdString();
    EXPECT_EQ(NumerosEnviados(*servidor).mid(enviados), QStringList{QString::number(numero)});
    EXPECT_EQ(Um(QString("select count(*) from NFCEletr where NF = '%1'").arg(venda)), "1");
    EXPECT_EQ(Pagamentos(), 1);
    EXPECT_EQ(relatorios.Pdfs.size(), danfces + 1);
    Executar("update Cli_fornec set UF = '' where Nome = 'JOSE SEM UF'");
  }
  EXPECT_EQ(Um("select count(*) from NFCEletr"), QString::number(numero));
}

// A document the schema refuses (a customer without a state, an item's NCM with letters) stops the issue with
// Portuguese words naming each wrong field and no other, the group it belongs to and what it must hold; the library's
// own text is kept in the fiscal screen's log and in the program's validation log, not shown.
TEST_F(NFCeTest, ParadaDoSchemaDizEmPortuguesCadaCampoSeuGrupoEOQueDeveConter) {
  Executar("insert into Cli_fornec (Nome, RazaoSocial, \"CPF-CNPJ\", Endereco, Numero, Bairro, CEP, CodCidade, Cidade, "
           "UF) values ('JOSE SEM UF', 'JOSE SEM UF', '12345678909', 'RUA A', '10', 'CENTRO', '01001000', '3550308', "
           "'SAO PAULO', '')");
  Executar("update Cad_prod set NCM = '12AB' where Descricao = 'ARROZ TIPO 1 5KG'");
  Lista();
  NovaVenda("20,00", "JOSE SEM UF", {{"ARROZ TIPO 1 5KG", "1", "20,00"}});
  Pagar("DINHEIRO", "20,00");
  dialogs.QueueAnswer(DialogResult::No);   // "Deseja CPF/CNPJ na nota?"
  dialogs.QueueAnswer(DialogResult::Yes);  // the customer's CPF in the document
  Ok(2);                                   // the stop, the receipt question
  F9(Menu());
  // Only the two fields refused, the record's city code and city kept beside the empty state; the note's number
  // said as one.
  const QString parada = Mensagens().value(2);
  EXPECT_EQ(parada.split("\r\n"),
            QStringList({"Falha na validação dos dados da nota nº 1.", "Campos que a SEFAZ não aceita:",
                         "Endereço do destinatário (grupo enderDest), campo UF (sigla da UF): está vazio; deve ser um "
                         "destes valores: AC, AL, AM, AP, BA, CE, DF, ES, GO, MA, MG, MS, MT, PA, PB, PE, PI, PR, RJ, "
                         "RN, RO, RR, RS, SC, SE, SP, TO, EX.",
                         "Produto do item 1 (grupo prod), campo NCM (código NCM): contém \"12AB\"; deve ter 2 ou 8 "
                         "dígitos, somente números."}))
      << parada.toStdString();
  for (const char *ingles : {"Element", "facet", "The value"}) EXPECT_FALSE(parada.contains(ingles)) << ingles;
  const QString naBiblioteca = "[facet 'enumeration'] The value '' is not an element of the set";
  EXPECT_TRUE(Tela().memoLog->toPlainText().contains(naBiblioteca)) << Tela().memoLog->toPlainText().toStdString();
  EXPECT_TRUE(QString::fromStdString(Ler(QString::fromStdString((dir / "Logs" / "Validacao.log").string())))
                  .contains(naBiblioteca));
  EXPECT_EQ(DaVenda("Status, NumNFCE"), "NFCE FATURADA|1");
  EXPECT_EQ(servidor->Count("enviNFe"), 0);
}


namespace {
// The till started again in the folder a cut left, on its own database.
struct TCaixaReiniciado {
  TNaPasta naPasta;
  TDM1 dm;
  TCaixaCompleto menu{dm};
  TCaixaReiniciado(const std::string &pasta, ScriptedDialogs &dialogs)
      : naPasta(pasta),
        dm(QStringLiteral("Provider=%1;Data Source=%2")
               .arg(TADOConnection::EmbeddedProvider, QString::fromStdString(pasta) + "/pdv.db"),
           "FILE NAME=" + QString::fromStdString(pasta) + "/Servidor.udl") {
    Iniciar(menu, dialogs);
  }
  ~TCaixaReiniciado() { SetNFCe(nullptr); }
  // Its work list, made at its start.
  TFrmImportaNFCE &Lista() { return *FrmImportaNFCE; }
  QString Um(const QString &sql, int codigo) { return dm.Database.ExecuteScalar(sql, {codigo}).toString(); }
};

// Whether a recorded document is the one its protocol authorised: its signature's digest is the protocol's.
bool DocumentoDoProtocolo(const std::string &xml) {
  auto entre = [&](const std::string &a, const std::string &b) {
    const auto i = xml.find(a);
    const auto f = i == std::string::npos ? i : xml.find(b, i + a.size());
    return f == std::string::npos ? std::string() : xml.substr(i + a.size(), f - i - a.size());
  };
  const std::string digest = entre("<DigestValue>", "</DigestValue>");
  return !digest.empty() && digest == entre("<digVal>", "</digVal>");
}

// The most consultations of key `chave` the authority met after any one send, before the next: a duplicate answer
// is settled with one.
int ConsultasAposUmEnvio(const SefazServer &servidor, const std::string &chave) {
  int mais = 0, desde = -1;
  for (const SefazRequest &r : servidor.Requests()) {
    if (r.Root == "enviNFe") desde = 0;
    else if (desde >= 0 && r.Root == "consSitNFe" && r.Body.find("<chNFe>" + chave + "</chNFe>") != std::string::npos)
      mais = std::max(mais, ++desde);
  }
  return mais;
}

// The consultations of key `chave` among the requests from the `desde`-th on.
int ConsultasDesde(const SefazServer &servidor, const std::string &chave, size_t desde) {
  const std::vector<SefazRequest> pedidos = servidor.Requests();
  int n = 0;
  for (size_t i = desde; i < pedidos.size(); ++i)
    if (pedidos[i].Root == "consSitNFe" && pedidos[i].Body.find("<chNFe>" + chave + "</chNFe>") != std::string::npos)
      ++n;
  return n;
}

// The work list's window driven as the operator sends a document later: the line of NFC-e `numero` clicked,
// then "Validar XML", "Assinar XML" and "Enviar Nota para a Receita"; `antes` runs once the window is up.
std::function<int(QDialog &)> EnviarPelaLista(TFrmImportaNFCE &l, const QString &numero,
                                              std::function<void()> antes = {}) {
  return [&l, numero, antes](QDialog &d) {
    d.show();
    QCoreApplication::processEvents();
    if (antes) antes();
    EXPECT_TRUE(testsupport::ClicarLinha(l.Visivel->DBGrid1, 0, numero)) << "the sale's line";
    for (const char *botao : {"btnValidarXML", "BtnAssinar", "btnCriarEnviar"}) {
      auto *b = l.findChild<QPushButton *>(botao);
      EXPECT_TRUE(b && b->isEnabled()) << botao;
      if (b) QTest::mouseClick(b, Qt::LeftButton);
    }
    return int(QDialog::Accepted);
  };
}
}  // namespace

// The authority takes 8 s to answer and the till gives up after 5 s: the send and the consultation after it go
// unanswered, so the sale is issued in contingency on its number while the authority authorises the first document.
// Sent later from the work list, once the sale is paid: the first document's key is asked of the authority before any
// send (the mark that it was sent outlives the payment), and the sale then records the authorised document, keeps that
// one document with nothing sent again, and the work list says that the contingency DANFCe was replaced.
TEST_F(NFCeTest, AutoridadeLentaAutorizaOPrimeiroEAVendaFicaComUmDocumento) {
  servidor->Script().DelayMs = 8000;
  TFrmImportaNFCE &l = Lista();
  NovaVenda("10,00");
  Pagar("DINHEIRO", "10,00");
  TFrmTroco w(Menu());
  w.show();
  w.activateWindow();
  QApplication::processEvents();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);                                   // the send not answered, the receipt question
  QTest::keyClick(&w, Qt::Key_F9);
  ASSERT_EQ(DaVenda("Status, NumNFCE, Transmitido").toStdString(), "NFCE OFFLINE|1|Não")
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(relatorios.Pdfs.size(), 1u) << "the contingency DANFCe";
  ASSERT_EQ(servidor->Autorizados().size(), 1u) << "the first document, authorised all the same";
  const auto [chave, protocolo] = *servidor->Autorizados().begin();

  // Later, the authority answering at once. It serves one request at a time, its slow answers first: the send waits.
  servidor->Script().DelayMs = 0;
  dialogs.ClearAsked();
  Ok(1);  // the document replaced
  const size_t antes = servidor->Requests().size();
  QueueModal(EnviarPelaLista(l, "1", [&] { l.FormNFCE().VUDiNFe1().Configuracoes().WebServices().SetTimeOut(30000); }));
  l.Visivel->Mostrar();
  {
    const std::vector<SefazRequest> pedidos = servidor->Requests();
    ASSERT_GT(pedidos.size(), antes) << "the authority was asked";
    int consultas = 0;
    for (size_t i = antes; i < pedidos.size(); ++i) {
      if (pedidos[i].Root == "consSitNFe" && pedidos[i].Body.find(chave) != std::string::npos) ++consultas;
      EXPECT_NE(pedidos[i].Root, "enviNFe") << "sent again: " << i - antes << (consultas ? " after" : " before")
                                            << " the first document's key was asked";
    }
    EXPECT_EQ(consultas, 1) << "the first document asked by its key, once";
  }
  EXPECT_EQ(DaVenda("Status, NumNFCE, ChaveNFE, ProtocoloNFE").toStdString(),
            "NFCE ENVIADA|1|" + chave + "|" + protocolo)
      << Mensagens().join("\n").toStdString();
  EXPECT_TRUE(Mensagens().join("\n").contains("substitui o DANFCe emitido em contingência"))
      << Mensagens().join("\n").toStdString();
  const std::string xml = Ler(DaVenda("LocalXML2"));
  EXPECT_NE(DaVenda("LocalXML2").toStdString().find(chave), std::string::npos);
  EXPECT_NE(xml.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
  EXPECT_TRUE(DocumentoDoProtocolo(xml)) << "the document the authority holds";
  EXPECT_TRUE(DaVenda("NotaCompleta").contains(QString::fromStdString(chave)));
  EXPECT_EQ(servidor->Autorizados().size(), 1u);
  EXPECT_EQ(Linhas("select Numero from NFCEletr"), QStringList{"1"});
  EXPECT_EQ(Pagamentos(), 1);
}

namespace {
// Every file of document `chave` under `pasta`, wherever the till wrote it.
void ApagarDocumento(const std::filesystem::path &pasta, const std::string &chave) {
  std::vector<std::filesystem::path> arquivos;
  for (const auto &e : std::filesystem::recursive_directory_iterator(pasta))
    if (e.path().filename() == chave + "-nfe.xml") arquivos.push_back(e.path());
  for (const auto &a : arquivos) std::filesystem::remove(a);
}
}  // namespace

// A contingency document whose file is gone from the folder (lost, or written by another till) is read from the
// shop database's copy: the work list's "Validar XML", "Assinar" and "Enviar" act on it, the authority is asked by its
// key before the send, and authorises it once.
TEST_F(NFCeTest, ODocumentoEmContingenciaSemArquivoVemDaCopiaDoBanco) {
  TFrmImportaNFCE &l = Lista();
  EmitirComAutoridadeForaDoAr();
  ASSERT_EQ(DaVenda("Status"), "NFCE OFFLINE") << Mensagens().join("\n").toStdString();
  const std::filesystem::path arquivo = DaVenda("LocalXML2").toStdString();
  const std::string chave = arquivo.filename().string().substr(0, 44);
  ApagarDocumento(dir / "Docs", chave);
  ASSERT_FALSE(std::filesystem::exists(arquivo));
  servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
  EscreverServicos();
  l.NovaFormNFCE();
  dialogs.ClearAsked();
  Ok(1);  // its payment, still to be written, prints its DANFCe
  QueueModal(EnviarPelaLista(l, "1"));
  l.Visivel->Mostrar();
  EXPECT_EQ(Mensagens().filter("Arquivo não encontrado").size(), 0) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(DaVenda("Status").toStdString() + "|" + DaVenda("ChaveNFE").toStdString(), "NFCE ENVIADA|" + chave)
      << Mensagens().join("\n").toStdString();
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  EXPECT_GE(servidor->Count("consSitNFe"), 1) << "asked by its key before the send";
  ASSERT_FALSE(servidor->Requests().empty()) << "the authority was asked";
  EXPECT_EQ(servidor->Requests().front().Root, "consSitNFe");
  EXPECT_TRUE(std::filesystem::exists(DaVenda("LocalXML2").toStdString()));
}

// As above, the authority authorises the first document while the sale is issued in contingency on its number,
// but the first document's file is gone from the folder when the contingency document is sent later. The sale
// records the authorised document the shop database kept, on this till or on another till working in a folder of
// its own while this till's list stands on the sale (whose send then records nothing over the other's); kept
// nowhere, it records the key and protocol the authority names, and the work list says so. Either way the sale is
// never left in contingency on the refused document, and the list shows it issued, with the buttons of an issued
// document, as soon as it is settled.
TEST_F(NFCeTest, DuplicidadeTardiaSemOArquivoDoPrimeiroDocumentoFicaComODocumentoAutorizado) {
  enum class TOnde { NesteCaixa, NoOutroCaixa, EmNenhumLugar };
  const struct {
    const char *regra;
    TOnde onde;
  } casos[] = {
      {"kept in the shop database, settled on this till", TOnde::NesteCaixa},
      {"kept in the shop database, settled on another till in its own folder", TOnde::NoOutroCaixa},
      {"kept nowhere: the key and protocol the authority names", TOnde::EmNenhumLugar},
  };
  TFrmImportaNFCE &l = Lista();
  for (const auto &c : casos) {
    SCOPED_TRACE(c.regra);
    servidor->Script().DelayMs = 8000;
    l.NovaFormNFCE();  // the till's own time-out, not the one the last send from the list waited with
    const std::map<std::string, std::string> antes = servidor->Autorizados();
    NovaVenda("10,00");
    Pagar("DINHEIRO", "10,00");
    dialogs.ClearAsked();
    dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
    Ok(2);                                   // the send not answered, the receipt question
    F9(Menu());
    const QString numero = DaVenda("NumNFCE");
    ASSERT_EQ(DaVenda("Status, Transmitido").toStdString(), "NFCE OFFLINE|Não") << Mensagens().join("\n").toStdString();
    std::string chave, protocolo;
    for (const auto &[k, p] : servidor->Autorizados())
      if (!antes.count(k)) std::tie(chave, protocolo) = std::tie(k, p);
    ASSERT_FALSE(chave.empty()) << "the first document, authorised all the same";
    ApagarDocumento(dir.Path(), chave);
    if (c.onde == TOnde::EmNenhumLugar) Executar("delete from DocumentoNFCe");
    servidor->Script().DelayMs = 0;
    const size_t pedidosAntes = servidor->Requests().size();

    // The other till: its own folder, settings and documents, on the shop's database.
    testsupport::TempDir outraPasta;
    std::optional<TNaPasta> naOutraPasta;
    std::unique_ptr<TSegundoCaixaNFCe> outro;
    if (c.onde == TOnde::NoOutroCaixa) {
      // As a second till's folder is made: the first's files without its database, the database by its full path.
      const std::filesystem::path configuracao = ChangeProgramExt("NFCE.ini");
      for (const char *arquivo : {"Cli.txt", "Print1.txt", "Localcomanda2.txt", "Localcomanda3.txt",
                                  "Localcomanda4.txt", "Localcomanda6.txt"})
        std::filesystem::copy_file(dir / arquivo, outraPasta / arquivo);
      TDataLink::WriteFile(QString::fromStdString((outraPasta / "Kolva.udl").string()), Link());
      naOutraPasta.emplace(outraPasta.Path());
      std::filesystem::copy_file(configuracao, ChangeProgramExt("NFCE.ini"));
      IniFile(ChangeProgramExt("NFCE.ini"))
          .WriteString("Geral", "PathSalvar", (outraPasta.Path() / "Docs").string());
      EscreverServicos();
      outro = std::make_unique<TSegundoCaixaNFCe>(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
      naOutraPasta.reset();
    }
    TFrmImportaNFCE &quem = outro ? outro->lista : l;

    const QString aviso =
        c.onde == TOnde::EmNenhumLugar
            ? QString("A NFC-e nº %1 já estava autorizada pela SEFAZ com a chave %2 (protocolo %3), mas esse documento "
                      "não foi encontrado em nenhum caixa. A venda %4 registra a chave e o protocolo da SEFAZ, sem o "
                      "arquivo da nota: o DANFCe emitido em contingência não vale para essa venda.")
            : QString("A NFC-e nº %1 já estava autorizada pela SEFAZ com a chave %2 (protocolo %3). A venda %4 registra "
                      "esse documento, que substitui o DANFCe emitido em contingência.");
    QString linha;
    QList<bool> botoes;
    TAoPerguntar naMensagem(
        aviso.arg(numero, QString::fromStdString(chave), QString::fromStdString(protocolo)).arg(venda), [&] {
          QTableWidget *grade = quem.Visivel->DBGrid1;
          for (int i = 0; i < grade->rowCount(); ++i)
            if (grade->item(i, 0) && grade->item(i, 0)->text() == numero) linha = grade->item(i, 5)->text();
          for (QPushButton *b : {quem.btnGerarNFE, quem.btnValidarXML, quem.BtnAssinar, quem.btnCriarEnviar})
            botoes << b->isEnabled();
        });
    Ok(1);  // the settled document said
    auto enviar = EnviarPelaLista(quem, numero, [&] { quem.FormNFCE().VUDiNFe1().Configuracoes().WebServices().SetTimeOut(30000); });
    QStringList doPrimeiro;
    int consultasDoOutro = 0;  // the other till's settlement, before this till's own send asks again
    if (outro) {
      // This till's list stands on the sale, its document validated and signed, while the other till settles it;
      // this till's send then records nothing over the other's.
      QueueModal([&](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(testsupport::ClicarLinha(l.Visivel->DBGrid1, 0, numero));
        for (QPushButton *b : {l.btnValidarXML, l.BtnAssinar}) QTest::mouseClick(b, Qt::LeftButton);
        naOutraPasta.emplace(outraPasta.Path());
        QueueModal(enviar);
        outro->lista.Visivel->Mostrar();
        naOutraPasta.reset();
        consultasDoOutro = ConsultasDesde(*servidor, chave, pedidosAntes);
        const int antes = static_cast<int>(Mensagens().size());
        Ok(1);  // why nothing was recorded
        EXPECT_TRUE(l.btnCriarEnviar->isEnabled());
        QTest::mouseClick(l.btnCriarEnviar, Qt::LeftButton);
        doPrimeiro = Mensagens().mid(antes);
        return int(QDialog::Accepted);
      });
      l.Visivel->Mostrar();
      EXPECT_EQ(doPrimeiro.join("\n").toStdString(), QString("A venda %1 foi alterada em outro caixa.").arg(venda).toStdString());
    } else {
      QueueModal(enviar);
      quem.Visivel->Mostrar();
    }
    EXPECT_TRUE(naMensagem.Feito()) << Mensagens().join("\n").toStdString();
    EXPECT_EQ(linha.toStdString(), "NFCE ENVIADA") << "the list's row as the cashier reads the message";
    EXPECT_EQ(botoes, QList<bool>({false, false, false, false})) << "Gerar NFe, Validar, Assinar, Enviar";
    EXPECT_EQ(DaVenda("Status, NumNFCE, ChaveNFE, ProtocoloNFE").toStdString(),
              "NFCE ENVIADA|" + numero.toStdString() + "|" + chave + "|" + protocolo)
        << Mensagens().join("\n").toStdString();
    const QString arquivo = DaVenda("LocalXML2");
    if (c.onde == TOnde::EmNenhumLugar) {
      EXPECT_EQ(arquivo, "") << "no file of a document the authority refuses";
    } else {
      const std::string xml = Ler(arquivo);
      EXPECT_NE(arquivo.toStdString().find(chave), std::string::npos);
      EXPECT_NE(xml.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
      EXPECT_TRUE(DocumentoDoProtocolo(xml)) << "the document the authority holds";
      EXPECT_TRUE(DaVenda("NotaCompleta").contains(QString::fromStdString(chave)));
      if (c.onde == TOnde::NoOutroCaixa) {
        EXPECT_TRUE(arquivo.startsWith(QString::fromStdString(outraPasta.Path().string()))) << arquivo.toStdString();
      }
    }
    EXPECT_EQ(Um(QString("select count(*) from DocumentoNFCe where CodigoVenda = %1").arg(venda)), "0")
        << "nothing left to settle";
    EXPECT_EQ(outro ? consultasDoOutro : ConsultasDesde(*servidor, chave, pedidosAntes), 1)
        << "the duplicate settled with one consultation";
    outro.reset();
  }
  EXPECT_EQ(Linhas("select Numero from NFCEletr order by Numero"), QStringList({"1", "2", "3"}));
}

// A cut after the send, its answer never recorded, and the authority out of reach at the restart: F9's
// consultation goes unanswered, and no document is built again over the one the authority may hold; the sale is
// issued in contingency on its number instead. Sent later, that document meets the duplicate answer, and the sale
// records the document sent before the cut, as the authority authorised it.
TEST_F(NFCeTest, CorteDepoisDoEnvioComAutoridadeForaDeAlcanceFicaComODocumentoAutorizado) {
  std::string log;
  const std::optional<TCorte> corte = CortarNaEtapa(TEtapaVenda::evDocumentoEnviado, dir.Path(), log);
  ASSERT_TRUE(corte) << log;
  ASSERT_EQ(servidor->Autorizados().size(), 1u);
  const auto [chave, protocolo] = *servidor->Autorizados().begin();
  {
    TCaixaReiniciado caixa(corte->Pasta, dialogs);
    // The services beside the till point at a closed port; the authority keeps what it authorised.
    auto autoridade = std::move(servidor);
    EscreverServicos();
    servidor = std::move(autoridade);
    caixa.Lista().NovaFormNFCE();
    ASSERT_EQ(caixa.menu.CodigoVendaAtual(), corte->Codigo);
    QueueModal(F9NaJanela(dialogs, 2));  // the consultation not answered, the receipt question
    QTest::keyClick(&caixa.menu, Qt::Key_F7);
    const QString venda = "select Status || '|' || NumNFCE || '|' || Transmitido from Venda where Codigo =:PAR1";
    ASSERT_EQ(caixa.Um(venda, corte->Codigo).toStdString(), "NFCE OFFLINE|1|Não") << Mensagens().join("\n").toStdString();
    EXPECT_TRUE(Mensagens().join("\n").contains("NÃO FOI POSSÍVEL CONSULTAR A SEFAZ. A NOTA SERÁ EMITIDA EM "
                                                "CONTINGÊNCIA."))
        << Mensagens().join("\n").toStdString();

    EscreverServicos();
    TFrmImportaNFCE &l = caixa.Lista();
    dialogs.ClearAsked();
    Ok(1);  // the document replaced
    QueueModal(EnviarPelaLista(l, "1"));
    l.Visivel->Mostrar();
    EXPECT_EQ(caixa.Um("select Status || '|' || ChaveNFE || '|' || ProtocoloNFE from Venda where Codigo =:PAR1",
                       corte->Codigo)
                  .toStdString(),
              "NFCE ENVIADA|" + chave + "|" + protocolo)
        << Mensagens().join("\n").toStdString();
    EXPECT_TRUE(DocumentoDoProtocolo(Ler(caixa.Um("select LocalXML2 from Venda where Codigo =:PAR1", corte->Codigo))))
        << "the document sent before the cut";
    EXPECT_EQ(caixa.Um("select count(*) from NFCEletr where NF = :PAR1", corte->Codigo), "1");
  }
  EXPECT_EQ(servidor->Autorizados().size(), 1u);
  EXPECT_EQ(servidor->Count("enviNFe"), 1) << "the document sent before the cut is asked by its key, never sent again";
  EXPECT_EQ(ConsultasAposUmEnvio(*servidor, chave), 1) << "its key asked once";
  std::filesystem::remove_all(corte->Pasta);
}

// Settings standing in offline contingency (switched on, or no settings file at all, as a second till's new folder
// has it): the start's log and the idle window say so, with how to leave it; with the switch off, neither does.
TEST_F(NFCeTest, ContingenciaLigadaEDitaNaEntradaENaTelaDeEspera) {
  const QString aviso = "NFC-e em contingência offline: as notas não são enviadas à SEFAZ. Para sair, desmarque "
                        "\"ENTRAR EM CONTINGÊNCIA OFFLINE\" em \"Configurar NFCE\".";
  const struct {
    const char *nome;
    const char *chave;  // the switch's line; none: no settings file
    bool ligada;
  } casos[] = {
      {"switched on", "Offline=1", true}, {"switched off", "Offline=0", false}, {"no settings file", nullptr, true}};
  for (const auto &[nome, chave, ligada] : casos) {
    SCOPED_TRACE(nome);
    if (chave)
      EscreverConfiguracao({"[Geral]", chave});
    else
      std::filesystem::remove(ChangeProgramExt("NFCE.ini"));
    TDM1 dm2(Link(), "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
    TCaixaCompleto m(dm2);
    m.ComTelaFundo = true;
    QString naTela;
    QueueModal([&](QDialog &d) {
      if (auto *l = d.findChild<QLabel *>("Label1")) naTela = l->text();
      return int(QDialog::Rejected);
    });
    Iniciar(m, dialogs);
    SetNFCe(nullptr);
    EXPECT_EQ(m.MemoLog->toPlainText().contains(aviso), ligada) << m.MemoLog->toPlainText().toStdString();
    EXPECT_EQ(naTela.contains(aviso), ligada) << naTela.toStdString();
    EXPECT_TRUE(naTela.startsWith("Passe o leitor")) << naTela.toStdString();
  }
}

// A rejection's fall-back cut while its contingency document is recorded leaves the contingency saved on. The
// restart finds that sale issued and switches it off again, as the fall-back would have, so its start says nothing
// of a contingency; F7 then F9 finish the sale on its contingency document, and the next NFC-e goes to the
// authority.
TEST_F(NFCeTest, ContingenciaDeUmFallBackCortadoDesligaQuandoSuaVendaTemODocumento) {
  servidor->Script().ProtocoloCStat = 225;
  std::string log;
  const std::optional<TCorte> corte = CortarNaEtapa(TEtapaVenda::evDocumentoRegistrado, dir.Path(), log, {{RejeicaoDoCorte, "1"}});
  ASSERT_TRUE(corte) << log;
  servidor->Script().ProtocoloCStat = 100;
  {
    TNaPasta naPasta(corte->Pasta);
    ASSERT_TRUE(IniFile(ChangeProgramExt("NFCE.ini")).ReadBool("Geral", "Offline", false)) << "left on by the cut";
  }
  {
    TCaixaReiniciado caixa(corte->Pasta, dialogs);
    EXPECT_FALSE(IniFile(ChangeProgramExt("NFCE.ini")).ReadBool("Geral", "Offline", true));
    EXPECT_FALSE(caixa.menu.MemoLog->toPlainText().contains("contingência offline"))
        << caixa.menu.MemoLog->toPlainText().toStdString();
    ASSERT_EQ(caixa.menu.CodigoVendaAtual(), corte->Codigo);
    QueueModal(F9NaJanela(dialogs));  // the receipt question
    QTest::keyClick(&caixa.menu, Qt::Key_F7);
    EXPECT_EQ(caixa.Um("select Status || '|' || NumNFCE || '|' || Transmitido from Venda where Codigo =:PAR1",
                       corte->Codigo)
                  .toStdString(),
              "NFCE OFFLINE|1|Não")
        << Mensagens().join("\n").toStdString();
    EXPECT_FALSE(caixa.Lista().FormNFCE().ChOff->isChecked());
  }
  EXPECT_EQ(servidor->Count("enviNFe"), 1) << "the rejected document only";
  std::filesystem::remove_all(corte->Pasta);
}
