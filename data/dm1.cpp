// The shop data module: designed queries, datasets opened at creation, run-time queries and scroll events.
#include "data/dm1.h"

#include "data/schema.h"
#include "platform/db/sql_dialect.h"

// Sets up the shop's datasets in order: query texts first, then scroll handlers, the shop
// connection, the schema steps and the datasets that open at once. Later queries go through
// Reopen, which swaps the text of a shared dataset, so whoever reads that dataset sees the new
// rows. Moving in Venda reloads VendaDados, moving in Venda2 reloads VendaDados2, and moving in
// CadProd reloads the add-ons in AtacDados. The server connection only gets its link here; no
// dataset on it is opened.
TDM1::TDM1(const QString &databaseLink, const QString &serverLink) {
  Database.SetConnectionString(databaseLink);
  // A till's database is known by its sales and their items; another program's file is refused unchanged.
  Database.SetRequiredTables({"Venda", "VendaDados"});
  ADOServidor.SetConnectionString(serverLink);

  Venda.SetSQL("Select TOP 0* from Venda order by codigo");
  VendaDados.SetSQL("Select TOP 0* from VendaDados");
  Venda2.SetSQL("Select * from Venda where status <> 'Faturada' order by codigo");
  VendaDados2.SetSQL("Select TOP 1* from VendaDados");
  TabPagamentos.SetSQL("Select TOP 1* from pagamentos");
  PgtoCartoes.SetSQL("Select * from cartoesvenda");
  TabFormas.SetSQL("Select * from TabFormas order by formapgto");
  CadProd.SetSQL("Select top 50 * from Cad_prod");
  AtacDados.SetSQL("Select * from CadAtacadoDados");
  Grupos.SetSQL("Select * from Grupos");
  LancEstoque.SetSQL("Select * from LancamentosEstoques");
  LancEstoqueCod.SetSQL("Select top 1* from LancamentosEstoques");
  HistoricoEst.SetSQL("Select top 1* from HistoricoEstoques");
  TabLotes.SetSQL("select * from lotes");
  Trocas.SetSQL("Select * from Trocas");
  TempProd.SetSQL("Select top 1* from TempProd");
  Usuario.SetTableName("Cad_usu");
  CadFunc.SetSQL("Select * from Cad_func order by " + OrderByName("nome"));
  CadCliFornec.SetSQL("Select top 50* from Cli_fornec order by " + OrderByName("Nome") + " DESC");
  Bairro.SetSQL("Select * from Bairro");
  Receber.SetSQL("Select top 1* from ContasReceber");
  IndiceParc.SetSQL("Select * from IndiceParcelas");
  CadBanco.SetSQL("Select * from Banco");
  CadConta.SetSQL("Select * from Conta");
  CadLancBancario.SetSQL("Select TOP 1* from LancBancario Order by data");
  TabLancCreditos.SetSQL("select top 1* from LancamentosCreditos");
  TabCartoesPDV.SetSQL("select * from CartoesPDV");
  TabAberturaCaixa.SetSQL("Select * from AberturaCaixa");
  FechaCaixa.SetSQL("Select top 50* from FechamentoCaixa order by ID DESC");
  TempValores.SetSQL("Select * from tempfinanceiro");
  // This dataset opens at creation, so the bound keeps the stored rows from being loaded as long
  // as IDs stay at or below 999999999.
  Historico.SetSQL("Select * from HistoricoSistema where ID > 999999999");
  TabParametros.SetSQL("Select * from parametro");
  Empresa.SetSQL("Select * from Empresa");
  CFOP.SetSQL("Select * from CadCFOP order by codigo");
  Comando.SetSQL("Select * from Comandos");
  Impresso.SetSQL("Select * from Impresso");
  NumNFCE.SetSQL("Select top 1* from NFCEletr order by numero DESC");
  ICMS.SetSQL("Select * from icms");
  ADONCM.SetSQL("Select * from NCM");
  CadCidades.SetSQL("Select * from Cidades where cidade like '%Maring%'");
  TabMinimos.SetSQL("Select top 1* from tabminimo");
  DadosNFE.SetSQL("Select top 1* from DadosNFE");
  Transportadora.SetSQL("Select * from Transportadora");
  TabEnvio.SetSQL("Select top 0* from envio");

  TabEstoqueFilial.SetSQL("Select TOP 1* from TabEstoqueLojas");
  ProdImportar.SetSQL("Select * from Cad_prod where status like 'Ativo'");
  GruposImportar.SetSQL("Select * from Grupos");
  TabPagamentosExportar.SetSQL("Select top 10 * from pagamentos");
  VendaDadosExportar.SetSQL("Select top 1* from VendaDados");
  VendaExportar.SetSQL("Select * from Venda where codigo>99999999");
  HistoricoEstExportar.SetSQL("Select top 1 * from HistoricoEstoques");
  LancEstoqueExportar.SetSQL("Select top 1* from LancamentosEstoques");
  TabLotesExportar.SetSQL("select * from lotes");

  Venda.AfterScroll = [this](TADOQuery &) { VendaAfterScroll(); };
  VendaExportar.AfterScroll = [this](TADOQuery &) { VendaAfterScroll(); };
  Venda2.AfterScroll = [this](TADOQuery &) { Venda2AfterScroll(); };
  // Whichever of these scrolls, the handler looks up the add-ons of CadProd's current product.
  // AtacDados has no handler of its own, so reopening it from here cannot start the handler again.
  for (TADOQuery *dataSet : {&CadProd, &FechaCaixa, &Bairro, &ICMS, &TempProd, &TabAberturaCaixa, &TabEstoqueFilial,
                             &ProdImportar})
    dataSet->AfterScroll = [this](TADOQuery &) { CadProdAfterScroll(); };

  Database.Open();
  // The schema steps need the open connection and must end before the first dataset opens, since a
  // select on a table that does not exist fails.
  EnsureShopSchema(Database);
  EnsureSaleHoldTable(Database);
  EnsureNFCeDocumentTable(Database);
  EnsureDanfcePendingTable(Database);
  EnsureNFCePaymentTables(Database);
  EnsurePixChargeTable(Database);
  EnsureExchangeStockMark(Database);
  // Only datasets on the shop connection belong here; one on ADOServidor would make start-up
  // depend on the central server. Usuario is a TADOTable, so its cast gives the braced list the
  // single pointer type it needs.
  for (TADOQuery *dataSet :
       {static_cast<TADOQuery *>(&VendaDados2), &TabPagamentos, &PgtoCartoes, &TabFormas, &CadProd, &AtacDados,
        &Grupos, &HistoricoEst, &TempProd, static_cast<TADOQuery *>(&Usuario), &CadFunc, &Bairro, &Receber,
        &IndiceParc, &CadBanco, &CadConta, &CadLancBancario, &FechaCaixa, &Historico, &TabParametros, &Empresa, &CFOP,
        &Comando, &Impresso, &NumNFCE, &ICMS, &ADONCM, &CadCidades, &TabMinimos, &DadosNFE})
    dataSet->Open();
}

