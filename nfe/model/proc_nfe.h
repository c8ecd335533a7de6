// The authorisation protocol of a document and the assembly of the processed document nfeProc.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dfe/conversion_tables.h"
#include "nfe/model/nfe_list.h"

// The generator side TProcNFe writes through: options, output text and alert lines.
class TProcNFeGerador {
 public:
  struct TOpcoes {
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;
    std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  } Opcoes;
  std::string ArquivoFormatoXML;
  std::vector<std::string> ListaDeAlertas;

  // An opening tag, or a closing one when `tag` starts with "/".
  void wGrupo(std::string_view tag, bool identar);
  void wTexto(std::string_view texto) { ArquivoFormatoXML += texto; }
  void wAlerta(std::string_view id, std::string_view tag, std::string_view descricao,
               std::string_view alerta);

 private:
  int nivel_ = 0;
};

// The UTC offset ("-03:00") of a state at a moment.
using TFusoHorarioUF = std::string (*)(std::string_view uf, TDateTime momento);
// The offsets of the states' own time zones: AC -05:00; AM, RR, RO, MT, MS -04:00; others -03:00.
std::string FusoHorarioPadraoUF(std::string_view uf, TDateTime momento);

// The five XML special characters escaped, for values put into tags as text.
std::string XmlEscapado(std::string_view texto);

class TProcNFe {
 public:
  TProcNFe() = default;
  // A copy takes every property but the generator, which stays the copy's own.
  TProcNFe(const TProcNFe &origem) { Assign(origem); }
  TProcNFe &operator=(const TProcNFe &origem) {
    if (this != &origem) Assign(origem);
    return *this;
  }
  void Assign(const TProcNFe &origem);

  // Builds nfeProc into Gerador.ArquivoFormatoXML. True only when it was built and
  // no alert was recorded; a missing document or protocol is an alert.
  bool GerarXML();

  TProcNFeGerador Gerador;
  std::string PathNFe;
  std::string PathRetConsReciNFe;
  std::string PathRetConsSitNFe;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  std::string chNFe;
  TDateTime dhRecbto = 0;
  std::string nProt;
  std::string digVal;
  int cStat = 0;
  std::string xMotivo;
  std::string Versao;
  int cMsg = 0;
  std::string xMsg;
  std::string XML_NFe;
  std::string XML_prot;
  // Gives the offset written after dhRecbto by the fields route (from layout 3.10).
  TFusoHorarioUF FusoHorario = FusoHorarioPadraoUF;

 private:
  void MontarPelosArquivos();
};
