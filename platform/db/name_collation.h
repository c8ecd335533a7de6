// The order of names as a Brazilian reads them, for the embedded database: accents beside their letters,
// case ignored, as the shop's SQL Server sorts under its Portuguese collation.
#pragma once

#include <string_view>

struct sqlite3;

// The name the collation has on every SQLite connection of the till.
inline constexpr const char *kNameCollation = "PTBR";

// Negative, zero or positive as `a` (UTF-8) comes before, with or after `b`. Letters compare by their
// base letter without case first ("ÁGUA" between "ABACAXI" and "BOLO"); names equal that way fall back to
// their code points, so the order is total and the same on every run.
int CompareNames(std::string_view a, std::string_view b);

// Registers the collation on the connection; false when SQLite refuses it.
bool RegisterNameCollation(sqlite3 *db);
