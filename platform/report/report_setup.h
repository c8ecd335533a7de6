// Set-up of a report from a document printer's settings: printer, copies, margins, PDF
// file names, logo, font shrinking and text spaced into columns.
#pragma once

#include <QFont>
#include <QString>
#include <string>

class Report;
class ReportImage;
class ReportMemo;
struct ReportPdfFilter;

// Where and how large a stretched logo is drawn.
struct TExpandeLogoMarcaConfig {
  int Altura = 0;
  int Esquerda = 0;
  int Topo = 0;
  int Largura = 0;
  bool Dimensionar = false;
  bool Esticar = true;
};

// The printing settings of a document printer, as the set-up reads them.
struct TDFeReportConfig {
  bool MostraStatus = true;
  bool MostraSetup = false;
  bool MostraPreview = false;
  int NumCopias = 1;
  std::string Impressora;
  double MargemSuperior = 8;
  double MargemInferior = 8;
  double MargemEsquerda = 6;
  double MargemDireita = 5.1;
  // A picture file name, or the picture's own bytes.
  std::string Logo;
  TExpandeLogoMarcaConfig ExpandeLogoMarcaConfig;
};

// Stateless: class operations only.
class TDFeReportFortes {
 public:
  TDFeReportFortes() = delete;

  // Progress window, print dialog (only without preview) and, with copies above 0, the
  // printer, duplex off and the number of copies.
  static void AjustarReport(Report &report, const TDFeReportConfig &config);
  static void AjustarMargem(Report &report, const TDFeReportConfig &config);
  // The PDF file: a bare name goes to the program's folder, a folder is created with its
  // parents. Raises "Erro ao gerar PDF. Arquivo não informado" for an empty name and
  // "Erro ao gerar PDF. Diretório: <folder> não pode ser criado" when it cannot be made.
  static void AjustarFiltroPDF(ReportPdfFilter &filter, const TDFeReportConfig &config, const QString &fileName);
  static void AjustarFiltroStream(ReportPdfFilter &filter, const TDFeReportConfig &config);
  // Loads the logo from a file, or else from the text taken as picture bytes. False,
  // with the image empty, when there is no logo or it cannot be read; a file of the database raises its
  // refusal, so the print says why it has no logo.
  static bool CarregarLogo(ReportImage &image, const std::string &logo);
  // Shrinks the memo's font one point at a time, not below max(1, minimum), until its
  // whole text fits its width.
  static void DiminuirFonteSeNecessario(ReportMemo &memo, int minimo);
  // The widest form of a text with "|" column separators that stays below `width`
  // pixels in `font`: each separator becomes a run of blanks, the rightmost runs taking
  // one blank more when they do not divide evenly; without separators, blanks at the end.
  static QString EspacejarTextoGrafico(const QString &text, int width, const QFont &font);
  static void AjustarLogo(ReportImage &image, const TExpandeLogoMarcaConfig &config);

  // The one PDF file-name rule: the folder (ending in a delimiter when not empty) and
  // the document's name, or the default name when the document has none.
  static QString NomeArquivoPDF(const QString &pathPDF, const QString &nomePadrao, const QString &nomeDocumento);
  // The text widened to n characters (step of EspacejarTextoGrafico).
  static QString Espacejar(const QString &text, qsizetype n);
};
