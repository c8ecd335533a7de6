// XSD validation shared by the signers: each schema file is parsed once and kept.
#pragma once

#include <string>

struct _xmlDoc;

enum class TEtapaSchema { esValido, esInvalido, esLeitura, esContextoParser, esSchema, esContextoValidacao };

struct TResultadoSchema {
  TEtapaSchema Etapa = TEtapaSchema::esValido;
  bool TemErro = false;  // the library reported an error
  int Codigo = 0;        // its code
  std::string Mensagem;  // its message, as the library ends it
};

// Validates the document against the schema file, reusing the parsed schema of earlier calls.
TResultadoSchema ValidarDocumentoComSchema(_xmlDoc *doc, const std::string &arqSchema);
// Drops every kept schema (files changed on disk are noticed anyway).
void LimparCacheSchemas();
