// ZIZUzIVe, the NF-e/NFC-e component: configuration, document list, status, schemas, services table, QR code, mail, DANFE link.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dfe/dfe_component.h"
#include "nfe/model/nfe_conversion.h"
#include "platform/currency.h"

class TDANFeInterface;
class TConfiguracoesNFe;
class TNotasFiscais;
class TWebServices;
class TEventoNFe;
class TinutNFe;

// Holder of the correction letters that EnviarCartaCorrecao sends.
class TCartaCorrecao {
 public:
  TCartaCorrecao();
  ~TCartaCorrecao();
  TEventoNFe &CCe() { return *FCCe; }

 private:
  std::unique_ptr<TEventoNFe> FCCe;
};
class TNFe;
struct DfeDateTime;

class ZIZUzIVe : public TVUDiDFe {
 public:
  ZIZUzIVe();
  ~ZIZUzIVe() override;

  TConfiguracoesNFe &Configuracoes();
  TNotasFiscais &NotasFiscais() { return *FNotasFiscais; }
  TWebServices &WebServices() { return *FWebServices; }
  TEventoNFe &EventoNFe() { return *FEventoNFe; }
  TCartaCorrecao &CartaCorrecao() { return *FCartaCorrecao; }

  // Sends the event list (at most 20), each event completed from its loaded document.
  bool EnviarEvento(int64_t idLote);
  // One cancellation event per loaded document, each after a situation query; a refused event raises.
  bool Cancelamento(const std::string &AJustificativa, int64_t ALote = 0);
  bool EnviarCartaCorrecao(int64_t idLote);
  // Voids numbers of the configured model.
  bool Inutilizar(const std::string &ACNPJ, const std::string &AJustificativa, int AAno, int ASerie, int ANumInicial,
                  int ANumFinal);
  TinutNFe &InutNFe() { return *FInutNFe; }
  // Query, new or revoked CSC of an NFC-e issuer.
  // Documents addressed to a CNPJ/CPF: after a last NSU, one NSU or one key.
  bool DistribuicaoDFe(int AcUFAutor, const std::string &ACNPJCPF, const std::string &AultNSU, const std::string &ANSU,
                       const std::string &AchNFe);
  bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string &ACNPJCPF, const std::string &AultNSU) {
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, AultNSU, "", "");
  }
  bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string &ACNPJCPF, const std::string &ANSU) {
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", ANSU, "");
  }
  bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string &ACNPJCPF, const std::string &AchNFe) {
    return DistribuicaoDFe(AcUFAutor, ACNPJCPF, "", "", AchNFe);
  }
  bool AdministrarCSC(const std::string &ARaizCNPJ, TpcnIndOperacao AIndOP, int AIdCSC, const std::string &ACodigoCSC);

  // Signs and validates the loaded documents and sends them as one batch (at most 50); prints the confirmed ones.
  bool Enviar(const std::string &ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
  bool Enviar(int64_t ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false) {
    return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
  }
  // The situation of one key (the list is emptied) or of every loaded document.
  bool Consultar(const std::string &AChave = "", bool AExtrairEventos = false);

  TDANFeInterface *DANFE() const { return FDANFE; }
  // Links the printer both ways; the previous printer loses its link back.
  void SetDANFE(TDANFeInterface *AValue);

  TStatusVUDiNFe Status() const { return FStatus; }
  // Stores a differing value and calls OnStatusChange.
  void SetStatus(TStatusVUDiNFe stNewStatus);

  std::string GetNomeModeloDFe() override;
  std::string GetNameSpaceURI() override;
  std::string NomeSchemaDoServico(const std::string &NomeServico) override;

  static bool CstatConfirmada(int AValue) { return AValue == 100 || AValue == 150; }
  static bool CstatProcessado(int AValue) { return AValue == 100 || AValue == 150; }
  static bool CstatCancelada(int AValue) { return AValue == 101 || AValue == 135 || AValue == 151 || AValue == 155; }
  static bool EhAutorizacao(TpcnVersaoDF AVersao, TpcnModeloDF AModelo, int AUFCodigo);

  TSchemaNFe IdentificaSchema(const std::string &AXML) const;
  std::string GerarNomeArqSchema(TLayOut ALayOut, double VersaoServico);
  std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double VersaoServico);

  using TVUDiDFe::LerServicoDeParams;
  using TVUDiDFe::LerVersaoDeParams;
  // The version of a layout's service in the services table, two decimals and ".".
  std::string LerVersaoDeParams(TLayOut LayOutServico);
  // The lookup of the web services: SVC-AN/SVC-RS by the emission type, else the configured UF.
  void LerServicoDeParams(TLayOut LayOutServico, double &Versao, std::string &URL, std::string &Servico,
                          std::string &SoapAction);

  // The NFC-e QR code, the consultation address and the contingency key.
  static TpcnVersaoQrCode AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML);
  std::string GetURLQRCode(const TNFe &FNFe);
  // Whether that QR code carries the signature's digest (version 1, or version 2 in contingency).
  bool QRCodeUsaDigest(const TNFe &FNFe);
  std::string GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string &AChaveNFe,
                           const std::string &Destinatario, const DfeDateTime &DataHoraEmissao, Currency ValorTotalNF,
                           Currency ValorTotalICMS, const std::string &DigestValue, double Versao);
  std::string GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao);
  static std::string GerarChaveContingencia(const TNFe &FNFe);
  static int CalcularDigitoContingencia(const std::string &Texto);

  // The linked printer's event and voiding prints with no document; "Componente DANFE não associado." without one.
  void ImprimirEvento();
  void ImprimirEventoPDF();
  void ImprimirInutilizacao();
  void ImprimirInutilizacaoPDF();
  // The event batch's XML (generated first when empty) into the emptied stream.
  bool GravarStream(std::stringstream &AStream);
  // Mails the event XML and its PDF (a DANFE printer is required).
  void EnviarEmailEvento(const std::string &sPara, const std::string &sAssunto,
                         const std::vector<std::string> &sMensagem = {}, const std::vector<std::string> &sCC = {},
                         const std::vector<std::string> &Anexos = {}, const std::vector<std::string> &sReplyTo = {});

  // The base mail operation inside Status stNFeEmail, back to stIdle afterwards in every case.
  void EnviarEmail(const std::string &sPara, const std::string &sAssunto, const std::vector<std::string> &sMensagem = {},
                   const std::vector<std::string> &sCC = {}, const std::vector<std::string> &Anexos = {},
                   std::istream *StreamNFe = nullptr, const std::string &NomeArq = "",
                   const std::vector<std::string> &sReplyTo = {}, const std::vector<std::string> &sBCC = {}) override;

 protected:
  std::unique_ptr<TConfiguracoes> CriarConfiguracoes() override;

 private:
  friend class TDANFeInterface;
  // The services-table entry of an NFC-e address key for the UF of CUF, an environment and a QR version.
  std::string LerURLNFCe(const std::string &Chave, int CUF, TpcnTipoAmbiente TipoAmbiente, int VersaoQR);
  std::string TokenCSC(const std::string &Chave, const std::string &IdToken);
  // 1, 2 or 3: the QR-code layout the settings give for the note's version.
  int VersaoQRCodeDaNota(const TNFe &FNFe);

  TDANFeInterface *FDANFE = nullptr;
  TStatusVUDiNFe FStatus = TStatusVUDiNFe::stIdle;
  std::unique_ptr<TNotasFiscais> FNotasFiscais;
  std::unique_ptr<TCartaCorrecao> FCartaCorrecao;
  std::unique_ptr<TEventoNFe> FEventoNFe;
  std::unique_ptr<TinutNFe> FInutNFe;
  std::unique_ptr<TWebServices> FWebServices;
};
