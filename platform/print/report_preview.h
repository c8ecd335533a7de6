// The report preview window: pages on screen, printing and saving as PDF.
#pragma once

#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_pdf.h"

#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QScrollArea;

class ReportPreview : public QDialog {
  Q_OBJECT
 public:
  ReportPreview(ReportDocument document, ReportPrintOptions options, QWidget *parent = nullptr);

  // Info written into a PDF saved from the preview.
  ReportPdfFilter PdfFilter;
  // Replaceable for tests: the file name to save to (empty: cancelled), the printing of
  // the pages, and how an error is shown.
  std::function<QString()> AskFileName;
  std::function<void(const ReportDocument &, const ReportPrintOptions &)> PrintPages;
  std::function<void(const QString &)> ShowError;

  int CurrentPage() const { return page_; }
  void ShowPage(int index);

  QAction *actImprimir;
  QAction *actSalvarPDF;
  QAction *actPrimeira;
  QAction *actAnterior;
  QAction *actProxima;
  QAction *actUltima;
  QLabel *lbPagina;

 private:
  void PrintClicked();
  void SaveClicked();

  ReportDocument document_;
  ReportPrintOptions options_;
  QScrollArea *scroll_;
  QLabel *pageView_;
  int page_ = 0;
};
