// Makers' library settings: absolute paths only, names without case, and the MP2032 paper cut.
#include "devices/usb_dll.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "devices/printer_hooks.h"
#include "maker_library_fixture.h"
#include "platform/ini_file.h"

using makerlib::MakerLibrary;
using makerlib::Mensagem;

TEST(UsbDllTest, LibrariesLoadOnlyFromAnAbsolutePathSetting) {
  MakerLibrary lib;
  EXPECT_FALSE(TEpsonUSBPrinter::CanInitilize());
  TEpsonUSBPrinter semBiblioteca;
  EXPECT_EQ(Mensagem([&] { semBiblioteca.Init(); }),
            "Erro ao carregar a função: IniciaPorta na Biblioteca: InterfaceEpsonNF.dll");
  EXPECT_FALSE(semBiblioteca.Initialized());

  // A relative name is never looked for in the current folder or the search path.
  DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", std::filesystem::path(PDV_MAKER_LIBRARY).filename().string());
  EXPECT_FALSE(TEpsonUSBPrinter::CanInitilize());
  EXPECT_THROW(semBiblioteca.Init(), EVUDiPosPrinterHook);

  // The error moves from IniciaPorta to FechaPorta: the first function was found in this library,
  // and one missing function is still enough to refuse it.
  DefinirCaminhoBiblioteca("InterfaceEpsonNF.dll", PDV_MAKER_LIBRARY_PARTIAL);
  EXPECT_EQ(Mensagem([&] { semBiblioteca.Init(); }),
            "Erro ao carregar a função: FechaPorta na Biblioteca: InterfaceEpsonNF.dll");

  // Written in another letter case, this setting replaces the partial library above.
  DefinirCaminhoBiblioteca("interfaceepsonnf.DLL", PDV_MAKER_LIBRARY);
  EXPECT_TRUE(TEpsonUSBPrinter::CanInitilize()) << "library names ignore case";
}

TEST(UsbDllTest, PathsComeFromASettingsSection) {
  MakerLibrary lib;
  const IniFile ini = IniFile::FromText(std::string("[BibliotecasFabricantes]\r\nMP2032.DLL=") + PDV_MAKER_LIBRARY + "\r\n");
  CarregarCaminhosBibliotecas(ini);
  EXPECT_EQ(CaminhoBiblioteca("mp2032.dll"), PDV_MAKER_LIBRARY);
  EXPECT_TRUE(BibliotecaDisponivel("MP2032.DLL"));
  // A later setting replaces the one read from the section. A path with no file behind it counts
  // as not available, and Carregar answers false instead of throwing.
  DefinirCaminhoBiblioteca("MP2032.DLL", "/nao/existe/libmp2032.so");
  EXPECT_FALSE(BibliotecaDisponivel("MP2032.DLL"));
  TVUDiBiblioteca b;
  EXPECT_FALSE(b.Carregar("MP2032.DLL"));
}

TEST(UsbDllTest, MissingCutterLibraryIsSkippedAndLoggedOnce) {
  MakerLibrary lib;
  std::vector<std::string> log;
  {
    TMP2032Guilhotina guilhotina([&](const std::string &l) { log.push_back(l); });
    EXPECT_FALSE(guilhotina.AcionaGuilhotina(1));
    EXPECT_FALSE(guilhotina.AcionaGuilhotina(1));
    // Two attempts on the same object leave one line, so a printer without the library does not
    // fill the log with each cut.
    EXPECT_EQ(log.size(), 1u);
  }
  DefinirCaminhoBiblioteca("MP2032.DLL", PDV_MAKER_LIBRARY);
  // Built after the path is set, and without a log callback, which is optional.
  TMP2032Guilhotina guilhotina;
  EXPECT_TRUE(guilhotina.AcionaGuilhotina(1));
  // One recorded call: the two failed attempts above did not reach the library.
  EXPECT_EQ(lib.Chamadas(), "AcionaGuilhotina(1)\n");
}
