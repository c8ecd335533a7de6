// TBluetoothAdapter and TBluetoothSocket: classic Bluetooth over BlueZ (paired devices, RFCOMM serial-port sockets).
#pragma once

#include <string>
#include <vector>

#include "platform/exception.h"

class EBluetoothError : public Exception {
 public:
  using Exception::Exception;
};

struct TBluetoothDevice {
  std::string Name;
  std::string Address;  // "00:11:22:33:44:55"
  unsigned ClassOfDevice = 0;
};

class TBluetoothAdapter {
 public:
  // BlueZ keeps paired devices under /var/lib/bluetooth/<adapter>/<device>/info; adapters show in /sys/class/bluetooth.
  static void SetRootsForTests(const std::string &stateRoot, const std::string &adapterRoot);

  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool value) { fEnabled = value; }
  bool Connected() const;
  std::vector<TBluetoothDevice> PairedDevices() const;
  // The one socket time-out of the process, in milliseconds.
  static int SocketTimeOut();
  static void SetSocketTimeOut(int value);

 private:
  bool fEnabled = false;
};

class TBluetoothSocket {
 public:
  TBluetoothSocket() = default;
  ~TBluetoothSocket();
  TBluetoothSocket(const TBluetoothSocket &) = delete;
  TBluetoothSocket &operator=(const TBluetoothSocket &) = delete;

  // Connects to the device's serial-port profile service on the RFCOMM channel its SDP record
  // gives; false when the record cannot be had or the connection fails.
  bool Connect(const std::string &address, int timeOutMilissegundos);
  bool IsConnected() const { return fFd >= 0; }
  void Close();
  // A lost connection raises EBluetoothError whose message holds "IOException", so the driver reconnects.
  void Send(const std::string &bytes);
  std::string Receive(int timeOutMilissegundos);

 private:
  int fFd = -1;
};
