// The XML signer over libxml2: C14N and tree work here, digests and signatures from the crypto plug-in.
#pragma once

#include <string>

#include "dfe/xml_sign_class.h"
#include "dfe/xml_sign_tree.h"

struct _xmlDoc;

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignLibXml2(TDFeSSL *ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}
  ~TDFeSSLXmlSignLibXml2() override;
  TDFeSSLXmlSignLibXml2(const TDFeSSLXmlSignLibXml2 &) = delete;
  TDFeSSLXmlSignLibXml2 &operator=(const TDFeSSLXmlSignLibXml2 &) = delete;

  std::string ClassName() const override { return "TDFeSSLXmlSignLibXml2"; }
  std::string Assinar(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                      const std::string &SignatureNode, const std::string &SelectionNamespaces, const std::string &IdSignature,
                      const std::string &IdAttr, const std::string &IdSignatureValue) override;
  bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) override;
  bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro, const std::string &infElement,
                           const std::string &SignatureNode, const std::string &SelectionNamespaces,
                           const std::string &IdSignature, const std::string &IdAttr) override;
  virtual void DefinirNoAssinaturaPadrao(std::string &SignatureNode, std::string &SelectionNamespaces);

 private:
  // The tree of the last document signed, with its text: validating that very text reads the
  // tree it came from instead of parsing it again.
  xmlsign::TArvoreAssinada FUltimo;
};
