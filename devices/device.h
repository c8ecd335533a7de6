// TVUDiDevice: the one port object of printers and scales, its port string and its log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"

// Declares the device object that callers use whatever the port kind. It owns its drivers through
// unique_ptr, and fsDeviceAtivo is a plain pointer to the driver in use. The port string, device
// type, timeout, log path and print position are stored in the device itself, and a driver is
// built with a pointer back to it. The driver classes are only named here, so code that uses a
// driver's own settings must also include that driver's header.
class TVUDiDeviceClass;
class TVUDiDeviceSerial;
class TVUDiDeviceTCP;
class TVUDiDeviceLPT;
class TVUDiDeviceHook;
class TVUDiDeviceRaw;
class TVUDiDeviceWinUSB;
class TVUDiDeviceBlueTooth;
class TSerialPort;
class TTcpSocket;
class TVUDiUSBWinDeviceAPI;
class TBluetoothAdapter;
// A scoped enum with no stated base has int underneath, so this short declaration is enough for
// the reference parameter below. The full definition must keep that base.
enum class TVUDiUSBHardwareType;

// dtFile has no driver member of its own below, unlike the other eight values, so DriverFor has to
// treat it as a separate case.
enum class TVUDiDeviceType { dtNenhum, dtFile, dtSerial, dtParallel, dtTCP, dtRawPrinter, dtHook, dtUSB, dtBlueTooth };
enum class TVUDiSerialParity { pNone, pOdd, pEven, pMark, pSpace };
enum class TVUDiSerialStop { s1, s1eMeio, s2 };
enum class TVUDiHandShake { hsNenhum, hsXON_XOFF, hsRTS_CTS, hsDTR_DSR };

enum class THookSerialReason { HR_SerialClose, HR_Connect, HR_CanRead, HR_CanWrite, HR_ReadCount, HR_WriteCount, HR_Wait };

using TVUDiDeviceHookAtivar = std::function<void(const std::string &porta, const std::string &params)>;
using TVUDiDeviceHookDesativar = std::function<void(const std::string &porta)>;
using TVUDiDeviceHookEnviaString = std::function<void(const std::string &cmd)>;
using TVUDiDeviceHookLeString = std::function<void(int numBytes, int timeOut, std::string &retorno)>;
using THookSerialStatus = std::function<void(void *sender, THookSerialReason reason, const std::string &value)>;

// "dtSerial", "pEven", "s1eMeio", "hsRTS_CTS": the names the log writes.
std::string DeviceTypeName(TVUDiDeviceType type);
std::string ParityName(TVUDiSerialParity parity);
std::string StopName(TVUDiSerialStop stop);
std::string HandShakeName(TVUDiHandShake handShake);

// Port data as a log shows it: printable bytes as they are, control bytes by name in brackets.
std::string TraduzirBytesParaLog(const std::string &bytes);
// Appends "-- dd/mm hh:nn:ss:zzz" + separator + line + CR LF to a log file, ignoring failures.
void AppendStampedLogLine(const std::string &path, const std::string &separator, const std::string &line);

// X counts lines and Y columns, the reverse of the usual x and y. Keep that order when filling a
// point from ImprimePos arguments, where linha comes first.
struct TVUDiPoint {
  int32_t X = 0;  // the line
  int32_t Y = 0;  // the column
};

class TVUDiDevice {
 public:
  TVUDiDevice();
  // Defined out of line because unique_ptr needs the complete driver types to delete them, and
  // here they are only declared. Defaulting it in this header would not compile.
  ~TVUDiDevice();
  // The unique_ptr members could not be copied anyway, and a driver keeps working for the owner it
  // was built with. Assign is the call that takes another device as its source.
  TVUDiDevice(const TVUDiDevice &) = delete;
  TVUDiDevice &operator=(const TVUDiDevice &) = delete;

  void SetDefaultValues();
  void Ativar();
  void Desativar();
  void SetAtivo(bool ativo);
  // Reads the stored flag only; it does not ask the port whether the link is still up.
  bool Ativo() const { return fsAtivo; }

  const std::string &Porta() const { return fsPorta; }
  void SetPorta(const std::string &porta);
  TVUDiDeviceType DeviceType() const { return fsDeviceType; }
  void SetDeviceType(TVUDiDeviceType tipo);
  TVUDiDeviceType DeduzirTipoPorta(const std::string &porta);

