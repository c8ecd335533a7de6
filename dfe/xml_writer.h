// TVUDiXmlWriter (field nodes with the generator's formats and alerts) and the node readers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dfe/dfe_value.h"
#include "dfe/signature.h"
#include "dfe/xml_document.h"

// Field kinds of the document-tree writer and node readers.
enum class TTipoCampoNo {
  tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8, tcDe10, tcHor,
  tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcLogico, tcStrOrig, tcNumStr, tcDatEUA
};

enum class TVUDiTipoAmbiente { taProducao, taHomologacao };

class TVUDiXmlWriterOptions {
 public:
  virtual ~TVUDiXmlWriterOptions() = default;
  char DecimalChar = '.';
  bool SomenteValidar = false;
  bool RetirarEspacos = true;
  bool RetirarAcentos = true;
  bool IdentarXML = false;
  bool SuprimirDecimais = false;
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  std::string QuebraLinha = ";";
};

class TVUDiXmlWriter {
 public:
  TVUDiXmlWriter();
  virtual ~TVUDiXmlWriter() = default;
  TVUDiXmlWriter(const TVUDiXmlWriter &) = delete;
  TVUDiXmlWriter &operator=(const TVUDiXmlWriter &) = delete;

  std::vector<std::string> ListaDeAlertas;
  TVUDiXmlDocument &Document() { return *document_; }
  // Made by CriarOpcoes on first use, so that a subclass's options class is the one made.
  TVUDiXmlWriterOptions &Opcoes();
  std::string PrefixoPadrao;

  virtual std::unique_ptr<TVUDiXmlNode> CriarElemento(const std::string &AName, const std::string &ANamespace = "",
                                                      const std::string &APrefix = "");
  // The new element (not attached), or none for an optional empty field, a
  // negative occurrence or `SomenteValidar`.
  virtual std::unique_ptr<TVUDiXmlNode> AdicionarNo(TTipoCampoNo Tipo, const std::string &ID, const std::string &TAG,
                                                    int16_t min, int16_t max, int16_t ocorrencias,
                                                    const DfeValue &valor, const std::string &Descricao = "",
                                                    bool ParseTextoXML = true, const std::string &Atributo = "");
  virtual std::unique_ptr<TVUDiXmlWriterOptions> CriarOpcoes() = 0;
  virtual bool GerarXml() = 0;

  std::unique_ptr<TVUDiXmlNode> AdicionarNoCNPJCPF(const std::string &ID1, const std::string &ID2,
                                                   const std::string &CNPJCPF, bool obrigatorio = true,
                                                   bool PreencheZeros = true);
  void RegistrarAlerta(const std::string &ID, const std::string &TAG, const std::string &Alerta,
                       const std::string &Descricao = "");
  std::unique_ptr<TVUDiXmlNode> AdicionarNoSignature(const TSignature &Signature);
  virtual std::string ObterNomeArquivo() { return ""; }

 private:
  std::unique_ptr<TVUDiXmlDocument> document_;
  std::unique_ptr<TVUDiXmlWriterOptions> opcoes_;
};

// The content of an absent node is an empty text, 0 or the zero date by kind.
DfeValue ConteudoNo(const TVUDiXmlNode *node, TTipoCampoNo Tipo);
std::string ConteudoAtributo(const TVUDiXmlAttribute *attribute);
std::string ConteudoCNPJCPF(TVUDiXmlNode *node);
void LerNoSignature(TVUDiXmlNode *node, TSignature &Signature);

std::string TipoAmbienteXmlParaTexto(TVUDiTipoAmbiente t);
TVUDiTipoAmbiente TextoParaTipoAmbienteXml(bool &ok, const std::string &s);

// The value whose text equals `s` without regard to case (the last such); none
// gives the first value and ok false.
template <class T>
T TextoParaValorXml(bool &ok, const std::string &s, const std::vector<std::string> &textos,
                    const std::vector<T> &valores);
// The text of the last value equal to `v`; empty when none.
template <class T>
std::string ValorParaTextoXml(const T &v, const std::vector<std::string> &textos, const std::vector<T> &valores);

std::string FiltrarTextoXml(const std::string &texto, const TVUDiXmlWriterOptions &opcoes);
std::string NormalizarTextoLogico(const std::string &texto);

bool IgualSemCaixaXml(const std::string &a, const std::string &b);

template <class T>
T TextoParaValorXml(bool &ok, const std::string &s, const std::vector<std::string> &textos,
                    const std::vector<T> &valores) {
  ok = false;
  T result = valores.empty() ? T{} : valores.front();
  for (size_t i = 0; i < textos.size() && i < valores.size(); ++i)
    if (IgualSemCaixaXml(textos[i], s)) {
      ok = true;
      result = valores[i];
    }
  return result;
}

template <class T>
std::string ValorParaTextoXml(const T &v, const std::vector<std::string> &textos, const std::vector<T> &valores) {
  std::string result;
  for (size_t i = 0; i < textos.size() && i < valores.size(); ++i)
    if (valores[i] == v) result = textos[i];
  return result;
}
