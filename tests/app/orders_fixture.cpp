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

TImpressoraLoopback::TImpressoraLoopback() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
  ::listen(fd_, 8);
  socklen_t n = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
  porta_ = ntohs(a.sin_port);
}

TImpressoraLoopback::~TImpressoraLoopback() { ::close(fd_); }

QString TImpressoraLoopback::Porta() const { return QString("TCP:127.0.0.1:%1").arg(porta_); }

std::string TImpressoraLoopback::Recebido() {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 2000) <= 0) return {};
  int c = ::accept(fd_, nullptr, nullptr);
  std::string bytes;
  char buf[4096];
  for (;;) {
    pollfd q{c, POLLIN, 0};
    if (::poll(&q, 1, 2000) <= 0) break;
    ssize_t r = ::read(c, buf, sizeof buf);
    if (r <= 0) break;
    bytes.append(buf, size_t(r));
  }
  ::close(c);
  return bytes;
}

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

QStringList OrdersTest::ItensCompletos(int venda) {
  return Linhas("select Descricao, Quant, ValorUnit, ValorTotal, ClassFiscal from VendaDados where CodigoVenda = " +
                QString::number(venda ? venda : Venda()) + " order by CodigoItem");
}
