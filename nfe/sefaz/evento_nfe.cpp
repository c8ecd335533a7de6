// The event model's computed texts and the event reply reader.
#include "nfe/sefaz/evento_nfe.h"

#include <cctype>
#include <cstdlib>

#include "dfe/xml_document.h"
#include "dfe/xml_writer.h"

namespace {

// Supplies the names of the event types, the event values that are computed, and the reader that
// turns event XML into the model. TRetEventoNFe::LerXml chooses its path by the root element:
// LerEvento fills InfEvento, with LerDetalhe for the detail, and LerResposta appends one item per
// reply. The small field readers all go through Filho, which passes a missing parent on as null.
// LerXml writes straight into the object's members and does not empty retEvento first, so each
// read should start with a fresh object.
struct NomesEvento {
  TpcnTpEvento tipo;
  const char *desc;
  const char *descricao;
};

// descEvento and the printed name of each event type.
const NomesEvento kNomes[] = {
    {TpcnTpEvento::teCCe, "Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"},
    {TpcnTpEvento::teCancelamento, "Cancelamento", "CANCELAMENTO DE NF-e"},
    {TpcnTpEvento::teCancSubst, "Cancelamento por substituicao", "Cancelamento por substituicao"},
    {TpcnTpEvento::teEPECNFe, "EPEC", "EPEC"},
    {TpcnTpEvento::teManifDestConfirmacao, "Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestCiencia, "Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestDesconhecimento, "Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"},
    {TpcnTpEvento::teManifDestOperNaoRealizada, "Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"},
    {TpcnTpEvento::tePedProrrog1, "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {TpcnTpEvento::tePedProrrog2, "Pedido de Prorrogacao", "Pedido de Prorrogacao"},
    {TpcnTpEvento::teCanPedProrrog1, "Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {TpcnTpEvento::teCanPedProrrog2, "Cancelamento de Pedido de Prorrogacao", "Cancelamento de Pedido de Prorrogacao"},
    {TpcnTpEvento::teComprEntregaNFe, "Comprovante de Entrega da NF-e", "Comprovante de Entrega da NF-e"},
    {TpcnTpEvento::teCancComprEntregaNFe, "Cancelamento Comprovante de Entrega da NF-e",
     "Cancelamento Comprovante de Entrega da NF-e"},
    {TpcnTpEvento::teAtorInteressadoNFe, "Ator interessado na NF-e", "Ator interessado na NF-e"},
    {TpcnTpEvento::teInsucessoEntregaNFe, "Insucesso na Entrega da NF-e", "Insucesso na Entrega da NF-e"},
    {TpcnTpEvento::teCancInsucessoEntregaNFe, "Cancelamento Insucesso na Entrega da NF-e",
     "Cancelamento Insucesso na Entrega da NF-e"},
    {TpcnTpEvento::teConcFinanceira, "ECONF", "ECONF"},
    {TpcnTpEvento::teCancConcFinanceira, "Cancelamento Conciliação Financeira", "Cancelamento Conciliação Financeira"},
    {TpcnTpEvento::teEncerramento, "Encerramento", "ENCERRAMENTO"},
    {TpcnTpEvento::teEPEC, "EPEC", "EPEC"},
    {TpcnTpEvento::teInclusaoCondutor, "Inclusao Condutor", "INCLUSAO CONDUTOR"},
    {TpcnTpEvento::teMultiModal, "Registro Multimodal", "REGISTRO MULTIMODAL"},
    {TpcnTpEvento::teRegistroPassagem, "Registro de Passagem", "REGISTRO DE PASSAGEM"},
    {TpcnTpEvento::teRegistroPassagemBRId, "Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"},
    {TpcnTpEvento::teRegistroCTe, "CT-e Autorizado para NF-e", "CT-e Autorizado para NF-e"},
    {TpcnTpEvento::teRegistroPassagemNFeCancelado, "Registro de Passagem para NF-e Cancelado",
     "Registro de Passagem para NF-e Cancelado"},
    {TpcnTpEvento::teRegistroPassagemNFeRFID, "Registro de Passagem para NF-e RFID",
     "Registro de Passagem para NF-e RFID"},
    {TpcnTpEvento::teCTeCancelado, "CT-e Cancelado", "CT-e Cancelado"},
    {TpcnTpEvento::teMDFeCancelado, "MDF-e Cancelado", "MDF-e Cancelado"},
    {TpcnTpEvento::teMDFeCancelado2, "MDF-e Cancelado", "MDF-e Cancelado"},
    {TpcnTpEvento::teVistoriaSuframa, "Vistoria SUFRAMA", "Vistoria SUFRAMA"},
    {TpcnTpEvento::teEventoFiscoPP1, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teEventoFiscoPP2, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teEventoFiscoCPP1, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teEventoFiscoCPP2, "Evento Fisco", "Evento Fisco"},
    {TpcnTpEvento::teRegistroPassagemNFe, "Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"},
    {TpcnTpEvento::teConfInternalizacao, "Confirmacao de Internalizacao da Mercadoria na SUFRAMA",
     "Confirmacao de Internalizacao da Mercadoria na SUFRAMA"},
    {TpcnTpEvento::teCTeAutorizado, "CT-e Autorizado", "CT-e Autorizado"},
    {TpcnTpEvento::teMDFeAutorizado, "MDF-e Autorizado", "MDF-e Autorizado"},
    {TpcnTpEvento::teMDFeAutorizado2, "MDF-e Autorizado", "MDF-e Autorizado"},
    {TpcnTpEvento::teComprEntrega, "Comprovante de Entrega do CT-e", "Comprovante de Entrega do CT-e"},
};

// Searches the table in order and returns a pointer into it, valid for the whole run. A type that
// is not listed gives null, which callers have to test.
const NomesEvento *Nomes(TpcnTpEvento t) {
  for (const auto &n : kNomes)
    if (n.tipo == t) return &n;
  return nullptr;
}

// Accepts a null parent, so lookups can be nested without a check between them, and finds the
// child whatever its namespace.
TVUDiXmlNode *Filho(TVUDiXmlNode *no, const char *nome) { return no ? no->Childrens().FindAnyNs(nome) : nullptr; }
std::string Texto(TVUDiXmlNode *no, const char *nome) { return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcStr).AsString(); }
int Inteiro(TVUDiXmlNode *no, const char *nome) {
  // Narrowed to int, which suits codes and counters; the batch number is read separately as a
  // 64-bit value in LerXml.
  return static_cast<int>(ConteudoNo(Filho(no, nome), TTipoCampoNo::tcInt).AsInteger());
}
DfeDateTime DataHora(TVUDiXmlNode *no, const char *nome) {
  return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcDatHor).AsDateTime();
}
Currency Decimal2(TVUDiXmlNode *no, const char *nome) {
  return ConteudoNo(Filho(no, nome), TTipoCampoNo::tcDe2).AsCurrency();
}
TpcnTipoAmbiente Ambiente(TVUDiXmlNode *no) {
  bool ok = false;
  return TextoParaTipoAmbiente(ok, Texto(no, "tpAmb"));
}

// Reads the fields of many event types in one pass without looking at the type, so the caller has
// to know from tpEvento which of them carry meaning. A missing detail leaves d untouched.
void LerDetalhe(TVUDiXmlNode *det, TDetEvento &d) {
  if (!det) return;
  bool ok = false;
  d.descEvento = Texto(det, "descEvento");
  d.xCorrecao = Texto(det, "xCorrecao");
  // The setter puts in the standard condition when the text is empty, so xCondUso may be filled
  // for an event that carried none.
  d.SetxCondUso(Texto(det, "xCondUso"));
  d.nProt = Texto(det, "nProt");
  d.xJust = Texto(det, "xJust");
  d.cOrgaoAutor = Inteiro(det, "cOrgaoAutor");
  d.tpAutor = TextoParaTipoAutor(ok, Texto(det, "tpAutor"));
  d.verAplic = Texto(det, "verAplic");
  d.dhEmi = DataHora(det, "dhEmi");
  d.tpNF = TextoParaTipoNFe(ok, Texto(det, "tpNF"));
  d.IE = Texto(det, "IE");
  d.dhEntrega = DataHora(det, "dhEntrega");
  d.nDoc = Texto(det, "nDoc");
  d.xNome = Texto(det, "xNome");
  d.latGPS = ConteudoNo(Filho(det, "latGPS"), TTipoCampoNo::tcDe6).AsFloat();
  d.longGPS = ConteudoNo(Filho(det, "longGPS"), TTipoCampoNo::tcDe6).AsFloat();
  d.hashComprovante = Texto(det, "hashComprovante");
  d.dhHashComprovante = DataHora(det, "dhHashComprovante");
  d.nProtEvento = Texto(det, "nProtEvento");
  d.tpAutorizacao = TextoParaAutorizacao(ok, Texto(det, "tpAutorizacao"));
  d.dhTentativaEntrega = DataHora(det, "dhTentativaEntrega");
  d.nTentativa = Inteiro(det, "nTentativa");
  d.tpMotivo = TextoParaTpMotivo(ok, Texto(det, "tpMotivo"));
  d.xJustMotivo = Texto(det, "xJustMotivo");
  d.hashTentativaEntrega = Texto(det, "hashTentativaEntrega");
  d.dhHashTentativaEntrega = DataHora(det, "dhHashTentativaEntrega");
  if (TVUDiXmlNode *dest = Filho(det, "dest")) {
    d.dest.UF = Texto(dest, "UF");
    d.dest.CNPJCPF = Texto(dest, "CNPJ");
    // The recipient is identified by either number; CPF is tried only when CNPJ is empty.
    if (d.dest.CNPJCPF.empty()) d.dest.CNPJCPF = Texto(dest, "CPF");
    d.dest.idEstrangeiro = Texto(dest, "idEstrangeiro");
    d.dest.IE = Texto(dest, "IE");
    // The three amounts are read from inside the dest element, although the model keeps them in
    // the detail itself.
    d.vNF = Decimal2(dest, "vNF");
    d.vICMS = Decimal2(dest, "vICMS");
    d.vST = Decimal2(dest, "vST");
  }
  if (TVUDiXmlNode *aut = Filho(det, "autXML")) {
    std::string doc = Texto(aut, "CNPJ");
    if (doc.empty()) doc = Texto(aut, "CPF");
    d.autXML.New()->CNPJCPF = doc;
  }
}

void LerEvento(TVUDiXmlNode *inf, TInfEvento &e) {
  if (!inf) return;
  bool ok = false;
  e.id = ConteudoAtributo(inf->Attributes().GetItem("Id"));
  // A code of 0 is not final: cOrgao() then derives it from chNFe, which is read further down.
  e.SetcOrgao(Inteiro(inf, "cOrgao"));
  e.tpAmb = Ambiente(inf);
  // Takes the author's number from whichever of the two elements, CNPJ or CPF, is present.
  e.CNPJ = ConteudoCNPJCPF(inf);
  e.chNFe = Texto(inf, "chNFe");
  e.dhEvento = DataHora(inf, "dhEvento");
  e.tpEvento = TextoParaTipoEventoNFe(ok, Texto(inf, "tpEvento"));
  e.nSeqEvento = Inteiro(inf, "nSeqEvento");
  e.versaoEvento = Texto(inf, "verEvento");
  // The child may be missing; LerDetalhe returns at once on null.
  LerDetalhe(Filho(inf, "detEvento"), e.detEvento);
}

void LerResposta(TVUDiXmlNode *inf, TRetInfEventoCollection &lista) {
  // Tested before New, so a retEvento without infEvento does not leave an empty item in the list.
  if (!inf) return;
  bool ok = false;
  TRetInfEvento &r = lista.New()->RetInfEvento;
  // Keeps the reply's infEvento with its own tags, since TNFeEnvEvento::TratarResposta places it
  // unchanged inside the retEvento of the procEventoNFe.
  r.XML = inf->OuterXml();
  r.Id = ConteudoAtributo(inf->Attributes().GetItem("Id"));
  r.tpAmb = Ambiente(inf);
  r.verAplic = Texto(inf, "verAplic");
  r.cOrgao = Inteiro(inf, "cOrgao");
  r.cStat = Inteiro(inf, "cStat");
  r.xMotivo = Texto(inf, "xMotivo");
  r.chNFe = Texto(inf, "chNFe");
  r.tpEvento = TextoParaTipoEventoNFe(ok, Texto(inf, "tpEvento"));
  r.xEvento = Texto(inf, "xEvento");
  r.nSeqEvento = Inteiro(inf, "nSeqEvento");
  r.CNPJDest = Texto(inf, "CNPJDest");
  // The recipient's CPF shares the field with the CNPJ and is used only when the latter is empty.
  if (r.CNPJDest.empty()) r.CNPJDest = Texto(inf, "CPFDest");
  r.emailDest = Texto(inf, "emailDest");
  r.cOrgaoAutor = Inteiro(inf, "cOrgaoAutor");
  r.dhRegEvento = DataHora(inf, "dhRegEvento");
  r.nProt = Texto(inf, "nProt");
  // The element may repeat, and each pending key becomes its own item.
  for (TVUDiXmlNode *p : inf->Childrens().FindAll("chNFePend"))
    r.chNFePend.New()->ChavePend = ConteudoNo(p, TTipoCampoNo::tcStr).AsString();
}

}  // namespace

