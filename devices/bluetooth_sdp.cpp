// Service look-up of the serial-port profile: one search-and-attributes request to the device's SDP server.
#include "devices/bluetooth_sdp.h"

#include <bluetooth/sdp_lib.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

uuid_t UuidServicoSerial() {
  // The profile's full UUID; records may carry it in its 16-bit form, and the comparisons
  // below and the device's server take both alike.
  static const uint8_t bytes[16] = {0x00, 0x00, 0x11, 0x01, 0x00, 0x00, 0x10, 0x00,
                                    0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB};
  uuid_t u;
  sdp_uuid128_create(&u, bytes);
  return u;
}

bool TemClasseSerial(const sdp_record_t *registro) {
  sdp_list_t *classes = nullptr;
  if (sdp_get_service_classes(registro, &classes) != 0) return false;
  const uuid_t serial = UuidServicoSerial();
  bool tem = false;
  for (sdp_list_t *c = classes; c && !tem; c = c->next) tem = sdp_uuid_cmp(c->data, &serial) == 0;
  sdp_list_free(classes, free);
  return tem;
}

struct TBusca {
  bool Respondida = false;
  std::optional<uint8_t> Canal;
};

// The answer holds one attribute list per record found, inside one sequence.
void AoResponder(uint8_t tipo, uint16_t status, uint8_t *resposta, size_t tamanho, void *dados) {
  TBusca &busca = *static_cast<TBusca *>(dados);
  busca.Respondida = true;
  if (tipo != SDP_SVC_SEARCH_ATTR_RSP || status != 0 || !resposta) return;
  const int total = static_cast<int>(tamanho);
  uint8_t dtd = 0;
  int comprimento = 0;
  int lido = sdp_extract_seqtype(resposta, total, &dtd, &comprimento);
  if (lido <= 0) return;
  while (lido < total && !busca.Canal) {
    int usado = 0;
    sdp_record_t *registro = sdp_extract_pdu(resposta + lido, total - lido, &usado);
    if (!registro) return;
    busca.Canal = CanalServicoSerial(registro);
    sdp_record_free(registro);
    if (usado <= 0) return;
    lido += usado;
  }
}

}  // namespace

std::optional<uint8_t> CanalServicoSerial(const sdp_record_t *registro) {
  if (!registro || !TemClasseSerial(registro)) return std::nullopt;
  sdp_list_t *protocolos = nullptr;
  if (sdp_get_access_protos(registro, &protocolos) != 0) return std::nullopt;
  const int canal = sdp_get_proto_port(protocolos, RFCOMM_UUID);
  for (sdp_list_t *p = protocolos; p; p = p->next) sdp_list_free(static_cast<sdp_list_t *>(p->data), nullptr);
  sdp_list_free(protocolos, nullptr);
  // RFCOMM server channels run from 1 to 30.
  if (canal < 1 || canal > 30) return std::nullopt;
  return static_cast<uint8_t>(canal);
}

std::optional<uint8_t> ProcurarCanalServicoSerial(const bdaddr_t &dispositivo, int timeOutMilissegundos) {
  using Relogio = std::chrono::steady_clock;
  const auto limite = Relogio::now() + std::chrono::milliseconds(std::max(timeOutMilissegundos, 1));
  auto restante = [&] {
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(limite - Relogio::now()).count()));
  };
  const bdaddr_t local{};  // any adapter
  sdp_session_t *sessao = sdp_connect(&local, &dispositivo, SDP_NON_BLOCKING);
  if (!sessao) return std::nullopt;
  const int fd = sdp_get_socket(sessao);
  TBusca busca;
  // The connection completes in the background; it is ready when the socket can be written.
  pollfd p{fd, POLLOUT, 0};
  int erro = -1;
  if (::poll(&p, 1, restante()) == 1) {
    socklen_t n = sizeof erro;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &n) != 0) erro = -1;
  }
  if (erro == 0) {
    uuid_t serial = UuidServicoSerial();
    uint32_t faixa = 0x0000ffff;
    sdp_list_t *procura = sdp_list_append(nullptr, &serial);
    sdp_list_t *atributos = sdp_list_append(nullptr, &faixa);
    const bool pedido = sdp_set_notify(sessao, AoResponder, &busca) == 0 &&
                        sdp_service_search_attr_async(sessao, procura, SDP_ATTR_REQ_RANGE, atributos) == 0;
    sdp_list_free(procura, nullptr);
    sdp_list_free(atributos, nullptr);
    // Each piece of a long answer comes in its own packet; sdp_process asks for the next one.
    while (pedido && !busca.Respondida) {
      pollfd q{fd, POLLIN, 0};
      if (::poll(&q, 1, restante()) != 1) break;
      if (sdp_process(sessao) != 0) break;
    }
  }
  sdp_close(sessao);
  return busca.Canal;
}
