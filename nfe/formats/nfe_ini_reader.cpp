// TNFeIniReader: the groups of the INI form, with the older key and section names the form accepts.
#include "nfe/formats/nfe_ini_reader.h"

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>

#include "dfe/conversion.h"
#include "nfe/formats/nfe_ini_texto.h"
#include "nfe/formats/nfe_ini_valores.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/model/nfe_reader.h"
#include "platform/code_page.h"
#include "platform/text_format.h"

namespace {

using Chaves = std::initializer_list<std::string_view>;

// Pads with zeros on the left up to the asked width: 7 with three digits gives "007". A number
// already wider is returned whole, so 1000 stays "1000". The size test must come before the
// subtraction, because that is unsigned and would wrap for a longer text.
std::string Num(int n, int digitos) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < digitos) s.insert(0, static_cast<size_t>(digitos) - s.size(), '0');
  return s;
}
// The three-digit form used in most section names: item 2 and its lot 1 are joined as "002" and
// "001" in "Rastro002001".
std::string N3(int n) { return Num(n, 3); }
// The highest entry number that the digits of a series can name.
int Limite(int digitos) { return digitos == 1 ? 9 : digitos == 2 ? 99 : 999; }

// Shared end test of the numbered groups. Callers pass "FIM" as the default text, so a missing
// key, an empty value and a literal "FIM" in the INI all give the same answer. The comparison is
// exact: "fim" in lower case does not match.
bool VazioOuFim(const std::string &s) { return s.empty() || s == "FIM"; }

// Keeps the ASCII digits and drops the rest, so "123.456-7" becomes "1234567". A text without
// digits becomes empty, which LerAutXML takes as no entry.
std::string SomenteDigitos(const std::string &s) {
  std::string r;
  for (char c : s)
    if (c >= '0' && c <= '9') r += c;
  return r;
}

// Typed view over the parsed INI. The getters take a list of accepted key names in order of
// preference and a fallback, so the group readers below need no lookup or conversion code of their
// own. It holds a reference, not a copy: the TNFeIniTexto must outlive it.
class Leitura {
 public:
  explicit Leitura(const TNFeIniTexto &ini) : ini_(ini) {}

  bool Existe(const std::string &sec) const { return ini_.SectionExists(sec); }
  // Tries the names in list order and returns the first one found, or null when none is. The test
  // is on the pointer, not on the content, so a key found with an empty value still hides the
  // names after it. Swapping names in a list therefore changes which one wins when a file carries
  // both.
  const std::string *Primeiro(const std::string &sec, Chaves chaves) const {
    for (std::string_view k : chaves)
      if (const std::string *v = ini_.Valor(sec, k)) return v;
    return nullptr;
  }
  // The default replaces a missing key only. A key found with an empty value returns the empty
  // text, which is why callers that need a real value test for empty as well.
  std::string S(const std::string &sec, Chaves chaves, std::string_view def = {}) const {
    const std::string *v = Primeiro(sec, chaves);
    return v ? *v : std::string(def);
  }
  // Lenient integer: a missing key and a text that ParseIntBR rejects both give the default, so a
  // typing error in such a field passes silently as 0 or as the caller's default.
  int I(const std::string &sec, Chaves chaves, int def = 0) const {
    const std::string *v = Primeiro(sec, chaves);
    if (!v) return def;
    return ParseIntBR(*v).value_or(def);
  }
  // An integer that must be one: anything else raises the conversion error.
  int IEstrito(const std::string &sec, Chaves chaves) const {
    const std::string *v = Primeiro(sec, chaves);
    // A missing key is passed on as empty text instead of getting a default, so absence is treated
    // like any other text that is no integer.
    return StrToIntBR(v ? *v : std::string());
  }
  // Stays in double for rates, unit prices and the IBS/CBS groups, so the value does not go
  // through the rounding to Currency that A applies. Missing and unreadable texts both give the
  // default.
  double D(const std::string &sec, Chaves chaves, double def = 0) const {
    const std::string *v = Primeiro(sec, chaves);
    if (!v) return def;
    return LerDecimalIni(*v).value_or(def);
  }
  // Money and quantities: the text is parsed to a double and then rounded to Currency, ties going
  // to the even neighbour. A missing key or an unreadable number gives the default, which is zero
  // unless the caller passes another value.
  Currency A(const std::string &sec, Chaves chaves, Currency def = Currency()) const {
    const std::string *v = Primeiro(sec, chaves);
    if (!v) return def;
    auto d = LerDecimalIni(*v);
    return d ? Currency::FromDouble(*d, RoundingMode::RoundHalfEven) : def;
  }
  // Has no default parameter: a missing key reaches LerDataHoraIni as "0", so that function alone
  // decides what an absent date looks like in the model.
  DfeDateTime DH(const std::string &sec, Chaves chaves) const { return LerDataHoraIni(S(sec, chaves, "0")); }

 private:
  const TNFeIniTexto &ini_;
};

// Coded fields: the converter's ok flag is ignored, so a text that is no code reads as its fallback.
template <typename Conv>
auto Cod(Conv conv, const std::string &texto) {
  // The converter needs somewhere to write its flag, and the flag is dropped on return. Where an
  // unknown code must change the flow, as with the CST of IPI, PIS and COFINS, the converter is
  // called directly instead.
  bool ok = false;
  return conv(ok, texto);
}

// --- Text accepted -------------------------------------------------------------------------

