// TBufferedReader: a port's reads by count, by terminator or by whatever came, through a private buffer.
#pragma once

#include <cstdint>
#include <string>

#include "platform/exception.h"

// A port failure with the code the drivers test; each port raises its own class of it.
class EPortError : public Exception {
 public:
  EPortError(const std::string &message, int code) : Exception(message), fCode(code) {}
  int Code() const { return fCode; }

 private:
  int fCode;
};

class TBufferedReader {
 public:
  virtual ~TBufferedReader() = default;

  std::string RecvBufferStr(int count, int timeOutMilissegundos);
  // The bytes before the terminator; the terminator is consumed, what follows it kept.
  std::string RecvTerminated(int timeOutMilissegundos, const std::string &terminador);
  std::string RecvPacket(int timeOutMilissegundos);
  uint8_t RecvByte(int timeOutMilissegundos);
  // What the descriptor holds unread plus what the buffer already took from it.
  int WaitingData();

 protected:
  TBufferedReader() = default;
  TBufferedReader(const TBufferedReader &) = delete;
  TBufferedReader &operator=(const TBufferedReader &) = delete;

  // Appends what the port gives by deadlineMs (NowMs's clock); false, after its failure, when nothing came.
  virtual bool Fill(int64_t deadlineMs) = 0;
  static int64_t NowMs();

  int fFd = -1;
  std::string fBuffer;
};
