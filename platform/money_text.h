// A money figure as the screens show it.
#pragma once

#include <string>

class Currency;

// The amount as the sale counts it: rounded half to even to `decimals` (two for money), comma decimal, "." between
// thousands ("1.234,50"). A stored 7,505 reads 7,50, as the total, the payment and the NFC-e take it; the stored
// value is not touched. Every grid and label showing a stored amount goes through here.
std::string FormatMoney(const Currency &value, int decimals = 2);
