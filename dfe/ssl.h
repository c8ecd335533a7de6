// The security facade: certificate sources, the three plug-ins, signing, sending, schemas and hashes.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dfe/certificate_data.h"
#include "dfe/crypto_class.h"
#include "dfe/https_class.h"
#include "dfe/ssl_types.h"
#include "dfe/xml_sign_class.h"

// Gathers the settings for certificates, signing and HTTPS, and owns one plug-in for each of these
// three jobs. The simple setters only store a value, while the certificate and transport queries
// go straight to the plug-in concerned, so a plug-in has to be in place before it is queried. A
// request can also run on a TDFeSendThread, which gets its own HTTPS plug-in from here and shares
// this object's send mutex, so that such requests run one after another. The facade keeps a list
// of send threads next to that mutex and must outlive them.
class TDFeSendThread;

// Called before signing with a copy of the XML; a handler that changes it has signed it itself.
using TDFeSSLAntesDeAssinar =
    std::function<void(std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                       const std::string &SignatureNode, const std::string &SelectionNamespaces, const std::string &IdSignature)>;

// Neither copyable nor movable: it owns its plug-ins through unique_ptr, and send threads keep the
// address of its mutex. An instance therefore has to stay at one address for as long as a thread
// started from it exists.
class TDFeSSL {
 public:
  TDFeSSL();
  ~TDFeSSL();
  TDFeSSL(const TDFeSSL &) = delete;
  TDFeSSL &operator=(const TDFeSSL &) = delete;

  void Clear();

  // The content is const and the result is returned, so the caller's text stays as it was. The
  // optional names default to empty strings.
  std::string Assinar(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                      const std::string &SignatureNode = "", const std::string &SelectionNamespaces = "",
                      const std::string &IdSignature = "", const std::string &IdAttr = "",
                      const std::string &IdSignatureValue = "");
  // The content is a non-const reference, so the caller needs a string variable here and must not
  // count on it being unchanged afterwards.
  std::string Enviar(std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                     const std::string &AMimeType = "", const std::string &AAuthorizationHeader = "",
                     bool AValidateReturnCode = true);
  void HTTPMethod(const std::string &AMethod, const std::string &AURL);
  std::string HTTPGet(const std::string &AURL);
  std::string HTTPPost(const std::string &ADataToSend, const std::string &AURL);
  bool Validar(const std::string &ConteudoXML, const std::string &ArqSchema, std::string &MsgErro);
  bool VerificarAssinatura(const std::string &ConteudoXML, std::string &MsgErro, const std::string &infElement = "",
                           const std::string &SignatureNode = "", const std::string &SelectionNamespaces = "",
                           const std::string &IdSignature = "", const std::string &IdAttr = "");

