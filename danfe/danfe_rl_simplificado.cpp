// The narrow DANFEs: TfrlDANFeRLSimplificado (continuous 90 mm, label mode) and TfrlDANFeRLEtiqueta (110 mm).
#include <QFileInfo>

#include "danfe/danfe_masks.h"
#include "danfe/danfe_rl.h"
#include "danfe/danfe_rl_comum.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "platform/report/report_setup.h"

using namespace danferl;

namespace {

QFont Tnr(double px, bool bold = false) { return Px(px, bold); }

// The texts both narrow forms share.
struct TextosSimplificados {
  // Both members are references, so the struct must not outlive the component and the document.
  // Each Montar builds it as a local and reads it while creating the controls; the BeforePrint
  // lambdas do not capture it, because they run later, when it is gone.
  const ZIZUzIVeDANFeRL &d;
  const TNFe &nfe;

  // With FormatarNumeroDocumento on, the mask pads to nine digits in groups of three, so 1234
  // prints as 000, 001 and 234 with separators between them; with it off the same number prints as
  // plain 1234. The print job title uses this text too.
  QString Numero() const {
    const int n = nfe.Ide.nNF;
    return d.FormatarNumeroDocumento ? Q(FormatFloat("000,000,000", n)) : QString::number(n);
  }
  // The series is padded with zeros to three digits, so 1 prints as 001. Three is a minimum width,
  // so a longer value is not cut.
  QString NumeroSerie() const {
    return "Número: " + Numero() + " - Série: " + QStringLiteral("%1").arg(nfe.Ide.serie, 3, 10, QChar('0'));
  }
  QString Emissao() const { return "Emissão: " + DataHora(nfe.Ide.dEmi); }
  // Just these two emission types count as contingency here; teSCAN and the rest print as normal
  // emission. The result drives both the emission caption and the last step of Mensagem.
  bool Contingencia() const {
    return nfe.Ide.tpEmis == TpcnTipoEmissao::teContingencia || nfe.Ide.tpEmis == TpcnTipoEmissao::teFSDA;
  }
  QString TipoEmissao() const { return Contingencia() ? "CONTINGENCIA FS-DA" : "EMISSÃO NORMAL"; }
  // The number is compared as text and left out only when it is exactly "0". Complement and
  // district are trimmed just for the emptiness test and appended as they are. With street "Rua
  // A", number "0", no complement and district "Centro", the result starts "Rua A, Centro, " and
  // ends with city and state.
  static std::string Endereco(const TEnderecoNFe &e) {
    std::string t = e.xLgr;
    if (e.nro != "0") t += ", " + e.nro;
    if (!TrimDFe(e.xCpl).empty()) t += ", " + e.xCpl;
    if (!TrimDFe(e.xBairro).empty()) t += ", " + e.xBairro;
    return t + ", " + e.xMun + "/ " + e.UF;
  }
  QString Emitente() const {
    // ManterNomeImpresso is not a const method while d is held as const, hence the cast. Both
    // Montar methods bind d from a non-const component, so calling through dd is valid.
    ZIZUzIVeDANFeRL &dd = const_cast<ZIZUzIVeDANFeRL &>(d);
    return Q(dd.ManterNomeImpresso(nfe.Emit.xNome, nfe.Emit.xFant)) + "\n" + Q(Endereco(nfe.Emit.EnderEmit)) +
           "\nCNPJ: " + Q(FormatarCNPJouCPF(nfe.Emit.CNPJCPF)) + " IE: " + Q(nfe.Emit.IE);
  }
  QString Destinatario() const {
    return Q(nfe.Dest.xNome) + "\n" + Q(Endereco(nfe.Dest.EnderDest)) + "\nCPF/CNPJ: " +
           Q(FormatarCNPJouCPF(nfe.Dest.CNPJCPF)) + " IE: " + Q(nfe.Dest.IE);
  }
  // The status code refines the title only for normal and SCAN emission. Other emission types, and
  // status codes outside the lists below, keep the default title, the one ending in a colon.
  QString ProtocoloTitulo() const {
    QString t = QStringLiteral("Protocolo de Autorização:");
    if (nfe.Ide.tpEmis == TpcnTipoEmissao::teNormal || nfe.Ide.tpEmis == TpcnTipoEmissao::teSCAN) {
      const int c = nfe.procNFe.cStat;
      if (c == 100) t = QStringLiteral("Protocolo de Autorização");
      else if (c == 101 || c == 151 || c == 155) t = QStringLiteral("Protocolo de Homologação de Cancelamento");
      else if (c == 110) t = QStringLiteral("Protocolo de Denegação de Uso");
    }
    return t;
  }
  // A protocol text set on the component replaces the document's own, and then no receipt date is
  // added to it. Otherwise the number and the receipt date and time are joined by a space.
  QString Protocolo() const {
    if (!d.Protocolo.empty()) return Q(d.Protocolo);
    return Q(nfe.procNFe.nProt) + " " + DataHora(nfe.procNFe.dhRecbto);
  }
  // Empty: the line stays hidden.
  QString Mensagem() const {
    // Later steps overwrite earlier ones, so their order is the priority: contingency beats the
    // status text, which beats the homologation notice. A homologation document with status 100
    // keeps its notice, with 101 it shows the cancelled text, and in contingency it shows the
    // contingency text whatever the status. The component's Cancelada() is consulted only when the
    // status is above zero.
    QString m;
    if (nfe.Ide.tpAmb == TpcnTipoAmbiente::taHomologacao) m = QStringLiteral("HOMOLOGAÇÂO - SEM VALOR FISCAL");
    const int c = nfe.procNFe.cStat;
    if (c > 0) {
      if (d.Cancelada() || c == 101 || c == 151 || c == 155) m = QStringLiteral("NF-e CANCELADA");
      else if (c == 110) m = QStringLiteral("NF-e DENEGADA");
      else if (c != 100) m = Q(nfe.procNFe.xMotivo);
    }
    if (Contingencia()) m = QStringLiteral("DANFE em Contingencia - impresso em decorrencia de problemas tecnicos");
    return m;
  }
};

// The caption is 12 high and starts 4 below y, which centres it on the 20 high box. The box begins
// 124 to the right of x, so the whole group needs 144 of width. The digit is a second control laid
// exactly over the box.
void EntradaSaida(ReportContainer &b, const TNFe &nfe, double x, double y) {
  Rotulo(b, "rllTipoEntradaSaida", "0 - ENTRADA / 1 - SAÍDA", x, y + 4, 120, 12, Tnr(10));
  Caixa(b, "rliEntradaSaida", x + 124, y, 20, 20);
  Rotulo(b, "rllEntradaSaida", Q(TipoNFeParaTexto(nfe.Ide.tpNF)), x + 124, y, 20, 20, Tnr(13, true), Qt::AlignCenter);
}

ReportMemo &MemoLinhas(ReportBand &b, const QString &nome, const QString &texto, double y, double w, double px = 11) {
  auto &m = Memo(b, nome, 0, y, w, 12, Tnr(px), true);
  m.Text = texto;
  return m;
}

// The control name is built from the band name, which keeps the titles of different bands apart
// but allows one such title per band. The bar is 20 high, so callers start their content at 22.
void Cabecalho(ReportBand &b, const QString &texto, double w) {
  auto &l = Rotulo(b, "rllTitulo" + b.Name, texto, 0, 0, w, 20, Tnr(16, true), Qt::AlignCenter);
  l.Background = Qt::black;
  l.Color = Qt::white;
}

// Montar creates the bands top to bottom with their final texts, except for the item rows: those
// controls are created empty and filled by BeforePrint while printing. The lambdas capture this,
// so the object, its component and its document must stay alive until the report has been
// produced.
class TfrlDANFeRLSimplificado : public TfrlDANFeRL {
 protected:
  void Montar() override {
    Report &r = RLNFe;
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    TNFe &nfe = *fpNFe;
    const TextosSimplificados tx{d, nfe};
    // Label mode does not skip any band. All of them are created and Visible selects: the item
    // table, totals, invoice, instalments, taxes and closing line are hidden, and the single total
    // line of rlb06a_Totais_Etiqueta is shown instead.
    const bool etiqueta = d.Etiqueta;
    r.PageWidthMm = 90;
    r.PageHeightMm = 500;
    r.ContinuousPage = true;
    TDFeReportFortes::AjustarMargem(r, d.ConfigRelatorio());
    // The width must be read after the page width and the margins are set, because nearly every
    // position and size below is derived from it.
    const double W = r.ContentWidth();
    r.Print.JobTitle = "NF-e: " + tx.Numero();
    // The document ID carries a letter prefix before the access key, so only the digits are kept.
    // The bar code and the grouped text below it both come from this string and therefore agree.
    const std::string chave = SomenteDigitosDFe(nfe.infNFe.ID);
    {
      ReportBand &b = r.AddBand(BandKind::Title, "rlb01_Chave", 0);
      // The return value decides whether the band prints, so the access key block appears on the
      // first page alone even if the report runs on to another.
      b.BeforePrint = [](ReportBand &, const ReportState &s) { return s.PageNumber == 1; };
      Rotulo(b, "rllTitulo", etiqueta ? "DANFE Simplificado - Etiqueta" : "DANFE Simplificado da NF-e", 0, 0, W, 18,
             Tnr(13, true), Qt::AlignCenter);
      auto &bc = b.Add<ReportBarcode>("rliBarCode");
      // The bar code is centred by halving the spare width: with a content width of 300 it starts
      // at 20 and ends at 280.
      bc.SetBounds((W - 260) / 2, 20, 260, 34);
      bc.Text = Q(chave);
      Rotulo(b, "rllChaveAcesso", "CHAVE DE ACESSO", 0, 58, W, 11, Tnr(9, true), Qt::AlignHCenter | Qt::AlignTop);
      Rotulo(b, "rllChave", Q(AgruparChaveAcesso(chave)), 0, 70, W, 12, Tnr(10), Qt::AlignHCenter | Qt::AlignTop);
      Rotulo(b, "rllProtocoloTitulo", tx.ProtocoloTitulo(), 0, 84, W, 12, Tnr(10, true), Qt::AlignHCenter | Qt::AlignTop);
      Rotulo(b, "rllProtocolo", tx.Protocolo(), 0, 96, W, 12, Tnr(10), Qt::AlignHCenter | Qt::AlignTop);
      b.Height = 110;
    }
    {
      ReportBand &b = r.AddBand(BandKind::Title, "RLb02_Emitente", 150);
      auto &logo = b.Add<ReportImage>("rliLogo");
      logo.SetBounds((W - 88) / 2, 2, 88, 65);
      logo.Stretch = logo.Center = true;
      // Top of the issuer text. The default logo ends at 2 + 65 = 67, so 70 leaves a gap of 3; the
      // two blocks below replace this value when the logo is expanded or cannot be loaded.
      double memoTop = 70;
      if (d.ExpandeLogoMarca) {
        logo.SetBounds(2, 13, 284, 108);
        // AjustarLogo works on the control's bounds, so the text position is computed from Top and
        // Height after the call. If they stay as set above, the text starts at 13 + 108 + 3 = 124.
        TDFeReportFortes::AjustarLogo(logo, d.ExpandeLogoMarcaConfig);
        memoTop = logo.Top + logo.Height + 3;
        b.Height = 188;
      }
      // Without a logo the text moves up into the logo's place and the band shrinks to 80. This
      // has to come after the expanded case, whose height of 188 would otherwise remain.
      if (!TDFeReportFortes::CarregarLogo(logo, d.Logo)) {
        memoTop = logo.Top;
        b.Height = 80;
      }
      MemoLinhas(b, "rlmEmitente", tx.Emitente(), memoTop, W);
    }
    {
      ReportBand &b = r.AddBand(BandKind::ColumnHeader, "RLb03_DadosGerais", 64);
      Rotulo(b, "rllTipoEmissao", tx.TipoEmissao(), 0, 2, W, 20, Tnr(16, true), Qt::AlignCenter);
      EntradaSaida(b, nfe, 4, 24);
      Rotulo(b, "rllNumeroSerie", tx.NumeroSerie(), 0, 46, W, 12, Tnr(10, true));
      Rotulo(b, "rllEmissao", tx.Emissao(), 0, 58, W, 12, Tnr(10));
      b.Height = 72;
    }
    {
      ReportBand &b = r.AddBand(BandKind::ColumnHeader, "RLb04_Destinatario", 0);
      Rotulo(b, "rllDestinatario", "DESTINATÁRIO", 0, 0, W, 13, Tnr(11, true), Qt::AlignCenter);
      const QString msg = tx.Mensagem();
      auto &m = Rotulo(b, "rllMsgTeste", msg, 0, 14, W, 13, Tnr(10, true), Qt::AlignCenter);
      // The message label exists even when there is nothing to say; it is then hidden and the
      // recipient text starts at 14 instead of 28, closing the gap. With a message, the label
      // takes 14 to 27.
      m.Visible = !msg.isEmpty();
      auto &dest = MemoLinhas(b, "rlmDestinatario", tx.Destinatario(), msg.isEmpty() ? 14 : 28, W);
      (void)dest;
    }
    // Width of the product code column, shared by the heading and the item band so that they line
    // up. The description takes the rest: with a content width of 300 and a code width of 54 it
    // starts at 80 and is 220 wide, ending at the right edge.
    const double cod = d.LarguraCodProd;
    {
      ReportBand &b = r.AddBand(BandKind::ColumnHeader, "rlb05a_Cab_Itens", 28);
      b.Visible = !etiqueta;
      LinhaH(b, "rliCabItens", 0, 1, W);
      Rotulo(b, "rllItem", "Item", 0, 2, 24, 11, Tnr(9, true));
      Rotulo(b, "rllCodigo", "Codigo", 24, 2, cod, 11, Tnr(9, true));
      Rotulo(b, "rllDescricao", "Descrição do Produto", 24 + cod + 2, 2, W - cod - 26, 11, Tnr(9, true));
      // Companies under these two tax regimes get the combined heading. The item rows repeat the
      // same test to choose the code they print, so both tests must change together.
      const bool simples = nfe.Emit.CRT == TpcnCRT::crtSimplesNacional || nfe.Emit.CRT == TpcnCRT::crtMEI;
      const QStringList caps = {"Cfop", simples ? "Csosn/Cst" : "Cst", "Qtd", "Und", "V.Unit. (R$)", "V.Item (R$)"};
      // Left edges of the six columns. Each column runs to the next edge and the last one to the
      // content width, so the third is 130 - 80 = 50 wide. The item band has its own copy of this
      // table, and the two must stay equal or the values drift away from their headings.
      const double cols[] = {0, 30, 80, 130, 160, 245};
      for (int i = 0; i < caps.size(); ++i)
        Rotulo(b, "rllCab2_" + QString::number(i), caps[i], cols[i], 14, (i + 1 < 6 ? cols[i + 1] : W) - cols[i], 11,
               Tnr(9, true), (i >= 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
      LinhaH(b, "rliCabItens2", 0, 27, W);
    }
    ReportSection &itens = r.AddSubDetail("subItens");
    itens.Visible = !etiqueta;
    itens.RecordCount = nfe.Det.Count();
    // Runs for each record and only stores its index; the two detail bands then read FNumItem to
    // find their item. The index is used directly in Det.Items, so it must be zero-based.
    itens.OnRecord = [this](int record) { FNumItem = record; };
    {
      ReportBand &b = itens.AddBand(BandKind::Detail, "rlb05b_Desc_Itens", 12);
      Rotulo(b, "txtItem", QString(), 0, 0, 24, 11, Tnr(9));
      Rotulo(b, "txtCodigo", QString(), 24, 0, cod, 11, Tnr(9));
      Memo(b, "txtDescricao", 24 + cod + 2, 0, W - cod - 26, 11, Tnr(9), true);
      // The controls are looked up by the names given at creation and dereferenced at once, so a
      // control renamed above must be renamed here too.
      b.BeforePrint = [this](ReportBand &band, const ReportState &) {
        ZIZUzIVeDANFeRL &dd = *fpDANFe;
        const auto &det = *fpNFe->Det.Items(FNumItem);
        // The printed number is one above the index, padded to three digits: the first item shows
        // 001.
        band.Find<ReportLabel>("txtItem")->Text = QStringLiteral("%1").arg(FNumItem + 1, 3, 10, QChar('0'));
        band.Find<ReportLabel>("txtCodigo")->Text = Q(dd.ManterCodigo(det.Prod.cEAN, det.Prod.cProd));
        QString desc = Q(det.Prod.xProd);
        const std::string inf = dd.ManterinfAdProd(*fpNFe, FNumItem);
        // The additional text already starts with the component's separator, which may be a CR LF
        // pair; the replacement reduces those pairs to the single line feed used in the rest of
        // the memo. With no additional text the InfAd caption is left out as well.
        if (!inf.empty()) desc += "\n\n InfAd: " + Q(inf).replace("\r\n", "\n");
        band.Find<ReportMemo>("txtDescricao")->Text = desc;
        return true;
      };
      // Second line of each item, with the codes and figures. Its rule sits at 12 in a band 13
      // high, so it closes the item rather than separating its two lines.
      ReportBand &c = itens.AddBand(BandKind::Detail, "rlb05b_Desc_Itens_Cont", 13);
      const double cols[] = {0, 30, 80, 130, 160, 245};
      for (int i = 0; i < 6; ++i)
        Rotulo(c, "txtCol" + QString::number(i), QString(), cols[i], 0, (i + 1 < 6 ? cols[i + 1] : W) - cols[i], 11,
               Tnr(9), (i >= 4 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
      LinhaH(c, "rliLinhaItem", 0, 12, W);
      c.BeforePrint = [this](ReportBand &band, const ReportState &) {
        ZIZUzIVeDANFeRL &dd = *fpDANFe;
        const TNFe &n = *fpNFe;
        const auto &det = *n.Det.Items(FNumItem);
        const TICMS &icms = det.Imposto.ICMS;
        const bool simples = n.Emit.CRT == TpcnCRT::crtSimplesNacional || n.Emit.CRT == TpcnCRT::crtMEI;
        // The merchandise origin comes first and the tax code follows without a space: origin 0
        // with CST 00 prints 000, and with CSOSN 102 it prints 0102.
        const QString cst = Q(OrigemMercadoriaParaTexto(icms.orig)) +
                            Q(simples ? CSOSNIcmsParaTexto(icms.CSOSN) : CSTIcmsParaTexto(icms.CST));
        // The order must follow the heading captions, since the position in this array selects the
        // column. Quantities are asked for with forced decimals, so a whole quantity such as 5
        // still shows its decimal places.
        const QString v[6] = {Q(det.Prod.CFOP), cst, Q(dd.FormatarQuantidade(det.Prod.qCom.ToDouble(), true)),
                              Q(det.Prod.uCom), Q(dd.FormatarValorUnitario(det.Prod.vUnCom)), Dinheiro(det.Prod.vProd)};
        for (int i = 0; i < 6; ++i) band.Find<ReportLabel>("txtCol" + QString::number(i))->Text = v[i];
        return true;
      };
    }
    const TICMSTot &tot = nfe.Total.ICMSTot;
    {
      ReportBand &b = r.AddBand(BandKind::Summary, "RLb06a_Totais", 40);
      b.Visible = !etiqueta;
      // Rows are 12 apart starting at 2, so the three calls land at 2, 14 and 26 and end at 38
      // inside the band of 40. A fourth row would need a taller band.
      const auto linha = [&](int i, const QString &cap, const QString &valor) {
        Rotulo(b, "rllTotCap" + QString::number(i), cap, 0, 2 + i * 12, W / 2, 12, Tnr(10, true));
        Rotulo(b, "rllTotVal" + QString::number(i), valor, W / 2, 2 + i * 12, W / 2, 12, Tnr(10, true),
               Qt::AlignRight | Qt::AlignTop);
      };
      linha(0, "Qtde Total de Itens", QString::number(nfe.Det.Count()));
      linha(1, "Desconto", Dinheiro(tot.vDesc));
      linha(2, "Valor Total", Dinheiro(tot.vNF));
    }
    {
      ReportBand &b = r.AddBand(BandKind::Summary, "rlbFaturaReal", 50);
      Rotulo(b, "rllFatura", "FATURA", 0, 0, W, 12, Tnr(10, true), Qt::AlignCenter);
      const QStringList caps = {"PAGAMENTO", "NÚMERO", "Valor", "Desconto", "Valor Liquido"};
      QString vals[5];
      const bool temFatura = !TrimDFe(nfe.Cobr.Fat.nFat).empty();
      b.Visible = d.ExibeCampoFatura && !etiqueta;
      // From layout version 4 on the payment indicator is not consulted: the caption is fixed and
      // the band needs an invoice number. In older layouts cash and term payments do not add that
      // condition, while "other" payments do.
      if (nfe.infNFe.Versao >= 4) {
        vals[0] = QStringLiteral("Fatura");
        // Combining with the current value keeps the band hidden when the option is off or label
        // mode is on; assigning temFatura alone would bring it back.
        b.Visible = b.Visible && temFatura;
      } else if (nfe.Ide.indPag == TpcnIndicadorPagamento::ipVista) {
        vals[0] = QStringLiteral("PAGAMENTO A VISTA");
      } else if (nfe.Ide.indPag == TpcnIndicadorPagamento::ipPrazo) {
        vals[0] = QStringLiteral("PAGAMENTO A PRAZO");
      } else if (nfe.Ide.indPag == TpcnIndicadorPagamento::ipOutras) {
        vals[0] = QStringLiteral("OUTROS");
        b.Visible = b.Visible && temFatura;
      }
      QStringList capsFinal = caps;
      if (temFatura) {
        vals[1] = Q(nfe.Cobr.Fat.nFat), vals[2] = Dinheiro(nfe.Cobr.Fat.vOrig), vals[3] = Dinheiro(nfe.Cobr.Fat.vDesc),
        vals[4] = Dinheiro(nfe.Cobr.Fat.vLiq);
      } else {
        capsFinal[1].clear(), capsFinal[2].clear(), capsFinal[4].clear();
        for (auto &v : vals) v.clear();
      }
      // Five rows of 7 starting at 13 end at 48, inside the band of 50.
      for (int i = 0; i < 5; ++i) {
        Rotulo(b, "rllFatCap" + QString::number(i), capsFinal[i], 0, 13 + i * 7, W / 2, 7, Tnr(7, true));
        Rotulo(b, "rllFatVal" + QString::number(i), vals[i], W / 2, 13 + i * 7, W / 2, 7, Tnr(7),
               Qt::AlignRight | Qt::AlignTop);
      }
    }
    {
      ReportBand &b = r.AddBand(BandKind::Summary, "rlbFatura", 22);
      b.AutoExpand = false;
      // At most 15 instalments are laid out; further ones are not printed. The visibility test
      // below uses the full count, so it just asks whether there are any.
      const int n = std::min(nfe.Cobr.Dup.Count(), 15);
      b.Visible = nfe.Cobr.Dup.Count() > 0 && !etiqueta && d.ExibeCampoDuplicata;
      Rotulo(b, "rllDuplicatas", "DUPLICATAS", 0, 0, W, 10, Tnr(9, true), Qt::AlignCenter);
      Rotulo(b, "rllDupCab1", "Nº DUPLICATA", 0, 10, W / 3, 10, Tnr(8, true));
      Rotulo(b, "rllDupCab2", "VENC.", W / 3, 10, W / 3, 10, Tnr(8, true), Qt::AlignHCenter | Qt::AlignTop);
      Rotulo(b, "rllDupCab3", "VALOR", 2 * W / 3, 10, W / 3, 10, Tnr(8, true), Qt::AlignRight | Qt::AlignTop);
      for (int i = 0; i < n; ++i) {
        const auto *dup = nfe.Cobr.Dup.Items(i);
        const QString s = QString::number(i + 1);
        Rotulo(b, "rllNumDup" + s, Q(dup->nDup), 0, 20 + i * 14, W / 3, 12, Tnr(9));
        Rotulo(b, "rllVencDup" + s, Data(dup->dVenc), W / 3, 20 + i * 14, W / 3, 12, Tnr(9),
               Qt::AlignHCenter | Qt::AlignTop);
        Rotulo(b, "rllValorDup" + s, Dinheiro(dup->vDup), 2 * W / 3, 20 + i * 14, W / 3, 12, Tnr(9),
               Qt::AlignRight | Qt::AlignTop);
      }
      b.Height = 22.0 * n;
    }
    {
      ReportBand &b = r.AddBand(BandKind::Summary, "RLb06b_Tributos", 14);
      b.Visible = !etiqueta;
      // The guard avoids dividing by zero on a document without value and gives 0 per cent
      // instead. Taxes of 30 on a total of 200 give 15.
      const double p = tot.vNF.ToDouble() > 0 ? tot.vTotTrib.ToDouble() / tot.vNF.ToDouble() * 100 : 0;
      Rotulo(b, "rllTributos",
             "Valor aprox. dos tributos: " + Dinheiro(tot.vTotTrib) + "(" + Dinheiro(p) + "%)(Fonte: IBPT)", 0, 1, W,
             12, Tnr(9));
    }
    {
      ReportBand &b = r.AddBand(BandKind::Summary, "rlb06a_Totais_Etiqueta", 16);
      b.Visible = etiqueta;
      Rotulo(b, "rllTotalEtiqueta", "VALOR TOTAL DA NOTA FISCAL:", 0, 1, W * 0.65, 14, Tnr(11, true));
      Rotulo(b, "rllTotalEtiquetaValor", Dinheiro(tot.vNF), W * 0.65, 1, W * 0.35, 14, Tnr(11, true),
             Qt::AlignRight | Qt::AlignTop);
    }
    {
      ReportBand &b = r.AddBand(BandKind::Summary, "RLBand1", 0);
      MemoLinhas(b, "rlmDadosAdicionais", "Informações Adicionais:\n" + Q(nfe.InfAdic.infCpl), 2, W, 9);
    }
    ReportBand &fim = r.AddBand(BandKind::Summary, "rlb05c_Lin_Itens", 3);
    fim.Visible = !etiqueta;
    LinhaH(fim, "rliFechamento", 0, 1, W);
  }

 private:
  int FNumItem = 0;
};

// Unlike the narrower form, this one has no item table and no per-record callback: all texts are
// fixed when Montar runs, and the recipient and additional data are plain detail bands. It draws
// its wording from the same TextosSimplificados, so a text changed there changes both forms.
class TfrlDANFeRLEtiqueta : public TfrlDANFeRL {
 protected:
  void Montar() override {
    Report &r = RLNFe;
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    TNFe &nfe = *fpNFe;
    const TextosSimplificados tx{d, nfe};
    r.PageWidthMm = 110;
    r.PageHeightMm = 160;
    r.ContinuousPage = true;
    TDFeReportFortes::AjustarMargem(r, d.ConfigRelatorio());
    const double W = r.ContentWidth();
    r.Print.JobTitle = "NF-e: " + tx.Numero();
    const std::string chave = SomenteDigitosDFe(nfe.infNFe.ID);
    {
      ReportBand &b = r.AddBand(BandKind::Title, "rlb02_Emitente", 150);
      auto &logo = b.Add<ReportImage>("rliLogo");
      logo.SetBounds(5, 3, d.TamanhoLogoWidth, d.TamanhoLogoHeight);
      // The configured size may be altered here, so the text position on the next line must be
      // computed afterwards.
      TDFeReportFortes::AjustarLogo(logo, d.ExpandeLogoMarcaConfig);
      double memoTop = logo.Top + logo.Height + 2;
      if (!TDFeReportFortes::CarregarLogo(logo, d.Logo)) {
        memoTop = logo.Top;
        // Besides shrinking the band, 80 serves as the mark for "no logo" that the height
        // calculation at the end of this block tests, so the two values must be changed together.
        b.Height = 80;
      }
      auto &m = Memo(b, "rlmEmitente", 0, memoTop, W * 0.55, 61, Tnr(11), false);
      m.Text = tx.Emitente();
      // The issuer text takes the left 55 per cent and the right-hand column starts at 56 per
      // cent, leaving 1 per cent between them.
      const double x = W * 0.56, w = W - x;
      auto &titulo = Rotulo(b, "rllTituloEtiqueta", d.Etiqueta ? "DANFE Etiqueta" : "DANFE Simplificada", x, 0, w, 20,
                            Tnr(16, true), Qt::AlignCenter);
      titulo.Background = Qt::black;
      titulo.Color = Qt::white;
      Rotulo(b, "rllTipoEmissao", tx.TipoEmissao(), x, 22, w, 13, Tnr(10, true), Qt::AlignCenter);
      EntradaSaida(b, nfe, x, 36);
      Rotulo(b, "rllNumeroSerie", tx.NumeroSerie(), x, 58, w, 11, Tnr(8, true));
      Rotulo(b, "rllEmissao", tx.Emissao(), x, 70, w, 11, Tnr(8));
      // With a logo the band must hold the 61 high issuer text plus 1: a text top of 70 gives 132.
      // Without one the lower bound of 82 applies, which covers the right-hand column, whose last
      // line ends at 70 + 11 = 81.
      b.Height = std::max(b.Height == 80 ? 80.0 : memoTop + 62, 82.0);
    }
    {
      ReportBand &b = r.AddBand(BandKind::Title, "rlb01_Chave", 110);
      b.BeforePrint = [](ReportBand &, const ReportState &s) { return s.PageNumber == 1; };
      Cabecalho(b, "Chave de Acesso para Consulta", W);
      Rotulo(b, "rllChave", Q(AgruparChaveAcesso(chave)), 0, 22, W, 16, Tnr(13), Qt::AlignCenter);
      auto &bc = b.Add<ReportBarcode>("rliBarCode");
      bc.SetBounds((W - 334) / 2, 40, 334, 36);
      bc.Text = Q(chave);
      Rotulo(b, "rllProtocoloTitulo", tx.ProtocoloTitulo(), 0, 80, W, 12, Tnr(10, true), Qt::AlignCenter);
      Rotulo(b, "rllProtocolo", tx.Protocolo(), 0, 92, W, 12, Tnr(10), Qt::AlignCenter);
    }
    {
      ReportBand &b = r.AddBand(BandKind::Detail, "rlb04_Destinatario", 0);
      Cabecalho(b, "Destinatário", W);
      const QString msg = tx.Mensagem();
      auto &m = Rotulo(b, "rllMsgTeste", msg, 0, 22, W, 13, Tnr(10, true), Qt::AlignCenter);
      m.Visible = !msg.isEmpty();
      // As in the other form, the recipient text moves up when there is no message, here from 36
      // to 22, just below the title bar.
      MemoLinhas(b, "rlmDestinatario", tx.Destinatario(), msg.isEmpty() ? 22 : 36, W);
    }
    {
      ReportBand &b = r.AddBand(BandKind::Detail, "RLBand1", 0);
      Cabecalho(b, "Dados Adicionais", W);
      MemoLinhas(b, "rlmDadosAdicionais", "Informações Adicionais:\n" + Q(nfe.InfAdic.infCpl) + "\n.", 22, W, 9);
    }
    ReportBand &fim = r.AddBand(BandKind::Summary, "rlb05c_Lin_Itens", 3);
    LinhaH(fim, "rliFechamento", 0, 1, W);
  }
};

}  // namespace

// Both classes live in the unnamed namespace, so other source files can create them only through
// these two functions. The caller owns the returned object and sees it as the base class.
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLSimplificado() { return std::make_unique<TfrlDANFeRLSimplificado>(); }
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLEtiqueta() { return std::make_unique<TfrlDANFeRLEtiqueta>(); }
