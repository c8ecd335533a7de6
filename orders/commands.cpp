// Order commands over the data module's item rows.
#include "orders/commands.h"

#include <exception>

#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"
#include "platform/gui/dialog_service.h"
#include "platform/text_format.h"

namespace {

Currency Campo(TADOQuery &ds, const char *nome) { return ds.FieldByName(nome).AsCurrency(); }

int CodigoVenda(TDM1 &dm) {
  return dm.Venda.Active() && !dm.Venda.IsEmpty() ? dm.Venda.FieldByName("Codigo").AsInteger() : 0;
}

// The current item may take commands: it exists, was not printed and has a unit price.
bool ItemAceita(TADOQuery &item) {
  if (!item.Active() || item.IsEmpty()) {
    ShowError("Nenhum item selecionado");
    return false;
  }
  if (item.FieldByName("Local").AsString() == "*") {
    ShowError("Você não pode adicionar comandos em um item já impresso");
    return false;
  }
  if (Campo(item, "ValorUnit").IsZero()) {
    ShowError("Não é possível incluir comandos em um item sem valor unitário");
    return false;
  }
  return true;
}

void Incluir(TADOQuery &item, const TComando &c) {
  item.Edit();
  item.FieldByName("ClassFiscal").SetAsString(item.FieldByName("ClassFiscal").AsString() + " - " + c.Texto);
  const Currency total = Campo(item, "ValorTotal") + c.Valor;
  item.FieldByName("ValorTotal").SetAsCurrency(total);
  item.FieldByName("Quant").SetAsCurrency(total.Div(Campo(item, "ValorUnit")));
  item.Post();
}

// A command item carries the product of the item it is added to (the chosen line), which its NFC-e declares;
// the product last looked up only when the sale has no item yet.
QString ProdutoDoItem(TDM1 &dm) {
  TADOQuery &itens = dm.VendaDados;
  QString produto;
  if (itens.Active() && !itens.IsEmpty()) produto = itens.FieldByName("CodigoProduto").AsString();
  if (produto.trimmed().isEmpty() && dm.CadProd.Active() && !dm.CadProd.IsEmpty())
    produto = dm.CadProd.FieldByName("Indice").AsString();
  return produto;
}

// A command as an item of its own under `marca` ("(IA)", "(A)"), on the product `produto`.
void AcrescentarItemDeComando(TADOQuery &itens, int codigo, const QString &produto, const TComando &c,
                              const QString &marca, const Currency &quant) {
  itens.Append();
  itens.FieldByName("CodigoVenda").SetAsInteger(codigo);
  itens.FieldByName("CodigoProduto").SetAsString(produto);
  itens.FieldByName("Descricao").SetAsString(c.Texto);
  itens.FieldByName("ClassFiscal").SetAsString(marca);
  itens.FieldByName("ValorUnit").SetAsCurrency(c.Valor);
  itens.FieldByName("Quant").SetAsCurrency(quant);
  itens.FieldByName("ValorTotal").SetAsCurrency(c.Valor.Mul(quant));
  itens.Post();
}

}  // namespace

bool IncluirNoItem(TTelaPedidos &tela, const std::vector<TComando> &comandos) {
  if (!tela.VendaAceitaItens()) return false;
  TADOQuery &item = tela.Dados().VendaDados;
  if (!ItemAceita(item)) return false;
  // Another till may have received the sale since it was read: the commands go in only while it awaits payment.
  if (!tela.GravarVendaAguardandoPagamento(CodigoVenda(tela.Dados()), [&] {
        if (EmEdicao(item)) item.Post();
        for (const TComando &c : comandos) Incluir(item, c);
      }))
    return false;
  tela.Calcular();
  return true;
}

void AdicionarComoItens(TTelaPedidos &tela, const std::vector<TComando> &comandos,
                        const std::function<QString(const TComando &)> &quantidade) {
  if (!comandos.empty() && !tela.VendaAceitaItens()) return;
  TDM1 &dm = tela.Dados();
  TADOQuery &itens = dm.VendaDados;
  const int codigo = CodigoVenda(dm);
  if (!itens.Active()) dm.AbrirItensDaVenda(codigo);
  if (comandos.empty()) {
    if (EmEdicao(itens)) itens.Post();
    tela.Calcular();
    return;
  }
  // Each quantity is asked before the transaction, so no lock is held while the cashier types; the rows before a
  // quantity that is not a number go in, then its error is raised.
  std::vector<Currency> quantidades;
  std::exception_ptr invalida;
  for (const TComando &c : comandos) {
    try {
      quantidades.push_back(Currency::FromDouble(StrToFloatBR(quantidade(c).trimmed().toStdString())));
    } catch (...) {
      invalida = std::current_exception();
      break;
    }
  }
  if (quantidades.empty()) {
    if (EmEdicao(itens)) itens.Cancel();
    tela.Calcular();
    std::rethrow_exception(invalida);
  }
  bool gravado = false;
  try {
    gravado = tela.GravarVendaAguardandoPagamento(codigo, [&] {
      if (EmEdicao(itens)) itens.Post();
      const QString produto = ProdutoDoItem(dm);
      for (size_t i = 0; i < quantidades.size(); ++i)
        AcrescentarItemDeComando(itens, codigo, produto, comandos[i], "(IA)", quantidades[i]);
    });
  } catch (...) {
    if (EmEdicao(itens)) itens.Cancel();
    dm.AbrirItensDaVenda(codigo);
    tela.Calcular();
    throw;
  }
  if (!gravado) return;
  tela.Calcular();
  if (invalida) std::rethrow_exception(invalida);
}

bool ComandoUnico(TTelaPedidos &tela, const TComando &c, bool incluir) {
  if (!tela.VendaAceitaItens()) return false;
  TDM1 &dm = tela.Dados();
  TADOQuery &itens = dm.VendaDados;
  if (incluir && !ItemAceita(itens)) return false;
  const int codigo = CodigoVenda(dm);
  const bool gravado = tela.GravarVendaAguardandoPagamento(codigo, [&] {
    if (EmEdicao(itens)) itens.Post();
    if (incluir) {
      itens.Edit();
      itens.FieldByName("ClassFiscal").SetAsString(itens.FieldByName("ClassFiscal").AsString() + " - " + c.Texto);
      const Currency unitario = Campo(itens, "ValorUnit") + c.Valor;
      itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
      itens.FieldByName("ValorTotal").SetAsCurrency(unitario.Mul(Campo(itens, "Quant")));
      itens.Post();
    } else {
      if (!itens.Active()) dm.AbrirItensDaVenda(codigo);
      AcrescentarItemDeComando(itens, codigo, ProdutoDoItem(dm), c, "(A)", Currency::FromInt(1));
    }
  });
  if (!gravado) return false;
  tela.Calcular();
  return true;
}

QString SqlComandos() {
  return "Select * from comandos where Comando like :PAR1" + LikeEscapeClause() + " order by ordenacao, comando";
}

QString ParametroFiltro(const QString &digitado) { return "%" + EscapeLike(digitado) + "%"; }
