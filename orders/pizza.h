// Pizza composition: a size, one to four flavours and an optional border, written as item rows.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/currency.h"

class TDM1;
class TTelaPedidos;

struct TSabor {
  bool Achado = false;
  int Indice = 0;
  QString Descricao;
  Currency Preco;  // as its label shows it: two decimals
};

struct TBorda {
  QString Descricao;
  Currency Preco;
};

// The flavour of a typed code in a size: the bar code code+size, else the bare code (the sized one wins).
// The data module's product dataset is left on the row found. The typed code is matched literally.
TSabor ProcurarSabor(TDM1 &dm, const QString &codigo, const QString &tamanho);
// The border products: group like "BORDAS" or name containing "borda".
QString SqlBordas();

// The value to charge: the highest of the visible flavours' prices.
Currency ValorACobrar(const std::vector<TSabor> &visiveis);
// The fraction mark and quantity of a flavour row of a pizza of `sabores` flavours (2 to 4).
QString MarcaDaFracao(int sabores);
Currency QuantDaFracao(int sabores);

// Writes the pizza into the current sale: one row for one flavour, otherwise the header "PIZZA - "
// + size and one row per flavour. Every code is looked up again first; the first one missing stops
// with its message and nothing is written. False when nothing was written.
bool GravarPizza(TTelaPedidos &tela, const QString &tamanho, const std::vector<QString> &codigos,
                 Currency valorACobrar, const std::optional<TBorda> &borda);