int Hex(char c) {
  // Value of one hexadecimal digit in either case, so 'E' and 'e' both give 14. The -1 for any
  // other character lets the caller tell a malformed escape from a digit 0.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\xHH" stands for the character of that code in the ANSI code page.
std::string DecodificarEscapes(const std::string &texto) {
  // Text without an escape prefix is returned as it came, which spares the character by character
  // copy below.
  if (texto.find("\\x") == std::string::npos && texto.find("\\X") == std::string::npos) return texto;
  std::string r;
  r.reserve(texto.size());
  for (size_t i = 0; i < texto.size(); ++i) {
    // A full escape takes four characters, so index i + 3 must exist before the digits are read.
    // With "\x41" at the start of a four-character text, 0 + 3 < 4 holds; with "\x4" it does not,
    // and the characters are copied unchanged.
    if (texto[i] == '\\' && i + 3 < texto.size() + 0 && (texto[i + 1] == 'x' || texto[i + 1] == 'X')) {
      const int a = Hex(texto[i + 2]), b = Hex(texto[i + 3]);
      if (a >= 0 && b >= 0) {
        // The two digits form one byte: "\x41" gives 4 * 16 + 1 = 65, the letter A. The byte is
        // converted by itself because the text around it is already UTF-8 and must not be
        // converted a second time.
        r += AnsiToUtf8(std::string(1, static_cast<char>(a * 16 + b)));
        // Skips the x and the two digits; the loop's own increment then steps past the backslash's
        // place, four characters in total.
        i += 3;
        continue;
      }
    }
    // Reached by ordinary characters and by a backslash that starts no complete escape, so
    // malformed escapes stay in the text as they were written.
    r += texto[i];
  }
  return r;
}

// Turns the argument of LerIni into parsed INI text, whether it holds the INI itself or the name
// of a file. Input that is neither raises EVUDiNFeException here, before LerIni has written
// anything to the document.
TNFeIniTexto CarregarIni(const std::string &arg) {
  // The argument counts as INI content when it has '[', ']' and '=' somewhere, in whatever order.
  // A file name containing all three characters would thus be parsed as text and never opened.
  if (arg.find('[') != std::string::npos && arg.find(']') != std::string::npos &&
      arg.find('=') != std::string::npos) {
    // Bytes that already form valid UTF-8 are kept; others are taken as ANSI and converted. This
    // must come before the escapes are decoded, since decoding adds UTF-8 characters to the text.
    std::string texto = IsValidUtf8(arg) ? arg : AnsiToUtf8(arg);
    // Escapes are decoded before parsing, so the parser sees the resulting characters as if they
    // had been typed, an escaped line break included. This applies to content passed directly;
    // text loaded from a file is not decoded.
    return TNFeIniTexto::Analisar(DecodificarEscapes(texto));
  }
  // Filters arguments that cannot reasonably be a file name: empty text, text with both '<' and
  // '>' as in XML, and text over 254 bytes. They get the message about an invalid INI string
  // instead of one about a missing file.
  const bool nomeAceito = !arg.empty() &&
                          !(arg.find('<') != std::string::npos && arg.find('>') != std::string::npos) &&
                          arg.size() <= 254;
  if (!nomeAceito) throw EVUDiNFeException("String INI informada não é válida.");
  std::error_code ec;
  // The error_code overload reports trouble through its result instead of throwing
  // filesystem_error. A directory, a missing path and a path that cannot be examined therefore all
  // end in the same exception.
  if (!std::filesystem::is_regular_file(arg, ec)) throw EVUDiNFeException("Arquivo: " + arg + " não encontrado.");
  // Binary mode keeps the bytes as stored, with no line-end translation, so TextFileToUtf8 can
  // judge the encoding from the real content.
  std::ifstream in(arg, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A failed open sets the fail state without end of file, so a file that exists but cannot be
  // opened is reported here and not parsed as an empty INI.
  if (!in && !in.eof()) throw EVUDiNFeException("Arquivo: " + arg + " não encontrado.");
  return TNFeIniTexto::Analisar(TextFileToUtf8(bytes));
}

// --- Header groups -------------------------------------------------------------------------

void LerIde(const Leitura &r, TNFe &nfe, int ambiente, int tpEmis) {
  const std::string sec = r.Existe("Identificacao") ? "Identificacao" : "ide";
  TIde &i = nfe.Ide;
  i.cNF = r.I(sec, {"cNF", "Codigo"});
  i.natOp = r.S(sec, {"natOp", "NaturezaOperacao"});
  i.indPag = Cod(TextoParaIndicadorPagamento, r.S(sec, {"indPag", "FormaPag"}, "0"));
  i.modelo = r.I(sec, {"mod", "Modelo"}, 65);
  // The model is checked as soon as it is known, before the remaining identification fields and
  // all later groups are read.
  ConferirModeloNFe(i.modelo);
  i.serie = r.I(sec, {"Serie"}, 1);
  i.nNF = r.I(sec, {"nNF", "Numero"});
  i.dEmi = r.DH(sec, {"dhEmi", "dEmi", "Emissao"});
  i.dSaiEnt = r.DH(sec, {"dhSaiEnt", "dSaiEnt", "Saida"});
  i.hSaiEnt = r.DH(sec, {"hSaiEnt"});
  i.tpNF = Cod(TextoParaTipoNFe, r.S(sec, {"tpNF", "Tipo"}, "1"));
  i.idDest = Cod(TextoParaDestinoOperacao, r.S(sec, {"idDest"}, "1"));
  i.cMunFG = r.I(sec, {"cMunFG"});
  // A tpAmb key in the INI wins. Without it the reader's setting decides: ambiente 1 gives the
  // code "2" and any other value gives "1". The two numberings differ, so ambiente must not be
  // passed on as it is.
  i.tpAmb = Cod(TextoParaTipoAmbiente, r.S(sec, {"tpAmb"}, ambiente == 1 ? "2" : "1"));
  i.tpImp = Cod(TextoParaTipoImpressao, r.S(sec, {"tpImp"}, "1"));
  // The reader's emission type is turned into text so that it goes through the same converter as a
  // value from the INI.
  i.tpEmis = Cod(TextoParaTipoEmissao, r.S(sec, {"tpEmis"}, std::to_string(tpEmis)));
  i.finNFe = Cod(TextoParaFinalidadeNFe, r.S(sec, {"finNFe", "Finalidade"}, "0"));
  i.indFinal = Cod(TextoParaConsumidorFinal, r.S(sec, {"indFinal"}, "0"));
  i.indPres = Cod(TextoParaPresencaComprador, r.S(sec, {"indPres"}, "0"));
  i.indIntermed = Cod(TextoParaIndIntermed, r.S(sec, {"indIntermed"}));
  i.procEmi = Cod(TextoParaProcessoEmissao, r.S(sec, {"procEmi"}, "0"));
  i.verProc = r.S(sec, {"verProc"}, "VUDiNFe");
  i.dhCont = r.DH(sec, {"dhCont"});
  i.xJust = r.S(sec, {"xJust"});
  i.cMunFGIBS = r.I(sec, {"cMunFGIBS"});
  i.indMultaJuros = TextoParaIndMultaJuros(r.S(sec, {"indMultaJuros"}));
  i.gCompraGov.pRedutor = r.D(sec, {"pRedutor"});
  // The type of government purchase is read only beside a positive reduction. With pRedutor
  // missing, zero or unreadable, tpCompraGov keeps the value the model already had.
  if (i.gCompraGov.pRedutor > 0) i.gCompraGov.tpCompraGov = TextoParaTpCompraGov(r.S(sec, {"tpCompraGov"}));
  i.tipoNotaCredito = r.S(sec, {"tipoNotaCredito"});
}

// Reads "NFref001", "NFref002" and so on, up to 999. The kind of reference comes from "Tipo" or,
// failing that, from the keys present. The first section that gives neither ends the list, so a
// gap in the numbering hides the entries after it.
void LerNFref(const Leitura &r, TNFe &nfe) {
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string sec = "NFref" + N3(n);
    // The text is put in upper case before it is compared, so "nfe" and "NFe" both match "NFE".
    // The default "FIM" is already in that form.
    std::string tipo = r.S(sec, {"Tipo"}, "FIM");
    for (char &c : tipo)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (VazioOuFim(tipo)) {
      tipo.clear();
      // Order decides when several keys are filled. "IE" stands before "CNPJ" because an NFP
      // reference can carry both: with both filled the entry becomes NFP, and with CNPJ alone it
      // becomes NF. "SAT" is not in the table, so it has to be named in "Tipo".
      static const std::pair<const char *, const char *> kPorChave[] = {
          {"refNFe", "NFE"}, {"refNFeSig", "NFE"}, {"refCTe", "CTE"}, {"nECF", "ECF"}, {"IE", "NFP"}, {"CNPJ", "NF"}};
      for (const auto &[chave, kind] : kPorChave)
        if (!r.S(sec, {chave}).empty()) {
          tipo = kind;
          break;
        }
      // An explicit "FIM" does not end the list by itself: it also goes through the search by key,
      // and the loop stops only when none of the six keys holds a value.
      if (tipo.empty()) break;
    }
    // The entry is added before the kind is examined. A "Tipo" that no branch below knows
    // therefore still leaves an entry in the list, with its fields at their defaults.
    TNFrefCollectionItem &e = *nfe.Ide.NFref.New();
    if (tipo == "NFE" || tipo == "SAT") {
      e.refNFe = r.S(sec, {"refNFe"});
      e.refNFeSig = r.S(sec, {"refNFeSig"});
    } else if (tipo == "NF") {
      e.RefNF.cUF = r.I(sec, {"cUF"});
      // AAMM stays text, so a leading zero as in "0907" is kept.
      e.RefNF.AAMM = r.S(sec, {"AAMM"});
      e.RefNF.CNPJ = r.S(sec, {"CNPJ"});
      e.RefNF.modelo = r.I(sec, {"mod", "Modelo"});
      e.RefNF.serie = r.I(sec, {"Serie"});
      e.RefNF.nNF = r.I(sec, {"nNF"});
    } else if (tipo == "NFP") {
      e.RefNFP.cUF = r.I(sec, {"cUF"});
      e.RefNFP.AAMM = r.S(sec, {"AAMM"});
      e.RefNFP.CNPJCPF = r.S(sec, {"CNPJ", "CPF", "CNPJCPF"});
      e.RefNFP.IE = r.S(sec, {"IE"});
      e.RefNFP.modelo = r.S(sec, {"mod", "Modelo"});
      e.RefNFP.serie = r.I(sec, {"Serie"});
      e.RefNFP.nNF = r.I(sec, {"nNF"});
    } else if (tipo == "CTE") {
      e.refCTe = r.S(sec, {"refCTe"});
    } else if (tipo == "ECF") {
      // "modelo" is the key the writer uses, so it is read too.
      e.RefECF.modelo = Cod(TextoParaECFModRef, r.S(sec, {"mod", "ModECF", "modelo"}));
      e.RefECF.nECF = r.S(sec, {"nECF"});
      e.RefECF.nCOO = r.S(sec, {"nCOO"});
    }
  }
}

// Shared by issuer and recipient, whose address keys sit in the same section as their other data.
// The caller passes the section name it has already chosen.
void LerEndereco(const Leitura &r, const std::string &sec, TEnderecoNFe &e) {
  e.xLgr = r.S(sec, {"xLgr", "Logradouro"});
  // Number and complement are written only when the INI has text for them, so a default set by the
  // model survives an empty or missing key. The neighbouring fields are overwritten in either
  // case.
  if (std::string v = r.S(sec, {"nro", "Numero"}); !v.empty()) e.nro = v;
  if (std::string v = r.S(sec, {"xCpl", "Complemento"}); !v.empty()) e.xCpl = v;
  e.xBairro = r.S(sec, {"xBairro", "Bairro"});
  e.cMun = r.I(sec, {"cMun", "CidadeCod"});
  e.xMun = r.S(sec, {"xMun", "Cidade"});
  e.UF = r.S(sec, {"UF"});
  e.CEP = r.I(sec, {"CEP"});
  // The country code and the country name have separate defaults that belong together, 1058 and
  // "BRASIL". An INI that gives only one of the two keys still gets the default for the other.
  e.cPais = r.I(sec, {"cPais", "PaisCod"}, 1058);
  e.xPais = r.S(sec, {"xPais", "Pais"}, "BRASIL");
  e.fone = r.S(sec, {"Fone"});
}

// Reads the issuer and completes two fields of the identification group from it. It must therefore
// run after LerIde, whose cMunFG it checks.
void LerEmitente(const Leitura &r, TNFe &nfe) {
  const std::string sec = r.Existe("Emitente") ? "Emitente" : "emit";
  TEmit &e = nfe.Emit;
  e.CNPJCPF = r.S(sec, {"CNPJ", "CNPJCPF", "CPF"});
  e.xNome = r.S(sec, {"xNome", "Razao"});
  e.xFant = r.S(sec, {"xFant", "Fantasia"});
  e.IE = r.S(sec, {"IE"});
  e.IEST = r.S(sec, {"IEST"});
  e.IM = r.S(sec, {"IM"});
  e.CNAE = r.S(sec, {"CNAE"});
  e.CRT = Cod(TextoParaCRT, r.S(sec, {"CRT"}, "3"));
  LerEndereco(r, sec, e.EnderEmit);
  // The state code defaults to the one derived from the issuer's UF, so the address has to be read
  // first. A cUF key in the issuer's section takes precedence.
  nfe.Ide.cUF = r.I(sec, {"cUF"}, SiglaUFParaCodigoIBGE(e.EnderEmit.UF));
  // Fills the municipality only if LerIde left it at 0. The order is cMunFG in the issuer's
  // section, then CidadeCod, then the address's cMun; a value from the identification section is
  // never replaced.
  if (nfe.Ide.cMunFG == 0) nfe.Ide.cMunFG = r.I(sec, {"cMunFG", "CidadeCod"}, e.EnderEmit.cMun);
}

void LerAvulsa(const Leitura &r, TNFe &nfe) {
  const std::string sec = "Avulsa";
  // The CNPJ decides whether the group exists. Without it the other keys of the section are
  // ignored and nfe.Avulsa stays as it was.
  if (r.S(sec, {"CNPJ"}).empty()) return;
  TAvulsa &a = nfe.Avulsa;
  a.CNPJ = r.S(sec, {"CNPJ"});
  a.xOrgao = r.S(sec, {"xOrgao"});
  a.matr = r.S(sec, {"matr"});
  a.xAgente = r.S(sec, {"xAgente"});
  a.fone = r.S(sec, {"fone"});
  a.UF = r.S(sec, {"UF"});
  a.nDAR = r.S(sec, {"nDAR"});
  a.dEmi = r.DH(sec, {"dEmi"});
  a.vDAR = r.A(sec, {"vDAR"});
  a.repEmi = r.S(sec, {"repEmi"});
  a.dPag = r.DH(sec, {"dPag"});
}

// Reads the recipient from "Destinatario" or else "dest", with no key that gates the group: an
// absent section still writes the defaults, such as indIEDest from code "1" and the country in the
// address.
void LerDestinatario(const Leitura &r, TNFe &nfe) {
  const std::string sec = r.Existe("Destinatario") ? "Destinatario" : "dest";
  TDest &d = nfe.Dest;
  d.idEstrangeiro = r.S(sec, {"idEstrangeiro"});
  d.CNPJCPF = r.S(sec, {"CNPJ", "CNPJCPF", "CPF"});
  d.xNome = r.S(sec, {"xNome", "NomeRazao"});
  d.indIEDest = Cod(TextoParaIndIEDest, r.S(sec, {"indIEDest"}, "1"));
  d.IE = r.S(sec, {"IE"});
  d.ISUF = r.S(sec, {"ISUF"});
  d.IM = r.S(sec, {"IM"});
  d.Email = r.S(sec, {"Email"});
  LerEndereco(r, sec, d.EnderDest);
}

// Serves both "Retirada" and "Entrega". The street decides whether the place exists: without xLgr
// nothing is written, not even the country defaults. Unlike LerEndereco, it overwrites nro and
// xCpl even with empty text.
void LerLocal(const Leitura &r, const std::string &sec, TLocalNFe &l) {
  if (r.S(sec, {"xLgr"}).empty()) return;
  l.CNPJCPF = r.S(sec, {"CNPJ", "CPF", "CNPJCPF"});
  l.xNome = r.S(sec, {"xNome"});
  l.xLgr = r.S(sec, {"xLgr"});
  l.nro = r.S(sec, {"nro"});
  l.xCpl = r.S(sec, {"xCpl"});
  l.xBairro = r.S(sec, {"xBairro"});
  l.cMun = r.I(sec, {"cMun"});
  l.xMun = r.S(sec, {"xMun"});
  l.UF = r.S(sec, {"UF"});
  l.CEP = r.I(sec, {"CEP"});
  l.cPais = r.I(sec, {"cPais", "PaisCod"}, 1058);
  l.xPais = r.S(sec, {"xPais", "Pais"}, "BRASIL");
  l.fone = r.S(sec, {"Fone"});
  l.Email = r.S(sec, {"Email"});
  l.IE = r.S(sec, {"IE"});
}

void LerAutXML(const Leitura &r, TNFe &nfe) {
  for (int n = 1; n <= Limite(3); ++n) {
    std::string doc = SomenteDigitos(r.S("autXML" + N3(n), {"CNPJ", "CPF", "CNPJCPF"}));
    // Two-digit section names are accepted as well, tried entry by entry: for n = 5 "autXML005"
    // comes first, then "autXML05". From 100 on both widths would give the same name, hence the
    // limit of 99.
    if (doc.empty() && n <= Limite(2)) doc = SomenteDigitos(r.S("autXML" + Num(n, 2), {"CNPJ", "CPF", "CNPJCPF"}));
    if (doc.empty()) break;
    nfe.autXML.New()->CNPJCPF = doc;
  }
}

// --- Items ---------------------------------------------------------------------------------

void LerProdutoSubgrupos(const Leitura &r, TDetCollectionItem &det, const std::string &nnn) {
  TProd &p = det.Prod;
  // This group numbers its entries with one digit, so item 2 has "gCred0021" to "gCred0029" and at
  // most nine entries are read.
  for (int j = 1; j <= Limite(1); ++j) {
    const std::string sec = "gCred" + nnn + Num(j, 1);
    const std::string codigo = r.S(sec, {"cCredPresumido"});
    if (codigo.empty()) break;
    TCredPresumidoCollectionItem &g = *p.CredPresumido.New();
    g.cCredPresumido = codigo;
    g.pCredPresumido = r.D(sec, {"pCredPresumido"});
    g.vCredPresumido = r.D(sec, {"vCredPresumido"});
  }
  for (int j = 1; j <= Limite(3); ++j) {
    const std::string v = r.S("NVE" + nnn + N3(j), {"NVE"});
    if (v.empty()) break;
    p.NVE.New()->NVE = v;
  }
  for (int j = 1; j <= Limite(3); ++j) {
    const std::string sec = "Rastro" + nnn + N3(j);
    const std::string lote = r.S(sec, {"nLote"});
    if (lote.empty()) break;
    TRastroCollectionItem &e = *p.rastro.New();
    e.nLote = lote;
    e.qLote = r.A(sec, {"qLote"});
    e.dFab = r.DH(sec, {"dFab"});
    e.dVal = r.DH(sec, {"dVal"});
    e.cAgreg = r.S(sec, {"cAgreg"});
  }
  for (int j = 1; j <= Limite(3); ++j) {
    const std::string sss = N3(j);
    const std::string sec = "DI" + nnn + sss;
    const std::string numero = r.S(sec, {"NumeroDI", "nDi"});
    if (numero.empty()) break;
    TDICollectionItem &di = *p.DI.New();
    di.nDi = numero;
    di.dDi = r.DH(sec, {"dDi", "DataRegistroDI"});
    di.xLocDesemb = r.S(sec, {"xLocDesemb", "LocalDesembaraco"});
    di.UFDesemb = r.S(sec, {"UFDesemb", "UFDesembaraco"});
    di.dDesemb = r.DH(sec, {"dDesemb", "DataDesembaraco"});
    di.cExportador = r.S(sec, {"cExportador", "CodigoExportador"});
    di.tpViaTransp = Cod(TextoParaTipoViaTransp, r.S(sec, {"tpViaTransp"}));
    di.vAFRMM = r.A(sec, {"vAFRMM"});
    di.tpIntermedio = Cod(TextoParaTipoIntermedio, r.S(sec, {"tpIntermedio"}));
    di.CNPJ = r.S(sec, {"CNPJ"});
    di.UFTerceiro = r.S(sec, {"UFTerceiro"});
    for (int k = 1; k <= Limite(3); ++k) {
      // Three numbers are joined here: "LADI001002003" is item 1, import declaration 2, addition
      // 3. The name is chosen again for every addition, so "LADI" and "adi" sections may be mixed
      // within one declaration.
      std::string sa = "LADI" + nnn + sss + N3(k);
      if (!r.Existe(sa)) sa = "adi" + nnn + sss + N3(k);
      const std::string adicao = r.S(sa, {"nAdicao", "NumeroAdicao"}, "FIM");
      if (VazioOuFim(adicao)) break;
      TAdiCollectionItem &a = *di.adi.New();
      // StrToIntBR is strict: an addition number that is no integer stops the whole read with a
      // conversion error. The sequence number below is lenient and falls back to the position k.
      a.nAdicao = StrToIntBR(adicao);
      a.nSeqAdi = r.I(sa, {"nSeqAdi"}, k);
      a.cFabricante = r.S(sa, {"cFabricante", "CodigoFabricante"});
      a.vDescDI = r.A(sa, {"vDescDI", "DescontoADI"});
      a.nDraw = r.S(sa, {"nDraw"});
    }
  }
  for (int j = 1; j <= Limite(3); ++j) {
    const std::string sec = "detExport" + nnn + N3(j);
    // No single key is required here. The entry exists if nRE, chNFe or nDraw holds a value, and
    // the list ends when all three are missing, empty or "FIM".
    if (VazioOuFim(r.S(sec, {"nRE"}, "FIM")) && VazioOuFim(r.S(sec, {"chNFe"}, "FIM")) &&
        VazioOuFim(r.S(sec, {"nDraw"}, "FIM")))
      break;
    TdetExportCollectionItem &e = *p.detExport.New();
    e.nDraw = r.S(sec, {"nDraw"});
    e.nRE = r.S(sec, {"nRE"});
    e.chNFe = r.S(sec, {"chNFe"});
    e.qExport = r.A(sec, {"qExport"});
  }
  {
    const std::string sec = "impostoDevol" + nnn;
    if (!VazioOuFim(r.S(sec, {"pDevol"}, "FIM"))) {
      // LerItens has already read these two fields from the product's own section. A filled pDevol
      // in this section replaces both, so a missing vIPIDevol here sets that amount to zero.
      det.pDevol = r.A(sec, {"pDevol"});
      det.vIPIDevol = r.A(sec, {"vIPIDevol"});
    }
  }
  {
    const std::string sec = r.Existe("Veiculo" + nnn) ? "Veiculo" + nnn : "veicProd" + nnn;
    const std::string chassi = r.S(sec, {"Chassi"}, "FIM");
    // There is one vehicle per item, and the chassis number decides whether it is read. Without it
    // veicProd keeps the model's state, including the fields for which defaults are given below.
    if (!VazioOuFim(chassi)) {
      TveicProd &v = p.veicProd;
      v.tpOP = Cod(TextoParaTipoOperacao, r.S(sec, {"tpOP"}, "0"));
      v.chassi = chassi;
      v.cCor = r.S(sec, {"cCor"});
      v.xCor = r.S(sec, {"xCor"});
      v.pot = r.S(sec, {"pot"});
      v.Cilin = r.S(sec, {"Cilin", "CM3"});
      v.pesoL = r.S(sec, {"pesoL"});
      v.pesoB = r.S(sec, {"pesoB"});
      v.nSerie = r.S(sec, {"nSerie"});
      v.tpComb = r.S(sec, {"tpComb"});
      v.nMotor = r.S(sec, {"nMotor"});
      v.CMT = r.S(sec, {"CMT", "CMKG"});
      v.dist = r.S(sec, {"dist"});
      v.anoMod = r.I(sec, {"anoMod"});
      v.anoFab = r.I(sec, {"anoFab"});
      v.tpPint = r.S(sec, {"tpPint"});
      v.tpVeic = r.I(sec, {"tpVeic"});
      v.espVeic = r.I(sec, {"espVeic"});
      v.VIN = r.S(sec, {"VIN"});
      v.condVeic = Cod(TextoParaCondicaoVeiculo, r.S(sec, {"condVeic"}, "1"));
      v.cMod = r.S(sec, {"cMod"});
      v.cCorDENATRAN = r.S(sec, {"cCorDENATRAN"});
      v.lota = r.I(sec, {"lota"});
      v.tpRest = r.I(sec, {"tpRest"});
    }
  }
  for (int j = 1; j <= Limite(3); ++j) {
    std::string sec = "Medicamento" + nnn + N3(j);
    // Chosen again for each entry: the "med" name is used only when "Medicamento" with the same
    // numbers is absent.
    if (!r.Existe(sec)) sec = "med" + nnn + N3(j);
    const std::string anvisa = r.S(sec, {"cProdANVISA"}, "FIM");
    if (VazioOuFim(anvisa)) break;
    TMedCollectionItem &m = *p.med.New();
    m.nLote = r.S(sec, {"nLote"});
    m.cProdANVISA = anvisa;
    m.xMotivoIsencao = r.S(sec, {"xMotivoIsencao"});
    m.qLote = r.A(sec, {"qLote"});
    m.dFab = r.DH(sec, {"dFab"});
    m.dVal = r.DH(sec, {"dVal"});
    m.vPMC = r.A(sec, {"vPMC"});
  }
  for (int j = 1; j <= Limite(3); ++j) {
    const std::string sec = "Arma" + nnn + N3(j);
    const std::string serie = r.S(sec, {"nSerie"}, "FIM");
    // The serial number marks the entry as present; a section with only nCano or descr ends the
    // list.
    if (VazioOuFim(serie)) break;
    TArmaCollectionItem &a = *p.arma.New();
    a.tpArma = Cod(TextoParaTipoArma, r.S(sec, {"tpArma"}, "0"));
    a.nSerie = serie;
    a.nCano = r.S(sec, {"nCano"});
    a.descr = r.S(sec, {"descr"});
  }
  const std::string sc = r.Existe("Combustivel" + nnn) ? "Combustivel" + nnn : "comb" + nnn;
  // The ANP code opens the whole fuel group. Without it the origin, CIDE, encerrante and ICMS
  // sections below are not looked at, even if the INI has them.
  if (!VazioOuFim(r.S(sc, {"cProdANP"}, "FIM"))) {
    TComb &c = p.comb;
    c.cProdANP = r.I(sc, {"cProdANP"});
    c.pMixGN = r.A(sc, {"pMixGN"});
    c.descANP = r.S(sc, {"descANP"});
    c.pGLP = r.A(sc, {"pGLP"});
    c.pGNn = r.A(sc, {"pGNn"});
    c.pGNi = r.A(sc, {"pGNi"});
    c.vPart = r.A(sc, {"vPart"});
    c.CODIF = r.S(sc, {"CODIF"});
    c.qTemp = r.A(sc, {"qTemp"});
    c.UFcons = r.S(sc, {"UFCons"});
    c.pBio = r.A(sc, {"pBio"});
    for (int j = 1; j <= Limite(2); ++j) {
      // The origin list uses two digits for its sequence: the first entry of item 2 is
      // "origComb00201", and 99 is the highest number.
      const std::string sec = "origComb" + nnn + Num(j, 2);
      if (VazioOuFim(r.S(sec, {"cUFOrig"}, "FIM"))) break;
      TorigCombCollectionItem &o = *c.origComb.New();
      o.indImport = Cod(TextoParaIndImport, r.S(sec, {"indImport"}, "0"));
      o.cUFOrig = r.I(sec, {"cUFOrig"});
      o.pOrig = r.A(sec, {"pOrig"});
    }
    std::string sec = "CIDE" + nnn;
    c.CIDE.qBCProd = r.A(sec, {"qBCprod"});
    c.CIDE.vAliqProd = r.A(sec, {"vAliqProd"});
    c.CIDE.vCIDE = r.A(sec, {"vCIDE"});
    sec = "encerrante" + nnn;
    c.encerrante.nBico = r.I(sec, {"nBico"});
    c.encerrante.nBomba = r.I(sec, {"nBomba"});
    c.encerrante.nTanque = r.I(sec, {"nTanque"});
    c.encerrante.vEncIni = r.A(sec, {"vEncIni"});
    c.encerrante.vEncFin = r.A(sec, {"vEncFin"});
    sec = "ICMSComb" + nnn;
    c.ICMS.vBCICMS = r.A(sec, {"vBCICMS"});
    c.ICMS.vICMS = r.A(sec, {"vICMS"});
    c.ICMS.vBCICMSST = r.A(sec, {"vBCICMSST"});
    c.ICMS.vICMSST = r.A(sec, {"vICMSST"});
    sec = "ICMSInter" + nnn;
    // The interstate and final-consumer groups are written only when their base is filled. CIDE,
    // encerrante and ICMSComb above have no such test and read as zeros when their sections are
    // missing.
    if (!VazioOuFim(r.S(sec, {"vBCICMSSTDest"}, "FIM"))) {
      c.ICMSInter.vBCICMSSTDest = r.A(sec, {"vBCICMSSTDest"});
      c.ICMSInter.vICMSSTDest = r.A(sec, {"vICMSSTDest"});
    }
    sec = "ICMSCons" + nnn;
    if (!VazioOuFim(r.S(sec, {"vBCICMSSTCons"}, "FIM"))) {
      c.ICMSCons.vBCICMSSTCons = r.A(sec, {"vBCICMSSTCons"});
      c.ICMSCons.vICMSSTCons = r.A(sec, {"vICMSSTCons"});
      c.ICMSCons.UFcons = r.S(sec, {"UFCons"});
    }
  }
}

// Copies the ICMS keys of one item without checking which of them fit the tax code; what the INI
// omits becomes zero or the default code. The longer alternative names, such as "Aliquota", have a
// meaning bound to this section and recur for other taxes.
void LerICMS(const Leitura &r, TICMS &i, const std::string &nnn) {
  const std::string sec = "ICMS" + nnn;
  // Either code is enough. With both missing, empty or "FIM" the function leaves before the first
  // assignment, so amounts without a code are ignored.
  if (VazioOuFim(r.S(sec, {"CST"}, "FIM")) && VazioOuFim(r.S(sec, {"CSOSN"}, "FIM"))) return;
  i.orig = Cod(TextoParaOrigemMercadoria, r.S(sec, {"orig", "Origem"}, "0"));
  // An item that gives only CSOSN still gets the CST of code "00", and one that gives only CST
  // gets whatever the CSOSN converter returns for empty text. Neither field alone shows which key
  // the INI had.
  i.CST = Cod(TextoParaCSTIcms, r.S(sec, {"CST"}, "00"));
  i.CSOSN = Cod(TextoParaCSOSNIcms, r.S(sec, {"CSOSN"}));
  i.modBC = Cod(TextoParaDeterminacaoBaseIcms, r.S(sec, {"modBC", "Modalidade"}, "0"));
  i.pRedBC = r.A(sec, {"pRedBC", "PercentualReducao"});
  i.cBenefRBC = r.S(sec, {"cBenefRBC"});
  i.vBC = r.A(sec, {"vBC", "ValorBase"});
  i.pICMS = r.A(sec, {"pICMS", "Aliquota"});
  i.vICMS = r.A(sec, {"vICMS", "Valor"});
  i.vBCFCP = r.A(sec, {"vBCFCP", "ValorBaseFCP"});
  i.pFCP = r.A(sec, {"pFCP", "PercentualFCP"});
  i.vFCP = r.A(sec, {"vFCP", "ValorFCP"});
  i.modBCST = Cod(TextoParaDeterminacaoBaseIcmsST, r.S(sec, {"modBCST", "ModalidadeST"}, "0"));
  i.pMVAST = r.A(sec, {"pMVAST", "PercentualMargemST"});
  i.pRedBCST = r.A(sec, {"pRedBCST", "PercentualReducaoST"});
  i.vBCST = r.A(sec, {"vBCST", "ValorBaseST"});
  i.pICMSST = r.A(sec, {"pICMSST", "AliquotaST"});
  i.vICMSST = r.A(sec, {"vICMSST", "ValorST"});
  i.vBCFCPST = r.A(sec, {"vBCFCPST", "ValorBaseFCPST"});
  i.pFCPST = r.A(sec, {"pFCPST", "PercentualFCPST"});
  i.vFCPST = r.A(sec, {"vFCPST", "ValorFCPST"});
  i.UFST = r.S(sec, {"UFST"});
  i.pBCOp = r.A(sec, {"pBCOp"});
  i.vBCSTRet = r.A(sec, {"vBCSTRet"});
  i.pST = r.A(sec, {"pST"});
  i.vICMSSTRet = r.A(sec, {"vICMSSTRet"});
  i.vBCFCPSTRet = r.A(sec, {"vBCFCPSTRet", "ValorBaseFCPSTRes"});
  i.pFCPSTRet = r.A(sec, {"pFCPSTRet", "PercentualFCPSTRet"});
  i.vFCPSTRet = r.A(sec, {"vFCPSTRet", "ValorFCPSTRet"});
  i.motDesICMS = Cod(TextoParaMotivoDesoneracaoICMS, r.S(sec, {"motDesICMS"}, "0"));
  i.pCredSN = r.A(sec, {"pCredSN"});
  i.vCredICMSSN = r.A(sec, {"vCredICMSSN"});
  i.vBCSTDest = r.A(sec, {"vBCSTDest"});
  i.vICMSSTDest = r.A(sec, {"vICMSSTDest"});
  i.vICMSDeson = r.A(sec, {"vICMSDeson"});
  i.vICMSOp = r.A(sec, {"vICMSOp"});
  i.pDif = r.A(sec, {"pDif"});
  i.vICMSDif = r.A(sec, {"vICMSDif"});
  i.pRedBCEfet = r.A(sec, {"pRedBCEfet"});
  i.vBCEfet = r.A(sec, {"vBCEfet"});
  i.pICMSEfet = r.A(sec, {"pICMSEfet"});
  i.vICMSEfet = r.A(sec, {"vICMSEfet"});
  i.vICMSSubstituto = r.A(sec, {"vICMSSubstituto"});
  i.vICMSSTDeson = r.A(sec, {"vICMSSTDeson"});
  i.motDesICMSST = Cod(TextoParaMotivoDesoneracaoICMS, r.S(sec, {"motDesICMSST"}, "0"));
  i.pFCPDif = r.A(sec, {"pFCPDif"});
  i.vFCPDif = r.A(sec, {"vFCPDif"});
  i.vFCPEfet = r.A(sec, {"vFCPEfet"});
  i.adRemICMS = r.A(sec, {"adRemICMS"});
  i.vICMSMono = r.A(sec, {"vICMSMono"});
  i.adRemICMSReten = r.A(sec, {"adRemICMSReten"});
  i.vICMSMonoReten = r.A(sec, {"vICMSMonoReten"});
  i.vICMSMonoDif = r.A(sec, {"vICMSMonoDif"});
  i.adRemICMSRet = r.A(sec, {"adRemICMSRet"});
  i.vICMSMonoRet = r.A(sec, {"vICMSMonoRet"});
  i.qBCMono = r.A(sec, {"qBCMono"});
  i.qBCMonoReten = r.A(sec, {"qBCMonoReten"});
  i.pRedAdRem = r.A(sec, {"pRedAdRem"});
  i.motRedAdRem = Cod(TextoParaMotRedAdRem, r.S(sec, {"motRedAdRem"}, "0"));
  i.qBCMonoRet = r.A(sec, {"qBCMonoRet"});
  i.vICMSMonoOp = r.A(sec, {"vICMSMonoOp"});
  i.indDeduzDeson = Cod(TextoParaIndicadorEx, r.S(sec, {"indDeduzDeson"}));
}

// Reads the taxes of one item, one section per tax. A group is written only if its key field is
// filled, so taxes the INI leaves out keep the model's state.
void LerImpostos(const Leitura &r, TImposto &imp, const std::string &nnn) {
  LerICMS(r, imp.ICMS, nnn);
  {
    const std::string sec = "ICMSUFDest" + nnn;
    if (!VazioOuFim(r.S(sec, {"vBCUFDest"}, "FIM"))) {
      TICMSUFDest &u = imp.ICMSUFDest;
      u.vBCUFDest = r.A(sec, {"vBCUFDest"});
      u.vBCFCPUFDest = r.A(sec, {"vBCFCPUFDest"});
      u.pICMSUFDest = r.A(sec, {"pICMSUFDest"});
      u.pICMSInter = r.A(sec, {"pICMSInter"});
      u.pICMSInterPart = r.A(sec, {"pICMSInterPart"});
      u.vICMSUFDest = r.A(sec, {"vICMSUFDest"});
      u.vICMSUFRemet = r.A(sec, {"vICMSUFRemet"});
      u.pFCPUFDest = r.A(sec, {"pFCPUFDest"});
      u.vFCPUFDest = r.A(sec, {"vFCPUFDest"});
    }
  }
  {
    const std::string sec = "IPI" + nnn;
    const std::string cst = r.S(sec, {"CST"}, "FIM");
    if (!VazioOuFim(cst)) {
      TIPI &ipi = imp.IPI;
      bool ok = false;
      ipi.CST = TextoParaCstIpi(ok, cst);
      // The amounts are read only for a recognised code. With an unknown one the CST becomes ipi00
      // and the other IPI fields keep their prior values; the read goes on without an error.
      if (ok) {
        ipi.cEnq = r.S(sec, {"cEnq", "CodigoEnquadramento"});
        ipi.clEnq = r.S(sec, {"clEnq", "ClasseEnquadramento"});
        ipi.CNPJProd = r.S(sec, {"CNPJProd", "CNPJProdutor"});
        ipi.cSelo = r.S(sec, {"cSelo", "CodigoSeloIPI"});
        // A key that holds no number counts as absent and the next one is tried.
        ipi.qSelo = 0;
        for (std::string_view k : {"qSelo", "QuantidadeSelos"})
          if (auto v = ParseIntBR(r.S(sec, {k}))) {
            ipi.qSelo = *v;
            break;
          }
        ipi.vBC = r.A(sec, {"vBC", "ValorBase"});
        ipi.qUnid = r.A(sec, {"qUnid", "Quantidade"});
        ipi.vUnid = r.A(sec, {"vUnid", "ValorUnidade"});
        ipi.pIPI = r.A(sec, {"pIPI", "Aliquota"});
        ipi.vIPI = r.A(sec, {"vIPI", "Valor"});
      } else {
        ipi.CST = TpcnCstIpi::ipi00;
      }
    }
  }
  {
    const std::string sec = "II" + nnn;
    // The base is tested as text, not as a number, so a base of "0" still makes the group be read.
    if (!VazioOuFim(r.S(sec, {"vBC", "ValorBase"}, "FIM"))) {
      imp.II.vBc = r.A(sec, {"vBC", "ValorBase"});
      imp.II.vDespAdu = r.A(sec, {"vDespAdu", "ValorDespAduaneiras"});
      imp.II.vII = r.A(sec, {"vII", "ValorII"});
      imp.II.vIOF = r.A(sec, {"vIOF", "ValorIOF"});
    }
  }
  {
    const std::string sec = "PIS" + nnn;
    const std::string cst = r.S(sec, {"CST"}, "FIM");
    if (!VazioOuFim(cst)) {
      bool ok = false;
      imp.PIS.CST = TextoParaCstPis(ok, cst);
      // An unknown code turns into pis01 without any base, rate or amount. COFINS below follows
      // the same pattern with cof01.
      if (!ok) {
        imp.PIS.CST = TpcnCstPis::pis01;
      } else {
        imp.PIS.vBC = r.A(sec, {"vBC", "ValorBase"});
        imp.PIS.pPIS = r.A(sec, {"pPIS", "Aliquota"});
        imp.PIS.qBCProd = r.A(sec, {"qBCProd", "Quantidade"});
        imp.PIS.vAliqProd = r.A(sec, {"vAliqProd", "ValorAliquota"});
        imp.PIS.vPIS = r.A(sec, {"vPIS", "Valor"});
      }
    }
  }
  // Tells whether an ST section has a base or a quantity. The defaults "F" and "IM" join to "FIM"
  // only when both keys are missing, and then the shorter names are tried the same way. With
  // ValorBase "10" and no Quantidade the text is "10IM", so the group counts as present.
  auto testeST = [&](const std::string &sec) {
    std::string t = r.S(sec, {"ValorBase"}, "F") + r.S(sec, {"Quantidade"}, "IM");
    if (t == "FIM") t = r.S(sec, {"vBC"}, "F") + r.S(sec, {"qBCProd"}, "IM");
    return !VazioOuFim(t);
  };
  {
    const std::string sec = "PISST" + nnn;
    if (testeST(sec)) {
      TPISST &p = imp.PISST;
      p.vBc = r.A(sec, {"vBC", "ValorBase"});
      p.pPis = r.A(sec, {"pPis", "AliquotaPerc"});
      p.qBCProd = r.A(sec, {"qBCProd", "Quantidade"});
      p.vAliqProd = r.A(sec, {"vAliqProd", "AliquotaValor"});
      p.vPIS = r.A(sec, {"vPIS", "ValorPISST"});
      p.indSomaPISST = Cod(TextoParaIndSomaPISST, r.S(sec, {"indSomaPISST"}));
    }
  }
  {
    const std::string sec = "COFINS" + nnn;
    const std::string cst = r.S(sec, {"CST"}, "FIM");
    if (!VazioOuFim(cst)) {
      bool ok = false;
      imp.COFINS.CST = TextoParaCstCofins(ok, cst);
      if (!ok) {
        imp.COFINS.CST = TpcnCstCofins::cof01;
      } else {
        imp.COFINS.vBC = r.A(sec, {"vBC", "ValorBase"});
        imp.COFINS.pCOFINS = r.A(sec, {"pCOFINS", "Aliquota"});
        imp.COFINS.qBCProd = r.A(sec, {"qBCProd", "Quantidade"});
        imp.COFINS.vAliqProd = r.A(sec, {"vAliqProd", "ValorAliquota"});
        imp.COFINS.vCOFINS = r.A(sec, {"vCOFINS", "Valor"});
      }
    }
  }
  {
    const std::string sec = "COFINSST" + nnn;
    if (testeST(sec)) {
      TCOFINSST &c = imp.COFINSST;
      c.vBC = r.A(sec, {"vBC", "ValorBase"});
      c.pCOFINS = r.A(sec, {"pCOFINS", "AliquotaPerc"});
      c.qBCProd = r.A(sec, {"qBCProd", "Quantidade"});
      c.vAliqProd = r.A(sec, {"vAliqProd", "AliquotaValor"});
      c.vCOFINS = r.A(sec, {"vCOFINS", "ValorCOFINSST"});
      c.indSomaCOFINSST = Cod(TextoParaIndSomaCOFINSST, r.S(sec, {"indSomaCOFINSST"}));
    }
  }
  {
    const std::string sec = "ISSQN" + nnn;
    const std::string base = r.S(sec, {"ValorBase", "vBC"}, "FIM");
    const auto valorBase = LerDecimalIni(base);
    // Here the base must be a number above zero, so "0" or an unreadable text means no ISSQN
    // group, unlike II, where any text is enough. The optional is tested before it is
    // dereferenced, and the order of the conditions matters for that.
    if (!VazioOuFim(base) && valorBase && *valorBase > 0) {
      TISSQN &s = imp.ISSQN;
      s.vBC = Currency::FromDouble(*valorBase, RoundingMode::RoundHalfEven);
      s.vAliq = r.A(sec, {"vAliq", "Aliquota"});
      s.vISSQN = r.A(sec, {"vISSQN", "ValorISSQN"});
      // This is the one strict lookup in the reader. Once the base is positive, a missing or
      // non-numeric municipality stops the whole read with an error rather than leaving 0 in the
      // document.
      s.cMunFG = r.IEstrito(sec, {"cMunFG", "MunicipioFatoGerador"});
      s.cListServ = r.S(sec, {"cListServ", "CodigoServico"});
      s.cSitTrib = Cod(TextoParaISSQNcSitTrib, r.S(sec, {"cSitTrib"}));
      s.vDeducao = r.A(sec, {"vDeducao", "ValorDeducao"});
      s.vOutro = r.A(sec, {"vOutro", "ValorOutro"});
      s.vDescIncond = r.A(sec, {"vDescIncond", "ValorDescontoIncondicional"});
      s.vDescCond = r.A(sec, {"vDescCond", "vDescontoCondicional"});
      s.vISSRet = r.A(sec, {"vISSRet", "ValorISSRetido"});
      s.indISS = Cod(TextoParaIndISS, r.S(sec, {"indISS"}));
      s.cServico = r.S(sec, {"cServico"});
      s.cMun = r.I(sec, {"cMun"});
      s.cPais = r.I(sec, {"cPais"}, 1058);
      s.nProcesso = r.S(sec, {"nProcesso"});
      s.indIncentivo = Cod(TextoParaIndIncentivo, r.S(sec, {"indIncentivo"}));
    }
  }
}

// Reads the parts that the state IBS, municipal IBS and CBS groups have in common; a template fits
// because their types share these member names. All parts come from the caller's one section, so
// CST, cClassTrib and vBC in it belong to gDeson. Missing keys give zeros.
template <typename G>
void LerPartesIBS(const Leitura &r, const std::string &sec, G &g) {
  g.vTribOp = r.D(sec, {"vTribOP"});
  g.gDif.pDif = r.D(sec, {"pDif"});
  g.gDif.vDif = r.D(sec, {"vDif"});
  g.gDevTrib.vDevTrib = r.D(sec, {"vDevTrib"});
  g.gRed.pRedAliq = r.D(sec, {"pRedAliq"});
  g.gRed.pAliqEfet = r.D(sec, {"pAliqEfet"});
  g.gDeson.CST = r.I(sec, {"CST"});
  g.gDeson.cClassTrib = r.I(sec, {"cClassTrib"});
  g.gDeson.vBC = r.D(sec, {"vBC"});
  g.gDeson.pAliq = r.D(sec, {"pAliq"});
  g.gDeson.vDeson = r.D(sec, {"vDeson"});
}

void LerCredPres(const Leitura &r, const std::string &sec, TgIBSCBSCredPres &c) {
  // Without the section the credit group is left untouched, whereas LerPartesIBS writes zeros in
  // that case.
  if (!r.Existe(sec)) return;
  c.cCredPres = r.I(sec, {"cCredPres"});
  c.pCredPres = r.D(sec, {"pCredPres"});
  c.vCredPres = r.D(sec, {"vCredPres"});
  c.vCredPresCondSus = r.D(sec, {"vCredPresCondSus"});
}

// Reads the IBS, CBS and selective tax groups of one item plus its referenced document. Some
// sections are tested for existence first; the rate and amount groups are read without a test and
// become zero when absent. The variable sec is reused, so each block has to set it before reading.
void LerReformaItem(const Leitura &r, TDetCollectionItem &det, const std::string &nnn) {
  TIBSCBSSel &s = det.Imposto.IBSCBSSel;
  std::string sec = "IBSCBSSel" + nnn;
  if (r.Existe(sec)) {
    s.CST = r.I(sec, {"CST"});
    s.cClassTrib = r.I(sec, {"cClassTrib"});
    s.indPerecimento = TextoParaIndPerecimento(r.S(sec, {"indPerecimento"}));
  }
  sec = "Seletivo" + nnn;
  if (r.Existe(sec)) {
    s.seletivo.CST = r.I(sec, {"CST"});
    s.seletivo.cClassTrib = r.I(sec, {"cClassTrib"});
    // This section is looked up only inside "Seletivo", so a "gImpSel" section without its parent
    // is ignored. Reusing sec here does no harm because the next group assigns it anew.
    sec = "gImpSel" + nnn;
    if (r.Existe(sec)) {
      TgImpSel &g = s.seletivo.gImpSel;
      g.vBCImpSel = r.D(sec, {"vBCImpSel"});
      g.pImpSel = r.D(sec, {"pImpSel"});
      g.pImpSelEspec = r.D(sec, {"pImpSelEspec"});
      g.uTrib = r.S(sec, {"uTrib"});
      g.qTrib = r.D(sec, {"qTrib"});
      g.vImpSel = r.D(sec, {"vImpSel"});
    }
  }
  TgIBSCBS &g = s.gIBSCBS;
  g.vBC = r.D("gIBSCBS" + nnn, {"vBC"});
  sec = "gIBSUF" + nnn;
  g.gIBSUF.pIBSUF = r.D(sec, {"pIBSUF"});
  g.gIBSUF.vIBSUF = r.D(sec, {"vIBSUF"});
  // The section name is still the state group's, so rates and shared parts come from the same
  // place. The municipal and CBS groups repeat this pair of steps with their own names.
  LerPartesIBS(r, sec, g.gIBSUF);
  sec = "gIBSMun" + nnn;
  g.gIBSMun.pIBSMun = r.D(sec, {"pIBSMun"});
  g.gIBSMun.vIBSMun = r.D(sec, {"vIBSMun"});
  LerPartesIBS(r, sec, g.gIBSMun);
  LerCredPres(r, "gIBSCredPres" + nnn, g.gIBSCredPres);
  sec = "gCBS" + nnn;
  g.gCBS.pCBS = r.D(sec, {"pCBS"});
  g.gCBS.vCBS = r.D(sec, {"vCBS"});
  LerPartesIBS(r, sec, g.gCBS);
  LerCredPres(r, "gCBSCredPres" + nnn, g.gCBS.gCBSCredPres);
  sec = "gIBSCBSMono" + nnn;
  TgIBSCBSMono &m = s.gIBSCBSMono;
  m.qBCMono = r.D(sec, {"qBCMono"});
  m.adRemIBS = r.D(sec, {"adRemIBS"});
  m.adRemCBS = r.D(sec, {"adRemCBS"});
  m.vIBSMono = r.D(sec, {"vIBSMono"});
  m.vCBSMono = r.D(sec, {"vCBSMono"});
  m.qBCMonoReten = r.D(sec, {"qBCMonoReten"});
  m.adRemIBSReten = r.D(sec, {"adRemIBSReten"});
  m.vIBSMonoReten = r.D(sec, {"vIBSMonoReten"});
  m.pCredPresIBS = r.D(sec, {"pCredPresIBS"});
  m.vCredPresIBS = r.D(sec, {"vCredPresIBS"});
  m.pCredPresCBS = r.D(sec, {"pCredPresCBS"});
  m.vCredPresCBS = r.D(sec, {"vCredPresCBS"});
  m.pDifIBS = r.D(sec, {"pDifIBS"});
  m.vIBSMonoDif = r.D(sec, {"vIBSMonoDif"});
  m.pDifCBS = r.D(sec, {"pDifCBS"});
  m.vCBSMonoDif = r.D(sec, {"vCBSMonoDif"});
  m.vTotIBSMono = r.D(sec, {"vTotIBSMono"});
  m.vTotCBSMono = r.D(sec, {"vTotCBSMono"});
  sec = "DFeReferenciado" + nnn;
  if (r.Existe(sec)) {
    det.DFeReferenciado.chaveAcesso = r.S(sec, {"chaveAcesso"});
    det.DFeReferenciado.nItem = r.I(sec, {"nItem"});
  }
}

// Reads items from "Produto001" or "det001" upwards, at most 999, and fills one Det entry for
// each. The number of the section, as nnn, links the item to its tax and detail sections.
void LerItens(const Leitura &r, TNFe &nfe) {
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string nnn = N3(n);
    const std::string sec = r.Existe("Produto" + nnn) ? "Produto" + nnn : "det" + nnn;
    // Compared with "FIM" alone and not through VazioOuFim: a missing code ends the list, while a
    // code key present with an empty value still yields an item.
    if (r.S(sec, {"Codigo", "cProd"}, "FIM") == "FIM") break;
    TDetCollectionItem &det = *nfe.Det.New();
    TProd &p = det.Prod;
    // The item number is the section's number and not a key of the INI. As the loop stops at the
    // first gap, items are numbered 1, 2, 3 without holes.
    p.nItem = n;
    det.infAdProd = r.S(sec, {"infAdProd"});
    p.cProd = r.S(sec, {"cProd", "Codigo"});
    // Written only when filled, so the model's own default for a product without a barcode stays;
    // cEANTrib below is handled alike.
    if (std::string v = r.S(sec, {"cEAN", "EAN"}); !v.empty()) p.cEAN = v;
    p.cBarra = r.S(sec, {"cBarra"});
    p.xProd = r.S(sec, {"xProd", "Descricao"});
    p.NCM = r.S(sec, {"NCM"});
    p.CEST = r.S(sec, {"CEST"});
    p.indEscala = Cod(TextoParaIndEscala, r.S(sec, {"indEscala"}));
    p.CNPJFab = r.S(sec, {"CNPJFab"});
    p.cBenef = r.S(sec, {"cBenef"});
    p.EXTIPI = r.S(sec, {"EXTIPI"});
    p.CFOP = r.S(sec, {"CFOP"});
    p.uCom = r.S(sec, {"uCom", "Unidade"});
    p.qCom = r.A(sec, {"qCom", "Quantidade"});
    // Unit prices are kept as double, so they are not rounded to Currency as the quantity and the
    // total are.
    p.vUnCom = r.D(sec, {"vUnCom", "ValorUnitario"});
    p.vProd = r.A(sec, {"vProd", "ValorTotal"});
    if (std::string v = r.S(sec, {"cEANTrib"}); !v.empty()) p.cEANTrib = v;
    p.cBarraTrib = r.S(sec, {"cBarraTrib"});
    // The taxable unit, quantity and price fall back to the commercial ones, which must be read
    // first. With qCom 12 and vUnCom 2.5 and no taxable keys, qTrib becomes 12 and vUnTrib 2.5.
    // The fallback works per field, so a lone uTrib leaves quantity and price commercial.
    p.uTrib = r.S(sec, {"uTrib"}, p.uCom);
    p.qTrib = r.A(sec, {"qTrib"}, p.qCom);
    p.vUnTrib = r.D(sec, {"vUnTrib"}, p.vUnCom);
    p.vFrete = r.A(sec, {"vFrete"});
    p.vSeg = r.A(sec, {"vSeg"});
    p.vDesc = r.A(sec, {"vDesc", "ValorDesconto"});
    p.vOutro = r.A(sec, {"vOutro"});
    p.IndTot = Cod(TextoParaIndicadorTotal, r.S(sec, {"indTot"}, "1"));
    p.xPed = r.S(sec, {"xPed"});
    p.nItemPed = r.S(sec, {"nItemPed"});
    p.nFCI = r.S(sec, {"nFCI"});
    p.nRECOPI = r.S(sec, {"nRECOPI"});
    // Must stay ahead of LerProdutoSubgrupos, which replaces both values when the item has a
    // filled "impostoDevol" section. In the reverse order the zeros of an absent key would wipe
    // them out.
    det.pDevol = r.A(sec, {"pDevol"});
    det.vIPIDevol = r.A(sec, {"vIPIDevol"});
    det.Imposto.vTotTrib = r.A(sec, {"vTotTrib"});
    LerProdutoSubgrupos(r, det, nnn);
    LerImpostos(r, det.Imposto, nnn);
    det.obsCont.xCampo = r.S("obsContItem" + nnn, {"xCampo"});
    det.obsCont.xTexto = r.S("obsContItem" + nnn, {"xTexto"});
    det.obsFisco.xCampo = r.S("obsFiscoItem" + nnn, {"xCampo"});
    det.obsFisco.xTexto = r.S("obsFiscoItem" + nnn, {"xTexto"});
    LerReformaItem(r, det, nnn);
  }
}

