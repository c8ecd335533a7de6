// TNFeW frame: access key, document frame and order of groups, NFC-e supplement, signature, protocol, agropecuario.
#include "nfe/model/nfe_writer.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/formats/nfe_layout_txt.h"
#include "nfe/model/nfe_document.h"
#include "platform/time_zone.h"

namespace {

// Writes an NF-e document as XML through the shared Gerador. GerarXml fixes the version-dependent
// settings, composes the access key, opens the frame and calls the group writers in the order
// their elements appear. It then marks the output position and leaves supplement, signature,
// protocol and closing tags to GerarFinal. Those marks let GerarXmlDesde rewrite just the tail
// when only the supplement or signature has changed. Protocol and signature are built as ready
// text and inserted, while the other groups go through field calls that can collect alerts.
const char *const kNameSpaceNFe = "http://www.portalfiscal.inf.br/nfe";
const char *const kMaximoOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

// Each part is padded with zeros, so five past nine is written 09:05:00. No offset is added;
// callers append one where the layout wants it.
std::string DataHoraSemFuso(const DfeDateTime &dt) {
  int ano, mes, dia, hora, minuto, segundo;
  dt.Decode(ano, mes, dia, hora, minuto, segundo);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", ano, mes, dia, hora, minuto, segundo);
  return buf;
}

// The offset of the state at a local moment, by the program's time-zone setting.
std::string FusoDaUF(int cUF, const DfeDateTime &local) {
  const TTimeZoneConf &conf = TimeZoneDoPrograma();
  switch (conf.ModoDeteccao) {
    case TTimeZoneModoDeteccao::tzManual: return conf.TimeZoneStr;
    case TTimeZoneModoDeteccao::tzSistema: return FusoHorarioDoSistema();
    case TTimeZoneModoDeteccao::tzPCN: break;
  }
  const std::string uf = CodigoIBGEParaSiglaUF(cUF);
  // Serial counts days, and 25569 is the serial of the Unix epoch: 25570.5 is one and a half days
  // later, or 129600 seconds. Rounding matters because a fraction of a day is rarely exact in a
  // double, and truncation could lose a second.
  const auto segundos = static_cast<long long>(std::llround((local.Serial - 25569.0) * 86400.0));
  const std::chrono::sys_seconds comoUtc{std::chrono::seconds(segundos)};
  int minutos = 0;
  LerFusoHorario(FusoHorarioUF(uf, comoUtc), minutos);
  // The first lookup treats the local time as if it were UTC, just to obtain an approximate
  // offset; subtracting that gives the real UTC moment for the second lookup. With -180 minutes,
  // 22:00 local becomes 01:00 UTC of the next day. Without this step the hours near a change of
  // offset could get the wrong one.
  return FusoHorarioUF(uf, comoUtc - std::chrono::minutes(minutos));
}

// Inserts the value as it is, so callers must escape free text first.
std::string Elemento(const std::string &tag, const std::string &valor) {
  return "<" + tag + ">" + valor + "</" + tag + ">";
}

}  // namespace

TNFeW::TNFeW(TNFe &AOwner) : NFe(AOwner) {
  // The wrapper nfeProc joins the tags left out of the alerts' level path: its opening
  // tag carries attributes that its closing tag cannot remove, so every generation of
  // an authorised document would lengthen the path quoted by the next alerts.
  Gerador.FIgnorarTagNivel = "|?xml version|nfeProc versao|NFe xmlns|infNFe versao|obsCont|obsFisco|";
  Gerador.Opcoes.QuebraLinha = "|";
}

// Takes the digits out of the ID, dropping the "NFe" prefix; the ID is written by AtualizarChave,
// so the name follows the last key generated.
std::string TNFeW::ObterNomeArquivo() const { return SomenteDigitosDFe(NFe.infNFe.ID) + "-nfe.xml"; }

