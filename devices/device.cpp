// TVUDiDevice: port-kind deduction, driver selection, settings, parameter string, traced I/O and the log.
#include "devices/device.h"

#include <algorithm>
#include <cctype>

#include "devices/device_bluetooth.h"
#include "devices/device_class.h"
#include "devices/device_hook.h"
#include "devices/device_lpt.h"
#include "devices/device_raw.h"
#include "devices/device_serial.h"
#include "devices/device_tcp.h"
#include "devices/device_usb.h"
#include "devices/usb.h"
#include "platform/text_log.h"

namespace {

std::string Upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be in a plain char.
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// Searching backwards from position 0 can only match at the start, so the rest of a long text is
// not scanned.
bool StartsWith(const std::string &s, const std::string &prefix) { return s.rfind(prefix, 0) == 0; }

std::string Bool(bool b) { return b ? "True" : "False"; }

// An integer when the whole text is one, the fallback otherwise.
int IntOr(const std::string &texto, int fallback) {
  if (texto.empty()) return fallback;
  try {
    size_t fim = 0;
    int n = std::stoi(texto, &fim);
    // The number must use up the whole text: "9600X" gives the fallback, as does a value too large
    // for an int, which stoi reports by throwing.
    return fim == texto.size() ? n : fallback;
  } catch (...) {
    return fallback;
  }
}

// The value of a key in a parameter string: after its first occurrence, past an optional "=", up to a blank.
std::string ParamValue(const std::string &params, const std::string &chave) {
  // From "BAUD = 9600 DATA=8" the key BAUD leaves "= 9600 DATA=8", then "9600 DATA=8", and at the
  // blank "9600". A missing key gives empty text, which IntOr turns into its fallback.
  size_t pos = params.find(chave);
  if (pos == std::string::npos) return {};
  std::string resto = Trim(params.substr(pos + chave.size(), 200));
  if (!resto.empty() && resto[0] == '=') resto = Trim(resto.substr(1));
  return resto.substr(0, resto.find(' '));
}

// Indexed by TVUDiSerialParity in DeviceToString and turned back into it in SetParamsString, so
// the order must follow the enumeration.
constexpr char kParityLetters[] = {'N', 'O', 'E', 'M', 'S'};

}  // namespace

// The names are picked by the numeric value of the type, so the table must keep the order of the
// enumeration. Ativar cuts the first two letters for its log line.
std::string DeviceTypeName(TVUDiDeviceType type) {
  static const char *const nomes[] = {"dtNenhum", "dtFile",       "dtSerial", "dtParallel", "dtTCP",
                                      "dtRawPrinter", "dtHook", "dtUSB",    "dtBlueTooth"};
  return nomes[static_cast<int>(type)];
}

std::string ParityName(TVUDiSerialParity parity) {
  static const char *const nomes[] = {"pNone", "pOdd", "pEven", "pMark", "pSpace"};
  return nomes[static_cast<int>(parity)];
}

std::string StopName(TVUDiSerialStop stop) {
  static const char *const nomes[] = {"s1", "s1eMeio", "s2"};
  return nomes[static_cast<int>(stop)];
}

std::string HandShakeName(TVUDiHandShake handShake) {
  static const char *const nomes[] = {"hsNenhum", "hsXON_XOFF", "hsRTS_CTS", "hsDTR_DSR"};
  return nomes[static_cast<int>(handShake)];
}

std::string TraduzirBytesParaLog(const std::string &bytes) {
  std::string r;
  r.reserve(bytes.size());
  // Reading the bytes as unsigned keeps those above 127 positive: the byte 200 is logged as
  // "[200]". STX, "12" and ETX come out as "[STX]12[ETX]".
  for (unsigned char b : bytes) {
    if (b >= 32 && b <= 126) {
      r += static_cast<char>(b);
      continue;
    }
    const char *nome = nullptr;
    switch (b) {
      case 0: nome = "NUL"; break;
      case 1: nome = "SOH"; break;
      case 2: nome = "STX"; break;
      case 3: nome = "ETX"; break;
      case 5: nome = "ENQ"; break;
      case 6: nome = "ACK"; break;
      case 8: nome = "BS"; break;
      case 9: nome = "TAB"; break;
      case 10: nome = "LF"; break;
      case 12: nome = "FF"; break;
      case 13: nome = "CR"; break;
      case 17: nome = "WAK"; break;
      case 21: nome = "NAK"; break;
      case 27: nome = "ESC"; break;
      case 28: nome = "FS"; break;
      case 29: nome = "GS"; break;
      default: break;
    }
    r += "[";
    r += nome ? std::string(nome) : std::to_string(b);
    r += "]";
  }
  return r;
}

