// TNFeW items: det with prod and its sub-groups (gCred, DI, detExport, rastro, veicProd, med, arma, comb) and the imposto frame.
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"
#include "nfe/model/nfe_writer_campo.h"

namespace {

using K = TpcnTipoCampo;
// Shared alert text for values that are present but fail a format check. The GTIN checks use the
// more specific messages of MensagemGTIN instead.
const char *const kInvalido = "Conteúdo inválido";
// Both written into the document and compared against it, so the spelling must stay identical in
// the two roles. A bar code field holding exactly this text skips the GTIN check.
const char *const kSemGTIN = "SEM GTIN";

// The validator's message for a GTIN, empty when it is valid.
std::string MensagemGTIN(const std::string &gtin) {
  // Outer spaces are dropped first, so they count neither as non-digits nor towards the length.
  const std::string t = TrimDFe(gtin);
  if (!ConferirSoDigitos(t)) return "GTIN deve conter apenas dígitos";
  // The tests run from coarse to fine and the first failure decides the message. "789" is reported
  // for its length and never reaches the check digit test.
  if (t.size() != 8 && t.size() != 12 && t.size() != 13 && t.size() != 14) return "GTIN com tamanho inválido";
  if (!ConferirGTIN(t)) return "Dígito verificador do GTIN inválido";
  return "";
}

}  // namespace

