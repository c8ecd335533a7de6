// TfrlDANFeRLPaisagem, the A4 landscape DANFE: the portrait's blocks across the wider page, five-per-row
// duplicate and payment grids with turned titles, and the net-total item columns.
#include <cmath>
#include <functional>
#include <map>

#include "danfe/danfe_masks.h"
#include "danfe/danfe_rl_comum.h"
#include "danfe/danfe_rl_retrato.h"
#include "dfe/dfe_text.h"
#include "dfe/dfe_util.h"
#include "nfe/model/nfe_document.h"
#include "platform/report/report_setup.h"

using namespace danferl;

namespace {

// The width the landscape blocks take on the page, against the portrait's 740.
constexpr double LarguraPaisagem = 997;

// Turns the finished portrait report into the landscape one instead of building its own. Montar
// runs the portrait's assembly, adds the landscape's extra controls and wraps two print hooks. The
// first hook runs the portrait preparation and then Alargar, which scales the blocks and hands
// over to the Dispor methods for their absolute places. The second hook watches for page 2 and
// calls SemCanhoto to hand the strip's room back to the bands. PreencherItem then fills the added
// item columns. Controls are found by name throughout, so a renamed control breaks the layout
// here.
class TfrlDANFeRLPaisagem : public TfrlDANFeRLRetrato {
 public:
  TfrlDANFeRLPaisagem() { FBannerCanceladaPorStatus = false; }

 protected:
  void Montar() override {
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    // A percent discount turns the net total off for good, on the printer itself.
    if (d.ImprimeDescPorPercentual) d.ImprimeTotalLiquido = false;
    // The portrait assembly has to come before everything below, which looks up its bands and
    // controls by name and mostly dereferences the result without a check.
    TfrlDANFeRLRetrato::Montar();
    RLNFe.PageWidthMm = 297;
    RLNFe.PageHeightMm = 210;
    ReportBand &cab = *RLNFe.FindBand("rlbCabecalhoItens");
    ReportBand &item = *RLNFe.FindBand("rlbItens");
    if (d.ImprimeDescPorPercentual || d.ImprimeTotalLiquido) {
      // Captions over the total and discount columns: "VALOR" over "DESCONTO" and "LÍQUIDO", or "PERC.(%)".
      const auto dupla = [&](const char *nome, const QString &texto) {
        // Copies the label's whole text style into a new memo and hides the portrait's variants.
        // The name is set again after the assignment because that copies the label's name too, and
        // Visible is copied before the label is hidden, otherwise the new caption would be hidden
        // with it.
        auto *l = cab.Find<ReportLabel>(nome);
        auto &m = cab.Add<ReportMemo>(QString(nome) + "Paisagem");
        static_cast<ReportText &>(m) = *l;
        m.Name = QString(nome) + "Paisagem";
        m.SetBounds(l->Left, 12, l->Width, 19);
        m.AutoSize = false;
        m.Visible = l->Visible;
        m.Text = texto;
        l->Visible = false;
        if (auto *outro = cab.Find<ReportMemo>(QString(nome) + "Memo")) outro->Visible = false;
      };
      if (d.ImprimeDescPorPercentual) {
        dupla("lblDesconto", QStringLiteral("PERC.(%)\nDESCONTO"));
      } else {
        // In net-total mode the two columns change meaning: the total column carries the discount
        // and the discount column carries the net value. PreencherItem swaps the values the same
        // way, so captions and values must be changed together.
        dupla("lblValorTotal", QStringLiteral("VALOR\nDESCONTO"));
        dupla("lblDesconto", QStringLiteral("VALOR\nLÍQUIDO"));
      }
    }
    // The ICMS substitution columns, placed with the rest of the grid once the preparation has run.
    Memo(cab, "lblBaseICMSST", 0, 12, 50, 19, Px(7), false, Qt::AlignHCenter | Qt::AlignTop).Text =
        QStringLiteral("BASE CALC\nICMS S.T.");
    Memo(cab, "lblValorICMSST", 0, 12, 40, 19, Px(7), false, Qt::AlignHCenter | Qt::AlignTop).Text =
        QStringLiteral("VALOR\nICMS S.T.");
    // The left position of 0 is provisional for these rules and for the item columns below.
    // DisporItens moves them by name to their places in the right-hand panel.
    LinhaV(cab, "rliCabST1", 0, 12, 19);
    LinhaV(cab, "rliCabST2", 0, 12, 19);
    Memo(item, "txtBaseICMSST", 0, 1, 50, 10, Px(8), true, Qt::AlignRight | Qt::AlignTop);
    Memo(item, "txtValorICMSST", 0, 1, 40, 10, Px(8), true, Qt::AlignRight | Qt::AlignTop);
    LinhaV(item, "LinhaItemST1", 0, 0, item.Height).StretchToBottom = true;
    LinhaV(item, "LinhaItemST2", 0, 0, item.Height).StretchToBottom = true;

    // The stub is a strip along the left edge of page 1, beside the bands, not a band.
    for (const char *n : {"rlbReciboHeader", "rlbReciboHeaderBarra", "rlbDivisaoRecibo"}) RLNFe.FindBand(n)->Visible = false;
    // Needs the page height set above, because the strip's length is worked out from it.
    MontarCanhotoVertical();
    // The landscape additional-data box is 112 high, its memos 92.
    ReportBand &dados = *RLNFe.FindBand("rlbDadosAdicionais");
    // The frame's top is the reference for all that follows: the print time and system lines sit
    // one unit under the 112-high frame, and the band ends 12 below it.
    const double t = dados.FindControl("rliDadosAdicionais")->Top;
    dados.FindControl("rliDadosAdicionais")->Height = 112;
    dados.FindControl("rliDadosAdicionais1")->Height = 112;
    dados.FindControl("rlmDadosAdicionais")->Height = 92;
    // Still a portrait width: Alargar multiplies it later. In a band with a turned title, 683
    // becomes 683 * 965 / 740, about 891.
    dados.FindControl("rlmDadosAdicionais")->Width = 683;
    dados.FindControl("rlmDadosFisco")->Height = 92;
    dados.FindControl("rllDataHoraImpressao")->Top = t + 113;
    dados.FindControl("rllSistema")->Top = t + 113;
    dados.FindControl("rllHomologacao")->Top = t + 46;
    dados.Height = t + 112 + 12;
    // The portrait's own handler is kept and called first inside the new one, so that widening
    // works on a prepared layout and the margin change comes on top of the margins left by that
    // preparation.
    const auto preparar = RLNFe.BeforePrint;
    RLNFe.BeforePrint = [this, preparar](Report &r) {
      preparar(r);
      // Page 1 keeps the strip's room beside the bands: at the right for the foot position, else at the left.
      FCanhotoADireita = fpDANFe->PosCanhoto == TPosRecibo::prRodape;
      (FCanhotoADireita ? r.MarginRightMm : r.MarginLeftMm) += UnitsToMm(LarguraCanhoto);
      // Page controls are placed relative to the band area. By default the strip hangs to the left
      // at negative positions; for the foot position the cut line goes to 997, where the bands
      // end, and the strip to 1013, just past the 16-wide cut line.
      if (FCanhotoADireita) {
        RLNFe.PageControls.FindControl("pnlDivisao")->Left = LarguraPaisagem;
        RLNFe.PageControls.FindControl("pnlCanhoto")->Left = LarguraPaisagem + 16;
      }
      // This flag belongs to SemCanhoto, not to Alargar. Clearing it here lets the next print hand
      // the strip's room back again when it reaches page 2.
      FAlargada = false;
      // Scales positions and widths in place, so it must start from portrait coordinates; a second
      // pass over the same controls would widen them again.
      Alargar();
    };
    ReportBand &emt = *RLNFe.FindBand("rlbEmitente");
    const auto cabecalho = emt.BeforePrint;
    // The emitter band's hook is where the page change is noticed. The room is handed back before
    // the portrait's handler runs, so the header of page 2 is already prepared at its full width.
    emt.BeforePrint = [this, cabecalho](ReportBand &b, const ReportState &s) {
      if (s.PageNumber >= 2 && !FAlargada) SemCanhoto();
      return cabecalho(b, s);
    };
  }