  // The overloads differ only in where the bytes come from, and all default to hexadecimal text
  // without a signature. In that form a SHA-1 digest of 20 bytes takes 40 characters.
  std::string CalcHash(std::istream *AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                       bool Assina = false);
  std::string CalcHash(const std::string &BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa,
                       bool Assina = false);
  std::string CalcHash(const std::vector<std::string> &AStringList, TSSLDgst Digest,
                       TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
  std::string CalcHashArquivo(const std::string &NomeArquivo, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida = TSSLHashOutput::outHexa, bool Assina = false);
  bool ValidarHash(std::istream *AStream, TSSLDgst Digest, const std::string &Hash, bool Assinado = false);
  bool ValidarHash(const std::string &SourceString, TSSLDgst Digest, const std::string &Hash, bool Assinado = false);
  bool ValidarHash(const std::vector<std::string> &AStringList, TSSLDgst Digest, const std::string &Hash,
                   bool Assinado = false);
  std::string CalcHMAC(const std::string &BinaryString, const std::string &AKey, TSSLDgst Digest);

  void CarregarCertificado();
  void CarregarCertificadoSeNecessario();
  void DescarregarCertificado();
  void LerCertificadosStore();
  std::string SelecionarCertificado();
  bool CarregarCertificadoPublico(const std::string &DadosX509Base64);
  void ValidarCNPJCertificado(const std::string &CNPJDocumento);

  // Settings.
  TSSLCryptLib SSLCryptLib() const { return FSSLCryptLib; }
  void SetSSLCryptLib(TSSLCryptLib v);
  TSSLHttpLib SSLHttpLib() const { return FSSLHttpLib; }
  void SetSSLHttpLib(TSSLHttpLib v);
  TSSLXmlSignLib SSLXmlSignLib() const { return FSSLXmlSignLib; }
  void SetSSLXmlSignLib(TSSLXmlSignLib v);
  TSSLType SSLType() const { return FSSLType; }
  // Like the other setters written inline here, this one only stores the value. It neither
  // rebuilds nor notifies a plug-in that already exists.
  void SetSSLType(TSSLType v) { FSSLType = v; }
  TSSLDgst SSLDgst() const { return FSSLDgst; }
  void SetSSLDgst(TSSLDgst v) { FSSLDgst = v; }
  TSSLStoreLocation StoreLocation() const { return FStoreLocation; }
  void SetStoreLocation(TSSLStoreLocation v) { FStoreLocation = v; }
  const std::string &StoreName() const { return FStoreName; }
  void SetStoreName(const std::string &v) { FStoreName = v; }
  const std::string &ArquivoPFX() const { return FArquivoPFX; }
  void SetArquivoPFX(const std::string &v);
  const std::string &URLPFX() const { return FURLPFX; }
  void SetURLPFX(const std::string &v);
  const std::string &DadosPFX() const { return FDadosPFX; }
  void SetDadosPFX(const std::string &v);
  const std::string &NumeroSerie() const { return FNumeroSerie; }
  void SetNumeroSerie(const std::string &v);
  // The form a serial number is kept in: no blanks, upper case; the configuration node keeps the same.
  static std::string LimparNumeroSerie(const std::string &v);
  const std::string &NameSpaceURI() const { return FNameSpaceURI; }
  void SetNameSpaceURI(const std::string &v) { FNameSpaceURI = v; }
  // Returned by value, unlike the neighbouring getters, because the field behind it holds the
  // masked form and there is no plain text to refer to.
  std::string Senha() const;
  void SetSenha(const std::string &v);
  const std::string &ProxyHost() const { return FProxyHost; }
  void SetProxyHost(const std::string &v) { FProxyHost = v; }
  const std::string &ProxyPort() const { return FProxyPort; }
  void SetProxyPort(const std::string &v) { FProxyPort = v; }
  const std::string &ProxyUser() const { return FProxyUser; }
  void SetProxyUser(const std::string &v) { FProxyUser = v; }
  const std::string &ProxyPass() const { return FProxyPass; }
  void SetProxyPass(const std::string &v) { FProxyPass = v; }
  int TimeOut() const { return FTimeOut; }
  void SetTimeOut(int v) { FTimeOut = v; }
  bool TimeOutPorThread() const { return FTimeOutPorThread; }
  void SetTimeOutPorThread(bool v) { FTimeOutPorThread = v; }
  bool UseCertificateHTTP() const { return FUseCertificateHTTP; }
  void SetUseCertificateHTTP(bool v) { FUseCertificateHTTP = v; }
  // File of the authorities trusted for the servers; empty: the system's plus "ICP-Brasil.pem" beside the program.
  const std::string &CABundle() const { return FCABundle; }
  void SetCABundle(const std::string &v) { FCABundle = v; }
  const TDFeSSLAntesDeAssinar &AntesDeAssinar() const { return FAntesDeAssinar; }
  // Replaces the previous handler, since only one is kept. An empty std::function removes it, so
  // the handler has to be tested before it is called.
  void SetAntesDeAssinar(TDFeSSLAntesDeAssinar v) { FAntesDeAssinar = std::move(v); }

  // The masked form and key, for tests of the mask only.
  const std::string &SenhaMascarada() const { return FSenha; }
  const std::string &ChaveMascara() const { return FK; }

  // Puts back the download address and cache file after a load moved the bytes into DadosPFX.
  void RestaurarOrigemPFX(const std::string &arquivo, const std::string &url);

  // Answers false when there is no crypto plug-in, so it can be called at any time, unlike the
  // Cert queries below.
  bool CertificadoLido() const { return FSSLCryptClass && FSSLCryptClass->CertificadoLido(); }
  void *CertContextWinApi();
  // This and the following certificate queries dereference the crypto plug-in without a test. They
  // need FSSLCryptClass to be set, which a true CertificadoLido guarantees.
  std::string CertNumeroSerie() { return FSSLCryptClass->CertNumeroSerie(); }
  double CertDataVenc() { return FSSLCryptClass->CertDataVenc(); }
  std::string CertCertificadora() { return FSSLCryptClass->CertCertificadora(); }
  std::string CertIssuerName() { return FSSLCryptClass->CertIssuerName(); }
  std::string CertSubjectName() { return FSSLCryptClass->CertSubjectName(); }
  std::string CertRazaoSocial() { return FSSLCryptClass->CertRazaoSocial(); }
  std::string CertCNPJ() { return FSSLCryptClass->CertCNPJ(); }
  TSSLTipoCertificado CertTipo() { return FSSLCryptClass->CertTipo(); }
  // Hands out a modifiable reference obtained from the plug-in, so a change made through it is not
  // confined to the caller. Do not keep it beyond the life of that plug-in.
  TDadosCertificado &DadosCertificado() { return FSSLCryptClass->DadosCertificado(); }
  TListaCertificados &ListaCertificados() { return FSSLCryptClass->ListaCertificados(); }
  // Needs an HTTPS plug-in, as does InternalErrorCode. It reports on the facade's own plug-in, not
  // on the separate one that a send thread uses.
  int HTTPResultCode() const { return FSSLHttpClass->HTTPResultCode(); }
  int InternalErrorCode() const { return FSSLHttpClass->InternalErrorCode(); }
  // Tests for the plug-in first and gives an empty text without one, so it can be asked even after
  // a failure that came before any plug-in existed.
  std::string FalhaTransporte() const { return FSSLHttpClass ? FSSLHttpClass->FalhaTransporte() : std::string(); }
  // The refusal that stopped the last send or certificate load before any request: a file of the database named as
  // the certificate or the authorities. It names the file and its use; empty when the last one was not so refused.
  const std::string &Recusa() const { return FRecusa; }
  // Overwrites the earlier text, so passing an empty string is the way to clear a refusal.
  void AnotarRecusa(const std::string &recusa) { FRecusa = recusa; }
  // These three return borrowed pointers, null when the plug-in is not set. Ownership stays with
  // the facade, so the caller must not delete them.
  TDFeSSLCryptClass *SSLCryptClass() const { return FSSLCryptClass.get(); }
  TDFeSSLHttpClass *SSLHttpClass() const { return FSSLHttpClass.get(); }
  TDFeSSLXmlSignClass *SSLXmlSignClass() const { return FSSLXmlSignClass.get(); }

  // A new HTTPS plug-in of the configured kind, for a send thread.
  std::unique_ptr<TDFeSSLHttpClass> CriarHttpClass();
  // A send thread locks this mutex around its call to CriarHttpClass and again for the whole
  // request. CriarHttpClass must therefore not lock it itself, because std::mutex is not recursive
  // and the thread would block on its own lock.
  std::mutex &HttpSendCriticalSection() { return FHttpSendCriticalSection; }

  static std::string Mascarar(const std::string &valor, const std::string &chave);
  // A new mask key: the local time as "hhnnsszzz".
  static std::string ChaveDoMomento();

 private:
  // Takes no authorization header and no return code switch, because TDFeSendThread has no place
  // for them: it sends with an empty header and with the return code check on.
  std::string EnviarPorThread(const std::string &ConteudoXML, const std::string &AURL, const std::string &ASoapAction,
                              const std::string &AMimeType);
  // Dropping the last reference to a thread object runs its destructor, which joins. Releasing one
  // whose request is still running therefore blocks until that request ends.
  void LiberarThreadsAbandonadas(bool esperar);

  TDFeSSLAntesDeAssinar FAntesDeAssinar;
  std::string FURLPFX;
  std::string FArquivoPFX;
  std::string FDadosPFX;
  std::string FNameSpaceURI;
  std::string FNumeroSerie;
  std::string FProxyHost, FProxyPass, FProxyPort, FProxyUser;
  // Masked with the key in FK. The two belong together: replacing one without the other makes the
  // password unrecoverable.
  std::string FSenha;
  std::string FK;
  // Stays null until a plug-in is created, and the library choice beside it starts at none, so
  // code that uses this pointer has to allow for that.
  std::unique_ptr<TDFeSSLCryptClass> FSSLCryptClass;
  TSSLCryptLib FSSLCryptLib = TSSLCryptLib::cryNone;
  // Serves the facade's own requests. Send threads do not use it, so one that is still finishing
  // cannot disturb its state.
  std::unique_ptr<TDFeSSLHttpClass> FSSLHttpClass;
  TSSLHttpLib FSSLHttpLib = TSSLHttpLib::httpNone;
  std::unique_ptr<TDFeSSLXmlSignClass> FSSLXmlSignClass;
  TSSLXmlSignLib FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
  TSSLType FSSLType = TSSLType::LT_TLSv1_2;
  TSSLStoreLocation FStoreLocation = TSSLStoreLocation::slCurrentUser;
  std::string FStoreName = "My";
  int FTimeOut = 5000;
  bool FTimeOutPorThread = false;
  std::string FRecusa;
  bool FUseCertificateHTTP = true;
  TSSLDgst FSSLDgst = TSSLDgst::dgstSHA1;
  std::string FCABundle;
  // Send threads hold a raw pointer to this mutex, so it has to be destroyed after them.
  std::mutex FHttpSendCriticalSection;
  // Keep this declared after the mutex. Members are destroyed in reverse order, so the threads
  // held here are joined while the mutex they lock still exists.
  std::vector<std::shared_ptr<TDFeSendThread>> FAbandonadas;
};
