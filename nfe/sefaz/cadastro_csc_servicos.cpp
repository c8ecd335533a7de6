// The register query, the CSC administration and the free-form sending services.
#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/integrador.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/web_services.h"

namespace {
// Three services built on TNFeWebService, each overriding the steps that name the service, compose
// the message and interpret the reply. Their constructors call Clear, which sets the status and,
// for the two services with typed answers, creates the object that TratarResposta later fills. The
// register query varies its envelope by state, and the free-form service sends the caller's XML
// unchanged. CodigoDaUF inverts the code table by trying 11 to 53 and returns 0 when no state
// matches.
int CodigoDaUF(const std::string &uf) {
  for (int c = 11; c <= 53; ++c)
    if (CodigoIBGEParaSiglaUF(c) == uf) return c;
  return 0;
}
}  // namespace

// ---- TNFeConsultaCadastro ----

TNFeConsultaCadastro::TNFeConsultaCadastro(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente)
    : TNFeWebService(AOwner, AAmbiente) {
  Clear();
}

void TNFeConsultaCadastro::Clear() {
  // The base runs first, so that nothing it resets can overwrite the values set below.
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeCadastro;
  FPLayout = TLayOut::LayNfeCadastro;
  FPArqEnv = "ped-cad";
  FPArqResp = "cad";
  versao.clear();
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  DhCons = DfeDateTime{};
  cUF = Conf().WebServices().UFCodigo();
  // A new object discards the previous answer, so pointers into the old one are invalid after
  // Clear.
  FRetConsCad = std::make_unique<TRetConsCad>();
}

// The three setters keep at most one identifier filled: setting a CNPJ and then an IE leaves only
// the IE. This matters because the request prefers IE, and a leftover one would win over a newer
// CNPJ. An empty value clears only its own field.
void TNFeConsultaCadastro::SetCNPJ(const std::string &AValue) {
  FCNPJ = AValue;
  if (!AValue.empty()) FCPF.clear(), FIE.clear();
}
void TNFeConsultaCadastro::SetCPF(const std::string &AValue) {
  FCPF = AValue;
  if (!AValue.empty()) FCNPJ.clear(), FIE.clear();
}
void TNFeConsultaCadastro::SetIE(const std::string &AValue) {
  FIE = AValue;
  if (!AValue.empty()) FCNPJ.clear(), FCPF.clear();
}

void TNFeConsultaCadastro::VerificarServico() {
  TNFeWebService::VerificarServico();
  // Saved before the override for MT, so that EncerrarChamada can put the usual element back. The
  // condition below must match the one in DefinirDadosMsg, which adds the inner nfeDadosMsg
  // wrapper for the same case.
  FBodySalvo = FPBodyElement;
  if (Conf().Geral().VersaoDF() == TpcnVersaoDF::ve400 && MaiusculasAsciiDFe(UF) == "MT")
    FPBodyElement = "consultaCadastro";
}

void TNFeConsultaCadastro::EncerrarChamada() {
  TNFeWebService::EncerrarChamada();
  // The test covers a call that ends before VerificarServico has saved anything.
  if (!FBodySalvo.empty()) FPBodyElement = FBodySalvo;
}

void TNFeConsultaCadastro::DefinirURL() {
  // The default is stored in the member, so the request, the cUF tag and the MT tests use the same
  // state from here on.
  if (UF.empty()) UF = Conf().WebServices().UF();
  double versao = VersaoDFParaNumero(Conf().Geral().VersaoDF());
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  FPVUDiNFe.LerServicoDeParams(FPVUDiNFe.GetNomeModeloDFe(), UF, Conf().WebServices().Ambiente(),
                               LayOutParaServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
  // DefinirDadosMsg copies this text into the request, so the URL step has to come before it.
  FPVersaoServico = FormatarDecimais(versao, 2, '.');
}

void TNFeConsultaCadastro::DefinirServicoEAction() {
  ComporServicoEAction(Conf().Geral().VersaoDF() >= TpcnVersaoDF::ve400, "CadConsultaCadastro4", "/consultaCadastro",
                       "CadConsultaCadastro2");
}

void TNFeConsultaCadastro::DefinirDadosMsg() {
  TConsCad c;
  c.UF = UF;
  c.IE = FIE;
  c.CNPJ = FCNPJ;
  c.CPF = FCPF;
  c.Versao = FPVersaoServico;
  FPDadosMsg = c.GerarXML();
  if (Conf().Geral().VersaoDF() == TpcnVersaoDF::ve400 && MaiusculasAsciiDFe(UF) == "MT")
    FPDadosMsg = "<nfeDadosMsg>" + FPDadosMsg + "</nfeDadosMsg>";
}

std::string TNFeConsultaCadastro::MontarTagCUF() {
  // The state is put in capitals because the lookup compares exactly: "sp" gives 35. An unknown
  // state gives 0.
  return "<cUF>" + std::to_string(CodigoDaUF(MaiusculasAsciiDFe(UF))) + "</cUF>";
}

bool TNFeConsultaCadastro::TratarResposta() {
  // The result element has a different name in different service versions, so the candidates are
  // all listed.
  FPRetWS = SepararDados(FPRetornoWS, {"consultaCadastroResult", "consultaCadastro2Result", "nfeResultMsg",
                                       "consultaCadastro4Result"});
  ConferirRetornoWS();
  FRetConsCad->XmlRetorno = FPRetWS;
  FRetConsCad->LerXML();
  versao = FRetConsCad->versao;
  verAplic = FRetConsCad->verAplic;
  cStat = FRetConsCad->cStat;
  xMotivo = FRetConsCad->xMotivo;
  DhCons = FRetConsCad->dhCons;
  cUF = FRetConsCad->cUF;
  FPMsg = xMotivo;
  // Success rests on cStat alone: 111 and 112 pass, and other values fail, including the 0 of an
  // answer that was never filled.
  return cStat == 111 || cStat == 112;
}

std::string TNFeConsultaCadastro::MontarMsgLog() {
  return "Versão Layout: " + versao + " \r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " +
         std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo + " \r\nUF: " + CodigoIBGEParaSiglaUF(cUF) +
         " \r\nConsulta: " + DataHoraBR(DhCons) + " \r\n";
}

// ---- TAdministrarCSCNFCe ----

TAdministrarCSCNFCe::TAdministrarCSCNFCe(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente)
    : TNFeWebService(AOwner, AAmbiente) {
  Clear();
}

void TAdministrarCSCNFCe::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stAdmCSCNFCe;
  FPLayout = TLayOut::LayAdministrarCSCNFCe;
  FPArqEnv = "ped-csc";
  FPArqResp = "csc";
  FRet = std::make_unique<TRetAdmCSCNFCe>();
}

