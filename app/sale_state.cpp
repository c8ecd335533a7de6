// The sale's state from its row, the condition a payment's write names, and the step watcher.
#include "app/sale_state.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <stdexcept>
#include <mutex>
#include <utility>
#include <vector>

#include "app/sale_status.h"
#include "app/venda_do_caixa.h"
#include "data/nfce_payment.h"
#include "platform/db/database_identity.h"
#include "platform/program_files.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"

namespace {
// Built at first use and empty until SetObservadorDeEtapas fills it; EtapaConcluida tests for
// that.
std::function<void(TEtapaVenda)> &Observador() {
  static std::function<void(TEtapaVenda)> o;
  return o;
}

// One lock for two things: the map of assigned tills and the last till remembered in
// CaixaDaConexao.
std::mutex &TravaDosCaixas() {
  static std::mutex m;
  return m;
}
// Keyed by the connection's address. An entry must be removed with EsquecerCaixaDaConexao before
// its connection goes, or a later connection at the same address would take over its till.
std::map<const TADOConnection *, TCaixaDaVenda> &CaixasDefinidos() {
  static std::map<const TADOConnection *, TCaixaDaVenda> m;
  return m;
}

// The guarded writes whose `gravar` is running, innermost last.
std::vector<std::pair<const TADOConnection *, int>> &GravacoesEmCurso() {
  // A stack rather than a single pair, because a `gravar` may itself start another guarded write.
  static std::vector<std::pair<const TADOConnection *, int>> g;
  return g;
}

// Runs `gravar` after one statement that takes the write lock and finds the sale as `condicao` says.
bool GravarSe(TADOConnection &db, int codigo, const QString &condicao, const std::function<void()> &gravar) {
  // With a transaction already open, this joins it and leaves both commit and rollback to whoever
  // opened it.
  const bool propria = !db.InTransaction();
  if (propria) db.BeginTrans();
  try {
    // The first write takes the write lock: no other till changes the sale between this check and `gravar`.
    if (db.Execute("update Venda set Status = Status where Codigo =:PAR1" + condicao, {codigo}) == 0) {
      // Ended before the message, so no transaction opened here stays open while the cashier reads
      // it.
      if (propria) db.RollbackTrans();
      ShowError(RecusaDaVenda(db, codigo));
      return false;
    }
    {
      GravacoesEmCurso().emplace_back(&db, codigo);
      // The destructor removes the entry even when `gravar` throws; otherwise
      // DentroDaGravacaoDaVenda would go on answering true for this sale.
      const struct TFim {
        ~TFim() { GravacoesEmCurso().pop_back(); }
      } fim;
      gravar();
    }
    if (propria) db.CommitTrans();
    return true;
  } catch (...) {
    // Asked again because the transaction may already have ended by the time the exception arrives
    // here.
    if (propria && db.InTransaction()) db.RollbackTrans();
    throw;
  }
}
}  // namespace

bool PagamentoGravado(const QString &status, const QString &transmitido) {
  // The push marks a pre-sale "Sim" too (it sends pre-sales as they stand): only the item changes are locked by it.
  return !transmitido.trimmed().isEmpty() && status.compare(StatusVenda::Rascunho, Qt::CaseInsensitive) != 0;
}

// The coalesce makes a null Status count as "not a pre-sale". A plain comparison with null would
// be unknown, and so would the `not` that CondicaoAguardaPagamento puts in front. Keep this in
// step with PagamentoGravado.
QString CondicaoPagamentoGravado(const QString &p) {
  return "(" + p + "Transmitido is not null and " + p + "Transmitido <> '' and coalesce(" + p +
         "Status, '') <> 'Rascunho')";
}

// The order of the tests decides: cancellation wins over payment, and payment over document. With
// number 12 and no document issued, a Transmitido of "Não" gives svRecebidaSemDocumento, while an
// empty one gives svNumerada.
TSituacaoVenda SituacaoDaVenda(const TLinhaVenda &l) {
  if (!l.Existe) return TSituacaoVenda::svInexistente;
  if (VendaCancelada(l.Status)) return TSituacaoVenda::svCancelada;
  const bool documentada = DocumentoFiscalEmitido(l.Status);
  if (PagamentoGravado(l.Status, l.Transmitido))
    return l.NumNFCE >= 1 && !documentada ? TSituacaoVenda::svRecebidaSemDocumento : TSituacaoVenda::svRecebida;
  if (documentada) return TSituacaoVenda::svDocumentada;
  if (l.NumNFCE >= 1) return TSituacaoVenda::svNumerada;
  return TSituacaoVenda::svAberta;
}

