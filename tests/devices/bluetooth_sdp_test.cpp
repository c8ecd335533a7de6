// The RFCOMM channel of the serial-port service, taken from SDP records built in memory.
#include "devices/bluetooth_sdp.h"

#include <bluetooth/sdp_lib.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// A service record as a device's SDP server keeps it: its classes and its protocol descriptor
// list (L2CAP, then RFCOMM with its channel when `canal` is given).
struct Registro {
  Registro(uint16_t classe, std::optional<uint8_t> canal) : Canal(canal.value_or(0)) {
    sdp_uuid16_create(&Classe, classe);
    sdp_uuid16_create(&L2cap, L2CAP_UUID);
    sdp_uuid16_create(&Rfcomm, RFCOMM_UUID);
    Classes = sdp_list_append(nullptr, &Classe);
    sdp_set_service_classes(R, Classes);
    ProtoL2cap = sdp_list_append(nullptr, &L2cap);
    Pilha = sdp_list_append(nullptr, ProtoL2cap);
    if (canal) {
      DadoCanal = sdp_data_alloc(SDP_UINT8, &Canal);
      ProtoRfcomm = sdp_list_append(sdp_list_append(nullptr, &Rfcomm), DadoCanal);
      Pilha = sdp_list_append(Pilha, ProtoRfcomm);
    }
    Acesso = sdp_list_append(nullptr, Pilha);
    sdp_set_access_protos(R, Acesso);
  }
  ~Registro() {
    sdp_list_free(Classes, nullptr);
    sdp_list_free(ProtoL2cap, nullptr);
    sdp_list_free(ProtoRfcomm, nullptr);
    if (DadoCanal) sdp_data_free(DadoCanal);
    sdp_list_free(Pilha, nullptr);
    sdp_list_free(Acesso, nullptr);
    sdp_record_free(R);
  }
  sdp_record_t *R = sdp_record_alloc();
  uint8_t Canal;
  uuid_t Classe, L2cap, Rfcomm;
  sdp_list_t *Classes = nullptr, *ProtoL2cap = nullptr, *ProtoRfcomm = nullptr, *Pilha = nullptr, *Acesso = nullptr;
  sdp_data_t *DadoCanal = nullptr;
};

TEST(ServicoSerialSdp, TheChannelComesFromTheSerialPortRecordsRfcommEntry) {
  const struct {
    const char *caso;
    uint16_t classe;
    std::optional<uint8_t> canal, esperado;
  } casos[] = {
      {"serial-port class on RFCOMM channel 5", SERIAL_PORT_SVCLASS_ID, 5, 5},
      {"serial-port class without RFCOMM", SERIAL_PORT_SVCLASS_ID, std::nullopt, std::nullopt},
      {"another class on RFCOMM", OBEX_OBJPUSH_SVCLASS_ID, 9, std::nullopt},
  };
  for (const auto &c : casos) {
    Registro r(c.classe, c.canal);
    EXPECT_EQ(CanalServicoSerial(r.R), c.esperado) << c.caso;
  }
  EXPECT_EQ(CanalServicoSerial(nullptr), std::nullopt);
}

}  // namespace
