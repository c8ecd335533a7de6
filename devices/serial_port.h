// TSerialPort: one serial port over termios, with the raise-on-error mode and the reads the drivers need.
#pragma once

#include <cstdint>
#include <string>

#include "devices/buffered_reader.h"
#include "devices/device.h"

// Error codes the drivers test, numbered as the system's port search expects them.
constexpr int kSerialErroNaoEncontrada = 2;
constexpr int kSerialErroAcessoNegado = 5;
constexpr int kSerialErroDadosInvalidos = 13;
constexpr int kSerialErroTempoEsgotado = 9997;

class ESerialPortError : public EPortError {
 public:
  using EPortError::EPortError;
};

// The reads by count, terminator and packet, and WaitingData, are the buffered reader's.
class TSerialPort : public TBufferedReader {
 public:
  TSerialPort() = default;
  ~TSerialPort() override;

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
  void Purge();

 private:
  bool Fail(const std::string &message, int code);
  bool FailErrno(const std::string &acao, int err);
  bool Fill(int64_t deadlineMs) override;
  bool ModemBit(int bit);
  void SetModemBit(int bit, bool on);
  void Status(THookSerialReason reason, const std::string &value);

  std::string fNome;
  int fLastError = 0;
};
