// The NFC-e tests' other tills.
#include "caixas_fixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <fstream>
#include <gtest/gtest.h>

#include "app/modal.h"
#include "app/sale_state.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/menu_printing.h"
#include "platform/program_files.h"

// Builds the extra tills the payment tests use, either inside this process or as a child run of
// the same test program. The child receives its orders through environment variables and reports
// back through a small text file, since it ends abruptly and can return nothing else. Dialog
// answers are queued before the action that asks for them, because the questions come up inside
// that call. Set-up that outlives a call, such as a connection's till identity or the program
// folder, is undone by the matching destructor.
TSegundoCaixaNFCe::TSegundoCaixaNFCe(const QString &link, const QString &servidor) : dm(link, servidor) {
  DefinirCaixaDaConexao(dm.Database, {"c2c2c2c2", "CAIXA2", "/pdv/caixa2"});
  menu.DefinirOperador("ADMIN", "ADMIN", "MATRIZ");
  dm.AbrirCaixasAbertos();
  menu.ChTroca->setChecked(true);
  lista.NovaFormNFCE();
  entrega = EntregaNFCeDaLista(lista);
}

// Runs before the members are destroyed, so the connection still exists when its identity is
// dropped.
TSegundoCaixaNFCe::~TSegundoCaixaNFCe() { EsquecerCaixaDaConexao(dm.Database); }

void TSegundoCaixaNFCe::Abrir(int codigo) {
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  dm.AbrirPagamentosDaVenda(codigo);
}

const char *const EtapaDoCorte = "PDV_TESTE_ETAPA_DO_CORTE";
const char *const ServicosDoCorte = "PDV_TESTE_SERVICOS_DO_CORTE";
const char *const SaidaDoCorte = "PDV_TESTE_SAIDA_DO_CORTE";
const char *const RejeicaoDoCorte = "PDV_TESTE_REJEICAO_DO_CORTE";

std::optional<TCorte> CortarNaEtapa(TEtapaVenda etapa, const std::filesystem::path &pasta, std::string &saida,
                                    const QList<QPair<const char *, QString>> &extra) {
  const std::string arquivo = (pasta / "corte.txt").string();
  // A file left by an earlier cut would otherwise be read as this run's result.
  std::filesystem::remove(arquivo);
  QProcess filho;
  QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
  ambiente.insert(EtapaDoCorte, QString::number(int(etapa)));
  ambiente.insert(ServicosDoCorte, QString::fromStdString((ProgramDir() / "VUDiNFeServicos.ini").string()));
  ambiente.insert(SaidaDoCorte, QString::fromStdString(arquivo));
  for (const auto &[nome, valor] : extra) ambiente.insert(nome, valor);
  filho.setProcessEnvironment(ambiente);
  // Error output joins standard output, so the log handed back in `saida` holds both.
  filho.setProcessChannelMode(QProcess::MergedChannels);
  filho.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=NFCeTest.CaixaCortadoNumaEtapa"});
  const bool terminou = filho.waitForFinished(180000);
  saida = filho.readAll().toStdString();
  std::ifstream f(arquivo);
  TCorte c;
  // The folder has a line to itself, so a path with spaces is read whole; the two numbers follow.
  // A child that misses the step writes no file, so the first read fails. The exit code is not
  // consulted.
  if (!terminou || !std::getline(f, c.Pasta) || !(f >> c.Codigo >> c.Impressos)) return std::nullopt;
  return c;
}

TCaixaCompleto::TCaixaCompleto(TDM1 &dm) : TSaleMenu(dm) {
  AbrirTelaPagamento = [this] {
    TFrmTroco w(*this);
    ExecModal(w);
  };
  AbrirDesconto = [this](bool) {
    TFrmDesconto w(*this);
    ExecModal(w);
  };
  LigarDANFCeAoMenu(*this);
}

// The returned function keeps a reference to `dialogs`, which must outlive it, but its own copy of
// `respostas`.
std::function<int(QDialog &)> F9NaJanela(ScriptedDialogs &dialogs, int respostas) {
  return [&dialogs, respostas](QDialog &d) {
    auto &w = static_cast<TFrmTrocoBase &>(d);
    w.show();
    w.activateWindow();
    QApplication::processEvents();
    for (int i = 0; i < respostas; ++i) dialogs.QueueAnswer(1);
    QTest::keyClick(&w, Qt::Key_F9);
    return w.result();
  };
}

QStringList Iniciar(TCaixaCompleto &m, ScriptedDialogs &dialogs, const QList<int> &respostas) {
  TDM1 &dm = m.DM();
  LigarNFCeAoMenu(m);
  EXPECT_TRUE(dm.Usuario.Locate("Usuario", "ADMIN"));
  m.DefinirOperador("ADMIN", dm.Usuario.FieldByName("vendedor").AsString(), dm.Usuario.FieldByName("Filial").AsString());
  dialogs.ClearAsked();
  dialogs.QueueAnswer(1);  // "Encontrado caixa aberto…"
  // Order matters: the open-shift question comes first, then the caller's answers.
  for (int r : respostas) dialogs.QueueAnswer(r);
  m.FormShow();
  m.show();
  m.activateWindow();
  m.CHLeitor->setChecked(true);
  m.ChTroca->setChecked(true);  // no exchange slip asked for
  // Copied before the clearing below, which would empty the list.
  const QStringList perguntas = dialogs.AskedTexts();
  dialogs.ClearAsked();
  return perguntas;
}

// The current folder is saved before the body changes it, so nested guards unwind correctly in
// reverse order.
TNaPasta::TNaPasta(const std::filesystem::path &pasta) : volta_(ProgramDir()) { SetProgramDir(pasta); }
TNaPasta::~TNaPasta() { SetProgramDir(volta_); }
