// The document printer's settings, PDF folder and name rules, formatters, and the DANFE frame's texts and values.
#include "danfe/dfe_report.h"

#include <cmath>
#include <filesystem>

#include "danfe/danfe_masks.h"
#include "dfe/dfe_text.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_exception.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace fs = std::filesystem;

namespace {

// One value shared by the whole process, created on first use and so independent of the order in
// which static objects are initialised. The report constructor reads it, so SetSistemaPadrao must
// run before a report is created if that report is to start with the new name.
std::string &SistemaPadraoGuardado() {
  static std::string valor = "Projeto VUDi";
  return valor;
}

// An empty folder stays empty; adding the slash would turn "not set" into the root folder.
std::string ComBarra(std::string pasta) {
  if (!pasta.empty() && pasta.back() != '/') pasta.push_back('/');
  return pasta;
}

// Case-insensitive replacement of every occurrence (ASCII letters).
std::string TrocarSemCaixa(const std::string &texto, const std::string &de, const std::string &para) {
  // An empty search text would match at every position without moving forward, and the loop below
  // would not end.
  if (de.empty()) return texto;
  // Matches are found in lowered copies but the pieces are cut from the original, so text outside
  // the matches keeps its case. This relies on ASCII lowering leaving every byte position
  // unchanged. Replacing "x" by "-" in "AxBXc" gives "A-B-c".
  const std::string baixo = MinusculasAsciiDFe(texto), deBaixo = MinusculasAsciiDFe(de);
  std::string r;
  size_t i = 0;
  while (true) {
    size_t p = baixo.find(deBaixo, i);
    if (p == std::string::npos) break;
    r.append(texto, i, p - i).append(para);
    i = p + de.size();
  }
  return r.append(texto, i, std::string::npos);
}

double D(const Currency &c) { return c.ToDouble(); }

}  // namespace

// ---- TVUDiDFeReport ----

TVUDiDFeReport::TVUDiDFeReport() : Sistema(SistemaPadraoGuardado()) {}
TVUDiDFeReport::~TVUDiDFeReport() = default;

const std::string &TVUDiDFeReport::SistemaPadrao() { return SistemaPadraoGuardado(); }
void TVUDiDFeReport::SetSistemaPadrao(const std::string &AValue) { SistemaPadraoGuardado() = AValue; }

// A folder in the value goes to FPathPDF and the rest becomes the file name, with .pdf added only
// when there is no extension: "/tmp/nota" sets the folder "/tmp/" and the name "nota.pdf".
void TVUDiDFeReport::SetNomeDocumento(const std::string &AValue) {
  if (AValue == FNomeDocumento) return;
  const std::string texto = TrimDFe(AValue);
  fs::path p(texto);
  std::string nome = texto;
  if (p.has_parent_path()) {
    FPathPDF = ComBarra(p.parent_path().string());
    nome = p.filename().string();
  }
  // Reached with a blank value or one ending in a slash. The previous name stays, though a folder
  // found above has already been stored.
  if (nome.empty()) return;
  if (!fs::path(nome).has_extension()) nome += ".pdf";
  FNomeDocumento = nome;
}

// A last part with an extension is taken as a file name: "/out/nota.pdf" sets the name and the
// folder "/out/". A trailing slash marks the value as a folder, so "/out/v1.2/" is kept whole.
void TVUDiDFeReport::SetPathPDF(const std::string &AValue) {
  if (AValue == FPathPDF) return;
  std::string texto = TrimDFe(AValue);
  fs::path p(texto);
  if (!texto.empty() && texto.back() != '/' && p.has_extension()) {
    SetNomeDocumento(p.filename().string());
    texto = p.has_parent_path() ? p.parent_path().string() : std::string();
  }
  // A blank value, or a bare file name, leaves the stored folder as it was.
  if (!texto.empty()) FPathPDF = ComBarra(texto);
}

