// The order tests' drivers.
#include "orders_fixture.h"

#include <QLineEdit>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/frm_quantidade.h"
#include "data/dm1.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"

// An empty text cancels the dialog; any other is set in the field and confirmed through the
// button's handler, without showing the window or sending keys. Another kind of dialog makes the
// reference cast throw.
void OrdersTest::Quantidade(const QString &texto) {
  QueueModal([texto](QDialog &d) {
    auto &q = dynamic_cast<TFrmQuantidade &>(d);
    if (texto.isEmpty()) {
      q.reject();
    } else {
      q.Edit1->setText(texto);
      q.Button1Click();
    }
    return q.result();
  });
}

// `preco` uses a decimal point and must parse, since the result is dereferenced unchecked. The
// highest Indice is the new product's as long as indices grow and nothing else inserts in between.
int OrdersTest::ProdutoTouch(const QString &descricao, const QString &grupo, const QString &subgrupo,
                             const QString &preco, const QString &endereco, const QString &tipo) {
  Executar(
      "insert into Cad_prod (Descricao, Grupo, SubGrupo, PrecoVendaVarR, TipoProduto, Endereco, QtdEstoque) "
      "values (:PAR1, :PAR2, :PAR3, :PAR4, :PAR5, :PAR6, 100)",
      {descricao, grupo, subgrupo, CurrencyVariant(*Currency::ParseDot(preco.toStdString())), tipo, endereco});
  return DM().Database.ExecuteScalar("select max(Indice) from Cad_prod").toInt();
}

int OrdersTest::Grupo(const QString &descricao) {
  Executar("insert into Grupos (Descricao) values (:PAR1)", {descricao});
  return DM().Database.ExecuteScalar("select max(ID) from Grupos").toInt();
}

void OrdersTest::SubGrupo(const QString &descricao, int idGrupo) {
  Executar("insert into SubGrupo (Descricao, IDGrupo) values (:PAR1, :PAR2)", {descricao, idGrupo});
}

// Without an argument `venda` is 0 and stands for the current sale. Ordering by CodigoItem lets
// tests take last() as the newest item.
QStringList OrdersTest::ItensCompletos(int venda) {
  return Linhas("select Descricao, Quant, ValorUnit, ValorTotal, ClassFiscal from VendaDados where CodigoVenda = " +
                QString::number(venda ? venda : Venda()) + " order by CodigoItem");
}
