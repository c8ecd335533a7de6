// The till's language for what Qt writes on its own, whatever the machine's settings: a program started as the
// till starts shows a file picker's dates, and a spin box's numbers, in Brazilian Portuguese.
#include "platform/gui/idioma.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>

#include "support/test_paths.h"

namespace {

// Runs the probe program once for each locale setup and checks the three lines it prints. A
// separate process is needed because the language is set at program start, from an environment the
// test controls. The file's modification time is fixed beforehand, so the expected date can be
// worked out with an explicit Brazilian locale.
TEST(IdiomaDoCaixa, PickersAndSpinBoxesWriteBrazilianDatesAndNumbersWhateverTheMachinesLocale) {
  testsupport::TempDir pasta;
  const QString nota = QString::fromStdString((pasta / "nota.txt").string());
  QFile f(nota);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
  // Written out before the time is set; a later write would replace it with the current time.
  f.flush();
  const QDateTime dezembro(QDate(2025, 12, 17), QTime(9, 30));
  ASSERT_TRUE(f.setFileTime(dezembro, QFileDevice::FileModificationTime));
  f.close();
  const QString esperada = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(dezembro, QLocale::ShortFormat);
  struct Caso {
    const char *nome;
    QStringList ambiente;
  } casos[] = {
      {"a machine in English", {"LANG=en_US.UTF-8"}},
      {"LC_ALL in English", {"LC_ALL=en_US.UTF-8", "LANG=en_US.UTF-8"}},
      {"the C locale", {}},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.nome);
    QProcess p;
    QStringList ambiente;
    // Drops the inherited locale variables, LANGUAGE included, so that only the case's own count.
    // With none added, the C locale applies.
    for (const QString &v : QProcessEnvironment::systemEnvironment().toStringList())
      if (!v.startsWith("LC_") && !v.startsWith("LANG")) ambiente << v;
    ambiente << c.ambiente << "QT_QPA_PLATFORM=offscreen";
    p.setEnvironment(ambiente);
    p.start(IDIOMA_PROBE, {QString::fromStdString(pasta.Path().string())});
    // Longer than the ten seconds the probe itself waits for the date.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    ASSERT_GE(linhas.size(), 3);
    EXPECT_EQ(linhas[0].toStdString(), esperada.toStdString()) << "the picker's date of the file";
    EXPECT_FALSE(linhas[0].contains("Dec"));
    EXPECT_EQ(linhas[1].toStdString(), "1,50") << "a spin box";
    // Under a decimal comma strtod would stop at the point and give 2.
    EXPECT_EQ(linhas[2].toStdString(), "2.5") << "the C library's own numbers stay as the program reads them";
  }
}

}  // namespace
