// TNFeW header groups: ide with NFref, emit with enderEmit, avulsa, dest with enderDest, retirada, entrega, autXML.
#include <cstdio>

#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/model/nfe_writer.h"
#include "nfe/model/nfe_writer_campo.h"

namespace {

using K = TpcnTipoCampo;
// Writes the header groups of the document into the shared Gerador in layout order:
// identification, issuer, recipient, pick-up and delivery places, and authorised readers. Each
// method opens its group with wGrupo, sends the fields through Campo and closes the group with the
// slash form, so the order of the calls is the order of the tags. A value that fails a check is
// still written; wAlerta records the problem beside it and the writing goes on. VersaoMinima
// decides which fields a layout has, so FVersao must be set before any of these methods runs.
// Addresses are normalised on local copies, which leaves the document's own data as it was.
const char *const kInvalido = "Conteúdo inválido";

// "ISENTO" stays as written; any other registration keeps its digits only.
std::string TextoIE(const std::string &ie) { return TrimDFe(ie) == "ISENTO" ? TrimDFe(ie) : SomenteDigitosDFe(ie); }

// Pads to at least largura digits: 42 with width 8 gives "00000042". The width is a minimum, so a
// longer number comes out whole and is not cut.
std::string ZerosEsquerda(int numero, int largura) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*d", largura, numero);
  return buf;
}

}  // namespace

// Works on the caller's variables, so callers pass copies. Any cPais other than 1058, zero
// included, takes the exterior values before the option is even looked at.
void TNFeW::NormalizarEndereco(int cPais, std::string &UF, std::string &xMun, int &cMun) const {
  if (cPais != 1058) {
    cMun = 9999999;
    xMun = "EXTERIOR";
    UF = "EX";
  }
  // Past this point only the table lookups remain. The exterior values set above pass through both
  // tests untouched, because the code is neither zero nor is the name empty.
  if (!Opcoes.NormatizarMunicipios) return;
  // A name already given as "EXTERIOR" has no entry to search for, so it is kept out of the lookup
  // by name.
  if (cMun == 0 && xMun != "EXTERIOR") {
    cMun = CodigoPorMunicipio(xMun, UF, Opcoes.PathArquivoMunicipios);
  } else if (xMun.empty() && cMun != 9999999) {
    // The UF comes from the table together with the name, so a UF that was already filled is
    // replaced to agree with the municipality code.
    std::string uf, nome;
    MunicipioPorCodigo(cMun, uf, nome, Opcoes.PathArquivoMunicipios, true);
    xMun = nome;
    UF = uf;
  }
}

