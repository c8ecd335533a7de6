// The sale tests' shop: a logged-in operator with an open shift, a sale screen whose sale operations are real.
#pragma once

#include <QStringList>
#include <functional>
#include <memory>

#include "app_fixture.h"

// The sale screen with the windows still to come recorded instead of shown.
class TFrmBuscaClienteVendas;

class TSaleMenu : public TFrmMenu {
 public:
  using TFrmMenu::TFrmMenu;
  QStringList Chamadas;
  bool ComTelaFundo = false;

  void TrocoClick() override { Chamadas << "TrocoClick"; }
  void IndicarVendedor() override { Chamadas << "IndicarVendedor"; }
  void CriarGrade() override { Chamadas << "CriarGrade"; }
  void Sincronizar() override {}
  void SincronizarFinal() override { Chamadas << "SincronizarFinal"; }
  void MostrarTelaFundo() override {
    if (ComTelaFundo) TFrmMenu::MostrarTelaFundo();
  }
};

class SaleTest : public AppTest {
 protected:
  ~SaleTest() override;

  TSaleMenu &Tela();
  // Logs `usuario` in with an open shift and runs the first show, which opens the first sale.
  void Vender(const QString &usuario = "ADMIN");
  // A catalogue row; its Indice.
  int Produto(const QString &descricao, const QString &barras, const QString &codAp1, const QString &preco,
              const QString &estoque = "100");
  void AlterarProduto(int indice, const QString &atribuicoes, const QVariantList &params = {});
  // Changes the settings row and reloads it.
  void Parametros(const QString &atribuicoes);
  // Types into the code field and presses Enter, as the scanner does.
  void Digitar(const QString &codigo);
  // The current sale's items as "Descricao|Quant|ValorUnit|ValorTotal", in order of entry.
  QStringList Itens();
  int Venda() { return Tela().CodigoVendaAtual(); }
  // The next modal window is an alert of this objectName, closed with OK.
  void EsperarAlerta(const QString &nome);
  // F7 on the sale screen hands `venda` to the payment screen, with no message on the way.
  void ReceberComF7(int venda);
  // The next customer search (F11) is shown and driven by `passos`, then closed with the result they left.
  void NaBuscaDeClientes(std::function<void(TFrmBuscaClienteVendas &)> passos);

  std::unique_ptr<TSaleMenu> tela;
};
