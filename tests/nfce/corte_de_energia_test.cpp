// A power cut at each step of a sale's payment, then the till started again in its folder: what the start gives
// back, what F7 and F9 finish, the DANFCe printed once and the closing counting the sale once.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QSysInfo>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "app/modal.h"
#include "app/sale_fixture.h"
#include "app/sale_state.h"
#include "app/venda_do_caixa.h"
#include "data/dm1.h"
#include "caixas_fixture.h"
#include "nfce_fixture.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/menu_printing.h"
#include "payment/pix/frm_pix.h"
#include "platform/db/connection.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"
#include "support/grid_clicks.h"
#include "support/pix_settings.h"
#include "support/psp_stand_in.h"
#include "support/test_certificates.h"
#include "till/fechamento.h"

namespace {
// The child run's discount given before F7 and whether its NFC-e settings stand in offline contingency.
const char *const DescontoDoCorte = "PDV_TESTE_DESCONTO_DO_CORTE";
const char *const ContingenciaDoCorte = "PDV_TESTE_CONTINGENCIA_DO_CORTE";
// The PSP stand-in of the parent: the child pays on the PIX row of the second payment window instead of in cash.
const char *const PspDoCorte = "PDV_TESTE_PSP_DO_CORTE";

// The sale screen whose F7 opens the second payment window, the one with the PIX charge.
void PagarNaSegundaTela(TCaixaCompleto &m) {
  LigarPixAoMenu(m);
  m.AbrirTelaPagamento = [&m] {
    TFrmTroco2 w(m);
    ExecModal(w);
  };
}

// The till's folder, its local database aside, moved or copied as a whole from `origem` to `destino` on this machine:
// its files and its sub-folders (the documents' folder among them).
void LevarPasta(const std::filesystem::path &origem, const std::filesystem::path &destino, bool mover) {
  for (const auto &e : std::filesystem::directory_iterator(origem)) {
    const std::filesystem::path nome = e.path().filename();
    if (nome.string().rfind("pdv.db", 0) == 0 || (!e.is_regular_file() && !e.is_directory())) continue;
    if (mover)
      std::filesystem::rename(e.path(), destino / nome);
    else
      std::filesystem::copy(e.path(), destino / nome, std::filesystem::copy_options::recursive);
  }
}
}  // namespace