  // Remembers which margin was enlarged for the strip, so that SemCanhoto reduces that same one.
  bool FCanhotoADireita = false;
  // True once SemCanhoto has run in the current print; keeps later pages from widening the
  // controls again.
  bool FAlargada = false;

  // From page 2 on the strip is gone: the page's full width goes back to the bands, and the header boxes,
  // the items header, the item rows and the continuation frame take the strip's width.
  void SemCanhoto() {
    // Set at once because the changes below add to the current positions: running them for page 3
    // as well would push everything another 73 units to the right.
    FAlargada = true;
    for (const char *n : {"pnlCanhoto", "pnlDivisao"}) RLNFe.PageControls.FindControl(n)->Visible = false;
    (FCanhotoADireita ? RLNFe.MarginRightMm : RLNFe.MarginLeftMm) -= UnitsToMm(LarguraCanhoto);
    // The same amount that was added to the margin, so the bands gain exactly what the strip gives
    // up.
    const double W = LarguraCanhoto;
    // A control counts as reaching the right edge from 993 on, which allows for small insets. The
    // key box, 636 + 361 = 997, grows; the DANFE box, ending at 637, stays as it is.
    const auto direita = [](const ReportControl &c) { return c.Left + c.Width >= LarguraPaisagem - 4; };
    // Header: what reaches the right edge grows; the key box's centred contents move half the width.
    ReportBand &emt = *RLNFe.FindBand("rlbEmitente");
    // The name test must come before the edge test: the consult lines end at 640 + 353 = 993 and
    // would otherwise be widened. Moving them by 36.5 keeps them centred, since the centre of a
    // box that grows by 73 moves by half of that.
    for (const auto &c : emt.Controls()) {
      if (c->Name.startsWith("rllConsulta") || c->Name == "rliBarCode" || c->Name == "rlbCodigoBarrasFS" ||
          c->Name == "rllXmotivo" || c->Name == "rllChave")
        c->Left += W / 2;
      else if (direita(*c))
        c->Width += W;
    }
    // Items header and rows: the right-hand panel moves, the left-hand one (the description) grows.
    for (const char *banda : {"rlbCabecalhoItens", "rlbItens"}) {
      // The named controls start in the left panel or span the whole row, so they keep their left
      // edge and grow. The remaining ones move when they belong to the right panel; the tolerance
      // of 1 takes in the panel's first rule, which stands at 362.5.
      ReportBand &b = *RLNFe.FindBand(banda);
      for (const auto &c : b.Controls()) {
        if (c->Name.startsWith("lblDescricao") || c->Name == "txtDescricao" || c->Name == "rliCabecalhoItens" ||
            c->Name == "rliItemFrame" || c->Name == "rliFundoItem")
          c->Width += W;
        else if (c->Left >= PainelDireito - 1)
          c->Left += W;
      }
    }
    // Item information line, continuation frame, status bands: across the full width.
    for (const char *banda : {"RLBandInfAd", "rlbContinuacaoInformacoesComplementares", "rlbCanceladaDenegada",
                              "rlbAvisoContingencia"})
      for (const auto &c : RLNFe.FindBand(banda)->Controls())
        if (direita(*c)) c->Width += W;
    // Half the gained width keeps the watermark centred over the widened bands.
    if (auto *marca = RLNFe.PageControls.FindControl("rliMarcaDagua1")) marca->Left += W / 2;
  }

  static constexpr double LarguraCanhoto = 73;  // strip 57 and cut line 16

  // After the portrait preparation: the blocks across the landscape width; a block's section title turns
  // into a 32-wide column at its left, so the block loses the title's row.
  void Alargar() {
    // A band that holds one of these labels is treated as a titled block; a band without one is
    // only stretched.
    static const char *const titulos[] = {"RLLabel16",        "rllTituloRetirada", "rllTituloEntrega",
                                          "rllTituloFatura",  "rllTituloImposto",  "rllTituloTransp",
                                          "rllTituloISSQN",   "rllTituloDadosAdicionais"};
    // For blocks without a title: 997 / 740, about 1.347.
    const double k = LarguraPaisagem / 740;
    // A std::function rather than a plain lambda because it calls itself for the nested
    // sub-details.
    const std::function<void(ReportSection &)> alargar = [&](ReportSection &s) {
      for (const auto &b : s.Bands()) {
        // The grids were laid out at the landscape width already.
        if (b->Name == "rlbFatura" || b->Name == "rlbPagamentoReal") continue;
        // The item grid has its own columns.
        if (b->Name == "rlbCabecalhoItens" || b->Name == "rlbItens") continue;
        // Leaves the header at its portrait coordinates, since DisporCabecalho sets absolute
        // places for it.
        if (b->Name == "rlbEmitente") continue;  // the header too
        ReportLabel *titulo = nullptr;
        for (const char *t : titulos)
          if (auto *l = b->Find<ReportLabel>(t)) titulo = l;
        // A titled block has only 965 units left beside its title column, so its factor is about
        // 1.304. A control at 370 lands at 32 + 482.5 = 514.5 there, and at 498.5 in a block
        // without a title.
        const double escala = titulo ? (LarguraPaisagem - 32) / 740 : k;
        for (const auto &c : b->Controls()) {
          if (c.get() == titulo) continue;
          c->Left = (titulo ? 32 : 0) + c->Left * escala;
          c->Width *= escala;
          // Closes the 12-high row that the horizontal title used; the band's height shrinks by
          // the same 12 below.
          if (titulo) c->Top -= 12;
        }
        if (titulo) {
          b->Height -= 12;
          // The landscape titles read in one or two turned lines.
          static const std::map<QString, QStringList> textos = {
              {"DESTINATÁRIO / REMETENTE", {"DESTINATÁRIO", "/ REMETENTE"}},
              {"INFORMAÇÕES DO LOCAL DE RETIRADA", {"INFORMAÇÕES", "DE RETIRADA"}},
              {"INFORMAÇÕES DO LOCAL DE ENTREGA", {"INFORMAÇÕES", "DE ENTREGA"}},
              {"CÁLCULO DO IMPOSTO", {"CÁLCULO", "DO IMPOSTO"}},
              {"TRANSPORTADOR / VOLUMES TRANSPORTADOS", {"TRANSPORTADOR", "VOL. TRANSP."}},
              {"CÁLCULO DO ISSQN", {"ISSQN"}},
              {"DADOS ADICIONAIS", {"DADOS", "ADICIONAIS"}}};
          // The lookup is by the exact title text. A title that is not in the table stays whole on
          // a single turned line.
          const auto it = textos.find(titulo->Text);
          const QStringList linhas = it != textos.end() ? it->second : QStringList{titulo->Text};
          titulo->Text = linhas[0];
          titulo->Angle = 90;
          titulo->Alignment = Qt::AlignCenter;
          titulo->Font.setPointSizeF(5.5);
          // Two turned lines share the column as strips 14 wide, at 1 and at 15; a single line
          // gets the full 29. Both end at 29, short of the block's edge at 32.
          if (linhas.size() > 1) {
            titulo->SetBounds(1, 1, 14, b->Height - 3);
            // Added only after the loop over the band's controls has ended, so the new label is
            // neither scaled nor inserted into a list being walked. It copies the finished first
            // line and then changes name, text and left position.
            auto &segunda = b->Add<ReportLabel>(titulo->Name + "2");
            segunda = *titulo;
            segunda.Name = titulo->Name + "2";
            segunda.Text = linhas[1];
            segunda.Left = 15;
          } else {
            titulo->SetBounds(1, 1, 29, b->Height - 3);
          }
        }
      }
      // Bands inside sub-details get the same treatment as those directly in the report.
      for (const auto &sub : s.SubDetails()) alargar(*sub);
    };
    alargar(RLNFe);
    // The Dispor methods write absolute landscape coordinates and must follow the scaling, which
    // would otherwise multiply them. DisporBlocos also needs the turned titles, whose heights it
    // adjusts in the pickup and delivery blocks.
    DisporItens();
    DisporCabecalho();
    DisporBlocos();
    AplicarFontesPaisagem();
  }

