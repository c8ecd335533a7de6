// The PIX charges live at a PSP for unpaid sales ("CobrancaPix"): a charge outlives the window that made it.
#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "platform/currency.h"

class TADOConnection;

// A sale's charge as its row holds it; `Paga` once a till saw it paid and its sale's payment is still to be written.
struct TCobrancaPixGravada {
  int Venda = 0;
  int PSP = 0;  // the provider's index in the PIX settings ("PSP")
  QString TxID;
  Currency Valor;
  QString QRCode;
  QDateTime Criacao;
  bool Paga = false;
};

// Records the charge `txid` the PSP just created for sale `venda`. False, nothing written, when the sale has another
// charge recorded: a sale has one live charge at a time.
bool RegistrarCobrancaPix(TADOConnection &db, const TCobrancaPixGravada &cobranca);
// The charge recorded for sale `venda`, when there is one.
std::optional<TCobrancaPixGravada> CobrancaPixDaVenda(TADOConnection &db, int venda);
// The charge `txid` of sale `venda` found paid at its PSP: kept until the sale's payment is written.
void MarcarCobrancaPixPaga(TADOConnection &db, int venda, const QString &txid);
// The charge `txid` of sale `venda` cancelled or expired at its PSP: no longer the sale's.
void EncerrarCobrancaPix(TADOConnection &db, int venda, const QString &txid);
// Inside the payment's transaction: the sale's charge ends with its payment written.
void EncerrarCobrancaPixNaTransacao(TADOConnection &db, int venda);
