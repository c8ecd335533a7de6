// TNFeConsulta: the situation of one key, applied to the loaded document with its processed XML and events.
#include <filesystem>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "dfe/integrador.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/fuso_uf.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"

namespace {

// Asks the tax authority for the situation of one NF-e access key and carries the answer into the
// component. The key has to be set first, because the address, the state code and the request are
// all derived from it. TratarResposta then parses the reply into the result fields, settles
// whether the authorisation or a cancellation supplies the protocol, updates the loaded note with
// the same key and saves files as configured. SalvarEventos cuts the reply's events into separate
// files for it. Clear resets the results between queries but leaves the key in place.
const char *const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";

// These four codes send TratarResposta down the cancelled path, while 100 and 150 count as
// processed. Any code in neither list, such as 217, makes it return false before a loaded note is
// touched.
bool CodigoCancelado(int c) { return c == 101 || c == 135 || c == 151 || c == 155; }
bool CodigoProcessado(int c) { return c == 100 || c == 150; }

// Takes the first a and the first b after it. A missing marker and an empty element both give an
// empty string, so callers cannot tell the two apart.
std::string Entre(const std::string &texto, const std::string &a, const std::string &b) {
  const auto i = texto.find(a);
  if (i == std::string::npos) return "";
  const auto ini = i + a.size();
  const auto f = texto.find(b, ini);
  return f == std::string::npos ? "" : texto.substr(ini, f - ini);
}

// The content of the first element of that name (its start tag may carry attributes).
std::string ConteudoDe(const std::string &texto, const std::string &tag) {
  // The bracket is left open so that a start tag with attributes still matches. A longer name with
  // the same beginning would match too, so the name passed must not be the start of an earlier
  // tag.
  const auto a = texto.find("<" + tag);
  if (a == std::string::npos) return "";
  const auto b = texto.find('>', a);
  const auto f = texto.find("</" + tag + ">", b);
  if (b == std::string::npos || f == std::string::npos) return "";
  return texto.substr(b + 1, f - b - 1);
}

}  // namespace

TNFeConsulta::TNFeConsulta(ZIZUzIVe &AOwner, TDFeWebServiceAmbiente &AAmbiente, TNotasFiscais &ANotasFiscais)
    : TNFeWebService(AOwner, AAmbiente), FNotasFiscais(ANotasFiscais) {
  // During construction this call reaches this class's own Clear, which creates the FprotNFe
  // object that TratarResposta and MontarMsgLog dereference without a null test.
  Clear();
}

void TNFeConsulta::SetNFeChave(const std::string &AValue) {
  if (AValue == FNFeChave) return;
  // The key may arrive with spaces or punctuation: only its digits are validated and stored. An
  // invalid key raises before the assignment, so the previous key survives.
  const std::string digitos = SomenteDigitosDFe(AValue);
  if (!ConferirChaveAcesso(digitos)) throw EVUDiNFeException("Chave \"" + AValue + "\" inválida.");
  FNFeChave = digitos;
}

void TNFeConsulta::Clear() {
  // The base class is cleared first, so that the status, layout and file names set below are the
  // ones that remain.
  TNFeWebService::Clear();
  FPStatus = TStatusVUDiNFe::stNFeConsulta;
  FPLayout = TLayOut::LayNfeConsulta;
  FPArqEnv = "ped-sit";
  FPArqResp = "sit";
  verAplic.clear();
  cStat = 0;
  XMotivo.clear();
  Protocolo.clear();
  DhRecbto = DfeDateTime{};
  versao.clear();
  RetNFeDFe.clear();
  TpAmb = Conf().WebServices().Ambiente();
  cUF = Conf().WebServices().UFCodigo();
  FprotNFe = std::make_unique<TProcNFe>();
  FretCancNFe = TRetCancNFe{};
  FprocEventoNFe.Clear();
}

void TNFeConsulta::DefinirURL() {
  const TpcnModeloDF modelo = ModeloDoDocumento(FNFeChave);
  cUF = UFDaChave(FNFeChave);
  // The first loaded note decides the environment, and the configuration does so only when none is
  // loaded. The state comes from the key itself, not from the configured one that Clear put in
  // cUF.
  TpAmb = FNotasFiscais.Count() > 0 ? FNotasFiscais[0].NFe().Ide.tpAmb : Conf().WebServices().Ambiente();
  BuscarServico(modelo, cUF, TpAmb, VersaoDFParaNumero(Conf().Geral().VersaoDF()));
}

