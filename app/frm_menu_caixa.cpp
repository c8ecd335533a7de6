// The till shift opening of the sale screen ("ABRIR CAIXA", Ctrl+A) and the shift's first sale.
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QPlainTextEdit>

#include "app/frm_menu.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "till/till_shift.h"

void TFrmMenu::A1Click() { Speedbutton1Click(); }

void TFrmMenu::Speedbutton1Click() {
  TADOQuery &caixa = dm_.TabAberturaCaixa;
  TADOTable &usuario = dm_.Usuario;
  if (!usuario.Active()) usuario.Open();
  // With no user row, both names stay empty strings instead of being read from a missing record.
  const QString usuarioAtual = usuario.IsEmpty() ? QString() : usuario.FieldByName("Usuario").AsString();
  const QString filialAtual = usuario.IsEmpty() ? QString() : usuario.FieldByName("Filial").AsString();

  AbrirCaixaAberto(dm_, Label7->text(), CXUnico->isChecked());
  const Currency proposta = SaldoProposto(dm_, usuarioAtual);
  // An open shift ends the whole method, so no first sale is started either.
  if (CaixaEstaAberto(caixa)) {
    ShowWarning("Você deve finalizar o movimento antes de iniciar novamente");
    return;
  }

  bool aberto = false;
  try {
    // The row is in insert state while the operator is asked for the opening value, so each
    // failure up to the post has to cancel it.
    caixa.Append();
    caixa.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
    caixa.FieldByName("Status").SetAsString("Aberto");
    caixa.FieldByName("Usuario").SetAsString(usuarioAtual);
    const QString resposta = InputBox("Valor", "Digite o valor do início do movimento", FormatarValor(proposta));
    std::optional<Currency> valor = LerValor(resposta);
    // Throwing sends an unreadable value down the same path as a database error: cancel, log,
    // short message.
    if (!valor) throw std::runtime_error("valor inválido");
    caixa.FieldByName("Valor").SetAsCurrency(*valor);
    caixa.Post();
    // Set only after the post succeeded, so the opening report is never offered for a shift that
    // was not stored.
    aberto = true;
  } catch (const std::exception &e) {
    // The failure may have come when no insert was pending, hence the state test before the
    // cancel.
    if (caixa.State() == TDataSetState::dsInsert) caixa.Cancel();
    // The box keeps its short text; the cause (a bad value, the database) goes to the log.
    MemoLog->appendPlainText("Erro ao abrir o movimento: " + QString::fromUtf8(e.what()));
    ShowError("Erro ao abrir o movimento");
  }
  // The shift is open from the post on: a printout that fails leaves it open, and says so.
  if (aberto) {
    try {
      PreencherRelatorioAbertura(*RLReport1, QDateTime::currentDateTime(), usuarioAtual,
                                 FormatarValor(caixa.FieldByName("Valor").AsCurrency()), filialAtual);
      if (Ask("Deseja imprimir a abertura?", DialogFlags::OkCancel) == DialogResult::Ok)
        ReportOutputService::Current().Print(ReportDocument::Build(*RLReport1), RLReport1->Print);
    } catch (const std::exception &e) {
      MemoLog->appendPlainText("Erro ao imprimir a abertura do movimento: " + QString::fromUtf8(e.what()));
      ShowError("O movimento foi aberto, mas a impressão da abertura falhou: " + QString::fromUtf8(e.what()));
    }
  }
  MostrarFigurasCaixa();

  // The shift's first sale, opened whatever became of the shift row.
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active()) dm_.AbrirVendaVazia();
  // Whatever was pending on the sale query is discarded, so that the append starts from browse
  // state.
  if (venda.State() != TDataSetState::dsBrowse) venda.Cancel();
  const QTime agora = QTime::currentTime();
  venda.Append();
  venda.FieldByName("QuemAtende").SetAsString(Label7->text());
  venda.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
  venda.FieldByName("HoraEntrada").SetAsString(agora.toString("HH:mm:ss"));
  // The expected exit is 40 minutes after entry. QTime wraps at midnight, so an entry at 23:30:00
  // gives 00:10:00, with no date to show the change of day.
  venda.FieldByName("PrevisaoSaida").SetAsString(agora.addSecs(40 * 60).toString("HH:mm:ss"));
  venda.FieldByName("FinanceiroLiberado").SetAsString("Sim");
  venda.FieldByName("CFOP").SetAsString("5102");
  venda.FieldByName("CFOP1").SetAsString("Venda");
  venda.FieldByName("ComercialLiberado").SetAsString("Sim");
  venda.FieldByName("Cliente").SetAsString(Memo3->toPlainText().trimmed());
  // Without a login the row filled above is thrown away and AbrirNovaVenda supplies the sale; only
  // the fields from Filial onward are then set here.
  if (!Logado()) {
    venda.Cancel();
    AbrirNovaVenda();
    if (venda.IsEmpty()) return;  // no sale of its own was opened
    // The fields below need an editable row, and the sale may have come back in browse state.
    if (venda.State() == TDataSetState::dsBrowse) venda.Edit();
  } else {
    venda.FieldByName("Vendedor").SetAsString(LbVendedor->text());
  }
  venda.FieldByName("Filial").SetAsString(Label16->text());
  venda.FieldByName("TotalGeral").SetAsCurrency(Currency());
  venda.FieldByName("FormaPGTO").SetAsString("MULTIPLO");
  // The post stores the sale before its Codigo is used for the payment rows, and the edit that
  // follows puts the row back in edit state for the steps below.
  venda.Post();
  venda.Edit();

  AutosenhaClick();
  CalcularClick();
  Desc->setText("0,00");

  const int codigo = venda.FieldByName("Codigo").AsInteger();
  TomarVendaNaTela(codigo);
  dm_.AbrirFormas();
  TADOQuery &formas = dm_.TabFormas;
  TADOQuery &pagamentos = dm_.TabPagamentos;
  if (!pagamentos.Active()) pagamentos.Open();
  // Each payment form gets a row for this sale with value zero, carrying over the form's own
  // settings; Desconsiderar is stored under the name ECF. With no forms registered, the loop adds
  // nothing.
  for (formas.First(); !formas.Eof(); formas.Next()) {
    pagamentos.Append();
    pagamentos.FieldByName("NumVenda").SetAsInteger(codigo);
    pagamentos.FieldByName("FormaPGTO").SetAsString(formas.FieldByName("FormaPGTO").AsString());
    // The payment date is set to midnight, unlike the sale's Data, which keeps the time.
    // Comparisons between the two must allow for that.
    pagamentos.FieldByName("Data").SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    pagamentos.FieldByName("Valor").SetAsCurrency(Currency());
    pagamentos.FieldByName("Tipo").SetAsString(formas.FieldByName("Tipo").AsString());
    pagamentos.FieldByName("ECF").SetAsString(formas.FieldByName("Desconsiderar").AsString());
    pagamentos.FieldByName("QtdImpresso").SetAsInteger(formas.FieldByName("QtdImpresso").AsInteger());
    pagamentos.Post();
  }
  FocarCodigo();
}
