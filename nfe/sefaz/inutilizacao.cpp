// TNFeInutilizacao: the signed inutNFe, its answer and the processed voiding ProcInutNFe.
#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/integrador.h"
#include "dfe/ssl.h"
#include "dfe/web_service.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/inut_nfe.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/web_services.h"

// Runs the number-voiding call: it picks the address, builds and signs the request, reads the
// answer and composes the processed document. The steps share state, so their order matters.
// DefinirURL sets FPVersaoServico, which the request, the integrator parameters and the processed
// document use. DefinirDadosMsg leaves the signed text in FPDadosMsg and the Id in ID, and
// TratarResposta needs both to compose and name the result.
TNFeInutilizacao::TNFeInutilizacao(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente)
    : TNFeWebService(AOwner, AAmbiente) {
  Clear();
}

void TNFeInutilizacao::Clear() {
  // The base is cleared first so that the status, layout and file suffixes set below are the ones
  // that remain.
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeInutilizacao;
  FPLayout = TLayOut::LayNfeInutilizacao;
  FPArqEnv = "ped-inu";
  FPArqResp = "inu";
  verAplic.clear();
  cStat = 0;
  xMotivo.clear();
  versao.clear();
  dhRecbto = DfeDateTime{};
  Protocolo.clear();
  FXML_ProcInutNFe.clear();
  // Environment and state start from the configuration; TratarResposta later overwrites them with
  // what the answer reports.
  TpAmb = Conf().WebServices().Ambiente();
  cUF = Conf().WebServices().UFCodigo();
}

// Surrounding blanks do not count towards the minimum: after trimming, a length of 14 is refused
// and 15 is accepted. The field is assigned before the checks run.
void TNFeInutilizacao::SetJustificativa(const std::string &AValue) {
  const std::string j = TrimDFe(AValue);
  FJustificativa = j;
  if (j.empty())
    LevantarExcecao("Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica");
  else if (j.size() < 15)
    LevantarExcecao("A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 "
                    "caracteres");
}

// Model 65 selects the NFC-e folder and any other value the NF-e one. The CNPJ takes part in the
// path just when files are separated by CNPJ.
std::string TNFeInutilizacao::CaminhoInutilizacao() {
  const TpcnModeloDF m = Modelo == 65 ? TpcnModeloDF::moNFCe : TpcnModeloDF::moNFe;
  return Conf().Arquivos().GetPathInu(Conf().Arquivos().SepararPorCNPJ() ? CNPJ : "", "", ModeloDFParaSigla(m));
}

