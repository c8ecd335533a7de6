// The XML-signature plug-in contract and the signature-template steps its descendants share.
#pragma once

#include <string>

#include "dfe/ssl_types.h"

class TDFeSSL;

class TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignClass(TDFeSSL *ADFeSSL) : FpDFeSSL(ADFeSSL) {}
  virtual ~TDFeSSLXmlSignClass() = default;
  TDFeSSLXmlSignClass(const TDFeSSLXmlSignClass &) = delete;
  TDFeSSLXmlSignClass &operator=(const TDFeSSLXmlSignClass &) = delete;

  virtual std::string ClassName() const { return "TDFeSSLXmlSignClass"; }
  virtual std::string Assinar(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                              const std::string &SignatureNode, const std::string &SelectionNamespaces,
                              const std::string &IdSignature, const std::string &IdAttr, const std::string &IdSignatureValue);
  virtual bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro);
  virtual bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro, const std::string &infElement,
                                   const std::string &SignatureNode, const std::string &SelectionNamespaces,
                                   const std::string &IdSignature, const std::string &IdAttr);

  // The template's digest for the facade's choice: SHA-256 and SHA-512 as chosen, SHA-1 for every other.
  static TSSLDgst DigestDoModelo(TSSLDgst Digest);
  static std::string ModeloAssinatura(const std::string &URI, bool ComX509, const std::string &IdSignature,
                                      const std::string &IdSignatureValue, TSSLDgst Digest);
  static TSSLDgst LerAlgoritmoAssinatura(const std::string &ConteudoXML);
  // Removes every line break outside the root element (the document holds none inside).
  static std::string RemoverQuebrasForaDaRaiz(const std::string &xml);
  // True when the text declares UTF-8 in its first 50 characters.
  static bool DeclaraUTF8(const std::string &xml);
  // The UTF-8 declaration in front in place of any other.
  static std::string ComDeclaracaoUTF8(const std::string &xml);
  static std::string RemoverDeclaracao(const std::string &xml);

 protected:
  std::string InserirModeloAssinatura(const std::string &ConteudoXML, bool ComX509, const std::string &docElement,
                                      const std::string &IdSignature, const std::string &IdAttr,
                                      const std::string &IdSignatureValue);
  std::string NormalizarXMLAssinado(const std::string &ConteudoXML, const std::string &CertificadoBase64);

  TDFeSSL *FpDFeSSL;
};

// Namespaces of the XML signature standard.
inline constexpr const char *kDSigNamespace = "http://www.w3.org/2000/09/xmldsig#";
