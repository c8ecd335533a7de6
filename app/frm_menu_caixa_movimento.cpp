// The till shift on the "Opções" page: its figures, withdrawals, additions, the administrator unlock, the
// closing (Ctrl+F), the movements view, the reopening and the administrator password of the settings.
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>

#include "app/frm_fechamento.h"
#include "app/frm_menu.h"
#include "app/modal.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"
#include "till/admin_password.h"
#include "till/fechamento.h"
#include "till/till_shift.h"

namespace {

QString ErroDeValor(const QString &texto) { return "'" + texto + "' não é um valor de ponto flutuante válido"; }

// The document is built from what the report holds at this moment, so the caller must fill the
// report first. The PDF filter takes over the job title, which gives an export from the preview
// the same title as the print job.
void Previa(Report &relatorio) {
  ReportDocument documento = ReportDocument::Build(relatorio);
  ReportPdfFilter pdf;
  pdf.Title = relatorio.Print.JobTitle;
  ReportOutputService::Current().Preview(documento, relatorio.Print, pdf);
}

}  // namespace

// The click goes through Dispatch instead of calling the handler directly, like the other actions
// of this form. The object name is set so that the button can be found by name.
QPushButton *TFrmMenu::BotaoDeOpcoes(QWidget *pai, const char *nome, const QString &titulo,
                                     void (TFrmMenu::*click)()) {
  auto *b = new QPushButton(titulo, pai);
  b->setObjectName(nome);
  b->setMinimumHeight(34);
  // Without a focus policy a click leaves the keyboard focus in the field where the operator was
  // typing.
  b->setFocusPolicy(Qt::NoFocus);
  connect(b, &QPushButton::clicked, this, [this, click] { Dispatch(click); });
  return b;
}

// Expects PageControl2 to exist already, because the last step connects to its tab change. The
// value labels stay blank until MostrarFigurasCaixa fills them.
void TFrmMenu::CriarPainelCaixa(QWidget *pagina, QGridLayout *layout) {
  // The withdrawal report is created once with the panel; SpeedSangriaClick refills this same
  // object for each withdrawal.
  RLSangria = CriarRelatorioSangria();
  auto *grupo = new QGroupBox("Caixa", pagina);
  grupo->setObjectName("PainelCaixa");
  auto *g = new QGridLayout(grupo);
  auto figura = [&](const char *nome, const QString &titulo, int linha) {
    g->addWidget(new QLabel(titulo, grupo), linha, 0);
    auto *label = new QLabel(grupo);
    label->setObjectName(nome);
    g->addWidget(label, linha, 1);
    return label;
  };
  LbDataAbertura = figura("LbDataAbertura", "Data da abertura do caixa:", 0);
  LbValorAbertura = figura("LbValorAbertura", "Valor da abertura:", 1);
  LbStatusCaixa = figura("LbStatusCaixa", "Status do caixa:", 2);
  LbSaldoCaixa = figura("LbSaldoCaixa", "Saldo do caixa:", 3);
  struct Botao {
    // Points at the form's own member, so the loop below can store the button it creates in the
    // right one.
    QPushButton **botao;
    const char *nome, *titulo;
    void (TFrmMenu::*click)();
  };
  const Botao botoes[] = {
      {&SpeedSangria, "SpeedSangria", "Sangria", &TFrmMenu::SpeedSangriaClick},
      {&SpeedValores, "SpeedValores", "Incluir Valores", &TFrmMenu::SpeedValoresClick},
      {&FechaCaixa, "FechaCaixa", "FECHAR CAIXA", &TFrmMenu::FechaCaixaClick},
      {&ButFechar, "ButFechar", "Ver movimentos", &TFrmMenu::ButFecharClick},
      {&SpeedReabrir, "SpeedReabrir", "Reabrir caixa", &TFrmMenu::SpeedReabrirClick},
      {&ButSenhaAdm, "ButSenhaAdm", "Senha administrador", &TFrmMenu::SenhaAdmClick},
  };
  // Rows 0 to 3 hold the four figures, so the six buttons take rows 4 to 9, the unlock caption row
  // 10, and the password field and its button row 11. A new figure needs this start moved down.
  int linha = 4;
  for (const Botao &b : botoes) {
    *b.botao = BotaoDeOpcoes(grupo, b.nome, b.titulo, b.click);
    g->addWidget(*b.botao, linha++, 0, 1, 2);
  }
  g->addWidget(new QLabel("Liberar grid de vendas:", grupo), linha++, 0, 1, 2);
  Edit1 = new QLineEdit(grupo);
  Edit1->setObjectName("Edit1");
  Edit1->setEchoMode(QLineEdit::Password);
  g->addWidget(Edit1, linha, 0);
  Button5 = new QPushButton("Liberar", grupo);
  Button5->setObjectName("Button5");
  g->addWidget(Button5, linha, 1);
  connect(Button5, &QPushButton::clicked, this, [this] { Dispatch(&TFrmMenu::Button5Click); });
  layout->addWidget(grupo, 0, 3, 10, 1);
  connect(PageControl2, &QTabWidget::currentChanged, this, [this, pagina](int indice) {
    // Qt reports index -1 when no tab is left, and widget() then returns null. The page may also
    // sit deeper inside the tab, hence the ancestor test.
    QWidget *aba = PageControl2->widget(indice);
    if (aba && (aba == pagina || aba->isAncestorOf(pagina))) Dispatch(&TFrmMenu::TabSheet5Show);
  });
}