// The code inside infNFe.ID is read here, so the access key has to be up to date before this runs;
// GerarXml sees to that through AtualizarChave. The referenced documents go in at one of two
// places, depending on the layout.
void TNFeW::GerarIde() {
  const TIde &ide = NFe.Ide;
  TGerador &g = Gerador;
  g.wGrupo("ide", "B01");
  Campo(g, K::tcInt, "B02", "cUF", 2, 2, 1, ide.cUF, "Código IBGE da UF");
  if (!ConferirCodigoUF(ide.cUF)) g.wAlerta("B02", "cUF", "Código IBGE da UF", kInvalido);
  // Taken from the key rather than from the ide field, so the tag and the key cannot disagree. It
  // goes out as text because a number would lose its leading zeros: code 1234 must be written as
  // "00001234".
  Campo(g, K::tcStr, "B03", "cNF", 8, 8, 1, ZerosEsquerda(CodigoNumericoDaChave(NFe.infNFe.ID), 8),
           "Código do Documento Fiscal");
  Campo(g, K::tcStr, "B04", "natOp", 1, 60, 1, ide.natOp, "Descrição da Natureza da Operação");
  // Layout 4.00 has no payment indicator in this group.
  if (!VersaoMinima(4.00))
    Campo(g, K::tcStr, "B05", "indPag", 1, 1, 1, IndicadorPagamentoParaTexto(ide.indPag),
             "Indicador da forma de pagamento");
  Campo(g, K::tcInt, "B06", "mod", 2, 2, 1, ide.modelo, "Modelo do Documento Fiscal");
  Campo(g, K::tcInt, "B07", "serie", 1, 3, 1, ide.serie, "Série do Documento Fiscal");
  Campo(g, K::tcInt, "B08", "nNF", 1, 9, 1, ide.nNF, "Numero do Documento Fiscal");
  // From 3.00 on, date, time and offset share one field of 25 characters, as in
  // "2024-01-31T10:20:30-03:00": 10 for the date, 1 for the T, 8 for the time and 6 for the
  // offset. Earlier layouts carry a plain date, with the exit time in a field of its own.
  if (VersaoMinima(3.00)) {
    Campo(g, K::tcStr, "B09", "dhEmi", 25, 25, 1, DataHoraComFuso(ide.dEmi), "Data de emissão");
    // The value reaches Campo as ready text, so a missing date has to be caught here and not left
    // to occurrence 0. Models other than 55 never get this field.
    if (ide.modelo == 55 && ide.dSaiEnt.Serial != 0)
      Campo(g, K::tcStr, "B10", "dhSaiEnt", 25, 25, 0, DataHoraComFuso(ide.dSaiEnt),
               "Data de saída ou entrada da mercadoria/produto");
  } else {
    Campo(g, K::tcDat, "B09", "dEmi", 10, 10, 1, ide.dEmi, "Data de emissão");
    Campo(g, K::tcDat, "B10", "dSaiEnt", 10, 10, 0, ide.dSaiEnt, "Data de saída ou entrada da mercadoria/produto");
    // A time of exit is written only beside a date of exit.
    if (ide.dSaiEnt.Serial > 0)
      Campo(g, K::tcHor, "B10a", "hSaiEnt", 8, 8, 0, ide.hSaiEnt, "Hora de saída ou entrada da mercadoria/produto");
  }
  Campo(g, K::tcStr, "B11", "tpNF", 1, 1, 1, TipoNFeParaTexto(ide.tpNF), "Tipo do Documento Fiscal");
  if (VersaoMinima(3.00))
    Campo(g, K::tcStr, "B11a", "idDest", 1, 1, 1, DestinoOperacaoParaTexto(ide.idDest), "Destino da Operação");
  Campo(g, K::tcInt, "B12", "cMunFG", 7, 7, 1, ide.cMunFG, "Código do Município FG");
  if (!ConferirCodigoMunicipio(ide.cMunFG)) g.wAlerta("B12", "cMunFG", "Código do Município FG", kInvalido);
  // Below 3.00 the references sit between cMunFG and tpImp; from 3.00 they close the group. The
  // two tests exclude each other, so the references are written exactly once.
  if (!VersaoMinima(3.00)) GerarNFref();
  // GerarNFref opens groups with IDs of their own. The level is set back to that of ide so that
  // the fields below are not attached to a reference.
  g.IDNivel = "B01";
  Campo(g, K::tcStr, "B21", "tpImp", 1, 1, 1, TipoImpressaoParaTexto(ide.tpImp),
           "Formato de Impressão do Documento Auxiliar");
  Campo(g, K::tcStr, "B22", "tpEmis", 1, 1, 1, TipoEmissaoParaTexto(ide.tpEmis), "Tipo de Emissão");
  Campo(g, K::tcInt, "B23", "cDV", 1, 1, 1, ide.cDV, "Digito Verificador");
  Campo(g, K::tcStr, "B24", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(ide.tpAmb), "Identificação do Ambiente");
  Campo(g, K::tcStr, "B25", "finNFe", 1, 1, 1, FinalidadeNFeParaTexto(ide.finNFe), "Finalidade de emissão da NFe");
  if (VersaoMinima(3.00)) {
    Campo(g, K::tcStr, "B25a", "indFinal", 1, 1, 1, ConsumidorFinalParaTexto(ide.indFinal),
             "Indicador de Operação com Consumidor Final");
    Campo(g, K::tcStr, "B25b", "indPres", 1, 1, 1, PresencaCompradorParaTexto(ide.indPres),
             "Indicador de Presença do Consumidor Final");
  }
  if (VersaoMinima(4.00))
    Campo(g, K::tcStr, "B25b", "indIntermed", 1, 1, 0, IndIntermedParaTexto(ide.indIntermed),
             "Indicador de Intermediador/marketplace");
  Campo(g, K::tcStr, "B26", "procEmi", 1, 1, 1, ProcessoEmissaoParaTexto(ide.procEmi), "Processo de emissão do DF-e");
  Campo(g, K::tcStr, "B27", "verProc", 1, 20, 1, ide.verProc, "Versão do processo de emissão");
  // Either value alone is enough to bring out both fields, and both are asked for with occurrence
  // 1, so a date without a justification, or the reverse, does not pass as a complete pair.
  if (ide.dhCont.Serial > 0 || !ide.xJust.empty()) {
    // Below 3.00 the field has no offset, so the text is cut to its first 19 characters:
    // "2024-01-31T10:20:30-03:00" becomes "2024-01-31T10:20:30".
    if (VersaoMinima(3.00))
      Campo(g, K::tcStr, "B28", "dhCont", 25, 25, 1, DataHoraComFuso(ide.dhCont),
               "Data e Hora da entrada em contingência");
    else
      Campo(g, K::tcStr, "B28", "dhCont", 19, 19, 1, DataHoraComFuso(ide.dhCont).substr(0, 19),
               "Data e Hora da entrada em contingência");
    Campo(g, K::tcStr, "B29", "xJust", 1, 256, 1, ide.xJust, "Justificativa da entrada em contingência");
  }
  if (VersaoMinima(3.00)) GerarNFref();
  g.wGrupo("/ide");
}