// --- Closing groups ------------------------------------------------------------------------

void LerTotais(const Leitura &r, TNFe &nfe) {
  TICMSTot &t = nfe.Total.ICMSTot;
  std::string sec = "Total";
  t.vBC = r.A(sec, {"vBC", "BaseICMS"});
  t.vICMS = r.A(sec, {"vICMS", "ValorICMS"});
  t.vICMSDeson = r.A(sec, {"vICMSDeson"});
  t.vFCP = r.A(sec, {"vFCP", "ValorFCP"});
  t.vICMSUFDest = r.A(sec, {"vICMSUFDest"});
  t.vICMSUFRemet = r.A(sec, {"vICMSUFRemet"});
  t.vFCPUFDest = r.A(sec, {"vFCPUFDest"});
  t.vBCST = r.A(sec, {"vBCST", "BaseICMSSubstituicao"});
  t.vST = r.A(sec, {"vST", "ValorICMSSubstituicao"});
  t.vFCPST = r.A(sec, {"vFCPST", "ValorFCPST"});
  t.vFCPSTRet = r.A(sec, {"vFCPSTRet", "ValorFCPSTRet"});
  t.qBCMono = r.A(sec, {"qBCMono"});
  t.vICMSMono = r.A(sec, {"vICMSMono"});
  t.qBCMonoReten = r.A(sec, {"qBCMonoReten"});
  t.vICMSMonoReten = r.A(sec, {"vICMSMonoReten"});
  t.qBCMonoRet = r.A(sec, {"qBCMonoRet"});
  t.vICMSMonoRet = r.A(sec, {"vICMSMonoRet"});
  t.vProd = r.A(sec, {"vProd", "ValorProduto"});
  t.vFrete = r.A(sec, {"vFrete", "ValorFrete"});
  t.vSeg = r.A(sec, {"vSeg", "ValorSeguro"});
  t.vDesc = r.A(sec, {"vDesc", "ValorDesconto"});
  t.vII = r.A(sec, {"vII", "ValorII"});
  t.vIPI = r.A(sec, {"vIPI", "ValorIPI"});
  t.vIPIDevol = r.A(sec, {"vIPIDevol", "ValorIPIDevol"});
  t.vPIS = r.A(sec, {"vPIS", "ValorPIS"});
  t.vCOFINS = r.A(sec, {"vCOFINS", "ValorCOFINS"});
  t.vOutro = r.A(sec, {"vOutro", "ValorOutrasDespesas"});
  t.vNF = r.A(sec, {"vNF", "ValorNota"});
  t.vTotTrib = r.A(sec, {"vTotTrib"});

  TISSQNtot &s = nfe.Total.ISSQNtot;
  sec = "ISSQNtot";
  s.vServ = r.A(sec, {"vServ", "ValorServicos"});
  s.vBC = r.A(sec, {"vBC", "ValorBaseISS"});
  s.vISS = r.A(sec, {"vISS", "ValorISSQN"});
  s.vPIS = r.A(sec, {"vPIS", "ValorPISISS"});
  s.vCOFINS = r.A(sec, {"vCOFINS", "ValorCONFINSISS"});
  s.dCompet = r.DH(sec, {"dCompet"});
  s.vDeducao = r.A(sec, {"vDeducao"});
  s.vOutro = r.A(sec, {"vOutro"});
  s.vDescIncond = r.A(sec, {"vDescIncond"});
  s.vDescCond = r.A(sec, {"vDescCond"});
  s.vISSRet = r.A(sec, {"vISSRet"});
  s.cRegTrib = Cod(TextoParaRegTribISSQN, r.S(sec, {"cRegTrib"}, "0"));

  TretTrib &rt = nfe.Total.retTrib;
  sec = "retTrib";
  rt.vRetPIS = r.A(sec, {"vRetPIS"});
  rt.vRetCOFINS = r.A(sec, {"vRetCOFINS"});
  rt.vRetCSLL = r.A(sec, {"vRetCSLL"});
  rt.vBCIRRF = r.A(sec, {"vBCIRRF"});
  rt.vIRRF = r.A(sec, {"vIRRF"});
  rt.vBCRetPrev = r.A(sec, {"vBCRetPrev"});
  rt.vRetPrev = r.A(sec, {"vRetPrev"});
}

