// Order commands on an item: kitchen commands appended to the selected item or added as items of their own.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/currency.h"

class TTelaPedidos;

struct TComando {
  QString Texto;  // Comando
  Currency Valor;
};

// "Incluir no produto": appends each command to the current item (the sale screen's selected row);
// the total grows by the command's price and the quantity absorbs it. False, after the refusal, when the
// item was already printed or has no unit price to derive the quantity from; the item is then untouched.
bool IncluirNoItem(TTelaPedidos &tela, const std::vector<TComando> &comandos);
// Each command as an item "(IA)" under the product of the current item (the product last looked up when the
// sale has none); `quantidade` answers the "Pessoas" box of each one. A quantity that is not a number raises,
// and that row is not added.
void AdicionarComoItens(TTelaPedidos &tela, const std::vector<TComando> &comandos,
                        const std::function<QString(const TComando &)> &quantidade);
// The single-command operation: into the current item, or as an item "(A)" of quantity 1 under the same product
// as AdicionarComoItens.
bool ComandoUnico(TTelaPedidos &tela, const TComando &comando, bool incluir);

// The commands' list, filtered by a typed text (every command when empty), ordered by position, then text.
QString SqlComandos();
QString ParametroFiltro(const QString &digitado);