// The stored folder is not changed here: the fallback to "pdf/" beside the program and the
// optional subfolders are worked out again at each call, so the result can change with the loaded
// document or the date.
std::string TVUDiDFeReport::PathPDF() {
  std::string r = TrimDFe(FPathPDF);
  if (r.empty()) r = ComBarra(ProgramDir().string()) + "pdf/";
  if (UsaSeparadorPathPDF) r = ComBarra(ComporCaminhoPDF(r));
  return r;
}

// The general report adds no subfolders; the DANFE report defines its own composition further
// down.
std::string TVUDiDFeReport::ComporCaminhoPDF(const std::string &APath) { return APath; }

// Four decimals give ",0.0000", with thousands grouping. Zero or a negative count gives "0", which
// has neither decimals nor grouping.
std::string MascaraDecimais(int casas) {
  if (casas <= 0) return "0";
  return ",0." + std::string(static_cast<size_t>(casas), '0');
}

std::string FormatarNumeroBR(double valor, const std::string &mascara) {
  return FormatFloat(mascara.empty() ? std::string(",0.00") : mascara, valor);
}

// A whole quantity prints without decimals unless the caller forces them: 5 stays 5, but with
// forcing and two decimal places it prints with two zeros. Fractions go to the configured mask or
// number of places in either case.
std::string TVUDiDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) {
  double inteira;
  const double fracao = std::modf(dValor, &inteira);
  if (!(std::fabs(fracao) > 0) && !dForcarDecimais) return FloatToStrBR(dValor);
  if (CasasDecimais.Formato == TDetFormato::tdetMascara) return FormatarNumeroBR(dValor, CasasDecimais.MaskqCom);
  return FormatFloat(MascaraDecimais(CasasDecimais.qCom()), dValor);
}

// Unlike quantities, unit values have no shortcut for whole numbers, so the configured mask or
// decimal count applies to each value.
std::string TVUDiDFeReport::FormatarValorUnitario(double dValor) {
  if (CasasDecimais.Formato == TDetFormato::tdetMascara) return FormatarNumeroBR(dValor, CasasDecimais.MaskvUnCom);
  return FormatFloat(MascaraDecimais(CasasDecimais.vUnCom()), dValor);
}

std::string TVUDiDFeReport::FormatarAliquota(double dValor) {
  if (CasasDecimais.Formato == TDetFormato::tdetMascara) return FormatarNumeroBR(dValor, CasasDecimais.MaskAliquota);
  return FormatFloat(MascaraDecimais(CasasDecimais.Aliquota()), dValor);
}

// Gathers the print settings into one structure for the layout code. A new setting has to be added
// here as well, or the layouts will not receive it.
TDFeReportConfig TVUDiDFeReport::ConfigRelatorio() const {
  TDFeReportConfig c;
  c.MostraStatus = MostraStatus;
  c.MostraSetup = MostraSetup;
  c.MostraPreview = MostraPreview;
  c.NumCopias = FNumCopias;
  c.Impressora = Impressora;
  c.MargemSuperior = MargemSuperior;
  c.MargemInferior = MargemInferior;
  c.MargemEsquerda = MargemEsquerda;
  c.MargemDireita = MargemDireita;
  c.Logo = Logo;
  c.ExpandeLogoMarcaConfig = ExpandeLogoMarcaConfig;
  return c;
}

// ---- TVUDiDFeDANFeReport ----

TVUDiDFeDANFeReport::TVUDiDFeDANFeReport() = default;
TVUDiDFeDANFeReport::~TVUDiDFeDANFeReport() = default;

