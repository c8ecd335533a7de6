// A money aggregate the embedded database runs in C++: each value rounded by the caller's own rule, then
// added.
#pragma once

#include "platform/currency.h"

struct sqlite3;

// Registers `name(value)` on the connection: the sum of `each(value)` over the rows, each value read as a
// Currency as the datasets read a column (an integer as whole units, a real to four decimals half to even,
// null as zero), given as the sum's raw value (ten-thousandths). Null when a value is text or a blob, or no
// Currency holds it: the caller then reads the rows, and their reading says what is wrong. False when SQLite
// refuses it.
bool RegisterCurrencySum(sqlite3 *db, const char *name, Currency (*each)(Currency));