// With no row, the result keeps the code asked for and Existe stays false, which SituacaoDaVenda
// tests first. The text fields whose emptiness matters are trimmed, so a column of blanks counts
// as empty.
TLinhaVenda LerLinhaVenda(TADOConnection &db, int codigo) {
  TLinhaVenda l;
  l.Codigo = codigo;
  TADOQuery q(&db);
  q.SetSQL("Select Status, NumNFCE, ChaveNFE, Transmitido, LocalXML2 from Venda where Codigo =:PAR1");
  q.Parameters(0).SetValue(codigo);
  q.Open();
  if (q.IsEmpty()) return l;
  l.Existe = true;
  l.Status = q.FieldByName("Status").AsString();
  l.NumNFCE = q.FieldByName("NumNFCE").AsInteger();
  l.ChaveNFE = q.FieldByName("ChaveNFE").AsString().trimmed();
  l.Transmitido = q.FieldByName("Transmitido").AsString().trimmed();
  l.LocalXML2 = q.FieldByName("LocalXML2").AsString().trimmed();
  return l;
}

bool AguardaPagamento(TSituacaoVenda s) {
  return s == TSituacaoVenda::svAberta || s == TSituacaoVenda::svNumerada || s == TSituacaoVenda::svDocumentada;
}

// Any one sign is enough: a key or a file path counts even when the number is missing.
bool TemNumeroOuDocumento(const TLinhaVenda &l) {
  return l.NumNFCE >= 1 || !l.ChaveNFE.isEmpty() || !l.LocalXML2.isEmpty() || DocumentoFiscalEmitido(l.Status);
}

bool SoFaltaPagamento(const TLinhaVenda &l) {
  return AguardaPagamento(SituacaoDaVenda(l)) && TemNumeroOuDocumento(l);
}

// Answers false on every doubt: no name, a file that does not open, broken XML, another status or
// no protocol number.
bool AutorizadaNoArquivo(const QString &arquivo) {
  if (arquivo.isEmpty()) return false;
  QFile f(arquivo);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The protocol's own fields (infProt), not the document's: 100 and 150 are the authorisations.
  QXmlStreamReader xml(&f);
  // Set at the start of infProt, so a cStat or nProt that comes earlier in the file is ignored.
  bool noProtocolo = false;
  QString cStat, nProt;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == u"infProt") noProtocolo = true;
      else if (noProtocolo && xml.name() == u"cStat") cStat = xml.readElementText().trimmed();
      else if (noProtocolo && xml.name() == u"nProt") nProt = xml.readElementText().trimmed();
    } else if (xml.isEndElement() && xml.name() == u"infProt") {
      // The first infProt decides; nothing after it is read.
      break;
    }
  }
  // A file cut off inside infProt leaves the reader in error, so a status read before the cut is
  // not enough.
  return !xml.hasError() && (cStat == "100" || cStat == "150") && !nProt.isEmpty();
}

// Meant for a sale that TemNumeroOuDocumento accepts: the last answer is reached by elimination
// and would be wrong for a sale holding nothing.
QString NotaQueAVendaTem(const TLinhaVenda &l) {
  if (SituacaoDaVenda(l) == TSituacaoVenda::svDocumentada)
    return "tem a NFC-e" + (l.NumNFCE >= 1 ? " nº " + QString::number(l.NumNFCE) : QString()) + " emitida";
  // Answered and not yet recorded: the number is no longer only reserved.
  if (l.NumNFCE >= 1 && AutorizadaNoArquivo(l.LocalXML2))
    return "tem a NFC-e nº " + QString::number(l.NumNFCE) + " autorizada";
  if (l.NumNFCE >= 1) return "tem o número de NFC-e " + QString::number(l.NumNFCE) + " reservado";
  return "tem o arquivo da NFC-e gerado";
}

