// TDistribuicaoDFe: the national distribution query, the documents named by their schema, folders and saving.
#include <cstdio>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/web_services.h"

// Queries the national distribution service and turns its answer into named documents, saved when
// the settings ask for it. DefinirURL has to run before DefinirDadosMsg, because it leaves in
// FPVersaoServico the version the request is built with. TratarResposta cuts the answer out of the
// SOAP reply, lets FRet unpack the docZip items and gives the readable ones a file name and a
// folder from CaminhoDownload. FRet and FListaArqs hold the outcome until Clear resets them.
TDistribuicaoDFe::TDistribuicaoDFe(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente)
    : TNFeWebService(AOwner, AAmbiente) {
  Clear();
}

void TDistribuicaoDFe::Clear() {
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stDistDFeInt;
  FPLayout = TLayOut::LayDistDFeInt;
  FPArqEnv = "con-dist-dfe";
  FPArqResp = "dist-dfe";
  FPBodyElement = "nfeDistDFeInteresse";
  FPHeaderElement.clear();
  FRet = std::make_unique<TRetDistDFeInt>("NFe");
  // TratarResposta appends to this list and does not empty it itself, so a second query without
  // Clear would still carry the paths of the first.
  FListaArqs.clear();
}

void TDistribuicaoDFe::DefinirURL() {
  double versao = VersaoDFParaNumero(Conf().Geral().VersaoDF());
  FPURL.clear();
  FPServico.clear();
  FPSoapAction.clear();
  FPVUDiNFe.LerServicoDeParams(ModeloDFParaSigla(ModeloDoDocumento(chNFe)), "AN", Conf().WebServices().Ambiente(),
                               LayOutParaServico(FPLayout), versao, FPURL, FPServico, FPSoapAction);
  FPVersaoServico = FormatarDecimais(versao, 2, '.');
}

void TDistribuicaoDFe::DefinirServicoEAction() {
  FPServico = NameSpaceWsdl() + "NFeDistribuicaoDFe";
  // Built from FPServico, so the service name has to be set first.
  FPSoapAction = FPServico + "/nfeDistDFeInteresse";
}

