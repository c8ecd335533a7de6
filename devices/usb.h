// The USB layer: devices found in sysfs, named from the known-device database, opened through their device node.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/usb_ids.h"

// Models USB devices, the list that owns them and the connection to one of them. The connection
// object fills its list by enumeration, selects an entry by index or name and talks to that
// entry's node. Devices point back to their list to reach its identifier database, which they
// query only when a description is first requested. The list must therefore outlive its devices
// and stay at the same address while it holds them.
class TVUDiUSBWinDeviceList;

// Holds what enumeration found and, separately, what the database says about the identifiers.
// Getters that depend on the database are not const, because the first call loads and keeps the
// answer.
class TVUDiUSBWinDevice {
 public:
  TVUDiUSBWinDevice(TVUDiUSBWinDeviceList *owner, const std::string &vendorID, const std::string &productID);

  int VUDiProtocol();
  const std::string &ClassGUID() const { return FClassGUID; }
  void SetClassGUID(const std::string &value);
  TVUDiUSBHardwareType DeviceKind();
  const std::string &FrendlyName() const { return FFrendlyName; }
  void SetFrendlyName(const std::string &value) { FFrendlyName = value; }
  // The device's identity: its sysfs name ("1-1.4"), which stands where Windows has the setup class.
  const std::string &GUID() const { return FGUID; }
  void SetGUID(const std::string &value);
  const std::string &HardwareID() const { return FHardwareID; }
  void SetHardwareID(const std::string &value) { FHardwareID = value; }
  const std::string &DeviceInterface() const { return FDeviceInterface; }
  void SetDeviceInterface(const std::string &value) { FDeviceInterface = value; }
  const std::string &ProductID() const { return FProductID; }
  void SetProductID(const std::string &value);
  std::string ProductModel();
  const std::string &USBPort() const { return FUSBPort; }
  void SetUSBPort(const std::string &value) { FUSBPort = value; }
  const std::string &VendorID() const { return FVendorID; }
  void SetVendorID(const std::string &value);
  std::string VendorName();
  std::string DeviceVUDiName();
  std::string DeviceName();

 private:
  void LoadDescriptions();

  int FVUDiProtocol = 0;
  std::string FClassGUID;
  TVUDiUSBHardwareType FDeviceKind = TVUDiUSBHardwareType::htUnknown;
  std::string FFrendlyName;
  std::string FGUID;
  std::string FHardwareID;
  // Not owned and may be null; the descriptions then keep their initial values.
  TVUDiUSBWinDeviceList *FOwner;
  std::string FDeviceInterface;
  std::string FProductID;
  std::string FProductModel;
  std::string FUSBPort;
  std::string FVendorID;
  std::string FVendorName;
  // Marks the lookup as done, whether or not it found anything.
  bool FDescriptionsLoaded = false;
};

// Owns its devices and one database shared by all of them. Indexes are positions, so Delete shifts
// the later ones down by one.
class TVUDiUSBWinDeviceList {
 public:
  TVUDiUSBWinDeviceList() : FDataBase(std::make_unique<TVUDiUSBIDDataBase>()) {}
  TVUDiUSBWinDevice &New(const std::string &vendorID, const std::string &productID);
  int Count() const { return static_cast<int>(FItems.size()); }
  // Checked access: an index out of range, including -1 from a failed search, throws
  // std::out_of_range.
  TVUDiUSBWinDevice &operator[](int i) { return *FItems.at(i); }
  // Not checked, unlike operator[]: the index must be below Count and not negative.
  void Delete(int i) { FItems.erase(FItems.begin() + i); }
  void Clear() { FItems.clear(); }
  int FindDeviceByGUID(const std::string &guid);
  int FindDeviceByDescription(const std::string &name);
  TVUDiUSBIDDataBase &DataBase() { return *FDataBase; }

 private:
  std::vector<std::unique_ptr<TVUDiUSBWinDevice>> FItems;
  std::unique_ptr<TVUDiUSBIDDataBase> FDataBase;
};

// "Printer (COM7)" -> "Printer (VCOM)": names that differ only in their virtual port number compare equal.
std::string NormalizarNomeVCOM(const std::string &nome);

using TVUDiGravarLog = std::function<void(const std::string &linha, bool &tratado)>;

// Owns the open descriptor, which is why copying is disabled: two copies would close the same one.
class TVUDiUSBWinDeviceAPI {
 public:
  TVUDiUSBWinDeviceAPI();
  ~TVUDiUSBWinDeviceAPI();
  TVUDiUSBWinDeviceAPI(const TVUDiUSBWinDeviceAPI &) = delete;
  TVUDiUSBWinDeviceAPI &operator=(const TVUDiUSBWinDeviceAPI &) = delete;

  // Where the USB devices are enumerated: "/sys/bus/usb/devices", or a test's own tree.
  static void SetSysfsRootForTests(const std::string &root);

  // True once an enumeration has been started, even if it found no devices.
  bool Loaded() const { return FLoaded; }
  TVUDiUSBWinDeviceList &DeviceList() { return FDeviceList; }
  int DeviceIndex() const { return FDeviceIndex; }
  // Selecting a different index closes the current connection; Connect opens the new one.
  void SetDeviceIndex(int value);
  TVUDiUSBIDDataBase &DataBase() { return FDeviceList.DataBase(); }
  TVUDiUSBHardwareType HardwareType() const { return FHardwareType; }
  // Restricts FindUSBKnownDevices to one kind of device; htUnknown lifts the restriction.
  void SetHardwareType(TVUDiUSBHardwareType value) { FHardwareType = value; }
  int USBHandle() const { return FUSBHandle; }
  const std::string &InterfaceName() const { return FInterfaceName; }
  bool Active() const { return FUSBHandle >= 0; }
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int value) { FTimeOut = value; }
  // Receives each log line before the file does; setting tratado to true stops it from being
  // written to LogFile.
  TVUDiGravarLog OnLog;
  std::string LogFile;

  // Class names of the enumeration: "usbprint" (printer interfaces), "ports" (virtual COM ports), "usb" (any).
  int FindUSBDevicesByGUID(const std::string &classe, TVUDiUSBWinDeviceList &lista, const std::string &sufixo = {});
  // Replaces the contents of the given list, or of the object's own list when null, and returns
  // the new count.
  int FindUSBPrinters(TVUDiUSBWinDeviceList *lista = nullptr);
  int FindUSBKnownDevices(TVUDiUSBWinDeviceList &lista);

  void Connect(const std::string &interfaceName);
  void Close();
  // Here and in the receive methods below, a time-out of zero or less stands for TimeOut.
  int SendData(const std::string &bytes, int timeOut = 0);
  std::string ReceivePacket(int timeOut = 0);
  std::string ReceiveNumBytes(int count, int timeOut = 0);
  std::string ReceiveTerminated(const std::string &terminador, int timeOut = 0);
  void Purge();
  void DoLog(const std::string &linha, bool traduz = false);

 private:
  bool FLoaded = false;
  TVUDiUSBWinDeviceList FDeviceList;
  int FUSBHandle = -1;
  std::string FInterfaceName;
  // -1 when nothing is selected or when Connect was given a path.
  int FDeviceIndex = -1;
  // In milliseconds.
  int FTimeOut = 1000;
  // Bytes read from the device but not yet handed out by ReceiveNumBytes or ReceiveTerminated.
  std::string FInternalBuffer;
  TVUDiUSBHardwareType FHardwareType = TVUDiUSBHardwareType::htUnknown;
};