// Default used by SetxCondUso. Any edit here changes the text of every event whose condition was
// left empty.
const char *const TDetEvento::CondicaoDeUso =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
    "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao "
    "esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, "
    "aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados "
    "cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.";

// After this call the text cannot be blank: an empty argument selects CondicaoDeUso.
void TDetEvento::SetxCondUso(const std::string &AValue) {
  FxCondUso = AValue;
  if (FxCondUso.empty()) FxCondUso = CondicaoDeUso;
}

// A code set explicitly wins; otherwise the first two digits of the access key are used. A key
// beginning with 35 gives 3 * 10 + 5 = 35, and a key that is too short or does not start with two
// digits gives 0.
int TInfEvento::cOrgao() const {
  if (FcOrgao != 0) return FcOrgao;
  // The size test must come first, as it guards the two index reads. The casts are needed because
  // std::isdigit is undefined for negative char values.
  if (chNFe.size() < 2 || !std::isdigit(static_cast<unsigned char>(chNFe[0])) ||
      !std::isdigit(static_cast<unsigned char>(chNFe[1])))
    return 0;
  return (chNFe[0] - '0') * 10 + (chNFe[1] - '0');
}

std::string TInfEvento::DescEvento() const {
  const NomesEvento *n = Nomes(tpEvento);
  // Gives an empty text for a type missing from the table, so callers never handle a null pointer.
  return n ? n->desc : "";
}

