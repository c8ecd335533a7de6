// The A4 DANFE printer: layout choice, print jobs of chained documents, PDF files and streams, events and voiding.
#include "danfe/danfe_rl.h"

#include <QBuffer>
#include <ostream>

#include "dfe/dfe_text.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/inut_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/exception.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_setup.h"
#include "platform/text_format.h"

// The Times case leaves the switch and shares the final return, which also serves as the fallback
// for a value outside the enumeration.
QString TFonte::Familia() const {
  switch (Nome) {
    case TNomeFonte::nfCourierNew: return QStringLiteral("Courier New");
    case TNomeFonte::nfArial: return QStringLiteral("Arial");
    case TNomeFonte::nfTimesNewRoman: break;
  }
  return QStringLiteral("Times New Roman");
}

ZIZUzIVeDANFeRL::ZIZUzIVeDANFeRL() = default;
ZIZUzIVeDANFeRL::~ZIZUzIVeDANFeRL() = default;

// In portrait the flag is forced to false whatever the caller asks. The type therefore has to be
// set before this flag: a true given in portrait is lost and does not come back when the layout
// changes.
void ZIZUzIVeDANFeRL::SetExibeEAN(bool AValue) { FExibeEAN = TipoDANFE() == TpcnTipoImpressao::tiRetrato ? false : AValue; }

// Switching to portrait also clears FExibeEAN, which keeps the rule of SetExibeEAN whichever
// setter is called last.
void ZIZUzIVeDANFeRL::SetTipoDANFE(TpcnTipoImpressao AValue) {
  ZIZUzIVeDANFEClass::SetTipoDANFE(AValue);
  if (AValue == TpcnTipoImpressao::tiRetrato) FExibeEAN = false;
}

namespace {

// Etiqueta counts only when the type is neither landscape nor simplified; those two win over it.
// The remaining types fall back to portrait. A factory is returned instead of a form because a job
// needs a new form for each document.
TfrlDANFeRL::Fabrica FabricaDoLayout(const ZIZUzIVeDANFeRL &d) {
  if (d.TipoDANFE() == TpcnTipoImpressao::tiPaisagem) return &CriarDANFeRLPaisagem;
  if (d.TipoDANFE() == TpcnTipoImpressao::tiSimplificado) return &CriarDANFeRLSimplificado;
  if (d.Etiqueta) return &CriarDANFeRLEtiqueta;
  return &CriarDANFeRLRetrato;
}

// The Id of an NF-e carries the prefix "NFe" before the key. Keeping only the digits makes it fit
// for file names and comparable with an event's chNFe.
std::string DigitosId(const TNFe &nfe) { return SomenteDigitosDFe(nfe.infNFe.ID); }

}  // namespace

// Hands over a form that is already built, with the same offset that SalvarPDF (10) or Imprimir
// (0) uses. The report configuration is not applied here.
std::unique_ptr<TfrlDANFeRL> ZIZUzIVeDANFeRL::CriarFormulario(TNFe &ANFe, bool APDF) {
  auto form = FabricaDoLayout(*this)();
  form->Iniciar(*this, ANFe, APDF ? 10 : 0);
  return form;
}

// A given document is used alone and needs no component. Otherwise the result points into the
// component's list, which must not change while the pointers are in use. It may be empty, and the
// callers then produce nothing.
std::vector<TNFe *> ZIZUzIVeDANFeRL::Documentos(TNFe *ANFe) {
  if (ANFe) return {ANFe};
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  std::vector<TNFe *> docs;
  TNotasFiscais &notas = VUDiNFe()->NotasFiscais();
  for (int i = 0; i < notas.Count(); ++i) docs.push_back(&notas.Items(i).NFe());
  return docs;
}

void ZIZUzIVeDANFeRL::ImprimirDANFE(TNFe *ANFe) {
  TfrlDANFeRL::Imprimir(FabricaDoLayout(*this), *this, Documentos(ANFe));
}