// Members are destroyed after this body, in reverse order of declaration, so a late event could
// reach a dataset that is already gone. The list must match the handlers set in the constructor: a
// dataset given one there is added here too.
TDM1::~TDM1() {
  // The events refer to this module: none may run while it is taken apart.
  for (TADOQuery *dataSet : {&Venda, &VendaExportar, &Venda2, &CadProd, &FechaCaixa, &Bairro, &ICMS, &TempProd,
                             &TabAberturaCaixa, &TabEstoqueFilial, &ProdImportar})
    dataSet->AfterScroll = nullptr;
}

void TDM1::Reopen(TADOQuery &dataSet, const QString &sql, const QVariantList &params) {
  dataSet.Close();
  dataSet.SetSQL(sql);
  // Parameters are counted from the new text, so this comes after SetSQL. The shorter side ends
  // the loop: with three values and two parameters the third value is ignored.
  for (int i = 0; i < params.size() && i < dataSet.ParamCount(); ++i) dataSet.Parameters(i).SetValue(params[i]);
  dataSet.Open();
}

// The column name cannot be a parameter, so it is quoted into the text, while the value is bound.
// The update has no condition, as the table holds a single settings row.
void TDM1::GravarParametro(const QString &coluna, const QString &valor) {
  Database.Execute("update parametro set " + QuoteIdentifier(coluna) + " = :PAR1", {valor});
  if (TabParametros.Active()) {
    // A pending edit is dropped before the row is read again, so unsaved changes in TabParametros
    // are lost here.
    if (TabParametros.State() != TDataSetState::dsBrowse) TabParametros.Cancel();
    TabParametros.Requery();
  } else {
    TabParametros.Open();
  }
}