std::string TInfEvento::TipoEvento() const {
  // TpEventoParaCodigo may raise for a type without a code; here that becomes an empty text, so
  // the method can be used for display.
  try {
    return TpEventoParaCodigo(tpEvento);
  } catch (...) {
    return "";
  }
}

// Static, so a type can be named without an event at hand. It returns the printed name, which for
// many types differs from the descEvento text.
std::string TInfEvento::DescricaoTipoEvento(TpcnTpEvento TipoEvento) {
  const NomesEvento *n = Nomes(TipoEvento);
  return n ? n->descricao : "Não Definido";
}

// The members are first default-initialised and then filled by the assignment operator, which
// keeps the copying rules in one place.
TRetEventoNFe::TRetEventoNFe(const TRetEventoNFe &o) { *this = o; }

// Copies member by member, the signature through its Assign. A member added to the class has to be
// added here as well, or copies will silently lose it.
TRetEventoNFe &TRetEventoNFe::operator=(const TRetEventoNFe &o) {
  if (this == &o) return *this;
  XmlRetorno = o.XmlRetorno;
  versao = o.versao;
  idLote = o.idLote;
  tpAmb = o.tpAmb;
  verAplic = o.verAplic;
  cOrgao = o.cOrgao;
  cStat = o.cStat;
  xMotivo = o.xMotivo;
  InfEvento = o.InfEvento;
  signature.Assign(o.signature);
  retEvento = o.retEvento;
  XML = o.XML;
  return *this;
}