// Writes one NFref per entry. Apart from the two key forms, which exclude each other, every kind
// of reference is tested on its own, so an entry with several kinds filled puts them all in the
// same group.
void TNFeW::GerarNFref() {
  TGerador &g = Gerador;
  // The group IDs are also the keys of the TXT records, which 3.10 renamed.
  const bool txt310 = VersaoMinima(3.10);
  for (const auto &ref : NFe.Ide.NFref) {
    g.wGrupo("NFref", txt310 ? "BA" : "B12a");
    // The full key wins over refNFeSig when both are filled. Punctuation and blanks are removed
    // first, so a key typed in blocks of four still has its 44 digits.
    if (!ref->refNFe.empty()) {
      const std::string chave = SomenteDigitosDFe(ref->refNFe);
      Campo(g, K::tcEsp, "B13", "refNFe", 44, 44, 1, chave, "Chave de acesso das NF-e referenciadas");
      if (!ConferirChaveAcesso(chave))
        g.wAlerta("B13", "refNFe", "Chave de acesso das NF-e referenciadas", kInvalido);
    } else if (!ref->refNFeSig.empty()) {
      Campo(g, K::tcEsp, "B13", "refNFeSig", 44, 44, 1, SomenteDigitosDFe(ref->refNFeSig),
               "Chave de acesso das NF-e referenciadas");
    }
    // The document number marks the reference as present; with nNF at zero the other fields of
    // RefNF are ignored. RefNFP below follows the same rule.
    if (ref->RefNF.nNF > 0) {
      const TRefNF &nf = ref->RefNF;
      g.wGrupo("refNF", txt310 ? "BA03" : "B14");
      Campo(g, K::tcInt, "B15", "cUF", 2, 2, 1, nf.cUF, "Código IBGE da UF");
      if (!ConferirCodigoUF(nf.cUF)) g.wAlerta("B15", "cUF", "Código IBGE da UF", kInvalido);
      Campo(g, K::tcEsp, "B16", "AAMM", 4, 4, 1, nf.AAMM, "Ano e Mês");
      if (!ConferirAnoMes(nf.AAMM)) g.wAlerta("B16", "AAMM", "Ano e Mês", "Periodo inválido");
      g.wCampoCNPJ("B17", nf.CNPJ, 1058, true);
      Campo(g, K::tcInt, "B18", "mod", 2, 2, 1, nf.modelo, "Modelo do Documento Fiscal");
      // The accepted models depend on the layout, hence the version passed along with the model.
      if (!ConferirModeloNFReferenciada(nf.modelo, FVersao))
        g.wAlerta("B18", "mod", "Modelo do Documento Fiscal", "Modelo de documento inválido");
      Campo(g, K::tcInt, "B19", "serie", 1, 3, 1, nf.serie, "Série do Documento Fiscal");
      Campo(g, K::tcInt, "B20", "nNF", 1, 9, 1, nf.nNF, "Numero do Documento Fiscal");
      g.wGrupo("/refNF");
    }
    if (ref->RefNFP.nNF > 0) {
      const TRefNFP &nfp = ref->RefNFP;
      g.wGrupo("refNFP", txt310 ? "BA10" : "B20a");
      Campo(g, K::tcInt, "B20b", "cUF", 2, 2, 1, nfp.cUF, "Código IBGE da UF");
      if (!ConferirCodigoUF(nfp.cUF)) g.wAlerta("B20b", "cUF", "Código IBGE da UF", kInvalido);
      Campo(g, K::tcEsp, "B20c", "AAMM", 4, 4, 1, nfp.AAMM, "Ano e Mês");
      if (!ConferirAnoMes(nfp.AAMM)) g.wAlerta("B20c", "AAMM", "Ano e Mês", "Periodo inválido");
      // The producer's CNPJ or CPF is a TXT record of its own.
      const bool cpf = SomenteDigitosDFe(nfp.CNPJCPF).size() == 11;
      // Eleven digits make a CPF; any other length, an empty value included, selects the CNPJ
      // record. The level has to be set before the field is written, since the field belongs to
      // it.
      g.gtNivel(cpf ? (txt310 ? "BA14" : "B20e") : (txt310 ? "BA13" : "B20d"));
      g.wCampoCNPJCPF("B20d", "B20e", nfp.CNPJCPF);
      g.IDNivel = txt310 ? "BA10" : "B20A";
      Campo(g, K::tcStr, "B20f", "IE", 1, 14, 1, nfp.IE, "Inscrição Estadual");
      Campo(g, K::tcInt, "B20f", "mod", 2, 2, 1, nfp.modelo, "Modelo do Documento Fiscal");
      Campo(g, K::tcInt, "B20g", "serie", 1, 3, 1, nfp.serie, "Série do Documento Fiscal");
      Campo(g, K::tcInt, "B20h", "nNF", 1, 9, 1, nfp.nNF, "Numero do Documento Fiscal");
      g.wGrupo("/refNFP");
    }
    if (!ref->refCTe.empty()) {
      const std::string chave = SomenteDigitosDFe(ref->refCTe);
      Campo(g, K::tcEsp, "B20i", "refCTe", 44, 44, 1, chave, "Chave de acesso do CT-e referenciado");
      if (!ConferirChaveAcesso(chave)) g.wAlerta("B20i", "refCTe", "Chave de acesso do CT-e referenciado", kInvalido);
    }
    // The COO is held as text, so presence is tested by emptiness and not by a number above zero
    // as in the groups above.
    if (!ref->RefECF.nCOO.empty()) {
      const TRefECF &ecf = ref->RefECF;
      g.wGrupo("refECF", txt310 ? "BA20" : "B20j");
      Campo(g, K::tcStr, "B20k", "mod", 2, 2, 1, ECFModRefParaTexto(ecf.modelo), "Modelo do Documento Fiscal");
      Campo(g, K::tcInt, "B20l", "nECF", 3, 3, 1, ecf.nECF, "Número de ordem seqüencial do ECF");
      Campo(g, K::tcInt, "B20m", "nCOO", 6, 6, 1, ecf.nCOO, "Número do Contador de Ordem de Operação - COO");
      g.wGrupo("/refECF");
    }
    g.wGrupo("/NFref");
  }
  // Counted once, after the loop, so the limit never shortens the list: entry 1000 is written like
  // the others.
  AlertaOcorrencias(NFe.Ide.NFref.Count(), 999, "B12a", "NFref", "Quantidade de Documento Fiscal");
}

