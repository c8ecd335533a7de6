// The spooler driver: the printer of the port string ("RAW:name", "*" or a bare name) and its raw jobs.
#include "devices/device_raw.h"

#include <strings.h>

#include <cctype>

#include "devices/device.h"
#include "devices/spooler.h"

namespace {

// Sends raw jobs to an installed printer chosen by the port string. Conectar stores that string
// and looks the printer up, so a wrong name fails at opening, but it keeps no index or handle.
// EnviaString therefore takes a new printer list and resolves the name again for each job.
bool SameText(const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

int IndexOf(const std::vector<std::string> &lista, const std::string &nome) {
  for (size_t i = 0; i < lista.size(); ++i)
    if (SameText(lista[i], nome)) return static_cast<int>(i);
  return -1;
}

// The prefix is matched in either case: "raw:Caixa" gives "Caixa", and a string without it is
// returned whole.
std::string PrinterName(const std::string &porta) {
  std::string prefixo = porta.substr(0, 4);
  for (auto &c : prefixo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return prefixo == "RAW:" ? porta.substr(4) : porta;
}

}  // namespace

int TVUDiDeviceRaw::GetLabelPrinterIndex(const std::string &nome) { return IndexOf(SpoolerPrinters(), nome); }

int TVUDiDeviceRaw::PrinterIndexIn(const std::vector<std::string> &impressoras) {
  GravaLog("GetPrinterIndex");
  const std::string nome = PrinterName(fpPorta);
  int indice;
  if (nome == "*") {
    if (impressoras.empty()) DoException(Exception("Erro Nenhuma impressora Padrão foi detectada"));
    indice = SpoolerDefaultPrinterIndex(impressoras);
    // With no default reported, the first printer is used; the list is known not to be empty here.
    if (indice < 0) indice = 0;
  } else {
    indice = IndexInPrinterList(impressoras, nome);
    if (indice < 0) DoException(Exception("Impressora não encontrada [" + nome + "]"));
  }
  GravaLog("  " + std::to_string(indice));
  return indice;
}

int TVUDiDeviceRaw::IndexInPrinterList(const std::vector<std::string> &impressoras, const std::string &nome) {
  int indice = IndexOf(impressoras, nome);
  // Runs only when no full name matched, so an exact entry wins over a network one. In
  // "\\srv\Caixa" the search from position 2 finds the backslash at 5, and "Caixa" is compared.
  for (size_t i = 0; indice < 0 && i < impressoras.size(); ++i) {
    const std::string &entrada = impressoras[i];
    if (entrada.rfind("\\\\", 0) != 0) continue;
    size_t barra = entrada.find('\\', 2);
    if (barra != std::string::npos && SameText(entrada.substr(barra + 1), nome)) indice = static_cast<int>(i);
  }
  return indice;
}

int TVUDiDeviceRaw::GetPrinterIndex() { return PrinterIndexIn(SpoolerPrinters()); }

void TVUDiDeviceRaw::Conectar(const std::string &porta, int timeOutMilissegundos) {
  TVUDiDeviceClass::Conectar(porta, timeOutMilissegundos);
  GetPrinterIndex();
}

void TVUDiDeviceRaw::EnviaString(const std::string &bytes) {
  GravaLog("  TVUDiDeviceRaw.EnviaStringWindows");
  std::vector<std::string> impressoras = SpoolerPrinters();
  // The index is valid only for the list it was computed from, so the same copy serves both the
  // lookup and the name.
  const std::string nome = impressoras[PrinterIndexIn(impressoras)];
  try {
    SpoolerPrintRaw(nome, Owner()->NomeDocumento(), bytes);
  } catch (const ESpoolerError &e) {
    // The spooler's answer is examined: a refused or failed job is no printed receipt.
    DoException(e);
  }
}

void TVUDiDeviceRaw::AcharPortasRAW(std::vector<std::string> &lista) {
  for (const auto &nome : SpoolerPrinters()) lista.push_back("RAW:" + nome);
}
