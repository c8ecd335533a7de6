// Picking a grid's line by what one of its cells shows, as a cashier clicks it.
#pragma once

#include <QString>
#include <QTableWidget>
#include <QTest>

namespace testsupport {

// Clicks each row whose cell in `coluna` reads `texto`, then double-clicks it when `duplo`; whether any did.
inline bool ClicarLinha(QTableWidget *grade, int coluna, const QString &texto, bool duplo = false) {
  bool achou = false;
  for (int linha = 0; grade && linha < grade->rowCount(); ++linha) {
    const QTableWidgetItem *celula = grade->item(linha, coluna);
    if (!celula || celula->text() != texto) continue;
    const QPoint ponto = grade->visualItemRect(celula).center();
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    if (duplo) QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, ponto);
    achou = true;
    // A double click closes the window that holds the grid: nothing more of it to read.
    if (duplo) break;
  }
  return achou;
}

}  // namespace testsupport