// The two environment-specific settings count only when tpAmb matches them; any setting not listed
// gives false.
bool TNFeW::DeveForcarTag938() const {
  const TForcarGeracaoTag o = Opcoes.ForcarGerarTagRejeicao938;
  const TpcnTipoAmbiente amb = NFe.Ide.tpAmb;
  return o == TForcarGeracaoTag::fgtSempre ||
         (o == TForcarGeracaoTag::fgtSomenteProducao && amb == TpcnTipoAmbiente::taProducao) ||
         (o == TForcarGeracaoTag::fgtSomenteHomologacao && amb == TpcnTipoAmbiente::taHomologacao);
}

bool TNFeW::DeveForcarTag906() const {
  // Checked before the setting, so even fgtSempre has no effect unless the buyer is a final
  // consumer.
  if (NFe.Ide.indFinal != TpcnConsumidorFinal::cfConsumidorFinal) return false;
  const TForcarGeracaoTag o = Opcoes.ForcarGerarTagRejeicao906;
  const TpcnTipoAmbiente amb = NFe.Ide.tpAmb;
  return o == TForcarGeracaoTag::fgtSempre ||
         (o == TForcarGeracaoTag::fgtSomenteProducao && amb == TpcnTipoAmbiente::taProducao) ||
         (o == TForcarGeracaoTag::fgtSomenteHomologacao && amb == TpcnTipoAmbiente::taHomologacao);
}

void TNFeW::AlertaOcorrencias(int quantidade, int maximo, const std::string &ID, const std::string &TAG,
                              const std::string &Descricao) {
  // The maximum itself is allowed: with 20, the twenty-first item raises the alert. Nothing is cut
  // off, the document merely gets an alert.
  if (quantidade > maximo) Gerador.wAlerta(ID, TAG, Descricao, kMaximoOcorrencias + std::to_string(maximo));
}

std::string TNFeW::DataHoraComFuso(const DfeValue &momento) const {
  const DfeDateTime dt = momento.AsDateTime();
  // The offset is looked up for this very moment, not for the present, so a past date keeps the
  // offset that applied then when the state's zone is in use.
  return DataHoraSemFuso(dt) + FusoDaUF(NFe.Ide.cUF, dt);
}

void TNFeW::AtualizarChave() {
  // The key is written back, so a drawn code stays in the document and the next
  // generation reproduces the same key.
  const std::string cnpjcpf = NFe.Avulsa.CNPJ.empty() ? NFe.Emit.CNPJCPF : NFe.Avulsa.CNPJ;
  // Goes through the written code of the emission type, not the enumerator's position, because the
  // key carries the code.
  const int tpEmis = static_cast<int>(DfeValue(TipoEmissaoParaTexto(NFe.Ide.tpEmis)).AsInteger());
  FChaveNFe = ComporChaveAcesso(NFe.Ide.cUF, NFe.Ide.dEmi, cnpjcpf, NFe.Ide.modelo, NFe.Ide.serie, NFe.Ide.nNF,
                                tpEmis, NFe.Ide.cNF);
  NFe.infNFe.ID = "NFe" + FChaveNFe;
  // The ID must be stored first, since both values are read back out of it.
  NFe.Ide.cDV = DigitoDaChave(NFe.infNFe.ID);
  NFe.Ide.cNF = CodigoNumericoDaChave(NFe.infNFe.ID);
}

