// The XML signer over xmlsec and its OpenSSL engine, key and certificate from the PFX bytes.
#pragma once

#include "dfe/xml_sign_class.h"
#include "dfe/xml_sign_tree.h"

#include <string>

struct _xmlSecDSigCtx;
struct _xmlSecKey;

class TDFeSSLXmlSignXmlSec : public TDFeSSLXmlSignClass {
 public:
  explicit TDFeSSLXmlSignXmlSec(TDFeSSL *ADFeSSL) : TDFeSSLXmlSignClass(ADFeSSL) {}
  ~TDFeSSLXmlSignXmlSec() override;

  std::string ClassName() const override { return "TDFeSSLXmlSignXmlSec"; }
  std::string Assinar(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                      const std::string &SignatureNode, const std::string &SelectionNamespaces, const std::string &IdSignature,
                      const std::string &IdAttr, const std::string &IdSignatureValue) override;
  bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro) override;
  bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro, const std::string &infElement,
                           const std::string &SignatureNode, const std::string &SelectionNamespaces,
                           const std::string &IdSignature, const std::string &IdAttr) override;

  // Initialises xmlsec once per process with the named engine ("mscrypto" means "openssl").
  static void IniciarXmlSec(const std::string &engine);
  static void GarantirXmlSec();

 private:
  void CriarContextoAssinatura();
  void LiberarContexto();

  _xmlSecDSigCtx *FdsigCtx = nullptr;
  // The key read from the PFX, kept while the PFX bytes and password stay the same: reading a
  // PFX costs more than a signature.
  _xmlSecKey *FChave = nullptr;
  std::string FChavePFX, FChaveSenha;  // the PFX bytes; a SHA-256 of the password, never the password
  // The tree of the last signed text, kept for its validation.
  xmlsign::TArvoreAssinada FUltimo;
};
