// The DANFCe report printer: document choice, report set-up, printer, preview and PDF outputs.
#include "danfe/danfce_fortes.h"

#include <QBuffer>
#include <cmath>

#include "dfe/dfe_text.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/exception.h"
#include "platform/report/report.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"
#include "platform/report/report_setup.h"

// Produces the receipt on a printer, in a preview or as PDF. The public print methods differ only
// in the document, the cancelled and short flags and the output; they select the document into
// FpNFe and then hand over to ExecutarRelatorio, which builds the form, lays it out and sends it
// on. FpNFe must be set before that call, because the access key is read from it.
int LarguraPapelMm(int pixels) {
  // A pixel is 25.4 / 96 mm, so the default roll of 302 pixels gives 79.9 and rounds to 80.
  return static_cast<int>(std::nearbyint(pixels / (96.0 / 25.4)));  // the default rounding is halves to even
}

ZIZUzIVeDANFCeFortes::ZIZUzIVeDANFCeFortes() = default;
ZIZUzIVeDANFCeFortes::~ZIZUzIVeDANFCeFortes() = default;

// A document passed in wins; otherwise the first note of the attached component is used, and
// without a component this throws. Only the pointer is kept, so the document must stay alive while
// it is printed.
void ZIZUzIVeDANFCeFortes::PrepararDocumento(TNFe *ANFe) {
  if (ANFe) {
    FpNFe = ANFe;
    return;
  }
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  FpNFe = &VUDiNFe()->NotasFiscais().Items(0).NFe();
}

// The form holds a reference to this object, which must therefore outlive it.
std::unique_ptr<ZIZUzIVeDANFCeFortesFr> ZIZUzIVeDANFCeFortes::MontarFormulario(TNFe *ANFe, bool ACancelamento,
                                                                              bool AResumido) {
  PrepararDocumento(ANFe);
  return std::make_unique<ZIZUzIVeDANFCeFortesFr>(*this, ACancelamento, AResumido || !ImprimeItens,
                                                  ZIZUzIVeDANFCeFiltro::fiNenhum);
}

void ZIZUzIVeDANFCeFortes::ExecutarRelatorio(bool ACancelamento, bool AResumido, ZIZUzIVeDANFCeFiltro AFiltro,
                                             std::stringstream *AStream) {
  // With ImprimeItens off, even a full print is made in the short form.
  ZIZUzIVeDANFCeFortesFr form(*this, ACancelamento, AResumido || !ImprimeItens, AFiltro);
  Report &r = form.Relatorio();
  const TDFeReportConfig config = ConfigRelatorio();
  TDFeReportFortes::AjustarReport(r, config);
  const std::string chave = SomenteDigitosDFe(FpNFe->infNFe.ID);
  std::string titulo = NomeDocumento();
  // Without a document name, the title comes from the key's digits: "<key>-nfe.xml", or
  // "<key>-cancelado-nfe.xml" for a cancellation.
  if (titulo.empty()) titulo = chave + (ACancelamento ? "-cancelado" : "") + "-nfe.xml";
  r.Print.JobTitle = QString::fromStdString(titulo);
  r.Print.PreviewTitle = r.Print.JobTitle;

  ReportPdfFilter pdf;
  pdf.Creator = QStringLiteral("Projeto VUDi");
  pdf.Title = r.Print.JobTitle;
  // The printer and preview path ends here, so it leaves FArquivoPDF as it was.
  if (AFiltro == ZIZUzIVeDANFCeFiltro::fiNenhum) {
    const ReportDocument documento = ReportDocument::Build(r);
    if (MostraPreview)
      ReportOutputService::Current().Preview(documento, r.Print, pdf);
    else
      ReportOutputService::Current().Print(documento, r.Print);
    return;
  }
  const ReportDocument documento = ReportDocument::Build(r);
  // A report without pages writes nothing: the stream stays untouched and no file is made.
  if (documento.PageCount() == 0) return;
  if (AStream) {
    TDFeReportFortes::AjustarFiltroStream(pdf, config);
    // The PDF is completed in memory first and then copied to the caller's stream, because the
    // writer needs a Qt device.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteReportPdf(documento, pdf, buffer);
    AStream->write(bytes.constData(), bytes.size());
    return;
  }
  const QString nome = TDFeReportFortes::NomeArquivoPDF(QString::fromStdString(PathPDF()),
                                                        QString::fromStdString(chave + "-nfe.pdf"),
                                                        QString::fromStdString(NomeDocumento()));
  TDFeReportFortes::AjustarFiltroPDF(pdf, config, nome);
  WriteReportPdf(documento, pdf);
  // Records the file just written; when several notes are printed, the last one's name remains.
  FArquivoPDF = pdf.FileName.toStdString();
}

