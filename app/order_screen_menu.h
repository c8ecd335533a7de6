// The sale screen as the order rules see it.
#pragma once

#include "orders/order_screen.h"

// Lets the order rules drive the sale form without knowing it: they call the TTelaPedidos
// interface, and this class answers for it on behalf of one TFrmMenu. A forward declaration is
// enough here because only a reference is kept, so code that includes this header does not pull in
// the form's own.
class TFrmMenu;

class TTelaPedidosMenu : public TTelaPedidos {
 public:
  explicit TTelaPedidosMenu(TFrmMenu &menu) : m_(menu) {}
  TDM1 &Dados() override;
  QString Operador() const override;
  QString Vendedor() const override;
  QString Filial() const override;
  QString ClientePadrao() const override;
  QString SenhaChamada() const override;
  bool Agrupar() const override;
  bool SoInteiros() const override;
  int CasasDoPreco() override;
  bool CaixaAberto() override;
  bool VendaAceitaItens() override;
  void NovaVenda() override;
  void TomarVendaNaTela(int codigo) override;
  void Calcular() override;
  void RecarregarVenda() override;
  void NovaSenha() override;
  void ImprimirProducao(int impressora) override;
  void GravarMovimento(const QString &linha) override;
  void MostrarDesconto(const QString &texto) override;
  QString PedirQuantidade(bool token) override;
  void OferecerAdicionais() override;
  void MostrarPaginaVendas() override;
  bool GravarVendaAguardandoPagamento(int codigo, const std::function<void()> &gravar) override;
  bool FicaNaVendaComNota(int destino) override;

 private:
  // Not owned: the form must outlive this object.
  TFrmMenu &m_;
};
