// ZIZUzIVeDANFEClass: the A4 DANFE options and the texts of an item's details and of the additional-data box.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "danfe/dfe_report.h"

// A set of the members of an enumeration of at most 64 values.
template <class E>
class TConjunto {
 public:
  // Starts as the empty set, for which Has is false for every member.
  TConjunto() = default;
  TConjunto(std::initializer_list<E> membros) {
    // Members are merged by OR, so neither their order nor a repetition matters.
    for (auto m : membros) Incluir(m);
  }
  // The enumerator value is the bit position, so it must stay below 64; a larger shift is
  // undefined.
  bool Has(E m) const { return (bits_ >> static_cast<unsigned>(m)) & 1u; }
  // The 64-bit one is required: shifting a plain int would fail for members from 31 upwards.
  void Incluir(E m) { bits_ |= uint64_t{1} << static_cast<unsigned>(m); }
  bool Vazio() const { return bits_ == 0; }
  // Every member up to and including `ultimo`.
  static TConjunto Ate(E ultimo) {
    TConjunto c;
    // Counts from 0, so the enumeration must be numbered from 0 without gaps. Ate(dm_vPMC) sets
    // bits 0 to 4, the value 31.
    for (unsigned i = 0; i <= static_cast<unsigned>(ultimo); ++i) c.Incluir(static_cast<E>(i));
    return c;
  }

 private:
  // Bit i stands for the enumerator whose value is i.
  uint64_t bits_ = 0;
};

// TImprimirUnidQtdeValor, TpcnImprimeDescAcrescItem, TPosRecibo, TPosReciboLayout, TpcnPercentualTributos and
// TpcnInformacoesDePagamento come with the document model.
enum class TDetVeiculo : uint8_t {
  // The position here fixes only the bit used in the set; the printing order comes from the table
  // in ManterVeiculos, which needs an entry for any member added here.
  dv_tpOp, dv_chassi, dv_cCor, dv_xCor, dv_pot, dv_cilin, dv_pesoL, dv_pesoB, dv_nSerie, dv_tpComb, dv_nMotor,
  dv_CMT, dv_dist, dv_anoMod, dv_anoFab, dv_tpPint, dv_tpVeic, dv_espVeic, dv_VIN, dv_condVeic, dv_cMod,
  dv_cCorDENATRAN, dv_lota, dv_tpRest
};
// The default set runs up to dm_vPMC, so a member appended after it stays off until that default
// is extended.
enum class TDetMedicamento : uint8_t { dm_nLote, dm_qLote, dm_dFab, dm_dVal, dm_vPMC };
enum class TDetArmamento : uint8_t { da_tpArma, da_nSerie, da_nCano, da_descr };
enum class TDetCombustivel : uint8_t {
  dc_cProdANP, dc_CODIF, dc_qTemp, dc_UFCons, dc_CIDE, dc_qBCProd, dc_vAliqProd, dc_vCIDE
};
// Clearing this whole set is the way to suppress the traceability block.
enum class TDetRastro : uint8_t { dr_nLote, dr_qLote, dr_dFab, dr_dVal, dr_cAgreg };
using TDetVeiculos = TConjunto<TDetVeiculo>;
using TDetMedicamentos = TConjunto<TDetMedicamento>;
using TDetArmamentos = TConjunto<TDetArmamento>;
using TDetCombustiveis = TConjunto<TDetCombustivel>;
using TDetRastros = TConjunto<TDetRastro>;

class ZIZUzIVeDANFEClass : public TVUDiDFeDANFeReport {
 public:
  ZIZUzIVeDANFEClass();

  std::string ClassName() const override { return "ZIZUzIVeDANFEClass"; }

