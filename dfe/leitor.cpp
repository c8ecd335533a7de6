// TLeitor: group extraction by start and end tags, field reading and conversion by kind.
#include "dfe/leitor.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "platform/thread_text.h"
#include "platform/code_page.h"

namespace {

// Cuts groups out of an XML text by searching for tags, then reads fields and attributes of the
// current group as typed values, without building a document tree. A load fills Arquivo, rExtrai
// cuts a slice out of the level above and copies it to Grupo, and the field and attribute readers
// work on Grupo. Groups therefore have to be extracted from level 1 downwards, and an extraction
// replaces the text the readers see unless GroupStore and GroupRestore bring it back. Malformed
// dates raise, while unreadable integers and ordinary decimals become 0.
constexpr size_t npos = std::string::npos;

// Positions count from 1, so Int("2024-05-10", 6, 2) gives 5. A range outside the text or a
// character other than a digit raises, quoting the whole text and not just the part.
int Int(const std::string &text, size_t pos1, size_t len) {
  if (pos1 == 0 || pos1 - 1 + len > text.size() || len == 0)
    throw EDFeConvertError("'" + text + "' não é uma data e hora válida");
  int v = 0;
  for (size_t i = pos1 - 1; i < pos1 - 1 + len; ++i) {
    if (text[i] < '0' || text[i] > '9') throw EDFeConvertError("'" + text + "' não é uma data e hora válida");
    v = v * 10 + (text[i] - '0');
  }
  return v;
}

// For the seconds of a date and time, which may be missing: "2024-05-10T08:30" reads as 08:30:00
// instead of raising.
int IntOrZero(const std::string &text, size_t pos1, size_t len) {
  try {
    return Int(text, pos1, len);
  } catch (const EDFeConvertError &) {
    return 0;
  }
}

// The encoder's error is replaced by one that quotes the text as it stood in the XML.
DfeValue Data(const std::string &t, int y, int m, int d, int h = 0, int n = 0, int s = 0) {
  try {
    return DfeDateTime::EncodeChecked(y, m, d, h, n, s);
  } catch (const EDFeConvertError &) {
    throw EDFeConvertError("'" + t + "' não é uma data e hora válida");
  }
}

DfeValue Hora(const std::string &t, int h, int n, int s) {
  if (h > 23 || n > 59 || s > 59) throw EDFeConvertError("'" + t + "' não é uma hora válida");
  // A time alone is carried on 30 December 1899, the zero day of serial date values.
  return DfeDateTime::Encode(1899, 12, 30, h, n, s);
}

int Casas(TpcnTipoCampo tipo) {
  using K = TpcnTipoCampo;
  switch (tipo) {
    case K::tcDe2: return 2;
    case K::tcDe3: return 3;
    case K::tcDe4: return 4;
    case K::tcDe5: return 5;
    case K::tcDe6: return 6;
    case K::tcDe7: return 7;
    case K::tcDe8: return 8;
    case K::tcDe10: return 10;
    // Kinds that are not decimals give -1, which rCampo turns into an exception.
    default: return -1;
  }
}

}  // namespace

// Decimal content as the readers take it: both "." and "," as separator, all but the
// last separator dropped; with implied decimals the digits carry `casas` places.
double LerDecimalDFe(const std::string &conteudo, int casas, bool floatIsIntString) {
  // The digits are padded on the left to the implied places before the point goes in: with 2
  // places "12345" becomes 123.45 and "5" becomes "05", then ".05". The sign is set aside first so
  // that the padding does not land in front of it. Unlike the branch below, bad content raises
  // here.
  if (floatIsIntString) {
    std::string digits = conteudo;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.erase(0, 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != npos)
      throw EDFeConvertError("'" + conteudo + "' não é um número válido");
    if (static_cast<int>(digits.size()) < casas) digits.insert(0, casas - digits.size(), '0');
    digits.insert(digits.size() - casas, ".");
    double v = std::strtod(digits.c_str(), nullptr);
    return negative ? -v : v;
  }
  std::string t = conteudo;
  for (char &c : t)
    if (c == ',') c = '.';
  // Only the last separator counts as the decimal one: "1.234,56" becomes "1234.56", and a lone
  // comma, as in "1,234", gives 1.234. The number of places asked for plays no part in this
  // branch.
  const size_t last = t.rfind('.');
  std::string clean;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] != '.' || i == last) clean += t[i];
  double v = 0;
  auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  // The whole text has to be a number; "12abc" or empty content gives 0 and not a partial value.
  if (clean.empty() || res.ec != std::errc() || res.ptr != clean.data() + clean.size()) return 0;
  return v;
}