// Returns true when no alert was raised. The XML is complete either way, so a false result does
// not mean that there is no output.
bool TNFeW::GerarXml() {
  Gerador.ListaDeAlertas.clear();

  FVersao = NFe.infNFe.Versao;
  FVersaoTexto = FormatarDecimais(FVersao, 2, '.');
  const std::string atributoVersao = "versao=\"" + FVersaoTexto + "\"";
  FUsar_tcDe4 = VersaoMinima(3.10);
  // Chosen once here for the group writers. Version 2.00 gets tcDe2 and tcDe10, while 3.10 and
  // later get tcDe4 and tcDe10.
  FormatoValor4ou2 = FUsar_tcDe4 ? TpcnTipoCampo::tcDe4 : TpcnTipoCampo::tcDe2;
  FormatoValor10ou4 = VersaoMinima(2.00) ? TpcnTipoCampo::tcDe10 : TpcnTipoCampo::tcDe4;

  // Cleared before anything is written, so that an exception halfway through cannot leave marks
  // from an earlier run in use.
  FMarcasValidas = false;
  // Has to run before infNFe is opened, because its Id attribute takes the new key.
  AtualizarChave();

  // With the TXT form asked for, the generator lays it out by the table of the document's version.
  Gerador.LayoutArquivoTXT.clear();
  if (Opcoes.GerarTXTSimultaneamente) {
    const std::string tabela = LayoutTXTDaVersao(FVersaoTexto);
    // Splits the table at either line-end character and drops empty lines: "A\r\n\r\nB" gives "A"
    // and "B", since the pieces between the separators have no length. A last line without a line
    // end is still taken.
    for (size_t inicio = 0; inicio < tabela.size();) {
      size_t fim = tabela.find_first_of("\r\n", inicio);
      if (fim == std::string::npos) fim = tabela.size();
      if (fim > inicio) Gerador.LayoutArquivoTXT.push_back(tabela.substr(inicio, fim - inicio));
      inicio = fim + 1;
    }
  }
  Gerador.ArquivoFormatoXML.clear();
  Gerador.LimparTXT();

  // The protocol number decides on the outer wrapper. GerarFinal repeats the test to close it, so
  // nProt must not change between the two.
  const bool processada = !NFe.procNFe.nProt.empty();
  if (processada) Gerador.wGrupo("nfeProc " + atributoVersao + " xmlns=\"" + kNameSpaceNFe + "\"");
  Gerador.wGrupo(std::string("NFe xmlns=\"") + kNameSpaceNFe + "\"");
  Gerador.wGrupo("infNFe " + atributoVersao + " Id=\"" + NFe.infNFe.ID + "\"");

  GerarIde();
  GerarEmit();
  if (!TrimDFe(NFe.Avulsa.CNPJ).empty()) GerarAvulsa();
  // For model 65 the buyer is optional and is written only if identified or abroad; other models
  // get the group even when it is empty.
  if (!NFe.Dest.CNPJCPF.empty() || !NFe.Dest.idEstrangeiro.empty() || NFe.Dest.EnderDest.UF == "EX" ||
      NFe.Ide.modelo != 65)
    GerarDest();
  if (!TrimDFe(NFe.Retirada.xLgr).empty()) GerarLocal(NFe.Retirada, 'F', true);
  if (!TrimDFe(NFe.Entrega.xLgr).empty()) GerarLocal(NFe.Entrega, 'G', false);
  GerarAutXML();
  GerarDet();
  GerarTotal();
  GerarTransp();
  GerarCobr();
  // From 4.00 on the payments go out for any model; from 3.00 up to that, only for models other
  // than 55.
  if ((VersaoMinima(3.00) && NFe.Ide.modelo != 55) || VersaoMinima(4.00)) GerarPag();
  if (VersaoMinima(4.00)) GerarInfIntermed();
  GerarInfAdic();
  GerarExporta();
  GerarCompra();
  GerarCana();
  if (VersaoMinima(4.00)) GerarInfRespTec();
  GerarAgropecuario();

  Gerador.wGrupo("/infNFe");
  // Taken after infNFe is closed, so a rewrite from here leaves the part covered by the signature
  // untouched.
  FMarcaSuplemento = Gerador.Marcar();
  GerarFinal(true);
  // Marks are not offered for reuse when a TXT layout is active; such a document is generated in
  // full each time.
  FMarcasValidas = Gerador.LayoutArquivoTXT.empty();
  return Gerador.ListaDeAlertas.empty();
}

