// The service-address tables built into the program, looked up by resource name.
#pragma once

#include <string>

// The whole INI text of the built-in table of that name ("VUDiNFeServicos", letter case
// ignored); empty for a name the program carries no table for.
std::string RecursoTabelaServicos(const std::string &nome);
