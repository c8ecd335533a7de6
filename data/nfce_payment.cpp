// The balances a sale's NFC-e claim spent and the payment its document declares.
#include "data/nfce_payment.h"

#include <QStringList>

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"

namespace {
QString Br(const Currency &v) { return QString::fromStdString(v.FormatBR(2, false)); }
QVariant Dinheiro(const Currency &v) { return CurrencyVariant(v); }

}  // namespace

std::optional<TSaldosDaVenda> SaldosGastos(TADOConnection &db, int codigo) {
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select Cliente, Cashback, Cartao, Credito from SaldoDaNFCe where CodigoVenda =:PAR1", {codigo});
  if (q.IsEmpty()) return std::nullopt;
  TSaldosDaVenda s;
  s.Cliente = q.FieldByName("Cliente").AsInteger();
  s.Cashback = q.FieldByName("Cashback").AsCurrency();
  s.Cartao = q.FieldByName("Cartao").AsInteger();
  s.Credito = q.FieldByName("Credito").AsCurrency();
  return s;
}

namespace {
bool GastaCashback(const TSaldosDaVenda &s) { return s.Cliente != 0 && s.Cashback > Currency(); }
bool GastaCredito(const TSaldosDaVenda &s) { return s.Cartao != 0 && s.Credito > Currency(); }
// Only what `s` spends: a balance it names with nothing to take counts as none.
TSaldosDaVenda Gasto(const TSaldosDaVenda &s) {
  TSaldosDaVenda g;
  if (GastaCashback(s)) g.Cliente = s.Cliente, g.Cashback = s.Cashback;
  if (GastaCredito(s)) g.Cartao = s.Cartao, g.Credito = s.Credito;
  return g;
}
}  // namespace

QString SaldoInsuficiente(const Currency &valor, const Currency &saldo) {
  return "Valor maior que o saldo do cliente. Pagamento: " + Br(valor) + " / Saldo: " + Br(saldo);
}

QString CreditoInsuficiente(TADOConnection &db, int cartao, const Currency &valor) {
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select Valor from CartoesPDV where ID =:PAR1", {cartao});
  const Currency credito = q.IsEmpty() ? Currency() : q.FieldByName("Valor").AsCurrency();
  return "Valor maior que o crédito remanescente. Pagamento: " + Br(valor) + " / Crédito: " + Br(credito);
}

void DevolverSaldosNaTransacao(TADOConnection &db, int codigo) {
  const std::optional<TSaldosDaVenda> gastos = SaldosGastos(db, codigo);
  if (!gastos) return;
  // In place, as every booking of these balances: another till's booking meanwhile still counts.
  if (GastaCashback(*gastos))
    db.Execute("update Cli_fornec set ValorRestagar = COALESCE(ValorRestagar, 0) + :PAR1 where ID =:PAR2",
               {Dinheiro(gastos->Cashback), gastos->Cliente});
  if (GastaCredito(*gastos))
    db.Execute("update CartoesPDV set Valor = Valor + :PAR1 where ID =:PAR2", {Dinheiro(gastos->Credito), gastos->Cartao});
  db.Execute("delete from SaldoDaNFCe where CodigoVenda =:PAR1", {codigo});
}

void DevolverSaldosDaVenda(TADOConnection &db, int codigo) {
  if (db.InTransaction()) {
    DevolverSaldosNaTransacao(db, codigo);
    return;
  }
  // Nothing to give back is the common case: no transaction for it.
  if (db.ExecuteScalar("select count(*) from SaldoDaNFCe where CodigoVenda =:PAR1", {codigo}).toInt() == 0) return;
  db.BeginTrans();
  try {
    DevolverSaldosNaTransacao(db, codigo);
    db.CommitTrans();
  } catch (...) {
    if (db.InTransaction()) db.RollbackTrans();
    throw;
  }
}

QString GastarSaldosNaTransacao(TADOConnection &db, int codigo, const TSaldosDaVenda &saldos) {
  // A document built again from another payment: the first one's spending goes back in the same transaction.
  DevolverSaldosNaTransacao(db, codigo);
  if (GastaCashback(saldos) &&
      db.Execute("update Cli_fornec set ValorRestagar = COALESCE(ValorRestagar, 0) - :PAR1 where ID =:PAR2 and "
                 "round(COALESCE(ValorRestagar, 0), 4) >= :PAR1",
                 {Dinheiro(saldos.Cashback), saldos.Cliente}) == 0) {
    TADOQuery cli(&db);
    TDM1::Reopen(cli, "Select ValorRestagar from Cli_fornec where ID =:PAR1", {saldos.Cliente});
    return SaldoInsuficiente(saldos.Cashback, cli.IsEmpty() ? Currency() : cli.FieldByName("ValorRestagar").AsCurrency());
  }
  if (GastaCredito(saldos) &&
      db.Execute("update CartoesPDV set Valor = Valor - :PAR1 where ID =:PAR2 and round(Valor, 4) >= :PAR1",
                 {Dinheiro(saldos.Credito), saldos.Cartao}) == 0)
    return CreditoInsuficiente(db, saldos.Cartao, saldos.Credito);
  if (GastaCashback(saldos) || GastaCredito(saldos))
    db.Execute("insert into SaldoDaNFCe (CodigoVenda, Cliente, Cashback, Cartao, Credito) values (:PAR1, :PAR2, :PAR3, "
               ":PAR4, :PAR5)",
               {codigo, GastaCashback(saldos) ? QVariant(saldos.Cliente) : QVariant(),
                Dinheiro(GastaCashback(saldos) ? saldos.Cashback : Currency()),
                GastaCredito(saldos) ? QVariant(saldos.Cartao) : QVariant(),
                Dinheiro(GastaCredito(saldos) ? saldos.Credito : Currency())});
  return {};
}

