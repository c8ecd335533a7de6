// The USB layer over sysfs and device nodes: enumeration, naming, open, bounded writes and buffered reads.
#include "devices/usb.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "devices/device.h"
#include "devices/port_names.h"
#include "platform/database_files.h"
#include "platform/exception.h"

namespace fs = std::filesystem;

namespace {

// Walks the sysfs tree into a list of USB devices, gives each a readable name and a device node,
// and exchanges bytes with the node that is opened. Enumeration goes from ListSysfs through
// FindUSBDevicesByGUID into a device list, whose entries look up their descriptions on first use.
// Connect turns a name, a path or an empty string into a node and keeps its descriptor, which the
// send and receive methods then share. ReceiveNumBytes and ReceiveTerminated also share
// FInternalBuffer, where surplus bytes wait for the next call.
std::string &SysfsRoot() {
  static std::string root = "/sys/bus/usb/devices";
  return root;
}

// The steady clock keeps deadlines unaffected when the system time is changed.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// bytes above 127 may have as plain char.
std::string Lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// An empty string does not count as hexadecimal, although all_of alone would accept it.
bool IsHex(const std::string &s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Gives the first line without trailing white space. A file that cannot be opened yields an empty
// string, which callers treat as a missing attribute.
std::string ReadAttr(const fs::path &p) {
  std::ifstream in(p);
  std::string linha;
  std::getline(in, linha);
  while (!linha.empty() && std::isspace(static_cast<unsigned char>(linha.back()))) linha.pop_back();
  return linha;
}

// Eight digits with leading zeros: code 2 becomes "00000002".
std::string Hex8(int code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(code));
  return buf;
}

// The device node names an interface directory holds: "lp0" under usbmisc, "ttyUSB0", or "ttyACM0" under tty.
std::vector<std::string> NodesOf(const fs::path &interfaceDir, bool printers) {
  std::vector<std::string> nos;
  // With an error code passed in, a directory that does not exist gives an empty iteration instead
  // of an exception; most interfaces lack one of these directories or the other.
  std::error_code ec;
  if (printers) {
    for (const auto &e : fs::directory_iterator(interfaceDir / "usbmisc", ec))
      if (e.path().filename().string().rfind("lp", 0) == 0) nos.push_back("usb/" + e.path().filename().string());
  } else {
    for (const auto &e : fs::directory_iterator(interfaceDir, ec))
      if (e.path().filename().string().rfind("ttyUSB", 0) == 0) nos.push_back(e.path().filename().string());
    for (const auto &e : fs::directory_iterator(interfaceDir / "tty", ec))
      if (e.path().filename().string().rfind("tty", 0) == 0) nos.push_back(e.path().filename().string());
  }
  // Directory order is unspecified; sorting makes the first node the same on each run.
  std::sort(nos.begin(), nos.end());
  return nos;
}

// One physical device together with the sysfs directories of its interfaces, such as "1-1.4:1.0".
struct SysfsDevice {
  std::string nome;  // "1-1.4"
  fs::path dir;
  std::vector<fs::path> interfaces;
};

std::vector<SysfsDevice> ListSysfs() {
  std::vector<SysfsDevice> devs;
  std::error_code ec;
  std::vector<fs::path> entradas;
  for (const auto &e : fs::directory_iterator(SysfsRoot(), ec)) entradas.push_back(e.path());
  std::sort(entradas.begin(), entradas.end());
  for (const auto &p : entradas) {
    std::string nome = p.filename().string();
    // Names with a colon are interfaces, gathered below under their device. Entries without
    // idVendor are not devices that can be identified.
    if (nome.find(':') != std::string::npos || !fs::exists(p / "idVendor")) continue;
    SysfsDevice d{nome, p, {}};
    // The colon belongs to the prefix: without it, device "1-1" would also collect "1-1.4:1.0",
    // which belongs to "1-1.4".
    for (const auto &q : entradas)
      if (q.filename().string().rfind(nome + ":", 0) == 0) d.interfaces.push_back(q);
    devs.push_back(std::move(d));
  }
  return devs;
}

}  // namespace

