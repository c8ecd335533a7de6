// One HTTPS request on a worker thread, so that the caller can give up at its deadline.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "dfe/https_class.h"

class TDFeSSL;

class TDFeSendThread {
 public:
  // Starts at once; raises "TDFeSendThread, parâmetros inválidos" for a missing facade, content or address.
  TDFeSendThread(TDFeSSL *ADFeSSL, const std::string &AConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                 const std::string &AMimeType);
  // Waits for the request to end: an abandoned thread has been asked to abort first.
  ~TDFeSendThread();
  TDFeSendThread(const TDFeSendThread &) = delete;
  TDFeSendThread &operator=(const TDFeSendThread &) = delete;

  void Abort();
  bool Done() const;
  std::string Response() const;
  std::string ExceptMessage() const;
  // Whether ExceptMessage is the refusal of a file of the database, raised before any request.
  bool Recusada() const { return FRecusada; }

 private:
  void Execute();

  std::unique_ptr<TDFeSSLHttpClass> FSSLHttp;
  std::mutex *FHttpSendCriticalSection;
  std::string FConteudoXML, FURL, FSoapAction, FMimeType;
  mutable std::mutex FEstado;
  std::string FResponse;
  std::string FExceptMessage;
  std::atomic<bool> FRecusada{false};
  std::atomic<bool> FHttpDone{false};
  std::atomic<bool> FTerminated{false};
  std::thread FThread;
};
