// The A4 DANFE texts: vehicle, medicine, weapon, fuel and traceability details, approximate taxes,
// referenced documents, contingency, protocol, SUFRAMA, payments and the additional-data box.
#include "danfe/danfe_class.h"

#include "danfe/danfe_masks.h"
#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "platform/text_format.h"

namespace {

// Both overloads take the mask for `casas` decimals from MascaraDecimais and leave the formatting
// to FormatFloat. Callers pass 3 for lot quantities and pump readings and 4 for fuel quantities
// and CIDE rates; the default of 2 serves money and percentages.
std::string Num(double v, int casas = 2) { return FormatFloat(MascaraDecimais(casas), v); }
std::string Num(const Currency &v, int casas = 2) { return FormatFloat(MascaraDecimais(casas), v); }
std::string Data(const DfeDateTime &d) { return FormatDateTime("dd/mm/yyyy", d.ToDateTime()); }
// Minutes are written nn because mm already stands for the month in the same mask.
std::string DataHora(const DfeDateTime &d) { return FormatDateTime("dd/mm/yyyy hh:nn:ss", d.ToDateTime()); }

// Entries of one kind listed once under their label.
std::string AcrescentarReferencia(bool flag, const std::string &atual, const std::string &rotulo,
                                  const std::string &valor) {
  // Returning `atual` untouched lets the caller chain one call per kind without testing anything
  // itself. The arguments are evaluated before this test, so the formatters that build `valor` run
  // for absent references too.
  if (!flag) return atual;
  std::string r;
  // Three cases: the first entry, a label already in the text, and a new label. Two NFe keys
  // followed by a CTe key give "NFe Ref.:(k1), (k2), CTe Ref.:(k3)".
  if (atual.empty())
    r = rotulo;
  else if (atual.find(rotulo) != std::string::npos)
    r = atual + ", ";
  else
    r = atual + ", " + rotulo;
  return r + "(" + valor + ")";
}

// In a 44-digit access key the model follows the state (2 digits), year and month (4) and CNPJ
// (14), hence offset 20. The size test keeps substr from throwing on an empty or short key, which
// then gets the same NFe label as any model other than 59 and 65.
std::string RotuloDocumentoReferenciado(const std::string &chave) {
  const std::string modelo = chave.size() >= 22 ? chave.substr(20, 2) : std::string();
  if (modelo == "59") return "CFe-SAT Ref.:";
  if (modelo == "65") return "NFCe Ref.:";
  return "NFe Ref.:";
}

}  // namespace

ZIZUzIVeDANFEClass::ZIZUzIVeDANFEClass() = default;

void ZIZUzIVeDANFEClass::SetTributosPercentual(TpcnPercentualTributos AValue) {
  // The mode is stored first and the custom percentage cleared after it, so a stale value cannot
  // come back when ptPersonalizado is chosen again later.
  FTributosPercentual = AValue;
  if (AValue != TpcnPercentualTributos::ptPersonalizado) FTributosPercentualPersonalizado = 0;
}

void ZIZUzIVeDANFEClass::SetTributosPercentualPersonalizado(double AValue) {
  // The order of calls matters: choose ptPersonalizado first, then set the value. Setting 12.5
  // while the mode is ptValorProdutos stores 0, and switching the mode afterwards leaves it at 0.
  FTributosPercentualPersonalizado = FTributosPercentual == TpcnPercentualTributos::ptPersonalizado ? AValue : 0;
}

