// The SEFAZ services of the NF-e component: their shared base, status, batch, receipts, situation query and the holder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dfe/ssl_types.h"
#include "dfe/web_service.h"
#include "nfe/model/nfe_conversion.h"
#include "nfe/model/proc_nfe.h"
#include "nfe/sefaz/cadastro_csc.h"
#include "nfe/sefaz/distribuicao.h"
#include "nfe/sefaz/evento_writer.h"
#include "nfe/sefaz/mensagens_nfe.h"

class ZIZUzIVe;
class TConfiguracoesNFe;
class TNotasFiscais;
class NotaFiscal;
class TNFe;

class TNFeWebService : public TDFeWebService {
 public:
  TNFeWebService(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente);
  std::string ClassName() const override { return "TNFeWebService"; }
  void Clear() override;
  // Takes the component's current settings, then runs the call.
  bool Executar() override;

  TStatusVUDiNFe Status() const { return FPStatus; }
  TLayOut Layout() const { return FPLayout; }

 protected:
  void VerificarServico() override;
  void DefinirURL() override;
  std::string GerarVersaoDadosSoap() override;
  void EncerrarChamada() override;

  TConfiguracoesNFe &Conf() const;
  // The integrator's parameters of this service: "versaoDados" and the method (with "H" in homologation).
  void DefinirParametrosIntegrador(const std::string &Metodo, const std::string &VersaoDados);
  // NumeroNFCe, DataHoraNFCeGerado and ValorNFCe of a document, for the batch and the events.
  void AdicionarParametrosDocumento(const TNFe &Documento);
  TpcnModeloDF ModeloDoDocumento(const std::string &AChave) const;
  // The services-table lookup for a model, a state code (the contingency rule applies), an environment and a version.
  void BuscarServico(TpcnModeloDF Modelo, int cUF, TpcnTipoAmbiente Ambiente, double Versao);
  // The content of the first of the named elements in the raw reply (case ignored, any prefix), trimmed.
  static std::string SepararDados(const std::string &Texto, std::initializer_list<const char *> Nomes);
  // The processed document of a signed XML and its protocol.
  std::string MontarNFeProc(const std::string &XMLAssinado, const std::string &XMLProt, const std::string &Versao);
  // Saves a processed document as the batch and receipt services do.
  void SalvarNFeProcessada(NotaFiscal &Nota);
  // The namespace and action, composed when the table left them empty (always below 4.00).
  void ComporServicoEAction(bool Versao400, const std::string &Servico400, const std::string &Acao400,
                            const std::string &ServicoAntigo, const std::string &AcaoAntiga = "");

  ZIZUzIVe &FPVUDiNFe;
  TStatusVUDiNFe FPStatus = TStatusVUDiNFe::stIdle;
  TLayOut FPLayout = TLayOut::LayNfeStatusServico;
  TSSLType FSSLTypeSalvo = TSSLType::LT_TLSv1_2;
  std::string FHeaderSalvo;
};

class TNFeStatusServico : public TNFeWebService {
 public:
  TNFeStatusServico(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente);
  std::string ClassName() const override { return "TNFeStatusServico"; }
  void Clear() override;

  std::string versao;
  TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  DfeDateTime dhRecbto;
  int TMed = 0;
  DfeDateTime dhRetorno;
  std::string xObs;
  // The SVRS host whose replies get the receipt-time correction.
  std::string HostSVRS = "svrs.rs.gov.br";

 protected:
  void DefinirParametros() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception &) override;
};

class TNFeRecepcao : public TNFeWebService {
 public:
  TNFeRecepcao(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais);
  std::string ClassName() const override { return "TNFeRecepcao"; }
  void Clear() override;

  std::string Lote() const;
  void SetLote(const std::string &AValue) { FLote = AValue; }
  bool Sincrono = false;
  bool Zipado = false;
  std::string Recibo() const;
  std::string versao;
  TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string xMotivo;
  DfeDateTime dhRecbto;
  int TMed = 0;
  std::string Protocolo;
  const TRetConsSitNFe &RetornoSincrono() const { return *FRetConsSitNFe; }

