// The PixPDV gateway of the tests: Basic CNPJ:Token, "X-PoweredBy" and a recomputed "Json-Hash" on every body,
// and its QR calls with state (created, paid by simulation, refunded).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/psp_stand_in.h"

class PixPdvStandIn {
 public:
  PixPdvStandIn(std::string cnpj, std::string token, std::string secret);
  std::string Url(const std::string &path = "") const { return server_->Url(path); }
  std::vector<PspRequest> Requests() const;

 private:
  TlsReply Responder(const TlsRequest &r);
  std::string cnpj_, token_, secret_;
  mutable std::mutex mutex_;
  std::vector<PspRequest> requests_;
  struct Qr {
    std::string valor, status = "CREATED", e2e;
  };
  std::map<std::string, Qr> qrs_;
  int proximo_ = 1;
  std::unique_ptr<TlsServer> server_;
};