std::string ZIZUzIVeDANFEClass::ManterinfAdProd(const TNFe &aNFE, int inItem) {
  // The qualified call runs the base class text first; an unqualified one would recurse. Each
  // helper returns an empty string when it has nothing to print, so the parts can simply be
  // concatenated.
  std::string r = TVUDiDFeDANFeReport::ManterinfAdProd(aNFE, inItem) + ManterValAprox(aNFE, inItem);
  // This switch covers only the product-specific blocks; the approximate taxes above depend on
  // ExibeTotalTributosItem instead.
  if (ImprimeDetalhamentoEspecifico)
    r += ManterVeiculos(aNFE, inItem) + ManterMedicamentos(aNFE, inItem) + ManterRastro(aNFE, inItem) +
         ManterArma(aNFE, inItem) + ManterCombustivel(aNFE, inItem);
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterValAprox(const TNFe &aNFE, int inItem) {
  if (!ExibeTotalTributosItem || inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  const TDetCollectionItem &det = aNFE.Det[inItem];
  if (det.Imposto.vTotTrib.ToDouble() == 0) return {};
  std::string r = SeparadorDetalhamentos() + "Val Aprox Tributos: " + Num(det.Imposto.vTotTrib);
  const TProd &p = det.Prod;
  // The percentage is taken over the product value unless the mode is ptValorNF, where freight,
  // other charges, insurance, IPI and ICMS-ST join the base. With taxes of 22, products of 100 and
  // freight of 10, the text shows 22% in the first case and 20% in the second.
  double base = p.vProd.ToDouble();
  if (FTributosPercentual == TpcnPercentualTributos::ptValorNF)
    base = (p.vProd + p.vFrete + p.vOutro + p.vSeg + det.Imposto.IPI.vIPI + det.Imposto.ICMS.vICMSST).ToDouble();
  // A zero base would divide by zero, so the amount is then printed without a percentage.
  if (base != 0) r += " (" + Num(det.Imposto.vTotTrib.ToDouble() * 100 / base) + "%)";
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterVeiculos(const TNFe &aNFE, int inItem) {
  if (inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  const TveicProd &v = aNFE.Det[inItem].Prod.veicProd;
  // The chassis number is what marks an item as a vehicle; without it the rest of veicProd is
  // ignored.
  if (v.chassi.empty()) return {};
  const std::string sep = SeparadorDetalhamentos();
  using D = TDetVeiculo;
  // The table order is the print order, whatever the order in DetVeiculos. All texts are built
  // before the filter below, so every description function runs even for members that are not
  // selected.
  const std::pair<D, std::pair<const char *, std::string>> campos[] = {
      {D::dv_tpOp, {"TIPO DA OPERAÇÃO: ", TipoOperacaoParaDescricao(v.tpOP)}},
      {D::dv_chassi, {"CHASSI: ", v.chassi}},
      {D::dv_cCor, {"CÓDIGO DA COR: ", v.cCor}},
      {D::dv_xCor, {"NOME DA COR: ", v.xCor}},
      {D::dv_pot, {"POTÊNCIA DO MOTOR: ", v.pot}},
      {D::dv_cilin, {"CILINDRADAS: ", v.Cilin}},
      {D::dv_pesoL, {"PESO LÍQUIDO: ", v.pesoL}},
      {D::dv_pesoB, {"PESO BRUTO: ", v.pesoB}},
      {D::dv_nSerie, {"NÚMERO DE SÉRIE: ", v.nSerie}},
      {D::dv_tpComb, {"COMBUSTÍVEL: ", CombustivelVeiculoParaDescricao(v.tpComb)}},
      {D::dv_nMotor, {"NÚMERO DO MOTOR: ", v.nMotor}},
      {D::dv_CMT, {"CAP. MÁX. TRAÇÃO: ", v.CMT}},
      {D::dv_dist, {"DISTÂNCIA ENTRE EIXOS: ", v.dist}},
      {D::dv_anoMod, {"ANO DO MODELO: ", std::to_string(v.anoMod)}},
      {D::dv_anoFab, {"ANO DE FABRICAÇÃO: ", std::to_string(v.anoFab)}},
      {D::dv_tpPint, {"TIPO DE PINTURA: ", v.tpPint}},
      {D::dv_tpVeic, {"TIPO DE VEÍCULO: ", TipoVeiculoParaDescricao(v.tpVeic)}},
      {D::dv_espVeic, {"ESPÉCIE DO VEÍCULO: ", EspecieVeiculoParaDescricao(v.espVeic)}},
      {D::dv_VIN, {"VIN (CHASSI): ", VinVeiculoParaDescricao(v.VIN)}},
      {D::dv_condVeic, {"CONDIÇÃO DO VEÍCULO: ", CondicaoVeiculoParaDescricao(v.condVeic)}},
      {D::dv_cMod, {"CÓDIGO MARCA MODELO: ", v.cMod}},
      {D::dv_cCorDENATRAN, {"CÓDIGO COR DENATRAN: ", CorVeiculoParaDescricao(v.cCorDENATRAN)}},
      {D::dv_lota, {"CAPACIDADE MÁXIMA DE LOTAÇÃO: ", std::to_string(v.lota)}},
      {D::dv_tpRest, {"RESTRIÇÃO: ", RestricaoVeiculoParaDescricao(v.tpRest)}},
  };
  // The block opens with a separator to detach it from the text before it, and each field closes
  // with one. An empty DetVeiculos therefore still yields a single separator for a vehicle.
  std::string r = sep;
  for (const auto &[membro, campo] : campos)
    if (DetVeiculos.Has(membro)) r += campo.first + campo.second + sep;
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterMedicamentos(const TNFe &aNFE, int inItem) {
  if (inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  const auto &meds = aNFE.Det[inItem].Prod.med;
  if (meds.Count() == 0) return {};
  const std::string sep = SeparadorDetalhamentos();
  using D = TDetMedicamento;
  std::string r = sep;
  for (const auto &m : meds) {
    // From layout 4.00 on, batch and dates belong to the traceability group, which ManterRastro
    // prints, so a medicine shows its ANVISA registration here instead. That line does not depend
    // on DetMedicamentos.
    if (aNFE.infNFe.Versao >= 4) {
      r += "Registro ANVISA " + m->cProdANVISA + sep;
    } else {
      if (DetMedicamentos.Has(D::dm_nLote)) r += "LOTE: " + m->nLote + sep;
      if (DetMedicamentos.Has(D::dm_qLote)) r += "QTD: " + Num(m->qLote, 3) + sep;
      if (DetMedicamentos.Has(D::dm_dFab)) r += "FAB: " + Data(m->dFab) + sep;
      if (DetMedicamentos.Has(D::dm_dVal)) r += "VAL: " + Data(m->dVal) + sep;
    }
    // The maximum consumer price stands outside the version test, so both layouts print it when it
    // is selected and above zero.
    if (DetMedicamentos.Has(D::dm_vPMC) && m->vPMC.ToDouble() > 0) r += "PMC: R$" + Num(m->vPMC) + sep;
  }
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterArma(const TNFe &aNFE, int inItem) {
  if (inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  const auto &armas = aNFE.Det[inItem].Prod.arma;
  if (armas.Count() == 0) return {};
  const std::string sep = SeparadorDetalhamentos();
  using D = TDetArmamento;
  std::string r = sep;
  // An item may hold several weapons; their fields follow one another in the same block, parted
  // only by the usual separator.
  for (const auto &a : armas) {
    if (DetArmamentos.Has(D::da_tpArma)) r += "TIPO DE ARMA: " + TipoArmaParaDescricao(a->tpArma) + sep;
    if (DetArmamentos.Has(D::da_nSerie)) r += "No. SÉRIE ARMA: " + a->nSerie + sep;
    if (DetArmamentos.Has(D::da_nCano)) r += "No. SÉRIE CANO: " + a->nCano + sep;
    if (DetArmamentos.Has(D::da_descr)) r += "DESCRIÇÃO ARMA: " + a->descr + sep;
  }
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterCombustivel(const TNFe &aNFE, int inItem) {
  if (inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  const TComb &c = aNFE.Det[inItem].Prod.comb;
  // A positive ANP product code is what marks the item as fuel; zero or less suppresses the whole
  // block, pump readings included.
  if (c.cProdANP <= 0) return {};
  const std::string sep = SeparadorDetalhamentos();
  using D = TDetCombustivel;
  std::string r = sep;
  if (DetCombustiveis.Has(D::dc_cProdANP)) r += "CÓD. PRODUTO ANP: " + std::to_string(c.cProdANP) + sep;
  if (DetCombustiveis.Has(D::dc_CODIF) && !c.CODIF.empty()) r += "AUTORIZAÇÃO/CODIF: " + c.CODIF + sep;
  if (DetCombustiveis.Has(D::dc_qTemp) && c.qTemp.ToDouble() > 0)
    r += "QTD. FATURADA TEMP. AMBIENTE: " + Num(c.qTemp, 4) + sep;
  if (DetCombustiveis.Has(D::dc_UFCons)) r += "UF DE CONSUMO: " + c.UFcons + sep;
  // The quantity base decides whether there is a CIDE group at all; the three options then pick
  // its lines.
  if (c.CIDE.qBCProd.ToDouble() > 0) {
    if (DetCombustiveis.Has(D::dc_qBCProd)) r += "BASE DE CÁLCULO CIDE: " + Num(c.CIDE.qBCProd, 4) + sep;
    if (DetCombustiveis.Has(D::dc_vAliqProd)) r += "ALÍQUOTA CIDE: " + Num(c.CIDE.vAliqProd, 4) + sep;
    if (DetCombustiveis.Has(D::dc_vCIDE)) r += "VALOR CIDE: " + Num(c.CIDE.vCIDE, 2) + sep;
  }
  const Tencerrante &e = c.encerrante;
  // Pump readings are printed whenever a nozzle number is present, with no option in
  // DetCombustiveis to hide them. The pump number is skipped when it is zero, while tank, opening
  // and closing readings always accompany the nozzle.
  if (e.nBico > 0) {
    r += "ENCERRANTE" + sep + "BICO: " + std::to_string(e.nBico) + sep;
    if (e.nBomba > 0) r += "BOMBA: " + std::to_string(e.nBomba) + sep;
    r += "TANQUE: " + std::to_string(e.nTanque) + sep + "NO INÍCIO: " + Num(e.vEncIni, 3) + sep +
         "NO FINAL: " + Num(e.vEncFin, 3) + sep;
  }
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterRastro(const TNFe &aNFE, int inItem) {
  // Testing for an empty option set here means that clearing DetRastros removes the block
  // completely, without the lone separator that the other detail blocks would leave.
  if (DetRastros.Vazio() || inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  const auto &rastros = aNFE.Det[inItem].Prod.rastro;
  if (rastros.Count() == 0) return {};
  const std::string sep = SeparadorDetalhamentos();
  using D = TDetRastro;
  std::string r = sep;
  for (const auto &x : rastros) {
    if (DetRastros.Has(D::dr_nLote)) r += "LOTE: " + x->nLote + sep;
    if (DetRastros.Has(D::dr_qLote)) r += "QTD: " + Num(x->qLote, 3) + sep;
    if (DetRastros.Has(D::dr_dFab)) r += "FAB: " + Data(x->dFab) + sep;
    if (DetRastros.Has(D::dr_dVal)) r += "VAL: " + Data(x->dVal) + sep;
    if (DetRastros.Has(D::dr_cAgreg) && !x->cAgreg.empty()) r += "C.AGREGAÇÃO: " + x->cAgreg + sep;
  }
  return r;
}

double ZIZUzIVeDANFEClass::ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom) {
  // The result changes its unit with the option: a money amount by default, a percentage of the
  // gross value otherwise. A discount of 5 on 4 units at 10 returns 5 or 12.5, so the caller has
  // to format it accordingly.
  if (!ImprimeDescPorPercentual) return dvDesc.ToDouble();
  // All three operands must be positive, which also rules out a division by zero; anything else
  // counts as 0%.
  if (dvDesc.ToDouble() > 0 && dVUnCom > 0 && dQCom > 0) return dvDesc.ToDouble() * 100 / (dVUnCom * dQCom);
  return 0;
}

double ZIZUzIVeDANFEClass::ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF) {
  // Taxes of 30 on products of 200 give 15. A base of zero or less gives 0, and the custom mode
  // ignores all three arguments and returns the stored percentage.
  switch (FTributosPercentual) {
    case TpcnPercentualTributos::ptValorProdutos: return dVProd > 0 ? dVTotTrib * 100 / dVProd : 0;
    case TpcnPercentualTributos::ptValorNF: return dVNF > 0 ? dVTotTrib * 100 / dVNF : 0;
    case TpcnPercentualTributos::ptPersonalizado: return FTributosPercentualPersonalizado;
  }
  return 0;
}

bool ZIZUzIVeDANFEClass::ManterColunaDesconto(double Value) const {
  switch (ImprimeDescAcrescItem) {
    case TpcnImprimeDescAcrescItem::idaiSempre: return true;
    case TpcnImprimeDescAcrescItem::idaiNunca: return false;
    // Only this mode looks at Value, so a column with a zero total disappears.
    case TpcnImprimeDescAcrescItem::idaiComValor: return Value > 0;
  }
  return false;
}

std::string ZIZUzIVeDANFEClass::ManterDocreferenciados(const TNFe &aNFE) {
  if (!ExibeDadosDocReferenciados || aNFE.Ide.NFref.Count() == 0) return {};
  std::string r;
  // Each entry is tested against every kind in turn, and a kind whose key field is empty or zero
  // adds nothing. The accumulated text goes through each call, which is how a repeated label is
  // recognised.
  for (const auto &ref : aNFE.Ide.NFref) {
    r = AcrescentarReferencia(!ref->refNFe.empty(), r, RotuloDocumentoReferenciado(ref->refNFe),
                              AgruparChaveAcesso(ref->refNFe));
    r = AcrescentarReferencia(!ref->refCTe.empty(), r, "CTe Ref.:", AgruparChaveAcesso(ref->refCTe));
    r = AcrescentarReferencia(ref->RefECF.modelo != TpcnECFModRef::ECFModRefVazio, r, "ECF Ref.:",
                              "modelo: " + ECFModRefParaTexto(ref->RefECF.modelo) + " ECF: " + ref->RefECF.nECF +
                                  " COO: " + ref->RefECF.nCOO);
    r = AcrescentarReferencia(!ref->RefNF.CNPJ.empty(), r, "NF Ref.:",
                              "série: " + std::to_string(ref->RefNF.serie) + " número: " +
                                  std::to_string(ref->RefNF.nNF) + " emit: " + FormatarCNPJouCPF(ref->RefNF.CNPJ) +
                                  " modelo: " + std::to_string(ref->RefNF.modelo));
    r = AcrescentarReferencia(ref->RefNFP.nNF > 0, r, "NFP Ref.:",
                              "série: " + std::to_string(ref->RefNFP.serie) + " número: " +
                                  std::to_string(ref->RefNFP.nNF) + " modelo: " + ref->RefNFP.modelo + " emit: " +
                                  FormatarCNPJouCPF(ref->RefNFP.CNPJCPF) + " IE: " + ref->RefNFP.IE +
                                  " UF: " + CodigoIBGEParaSiglaUF(ref->RefNFP.cUF));
  }
  // The closing separator is added only when some reference was printed, so entries without usable
  // fields leave no gap in the box.
  if (!r.empty()) r += SeparadorDetalhamentos();
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterContingencia(const TNFe &aNFE) {
  const std::string q = CaractereQuebraDeLinha();
  switch (aNFE.Ide.tpEmis) {
    case TpcnTipoEmissao::teNormal: return {};
    case TpcnTipoEmissao::teDPEC:
      // A start date that was never filled in has serial 0 and would format as a meaningless date,
      // so a blank is printed; an empty reason is treated likewise.
      return "DANFE IMPRESSO EM CONTINGÊNCIA - DPEC REGULARMENTE RECEBIDA PELA RECEITA FEDERAL DO BRASIL" + q +
             "DATA/HORA INÍCIO: " + (aNFE.Ide.dhCont.Serial == 0 ? std::string(" ") : DataHora(aNFE.Ide.dhCont)) +
             q + "MOTIVO CONTINGÊNCIA: " + (aNFE.Ide.xJust.empty() ? std::string(" ") : aNFE.Ide.xJust) + q;
    // Every other emission type shares this general notice, so a type added to the enumeration
    // gets it without a change here.
    default: return "DANFE EM CONTINGÊNCIA, IMPRESSO EM DECORRÊNCIA DE PROBLEMAS TÉCNICOS" + q;
  }
}

std::string ZIZUzIVeDANFEClass::ManterProtocolo(const TNFe &aNFE) {
  const auto t = aNFE.Ide.tpEmis;
  // The protocol is printed only for these two contingency types, and only once the answer carries
  // status 100, authorised use.
  if ((t == TpcnTipoEmissao::teContingencia || t == TpcnTipoEmissao::teFSDA) && aNFE.procNFe.cStat == 100)
    return "PROTOCOLO DE AUTORIZAÇÃO DE USO: " + aNFE.procNFe.nProt + " " + DataHora(aNFE.procNFe.dhRecbto) +
           CaractereQuebraDeLinha();
  return {};
}

std::string ZIZUzIVeDANFEClass::ManterSuframa(const TNFe &aNFE) {
  if (!aNFE.Dest.ISUF.empty() && ExibeDadosInscricaoSuframa)
    return "INSCRIÇÃO SUFRAMA: " + aNFE.Dest.ISUF + CaractereQuebraDeLinha();
  return {};
}

std::string ZIZUzIVeDANFEClass::ManterPagamentos(const TNFe &aNFE) {
  if (ExibeCampoDePagamento != TpcnInformacoesDePagamento::eipAdicionais || aNFE.pag.Count() == 0) return {};
  const std::string rotulo = "Pagamento(s): (";
  std::string r;
  for (const auto &p : aNFE.pag) {
    const std::string texto = FormaPagamentoParaDescricao(p->tPag, p->xPag) + " R$" + Num(p->vPag);
    // The label is never empty, so an empty result reliably means the first payment. Two payments
    // read "Pagamento(s): (A R$50,00, B R$10,00)", the closing parenthesis coming after the loop.
    if (r.empty())
      r = rotulo + texto;
    else
      r += ", " + texto;
  }
  if (!r.empty()) r += ")" + SeparadorDetalhamentos();
  return r;
}

std::string ZIZUzIVeDANFEClass::ManterInformacoesDadosAdicionais(const TNFe &aNFE) {
  // The concatenation order is the order in the box: protocol first, contingency notice last. Each
  // part ends its own text, so an absent one leaves nothing behind.
  const std::string r = ManterProtocolo(aNFE) + ManterSuframa(aNFE) + ManterPagamentos(aNFE) +
                        ManterDocreferenciados(aNFE) + ManterInfAdFisco(aNFE) + ManterObsFisco(aNFE) +
                        ManterProcreferenciado(aNFE) + ManterInfContr(aNFE) + ManterInfCompl(aNFE) +
                        ManterContingencia(aNFE);
  // Line breaks are converted once, at the end, so that the marker typed inside the taxpayer's
  // free text is turned into a real break together with those added by the methods above.
  return TrocarTextoDFe(r, CaractereQuebraDeLinha(), "\r\n");
}