// Null Status is let in by name, since a comparison with null would drop the row. With an empty
// prefix the code is still written as Venda.Codigo, which ties the hold's subquery to the row of
// the outer statement.
QString CondicaoAguardaPagamento(TADOConnection &db, const QString &p) {
  return " and not " + CondicaoPagamentoGravado(p) + " and (" + p + "Status is null or (" + p +
         "Status <> 'Cancelada' and " + p + "Status <> 'NFCE CANCELADA'))" +
         CondicaoNaoRetidaPorOutro(db, (p.isEmpty() ? QStringLiteral("Venda.") : p) + "Codigo");
}

// The SQL counterpart of a false TemNumeroOuDocumento: number, key, file and status must all say
// no. A new sign added to one has to be added to the other.
QString CondicaoSemNumeroNemDocumento(const QString &p) {
  return " and (" + p + "NumNFCE is null or " + p + "NumNFCE < 1) and (" + p + "ChaveNFE is null or ltrim(rtrim(" + p +
         "ChaveNFE)) = '') and (" + p + "LocalXML2 is null or ltrim(rtrim(" + p + "LocalXML2)) = '') and (" + p +
         "Status is null or " + p + "Status not in ('NFCE ENVIADA', 'NFCE OFFLINE', 'NFE ENVIADA'))";
}

// Selects in SQL what SituacaoDaVenda calls svRecebidaSemDocumento. The cancelled statuses are
// listed because that function tests cancellation before payment.
QString CondicaoRecebidaSemDocumento(const QString &p) {
  return "(" + p + "NumNFCE >= 1 and " + CondicaoPagamentoGravado(p) + " and coalesce(" + p +
         "Status, '') not in ('NFCE ENVIADA', 'NFCE OFFLINE', 'NFE ENVIADA', 'Cancelada', 'NFCE CANCELADA'))";
}

QString VendaMudouEmOutroCaixa(int codigo, TSituacaoVenda agora) {
  const QString n = QString::number(codigo);
  switch (agora) {
    case TSituacaoVenda::svInexistente:
      return "A venda " + n + " foi excluída em outro caixa.";
    case TSituacaoVenda::svCancelada:
      return "A venda " + n + " foi cancelada em outro caixa.";
    case TSituacaoVenda::svRecebida:
    case TSituacaoVenda::svRecebidaSemDocumento:
      return "A venda " + n + " foi recebida em outro caixa.";
    // Open, numbered or documented: the sale still awaits its payment but is not as the action
    // expected.
    default:
      return "A venda " + n + " foi alterada em outro caixa.";
  }
}

bool GravarSeAguardaPagamento(TADOConnection &db, int codigo, const std::function<void()> &gravar) {
  return GravarSe(db, codigo, CondicaoAguardaPagamento(db) + CondicaoSemNumeroNemDocumento(), gravar);
}

bool GravarSeAguardaPagamentoNoCaixa(TADOConnection &db, int codigo, const std::function<void()> &gravar) {
  return GravarSe(db, codigo, CondicaoAguardaPagamento(db), gravar);
}

// Both must match: a guarded write proves the state of its own sale on its own connection, and
// nothing about another.
bool DentroDaGravacaoDaVenda(const TADOConnection &db, int codigo) {
  for (const auto &[conexao, venda] : GravacoesEmCurso())
    if (conexao == &db && venda == codigo) return true;
  return false;
}

// Reads the sale anew, so the message tells its state now. A hold is named only while the payment
// is still awaited; on a received or cancelled sale, that state is the reason given.
QString RecusaDaVenda(TADOConnection &db, int codigo) {
  const TSituacaoVenda agora = LerSituacaoDaVenda(db, codigo);
  if (AguardaPagamento(agora))
    if (const std::optional<TCaixaDaVenda> retentor = RetidaPorOutroCaixa(db, codigo))
      return VendaRetidaEmOutroCaixa(codigo, *retentor);
  return VendaMudouEmOutroCaixa(codigo, agora);
}

// --- The hold ---

QString TCaixaDaVenda::Descricao() const { return "máquina " + Maquina + ", pasta " + Pasta; }

