// Amounts in Portuguese words: hundreds, thousands, millions and billions of reais, and the cents.
#include "devices/pos_cheque_extenso.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

const char *const kUnidades[] = {"",      "um",       "dois",     "três",      "quatro",   "cinco",   "seis",
                                 "sete",  "oito",     "nove",     "dez",       "onze",     "doze",    "treze",
                                 "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
const char *const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta", "oitenta",
                                "noventa"};
const char *const kCentenas[] = {"",           "cento",      "duzentos",  "trezentos",  "quatrocentos",
                                 "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};

// 1..999 in words.
std::string Centena(int n) {
  if (n == 100) return "cem";
  std::string r;
  const int c = n / 100, resto = n % 100;
  if (c > 0) r = kCentenas[c];
  if (resto > 0) {
    if (!r.empty()) r += " e ";
    if (resto < 20) {
      r += kUnidades[resto];
    } else {
      r += kDezenas[resto / 10];
      if (resto % 10 > 0) r += std::string(" e ") + kUnidades[resto % 10];
    }
  }
  return r;
}

// Whole reais in words, without the currency.
std::string Inteiro(std::int64_t n) {
  struct Grupo {
    int valor;
    const char *singular;
    const char *plural;
  };
  const int bilhoes = static_cast<int>(n / 1000000000 % 1000);
  const int milhoes = static_cast<int>(n / 1000000 % 1000);
  const int milhares = static_cast<int>(n / 1000 % 1000);
  const int unidades = static_cast<int>(n % 1000);
  const Grupo grupos[] = {{bilhoes, "bilhão", "bilhões"},
                          {milhoes, "milhão", "milhões"},
                          {milhares, "mil", "mil"},
                          {unidades, "", ""}};
  std::vector<std::string> partes;
  std::vector<int> valores;
  for (int i = 0; i < 4; ++i) {
    const Grupo &g = grupos[i];
    if (g.valor == 0) continue;
    std::string p;
    if (i == 2)
      p = g.valor == 1 ? "mil" : Centena(g.valor) + " mil";  // "mil", never "um mil"
    else if (i == 3)
      p = Centena(g.valor);
    else
      p = Centena(g.valor) + " " + (g.valor == 1 ? g.singular : g.plural);
    partes.push_back(p);
    valores.push_back(g.valor);
  }
  std::string r;
  for (size_t i = 0; i < partes.size(); ++i) {
    if (i > 0) {
      // "mil e cem", "mil e vinte", but "mil duzentos e trinta": "e" only before a last group that is a
      // round hundred or below one hundred.
      const bool ultimo = i + 1 == partes.size();
      const int v = valores[i];
      r += ultimo && (v < 100 || v % 100 == 0) ? " e " : " ";
    }
    r += partes[i];
  }
  return r;
}

}  // namespace

std::string ValorPorExtenso(double valor) {
  const bool negativo = valor < 0;
  const std::int64_t centavosTotal = std::llround(std::fabs(valor) * 100.0);
  const std::int64_t reais = centavosTotal / 100;
  const int centavos = static_cast<int>(centavosTotal % 100);
  std::string r;
  if (reais > 0) {
    r = Inteiro(reais);
    // "um milhão de reais", "dois bilhões de reais": round millions take "de".
    const bool deReais = reais >= 1000000 && reais % 1000000 == 0;
    r += reais == 1 ? " real" : (deReais ? " de reais" : " reais");
  }
  if (centavos > 0) {
    if (!r.empty()) r += " e ";
    r += Centena(centavos) + (centavos == 1 ? " centavo" : " centavos");
  }
  if (r.empty()) r = "zero reais";
  return negativo ? "menos " + r : r;
}