// Creates the closing window on first use and keeps it, so a period stored in it survives between
// calls. The form is its parent and deletes it.
TFrmFechamento &TFrmMenu::Fechamento() {
  if (!Fechamento_) {
    Fechamento_ = new TFrmFechamento(*this, this);
    // A widget with a parent would be drawn inside it; this flag makes it a window of its own.
    Fechamento_->setWindowFlag(Qt::Window);
    // An instance registered earlier is kept; this one fills the pointer only while it is null.
    if (!FrmFechamento) FrmFechamento = Fechamento_;
  }
  return *Fechamento_;
}

// Reads the current row and runs no query, so callers open or position the dataset first. A closed
// or empty dataset blanks all four labels, which keeps figures of an earlier shift from staying on
// screen.
void TFrmMenu::MostrarFigurasCaixa() {
  // Can be called before CriarPainelCaixa has made the labels.
  if (!LbDataAbertura) return;
  TADOQuery &caixa = dm_.TabAberturaCaixa;
  const bool linha = caixa.Active() && !caixa.IsEmpty();
  LbDataAbertura->setText(linha ? caixa.FieldByName("Data").AsDateTime().toString("dd/MM/yyyy HH:mm:ss") : QString());
  LbValorAbertura->setText(linha ? FormatarValor(caixa.FieldByName("Valor").AsCurrency()) : QString());
  LbStatusCaixa->setText(linha ? caixa.FieldByName("Status").AsString() : QString());
  // A null balance shows as blank, so it cannot be mistaken for a balance of zero.
  LbSaldoCaixa->setText(linha && !caixa.FieldByName("SaldoFinal").IsNull()
                            ? FormatarValor(caixa.FieldByName("SaldoFinal").AsCurrency())
                            : QString());
}

// Moves dm_.Usuario to the administrator who unlocked the till or, without an unlock, to the
// operator named in Label7. The result is false when no such user exists, and callers then fall
// back to the operator's name and empty fields.
bool TFrmMenu::PosicionarUsuarioAtual() {
  TADOTable &usuario = dm_.Usuario;
  if (!usuario.Active()) usuario.Open();
  const QString quem = UsuarioLiberado.isEmpty() ? Label7->text() : UsuarioLiberado;
  // Already on the right row, so no search is made; names compare without regard to case, as in
  // the Locate below.
  if (usuario.FieldByName("Usuario").AsString().compare(quem, Qt::CaseInsensitive) == 0) return true;
  return usuario.Locate("Usuario", quem, loCaseInsensitive);
}

