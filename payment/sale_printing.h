// What the finalisation asks of the receipt and production printers, behind one narrow interface.
#pragma once

#include <QByteArray>
#include <QStringList>

// The printouts of a finished sale. The finalisation decides which run and how often; the
// printer layer makes them. Every operation may raise to say the printout failed.
class SalePrinting {
 public:
  virtual ~SalePrinting();
  // The customer receipt of the current sale (the sale screen's PrintClick).
  virtual void ImprimirCupom() {}
  // The delivery note (PrintDeliveryClick).
  virtual void ImprimirEntrega() {}
  // The order ticket of production printer 2, 3 or 4 (Print2Click, Print3Click, Print4Click).
  virtual void ImprimirComanda(int impressora) { (void)impressora; }
  // The printer-2 ticket on the receipt printer instead (PrintReservaClick).
  virtual void ImprimirReserva() {}
  // The drawer pulse: these bytes written to the receipt port.
  virtual void AbrirGaveta(const QByteArray &comando) { (void)comando; }
  // The counter-voucher: these lines (each to end in CR LF) written to the receipt port.
  virtual void ImprimirContraVale(const QStringList &linhas) { (void)linhas; }
  // The exchange ticket ("Romaneio de troca") of the current sale.
  virtual void ImprimirRomaneioTroca() {}
};

// The printing in force: the one set, else one that prints nothing.
SalePrinting &Impressao();
// nullptr goes back to the silent default. The caller keeps ownership.
void SetImpressao(SalePrinting *printing);

// The four lines of the cash-drawer command, in the ANSI code page, each ended by CR LF.
QByteArray ComandoGaveta();
