// A money figure as the screens show it.
#include "platform/money_text.h"

#include "platform/currency.h"

// FormatBR rounds half to even (RoundingMode::RoundHalfEven) before it writes, and never raises: a figure at the
// edge of what money holds is still shown.
std::string FormatMoney(const Currency &value, int decimals) { return value.FormatBR(decimals, true); }
