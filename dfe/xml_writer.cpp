// TVUDiXmlWriter's field nodes and Signature node, and the node readers of the tree documents.
#include "dfe/xml_writer.h"

#include <charconv>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/gerador.h"
#include "dfe/leitor.h"

namespace {

// Turns typed field values into XML elements and reads them back into typed values. On the writing
// side AdicionarNo formats the value, checks its length, records alerts and only then builds the
// element; AdicionarNoCNPJCPF fills and checks the digits before passing them through it. An alert
// is only added to ListaDeAlertas and does not stop the element from being built. On the reading
// side ConteudoNo turns a node's trimmed text into the kind asked for, with LerDataXml and LerHora
// throwing on a text they cannot read. Elements come back unattached, so the caller owns them.
const char *const kNenhumValor = "Nenhum valor informado";
const char *const kConteudoInvalido = "Conteúdo inválido";
const std::string kDSig = "http://www.w3.org/2000/09/xmldsig#";
const std::string kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";

// Length in characters, not bytes, because the field limits count characters. UTF-8 continuation
// bytes have the form 10xxxxxx and are skipped: "ação" has 6 bytes and counts 4.
int Comprimento(const std::string &text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

TpcnTipoCampo TipoGerador(TTipoCampoNo t) {
  using N = TTipoCampoNo;
  using G = TpcnTipoCampo;
  switch (t) {
    case N::tcStr: return G::tcStr;
    case N::tcInt: return G::tcInt;
    case N::tcInt64: return G::tcInt64;
    case N::tcDat: return G::tcDat;
    case N::tcDatHor: return G::tcDatHor;
    case N::tcEsp: return G::tcEsp;
    case N::tcDe2: return G::tcDe2;
    case N::tcDe3: return G::tcDe3;
    case N::tcDe4: return G::tcDe4;
    case N::tcDe5: return G::tcDe5;
    case N::tcDe6: return G::tcDe6;
    case N::tcDe7: return G::tcDe7;
    case N::tcDe8: return G::tcDe8;
    case N::tcDe10: return G::tcDe10;
    case N::tcHor: return G::tcHor;
    case N::tcDatCFe: return G::tcDatCFe;
    case N::tcHorCFe: return G::tcHorCFe;
    case N::tcDatVcto: return G::tcDatVcto;
    case N::tcDatHorCFe: return G::tcDatHorCFe;
    case N::tcLogico: return G::tcBoolStr;
    case N::tcStrOrig: return G::tcStrOrig;
    case N::tcNumStr: return G::tcNumStr;
    case N::tcDatEUA: return G::tcDatVcto;  // formatted below, month first
  }
  // Each enumerator is handled above, so only a value outside the enumeration gets here. A new
  // kind needs its own case, or it would be formatted as plain text.
  return G::tcStr;
}

// The -1 marks a kind that is not a decimal; ConteudoNo turns it into an exception.
int Casas(TTipoCampoNo t) {
  using N = TTipoCampoNo;
  switch (t) {
    case N::tcDe2: return 2;
    case N::tcDe3: return 3;
    case N::tcDe4: return 4;
    case N::tcDe5: return 5;
    case N::tcDe6: return 6;
    case N::tcDe7: return 7;
    case N::tcDe8: return 8;
    case N::tcDe10: return 10;
    default: return -1;
  }
}

// pos1 counts from 1, as in LerDataXml's layouts. A range past the end, or a sign, blank or
// separator within it, throws. Num("20240315", 5, 2) gives 3. Callers ask for at most four digits,
// so the int cannot overflow.
int Num(const std::string &t, size_t pos1, size_t len) {
  if (pos1 == 0 || pos1 - 1 + len > t.size()) throw EDFeConvertError("'" + t + "' não é uma data e hora válida");
  int v = 0;
  for (size_t i = pos1 - 1; i < pos1 - 1 + len; ++i) {
    if (t[i] < '0' || t[i] > '9') throw EDFeConvertError("'" + t + "' não é uma data e hora válida");
    v = v * 10 + (t[i] - '0');
  }
  return v;
}

// Matters only for dates with the year last: MDA reads 03/04/2024 as 4 March, while AMD and DMA
// both read it as 3 April.
enum class OrdemData { AMD, DMA, MDA };

// ISO date-times (date with "-" or "/", time after "T" or a blank, "Z" and fractions
// dropped, any offset ignored), eight digits YYYYMMDD, fourteen YYYYMMDDhhnnss, six YYYYMM.
DfeDateTime LerDataXml(std::string t, OrdemData ordem) {
  // A year of zeros means "no date" and gives the default value. It is tested first, since the
  // parsing below would treat it as a real year.
  if (t.find("0000/") != std::string::npos || t.find("/0000") != std::string::npos ||
      t.rfind("0000-", 0) == 0)
    return DfeDateTime{};
  // Dropped before the all-digits test, so that "20240315Z" is still read as eight digits. The
  // time is not shifted to local time.
  if (!t.empty() && (t.back() == 'Z' || t.back() == 'z')) t.pop_back();
  const std::string digits = SomenteDigitosDFe(t);
  if (digits == t) {
    if (t.size() == 8) return DfeDateTime::EncodeChecked(Num(t, 1, 4), Num(t, 5, 2), Num(t, 7, 2));
    if (t.size() == 14)
      return DfeDateTime::EncodeChecked(Num(t, 1, 4), Num(t, 5, 2), Num(t, 7, 2), Num(t, 9, 2), Num(t, 11, 2),
                                        Num(t, 13, 2));
    // A year and month alone stand for the first day: "202403" gives 1 March 2024.
    if (t.size() == 6) return DfeDateTime::EncodeChecked(Num(t, 1, 4), Num(t, 5, 2), 1);
    throw EDFeConvertError("'" + t + "' não é uma data e hora válida");
  }
  int y, m, d;
  size_t resto;
  // The size test comes first because it guards the fixed positions read after it.
  if (t.size() >= 10 && (t[4] == '-' || t[4] == '/')) {
    y = Num(t, 1, 4), m = Num(t, 6, 2), d = Num(t, 9, 2);
    resto = 10;
  } else if (t.size() >= 10 && t[2] == '/' && t[5] == '/') {
    const int a = Num(t, 1, 2), b = Num(t, 4, 2);
    y = Num(t, 7, 4);
    d = ordem == OrdemData::MDA ? b : a;
    m = ordem == OrdemData::MDA ? a : b;
    resto = 10;
  } else {
    throw EDFeConvertError("'" + t + "' não é uma data e hora válida");
  }
  int h = 0, n = 0, s = 0;
  // Hours and minutes must both be there, or the time stays midnight. With resto 10,
  // "2024-03-15T14:30:05-03:00" reads the hour at position 12, the minute at 15 and the second at
  // 18; the offset after them is left unread.
  if (t.size() > resto + 5 && (t[resto] == 'T' || t[resto] == ' ')) {
    h = Num(t, resto + 2, 2);
    n = Num(t, resto + 5, 2);
    if (t.size() >= resto + 9 && t[resto + 6] == ':') s = Num(t, resto + 8, 2);
  }
  return DfeDateTime::EncodeChecked(y, m, d, h, n, s);
}

// ph, pn and ps are 1-based positions, so one reader serves both layouts: 1, 4, 7 for "14:30:05"
// and 1, 3, 5 for "143005".
DfeDateTime LerHora(const std::string &t, size_t ph, size_t pn, size_t ps) {
  int s = 0;
  // Seconds are optional: "14:30" has none at position 7 and counts as 14:30:00. Hours and minutes
  // get no such tolerance.
  try {
    s = Num(t, ps, 2);
  } catch (const EDFeConvertError &) {
    s = 0;
  }
  const int h = Num(t, ph, 2), n = Num(t, pn, 2);
  if (h > 23 || n > 59 || s > 59) throw EDFeConvertError("'" + t + "' não é uma hora válida");
  // 30/12/1899 is day zero of OLE dates, the usual day part for a value that is only a time.
  return DfeDateTime::Encode(1899, 12, 30, h, n, s);
}

}  // namespace

bool IgualSemCaixaXml(const std::string &a, const std::string &b) {
  return IguaisSemCaixaDFe(a, b);
}

TVUDiXmlWriter::TVUDiXmlWriter() : document_(std::make_unique<TVUDiXmlDocument>()) {
  document_->SaveOptions = VUDiXmlSave::NoDeclaration | VUDiXmlSave::NoEmptyTags;
}

// The options cannot be made in the constructor: CriarOpcoes is pure virtual and the subclass does
// not exist yet at that point.
TVUDiXmlWriterOptions &TVUDiXmlWriter::Opcoes() {
  if (!opcoes_) opcoes_ = CriarOpcoes();
  return *opcoes_;
}

// With PrefixoPadrao "ns", the tag "CNPJ" becomes "ns:CNPJ". AdicionarNoSignature goes straight to
// the document, so its elements do not get this prefix.
std::unique_ptr<TVUDiXmlNode> TVUDiXmlWriter::CriarElemento(const std::string &AName, const std::string &ANamespace,
                                                            const std::string &APrefix) {
  const std::string name = PrefixoPadrao.empty() ? AName : PrefixoPadrao + ":" + AName;
  return document_->CreateElement(name, ANamespace, APrefix);
}

// The order matters: alerts are recorded before the early returns, so a run with SomenteValidar
// collects them all without building elements. A negative ocorrencias leaves before that and
// records nothing.
std::unique_ptr<TVUDiXmlNode> TVUDiXmlWriter::AdicionarNo(TTipoCampoNo Tipo, const std::string &ID,
                                                          const std::string &TAG, int16_t min, int16_t max,
                                                          int16_t ocorrencias, const DfeValue &valor,
                                                          const std::string &Descricao, bool ParseTextoXML,
                                                          const std::string &Atributo) {
  if (ocorrencias < 0) return nullptr;
  const std::string id = TrimDFe(ID), tag = TrimDFe(TAG), atributo = TrimDFe(Atributo);
  TVUDiXmlWriterOptions &opcoes = Opcoes();
  int minimo = min, maximo = max;
  bool vazio = false, invalido = false;
  std::string texto = FormatarCampoDFe(TipoGerador(Tipo), valor, ocorrencias, minimo, maximo, opcoes.DecimalChar,
                                       opcoes.SuprimirDecimais, vazio, invalido);
  // The formatted text has the day first; its first two groups are swapped, so "15/03/2024"
  // becomes "03/15/2024".
  if (Tipo == TTipoCampoNo::tcDatEUA && texto.size() == 10) texto = texto.substr(3, 3) + texto.substr(0, 3) + texto.substr(6);
  if (invalido) RegistrarAlerta(id, tag, kConteudoInvalido, Descricao);

  std::string mensagem;
  const int tamanho = Comprimento(texto);
  // A missing required value is reported as such and not as too short. The short-text alert also
  // skips a single character: with a minimum of 2, "A" raises none.
  if (ocorrencias == 1 && vazio && minimo > 0) mensagem = kNenhumValor;
  else if (tamanho < minimo && tamanho > 1) mensagem = "Tamanho menor que o mínimo permitido";
  if (tamanho > maximo) mensagem = "Tamanho maior que o máximo permitido";
  if (!mensagem.empty() && mensagem != kNenhumValor && !vazio) mensagem += " [" + valor.AsString() + "]";
  // Called even when there is no message, since RegistrarAlerta drops a blank one.
  RegistrarAlerta(id, tag, mensagem, Descricao);

  if (opcoes.SomenteValidar) return nullptr;
  // An empty field with exactly one occurrence still yields an empty element, without content or
  // attribute; with another count it yields none.
  if (vazio && ocorrencias != 1) return nullptr;
  auto no = CriarElemento(tag);
  if (vazio) return no;
  no->SetContent(ParseTextoXML ? FiltrarTextoXml(texto, opcoes) : texto);
  if (!atributo.empty()) {
    // Split at the first "=", so "a=b=c" gives attribute a with value "b=c". Without "=" the whole
    // text is the name and the value is empty.
    const size_t eq = atributo.find('=');
    no->SetAttribute(TrimDFe(atributo.substr(0, eq)), eq == std::string::npos ? "" : TrimDFe(atributo.substr(eq + 1)));
  }
  return no;
}

// The digit count picks the element: 1 to 11 digits make a CPF, none or more than 11 a CNPJ. With
// filling on, "123" becomes the CPF 00000000123.
std::unique_ptr<TVUDiXmlNode> TVUDiXmlWriter::AdicionarNoCNPJCPF(const std::string &ID1, const std::string &ID2,
                                                                 const std::string &CNPJCPF, bool obrigatorio,
                                                                 bool PreencheZeros) {
  std::string digitos = SomenteDigitosDFe(TrimDFe(CNPJCPF));
  size_t l = digitos.size();
  const int16_t ocorrencias = obrigatorio ? 1 : 0;
  std::unique_ptr<TVUDiXmlNode> no;
  if (l == 0 || l > 11) {
    // The zeros written for a required empty value are the writer's own filling, not a number to check.
    const bool preenchidoDoVazio = l == 0;
    // Twelve digits get two zeros in front, and more than fourteen are cut to the first fourteen.
    // An optional empty value is not filled, so AdicionarNo returns no element for it.
    if (PreencheZeros && l != 14 && (obrigatorio || l > 0)) {
      if (l < 14) digitos.insert(0, 14 - l, '0');
      digitos = digitos.substr(0, 14);
      l = 14;
    }
    no = AdicionarNo(TTipoCampoNo::tcStr, ID1, "CNPJ", 0, 14, ocorrencias, digitos);
    if (l > 0 && !preenchidoDoVazio && !ConferirCNPJ(digitos)) RegistrarAlerta(ID1, "CNPJ", kConteudoInvalido, "CNPJ");
  } else {
    if (PreencheZeros && l != 11) {
      digitos.insert(0, 11 - l, '0');
      l = 11;
    }
    no = AdicionarNo(TTipoCampoNo::tcStr, ID2, "CPF", 0, 11, ocorrencias, digitos);
    if (!ConferirCPF(digitos)) RegistrarAlerta(ID2, "CPF", kConteudoInvalido, "CPF");
  }
  // Filling brings any non-zero length to 11 or 14, so this fires only when PreencheZeros is off.
  if (l != 0 && l != 11 && l != 14) RegistrarAlerta(ID1 + "-" + ID2, "CNPJ-CPF", kConteudoInvalido, "CNPJ/CPF");
  return no;
}

void TVUDiXmlWriter::RegistrarAlerta(const std::string &ID, const std::string &TAG, const std::string &Alerta,
                                     const std::string &Descricao) {
  // ListaDeAlertas grows with each call; nothing here empties it between documents.
  if (TrimDFe(Alerta).empty()) return;
  std::string linha = Opcoes().FormatoAlerta;
  linha = TrocarTextoDFe(linha, "%TAG%", TAG);
  linha = TrocarTextoDFe(linha, "%ID%", ID);
  linha = TrocarTextoDFe(linha, "%MSG%", Alerta);
  linha = TrocarTextoDFe(linha, "%DESCRICAO%", TrimDFe(Descricao));
  ListaDeAlertas.push_back(linha);
}

// Only lays out values already computed: nothing is digested or signed here. The children follow
// the order the XML signature schema fixes, so they cannot be rearranged.
std::unique_ptr<TVUDiXmlNode> TVUDiXmlWriter::AdicionarNoSignature(const TSignature &Signature) {
  auto signature = document_->CreateElement("Signature", kDSig);
  TVUDiXmlNode *info = signature->AddChild("SignedInfo");
  info->AddChild("CanonicalizationMethod")->SetAttribute("Algorithm", kC14N);
  info->AddChild("SignatureMethod")->SetAttribute("Algorithm", kDSig + "rsa-sha1");
  TVUDiXmlNode *reference = info->AddChild("Reference");
  reference->SetAttribute("URI", Signature.URI);
  TVUDiXmlNode *transforms = reference->AddChild("Transforms");
  transforms->AddChild("Transform")->SetAttribute("Algorithm", kDSig + "enveloped-signature");
  transforms->AddChild("Transform")->SetAttribute("Algorithm", kC14N);
  reference->AddChild("DigestMethod")->SetAttribute("Algorithm", kDSig + "sha1");
  reference->AddChild("DigestValue")->SetContent(Signature.DigestValue);
  signature->AddChild("SignatureValue")->SetContent(Signature.SignatureValue);
  signature->AddChild("KeyInfo")->AddChild("X509Data")->AddChild("X509Certificate")->SetContent(Signature.X509Certificate);
  return signature;
}

DfeValue ConteudoNo(const TVUDiXmlNode *node, TTipoCampoNo Tipo) {
  using N = TTipoCampoNo;
  const std::string c = node ? TrimDFe(node->Content()) : std::string();
  const bool floatIsInt = node && node->FloatIsIntString;
  switch (Tipo) {
    case N::tcStr:
    case N::tcEsp:
    case N::tcStrOrig:
    case N::tcNumStr:
      return c;
    case N::tcInt:
    case N::tcInt64: {
      // Non-digits are dropped before conversion, so "1.234" reads as 1234. No digits or an
      // overflow gives 0: "3000000000" is 0 as tcInt but kept as tcInt64.
      const std::string d = SomenteDigitosDFe(c);
      int64_t v = 0;
      auto res = std::from_chars(d.data(), d.data() + d.size(), v);
      if (d.empty() || res.ec != std::errc() || (Tipo == N::tcInt && v > INT32_MAX)) return int64_t{0};
      return v;
    }
    case N::tcHor:
      return c.empty() ? DfeDateTime{} : LerHora(c, 1, 4, 7);
    case N::tcHorCFe:
      return c.empty() ? DfeDateTime{} : LerHora(c, 1, 3, 5);
    case N::tcDatVcto:
      return c.empty() ? DfeDateTime{} : LerDataXml(c, OrdemData::DMA);
    case N::tcDatEUA:
      return c.empty() ? DfeDateTime{} : LerDataXml(c, OrdemData::MDA);
    case N::tcDat:
    case N::tcDatHor:
    case N::tcDatCFe:
    case N::tcDatHorCFe:
      return c.empty() ? DfeDateTime{} : LerDataXml(c, OrdemData::AMD);
    case N::tcLogico:
      return c.empty() ? false : NormalizarTextoLogico(c) == "True";
    default: {
      const int casas = Casas(Tipo);
      // The decimal kinds are the only ones left at this point, so a negative count means a value
      // outside the enumeration.
      if (casas < 0) throw Exception("Node <" + (node ? node->Name() : std::string()) + "> com conteúdo inválido. " + c);
      return c.empty() ? 0.0 : LerDecimalDFe(c, casas, floatIsInt);
    }
  }
}

std::string ConteudoAtributo(const TVUDiXmlAttribute *attribute) {
  return attribute ? TrimDFe(attribute->Content()) : std::string();
}

std::string ConteudoCNPJCPF(TVUDiXmlNode *node) {
  if (!node) return "";
  std::string r = ConteudoNo(node->Childrens().Find("CNPJ"), TTipoCampoNo::tcStr).AsString();
  // The CPF is looked up only when the CNPJ is absent or empty.
  if (r.empty()) r = ConteudoNo(node->Childrens().Find("CPF"), TTipoCampoNo::tcStr).AsString();
  return r;
}

// Elements are found whatever their namespace. A null node leaves Signature untouched, and without
// a Reference the URI and digest keep their old values, while SignatureValue is overwritten even
// when its element is absent.
void LerNoSignature(TVUDiXmlNode *node, TSignature &Signature) {
  if (!node) return;
  TVUDiXmlNode *info = node->Childrens().FindAnyNs("SignedInfo");
  TVUDiXmlNode *reference = info ? info->Childrens().FindAnyNs("Reference") : nullptr;
  if (reference) {
    Signature.URI = ConteudoAtributo(reference->Attributes().GetItem("URI"));
    Signature.DigestValue = TrimDFe(ConteudoNo(reference->Childrens().FindAnyNs("DigestValue"), TTipoCampoNo::tcStr).AsString());
  }
  Signature.SignatureValue = ConteudoNo(node->Childrens().FindAnyNs("SignatureValue"), TTipoCampoNo::tcStr).AsString();
  TVUDiXmlNode *keyInfo = node->Childrens().FindAnyNs("KeyInfo");
  TVUDiXmlNode *x509Data = keyInfo ? keyInfo->Childrens().FindAnyNs("X509Data") : nullptr;
  if (x509Data)
    Signature.X509Certificate = ConteudoNo(x509Data->Childrens().FindAnyNs("X509Certificate"), TTipoCampoNo::tcStr).AsString();
}

std::string TipoAmbienteXmlParaTexto(TVUDiTipoAmbiente t) { return t == TVUDiTipoAmbiente::taProducao ? "1" : "2"; }

TVUDiTipoAmbiente TextoParaTipoAmbienteXml(bool &ok, const std::string &s) {
  // An unknown text returns the first value, taProducao, with ok false, so the caller must test ok
  // before using the result.
  return TextoParaValorXml(ok, s, {"1", "2"}, std::vector<TVUDiTipoAmbiente>{TVUDiTipoAmbiente::taProducao, TVUDiTipoAmbiente::taHomologacao});
}

std::string FiltrarTextoXml(const std::string &texto, const TVUDiXmlWriterOptions &opcoes) {
  std::string out = texto;
  if (opcoes.RetirarAcentos) out = RetirarAcentosDFe(out);
  if (opcoes.RetirarEspacos) out = ReduzirEspacosDFe(out);
  // Breaks are replaced after the blanks are reduced, and the trim comes last so that it also
  // covers what the replacement leaves at the ends.
  out = TrocarQuebrasDeLinhaDFe(out, opcoes.QuebraLinha);
  return TrimDFe(out);
}

std::string NormalizarTextoLogico(const std::string &texto) {
  // Gives one fixed spelling, which ConteudoNo compares with "True"; a text other than "true" in
  // some letter case counts as false.
  return MinusculasAsciiDFe(texto) == "true" ? "True" : "False";
}
