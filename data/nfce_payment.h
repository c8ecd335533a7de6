// The payment behind a sale's NFC-e, kept in the shop database for every till: the balances its number's claim spent
// ("SaldoDaNFCe") and the payment rows its document was built from ("PagamentoDaNFCe").
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/currency.h"

class TADOConnection;

// What a payment spends of a customer's balances: the cashback of a customer and the credit of a prepaid card.
struct TSaldosDaVenda {
  int Cliente = 0;  // Cli_fornec.ID whose cashback is spent; 0: none
  Currency Cashback;
  int Cartao = 0;  // CartoesPDV.ID whose credit is spent; 0: none
  Currency Credito;
  bool operator==(const TSaldosDaVenda &) const = default;
};

// "Valor maior que o saldo do cliente. Pagamento: X / Saldo: Y"
QString SaldoInsuficiente(const Currency &valor, const Currency &saldo);
// "Valor maior que o crédito remanescente. Pagamento: X / Crédito: Y", the credit as card `cartao`'s row holds it now.
QString CreditoInsuficiente(TADOConnection &db, int cartao, const Currency &valor);

// What sale `codigo`'s NFC-e claim spent and its payment has not taken over yet; nullopt when nothing.
std::optional<TSaldosDaVenda> SaldosGastos(TADOConnection &db, int codigo);
// Inside the transaction that claims sale `codigo`'s NFC-e number, under the write lock: what an earlier claim of the
// sale spent goes back, then `saldos` are spent and recorded, each debit naming the balance it needs. Empty when the
// balances cover it; otherwise the cashier's refusal, told with the balance as it stands, and the caller rolls back.
QString GastarSaldosNaTransacao(TADOConnection &db, int codigo, const TSaldosDaVenda &saldos);
// What sale `codigo`'s claim spent goes back to its balances, inside the caller's transaction (none recorded: nothing).
void DevolverSaldosNaTransacao(TADOConnection &db, int codigo);
// The same in a transaction of its own; a sale whose document was never built spends nothing.
void DevolverSaldosDaVenda(TADOConnection &db, int codigo);
// In the payment's transaction: true when the sale's claim spent exactly `saldos`, which the payment then debits no
// more; otherwise what the claim spent goes back and the payment debits as any other (false). The record goes.
bool SaldosJaGastosNaTransacao(TADOConnection &db, int codigo, const TSaldosDaVenda &saldos);

// The payment an NFC-e declares: its forms and amounts as the sale's payment rows held them when it was built.
struct TPagamentoDeclarado {
  int NumNFCE = 0;
  QList<QPair<QString, Currency>> Linhas;
  QStringList Partes() const;  // {"DINHEIRO 50,00", "CASHBACK 6,00"}
  QString Texto() const;       // "DINHEIRO 50,00, CASHBACK 6,00"
};

// In the write that records sale `codigo`'s document `numero`: its payment rows (above zero) are what the document
// declares. A document already sent keeps the record of the one sent: the authority may hold that one.
void GuardarPagamentoDaNFCe(TADOConnection &db, int codigo, int numero);
// Written before a send: from here on the authority may hold the document.
void MarcarNFCeEnviada(TADOConnection &db, int codigo);
// The authority said it holds no document of the sale's number: a changed payment may build it anew.
void DesmarcarNFCeEnviada(TADOConnection &db, int codigo);
// Whether sale `codigo`'s document may have reached the authority (sent, its answer maybe not recorded).
bool NFCeJaEnviada(TADOConnection &db, int codigo);
// The payment sale `codigo`'s NFC-e declares once the authority may hold that document (sent to it, answered,
// recorded, or issued in contingency); nullopt otherwise. The payment's commit ends the record.
std::optional<TPagamentoDeclarado> PagamentoDeclarado(TADOConnection &db, int codigo);
// The payment sale `codigo`'s NFC-e declares, as PagamentoDeclarado, when its payment rows are other than those;
// nullopt when nothing is declared or the rows are the declared ones.
std::optional<TPagamentoDeclarado> PagamentoDeclaradoQueDifere(TADOConnection &db, int codigo);
// The sale's payment rows written back as `declarado` declares them, inside the caller's transaction.
void EscreverPagamentoDeclarado(TADOConnection &db, int codigo, const TPagamentoDeclarado &declarado);
// "A NFC-e nº M da venda N já declara o pagamento: DINHEIRO 50,00. A venda é finalizada com esse pagamento."
QString PagamentoJaDeclarado(int codigo, const TPagamentoDeclarado &declarado);
// In the payment's transaction: the sale is paid, its records go.
void EncerrarPagamentoDaNFCeNaTransacao(TADOConnection &db, int codigo);
