// The makers' library hooks with a real shared library loaded by absolute path: wiring, states, emulation.
#include "devices/printer_hooks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "devices/pos_printer.h"
#include "fake_pos_printer.h"
#include "maker_library_fixture.h"

using makerlib::MakerLibrary;
using makerlib::Mensagem;


// Follows one hook through its states: not initialised, initialised, connected and back. Opening
// needs Init first and writing needs an open port; both are refused with a message otherwise.
TEST(PrinterHooksTest, StateMachineOfTheHooks) {
  MakerLibrary lib;
  // Points the maker's library name at the test library, so the hook loads a real shared library
  // that records its calls.
  DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", PDV_MAKER_LIBRARY);
  TEpsonUSBPrinter epson;
  EXPECT_EQ(Mensagem([&] { epson.Open("USB"); }), "TEpsonUSBPrinter não foi inicializada");
  EXPECT_EQ(Mensagem([&] { epson.WriteData("x"); }), "Não conectado a impressora EPSON");
  epson.Init();
  // A repeated Init is accepted and leaves the hook usable.
  epson.Init();
  struct {
    // Port names are put in capitals, and both DLL forms become USB, whether or not a maker
    // follows; a serial name is kept.
    const char *porta, *guardada;
  } portas[] = {{"usb", "USB"}, {"DLL:ELGIN", "USB"}, {"dll", "USB"}, {"COM1", "COM1"}};
  for (const auto &c : portas) {
    epson.Open(c.porta);
    EXPECT_EQ(epson.Port(), c.guardada) << c.porta;
    epson.Open("OUTRA");
    EXPECT_EQ(epson.Port(), c.guardada) << "a second open while connected does nothing";
    epson.Close();
    EXPECT_FALSE(epson.Connected());
  }
  // Four open and close pairs for four rows: the extra opens with "OUTRA" did not reach the
  // library.
  EXPECT_EQ(lib.Chamadas(), "IniciaPorta(USB)\nFechaPorta()\nIniciaPorta(USB)\nFechaPorta()\n"
                            "IniciaPorta(USB)\nFechaPorta()\nIniciaPorta(COM1)\nFechaPorta()\n");

  // For this library 0 means failure and 1 success.
  lib.resultado("IniciaPorta", 0);
  EXPECT_EQ(Mensagem([&] { epson.Open("USB"); }), "Erro ao Abrir porta USB da impressora EPSON");
  EXPECT_FALSE(epson.Connected());
  // A failed open leaves no port name behind.
  EXPECT_EQ(epson.Port(), "");
  lib.resultado("IniciaPorta", 1);
  epson.Open("USB");
  lib.resultado("FechaPorta", 0);
  EXPECT_EQ(Mensagem([&] { epson.Close(); }), "Erro ao Fechar a porta USB da impressora EPSON");
  // A failed close keeps the hook connected, so closing can be tried again.
  EXPECT_TRUE(epson.Connected());
  lib.resultado("FechaPorta", 1);
  // Called with the port still open: it has to end the connection as well as the initialisation.
  epson.Shutdown();
  EXPECT_FALSE(epson.Initialized());
  EXPECT_FALSE(epson.Connected());
}

// The hook answers ESC/POS queries itself. WriteData recognises the query, asks the library, and
// leaves an answer for the next ReadData. One library value can need different answer bytes: 32
// becomes 20 for the paper status and 40 for the roll status.
TEST(PrinterHooksTest, EpsonAnswersPrinterQueriesFromTheLibrary) {
  MakerLibrary lib;
  DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", PDV_MAKER_LIBRARY);
  TEpsonUSBPrinter epson;
  epson.Init();
  epson.Open("USB");
  // Drops the calls made by Init and Open from the record.
  lib.reset();
  lib.resultado("Le_Status", 32);
  lib.Texto("modelo", "TM-H6000IV");
  lib.Texto("serie", "ABC123");
  lib.Texto("slip", "101");
  struct {
    const char *caso;
    std::string escrito;
    std::string lido;
  } casos[] = {
      {"paper status, library says 32", FromHex("10 04 02"), FromHex("20")},
      {"roll status, library says 32", FromHex("10 04 04"), FromHex("40")},
      {"slip status", FromHex("10 04 05"), FromHex("2E")},
      {"drawer status, library says 0", FromHex("10 04 01"), FromHex("00")},
      {"unknown status", FromHex("10 04 09"), FromHex("00")},
      {"TM-H6000 class model type", FromHex("1D 49 32"), FromHex("0A")},
      {"maker", FromHex("1D 49 42"), "_EPSON"},
      {"model name", FromHex("1D 49 43"), "TM-H6000IV"},
      {"serial number", FromHex("1D 49 44"), "ABC123"},
      {"two-byte GS I leaves nothing pending", FromHex("1D 49"), ""},
      {"magnetic line always empty", FromHex("1C 62"), ""},
  };
  for (const auto &c : casos) {
    epson.WriteData(c.escrito);
    // One byte is asked for, yet the whole pending answer comes back, such as the ten characters
    // of the model name.
    EXPECT_EQ(Hex(epson.ReadData(1, 100)), Hex(c.lido)) << c.caso;
    EXPECT_EQ(epson.ReadData(1, 100), "") << c.caso << ": answered once";
  }
  EXPECT_EQ(lib.Chamadas().find("ComandoTX"), std::string::npos) << "queries never reach the printer";
  // First and last occurrence coincide, so the model type and model name queries shared one
  // reading.
  EXPECT_EQ(lib.Chamadas().find("LeModelo()"), lib.Chamadas().rfind("LeModelo()")) << "the model is read once";

  // Bytes that are no query go to the printer unchanged.
  epson.WriteData("ok\n");
  EXPECT_NE(lib.Chamadas().find("ComandoTX(6F 6B 0A)"), std::string::npos);
  lib.resultado("ComandoTX", 0);
  EXPECT_EQ(Mensagem([&] { epson.WriteData("x"); }), "Erro ao Enviar Dados para porta USB da impressora EPSON");
}

