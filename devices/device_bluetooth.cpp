// The Bluetooth driver: paired-device lookup by name, RFCOMM connection, sends with reconnection, buffered reads.
#include "devices/device_bluetooth.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "devices/device.h"

namespace {
// Counts retries after the first try, so one string is sent at most six times.
constexpr int kTentativasReconexao = 5;

// A steady clock keeps deadlines right when the system time is changed. Only differences between
// two readings mean anything.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The cast to unsigned char is needed because tolower is undefined for negative values, which
// accented bytes can give.
std::string Lower(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

TVUDiDeviceBlueTooth::TVUDiDeviceBlueTooth(TVUDiDevice *owner)
    : TVUDiDeviceClass(owner), fsBluetooth(std::make_unique<TBluetoothAdapter>()) {}

TVUDiDeviceBlueTooth::~TVUDiDeviceBlueTooth() = default;

// Allows one second per 9600 bytes, but at least 100 ms: 2400 bytes give 250 ms, while 480 bytes
// would give 50 and are raised to 100.
int TVUDiDeviceBlueTooth::PausaAposEnvio(size_t bytes) {
  return std::max(100, static_cast<int>(static_cast<double>(bytes) / 9600.0 * 1000.0));
}

bool TVUDiDeviceBlueTooth::PedirPermissoes() {
  fsTemPermissao = true;  // this platform asks nobody
  return true;
}

void TVUDiDeviceBlueTooth::Habilitar() {
  // Permission is asked for once per connection, because Desconectar clears the flag.
  if (!fsTemPermissao && !PedirPermissoes())
    throw Exception("Sem Permissão para acesso a Dispositivos BlueTooth");
  if (!fsBluetooth->Enabled()) fsBluetooth->SetEnabled(true);
}

// Even reading the timeout may switch the adapter on, through Habilitar. The value belongs to the
// adapter class, not to this driver's own fsBluetooth object.
int TVUDiDeviceBlueTooth::GetTimeOutMilissegundos() {
  Habilitar();
  return TBluetoothAdapter::SocketTimeOut();
}

void TVUDiDeviceBlueTooth::SetTimeOutMilissegundos(int value) {
  Habilitar();
  TBluetoothAdapter::SetSocketTimeOut(value);
}

void TVUDiDeviceBlueTooth::AcharPortasBlueTooth(std::vector<std::string> &lista, bool todosDispositivos) {
  GravaLog("AcharPortasBlueTooth");
  Habilitar();
  bool conectado = fsBluetooth->Connected();
  GravaLog(conectado ? "BlueTooth Conectado!" : "BlueTooth Desconetado!");
  if (!conectado) return;
  // The "BTH:" prefix is the one Conectar strips again, so a listed entry can be used directly as
  // a port.
  for (const auto &d : fsBluetooth->PairedDevices())
    if (todosDispositivos || IsPrinterDevice(d.ClassOfDevice)) lista.push_back("BTH:" + d.Name);
}

// Matches by prefix and ignores case: "print" finds "PRINTER-2". The first match in pairing-list
// order wins, and an empty nome matches the first device.
std::optional<TBluetoothDevice> TVUDiDeviceBlueTooth::GetBluetoothDevice(const std::string &nome) {
  Habilitar();
  for (const auto &d : fsBluetooth->PairedDevices())
    if (strcasecmp(d.Name.substr(0, nome.size()).c_str(), nome.c_str()) == 0) return d;
  return std::nullopt;
}

void TVUDiDeviceBlueTooth::Conectar(const std::string &porta, int timeOutMilissegundos) {
  TVUDiDeviceClass::Conectar(porta, timeOutMilissegundos);
  Habilitar();
  // Turns "bth: Printer 1 " into "Printer 1"; the prefix is optional. A name of blanks only
  // becomes empty, which avoids calling substr with npos.
  std::string nome = Lower(porta.substr(0, 4)) == "bth:" ? porta.substr(4) : porta;
  size_t a = nome.find_first_not_of(" \t");
  nome = a == std::string::npos ? std::string() : nome.substr(a, nome.find_last_not_of(" \t") - a + 1);
  fsBlueToothDevice = GetBluetoothDevice(nome);
  if (!fsBlueToothDevice) DoException(Exception("Dispositivo [" + porta + "] não encontrado ou não pareado"));
  // Must come before AbrirSocket, which reads this timeout back for the connection.
  SetTimeOutMilissegundos(timeOutMilissegundos);
  AbrirSocket();
}

// The new socket is stored only once connected, so after a failure the member stays null.
// fsBlueToothDevice must be set beforehand.
void TVUDiDeviceBlueTooth::AbrirSocket() {
  fsBlueToothSocket.reset();
  auto socket = std::make_unique<TBluetoothSocket>();
  if (!socket->Connect(fsBlueToothDevice->Address, TBluetoothAdapter::SocketTimeOut()))
    DoException(Exception("Erro ao conectar com Dispositivo [" + fsBlueToothDevice->Name + "]"));
  fsBlueToothSocket = std::move(socket);
}

void TVUDiDeviceBlueTooth::Desconectar(bool) {
  fsBlueToothSocket.reset();
  fsTemPermissao = false;
}

// Without a socket it returns silently and sends nothing. Each retry sends the whole string again
// from its first byte.
void TVUDiDeviceBlueTooth::EnviaString(const std::string &bytes) {
  GravaLog("  TVUDiDeviceBlueTooth.EnviaString");
  if (!fsBlueToothSocket) return;
  for (int tentativa = 0;; ++tentativa) {
    try {
      fsBlueToothSocket->Send(bytes);
      std::this_thread::sleep_for(std::chrono::milliseconds(PausaAposEnvio(bytes.size())));
      return;
    } catch (const EBluetoothError &e) {
      // Only errors whose text contains "ioexception", in any case, lead to a reconnection; others
      // go straight to the caller. If AbrirSocket throws below, that also ends the loop.
      if (tentativa >= kTentativasReconexao || Lower(e.what()).find("ioexception") == std::string::npos) throw;
      fsBlueToothSocket->Close();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      AbrirSocket();
    }
  }
}

std::string TVUDiDeviceBlueTooth::LerPacote(int timeOutMilissegundos) {
  std::string r;
  if (!fsBlueToothSocket) return r;
  const int64_t limite = NowMs() + timeOutMilissegundos;
  // Runs at least once, so even a zero timeout polls the socket, and stops at the first bytes
  // received.
  do {
    r += fsBlueToothSocket->Receive(static_cast<int>(std::max<int64_t>(limite - NowMs(), 0)));
  } while (r.empty() && NowMs() < limite);
  return r;
}

std::string TVUDiDeviceBlueTooth::LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) {
  if (timeOutMilissegundos <= 0) timeOutMilissegundos = 5000;
  const int64_t limite = NowMs() + timeOutMilissegundos;
  // Recomputes the time left for each packet, so all reads share one deadline; never below 1 ms.
  auto falta = [&] { return static_cast<int>(std::max<int64_t>(limite - NowMs(), 1)); };
  if (numBytes > 0) {
    while (fsInternalBuffer.size() < static_cast<size_t>(numBytes) && NowMs() < limite && fsBlueToothSocket)
      fsInternalBuffer += LerPacote(falta());
    // On timeout this returns fewer bytes than asked. With "ABCDE" buffered and numBytes 3, it
    // returns "ABC" and keeps "DE" for the next call.
    std::string r = fsInternalBuffer.substr(0, numBytes);
    fsInternalBuffer.erase(0, r.size());
    return r;
  }
  if (!terminador.empty()) {
    size_t pos;
    while ((pos = fsInternalBuffer.find(terminador)) == std::string::npos && NowMs() < limite && fsBlueToothSocket)
      fsInternalBuffer += LerPacote(falta());
    // On timeout the bytes stay buffered, so a later call can still complete the message.
    if (pos == std::string::npos) return {};
    std::string r = fsInternalBuffer.substr(0, pos);
    // The terminator is removed but not returned: "OK;X" with ";" gives "OK" and leaves "X".
    fsInternalBuffer.erase(0, pos + terminador.size());
    return r;
  }
  // With neither limit given, one packet is read directly from the socket, without touching
  // fsInternalBuffer.
  return LerPacote(timeOutMilissegundos);
}
