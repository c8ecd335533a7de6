// BlueZ back end: paired devices from BlueZ's state folder, RFCOMM sockets to the serial-port service with bounded
// connect, send and receive.
#include "devices/bluetooth.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <bluetooth/bluetooth.h>
#include <bluetooth/rfcomm.h>

#include "devices/bluetooth_sdp.h"

namespace fs = std::filesystem;

namespace {

// The root is a function-local static returned by reference, so it exists from its first use and
// SetRootsForTests can assign to it.
std::string &StateRoot() {
  static std::string root = "/var/lib/bluetooth";
  return root;
}
std::string &AdapterRoot() {
  static std::string root = "/sys/class/bluetooth";
  return root;
}
// One value serves all sockets; being atomic, it can be changed while another thread is sending.
std::atomic<int> gSocketTimeOut{5000};

// Needs six hexadecimal pairs and leaves endereco alone otherwise. "00:11:22:33:44:55" puts 0x55
// in b[0] and 0x00 in b[5].
bool ParseAddress(const std::string &texto, bdaddr_t &endereco) {
  unsigned b[6];
  if (std::sscanf(texto.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) != 6) return false;
  for (int i = 0; i < 6; ++i) endereco.b[i] = static_cast<uint8_t>(b[5 - i]);  // BlueZ keeps the bytes reversed
  return true;
}

}  // namespace

void TBluetoothAdapter::SetRootsForTests(const std::string &stateRoot, const std::string &adapterRoot) {
  StateRoot() = stateRoot;
  AdapterRoot() = adapterRoot;
}

int TBluetoothAdapter::SocketTimeOut() { return gSocketTimeOut; }
void TBluetoothAdapter::SetSocketTimeOut(int value) { gSocketTimeOut = value; }

// True means that an adapter exists, not that a device is linked. A folder that cannot be opened
// reports through ec and gives false.
bool TBluetoothAdapter::Connected() const {
  std::error_code ec;
  for (const auto &e : fs::directory_iterator(AdapterRoot(), ec))
    if (e.path().filename().string().rfind("hci", 0) == 0) return true;
  return false;
}

std::vector<TBluetoothDevice> TBluetoothAdapter::PairedDevices() const {
  std::vector<TBluetoothDevice> lista;
  std::error_code ec;
  std::vector<fs::path> info;
  for (const auto &adaptador : fs::directory_iterator(StateRoot(), ec)) {
    std::error_code ec2;
    for (const auto &d : fs::directory_iterator(adaptador.path(), ec2))
      if (fs::exists(d.path() / "info")) info.push_back(d.path() / "info");
  }
  // Directory iteration has no set order, so sorting keeps the list the same from call to call.
  std::sort(info.begin(), info.end());
  for (const auto &arquivo : info) {
    std::ifstream in(arquivo);
    TBluetoothDevice d;
    d.Address = arquivo.parent_path().filename().string();
    bool pareado = false;
    std::string linha;
    while (std::getline(in, linha)) {
      if (!linha.empty() && linha.back() == '\r') linha.pop_back();
      if (linha.rfind("Name=", 0) == 0) d.Name = linha.substr(5);
      // Base 0 lets strtoul follow the prefix, so "Class=0x000104" gives 260.
      if (linha.rfind("Class=", 0) == 0) d.ClassOfDevice = static_cast<unsigned>(std::strtoul(linha.c_str() + 6, nullptr, 0));
      if (linha.rfind("[LinkKey]", 0) == 0) pareado = true;
    }
    // A device needs both a stored link key and a name to be listed; one paired with two adapters
    // appears twice.
    if (pareado && !d.Name.empty()) lista.push_back(d);
  }
  return lista;
}

TBluetoothSocket::~TBluetoothSocket() { Close(); }

// The time-out bounds the channel look-up and the connection separately, so a call can take about
// twice as long.
bool TBluetoothSocket::Connect(const std::string &address, int timeOutMilissegundos) {
  Close();
  sockaddr_rc destino{};
  destino.rc_family = AF_BLUETOOTH;
  if (!ParseAddress(address, destino.rc_bdaddr)) return false;
  // The channel is the device's own choice, published in its serial-port service record.
  const std::optional<uint8_t> canal = ProcurarCanalServicoSerial(destino.rc_bdaddr, timeOutMilissegundos);
  if (!canal) return false;
  destino.rc_channel = *canal;
  // Non-blocking mode makes connect return at once, so that poll can bound the wait, and it stays
  // on for Send.
  int fd = ::socket(AF_BLUETOOTH, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, BTPROTO_RFCOMM);
  if (fd < 0) return false;
  int r = ::connect(fd, reinterpret_cast<sockaddr *>(&destino), sizeof destino);
  if (r != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    // Failure is assumed until proved otherwise, so a time-out ends as -1. A writable socket only
    // shows that the attempt is over; SO_ERROR says how it went.
    r = -1;
    if (::poll(&p, 1, std::max(timeOutMilissegundos, 1)) == 1) {
      int soErr = 0;
      socklen_t len = sizeof soErr;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soErr, &len);
      r = soErr == 0 ? 0 : -1;
    }
  }
  if (r != 0) {
    ::close(fd);
    return false;
  }
  // The descriptor is stored only on success, so IsConnected stays false after a failed attempt.
  fFd = fd;
  return true;
}

void TBluetoothSocket::Close() {
  if (fFd >= 0) ::close(fFd);
  fFd = -1;
}

void TBluetoothSocket::Send(const std::string &bytes) {
  if (fFd < 0) throw EBluetoothError("IOException: socket Bluetooth não conectado");
  size_t feito = 0;
  while (feito < bytes.size()) {
    // A send may take only part of the bytes, so feito marks where to go on. MSG_NOSIGNAL turns a
    // broken link into an error instead of a SIGPIPE that would end the process.
    ssize_t n = ::send(fFd, bytes.data() + feito, bytes.size() - feito, MSG_NOSIGNAL);
    if (n > 0) {
      feito += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd p{fFd, POLLOUT, 0};
      // The time-out applies to each wait, not to the whole message.
      if (::poll(&p, 1, std::max(TBluetoothAdapter::SocketTimeOut(), 1)) == 1) continue;
      throw EBluetoothError("Tempo esgotado ao enviar ao dispositivo Bluetooth");
    }
    throw EBluetoothError(std::string("IOException: ") + std::strerror(errno));
  }
}

// Empty text stands alike for no connection, a time-out, a closed link and an error. One call
// returns at most 1024 bytes.
std::string TBluetoothSocket::Receive(int timeOutMilissegundos) {
  if (fFd < 0) return {};
  pollfd p{fFd, POLLIN, 0};
  if (::poll(&p, 1, std::max(timeOutMilissegundos, 0)) != 1) return {};
  char buf[1024];
  ssize_t n = ::recv(fFd, buf, sizeof buf, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}
