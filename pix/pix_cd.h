// The PIX component, the provider engine (one logged HTTP pipeline with OAuth and mutual TLS) and its query parameters.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pix/pix_base.h"
#include "platform/http_client.h"

// Couples a component, which holds receiver data, environment, proxy, time-out and log settings,
// to a provider, which builds, signs in and sends the HTTP requests. Each side keeps a raw pointer
// to the other, and the provider reads its environment through that link. Concrete providers
// change the pipeline by overriding its virtual steps or by filling the two endpoint hooks. Path
// parameters, query parameters, token and HTTP client are members of the provider, so the steps of
// one request share them and must run in order.
class TVUDiPSP;
class TVUDiPIXProblema;
class TVUDiPixEndPointPix;
class TVUDiPixEndPointCob;
class TVUDiPixEndPointCobV;

enum class TVUDiPixCDAmbiente { ambTeste, ambProducao, ambPreProducao };

// The position of a value is its bit number in TVUDiPSPScopes, which has 32 bits. Inserting a
// value in the middle shifts the bits of those after it.
enum class TVUDiPSPScope {
  scCobWrite, scCobRead, scCobVWrite, scCobVRead, scLoteCobVWrite, scLoteCobVRead, scPixWrite, scPixRead,
  scWebhookWrite, scWebhookRead, scPayloadLocationWrite, scPayloadLocationRead
};

// A set of scopes as bits in the enumeration's order.
class TVUDiPSPScopes {
 public:
  TVUDiPSPScopes() = default;
  // Repeated scopes in the list are harmless, because Include only sets a bit that may already be
  // set.
  TVUDiPSPScopes(std::initializer_list<TVUDiPSPScope> l) {
    for (auto s : l) Include(s);
  }
  // Shifts 1 by the scope's position: scCobWrite is 0 and gives 1, scPixRead is 7 and gives 128.
  void Include(TVUDiPSPScope s) { bits_ |= 1u << static_cast<unsigned>(s); }
  // Masks out one bit and leaves the others; excluding a scope that is not in the set changes
  // nothing.
  void Exclude(TVUDiPSPScope s) { bits_ &= ~(1u << static_cast<unsigned>(s)); }
  bool Has(TVUDiPSPScope s) const { return bits_ & (1u << static_cast<unsigned>(s)); }
  bool Empty() const { return bits_ == 0; }

 private:
  uint32_t bits_ = 0;
};

std::string ScopeToString(TVUDiPSPScope s);
std::string ScopesToString(const TVUDiPSPScopes &s);

// Name=value lines of a query; AsURL writes them URL-encoded (the first value of a repeated name wins).
class TVUDiQueryParams {
 public:
  // Appends without looking for an existing line of the same name, so names can repeat and the
  // order of insertion is kept.
  void Add(const std::string &name, const std::string &value) { lines_.emplace_back(name, value); }
  std::string Values(const std::string &name) const;
  void Values(const std::string &name, const std::string &value);
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  // The index is checked by at(), which throws std::out_of_range. A negative index turns into a
  // huge unsigned number and is refused in the same way.
  const std::pair<std::string, std::string> &Line(int i) const { return lines_.at(static_cast<std::size_t>(i)); }
  std::string AsURL() const;
  void AsURL(const std::string &text);

 private:
  std::vector<std::pair<std::string, std::string>> lines_;
};

std::string URLEncodePix(const std::string &text);
std::string URLDecodePix(const std::string &text);

class TVUDiPixRecebedor {
 public:
  const std::string &Nome() const { return fNome; }
  void Nome(const std::string &v);
  const std::string &Cidade() const { return fCidade; }
  void Cidade(const std::string &v);
  const std::string &UF() const { return fUF; }
  void UF(const std::string &v);
  const std::string &CEP() const { return fCEP; }
  // Stores what SoNumeros returns, so the getter can give a different text from the one passed in.
  void CEP(const std::string &v) { fCEP = SoNumeros(v); }
  int CodCategoriaComerciante() const { return fMCC; }
  void CodCategoriaComerciante(int v);
  // Assigning a fresh object puts each field back to its initialiser, so a field added later is
  // reset without a change here.
  void Clear() { *this = TVUDiPixRecebedor(); }
  void Assign(const TVUDiPixRecebedor &o) { *this = o; }

