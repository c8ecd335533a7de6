// Serial port over termios: framing, modem lines, bounded sends and reads with a private buffer.
#include "devices/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "devices/port_names.h"
#include "platform/database_files.h"

namespace {

// Drives one serial line through a non-blocking descriptor. Connect opens and locks the device,
// Config then sets speed and framing, and sends and reads wait with poll before touching the line.
// Fill appends what arrives to the buffer that the inherited reads consume, while Purge and
// CloseSocket empty it. Failures meet in Fail, which records a code and then either throws or
// returns false, so with RaiseExcept off a caller has to look at LastError or the returned value.
int CodeOf(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case EIO:
      return kSerialErroNaoEncontrada;
    case EACCES:
    case EPERM:
    case EBUSY:
    case EWOULDBLOCK:
      return kSerialErroAcessoNegado;
    case EINVAL:
      return kSerialErroDadosInvalidos;
    default:
      // Other system errors keep their number above 10000, clear of the fixed codes: ETIMEDOUT,
      // 110 on Linux, becomes 10110.
      return 10000 + err;
  }
}

struct BaudRate {
  int baud;
  speed_t speed;
};
constexpr BaudRate kBaudRates[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
    {576000, B576000}, {921600, B921600}, {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

}  // namespace

TSerialPort::~TSerialPort() {
  // A status hook run by CloseSocket may call back into the port; with the flag off, a failure
  // there is recorded instead of thrown out of a destructor.
  RaiseExcept = false;
  CloseSocket();
}

bool TSerialPort::Fail(const std::string &message, int code) {
  fLastError = code;
  if (RaiseExcept) throw ESerialPortError(message, code);
  return false;
}

bool TSerialPort::FailErrno(const std::string &acao, int err) {
  return Fail("Erro " + std::to_string(err) + " ao " + acao + " a porta " + fNome + ": " + std::strerror(err),
              CodeOf(err));
}

void TSerialPort::Status(THookSerialReason reason, const std::string &value) {
  if (OnStatus) OnStatus(this, reason, value);
}

void TSerialPort::Connect(const std::string &nome) {
  CloseSocket();
  fNome = nome;
  fLastError = 0;
  fBuffer.clear();
  std::string caminho = SerialDevicePath(nome);
  if (caminho.empty()) {
    Fail("Porta " + nome + " inexistente", kSerialErroNaoEncontrada);
    return;
  }
  // A device path is taken as typed: it is no port when it names one of the database's files, and opening it
  // only to find it is no terminal would drop the database's locks on closing.
  int fd = OpenRefusingDatabaseFile(caminho, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, "porta");
  if (fd < 0) {
    FailErrno("abrir", errno);
    return;
  }
  if (!::isatty(fd)) {
    ::close(fd);
    Fail("Porta " + nome + " não é uma porta serial", kSerialErroDadosInvalidos);
    return;
  }
  // One owner at a time, as Windows gives a COM port: a second open reads as access denied.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // close may overwrite errno, so the flock error is saved first; the descriptor is closed
    // before FailErrno because that call may throw.
    int err = errno;
    ::close(fd);
    FailErrno("abrir", err);
    return;
  }
  // The descriptor is stored only once the terminal check and the lock have passed, so IsOpen is
  // never true for a rejected port.
  fFd = fd;
  Status(THookSerialReason::HR_Connect, nome);
}

void TSerialPort::CloseSocket() {
  if (fFd < 0) return;
  ::close(fFd);
  // Marked closed before the hook runs, so a hook that calls CloseSocket again returns at once and
  // the descriptor is not closed twice.
  fFd = -1;
  fBuffer.clear();
  Status(THookSerialReason::HR_SerialClose, fNome);
}