// An explicit document wins over the component. With a null pointer the component must be
// assigned, otherwise this throws, and its list must hold at least one document, since the first
// one is taken.
TNFe &TVUDiDFeDANFeReport::DocumentoOuPrimeiro(TNFe *ANFe) {
  if (ANFe) return *ANFe;
  if (!VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
  return VUDiNFe()->NotasFiscais().Items(0).NFe();
}

std::string TVUDiDFeDANFeReport::ComporCaminhoPDF(const std::string &APath) {
  ZIZUzIVe *comp = VUDiNFe();
  // Without a component or a loaded document there is nothing to derive subfolders from, so the
  // base folder is returned unchanged.
  if (!comp || comp->NotasFiscais().Count() == 0) return APath;
  int indice = IndexImpressaoIndividual;
  // For these two report classes the index counts from one, so 1 has to select Items(0).
  if (comp->DANFE() && (comp->DANFE()->ClassName() == "ZIZUzIVeDANFCEFR" ||
                        comp->DANFE()->ClassName() == "ZIZUzIVeDANFEFR"))
    indice -= 1;
  const TNFe &nfe = comp->NotasFiscais().Items(indice).NFe();
  TArquivosConfNFe &arquivos = comp->Configuracoes().Arquivos();
  // The dated part of the path follows the emission date when that option is set, otherwise the
  // current date, so the same document can then land in different folders on different days.
  const DfeDateTime data =
      arquivos.EmissaoPathNFe() ? nfe.Ide.dEmi : DfeDateTime::FromDateTime(DateTime::Now());
  // Model 55 gives NFe and 65 gives NFCe. Model 0, a document not yet filled in, takes the
  // component's model name; any other number leaves the text empty.
  std::string modelo = nfe.Ide.modelo == 55 ? "NFe" : nfe.Ide.modelo == 65 ? "NFCe" : "";
  if (nfe.Ide.modelo == 0) modelo = comp->GetNomeModeloDFe();
  const std::string literal = arquivos.AdicionarLiteral() ? modelo : std::string();
  return arquivos.GetPath(APath, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

std::string TVUDiDFeDANFeReport::CaractereQuebraDeLinha() const {
  if (VUDiNFe()) return VUDiNFe()->Configuracoes().WebServices().QuebradeLinha();
  return "|";
}

std::string TVUDiDFeDANFeReport::SeparadorDetalhamentos() const {
  return QuebraLinhaEmDetalhamentos ? "\r\n" : " - ";
}

// "SEM GTIN" is the standard's filler for a product without a bar code, so it counts as no code
// and the product's own code is used.
std::string TVUDiDFeDANFeReport::ManterCodigo(const std::string &scEAN, const std::string &scProd) {
  const std::string ean = TrimDFe(scEAN);
  if (ImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN") return ean;
  return TrimDFe(scProd);
}

std::string TVUDiDFeDANFeReport::ManterNomeImpresso(const std::string &sXNome, const std::string &sXFant) {
  return ImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

// Units, quantities and unit values put the trade figure on the first line and the taxable one on
// the second. Here the second line depends on the text being present, while the two methods below
// require a value above zero.
std::string TVUDiDFeDANFeReport::ManterUnidades(const std::string &sUCom, const std::string &sUTrib) {
  std::string r = TrimDFe(sUCom);
  if (!TrimDFe(sUTrib).empty()) r += "\r\n" + TrimDFe(sUTrib);
  return r;
}

std::string TVUDiDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) {
  std::string r = FormatarQuantidade(dQCom, true);
  if (dQTrib > 0) r += "\r\n" + FormatarQuantidade(dQTrib, true);
  return r;
}

std::string TVUDiDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) {
  std::string r = FormatarValorUnitario(dVCom);
  if (dVTrib > 0) r += "\r\n" + FormatarValorUnitario(dVTrib);
  return r;
}

std::string TVUDiDFeDANFeReport::ManterInfAdFisco(const TNFe &ANFe) {
  std::string r = ANFe.InfAdic.infAdFisco;
  // One trailing CR LF is removed first so that the break marker is added directly after the text.
  if (r.size() >= 2 && r.compare(r.size() - 2, 2, "\r\n") == 0) r.erase(r.size() - 2);
  const auto &ad = ANFe.InfAdic;
  // The marker is added only when some other additional text exists to follow this one. With
  // marker "|", "ABC" becomes "ABC|", and a text already ending in "|" is left alone.
  if (!r.empty() && (!ad.infCpl.empty() || ad.obsFisco.Count() > 0 || ad.procRef.Count() > 0 ||
                     ad.obsCont.Count() > 0)) {
    const std::string q = CaractereQuebraDeLinha();
    // The length test must come first: with a text shorter than the marker the unsigned
    // subtraction would wrap and compare would throw.
    if (r.size() < q.size() || r.compare(r.size() - q.size(), q.size(), q) != 0) r += q;
  }
  return r;
}

// Fourteen characters mean CNPJ and any other length CPF. The length is taken from the raw text,
// so the number must arrive without punctuation.
std::string TVUDiDFeDANFeReport::TrataDocumento(const std::string &sCNPJCPF) {
  if (sCNPJCPF.empty()) return {};
  return (sCNPJCPF.size() == 14 ? " CNPJ: " : " CPF: ") + FormatarCNPJouCPF(sCNPJCPF);
}

// Returns text only when the option places it in the description and the index is valid. The
// leading separator lets callers append the result directly: with marker "|" and separator " - ",
// "Lote 1|Val 2" becomes " - Lote 1 - Val 2".
std::string TVUDiDFeDANFeReport::ManterinfAdProd(const TNFe &aNFE, int inItem) {
  if (ExibeInforAdicProduto != TinfAdcProd::infDescricao || inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  std::string r = TrocarSemCaixa(TrimDFe(aNFE.Det[inItem].infAdProd), CaractereQuebraDeLinha(),
                                 SeparadorDetalhamentos());
  if (!r.empty()) r = SeparadorDetalhamentos() + r;
  return r;
}

std::string TVUDiDFeDANFeReport::ManterXPedNItemPed(const TNFe &aNFE, int inItem) {
  if (!ImprimeXPedNItemPed || inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  const TProd &p = aNFE.Det[inItem].Prod;
  if (p.xPed.empty() && p.nItemPed.empty()) return {};
  // The leading semicolon stands for the separator and is replaced by it, so order 77 with item 3
  // gives " - N.Pedido = 77  N.Item = 3" when details stay on one line.
  return TrocarTextoDFe(";N.Pedido = " + p.xPed + "  " + "N.Item = " + p.nItemPed, ";", SeparadorDetalhamentos());
}

std::string TVUDiDFeDANFeReport::ManterXProd(const TNFe &aNFE, int inItem) {
  if (inItem < 0 || inItem >= aNFE.Det.Count()) return {};
  return aNFE.Det[inItem].Prod.xProd + ManterinfAdProd(aNFE, inItem) + ManterXPedNItemPed(aNFE, inItem);
}

std::string TVUDiDFeDANFeReport::ManterInfCompl(const TNFe &ANFe) { return ANFe.InfAdic.infCpl; }

std::string TVUDiDFeDANFeReport::ManterInfContr(const TNFe &ANFe) {
  if (!ImprimeInfContr || ANFe.InfAdic.obsCont.Count() == 0) return {};
  const std::string q = CaractereQuebraDeLinha();
  std::string r;
  // Entries are joined by the break marker, and the marker plus a space closes the list so that
  // the text appended next starts on a new line. With marker "|", two entries give "A: 1|B: 2| ".
  // The two methods below end their lists the same way.
  for (const auto &o : ANFe.InfAdic.obsCont) r += (r.empty() ? "" : q) + o->xCampo + ": " + o->xTexto;
  return r + q + " ";
}

std::string TVUDiDFeDANFeReport::ManterObsFisco(const TNFe &ANFe) {
  if (ANFe.InfAdic.obsFisco.Count() == 0) return {};
  const std::string q = CaractereQuebraDeLinha();
  std::string r;
  for (const auto &o : ANFe.InfAdic.obsFisco) r += (r.empty() ? "" : q) + o->xCampo + ": " + o->xTexto;
  return r + q + " ";
}

std::string TVUDiDFeDANFeReport::ManterProcreferenciado(const TNFe &ANFe) {
  if (ANFe.InfAdic.procRef.Count() == 0) return {};
  const std::string q = CaractereQuebraDeLinha();
  std::string r;
  bool primeiro = true;
  for (const auto &p : ANFe.InfAdic.procRef) {
    if (!primeiro) r += q;
    primeiro = false;
    r += "PROCESSO OU ATO CONCESSÓRIO Nº: " + p->nProc + " - ORIGEM: " + IndicadorProcessoParaDescricao(p->indProc);
  }
  return r + q + " ";
}

// With ImprimeTotalLiquido on, a product value of 100 and a discount of 10 print as 90; otherwise
// the discount is ignored.
std::string TVUDiDFeDANFeReport::ManterVprod(double dVProd, double dvDesc) {
  return FormatarNumeroBR(ImprimeTotalLiquido ? dVProd - dvDesc : dVProd);
}

// The two simplified regimes print the CSOSN, except for the four CST values listed, which are
// printed as CST under any regime.
std::string TVUDiDFeDANFeReport::ManterCst(TpcnCRT dCRT, TpcnCSOSNIcms dCSOSN, TpcnCSTIcms dCST) {
  const bool simples = dCRT == TpcnCRT::crtSimplesNacional || dCRT == TpcnCRT::crtMEI;
  if (!simples || dCST == TpcnCSTIcms::cst02 || dCST == TpcnCSTIcms::cst15 || dCST == TpcnCSTIcms::cst53 ||
      dCST == TpcnCSTIcms::cst61)
    return CSTIcmsParaTexto(dCST);
  return CSOSNIcmsParaTexto(dCSOSN);
}

// With the option off the field prints a formatted zero, not a blank.
std::string TVUDiDFeDANFeReport::ManterdvTotTrib(double dvTotTrib) {
  return FormatarNumeroBR(ExibeTotalTributosItem ? dvTotTrib : 0.0);
}

// Exempted ICMS is added to the discount when the option asks for it: 5 of discount and 2 of
// exempted tax give 7. An invalid index gives 0.
double TVUDiDFeDANFeReport::CalcularValorDescontoItem(const TNFe &ANFE, int ANItem) {
  if (ANItem < 0 || ANItem >= ANFE.Det.Count()) return 0;
  const auto &det = ANFE.Det[ANItem];
  double r = D(det.Prod.vDesc);
  if (ExibeICMSDesoneradoComoDesconto) r += D(det.Imposto.ICMS.vICMSDeson);
  return r;
}

// Starts from the gross value and applies just the parts in the flag set. With value 100, discount
// 10, other costs 3, freight 5 and insurance 1, all flags give 100 - 10 + 3 + 6 = 99, and an empty
// set gives 100.
double TVUDiDFeDANFeReport::CalcularValorLiquidoItem(const TNFe &ANFE, int ANItem, TValorLiquidoFlag ATipoCalculo) {
  if (ANItem < 0 || ANItem >= ANFE.Det.Count()) return 0;
  const TProd &p = ANFE.Det[ANItem].Prod;
  double r = D(p.vProd);
  if (ATipoCalculo.Has(TValorLiquido::TVLDesconto)) r -= CalcularValorDescontoItem(ANFE, ANItem);
  if (ATipoCalculo.Has(TValorLiquido::TVLOutros)) r += D(p.vOutro);
  // Freight and insurance go together, whichever of the two is asked for.
  if (ATipoCalculo.Has(TValorLiquido::TVLFrete) || ATipoCalculo.Has(TValorLiquido::TVLSeguros))
    r += D(p.vFrete) + D(p.vSeg);
  return r;
}

// Reads the document's own totals instead of summing the items, but follows the same exempted ICMS
// option as the item version, so both count the same things as discount.
double TVUDiDFeDANFeReport::CalcularValorDescontoTotal(const TNFe &ANFE) {
  double r = D(ANFE.Total.ICMSTot.vDesc);
  if (ExibeICMSDesoneradoComoDesconto) r += D(ANFE.Total.ICMSTot.vICMSDeson);
  return r;
}
