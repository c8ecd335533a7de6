// Text helpers of the fiscal layer: diacritics, blanks, line breaks, XML escaping and references.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Letters with diacritics of the Latin-1 range become their base letter; then every
// character outside printable ASCII becomes a blank, except CR, LF and backspace.
std::string RetirarAcentosDFe(const std::string &text);
// A character that the Windows-1252 set cannot hold becomes "?".
std::string ConjuntoAnsiDFe(const std::string &text);
// The text as Windows-1252 bytes; a character that set cannot hold becomes "?".
std::string ParaCp1252DFe(const std::string &text);
// & < > " ' as &amp; &lt; &gt; &quot; &#39;.
std::string EscaparXmlDFe(const std::string &text);
// Runs of blanks as one blank.
std::string ReduzirEspacosDFe(const std::string &text);
// CR LF and lone CR become LF; unless `quebraLinha` is LF, every LF becomes it.
// A blank text is returned unchanged.
std::string TrocarQuebrasDeLinhaDFe(const std::string &text, const std::string &quebraLinha);
// The element-content filter of the tag generator in one pass, appended to `out`:
// diacritics (when asked), the single-byte set, XML escaping, blank runs (when asked),
// line breaks to `quebraLinha` unless the text is blank, trimming.
void AnexarTextoFiltradoDFe(std::string &out, std::string_view text, bool retirarAcentos, bool retirarEspacos,
                            std::string_view quebraLinha);
// Leading and trailing blanks and control characters removed.
std::string TrimDFe(const std::string &text);
// Character references decoded: the XML five, &nbsp;, currency and copyright signs,
// the accented letters by name, &#N; and &#xH;. An unknown one stays as written.
std::string DecodificarReferenciasDFe(const std::string &text);
std::string SomenteDigitosDFe(const std::string &text);
std::string MaiusculasAsciiDFe(std::string text);
std::string MinusculasAsciiDFe(std::string text);
// Whether the two texts are equal, ASCII letters in either case.
bool IguaisSemCaixaDFe(std::string_view a, std::string_view b);
// Where `padrao` first occurs in `texto` at or after `desde` (npos when it does not), as
// std::string_view::find; with `semCaixa` ASCII letters match in either case. Built for markup, where
// the pattern's first character ("<") starts every tag: places are tried 16 at a time on the pattern's
// first and last characters, not one call per tag.
std::size_t ProcurarTextoDFe(std::string_view texto, std::string_view padrao, std::size_t desde = 0,
                             bool semCaixa = false);
// Where `padrao` last occurs in `texto` (npos when it does not), as std::string_view::rfind; tried from
// the end in the same steps.
std::size_t ProcurarUltimoDFe(std::string_view texto, std::string_view padrao, bool semCaixa = false);
// Every occurrence of `from` replaced by `to`.
std::string TrocarTextoDFe(const std::string &text, const std::string &from, const std::string &to);
// The code point as UTF-8.
std::string CodePointUtf8DFe(char32_t cp);