 private:
  std::string fNome, fCidade, fUF, fCEP;
  int fMCC = 0;
};

struct TVUDiPixDadosAutomacao {
  std::string NomeSoftwareHouse, CNPJSoftwareHouse, NomeAplicacao, VersaoAplicacao;
  void Clear() { *this = TVUDiPixDadosAutomacao(); }
  void Assign(const TVUDiPixDadosAutomacao &o) { *this = o; }
};

struct TVUDiHttpProxy {
  std::string Host, Port, User, Pass;
  void Clear() { *this = TVUDiHttpProxy(); }
  void Assign(const TVUDiHttpProxy &o) { *this = o; }
};

// Not copyable, because the linked provider stores this object's address: a copy would carry the
// same fPSP while the provider still pointed to the first component.
class TVUDiPixCD {
 public:
  TVUDiPixCD();
  ~TVUDiPixCD();
  TVUDiPixCD(const TVUDiPixCD &) = delete;
  TVUDiPixCD &operator=(const TVUDiPixCD &) = delete;

  std::string Name = "VUDiPixCD1";
  TVUDiPixRecebedor Recebedor;
  TVUDiPixDadosAutomacao DadosAutomacao;
  TVUDiHttpProxy Proxy;
  int TimeOut = 90000;
  // Starts in the test environment, so production has to be chosen explicitly.
  TVUDiPixCDAmbiente Ambiente = TVUDiPixCDAmbiente::ambTeste;
  std::string ArqLOG;
  int NivelLog = 1;
  // The line is read-only for the handler; Tratado is a reference, so the handler can report back
  // through it.
  std::function<void(const std::string &ALinha, bool &Tratado)> QuandoGravarLog;
  // Trusted authorities of the providers' servers (PEM file); empty uses the system's store.
  std::string CABundle;

  TVUDiPSP *PSP() const { return fPSP; }
  void PSP(TVUDiPSP *psp);

  void RegistrarLog(const std::string &ALinha, int aNivelLog = 1);
  std::string GerarQRCodeEstatico(Currency Valor, const std::string &infoAdicional = "", const std::string &TxId = "");
  std::string GerarQRCodeEstatico(const std::string &ChavePix, Currency Valor, const std::string &infoAdicional = "",
                                  const std::string &TxId = "");
  std::string GerarQRCodeDinamico(const std::string &Location, const std::string &TxID = "", Currency Valor = Currency());

 private:
  // The friendship is mutual, which lets either side update the other's private pointer when a
  // link is made or undone.
  friend class TVUDiPSP;
  // Must leave by an exception: callers may omit a return after it, and returning from a
  // [[noreturn]] function is undefined behaviour.
  [[noreturn]] void Falhar(const std::string &mensagem);
  // Null while no provider is linked.
  TVUDiPSP *fPSP = nullptr;
};

class TVUDiPSP {
 public:
  TVUDiPSP();
  // Virtual so that deleting a concrete provider through this base runs the whole chain of
  // destructors.
  virtual ~TVUDiPSP();
  TVUDiPSP(const TVUDiPSP &) = delete;
  TVUDiPSP &operator=(const TVUDiPSP &) = delete;

  // Overridden by each concrete class to report its own name. During construction and destruction
  // of the base part, C++ calls this base version instead.
  virtual std::string ClassName() const { return "TVUDiPSP"; }
  std::string Name;

  TVUDiPixCD *VUDiPixCD() const { return fVUDiPixCD; }
  void VUDiPixCD(TVUDiPixCD *cd);