// The text memory of the thread's last reader serves the next one.
namespace {
// These types are used only as template arguments, to keep the memory of Arquivo apart from that
// of Grupo.
struct TArquivoDoLeitor;
struct TGrupoDoLeitor;
}  // namespace

// Eleven entries let levels 1 to 10 index the vectors directly; level 0 stands for Arquivo itself.
TLeitor::TLeitor() : FNivel(11), FGeracao(11, 0), FUltimoItem(11) {
  TTextoDaThread<TArquivoDoLeitor>::Tomar(Arquivo);
  TTextoDaThread<TGrupoDoLeitor>::Tomar(Grupo);
}

TLeitor::~TLeitor() {
  TTextoDaThread<TArquivoDoLeitor>::Devolver(Arquivo);
  TTextoDaThread<TGrupoDoLeitor>::Devolver(Grupo);
}

bool TLeitor::CarregarArquivo(const std::string &CaminhoArquivo) {
  // Binary mode hands over the bytes unchanged, so the byte-order mark and line ends are dealt
  // with in CarregarArquivoTexto alone.
  std::ifstream in(CaminhoArquivo, std::ios::binary);
  if (!in) throw EVUDiDFeException("Arquivo não encontrado: " + CaminhoArquivo);
  std::ostringstream buf;
  buf << in.rdbuf();
  return CarregarArquivoTexto(buf.str());
}

bool TLeitor::CarregarArquivoTexto(const std::string &conteudo) {
  // The byte-order mark decides the encoding, else UTF-8 or the ANSI set; lines end in CR LF.
  const std::string texto = TextFileToUtf8(conteudo);
  // Only Arquivo is replaced. Grupo, the stored groups and the level slices stay as they were, so
  // level 1 has to be extracted again before any deeper level is read.
  Arquivo.clear();
  Arquivo.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] == '\r' || texto[i] == '\n') {
      Arquivo += "\r\n";
      // A CR LF pair counts as one line end; a lone CR or a lone LF also becomes CR LF.
      if (texto[i] == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      Arquivo += texto[i];
    }
  }
  return true;
}

// A level that was never cut has size 0 and so gives an empty text.
std::string_view TLeitor::TextoNivel(int nivel) const {
  if (nivel == 0) return Arquivo;
  const TNivel &n = FNivel[nivel];
  // Should Arquivo have been replaced since the level was cut, the slice stays within it.
  const std::string_view texto(Arquivo);
  if (n.Inicio >= texto.size()) return {};
  return texto.substr(n.Inicio, n.Tamanho);
}