void AppendStampedLogLine(const std::string &path, const std::string &separator, const std::string &line) {
  AppendLogLine(path, "-- " + LogStamp() + separator + line);
}

// ---- life cycle ----

TVUDiDevice::TVUDiDevice() {
  // Created in the body: the drivers read the device's settings, which exist only from here on.
  fsDeviceNenhum = std::make_unique<TVUDiDeviceClass>(this);
  fsDeviceSerial = std::make_unique<TVUDiDeviceSerial>(this);
  fsDeviceTCP = std::make_unique<TVUDiDeviceTCP>(this);
  fsDeviceLPT = std::make_unique<TVUDiDeviceLPT>(this);
  fsDeviceHook = std::make_unique<TVUDiDeviceHook>(this);
  fsDeviceRaw = std::make_unique<TVUDiDeviceRaw>(this);
  fsDeviceWinUSB = std::make_unique<TVUDiDeviceWinUSB>(this);
  fsDeviceBlueTooth = std::make_unique<TVUDiDeviceBlueTooth>(this);
  // The device starts on the dtNenhum driver, so fsDeviceAtivo points to a driver from here until
  // the destructor and the forwarding methods call it without a test.
  fsDeviceAtivo = fsDeviceNenhum.get();
  // This must follow the creation of the serial driver, whose defaults it restores.
  SetDefaultValues();
}

TVUDiDevice::~TVUDiDevice() {
  GravaLog("Destroy");
  // Freed here, while the log settings still exist, in the reverse order of creation.
  fsDeviceAtivo = nullptr;
  fsDeviceBlueTooth.reset();
  fsDeviceWinUSB.reset();
  fsDeviceRaw.reset();
  fsDeviceHook.reset();
  fsDeviceLPT.reset();
  fsDeviceTCP.reset();
  fsDeviceSerial.reset();
  fsDeviceNenhum.reset();
}

// Restores the serial defaults and the print position only; port, type and time-out stay as they
// are.
void TVUDiDevice::SetDefaultValues() {
  GravaLog("SetDefaultValues");
  fsDeviceSerial->ValoresPadroes();
  fsPosImp = {};
}

// Files and parallel ports share one driver, and a type not listed falls back to the dtNenhum
// driver. The device keeps ownership of the object returned.
TVUDiDeviceClass *TVUDiDevice::DriverFor(TVUDiDeviceType tipo) const {
  switch (tipo) {
    case TVUDiDeviceType::dtFile:
    case TVUDiDeviceType::dtParallel: return fsDeviceLPT.get();
    case TVUDiDeviceType::dtSerial: return fsDeviceSerial.get();
    case TVUDiDeviceType::dtTCP: return fsDeviceTCP.get();
    case TVUDiDeviceType::dtRawPrinter: return fsDeviceRaw.get();
    case TVUDiDeviceType::dtHook: return fsDeviceHook.get();
    case TVUDiDeviceType::dtUSB: return fsDeviceWinUSB.get();
    case TVUDiDeviceType::dtBlueTooth: return fsDeviceBlueTooth.get();
    default: return fsDeviceNenhum.get();
  }
}

// ---- port string ----

