// The port-driver contract and its base, which doubles as the null driver of the "NULL" port.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exception.h"

class TVUDiDevice;

class TVUDiDeviceClass {
 public:
  explicit TVUDiDeviceClass(TVUDiDevice *owner);
  virtual ~TVUDiDeviceClass() = default;
  TVUDiDeviceClass(const TVUDiDeviceClass &) = delete;
  TVUDiDeviceClass &operator=(const TVUDiDeviceClass &) = delete;

  virtual std::string ClassName() const { return "TVUDiDeviceClass"; }

  virtual int GetMaxSendBandwidth() { return 0; }
  virtual int GetTimeOutMilissegundos() { return 100; }
  virtual void SetMaxSendBandwidth(int) {}
  virtual void SetTimeOutMilissegundos(int) {}
  virtual bool PedirPermissoes() { return true; }
  virtual void Conectar(const std::string &porta, int timeOutMilissegundos);
  virtual void Desconectar(bool ignorarErros = true);
  virtual bool EmLinha(int) { return true; }
  virtual int BytesParaLer() { return 0; }
  virtual void EnviaString(const std::string &) {}
  virtual void EnviaByte(uint8_t b);
  virtual std::string LeString(int timeOutMilissegundos, int numBytes, const std::string &terminador);
  virtual uint8_t LeByte(int timeOutMilissegundos);
  virtual void Limpar();

  void GravaLog(const std::string &linha, bool traduz = false) const;
  // Logs "class: message" through the owner and raises the exception as it is.
  template <class E>
  [[noreturn]] void DoException(const E &e) const {
    LogException(e);
    throw e;
  }

  TVUDiDevice *Owner() const { return fpOwner; }
  const std::string &Porta() const { return fpPorta; }

 protected:
  void LogException(const std::exception &e) const;

  TVUDiDevice *fpOwner;
  std::string fpPorta;
};

// The class name of an exception as the log and the replaced messages show it ("Exception", "ESerialPortError").
std::string ExceptionClassName(const std::exception &e);
