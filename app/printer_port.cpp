// Checks and saves the receipt printer's port.
#include "app/printer_port.h"

#include <QRegularExpression>

#include "platform/exception.h"
#include "platform/program_files.h"

// Matches a port against a fixed list of forms. Saving goes through the same check, so refused
// text raises before the file is touched.
bool PortaImpressoraAceita(const QString &texto) {
  const QString porta = texto.trimmed();
  if (porta == "*") return true;
  // COM and LPT take one to three digits: COM12 matches, COM1234 and a bare COM do not.
  static const QRegularExpression formas(
      "^(?:(?:COM|LPT)[0-9]{1,3}"
      "|TCP:[A-Za-z0-9.-]+(?::[0-9]{1,5})?"
      "|RAW:[^\\r\\n]+"
      "|USB[^\\r\\n]*"
      "|/dev/[A-Za-z0-9_.-]+(?:/[A-Za-z0-9_.-]+)*)$",
      QRegularExpression::CaseInsensitiveOption);
  if (!formas.match(porta).hasMatch()) return false;
  // A device path never climbs out of /dev.
  return !porta.startsWith("/dev/") || !porta.contains("..");
}

void SalvarPortaImpressora(const QString &porta) {
  if (!PortaImpressoraAceita(porta))
    throw Exception(("Porta de impressora inválida: \"" + porta.trimmed() +
                     "\". Use COM1, LPT1, TCP:endereço:porta, RAW:impressora, USB, * ou /dev/…")
                        .toStdString());
  // Written trimmed, the same text the check looked at.
  WriteValueFile("Print1.txt", porta.trimmed().toStdString());
}
