// The two reports of the DANFCe form: the sale receipt rlVenda and the cancellation receipt rlCancelamento.
#include <QString>

#include "danfe/danfce_fortes.h"
#include "danfe/danfe_masks.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "nfe/sefaz/nfe_component.h"
#include "platform/exception.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_setup.h"
#include "platform/text_format.h"

namespace {

// fromStdString reads its input as UTF-8, so the document's texts and the accented literals passed
// through here have to be UTF-8. The way back, toStdString, encodes as UTF-8 again.
QString Q(const std::string &t) { return QString::fromStdString(t); }
std::string T(const std::string &t) { return TrimDFe(t); }
// Fonts are given as character heights in design pixels.
QFont Px(double px, bool bold = false, bool italic = false, const QString &family = QStringLiteral("Arial")) {
  // The factor 0.75 is 72/96, which turns pixels at 96 per inch into points: Px(12) asks
  // ReportFont for 9. The item font takes its size from FonteLinhaItem.Tamanho and goes to
  // ReportFont directly, without this factor.
  return ReportFont(family, px * 0.75, bold, italic);
}
// The mask groups thousands and keeps two decimals, so zero still prints its decimals. The
// Currency overload hands the amount on as it is, without a detour through double.
QString Dinheiro(double v) { return Q(FormatFloat(",0.00", v)); }
QString Dinheiro(const Currency &v) { return Q(FormatFloat(",0.00", v)); }
// In this mask minutes are "nn", because "mm" already stands for the month.
QString DataHora(const DfeDateTime &d) { return Q(FormatDateTime("dd/mm/yyyy hh:nn:ss", d.ToDateTime())); }

// Adds a text block that is aligned to the top of its container and starts one line of its font
// high. Callers add memos in reading order, so moving a call moves the line on the receipt. The
// returned reference points at a control held by the container; print handlers keep such
// references long after the builder has returned.
ReportMemo &Memo(ReportContainer &c, const QString &nome, const QFont &fonte,
                 Qt::Alignment alinhamento = Qt::AlignHCenter) {
  auto &m = c.Add<ReportMemo>(nome);
  m.Align = ReportAlign::Top;
  m.Font = fonte;
  m.Alignment = alinhamento | Qt::AlignTop;
  m.Height = ReportLineHeight(fonte);
  return m;
}

void Regua(ReportContainer &c, const QString &nome) {
  auto &s = c.Add<ReportShape>(nome);
  s.Align = ReportAlign::Top;
  s.Height = 5;
  s.PenWidth = 2;
}

// Unlike Memo, this places a label at fixed coordinates, for rows whose title and value share one
// line.
ReportLabel &Rotulo(ReportContainer &c, const QString &nome, const QString &texto, double esquerda, double topo,
                    double largura, double altura, const QFont &fonte, Qt::Alignment alinhamento = Qt::AlignLeft) {
  auto &l = c.Add<ReportLabel>(nome);
  l.SetBounds(esquerda, topo, largura, altura);
  l.Text = texto;
  l.Font = fonte;
  l.Alignment = alinhamento | Qt::AlignVCenter;
  return l;
}

// A row of a title at the left and a value right-justified in a column of its own.
ReportLabel &Linha(ReportContainer &c, const QString &titulo, const QString &nomeValor, double x, double w,
                   double larguraValor, const QFont &fonteTitulo, const QFont &fonteValor, double topo = 0,
                   double altura = 14) {
  // The title is named after the value with "Tit" added, and the payment band finds its title
  // label by that name. The two columns split w without overlap: with w 200 and larguraValor 44
  // the title is 156 wide and the value starts at x + 156.
  Rotulo(c, nomeValor + "Tit", titulo, x, topo, w - larguraValor, altura, fonteTitulo);
  return Rotulo(c, nomeValor, QString(), x + w - larguraValor, topo, larguraValor, altura, fonteValor, Qt::AlignRight);
}

// Each part is trimmed and followed by a space, and the final trim takes off the last one. A list
// of blank parts therefore gives an empty string, which callers test to leave the address line
// out.
std::string JuntarNaoVazios(std::initializer_list<std::string> partes) {
  std::string r;
  for (const auto &p : partes) r += T(p) + " ";
  return T(r);
}

}  // namespace

// The whole layout is built here, so AOwner must already hold its document and options: the
// builders dereference FpNFe at once. They may also throw when a QR text or a consultation address
// is needed and no VUDiNFe component is set, in which case no object comes into being.
ZIZUzIVeDANFCeFortesFr::ZIZUzIVeDANFCeFortesFr(ZIZUzIVeDANFCeFortes &AOwner, bool ACancelamento, bool AResumido,
                                               ZIZUzIVeDANFCeFiltro AFiltro)
    : fVUDiNFeDANFCeFortes(AOwner), fResumido(AResumido), fFiltro(AFiltro) {
  FRelatorio = std::make_unique<Report>(ACancelamento ? QStringLiteral("rlCancelamento") : QStringLiteral("rlVenda"));
  Report &r = *FRelatorio;
  const ZIZUzIVeDANFCeFortes &p = fVUDiNFeDANFCeFortes;
  // Paper width and margins are set before a builder runs, because both builders start from
  // ContentWidth() and derive fixed positions from it.
  r.PageWidthMm = LarguraPapelMm(p.LarguraBobina);
  r.PageHeightMm = 400;
  // A receipt longer than the roll's designed page goes on to a next page rather than being cut off.
  r.ContinuousPage = p.FormularioContinuo;
  r.MarginLeftMm = p.MargemEsquerda;
  r.MarginRightMm = p.MargemDireita;
  r.MarginTopMm = p.MargemSuperior;
  r.MarginBottomMm = p.MargemInferior;
  if (ACancelamento)
    MontarCancelamento();
  else
    MontarVenda();
}

ZIZUzIVeDANFCeFortesFr::~ZIZUzIVeDANFCeFortesFr() = default;

