// TFrmMenu::EstoqueClick: the stock movement of the current sale (exchanges back in, items and their materials out).
#include <QDateTime>
#include <QLabel>
#include <QStringList>

#include "app/frm_menu.h"
#include "data/dm1.h"
#include "data/ledger.h"
#include "data/stock_columns.h"
#include "platform/db/currency_variant.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"

namespace {
// Adds `quantidade` (negative to take out) to the product's stock column and to its QtdEstoque in one statement,
// so a movement of another till between a read and a write is never undone. The stock total before the change
// and the column's new value are read back from the row, within this till's transaction.
void Movimentar(TADOConnection &db, const QVariant &indice, const QString &coluna, Currency quantidade,
                Currency &anterior, Currency &atual) {
  db.Execute(MovimentoDeEstoqueSql(coluna), {CurrencyVariant(quantidade), indice});
  TADOQuery depois(&db);
  // A column name cannot be passed as a parameter, so it is quoted into the text; the product
  // index remains a parameter.
  TDM1::Reopen(depois, "Select QtdEstoque, " + QuoteIdentifier(coluna) + " from Cad_prod where Indice =:PAR1",
               {indice});
  atual = depois.FieldByName(coluna).AsCurrency();
  // The row is read after the change, so the earlier total is worked back: taking out 3 and
  // reading 7 gives 7 - (-3) = 10.
  anterior = depois.FieldByName("QtdEstoque").AsCurrency() - quantidade;
}

}  // namespace