// ---- device ----

TVUDiUSBWinDevice::TVUDiUSBWinDevice(TVUDiUSBWinDeviceList *owner, const std::string &vendorID,
                                     const std::string &productID)
    : FOwner(owner) {
  // Going through the setters has both identifiers checked by ValidarIdentificadorUSB and stored
  // in lower case.
  SetVendorID(vendorID);
  SetProductID(productID);
}

void TVUDiUSBWinDevice::SetVendorID(const std::string &value) {
  ValidarIdentificadorUSB("VendorID", value);
  FVendorID = Lower(value);
}

void TVUDiUSBWinDevice::SetProductID(const std::string &value) {
  ValidarIdentificadorUSB("ProductID", value);
  FProductID = Lower(value);
}

// Lower case is required here, since FindDeviceByGUID lowers only the text it searches for.
void TVUDiUSBWinDevice::SetGUID(const std::string &value) { FGUID = Lower(value); }
void TVUDiUSBWinDevice::SetClassGUID(const std::string &value) { FClassGUID = Lower(value); }

void TVUDiUSBWinDevice::LoadDescriptions() {
  if (FDescriptionsLoaded) return;
  // Set before the lookup, so a device that the database does not know is not searched again.
  // Identifiers changed after this point do not trigger a new lookup.
  FDescriptionsLoaded = true;
  if (FOwner) FOwner->DataBase().FindDeviceByID(FVendorID, FProductID, FDeviceKind, FVUDiProtocol, FProductModel, FVendorName);
}

int TVUDiUSBWinDevice::VUDiProtocol() {
  LoadDescriptions();
  return FVUDiProtocol;
}

TVUDiUSBHardwareType TVUDiUSBWinDevice::DeviceKind() {
  LoadDescriptions();
  return FDeviceKind;
}

std::string TVUDiUSBWinDevice::ProductModel() {
  LoadDescriptions();
  return FProductModel;
}

std::string TVUDiUSBWinDevice::VendorName() {
  LoadDescriptions();
  return FVendorName;
}

// Falls back step by step: with no description at all the result is the identifier pair, such as
// "1234, abcd". A model that already contains a comma is returned without the vendor, because
// DeviceName takes the text before the first comma as the leading part.
std::string TVUDiUSBWinDevice::DeviceVUDiName() {
  LoadDescriptions();
  if (FVendorName.empty() && FProductModel.empty()) return FVendorID + ", " + FProductID;
  if (FProductModel.find(',') != std::string::npos) return FProductModel;
  if (FVendorName.empty()) return FProductModel;
  if (FProductModel.empty()) return FVendorName;
  return FVendorName + ", " + FProductModel;
}

std::string TVUDiUSBWinDevice::DeviceName() {
  std::string nome = DeviceVUDiName();
  size_t virgula = nome.find(',');
  if (FFrendlyName.empty() || virgula == std::string::npos) return nome;
  std::string antes = nome.substr(0, virgula);
  // Recognises the bare identifier pair: in "1234, abcd" the comma is at index 4, the space at 5
  // and the product starts at 6.
  bool soIdentificadores = virgula == 4 && IsHex(antes) && IsHex(nome.substr(virgula + 2)) && nome[5] == ' ';
  // The friendly name wins over bare identifiers, or when it starts with the same vendor text: for
  // "Maker, P1" the friendly name "Maker P1 (COM7)" is returned, while "Serial adapter" is passed
  // over.
  if (soIdentificadores || FFrendlyName.rfind(antes, 0) == 0) return FFrendlyName;
  return nome;
}

// ---- list ----

TVUDiUSBWinDevice &TVUDiUSBWinDeviceList::New(const std::string &vendorID, const std::string &productID) {
  // Each device has its own allocation, so the returned reference survives growth of the vector,
  // until Delete or Clear removes the device.
  FItems.push_back(std::make_unique<TVUDiUSBWinDevice>(this, vendorID, productID));
  return *FItems.back();
}

