// The Signature block written through the tag generator, the empty template, URI lookup and namespace embedding.
#include "dfe/signature.h"

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"

namespace {

// Writes XML-DSig Signature blocks in two ways: from four ready values through TGerador, or as a
// text template whose digest, signature and certificate are left empty. Both name inclusive C14N
// and the enveloped-signature transform; GerarXML names RSA-SHA1, while the template can also name
// SHA-256 or SHA-512. The other functions search the XML as plain text, without a parser: they
// find the Id a Reference points to, tell whether a signature stands there, and cut one element
// out under a namespace. No digest or signature is computed here.
const std::string kDSig = "http://www.w3.org/2000/09/xmldsig#";
const std::string kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
const std::string kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
const std::string kRsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
const std::string kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";

}  // namespace

void TSignature::Clear() {
  URI.clear();
  DigestValue.clear();
  SignatureValue.clear();
  X509Certificate.clear();
}

// Gerador is not copied: the target keeps its own options and any block it already wrote.
void TSignature::Assign(const TSignature &Source) {
  URI = Source.URI;
  DigestValue = Source.DigestValue;
  SignatureValue = Source.SignatureValue;
  X509Certificate = Source.X509Certificate;
}

bool TSignature::GerarXML() {
  // Every block starts from a new generator with the caller's options: its level path keeps the
  // attribute-bearing tags, which no closing tag removes, and would grow with every note signed.
  TGerador novo;
  novo.Opcoes = Gerador.Opcoes;
  novo.Prefixo = Gerador.Prefixo;
  Gerador = novo;
  TGerador &g = Gerador;
  g.Opcoes.TagVaziaNoFormatoResumido = false;
  g.FIgnorarTagIdentacao = "|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n|"
                           "/Transforms|/Reference|";
  g.wGrupo("Signature xmlns=\"" + kDSig + "\"", "XS01");
  g.wGrupo("SignedInfo", "XS02");
  g.wGrupo("CanonicalizationMethod Algorithm=\"" + kC14N + "\"/", "XS03");
  g.wGrupo("SignatureMethod Algorithm=\"" + kRsaSha1 + "\"/", "XS05");
  // URI goes in as stored, so the "#" before an Id must already be part of it;
  // MontarElementoSignature adds it by itself.
  g.wGrupo("Reference URI=\"" + URI + "\"", "XS07");
  g.wGrupo("Transforms", "XS10");
  g.wGrupo("Transform Algorithm=\"" + kEnveloped + "\"/", "SX12");
  g.wGrupo("Transform Algorithm=\"" + kC14N + "\"/", "SX12");
  g.wGrupo("/Transforms");
  g.wGrupo("DigestMethod Algorithm=\"" + kSha1 + "\"/", "XS15");
  g.wCampo(TpcnTipoCampo::tcStr, "XS17", "DigestValue", 0, 999, 1, DigestValue, "Digest Value", false);
  g.wGrupo("/Reference");
  g.wGrupo("/SignedInfo");
  g.wCampo(TpcnTipoCampo::tcStr, "XS18", "SignatureValue", 0, 999, 1, SignatureValue, "Signature Value", false);
  g.wGrupo("KeyInfo", "XS19");
  g.wGrupo("X509Data", "XS20");
  g.wCampo(TpcnTipoCampo::tcStr, "XS21", "X509Certificate", 0, 999, 1, X509Certificate, "X509 Certificate", false);
  g.wGrupo("/X509Data");
  g.wGrupo("/KeyInfo");
  g.wGrupo("/Signature");
  return g.ListaDeAlertas.empty();
}

// IdSignature and IdSignatureValue are pasted straight after the tag name, so each must be empty
// or a whole attribute with its leading space, such as ' Id="S1"'.
std::string MontarElementoSignature(const std::string &Id, bool ComX509Data, const std::string &IdSignature,
                                    const std::string &IdSignatureValue, TDigestAssinatura Digest) {
  std::string metodo = kRsaSha1, digest = kSha1;
  if (Digest == TDigestAssinatura::daSHA256) {
    metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
    digest = "http://www.w3.org/2001/04/xmlenc#sha256";
  } else if (Digest == TDigestAssinatura::daSHA512) {
    metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
    digest = "http://www.w3.org/2001/04/xmlenc#sha512";
  }
  // An empty Id yields an empty URI, which in XML-DSig means the whole document; "NFe1" yields
  // "#NFe1".
  const std::string uri = Id.empty() ? "" : "#" + Id;
  std::string t = "<Signature xmlns=\"" + kDSig + "\"" + IdSignature + ">";
  t += "<SignedInfo>";
  t += "<CanonicalizationMethod Algorithm=\"" + kC14N + "\" />";
  t += "<SignatureMethod Algorithm=\"" + metodo + "\" />";
  t += "<Reference URI=\"" + uri + "\">";
  t += "<Transforms>";
  t += "<Transform Algorithm=\"" + kEnveloped + "\" />";
  t += "<Transform Algorithm=\"" + kC14N + "\" />";
  t += "</Transforms>";
  t += "<DigestMethod Algorithm=\"" + digest + "\" />";
  t += "<DigestValue></DigestValue>";
  t += "</Reference>";
  t += "</SignedInfo>";
  t += "<SignatureValue" + IdSignatureValue + "></SignatureValue>";
  t += "<KeyInfo>";
  if (ComX509Data) t += "<X509Data><X509Certificate></X509Certificate></X509Data>";
  t += "</KeyInfo>";
  t += "</Signature>";
  return t;
}

