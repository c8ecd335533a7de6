// The serial driver: open and configure, paced sends with a failure count, reads and the line test.
#include "devices/device_serial.h"

#include <chrono>
#include <thread>

#include "devices/serial_port.h"
#include "platform/database_files.h"

namespace {
// Runs a serial port through a TSerialPort, keeping the line settings in its own fields so they
// can be set before the port is open. Conectar closes what was open, connects, applies the
// settings and purges the input. Setters store a value and reapply the whole set through
// ConfigurarSerial, which does nothing on a closed port. RaiseExcept is on between calls; code
// that turns it off must turn it back on.
constexpr char kParityLetters[] = {'N', 'O', 'E', 'M', 'S'};
constexpr int kFalhasSeguidas = 10;
}  // namespace

TVUDiDeviceSerial::TVUDiDeviceSerial(TVUDiDevice *owner)
    : TVUDiDeviceClass(owner), fsSerial(std::make_unique<TSerialPort>()) {
  fsSerial->RaiseExcept = true;
}

// Defined here because the unique_ptr needs the full TSerialPort type to delete it, and the header
// only declares the name.
TVUDiDeviceSerial::~TVUDiDeviceSerial() = default;

int TVUDiDeviceSerial::GetMaxSendBandwidth() { return fsSerial->MaxSendBandwidth; }
int TVUDiDeviceSerial::GetTimeOutMilissegundos() { return fsSerial->DeadlockTimeout; }
void TVUDiDeviceSerial::SetMaxSendBandwidth(int value) { fsSerial->MaxSendBandwidth = value; }
void TVUDiDeviceSerial::SetTimeOutMilissegundos(int value) { fsSerial->DeadlockTimeout = value; }
THookSerialStatus TVUDiDeviceSerial::OnStatus() const { return fsSerial->OnStatus; }
void TVUDiDeviceSerial::SetOnStatus(THookSerialStatus value) { fsSerial->OnStatus = std::move(value); }

// Sets the fields without touching an open port; the values reach it at the next ConfigurarSerial.
void TVUDiDeviceSerial::ValoresPadroes() {
  fsHardFlow = false;
  fsSoftFlow = false;
  fsHandShake = TVUDiHandShake::hsNenhum;
  fsParity = 'N';
  fsData = 8;
  fsBaud = 9600;
  fsStop = 0;
}

void TVUDiDeviceSerial::Conectar(const std::string &porta, int timeOutMilissegundos) {
  TVUDiDeviceClass::Conectar(porta, timeOutMilissegundos);
  try {
    // A reconnect on the same driver first releases the previous port, ignoring errors from that
    // close.
    Desconectar(true);
    fsSerial->DeadlockTimeout = timeOutMilissegundos;
    fsSerial->Connect(porta);
    // Settings can be applied only once the port is open, and the purge comes last so that input
    // received before them is dropped.
    ConfigurarSerial();
    Limpar();
  } catch (const EDatabaseFileRefused &e) {
    // Rethrown with its own type; the last handler would turn it into a plain Exception.
    DoException(e);
  } catch (const ESerialPortError &e) {
    std::string mensagem = e.Code() == kSerialErroNaoEncontrada ? "Porta " + porta + " não encontrada" : e.Message();
    // Exceptions are off during this close so that a second failure does not replace the message
    // already chosen.
    fsSerial->RaiseExcept = false;
    fsSerial->CloseSocket();
    fsSerial->RaiseExcept = true;
    DoException(Exception(mensagem));
  } catch (const std::exception &e) {
    DoException(Exception(ExceptionClassName(e) + ": " + e.what()));
  }
}

void TVUDiDeviceSerial::Desconectar(bool ignorarErros) {
  TVUDiDeviceClass::Desconectar(ignorarErros);
  fsSerial->RaiseExcept = !ignorarErros;
  try {
    if (fsSerial->IsOpen()) fsSerial->CloseSocket();
  } catch (...) {
    // The flag is restored on the failing path too, or later operations would keep the setting of
    // this close.
    fsSerial->RaiseExcept = true;
    throw;
  }
  fsSerial->RaiseExcept = true;
}

void TVUDiDeviceSerial::ConfigurarSerial() {
  if (!fsSerial->IsOpen()) return;
  GravaLog("  ConfigurarSerial");
  fsSerial->Config(fsBaud, fsData, fsParity, fsStop, fsSoftFlow, fsHardFlow);
  if (fsHandShake == TVUDiHandShake::hsRTS_CTS) {
    GravaLog("  Serial.RTS");
    fsSerial->SetRTS(true);
  } else if (fsHandShake == TVUDiHandShake::hsDTR_DSR) {
    GravaLog("  Serial.DTR");
    fsSerial->SetDTR(true);
  }
}

void TVUDiDeviceSerial::EnviaString(const std::string &bytes) {
  GravaLog("  TVUDiDeviceSerial.EnviaString");
  const size_t tamanho = bytes.size();
  // A count of 0 or less means one piece holding the whole text.
  const size_t peca = Owner()->SendBytesCount() > 0 ? static_cast<size_t>(Owner()->SendBytesCount()) : tamanho;
  const int intervalo = Owner()->SendBytesInterval();
  size_t posicao = 0;
  int falhas = 0;
  // The position advances by what the port accepted, not by the piece size. With 600 bytes in
  // pieces of 256, full writes go 256, 256, 88; if the first takes only 100, the next piece starts
  // at byte 100. Any progress resets the failure count, so only ten fruitless writes in a row give
  // up. Empty text skips the loop and raises nothing.
  while (posicao < tamanho && falhas < kFalhasSeguidas) {
    GravaLog("  BytesToSend:" + std::to_string(peca));
    int escritos = fsSerial->SendBuffer(bytes.substr(posicao, peca));
    if (escritos > 0) {
      falhas = 0;
    } else {
      ++falhas;
      GravaLog("  FailCount:" + std::to_string(falhas));
    }
    if (intervalo > 0) {
      GravaLog("  Sleep(" + std::to_string(intervalo) + ")");
      std::this_thread::sleep_for(std::chrono::milliseconds(intervalo));
    }
    posicao += static_cast<size_t>(std::max(escritos, 0));
  }
  if (falhas >= kFalhasSeguidas) DoException(Exception("Erro ao enviar dados para a porta: " + fpPorta));
}

