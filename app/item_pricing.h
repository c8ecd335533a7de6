// The price rules of a sale item, shared by the code field, the batch grid, the price lookup and the product picker.
#pragma once

#include <QString>
#include <exception>

#include "platform/currency.h"

class TADOQuery;

// The parametro row's text setting `campo`; empty without a row.
QString Parametro(TADOQuery &parametros, const char *campo);
// The unit-price decimals (CasasDecimaisNFE, 2 when empty).
int CasasDoPreco(TADOQuery &parametros);
// True when the product's promotion is registered (a last day and a price above 0).
bool PromocaoCadastrada(TADOQuery &produto);
// The promotion price rule: the promotion price up to and including its last day, inside its daily
// window; otherwise the retail price; rounded to `casas` decimals. Bad dates or times raise.
Currency PrecoDoProduto(TADOQuery &produto, int casas);
// The unit price of a new row for `quantidade`: the promotion rule when a promotion is registered,
// else the rounded retail price, else (a quantity promotion) PrecoVendaR from QtdPromo on and the
// retail price below it, both as stored.
Currency PrecoPorQuantidade(TADOQuery &produto, int casas, Currency quantidade);
// The exact product of two amounts, rounded once to cents, halves to the even cent; "Valor fora do limite"
// (EForaDoLimite) when money cannot hold it.
Currency MultiplicarEmCentavos(Currency a, Currency b);
// A number typed in the number format; the conversion error for any other text.
Currency LerNumero(const QString &texto);
// Why an item could not be added, as the cashier reads it: "Não foi possível incluir o item: …", or "Valor fora do
// limite" alone, as every window says it.
QString ItemNaoIncluido(const std::exception &e);
// A number in the general format ("5", "2,5").
QString NumeroGeral(Currency valor);

// The refusal of every path that would divide by a product's price of 0.
inline constexpr const char *PrecoZerado =
    "O valor do produto está zerado (0,00): não é possível calcular a quantidade pelo valor.";