TEST(PrinterHooksTest, ElginGoesThroughDirectIo) {
  MakerLibrary lib;
  DefinirCaminhoBiblioteca("HprtPrinter.dll", PDV_MAKER_LIBRARY);
  {
    TElginUSBPrinter falha;
    // This library counts the other way from the Epson one: 0 is success, and any other code shown
    // here is an error, which the message repeats.
    lib.resultado("PrtPrinterCreatorW", 7);
    EXPECT_EQ(Mensagem([&] { falha.Init(); }), "Erro ao criar instância do Objeto da impressora ELGIN: 7");
    EXPECT_FALSE(falha.Initialized());
    lib.resultado("PrtPrinterCreatorW", 0);
  }
  // Clears the failed attempt from the record, so the full comparison below starts at the second
  // hook's Init.
  lib.reset();
  TElginUSBPrinter elgin;
  elgin.Init();
  elgin.Open("DLL:ELGIN");
  elgin.WriteData(FromHex("1B 40"));
  lib.Texto("leitura", std::string(2000, 'z'));
  // The library holds 2000 bytes and the caller asks for 5000, but the request passed on is 1024.
  EXPECT_EQ(elgin.ReadData(5000, 100).size(), 1024u) << "one read gives at most 1024 bytes";
  EXPECT_EQ(lib.Chamadas(), "PrtPrinterCreatorW(i7)\nPrtPortOpenW(USB)\nPrtDirectIO(1B 40)\nPrtDirectIO(leitura 1024)\n");
  // A refused write is an error, not a printed receipt.
  lib.resultado("PrtDirectIO", 3);
  EXPECT_THROW(elgin.WriteData("x"), EVUDiPosPrinterHook);
}

// The first two cases must run before the library paths are set, because they expect that no
// library can be found or that the maker is unknown.
TEST(PrinterHooksTest, ComponentChoosesTheHookFromThePortAndRegistry) {
  MakerLibrary lib;
  {
    TVUDiPosPrinter p;
    p.SetPorta("DLL");
    EXPECT_EQ(Mensagem([&] { p.Ativar(); }), "Nenhuma biblioteca de modo USB encontrada");
    EXPECT_FALSE(p.Ativo());
  }
  {
    TVUDiPosPrinter p;
    // The maker's name is put in capitals before the search, as the message shows.
    p.SetPorta("DLL:xpto");
    EXPECT_EQ(Mensagem([&] { p.Ativar(); }), "Marca XPTO, não tem suporte em modo USB");
  }
  DefinirCaminhoBiblioteca("HprtPrinter.dll", PDV_MAKER_LIBRARY);
  DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", PDV_MAKER_LIBRARY);
  {
    TVUDiPosPrinter p;
    p.SetPorta("DLL");
    p.Ativar();
    ASSERT_NE(p.Hook(), nullptr);
    EXPECT_EQ(p.Hook()->PrinterName(), "ELGIN") << "registered first";
  }
  // Registering a class that is already listed must not add it twice.
  const size_t antes = ClassesHookImpressora().size();
  RegistrarClasseHookImpressora(TEpsonUSBPrinter::Classe());
  EXPECT_EQ(ClassesHookImpressora().size(), antes);
}

TEST(PrinterHooksTest, PrintingAndStatusThroughTheEpsonLibrary) {
  MakerLibrary lib;
  DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", PDV_MAKER_LIBRARY);
  TVUDiPosPrinter p;
  p.SetPorta("DLL:EPSON");
  p.Ativar();
  // No model was set: opening the port through this hook chose it.
  EXPECT_EQ(p.Modelo(), TVUDiPosPrinterModelo::ppEscPosEpson);
  p.ImprimirLinha("<n>Oi</n>");
  // The initialisation, bold on, "Oi" (4F 69), bold off and the line feed travel in a single
  // library call.
  EXPECT_NE(lib.Chamadas().find("IniciaPorta(USB)\nComandoTX(1B 32 1B 74 02 1B 21 08 4F 69 1B 21 00 0A)\n"),
            std::string::npos)
      << lib.Chamadas();

  lib.resultado("Le_Status", 32);  // paper end
  // The driver asks its usual status queries, and the hook turns them into library calls. The
  // paper end therefore comes from the value set above, and the drawer query shows up in the
  // record.
  const TVUDiPosPrinterStatus status = p.LerStatusImpressora();
  EXPECT_TRUE(status.Has(TVUDiPosTipoStatus::stSemPapel));
  EXPECT_FALSE(status.Has(TVUDiPosTipoStatus::stErroLeitura));
  EXPECT_NE(lib.Chamadas().find("Le_Status_Gaveta()"), std::string::npos);

  p.Desativar();
  EXPECT_NE(lib.Chamadas().rfind("FechaPorta()"), std::string::npos);
}