// Walks the items in list order and writes one det per item: prod first, then imposto, then the
// optional devolution tax, additional information and observations. The helpers take the list
// index and look the item up again in NFe.Det, so the list must not be reordered or resized while
// this loop runs.
void TNFeW::GerarDet() {
  TGerador &g = Gerador;
  for (int i = 0; i < NFe.Det.Count(); ++i) {
    TDetCollectionItem &det = NFe.Det[i];
    // The attribute travels inside the group name, while the closing call passes just "/det". Its
    // value is the nItem stored in the product, not the loop index, so numbering has to be set
    // before writing starts.
    g.wGrupo("det nItem=\"" + std::to_string(det.Prod.nItem) + "\"", "H01");
    GerarProd(i);
    GerarImposto(i);
    // The devolution group exists for a positive percentage; zero leaves it out.
    if (det.pDevol > Currency()) GerarImpostoDevol(i);
    // Returns the generator's level to H01, the id det was opened with, because prod and imposto
    // have used ids of their own. infAdProd belongs directly to det.
    g.IDNivel = "H01";
    // In the Campo calls the three numbers after the tag are minimum length, maximum length and
    // occurrence, where 1 marks a required field and 0 an optional one. Here the text may have 1
    // to 500 characters and may be absent.
    Campo(g, K::tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do Produto");
    GerarObsItem(i);
    g.wGrupo("/det");
  }
  // The count is checked once the loop is over, so a document beyond 990 items is still written in
  // full. The other repeated groups of this writer check their limits in the same way.
  AlertaOcorrencias(NFe.Det.Count(), 990, "H02", "nItem", "Numero do item");
}

// Writes the prod group in layout order, with the sub-groups called at the point where their tags
// belong. Moving a call moves its tags in the output. The layout version decides which tags exist
// and under which id, so a change for one version needs a look at the branches of the others.
void TNFeW::GerarProd(int Index) {
  TGerador &g = Gerador;
  // This reference is not const, unlike the ones in the sub-group methods, because the bar code
  // defaults below are stored back into the document.
  TProd &p = NFe.Det[Index].Prod;
  const bool v400 = VersaoMinima(4.00);
  g.wGrupo("prod", "I01");
  Campo(g, K::tcStr, "I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");

  // From layout 4.00 a blank code, including one made of spaces, becomes "SEM GTIN" in the
  // document itself, so it is still there after writing. In older layouts the value stays empty
  // and the minimum length of 0 covers it.
  if (v400 && TrimDFe(p.cEAN).empty()) p.cEAN = kSemGTIN;
  Campo(g, K::tcStr, "I03", "cEAN", 0, 14, 1, p.cEAN, "Código de Barra do Item");
  // The empty test matters for layouts before 4.00, where no default was filled in. The comparison
  // is exact, so "sem gtin" in lower case goes to the validator and is reported as not numeric.
  if (p.cEAN != kSemGTIN && !p.cEAN.empty())
    if (const std::string m = MensagemGTIN(p.cEAN); !m.empty())
      g.wAlerta("I03", "cEAN", "Código de Barra do Item", m);
  Campo(g, K::tcStr, "I03a", "cBarra", 3, 30, 0, p.cBarra, "Código de Barras próprio ou de terceiros");

  // In the test environment the first item of a model 65 document (NFC-e) carries a fixed notice
  // instead of its description. The choice depends on nItem being 1, not on the list position, and
  // p.xProd itself is left unchanged.
  const bool homologacaoNFCe = NFe.Ide.modelo == 65 && NFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao;
  const std::string descricao = homologacaoNFCe && p.nItem == 1
                                    ? "NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                                    : p.xProd;
  Campo(g, K::tcStr, "I04", "xProd", 1, 120, 1, descricao, "Descrição do Produto ou Serviço");

  // NCM is required from layout 2.00 and optional before it.
  Campo(g, K::tcStr, "I05", "NCM", 2, 8, VersaoMinima(2.00) ? 1 : 0, p.NCM, "Código NCM");
  // Counts digits alone, so punctuation does not affect this test: "8471.30.12" counts as 8. A
  // four-digit heading such as "8471" raises the alert, while two digits pass.
  const size_t digitosNCM = SomenteDigitosDFe(p.NCM).size();
  if (digitosNCM != 2 && digitosNCM != 8) g.wAlerta("I05", "NCM", "Código NCM", kInvalido);

  // Each entry becomes an NVE tag of its own directly under prod, with no enclosing group, and is
  // checked individually.
  for (const auto &nve : p.NVE) {
    Campo(g, K::tcStr, "I05a", "NVE", 6, 6, 0, nve->NVE, "Nomenclatura de Valor Aduaneiro e Estatística");
    if (!ConferirCodigoNVE(nve->NVE))
      g.wAlerta("I05a", "NVE", "Nomenclatura de Valor Aduaneiro e Estatística", kInvalido);
  }
  AlertaOcorrencias(p.NVE.Count(), 8, "I05a", "NVE", "Numero do item");

  // Punctuation is removed before the length rule applies: "28.038.00" becomes the seven digits
  // "2803800".
  const std::string cest = SomenteDigitosDFe(p.CEST);
  if (v400) {
    // In layout 4.00 the CEST governs its two companions: without it, indEscala and CNPJFab are
    // not written even when they are filled. The CEST can be marked required here because
    // emptiness has already been ruled out.
    if (!cest.empty()) {
      Campo(g, K::tcStr, "I05c", "CEST", 7, 7, 1, cest, "Código Identificador da Substitução Tributária");
      Campo(g, K::tcStr, "I05d", "indEscala", 1, 1, 0, IndEscalaParaTexto(p.indEscala),
               "Indicador de Escala de Produção");
      Campo(g, K::tcStr, "I05e", "CNPJFab", 14, 14, 0, p.CNPJFab, "CNPJ do Fabricante da Mercadoria");
    }
    Campo(g, K::tcStr, "I05f", "cBenef", 8, 10, 0, p.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
    for (const auto &cred : p.CredPresumido) {
      g.wGrupo("gCred", "I05g");
      Campo(g, K::tcStr, "I05h", "cCredPresumido", 8, 10, 1, cred->cCredPresumido,
               "Código de Benefício Fiscal de Crédito Presumido na UF aplicado ao item");
      // The maximum width has to agree with the number of decimals: 12.3456 takes seven
      // characters, 12.34 takes five. Change the format and the width together.
      Campo(g, FormatoValor4ou2, "I05i", "pCredPresumido", 1, FUsar_tcDe4 ? 7 : 5, 1, cred->pCredPresumido,
               "Percentual do Crédito Presumido");
      Campo(g, K::tcDe2, "I05j", "vCredPresumido", 1, 15, 1, cred->vCredPresumido, "Valor do Crédito Presumido");
      g.wGrupo("/gCred");
    }
    AlertaOcorrencias(p.CredPresumido.Count(), 4, "I05g", "gCred", "Numero do item");
  } else {
    // Older layouts use a different id for the same tag, treat it as optional and have no scale,
    // manufacturer, benefit or presumed credit fields.
    Campo(g, K::tcStr, "I05w", "CEST", 7, 7, 0, cest, "Código Identificador da Substitução Tributária");
  }

  Campo(g, K::tcStr, "I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI");
  // Only the digits are sent, so "5.102" is written as the required four characters "5102".
  Campo(g, K::tcEsp, "I08", "CFOP", 4, 4, 1, SomenteDigitosDFe(p.CFOP), "CFOP");
  Campo(g, K::tcStr, "I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
  Campo(g, K::tcDe4, "I10", "qCom", 0, 15, 1, p.qCom, "Quantidade Comercial");
  Campo(g, FormatoValor10ou4, "I10a", "vUnCom", 0, 21, 1, p.vUnCom, "Valor Unitário de Comercialização");
  Campo(g, K::tcDe2, "I11", "vProd", 0, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");

  // The taxable unit has its own bar code with the same default and check as cEAN. Nothing is
  // copied between them: an item with a valid cEAN and a blank cEANTrib gets "SEM GTIN" in the
  // latter.
  if (v400 && TrimDFe(p.cEANTrib).empty()) p.cEANTrib = kSemGTIN;
  Campo(g, K::tcStr, "I12", "cEANTrib", 0, 14, 1, p.cEANTrib, "Código de Barra do Item Tributação");
  if (p.cEANTrib != kSemGTIN && !p.cEANTrib.empty())
    if (const std::string m = MensagemGTIN(p.cEANTrib); !m.empty())
      g.wAlerta("I12", "cEANTrib", "Código de Barra do Item Tributação", m);
  Campo(g, K::tcStr, "I12a", "cBarraTrib", 3, 30, 0, p.cBarraTrib,
           "Código de Barras próprio ou de terceiros (Tributação)");
  Campo(g, K::tcStr, "I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável");
  Campo(g, K::tcDe4, "I14", "qTrib", 0, 15, 1, p.qTrib, "Quantidade Tributável");
  Campo(g, FormatoValor10ou4, "I14a", "vUnTrib", 0, 21, 1, p.vUnTrib, "Valor unitário de Tributação");
  // Freight, insurance, discount and other expenses are optional, unlike the quantities, unit
  // prices and total above.
  Campo(g, K::tcDe2, "I15", "vFrete", 0, 15, 0, p.vFrete, "Valor Total do Frete");
  Campo(g, K::tcDe2, "I16", "vSeg", 0, 15, 0, p.vSeg, "Valor Total do Seguro");
  Campo(g, K::tcDe2, "I17", "vDesc", 0, 15, 0, p.vDesc, "Valor do desconto");
  Campo(g, K::tcDe2, "I17a", "vOutro", 0, 15, 0, p.vOutro, "Outras Despesas Acessórias");
  if (VersaoMinima(2.00))
    Campo(g, K::tcStr, "I17b", "indTot", 1, 1, 1, IndicadorTotalParaTexto(p.IndTot),
             "Indicador de soma no total da NFe");
  GerarDI(Index);
  GerarDetExport(Index);
  Campo(g, K::tcStr, "I30", "xPed", 1, 15, 0, p.xPed, "Pedido");
  Campo(g, K::tcStr, "I31", "nItemPed", 1, 6, 0, SomenteDigitosDFe(p.nItemPed),
           "Item do Pedido de Compra da DI – adição");
  Campo(g, K::tcStr, "I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI");
  // Batch tracking is a group of its own from 4.00. In earlier layouts GerarMed writes the batch
  // fields inside med.
  if (v400) GerarRastro(Index);
  // The chassis number decides whether the item is a vehicle; with a blank one, other filled
  // vehicle fields are not written.
  if (!TrimDFe(p.veicProd.chassi).empty()) GerarVeicProd(Index);
  // Medicines and weapons need no condition here, since their methods loop over lists and write
  // nothing for an empty one.
  GerarMed(Index);
  GerarArma(Index);
  // A positive ANP code marks the item as fuel; without it the whole comb group is left out.
  if (p.comb.cProdANP > 0) GerarComb(Index);
  if (!p.nRECOPI.empty()) g.gtNivel("LB");  // a TXT record of its own
  Campo(g, K::tcStr, "L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI");
  // Undoes the level change made for the RECOPI record, so that what follows belongs to prod
  // again. It runs whether or not that record was opened.
  g.IDNivel = "I01";
  // A blank number is accepted because the field is optional; the format is checked only once
  // there is something in it.
  if (!TrimDFe(p.nRECOPI).empty() && !ConferirNumeroRECOPI(p.nRECOPI))
    g.wAlerta("L109", "nRECOPI", "Número do RECOPI", kInvalido);
  g.wGrupo("/prod");
}

// Writes one DI group per import declaration, each with its own list of additions nested inside.
// An item without declarations produces nothing.
void TNFeW::GerarDI(int Index) {
  TGerador &g = Gerador;
  const TProd &p = NFe.Det[Index].Prod;
  for (const auto &di : p.DI) {
    g.wGrupo("DI", "I18");
    Campo(g, K::tcStr, "I19", "nDI", 1, 15, 1, di->nDi, "Numero do Documento de Importação DI/DSI/DA");
    Campo(g, K::tcDat, "I20", "dDI", 10, 10, 1, di->dDi, "Data de registro da DI/DSI/DA");
    Campo(g, K::tcStr, "I21", "xLocDesemb", 1, 60, 1, di->xLocDesemb, "Local de Desembaraço");
    Campo(g, K::tcStr, "I22", "UFDesemb", 2, 2, 1, di->UFDesemb, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
    if (!ConferirSiglaUF(di->UFDesemb))
      g.wAlerta("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro", kInvalido);
    Campo(g, K::tcDat, "I23", "dDesemb", 10, 10, 1, di->dDesemb, "Data do Desembaraço Aduaneiro");
    // Transport route, AFRMM, form of import and third party data exist from layout 3.00 onwards.
    if (VersaoMinima(3.00)) {
      Campo(g, K::tcStr, "I23a", "tpViaTransp", 1, 2, 1, TipoViaTranspParaTexto(di->tpViaTransp),
               "Via de Transporte Internacional");
      // AFRMM is a surcharge on sea freight, so the value is required when the route is maritime
      // and optional for the other routes.
      Campo(g, K::tcDe2, "I23b", "vAFRMM", 0, 15, di->tpViaTransp == TpcnTipoViaTransp::tvMaritima ? 1 : 0,
               di->vAFRMM, "Valor da AFRMM");
      Campo(g, K::tcStr, "I23c", "tpIntermedio", 1, 1, 1, TipoIntermedioParaTexto(di->tpIntermedio),
               "Forma de Importação");
      g.wCampoCNPJCPF("I23d", "I23d1", di->CNPJ, false);
      Campo(g, K::tcStr, "I23e", "UFTerceiro", 2, 2, 0, di->UFTerceiro, "Sigla da UF");
      // The third party's state is optional and is therefore checked only when filled, unlike
      // UFDesemb above, which is checked unconditionally.
      if (!di->UFTerceiro.empty() && !ConferirSiglaUF(di->UFTerceiro))
        g.wAlerta("I23e", "UFTerceiro", "Sigla da UF", kInvalido);
    }
    Campo(g, K::tcStr, "I24", "cExportador", 1, 60, 1, di->cExportador, "Código do exportador");
    for (const auto &adi : di->adi) {
      g.wGrupo("adi", "I25");
      Campo(g, K::tcInt, "I26", "nAdicao", 1, 3, 0, adi->nAdicao, "Numero da Adição");
      Campo(g, K::tcInt, "I27", "nSeqAdic", 1, 5, 1, adi->nSeqAdi, "Numero seqüencial do item dentro da adição");
      Campo(g, K::tcStr, "I28", "cFabricante", 1, 60, 1, adi->cFabricante, "Fabricante");
      Campo(g, K::tcDe2, "I29", "vDescDI", 0, 15, 0, adi->vDescDI, "Valor do desconto do item da DI – adição");
      Campo(g, K::tcStr, "I29a", "nDraw", 1, 20, 0, adi->nDraw, "Número do Drawback");
      if (!adi->nDraw.empty() && !ConferirNumeroDrawback(adi->nDraw))
        g.wAlerta("I29a", "nDraw", "Número do Drawback", kInvalido);
      g.wGrupo("/adi");
    }
    // Inside the declaration loop, so the limit of 999 applies to each DI separately, while the
    // limit of 100 below applies to the product.
    AlertaOcorrencias(di->adi.Count(), 999, "I25", "adi", "Numero do item");
    g.wGrupo("/DI");
  }
  AlertaOcorrencias(p.DI.Count(), 100, "I18", "DI", "Numero do item");
}

void TNFeW::GerarDetExport(int Index) {
  TGerador &g = Gerador;
  const TProd &p = NFe.Det[Index].Prod;
  for (const auto &e : p.detExport) {
    g.wGrupo("detExport", "I50");
    Campo(g, K::tcStr, "I51", "nDraw", 1, 20, 0, e->nDraw, "Número do Drawback");
    if (!e->nDraw.empty() && !ConferirNumeroDrawback(e->nDraw))
      g.wAlerta("I51", "nDraw", "Número do Drawback", kInvalido);
    // Either the export registration or the access key is enough to open exportInd. Once open, its
    // three fields are all written as required, so the missing one of the pair is still output
    // through Campo as a required field.
    if (!e->nRE.empty() || !e->chNFe.empty()) {
      g.wGrupo("exportInd", "I52");
      Campo(g, K::tcStr, "I53", "nRE", 0, 12, 1, e->nRE, "Número do Registro de Exportação");
      if (!ConferirNumeroRE(e->nRE)) g.wAlerta("I53", "nRE", "Número do Registro de Exportação", kInvalido);
      // The key is reduced to its digits once, and the same string is both written and verified. A
      // key typed in spaced blocks of four therefore still counts as 44 characters.
      const std::string chave = SomenteDigitosDFe(e->chNFe);
      Campo(g, K::tcEsp, "I54", "chNFe", 44, 44, 1, chave, "Chave de acesso das NF-e referenciadas");
      if (!ConferirChaveAcesso(chave))
        g.wAlerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas", kInvalido);
      Campo(g, K::tcDe4, "I55", "qExport", 0, 15, 1, e->qExport, "Qtde Exportada");
      g.wGrupo("/exportInd");
    }
    g.wGrupo("/detExport");
  }
  AlertaOcorrencias(p.detExport.Count(), 500, "I50", "detExport", "Numero do item");
}

void TNFeW::GerarRastro(int Index) {
  TGerador &g = Gerador;
  const TProd &p = NFe.Det[Index].Prod;
  for (const auto &r : p.rastro) {
    g.wGrupo("rastro", "I80");
    Campo(g, K::tcStr, "I81", "nLote", 1, 20, 1, r->nLote, "Número do Lote do medicamento");
    Campo(g, K::tcDe3, "I82", "qLote", 0, 11, 1, r->qLote, "Quantidade de produto no Lote do medicamento");
    Campo(g, K::tcDat, "I83", "dFab", 10, 10, 1, r->dFab, "Data de fabricação");
    Campo(g, K::tcDat, "I84", "dVal", 10, 10, 1, r->dVal, "Data de validade");
    Campo(g, K::tcStr, "I85", "cAgreg", 1, 20, 0, r->cAgreg, "Código de Agregação");
    g.wGrupo("/rastro");
  }
  AlertaOcorrencias(p.rastro.Count(), 500, "I80", "rastro", "Numero do item");
}

void TNFeW::GerarVeicProd(int Index) {
  TGerador &g = Gerador;
  const TveicProd &v = NFe.Det[Index].Prod.veicProd;
  // From 2.00 on, J07 and J13 keep their ids but change tag and length: CM3 with exactly 4
  // characters becomes cilin with 1 to 4, and CMKG with exactly 9 becomes CMT with 1 to 9. The
  // same flag adds the three fields at the end of the group.
  const bool v200 = VersaoMinima(2.00);
  g.wGrupo("veicProd", "J01");
  Campo(g, K::tcStr, "J02", "tpOp", 1, 1, 1, TipoOperacaoParaTexto(v.tpOP), "Tipo da operação");
  Campo(g, K::tcStr, "J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
  Campo(g, K::tcStr, "J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
  Campo(g, K::tcStr, "J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
  Campo(g, K::tcStr, "J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
  if (v200) Campo(g, K::tcStr, "J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
  else Campo(g, K::tcStr, "J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
  Campo(g, K::tcStr, "J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
  Campo(g, K::tcStr, "J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
  Campo(g, K::tcStr, "J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
  Campo(g, K::tcStr, "J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível");
  Campo(g, K::tcStr, "J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
  if (v200) Campo(g, K::tcStr, "J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  else Campo(g, K::tcStr, "J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
  Campo(g, K::tcStr, "J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
  Campo(g, K::tcInt, "J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
  Campo(g, K::tcInt, "J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
  Campo(g, K::tcStr, "J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
  Campo(g, K::tcInt, "J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
  Campo(g, K::tcInt, "J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
  Campo(g, K::tcStr, "J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
  Campo(g, K::tcStr, "J22", "condVeic", 0, 1, 1, CondicaoVeiculoParaTexto(v.condVeic), "Condições do Veículo");
  Campo(g, K::tcStr, "J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
  if (v200) {
    Campo(g, K::tcStr, "J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN");
    Campo(g, K::tcInt, "J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
    Campo(g, K::tcInt, "J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
  }
  g.wGrupo("/veicProd");
}

void TNFeW::GerarMed(int Index) {
  TGerador &g = Gerador;
  const TProd &p = NFe.Det[Index].Prod;
  // Splits the content of med: from 4.00 it identifies the product by its ANVISA code, before that
  // it describes the batch. The maximum price is common to both.
  const bool v400 = VersaoMinima(4.00);
  for (const auto &m : p.med) {
    g.wGrupo("med", "K01");
    if (v400) {
      Campo(g, K::tcStr, "K01a", "cProdANVISA", 6, 13, 1, m->cProdANVISA, "Código de Produto da ANVISA");
      // The field accepts 6 to 13 characters, and the only accepted six-character value is the
      // word ISENTO in capitals. "123456" has a permitted length but raises the alert.
      if (m->cProdANVISA.size() == 6 && m->cProdANVISA != "ISENTO")
        g.wAlerta("K01a", "cProdANVISA", "Código de Produto da ANVISA", "Valor inválido.");
      Campo(g, K::tcStr, "K01b", "xMotivoIsencao", 1, 255, 0, m->xMotivoIsencao, "Código de Produto da ANVISA");
    } else {
      Campo(g, K::tcStr, "K02", "nLote", 1, 20, 1, m->nLote, "Número do Lote do medicamento");
      Campo(g, K::tcDe3, "K03", "qLote", 0, 11, 1, m->qLote, "Quantidade de produto no Lote do medicamento");
      Campo(g, K::tcDat, "K04", "dFab", 10, 10, 1, m->dFab, "Data de fabricação");
      Campo(g, K::tcDat, "K05", "dVal", 10, 10, 1, m->dVal, "Data de validade");
    }
    Campo(g, K::tcDe2, "K06", "vPMC", 0, 15, 1, m->vPMC, "Preço Máximo ao Consumidor");
    g.wGrupo("/med");
  }
  // From 4.00 a product may have one med, in older layouts up to 500. Surplus entries have already
  // been written when this check runs.
  AlertaOcorrencias(p.med.Count(), v400 ? 1 : 500, "K01", "med", "Numero do item");
}

void TNFeW::GerarArma(int Index) {
  TGerador &g = Gerador;
  const TProd &p = NFe.Det[Index].Prod;
  for (const auto &a : p.arma) {
    g.wGrupo("arma", "L01");
    Campo(g, K::tcStr, "L02", "tpArma", 1, 1, 1, TipoArmaParaTexto(a->tpArma), "Indicador do tipo de arma de fogo");
    Campo(g, K::tcStr, "L03", "nSerie", 1, 15, 1, a->nSerie, "Número de série");
    Campo(g, K::tcStr, "L04", "nCano", 1, 15, 1, a->nCano, "Numero de série do cano");
    Campo(g, K::tcStr, "L05", "descr", 1, 256, 1, a->descr, "Descrição completa");
    g.wGrupo("/arma");
  }
  AlertaOcorrencias(p.arma.Count(), 500, "L01", "arma", "Numero do item");
}

// Writes the fuel group in one of two forms. The head is common; after it comes either the
// consumption state with CIDE, pump and origin data, or the ICMS groups of the layouts before
// 2.00. The small lambdas hold the pieces both forms need in different places.
void TNFeW::GerarComb(int Index) {
  TGerador &g = Gerador;
  const TComb &c = NFe.Det[Index].Prod.comb;
  const Currency zero;
  g.wGrupo("comb", "L01");
  Campo(g, K::tcInt, "L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");
  if (VersaoMinima(4.00)) {
    Campo(g, K::tcStr, "LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
    // The shares of GLP and natural gas and the starting value are written for this one product
    // code only.
    if (c.cProdANP == 210203001) {
      // A whole 100 percent is written short and optional; any other share is required with four places.
      auto percentual = [&](const char *id, const char *tag, Currency v, const char *descricao) {
        // The limit of 7 characters explains the two formats: 100.00 fits with six, but 100.0000
        // would need eight. Shares such as 33.3333 take exactly seven.
        if (v == Currency::FromInt(100)) Campo(g, K::tcDe2, id, tag, 1, 7, 0, v, descricao);
        else Campo(g, K::tcDe4, id, tag, 1, 7, 1, v, descricao);
      };
      percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
      percentual("LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
      percentual("LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
      Campo(g, K::tcDe2, "LA03d", "vPart", 1, 15, 1, c.vPart, "Valor de partida");
    }
  } else {
    Campo(g, K::tcDe4, "L102a", "pMixGN", 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
  }
  if (!TrimDFe(c.CODIF).empty())
    Campo(g, K::tcEsp, "L103", "CODIF", 0, 21, 1, c.CODIF, "Código de autorização / registro do CODIF");
  // Tests for a difference from zero rather than a positive value, so a negative quantity is
  // written too.
  if (c.qTemp != zero)
    Campo(g, K::tcDe4, "L104", "qTemp", 1, 16, 1, c.qTemp, "Quantidade de combustível faturada à temperatura ambiente.");

  // A lambda because the position differs: CIDE follows UFCons in the newer form and precedes
  // ICMSComb in the older one. One positive value among the three opens the group, and then all
  // three are written.
  auto cide = [&] {
    if (c.CIDE.qBCProd > zero || c.CIDE.vAliqProd > zero || c.CIDE.vCIDE > zero) {
      g.wGrupo("CIDE", "L105");
      Campo(g, K::tcDe4, "L106", "qBCProd", 1, 16, 1, c.CIDE.qBCProd, "BC da CIDE");
      Campo(g, K::tcDe4, "L107", "vAliqProd", 1, 15, 1, c.CIDE.vAliqProd, "Valor da alíquota (em reais)");
      Campo(g, K::tcDe2, "L108", "vCIDE", 1, 15, 1, c.CIDE.vCIDE, "Valor da CIDE");
      g.wGrupo("/CIDE");
    }
  };
  // Takes the state as a parameter because the newer form reads it from the fuel data and the
  // older one from the ICMSCons data.
  auto ufCons = [&](const std::string &uf) {
    Campo(g, K::tcStr, "L120", "UFCons", 2, 2, 1, uf, "Sigla da UF de consumo");
    if (!ConferirSiglaUF(uf)) g.wAlerta("L120", "UFcons", "Sigla da UF de consumo", kInvalido);
  };
  // The older form needs both a layout before 2.00 and at least one positive ICMS amount. An
  // old-layout document whose eight amounts are zero takes the other branch, even if
  // ICMSCons.UFcons is filled.
  const bool formaAntiga =
      !VersaoMinima(2.00) &&
      (c.ICMS.vBCICMS > zero || c.ICMS.vICMS > zero || c.ICMS.vBCICMSST > zero || c.ICMS.vICMSST > zero ||
       c.ICMSInter.vBCICMSSTDest > zero || c.ICMSInter.vICMSSTDest > zero || c.ICMSCons.vBCICMSSTCons > zero ||
       c.ICMSCons.vICMSSTCons > zero);
  if (!formaAntiga) {
    ufCons(c.UFcons);
    cide();
    // The pump reading is recognised by a positive nozzle number; the pump number stays optional,
    // the tank and both readings are required.
    if (c.encerrante.nBico > 0) {
      const Tencerrante &e = c.encerrante;
      g.wGrupo("encerrante", "LA11");
      Campo(g, K::tcInt, "LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
      Campo(g, K::tcInt, "LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba");
      Campo(g, K::tcInt, "LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque");
      Campo(g, K::tcDe3, "LA15", "vEncIni", 1, 15, 1, e.vEncIni, "Valor do Encerrante no início do abastecimento");
      Campo(g, K::tcDe3, "LA16", "vEncFin", 1, 15, 1, e.vEncFin, "Valor do Encerrante no final do abastecimento");
      g.wGrupo("/encerrante");
    }
    Campo(g, K::tcDe4, "LA17", "pBio", 1, 7, 0, c.pBio, "Percentual do índice de mistura do Biodiesel");
    for (const auto &o : c.origComb) {
      g.wGrupo("origComb", "LA18");
      Campo(g, K::tcStr, "LA19", "indImport", 1, 1, 1, IndImportParaTexto(o->indImport), "indicador de importação");
      Campo(g, K::tcInt, "LA20", "cUFOrig", 2, 2, 1, o->cUFOrig, "Código IBGE da UF");
      Campo(g, K::tcDe4, "LA21", "pOrig", 1, 7, 1, o->pOrig, "Percentual originário para a UF");
      g.wGrupo("/origComb");
    }
    AlertaOcorrencias(c.origComb.Count(), 30, "LA18", "origComb", "Numero do item");
  } else {
    cide();
    // Written without a further test, zeros included, since formaAntiga already guarantees that
    // some ICMS amount is positive, though perhaps one belonging to the two groups below.
    g.wGrupo("ICMSComb", "L109");
    Campo(g, K::tcDe2, "L110", "vBCICMS", 1, 15, 1, c.ICMS.vBCICMS, "BC do ICMS");
    Campo(g, K::tcDe2, "L111", "vICMS", 1, 15, 1, c.ICMS.vICMS, "Valor do ICMS");
    Campo(g, K::tcDe2, "L112", "vBCICMSST", 1, 15, 1, c.ICMS.vBCICMSST, "BC do ICMS ST retido");
    Campo(g, K::tcDe2, "L113", "vICMSST", 1, 15, 1, c.ICMS.vICMSST, "Valor do ICMS Substituição Tributaria");
    g.wGrupo("/ICMSComb");
    if (c.ICMSInter.vBCICMSSTDest > zero || c.ICMSInter.vICMSSTDest > zero) {
      g.wGrupo("ICMSInter", "L114");
      Campo(g, K::tcDe2, "L115", "vBCICMSSTDest", 1, 15, 1, c.ICMSInter.vBCICMSSTDest,
               "BC do ICMS ST da UF de destino");
      Campo(g, K::tcDe2, "L116", "vICMSSTDest", 1, 15, 1, c.ICMSInter.vICMSSTDest,
               "Valor do ICMS Substituição Tributaria da UF de Destino");
      g.wGrupo("/ICMSInter");
    }
    // Here the state alone is enough to open the group, so the two amounts may be written as zero.
    if (c.ICMSCons.vBCICMSSTCons > zero || c.ICMSCons.vICMSSTCons > zero || !TrimDFe(c.ICMSCons.UFcons).empty()) {
      g.wGrupo("ICMSCons", "L117");
      Campo(g, K::tcDe2, "L118", "vBCICMSSTCons", 1, 15, 1, c.ICMSCons.vBCICMSSTCons,
               "Valor do ICMS ST da UF de consumo");
      Campo(g, K::tcDe2, "L119", "vICMSSTCons", 1, 15, 1, c.ICMSCons.vICMSSTCons,
               "Valor do ICMS Substituição Tributaria da UF de Consumo");
      ufCons(c.ICMSCons.UFcons);
      g.wGrupo("/ICMSCons");
    }
  }
  g.wGrupo("/comb");
}

// Frames the taxes of one item. An item is taxed either as a service through ISSQN or as goods
// through ICMS and II, never both; PIS, COFINS and their ST variants follow in either case. The
// individual groups are delegated to methods that take the same item index.
void TNFeW::GerarImposto(int Index) {
  TGerador &g = Gerador;
  const TImposto &im = NFe.Det[Index].Imposto;
  g.wGrupo("imposto", "M01");
  Campo(g, K::tcDe2, "M02", "vTotTrib", 1, 15, 0, im.vTotTrib, "Valor Aproximado Total de Tributos");
  // A filled ISSQN situation marks a service in any layout. After 3.00 a service list code is
  // enough on its own; the small margin keeps a floating-point 3.00 from counting as later, while
  // 3.10 passes.
  const bool servico = im.ISSQN.cSitTrib != TpcnISSQNcSitTrib::ISSQNcSitTribVazio ||
                       (FVersao > 3.00 + 1e-6 && !im.ISSQN.cListServ.empty());
  if (servico) {
    // Services carry IPI from 3.00 on, placed before ISSQN. For goods it sits between ICMS and II
    // in every layout.
    if (VersaoMinima(3.00)) GerarIPI(Index);
    GerarISSQN(Index);
  } else {
    GerarICMS(Index);
    GerarIPI(Index);
    GerarII(Index);
  }
  GerarPIS(Index);
  GerarPISST(Index);
  GerarCOFINS(Index);
  GerarCOFINSST(Index);
  // The interstate share for the destination state is written last, and only for a positive
  // sharing percentage.
  if (im.ICMSUFDest.pICMSInterPart > Currency()) GerarICMSUFDest(Index);
  g.wGrupo("/imposto");
}
