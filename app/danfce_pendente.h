// The DANFCe a payment still owes: written in the payment's commit, gone once the print is made.
#pragma once

#include <QList>

class QString;
class TADOConnection;

// Table "DanfcePendente": one row per sale whose payment committed with its fiscal document and whose DANFCe has not
// been printed yet, naming the till whose payment it was as the hold table does. It lives in the shop's database, in
// the payment's own transaction, so a stop between that commit and the print is the one thing that leaves a row: a
// start then offers the print where its own row says so, its own by key or taken over from the folder it was moved or
// copied from, and nowhere else (not another till's sale, not a sale an older copy of the till's folder names).

// Inside the payment's transaction: sale `codigo`'s DANFCe is this till's to print.
void RegistrarDanfcePendenteNaTransacao(TADOConnection &db, int codigo);
// Sale `codigo`'s DANFCe printed, or its print answered for: no start offers it again, on any till.
void EncerrarDanfcePendente(TADOConnection &db, int codigo);
// The sales whose DANFCe this till's payment owes, oldest first.
QList<int> DanfcesPendentesDoCaixa(TADOConnection &db);
// The DANFCe the till of key `chave` owes made this till's, in the database: a folder moved or copied here takes
// over what the till of its source folder owed, so no record stays under an identity no till starts as again.
void AssumirDanfcesPendentes(TADOConnection &db, const QString &chave);
