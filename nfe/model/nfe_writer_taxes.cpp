// TNFeW item taxes after ICMS: IPI, II, PIS, PISST, COFINS, COFINSST, ISSQN, ICMSUFDest, impostoDevol and obsItem.
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"
#include "nfe/model/nfe_writer_campo.h"

namespace {

using K = TpcnTipoCampo;
// Alert text for a code that fails its table lookup. The alert follows the written field, so it
// reports the value without holding it back.
const char *const kInvalido = "Conteúdo inválido";

// Strictly above zero, with a default Currency standing for zero, so negative amounts count as not
// filled in.
bool Positivo(Currency v) { return v > Currency(); }

// The texts of one contribution (PIS or COFINS), so both share one routine.
struct Contribuicao {
  // Also the stem of the inner tag ("PIS" + "Aliq" gives PISAliq) and the text by which
  // EscreverContribuicaoST tells the two contributions apart.
  const char *grupo;
  const char *idGrupo;
  // idBase and idTaxa belong to the percentage form, idQtd and idAliq to the quantity form; idCST
  // and idValor serve both. The ST routine builds its own ids instead.
  const char *idCST, *idBase, *idTaxa, *idQtd, *idAliq, *idValor;
  const char *tagTaxa, *tagValor;
  const char *descTaxa, *descValor;
  const char *alerta;
};

// Positional initialisation of fields that share one type: two swapped texts would still compile.
// idValor comes last among the ids although Q09 sorts before Q10 and Q11.
const Contribuicao kPIS{"PIS", "Q01", "Q06", "Q07", "Q08", "Q10", "Q11", "Q09", "pPIS", "vPIS",
                        "Alíquota do PIS (em percentual)", "Valor do PIS",
                        "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>"};
const Contribuicao kCOFINS{"COFINS", "S01", "S06", "S07", "S08", "S09", "S10", "S11", "pCOFINS", "vCOFINS",
                           "Alíquota da COFINS (em percentual)", "Valor do COFINS",
                           "As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                           "<vAliqProd>"};

// Filled by position from GerarPIS and GerarCOFINS; with five Currency fields in a row, a changed
// order would put a rate into a base without a compile error.
struct ValoresContribuicao {
  std::string cst;
  Currency vBC, taxa, valor, qBCProd, vAliqProd;
};

// Writes an outer group and exactly one inner group, chosen by the number in the CST: 1 or 2 gives
// Aliq, 3 gives Qtde, 4 to 9 gives NT with nothing but the CST, and any other number gives Outr.
// The rate's format and maximum width come from the caller and must fit together.
void EscreverContribuicao(TGerador &g, const Contribuicao &c, const ValoresContribuicao &v, bool modelo55, K taxa,
                          int16_t maxTaxa) {
  const Currency zero;
  const bool vazio = v.vBC == zero && v.taxa == zero && v.valor == zero && v.qBCProd == zero && v.vAliqProd == zero;
  const int n = static_cast<int>(DfeValue(v.cst).AsInteger());
  const bool naoTributado = n >= 4 && n <= 9;
  // Only models other than 55 may drop the group. With five zero amounts, CST 1 writes nothing
  // there, while CST 7 still writes its NT group and CST 49 or 99 an Outr group with zeros. Model
  // 55 gets the group even when the amounts are empty.
  if (!modelo55 && vazio && !(naoTributado || n == 49 || n == 99)) return;
  const std::string g0 = c.grupo;
  g.wGrupo(g0, c.idGrupo);
  auto cst = [&] { Campo(g, K::tcStr, c.idCST, "CST", 2, 2, 1, v.cst, "Código da situação tributária"); };
  auto porAliquota = [&] {
    cst();
    Campo(g, K::tcDe2, c.idBase, "vBC", 1, 15, 1, v.vBC, "Valor da BC do ICMS");
    Campo(g, taxa, c.idTaxa, c.tagTaxa, 1, maxTaxa, 1, v.taxa, c.descTaxa);
    Campo(g, K::tcDe2, c.idValor, c.tagValor, 1, 15, 1, v.valor, c.descValor);
  };
  auto porQuantidade = [&] {
    cst();
    Campo(g, K::tcDe4, c.idQtd, "qBCProd", 1, 16, 1, v.qBCProd, "BC da CIDE");
    Campo(g, K::tcDe4, c.idAliq, "vAliqProd", 1, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
    Campo(g, K::tcDe2, c.idValor, c.tagValor, 1, 15, 1, v.valor, c.descValor);
  };
  // Declared outside the branches because the closing tag after them is built from whichever name
  // was chosen.
  std::string interno;
  if (n == 1 || n == 2) {
    interno = g0 + "Aliq";
    // The first letter of idGrupo prefixes the inner id, so "S01" gives "S02". The std::string
    // operand is needed: a char plus a bare literal would be pointer arithmetic.
    g.wGrupo(interno, c.idGrupo[0] + std::string("02"));
    porAliquota();
  } else if (n == 3) {
    interno = g0 + "Qtde";
    g.wGrupo(interno, c.idGrupo[0] + std::string("03"));
    porQuantidade();
  } else if (naoTributado) {
    interno = g0 + "NT";
    g.wGrupo(interno, c.idGrupo[0] + std::string("04"));
    cst();
  } else {
    interno = g0 + "Outr";
    const std::string id = c.idGrupo[0] + std::string("05");
    // One positive amount of a pair is enough, provided the other is not negative: base 0 with
    // rate 1.65 already selects the percentage form.
    const bool porTaxa = Positivo(v.vBC + v.taxa);
    const bool porQtd = Positivo(v.qBCProd + v.vAliqProd);
    if (porTaxa && porQtd) g.wAlerta(id, interno, "Grupo PIS outras operações", c.alerta);
    g.wGrupo(interno, id);
    // Quantity wins when both pairs are filled: base 100, rate 1.65, quantity 10 and unit rate
    // 0.50 raise the alert, then only qBCProd, vAliqProd and the value follow the CST. With
    // neither pair filled, the percentage form is written with zeros.
    if (porQtd) porQuantidade();
    else porAliquota();
  }
  g.wGrupo("/" + interno);
  g.wGrupo("/" + g0);
}

// The value comes after the four other amounts here, not third as in ValoresContribuicao, so an
// initialiser list cannot be copied from one to the other.
struct ValoresST {
  Currency vBC, taxa, qBCProd, vAliqProd, valor;
  std::string indicador;
};

// There is no CST to go by, so the filled amounts alone decide the form. From the contribution
// texts it uses the group name, the rate and value tags, their descriptions and the alert.
void EscreverContribuicaoST(TGerador &g, const Contribuicao &c, const ValoresST &v, bool v400, K taxa,
                            int16_t maxTaxa) {
  const bool pis = std::string(c.grupo) == "PIS";
  const std::string grupo = pis ? "PISST" : "COFINSST";
  const std::string L = pis ? "R" : "T";
  const bool porTaxa = Positivo(v.vBC + v.taxa);
  const bool porQtd = Positivo(v.qBCProd + v.vAliqProd);
  if (!(Positivo(v.vBC) || Positivo(v.taxa) || Positivo(v.qBCProd) || Positivo(v.vAliqProd) || Positivo(v.valor)))
    return;
  if (porTaxa && porQtd)
    g.wAlerta(L + "01", grupo, pis ? "Grupo PIS outras operações" : "Grupo de COFINS Substituição Tributária",
              c.alerta);
  auto indicador = [&] {
    if (v400 && !v.indicador.empty())
      Campo(g, K::tcStr, L + "07", pis ? "indSomaPISST" : "indSomaCOFINSST", 1, 1, 1, v.indicador,
               pis ? "Indica se o valor do PIS ST compõe o valor total da NF-e"
                   : "Indica se o valor da COFINS ST compõe o valor total da NF-e");
  };
  if (porTaxa) {
    g.wGrupo(grupo, L + "01");
    Campo(g, K::tcDe2, L + "02", "vBC", 1, 15, 1, v.vBC, "Valor da BC do ICMS");
    Campo(g, taxa, L + "03", c.tagTaxa, 1, maxTaxa, 1, v.taxa, c.descTaxa);
    Campo(g, K::tcDe2, L + "06", c.tagValor, 1, 15, 1, v.valor, c.descValor);
    indicador();
    g.wGrupo("/" + grupo);
  }
  if (porQtd) {
    g.wGrupo(grupo, L + "01");
    Campo(g, K::tcDe4, L + "04", "qBCProd", 1, 16, 1, v.qBCProd, "BC da CIDE");
    Campo(g, K::tcDe4, L + "05", "vAliqProd", 1, 15, 1, v.vAliqProd, "Valor da alíquota (em reais)");
    Campo(g, K::tcDe2, L + "06", c.tagValor, 1, 15, 1, v.valor, c.descValor);
    indicador();
    g.wGrupo("/" + grupo);
  }
}

}  // namespace

// Writes IPITrib or IPINT after a set of control fields common to both. Index must be a valid
// position in NFe.Det. The item is taken by non-const reference because a blank cEnq is filled in
// on the way.
void TNFeW::GerarIPI(int Index) {
  TGerador &g = Gerador;
  TIPI &ipi = NFe.Det[Index].Imposto.IPI;
  using enum TpcnCstIpi;
  if (NFe.Ide.modelo != 55) return;
  // These four CSTs lead to IPITrib; the others lead to IPINT, and only when
  // GerarTagIPIparaNaoTributado is on.
  const bool tributado = ipi.CST == ipi00 || ipi.CST == ipi49 || ipi.CST == ipi50 || ipi.CST == ipi99;
  if (!tributado && !Opcoes.GerarTagIPIparaNaoTributado()) return;
  // ipi00 with no cEnq and five zero amounts is taken as an item without IPI. The test has to run
  // before the "999" default below, because after it cEnq is no longer empty and the condition
  // could not hold.
  if (ipi.cEnq.empty() && ipi.CST == ipi00 && ipi.vBC.IsZero() && ipi.qUnid.IsZero() && ipi.vUnid.IsZero() &&
      ipi.pIPI.IsZero() && ipi.vIPI.IsZero())
    return;
  g.wGrupo("IPI", "O01");
  if (!VersaoMinima(4.00))
    Campo(g, K::tcStr, "O02", "clEnq", 1, 5, 0, ipi.clEnq, "Classe de enquadramento do IPI para Cigarros e Bebidas");
  Campo(g, K::tcStr, "O03", "CNPJProd", 14, 14, 0, ipi.CNPJProd,
           "CNPJ do produtor da mercadoria, quando diferente do emitente");
  Campo(g, K::tcStr, "O04", "cSelo", 1, 60, 0, ipi.cSelo, "Código do selo");
  Campo(g, K::tcInt, "O05", "qSelo", 1, 12, 0, ipi.qSelo, "Quantidade de selo de controle");
  // The default is stored in NFe itself, so code that reads the item afterwards sees "999" too.
  if (ipi.cEnq.empty()) ipi.cEnq = "999";
  Campo(g, K::tcStr, "O06", "cEnq", 3, 3, 1, ipi.cEnq, "Código de Enquadramento Legal do IPI");
  const std::string cst = CstIpiParaTexto(ipi.CST);
  if (!tributado) {
    g.wGrupo("IPINT", "O08");
    Campo(g, K::tcStr, "O09", "CST", 2, 2, 1, cst, "Código da situação tributária");
    g.wGrupo("/IPINT");
  } else {
    // Quantity 10 with unit value 0.50 selects qUnid and vUnid; a vBC or pIPI that is filled as
    // well then causes the alert but is not written.
    const bool porUnidade = Positivo(ipi.qUnid + ipi.vUnid);
    if (Positivo(ipi.vBC + ipi.pIPI) && porUnidade)
      g.wAlerta("O07", "IPITrib", "IPI Tributável",
                "As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>");
    g.wGrupo("IPITrib", "O07");
    Campo(g, K::tcStr, "O09", "CST", 2, 2, 1, cst, "Código da situação tributária");
    if (porUnidade) {
      Campo(g, K::tcDe4, "O11", "qUnid", 1, 16, 1, ipi.qUnid,
               "Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)");
      Campo(g, K::tcDe4, "O12", "vUnid", 1, 15, 1, ipi.vUnid, "Valor por Unidade Tributável");
    } else {
      Campo(g, K::tcDe2, "O10", "vBC", 1, 15, 1, ipi.vBC, "Valor da BC do ICMS");
      Campo(g, FormatoValor4ou2, "O13", "pIPI", 1, FUsar_tcDe4 ? 7 : 5, 1, ipi.pIPI, "Alíquota do IPI");
    }
    Campo(g, K::tcDe2, "O14", "vIPI", 1, 15, 1, ipi.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    g.wGrupo("/IPITrib");
  }
  g.wGrupo("/IPI");
}

void TNFeW::GerarII(int Index) {
  TGerador &g = Gerador;
  const TDetCollectionItem &det = NFe.Det[Index];
  const TII &ii = det.Imposto.II;
  // A CFOP that begins with 3, such as 3102, forces the group even if the four amounts are zero.
  // With 5102 at least one of them must be positive.
  const bool importacao = !det.Prod.CFOP.empty() && det.Prod.CFOP[0] == '3';
  if (!(Positivo(ii.vBc) || Positivo(ii.vDespAdu) || Positivo(ii.vII) || Positivo(ii.vIOF) || importacao)) return;
  g.wGrupo("II", "P01");
  Campo(g, K::tcDe2, "P02", "vBC", 1, 15, 1, ii.vBc, "Valor da BC do ICMS");
  Campo(g, K::tcDe2, "P03", "vDespAdu", 1, 15, 1, ii.vDespAdu, "Valor das despesas aduaneiras");
  Campo(g, K::tcDe2, "P04", "vII", 1, 15, 1, ii.vII, "Valor do Imposto de Importação");
  Campo(g, K::tcDe2, "P04", "vIOF", 1, 15, 1, ii.vIOF, "Valor do Imposto sobre operações Financeiras");
  g.wGrupo("/II");
}

// The model flag decides whether an item without amounts may be skipped. The braces must follow
// the field order of ValoresContribuicao, with the value ahead of the quantity pair.
void TNFeW::GerarPIS(int Index) {
  const TPIS &p = NFe.Det[Index].Imposto.PIS;
  EscreverContribuicao(Gerador, kPIS, {CstPisParaTexto(p.CST), p.vBC, p.pPIS, p.vPIS, p.qBCProd, p.vAliqProd},
                       NFe.Ide.modelo == 55, FormatoValor4ou2, FUsar_tcDe4 ? 7 : 5);
}

void TNFeW::GerarPISST(int Index) {
  const TPISST &p = NFe.Det[Index].Imposto.PISST;
  EscreverContribuicaoST(Gerador, kPIS, {p.vBc, p.pPis, p.qBCProd, p.vAliqProd, p.vPIS,
                                         IndSomaPISSTParaTexto(p.indSomaPISST)},
                         VersaoMinima(4.00), FormatoValor4ou2, FUsar_tcDe4 ? 7 : 5);
}

void TNFeW::GerarCOFINS(int Index) {
  const TCOFINS &c = NFe.Det[Index].Imposto.COFINS;
  EscreverContribuicao(Gerador, kCOFINS,
                       {CstCofinsParaTexto(c.CST), c.vBC, c.pCOFINS, c.vCOFINS, c.qBCProd, c.vAliqProd},
                       NFe.Ide.modelo == 55, FormatoValor4ou2, FUsar_tcDe4 ? 7 : 5);
}

void TNFeW::GerarCOFINSST(int Index) {
  const TCOFINSST &c = NFe.Det[Index].Imposto.COFINSST;
  EscreverContribuicaoST(Gerador, kCOFINS, {c.vBC, c.pCOFINS, c.qBCProd, c.vAliqProd, c.vCOFINS,
                                            IndSomaCOFINSSTParaTexto(c.indSomaCOFINSST)},
                         VersaoMinima(4.00), FormatoValor4ou2, FUsar_tcDe4 ? 7 : 5);
}

// A positive base, rate or tax, a municipality code or a service code opens the group; a deduction
// or a withheld amount alone does not.
void TNFeW::GerarISSQN(int Index) {
  TGerador &g = Gerador;
  const TISSQN &s = NFe.Det[Index].Imposto.ISSQN;
  if (!(Positivo(s.vBC) || Positivo(s.vAliq) || Positivo(s.vISSQN) || s.cMunFG > 0 || !s.cListServ.empty())) return;
  g.wGrupo("ISSQN", "U01");
  Campo(g, K::tcDe2, "U02", "vBC", 1, 15, 1, s.vBC, "Valor da Base de Cálculo do ISSQN");
  Campo(g, FormatoValor4ou2, "U03", "vAliq", 1, FUsar_tcDe4 ? 7 : 5, 1, s.vAliq, "Alíquota");
  Campo(g, K::tcDe2, "U04", "vISSQN", 1, 15, 1, s.vISSQN, "Valor do Imposto sobre Serviço de Qualquer Natureza");
  Campo(g, K::tcInt, "U05", "cMunFG", 7, 7, 1, s.cMunFG, "Código do Município FG");
  if (!ConferirCodigoMunicipio(s.cMunFG)) g.wAlerta("U05", "cMunFG", "Código do Município FG", kInvalido);
  std::string item = s.cListServ;
  if (VersaoMinima(3.10)) {
    Campo(g, K::tcStr, "U06", "cListServ", 5, 5, 1, s.cListServ, "Lista Prestação de Serviços");
    // Drops the third character for the lookup: "14.01" becomes "1401" and is checked as 1401,
    // while the written field keeps the full text. The size test matters because substr throws
    // when its start lies beyond the end.
    item = s.cListServ.substr(0, 2) + (s.cListServ.size() > 3 ? s.cListServ.substr(3, 2) : "");
  } else {
    Campo(g, K::tcStr, "U06", "cListServ", 3, 4, 1, s.cListServ, "Lista Prestação de Serviços");
  }
  if (Opcoes.ValidarListaServicos() && !s.cListServ.empty() &&
      !ConferirItemListaServico(static_cast<int>(DfeValue(item).AsInteger())))
    g.wAlerta("U06", "cListServ", "Lista Prestação de Serviços", kInvalido);
  // Covers layouts from 2.00 up to but not including 3.00. Id U07 is used again for vDeducao from
  // 3.10, and the two ranges do not overlap.
  if (VersaoMinima(2.00) && !VersaoMinima(3.00))
    Campo(g, K::tcStr, "U07", "cSitTrib", 1, 1, 1, ISSQNcSitTribParaTexto(s.cSitTrib), "Código de Tributação do ISSQN");
  if (VersaoMinima(3.10)) {
    Campo(g, K::tcDe2, "U07", "vDeducao", 1, 15, 0, s.vDeducao, "Valor da Dedução");
    Campo(g, K::tcDe2, "U08", "vOutro", 1, 15, 0, s.vOutro, "Valor Outras Deduções");
    Campo(g, K::tcDe2, "U09", "vDescIncond", 1, 15, 0, s.vDescIncond, "Valor Desconto Incondicionado");
    Campo(g, K::tcDe2, "U10", "vDescCond", 1, 15, 0, s.vDescCond, "Valor Desconto Condicionado");
    Campo(g, K::tcDe2, "U12", "vISSRet", 1, 15, 0, s.vISSRet, "Valor Retenção ISS");
    Campo(g, K::tcStr, "U13", "indISS", 1, 1, 1, IndISSParaTexto(s.indISS), "Indicador da Exigibilidade do ISS");
    Campo(g, K::tcStr, "U14", "cServico", 1, 20, 0, s.cServico, "Código do Serviço");
    Campo(g, K::tcInt, "U15", "cMun", 1, 7, 0, s.cMun, "Código IBGE do município");
    Campo(g, K::tcInt, "U16", "cPais", 1, 4, 0, s.cPais, "Código do País");
    Campo(g, K::tcStr, "U17", "nProcesso", 1, 30, 0, s.nProcesso, "Número do Processo");
    Campo(g, K::tcStr, "U18", "indIncentivo", 1, 1, 1, IndIncentivoParaTexto(s.indIncentivo),
             "Indicador de Incentivo Fiscal");
  }
  g.wGrupo("/ISSQN");
}

// There is no test for empty amounts, so a call writes the group even with zeros; the caller
// decides whether it applies to the item.
void TNFeW::GerarICMSUFDest(int Index) {
  TGerador &g = Gerador;
  const TICMSUFDest &d = NFe.Det[Index].Imposto.ICMSUFDest;
  const int16_t maxTaxa = FUsar_tcDe4 ? 7 : 5;
  g.wGrupo("ICMSUFDest", "NA01");
  Campo(g, K::tcDe2, "NA03", "vBCUFDest", 1, 15, 1, d.vBCUFDest, "Valor da BC do ICMS na UF do destinatário");
  if (VersaoMinima(4.00))
    Campo(g, K::tcDe2, "NA04", "vBCFCPUFDest", 1, 15, 1, d.vBCFCPUFDest, "Valor da BC do ICMS na UF do destinatário");
  Campo(g, FormatoValor4ou2, "NA05", "pFCPUFDest", 1, maxTaxa, 1, d.pFCPUFDest,
           "Alíquota do ICMS realtivo ao Fundo de Combate à Pobreza");
  Campo(g, FormatoValor4ou2, "NA07", "pICMSUFDest", 1, maxTaxa, 1, d.pICMSUFDest,
           "Alíquota interna da UF do destinatário");
  Campo(g, K::tcDe2, "NA09", "pICMSInter", 1, 5, 1, d.pICMSInter, "Alíquota interestadual das UF envolvidas");
  Campo(g, FormatoValor4ou2, "NA11", "pICMSInterPart", 1, maxTaxa, 1, d.pICMSInterPart,
           "Percentual provisório de partilha entre os Estados");
  Campo(g, K::tcDe2, "NA13", "vFCPUFDest", 1, 15, 1, d.vFCPUFDest, "Valor do ICMS realtivo ao Fundo de Combate à Pobreza");
  Campo(g, K::tcDe2, "NA15", "vICMSUFDest", 1, 15, 1, d.vICMSUFDest, "Valor do ICMS de partilha para a UF do destinatário");
  Campo(g, K::tcDe2, "NA17", "vICMSUFRemet", 1, 15, 1, d.vICMSUFRemet, "Valor do ICMS de partilha para a UF do remetente");
  g.wGrupo("/ICMSUFDest");
}

void TNFeW::GerarImpostoDevol(int Index) {
  TGerador &g = Gerador;
  const TDetCollectionItem &det = NFe.Det[Index];
  g.wGrupo("impostoDevol", "U50");
  Campo(g, K::tcDe2, "U51", "pDevol", 1, 5, 1, det.pDevol, "Percentual da Mercadoria Devolvida");
  g.wGrupo("IPI", VersaoMinima(4.00) ? "U60" : "");  // one UA record before 4.00
  Campo(g, K::tcDe2, "U61", "vIPIDevol", 1, 15, 1, det.vIPIDevol, "Valor do IPI Devolvido");
  g.wGrupo("/IPI");
  g.wGrupo("/impostoDevol");
}

void TNFeW::GerarObsItem(int Index) {
  TGerador &g = Gerador;
  const TDetCollectionItem &det = NFe.Det[Index];
  // Both texts must be empty to skip the group, and obs repeats the test for its own entry, so
  // obsItem is opened only when it will have a child. A field name without text does not count.
  if (det.obsCont.xTexto.empty() && det.obsFisco.xTexto.empty()) return;
  g.wGrupo("obsItem", "VA01");
  auto obs = [&](const TobsItem &o, const char *tag, const char *idGrupo, const char *idAlerta, const char *idTexto) {
    if (o.xTexto.empty()) return;
    // The attribute travels inside the group name, so its value is escaped here and the closing
    // call uses the bare tag.
    g.wGrupo(std::string(tag) + " xCampo=\"" + EscaparXmlDFe(o.xCampo) + "\"", idGrupo);
    const std::string campo = TrimDFe(o.xCampo);
    if (campo.size() > 20)
      g.wAlerta(idAlerta, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
    if (campo.empty()) g.wAlerta(idAlerta, "xCampo", "Identificação do Campo", "Nenhum valor informado");
    Campo(g, K::tcStr, idTexto, "xTexto", 1, 60, 1, o.xTexto, "Conteúdo do Campo");
    g.wGrupo(std::string("/") + tag);
  };
  obs(det.obsCont, "obsCont", "VA02", "VA03", "VA04");
  obs(det.obsFisco, "obsFisco", "VA05", "VA06", "VA07");
  g.wGrupo("/obsItem");
}
