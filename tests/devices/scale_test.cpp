// The scale component: model selection, activation, readings, price sending, monitoring and the log.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>

#include <chrono>
#include <thread>

#include "devices/bal_toledo.h"
#include "devices/device.h"
#include "devices/device_fixture.h"
#include "devices/scale.h"
#include "devices/scale_emulator.h"
#include "platform/currency.h"
#include "platform/exception.h"

namespace {

using M = TVUDiBALModelo;
// Kept as std::string so that frames can be joined with +. Keeping the control bytes apart from
// the digits also matters: "\x0201250" in one literal would be read as a single long hex escape.
const std::string STX = "\x02", ETX = "\x03", ENQ = "\x05";

// A scale component on COM1, which is one end of a pseudo-terminal.
class ScaleOnPty : public ::testing::Test {
 protected:
  // Raw mode has to be set before a test opens the port. In the default terminal mode the line
  // discipline would echo bytes, turn a carriage return into a newline and hold input back until a
  // line is complete, which would spoil the frames.
  ScaleOnPty() {
    termios tio{};
    ::tcgetattr(pty.slave, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(pty.slave, TCSANOW, &tio);
    // COM1 is reached through this ttyS0 entry.
    root.Link("ttyS0", pty.slavePath);
  }
  // The model is set first because changing it puts the serial settings back to their defaults.
  // The scale stays inactive here, so each test chooses between Ativar and letting LePeso open the
  // port itself.
  void Preparar(M modelo) {
    bal.SetModelo(modelo);
    bal.SetPorta("COM1");
    bal.SetArqLOG(log.string());
  }
  std::vector<std::string> Log() const { return devtest::LogLines(log); }

  // The member order counts. log is built from dir, and destruction runs in reverse, so bal goes
  // away while the pseudo-terminal and the log's folder still exist.
  devtest::DeviceRootScope root;
  devtest::PtyPair pty;
  testsupport::TempDir dir;
  std::filesystem::path log = dir / "BalLog.txt";
  TVUDiBAL bal;
};

// Looks for a fragment, so callers need not know what comes before it on the line. An empty list
// gives false, so a negative check should be paired with a positive one to show that something was
// logged.
bool Contem(const std::vector<std::string> &linhas, const std::string &trecho) {
  for (const auto &l : linhas)
    if (l.find(trecho) != std::string::npos) return true;
  return false;
}

TEST(ScaleComponent, ModelChangeWhileActiveIsRefusedAndKeepsTheDriver) {
  TVUDiBAL bal;
  bal.SetPorta("");
  bal.SetModelo(M::balToledo);
  bal.Ativar();  // no port: nothing is opened, the scale still counts as active
  EXPECT_TRUE(bal.Ativo());
  try {
    bal.SetModelo(M::balFilizola);
    // FAIL records the failure and returns from the test, by default without throwing, so the
    // catch below sees the component's refusal and not this line.
    FAIL() << "model changed while active";
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Não é possível mudar o Modelo com VUDiBAL Ativo");
  }
  EXPECT_EQ(bal.Modelo(), M::balToledo);
  EXPECT_EQ(bal.ModeloStr(), "Toledo");
  bal.Desativar();
  EXPECT_FALSE(bal.Ativo());
}

TEST(ScaleComponent, ModelChangeResetsThePortButCarriesLogAndField) {
  TVUDiBAL bal;
  // An untouched device supplies the expected values, so the checks follow the class defaults
  // instead of repeating their numbers.
  TVUDiDevice padrao;
  bal.SetModelo(M::balToledo);
  bal.Device().SetBaud(115200);
  bal.Device().SetData(7);
  bal.Device().SetParity(TVUDiSerialParity::pEven);
  bal.Device().SetStop(TVUDiSerialStop::s2);
  bal.Device().SetHandShake(TVUDiHandShake::hsRTS_CTS);
  int eventos = 0;
  bal.SetArqLOG("x.txt");
  bal.SetOnGravarLog([&eventos](const std::string &, bool &tratado) {
    ++eventos;
    tratado = true;
  });
  bal.SetPosIni(4);
  bal.SetPosFim(6);

  bal.SetModelo(M::balLibratek);  // its own construction sets 7 and 9: the carried values win
  EXPECT_EQ(bal.Device().Baud(), padrao.Baud());
  EXPECT_EQ(bal.Device().Data(), padrao.Data());
  EXPECT_EQ(bal.Device().Parity(), padrao.Parity());
  EXPECT_EQ(bal.Device().Stop(), padrao.Stop());
  EXPECT_EQ(bal.Device().HandShake(), padrao.HandShake());
  EXPECT_EQ(bal.ArqLOG(), "x.txt");
  EXPECT_EQ(bal.PosIni(), 4);
  EXPECT_EQ(bal.PosFim(), 6);
  // The line goes through the driver created by the second SetModelo, so one event shows that the
  // handler moved over from the first. Because the handler sets tratado, the line is not written
  // to x.txt.
  bal.BAL().GravarLinhaLog("linha");
  EXPECT_EQ(eventos, 1);
}

TEST(ScaleComponent, ModelTableNamesAndTexts) {
  struct {
    M modelo;
    const char *nome, *texto;
  } casos[] = {{M::balNenhum, "balNenhum", "Generica"},
               {M::balGenerica, "balGenerica", "Generica"},
               {M::balUranoPOP, "balUranoPOP", "Urano"},
               {M::balWeightechWT27R_ETH, "balWeightechWT27R_ETH", "WeightechWT27R_ETH"},
               {M::balWeightechWT3000IR_ABS, "balWeightechWT3000IR_ABS", "Weightech WT3000IR_ABS"}};
  for (const auto &c : casos) {
    TVUDiBAL bal;
    // Starting from Filizola, which is not in the table, makes each case a real change of model,
    // including the change back to balNenhum.
    bal.SetModelo(M::balFilizola);
    bal.SetModelo(c.modelo);
    EXPECT_EQ(BALModeloName(c.modelo), c.nome);
    EXPECT_EQ(bal.ModeloStr(), c.texto) << c.nome;
  }
  // Pins the number behind the name: value 38 has to give balWeightechWT3000IR_ABS, so a
  // renumbering of the models shows up here.
  EXPECT_EQ(BALModeloName(static_cast<M>(38)), "balWeightechWT3000IR_ABS");
}

TEST(ScaleComponent, DriverNeedsTheComponent) {
  try {
    TVUDiBALClass driver(nullptr);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Essa Classe deve ser instanciada por TVUDiBAL");
  }
}

TEST_F(ScaleOnPty, SettledReadingWithoutBudgetSendsNothing) {
  Preparar(M::balFilizola);
  devtest::ScaleEmulator balanca(pty.master, ENQ, {STX + "01250" + ETX});
  bal.Ativar();
  // A budget of zero or less gives -1 without a request going out. The emulator holds a single
  // reply, so an ENQ sent here would use it up and would also appear in Recebido below.
  EXPECT_EQ(bal.BAL().AguardarPesoEstavel(0, true), -1);
  EXPECT_EQ(bal.BAL().AguardarPesoEstavel(-5, true), -1);
  // The weight has three implied decimals: 01250 is 1.25.
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25) << "the port works";
  EXPECT_EQ(balanca.Recebido(), ENQ) << "only the real reading asked";
}

TEST_F(ScaleOnPty, ReadingAnInactiveScaleLeavesItInactiveAndLogs) {
  Preparar(M::balToledo);
  devtest::ScaleEmulator balanca(pty.master, ENQ, {STX + "001250" + ETX});
  double evento = 0;
  std::string resposta;
  // The handler gets the weight together with the raw frame, control bytes included. It writes to
  // locals of this test, which outlive the read.
  bal.SetOnLePeso([&](double peso, const std::string &r) {
    evento = peso;
    resposta = r;
  });
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
  EXPECT_FALSE(bal.Ativo());
  EXPECT_FALSE(bal.Device().Ativo());
  EXPECT_DOUBLE_EQ(evento, 1.25);
  EXPECT_EQ(resposta, STX + "001250" + ETX);
  const std::string texto = testsupport::ReadFile(log);
  // The activation header spans several lines, so it is searched in the whole text, where the \r\n
  // pairs are still present, and not in the split lines used further down.
  EXPECT_NE(texto.find(" - \r\n" + std::string(80, '-') + "\r\nATIVAR - "), std::string::npos) << texto;
  EXPECT_NE(texto.find(" - Modelo: Toledo - Porta: COM1         Device: BAUD="), std::string::npos);
  auto linhas = Log();
  EXPECT_TRUE(Contem(linhas, " TX -> " + ENQ));
  EXPECT_TRUE(Contem(linhas, " RX <- " + STX + "001250" + ETX));
  // The log writes the weight with a decimal comma, 1,25, whatever the frame looked like: 001250
  // with three implied decimals.
  EXPECT_TRUE(Contem(linhas, "              UltimoPesoLido: 1,25 - Resposta: " + STX + "001250" + ETX +
                                 " - Protocolo: Protocolo B"));
}

TEST_F(ScaleOnPty, ATimedOutReadIsMinusNineAndLogged) {
  Preparar(M::balFilizola);
  // With no replies to give, the emulator lets the 300 ms run out. The result is then -9, distinct
  // from the -1 of a settled reading without budget.
  devtest::ScaleEmulator balanca(pty.master, ENQ, {});
  EXPECT_DOUBLE_EQ(bal.LePeso(300), -9);
  EXPECT_EQ(bal.UltimaResposta(), "");
  EXPECT_TRUE(Contem(Log(), "              UltimoPesoLido: -9 - Resposta: "));
}

TEST_F(ScaleOnPty, AHandledLogLineStaysOutOfTheFile) {
  Preparar(M::balToledo);
  std::vector<std::string> vistas;
  bal.SetOnGravarLog([&vistas](const std::string &linha, bool &tratado) {
    vistas.push_back(linha);
    // The flag is decided line by line. Lines with "TX ->" are claimed by the handler, while the
    // RX line still reaches the file and proves that the file was written at all.
    tratado = linha.find("TX ->") != std::string::npos;
  });
  devtest::ScaleEmulator balanca(pty.master, ENQ, {STX + "001250" + ETX});
  bal.LePeso(1000);
  EXPECT_TRUE(Contem(vistas, " TX -> "));
  EXPECT_FALSE(Contem(Log(), " TX -> "));
  EXPECT_TRUE(Contem(Log(), " RX <- "));
}

TEST_F(ScaleOnPty, ReadingKeepsMonitoringAsItWas) {
  Preparar(M::balToledo);
  std::vector<bool> timer;
  bal.SetOnTimerMudou([&timer](bool habilitado, int intervalo) {
    EXPECT_EQ(intervalo, 200);
    timer.push_back(habilitado);
  });
  // The wish to monitor is kept apart from the timer: it can be set on an inactive scale, but the
  // timer runs once the scale is active and stops again with Desativar.
  bal.SetMonitorarBalanca(true);
  EXPECT_FALSE(bal.TimerHabilitado()) << "inactive: no timer";
  bal.Ativar();
  EXPECT_TRUE(bal.TimerHabilitado());
  devtest::ScaleEmulator balanca(pty.master, ENQ, {STX + "001250" + ETX});
  // Drops the notifications caused by the activation, so that front() below is the first change
  // made by the read itself.
  timer.clear();
  EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
  EXPECT_TRUE(bal.Ativo());
  EXPECT_TRUE(bal.MonitorarBalanca());
  EXPECT_TRUE(bal.TimerHabilitado());
  // ASSERT, because front() on an empty vector is undefined.
  ASSERT_FALSE(timer.empty());
  EXPECT_FALSE(timer.front()) << "the timer stops during the read";
  bal.Desativar();
  EXPECT_FALSE(bal.TimerHabilitado());
}

TEST_F(ScaleOnPty, MonitoringPicksUpWhatTheScaleSendsByItself) {
  Preparar(M::balPrecision);
  bal.SetMonitorarBalanca(true);
  bal.Ativar();
  std::vector<double> lidos;
  bal.SetOnLePeso([&lidos](double peso, const std::string &) { lidos.push_back(peso); });
  bal.TimerLeitura();  // nothing waiting: no read, no event
  EXPECT_TRUE(lidos.empty());
  devtest::ScaleEmulator balanca(pty.master, "", {STX + " 001250\r"}, 50);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // TimerLeitura reads when bytes are already waiting, so the test has to hold the tick back until
  // the frame has arrived. The five-second limit keeps a lost frame from hanging the run; the size
  // check below then fails instead.
  while (bal.Device().BytesParaLer() == 0 && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  bal.TimerLeitura();
  // Has to stop the test on failure, since lidos[0] would otherwise be out of range.
  ASSERT_EQ(lidos.size(), 1u);
  EXPECT_DOUBLE_EQ(lidos[0], 1.25);
  EXPECT_TRUE(bal.TimerHabilitado()) << "the tick starts the timer again";
  EXPECT_EQ(balanca.Recebido(), "") << "monitoring sends no request";
}

TEST_F(ScaleOnPty, ToledoSendsThePricePerKilo) {
  Preparar(M::balToledo);
  // The price travels in hundredths, padded to six digits: 12.34 becomes 001234. A longer number
  // keeps its first six digits, so 12345.67, or 1234567 hundredths, goes out as 123456. The result
  // is true when the answer is byte 0x06.
  struct {
    const char *nome;
    double preco;
    std::string quadro, resposta;
    bool ok;
  } casos[] = {{"centavos", 12.34, STX + "001234" + ETX, "\x06", true},
               {"cortado a seis", 12345.67, STX + "123456" + ETX, "\x06", true},
               {"sem ACK", 1.5, STX + "000150" + ETX, "\x15", false}};
  for (const auto &c : casos) {
    // ETX is the trigger, so the emulator answers after the whole price frame has come in.
    devtest::ScaleEmulator balanca(pty.master, ETX, {c.resposta});
    EXPECT_EQ(bal.EnviarPrecoKg(Currency::FromDouble(c.preco), 1000), c.ok) << c.nome;
    EXPECT_EQ(balanca.Recebido(), c.quadro) << c.nome;
    EXPECT_FALSE(bal.Ativo()) << c.nome;
  }
}

TEST_F(ScaleOnPty, PriceOnAModelWithoutItRaisesAndRestoresTheState) {
  Preparar(M::balFilizola);
  try {
    bal.EnviarPrecoKg(Currency::FromInt(10), 500);
    FAIL();
  } catch (const Exception &e) {
    EXPECT_STREQ(e.what(), "Modelo Filizola não possui essa funcionalidade");
  }
  // Component and device each report their own Ativo, so both are checked: the exception must not
  // leave the port open behind an inactive scale.
  EXPECT_FALSE(bal.Ativo());
  EXPECT_FALSE(bal.Device().Ativo());
}

TEST_F(ScaleOnPty, APortThatCannotOpenLeavesTheScaleInactive) {
  bal.SetModelo(M::balToledo);
  bal.SetPorta("COM9");  // nothing behind it
  bal.SetMonitorarBalanca(true);
  EXPECT_THROW(bal.LePeso(300), std::exception);
  EXPECT_FALSE(bal.Ativo());
  EXPECT_FALSE(bal.BAL().Ativo());
  // A read stops the timer while it runs, so the monitoring setting has to come through even when
  // the read ends in an exception.
  EXPECT_TRUE(bal.MonitorarBalanca());
}

TEST_F(ScaleOnPty, ATerminalGivenByItsPathIsReadAsASerialPortAndAnythingElseIsRefused) {
  const std::filesystem::path link = dir / "balanca-por-id", arquivo = dir / "balanca.dat";
  std::filesystem::create_symlink(pty.slavePath, link);
  testsupport::WriteFile(arquivo, "conteudo");
  // erro is the tail of the message; the start, "Porta " and the path as given, is added in the
  // check.
  struct Caso {
    const char *como;
    std::string porta;
    const char *erro;  // nullptr: the weight is read
  } const casos[] = {
      {"the pseudo-terminal's own name", pty.slavePath, nullptr},
      {"a link to it", link.string(), nullptr},
      {"a plain file", arquivo.string(), "não é uma porta serial"},
      {"a character device that is no terminal", "/dev/null", "não é uma porta serial"},
      {"a path to nothing", (dir / "sumiu").string(), "não encontrada"},
  };
  for (const Caso &c : casos) {
    SCOPED_TRACE(c.como);
    // Hides the fixture's bal, so each case starts from a component that has not opened anything
    // yet.
    TVUDiBAL bal;
    bal.SetModelo(M::balFilizola);
    bal.SetPorta(c.porta);
    if (c.erro) {
      try {
        bal.Ativar();
        ADD_FAILURE() << "activated";
      } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), "Porta " + c.porta + " " + c.erro);
      }
      EXPECT_FALSE(bal.Ativo());
      EXPECT_FALSE(bal.Device().Ativo());
      EXPECT_THROW(bal.LePeso(300), Exception) << "a reading activates the same way";
      continue;
    }
    {
      // The block ends this emulator before the next one is built, so two of them do not read the
      // same master at once.
      devtest::ScaleEmulator balanca(pty.master, ENQ, {STX + "01250" + ETX});
      bal.Ativar();
      EXPECT_TRUE(bal.Device().IsSerialPort());
      EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
      EXPECT_EQ(balanca.Recebido(), ENQ);
      bal.Desativar();
    }
    // Opened again, it is the same port.
    devtest::ScaleEmulator balanca(pty.master, ENQ, {STX + "00500" + ETX});
    // LePeso opens the port on its own here, after the Desativar above. The new value, 00500 or
    // 0.5, shows that the reading is fresh and not the earlier 1.25.
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 0.5);
  }
  EXPECT_EQ(testsupport::ReadFile(arquivo), "conteudo") << "the file is left as it was";
}

