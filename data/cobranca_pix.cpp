// The PIX charges recorded with their sales.
#include "data/cobranca_pix.h"

#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"

// Keeps a sale's PIX charge in one CobrancaPix row from creation to payment. The row starts as
// ATIVA, may be flagged PAGA, and is deleted when the charge ends or the payment is written. The
// affected-row count of the guarded insert tells the caller whether its charge was recorded.
bool RegistrarCobrancaPix(TADOConnection &db, const TCobrancaPixGravada &c) {
  // One statement: the sale's key refuses a second charge, whichever till or window asks.
  return db.Execute("insert into CobrancaPix (CodigoVenda, PSP, TxID, Valor, QRCode, Criacao, Situacao) select :PAR1, "
                    ":PAR2, :PAR3, :PAR4, :PAR5, :PAR6, 'ATIVA' where not exists (select 1 from CobrancaPix where "
                    "CodigoVenda = :PAR1)",
                    {c.Venda, c.PSP, c.TxID, CurrencyVariant(c.Valor), c.QRCode,
                     c.Criacao.isValid() ? c.Criacao : QDateTime::currentDateTime()}) > 0;
}

std::optional<TCobrancaPixGravada> CobrancaPixDaVenda(TADOConnection &db, int venda) {
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select PSP, TxID, Valor, QRCode, Criacao, Situacao from CobrancaPix where CodigoVenda =:PAR1",
               {venda});
  if (q.IsEmpty()) return std::nullopt;
  TCobrancaPixGravada c;
  c.Venda = venda;
  c.PSP = q.FieldByName("PSP").AsInteger();
  c.TxID = q.FieldByName("TxID").AsString();
  c.Valor = q.FieldByName("Valor").AsCurrency();
  c.QRCode = q.FieldByName("QRCode").AsString();
  c.Criacao = q.FieldByName("Criacao").Value().toDateTime();
  // Any Situacao other than PAGA reads as unpaid.
  c.Paga = q.FieldByName("Situacao").AsString() == "PAGA";
  return c;
}

// Matching TxID as well as the sale keeps a late answer about an earlier charge from marking a
// newer one.
void MarcarCobrancaPixPaga(TADOConnection &db, int venda, const QString &txid) {
  db.Execute("update CobrancaPix set Situacao = 'PAGA' where CodigoVenda =:PAR1 and TxID =:PAR2", {venda, txid});
}

void EncerrarCobrancaPix(TADOConnection &db, int venda, const QString &txid) {
  db.Execute("delete from CobrancaPix where CodigoVenda =:PAR1 and TxID =:PAR2", {venda, txid});
}

// Deletes by sale alone, whatever the TxID. It opens no transaction itself, so the caller's
// rollback brings the row back.
void EncerrarCobrancaPixNaTransacao(TADOConnection &db, int venda) {
  db.Execute("delete from CobrancaPix where CodigoVenda =:PAR1", {venda});
}
