// The built-in service-address table of the NF-e and NFC-e, as INI text generated from dfe/data.
#include "dfe/services_table.h"

#include "dfe/dfe_text.h"
#include "dfe/reference_tables.h"

std::string RecursoTabelaServicos(const std::string &nome) {
  if (MaiusculasAsciiDFe(nome) == "VUDINFESERVICOS") return TextoTabelaServicosEmbutida();
  return "";
}
