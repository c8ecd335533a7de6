// The balances a sale's NFC-e claim spent and the payment its document declares.
#include "data/nfce_payment.h"

#include <QStringList>

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"

namespace {
// Records the payment a sale's NFC-e declares in PagamentoDaNFCe, and takes the cashback and card
// credit it spends, noting them in SaldoDaNFCe. ReivindicarPagamentoNaTransacao makes this claim;
// once MarcarNFCeEnviada has marked it sent, a new claim changes nothing. Afterwards the records
// are either dropped with the balances left spent, or dropped with the balances given back.
// Functions ending in NaTransacao neither begin nor commit: the caller holds one transaction
// around them and rolls it back when a refusal text is returned.
QString Br(const Currency &v) { return QString::fromStdString(v.FormatBR(2, false)); }
QVariant Dinheiro(const Currency &v) { return CurrencyVariant(v); }

}  // namespace

// No value means that no claim has noted a spending for the sale, so there is nothing to give
// back.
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
// A balance counts as spent only with both an owner and an amount above zero. The updates, the
// texts and the comparisons all rest on these two tests, so they agree on what was taken.
bool GastaCashback(const TSaldosDaVenda &s) { return s.Cliente != 0 && s.Cashback > Currency(); }
bool GastaCredito(const TSaldosDaVenda &s) { return s.Cartao != 0 && s.Credito > Currency(); }
// Only what `s` spends: a balance it names with nothing to take counts as none.
TSaldosDaVenda Gasto(const TSaldosDaVenda &s) {
  // Dropping the idle half lets two spendings be compared directly: customer 7 with cashback 0
  // comes out equal to no spending at all.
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
  // Read after the refusal, only for the message; a card that does not exist shows a credit of
  // zero.
  const Currency credito = q.IsEmpty() ? Currency() : q.FieldByName("Valor").AsCurrency();
  return "Valor maior que o crédito remanescente. Pagamento: " + Br(valor) + " / Crédito: " + Br(credito);
}

// Adds what the sale's claim took back to the customer and the card. A null ValorRestagar is
// treated as zero, because null plus an amount would stay null.
void DevolverSaldosNaTransacao(TADOConnection &db, int codigo) {
  const std::optional<TSaldosDaVenda> gastos = SaldosGastos(db, codigo);
  if (!gastos) return;
  // In place, as every booking of these balances: another till's booking meanwhile still counts.
  if (GastaCashback(*gastos))
    db.Execute("update Cli_fornec set ValorRestagar = COALESCE(ValorRestagar, 0) + :PAR1 where ID =:PAR2",
               {Dinheiro(gastos->Cashback), gastos->Cliente});
  if (GastaCredito(*gastos))
    db.Execute("update CartoesPDV set Valor = Valor + :PAR1 where ID =:PAR2", {Dinheiro(gastos->Credito), gastos->Cartao});
  // Removing the note along with the refund keeps a second call from giving the same amounts back
  // again.
  db.Execute("delete from SaldoDaNFCe where CodigoVenda =:PAR1", {codigo});
}

QString TextoDosSaldos(TADOConnection &db, const TSaldosDaVenda &saldos) {
  QStringList partes;
  if (GastaCashback(saldos))
    partes << "CASHBACK " + Br(saldos.Cashback) + " ao cliente " + QString::number(saldos.Cliente);
  if (GastaCredito(saldos)) {
    // The message shows the card's number, or its ID when the number is empty or the card is not
    // found.
    const QString numero =
        db.ExecuteScalar("select NumeroCartao from CartoesPDV where ID =:PAR1", {saldos.Cartao}).toString();
    partes << "CRÉDITO " + Br(saldos.Credito) + " ao cartão " + (numero.isEmpty() ? QString::number(saldos.Cartao) : numero);
  }
  return partes.join(", ");
}