 protected:
  void DefinirParametros() override;
  void VerificarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string PrefixoArquivo() override;

 private:
  TNotasFiscais &FNotasFiscais;
  std::string FLote, FRecibo;
  TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
  std::unique_ptr<TretEnvDFe> FRetEnvDFe;
  std::unique_ptr<TRetConsSitNFe> FRetConsSitNFe;
};

// The receipt query with its waiting and retries; applies the protocols to the loaded documents.
class TNFeRetRecepcao : public TNFeWebService {
 public:
  TNFeRetRecepcao(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais);
  std::string ClassName() const override { return "TNFeRetRecepcao"; }
  void Clear() override;
  bool Executar() override;

  std::string Recibo() const;
  void SetRecibo(const std::string &AValue) { FRecibo = AValue; }
  std::string Protocolo, ChaveNFe;
  std::string versao;
  TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string xMotivo;
  int cMsg = 0;
  std::string xMsg;
  TRetConsReciDFe &NFeRetorno() { return *FNFeRetorno; }
  // The pause between queries; a blocking sleep unless a test puts its own.
  std::function<void(uint32_t)> Pausar;

 protected:
  void DefinirParametros() override;
  void VerificarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string PrefixoArquivo() override;
  void EncerrarChamada() override;

 private:
  bool AplicarProtocolos();
  TNotasFiscais &FNotasFiscais;
  std::string FRecibo;
  TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
  std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

// One receipt query without touching any document.
class TNFeRecibo : public TNFeWebService {
 public:
  TNFeRecibo(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais);
  std::string ClassName() const override { return "TNFeRecibo"; }
  void Clear() override;

  std::string Recibo() const;
  void SetRecibo(const std::string &AValue) { FRecibo = AValue; }
  std::string versao;
  TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  std::string xMsg;
  int cMsg = 0;
  TRetConsReciDFe &NFeRetorno() { return *FNFeRetorno; }

 protected:
  void DefinirParametros() override;
  void VerificarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;

 private:
  TNotasFiscais &FNotasFiscais;
  std::string FRecibo;
  TpcnVersaoDF FVersaoDF = TpcnVersaoDF::ve400;
  std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeConsulta : public TNFeWebService {
 public:
  TNFeConsulta(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais);
  std::string ClassName() const override { return "TNFeConsulta"; }
  void Clear() override;

  const std::string &NFeChave() const { return FNFeChave; }
  // Only a valid access key is taken (its digits); else "Chave \"<value>\" inválida.".
  void SetNFeChave(const std::string &AValue);
  // The last answer attached to the loaded document of its key, as when that document was loaded before the
  // request: a document found after asking by key takes its protocol without a second request.
  bool AnexarResposta();
  bool ExtrairEventos = false;
  std::string Protocolo;
  DfeDateTime DhRecbto;
  std::string XMotivo, versao;
  TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  int cUF = 0;
  std::string RetNFeDFe;
  TProcNFe &protNFe() { return *FprotNFe; }
  TRetCancNFe &retCancNFe() { return FretCancNFe; }
  TRetEventoNFeCollection &procEventoNFe() { return FprocEventoNFe; }

 protected:
  void DefinirParametros() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string MontarTagCUF() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string PrefixoArquivo() override;

 private:
  void SalvarEventos(std::string Eventos);
  TNotasFiscais &FNotasFiscais;
  std::string FNFeChave;
  std::unique_ptr<TProcNFe> FprotNFe;
  TRetCancNFe FretCancNFe;
  TRetEventoNFeCollection FprocEventoNFe;
};

// The event batch: each event signed on its own, sent to the authoriser its type calls for.
class TNFeEnvEvento : public TNFeWebService {
 public:
  TNFeEnvEvento(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TEventoNFe &AEvento);
  std::string ClassName() const override { return "TNFeEnvEvento"; }
  void Clear() override;

