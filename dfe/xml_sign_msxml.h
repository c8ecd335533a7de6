// The MSXML signers (xsMsXml, xsMsXmlCapicom) over libxml2 and xmlsec, with the key of the store's certificate.
#pragma once

#include <string>
#include <vector>

#include "dfe/xml_sign_class.h"

struct evp_pkey_st;
struct x509_st;

class TDFeSSLXmlSignMsXml : public TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignMsXml(TDFeSSL *ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}

  std::string ClassName() const override { return "TDFeSSLXmlSignMsXml"; }
  std::string Assinar(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                      const std::string &SignatureNode, const std::string &SelectionNamespaces, const std::string &IdSignature,
                      const std::string &IdAttr, const std::string &IdSignatureValue) override;
  bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) override;
  bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro, const std::string &infElement,
                           const std::string &SignatureNode, const std::string &SelectionNamespaces,
                           const std::string &IdSignature, const std::string &IdAttr) override;

  // The XPath ".//ds:Signature" and the ds declaration, applied to copies of the arguments.
  static void DefinirPadroesMsXml(std::string &SignatureNode, std::string &SelectionNamespaces);

 protected:
  struct TChaveAssinatura {
    evp_pkey_st *Key = nullptr;       // not owned
    std::vector<x509_st *> Certs;     // written into KeyInfo, in order; not owned
    bool NoToken = false;             // the key cannot leave its token: SignatureValue is made through the facade
  };
  // Template, parse, node selection, signing and output; the texts of the failures differ by signer.
  std::string AssinarCom(const std::string &ConteudoXML, const std::string &docElement, const std::string &SignatureNode,
                         const std::string &SelectionNamespaces, const std::string &IdSignature, const std::string &IdAttr,
                         const std::string &IdSignatureValue, const TChaveAssinatura &chave, const std::string &semNo,
                         const std::string &semChave, const std::string &certificadoBase64);
};

class TDFeSSLXmlSignMsXmlCapicom : public TDFeSSLXmlSignMsXml {
 public:
  explicit TDFeSSLXmlSignMsXmlCapicom(TDFeSSL *ADFeSSL) : TDFeSSLXmlSignMsXml(ADFeSSL) {}

  std::string ClassName() const override { return "TDFeSSLXmlSignMsXmlCapicom"; }
  std::string Assinar(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                      const std::string &SignatureNode, const std::string &SelectionNamespaces, const std::string &IdSignature,
                      const std::string &IdAttr, const std::string &IdSignatureValue) override;
};