// Fits a product description into one printed line. The parameter linha is a template holding the
// mark [DesProd]; the description that replaces it is cut or padded with spaces until the line
// just fills the memo, so whatever follows the mark lands near the right edge. It returns the
// finished line, or an empty string when the memo is 40 units wide or less.
std::string ZIZUzIVeDANFCeFortesFr::AcomodarDescricao(const std::string &xProd, const std::string &linha,
                                                      double larguraMemo) const {
  // 40 units of the memo's width are held back from the fitting: a memo of 260 is filled up to
  // 220.
  const double disponivel = larguraMemo - 40;
  if (disponivel <= 0) return {};
  const QFont fonte = ReportFont(Q(fVUDiNFeDANFCeFortes.FonteLinhaItem.Nome), fVUDiNFeDANFCeFortes.FonteLinhaItem.Tamanho,
                                 fVUDiNFeDANFCeFortes.FonteLinhaItem.Negrito);
  // The text is converted to QString before it is cut, so that left(n) counts UTF-16 units and not
  // UTF-8 bytes; cutting bytes could split an accented letter.
  const QString desc = Q(T(xProd));
  const QString modelo = Q(linha);
  // Builds the line with a description of exactly n characters: longer ones lose their tail,
  // shorter ones get trailing spaces.
  auto montar = [&](qsizetype n) {
    QString d = desc.left(n);
    if (d.size() < n) d = d.leftJustified(n, u' ');
    QString l = modelo;
    l.replace(QStringLiteral("[DesProd]"), d);
    return l;
  };
  // True once the line is at least as wide as the room, so it marks lengths that fill the line,
  // not lengths that leave space over.
  auto cabe = [&](qsizetype n) { return ReportTextWidth(montar(n), fonte) >= disponivel; };
  // The first length from 10 on at which the line fills the room: the width only grows with
  // the length, so a bisection finds it.
  qsizetype lo = 10;
  // Ten characters is the shortest description printed. If the line is already full with them it
  // is returned as it is, even when it is wider than the room.
  if (cabe(lo)) return montar(lo).toStdString();
  qsizetype hi = 20;
  // Doubles the length until the line is full, so that afterwards lo is a length that does not
  // fill it and hi is one that does. The bisection below relies on this pair.
  while (!cabe(hi)) {
    lo = hi;
    hi *= 2;
    // Ends the search when the width does not reach the room, for instance with a template that
    // lacks [DesProd], whose width is the same for every n. From 20 the doubling passes 81920 and
    // stops at 163840.
    if (hi > 100000) return montar(hi).toStdString();
  }
  // Keeps lo too short and hi long enough until they are neighbours. If 33 is the answer, the
  // search starts with 20 and 40, tries 30 (short), 35 (full), 32 (short) and 33 (full), and ends
  // with lo 32 and hi 33.
  while (hi - lo > 1) {
    const qsizetype mid = (lo + hi) / 2;
    if (cabe(mid))
      hi = mid;
    else
      lo = mid;
  }
  return montar(hi).toStdString();
}