  const std::string &ChavePIX() const { return fChavePIX; }
  void ChavePIX(const std::string &v);
  // Why setting `v` as the key would be refused ("Chave Inválida: ..."); empty when it would be taken.
  std::string RecusaChavePIX(const std::string &v) const;
  TVUDiPIXTipoChave TipoChave() const { return fTipoChave; }
  // The default set covers immediate charges and received payments: bits 0, 1, 6 and 7, which is 1
  // + 2 + 64 + 128 = 195.
  TVUDiPSPScopes Scopes{TVUDiPSPScope::scCobWrite, TVUDiPSPScope::scCobRead, TVUDiPSPScope::scPixWrite, TVUDiPSPScope::scPixRead};
  TVUDiPIXAPIVersion APIVersion = TVUDiPIXAPIVersion::ver262;

  // URL, method and headers are writable references, so a handler can change the request; the body
  // is read-only.
  std::function<void(std::string &AURL, std::string &AMethod, std::vector<std::string> &ReqHeaders, const std::string &ReqBody)>
      QuandoTransmitirHttp;
  // Only the result code and the response text can be changed here; URL, method and headers are
  // for information.
  std::function<void(const std::string &AURL, const std::string &AMethod, const std::vector<std::string> &RespHeaders, int &AResultCode,
                     std::string &RespostaHttp)>
      QuandoReceberRespostaHttp;
  // Both arguments are writable, so a handler can hand back a token with its expiry.
  // OnDepoisAutenticar receives the same pair read-only.
  std::function<void(std::string &aToken, TDateTime &aValidadeToken)> OnAntesAutenticar;
  std::function<void(const std::string &aToken, TDateTime aValidadeToken)> OnDepoisAutenticar;

  bool Autenticado() const { return fpAutenticado; }
  TDateTime ValidadeToken() const { return fpValidadeToken; }
  bool IsBacen() const { return fpIsBacen; }
  // The endpoint objects belong to the provider, so the references returned here must not outlive
  // it.
  TVUDiPixEndPointPix &epPix() { return *fepPix; }
  TVUDiPixEndPointCob &epCob() { return *fepCob; }
  TVUDiPixEndPointCobV &epCobV() { return *fepCobV; }
  // Gives the very client the pipeline uses, not a copy. Body, MIME type and headers written to it
  // stay until something clears or replaces them, so start a hand-made request with LimparHTTP or
  // PrepararHTTP.
  THttpClient &Http() { return fHttp; }

  virtual void Clear();
  virtual void Autenticar();
  virtual void VerificarValidadeToken();
  virtual void RenovarToken();
  virtual void VerificarAutenticacao();

 protected:
  // Friendship is not inherited in C++, so an endpoint class that uses the protected steps must be
  // named here itself, even when it derives from a listed one.
  friend class TVUDiPixEndPoint;
  friend class TVUDiPixEndPointPix;
  friend class TVUDiPixEndPointCob;
  friend class TVUDiPixEndPointCobV;

