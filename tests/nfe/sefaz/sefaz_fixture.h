// The NF-e component of the tests: NFC-e in SP homologation, signing with the test certificate, schemas of PL_009.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/nfe_component.h"
#include "support/test_paths.h"

class TNotasFiscais;

struct ComponenteDeTeste {
  ComponenteDeTeste();
  ZIZUzIVe NFe;
  testsupport::TempDir Pasta;
};

// The sample NFC-e of the model's tests issued by the certificate's CNPJ (12345678000195).
TNFe NFCeDeTeste();
// A 10-item NFC-e of the same issuer.
TNFe NFCeDezItens();
std::filesystem::path PastaSchemas();
std::string MensagemDe(const std::function<void()> &f);
// xmlsec1 accepts the signature over infNFe, trusting only the test CA.
bool XmlSec1Aceita(const std::string &xml);
// Runs a command and gives its standard output.
std::string Saida(const std::string &comando);