void TNFeConsulta::DefinirServicoEAction() {
  const TConfiguracoesNFe &c = Conf();
  const bool v400 = c.Geral().VersaoDF() >= TpcnVersaoDF::ve400;
  // State code 29 gets the older service name only for model moNFe, version 3.10 and normal
  // emission together. cUF must already hold the key's state, which DefinirURL sets; before that
  // it is the configured state.
  if (!v400 && cUF == 29 && ModeloDoDocumento(FNFeChave) == TpcnModeloDF::moNFe &&
      c.Geral().VersaoDF() == TpcnVersaoDF::ve310 && c.Geral().FormaEmissao() == TpcnTipoEmissao::teNormal)
    ComporServicoEAction(false, "", "", "NfeConsulta");
  else
    ComporServicoEAction(v400, "NFeConsultaProtocolo4", "/nfeConsultaNF", "NfeConsulta2");
}

void TNFeConsulta::DefinirDadosMsg() {
  TConsSitNFe cons;
  cons.tpAmb = TpAmb;
  cons.chNFe = FNFeChave;
  cons.Versao = FPVersaoServico;
  FPDadosMsg = cons.GerarXML();
}

std::string TNFeConsulta::MontarTagCUF() { return "<cUF>" + std::to_string(UFDaChave(FNFeChave)) + "</cUF>"; }

bool TNFeConsulta::AnexarResposta() { return TratarResposta(); }

