// The local check of the authority's business rules over one document: header, model, items, totals and payments.
#include <cmath>
#include <cstdio>

#include "dfe/conversion.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/nfe_configuracoes.h"
#include "nfe/sefaz/notas_fiscais.h"

namespace {

// Inverse of CodigoIBGEParaSiglaUF, found by trying the codes 11 to 53; SP gives 35. An empty or
// unknown UF gives 0, which differs from the two-digit prefix of a real municipality code, so the
// rules that compare the two fail.
int UFCode(const std::string &uf) {
  if (uf.empty()) return 0;
  for (int c = 11; c <= 53; ++c)
    if (CodigoIBGEParaSiglaUF(c) == uf) return c;
  return 0;
}

// True when a and b differ by more than t; a difference equal to t is accepted. Rounding to nine
// decimals removes binary noise: 0.30 - 0.29 comes out slightly above 0.01 in double and would
// otherwise fail a tolerance of 0.01.
bool Diff(double a, double b, double t) {
  const double d = std::round(std::fabs(a - b) * 1e9) / 1e9;
  return d > t;
}

// Pads with zeros on the left up to w characters, so 7 with width 3 gives "007". A longer number
// is not cut: 1234 with width 3 stays "1234" and cannot equal a three-character slice of the key.
std::string Z(long long n, size_t w) {
  std::string s = std::to_string(n);
  if (s.size() < w) s.insert(0, w - s.size(), '0');
  return s;
}

// The first two digits of a municipality code are its state's code: 3550308 gives 35. A one-digit
// value, such as the 0 of a field not filled, is returned as it is.
int DoisPrimeiros(int cMun) {
  const std::string s = std::to_string(cMun);
  return s.size() >= 2 ? std::stoi(s.substr(0, 2)) : cMun;
}

bool Vazio(const std::string &s) { return TrimDFe(s).empty(); }

// Rebuilds the access key from the note's fields and compares it slice by slice: UF (2), year and
// month (4), CNPJ (14), model (2), series (3), number (9), emission type (1) and cNF (8). That
// covers 43 of the 44 digits; the last one, the check digit, is tested by rule 253.
bool ChaveConfere(const TNFe &n) {
  const std::string K = SomenteDigitosDFe(n.infNFe.ID);
  if (K.size() != 44) return false;
  int a, m, d, h, mi, s;
  n.Ide.dEmi.Decode(a, m, d, h, mi, s);
  std::string cnpj = SomenteDigitosDFe(n.Emit.CNPJCPF);
  // The key reserves 14 places for the issuer, so an 11-digit CPF is compared with three zeros in
  // front.
  if (cnpj.size() < 14) cnpj.insert(0, 14 - cnpj.size(), '0');
  return K.substr(0, 2) == Z(n.Ide.cUF, 2) && K.substr(2, 2) == Z(a, 4).substr(2, 2) && K.substr(4, 2) == Z(m, 2) &&
         K.substr(6, 14) == cnpj && K.substr(20, 2) == Z(n.Ide.modelo, 2) && K.substr(22, 3) == Z(n.Ide.serie, 3) &&
         K.substr(25, 9) == Z(n.Ide.nNF, 9) && K.substr(34, 1) == TipoEmissaoParaTexto(n.Ide.tpEmis) &&
         K.substr(35, 8) == Z(n.Ide.cNF, 8);
}

// Decides whether an item is a service: NCM "00" or a filled service list code. Services skip the
// NCM length rule, and their PIS and COFINS go to the ISSQN totals.
bool ItemDeServico(const TDetCollectionItem &d) {
  return TrimDFe(d.Prod.NCM) == "00" || !TrimDFe(d.Imposto.ISSQN.cListServ).empty();
}

}  // namespace