TCaixaDaVenda CaixaDaConexao(const TADOConnection &db) {
  // Named in every write of a shared sale: worked out again only when the program folder or the database changes.
  struct TUltimo {
    std::string Programa;
    QString Banco;
    TCaixaDaVenda Caixa;
  };
  static TUltimo ultimo;
  const std::string programa = ProgramDir().string();
  // Worked out on each call, because it is half of the test that tells whether the remembered till
  // still applies.
  const QString banco = DatabaseIdentity(db);
  {
    // This block releases the lock before it is taken again below; a std::mutex held twice by one
    // thread would hang it. A till assigned by DefinirCaixaDaConexao is looked up before the
    // remembered one.
    std::lock_guard<std::mutex> trava(TravaDosCaixas());
    if (auto it = CaixasDefinidos().find(&db); it != CaixasDefinidos().end()) return it->second;
    // An empty key means nothing has been remembered yet.
    if (!ultimo.Caixa.Chave.isEmpty() && ultimo.Programa == programa && ultimo.Banco == banco) return ultimo.Caixa;
  }
  const TIdentidadeDoCaixa id = IdentidadeDoCaixa(db);
  TCaixaDaVenda c;
  c.Pasta = QString::fromStdString(id.Pasta);
  c.Maquina = QString::fromStdString(id.Maquina);
  c.Chave = ChaveDoCaixa(id.Pasta, id.Maquina, id.Banco);
  std::lock_guard<std::mutex> trava(TravaDosCaixas());
  ultimo = {programa, banco, c};
  return c;
}

// The line breaks keep the parts separate: without them, folder "ab" with machine "c" would give
// the same key as "a" with "bc". The result is 40 hex digits. Changing the order or the separator
// changes every till's key, and holds already stored would no longer match.
QString ChaveDoCaixa(const std::string &pasta, const std::string &maquina, const std::string &banco) {
  // A digest: a key of fixed width and of hex digits only, whatever the folder's name holds.
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(pasta + '\n' + maquina + '\n' + banco),
                               QCryptographicHash::Sha1)
          .toHex());
}

// Replaces an earlier assignment for the same connection. The key should hold letters and digits
// only, since CondicaoNaoRetidaPorOutro drops other characters before comparing it with the stored
// one.
void DefinirCaixaDaConexao(const TADOConnection &db, const TCaixaDaVenda &caixa) {
  std::lock_guard<std::mutex> trava(TravaDosCaixas());
  CaixasDefinidos()[&db] = caixa;
}

void EsquecerCaixaDaConexao(const TADOConnection &db) {
  std::lock_guard<std::mutex> trava(TravaDosCaixas());
  CaixasDefinidos().erase(&db);
}

// A sale with no hold row passes, and so does one this till holds; only a row with another key
// excludes it.
QString CondicaoNaoRetidaPorOutro(const TADOConnection &db, const QString &codigoVenda) {
  // The key is hex digits only (CaixaDaConexao), so it is written into the statement as it is.
  QString chave = CaixaDaConexao(db).Chave;
  static const QRegularExpression foraDaChave("[^0-9A-Za-z]");
  chave.remove(foraDaChave);
  return " and not exists (select 1 from VendaEmPagamento where VendaEmPagamento.CodigoVenda = " + codigoVenda +
         " and VendaEmPagamento.Caixa <> '" + chave + "')";
}

// Blanks around the stored key are cut so that it compares equal to the one from CaixaDaConexao.
std::optional<TCaixaDaVenda> RetentorDaVenda(TADOConnection &db, int codigo) {
  TADOQuery q(&db);
  q.SetSQL("Select Caixa, Maquina, Pasta from VendaEmPagamento where CodigoVenda =:PAR1");
  q.Parameters(0).SetValue(codigo);
  q.Open();
  if (q.IsEmpty()) return std::nullopt;
  return TCaixaDaVenda{q.FieldByName("Caixa").AsString().trimmed(), q.FieldByName("Maquina").AsString(),
                       q.FieldByName("Pasta").AsString()};
}

// An empty answer covers two cases: nobody holds the sale, or this till does. RetidaPeloCaixa
// tells them apart.
std::optional<TCaixaDaVenda> RetidaPorOutroCaixa(TADOConnection &db, int codigo) {
  std::optional<TCaixaDaVenda> retentor = RetentorDaVenda(db, codigo);
  if (retentor && retentor->Chave == CaixaDaConexao(db).Chave) retentor.reset();
  return retentor;
}

