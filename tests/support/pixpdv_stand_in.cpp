// The PixPDV stand-in.
#include "support/pixpdv_stand_in.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <nlohmann/json.hpp>

#include "support/br_code_peer.h"
#include "support/test_certificates.h"

using Json = nlohmann::ordered_json;

namespace {

// HMAC-SHA256 as 64 lower-case hexadecimal digits. Each byte is printed with two digits, 10 as
// "0a", and the third place in `hex` holds the NUL.
std::string Hmac(const std::string &k, const std::string &d) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), k.data(), static_cast<int>(k.size()), reinterpret_cast<const unsigned char *>(d.data()), d.size(), md, &n);
  char hex[3];
  std::string r;
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", md[i]);
    r += hex;
  }
  return r;
}

std::string Basic(const std::string &user, const std::string &pass) {
  std::string in = user + ":" + pass;
  // Four characters for every three bytes begun, plus one for the NUL that the encoder appends and
  // the resize removes.
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(in.data()),
                          static_cast<int>(in.size()));
  out.resize(static_cast<std::size_t>(n));
  return "Basic " + out;
}

TlsReply Resposta(int status, const Json &j) {
  TlsReply a;
  a.Status = status;
  a.ContentType = "application/json";
  a.Body = j.dump();
  return a;
}

TlsReply Erro(int status, int code, const std::string &d) { return Resposta(status, Json{{"error", Json{{"code", code}, {"description", d}}}}); }

// The query is wrapped in "&" so that its first and last parameters match like those between:
// "?qrcodeid=qr1" becomes "&qrcodeid=qr1&", and the value runs from index 10 to the next "&". The
// value is not percent-decoded; a missing name gives an empty string.
std::string Query(const std::string &path, const std::string &name) {
  auto q = path.find('?');
  if (q == std::string::npos) return {};
  std::string s = "&" + path.substr(q + 1) + "&";
  auto p = s.find("&" + name + "=");
  if (p == std::string::npos) return {};
  p += name.size() + 2;
  return s.substr(p, s.find('&', p) - p);
}

}  // namespace

PixPdvStandIn::PixPdvStandIn(std::string cnpj, std::string token, std::string secret)
    : cnpj_(std::move(cnpj)), token_(std::move(token)), secret_(std::move(secret)) {
  TlsServerOptions o;
  o.Cert = Certs().ServerPem;
  o.Key = Certs().ServerKey;
  // The handler uses the members through `this`, so the server is created only once they are set.
  o.Handler = [this](const TlsRequest &r) { return Responder(r); };
  server_ = std::make_unique<TlsServer>(o);
}

std::vector<PspRequest> PixPdvStandIn::Requests() const {
  std::lock_guard<std::mutex> l(mutex_);
  return requests_;
}