void TAdministrarCSCNFCe::VerificarServico() {
  TNFeWebService::VerificarServico();
  FPHeaderElement = "nfeCabecMsg";
}

void TAdministrarCSCNFCe::DefinirServicoEAction() {
  FPServico = NameSpaceWsdl() + "CscNFCe";
  FPSoapAction = FPServico + "/admCscNFCe";
}

void TAdministrarCSCNFCe::DefinirDadosMsg() {
  TAdmCSCNFCe a;
  // The environment comes from the configuration, not from a property of this service.
  a.tpAmb = Conf().WebServices().Ambiente();
  a.raizCNPJ = RaizCNPJ;
  a.indOP = indOP;
  a.idCsc = idCsc;
  a.codigoCsc = codigoCsc;
  a.Versao = FPVersaoServico;
  FPDadosMsg = a.GerarXML();
}

bool TAdministrarCSCNFCe::TratarResposta() {
  FPRetWS = SepararDados(FPRetornoWS, {"admCscNFCeResult"});
  ConferirRetornoWS();
  FRet->XmlRetorno = FPRetWS;
  FRet->LerXml();
  FPMsg = FRet->xMotivo;
  const int c = FRet->cStat;
  // Only cStat 150 to 153 counts as success; FPMsg already holds the reason text in either case.
  return c == 150 || c == 151 || c == 152 || c == 153;
}

std::string TAdministrarCSCNFCe::MontarMsgLog() {
  return "Versão Layout: " + FRet->versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(FRet->tpAmb) +
         " \r\nStatus Código: " + std::to_string(FRet->cStat) + " \r\nStatus Descrição: " + FRet->xMotivo + " \r\n";
}

// The exception's own text is dropped, and the user sees this fixed message.
std::string TAdministrarCSCNFCe::MontarMsgErro(const std::exception &) {
  return "WebService Administrar CSC da NFC-e:\r\n- Inativo ou Inoperante tente novamente.";
}

// ---- TNFeEnvioWebService ----

TNFeEnvioWebService::TNFeEnvioWebService(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente)
    : TNFeWebService(AOwner, AAmbiente) {
  Clear();
}

void TNFeEnvioWebService::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stEnvioWebService;
  FVersao.clear();
}

void TNFeEnvioWebService::DefinirServicoEAction() {
  // The caller's action serves as the service name too, and MontarMsgErro shows it.
  FPSoapAction = SoapActionEnvio;
  FPServico = SoapActionEnvio;
}

void TNFeEnvioWebService::DefinirDadosMsg() {
  // "versao=" has 7 characters, so p + 7 is the quote and p + 8 the first character of the value.
  // In versao="4.00" the closing quote is at p + 12, which leaves 4 characters. Searching for the
  // same quote character handles single and double quotes, and FVersao stays empty if none closes
  // the value.
  const auto p = XMLEnvio.find("versao=");
  FVersao.clear();
  if (p != std::string::npos && p + 8 < XMLEnvio.size()) {
    const char q = XMLEnvio[p + 7];
    const auto f = XMLEnvio.find(q, p + 8);
    if (f != std::string::npos) FVersao = XMLEnvio.substr(p + 8, f - p - 8);
  }
  FPDadosMsg = XMLEnvio;
}

bool TNFeEnvioWebService::TratarResposta() {
  FPRetWS = SepararDados(FPRetornoWS, {"soap:Body"});
  // Second try for replies whose Body has no soap prefix.
  if (FPRetWS.empty()) FPRetWS = SepararDados(FPRetornoWS, {"Body"});
  ConferirRetornoWS();
  // No status is read from the reply, so true does not mean the service accepted the request; the
  // caller has to examine the returned text.
  return true;
}

std::string TNFeEnvioWebService::MontarMsgErro(const std::exception &) {
  return "WebService: " + FPServico + "\r\n- Inativo ou Inoperante tente novamente.";
}

void TNFeConsultaCadastro::DefinirParametros() {
  // Passes on the version text that DefinirURL formats, so that step has to run first.
  DefinirParametrosIntegrador("CadConsultaCadastro2Soap12", FPVersaoServico);
}