bool RetidaPeloCaixa(TADOConnection &db, int codigo) {
  const std::optional<TCaixaDaVenda> retentor = RetentorDaVenda(db, codigo);
  return retentor && retentor->Chave == CaixaDaConexao(db).Chave;
}

// A hold row left on a sale already received or cancelled does not count.
bool VendaRetidaPorOutro(TADOConnection &db, int codigo) {
  return AguardaPagamento(LerSituacaoDaVenda(db, codigo)) && RetidaPorOutroCaixa(db, codigo);
}

QString VendaRetidaEmOutroCaixa(int codigo, const TCaixaDaVenda &retentor) {
  return "A venda " + QString::number(codigo) + " está sendo recebida em outro caixa (" + retentor.Descricao() + ").";
}

// Taking a sale this till already holds succeeds and adds no second row. Reading first and
// inserting afterwards works only under the write lock; without it, two tills could both find the
// sale free.
bool ReterNaTransacao(TADOConnection &db, int codigo) {
  const TCaixaDaVenda eu = CaixaDaConexao(db);
  if (const std::optional<TCaixaDaVenda> retentor = RetentorDaVenda(db, codigo)) return retentor->Chave == eu.Chave;
  InserirVendaDoCaixa(db, "VendaEmPagamento", codigo);
  return true;
}

bool ReterVenda(TADOConnection &db, int codigo, QString *recusa, const QString *quemAtende) {
  // Needs a transaction of its own, because a refusal rolls everything back and a success must be
  // committed before the caller goes on. Being called inside one is a programming error, not a
  // refusal.
  if (db.InTransaction()) throw std::logic_error("ReterVenda inside a transaction");
  db.BeginTrans();
  try {
    // The write lock first, naming the state a payment expects and no other till's hold.
    const int tomada =
        !quemAtende
            ? db.Execute("update Venda set Status = Status where Codigo =:PAR1" + CondicaoAguardaPagamento(db), {codigo})
            : db.Execute("update Venda set QuemAtende =:PAR1 where Codigo =:PAR2" + CondicaoAguardaPagamento(db),
                         {*quemAtende, codigo});
    // The order matters: ReterNaTransacao runs only when the update has matched the sale and so
    // taken the lock.
    if (tomada == 0 || !ReterNaTransacao(db, codigo)) {
      db.RollbackTrans();
      // Read after the rollback, so the reason comes from the sale as it stands without this
      // attempt.
      if (recusa) *recusa = RecusaDaVenda(db, codigo);
      return false;
    }
    db.CommitTrans();
    return true;
  } catch (...) {
    if (db.InTransaction()) db.RollbackTrans();
    throw;
  }
}

namespace {
// Gives back till `chave`'s hold of sale `codigo` unless a number or document makes the sale that till's to finish.
// Read first, then deleted: only the holder could number a sale it holds.
void LiberarSeSemNumero(TADOConnection &db, int codigo, const QString &chave) {
  // Code 0 stands for no sale. The delete names the till as well, so another till's hold of the
  // same sale is left alone.
  if (codigo == 0 || SoFaltaPagamento(LerLinhaVenda(db, codigo))) return;
  db.Execute("delete from VendaEmPagamento where CodigoVenda =:PAR1 and Caixa =:PAR2", {codigo, chave});
}
}  // namespace

void LiberarVenda(TADOConnection &db, int codigo) {
  // Done while the hold still stands. Once it is dropped, another till may take the sale, and the
  // update in DevolverSaldosSemDocumento would then match nothing.
  if (codigo != 0 && SaldosGastos(db, codigo)) DevolverSaldosSemDocumento(db, codigo);
  LiberarSeSemNumero(db, codigo, CaixaDaConexao(db).Chave);
}

// A sale that does not fit the condition is no error: nothing is given back and the call ends
// normally.
void DevolverSaldosSemDocumento(TADOConnection &db, int codigo) {
  const bool propria = !db.InTransaction();
  if (propria) db.BeginTrans();
  try {
    // Under the write lock, a sale still awaiting its payment in no other till's hands, numbered with no document
    // built: nothing declares what its claim spent.
    if (db.Execute("update Venda set Status = Status where Codigo =:PAR1 and NumNFCE >= 1 and (ChaveNFE is null or "
                   "ltrim(rtrim(ChaveNFE)) = '') and (LocalXML2 is null or ltrim(rtrim(LocalXML2)) = '') and "
                   "coalesce(Status, '') not in ('NFCE ENVIADA', 'NFCE OFFLINE', 'NFE ENVIADA')" +
                       CondicaoAguardaPagamento(db),
                   {codigo}) > 0)
      DevolverSaldosNaTransacao(db, codigo);
    if (propria) db.CommitTrans();
  } catch (...) {
    if (propria && db.InTransaction()) db.RollbackTrans();
    throw;
  }
}