// Works in two passes, exchanges first and then items, within one transaction. Marks of "*" on
// both kinds of row let it run again for the same sale without moving a marked row twice.
void TFrmMenu::EstoqueClick() {
  TDM1 &dm = DM();
  const QString operador = Label7->text();
  TADOTable &usuario = dm.Usuario;
  if (!usuario.Active()) usuario.Open();
  // Without the user's row there is no stock column to choose, so it stops before the transaction
  // and before any write.
  if (!usuario.Locate("Usuario", operador, loCaseInsensitive))
    throw Exception(("Usuário " + operador + " não encontrado para o movimento de estoque.").toStdString());
  const QString coluna = ColunaDeEstoqueDoOperador(operador, usuario.FieldByName("Estoque").AsString());
  const int codigo = dm.Venda.FieldByName("Codigo").AsInteger();
  dm.AbrirItensDaVenda(codigo);
  TADOQuery &itens = dm.VendaDados;

  TADOConnection &db = dm.Database;
  // If the caller already has a transaction open, this work joins it, and commit or rollback stays
  // with the caller.
  const bool propria = !db.InTransaction();
  if (propria) db.BeginTransDrawCode("LancamentosEstoques", "Codigo");
  try {
    TADOQuery produto(&db), composicao(&db), material(&db), trocas(&db);
    // Each exchange comes back once, whatever else the sale holds: its own mark, claimed in the write, says
    // it came back.
    TDM1::Reopen(trocas, "Select * from Trocas where NumVenda =:PAR1 order by ID", {codigo});
    for (trocas.First(); !trocas.Eof(); trocas.Next()) {
      const QString nome = trocas.FieldByName("Produto").AsString();
      const Currency qtd = trocas.FieldByName("Qtd").AsCurrency();
      // The name is escaped, so a "%" or "_" in it matches itself instead of acting as a wildcard.
      TDM1::Reopen(produto, "Select * from Cad_prod where Descricao like :PAR1" + LikeEscapeClause(),
                   {EscapeLike(nome)});
      // Skipped before the mark is set, so an exchange whose product is not found can still be
      // processed on a later run.
      if (produto.IsEmpty()) continue;
      // Test and mark are one statement: zero rows changed means that the exchange was already
      // claimed, and its stock must not be added again.
      if (db.Execute(
              "update Trocas set Estoque = '*' where ID =:PAR1 and (Estoque is null or Estoque <> '*')",
              {trocas.FieldByName("ID").Value()}) == 0)
        continue;
      const QVariant indice = produto.FieldByName("Indice").Value();
      const QString descricao = produto.FieldByName("Descricao").AsString();
      Currency anterior, atual;
      Movimentar(db, indice, coluna, qtd, anterior, atual);
      // The returned goods' materials come back with them, by the quantity returned.
      TDM1::Reopen(composicao, "Select * from CadAtacadoDados where CodigoItem =:PAR1 and Tipo =:PAR2",
                   {indice, QStringLiteral("Matéria")});
      for (composicao.First(); !composicao.Eof(); composicao.Next()) {
        TDM1::Reopen(material, "Select * from Cad_prod where Descricao =:PAR1",
                     {composicao.FieldByName("Descricao").AsString()});
        if (material.IsEmpty()) continue;
        Currency a, b;
        // The quantity per unit times the units returned: 0,5 of a material for 3 units puts back
        // 1,5. The before and after values go unused, since the history rows are written for the
        // product alone.
        Movimentar(db, material.FieldByName("Indice").Value(), coluna,
                   composicao.FieldByName("Quant").AsCurrency().Mul(qtd, RoundingMode::RoundHalfEven), a, b);
      }
      InserirLinha(db, "HistoricoEstoques",
              {{"Codigo", indice}, {"Referencia", indice}, {"Produto", descricao},
               {"EstAnterior", anterior.ToDouble()}, {"Quant", qtd.ToDouble()},
               {"Justificativa", "TROCA DO PRODUTO: " + nome}, {"Tipo", "Entrada"},
               {"Data", QDateTime::currentDateTime()}, {"EstAtual", atual.ToDouble()}});
      // The code is drawn anew for each row inside the transaction. Quant is positive for entries
      // and exits alike; Tipo gives the direction.
      InserirLinha(db, "LancamentosEstoques",
              {{"Codigo", qlonglong(ProximoCodigo(db, "LancamentosEstoques", "Codigo"))}, {"Data", QDateTime::currentDateTime()}, {"Estoque", coluna},
               {"Tipo", "Entrada"}, {"Quant", qtd.ToDouble()}, {"Referencia", indice.toString()},
               {"Produto", descricao}, {"Justificativa", "TROCA DE PRODUTO: \"" + nome + "\""},
               {"Usuario", operador}});
    }

    for (itens.First(); !itens.Eof(); itens.Next()) {
      // Already taken out by an earlier run.
      if (itens.FieldByName("Estoque").AsString() == "*") continue;
      const QString codProduto = itens.FieldByName("CodigoProduto").AsString();
      const QString descricao = itens.FieldByName("Descricao").AsString();
      const Currency qtd = itens.FieldByName("Quant").AsCurrency();
      bool numerico = false;
      const qlonglong indiceItem = codProduto.trimmed().toLongLong(&numerico);
      // A code that is not a number is searched as -1, leaving the description to find the
      // product: " 15 " searches index 15, "A15" goes by description.
      TDM1::Reopen(produto,
                   "Select * from Cad_prod where Indice =:PAR1 or Descricao like :PAR2" + LikeEscapeClause(),
                   {numerico ? QVariant(indiceItem) : QVariant(qlonglong(-1)), EscapeLike(descricao)});
      // The item stays unmarked, so it is tried again if the movement is run later.
      if (produto.IsEmpty()) continue;
      const QVariant indice = produto.FieldByName("Indice").Value();
      Currency anterior, atual;
      // Negative because a sale takes stock out; the history row below stores the same quantity as
      // a positive number.
      Movimentar(db, indice, coluna, -qtd, anterior, atual);
      InserirLinha(db, "HistoricoEstoques",
              {{"Codigo", codProduto}, {"Referencia", codProduto}, {"Produto", descricao},
               {"EstAnterior", anterior.ToDouble()}, {"Quant", qtd.ToDouble()}, {"Tipo", "Saida"},
               {"Data", QDateTime::currentDateTime()}, {"EstAtual", atual.ToDouble()}});
      // The batch's quantity, too, is taken in place.
      const QVariant idLote =
          db.ExecuteScalar("Select top 1 ID from lotes where IDProduto =:PAR1 and Lote =:PAR2 order by Lote",
                           {indice, itens.FieldByName("Lote").AsString()});
      // An item without a matching batch changes the product stock alone. A null batch quantity
      // counts as zero, so selling 2 from it leaves -2.
      if (!idLote.isNull())
        db.Execute("update lotes set Quant = COALESCE(Quant, 0) - :PAR1 where ID =:PAR2",
                   {CurrencyVariant(qtd), idLote});
      TDM1::Reopen(composicao, "Select * from CadAtacadoDados where CodigoItem =:PAR1 and Tipo =:PAR2",
                   {indice, QStringLiteral("Matéria")});
      for (composicao.First(); !composicao.Eof(); composicao.Next()) {
        TDM1::Reopen(material, "Select * from Cad_prod where Descricao =:PAR1",
                     {composicao.FieldByName("Descricao").AsString()});
        if (material.IsEmpty()) continue;
        Currency porUnidade = composicao.FieldByName("Quant").AsCurrency();
        Currency a, b;
        // The material needed per unit times the units sold, negated: 0,2 for 5 units takes out 1.
        Movimentar(db, material.FieldByName("Indice").Value(), coluna,
                   -porUnidade.Mul(qtd, RoundingMode::RoundHalfEven), a, b);
      }
      InserirLinha(db, "LancamentosEstoques",
              {{"Codigo", qlonglong(ProximoCodigo(db, "LancamentosEstoques", "Codigo"))}, {"Data", QDateTime::currentDateTime()}, {"Estoque", coluna},
               {"Tipo", "Saida"}, {"Quant", qtd.ToDouble()}, {"Referencia", codProduto}, {"Produto", descricao},
               {"Justificativa", "VENDA EFETUADA NÚMERO: \"" + QString::number(codigo) + "\""},
               {"Usuario", operador}});
      // Marked after its movements, so an item that fails halfway is not recorded as done.
      itens.Edit();
      itens.FieldByName("Estoque").SetAsString("*");
      itens.Post();
    }
    if (propria) db.CommitTrans();
  } catch (...) {
    if (propria && db.InTransaction()) db.RollbackTrans();
    // The rollback restores the table but not the rows already loaded, which may still carry "*";
    // reading them again brings the two back in line.
    if (propria) dm.AbrirItensDaVenda(codigo);
    // Passed on after the cleanup, so the caller learns that the stock was not moved and can roll
    // back a transaction of its own.
    throw;
  }
}
