// The four XML-DSig values a document keeps of its signature.
#pragma once

#include <string>

#include "nfe/model/nfe_list.h"

struct TSignature : TGrupoNFe<TSignature> {
  std::string URI;
  std::string DigestValue;
  std::string SignatureValue;
  std::string X509Certificate;
};