// Skips item - 1 closing tags in the level above, cuts after the next one and looks for the
// opening tag inside that cut. The slice is recorded for deeper levels and copied to Grupo.
const std::string &TLeitor::rExtrai(int nivel, const std::string &TagInicio, std::string TagFim, int item) {
  if (nivel < 1 || nivel > 10) throw std::out_of_range("Índice de lista fora dos limites (" + std::to_string(nivel) + ")");
  if (TrimDFe(TagFim).empty()) TagFim = TagInicio;
  // Views into the level above (the file itself for level 1): skipping items must not copy the text.
  const std::string_view fonte = TextoNivel(nivel - 1);
  std::string_view s = fonte;
  Grupo.clear();
  const std::string fim = "</" + TagFim + ">", fimPrefixo = "</" + TagFim + ":";
  // Level 1 reads the public Arquivo, which callers may change at will: no position is kept there.
  int pulados = 1;
  TPosicaoItem &ultimo = FUltimoItem[nivel];
  // A remembered position holds only while the level above has not been cut again, the closing tag
  // is the same and the item is not behind it. Asking for item 3 after item 2 then skips one
  // closing tag instead of two; going back to item 1 starts over.
  if (nivel > 1 && item > 1 && ultimo.Nivel == nivel && ultimo.Geracao == FGeracao[nivel - 1] &&
      ultimo.Item <= item && ultimo.Fim == fim) {
    pulados = ultimo.Item;
    s = ultimo.Deslocamento <= fonte.size() ? fonte.substr(ultimo.Deslocamento) : std::string_view();
  }
  for (int k = pulados; k < item; ++k) {
    const size_t p = s.find(fim);
    // Running out of closing tags leaves an empty text, so an item past the last one gives an
    // empty group.
    s = p == npos ? std::string_view() : s.substr(p + fim.size());
  }
  if (nivel > 1 && item >= 1) {
    ultimo.Nivel = nivel;
    ultimo.Fim = fim;
    ultimo.Geracao = FGeracao[nivel - 1];
    ultimo.Item = item;
    // An emptied view may hold no pointer into the source, so its offset is set to the end;
    // resuming from there stays empty.
    ultimo.Deslocamento = s.empty() ? fonte.size() : static_cast<size_t>(s.data() - fonte.data());
  }
  auto acharFim = [&](std::string_view texto) {
    size_t p = texto.find(fim);
    return p != npos ? p : texto.find(fimPrefixo);
  };
  const size_t pFim = acharFim(s);
  // The cut reaches one character past the closing tag; the exact end is set further down, once
  // the start is known.
  s = s.substr(0, pFim == npos ? TagFim.size() + 3 : pFim + TagFim.size() + 4);

  // The name must be followed by ">", a blank or ":", so "det" does not match "<detPag>". The last
  // form also accepts a namespace prefix given as the tag.
  size_t pIni = s.find("<" + TagInicio + ">");
  if (pIni == npos) pIni = s.find("<" + TagInicio + " ");
  if (pIni == npos) pIni = s.find("<" + TagInicio + ":");
  // Only Grupo is empty here; the level keeps its previous slice, so the returned text has to be
  // tested before going a level deeper.
  if (pIni == npos) return Grupo;
  std::string_view grupo = s.substr(pIni);
  const size_t pFim2 = acharFim(grupo);
  if (pFim2 != npos) grupo = grupo.substr(0, pFim2 + TagFim.size() + 3);
  while (!grupo.empty() && static_cast<unsigned char>(grupo.back()) <= ' ') grupo.remove_suffix(1);
  // The slice is kept as an offset into Arquivo, not as a pointer, because the string's memory may
  // move. Raising the count makes positions remembered by the next level stale.
  FNivel[nivel] = {static_cast<size_t>(grupo.data() - Arquivo.data()), grupo.size()};
  ++FGeracao[nivel];
  Grupo.assign(grupo);
  return Grupo;
}

