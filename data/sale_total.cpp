// The sum of a sale's items as its NFC-e adds them.
#include "data/sale_total.h"

#include "data/dm1.h"
#include "platform/db/dataset.h"

Currency SomaDosItensEmCentavos(TADOConnection &db, int codigo) {
  TADOQuery itens(&db);
  TDM1::Reopen(itens, "Select ValorTotal from VendaDados where CodigoVenda =:PAR1", {codigo});
  Currency soma;
  for (itens.First(); !itens.Eof(); itens.Next())
    soma += CentavosDoItem(itens.FieldByName("ValorTotal").AsCurrency());
  return soma;
}