bool SaldosJaGastosNaTransacao(TADOConnection &db, int codigo, const TSaldosDaVenda &saldos) {
  const std::optional<TSaldosDaVenda> gastos = SaldosGastos(db, codigo);
  if (!gastos) return false;
  if (Gasto(saldos) == Gasto(*gastos)) {
    db.Execute("delete from SaldoDaNFCe where CodigoVenda =:PAR1", {codigo});
    return true;
  }
  DevolverSaldosNaTransacao(db, codigo);
  return false;
}

QStringList TPagamentoDeclarado::Partes() const {
  QStringList partes;
  for (const auto &[forma, valor] : Linhas) partes << forma + " " + QString::fromStdString(valor.FormatBR(2, true));
  return partes;
}

QString TPagamentoDeclarado::Texto() const { return Partes().join(", "); }

void GuardarPagamentoDaNFCe(TADOConnection &db, int codigo, int numero) {
  if (NFCeJaEnviada(db, codigo)) return;
  db.Execute("delete from PagamentoDaNFCe where CodigoVenda =:PAR1", {codigo});
  db.Execute("insert into PagamentoDaNFCe (CodigoVenda, NumNFCE, FormaPGTO, Valor, Enviado) select NumVenda, :PAR1, "
             "FormaPGTO, Valor, 'Não' from pagamentos where NumVenda =:PAR2 and Valor > 0",
             {numero, codigo});
}

void MarcarNFCeEnviada(TADOConnection &db, int codigo) {
  db.Execute("update PagamentoDaNFCe set Enviado = 'Sim' where CodigoVenda =:PAR1 and coalesce(Enviado, '') <> 'Sim'",
             {codigo});
}

void DesmarcarNFCeEnviada(TADOConnection &db, int codigo) {
  db.Execute("update PagamentoDaNFCe set Enviado = 'Não' where CodigoVenda =:PAR1 and Enviado = 'Sim'", {codigo});
}

bool NFCeJaEnviada(TADOConnection &db, int codigo) {
  return db.ExecuteScalar("select count(*) from PagamentoDaNFCe where CodigoVenda =:PAR1 and Enviado = 'Sim'", {codigo})
             .toInt() > 0;
}

std::optional<TPagamentoDeclarado> PagamentoDeclarado(TADOConnection &db, int codigo) {
  TADOQuery q(&db);
  // The record of the number the sale holds (the payment's commit takes it away): sent, or recorded on the sale.
  TDM1::Reopen(q,
               "Select p.NumNFCE, p.FormaPGTO, p.Valor from PagamentoDaNFCe p inner join Venda v on v.Codigo = "
               "p.CodigoVenda and v.NumNFCE = p.NumNFCE where p.CodigoVenda =:PAR1 and (exists (select 1 from PagamentoDaNFCe e where "
               "e.CodigoVenda = p.CodigoVenda and e.Enviado = 'Sim') or v.Status in ('NFCE ENVIADA', 'NFCE OFFLINE') or "
               "ltrim(rtrim(coalesce(v.ChaveNFE, ''))) <> '') order by p.ID",
               {codigo});
  if (q.IsEmpty()) return std::nullopt;
  TPagamentoDeclarado d;
  d.NumNFCE = q.FieldByName("NumNFCE").AsInteger();
  for (q.First(); !q.Eof(); q.Next())
    d.Linhas.append({q.FieldByName("FormaPGTO").AsString(), q.FieldByName("Valor").AsCurrency()});
  return d;
}

std::optional<TPagamentoDeclarado> PagamentoDeclaradoQueDifere(TADOConnection &db, int codigo) {
  std::optional<TPagamentoDeclarado> declarado = PagamentoDeclarado(db, codigo);
  if (!declarado) return std::nullopt;
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select FormaPGTO, Valor from pagamentos where NumVenda =:PAR1 and Valor > 0", {codigo});
  QStringList feitos, declarados;
  for (q.First(); !q.Eof(); q.Next())
    feitos << q.FieldByName("FormaPGTO").AsString().trimmed().toUpper() + "=" +
                  QString::number(q.FieldByName("Valor").AsCurrency().Raw());
  for (const auto &[forma, valor] : declarado->Linhas)
    declarados << forma.trimmed().toUpper() + "=" + QString::number(valor.Raw());
  feitos.sort();
  declarados.sort();
  if (feitos == declarados) return std::nullopt;
  return declarado;
}

void EscreverPagamentoDeclarado(TADOConnection &db, int codigo, const TPagamentoDeclarado &declarado) {
  db.Execute("update pagamentos set Valor = 0 where NumVenda =:PAR1 and Valor <> 0", {codigo});
  for (const auto &[forma, valor] : declarado.Linhas)
    db.Execute("update pagamentos set Valor =:PAR1 where NumVenda =:PAR2 and FormaPGTO =:PAR3",
               {Dinheiro(valor), codigo, forma});
}

QString PagamentoJaDeclarado(int codigo, const TPagamentoDeclarado &declarado) {
  return "A NFC-e nº " + QString::number(declarado.NumNFCE) + " da venda " + QString::number(codigo) +
         " já declara o pagamento: " + declarado.Texto() + ". A venda é finalizada com esse pagamento.";
}

void EncerrarPagamentoDaNFCeNaTransacao(TADOConnection &db, int codigo) {
  db.Execute("delete from PagamentoDaNFCe where CodigoVenda =:PAR1", {codigo});
  db.Execute("delete from SaldoDaNFCe where CodigoVenda =:PAR1", {codigo});
}
