// Values of the NF-e INI form: numbers and dates written in the pt-BR forms, read in either separator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "dfe/dfe_value.h"
#include "platform/currency.h"

// The shortest general form of up to 15 significant digits, decimal comma.
std::string IniDecimal(double valor);
std::string IniValor(Currency valor);
// "dd/mm/yyyy hh:nn:ss", the time left out at midnight; the zero date is 30/12/1899.
std::string IniDataHora(DfeDateTime valor);
std::string IniData(DfeDateTime valor);
// Always "dd/mm/yyyy hh:nn:ss".
std::string IniDataHoraCompleta(DfeDateTime valor);

// "." and "," both separate the decimals; while more than one remains the leftmost
// goes (1.234,56 is 1234.56). nullopt when the rest is not a number.
std::optional<double> LerDecimalIni(std::string_view texto);
// "0" or empty is the zero date; a trailing zone ("Z", "-03:00") is dropped; "/",
// "-" and "." separate the date, day first (a four-digit first part is the year).
// Raises EDFeConvertError for a text that is no date.
DfeDateTime LerDataHoraIni(std::string_view texto);
