// What the order rules need of the sale screen: its labels, options and sale operations.
#pragma once

#include <QString>
#include <functional>
#include <optional>

class TDM1;
class TADOQuery;

class TTelaPedidos {
 public:
  virtual ~TTelaPedidos();

  virtual TDM1 &Dados() = 0;
  virtual QString Operador() const = 0;       // the operator label, "Não logado" before login
  virtual QString Vendedor() const = 0;       // the salesperson label
  virtual QString Filial() const = 0;         // the branch label, "Não logado" before login
  virtual QString ClientePadrao() const = 0;  // the default customer text (Cli.txt)
  virtual QString SenhaChamada() const = 0;   // the call number shown
  virtual bool Agrupar() const = 0;           // "Agrupar itens na venda"
  virtual bool SoInteiros() const = 0;        // "Somente Inteiros"
  virtual int CasasDoPreco() = 0;             // the price decimals of the fiscal settings
  // The shift-open test, with "Caixa não aberto" when it fails.
  virtual bool CaixaAberto() = 0;
  // The guard of every path that changes items, with its refusal.
  virtual bool VendaAceitaItens() = 0;
  virtual void NovaVenda() = 0;         // new sale
  // The sale now on screen is the one its cashier rings up: a restart gives it back, a new sale clears only it.
  virtual void TomarVendaNaTela(int codigo) = 0;
  virtual void Calcular() = 0;          // recompute the sale
  virtual void RecarregarVenda() = 0;   // reload its items and payments
  virtual void NovaSenha() = 0;         // draw the next call number
  virtual void ImprimirProducao(int impressora) = 0;  // order tickets: 2 secondary, 3 third printer
  virtual void GravarMovimento(const QString &linha) = 0;
  virtual void MostrarDesconto(const QString &texto) = 0;
  // The quantity dialog's text, "0" when it was cancelled; the token hides its scale and payment controls.
  virtual QString PedirQuantidade(bool token) = 0;
  // After a new row: "Existe produtos adicionais" and the add-on offer, when the product dataset's
  // product (standing on the new row's) has add-ons.
  virtual void OferecerAdicionais() = 0;
  // The sale screen shows its page "Vendas".
  virtual void MostrarPaginaVendas() = 0;
  // Runs `gravar`, the write of sale `codigo`'s own fields, in one transaction whose first write finds the sale
  // still awaiting its payment and its document: another till may have received it since it was read. False, with
  // nothing written and the cashier told what became of the sale, when it is no longer so.
  virtual bool GravarVendaAguardandoPagamento(int codigo, const std::function<void()> &gravar) = 0;
  // True, the cashier told to finish it with F7, while the sale on screen holds an NFC-e number or document with
  // its payment still to be written: a road that would put sale `destino` (0: a new one) on screen stays on it.
  virtual bool FicaNaVendaComNota(int destino) = 0;
};

// The login test of the touch operations: false, after the notice and a new sale, while nobody is logged in.
bool TesteDeLogin(TTelaPedidos &tela);
// True while the dataset is being edited or inserted.
bool EmEdicao(const TADOQuery &ds);