// Reads carrier, retained ICMS, vehicle, trailers and volumes. The first three share one section,
// so general names such as "Valor" and "Aliquota" there refer to the retained ICMS and "UFPlaca"
// is kept apart from the carrier's "UF".
void LerTransporte(const Leitura &r, TNFe &nfe) {
  TTransp &t = nfe.Transp;
  const std::string sec = r.Existe("Transportador") ? "Transportador" : "transp";
  t.modFrete = Cod(TextoParaModalidadeFrete, r.S(sec, {"modFrete", "FretePorConta"}, "0"));
  t.Transporta.CNPJCPF = r.S(sec, {"CNPJCPF"});
  t.Transporta.xNome = r.S(sec, {"xNome", "NomeRazao"});
  t.Transporta.IE = r.S(sec, {"IE"});
  t.Transporta.xEnder = r.S(sec, {"xEnder", "Endereco"});
  t.Transporta.xMun = r.S(sec, {"xMun", "Cidade"});
  t.Transporta.UF = r.S(sec, {"UF"});
  t.retTransp.vServ = r.A(sec, {"vServ", "ValorServico"});
  t.retTransp.vBCRet = r.A(sec, {"vBCRet", "ValorBase"});
  t.retTransp.pICMSRet = r.A(sec, {"pICMSRet", "Aliquota"});
  t.retTransp.vICMSRet = r.A(sec, {"vICMSRet", "Valor"});
  t.retTransp.CFOP = r.S(sec, {"CFOP"});
  t.retTransp.cMunFG = r.I(sec, {"cMunFG", "CidadeCod"});
  t.veicTransp.placa = r.S(sec, {"Placa"});
  t.veicTransp.UF = r.S(sec, {"UFPlaca"});
  t.veicTransp.RNTC = r.S(sec, {"RNTC"});
  t.vagao = r.S(sec, {"vagao"});
  t.balsa = r.S(sec, {"balsa"});
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = "Reboque" + N3(n);
    const std::string placa = r.S(s, {"placa"}, "FIM");
    if (VazioOuFim(placa)) break;
    TReboqueCollectionItem &e = *t.Reboque.New();
    e.placa = placa;
    e.UF = r.S(s, {"UF"});
    e.RNTC = r.S(s, {"RNTC"});
  }
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = r.Existe("Volume" + N3(n)) ? "Volume" + N3(n) : "vol" + N3(n);
    bool algum = false;
    // No key is mandatory for a volume: one filled value among the six, under either name, makes
    // it count. A section with only "Especie" is read, and the list ends at the first number where
    // all six are empty.
    for (Chaves k : {Chaves{"qVol", "Quantidade"}, Chaves{"esp", "Especie"}, Chaves{"Marca"},
                     Chaves{"nVol", "Numeracao"}, Chaves{"pesoL", "PesoLiquido"}, Chaves{"pesoB", "PesoBruto"}})
      if (!r.S(s, k).empty()) algum = true;
    if (!algum) break;
    TVolCollectionItem &v = *t.Vol.New();
    v.qVol = r.I(s, {"qVol", "Quantidade"});
    v.esp = r.S(s, {"esp", "Especie"});
    v.marca = r.S(s, {"Marca"});
    v.nVol = r.S(s, {"nVol", "Numeracao"});
    v.pesoL = r.A(s, {"pesoL", "PesoLiquido"});
    v.pesoB = r.A(s, {"pesoB", "PesoBruto"});
    for (int j = 1; j <= Limite(3); ++j) {
      // Seals carry the volume number and their own: "lacres001002" is the second seal of volume
      // 1. The "Lacre" form is tried when that section is missing.
      std::string sl = "lacres" + N3(n) + N3(j);
      if (!r.Existe(sl)) sl = "Lacre" + N3(n) + N3(j);
      const std::string lacre = r.S(sl, {"nLacre"}, "FIM");
      if (VazioOuFim(lacre)) break;
      v.Lacres.New()->nLacre = lacre;
    }
  }
}

