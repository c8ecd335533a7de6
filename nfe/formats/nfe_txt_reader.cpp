// TNFeRTXT: each record of the TXT form, its fields found by their position in the layout line.
#include "nfe/formats/nfe_txt_reader.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "nfe/formats/nfe_layout_txt.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "platform/code_page.h"

namespace {

// The marker is two bytes long in UTF-8, so code that skips it uses kInicio.size() and never 1.
const std::string kInicio = "\xC2\xA7";  // "§", the start marker of a prepared line
const std::string kMarcaFim = "\xC2\xA8";  // "¨", the end of a field placeholder

// Only ASCII letters change; the bytes of accented UTF-8 characters pass through untouched.
std::string Maiusculas(std::string s) {
  for (char &c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Aparar(const std::string &s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// CR, LF and CR LF each end one line. The layout's LF CR counts as two ends, so an empty line
// follows each record there, which LerTxt drops.
std::vector<std::string> Linhas(const std::string &texto) {
  std::vector<std::string> linhas;
  std::string atual;
  for (size_t i = 0; i < texto.size(); ++i) {
    const char c = texto[i];
    if (c == '\r' || c == '\n') {
      linhas.push_back(atual);
      atual.clear();
      if (c == '\r' && i + 1 < texto.size() && texto[i + 1] == '\n') ++i;
    } else {
      atual += c;
    }
  }
  // A last line without a terminator still counts, while a final terminator adds no empty line.
  if (!atual.empty()) linhas.push_back(atual);
  return linhas;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// XML entities as the writer may have left them in a text field.
std::string DecodificarTexto(const std::string &s) {
  // One pass from left to right; decoded characters are not scanned again, so "&amp;lt;" becomes
  // "&lt;" and not "<".
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '&') {
      r += s[i++];
      continue;
    }
    static const std::pair<const char *, char> kEntidades[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    bool trocado = false;
    for (const auto &[ent, c] : kEntidades)
      if (s.compare(i, std::char_traits<char>::length(ent), ent) == 0) {
        r += c;
        i += std::char_traits<char>::length(ent);
        trocado = true;
        break;
      }
    if (trocado) continue;
    // One "&#x...;" group may hold several bytes, two digits each: "&#xE7E3;" gives E7 and E3,
    // converted together. With an odd count or a non-hex digit, the text between "&#x" and ";" is
    // kept as it stands; without a ";" the "&" is copied like any other character.
    if (s.compare(i, 3, "&#x") == 0) {
      const size_t fim = s.find(';', i + 3);
      if (fim != std::string::npos) {
        const std::string digitos = s.substr(i + 3, fim - i - 3);
        bool hex = !digitos.empty() && digitos.size() % 2 == 0;
        for (char c : digitos) hex = hex && Hex(c) >= 0;
        if (hex) {
          std::string bytes;
          for (size_t k = 0; k < digitos.size(); k += 2)
            bytes += static_cast<char>(Hex(digitos[k]) * 16 + Hex(digitos[k + 1]));
          r += AnsiToUtf8(bytes);
        } else {
          r += digitos;
        }
        i = fim + 1;
        continue;
      }
    }
    r += s[i++];
  }
  return r;
}

// Being noreturn, it can close a case of LerCampo without a return after it.
[[noreturn]] void CampoInvalido(const std::string &tag, const std::string &texto) {
  throw EVUDiNFeException("Erro ao ler o campo " + tag + ". Conteúdo inválido = " + texto);
}

// Reads exactly n digits at pos, and fails if the text is too short or holds anything else there.
// On failure valor may already hold a partial number.
bool Numero2(const std::string &s, size_t pos, size_t n, int &valor) {
  if (pos + n > s.size()) return false;
  valor = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    valor = valor * 10 + (s[i] - '0');
  }
  return true;
}

}  // namespace

bool TNFeRTXT::CarregarArquivo(const std::string &CaminhoArquivo) {
  // With the error code a path that cannot be examined gives false instead of a filesystem
  // exception; only a regular file that fails to open raises.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(CaminhoArquivo, ec)) return false;
  std::ifstream in(CaminhoArquivo, std::ios::binary);
  if (!in) throw EVUDiNFeException("Não foi possível abrir o arquivo " + CaminhoArquivo);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CarregarTexto(TextFileToUtf8(bytes));
  return true;
}

void TNFeRTXT::CarregarTexto(const std::string &Texto) { FConteudoArquivo = Linhas(Texto); }

bool TNFeRTXT::LerTxt() {
  if (FConteudoArquivo.empty()) return false;
  const std::string &cabecalho = FConteudoArquivo[0];
  if (!(cabecalho.compare(0, 10, "NOTAFISCAL") == 0 || cabecalho.compare(0, 11, "NOTA FISCAL") == 0 ||
        cabecalho.find("NOTAFISCAL|") != std::string::npos))
    return false;
  // The header alone: the A line that must follow is missing.
  if (FConteudoArquivo.size() < 2) throw std::out_of_range("Índice da lista fora dos limites");
  const std::string &linhaA = FConteudoArquivo[1];
  // Fixed positions on the raw line: in "A|4.00|X" the version is at 2 to 5 and the ID starts at
  // 7. Both must be taken before the start marker is put in front, which shifts every position by
  // two.
  const std::string versao = linhaA.size() >= 6 ? linhaA.substr(2, 4) : std::string();
  if (versao.size() != 4 || std::string("|1.10|2.00|3.10|4.00|").find("|" + versao + "|") == std::string::npos)
    return false;

  // Several documents would merge their items into one invoice: refused before anything is read.
  int documentos = 0;
  for (size_t i = 1; i < FConteudoArquivo.size(); ++i) {
    const std::string &l = FConteudoArquivo[i];
    if (l.size() >= 2 && (l[0] == 'A' || l[0] == 'a') && l[1] == '|') ++documentos;
  }
  if (documentos > 1)
    throw EVUDiNFeException("O arquivo TXT contém " + std::to_string(documentos) +
                            " notas fiscais. Importe um arquivo por nota fiscal.");

  FLayoutArquivoTXT.clear();
  for (const std::string &l : Linhas(LayoutTXTDaVersao(versao)))
    if (!l.empty()) FLayoutArquivoTXT.push_back(l);
  FNFe.infNFe.ID = linhaA.size() > 7 ? linhaA.substr(7) : std::string();
  // The lines are rewritten in place, so the text must be loaded again before another LerTxt. The
  // added "|" closes the last field, letting each field be read up to a bar.
  for (std::string &l : FConteudoArquivo) l = kInicio + l + "|";
  for (std::string &l : FLayoutArquivoTXT) {
    const size_t gt = l.find('>');
    l = kInicio + Aparar(gt == std::string::npos ? l : l.substr(gt + 1));
  }
  FLinhaDoRegistro.clear();
  // The index points at the strings inside FLayoutArquivoTXT, so it is built once that list is
  // final; adding or removing lines later would leave the pointers dangling.
  for (const std::string &l : FLayoutArquivoTXT) {
    const size_t bar = l.find('|');
    if (bar == std::string::npos) continue;
    FLinhaDoRegistro.emplace(l.substr(kInicio.size(), bar - kInicio.size()), &l);
  }
  FNFe.infNFe.Versao = std::stod(versao);
  for (size_t i = 1; i < FConteudoArquivo.size(); ++i) LerRegistro(FConteudoArquivo[i]);
  return true;
}

// Counts the bars up to the one before the tag. In "§X|AB¨|CD¨|" the tag CD gives 2, and 0 means
// not found. Searching with both "|" and the end marker keeps CD from matching a longer CDE.
int TNFeRTXT::LocalizarPosicaoTAG(const std::string &TAG, const std::string &Conteudo) {
  const size_t p = Conteudo.find("|" + Aparar(TAG) + kMarcaFim);
  if (p == std::string::npos) return 0;
  int n = 0;
  for (size_t i = 0; i <= p; ++i)
    if (Conteudo[i] == '|') ++n;
  return n;
}

std::string TNFeRTXT::RetornarConteudoTag(const std::string &TAG) {
  const int n = FLinhaAtual ? LocalizarPosicaoTAG(Maiusculas(TAG), *FLinhaAtual) : 0;
  size_t pos = 0;  // just after the n-th "|"
  if (n > 0) {
    size_t ultima = std::string::npos;
    int vistos = 0;
    for (size_t i = 0; i < FRegistro.size(); ++i)
      if (FRegistro[i] == '|') {
        ultima = i;
        if (++vistos == n) break;
      }
    // A record with fewer bars than the layout stops at its last one, and the text after that
    // closing bar is empty. For a tag not in the layout pos stays 0, and the result is the record
    // name with its start marker.
    pos = ultima == std::string::npos ? 0 : ultima + 1;
  }
  const size_t fim = FRegistro.find('|', pos);
  return FRegistro.substr(pos, fim == std::string::npos ? std::string::npos : fim - pos);
}

DfeValue TNFeRTXT::LerCampo(TpcnTipoCampo Tipo, const std::string &TAG) {
  std::string texto = RetornarConteudoTag(TAG);
  texto.erase(0, texto.find_first_not_of(" \t"));
  // The start marker shows that the tag was not found, so the field is treated as empty.
  if (texto.compare(0, kInicio.size(), kInicio) == 0) texto.clear();
  switch (Tipo) {
    case TpcnTipoCampo::tcStr: {
      std::string s = texto;
      // Text inside CDATA is literal, so its entities are not decoded; only the first section is
      // unwrapped.
      if (const size_t c = s.find("<![CDATA["); c != std::string::npos) {
        s.erase(c, 9);
        if (const size_t f = s.find("]]>"); f != std::string::npos) s.erase(f, 3);
      } else {
        s = DecodificarTexto(s);
      }
      return Aparar(s);
    }
    case TpcnTipoCampo::tcEsp:
      return texto;
    case TpcnTipoCampo::tcInt:
    case TpcnTipoCampo::tcInt64: {
      // Everything but digits is dropped, sign and separators included: "1.234-5" reads as 12345.
      // The leading "0" turns an empty field into 0; a value too large for the type raises.
      std::string d = "0";
      for (char c : texto)
        if (c >= '0' && c <= '9') d += c;
      int64_t v = 0;
      auto [p, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
      if (ec != std::errc() || (Tipo == TpcnTipoCampo::tcInt && v > INT32_MAX)) CampoInvalido(TAG, texto);
      return v;
    }
    case TpcnTipoCampo::tcDat:
    case TpcnTipoCampo::tcDatHor: {
      if (texto.empty()) return DfeDateTime{};
      int a = 0, m = 0, d = 0, h = 0, n = 0, s = 0;
      // Only digit positions are checked, not the separators, and whatever follows is ignored:
      // "2024-03-05T14:30:15-03:00" gives 14:30:15 with no offset applied.
      bool ok = Numero2(texto, 0, 4, a) && Numero2(texto, 5, 2, m) && Numero2(texto, 8, 2, d);
      if (Tipo == TpcnTipoCampo::tcDatHor)
        ok = ok && Numero2(texto, 11, 2, h) && Numero2(texto, 14, 2, n) && Numero2(texto, 17, 2, s);
      if (!ok) CampoInvalido(TAG, texto);
      try {
        return DfeDateTime::EncodeChecked(a, m, d, h, n, s);
      } catch (const EDFeConvertError &) {
        // Well-formed digits that make an impossible date end in the same field error as malformed
        // text.
        CampoInvalido(TAG, texto);
      }
    }
    case TpcnTipoCampo::tcHor: {
      if (texto.empty()) return DfeDateTime{};
      int h = 0, n = 0, s = 0;
      if (!(Numero2(texto, 0, 2, h) && Numero2(texto, 3, 2, n) && Numero2(texto, 6, 2, s)) || h > 23 || n > 59 ||
          s > 59)
        CampoInvalido(TAG, texto);
      // The time is a fraction of a day: 06:00:00 is 21600 / 86400 = 0.25.
      return DfeDateTime{(h * 3600 + n * 60 + s) / 86400.0};
    }
    case TpcnTipoCampo::tcDe2:
    case TpcnTipoCampo::tcDe3:
    case TpcnTipoCampo::tcDe4:
    case TpcnTipoCampo::tcDe10: {
      // The "0" in front makes an empty field 0, and also means a signed number is refused, since
      // "0-5" is not consumed to its end.
      std::string s = Aparar("0" + texto);
      size_t separadores = 0;
      for (char &c : s)
        if (c == ',' || c == '.') {
          c = '.';
          ++separadores;
        }
      // The last separator is the decimal one and earlier ones are removed: "1.234,56" becomes
      // "01234.56", but "1.234" alone reads as 1.234.
      for (; separadores > 1; --separadores) s.erase(s.find('.'), 1);
      double v = 0;
      auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
      if (ec != std::errc() || p != s.data() + s.size()) CampoInvalido(TAG, texto);
      return v;
    }
    default:
      CampoInvalido(TAG, texto);
  }
}