// The range is half open, so times of day need no care: for 10 May it takes 00:00 up to the last
// instant of that day and leaves out 11 May at 00:00.
void TDM1::AbrirVendasDoDia(const QDate &dia) {
  Reopen(Venda, "Select * from Venda where data >=:PAR1 and data <:PAR2 order by Data", {dia, dia.addDays(1)});
}

void TDM1::AbrirMesasAbertas(const QDate &dia) {
  Reopen(Venda2, "Select * from Venda where data >=:PAR1 and data <:PAR2 and status =:PAR3 order by Data",
         {dia, dia.addDays(1), QStringLiteral("Aberta")});
}

void TDM1::AbrirVendaVazia() { Reopen(Venda, "select TOP 0* from venda order by codigo DESC"); }

void TDM1::AbrirItensDaVenda(int codigo) {
  Reopen(VendaDados, "Select * from VendaDados where codigovenda =:PAR1", {codigo});
}

void TDM1::AbrirPagamentosDaVenda(int codigo) {
  Reopen(TabPagamentos, "select * from pagamentos where numvenda =:PAR1", {codigo});
}

void TDM1::AbrirFormas() { Reopen(TabFormas, "Select * from TabFormas order by formapgto"); }

// Without wildcards the escaped text must match the whole name, so "CONSUMIDOR FINAL" is found
// only when `contendo` is true.
void TDM1::AbrirConsumidor(bool contendo) {
  Reopen(CadCliFornec, "Select * from Cli_fornec where nome like :PAR1" + LikeEscapeClause(),
         {contendo ? QStringLiteral("%CONSUMIDOR%") : EscapeLike("CONSUMIDOR")});
}

void TDM1::AbrirCaixasAbertos(const QString &usuario) {
  if (usuario.isEmpty())
    Reopen(TabAberturaCaixa, "Select * from AberturaCaixa where status like :PAR1" + LikeEscapeClause(),
           {EscapeLike("Aberto")});
  else
    Reopen(TabAberturaCaixa,
           "Select * from AberturaCaixa where status like :PAR1" + LikeEscapeClause() + " and usuario = :PAR2",
           {EscapeLike("Aberto"), usuario});
}

void TDM1::AbrirVendasOffline() {
  Reopen(VendaOFF, "Select * from Venda where status like :PAR1", {QStringLiteral("%offline%")});
}

// The text is compared whole, so sale 42 looks for "REF. VENDA 42" and does not pick up sale 421.
void TDM1::AbrirReceberDaVenda(int codigo) {
  Reopen(Receber, "Select * from ContasReceber where descricao =:PAR1", {"REF. VENDA " + QString::number(codigo)});
}

void TDM1::AbrirAdicionais() {
  // With CadProd closed or empty the query still runs, for item 0, so the add-ons of the previous
  // product do not stay in AtacDados.
  int indice = CadProd.Active() && !CadProd.IsEmpty() ? CadProd.FieldByName("Indice").AsInteger() : 0;
  // SQLite plans a LIKE whose pattern is a bare parameter again each time the pattern changes, which
  // costs more than the look-up itself; no index serves these two columns, and "|| ''" keeps the pattern
  // the very same text, so the rows are the same.
  static const QString sqlServer = "Select * from CadAtacadoDados where codigoitem like :PAR1" + LikeEscapeClause() +
                                   " and tipo like :PAR2" + LikeEscapeClause() + " order by " + OrderByName("descricao");
  static const QString sqlite = "Select * from CadAtacadoDados where codigoitem like :PAR1 || ''" +
                                LikeEscapeClause() + " and tipo like :PAR2 || ''" + LikeEscapeClause() +
                                " order by " + OrderByName("descricao");
  Reopen(AtacDados, Database.Dialect() == SqlDialect::SQLite ? sqlite : sqlServer,
         {EscapeLike(QString::number(indice)), EscapeLike("Venda")});
}

// A closed Venda gives code 0, so the items shown before are replaced rather than left standing.
void TDM1::VendaAfterScroll() {
  int codigo = Venda.Active() ? Venda.FieldByName("Codigo").AsInteger() : 0;
  AbrirItensDaVenda(codigo);
}

// Only Venda2 has this handler, so the code read is that of the sale just reached. Its items go to
// VendaDados2, which leaves VendaDados on the sale chosen in Venda.
void TDM1::Venda2AfterScroll() {
  Reopen(VendaDados2, "Select * from VendaDados where codigovenda =:PAR1", {Venda2.FieldByName("Codigo").AsInteger()});
}

void TDM1::CadProdAfterScroll() { AbrirAdicionais(); }
