// The signature plug-in base: refusals, template, URI lookup, clean-up of signed output.
#include "dfe/xml_sign_class.h"

#include <algorithm>
#include <cctype>

#include "dfe/dfe_exception.h"
#include "dfe/dfe_text.h"
#include "dfe/signature.h"
#include "dfe/ssl.h"

namespace {

std::string Minusculas(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

std::string TDFeSSLXmlSignClass::Assinar(const std::string &, const std::string &, const std::string &, const std::string &,
                                         const std::string &, const std::string &, const std::string &, const std::string &) {
  throw EVUDiDFeException(ClassName() + ".Assinar, não implementado");
}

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

TSSLDgst TDFeSSLXmlSignClass::DigestDoModelo(TSSLDgst Digest) {
  return Digest == TSSLDgst::dgstSHA256 || Digest == TSSLDgst::dgstSHA512 ? Digest : TSSLDgst::dgstSHA1;
}

std::string TDFeSSLXmlSignClass::ModeloAssinatura(const std::string &URI, bool ComX509, const std::string &IdSignature,
                                                  const std::string &IdSignatureValue, TSSLDgst Digest) {
  TDigestAssinatura d = TDigestAssinatura::daSHA1;
  if (Digest == TSSLDgst::dgstSHA256) d = TDigestAssinatura::daSHA256;
  if (Digest == TSSLDgst::dgstSHA512) d = TDigestAssinatura::daSHA512;
  return MontarElementoSignature(URI, ComX509, IdSignature, IdSignatureValue, d);
}

TSSLDgst TDFeSSLXmlSignClass::LerAlgoritmoAssinatura(const std::string &ConteudoXML) {
  std::string nome;
  bool achou = false;
  auto sm = ConteudoXML.find("SignatureMethod");
  if (sm != std::string::npos) {
    auto alg = ConteudoXML.find("Algorithm=\"", sm);
    auto fimTag = ConteudoXML.find('>', sm);
    if (alg != std::string::npos && alg < fimTag) {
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
  if (!achou) throw EVUDiDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
  if (nome == "rsa-sha1") return TSSLDgst::dgstSHA1;
  if (nome == "rsa-sha256") return TSSLDgst::dgstSHA256;
  if (nome == "rsa-sha512") return TSSLDgst::dgstSHA512;
  throw EVUDiDFeException("Digest Algorithm, \"" + nome + "\" não suportado");
}

bool TDFeSSLXmlSignClass::DeclaraUTF8(const std::string &xml) {
  std::string head = Minusculas(xml.substr(0, 50));
  auto enc = head.find("encoding");
  return enc != std::string::npos && head.find("utf-8", enc) != std::string::npos;
}

std::string TDFeSSLXmlSignClass::RemoverDeclaracao(const std::string &xml) {
  auto b = xml.find("<?");
  if (b == std::string::npos) return xml;
  auto e = xml.find("?>", b);
  if (e == std::string::npos) return xml;
  return xml.substr(0, b) + xml.substr(e + 2);
}

std::string TDFeSSLXmlSignClass::ComDeclaracaoUTF8(const std::string &xml) {
  if (DeclaraUTF8(xml)) return xml;
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + RemoverDeclaracao(xml);
}

std::string TDFeSSLXmlSignClass::RemoverQuebrasForaDaRaiz(const std::string &xml) {
  // Prolog: between the declaration and the root start tag.
  std::size_t rootStart = 0;
  while (true) {
    rootStart = xml.find('<', rootStart);
    if (rootStart == std::string::npos || rootStart + 1 >= xml.size()) return xml;
    char c = xml[rootStart + 1];
    if (c != '?' && c != '!') break;
    auto close = xml.find('>', rootStart);
    if (close == std::string::npos) return xml;
    rootStart = close + 1;
  }
  std::size_t last = xml.find_last_of('>');
  if (last == std::string::npos || last < rootStart) last = xml.size() - 1;
  // One copy: the prolog and what follows the root lose their line breaks, the root stays as it is.
  std::string out;
  out.reserve(xml.size());
  auto semQuebras = [&out](std::string_view parte) {
    for (char c : parte)
      if (c != '\r' && c != '\n') out += c;
  };
  const std::string_view texto = xml;
  semQuebras(texto.substr(0, rootStart));
  out.append(texto.substr(rootStart, last + 1 - rootStart));
  semQuebras(texto.substr(last + 1));
  return out;
}

std::string TDFeSSLXmlSignClass::InserirModeloAssinatura(const std::string &ConteudoXML, bool ComX509,
                                                         const std::string &docElement, const std::string &IdSignature,
                                                         const std::string &IdAttr, const std::string &IdSignatureValue) {
  std::string uri = LocalizarURI(ConteudoXML, docElement, IdAttr);
  std::string fim = "</" + docElement + ">";
  auto p = ConteudoXML.rfind(fim);
  if (p == std::string::npos) throw EVUDiDFeException("Não encontrei final do elemento: " + fim);
  return ConteudoXML.substr(0, p) + ModeloAssinatura(uri, ComX509, IdSignature, IdSignatureValue, FpDFeSSL->SSLDgst()) +
         ConteudoXML.substr(p);
}

std::string TDFeSSLXmlSignClass::NormalizarXMLAssinado(const std::string &ConteudoXML, const std::string &CertificadoBase64) {
  std::string xml = DeclaraUTF8(ConteudoXML) ? ConteudoXML : RemoverDeclaracao(ConteudoXML);
  // The documents reach the signers without line breaks, so only those the library wrote around the root go.
  xml = RemoverQuebrasForaDaRaiz(xml);
  auto sv = ProcurarUltimoDFe(xml, "<SignatureValue>");
  if (sv == std::string::npos) sv = ProcurarUltimoDFe(xml, "<SignatureValue");
  if (sv == std::string::npos) return xml;
  if (!CertificadoBase64.empty()) {
    auto replaceBetween = [&](const std::string &open, const std::string &close, const std::string &content) {
      auto a = xml.find(open, sv);
      auto b = xml.rfind(close);
      if (a == std::string::npos || b == std::string::npos || b < a) return false;
      xml = xml.substr(0, a + open.size()) + content + xml.substr(b);
      return true;
    };
    if (!replaceBetween("<X509Data>", "</X509Data>", "<X509Certificate>" + CertificadoBase64 + "</X509Certificate>"))
      replaceBetween("<KeyInfo>", "</KeyInfo>",
                     "<X509Data><X509Certificate>" + CertificadoBase64 + "</X509Certificate></X509Data>");
  } else {
    auto first = xml.find("<X509Certificate>", sv);
    auto last = xml.rfind("<X509Certificate>");
    if (first != std::string::npos && last != std::string::npos && last > first) xml.erase(first, last - first);
  }
  auto ki = xml.find("</KeyInfo>", sv);
  if (ki != std::string::npos) {
    std::string mid = xml.substr(sv, ki - sv);
    // Blanks inside the start tags must stay; only the Base64 texts lose theirs.
    std::string clean;
    bool inTag = false;
    for (char c : mid) {
      if (c == '<') inTag = true;
      if (c == '>') inTag = false;
      if (!inTag && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
      clean += c;
    }
    xml = xml.substr(0, sv) + clean + xml.substr(ki);
  }
  return xml;
}
