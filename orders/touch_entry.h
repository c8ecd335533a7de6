// Touch product entry: the price rules and the one entry routine behind every member of the touch family.
#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

#include "platform/currency.h"

class TADOQuery;
class TTelaPedidos;

// The price columns of a product record.
struct TPrecosProduto {
  Currency Varejo;       // PrecoVendaVarR
  Currency Promocao;     // PrecoPromo
  Currency PrecoQtd;     // PrecoVendaR
  Currency QtdPromo;     // QtdPromo
  QString DataFimPromo;  // short date; empty = no promotion
  QString HoraInicio, HoraFim;
};
TPrecosProduto LerPrecos(TADOQuery &produto);

// A promotion is set: an end date and a promotion price above 0.
bool PromocaoDefinida(const TPrecosProduto &p);
// The promotion price up to and including its last day, inside its daily window (both ends count;
// a window starting after its end never applies); otherwise the retail price. A date or hour that
// cannot be read raises the conversion error.
Currency PrecoPromocional(const TPrecosProduto &p, const QDateTime &agora);
// The quantity price from QtdPromo on; the retail price below it or without one.
Currency PrecoPorQuantidade(const TPrecosProduto &p, Currency quantidade);
// To the price decimals, halves to the even neighbour.
Currency ArredondarPreco(Currency preco, int casas);

enum class TListaTouch { Tiles, Pad };
enum class TTesteTouch { Turno, SemFechamento, MarcadoresDoDia };
enum class TPrecoTouch {
  Promocao,              // promotion rule
  PromocaoArredondada,   // promotion rule, rounded
  Varejo,                // retail price
  PromocaoOuQuantidade,  // the quantity-price rule on the typed quantity, then the promotion rule
  Foto,                  // the photo entry's full rule
};
enum class TAgrupamento { Soma, SomaComPrecoQtd, Nenhum };

// One member of the family: where its product comes from and how it prices and groups.
struct TMembroTouch {
  QString Nome;
  TListaTouch Lista;
  TTesteTouch Teste;
  bool Dialogo;          // asks the quantity (else 1)
  TPrecoTouch SemAgrupar, ComAgrupar;
  TAgrupamento Agrupa;
  bool Inteiros;         // "Somente Inteiros" rounds the quantity
  bool GravaData;        // writes the moment of entry
};
const std::vector<TMembroTouch> &MembrosTouch();
// nullptr for a name that is no member.
const TMembroTouch *MembroTouch(const QString &nome);

// The unit price of a new row by `regra` for `quantidade` at `agora`.
Currency PrecoDaRegra(TPrecoTouch regra, const TPrecosProduto &p, Currency quantidade, int casas,
                      const QDateTime &agora);

// Adds the current record of `produto` to the current sale as `membro` does: the till test, the login
// test (not for the photo entry), the sale state, the quantity, the row (new or grouped), the
// recompute, the product dataset on the product and, after a new row, the add-on offer.
// False when nothing was written.
bool EntrarProduto(TTelaPedidos &tela, const TMembroTouch &membro, TADOQuery &produto,
                   const QDateTime &agora = QDateTime::currentDateTime());