// Returns an empty text when all was taken, else the refusal. A refusal can come after the earlier
// refund, or after the cashback was already taken when the credit falls short; only the caller's
// rollback undoes those steps.
QString GastarSaldosNaTransacao(TADOConnection &db, int codigo, const TSaldosDaVenda &saldos) {
  // A document built again from another payment: the first one's spending goes back in the same transaction.
  DevolverSaldosNaTransacao(db, codigo);
  // Test and subtraction are one statement, so two tills cannot both spend the same balance. Zero
  // rows changed means too little balance or no such customer: with 20 left, a cashback of 25
  // changes nothing and is refused. Rounding to four places keeps a stored 9.99999999 from failing
  // against 10.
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
  // A spending of nothing leaves no note. When only one balance is spent, the other side is stored
  // with a null owner and a zero amount.
  if (GastaCashback(saldos) || GastaCredito(saldos))
    db.Execute("insert into SaldoDaNFCe (CodigoVenda, Cliente, Cashback, Cartao, Credito) values (:PAR1, :PAR2, :PAR3, "
               ":PAR4, :PAR5)",
               {codigo, GastaCashback(saldos) ? QVariant(saldos.Cliente) : QVariant(),
                Dinheiro(GastaCashback(saldos) ? saldos.Cashback : Currency()),
                GastaCredito(saldos) ? QVariant(saldos.Cartao) : QVariant(),
                Dinheiro(GastaCredito(saldos) ? saldos.Credito : Currency())});
  return {};
}

