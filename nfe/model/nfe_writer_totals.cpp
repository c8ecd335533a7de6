// TNFeW closing groups: total, transp, cobr, pag, infIntermed, infAdic, exporta, compra, cana and infRespTec.
#include <openssl/evp.h>
#include <openssl/sha.h>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"
#include "nfe/model/nfe_writer_campo.h"

namespace {

using K = TpcnTipoCampo;
const char *const kInvalido = "Conteúdo inválido";
// Ends in a blank so that the limit can be appended. The limit is wrapped in std::string at the
// calls, because two character pointers cannot be added.
const char *const kMaximoOcorrencias = "Número de ocorrências maior que o máximo permitido - Máximo ";

bool Positivo(Currency v) { return v > Currency(); }

// Base64 of the SHA-1 digest of the text: 28 characters.
std::string HashSHA1Base64(const std::string &texto) {
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char *>(texto.data()), texto.size(), digest);
  // Base64 turns each group of 3 bytes, full or started, into 4 characters: 20 digest bytes make 7
  // groups and 28 characters. The extra byte holds the terminator that EVP_EncodeBlock appends;
  // the count it returns leaves that out, so n is 28.
  unsigned char saida[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(saida, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<const char *>(saida), static_cast<size_t>(n));
}

// Counts the characters of UTF-8 text by skipping continuation bytes, whose top two bits are 10.
// "Ação" takes 6 bytes and counts as 4, so accented names are measured against a limit by
// characters and not by bytes.
int Caracteres(const std::string &texto) {
  int n = 0;
  for (unsigned char c : texto)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

// The group cannot end up empty: GerarICMSTot writes its part unconditionally, while GerarISSQNtot
// and GerarRetTrib return without output when none of their tested amounts is positive. The call
// order is the order of the three groups inside total.
void TNFeW::GerarTotal() {
  Gerador.wGrupo("total", "W01");
  GerarICMSTot();
  GerarISSQNtot();
  GerarRetTrib();
  Gerador.wGrupo("/total");
}

// Fields go out in the order of the calls, so a new total belongs at its place in the layout and
// not simply at the end. Later layouts insert fields between older ones, which is why the version
// tests are scattered through the method.
void TNFeW::GerarICMSTot() {
  TGerador &g = Gerador;
  const TICMSTot &t = NFe.Total.ICMSTot;
  // Fixes the type and the width limits for this group; the occurrence argument stays open because
  // totals passed with 1 stand beside optional ones passed with 0.
  auto campo = [&](const char *id, const char *tag, Currency v, int16_t occ, const char *descricao) {
    Campo(g, K::tcDe2, id, tag, 1, 15, occ, v, descricao);
  };
  g.wGrupo("ICMSTot", "W02");
  campo("W03", "vBC", t.vBC, 1, "Valor da BC do ICMS");
  campo("W04", "vICMS", t.vICMS, 1, "Valor do ICMS");
  if (VersaoMinima(3.10)) {
    campo("W04a", "vICMSDeson", t.vICMSDeson, 1, "Valor do ICMS Desoneração");
    campo("W04c", "vFCPUFDest", t.vFCPUFDest, 0, "Valor do ICMS");
    campo("W04e", "vICMSUFDest", t.vICMSUFDest, 0, "Valor do ICMS");
    campo("W04g", "vICMSUFRemet", t.vICMSUFRemet, 0, "Valor do ICMS");
  }
  if (VersaoMinima(4.00))
    campo("W04h", "vFCP", t.vFCP, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  campo("W05", "vBCST", t.vBCST, 1, "Valor da BC do ICMS ST");
  campo("W06", "vST", t.vST, 1, "Valor TOTAL Icms substituição Tributária");
  if (VersaoMinima(4.00)) {
    campo("W06a", "vFCPST", t.vFCPST, 1, "Valor do FCP retido por Substituição Tributária");
    campo("W06b", "vFCPSTRet", t.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
    campo("W06b1", "qBCMono", t.qBCMono, 0, "Quantidade tributada");
    campo("W06c", "vICMSMono", t.vICMSMono, 0, "Valor do ICMS próprio");
    campo("W06c1", "qBCMonoReten", t.qBCMonoReten, 0, "Quantidade tributada sujeita a retenção");
    campo("W06d", "vICMSMonoReten", t.vICMSMonoReten, 0, "Valor do ICMS com retenção");
    campo("W06d1", "qBCMonoRet", t.qBCMonoRet, 0, "Quantidade tributada retida anteriormente");
    campo("W06e", "vICMSMonoRet", t.vICMSMonoRet, 0, "Valor do ICMS retido anteriormente");
  }
  campo("W07", "vProd", t.vProd, 1, "Valor Total Bruto dos Produtos ou Serviços");
  campo("W08", "vFrete", t.vFrete, 1, "Valor Total do Frete");
  campo("W09", "vSeg", t.vSeg, 1, "Valor Total do Seguro");
  campo("W10", "vDesc", t.vDesc, 1, "Valor do desconto");
  campo("W11", "vII", t.vII, 1, "Valor do Imposto de Importação");
  campo("W12", "vIPI", t.vIPI, 1, "Valor do Imposto sobre Produtos Industrializados");
  if (VersaoMinima(4.00)) campo("W12a", "vIPIDevol", t.vIPIDevol, 1, "Valor do IPI Devolvido");
  campo("W13", "vPIS", t.vPIS, 1, "Valor do PIS");
  campo("W14", "vCOFINS", t.vCOFINS, 1, "Valor do COFINS");
  campo("W15", "vOutro", t.vOutro, 1, "Outras Despesas Acessórias");
  campo("W16", "vNF", t.vNF, 1, "Valor Total do DF-e");
  campo("W16a", "vTotTrib", t.vTotTrib, 0, "Valor Aproximado Total de Tributos");
  g.wGrupo("/ICMSTot");
}

// Five amounts decide whether the group exists. Deductions, discounts, withheld ISS and cRegTrib
// are not among them, so they appear only next to a positive service value, base, ISS, PIS or
// COFINS.
void TNFeW::GerarISSQNtot() {
  TGerador &g = Gerador;
  const TISSQNtot &t = NFe.Total.ISSQNtot;
  if (!(Positivo(t.vServ) || Positivo(t.vBC) || Positivo(t.vISS) || Positivo(t.vPIS) || Positivo(t.vCOFINS))) return;
  auto campo = [&](const char *id, const char *tag, Currency v, const char *descricao) {
    Campo(g, K::tcDe2, id, tag, 1, 15, 0, v, descricao);
  };
  g.wGrupo("ISSQNtot", "W17");
  campo("W18", "vServ", t.vServ,
        "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  campo("W19", "vBC", t.vBC, "Valor da BC do ICMS");
  campo("W20", "vISS", t.vISS, "Valor do Imposto sobre Serviço");
  campo("W21", "vPIS", t.vPIS, "Valor do PIS");
  campo("W22", "vCOFINS", t.vCOFINS, "Valor do COFINS");
  if (VersaoMinima(3.10)) {
    // The one field of the group passed with occurrence 1, so from 3.10 on an opened group is
    // expected to carry its date.
    Campo(g, K::tcDat, "W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
    campo("W22b", "vDeducao", t.vDeducao, "Valor da Dedução");
    campo("W22c", "vOutro", t.vOutro, "Valor Outras Deduções");
    campo("W22d", "vDescIncond", t.vDescIncond, "Valor Desconto Incondicionado");
    campo("W22e", "vDescCond", t.vDescCond, "Valor Desconto Condicionado");
    campo("W22f", "vISSRet", t.vISSRet, "Valor Retenção ISS");
    if (t.cRegTrib != TpcnRegTribISSQN::RTISSNenhum)
      Campo(g, K::tcStr, "W22g", "cRegTrib", 1, 1, 0, RegTribISSQNParaTexto(t.cRegTrib),
               "Código do Regime Especial de Tributação");
  }
  g.wGrupo("/ISSQNtot");
}

// The seven amounts tested are the same seven written. A new field needs adding to both the test
// and the list; otherwise a document holding only that amount would lose the group.
void TNFeW::GerarRetTrib() {
  TGerador &g = Gerador;
  const TretTrib &r = NFe.Total.retTrib;
  if (!(Positivo(r.vRetPIS) || Positivo(r.vRetCOFINS) || Positivo(r.vRetCSLL) || Positivo(r.vBCIRRF) ||
        Positivo(r.vIRRF) || Positivo(r.vBCRetPrev) || Positivo(r.vRetPrev)))
    return;
  auto campo = [&](const char *id, const char *tag, Currency v, const char *descricao) {
    Campo(g, K::tcDe2, id, tag, 1, 15, 0, v, descricao);
  };
  g.wGrupo("retTrib", "W23");
  campo("W24", "vRetPIS", r.vRetPIS, "Valor Retido do PIS");
  campo("W25", "vRetCOFINS", r.vRetCOFINS, "Valor Retido do COFINS");
  campo("W26", "vRetCSLL", r.vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
  campo("W27", "vBCIRRF", r.vBCIRRF, "Base de Cálculo do IRRF");
  campo("W28", "vIRRF", r.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
  campo("W29", "vBCRetPrev", r.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
  campo("W30", "vRetPrev", r.vRetPrev, "Valor da Retenção da Previdência Social");
  g.wGrupo("/retTrib");
}

// The transp group itself is unconditional, since modFrete goes out for each document. The
// carrier, withholding, vehicle, trailer and volume parts decide on their own whether they write,
// and vagao and balsa go between the trailers and the volumes.
void TNFeW::GerarTransp() {
  TGerador &g = Gerador;
  const TTransp &t = NFe.Transp;
  g.wGrupo("transp", "X01");
  Campo(g, K::tcStr, "X02", "modFrete", 1, 1, 1, ModalidadeFreteParaTexto(t.modFrete), "Modalidade do Frete");
  GerarTransporta();
  GerarRetTransp();
  GerarVeicTransp();
  GerarReboque();
  Campo(g, K::tcStr, "X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
  Campo(g, K::tcStr, "X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
  GerarVol();
  g.wGrupo("/transp");
}

void TNFeW::GerarTransporta() {
  TGerador &g = Gerador;
  const TTransporta &t = NFe.Transp.Transporta;
  if (TrimDFe(t.CNPJCPF).empty() && TrimDFe(t.xNome).empty() && TrimDFe(t.IE).empty() &&
      TrimDFe(t.xEnder).empty() && TrimDFe(t.xMun).empty() && TrimDFe(t.UF).empty())
    return;
  g.wGrupo("transporta", "X03");
  if (!TrimDFe(t.CNPJCPF).empty()) g.wCampoCNPJCPF("X04", "X05", t.CNPJCPF);
  Campo(g, K::tcStr, "X06", "xNome", 1, 60, 0, t.xNome, "Razão social ou Nome");
  // A trimmed IE of exactly ISENTO is passed on as text; anything else is reduced to its digits,
  // so "123.456" becomes "123456". Without the exception the word would lose its letters. The
  // comparison is case-sensitive.
  const bool isento = TrimDFe(t.IE) == "ISENTO";
  Campo(g, K::tcStr, "X07", "IE", 2, 14, 0, isento ? t.IE : SomenteDigitosDFe(t.IE), "Inscrição Estadual");
  // Registration numbers are not validated (ValidarInscricoes is fixed off).
  Campo(g, K::tcStr, "X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
  Campo(g, K::tcStr, "X09", "xMun", 1, 60, 0, t.xMun, "Nome do município");
  // The UF is optional here, so both the field and its lookup are skipped when it is blank.
  if (!TrimDFe(t.UF).empty()) {
    Campo(g, K::tcStr, "X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
    if (!ConferirSiglaUF(t.UF)) g.wAlerta("X10", "UF", "Sigla da UF", kInvalido);
  }
  g.wGrupo("/transporta");
}

void TNFeW::GerarRetTransp() {
  TGerador &g = Gerador;
  const TretTransp &r = NFe.Transp.retTransp;
  // One filled value is enough to open the group, and then the six fields are passed with
  // occurrence 1. A CFOP on its own thus brings the amounts along, even though they are zero.
  if (!(Positivo(r.vServ) || Positivo(r.vBCRet) || Positivo(r.pICMSRet) || Positivo(r.vICMSRet) ||
        !TrimDFe(r.CFOP).empty() || r.cMunFG > 0))
    return;
  g.wGrupo("retTransp", "X11");
  Campo(g, K::tcDe2, "X12", "vServ", 1, 15, 1, r.vServ,
           "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
  Campo(g, K::tcDe2, "X13", "vBCRet", 1, 15, 1, r.vBCRet, "BC da Retenção do ICMS");
  Campo(g, K::tcDe2, "X14", "pICMSRet", 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
  Campo(g, K::tcDe2, "X15", "vICMSRet", 1, 15, 1, r.vICMSRet, "Valor do ICMS Retido");
  Campo(g, K::tcEsp, "X16", "CFOP", 4, 4, 1, SomenteDigitosDFe(r.CFOP), "CFOP");
  Campo(g, K::tcStr, "X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG");
  if (!ConferirCodigoMunicipio(r.cMunFG)) g.wAlerta("X17", "cMunFG", "Código do Município FG", kInvalido);
  g.wGrupo("/retTransp");
}

void TNFeW::GerarVeicTransp() {
  TGerador &g = Gerador;
  const TveicTransp &v = NFe.Transp.veicTransp;
  // A plate, a UF or an RNTC opens the group, though only the plate is passed with occurrence 1. A
  // UF without a plate therefore still reaches the placa field with an empty text.
  if (TrimDFe(v.placa).empty() && TrimDFe(v.UF).empty() && TrimDFe(v.RNTC).empty()) return;
  g.wGrupo("veicTransp", "X18");
  Campo(g, K::tcStr, "X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
  Campo(g, K::tcStr, "X20", "UF", 2, 2, 0, v.UF, "Sigla da UF");
  if (!v.UF.empty() && !ConferirSiglaUF(v.UF)) g.wAlerta("X20", "UF", "Sigla da UF", kInvalido);
  Campo(g, K::tcStr, "X21", "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
  g.wGrupo("/veicTransp");
}

void TNFeW::GerarReboque() {
  TGerador &g = Gerador;
  const TReboqueCollection &lista = NFe.Transp.Reboque;
  // A sixth trailer raises one alert, and the loop below still writes it: the limit is reported,
  // not enforced by cutting the list.
  if (lista.Count() > 5) g.wAlerta("X22", "reboque", "Reboque", kMaximoOcorrencias + std::string("5"));
  for (const auto &r : lista) {
    g.wGrupo("reboque", "X22");
    Campo(g, K::tcStr, "X23", "placa", 6, 7, 1, r->placa, "Placa do Veículo");
    Campo(g, K::tcStr, "X24", "UF", 2, 2, 0, r->UF, "Sigla da UF");
    if (!r->UF.empty() && !ConferirSiglaUF(r->UF)) g.wAlerta("X24", "UF", "Sigla da UF", kInvalido);
    Campo(g, K::tcStr, "X25", "RNTC", 1, 20, 0, r->RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
    g.wGrupo("/reboque");
  }
}

// There is no wrapper group and no test: an empty list simply writes nothing, and each volume gets
// its own vol group, with its seals nested inside it.
void TNFeW::GerarVol() {
  TGerador &g = Gerador;
  for (const auto &v : NFe.Transp.Vol) {
    g.wGrupo("vol", "X26");
    Campo(g, K::tcInt, "X27", "qVol", 1, 15, 1, v->qVol, "Quantidade de volumes transportados");
    Campo(g, K::tcStr, "X28", "esp", 1, 60, 0, v->esp, "Espécie dos volumes transportados");
    Campo(g, K::tcStr, "X29", "marca", 1, 60, 0, v->marca, "Marca dos volumes transportados");
    Campo(g, K::tcStr, "X30", "nVol", 1, 60, 0, v->nVol, "Numeração dos volumes transportados");
    Campo(g, K::tcDe3, "X31", "pesoL", 1, 15, 0, v->pesoL, "Peso Líquido (em kg)");
    Campo(g, K::tcDe3, "X32", "pesoB", 1, 15, 0, v->pesoB, "Peso Bruto (em kg)");
    for (const auto &l : v->Lacres) {
      g.wGrupo("lacres", "X33");
      Campo(g, K::tcStr, "X34", "nLacre", 1, 60, 1, l->nLacre, "Número dos Lacres");
      g.wGrupo("/lacres");
    }
    g.wGrupo("/vol");
  }
}

void TNFeW::GerarCobr() {
  TGerador &g = Gerador;
  const TCobr &c = NFe.Cobr;
  // Invoice data or at least one instalment opens the group. The first four conditions are the
  // exact opposite of the fat test below and must be kept in step with it.
  if (TrimDFe(c.Fat.nFat).empty() && !Positivo(c.Fat.vOrig) && !Positivo(c.Fat.vDesc) && !Positivo(c.Fat.vLiq) &&
      c.Dup.Count() == 0)
    return;
  g.wGrupo("cobr", "Y01");
  // The && binds tighter than the ?:, so 1 needs both the option and layout 4.00. Otherwise the
  // four invoice fields are passed as optional.
  const int16_t occFat = Opcoes.CamposFatObrigatorios && VersaoMinima(4.00) ? 1 : 0;
  if (!TrimDFe(c.Fat.nFat).empty() || Positivo(c.Fat.vOrig) || Positivo(c.Fat.vDesc) || Positivo(c.Fat.vLiq)) {
    g.wGrupo("fat", "Y02");
    Campo(g, K::tcStr, "Y03", "nFat", 1, 60, occFat, c.Fat.nFat, "Número da fatura");
    Campo(g, K::tcDe2, "Y04", "vOrig", 1, 15, occFat, c.Fat.vOrig, "Valor Original da Fatura");
    Campo(g, K::tcDe2, "Y05", "vDesc", 1, 15, occFat, c.Fat.vDesc, "Valor do desconto");
    Campo(g, K::tcDe2, "Y06", "vLiq", 1, 15, occFat, c.Fat.vLiq, "Valor Líquido da Fatura");
    g.wGrupo("/fat");
  }
  // From 4.00 on the number and due date are passed with 1, without regard to the option that
  // governs fat; vDup is passed with 1 in any version.
  const int16_t occDup = VersaoMinima(4.00) ? 1 : 0;
  for (const auto &d : c.Dup) {
    g.wGrupo("dup", "Y07");
    Campo(g, K::tcStr, "Y08", "nDup", 1, 60, occDup, d->nDup, "Número da duplicata");
    Campo(g, K::tcDat, "Y09", "dVenc", 10, 10, occDup, d->dVenc, "Data de vencimento");
    Campo(g, K::tcDe2, "Y10", "vDup", 1, 15, 1, d->vDup, "Valor da duplicata");
    g.wGrupo("/dup");
  }
  AlertaOcorrencias(c.Dup.Count(), 120, "Y07", "dup", "Numero do item");
  g.wGrupo("/cobr");
}

// Two shapes come from one loop. From 4.00 a single pag group surrounds one detPag per payment and
// ends with vTroco; before that, every payment is a pag group of its own. Two payments thus give
// one pag with two detPag, or two pag groups.
void TNFeW::GerarPag() {
  TGerador &g = Gerador;
  const TpagCollection &lista = NFe.pag;
  const bool v400 = VersaoMinima(4.00);
  // Opened ahead of the loop, so under 4.00 an empty payment list still produces a pag group.
  if (v400) g.wGrupo("pag", "YA01");
  for (const auto &p : lista) {
    if (v400) {
      g.wGrupo("detPag", "YA01a");
      Campo(g, K::tcStr, "YA01b", "indPag", 1, 1, 0, IndicadorPagamentoParaTexto(p->indPag),
               "Indicador da forma de pagamento");
    } else {
      g.wGrupo("pag", "YA01");
    }
    Campo(g, K::tcStr, "YA02", "tPag", 2, 2, 1, FormaPagamentoParaTexto(p->tPag), "Forma de Pagamento");
    Campo(g, K::tcStr, "YA02a", "xPag", 2, 60, 0, p->xPag, "Descrição da forma de Pagamento");
    Campo(g, K::tcDe2, "YA03", "vPag", 1, 15, 1, p->vPag, "Valor do Pagamento");
    Campo(g, K::tcDat, "YA03a", "dPag", 10, 10, 0, p->dPag, "Data de pagamento do Documento de Arrecadação");
    // CNPJPag and UFPag go out as a pair: one of them filled brings both fields, each with
    // occurrence 1.
    if (!p->CNPJPag.empty() || !p->UFPag.empty()) {
      Campo(g, K::tcStr, "YA03c", "CNPJPag", 14, 14, 1, p->CNPJPag, "CNPJ Transacional do Pagamento");
      Campo(g, K::tcStr, "YA03d", "UFPag", 2, 2, 1, p->UFPag,
               "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido");
    }
    // tiNaoInformado suppresses the whole card group, including a CNPJ, tBand or cAut that may be
    // filled.
    if (p->tpIntegra != TtpIntegra::tiNaoInformado) {
      g.wGrupo("card", v400 ? "YA04" : "");  // before 4.00 the card shares the YA record
      Campo(g, K::tcStr, "YA04a", "tpIntegra", 1, 1, 1, TpIntegraParaTexto(p->tpIntegra),
               "Tipo de Integração para pagamento");
      if (!v400) g.gtCampo("Card", TpIntegraParaTexto(p->tpIntegra));  // the TXT field of 3.10
      Campo(g, K::tcStr, "YA05", "CNPJ", 14, 14, 0, p->CNPJ, "CNPJ(MF)");
      Campo(g, K::tcStr, "YA06", "tBand", 2, 2, 0, BandeiraCartaoParaTexto(p->tBand), "Bandeira da Operadora de Cartão");
      Campo(g, K::tcStr, "YA07", "cAut", 1, 128, 0, p->cAut, "Número da Autorização");
      Campo(g, K::tcStr, "YA07a", "CNPJReceb", 14, 14, 0, p->CNPJReceb, "CNPJ do beneficiário do pagamento");
      Campo(g, K::tcStr, "YA07b", "idTermPag", 0, 40, 0, p->idTermPag, "Identificador do terminal de pagamento");
      g.wGrupo("/card");
    }
    g.wGrupo(v400 ? "/detPag" : "/pag");
  }
  if (v400) {
    // vTroco belongs to the list object and not to a single payment, hence one field after the
    // loop and before the shared pag group is closed.
    Campo(g, K::tcDe2, "YA09", "vTroco", 1, 15, 0, lista.vTroco, "Valor do Pagamento");
    g.wGrupo("/pag");
  }
  AlertaOcorrencias(lista.Count(), 100, "YA01", "pag", "");
}

void TNFeW::GerarInfIntermed() {
  TGerador &g = Gerador;
  const TinfIntermed &i = NFe.infIntermed;
  if (TrimDFe(i.CNPJ).empty() && TrimDFe(i.idCadIntTran).empty()) return;
  g.wGrupo("infIntermed", "YB01");
  Campo(g, K::tcStr, "YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação");
  Campo(g, K::tcStr, "YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
           "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
  g.wGrupo("/infIntermed");
}

void TNFeW::GerarInfAdic() {
  TGerador &g = Gerador;
  const TInfAdic &a = NFe.InfAdic;
  // Blank texts do not count but list entries do: a single entry in any of the three lists opens
  // the group.
  if (TrimDFe(a.infAdFisco).empty() && TrimDFe(a.infCpl).empty() && a.obsCont.Count() == 0 &&
      a.obsFisco.Count() == 0 && a.procRef.Count() == 0)
    return;
  g.wGrupo("infAdic", "Z01");
  Campo(g, K::tcStr, "Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco, "Informações adicionais de interesse do Fisco");
  Campo(g, K::tcStr, "Z03", "infCpl", 1, 5000, 0, a.infCpl, "Informações complementares de interesse do Contribuinte");

  if (a.obsCont.Count() > 10)
    g.wAlerta("Z04", "obsCont", "Observações de interesse do Contribuite", kMaximoOcorrencias + std::string("10"));
  for (const auto &o : a.obsCont) {
    // The attribute is part of the group name, so its value is escaped here and the closing call
    // names only obsCont. The name goes in as entered; the trimmed copy below serves the checks.
    g.wGrupo("obsCont xCampo=\"" + EscaparXmlDFe(o->xCampo) + "\"", "Z04");
    const std::string campo = TrimDFe(o->xCampo);
    // Counted in characters: twenty letters like "ã" take 40 bytes in UTF-8 and still pass.
    if (Caracteres(campo) > 20)
      g.wAlerta("ZO5", "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
    if (campo.empty()) g.wAlerta("ZO5", "xCampo", "Identificação do Campo", "Nenhum valor informado");
    Campo(g, K::tcStr, "Z06", "xTexto", 1, 60, 1, o->xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsCont");
  }

  if (a.obsFisco.Count() > 10)
    g.wAlerta("Z07", "obsFisco", "Observações de interesse do Fisco", kMaximoOcorrencias + std::string("10"));
  for (const auto &o : a.obsFisco) {
    const std::string campo = TrimDFe(o->xCampo);
    // Here the trimmed name goes into the attribute, whereas obsCont writes it with its outer
    // blanks.
    g.wGrupo("obsFisco xCampo=\"" + EscaparXmlDFe(campo) + "\"", "Z07");
    if (Caracteres(campo) > 20)
      g.wAlerta("ZO8", "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
    if (campo.empty()) g.wAlerta("ZO8", "xCampo", "Identificação do Campo", "Nenhum valor informado");
    Campo(g, K::tcStr, "Z09", "xTexto", 1, 60, 1, o->xTexto, "Conteúdo do Campo");
    g.wGrupo("/obsFisco");
  }

  for (const auto &p : a.procRef) {
    g.wGrupo("procRef", "Z10");
    Campo(g, K::tcStr, "Z11", "nProc", 1, 60, 1, p->nProc, "Identificador do processo ou ato concessório");
    Campo(g, K::tcStr, "Z12", "indProc", 1, 1, 1, IndicadorProcessoParaTexto(p->indProc),
             "Indicador da origem do processo");
    if (p->tpAto != TtpAto::taNenhum)
      Campo(g, K::tcStr, "Z13", "tpAto", 2, 2, 0, TpAtoParaTexto(p->tpAto), "Tipo do Ato Concessório");
    g.wGrupo("/procRef");
  }
  AlertaOcorrencias(a.procRef.Count(), 100, "Z10", "procRef", "");
  g.wGrupo("/infAdic");
}

void TNFeW::GerarExporta() {
  TGerador &g = Gerador;
  const TExporta &e = NFe.exporta;
  const char *descricaoUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
  // The layout decides which pair of fields is read as well as which tags are written: UFembarq
  // and xLocEmbarq before 3.10, UFSaidaPais and xLocExporta from then on. A document that fills
  // only the other pair gets no exporta group.
  if (!VersaoMinima(3.10)) {
    if (TrimDFe(e.UFembarq).empty() && TrimDFe(e.xLocEmbarq).empty()) return;
    g.wGrupo("exporta", "ZA01");
    Campo(g, K::tcStr, "ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, descricaoUF);
    if (!ConferirSiglaUF(e.UFembarq)) g.wAlerta("ZA02", "UFEmbarq", descricaoUF, kInvalido);
    Campo(g, K::tcStr, "ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq, "Local onde ocorrerá o embarque dos produtos");
  } else {
    if (TrimDFe(e.UFSaidaPais).empty() && TrimDFe(e.xLocExporta).empty()) return;
    g.wGrupo("exporta", "ZA01");
    Campo(g, K::tcStr, "ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, descricaoUF);
    if (!ConferirSiglaUF(e.UFSaidaPais)) g.wAlerta("ZA02", "UFSaidaPais", descricaoUF, kInvalido);
    Campo(g, K::tcStr, "ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta, "Local onde ocorrerá o embarque dos produtos");
    Campo(g, K::tcStr, "ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
  }
  g.wGrupo("/exporta");
}

void TNFeW::GerarCompra() {
  TGerador &g = Gerador;
  const TCompra &c = NFe.compra;
  if (TrimDFe(c.xNEmp).empty() && TrimDFe(c.xPed).empty() && TrimDFe(c.xCont).empty()) return;
  g.wGrupo("compra", "ZB01");
  Campo(g, K::tcStr, "ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
  Campo(g, K::tcStr, "ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
  Campo(g, K::tcStr, "ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
  g.wGrupo("/compra");
}

void TNFeW::GerarCana() {
  TGerador &g = Gerador;
  const Tcana &c = NFe.cana;
  // A season, a reference month, a daily delivery or a deduction opens the group. The totals are
  // not tested, so amounts alone leave it out.
  if (TrimDFe(c.safra).empty() && TrimDFe(c.ref).empty() && c.fordia.Count() == 0 && c.deduc.Count() == 0) return;
  g.wGrupo("cana", "ZC01");
  Campo(g, K::tcStr, "ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
  Campo(g, K::tcStr, "ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
  if (c.fordia.Count() > 31)
    g.wAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", kMaximoOcorrencias + std::string("31"));
  for (const auto &f : c.fordia) {
    // The day is an attribute built from a number, so it needs no escaping. Day 5 opens as forDia
    // dia="5" and closes as /forDia.
    g.wGrupo("forDia dia=\"" + std::to_string(f->dia) + "\"", "ZC04");
    Campo(g, K::tcDe10, "ZC06", "qtde", 11, 21, 1, f->qtde, "Quantidade");
    g.wGrupo("/forDia");
  }
  // The totals are taken from the document as they stand, not summed from the forDia entries, so
  // whoever fills NFe has to keep them consistent. Their place is between deliveries and
  // deductions.
  Campo(g, K::tcDe10, "ZC07", "qTotMes", 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
  Campo(g, K::tcDe10, "ZC08", "qTotAnt", 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
  Campo(g, K::tcDe10, "ZC09", "qTotGer", 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
  if (c.deduc.Count() > 10)
    g.wAlerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", kMaximoOcorrencias + std::string("10"));
  for (const auto &d : c.deduc) {
    g.wGrupo("deduc", "ZC10");
    Campo(g, K::tcStr, "ZC11", "xDed", 1, 60, 1, d->xDed, "Descrição da Dedução");
    Campo(g, K::tcDe2, "ZC12", "vDed", 1, 15, 1, d->vDed, "Valor da Dedução");
    g.wGrupo("/deduc");
  }
  // As with the quantities, nothing is computed here: vLiqFor is not derived from vFor and
  // vTotDed.
  Campo(g, K::tcDe2, "ZC13", "vFor", 1, 15, 1, c.vFor, "Valor dos Fornecimentos");
  Campo(g, K::tcDe2, "ZC14", "vTotDed", 1, 15, 1, c.vTotDed, "Valor Total da Dedução");
  Campo(g, K::tcDe2, "ZC15", "vLiqFor", 1, 15, 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
  g.wGrupo("/cana");
}

void TNFeW::GerarInfRespTec() {
  TGerador &g = Gerador;
  const TinfRespTec &r = NFe.infRespTec;
  // The CNPJ alone decides; contact, e-mail and phone without it are not written.
  if (r.CNPJ.empty()) return;
  g.wGrupo("infRespTec", "ZD01");
  g.wCampoCNPJ("#82", r.CNPJ, 1058, true);
  Campo(g, K::tcStr, "#083", "xContato", 2, 60, 1, r.xContato, "Nome da pessoa a ser contatada");
  Campo(g, K::tcStr, "#084", "email", 6, 60, 1, r.email, "Endereço de E-mail");
  Campo(g, K::tcStr, "#085", "fone", 7, 12, 1, r.fone, "Telefone");
  // The identifier and the token go together: if either one is missing, both idCSRT and hashCSRT
  // are left out while the contact data stay.
  if (IdCSRT != 0 && !CSRT.empty()) {
    Campo(g, K::tcInt, "#086", "idCSRT", 2, 2, 1, IdCSRT,
             "Identificador do código de segurança do responsável técnico");
    // The hash covers the token followed directly by FChaveNFe, in that order and with no
    // separator. FChaveNFe must therefore be set before this method runs, or the digest would not
    // belong to the document. Both width limits are 28 because a SHA-1 digest always encodes to
    // that length.
    Campo(g, K::tcStr, "#087", "hashCSRT", 28, 28, 1, HashSHA1Base64(CSRT + FChaveNFe),
             "Hash do token do código de segurança do responsável técnico");
  }
  g.wGrupo("/infRespTec");
}