  void EnviaString(const std::string &bytes);
  void EnviaByte(uint8_t b);
  // The wait is in milliseconds. In the Bluetooth driver a wait of 0 or less becomes 5000 ms, a
  // positive numBytes takes precedence over terminador, and with neither given the first packet is
  // returned.
  std::string LeString(int timeOutMilissegundos = 0, int numBytes = 0, const std::string &terminador = {});
  uint8_t LeByte(int timeOutMilissegundos = 0);
  int BytesParaLer();
  void Limpar();
  // The wait is in seconds here, unlike LeString and LeByte: a 5 means five seconds in this call
  // and five milliseconds in those.
  bool EmLinha(int timeOutSegundos = 1);

  int TimeOut() const;
  // Takes seconds, while the field behind the timeout is in milliseconds: its initial 3000
  // corresponds to 3 here.
  void SetTimeOut(int segundos);
  int TimeOutMilissegundos() const { return fsTimeOutMilissegundos; }
  void SetTimeOutMilissegundos(int ms);

  // These tests compare the configured type only, so they can be true while the port is closed.
  // dtBlueTooth and dtNenhum have no test of their own; compare DeviceType() for them.
  bool IsSerialPort() const { return fsDeviceType == TVUDiDeviceType::dtSerial; }
  bool IsParallelPort() const { return fsDeviceType == TVUDiDeviceType::dtParallel; }
  bool IsTCPPort() const { return fsDeviceType == TVUDiDeviceType::dtTCP; }
  bool IsRawPort() const { return fsDeviceType == TVUDiDeviceType::dtRawPrinter; }
  bool IsTXTFilePort() const { return fsDeviceType == TVUDiDeviceType::dtFile; }
  bool IsDLLPort() const { return fsDeviceType == TVUDiDeviceType::dtHook; }
  bool IsUSBPort() const { return fsDeviceType == TVUDiDeviceType::dtUSB; }

  std::string DeviceToString(bool onlyException);
  std::string ParamsString() { return DeviceToString(true); }
  void SetParamsString(const std::string &value);

  void AcharPortas(std::vector<std::string> &lista);
  void AcharPortasSeriais(std::vector<std::string> &lista, int ultimaPorta = 64);
  void AcharPortasRAW(std::vector<std::string> &lista);
  void AcharPortasUSB(std::vector<std::string> &lista);
  void AcharPortasBlueTooth(std::vector<std::string> &lista, bool todosDispositivos = false);
  void DetectarTipoEProtocoloDispositivoUSB(TVUDiUSBHardwareType &tipoHardware, int &protocoloVUDi);
  bool PedirPermissoes();
  bool PedirPermissoesBlueTooth();

  void ImprimePos(int linha, int coluna, const std::string &bytes);
  void Eject();

  void GravaLog(const std::string &linha, bool traduz = false) const;
  // An empty path means that no log is configured. A true result says nothing about whether the
  // file exists or can be written.
  bool TemArqLog() const { return !fsArqLOG.empty(); }
  // A template so that the exception keeps its own type: throw copies the static type E, and a
  // handler for that type still matches. Pass the concrete object, because a reference to a base
  // class would throw only the base part. E must derive from std::exception for LogException to
  // accept it.
  template <class E>
  [[noreturn]] void DoException(const E &e) const {
    // Logged before the throw, since nothing after the throw runs.
    LogException(e);
    throw e;
  }

  void Assign(const TVUDiDevice &source);

  // Serial line settings, kept in the serial driver whatever the port kind.
  int Baud() const;
  void SetBaud(int value);
  int Data() const;
  void SetData(int value);
  TVUDiSerialParity Parity() const;
  void SetParity(TVUDiSerialParity value);
  TVUDiSerialStop Stop() const;
  void SetStop(TVUDiSerialStop value);
  TVUDiHandShake HandShake() const;
  void SetHandShake(TVUDiHandShake value);
  bool SoftFlow() const;
  void SetSoftFlow(bool value);
  bool HardFlow() const;
  void SetHardFlow(bool value);
  int MaxBandwidth() const;
  void SetMaxBandwidth(int value);

