// The NFC-e rules that need no window: document checks, the tax-burden text, the destination and the coded names.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "dfe/xml_sign_schema.h"

#include "nfe/model/nfe_conversion.h"
#include "platform/currency.h"

QString FiltrarDigitos(const QString &texto);
bool CPFValido(const QString &texto);
bool CNPJValido(const QString &texto);
bool CPFouCNPJValido(const QString &texto);

// "Tribut. TOTAIS R$ <soma> (<percentual>%) Fonte: IBPT; "; a zero total gives the fixed zero text.
QString TextoTributos(double soma, double totalGeral);
// The destination word the preparation stores, from the sale's CFOP and its current destination.
QString DestinoDoCFOP(const QString &cfop, const QString &destinoAtual);
// A CFOP description longer than 60 characters is cut to 59.
QString CortarDescricaoCFOP(const QString &descricao);
// Only 5102 and 5405 stay; any other code becomes 5102.
QString CFOPDoItem(const QString &cfop);
// A GTIN-8, 12, 13 or 14 with its check digit; anything else goes as "SEM GTIN".
QString GTINOuSemGTIN(const QString &codigo);
// A floating amount rounded to cents, exact halves to the even cent.
Currency Centavos(double valor);
// The freight of each item in cents; the remainder goes to the last one.
Currency FreteDoItem(Currency frete, int itens, int indice);

// The coded names of the sale's columns; nullopt leaves the model's default.
std::optional<TpcnCstPis> CstPisDoNome(const QString &nome);
std::optional<TpcnCstCofins> CstCofinsDoNome(const QString &nome);
std::optional<TpcnCRT> CRTDoNome(const QString &nome);
std::optional<TpcnPresencaComprador> PresencaDoTexto(const QString &texto);
std::optional<TpcnDestinoOperacao> DestinoDoTexto(const QString &texto);
std::optional<TpcnOrigemMercadoria> OrigemDoNome(const QString &nome);

// The fiscal payment entry of a payment form's code.
struct PagamentoFiscal {
  TpcnFormaPagamento tPag = TpcnFormaPagamento::fpDinheiro;
  bool naoIntegrado = false;
  QString xPag;  // empty: none
};
PagamentoFiscal PagamentoDoCodigo(const QString &codigo, const QString &formaPgto);

// The status window's text of a component state; nullopt: hide (idle) or leave as it is (later states).
std::optional<QString> TextoDoStatus(TStatusVUDiNFe status);

// The cashier's words of a document the schema refused: one line per wrong field (its errors together), naming the
// field, its group and what it must hold.
QStringList CamposRecusadosPeloSchema(const std::vector<TErroSchema> &erros);
