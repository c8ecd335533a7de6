// TNFeW ICMS of an item: dispatch by CST, CSOSN and the single-phase fuel codes, and the shared field blocks.
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"
#include "nfe/model/nfe_writer_campo.h"

namespace {

using K = TpcnTipoCampo;
using enum TpcnCSTIcms;

// Writes the ICMS group of one item. GerarICMS opens the group and hands the single-phase codes
// 02, 15, 53 and 61 to GerarICMSMonofasico, an issuer under Simples Nacional or MEI to
// GerarICMSSN, and writes the remaining CSTs itself. All three build a BlocosICMS over the shared
// generator and the item's ICMS data; its methods write blocks of fields at once, so the order of
// the calls is the order of the tags. FVersao, FUsar_tcDe4 and FormatoValor4ou2 must be set
// before. No tax is calculated: amounts go out as stored, and where Positivo guards a block, zero
// or negative values count as not informed.
bool Positivo(Currency v) { return v > Currency(); }

// The suffix of the ICMS variant group of a CST ("ICMS" + suffix).
std::string SufixoGrupoICMS(TpcnCSTIcms cst, bool v400) {
  // The name of the group is not always the CST: several codes share a group, and two depend on
  // more than the code.
  switch (cst) {
    case cst00: return "00";
    case cst10: return "10";
    case cst20: return "20";
    case cst30: return "30";
    // The three codes share the group ICMS40; the CST field written by H tells them apart.
    case cst40: case cst41: case cst50: return "40";
    case cst51: return "51";
    case cst60: return "60";
    case cst70: return "70";
    case cst80: return "80";
    case cst81: return "81";
    case cst90: return "90";
    case cstPart10: case cstPart90: return "Part";
    case cstRep41: return "ST";
    // The group of the passed-on ST with CST 60 is ICMSST from 4.00 and ICMS60 before.
    case cstRep60: return v400 ? "ST" : "60";
    case cst02: return "02";
    case cst15: return "15";
    case cst53: return "53";
    case cst61: return "61";
    default: return "";
  }
}

// The field blocks that the ICMS groups are built from.
struct BlocosICMS {
  // Both references point to data owned elsewhere, so a block must not outlive the method that
  // builds it. The members are filled by position, which makes their order here part of every
  // construction below.
  TGerador &g;
  const TICMS &icms;
  K taxa;          // the rate kind: four places from 3.10, two before
  int16_t maxTaxa;  // 7 or 5
  bool v400;
  // Forces the retained ST fields: it opens their block even when all amounts are zero and makes
  // vICMSSubstituto required.
  bool f938;
  // Forces the effective-rate block in EFET even when its four values are zero.
  bool f906;

  // The number of decimals follows the layout: 18 goes out as 18.0000 with the four-place kind and
  // as 18.00 with the two-place one.
  void Taxa(const char *id, const char *tag, Currency v, int16_t occ, const char *descricao) {
    Campo(g, taxa, id, tag, 1, maxTaxa, occ, v, descricao);
  }
  void Valor(const char *id, const char *tag, Currency v, int16_t occ, const char *descricao) {
    Campo(g, K::tcDe2, id, tag, 1, 15, occ, v, descricao);
  }
  // Must come first in each CST group, right after it is opened. The CSOSN groups do not use it,
  // because they identify themselves by another field and may omit the origin.
  void H() {
    Campo(g, K::tcStr, "N11", "orig", 1, 1, 1, OrigemMercadoriaParaTexto(icms.orig), "Origem da mercadoria");
    Campo(g, K::tcStr, "N12", "CST", 2, 2, 1, CSTIcmsParaTexto(icms.CST), "Código da situação tributária");
  }
  void ModBC(int16_t occ = 1) {
    Campo(g, K::tcStr, "N13", "modBC", 1, 1, occ, DeterminacaoBaseIcmsParaTexto(icms.modBC),
             "Modalidade de determinação da BC do ICMS");
  }
  // Has no default occurrence, since each CST must choose: 20, 51 and 70 require the reduction, 90
  // leaves it optional.
  void PRedBC(int16_t occ) { Taxa("N14", "pRedBC", icms.pRedBC, occ, "Percentual da Redução de BC"); }
  void VBC(int16_t occ = 1) { Valor("N15", "vBC", icms.vBC, occ, "Valor da BC do ICMS"); }
  void PICMS(int16_t occ = 1) { Taxa("N16", "pICMS", icms.pICMS, occ, "Alíquota do imposto"); }
  void VICMS(int16_t occ = 1) { Valor("N17", "vICMS", icms.vICMS, occ, "Valor do ICMS"); }