std::string NormalizarNomeVCOM(const std::string &nome) {
  size_t abre = nome.find("(COM");
  if (abre == std::string::npos) return nome;
  size_t fecha = nome.find(')', abre);
  if (fecha == std::string::npos) return nome;
  std::string porta = nome.substr(abre + 1, fecha - abre - 1);
  std::string r = nome;
  // Replaces the port name everywhere, so "COM7 unit (COM7)" becomes "VCOM unit (VCOM)". Stepping
  // 4 past each insertion matters for "(COM)": the search text "COM" is also inside "VCOM" and
  // would be found again without end.
  for (size_t pos = 0; (pos = r.find(porta, pos)) != std::string::npos; pos += 4) r.replace(pos, porta.size(), "VCOM");
  return r;
}

int TVUDiUSBWinDeviceList::FindDeviceByGUID(const std::string &guid) {
  // An empty or blank identifier matches nothing, unlike the empty name in
  // FindDeviceByDescription.
  if (FItems.empty() || guid.find_first_not_of(" ") == std::string::npos) return -1;
  for (int i = 0; i < Count(); ++i)
    if (FItems[i]->GUID() == Lower(guid)) return i;
  return -1;
}

int TVUDiUSBWinDeviceList::FindDeviceByDescription(const std::string &name) {
  if (FItems.empty()) return -1;
  // No name means the first device of the list.
  if (name.empty()) return 0;
  std::string procurado = Upper(NormalizarNomeVCOM(name));
  for (int i = 0; i < Count(); ++i) {
    // Only as many characters as the request has are compared, so "print" finds "Printer A
    // (COM7)". The first match in list order wins.
    std::string nome = Upper(NormalizarNomeVCOM(FItems[i]->DeviceName())).substr(0, procurado.size());
    if (nome == procurado) return i;
  }
  return -1;
}

// ---- layer ----

void TVUDiUSBWinDeviceAPI::SetSysfsRootForTests(const std::string &root) { SysfsRoot() = root; }

TVUDiUSBWinDeviceAPI::TVUDiUSBWinDeviceAPI() = default;

TVUDiUSBWinDeviceAPI::~TVUDiUSBWinDeviceAPI() {
  // Closes the descriptor directly, because Close can throw and a destructor must not.
  if (FUSBHandle >= 0) ::close(FUSBHandle);
}

void TVUDiUSBWinDeviceAPI::SetDeviceIndex(int value) {
  if (value == FDeviceIndex) return;
  // Checked before Close, so an index that does not exist leaves the open connection as it was.
  // Negative values all become -1, meaning no selection.
  if (value >= FDeviceList.Count()) throw Exception("Dispositivo USB num: " + std::to_string(value) + " não existe");
  Close();
  FDeviceIndex = value < 0 ? -1 : value;
}

