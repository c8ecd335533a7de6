// The order tests' shop: a sale screen with an open shift, drivers of the quantity, command and pizza windows,
// and loopback production printers.
#pragma once

#include "support/loopback_printer.h"

#include <QDialog>
#include <QString>
#include <string>

#include "sale_fixture.h"

// A printer on a loopback port: each printout is one connection; Recebido() takes the next one whole.
class OrdersTest : public SaleTest {
 protected:
  // The next quantity dialog gets `texto` and OK; an empty text closes it with Esc.
  void Quantidade(const QString &texto);
  // A product with its group, sub-group, print location and price; its Indice.
  int ProdutoTouch(const QString &descricao, const QString &grupo, const QString &subgrupo, const QString &preco,
                   const QString &endereco = {}, const QString &tipo = "Produto");
  int Grupo(const QString &descricao);
  void SubGrupo(const QString &descricao, int idGrupo);
  // The current sale's items as "Descricao|Quant|ValorUnit|ValorTotal|ClassFiscal", in order.
  QStringList ItensCompletos(int venda = 0);
  // The last message or prompt shown; empty when none.
  QString Ultima() const { return Mensagens().value(Mensagens().size() - 1); }
};
