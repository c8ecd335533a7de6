// The dynamic BR Code the test peers hand out for a charge, built as a bank or gateway builds it.
#pragma once

#include <string>

// Tag-length-value fields, ID 26 holding the charge's location, ID 54 the amount when above zero (two
// decimals), closed by the CRC-16/CCITT-FALSE of everything before it, "6304" included.
std::string BRCodeDinamico(const std::string &location, const std::string &nome, const std::string &cidade,
                           double valor = 0);