void TDistribuicaoDFe::DefinirDadosMsg() {
  TDistDFeInt d(FPVersaoServico, "xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "nfeDadosMsg", "consChNFe", "chNFe", true);
  d.tpAmb = Conf().WebServices().Ambiente();
  d.cUFAutor = cUFAutor;
  d.CNPJCPF = CNPJCPF;
  // All three search values are handed over, trimmed; the choice among them is not made here.
  d.ultNSU = TrimDFe(ultNSU);
  d.NSU = TrimDFe(NSU);
  d.Chave = TrimDFe(chNFe);
  d.Gerador.Opcoes.FormatoAlerta = Conf().Geral().FormatoAlerta();
  d.Gerador.Opcoes.RetirarAcentos = Conf().Geral().RetirarAcentos();
  d.GerarXML();
  FPDadosMsg = d.Gerador.ArquivoFormatoXML;
}

std::string TDistribuicaoDFe::CaminhoDownload(const TdocZipCollectionItem &i) {
  TConfiguracoesNFe &c = Conf();
  DfeDateTime data;
  if (c.Arquivos().EmissaoPathNFe()) {
    // The first date that is set wins, in the order summary, event summary, full event; Serial 0
    // counts as unset. With dhEmi at 0 and resEvento.dhEvento at 45000, data becomes 45000.
    for (const DfeDateTime &d : {i.resDFe.dhEmi, i.resEvento.dhEvento, i.procEvento.dhEvento})
      if (data.Serial == 0 && d.Serial != 0) data = d;
  } else {
    data = AgoraNoFusoConfigurado(c.WebServices().TimeZoneConf(), c.WebServices().UF());
  }
  switch (i.schema) {
    case TSchemaDFe::schresNFe:
    case TSchemaDFe::schprocNFe: return c.Arquivos().GetPathDownload(i.resDFe.xNome, i.resDFe.CNPJCPF, i.resDFe.IE, data);
    case TSchemaDFe::schresEvento:
      return c.Arquivos().GetPathDownloadEvento(i.resEvento.tpEvento, i.resDFe.xNome, i.resEvento.CNPJCPF, i.resDFe.IE,
                                                data);
    case TSchemaDFe::schprocEventoNFe:
      return c.Arquivos().GetPathDownloadEvento(i.procEvento.tpEvento, i.resDFe.xNome, i.procEvento.CNPJ, i.resDFe.IE,
                                                data);
    default: return "";
  }
}

bool TDistribuicaoDFe::TratarResposta() {
  FPRetWS = SepararDados(FPRetornoWS, {"nfeDistDFeInteresseResult", "nfeResultMsg"});
  ConferirRetornoWS();
  // Escaped markup is decoded one level, as the receipt reply; a plain answer is read as is.
  FRet->Leitor.Arquivo = TrimDFe(FPRetWS).rfind("&lt;", 0) == 0 ? DecodificarReferenciasDFe(FPRetWS) : FPRetWS;
  FRet->LerXml();
  TConfiguracoesNFe &c = Conf();
  for (const auto &item : FRet->docZip) {
    TdocZipCollectionItem &z = *item;
    FNomeArq.clear();
    // An item left unread has no XML; it gets no name, and its Erro is added to FPMsg below.
    if (z.XML.empty()) continue;
    // The key becomes part of a file name, so exactly 44 digits are required. Otherwise FNomeArq
    // stays empty and the document is neither listed nor saved, though its XML remains in FRet.
    const bool chave44 = z.resDFe.chDFe.size() == 44 && ConferirSoDigitos(z.resDFe.chDFe);
    switch (z.schema) {
      case TSchemaDFe::schresNFe:
        if (chave44) FNomeArq = z.resDFe.chDFe + "-resNFe.xml";
        break;
      case TSchemaDFe::schprocNFe:
        if (chave44) FNomeArq = z.resDFe.chDFe + "-nfe.xml";
        break;
      case TSchemaDFe::schresEvento: {
        char seq[8];
        // At least two digits, so sequence 1 is written as 01.
        std::snprintf(seq, sizeof seq, "%.2d", static_cast<int>(z.resEvento.nSeqEvento));
        FNomeArq = SomenteDigitosDFe(TpEventoParaCodigo(z.resEvento.tpEvento) + z.resEvento.chDFe + seq) +
                   "-resEventoNFe.xml";
        break;
      }
      case TSchemaDFe::schprocEventoNFe: FNomeArq = SomenteDigitosDFe(z.procEvento.Id) + "-procEventoNFe.xml"; break;
      default: break;
    }
    std::string pasta = CaminhoDownload(z);
    // An empty folder gets no separator, otherwise the bare file name would turn into a path at
    // the root.
    if (!pasta.empty() && pasta.back() != '/' && pasta.back() != '\\') pasta += '/';
    if (!FNomeArq.empty()) FListaArqs.push_back(pasta + FNomeArq);
    z.NomeArq = FNomeArq.empty() ? "" : pasta + FNomeArq;
    if (c.Arquivos().Salvar() && !FNomeArq.empty()) {
      const bool evento = z.schema == TSchemaDFe::schresEvento || z.schema == TSchemaDFe::schprocEventoNFe;
      // Events need SalvarEvento as well as Salvar; the other documents need Salvar alone.
      if (!evento || c.Arquivos().SalvarEvento()) FPVUDiNFe.Gravar(FNomeArq, z.XML, pasta);
    }
  }
  FPMsg = FRet->xMotivo;
  for (const auto &item : FRet->docZip)
    if (!item->Erro.empty()) FPMsg += "\r\n" + item->Erro;
  // Any other status gives false, yet the documents already read stay in FRet.
  return FRet->cStat == 137 || FRet->cStat == 138;
}

std::string TDistribuicaoDFe::MontarMsgLog() {
  const TRetDistDFeInt &r = *FRet;
  return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) + " \r\nVersão Aplicativo: " +
         r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) + " \r\nStatus Descrição: " + r.xMotivo +
         " \r\nResposta: " + DataHoraBR(r.dhResp) + " \r\nÚltimo NSU: " + r.ultNSU + " \r\nMáximo NSU: " + r.maxNSU +
         " \r\n";
}

std::string TDistribuicaoDFe::MontarMsgErro(const std::exception &) {
  return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}