TVUDiDeviceType TVUDiDevice::DeduzirTipoPorta(const std::string &porta) {
  GravaLog("DeduzirTipoPorta(" + porta + ")");
  // Keywords such as "com" or "tcp:" match in either case through this copy, while the "/dev/"
  // prefixes are tested on the text as given, because Linux paths are case-sensitive.
  const std::string upper = Upper(porta);
  auto primeiros = [&upper](size_t n) { return upper.substr(0, n); };
  TVUDiDeviceType tipo;
  // The first match wins, so order matters. "COMPRAS.TXT" is a file because the suffix is tested
  // before "COM", and "/dev/ttyS0" is serial because the general test for slashes comes near the
  // end.
  if (porta == "*")
    tipo = TVUDiDeviceType::dtRawPrinter;
  else if (primeiros(4) == "NULL")
    tipo = TVUDiDeviceType::dtNenhum;
  else if (primeiros(4) == "TCP:")
    tipo = TVUDiDeviceType::dtTCP;
  else if (primeiros(4) == "RAW:")
    tipo = TVUDiDeviceType::dtRawPrinter;
  else if (primeiros(4) == "BTH:")
    tipo = TVUDiDeviceType::dtBlueTooth;
  else if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".TXT") == 0)
    tipo = TVUDiDeviceType::dtFile;
  else if (primeiros(5) == "FILE:")
    tipo = TVUDiDeviceType::dtFile;
  else if (StartsWith(upper, "LPT") || StartsWith(porta, "/dev/lp"))
    tipo = TVUDiDeviceType::dtParallel;
  else if (primeiros(3) == "COM")
    tipo = TVUDiDeviceType::dtSerial;
  else if (StartsWith(porta, "\\\\.\\") || StartsWith(porta, "/dev/tty"))
    tipo = TVUDiDeviceType::dtSerial;
  else if (primeiros(3) == "DLL")
    tipo = TVUDiDeviceType::dtHook;
  else if (primeiros(3) == "USB")
    tipo = TVUDiDeviceType::dtUSB;
  else if (StartsWith(Lower(porta), "\\\\?\\usb") || StartsWith(porta, "/dev/usb/"))
    tipo = TVUDiDeviceType::dtUSB;
  else if (!porta.empty() && fsDeviceRaw->GetLabelPrinterIndex(porta) >= 0)
    tipo = TVUDiDeviceType::dtRawPrinter;
  else if (porta.find('\\') != std::string::npos || porta.find('/') != std::string::npos)
    tipo = TVUDiDeviceType::dtFile;
  else
    tipo = TVUDiDeviceType::dtNenhum;
  GravaLog("  " + DeviceTypeName(tipo));
  return tipo;
}

void TVUDiDevice::SetPorta(const std::string &porta) {
  if (porta == fsPorta) return;
  GravaLog("SetPorta(" + porta + ")");
  // An open driver was connected with the old port, so the device must be closed before the port
  // changes.
  if (fsAtivo) DoException(Exception("Não é possível mudar a Porta com o Dispositivo Ativo"));
  std::string valor = Trim(porta);
  std::string upper = Upper(valor);
  // "com1" is stored as "COM1"; other ports keep their case, since paths and printer names may
  // depend on it.
  fsPorta = StartsWith(upper, "LPT") || StartsWith(upper, "COM") ? upper : valor;
  // fsPorta has to be set first, because SetDeviceType checks the new type against it.
  SetDeviceType(DeduzirTipoPorta(fsPorta));
}

void TVUDiDevice::SetDeviceType(TVUDiDeviceType tipo) {
  if (tipo == fsDeviceType) return;
  GravaLog("SetDeviceType(" + DeviceTypeName(tipo) + ")");
  bool ok = true;
  switch (tipo) {
    case TVUDiDeviceType::dtTCP:
    case TVUDiDeviceType::dtRawPrinter:
    case TVUDiDeviceType::dtHook:
    case TVUDiDeviceType::dtUSB:
    // These types are accepted only when the port text itself leads to them.
    case TVUDiDeviceType::dtBlueTooth: ok = DeduzirTipoPorta(fsPorta) == tipo; break;
    // File and serial may stand in for each other: a path deduced as a file can be opened as a
    // serial port, and the reverse. Types that reach the default case are accepted with whatever
    // port is set.
    case TVUDiDeviceType::dtFile:
    case TVUDiDeviceType::dtSerial: {
      TVUDiDeviceType deduzido = DeduzirTipoPorta(fsPorta);
      ok = deduzido == TVUDiDeviceType::dtFile || deduzido == TVUDiDeviceType::dtSerial;
      break;
    }
    default: break;
  }
  if (!ok) DoException(Exception("Tipo de dispositivo informado não condiz com o valor da Porta"));
  fsDeviceType = tipo;
  fsDeviceAtivo = DriverFor(tipo);
}

