// The money aggregate of the embedded database.
#include "platform/db/currency_sum.h"

#include <sqlite3.h>
#include <cstdint>
#include <optional>

namespace {

// SQLite's zeroed memory of the aggregate: nothing added yet.
struct TSoma {
  int64_t Bruto;  // the sum's raw value
  bool Fora;      // a value left to the caller: text, a blob, beyond a Currency, a sum beyond one
};

using TRegra = Currency (*)(Currency);

void Passo(sqlite3_context *context, int, sqlite3_value **valores) {
  auto *soma = static_cast<TSoma *>(sqlite3_aggregate_context(context, sizeof(TSoma)));
  if (!soma) return sqlite3_result_error_nomem(context);
  if (soma->Fora) return;
  const TRegra regra = reinterpret_cast<TRegra>(sqlite3_user_data(context));
  // As TField::AsCurrency reads the value the embedded driver gives. A value or a sum past the range is left to
  // the caller, whose reading row by row says "Valor fora do limite": no exception crosses SQLite's frames.
  std::optional<Currency> valor;
  int64_t parcela = 0;
  try {
    switch (sqlite3_value_type(valores[0])) {
      case SQLITE_NULL:
        valor = Currency();
        break;
      case SQLITE_INTEGER:
        valor = Currency::FromInt(sqlite3_value_int64(valores[0]));
        break;
      case SQLITE_FLOAT:
        valor = Currency::TryFromDouble(sqlite3_value_double(valores[0]), RoundingMode::RoundHalfEven);
        break;
      default:
        break;
    }
    if (valor) parcela = regra(*valor).Raw();
  } catch (...) {
    valor.reset();
  }
  if (!valor || __builtin_add_overflow(soma->Bruto, parcela, &soma->Bruto)) soma->Fora = true;
}

void Fim(sqlite3_context *context) {
  // No row: the context was never made, and the sum is zero.
  auto *soma = static_cast<TSoma *>(sqlite3_aggregate_context(context, 0));
  if (soma && soma->Fora) return sqlite3_result_null(context);
  sqlite3_result_int64(context, soma ? soma->Bruto : 0);
}

}  // namespace

bool RegisterCurrencySum(sqlite3 *db, const char *name, Currency (*each)(Currency)) {
  return db && sqlite3_create_function_v2(db, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                          reinterpret_cast<void *>(each), nullptr, Passo, Fim,
                                          nullptr) == SQLITE_OK;
}