bool TNFeConsulta::TratarResposta() {
  // The result element differs between service versions, so several names are offered. All later
  // text searches for events work on this extracted part, not on the raw return.
  FPRetWS = SepararDados(FPRetornoWS, {"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"});
  ConferirRetornoWS();
  TRetConsSitNFe ret(FPVersaoServico);
  ret.XmlRetorno = FPRetWS;
  ret.LerXml();

  versao = ret.versao;
  TpAmb = ret.tpAmb;
  verAplic = ret.verAplic;
  cStat = ret.cStat;
  XMotivo = ret.xMotivo;
  cUF = ret.cUF;
  FPMsg = XMotivo;
  bool cancelada = false;

  // A cancellation group in the reply takes over protocol and date. The flag then stops the
  // authorisation protocol further down from replacing them.
  if (ret.retCancNFe.cStat > 0) {
    FretCancNFe = ret.retCancNFe;
    cancelada = true;
    Protocolo = ret.retCancNFe.nProt;
    DhRecbto = ret.retCancNFe.dhRecbto;
    FPMsg = ret.xMotivo;
  }

  TProcNFe &p = *FprotNFe;
  p.PathNFe = ret.protNFe.PathDFe;
  p.PathRetConsReciNFe = ret.protNFe.PathRetConsReciDFe;
  p.PathRetConsSitNFe = ret.protNFe.PathRetConsSitDFe;
  p.tpAmb = ret.protNFe.tpAmb == TVUDiTipoAmbiente::taProducao ? TpcnTipoAmbiente::taProducao
                                                                : TpcnTipoAmbiente::taHomologacao;
  p.verAplic = ret.protNFe.verAplic;
  p.chNFe = ret.protNFe.chDFe;
  p.dhRecbto = ret.protNFe.dhRecbto;
  p.nProt = ret.protNFe.nProt;
  p.digVal = ret.protNFe.digVal;
  p.cStat = ret.protNFe.cStat;
  p.xMotivo = ret.protNFe.xMotivo;
  p.cMsg = ret.protNFe.cMsg;
  p.xMsg = ret.protNFe.xMsg;
  // The protocol group takes the version of the whole reply.
  p.Versao = versao;

  if (ret.procEventoNFe && ret.procEventoNFe->Count() > 0) {
    // The event list is replaced only when the reply brings events; otherwise it keeps what it
    // held.
    FprocEventoNFe.Clear();
    for (const auto &ev : *ret.procEventoNFe) {
      FprocEventoNFe.New()->RetEventoNFe = ev->RetEventoNFe;
      for (const auto &r : ev->RetEventoNFe.retEvento) {
        const TRetInfEvento &ri = r->RetInfEvento;
        // Cancellation and cancellation by substitution both count. With several such events the
        // last one in the reply supplies protocol, date and message, replacing those of the
        // cancellation group as well.
        if (ri.tpEvento == TpcnTpEvento::teCancelamento || ri.tpEvento == TpcnTpEvento::teCancSubst) {
          cancelada = true;
          Protocolo = ri.nProt;
          DhRecbto = ri.dhRegEvento;
          FPMsg = ri.xMotivo;
        }
      }
    }
  }

  if (!cancelada && !p.nProt.empty()) {
    Protocolo = p.nProt;
    DhRecbto = p.dhRecbto;
    FPMsg = p.xMotivo;
  }

  const bool resultado = CodigoProcessado(ret.cStat) || CodigoCancelado(ret.cStat);
  if (!resultado) return false;

  // Takes everything from the first event up to the end of the reply element as raw text. If the
  // closing tag is not found, the subtraction gives a huge length and substr simply stops at the
  // end of the string.
  const std::size_t ini = FPRetWS.find("<procEventoNFe");
  const std::string eventos =
      ini == std::string::npos ? "" : FPRetWS.substr(ini, FPRetWS.find("</retConsSitNFe", ini) - ini);
  TConfiguracoesNFe &c = Conf();

  if (FNotasFiscais.Count() == 0) {
    // With no note loaded there is nothing to update, so the events are the only thing that may be
    // saved.
    if (ExtrairEventos && c.Arquivos().SalvarEvento() && !eventos.empty()) SalvarEventos(eventos);
    return resultado;
  }

  NotaFiscal *nota = nullptr;
  for (const auto &n : FNotasFiscais)
    if (n->NumID() == FNFeChave) {
      nota = n.get();
      break;
    }
  // Notes are loaded but none has this key: the outcome is still reported, and no file is written.
  if (!nota) return resultado;

  bool atualizar = !ret.XMLprotNFe.empty();
  if (CodigoCancelado(ret.cStat) && !c.Geral().AtualizarXMLCancelado()) atualizar = false;
  // A cancelled note may come back with its authorisation protocol. For example, with reply code
  // 101, protocol code 100 and AtualizarXMLCancelado off, the line above gives false and this one
  // restores true, so the authorisation protocol is joined to the note.
  if (CodigoProcessado(p.cStat)) atualizar = true;

  const std::string &digDoc = nota->NFe().signature.DigestValue;
  // The check runs before anything is written to the note, so a mismatch raises with the document
  // unchanged, although this object's result fields are already filled. A digest missing on either
  // side skips the check.
  if (c.Geral().ValidarDigest() && !p.digVal.empty() && !digDoc.empty() &&
      MinusculasAsciiDFe(p.digVal) != MinusculasAsciiDFe(digDoc))
    throw EVUDiNFeException("DigestValue do documento " + nota->NumID() + " não confere.");

  TProcNFe &doc = nota->NFe().procNFe;
  // Records the reply's code even when nothing else is updated; both branches below set it again
  // when they run.
  doc.cStat = ret.cStat;
  if (atualizar) {
    if (CodigoCancelado(ret.cStat) && c.Geral().AtualizarXMLCancelado()) {
      doc.tpAmb = ret.tpAmb;
      doc.verAplic = ret.verAplic;
      doc.chNFe = ret.chNfe;
      // Date and protocol come from the values settled above, so they are those of the
      // cancellation, whereas the digest still comes from the authorisation protocol.
      doc.dhRecbto = DhRecbto;
      doc.nProt = Protocolo;
      doc.digVal = p.digVal;
      doc.cStat = ret.cStat;
      doc.xMotivo = ret.xMotivo;
      doc.Versao = versao;
      nota->GerarXML();
    } else {
      doc.tpAmb = p.tpAmb;
      doc.verAplic = p.verAplic;
      doc.chNFe = p.chNFe;
      doc.dhRecbto = p.dhRecbto;
      doc.nProt = p.nProt;
      doc.digVal = p.digVal;
      doc.cStat = p.cStat;
      doc.xMotivo = p.xMotivo;
      doc.cMsg = p.cMsg;
      doc.xMsg = p.xMsg;
      doc.Versao = versao;
      // Only the attribute delimiters of the protocol become double quotes; apostrophes in its text stay.
      std::string prot = ret.XMLprotNFe;
      for (size_t i = 0; i < prot.size(); ++i) {
        if (prot[i] != '\'') continue;
        // In versao='4.00'> the first quote follows an equals sign and the second precedes a
        // closing bracket, so both change. The one in d'Oeste meets neither test and stays.
        const bool delimitador = (i > 0 && prot[i - 1] == '=') || (i + 1 < prot.size() && (prot[i + 1] == '>' ||
                                                                                          prot[i + 1] == ' ' ||
                                                                                          prot[i + 1] == '/'));
        if (delimitador) prot[i] = '"';
      }
      nota->SetXMLOriginal(MontarNFeProc(nota->XMLOriginal(), prot, versao.empty() ? FPVersaoServico : versao));
    }
  }

  RetNFeDFe.clear();
  // The combined document is built after the update, so that it holds the note's XML with the new
  // protocol. It stays empty when the reply has no events.
  if (!eventos.empty()) {
    RetNFeDFe = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFeDFe><procNFe versao=\"" + versao + "\">" +
                ConteudoDe(nota->XMLOriginal(), "nfeProc") + "</procNFe><procEventoNFe versao=\"" + versao + "\">" +
                eventos + "</procEventoNFe></NFeDFe>";
  }

  if (c.Arquivos().Salvar() && atualizar) {
    const TNFe &nfe = nota->NFe();
    // The folder date is either the note's issue date or the current time in the configured zone.
    const DfeDateTime data = c.Arquivos().EmissaoPathNFe()
                                 ? nfe.Ide.dEmi
                                 : AgoraNoFusoConfigurado(c.WebServices().TimeZoneConf(), c.WebServices().UF());
    const std::string pasta = c.Arquivos().GetPathNFe(data, nfe.Emit.CNPJCPF, nfe.Emit.IE, nfe.Ide.modelo);
    if (!RetNFeDFe.empty()) FPVUDiNFe.Gravar(FNFeChave + "-NFeDFe.xml", RetNFeDFe, pasta);
    SalvarNFeProcessada(*nota);
    if (ExtrairEventos && !eventos.empty()) SalvarEventos(eventos);
  }
  return resultado;
}