// The address goes between the trade name and the registrations, so GerarEnderEmit has to be
// called at this point and not before or after the group.
void TNFeW::GerarEmit() {
  const TEmit &e = NFe.Emit;
  TGerador &g = Gerador;
  g.wGrupo("emit", "C01");
  g.wCampoCNPJCPF("C02", "C02a", e.CNPJCPF);
  Campo(g, K::tcStr, "C03", "xNome", 2, 60, 1, e.xNome, "Razão social ou Nome");
  Campo(g, K::tcStr, "C04", "xFant", 1, 60, 0, e.xFant, "Nome fantasia");
  GerarEnderEmit();
  Campo(g, K::tcStr, "C17", "IE", 0, 14, 1, TextoIE(e.IE), "Inscrição Estadual");
  Campo(g, K::tcStr, "C18", "IEST", 2, 14, 0, e.IEST, "Inscrição Estadual do Substituto tributário");
  Campo(g, K::tcStr, "C19", "IM", 1, 15, 0, e.IM, "Inscrição Municipal");
  // The CNAE accompanies the municipal registration; with IM empty it is left out even when it is
  // filled.
  if (!e.IM.empty())
    Campo(g, K::tcStr, "C20", "CNAE", 7, 7, 0, e.CNAE, "Classificação Nacional de Atividades Econômicas");
  if (VersaoMinima(2.00)) Campo(g, K::tcStr, "C21", "CRT", 1, 1, 1, CRTParaTexto(e.CRT), "Código de Regime Tributário");
  g.wGrupo("/emit");
}

