// The HTTPS plug-in base: request state, the send with status check and the combined error text.
#include "dfe/https_class.h"

#include <cstdio>

#include "dfe/dfe_exception.h"
#include "platform/database_files.h"

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL *ADFeSSL) : FpDFeSSL(ADFeSSL) { Clear(); }

void TDFeSSLHttpClass::PrepararConexao() {
  FDataResp.clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
}

// Sends nothing here: it resets the transport failure and, through the virtual call, runs the
// descendant's own preparation. A descendant's Execute calls this first and then transfers what
// was prepared.
void TDFeSSLHttpClass::Execute() {
  FFalhaTransporte.clear();
  PrepararConexao();
}

void TDFeSSLHttpClass::Clear() {
  FDataResp.clear();
  FDataReq.clear();
  FHeaderReq.clear();
  FHeaderResp.clear();
  FpHTTPResultCode = 0;
  FpInternalErrorCode = 0;
  FURL.clear();
  FMethod.clear();
  FMimeType.clear();
  FSoapAction.clear();
}

void TDFeSSLHttpClass::HTTPMethod(const std::string &AMethod, const std::string &AURL) {
  FMethod = AMethod;
  FURL = AURL;
  Execute();
}

std::string TDFeSSLHttpClass::Enviar(const std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                                     const std::string &AMimeType, const std::string &AAuthorizationHeader,
                                     bool AValidateReturnCode) {
  FDataReq.clear();
  std::string method = "GET";
  if (!ConteudoXML.empty()) {
    method = "POST";
    FDataReq = ConteudoXML;
  }
  // Headers left by the previous call go, so an authorization is not repeated in a request that
  // passes none.
  FHeaderReq.clear();
  if (!AAuthorizationHeader.empty()) FHeaderReq.push_back("Authorization: " + AAuthorizationHeader);
  FSoapAction = ASoapAction;
  FMimeType = AMimeType;
  std::string result;
  try {
    HTTPMethod(method, AURL);
    result = FDataResp;
    // Only 200, 201 and 202 pass when the check is on; a 204 raises, and so does 0, the value kept
    // when no status arrived.
    if (AValidateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202))
      throw Exception("HTTP " + std::to_string(FpHTTPResultCode));
  } catch (const EDatabaseFileRefused &) {
    throw;  // refused before any request: no HTTP failure to tell, the refusal names the file and its use
  } catch (const std::exception &) {
    // The status exception raised above lands here too: its own text is dropped, and a 404 is told
    // by the code line, the address, LastErrorDesc and the body received.
    char head[64];
    std::snprintf(head, sizeof head, "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: ", FpInternalErrorCode, FpHTTPResultCode);
    throw EVUDiDFeException(head + AURL + "\r\n" + LastErrorDesc() + "\r\n" + FDataResp);
  }
  return result;
}
