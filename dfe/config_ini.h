// INI helpers of the configuration nodes: ordinals that must stay in range and secrets stored protected.
#pragma once

#include <string>

class IniFile;

namespace configini {

// The key's integer when it names a value of an enumeration of `count` values; else `atual`.
int LerOrdinal(const IniFile &ini, const std::string &secao, const std::string &chave, int atual, int count);

// Written only in the protected form (an empty secret stays empty).
void GravarSegredo(IniFile &ini, const std::string &secao, const std::string &chave, const std::string &claro);
// The clear secret: a protected value is opened; `anterior` reads a value of the forms written
// before (clear text, Base64 of a masked password). A missing key gives empty; a value that
// cannot be opened gives empty too, never an exception.
std::string LerSegredo(const IniFile &ini, const std::string &secao, const std::string &chave,
                       std::string (*anterior)(const std::string &valor, const std::string &chave),
                       const std::string &chaveAnterior);
// The earlier forms: Base64 of the value masked with `chave` (no mask when it is empty), or clear text.
std::string SenhaBase64Mascarada(const std::string &valor, const std::string &chave);
std::string TextoClaro(const std::string &valor, const std::string &chave);

}  // namespace configini