  // A cell's caption and value (and the copies of extra volume rows) between two landscape dividers.
  void Cel(ReportBand &b, const QString &nome, double x0, double x1) {
    // The caption runs from x0 + 3 to x1 - 2 and the value from x0 + 5 to x1 - 5. For a cell from
    // 879 to 997 that gives a caption at 882, 113 wide, and a value at 884, 108 wide before the
    // left-aligned reduction.
    if (auto *c = b.FindControl(nome + "Tit")) c->Left = x0 + 3, c->Width = x1 - x0 - 5;
    // Visits the plain name, then the name with 1, 2 and so on, and stops at the first one
    // missing, so the copies must be numbered without gaps.
    for (int i = 0;; ++i) {
      auto *v = b.Find<ReportLabel>(i == 0 ? nome : nome + QString::number(i));
      if (!v) break;
      // Left-aligned values give up fpAuxDiferencaPDF of their width; the other alignments keep
      // the full width.
      const bool esquerda = (v->Alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
      v->Left = x0 + 5;
      v->Width = x1 - x0 - 10 - (esquerda ? fpAuxDiferencaPDF : 0);
    }
  }
  static void Div(ReportBand &b, const QString &nome, double x) {
    // Half a unit to the left, so that a line one unit wide is centred on the boundary. Dividers
    // that do not exist are passed over.
    if (auto *c = b.FindControl(nome)) c->Left = x - 0.5;
  }

  // Pickup and delivery in two rows: name, CNPJ/CPF, IE, phone; address, district, CEP, city, UF.
  void DisporLocal(const char *banda, const QString &suf, double fimNome) {
    ReportBand &b = *RLNFe.FindBand(banda);
    // The height of one row in these blocks. The third row's cells move up into the first two, and
    // the block loses one such height.
    const double H = 30;
    ReportControl *quadro = b.FindControl("rliLocal" + suf);
    const double t = quadro->Top;
    // Moves a cell to another row: the caption goes one unit under the row's top and the value 14
    // above its foot, at top + 16. Cel changes only the horizontal place, so both calls are needed
    // for a cell that changes row.
    const auto linha = [&](const QString &nome, double top) {
      b.FindControl(nome + "Tit")->Top = top + 1;
      b.FindControl(nome)->Top = top + H - 14;
    };
    const QString n = "rll" + suf;
    Cel(b, n + "Nome", 32, fimNome), Cel(b, n + "CNPJ", fimNome, 810), Cel(b, n + "IE", 810, 908);
    Cel(b, n + "Fone", 908, 997), linha(n + "Fone", t);
    Cel(b, n + "Endereco", 32, 480), Cel(b, n + "Bairro", 480, 647), Cel(b, n + "CEP", 647, 710);
    Cel(b, n + "Cidade", 710, 968), Cel(b, n + "UF", 968, 997);
    linha(n + "Cidade", t + H), linha(n + "UF", t + H);
    Div(b, "rliLocalA" + suf + "1", fimNome), Div(b, "rliLocalA" + suf + "2", 810);
    // The phone now closes the first row, which needs a divider the block did not have.
    LinhaV(b, "rliLocalA" + suf + "3", 908, t, H);
    Div(b, "rliLocalB" + suf + "1", 480), Div(b, "rliLocalB" + suf + "2", 647);
    // The third row's dividers are reused in the second row, on each side of the city.
    for (const auto &[nome, x] : {std::pair{"1", 710.0}, std::pair{"2", 968.0}}) {
      ReportControl *c = b.FindControl("rliLocalC" + suf + nome);
      c->Left = x - 0.5, c->Top = t + H, c->Height = H;
    }
    // With two rows left, the second inner rule would fall on the frame's foot; the frame becomes
    // 2 * 30 + 1 = 61 high.
    b.FindControl("rliLocalH2" + suf)->Visible = false;
    quadro->Height = 2 * H + 1;
    b.Height -= H;
    // Alargar sized the turned title from the taller band, so both of its lines are cut to the new
    // height. The second line exists only for titles that were split in two.
    for (const QString &titulo : {"rllTitulo" + suf, "rllTitulo" + suf + "2"})
      if (auto *c = b.FindControl(titulo)) c->Height = b.Height - 3;
  }

  // The blocks' cells at their landscape places.
  void DisporBlocos() {
    const TNFe &nfe = *fpNFe;
    ReportBand &dest = *RLNFe.FindBand("rlbDestinatario");
    // Each row runs from 32, beside the turned title, to 997, and neighbouring cells share an
    // edge. The Div calls below repeat those edges, so a boundary must be changed in both places.
    Cel(dest, "rllDestNome", 32, 738), Cel(dest, "rllDestCNPJ", 738, 879), Cel(dest, "rllEmissao", 879, 997);
    Cel(dest, "rllDestEndereco", 32, 586), Cel(dest, "rllDestBairro", 586, 790), Cel(dest, "rllDestCEP", 790, 879);
    Cel(dest, "rllSaida", 879, 997);
    Cel(dest, "rllDestCidade", 32, 500), Cel(dest, "rllDestFone", 500, 681), Cel(dest, "rllDestUF", 681, 738);
    Cel(dest, "rllDestIE", 738, 879), Cel(dest, "rllHoraSaida", 879, 997);
    Div(dest, "rliDestV11", 738), Div(dest, "rliDestV12", 879);
    Div(dest, "rliDestV21", 586), Div(dest, "rliDestV22", 790), Div(dest, "rliDestV23", 879);
    Div(dest, "rliDestV31", 500), Div(dest, "rliDestV32", 681), Div(dest, "rliDestV33", 738);
    Div(dest, "rliDestV34", 879);

    ReportBand &imp = *RLNFe.FindBand("rlbImposto");
    // The approximate-taxes cell is optional, and its presence in the band decides whether the
    // first row has five cells or four before the products total.
    const bool tributos = imp.FindControl("rllTotalTributos") != nullptr;
    if (tributos) {
      const double xs[] = {32, 182, 334, 486, 638, 789};
      const char *nomes[] = {"rllBaseICMS", "rllValorICMS", "rllBaseICMSST", "rllValorICMSST", "rllTotalTributos"};
      for (int i = 0; i < 5; ++i) Cel(imp, nomes[i], xs[i], xs[i + 1]);
      for (int i = 1; i <= 5; ++i) Div(imp, "rliImpostoA" + QString::number(i), xs[i]);
    } else {
      const double xs[] = {32, 219, 409, 599, 789};
      const char *nomes[] = {"rllBaseICMS", "rllValorICMS", "rllBaseICMSST", "rllValorICMSST"};
      for (int i = 0; i < 4; ++i) Cel(imp, nomes[i], xs[i], xs[i + 1]);
      for (int i = 1; i <= 4; ++i) Div(imp, "rliImpostoA" + QString::number(i), xs[i]);
    }
    // Both variants stop at 789, so the products total stands above the invoice total in either
    // case.
    Cel(imp, "rllTotalProdutos", 789, 997);
    {
      const double xs[] = {32, 182, 334, 486, 638, 789, 997};
      const char *nomes[] = {"rllValorFrete", "rllValorSeguro", "rllDescontos", "rllAcessorias", "rllValorIPI",
                             "rllTotalNF"};
      for (int i = 0; i < 6; ++i) Cel(imp, nomes[i], xs[i], xs[i + 1]);
      for (int i = 1; i <= 5; ++i) Div(imp, "rliImpostoB" + QString::number(i), xs[i]);
      auto *cinza = imp.FindControl("rliTotalNota");
      // The grey background fills the same cell as the invoice total: 789 + 208 = 997.
      cinza->Left = 789, cinza->Width = 208;
    }
    // The wider cells have room for longer captions. The lookup is checked because the taxes
    // caption is missing when that cell is.
    for (const auto &[nome, texto] : {std::pair{"rllBaseICMSSTTit", "BASE CÁLC. ICMS SUBSTITUIÇÃO"},
                                      std::pair{"rllValorICMSSTTit", "VALOR DO ICMS SUBSTITUIÇÃO"},
                                      std::pair{"rllTotalTributosTit", "VALOR APROXIMADO DOS TRIBUTOS"},
                                      std::pair{"rllAcessoriasTit", "OUTRAS DESPESAS ACESSÓRIAS"}})
      if (auto *l = imp.Find<ReportLabel>(nome)) l->Text = QString::fromUtf8(texto);

    ReportBand &tr = *RLNFe.FindBand("rlbTransp");
    Cel(tr, "rllTransNome", 32, 500), Cel(tr, "rllTransModFrete", 500, 616), Cel(tr, "rllTransCodigoANTT", 616, 693);
    Cel(tr, "rllTransPlaca", 693, 773), Cel(tr, "rllTransUFPlaca", 773, 806), Cel(tr, "rllTransCNPJ", 806, 997);
    tr.Find<ReportLabel>("rllTransCNPJ")->Alignment = Qt::AlignLeft | Qt::AlignBottom;
    // Repeated on purpose: Cel computes the width from the alignment, which has just changed to
    // left, so the first result no longer fits.
    Cel(tr, "rllTransCNPJ", 806, 997);
    Cel(tr, "rllTransEndereco", 32, 500), Cel(tr, "rllTransCidade", 500, 773), Cel(tr, "rllTransUF", 773, 806);
    Cel(tr, "rllTransIE", 806, 997);
    // These cells also have numbered copies for extra volumes, which Cel moves along with the
    // first row.
    Cel(tr, "rllTransQTDE", 32, 123), Cel(tr, "rllTransEspecie", 123, 290), Cel(tr, "rllTransMarca", 290, 500);
    Cel(tr, "rllTransNumeracao", 500, 615), Cel(tr, "rllTransPesoBruto", 615, 806);
    Cel(tr, "rllTransPesoLiquido", 806, 997);
    int i = 1;
    // The divider names are numbered from 1 in left-to-right order, so the list of positions must
    // keep that order.
    for (double x : {500.0, 616.0, 693.0, 773.0, 806.0}) Div(tr, "rliTranspA" + QString::number(i++), x);
    i = 1;
    for (double x : {500.0, 773.0, 806.0}) Div(tr, "rliTranspB" + QString::number(i++), x);
    i = 1;
    for (double x : {123.0, 290.0, 500.0, 615.0, 806.0}) Div(tr, "rliTranspC" + QString::number(i++), x);

    // The two blocks differ only in where the name cell ends, 720 here and 647 for delivery.
    DisporLocal("rlbRetirada", "Retirada", 720);
    DisporLocal("rlbEntrega", "Entrega", 647);

    ReportBand &iss = *RLNFe.FindBand("rlbISSQN");
    Cel(iss, "rllISSQNInscricao", 32, 273), Cel(iss, "rllISSQNValorServicos", 273, 514);
    Cel(iss, "rllISSQNBaseCalculo", 514, 756), Cel(iss, "rllISSQNValorISSQN", 756, 997);
    Div(iss, "rliISSQNV1", 273), Div(iss, "rliISSQNV2", 514), Div(iss, "rliISSQNV3", 756);
    (void)nfe;
  }

  // The landscape's value fields are a point larger than the portrait's; the duplicates grid no larger.
  void AplicarFontesPaisagem() {
    const TFonte &f = fpDANFe->Fonte;
    // Adds to the size each field already has, so it runs last in Alargar, once the layout is in
    // place, and must not be repeated on the same fields.
    for (ReportText *t : FValores) t->Font.setPointSizeF(t->Font.pointSizeF() + 1);
    // The ceiling for the duplicates grid is one point above the configured field size. Text above
    // it is brought down to it and takes the configured bold setting; smaller text is left alone.
    const double maximo = f.TamanhoFonteDemaisCampos + 1;
    for (const auto &c : RLNFe.FindBand("rlbFatura")->Controls())
      if (auto *t = dynamic_cast<ReportText *>(c.get()); t && t->Font.pointSizeF() > maximo) {
        t->Font.setPointSizeF(maximo);
        t->Font.setBold(f.Negrito);
      }
  }

  // The header band at its landscape places: emitter box 465 wide and 105 high, the DANFE box to 636, the
  // key box to 997, and the two field rows under them.
  void DisporCabecalho() {
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    const TNFe &nfe = *fpNFe;
    const double H = d.AltLinhaComun;
    ReportBand &b = *RLNFe.FindBand("rlbEmitente");
    // Names not present in the band are skipped, which allows for optional controls such as the
    // second bar code.
    const auto pos = [&](const char *nome, double x, double y, double w, double h) {
      if (auto *c = b.FindControl(nome)) c->SetBounds(x, y, w, h);
    };
    const auto px = [&](const char *nome, double tamanho) {
      // Sizes are given in pixels and stored in points, so 16 becomes 12 points.
      if (auto *t = b.Find<ReportText>(nome)) t->Font.setPointSizeF(tamanho * 0.75);
    };
    // Neighbouring boxes overlap by one unit so that their borders fall on one line: the first
    // ends at 465 and the second starts at 464, the second ends at 637 and the third starts at
    // 636.
    pos("rliEmitente", 0, 0, 465, 105);
    pos("rliTipoEntrada", 464, 0, 173, 105);
    pos("rliChave", 636, 0, 361, 105);
    pos("rllIdentificacaoEmitente", 4, 2, 457, 9);
    auto &logo = *b.Find<ReportImage>("rliLogo");
    auto &nome = *b.Find<ReportMemo>("rlmEmitente");
    auto &endereco = *b.Find<ReportMemo>("rlmEndereco");
    nome.SetBounds(116, 12, 342, 26);
    nome.Font.setBold(true);
    // The address reaches the box's foot so that the phone, site and e-mail lines are not cut.
    endereco.SetBounds(116, 38, 342, 105 - 38 - 2);
    endereco.Font.setBold(true);
    endereco.Alignment = Qt::AlignLeft | Qt::AlignTop;
    // An expanded logo takes over the whole emitter box, so name and address are hidden. Otherwise
    // the logo keeps its proportions, centred in 89 by 81 to the left of the texts.
    if (d.ExpandeLogoMarca) {
      nome.Visible = endereco.Visible = false;
      logo.SetBounds(8, 12, 450, 90);
      TDFeReportFortes::AjustarLogo(logo, d.ExpandeLogoMarcaConfig);
    } else {
      logo.SetBounds(8, 16, 89, 81);
      logo.Stretch = false;
      logo.Center = true;
      nome.Visible = endereco.Visible = true;
    }
    // Only the standard emitter variant, " CEP:" before the postal code.
    const auto &e = nfe.Emit;
    const auto &en = e.EnderEmit;
    // A street number of "0" counts as no number and is left out together with its comma.
    const std::string nro = en.nro != "0" ? ", " + en.nro : std::string();
    nome.Text = Q(TrimDFe(d.ManterNomeImpresso(e.xNome, e.xFant)));
    QString texto = Q(TrimDFe(en.xLgr)) + Q(nro) + " " + Q(TrimDFe(en.xCpl)) + " - " + Q(TrimDFe(en.xBairro)) +
                    " CEP:" + Q(FormatarCEP(en.CEP)) + " - " + Q(en.xMun) + " - " + Q(en.UF);
    texto += "\nTEL: " + Q(FormatarFone(en.fone));
    // Site and e-mail each add a line only when they are filled in, so no blank lines appear.
    if (!d.Site.empty()) texto += "\n" + Q(d.Site);
    if (!d.Email.empty()) texto += "\n" + Q(d.Email);
    endereco.Text = texto;
    // Keeps the bounds set above; the box must not resize itself to its text.
    endereco.AutoSize = false;

    pos("rllDANFE", 465, 2, 171, 20);
    px("rllDANFE", 16);
    pos("rllDocumento1", 465, 21, 171, 11);
    pos("rllDocumento2", 465, 31, 171, 11);
    pos("rllEntrada", 477, 45, 90, 10);
    pos("rllSaida", 477, 56, 90, 10);
    pos("rliEntradaSaida", 592, 43, 25, 25);
    pos("rllEntradaSaida", 592, 43, 25, 25);
    pos("rllNumNF1", 465, 68, 171, 13);
    // Courier New gets a smaller size, 7.5 points instead of 9, because its fixed-width characters
    // take more room on the line.
    px("rllNumNF1", d.Fonte.Nome == TNomeFonte::nfCourierNew ? 10 : 12);
    pos("rllSERIE1", 465, 81, 171, 10);
    pos("rllPageNumber", 465, 91, 171, 13);
    px("rllPageNumber", 12);
    // Tokens hold the place of the page number and page count, which are not known while the band
    // is being laid out.
    b.Find<ReportLabel>("rllPageNumber")->Text = "FL. " + ReportPageToken + "/" + ReportPageCountToken;
    // The key bar code across the key box less a quiet zone: at the design 132 readers cannot resolve it.
    pos("rliBarCode", 636 + (361 - 321) / 2.0, 4, 321, 35);
    pos("rlbCodigoBarrasFS", 636 + (361 - 321) / 2.0, 64, 321, 26);
    pos("rllChaveAcesso", 640, 41, 350, 9);
    pos("rllChave", 640, 51, 353, 12);
    // Two consult lines; the second names the issuing state's site too.
    pos("rllConsulta1", 640, 65, 353, 11);
    pos("rllConsulta2", 640, 77, 353, 11);
    px("rllConsulta1", 11);
    px("rllConsulta2", 11);
    auto *consulta2 = b.Find<ReportLabel>("rllConsulta2");
    consulta2->Text = QStringLiteral("www.nfe.fazenda.gov.br/portal ou no site da Sefaz autorizadora");
    // The consult text is now complete in two lines, which leaves the third without a use.
    b.FindControl("rllConsulta3")->Visible = false;
    pos("rllXmotivo", 640, 89, 353, 14);

    // One less than the boxes' height of 105, so that the frame of the field rows shares their
    // bottom border.
    const double t = 104;
    pos("rliNatOpe", 0, t, 997, 2 * H + 1);
    pos("rliNatOpe1", 0, t + H - 0.5, 997, 1);
    pos("rliNatOpe2", 636 - 0.5, t, 1, H);
    pos("rliInscricao1", 332 - 0.5, t + H, 1, H + 1);
    pos("rliInscricao2", 664 - 0.5, t + H, 1, H + 1);
    const auto celula = [&](const char *nome, double x0, double x1, double top) {
      // Uses the same horizontal insets as Cel but also sets top and height, since this band was
      // not scaled or moved beforehand. The temporary byte array behind constData lives until the
      // call to pos returns.
      pos((QString(nome) + "Tit").toUtf8().constData(), x0 + 3, top + 1, x1 - x0 - 5, 9);
      auto *v = b.Find<ReportLabel>(nome);
      const bool esquerda = (v->Alignment & Qt::AlignHorizontal_Mask) == Qt::AlignLeft;
      v->SetBounds(x0 + 5, top + H - 14, x1 - x0 - 10 - (esquerda ? fpAuxDiferencaPDF : 0), 13);
    };
    celula("rllNatOperacao", 0, 636, t);
    celula("rllDadosVariaveis3", 636, 997, t);
    celula("rllInscricaoEstadual", 0, 332, t + H);
    celula("rllInscrEstSubst", 332, 664, t + H);
    celula("rllCNPJ", 664, 997, t + H);
    b.Find<ReportLabel>("rllCNPJTit")->Text = QStringLiteral("CNPJ");
    b.Find<ReportLabel>("rllCNPJ")->Text = Q(FormatarCNPJouCPF(e.CNPJCPF));
    // Two rows, the closing border line and a gap of 2. With rows of 30 this is 104 + 60 + 3 =
    // 167.
    b.Height = t + 2 * H + 1 + 2;
  }

  static constexpr double PainelDireito = 363;  // left of the right-hand header panel (NCM onwards)

  // The item grid across the landscape width: a left panel (code, EAN, description) 363 wide and a right
  // panel of 634 with the columns at their landscape places, the ICMS substitution ones among them.
  void DisporItens() {
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    ReportBand &cab = *RLNFe.FindBand("rlbCabecalhoItens");
    ReportBand &item = *RLNFe.FindBand("rlbItens");
    const double P = PainelDireito;
    cab.FindControl("rliCabecalhoItens")->Width = LarguraPaisagem;
    item.FindControl("rliItemFrame")->Width = LarguraPaisagem;
    item.FindControl("rliFundoItem")->Width = LarguraPaisagem;
    // Every variant of a caption (one line, two lines, the landscape's own) takes the column.
    const auto legenda = [&](const QString &nome, double x0, double x1) {
      for (const QString &n : {nome, nome + "Memo", nome + "Paisagem"})
        if (auto *c = cab.FindControl(n)) c->Left = x0 + 1, c->Width = x1 - x0 - 2;
    };
    // Takes both column edges relative to the right panel and leaves one unit free on each side.
    // NCM, from 0 to 45, gets caption and value at 364 with a width of 43.
    const auto coluna = [&](const char *caption, const char *valor, double x0, double x1) {
      legenda(caption, P + x0, P + x1);
      auto *m = item.FindControl(valor);
      m->Left = P + x0 + 1;
      m->Width = x1 - x0 - 2;
    };
    // Places the header's rule and the row's rule at the same x, so that the column lines continue
    // from the header into the items.
    const auto regra = [&](const QString &cabecalho, const QString &linha, double x) {
      if (auto *c = cab.FindControl(cabecalho)) c->Left = x - 0.5;
      if (auto *c = item.FindControl(linha)) c->Left = x - 0.5;
    };

    // Code, EAN and description.
    const double L = d.LarguraCodProd;
    // Right edge of the last left-panel column placed so far; the description starts 2 after it.
    // With a code width of 60 it is 62, or 134 once the EAN column is added.
    double ultima = L + 2;
    // The outer values cancel the insets in legenda: the caption ends up at 0 with exactly the
    // width L.
    legenda("lblCodigo", -1, L + 1);
    item.FindControl("txtCodigo")->Width = L - 1;
    regra("rliCab54", "LinhaItem54", ultima);
    // The EAN controls are created here only when the column is wanted, and PreencherItem takes
    // their absence as a sign to skip the value. The column takes 72 units away from the
    // description.
    if (d.ExibeEAN()) {
      Rotulo(cab, "lblEAN", "EAN", ultima + 1, 18, 70, 9, Px(7), Qt::AlignHCenter | Qt::AlignTop);
      Memo(item, "txtEAN", ultima + 2, 1, 68, 10, Px(8), true, Qt::AlignHCenter | Qt::AlignTop);
      ultima += 72;
      LinhaV(cab, "rliCabEAN", ultima, 12, 19);
      LinhaV(item, "LinhaItemEAN", ultima, 0, item.Height).StretchToBottom = true;
    }
    const double larguraCodigo = L;
    // What remains for the description caption before the right panel. With a code width of 60 and
    // the EAN column, 363 - 3 - 136 = 224, which is enough for the long text on one line.
    const double larguraDescricao = P - 3 - (ultima + 2);
    CaptionEmLinhas(cab, "lblCodigo", larguraCodigo < 91,
                    larguraCodigo < 114 ? QStringLiteral("CÓDIGO DO PROD. / SERV.")
                                        : QStringLiteral("CÓDIGO DO PRODUTO / SERVIÇO"),
                    0, larguraCodigo, larguraCodigo < 91 ? 1 : 8);
    CaptionEmLinhas(cab, "lblDescricao", larguraDescricao < 129,
                    larguraDescricao < 73 ? QStringLiteral("DESCR. PROD. / SERV.")
                                          : QStringLiteral("DESCRIÇÃO DO PRODUTO / SERVIÇO"),
                    ultima + 2, larguraDescricao, larguraDescricao < 129 ? 1 : 8);
    auto *descricao = item.FindControl("txtDescricao");
    descricao->Left = ultima + 2;
    // The value ends at P - 22, narrower than its caption's column.
    descricao->Width = P - ultima - 24;

    // The right panel.
    regra("rliCab243", "LinhaItem243", P);
    coluna("lblNCM", "txtNCM", 0, 45);
    regra("rliCab282", "LinhaItem282", P + 45);
    coluna("lblCST", "txtCST", 45, 71);
    regra("rliCab307", "LinhaItem307", P + 71);
    coluna("lblCFOP", "txtCFOP", 71, 95);
    regra("rliCab330", "LinhaItem330", P + 95);
    coluna("lblUnidade", "txtUnidade", 95, 124);
    regra("rliCab359", "LinhaItem359", P + 124);
    const bool desconto = item.FindControl("txtDesconto")->Visible;
    // With the discount column, quantity runs from 126 to 177, unit value from 182 to 244 and
    // total from 247 to 290, before the rule at 292. Without it the columns run from 126 to 195,
    // 199 to 268 and 272 to 346, using the room up to the rule at 349.
    double qW, uL, uW, tL, tW, r1, r2;
    if (desconto) {
      qW = 51, r1 = 180, uL = 182, uW = 62, r2 = 244, tL = 247, tW = 43;
    } else {
      // The three columns share the room up to the discount column's right edge.
      qW = 69, r1 = 126 + 69 + 2, uL = r1 + 2, uW = 69, r2 = uL + 69 + 2, tL = r2 + 2, tW = 74;
    }
    // Like coluna, but takes a start and a width without adding insets, because the widths chosen
    // above already leave the gaps.
    const auto colocar = [&](const char *caption, const char *valor, double x, double w) {
      for (const QString &n : {QString(caption), QString(caption) + "Memo", QString(caption) + "Paisagem"})
        if (auto *c = cab.FindControl(n)) c->Left = P + x, c->Width = w;
      auto *m = item.FindControl(valor);
      m->Left = P + x, m->Width = w;
    };
    colocar("lblQuantidade", "txtQuantidade", 126, qW);
    colocar("lblValorUnitario", "txtValorUnitario", uL, uW);
    colocar("lblValorTotal", "txtValorTotal", tL, tW);
    regra("rliCab404", "LinhaItem404", P + r1);
    regra("rliCab455", "LinhaItem455", P + r2);
    cab.Find<ReportLabel>("lblQuantidade")->Text = qW < 48 ? QStringLiteral("QUANT.") : QStringLiteral("QUANTIDADE");
    const auto duasLinhas = [&](const char *nome, double w, double limite, const QString &curto, const QString &longo) {
      auto *l = cab.Find<ReportLabel>(nome);
      auto *m = cab.Find<ReportMemo>(QString(nome) + "Memo");
      auto *proprio = cab.Find<ReportMemo>(QString(nome) + "Paisagem");
      // Returns before touching anything, so the portrait captions hidden by Montar do not
      // reappear on top of the landscape's own.
      if (proprio && proprio->Visible) return;  // net-total captions
      const bool duas = w < limite;
      // The two-line memo is created on first need, in the label's style. With the discount column
      // the total is 43 wide, under the limit of 53, and prints on two lines; without it, 74 is
      // enough for one.
      if (duas && !m) {
        m = &cab.Add<ReportMemo>(QString(nome) + "Memo");
        static_cast<ReportText &>(*m) = *l;
        m->Name = QString(nome) + "Memo";
        m->SetBounds(l->Left, 12, l->Width, 19);
        m->AutoSize = false;
      }
      l->Visible = !duas;
      if (m) m->Visible = duas, m->Text = curto;
      l->Text = longo;
    };
    duasLinhas("lblValorUnitario", uW, 62, QStringLiteral("VALOR\nUNITÁRIO"), QStringLiteral("VALOR UNITÁRIO"));
    duasLinhas("lblValorTotal", tW, 53, QStringLiteral("VALOR\nTOTAL"), QStringLiteral("VALOR TOTAL"));
    // The landscape caption must follow its column: without the discount the value columns spread
    // over its place.
    if (auto *c = cab.FindControl("lblDescontoPaisagem")) c->Visible = desconto;
    coluna("lblDesconto", "txtDesconto", 292, 349);
    regra("rliCab508", "LinhaItem508", P + 292);
    regra("rliCab554", "LinhaItem554", P + 349);
    coluna("lblBaseICMS", "txtBaseICMS", 349, 408);
    regra("rliCab609", "LinhaItem609", P + 408);
    coluna("lblValorICMS", "txtValorICMS", 408, 448);
    regra("rliCabST1", "LinhaItemST1", P + 448);
    coluna("lblBaseICMSST", "txtBaseICMSST", 448, 500);
    regra("rliCabST2", "LinhaItemST2", P + 500);
    coluna("lblValorICMSST", "txtValorICMSST", 500, 542);
    regra("rliCab650", "LinhaItem650", P + 542);
    coluna("lblValorIPI", "txtValorIPI", 542, 581);
    regra("rliCab690", "LinhaItem690", P + 581);
    // The rates caption spans both rate columns, ICMS from 581 to 606 and IPI from 606 to 633.
    legenda("lblAliquotas", P + 581, P + 633);
    coluna("lblAliqICMS", "txtAliqICMS", 581, 606);
    regra("rliCab714", "LinhaItem714", P + 606);
    coluna("lblAliqIPI", "txtAliqIPI", 606, 633);
    auto *aliq = cab.FindControl("rliCabAliq");
    aliq->Left = P + 581;
    aliq->Width = 52;
  }

  // A caption of the left panel on one line or as two (a memo), the other variant hidden.
  void CaptionEmLinhas(ReportBand &cab, const QString &nome, bool duas, const QString &texto, double x, double w,
                       double topo) {
    // Prepares both variants with the same text and place and shows one of them. The text holds no
    // line break, so the two-line variant relies on the memo wrapping it within the width.
    auto *l = cab.Find<ReportLabel>(nome);
    auto *m = cab.Find<ReportMemo>(nome + "Memo");
    if (!m) {
      m = &cab.Add<ReportMemo>(nome + "Memo");
      static_cast<ReportText &>(*m) = *l;
      m->Name = nome + "Memo";
      m->AutoSize = false;
    }
    l->Text = m->Text = texto;
    l->SetBounds(x, 12 + topo, w, 9);
    // The memo ends at 31 whatever the offset is: with 1 it starts at 13 and is 18 high, with 8 it
    // starts at 20 and is 11 high.
    m->SetBounds(x, 12 + topo, w, 19 - topo);
    l->Visible = !duas;
    m->Visible = duas;
  }

  void MontarCanhotoVertical() {
    const TNFe &nfe = *fpNFe;
    const ZIZUzIVeDANFeRL &d = *fpDANFe;
    auto &p = RLNFe.PageControls.Add<ReportPanel>("pnlCanhoto");
    // The usable height between the top and bottom margins, converted from millimetres to report
    // units.
    const double altura = RLNFe.PageHeight() - MmToUnits(RLNFe.MarginTopMm) - MmToUnits(RLNFe.MarginBottomMm);
    // Starts at -73, in the left margin that the print hook enlarges by the same amount. Its right
    // edge at -16 meets the cut line.
    p.SetBounds(-LarguraCanhoto, 0, 57, altura - 12);
    p.AutoExpand = false;
    Caixa(p, "rliCanhoto", 0, 0, 57, altura - 12);
    // The text is turned by 90 degrees, so h is the length available for reading and w the
    // thickness of the line.
    const auto girado = [&](const QString &nome, const QString &texto, double x, double y, double w, double h,
                            const QFont &f) {
      auto &l = Rotulo(p, nome, texto, x, y, w, h, f, Qt::AlignCenter);
      l.Angle = 90;
      return &l;
    };
    girado("rllNFe", "NF-e", 2, 4, 16, 130, Px(10, true));
    girado("rllNumNF0", NumeroTexto(), 19, 4, 18, 130, Px(10, true));
    girado("rllSERIE0", SerieTexto(), 38, 4, 16, 130, Px(10, true));
    LinhaH(p, "rliCanhoto1", 0, 138, 57);
    // The summary needs a column of its own from 12 to 24, which pushes the rule, and the
    // signature and date captions after it, 10 units to the right.
    const double regua = d.ExibeResumoCanhoto ? 25 : 15;
    LinhaV(p, "rliCanhoto2", regua, 138, altura - 12 - 138);
    // Separates the signature area above from the receipt date below.
    LinhaH(p, "rliCanhoto3", regua, 617, 57 - regua);
    const QString frase = QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO")
                              .arg(Q(nfe.Emit.xNome));
    girado("rlmRecebemoDe", frase, 1, 140, 11, altura - 12 - 142, Px(6));
    if (d.ExibeResumoCanhoto) {
      // A configured text replaces the summary completely; otherwise it is put together from issue
      // date, recipient and invoice total.
      const QString resumo = !d.TextoResumoCanhoto.empty()
                                 ? Q(d.TextoResumoCanhoto)
                                 : "EMISSÃO: " + Data(nfe.Ide.dEmi) + "  -  DEST. / REM.: " + Q(nfe.Dest.xNome) +
                                       "  -  VALOR TOTAL: R$ " + Dinheiro(nfe.Total.ICMSTot.vNF);
      girado("rllResumo", resumo, 12, 140, 12, altura - 12 - 142, Px(7));
    }
    girado("rllIdentificacao", "IDENTIFICAÇÃO E ASSINATURA DO RECEBEDOR", regua + 3, 140, 10, 470, Px(7));
    girado("rllDataRecebimento", "DATA DE RECEBIMENTO", regua + 3, 619, 10, altura - 12 - 621, Px(7));
    auto &corte = RLNFe.PageControls.Add<ReportShape>("pnlDivisao");
    corte.Shape = ReportShape::VerticalLine;
    corte.PenStyle = Qt::DotLine;
    // Fills the gap between the strip and the bands, from -16 to 0.
    corte.SetBounds(-16, 0, 16, altura - 12);
    // The watermark centred on the item band.
    auto *marca = RLNFe.PageControls.Find<ReportImage>("rliMarcaDagua1");
    marca->Width = 336;
    // Half of its width of 336 is 168, which centres it on the landscape bands at 498.5.
    marca->Left = LarguraPaisagem / 2 - 168;
  }

  // The series prints without leading zeros, so series 1 reads "SÉRIE 1".
  QString SerieTexto() const override { return "SÉRIE " + QString::number(fpNFe->Ide.serie); }

  // Grids of fifteen cells, five per row (193 wide from 32), under a turned title.
  void Grade(ReportBand &b, const QString &prefixo, const QString &titulo, const QStringList &cabecalhos,
             const std::vector<QStringList> &celulas) {
    const int n = static_cast<int>(celulas.size());
    // Rounds up to full rows of five: 7 cells give 2 rows, a frame of 12 + 27 = 39 and a band 40
    // high. An empty list still gets the height of one row.
    const int linhas = (n + 4) / 5;
    const double caixa = linhas <= 1 ? 27 : (linhas - 1) * 12 + 27;
    auto &t = Rotulo(b, prefixo + "Titulo", titulo, 0, 0, 30, caixa + 1, Px(7, true), Qt::AlignCenter);
    t.Angle = 90;
    Caixa(b, prefixo + "Quadro", 32, 0, 965, caixa);
    Caixa(b, prefixo + "Faixa", 32, 0, 965, 12, QColor(221, 221, 221));
    for (int c = 1; c < 5; ++c) LinhaV(b, prefixo + "Coluna" + QString::number(c), 32 + 193.0 * c, 0, caixa);
    const int partes = static_cast<int>(cabecalhos.size());
    // Each cell is divided evenly among its headings, about 64 units each for three. The last part
    // is right-aligned because it holds the amount.
    const double largura = 193.0 / partes;
    for (int c = 0; c < 5; ++c)
      for (int p = 0; p < partes; ++p)
        Rotulo(b, prefixo + "Cab" + QString::number(c) + QString::number(p), cabecalhos[p],
               32 + 193.0 * c + 3 + p * largura, 2, largura - 4, 9, Px(7, true),
               (p == partes - 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    // Fills row by row: index 6 goes to the second row, second column, at x = 32 + 193 + 3 = 228
    // and y = 25. Each entry must hold as many texts as there are headings, since they are indexed
    // without a check.
    for (int i = 0; i < n; ++i)
      for (int p = 0; p < partes; ++p)
        Rotulo(b, prefixo + QString::number(i + 1) + "_" + QString::number(p), celulas[i][p],
               32 + 193.0 * (i % 5) + 3 + p * largura, 13 + (i / 5) * 12, largura - 4, 11, Px(9),
               (p == partes - 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    b.Height = caixa + 1;
  }

  void MontarDuplicatas() override {
    const TNFe &nfe = *fpNFe;
    ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbFatura", 0);
    // The band is created even when it is not printed, because AplicarFontesPaisagem looks it up
    // without a check.
    b.Visible = nfe.Cobr.Dup.Count() > 0 && fpDANFe->ExibeCampoDuplicata;
    std::vector<QStringList> celulas;
    // The grid holds three rows of five; duplicates after the fifteenth are not printed.
    for (int i = 0; i < std::min(nfe.Cobr.Dup.Count(), 15); ++i) {
      const auto *dup = nfe.Cobr.Dup.Items(i);
      celulas.push_back({Q(dup->nDup), Data(dup->dVenc), Dinheiro(dup->vDup)});
    }
    // Up to five entries make a single row, and the turned title then has only 28 units of length,
    // so the short form is used.
    Grade(b, "rllDup", celulas.size() < 6 ? "DUPL" : "DUPLICATA", {"Nº DUPLICATA", "VENC.", "VALOR"}, celulas);
  }

  void MontarPagamentos() override {
    const TNFe &nfe = *fpNFe;
    ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbPagamentoReal", 0);
    // The grid prints only when payments are set to appear as a frame and the invoice has some.
    b.Visible = fpDANFe->ExibeCampoDePagamento == TpcnInformacoesDePagamento::eipQuadro && nfe.pag.Count() > 0;
    std::vector<QStringList> celulas;
    for (int i = 0; i < std::min(nfe.pag.Count(), 15); ++i) {
      const auto *p = nfe.pag.Items(i);
      celulas.push_back({Q(FormaPagamentoParaDescricao(p->tPag, p->xPag)), Dinheiro(p->vPag)});
    }
    // Same single-row rule for the title as in the duplicates grid, here with two parts per cell
    // instead of three.
    Grade(b, "rllPag", celulas.size() < 6 ? "PAGT" : "PAGAMENTO", {"DESCRIÇÃO", "VALOR"}, celulas);
  }

  void PreencherItem(ReportBand &band) override {
    // The portrait fills the row first; the landscape then overwrites some of its fields and adds
    // its own, so the order cannot be reversed.
    TfrlDANFeRLRetrato::PreencherItem(band);
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    const TProd &p = fpNFe->Det.Items(FNumItem)->Prod;
    band.Find<ReportMemo>("txtCodigo")->Text = Q(p.cProd);
    // The column exists only if DisporItens created it for this print.
    if (auto *ean = band.Find<ReportMemo>("txtEAN")) ean->Text = Q(p.cEAN);
    const auto &icms = fpNFe->Det.Items(FNumItem)->Imposto.ICMS;
    // The CST prints for service items too.
    band.Find<ReportMemo>("txtCST")->Text =
        Q(OrigemMercadoriaParaTexto(icms.orig) + d.ManterCst(fpNFe->Emit.CRT, icms.CSOSN, icms.CST));
    band.Find<ReportMemo>("txtBaseICMSST")->Text = Dinheiro(icms.vBCST);
    band.Find<ReportMemo>("txtValorICMSST")->Text = Dinheiro(icms.vICMSST);
    const double desconto = d.ManterVDesc(p.vDesc, p.vUnCom, p.qCom.ToDouble());
    // Matches the captions chosen in Montar: with a product value of 100.00 and a discount of
    // 10.00, the total column shows 10.00 and the discount column the net 90.00. Percent mode does
    // not come here, since Montar has already turned the net total off.
    if (d.ImprimeTotalLiquido) {
      band.Find<ReportMemo>("txtValorTotal")->Text = Dinheiro(desconto);
      band.Find<ReportMemo>("txtDesconto")->Text = Dinheiro(p.vProd.ToDouble() - desconto);
    } else {
      band.Find<ReportMemo>("txtValorTotal")->Text = Dinheiro(p.vProd);
      band.Find<ReportMemo>("txtDesconto")->Text = Dinheiro(desconto);
    }
  }
};

}  // namespace

// The class is local to this file, so callers get it through this function and work with it as a
// TfrlDANFeRL that they own.
std::unique_ptr<TfrlDANFeRL> CriarDANFeRLPaisagem() { return std::make_unique<TfrlDANFeRLPaisagem>(); }
