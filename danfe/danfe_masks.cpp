// The Brazilian masks of the printed documents.
#include "danfe/danfe_masks.h"

#include <map>

#include "dfe/dfe_text.h"

namespace {

// "9" takes the next digit; any other character is copied.
std::string AplicarMascara(const std::string &digitos, const std::string &mascara) {
  std::string r;
  size_t i = 0;
  for (char m : mascara) {
    if (m == '9') {
      // Stops when the digits run out, but separators already copied stay: "123" in "999.999"
      // gives "123.". Digits beyond the mask are dropped, so callers have to match the length
      // first.
      if (i >= digitos.size()) break;
      r.push_back(digitos[i++]);
    } else {
      r.push_back(m);
    }
  }
  return r;
}

// Pads on the left only; a text already of n or more characters comes back uncut.
std::string Zeros(std::string d, size_t n) {
  if (d.size() < n) d.insert(0, n - d.size(), '0');
  return d;
}

}  // namespace

// Leading zeros lost earlier are restored: "1234567000189" has 13 digits, is padded to 14 and
// gives "01.234.567/0001-89".
std::string FormatarCNPJ(const std::string &cnpj) {
  const std::string d = SomenteDigitosDFe(cnpj);
  if (d.empty()) return {};
  return AplicarMascara(Zeros(d, 14), "99.999.999/9999-99");
}

std::string FormatarCPF(const std::string &cpf) {
  const std::string d = SomenteDigitosDFe(cpf);
  if (d.empty()) return {};
  return AplicarMascara(Zeros(d, 11), "999.999.999-99");
}

std::string FormatarCNPJouCPF(const std::string &documento) {
  const std::string d = SomenteDigitosDFe(documento);
  if (d.empty()) return {};
  // The choice is made before any padding, so a CNPJ must arrive here with its leading zeros. With
  // 13 digits it would take the CPF mask, which keeps only the first eleven.
  return d.size() == 14 ? FormatarCNPJ(d) : FormatarCPF(d);
}

std::string FormatarCEP(int cep) {
  // A number cannot hold leading zeros, so they are put back below: 1234567 becomes "01234567" and
  // then "01234-567".
  if (cep <= 0) return {};
  return AplicarMascara(Zeros(std::to_string(cep), 8), "99999-999");
}

std::string FormatarFone(const std::string &fone) {
  std::string d = SomenteDigitosDFe(fone);
  // Applies from 12 digits up, so "011987654321" loses its zero and prints as "(11)98765-4321".
  if (d.size() > 11 && d[0] == '0') d.erase(0, 1);  // a leading trunk zero
  if (d.size() == 10) return AplicarMascara(d, "(99)9999-9999");
  if (d.size() == 11) return AplicarMascara(d, "(99)99999-9999");
  if (d.size() == 8) return AplicarMascara(d, "9999-9999");
  if (d.size() == 9) return AplicarMascara(d, "99999-9999");
  // Returns the trimmed original rather than the bare digits, so the caller's own punctuation
  // survives.
  return TrimDFe(fone);
}

std::string FormatarIE(const std::string &ie, const std::string &uf) {
  // The state registrations' usual masks, by the count of their digits.
  static const std::map<std::string, std::map<size_t, std::string>> mascaras = {
      {"AC", {{13, "99.999.999/999-99"}}},
      {"AL", {{9, "999999999"}}},
      {"AM", {{9, "99.999.999-9"}}},
      {"AP", {{9, "999999999"}}},
      {"BA", {{8, "999999-99"}, {9, "9999999-99"}}},
      {"CE", {{9, "99999999-9"}}},
      {"DF", {{13, "99999999999-99"}}},
      {"ES", {{9, "999.999.99-9"}}},
      {"GO", {{9, "99.999.999-9"}}},
      {"MA", {{9, "999999999"}}},
      {"MG", {{13, "999.999.999/9999"}}},
      {"MS", {{9, "999999999"}}},
      {"MT", {{11, "9999999999-9"}}},
      {"PA", {{9, "99-999999-9"}}},
      {"PB", {{9, "99999999-9"}}},
      {"PE", {{9, "9999999-99"}, {14, "99.9.999.9999999-9"}}},
      {"PI", {{9, "999999999"}}},
      {"PR", {{10, "99999999-99"}}},
      {"RJ", {{8, "99.999.99-9"}}},
      {"RN", {{9, "99.999.999-9"}, {10, "99.9.999.999-9"}}},
      {"RO", {{14, "9999999999999-9"}}},
      {"RR", {{9, "99999999-9"}}},
      {"RS", {{10, "999/9999999"}}},
      {"SC", {{9, "999.999.999"}}},
      {"SE", {{9, "99999999-9"}}},
      {"SP", {{12, "999.999.999.999"}}},
      {"TO", {{11, "99.99.999999-9"}, {9, "99.999999-9"}}},
  };
  const std::string texto = TrimDFe(ie);
  if (texto.empty() || MaiusculasAsciiDFe(texto) == "ISENTO") return texto;
  if (!texto.empty() && (texto[0] == 'P' || texto[0] == 'p')) return texto;  // SP rural producer keeps its form
  const std::string d = SomenteDigitosDFe(texto);
  auto estado = mascaras.find(MaiusculasAsciiDFe(TrimDFe(uf)));
  if (estado == mascaras.end()) return texto;
  // Digits are not padded here: one length can select another mask than the next, as 8 and 9 do
  // for "BA".
  auto mascara = estado->second.find(d.size());
  if (mascara == estado->second.end()) return texto;
  return AplicarMascara(d, mascara->second);
}
