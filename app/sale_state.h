// Where a sale stands between F9 and the next sale, read from its row, and the payment road's steps in order.
#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>

class TADOConnection;

// A sale's state as its row tells it. The payment's transaction marks a sale received by writing `Transmitido`
// ("Não", then "Sim" once pushed); every state before it is one the till that owns the sale finishes. A pre-sale
// ("Rascunho") the push sent carries "Sim" with nothing of its payment written: it stays open.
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
// Whether a row's `Transmitido` tells its payment written: set, on a sale that is no pre-sale.
bool PagamentoGravado(const QString &status, const QString &transmitido);
// The same as an SQL condition (in parentheses); `prefixo` is the table's alias with its dot, or empty.
QString CondicaoPagamentoGravado(const QString &prefixo = {});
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
// Whether the document file a numbered sale names holds the authority's authorisation: the answer is written into
// the file as it arrives, so a stop before the sale recorded it leaves the file telling it.
bool AutorizadaNoArquivo(const QString &arquivo);
// What a sale holding an NFC-e number or document holds, as the cashier is told: "tem a NFC-e nº M emitida",
// "… autorizada" (answered, not yet recorded), "tem o número de NFC-e M reservado", "tem o arquivo da NFC-e gerado".
QString NotaQueAVendaTem(const TLinhaVenda &linha);

// The SQL condition (beginning with " and ") that a write of a sale's payment names: nothing of it written yet,
// and not in another till's hands (CondicaoNaoRetidaPorOutro). `prefixo` is the table's alias with its dot, or
// empty for a statement on `Venda` itself.
QString CondicaoAguardaPagamento(TADOConnection &db, const QString &prefixo = {});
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

// Runs `gravar`, a write of sale `codigo` that only its payment may make (a payment row typed, the customer or the
// note of the NFC-e), after one statement that takes the write lock and finds the sale still awaiting its payment
// and in no other till's hands; its number or document may be there already. False, nothing written and the
// cashier told `RecusaDaVenda`, otherwise.
bool GravarSeAguardaPagamentoNoCaixa(TADOConnection &db, int codigo, const std::function<void()> &gravar);
// Whether the `gravar` of one of those writes over sale `codigo` is running on `db`: the write lock is taken and
// the sale found as the write expects, so what is read of it now is what the write sees.
bool DentroDaGravacaoDaVenda(const TADOConnection &db, int codigo);

// What the cashier is told when a sale read earlier is no longer in the state an action expects:
// "A venda N foi recebida em outro caixa.", "… foi excluída …", "… foi cancelada …".
QString VendaMudouEmOutroCaixa(int codigo, TSituacaoVenda agora);
// Why a write of sale `codigo` naming its expected state wrote nothing, as the database holds it now: another
// till's hold ("A venda N está sendo recebida em outro caixa: …") or the state another till left.
QString RecusaDaVenda(TADOConnection &db, int codigo);

// --- The hold: a sale in one till's hands from F7 to its payment's commit ---
// Table "VendaEmPagamento": one row per sale held, naming the till by a digest of its identity (folder, host,
// database) and, for people, its machine and folder.

// The till a connection belongs to, by its key in the hold table and the words that name it.
struct TCaixaDaVenda {
  QString Chave;      // hex digest of folder, host and database
  QString Maquina;
  QString Pasta;
  QString Descricao() const;  // "máquina M, pasta P"
};
TCaixaDaVenda CaixaDaConexao(const TADOConnection &db);
// The key in the hold table of the till of folder `pasta` on machine `maquina` and database `banco`.
QString ChaveDoCaixa(const std::string &pasta, const std::string &maquina, const std::string &banco);
// Tests that run two tills in one process give the second connection a till of its own.
void DefinirCaixaDaConexao(const TADOConnection &db, const TCaixaDaVenda &caixa);
void EsquecerCaixaDaConexao(const TADOConnection &db);

// The SQL condition (beginning with " and ") of a sale in no other till's hands. `codigoVenda` is the SQL
// expression of the sale's Codigo in the statement.
QString CondicaoNaoRetidaPorOutro(const TADOConnection &db, const QString &codigoVenda = "Venda.Codigo");
// The till holding sale `codigo`, when one does.
std::optional<TCaixaDaVenda> RetentorDaVenda(TADOConnection &db, int codigo);
// The till holding sale `codigo` when it is another till than this connection's; whether this till holds it.
std::optional<TCaixaDaVenda> RetidaPorOutroCaixa(TADOConnection &db, int codigo);
bool RetidaPeloCaixa(TADOConnection &db, int codigo);
// Whether sale `codigo` awaits its payment in another till's hands.
bool VendaRetidaPorOutro(TADOConnection &db, int codigo);
// "A venda N está sendo recebida em outro caixa (máquina M, pasta P)."
QString VendaRetidaEmOutroCaixa(int codigo, const TCaixaDaVenda &retentor);

