// Hooks that reach USB receipt printers through their makers' libraries, and the registry of hook classes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/usb_dll.h"
#include "platform/exception.h"

class EVUDiPosPrinterHook : public Exception {
 public:
  using Exception::Exception;
};

class TVUDiPosPrinterHook {
 public:
  TVUDiPosPrinterHook() = default;
  virtual ~TVUDiPosPrinterHook();
  TVUDiPosPrinterHook(const TVUDiPosPrinterHook &) = delete;
  TVUDiPosPrinterHook &operator=(const TVUDiPosPrinterHook &) = delete;

  virtual std::string ClassName() const { return "TVUDiPosPrinterHook"; }
  virtual bool Initialized() const { return fInitialized; }
  virtual bool Connected() const { return fConnected; }
  const std::string &PrinterName() const { return fPrinterName; }
  const std::string &LibName() const { return fLibName; }
  int PosPrinterModel() const { return fPosPrinterModel; }
  const std::string &Port() const { return fPort; }

  virtual void Init();
  virtual void Shutdown();
  virtual void Open(const std::string &aPort);
  virtual void Close();
  virtual void WriteData(const std::string &aData);
  virtual std::string ReadData(int numBytes, int aTimeOut);

 protected:
  virtual void VerificarInicializada();
  virtual void VerificarConectada();
  virtual void CarregarFuncoes() {}
  virtual void DescarregarBiblioteca();
  // Loads the library on first use and resolves the name; raises when either is missing.
  void *CarregarFuncao(const char *nome);

  bool fInitialized = false;
  bool fConnected = false;
  std::string fPrinterName = "NONE";
  std::string fLibName;
  int fPosPrinterModel = 1;  // ppEscPosEpson
  std::string fPort;
  TVUDiBiblioteca fBiblioteca;
};

// A hook class as the registry keeps it: its class functions and its constructor.
struct TVUDiPosPrinterHookClass {
  std::string (*Brand)();
  bool (*CanInitilize)();
  std::unique_ptr<TVUDiPosPrinterHook> (*Create)();
  bool operator==(const TVUDiPosPrinterHookClass &o) const { return Create == o.Create; }
};

// The registered classes in registration order: the Elgin hook first, the Epson hook second.
const std::vector<TVUDiPosPrinterHookClass> &ClassesHookImpressora();
// Appends the class unless already present.
void RegistrarClasseHookImpressora(const TVUDiPosPrinterHookClass &hookClass);

// "HprtPrinter.dll" through PrtPrinterCreatorW, PrtPortOpenW, PrtPortClose and PrtDirectIO; 0 is success.
class TElginUSBPrinter : public TVUDiPosPrinterHook {
 public:
  TElginUSBPrinter();
  ~TElginUSBPrinter() override;
  static std::string Brand() { return "ELGIN"; }
  static bool CanInitilize();
  static const TVUDiPosPrinterHookClass &Classe();
  std::string ClassName() const override { return "TElginUSBPrinter"; }
  bool Initialized() const override { return fPrinter != nullptr; }

  void Init() override;
  void Shutdown() override;
  void Open(const std::string &aPort) override;
  void Close() override;
  void WriteData(const std::string &aData) override;
  std::string ReadData(int numBytes, int aTimeOut) override;

 protected:
  void CarregarFuncoes() override;
  void DescarregarBiblioteca() override;

 private:
  void *fPrinter = nullptr;
  int (*xPrtPrinterCreatorW)(void **, const wchar_t *) = nullptr;
  int (*xPrtPortOpenW)(void *, const wchar_t *) = nullptr;
  int (*xPrtPortClose)(void *) = nullptr;
  int (*xPrtDirectIO)(void *, const unsigned char *, unsigned int, unsigned char *, unsigned int,
                      unsigned int *) = nullptr;
};

// "InterfaceEpsonNF.dll"; 1 is success. The library answers status and identification itself, so the
// printer queries the drivers send are intercepted and answered from its calls.
class TEpsonUSBPrinter : public TVUDiPosPrinterHook {
 public:
  TEpsonUSBPrinter();
  ~TEpsonUSBPrinter() override;
  static std::string Brand() { return "EPSON"; }
  static bool CanInitilize();
  static const TVUDiPosPrinterHookClass &Classe();
  std::string ClassName() const override { return "TEpsonUSBPrinter"; }

  void Init() override;
  void Open(const std::string &aPort) override;
  void Close() override;
  void WriteData(const std::string &aData) override;
  std::string ReadData(int numBytes, int aTimeOut) override;

 protected:
  void CarregarFuncoes() override;
  void DescarregarBiblioteca() override;

 private:
  std::string LerModeloEpson();

  int (*xEpsonIniciaPorta)(const char *) = nullptr;
  int (*xEpsonFechaPorta)() = nullptr;
  int (*xEpsonComandoTX)(const char *, int) = nullptr;
  int (*xEpsonLeStatus)() = nullptr;
  int (*xEpsonLeStatusGaveta)() = nullptr;
  int (*xEpsonLeStatusSlip)(char *) = nullptr;
  int (*xEpsonLeModelo)(char *) = nullptr;
  int (*xEpsonLeNumeroSerie)(char *) = nullptr;
  int (*xEpsonLeMICR)(char *) = nullptr;
  int FStatusToRead = 0;
  char FInfoToRead = ' ';
  std::string FModelo;
};