// Reads the invoice, its instalments, the payments and the intermediary. Invoice and intermediary
// are read without a presence test; instalments and payments are lists that end at the first
// number lacking nDup or tPag.
void LerCobrancaPagamento(const Leitura &r, TNFe &nfe) {
  std::string sec = r.Existe("Fatura") ? "Fatura" : "fat";
  nfe.Cobr.Fat.nFat = r.S(sec, {"nFat", "Numero"});
  nfe.Cobr.Fat.vOrig = r.A(sec, {"vOrig", "ValorOriginal"});
  nfe.Cobr.Fat.vDesc = r.A(sec, {"vDesc", "ValorDesconto"});
  nfe.Cobr.Fat.vLiq = r.A(sec, {"vLiq", "ValorLiquido"});
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = r.Existe("Duplicata" + N3(n)) ? "Duplicata" + N3(n) : "dup" + N3(n);
    const std::string numero = r.S(s, {"nDup", "Numero"}, "FIM");
    if (VazioOuFim(numero)) break;
    TDupCollectionItem &d = *nfe.Cobr.Dup.New();
    d.nDup = numero;
    d.dVenc = r.DH(s, {"dVenc", "DataVencimento"});
    d.vDup = r.A(s, {"vDup", "Valor"});
  }
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = "pag" + N3(n);
    const std::string tPag = r.S(s, {"tPag"}, "FIM");
    if (VazioOuFim(tPag)) break;
    TpagCollectionItem &p = *nfe.pag.New();
    // The text that passed the end test is converted directly. A code the converter does not know
    // still gives an entry, with the converter's fallback as payment form.
    p.tPag = Cod(TextoParaFormaPagamento, tPag);
    p.xPag = r.S(s, {"xPag"});
    p.vPag = r.A(s, {"vPag"});
    p.dPag = r.DH(s, {"dPag"});
    p.CNPJPag = r.S(s, {"CNPJPag"});
    p.UFPag = r.S(s, {"UFPag"});
    p.indPag = Cod(TextoParaIndicadorPagamento, r.S(s, {"indPag"}));
    p.tpIntegra = Cod(TextoParaTpIntegra, r.S(s, {"tpIntegra"}));
    p.CNPJ = r.S(s, {"CNPJ"});
    p.tBand = Cod(TextoParaBandeiraCartao, r.S(s, {"tBand"}));
    p.cAut = r.S(s, {"cAut"});
    p.CNPJReceb = r.S(s, {"CNPJReceb"});
    p.idTermPag = r.S(s, {"idTermPag"});
    const Currency troco = r.A(s, {"vTroco"});
    // Change is stored once for the whole payment list though the key sits in each payment
    // section. The last positive amount wins: with 5 in "pag001" and 0 or no key in "pag002",
    // vTroco remains 5.
    if (troco > Currency()) nfe.pag.vTroco = troco;
  }
  sec = "infIntermed";
  nfe.infIntermed.CNPJ = r.S(sec, {"CNPJ"});
  nfe.infIntermed.idCadIntTran = r.S(sec, {"idCadIntTran"});
}

