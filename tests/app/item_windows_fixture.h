// The item windows' tests: a sale in progress, and drivers that type into the quantity dialog and the grids.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <ostream>

#include "sale_fixture.h"

// Texts in the failure messages as they read.
inline void PrintTo(const QString &texto, std::ostream *os) { *os << '"' << texto.toStdString() << '"'; }
inline void PrintTo(const QStringList &textos, std::ostream *os) {
  *os << '{' << textos.join(", ").toStdString() << '}';
}

class QLineEdit;
class QTableWidget;

class ItemWindowsTest : public SaleTest {
 protected:
  // The quantity dialog answered with `texto` (a bulk total price with `granel`), or cancelled.
  static std::function<int(QDialog &)> Quantidade(const QString &texto, bool granel = false);
  static std::function<int(QDialog &)> CancelarQuantidade();
  // Types `texto` into the grid's current cell with the keys an operator uses: F2, Ctrl+A, the text, Enter.
  static void DigitarNaCelula(QTableWidget *grade, const QString &texto);
  // The cell editor open in `grade`.
  static QLineEdit *Editor(QTableWidget *grade);
  // The first item of the current sale's column `coluna`, as text.
  QString Coluna(const QString &coluna, int linha = 0);
  // `acoes` in the next modal window, which must be a `W`.
  template <class W>
  void NaJanela(std::function<void(W &)> acoes) {
    QueueModal([acoes](QDialog &d) {
      auto *janela = qobject_cast<W *>(&d);
      EXPECT_NE(janela, nullptr) << "not " << d.objectName().toStdString();
      if (!janela) return int(QDialog::Rejected);
      janela->show();
      acoes(*janela);
      const int r = janela->result();
      janela->hide();
      return r;
    });
  }
};