// Run by CorteEmCadaEtapaDoPagamentoTerminaAVendaUmaVez only: the till rings a 5,50 soft drink (code 1), gives the
// discount asked for with Ctrl+D, F7, 50,00 typed in cash and F9, its process ended at the step named, as a power
// cut ends it (nothing cleaned up, its folder left as it is, "VendaEmCurso.txt" included).
TEST_F(NFCeTest, CaixaCortadoNumaEtapa) {
  const char *etapa = std::getenv(EtapaDoCorte);
  if (!etapa) GTEST_SKIP() << "the child run of CorteEmCadaEtapaDoPagamentoTerminaAVendaUmaVez";
  std::filesystem::copy_file(std::getenv(ServicosDoCorte), ProgramDir() / "VUDiNFeServicos.ini",
                             std::filesystem::copy_options::overwrite_existing);
  // The documents' folder inside the program folder is saved relative to it, as "Salvar Configurações" saves it: a
  // folder moved as a whole writes into its own.
  QStringList configuracao = {"[Geral]", "PathSalvar=Docs"};
  if (std::getenv(ContingenciaDoCorte)) configuracao << "[Geral]" << "Offline=1";
  EscreverConfiguracao(configuracao);
  const std::string saida = std::getenv(SaidaDoCorte);
  const int alvo = std::atoi(etapa);
  TCaixaCompleto m(DM());
  const char *psp = std::getenv(PspDoCorte);
  if (psp) {
    testsupport::ConfigurarPixNoStandIn(psp);
    PagarNaSegundaTela(m);
  }
  Iniciar(m, dialogs);
  venda = m.CodigoVendaAtual();
  QTest::keyClicks(m.DBEdit6, "1");
  QTest::keyClick(m.DBEdit6, Qt::Key_Return);
  ASSERT_EQ(DaVenda("TotalGeral"), "5,5") << Mensagens().join("\n").toStdString();
  if (const char *desconto = std::getenv(DescontoDoCorte)) {
    QueueModal([desconto](QDialog &d) {
      auto &w = static_cast<TFrmDesconto &>(d);
      w.show();
      w.DBEdit2->setFocus();
      w.DBEdit2->selectAll();
      QTest::keyClicks(w.DBEdit2, desconto);
      QTest::mouseClick(w.OKBtn, Qt::LeftButton);
      return w.result();
    });
    QTest::keyClick(m.DBEdit6, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(DaVenda("TotalGeral"), "5") << Mensagens().join("\n").toStdString();
  }
  SetObservadorDeEtapas([&](TEtapaVenda e) {
    if (int(e) != alvo) return;
    std::ofstream f(saida, std::ios::trunc);
    f << dir.Path().string() << "\n" << venda << "\n" << relatorios.Pdfs.size() << "\n";
    f.close();
    _exit(0);
  });
  if (psp)
    QueueModal([&](QDialog &d) {
      auto &w = static_cast<TFrmTrocoBase &>(d);
      w.show();
      QWidget *editor = DigitarValor(w, "PIX", "5,50");
      if (!editor) return int(QDialog::Rejected);
      dialogs.QueueAnswer(DialogResult::Ok);  // "Você indicou uma forma de pagamento que indica PIX…"
      QTest::keyClick(editor, Qt::Key_Return);
      for (int i = 0; i < 5; ++i) QApplication::processEvents();
      return int(QDialog::Rejected);
    });
  QueueModal([&](QDialog &d) {
    auto &w = static_cast<TFrmTrocoBase &>(d);
    w.show();
    QWidget *editor = DigitarValor(w, "DINHEIRO", "50,00");
    if (!editor) return int(QDialog::Rejected);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    dialogs.QueueAnswer(DialogResult::No);                     // "Deseja CPF/CNPJ na nota?"
    if (std::getenv(RejeicaoDoCorte)) dialogs.QueueAnswer(1);  // the rejection
    dialogs.QueueAnswer(1);                                    // the receipt question
    QTest::keyClick(&w, Qt::Key_F9);
    return w.result();
  });
  QTest::keyClick(&m, Qt::Key_F7);
  SetObservadorDeEtapas(nullptr);
  SetNFCe(nullptr);
  ADD_FAILURE() << "the payment never reached step " << alvo << "\n" << Mensagens().join("\n").toStdString();
}

// The payment road cut at each of its steps in turn, then the till started again in its folder: a sale left
// waiting for its payment is given back on screen with the word saying what is left, takes no discount, and F7
// then F9 finish it with the one document (the authority asked before a number already sent is sent again), one
// DANFCe and payments equal to the sale's total; a sale cut after its payment is left for a new one, and its
// DANFCe is offered only where the cut kept it from printing. The closing then counts the sale once, at the money
// received.
TEST_F(NFCeTest, CorteEmCadaEtapaDoPagamentoTerminaAVendaUmaVez) {
  using E = TEtapaVenda;
  enum TDanfce { SemPergunta, Imprimir };
  struct Caso {
    TEtapaVenda etapa;
    const char *resta;  // the start's word after "Venda N retomada: ", when given back
    // F7 opens the payment over the cash typed before, or, over a sale still open (nothing of the NFC-e written),
    // starts its payment afresh as every F7 of an open sale does: the cashier types the 50,00 again.
    bool comDinheiroDigitado;
    bool perguntaCpf;  // F9 again asks for the CPF: no document was built yet
    int consultas;     // the authority asked before a send
    int danfces;
    TDanfce naPartida = SemPergunta;  // the start's question on the DANFCe of the sale the file names, answered
    const char *desconto = nullptr;   // given with Ctrl+D before F7
    bool contingencia = false;        // the NFC-e settings in offline contingency: the document is not sent
  } casos[] = {
      {E::evCamposGravados, "estava em aberto neste caixa.", false, true, 0, 1},
      {E::evNumeroReservado, "tem o número de NFC-e 1 reservado e o pagamento não foi finalizado: pressione F7 para "
                             "finalizá-la.",
       true, true, 0, 1},
      {E::evDocumentoGerado, "tem o número de NFC-e 1 reservado e o pagamento não foi finalizado: pressione F7 para "
                             "finalizá-la.",
       true, false, 1, 1},
      {E::evDocumentoEnviado, "tem a NFC-e nº 1 autorizada e o pagamento não foi finalizado: pressione F7 para "
                              "finalizá-la.",
       true, false, 1, 1},
      {E::evDocumentoRegistrado, "a NFC-e nº 1 foi emitida e o pagamento não foi finalizado: pressione F7 para "
                                 "finalizá-la.",
       true, false, 0, 1},
      // The discount given before F7 is in the document: the start's sale keeps it and takes no other.
      {E::evDocumentoRegistrado, "a NFC-e nº 1 foi emitida e o pagamento não foi finalizado: pressione F7 para "
                                 "finalizá-la.",
       true, false, 0, 1, SemPergunta, "0,50"},
      // The payment written, its DANFCe not printed yet: the start prints it.
      {E::evPagamentoGravado, nullptr, false, false, 0, 1, Imprimir},
      {E::evPagamentoGravado, nullptr, false, false, 0, 1, Imprimir, nullptr, true},
      // Printed just before the cut: nothing is asked.
      {E::evDanfceImpresso, nullptr, false, false, 0, 1},
      {E::evProximaVenda, nullptr, false, false, 0, 1},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(std::to_string(int(c.etapa)) + (c.desconto ? " with a discount" : "") +
                 (c.contingencia ? " in contingency" : ""));
    // An authority of its own for each sale: each till's first sale has the same number, and so the same key.
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    const size_t danfces = relatorios.Pdfs.size();
    QList<QPair<const char *, QString>> extra;
    if (c.desconto) extra << qMakePair(DescontoDoCorte, QString::fromUtf8(c.desconto));
    if (c.contingencia) extra << qMakePair(ContingenciaDoCorte, QStringLiteral("1"));
    std::string log;
    const std::optional<TCorte> corte = CortarNaEtapa(c.etapa, dir.Path(), log, extra);
    ASSERT_TRUE(corte) << log;
    const std::string pasta = corte->Pasta;
    const int codigo = corte->Codigo;
    const size_t impressosAntes = corte->Impressos;
    const QString total = c.desconto ? "5" : "5.5";

    {
      // The till that was cut, started again in its own folder on its own database.
      const TNaPasta naPasta(pasta);
      const QString base = QString::fromStdString(pasta);
      TDM1 dm2(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, base + "/pdv.db"),
               "FILE NAME=" + base + "/Servidor.udl");
      TCaixaCompleto m(dm2);
      QList<int> respostas;
      if (c.naPartida == Imprimir) respostas << DialogResult::Yes;
      const QStringList partida = Iniciar(m, dialogs, respostas);
      const QString pergunta = "A venda " + QString::number(codigo) + " foi paga e sua NFC-e nº 1 emitida, mas o "
                               "DANFCe pode não ter sido impresso. Deseja imprimi-lo?";
      EXPECT_EQ(partida.contains(pergunta), c.naPartida != SemPergunta) << partida.join("\n").toStdString();
      TADOConnection &db = dm2.Database;
      const QString retomada = "Venda " + QString::number(codigo) + " retomada: ";
      if (c.resta) {
        EXPECT_EQ(m.CodigoVendaAtual(), codigo);
        EXPECT_TRUE(m.MemoLog->toPlainText().contains(retomada + c.resta)) << m.MemoLog->toPlainText().toStdString();
        if (c.desconto) {
          dialogs.QueueAnswer(1);
          QTest::keyClick(m.DBEdit6, Qt::Key_D, Qt::ControlModifier);
          EXPECT_EQ(dialogs.AskedTexts(), QStringList{"A venda " + QString::number(codigo) +
                                                      " tem a NFC-e nº 1: seu total não pode ser alterado. Pressione "
                                                      "F7 para finalizá-la."});
          dialogs.ClearAsked();
        }
        QString recebido;
        QueueModal([&](QDialog &d) {
          auto &w = static_cast<TFrmTrocoBase &>(d);
          w.show();
          QApplication::processEvents();
          for (int i = 0; i < w.DBGrid1->rowCount(); ++i)
            if (w.DBGrid1->item(i, 1) && w.DBGrid1->item(i, 1)->text() == "DINHEIRO")
              recebido = w.DBGrid1->item(i, 0)->text();
          if (!c.comDinheiroDigitado) {
            QWidget *editor = DigitarValor(w, "DINHEIRO", "50,00");
            if (!editor) return int(QDialog::Rejected);
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
          }
          if (c.perguntaCpf) dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
          dialogs.QueueAnswer(1);                                    // the receipt question
          QTest::keyClick(&w, Qt::Key_F9);
          return w.result();
        });
        QTest::keyClick(&m, Qt::Key_F7);
        EXPECT_EQ(recebido.toStdString(), c.comDinheiroDigitado ? "50,00" : "0,00") << "its cash row on F7";
        EXPECT_EQ(modais.size(), 0u) << "F7 opened the payment window";
      } else {
        EXPECT_NE(m.CodigoVendaAtual(), codigo) << "a new sale";
        EXPECT_FALSE(m.MemoLog->toPlainText().contains(retomada)) << m.MemoLog->toPlainText().toStdString();
      }
      SetNFCe(nullptr);
      auto um = [&](const QString &sql) { return db.ExecuteScalar(sql, {codigo}).toString(); };
      EXPECT_EQ(um("select Status || '|' || NumNFCE || '|' || Transmitido from Venda where Codigo =:PAR1")
                    .toStdString(),
                c.contingencia ? "NFCE OFFLINE|1|Não" : "NFCE ENVIADA|1|Não")
          << Mensagens().join("\n").toStdString();
      EXPECT_EQ(um("select count(*) from HistoricoSistema where Historico like 'O USUÁRIO: % INSERIU A VENDA Nº: ' || "
                   ":PAR1 || ' %'"),
                "1");
      EXPECT_EQ(um("select TotalGeral from Venda where Codigo =:PAR1"), total);
      EXPECT_EQ(um("select sum(Valor) from pagamentos where NumVenda =:PAR1"), total);
      EXPECT_EQ(um("select sum(Valor) from ContasReceber where NumDocumento =:PAR1"), total);
      EXPECT_EQ(um("select count(*) from NFCEletr where NF = :PAR1"), "1");
      EXPECT_EQ(um("select count(*) from VendaEmPagamento where CodigoVenda = :PAR1"), "0");

      // The closing of the day's shift: the cash the system counts is the money received, not the 50,00 handed
      // over, and the sale counts once.
      const TPeriodoFechamento periodo = PeriodoDoCaixa(QDateTime(QDate::currentDate(), QTime(0, 0)),
                                                        QDate::currentDate(), QTime(23, 59, 59), "ADMIN", true);
      SelecionarLinhasDoFechamento(dm2, periodo);
      const TSomaSistema soma = SomarSistemaDoPeriodo(dm2, periodo);
      EXPECT_EQ(soma.Vendas, 1);
      QStringList figuras;
      TADOQuery q(&db);
      TDM1::Reopen(q, "select FormaPGTO, Sistema from FechamentoCaixa where Sistema <> 0 order by ID", {});
      for (q.First(); !q.Eof(); q.Next())
        figuras << q.FieldByName("FormaPGTO").AsString() + "|" + q.FieldByName("Sistema").AsString();
      EXPECT_EQ(figuras.join(",").toStdString(), c.desconto ? "DINHEIRO|5" : "DINHEIRO|5,5");
    }
    EXPECT_EQ(servidor->Count("enviNFe"), c.contingencia ? 0 : 1);
    EXPECT_EQ(servidor->Count("consSitNFe"), c.consultas);
    EXPECT_EQ(int(impressosAntes + relatorios.Pdfs.size() - danfces), c.danfces);
    std::filesystem::remove_all(pasta);
  }
}

