// The layout tables of the NF-e TXT form, versions 1.10, 2.00, 3.10 and 4.00.
#pragma once

#include <string>
#include <string_view>

// The table of the version ("1.10", "2.00", "3.10" or "4.00" exactly) as text,
// one upper-cased line per record, each followed by LF CR; any other text gives "".
std::string LayoutTXTDaVersao(std::string_view versao);
// Appends the upper-cased line and LF CR to the text.
void AdicionarLinhaLayout(std::string_view linha, std::string &texto);