// ---- open and close ----

void TVUDiDevice::Ativar() {
  if (fsAtivo) return;
  GravaLog("Ativar - Porta " + DeviceTypeName(fsDeviceType).substr(2) + ": " + fsPorta);
  // The dtNenhum type is normally refused for want of a usable port, but a port beginning with
  // "NULL" asks for it on purpose and is let through.
  if (fsPorta.empty() || (fsDeviceType == TVUDiDeviceType::dtNenhum && Upper(fsPorta.substr(0, 4)) != "NULL"))
    DoException(Exception("Porta não definida"));
  // The time-out is passed along here because the setters give it only to the driver active at
  // that moment; a driver chosen later gets it on connecting.
  fsDeviceAtivo->Conectar(fsPorta, fsTimeOutMilissegundos);
  // Set only after Conectar returns, so a connection that throws leaves the device inactive.
  fsAtivo = true;
}

void TVUDiDevice::Desativar() {
  if (!fsAtivo) return;
  GravaLog("Desativar");
  // A failure to disconnect is swallowed, so the device ends inactive and Ativar can be tried
  // again.
  try {
    fsDeviceAtivo->Desconectar(true);
  } catch (...) {
  }
  fsAtivo = false;
}

void TVUDiDevice::SetAtivo(bool ativo) {
  if (ativo)
    Ativar();
  else
    Desativar();
}

// ---- time-outs ----

int TVUDiDevice::TimeOut() const { return std::max(1, fsTimeOutMilissegundos / 1000); }

void TVUDiDevice::SetTimeOut(int segundos) {
  // Zero and negative seconds become 1000 ms. SetTimeOutMilissegundos takes its value as it comes.
  int ms = std::max(segundos, 1) * 1000;
  if (ms == fsTimeOutMilissegundos) return;
  GravaLog("SetTimeOut(" + std::to_string(segundos) + ")");
  fsTimeOutMilissegundos = ms;
  fsDeviceAtivo->SetTimeOutMilissegundos(ms);
}

void TVUDiDevice::SetTimeOutMilissegundos(int ms) {
  if (ms == fsTimeOutMilissegundos) return;
  GravaLog("SetTimeOutMilissegundos(" + std::to_string(ms) + ")");
  fsTimeOutMilissegundos = ms;
  fsDeviceAtivo->SetTimeOutMilissegundos(ms);
}

// ---- traced I/O ----

void TVUDiDevice::EnviaString(const std::string &bytes) {
  // Logged before sending, so a send that fails still shows what was attempted; control bytes are
  // written as names.
  GravaLog("EnviaString(" + bytes + ")", true);
  fsDeviceAtivo->EnviaString(bytes);
}

void TVUDiDevice::EnviaByte(uint8_t b) {
  GravaLog("EnviaByte(" + std::to_string(b) + ")");
  fsDeviceAtivo->EnviaByte(b);
}

std::string TVUDiDevice::LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) {
  // Zero or a negative value asks for the device's own time-out; LeByte follows the same rule.
  if (timeOutMilissegundos <= 0) timeOutMilissegundos = fsTimeOutMilissegundos;
  GravaLog("LeString(" + std::to_string(timeOutMilissegundos) + ", " + std::to_string(numBytes) + ", " + terminador + ")",
           true);
  std::string lido = fsDeviceAtivo->LeString(timeOutMilissegundos, numBytes, terminador);
  GravaLog("  " + lido, true);
  return lido;
}

uint8_t TVUDiDevice::LeByte(int timeOutMilissegundos) {
  if (timeOutMilissegundos < 1) timeOutMilissegundos = fsTimeOutMilissegundos;
  GravaLog("LeByte(" + std::to_string(timeOutMilissegundos) + ")");
  uint8_t b = fsDeviceAtivo->LeByte(timeOutMilissegundos);
  GravaLog("  " + std::to_string(b));
  return b;
}