// An absent element or attribute gives an empty string, but an attribute without both quotes
// raises. The search runs on from the start of docElement, so an Id on one of its children is
// found too.
std::string LocalizarURI(const std::string &ConteudoXML, const std::string &docElement, const std::string &IdAttr) {
  const std::string atributo = (IdAttr.empty() ? std::string("Id") : IdAttr) + "=";
  size_t inicio = 0;
  if (!docElement.empty()) {
    inicio = ConteudoXML.find("<" + docElement);
    if (inicio == std::string::npos) return "";
  }
  const size_t a = ConteudoXML.find(atributo, inicio);
  if (a == std::string::npos) return "";
  // a + 2 is the "=" of "Id="; with a longer attribute name it still lies before the opening
  // quote.
  const size_t q1 = ConteudoXML.find('"', a + 2);
  if (q1 == std::string::npos) throw EVUDiDFeException("Não encontrei inicio do URI: aspas inicial");
  const size_t q2 = ConteudoXML.find('"', q1 + 1);
  if (q2 == std::string::npos) throw EVUDiDFeException("Não encontrei inicio do URI: aspas final");
  return ConteudoXML.substr(q1 + 1, q2 - q1 - 1);
}

bool ContemAssinatura(const std::string &ConteudoXML) {
  // Looked for from the end, where a signature stands.
  return ProcurarUltimoDFe(ConteudoXML, "<signature", true) != std::string::npos;
}

// The result is empty when the element is missing or has no closing tag, so callers must test for
// that before using it.
std::string EmbutirNameSpace(const std::string &ConteudoXML, const std::string &Elemento,
                             const std::string &NameSpace) {
  std::string declaracao;
  if (size_t a = ConteudoXML.find("<?"); a != std::string::npos) {
    size_t b = ConteudoXML.find("?>", a);
    if (b != std::string::npos) declaracao = ConteudoXML.substr(a, b + 2 - a);
  }
  std::string resultado;
  const std::string fim = "</" + Elemento + ">";
  // An element whose first attribute is already a namespace is copied as it stands, and NameSpace
  // is not used.
  if (size_t p = ConteudoXML.find("<" + Elemento + " xmlns"); p != std::string::npos) {
    size_t f = ProcurarTextoDFe(ConteudoXML, fim, p);
    // Built behind the declaration at once: the document is copied one time.
    if (f != std::string::npos) {
      resultado.reserve(declaracao.size() + f + fim.size() - p);
      resultado.append(declaracao).append(ConteudoXML, p, f + fim.size() - p);
      return resultado;
    }
  } else {
    // The first element of that name, whatever its letter case or prefix.
    const std::string lower = MinusculasAsciiDFe(ConteudoXML), nome = MinusculasAsciiDFe(Elemento);
    // Positions found in lower are used on ConteudoXML too, so the lower-casing must not change
    // the byte count.
    for (size_t p = lower.find('<'); p != std::string::npos; p = lower.find('<', p + 1)) {
      size_t n = p + 1;
      size_t colon = lower.find(':', n), end = lower.find_first_of(" >/", n);
      // A colon before the end of the tag name marks a prefix: in "ns2:nfe" the name starts after
      // it, and "ns2:" is needed again for the closing tag. A later colon, as in an attribute
      // value, does not count.
      if (colon != std::string::npos && end != std::string::npos && colon < end) n = colon + 1;
      if (lower.compare(n, nome.size(), nome) != 0) continue;
      // The next character must end the name, or "nfe" would also match "nfeproc".
      const char after = n + nome.size() < lower.size() ? lower[n + nome.size()] : '\0';
      if (after != '>' && after != ' ' && after != '/' && after != '\t' && after != '\r' && after != '\n') continue;
      const size_t gt = lower.find('>', n);
      if (gt == std::string::npos || lower[gt - 1] == '/') break;
      const std::string prefixo = lower.substr(p + 1, n - p - 1);
      const size_t close = lower.find("</" + prefixo + nome + ">", gt);
      if (close == std::string::npos) break;
      const std::string conteudo = ConteudoXML.substr(gt + 1, close - gt - 1);
      // Rebuilt with the spelling of Elemento and xmlns alone: the prefix and other attributes of
      // the opening tag are dropped. Empty content leaves the result empty.
      if (!conteudo.empty())
        resultado = "<" + Elemento + " xmlns=\"" + NameSpace + "\">" + conteudo + "</" + Elemento + ">";
      break;
    }
  }
  return resultado.empty() ? "" : declaracao + resultado;
}
