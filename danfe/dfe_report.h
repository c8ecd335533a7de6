// TVUDiDFeReport, the settings of every document printer, and TVUDiDFeDANFeReport, the DANFE frame with its texts.
#pragma once

#include <cstdint>
#include <string>

#include "dfe/conversion_tables.h"
#include "nfe/model/nfe_conversion.h"
#include "nfe/sefaz/danfe_interface.h"
#include "platform/currency.h"
#include "platform/report/report_setup.h"

class TNFe;

enum class TDetFormato : uint8_t { tdetInteger, tdetMascara };

// Decimal places of quantities, unit values and rates; the setters clamp.
class TCasasDecimais {
 public:
  TDetFormato Formato = TDetFormato::tdetInteger;
  int qCom() const { return FqCom; }
  void SetqCom(int v) { FqCom = Limitar(v, 4); }
  int vUnCom() const { return FvUnCom; }
  void SetvUnCom(int v) { FvUnCom = Limitar(v, 10); }
  int Aliquota() const { return FAliquota; }
  void SetAliquota(int v) { FAliquota = Limitar(v, 4); }
  std::string MaskqCom = ",0.00";
  std::string MaskvUnCom = ",0.00";
  std::string MaskAliquota = ",0.00";

 private:
  static int Limitar(int v, int maximo) { return v < 0 ? 0 : (v > maximo ? maximo : v); }
  int FqCom = 2;
  int FvUnCom = 2;
  int FAliquota = 2;
};

enum class TpcnTributos : uint8_t { trbNenhum, trbNormal, trbSeparadamente };
enum class TinfAdcProd : uint8_t { infNenhum, infDescricao, infSeparadamente };
enum class TValorLiquido : uint8_t { TVLFrete, TVLDesconto, TVLOutros, TVLSeguros };

// A set of TValorLiquido.
class TValorLiquidoFlag {
 public:
  TValorLiquidoFlag() = default;
  TValorLiquidoFlag(std::initializer_list<TValorLiquido> membros) {
    for (auto m : membros) bits_ |= Bit(m);
  }
  bool Has(TValorLiquido m) const { return (bits_ & Bit(m)) != 0; }
  static TValorLiquidoFlag Todos() {
    return {TValorLiquido::TVLFrete, TValorLiquido::TVLDesconto, TValorLiquido::TVLOutros, TValorLiquido::TVLSeguros};
  }

 private:
  static unsigned Bit(TValorLiquido m) { return 1u << static_cast<unsigned>(m); }
  unsigned bits_ = 0;
};

// The settings any document printer has, and the number formatters.
class TVUDiDFeReport {
 public:
  TVUDiDFeReport();
  virtual ~TVUDiDFeReport();

  // The credit line new printers start with; the till sets its product's own line at start-up.
  static const std::string &SistemaPadrao();
  static void SetSistemaPadrao(const std::string &AValue);

  std::string Impressora;
  const std::string &NomeDocumento() const { return FNomeDocumento; }
  // Trimmed; a folder part becomes the PDF folder; ".pdf" is added to a name without extension.
  void SetNomeDocumento(const std::string &AValue);
  int NumCopias() const { return FNumCopias; }
  void SetNumCopias(int AValue) {
    if (AValue >= 0) FNumCopias = AValue;
  }
  bool MostraPreview = true;
  bool MostraSetup = false;
  bool MostraStatus = true;
  // The stored folder, or the program's folder + "pdf/"; passed through ComporCaminhoPDF
  // when UsaSeparadorPathPDF is on.
  std::string PathPDF();
  // Trimmed; a file name in it becomes NomeDocumento; a folder ends in "/".
  void SetPathPDF(const std::string &AValue);
  bool UsaSeparadorPathPDF = false;
  std::string Logo;
  std::string Sistema;
  std::string Usuario;
  std::string Site;
  std::string Email;
  double MargemInferior = 8;
  double MargemSuperior = 8;
  double MargemEsquerda = 6;
  double MargemDireita = 5.1;
  bool ExpandeLogoMarca = false;
  TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
  TCasasDecimais CasasDecimais;
  bool AlterarEscalaPadrao = false;
  int NovaEscala = 96;
  bool FormularioContinuo = false;
  // The document a page back-end is writing to its own PDF.
  int IndexImpressaoIndividual = 0;

