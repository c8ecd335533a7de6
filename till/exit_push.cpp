// The push on exit into the central database: one transaction per sale, stock moved in place.
#include "till/exit_push.h"

#include <QDateTime>

#include "data/dm1.h"
#include "data/stock_columns.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"
#include "platform/db/sql_dialect.h"
#include "till/central_link.h"

namespace {

// A sale is the office's once its payment's transaction wrote "Não" there, whatever its status reads (a
// number held whose document is not issued yet leaves "Efetuada"); one stopped before it is not pushed until
// finished. A pre-sale goes as the payment window leaves it, "Rascunho" with nothing written in Transmitido,
// unless a payment of it has begun: an NFC-e number or document, or a till holding it.
const char *const CondicaoParaPush =
    "(Transmitido like '%Não%' or ((Transmitido is null or Transmitido = '') and Status = 'Rascunho' and "
    "(NumNFCE is null or NumNFCE < 1) and coalesce(ltrim(rtrim(ChaveNFE)), '') = '' and "
    "coalesce(ltrim(rtrim(LocalXML2)), '') = '' and not exists (select 1 from VendaEmPagamento where "
    "VendaEmPagamento.CodigoVenda = Venda.Codigo))) and status not like '%CANCELADA%' and status <> 'Balcao'";

// A savepoint inside the sale's transaction: a part whose failure is ignored is undone alone.
class Savepoint {
 public:
  Savepoint(TADOConnection &db, const char *name) : db_(db), name_(name) {
    db_.Execute(db_.Dialect() == SqlDialect::SQLite ? "SAVEPOINT " + name_ : "SAVE TRANSACTION " + name_);
  }
  void Release() {
    if (db_.Dialect() == SqlDialect::SQLite) db_.Execute("RELEASE SAVEPOINT " + name_);
  }
  void Rollback() {
    db_.Execute(db_.Dialect() == SqlDialect::SQLite ? "ROLLBACK TO SAVEPOINT " + name_ : "ROLLBACK TRANSACTION " + name_);
    Release();
  }

 private:
  TADOConnection &db_;
  QString name_;
};

QString Sum11() {
  QStringList partes;
  for (const QString &c : ColunasDeEstoque()) partes << "COALESCE(" + QuoteIdentifier(c) + ", 0)";
  return partes.join(" + ");
}

// Every field of every row of the datasets, as one text: what the push read of a sale, to compare at its
// commit.
QString Retrato(std::initializer_list<TADOQuery *> conjuntos) {
  QString r;
  for (TADOQuery *q : conjuntos) {
    for (q->First(); !q->Eof(); q->Next()) {
      for (int i = 0; i < q->FieldCount(); ++i) r += q->Fields(i).AsString() + '\x1f';
      r += '\x1e';
    }
    r += '\x1d';
  }
  return r;
}

}  // namespace

const QString SqlVendasParaPush = QStringLiteral("Select * from Venda where ") + CondicaoParaPush;

TEnvioFinal::TEnvioFinal(TDM1 &dm) : dm_(dm) {}

void TEnvioFinal::SetStatus(const QString &texto) {
  if (Status) Status(texto);
}

void TEnvioFinal::EstoqueDaFilial(int64_t indiceCentral, const QVariant &quantLoja) {
  TADOConnection &central = dm_.ADOServidor;
  const QVariant quant = quantLoja.isNull() ? CurrencyVariant(Currency()) : quantLoja;
  if (central.Execute("update TabEstoqueLojas set quant = :PAR1 where idprod = :PAR2 and filial = :PAR3",
                      {quant, QVariant::fromValue<qlonglong>(indiceCentral), filial_}) == 0)
    central.Execute("insert into TabEstoqueLojas (idprod, quant, filial) values (:PAR1, :PAR2, :PAR3)",
                    {QVariant::fromValue<qlonglong>(indiceCentral), quant, filial_});
}

