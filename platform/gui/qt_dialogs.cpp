// The dialog service of the running program: real modal Qt message and input boxes.
#include "platform/gui/qt_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QTextBoundaryFinder>
#include <QTextDocument>

namespace {

QWidget *Parent() {
  QWidget *owner = DialogOwner::Current();
  return owner && owner->isVisible() ? owner : QApplication::activeWindow();
}

QString Title(const QString &caption) {
  if (!caption.isEmpty()) return caption;
  const QString name = QGuiApplication::applicationDisplayName();
  return name.isEmpty() ? QCoreApplication::applicationName() : name;
}

struct ButtonText {
  int result;
  QMessageBox::ButtonRole role;
  const char *text;
};

const ButtonText Buttons[] = {
    {DialogResult::Ok, QMessageBox::AcceptRole, "OK"},
    {DialogResult::Cancel, QMessageBox::RejectRole, "Cancelar"},
    {DialogResult::Abort, QMessageBox::RejectRole, "Anular"},
    {DialogResult::Retry, QMessageBox::AcceptRole, "Repetir"},
    {DialogResult::Ignore, QMessageBox::AcceptRole, "Ignorar"},
    {DialogResult::Yes, QMessageBox::YesRole, "Sim"},
    {DialogResult::No, QMessageBox::NoRole, "Não"},
};

constexpr char16_t WordJoiner = 0x2060;  // WORD JOINER: no line break on either side of it

// A box breaks its lines between words: a word (a folder's path, a key) stays whole on one line, where Qt would
// break it after a "/" or a "-". Only a word wider than half the screen, which no box line could hold, breaks as Qt
// breaks it. Rich text is left as it is.
QString KeepWordsWhole(const QString &text, const QWidget &box) {
  if (Qt::mightBeRichText(text)) return text;
  const QScreen *screen = box.screen();
  const int widest = screen ? screen->availableGeometry().width() / 2 : 400;
  const QFontMetrics metrics(box.font());
  QString shown;
  shown.reserve(text.size() + text.size() / 4);
  qsizetype i = 0;
  while (i < text.size()) {
    if (text[i].isSpace()) {
      shown += text[i++];
      continue;
    }
    qsizetype end = i;
    while (end < text.size() && !text[end].isSpace()) ++end;
    const QString word = text.mid(i, end - i);
    i = end;
    if (metrics.horizontalAdvance(word) > widest) {
      shown += word;
      continue;
    }
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, word);
    qsizetype from = 0;
    for (qsizetype at = breaks.toNextBoundary(); at > 0 && at < word.size(); at = breaks.toNextBoundary()) {
      shown += QStringView(word).mid(from, at - from);
      shown += QChar(WordJoiner);
      from = at;
    }
    shown += QStringView(word).mid(from);
  }
  return shown;
}

// The piece of `text` that the box's label copies as `copied` (its line breaks as "\n", a no-break space as a
// blank), as `text` writes it; null when `text` holds no such piece.
QString PieceAsWritten(const QString &text, const QString &copied) {
  QString plain;
  QList<qsizetype> from;  // where each character of `plain` starts in `text`, and the end
  for (qsizetype i = 0; i < text.size(); ++i) {
    from << i;
    const QChar c = text[i];
    if (c == '\r' || c == QChar::ParagraphSeparator || c == QChar::LineSeparator) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      plain += '\n';
    } else {
      plain += c == QChar::Nbsp ? QChar(' ') : c;
    }
  }
  from << text.size();
  const qsizetype at = copied.isEmpty() ? -1 : plain.indexOf(copied);
  if (at < 0) return {};
  return text.mid(from[at], from[at + copied.size()] - from[at]);
}

// The joiners are for the screen: what is copied from the box (Ctrl+C, its menu, a mouse selection) is the
// message as the program wrote it, so a path copied from it names the real folder.
void CopyAsWritten(QMessageBox &box, const QString &text) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  QObject::connect(clipboard, &QClipboard::changed, &box, [clipboard, text](QClipboard::Mode mode) {
    const QMimeData *data = clipboard->mimeData(mode);
    if (!data || !data->hasText() || !data->text().contains(QChar(WordJoiner))) return;
    QString written = PieceAsWritten(text, QString(data->text()).remove(QChar(WordJoiner)));
    if (written.isNull()) {
      // Another program's copy is left as it is.
      const bool ours = mode == QClipboard::Clipboard   ? clipboard->ownsClipboard()
                        : mode == QClipboard::Selection ? clipboard->ownsSelection()
                                                        : clipboard->ownsFindBuffer();
      if (!ours) return;
      written = QString(data->text()).remove(QChar(WordJoiner));
    }
    clipboard->setText(written, mode);
  });
}

}  // namespace

int QtDialogService::MessageBox(const QString &text, const QString &caption, int flags) {
  QMessageBox box(Parent());
  box.setWindowTitle(Title(caption));
  const QString shown = KeepWordsWhole(text, box);
  box.setText(shown);
  if (shown != text) CopyAsWritten(box, text);
  switch (flags & DialogFlags::IconMask) {
    case DialogFlags::IconError: box.setIcon(QMessageBox::Critical); break;
    case DialogFlags::IconQuestion: box.setIcon(QMessageBox::Question); break;
    case DialogFlags::IconWarning: box.setIcon(QMessageBox::Warning); break;
    case DialogFlags::IconInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  const QList<int> results = DialogButtonsOf(flags);
  QList<QPushButton *> pushButtons;
  for (int result : results) {
    for (const auto &b : Buttons) {
      if (b.result != result) continue;
      QPushButton *button = box.addButton(QString::fromUtf8(b.text), b.role);
      button->setProperty("dialogResult", result);
      pushButtons << button;
    }
  }
  const int defaultIndex = (flags & DialogFlags::DefaultMask) >> 8;
  if (defaultIndex < pushButtons.size()) box.setDefaultButton(pushButtons[defaultIndex]);
  // Esc answers Cancel or No where the box has one, and OK on a box with OK alone.
  for (QPushButton *button : pushButtons) {
    const int result = button->property("dialogResult").toInt();
    if (result == DialogResult::Cancel || (result == DialogResult::No && !results.contains(DialogResult::Cancel)) ||
        results.size() == 1)
      box.setEscapeButton(button);
  }
  box.exec();
  QAbstractButton *clicked = box.clickedButton();
  if (!clicked) return results.contains(DialogResult::Cancel) ? DialogResult::Cancel : DialogResult::None;
  return clicked->property("dialogResult").toInt();
}

bool QtDialogService::InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) {
  QInputDialog dialog(Parent());
  dialog.setWindowTitle(Title(caption));
  dialog.setLabelText(prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  dialog.setTextValue(value);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue();
  return true;
}