  virtual std::string ComporCaminhoPDF(const std::string &APath);
  virtual std::string FormatarQuantidade(double dValor, bool dForcarDecimais = true);
  virtual std::string FormatarValorUnitario(double dValor);
  virtual std::string FormatarAliquota(double dValor);

  // The settings as the report set-up reads them.
  TDFeReportConfig ConfigRelatorio() const;

 private:
  std::string FNomeDocumento;
  std::string FPathPDF;
  int FNumCopias = 1;
};

// "0" for no places, else ",0." and the zeros.
std::string MascaraDecimais(int casas);
// Brazilian number format; an empty mask is ",0.00".
std::string FormatarNumeroBR(double valor, const std::string &mascara = ",0.00");

// The DANFE frame: the link to the NF-e component, the shared options, the print operations of
// TDANFeInterface and the texts (Manter*) that turn document fields into printed text.
class TVUDiDFeDANFeReport : public TVUDiDFeReport, public TDANFeInterface {
 public:
  TVUDiDFeDANFeReport();
  ~TVUDiDFeDANFeReport() override;

  std::string ClassName() const override { return "TVUDiDFeDANFeReport"; }

  bool QuebraLinhaEmDetalhamentos = true;
  bool ImprimeTotalLiquido = false;
  TpcnTributos ImprimeTributos = TpcnTributos::trbNormal;
  bool ExibeICMSDesoneradoComoDesconto = false;
  bool ExibeTotalTributosItem = false;
  TinfAdcProd ExibeInforAdicProduto = TinfAdcProd::infDescricao;
  bool ImprimeCodigoEan = false;
  bool ImprimeInfContr = true;
  bool ImprimeNomeFantasia = false;
  bool ImprimeXPedNItemPed = false;

  std::string Protocolo;
  Currency vTribFed;
  Currency vTribEst;
  Currency vTribMun;

  // The folder of the document at IndexImpressaoIndividual by the component's file settings.
  std::string ComporCaminhoPDF(const std::string &APath) override;

  std::string CaractereQuebraDeLinha() const;
  virtual std::string SeparadorDetalhamentos() const;
  virtual std::string ManterCodigo(const std::string &scEAN, const std::string &scProd);
  virtual std::string ManterNomeImpresso(const std::string &sXNome, const std::string &sXFant);
  virtual std::string ManterUnidades(const std::string &sUCom, const std::string &sUTrib);
  virtual std::string ManterQuantidades(double dQCom, double dQTrib);
  virtual std::string ManterValoresUnitarios(double dVCom, double dVTrib);
  virtual std::string ManterInfAdFisco(const TNFe &ANFe);
  virtual std::string TrataDocumento(const std::string &sCNPJCPF);
  virtual std::string ManterinfAdProd(const TNFe &aNFE, int inItem);
  virtual std::string ManterXPedNItemPed(const TNFe &aNFE, int inItem);
  virtual std::string ManterInfCompl(const TNFe &ANFe);
  virtual std::string ManterInfContr(const TNFe &ANFe);
  virtual std::string ManterObsFisco(const TNFe &ANFe);
  virtual std::string ManterProcreferenciado(const TNFe &ANFe);
  virtual std::string ManterVprod(double dVProd, double dvDesc);
  virtual std::string ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST);
  virtual std::string ManterdvTotTrib(double dvTotTrib);

  std::string ManterXProd(const TNFe &aNFE, int inItem);
  double CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem, TValorLiquidoFlag ATipoCalculo);
  double CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem) {
    return CalcularValorLiquidoItem(ANFE, ANItem, TValorLiquidoFlag::Todos());
  }
  double CalcularValorDescontoItem(const TNFe &ANFE, int ANItem);
  double CalcularValorDescontoTotal(const TNFe &ANFE);

 protected:
  // The document to print: the given one, else the first of the linked component
  // ("Componente VUDiNFe não atribuído" without one).
  TNFe &DocumentoOuPrimeiro(TNFe *ANFe);
};