int TVUDiDevice::BytesParaLer() {
  int n = fsDeviceAtivo->BytesParaLer();
  GravaLog("BytesParaLer: " + std::to_string(n));
  return n;
}

void TVUDiDevice::Limpar() {
  GravaLog("Limpar");
  fsDeviceAtivo->Limpar();
}

bool TVUDiDevice::EmLinha(int timeOutSegundos) {
  GravaLog("EmLinha(" + std::to_string(timeOutSegundos) + ")");
  // Seconds come in and milliseconds go out, with at least 1 second: 0 becomes 1000.
  bool r = fsDeviceAtivo->EmLinha(std::max(timeOutSegundos, 1) * 1000);
  GravaLog("  " + Bool(r));
  return r;
}

// ---- serial settings ----

int TVUDiDevice::Baud() const { return fsDeviceSerial->Baud(); }

void TVUDiDevice::SetBaud(int value) {
  // Serial settings go to the serial driver whichever driver is active, so they can be set before
  // a serial port is chosen. Setting the value already held does nothing and is not logged.
  if (value == fsDeviceSerial->Baud()) return;
  GravaLog("SetBaud(" + std::to_string(value) + ")");
  if (value < 50 || value > 4000000)
    DoException(Exception("Valor deve estar na faixa de 50 a 4000000.\nNormalmente os equipamentos Seriais utilizam: 9600"));
  fsDeviceSerial->SetBaud(value);
}

int TVUDiDevice::Data() const { return fsDeviceSerial->Data(); }

void TVUDiDevice::SetData(int value) {
  if (value == fsDeviceSerial->Data()) return;
  GravaLog("SetData(" + std::to_string(value) + ")");
  if (value < 5 || value > 8)
    DoException(Exception("Valor deve estar na faixa de 5 a 8.\nNormalmente os equipamentos Seriais utilizam: 7 ou 8"));
  fsDeviceSerial->SetData(value);
}

TVUDiSerialParity TVUDiDevice::Parity() const { return fsDeviceSerial->Parity(); }

void TVUDiDevice::SetParity(TVUDiSerialParity value) {
  if (value == fsDeviceSerial->Parity()) return;
  GravaLog("SetParity(" + ParityName(value) + ")");
  fsDeviceSerial->SetParity(value);
}

TVUDiSerialStop TVUDiDevice::Stop() const { return fsDeviceSerial->Stop(); }

void TVUDiDevice::SetStop(TVUDiSerialStop value) {
  if (value == fsDeviceSerial->Stop()) return;
  GravaLog("SetStop(" + StopName(value) + ")");
  fsDeviceSerial->SetStop(value);
}

TVUDiHandShake TVUDiDevice::HandShake() const { return fsDeviceSerial->HandShake(); }

void TVUDiDevice::SetHandShake(TVUDiHandShake value) {
  GravaLog("SetHandShake(" + HandShakeName(value) + ")");
  fsDeviceSerial->SetHandShake(value);
}

bool TVUDiDevice::SoftFlow() const { return fsDeviceSerial->SoftFlow(); }

void TVUDiDevice::SetSoftFlow(bool value) {
  GravaLog("SetSoftFlow(" + Bool(value) + ")");
  fsDeviceSerial->SetSoftFlow(value);
}

bool TVUDiDevice::HardFlow() const { return fsDeviceSerial->HardFlow(); }

void TVUDiDevice::SetHardFlow(bool value) {
  GravaLog("SetHardFlow(" + Bool(value) + ")");
  fsDeviceSerial->SetHardFlow(value);
}

// Unlike the serial settings, this one belongs to the active driver, so a change of port type can
// change the value read here.
int TVUDiDevice::MaxBandwidth() const { return fsDeviceAtivo->GetMaxSendBandwidth(); }

void TVUDiDevice::SetMaxBandwidth(int value) {
  GravaLog("SetMaxBandwidth(" + std::to_string(value) + ")");
  fsDeviceAtivo->SetMaxSendBandwidth(value);
}

// ---- parameter string ----

