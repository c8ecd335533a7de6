// ZIZUzIVeDANFCeFortes: the DANFCe as a roll-paper report on a printer, in the preview or as PDF.
#pragma once

#include <memory>
#include <sstream>
#include <string>

#include "danfe/danfce_class.h"

class Report;
class ZIZUzIVeDANFCeFortesFr;

enum class ZIZUzIVeDANFCeFiltro { fiNenhum, fiPDF };

// The font of the item lines and of their discount and surcharge lines.
struct TFonteLinhaItem {
  std::string Nome = "Lucida Console";
  double Tamanho = 7;  // points
  bool Negrito = false;
};

class ZIZUzIVeDANFCeFortes : public ZIZUzIVeDANFCEClass {
 public:
  ZIZUzIVeDANFCeFortes();
  ~ZIZUzIVeDANFCeFortes() override;

  std::string ClassName() const override { return "ZIZUzIVeDANFCeFortes"; }

  int TamanhoLogoHeight = 50;
  int TamanhoLogoWidth = 77;
  TFonteLinhaItem FonteLinhaItem;

  void ImprimirDANFE(TNFe *ANFe = nullptr) override;
  void ImprimirDANFECancelado(TNFe *ANFe = nullptr) override;
  void ImprimirDANFEResumido(TNFe *ANFe = nullptr) override;
  void ImprimirDANFEPDF(TNFe *ANFe = nullptr) override;
  void ImprimirDANFEPDF(std::stringstream &AStream, TNFe *ANFe = nullptr) override;
  void ImprimirDANFEResumidoPDF(TNFe *ANFe = nullptr) override;
  void ImprimirDANFEResumidoPDF(std::stringstream &AStream, TNFe *ANFe = nullptr) override;
  void ImprimirEVENTO(TNFe *ANFe = nullptr) override;
  void ImprimirEVENTOPDF(TNFe *ANFe = nullptr) override;
  void ImprimirEVENTOPDF(std::stringstream &AStream, TNFe *ANFe = nullptr) override;

  // The document last printed (not owned).
  TNFe *FpNFe = nullptr;

  // Builds the report of a print without producing it: the laid-out receipt for tests and
  // measurements. The report lives as long as the returned form.
  std::unique_ptr<ZIZUzIVeDANFCeFortesFr> MontarFormulario(TNFe *ANFe, bool ACancelamento, bool AResumido);

 private:
  friend class ZIZUzIVeDANFCeFortesFr;
  void PrepararDocumento(TNFe *ANFe);
  void ExecutarRelatorio(bool ACancelamento, bool AResumido, ZIZUzIVeDANFCeFiltro AFiltro,
                         std::stringstream *AStream);
};

// The form of one print: the sale receipt rlVenda or the cancellation receipt rlCancelamento.
class ZIZUzIVeDANFCeFortesFr {
 public:
  ZIZUzIVeDANFCeFortesFr(ZIZUzIVeDANFCeFortes &AOwner, bool ACancelamento, bool AResumido,
                         ZIZUzIVeDANFCeFiltro AFiltro);
  ~ZIZUzIVeDANFCeFortesFr();

  Report &Relatorio() { return *FRelatorio; }
  // The item line texts of the sale receipt, exposed for their fitting rule.
  std::string AcomodarDescricao(const std::string &xProd, const std::string &linha, double larguraMemo) const;

  ZIZUzIVeDANFCeFortes &fVUDiNFeDANFCeFortes;
  int fNumItem = 0;
  int fNumPagto = 0;
  bool fResumido = false;
  ZIZUzIVeDANFCeFiltro fFiltro = ZIZUzIVeDANFCeFiltro::fiNenhum;

 private:
  void MontarVenda();
  void MontarCancelamento();
  std::unique_ptr<Report> FRelatorio;
};

// Paper width in millimetres of a roll of `pixels` screen pixels at 96 per inch, halves to even.
int LarguraPapelMm(int pixels);
