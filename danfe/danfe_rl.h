// ZIZUzIVeDANFeRL, the A4 DANFE printer, with its font settings and the base form of its layouts.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "danfe/danfe_class.h"
#include "platform/report/report.h"
#include "platform/report/report_pdf.h"

struct TInfEventoCollectionItem;
class TinutNFe;
class ReportDocument;

enum class TNomeFonte : uint8_t { nfTimesNewRoman, nfCourierNew, nfArial };

// The printer's font settings ("Fonte").
class TFonte {
 public:
  TNomeFonte Nome = TNomeFonte::nfTimesNewRoman;
  bool Negrito = false;
  int TamanhoFonteRazaoSocial = 8;
  int TamanhoFonteEndereco = 0;
  int TamanhoFonteInformacoesComplementares = 8;
  int TamanhoFonteDemaisCampos = 8;

  // The family the layouts use for this setting.
  QString Familia() const;
};

class TfrlDANFeRL;

class ZIZUzIVeDANFeRL : public ZIZUzIVeDANFEClass {
 public:
  ZIZUzIVeDANFeRL();
  ~ZIZUzIVeDANFeRL() override;

  std::string ClassName() const override { return "ZIZUzIVeDANFeRL"; }

  std::string MarcadAgua;
  int LarguraCodProd = 54;
  TFonte Fonte;
  bool ExibeEAN() const { return FExibeEAN; }
  // Never true under the portrait layout.
  virtual void SetExibeEAN(bool AValue);
  int AltLinhaComun = 30;
  int EspacoEntreProdutos = 7;
  bool AlternaCoresProdutos = false;
  QColor CorDestaqueProdutos = Qt::white;
  int TamanhoLogoHeight = 0;
  int TamanhoLogoWidth = 0;
  int RecuoEndereco = 0;
  int RecuoEmpresa = 0;
  bool LogoemCima = false;
  int RecuoLogo = 0;
  bool ImprimeContinuacaoDadosAdicionaisPrimeiraPagina = false;

  // Clears ExibeEAN when the layout becomes portrait.
  void SetTipoDANFE(TpcnTipoImpressao AValue) override;

  void ImprimirDANFE(TNFe *ANFe = nullptr) override;
  void ImprimirDANFEPDF(TNFe *ANFe = nullptr) override;
  void ImprimirDANFEPDF(std::stringstream &AStream, TNFe *ANFe = nullptr) override;
  void ImprimirEVENTO(TNFe *ANFe = nullptr) override;
  void ImprimirEVENTOPDF(TNFe *ANFe = nullptr) override;
  void ImprimirEVENTOPDF(std::stringstream &AStream, TNFe *ANFe = nullptr) override;
  void ImprimirINUTILIZACAO(TNFe *ANFe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(TNFe *ANFe = nullptr) override;
  void ImprimirINUTILIZACAOPDF(std::stringstream &AStream, TNFe *ANFe = nullptr) override;

  // The form of the layout the options choose, fed with one document; tests lay it out
  // without producing any output. `APDF` gives the width correction of PDF output.
  std::unique_ptr<TfrlDANFeRL> CriarFormulario(TNFe &ANFe, bool APDF = false);

 private:
  std::vector<TNFe *> Documentos(TNFe *ANFe);
  // Each event with the document it prints with (null: without document data).
  std::vector<std::pair<TInfEventoCollectionItem *, TNFe *>> EventosComDocumentos(TNFe *ANFe);
  bool FExibeEAN = false;
};

// The base of the A4 layouts: one form per document, its report and its PDF filter.
class TfrlDANFeRL {
 public:
  virtual ~TfrlDANFeRL();
  TfrlDANFeRL(const TfrlDANFeRL &) = delete;
  TfrlDANFeRL &operator=(const TfrlDANFeRL &) = delete;

  Report RLNFe;
  ReportPdfFilter RLPDFFilter1;
  TNFe *fpNFe = nullptr;
  ZIZUzIVeDANFeRL *fpDANFe = nullptr;
  QColor fpCorDestaqueProdutos = QColor(0xE5, 0xE5, 0xE5);
  int fpLinhasUtilizadas = 0;
  int fpAuxDiferencaPDF = 0;
  int fpQuantItens = 0;
  int fpItemAtual = 0;

  // Builds the layout's bands for the document; they are filled when the report is laid out.
  void Iniciar(ZIZUzIVeDANFeRL &ADANFe, TNFe &ANFe, int AAuxDiferencaPDF);
  void PreencherInfoPDF();

  using Fabrica = std::unique_ptr<TfrlDANFeRL> (*)();
  // The documents as one job, each with its own page numbers.
  static void Imprimir(Fabrica AFabrica, ZIZUzIVeDANFeRL &ADANFe, const std::vector<TNFe *> &ANFes);
  static void SalvarPDF(Fabrica AFabrica, ZIZUzIVeDANFeRL &ADANFe, TNFe &ANFe, const QString &AFile);
  static void SalvarPDF(Fabrica AFabrica, ZIZUzIVeDANFeRL &ADANFe, TNFe &ANFe, std::ostream &AStream);

 protected:
  TfrlDANFeRL();
  virtual void Montar() = 0;
};

// The layout forms.
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLRetrato();
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLPaisagem();
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLSimplificado();
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLEtiqueta();

// The event report of one event, with its document or without (null).
class TfrlDANFeEventoRL {
 public:
  TfrlDANFeEventoRL(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe);
  ~TfrlDANFeEventoRL();
  Report RLEvento;
  ReportPdfFilter RLPDFFilter1;
  TNFe *fpNFe = nullptr;
  ZIZUzIVeDANFeRL &fpDANFe;
  TInfEventoCollectionItem &fpEventoNFe;

  static void Imprimir(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe);
  static void SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe, const QString &AFile);
  static void SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TInfEventoCollectionItem &AEvento, TNFe *ANFe,
                        std::ostream &AStream);

 private:
  void Montar();
  void PreencherInfoPDF();
};

// The number-voiding report of the component's InutNFe.
class TfrmNFeDAInutRL {
 public:
  TfrmNFeDAInutRL(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe);
  ~TfrmNFeDAInutRL();
  Report RLNFeInut;
  ReportPdfFilter RLPDFFilter1;
  ZIZUzIVeDANFeRL &fpDANFe;
  TinutNFe &fpInutNFe;
  TNFe *fpNFe = nullptr;

  static void Imprimir(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe);
  static void SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe, const QString &AFile);
  static void SalvarPDF(ZIZUzIVeDANFeRL &ADANFe, TinutNFe &AInutNFe, TNFe *ANFe, std::ostream &AStream);

 private:
  void Montar();
  void PreencherInfoPDF();
};

// Shared by the A4 reports: the report's output (preview or printer) and its PDF.
void ProduzirRelatorioA4(Report &ARelatorio, const ReportPdfFilter &AFiltro, bool AMostraPreview);
void GravarRelatorioA4(const std::vector<Report *> &ARelatorios, const ReportPdfFilter &AFiltro, std::ostream *AStream);