  virtual std::string ObterURLAmbiente(TVUDiPixCDAmbiente Ambiente);
  virtual void ConfigurarHTTP();
  virtual void ConfigurarProxy();
  virtual void ConfigurarTimeOut();
  virtual void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL);
  virtual void ConfigurarAutenticacao(const std::string &AMethod, const std::string &AEndPoint);
  virtual void ConfigurarPathParameters(const std::string &AMethod, const std::string &AEndPoint);
  virtual void ConfigurarQueryParameters(const std::string &AMethod, const std::string &AEndPoint);
  // ABody is a writable reference, so an override can reshape the body to what its bank expects.
  virtual void ConfigurarBody(const std::string &AMethod, const std::string &AEndPoint, std::string &ABody);
  virtual void LimparHTTP();
  virtual void PrepararHTTP();
  virtual bool AcessarEndPoint(const std::string &AMethod, const std::string &AEndPoint, int &ResultCode, std::string &RespostaHttp);
  virtual std::string CalcularURLEndPoint(const std::string &AMethod, const std::string &AEndPoint);
  virtual std::string CalcularEndPointPath(const std::string &AMethod, const std::string &AEndPoint);
  // The HTTP status comes back through ResultCode and the body through RespostaHttp, separately
  // from the boolean result.
  virtual bool TransmitirHttp(const std::string &AMethod, const std::string &AURL, int &ResultCode, std::string &RespostaHttp);
  // Overrides translate a bank's own error format into Problema. They can hand unknown formats to
  // this base version and use AtribuirErroHTTPProblema when no title was found.
  virtual void TratarRetornoComErro(int ResultCode, const std::string &RespostaHttp, TVUDiPIXProblema &Problema);
  virtual void AtribuirErroHTTPProblema(TVUDiPIXProblema &Problema);

  // Shared steps of the token providers.
  // Sends the prepared token request (POST) and takes "access_token", "expires_in" and, when asked, "refresh_token".
  void EnviarPedidoToken(const std::string &url, bool lerRefreshToken);
  void DefinirToken(const std::string &token, int expiresIn);
  // Returns a complete header line, ready to be pushed into the client's Headers.
  std::string BasicAuthHeader() const;

  // Without a linked component the answer is the test environment, so an unlinked provider does
  // not count as production.
  TVUDiPixCDAmbiente AmbienteAtual() const { return fVUDiPixCD ? fVUDiPixCD->Ambiente : TVUDiPixCDAmbiente::ambTeste; }
  // Only ambProducao counts. Code that branches on this treats ambPreProducao like the test
  // environment.
  bool Producao() const { return AmbienteAtual() == TVUDiPixCDAmbiente::ambProducao; }
  static std::string ErroHTTP(int code, const std::string &method, const std::string &url);

  // Logging through the linked component; secrets are masked first.
  int NivelLog() const;
  void RegistrarLog(const std::string &linha, int nivel = 1) const;
  [[noreturn]] void LogarERaise(const EVUDiPixException &e) const;
  [[noreturn]] void SemComponente() const;
  // Virtual because subclasses hold further secrets; one that adds a credential must add it here
  // as well, or masking cannot know about it.
  virtual std::vector<std::string> Segredos() const;
  // Takes the text by value, so masking changes a copy and the real request or response stays
  // intact.
  std::string Mascarar(std::string texto) const;
  std::string HeadersParaLog(const std::vector<std::string> &headers) const;
  virtual std::string MaterialTLSParaLog() const { return ""; }
  // Removes the client material from the HTTP client (cross-origin redirects).
  virtual void RemoverMaterialTLS() { fHttp.ClearTLS(); }

  // Protected at this level; TVUDiPSPCertificate makes the credential accessors public through
  // using declarations.
  std::string ClientID() const;
  void ClientID(const std::string &v);
  std::string ClientSecret() const;
  void ClientSecret(const std::string &v);

  std::string fpToken, fpRefreshToken;
  bool fpAutenticado = false;
  TDateTime fpValidadeToken = 0;
  bool fpIsBacen = true;
  // Shared between the endpoints and the Configurar steps: a provider can read and rewrite these
  // entries before they become part of the URL.
  std::vector<std::string> fURLPathParams;
  TVUDiQueryParams fURLQueryParams;
  // URL and method are writable here, so a provider can redirect an endpoint call or refuse it by
  // throwing.
  std::function<void(const std::string &AEndPoint, std::string &AURL, std::string &AMethod)> fpQuandoAcessarEndPoint;
  // Not used
  std::function<void(const std::string &AEndPoint, const std::string &AURL, const std::string &AMethod, int &AResultCode,
                     std::string &RespostaHttp)>
      fpQuandoReceberRespostaEndPoint;

 private:
  friend class TVUDiPixCD;
  void ChamarEventoAntesAutenticar(bool &ok);
  bool TransmitirUmaVez(const std::string &AMethod, std::string &url, bool crossOrigin);

  // Null until linked, so code that reads component settings must test it first, as AmbienteAtual
  // does.
  TVUDiPixCD *fVUDiPixCD = nullptr;
  std::string fNomeClasse;  // taken when linked: a destructor no longer knows its final class
  std::string fChavePIX;
  TVUDiPIXTipoChave fTipoChave = TVUDiPIXTipoChave::tchNenhuma;
  std::string fClientID, fClientSecret, fk1, fk2;
  // One client serves both the token request and the API calls, so the requests of one provider
  // must not overlap.
  THttpClient fHttp;
  // These types are only forward-declared here, and unique_ptr needs the complete type to delete
  // it. The destructor therefore has to be defined where the endpoint classes are complete.
  std::unique_ptr<TVUDiPixEndPointPix> fepPix;
  std::unique_ptr<TVUDiPixEndPointCob> fepCob;
  std::unique_ptr<TVUDiPixEndPointCobV> fepCobV;
};

