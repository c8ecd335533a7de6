// The payment tests' shop: a sale set up through the data, working reloads, recorded printouts, typed amounts.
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
// The payment window finished as the cashier does it: shown, `valor` typed on the first row of `forma` and Enter,
// "Somar", then F4.
void PagarNaTela(TFrmTrocoBase &tela, const QString &forma, const QString &valor);

// Types `texto` into the amount cell of the first payment row of `forma`, as a cashier does: the first key on the
// grid opens the cell's editor with it, the others go to that editor. Nothing is pressed after it; the editor, left
// open, is the result.
QWidget *DigitarValor(TFrmTrocoBase &tela, const QString &forma, const QString &texto);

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
  // The payment screen of the current sale: the second one ("Troco.txt") when `segunda`, else the first.
  std::unique_ptr<TFrmTrocoBase> TelaDePagamento(bool segunda);
  QString Um(const QString &sql) {
    QStringList l = Linhas(sql);
    return l.isEmpty() ? QString() : l.front();
  }

  TImpressaoGravada impressao;
  int venda = 0;
};