void TEnvioFinal::MoverEstoque(int64_t codigoVendaCentral, int64_t codigoItemCentral, const QString &descricao,
                               const QString &codigoProduto, const QVariant &quant, const QString &lote,
                               bool estoqueMovidoNaLoja, int64_t &proximoLancamento) {
  TADOConnection &central = dm_.ADOServidor;
  const QString escape = LikeEscapeClause();
  TADOQuery prodCentral(&central, "ProdImportarPush");
  TADOQuery prodLoja(&dm_.Database, "CadProdPush");
  TDM1::Reopen(prodCentral, "select * from Cad_prod where descricao like :PAR1" + escape, {EscapeLike(descricao)});
  TDM1::Reopen(prodLoja, "select * from Cad_prod where descricao like :PAR1" + escape, {EscapeLike(descricao)});
  const bool temLoja = !prodLoja.IsEmpty();
  const QVariant quantLoja = temLoja ? prodLoja.FieldByName("qtdestoque").Value() : QVariant();

  if (ApenasFiliais) {
    if (!prodCentral.IsEmpty() && temLoja) {
      Savepoint filial(central, "filial");
      try {
        EstoqueDaFilial(prodCentral.FieldByName("Indice").AsLargeInt(), quantLoja);
        filial.Release();
      } catch (const std::exception &) {
        filial.Rollback();
      }
    }
    return;
  }
  if (estoqueMovidoNaLoja) return;

  // The history row names the product by its code, which must be a whole number.
  bool ok = false;
  const qlonglong codigo = codigoProduto.trimmed().toLongLong(&ok);
  if (!ok) throw Exception(("Código de produto inválido para o histórico de estoque: " + codigoProduto).toStdString());
  if (prodCentral.IsEmpty()) return;

  const int64_t indice = prodCentral.FieldByName("Indice").AsLargeInt();
  const QVariant indiceV = QVariant::fromValue<qlonglong>(indice);
  const Currency anterior = prodCentral.FieldByName("QtdEstoque").AsCurrency();
  {
    Savepoint filial(central, "filial");
    try {
      EstoqueDaFilial(indice, temLoja ? quantLoja : CurrencyVariant(Currency()));
      filial.Release();
    } catch (const std::exception &) {
      filial.Rollback();
    }
  }
  // Taken from the column in place, so two tills selling the same product both count.
  const QString col = QuoteIdentifier(coluna_);
  central.Execute("update Cad_prod set " + col + " = COALESCE(" + col + ", 0) - :PAR1 where Indice = :PAR2",
                  {quant, indiceV});
  central.Execute("update Cad_prod set QtdEstoque = " + Sum11() + " where Indice = :PAR1", {indiceV});
  const QVariant atual = central.ExecuteScalar("select " + col + " from Cad_prod where Indice = :PAR1", {indiceV});

  const QDateTime agora = QDateTime::currentDateTime();
  central.Execute(
      "insert into HistoricoEstoques (Codigo, Referencia, Tipo, EstAnterior, Quant, EstAtual, Produto, Data) "
      "values (:PAR1, :PAR1, 'Saida', :PAR2, :PAR3, :PAR4, :PAR5, :PAR6)",
      {codigo, CurrencyVariant(anterior), quant, atual, descricao, agora});
  central.Execute(
      "insert into LancamentosEstoques (Codigo, Data, Estoque, Tipo, Quant, Referencia, Produto, Justificativa, "
      "Usuario) values (:PAR1, :PAR2, :PAR3, 'Saida', :PAR4, :PAR5, :PAR6, :PAR7, 'Remoto')",
      {QVariant::fromValue<qlonglong>(proximoLancamento++), agora, coluna_, quant, codigoProduto, descricao,
       "VENDA EFETUADA NÚMERO: \"" + QString::number(codigoVendaCentral) + "\""});
  const QVariant idLote = central.ExecuteScalar(
      "select top 1 ID from lotes where IDProduto = :PAR1 and Lote = :PAR2 order by Lote", {indiceV, lote});
  if (!idLote.isNull()) central.Execute("update lotes set Quant = Quant - :PAR1 where ID = :PAR2", {quant, idLote});
  central.Execute("update VendaDados set Estoque = '*' where CodigoItem = :PAR1",
                  {QVariant::fromValue<qlonglong>(codigoItemCentral)});
}

