// The NFC-e documents kept in the shop database.
#include "data/nfce_documents.h"

#include <QDateTime>

#include "data/dm1.h"
#include "platform/db/dataset.h"

// Adds a row for each document built, reads the rows back with the highest ID first, and deletes
// those of one number and sale. Enviado is not set here: MarcarNFCeEnviada does that, and
// ChavesEnviadasNFCe lists only rows so marked.
void GuardarDocumentoNFCe(TADOConnection &db, const QString &chave, int numero, int venda, const QString &xml) {
  db.Execute("insert into DocumentoNFCe (ChaveNFE, NumNFCE, CodigoVenda, XML, Data) values (:PAR1, :PAR2, :PAR3, "
             ":PAR4, :PAR5)",
             {chave, numero, venda, xml, QDateTime::currentDateTime()});
}

QStringList DocumentosNFCe(TADOConnection &db, const QString &chave) {
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select XML from DocumentoNFCe where ChaveNFE =:PAR1 order by ID desc", {chave});
  QStringList xmls;
  for (q.First(); !q.Eof(); q.Next()) xmls << q.FieldByName("XML").AsString();
  return xmls;
}

QString UltimoDocumentoNFCe(TADOConnection &db, int numero, int venda) {
  TADOQuery q(&db);
  TDM1::Reopen(q, "Select XML from DocumentoNFCe where NumNFCE =:PAR1 and CodigoVenda =:PAR2 order by ID desc",
               {numero, venda});
  return q.IsEmpty() ? QString() : q.FieldByName("XML").AsString();
}

QStringList ChavesEnviadasNFCe(TADOConnection &db, int numero, int venda) {
  TADOQuery q(&db);
  TDM1::Reopen(q,
               "Select ChaveNFE from DocumentoNFCe where NumNFCE =:PAR1 and CodigoVenda =:PAR2 and Enviado = 'Sim' "
               "order by ID desc",
               {numero, venda});
  QStringList chaves;
  // A key built more than once has several rows; its first appearance, the newest, sets its place.
  // Rows B, A, B give B, A.
  for (q.First(); !q.Eof(); q.Next())
    if (!chaves.contains(q.FieldByName("ChaveNFE").AsString())) chaves << q.FieldByName("ChaveNFE").AsString();
  return chaves;
}

// Sent and unsent rows go alike, but documents of the same sale under another number stay.
void EsquecerDocumentosNFCe(TADOConnection &db, int numero, int venda) {
  db.Execute("delete from DocumentoNFCe where NumNFCE =:PAR1 and CodigoVenda =:PAR2", {numero, venda});
}
