// TVUDiDeviceLPT: the parallel-port and file driver, with its optional send thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "devices/device_class.h"
#include "platform/exception.h"

// A file or port that could not be opened as a stream.
class EFileOpenError : public Exception {
 public:
  using Exception::Exception;
};
// A failed open, write or close of a text file or port.
class EFileIOError : public Exception {
 public:
  using Exception::Exception;
};

// Where one write goes, taken at the start of the write so a send thread needs nothing else of the driver.
struct TDestinoLPT {
  std::string arquivo;
  std::string porta;
  bool arquivoTexto = false;
  bool usarStream = false;
  int bytesPorPeca = 0;
  int intervalo = 0;
};

class TVUDiDeviceLPT : public TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceLPT(TVUDiDevice *owner);
  ~TVUDiDeviceLPT() override;
  std::string ClassName() const override { return "TVUDiDeviceLPT"; }

  void Conectar(const std::string &porta, int timeOutMilissegundos) override;
  void Desconectar(bool ignorarErros = true) override;
  void EnviaString(const std::string &bytes) override;

  bool UsarThread() const { return fsUsarThread; }
  void SetUsarThread(bool value) { fsUsarThread = value; }
  bool UsarStream() const { return fsUsarStream; }
  void SetUsarStream(bool value) { fsUsarStream = value; }

  // The file or device written: the port without "FILE:", an LPT name through the port table.
  std::string NomeArquivo() const;
  TDestinoLPT Destino(int bytesPorPeca) const;
  void EnviarStringNormal(const std::string &bytes);
  // One whole write: open, every piece, close. The log callback may be empty.
  static void EnviarParaDestino(const TDestinoLPT &destino, const std::string &bytes,
                                const std::function<void(const std::string &)> &log);

 private:
  void EnviarStringThread(const std::string &bytes);

  bool fsUsarStream = false;
  bool fsUsarThread = false;
};

// The worker of a threaded send. It works on a copy of the destination and of the text,
// so a worker stuck on a port that never takes the bytes cannot reach a driver that is gone.
class TVUDiThreadEnviaLPT {
 public:
  TVUDiThreadEnviaLPT(TVUDiDeviceLPT *owner, const std::string &texto);
  ~TVUDiThreadEnviaLPT();
  TVUDiThreadEnviaLPT(const TVUDiThreadEnviaLPT &) = delete;
  TVUDiThreadEnviaLPT &operator=(const TVUDiThreadEnviaLPT &) = delete;

  int BytesSent() const;
  bool Concluido() const;
  void Terminate();

 private:
  struct Estado;
  std::shared_ptr<Estado> fEstado;
  std::thread fThread;
};
