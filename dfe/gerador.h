// TGerador: the tag-by-tag XML text writer with field formats, length checks and alerts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dfe/dfe_value.h"

// Field kinds of the tag generator and the tag reader.
enum class TpcnTipoCampo {
  tcStr, tcInt, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10, tcHor,
  tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBoolStr, tcStrOrig, tcNumStr, tcInt64, tcDe1, tcDatBol
};

enum class TpcnFormatoGravacao { fgXML, fgTXT };

class TGeradorOpcoes {
 public:
  char DecimalChar = '.';
  bool SomenteValidar = false;
  bool IdentarXML = false;
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  int TamanhoIdentacao = 3;
  bool SuprimirDecimais = false;
  bool TagVaziaNoFormatoResumido = true;
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha;
};

// The content filter of element text: diacritics, the single-byte set, escaping,
// blanks, line breaks, trimming, in that order.
std::string FiltrarTextoGerador(const std::string &text, const TGeradorOpcoes &opcoes);

class TGerador {
 public:
  TGerador();
  ~TGerador();
  TGerador(const TGerador &) = default;
  TGerador &operator=(const TGerador &) = default;

  std::string ArquivoFormatoXML;
  std::string ArquivoFormatoTXT;
  std::vector<std::string> LayoutArquivoTXT;
  std::vector<std::string> ListaDeAlertas;
  std::string IDNivel;
  TGeradorOpcoes Opcoes;
  std::string Prefixo;
  // Tag beginnings, each enclosed in "|", left out of the level path.
  std::string FIgnorarTagNivel;
  // Tag beginnings, same form, that lower the indentation by one.
  std::string FIgnorarTagIdentacao;

  // Texts are taken as views: a literal or a string member costs no copy per field.
  void wCampo(TpcnTipoCampo Tipo, std::string_view ID, std::string_view TAG, int16_t min, int16_t max,
              int16_t ocorrencias, const DfeValue &valor, std::string_view Descricao = "",
              bool ParseTextoXML = true, std::string_view Atributo = "");
  void wGrupo(std::string_view TAG, std::string_view ID = "", bool Identar = true);
  void wCampoCNPJCPF(const std::string &ID1, const std::string &ID2, const std::string &CNPJCPF,
                     bool obrigatorio = true, bool PreencheZeros = true);
  void wCampoCNPJ(const std::string &ID, const std::string &CNPJ, int cPais, bool obrigatorio);
  void wCampoCPF(const std::string &ID, const std::string &CPF, int cPais, bool obrigatorio);
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao,
               std::string_view Alerta);
  void wTexto(const std::string &Texto);

  // The TXT form beside the XML, laid out by LayoutArquivoTXT: a group opening with an
  // ID appends the records keyed by it; its fields fill their placeholders there; a
  // field that no record of the group holds opens the next record of the layout that
  // holds it (NVE, CEST, a second seal); closing a group returns to its parent's level.
  void gtNivel(std::string_view ID);
  void gtCampo(std::string_view Tag, std::string_view ConteudoProcessado);
  // Finishes ArquivoFormatoTXT: records never filled go, "^ID^" becomes the Id, empty
  // placeholders are emptied and the layout keys dropped.
  void gtAjustarRegistros(const std::string &ID);
  // Empties the TXT output and its levels before a new document.
  void LimparTXT();

  // A point of the XML output to write again from: the output, the alerts, the level path
  // and the indentation are put back as they were there. The TXT form is not kept.
  struct TMarca {
    size_t xml = 0;
    size_t alertas = 0;
    std::string tagNivel;
    std::string idNivel;
    std::vector<std::string> pilhaNivel;
    int nivelIdentacao = 0;
  };
  TMarca Marcar() const;
  void VoltarPara(const TMarca &Marca);

  // Writes the XML or TXT output with a line break at the end; file errors raise.
  bool SalvarArquivo(const std::string &CaminhoArquivo, TpcnFormatoGravacao FormatoGravacao = TpcnFormatoGravacao::fgXML);

  // The chain of open group tags quoted by the alerts.
  const std::string &TagNivel() const { return FTagNivel; }

 private:
  void AnexarIdentacao();
  void AbrirNivelTXT(std::string_view ID);
  void FecharNivelTXT();
  std::string FTagNivel;
  int FNivelIdentacao = 0;
  std::vector<std::string> FLinhasTXT;
  std::vector<std::string> FPilhaNivel;
  // The lines of the latest block of each level, by upper-cased level ID.
  std::unordered_map<std::string, std::vector<size_t>> FBlocoTXT;
  // Work buffers kept between calls, so a field or group allocates nothing once warm.
  std::string FTag, FTexto, FEntrada;
  // FIgnorarTagNivel as last seen, with the first characters of its entries: most tags start with none of
  // them and skip the search of the list.
  std::string FNivelVisto;
  uint64_t FInicioNoNivel[4] = {};
  bool IgnoradaNoNivel(std::string_view tag);
};

// Formats a value by field kind as the generator writes it; `vazio` tells whether
// it counts as empty. `min` and `max` come back raised for the decimal separator.
// Shared with the document writer, which formats its kinds the same way.
std::string FormatarCampoDFe(TpcnTipoCampo Tipo, const DfeValue &valor, int ocorrencias, int &min, int &max,
                             char decimalChar, bool suprimirDecimais, bool &vazio, bool &conteudoInvalido);
