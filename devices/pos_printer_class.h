// The printer-model driver base: command table, column ratios, printer information and the virtual commands.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "devices/pos_types.h"

// The fixed commands of a model, one byte string each.
class TVUDiPosComandos {
 public:
  TVUDiPosComandos() { Clear(); }
  // Line feed 0A and form feed 0C; everything else empty.
  void Clear();

  std::string Beep;
  std::string AlinhadoCentro;
  std::string AlinhadoDireita;
  std::string AlinhadoEsquerda;
  std::string CorteParcial;
  std::string DesligaAlturaDupla;
  std::string DesligaInvertido;
  std::string DesligaModoPagina;
  std::string EspacoEntreLinhasPadrao;
  std::string ImprimePagina;
  std::string LigaAlturaDupla;
  std::string LigaInvertido;
  std::string FonteNormal;
  std::string LigaCondensado;
  std::string CorteTotal;
  std::string EspacoEntreLinhas;
  std::string LigaExpandido;
  std::string DesligaCondensado;
  std::string DesligaExpandido;
  std::string DesligaItalico;
  std::string DesligaNegrito;
  std::string DesligaSublinhado;
  std::string FonteA;
  std::string FonteB;
  std::string LigaItalico;
  std::string LigaModoPagina;
  std::string LigaNegrito;
  std::string LigaSublinhado;
  std::string PuloDeLinha;
  std::string PuloDePagina;
  std::string Zera;
};

// The component divides its normal column count by these to get the condensed and expanded counts.
struct TVUDiPosRazaoColunaFonte {
  double Condensada = 0.75;
  double Expandida = 2.0;
};

// name=value lines read from the printer, in the order first stored.
class TVUDiPosInfo {
 public:
  void Clear() { linhas_.clear(); }
  // Names compare without regard to letter case; an existing line takes the new value.
  void SetValue(const std::string &name, const std::string &value);
  std::string Value(const std::string &name) const;
  bool Has(const std::string &name) const;
  int Count() const { return static_cast<int>(linhas_.size()); }
  // One "name=value" line each, every line ended by CR LF.
  std::string Text() const;

 private:
  std::vector<std::pair<std::string, std::string>> linhas_;
};

class TVUDiPosPrinterClass {
 public:
  explicit TVUDiPosPrinterClass(TVUDiPosPrinterOwner &aOwner);
  virtual ~TVUDiPosPrinterClass() = default;
  TVUDiPosPrinterClass(const TVUDiPosPrinterClass &) = delete;
  TVUDiPosPrinterClass &operator=(const TVUDiPosPrinterClass &) = delete;

  TVUDiPosComandos &Cmd() { return FCmd; }
  const TVUDiPosComandos &Cmd() const { return FCmd; }
  TVUDiPosRazaoColunaFonte &RazaoColunaFonte() { return FRazaoColunaFonte; }
  std::vector<std::string> &TagsNaoSuportadas() { return FTagsNaoSuportadas; }
  const std::vector<std::string> &TagsNaoSuportadas() const { return FTagsNaoSuportadas; }
  TVUDiPosInfo &Info() { return FInfo; }
  const std::string &ModeloStr() const { return fpModeloStr; }
  TVUDiPosPrinterOwner &PosPrinter() { return fpPosPrinter; }

  virtual void AntesDecodificar(std::string &aBinaryString);
  virtual void AdicionarBlocoResposta(const std::string &conteudoBloco);
  virtual void DepoisDecodificar(std::string &aBinaryString);
  virtual bool TraduzirTag(const std::string &aTag, std::string &tagTraduzida);
  virtual bool TraduzirTagBloco(const std::string &aTag, const std::string &conteudoBloco,
                                std::string &blocoTraduzido);
  virtual std::string ComandoCodBarras(const std::string &aTag, const std::string &aCodigo);
  virtual std::string ComandoQrCode(const std::string &aCodigo);
  virtual std::string ComandoEspacoEntreLinhas(std::uint8_t espacos);
  virtual std::string ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo);
  virtual std::string ComandoGaveta(int numGaveta);
  virtual std::string ComandoInicializa();
  virtual std::string ComandoPuloLinhas(int nLinhas);
  virtual std::string ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar);
  virtual std::string ComandoConfiguraModoPagina();
  virtual std::string ComandoPosicionaModoPagina(TPoint aPoint);
  virtual std::string ComandoCarregaCheque(bool lerCMC7, std::uint8_t segundosEspera);
  virtual std::string ComandoEjetarCheque();
  virtual void Configurar();
  virtual void LerStatus(TVUDiPosPrinterStatus &aStatus);
  virtual std::string LerInfo();
  virtual std::string ComandoLerCMC7(std::uint8_t segundosEspera);
  virtual std::string LeituraCheque();
  virtual std::string ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth, int aHeight);
  virtual std::string ComandoLogo();
  virtual std::string ComandoGravarLogoRasterStr(const std::string &rasterStr, int aWidth, int aHeight);
  virtual std::string ComandoApagarLogo();

  std::string ComandoImprimirImagemArquivo(const std::string &arquivoBMP);
  std::string ComandoImprimirImagemStream(std::istream &aBMPStream);
  std::string ComandoGravarLogoArquivo(const std::string &arquivoBMP);
  std::string ComandoGravarLogoStream(std::istream &aBMPStream);
  void ArquivoImagemToRasterStr(const std::string &arquivoImagem, int &aWidth, int &aHeight,
                                std::string &aRasterStr);

 protected:
  // Trimmed, one leading ":" or "_" dropped; an empty value stores nothing.
  void RegistrarInfo(const std::string &aNome, const std::string &aValor);
  void RegistrarInfoBooleana(const std::string &aNome, bool aValor);

  TVUDiPosComandos FCmd;
  TVUDiPosRazaoColunaFonte FRazaoColunaFonte;
  std::vector<std::string> FTagsNaoSuportadas;
  TVUDiPosInfo FInfo;
  std::string fpModeloStr = "Texto";
  TVUDiPosPrinterOwner &fpPosPrinter;
};

// Helpers the drivers share.
std::string PosTrimStr(const std::string &s);
std::string PosLowerStr(std::string s);
// Decimal integer with optional leading blanks and sign; the default when it is not one.
int PosStrToIntDef(const std::string &s, int def);
// Two bytes, low byte first.
std::string PosIntToLE(int value, int bytes = 2);
// Control bytes by name ("[ESC]"), printable bytes as they are, any other byte as "[decimal]".
std::string TraduzirControles(const std::string &bytes);