bool TFrmMenu::DireitoDeSangria(const QString &erro) {
  // An administrator's unlock lends his right; otherwise the operator's own, or a password that has it.
  bool concedido = false;
  if (!UsuarioLiberado.isEmpty() && PosicionarUsuarioAtual())
    concedido = dm_.Usuario.FieldByName("ExcluirLimpar").AsString() != "Não";
  // The password prompt is the second resort: an unlock that already gives the right skips it.
  if (!concedido) concedido = PermissaoConcedida(TPermissao::ExcluirLimpar, erro);
  // Runs whether the right was granted or refused, so the user table does not stay on the row that
  // the check may have left current.
  PosicionarUsuarioAtual();
  return concedido;
}

// The login comes first because the shift is looked up by the operator's name in Label7.
void TFrmMenu::TabSheet5Show() {
  if (!Logado()) PedirLogin();
  AbrirCaixaAberto(dm_, Label7->text(), CXUnico->isChecked());
  MostrarFigurasCaixa();
}

// The order matters: right, description and amount are settled before the first write, so each
// early return leaves the till untouched.
void TFrmMenu::SpeedSangriaClick() {
  if (!CaixaAberto()) return;
  if (!DireitoDeSangria("Senha incorreta ou usuário não tem permissão de sangria.")) return;
  const QString descricao = InputBox("Sangria", "Digite sobre o que será a sangria", "Sangria");
  const QString texto = InputBox("Valor", "Digite o valor da retirada", "0,00");
  // An empty result means that the text is not a number; a readable zero or negative amount is
  // caught by the next test.
  std::optional<Currency> valor = LerValor(texto);
  if (!valor) {
    ShowError(ErroDeValor(texto));
    return;
  }
  // A withdrawal of nothing would still leave its rows, its bank entry and a printout.
  if (*valor <= Currency()) {
    ShowError("O valor da sangria deve ser maior que zero.");
    return;
  }
  const QString operador = Label7->text();
  GravarMovimento("O usuário " + operador + " incluiu a sangria: \"" + descricao + "\" no valor: " +
                  FormatarValor(*valor));
  TADOTable &usuario = dm_.Usuario;
  // After an unlock this is the administrator's row, so the till and account of the withdrawal are
  // his, while operador remains the person logged in.
  const bool achado = PosicionarUsuarioAtual();
  TSangriaLancada sangria{operador, DataTrabalho(), descricao, *valor,
                          achado ? usuario.FieldByName("Caixa").AsString() : QString(),
                          achado ? usuario.FieldByName("Conta").AsString() : QString()};
  GravarSangria(dm_, sangria);
  // The receipt names the current user rather than operador. Its number is random, from 0 to
  // 99998, since bounded() excludes its upper limit, so it is not a unique key.
  PreencherRelatorioSangria(*RLSangria, QDateTime::currentDateTime(),
                            achado ? usuario.FieldByName("Usuario").AsString() : operador,
                            int(QRandomGenerator::global()->bounded(99999)), FormatarValor(*valor), descricao);
  // The withdrawal is written from here on: a printout that fails says why, and the cashier still hears that
  // it was recorded, so it is not entered twice.
  try {
    // An exception in the preview also skips the print below and ends in the same handler.
    Previa(*RLSangria);
    ReportOutputService::Current().Print(ReportDocument::Build(*RLSangria), RLSangria->Print);
  } catch (const std::exception &e) {
    MemoLog->appendPlainText("Erro ao imprimir a sangria: " + QString::fromUtf8(e.what()));
    ShowError("A impressão da sangria falhou: " + QString::fromUtf8(e.what()));
  }
  ShowMessage("Sangria registrada");
}