// Builds the sale receipt in print order: header, items, payments, then the summary bands. Most
// texts are fixed here, while the BeforePrint and OnRecord handlers run later, during printing,
// and fill in what depends on the current record or on the owner's state at that time. A
// BeforePrint that returns false leaves its band out.
void ZIZUzIVeDANFCeFortesFr::MontarVenda() {
  Report &r = *FRelatorio;
  ZIZUzIVeDANFCeFortes &p = fVUDiNFeDANFCeFortes;
  // The handlers capture nfe and refer to the document itself, not to this local name. The
  // document and the owner must therefore stay alive, and this object must stay in place, until
  // printing is over.
  const TNFe &nfe = *p.FpNFe;
  const double W = r.ContentWidth();
  const double m2 = MmToUnits(2), m1 = MmToUnits(1);
  const QFont f9 = Px(9), f9b = Px(9, true), f8 = Px(8), f8b = Px(8, true);
  const QFont fItem = ReportFont(Q(p.FonteLinhaItem.Nome), p.FonteLinhaItem.Tamanho, p.FonteLinhaItem.Negrito);
  const bool lateral = p.ImprimeQRCodeLateral;

  // The QR text, the consumer and the authorisation texts, computed once at the start.
  std::string qr = nfe.infNFeSupl.qrCode;
  // A QR text stored in the document wins; a blank one is requested from the component. This
  // happens before any band is added, so a missing component stops the build at the start.
  if (T(qr).empty()) {
    if (!p.VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
    qr = p.VUDiNFe()->GetURLQRCode(nfe);
  }
  QString consumidor, nomeConsumidor, enderecoConsumidor, protocolo, dataAutorizacao;
  const TDest &dest = nfe.Dest;
  // With neither a foreign id nor a CPF/CNPJ, nomeConsumidor stays empty and its line is hidden
  // later, even if the document carries a name.
  if (dest.idEstrangeiro.empty() && dest.CNPJCPF.empty()) {
    consumidor = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
  } else {
    if (!dest.idEstrangeiro.empty())
      consumidor = Q("CONSUMIDOR Id. Estrangeiro: " + dest.idEstrangeiro);
    else if (T(dest.CNPJCPF).size() < 12)
      consumidor = Q("CONSUMIDOR CPF: " + FormatarCPF(dest.CNPJCPF));
    else
      consumidor = Q("CONSUMIDOR CNPJ: " + FormatarCNPJ(dest.CNPJCPF));
    nomeConsumidor = Q(dest.xNome);
  }
  const auto &ed = dest.EnderDest;
  enderecoConsumidor = Q(JuntarNaoVazios({ed.xLgr, ed.nro, ed.xCpl, ed.xBairro, ed.xMun}));
  const TProcNFe &proc = nfe.procNFe;
  // Both texts stay empty without a protocol number, and an empty text hides its memo below. The
  // date also needs a non-zero Serial, which is how an unset date and time is recognised.
  if (!T(proc.nProt).empty()) {
    protocolo = Q("Protocolo de Autorização: " + proc.nProt);
    if (proc.dhRecbto.Serial != 0) dataAutorizacao = "Data de Autorização " + DataHora(proc.dhRecbto);
  }
  // With FormatarNumeroDocumento number 42 prints as 000000042, otherwise as 42.
  const std::string numero = p.FormatarNumeroDocumento ? QString::number(nfe.Ide.nNF).rightJustified(9, u'0').toStdString()
                                                       : std::to_string(nfe.Ide.nNF);
  std::string serie = std::to_string(nfe.Ide.serie);
  // Pads the series to three digits, 1 becoming 001. The size test is needed because size() is
  // unsigned: for a series of four digits 3 - size() would wrap round to a huge count.
  serie.insert(0, serie.size() < 3 ? 3 - serie.size() : 0, '0');

  // 1-4: the header sub-detail.
  ReportSection &cab = r.AddSubDetail("rlbsCabecalho");
  {
    ReportBand &b = cab.AddBand(BandKind::Detail, "rlbDadosCliche", 0);
    b.Padding.Left = b.Padding.Right = m2;
    const double iw = W - 2 * m2;
    auto &pLogo = b.Add<ReportPanel>("pLogo");
    auto &img = pLogo.Add<ReportImage>("imgLogo");
    img.Scaled = true;
    img.Center = true;
    // The result decides the layout as well as the visibility: without a loaded logo the panel is
    // hidden, and the side-by-side arrangement is not used even if ImprimeLogoLateral is set.
    const bool temLogo = TDFeReportFortes::CarregarLogo(img, p.Logo);
    img.AutoSize = p.ExpandeLogoMarca;
    pLogo.Visible = temLogo;
    auto &pCliche = b.Add<ReportPanel>("pCliche");
    const Qt::Alignment al = p.ImprimeLogoLateral ? Qt::AlignLeft : Qt::AlignHCenter;
    auto &fant = Memo(pCliche, "lNomeFantasia", Px(12, true), al);
    fant.Text = Q(nfe.Emit.xFant);
    fant.Visible = p.ImprimeNomeFantasia;
    Memo(pCliche, "lRazaoSocial", f9, al).Text = Q("CNPJ: " + FormatarCNPJ(nfe.Emit.CNPJCPF) + " " + nfe.Emit.xNome);
    const auto &en = nfe.Emit.EnderEmit;
    // Each part brings its own separator and is skipped with it when empty, as in "Rua A, 10
    // Centro - Cidade - UF". CEP is a number, so zero counts as absent. The state registration is
    // formatted according to the UF, which is why UF is passed along.
    std::string endereco = en.xLgr;
    if (!en.nro.empty()) endereco += ", " + en.nro;
    if (!en.xCpl.empty()) endereco += " " + en.xCpl;
    if (!en.xBairro.empty()) endereco += " " + en.xBairro;
    if (!en.xMun.empty()) endereco += " - " + en.xMun;
    if (!en.UF.empty()) endereco += " - " + en.UF;
    if (en.CEP > 0) endereco += " " + FormatarCEP(en.CEP);
    if (!en.fone.empty()) endereco += " Fone: " + FormatarFone(en.fone);
    if (!nfe.Emit.IE.empty()) endereco += " I.E.: " + FormatarIE(nfe.Emit.IE, en.UF);
    Memo(pCliche, "lEndereco", f9, al).Text = Q(endereco);
    // Beside the logo, the text panel starts 2 units after it and gets the remaining width; its
    // height of 0 is only a starting value. Otherwise both panels are aligned to the top, and the
    // image is centred by hand: with 260 units of room and a logo 100 wide it starts at 80.
    if (p.ImprimeLogoLateral && temLogo) {
      pLogo.SetBounds(m2, 0, p.TamanhoLogoWidth, p.TamanhoLogoHeight);
      img.SetBounds(0, 0, p.TamanhoLogoWidth, p.TamanhoLogoHeight);
      pCliche.SetBounds(m2 + p.TamanhoLogoWidth + 2, 0, iw - p.TamanhoLogoWidth - 2, 0);
    } else {
      pLogo.Align = ReportAlign::Top;
      pLogo.Height = p.TamanhoLogoHeight;
      img.SetBounds((iw - p.TamanhoLogoWidth) / 2, 0, p.TamanhoLogoWidth, p.TamanhoLogoHeight);
      pCliche.Align = ReportAlign::Top;
    }
  }
  {
    ReportBand &b = cab.AddBand(BandKind::Detail, "rlbMsgDANFe", 0);
    b.Padding.Left = b.Padding.Right = m2;
    Memo(b, "lMsgDANFe", Px(7, true)).Text = QStringLiteral("DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA");
  }
  {
    ReportBand &b = cab.AddBand(BandKind::Detail, "rlbMsgContingencia", 0);
    b.Padding.Left = b.Padding.Right = m2;
    b.Background = QColor(192, 192, 192);
    auto &m = Memo(b, "lMsgContingencia", f9b);
    // A normal emission in production prints no warning band. Homologation and contingency can
    // apply together, which gives four lines. The contingency pair depends on nProt being empty,
    // so it is no longer printed once the document has its protocol number.
    b.BeforePrint = [&nfe, &m](ReportBand &, const ReportState &) {
      const bool homologacao = nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao;
      if (nfe.Ide.tpEmis == TpcnTipoEmissao::teNormal && !homologacao) return false;
      QStringList linhas;
      if (homologacao) linhas << QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO") << QStringLiteral("SEM VALOR FISCAL");
      if (nfe.Ide.tpEmis != TpcnTipoEmissao::teNormal && nfe.procNFe.nProt.empty())
        linhas << QStringLiteral("EMITIDA EM CONTINGÊNCIA") << QStringLiteral("Pendente de Autorização");
      m.Text = linhas.join(u'\n');
      return true;
    };
  }
  {
    ReportBand &b = cab.AddBand(BandKind::Detail, "rlbLegenda", 0);
    b.Visible = !fResumido;
    b.Padding.Left = b.Padding.Right = m2;
    // The label is created empty because the column spacing is worked out from its width and font,
    // which have to be set first. The bars in the text separate the columns.
    auto &l = Rotulo(b, "lLegendaItens", QString(), m2, 0, W - 2 * m2, 14, f9b, Qt::AlignRight);
    l.Text = TDFeReportFortes::EspacejarTextoGrafico(QStringLiteral("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total"),
                                                     static_cast<int>(l.Width - 10), l.Font);
  }

  // 5-9: the items.
  ReportSection &itens = r.AddSubDetail("rlsbDetItem");
  // The summarised receipt leaves out the items and the legend above them, but keeps totals and
  // payments.
  itens.Visible = !fResumido;
  itens.RecordCount = nfe.Det.Count();
  // Stores the current record so that the item band and the adjustment bands after it can index
  // nfe.Det with fNumItem. Their handlers depend on this having run for the record being printed.
  itens.OnRecord = [this](int record) { fNumItem = record; };
  {
    ReportBand &b = itens.AddBand(BandKind::Detail, "rlbDetItem", 0);
    b.Padding.Left = b.Padding.Right = m2;
    const double iw = W - 2 * m2;
    auto &linha = Memo(b, "mLinhaItem", fItem, Qt::AlignLeft);
    // The width is set explicitly because AcomodarDescricao measures the description against
    // linha.Width at print time.
    linha.Width = iw;
    auto &pLinha2 = b.Add<ReportPanel>("pLinhaTotalItem");
    pLinha2.Align = ReportAlign::Top;
    const double lh = ReportLineHeight(fItem);
    auto &segunda = pLinha2.Add<ReportMemo>("mLinhaTotalItem");
    segunda.Font = fItem;
    segunda.SetBounds(0, 0, iw - 44, lh);
    auto &total = Rotulo(pLinha2, "lTotalItem", QString(), iw - 44, 0, 44, lh, fItem, Qt::AlignRight);
    total.Alignment = Qt::AlignRight | Qt::AlignBottom;
    // The second row's visibility is decided once, here, while the handler asks
    // ImprimeEmUmaLinha() again for each item. The layout option must therefore not change between
    // building and printing.
    pLinha2.Visible = !p.ImprimeEmUmaLinha();
    // Fills the item texts in one of three layouts: everything on one fitted line; a fitted line
    // with code and description above a line with quantity and value; or an uncut description
    // above that same second line.
    b.BeforePrint = [this, &nfe, &linha, &segunda, &total](ReportBand &, const ReportState &) {
      ZIZUzIVeDANFCeFortes &pr = fVUDiNFeDANFCeFortes;
      const TProd &pd = nfe.Det[fNumItem].Prod;
      std::string n = std::to_string(pd.nItem);
      n.insert(0, n.size() < 3 ? 3 - n.size() : 0, '0');
      const std::string codigo = pr.ManterCodigo(pd.cEAN, pd.cProd);
      const std::string qtd = pr.FormatarQuantidade(pd.qCom.ToDouble(), false);
      const std::string un = T(pd.uCom);
      const std::string preco = pr.FormatarValorUnitario(pd.vUnCom);
      const QString valor = Dinheiro(pd.vProd);
      // The same controls serve every item, so texts left by the previous record are cleared
      // before a layout fills in only those it uses.
      linha.Text.clear();
      segunda.Text.clear();
      total.Text.clear();
      auto segundaLinha = [&] {
        return TDFeReportFortes::EspacejarTextoGrafico(Q("| " + qtd + "|" + un + " X " + preco + "|"),
                                                       static_cast<int>(segunda.Width - 10), segunda.Font);
      };
      if (pr.ImprimeEmUmaLinha()) {
        // Quantity, price and value follow the mark, and the description takes up the slack. A
        // template such as "001 789 [DesProd] 2 UN X 5,00 10,00" thus has its value pushed towards
        // the right edge on every item.
        linha.Text = Q(AcomodarDescricao(pd.xProd,
                                         n + " " + codigo + " " + "[DesProd] " + qtd + " " + un + " X " + preco + " " +
                                             valor.toStdString(),
                                         linha.Width));
      } else if (pr.ImprimeEmDuasLinhas()) {
        linha.Text = Q(AcomodarDescricao(pd.xProd, n + " " + codigo + " " + "[DesProd]", linha.Width));
        segunda.Text = segundaLinha();
        total.Text = valor;
      } else {
        // Here the description is not fitted to the width. The additional text is appended without
        // a separator, so any space or line break between the two has to come with the text
        // ManterinfAdProd returns.
        std::string desc = n + " " + codigo + " " + T(pd.xProd);
        const std::string adicional = pr.ManterinfAdProd(nfe, fNumItem);
        if (!T(adicional).empty()) desc += adicional;
        linha.Text = Q(desc);
        segunda.Text = segundaLinha();
        total.Text = valor;
      }
      return true;
    };
  }
  // Adjustment bands: a title column and a value column, the net value on the last one that applies.
  auto ajuste = [&](const QString &nome, const QString &titulo, const QString &valor, const QString &liquido,
                    double larguraValor, const QFont &fonte) -> ReportBand & {
    ReportBand &b = itens.AddBand(BandKind::Detail, nome, 24);
    // The band's height is controlled by mostrarLiquido, which switches it between 24 and 12, so
    // it must not grow by itself.
    b.AutoExpand = false;
    const double x = m2 + MmToUnits(3), w = W - x - m2;
    Rotulo(b, nome + "Tit", titulo, x, 0, w - larguraValor, 12, fonte);
    Rotulo(b, valor, QString(), x + w - larguraValor, 0, larguraValor, 12, fonte, Qt::AlignRight);
    Rotulo(b, liquido + "Tit", QStringLiteral("Valor Líquido"), x, 12, w - larguraValor, 12, fonte);
    Rotulo(b, liquido, QString(), x + w - larguraValor, 12, larguraValor, 12, fonte, Qt::AlignRight);
    return b;
  };
  // Shows or removes the net value row. The name has to be the one given to ajuste, since the
  // labels are looked up by it and the result of Find is used without a test.
  auto mostrarLiquido = [](ReportBand &b, const QString &liquido, bool mostrar) {
    b.Height = mostrar ? 24 : 12;
    b.Find<ReportLabel>(liquido)->Visible = mostrar;
    b.Find<ReportLabel>(liquido + "Tit")->Visible = mostrar;
  };
  {
    ReportBand &b = ajuste("rlbDescItem", "Desconto", "lDesconto", "lDescValLiq", 54, fItem);
    b.BeforePrint = [this, &nfe, mostrarLiquido](ReportBand &band, const ReportState &) {
      ZIZUzIVeDANFCeFortes &pr = fVUDiNFeDANFCeFortes;
      if (fResumido || !pr.ImprimeDescAcrescItem) return false;
      const double desconto = pr.CalcularValorDescontoItem(nfe, fNumItem);
      if (!(desconto > 0)) return false;
      const TProd &pd = nfe.Det[fNumItem].Prod;
      // The minus sign belongs to the mask: the discount is a positive amount and is printed with
      // the sign in front. The freight and surcharge masks do the same with a plus.
      band.Find<ReportLabel>("lDesconto")->Text = Q(FormatFloat("-,0.00", desconto));
      // The net value belongs on the last adjustment that applies to the item. With a discount of
      // 2 and freight of 3, this band shrinks to its first row and the freight band shows the net
      // value.
      const bool ultimo = !(pd.vFrete.ToDouble() + pd.vSeg.ToDouble() + pd.vOutro.ToDouble() > 0);
      mostrarLiquido(band, "lDescValLiq", ultimo);
      // The set names the adjustments counted so far. It grows from band to band: discount here,
      // freight and discount next, and all three kinds on the surcharge band.
      band.Find<ReportLabel>("lDescValLiq")->Text =
          Dinheiro(pr.CalcularValorLiquidoItem(nfe, fNumItem, {TValorLiquido::TVLDesconto}));
      return true;
    };
  }
  {
    ReportBand &b = ajuste("rlbFreteItem", "Frete", "lFreteItem", "lFreteItemValLiq", 64, f9);
    b.BeforePrint = [this, &nfe, mostrarLiquido](ReportBand &band, const ReportState &) {
      ZIZUzIVeDANFCeFortes &pr = fVUDiNFeDANFCeFortes;
      if (fResumido || !pr.ImprimeDescAcrescItem) return false;
      const TProd &pd = nfe.Det[fNumItem].Prod;
      if (!(pd.vFrete.ToDouble() > 0)) return false;
      band.Find<ReportLabel>("lFreteItem")->Text = Q(FormatFloat("+,0.00", pd.vFrete));
      // Freight shows the net value only if neither insurance nor other charges follow; otherwise
      // the surcharge band has it.
      mostrarLiquido(band, "lFreteItemValLiq", !(pd.vSeg.ToDouble() + pd.vOutro.ToDouble() > 0));
      band.Find<ReportLabel>("lFreteItemValLiq")->Text = Dinheiro(
          pr.CalcularValorLiquidoItem(nfe, fNumItem, {TValorLiquido::TVLFrete, TValorLiquido::TVLDesconto}));
      return true;
    };
  }
  {
    ReportBand &b = ajuste("rlbOutroItem", "Acréscimo", "lOutro", "lOutroValLiq", 64, fItem);
    b.BeforePrint = [this, &nfe](ReportBand &band, const ReportState &) {
      ZIZUzIVeDANFCeFortes &pr = fVUDiNFeDANFCeFortes;
      if (fResumido || !pr.ImprimeDescAcrescItem) return false;
      const TProd &pd = nfe.Det[fNumItem].Prod;
      // Insurance and other charges print as one sum. This is the last adjustment band, so it
      // keeps the full height of 24 and shows the net value whenever it prints.
      const Currency so = pd.vSeg + pd.vOutro;
      if (!(so.ToDouble() > 0)) return false;
      band.Find<ReportLabel>("lOutro")->Text = Q(FormatFloat("+,0.00", so));
      band.Find<ReportLabel>("lOutroValLiq")->Text =
          Dinheiro(pr.CalcularValorLiquidoItem(nfe, fNumItem,
                                               {TValorLiquido::TVLFrete, TValorLiquido::TVLDesconto,
                                                TValorLiquido::TVLOutros}));
      return true;
    };
  }
  {
    ReportBand &b = itens.AddBand(BandKind::Summary, "rlbGap", 2);
    b.AutoExpand = false;
  }

  // 10-17: totals and payments.
  const TICMSTot &tot = nfe.Total.ICMSTot;
  ReportSection &pags = r.AddSubDetail("rlsbPagamentos");
  pags.RecordCount = nfe.pag.Count();
  // Plays the same part for payments as fNumItem does for items: the payment handler reads nfe.pag
  // at this index.
  pags.OnRecord = [this](int record) { fNumPagto = record; };
  const double iw = W - 2 * m2;
  {
    ReportBand &b = pags.AddBand(BandKind::Header, "rlbTotal", 28);
    // Counts the document's item lines, not the quantities sold: three lines print as 003,
    // whatever their qCom.
    Linha(b, "QTD. TOTAL DE ITENS", "lQtdTotalItensVal", m2, iw, 64, f9b, f9b, 0).Text =
        QString::number(nfe.Det.Count()).rightJustified(3, u'0');
    // Goods plus services, before discount, freight and surcharges. The amount after them is vNF,
    // printed further down as the value to pay.
    Linha(b, "VALOR TOTAL R$", "lTotal", m2, iw, 64, f9b, f9b, 14).Text = Dinheiro(tot.vProd + nfe.Total.ISSQNtot.vServ);
  }
  {
    ReportBand &b = pags.AddBand(BandKind::Header, "rlbTotalDesconto", 14);
    Linha(b, "Descontos R$", "lTotalDesconto", m2, iw, 44, f9, f9b).Text =
        "-" + Dinheiro(p.CalcularValorDescontoTotal(nfe));
    b.BeforePrint = [&p, &nfe](ReportBand &, const ReportState &) { return p.CalcularValorDescontoTotal(nfe) > 0; };
  }
  {
    ReportBand &b = pags.AddBand(BandKind::Header, "rlbTotalFrete", 14);
    Linha(b, "Frete R$", "lTotalFrete", m2, iw, 44, f9, f9b).Text = "+" + Dinheiro(tot.vFrete);
    b.Visible = tot.vFrete.ToDouble() > 0;
  }
  {
    ReportBand &b = pags.AddBand(BandKind::Header, "rlbTotalAcrescimo", 14);
    Linha(b, "Acréscimos R$", "lTotalAcrescimo", m2, iw, 44, f9, f9b).Text = "+" + Dinheiro(tot.vSeg + tot.vOutro);
    b.Visible = (tot.vSeg + tot.vOutro).ToDouble() > 0;
  }
  {
    ReportBand &b = pags.AddBand(BandKind::Header, "rlbTotalAPagar", 14);
    Linha(b, "VALOR A PAGAR R$", "lTotalAPagar", m2, iw, 64, f9b, f9b).Text = Dinheiro(tot.vNF);
    // The value to pay gets its own line only when freight, insurance, other charges or a discount
    // are present. With none of them the receipt goes straight from the total to the payments.
    b.Visible = (tot.vFrete + tot.vSeg + tot.vOutro).ToDouble() > 0 || tot.vDesc.ToDouble() > 0;
  }
  {
    ReportBand &b = pags.AddBand(BandKind::Header, "rlbPagamentoTitulo", 14);
    Linha(b, "FORMA DE PAGAMENTO", "lValorPagoTit", m2, iw, 48, f9, f9).Text = QStringLiteral("Valor Pago");
  }
  {
    ReportBand &b = pags.AddBand(BandKind::Detail, "rlbPagamento", 14);
    auto &valor = Linha(b, QString(), "lPagamento", m2, iw, 44, f9, f9);
    // Linha has named the title label "lPagamentoTit", so it must be looked up before it is
    // renamed. The handler keeps the pointer and does not depend on the name.
    auto *meio = b.Find<ReportLabel>("lPagamentoTit");
    meio->Name = QStringLiteral("lMeioPagamento");
    b.BeforePrint = [this, &nfe, &valor, meio](ReportBand &, const ReportState &) {
      const TpagCollectionItem &pg = nfe.pag[fNumPagto];
      meio->Text = Q(fVUDiNFeDANFCeFortes.ManterDescricaoPagamentos(pg));
      valor.Text = Dinheiro(pg.vPag);
      return true;
    };
  }
  {
    ReportBand &b = pags.AddBand(BandKind::Footer, "rlbTroco", 14);
    // Change recorded in the document takes precedence, and the owner's vTroco is used only when
    // that is zero. The band is hidden unless the chosen amount is positive.
    const Currency troco = nfe.pag.vTroco.ToDouble() != 0 ? nfe.pag.vTroco : p.vTroco;
    Linha(b, "Troco R$", "lTroco", m2, iw, 44, f9, f9).Text = Dinheiro(troco);
    b.Visible = troco.ToDouble() > 0;
  }

  // 18-23: the summary bands.
  auto textosFiscais = [this, &nfe, numero, serie](ReportMemo *contingencia, ReportMemo *mensagem, ReportMemo *numeroSerie,
                                                   bool lateralLayout) {
    const ZIZUzIVeDANFCeFortes &pr = fVUDiNFeDANFCeFortes;
    // The copy is named only while there is no protocol number. ViaConsumidor is read at print
    // time, so the same built report can be printed for the consumer and then for the company.
    const std::string via =
        nfe.procNFe.nProt.empty() ? std::string(" Via ") + (pr.ViaConsumidor ? "Consumidor" : "Empresa") : std::string();
    QStringList msg, cont;
    if (nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
      msg << QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO") << QStringLiteral("SEM VALOR FISCAL");
    if (!nfe.procNFe.xMsg.empty()) msg << Q(nfe.procNFe.xMsg);
    if (nfe.Ide.tpEmis != TpcnTipoEmissao::teNormal && nfe.procNFe.nProt.empty())
      cont << QStringLiteral("EMITIDA EM CONTINGÊNCIA") << QStringLiteral("Pendente de Autorização");
    if (mensagem) {
      mensagem->Text = msg.join(u'\n');
      mensagem->Visible = !mensagem->Text.trimmed().isEmpty();
    }
    if (contingencia) {
      contingencia->Text = cont.join(u'\n');
      contingencia->Visible = !contingencia->Text.trimmed().isEmpty();
    }
    if (numeroSerie) {
      const QString emissao = DataHora(nfe.Ide.dEmi);
      // The narrow side column breaks number, series, date and copy onto lines of their own;
      // trimming removes the leading space that via carries for the one-line form.
      if (lateralLayout)
        numeroSerie->Text =
            Q("NFC-e nº " + numero + " \nSérie " + serie + " \n") + emissao + (via.empty() ? QString() : "\n" + Q(T(via)));
      else
        numeroSerie->Text = Q("NFC-e nº " + numero + " " + "Série " + serie + " ") + emissao + Q(via);
    }
  };
  {
    ReportBand &b = r.AddBand(BandKind::Summary, "rlbChaveDeAcesso", 0);
    b.Padding.Left = b.Padding.Right = m1;
    Memo(b, "lTitConsulteChave", f9b).Text = QStringLiteral("Consulte pela Chave de Acesso em");
    auto &url = Memo(b, "lURLConsulta", Px(13));
    url.Width = W - 2 * m1;
    std::string u = nfe.infNFeSupl.urlChave;
    if (u.empty()) {
      if (!p.VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
      u = p.VUDiNFe()->GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao);
    }
    url.Text = Q(u);
    // The memo's width and text are both in place before its font is adjusted.
    TDFeReportFortes::DiminuirFonteSeNecessario(url, 5);
    auto &chave = Memo(b, "lChaveDeAcesso", f9);
    // Only a normal emission with status 0 gets the red notice in place of the key. A contingency
    // document with status 0 still prints its access key, in groups.
    if (nfe.Ide.tpEmis == TpcnTipoEmissao::teNormal && nfe.procNFe.cStat == 0) {
      chave.Text = QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ");
      chave.Color = Qt::red;
    } else {
      chave.Text = Q(AgruparChaveAcesso(nfe.infNFe.ID));
    }
  }
  {
    ReportBand &b = r.AddBand(BandKind::Summary, "rlbConsumidor", 0);
    b.Padding.Left = b.Padding.Right = m1;
    // Both arrangements are always built, and lateral decides which is visible: this band and the
    // centred QR band, or the single band with the QR code beside the texts.
    b.Visible = !lateral;
    Memo(b, "lConsumidor", f9b).Text = consumidor;
    auto &nome = Memo(b, "lNomeConsumidor", f9);
    nome.Text = nomeConsumidor;
    nome.Visible = !nomeConsumidor.trimmed().isEmpty();
    auto &end = Memo(b, "lEnderecoConsumidor", f9);
    end.Text = enderecoConsumidor;
    end.Visible = !enderecoConsumidor.trimmed().isEmpty();
    auto &ns = Memo(b, "lNumeroSerie", f9b);
    auto &prot = Memo(b, "lProtocolo", f9);
    prot.Text = protocolo;
    prot.Visible = !protocolo.isEmpty();
    auto &data = Memo(b, "lDataAutorizacao", f9);
    data.Text = dataAutorizacao;
    data.Visible = !dataAutorizacao.isEmpty();
    auto &cont = Memo(b, "lContingencia", f9b);
    // The fiscal message is not filled in here, as it has its own band after this one.
    b.BeforePrint = [textosFiscais, &cont, &ns](ReportBand &, const ReportState &) {
      textosFiscais(&cont, nullptr, &ns, false);
      return true;
    };
  }
  {
    ReportBand &b = r.AddBand(BandKind::Summary, "rlbMensagemFiscal", 0);
    b.Padding.Left = b.Padding.Right = m1;
    auto &canc = Memo(b, "lCancelada", f9b);
    canc.Text = QStringLiteral("NFC-e CANCELADA");
    auto &msg = Memo(b, "lMensagemFiscal", f9);
    // Cancelled state is read at print time, so a cancellation registered after building still
    // shows. In the side layout the fiscal message is printed beside the QR code, hence it is
    // hidden here to avoid a second copy.
    b.BeforePrint = [this, textosFiscais, &canc, &msg, lateral](ReportBand &, const ReportState &) {
      canc.Visible = fVUDiNFeDANFCeFortes.Cancelada();
      if (!lateral) textosFiscais(nullptr, &msg, nullptr, false);
      else msg.Visible = false;
      return true;
    };
  }
  {
    // The height of 141 is the code's 137 plus 2 units above and below.
    ReportBand &b = r.AddBand(BandKind::Summary, "rlbQRCode", 141);
    b.Visible = !lateral;
    auto &img = b.Add<ReportQRCode>("imgQRCode");
    img.SetBounds(0, 2, W, 137);
    img.Data = Q(qr).toUtf8();
  }
  {
    ReportBand &b = r.AddBand(BandKind::Summary, "rlbQRLateral", 120);
    b.Visible = lateral;
    auto &esq = b.Add<ReportPanel>("rlpImgQRCodeLateral");
    esq.SetBounds(m1, 0, 144, 120);
    esq.AutoExpand = false;
    auto &img = esq.Add<ReportQRCode>("imgQRCodeLateral");
    img.SetBounds(0, 0, 144, 120);
    img.Data = Q(qr).toUtf8();
    auto &dir = b.Add<ReportPanel>("rlpDadosQRCodeLateral");
    // The text column begins 2 units after the 144 wide QR panel and takes the rest of the line up
    // to the right margin. Its height starts at 0.
    dir.SetBounds(m1 + 146, 0, W - 2 * m1 - 146, 0);
    const QFont l8 = Px(8), l8b = Px(8, true);
    Memo(dir, "lConsumidor1", l8b, Qt::AlignLeft).Text = consumidor;
    auto &nome = Memo(dir, "lNomeConsumidor1", l8b, Qt::AlignLeft);
    nome.Text = nomeConsumidor;
    nome.Visible = !nomeConsumidor.trimmed().isEmpty();
    auto &end = Memo(dir, "lEnderecoConsumidor1", l8, Qt::AlignLeft);
    end.Text = enderecoConsumidor;
    end.Visible = !enderecoConsumidor.trimmed().isEmpty();
    auto &ns = Memo(dir, "lNumeroSerie1", l8b, Qt::AlignLeft);
    auto &prot = Memo(dir, "lProtocolo1", l8b, Qt::AlignLeft);
    prot.Text = protocolo;
    prot.Visible = !protocolo.isEmpty();
    auto &data = Memo(dir, "lDataAutorizacao1", l8b, Qt::AlignLeft);
    data.Text = dataAutorizacao;
    data.Visible = !dataAutorizacao.isEmpty();
    auto &cont = Memo(dir, "lContingencia1", l8b, Qt::AlignLeft);
    auto &msg = Memo(dir, "lMensagemFiscal1", l8, Qt::AlignLeft);
    b.BeforePrint = [textosFiscais, &cont, &msg, &ns](ReportBand &, const ReportState &) {
      // The band's height is the larger of the QR panel and the texts beside it (AutoExpand).
      textosFiscais(&cont, &msg, &ns, true);
      return true;
    };
  }
  {
    ReportBand &b = r.AddBand(BandKind::Summary, "rlbRodape", 0);
    b.Padding.Left = b.Padding.Right = m1;
    auto &gap = b.Add<ReportPanel>("pGap6");
    gap.Align = ReportAlign::Top;
    QStringList obs;
    const std::string quebra = p.CaractereQuebraDeLinha();
    if (p.ImprimeInfContr)
      for (const auto &o : nfe.InfAdic.obsCont) obs << Q(TrocarTextoDFe(o->xCampo + ": " + o->xTexto, quebra, "\n"));
    if (!nfe.InfAdic.infCpl.empty()) obs << Q(TrocarTextoDFe(nfe.InfAdic.infCpl, quebra, "\n"));
    const TEntrega &en = nfe.Entrega;
    // The delivery block depends on the street being filled in. The number is dropped when the
    // street turns out to hold only blanks, since a number alone says nothing.
    if (!en.xLgr.empty()) {
      obs << QStringLiteral("INFORMAÇÕES SOBRE A ENTREGA");
      if (!en.xNome.empty()) obs << Q(en.xNome);
      const std::string endereco =
          JuntarNaoVazios({en.xLgr, T(en.xLgr).empty() ? std::string() : en.nro, en.xCpl, en.xBairro, en.xMun, en.UF});
      if (!endereco.empty()) obs << Q(endereco);
    }
    auto &lObs = Memo(gap, "lObservacoes", f9);
    lObs.Text = obs.join(u'\n');
    lObs.Visible = !obs.isEmpty();
    QString lei;
    const Currency soma = p.vTribFed + p.vTribEst + p.vTribMun;
    // The split by federal, state and municipal tax uses the owner's three figures and needs their
    // sum to be above zero. If it is not, the same setting falls through to the document's own
    // total vTotTrib, and with that at zero too no tax line is printed.
    if (p.ImprimeTributos == TpcnTributos::trbSeparadamente && soma.ToDouble() > 0)
      lei = "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + Dinheiro(soma) + " Federal R$ " +
            Dinheiro(p.vTribFed) + " Estadual R$ " + Dinheiro(p.vTribEst) + " Municipal R$ " + Dinheiro(p.vTribMun);
    else if (p.ImprimeTributos != TpcnTributos::trbNenhum && tot.vTotTrib.ToDouble() > 0)
      lei = "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " + Dinheiro(tot.vTotTrib);
    auto &lLei = Memo(gap, "lTitLei12741", f9);
    lLei.Text = lei;
    lLei.Visible = !lei.isEmpty();
    auto &sis = Memo(gap, "lSistema", Px(8, true, true), Qt::AlignRight);
    sis.Text = p.Sistema.empty() ? QStringLiteral("Projeto VUDi  ") : Q(p.Sistema + std::string(8, ' '));
    auto &fim = b.Add<ReportPanel>("pGapEspacofinalVenda");
    fim.Align = ReportAlign::Top;
    // An empty panel that is not allowed to resize keeps exactly EspacoFinal units of blank paper
    // at the end.
    fim.AutoExpand = false;
    fim.Height = p.EspacoFinal;
  }
}

// Builds the cancellation receipt, which lists no items or payments. Apart from the cancelled
// notice, every text is fixed here, so later changes to the document or the options need a new
// report.
void ZIZUzIVeDANFCeFortesFr::MontarCancelamento() {
  Report &r = *FRelatorio;
  ZIZUzIVeDANFCeFortes &p = fVUDiNFeDANFCeFortes;
  const TNFe &nfe = *p.FpNFe;
  const double W = r.ContentWidth();
  const double m1 = MmToUnits(1);
  const QFont f9 = Px(9), f9b = Px(9, true), f8b = Px(8, true), f11b = Px(11, true);
  // Creates a band of height 0 with 1 mm side margins. The report itself can be passed as the
  // section, which is how the summary bands are added after the header sub-detail.
  auto banda = [&](ReportSection &s, BandKind kind, const QString &nome) -> ReportBand & {
    ReportBand &b = s.AddBand(kind, nome, 0);
    b.Padding.Left = b.Padding.Right = m1;
    return b;
  };
  // Number and series are padded by the same rules as on the sale receipt, so the two papers show
  // the same identification.
  const std::string numero = p.FormatarNumeroDocumento ? QString::number(nfe.Ide.nNF).rightJustified(9, u'0').toStdString()
                                                       : std::to_string(nfe.Ide.nNF);
  std::string serie = std::to_string(nfe.Ide.serie);
  serie.insert(0, serie.size() < 3 ? 3 - serie.size() : 0, '0');

  ReportSection &cab = r.AddSubDetail("RLSubDetail3");
  {
    ReportBand &b = banda(cab, BandKind::Detail, "RLBand11");
    Memo(b, "lNomeFantasiaCanc", Px(15, true)).Text = Q(nfe.Emit.xFant);
    Memo(b, "lRazaoSocialCanc", f9).Text = Q(nfe.Emit.xNome);
    std::string docs = "CNPJ:" + nfe.Emit.CNPJCPF;
    if (!nfe.Emit.IE.empty()) docs += " IE:" + nfe.Emit.IE;
    if (!nfe.Emit.IM.empty()) docs += " IM:" + nfe.Emit.IM;
    Memo(b, "lEmitCNPJ_IE_IM_Camc", f9).Text = Q(docs);
    const auto &en = nfe.Emit.EnderEmit;
    std::string endereco = en.xLgr;
    if (!en.nro.empty()) endereco += ", " + en.nro;
    if (!en.xCpl.empty()) endereco += " " + en.xCpl;
    if (!en.xBairro.empty()) endereco += " " + en.xBairro;
    if (!en.xMun.empty()) endereco += " - " + en.xMun;
    if (!en.UF.empty()) endereco += " - " + en.UF;
    if (en.CEP > 0) endereco += " " + FormatarCEP(en.CEP);
    if (!en.fone.empty()) endereco += " Fone: " + FormatarFone(en.fone);
    if (!nfe.Emit.IE.empty()) endereco += " I.E.: " + FormatarIE(nfe.Emit.IE, en.UF);
    Memo(b, "lEnderecoCanc", f9).Text = Q(endereco);
    Regua(b, "RLDraw1");
  }
  {
    ReportBand &b = banda(cab, BandKind::Detail, "RLBand10");
    Memo(b, "RLLabel1", f11b).Text = QStringLiteral("DANFE NFC-e - Documento Auxiliar");
    Memo(b, "RLLabel2", f11b).Text = QStringLiteral("da Nota Fiscal Eletrônica para Consumidor Final");
    Memo(b, "RLLabel3", f11b).Text = QStringLiteral("DOCUMENTO CANCELADO");
  }
  {
    ReportBand &b = banda(r, BandKind::Summary, "rlbMensagemContribuinteCanc");
    Regua(b, "RLDraw2");
    Memo(b, "RLLabel4", f8b).Text = QStringLiteral("AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE");
    Memo(b, "lObservacoesCanc", f9).Text =
        Q(TrocarTextoDFe(nfe.InfAdic.infCpl, p.CaractereQuebraDeLinha(), "\n"));
    // Hides the whole band, with its rule and title, when there is no complementary text.
    b.Visible = !nfe.InfAdic.infCpl.empty();
  }
  {
    ReportBand &b = banda(r, BandKind::Summary, "rlbConsumidorCanc");
    Regua(b, "RLDraw3");
    Memo(b, "RLLabel5", f9b).Text = QStringLiteral("CONSUMIDOR");
    const TDest &d = nfe.Dest;
    QString id;
    // A foreign id again comes before CPF or CNPJ. It shares its line with the name, whereas after
    // a CPF or CNPJ the name goes on the next line. An unidentified consumer gets no name.
    if (d.idEstrangeiro.empty() && d.CNPJCPF.empty())
      id = QStringLiteral("CONSUMIDOR NÃO IDENTIFICADO");
    else if (!d.idEstrangeiro.empty())
      id = Q("CONSUMIDOR ID Estrangeiro: " + d.idEstrangeiro + " " + d.xNome);
    else
      id = Q((T(d.CNPJCPF).size() < 12 ? "CONSUMIDOR CPF: " + FormatarCPF(d.CNPJCPF)
                                       : "CONSUMIDOR CNPJ: " + FormatarCNPJ(d.CNPJCPF)) +
             "\n " + d.xNome);
    Memo(b, "lCPF_CNPJ_ID_Canc", f9).Text = id;
    const auto &e = d.EnderDest;
    Memo(b, "lEnderecoConsumidorCanc", f9).Text =
        Q(T(e.xLgr) + " " + T(e.nro) + " " + T(e.xCpl) + " " + T(e.xBairro) + " " + T(e.xMun));
  }
  {
    ReportBand &b = banda(r, BandKind::Summary, "rlbMensagemFiscalCanc");
    Regua(b, "RLDraw4");
    QString msg;
    // Only one notice is printed here, and homologation wins over contingency. The contingency
    // notice does not depend on the protocol number, unlike on the sale receipt.
    if (nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao)
      msg = QStringLiteral("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    else if (nfe.Ide.tpEmis != TpcnTipoEmissao::teNormal)
      msg = QStringLiteral("EMITIDA EM CONTINGÊNCIA");
    Memo(b, "lMensagemFiscalCanc", f8b).Text = msg;
    Memo(b, "lNumeroSerieCanc", f9).Text = Q("Número " + numero + " - " + "Série " + serie);
    // The copy is always named, whether or not there is a protocol number, and ViaConsumidor is
    // read while building, not while printing.
    Memo(b, "lEmissaoViaCanc", f9).Text = "Emissão " + DataHora(nfe.Ide.dEmi) + " - " + "Via " +
                                          (p.ViaConsumidor ? QStringLiteral("Consumidor") : QStringLiteral("Estabelecimento"));
    Regua(b, "RLDraw5");
    std::string u = nfe.infNFeSupl.urlChave;
    if (u.empty()) {
      if (!p.VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
      u = p.VUDiNFe()->GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao);
    }
    auto &consulte = Memo(b, "lTitConsulteChaveCanc", f9);
    consulte.Width = W - 2 * m1;
    consulte.Text = Q("Consulte pela Chave de Acesso em " + u);
    TDFeReportFortes::DiminuirFonteSeNecessario(consulte, 5);
    Memo(b, "RLLabel6", f9).Text = QStringLiteral("CHAVE DE ACESSO");
    auto &chave = Memo(b, "lChaveDeAcessoCanc", f9);
    // Status 0 alone decides here: unlike the sale receipt, a contingency document with that
    // status also gets the notice instead of its key.
    if (nfe.procNFe.cStat == 0) {
      chave.Text = QStringLiteral("NFC-E NÃO ENVIADA PARA SEFAZ");
      chave.Color = Qt::red;
    } else {
      chave.Text = Q(AgruparChaveAcesso(nfe.infNFe.ID));
    }
    auto &canc = Memo(b, "lCanceladaCanc", f9);
    Memo(b, "rllFisco", f9).Text = Q(nfe.procNFe.xMsg);
    // The one text left until printing, so that it follows the owner's Cancelada() at that moment;
    // otherwise the memo is empty.
    b.BeforePrint = [this, &canc](ReportBand &, const ReportState &) {
      canc.Text = fVUDiNFeDANFCeFortes.Cancelada() ? QStringLiteral("NFC-e CANCELADA") : QString();
      return true;
    };
  }
  {
    ReportBand &b = banda(r, BandKind::Summary, "rlbRodapeCanc");
    Regua(b, "RLDraw6");
    Memo(b, "RLLabel7", f9).Text = QStringLiteral("Consulta via leitor de QR Code");
    std::string qr = nfe.infNFeSupl.qrCode;
    // The QR text is resolved only in this last band, so a missing component throws after the
    // other bands have been built; the exception leaves the constructor and the partial report is
    // destroyed with it.
    if (T(qr).empty()) {
      if (!p.VUDiNFe()) throw Exception("Componente VUDiNFe não atribuído");
      qr = p.VUDiNFe()->GetURLQRCode(nfe);
    }
    auto &img = b.Add<ReportQRCode>("imgQRCodeCanc");
    // Aligned to the top like the memos, so that the code takes its place between the title and
    // the protocol line. Its height of 137 matches the centred code on the sale receipt.
    img.Align = ReportAlign::Top;
    img.Height = 137;
    img.Data = Q(qr).toUtf8();
    const TProcNFe &proc = nfe.procNFe;
    // This line is printed even without a protocol number, which leaves the title alone; the date
    // is added only when Serial is not zero.
    Memo(b, "lProtocoloCanc", f8b).Text =
        Q("Protocolo de Autorização: " + proc.nProt + " ") + (proc.dhRecbto.Serial != 0 ? DataHora(proc.dhRecbto) : QString());
    Memo(b, "lSistemaCanc", Px(8, true, true), Qt::AlignRight).Text =
        p.Sistema.empty() ? QStringLiteral("Projeto VUDi") : Q(p.Sistema + std::string(8, ' '));
    auto &fim = b.Add<ReportPanel>("pGapEspacofinalCancelamento");
    fim.Align = ReportAlign::Top;
    fim.AutoExpand = false;
    fim.Height = p.EspacoFinal;
  }
}