// Appends to the list without clearing it and returns how many entries were added. "usb" adds one
// entry per device, even without a node; the other classes add one entry per node, so a device
// with two nodes appears twice with the same GUID.
int TVUDiUSBWinDeviceAPI::FindUSBDevicesByGUID(const std::string &classe, TVUDiUSBWinDeviceList &lista,
                                               const std::string &sufixo) {
  FLoaded = true;
  int adicionados = 0;
  for (const auto &dev : ListSysfs()) {
    std::string vendor = ReadAttr(dev.dir / "idVendor");
    std::string product = ReadAttr(dev.dir / "idProduct");
    if (vendor.empty() || product.empty()) continue;
    std::string nomeSistema = ReadAttr(dev.dir / "manufacturer");
    std::string produto = ReadAttr(dev.dir / "product");
    if (!nomeSistema.empty() && !produto.empty()) nomeSistema += " ";
    nomeSistema += produto;
    auto adicionar = [&](const std::string &no, const std::string &amigavel) {
      auto &d = lista.New(vendor, product);
      d.SetGUID(dev.nome);
      d.SetUSBPort(dev.nome);
      d.SetHardwareID("USB\\VID_" + Upper(vendor) + "&PID_" + Upper(product));
      d.SetFrendlyName(amigavel);
      d.SetClassGUID(classe);
      // An empty path marks a device without a node; Connect refuses to open such an entry.
      d.SetDeviceInterface(no.empty() ? std::string() : DeviceRoot() + "/" + no + sufixo);
      ++adicionados;
    };
    if (classe == "usb") {
      std::string no;
      for (const auto &i : dev.interfaces) {
        auto nos = NodesOf(i, true);
        if (nos.empty()) nos = NodesOf(i, false);
        // Keeps the first node found; later interfaces do not replace it.
        if (!nos.empty() && no.empty()) no = nos.front();
      }
      adicionar(no, nomeSistema);
      continue;
    }
    for (const auto &i : dev.interfaces) {
      bool impressoras = classe == "usbprint";
      for (const auto &no : NodesOf(i, impressoras)) {
        std::string amigavel = nomeSistema;
        std::string com = impressoras ? std::string() : ComNameForDevicePath(no);
        // Puts the port name in parentheses, the form that NormalizarNomeVCOM searches for when it
        // is a COM name.
        if (!com.empty()) amigavel += (amigavel.empty() ? "(" : " (") + com + ")";
        adicionar(no, amigavel);
      }
    }
  }
  return adicionados;
}

int TVUDiUSBWinDeviceAPI::FindUSBPrinters(TVUDiUSBWinDeviceList *lista) {
  TVUDiUSBWinDeviceList &alvo = lista ? *lista : FDeviceList;
  // The order of the three passes matters: the last one drops devices whose GUID is already
  // listed, so entries with a printer or serial node must be there first.
  alvo.Clear();
  FindUSBDevicesByGUID("usbprint", alvo);
  FindUSBDevicesByGUID("ports", alvo);
  FindUSBKnownDevices(alvo);
  return alvo.Count();
}

int TVUDiUSBWinDeviceAPI::FindUSBKnownDevices(TVUDiUSBWinDeviceList &lista) {
  int inicio = lista.Count();
  FindUSBDevicesByGUID("usb", lista);
  int mantidos = 0;
  // The index advances only when an entry stays. After a deletion the next entry has moved into
  // position i and must be examined there.
  for (int i = inicio; i < lista.Count();) {
    auto &d = lista[i];
    // With htUnknown each kind is accepted. The vendor name comes from the lookup, so a device
    // left without one is dropped.
    bool fica = (FHardwareType == TVUDiUSBHardwareType::htUnknown || FHardwareType == d.DeviceKind()) &&
                !d.VendorName().empty() && !d.GUID().empty();
    for (int j = 0; fica && j < i; ++j)
      if (lista[j].GUID() == d.GUID()) fica = false;
    if (fica) {
      ++mantidos;
      ++i;
    } else {
      lista.Delete(i);
    }
  }
  return mantidos;
}

