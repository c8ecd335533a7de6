// TSignature (the four XML-DSig values and their block), the signature template and URI helpers.
#pragma once

#include <string>

#include "dfe/gerador.h"

class TSignature {
 public:
  std::string URI;
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;
  TGerador Gerador;

  void Clear();
  void Assign(const TSignature &Source);
  // Writes the Signature block into Gerador.ArquivoFormatoXML; true without alerts.
  bool GerarXML();
};

// The digest chosen for the signature (the security configuration's digest reduced
// to what the template distinguishes).
enum class TDigestAssinatura { daSHA1, daSHA256, daSHA512 };

std::string MontarElementoSignature(const std::string &Id, bool ComX509Data, const std::string &IdSignature = "",
                                    const std::string &IdSignatureValue = "",
                                    TDigestAssinatura Digest = TDigestAssinatura::daSHA1);
// The value of the Id attribute of `docElement` (without "#"); raises EVUDiDFeException
// when its quotes are missing.
std::string LocalizarURI(const std::string &ConteudoXML, const std::string &docElement = "",
                         const std::string &IdAttr = "");
bool ContemAssinatura(const std::string &ConteudoXML);
std::string EmbutirNameSpace(const std::string &ConteudoXML, const std::string &Elemento,
                             const std::string &NameSpace);
