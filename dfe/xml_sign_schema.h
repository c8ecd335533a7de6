// XSD validation shared by the signers: each schema file is parsed once and kept.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct _xmlDoc;

enum class TEtapaSchema { esValido, esInvalido, esLeitura, esContextoParser, esSchema, esContextoValidacao };

// An element of the document, with its attributes.
struct TNoDoErro {
  std::string Nome;
  std::vector<std::pair<std::string, std::string>> Atributos;
};

// One error of a validation: the library's code and words, and the element they name, from the root down.
struct TErroSchema {
  int Codigo = 0;
  std::string Mensagem;
  std::vector<TNoDoErro> Caminho;
};

struct TResultadoSchema {
  TEtapaSchema Etapa = TEtapaSchema::esValido;
  bool TemErro = false;  // the library reported an error
  int Codigo = 0;        // its code (of the last one)
  std::string Mensagem;  // its message, as the library ends it
  std::vector<TErroSchema> Erros;  // every error of the validation, in the document's order
};

// Validates the document against the schema file, reusing the parsed schema of earlier calls.
TResultadoSchema ValidarDocumentoComSchema(_xmlDoc *doc, const std::string &arqSchema);
// The errors of this thread's last validation (none when it passed or could not run).
const std::vector<TErroSchema> &ErrosDaUltimaValidacao();
// Drops every kept schema (files changed on disk are noticed anyway).
void LimparCacheSchemas();
