// TfrlDANFeRLRetrato, the A4 portrait DANFE: stub, header, party and billing blocks, item grid and additional data.
#include "danfe/danfe_rl_retrato.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "danfe/danfe_masks.h"
#include "danfe/danfe_rl_comum.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/nfe_component.h"
#include "platform/report/report_setup.h"

using namespace danferl;

namespace {

const QString PortalNacional = QStringLiteral("www.nfe.fazenda.gov.br/portal");

// Optional parts are tested through this, so text that trims to nothing counts as absent: an
// address complement of two blanks adds nothing to the line, and a blank street keeps the pickup
// or delivery block hidden.
bool Vazio(const std::string &t) { return TrimDFe(t).empty(); }
// Trims before converting. PreencherEmitente joins address pieces with its own separators, so
// blanks kept around a piece would show up as double spaces in the printed line.
QString QT(const std::string &t) { return Q(TrimDFe(t)); }


}  // namespace

// Hands the object out through the base class, so callers can choose a layout without including
// this one's header.
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLRetrato() { return std::make_unique<TfrlDANFeRLRetrato>(); }

// Nothing is laid out here. Montar dereferences fpDANFe and fpNFe from its first lines, so both
// must be set between construction and the call to Montar.
TfrlDANFeRLRetrato::TfrlDANFeRLRetrato() = default;

// Builds one captioned cell between the vertical edges x0 and x1, h units high, and returns the
// value label so that the caller can fill it. The caption is named nome plus "Tit"; PrepararStatus
// and PreencherIdentificacao look up "rllDadosVariaveis3Tit" by that rule, so the suffix must not
// change.
ReportLabel &TfrlDANFeRLRetrato::Celula(ReportContainer &c, const QString &nome, const QString &titulo, double x0,
                                         double x1, double top, double h, Qt::Alignment al) {
  // The caption starts 3 units inside the cell and ends 2 short of its right edge. For a cell from
  // 0 to 522 it is 517 wide and stops at 520, clear of the divider.
  auto &cap = Rotulo(c, nome + "Tit", titulo, x0 + 3, top + 1, x1 - x0 - 5, 9, Px(7));
  (void)cap;
  // The value hangs from the bottom of the cell, so a larger row height widens the gap under the
  // caption. With top 12 and h 30 it covers 28 to 41, one unit above the rule at 42.
  auto &v = Rotulo(c, nome, QString(), x0 + 5, top + h - 14, x1 - x0 - 10, 13, Px(11, true), al | Qt::AlignBottom);
  // AplicarFontes recognises value labels by comparing addresses with this list. A value label
  // left out would be treated as a caption: it would take the font family but not the configured
  // size and bold setting.
  FValores.push_back(&v);
  return v;
}

// Draws one vertical line per position and numbers the names from 1, so {522, 647} with prefix
// rliDestV1 gives rliDestV11 and rliDestV12. Use a prefix once per band to keep the names
// distinct.
void TfrlDANFeRLRetrato::Divisores(ReportContainer &c, const QString &prefixo, std::initializer_list<double> xs,
                                   double top, double h) {
  int i = 0;
  for (double x : xs) LinhaV(c, prefixo + QString::number(++i), x, top, h);
}

// Returns the top for the frame that follows: 11 units of title and 1 of gap. MontarGrade and the
// items header use the same 12 as a literal, so a change here must be carried over to them.
double TfrlDANFeRLRetrato::TituloBloco(ReportContainer &c, const QString &nome, const QString &texto) {
  Rotulo(c, nome, texto, 0, 0, 500, 11, Px(8, true));
  return 12;
}

// Creates every band once, including those that may stay hidden, because later steps find bands
// and controls by name and use the result without a null check. Texts and positions that depend on
// status, emission type, logo or fonts are left to PrepararRelatorio.
void TfrlDANFeRLRetrato::Montar() {
  Report &r = RLNFe;
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  // The configured row height drives most blocks, so their frames, dividers and band heights are
  // all expressed in H. A fixed number in one of them would break the alignment when the setting
  // changes.
  const double H = d.AltLinhaComun;
  r.MarginLeftMm = r.MarginRightMm = r.MarginTopMm = r.MarginBottomMm = 7;

  MontarCanhoto();
  {
    ReportBand &b = r.AddBand(BandKind::PageHeader, "rlbDivisaoRecibo", 16);
    auto &l = LinhaH(b, "rliDivisao", 0, 8, 740);
    l.PenStyle = Qt::DotLine;
    // The cut line belongs to the stub, which prints on page 1, so it must be suppressed on later
    // pages under the same condition as the two stub bands.
    b.BeforePrint = [](ReportBand &, const ReportState &s) { return s.PageNumber == 1; };
  }
  MontarEmitente();

  // Recipient.
  {
    // The band is created with height 0 and gets its real height at the end of the block, once the
    // frame is known. With H at 30 the frame starts at 12, is 92 high and ends at 104; the band is
    // 106, which leaves a gap of 2.
    ReportBand &b = r.AddBand(BandKind::Title, "rlbDestinatario", 0);
    const double t = TituloBloco(b, "RLLabel16", "DESTINATÁRIO / REMETENTE");
    Caixa(b, "rliDestinatario", 0, t, 740, 3 * H + 2);
    LinhaH(b, "rliDest1", 0, t + H + 1, 740);
    LinhaH(b, "rliDest2", 0, t + 2 * H + 1, 740);
    const double r1 = t, r2 = t + H + 1, r3 = t + 2 * H + 1;
    Divisores(b, "rliDestV1", {522, 647}, r1, H + 1);
    Divisores(b, "rliDestV2", {410, 574, 647}, r2, H);
    Divisores(b, "rliDestV3", {316, 473, 522, 647}, r3, H);
    const auto &e = nfe.Dest.EnderDest;
    Celula(b, "rllDestNome", "NOME / RAZÃO SOCIAL", 0, 522, r1, H).Text = Q(nfe.Dest.xNome);
    // A foreign identification takes precedence and is printed as it is, without a mask. The CNPJ
    // or CPF is formatted and used when that field is blank.
    Celula(b, "rllDestCNPJ", "CNPJ / CPF", 522, 647, r1, H, Qt::AlignHCenter).Text =
        Q(!Vazio(nfe.Dest.idEstrangeiro) ? nfe.Dest.idEstrangeiro : FormatarCNPJouCPF(nfe.Dest.CNPJCPF));
    Celula(b, "rllEmissao", "DATA DA EMISSÃO", 647, 740, r1, H).Text = Data(nfe.Ide.dEmi);
    std::string end = e.xLgr;
    // A number of "0" stands for an address without a number and is left out: "Rua A" with nro "0"
    // stays "Rua A", while nro "12" gives "Rua A, 12".
    if (e.nro != "0") end += ", " + e.nro;
    if (!Vazio(e.xCpl)) end += " " + e.xCpl;
    Celula(b, "rllDestEndereco", "ENDEREÇO", 0, 410, r2, H).Text = Q(end);
    Celula(b, "rllDestBairro", "BAIRRO / DISTRITO", 410, 574, r2, H).Text = Q(e.xBairro);
    Celula(b, "rllDestCEP", "CEP", 574, 647, r2, H, Qt::AlignHCenter).Text = Q(FormatarCEP(e.CEP));
    Celula(b, "rllSaida", "DATA SAÍDA / ENTRADA", 647, 740, r2, H).Text = Data(nfe.Ide.dSaiEnt);
    Celula(b, "rllDestCidade", "MUNICÍPIO", 0, 316, r3, H).Text = Q(e.xMun);
    Celula(b, "rllDestFone", "FONE / FAX", 316, 473, r3, H).Text = Q(FormatarFone(e.fone));
    Celula(b, "rllDestUF", "UF", 473, 522, r3, H).Text = Q(e.UF);
    Celula(b, "rllDestIE", "INSCRIÇÃO ESTADUAL", 522, 647, r3, H).Text = Q(nfe.Dest.IE);
    QString hora;
    // Layout 2.00 has a separate field for the exit time; the other layouts carry it inside
    // dSaiEnt. The version is a floating-point number, hence the tolerance. A zero Serial means no
    // date or time was given, and a date without a time leaves the cell blank rather than printing
    // 00:00:00.
    if (std::abs(nfe.infNFe.Versao - 2.0) < 0.001)
      hora = nfe.Ide.hSaiEnt.Serial == 0 ? QString() : Q(FormatDateTime("hh:nn:ss", nfe.Ide.hSaiEnt.ToDateTime()));
    else if (nfe.Ide.dSaiEnt.Serial != 0 && !nfe.Ide.dSaiEnt.IsZeroTime())
      hora = Q(FormatDateTime("hh:nn:ss", nfe.Ide.dSaiEnt.ToDateTime()));
    Celula(b, "rllHoraSaida", "HORA DA SAÍDA", 647, 740, r3, H).Text = hora;
    // Two units belong to the frame, which is 3 * H + 2 high, and two are the gap before the next
    // block.
    b.Height = t + 3 * H + 2 + 2;
  }
  MontarLocal("rlbRetirada", "INFORMAÇÕES DO LOCAL DE RETIRADA", nfe.Retirada, "Retirada");
  MontarLocal("rlbEntrega", "INFORMAÇÕES DO LOCAL DE ENTREGA", nfe.Entrega, "Entrega");
  MontarFatura();
  MontarDuplicatas();
  MontarPagamentos();
  MontarImposto();
  MontarTransporte();
  MontarAvisos();
  MontarItens();
  MontarRodape();
  if (d.PosCanhoto == TPosRecibo::prRodape) {
    // Stub at the foot of page 1: cut line right below the additional data, stub below it.
    for (const char *nome : {"rlbDivisaoRecibo", "rlbReciboHeader", "rlbReciboHeaderBarra"}) {
      // Each band is moved to the last position in turn, so the three end up in the order of the
      // list: cut line, then the two stub layouts. This has to run after MontarRodape, whose
      // footers must already be in the list to stay above the stub. The page 1 conditions set
      // earlier go on applying.
      ReportBand *b = r.FindBand(nome);
      b->Kind = BandKind::PageFooter;
      r.MoveBand(*b, r.Bands().size() - 1);
    }
  }

  // Runs when printing starts, after all bands exist. The lambda keeps a pointer to this object,
  // which must therefore outlive the print run.
  r.BeforePrint = [this](Report &) { PrepararRelatorio(); };
}

// ---- stub ---------------------------------------------------------------------------------------------------