void TVUDiUSBWinDeviceAPI::Connect(const std::string &interfaceName) {
  // The old connection goes first, so a failure further down leaves the object closed.
  Close();
  std::string nome = interfaceName;
  size_t a = nome.find_first_not_of(" \t");
  nome = a == std::string::npos ? std::string() : nome.substr(a, nome.find_last_not_of(" \t") - a + 1);
  // Removes the prefix and one separator: "USB:Printer A" becomes "Printer A", while "USB" or
  // "USB:" leaves an empty name and selects the first device.
  if (Upper(nome.substr(0, 3)) == "USB") nome = nome.size() > 4 ? nome.substr(4) : std::string();
  if (FDeviceList.Count() == 0) FindUSBPrinters();
  std::string caminho;
  if (nome.empty()) {
    if (FDeviceList.Count() == 0) throw Exception("Nenhum dispositivo USB encontrado");
    SetDeviceIndex(0);
  } else if (nome.rfind("\\\\", 0) == 0 || nome[0] == '/') {
    // An explicit path needs no list entry; -1 keeps the selection below from replacing it.
    FDeviceIndex = -1;
    caminho = nome;
  } else {
    int i = FDeviceList.FindDeviceByDescription(nome);
    if (i < 0) throw Exception("Erro, dispositivo [" + nome + "] não encontrado");
    SetDeviceIndex(i);
  }
  if (FDeviceIndex >= 0) caminho = FDeviceList[FDeviceIndex].DeviceInterface();
  // A path typed after "USB:" may name any file: never one of the database's.
  int fd = caminho.empty() ? -1 : OpenRefusingDatabaseFile(caminho, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, "porta");
  if (fd < 0) throw Exception("Erro " + Hex8(caminho.empty() ? ENOENT : errno) + " ao abrir o Porta USB " + interfaceName);
  if (::isatty(fd)) {
    // A virtual COM port: raw bytes, no line editing or echo between the till and the printer.
    termios tio{};
    // The line settings are changed only if the current ones could be read, as cfmakeraw modifies
    // an existing set.
    if (::tcgetattr(fd, &tio) == 0) {
      ::cfmakeraw(&tio);
      ::tcsetattr(fd, TCSANOW, &tio);
    }
  }
  // Stored only after a successful open, so Active stays false when Connect throws.
  FUSBHandle = fd;
  FInterfaceName = interfaceName;
}

void TVUDiUSBWinDeviceAPI::Close() {
  if (FUSBHandle < 0) return;
  int r = ::close(FUSBHandle);
  // The state is cleared before the throw, so a failed close is not tried again on a descriptor
  // number the system may have reused. errno is saved first because later calls may change it.
  int err = errno;
  FUSBHandle = -1;
  std::string nome = FInterfaceName;
  FInterfaceName.clear();
  if (r != 0) throw Exception("Erro " + Hex8(err) + " ao fechar a Porta USB " + nome);
}

// Returns only when all bytes are written; otherwise it throws. The time limit covers the whole
// transfer, and zero or less selects FTimeOut.
int TVUDiUSBWinDeviceAPI::SendData(const std::string &bytes, int timeOut) {
  if (FUSBHandle < 0) throw Exception("Dispositivo USB não está aberto");
  if (timeOut <= 0) timeOut = FTimeOut;
  const int64_t limite = NowMs() + timeOut;
  size_t feito = 0;
  while (feito < bytes.size()) {
    ssize_t n = ::write(FUSBHandle, bytes.data() + feito, bytes.size() - feito);
    if (n > 0) {
      feito += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR)
      throw Exception("Erro " + Hex8(errno) + ", ao enviar " + std::to_string(bytes.size()) + " bytes para USB");
    // The node is opened non-blocking, so a full device shows up as EAGAIN and the wait takes
    // place here, within the limit.
    pollfd p{FUSBHandle, POLLOUT, 0};
    int64_t falta = limite - NowMs();
    if (falta <= 0 || ::poll(&p, 1, static_cast<int>(falta)) <= 0) {
      // Discards output still queued in the terminal, so the rest of an abandoned transfer does
      // not go out later.
      if (::isatty(FUSBHandle)) ::tcflush(FUSBHandle, TCOFLUSH);
      throw Exception("Erro TimeOut, ao enviar " + std::to_string(bytes.size()) + " bytes para USB");
    }
  }
  return static_cast<int>(feito);
}

