// The narrow door from the report engine to printers and the preview window.
//
// The engine links only Qt Gui; the printer and preview (platform/print) implement this
// service and the program installs it at start-up, so that report code prints and
// previews without depending on Qt Widgets.
#pragma once

class ReportDocument;
struct ReportPdfFilter;
struct ReportPrintOptions;

class ReportOutputService {
 public:
  virtual ~ReportOutputService();
  // Prints the pages on the options' printer (the default one when none is named).
  virtual void Print(const ReportDocument &document, const ReportPrintOptions &options) = 0;
  // Shows the pages in the modal preview, which offers printing and saving as PDF (with
  // the info of `pdf`; its file name is asked for).
  virtual void Preview(const ReportDocument &document, const ReportPrintOptions &options, const ReportPdfFilter &pdf) = 0;

  // The installed service; raises an Exception when none is installed.
  static ReportOutputService &Current();
  static void Install(ReportOutputService *service);
};