// An issuer is always treated as national: 1058 is passed to the normalisation and written as
// cPais, whatever country the document holds. The exterior values therefore never come from this
// call.
void TNFeW::GerarEnderEmit() {
  const TenderEmit &a = NFe.Emit.EnderEmit;
  TGerador &g = Gerador;
  std::string uf = a.UF, xMun = a.xMun;
  int cMun = a.cMun;
  NormalizarEndereco(1058, uf, xMun, cMun);
  g.wGrupo("enderEmit", "C05");
  Campo(g, K::tcStr, "C06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
  Campo(g, K::tcStr, "C07", "nro", 1, 60, 1, a.nro, "Número do Logradouro");
  Campo(g, K::tcStr, "C08", "xCpl", 1, 60, 0, a.xCpl, "Complemento");
  Campo(g, K::tcStr, "C09", "xBairro", 2, 60, 1, a.xBairro, "Bairro");
  Campo(g, K::tcInt, "C10", "cMun", 1, 7, 1, cMun, "Código IBGE do município");
  // Checks the local code, after the normalisation, so a code found in the municipality table is
  // judged and not the missing one.
  if (!ConferirCodigoMunicipio(cMun)) g.wAlerta("C10", "cMun", "Código IBGE do município", kInvalido);
  Campo(g, K::tcStr, "C11", "xMun", 2, 60, 1, xMun, "Nome do município");
  Campo(g, K::tcStr, "C12", "UF", 2, 2, 1, uf, "Sigla da UF");
  if (!ConferirSiglaUF(uf)) g.wAlerta("C12", "UF", "Sigla da UF", kInvalido);
  Campo(g, K::tcInt, "C13", "CEP", 8, 8, 1, a.CEP, "CEP");
  Campo(g, K::tcInt, "C14", "cPais", 4, 4, 0, 1058, "Código do País");
  Campo(g, K::tcStr, "C15", "xPais", 1, 60, 0, a.xPais, "Nome do País");
  Campo(g, K::tcStr, "C16", "fone", 6, 14, 0, SomenteDigitosDFe(a.fone), "Telefone");
  g.wGrupo("/enderEmit");
}

// Has no presence test of its own: calling it always produces the group, so the decision belongs
// to the caller.
void TNFeW::GerarAvulsa() {
  const TAvulsa &a = NFe.Avulsa;
  TGerador &g = Gerador;
  g.wGrupo("avulsa", "D01");
  Campo(g, K::tcStr, "D02", "CNPJ", 14, 14, 1, a.CNPJ, "CNPJ(MF)");
  Campo(g, K::tcStr, "D03", "xOrgao", 1, 60, 1, a.xOrgao, "Orgão emitente");
  Campo(g, K::tcStr, "D04", "matr", 1, 60, 1, a.matr, "Matrícula do agente");
  Campo(g, K::tcStr, "D05", "xAgente", 1, 60, 1, a.xAgente, "Nome do agente");
  Campo(g, K::tcStr, "D06", "fone", 6, 14, 0, SomenteDigitosDFe(a.fone), "Telefone");
  Campo(g, K::tcStr, "D07", "UF", 2, 2, 1, a.UF, "Sigla da UF");
  if (!ConferirSiglaUF(a.UF)) g.wAlerta("D07", "UF", "Sigla da UF", kInvalido);
  Campo(g, K::tcStr, "D08", "nDAR", 1, 60, 0, a.nDAR, "Número do Documento Arrecadação de Receita");
  Campo(g, K::tcDat, "D09", "dEmi", 10, 10, 0, a.dEmi, "Data de emissão");
  Campo(g, K::tcDe2, "D10", "vDAR", 1, 15, 0, a.vDAR,
           "Valor total constante no Documento de arrecadação de Receita");
  Campo(g, K::tcStr, "D11", "repEmi", 1, 60, 1, a.repEmi, "Repartição Fiscal emitente");
  Campo(g, K::tcDat, "D12", "dPag", 10, 10, 0, a.dPag, "Data de pagamento do Documento de Arrecadação");
  g.wGrupo("/avulsa");
}

// Takes the recipient by non-const reference because, below 3.10, it also sets indIEDest in the
// document.
void TNFeW::GerarDest() {
  TDest &d = NFe.Dest;
  TGerador &g = Gerador;
  const bool nfe55 = NFe.Ide.modelo == 55;
  g.wGrupo("dest", "E01");
  const int cPais = d.EnderDest.cPais;
  // From 3.00 a foreign recipient is recognised by its identifier or by its country. Country 249
  // with an empty identifier still takes this branch, while country 0 counts as not informed and
  // leads to the CNPJ or CPF.
  if (VersaoMinima(3.00) && (!d.idEstrangeiro.empty() || (cPais != 0 && cPais != 1058)))
    Campo(g, K::tcStr, "E03a", "idEstrangeiro", 0, 20, 1, d.idEstrangeiro, "Documento de Identificação do Estrangeiro");
  else
    g.wCampoCNPJCPF("E02", "E03", d.CNPJCPF, nfe55);
  // In the test environment the fixed sentence replaces the recipient's name for every model. Only
  // the written text changes; xNome keeps its value.
  const std::string nome = NFe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao
                               ? "NF-E EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL"
                               : d.xNome;
  Campo(g, K::tcStr, "E04", "xNome", 2, 60, nfe55 ? 1 : 0, nome, "Razão social ou Nome");
  // Model 55 requires the address. For the others the street decides, so a consumer without one
  // gets no enderDest at all.
  if (nfe55 || !d.EnderDest.xLgr.empty()) {
    GerarEnderDest();
    // Leaves the level of the address group, so that the registrations and the e-mail below belong
    // to dest again.
    g.IDNivel = "E01";
  }
  // The indicator does not exist below 3.10. It is set to taxpayer so that a leftover exempt value
  // cannot suppress the IE in the next test.
  if (!VersaoMinima(3.10)) d.indIEDest = TpcnindIEDest::inContribuinte;
  else
    Campo(g, K::tcStr, "E16a", "indIEDest", 1, 1, 1, IndIEDestParaTexto(d.indIEDest),
             "Indicador da IE do Destinatário");
  // The IE is skipped for an exempt recipient, for model 65 with a blank IE, and from 3.00 on
  // whenever it is empty. Example: model 55 with an empty IE gets no tag in 4.00 but still reaches
  // the field in 2.00.
  if (d.indIEDest != TpcnindIEDest::inIsento && (!d.IE.empty() || !VersaoMinima(3.00)) &&
      !(NFe.Ide.modelo == 65 && TrimDFe(d.IE).empty()))
    Campo(g, K::tcStr, "E17", "IE", 0, 14, 1, TextoIE(d.IE), "Inscrição Estadual");
  Campo(g, K::tcStr, "E18", "ISUF", 8, 9, 0, d.ISUF, "Inscrição na SUFRAMA");
  Campo(g, K::tcStr, "E18a", "IM", 1, 15, 0, d.IM, "Inscrição Municipal");
  Campo(g, K::tcStr, "E19", "email", 1, 60, 0, d.Email, "Endereço de E-mail");
  g.wGrupo("/dest");
}

void TNFeW::GerarEnderDest() {
  const TEnderDest &a = NFe.Dest.EnderDest;
  TGerador &g = Gerador;
  std::string uf = a.UF, xMun = a.xMun;
  int cMun = a.cMun;
  // The recipient's country decides here, unlike in the issuer's address: for a foreign one the
  // code, name and UF below become 9999999, EXTERIOR and EX.
  NormalizarEndereco(a.cPais, uf, xMun, cMun);
  g.wGrupo("enderDest", "E05");
  Campo(g, K::tcStr, "E06", "xLgr", 2, 60, 1, a.xLgr, "Logradouro");
  Campo(g, K::tcStr, "E07", "nro", 1, 60, 1, a.nro, "Número do Logradouro");
  Campo(g, K::tcStr, "E08", "xCpl", 1, 60, 0, a.xCpl, "Complemento");
  Campo(g, K::tcStr, "E09", "xBairro", 1, 60, 1, a.xBairro, "Bairro");
  Campo(g, K::tcInt, "E10", "cMun", 1, 7, 1, cMun, "Código IBGE do município");
  if (!ConferirCodigoMunicipio(cMun)) g.wAlerta("E10", "cMun", "Código IBGE do município", kInvalido);
  Campo(g, K::tcStr, "E11", "xMun", 2, 60, 1, xMun, "Nome do município");
  Campo(g, K::tcStr, "E12", "UF", 2, 2, 1, uf, "Sigla da UF");
  if (!ConferirSiglaUF(uf)) g.wAlerta("E12", "UF", "Sigla da UF", kInvalido);
  Campo(g, K::tcInt, "E13", "CEP", 8, 8, 0, a.CEP, "CEP");
  Campo(g, K::tcInt, "E14", "cPais", 2, 4, 0, a.cPais, "Código do País");
  // A country of zero is simply absent, so only a filled one is checked. The result is compared
  // with 1 because the check does not answer with a plain yes or no.
  if (a.cPais > 0 && ConferirCodigoPais(a.cPais) != 1) g.wAlerta("E14", "cPais", "Código do País", kInvalido);
  Campo(g, K::tcStr, "E15", "xPais", 2, 60, 0, a.xPais, "Nome do País");
  Campo(g, K::tcStr, "E16", "fone", 6, 14, 0, SomenteDigitosDFe(a.fone), "Telefone");
  g.wGrupo("/enderDest");
}

// Serves both places. The letter F selects retirada and any other letter entrega; the same letter
// starts each field ID, so "02a" becomes "F02a" for a pick-up place.
void TNFeW::GerarLocal(const TLocalNFe &local, char letra, bool normalizar) {
  TGerador &g = Gerador;
  const std::string L(1, letra);
  // Returns a temporary string that lives until the end of the call it is passed to, which is as
  // long as Campo's string_view parameters need it.
  auto id = [&](const char *n) { return L + n; };
  std::string uf = local.UF, xMun = local.xMun;
  int cMun = local.cMun;
  // The issuer's country is used for the normalisation and not local.cPais, which is only written
  // further down.
  if (normalizar) NormalizarEndereco(NFe.Emit.EnderEmit.cPais, uf, xMun, cMun);
  g.wGrupo(letra == 'F' ? "retirada" : "entrega", id("01"));
  g.wCampoCNPJCPF(id("02"), id("02a"), local.CNPJCPF, true, false);
  Campo(g, K::tcStr, id("02b"), "xNome", 2, 60, 0, local.xNome, "Razão social ou Nome");
  Campo(g, K::tcStr, id("03"), "xLgr", 2, 60, 1, local.xLgr, "Logradouro");
  Campo(g, K::tcStr, id("04"), "nro", 1, 60, 1, local.nro, "Número do Logradouro");
  Campo(g, K::tcStr, id("05"), "xCpl", 1, 60, 0, local.xCpl, "Complemento");
  Campo(g, K::tcStr, id("06"), "xBairro", 1, 60, 1, local.xBairro, "Bairro");
  Campo(g, K::tcInt, id("07"), "cMun", 1, 7, 1, cMun, "Código IBGE do município");
  if (!ConferirCodigoMunicipio(cMun)) g.wAlerta(id("07"), "cMun", "Código IBGE do município", kInvalido);
  Campo(g, K::tcStr, id("08"), "xMun", 2, 60, 1, xMun, "Nome do município");
  Campo(g, K::tcStr, id("09"), "UF", 2, 2, 1, uf, "Sigla da UF");
  if (!ConferirSiglaUF(uf)) g.wAlerta(id("09"), "UF", "Sigla da UF", kInvalido);
  Campo(g, K::tcInt, id("10"), "CEP", 8, 8, 0, local.CEP, "CEP");
  Campo(g, K::tcInt, id("11"), "cPais", 2, 4, 0, local.cPais, "Código do País");
  if (local.cPais > 0 && ConferirCodigoPais(local.cPais) != 1)
    g.wAlerta(id("11"), "cPais", "Código do País", kInvalido);
  Campo(g, K::tcStr, id("12"), "xPais", 2, 60, 0, local.xPais, "Nome do País");
  Campo(g, K::tcStr, id("13"), "fone", 6, 14, 0, SomenteDigitosDFe(local.fone), "Telefone");
  Campo(g, K::tcStr, id("14"), "email", 1, 60, 0, local.Email, "Endereço de E-mail");
  // Tested before the digits are extracted, since SomenteDigitosDFe would leave nothing of the
  // word. Any other value goes out as digits, and an empty one is optional.
  if (TrimDFe(local.IE) == "ISENTO")
    Campo(g, K::tcStr, id("15"), "IE", 0, 14, 1, TrimDFe(local.IE), "Inscrição Estadual");
  else
    Campo(g, K::tcStr, id("15"), "IE", 2, 14, 0, SomenteDigitosDFe(local.IE), "Inscrição Estadual");
  g.wGrupo(letra == 'F' ? "/retirada" : "/entrega");
}

// One group per authorised CNPJ or CPF; an empty list writes nothing. The limit of 10 is compared
// after the writing, so entries beyond it are not dropped.
void TNFeW::GerarAutXML() {
  for (const auto &aut : NFe.autXML) {
    Gerador.wGrupo("autXML", "GA");
    Gerador.wCampoCNPJCPF("G51", "G52", aut->CNPJCPF);
    Gerador.wGrupo("/autXML");
  }
  AlertaOcorrencias(NFe.autXML.Count(), 10, "G50", "autXML", "");
}