std::string TVUDiDevice::DeviceToString(bool onlyException) {
  std::string r;
  const int baud = Baud();
  const int data = Data();
  const char parity = kParityLetters[static_cast<int>(Parity())];
  const TVUDiSerialStop stop = Stop();
  const TVUDiHandShake hs = HandShake();
  // With onlyException, a setting is written only when it differs from 9600, 8, N, 1 and no
  // handshake. If only the speed differs, at 115200, the result is "BAUD=115200".
  if (!onlyException || baud != 9600) r += " BAUD=" + std::to_string(baud);
  if (!onlyException || data != 8) r += " DATA=" + std::to_string(data);
  if (!onlyException || parity != 'N') r += std::string(" PARITY=") + parity;
  if (!onlyException || stop != TVUDiSerialStop::s1)
    r += std::string(" STOP=") + (stop == TVUDiSerialStop::s1 ? "1" : stop == TVUDiSerialStop::s1eMeio ? "1,5" : "2");
  if (!onlyException || hs != TVUDiHandShake::hsNenhum) {
    // No handshake has an empty name, so the full form writes "HANDSHAKE=", which SetParamsString
    // matches to none of its options.
    static const char *const nomes[] = {"", "XON/XOFF", "RTS/CTS", "DTR/DSR"};
    r += std::string(" HANDSHAKE=") + nomes[static_cast<int>(hs)];
  }
  // The flow flags have no value: their presence means on. They and the limits below are left out
  // when off or zero, even in the full form.
  if (HardFlow()) r += " HARDFLOW";
  if (SoftFlow()) r += " SOFTFLOW";
  if (MaxBandwidth() > 0) r += " MAXBANDWIDTH=" + std::to_string(MaxBandwidth());
  if (fsSendBytesCount > 0) r += " SENDBYTESCOUNT=" + std::to_string(fsSendBytesCount);
  if (fsSendBytesInterval > 0) r += " SENDBYTESINTERVAL=" + std::to_string(fsSendBytesInterval);
  r = Trim(r);
  GravaLog("  DeviceToString: " + r);
  return r;
}

void TVUDiDevice::SetParamsString(const std::string &value) {
  GravaLog("SetParamsString(" + value + ")");
  // The serial settings go back to their defaults first, so a key missing from the string means
  // the default and not the previous value. The short form from DeviceToString depends on this.
  fsDeviceSerial->ValoresPadroes();
  fsDeviceSerial->ConfigurarSerial();
  const std::string s = Upper(Trim(value));
  // A missing or malformed number falls back to the current value, and SetBaud then returns at
  // once. A valid number still has to pass its range check.
  SetBaud(IntOr(ParamValue(s, "BAUD"), Baud()));
  std::string paridade = ParamValue(s, "PARITY");
  if (!paridade.empty()) {
    // Only the first letter counts, so "EVEN" works like "E"; a letter not in the table leaves the
    // parity alone.
    for (int i = 0; i < 5; ++i)
      if (paridade[0] == kParityLetters[i]) SetParity(static_cast<TVUDiSerialParity>(i));
  }
  SetData(IntOr(ParamValue(s, "DATA"), Data()));
  std::string stop = ParamValue(s, "STOP");
  if (stop == "1")
    SetStop(TVUDiSerialStop::s1);
  else if (stop == "1,5")
    SetStop(TVUDiSerialStop::s1eMeio);
  else if (stop == "2")
    SetStop(TVUDiSerialStop::s2);
  // Both flags are set on every call, so a string without the word turns the flow control off.
  SetHardFlow(s.find("HARDFLOW") != std::string::npos);
  SetSoftFlow(s.find("SOFTFLOW") != std::string::npos);
  std::string hs = ParamValue(s, "HANDSHAKE");
  if (hs == "XON/XOFF")
    SetHandShake(TVUDiHandShake::hsXON_XOFF);
  else if (hs == "DTR/DSR")
    SetHandShake(TVUDiHandShake::hsDTR_DSR);
  else if (hs == "RTS/CTS")
    SetHandShake(TVUDiHandShake::hsRTS_CTS);
  SetMaxBandwidth(IntOr(ParamValue(s, "MAXBANDWIDTH"), MaxBandwidth()));
  // These two belong to the device and are not reset above, so when the key is missing they keep
  // their previous value.
  fsSendBytesCount = IntOr(ParamValue(s, "SENDBYTESCOUNT"), fsSendBytesCount);
  fsSendBytesInterval = IntOr(ParamValue(s, "SENDBYTESINTERVAL"), fsSendBytesInterval);
}