// Runs the rules in sequence and collects the failing ones, so one call reports several problems
// at once. It only reads the document; the text it builds goes to FErroRegrasdeNegocios. The item
// loop also accumulates the sums that the total rules after it compare, so those rules cannot be
// moved above it.
bool NotaFiscal::ValidarRegrasdeNegocios() {
  using TE = TpcnTipoEmissao;
  TConfiguracoesNFe &c = Conf();
  const TNFe &n = FNFe;
  const TIde &ide = n.Ide;
  // The assumed moment of receipt, in the configured time zone, plus five minutes of tolerance.
  // Serial counts days, so 5.0 / 1440 is five minutes: a note dated 4 minutes ahead of the clock
  // passes rule 703, and one dated 6 minutes ahead fails it.
  const double R = AgoraNoFusoConfigurado(c.WebServices().TimeZoneConf(), c.WebServices().UF()).Serial + 5.0 / 1440;
  const double dEmi = ide.dEmi.Serial;
  std::string erros;
  // The first argument is the failing condition, not the passing one. Both arguments are evaluated
  // at each call, so a condition must be valid even for a group that the note does not have.
  auto add = [&](bool falha, const std::string &msg) {
    if (falha) erros += msg + "\r\n";
  };
  const TE tpEmis = ide.tpEmis, forma = c.Geral().FormaEmissao();
  const bool nfce = ide.modelo == 65, nfe55 = ide.modelo == 55;
  // The version is a double; the small margin keeps a value a hair below 4.0 from being treated as
  // an older layout.
  const bool v400 = n.infNFe.Versao >= 4.0 - 1e-9;

  // Header.
  add(n.infNFe.Versao < 3.10 - 1e-9, "701-Rejeição: Versão inválida");
  add(!ChaveConfere(n), "502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
                        "correspondentes");
  add(!CodigoNumericoPermitido(ide.cNF, ide.nNF, 8), "897-Rejeição: Código numérico em formato inválido ");
  // Compares the state prefix of the issuer's municipality with the UF of the configured service,
  // not with the UF written in the note.
  add(std::to_string(n.Emit.EnderEmit.cMun).substr(0, 2) != std::to_string(c.WebServices().UFCodigo()),
      "226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
  add(dEmi > R, "703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
  // The difference is in days. Since R runs five minutes ahead, the limit is reached five minutes
  // before 30 full days.
  add(R - dEmi > 30, "228-Rejeição: Data de Emissão muito atrasada");
  add(!ConferirChaveAcesso(SomenteDigitosDFe(n.infNFe.ID)),
      "253-Rejeição: Digito Verificador da chave de acesso composta inválida");
  add(!ConferirCodigoMunicipio(ide.cMunFG), "270-Rejeição: Código Município do Fato Gerador: dígito inválido");
  add(DoisPrimeiros(ide.cMunFG) != UFCode(n.Emit.EnderEmit.UF),
      "271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");
  // These three rules compare the note's emission type with the contingency mode set in the
  // component: SCAN and SVC types are refused in normal mode, SCAN mode accepts only its own type,
  // and SVC mode accepts either of the two SVC types.
  add((tpEmis == TE::teSCAN || tpEmis == TE::teSVCAN || tpEmis == TE::teSVCRS) && forma == TE::teNormal,
      "570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
  add(tpEmis != TE::teSCAN && forma == TE::teSCAN,
      "571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN");
  add((forma == TE::teSVCAN || forma == TE::teSVCRS) && tpEmis != TE::teSVCAN && tpEmis != TE::teSVCRS,
      "713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
  add(c.WebServices().Ambiente() != ide.tpAmb,
      "252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e difere do ambiente "
      "do Web Service)");
  add((ide.procEmi == TpcnProcessoEmissao::peAvulsaFisco || ide.procEmi == TpcnProcessoEmissao::peAvulsaContribuinte) &&
          tpEmis != TE::teNormal,
      "370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");
  // A Serial of 0 stands for a contingency date that was not given. Normal emission must carry
  // neither date nor justification, while the next rule demands the justification for the FS,
  // FS-DA and off-line types.
  add(tpEmis == TE::teNormal && (!ide.xJust.empty() || ide.dhCont.Serial != 0),
      "556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão normal");
  add((tpEmis == TE::teContingencia || tpEmis == TE::teFSDA || tpEmis == TE::teOffLine) && ide.xJust.empty(),
      "557-A Justificativa de entrada em contingência deve ser informada");
  add(ide.dhCont.Serial > R, "558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
  // Without the test for a date above 0, a note with no contingency date would look tens of
  // thousands of days late and fail.
  add(ide.dhCont.Serial > 0 && R - ide.dhCont.Serial > 30, "569-Rejeição: Data de entrada em contingência muito atrasada");
  add(!ConferirCNPJouCPF(SomenteDigitosDFe(n.Emit.CNPJCPF)), "207-Rejeição: CNPJ do emitente inválido");
  add(!ConferirCodigoMunicipio(n.Emit.EnderEmit.cMun), "272-Rejeição: Código Município do Emitente: dígito inválido");
  add(DoisPrimeiros(n.Emit.EnderEmit.cMun) != UFCode(n.Emit.EnderEmit.UF),
      "273-Rejeição: Código Município do Emitente: difere da UF do emitente");
  add(n.Emit.IE.empty(), "229-Rejeição: IE do emitente não informada");
  add(!ConferirInscricaoEstadual(n.Emit.IE, n.Emit.EnderEmit.UF), "209-Rejeição: IE do emitente inválida ");
  // Kept as digits only, because its length tells a CNPJ from a CPF. The CNPJ is checked here for
  // both models; the CPF is checked further down, only for model 55.
  const std::string docDest = TrimDFe(SomenteDigitosDFe(n.Dest.CNPJCPF));
  add(docDest.size() > 13 && !ConferirCNPJ(docDest), "208-Rejeição: CNPJ do destinatário inválido");
  // Shared by the pickup and delivery places, which differ only in the message texts. For UF "EX"
  // the municipality must be 9999999, whose prefix 99 also satisfies the third rule. A place that
  // was not filled in, with empty UF and name, raises none of the three.
  auto local = [&](const TLocalNFe &l, const char *m513, const char *m276, const char *m277) {
    add(l.UF == "EX" && l.cMun != 9999999, m513);
    add(l.UF != "EX" && !l.xMun.empty() && !ConferirCodigoMunicipio(l.cMun), m276);
    add(!l.UF.empty() && l.cMun > 0 && DoisPrimeiros(l.cMun) != (l.UF == "EX" ? 99 : UFCode(l.UF)), m277);
  };
  local(n.Retirada, "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"",
        "276-Rejeição: Código Município do Local de Retirada: dígito inválido",
        "277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");
  local(n.Entrega, "515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"",
        "278-Rejeição: Código Município do Local de Entrega: dígito inválido",
        "279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");
  const TTransporta &tr = n.Transp.Transporta;
  const std::string docTr = TrimDFe(SomenteDigitosDFe(tr.CNPJCPF));
  // Above 13 digits the carrier's document is checked as a CNPJ, and up to 11 digits as a CPF. The
  // test on the original field keeps a note without a carrier from failing.
  add(!Vazio(tr.CNPJCPF) && docTr.size() > 13 && !ConferirCNPJ(docTr), "542-Rejeição: CNPJ do Transportador inválido");
  add(!Vazio(tr.CNPJCPF) && docTr.size() <= 11 && !ConferirCPF(docTr), "543-Rejeição: CPF do Transportador inválido");
  add(!Vazio(tr.IE) && Vazio(tr.UF), "559-Rejeição: UF do Transportador não informada");
  add(!Vazio(tr.IE) && !ConferirInscricaoEstadual(tr.IE, tr.UF), "544-Rejeição: IE do Transportador inválida");

  const TpcnPresencaComprador pres = ide.indPres;
  const bool entrega = pres == TpcnPresencaComprador::pcEntregaDomicilio;
  // The rules from here on depend on the model: 65 takes this branch, 55 takes the next one, and
  // another model goes through neither.
  if (nfce) {
    // Applies only to the on-line emission types, since a contingency note is sent later by
    // nature. With R five minutes ahead, the ten minutes subtracted leave five: a note issued at
    // 10:00 passes at 10:04 (9:59 against 10:00) and fails at 10:06 (10:01).
    add(R - 10.0 / 1440 > dEmi &&
            (tpEmis == TE::teNormal || tpEmis == TE::teSCAN || tpEmis == TE::teSVCAN || tpEmis == TE::teSVCRS),
        "704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
    add(ide.dSaiEnt.Serial != 0, "705-Rejeição: NFC-e com data de entrada/saída");
    add(ide.tpNF == TpcnTipoNFe::tnEntrada, "706-Rejeição: NFC-e para operação de entrada");
    add(ide.idDest != TpcnDestinoOperacao::doInterna, "707-NFC-e para operação interestadual ou com o exterior");
    add(ide.tpImp != TpcnTipoImpressao::tiNFCe && ide.tpImp != TpcnTipoImpressao::tiMsgEletronica,
        "709-Rejeição: NFC-e com formato de DANFE inválido");
    add(tpEmis == TE::teSCAN, "782-Rejeição: NFC-e não é autorizada pelo SCAN");
    add(tpEmis == TE::teSVCAN || tpEmis == TE::teSVCRS, "783-Rejeição: NFC-e não é autorizada pela SVC");
    add(ide.finNFe != TpcnFinalidadeNFe::fnNormal, "715-Rejeição: Rejeição: NFC-e com finalidade inválida");
    add(ide.indFinal == TpcnConsumidorFinal::cfNao, "716-Rejeição: NFC-e em operação não destinada a consumidor final");
    // Home delivery is the one accepted alternative to a sale in person. The same flag then lifts
    // the bans on freight and carrier data below, and in exchange makes an address and the
    // carrier's document and name mandatory.
    add(pres != TpcnPresencaComprador::pcPresencial && !entrega, "717-Rejeição: NFC-e em operação não presencial");
    add(entrega && n.Emit.EnderEmit.UF == "XX", "785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
    add(ide.NFref.Count() > 0, "708-Rejeição: NFC-e não pode referenciar documento fiscal");
    add(!Vazio(n.Emit.IEST), "718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
    add(entrega && Vazio(n.Entrega.xLgr) && Vazio(n.Dest.EnderDest.xLgr),
        "787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
    add(n.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte, "789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
    add(!Vazio(n.Dest.IE), "729-Rejeição: NFC-e com informação da IE do destinatário");
    add(!Vazio(n.Dest.ISUF), "730-Rejeição: NFC-e com Inscrição Suframa");
    add(n.Transp.modFrete != TpcnModalidadeFrete::mfSemFrete && !entrega, "753-Rejeição: NFC-e com Frete");
    add(!entrega && (!Vazio(tr.CNPJCPF) || !Vazio(tr.xNome) || !Vazio(tr.IE) || !Vazio(tr.xEnder) || !Vazio(tr.xMun) ||
                     !Vazio(tr.UF)),
        "754-Rejeição: NFC-e com dados do Transportador");
    add(entrega && (Vazio(tr.CNPJCPF) || Vazio(tr.xNome)),
        "786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");
    const TretTransp &rt = n.Transp.retTransp;
    // Retention data is detected by its values: an amount above zero, a CFOP or a municipality is
    // enough to count as a filled group.
    add(rt.vServ > Currency() || rt.vBCRet > Currency() || rt.pICMSRet > Currency() || rt.vICMSRet > Currency() ||
            !Vazio(rt.CFOP) || rt.cMunFG > 0,
        "755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
    const TveicTransp &vt = n.Transp.veicTransp;
    add(!Vazio(vt.placa) || !Vazio(vt.UF) || !Vazio(vt.RNTC), "756-Rejeição: NFC-e com dados do veículo de Transporte");
    add(n.Transp.Reboque.Count() > 0, "757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
    add(!Vazio(n.Transp.vagao), "758-Rejeição: NFC-e com dados do Vagão de Transporte");
    add(!Vazio(n.Transp.balsa), "759-Rejeição: NFC-e com dados da Balsa de Transporte");
    const TFat &f = n.Cobr.Fat;
    add(!Vazio(f.nFat) || f.vOrig > Currency() || f.vDesc > Currency() || f.vLiq > Currency() || n.Cobr.Dup.Count() > 0,
        "760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
    add(n.pag.Count() == 0, "769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
    add(!(Vazio(n.compra.xNEmp) && Vazio(n.compra.xPed) && Vazio(n.compra.xCont)),
        "762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
    add(!Vazio(n.cana.safra) || !Vazio(n.cana.ref) || n.cana.fordia.Count() > 0 || n.cana.deduc.Count() > 0,
        "763-Rejeição: NFC-e com dados de aquisição de Cana");
  } else if (nfe55) {
    // A Serial of 0 means that the exit date is absent, which is allowed. The two lower-limit
    // rules need the explicit test for it; rule 504 does not, because 0 - R is negative.
    const double dSai = ide.dSaiEnt.Serial;
    add(dSai - R > 30, "504-Rejeição: Data de Entrada/Saída posterior ao permitido");
    add(dSai != 0 && R - dSai > 30, "505-Rejeição: Data de Entrada/Saída anterior ao permitido");
    add(dSai != 0 && dSai < dEmi, "506-Rejeição: Data de Saída menor que a Data de Emissão");
    add(ide.tpImp == TpcnTipoImpressao::tiNFCe || ide.tpImp == TpcnTipoImpressao::tiMsgEletronica,
        "710-Rejeição: NF-e com formato de DANFE inválido");
    add(tpEmis == TE::teOffLine, "711-Rejeição: NF-e com contingência off-line");
    // A complementary note must refer to exactly one document. With none or several, rule 254 or
    // 255 reports it, and the comparison with the referenced document is skipped because item 0
    // may not exist or may not be the right one.
    const bool compl_ = ide.finNFe == TpcnFinalidadeNFe::fnComplementar;
    add(compl_ && ide.NFref.Count() == 0, "254-Rejeição: NF-e complementar não possui NF referenciada");
    add(compl_ && ide.NFref.Count() > 1, "255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
    if (compl_ && ide.NFref.Count() == 1) {
      const TNFrefCollectionItem &r1 = ide.NFref[0];
      bool f269 = !r1.RefNF.CNPJ.empty() && r1.RefNF.CNPJ != n.Emit.CNPJCPF;
      // The reference may be a common invoice or a rural producer's one, and only filled fields
      // are compared. The second is examined only when the first raised nothing, so a single line
      // is reported. The documents are compared as written, punctuation included.
      if (!f269) f269 = !r1.RefNFP.CNPJCPF.empty() && r1.RefNFP.CNPJCPF != n.Emit.CNPJCPF;
      add(f269, "269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
      const int uf = UFCode(n.Emit.EnderEmit.UF);
      // A document number above 0 shows which kind of reference is filled; without that test, the
      // UF 0 of the unused kind would always differ.
      bool f678 = r1.RefNF.nNF > 0 && r1.RefNF.cUF != uf;
      if (!f678) f678 = r1.RefNFP.nNF > 0 && r1.RefNFP.cUF != uf;
      add(f678, "678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
    }
    add(ide.finNFe == TpcnFinalidadeNFe::fnDevolucao && ide.NFref.Count() == 0,
        "321-Rejeição: NF-e devolução não possui NF referenciada");
    add(entrega, "794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
    // A recipient without a document is accepted here; rule 721 below asks for one in interstate
    // operations.
    add(!docDest.empty() && docDest.size() <= 11 && !ConferirCPF(docDest), "237-Rejeição: CPF do destinatário inválido");
    add(ide.idDest == TpcnDestinoOperacao::doInterestadual && Vazio(n.Dest.CNPJCPF),
        "721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
    add(ide.idDest == TpcnDestinoOperacao::doInterna && !Vazio(n.Dest.idEstrangeiro) &&
            ide.indFinal != TpcnConsumidorFinal::cfConsumidorFinal,
        "723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
    add(Vazio(n.Dest.xNome), "724-Rejeição: NF-e sem o nome do destinatário");
    add(Vazio(n.Dest.EnderDest.xLgr), "726-Rejeição: NF-e sem a informação de endereço do destinatário");
    // 509: an operation abroad whose destination municipality is not the code of abroad.
    add(ide.idDest == TpcnDestinoOperacao::doExterior && n.Dest.EnderDest.cMun != 9999999,
        "509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o exterior");
    add(ide.idDest == TpcnDestinoOperacao::doExterior && n.Dest.EnderDest.UF != "EX",
        "727-Rejeição: Operação com Exterior e UF diferente de EX");
    add(ide.idDest == TpcnDestinoOperacao::doInterestadual && n.Dest.EnderDest.UF == "EX",
        "771-Rejeição: Operação Interestadual e UF de destino com EX");
    // A sale in person may go to a buyer from another state and still be an internal operation, so
    // the UF comparison is skipped for it.
    add(ide.idDest == TpcnDestinoOperacao::doInterna && n.Dest.EnderDest.UF != n.Emit.EnderEmit.UF &&
            pres != TpcnPresencaComprador::pcPresencial,
        "773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
    add(ide.idDest == TpcnDestinoOperacao::doExterior && n.Dest.indIEDest != TpcnindIEDest::inNaoContribuinte,
        "790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
    // The payment group changes role with the layout: mandatory from 4.00 on, forbidden before it.
    add(v400 && n.pag.Count() == 0, "769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento");
    add(!v400 && n.pag.Count() > 0, "768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    add(v400 && pres == TpcnPresencaComprador::pcPresencialForaEstabelecimento && ide.NFref.Count() == 0,
        "864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não informada NF "
        "referenciada");
    const TveicTransp &vt = n.Transp.veicTransp;
    add(v400 && ide.idDest == TpcnDestinoOperacao::doInterestadual &&
            (!Vazio(vt.placa) || !Vazio(vt.UF) || !Vazio(vt.RNTC) || n.Transp.Reboque.Count() > 0),
        "868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados");
    if (v400 && (ide.finNFe == TpcnFinalidadeNFe::fnNormal || compl_)) {
      const TFat &f = n.Cobr.Fat;
      add(f.vDesc > f.vOrig, "895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura");
      // The comparison is exact. A note without an invoice group has zero in the three fields and
      // passes, since 0 = 0 - 0.
      add(f.vLiq != f.vOrig - f.vDesc,
          "902-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto");
      // The time of day is dropped so that an instalment due on the day of emission is accepted.
      const double dataEmi = std::floor(dEmi);
      // The order check starts from the emission date, so a first instalment dated earlier raises
      // both 894 and 867. Equal dates pass. With emission on day 10, due dates 10, 20, 15 raise
      // 867 for the third only.
      double anterior = dataEmi;
      Currency soma;
      for (const auto &dup : n.Cobr.Dup) {
        add(dup->nDup.empty(), "857-Rejeição: Número da parcela inválido ou não informado");
        add(dup->dVenc.Serial < dataEmi,
            "894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
        add(dup->dVenc.Serial < anterior,
            "867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de vencimento da parcela "
            "anterior");
        anterior = dup->dVenc.Serial;
        soma += dup->vDup;
      }
      // Fails when the instalments add up to less than the net value. For an original value of
      // 100.00 with a discount of 10.00 and a net value of 90.00, instalments of 45.00 and 40.00
      // give 85.00 and fail; two of 45.00 pass.
      add(n.Cobr.Dup.Count() > 0 && ((f.vLiq > Currency() && soma < f.vLiq) || soma < f.vOrig - f.vDesc),
          "851-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
    }
  }

  // The number of digits chooses the check: up to 11 as a CPF, more than that as a CNPJ. Each
  // entry is tested, so the same message can appear more than once.
  for (const auto &a : n.autXML) {
    const std::string d = TrimDFe(SomenteDigitosDFe(a->CNPJCPF));
    add(d.size() <= 11 && !ConferirCPF(d), "325-Rejeição: CPF autorizado para download inválido");
    add(d.size() > 11 && !ConferirCNPJ(d), "323-Rejeição: CNPJ autorizado para download inválido");
  }

  // Items, with the sums of the totals.
  Currency S_vTotTrib, S_vFrete, S_vSeg, S_vOutro, S_vDesc, S_vII, S_vIPI, S_vIPIDevol, S_vICMSDeson, S_vPIS, S_vCOFINS,
      S_vPISServ, S_vCOFINSServ, S_vBC, S_vICMS, S_vBCST, S_vST, S_vFCP, S_vFCPST, S_vFCPSTRet, S_vICMSMonoReten,
      S_vPISST, S_vCOFINSST, S_vProd;
  // These become true as soon as one item matches and stay true; they then change the total rules
  // for the whole note, not just for that item.
  bool faturamentoDireto = false, importacao = false, combustivelFora = false;
  for (const auto &item : n.Det) {
    const TDetCollectionItem &d = *item;
    const TProd &p = d.Prod;
    const TImposto &im = d.Imposto;
    const TICMS &icms = im.ICMS;
    // Closes the bracket that the item messages leave open, so "[nItem: " becomes "[nItem: 3]" for
    // item 3. A message passed to itemAdd must therefore end with that opening.
    const std::string fim = std::to_string(p.nItem) + "]";
    auto itemAdd = [&](bool falha, const std::string &msg) { add(falha, msg + fim); };
    const bool servico = ItemDeServico(d);
    const std::string cfop = SomenteDigitosDFe(p.CFOP);
    itemAdd(!servico && TrimDFe(p.NCM).size() < 8, "777-Rejeição: Obrigatória a informação do NCM completo [nItem: ");
    if (nfce) {
      using CS = TpcnCSOSNIcms;
      using CT = TpcnCSTIcms;
      itemAdd(icms.CSOSN == CS::csosn101 || icms.CSOSN == CS::csosn201 || icms.CSOSN == CS::csosn202 ||
                  icms.CSOSN == CS::csosn203,
              "383-Rejeição: NFC-e Item com CSOSN indevido [nItem: ");
      itemAdd(icms.CST == CT::cst10 || icms.CST == CT::cst30 || icms.CST == CT::cst50 || icms.CST == CT::cst51 ||
                  icms.CST == CT::cst70,
              "766-Rejeição: NFC-e Item com CST indevido [nItem: ");
      // An empty CFOP needs its own test, because searching for an empty text succeeds at position
      // 0 and would let it pass.
      itemAdd(cfop.empty() ||
                  std::string("XXXX,5101,5102,5103,5104,5115,5405,5656,5667,5933,5949").find(cfop) == std::string::npos,
              "725-Rejeição: NFC-e com CFOP inválido [nItem: ");
      itemAdd(p.IndTot == TpcnIndicadorTotal::itNaoSomaTotalNFe,
              "774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ");
      itemAdd(!p.veicProd.chassi.empty(), "736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ");
      itemAdd(p.arma.Count() > 0, "738-Rejeição: NFC-e com grupo de Armamentos [nItem: ");
      itemAdd(!p.nRECOPI.empty(), "348-Rejeição: NFC-e com grupo RECOPI [nItem: ");
      itemAdd(icms.CST == CT::cst51, "740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ");
      itemAdd(icms.CST == CT::cstPart10 || icms.CST == CT::cstPart90,
              "741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ");
      const TIPI &ipi = im.IPI;
      itemAdd(!ipi.cEnq.empty() || !ipi.vBC.IsZero() || !ipi.qUnid.IsZero() || !ipi.vUnid.IsZero() ||
                  !ipi.pIPI.IsZero() || !ipi.vIPI.IsZero(),
              "742-Rejeição: NFC-e com grupo do IPI [nItem: ");
      const TII &ii = im.II;
      // A CFOP beginning with 3 marks an import, so it fails this rule even when the import tax
      // amounts are zero.
      itemAdd(ii.vBc > Currency() || ii.vDespAdu > Currency() || ii.vII > Currency() || ii.vIOF > Currency() ||
                  p.CFOP.rfind("3", 0) == 0,
              "743-Rejeição: NFC-e com grupo do II [nItem: ");
      const TPISST &ps = im.PISST;
      itemAdd(ps.vBc > Currency() || ps.pPis > Currency() || ps.qBCProd > Currency() || ps.vAliqProd > Currency() ||
                  ps.vPIS > Currency(),
              "746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ");
      const TCOFINSST &cs = im.COFINSST;
      itemAdd(cs.vBC > Currency() || cs.pCOFINS > Currency() || cs.qBCProd > Currency() || cs.vAliqProd > Currency() ||
                  cs.vCOFINS > Currency(),
              "749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ");
    }
    // The arithmetic rules 629, 630 and 528 apply only to normal notes; a complementary or
    // adjustment note may carry values without a matching quantity or base.
    const bool normal = ide.finNFe == TpcnFinalidadeNFe::fnNormal;
    // The product is calculated in double and may differ from vProd by one cent. A unit price of
    // 3.333 times 3 gives 9.999, accepted for 10.00; 3.30 times 3 gives 9.90 and fails.
    itemAdd(normal && Diff(p.vUnCom * p.qCom.ToDouble(), p.vProd.ToDouble(), 0.01),
            "629-Rejeição: Valor do Produto difere do produto Valor Unitário de Comercialização e Quantidade Comercial "
            "[nItem: ");
    itemAdd(normal && Diff(p.vUnTrib * p.qTrib.ToDouble(), p.vProd.ToDouble(), 0.01),
            "630-Rejeição: Valor do Produto difere do produto Valor Unitário de Tributação e Quantidade Tributável "
            "[nItem: ");
    {
      using CT = TpcnCSTIcms;
      // Limited to the CSTs listed. A rate of 18 on a base of 55.55 gives 9.999, so a tax of 10.00
      // is accepted within the one-cent tolerance.
      itemAdd((icms.CST == CT::cst00 || icms.CST == CT::cst10 || icms.CST == CT::cst20 || icms.CST == CT::cst70) &&
                  normal && Diff(icms.pICMS.ToDouble() / 100 * icms.vBC.ToDouble(), icms.vICMS.ToDouble(), 0.01),
              "528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ");
    }
    itemAdd(icms.motDesICMS == TpcnMotivoDesoneracaoICMS::mdiSuframa && n.Dest.ISUF.empty(),
            "625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ");
    const TISSQN &iss = im.ISSQN;
    // A single filled ISSQN field is enough to require the issuer's municipal registration.
    itemAdd(n.Emit.IM.empty() && (iss.vBC > Currency() || iss.vAliq > Currency() || iss.vISSQN > Currency() ||
                                  iss.cMunFG > 0 || !iss.cListServ.empty()),
            "530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ");
    itemAdd(iss.cMunFG > 0 && !ConferirCodigoMunicipio(iss.cMunFG),
            "287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ");
    if (v400) {
      const std::string ean = TrimDFe(p.cEAN), eanTrib = TrimDFe(p.cEANTrib);
      // "SEM GTIN" declares that the product has no code. It satisfies rule 889, which only
      // rejects an empty field, but does not count as a code, so the digit and prefix checks skip
      // it. Rules 885 and 886 together require both codes to be present or both absent.
      const bool temEan = !ean.empty() && ean != "SEM GTIN", temEanTrib = !eanTrib.empty() && eanTrib != "SEM GTIN";
      itemAdd(temEan && !ConferirGTIN(ean), "611-Rejeição: GTIN (cEAN) inválido [nItem: ");
      itemAdd(temEan && !ConferirPrefixoGTIN(ean), "882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ");
      itemAdd(temEan && !temEanTrib,
              "885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ");
      itemAdd(temEanTrib && !ConferirGTIN(eanTrib), "612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ");
      itemAdd(temEanTrib && !ConferirPrefixoGTIN(eanTrib),
              "884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ");
      itemAdd(temEanTrib && !temEan,
              "886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ");
      itemAdd(ean.empty(), "889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ");
      itemAdd(p.indEscala == TpcnIndEscala::ieNaoRelevante && p.CNPJFab.empty(),
              "879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante [nItem: ");
      itemAdd(!p.CNPJFab.empty() && !ConferirCNPJ(p.CNPJFab),
              "489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ");
      itemAdd(p.comb.cProdANP == 210203001 && MaiusculasAsciiDFe(p.uTrib) != "KG",
              "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ");
      for (const auto &r : p.rastro) {
        itemAdd(r->dFab.Serial > dEmi, "877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ");
        itemAdd(r->dFab.Serial > r->dVal.Serial,
                "870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ");
      }
      for (const auto &m : p.med) {
        const std::string cf = p.CFOP;
        // Operations with these CFOPs are exempt from batch tracing. They are compared with the
        // CFOP as written in the item, not with the digits-only copy used above.
        const bool cfopLivre = cf == "5922" || cf == "6922" || cf == "5118" || cf == "6118" || cf == "5119" ||
                               cf == "6119" || cf == "5120" || cf == "6120";
        // Tracing is demanded only for outgoing notes, and not for complementary, adjustment or
        // return notes, nor for internet and telephone sales. The rule sits inside the medicine
        // loop, so an item with two medicines and no batch data yields two lines.
        itemAdd(!m->cProdANVISA.empty() && p.rastro.Count() == 0 && ide.finNFe != TpcnFinalidadeNFe::fnComplementar &&
                    ide.finNFe != TpcnFinalidadeNFe::fnAjuste && ide.finNFe != TpcnFinalidadeNFe::fnDevolucao &&
                    pres != TpcnPresencaComprador::pcInternet && pres != TpcnPresencaComprador::pcTeleatendimento &&
                    !cfopLivre && ide.tpNF == TpcnTipoNFe::tnSaida,
                "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ");
      }
      // Rules 461 and 855 are two sides of the same product code: another product must not carry
      // the percentages, and this one must have them add up to exactly 100, for example 60 + 30 +
      // 10.
      itemAdd(p.comb.cProdANP != 210203001 &&
                  (p.comb.pGLP > Currency() || p.comb.pGNn > Currency() || p.comb.pGNi > Currency()),
              "461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de GLP "
              "[nItem: ");
      itemAdd(p.comb.cProdANP == 210203001 && p.comb.pGLP + p.comb.pGNn + p.comb.pGNi != Currency::FromInt(100),
              "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 [nItem: ");
    }

    // These sums take in each item whatever its IndTot says, unlike the ones in the block below.
    // Moving a line from one group to the other changes which items the matching total rule
    // counts.
    S_vTotTrib += im.vTotTrib;
    S_vFrete += p.vFrete;
    S_vSeg += p.vSeg;
    S_vOutro += p.vOutro;
    S_vDesc += p.vDesc;
    S_vII += im.II.vII;
    S_vIPI += im.IPI.vIPI;
    S_vIPIDevol += d.vIPIDevol;
    // The PIS and COFINS amounts that follow go to one of two sums: services are compared with the
    // ISSQN totals and the rest with the ICMS totals.
    S_vICMSDeson += icms.vICMSDeson;
    (servico ? S_vPISServ : S_vPIS) += im.PIS.vPIS;
    (servico ? S_vCOFINSServ : S_vCOFINS) += im.COFINS.vCOFINS;
    const bool soma = p.IndTot == TpcnIndicadorTotal::itSomaTotalNFe;
    // Bases, taxes and product values count only when the item is marked as part of the note's
    // total.
    if (soma) {
      S_vBC += icms.vBC;
      S_vICMS += icms.vICMS;
      S_vBCST += icms.vBCST;
      S_vST += icms.vICMSST;
      S_vFCP += icms.vFCP;
      S_vFCPST += icms.vFCPST;
      S_vFCPSTRet += icms.vFCPSTRet;
      S_vICMSMonoReten += icms.vICMSMonoReten;
      // PIS-ST and COFINS-ST enter the note's value only when the item says that they compose it;
      // neither has a total rule of its own here.
      if (im.PISST.indSomaPISST == TIndSomaPISST::ispPISSTCompoe) S_vPISST += im.PISST.vPIS;
      if (im.COFINSST.indSomaCOFINSST == TIndSomaCOFINSST::iscCOFINSSTCompoe) S_vCOFINSST += im.COFINSST.vCOFINS;
      // A service's value is left out because vServ adds it to V separately; counting it here too
      // would double it. Adjustment notes are the exception.
      if (!servico || ide.finNFe == TpcnFinalidadeNFe::fnAjuste) S_vProd += p.vProd;
    }
    faturamentoDireto = faturamentoDireto || p.veicProd.tpOP == TpcnTipoOperacao::toFaturamentoDireto;
    importacao = importacao || p.CFOP.rfind("3", 0) == 0;
    // Remembers a fuel item consumed in a state other than the issuer's, which releases the note
    // from rule 772.
    combustivelFora = combustivelFora || (v400 && !p.comb.UFcons.empty() && p.comb.UFcons != n.Emit.EnderEmit.UF);
  }

  const TICMSTot &t = n.Total.ICMSTot;
  const Currency vServ = n.Total.ISSQNtot.vServ;
  // The expected total of the note. Direct invoicing of vehicles leaves out ICMS-ST, FCP-ST,
  // retained single-phase ICMS and returned IPI. With products 100.00, ST 10.00, freight 5.00 and
  // discount 3.00, the usual sum is 112.00 and the direct one 102.00.
  const Currency V = faturamentoDireto
                         ? S_vProd + S_vFrete + S_vSeg + S_vOutro + S_vII + S_vIPI + vServ + S_vPISST + S_vCOFINSST -
                               (S_vDesc + S_vICMSDeson)
                         : S_vProd + S_vST + S_vFrete + S_vSeg + S_vOutro + S_vII + S_vIPI + vServ + S_vFCPST +
                               S_vICMSMonoReten + S_vIPIDevol + S_vPISST + S_vCOFINSST - (S_vDesc + S_vICMSDeson);
  add(!combustivelFora && ide.idDest == TpcnDestinoOperacao::doInterestadual &&
          n.Dest.EnderDest.UF == n.Emit.EnderEmit.UF && n.Dest.CNPJCPF != n.Emit.CNPJCPF &&
          n.Entrega.UF == n.Emit.EnderEmit.UF,
      "772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");
  // Unless a rule uses Diff, the sums are compared exactly with the totals declared in the note,
  // so one cent of difference is an error.
  add(S_vBC != t.vBC, "531-Rejeição: Total da BC ICMS difere do somatório dos itens");
  add(S_vICMS != t.vICMS, "532-Rejeição: Total do ICMS difere do somatório dos itens");
  add(S_vICMSDeson != t.vICMSDeson, "795-Rejeição: Total do ICMS desonerado difere do somatório dos itens");
  add(S_vBCST != t.vBCST, "533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
  add(S_vST != t.vST, "534-Rejeição: Total do ICMS-ST difere do somatório dos itens");
  // The tolerance of 0.009 absorbs fractions of a cent but not a whole one: 10.00 against 10.01
  // still fails.
  add(Diff(S_vProd.ToDouble(), t.vProd.ToDouble(), 0.009),
      "564-Rejeição: Total do Produto / Serviço difere do somatório dos itens");
  add(S_vFrete != t.vFrete, "535-Rejeição: Total do Frete difere do somatório dos itens");
  add(S_vSeg != t.vSeg, "536-Rejeição: Total do Seguro difere do somatório dos itens");
  add(S_vDesc != t.vDesc, "537-Rejeição: Total do Desconto difere do somatório dos itens");
  add(S_vII != t.vII, "601-Rejeição: Total do II difere do somatório dos itens");
  add(S_vIPI != t.vIPI, "538-Rejeição: Total do IPI difere do somatório dos itens");
  add(S_vPIS != t.vPIS, "602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS");
  add(S_vCOFINS != t.vCOFINS, "603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS");
  add(S_vOutro != t.vOutro, "604-Rejeição: Total do vOutro difere do somatório dos itens");
  // Compared with the ISSQN totals, since these sums hold only the service items.
  add(S_vPISServ != n.Total.ISSQNtot.vPIS, "608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN");
  add(S_vCOFINSServ != n.Total.ISSQNtot.vCOFINS,
      "609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN");
  add(S_vFCP != t.vFCP, "861-Rejeição: Total do FCP difere do somatório dos itens");
  // FCP-ST, retained FCP-ST and returned IPI totals are compared only for model 55.
  add(nfe55 && S_vFCPST != t.vFCPST, "862-Rejeição: Total do FCP ST difere do somatório dos itens");
  add(nfe55 && S_vFCPSTRet != t.vFCPSTRet,
      "859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do somatório dos itens");
  add(nfe55 && S_vIPIDevol != t.vIPIDevol, "863-Rejeição: Total do IPI devolvido difere do somatório dos itens");
  // Accepts the declared total with the relieved ICMS deducted or not. If V is 90.00 after
  // deducting 10.00, a vNF of 90.00 or 100.00 passes and 95.00 fails. A note with an import item
  // skips the rule altogether.
  add(!importacao && V != t.vNF && Diff(V.ToDouble(), t.vNF.ToDouble(), 0.009) &&
          Diff((V + S_vICMSDeson).ToDouble(), t.vNF.ToDouble(), 0.009),
      "610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
  add(S_vTotTrib != t.vTotTrib, "685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");

  // Payments.
  Currency P;
  // One payment marked as "no payment" is enough to set this, even when others carry values.
  bool semPagamento = false;
  for (const auto &pg : n.pag) {
    P += pg->vPag;
    semPagamento = semPagamento || pg->tPag == TpcnFormaPagamento::fpSemPagamento;
  }
  const Currency vNF = t.vNF, vTroco = n.pag.vTroco;
  const bool normalOuCompl =
      ide.finNFe == TpcnFinalidadeNFe::fnNormal || ide.finNFe == TpcnFinalidadeNFe::fnComplementar;
  // Before 4.00 the payments of an NFC-e must equal the total exactly; from 4.00 on they may
  // exceed it, and the change rules below explain the surplus.
  if (nfce && !v400) add(P != vNF, "767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
  if (nfce && v400 && normalOuCompl) {
    add(semPagamento, "899-Rejeição: Informado incorretamente o campo meio de pagamento");
    add(vNF > P, "865-Rejeição: Total dos pagamentos menor que o total da nota");
  }
  if (v400 && normalOuCompl) {
    // Total 80.00 paid with 100.00: change 20.00 passes, no change raises 866, and change 15.00
    // raises 869 because 100.00 - 15.00 is not 80.00. Both models are checked.
    add(vTroco.IsZero() && vNF < P,
        "866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o total da nota");
    add(vTroco > Currency() && vNF != P - vTroco, "869-Rejeição: Valor do troco incorreto");
  }
  // A return note moves no money, so each payment listed must be of the "no payment" type; one
  // line is added for each that is not.
  if (v400 && ide.finNFe == TpcnFinalidadeNFe::fnDevolucao)
    for (const auto &pg : n.pag)
      add(pg->tPag != TpcnFormaPagamento::fpSemPagamento,
          "871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");

  // Success clears the stored text, so ErroRegrasdeNegocios does not keep showing the failures of
  // an earlier run after the note was corrected.
  if (erros.empty()) {
    FErroRegrasdeNegocios.clear();
    return true;
  }
  // The note's number heads the text so that the lines can be told apart when the list joins
  // several notes.
  FErroRegrasdeNegocios = "Erro(s) nas Regras de negócios da nota: " + std::to_string(ide.nNF) + "\r\n" + erros;
  return false;
}

// Goes on after a failing document, so Erros covers the whole list and each note has its own text
// refreshed. An empty list returns true with Erros empty.
bool TNotasFiscais::ValidarRegrasdeNegocios(std::string &Erros) {
  Erros.clear();
  bool ok = true;
  for (auto &n : FItens) {
    if (n->ValidarRegrasdeNegocios()) continue;
    ok = false;
    // The repetition test looks for the note's whole text, header included, so two notes are
    // merged only when both the number and the failures are the same.
    if (Erros.find(n->ErroRegrasdeNegocios()) == std::string::npos) Erros += n->ErroRegrasdeNegocios() + "\r\n";
  }
  return ok;
}