// Finds the field's text in Grupo, trims it and converts it by kind. A missing field is treated as
// empty content: empty text, 0 or a default date.
DfeValue TLeitor::rCampo(TpcnTipoCampo Tipo, const std::string &TAG, const std::string &TAGparada) {
  using K = TpcnTipoCampo;
  const std::string tag = MaiusculasAsciiDFe(TrimDFe(TAG));
  // The group is searched as if upper-cased, so that field names ignore case.
  const std::string_view g = Grupo;
  const std::string abre = "<" + tag + ">", fecha = "</" + tag + ">";
  const size_t p = ProcurarTextoDFe(g, abre, 0, true);
  size_t parada;
  if (!TrimDFe(TAGparada).empty()) {
    parada = ProcurarTextoDFe(g, "<" + TrimDFe(TAGparada) + ">", 0, true);
    // With a stop tag, the field counts only if it opens before that tag, which keeps a field of
    // the same name in a later subgroup from being taken. If the stop tag is absent there is no
    // such limit.
    if (parada == npos) parada = p;
  } else {
    parada = ProcurarTextoDFe(g, fecha, 0, true);
  }
  std::string conteudo;
  // Not-found positions count as before every other position here.
  const long pp = p == npos ? -1 : static_cast<long>(p);
  const long ps = parada == npos ? -1 : static_cast<long>(parada);
  if (ps >= pp) {
    size_t inicio;
    if (p != npos) {
      inicio = p + abre.size();
    } else {
      // An opening tag with attributes does not match the plain form, so the content is taken from
      // the last ">" before the stop position. In <vProd x="1">10.00</vProd> that gives 10.00.
      const size_t gt = ps <= 0 ? npos : g.rfind('>', static_cast<size_t>(ps - 1));
      inicio = gt == npos ? 0 : gt + 1;
    }
    const size_t fim = ProcurarTextoDFe(g, fecha, inicio, true);
    if (fim != npos && fim >= inicio) {
      std::string_view v = g.substr(inicio, fim - inicio);
      while (!v.empty() && static_cast<unsigned char>(v.front()) <= ' ') v.remove_prefix(1);
      while (!v.empty() && static_cast<unsigned char>(v.back()) <= ' ') v.remove_suffix(1);
      conteudo.assign(v);
    }
  }

  const std::string &c = conteudo;
  switch (Tipo) {
    case K::tcStr: return DecodificarReferenciasDFe(c);
    case K::tcEsp: return c;
    case K::tcInt:
    case K::tcInt64: {
      const std::string d = SomenteDigitosDFe(c);
      int64_t v = 0;
      auto res = std::from_chars(d.data(), d.data() + d.size(), v);
      // No digits or a value out of range gives 0: "3000000000" is 0 as tcInt but keeps its value
      // as tcInt64.
      if (d.empty() || res.ec != std::errc() || (Tipo == K::tcInt && v > INT32_MAX)) return int64_t{0};
      return v;
    }
    case K::tcDat:
      if (c.empty()) return DfeDateTime{};
      // The date kinds differ only in where the parts stand: 2024-05-10 here, then 20240510,
      // 10/05/2024 and 10052024 in the cases below.
      return Data(c, Int(c, 1, 4), Int(c, 6, 2), Int(c, 9, 2));
    case K::tcDatCFe:
      if (c.empty()) return DfeDateTime{};
      return Data(c, Int(c, 1, 4), Int(c, 5, 2), Int(c, 7, 2));
    case K::tcDatVcto:
      if (c.empty()) return DfeDateTime{};
      return Data(c, Int(c, 7, 4), Int(c, 4, 2), Int(c, 1, 2));
    case K::tcDatBol:
      if (c.empty()) return DfeDateTime{};
      return Data(c, Int(c, 5, 4), Int(c, 3, 2), Int(c, 1, 2));
    case K::tcDatHor: {
      if (c.empty()) return DfeDateTime{};
      if (c.find('/') != npos) {
        // With slashes the time is optional and may follow the date with or without a separator:
        // its hour starts at position 12 in "10/05/2024 08:30" and at 11 in "10/05/202408:30".
        const bool sep = c.size() > 10 && (c[10] == 'T' || c[10] == ' ');
        const size_t h = sep ? 12 : 11;
        return Data(c, Int(c, 7, 4), Int(c, 4, 2), Int(c, 1, 2), c.size() >= h + 1 ? Int(c, h, 2) : 0,
                    c.size() >= h + 4 ? Int(c, h + 3, 2) : 0, IntOrZero(c, h + 6, 2));
      }
      // Hour and minute are required in this form. Whatever follows the seconds, such as a
      // "-03:00" offset, is ignored.
      return Data(c, Int(c, 1, 4), Int(c, 6, 2), Int(c, 9, 2), Int(c, 12, 2), Int(c, 15, 2), IntOrZero(c, 18, 2));
    }
    case K::tcDatHorCFe:
      if (c.empty()) return DfeDateTime{};
      return Data(c, Int(c, 1, 4), Int(c, 5, 2), Int(c, 7, 2), Int(c, 9, 2), Int(c, 11, 2), Int(c, 13, 2));
    case K::tcHor:
      if (c.empty()) return DfeDateTime{};
      return Hora(c, Int(c, 1, 2), Int(c, 4, 2), Int(c, 7, 2));
    case K::tcHorCFe:
      if (c.empty()) return DfeDateTime{};
      return Hora(c, Int(c, 1, 2), Int(c, 3, 2), Int(c, 5, 2));
    default: {
      const int casas = Casas(Tipo);
      // Tested before the empty content, so an unsupported kind raises even when the field is
      // missing.
      if (casas < 0) throw Exception("Tag <" + tag + "> com conteúdo inválido. " + c);
      if (c.empty()) return 0.0;
      return LerDecimalDFe(c, casas, FloatIsIntString);
    }
  }
}

std::string TLeitor::rCampoCNPJCPF(const std::string &TAGparada) {
  std::string r = TrimDFe(rCampo(TpcnTipoCampo::tcStr, "CNPJ", TAGparada).AsString());
  if (r.empty()) r = TrimDFe(rCampo(TpcnTipoCampo::tcStr, "CPF", TAGparada).AsString());
  return r;
}

