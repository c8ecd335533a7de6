// Brazilian Portuguese for Qt, whatever the machine's own settings.
#include "platform/gui/idioma.h"

#include <QCoreApplication>
#include <QLocale>
#include <clocale>

namespace {
const char *const PtBr = "pt_BR.UTF-8";

void NumerosDoC() { std::setlocale(LC_NUMERIC, "C"); }
}  // namespace

void UsarIdiomaDoCaixa() {
  // LC_ALL would override each category below; the character set it names stays the program's.
  const QByteArray todos = qgetenv("LC_ALL");
  if (!todos.isEmpty()) {
    if (qEnvironmentVariableIsEmpty("LC_CTYPE")) qputenv("LC_CTYPE", todos);
    qunsetenv("LC_ALL");
  }
  for (const char *categoria : {"LC_TIME", "LC_NUMERIC", "LC_MONETARY", "LC_MESSAGES", "LC_MEASUREMENT"})
    qputenv(categoria, PtBr);
  QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  // The application sets the C library's locale from the environment as it starts; its numbers go back to "C".
  qAddPreRoutine(NumerosDoC);
}
