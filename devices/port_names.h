// Windows port names ("COM3", "LPT1") and the device paths they stand for on this system.
//
// The table, fixed so a port string keeps naming the same device:
//   COM1..COM16  -> /dev/ttyS0..15    (serial ports on the board)
//   COM17..COM32 -> /dev/ttyUSB0..15  (USB serial adapters)
//   COM33..COM48 -> /dev/ttyACM0..15  (USB CDC devices: printers and scales with a virtual COM port)
//   LPT1..LPT8   -> /dev/lp0..7, or /dev/usb/lp0..7 when the parallel one is missing (USB printer class)
// "\\.\COM3" is read as "COM3"; a device path ("/dev/ttyUSB0") is used as it is.
#pragma once

#include <string>

// The device path of a COM name or a device path; empty when the name is neither.
std::string SerialDevicePath(const std::string &porta);
// The COM name of a serial device path ("/dev/ttyACM0" -> "COM33"); empty when the table has none.
std::string ComNameForDevicePath(const std::string &caminho);
// The device path of an LPT name or a device path; the name itself for anything else (a file).
std::string ParallelDevicePath(const std::string &porta);
// The file a port text reaches when the printer is connected: the name after "FILE:" or after "USB:" when that is
// a path, an LPT name's device, or the text itself (a file or a device path).
std::string PortFilePath(const std::string &porta);
// The root under which the device paths above are looked for: "/dev", or a test's own folder.
void SetDeviceRootForTests(const std::string &root);
const std::string &DeviceRoot();