// Reads the closing groups, from additional information to the agricultural data. Numbered lists
// stop at the first missing key field; single groups are guarded by a filled key or by the
// section's existence where a test is shown, and are otherwise read with defaults.
void LerFechamento(const Leitura &r, TNFe &nfe) {
  TInfAdic &a = nfe.InfAdic;
  std::string sec = r.Existe("DadosAdicionais") ? "DadosAdicionais" : "infAdic";
  a.infAdFisco = r.S(sec, {"infAdFisco", "Fisco"});
  a.infCpl = r.S(sec, {"infCpl", "Complemento"});
  for (int n = 1; n <= Limite(3); ++n) {
    // The alternative name is "InfAdic" with a number, as in "InfAdic001", which is a different
    // section from the unnumbered "infAdic" that holds the general texts.
    const std::string s = r.Existe("obsCont" + N3(n)) ? "obsCont" + N3(n) : "InfAdic" + N3(n);
    const std::string campo = r.S(s, {"xCampo", "Campo"}, "FIM");
    if (VazioOuFim(campo)) break;
    TobsContCollectionItem &o = *a.obsCont.New();
    o.xCampo = campo;
    o.xTexto = r.S(s, {"xTexto", "Texto"});
  }
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = "obsFisco" + N3(n);
    const std::string campo = r.S(s, {"xCampo", "Campo"}, "FIM");
    if (VazioOuFim(campo)) break;
    TobsFiscoCollectionItem &o = *a.obsFisco.New();
    o.xCampo = campo;
    o.xTexto = r.S(s, {"xTexto", "Texto"});
  }
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = "procRef" + N3(n);
    const std::string proc = r.S(s, {"nProc"}, "FIM");
    if (VazioOuFim(proc)) break;
    TprocRefCollectionItem &p = *a.procRef.New();
    p.nProc = proc;
    p.indProc = Cod(TextoParaIndicadorProcesso, r.S(s, {"indProc"}, "0"));
    p.tpAto = Cod(TextoParaTpAto, r.S(s, {"tpAto"}));
  }
  sec = "exporta";
  {
    // The writer writes every key, so an empty "UFembarq" beside a set "UFSaidaPais" is read too.
    const std::string embarque = r.S(sec, {"UFembarq"});
    const std::string saida = r.S(sec, {"UFSaidaPais"}, "FIM");
    // Either state is enough for the group to be read. Only the second key has "FIM" as its
    // default, so the first is tested for empty and the second through VazioOuFim.
    if (!embarque.empty() || !VazioOuFim(saida)) {
      nfe.exporta.UFembarq = r.S(sec, {"UFembarq"});
      nfe.exporta.xLocEmbarq = r.S(sec, {"xLocEmbarq"});
      nfe.exporta.UFSaidaPais = r.S(sec, {"UFSaidaPais"});
      nfe.exporta.xLocExporta = r.S(sec, {"xLocExporta"});
      nfe.exporta.xLocDespacho = r.S(sec, {"xLocDespacho"});
    }
  }
  sec = "compra";
  // One filled key among the three is enough; then all three are written, the missing ones as
  // empty text.
  if (!r.S(sec, {"xNEmp"}).empty() || !r.S(sec, {"xPed"}).empty() || !r.S(sec, {"xCont"}).empty()) {
    nfe.compra.xNEmp = r.S(sec, {"xNEmp"});
    nfe.compra.xPed = r.S(sec, {"xPed"});
    nfe.compra.xCont = r.S(sec, {"xCont"});
  }
  Tcana &c = nfe.cana;
  sec = "cana";
  c.safra = r.S(sec, {"safra"});
  c.ref = r.S(sec, {"ref"});
  c.qTotMes = r.D(sec, {"qTotMes"});
  c.qTotAnt = r.D(sec, {"qTotAnt"});
  c.qTotGer = r.D(sec, {"qTotGer"});
  c.vFor = r.A(sec, {"vFor"});
  c.vTotDed = r.A(sec, {"vTotDed"});
  c.vLiqFor = r.A(sec, {"vLiqFor"});
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = "forDia" + N3(n);
    const std::string dia = r.S(s, {"dia"}, "FIM");
    if (VazioOuFim(dia)) break;
    TForDiaCollectionItem &f = *c.fordia.New();
    // The day is strict: a filled value that is no integer raises the conversion error and ends
    // the whole read, while an unreadable quantity just becomes zero.
    f.dia = StrToIntBR(dia);
    f.qtde = r.A(s, {"qtde"});
  }
  for (int n = 1; n <= Limite(3); ++n) {
    const std::string s = "deduc" + N3(n);
    const std::string ded = r.S(s, {"xDed"}, "FIM");
    if (VazioOuFim(ded)) break;
    TDeducCollectionItem &d = *c.deduc.New();
    d.xDed = ded;
    d.vDed = r.A(s, {"vDed"});
  }
  sec = "infNFeSupl";
  if (r.Existe(sec)) {
    nfe.infNFeSupl.qrCode = r.S(sec, {"qrCode"});
    nfe.infNFeSupl.urlChave = r.S(sec, {"urlChave"});
  }
  sec = "infRespTec";
  if (r.Existe(sec)) {
    nfe.infRespTec.CNPJ = r.S(sec, {"CNPJ"});
    nfe.infRespTec.xContato = r.S(sec, {"xContato"});
    nfe.infRespTec.email = r.S(sec, {"email"});
    nfe.infRespTec.fone = r.S(sec, {"fone"});
  }
  for (int n = 1; n <= Limite(2); ++n) {
    // This list has two-digit numbers, "defensivo01" to "defensivo99"; a section named
    // "defensivo001" is not found.
    const std::string s = "defensivo" + Num(n, 2);
    const std::string rec = r.S(s, {"nReceituario"}, "FIM");
    if (VazioOuFim(rec)) break;
    TdefensivoCollectionItem &d = *nfe.agropecuario.defensivo.New();
    d.nReceituario = rec;
    d.CPFRespTec = r.S(s, {"CPFRespTec"});
  }
  sec = "guiaTransito";
  if (r.Existe(sec)) {
    TguiaTransito &g = nfe.agropecuario.guiaTransito;
    g.UFGuia = r.S(sec, {"UFGuia"});
    g.tpGuia = TextoParaTpGuia(r.S(sec, {"tpGuia"}));
    g.serieGuia = r.S(sec, {"serieGuia"});
    // The guide number is text with "0" as its default, but that applies only to a missing key; an
    // empty value stays empty.
    g.nGuia = r.S(sec, {"nGuia"}, "0");
  }
}