void TfrlDANFeRLRetrato::MontarCanhoto() {
  // Both stub layouts are built and PosCanhotoLayout makes one of them visible. The hidden one
  // still has to exist, because Montar moves both by name and PrepararRelatorio reaches into
  // rlbReciboHeader whichever layout is chosen.
  Report &r = RLNFe;
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  const auto primeira = [](ReportBand &, const ReportState &s) { return s.PageNumber == 1; };
  FRecebemoDe = QStringLiteral("RECEBEMOS DE %s OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO");
  // QString::replace changes the string it is called on, so the sentence is copied first and
  // FRecebemoDe keeps its %s marker.
  const QString frase = QString(FRecebemoDe).replace(QStringLiteral("%s"), Q(nfe.Emit.xNome));
  QString resumo;
  // A configured summary replaces the generated one as a whole; issue date, recipient and total
  // are not appended to it.
  if (!d.TextoResumoCanhoto.empty())
    resumo = Q(d.TextoResumoCanhoto);
  else
    resumo = "EMISSÃO: " + Data(nfe.Ide.dEmi) + "  -  " + "DEST. / REM.: " + Q(nfe.Dest.xNome) + "  -  " +
             "VALOR TOTAL: R$ " + Dinheiro(nfe.Total.ICMSTot.vNF);
  const bool comResumo = d.ExibeResumoCanhoto;
  const QString numero = NumeroTexto(), serie = SerieTexto();
  {
    ReportBand &b = r.AddBand(BandKind::PageHeader, "rlbReciboHeader", 57);
    b.BeforePrint = primeira;
    b.Visible = d.PosCanhotoLayout == TPosReciboLayout::prlPadrao;
    Caixa(b, "rliCanhoto", 0, 0, 740, 57);
    Rotulo(b, "rlmRecebemoDe", frase, 3, 2, 596, 10, Px(7));
    auto &res = Memo(b, "rllResumo", 3, 12, 596, 11, Px(8), true, Qt::AlignHCenter | Qt::AlignTop);
    res.Text = resumo;
    res.Visible = comResumo;
    // Membership in FInfos gives the summary the font size of the additional information instead
    // of the size used for values.
    FInfos.push_back(&res);
    // The rule moves up when the summary line is off, and the boxes below take the space. With the
    // summary it sits at 25, under text that ends at 23, and leaves 32 units for the signature;
    // without it, it sits at 15 and leaves 42.
    const double regua = comResumo ? 25 : 15;
    LinhaH(b, "rliCanhoto1", 0, regua, 603);
    LinhaV(b, "rliCanhoto2", 102, regua, 57 - regua);
    LinhaV(b, "rliCanhoto3", 602, 0, 57);
    Rotulo(b, "rllDataRecebimento", "DATA DE RECEBIMENTO", 3, regua + 3, 98, 9, Px(7));
    Rotulo(b, "rllIdentificacao", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 106, regua + 3, 490, 9, Px(7));
    Rotulo(b, "rllNFe", "NF-e", 603, 6, 137, 14, Px(12, true), Qt::AlignHCenter | Qt::AlignTop);
    Rotulo(b, "rllNumNF0", numero, 603, 22, 137, 14, Px(11, true), Qt::AlignHCenter | Qt::AlignTop);
    Rotulo(b, "rllSERIE0", serie, 603, 38, 137, 14, Px(11, true), Qt::AlignHCenter | Qt::AlignTop);
  }
  {
    // The bar layout: the key's bar code beside the receipt boxes.
    const double altura = 65 + (comResumo ? 20 : 0);
    ReportBand &b = r.AddBand(BandKind::PageHeader, "rlbReciboHeaderBarra", altura);
    b.BeforePrint = primeira;
    b.Visible = d.PosCanhotoLayout == TPosReciboLayout::prlBarra;
    Caixa(b, "rliCanhotoBarra", 0, 0, 740, altura);
    auto &m = Memo(b, "rlmRecebemoDeBarra", 3, 1, 734, 10, Px(7), true);
    m.Text = frase;
    FInfos.push_back(&m);
    // Without a summary the rule is at 22 in a band 65 high, leaving 43 units below it. With one
    // it moves to 36 in a band of 85, leaving 49, so the bar code keeps at least its former
    // height.
    double regua = 10 + 12;
    if (comResumo) {
      auto &res = Memo(b, "rlmResumoBarra", 3, 16, 734, 11, Px(8), true);
      res.Text = resumo;
      FInfos.push_back(&res);
      regua = 16 + 20;
    }
    LinhaH(b, "rliCanhotoBarra1", 0, regua, 740);
    Rotulo(b, "rllDataRecebimentoBarra", "DATA DE RECEBIMENTO", 3, regua + 1, 98, 9, Px(7));
    Rotulo(b, "rllIdentificacaoBarra", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", 106, regua + 1, 330, 9, Px(7));
    LinhaV(b, "rliCanhotoBarra2", 102, regua, altura - regua);
    // With the summary on, the row with the number and series is set near the middle of the space
    // above the rule: round(36 / 2) - 5 = 13. Without it the row goes to the top, at 1, to clear
    // the rule at 22.
    const double linha = comResumo ? std::round(regua / 2) - 5 : 1;
    Rotulo(b, "rllNFeBarra", "NF-e", 450, linha, 40, 12, Px(10));
    Rotulo(b, "rllNumNFBarra", numero, 490, linha, 110, 12, Px(10, true));
    Rotulo(b, "rllSerieBarra", serie, 600, linha, 130, 12, Px(10));
    LinhaV(b, "rliCanhotoBarra3", 447, 0, altura);
    auto &bc = b.Add<ReportBarcode>("rlbCodigoBarrasCanhoto");
    // Keeps 3 units free above and below the bars: 65 - 22 - 6 = 37 high without the summary, 85 -
    // 36 - 6 = 43 with it.
    bc.SetBounds(454, regua + 3, 280, altura - regua - 6);
    bc.Text = Q(SomenteDigitosDFe(nfe.infNFe.ID));
  }
}

// Shared by both stub layouts and the page header, so the number reads the same wherever it
// appears. The mask pads to nine digits in groups of three: 1234 becomes 000001234 with separators
// between the groups, whereas the plain form stays 1234.
QString TfrlDANFeRLRetrato::NumeroTexto() const {
  const int n = fpNFe->Ide.nNF;
  return "Nº " + (fpDANFe->FormatarNumeroDocumento ? Q(FormatFloat("000,000,000", n)) : QString::number(n));
}

// Pads with zeros to at least three digits, so series 1 prints as 001. The width is a minimum, and
// a longer number is not cut.
QString TfrlDANFeRLRetrato::SerieTexto() const {
  return "SÉRIE " + QStringLiteral("%1").arg(fpNFe->Ide.serie, 3, 10, QChar('0'));
}

// ---- header -------------------------------------------------------------------------------------------------

void TfrlDANFeRLRetrato::MontarEmitente() {
  // Sets up the geometry of the header that repeats on every page. Labels created with an empty
  // text are filled later by PreencherIdentificacao, PreencherEmitente or PrepararStatus, which
  // look them up by name; renaming a control here means renaming it there as well.
  Report &r = RLNFe;
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const double H = d.AltLinhaComun;
  // The three upper boxes take 117 units and the two rows below take 2 * H + 1; with H at 30 the
  // band is 180 high and its lower frame ends at 177.
  ReportBand &b = r.AddBand(BandKind::PageHeader, "rlbEmitente", 117 + 2 * H + 1 + 2);
  Caixa(b, "rliEmitente", 0, 0, 273, 117);
  // Each box begins one unit before the previous one ends (273 against 272, then 430 against 429),
  // so neighbours share a border instead of showing a double line.
  Caixa(b, "rliTipoEntrada", 272, 0, 158, 117);
  Caixa(b, "rliChave", 429, 0, 311, 117);
  Rotulo(b, "rllIdentificacaoEmitente", "IDENTIFICAÇAO DO EMITENTE", 4, 2, 265, 9, Px(7));
  auto &logo = b.Add<ReportImage>("rliLogo");
  logo.SetBounds(4, 44, 90, 60);
  logo.Scaled = true;
  logo.Center = true;
  auto &nome = Memo(b, "rlmEmitente", 4, 14, 265, 28, Px(11, true), false, Qt::AlignHCenter | Qt::AlignTop);
  auto &endereco = Memo(b, "rlmEndereco", 98, 44, 171, 58, Px(9, true), false);
  (void)nome;
  (void)endereco;
  Rotulo(b, "rllDANFE", "DANFE", 272, 4, 158, 22, Px(19, true), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllDocumento1", "DOCUMENTO AUXILIAR DA", 272, 27, 158, 11, Px(9, true), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllDocumento2", "NOTA FISCAL ELETRÔNICA", 272, 38, 158, 11, Px(9, true), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllEntrada", "0 - ENTRADA", 284, 54, 90, 10, Px(8));
  Rotulo(b, "rllSaida", "1 - SAÍDA", 284, 65, 90, 10, Px(8));
  Caixa(b, "rliEntradaSaida", 390, 52, 25, 25);
  Rotulo(b, "rllEntradaSaida", QString(), 390, 52, 25, 25, Px(13, true), Qt::AlignCenter);
  Rotulo(b, "rllNumNF1", NumeroTexto(), 272, 80, 158, 15, Px(13, true), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllSERIE1", SerieTexto(), 272, 94, 158, 11, Px(9, true), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllPageNumber", "fl. " + ReportPageToken + "/" + ReportPageCountToken, 272, 104, 158, 11,
         Px(9, true), Qt::AlignHCenter | Qt::AlignTop);
  auto &bc = b.Add<ReportBarcode>("rliBarCode");
  // Room of ten modules on each side inside the key box: the quiet zone readers need.
  bc.SetBounds(444, 4, 282, 34);
  Rotulo(b, "rllChaveAcesso", "CHAVE DE ACESSO", 433, 40, 300, 9, Px(7));
  Rotulo(b, "rllChave", QString(), 433, 50, 304, 12, Px(10, true), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllConsulta1", "Consulta de autenticidade no portal nacional da NF-e", 434, 64, 300, 11, Px(9),
         Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllConsulta2", PortalNacional, 434, 75, 300, 11, Px(9), Qt::AlignHCenter | Qt::AlignTop);
  Rotulo(b, "rllConsulta3", "ou no site da Sefaz Autorizadora", 434, 86, 300, 11, Px(9),
         Qt::AlignHCenter | Qt::AlignTop);
  // This second bar code occupies the same area as the three consultation lines, which start at
  // 64, 75 and 86. PreencherIdentificacao must therefore never show both: it hides the lines first
  // and leaves them hidden for the emission types that use the bar code.
  auto &fs = b.Add<ReportBarcode>("rlbCodigoBarrasFS");
  fs.SetBounds(444, 64, 282, 34);
  fs.Visible = false;
  auto &motivo = Rotulo(b, "rllXmotivo", QString(), 433, 100, 304, 14, Px(11, true), Qt::AlignHCenter | Qt::AlignTop);
  motivo.Color = Qt::red;

  // One less than the 117 of the upper boxes, so that the lower frame shares their bottom border.
  const double t = 116;
  Caixa(b, "rliNatOpe", 0, t, 740, 2 * H + 1);
  LinhaH(b, "rliNatOpe1", 0, t + H, 740);
  LinhaV(b, "rliNatOpe2", 429, t, H);
  Divisores(b, "rliInscricao", {247, 493}, t + H, H + 1);
  Celula(b, "rllNatOperacao", "NATUREZA DE OPERAÇÃO", 0, 429, t, H);
  Celula(b, "rllDadosVariaveis3", "PROTOCOLO DE AUTORIZAÇÃO DE USO", 429, 740, t, H);
  Celula(b, "rllInscricaoEstadual", "INSCRIÇÃO ESTADUAL", 0, 247, t + H, H);
  Celula(b, "rllInscrEstSubst", "INSCRIÇÃO ESTADUAL DO SUBST. TRIB.", 247, 493, t + H, H);
  Celula(b, "rllCNPJ", "CNPJ / CPF", 493, 740, t + H, H);

  // From page 2 on, the header prepares the rest of the page: it hides the two page 1 footers,
  // retitles the item grid as a continuation and puts the watermark back at a fixed height. The
  // changes are not undone during the run, which works because page numbers only go up.
  b.BeforePrint = [this](ReportBand &, const ReportState &s) {
    if (s.PageNumber >= 2) {
      RLNFe.FindBand("rlbISSQN")->Visible = false;
      RLNFe.FindBand("rlbDadosAdicionais")->Visible = false;
      ReportBand *cab = RLNFe.FindBand("rlbCabecalhoItens");
      // fpQuantItens is set by PrepararRelatorio before the first page. Without items, a page that
      // holds just the continued additional information should not start with an empty grid
      // heading.
      cab->Visible = fpQuantItens > 0;
      cab->Find<ReportLabel>("lblDadosDoProduto")->Text = QStringLiteral("CONTINUAÇÃO DOS DADOS DO PRODUTO / SERVIÇOS");
      if (auto *marca = RLNFe.PageControls.Find<ReportImage>("rliMarcaDagua1")) marca->Top = 300;
    }
    return true;
  };
}

// Builds the pickup block and the delivery block alike. The suffix goes into the control names so
// that the two bands do not share them, and the street decides whether the block is shown, since
// an unused location has none.
void TfrlDANFeRLRetrato::MontarLocal(const QString &banda, const QString &titulo, const TLocalNFe &l,
                                     const QString &sufixo) {
  ReportBand &b = RLNFe.AddBand(BandKind::Title, banda, 0);
  b.Visible = !Vazio(l.xLgr);
  // The row height is fixed at 30 here, so AltLinhaComun does not affect these two blocks. The
  // band comes to 12 + 90 + 1 + 2 = 105 units.
  const double H = 30;
  const double t = TituloBloco(b, "rllTitulo" + sufixo, titulo);
  Caixa(b, "rliLocal" + sufixo, 0, t, 740, 3 * H + 1);
  LinhaH(b, "rliLocalH1" + sufixo, 0, t + H, 740);
  LinhaH(b, "rliLocalH2" + sufixo, 0, t + 2 * H, 740);
  Divisores(b, "rliLocalA" + sufixo, {523, 647}, t, H);
  Divisores(b, "rliLocalB" + sufixo, {480, 647}, t + H, H);
  Divisores(b, "rliLocalC" + sufixo, {610, 647}, t + 2 * H, H);
  Celula(b, "rll" + sufixo + "Nome", "NOME / RAZÃO SOCIAL", 0, 523, t, H).Text = Q(l.xNome);
  Celula(b, "rll" + sufixo + "CNPJ", "CNPJ / CPF", 523, 647, t, H, Qt::AlignHCenter).Text =
      Q(FormatarCNPJouCPF(l.CNPJCPF));
  Celula(b, "rll" + sufixo + "IE", "INSCRIÇÃO ESTADUAL", 647, 740, t, H).Text = Q(l.IE);
  std::string end = l.xLgr;
  if (l.nro != "0") end += ", " + l.nro;
  if (!Vazio(l.xCpl)) end += " - " + l.xCpl;
  Celula(b, "rll" + sufixo + "Endereco", "ENDEREÇO", 0, 480, t + H, H).Text = Q(end);
  Celula(b, "rll" + sufixo + "Bairro", "BAIRRO / DISTRITO", 480, 647, t + H, H).Text = Q(l.xBairro);
  Celula(b, "rll" + sufixo + "CEP", "CEP", 647, 740, t + H, H).Text = Q(FormatarCEP(l.CEP));
  Celula(b, "rll" + sufixo + "Cidade", "MUNICÍPIO", 0, 610, t + 2 * H, H).Text = Q(l.xMun);
  Celula(b, "rll" + sufixo + "UF", "UF", 610, 647, t + 2 * H, H).Text = Q(l.UF);
  Celula(b, "rll" + sufixo + "Fone", "TELEFONE / FAX", 647, 740, t + 2 * H, H).Text = Q(FormatarFone(l.fone));
  b.Height = t + 3 * H + 1 + 2;
}

// ---- billing ------------------------------------------------------------------------------------------------

void TfrlDANFeRLRetrato::MontarFatura() {
  // Captions and values are created first and emptied later if unused, because which of them apply
  // depends on the layout version, the payment indicator and whether there is an invoice number.
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  const double H = d.AltLinhaComun;
  ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbFaturaReal", 0);
  const double t = TituloBloco(b, "rllTituloFatura", "FATURA");
  Caixa(b, "rliFaturaReal", 0, t, 740, H + 1);
  Caixa(b, "rliFaturaFaixa", 0, t, 740, 11, QColor(221, 221, 221));
  // Keeps the values under the grey strip when rows are low. With H at 30 they start at t + 17;
  // with H at 20 the first formula would give t + 7, inside the strip, so t + 12 is used. The
  // limit takes over below H = 25.
  const double valorTop = std::max(t + H - 13, t + 12);
  const auto cap = [&](const QString &nome, const QString &texto, double x) {
    return &Rotulo(b, nome, texto, x, t + 1, 100, 9, Px(7));
  };
  const auto val = [&](const QString &nome, double x, Qt::Alignment al = Qt::AlignLeft) -> ReportLabel & {
    auto &v = Rotulo(b, nome, QString(), x, valorTop, 95, 13, Px(11, true), al | Qt::AlignBottom);
    // These labels do not come from Celula, so they have to be registered here for AplicarFontes
    // to style them as values.
    FValores.push_back(&v);
    return v;
  };
  ReportLabel *capPag = cap("rllPagamento", "PAGAMENTO", 4);
  ReportLabel *caps[4] = {cap("rllNumero", "NÚMERO", 264), cap("rllValorOriginal", "VALOR ORIGINAL", 439),
                          cap("rllValorDesconto", "VALOR DESCONTO", 541), cap("rllValorLiquido", "VALOR LÍQUIDO", 652)};
  ReportLabel &pagamento = val("RLLabel77", 4);
  // The payment text is longer than an amount and gets 250 units instead of 95. It ends at 254,
  // before the invoice number at 264.
  pagamento.Width = 250;
  pagamento.Text = QStringLiteral("01");
  ReportLabel *vals[4] = {&val("rllNumFatura", 264), &val("rllValorOriginalFat", 439, Qt::AlignLeft),
                          &val("rllValorDescontoFat", 541), &val("rllValorLiquidoFat", 652)};
  const bool temFatura = !Vazio(nfe.Cobr.Fat.nFat);
  b.Visible = d.ExibeCampoFatura;
  // From layout 4.00 on, the payment indicator is not consulted: the block describes the invoice
  // and is shown only if there is an invoice number. In earlier layouts cash and term payments are
  // worth printing even without an invoice, so just the ipOutras case asks for the number.
  if (nfe.infNFe.Versao >= 4) {
    capPag->Text.clear();
    pagamento.Text = QStringLiteral("DADOS DA FATURA");
    b.Visible = d.ExibeCampoFatura && temFatura;
  } else {
    switch (nfe.Ide.indPag) {
      case TpcnIndicadorPagamento::ipVista: pagamento.Text = QStringLiteral("PAGAMENTO A VISTA"); break;
      case TpcnIndicadorPagamento::ipPrazo: pagamento.Text = QStringLiteral("PAGAMENTO A PRAZO"); break;
      case TpcnIndicadorPagamento::ipOutras:
        pagamento.Text = QStringLiteral("OUTROS");
        b.Visible = d.ExibeCampoFatura && temFatura;
        break;
      case TpcnIndicadorPagamento::ipNenhum: break;
    }
  }
  if (temFatura) {
    vals[0]->Text = Q(nfe.Cobr.Fat.nFat);
    vals[1]->Text = Dinheiro(nfe.Cobr.Fat.vOrig);
    vals[2]->Text = Dinheiro(nfe.Cobr.Fat.vDesc);
    vals[3]->Text = Dinheiro(nfe.Cobr.Fat.vLiq);
  } else {
    // Without an invoice the captions are cleared along with the values, so a cash sale prints the
    // payment text alone and no headings over empty columns.
    for (int i = 0; i < 4; ++i) caps[i]->Text.clear(), vals[i]->Text.clear();
  }
  b.Height = t + H + 1 + 2;
}

// Rounds the number of rows up and allows 27 units for the heading and first row, then 13 for each
// further row. Nine entries in four columns make (9 + 3) / 4 = 3 rows, or 2 * 13 + 27 = 53. No
// entries still give 27, a box with one empty row.
double TfrlDANFeRLRetrato::CalcularAlturaQuadro(int preenchidos, int colunas) {
  const int linhas = (preenchidos + colunas - 1) / colunas;
  return linhas <= 1 ? 27 : (linhas - 1) * 13 + 27;
}

// Lays entries out in four panels of 185 units, filled left to right and then downwards, each
// panel with its own set of headings. Every inner list must hold at least as many strings as
// cabecalhos, because the cells are indexed by heading.
void TfrlDANFeRLRetrato::MontarGrade(ReportBand &b, const QString &prefixo, const QStringList &cabecalhos,
                                     const std::vector<QStringList> &celulas) {
  const double t = 12;
  const int n = static_cast<int>(celulas.size());
  const double caixa = CalcularAlturaQuadro(n, 4);
  Caixa(b, prefixo + "Quadro", 0, t, 740, caixa);
  Caixa(b, prefixo + "Faixa", 0, t, 740, 12, QColor(221, 221, 221));
  for (int c = 1; c < 4; ++c) LinhaV(b, prefixo + "Coluna" + QString::number(c), 185.0 * c, t, caixa);
  const int partes = static_cast<int>(cabecalhos.size());
  // The headings divide a panel evenly: three give about 61.7 units each, two give 92.5. The last
  // part is aligned right because the callers put the amount there.
  const double largura = 185.0 / partes;
  for (int c = 0; c < 4; ++c)
    for (int p = 0; p < partes; ++p)
      Rotulo(b, prefixo + "Cab" + QString::number(c) + QString::number(p), cabecalhos[p], 185.0 * c + 3 + p * largura,
             t + 2, largura - 4, 9, Px(7, true), (p == partes - 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  for (int i = 0; i < n; ++i) {
    // Entry 5, counted from 0, goes to column 1 and row 1: its text starts at 185 + 3 = 188 across
    // and 12 + 13 + 13 = 38 down.
    const int col = i % 4, lin = i / 4;
    for (int p = 0; p < partes; ++p) {
      auto &v = Rotulo(b, prefixo + QString::number(i + 1) + "_" + QString::number(p), celulas[i][p],
                       185.0 * col + 3 + p * largura, t + 13 + lin * 13, largura - 4, 12, Px(9),
                       (p == partes - 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
      // Registered so that the cells follow the configured value font; the headings are left out
      // and keep their small size.
      FValores.push_back(&v);
    }
  }
  // Adds the 12 units of the title above the box and a gap of 5 below it. This replaces the height
  // of 0 the callers give the band.
  b.Height = caixa + 12 + 5;
}

void TfrlDANFeRLRetrato::MontarDuplicatas() {
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbFatura", 0);
  TituloBloco(b, "rllTituloDuplicatas", "DUPLICATAS");
  b.Visible = nfe.Cobr.Dup.Count() > 0 && d.ExibeCampoDuplicata;
  std::vector<QStringList> celulas;
  // At most 60 instalments are printed. That is 15 rows of four and a box of 14 * 13 + 27 = 209
  // units, which bounds the space this block can take from the page; later instalments are left
  // out.
  for (int i = 0; i < std::min(nfe.Cobr.Dup.Count(), 60); ++i) {
    const auto *dup = nfe.Cobr.Dup.Items(i);
    celulas.push_back({Q(dup->nDup), Data(dup->dVenc), Dinheiro(dup->vDup)});
  }
  MontarGrade(b, "rllDup", {"Nº DUPLICATA", "VENC.", "VALOR"}, celulas);
}

void TfrlDANFeRLRetrato::MontarPagamentos() {
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbPagamentoReal", 0);
  TituloBloco(b, "rllTituloPagamento", "PAGAMENTO");
  b.Visible = d.ExibeCampoDePagamento == TpcnInformacoesDePagamento::eipQuadro && nfe.pag.Count() > 0;
  std::vector<QStringList> celulas;
  // At most 16 payments are printed, four rows of four, so the box does not grow past 3 * 13 + 27
  // = 66 units.
  for (int i = 0; i < std::min(nfe.pag.Count(), 16); ++i) {
    const auto *p = nfe.pag.Items(i);
    celulas.push_back({Q(FormaPagamentoParaDescricao(p->tPag, p->xPag)), Dinheiro(p->vPag)});
  }
  MontarGrade(b, "rllPag", {"DESCRIÇÃO", "VALOR"}, celulas);
}

void TfrlDANFeRLRetrato::MontarImposto() {
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TICMSTot &tot = fpNFe->Total.ICMSTot;
  const double H = d.AltLinhaComun;
  ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbImposto", 0);
  const double t = TituloBloco(b, "rllTituloImposto", "CÁLCULO DO IMPOSTO");
  Caixa(b, "rliCalculoImposto", 0, t, 740, 2 * H + 1);
  LinhaH(b, "rliCalculoImposto1", 0, t + H, 740);
  // The shading starts one unit below the rule and ends one above the frame's bottom line, so both
  // lines stay visible around the grand total.
  Caixa(b, "rliTotalNota", 573, t + H + 1, 167, H - 1, QColor(221, 221, 221));
  // The approximate tax total is an extra column. When it applies, the 573 units left of the
  // product total are split in five instead of four; the product total and the whole second row
  // stay where they are, so both variants line up below.
  const bool tributos = tot.vTotTrib.ToDouble() > 0 && d.ImprimeTributos == TpcnTributos::trbNormal;
  const auto R = Qt::AlignRight;
  if (tributos) {
    Divisores(b, "rliImpostoA", {112, 228, 344, 460, 573}, t, H);
    Celula(b, "rllBaseICMS", "BASE DE CÁLCULO DO ICMS", 0, 112, t, H, R).Text = Dinheiro(tot.vBC);
    Celula(b, "rllValorICMS", "VALOR DO ICMS", 112, 228, t, H, R).Text = Dinheiro(tot.vICMS);
    Celula(b, "rllBaseICMSST", "BASE CÁLC. ICMS SUBST.", 228, 344, t, H, R).Text = Dinheiro(tot.vBCST);
    Celula(b, "rllValorICMSST", "VALOR DO ICMS SUBST.", 344, 460, t, H, R).Text = Dinheiro(tot.vST);
    Celula(b, "rllTotalTributos", "VALOR APROX. DOS TRIBUTOS", 460, 573, t, H, R).Text = Dinheiro(tot.vTotTrib);
  } else {
    Divisores(b, "rliImpostoA", {141, 285, 429, 573}, t, H);
    Celula(b, "rllBaseICMS", "BASE DE CÁLCULO DO ICMS", 0, 141, t, H, R).Text = Dinheiro(tot.vBC);
    Celula(b, "rllValorICMS", "VALOR DO ICMS", 141, 285, t, H, R).Text = Dinheiro(tot.vICMS);
    Celula(b, "rllBaseICMSST", "BASE CÁLC. ICMS SUBST.", 285, 429, t, H, R).Text = Dinheiro(tot.vBCST);
    Celula(b, "rllValorICMSST", "VALOR DO ICMS SUBST.", 429, 573, t, H, R).Text = Dinheiro(tot.vST);
  }
  Celula(b, "rllTotalProdutos", "VALOR TOTAL DOS PRODUTOS", 573, 740, t, H, R).Text = Dinheiro(tot.vProd);
  const double t2 = t + H;
  Divisores(b, "rliImpostoB", {112, 228, 344, 460, 573}, t2, H + 1);
  Celula(b, "rllValorFrete", "VALOR DO FRETE", 0, 112, t2, H, R).Text = Dinheiro(tot.vFrete);
  Celula(b, "rllValorSeguro", "VALOR DO SEGURO", 112, 228, t2, H, R).Text = Dinheiro(tot.vSeg);
  Celula(b, "rllDescontos", "DESCONTO", 228, 344, t2, H, R).Text = Dinheiro(tot.vDesc);
  Celula(b, "rllAcessorias", "OUTRAS DESP. ACESS.", 344, 460, t2, H, R).Text = Dinheiro(tot.vOutro);
  Celula(b, "rllValorIPI", "VALOR DO IPI", 460, 573, t2, H, R).Text = Dinheiro(tot.vIPI);
  Celula(b, "rllTotalNF", "VALOR TOTAL DA NOTA", 573, 740, t2, H, R).Text = Dinheiro(tot.vNF);
  b.Height = t + 2 * H + 1 + 2;
}

void TfrlDANFeRLRetrato::MontarTransporte() {
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  const TTransp &tr = nfe.Transp;
  const double H = d.AltLinhaComun;
  ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbTransp", 0);
  const double t = TituloBloco(b, "rllTituloTransp", "TRANSPORTADOR / VOLUMES TRANSPORTADOS");
  // The first volume uses the regular third row, and each further one adds a line of 13 units.
  // Three volumes with H at 30 give a frame of 91 + 26 = 117; with none, max keeps the count from
  // going to -1.
  const int extras = std::max(0, tr.Vol.Count() - 1);
  const double alturaRotulo = 13;
  const double frame = 3 * H + 1 + extras * alturaRotulo;
  Caixa(b, "rliTransp", 0, t, 740, frame);
  LinhaH(b, "rliTransp1", 0, t + H, 740);
  LinhaH(b, "rliTransp2", 0, t + 2 * H, 740);
  Divisores(b, "rliTranspA", {316, 424, 501, 581, 614}, t, H);
  Divisores(b, "rliTranspB", {380, 581, 614}, t + H, H);
  // The dividers of the volume row run down to the end of the frame, so they also separate the
  // columns of the added lines.
  Divisores(b, "rliTranspC", {91, 226, 356, 487, 614}, t + 2 * H, frame - 2 * H);
  bool ok = true;
  const TpcnVersaoDF versao = NumeroParaVersaoDF(ok, nfe.infNFe.Versao);
  Celula(b, "rllTransNome", "RAZÃO SOCIAL", 0, 316, t, H).Text = Q(tr.Transporta.xNome);
  // The freight wording depends on the layout version. If the number is not recognised, ok comes
  // back false and the 4.00 wording is used.
  Celula(b, "rllTransModFrete", "FRETE POR CONTA", 316, 424, t, H).Text =
      Q(ModalidadeFreteParaDescricao(tr.modFrete, ok ? versao : TpcnVersaoDF::ve400));
  Celula(b, "rllTransCodigoANTT", "CÓDIGO ANTT", 424, 501, t, H).Text = Q(tr.veicTransp.RNTC);
  Celula(b, "rllTransPlaca", "PLACA DO VEÍCULO", 501, 581, t, H).Text = Q(tr.veicTransp.placa);
  Celula(b, "rllTransUFPlaca", "UF", 581, 614, t, H).Text = Q(tr.veicTransp.UF);
  Celula(b, "rllTransCNPJ", "CNPJ / CPF", 614, 740, t, H, Qt::AlignHCenter).Text =
      Q(FormatarCNPJouCPF(tr.Transporta.CNPJCPF));
  Celula(b, "rllTransEndereco", "ENDEREÇO", 0, 380, t + H, H).Text = Q(tr.Transporta.xEnder);
  Celula(b, "rllTransCidade", "MUNICÍPIO", 380, 581, t + H, H).Text = Q(tr.Transporta.xMun);
  Celula(b, "rllTransUF", "UF", 581, 614, t + H, H).Text = Q(tr.Transporta.UF);
  Celula(b, "rllTransIE", "INSCRIÇÃO ESTADUAL", 614, 740, t + H, H).Text = Q(tr.Transporta.IE);
  const double t3 = t + 2 * H;
  ReportLabel *cols[6] = {
      &Celula(b, "rllTransQTDE", "QUANTIDADE", 0, 91, t3, H, Qt::AlignRight),
      &Celula(b, "rllTransEspecie", "ESPÉCIE", 91, 226, t3, H),
      &Celula(b, "rllTransMarca", "MARCA", 226, 356, t3, H),
      &Celula(b, "rllTransNumeracao", "NUMERAÇÃO", 356, 487, t3, H),
      &Celula(b, "rllTransPesoBruto", "PESO BRUTO (Kg)", 487, 614, t3, H, Qt::AlignRight),
      &Celula(b, "rllTransPesoLiquido", "PESO LÍQUIDO (Kg)", 614, 740, t3, H, Qt::AlignRight)};
  const auto preencher = [](ReportLabel *const c[6], const TVolCollectionItem &v) {
    // A quantity or weight of zero means it was not declared and prints blank, so the carrier does
    // not read it as a stated 0.
    c[0]->Text = v.qVol > 0 ? QString::number(v.qVol) : QString();
    c[1]->Text = Q(v.esp);
    c[2]->Text = Q(v.marca);
    c[3]->Text = Q(v.nVol);
    c[4]->Text = v.pesoB.ToDouble() > 0 ? Q(FormatFloat(",0.000", v.pesoB)) : QString();
    c[5]->Text = v.pesoL.ToDouble() > 0 ? Q(FormatFloat(",0.000", v.pesoL)) : QString();
  };
  if (tr.Vol.Count() > 0) preencher(cols, *tr.Vol.Items(0));
  for (int i = 1; i < tr.Vol.Count(); ++i) {
    ReportLabel *copia[6];
    for (int c = 0; c < 6; ++c) {
      auto &l = b.Add<ReportLabel>(cols[c]->Name + QString::number(i));
      // The assignment copies just the ReportText part: font, alignment, position and also the
      // name. That is why the name is set again on the next line and the vertical position
      // afterwards; in the other order the copy would overwrite both.
      static_cast<ReportText &>(l) = *cols[c];
      l.Name = cols[c]->Name + QString::number(i);
      l.Top = cols[c]->Top + i * alturaRotulo;
      FValores.push_back(&l);
      copia[c] = &l;
    }
    // The copies were made after the first volume was filled in and still hold its texts.
    // preencher assigns all six, blanks included, so nothing from volume 1 is left over.
    preencher(copia, *tr.Vol.Items(i));
  }
  b.Height = t + frame + 2;
}

// ---- notices, items and foot --------------------------------------------------------------------------------

void TfrlDANFeRLRetrato::MontarAvisos() {
  {
    // Both notices are column headers created before the items header, hidden by default.
    // PrepararStatus turns on this one for a cancelled or denied document; PreencherIdentificacao
    // decides on the contingency notice.
    ReportBand &b = RLNFe.AddBand(BandKind::ColumnHeader, "rlbCanceladaDenegada", 30);
    b.Visible = false;
    auto &l = Rotulo(b, "rllCanceladaDenegada", QString(), 0, 3, 740, 24, Px(20, true), Qt::AlignCenter);
    l.Background = QColor(128, 128, 128);
    l.Color = Qt::white;
  }
  {
    ReportBand &b = RLNFe.AddBand(BandKind::ColumnHeader, "rlbAvisoContingencia", 30);
    b.Visible = false;
    Rotulo(b, "rllAvisoContingencia", QString(), 0, 2, 740, 14, Px(12, true), Qt::AlignHCenter | Qt::AlignTop);
    Rotulo(b, "rllDadosVariaveis1a", "Data / Hora da entrada em contingência: 00/00/0000 00:00:00  Motivo: ", 0, 16,
           740, 12, Px(9), Qt::AlignHCenter | Qt::AlignTop);
  }
}

// The column edges appear three times, in the headings, in the row texts and in the vertical
// lines, and have to be changed together. AjustarColunas later moves some of them according to the
// configured code width and the discount column, so the positions here are the starting layout.
void TfrlDANFeRLRetrato::MontarItens() {
  ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  {
    ReportBand &b = RLNFe.AddBand(BandKind::ColumnHeader, "rlbCabecalhoItens", 31);
    Rotulo(b, "lblDadosDoProduto", "DADOS DO PRODUTO / SERVIÇOS", 0, 0, 500, 11, Px(8, true));
    Caixa(b, "rliCabecalhoItens", 0, 12, 740, 19, QColor(221, 221, 221));
    const double t = 12;
    // The vertical argument is measured on the band, with 18 as the single-line position inside
    // the 19-unit box. The rates use two levels: the common heading at 13 and the ICMS and IPI
    // headings at 21, split by the rule at t + 9.
    const auto cab = [&](const QString &nome, const QString &texto, double x0, double x1, double top = 18,
                         double h = 7) -> ReportLabel & {
      return Rotulo(b, nome, texto, x0 + 1, t + top - 12 + 1, x1 - x0 - 2, h + 2, Px(7), Qt::AlignHCenter | Qt::AlignTop);
    };
    cab("lblCodigo", "CÓDIGO DO PROD. / SERV.", 0, 54);
    cab("lblDescricao", "DESCRIÇÃO DO PRODUTO / SERVIÇO", 54, 243);
    cab("lblNCM", "NCM / SH", 243, 282);
    cab("lblCST", "CST", 282, 307);
    cab("lblCFOP", "CFOP", 307, 330);
    cab("lblUnidade", "UNID.", 330, 359);
    cab("lblQuantidade", "QUANTIDADE", 359, 404);
    cab("lblValorUnitario", "VALOR UNITÁRIO", 404, 455);
    cab("lblValorTotal", "VALOR TOTAL", 455, 508);
    cab("lblDesconto", "DESCONTO", 508, 555);
    cab("lblBaseICMS", "BASE CÁLC. ICMS", 554, 609);
    cab("lblValorICMS", "VALOR I.C.M.S.", 609, 650);
    cab("lblValorIPI", "VALOR I.P.I.", 650, 690);
    cab("lblAliquotas", "ALÍQUOTAS", 690, 740, 13, 7);
    cab("lblAliqICMS", "ICMS", 690, 714, 21, 7);
    cab("lblAliqIPI", "IPI", 714, 740, 21, 7);
    // The lines are named after their original position, and AjustarColunas finds them that way,
    // as in rliCab54 or rliCab508. The name stays when the line moves, so it should be read as an
    // identifier and not as the current coordinate.
    for (double x : {54.0, 243.0, 282.0, 307.0, 330.0, 359.0, 404.0, 455.0, 508.0, 554.0, 609.0, 650.0, 690.0})
      LinhaV(b, "rliCab" + QString::number(int(x)), x, t, 19).Name = "rliCab" + QString::number(int(x));
    LinhaH(b, "rliCabAliq", 690, t + 9, 50);
    LinhaV(b, "rliCab714", 714, t + 9, 10);
    b.BeforePrint = [](ReportBand &, const ReportState &) { return true; };
  }

  ReportSection &itens = RLNFe.AddSubDetail("subItens");
  itens.RecordCount = nfe.Det.Count();
  // FNumItem is the zero-based index of the current item. Both detail bands read it in their
  // BeforePrint handlers, so it must be updated before the bands of a record print.
  itens.OnRecord = [this](int record) { FNumItem = record; };
  // The configured spacing is a row height with a minimum of 12, enough for one line of text: 20
  // gives 20, and 5 gives 12.
  const double altura = d.EspacoEntreProdutos > 12 ? d.EspacoEntreProdutos : 12;
  ReportBand &b = itens.AddBand(BandKind::Detail, "rlbItens", altura);
  // The highlight starts hidden and PreencherItem switches it on for alternate rows. It is
  // stretched to the bottom so the colour also covers a row made taller by a long description.
  auto &fundo = b.Add<ReportShape>("rliFundoItem");
  fundo.Shape = ReportShape::Rectangle;
  fundo.SetBounds(0, 0, 740, altura);
  fundo.StretchToBottom = true;
  fundo.Color = Qt::transparent;
  fundo.Fill = fpCorDestaqueProdutos;
  fundo.Visible = false;
  const auto memo = [&](const QString &nome, double x0, double x1, Qt::Alignment al) -> ReportMemo & {
    return Memo(b, nome, x0 + 1, 1, x1 - x0 - 2, 10, Px(8), true, al | Qt::AlignTop);
  };
  memo("txtCodigo", 0, 54, Qt::AlignLeft);
  memo("txtDescricao", 54, 243, Qt::AlignLeft);
  memo("txtNCM", 243, 282, Qt::AlignHCenter);
  memo("txtCST", 282, 307, Qt::AlignHCenter);
  memo("txtCFOP", 307, 330, Qt::AlignHCenter);
  memo("txtUnidade", 330, 359, Qt::AlignHCenter);
  memo("txtQuantidade", 359, 404, Qt::AlignRight);
  memo("txtValorUnitario", 404, 455, Qt::AlignRight);
  memo("txtValorTotal", 455, 508, Qt::AlignRight);
  memo("txtDesconto", 508, 555, Qt::AlignRight);
  memo("txtBaseICMS", 554, 609, Qt::AlignRight);
  memo("txtValorICMS", 609, 650, Qt::AlignRight);
  memo("txtValorIPI", 650, 690, Qt::AlignRight);
  memo("txtAliqICMS", 690, 714, Qt::AlignRight);
  memo("txtAliqIPI", 714, 740, Qt::AlignRight);
  // The row's frame is the grid's 740 wide, not the band's.
  Caixa(b, "rliItemFrame", 0, 0, 740, altura).StretchToBottom = true;
  for (double x : {54.0, 243.0, 282.0, 307.0, 330.0, 359.0, 404.0, 455.0, 508.0, 554.0, 609.0, 650.0, 690.0, 714.0}) {
    auto &l = LinhaV(b, "LinhaItem" + QString::number(int(x)), x, 0, altura);
    l.StretchToBottom = true;
  }
  // The memos are created once and refilled for each record, so whatever PreencherItem does not
  // assign would carry over from the previous item.
  b.BeforePrint = [this](ReportBand &band, const ReportState &) {
    PreencherItem(band);
    return true;
  };

  ReportBand &inf = itens.AddBand(BandKind::Detail, "RLBandInfAd", 12);
  // Starts one unit above the band so that its top line falls on the bottom line of the item row
  // and the two frames look like one.
  Caixa(inf, "rliInfAdFrame", 0, -1, 740, 13).StretchToBottom = true;
  Memo(inf, "rlmObsItem", 2, 1, 736, 10, Px(8), true);
  // Prints the item's own note in a line of its own when it has one and the setting asks for it to
  // be separate. Returning false drops the band for this record, so items without a note leave no
  // gap.
  inf.BeforePrint = [this](ReportBand &band, const ReportState &) {
    const std::string texto = TrimDFe(fpNFe->Det.Items(FNumItem)->infAdProd);
    if (texto.empty() || fpDANFe->ExibeInforAdicProduto != TinfAdcProd::infSeparadamente) return false;
    // The configured break character is turned into line breaks first, and the CR LF pairs are
    // then reduced to a single line feed, the form the other memos use.
    band.Find<ReportMemo>("rlmObsItem")->Text =
        Q(TrocarQuebrasDeLinhaDFe(texto, fpDANFe->CaractereQuebraDeLinha())).replace(QStringLiteral("\r\n"), "\n");
    return true;
  };

  ReportBand &cont = RLNFe.AddBand(BandKind::Summary, "rlbContinuacaoInformacoesComplementares", 20);
  Caixa(cont, "rliContinuacao", 0, 0, 740, 20).StretchToBottom = true;
  Rotulo(cont, "rllContinuacao", "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES", 4, 2, 400, 9, Px(7));
  auto &cm = Memo(cont, "rlmContinuacaoDadosAdicionais", 4, 12, 673, 10, Px(8), true);
  FInfos.push_back(&cm);
  // Whether a page break is needed is known only while printing, because the items decide where
  // they end. If they finish on page 1 and the setting does not allow the continuation there, it
  // starts a new page; from page 2 on it follows the items directly.
  cont.BeforePrint = [this](ReportBand &band, const ReportState &s) {
    band.PageBreakBefore = !fpDANFe->ImprimeContinuacaoDadosAdicionaisPrimeiraPagina && s.PageNumber == 1;
    return true;
  };
}

void TfrlDANFeRLRetrato::MontarRodape() {
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  const double H = d.AltLinhaComun;
  const auto primeira = [](ReportBand &, const ReportState &s) { return s.PageNumber == 1; };
  {
    ReportBand &b = RLNFe.AddBand(BandKind::PageFooter, "rlbISSQN", 0);
    b.BeforePrint = primeira;
    const double t = TituloBloco(b, "rllTituloISSQN", "CÁLCULO DO ISSQN");
    Caixa(b, "rliISSQN", 0, t, 740, H + 1);
    Divisores(b, "rliISSQNV", {185, 370, 555}, t, H + 1);
    const TISSQNtot &iss = nfe.Total.ISSQNtot;
    Celula(b, "rllISSQNInscricao", "INSCRIÇÃO MUNICIPAL", 0, 185, t, H).Text = Q(nfe.Emit.IM);
    Celula(b, "rllISSQNValorServicos", "VALOR TOTAL DOS SERVIÇOS", 185, 370, t, H, Qt::AlignRight).Text =
        Dinheiro(iss.vServ);
    Celula(b, "rllISSQNBaseCalculo", "BASE DE CÁLCULO DO ISSQN", 370, 555, t, H, Qt::AlignRight).Text =
        Dinheiro(iss.vBC);
    Celula(b, "rllISSQNValorISSQN", "VALOR DO ISSQN", 555, 740, t, H, Qt::AlignRight).Text = Dinheiro(iss.vISS);
    b.Height = t + H + 1 + 2;
    // Without the setting, the block needs a municipal registration and a positive sum. Adding the
    // three amounts lets a single one of them be enough, for example services of 100.00 with base
    // and tax at zero.
    b.Visible = d.ExibeDadosISSQN ||
                ((iss.vServ.ToDouble() + iss.vBC.ToDouble() + iss.vISS.ToDouble()) > 0 && !Vazio(nfe.Emit.IM));
  }
  {
    ReportBand &b = RLNFe.AddBand(BandKind::PageFooter, "rlbDadosAdicionais", 0);
    // The band must keep its height: DividirDadosAdicionais measures the text against the fixed
    // box and sends the excess to the continuation. In the expanding mode that method sets the
    // height itself.
    b.AutoExpand = false;
    b.BeforePrint = primeira;
    const double t = TituloBloco(b, "rllTituloDadosAdicionais", "DADOS ADICIONAIS");
    Caixa(b, "rliDadosAdicionais", 0, t, 740, 136);
    LinhaV(b, "rliDadosAdicionais1", 468, t, 136);
    Rotulo(b, "rllInformacoesComplementares", "INFORMAÇÕES COMPLEMENTARES", 4, t + 2, 300, 9, Px(7));
    Rotulo(b, "rllReservadoFisco", "RESERVADO AO FISCO", 472, t + 2, 260, 9, Px(7));
    auto &info = Memo(b, "rlmDadosAdicionais", 4, t + 12, 458, 120, Px(8), false);
    FInfos.push_back(&info);
    auto &fisco = Memo(b, "rlmDadosFisco", 472, t + 12, 261, 120, Px(8), false);
    fisco.Text = Q(nfe.procNFe.xMsg);
    FInfos.push_back(&fisco);
    auto &homolog = Rotulo(b, "rllHomologacao", QString(), 0, t + 60, 740, 20, Px(16, true), Qt::AlignCenter);
    homolog.Color = QColor(160, 160, 160);
    homolog.Visible = false;
    Rotulo(b, "rllDataHoraImpressao", QString(), 0, t + 137, 400, 10, Px(7)).Visible = false;
    Rotulo(b, "rllSistema", QString(), 340, t + 137, 400, 10, Px(7), Qt::AlignRight | Qt::AlignTop).Visible = false;
    b.Height = t + 136 + 12;
    // Takes the place of the page 1 test assigned above, so it has to call that test itself. The
    // position of the watermark is worked out here because it depends on the final height of this
    // band.
    b.BeforePrint = [this, primeira](ReportBand &band, const ReportState &s) {
      if (!primeira(band, s)) return false;
      if (auto *marca = RLNFe.PageControls.Find<ReportImage>("rliMarcaDagua1")) {
        // Between the items header and the additional data of page 1.
        const double topoItens = FAlturaAntesDosItens;
        // Measured from the top margin, like FAlturaAntesDosItens: both margins and the band are
        // taken off the page height.
        const double topoDados = RLNFe.PageHeight() - MmToUnits(RLNFe.MarginBottomMm) - band.Height -
                                 MmToUnits(RLNFe.MarginTopMm);
        // Centres the picture in the item area. With items starting at 600 and the additional data
        // at 900, the middle is 750 and a picture 234 high gets its top at 633.
        marca->Top = (topoDados - topoItens) / 2 + topoItens - marca->Height / 2;
      }
      return true;
    };
  }
  // The watermark belongs to the page and not to a band, so it can reach across several rows. Its
  // top of 300 serves the later pages; page 1 replaces it with the centred position.
  auto &marca = RLNFe.PageControls.Add<ReportImage>("rliMarcaDagua1");
  marca.SetBounds(241, 300, 327, 234);
  marca.Scaled = true;
  marca.Center = true;
}

// ---- preparation --------------------------------------------------------------------------------------------

void TfrlDANFeRLRetrato::PrepararRelatorio() {
  // Completes the bands made by Montar with everything that depends on the document and the
  // settings. The order of the calls matters, since later steps measure texts or override what
  // earlier ones set.
  Report &r = RLNFe;
  ZIZUzIVeDANFeRL &d = *fpDANFe;
  TNFe &nfe = *fpNFe;
  ReportBand &emt = *r.FindBand("rlbEmitente");
  TDFeReportFortes::AjustarMargem(r, d.ConfigRelatorio());
  r.FindBand("rlbCanceladaDenegada")->Visible = false;

  auto &logo = *emt.Find<ReportImage>("rliLogo");
  auto &nome = *emt.Find<ReportMemo>("rlmEmitente");
  auto &endereco = *emt.Find<ReportMemo>("rlmEndereco");
  // Without a logo the address takes over its space and lines up with the name: it goes from 171
  // units wide at 98 to 265 wide at 4.
  if (!TDFeReportFortes::CarregarLogo(logo, d.Logo)) {
    endereco.Left = nome.Left;
    endereco.Width = nome.Width;
  }
  if (!d.MarcadAgua.empty() && QFileInfo::exists(Q(d.MarcadAgua))) {
    try {
      r.PageControls.Find<ReportImage>("rliMarcaDagua1")->LoadFromFile(Q(d.MarcadAgua));
    } catch (const Exception &) {
      // A file that exists but cannot be loaded leaves the document without a watermark; the
      // failure must not stop the DANFE from printing.
      r.PageControls.Find<ReportImage>("rliMarcaDagua1")->Clear();
    }
  }
  ReportBand &dados = *r.FindBand("rlbDadosAdicionais");
  // Print stamp and system line.
  auto *carimbo = dados.Find<ReportLabel>("rllDataHoraImpressao");
  // The stamp appears only when a user name is configured, and the system line below only when a
  // system name is. Both were created hidden in MontarRodape.
  carimbo->Visible = !d.Usuario.empty();
  carimbo->Text = "DATA / HORA DA IMPRESSÃO: " + Q(FormatDateTime("dd/mm/yyyy hh:nn:ss", DateTime::Now())) + " - " +
                  Q(d.Usuario);
  auto *sistema = dados.Find<ReportLabel>("rllSistema");
  sistema->Visible = !d.Sistema.empty();
  sistema->Text = Q(d.Sistema);
  auto *homolog = dados.Find<ReportLabel>("rllHomologacao");
  if (nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao) {
    homolog->Visible = true;
    homolog->Text = QStringLiteral("AMBIENTE DE HOMOLOGAÇÃO - NF-E SEM VALOR FISCAL");
  }
  // Has to come after the test-environment notice: for a document not yet sent it writes its own
  // warning into the same label, and that one must win.
  PrepararStatus();
  AjustarColunas();
  if (d.FormularioContinuo) {
    // For continuous forms the fixed captions, frames and issuer block are hidden, while the
    // number, the series and the variable data still print. The stub part affects the standard
    // layout, not the bar one.
    for (const char *n : {"rlmRecebemoDe", "rllResumo", "rllDataRecebimento", "rllIdentificacao", "rllNFe",
                          "rliCanhoto", "rliCanhoto1", "rliCanhoto2", "rliCanhoto3"})
      if (auto *c = r.FindBand("rlbReciboHeader")->FindControl(n)) c->Visible = false;
    r.FindBand("rlbDivisaoRecibo")->FindControl("rliDivisao")->Visible = false;
    for (const char *n : {"rliTipoEntrada", "rllDANFE", "rllDocumento1", "rllDocumento2", "rllEntrada", "rllSaida",
                          "rliEntradaSaida", "rllIdentificacaoEmitente", "rliLogo", "rlmEmitente", "rlmEndereco",
                          "rliEmitente", "rllChaveAcesso", "rliChave"})
      emt.FindControl(n)->Visible = false;
  }
  // Two zeros mean that no logo size was configured. PreencherEmitente makes the same test, so the
  // two must agree on which layout of the issuer box is in use.
  const bool semTamanho = d.TamanhoLogoHeight == 0 && d.TamanhoLogoWidth == 0;
  if (semTamanho && d.ExpandeLogoMarca) {
    nome.Visible = false;
    endereco.Visible = false;
    // The expanded logo fills the issuer box in place of the name and address: it reaches 270
    // across and 115 down inside a box of 273 by 117, just under the caption.
    logo.SetBounds(2, 14, 268, 101);
    TDFeReportFortes::AjustarLogo(logo, d.ExpandeLogoMarcaConfig);
  }
  // Fonts are set after AjustarColunas, so the captions it recreates are included, and before the
  // steps below, which measure text. The access key is shrunk to its box, the address is placed
  // under the name and the additional data is split according to the final fonts.
  AplicarFontes();
  CarregarDadosAdicionais();
  PreencherIdentificacao();
  PreencherEmitente();
  DividirDadosAdicionais();
  fpQuantItens = nfe.Det.Count();
  // Comes after PreencherEmitente, which gives the address its own top and height in this mode and
  // would otherwise undo these bounds.
  if (semTamanho && d.LogoemCima) {
    logo.SetBounds(8, 16, 258, 42);
    nome.SetBounds(8, 58, 255, 28);
    endereco.SetBounds(8, 80, 255, 25);
  }
  // Where the items header starts on page 1 (for the watermark): the page-1 headers and title blocks.
  double y = 0;
  // Added up at the very end, when visibility and heights are final. A stub moved to the foot is a
  // page footer by now and is rightly not counted. The footer's handler uses the sum to place the
  // watermark.
  for (const auto &b : r.Bands())
    if (b->Visible && (b->Kind == BandKind::PageHeader || b->Kind == BandKind::Title)) y += b->Height;
  FAlturaAntesDosItens = y;
  r.Print.JobTitle = Q(SomenteDigitosDFe(nfe.infNFe.ID));
}

// Picks the wording in order of priority: an explicit cancellation, then a missing status, then
// the status code. Hiding the protocol cell here is final, because PreencherIdentificacao later
// sets its texts but not its visibility.
void TfrlDANFeRLRetrato::PrepararStatus() {
  Report &r = RLNFe;
  const ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  ReportBand &emt = *r.FindBand("rlbEmitente");
  ReportBand &banner = *r.FindBand("rlbCanceladaDenegada");
  auto *motivo = emt.Find<ReportLabel>("rllXmotivo");
  auto *bannerTexto = banner.Find<ReportLabel>("rllCanceladaDenegada");
  auto *protCap = emt.Find<ReportLabel>("rllDadosVariaveis3Tit");
  auto *protVal = emt.Find<ReportLabel>("rllDadosVariaveis3");
  motivo->Visible = true;
  banner.Visible = d.Cancelada();
  const int cStat = nfe.procNFe.cStat;
  const auto cancelada = [&] {
    motivo->Text = bannerTexto->Text = QStringLiteral("NF-e CANCELADA");
    banner.Visible = true;
  };
  if (d.Cancelada()) {
    cancelada();
  } else if (cStat <= 0 &&
             (nfe.Ide.tpEmis == TpcnTipoEmissao::teNormal || nfe.Ide.tpEmis == TpcnTipoEmissao::teSCAN)) {
    motivo->Text = QStringLiteral("NF-E NÃO ENVIADA PARA SEFAZ");
    protCap->Visible = protVal->Visible = false;
    auto *homolog = r.FindBand("rlbDadosAdicionais")->Find<ReportLabel>("rllHomologacao");
    homolog->Visible = true;
    homolog->Text = QStringLiteral("NF-e NÃO PROTOCOLADA NA SEFAZ - SEM VALOR FISCAL");
  } else if (cStat <= 0) {
    motivo->Text.clear();
  } else if (cStat == 100 || cStat == 150) {
    // 150 is an authorisation too (granted out of time): it prints like 100.
    motivo->Visible = false;
  } else if (cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155) {
    // When the cancellation is known only from the status code, this flag decides between the full
    // banner and the red line in the header. A cancellation set explicitly gets the banner either
    // way.
    if (FBannerCanceladaPorStatus)
      cancelada();
    else
      motivo->Text = QStringLiteral("NF-e CANCELADA");
  } else if (cStat == 110 || cStat == 205 || cStat == 301 || cStat == 302) {
    motivo->Text = bannerTexto->Text = QStringLiteral("NF-e DENEGADA");
    banner.Visible = true;
  } else {
    // Any other status is neither an authorisation nor a cancellation, so the returned reason is
    // printed and the protocol cell is hidden.
    motivo->Text = Q(nfe.procNFe.xMotivo);
    protCap->Visible = protVal->Visible = false;
  }
}

// Fills in the key, the operation and the protocol cell, and sets the notices by emission type. It
// relies on AplicarFontes having run, since the size of the key is adjusted from the font in
// force.
void TfrlDANFeRLRetrato::PreencherIdentificacao() {
  Report &r = RLNFe;
  ZIZUzIVeDANFeRL &d = *fpDANFe;
  TNFe &nfe = *fpNFe;
  ReportBand &emt = *r.FindBand("rlbEmitente");
  const std::string chave = SomenteDigitosDFe(nfe.infNFe.ID);
  auto *rllChave = emt.Find<ReportLabel>("rllChave");
  rllChave->Text = Q(AgruparChaveAcesso(chave));
  const ReportControl *quadro = emt.FindControl("rliChave");
  const double direita = quadro->Left + quadro->Width;
  // The key is centred, so half its width lies on each side of the label's centre. With the label
  // at 433 and 304 wide the centre is 585; the box ends at 740 and 10 units are kept free, so the
  // text may be 290 wide. The size goes down a point at a time, and the test against 1 guarantees
  // that the loop ends.
  while (rllChave->Font.pointSizeF() > 1 &&
         rllChave->Left + rllChave->Width / 2 + ReportTextWidth(rllChave->Text, rllChave->Font) / 2 + 10 > direita)
    rllChave->Font.setPointSizeF(rllChave->Font.pointSizeF() - 1);
  emt.Find<ReportBarcode>("rliBarCode")->Text = Q(chave);
  emt.Find<ReportLabel>("rllNatOperacao")->Text = Q(nfe.Ide.natOp);
  emt.Find<ReportLabel>("rllEntradaSaida")->Text = Q(TipoNFeParaTexto(nfe.Ide.tpNF));
  auto *protCap = emt.Find<ReportLabel>("rllDadosVariaveis3Tit");
  auto *protVal = emt.Find<ReportLabel>("rllDadosVariaveis3");
  protCap->Text = QStringLiteral("PROTOCOLO DE AUTORIZAÇÃO DE USO");
  const TpcnTipoEmissao tp = nfe.Ide.tpEmis;
  auto *fs = emt.Find<ReportBarcode>("rlbCodigoBarrasFS");
  fs->Visible = tp == TpcnTipoEmissao::teContingencia || tp == TpcnTipoEmissao::teFSDA;
  ReportBand &aviso = *r.FindBand("rlbAvisoContingencia");
  auto *avisoTexto = aviso.Find<ReportLabel>("rllAvisoContingencia");
  aviso.Visible = tp != TpcnTipoEmissao::teNormal;
  avisoTexto->Text = QStringLiteral("DANFE em Contingência - Impresso em decorrência de problemas técnicos");
  ReportLabel *consultas[3] = {emt.Find<ReportLabel>("rllConsulta1"), emt.Find<ReportLabel>("rllConsulta2"),
                               emt.Find<ReportLabel>("rllConsulta3")};
  // Start from hidden and let each emission type show the lines it needs. This keeps them away
  // from the second bar code, which shares their place.
  for (auto *c : consultas) c->Visible = false;
  // A protocol supplied in the settings replaces the whole text, date included; otherwise the
  // number and date of receipt come from the document.
  const auto protocolo = [&] {
    if (!d.Protocolo.empty()) return Q(d.Protocolo);
    return Q(nfe.procNFe.nProt) + " " + DataHora(nfe.procNFe.dhRecbto);
  };
  switch (tp) {
    case TpcnTipoEmissao::teContingencia:
    case TpcnTipoEmissao::teFSDA: {
      // These types are printed before there is a protocol, so the cell is renamed and carries the
      // contingency data instead. The same string feeds the second bar code and the grouped
      // digits, so that they can be compared.
      protCap->Text = QStringLiteral("DADOS DA NF-E");
      const std::string dados = ZIZUzIVe::GerarChaveContingencia(nfe);
      fs->Text = Q(dados);
      protVal->Text = Q(AgruparChaveAcesso(dados));
      break;
    }
    case TpcnTipoEmissao::teDPEC:
      consultas[0]->Visible = consultas[1]->Visible = true;
      // The notice lasts until a protocol number exists. Before that the cell is meant for the
      // registration number, taken from the settings if given; afterwards the document prints with
      // its ordinary protocol and no notice.
      aviso.Visible = nfe.procNFe.nProt.empty();
      if (aviso.Visible) {
        avisoTexto->Text =
            QStringLiteral("DANFE impresso em contingência - DPEC regularmente recebida pela Receita Federal do Brasil");
        protCap->Text = QStringLiteral("NÚMERO DE REGISTRO DO EPEC");
        if (!d.Protocolo.empty()) protVal->Text = Q(d.Protocolo);
      } else {
        protVal->Text = Q(nfe.procNFe.nProt) + " " + DataHora(nfe.procNFe.dhRecbto);
      }
      break;
    case TpcnTipoEmissao::teOffLine: break;
    default:
      // The consultation lines are shown once there is a status from SEFAZ, as a document without
      // one could not be looked up yet.
      if (nfe.procNFe.cStat > 0)
        for (auto *c : consultas) c->Visible = true;
      protVal->Text = protocolo();
      break;
  }
  if (nfe.Ide.dhCont.Serial != 0 && !nfe.Ide.xJust.empty())
    aviso.Find<ReportLabel>("rllDadosVariaveis1a")->Text = "Data / Hora da entrada em contingência: " +
                                                           DataHora(nfe.Ide.dhCont) + " Motivo contingência: " +
                                                           Q(nfe.Ide.xJust);
}

// Works in two modes. Without a configured logo size it keeps the geometry of the band and writes
// the address on several lines; with one it computes the positions of name and address from the
// logo. Both expect the fonts to be set already.
void TfrlDANFeRLRetrato::PreencherEmitente() {
  ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  ReportBand &emt = *RLNFe.FindBand("rlbEmitente");
  const TEmit &e = nfe.Emit;
  const auto &en = e.EnderEmit;
  auto &logo = *emt.Find<ReportImage>("rliLogo");
  auto &nome = *emt.Find<ReportMemo>("rlmEmitente");
  auto &endereco = *emt.Find<ReportMemo>("rlmEndereco");
  emt.Find<ReportLabel>("rllInscricaoEstadual")->Text = Q(e.IE);
  emt.Find<ReportLabel>("rllInscrEstSubst")->Text = Q(e.IEST);
  const std::string nro = en.nro != "0" ? ", " + en.nro : std::string();
  if (d.TamanhoLogoHeight == 0 && d.TamanhoLogoWidth == 0) {
    emt.Find<ReportLabel>("rllCNPJ")->Text = Q(FormatarCNPJouCPF(e.CNPJCPF));
    nome.Text = Q(d.ManterNomeImpresso(e.xNome, e.xFant));
    QString texto = QT(en.xLgr) + Q(nro) + " " + QT(en.xCpl) + " - " + QT(en.xBairro) + " - CEP:" +
                    Q(FormatarCEP(en.CEP)) + " - " + Q(en.xMun) + " - " + Q(en.UF);
    texto += "\nTEL: " + Q(FormatarFone(en.fone));
    if (!d.Site.empty()) texto += "\n" + Q(d.Site);
    if (!d.Email.empty()) texto += "\n" + Q(d.Email);
    endereco.Text = texto;
    endereco.Top = nome.Top + nome.Height;
    // The address goes from the end of the name down to 102, which leaves 15 units of the 117-unit
    // box free. With the name at 14 and 28 high, it starts at 42 and is 60 high.
    endereco.Height = 117 - 15 - endereco.Top;
    return;
  }
  emt.Find<ReportLabel>("rllCNPJ")->Text = Q(FormatarCNPJ(e.CNPJCPF));
  nome.Text = Q(e.xNome);
  endereco.Text = Q(en.xLgr + nro + " " + en.xCpl + " - " + en.xBairro + " - " + en.xMun + " - " + en.UF + " - " +
                    FormatarCEP(en.CEP) + " - " + FormatarFone(en.fone) + " " + d.Site + " " + d.Email);
  endereco.AutoSize = true;
  // Qt needs a point size above zero, so an unset size of 0 becomes 1 here.
  endereco.Font.setPointSizeF(std::max(1, d.Fonte.TamanhoFonteEndereco));
  logo.SetBounds(logo.Left, logo.Top, d.TamanhoLogoWidth, d.TamanhoLogoHeight);
  logo.Stretch = true;
  logo.Center = false;
  const double caixa = 273;
  if (d.LogoemCima) {
    // Centres the logo in the issuer box: for a width of 100, round(136.5) - 50 = 87.
    logo.Left = std::round(caixa / 2) - std::round(d.TamanhoLogoWidth / 2.0);
    logo.Top = 3 + d.RecuoLogo;
    nome.AutoSize = true;
    nome.Text = nome.Text.trimmed();
    nome.SetBounds(2, logo.Top + logo.Height + 3, caixa - 4, nome.Height);
    endereco.Alignment = Qt::AlignHCenter | Qt::AlignTop;
    // Measure gives the height the name really takes at this width, so a name that wraps onto two
    // lines pushes the address down instead of running into it.
    endereco.SetBounds(nome.Left, nome.Top + nome.Measure(nome.Width) + 5, nome.Width, endereco.Height);
    // Applied after the address has been placed, so in this mode the offset moves the name alone.
    nome.Top += d.RecuoEmpresa;
  } else {
    nome.Text = nome.Text.trimmed();
    nome.SetBounds(4, 12, caixa - 4, nome.Height);
    logo.Left = 4;
    logo.Top = nome.Top + nome.Height + d.RecuoLogo + 5;
    // Here the offset comes after the logo and before the address: the logo stays where it is,
    // while the address moves with the name.
    nome.Top += d.RecuoEmpresa;
    // The address takes what the logo leaves. A logo 90 wide puts it at 4 + 90 + 5 = 99 with a
    // width of 269 - 99 = 170, so a wide logo narrows it quickly.
    endereco.Left = logo.Left + logo.Width + 5;
    endereco.Top = nome.Top + nome.Height + 5;
    endereco.Width = caixa - 4 - endereco.Left;
  }
  endereco.Top += d.RecuoEndereco;
}

// Adapts the grid to two settings: the width of the product code, which shifts the boundary with
// the description, and the discount column, whose space goes to quantity and prices when it is
// off. Headings and rows must receive the same positions or the grid no longer lines up.
void TfrlDANFeRLRetrato::AjustarColunas() {
  ZIZUzIVeDANFeRL &d = *fpDANFe;
  ReportBand &cab = *RLNFe.FindBand("rlbCabecalhoItens");
  ReportBand &item = *RLNFe.FindBand("rlbItens");
  const double largura = d.LarguraCodProd;
  auto *lblCodigo = cab.Find<ReportLabel>("lblCodigo");
  auto *lblDescricao = cab.Find<ReportLabel>("lblDescricao");
  lblCodigo->Left = 0;
  lblCodigo->Width = largura;
  // The boundary follows the code width, while the right edge of the description stays at 243. For
  // a width of 54 the line goes to 55.5, and the description heading starts at 58 and is 182 wide.
  cab.FindControl("rliCab54")->Left = largura + 2 - 0.5;
  lblDescricao->Left = largura + 4;
  lblDescricao->Width = 243 - 3 - lblDescricao->Left;
  item.Find<ReportMemo>("txtCodigo")->Width = largura - 1;
  item.FindControl("LinhaItem54")->Left = largura + 2 - 0.5;
  auto *txtDescricao = item.Find<ReportMemo>("txtDescricao");
  txtDescricao->Left = largura + 4;
  txtDescricao->Width = 243 - (largura + 2) - 24;
  // A heading on two lines uses the full 19 units from the top of the box; a single line is 9 high
  // and sits lower, at 18, level with the other headings. The height also serves as the signal for
  // the replacement by a memo below.
  const auto duasLinhas = [](ReportLabel *l, bool duas) {
    l->Top = duas ? 12 : 12 + 6;
    l->Height = duas ? 19 : 9;
  };
  duasLinhas(lblCodigo, largura <= 90);
  lblCodigo->Text = largura < 114 ? QStringLiteral("CÓDIGO DO PROD. / SERV.") : QStringLiteral("CÓDIGO DO PRODUTO / SERVIÇO");
  duasLinhas(lblDescricao, lblDescricao->Width <= 128);
  lblDescricao->Text = lblDescricao->Width < 73 ? QStringLiteral("DESCR. PROD. / SERV.")
                                                : QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO");
  // A heading that needs two lines is replaced by a memo with the same look, and the label is
  // hidden. The copy brings the label's name with it, so the memo needs its own name again to keep
  // lookups of the original unambiguous.
  for (auto *l : {lblCodigo, lblDescricao}) {
    if (l->Height > 9) {
      auto &m = cab.Add<ReportMemo>(l->Name + "Memo");
      static_cast<ReportText &>(m) = *l;
      m.Name = l->Name + "Memo";
      m.AutoSize = false;
      m.Visible = true;
      l->Visible = false;
    }
  }

  // The discount column.
  const bool desconto = d.ManterColunaDesconto(fpNFe->Total.ICMSTot.vDesc.ToDouble());
  for (const char *n : {"lblDesconto", "rliCab508"}) cab.FindControl(n)->Visible = desconto;
  for (const char *n : {"txtDesconto", "LinhaItem508"}) item.FindControl(n)->Visible = desconto;
  // With the discount column the edges are fixed; without it, three equal columns share the span
  // from 359 to 555.
  double qL = 359, qW, uL, uW, tL, tW, div1, div2;
  if (desconto) {
    qW = 45, uL = 405, uW = 50, tL = 455, tW = 52, div1 = 404, div2 = 455;
  } else {
    const double fim = 508 + 47;
    // The 12 units are the gaps around the two dividers. The span of 196 gives round(184 / 3) =
    // 61: quantity starts at 359, the first line goes to 422, the unit price to 424, the second
    // line to 487, and the total runs from 491 for 64 units.
    const double w = std::round((fim - qL - 12) / 3);
    qW = w;
    div1 = qL + w + 2;
    uL = qL + w + 4;
    uW = w;
    div2 = uL + w + 2;
    tL = div2 + 4;
    tW = fim - tL;
  }
  const auto colocar = [](ReportControl *c, double l, double w) { c->Left = l, c->Width = w; };
  colocar(cab.FindControl("lblQuantidade"), qL, qW);
  colocar(cab.FindControl("lblValorUnitario"), uL, uW);
  colocar(cab.FindControl("lblValorTotal"), tL, tW);
  colocar(item.FindControl("txtQuantidade"), qL, qW);
  colocar(item.FindControl("txtValorUnitario"), uL, uW);
  colocar(item.FindControl("txtValorTotal"), tL, tW);
  cab.FindControl("rliCab404")->Left = item.FindControl("LinhaItem404")->Left = div1 - 0.5;
  cab.FindControl("rliCab455")->Left = item.FindControl("LinhaItem455")->Left = div2 - 0.5;
  cab.Find<ReportLabel>("lblQuantidade")->Text = qW < 48 ? QStringLiteral("QUANT.") : QStringLiteral("QUANTIDADE");
  // Replaces a heading by a two-line memo when its column is narrower than the limit. The copy is
  // taken before the label is hidden, so the memo inherits the visible state.
  const auto dupla = [&](const char *nome, double w, double limite, const QString &curto, const QString &longo) {
    auto *l = cab.Find<ReportLabel>(nome);
    if (w < limite) {
      auto &m = cab.Add<ReportMemo>(QString(nome) + "Memo");
      static_cast<ReportText &>(m) = *l;
      l->Visible = false;
      m.Name = QString(nome) + "Memo";
      m.SetBounds(l->Left, 12, l->Width, 19);
      m.AutoSize = false;
      m.Text = curto;
    } else {
      l->Text = longo;
    }
  };
  // The unit price needs two lines in both cases, at 50 and at 61 units. The total needs them at
  // 52, with the discount column, and fits on one line at 64, without it.
  dupla("lblValorUnitario", uW, 62, QStringLiteral("VALOR\nUNITÁRIO"), QStringLiteral("VALOR UNITÁRIO"));
  dupla("lblValorTotal", tW, 53, QStringLiteral("VALOR\nTOTAL"), QStringLiteral("VALOR TOTAL"));
  for (const char *n : {"lblBaseICMS", "lblValorICMS", "lblValorIPI"}) {
    const QString texto = cab.Find<ReportLabel>(n)->Text;
    const qsizetype corte = texto.indexOf(' ');
    // A width of 0 against a limit of 1 forces the two-line form. The text is cut at its first
    // blank, so "VALOR I.P.I." becomes "VALOR" over "I.P.I.".
    dupla(n, 0, 1, texto.left(corte) + "\n" + texto.mid(corte + 1), texto);
  }
  // CST caption by the issuer's regime.
  const TpcnCRT crt = fpNFe->Emit.CRT;
  // Under these regimes items may carry a CSOSN in place of the CST, so the heading names both;
  // PreencherItem passes the regime to ManterCst to get the matching code.
  if (crt == TpcnCRT::crtSimplesNacional || crt == TpcnCRT::crtMEI) {
    auto *l = cab.Find<ReportLabel>("lblCST");
    auto &m = cab.Add<ReportMemo>("lblCSTMemo");
    static_cast<ReportText &>(m) = *l;
    l->Visible = false;
    m.Name = "lblCSTMemo";
    m.SetBounds(l->Left, 12, l->Width, 19);
    m.AutoSize = false;
    m.Text = QStringLiteral("CSOSN\n/ CST");
  }
  if (const auto *b = cab.FindControl("lblDesconto")) (void)b;
}

// Runs for each record just before its row prints and takes the item from FNumItem. The memo names
// must match those created in MontarItens, as they are looked up without a null check.
void TfrlDANFeRLRetrato::PreencherItem(ReportBand &band) {
  ZIZUzIVeDANFeRL &d = *fpDANFe;
  const TNFe &nfe = *fpNFe;
  const auto &det = *nfe.Det.Items(FNumItem);
  const TProd &p = det.Prod;
  const auto set = [&](const char *nome, const QString &texto) { band.Find<ReportMemo>(nome)->Text = texto; };
  set("txtCodigo", Q(d.ManterCodigo(p.cEAN, p.cProd)));
  set("txtDescricao", Q(d.ManterXProd(nfe, FNumItem)).replace(QStringLiteral("\r\n"), "\n"));
  set("txtNCM", Q(p.NCM));
  // An item with a service list code is taxed by ISSQN and has no ICMS situation, so the column
  // stays blank instead of showing a default code.
  if (!det.Imposto.ISSQN.cListServ.empty())
    set("txtCST", QString());
  else
    set("txtCST", Q(OrigemMercadoriaParaTexto(det.Imposto.ICMS.orig) +
                    d.ManterCst(nfe.Emit.CRT, det.Imposto.ICMS.CSOSN, det.Imposto.ICMS.CST)));
  set("txtCFOP", Q(p.CFOP));
  QString unidade = Q(p.uCom), qtd = Q(d.FormatarQuantidade(p.qCom.ToDouble(), true)),
          unit = Q(d.FormatarValorUnitario(p.vUnCom));
  // The taxable figures can replace the commercial ones or be printed along with them. The
  // combined form is used only if the two units differ, since for equal units it would print the
  // same information twice.
  if (d.ImprimeValor == TImprimirUnidQtdeValor::iuTributavel) {
    unidade = Q(p.uTrib), qtd = Q(d.FormatarQuantidade(p.qTrib.ToDouble(), true)),
    unit = Q(d.FormatarValorUnitario(p.vUnTrib));
  } else if (d.ImprimeValor == TImprimirUnidQtdeValor::iuComercialETributavel && p.uCom != p.uTrib) {
    unidade = Q(d.ManterUnidades(p.uCom, p.uTrib));
    qtd = Q(d.ManterQuantidades(p.qCom.ToDouble(), p.qTrib.ToDouble()));
    unit = Q(d.ManterValoresUnitarios(p.vUnCom, p.vUnTrib));
  }
  // Combined values may contain CR LF breaks, which are reduced to a line feed as in the other
  // memos.
  const auto quebras = [](QString t) { return t.replace(QStringLiteral("\r\n"), "\n"); };
  set("txtUnidade", quebras(unidade));
  set("txtQuantidade", quebras(qtd));
  set("txtValorUnitario", quebras(unit));
  set("txtValorTotal", Dinheiro(p.vProd));
  set("txtDesconto", Dinheiro(p.vDesc));
  set("txtBaseICMS", Dinheiro(det.Imposto.ICMS.vBC));
  set("txtValorICMS", Dinheiro(det.Imposto.ICMS.vICMS));
  set("txtValorIPI", Dinheiro(det.Imposto.IPI.vIPI));
  set("txtAliqICMS", Dinheiro(det.Imposto.ICMS.pICMS));
  set("txtAliqIPI", Dinheiro(det.Imposto.IPI.pIPI));
  // The index starts at 0, so the second, fourth and following even-numbered rows are shaded. The
  // value is assigned for every row because the band is reused.
  band.FindControl("rliFundoItem")->Visible = d.AlternaCoresProdutos && FNumItem % 2 == 1;
}

// ---- additional data and fonts ------------------------------------------------------------------------------

void TfrlDANFeRLRetrato::CarregarDadosAdicionais() {
  // Kept in a field because DividirDadosAdicionais needs the full text for measuring and
  // splitting. The line breaks are unified first, so a break is one character and dropping it at
  // the split leaves no remainder.
  FDadosAdicionais = Q(fpDANFe->ManterInformacoesDadosAdicionais(*fpNFe)).replace(QStringLiteral("\r\n"), "\n");
}

// Divides the text between the box on page 1 and the continuation after the items. It measures
// with the memo's current font and size and so has to run after AplicarFontes.
void TfrlDANFeRLRetrato::DividirDadosAdicionais() {
  ReportBand &dados = *RLNFe.FindBand("rlbDadosAdicionais");
  ReportBand &cont = *RLNFe.FindBand("rlbContinuacaoInformacoesComplementares");
  auto *visivel = dados.Find<ReportMemo>("rlmDadosAdicionais");
  auto *resto = cont.Find<ReportMemo>("rlmContinuacaoDadosAdicionais");
  const QString &texto = FDadosAdicionais;
  const auto cabe = [&](const QString &t) { return ReportTextHeight(t, visivel->Font, visivel->Width) <= visivel->Height; };
  // When the box may grow, or the text fits as it is, everything stays on page 1 and the
  // continuation band is switched off.
  if (fpDANFe->ExpandirDadosAdicionaisAuto || cabe(texto)) {
    cont.Visible = false;
    visivel->Text = texto;
  } else {
    cont.Visible = true;
    // The longest start ending before a blank or line break that fits the box, found by bisection
    // over the separators (the text's height grows with its length).
    std::vector<qsizetype> separadores;
    for (qsizetype i = 0; i < texto.size(); ++i)
      if (texto[i] == ' ' || texto[i] == '\r' || texto[i] == '\n') separadores.push_back(i);
    // melhor keeps the last separator that fitted. With ten separators of which 0 to 6 fit, the
    // loop tries 4 (fits), 7 (too long), 5 and 6 (both fit) and ends with 6, after four
    // measurements instead of up to ten.
    qsizetype lo = 0, hi = static_cast<qsizetype>(separadores.size()) - 1, melhor = -1;
    while (lo <= hi) {
      const qsizetype meio = (lo + hi) / 2;
      if (cabe(texto.left(separadores[meio]))) {
        melhor = meio;
        lo = meio + 1;
      } else {
        hi = meio - 1;
      }
    }
    // Either the text has no separator or its first word is already too tall for the box. It goes
    // to the continuation whole, since words are not split.
    if (melhor < 0) {
      visivel->Text.clear();
      resto->Text = texto;
    } else {
      visivel->Text = texto.left(separadores[melhor]);
      // The separator at the split is skipped, so the continuation does not open with a blank or
      // an empty line.
      resto->Text = texto.mid(separadores[melhor] + 1);
    }
  }
  // The band does not expand by itself, so the box, the divider, the two lines below and the band
  // height are all moved by hand. The text area does not shrink below its original 120.
  if (fpDANFe->ExpandirDadosAdicionaisAuto) {
    const double alturaTexto = std::max(120.0, ReportTextHeight(texto, visivel->Font, visivel->Width));
    const double topoCaption = dados.FindControl("rllInformacoesComplementares")->Top;
    visivel->Height = alturaTexto;
    // The frame runs from the caption to 10 units past the text. With the caption at 14, the text
    // at 24 and 200 units of text it is 220; the stamp then goes to 12 + 220 + 1 = 233 and the
    // band ends at 244.
    const double frame = visivel->Top + alturaTexto - topoCaption + 10;
    auto *caixa = dados.FindControl("rliDadosAdicionais");
    caixa->Height = frame;
    dados.FindControl("rliDadosAdicionais1")->Height = frame;
    const double base = caixa->Top + frame + 1;
    dados.FindControl("rllDataHoraImpressao")->Top = base;
    dados.FindControl("rllSistema")->Top = base;
    dados.Height = base + 11;
  }
}

// Goes over each text of the bands and styles it by category: 1 for values, 2 for the additional
// information, 0 for captions and the rest. The categories come from the lists filled while the
// bands were built, so texts added in a new block need the right registration.
void TfrlDANFeRLRetrato::AplicarFontes() {
  const TFonte &f = fpDANFe->Fonte;
  ReportBand &emt = *RLNFe.FindBand("rlbEmitente");
  emt.Find<ReportMemo>("rlmEmitente")->Font.setPointSizeF(f.TamanhoFonteRazaoSocial);
  const bool courier = f.Nome == TNomeFonte::nfCourierNew;
  const QString familia = f.Familia();
  const auto categoria = [&](const ReportText *t) {
    if (std::find(FValores.begin(), FValores.end(), t) != FValores.end()) return 1;
    if (std::find(FInfos.begin(), FInfos.end(), t) != FInfos.end()) return 2;
    return 0;
  };
  for (const auto &band : RLNFe.Bands()) {
    for (const auto &c : band->Controls()) {
      auto *t = dynamic_cast<ReportText *>(c.get());
      if (!t) continue;
      const int cat = categoria(t);
      if (cat == 1) {
        t->Font.setBold(f.Negrito);
        t->Font.setPointSizeF(f.TamanhoFonteDemaisCampos);
      } else if (cat == 2) {
        t->Font.setPointSizeF(f.TamanhoFonteInformacoesComplementares);
      }
      // Courier New is wider than proportional fonts, so texts outside category 2 lose a point to
      // stay inside their cells. With other fonts, category 2 keeps the family it was created with
      // and only its size changes.
      if (courier) {
        t->Font.setFamily(QStringLiteral("Courier New"));
        if (cat != 2 || t->Name.startsWith("rllConsulta"))
          t->Font.setPointSizeF(std::max(1.0, t->Font.pointSizeF() - 1));
      } else if (cat != 2) {
        t->Font.setFamily(familia);
      }
      // Left-aligned values are narrowed by fpAuxDiferencaPDF. Right-aligned and centred ones are
      // left alone, because a different width would move their text. The mask removes the vertical
      // flag, which would make the comparison fail.
      if (cat == 1 && (t->Alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft) t->Width -= fpAuxDiferencaPDF;
    }
  }
  // These two are the widest lines of the header and need more than the general reduction: the
  // number loses four points in all and the key two. PreencherIdentificacao may shrink the key
  // further.
  if (courier) {
    auto *numero = emt.Find<ReportLabel>("rllNumNF1");
    numero->Font.setPointSizeF(std::max(1.0, numero->Font.pointSizeF() - 3));
    numero->Top += 1;
    auto *chave = emt.Find<ReportLabel>("rllChave");
    chave->Font.setPointSizeF(std::max(1.0, chave->Font.pointSizeF() - 1));
  }
  // Set after the loop, so the Courier reduction does not touch it and the address gets exactly
  // the configured size, or 7 if none is given.
  emt.Find<ReportMemo>("rlmEndereco")->Font.setPointSizeF(f.TamanhoFonteEndereco > 0 ? f.TamanhoFonteEndereco : 7);
}