TEST_F(ScaleOnPty, SelfCheckoutCommandsSendOneLetter) {
  Preparar(M::balToledo);
  // The commands do not contain "#", so this emulator just records what arrives.
  devtest::ScaleEmulator balanca(pty.master, "#", {});
  bal.Ativar();
  // The reference form of dynamic_cast throws std::bad_cast if SetModelo built another driver,
  // which ends the test before the commands are called.
  auto &toledo = dynamic_cast<TVUDiBALToledo &>(bal.BAL());
  toledo.AtivarTara();
  toledo.ZerarDispositivo();
  toledo.LigarDisplay();
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The commands get no answer that could be waited for, so the test polls until three bytes are
  // in or five seconds have passed.
  while (balanca.Recebido().size() < 3 && std::chrono::steady_clock::now() < limite)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(balanca.Recebido(), "TZL");
  EXPECT_TRUE(Contem(Log(), " Zerar Dispositivo"));
}

TEST(ScaleComponent, TrentinOnANetworkPortClearsAndReadsThroughTheDevice) {
  const int escuta = ::socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname reads it
  // back for SetPorta.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(escuta, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
  ASSERT_EQ(::listen(escuta, 1), 0);
  socklen_t len = sizeof a;
  ::getsockname(escuta, reinterpret_cast<sockaddr *>(&a), &len);

  TVUDiBAL bal;
  bal.SetModelo(M::balTrentin);
  bal.SetPorta("TCP:127.0.0.1:" + std::to_string(ntohs(a.sin_port)));
  // Can connect before accept is called on this same thread, because the kernel completes the
  // connection in the listen backlog.
  bal.Ativar();
  pollfd p{escuta, POLLIN, 0};
  // Limits the wait to five seconds, since accept would block for good if no connection came.
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  const int conexao = ::accept(escuta, nullptr, nullptr);
  {
    // Lives in its own block so that it is gone before conexao is closed. The frame here has no
    // STX and ends in a carriage return.
    devtest::ScaleEmulator balanca(conexao, ENQ, {"001250\r"});
    EXPECT_DOUBLE_EQ(bal.LePeso(1000), 1.25);
  }
  bal.Desativar();
  ::close(conexao);
  ::close(escuta);
}

}  // namespace
