// The signature plug-in base: refusals, template, URI lookup, clean-up of signed output.
#include "dfe/xml_sign_class.h"

#include <algorithm>
#include <cctype>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/signature.h"
#include "dfe/ssl.h"

namespace {

// Shared string-level steps of XML signing, done by searching the text and not by parsing it. The
// signing and checking operations throw by default, so a descendant has to override those it
// supports. InserirModeloAssinatura puts the template from ModeloAssinatura into the document, and
// after a signer has filled it NormalizarXMLAssinado cleans up the saved text. ModeloAssinatura
// and DigestDoModelo must keep the same digest fallback, since one names the algorithm and the
// other picks the one used for the values.
std::string Minusculas(std::string s) {
  // The lambda takes an unsigned char because std::tolower is undefined for negative values, which
  // bytes above 127 become where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// ClassName is virtual, so the message names the concrete descendant that lacks the operation.
std::string TDFeSSLXmlSignClass::Assinar(const std::string &, const std::string &, const std::string &, const std::string &,
                                         const std::string &, const std::string &, const std::string &, const std::string &) {
  throw EVUDiDFeException(ClassName() + ".Assinar, não implementado");
}

// The message is cleared before the throw, so a caller that catches the exception doesn't read
// text left by an earlier call.
bool TDFeSSLXmlSignClass::Validar(const std::string &, const std::string &, std::string &MsgErro) {
  MsgErro.clear();
  throw EVUDiDFeException("\"Validar\" não suportado em: " + ClassName());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string &, std::string &MsgErro, const std::string &,
                                              const std::string &, const std::string &, const std::string &,
                                              const std::string &) {
  MsgErro.clear();
  throw EVUDiDFeException("\"ValidarAssinatura\" não suportado em: " + ClassName());
}

// The conditional binds last, so both comparisons together form its test. Signers pass the result
// to the hash calls so that the values match the algorithm the template names.
TSSLDgst TDFeSSLXmlSignClass::DigestDoModelo(TSSLDgst Digest) {
  return Digest == TSSLDgst::dgstSHA256 || Digest == TSSLDgst::dgstSHA512 ? Digest : TSSLDgst::dgstSHA1;
}

// Starts from SHA-1 and changes it for two digests only. Another digest would need a line here, in
// DigestDoModelo and in LerAlgoritmoAssinatura, or signing and verifying would disagree.
std::string TDFeSSLXmlSignClass::ModeloAssinatura(const std::string &URI, bool ComX509, const std::string &IdSignature,
                                                  const std::string &IdSignatureValue, TSSLDgst Digest) {
  TDigestAssinatura d = TDigestAssinatura::daSHA1;
  if (Digest == TSSLDgst::dgstSHA256) d = TDigestAssinatura::daSHA256;
  if (Digest == TSSLDgst::dgstSHA512) d = TDigestAssinatura::daSHA512;
  return MontarElementoSignature(URI, ComX509, IdSignature, IdSignatureValue, d);
}

// Reads the digest from the first SignatureMethod in the text, not from DigestMethod. A value
// ending in "xmldsig-more#rsa-sha256" leaves "rsa-sha256" in nome and returns dgstSHA256.
TSSLDgst TDFeSSLXmlSignClass::LerAlgoritmoAssinatura(const std::string &ConteudoXML) {
  std::string nome;
  bool achou = false;
  auto sm = ConteudoXML.find("SignatureMethod");
  if (sm != std::string::npos) {
    auto alg = ConteudoXML.find("Algorithm=\"", sm);
    auto fimTag = ConteudoXML.find('>', sm);
    // The attribute must start before the tag closes; otherwise a SignatureMethod without
    // Algorithm would pick up the one of a later tag. With no closing bracket fimTag is npos, and
    // an attribute that was found passes.
    if (alg != std::string::npos && alg < fimTag) {
      // 11 is the length of the searched text, Algorithm with its equals sign and opening quote.
      auto v = alg + 11;
      auto fim = ConteudoXML.find('"', v);
      std::string valor = ConteudoXML.substr(v, fim == std::string::npos ? std::string::npos : fim - v);
      for (const char *ns : {"xmldsig-more#", "xmldsig#"}) {
        auto p = valor.find(ns);
        if (p != std::string::npos) {
          nome = Minusculas(valor.substr(p + std::string(ns).size()));
          achou = true;
          break;
        }
      }
    }
  }
  // achou separates a missing algorithm from an empty name: a value ending right after the "#"
  // gets past this line and is refused by the last throw.
  if (!achou) throw EVUDiDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (nome == "rsa-sha1") return TSSLDgst::dgstSHA1;
  if (nome == "rsa-sha256") return TSSLDgst::dgstSHA256;
  if (nome == "rsa-sha512") return TSSLDgst::dgstSHA512;
  throw EVUDiDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

bool TDFeSSLXmlSignClass::DeclaraUTF8(const std::string &xml) {
  // A usual declaration with version 1.0 and UTF-8 takes 38 characters, so it fits in the 50
  // examined. Lower case makes "UTF-8" and "utf-8" equal, and a shorter or empty text is simply
  // taken whole.
  std::string head = Minusculas(xml.substr(0, 50));
  auto enc = head.find("encoding");
  return enc != std::string::npos && head.find("utf-8", enc) != std::string::npos;
}

// Cuts from the first opening mark through its closing mark and keeps any text in front. If either
// mark is missing the text comes back unchanged.
std::string TDFeSSLXmlSignClass::RemoverDeclaracao(const std::string &xml) {
  auto b = xml.find("<?");
  if (b == std::string::npos) return xml;
  auto e = xml.find("?>", b);
  if (e == std::string::npos) return xml;
  return xml.substr(0, b) + xml.substr(e + 2);
}

// Only the label changes: the bytes are not converted, so the text must already be UTF-8.
std::string TDFeSSLXmlSignClass::ComDeclaracaoUTF8(const std::string &xml) {
  if (DeclaraUTF8(xml)) return xml;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + RemoverDeclaracao(xml);
}

namespace {

// The prolog (between the declaration and the root start tag) and what follows the root lose their line
// breaks in place; the root stays as it is.
void TirarQuebrasForaDaRaiz(std::string &xml) {
  std::size_t rootStart = 0;
  while (true) {
    rootStart = xml.find('<', rootStart);
    if (rootStart == std::string::npos || rootStart + 1 >= xml.size()) return;
    char c = xml[rootStart + 1];
    // Declarations, processing instructions, comments and DOCTYPE start with "?" or "!" after the
    // bracket, so the first other character marks the root. If none is found the text stays
    // untouched.
    if (c != '?' && c != '!') break;
    auto close = xml.find('>', rootStart);
    if (close == std::string::npos) return;
    rootStart = close + 1;
  }
  std::size_t last = xml.find_last_of('>');
  // When no closing bracket follows the root start, the last character counts as the end and the
  // tail to be cleaned is empty.
  if (last == std::string::npos || last < rootStart) last = xml.size() - 1;
  auto quebra = [](char c) { return c == '\r' || c == '\n'; };
  // The tail goes first because erasing in the prolog would shift the position in last. The
  // iterators for the prolog are taken only after this erase, which may invalidate older ones.
  xml.erase(std::remove_if(xml.begin() + static_cast<std::ptrdiff_t>(last + 1), xml.end(), quebra), xml.end());
  const auto inicio = xml.begin(), raiz = inicio + static_cast<std::ptrdiff_t>(rootStart);
  xml.erase(std::remove_if(inicio, raiz, quebra), raiz);
}

}  // namespace

std::string TDFeSSLXmlSignClass::RemoverQuebrasForaDaRaiz(const std::string &xml) {
  std::string out = xml;
  TirarQuebrasForaDaRaiz(out);
  return out;
}

std::string TDFeSSLXmlSignClass::InserirModeloAssinatura(const std::string &ConteudoXML, bool ComX509,
                                                         const std::string &docElement, const std::string &IdSignature,
                                                         const std::string &IdAttr, const std::string &IdSignatureValue) {
  std::string uri = LocalizarURI(ConteudoXML, docElement, IdAttr);
  std::string fim = "</" + docElement + ">";
  // Searching from the end finds the outermost closing tag when elements of the same name are
  // nested, so the signature becomes the last child of that element.
  auto p = ConteudoXML.rfind(fim);
  if (p == std::string::npos) throw EVUDiDFeException("Não encontrei final do elemento: " + fim);
  return ConteudoXML.substr(0, p) + ModeloAssinatura(uri, ComX509, IdSignature, IdSignatureValue, FpDFeSSL->SSLDgst()) +
         ConteudoXML.substr(p);
}

std::string TDFeSSLXmlSignClass::NormalizarXMLAssinado(const std::string &ConteudoXML, const std::string &CertificadoBase64) {
  std::string xml = DeclaraUTF8(ConteudoXML) ? ConteudoXML : RemoverDeclaracao(ConteudoXML);
  // The documents reach the signers without line breaks, so only those the library wrote around the root go.
  TirarQuebrasForaDaRaiz(xml);
  // The exact tag is tried first, then the open form that also matches a tag with attributes. The
  // edits below start at this position, so they leave the text in front of it alone and sv stays
  // valid while the text behind it changes length.
  auto sv = ProcurarUltimoDFe(xml, "<SignatureValue>");
  if (sv == std::string::npos) sv = ProcurarUltimoDFe(xml, "<SignatureValue");
  if (sv == std::string::npos) return xml;
  if (!CertificadoBase64.empty()) {
    auto replaceBetween = [&](const std::string &open, const std::string &close, const std::string &content) {
      auto a = xml.find(open, sv);
      auto b = xml.rfind(close);
      // The order check keeps the length passed to replace from going below zero; false tells the
      // caller to try the wider element.
      if (a == std::string::npos || b == std::string::npos || b < a) return false;
      xml.replace(a + open.size(), b - a - open.size(), content);
      return true;
    };
    // Replacing all of the X509Data content leaves just the given certificate. Where that element
    // is not found, the KeyInfo content is replaced and the wrapper is written too.
    if (!replaceBetween("<X509Data>", "</X509Data>", "<X509Certificate>" + CertificadoBase64 + "</X509Certificate>"))
      replaceBetween("<KeyInfo>", "</KeyInfo>",
                     "<X509Data><X509Certificate>" + CertificadoBase64 + "</X509Certificate></X509Data>");
  } else {
    auto first = xml.find("<X509Certificate>", sv);
    auto last = xml.rfind("<X509Certificate>");
    // Erasing from the first certificate up to the start of the last keeps only the last: of A, B
    // and C, only C remains.
    if (first != std::string::npos && last != std::string::npos && last > first) xml.erase(first, last - first);
  }
  auto ki = xml.find("</KeyInfo>", sv);
  if (ki != std::string::npos) {
    // Blanks inside the start tags must stay; only the Base64 texts lose theirs (in place).
    bool inTag = false;
    // w never passes r, so compaction overwrites only characters already read: "AB", a line break
    // and "CD" become "ABCD". ki was looked up after the certificate edits because those move it.
    std::size_t w = sv;
    for (std::size_t r = sv; r < ki; ++r) {
      const char c = xml[r];
      if (c == '<') inTag = true;
      if (c == '>') inTag = false;
      if (!inTag && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
      xml[w++] = c;
    }
    xml.erase(w, ki - w);
  }
  return xml;
}