// Takes sale `codigo` into this till's hands, inside the caller's transaction (which must hold the write lock
// already: a write of the sale naming its state comes first). False when another till holds it.
bool ReterNaTransacao(TADOConnection &db, int codigo);
// Takes sale `codigo` into this till's hands in one transaction of its own, naming the state a payment expects.
// False, nothing written and `recusa` set (RecusaDaVenda), when the sale is no longer awaiting its payment or
// another till holds it. With `quemAtende`, that write also makes it the operator's who takes it (F7).
bool ReterVenda(TADOConnection &db, int codigo, QString *recusa = nullptr, const QString *quemAtende = nullptr);
// Gives back this till's hold of sale `codigo` once its window is left, unless the sale holds an NFC-e number or
// document whose payment is still to be written: such a sale stays this till's to finish.
void LiberarVenda(TADOConnection &db, int codigo);
// Inside the payment's transaction: this till's hold goes with it.
void EncerrarRetencaoNaTransacao(TADOConnection &db, int codigo);
// The administrator's release of sale `codigo` from `retentor`, the till the warning named (asked for by the
// caller): in one transaction its hold goes and, while the sale still awaits its payment, the payment rows that till
// typed go back to zero, so the till that takes the sale starts from nothing typed. False, nothing written, when that
// till holds it no more (it finished or left meanwhile). `digitados` gets what was typed there ("DINHEIRO 50,00").
// A sale whose NFC-e the authority may hold keeps instead the payment rows its document was built from, written back
// in the same transaction; `declarada` gets that NFC-e's number (0 when the rows went to zero).
bool RemoverRetencao(TADOConnection &db, int codigo, const TCaixaDaVenda &retentor, QStringList *digitados = nullptr,
                     int *declarada = nullptr);
// What sale `codigo`'s NFC-e claim spent goes back when the sale, still awaiting its payment in no other till's hands,
// holds a number and no document: its payment left, nothing declares it. Inside the caller's transaction, or its own.
void DevolverSaldosSemDocumento(TADOConnection &db, int codigo);
// The tables of a till's sales (VendaEmPagamento, DanfcePendente): a row per sale, naming its till as
// CaixaDaConexao does. `tabela` is one of those names, never outside text.
void InserirVendaDoCaixa(TADOConnection &db, const char *tabela, int codigo);
// The sales of till `chave` in `tabela`, oldest first.
QList<int> VendasDoCaixa(TADOConnection &db, const char *tabela, const QString &chave);
// The sales this till holds, oldest first: what a restart finds again.
QList<int> VendasRetidasPeloCaixa(TADOConnection &db);
// A start's give-back: the holds till `chave` left on sales with no NFC-e number nor document, which only the
// windows gone with its program kept. Its numbered or documented sales stay held, its to finish.
void LiberarRetencoesSemNumero(TADOConnection &db, const QString &chave);

// A sale in this till's hands for as long as this lives, as a lock guard holds its lock: its end gives the hold
// back (LiberarVenda), so no early return, refusal or exception of the road that took it leaves one behind. A sale
// its payment received has no hold left; one an NFC-e number or document makes this till's to finish keeps it.
class TRetencaoDaVenda {
 public:
  TRetencaoDaVenda() = default;
  ~TRetencaoDaVenda();
  TRetencaoDaVenda(const TRetencaoDaVenda &) = delete;
  TRetencaoDaVenda &operator=(const TRetencaoDaVenda &) = delete;
  // Takes sale `codigo` as ReterVenda does, giving back first the one held before. False, `recusa` set, when refused.
  bool Tomar(TADOConnection &db, int codigo, QString *recusa = nullptr, const QString *quemAtende = nullptr);
  // Gives it back now; later calls, and the end, do nothing more. Raises what the database raises.
  void Devolver();
  // The sale held; 0 when none.
  int Codigo() const { return codigo_; }

 private:
  TADOConnection *db_ = nullptr;
  int codigo_ = 0;
};

// What a payment window shows of a sale, as one text: its total and discounts, its items and its payment rows.
// Compared at the commit, so a sale changed since the window read it is read again, never paid short.
QString VersaoDaVenda(TADOConnection &db, int codigo);

// The payment road's commits, in order. After each one a stop (a power cut, a kill) leaves a state the till finishes.
enum class TEtapaVenda {
  evCobrancaPixCriada,    // a PIX charge the PSP created, recorded with its sale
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
