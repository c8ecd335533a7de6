// The till closing's windows: the period dialog, the closing summary with its report and raw printout, and
// the movements view.
#include "app/frm_fechamento.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "app/frm_menu.h"
#include "app/frm_password.h"
#include "app/modal.h"
#include "app/raw_printout.h"
#include "data/dm1.h"
#include "platform/gui/dataset_model.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"
#include "till/admin_password.h"
#include "till/till_shift.h"

// Runs the till closing in two steps, plus a view that closes nothing. TFrmDatas::Button1Click
// builds the period, checks the operator's password, selects and totals the closing rows, then
// hands the period to TFrmFechamento and shows it. There the counted amounts are typed into the
// grid, and Label14Click works out the figures, decides who may see them, closes the shift and
// prints the report. TFrmFechar lists the payments and withdrawals of the running shift. The
// windows share the menu's data module, whose shift row and closing rows must be selected before
// they are read.
TFrmFechamento *FrmFechamento = nullptr;

namespace {

const QString Iguais(40, '=');

// The same text goes into Fechamento.txt, the day's marker file and the printout, so a change of
// format here reaches all three.
QString Hoje() { return QDate::currentDate().toString("dd/MM/yyyy"); }

// Adds one row, title on the left and amount on the right, and returns the amount label so that
// the caller can keep it. `nome` becomes the object name; `linha` must be a grid row not used by
// another widget.
QLabel *Valor(QWidget *parent, const char *nome, QGridLayout *grade, int linha, const QString &titulo) {
  grade->addWidget(new QLabel(titulo, parent), linha, 0);
  auto *label = new QLabel("0,00", parent);
  label->setObjectName(nome);
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grade->addWidget(label, linha, 1);
  return label;
}

// Returns an item without an owner; the table takes ownership when it is passed to setItem.
QTableWidgetItem *Celula(const QString &texto, bool editavel) {
  auto *item = new QTableWidgetItem(texto);
  if (!editavel) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  return item;
}

// Deleted when present; a file that cannot go is no reason to stop.
void ApagarSeExistir(const char *arquivo) {
  try {
    DeleteFlag(arquivo);
  } catch (const std::exception &) {
  }
}

}  // namespace

// Callers tell the outcomes apart by flags: Cancelado for a closed dialog, SenhaVazia for no
// password, and Achado false for a login that was left empty or matched no row. Usuario and Tipo
// are filled only when Achado is true.
TUsuarioDigitado PedirUsuarioESenha(TFrmMenu &menu) {
  TUsuarioDigitado r;
  TPasswordDlg dialogo(&menu);
  if (ExecModal(dialogo) != QDialog::Accepted) {
    r.Cancelado = true;
    return r;
  }
  // Spaces around the login are dropped, while the password is taken exactly as typed.
  const QString usuario = dialogo.Usuario().trimmed();
  const QString senha = dialogo.Senha();
  r.SenhaVazia = senha.isEmpty();
  // Incomplete input returns before the user table is opened or requeried.
  if (r.SenhaVazia || usuario.isEmpty()) return r;
  TADOTable &usuarios = *menu.Usuario;
  // Read afresh: the back office may have changed the users since the till started.
  if (usuarios.Active())
    usuarios.Requery();
  else
    usuarios.Open();
  // The scan goes on past a row whose login fits but whose password does not, and stops at the
  // first row where both fit.
  for (usuarios.First(); !usuarios.Eof(); usuarios.Next()) {
    if (usuarios.FieldByName("Usuario").AsString().compare(usuario, Qt::CaseInsensitive) != 0) continue;
    if (usuarios.FieldByName("Senha").AsString() != senha) continue;
    r.Achado = true;
    // The login is returned as the table spells it, not as it was typed, because the search
    // ignores case.
    r.Usuario = usuarios.FieldByName("Usuario").AsString();
    r.Tipo = usuarios.FieldByName("Tipo").AsString();
    break;
  }
  return r;
}

// ================================================================ TFrmFechamento

