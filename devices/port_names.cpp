// The fixed table from COM and LPT names to device paths.
#include "devices/port_names.h"

#include <sys/stat.h>

#include <cctype>

namespace {

// One family of devices: COM number `primeiro` is its device 0.
struct SerialRange {
  int primeiro;
  const char *prefixo;
};
// COM numbers from `primeiro` on, sixteen of each family.
constexpr SerialRange kSerialRanges[] = {{1, "ttyS"}, {17, "ttyUSB"}, {33, "ttyACM"}};
// The first numbers above are spaced by this count; a larger value would make the ranges overlap.
constexpr int kPortasPorFamilia = 16;
constexpr int kPortasLPT = 8;

// A static inside the function is built on first use, so callers never meet an unbuilt string.
std::string &Root() {
  static std::string root = "/dev";
  return root;
}

std::string Upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// "COM12" -> 12; 0 when the text is not the prefix followed by digits only.
int NumberAfter(const std::string &nome, const std::string &prefixo) {
  // Only the name is put in upper case, so the prefix must be passed in capitals.
  if (nome.size() <= prefixo.size() || Upper(nome.substr(0, prefixo.size())) != prefixo) return 0;
  int n = 0;
  for (size_t i = prefixo.size(); i < nome.size(); ++i) {
    // The limit is tested before the next digit is added, so n stays near one million at most and
    // cannot overflow.
    if (!std::isdigit(static_cast<unsigned char>(nome[i])) || n > 100000) return 0;
    n = n * 10 + (nome[i] - '0');
  }
  return n;
}

bool Exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

void SetDeviceRootForTests(const std::string &root) { Root() = root; }
const std::string &DeviceRoot() { return Root(); }

std::string SerialDevicePath(const std::string &porta) {
  std::string nome = porta;
  if (nome.rfind("\\\\.\\", 0) == 0) nome = nome.substr(4);
  if (!nome.empty() && nome[0] == '/') return nome;
  int n = NumberAfter(nome, "COM");
  for (const auto &faixa : kSerialRanges) {
    // COM18 falls in the range from 17 and gives ttyUSB1. COM0, COM49 and text that is no COM name
    // match no range.
    if (n >= faixa.primeiro && n < faixa.primeiro + kPortasPorFamilia)
      return Root() + "/" + faixa.prefixo + std::to_string(n - faixa.primeiro);
  }
  return {};
}

std::string ComNameForDevicePath(const std::string &caminho) {
  // Without a slash, npos + 1 wraps to 0 and the whole text is the name.
  std::string nome = caminho.substr(caminho.find_last_of('/') + 1);
  for (const auto &faixa : kSerialRanges) {
    std::string prefixo = faixa.prefixo;
    if (nome.size() <= prefixo.size() || nome.compare(0, prefixo.size(), prefixo) != 0) continue;
    std::string digitos = nome.substr(prefixo.size());
    // At most three digits reach stoi, so it cannot overflow.
    if (digitos.find_first_not_of("0123456789") != std::string::npos || digitos.size() > 3) continue;
    int n = std::stoi(digitos);
    // ttyUSB3 gives COM20, while ttyS16 is outside the table.
    if (n < kPortasPorFamilia) return "COM" + std::to_string(faixa.primeiro + n);
  }
  return {};
}

std::string PortFilePath(const std::string &porta) {
  // What follows "FILE:" may itself be a port name: "FILE:LPT1" ends at the device of LPT1.
  if (Upper(porta.substr(0, 5)) == "FILE:") return ParallelDevicePath(porta.substr(5));
  if (Upper(porta.substr(0, 4)) == "USB:" && porta.size() > 4 && porta[4] == '/') return porta.substr(4);
  return ParallelDevicePath(porta);
}

std::string ParallelDevicePath(const std::string &porta) {
  int n = NumberAfter(porta, "LPT");
  if (n < 1 || n > kPortasLPT) return porta;
  std::string paralela = Root() + "/lp" + std::to_string(n - 1);
  std::string usb = Root() + "/usb/lp" + std::to_string(n - 1);
  // The USB path is chosen only when it alone exists; with both or neither present the parallel
  // path is returned.
  return !Exists(paralela) && Exists(usb) ? usb : paralela;
}
