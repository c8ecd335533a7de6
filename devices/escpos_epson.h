// The Epson ESC/POS driver, reference of most models, and the command builders other drivers share.
#pragma once

#include <cstdint>
#include <string>

#include "devices/pos_printer_class.h"

class TVUDiEscPosEpson : public TVUDiPosPrinterClass {
 public:
  explicit TVUDiEscPosEpson(TVUDiPosPrinterOwner &aOwner);

  std::string ComandoCodBarras(const std::string &aTag, const std::string &aCodigo) override;
  std::string ComandoQrCode(const std::string &aCodigo) override;
  std::string ComandoPaginaCodigo(TVUDiPosPaginaCodigo aPagCodigo) override;
  std::string ComandoGaveta(int numGaveta) override;
  std::string ComandoFonte(TVUDiPosTipoFonte tipoFonte, bool ligar) override;
  std::string ComandoConfiguraModoPagina() override;
  std::string ComandoPosicionaModoPagina(TPoint aPoint) override;
  std::string ComandoCarregaCheque(bool lerCMC7, std::uint8_t segundosEspera) override;
  std::string ComandoEjetarCheque() override;
  void LerStatus(TVUDiPosPrinterStatus &aStatus) override;
  std::string LerInfo() override;
  std::string ComandoLerCMC7(std::uint8_t segundosEspera) override;
  std::string LeituraCheque() override;
  std::string ComandoImprimirImagemRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoLogo() override;
  std::string ComandoGravarLogoRasterStr(const std::string &rasterStr, int aWidth, int aHeight) override;
  std::string ComandoApagarLogo() override;

  // Raises when a logo key code is out of the range the NV-graphics commands take.
  virtual void ConferirKeyCodes();
};

// GS k (function B) for the barcode tags; any other tag gives the code unchanged.
std::string ComandoCodBarrasEscPos(const std::string &aTag, const std::string &aCodigo, bool mostrarCodigo,
                                   int larguraLinha, int altura);
// As above, Code 128 sent without its code-set selector.
std::string ComandoCodBarrasCode128Puro(const std::string &aTag, const std::string &aCodigo, bool mostrarCodigo,
                                        int larguraLinha, int altura);
// ESC * in 24-dot bands; line spacing 16 during the image, the component's spacing after it.
std::string ComandoImprimirImagemColunas(TVUDiPosPrinterClass &driver, const std::string &rasterStr, int aWidth,
                                         int aHeight, bool pularLinha);
// FS q: stores a logo in the old form; only key 1 is accepted.
std::string ComandoGravarLogoLegado(const std::string &rasterStr, int aWidth, int aHeight, int keyCode);
// '0'..'9' stand for their digit values; other key codes are used as they are.
int ValorKeyCodeLegado(std::uint8_t keyCode);
void VerificarFaixaKeyCode(std::uint8_t keyCode, const std::string &nome);
std::string ComandoEsperaCheque(std::uint8_t segundosEspera);
// GS ( L or, for bodies above 65535 bytes, GS 8 L in front of the body.
std::string ComandoGraficosNV(const std::string &body);
// ESC ! n from a font set; the bits per attribute differ between models.
struct TVUDiBitsFonte {
  std::uint8_t condensado, negrito, alturaDupla, expandido, italico, sublinhado;
};
std::string ComandoEscExclamacao(const TVUDiPosFonteStatus &fontes, const TVUDiBitsFonte &bits);
