// TSerialPort: one serial port over termios, with the raise-on-error mode and the reads the drivers need.
#pragma once

#include <cstdint>
#include <string>

#include "devices/device.h"
#include "platform/exception.h"

// Error codes the drivers test, numbered as the system's port search expects them.
constexpr int kSerialErroNaoEncontrada = 2;
constexpr int kSerialErroAcessoNegado = 5;
constexpr int kSerialErroDadosInvalidos = 13;
constexpr int kSerialErroTempoEsgotado = 9997;

class ESerialPortError : public Exception {
 public:
  ESerialPortError(const std::string &message, int code) : Exception(message), fCode(code) {}
  int Code() const { return fCode; }

 private:
  int fCode;
};

class TSerialPort {
 public:
  TSerialPort() = default;
  ~TSerialPort();
  TSerialPort(const TSerialPort &) = delete;
  TSerialPort &operator=(const TSerialPort &) = delete;

  // Opens "COM3", "\\.\COM3" or a device path; the port is taken for this object alone.
  void Connect(const std::string &nome);
  bool IsOpen() const { return fFd >= 0; }
  void CloseSocket();
  const std::string &Device() const { return fNome; }

  void Config(int baud, int bits, char parity, int stop, bool softflow, bool hardflow);
  void SetRTS(bool on);
  void SetDTR(bool on);
  bool CTS();
  bool DSR();

  int LastError() const { return fLastError; }
  bool RaiseExcept = true;
  int DeadlockTimeout = 30000;  // milliseconds a send waits for the line
  int MaxSendBandwidth = 0;     // bytes per second; 0 for no limit
  THookSerialStatus OnStatus;

  // Returns the number of bytes the line took; 0 when it took nothing within DeadlockTimeout.
  int SendBuffer(const std::string &bytes);
  void SendByte(uint8_t b);
  std::string RecvBufferStr(int count, int timeOutMilissegundos);
  // The bytes before the terminator; the terminator is consumed, what follows it kept.
  std::string RecvTerminated(int timeOutMilissegundos, const std::string &terminador);
  std::string RecvPacket(int timeOutMilissegundos);
  uint8_t RecvByte(int timeOutMilissegundos);
  int WaitingData();
  void Purge();

 private:
  bool Fail(const std::string &message, int code);
  bool FailErrno(const std::string &acao, int err);
  bool Fill(int64_t deadlineMs);
  bool ModemBit(int bit);
  void SetModemBit(int bit, bool on);
  void Status(THookSerialReason reason, const std::string &value);

  int fFd = -1;
  std::string fNome;
  std::string fBuffer;
  int fLastError = 0;
};