  int64_t idLote = 0;
  int cStat = 0;
  std::string xMotivo;
  TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taProducao;
  TRetEventoNFe &EventoRetorno() { return *FEventoRetorno; }
  std::string CaminhoEvento(const std::string &CNPJ, const std::string &IE);

 protected:
  void DefinirParametros() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string PrefixoArquivo() override { return std::to_string(idLote); }

 private:
  TEventoNFe &FEvento;
  std::unique_ptr<TRetEventoNFe> FEventoRetorno;
  std::vector<std::string> FInfEventosAssinados, FAssinaturas;
};

class TNFeInutilizacao : public TNFeWebService {
 public:
  TNFeInutilizacao(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente);
  std::string ClassName() const override { return "TNFeInutilizacao"; }
  void Clear() override;

  std::string CNPJ;
  int Modelo = 0, Serie = 0, Ano = 0, NumeroInicial = 0, NumeroFinal = 0;
  const std::string &Justificativa() const { return FJustificativa; }
  // Empty or shorter than 15 characters after trimming is refused (through the component's error path).
  void SetJustificativa(const std::string &AValue);
  std::string ID, Protocolo;
  std::string versao;
  TpcnTipoAmbiente TpAmb = TpcnTipoAmbiente::taProducao;
  std::string verAplic;
  int cStat = 0;
  std::string xMotivo;
  int cUF = 0;
  DfeDateTime dhRecbto;
  const std::string &XML_ProcInutNFe() const { return FXML_ProcInutNFe; }
  std::string NomeArquivo;
  std::string CaminhoInutilizacao();

 protected:
  void DefinirParametros() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string PrefixoArquivo() override;

 private:
  std::string FJustificativa, FXML_ProcInutNFe;
};

class TNFeConsultaCadastro : public TNFeWebService {
 public:
  TNFeConsultaCadastro(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente);
  std::string ClassName() const override { return "TNFeConsultaCadastro"; }
  void Clear() override;

  std::string UF;
  const std::string &CNPJ() const { return FCNPJ; }
  const std::string &CPF() const { return FCPF; }
  const std::string &IE() const { return FIE; }
  // A non-empty value empties the other two.
  void SetCNPJ(const std::string &AValue);
  void SetCPF(const std::string &AValue);
  void SetIE(const std::string &AValue);
  std::string versao, verAplic;
  int cStat = 0;
  std::string xMotivo;
  DfeDateTime DhCons;
  int cUF = 0;
  TRetConsCad &RetConsCad() { return *FRetConsCad; }

 protected:
  void DefinirParametros() override;
  void VerificarServico() override;
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string MontarTagCUF() override;
  bool TratarResposta() override;
  void EncerrarChamada() override;
  std::string MontarMsgLog() override;

 private:
  std::string FCNPJ, FCPF, FIE, FBodySalvo;
  std::unique_ptr<TRetConsCad> FRetConsCad;
};

// The CSC tokens travel in its request and reply: neither is ever written to the exchange files.
class TAdministrarCSCNFCe : public TNFeWebService {
 public:
  TAdministrarCSCNFCe(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente);
  std::string ClassName() const override { return "TAdministrarCSCNFCe"; }
  void Clear() override;

  std::string RaizCNPJ;
  TpcnIndOperacao indOP = TpcnIndOperacao::ioConsultaCSC;
  int idCsc = 0;
  std::string codigoCsc;
  TRetAdmCSCNFCe &retAdmCSCNFCe() { return *FRet; }

 protected:
  void VerificarServico() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception &) override;
  void SalvarEnvio() override {}
  void SalvarResposta() override {}

 private:
  std::unique_ptr<TRetAdmCSCNFCe> FRet;
};

// Sends a caller's XML to a caller's address and action; the answer is the SOAP body.
class TNFeEnvioWebService : public TNFeWebService {
 public:
  TNFeEnvioWebService(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente);
  std::string ClassName() const override { return "TNFeEnvioWebService"; }
  void Clear() override;

  std::string XMLEnvio, URLEnvio, SoapActionEnvio;
  const std::string &Versao() const { return FVersao; }