// ---- discovery, detection, permissions ----

void TVUDiDevice::AcharPortas(std::vector<std::string> &lista) {
  AcharPortasUSB(lista);
  AcharPortasSeriais(lista, 64);
  AcharPortasRAW(lista);
  AcharPortasBlueTooth(lista, true);
}

void TVUDiDevice::AcharPortasSeriais(std::vector<std::string> &lista, int ultimaPorta) {
  fsDeviceSerial->AcharPortasSeriais(lista, ultimaPorta);
}

void TVUDiDevice::AcharPortasRAW(std::vector<std::string> &lista) { fsDeviceRaw->AcharPortasRAW(lista); }
void TVUDiDevice::AcharPortasUSB(std::vector<std::string> &lista) { fsDeviceWinUSB->AcharPortasUSB(lista); }

void TVUDiDevice::AcharPortasBlueTooth(std::vector<std::string> &lista, bool todosDispositivos) {
  fsDeviceBlueTooth->AcharPortasBlueTooth(lista, todosDispositivos);
}

void TVUDiDevice::DetectarTipoEProtocoloDispositivoUSB(TVUDiUSBHardwareType &tipoHardware, int &protocoloVUDi) {
  // The protocol is always reset, but for a port neither serial nor USB tipoHardware keeps what
  // the caller put in it, so the caller should give it a starting value.
  protocoloVUDi = 0;
  if (fsDeviceType == TVUDiDeviceType::dtSerial || fsDeviceType == TVUDiDeviceType::dtUSB)
    fsDeviceWinUSB->DetectarTipoEProtocoloDispositivoUSB(fsPorta, tipoHardware, protocoloVUDi);
}

bool TVUDiDevice::PedirPermissoes() {
  GravaLog("PedirPermissoes");
  // Asks the active driver, whereas PedirPermissoesBlueTooth goes to the Bluetooth driver whatever
  // the port is.
  bool r = fsDeviceAtivo->PedirPermissoes();
  GravaLog("  " + Bool(r));
  return r;
}

bool TVUDiDevice::PedirPermissoesBlueTooth() {
  GravaLog("PedirPermissoesBlueTooth");
  bool r = fsDeviceBlueTooth->PedirPermissoes();
  GravaLog("  " + Bool(r));
  return r;
}

// ---- positional printing ----

void TVUDiDevice::ImprimePos(int linha, int coluna, const std::string &bytes) {
  if (bytes.empty() || linha < 0 || coluna < 0) return;
  std::string prefixo;
  // Paper cannot be moved back, so a line above the current one starts a new page; X is the line
  // and Y the column.
  if (linha < fsPosImp.X) Eject();
  if (fsPosImp.X < linha) {
    prefixo.append(static_cast<size_t>(linha - fsPosImp.X), '\n');
    fsPosImp.X = linha;
  }
  // A line feed is not counted as returning to column 0, so the carriage return is sent whenever
  // the target lies to the left.
  if (coluna < fsPosImp.Y) {
    prefixo += '\r';
    fsPosImp.Y = 0;
  }
  if (fsPosImp.Y < coluna) {
    prefixo.append(static_cast<size_t>(coluna - fsPosImp.Y), ' ');
    fsPosImp.Y = coluna;
  }
  EnviaString(prefixo + bytes);
  // Each byte counts as one column, so line breaks or control codes inside the text would put the
  // tracked position out of step with the paper.
  fsPosImp.Y += static_cast<int32_t>(bytes.size());
}

void TVUDiDevice::Eject() {
  EnviaString("\f");
  // Only the line is reset. The column stays, so the next text further left still gets its
  // carriage return.
  fsPosImp.X = 0;
}

// ---- log and failures ----

void TVUDiDevice::GravaLog(const std::string &linha, bool traduz) const {
  // Without a log file nothing is written, so the other methods can call this freely.
  if (!TemArqLog()) return;
  AppendStampedLogLine(fsArqLOG, " ", traduz ? TraduzirBytesParaLog(linha) : linha);
}

