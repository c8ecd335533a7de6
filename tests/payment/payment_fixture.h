// The payment tests' shop: a sale set up through the data, a sale screen with working reloads, recorded printouts.
#pragma once

#include <functional>

#include "app/app_fixture.h"
#include "payment/sale_printing.h"

// Records the printouts asked for.
class TImpressaoGravada : public SalePrinting {
 public:
  QStringList Chamadas;
  QByteArray Gaveta;
  std::function<void()> AoAbrirGaveta;  // the first thing after the paid sale is written
  void ImprimirCupom() override { Chamadas << "cupom"; }
  void ImprimirEntrega() override { Chamadas << "entrega"; }
  void ImprimirComanda(int impressora) override { Chamadas << "comanda" + QString::number(impressora); }
  void ImprimirReserva() override { Chamadas << "reserva"; }
  void AbrirGaveta(const QByteArray &comando) override {
    Chamadas << "gaveta";
    Gaveta = comando;
    if (AoAbrirGaveta) AoAbrirGaveta();
  }
  void ImprimirRomaneioTroca() override { Chamadas << "romaneio"; }
};

// The sale screen's reload, recompute and call number as the sale screen does them.
class TMenuPagamento : public TTestMenu {
 public:
  using TTestMenu::TTestMenu;
  void SQL() override;
  void CalcularClick() override;
  void AutosenhaClick() override;
};

class TFrmTrocoBase;
// The payment window finished as the cashier does it: shown, `valor` typed on the row of `forma` (F2, the amount,
// Enter), "Somar", then F4.
void PagarNaTela(TFrmTrocoBase &tela, const QString &forma, const QString &valor);

class PaymentTest : public AppTest {
 protected:
  PaymentTest();
  ~PaymentTest() override;
  // A saved sale of `total` with one item per product of `itens` (description, quantity, total),
  // one zero payment row per form, made the data module's current sale.
  int NovaVenda(const QString &total, const QString &cliente = "CONSUMIDOR",
                const QList<std::tuple<QString, QString, QString>> &itens = {});
  // Sets the amount of a payment row and reloads the payment rows.
  void Pagar(const QString &forma, const QString &valor, const QString &parcelas = {});
  QString Um(const QString &sql) {
    QStringList l = Linhas(sql);
    return l.isEmpty() ? QString() : l.front();
  }

  TImpressaoGravada impressao;
  int venda = 0;
};
