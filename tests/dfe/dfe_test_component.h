// A fiscal component of the tests: the NF-e tree, its model name and namespace, an optional schema name per service.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "dfe/dfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"

class TTesteNFe : public TVUDiDFe {
 public:
  TConfiguracoesNFe &Conf() { return static_cast<TConfiguracoesNFe &>(Configuracoes()); }
  std::string GetNomeModeloDFe() override {
    return Conf().Geral().ModeloDF() == TpcnModeloDF::moNFCe ? "NFCe" : "NFe";
  }
  std::string GetNameSpaceURI() override { return "http://www.portalfiscal.inf.br/nfe"; }
  std::string NomeSchemaDoServico(const std::string &NomeServico) override {
    auto it = Schemas.find(NomeServico);
    return it == Schemas.end() ? "" : it->second;
  }
  std::map<std::string, std::string> Schemas;

 protected:
  std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override { return std::make_unique<TConfiguracoesNFe>(this); }
};

inline std::string MensagemDe(const std::function<void()> &f) {
  try {
    f();
  } catch (const std::exception &e) {
    return e.what();
  }
  return "";
}

// Secrets of the tests go under a key of their own.
inline void UsarChaveDeTeste(const std::filesystem::path &arquivo) {
  ::setenv("PDV_SECRET_KEY_FILE", arquivo.c_str(), 1);
}
