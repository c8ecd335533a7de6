// The pull at start-up: product groups from the central database, products from the office server's dspProduto.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

#include "till/central_link.h"

class TADOQuery;
class TDM1;

struct TOpcoesPull {
  bool PeloSKU = false;   // "Sincronizar pelo SKU"
  bool Correcao = false;  // "Forçar correção CFOP  X CSOSN"
};

// A pull that could not start (central database, groups, shop tables, server or products
// unreadable) is logged and ends with the shop's own catalogue; the window then closes.
enum class TFimPull { fpConcluido, fpFalhou };

class TPullProdutos {
 public:
  TPullProdutos(TDM1 &dm, TDataSnapConnection &link, THostPorta destino);

  std::function<void(const QString &)> Status;  // the window's status line, painted at once
  std::function<void()> Avancar;                // progress bar one step (wrapping from 100 to 0)
  std::function<void()> ZerarProgresso;

  // The pull. A failure while finding, updating or deleting a row raises (the window shows it
  // and stays open); a failure inserting a product is shown and skipped.
  TFimPull Executar(const TOpcoesPull &opcoes);
  // Step of the pull that brings the shop's products in line with the central ones.
  void SincronizarProdutos(const std::vector<TRegistro> &centrais, const TOpcoesPull &opcoes);

 private:
  TFimPull Falhou(const QString &prefixo, const std::exception &erro);
  void AtualizarGrupos();
  void AtualizarProduto(const TRegistro &central, const TOpcoesPull &opcoes, TADOQuery &produto);
  void SetStatus(const QString &texto);

  TDM1 &dm_;
  TDataSnapConnection &link_;
  THostPorta destino_;
};

// The CFOP and CSOSN correction of an updated product row (in edit state).
void CorrigirCfopCsosn(TADOQuery &produto);
// Appends "<prefixo><data dd/mm/aaaa> - <mensagem>" to LogSinc.txt beside the program, keeping its lines.
void RegistrarFalhaSinc(const QString &prefixo, const QString &mensagem, const QDate &data = QDate::currentDate());
