// The peers' dynamic BR Code: kept apart from the project's own builder so a fault there cannot hide in both.
#include "support/br_code_peer.h"

#include <cstdio>

namespace {

// Builds a payment code from nested tag-length-value fields and closes it with a checksum. Tlv
// writes the length in two digits, "53" and "986" giving "5303986", so a value must stay below 100
// bytes.
std::string Tlv(const char *id, const std::string &v) {
  char n[3];
  std::snprintf(n, sizeof n, "%02zu", v.size());
  return id + std::string(n) + v;
}

}  // namespace

std::string BRCodeDinamico(const std::string &location, const std::string &nome, const std::string &cidade,
                           double valor) {
  std::string code = Tlv("00", "01") + Tlv("01", "12") +
                     Tlv("26", Tlv("00", "br.gov.bcb.pix") + Tlv("25", location)) + Tlv("52", "0000") +
                     Tlv("53", "986");
  // Without an amount, field 54 is left out entirely.
  if (valor > 0) {
    char v[32];
    std::snprintf(v, sizeof v, "%.2f", valor);
    code += Tlv("54", v);
  }
  code += Tlv("58", "BR") + Tlv("59", nome) + Tlv("60", cidade) + Tlv("62", Tlv("05", "***")) + "6304";
  unsigned crc = 0xFFFF;
  for (unsigned char c : code) {
    crc ^= static_cast<unsigned>(c) << 8;
    // Shifts out the top bit first; the mask keeps the remainder at 16 bits.
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
  }
  char h[5];
  std::snprintf(h, sizeof h, "%04X", crc);
  return code + h;
}