 protected:
  void DefinirURL() override { FPURL = URLEnvio; }
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  std::string GerarVersaoDadosSoap() override { return "<versaoDados>" + FVersao + "</versaoDados>"; }
  bool TratarResposta() override;
  std::string MontarMsgErro(const std::exception &) override;

 private:
  std::string FVersao;
};

class TDistribuicaoDFe : public TNFeWebService {
 public:
  TDistribuicaoDFe(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente);
  std::string ClassName() const override { return "TDistribuicaoDFe"; }
  void Clear() override;

  int cUFAutor = 0;
  std::string CNPJCPF, ultNSU, NSU, chNFe;
  const std::string &NomeArq() const { return FNomeArq; }
  const std::vector<std::string> &ListaArqs() const { return FListaArqs; }
  TRetDistDFeInt &retDistDFeInt() { return *FRet; }
  std::string CaminhoDownload(const TdocZipCollectionItem &Item);

 protected:
  void DefinirURL() override;
  void DefinirServicoEAction() override;
  void DefinirDadosMsg() override;
  bool TratarResposta() override;
  std::string MontarMsgLog() override;
  std::string MontarMsgErro(const std::exception &) override;

 private:
  std::string FNomeArq;
  std::vector<std::string> FListaArqs;
  std::unique_ptr<TRetDistDFeInt> FRet;
};

class TWebServices {
 public:
  explicit TWebServices(ZIZUzIVe &AOwner);
  ~TWebServices();

  ZIZUzIVe &VUDiNFe() const { return FVUDiNFe; }
  TNFeStatusServico &StatusServico() { return *FStatusServico; }
  TNFeRecepcao &Enviar() { return *FEnviar; }
  TNFeRetRecepcao &Retorno() { return *FRetorno; }
  TNFeRecibo &Recibo() { return *FRecibo; }
  TNFeConsulta &Consulta() { return *FConsulta; }
  TNFeEnvEvento &EnvEvento() { return *FEnvEvento; }
  TNFeInutilizacao &Inutilizacao() { return *FInutilizacao; }
  TNFeConsultaCadastro &ConsultaCadastro() { return *FConsultaCadastro; }
  TAdministrarCSCNFCe &AdministrarCSCNFCe() { return *FAdministrarCSCNFCe; }
  TNFeEnvioWebService &EnvioWebService() { return *FEnvioWebService; }
  TDistribuicaoDFe &DistribuicaoDFe() { return *FDistribuicaoDFe; }

  // Voids a range of numbers; a CNPJ/CPF that fails its check is refused before any request.
  bool Inutiliza(const std::string &CNPJ, const std::string &AJustificativa, int Ano, int Modelo, int Serie,
                 int NumeroInicial, int NumeroFinal);

  // Sends the loaded documents as one batch and follows its receipt when asynchronous.
  bool Envia(const std::string &ALote, bool ASincrono = false, bool AZipado = false);
  bool Envia(int64_t ALote, bool ASincrono = false, bool AZipado = false) {
    return Envia(std::to_string(ALote), ASincrono, AZipado);
  }

 private:
  ZIZUzIVe &FVUDiNFe;
  TDFeWebServiceAmbiente FAmbiente;
  std::unique_ptr<TNFeStatusServico> FStatusServico;
  std::unique_ptr<TNFeRecepcao> FEnviar;
  std::unique_ptr<TNFeRetRecepcao> FRetorno;
  std::unique_ptr<TNFeRecibo> FRecibo;
  std::unique_ptr<TNFeConsulta> FConsulta;
  std::unique_ptr<TNFeEnvEvento> FEnvEvento;
  std::unique_ptr<TNFeInutilizacao> FInutilizacao;
  std::unique_ptr<TNFeConsultaCadastro> FConsultaCadastro;
  std::unique_ptr<TAdministrarCSCNFCe> FAdministrarCSCNFCe;
  std::unique_ptr<TNFeEnvioWebService> FEnvioWebService;
  std::unique_ptr<TDistribuicaoDFe> FDistribuicaoDFe;
};