// Credentials and mutual-TLS material of the bank providers.
class TVUDiPSPCertificate : public TVUDiPSP {
 public:
  std::string ClassName() const override { return "TVUDiPSPCertificate"; }
  using TVUDiPSP::ClientID;
  using TVUDiPSP::ClientSecret;

  const std::string &ArquivoPFX() const { return fArquivoPFX; }
  // File path and in-memory content exclude each other: setting one clears the other, and an empty
  // value clears both. The copy is made before the clear. The certificate and private key pairs
  // below follow the same rule.
  void ArquivoPFX(const std::string &v) { fArquivoPFX = TrimPix(v), fPFX.clear(); }
  const std::string &PFX() const { return fPFX; }
  // Stored without TrimPix, unlike the path, because binary content may begin or end with bytes
  // that look like blanks.
  void PFX(const std::string &v) { fPFX = v, fArquivoPFX.clear(); }
  const std::string &ArquivoCertificado() const { return fArquivoCertificado; }
  void ArquivoCertificado(const std::string &v) { fArquivoCertificado = TrimPix(v), fCertificado.clear(); }
  const std::string &Certificado() const { return fCertificado; }
  void Certificado(const std::string &v) { fCertificado = v, fArquivoCertificado.clear(); }
  const std::string &ArquivoChavePrivada() const { return fArquivoChavePrivada; }
  void ArquivoChavePrivada(const std::string &v) { fArquivoChavePrivada = TrimPix(v), fChavePrivada.clear(); }
  const std::string &ChavePrivada() const { return fChavePrivada; }
  void ChavePrivada(const std::string &v) { fChavePrivada = v, fArquivoChavePrivada.clear(); }
  std::string SenhaPFX() const;
  void SenhaPFX(const std::string &v);

 protected:
  void ConfigurarHeaders(const std::string &AMethod, const std::string &AURL) override;
  // These three tests take the method and URL, so a provider can withhold a kind of TLS material
  // from particular requests.
  virtual bool UsarPFX(const std::string &AMethod, const std::string &AURL);
  virtual bool UsarCertificado(const std::string &AMethod, const std::string &AURL);
  virtual bool UsarChavePrivada(const std::string &AMethod, const std::string &AURL);
  std::vector<std::string> Segredos() const override;
  std::string MaterialTLSParaLog() const override;

 private:
  std::string fArquivoPFX, fPFX, fArquivoCertificado, fCertificado, fArquivoChavePrivada, fChavePrivada;
  std::string fSenhaPFX, fk3;
};

// PEM text ("BEGIN" ... "END") as DER bytes; other text unchanged.
std::string PEMParaDER(const std::string &texto);
// Decompresses gzip, zlib or zip bytes told by their signature; other bytes come back unchanged.
std::string DescompactarResposta(const std::string &bytes);
