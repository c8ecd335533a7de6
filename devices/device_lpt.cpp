// The file and parallel-port driver: one open per write, appending to a till file, and the send thread.
#include "devices/device_lpt.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "devices/device.h"
#include "devices/port_names.h"
#include "platform/database_files.h"
#include "platform/exception.h"

namespace {

constexpr size_t kPecaThread = 256;
constexpr auto kPausaEspera = std::chrono::milliseconds(200);

std::string Upper(std::string s) {
  for (auto &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsFilePrefix(const std::string &porta) { return Upper(porta.substr(0, 5)) == "FILE:"; }

bool ExistsRegular(const std::string &path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string &path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// A port string in one of the forms of a till's own output file: "FILE:name" or a name ending ".TXT".
bool IsOwnFileForm(const std::string &porta) {
  std::string upper = Upper(porta);
  return IsFilePrefix(porta) || (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".TXT") == 0);
}

void WriteAll(int fd, const std::string &bytes, const std::string &arquivo) {
  size_t feito = 0;
  while (feito < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + feito, bytes.size() - feito);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      throw EFileIOError("Erro de E/S " + std::to_string(errno) + " gravando em " + arquivo + ": " +
                         std::strerror(errno));
    feito += static_cast<size_t>(n);
  }
}

}  // namespace

TVUDiDeviceLPT::TVUDiDeviceLPT(TVUDiDevice *owner) : TVUDiDeviceClass(owner) {}
TVUDiDeviceLPT::~TVUDiDeviceLPT() = default;

std::string TVUDiDeviceLPT::NomeArquivo() const {
  if (Owner()->DeviceType() == TVUDiDeviceType::dtFile) return IsFilePrefix(fpPorta) ? fpPorta.substr(5) : fpPorta;
  return PortFilePath(fpPorta);
}

TDestinoLPT TVUDiDeviceLPT::Destino(int bytesPorPeca) const {
  TDestinoLPT d;
  d.arquivo = NomeArquivo();
  d.porta = fpPorta;
  d.arquivoTexto = Owner()->DeviceType() == TVUDiDeviceType::dtFile;
  d.usarStream = fsUsarStream;
  d.bytesPorPeca = bytesPorPeca;
  d.intervalo = Owner()->SendBytesInterval();
  return d;
}

void TVUDiDeviceLPT::Conectar(const std::string &porta, int timeOutMilissegundos) {
  TVUDiDeviceClass::Conectar(porta, timeOutMilissegundos);
  const std::string arquivo = NomeArquivo();
  GravaLog("  NomeArq: " + arquivo);
  const bool arquivoTexto = Owner()->DeviceType() == TVUDiDeviceType::dtFile;
  try {
    // The till's own output file is deleted first: never one of the database's (each write refuses it too).
    RefuseDatabaseFile(arquivo, "porta");
    // Only the till's own output file starts empty; a path typed as a port is written after what it holds.
    if (arquivoTexto && IsOwnFileForm(porta) && ExistsRegular(arquivo)) {
      GravaLog("  DeleteFile(" + arquivo + ")");
      ::unlink(arquivo.c_str());
    }
    EnviarStringNormal({});
  } catch (const EDatabaseFileRefused &e) {
    DoException(e);
  } catch (const EFileOpenError &e) {
    std::string mensagem = arquivoTexto ? e.Message() : "Porta " + porta + " não acessível";
    if (fsUsarStream) DoException(EFileOpenError(mensagem));
    DoException(Exception(mensagem));
  } catch (const std::exception &e) {
    DoException(Exception(ExceptionClassName(e) + ": " + e.what()));
  }
}

void TVUDiDeviceLPT::Desconectar(bool ignorarErros) {
  // Nothing is held between writes: the close step has nothing to release.
  TVUDiDeviceClass::Desconectar(ignorarErros);
}

void TVUDiDeviceLPT::EnviaString(const std::string &bytes) {
  GravaLog(std::string("  TVUDiDeviceLPT.EnviaString ") + (fsUsarThread ? " - UsarThread" : ""));
  if (fsUsarThread)
    EnviarStringThread(bytes);
  else
    EnviarStringNormal(bytes);
}

void TVUDiDeviceLPT::EnviarStringNormal(const std::string &bytes) {
  EnviarParaDestino(Destino(Owner()->SendBytesCount()), bytes, [this](const std::string &l) { GravaLog(l); });
}

void TVUDiDeviceLPT::EnviarParaDestino(const TDestinoLPT &d, const std::string &bytes,
                                       const std::function<void(const std::string &)> &log) {
  const size_t peca = d.bytesPorPeca > 0 ? static_cast<size_t>(d.bytesPorPeca) : bytes.size();
  const bool existe = d.arquivoTexto && Exists(d.arquivo);
  int flags = O_WRONLY | O_CLOEXEC;
  if (d.usarStream) flags = O_RDWR | O_CLOEXEC;
  // A parallel port is rewritten on every send, and never created as a file where no device is.
  if (d.arquivoTexto)
    flags |= existe ? (d.usarStream ? 0 : O_APPEND) : (O_CREAT | O_TRUNC);
  else
    flags |= O_TRUNC;
  // A port is appended to, or emptied first: never one of the database's own files.
  int fd = OpenRefusingDatabaseFile(d.arquivo, flags, "porta", 0644);
  if (fd < 0) {
    int err = errno;
    if (d.usarStream)
      throw EFileOpenError("Não foi possível abrir o arquivo \"" + d.arquivo + "\": " + std::strerror(err));
    throw EFileIOError("Erro de E/S " + std::to_string(err) + " abrindo " + d.arquivo + ": " + std::strerror(err));
  }
  if (d.usarStream) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      int err = errno;
      ::close(fd);
      throw EFileOpenError("Não foi possível abrir o arquivo \"" + d.arquivo + "\": " + std::strerror(err));
    }
    if (d.arquivoTexto) ::lseek(fd, 0, SEEK_END);
  }
  try {
    for (size_t posicao = 0; posicao < bytes.size(); posicao += peca) {
      if (log) log("  BytesToSend:" + std::to_string(peca));
      WriteAll(fd, bytes.substr(posicao, peca), d.arquivo);
      if (!d.usarStream) ::fdatasync(fd);
      if (d.intervalo > 0) {
        if (log) log("  Sleep(" + std::to_string(d.intervalo) + ")");
        std::this_thread::sleep_for(std::chrono::milliseconds(d.intervalo));
      }
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

void TVUDiDeviceLPT::EnviarStringThread(const std::string &bytes) {
  TVUDiThreadEnviaLPT worker(this, bytes);
  int ultimoVisto = -1;
  auto limite = std::chrono::steady_clock::now();
  bool esgotado = false;
  while (!worker.Concluido()) {
    int enviados = worker.BytesSent();
    if (enviados != ultimoVisto) {
      limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(GetTimeOutMilissegundos());
      ultimoVisto = enviados;
    }
    // No window message loop here: the wait only sleeps.
    if (std::chrono::steady_clock::now() > limite) {
      esgotado = true;
      break;
    }
    std::this_thread::sleep_for(kPausaEspera);
  }
  worker.Terminate();
  if (esgotado) DoException(Exception("Erro gravando em: " + fpPorta + " "));
}

struct TVUDiThreadEnviaLPT::Estado {
  std::mutex mutex;
  TVUDiDeviceLPT *owner = nullptr;  // for the log only; cleared when the caller stops waiting
  std::atomic<int> bytesSent{0};
  std::atomic<bool> concluido{false};
  std::atomic<bool> parar{false};
};

TVUDiThreadEnviaLPT::TVUDiThreadEnviaLPT(TVUDiDeviceLPT *owner, const std::string &texto) {
  if (!owner) throw Exception("Uso Inválido da TVUDiThreadEnviaLPT");
  fEstado = std::make_shared<Estado>();
  fEstado->owner = owner;
  TDestinoLPT destino = owner->Destino(0);
  fThread = std::thread([estado = fEstado, destino, texto] {
    if (texto.empty()) {
      estado->concluido = true;  // nothing to send is a finished send, not a stalled one
      return;
    }
    auto log = [&estado](const std::string &linha) {
      std::lock_guard<std::mutex> lock(estado->mutex);
      if (estado->owner) estado->owner->GravaLog(linha);
    };
    estado->bytesSent = 0;
    try {
      for (size_t posicao = 0; posicao < texto.size() && !estado->parar; posicao += kPecaThread) {
        TVUDiDeviceLPT::EnviarParaDestino(destino, texto.substr(posicao, kPecaThread), log);
        estado->bytesSent += static_cast<int>(kPecaThread);
      }
      if (!estado->parar) estado->concluido = true;
    } catch (...) {
      // A failed piece ends the worker without the done mark: the caller's wait runs out.
    }
  });
}

TVUDiThreadEnviaLPT::~TVUDiThreadEnviaLPT() {
  Terminate();
  if (!fThread.joinable()) return;
  if (fEstado->concluido)
    fThread.join();
  else
    fThread.detach();  // it may be blocked on the port; it owns all it touches
}

int TVUDiThreadEnviaLPT::BytesSent() const { return fEstado->bytesSent; }
bool TVUDiThreadEnviaLPT::Concluido() const { return fEstado->concluido; }

void TVUDiThreadEnviaLPT::Terminate() {
  fEstado->parar = true;
  std::lock_guard<std::mutex> lock(fEstado->mutex);
  fEstado->owner = nullptr;
}
