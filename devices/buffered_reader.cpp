// The buffered reads the serial and TCP ports share; each port fills the buffer its own way.
#include "devices/buffered_reader.h"

#include <sys/ioctl.h>

#include <chrono>

// Reads are served from fBuffer, which each port's Fill tops up until the request is met or a
// deadline on the steady clock passes. One deadline covers all the refills of a read. A read by
// count or terminator that falls short returns empty text but leaves the bytes already received in
// fBuffer for the next one.
int64_t TBufferedReader::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string TBufferedReader::RecvBufferStr(int count, int timeOutMilissegundos) {
  int64_t deadline = NowMs() + timeOutMilissegundos;
  while (fBuffer.size() < static_cast<size_t>(count))
    if (!Fill(deadline)) return {};
  std::string r = fBuffer.substr(0, count);
  fBuffer.erase(0, count);
  return r;
}

std::string TBufferedReader::RecvTerminated(int timeOutMilissegundos, const std::string &terminador) {
  int64_t deadline = NowMs() + timeOutMilissegundos;
  size_t pos;
  while ((pos = fBuffer.find(terminador)) == std::string::npos)
    if (!Fill(deadline)) return {};
  std::string r = fBuffer.substr(0, pos);
  fBuffer.erase(0, pos + terminador.size());
  return r;
}

std::string TBufferedReader::RecvPacket(int timeOutMilissegundos) {
  if (fBuffer.empty() && !Fill(NowMs() + timeOutMilissegundos)) return {};
  std::string r;
  r.swap(fBuffer);
  return r;
}

// A result of 0 means either a time-out or a zero byte received.
uint8_t TBufferedReader::RecvByte(int timeOutMilissegundos) {
  std::string r = RecvBufferStr(1, timeOutMilissegundos);
  return r.empty() ? 0 : static_cast<uint8_t>(r[0]);
}

int TBufferedReader::WaitingData() {
  int n = 0;
  if (fFd >= 0) ::ioctl(fFd, FIONREAD, &n);
  return n + static_cast<int>(fBuffer.size());
}