void TSerialPort::Config(int baud, int bits, char parity, int stop, bool softflow, bool hardflow) {
  if (fFd < 0) {
    Fail("Porta " + fNome + " não está aberta", kSerialErroDadosInvalidos);
    return;
  }
  termios tio {};
  if (::tcgetattr(fFd, &tio) != 0) {
    FailErrno("configurar", errno);
    return;
  }
  ::cfmakeraw(&tio);
  speed_t speed = 0;
  bool achou = false;
  for (const auto &b : kBaudRates)
    if (b.baud == baud) speed = b.speed, achou = true;
  if (!achou) {
    Fail("Velocidade " + std::to_string(baud) + " não suportada pela porta " + fNome, kSerialErroDadosInvalidos);
    return;
  }
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL ignores the carrier line, so a device that does not raise it still works; CREAD enables
  // the receiver.
  tio.c_cflag |= CLOCAL | CREAD;
  switch (bits) {
    case 5: tio.c_cflag |= CS5; break;
    case 6: tio.c_cflag |= CS6; break;
    case 7: tio.c_cflag |= CS7; break;
    default: tio.c_cflag |= CS8; break;
  }
  switch (parity) {
    case 'O': tio.c_cflag |= PARENB | PARODD; break;
    case 'E': tio.c_cflag |= PARENB; break;
    // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), its absence 0 (space).
    case 'M': tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 'S': tio.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // termios has no one and a half stop bits: the UART sends two, which every receiver accepts.
  if (stop != 0) tio.c_cflag |= CSTOPB;
  if (hardflow) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (softflow) tio.c_iflag |= IXON | IXOFF;
  // Both at zero make read return at once with whatever is there; the waiting is left to poll in
  // Fill.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  if (::tcsetattr(fFd, TCSANOW, &tio) != 0) FailErrno("configurar", errno);
}

bool TSerialPort::ModemBit(int bit) {
  int bits = 0;
  if (fFd < 0 || ::ioctl(fFd, TIOCMGET, &bits) != 0) return false;  // a line without modem signals reads as down
  return (bits & bit) != 0;
}

void TSerialPort::SetModemBit(int bit, bool on) {
  if (fFd < 0) return;
  // ENOTTY and EINVAL come from lines without modem signals, such as pseudo-terminals, and are
  // ignored so that setting RTS or DTR on them is no error.
  if (::ioctl(fFd, on ? TIOCMBIS : TIOCMBIC, &bit) != 0 && errno != ENOTTY && errno != EINVAL)
    FailErrno("sinalizar", errno);
}

void TSerialPort::SetRTS(bool on) { SetModemBit(TIOCM_RTS, on); }
void TSerialPort::SetDTR(bool on) { SetModemBit(TIOCM_DTR, on); }
bool TSerialPort::CTS() { return ModemBit(TIOCM_CTS); }
bool TSerialPort::DSR() { return ModemBit(TIOCM_DSR); }

int TSerialPort::SendBuffer(const std::string &bytes) {
  if (fFd < 0) {
    Fail("Porta " + fNome + " não está aberta", kSerialErroDadosInvalidos);
    return 0;
  }
  if (bytes.empty()) return 0;
  pollfd p{fFd, POLLOUT, 0};
  int r = ::poll(&p, 1, std::max(DeadlockTimeout, 0));
  if (r <= 0) return 0;  // the line took nothing in time: the caller counts it as a failed piece
  // write may take only part of the bytes; the count returned tells the caller how much is left to
  // send.
  ssize_t n = ::write(fFd, bytes.data(), bytes.size());
  if (n < 0) {
    if (errno == EAGAIN || errno == EINTR) return 0;
    FailErrno("escrever em", errno);
    return 0;
  }
  // The pause follows the piece just written: 480 bytes at a limit of 960 per second wait 500 ms.
  if (MaxSendBandwidth > 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(n) * 1000 / MaxSendBandwidth));
  Status(THookSerialReason::HR_WriteCount, std::to_string(n));
  return static_cast<int>(n);
}

void TSerialPort::SendByte(uint8_t b) {
  if (SendBuffer(std::string(1, static_cast<char>(b))) != 1)
    Fail("Tempo esgotado ao enviar para a porta " + fNome, kSerialErroTempoEsgotado);
}

bool TSerialPort::Fill(int64_t deadlineMs) {
  if (fFd < 0) return Fail("Porta " + fNome + " não está aberta", kSerialErroDadosInvalidos);
  for (;;) {
    int64_t falta = deadlineMs - NowMs();
    // A deadline already past still polls once with no wait, so bytes that have arrived are taken
    // before a timeout is reported.
    if (falta < 0) falta = 0;
    pollfd p{fFd, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(falta));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return FailErrno("ler", errno);
    if (r > 0) {
      char buf[4096];
      ssize_t n = ::read(fFd, buf, sizeof buf);
      if (n > 0) {
        fBuffer.append(buf, static_cast<size_t>(n));
        Status(THookSerialReason::HR_ReadCount, std::to_string(n));
        return true;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return FailErrno("ler", errno);
      if (n == 0 && (p.revents & POLLHUP)) {
        // The other end is gone (a pseudo-terminal closed): nothing more will come.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(falta, 10)));
      }
    }
    if (NowMs() >= deadlineMs)
      return Fail("Tempo esgotado aguardando dados da porta " + fNome, kSerialErroTempoEsgotado);
  }
}

void TSerialPort::Purge() {
  fBuffer.clear();
  // The flush covers both kernel queues, so output written but not yet transmitted is dropped too.
  if (fFd >= 0) ::tcflush(fFd, TCIOFLUSH);
}