// A PIX charge live when the till is cut, the till started again in its folder: the start asks the PSP about it before
// anything else takes the sale's payment. Paid meanwhile, the cashier is told and the PIX row holds it, and F7 then F9
// finish the sale once with its NFC-e declaring PIX; still waiting, it is shown again or cancelled at the cashier's
// choice; the PSP out of reach, the cashier is told, the payment window asks again, and no other form is taken while
// it cannot be asked.
TEST_F(NFCeTest, CobrancaPixVivaNoCorteEPerguntadaAoPspNaPartida) {
  enum TPsp { Pagou, AguardaMostrar, AguardaCancelar, ForaDoAr };
  struct Caso {
    const char *nome;
    TPsp psp;
  } casos[] = {{"paid while the till was down", Pagou},
               {"still waiting, shown again", AguardaMostrar},
               {"still waiting, cancelled", AguardaCancelar},
               {"the PSP out of reach", ForaDoAr}};
  const std::filesystem::path segredo = dir.Path() / "secret.key";
  ::setenv("PDV_SECRET_KEY_FILE", segredo.c_str(), 1);
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    PspStandIn stand([] {
      PspStandInOptions o;
      o.ApiPrefixes = {"/v2"};
      return o;
    }());
    std::string log;
    const std::optional<TCorte> corte = CortarNaEtapa(TEtapaVenda::evCobrancaPixCriada, dir.Path(), log,
                                                      {qMakePair(PspDoCorte, QString::fromStdString(stand.Url()))});
    ASSERT_TRUE(corte) << log;
    const int codigo = corte->Codigo;
    const QString txid = QString::fromStdString(stand.UltimoTxId());
    ASSERT_FALSE(txid.isEmpty()) << log;
    if (c.psp == Pagou) stand.Pagar(txid.toStdString());
    std::atomic<bool> foraDoAr = c.psp == ForaDoAr;
    stand.Interceptar([&foraDoAr](const TlsRequest &) -> std::optional<TlsReply> {
      if (!foraDoAr) return std::nullopt;
      TlsReply r;
      r.HangUp = true;
      return r;
    });
    auto cancelada = [&] {
      for (const PspRequest &r : stand.Requests())
        if (r.Method == "PATCH" && QString::fromStdString(r.Path).endsWith("/" + txid)) return true;
      return false;
    };
    const QString aCobranca = "A cobrança PIX de R$ 5,50 da venda " + QString::number(codigo);
    const bool pix = c.psp == Pagou || c.psp == AguardaMostrar;  // the sale paid by its charge
    {
      const TNaPasta naPasta(corte->Pasta);
      const QString base = QString::fromStdString(corte->Pasta);
      TDM1 dm2(QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, base + "/pdv.db"),
               "FILE NAME=" + base + "/Servidor.udl");
      TADOConnection &db = dm2.Database;
      auto um = [&](const QString &sql) { return db.ExecuteScalar(sql, {codigo}).toString(); };
      ASSERT_EQ(um("select TxID from CobrancaPix where CodigoVenda =:PAR1"), txid) << "recorded before the cut";
      TCaixaCompleto m(dm2);
      PagarNaSegundaTela(m);
      QList<int> respostas;
      if (c.psp == AguardaMostrar) respostas << DialogResult::Yes;
      if (c.psp == AguardaCancelar) respostas << DialogResult::No;
      if (c.psp != AguardaMostrar) respostas << 1;  // its word: paid, cancelled or out of reach
      const QStringList partida = Iniciar(m, dialogs, respostas);
      EXPECT_EQ(dialogs.Pending(), 0) << partida.join("\n").toStdString();
      EXPECT_EQ(m.CodigoVendaAtual(), codigo);
      const QString aguarda = aCobranca + " aguarda pagamento. Deseja mostrá-la novamente? (Não: a cobrança é cancelada)";
      switch (c.psp) {
        case Pagou:
          EXPECT_TRUE(partida.contains(aCobranca + " foi paga enquanto o caixa estava desligado."))
              << partida.join("\n").toStdString();
          EXPECT_EQ(um("select Valor from pagamentos where NumVenda =:PAR1 and FormaPGTO = 'PIX'"), "5.5");
          break;
        case AguardaMostrar: {
          EXPECT_TRUE(partida.contains(aguarda)) << partida.join("\n").toStdString();
          TFrmPix *pix = nullptr;
          for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TFrmPix *>(w); p && p->isVisible()) pix = p;
          ASSERT_NE(pix, nullptr);
          EXPECT_EQ(QString::fromStdString(pix->Fluxo().TxID), txid);
          EXPECT_EQ(pix->pnFluxoStatus->text(), "AGUARDANDO PAGAMENTO");
          ASSERT_NE(pix->JanelaCliente(), nullptr);
          EXPECT_TRUE(pix->JanelaCliente()->isVisible());
          EXPECT_FALSE(pix->imFluxoQRCode->pixmap().isNull()) << "its QR again";
          break;
        }
        case AguardaCancelar:
          EXPECT_TRUE(partida.contains(aguarda)) << partida.join("\n").toStdString();
          EXPECT_TRUE(cancelada());
          EXPECT_EQ(um("select count(*) from CobrancaPix where CodigoVenda =:PAR1"), "0");
          break;
        case ForaDoAr:
          EXPECT_EQ(partida.filter(aCobranca + " não pôde ser consultada").size(), 1)
              << partida.join("\n").toStdString();
          break;
      }
      if (c.psp == ForaDoAr) {
        // The payment window asks again, and cash is refused while the charge cannot be asked about.
        dialogs.ClearAsked();
        QueueModal([&](QDialog &d) {
          auto &w = static_cast<TFrmTrocoBase &>(d);
          w.show();
          QApplication::processEvents();
          QWidget *editor = DigitarValor(w, "DINHEIRO", "5,50");
          if (!editor) return int(QDialog::Rejected);
          QTest::keyClick(editor, Qt::Key_Return);
          QApplication::processEvents();
          dialogs.QueueAnswer(1);  // the refusal
          QTest::keyClick(&w, Qt::Key_F9);
          EXPECT_TRUE(w.isVisible()) << "the sale stays for its payment";
          return int(QDialog::Rejected);
        });
        dialogs.QueueAnswer(1);  // the window's word on the charge
        QTest::keyClick(&m, Qt::Key_F7);
        EXPECT_EQ(Mensagens().filter(aCobranca + " não pôde ser consultada").size(), 2)
            << Mensagens().join("\n").toStdString();
        EXPECT_EQ(um("select Status from Venda where Codigo =:PAR1"), "Efetuada");
        EXPECT_EQ(um("select count(*) from CobrancaPix where CodigoVenda =:PAR1"), "1");
        foraDoAr = false;
      }
      // F7 then F9: the PIX row holds the charge paid, never asked for again; otherwise cash, the charge gone first.
      dialogs.ClearAsked();
      QString naTela;
      QueueModal([&](QDialog &d) {
        auto &w = static_cast<TFrmTrocoBase &>(d);
        w.show();
        QApplication::processEvents();
        for (int i = 0; i < w.DBGrid1->rowCount(); ++i)
          if (w.DBGrid1->item(i, 1) && w.DBGrid1->item(i, 1)->text() == "PIX") naTela = w.DBGrid1->item(i, 0)->text();
        if (c.psp == AguardaMostrar) {
          // Paid while the payment window waits on it: the charge shown again at the start finishes the sale.
          TFrmPix *tela = nullptr;
          for (QWidget *j : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TFrmPix *>(j); p && p->isVisible()) tela = p;
          if (!tela) return int(QDialog::Rejected);
          stand.Pagar(txid.toStdString());
          tela->tmConsultarPagtoTimer();
          dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
          tela->Timer2Timer();
          return w.result();
        }
        if (!pix) {
          QWidget *editor = DigitarValor(w, "DINHEIRO", "5,50");
          if (!editor) return int(QDialog::Rejected);
          QTest::keyClick(editor, Qt::Key_Return);
          QApplication::processEvents();
        }
        dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
        QTest::keyClick(&w, Qt::Key_F9);
        return w.result();
      });
      if (c.psp == ForaDoAr) {
        // The PSP back: the window finds the charge waiting and the cashier cancels it.
        dialogs.QueueAnswer(DialogResult::No);
        dialogs.QueueAnswer(1);  // "Cobrança cancelada com sucesso"
      }
      QTest::keyClick(&m, Qt::Key_F7);
      EXPECT_EQ(naTela.toStdString(), c.psp == Pagou ? "5,50" : "0,00") << "the PIX row on F7";
      EXPECT_EQ(dialogs.Pending(), 0) << Mensagens().join("\n").toStdString();
      SetNFCe(nullptr);
      SetPix(nullptr);
      EXPECT_EQ(um("select Status || '|' || Transmitido from Venda where Codigo =:PAR1").toStdString(),
                "NFCE ENVIADA|Não")
          << Mensagens().join("\n").toStdString();
      EXPECT_EQ(um("select count(*) from HistoricoSistema where Historico like 'O USUÁRIO: % INSERIU A VENDA Nº: ' || "
                   ":PAR1 || ' %'"),
                "1");
      EXPECT_EQ(um("select group_concat(FormaPGTO || '|' || Valor) from pagamentos where NumVenda =:PAR1 and Valor > 0")
                    .toStdString(),
                pix ? "PIX|5.5" : "DINHEIRO|5.5");
      EXPECT_EQ(um("select count(*) from CobrancaPix where CodigoVenda =:PAR1"), "0");
      EXPECT_EQ(cancelada(), !pix) << "a charge left live is one the customer could pay too";
    }
    ASSERT_EQ(servidor->Count("enviNFe"), 1);
    EXPECT_EQ(GrupoPag(servidor->Requests().back().Body),
              pix ? "<pag><detPag><tPag>99</tPag><xPag>PIX</xPag><vPag>5.50</vPag></detPag>"
                  : "<pag><detPag><tPag>01</tPag><vPag>5.50</vPag></detPag>");
    std::filesystem::remove_all(corte->Pasta);
  }
  ::unsetenv("PDV_SECRET_KEY_FILE");
}

