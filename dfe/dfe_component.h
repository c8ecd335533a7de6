// The base fiscal-document component: configuration tree, security facade, log, file writer, schema files and services table.
#pragma once

#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "dfe/conversion_tables.h"
#include "dfe/ssl.h"

class IniFile;
class TVUDiMail;
class TVUDiIntegrador;
class TConfiguracoes;
struct TDFeWebServiceAmbiente;

using TVUDiDFeOnTransmit =
    std::function<void(const std::string &Dados, const std::string &URL, const std::string &SoapAction,
                       const std::string &MimeType, std::string &Resposta, int &HTTPResultCode, int &InternalErrorCode)>;
using TVUDiDFeOnTransmitError =
    std::function<void(int HttpError, int InternalError, const std::string &URL, const std::string &DadosEnviados,
                       const std::string &SoapAction, bool &Retentar, bool &Tratado)>;
using TVUDiGravarLog = std::function<void(const std::string &ALogLine, bool &Tratado)>;

// The tree is made through the virtual CriarConfiguracoes on first use of Configuracoes() or SSL(),
// so a derived component's own tree is the one made.
class TVUDiDFe {
 public:
  TVUDiDFe();
  virtual ~TVUDiDFe();
  TVUDiDFe(const TVUDiDFe &) = delete;
  TVUDiDFe &operator=(const TVUDiDFe &) = delete;

  TConfiguracoes &Configuracoes();
  TDFeSSL &SSL();

  // Loads the services table into memory: from WebServices.Params, filling it first when empty.
  virtual void CarregarParametrosServicos(bool SomenteSeNaoCarregado = true);
  virtual std::string NomeSchemaDoServico(const std::string &NomeServico);
  virtual std::string VersaoDoNomeSchema(const std::string &NomeArquivo);
  virtual std::string FormatarVersaoSchema(double AVersao);
  virtual double LerVersaoSchema(const std::string &AVersao);
  // The schema file in Arquivos.PathSchemas for that name and the newest version not above the one asked.
  virtual std::string LocalizarArquivoSchema(const std::string &NomeSchema, double &Versao);
  virtual std::string GetNomeModeloDFe();
  virtual std::string GetNameSpaceURI();
  // Through the linked mail component; without one "Componente VUDiMail não associado".
  virtual void EnviarEmail(const std::string &sPara, const std::string &sAssunto,
                           const std::vector<std::string> &sMensagem = {}, const std::vector<std::string> &sCC = {},
                           const std::vector<std::string> &Anexos = {}, std::istream *StreamNFe = nullptr,
                           const std::string &NomeArq = "", const std::vector<std::string> &sReplyTo = {},
                           const std::vector<std::string> &sBCC = {});
  virtual double LerVersaoDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                                   const std::string &NomeServico, double VersaoBase);
  virtual std::string LerURLDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                                     const std::string &NomeServico, double VersaoBase);

  bool Gravar(const std::string &NomeArquivo, const std::string &ConteudoXML, const std::string &aPath = "",
              bool ConteudoEhUTF8 = true);
  void FazerLog(const std::string &Msg, bool &Tratado);
  void GerarException(const std::string &Msg, const std::exception *E = nullptr);

  void LerServicoChaveDeParams(const std::string &NomeSessao, const std::string &NomeServico, double &Versao,
                               std::string &URL);
  void LerDeParams(const std::string &NomeSessao, const std::string &NomeServico, double &Versao,
                   std::string &Servico) {
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
  }
  void LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                          const std::string &NomeServico, double &Versao, std::string &URL);
  void LerServicoDeParams(const std::string &ModeloDFe, const std::string &UF, TpcnTipoAmbiente TipoAmbiente,
                          const std::string &NomeServico, double &Versao, std::string &URL, std::string &Servico,
                          std::string &SoapAction);

  // What a SOAP call takes from this component: the facade, the settings and the log and transmit events.
  void PreencherAmbienteWebService(TDFeWebServiceAmbiente &AAmbiente);

  const TVUDiDFeOnTransmit &OnTransmit() const { return FOnTransmit; }
  void SetOnTransmit(TVUDiDFeOnTransmit v) { FOnTransmit = std::move(v); }
  const TVUDiDFeOnTransmitError &OnTransmitError() const { return FOnTransmitError; }
  void SetOnTransmitError(TVUDiDFeOnTransmitError v) { FOnTransmitError = std::move(v); }
  const std::function<void()> &OnStatusChange() const { return FOnStatusChange; }
  void SetOnStatusChange(std::function<void()> v) { FOnStatusChange = std::move(v); }
  const TVUDiGravarLog &OnGerarLog() const { return FOnGerarLog; }
  void SetOnGerarLog(TVUDiGravarLog v) { FOnGerarLog = std::move(v); }
  const TDFeSSLAntesDeAssinar &OnAntesDeAssinar() { return SSL().AntesDeAssinar(); }
  void SetOnAntesDeAssinar(TDFeSSLAntesDeAssinar v) { SSL().SetAntesDeAssinar(std::move(v)); }

  // The mail component, not owned; its destruction clears the link.
  TVUDiMail *MAIL() const { return FMAIL; }
  void SetMAIL(TVUDiMail *AValue);
  // The MF-e integrator, not owned; when set, the SOAP calls go through it.
  TVUDiIntegrador *Integrador() const { return FIntegrador; }
  void SetIntegrador(TVUDiIntegrador *AValue);

  // The services table as loaded into memory.
  const IniFile &IniParams() const { return *FPIniParams; }

 protected:
  virtual std::unique_ptr<TConfiguracoes> CriarConfiguracoes();

  std::string FPSeparadorVersaoSchema = "_v";

 private:
  void Preparar();

  TVUDiMail *FMAIL = nullptr;
  TVUDiIntegrador *FIntegrador = nullptr;
  TVUDiDFeOnTransmit FOnTransmit;
  TVUDiDFeOnTransmitError FOnTransmitError;
  std::unique_ptr<TDFeSSL> FSSL;
  std::vector<std::string> FListaDeSchemas;
  std::string FPathSchemas;
  std::function<void()> FOnStatusChange;
  TVUDiGravarLog FOnGerarLog;
  std::unique_ptr<TConfiguracoes> FPConfiguracoes;
  std::unique_ptr<IniFile> FPIniParams;
  bool FPIniParamsCarregado = false;
  bool FCriandoConfiguracoes = false;
};
