// The serial-port service of a Bluetooth device, looked up with the device's SDP server (BlueZ).
#pragma once

#include <bluetooth/bluetooth.h>
#include <bluetooth/sdp.h>

#include <cstdint>
#include <optional>

// The RFCOMM channel a service record offers the serial-port profile
// {00001101-0000-1000-8000-00805F9B34FB} on: the record lists that class and its protocol
// descriptor list gives RFCOMM a channel. None otherwise.
std::optional<uint8_t> CanalServicoSerial(const sdp_record_t *registro);

// Asks the device's SDP server for its serial-port service within the time-out; none when the
// server cannot be reached, does not answer in time or has no such record.
std::optional<uint8_t> ProcurarCanalServicoSerial(const bdaddr_t &dispositivo, int timeOutMilissegundos);
