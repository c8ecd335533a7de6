// The file and parallel-port driver on temporary files: deletion at open, appends, rewrites, pieces and the send thread.
#include "devices/device_lpt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "device_fixture.h"
#include "devices/device.h"

namespace {

using devtest::CountLines;
using devtest::DeviceRootScope;
using devtest::LogLines;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

// Gives each test a private folder, a device and a log in that folder. The tests send text through
// the driver and then check two things: the bytes left in the target file and the log lines that
// tell how they got there. Files named as a till's output are emptied at open and then appended
// to, other paths are just appended to, and parallel ports are rewritten by each send. Stream mode
// and the worker thread are switched on through DeviceLPT() before the call they affect.
class FilePort : public ::testing::Test {
 protected:
  void SetUp() override { device.SetArqLOG((dir / "device.log").string()); }
  std::vector<std::string> Log() const { return LogLines(dir / "device.log"); }

  // Declared before the device so that it is destroyed after it: the log's folder outlives the
  // object that writes there.
  TempDir dir;
  TVUDiDevice device;
};

TEST_F(FilePort, TillFileStartsEmptyAndCollectsEverySend) {
  struct Case {
    const char *name;
    std::string port;
    std::string file;
  } cases[] = {
      {"FILE: prefix", "FILE:" + (dir / "saida.prn").string(), (dir / "saida.prn").string()},
      {"name ending .txt", (dir / "cupom.txt").string(), (dir / "cupom.txt").string()},
  };
  for (const auto &c : cases) {
    // Old content makes the deletion at open visible; without it an empty file would prove
    // nothing.
    WriteFile(c.file, "antigo");
    TVUDiDevice d;
    d.SetPorta(c.port);
    d.Ativar();
    EXPECT_EQ(ReadFile(c.file), "") << c.name << ": the open deletes the till's file, then proves it can write";
    d.EnviaString("primeiro|");
    d.EnviaString("segundo");
    EXPECT_EQ(ReadFile(c.file), "primeiro|segundo") << c.name;
  }
}

TEST_F(FilePort, AnArbitraryPathIsAppendedToAndNeverDeleted) {
  const auto arquivo = dir / "dados" / "relatorio.prn";
  std::filesystem::create_directories(arquivo.parent_path());
  WriteFile(arquivo, "do operador|");
  device.SetPorta(arquivo.string());
  ASSERT_TRUE(device.IsTXTFilePort());
  device.Ativar();
  device.EnviaString("cupom");
  EXPECT_EQ(ReadFile(arquivo), "do operador|cupom");
  // The content alone could not tell an append from a delete that was skipped by luck, so the log
  // must also show no deletion.
  EXPECT_EQ(CountLines(Log(), "  DeleteFile(" + arquivo.string() + ")"), 0);
}

TEST_F(FilePort, PiecesGoOutWithinOneOpen) {
  device.SetPorta("FILE:" + (dir / "pecas.prn").string());
  device.SetSendBytesCount(10);
  device.Ativar();
  device.EnviaString(std::string(25, 'z'));
  EXPECT_EQ(ReadFile(dir / "pecas.prn"), std::string(25, 'z'));
  // 25 bytes go out as 10, 10 and 5, yet the line shows the configured size for the short last
  // piece too, hence three equal lines.
  EXPECT_EQ(CountLines(Log(), "  BytesToSend:10"), 3);
}

// The second text is shorter on purpose: an overwrite without truncation would leave "outroexto
// longo" in the file.
TEST_F(FilePort, ParallelPortIsRewrittenOnEverySend) {
  DeviceRootScope root;
  // LPT1 resolves to lp0 inside the scoped root, and the node has to exist because opening a port
  // does not create it.
  WriteFile(root / "lp0", "");
  device.SetPorta("LPT1");
  device.Ativar();
  device.EnviaString("um texto longo");
  device.EnviaString("outro");
  EXPECT_EQ(ReadFile(root / "lp0"), "outro");
}

TEST_F(FilePort, ParallelPortThatCannotOpenFails) {
  DeviceRootScope root;  // no lp1 there
  device.SetPorta("LPT2");
  try {
    device.Ativar();
    FAIL();
  } catch (const Exception &e) {
    // The plain mode puts the name of the error class in front of the message; what follows it is
    // not pinned down here.
    EXPECT_EQ(std::string(e.what()).rfind("EFileIOError: ", 0), 0u) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(root / "lp1")) << "no file is made where the port should be";
  // The same missing port is opened again in stream mode, which raises its own exception type with
  // a message naming the port.
  device.DeviceLPT().SetUsarStream(true);
  try {
    device.Ativar();
    FAIL();
  } catch (const EFileOpenError &e) {
    EXPECT_STREQ(e.what(), "Porta LPT2 não acessível");
  }
  EXPECT_FALSE(device.Ativo());
}

// Stream mode words the failure by target: a file gives its full path, where a parallel port gives
// the port name.
TEST_F(FilePort, TextFileThatCannotOpenGivesTheStreamMessage) {
  const auto arquivo = dir / "sem_pasta" / "x.prn";
  device.SetPorta("FILE:" + arquivo.string());
  device.DeviceLPT().SetUsarStream(true);
  try {
    device.Ativar();
    FAIL();
  } catch (const EFileOpenError &e) {
    // Just the start is compared, because the text after the path is not part of what this test
    // fixes.
    EXPECT_EQ(std::string(e.what()).rfind("Não foi possível abrir o arquivo \"" + arquivo.string() + "\"", 0), 0u)
        << e.what();
  }
}

TEST_F(FilePort, StreamModeAppendsToo) {
  device.SetPorta("FILE:" + (dir / "stream.prn").string());
  device.DeviceLPT().SetUsarStream(true);
  device.Ativar();
  device.EnviaString("a");
  device.EnviaString("b");
  EXPECT_EQ(ReadFile(dir / "stream.prn"), "ab");
}

// 600 bytes split into 256, 256 and 88. Unlike the direct send, the thread logs the real size of
// its short last piece.
TEST_F(FilePort, ThreadSendsPiecesOf256EachInItsOwnOpen) {
  device.SetPorta("FILE:" + (dir / "thread.prn").string());
  device.DeviceLPT().SetUsarThread(true);
  device.Ativar();
  std::string dados;
  for (int i = 0; i < 600; ++i) dados += static_cast<char>('a' + i % 26);
  device.EnviaString(dados);
  // EnviaString returns after the worker is done, so the file can be read at once, with no wait.
  EXPECT_EQ(ReadFile(dir / "thread.prn"), dados);
  auto linhas = Log();
  EXPECT_EQ(CountLines(linhas, "  TVUDiDeviceLPT.EnviaString  - UsarThread"), 1);
  EXPECT_EQ(CountLines(linhas, "  BytesToSend:256"), 2);
  EXPECT_EQ(CountLines(linhas, "  BytesToSend:88"), 1);
  device.EnviaString("");  // an empty threaded send is finished at once
}

// The port must be activated while lp0 is still a regular file. Swapping in the pipe afterwards
// moves the blocking open into the worker, and the caller has to notice the lack of progress and
// raise.
TEST_F(FilePort, ThreadThatMakesNoProgressTimesOut) {
  DeviceRootScope root;
  WriteFile(root / "lp0", "");
  device.SetPorta("LPT1");
  device.Ativar();
  std::filesystem::remove(root / "lp0");
  ASSERT_EQ(::mkfifo((root / "lp0").c_str(), 0600), 0);  // now a port that nobody reads: the open blocks
  device.DeviceLPT().SetUsarThread(true);
  try {
    // 300 bytes make two pieces, 256 and 44, and the worker is already stuck on the first.
    device.EnviaString(std::string(300, 'q'));
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Erro gravando em: LPT1 ");
  }
  // Let the stuck worker go: a reader lets its open finish and the pipe takes its pieces.
  int leitor = ::open((root / "lp0").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(leitor, 0);
  std::string recebido;
  auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits for the first piece alone, since the worker may or may not go on to the second after the
  // caller gave up. Reads that return 0 (no writer yet) or -1 (nothing in the pipe) are simply
  // tried again.
  while (recebido.size() < 256 && std::chrono::steady_clock::now() < limite) {
    char buf[512];
    ssize_t n = ::read(leitor, buf, sizeof buf);
    if (n > 0) recebido.append(buf, static_cast<size_t>(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::close(leitor);
  EXPECT_GE(recebido.size(), 256u);
}

// The check is in the constructor, so no worker comes into being without a device to write
// through.
TEST(FilePortThread, RefusesAMissingOwner) {
  try {
    TVUDiThreadEnviaLPT worker(nullptr, "x");
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Uso Inválido da TVUDiThreadEnviaLPT");
  }
}

}  // namespace