// Deletes only this till's row; finding none is not an error.
void EncerrarRetencaoNaTransacao(TADOConnection &db, int codigo) {
  db.Execute("delete from VendaEmPagamento where CodigoVenda =:PAR1 and Caixa =:PAR2", {codigo, CaixaDaConexao(db).Chave});
}

bool RemoverRetencao(TADOConnection &db, int codigo, const TCaixaDaVenda &retentor, QStringList *digitados,
                     int *declarada) {
  // Cleared first, so a false return never leaves the caller with values from an earlier call.
  if (digitados) digitados->clear();
  if (declarada) *declarada = 0;
  const bool propria = !db.InTransaction();
  if (propria) db.BeginTrans();
  // The hold has to be deleted before the sale is tested: CondicaoAguardaPagamento excludes sales
  // held by another till, so with the row still there the update below would match nothing and the
  // typed payments would stay.
  try {
    // Only the hold the warning named: a till that finished or left meanwhile is not released in its place.
    if (db.Execute("delete from VendaEmPagamento where CodigoVenda =:PAR1 and Caixa =:PAR2", {codigo, retentor.Chave}) ==
        0) {
      if (propria) db.RollbackTrans();
      return false;
    }
    // What that till typed is its cashier's, never the next one's; a sale received meanwhile keeps its payment. A
    // document the authority may hold declares its payment: that one is the sale's, whoever finishes it.
    if (db.Execute("update Venda set Status = Status where Codigo =:PAR1" + CondicaoAguardaPagamento(db), {codigo}) > 0) {
      // A declared payment ends the work here: the spent balances are not given back and the rows
      // are not set to zero.
      if (const std::optional<TPagamentoDeclarado> declarado = PagamentoDeclarado(db, codigo)) {
        EscreverPagamentoDeclarado(db, codigo, *declarado);
        if (digitados) *digitados = declarado->Partes();
        if (declarada) *declarada = declarado->NumNFCE;
        if (propria) db.CommitTrans();
        return true;
      }
      // Finds this transaction open and joins it, so the balances return only if the whole release
      // is committed.
      DevolverSaldosSemDocumento(db, codigo);
      TADOQuery q(&db);
      // Read before the update below sets the amounts to zero; afterwards there would be nothing
      // left to report.
      q.SetSQL("Select FormaPGTO, Valor from pagamentos where NumVenda =:PAR1 and Valor <> 0 order by ID");
      q.Parameters(0).SetValue(codigo);
      q.Open();
      for (q.First(); !q.Eof(); q.Next())
        if (digitados)
          *digitados << q.FieldByName("FormaPGTO").AsString() + " " +
                            QString::fromStdString(q.FieldByName("Valor").AsCurrency().FormatBR(2, true));
      q.Close();
      // The rows stay and only their amounts go to zero.
      db.Execute("update pagamentos set Valor = 0 where NumVenda =:PAR1 and Valor <> 0", {codigo});
    }
    if (propria) db.CommitTrans();
    return true;
  } catch (...) {
    if (propria && db.InTransaction()) db.RollbackTrans();
    // The rollback undid the release, so the caller must not be told of payments as if they had
    // been cleared.
    if (digitados) digitados->clear();
    throw;
  }
}

// Does not look for an existing row; ReterNaTransacao does that before calling. The table name
// goes into the text because SQL takes no parameter there, while the values are all bound.
void InserirVendaDoCaixa(TADOConnection &db, const char *tabela, int codigo) {
  const TCaixaDaVenda eu = CaixaDaConexao(db);
  db.Execute(QStringLiteral("insert into %1 (CodigoVenda, Caixa, Maquina, Pasta, Desde) values (:PAR1, :PAR2, :PAR3, "
                            ":PAR4, :PAR5)")
                 .arg(QLatin1String(tabela)),
             {codigo, eu.Chave, eu.Maquina, eu.Pasta, QDateTime::currentDateTime()});
}

