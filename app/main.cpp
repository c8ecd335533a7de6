// Program start of the till.
#include <QCoreApplication>
#include <cstdio>

#include "platform/currency.h"

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  std::printf("PDV: pasta do programa %s\n", QCoreApplication::applicationDirPath().toUtf8().constData());
  std::printf("PDV: moeda de ponto fixo pronta (%s)\n", Currency::FromInt(1).FormatBR().c_str());
  return 0;
}
