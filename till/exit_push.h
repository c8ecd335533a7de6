// The push on exit: finished sales not yet at the office, written straight into the central database.
#pragma once

#include <QString>
#include <functional>

#include "platform/exception.h"

class TDM1;

// The sales the push selects ("Rascunho" included, unlike the upload after payment).
extern const QString SqlVendasParaPush;

enum class TFimPush { fpNadaEncontrado, fpConcluido };

class TEnvioFinal {
 public:
  explicit TEnvioFinal(TDM1 &dm);

  bool ApenasFiliais = false;  // "Estoque apenas das filiais"
  std::function<void(const QString &)> Status;
  std::function<void()> Avancar;

  // Each sale goes in one central transaction: its row, items, payments and stock moves are
  // committed together, and only then is the shop sale marked "Sim"; a failure inside a sale
  // rolls all of it back and the next sale goes on. The three opening failures raise an
  // Exception with the message the window shows.
  TFimPush Executar();

 private:
  void EnviarVenda(int codigoLocal);
  void MarcarEnviada(int codigoLocal, const QString &lido, const std::function<QString()> &ler);
  void MoverEstoque(int64_t codigoVendaCentral, int64_t codigoItemCentral, const QString &descricao,
                    const QString &codigoProduto, const QVariant &quant, const QString &lote,
                    bool estoqueMovidoNaLoja, int64_t &proximoLancamento);
  void EstoqueDaFilial(int64_t indiceCentral, const QVariant &quantLoja);
  void SetStatus(const QString &texto);

  TDM1 &dm_;
  QString coluna_, filial_;
};