std::string TLeitor::rAtributo(const std::string &AtributoIn, const std::string &TagIn) {
  if (TrimDFe(AtributoIn).empty()) return "";
  const std::string atributo = TrimDFe(AtributoIn), tag = TrimDFe(TagIn);
  const size_t t = tag.empty() ? npos : Grupo.find(tag);
  std::string nome;
  auto acharAtributo = [&](size_t desde) {
    size_t a = npos;
    if (!atributo.empty() && atributo.back() == '=') {
      nome = atributo;
      a = Grupo.find(nome, desde);
    } else {
      nome = atributo + "=";
      a = Grupo.find(nome, desde);
      if (a == npos) {
        nome = atributo + " ";
        a = Grupo.find(nome, desde);
      }
    }
    return a;
  };
  size_t a = acharAtributo(0);
  // The search is repeated from the tag only when the first hit lies before it. If the tag is not
  // in the group, the first hit anywhere is used.
  if (t != npos && a != npos && a < t) a = acharAtributo(t);
  if (a == npos) return "";
  std::string resto = TrimDFe(Grupo.substr(a + nome.size()));
  // When the name was matched with a blank after it, as in Id = "1", the equals sign is still in
  // front of the value.
  if (!resto.empty() && resto[0] == '=') resto = TrimDFe(resto.substr(1));
  const size_t qd = resto.find('"'), qs = resto.find('\'');
  // npos is the largest value, so the smaller position is the quote that opens the value. The same
  // character has to close it, which allows an apostrophe between double quotes.
  const size_t q = std::min(qd, qs);
  if (q == npos) return "";
  const size_t q2 = resto.find(resto[q], q + 1);
  if (q2 == npos) return "";
  std::string valor = resto.substr(q + 1, q2 - q - 1);
  valor.erase(0, valor.find_first_not_of(' ') == npos ? valor.size() : valor.find_first_not_of(' '));
  if (valor.empty()) return "";
  if (valor.find("<![CDATA[") != npos) {
    valor = TrocarTextoDFe(TrocarTextoDFe(valor, "<![CDATA[", ""), "]]>", "");
  } else {
    valor = TrocarTextoDFe(valor, "&lt;", "<");
    valor = TrocarTextoDFe(valor, "&gt;", ">");
    valor = TrocarTextoDFe(valor, "&quot;", "\"");
    valor = TrocarTextoDFe(valor, "&#39;", "'");
    // Hexadecimal references; &amp; last so that "&amp;lt;" stays "&lt;".
    std::string out;
    for (size_t i = 0; i < valor.size();) {
      if (valor.compare(i, 3, "&#x") == 0) {
        size_t semi = valor.find(';', i);
        if (semi != npos && semi > i + 3) {
          unsigned cp = 0;
          auto res = std::from_chars(valor.data() + i + 3, valor.data() + semi, cp, 16);
          // A reference counts only if everything up to the semicolon is hexadecimal and within
          // the Unicode range: "&#x41;" becomes "A", others are copied unchanged.
          if (res.ptr == valor.data() + semi && cp > 0 && cp <= 0x10FFFF) {
            out += CodePointUtf8DFe(cp);
            i = semi + 1;
            continue;
          }
        }
      }
      out += valor[i++];
    }
    valor = TrocarTextoDFe(out, "&amp;", "&");
  }
  return TrimDFe(valor);
}

int TLeitor::PosLast(const std::string &SubStr, const std::string &S) {
  // A search for an empty text would report the end of S, so it is answered as not found.
  if (SubStr.empty()) return 0;
  const size_t p = S.rfind(SubStr);
  return p == npos ? 0 : static_cast<int>(p) + 1;
}

void TLeitor::GroupStore() { FGroup.push_back(Grupo); }

// Brings back the text of Grupo only, not the level slices that rExtrai works from. With nothing
// stored, the whole file becomes the group; ARemoveLast false keeps the entry for another restore.
void TLeitor::GroupRestore(bool ARemoveLast) {
  if (FGroup.empty()) {
    Grupo = Arquivo;
    return;
  }
  Grupo = FGroup.back();
  if (ARemoveLast) FGroup.pop_back();
}
