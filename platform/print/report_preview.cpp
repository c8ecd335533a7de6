// Preview window of laid-out reports, with page navigation, printing and saving as PDF.
#include "platform/print/report_preview.h"

#include "platform/exception.h"
#include "platform/gui/file_picker.h"
#include "platform/print/report_printer.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The window the preview opens in front of: the modal one in force, else the active one.
QWidget *Opener(QWidget *parent) {
  if (parent) return parent;
  if (QWidget *modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// Room for the window manager's frame and title bar around the preview.
const QSize kMoldura(16, 40);

}  // namespace

ReportPreview::ReportPreview(ReportDocument document, ReportPrintOptions options, QWidget *parent)
    : QDialog(Opener(parent)), document_(std::move(document)), options_(std::move(options)) {
  setObjectName(QStringLiteral("ReportPreview"));
  setWindowTitle(options_.PreviewTitle.isEmpty() ? QStringLiteral("Visualização de impressão") : options_.PreviewTitle);
  // Only a starting value: the member is public, and ReportPrinterService::Preview replaces it
  // after construction. SaveClicked reads it at the click.
  PdfFilter.Title = options_.JobTitle;

  auto *toolbar = new QToolBar(this);
  auto add = [&](const char *name, const QString &text) {
    QAction *action = toolbar->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  actImprimir = add("actImprimir", QStringLiteral("Imprimir"));
  actSalvarPDF = add("actSalvarPDF", QStringLiteral("Salvar PDF"));
  toolbar->addSeparator();
  actPrimeira = add("actPrimeira", QStringLiteral("Primeira"));
  actAnterior = add("actAnterior", QStringLiteral("Anterior"));
  actProxima = add("actProxima", QStringLiteral("Próxima"));
  actUltima = add("actUltima", QStringLiteral("Última"));
  lbPagina = new QLabel(this);
  lbPagina->setObjectName(QStringLiteral("lbPagina"));
  toolbar->addWidget(lbPagina);

  // Created without a parent because setWidget below hands the label to the scroll area, which
  // then deletes it.
  pageView_ = new QLabel;
  pageView_->setAlignment(Qt::AlignCenter);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(pageView_);
  // The label grows to fill the viewport, which keeps a page smaller than the window centred; a
  // larger page still scrolls.
  scroll_->setWidgetResizable(true);
  scroll_->setBackgroundRole(QPalette::Dark);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(toolbar);
  layout->addWidget(scroll_);
  // An A4 page wide, and short enough for a till's 1366×768 screen under a title bar, or for the smaller
  // screen it opens on, so the toolbar stays in reach; the pages scroll.
  QSize tamanho(900, 720);
  // With 1366×728 available, the frame allowance leaves 1350×688 and the window opens at 900×688.
  // Without a screen the size stays as set above.
  if (const QScreen *tela = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen())
    tamanho = tamanho.boundedTo(tela->availableGeometry().size() - kMoldura);
  resize(tamanho);

  // The three hooks get their defaults here and are looked up at each click, so a caller can
  // replace them at any time after construction.
  AskFileName = [this] {
    return FilePicker::SaveFileName(this, QStringLiteral("Salvar PDF"), QString(),
                                    QStringLiteral("PDF (*.pdf)"), QStringLiteral("PDF"));
  };
  PrintPages = [](const ReportDocument &pages, const ReportPrintOptions &printOptions) {
    PrintReportDocument(pages, printOptions);
  };
  ShowError = [this](const QString &message) { QMessageBox::warning(this, windowTitle(), message); };

  connect(actImprimir, &QAction::triggered, this, &ReportPreview::PrintClicked);
  connect(actSalvarPDF, &QAction::triggered, this, &ReportPreview::SaveClicked);
  connect(actPrimeira, &QAction::triggered, this, [this] { ShowPage(0); });
  // Previous and next pass their index unchecked, since ShowPage brings it into range.
  connect(actAnterior, &QAction::triggered, this, [this] { ShowPage(page_ - 1); });
  connect(actProxima, &QAction::triggered, this, [this] { ShowPage(page_ + 1); });
  connect(actUltima, &QAction::triggered, this, [this] { ShowPage(document_.PageCount() - 1); });
  ShowPage(0);
}

void ReportPreview::ShowPage(int index) {
  // Without pages the upper bound for std::clamp would be -1, below the lower bound of 0, which is
  // undefined; the return has to come first.
  if (document_.PageCount() == 0) {
    lbPagina->setText(QString());
    return;
  }
  page_ = std::clamp(index, 0, document_.PageCount() - 1);
  // Only the page shown is rendered, anew on each change. The resolution follows the screen's
  // scale: a ratio of 2 asks for 192 dots per inch instead of 96.
  pageView_->setPixmap(QPixmap::fromImage(document_.RenderPage(page_, 96 * devicePixelRatioF())));
  lbPagina->setText(QStringLiteral("Página %1 de %2").arg(page_ + 1).arg(document_.PageCount()));
  // page_ counts from 0. On the last of three pages it is 2, and 2 + 1 < 3 is false, so next and
  // last go off; a single page turns off all four.
  actPrimeira->setEnabled(page_ > 0);
  actAnterior->setEnabled(page_ > 0);
  actProxima->setEnabled(page_ + 1 < document_.PageCount());
  actUltima->setEnabled(page_ + 1 < document_.PageCount());
}

void ReportPreview::PrintClicked() {
  try {
    PrintPages(document_, options_);
  } catch (const Exception &error) {
    ShowError(QString::fromStdString(error.Message()));
  }
}

void ReportPreview::SaveClicked() {
  const QString fileName = AskFileName();
  if (fileName.isEmpty()) return;
  try {
    // The chosen name goes into a copy, so PdfFilter keeps what the caller set and the next save
    // does not inherit this file name.
    ReportPdfFilter filter = PdfFilter;
    filter.FileName = fileName;
    WriteReportPdf(document_, filter);
  } catch (const Exception &error) {
    ShowError(QString::fromStdString(error.Message()));
  }
}