// Writes one PDF per document and collects the file names in FArquivoPDF, separated by line
// breaks. Each name is added only after its file was saved, so after a failure the list holds just
// the files finished before it.
void ZIZUzIVeDANFeRL::ImprimirDANFEPDF(TNFe *ANFe) {
  FArquivoPDF.clear();
  const auto nome = [this](TNFe &nfe) {
    return TDFeReportFortes::NomeArquivoPDF(QString::fromStdString(PathPDF()),
                                            QString::fromStdString(DigitosId(nfe) + "-nfe.pdf"),
                                            QString::fromStdString(NomeDocumento()));
  };
  if (ANFe) {
    const QString arquivo = nome(*ANFe);
    TfrlDANFeRL::SalvarPDF(FabricaDoLayout(*this), *this, *ANFe, arquivo);
    FArquivoPDF = arquivo.toStdString();
    return;
  }
  const std::vector<TNFe *> docs = Documentos(nullptr);
  try {
    for (size_t i = 0; i < docs.size(); ++i) {
      // Set before the name and the report are made, so code that reads it during this pass sees
      // the position of the current document. It goes back to 0 on success and on failure alike.
      IndexImpressaoIndividual = static_cast<int>(i);
      const QString arquivo = nome(*docs[i]);
      TfrlDANFeRL::SalvarPDF(FabricaDoLayout(*this), *this, *docs[i], arquivo);
      if (!FArquivoPDF.empty()) FArquivoPDF += "\r\n";
      FArquivoPDF += arquivo.toStdString();
    }
  } catch (...) {
    IndexImpressaoIndividual = 0;
    throw;
  }
  IndexImpressaoIndividual = 0;
}

void ZIZUzIVeDANFeRL::ImprimirDANFEPDF(std::stringstream &AStream, TNFe *ANFe) {
  for (TNFe *nfe : Documentos(ANFe)) {
    // The stream is emptied for each document, since PDFs written end to end do not form one valid
    // PDF. With several documents it ends up holding the last one. str() drops the content and
    // clear() resets the error flags.
    AStream.str(std::string());
    AStream.clear();
    TfrlDANFeRL::SalvarPDF(FabricaDoLayout(*this), *this, *nfe, AStream);
  }
}

// Pairs each event with the document it is printed with. A given document goes with all events,
// without comparing keys. Otherwise the first loaded document with the event's key is taken, and
// the second pointer stays null when none matches, so users of the pairs must accept null.
std::vector<std::pair<TInfEventoCollectionItem *, TNFe *>> ZIZUzIVeDANFeRL::EventosComDocumentos(TNFe *ANFe) {
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  std::vector<std::pair<TInfEventoCollectionItem *, TNFe *>> pares;
  TInfEventoCollection &eventos = VUDiNFe()->EventoNFe().Evento;
  TNotasFiscais &notas = VUDiNFe()->NotasFiscais();
  for (int i = 0; i < eventos.Count(); ++i) {
    TInfEventoCollectionItem *evento = eventos.Items(i);
    TNFe *doc = ANFe;
    if (!ANFe && notas.Count() > 0) {
      const std::string chave = SomenteDigitosDFe(evento->InfEvento.chNFe);
      for (int j = 0; j < notas.Count() && !doc; ++j)
        if (DigitosId(notas.Items(j).NFe()) == chave) doc = &notas.Items(j).NFe();
    }
    pares.emplace_back(evento, doc);
  }
  return pares;
}

void ZIZUzIVeDANFeRL::ImprimirEVENTO(TNFe *ANFe) {
  for (auto &[evento, doc] : EventosComDocumentos(ANFe)) TfrlDANFeEventoRL::Imprimir(*this, *evento, doc);
}

// Follows the naming pattern of ImprimirDANFEPDF, but takes the digits of the event's own id, so
// two events of one document do not share the same suggested name.
void ZIZUzIVeDANFeRL::ImprimirEVENTOPDF(TNFe *ANFe) {
  FArquivoPDF.clear();
  for (auto &[evento, doc] : EventosComDocumentos(ANFe)) {
    const QString arquivo = TDFeReportFortes::NomeArquivoPDF(
        QString::fromStdString(PathPDF()),
        QString::fromStdString(SomenteDigitosDFe(evento->InfEvento.id) + "-procEventoNFe.pdf"),
        QString::fromStdString(NomeDocumento()));
    TfrlDANFeEventoRL::SalvarPDF(*this, *evento, doc, arquivo);
    if (!FArquivoPDF.empty()) FArquivoPDF += "\r\n";
    FArquivoPDF += arquivo.toStdString();
  }
}

