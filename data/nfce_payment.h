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
// "CASHBACK 6,00 ao cliente 3, CRÉDITO 8,00 ao cartão 555": what DevolverSaldosNaTransacao would give back now.
QString TextoDosSaldos(TADOConnection &db, const TSaldosDaVenda &saldos);
// In the payment's transaction: true when the sale's claim spent exactly `saldos`, which the payment then debits no
// more; otherwise what the claim spent goes back and the payment debits as any other (false). The record goes.
bool SaldosJaGastosNaTransacao(TADOConnection &db, int codigo, const TSaldosDaVenda &saldos);

// The payment an NFC-e declares: the forms and amounts of its detPag, in the shop's form names.
struct TPagamentoDeclarado {
  int NumNFCE = 0;
  QList<QPair<QString, Currency>> Linhas;
  QStringList Partes() const;  // {"DINHEIRO 50,00", "CASHBACK 6,00"}
  QString Texto() const;       // "DINHEIRO 50,00, CASHBACK 6,00"
  // `valor` added to the line of `forma` (its name compared without case or edge spaces), or a line of its own.
  void Somar(const QString &forma, const Currency &valor);
};

// A payment row of a sale as the NFC-e builder reads it (the shop's form name, its amount and code).
struct TLinhaDePagamento {
  QString Forma;
  Currency Valor;
  QString ECF;  // the form's code: "19" cashback, "9" prepaid credit
};

// The payment an NFC-e of `total` built from `linhas` declares, by the builder's own rules, in the shop's form names:
// a single row (or none: `formaDaVenda`) is raised to the total and keeps its form; several rows short of the total
// get a cash row (`formaDinheiro`) of the difference; rows of one form are one line. Above the total the difference
// is the document's vTroco.
TPagamentoDeclarado DeclararPagamento(const QList<TLinhaDePagamento> &linhas, const Currency &total,
                                      const QString &formaDaVenda, const QString &formaDinheiro);
// The shop's name of the cash form: the first of `formas` (a sale's rows, in their order) that is cash, else
// "DINHEIRO".
QString FormaDinheiro(const QStringList &formas);
// The same among sale `codigo`'s payment rows.
QString FormaDinheiro(TADOConnection &db, int codigo);

// The claim of sale `codigo`'s NFC-e, inside the transaction that claims its number (and again in the write that
// records the built document, `declarado` then being what the builder declared), under the write lock, for a sale
// whose payment is not written: the payment the document declares (the sale's rows by the builder's rules over the
// sale's total, when not given) is recorded, and the balances it declares are taken in place of what an earlier
// claim took: the cashback of the sale's customer, the prepaid credit of card `cartao` (0: the card an earlier claim
// spent, else the customer's only card). A number the authority may hold keeps its record and what it took. Empty
// when the balances cover it; otherwise the cashier's refusal, and the caller rolls back.
// `registrado`, when given, receives the payment recorded.
QString ReivindicarPagamentoNaTransacao(TADOConnection &db, int codigo, int cartao,
                                        const std::optional<TPagamentoDeclarado> &declarado = std::nullopt,
                                        TPagamentoDeclarado *registrado = nullptr);
// Written before a send: from here on the authority may hold the document. The mark is kept with the number's kept
// documents too, so that it outlives the payment.
void MarcarNFCeEnviada(TADOConnection &db, int codigo);
// The authority said it holds no document of the sale's number: a changed payment may build it anew.
void DesmarcarNFCeEnviada(TADOConnection &db, int codigo);
// Whether sale `codigo`'s document may have reached the authority (sent, its answer maybe not recorded), paid or not.
bool NFCeJaEnviada(TADOConnection &db, int codigo);
// The payment sale `codigo`'s NFC-e declares once the authority may hold that document (sent to it, answered,
// recorded, or issued in contingency); nullopt otherwise. The payment's commit ends the record.
std::optional<TPagamentoDeclarado> PagamentoDeclarado(TADOConnection &db, int codigo);
// The payment sale `codigo`'s NFC-e declares, as PagamentoDeclarado, when its payment rows are other than those;
// nullopt when nothing is declared or the rows are the declared ones.
std::optional<TPagamentoDeclarado> PagamentoDeclaradoQueDifere(TADOConnection &db, int codigo);
// Whether sale `codigo`'s payment rows above zero are other than `declarado`'s.
bool LinhasDiferemDoDeclarado(TADOConnection &db, int codigo, const TPagamentoDeclarado &declarado);
// The sale's payment rows written back as `declarado` declares them, inside the caller's transaction.
void EscreverPagamentoDeclarado(TADOConnection &db, int codigo, const TPagamentoDeclarado &declarado);
// "A NFC-e nº M da venda N já declara o pagamento: DINHEIRO 50,00. A venda é finalizada com esse pagamento."
QString PagamentoJaDeclarado(int codigo, const TPagamentoDeclarado &declarado);
// In the payment's transaction: the sale is paid, its records go (the mark that its number was sent stays with the
// kept documents).
void EncerrarPagamentoDaNFCeNaTransacao(TADOConnection &db, int codigo);
// In the transaction that ends the document of a sale never paid (its cancellation): what its claim took goes back
// and its record goes. What was given back, as TextoDosSaldos tells it; empty when nothing.
QString DevolverSaldosDoDocumentoNaTransacao(TADOConnection &db, int codigo);