void TNFeW::GerarFinal(bool suplemento) {
  if (suplemento) {
    if (!NFe.infNFeSupl.qrCode.empty()) GerarInfNFeSupl();
    // Marked even without a supplement, in which case both marks point to the same place. When
    // only the signature is redone, this mark stays as it was.
    FMarcaAssinatura = Gerador.Marcar();
  }
  GerarAssinatura();
  Gerador.wGrupo("/NFe");
  if (!NFe.procNFe.nProt.empty()) {
    GerarProtNFe();
    Gerador.wGrupo("/nfeProc");
  }
  Gerador.gtAjustarRegistros(NFe.infNFe.ID);
}

// Falls back to GerarXml if there are no valid marks, a TXT layout is loaded or the output is
// shorter than the mark, for instance after being cleared. The short path does not notice changes
// inside infNFe, and the nfeProc opening lies before both marks, so callers that altered either
// must use GerarXml.
bool TNFeW::GerarXmlDesde(bool suplemento) {
  if (!FMarcasValidas || !Gerador.LayoutArquivoTXT.empty() || Gerador.ArquivoFormatoXML.size() < FMarcaAssinatura.xml)
    return GerarXml();
  Gerador.VoltarPara(suplemento ? FMarcaSuplemento : FMarcaAssinatura);
  GerarFinal(suplemento);
  return Gerador.ListaDeAlertas.empty();
}

bool TNFeW::GerarXmlDoSuplemento() { return GerarXmlDesde(true); }

bool TNFeW::GerarXmlDaAssinatura() { return GerarXmlDesde(false); }

void TNFeW::GerarInfNFeSupl() {
  Gerador.wGrupo("infNFeSupl", "ZX01");
  // Works on a copy, so the CDATA markers do not end up in the document's own qrCode and are not
  // doubled by the next generation. The markers add 12 characters to the text handed to wCampo.
  std::string qrCode = NFe.infNFeSupl.qrCode;
  // A version 1 text carries raw "&" separators; the later ones do not.
  if (qrCode.find("?p=") == std::string::npos) qrCode = "<![CDATA[" + qrCode + "]]>";
  Gerador.wCampo(TpcnTipoCampo::tcStr, "ZX02", "qrCode", 100, 600, 1, qrCode,
                 "Texto com o QR-Code impresso no DANFE NFC-e.", false);
  if (VersaoMinima(4.00))
    Gerador.wCampo(TpcnTipoCampo::tcStr, "ZX03", "urlChave", 21, 85, 1, NFe.infNFeSupl.urlChave,
                   "URL de consulta por chave de acesso a ser impressa no DANFE NFC-e", false);
  Gerador.wGrupo("/infNFeSupl");
}

void TNFeW::GerarAssinatura() {
  TSignature &s = NFe.signature;
  // A signature with only some of the three values is neither empty nor full, so both conditional
  // settings leave it out.
  const bool vazios = s.DigestValue.empty() && s.SignatureValue.empty() && s.X509Certificate.empty();
  const bool cheios = !s.DigestValue.empty() && !s.SignatureValue.empty() && !s.X509Certificate.empty();
  bool gerar = false;
  switch (Opcoes.GerarTagAssinatura) {
    case TpcnTagAssinatura::taSempre: gerar = true; break;
    case TpcnTagAssinatura::taNunca: gerar = false; break;
    case TpcnTagAssinatura::taSomenteSeAssinada: gerar = cheios; break;
    case TpcnTagAssinatura::taSomenteParaNaoAssinada: gerar = vazios; break;
  }
  if (!gerar) return;
  // The reference must name the Id of infNFe, so it is rebuilt from the current key on each
  // generation and any URI set before is replaced.
  s.URI = "#NFe" + SomenteDigitosDFe(NFe.infNFe.ID);
  s.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
  s.GerarXML();
  Gerador.wTexto(s.Gerador.ArquivoFormatoXML);
}

