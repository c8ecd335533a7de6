// Where a sale stands between F9 and the next sale, read from its row, and the payment road's steps in order.
#pragma once

#include <QString>
#include <functional>

class TADOConnection;

// A sale's state as its row tells it. The payment's transaction marks a sale received by writing `Transmitido`
// ("Não", then "Sim" once pushed); every state before it is one the till that owns the sale finishes.
enum class TSituacaoVenda {
  svInexistente,           // no row: deleted, by another till or a purge
  svAberta,                // rung up, a table, a comanda or a pre-sale; nothing of the payment written
  svNumerada,              // an NFC-e number claimed, no document recorded, the payment not written
  svDocumentada,           // its NFC-e recorded (authorised or in contingency), the payment not written
  svRecebida,              // the payment written, and its document issued if it ever had a number
  svRecebidaSemDocumento,  // the payment written on a number whose document is not issued: the work list issues it
  svCancelada,
};

// The columns the state is read from.
struct TLinhaVenda {
  bool Existe = false;
  int Codigo = 0;
  QString Status;
  int NumNFCE = 0;
  QString ChaveNFE;
  QString Transmitido;
  QString LocalXML2;
};

TSituacaoVenda SituacaoDaVenda(const TLinhaVenda &linha);
// The row of sale `codigo` as the database holds it now (not a dataset's copy).
TLinhaVenda LerLinhaVenda(TADOConnection &db, int codigo);
inline TSituacaoVenda LerSituacaoDaVenda(TADOConnection &db, int codigo) {
  return SituacaoDaVenda(LerLinhaVenda(db, codigo));
}
// Whether its payment is still to be written: open, numbered or documented.
bool AguardaPagamento(TSituacaoVenda situacao);
// Whether it holds an NFC-e number or a document file: what F5 and the purges must leave as it is.
bool TemNumeroOuDocumento(const TLinhaVenda &linha);
// Numbered or documented with its payment still to be written: its items and total are fixed, and F7 finishes
// it.
bool SoFaltaPagamento(const TLinhaVenda &linha);

// The SQL condition (beginning with " and ") that a write of a sale's payment names: nothing of it written yet.
// `prefixo` is the table's alias with its dot, or empty.
QString CondicaoAguardaPagamento(const QString &prefixo = {});
// The SQL condition (beginning with " and ") of a sale that holds no NFC-e number and no document, as
// `TemNumeroOuDocumento` tells it: what a deletion of an open sale names, so no number is ever lost.
QString CondicaoSemNumeroNemDocumento(const QString &prefixo = {});

// The SQL condition (in parentheses) of a sale in svRecebidaSemDocumento: its payment written on a number
// whose document is not issued, what the NFC-e work list lists to issue it under that number.
QString CondicaoRecebidaSemDocumento(const QString &prefixo = {});

// Runs `gravar`, a write of sale `codigo` (its items, its own fields) decided from rows read earlier, after one
// statement that takes the database's write lock and finds the sale still open: its payment not written, no NFC-e
// number nor document. Inside the caller's transaction when one is open, else in one of its own. False, with nothing
// written and the cashier told `VendaMudouEmOutroCaixa`, when another till received, cancelled, numbered or deleted
// the sale meanwhile.
bool GravarSeAguardaPagamento(TADOConnection &db, int codigo, const std::function<void()> &gravar);

// What the cashier is told when a sale read earlier is no longer in the state an action expects:
// "A venda N foi recebida em outro caixa.", "… foi excluída …", "… foi cancelada …".
QString VendaMudouEmOutroCaixa(int codigo, TSituacaoVenda agora);

// The payment road's commits, in order. After each one a stop (a power cut, a kill) leaves a state the till finishes.
enum class TEtapaVenda {
  evCamposGravados,       // the sale's own fields (customer, date, "Venda Externa", CPF, note)
  evNumeroReservado,      // the NFC-e number claimed for the sale
  evDocumentoGerado,      // the document built and its file written (LocalXML2)
  evDocumentoEnviado,     // the authority answered; the answer not yet recorded
  evDocumentoRegistrado,  // status, key, protocol and file recorded on the sale
  evPagamentoGravado,     // the payment's transaction committed: the sale is received
  evDanfceImpresso,       // the DANFCe printed
  evProximaVenda,         // the next sale opened
};

// Called by the payment road once a step's write is committed. The tests set a watcher to stop the road there
// as a power cut would (the process ends without any cleanup); the program sets none.
void EtapaConcluida(TEtapaVenda etapa);
void SetObservadorDeEtapas(std::function<void(TEtapaVenda)> observador);
