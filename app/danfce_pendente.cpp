// The DANFCe a payment still owes, in table "DanfcePendente".
#include "app/danfce_pendente.h"

#include "app/sale_state.h"
#include "platform/db/connection.h"

void RegistrarDanfcePendenteNaTransacao(TADOConnection &db, int codigo) {
  // A row a restored database kept for the same code names an older payment: this one replaces it.
  db.Execute("delete from DanfcePendente where CodigoVenda =:PAR1", {codigo});
  InserirVendaDoCaixa(db, "DanfcePendente", codigo);
}

void EncerrarDanfcePendente(TADOConnection &db, int codigo) {
  // Not worth a sync of its own: lost to a power cut, it makes the start ask once more, never print unasked.
  const TDeferredCommits semEsperarODisco(db);
  db.Execute("delete from DanfcePendente where CodigoVenda =:PAR1", {codigo});
}

QList<int> DanfcesPendentesDoCaixa(TADOConnection &db) {
  return VendasDoCaixa(db, "DanfcePendente", CaixaDaConexao(db).Chave);
}

void AssumirDanfcesPendentes(TADOConnection &db, const QString &chave) {
  const TCaixaDaVenda eu = CaixaDaConexao(db);
  if (chave == eu.Chave) return;
  db.Execute("update DanfcePendente set Caixa =:PAR1, Maquina =:PAR2, Pasta =:PAR3 where Caixa =:PAR4",
             {eu.Chave, eu.Maquina, eu.Pasta, chave});
}