// Without a document but with loaded ones, all events are written, each with its match. With a
// document, only the first event bearing its key is written. With no events the stream is left
// untouched.
void ZIZUzIVeDANFeRL::ImprimirEVENTOPDF(std::stringstream &AStream, TNFe *ANFe) {
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  TInfEventoCollection &eventos = VUDiNFe()->EventoNFe().Evento;
  if (eventos.Count() == 0) return;
  TNotasFiscais &notas = VUDiNFe()->NotasFiscais();
  if (!ANFe && notas.Count() > 0) {
    for (auto &[evento, doc] : EventosComDocumentos(nullptr)) TfrlDANFeEventoRL::SalvarPDF(*this, *evento, doc, AStream);
    return;
  }
  if (ANFe) {
    const std::string chave = DigitosId(*ANFe);
    for (int i = 0; i < eventos.Count(); ++i)
      if (SomenteDigitosDFe(eventos.Items(i)->InfEvento.chNFe) == chave) {
        TfrlDANFeEventoRL::SalvarPDF(*this, *eventos.Items(i), ANFe, AStream);
        return;
      }
  }
  // Reached when nothing is loaded and no document was given, or when no event has the given
  // document's key. The first event is then written without a document, because the given one does
  // not belong to it.
  TfrlDANFeEventoRL::SalvarPDF(*this, *eventos.Items(0), nullptr, AStream);
}

void ZIZUzIVeDANFeRL::ImprimirINUTILIZACAO(TNFe *ANFe) {
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  TfrmNFeDAInutRL::Imprimir(*this, VUDiNFe()->InutNFe(), ANFe);
}

void ZIZUzIVeDANFeRL::ImprimirINUTILIZACAOPDF(TNFe *ANFe) {
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  TinutNFe &inut = VUDiNFe()->InutNFe();
  const QString arquivo = TDFeReportFortes::NomeArquivoPDF(
      QString::fromStdString(PathPDF()), QString::fromStdString(SomenteDigitosDFe(inut.ID) + "-procInutNFe.pdf"),
      QString::fromStdString(NomeDocumento()));
  // Recorded before saving, unlike in the event and document methods, so the name remains set even
  // if SalvarPDF raises.
  FArquivoPDF = arquivo.toStdString();
  TfrmNFeDAInutRL::SalvarPDF(*this, inut, ANFe, arquivo);
}

void ZIZUzIVeDANFeRL::ImprimirINUTILIZACAOPDF(std::stringstream &AStream, TNFe *ANFe) {
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  TfrmNFeDAInutRL::SalvarPDF(*this, VUDiNFe()->InutNFe(), ANFe, AStream);
}

// ---- the base form -------------------------------------------------------------------------------------------

TfrlDANFeRL::TfrlDANFeRL() : RLNFe(QStringLiteral("RLNFe")) {
  RLNFe.Print.PreviewTitle = QStringLiteral("DANFe");
  RLPDFFilter1.Creator = QStringLiteral("Projeto VUDi (Componente NF-e)");
  RLPDFFilter1.Author = QStringLiteral("Gerado pelo gerador de relatórios do PDV");
}

TfrlDANFeRL::~TfrlDANFeRL() = default;

// Stores the pointers before Montar, which builds the report. They are not owned: the printer
// object and the document must outlive the form. It also has to run before PreencherInfoPDF, which
// dereferences both.
void TfrlDANFeRL::Iniciar(ZIZUzIVeDANFeRL &ADANFe, TNFe &ANFe, int AAuxDiferencaPDF) {
  fpDANFe = &ADANFe;
  fpNFe = &ANFe;
  fpAuxDiferencaPDF = AAuxDiferencaPDF;
  Montar();
}

// Fills the title and keywords of the PDF from the document. With FormatarNumeroDocumento the
// number 1234 is padded to nine digits in groups of three; otherwise it appears as plain 1234.
void TfrlDANFeRL::PreencherInfoPDF() {
  const TNFe &nfe = *fpNFe;
  const std::string numero =
      fpDANFe->FormatarNumeroDocumento ? FormatFloat("000,000,000", nfe.Ide.nNF) : std::to_string(nfe.Ide.nNF);
  RLPDFFilter1.Title = QString::fromStdString("DANFE - Nota fiscal nº " + numero);
  RLPDFFilter1.Keywords = QString::fromStdString(
      "Número:" + numero + "; Data de emissão: " + FormatDateTime("dd/mm/yyyy", nfe.Ide.dEmi.ToDateTime()) +
      "; Destinatário: " + nfe.Dest.xNome + "; CNPJ: " + nfe.Dest.CNPJCPF +
      "; Valor total: " + FormatFloat(",0.00", nfe.Total.ICMSTot.vNF));
}

