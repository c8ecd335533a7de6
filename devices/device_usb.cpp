// The USB driver: open by name or path, paced writes, the three reads, and kind and protocol detection.
#include "devices/device_usb.h"

#include <cctype>
#include <chrono>
#include <regex>
#include <thread>

#include "devices/device.h"
#include "devices/usb.h"

// Drives a USB printer through one TVUDiUSBWinDeviceAPI object, which also holds the list of
// devices found. Conectar, the reads and the paced sends pass through to it, while AcharPortasUSB
// and DetectarTipoEProtocoloDispositivoUSB work from its device list. Detection can also move the
// owner to a serial port when the matched device name carries one. The owner pointer must not be
// null, since the log file is read from it at once.
TVUDiDeviceWinUSB::TVUDiDeviceWinUSB(TVUDiDevice *owner)
    : TVUDiDeviceClass(owner), fsWinUSB(std::make_unique<TVUDiUSBWinDeviceAPI>()) {
  fsWinUSB->LogFile = owner->ArqLOG();
}

TVUDiDeviceWinUSB::~TVUDiDeviceWinUSB() = default;

int TVUDiDeviceWinUSB::GetTimeOutMilissegundos() { return fsWinUSB->TimeOut(); }
void TVUDiDeviceWinUSB::SetTimeOutMilissegundos(int value) { fsWinUSB->SetTimeOut(value); }

void TVUDiDeviceWinUSB::Conectar(const std::string &porta, int timeOutMilissegundos) {
  TVUDiDeviceClass::Conectar(porta, timeOutMilissegundos);
  fsWinUSB->Connect(porta);
  fsWinUSB->SetTimeOut(timeOutMilissegundos);
}

void TVUDiDeviceWinUSB::Desconectar(bool ignorarErros) {
  TVUDiDeviceClass::Desconectar(ignorarErros);
  // The base part has already run when the close fails, so ignorarErros decides only whether the
  // caller hears of it.
  try {
    fsWinUSB->Close();
  } catch (...) {
    if (!ignorarErros) throw;
  }
}

void TVUDiDeviceWinUSB::EnviaString(const std::string &bytes) {
  GravaLog("  TVUDiDeviceWinUSB.EnviaString");
  const size_t peca = Owner()->SendBytesCount() > 0 ? static_cast<size_t>(Owner()->SendBytesCount()) : bytes.size();
  const int intervalo = Owner()->SendBytesInterval();
  // With 10 bytes and a count of 4 the pieces are 4, 4 and 2, with the pause after each one, the
  // last included. The timeout is passed anew for each piece, so it does not bound the whole
  // string.
  for (size_t posicao = 0; posicao < bytes.size(); posicao += peca) {
    GravaLog("  BytesToSend:" + std::to_string(peca));
    fsWinUSB->SendData(bytes.substr(posicao, peca), fsWinUSB->TimeOut());
    if (intervalo > 0) {
      GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
    }
  }
}

std::string TVUDiDeviceWinUSB::LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) {
  if (numBytes > 0) return fsWinUSB->ReceiveNumBytes(numBytes, timeOutMilissegundos);
  if (!terminador.empty()) return fsWinUSB->ReceiveTerminated(terminador, timeOutMilissegundos);
  return fsWinUSB->ReceivePacket(timeOutMilissegundos);
}

void TVUDiDeviceWinUSB::Limpar() { fsWinUSB->Purge(); }

void TVUDiDeviceWinUSB::AcharPortasUSB(std::vector<std::string> &lista) {
  GravaLog("AcharPortasUSB");
  // The search runs on each call to refresh the list. Names are appended to lista, so entries
  // already in it stay.
  fsWinUSB->FindUSBPrinters();
  auto &dispositivos = fsWinUSB->DeviceList();
  for (int i = 0; i < dispositivos.Count(); ++i) lista.push_back("USB:" + dispositivos[i].DeviceName());
}

void TVUDiDeviceWinUSB::DetectarTipoEProtocoloDispositivoUSB(const std::string &porta,
                                                             TVUDiUSBHardwareType &tipoHardware, int &protocoloVUDi) {
  // Searches only when the list is empty, so a device plugged in after an earlier search is not
  // seen here. With no device or no match, both output arguments keep the caller's values.
  auto &dispositivos = fsWinUSB->DeviceList();
  if (dispositivos.Count() == 0) fsWinUSB->FindUSBPrinters();
  if (dispositivos.Count() == 0) return;
  std::string upper = porta;
  for (auto &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string prefixo = upper.substr(0, 3);
  // The name is what follows the four characters "USB:". When nothing follows, it is empty and the
  // prefix test below accepts the first device in the list.
  const std::string nome = upper.size() > 4 ? NormalizarNomeVCOM(upper.substr(4)) : std::string();
  for (int i = 0; i < dispositivos.Count(); ++i) {
    auto &d = dispositivos[i];
    bool casa = false;
    if (prefixo == "COM") {
      std::string amigavel = d.FrendlyName();
      for (auto &c : amigavel) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The parentheses are part of the search, so "COM1" finds "(COM1)" but not "(COM10)".
      casa = amigavel.find("(" + upper + ")") != std::string::npos;
    } else if (prefixo == "\\\\?" || upper.rfind("/DEV/", 0) == 0) {
      std::string caminho = d.DeviceInterface();
      for (auto &c : caminho) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      // The given path has only to be the beginning of the device path, ignoring case.
      casa = caminho.rfind(upper, 0) == 0;
    } else if (prefixo == "USB") {
      std::string n = NormalizarNomeVCOM(d.DeviceName());
      for (auto &c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      casa = n.substr(0, nome.size()) == nome;
    }
    // The first match in list order decides; later devices are not looked at.
    if (!casa) continue;
    tipoHardware = d.DeviceKind();
    protocoloVUDi = d.VUDiProtocol();
    std::smatch m;
    // The match results hold iterators into this string, so it must be a named copy that outlives
    // them.
    std::string nomeDispositivo = d.DeviceName();
    // A name containing "(COM5)" changes the owner's port to "COM5", but only while the owner's
    // type is still dtUSB.
    if (Owner()->DeviceType() == TVUDiDeviceType::dtUSB &&
        std::regex_search(nomeDispositivo, m, std::regex(R"(\((COM[0-9]+)\))")))
      Owner()->SetPorta(m[1].str());
    return;
  }
}
