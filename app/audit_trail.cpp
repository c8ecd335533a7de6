// The audit lines and their writers.
#include "app/audit_trail.h"

#include <QDateTime>

#include "platform/currency.h"
#include "platform/db/dataset.h"
#include "platform/text_format.h"

namespace {
// Builds the Portuguese audit sentences and appends them, stamped with the current time, to a
// dataset the caller supplies. The text functions only join strings, starting from one of two
// prefixes whose helpers differ in the case of their first letter alone; the two Inserir functions
// do the writing, so a caller first makes a line and then passes it on. Neither writer closes the
// dataset, which stays open for the next line.
QString Usuario(const QString &quem) { return QStringLiteral("O USUÁRIO: ") + quem; }
QString usuario(const QString &quem) { return QStringLiteral("O usuário ") + quem; }
}  // namespace

QString HistLogin(const QString &vendedor) { return Usuario(vendedor) + " EFETUOU LOGIN"; }

QString HistCaixaInconsistente(const QString &operador) {
  return Usuario(operador) + " Efetuou uma tentativa de abertura do sistema com o Caixa inconsistente.";
}

QString HistCaixaJaAberto(const QString &operador, const QString &usuarioCaixa, const QString &dataCaixa) {
  return Usuario(operador) + " abriu o programa com o Caixa já aberto. " + "Encontrado caixa aberto: " +
         usuarioCaixa + " - data: " + dataCaixa;
}

QString HistSalvouVendaNum(const QString &operador, const QString &numVenda) {
  return Usuario(operador) + " SALVOU A VENDA NÚM.: " + numVenda;
}

QString HistSalvouVenda(const QString &operador) { return Usuario(operador) + " SALVOU UMA VENDA"; }

QString MovLimpouItens(const QString &operador, const QString &numVenda) {
  return usuario(operador) + " limpou os itens da comanda: " + numVenda;
}

// The total is written with two decimals, so 7.5 gets a trailing zero.
QString MovExcluiuComanda(const QString &operador, const QString &numVenda, const Currency &total) {
  return usuario(operador) + " excluiu a comanda: " + numVenda + " Valor da comanda: " +
         QString::fromStdString(FormatFloat("0.00", total));
}

void InserirHistorico(TADOQuery &historico, const QString &linha) {
  if (!historico.Active()) historico.Open();
  historico.Append();
  historico.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
  historico.FieldByName("Historico").SetAsString(linha);
  historico.Post();
}

void InserirMovimento(TADOQuery &movimento, const QString &linha, const QString &usuario) {
  if (!movimento.Active()) movimento.Open();
  movimento.Append();
  movimento.FieldByName("data").SetAsDateTime(QDateTime::currentDateTime());
  movimento.FieldByName("movimento").SetAsString(linha);
  // The name is left out when empty, and also when this dataset has no such column, so one writer
  // serves tables with and without it.
  if (!usuario.isEmpty() && movimento.HasField("usuario")) movimento.FieldByName("usuario").SetAsString(usuario);
  movimento.Post();
}