// Reads the document totals of IBS, CBS and the selective tax as given, with no sum over the
// items. Apart from the two blocks with an existence test, missing sections set their fields to
// zero.
void LerReformaTotais(const Leitura &r, TNFe &nfe) {
  TIBSCBSSelTot &t = nfe.IBSCBSSelTot;
  if (r.Existe("IBSCSBSelTot")) {
    t.vBCIBSCBS = r.D("IBSCSBSelTot", {"vBCIBSCBS"});
    t.vTotNF = r.D("IBSCSBSelTot", {"vTotNF"});
  }
  t.gSel.vBCSel = r.D("gSel", {"vBCSel"});
  t.gSel.vImpSel = r.D("gSel", {"vImpSel"});
  t.gIBS.vCresPres = r.D("gIBS", {"vCresPres"});
  t.gIBS.vCredPresCondSus = r.D("gIBS", {"vCredPresCondSus"});
  std::string sec = "gIBSUFTot";
  t.gIBS.gIBSUFTot.vDif = r.D(sec, {"vDif"});
  t.gIBS.gIBSUFTot.vDevTrib = r.D(sec, {"vDevTrib"});
  t.gIBS.gIBSUFTot.vDeson = r.D(sec, {"vDeson"});
  t.gIBS.gIBSUFTot.vIBSUF = r.D(sec, {"vIBSUF"});
  sec = "gIBSMunTot";
  t.gIBS.gIBSMunTot.vDif = r.D(sec, {"vDif"});
  t.gIBS.gIBSMunTot.vDevTrib = r.D(sec, {"vDevTrib"});
  t.gIBS.gIBSMunTot.vDeson = r.D(sec, {"vDeson"});
  t.gIBS.gIBSMunTot.vIBSMun = r.D(sec, {"vIBSMun"});
  // The overall IBS total has no section of its own: it is read from the municipal totals and
  // stored with them.
  t.gIBS.gIBSMunTot.vIBSTot = r.D(sec, {"vIBSTot"});
  // Without an item number this is the document's total section. The item sections carry one, as
  // in "gCBS001", so the two do not collide.
  sec = "gCBS";
  t.gCBS.vCresPres = r.D(sec, {"vCresPres"});
  t.gCBS.vCredPresCondSus = r.D(sec, {"vCredPresCondSus"});
  t.gCBS.vDif = r.D(sec, {"vDif"});
  t.gCBS.vDevTrib = r.D(sec, {"vDevTrib"});
  t.gCBS.vDeson = r.D(sec, {"vDeson"});
  t.gCBS.vCBS = r.D(sec, {"vCBS"});
  if (r.Existe("gMono")) {
    t.gMono.vTotIBSMono = r.D("gMono", {"vTotIBSMono"});
    t.gMono.vTotCBSMono = r.D("gMono", {"vTotCBSMono"});
  }
}

}  // namespace

