// TTcpSocket: a TCP client over BSD sockets with connect and read time-outs, in raise-on-error mode.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exception.h"

class ETcpSocketError : public Exception {
 public:
  ETcpSocketError(const std::string &message, int code) : Exception(message), fCode(code) {}
  int Code() const { return fCode; }

 private:
  int fCode;
};

class TTcpSocket {
 public:
  TTcpSocket() = default;
  ~TTcpSocket();
  TTcpSocket(const TTcpSocket &) = delete;
  TTcpSocket &operator=(const TTcpSocket &) = delete;

  void Connect(const std::string &host, const std::string &port);
  bool IsConnected() const { return fFd >= 0; }
  void CloseSocket();

  bool RaiseExcept = true;
  int ConnectionTimeout = 3000;  // milliseconds; also bounds a send waiting for the peer
  int MaxSendBandwidth = 0;      // bytes per second; 0 for no limit
  int LastError() const { return fLastError; }

  void SendString(const std::string &bytes);
  void SendByte(uint8_t b);
  std::string RecvBufferStr(int count, int timeOutMilissegundos);
  std::string RecvTerminated(int timeOutMilissegundos, const std::string &terminador);
  std::string RecvPacket(int timeOutMilissegundos);
  uint8_t RecvByte(int timeOutMilissegundos);
  int WaitingData();
  // Reads and drops whatever is already waiting.
  void Purge();

 private:
  bool Fail(const std::string &message, int code);
  bool Fill(int64_t deadlineMs);

  int fFd = -1;
  std::string fDestino;
  std::string fBuffer;
  int fLastError = 0;
};