void TNFeConsulta::SalvarEventos(std::string Eventos) {
  TConfiguracoesNFe &c = Conf();
  while (!Eventos.empty()) {
    const auto a = Eventos.find("<procEventoNFe");
    const auto b = a == std::string::npos ? a : Eventos.find("</procEventoNFe>", a);
    // Each pass removes one complete event from the front of the text; an element without its
    // closing tag ends the loop. The 16 used below is the length of that closing tag.
    if (b == std::string::npos) break;
    const std::string evento = Eventos.substr(a, b + 16 - a);
    Eventos = Eventos.substr(b + 16);
    // The start tag is rebuilt because an event cut out of the reply may rely on a namespace
    // declared on an outer element; the saved file has to declare it itself.
    const std::string refeito = "<procEventoNFe versao=\"" + versao + "\" xmlns=\"" + kNameSpaceNFe + "\">" +
                                ConteudoDe(evento, "procEventoNFe") + "</procEventoNFe>";
    // The id of the saved event only when it is the 52 digits of the event's Id; else the time stamp.
    std::string id;
    const auto pid = refeito.find("Id=");
    // Six characters are skipped: Id=, the opening quote and the two letters ID before the digits.
    // The length test keeps substr within the text.
    if (pid != std::string::npos && pid + 6 + 52 <= refeito.size()) id = refeito.substr(pid + 6, 52);
    // The qualified call bypasses this class's PrefixoArquivo, which returns the key and would
    // give all events of one note the same file name.
    if (id.size() != 52 || !ConferirSoDigitos(id)) id = TDFeWebService::PrefixoArquivo();
    bool ok = false;
    const TpcnTpEvento tipo = TextoParaTipoEventoNFe(ok, TrimDFe(Entre(refeito, "<tpEvento>", "</tpEvento>")));
    const std::string cnpj = TrimDFe(Entre(refeito, "<CNPJ>", "</CNPJ>"));
    const std::string pasta = c.Arquivos().GetPathEvento(tipo, cnpj, "", DfeDateTime{});
    if (c.Arquivos().SalvarEvento()) FPVUDiNFe.Gravar(id + "-procEventoNFe.xml", refeito, pasta);
  }
}

std::string TNFeConsulta::MontarMsgLog() {
  return "Versão Layout: " + versao + " \r\nIdentificador: " + FNFeChave + " \r\nAmbiente: " +
         TipoAmbienteParaTexto(TpAmb) + " \r\nVersão Aplicativo: " + verAplic + " \r\nStatus Código: " +
         std::to_string(cStat) + " \r\nStatus Descrição: " + XMotivo + " \r\nUF: " + CodigoIBGEParaSiglaUF(cUF) +
         " \r\nChave Acesso: " + FNFeChave + " \r\nRecebimento: " + DataHoraBR(DhRecbto) + " \r\nProtocolo: " +
         Protocolo + " \r\nDigest Value: " + FprotNFe->digVal + " \r\n";
}

std::string TNFeConsulta::PrefixoArquivo() { return TrimDFe(FNFeChave); }

void TNFeConsulta::DefinirParametros() { DefinirParametrosIntegrador("NfeConsulta2Soap12", FPVersaoServico); }
