// The hand-overs of a sale to the NFC-e issuing and to the PIX charge, registered by those windows when they exist.
#pragma once

#include <QString>
#include <functional>

#include "platform/currency.h"
#include "platform/exception.h"

// Raised by the NFC-e issuing over a sale that is no longer the one it read (received, cancelled or deleted by
// another till, or in another till's hands): nothing of its NFC-e was claimed, sent or recorded, and the cashier was
// told why.
class EEmissaoRecusada : public Exception {
 public:
  using Exception::Exception;
};

class TADOConnection;

// The NFC-e issuing of the data module's current sale.
class NFCeHandOver {
 public:
  virtual ~NFCeHandOver();
  // Reloads the sale and its items and fills what the document needs; raises on failure.
  virtual void Preparar() = 0;
  // Creates the fiscal settings window anew after a failed preparation.
  virtual void RecriarConfiguracao() {}
  // Numbers, builds, signs and sends the document and stores it on the sale; raises on failure. Its DANFCe waits
  // for ImprimirDocumento, once the payment is written. The number's claim takes the balances the document declares
  // (the cashback, the prepaid credit of the card the payment looked up): one no longer there leaves the sale without
  // a number and raises EEmissaoRecusada, the cashier told.
  virtual void Emitir() = 0;
  // Prints the DANFCe of the document the current sale records.
  virtual void ImprimirDocumento() {}
};

class QWidget;

// A sale handed to the PIX charge: its code, its total, whether the payment screen is still waiting on
// that unfinished sale, the finalisation to run once paid, and the payment screen the PIX windows stay in front of.
struct PixVenda {
  int Codigo = 0;
  Currency Total;
  QWidget *Janela = nullptr;
  std::function<bool()> Ociosa;
  std::function<void()> Pago;
};

// What a sale's recorded PIX charge was found to be at its PSP.
enum class TCobrancaConferida { ccNenhuma, ccPaga, ccAguardando, ccInacessivel };

// The PIX charge of a sale, shown without blocking.
class PixHandOver {
 public:
  virtual ~PixHandOver();
  // Starts a charge of the sale's total; `Pago` runs once it is paid, only while `Ociosa` holds.
  virtual void Cobrar(const PixVenda &venda) = 0;
  // A charge of sale `codigo` reads "AGUARDANDO PAGAMENTO".
  virtual bool CobrancaPendente(int codigo) const = 0;
  // The charge the shop database records for the sale, asked of its PSP: paid, its PIX row takes the amount and the
  // cashier is told; still waiting, shown again or cancelled as the cashier chooses; unreachable, the cashier is told.
  virtual TCobrancaConferida ConferirCobranca(const PixVenda &venda) = 0;
  // Before the sale is paid in another form: its live charge cancelled at the PSP. False, the cashier told, when it
  // was paid meanwhile (its PIX row then holds it) or could not be checked or cancelled. `pixEscrito` tells that the
  // sale's PIX row was just written with a paid charge.
  virtual bool CancelarAntesDeOutraForma(const PixVenda &venda, bool &pixEscrito) = 0;
  // The sale's payment is written: its PIX windows close.
  virtual void EncerrarVenda(int codigo) = 0;
};

// The hand-overs in force; nullptr while their windows are not in the program.
NFCeHandOver *NFCe();
void SetNFCe(NFCeHandOver *handOver);
PixHandOver *Pix();
void SetPix(PixHandOver *handOver);