  TImprimirUnidQtdeValor ImprimeValor = TImprimirUnidQtdeValor::iuComercial;
  // Makes ManterVDesc return a percentage instead of the amount.
  bool ImprimeDescPorPercentual = false;
  // Turns off all product-specific blocks at once, whatever the Det sets below contain.
  bool ImprimeDetalhamentoEspecifico = true;
  // Read by ManterColunaDesconto; idaiComValor keeps the column only for a positive value.
  TpcnImprimeDescAcrescItem ImprimeDescAcrescItem = TpcnImprimeDescAcrescItem::idaiSempre;
  TPosRecibo PosCanhoto = TPosRecibo::prCabecalho;
  TPosReciboLayout PosCanhotoLayout = TPosReciboLayout::prlPadrao;
  bool ExibeResumoCanhoto = true;
  std::string TextoResumoCanhoto;
  bool ExibeCampoFatura = true;
  bool ExibeDadosISSQN = false;
  bool ExibeDadosDocReferenciados = true;
  bool ExibeDadosInscricaoSuframa = true;
  // Unlike the four sets below, which start full, this one starts with a selection, as a vehicle
  // has 24 possible fields.
  TDetVeiculos DetVeiculos{TDetVeiculo::dv_chassi, TDetVeiculo::dv_xCor,  TDetVeiculo::dv_nSerie,
                           TDetVeiculo::dv_tpComb, TDetVeiculo::dv_nMotor, TDetVeiculo::dv_anoMod,
                           TDetVeiculo::dv_anoFab};
  TDetMedicamentos DetMedicamentos = TDetMedicamentos::Ate(TDetMedicamento::dm_vPMC);
  TDetArmamentos DetArmamentos = TDetArmamentos::Ate(TDetArmamento::da_descr);
  TDetCombustiveis DetCombustiveis = TDetCombustiveis::Ate(TDetCombustivel::dc_vCIDE);
  TDetRastros DetRastros = TDetRastros::Ate(TDetRastro::dr_cAgreg);
  TpcnPercentualTributos TributosPercentual() const { return FTributosPercentual; }
  // Any value but ptPersonalizado also zeroes the personalised percentage.
  void SetTributosPercentual(TpcnPercentualTributos AValue);
  double TributosPercentualPersonalizado() const { return FTributosPercentualPersonalizado; }
  // Stored only while TributosPercentual is ptPersonalizado, else 0.
  void SetTributosPercentualPersonalizado(double AValue);
  bool ExpandirDadosAdicionaisAuto = false;
  // With this default the payments stay out of the additional-data box; ManterPagamentos needs
  // eipAdicionais.
  TpcnInformacoesDePagamento ExibeCampoDePagamento = TpcnInformacoesDePagamento::eipNunca;
  bool Etiqueta = false;
  bool FormatarNumeroDocumento = true;
  bool ExibeCampoDuplicata = true;

  // Joins the base class text with the virtual methods below, so a derived class can replace one
  // block without rewriting the rest.
  std::string ManterinfAdProd(const TNFe &aNFE, int inItem) override;
  virtual std::string ManterVeiculos(const TNFe &aNFE, int inItem);
  virtual std::string ManterMedicamentos(const TNFe &aNFE, int inItem);
  virtual std::string ManterArma(const TNFe &aNFE, int inItem);
  virtual std::string ManterCombustivel(const TNFe &aNFE, int inItem);
  virtual std::string ManterRastro(const TNFe &aNFE, int inItem);
  // Returns an amount or a percentage depending on ImprimeDescPorPercentual.
  virtual double ManterVDesc(Currency dvDesc, double dVUnCom, double dQCom);
  virtual std::string ManterDocreferenciados(const TNFe &aNFE);
  virtual std::string ManterContingencia(const TNFe &aNFE);
  virtual double ManterVTribPerc(double dVTotTrib, double dVProd, double dVNF);
  virtual std::string ManterValAprox(const TNFe &aNFE, int inItem);

  bool ManterColunaDesconto(double Value) const;
  std::string ManterProtocolo(const TNFe &aNFE);
  std::string ManterSuframa(const TNFe &aNFE);
  std::string ManterPagamentos(const TNFe &aNFE);
  // Returns the whole box as one text with CRLF line breaks.
  std::string ManterInformacoesDadosAdicionais(const TNFe &aNFE);

 private:
  TpcnPercentualTributos FTributosPercentual = TpcnPercentualTributos::ptValorProdutos;
  // Nonzero only while the mode is ptPersonalizado; both setters keep this rule, so neither field
  // should be written directly.
  double FTributosPercentualPersonalizado = 0;
};