// Returns false for empty or unparsable XML and for a wrapper without its event. Members read
// before a failure keep their new values, so they should not be used after false.
bool TRetEventoNFe::LerXml() {
  if (XmlRetorno.empty()) return false;
  try {
    TVUDiXmlDocument doc;
    doc.LoadFromXml(XmlRetorno);
    TVUDiXmlNode *raiz = doc.Root();
    if (!raiz) return true;
    // Shared by the roots that can hold retEvento children directly. It works on this object by
    // reference and adds to retEvento.
    auto lote = [&](TVUDiXmlNode *r) {
      versao = ConteudoAtributo(r->Attributes().GetItem("versao"));
      // Read as 64 bits because a batch number may exceed the range of int.
      idLote = ConteudoNo(Filho(r, "idLote"), TTipoCampoNo::tcInt64).AsInteger();
      tpAmb = Ambiente(r);
      verAplic = Texto(r, "verAplic");
      cOrgao = Inteiro(r, "cOrgao");
      cStat = Inteiro(r, "cStat");
      xMotivo = Texto(r, "xMotivo");
      for (TVUDiXmlNode *ret : r->Childrens().FindAll("retEvento")) LerResposta(Filho(ret, "infEvento"), retEvento);
    };
    const std::string nome = raiz->LocalName();
    // Both wrappers hold the event one level below the root, and only the first evento is read.
    // The later call to lote collects the replies, which are direct children of the root too.
    if (nome == "procEventoNFe" || nome == "envEvento") {
      versao = ConteudoAtributo(raiz->Attributes().GetItem("versao"));
      TVUDiXmlNode *evento = Filho(raiz, "evento");
      // The version has already been stored when this exit is taken.
      if (!evento) return false;
      LerEvento(Filho(evento, "infEvento"), InfEvento);
      lote(raiz);
    } else if (nome == "retEnvEvento") {
      lote(raiz);
    } else if (nome == "evento") {
      // For a bare event only InfEvento and the signature are filled; versao and the status fields
      // keep their previous values.
      LerEvento(Filho(raiz, "infEvento"), InfEvento);
    }
    // Looks only among the direct children of the root, where a bare evento carries its signature
    // beside infEvento.
    if (TVUDiXmlNode *sig = raiz->Childrens().Find("Signature")) LerNoSignature(sig, signature);
    // True means the XML could be parsed. An unknown root name also ends here, with no event or
    // reply read from it.
    return true;
  } catch (...) {
    return false;
  }
}
