// The shared buffered reads over a pipe: count, terminator, packet and byte reads, what stays buffered, time-outs.
#include "devices/buffered_reader.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace {

// The read end of a pipe as the port; a time-out is a plain false, as a port with RaiseExcept off gives.
class TPipeReader : public TBufferedReader {
 public:
  TPipeReader() {
    int fds[2];
    if (::pipe(fds) == 0) {
      fFd = fds[0];
      fEscrita = fds[1];
    }
  }
  ~TPipeReader() override {
    ::close(fFd);
    ::close(fEscrita);
  }
  void Escrever(const std::string &bytes) const {
    EXPECT_EQ(::write(fEscrita, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Counts every call of Fill, timed-out ones included, so a test can tell that a read went back
  // to the port.
  int Fills = 0;

 protected:
  // Waits until the deadline for the pipe to become readable, then appends one chunk to the shared
  // buffer. False means time-out, error or end of the pipe, and leaves the buffer as it was.
  bool Fill(int64_t deadlineMs) override {
    ++Fills;
    int64_t falta = deadlineMs - NowMs();
    pollfd p{fFd, POLLIN, 0};
    // A deadline already past becomes 0, which still picks up bytes that are waiting; a negative
    // value would make poll block without limit.
    if (::poll(&p, 1, static_cast<int>(falta < 0 ? 0 : falta)) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fFd, buf, sizeof buf);
    if (n <= 0) return false;
    fBuffer.append(buf, static_cast<size_t>(n));
    return true;
  }

 private:
  int fEscrita = -1;
};

TEST(BufferedReader, ACountReadKeepsWhatFollowsForTheNextRead) {
  TPipeReader r;
  r.Escrever("ABCDEF");
  EXPECT_EQ(r.RecvBufferStr(4, 1000), "ABCD");
  EXPECT_EQ(r.RecvBufferStr(2, 0), "EF") << "taken from the buffer, the pipe is empty";
}

TEST(BufferedReader, ATerminatedReadConsumesTheTerminatorAndKeepsTheRest) {
  TPipeReader r;
  r.Escrever("linha1\r\nlinha2\r\n");
  EXPECT_EQ(r.RecvTerminated(1000, "\r\n"), "linha1");
  // A time-out of 0 is enough because the first read already brought both lines into the buffer.
  EXPECT_EQ(r.RecvTerminated(0, "\r\n"), "linha2");
}

TEST(BufferedReader, AReadWaitsForBytesThatComeLaterWithinTheTimeOut) {
  TPipeReader r;
  r.Escrever("AB");
  // The terminator arrives 50 ms after "AB", so the read must keep the partial text and fill
  // again.
  std::thread depois([&r] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    r.Escrever("C\x03");
  });
  EXPECT_EQ(r.RecvTerminated(2000, "\x03"), "ABC");
  // Joined before r goes out of scope, since the thread writes through it.
  depois.join();
  EXPECT_GE(r.Fills, 2);
}

TEST(BufferedReader, APacketIsWhateverCameAndTheBufferFirst) {
  TPipeReader r;
  r.Escrever("XYZ");
  EXPECT_EQ(r.RecvBufferStr(1, 1000), "X");
  EXPECT_EQ(r.RecvPacket(1000), "YZ") << "what the buffer holds is given without reading the port";
  r.Escrever("123");
  EXPECT_EQ(r.RecvPacket(1000), "123");
}

TEST(BufferedReader, ATimedOutReadGivesNothingAndLosesNothing) {
  TPipeReader r;
  r.Escrever("AB");
  // Three bytes are asked for and only two exist, so the read runs out its 30 ms.
  EXPECT_EQ(r.RecvBufferStr(3, 30), "");
  EXPECT_EQ(r.RecvTerminated(30, "\n"), "");
  EXPECT_EQ(r.RecvByte(30), 'A') << "the bytes read before the time-out stay buffered";
  EXPECT_EQ(r.RecvByte(30), 'B');
  EXPECT_EQ(r.RecvByte(30), 0) << "nothing came: zero";
  EXPECT_EQ(r.RecvPacket(30), "");
}

TEST(BufferedReader, WaitingDataCountsTheBufferAndThePort) {
  TPipeReader r;
  r.Escrever("ABCD");
  EXPECT_EQ(r.WaitingData(), 4);
  // Asking for one byte moves all four out of the pipe, as Fill reads whatever is there up to 4096
  // bytes.
  EXPECT_EQ(r.RecvByte(1000), 'A');
  r.Escrever("EF");
  EXPECT_EQ(r.WaitingData(), 5) << "three buffered, two still in the pipe";
}

}  // namespace