// The sale's code settles the order of rows with the same Desde, so the list comes out the same
// each time.
QList<int> VendasDoCaixa(TADOConnection &db, const char *tabela, const QString &chave) {
  TADOQuery q(&db);
  q.SetSQL(QStringLiteral("Select CodigoVenda from %1 where Caixa =:PAR1 order by Desde, CodigoVenda")
               .arg(QLatin1String(tabela)));
  q.Parameters(0).SetValue(chave);
  q.Open();
  QList<int> l;
  for (q.First(); !q.Eof(); q.Next()) l << q.FieldByName("CodigoVenda").AsInteger();
  return l;
}

QList<int> VendasRetidasPeloCaixa(TADOConnection &db) {
  return VendasDoCaixa(db, "VendaEmPagamento", CaixaDaConexao(db).Chave);
}

// The list is complete before the first delete, so no query is open on the table while its rows
// go. The till is the one given, which need not be this connection's, and a sale that only awaits
// its payment under a number or document keeps its hold.
void LiberarRetencoesSemNumero(TADOConnection &db, const QString &chave) {
  for (int codigo : VendasDoCaixa(db, "VendaEmPagamento", chave)) LiberarSeSemNumero(db, codigo, chave);
}

TRetencaoDaVenda::~TRetencaoDaVenda() {
  // Devolver may raise, and an exception leaving a destructor would end the program.
  try {
    Devolver();
  } catch (...) {
    // The end of a road goes on: a hold the database would not give back now is the start's to give back.
  }
}

// The earlier sale is given back even if the new one is then refused. The members are set only
// after success, so a refusal leaves this object holding nothing. The connection must outlive the
// object, which keeps its address.
bool TRetencaoDaVenda::Tomar(TADOConnection &db, int codigo, QString *recusa, const QString *quemAtende) {
  Devolver();
  if (!ReterVenda(db, codigo, recusa, quemAtende)) return false;
  db_ = &db;
  codigo_ = codigo;
  return true;
}

// The members are emptied before the database is called. If LiberarVenda raises, a later call or
// the destructor does not try again.
void TRetencaoDaVenda::Devolver() {
  TADOConnection *db = std::exchange(db_, nullptr);
  const int codigo = std::exchange(codigo_, 0);
  if (db && codigo) LiberarVenda(*db, codigo);
}

// The text is only for comparing with another from this function. A change in a column that is not
// listed here goes unnoticed, so anything new that affects the amount due has to be added.
QString VersaoDaVenda(TADOConnection &db, int codigo) {
  QString v;
  TADOQuery q(&db);
  // Each value ends in a comma, each row in a semicolon and each query in a bar, so an empty
  // result still leaves its mark. An item with the values 1, 7, 2 and 10 adds "1,7,2,10,;".
  auto ler = [&](const QString &sql, const QStringList &campos) {
    q.Close();
    q.SetSQL(sql);
    q.Parameters(0).SetValue(codigo);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) {
      for (const QString &c : campos) v += q.FieldByName(c).AsString() + ',';
      v += ';';
    }
    v += '|';
  };
  ler("Select TotalGeral, DescontoReal, DescontoCento from Venda where Codigo =:PAR1",
      {"TotalGeral", "DescontoReal", "DescontoCento"});
  // The fixed order matters here and in the payments below: the same rows in another order would
  // look like a changed sale.
  ler("Select CodigoItem, CodigoProduto, Quant, ValorTotal from VendaDados where CodigoVenda =:PAR1 order by "
      "CodigoItem",
      {"CodigoItem", "CodigoProduto", "Quant", "ValorTotal"});
  ler("Select ID, FormaPGTO, Valor, Parcelas from pagamentos where NumVenda =:PAR1 order by ID",
      {"ID", "FormaPGTO", "Valor", "Parcelas"});
  return v;
}

void EtapaConcluida(TEtapaVenda etapa) {
  if (Observador()) Observador()(etapa);
}

// Replaces the watcher set before; an empty function removes it.
void SetObservadorDeEtapas(std::function<void(TEtapaVenda)> observador) { Observador() = std::move(observador); }
