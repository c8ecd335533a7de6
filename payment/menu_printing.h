// The finalisation's printouts made by the sale screen's print operations and the receipt port.
#pragma once

#include "payment/sale_printing.h"

class TFrmMenu;

class TImpressaoDoMenu : public SalePrinting {
 public:
  explicit TImpressaoDoMenu(TFrmMenu &menu) : menu_(menu) {}
  void ImprimirCupom() override;
  void ImprimirEntrega() override;
  void ImprimirComanda(int impressora) override;
  void ImprimirReserva() override;
  void AbrirGaveta(const QByteArray &comando) override;
  void ImprimirContraVale(const QStringList &linhas) override;
  void ImprimirRomaneioTroca() override;

 private:
  TFrmMenu &menu_;
};

// Creates the payment and discount windows and hands them to the sale screen, with the printouts above.
void LigarPagamentoAoMenu(TFrmMenu &menu);
// The sale screen's print of its current sale's DANFCe, through the NFC-e hand-over in force when it prints.
void LigarDANFCeAoMenu(TFrmMenu &menu);