void ProduzirRelatorioA4(Report &ARelatorio, const ReportPdfFilter &AFiltro, bool AMostraPreview) {
  const ReportDocument documento = ReportDocument::Build(ARelatorio);
  if (AMostraPreview)
    ReportOutputService::Current().Preview(documento, ARelatorio.Print, AFiltro);
  else
    ReportOutputService::Current().Print(documento, ARelatorio.Print);
}

// All reports given are built into a single document and so into one PDF. A null stream means the
// target is the file set in the filter.
void GravarRelatorioA4(const std::vector<Report *> &ARelatorios, const ReportPdfFilter &AFiltro, std::ostream *AStream) {
  const ReportDocument documento = ReportDocument::Build(ARelatorios);
  if (!AStream) {
    WriteReportPdf(documento, AFiltro);
    return;
  }
  // The PDF writer needs a Qt device while the caller has a standard stream, so the whole PDF is
  // first held in memory. If writing it raises, nothing has reached the caller's stream.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  WriteReportPdf(documento, AFiltro, buffer);
  AStream->write(bytes.constData(), bytes.size());
}

// Chains the documents into one print job. forms owns the reports that cadeia points to, so it has
// to live until the output is done; the unique_ptr elements keep those addresses valid while the
// vector grows. The early return protects front() and back() below.
void TfrlDANFeRL::Imprimir(Fabrica AFabrica, ZIZUzIVeDANFeRL &ADANFe, const std::vector<TNFe *> &ANFes) {
  if (ANFes.empty()) return;
  std::vector<std::unique_ptr<TfrlDANFeRL>> forms;
  std::vector<Report *> cadeia;
  for (TNFe *nfe : ANFes) {
    forms.push_back(AFabrica());
    forms.back()->Iniciar(ADANFe, *nfe, 0);
    cadeia.push_back(&forms.back()->RLNFe);
  }
  // Only the first report is adjusted, and its print settings serve the whole job. The preview
  // takes its PDF filter from the last form.
  TDFeReportFortes::AjustarReport(*cadeia.front(), ADANFe.ConfigRelatorio());
  const ReportDocument documento = ReportDocument::Build(cadeia);
  if (ADANFe.MostraPreview)
    ReportOutputService::Current().Preview(documento, cadeia.front()->Print, forms.back()->RLPDFFilter1);
  else
    ReportOutputService::Current().Print(documento, cadeia.front()->Print);
}

// The form is built first, then the report and filter are adjusted, and the document information
// is filled in last, so its title and keywords are the ones that stand. The file name travels only
// in the filter.
void TfrlDANFeRL::SalvarPDF(Fabrica AFabrica, ZIZUzIVeDANFeRL &ADANFe, TNFe &ANFe, const QString &AFile) {
  auto form = AFabrica();
  form->Iniciar(ADANFe, ANFe, 10);
  const TDFeReportConfig config = ADANFe.ConfigRelatorio();
  TDFeReportFortes::AjustarReport(form->RLNFe, config);
  TDFeReportFortes::AjustarFiltroPDF(form->RLPDFFilter1, config, AFile);
  form->PreencherInfoPDF();
  GravarRelatorioA4({&form->RLNFe}, form->RLPDFFilter1, nullptr);
}

// Same steps as the file variant, but the filter is set up without a file name and the bytes go to
// the caller's stream, which is not emptied here.
void TfrlDANFeRL::SalvarPDF(Fabrica AFabrica, ZIZUzIVeDANFeRL &ADANFe, TNFe &ANFe, std::ostream &AStream) {
  auto form = AFabrica();
  form->Iniciar(ADANFe, ANFe, 10);
  const TDFeReportConfig config = ADANFe.ConfigRelatorio();
  TDFeReportFortes::AjustarReport(form->RLNFe, config);
  TDFeReportFortes::AjustarFiltroStream(form->RLPDFFilter1, config);
  form->PreencherInfoPDF();
  GravarRelatorioA4({&form->RLNFe}, form->RLPDFFilter1, &AStream);
}
