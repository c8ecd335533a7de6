// TTcpSocket: a TCP client over BSD sockets with connect and read time-outs, in raise-on-error mode.
#pragma once

#include <cstdint>
#include <string>

#include "devices/buffered_reader.h"

class ETcpSocketError : public EPortError {
 public:
  using EPortError::EPortError;
};

// The reads by count, terminator and packet, and WaitingData, are the buffered reader's.
class TTcpSocket : public TBufferedReader {
 public:
  TTcpSocket() = default;
  ~TTcpSocket() override;

  void Connect(const std::string &host, const std::string &port);
  bool IsConnected() const { return fFd >= 0; }
  void CloseSocket();

  bool RaiseExcept = true;
  int ConnectionTimeout = 3000;  // milliseconds; also bounds a send waiting for the peer
  int MaxSendBandwidth = 0;      // bytes per second; 0 for no limit
  int LastError() const { return fLastError; }

  void SendString(const std::string &bytes);
  void SendByte(uint8_t b);
  // Reads and drops whatever is already waiting.
  void Purge();

 private:
  bool Fail(const std::string &message, int code);
  bool Fill(int64_t deadlineMs) override;

  std::string fDestino;
  int fLastError = 0;
};
