// The upload after payment: each finished sale not yet at the central office, as one text to ReverseString.
#pragma once

#include <QString>
#include <QTime>
#include <functional>
#include <string>

#include "till/central_link.h"

class TADOQuery;
class TDMEnvio;

// The sale header sent to the server, seventeen texts.
struct TVendaENVIO {
  QString FData, FHora, FCliente, FIDCliente, FEndereco, FTelefone, FCidade, FVendedor, FDesconto, FValorTotal,
      FFormaPGTO, FParcelas, FObservacao, FStatus, FFilial, FMesa, FQuemAtende;
};

// The accents the central office's system folds ("ã" → "a", "É" → "E"…); others pass.
QString DobrarAcentos(const QString &texto);
// The header from the sale row; `agora` is the time of day of the send.
TVendaENVIO VendaEnvioDe(TADOQuery &venda, const QTime &agora);
// One JSON object, members in the record's order, keys without the "F" and lower-case first
// letter; every value a string with ", \, / and control characters escaped and everything
// outside ASCII as \uXXXX (upper-case hexadecimal of its UTF-16 code).
std::string VendaEnvioJson(const TVendaENVIO &venda);
// The fragment of item number `i` (from 1) in the office's own form.
QString FragmentoItem(int i, TADOQuery &item);
// The whole text of one call: JSON, CR LF, "QtdTot: " and the count, then the fragments;
// empty when the sale has no item (nothing is sent).
QString TextoDaVenda(TADOQuery &venda, TADOQuery &itens, const QTime &agora);

// The sales the upload selects (text fixed; no typed value reaches it).
extern const char *const SqlVendasParaEnviar;

// "Enviar agora" of the upload window.
class TEnvioVendas {
 public:
  TEnvioVendas(TDMEnvio &dm, TDataSnapConnection &link, THostPorta destino);

  std::function<void(const QString &)> Status;
  // The button's caption and whether it is enabled.
  std::function<void(const QString &, bool)> Botao;
  // The link failed: no more uploads after payment for the rest of the run.
  std::function<void()> DesligarTransmissao;
  // The host-and-port panel is hidden once the server link opens.
  std::function<void()> EsconderPainel;
  std::function<QTime()> Relogio = [] { return QTime::currentTime(); };

  // The upload; failures named by the steps are shown on the status line, others raise.
  void Executar();

 private:
  void SetStatus(const QString &texto);
  void SetBotao(const QString &texto, bool enabled);
  TDMEnvio &dm_;
  TDataSnapConnection &link_;
  THostPorta destino_;
};
