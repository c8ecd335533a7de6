// Rows every till draws a code for: the next code as max + 1 under the write lock, and the bank-account entry.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <cstdint>

#include "platform/currency.h"

class TADOConnection;

// The next code of a table drawn as MAX(column) + 1 (1 when it would be 1 or less). The caller's
// transaction holds the write lock (TADOConnection::BeginTransDrawCode), so two tills never draw one code.
int64_t ProximoCodigo(TADOConnection &db, const QString &tabela, const QString &coluna);

// Inserts one row through a dataset, so every text is cut to its column's width; Currency values
// (CurrencyVariant) are stored exactly.
void InserirLinha(TADOConnection &db, const QString &tabela, const QList<QPair<QString, QVariant>> &campos);

// One LancBancario entry.
struct TLancamentoBancario {
  QString Operacao;       // "Crédito" adds to the account's balance, "Débito" takes from it
  QString Especie;        // "Dinheiro", the payment form…
  QString Banco;
  QString Conta;
  QString ContaDoSaldo;   // the Conta row whose SaldoPrevisto is the balance before the entry
  QString Historico;
  Currency Valor;         // positive
};

// Writes the entry with Data and Competencia today, Codigo drawn as ProximoCodigo, SaldoAnterior the
// named account's SaldoPrevisto (0 when there is none) and SaldoAtual that balance after the entry.
// The account row itself is not changed. Runs inside the caller's write transaction; the code drawn.
int64_t LancarBancario(TADOConnection &db, const TLancamentoBancario &lancamento);
