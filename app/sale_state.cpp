// The sale's state from its row, the condition a payment's write names, and the step watcher.
#include "app/sale_state.h"

#include "app/sale_status.h"
#include "platform/db/connection.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"

namespace {
std::function<void(TEtapaVenda)> &Observador() {
  static std::function<void(TEtapaVenda)> o;
  return o;
}
}  // namespace

TSituacaoVenda SituacaoDaVenda(const TLinhaVenda &l) {
  if (!l.Existe) return TSituacaoVenda::svInexistente;
  if (VendaCancelada(l.Status)) return TSituacaoVenda::svCancelada;
  const bool documentada = DocumentoFiscalEmitido(l.Status);
  if (!l.Transmitido.trimmed().isEmpty())
    return l.NumNFCE >= 1 && !documentada ? TSituacaoVenda::svRecebidaSemDocumento : TSituacaoVenda::svRecebida;
  if (documentada) return TSituacaoVenda::svDocumentada;
  if (l.NumNFCE >= 1) return TSituacaoVenda::svNumerada;
  return TSituacaoVenda::svAberta;
}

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

bool TemNumeroOuDocumento(const TLinhaVenda &l) {
  return l.NumNFCE >= 1 || !l.ChaveNFE.isEmpty() || !l.LocalXML2.isEmpty() || DocumentoFiscalEmitido(l.Status);
}

bool SoFaltaPagamento(const TLinhaVenda &l) {
  return AguardaPagamento(SituacaoDaVenda(l)) && TemNumeroOuDocumento(l);
}

QString CondicaoAguardaPagamento(const QString &p) {
  return " and (" + p + "Transmitido is null or " + p + "Transmitido = '') and (" + p + "Status is null or (" + p +
         "Status <> 'Cancelada' and " + p + "Status <> 'NFCE CANCELADA'))";
}

QString CondicaoSemNumeroNemDocumento(const QString &p) {
  return " and (" + p + "NumNFCE is null or " + p + "NumNFCE < 1) and (" + p + "ChaveNFE is null or ltrim(rtrim(" + p +
         "ChaveNFE)) = '') and (" + p + "LocalXML2 is null or ltrim(rtrim(" + p + "LocalXML2)) = '') and (" + p +
         "Status is null or " + p + "Status not in ('NFCE ENVIADA', 'NFCE OFFLINE', 'NFE ENVIADA'))";
}

QString CondicaoRecebidaSemDocumento(const QString &p) {
  return "(" + p + "NumNFCE >= 1 and " + p + "Transmitido is not null and " + p +
         "Transmitido <> '' and coalesce(" + p +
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
    default:
      return "A venda " + n + " foi alterada em outro caixa.";
  }
}

bool GravarSeAguardaPagamento(TADOConnection &db, int codigo, const std::function<void()> &gravar) {
  const bool propria = !db.InTransaction();
  if (propria) db.BeginTrans();
  try {
    // The first write takes the write lock: no other till changes the sale between this check and `gravar`.
    if (db.Execute("update Venda set Status = Status where Codigo =:PAR1" + CondicaoAguardaPagamento() +
                       CondicaoSemNumeroNemDocumento(),
                   {codigo}) == 0) {
      if (propria) db.RollbackTrans();
      ShowError(VendaMudouEmOutroCaixa(codigo, LerSituacaoDaVenda(db, codigo)));
      return false;
    }
    gravar();
    if (propria) db.CommitTrans();
    return true;
  } catch (...) {
    if (propria && db.InTransaction()) db.RollbackTrans();
    throw;
  }
}

void EtapaConcluida(TEtapaVenda etapa) {
  if (Observador()) Observador()(etapa);
}

void SetObservadorDeEtapas(std::function<void(TEtapaVenda)> observador) { Observador() = std::move(observador); }