void TNFeW::GerarProtNFe() {
  const TProcNFe &p = NFe.procNFe;
  std::string recebimento = DataHoraSemFuso(p.dhRecbto);
  // The offset belongs to the layouts from 3.10 on; earlier ones get the bare local time.
  if (VersaoMinima(3.10)) recebimento += FusoDaUF(NFe.Ide.cUF, p.dhRecbto);
  // The protocol texts come from the authority's reply; they are escaped like any content.
  std::string t = "<protNFe versao=\"" + FVersaoTexto + "\"><infProt>";
  t += Elemento("tpAmb", TipoAmbienteParaTexto(p.tpAmb));
  t += Elemento("verAplic", EscaparXmlDFe(p.verAplic));
  t += Elemento("chNFe", EscaparXmlDFe(p.chNFe));
  t += Elemento("dhRecbto", recebimento);
  t += Elemento("nProt", EscaparXmlDFe(p.nProt));
  t += Elemento("digVal", EscaparXmlDFe(p.digVal));
  t += Elemento("cStat", std::to_string(p.cStat));
  t += Elemento("xMotivo", EscaparXmlDFe(p.xMotivo));
  // Either one being present writes both, so a message without a code goes out with cMsg 0.
  if (p.cMsg > 0 || !p.xMsg.empty()) {
    t += Elemento("cMsg", std::to_string(p.cMsg));
    t += Elemento("xMsg", EscaparXmlDFe(p.xMsg));
  }
  t += "</infProt></protNFe>";
  Gerador.wTexto(t);
}

// The two forms exclude each other: pesticide prescriptions come first, and the transit guide is
// written only when there are none and its type is set. With neither, the group is left out.
void TNFeW::GerarAgropecuario() {
  const Tagropecuario &agro = NFe.agropecuario;
  if (agro.defensivo.Count() > 0) {
    Gerador.wGrupo("agropecuario", "ZF01");
    for (const auto &d : agro.defensivo) {
      Gerador.wGrupo("defensivo", "ZF02");
      Gerador.wCampo(TpcnTipoCampo::tcStr, "ZF03", "nReceituario", 1, 30, 1, d->nReceituario,
                     "Número da Receita ou Receituário de Aplicação do defensivo");
      Gerador.wCampo(TpcnTipoCampo::tcStr, "ZF03a", "CPFRespTec", 1, 11, 1, d->CPFRespTec,
                     "CPF do Responsável Técnico, emitente do receituário");
      Gerador.wGrupo("/defensivo");
    }
    // Checked after the loop, so all items are already written when the alert for more than 20 is
    // raised.
    AlertaOcorrencias(agro.defensivo.Count(), 20, "ZF02", "defensivo", "");
    Gerador.wGrupo("/agropecuario");
  } else if (agro.guiaTransito.tpGuia != TtpGuia::tpgNenhum) {
    const TguiaTransito &g = agro.guiaTransito;
    Gerador.wGrupo("agropecuario", "ZF01");
    Gerador.wGrupo("guiaTransito", "ZF04");
    // The call order is the element order in the XML; it does not follow the ID numbers, as ZF06
    // comes before ZF05.
    Gerador.wCampo(TpcnTipoCampo::tcStr, "ZF06", "tpGuia", 0, 1, 1, TpGuiaParaTexto(g.tpGuia), "Tipo da Guia");
    Gerador.wCampo(TpcnTipoCampo::tcStr, "ZF05", "UFGuia", 0, 2, 1, g.UFGuia, " UF de emissão da guia");
    Gerador.wCampo(TpcnTipoCampo::tcStr, "ZF07", "serieGuia", 1, 9, 0, g.serieGuia, "Série da Guia");
    Gerador.wCampo(TpcnTipoCampo::tcStr, "ZF08", "nGuia", 1, 9, 1, g.nGuia, "Número da Guia");
    Gerador.wGrupo("/guiaTransito");
    Gerador.wGrupo("/agropecuario");
  }
}
