// Field reading of the NF-e reader: the tag reader's kinds over elements of the tree.
#include "nfe/model/nfe_reader_context.h"

#include <charconv>
#include <cmath>

#include "dfe/dfe_text.h"
#include "dfe/leitor.h"

namespace {

// Trims bytes up to and including space from both ends. The unsigned cast keeps bytes of 0x80 and
// above, as in UTF-8 letters, from counting as negative and being cut. The result points into s,
// so s must outlive it.
std::string_view Aparar(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Drops only the complete CR LF pair; a lone CR or LF stays, so "a\r\nb" gives "ab" while "a\nb"
// is unchanged.
std::string SemCRLF(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      ++i;
      continue;
    }
    r += s[i];
  }
  return r;
}

// The decimal text as the tag reader takes it: "," read as ".", every separator but
// the last dropped. Exact for up to four decimals (more round half-even).
Currency DecimalParaCurrency(const std::string &texto) {
  if (texto.empty()) return Currency();
  std::string t = texto;
  for (char &c : t)
    if (c == ',') c = '.';
  // Only the last separator survives: "1.234,56" becomes "1.234.56" and then "1234.56", while
  // "1.234" keeps its single point as the decimal one.
  const size_t ultimo = t.rfind('.');
  std::string limpo;
  limpo.reserve(t.size());
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] != '.' || i == ultimo) limpo += t[i];
  if (limpo.find_first_not_of("+-0123456789.") == std::string::npos) {
    if (auto v = Currency::ParseDot(limpo)) return *v;
  }
  // Exponent forms and the like: through the double, when Currency can hold it.
  return Currency::TryFromDouble(LerDecimalDFe(texto, 4, false), RoundingMode::RoundHalfEven).value_or(Currency());
}

}  // namespace

TNFeRContexto::TNFeRContexto(const TNFeRArvore &arvore, TLeitor &leitor, TNFe &nfe)
    : Arvore(arvore), Leitor(leitor), NFe(nfe) {}

std::string TNFeRContexto::Texto(int g, std::string_view tag) const {
  const int no = Arvore.Procurar(g, tag, 1, true);
  if (no < 0) return std::string();
  const std::string_view bruto = Arvore[no].Conteudo;
  // SemCRLF returns a temporary that Aparar only views; building the std::string in the same
  // expression copies the text before that temporary dies.
  if (NoItem && bruto.find('\r') != std::string_view::npos) return std::string(Aparar(SemCRLF(bruto)));
  return std::string(Aparar(bruto));
}

std::string TNFeRContexto::Esp(int g, std::string_view tag) const { return Texto(g, tag); }

std::string TNFeRContexto::Str(int g, std::string_view tag) const {
  return DecodificarReferenciasDFe(Texto(g, tag));
}

int TNFeRContexto::Int(int g, std::string_view tag) const {
  // Separators go with the other non-digits, so "1.5" reads as 15. Parsing into 64 bits lets
  // 2147483648 be recognised as too large and turned into 0; from_chars itself reports longer
  // overflows.
  const std::string d = SomenteDigitosDFe(Texto(g, tag));
  int64_t v = 0;
  auto res = std::from_chars(d.data(), d.data() + d.size(), v);
  if (d.empty() || res.ec != std::errc() || v > INT32_MAX) return 0;
  return static_cast<int>(v);
}

Currency TNFeRContexto::Dec(int g, std::string_view tag) const { return DecimalParaCurrency(Texto(g, tag)); }

double TNFeRContexto::Dbl(int g, std::string_view tag) const {
  const std::string t = Texto(g, tag);
  if (t.empty()) return 0;
  const double v = LerDecimalDFe(t, 10, false);
  return std::isfinite(v) ? v : 0;
}

// Wraps the text as a one-field group for the tag reader. This overwrites Leitor.Grupo although
// the method is const, so no caller may count on an earlier Grupo surviving a date read.
DfeDateTime TNFeRContexto::Data(int g, std::string_view tag, int tipo) const {
  const std::string t = Texto(g, tag);
  if (t.empty()) return DfeDateTime{};
  // The tag reader's own conversion, so that dates read here as they read anywhere.
  Leitor.Grupo = "<D>" + t + "</D>";
  return Leitor.rCampo(static_cast<TpcnTipoCampo>(tipo), "D").AsDateTime();
}

DfeDateTime TNFeRContexto::Dat(int g, std::string_view tag) const {
  return Data(g, tag, static_cast<int>(TpcnTipoCampo::tcDat));
}
DfeDateTime TNFeRContexto::DatHor(int g, std::string_view tag) const {
  return Data(g, tag, static_cast<int>(TpcnTipoCampo::tcDatHor));
}
DfeDateTime TNFeRContexto::Hor(int g, std::string_view tag) const {
  return Data(g, tag, static_cast<int>(TpcnTipoCampo::tcHor));
}

std::string TNFeRContexto::CNPJCPF(int g) const {
  // Str decodes references after Texto has trimmed, so blanks written as references are still
  // there and must go before the empty test.
  std::string r = TrimDFe(Str(g, "CNPJ"));
  if (r.empty()) r = TrimDFe(Str(g, "CPF"));
  return r;
}

std::string TNFeRContexto::Atributo(int no, const std::string &nome) const {
  if (no < 0) return std::string();
  const std::string_view abertura = Arvore[no].Abertura;
  // Only the opening tag is handed over, so attributes of child elements cannot match. Like Data,
  // this replaces Leitor.Grupo.
  Leitor.Grupo = NoItem ? SemCRLF(abertura) : std::string(abertura);
  return Leitor.rAtributo(nome);
}