void TFrmMenu::SpeedValoresClick() {
  if (!CaixaAberto()) return;
  if (!DireitoDeSangria("Senha incorreta ou usuário não tem permissão de inclusão de valores.")) return;
  // Reads the shift again, so that the test below and the receipt work on its present row.
  AbrirCaixaAberto(dm_, Label7->text(), CXUnico->isChecked());
  TADOQuery &caixa = dm_.TabAberturaCaixa;
  if (caixa.IsEmpty()) {
    ShowError("Você deve fazer a abertura do caixa antes de lançar valores");
    return;
  }
  const QString texto = InputBox("Valor", "Digite o valor da inclusão", "0,00");
  std::optional<Currency> valor = LerValor(texto);
  if (!valor) {
    ShowError(ErroDeValor(texto));
    return;
  }
  // Money taken out of the till is a withdrawal, with its rows and printout; an addition only adds.
  if (*valor <= Currency()) {
    ShowError("O valor da inclusão deve ser maior que zero.");
    return;
  }
  // From here the addition is stored; declining the question below skips the receipt but does not
  // undo it.
  IncluirValorNoCaixa(dm_, *valor);
  MostrarFigurasCaixa();
  if (Ask("Valores incluidos. Deseja Reimprimir a abertura?", DialogFlags::OkCancel) != DialogResult::Ok) return;
  const bool achado = PosicionarUsuarioAtual();
  // The amount printed is the shift's Valor as it now stands, not the amount typed in the prompt.
  PreencherRelatorioAbertura(*RLReport1, QDateTime::currentDateTime(),
                             achado ? dm_.Usuario.FieldByName("Usuario").AsString() : Label7->text(),
                             FormatarValor(caixa.FieldByName("Valor").AsCurrency()),
                             achado ? dm_.Usuario.FieldByName("Filial").AsString() : QString(),
                             QStringLiteral("Novo valor de abertura"));
  Previa(*RLReport1);
}

void TFrmMenu::Button5Click() {
  if (!CaixaAberto()) return;
  const QString senha = Edit1->text();
  // Emptied before the check, so the typed password does not stay in the field whatever the
  // result.
  Edit1->clear();
  TADOTable &usuario = dm_.Usuario;
  if (!usuario.Active()) usuario.Open();
  QString administrador;
  // Empty text is never searched for; it leaves administrador blank and therefore locks again.
  if (!senha.isEmpty())
    for (usuario.First(); !usuario.Eof(); usuario.Next())
      if (usuario.FieldByName("Senha").AsString() == senha) {
        if (usuario.FieldByName("Tipo").AsString() == "Administrador")
          administrador = usuario.FieldByName("Usuario").AsString();
        // The first row with this password decides, administrator or not; later rows with the same
        // password are not looked at.
        break;
      }
  // Only an administrator's password moves the current user; any other text locks again.
  UsuarioLiberado = administrador;
  // The search left the table on the matching row or at its end, so it is moved back to whoever is
  // current now.
  PosicionarUsuarioAtual();
  if (!administrador.isEmpty())
    ShowMessage("Processo liberado. Para travar basta digitar uma senha incorreta.");
  else
    ShowMessage("Senha incorreta ou usuário não administrador");
}

void TFrmMenu::F1Click() { FechaCaixaClick(); }

// Looks for the open shift first and falls back to the user's latest one, so the panel still has
// figures to show when nothing is open. The closing itself happens in the dialog.
void TFrmMenu::FechaCaixaClick() {
  TADOQuery &caixa = dm_.TabAberturaCaixa;
  AbrirCaixaAberto(dm_, Label7->text(), CXUnico->isChecked());
  if (caixa.IsEmpty()) {
    const bool achado = PosicionarUsuarioAtual();
    TDM1::Reopen(caixa, "Select * from AberturaCaixa where usuario = :PAR1 order by ID",
                 {achado ? dm_.Usuario.FieldByName("Usuario").AsString() : Label7->text()});
    // The rows come in ID order, so the last is the most recent shift.
    caixa.Last();
  }
  // Done before the status test, so that the operator sees the shift that the warning is about.
  MostrarFigurasCaixa();
  if (!CaixaEstaAberto(caixa)) {
    ShowWarning("Você deve Iniciar o movimento antes de fechar o caixa");
    return;
  }
  TFrmDatas datas(*this, this);
  const QDateTime abertura = caixa.FieldByName("Data").AsDateTime();
  // The dialog starts with the date and time of the opening, which makes the closing count from
  // there by default.
  datas.DateTimePicker1->setDate(abertura.date());
  datas.MaskEdit1->setText(abertura.time().toString("HH:mm:ss"));
  // Written before the dialog opens, so the history records the request even when the operator
  // then cancels.
  GravarHistorico("O USUÁRIO: " + Label7->text() + " EXECUTOU A OPERAÇÃO DE FECHAMENTO");
  ExecModal(datas);
}

