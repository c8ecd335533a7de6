// Pizza rows over the data module's product and item datasets.
#include "orders/pizza.h"

#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"
#include "platform/gui/dialog_service.h"

// Finds pizza flavours in the product table, prices a pizza by its dearest flavour and writes it
// as item rows. GravarPizza repeats the lookup for each code before it touches the items, then
// writes its rows inside the callback of GravarVendaAguardandoPagamento. The price to charge comes
// from its caller; the lookups supply only the index and description of each row. Each lookup
// reopens the shared CadProd, so whoever reads that dataset next finds it on the last flavour
// searched.
TSabor ProcurarSabor(TDM1 &dm, const QString &codigo, const QString &tamanho) {
  const QString comTamanho = codigo + tamanho;
  TDM1::Reopen(dm.CadProd,
               "Select * from Cad_prod where CodBarras like :PAR1" + LikeEscapeClause() + " or CodBarras like :PAR2" +
                   LikeEscapeClause() + " order by case when CodBarras = :PAR3 then 0 else 1 end, Indice",
               {EscapeLike(comTamanho), EscapeLike(codigo), comTamanho});
  TSabor s;
  // With an empty code the size alone would be searched, so the result counts as not found even if
  // rows came back.
  if (codigo.isEmpty() || dm.CadProd.IsEmpty()) return s;
  s.Achado = true;
  s.Indice = dm.CadProd.FieldByName("Indice").AsInteger();
  s.Descricao = dm.CadProd.FieldByName("Descricao").AsString();
  // Half-even rounding: 10.125 becomes 10.12, while 10.135 becomes 10.14.
  s.Preco = dm.CadProd.FieldByName("PrecoVendaVarR").AsCurrency().Round(2, RoundingMode::RoundHalfEven);
  return s;
}

QString SqlBordas() {
  return "Select * from Cad_prod where Grupo like :PAR1" + LikeEscapeClause() + " or Descricao like :PAR2" +
         LikeEscapeClause();
}

// Flavours not found are skipped, and the search starts from zero, so an empty list charges 0.
// Prices of 30.00 and 42.50 give 42.50.
Currency ValorACobrar(const std::vector<TSabor> &visiveis) {
  Currency maior;
  for (const TSabor &s : visiveis)
    if (s.Achado && s.Preco > maior) maior = s.Preco;
  return maior;
}

QString MarcaDaFracao(int sabores) { return "(IA) 1/" + QString::number(sabores); }

// Raw units are ten-thousandths: 5000 is a half and 3333 is 0.3333. A count outside 2 to 4 gets a
// whole unit.
Currency QuantDaFracao(int sabores) {
  switch (sabores) {
    case 2: return Currency::FromRaw(5000);
    case 3: return Currency::FromRaw(3333);
    case 4: return Currency::FromRaw(2500);
  }
  return Currency::FromInt(1);
}

bool GravarPizza(TTelaPedidos &tela, const QString &tamanho, const std::vector<QString> &codigos,
                 Currency valorACobrar, const std::optional<TBorda> &borda) {
  static const char *ordinais[] = {"primeiro", "segundo", "terceiro", "quarto"};
  // ordinais has four words, so a longer list must be turned away before a missing code could
  // index past them.
  if (codigos.empty() || codigos.size() > 4) return false;
  if (!tela.VendaAceitaItens()) return false;
  TDM1 &dm = tela.Dados();
  std::vector<TSabor> sabores;
  for (size_t i = 0; i < codigos.size(); ++i) {
    TSabor s = ProcurarSabor(dm, codigos[i].trimmed(), tamanho);
    if (!s.Achado) {
      Dialogs().MessageBox(QString("O %1 produto não foi encontrado").arg(ordinais[i]), {},
                           DialogFlags::Ok | DialogFlags::IconError);
      return false;
    }
    sabores.push_back(s);
  }

  TADOQuery &itens = dm.VendaDados;
  const int codigoVenda = dm.Venda.FieldByName("Codigo").AsInteger();
  auto linha = [&](const QString &produto, const QString &descricao, Currency unitario, Currency quant,
                   const QString &marca, bool comBorda, bool cabecalho) {
    itens.Append();
    itens.FieldByName("CodigoVenda").SetAsInteger(codigoVenda);
    itens.FieldByName("CodigoProduto").SetAsString(produto);
    itens.FieldByName("Descricao").SetAsString(descricao);
    itens.FieldByName("Operador").SetAsString(tela.Operador());
    itens.FieldByName("Local").SetAsString("P1");
    if (!marca.isEmpty()) itens.FieldByName("ClassFiscal").SetAsString(marca);
    // The header is no product of its own: stock passes it by.
    if (cabecalho) itens.FieldByName("Estoque").SetAsString("*");
    if (comBorda && borda) {
      itens.FieldByName("ClassFiscal").SetAsString(itens.FieldByName("ClassFiscal").AsString() + " - " +
                                                   borda->Descricao);
      // Added before ValorUnit and ValorTotal are set, so both include the border.
      unitario = unitario + borda->Preco;
    }
    itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
    itens.FieldByName("Quant").SetAsCurrency(quant);
    itens.FieldByName("ValorTotal").SetAsCurrency(unitario.Mul(quant));
    itens.Post();
  };
  const Currency um = Currency::FromInt(1);
  // Another till may have received the sale since it was read: the pizza goes in only while it awaits payment,
  // its rows all or none.
  bool gravado = false;
  try {
    gravado = tela.GravarVendaAguardandoPagamento(codigoVenda, [&] {
      if (!itens.Active()) dm.AbrirItensDaVenda(codigoVenda);
      // A row left in edit is posted first, so its changes are kept and go into the same
      // transaction.
      if (EmEdicao(itens)) itens.Post();
      if (sabores.size() == 1) {
        linha(QString::number(sabores[0].Indice), sabores[0].Descricao, valorACobrar, um, {}, true, false);
      } else {
        const int n = int(sabores.size());
        // The header takes the last flavour's index and a price of zero plus the border. Two
        // flavours charged at 40.00 with a 5.00 border give a header of 5.00 and two rows of 0.5 x
        // 40.00 = 20.00, 45.00 in all.
        linha(QString::number(sabores.back().Indice), "PIZZA - " + tamanho, Currency(), um, {}, true, true);
        for (const TSabor &s : sabores)
          linha(QString::number(s.Indice), s.Descricao, valorACobrar, QuantDaFracao(n), MarcaDaFracao(n), false,
                false);
      }
    });
  } catch (...) {
    // The unfinished row is dropped before the reload, which also clears rows posted earlier in
    // the failed transaction from the dataset.
    if (EmEdicao(itens)) itens.Cancel();
    dm.AbrirItensDaVenda(codigoVenda);
    throw;
  }
  if (!gravado) return false;
  tela.Calcular();
  return true;
}
