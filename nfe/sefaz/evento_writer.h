// TEventoNFe: the envEvento message of a batch of events (every NF-e event type) and its file names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dfe/xml_writer.h"
#include "nfe/sefaz/evento_nfe.h"

class TEventoNFe : public TVUDiXmlWriter {
 public:
  TEventoNFe() = default;

  int64_t idLote = 0;
  TInfEventoCollection Evento;
  std::string Versao;
  std::string XmlEnvio;

  // Setting the list copies the entries (the deep copy the component's setter makes).
  void SetEvento(const TInfEventoCollection &AValue) { Evento.Assign(AValue); }

  // Builds envEvento into Document and XmlEnvio; problems become alerts, never stop it.
  bool GerarXml() override;
  // "Obter nome do arquivo de Evento não Implementado!" for a type outside the table.
  std::string ObterNomeArquivo(TpcnTpEvento tpEvento) const;

  // One event appended from a stored evento or procEventoNFe (kept signed); false when the text could not be read.
  bool LerXML(const std::string &CaminhoArquivo);
  bool LerXMLFromString(const std::string &AXML);
  // The list replaced by the events of an INI text or file; CCe forces correction letters.
  bool LerFromIni(const std::string &AIniString, bool CCe = false);

 protected:
  std::unique_ptr<TVUDiXmlWriterOptions> CriarOpcoes() override { return std::make_unique<TVUDiXmlWriterOptions>(); }

 private:
  std::unique_ptr<TVUDiXmlNode> GerarInfEvento(TInfEventoCollectionItem &Item);
  std::unique_ptr<TVUDiXmlNode> GerarDetEvento(const TInfEvento &E);
  void Anexar(TVUDiXmlNode &pai, std::unique_ptr<TVUDiXmlNode> filho) { pai.AppendChild(std::move(filho)); }
  std::string DataHora(const DfeDateTime &dt, int cUF) const;
  void AnexarDocumento(TVUDiXmlNode &pai, const std::string &doc, const char *idCNPJ, const char *idCPF);
};