  int SendBytesCount() const { return fsSendBytesCount; }
  // Stored as given, with no range check, like the interval below.
  void SetSendBytesCount(int value) { fsSendBytesCount = value; }
  int SendBytesInterval() const { return fsSendBytesInterval; }
  void SetSendBytesInterval(int value) { fsSendBytesInterval = value; }
  std::string NomeDocumento();
  void SetNomeDocumento(const std::string &value);
  bool ProcessMessages() const { return fProcessMessages; }
  void SetProcessMessages(bool value) { fProcessMessages = value; }
  const std::string &ArqLOG() const { return fsArqLOG; }
  void SetArqLOG(const std::string &value);
  THookSerialStatus OnStatus() const;
  void SetOnStatus(THookSerialStatus value);

  TVUDiDeviceHookAtivar HookAtivar() const;
  void SetHookAtivar(TVUDiDeviceHookAtivar value);
  TVUDiDeviceHookDesativar HookDesativar() const;
  void SetHookDesativar(TVUDiDeviceHookDesativar value);
  TVUDiDeviceHookEnviaString HookEnviaString() const;
  void SetHookEnviaString(TVUDiDeviceHookEnviaString value);
  TVUDiDeviceHookLeString HookLeString() const;
  void SetHookLeString(TVUDiDeviceHookLeString value);

  TSerialPort &Serial() const;
  TTcpSocket &Socket() const;
  TVUDiUSBWinDeviceAPI &WinUSB() const { return GetWinUSB(); }
  TVUDiUSBWinDeviceAPI &GetWinUSB() const;
  TBluetoothAdapter &BlueTooth() const;
  // Returns a copy, so changing the result does not move the stored print position.
  TVUDiPoint PosImp() const { return fsPosImp; }

  // The drivers, for the settings of their own (UsarThread, UsarStream...).
  TVUDiDeviceSerial &DeviceSerial() const { return *fsDeviceSerial; }
  // The driver references stay valid only as long as this device lives. The methods are const, yet
  // they hand out modifiable drivers, so a const device does not protect its driver settings.
  TVUDiDeviceTCP &DeviceTCP() const { return *fsDeviceTCP; }
  TVUDiDeviceLPT &DeviceLPT() const { return *fsDeviceLPT; }
  TVUDiDeviceHook &DeviceHook() const { return *fsDeviceHook; }
  TVUDiDeviceRaw &DeviceRaw() const { return *fsDeviceRaw; }
  TVUDiDeviceWinUSB &DeviceWinUSB() const { return *fsDeviceWinUSB; }
  TVUDiDeviceBlueTooth &DeviceBlueTooth() const { return *fsDeviceBlueTooth; }
  // Dereferences without a test, so fsDeviceAtivo must already point to a driver; its initial
  // value is nullptr.
  TVUDiDeviceClass &DeviceAtivo() const { return *fsDeviceAtivo; }

 private:
  void LogException(const std::exception &e) const;
  TVUDiDeviceClass *DriverFor(TVUDiDeviceType tipo) const;

  // Does not own its target: the unique_ptr members do, so it must never be deleted.
  TVUDiDeviceClass *fsDeviceAtivo = nullptr;
  std::unique_ptr<TVUDiDeviceClass> fsDeviceNenhum;
  std::unique_ptr<TVUDiDeviceSerial> fsDeviceSerial;
  std::unique_ptr<TVUDiDeviceTCP> fsDeviceTCP;
  std::unique_ptr<TVUDiDeviceLPT> fsDeviceLPT;
  std::unique_ptr<TVUDiDeviceHook> fsDeviceHook;
  std::unique_ptr<TVUDiDeviceRaw> fsDeviceRaw;
  std::unique_ptr<TVUDiDeviceWinUSB> fsDeviceWinUSB;
  std::unique_ptr<TVUDiDeviceBlueTooth> fsDeviceBlueTooth;
  // Members are destroyed in reverse order, so the fields from here down are gone before the
  // drivers above. A driver destructor run at that stage must not use the owner's port string or
  // log path.
  TVUDiPoint fsPosImp;
  std::string fsPorta;
  std::string fsNomeDocumento;
  TVUDiDeviceType fsDeviceType = TVUDiDeviceType::dtNenhum;
  // Three seconds, until a setter changes it.
  int fsTimeOutMilissegundos = 3000;
  bool fsAtivo = false;
  int fsSendBytesCount = 0;
  int fsSendBytesInterval = 0;
  bool fProcessMessages = true;
  std::string fsArqLOG;
};