// Loads the INI and fills NFe group by group. It never returns false: bad input and failed strict
// conversions leave as exceptions, with the groups read so far still in NFe. The lists are
// appended to and nothing is cleared here, so a second call on the same document adds its entries
// to the first ones.
bool TNFeIniReader::LerIni(const std::string &AIniString) {
  const TNFeIniTexto ini = CarregarIni(AIniString);
  // Holds a reference to ini, so ini has to stay a named local that lives until the last group is
  // read.
  const Leitura r(ini);
  // The default version passes through text so that it takes the same path as a value from the
  // INI. A version text that cannot be read as a decimal gives 0, not the default.
  NFe.infNFe.Versao = LerDecimalIni(r.S("infNFe", {"versao"}, VersaoDFParaTexto(VersaoDF))).value_or(0);
  // Has to precede LerEmitente, which fills cMunFG only when this step left it at 0.
  LerIde(r, NFe, Ambiente, tpEmis);
  LerNFref(r, NFe);
  LerEmitente(r, NFe);
  LerAvulsa(r, NFe);
  LerDestinatario(r, NFe);
  LerLocal(r, "Retirada", NFe.Retirada);
  LerLocal(r, "Entrega", NFe.Entrega);
  LerAutXML(r, NFe);
  LerItens(r, NFe);
  LerTotais(r, NFe);
  LerTransporte(r, NFe);
  LerCobrancaPagamento(r, NFe);
  LerFechamento(r, NFe);
  LerReformaTotais(r, NFe);
  return true;
}
