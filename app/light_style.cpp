// The "Light" look: white panels, a blue top bar, large readable fields for the till.
#include "app/light_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {
// The names after # are the widgets' object names: renaming a widget in its window drops its look
// here without any error. A rule with a name outweighs the plain rule for its type and adds to it,
// so Speedbutton1 takes its blue background from its own rule and its padding from the QPushButton
// one.
const char *const StyleSheet = R"CSS(
QMainWindow, QDialog { background: #f4f6f9; }
QFrame#PainelTopo { background: #1d4e89; }
QFrame#PainelTopo QLabel { color: white; font-size: 12pt; }
QLabel#LbTitulo { font-size: 15pt; font-weight: bold; }
QLabel#Label7, QLabel#Label16 { font-weight: bold; }
QLabel#Label42 { font-size: 13pt; font-weight: bold; }
QFrame#PainelCodigo { background: white; border: 1px solid #c9d1dc; border-radius: 6px; }
QFrame#Shape2, QFrame#Shape6 { background: #e8eef6; border: 1px solid #9fb3cc; border-radius: 4px; }
QLabel#Label30, QLabel#Label11, QLabel#Label12 { font-size: 11pt; font-weight: bold; color: #1d4e89; }
QLineEdit#DBEdit6 { font-size: 18pt; font-weight: bold; background: #fffbe6; border: 1px solid #d4b106; }
QLineEdit#DBEdit7 { font-size: 14pt; background: white; border: 1px solid #c9d1dc; }
QLineEdit#DBEdit8 { font-size: 14pt; }
QLabel#Image31 { font-size: 24pt; color: #1d4e89; }
QLabel#Image6 { background: white; border: 1px solid #c9d1dc; border-radius: 6px; font-size: 20pt;
                font-weight: bold; color: #1d4e89; }
QLabel#LbLivre { background: #2e7d32; color: white; font-size: 22pt; font-weight: bold; padding: 10px;
                 border-radius: 6px; }
QFrame#PainelTotais { background: white; border: 1px solid #c9d1dc; border-radius: 6px; }
QFrame#PainelTotais QLabel { font-size: 13pt; }
QLabel#LbTotalCap { font-size: 16pt; font-weight: bold; }
QLabel#LbTotal { font-size: 28pt; font-weight: bold; color: #b71c1c; }
QPushButton { background: #ffffff; border: 1px solid #9fb3cc; border-radius: 4px; padding: 6px 14px;
              font-size: 11pt; }
QPushButton:hover { background: #e8eef6; }
QPushButton:disabled { color: #9aa4b1; background: #f1f3f6; border-color: #d5dbe3; }
QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: #9aa4b1; background: #eef1f5; }
QPushButton#Speedbutton1 { background: #1d4e89; color: white; font-weight: bold; }
QPushButton#BtnReceber { background: #2e7d32; color: white; font-weight: bold; }
QTableWidget { background: white; gridline-color: #dde3ea; font-size: 11pt; }
QHeaderView::section { background: #1d4e89; color: white; padding: 4px; font-weight: bold; border: 0; }
QFrame#PainelTeclas { background: #dde6f1; }
QFrame#PainelTeclas QLabel { font-size: 10pt; color: #1d2a3a; }
QTabWidget::pane { border: 0; }
)CSS";
}  // namespace

bool ApplyLightStyle(QApplication &app) {
  // Created before anything is changed, so a missing style leaves the application as it was.
  QStyle *fusion = QStyleFactory::create("Fusion");
  if (!fusion) return false;
  // The application takes ownership of the style, so it is not deleted here.
  app.setStyle(fusion);
  // Built after the style is set, since a change of style can put the palette back to its
  // defaults. The palette colours what no style sheet rule reaches; its window colour repeats the
  // #f4f6f9 of the main window and dialogs, and the two should change together.
  QPalette p;
  p.setColor(QPalette::Window, QColor(0xf4, 0xf6, 0xf9));
  p.setColor(QPalette::WindowText, QColor(0x1d, 0x2a, 0x3a));
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::AlternateBase, QColor(0xee, 0xf2, 0xf7));
  p.setColor(QPalette::Text, QColor(0x1d, 0x2a, 0x3a));
  p.setColor(QPalette::Button, Qt::white);
  p.setColor(QPalette::ButtonText, QColor(0x1d, 0x2a, 0x3a));
  // The same blue as the top bar and the table headers, hence the white text on it.
  p.setColor(QPalette::Highlight, QColor(0x1d, 0x4e, 0x89));
  p.setColor(QPalette::HighlightedText, Qt::white);
  // A control that cannot act must look it: the roles above are set for every state, disabled included.
  const QColor apagado(0x9a, 0xa4, 0xb1);
  // Must follow the calls above: a colour set without a state is written to the disabled state too
  // and would undo this grey. It is the same #9aa4b1 that the style sheet gives disabled buttons
  // and fields.
  for (auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, papel, apagado);
  app.setPalette(p);
  // Where a rule and the palette both set a colour, the rule wins. Set on the application, it also
  // reaches windows created later.
  app.setStyleSheet(StyleSheet);
  return true;
}