void TNFeInutilizacao::DefinirURL() {
  bool ok = false;
  // An unknown model stops here with an exception, before the address fields are cleared or looked
  // up.
  const TpcnModeloDF modelo = TextoParaModeloDF(ok, std::to_string(Modelo));
  if (!ok) throw EVUDiNFeException("Modelo Inválido: " + std::to_string(Modelo));
  double versao = VersaoDFParaNumero(Conf().Geral().VersaoDF());
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  FPVUDiNFe.LerServicoDeParams(ModeloDFParaSigla(modelo), Conf().WebServices().UF(), Conf().WebServices().Ambiente(),
                               LayOutParaServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
  // Formatted from versao after the lookup call, with two decimals, so 4.0 is written as "4.00" in
  // the versao attributes.
  FPVersaoServico = FormatarDecimais(versao, 2, '.');
}

void TNFeInutilizacao::DefinirServicoEAction() {
  const TConfiguracoesNFe &c = Conf();
  const bool v400 = c.Geral().VersaoDF() >= TpcnVersaoDF::ve400;
  // State 29 with model 55, layout 3.10 and normal emission uses the service name without the "2"
  // suffix. Other combinations go through ComporServicoEAction, where v400 chooses between the two
  // names given.
  if (!v400 && c.WebServices().UFCodigo() == 29 && Modelo == 55 && c.Geral().VersaoDF() == TpcnVersaoDF::ve310 &&
      c.Geral().FormaEmissao() == TpcnTipoEmissao::teNormal) {
    if (FPServico.empty()) FPServico = NameSpaceWsdl() + "NfeInutilizacao";
    FPSoapAction = FPServico + "/NfeInutilizacao";
  } else {
    ComporServicoEAction(v400, "NFeInutilizacao4", "/nfeInutilizacaoNF", "NfeInutilizacao2");
  }
}

// Environment and state are taken from the configuration again, not from TpAmb and cUF, which may
// hold values of an earlier answer.
void TNFeInutilizacao::DefinirDadosMsg() {
  TinutNFe inut;
  inut.tpAmb = Conf().WebServices().Ambiente();
  inut.cUF = Conf().WebServices().UFCodigo();
  inut.ano = Ano;
  inut.CNPJ = CNPJ;
  inut.modelo = Modelo;
  inut.serie = Serie;
  inut.nNFIni = NumeroInicial;
  inut.nNFFin = NumeroFinal;
  inut.xJust = FJustificativa;
  inut.Versao = FPVersaoServico;
  const std::string xml = ConverterParaUTF8ComDeclaracao(inut.GerarXML());
  AssinarDadosMsg(xml, "inutNFe", "infInut", "Falha ao assinar Inutilização Nota Fiscal Eletrônica ");
  // A declaration inside the SOAP body would make the envelope malformed.
  if (FPDadosMsg.rfind("<?", 0) == 0) FPDadosMsg.erase(0, FPDadosMsg.find("?>") + 2);
  // GerarXML computed the Id inside the local object; without this copy PrefixoArquivo would have
  // no digits of this request for the file name.
  ID = inut.ID;
}

bool TNFeInutilizacao::TratarResposta() {
  // The names are the possible elements around the result, which differ between service versions.
  FPRetWS = SepararDados(FPRetornoWS, {"nfeInutilizacaoNF2Result", "nfeInutilizacaoNFResult", "nfeResultMsg"});
  ConferirRetornoWS();
  TRetInutNFe ret;
  ret.XmlRetorno = FPRetWS;
  // The result is not tested: with an empty or unparseable answer the local object keeps cStat 0,
  // so no document is composed and the method returns false.
  ret.LerXml();
  versao = ret.versao;
  TpAmb = ret.tpAmb;
  verAplic = ret.verAplic;
  cStat = ret.cStat;
  xMotivo = ret.xMotivo;
  cUF = ret.cUF;
  dhRecbto = ret.dhRecbto;
  Protocolo = ret.nProt;
  FPMsg = xMotivo;
  // Both codes compose and may save the processed document, but 102 alone counts as success in the
  // return value.
  if (cStat == 102 || cStat == 563) {
    // The signed request is embedded as text; its declaration was already removed, since one may
    // stand only at the start of a document.
    const std::string &assinado = FPDadosMsg;
    FXML_ProcInutNFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ProcInutNFe versao=\"" + FPVersaoServico +
                       "\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + assinado + FPRetWS + "</ProcInutNFe>";
    std::string pasta = CaminhoInutilizacao();
    const std::string nome = PrefixoArquivo() + "-procInutNFe.xml";
    // Either kind of separator at the end is accepted, and an empty folder stays empty so the name
    // does not turn into a root path.
    if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
    // Set even when saving is switched off, so NomeArquivo tells where the file would go.
    NomeArquivo = pasta + nome;
    if (Conf().Arquivos().Salvar()) FPVUDiNFe.Gravar(nome, FXML_ProcInutNFe, pasta);
  }
  return cStat == 102;
}

std::string TNFeInutilizacao::MontarMsgLog() {
  return "Versão Layout: " + versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(TpAmb) + " \r\nVersão Aplicativo: " +
         verAplic + " \r\nStatus Código: " + std::to_string(cStat) + " \r\nStatus Descrição: " + xMotivo + " \r\nUF: " +
         CodigoIBGEParaSiglaUF(cUF) + " \r\nRecebimento: " + DataHoraBR(dhRecbto) + " \r\n";
}

// Keeps the digits of the Id, so the "ID" letters are absent from file names.
std::string TNFeInutilizacao::PrefixoArquivo() { return TrimDFe(SomenteDigitosDFe(ID)); }

void TNFeInutilizacao::DefinirParametros() { DefinirParametrosIntegrador("NfeInutilizacao2Soap12", FPVersaoServico); }
