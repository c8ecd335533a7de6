// The price rules of a sale item.
#include "app/item_pricing.h"

#include <QDateTime>
#include <algorithm>
#include <limits>
#include <optional>

#include "platform/db/dataset.h"
#include "platform/exception.h"
#include "platform/text_format.h"

namespace {

Currency Campo(TADOQuery &ds, const char *nome) { return ds.FieldByName(nome).AsCurrency(); }

// The hour is parsed behind a fixed date, so "08:30" goes in as "30/12/1899 08:30" and only its
// time part is kept. Text that does not parse raises, quoting what was stored.
QTime LerHora(const QString &texto) {
  std::optional<DateTime> t = ParseDateTimeBR("30/12/1899 " + texto.trimmed().toStdString());
  if (!t) throw Exception("'" + texto.toStdString() + "' não é uma hora válida");
  return QTime(t->Hour, t->Minute, t->Second);
}

// Drops any time part, so the promotion's last day is compared as a whole day.
QDate LerData(const QString &texto) {
  DateTime d = StrToDateTimeBR(texto.trimmed().toStdString());
  return QDate(d.Year, d.Month, d.Day);
}

}  // namespace

QString Parametro(TADOQuery &parametros, const char *campo) {
  return parametros.IsEmpty() ? QString() : parametros.FieldByName(campo).AsString();
}

// Blank text or no row gives 2; a number outside 0 to 4 is pulled to the nearer end, so "7" gives
// 4.
int CasasDoPreco(TADOQuery &parametros) {
  QString casas = parametros.IsEmpty() ? QString() : parametros.FieldByName("CasasDecimaisNFE").AsString().trimmed();
  if (casas.isEmpty()) return 2;
  return std::clamp(StrToIntBR(casas.toStdString()), 0, 4);
}

// The last day is only checked for being filled in, so a promotion that has already ended still
// counts as registered.
bool PromocaoCadastrada(TADOQuery &produto) {
  return !produto.FieldByName("DataFimPromo").AsString().trimmed().isEmpty() &&
         Campo(produto, "PrecoPromo") > Currency();
}

Currency PrecoDoProduto(TADOQuery &produto, int casas) {
  Currency preco = Campo(produto, "PrecoVendaVarR");
  if (PromocaoCadastrada(produto)) {
    const QDateTime agora = QDateTime::currentDateTime();
    // The hours are read only while the last day has not passed: bad hours on an ended promotion
    // do not raise.
    if (agora.date() <= LerData(produto.FieldByName("DataFimPromo").AsString())) {
      QTime inicio = LerHora(produto.FieldByName("HoraInicio").AsString());
      QTime fim = LerHora(produto.FieldByName("HoraFim").AsString());
      QTime hora = agora.time();
      // Both ends of the window count as inside it.
      if (hora >= inicio && hora <= fim) preco = Campo(produto, "PrecoPromo");
    }
  }
  // Halves go to the even digit: with 2 decimals, 2.345 becomes 2.34 and 2.355 becomes 2.36.
  return preco.Round(casas, RoundingMode::RoundHalfEven);
}

// A registered promotion shuts out the quantity price, even when it has ended or its daily window
// is closed; the retail price then applies.
Currency PrecoPorQuantidade(TADOQuery &produto, int casas, Currency quantidade) {
  if (PromocaoCadastrada(produto)) return PrecoDoProduto(produto, casas);
  const Currency qtdPromo = Campo(produto, "QtdPromo");
  if (qtdPromo <= Currency()) return Campo(produto, "PrecoVendaVarR").Round(casas, RoundingMode::RoundHalfEven);
  // The threshold itself earns the quantity price: with QtdPromo 10, a quantity of 10 gets
  // PrecoVendaR and 9 the retail price.
  if (qtdPromo <= quantidade) return Campo(produto, "PrecoVendaR");
  return Campo(produto, "PrecoVendaVarR");
}

Currency MultiplicarEmCentavos(Currency a, Currency b) {
  // Widened before multiplying, since the product of two 64-bit amounts can pass 64 bits.
  __int128 produto = static_cast<__int128>(a.Raw()) * b.Raw();  // scale 10^8
  const __int128 divisor = 1000000;                              // to cents
  __int128 q = produto / divisor, r = produto % divisor;
  // Division truncates toward zero, so the remainder carries the product's sign; the half test
  // below needs its size alone.
  if (r < 0) {
    r = -r;
  }
  __int128 dobro = 2 * r;
  bool positivo = produto >= 0;
  // 1.25 x 0.10 gives q 12 with exactly half left over, and stays at 0.12; 1.35 x 0.10 gives q 13,
  // odd, and goes to 0.14. The direction comes from the product because q may be 0 for a small
  // negative one.
  if (dobro > divisor || (dobro == divisor && (q % 2 != 0))) q += positivo ? 1 : -1;
  // Worked out beside Currency, so its range is kept here too: past it the total would wrap.
  const __int128 raw = q * 100;
  if (raw > std::numeric_limits<int64_t>::max() || raw < std::numeric_limits<int64_t>::min()) CurrencyForaDoLimite();
  return Currency::FromRaw(static_cast<int64_t>(raw));
}

Currency LerNumero(const QString &texto) {
  return Currency::FromDouble(StrToFloatBR(texto.trimmed().toStdString()), RoundingMode::RoundHalfEven);
}

QString ItemNaoIncluido(const std::exception &e) {
  const QString motivo = QString::fromUtf8(e.what());
  // Tells the limit error by its dynamic type, so callers must pass the exception as caught by
  // reference; a copy made as std::exception would lose it.
  return dynamic_cast<const EForaDoLimite *>(&e) ? motivo : "Não foi possível incluir o item: " + motivo;
}

QString NumeroGeral(Currency valor) { return QString::fromStdString(FloatToStrBR(valor.ToDouble())); }