  // One positive value among the three is enough to ask for all of them. With occ 1 a rate of 2
  // and a base of zero still bring out the base; with occ 0 the fields are optional one by one.
  // The IDs are parameters because CST 70 numbers the same tags differently.
  void FCP(int16_t occ = 1, const char *idBase = "N17a", const char *idTaxa = "N17b", const char *idValor = "N17c") {
    if (!v400 || !(Positivo(icms.vBCFCP) || Positivo(icms.pFCP) || Positivo(icms.vFCP))) return;
    Valor(idBase, "vBCFCP", icms.vBCFCP, occ, "Valor da Base de Cálculo do FCP");
    Taxa(idTaxa, "pFCP", icms.pFCP, occ, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    Valor(idValor, "vFCP", icms.vFCP, occ, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
  }
  // The mode, base, rate and value of the ST are required, so the caller decides whether there is
  // an ST at all. The margin and the reduction are optional.
  void ST(bool mvaDuasCasas = false) {
    Campo(g, K::tcStr, "N18", "modBCST", 1, 1, 1, DeterminacaoBaseIcmsSTParaTexto(icms.modBCST),
             "Modalidade de determinação da BC do ICMS ST");
    // Two places for the margin whatever the layout; among the callers only CST 90 and its shared
    // variant ask for this.
    if (mvaDuasCasas)
      Campo(g, K::tcDe2, "N19", "pMVAST", 1, 5, 0, icms.pMVAST, "Percentual da margem de valor Adicionado do ICMS ST");
    else
      Taxa("N19", "pMVAST", icms.pMVAST, 0, "Percentual da margem de valor Adicionado do ICMS ST");
    Taxa("N20", "pRedBCST", icms.pRedBCST, 0, "Percentual da Redução de BC do ICMS ST");
    Valor("N21", "vBCST", icms.vBCST, 1, "Valor da BC do ICMS ST");
    Taxa("N22", "pICMSST", icms.pICMSST, 1, "Alíquota do imposto do ICMS ST");
    Valor("N23", "vICMSST", icms.vICMSST, 1, "Valor do ICMS Substituição Tributaria");
  }
  // Follows the rule of FCP for the ST amounts: nothing below 4.00, and any one positive value
  // opens the block.
  void FCPST(int16_t occ = 1) {
    if (!v400 || !(Positivo(icms.vBCFCPST) || Positivo(icms.pFCPST) || Positivo(icms.vFCPST))) return;
    Valor("N23a", "vBCFCPST", icms.vBCFCPST, occ, "Valor da Base de Cálculo do FCP por Substituição Tributária");
    Taxa("N23b", "pFCPST", icms.pFCPST, occ, "Percentual do FCP retido por Substituição Tributária");
    Valor("N23d", "vFCPST", icms.vFCPST, occ, "Valor do FCP retido por Substituição Tributária");
  }
  // The value alone decides; a reason without a positive value is not written. The caller passes
  // the result of its own version test, because the layout that introduced the relief differs
  // between groups.
  void DESON(bool versaoAtende, const char *id1 = "N27a", const char *id2 = "N28", const char *id3 = "N28b") {
    if (!versaoAtende || !Positivo(icms.vICMSDeson)) return;
    Valor(id1, "vICMSDeson", icms.vICMSDeson, 1, "Valor do ICMS Desoneração");
    Campo(g, K::tcStr, id2, "motDesICMS", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(icms.motDesICMS),
             "Motivo da desoneração do ICMS");
    // The deduction indicator belongs to 4.00 only, even where the two fields above were already
    // allowed earlier.
    if (v400) Campo(g, K::tcStr, id3, "indDeduzDeson", 1, 1, 0, IndicadorExParaTexto(icms.indDeduzDeson), "");
  }
  void STDESON() {
    if (!v400 || !Positivo(icms.vICMSSTDeson)) return;
    Valor("N33a", "vICMSSTDeson", icms.vICMSSTDeson, 1, "Valor do ICMS- ST desonerado");
    Campo(g, K::tcStr, "N33b", "motDesICMSST", 1, 2, 1, MotivoDesoneracaoICMSParaTexto(icms.motDesICMSST),
             "Motivo da desoneração do ICMS- ST");
  }
  // Any of the four retained amounts opens the block, and f938 opens it with all of them at zero.
  bool CondicaoRET() const {
    return Positivo(icms.vBCSTRet) || Positivo(icms.pST) || Positivo(icms.vICMSSubstituto) ||
           Positivo(icms.vICMSSTRet) || f938;
  }
  bool CondicaoFCPSTRET() const {
    return Positivo(icms.vBCFCPSTRet) || Positivo(icms.pFCPSTRet) || Positivo(icms.vFCPSTRet);
  }
  // Does not look at the layout, so a caller that needs 4.00 must test it first. Once open, all
  // four fields are required: with only pICMSEfet filled, the other three are asked for too.
  void EFET() {
    if (!(Positivo(icms.pRedBCEfet) || Positivo(icms.vBCEfet) || Positivo(icms.pICMSEfet) ||
          Positivo(icms.vICMSEfet) || f906))
      return;
    Taxa("N34", "pRedBCEfet", icms.pRedBCEfet, 1, "Percentual de redução da base de cálculo efetiva");
    Valor("N35", "vBCEfet", icms.vBCEfet, 1, "Valor da base de cálculo efetiva");
    Taxa("N36", "pICMSEfet", icms.pICMSEfet, 1, "Alíquota do ICMS efetiva");
    Valor("N37", "vICMSEfet", icms.vICMSEfet, 1, "Valor do ICMS efetivo");
  }
  // The UF or the percentage is enough to write both. The percentage goes before the UF although
  // its ID is the higher one.
  void PART() {
    if (icms.UFST.empty() && icms.pBCOp.IsZero()) return;
    Taxa("N25", "pBCOp", icms.pBCOp, 1, "Percentual da BC operação própria");
    Campo(g, K::tcStr, "N24", "UFST", 2, 2, 1, icms.UFST, "UF para qual é devido o ICMS ST");
  }
  void CRED() {
    Taxa("N29", "pCredSN", icms.pCredSN, 1, "Alíquota aplicável de cálculo do crédito (Simples Nacional).");
    Valor("N30", "vCredICMSSN", icms.vCredICMSSN, 1,
          "Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)");
  }
  // Four places in every layout, unlike Taxa, whose decimals depend on the version.
  void Quantidade(const char *id, const char *tag, Currency v, int16_t max, int16_t occ, const char *descricao) {
    Campo(g, K::tcDe4, id, tag, 1, max, occ, v, descricao);
  }
};

}  // namespace

// Index must be a valid position in NFe.Det. The outer group is opened and closed here, also
// around what the two delegated methods write.
void TNFeW::GerarICMS(int Index) {
  const TICMS &icms = NFe.Det[Index].Imposto.ICMS;
  TGerador &g = Gerador;
  g.wGrupo("ICMS", "N01");
  const TpcnCSTIcms cst = icms.CST;
  // Tested before the tax regime, so a fuel item of a Simples Nacional issuer goes this way too
  // and its CSOSN is not consulted.
  if (cst == cst02 || cst == cst15 || cst == cst53 || cst == cst61) {
    GerarICMSMonofasico(Index);
  } else if (NFe.Emit.CRT == TpcnCRT::crtSimplesNacional || NFe.Emit.CRT == TpcnCRT::crtMEI) {
    GerarICMSSN(Index);
  } else {
    const bool v400 = VersaoMinima(4.00);
    const std::string sufixo = SufixoGrupoICMS(cst, v400);
    // The cast is required: brace initialisation does not accept the narrowing from int to int16_t
    // of a value known only at run time.
    BlocosICMS b{g, icms, FormatoValor4ou2, static_cast<int16_t>(FUsar_tcDe4 ? 7 : 5), v400, DeveForcarTag938(),
                 DeveForcarTag906()};
    // The suffix is kept in a variable because the closing tag after the switch must repeat it
    // exactly.
    g.wGrupo("ICMS" + sufixo, "N" + CSTIcmsParaIdCampo(cst));
    b.H();
    switch (cst) {
      case cst00:
        b.ModBC();
        b.VBC();
        b.PICMS();
        b.VICMS();
        // This group has no base field for the FCP, so b.FCP() does not fit: only rate and value
        // are written, and a positive vBCFCP alone opens nothing.
        if (v400 && (Positivo(icms.pFCP) || Positivo(icms.vFCP))) {
          b.Taxa("N17b", "pFCP", icms.pFCP, 1, "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
          b.Valor("N17c", "vFCP", icms.vFCP, 1, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        }
        break;
      case cst10:
      // The shared variant has the same frame as CST 10 but swaps some parts: it adds an optional
      // reduction and the PART fields, and has neither the issuer's own FCP nor the ST relief.
      case cstPart10:
        b.ModBC();
        b.VBC();
        if (cst == cstPart10) Campo(g, K::tcDe2, "N14", "pRedBC", 1, 5, 0, icms.pRedBC, "Percentual da Redução de BC");
        b.PICMS();
        b.VICMS();
        if (cst == cst10) b.FCP();
        b.ST();
        b.FCPST();
        if (cst == cstPart10) b.PART();
        if (cst == cst10) b.STDESON();
        break;
      case cst20:
        b.ModBC();
        b.PRedBC(1);
        b.VBC();
        b.PICMS();
        b.VICMS();
        b.FCP();
        b.DESON(VersaoMinima(3.10));
        break;
      // Only the ST is charged here, so the issuer's own base, rate and value are not part of the
      // group.
      case cst30:
        b.ST();
        b.FCPST();
        b.DESON(VersaoMinima(3.10));
        break;
      case cst40:
      case cst41:
      case cst50:
        // From 3.10 the relieved amount has a field of its own. Before, vICMS carries it and the
        // reason follows only when that value is positive.
        if (VersaoMinima(3.10)) {
          b.DESON(true, "N13a", "N13b", "N13c");
        } else {
          b.Valor("N17", "vICMS", icms.vICMS, 0, "Valor do ICMS");
          if (Positivo(icms.vICMS))
            Campo(g, K::tcStr, "N28", "motDesICMS", 1, 1, 0, MotivoDesoneracaoICMSParaTexto(icms.motDesICMS),
                     "Motivo da desoneração do ICMS");
        }
        break;
      case cst51:
        // The mode is optional in a deferral, and dbiNenhum means that none was chosen.
        if (icms.modBC != TpcnDeterminacaoBaseIcms::dbiNenhum) b.ModBC();
        b.PRedBC(1);
        Campo(g, K::tcStr, "N14a", "cBenefRBC", 8, 10, 0, icms.cBenefRBC,
                 "Código de Benefício Fiscal na UF aplicado ao item quando houver RBC.");
        b.VBC();
        b.PICMS();
        // The stored values should fit together: an operation value of 180.00 with 50 percent
        // deferred gives vICMSDif 90.00 and vICMS 90.00. Nothing here checks or corrects that.
        b.Valor("N16a", "vICMSOp", icms.vICMSOp, 1, "Valor do ICMS");
        b.Taxa("N16b", "pDif", icms.pDif, 1, "Percentual do diferimento");
        b.Valor("N16c", "vICMSDif", icms.vICMSDif, 1, "Valor do ICMS");
        b.VICMS();
        b.FCP();
        // The deferred FCP has a test of its own, so it can appear without the FCP block above,
        // and the reverse.
        if (v400 && (Positivo(icms.pFCPDif) || Positivo(icms.vFCPDif) || Positivo(icms.vFCPEfet))) {
          b.Taxa("N17d", "pFCPDif", icms.pFCPDif, 1,
                 "Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
          b.Valor("N17e", "vFCPDif", icms.vFCPDif, 1,
                  "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido");
          b.Valor("N17f", "vFCPEfet", icms.vFCPEfet, 0,
                  "Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        }
        break;
      case cst60:
        // Layouts below 2.00 know only these two fields for ST charged earlier; the break skips
        // the retained and effective blocks.
        if (!VersaoMinima(2.00)) {
          b.Valor("N21", "vBCST", icms.vBCST, 1, "Valor da BC do ICMS ST");
          b.Valor("N23", "vICMSST", icms.vICMSST, 1, "Valor do ICMS Substituição Tributaria");
          break;
        }
        if (b.CondicaoRET()) {
          b.Valor("N26", "vBCSTRet", icms.vBCSTRet, 1, "Valor da BC do ICMS ST Retido");
          if (v400) {
            b.Taxa("N26a", "pST", icms.pST, 1, "Alíquota suportada pelo Consumidor Final");
            // Optional in this block unless f938 asks for it, while the base, the rate and the
            // retained value are always required once the block is open.
            b.Valor("N26b", "vICMSSubstituto", icms.vICMSSubstituto, b.f938 ? 1 : 0, "Valor do ICMS Substituto");
          }
          b.Valor("N27", "vICMSSTRet", icms.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
        }
        // Independent of the block before it: a retained FCP alone is written without the retained
        // ST fields.
        if (v400 && b.CondicaoFCPSTRET()) {
          b.Valor("N23a", "vBCFCPSTRet", icms.vBCFCPSTRet, 1,
                  "Valor da Base de Cálculo do FCP por Substituição Tributária");
          b.Taxa("N27b", "pFCPSTRet", icms.pFCPSTRet, 1,
                 "Percentual do FCP retido anteriormente por Substituição Tributária");
          b.Valor("N27d", "vFCPSTRet", icms.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
        }
        if (v400) b.EFET();
        break;
      case cst70:
        b.ModBC();
        b.PRedBC(1);
        b.VBC();
        b.PICMS();
        b.VICMS();
        // Same tags as elsewhere; only the field IDs are numbered differently in this group.
        b.FCP(1, "N23a", "N23b", "N23d");
        b.ST();
        b.FCPST();
        b.DESON(VersaoMinima(3.00));
        b.STDESON();
        break;
      case cst90:
      case cstPart90:
        // Every part of CST 90 is optional. With vBC and vICMS at zero and vBCST at 500.00, only
        // the ST fields follow the origin and the CST.
        if (Positivo(icms.vBC) || Positivo(icms.vICMS)) {
          b.ModBC();
          b.VBC();
          // Here the reduction comes after the base, while in 20, 51 and 70 it comes before. The
          // schema fixes the sequence, so these calls cannot be swapped to match.
          b.PRedBC(0);
          b.PICMS();
          b.VICMS();
        }
        if (cst == cst90) b.FCP(0);
        // ST writes required fields, so it is called only when the base, value or rate shows that
        // there is an ST.
        if (Positivo(icms.vBCST) || Positivo(icms.vICMSST) || Positivo(icms.pICMSST)) b.ST(true);
        b.FCPST(0);
        if (cst == cst90) b.DESON(VersaoMinima(3.10));
        if (cst == cstPart90) b.PART();
        if (cst == cst90) b.STDESON();
        break;
      case cstRep41:
      case cstRep60: {
        // The rate borne by the consumer and the substitute's value are optional here, and f938
        // turns both into required fields.
        const int16_t f = b.f938 ? 1 : 0;
        b.Valor("N26", "vBCSTRet", icms.vBCSTRet, 1, "BC do ICMS ST retido");
        if (v400) {
          b.Taxa("N26a", "pST", icms.pST, f, "Alíquota suportada pelo Consumidor Final");
          b.Valor("N26b", "vICMSSubstituto", icms.vICMSSubstituto, f, "Valor do ICMS Substituto");
        }
        b.Valor("N27", "vICMSSTRet", icms.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
        if (b.CondicaoFCPSTRET()) {
          b.Valor("N27a", "vBCFCPSTRet", icms.vBCFCPSTRet, 0, "Valor da Base de Cálculo do FCP");
          b.Taxa("N27b", "pFCPSTRet", icms.pFCPSTRet, 0,
                 "Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
          b.Valor("N27c", "vFCPSTRet", icms.vFCPSTRet, 0, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        }
        // The amounts due to the destination state are always required, also when they are zero.
        b.Valor("N31", "vBCSTDest", icms.vBCSTDest, 1, "BC do ICMS ST da UF de destino");
        b.Valor("N32", "vICMSSTDest", icms.vICMSSTDest, 1, "Valor do ICMS Substituição Tributaria da UF de Destino");
        b.EFET();
        break;
      }
      default:
        break;
    }
    g.wGrupo("/ICMS" + sufixo);
  }
  g.wGrupo("/ICMS");
}

// Called only by GerarICMS, inside the ICMS group that it opened. Both forcing flags are passed as
// false because none of the blocks that read them is used here.
void TNFeW::GerarICMSMonofasico(int Index) {
  const TICMS &icms = NFe.Det[Index].Imposto.ICMS;
  TGerador &g = Gerador;
  BlocosICMS b{g, icms, FormatoValor4ou2, static_cast<int16_t>(FUsar_tcDe4 ? 7 : 5), VersaoMinima(4.00), false,
               false};
  const std::string sufixo = SufixoGrupoICMS(icms.CST, b.v400);
  g.wGrupo("ICMS" + sufixo, "N" + CSTIcmsParaIdCampo(icms.CST));
  b.H();
  switch (icms.CST) {
    // Quantity times rate per unit gives the tax: 1000.0000 units at 1.5000 make 1500.00. All
    // three are written as stored.
    case cst02:
      b.Quantidade("N15", "qBCMono", icms.qBCMono, 15, 1, "Quantidade tributada");
      b.Quantidade("N15", "adRemICMS", icms.adRemICMS, 5, 1, "Alíquota ad rem do imposto");
      b.Valor("N17", "vICMSMono", icms.vICMSMono, 1, "Valor do ICMS próprio");
      break;
    case cst15:
      b.Quantidade("N15", "qBCMono", icms.qBCMono, 15, 1, "Quantidade tributada");
      b.Quantidade("N15", "adRemICMS", icms.adRemICMS, 5, 1, "Alíquota ad rem do imposto");
      b.Valor("N17", "vICMSMono", icms.vICMSMono, 1, "Valor do ICMS próprio");
      b.Quantidade("N15", "qBCMonoReten", icms.qBCMonoReten, 15, 1, "Quantidade tributada sujeita a retenção");
      b.Quantidade("N15", "adRemICMSReten", icms.adRemICMSReten, 5, 1, "Alíquota ad rem do imposto com retenção");
      b.Valor("N17", "vICMSMonoReten", icms.vICMSMonoReten, 1, "Valor do ICMS com retenção");
      // A reduction of the rate needs its reason, so both fields go out together or not at all.
      if (!icms.pRedAdRem.IsZero()) {
        Campo(g, K::tcDe2, "N17", "pRedAdRem", 1, 5, 1, icms.pRedAdRem,
                 "Percentual de redução do valor da alíquota adrem do ICMS");
        Campo(g, K::tcStr, "N33b", "motRedAdRem", 1, 1, 1, MotRedAdRemParaTexto(icms.motRedAdRem),
                 "Motivo da redução do adrem");
      }
      break;
    // In a deferral only the quantity is required; the rate and the amounts are optional, so zero
    // values may stay out.
    case cst53:
      b.Quantidade("N15", "qBCMono", icms.qBCMono, 15, 1, "Quantidade tributada");
      b.Quantidade("N15", "adRemICMS", icms.adRemICMS, 5, 0, "Alíquota ad rem do imposto");
      b.Valor("N17", "vICMSMonoOp", icms.vICMSMonoOp, 0, "Valor do ICMS da operação");
      b.Quantidade("N17", "pDif", icms.pDif, 15, 0, "Percentual do diferimento");
      b.Valor("N17", "vICMSMonoDif", icms.vICMSMonoDif, 0, "Valor do ICMS diferido");
      b.Valor("N17", "vICMSMono", icms.vICMSMono, 0, "Valor do ICMS próprio");
      break;
    // Takes whatever is left of the four codes that GerarICMS sends here. A new code added to that
    // test needs its own case, or it would be written with the fields of 61.
    default:  // cst61
      b.Quantidade("N15", "qBCMonoRet", icms.qBCMonoRet, 15, 1, "Quantidade tributada retida anteriormente");
      b.Quantidade("N15", "adRemICMSRet", icms.adRemICMSRet, 5, 1, "Alíquota ad rem do imposto retido anteriormente");
      b.Valor("N17", "vICMSMonoRet", icms.vICMSMonoRet, 1, "Valor do ICMS retido anteriormente");
      break;
  }
  g.wGrupo("/ICMS" + sufixo);
}

// Chooses the group by CSOSN and ignores the CST. The caller has already sent the single-phase
// fuel codes elsewhere.
void TNFeW::GerarICMSSN(int Index) {
  const TICMS &icms = NFe.Det[Index].Imposto.ICMS;
  TGerador &g = Gerador;
  using enum TpcnCSOSNIcms;
  const bool v400 = VersaoMinima(4.00);
  BlocosICMS b{g, icms, FormatoValor4ou2, static_cast<int16_t>(FUsar_tcDe4 ? 7 : 5), v400, DeveForcarTag938(),
               DeveForcarTag906()};
  const TpcnCSOSNIcms csosn = icms.CSOSN;
  const std::string sufixo = CSOSNIcmsParaGrupo(csosn);
  g.wGrupo("ICMSSN" + sufixo, "N" + CSOSNIcmsParaIdCampo(csosn));
  // These codes may omit the origin; for the others it is required.
  const bool origemOpcional =
      csosn == csosn102 || csosn == csosn103 || csosn == csosn300 || csosn == csosn400 || csosn == csosn900;
  Campo(g, K::tcStr, "N11", "orig", 1, 1, origemOpcional ? 0 : 1, OrigemMercadoriaParaTexto(icms.orig),
           "Origem da mercadoria");
  Campo(g, K::tcStr, "N12a", "CSOSN", 3, 3, 1, CSOSNIcmsParaTexto(csosn),
           "Código de Situação da Operação – Simples Nacional");
  // Codes without a case, such as 102, 103, 300 and 400, end with the origin and the CSOSN as
  // their whole content.
  switch (csosn) {
    case csosn101:
      b.CRED();
      break;
    case csosn201:
      b.ST();
      b.FCPST();
      b.CRED();
      break;
    case csosn202:
    case csosn203:
      b.ST();
      b.FCPST();
      break;
    // Counterpart of CST 60: the retained ST in any layout, then from 4.00 the retained FCP and
    // the effective rate, each block with its own test.
    case csosn500:
      if (b.CondicaoRET()) {
        b.Valor("N26", "vBCSTRet", icms.vBCSTRet, 1, "Valor da BC do ICMS ST Retido");
        if (v400) {
          b.Taxa("N26.1", "pST", icms.pST, 1, "Alíquota suportada pelo Consumidor Final");
          b.Valor("N26b", "vICMSSubstituto", icms.vICMSSubstituto, b.f938 ? 1 : 0, "Valor do ICMS Substituto");
        }
        b.Valor("N27", "vICMSSTRet", icms.vICMSSTRet, 1, "Valor do ICMS Substituição Tributaria Retido");
      }
      if (v400) {
        if (b.CondicaoFCPSTRET()) {
          b.Valor("N27a", "vBCFCPSTRet", icms.vBCFCPSTRet, 1,
                  "Valor da Base de Cálculo do FCP por Substituição Tributária");
          b.Taxa("N27b", "pFCPSTRet", icms.pFCPSTRet, 1,
                 "Percentual do FCP retido anteriormente por Substituição Tributária");
          b.Valor("N27d", "vFCPSTRet", icms.vFCPSTRet, 1, "Valor do FCP retido por Substituição Tributária");
        }
        b.EFET();
      }
      break;
    case csosn900:
      if (Positivo(icms.vBC) || Positivo(icms.vICMS)) {
        b.ModBC();
        b.VBC();
        b.PRedBC(0);
        b.PICMS();
        b.VICMS();
      }
      // Unlike CST 90, a positive ST rate alone does not open the block, and the margin keeps the
      // decimals of the layout.
      if (Positivo(icms.vBCST) || Positivo(icms.vICMSST)) b.ST();
      b.FCPST();
      // The rate decides: a credit value without a positive pCredSN is not written. In 101 and 201
      // the credit is always part of the group.
      if (Positivo(icms.pCredSN)) b.CRED();
      break;
    default:
      break;
  }
  g.wGrupo("/ICMSSN" + sufixo);
}
