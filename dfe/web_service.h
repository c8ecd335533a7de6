// The SOAP 1.2 call base of the tax-authority web services.
#pragma once

#include <functional>
#include <string>

class TDFeSSL;
class TVUDiIntegrador;

// What a call takes from its owning component; the component pushes its configuration in here.
struct TDFeWebServiceAmbiente {
  TDFeSSL *SSL = nullptr;
  std::string NameSpaceURI;       // the document standard's namespace
  std::string UFCodigo;           // numeric code of the configured state
  bool GeralSalvar = false;       // save the request and reply messages
  bool WebServicesSalvar = false; // save the SOAP envelopes
  bool Visualizar = false;        // show messages in a message box
  bool VerificarValidade = true;  // refuse an expired certificate
  std::string PathSalvar;         // folder of the saved files
  TVUDiIntegrador *Integrador = nullptr;  // the MF-e integrator link, not owned; the till never sets it

  // The component log; a handler that sets Tratado suppresses the exception that follows.
  std::function<void(const std::string &Msg, bool &Tratado)> OnGerarLog;
  std::function<void(const std::string &Msg)> MostrarMensagem;
  // Replaces the network when set.
  std::function<void(const std::string &Envelope, const std::string &URL, const std::string &SoapAction,
                     const std::string &MimeType, std::string &Retorno, int &HttpCode, int &InternalErrorCode)>
      OnTransmit;
  std::function<void(int HttpCode, int InternalErrorCode, const std::string &URL, const std::string &Envelope,
                     const std::string &SoapAction, bool &Retentar, bool &Tratado)>
      OnTransmitError;
};

class TDFeWebService {
 public:
  explicit TDFeWebService(TDFeWebServiceAmbiente &AOwner);
  virtual ~TDFeWebService() = default;
  TDFeWebService(const TDFeWebService &) = delete;
  TDFeWebService &operator=(const TDFeWebService &) = delete;

  virtual std::string ClassName() const { return "TDFeWebService"; }
  virtual void Clear();
  virtual bool Executar();

  const std::string &SoapVersion() const { return FPSoapVersion; }
  const std::string &SoapEnvelopeAtributtes() const { return FPSoapEnvelopeAtributtes; }
  const std::string &HeaderElement() const { return FPHeaderElement; }
  const std::string &BodyElement() const { return FPBodyElement; }
  const std::string &CabMsg() const { return FPCabMsg; }
  const std::string &DadosMsg() const { return FPDadosMsg; }
  const std::string &EnvelopeSoap() const { return FPEnvelopeSoap; }
  const std::string &RetornoWS() const { return FPRetornoWS; }
  const std::string &RetWS() const { return FPRetWS; }
  const std::string &Msg() const { return FPMsg; }
  const std::string &URL() const { return FPURL; }
  const std::string &VersaoServico() const { return FPVersaoServico; }
  const std::string &ArqEnv() const { return FPArqEnv; }
  const std::string &ArqResp() const { return FPArqResp; }
  const std::string &Servico() const { return FPServico; }
  const std::string &SoapAction() const { return FPSoapAction; }
  const std::string &MimeType() const { return FPMimeType; }
  const std::string &AuthorizationHeader() const { return FPAuthorizationHeader; }
  bool ValidateReturnCode() const { return FPValidateReturnCode; }

 protected:
  virtual void RegistrarMensagem(const std::string &Msg, bool Exibir);
  virtual void LevantarExcecao(const std::string &Msg, const std::exception *E = nullptr);
  virtual void VerificarServico();
  virtual void DefinirServicoEAction();
  virtual void DefinirURL();
  virtual void DefinirDadosMsg();
  // Adds the service's parameters to the linked integrator's command (runs only with one linked).
  virtual void DefinirParametros() {}
  // The envelope through the integrator: Base64 in "dados", the reply's seventh line.
  std::string EnviarPeloIntegrador(TVUDiIntegrador &integrador, const std::string &envelope);
  virtual void MontarEnvelopeSoap();
  virtual void SalvarEnvio();
  virtual void EnviarEnvelope();
  virtual bool TratarResposta();
  virtual void SalvarResposta();
  virtual void EncerrarChamada() {}
  virtual void ConferirRetornoWS();
  virtual std::string NameSpaceWsdl();
  virtual void AssinarDadosMsg(const std::string &ConteudoXML, const std::string &docElement, const std::string &infElement,
                               const std::string &MsgErro, const std::string &SignatureNode = "",
                               const std::string &SelectionNamespaces = "", const std::string &IdSignature = "");
  virtual std::string MontarMsgLog() { return ""; }
  virtual std::string MontarMsgErro(const std::exception &) { return ""; }
  virtual std::string MontarCabecalho();
  virtual std::string GerarVersaoDadosSoap();
  virtual std::string MontarTagCUF();
  virtual std::string PrefixoArquivo();

  // The component's services the base stands on.
  void FazerLog(const std::string &Msg, bool &Tratado);
  void GerarException(const std::string &Msg, const std::exception *E);
  bool Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML, bool ConteudoEhUTF8);

  std::string FPSoapVersion;
  std::string FPSoapEnvelopeAtributtes;
  std::string FPHeaderElement;
  std::string FPBodyElement;
  std::string FPCabMsg;
  std::string FPDadosMsg;
  std::string FPEnvelopeSoap;
  std::string FPRetornoWS;
  std::string FPRetWS;
  std::string FPMsg;
  std::string FPURL;
  std::string FPVersaoServico;
  TDFeWebServiceAmbiente &FPDFeOwner;
  std::string FPArqEnv;
  std::string FPArqResp;
  std::string FPServico;
  std::string FPSoapAction;
  std::string FPMimeType;
  std::string FPAuthorizationHeader;
  bool FPValidateReturnCode = true;
};

// A Latin-1 text as UTF-8 with the UTF-8 declaration in front, unless it already declares UTF-8.
std::string ConverterParaUTF8ComDeclaracao(const std::string &texto);
