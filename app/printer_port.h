// The receipt printer's port as the operator may type it and as Print1.txt keeps it.
#pragma once

#include <QString>

// True for the port forms the device layer opens: COMn, LPTn, TCP:host[:port], RAW:printer, USB…,
// "*" and a /dev path. Any other text would be opened as a plain file and is refused.
bool PortaImpressoraAceita(const QString &porta);
// Saves an accepted port to Print1.txt; raises an Exception with a Portuguese message otherwise.
void SalvarPortaImpressora(const QString &porta);