TFrmFechamento::TFrmFechamento(TFrmMenu &menu, QWidget *parent)
    : QDialog(parent), menu_(menu), fechamento_(std::make_unique<TFechamentoCaixa>(menu.DM())) {
  setObjectName("FrmFechamento");
  setWindowTitle("FECHAMENTO DO CAIXA");
  setModal(false);
  auto *raiz = new QHBoxLayout(this);

  auto *esquerda = new QVBoxLayout;
  esquerda->addWidget(new QLabel("Data do fechamento:", this));
  MonthCalendar1 = new QCalendarWidget(this);
  MonthCalendar1->setObjectName("MonthCalendar1");
  MonthCalendar1->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
  MonthCalendar1->setSelectedDate(QDate::currentDate());
  esquerda->addWidget(MonthCalendar1);
  esquerda->addWidget(new QLabel("Dados a receber:", this));
  // Each amount typed is posted to its row as it is entered: the summary's own closing rows, whatever the
  // sale screen selects into the closing dataset meanwhile.
  digitados_ = new TDataSetModel(&fechamento_->Linhas(),
                                 {{"FormaPGTO", "Forma PGTO.", true}, {"Digitado", "Digitado", false, 2},
                                  {"Sistema", "Sistema", true, 2}},
                                 this);
  DBGrid1 = new QTableView(this);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setModel(digitados_);
  DBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  DBGrid1->verticalHeader()->hide();
  // Index 2 is Sistema, by the order of the columns given to the model above. CheckBox1Click
  // reveals the same index, so a column inserted before it means changing both places.
  DBGrid1->setColumnHidden(2, true);
  esquerda->addWidget(DBGrid1, 1);
  CheckBox1 = new QCheckBox("Visualizar Coluna \"Sistema\"", this);
  CheckBox1->setObjectName("CheckBox1");
  esquerda->addWidget(CheckBox1);
  raiz->addLayout(esquerda, 3);

  auto *direita = new QVBoxLayout;
  auto *grade = new QGridLayout;
  Digitado = Valor(this, "Digitado", grade, 0, "Total Digitado + Sangrias:");
  LbDescr = new QLabel(this);
  LbDescr->setObjectName("LbDescr");
  // The description takes grid row 1 across both columns, which is why the Valor calls go from row
  // 0 to row 2.
  grade->addWidget(LbDescr, 1, 0, 1, 2);
  Sistema = Valor(this, "Sistema", grade, 2, "Total Vendas:");
  Saldo = Valor(this, "Saldo", grade, 3, "Total Vendas com saldo inicial:");
  Diferenca = Valor(this, "Diferenca", grade, 4, "Total Diferença sem saldo inicial:");
  Diferenca2 = Valor(this, "Diferenca2", grade, 5, "Total Diferença com saldo inicial:");
  LbSangria = Valor(this, "LbSangria", grade, 6, "Total de sangrias:");
  LbDesc = Valor(this, "LbDesc", grade, 7, "Total dos descontos:");
  LbTotalFinal = Valor(this, "LbTotalFinal", grade, 8, "Total Caixa:");
  direita->addLayout(grade);
  Label14 = new QPushButton("Executar o fechamento", this);
  Label14->setObjectName("Label14");
  Label14->setFlat(true);
  Label14->setCursor(Qt::PointingHandCursor);
  Label14->setStyleSheet("font-weight: bold; color: #1d4e89; text-decoration: underline;");
  direita->addWidget(Label14);
  // The raw printout stays out of sight: shown, it took the focus, and a stray Return printed a movement
  // of zeros before the closing had run. Nor does Return run the closing: it is clicked, like a link.
  Label14->setAutoDefault(false);
  Imprimir = new QPushButton("Imprimir", this);
  Imprimir->setObjectName("Imprimir");
  Imprimir->setAutoDefault(false);
  Imprimir->hide();
  direita->addWidget(Imprimir);
  direita->addStretch();
  raiz->addLayout(direita, 2);
  resize(820, 520);

  // Wraps each slot so that an exception from the database or the printer port becomes a message;
  // Qt does not support exceptions leaving a slot and passing through its event loop.
  auto guardado = [](auto acao) {
    try {
      acao();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  };
  connect(CheckBox1, &QCheckBox::clicked, this, [this, guardado] { guardado([this] { CheckBox1Click(); }); });
  connect(Label14, &QPushButton::clicked, this, [this, guardado] { guardado([this] { Label14Click(); }); });
  connect(Imprimir, &QPushButton::clicked, this, [this, guardado] { guardado([this] { ImprimirClick(); }); });
}

TFrmFechamento::~TFrmFechamento() {
  // The global is cleared only when it points to this window, so destroying another instance
  // leaves it valid.
  if (FrmFechamento == this) FrmFechamento = nullptr;
}

// FormShow is called by hand before show(), so the rows and the zeroed labels are in place when
// the window appears. If the window is already open, the same call refreshes it and brings it to
// the front.
void TFrmFechamento::Mostrar() {
  FormShow();
  show();
  raise();
  activateWindow();
}

// TomarLinhas must come before PreencherGrade, because the grid reads the rows that it takes over.
void TFrmFechamento::FormShow() {
  for (QLabel *l : {Digitado, Sistema, Saldo, Diferenca, Diferenca2, LbSangria, LbTotalFinal}) l->setText("0,00");
  fechamento_->TomarLinhas();
  PreencherGrade();
}

// Reload makes the grid follow the current contents of the rows. The cursor is then put on the
// first row, unless the query is closed or empty.
void TFrmFechamento::PreencherGrade() {
  TADOQuery &fc = fechamento_->Linhas();
  digitados_->Reload();
  if (fc.Active() && !fc.IsEmpty()) fc.First();
}

void TFrmFechamento::CheckBox1Click() {
  // Once revealed, the column stays visible for the life of this window: later ticks ask for no
  // password, and unticking returns here without hiding it.
  if (!CheckBox1->isChecked() || revelado_) return;
  QString senha;
  if (!Dialogs().InputQuery("Senha", "Entre com a sua senha", senha, true)) return;
  if (!SenhaAdministrador::Definida()) {
    ShowWarning("A senha de administrador ainda não foi definida (botão \"Senha administrador\" na página Opções).");
    return;
  }
  if (senha.isEmpty() || !SenhaAdministrador::Confere(senha)) return;
  revelado_ = true;
  DBGrid1->setColumnHidden(2, false);
}

// Runs first in both Label14Click and ImprimirClick, and false makes them return before they
// compute or print anything. On success the cursor stands on the first closing row.
bool TFrmFechamento::GravarDigitados() {
  // Leaving the current cell posts an amount still being typed.
  DBGrid1->setCurrentIndex(QModelIndex());
  TADOQuery &fc = fechamento_->Linhas();
  // With the query closed there is nothing to read, so the closing rows are taken over again here.
  if (!fc.Active()) fechamento_->TomarLinhas();
  if (digitados_->TakeRefused()) return false;
  fc.First();
  return true;
}

bool TFrmFechamento::FecharCaixa(const QString &falha) {
  const QString texto = InputBox("Valor do saldo", "Digite o valor final para lastro no próximo dia", "0,00");
  std::optional<Currency> saldo = LerValor(texto);
  try {
    // Text that is not a number is turned into an exception, so it ends in the same warning and
    // the same false as a failure while closing the shift row.
    if (!saldo) throw std::runtime_error("valor inválido");
    fechamento_->FecharCaixa(*saldo);
  } catch (const std::exception &) {
    ShowWarning(falha);
    return false;
  }
  return true;
}

// Common end of both closing paths, the cashier's and the one with full figures. It drops the
// opening markers, refreshes the menu and hides the window instead of destroying it, since one
// instance serves the whole run.
void TFrmFechamento::Concluir() {
  ApagarSeExistir("Abertura.txt");
  ApagarSeExistir("AberturaData.txt");
  menu_.PosicionarUsuarioAtual();
  menu_.MostrarFigurasCaixa();
  hide();
}

// Most steps have their own try block: a failure gives a warning and leaves that figure at its
// default, and the closing goes on. The order matters, since the figures are collected first,
// access is decided next, and only then are labels filled, the shift closed and the report built.
void TFrmFechamento::Label14Click() {
  if (!GravarDigitados()) return;
  TDM1 &dm = menu_.DM();
  TFechamentoCaixa &f = *fechamento_;
  // The period is handed over before the first calculation, because f works from its own Periodo
  // and not from the window's.
  f.Periodo = Periodo;
  const QString operador = Periodo.Operador;
  // The figures start from scratch on each run, so a step that fails cannot leave an amount from
  // an earlier closing in the totals.
  figuras_ = TFigurasFechamento();
  LbSangria->setText("0,00");

  try {
    figuras_.Sangrias = f.SelecionarSangrias();
  } catch (const std::exception &) {
    ShowWarning("Seleção do Fecha Caixa falhou.");
  }
  LbSangria->setText(NumeroSimples(figuras_.Sangrias.ToDouble()));
  figuras_.Digitado = f.CalcularDiferencas([] { ShowWarning("Indicação da diferença falhou."); });
  LbDescr->setText(figuras_.Discriminado());
  // CalcularDiferencas works on the closing rows, so the grid is reloaded to show what they hold
  // now.
  PreencherGrade();

  try {
    WriteValueFile("Fechamento.txt", Hoje().toStdString());
  } catch (const std::exception &) {
    ShowWarning("O Windows está impedindo o sistema de gravar o arquivo de finalização");
  }
  ApagarSeExistir("Abertura.txt");
  ApagarSeExistir("AberturaData.txt");

  // Only the messages depend on this flag: an administrative login gets its own notice instead of
  // the number of sales found. The sales are queried the same way in both cases.
  const bool administrativo = LoginAdministrativo(operador);
  TVendasDoPeriodo vendas;
  try {
    vendas = VendasFinalizadas(dm.Database, Periodo, f.FimDasVendas());
  } catch (const std::exception &) {
    ShowWarning(administrativo ? "Seleção da venda no período falhou." : "Seleção da venda (2) no período falhou.");
  }
  if (administrativo)
    ShowMessage("Fechamento administrativo");
  else if (vendas.Quantidade > 0)
    ShowMessage("Vendas detectadas: " + QString::number(vendas.Quantidade));
  figuras_.Vendas = vendas.Total;
  figuras_.Descontos = vendas.Descontos;
  figuras_.QuantidadeVendas = vendas.Quantidade;
  TADOQuery &caixa = dm.TabAberturaCaixa;
  // The opening balance comes from the current shift row; with the table closed or empty it falls
  // back to a default Currency.
  figuras_.SaldoInicial = caixa.Active() && !caixa.IsEmpty() ? caixa.FieldByName("Valor").AsCurrency() : Currency();

  // Who may see the figures: an administrator operator, PermiteFechar.txt, or an administrator's password.
  // A cashier's own password closes the shift without them; cancelling leaves shift and window open.
  atendente_ = operador;
  bool completo = false;
  // Each pass ends in one of four ways: an administrator operator or the flag file grants the full
  // figures without a dialog, an accepted login decides by its type, cancelling leaves the method,
  // and an unknown login asks again.
  for (;;) {
    TADOTable &usuarios = dm.Usuario;
    if (!usuarios.Active()) usuarios.Open();
    if (usuarios.Locate("Usuario", operador, loCaseInsensitive) &&
        usuarios.FieldByName("Tipo").AsString() == "Administrador") {
      completo = true;
      break;
    }
    if (FlagExists("PermiteFechar.txt")) {
      completo = true;
      break;
    }
    TUsuarioDigitado quem = PedirUsuarioESenha(menu_);
    if (quem.Cancelado) {
      // This exit does not go through Concluir, so the call that Concluir makes for the current
      // user is repeated here.
      menu_.PosicionarUsuarioAtual();
      return;
    }
    if (!quem.Achado) {
      ShowError("Senha incorreta");
      continue;
    }
    // The report names the person who typed the password, not the operator. For example, an
    // administrator who unlocks a cashier's closing appears as the attendant, while a cashier's
    // own login leaves completo false and no report is made.
    atendente_ = quem.Usuario;
    completo = quem.Tipo == "Administrador";
    break;
  }
  if (!completo) {
    FecharCaixa("Edição da Abertura para indicação de saldo final falhou.");
    Concluir();
    return;
  }

  // These labels do more than display: ImprimirClick prints their text, so their format is also
  // the format of the raw printout.
  LbTotalFinal->setText(FormatarValor(figuras_.TotalCaixa()));
  Diferenca2->setText(FormatarValor(figuras_.DiferencaComSaldo()));
  Saldo->setText(FormatarValor(figuras_.VendasComSaldo()));
  Sistema->setText(FormatarValor(figuras_.Vendas));
  LbDesc->setText(FormatarValor(figuras_.Descontos));
  Diferenca->setText(FormatarValor(figuras_.DiferencaSemSaldo()));
  Digitado->setText(FormatarValor(figuras_.DigitadoMaisSangrias()));
  ApagarSeExistir("Abertura.txt");
  ApagarSeExistir("AberturaData.txt");

  // The ranking is optional; with any answer but Ok the closing simply continues. Failures inside
  // it arrive through the callback as warnings.
  if (Ask("Deseja buscar os produtos na comanda de fechamento?", DialogFlags::OkCancel) == DialogResult::Ok)
    f.MontarRanking([](const QString &falha) { ShowWarning(falha); });

  FecharCaixa("Indicação do valor do lastro inicial falhou.");
  // Written a second time because the first pass used NumeroSimples; FormatarValor gives it the
  // same format as the other totals.
  LbSangria->setText(FormatarValor(figuras_.Sangrias));
  try {
    // By now the closing step has run, so a failure in the report is only announced and Concluir
    // still follows.
    ButPrintClick();
  } catch (const std::exception &) {
    ShowWarning("Impressão falhou.");
  }
  Concluir();
}

// Builds the report from figuras_ and atendente_, which Label14Click fills beforehand. The queries
// and the PDF file are extras: if one fails, the preview is still shown with what is there.
void TFrmFechamento::ButPrintClick() {
  TDM1 &dm = menu_.DM();
  int pedidos = 0;
  try {
    // Counted up to Periodo.Fim, whereas Label14Click takes its totals up to FimDasVendas(). A
    // failed query leaves the count at 0.
    pedidos = VendasFinalizadas(dm.Database, Periodo, Periodo.Fim).Quantidade;
  } catch (const std::exception &) {
  }
  std::vector<TProdutoVendido> produtos;
  const bool comProdutos =
      Ask("Deseja imprimir os produtos vendidos no dia?", DialogFlags::OkCancel) == DialogResult::Ok;
  if (comProdutos) {
    try {
      produtos = fechamento_->ProdutosVendidos();
    } catch (const std::exception &) {
    }
  }
  TADOQuery &caixa = dm.TabAberturaCaixa;
  // The balance left for the next day is read from SaldoFinal in the shift row, not from the typed
  // text, and Label14Click calls this method after its FecharCaixa step.
  const Currency lastro =
      caixa.Active() && !caixa.IsEmpty() ? caixa.FieldByName("SaldoFinal").AsCurrency() : Currency();
  TDadosRelatorioFechamento dados;
  dados.Momento = QDateTime::currentDateTime();
  dados.Atendente = atendente_;
  dados.SaldoInicial = figuras_.SaldoInicial;
  dados.Lastro = lastro;
  dados.Linhas = LinhasDoFechamento(fechamento_->Linhas());
  // A null pointer means that the products were declined. If they were wanted but the query
  // failed, a pointer to an empty list is passed, so the two cases remain distinct.
  dados.Demonstrativo = DemonstrativoFechamento(figuras_, fechamento_->Sangrias(), lastro, pedidos,
                                                comProdutos ? &produtos : nullptr);
  std::unique_ptr<Report> relatorio = CriarRelatorioFechamento(dados);
  ReportDocument documento = ReportDocument::Build(*relatorio);
  ReportPdfFilter pdf;
  pdf.Title = QStringLiteral("Fechamento de caixa");
  try {
    const std::filesystem::path pasta = ProgramDir() / "Fechamentos";
    std::filesystem::create_directories(pasta);
    // The name is set before writing, so the preview below receives the same filter, with title
    // and path, even when the write itself fails.
    pdf.FileName = QString::fromStdString(
        (pasta / ArquivoFechamentoPdf(QDate::currentDate(), Periodo.Operador).toStdString()).string());
    WriteReportPdf(documento, pdf);
  } catch (const std::exception &) {
    // The preview still offers saving it elsewhere.
  }
  ReportOutputService::Current().Preview(documento, relatorio->Print, pdf);
}

void TFrmFechamento::ImprimirClick() {
  if (!GravarDigitados()) return;
  TDM1 &dm = menu_.DM();
  // Queried before the port is opened, so a failing query raises its error with nothing printed
  // yet.
  const int pedidos = VendasFinalizadas(dm.Database, Periodo, Periodo.Fim).Quantidade;
  TImpressaoRaw raw(menu_.PortaImpressora());
  raw.Abrir();
  TADOQuery &impresso = dm.Impresso;
  if (!impresso.Active()) impresso.Open();
  // The three heading lines come from the first record in use; an empty table prints three empty
  // lines, which keeps the layout the same.
  for (const char *campo : {"Linha1", "Linha2", "Linha3"})
    raw.Linha(impresso.IsEmpty() ? QString() : impresso.FieldByName(campo).AsString());
  raw.Linha(Iguais);
  raw.Linha("Movimento de caixa");
  raw.Linha("Data de emissão: " + Hoje());
  raw.Linha("Operador: " + Periodo.Operador);
  raw.Linha(Iguais);
  raw.Linha("Forma pgto.:");
  raw.Linha("Sistema     Digitado  Diferenca");
  TADOQuery &fc = fechamento_->Linhas();
  if (fc.Active()) {
    // Each payment form takes three lines: its name, its three amounts in the order of the heading
    // above, and a dashed rule. The loop moves the cursor that the grid's rows share, so it is put
    // back on the first row afterwards.
    for (fc.First(); !fc.Eof(); fc.Next()) {
      raw.Linha(fc.FieldByName("FormaPGTO").AsString());
      raw.Linha("   R$" + FormatarValor(fc.FieldByName("Sistema").AsCurrency()) + "    R$" +
                FormatarValor(fc.FieldByName("Digitado").AsCurrency()) + "      R$" +
                FormatarValor(fc.FieldByName("Diferenca").AsCurrency()));
      raw.Linha(" " + QString(34, '-'));
    }
    fc.First();
  }
  raw.Brancas(2);
  // The totals are copied from the labels, so they are those of the latest Label14Click with full
  // figures, or "0,00" when FormShow has reset them since.
  raw.Linha("Total DE VENDAS: R$" + Sistema->text());
  raw.Linha("Total DE VENDAS com saldo inicial: R$" + Saldo->text());
  raw.Linha("Total digitado: R$" + Digitado->text());
  raw.Linha("Total diferenca sem inicio: R$" + Diferenca->text());
  raw.Linha("Total diferenca com inicio: R$" + Diferenca2->text());
  raw.Linha("Total SANGRIAS: R$" + LbSangria->text());
  raw.Linha("Total do caixa (VENDA - SANGRIA): R$" + LbTotalFinal->text());
  raw.Linha(Iguais);
  raw.Linha("Quantidade pedidos: " + QString::number(pedidos));
  raw.Linha();
  raw.Linha(Iguais);
  // The question is asked while the port is open, after the part above has already been sent.
  // Declining skips this section, and the printout continues with the next one.
  if (Ask("Deseja imprimir os produtos vendidos no dia?", DialogFlags::OkCancel) == DialogResult::Ok) {
    raw.Linha("Produtos vendidos: ");
    raw.Linha("Quant.   Descricao ");
    for (const TProdutoVendido &p : fechamento_->ProdutosVendidos())
      raw.Linha(NumeroSimples(p.Quant) + "    " + p.Descricao);
  }
  raw.Linha(Iguais);
  raw.Linha("Acoes dos usuarios:");
  raw.Linha("Data de emissao: " + Hoje());
  raw.Linha("Operador: " + Periodo.Operador);
  raw.Linha(Iguais);
  if (Ask("Deseja imprimir as ações executadas no dia?", DialogFlags::OkCancel) == DialogResult::Ok) {
    // The actions are the rows selected by TFrmDatas::Button1Click, from the start of the period
    // on. If that query is not open, the section has no entries and just its closing rule.
    TADOQuery &acoes = *menu_.TabAcoes;
    if (acoes.Active())
      for (acoes.First(); !acoes.Eof(); acoes.Next()) {
        raw.Linha("Acao: " + acoes.FieldByName("movimento").AsString());
        raw.Linha("Data: " + acoes.FieldByName("data").AsDateTime().date().toString("dd/MM/yyyy"));
      }
    raw.Linha(Iguais);
  }
  raw.Brancas(10);
  raw.Fechar();
}

// ================================================================ TFrmDatas

TFrmDatas::TFrmDatas(TFrmMenu &menu, QWidget *parent) : QDialog(parent), menu_(menu) {
  setObjectName("FrmDatas");
  setWindowTitle("Datas");
  auto *grade = new QGridLayout(this);
  grade->addWidget(new QLabel("Data abertura:", this), 0, 0);
  DateTimePicker1 = new QDateEdit(QDate::currentDate(), this);
  DateTimePicker1->setObjectName("DateTimePicker1");
  DateTimePicker1->setDisplayFormat("dd/MM/yyyy");
  // The opening date and time cannot be edited by the user, yet Button1Click reads them as the
  // start of the period. Code that needs another start sets these public widgets.
  DateTimePicker1->setEnabled(false);
  grade->addWidget(DateTimePicker1, 0, 1);
  grade->addWidget(new QLabel("Hora:", this), 0, 2);
  MaskEdit1 = new QLineEdit("00:00:00", this);
  MaskEdit1->setObjectName("MaskEdit1");
  MaskEdit1->setInputMask("99:99:99");
  MaskEdit1->setEnabled(false);
  grade->addWidget(MaskEdit1, 0, 3);
  grade->addWidget(new QLabel("Data Fechamento:", this), 1, 0);
  DateTimePicker2 = new QDateEdit(QDate::currentDate(), this);
  DateTimePicker2->setObjectName("DateTimePicker2");
  DateTimePicker2->setDisplayFormat("dd/MM/yyyy");
  DateTimePicker2->setCalendarPopup(true);
  grade->addWidget(DateTimePicker2, 1, 1);
  grade->addWidget(new QLabel("Hora:", this), 1, 2);
  MaskEdit2 = new QLineEdit("23:59:59", this);
  MaskEdit2->setObjectName("MaskEdit2");
  MaskEdit2->setInputMask("99:99:99");
  grade->addWidget(MaskEdit2, 1, 3);
  CXUnico = new QCheckBox("Fechar caixa único", this);
  CXUnico->setObjectName("CXUnico");
  grade->addWidget(CXUnico, 2, 0, 1, 2);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  // Return confirms here, unlike in the closing summary; the password and the final question still
  // stand between it and the closing.
  Button1->setDefault(true);
  grade->addWidget(Button1, 2, 3);
  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setRange(0, 100);
  Gauge1->setValue(0);
  grade->addWidget(Gauge1, 3, 0, 1, 4);

  // clicked fires for the user's own clicks and not for setChecked, so the setChecked calls in
  // FormShow and CXUnicoClick do not start the handler again.
  connect(CXUnico, &QCheckBox::clicked, this, [this] {
    try {
      CXUnicoClick();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  });
  connect(Button1, &QPushButton::clicked, this, [this] {
    try {
      Button1Click();
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  });
}

// The option is loaded before the dialog is painted, and the closing date is set after. Both run
// on each showing, so a dialog that is shown again starts with today's date.
void TFrmDatas::showEvent(QShowEvent *event) {
  FormShow();
  QDialog::showEvent(event);
  FormActivate();
}

void TFrmDatas::FormShow() {
  CXUnico->setChecked(menu_.CXUnico->isChecked());
  // Remembered at this moment because CXUnicoClick on the menu may create or delete the file; this
  // copy tells what to restore.
  opcaoGuardada_ = FlagExists("CxUnico.qvx");
}

void TFrmDatas::FormActivate() { DateTimePicker2->setDate(QDate::currentDate()); }

void TFrmDatas::CXUnicoClick() {
  const bool marcado = CXUnico->isChecked();
  // When both boxes already agree there is nothing to carry over, and the stored option stays
  // untouched.
  if (marcado == menu_.CXUnico->isChecked()) return;
  // The choice lasts for this run only: the stored option is put back as it was when the dialog opened.
  menu_.CXUnico->setChecked(marcado);
  // setChecked does not emit clicked, so the menu's handler is called explicitly to let the change
  // take effect.
  menu_.CXUnicoClick();
  // Two cases need work: the file was absent at opening, so it is deleted, or it was present and
  // has gone, so it is written again from the text of Comando2.
  if (!opcaoGuardada_)
    DeleteFlag("CxUnico.qvx");
  else if (!FlagExists("CxUnico.qvx"))
    CreateFlag("CxUnico.qvx", menu_.Comando2->toPlainText().toStdString());
  // Read back from the menu, so the dialog shows the state that the menu ended up with after its
  // handler ran.
  CXUnico->setChecked(menu_.CXUnico->isChecked());
}

// The order protects the data: times, password and operator are checked first, then the rows are
// selected, and the marker files, the sale's remark and the totals are written only after the
// final confirmation. Returns before that point leave the dialog open for another try.
void TFrmDatas::Button1Click() {
  TDM1 &dm = menu_.DM();
  const QTime horaAbertura = QTime::fromString(MaskEdit1->text(), "HH:mm:ss");
  const QTime horaFechamento = QTime::fromString(MaskEdit2->text(), "HH:mm:ss");
  // The input mask admits digits but no range check: "25:00:00" fits it, yet fails to parse as a
  // time and is refused here with the typed text in the message.
  for (const auto &[hora, texto] : {std::pair{horaAbertura, MaskEdit1->text()}, {horaFechamento, MaskEdit2->text()}})
    if (!hora.isValid()) {
      ShowError("'" + texto + "' não é um horário válido");
      return;
    }
  const QString operador = menu_.Operador();
  const TPeriodoFechamento periodo =
      PeriodoDoCaixa(QDateTime(DateTimePicker1->date(), horaAbertura), DateTimePicker2->date(), horaFechamento,
                     operador, menu_.CXUnico->isChecked());

  // Open sales only give a warning; the closing can go on with them.
  if (ContarVendasAbertas(dm.Database, periodo) > 0)
    ShowWarning("A T E N Ç Ã O ! EXISTE VENDAS ABERTAS AINDA. ESSAS VENDAS CONSTARÃO NO FECHAMENTO, PORÉM AINDA NÃO "
                "POSSUEM FORMA DE PAGAMENTO IMPOSSIBILITANDO ASSIM SUA VISUALIZAÇÃO NA GRADE DE FORMAS DE PAGAMENTO");

  TUsuarioDigitado quem = PedirUsuarioESenha(menu_);
  if (quem.Cancelado || quem.SenhaVazia) return;
  // Selects the actions from the start of the period on and leaves the query open, since
  // ImprimirClick prints from it later.
  TDM1::Reopen(*menu_.TabAcoes, "Select * from TabMovimento where data >=:PAR1 order by id", {periodo.Inicio});
  if (!quem.Achado) return;
  // A valid password is not enough: it must belong to the operator of this shift, compared without
  // regard to case.
  if (quem.Usuario.compare(operador, Qt::CaseInsensitive) != 0) {
    ShowError("Você deve indicar a senha do usuário da abertura do caixa");
    return;
  }

  SelecionarLinhasDoFechamento(dm, periodo);
  // Nothing is zeroed before the answer: a cancelled closing leaves the earlier totals as they were.
  if (Ask("Atenção! ESTA AÇÃO É IRREVERSÍVEL. O SISTEMA NÃO ACEITARÁ VENDAS FUTURAS APÓS ESSA AÇÃO. VOCÊ TEM "
          "CERTEZA QUE DESEJA CONTINUAR?",
          DialogFlags::OkCancel) != DialogResult::Ok) {
    ShowMessage("Processo cancelado");
    return;
  }

  const std::string hoje = Hoje().toStdString();
  try {
    WriteValueFile("Fechamento.txt", hoje);
  } catch (const std::exception &) {
    ShowWarning("O Windows está impedindo o sistema de gravar o arquivo de finalização");
  }
  // The closing remark goes onto the period's first finished sale.
  {
    TADOQuery venda(&dm.Database);
    // "top 1" together with "order by Data" picks the earliest sale. The period includes its start
    // and excludes its end. The text from VendaFinalizada is joined directly after PAR2, so it
    // must bring its own leading space and "and".
    QString sql = "Select top 1 * from Venda where Data >=:PAR1 and Data <:PAR2" + VendaFinalizada("Status");
    QVariantList valores{periodo.Inicio, periodo.Fim};
    // The condition and its value are added together, keeping markers and values in step. With a
    // single till the operator filter is left out, and the first sale may be another operator's.
    if (!periodo.CaixaUnico) {
      sql += " and QuemAtende =:PAR3";
      valores << operador;
    }
    TDM1::Reopen(venda, sql + " order by Data", valores);
    if (!venda.IsEmpty()) {
      venda.Edit();
      // The remark is appended, not replaced: "Mesa 4" closed by the login "caixa1" becomes "Mesa
      // 4 caixa1 fechou o caixa".
      venda.FieldByName("Observacao")
          .SetAsString(venda.FieldByName("Observacao").AsString() + " " + quem.Usuario + " fechou o caixa");
      venda.Post();
    }
  }
  try {
    // The file name is built from today's date and the operator, so operators closing on the same
    // day are marked separately.
    WriteValueFile(MarcadorFechamentoDoDia(QDate::currentDate(), operador).toStdString(), hoje);
  } catch (const std::exception &) {
    ShowWarning("O Windows está impedindo o sistema de gravar o arquivo de datas");
  }

  const TSomaSistema soma = SomarSistemaDoPeriodo(dm, periodo, [this](int linhas) {
    // The number of rows is not known in advance, so the bar shows activity and not a share of the
    // work. It wraps around: at 95, ten more rows give 105 % 100 = 5.
    Gauge1->setValue((Gauge1->value() + linhas) % 100);
  });
  ShowMessage("Formas de pagamento selecionadas: " + QString::number(soma.Pagamentos));
  ShowMessage("Vendas localizadas: " + QString::number(soma.Vendas));

  TFrmFechamento &fechamento = menu_.Fechamento();
  // Label14Click reads this period, so it is set before the window can be used. Mostrar takes over
  // the closing rows as they are now, which is why it follows both the selection and the summing.
  fechamento.Periodo = periodo;
  fechamento.Mostrar();
  accept();
}

// ================================================================ TFrmFechar

TFrmFechar::TFrmFechar(TFrmMenu &menu, const TMovimentoCaixa &movimento, QWidget *parent)
    : QDialog(parent), menu_(menu) {
  setObjectName("FrmFechar");
  setWindowTitle("FrmFechar");
  TADOQuery &caixa = menu.DM().TabAberturaCaixa;
  auto *raiz = new QVBoxLayout(this);
  auto *topo = new QGridLayout;
  topo->addWidget(new QLabel("Data da abertura do caixa:", this), 0, 0);
  LbDataAbertura = new QLabel(caixa.FieldByName("Data").AsDateTime().toString("dd/MM/yyyy HH:mm:ss"), this);
  LbDataAbertura->setObjectName("LbDataAbertura");
  topo->addWidget(LbDataAbertura, 0, 1);
  topo->addWidget(new QLabel("Valor da abertura:", this), 1, 0);
  LbValorAbertura = new QLabel(FormatarValor(caixa.FieldByName("Valor").AsCurrency()), this);
  LbValorAbertura->setObjectName("LbValorAbertura");
  topo->addWidget(LbValorAbertura, 1, 1);
  raiz->addLayout(topo);

  raiz->addWidget(new QLabel("Descrição do movimento:", this));
  GradePagamentos = new QTableWidget(0, 2, this);
  // The object names of the two tables differ from their member names, so a lookup by object name
  // must use "DBGrid1" and "DBGrid2".
  GradePagamentos->setObjectName("DBGrid1");
  GradePagamentos->setHorizontalHeaderLabels({"Forma Pgto.:", "Total"});
  GradePagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GradePagamentos->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  TADOQuery &temp = menu.DM().TempValores;
  for (temp.First(); !temp.Eof(); temp.Next()) {
    const int linha = GradePagamentos->rowCount();
    GradePagamentos->insertRow(linha);
    GradePagamentos->setItem(linha, 0, Celula(temp.FieldByName("Cliente").AsString(), false));
    GradePagamentos->setItem(linha, 1, Celula(FormatarValor(temp.FieldByName("Total").AsCurrency()), false));
  }
  raiz->addWidget(GradePagamentos, 1);
  raiz->addWidget(new QLabel("Sangrias", this));
  GradeSangrias = new QTableWidget(0, 2, this);
  GradeSangrias->setObjectName("DBGrid2");
  GradeSangrias->setHorizontalHeaderLabels({"FormaPGTO", "Sistema"});
  GradeSangrias->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GradeSangrias->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  raiz->addWidget(GradeSangrias, 1);
  auto *totais = new QGridLayout;
  totais->addWidget(new QLabel("Sangrias:", this), 0, 0);
  LbSangrias = new QLabel(FormatarValor(movimento.Sangrias), this);
  LbSangrias->setObjectName("LbSangrias");
  totais->addWidget(LbSangrias, 0, 1);
  totais->addWidget(new QLabel("Valor no caixa:", this), 1, 0);
  LbValorCaixa = new QLabel(FormatarValor(movimento.ValorNoCaixa), this);
  LbValorCaixa->setObjectName("LbValorCaixa");
  totais->addWidget(LbValorCaixa, 1, 1);
  raiz->addLayout(totais);
  auto *fechar = new QPushButton("Fechar", this);
  fechar->setObjectName("BtnFechar");
  connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
  raiz->addWidget(fechar);
  resize(560, 520);
}

// The withdrawals are loaded on each showing, after the base class has handled the event.
void TFrmFechar::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormActivate();
}

// Selects the day's movements into the shared FechaCaixa dataset and copies them to the table. The
// closing summary keeps rows of its own, so its grid does not follow this selection.
void TFrmFechar::FormActivate() {
  TDM1 &dm = menu_.DM();
  SelecionarMovimentosDoDia(dm, menu_.DataTrabalho());
  // Emptied first, so showing the window again does not list the same rows twice.
  GradeSangrias->setRowCount(0);
  TADOQuery &fc = dm.FechaCaixa;
  for (fc.First(); !fc.Eof(); fc.Next()) {
    const int linha = GradeSangrias->rowCount();
    GradeSangrias->insertRow(linha);
    GradeSangrias->setItem(linha, 0, Celula(fc.FieldByName("FormaPGTO").AsString(), false));
    GradeSangrias->setItem(linha, 1, Celula(FormatarValor(fc.FieldByName("Sistema").AsCurrency()), false));
  }
  // The loop ends past the last row; this puts the shared dataset back on its first one.
  fc.First();
}