// The start offers a DANFCe only where this till's payment committed and its print never came. Not for a sale another
// till released after the cut and then received and printed; not again once asked and printed at a start; not after
// the print, even when an older copy of the till's "VendaEmCurso.txt" (a folder restored from a backup) names the
// sale. A start from the cut till's folder moved or copied on the same machine and database takes its owed DANFCe
// over, once no program runs in the old folder, asks for it as for its own and prints it; no start asks for it again,
// from either folder, the old file put back or not. A copy whose original still runs leaves it to the original. Each
// sale has one DANFCe.
TEST_F(NFCeTest, APartidaOfereceODanfceSoOndeOPagamentoDesteCaixaNaoOImprimiu) {
  using E = TEtapaVenda;
  enum TPartida { NaPasta, Movida, Copiada, CopiadaComOriginalAberto };
  enum TDepois {
    Nenhuma,        // no further start
    ArquivoAntigo,  // the file as the cut left it put back where the till started, and the till started there again
    NaOriginal,     // the till started in its original folder, no longer run
  };
  struct Caso {
    const char *nome;
    TEtapaVenda etapa;
    bool outroCaixaRecebe;  // another till releases the sale, receives it and prints its DANFCe before the start
    TPartida partida;       // where the start after the cut is made from
    bool perguntada;        // that start asks (and prints)
    TDepois depois;
    bool perguntadaDepois;  // the further start asks (and prints)
  } casos[] = {
      {"another till released, received and printed it", E::evDocumentoRegistrado, true, NaPasta, false, Nenhuma,
       false},
      {"asked and printed at one start, not at the next", E::evPagamentoGravado, false, NaPasta, true, ArquivoAntigo,
       false},
      {"printed before the cut, an older file naming it", E::evDanfceImpresso, false, NaPasta, false, ArquivoAntigo,
       false},
      {"moved: asked and printed from the new folder, not again with the old file put back", E::evPagamentoGravado,
       false, Movida, true, ArquivoAntigo, false},
      {"copied: asked and printed from the copy, not in the original folder", E::evPagamentoGravado, false, Copiada,
       true, NaOriginal, false},
      {"copied while the original runs: left to it, asked there at its next start", E::evPagamentoGravado, false,
       CopiadaComOriginalAberto, false, NaOriginal, true},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    const size_t danfces = relatorios.Pdfs.size();
    std::string log;
    const std::optional<TCorte> corte = CortarNaEtapa(c.etapa, dir.Path(), log);
    ASSERT_TRUE(corte) << log;
    const std::filesystem::path original = corte->Pasta;
    const int codigo = corte->Codigo;
    const QString base = QString::fromStdString(original.string());
    const QString link =
        QStringLiteral("Provider=%1;Data Source=%2").arg(TADOConnection::EmbeddedProvider, base + "/pdv.db");
    const QString servidorUdl = "FILE NAME=" + base + "/Servidor.udl";
    std::string antigo;
    {
      std::ifstream f(original / "VendaEmCurso.txt", std::ios::binary);
      antigo.assign(std::istreambuf_iterator<char>(f), {});
    }
    ASSERT_TRUE(antigo.rfind(std::to_string(codigo) + "\n", 0) == 0) << "the cut left the file naming its sale";
    const QString pergunta = "A venda " + QString::number(codigo) + " foi paga e sua NFC-e nº 1 emitida, mas o "
                             "DANFCe pode não ter sido impresso. Deseja imprimi-lo?";

    if (c.outroCaixaRecebe) {
      // Another till of the shop: F7 over the sale the cut till holds, "Sim" and the administrator's password, and F9
      // over the payment its document declares, which the window shows.
      const TNaPasta naPasta(original);
      TDM1 dmB(link, servidorUdl);
      DefinirCaixaDaConexao(dmB.Database, {"b2b2b2b2", "CAIXA2", "/pdv/caixa2"});
      TCaixaCompleto b(dmB);
      b.DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
      dmB.AbrirCaixasAbertos();
      b.ChTroca->setChecked(true);
      TFrmImportaNFCE listaB(dmB, b);
      listaB.NovaFormNFCE();
      const std::unique_ptr<NFCeHandOver> entregaB = EntregaNFCeDaLista(listaB);
      SetNFCe(entregaB.get());
      TDM1::Reopen(dmB.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
      b.SQL();
      const QString senha = dmB.Database.ExecuteScalar("select Senha from Cad_usu where Usuario = 'ADMIN'").toString();
      dialogs.ClearAsked();
      dialogs.QueueAnswer(DialogResult::Yes);  // "Deseja liberar a venda N?"
      QueueModal(Senha("ADMIN", senha));
      QueueModal(F9NaJanela(dialogs));  // the receipt question
      QTest::keyClick(&b, Qt::Key_F7);
      SetNFCe(nullptr);
      EXPECT_EQ(modais.size(), 0u) << "the other till's payment window opened";
      EXPECT_EQ(dmB.Database.ExecuteScalar("select Transmitido from Venda where Codigo =:PAR1", {codigo}).toString(),
                "Não")
          << Mensagens().join("\n").toStdString();
      EXPECT_EQ(relatorios.Pdfs.size(), danfces + 1) << "the other till's DANFCe";
      EsquecerCaixaDaConexao(dmB.Database);
    }

    // The cut till's folder, or its move or copy elsewhere on this machine (the database stays where it is).
    testsupport::TempDir outra;
    const std::filesystem::path pasta = c.partida == NaPasta ? original : outra.Path();
    if (c.partida != NaPasta) LevarPasta(original, pasta, c.partida == Movida);
    // The original folder's program still running: its sale file held.
    std::optional<TVendaDoCaixa> originalAberto;
    if (c.partida == CopiadaComOriginalAberto) {
      const TNaPasta naOriginal(original);
      originalAberto.emplace(TIdentidadeDoCaixa{});
      ASSERT_EQ(originalAberto->Reservar(), TVendaDoCaixa::TReserva::Reservada);
    }

    // The cut till started again in folder `onde`, on its database: the start's questions.
    auto partida = [&](const std::filesystem::path &onde, const QList<int> &respostas) {
      const TNaPasta naPasta(onde);
      TDM1 dm2(link, "FILE NAME=" + QString::fromStdString((onde / "Servidor.udl").string()));
      TCaixaCompleto m(dm2);
      const QStringList perguntas = Iniciar(m, dialogs, respostas);
      EXPECT_NE(m.CodigoVendaAtual(), codigo) << "a new sale";
      SetNFCe(nullptr);
      return perguntas;
    };
    QStringList perguntas = partida(pasta, c.perguntada ? QList<int>{DialogResult::Yes} : QList<int>{});
    EXPECT_EQ(perguntas.contains(pergunta), c.perguntada) << perguntas.join("\n").toStdString();
    for (const QString &t : perguntas) EXPECT_FALSE(t.startsWith("Erro")) << t.toStdString();
    originalAberto.reset();
    if (c.depois != Nenhuma) {
      const std::filesystem::path onde = c.depois == NaOriginal ? original : pasta;
      if (c.depois == ArquivoAntigo) std::ofstream(onde / "VendaEmCurso.txt", std::ios::binary | std::ios::trunc) << antigo;
      perguntas = partida(onde, c.perguntadaDepois ? QList<int>{DialogResult::Yes} : QList<int>{});
      EXPECT_EQ(perguntas.contains(pergunta), c.perguntadaDepois) << perguntas.join("\n").toStdString();
    }
    TADOConnection db;
    db.SetConnectionString(link);
    db.Open();
    EXPECT_EQ(db.ExecuteScalar("select Status || '|' || NumNFCE || '|' || Transmitido from Venda where Codigo =:PAR1",
                               {codigo})
                  .toString()
                  .toStdString(),
              "NFCE ENVIADA|1|Não");
    EXPECT_EQ(db.ExecuteScalar("select count(*) from DanfcePendente").toInt(), 0) << "no record left, under any till";
    db.Close();
    EXPECT_EQ(int(corte->Impressos + relatorios.Pdfs.size() - danfces), 1) << "one DANFCe";
    std::filesystem::remove_all(original);
  }
}

namespace {
// A till of the shop beside the one that was cut, on that one's database: its sale screen as the program's, with the
// till of its own in the hold table, logged in with the shift found open.
struct TOutroCaixaDoCorte {
  TDM1 dm;
  TCaixaCompleto menu{dm};
  TOutroCaixaDoCorte(const QString &link, const QString &servidor) : dm(link, servidor) {
    DefinirCaixaDaConexao(dm.Database, {"c3c3c3c3", "CAIXA3", "/pdv/caixa3"});
    menu.DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
    dm.AbrirCaixasAbertos();
    menu.ChTroca->setChecked(true);
  }
  ~TOutroCaixaDoCorte() { EsquecerCaixaDaConexao(dm.Database); }
};

QString LinkDoCorte(const std::filesystem::path &banco) {
  return QStringLiteral("Provider=%1;Data Source=%2")
      .arg(TADOConnection::EmbeddedProvider, QString::fromStdString(banco.string()));
}
}  // namespace

// A till cut with its payment window open on a table (nothing numbered) is started again. In its folder the table
// comes back on screen free, its cashier goes on to a new sale, and the other till's F7 on the table opens its
// payment window. Started from a copy or a move of its folder (on the same database), its own F7 on the table opens
// it; a copy whose original still runs leaves the original's hold alone.
TEST_F(NFCeTest, UmaMesaRetidaPorUmCaixaCortadoFicaLivreNaPartida) {
  enum TPartida { NaPasta, Copiada, Movida, CopiadaComOriginalAberto };
  struct Caso {
    const char *nome;
    TPartida partida;
  } casos[] = {
      {"in its folder", NaPasta},
      {"from a copy of its folder", Copiada},
      {"from its folder moved", Movida},
      {"from a copy while the original runs", CopiadaComOriginalAberto},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    std::string log;
    const std::optional<TCorte> corte = CortarNaEtapa(TEtapaVenda::evCamposGravados, dir.Path(), log);
    ASSERT_TRUE(corte) << log;
    const std::filesystem::path original = corte->Pasta;
    const int codigo = corte->Codigo;
    const QString link = LinkDoCorte(original / "pdv.db");
    auto um = [&](const QString &sql) {
      TADOConnection db;
      db.SetConnectionString(link);
      db.Open();
      return db.ExecuteScalar(sql, {codigo}).toString().toStdString();
    };
    {
      // Registered as table 9 before its payment: a table keeps its items when its cashier goes on to another sale.
      TADOConnection db;
      db.SetConnectionString(link);
      db.Open();
      db.Execute("update Venda set Status = 'Aberta', Mesa = '9', Valor5 = 9, Comanda = '9' where Codigo = :PAR1",
                 {codigo});
    }
    ASSERT_EQ(um("select count(*) from VendaEmPagamento where CodigoVenda = :PAR1"), "1") << "the cut left its hold";

    testsupport::TempDir outra;
    std::filesystem::path pasta = original;
    if (c.partida != NaPasta) {
      pasta = outra.Path();
      LevarPasta(original, pasta, c.partida == Movida);
    }
    // The original folder's program still running: its sale file held.
    std::optional<TVendaDoCaixa> originalAberto;
    if (c.partida == CopiadaComOriginalAberto) {
      const TNaPasta naOriginal(original);
      originalAberto.emplace(TIdentidadeDoCaixa{});
      ASSERT_EQ(originalAberto->Reservar(), TVendaDoCaixa::TReserva::Reservada);
    }
    {
      const TNaPasta naPasta(pasta);
      TDM1 dm2(link, "FILE NAME=" + QString::fromStdString((pasta / "Servidor.udl").string()));
      TCaixaCompleto m(dm2);
      Iniciar(m, dialogs);
      bool abriu = false;
      auto abrirEsair = [&](QDialog &d) {
        d.show();
        abriu = true;
        QTest::keyClick(&d, Qt::Key_Escape);
        return d.result();
      };
      if (c.partida == NaPasta) {
        EXPECT_EQ(m.CodigoVendaAtual(), codigo) << "the table given back on screen";
        EXPECT_EQ(um("select count(*) from VendaEmPagamento"), "0");
        QTest::keyClick(m.DBEdit6, Qt::Key_F5);  // the cashier's next sale
        EXPECT_NE(m.CodigoVendaAtual(), codigo);
        // The other till's F7 on the table.
        TOutroCaixaDoCorte outroCaixa(link, "FILE NAME=" + QString::fromStdString((pasta / "Servidor.udl").string()));
        TDM1::Reopen(outroCaixa.dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
        outroCaixa.menu.SQL();
        QueueModal(abrirEsair);
        QTest::keyClick(&outroCaixa.menu, Qt::Key_F7);
        EXPECT_TRUE(abriu) << dialogs.AskedTexts().join("\n").toStdString();
      } else {
        EXPECT_NE(m.CodigoVendaAtual(), codigo) << "another folder's sale is not given back on screen";
        // The table opened on this till, and its F7.
        TDM1::Reopen(dm2.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
        m.SQL();
        if (c.partida == CopiadaComOriginalAberto) {
          dialogs.QueueAnswer(DialogResult::No);  // "Deseja liberar a venda N?"
          QTest::keyClick(&m, Qt::Key_F7);
          EXPECT_FALSE(abriu);
          ASSERT_EQ(dialogs.AskedTexts().size(), 1);
          EXPECT_TRUE(dialogs.AskedTexts()[0].startsWith("A venda " + QString::number(codigo) +
                                                          " está sendo recebida em outro caixa"))
              << dialogs.AskedTexts()[0].toStdString();
          EXPECT_EQ(um("select count(*) from VendaEmPagamento"), "1");
        } else {
          QueueModal(abrirEsair);
          QTest::keyClick(&m, Qt::Key_F7);
          EXPECT_TRUE(abriu) << dialogs.AskedTexts().join("\n").toStdString();
        }
      }
      if (c.partida != CopiadaComOriginalAberto) {
        EXPECT_EQ(um("select count(*) from VendaEmPagamento"), "0");
      }
    }
    originalAberto.reset();
    std::filesystem::remove_all(original);
  }
}

// A till cut while sending a numbered sale with 50,00 typed in cash. Another till's F7, "Sim" and the administrator's
// password release it: that till's payment window opens with nothing typed, its F9 receives only what its cashier
// typed (5,50 on the debit card), and the log of actions says what the stopped till had typed.
TEST_F(NFCeTest, ALiberacaoDoAdministradorComecaONovoPagamentoSemOQueOutroCaixaDigitou) {
  std::string log;
  const std::optional<TCorte> corte = CortarNaEtapa(TEtapaVenda::evNumeroReservado, dir.Path(), log);
  ASSERT_TRUE(corte) << log;
  const int codigo = corte->Codigo;
  const QString link = LinkDoCorte(std::filesystem::path(corte->Pasta) / "pdv.db");
  {
    TOutroCaixaDoCorte b(link, "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
    TADOConnection &db = b.dm.Database;
    auto um = [&](const QString &sql) { return db.ExecuteScalar(sql, {codigo}).toString().toStdString(); };
    ASSERT_EQ(um("select NumNFCE from Venda where Codigo = :PAR1"), "1");
    ASSERT_EQ(um("select Valor from pagamentos where NumVenda = :PAR1 and FormaPGTO = 'DINHEIRO'"), "50");
    const std::string parado = "máquina " + um("select Maquina from VendaEmPagamento where CodigoVenda = :PAR1") +
                               ", pasta " + um("select Pasta from VendaEmPagamento where CodigoVenda = :PAR1");
    ASSERT_EQ(parado, "máquina " + QSysInfo::machineHostName().toStdString() + ", pasta " + corte->Pasta)
        << "the cut left its hold";
    LigarNFCeAoMenu(b.menu);
    TDM1::Reopen(b.dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    b.menu.SQL();

    dialogs.ClearAsked();
    dialogs.QueueAnswer(DialogResult::Yes);  // "Deseja liberar a venda N?"
    QueueModal(Senha("ADMIN", QString::fromStdString(um("select Senha from Cad_usu where Usuario = 'ADMIN'"))));
    QString dinheiro;
    QueueModal([&](QDialog &d) {
      auto &w = static_cast<TFrmTrocoBase &>(d);
      w.show();
      QApplication::processEvents();
      for (int i = 0; i < w.DBGrid1->rowCount(); ++i)
        if (w.DBGrid1->item(i, 1) && w.DBGrid1->item(i, 1)->text() == "DINHEIRO") dinheiro = w.DBGrid1->item(i, 0)->text();
      QWidget *editor = DigitarValor(w, "CARTÃO DE DÉBITO", "5,50");
      if (!editor) return int(QDialog::Rejected);
      QTest::keyClick(editor, Qt::Key_Return);
      QApplication::processEvents();
      dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
      dialogs.QueueAnswer(1);                 // the receipt question
      QTest::keyClick(&w, Qt::Key_F9);
      return w.result();
    });
    QTest::keyClick(&b.menu, Qt::Key_F7);
    SetNFCe(nullptr);
    EXPECT_EQ(dinheiro.toStdString(), "0,00") << "the stopped till's 50,00 is not the releasing till's";
    EXPECT_EQ(um("select Status || '|' || Transmitido from Venda where Codigo = :PAR1"), "NFCE ENVIADA|Não")
        << dialogs.AskedTexts().join("\n").toStdString();
    EXPECT_EQ(um("select group_concat(FormaPGTO || ' ' || Valor) from pagamentos where NumVenda = :PAR1 and Valor <> 0"),
              "CARTÃO DE DÉBITO 5.5");
    EXPECT_EQ(um("select sum(Valor) from ContasReceber where NumDocumento = :PAR1"), "5.5");
    EXPECT_EQ(um("select count(*) from VendaEmPagamento"), "0");
    EXPECT_EQ(db.ExecuteScalar("select group_concat(movimento, ' / ') from TabMovimento where movimento like "
                               "'%liberou%'")
                  .toString()
                  .toStdString(),
              "ADMIN liberou a venda " + std::to_string(codigo) + " retida no caixa (" + parado +
                  "); valores digitados naquele caixa, zerados: DINHEIRO 50,00");
  }
  std::filesystem::remove_all(corte->Pasta);
}

// A till cut once its document may be at the authority (answered and not recorded, or recorded) is released by
// another till's administrator. The releasing till's window shows the payment that document declares (DINHEIRO 50,00)
// and refuses another one typed there with words; its F9 pays as the document declares: the rows, the change and the
// receivables make its detPag and vTroco, and the log of actions says the payment was kept. Where the cut till's file
// is gone, the shop database's copy is asked of the authority by its key and nothing is sent again; where only the
// payment's record is left, the key and protocol the authority names are recorded without a second send. Where
// nothing of it is kept (a till of an older version sent it), the one document sent again is answered as a duplicate
// (204) and the first protocol recorded.
TEST_F(NFCeTest, ALiberacaoDeUmaNFCeQueASefazPodeTerPagaComoEssaNFCeDeclara) {
  enum TArquivo { NoLugar, SoNoBanco, SoOPagamento, EmNenhumLugar };
  struct Caso {
    const char *nome;
    TEtapaVenda etapa;
    TArquivo arquivo;
    int envios;  // documents the releasing till sends
  } casos[] = {
      {"answered, not recorded", TEtapaVenda::evDocumentoEnviado, NoLugar, 0},
      {"recorded", TEtapaVenda::evDocumentoRegistrado, NoLugar, 0},
      {"answered, its file gone", TEtapaVenda::evDocumentoEnviado, SoNoBanco, 0},
      {"answered, only its payment kept", TEtapaVenda::evDocumentoEnviado, SoOPagamento, 0},
      {"answered, kept nowhere", TEtapaVenda::evDocumentoEnviado, EmNenhumLugar, 1},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    // An authority of its own for each cut: each cut till's first sale has the same number and key.
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    std::string log;
    const std::optional<TCorte> corte = CortarNaEtapa(c.etapa, dir.Path(), log);
    ASSERT_TRUE(corte) << log;
    const int codigo = corte->Codigo;
    ASSERT_EQ(servidor->Autorizados().size(), 1u);
    const std::string chave = servidor->Autorizados().begin()->first;
    const std::string protocolo = servidor->Autorizados().begin()->second;
    if (c.arquivo != NoLugar) std::filesystem::remove_all(std::filesystem::path(corte->Pasta) / "Docs");
    const QString link = LinkDoCorte(std::filesystem::path(corte->Pasta) / "pdv.db");
    {
      TOutroCaixaDoCorte b(link, "FILE NAME=" + QString::fromStdString((dir / "Servidor.udl").string()));
      TADOConnection &db = b.dm.Database;
      auto um = [&](const QString &sql) { return db.ExecuteScalar(sql, {codigo}).toString().toStdString(); };
      if (c.arquivo >= SoOPagamento) db.Execute("delete from DocumentoNFCe");
      if (c.arquivo == EmNenhumLugar) db.Execute("delete from PagamentoDaNFCe");
      const bool declarado = c.arquivo != EmNenhumLugar;
      LigarNFCeAoMenu(b.menu);
      TDM1::Reopen(b.dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
      b.menu.SQL();
      const int envios = servidor->Count("enviNFe");
      const QString declara = QString("A NFC-e nº 1 da venda %1 já declara o pagamento: DINHEIRO 50,00. A venda é "
                                      "finalizada com esse pagamento.")
                                  .arg(codigo);

      dialogs.ClearAsked();
      dialogs.SetOnUnscripted([](const QString &) {});  // the messages of the duplicate's settling are its own test's
      dialogs.QueueAnswer(DialogResult::Yes);  // "Deseja liberar a venda N?"
      QueueModal(Senha("ADMIN", QString::fromStdString(um("select Senha from Cad_usu where Usuario = 'ADMIN'"))));
      QString dinheiro, debito;
      QueueModal([&](QDialog &d) {
        auto &w = static_cast<TFrmTrocoBase &>(d);
        w.show();
        QApplication::processEvents();
        auto celula = [&w](const QString &forma) {
          for (int i = 0; i < w.DBGrid1->rowCount(); ++i)
            if (w.DBGrid1->item(i, 1) && w.DBGrid1->item(i, 1)->text() == forma) return w.DBGrid1->item(i, 0)->text();
          return QString();
        };
        dinheiro = celula("DINHEIRO");
        if (declarado) dialogs.QueueAnswer(1);  // the refusal
        QWidget *editor = DigitarValor(w, "CARTÃO DE DÉBITO", "5,50");
        if (!editor) return int(QDialog::Rejected);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
        debito = celula("CARTÃO DE DÉBITO");
        if (c.arquivo == EmNenhumLugar) dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
        QTest::keyClick(&w, Qt::Key_F9);
        return w.result();
      });
      QTest::keyClick(&b.menu, Qt::Key_F7);
      SetNFCe(nullptr);
      dialogs.SetOnUnscripted(nullptr);
      EXPECT_EQ(servidor->Count("enviNFe") - envios, c.envios) << dialogs.AskedTexts().join("\n").toStdString();
      if (!declarado) {
        // Nothing tells what that document declared: the release zeroed the rows, the cashier's payment is taken.
        EXPECT_EQ(servidor->Count("enviNFe") - envios, 1);
        // The duplicate answer settles it: nothing was rejected.
        EXPECT_FALSE(dialogs.AskedTexts().join("\n").contains("NOTA REJEITADA PELA SEFAZ"))
            << dialogs.AskedTexts().join("\n").toStdString();
        EXPECT_EQ(um("select Status || '|' || ChaveNFE || '|' || ProtocoloNFE from Venda where Codigo = :PAR1"),
                  "NFCE ENVIADA|" + chave + "|" + protocolo)
            << dialogs.AskedTexts().join("\n").toStdString();
        EXPECT_EQ(servidor->Autorizados().size(), 1u);
        std::filesystem::remove_all(corte->Pasta);
        continue;
      }
      EXPECT_EQ(dinheiro.toStdString(), "50,00") << "the payment its document declares";
      EXPECT_TRUE(dialogs.AskedTexts().contains(declara)) << dialogs.AskedTexts().join("\n").toStdString();
      EXPECT_EQ(debito.toStdString(), "0,00") << "no other payment taken";
      EXPECT_EQ(servidor->Autorizados().size(), 1u);
      EXPECT_EQ(um("select Status || '|' || Transmitido || '|' || ChaveNFE || '|' || ProtocoloNFE from Venda where "
                   "Codigo = :PAR1"),
                "NFCE ENVIADA|Não|" + chave + "|" + protocolo)
          << dialogs.AskedTexts().join("\n").toStdString();
      // The rows after the change is taken off, and the receivables, are the 50,00 declared less its 44,50 of change.
      EXPECT_EQ(um("select group_concat(FormaPGTO || ' ' || Valor) from pagamentos where NumVenda = :PAR1 and Valor <> 0"),
                "DINHEIRO 5.5");
      EXPECT_EQ(um("select group_concat(Portador || ' ' || Valor) from ContasReceber where NumDocumento = :PAR1"),
                "DINHEIRO 5.5");
      if (c.arquivo < SoOPagamento) {
        const std::string nota = um("select NotaCompleta from Venda where Codigo = :PAR1");
        const size_t pag = nota.find("<pag>");
        ASSERT_NE(pag, std::string::npos);
        EXPECT_EQ(nota.substr(pag, nota.find("</pag>") - pag),
                  "<pag><detPag><tPag>01</tPag><vPag>50.00</vPag></detPag><vTroco>44.50</vTroco>");
      }
      EXPECT_EQ(um("select count(*) from PagamentoDaNFCe") + um("select count(*) from VendaEmPagamento"), "00");
      EXPECT_NE(db.ExecuteScalar("select group_concat(movimento, ' / ') from TabMovimento where movimento like "
                                 "'%liberou%'")
                    .toString()
                    .toStdString()
                    .find("; pagamento declarado na NFC-e nº 1, mantido: DINHEIRO 50,00"),
                std::string::npos);
    }
    std::filesystem::remove_all(corte->Pasta);
  }
}

namespace {
// The text of the access key `chave` as a DANFCe or a DANFE prints it: in groups of four.
std::string ChaveEmGrupos(QString chave) {
  for (int i = 40; i > 0; i -= 4) chave.insert(i, ' ');
  return chave.toStdString();
}
}  // namespace

// A till cut between its payment and its DANFCe, or after both, started from its folder moved or copied as a whole
// (its documents' folder too) on the same machine and database. The start asks for the owed DANFCe and prints the
// sale's document; the NFC-e work list's "Visualizar/Imprimir - NFE" prints it again, the A4 DANFE as the DANFCe:
// from its file where the old folder still holds it, otherwise from the authorised document the shop database keeps.
// A print that fails at the start ends the owed record all the same, and the list's print then works.
TEST_F(NFCeTest, UmCaixaMovidoImprimeODocumentoQueOBancoGuarda) {
  using E = TEtapaVenda;
  struct Caso {
    const char *nome;
    TEtapaVenda etapa;
    bool mover;             // moved, or copied
    bool a4;                // the print format "A4": the A4 DANFE, shown in the preview
    bool falhaNaPartida;    // the printer fails at the start's print
  } casos[] = {
      {"moved, cut before its DANFCe: asked and printed, then printed from the list", E::evPagamentoGravado, true,
       false, false},
      {"moved, printed before the move: printed from the list", E::evProximaVenda, true, false, false},
      {"moved, the A4 DANFE asked and printed, then from the list", E::evPagamentoGravado, true, true, false},
      {"moved, the start's print failing: no record left, the list prints it", E::evPagamentoGravado, true, false,
       true},
      {"copied: the old folder's file printed", E::evPagamentoGravado, false, false, false},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
    EscreverServicos();
    std::string log;
    const std::optional<TCorte> corte = CortarNaEtapa(c.etapa, dir.Path(), log);
    ASSERT_TRUE(corte) << log;
    const std::filesystem::path original = corte->Pasta;
    const int codigo = corte->Codigo;
    const QString link = LinkDoCorte(original / "pdv.db");
    testsupport::TempDir outra;
    const std::filesystem::path pasta = outra.Path();
    LevarPasta(original, pasta, c.mover);
    ASSERT_EQ(std::filesystem::exists(original / "Docs"), !c.mover);
    {
      const TNaPasta naPasta(pasta);
      if (c.a4) {
        IniFile ini(ChangeProgramExt("NFCE.ini"));
        ini.WriteString("WebService", "FormatoImpresso", "A4");
      }
      TDM1 dm2(link, "FILE NAME=" + QString::fromStdString((pasta / "Servidor.udl").string()));
      TCaixaCompleto m(dm2);
      TADOConnection &db = dm2.Database;
      const QString chave = db.ExecuteScalar("select ChaveNFE from Venda where Codigo =:PAR1", {codigo}).toString();
      ASSERT_EQ(chave.size(), 44);
      auto impressos = [&] { return c.a4 ? relatorios.Previas : relatorios.Pdfs; };
      const size_t antes = impressos().size();
      const bool devida = c.etapa == E::evPagamentoGravado;
      if (c.falhaNaPartida) relatorios.Falha = "Impressora desligada";
      QList<int> respostas;
      if (devida) respostas << DialogResult::Yes;
      if (c.falhaNaPartida) respostas << 1;  // the print's error
      const QStringList partida = Iniciar(m, dialogs, respostas);
      relatorios.Falha.clear();
      const QString pergunta = "A venda " + QString::number(codigo) + " foi paga e sua NFC-e nº 1 emitida, mas o "
                               "DANFCe pode não ter sido impresso. Deseja imprimi-lo?";
      EXPECT_EQ(partida.contains(pergunta), devida) << partida.join("\n").toStdString();
      const bool falhou = std::any_of(partida.begin(), partida.end(), [](const QString &t) { return t.startsWith("Erro"); });
      EXPECT_EQ(falhou, c.falhaNaPartida) << partida.join("\n").toStdString();
      const size_t naPartida = devida && !c.falhaNaPartida ? 1 : 0;
      EXPECT_EQ(impressos().size(), antes + naPartida) << partida.join("\n").toStdString();
      if (naPartida && impressos().size() == antes + naPartida) {
        EXPECT_NE(TextoDoPdf(impressos().back()).find(ChaveEmGrupos(chave)), std::string::npos);
      }
      EXPECT_EQ(db.ExecuteScalar("select count(*) from DanfcePendente").toInt(), 0) << "no record left";

      // "Import. NFCE" on the "Opções" page: the sale among the authorised ones, and its print.
      bool listada = false;
      QueueModal([&](QDialog &d) {
        d.show();
        QTest::mouseClick(d.findChild<QRadioButton *>("Enviada"), Qt::LeftButton);
        QTest::mouseClick(d.findChild<QPushButton *>("Label41"), Qt::LeftButton);
        listada = testsupport::ClicarLinha(d.findChild<QTableWidget *>("DBGrid1"), 1, "CONSUMIDOR");
        if (listada) QTest::mouseClick(d.findChild<QPushButton *>("btnImprimir"), Qt::LeftButton);
        return int(QDialog::Accepted);
      });
      m.PageControl2->setCurrentIndex(1);
      QTest::mouseClick(m.PageControl2->currentWidget()->findChild<QPushButton *>("But"), Qt::LeftButton);
      m.PageControl2->setCurrentIndex(0);
      SetNFCe(nullptr);
      EXPECT_TRUE(listada) << "the sale listed";
      EXPECT_EQ(modais.size(), 0u) << "the work list opened";
      EXPECT_EQ(dialogs.AskedTexts(), QStringList{}) << "no error";
      const size_t daLista = impressos().size() - antes - std::min(impressos().size() - antes, naPartida);
      EXPECT_EQ(daLista, 1u) << "the list's print";
      if (daLista == 1) {
        EXPECT_NE(TextoDoPdf(impressos().back()).find(ChaveEmGrupos(chave)), std::string::npos) << "the sale's document";
      }
      EXPECT_EQ(db.ExecuteScalar("select Status || '|' || NumNFCE || '|' || Transmitido from Venda where Codigo =:PAR1",
                                 {codigo})
                    .toString()
                    .toStdString(),
                "NFCE ENVIADA|1|Não");
    }
    EXPECT_EQ(servidor->Count("enviNFe"), 1) << "nothing sent again";
    std::filesystem::remove_all(original);
  }
}

// A till cut once its NFC-e was authorised and recorded, before its payment, is started again with "Gerar Rascunho"
// ticked. F7 opens the sale's payment, and F9 says that the sale's NFC-e is issued and must be paid with F9, writing
// nothing: the sale keeps its key, protocol, file and document, and stays on screen. With the box unticked and the
// till started again, F7 and F9 receive it with that one document and print its one DANFCe.
TEST_F(NFCeTest, OModoPreVendaNaoTiraANFCeDeUmaVendaEmitida) {
  servidor = std::make_unique<SefazServer>(testsupport::SchemasDir());
  EscreverServicos();
  const size_t danfces = relatorios.Pdfs.size();
  std::string log;
  const std::optional<TCorte> corte = CortarNaEtapa(TEtapaVenda::evDocumentoRegistrado, dir.Path(), log);
  ASSERT_TRUE(corte) << log;
  const std::filesystem::path pasta = corte->Pasta;
  const int codigo = corte->Codigo;
  const QString link = LinkDoCorte(pasta / "pdv.db");
  const QString servidorUdl = "FILE NAME=" + QString::fromStdString((pasta / "Servidor.udl").string());
  auto daVenda = [&](const QString &colunas) {
    TADOConnection db;
    db.SetConnectionString(link);
    db.Open();
    return db.ExecuteScalar("select " + colunas + " from Venda where Codigo =:PAR1", {codigo}).toString().toStdString();
  };
  const QString documento = "NumNFCE || '|' || ChaveNFE || '|' || ProtocoloNFE || '|' || LocalXML2";
  const std::string registrado = daVenda(documento);
  const std::string nota = daVenda("NotaCompleta");
  ASSERT_EQ(daVenda("Status"), "NFCE ENVIADA");
  ASSERT_EQ(daVenda("ChaveNFE").size(), 44);
  ASSERT_FALSE(daVenda("ProtocoloNFE").empty());
  ASSERT_TRUE(std::filesystem::is_regular_file(daVenda("LocalXML2")));
  ASSERT_NE(nota.find("<nProt>"), std::string::npos) << "the authorised document kept";
  const QString recusa = "A venda " + QString::number(codigo) +
                         " tem a NFC-e nº 1 emitida e não pode ser uma pré-venda: desmarque \"Gerar Rascunho\" e "
                         "pressione F9 para receber o seu pagamento.";
  {
    const TNaPasta naPasta(pasta);
    TDM1 dm2(link, servidorUdl);
    TCaixaCompleto m(dm2);
    Iniciar(m, dialogs);
    ASSERT_EQ(m.CodigoVendaAtual(), codigo) << "the sale given back on screen";
    m.PageControl2->setCurrentIndex(1);
    QTest::mouseClick(m.ChRasc, Qt::LeftButton);
    ASSERT_TRUE(FlagExists("Rascunho.qvx")) << "pre-sale mode";
    m.PageControl2->setCurrentIndex(0);
    bool aberta = false, ficouAberta = false;
    QueueModal([&](QDialog &d) {
      auto &w = static_cast<TFrmTrocoBase &>(d);
      w.show();
      QApplication::processEvents();
      aberta = true;
      Ok();  // the refusal
      QTest::keyClick(&w, Qt::Key_F9);
      ficouAberta = w.isVisible();
      QTest::keyClick(&w, Qt::Key_Escape);
      return w.result();
    });
    QTest::keyClick(&m, Qt::Key_F7);
    EXPECT_TRUE(aberta) << Mensagens().join("\n").toStdString();
    EXPECT_TRUE(ficouAberta) << "F9 left the payment window open";
    EXPECT_TRUE(Mensagens().contains(recusa)) << Mensagens().join("\n").toStdString();
    EXPECT_FALSE(Mensagens().contains("Pré-venda gerada com sucesso!"));
    EXPECT_EQ(m.CodigoVendaAtual(), codigo) << "the sale stays on screen";
    EXPECT_EQ(daVenda("Status"), "NFCE ENVIADA");
    EXPECT_EQ(daVenda(documento), registrado);
    EXPECT_EQ(daVenda("NotaCompleta"), nota);
    EXPECT_EQ(daVenda("coalesce(Transmitido, '')"), "");
    // F7 in pre-sale mode again: the same answer.
    dialogs.ClearAsked();
    QueueModal([&](QDialog &d) {
      auto &w = static_cast<TFrmTrocoBase &>(d);
      w.show();
      QApplication::processEvents();
      Ok();
      QTest::keyClick(&w, Qt::Key_F9);
      QTest::keyClick(&w, Qt::Key_Escape);
      return w.result();
    });
    QTest::keyClick(&m, Qt::Key_F7);
    EXPECT_EQ(Mensagens().join("\n").toStdString(), recusa.toStdString());
    EXPECT_EQ(daVenda("Status || '|' || " + documento), "NFCE ENVIADA|" + registrado);
    EXPECT_EQ(daVenda("NotaCompleta"), nota);
    m.PageControl2->setCurrentIndex(1);
    QTest::mouseClick(m.ChRasc, Qt::LeftButton);
    ASSERT_FALSE(FlagExists("Rascunho.qvx")) << Mensagens().join("\n").toStdString();
    m.PageControl2->setCurrentIndex(0);
    SetNFCe(nullptr);
  }
  {
    // Started again: the sale given back, F7 and F9 over the payment its document declares.
    const TNaPasta naPasta(pasta);
    TDM1 dm2(link, servidorUdl);
    TCaixaCompleto m(dm2);
    Iniciar(m, dialogs);
    ASSERT_EQ(m.CodigoVendaAtual(), codigo) << "the sale given back on screen";
    QueueModal(F9NaJanela(dialogs));  // the receipt question
    QTest::keyClick(&m, Qt::Key_F7);
    SetNFCe(nullptr);
    EXPECT_EQ(modais.size(), 0u) << "the payment window opened";
    EXPECT_EQ(daVenda("Status || '|' || Transmitido"), "NFCE ENVIADA|Não") << Mensagens().join("\n").toStdString();
    EXPECT_EQ(daVenda(documento), registrado) << "key, protocol and file kept";
    EXPECT_EQ(daVenda("NotaCompleta"), nota);
    EXPECT_EQ(daVenda("(select sum(Valor) from pagamentos where NumVenda = Venda.Codigo)"), "5.5");
  }
  EXPECT_EQ(servidor->Count("enviNFe"), 1);
  EXPECT_EQ(int(corte->Impressos + relatorios.Pdfs.size() - danfces), 1) << "one DANFCe";
  std::filesystem::remove_all(pasta);
}
