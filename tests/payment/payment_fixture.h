// The payment tests' shop: a sale set up through the data, working reloads, recorded printouts, typed amounts.
#pragma once

#include <functional>
#include <optional>

#include "app/app_fixture.h"
#include "app/sale_fixture.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "payment/handover.h"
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

// Another till on the shop's database, as a second machine is: its own data module (its own connection), its own
// sale screen (F7 as the cashier presses it) and, unless `caixa` is left empty, its own till identity, by which the
// hold tells it from the test's till. Left empty, it is the test's till started again in its own folder.
struct TSegundoCaixa {
  TSegundoCaixa(const QString &link, const QString &servidor,
                std::optional<TCaixaDaVenda> caixa = TCaixaDaVenda{"c2c2c2", "CAIXA2", "/pdv/caixa2"});
  ~TSegundoCaixa();
  // Sale `codigo` made the till's current one, as its sale screen leaves it when it is opened there.
  void Abrir(int codigo);
  // F7 on its sale screen.
  void F7();

  TDM1 dm;
  TSaleMenu menu{dm};
  std::optional<TCaixaDaVenda> caixa;
};

// While it lives, `passo` runs once right after the question `texto` is answered, before the code that asked goes
// on: the moment at which another till acts while this till's box is on screen.
class TAoPerguntar : public DialogService {
 public:
  TAoPerguntar(QString texto, std::function<void()> passo);
  ~TAoPerguntar() override;
  bool Feito() const { return feito_; }
  int MessageBox(const QString &text, const QString &caption, int flags) override;
  bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false) override;

 private:
  void Olhar(const QString &texto);
  QString texto_;
  std::function<void()> passo_;
  DialogService *respostas_;
  bool feito_ = false;
};

// The NFC-e issue as it leaves a sale it authorised: number `Numero`, a key and "NFCE ENVIADA" recorded on the data
// module's current sale. `AoEmitir` runs first, while the document is on its way to the authority.
class TNFCeAutorizada : public NFCeHandOver {
 public:
  explicit TNFCeAutorizada(TDM1 &dm, int numero = 7) : Numero(numero), dm_(dm) {}
  void Preparar() override {}
  void Emitir() override;
  int Numero;
  std::function<void()> AoEmitir;
  int Emitidos = 0;

 private:
  TDM1 &dm_;
};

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