// Returns the first piece that arrives, at most 1024 bytes, or an empty string when none comes in
// time. It reads the device directly and does not touch FInternalBuffer.
std::string TVUDiUSBWinDeviceAPI::ReceivePacket(int timeOut) {
  if (FUSBHandle < 0) throw Exception("Dispositivo USB não está aberto");
  if (timeOut <= 0) timeOut = FTimeOut;
  DoLog("ReceivePacket: TimeOut: " + std::to_string(timeOut));
  std::string resultado;
  const int64_t limite = NowMs() + timeOut;
  do {
    pollfd p{FUSBHandle, POLLIN, 0};
    int64_t falta = std::max<int64_t>(limite - NowMs(), 0);
    int r = ::poll(&p, 1, static_cast<int>(falta));
    if (r <= 0) {
      DoLog("  ReadFile: TimeOut");
      break;
    }
    char buf[1024];
    ssize_t n = ::read(FUSBHandle, buf, sizeof buf);
    int err = n < 0 ? errno : 0;
    DoLog("  Err: " + std::to_string(err) + ", BytesReaded: " + std::to_string(std::max<ssize_t>(n, 0)));
    if (n > 0) {
      std::string lido(buf, static_cast<size_t>(n));
      DoLog("  Buffer Lido: " + lido, true);
      resultado += lido;
    } else if (n == 0 || (err != EAGAIN && err != EINTR)) {
      // End of data or a device that went away: nothing more comes within this read.
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(falta, 10)));
      // The pause before leaving keeps ReceiveNumBytes and ReceiveTerminated, which call again
      // until their own limit, from spinning on an ended stream.
      break;
    }
  } while (resultado.empty() && NowMs() < limite);
  return resultado;
}

std::string TVUDiUSBWinDeviceAPI::ReceiveNumBytes(int count, int timeOut) {
  if (count <= 0) return {};
  if (timeOut <= 0) timeOut = FTimeOut;
  DoLog("ReceiveNumBytes: BytesToRead: " + std::to_string(count) + ", TimeOut: " + std::to_string(timeOut));
  const int64_t limite = NowMs() + timeOut;
  // The remaining time is raised to at least 1 because ReceivePacket takes zero as a request for
  // the default time-out, which would overrun the limit.
  while (FInternalBuffer.size() < static_cast<size_t>(count) && NowMs() < limite)
    FInternalBuffer += ReceivePacket(static_cast<int>(std::max<int64_t>(limite - NowMs(), 1)));
  // May be shorter than count after a time-out. Surplus stays buffered: asking for 4 when 10
  // arrived returns 4 and keeps 6.
  std::string r = FInternalBuffer.substr(0, count);
  FInternalBuffer.erase(0, r.size());
  return r;
}

std::string TVUDiUSBWinDeviceAPI::ReceiveTerminated(const std::string &terminador, int timeOut) {
  if (terminador.empty()) return {};
  if (timeOut <= 0) timeOut = FTimeOut;
  DoLog("ReceiveTerminated: Terminator: " + terminador + ", TimeOut: " + std::to_string(timeOut), true);
  const int64_t limite = NowMs() + timeOut;
  size_t pos;
  while ((pos = FInternalBuffer.find(terminador)) == std::string::npos && NowMs() < limite)
    FInternalBuffer += ReceivePacket(static_cast<int>(std::max<int64_t>(limite - NowMs(), 1)));
  // What has arrived so far stays in the buffer, so a later call can complete it.
  if (pos == std::string::npos) return {};
  std::string r = FInternalBuffer.substr(0, pos);
  // The terminator is removed but not returned: from "OK;AB" with ";" the result is "OK" and "AB"
  // remains.
  FInternalBuffer.erase(0, pos + terminador.size());
  return r;
}

void TVUDiUSBWinDeviceAPI::Purge() {
  DoLog("Purge");
  if (FUSBHandle < 0) return;
  DoLog("  RX");
  // tcflush works only on terminals, so for a printer node just the log lines are written.
  if (::isatty(FUSBHandle)) ::tcflush(FUSBHandle, TCIFLUSH);
  DoLog("  TX");
  if (::isatty(FUSBHandle)) ::tcflush(FUSBHandle, TCOFLUSH);
}

void TVUDiUSBWinDeviceAPI::DoLog(const std::string &linha, bool traduz) {
  std::string texto = traduz ? TraduzirBytesParaLog(linha) : linha;
  // The callback sees the line first and can set this flag to keep it out of the log file.
  bool tratado = false;
  if (OnLog) OnLog(texto, tratado);
  if (!tratado && !LogFile.empty()) AppendStampedLogLine(LogFile, " - ", texto);
}