// True means the claim already took exactly these balances, so the caller must not take them
// again. False means nothing stands taken any more, and the caller has to take them itself. After
// a claim of 10, a payment of 10 gives true; one of 15 returns the 10 and gives false.
bool SaldosJaGastosNaTransacao(TADOConnection &db, int codigo, const TSaldosDaVenda &saldos) {
  const std::optional<TSaldosDaVenda> gastos = SaldosGastos(db, codigo);
  if (!gastos) return false;
  if (Gasto(saldos) == Gasto(*gastos)) {
    // Only the note goes; the amounts stay spent and now belong to the payment.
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

// Forms equal but for case and outer blanks share one entry, which keeps the first spelling: "Pix"
// 10 and then "PIX" 5 give "Pix" 15.
void TPagamentoDeclarado::Somar(const QString &forma, const Currency &valor) {
  for (auto &[f, v] : Linhas)
    if (f.trimmed().compare(forma.trimmed(), Qt::CaseInsensitive) == 0) {
      v += valor;
      return;
    }
  Linhas.append({forma, valor});
}

// Builds the declared payment from the sale's rows so that it reaches at least the total. Amounts
// above the total are kept, not cut.
TPagamentoDeclarado DeclararPagamento(const QList<TLinhaDePagamento> &linhas, const Currency &total,
                                      const QString &formaDaVenda, const QString &formaDinheiro) {
  TPagamentoDeclarado d;
  if (linhas.size() <= 1) {
    // The one row, or the sale's own form, names the one entry; short of the total it is raised to it.
    QString forma = linhas.isEmpty() ? formaDaVenda.trimmed() : linhas.front().Forma;
    // With neither a row nor a form on the sale to name it, the entry is declared as cash.
    if (forma.isEmpty()) forma = formaDinheiro;
    const Currency valor = linhas.isEmpty() ? Currency() : linhas.front().Valor;
    // For a total of 50, a single row of 40 is declared as 50 under its own form, while a row of
    // 60 stays 60.
    d.Somar(forma, valor < total ? total : valor);
    return d;
  }
  Currency soma;
  for (const TLinhaDePagamento &l : linhas) {
    d.Somar(l.Forma, l.Valor);
    soma += l.Valor;
  }
  // With several rows the shortfall goes to cash, joining a cash entry if there is one: DINHEIRO
  // 20 and PIX 20 for a total of 50 become DINHEIRO 30 and PIX 20.
  if (soma < total) d.Somar(formaDinheiro, total - soma);
  return d;
}

// The name is returned as stored, not trimmed or upper-cased, so it still equals the name in the
// payment row. The first match wins, and the plain word serves when there is none.
QString FormaDinheiro(const QStringList &formas) {
  for (const QString &forma : formas)
    if (forma.trimmed().toUpper().startsWith("DINHEIRO")) return forma;
  return QStringLiteral("DINHEIRO");
}

// Rows with a zero value are read too, since only their names matter here.
QString FormaDinheiro(TADOConnection &db, int codigo) {
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select FormaPGTO from pagamentos where NumVenda =:PAR1 order by ID", {codigo});
  QStringList formas;
  for (q.First(); !q.Eof(); q.Next()) formas << q.FieldByName("FormaPGTO").AsString();
  return FormaDinheiro(formas);
}

// An empty result covers three cases: the claim was recorded, the number was already sent, or the
// sale does not exist. `registrado` is filled only in the first, so a caller that needs the
// declared payment must not rely on the empty text alone.
QString ReivindicarPagamentoNaTransacao(TADOConnection &db, int codigo, int cartao,
                                        const std::optional<TPagamentoDeclarado> &declarado,
                                        TPagamentoDeclarado *registrado) {
  // The authority may hold the number's document: what it declares and what its claim took stay.
  if (NFCeJaEnviada(db, codigo)) return {};
  TADOQuery v(&db);
  TDM1::Reopen(v, "Select TotalGeral, FormaPGTO, NumNFCE, CodCli, Cliente from Venda where Codigo =:PAR1", {codigo});
  if (v.IsEmpty()) return {};
  // Every payment row of the sale, read once: the ones above zero as the builder reads them, and each form's name and
  // code.
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select FormaPGTO, Valor, ECF from pagamentos where NumVenda =:PAR1 order by ID", {codigo});
  QList<TLinhaDePagamento> todas, linhas;
  QStringList formas;
  for (q.First(); !q.Eof(); q.Next()) {
    // Rows and total are rounded to cents in the same way before they are compared: 10.005 counts
    // as 10.01 on either side and leaves no false shortfall.
    const TLinhaDePagamento l{q.FieldByName("FormaPGTO").AsString(),
                              q.FieldByName("Valor").AsCurrency().Round(2, RoundingMode::RoundHalfUp),
                              q.FieldByName("ECF").AsString()};
    todas << l;
    formas << l.Forma;
    if (l.Valor > Currency()) linhas << l;
  }
  const QString formaDinheiro = FormaDinheiro(formas);
  // The pointer refers into `todas`, which must not change while a result is in use. Zero rows are
  // searched too, so a form is found even when nothing was paid with it.
  auto daVenda = [&todas](const QString &forma) -> const TLinhaDePagamento * {
    for (const TLinhaDePagamento &l : todas)
      if (l.Forma.trimmed().compare(forma.trimmed(), Qt::CaseInsensitive) == 0) return &l;
    return nullptr;
  };
  // A declaration passed in is used as it stands, without topping it up to the total.
  TPagamentoDeclarado d = declarado ? *declarado
                                    : DeclararPagamento(linhas,
                                                        v.FieldByName("TotalGeral").AsCurrency().Round(
                                                            2, RoundingMode::RoundHalfUp),
                                                        v.FieldByName("FormaPGTO").AsString(), formaDinheiro);
  d.NumNFCE = v.FieldByName("NumNFCE").AsInteger();
  // In the names the sale's rows hold, which its F9 writes; the balances the document declares by each form's code.
  TSaldosDaVenda saldos;
  for (auto &[forma, valor] : d.Linhas) {
    const TLinhaDePagamento *l = daVenda(forma);
    // A form without a payment row, such as cash added for a shortfall, keeps its name and touches
    // no balance.
    if (!l) continue;
    // EscreverPagamentoDeclarado later finds the rows by an exact name, so the row's own spelling
    // replaces the declared one.
    forma = l->Forma;
    if (l->ECF == "19") saldos.Cashback += valor;
    if (l->ECF == "9") saldos.Credito += valor;
  }
  // The customer whose cashback is spent, as the payment window finds it: by its code, else by its name.
  auto cliente = [&] {
    // A positive code decides alone: if no customer has it the result is 0, and the name is not
    // tried.
    if (const int codCli = v.FieldByName("CodCli").AsInteger(); codCli > 0)
      return db.ExecuteScalar("select ID from Cli_fornec where ID =:PAR1", {codCli}).toInt();
    return db.ExecuteScalar("select ID from Cli_fornec where Nome =:PAR1 order by ID", {v.FieldByName("Cliente").AsString()})
        .toInt();
  };
  // Read before any spending, because GastarSaldosNaTransacao refunds the earlier claim and
  // deletes its note.
  const std::optional<TSaldosDaVenda> antes = SaldosGastos(db, codigo);
  if (saldos.Cashback > Currency()) {
    saldos.Cliente = cliente();
    if (saldos.Cliente == 0) return SaldoInsuficiente(saldos.Cashback, Currency());
  }
  if (saldos.Credito > Currency()) {
    // The card looked up by the payment, else the one an earlier claim spent, else the customer's only card.
    saldos.Cartao = cartao;
    if (saldos.Cartao == 0 && antes) saldos.Cartao = antes->Cartao;
    if (saldos.Cartao == 0) {
      TADOQuery c(&db);
      TDM1::Reopen(c, "Select ID from CartoesPDV where IDCliente =:PAR1", {cliente()});
      // With two or more cards the choice would be a guess, so the card stays 0 and the claim is
      // refused below.
      if (c.RecordCount() == 1) saldos.Cartao = c.FieldByName("ID").AsInteger();
    }
    if (saldos.Cartao == 0) return QStringLiteral("Essa forma de pagamento não aceita inclusões fora do cartão pré pago");
  }
  // Taken once: a claim again over what the earlier claim took takes nothing more.
  if (antes ? !(Gasto(*antes) == Gasto(saldos)) : Gasto(saldos) != TSaldosDaVenda{})
    if (QString recusa = GastarSaldosNaTransacao(db, codigo, saldos); !recusa.isEmpty()) return recusa;
  // A new claim replaces the old record whole, even when the balances are unchanged, as forms and
  // values may differ.
  db.Execute("delete from PagamentoDaNFCe where CodigoVenda =:PAR1", {codigo});
  // Its rows in one statement: the claim is on the payment's path.
  QStringList valores;
  // The sale and the number are shared by every row as PAR1 and PAR2, so the first entry uses PAR3
  // and PAR4 and the second PAR5 and PAR6.
  QVariantList params = {codigo, d.NumNFCE};
  for (const auto &[forma, valor] : d.Linhas) {
    // The two numbers come from the list's current size, so the text must be built before the
    // entry's values are added.
    valores << QString("(:PAR1, :PAR2, :PAR%1, :PAR%2, 'Não')").arg(params.size() + 1).arg(params.size() + 2);
    params << forma << Dinheiro(valor);
  }
  // Without entries the statement would end at "values" and fail.
  if (!valores.isEmpty())
    db.Execute("insert into PagamentoDaNFCe (CodigoVenda, NumNFCE, FormaPGTO, Valor, Enviado) values " +
                   valores.join(", "),
               params);
  if (registrado) *registrado = d;
  return {};
}

// Rows already marked are left out of the updates, and a null mark counts as not sent. Of the
// documents, only those under the sale's present number are marked; ones built under an earlier
// number keep their state.
void MarcarNFCeEnviada(TADOConnection &db, int codigo) {
  db.Execute("update PagamentoDaNFCe set Enviado = 'Sim' where CodigoVenda =:PAR1 and coalesce(Enviado, '') <> 'Sim'",
             {codigo});
  db.Execute("update DocumentoNFCe set Enviado = 'Sim' where CodigoVenda =:PAR1 and NumNFCE = (select NumNFCE from "
             "Venda where Codigo =:PAR1) and coalesce(Enviado, '') <> 'Sim'",
             {codigo});
}

// Clears the mark on all of the sale's documents, whatever their number, so a later claim can
// replace the payment again.
void DesmarcarNFCeEnviada(TADOConnection &db, int codigo) {
  db.Execute("update PagamentoDaNFCe set Enviado = 'Não' where CodigoVenda =:PAR1 and Enviado = 'Sim'", {codigo});
  db.Execute("update DocumentoNFCe set Enviado = 'Não' where CodigoVenda =:PAR1 and Enviado = 'Sim'", {codigo});
}

// Either mark is enough. A sent payment record counts whatever its number, while a sent document
// counts only under the number the sale holds now.
bool NFCeJaEnviada(TADOConnection &db, int codigo) {
  return db.ExecuteScalar("select case when exists (select 1 from PagamentoDaNFCe where CodigoVenda =:PAR1 and Enviado "
                          "= 'Sim') or exists (select 1 from DocumentoNFCe d inner join Venda v on v.Codigo = "
                          "d.CodigoVenda and v.NumNFCE = d.NumNFCE where d.CodigoVenda =:PAR1 and d.Enviado = 'Sim') "
                          "then 1 else 0 end",
                          {codigo})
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
  // The join admits only rows with the sale's own number, so the first row's number holds for all
  // of them.
  d.NumNFCE = q.FieldByName("NumNFCE").AsInteger();
  for (q.First(); !q.Eof(); q.Next())
    d.Linhas.append({q.FieldByName("FormaPGTO").AsString(), q.FieldByName("Valor").AsCurrency()});
  return d;
}

// No value comes back both when nothing is declared and when the sale's rows already agree, so a
// result always means there is something to rewrite.
std::optional<TPagamentoDeclarado> PagamentoDeclaradoQueDifere(TADOConnection &db, int codigo) {
  std::optional<TPagamentoDeclarado> declarado = PagamentoDeclarado(db, codigo);
  if (!declarado || !LinhasDiferemDoDeclarado(db, codigo, *declarado)) return std::nullopt;
  return declarado;
}

// Each side becomes a sorted list of form and raw amount, so row order, case and outer blanks do
// not matter, but the split does: PIX 30 differs from two PIX rows of 15.
bool LinhasDiferemDoDeclarado(TADOConnection &db, int codigo, const TPagamentoDeclarado &declarado) {
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select FormaPGTO, Valor from pagamentos where NumVenda =:PAR1 and Valor > 0", {codigo});
  QStringList feitos, declarados;
  for (q.First(); !q.Eof(); q.Next())
    feitos << q.FieldByName("FormaPGTO").AsString().trimmed().toUpper() + "=" +
                  QString::number(q.FieldByName("Valor").AsCurrency().Raw());
  for (const auto &[forma, valor] : declarado.Linhas)
    declarados << forma.trimmed().toUpper() + "=" + QString::number(valor.Raw());
  feitos.sort();
  declarados.sort();
  return feitos != declarados;
}

void EscreverPagamentoDeclarado(TADOConnection &db, int codigo, const TPagamentoDeclarado &declarado) {
  // Clearing first removes forms the document does not declare: DINHEIRO 20 and PIX 30 with PIX 50
  // declared end as 0 and 50.
  db.Execute("update pagamentos set Valor = 0 where NumVenda =:PAR1 and Valor <> 0", {codigo});
  for (const auto &[forma, valor] : declarado.Linhas)
    db.Execute("update pagamentos set Valor =:PAR1 where NumVenda =:PAR2 and FormaPGTO =:PAR3",
               {Dinheiro(valor), codigo, forma});
}

QString PagamentoJaDeclarado(int codigo, const TPagamentoDeclarado &declarado) {
  return "A NFC-e nº " + QString::number(declarado.NumNFCE) + " da venda " + QString::number(codigo) +
         " já declara o pagamento: " + declarado.Texto() + ". A venda é finalizada com esse pagamento.";
}

// Drops both records without a refund, so the balances stay spent;
// DevolverSaldosDoDocumentoNaTransacao is the way that returns them.
void EncerrarPagamentoDaNFCeNaTransacao(TADOConnection &db, int codigo) {
  db.Execute("delete from PagamentoDaNFCe where CodigoVenda =:PAR1", {codigo});
  db.Execute("delete from SaldoDaNFCe where CodigoVenda =:PAR1", {codigo});
}

QString DevolverSaldosDoDocumentoNaTransacao(TADOConnection &db, int codigo) {
  const std::optional<TSaldosDaVenda> gastos = SaldosGastos(db, codigo);
  // The text has to be made before the refund, which deletes the note, though `gastos` itself is a
  // copy. It stays empty when no spending was noted.
  const QString texto = gastos ? TextoDosSaldos(db, *gastos) : QString();
  DevolverSaldosNaTransacao(db, codigo);
  db.Execute("delete from PagamentoDaNFCe where CodigoVenda =:PAR1", {codigo});
  return texto;
}
