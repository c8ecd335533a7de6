// The DANFCe a payment still owes, in table "DanfcePendente".
#include "app/danfce_pendente.h"

#include <QDateTime>

#include "app/sale_state.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"

void RegistrarDanfcePendenteNaTransacao(TADOConnection &db, int codigo) {
  const TCaixaDaVenda eu = CaixaDaConexao(db);
  // A row a restored database kept for the same code names an older payment: this one replaces it.
  db.Execute("delete from DanfcePendente where CodigoVenda =:PAR1", {codigo});
  db.Execute("insert into DanfcePendente (CodigoVenda, Caixa, Maquina, Pasta, Desde) values (:PAR1, :PAR2, :PAR3, "
             ":PAR4, :PAR5)",
             {codigo, eu.Chave, eu.Maquina, eu.Pasta, QDateTime::currentDateTime()});
}

void EncerrarDanfcePendente(TADOConnection &db, int codigo) {
  // Not worth a sync of its own: lost to a power cut, it makes the start ask once more, never print unasked.
  const TDeferredCommits semEsperarODisco(db);
  db.Execute("delete from DanfcePendente where CodigoVenda =:PAR1", {codigo});
}

QList<int> DanfcesPendentesDoCaixa(TADOConnection &db) {
  TADOQuery q(&db);
  q.SetSQL("Select CodigoVenda from DanfcePendente where Caixa =:PAR1 order by Desde, CodigoVenda");
  q.Parameters(0).SetValue(CaixaDaConexao(db).Chave);
  q.Open();
  QList<int> l;
  for (q.First(); !q.Eof(); q.Next()) l << q.FieldByName("CodigoVenda").AsInteger();
  return l;
}