void TEnvioFinal::EnviarVenda(int codigoLocal) {
  TADOConnection &central = dm_.ADOServidor;
  TADOQuery vendaLoja(&dm_.Database, "VendaPush");
  TADOQuery itensLoja(&dm_.Database, "VendaDadosPush");
  TADOQuery pagtosLoja(&dm_.Database, "PagamentosPush");
  auto ler = [&] {
    TDM1::Reopen(vendaLoja, "Select * from Venda where Codigo = :PAR1", {codigoLocal});
    TDM1::Reopen(itensLoja, "Select * from VendaDados where codigovenda = :PAR1 order by CodigoItem",
                 {codigoLocal});
    TDM1::Reopen(pagtosLoja, "Select * from pagamentos where numvenda = :PAR1 and valor > 0 order by ID",
                 {codigoLocal});
    return Retrato({&vendaLoja, &itensLoja, &pagtosLoja});
  };
  const QString lido = ler();

  // The write lock is held from the first statement, so the stock-entry codes drawn below stay ours.
  int64_t proximoLancamento = central.BeginTransDrawCode("LancamentosEstoques", "Codigo");
  try {
    TADOQuery vendaCentral(&central, "VendaExportarPush");
    TDM1::Reopen(vendaCentral, "Select top 0 * from Venda");
    vendaCentral.Append();
    CopiarCampos(vendaLoja, vendaCentral);
    vendaCentral.Post();
    const int64_t codigoCentral = vendaCentral.FieldByName("Codigo").AsLargeInt();
    const QVariant codigoCentralV = QVariant::fromValue<qlonglong>(codigoCentral);

    TADOQuery itemCentral(&central, "VendaDadosExportarPush");
    TDM1::Reopen(itemCentral, "Select top 0 * from VendaDados");
    for (itensLoja.First(); !itensLoja.Eof(); itensLoja.Next()) {
      itemCentral.Append();
      CopiarCamposExcetoVenda(itensLoja, itemCentral, codigoCentralV);
      itemCentral.Post();
      const QString descricao = itensLoja.FieldByName("Descricao").AsString();
      MoverEstoque(codigoCentral, itemCentral.FieldByName("CodigoItem").AsLargeInt(), descricao,
                   itensLoja.FieldByName("CodigoProduto").AsString(), itensLoja.FieldByName("Quant").Value(),
                   itensLoja.FieldByName("Lote").AsString(), itensLoja.FieldByName("Estoque").AsString() == "*",
                   proximoLancamento);
      SetStatus("Produto incluido na venda: " + descricao);
    }

    TADOQuery pagtoCentral(&central, "TabPagamentosExportarPush");
    TDM1::Reopen(pagtoCentral, "Select top 0 * from pagamentos");
    for (pagtosLoja.First(); !pagtosLoja.Eof(); pagtosLoja.Next()) {
      pagtoCentral.Append();
      pagtoCentral.FieldByName("numvenda").SetValue(codigoCentralV);
      for (const char *c : {"formapgto", "valor", "data", "parcelas", "ecf"}) {
        TField origem = pagtosLoja.FieldByName(c);
        if (origem.IsNull())
          pagtoCentral.FieldByName(c).Clear();
        else
          pagtoCentral.FieldByName(c).SetValue(origem.Value());
      }
      pagtoCentral.Post();
    }
    MarcarEnviada(codigoLocal, lido, ler);
  } catch (...) {
    if (central.InTransaction()) central.RollbackTrans();
    throw;
  }
  if (Avancar) Avancar();
  SetStatus("Venda: " + QString::number(codigoLocal) + " registrado com sucesso");
}

void TEnvioFinal::MarcarEnviada(int codigoLocal, const QString &lido, const std::function<QString()> &ler) {
  // The shop's mark names the sale as the push read it, under the shop's write lock: a pre-sale another till
  // took to pay or changed meanwhile stays the shop's, and nothing of it reaches the office. The office
  // commits first; a stop between the two commits sends the sale again with the next push.
  TADOConnection &loja = dm_.Database;
  loja.BeginTrans();
  try {
    if (loja.Execute(QStringLiteral("update Venda set Transmitido = Transmitido where Codigo = :PAR1 and ") +
                         CondicaoParaPush,
                     {codigoLocal}) == 0 ||
        ler() != lido)
      throw Exception("A venda " + std::to_string(codigoLocal) + " foi alterada em outro caixa.");
    loja.Execute("update Venda set Transmitido = 'Sim' where Codigo = :PAR1", {codigoLocal});
    dm_.ADOServidor.CommitTrans();
    loja.CommitTrans();
  } catch (...) {
    loja.RollbackTrans();
    throw;
  }
}

TFimPush TEnvioFinal::Executar() {
  TADOConnection &central = dm_.ADOServidor;
  try {
    if (!central.Connected()) central.Open();
  } catch (const std::exception &e) {
    throw Exception(std::string("Falha ao conectar ao servidor. Erro: ") + e.what());
  }
  TADOQuery vendas(&dm_.Database, "VendasPush");
  try {
    TDM1::Reopen(vendas, SqlVendasParaPush);
  } catch (const std::exception &e) {
    throw Exception(std::string("Falha ao obter os dados do computador local. Erro: ") + e.what());
  }
  try {
    TADOQuery ultima(&central, "VendaExportarTopo");
    TDM1::Reopen(ultima, "Select TOP 1* from venda order by codigo DESC");
  } catch (const std::exception &e) {
    throw Exception(std::string("Falha ao abrir os dados do servidor. Erro: ") + e.what());
  }
  if (vendas.IsEmpty()) {
    SetStatus("Nada encontrado");
    return TFimPush::fpNadaEncontrado;
  }
  // The operator's stock column names a column in SQL: only the known ones pass.
  const QString login = dm_.Usuario.FieldByName("Usuario").AsString();
  filial_ = dm_.Usuario.FieldByName("Filial").AsString();
  coluna_.clear();
  const QString nomeColuna = dm_.Usuario.FieldByName("Estoque").AsString();

  SetStatus("Iniciando o envio das vendas na bases...");
  QList<int> codigos;
  for (vendas.First(); !vendas.Eof(); vendas.Next()) codigos << vendas.FieldByName("Codigo").AsInteger();
  for (int codigo : codigos) {
    try {
      if (!ApenasFiliais && coluna_.isEmpty()) coluna_ = ColunaDeEstoqueDoOperador(login, nomeColuna);
      EnviarVenda(codigo);
    } catch (const std::exception &e) {
      // The sale stays untransmitted and goes with the next push.
      SetStatus("Venda: " + QString::number(codigo) + " não enviada: " + QString::fromUtf8(e.what()));
    }
  }
  return TFimPush::fpConcluido;
}