void TVUDiDevice::LogException(const std::exception &e) const { GravaLog(ExceptionClassName(e) + ": " + e.what()); }

// ---- other properties ----

std::string TVUDiDevice::NomeDocumento() {
  // The default name is filled in on first use; as SetNomeDocumento trims its value, setting a
  // blank name brings the default back.
  if (fsNomeDocumento.empty()) fsNomeDocumento = "TVUDiDevice";
  return fsNomeDocumento;
}

void TVUDiDevice::SetNomeDocumento(const std::string &value) {
  GravaLog("SetNomeDocumento(" + value + ")");
  fsNomeDocumento = Trim(value);
}

void TVUDiDevice::SetArqLOG(const std::string &value) {
  fsArqLOG = value;
  // The USB object keeps a log path of its own, so both must change together.
  fsDeviceWinUSB->WinUSB().LogFile = value;
}

THookSerialStatus TVUDiDevice::OnStatus() const { return fsDeviceSerial->OnStatus(); }
void TVUDiDevice::SetOnStatus(THookSerialStatus value) { fsDeviceSerial->SetOnStatus(std::move(value)); }

// The hooks are stored in the hook driver, so they can be set before a "DLL" port is chosen and
// they outlast changes of port.
TVUDiDeviceHookAtivar TVUDiDevice::HookAtivar() const { return fsDeviceHook->HookAtivar; }
void TVUDiDevice::SetHookAtivar(TVUDiDeviceHookAtivar value) { fsDeviceHook->HookAtivar = std::move(value); }
TVUDiDeviceHookDesativar TVUDiDevice::HookDesativar() const { return fsDeviceHook->HookDesativar; }
void TVUDiDevice::SetHookDesativar(TVUDiDeviceHookDesativar value) { fsDeviceHook->HookDesativar = std::move(value); }
TVUDiDeviceHookEnviaString TVUDiDevice::HookEnviaString() const { return fsDeviceHook->HookEnviaString; }
void TVUDiDevice::SetHookEnviaString(TVUDiDeviceHookEnviaString value) {
  fsDeviceHook->HookEnviaString = std::move(value);
}
TVUDiDeviceHookLeString TVUDiDevice::HookLeString() const { return fsDeviceHook->HookLeString; }
void TVUDiDevice::SetHookLeString(TVUDiDeviceHookLeString value) { fsDeviceHook->HookLeString = std::move(value); }

// These four give access to objects held by this device's drivers, so the references must not be
// used after the device is destroyed.
TSerialPort &TVUDiDevice::Serial() const { return fsDeviceSerial->Serial(); }
TTcpSocket &TVUDiDevice::Socket() const { return fsDeviceTCP->Socket(); }
TVUDiUSBWinDeviceAPI &TVUDiDevice::GetWinUSB() const { return fsDeviceWinUSB->WinUSB(); }
TBluetoothAdapter &TVUDiDevice::BlueTooth() const { return fsDeviceBlueTooth->BlueTooth(); }

// Copies communication settings, send pacing, ProcessMessages and callbacks. Port, type, time-out,
// log file, document name and open state are not copied.
void TVUDiDevice::Assign(const TVUDiDevice &source) {
  SetBaud(source.Baud());
  SetData(source.Data());
  SetParity(source.Parity());
  SetStop(source.Stop());
  // Read from the source's active driver and written to this device's active driver, which may be
  // of different kinds; choose this device's port first.
  SetMaxBandwidth(source.MaxBandwidth());
  SetSendBytesCount(source.SendBytesCount());
  SetSendBytesInterval(source.SendBytesInterval());
  SetHandShake(source.HandShake());
  SetSoftFlow(source.SoftFlow());
  SetHardFlow(source.HardFlow());
  SetProcessMessages(source.ProcessMessages());
  SetOnStatus(source.OnStatus());
  SetHookEnviaString(source.HookEnviaString());
  SetHookLeString(source.HookLeString());
  SetHookAtivar(source.HookAtivar());
  SetHookDesativar(source.HookDesativar());
}