// Holds the lock for the whole request, so requests are answered one at a time and the QR map
// needs no further care.
TlsReply PixPdvStandIn::Responder(const TlsRequest &r) {
  std::lock_guard<std::mutex> l(mutex_);
  PspRequest rec;
  rec.Method = r.Method;
  rec.Path = r.Path;
  rec.Authorization = r.Header("Authorization");
  rec.Body = r.Body;
  rec.Headers["json-hash"] = r.Header("Json-Hash");
  rec.Headers["x-poweredby"] = r.Header("X-PoweredBy");
  // The answer is worked out in a lambda so that each early return still reaches the recording
  // below; refused requests show up in Requests() with their status.
  TlsReply a = [&]() -> TlsReply {
    if (rec.Authorization != Basic(cnpj_, token_)) return Erro(401, 401, "Credenciais inválidas");
    if (rec.Headers["x-poweredby"].empty()) return Erro(400, 400, "X-PoweredBy ausente");
    // The hash is taken over the body exactly as received, before any parsing, since the same JSON
    // spaced differently has another hash. Anything but a GET needs it, even with an empty body.
    if (r.Method != "GET" && r.Header("Json-Hash") != Hmac(secret_, r.Body)) return Erro(401, 1001, "Json-Hash inválido");
    const std::string prefix = "/api-h/v1/";
    if (r.Path.rfind(prefix, 0) != 0) return Erro(404, 404, "não encontrado");
    std::string rota = r.Path.substr(prefix.size());
    // The query is cut off for comparing routes only; Query() reads it from the full path.
    rota = rota.substr(0, rota.find('?'));
    // Parsing without exceptions gives a discarded value for bad JSON; contains() is false on it,
    // so the QR routes answer that "valor" is missing.
    Json body = r.Body.empty() ? Json::object() : Json::parse(r.Body, nullptr, false);
    if (rota == "statustoken") return Resposta(200, Json{{"data", Json{{"cnpj", cnpj_}, {"nome", "LOJA TESTE LTDA"}, {"fantasia", "Loja Teste"}}}});
    if (rota == "qrdinamico" || rota == "qrcobranca") {
      if (!body.contains("valor")) return Erro(400, 400, "valor ausente");
      std::string id = "qr" + std::to_string(proximo_++);
      // Kept as JSON text, so that qrstatus can parse it back and report the amount with the type
      // the client sent.
      qrs_[id].valor = body["valor"].dump();
      const std::string location = "127.0.0.1/pixpdv/qr/" + id;
      // An amount that is not a JSON number, such as "10.00" in quotes, goes into the BR Code as
      // 0.
      const double valor = body["valor"].is_number() ? body["valor"].get<double>() : 0;
      return Resposta(200, Json{{"data", Json{{"qrcodeId", id}, {"qrcode", BRCodeDinamico(location, "LOJA TESTE LTDA", "SAO PAULO", valor)},
                                              {"url", "https://" + location}}}});
    }
    if (rota == "qrstatus") {
      std::string id = Query(r.Path, "qrcodeid");
      if (!qrs_.count(id)) return Erro(404, 404, "QR não encontrado");
      const Qr &q = qrs_[id];
      Json d{{"status", q.status}};
      // The end-to-end id is filled in by the simulated approval, so the payer's data appears from
      // then on and stays after a refund.
      if (!q.e2e.empty()) {
        d["endToEndId"] = q.e2e;
        d["sender"] = Json{{"nome", "FULANO"}, {"cpf_cnpj", "***.444.777-**"}, {"data", "2026-12-16T10:00:00.000Z"}, {"valor", Json::parse(q.valor)}};
      }
      return Resposta(200, Json{{"data", d}});
    }
    if (rota == "qrsimulateapproved" || rota == "qrrefund") {
      std::string id = body.value("qrcodeId", "");
      if (!qrs_.count(id)) return Erro(404, 404, "QR não encontrado");
      if (rota == "qrrefund") {
        // Only a paid QR can be refunded. The refund changes its status, so a second one for the
        // same QR gets this 400 as well.
        if (qrs_[id].status != "APPROVED") return Erro(400, 400, "QR não pago");
        qrs_[id].status = "REFUNDED";
        return Resposta(200, Json{{"data", Json{{"refundId", "rf-" + id}}}});
      }
      qrs_[id].status = "APPROVED";
      // 21 fixed characters and 11 letters make 32; the id is the same for each approved QR.
      qrs_[id].e2e = "E00000000202612161000" + std::string(11, 'A');
      return Resposta(200, Json{{"data", Json{{"cnpj", cnpj_}, {"nome", "LOJA TESTE LTDA"}, {"fantasia", "Loja Teste"}}}});
    }
    if (rota == "saldo") return Resposta(200, Json{{"data", Json{{"total", 1234.5}, {"disponivel", 1000}, {"bloqueado", 234.5}}}});
    if (rota == "retirada") return Resposta(200, Json{{"data", Json{{"transacaoId", "tr1"}, {"endToEndId", "E1"}, {"pspId", "1"}, {"pspNome", "BANCO"}, {"agencia", "1"}, {"conta", "2"}, {"contaNome", "LOJA"}, {"contaTipo", "CC"}}}});
    if (rota == "extrato")
      return Resposta(200, Json{{"data", Json{{"extrato", Json::array({Json{{"transacaoId", "t1"}, {"transacaoTipo", "PIX"}, {"descricao", "Recebimento"}, {"data", "2026-12-16T10:00:00.000Z"}, {"valor", 1234.5}, {"tipo", "C"}}})}}}});
    if (rota == "qrresumo") {
      Json itens = Json::array();
      // The map is ordered by id as text, so "qr10" comes before "qr2".
      for (const auto &[id, q] : qrs_) itens.push_back(Json{{"status", q.status}, {"transacaoId", id}, {"transacaoTipo", "QR"}});
      return Resposta(200, Json{{"data", Json{{"resumo", itens}}}});
    }
    return Erro(404, 404, "rota desconhecida");
  }();
  // The status is known only now; the record is added under the same lock, so Requests() does not
  // show a request without its answer's status.
  rec.Status = a.Status;
  requests_.push_back(rec);
  return a;
}