void ZIZUzIVeDANFCeFortes::ImprimirDANFE(TNFe *ANFe) {
  PrepararDocumento(ANFe);
  ExecutarRelatorio(false, false, ZIZUzIVeDANFCeFiltro::fiNenhum, nullptr);
}

void ZIZUzIVeDANFCeFortes::ImprimirDANFEResumido(TNFe *ANFe) {
  PrepararDocumento(ANFe);
  ExecutarRelatorio(false, true, ZIZUzIVeDANFCeFiltro::fiNenhum, nullptr);
}

void ZIZUzIVeDANFCeFortes::ImprimirDANFECancelado(TNFe *ANFe) {
  PrepararDocumento(ANFe);
  // A cancellation is printed with both flags set, cancelled and short.
  ExecutarRelatorio(true, true, ZIZUzIVeDANFCeFiltro::fiNenhum, nullptr);
}

void ZIZUzIVeDANFCeFortes::ImprimirEVENTO(TNFe *ANFe) { ImprimirDANFECancelado(ANFe); }

// With a document, writes that one; without, writes one PDF for each note of the component. The
// file name is cleared first, so it stays empty if nothing gets written.
void ZIZUzIVeDANFCeFortes::ImprimirDANFEPDF(TNFe *ANFe) {
  FArquivoPDF.clear();
  if (ANFe) {
    PrepararDocumento(ANFe);
    ExecutarRelatorio(false, false, ZIZUzIVeDANFCeFiltro::fiPDF, nullptr);
    return;
  }
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  TNotasFiscais &notas = VUDiNFe()->NotasFiscais();
  try {
    for (int i = 0; i < notas.Count(); ++i) {
      // Holds the position of the note being printed during its run. It goes back to 0 on both
      // ways out, by exception or after the last note, so a later single print doesn't see an old
      // index.
      IndexImpressaoIndividual = i;
      FpNFe = &notas.Items(i).NFe();
      ExecutarRelatorio(false, false, ZIZUzIVeDANFCeFiltro::fiPDF, nullptr);
    }
  } catch (...) {
    IndexImpressaoIndividual = 0;
    throw;
  }
  IndexImpressaoIndividual = 0;
}

// Unlike the file variant, a null document here means just the first note, so the stream receives
// a single PDF.
void ZIZUzIVeDANFCeFortes::ImprimirDANFEPDF(std::stringstream &AStream, TNFe *ANFe) {
  PrepararDocumento(ANFe);
  ExecutarRelatorio(false, false, ZIZUzIVeDANFCeFiltro::fiPDF, &AStream);
}

void ZIZUzIVeDANFCeFortes::ImprimirDANFEResumidoPDF(TNFe *ANFe) {
  PrepararDocumento(ANFe);
  ExecutarRelatorio(false, true, ZIZUzIVeDANFCeFiltro::fiPDF, nullptr);
}

void ZIZUzIVeDANFCeFortes::ImprimirDANFEResumidoPDF(std::stringstream &AStream, TNFe *ANFe) {
  PrepararDocumento(ANFe);
  ExecutarRelatorio(false, true, ZIZUzIVeDANFCeFiltro::fiPDF, &AStream);
}

void ZIZUzIVeDANFCeFortes::ImprimirEVENTOPDF(TNFe *ANFe) {
  PrepararDocumento(ANFe);
  ExecutarRelatorio(true, true, ZIZUzIVeDANFCeFiltro::fiPDF, nullptr);
}

void ZIZUzIVeDANFCeFortes::ImprimirEVENTOPDF(std::stringstream &AStream, TNFe *ANFe) {
  PrepararDocumento(ANFe);
  ExecutarRelatorio(true, true, ZIZUzIVeDANFCeFiltro::fiPDF, &AStream);
}