// Works on the shift row as it is loaded, without querying it again.
void TFrmMenu::ButFecharClick() {
  TADOQuery &caixa = dm_.TabAberturaCaixa;
  if (!CaixaEstaAberto(caixa)) {
    ShowWarning("Seu caixa está fechado. Você deve estar com ele aberto para ver o movimento.");
    return;
  }
  const QDateTime abertura = caixa.FieldByName("Data").AsDateTime();
  // The period runs from the opening to the last second of today. It is stored in the closing
  // window before the password prompt, so it stays set even if the prompt fails.
  Fechamento().Periodo = PeriodoDoCaixa(abertura, QDate::currentDate(), QTime(23, 59, 59), Label7->text(),
                                        CXUnico->isChecked());
  if (!PedirUsuarioESenha(*this).Achado) return;
  TADOQuery &venda = dm_.Venda;
  // The salesperson of the current sale is preferred; the label serves when no sale is loaded.
  const QString vendedor =
      venda.Active() && !venda.IsEmpty() ? venda.FieldByName("Vendedor").AsString() : LbVendedor->text();
  TMovimentoCaixa movimento =
      MovimentosDoCaixa(dm_, abertura.date(), Label7->text(), vendedor, caixa.FieldByName("Valor").AsCurrency());
  TFrmFechar janela(*this, movimento, this);
  ExecModal(janela);
}

// Removes the marker and the records of the day's closing before the shift is opened again, then
// reloads the shift so that the panel shows it as open.
void TFrmMenu::SpeedReabrirClick() {
  switch (PedirSenha(TPermissao::Administrador)) {
    // An unknown password ends quietly here, while a known user without the right gets a message.
    case TAprovacao::NaoEncontrado: return;
    case TAprovacao::SemDireito: ShowMessage("Somente usuários administradores podem reabrir caixa"); return;
    case TAprovacao::Aprovado: break;
  }
  const QString operador = Label7->text();
  DeleteFlag(MarcadorFechamentoDoDia(QDate::currentDate(), operador).toStdString());
  ApagarFechamentoDoDia(dm_, operador, DataTrabalho());
  // "Caixa reaberto": the shift whose closing is discarded sells again, so its next closing counts it whole.
  ReabrirTurnoDoDia(dm_, operador, DataTrabalho());
  AbrirCaixaAberto(dm_, operador, CXUnico->isChecked());
  MostrarFigurasCaixa();
  const QString estrelas(34, '*');
  // Five entries are written, the text framed by two lines of asterisks on each side, so that the
  // reopening stands out in the movement log.
  for (const QString &linha :
       {estrelas, estrelas,
        "IMPORTANTE: O usuário " + operador + " REABRIU O CAIXA DO DIA: " + QDate::currentDate().toString("dd/MM/yyyy"),
        estrelas, estrelas})
    GravarMovimento(linha);
  ShowWarning("Atenção!\n\nCaixa reaberto. O fechamento anterior deve ser ignorado!");
  // The sale being rung up stays on screen with its items; only without one is a new sale opened.
  AbrirNovaVendaSeNecessario();
}

void TFrmMenu::SenhaAdmClick() {
  ShowWarning("A senha de administrador das configurações só pode ser definida por usuários administradores");
  switch (PedirSenha(TPermissao::Administrador)) {
    case TAprovacao::NaoEncontrado: return;
    case TAprovacao::SemDireito: ShowError("Senha incorreta ou usuário não é administrador"); return;
    case TAprovacao::Aprovado: break;
  }
  QString nova, confirmacao;
  // Cancelling either prompt returns before Definir, so the existing password stays in force.
  if (!Dialogs().InputQuery("Senha administrador", "Digite a nova senha de administrador", nova, true)) return;
  if (!Dialogs().InputQuery("Senha administrador", "Digite a senha novamente", confirmacao, true)) return;
  // The comparison is exact, including upper and lower case, and an empty password is refused even
  // when both entries agree.
  if (nova.isEmpty() || nova != confirmacao) {
    ShowError("As senhas digitadas não conferem ou estão em branco.");
    return;
  }
  SenhaAdministrador::Definir(nova);
  ShowInformation("Senha de administrador gravada.");
}
