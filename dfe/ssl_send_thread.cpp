// The send thread: its own HTTPS plug-in, the facade's send lock, the reply or the failure text.
#include "dfe/ssl_send_thread.h"

#include "dfe/dfe_exception.h"
#include "dfe/ssl.h"
#include "platform/database_files.h"

// Runs one HTTPS request on a worker with its own plug-in, while the facade's mutex lets one such
// request run at a time. The constructor starts Execute, which leaves a reply or an exception text
// under FEstado for Done, Response and ExceptMessage to read. Abort asks the plug-in to stop, and
// the destructor joins.
TDFeSendThread::TDFeSendThread(TDFeSSL *ADFeSSL, const std::string &AConteudoXML, const std::string &AURL,
                               const std::string &ASoapAction, const std::string &AMimeType) {
  if (!ADFeSSL || AConteudoXML.empty() || AURL.empty()) throw EVUDiDFeException("TDFeSendThread, parâmetros inválidos");
  FHttpSendCriticalSection = &ADFeSSL->HttpSendCriticalSection();
  {
    std::lock_guard<std::mutex> lock(*FHttpSendCriticalSection);
    FSSLHttp = ADFeSSL->CriarHttpClass();
  }
  FConteudoXML = AConteudoXML;
  FURL = AURL;
  FSoapAction = ASoapAction;
  FMimeType = AMimeType;
  FHttpDone = true;
  // Started last, so that Execute finds every request field already assigned.
  FThread = std::thread([this] { Execute(); });
}

TDFeSendThread::~TDFeSendThread() {
  FHttpDone = true;
  if (FThread.joinable()) FThread.join();
}

void TDFeSendThread::Execute() {
  FHttpDone = false;
  {
    std::lock_guard<std::mutex> estado(FEstado);
    FResponse.clear();
    FExceptMessage.clear();
  }
  try {
    std::lock_guard<std::mutex> lock(*FHttpSendCriticalSection);
    std::string reply = FSSLHttp->Enviar(FConteudoXML, FURL, FSoapAction, FMimeType, "", true);
    std::lock_guard<std::mutex> estado(FEstado);
    FResponse = reply;
    FHttpDone = true;
  } catch (const EDatabaseFileRefused &e) {
    std::lock_guard<std::mutex> estado(FEstado);
    FExceptMessage = e.what();
    // Only this handler sets the flag, so it has to precede the general one.
    FRecusada = true;
  } catch (const std::exception &e) {
    std::lock_guard<std::mutex> estado(FEstado);
    FExceptMessage = e.what();
  }
  FTerminated = true;
}

bool TDFeSendThread::Done() const {
  if (FTerminated) return true;
  std::lock_guard<std::mutex> estado(FEstado);
  // An empty reply passes neither test; FTerminated alone reports it as done.
  return !FResponse.empty() || !FExceptMessage.empty();
}

std::string TDFeSendThread::Response() const {
  std::lock_guard<std::mutex> estado(FEstado);
  return FResponse;
}

std::string TDFeSendThread::ExceptMessage() const {
  std::lock_guard<std::mutex> estado(FEstado);
  return FExceptMessage;
}

void TDFeSendThread::Abort() {
  if (FHttpDone.exchange(true) && FTerminated) return;
  // Called without the send mutex, which the worker holds throughout the request.
  FSSLHttp->Abortar();
}
