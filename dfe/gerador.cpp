// TGerador: field formats by kind, the empty-field rules, alerts and the TXT-layout side line.
#include "dfe/gerador.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <unordered_set>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "platform/thread_text.h"
#include "dfe/dfe_util.h"

namespace {

const char *const kNenhumValor = "Nenhum valor informado";
const char *const kConteudoInvalido = "Conteúdo inválido";

// Length as the layouts count it: characters, not bytes.
int Comprimento(std::string_view text) {
  int n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so "São" counts 3 although it
  // takes 4 bytes.
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Text already at or over the width comes back whole; cutting it is left to the caller, as
// wCampoCNPJCPF does with substr.
std::string PadLeftZeros(const std::string &text, int width) {
  if (Comprimento(text) >= width) return text;
  return std::string(width - Comprimento(text), '0') + text;
}

// The same padding in place.
void PreencherZerosEsquerda(std::string &text, int width) {
  const int n = Comprimento(text);
  if (n < width) text.insert(0, static_cast<size_t>(width - n), '0');
}

// Leading and trailing blanks and control characters off, as TrimDFe, without a copy.
std::string_view Aparar(std::string_view text) {
  // The result points into the caller's text and lives only as long as that does. Comparing as
  // unsigned char keeps the bytes of accented letters, 0x80 and up, from being taken for control
  // characters.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

// The value as text; a text value is seen in place, any other is written into `tmp`.
std::string_view TextoDoValor(const DfeValue &valor, std::string &tmp) {
  // The view refers either to `valor` or to `tmp`, so both must outlive it, and reusing `tmp` for
  // another value invalidates it.
  if (const auto *s = std::get_if<std::string>(&valor.Value())) return *s;
  tmp = valor.AsString();
  return tmp;
}

// Empty text is not digits, so FormatarCampo reports an empty tcEsp field as invalid content as
// well as empty.
bool SoDigitos(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// FormatarCampo sends here each kind it has no case for. A new decimal kind therefore needs an
// entry in this switch, and a new kind of another sort needs a case there, or it is formatted with
// -1 places.
int CasasDecimais(TpcnTipoCampo tipo) {
  switch (tipo) {
    case TpcnTipoCampo::tcDe1: return 1;
    case TpcnTipoCampo::tcDe2: return 2;
    case TpcnTipoCampo::tcDe3: return 3;
    case TpcnTipoCampo::tcDe4: return 4;
    case TpcnTipoCampo::tcDe5: return 5;
    case TpcnTipoCampo::tcDe6: return 6;
    case TpcnTipoCampo::tcDe7: return 7;
    case TpcnTipoCampo::tcDe8: return 8;
    case TpcnTipoCampo::tcDe10: return 10;
    default: return -1;
  }
}

// Appends to `out` and pads without ever cutting: 5 at width 2 gives "05", -5 at width 4 gives
// "-005", and a number wider than the width is written whole.
void Digitos(std::string &out, int value, int width) {
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  const int n = static_cast<int>(res.ptr - buf);
  if (value >= 0 && n < width) out.append(static_cast<size_t>(width - n), '0');
  else if (value < 0 && n < width) {
    // A negative year never comes from a valid date; printf's zero padding goes after the sign.
    out += '-';
    out.append(static_cast<size_t>(width - n), '0');
    out.append(buf + 1, res.ptr);
    return;
  }
  out.append(buf, res.ptr);
}

enum class FormaData { Data, DataCFe, Vcto, Bol, DataHora, DataHoraCFe, Hora, HoraCFe };

// For 5 March 2024, 07:08:09, DataHora gives "2024-03-05T07:08:09", DataHoraCFe "20240305070809",
// Vcto "05/03/2024" and Bol "05032024". No time zone is added. The buffer is cleared first because
// callers pass one that still holds the previous field.
void FormatarData(const DfeDateTime &moment, FormaData forma, std::string &out) {
  int y, m, d, h, n, s;
  moment.Decode(y, m, d, h, n, s);
  out.clear();
  switch (forma) {
    case FormaData::Data:
      Digitos(out, y, 4), out += '-', Digitos(out, m, 2), out += '-', Digitos(out, d, 2);
      break;
    case FormaData::DataCFe:
      Digitos(out, y, 4), Digitos(out, m, 2), Digitos(out, d, 2);
      break;
    case FormaData::Vcto:
      Digitos(out, d, 2), out += '/', Digitos(out, m, 2), out += '/', Digitos(out, y, 4);
      break;
    case FormaData::Bol:
      Digitos(out, d, 2), Digitos(out, m, 2), Digitos(out, y, 4);
      break;
    case FormaData::DataHora:
      Digitos(out, y, 4), out += '-', Digitos(out, m, 2), out += '-', Digitos(out, d, 2), out += 'T';
      Digitos(out, h, 2), out += ':', Digitos(out, n, 2), out += ':', Digitos(out, s, 2);
      break;
    case FormaData::DataHoraCFe:
      Digitos(out, y, 4), Digitos(out, m, 2), Digitos(out, d, 2);
      Digitos(out, h, 2), Digitos(out, n, 2), Digitos(out, s, 2);
      break;
    case FormaData::Hora:
      Digitos(out, h, 2), out += ':', Digitos(out, n, 2), out += ':', Digitos(out, s, 2);
      break;
    case FormaData::HoraCFe:
      Digitos(out, h, 2), Digitos(out, n, 2), Digitos(out, s, 2);
      break;
  }
}

// Whether the tag begins with one of the "|"-separated entries: "|" + tag holds "|" + entry.
bool ListaContem(std::string_view lista, std::string_view tag) {
  // Only a tag that holds "|" itself can match an entry anywhere but at its start.
  const bool barraNaTag = tag.find('|') != std::string_view::npos;
  // An entry matches as a prefix: "det" covers "det nItem=..." and also "detPag", but not the
  // closing "/det", which needs an entry of its own. Empty entries, from a leading, doubled or
  // trailing "|", match nothing.
  size_t start = 0;
  while (start <= lista.size()) {
    const size_t bar = lista.find('|', start);
    const std::string_view entrada =
        lista.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
    if (!entrada.empty() && tag.substr(0, entrada.size()) == entrada) return true;
    if (!entrada.empty() && barraNaTag)
      for (size_t p = tag.find(entrada); p != std::string_view::npos; p = tag.find(entrada, p + 1))
        if (p == 0 || tag[p - 1] == '|') return true;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return false;
}

std::string JuntarLinhas(const std::vector<std::string> &lines) {
  std::string out;
  // Every line ends in CR LF, so that records appended later start a line of their own.
  for (const auto &line : lines) out += line + "\r\n";
  return out;
}

// Replaces the first case-insensitive occurrence of `from`.
bool TrocarPrimeiroSemCaixa(std::string &line, const std::string &from, const std::string &to, size_t desde = 0) {
  // The offset found in the upper-cased copy is applied to the original line, so the upper-casing
  // must not change the number of bytes. `from` may come in any case; `desde` is the byte where
  // the search begins.
  size_t p = MaiusculasAsciiDFe(line).find(MaiusculasAsciiDFe(from), desde);
  if (p == std::string::npos) return false;
  line.replace(p, from.size(), to);
  return true;
}

const std::string kMarcaFim = "\xC2\xA8";  // the "¨" that closes a field marker of the TXT layout

}  // namespace

std::string FiltrarTextoGerador(const std::string &text, const TGeradorOpcoes &opcoes) {
  std::string out;
  AnexarTextoFiltradoDFe(out, text, opcoes.RetirarAcentos, opcoes.RetirarEspacos, opcoes.QuebraLinha);
  return out;
}

namespace {

// FormatarCampoDFe into a buffer the caller keeps, so that a field costs no allocation.
void FormatarCampo(TpcnTipoCampo Tipo, const DfeValue &valor, int ocorrencias, int &min, int &max,
                   char decimalChar, bool suprimirDecimais, bool &vazio, bool &conteudoInvalido,
                   std::string &texto) {
  using K = TpcnTipoCampo;
  // Kinds that set neither flag rely on this reset. A tcBoolStr is thus never empty, and an
  // optional false is still written.
  vazio = false;
  conteudoInvalido = false;
  std::string tmp;
  switch (Tipo) {
    case K::tcStr:
      texto.assign(Aparar(TextoDoValor(valor, tmp)));
      vazio = texto.empty();
      break;
    case K::tcStrOrig:
      // Untrimmed, so a value made only of blanks counts as content here, while tcStr would treat
      // it as empty.
      texto.assign(TextoDoValor(valor, tmp));
      vazio = texto.empty();
      break;
    case K::tcNumStr:
      texto.assign(Aparar(TextoDoValor(valor, tmp)));
      // Padding comes before the empty test: with a minimum of 3 an empty value turns into "000"
      // and is no longer empty. Only a minimum of 0 lets it stay empty.
      PreencherZerosEsquerda(texto, min);
      vazio = texto.empty();
      break;
    case K::tcEsp:
      texto.assign(Aparar(TextoDoValor(valor, tmp)));
      conteudoInvalido = !SoDigitos(texto);
      vazio = texto.empty();
      break;
    case K::tcInt:
    case K::tcInt64: {
      auto numero = valor.TryInteger();
      // A number outside 32 bits counts as unreadable and becomes 0 instead of being cut down:
      // 3000000000 gives 0 as tcInt but is kept as tcInt64.
      if (numero && Tipo == K::tcInt && (*numero < INT32_MIN || *numero > INT32_MAX)) numero.reset();
      const int64_t n = numero.value_or(0);
      char buf[24];
      texto.assign(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
      PreencherZerosEsquerda(texto, min);
      // Zero counts as missing only in an optional field. A required one is written as zero,
      // padded to the minimum, and raises no alert for a missing value.
      vazio = n == 0 && ocorrencias == 0;
      break;
    }
    case K::tcDat:
    case K::tcDatCFe:
    case K::tcDatVcto:
    case K::tcDatBol:
    case K::tcDatHor:
    case K::tcDatHorCFe: {
      const DfeDateTime moment = valor.AsDateTime();
      const FormaData forma = Tipo == K::tcDat ? FormaData::Data : Tipo == K::tcDatCFe ? FormaData::DataCFe
                              : Tipo == K::tcDatVcto ? FormaData::Vcto : Tipo == K::tcDatBol ? FormaData::Bol
                              : Tipo == K::tcDatHor ? FormaData::DataHora : FormaData::DataHoraCFe;
      FormatarData(moment, forma, texto);
      // The text of a zero date is still "1899-12-30" in its form; this flag is what keeps wCampo
      // from writing it.
      vazio = moment.IsZeroDate();
      break;
    }
    case K::tcHor:
    case K::tcHorCFe: {
      const DfeDateTime moment = valor.AsDateTime();
      FormatarData(moment, Tipo == K::tcHor ? FormaData::Hora : FormaData::HoraCFe, texto);
      // Midnight is the empty time, so an optional field holding exactly 00:00:00 is left out.
      vazio = moment.IsZeroTime();
      break;
    }
    case K::tcBoolStr:
      texto.assign(valor.AsBoolean() ? "true" : "false");
      break;
    default: {
      const int casas = CasasDecimais(Tipo);
      // One more character is allowed for the decimal separator. Limits of 1 to 15 become 2 to 16,
      // so "1234567890123.45", 16 characters long, passes. The raised minimum also governs the
      // padding below: with a minimum of 4, the value 1.5 at two places becomes "01.50".
      if (!suprimirDecimais) {
        ++min;
        ++max;
      }
      bool zero = true;
      if (auto *money = std::get_if<Currency>(&valor.Value())) {
        zero = money->IsZero();
        // Money is tested on its raw integer and never passes through a double. When decimals are
        // suppressed they go only if all are zero: at four places 5 gives "5", but 5.25 still
        // gives "5.2500".
        const bool inteiro = money->Raw() % Currency::Scale == 0;
        texto = suprimirDecimais && inteiro ? FormatarDecimais(*money, 0, decimalChar)
                                             : FormatarDecimais(*money, casas, decimalChar);
      } else if (auto numero = valor.TryFloat(); numero && std::isfinite(*numero)) {
        zero = *numero == 0;
        texto = suprimirDecimais && std::trunc(*numero) == *numero ? FormatarDecimais(*numero, 0, decimalChar)
                                                                    : FormatarDecimais(*numero, casas, decimalChar);
      } else {
        // Text that is no number, an infinity or a NaN ends here with a fixed "0.00". `zero` stays
        // true, so an optional field is then left out.
        texto.assign("0.00");
      }
      PreencherZerosEsquerda(texto, min);
      vazio = zero && ocorrencias == 0;
      break;
    }
  }
}

}  // namespace

// `min` and `max` are input and output: for decimal kinds they come back one higher unless
// decimals are suppressed, and the caller must check the length against the returned limits.
std::string FormatarCampoDFe(TpcnTipoCampo Tipo, const DfeValue &valor, int ocorrencias, int &min, int &max,
                             char decimalChar, bool suprimirDecimais, bool &vazio, bool &conteudoInvalido) {
  std::string texto;
  FormatarCampo(Tipo, valor, ocorrencias, min, max, decimalChar, suprimirDecimais, vazio, conteudoInvalido,
                texto);
  return texto;
}

// Most tags are ruled out by their first byte before the list is walked. The filter holds one bit
// for each possible byte and can only say no; a set bit still leads to ListaContem.
bool TGerador::IgnoradaNoNivel(std::string_view tag) {
  // The list is compared with the copy the filter was built from, so assigning a new
  // FIgnorarTagNivel is enough to have the bits rebuilt at the next call.
  if (FNivelVisto != FIgnorarTagNivel) {
    FNivelVisto = FIgnorarTagNivel;
    std::fill(std::begin(FInicioNoNivel), std::end(FInicioNoNivel), 0);
    for (size_t i = 0; i + 1 < FNivelVisto.size(); ++i)
      if (FNivelVisto[i] == '|' && FNivelVisto[i + 1] != '|') {
        const auto c = static_cast<unsigned char>(FNivelVisto[i + 1]);
        // The list "|infNFe|det" sets the bits of "i" and "d"; "d" is byte 100, that is word 1,
        // bit 36.
        FInicioNoNivel[c / 64] |= uint64_t{1} << (c % 64);
      }
    // A list not opened by "|" holds an entry at its start too.
    if (!FNivelVisto.empty() && FNivelVisto[0] != '|') {
      const auto c = static_cast<unsigned char>(FNivelVisto[0]);
      FInicioNoNivel[c / 64] |= uint64_t{1} << (c % 64);
    }
  }
  if (tag.empty()) return false;
  const auto c = static_cast<unsigned char>(tag[0]);
  // Only a tag holding "|" itself can match an entry past its start.
  if (!(FInicioNoNivel[c / 64] >> (c % 64) & 1) && tag.find('|') == std::string_view::npos) return false;
  return ListaContem(FIgnorarTagNivel, tag);
}

// The output memory of the thread's last generator serves the next one.
TGerador::TGerador() { TTextoDaThread<TGerador>::Tomar(ArquivoFormatoXML); }

TGerador::~TGerador() { TTextoDaThread<TGerador>::Devolver(ArquivoFormatoXML); }

void TGerador::AnexarIdentacao() {
  // The level can drop below zero through FIgnorarTagIdentacao; without this test a negative count
  // would turn into a huge size_t.
  if (FNivelIdentacao > 0)
    ArquivoFormatoXML.append(static_cast<size_t>(Opcoes.TamanhoIdentacao * FNivelIdentacao), ' ');
}

// `ocorrencias` steers the outcome: a negative value skips the field altogether, 0 leaves an empty
// field out, and 1 writes the tag even when empty. Alerts come first, then the TXT record, then
// the XML.
void TGerador::wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min, int16_t max,
                      int16_t ocorrencias, const DfeValue &valor, std::string_view Descricao, bool ParseTextoXML,
                      std::string_view Atributo) {
  if (ocorrencias < 0) return;
  const std::string_view id = Aparar(ID);
  const std::string_view atributo = Aparar(Atributo);
  // Working copies, because FormatarCampo raises the limits of decimal fields.
  int minimo = min, maximo = max;
  bool vazio = false, invalido = false;
  // A date that cannot be read raises here, before anything is written.
  FormatarCampo(Tipo, valor, ocorrencias, minimo, maximo, Opcoes.DecimalChar, Opcoes.SuprimirDecimais, vazio,
                invalido, FTexto);
  // FTag and FTexto are members reused from field to field. TAG must therefore not be a view into
  // FTag, which is overwritten here and in wGrupo.
  std::string &tag = FTag;
  tag.assign(Prefixo);
  tag.append(Aparar(TAG));
  const std::string &texto = FTexto;
  // Separate from the length checks below, so one field can raise two alerts: "12A" in a tcEsp of
  // 14 is both invalid and too short.
  if (invalido) wAlerta(id, tag, Descricao, kConteudoInvalido);

  const char *mensagem = nullptr;
  const int tamanho = Comprimento(texto);
  // A required empty field raises the alert only if its minimum is above 0. With a minimum of 0
  // the empty tag is written silently, which wCampoCNPJ and wCampoCPF use.
  if (ocorrencias == 1 && vazio && minimo > 0) mensagem = kNenhumValor;
  else if (tamanho < minimo && tamanho > 0) mensagem = "Tamanho menor que o mínimo permitido";
  if (tamanho > maximo) mensagem = "Tamanho maior que o máximo permitido";
  if (mensagem) {
    // The pointers are compared, not the texts; this works because `mensagem` was assigned from
    // the same constant. The bracketed part is the value as it was given, before padding or
    // formatting.
    if (mensagem != kNenhumValor && !vazio)
      wAlerta(id, tag, Descricao, std::string(mensagem) + " [" + valor.AsString() + "]");
    else
      wAlerta(id, tag, Descricao, mensagem);
  }

  if (Opcoes.SomenteValidar) return;
  // Empty fields are passed on too, even those the XML omits, so that their marker in the TXT
  // record is replaced by nothing.
  if (!LayoutArquivoTXT.empty()) gtCampo(tag, vazio ? std::string_view() : std::string_view(texto));

  std::string &x = ArquivoFormatoXML;
  if (ocorrencias == 1 && vazio) {
    if (Opcoes.IdentarXML) {
      AnexarIdentacao();
      x += '<';
      x += tag;
      if (Opcoes.TagVaziaNoFormatoResumido) {
        x += "/>";
      } else {
        x += "></";
        x += tag;
        x += '>';
      }
      x += "\r\n";
    } else {
      x += '<';
      x += tag;
      if (!atributo.empty()) x += ' ', x += atributo;
      if (Opcoes.TagVaziaNoFormatoResumido) {
        x += "/>";
      } else {
        x += "></";
        x += tag;
        x += '>';
      }
    }
  } else if (ocorrencias == 1 || !vazio) {
    if (Opcoes.IdentarXML) AnexarIdentacao();
    x += '<';
    x += tag;
    if (!atributo.empty()) x += ' ', x += atributo;
    x += '>';
    // With ParseTextoXML false the text goes in unchanged, so the caller must supply it already
    // fit for XML.
    if (ParseTextoXML)
      AnexarTextoFiltradoDFe(x, texto, Opcoes.RetirarAcentos, Opcoes.RetirarEspacos, Opcoes.QuebraLinha);
    else
      x += texto;
    x += "</";
    x += tag;
    x += '>';
    if (Opcoes.IdentarXML) x += "\r\n";
  }
}

// A TAG starting with "/" closes a group, and the prefix goes after the slash: "/det" with prefix
// "x:" becomes "/x:det". Attributes are part of TAG itself. Each opening needs its closing with
// the same Identar, or the indentation and the TXT level stack drift apart.
void TGerador::wGrupo(std::string_view TAG, std::string_view ID, bool Identar) {
  const bool fechamento = !TAG.empty() && TAG[0] == '/';
  std::string &t = FTag;
  t.clear();
  if (fechamento) {
    t += '/';
    t += Prefixo;
    t.append(TAG.substr(1));
  } else {
    t += Prefixo;
    t.append(TAG);
  }
  // The level changes before the attribute is read below, so the attribute lands in the record of
  // the group being opened and not in its parent's.
  if (fechamento)
    FecharNivelTXT();
  else
    AbrirNivelTXT(ID);

  // An attribute of the tag text feeds the TXT layout like a field.
  if (!LayoutArquivoTXT.empty()) {
    if (size_t eq = t.find('='); eq != std::string::npos) {
      size_t q = eq + 1;
      if (q < t.size() && t[q] == ' ') ++q;
      if (q < t.size() && t[q] == '"') {
        size_t q1 = t.find('"'), q2 = t.find('"', q1 + 1);
        size_t blank = t.find(' ');
        if (q2 != std::string::npos && blank != std::string::npos) {
          // For 'det nItem="1"' the blank is at 3 and the "=" at 9, which gives the name "nItem";
          // the quotes at 10 and 12 give the value "1". Only the first attribute is handed over.
          size_t eqName = t.find('=', blank);
          const std::string nome = t.substr(blank + 1, eqName - blank - 1);
          const std::string valor = t.substr(q1 + 1, q2 - q1 - 1);
          gtCampo(nome, valor);
        }
      }
    }
  }

  if (!IgnoradaNoNivel(t)) {
    if (!fechamento) {
      FTagNivel += '<';
      FTagNivel += t;
      FTagNivel += '>';
    }
    // The path holds the opening tag with its attributes, so a closing "/det" could not be matched
    // by its exact text. The path is cut from the first "<det" instead, which also removes
    // whatever was nested in it.
    if (fechamento && t.compare(1, 3, "det") == 0) {
      size_t p = ProcurarTextoDFe(FTagNivel, "<det");
      if (p == std::string::npos) FTagNivel.clear();
      else FTagNivel.resize(p);
    } else {
      if (t.empty()) throw std::out_of_range("basic_string::substr");
      FEntrada.assign(1, '<');
      // Skipping the first character drops the slash of a closing tag, which yields the entry its
      // opening added to the path.
      FEntrada.append(t, 1);
      FEntrada += '>';
      // Searched at 16 places a step: every tag of the path starts with the entry's "<".
      if (size_t p = ProcurarTextoDFe(FTagNivel, FEntrada); p != std::string::npos) FTagNivel.erase(p, FEntrada.size());
    }
  }

  // The level drops before a closing tag is written and rises after an opening one, so both stand
  // in the same column with the content one step further in.
  if (fechamento && Identar) --FNivelIdentacao;
  // For an opening tag with Identar this is undone at the end of the method: the tag itself moves
  // one step left and its children stay at the level that was current. At level 0 it reaches -1,
  // which AnexarIdentacao writes as no indentation.
  if (!FIgnorarTagIdentacao.empty() && ListaContem(FIgnorarTagIdentacao, t)) --FNivelIdentacao;
  // Validation alone writes nothing, groups included; the level path still follows them.
  if (!Opcoes.SomenteValidar) {
    if (Opcoes.IdentarXML) AnexarIdentacao();
    ArquivoFormatoXML += '<';
    ArquivoFormatoXML += t;
    ArquivoFormatoXML += '>';
    if (Opcoes.IdentarXML) ArquivoFormatoXML += "\r\n";
  }
  if (!fechamento && Identar) ++FNivelIdentacao;
}

void TGerador::wCampoCNPJCPF(const std::string &ID1, const std::string &ID2, const std::string &CNPJCPF,
                             bool obrigatorio, bool PreencheZeros) {
  std::string digitos = SomenteDigitosDFe(TrimDFe(CNPJCPF));
  int l = static_cast<int>(digitos.size());
  const int16_t ocorrencias = obrigatorio ? 1 : 0;
  // One to eleven digits are taken as a CPF; none, or more than eleven, as a CNPJ.
  if (l == 0 || l > 11) {
    // The zeros written for a required empty value are the writer's own filling, not a number to check.
    const bool preenchidoDoVazio = l == 0;
    if (PreencheZeros && l != 14 && (obrigatorio || l > 0)) {
      // Twelve or thirteen digits are padded to 14, while a longer number is cut to its first 14
      // before it is checked.
      digitos = PadLeftZeros(digitos, 14).substr(0, 14);
      l = 14;
    }
    wCampo(TpcnTipoCampo::tcStr, ID1, "CNPJ", 0, 14, ocorrencias, digitos);
    if (l > 0 && !preenchidoDoVazio && !ConferirCNPJ(digitos)) wAlerta(ID1, "CNPJ", "CNPJ", kConteudoInvalido);
  } else {
    if (PreencheZeros && l != 11) {
      digitos = PadLeftZeros(digitos, 11);
      l = 11;
    }
    wCampo(TpcnTipoCampo::tcStr, ID2, "CPF", 0, 11, ocorrencias, digitos);
    if (!ConferirCPF(digitos)) wAlerta(ID2, "CPF", "CPF", kConteudoInvalido);
  }
  // Only possible with PreencheZeros false, since otherwise each nonempty number has been brought
  // to 11 or 14 digits by now.
  if (l != 0 && l != 11 && l != 14) wAlerta(ID1 + "-" + ID2, "CNPJ-CPF", "CNPJ/CPF", kConteudoInvalido);
}

void TGerador::wCampoCNPJ(const std::string &ID, const std::string &CNPJ, int cPais, bool obrigatorio) {
  if (cPais == 1058) {
    const std::string digitos = SomenteDigitosDFe(TrimDFe(CNPJ));
    wCampo(TpcnTipoCampo::tcEsp, ID, "CNPJ", 14, 14, obrigatorio ? 1 : 0, digitos, "CNPJ(MF)");
    if (!ConferirCNPJ(digitos)) wAlerta(ID, "CNPJ", "CNPJ(MF)", kConteudoInvalido);
  } else {
    // For another `cPais` the number passed in is ignored and an empty tag is written even when
    // `obrigatorio` is false; the limits of 0 keep it free of alerts.
    wCampo(TpcnTipoCampo::tcStr, ID, "CNPJ", 0, 0, 1, "");
  }
}

void TGerador::wCampoCPF(const std::string &ID, const std::string &CPF, int cPais, bool obrigatorio) {
  if (cPais == 1058) {
    const std::string digitos = SomenteDigitosDFe(TrimDFe(CPF));
    wCampo(TpcnTipoCampo::tcEsp, ID, "CPF", 11, 11, obrigatorio ? 1 : 0, digitos, "CPF");
    if (!ConferirCPF(digitos)) wAlerta(ID, "CPF", "CPF", kConteudoInvalido);
  } else {
    wCampo(TpcnTipoCampo::tcStr, ID, "CPF", 0, 0, 1, "");
  }
}

void TGerador::wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
                       std::string_view Alerta) {
  // A blank message adds nothing. Alerts are collected and never thrown, and %TAGNIVEL% shows the
  // path as it is at this moment.
  if (Aparar(Alerta).empty()) return;
  // The placeholders are replaced one after the other, each over the text the previous one left.
  std::string linha = Opcoes.FormatoAlerta;
  linha = TrocarTextoDFe(linha, "%TAGNIVEL%", FTagNivel);
  linha = TrocarTextoDFe(linha, "%TAG%", std::string(TAG));
  linha = TrocarTextoDFe(linha, "%ID%", std::string(ID));
  linha = TrocarTextoDFe(linha, "%MSG%", std::string(Alerta));
  linha = TrocarTextoDFe(linha, "%DESCRICAO%", std::string(Aparar(Descricao)));
  ListaDeAlertas.push_back(std::move(linha));
}

void TGerador::wTexto(const std::string &Texto) { ArquivoFormatoXML += Texto; }

void TGerador::gtNivel(std::string_view ID) {
  // The level is set even without a TXT layout, because AbrirNivelTXT, FecharNivelTXT and Marcar
  // keep track of it in either case.
  IDNivel.assign(ID);
  for (char &c : IDNivel)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (LayoutArquivoTXT.empty() || ID.empty()) return;
  const std::string marca = "<" + IDNivel + ">";
  std::vector<size_t> &bloco = FBlocoTXT[IDNivel];
  // Opening a group again starts fresh records. Those of its previous occurrence stay in
  // FLinhasTXT for the output but are no longer filled.
  bloco.clear();
  for (const auto &linha : LayoutArquivoTXT)
    if (MaiusculasAsciiDFe(linha).find(marca) != std::string::npos) {
      // Indexes are kept rather than pointers, since FLinhasTXT moves its strings as it grows.
      bloco.push_back(FLinhasTXT.size());
      FLinhasTXT.push_back(linha);
    }
}

void TGerador::AbrirNivelTXT(std::string_view ID) {
  // Pushed even when ID is empty, so that each closing pops exactly one entry. A group without an
  // ID goes on filling the records of its parent.
  FPilhaNivel.push_back(IDNivel);
  if (!ID.empty()) gtNivel(ID);
}

void TGerador::FecharNivelTXT() {
  // A closing with no matching opening is tolerated and leaves no level, in which gtCampo finds no
  // record and opens none.
  if (FPilhaNivel.empty()) {
    IDNivel.clear();
    return;
  }
  IDNivel = std::move(FPilhaNivel.back());
  FPilhaNivel.pop_back();
}

// The two growing outputs are remembered by size only, the paths and levels by copy. FLinhasTXT
// and FBlocoTXT are not part of the mark.
TGerador::TMarca TGerador::Marcar() const {
  return TMarca{ArquivoFormatoXML.size(), ListaDeAlertas.size(), FTagNivel, IDNivel, FPilhaNivel, FNivelIdentacao};
}

void TGerador::VoltarPara(const TMarca &Marca) {
  // The minimum matters if the text was shortened after the mark: resizing upward would fill it
  // with null characters.
  ArquivoFormatoXML.resize(std::min(Marca.xml, ArquivoFormatoXML.size()));
  if (ListaDeAlertas.size() > Marca.alertas) ListaDeAlertas.resize(Marca.alertas);
  FTagNivel = Marca.tagNivel;
  IDNivel = Marca.idNivel;
  FPilhaNivel = Marca.pilhaNivel;
  FNivelIdentacao = Marca.nivelIdentacao;
}

// These go together: FBlocoTXT holds indexes into FLinhasTXT, and any left behind would point past
// the end of the emptied list.
void TGerador::LimparTXT() {
  ArquivoFormatoTXT.clear();
  FLinhasTXT.clear();
  FPilhaNivel.clear();
  FBlocoTXT.clear();
}

void TGerador::gtCampo(std::string_view Tag, std::string_view ConteudoProcessado) {
  if (LayoutArquivoTXT.empty()) return;
  // A free field reads "|name¨" and is replaced by "|value": in "B|cUF¨|cNF¨|" the field cUF with
  // "35" gives "B|35|cNF¨|". Once filled, the marker is gone, so a second value for the same tag
  // goes to another record.
  const std::string marca = MaiusculasAsciiDFe("|" + std::string(Tag) + kMarcaFim);
  // The TXT form cannot escape its separator: a "|" inside a value is written as a blank.
  std::string troca = "|" + std::string(ConteudoProcessado);
  // Starts at 1 to keep the field's own separator. gtAjustarRegistros relies on values holding no
  // "|".
  for (size_t i = 1; i < troca.size(); ++i)
    if (troca[i] == '|') troca[i] = ' ';
  std::vector<size_t> &bloco = FBlocoTXT[IDNivel];
  for (size_t i : bloco)
    if (TrocarPrimeiroSemCaixa(FLinhasTXT[i], marca, troca)) return;
  // An empty value may blank an existing marker but never opens a record of its own.
  if (ConteudoProcessado.empty()) return;
  // No record of the group holds the field: the first layout record of the group's
  // letters that does is opened for it (NVE and CEST of the product, the next seal).
  std::string prefixo;
  // Takes the leading letters of the level, which gtNivel has put in upper case: "I05" gives "I",
  // so records of any level starting with "I" qualify.
  for (char c : IDNivel) {
    if (c < 'A' || c > 'Z') break;
    prefixo += c;
  }
  if (prefixo.empty()) return;
  for (const auto &linha : LayoutArquivoTXT) {
    const size_t gt = linha.find('>');
    if (gt == std::string::npos) continue;
    const std::string registro = TrimDFe(linha.substr(gt + 1));
    if (registro.compare(0, prefixo.size(), prefixo) != 0) continue;
    if (MaiusculasAsciiDFe(linha).find(marca) == std::string::npos) continue;
    bloco.push_back(FLinhasTXT.size());
    FLinhasTXT.push_back(linha);
    TrocarPrimeiroSemCaixa(FLinhasTXT.back(), marca, troca);
    return;
  }
}

// Turns the filled records into ArquivoFormatoTXT, so it must run after the last field and before
// SalvarArquivo writes the TXT form. It works on copies of the lines and leaves FLinhasTXT as it
// is.
void TGerador::gtAjustarRegistros(const std::string &ID) {
  if (LayoutArquivoTXT.empty()) return;
  // The layout's own field markers, "name¨" between two "|": a value may hold a "¨" too, and stays as it is.
  std::unordered_set<std::string> marcas;
  for (const auto &layout : LayoutArquivoTXT)
    for (size_t p = layout.find('|'); p != std::string::npos;) {
      const size_t proxima = layout.find('|', p + 1);
      std::string campo =
          layout.substr(p + 1, proxima == std::string::npos ? std::string::npos : proxima - p - 1);
      if (campo.size() > kMarcaFim.size() && campo.ends_with(kMarcaFim)) marcas.insert(std::move(campo));
      p = proxima;
    }
  std::vector<std::string> resultado;
  for (std::string linha : FLinhasTXT) {
    bool nuncaPreenchida = false;
    // A record still identical to its layout line, markers included, never received a field and is
    // dropped. One whose fields were all empty has lost its markers and stays, as does a layout
    // line that has none.
    for (const auto &layout : LayoutArquivoTXT)
      if (linha == layout && linha.find(kMarcaFim) != std::string::npos) nuncaPreenchida = true;
    if (nuncaPreenchida) continue;
    TrocarPrimeiroSemCaixa(linha, "^ID^", ID, 1);
    // Markers left over are fields without value. A value holds no "|", so each field is whole between two.
    for (size_t p = linha.find('|'); p != std::string::npos; p = linha.find('|', p + 1)) {
      const size_t proxima = linha.find('|', p + 1);
      const size_t tamanho = (proxima == std::string::npos ? linha.size() : proxima) - p - 1;
      // The separators stay so that later fields keep their position: "B|35|cNF¨|" becomes
      // "B|35||".
      if (marcas.contains(linha.substr(p + 1, tamanho))) linha.erase(p + 1, tamanho);
    }
    if (size_t gt = linha.find('>'); gt != std::string::npos) {
      linha = TrimDFe(linha.substr(gt + 1));
      const size_t bar = linha.find('|');
      const std::string registro = linha.substr(0, bar);
      // The level mark before ">" is gone by now. A record name of three or more characters ending
      // in a capital gets that letter in lower case: "I05A" becomes "I05a", while "I05" and "NOTA
      // FISCAL" stay.
      if (registro.size() > 2 && MaiusculasAsciiDFe(registro) != "NOTA FISCAL" &&
          !(registro.back() >= '0' && registro.back() <= '9')) {
        char &ultimo = linha[registro.size() - 1];
        if (ultimo >= 'A' && ultimo <= 'Z') ultimo = static_cast<char>(ultimo - 'A' + 'a');
      }
    }
    resultado.push_back(linha);
  }
  ArquivoFormatoTXT = JuntarLinhas(resultado);
}

bool TGerador::SalvarArquivo(const std::string &CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao) {
  // Binary mode keeps the CR LF pairs from being altered on Windows, and an existing file is
  // replaced.
  std::ofstream out(CaminhoArquivo, std::ios::binary | std::ios::trunc);
  if (!out) throw EVUDiDFeException("Não foi possível criar o arquivo " + CaminhoArquivo);
  // Any format other than fgXML writes the TXT text. A CR LF is added at the end in both forms, so
  // the file is two bytes longer than the text in memory.
  out << (FormatoGravacao == TpcnFormatoGravacao::fgXML ? ArquivoFormatoXML : ArquivoFormatoTXT) << "\r\n";
  if (!out) throw EVUDiDFeException("Erro ao gravar o arquivo " + CaminhoArquivo);
  return true;
}
