// TDM1: the data module of the shop database — its connections, datasets, run-time queries and scroll events.
#pragma once

#include <QDate>
#include <QString>
#include <QVariantList>

#include "platform/db/connection.h"
#include "platform/db/dataset.h"

class TDM1 {
 public:
  // Connects `Database` (the shop) at once and opens the datasets that open at
  // creation; an embedded database without tables first gets the whole schema.
  // `ADOServidor` (the central server) connects when a dataset on it first opens.
  explicit TDM1(const QString &databaseLink = "FILE NAME=Kolva.udl",
                const QString &serverLink = "FILE NAME=Servidor.udl");
  ~TDM1();
  TDM1(const TDM1 &) = delete;
  TDM1 &operator=(const TDM1 &) = delete;

  TADOConnection Database{"Database"};
  TADOConnection ADOServidor{"ADOServidor"};

  TADOQuery Venda{&Database, "Venda"};
  TADOQuery VendaDados{&Database, "VendaDados"};
  TADOQuery Venda2{&Database, "Venda2"};
  TADOQuery VendaDados2{&Database, "VendaDados2"};
  TADOQuery TabPagamentos{&Database, "TabPagamentos"};
  TADOQuery PgtoCartoes{&Database, "PgtoCartoes"};
  TADOQuery TabFormas{&Database, "TabFormas"};
  TADOQuery CadProd{&Database, "CadProd"};
  TADOQuery AtacDados{&Database, "AtacDados"};
  TADOQuery Grupos{&Database, "Grupos"};
  TADOQuery LancEstoque{&Database, "LancEstoque"};
  TADOQuery LancEstoqueCod{&Database, "LancEstoqueCod"};
  TADOQuery HistoricoEst{&Database, "HistoricoEst"};
  TADOQuery TabLotes{&Database, "TabLotes"};
  TADOQuery Trocas{&Database, "Trocas"};
  TADOQuery TempProd{&Database, "TempProd"};
  TADOTable Usuario{&Database, "Usuario"};
  TADOQuery CadFunc{&Database, "CadFunc"};
  TADOQuery CadCliFornec{&Database, "CadCliFornec"};
  TADOQuery Bairro{&Database, "Bairro"};
  TADOQuery Receber{&Database, "Receber"};
  TADOQuery IndiceParc{&Database, "IndiceParc"};
  TADOQuery CadBanco{&Database, "CadBanco"};
  TADOQuery CadConta{&Database, "CadConta"};
  TADOQuery CadLancBancario{&Database, "CadLancBancario"};
  TADOQuery TabLancCreditos{&Database, "TabLancCreditos"};
  TADOQuery TabCartoesPDV{&Database, "TabCartoesPDV"};
  TADOQuery TabAberturaCaixa{&Database, "TabAberturaCaixa"};
  TADOQuery FechaCaixa{&Database, "FechaCaixa"};
  TADOQuery TempValores{&Database, "TempValores"};
  TADOQuery Historico{&Database, "Historico"};
  TADOQuery TabParametros{&Database, "TabParametros"};
  TADOQuery Empresa{&Database, "Empresa"};
  TADOQuery CFOP{&Database, "CFOP"};
  TADOQuery Comando{&Database, "Comando"};
  TADOQuery Impresso{&Database, "Impresso"};
  TADOQuery NumNFCE{&Database, "NumNFCE"};
  TADOQuery ICMS{&Database, "ICMS"};
  TADOQuery ADONCM{&Database, "ADONCM"};
  TADOQuery CadCidades{&Database, "CadCidades"};
  TADOQuery TabMinimos{&Database, "TabMinimos"};
  TADOQuery DadosNFE{&Database, "DadosNFE"};
  TADOQuery Transportadora{&Database, "Transportadora"};
  TADOQuery VendaOFF{&Database, "VendaOFF"};
  TADOQuery TabEnvio{&Database, "TabEnvio"};

  // On the central server's database.
  TADOQuery TabEstoqueFilial{&ADOServidor, "TabEstoqueFilial"};
  TADOQuery ProdImportar{&ADOServidor, "ProdImportar"};
  TADOQuery GruposImportar{&ADOServidor, "GruposImportar"};
  TADOQuery TabPagamentosExportar{&ADOServidor, "TabPagamentosExportar"};
  TADOQuery VendaDadosExportar{&ADOServidor, "VendaDadosExportar"};
  TADOQuery VendaExportar{&ADOServidor, "VendaExportar"};
  TADOQuery HistoricoEstExportar{&ADOServidor, "HistoricoEstExportar"};
  TADOQuery LancEstoqueExportar{&ADOServidor, "LancEstoqueExportar"};
  TADOQuery TabLotesExportar{&ADOServidor, "TabLotesExportar"};

  // Close, new text, parameters by position, open.
  static void Reopen(TADOQuery &dataSet, const QString &sql, const QVariantList &params = {});

  // Writes one column of the settings row straight to the table and reads the row again. The row has no key: a
  // post of the copy read at start would look it up by every old value and miss it once another till changed any.
  void GravarParametro(const QString &coluna, const QString &valor);

  // The run-time queries the sale screen sets.
  void AbrirVendasDoDia(const QDate &dia);          // Venda: the working date's sales
  void AbrirMesasAbertas(const QDate &dia);         // Venda2: the day's "Aberta" tables and comandas
  void AbrirVendaVazia();                           // Venda: no rows, before inserting a new sale
  void AbrirItensDaVenda(int codigo);               // VendaDados
  void AbrirPagamentosDaVenda(int codigo);          // TabPagamentos
  void AbrirFormas();                               // TabFormas, by formapgto
  // CadCliFornec: the customer named "CONSUMIDOR" (`contendo` false, new sale) or
  // every customer whose name contains it (save).
  void AbrirConsumidor(bool contendo);
  // TabAberturaCaixa: the open shifts; of one operator when `usuario` is given.
  void AbrirCaixasAbertos(const QString &usuario = {});
  void AbrirVendasOffline();                        // VendaOFF: sales in offline contingency
  void AbrirReceberDaVenda(int codigo);             // Receber: "REF. VENDA " + the sale
  void AbrirAdicionais();                           // AtacDados: add-ons of CadProd's current product

 private:
  void VendaAfterScroll();
  void Venda2AfterScroll();
  void CadProdAfterScroll();
};