// Goes straight to the port object, without the pieces, pauses and failure count of EnviaString.
void TVUDiDeviceSerial::EnviaByte(uint8_t b) { fsSerial->SendByte(b); }

std::string TVUDiDeviceSerial::LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador) {
  // A byte count takes precedence over a terminator; with neither, whatever packet arrives is
  // returned.
  if (numBytes > 0) return fsSerial->RecvBufferStr(numBytes, timeOutMilissegundos);
  if (!terminador.empty()) return fsSerial->RecvTerminated(timeOutMilissegundos, terminador);
  return fsSerial->RecvPacket(timeOutMilissegundos);
}

uint8_t TVUDiDeviceSerial::LeByte(int timeOutMilissegundos) { return fsSerial->RecvByte(timeOutMilissegundos); }
void TVUDiDeviceSerial::Limpar() { fsSerial->Purge(); }
int TVUDiDeviceSerial::BytesParaLer() { return fsSerial->WaitingData(); }

bool TVUDiDeviceSerial::EmLinha(int timeOutMilissegundos) {
  if (!fsSerial->IsOpen()) return false;
  // Without a hardware handshake there is no signal to test, so an open port counts as on line.
  if (fsHandShake != TVUDiHandShake::hsRTS_CTS && fsHandShake != TVUDiHandShake::hsDTR_DSR) return true;
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeOutMilissegundos);
  for (;;) {
    // The signal is read before the deadline is checked, so a time-out of 0 still gets one
    // reading.
    bool linha = fsHandShake == TVUDiHandShake::hsRTS_CTS ? fsSerial->CTS() : fsSerial->DSR();
    if (linha) return true;
    if (std::chrono::steady_clock::now() >= limite) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void TVUDiDeviceSerial::AcharPortasSeriais(std::vector<std::string> &lista, int ultimaPorta) {
  GravaLog("AcharPortasSeriais(" + std::to_string(ultimaPorta) + ")");
  // Probing uses a separate port object, which leaves the driver's own connection and settings
  // alone. Exceptions are off so the error code can be examined.
  TSerialPort teste;
  teste.RaiseExcept = false;
  for (int i = 1; i <= ultimaPorta; ++i) {
    std::string nome = "COM" + std::to_string(i);
    try {
      teste.Connect(nome);
      int erro = teste.LastError();
      // Only these three errors rule a name out; a port that failed in another way is still
      // listed.
      if (erro != kSerialErroNaoEncontrada && erro != kSerialErroAcessoNegado && erro != kSerialErroDadosInvalidos)
        lista.push_back(nome);
      teste.CloseSocket();
    } catch (...) {
    }
  }
}

void TVUDiDeviceSerial::SetBaud(int value) {
  if (value == fsBaud) return;
  fsBaud = value;
  ConfigurarSerial();
}

void TVUDiDeviceSerial::SetData(int value) {
  if (value == fsData) return;
  fsData = value;
  ConfigurarSerial();
}

TVUDiSerialParity TVUDiDeviceSerial::Parity() const {
  // The letter's position is the enum value: 'E' at index 2 gives the value 2. The array and
  // TVUDiSerialParity must keep the same order; an unknown letter reads as pNone.
  for (int i = 0; i < 5; ++i)
    if (kParityLetters[i] == fsParity) return static_cast<TVUDiSerialParity>(i);
  return TVUDiSerialParity::pNone;
}

void TVUDiDeviceSerial::SetParity(TVUDiSerialParity value) {
  char letra = kParityLetters[static_cast<int>(value)];
  if (letra == fsParity) return;
  fsParity = letra;
  ConfigurarSerial();
}

void TVUDiDeviceSerial::SetStop(TVUDiSerialStop value) {
  if (static_cast<int>(value) == fsStop) return;
  fsStop = static_cast<int>(value);
  ConfigurarSerial();
}

void TVUDiDeviceSerial::SetHandShake(TVUDiHandShake value) {
  // Both flow flags are derived from the one mode, so hardware and software flow are never on
  // together.
  fsHardFlow = value == TVUDiHandShake::hsRTS_CTS;
  fsSoftFlow = value == TVUDiHandShake::hsXON_XOFF;
  fsHandShake = value;
  ConfigurarSerial();
}

void TVUDiDeviceSerial::SetHardFlow(bool value) {
  if (value)
    SetHandShake(TVUDiHandShake::hsRTS_CTS);
  else if (fsHandShake == TVUDiHandShake::hsRTS_CTS)
    SetHandShake(TVUDiHandShake::hsNenhum);
}

void TVUDiDeviceSerial::SetSoftFlow(bool value) {
  if (value)
    SetHandShake(TVUDiHandShake::hsXON_XOFF);
  else if (fsHandShake == TVUDiHandShake::hsXON_XOFF)
    SetHandShake(TVUDiHandShake::hsNenhum);
}
