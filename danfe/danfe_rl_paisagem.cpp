// TfrlDANFeRLPaisagem, the A4 landscape DANFE: the portrait's blocks across the wider page, five-per-row
// duplicate and payment grids with turned titles, and the net-total item columns.
#include <cmath>
#include <functional>
#include <map>

#include "danfe/danfe_rl_comum.h"
#include "danfe/danfe_rl_retrato.h"
#include "nfe/model/nfe_document.h"

using namespace danferl;

namespace {

// The width the landscape blocks take on the page, against the portrait's 740.
constexpr double LarguraPaisagem = 997;

class TfrlDANFeRLPaisagem : public TfrlDANFeRLRetrato {
 public:
  TfrlDANFeRLPaisagem() { FBannerCanceladaPorStatus = false; }

 protected:
  void Montar() override {
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    // A percent discount turns the net total off for good, on the printer itself.
    if (d.ImprimeDescPorPercentual) d.ImprimeTotalLiquido = false;
    TfrlDANFeRLRetrato::Montar();
    RLNFe.PageWidthMm = 297;
    RLNFe.PageHeightMm = 210;
    ReportBand &cab = *RLNFe.FindBand("rlbCabecalhoItens");
    ReportBand &item = *RLNFe.FindBand("rlbItens");
    if (d.ImprimeDescPorPercentual || d.ImprimeTotalLiquido) {
      // Captions over the total and discount columns: "VALOR" over "DESCONTO" and "LÍQUIDO", or "PERC.(%)".
      const auto dupla = [&](const char *nome, const QString &texto) {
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
        dupla("lblValorTotal", QStringLiteral("VALOR\nDESCONTO"));
        dupla("lblDesconto", QStringLiteral("VALOR\nLÍQUIDO"));
      }
    }
    (void)item;

    // The stub is a strip along the left edge of page 1, beside the bands, not a band.
    for (const char *n : {"rlbReciboHeader", "rlbReciboHeaderBarra", "rlbDivisaoRecibo"}) RLNFe.FindBand(n)->Visible = false;
    MontarCanhotoVertical();
    // The landscape additional-data box is 112 high, its memos 92.
    ReportBand &dados = *RLNFe.FindBand("rlbDadosAdicionais");
    const double t = dados.FindControl("rliDadosAdicionais")->Top;
    dados.FindControl("rliDadosAdicionais")->Height = 112;
    dados.FindControl("rliDadosAdicionais1")->Height = 112;
    dados.FindControl("rlmDadosAdicionais")->Height = 92;
    dados.FindControl("rlmDadosAdicionais")->Width = 683;
    dados.FindControl("rlmDadosFisco")->Height = 92;
    dados.FindControl("rllDataHoraImpressao")->Top = t + 113;
    dados.FindControl("rllSistema")->Top = t + 113;
    dados.FindControl("rllHomologacao")->Top = t + 46;
    dados.Height = t + 112 + 12;
    const auto preparar = RLNFe.BeforePrint;
    RLNFe.BeforePrint = [this, preparar](Report &r) {
      preparar(r);
      r.MarginLeftMm += UnitsToMm(LarguraCanhoto);
      Alargar();
    };
    ReportBand &emt = *RLNFe.FindBand("rlbEmitente");
    const auto cabecalho = emt.BeforePrint;
    emt.BeforePrint = [this, cabecalho](ReportBand &b, const ReportState &s) {
      if (s.PageNumber >= 2)
        for (const char *n : {"pnlCanhoto", "pnlDivisao"}) RLNFe.PageControls.FindControl(n)->Visible = false;
      return cabecalho(b, s);
    };
  }

  static constexpr double LarguraCanhoto = 73;  // strip 57 and cut line 16

  // After the portrait preparation: the blocks across the landscape width; a block's section title turns
  // into a 32-wide column at its left, so the block loses the title's row.
  void Alargar() {
    static const char *const titulos[] = {"RLLabel16",        "rllTituloRetirada", "rllTituloEntrega",
                                          "rllTituloFatura",  "rllTituloImposto",  "rllTituloTransp",
                                          "rllTituloISSQN",   "rllTituloDadosAdicionais"};
    const double k = LarguraPaisagem / 740;
    const std::function<void(ReportSection &)> alargar = [&](ReportSection &s) {
      for (const auto &b : s.Bands()) {
        // The grids were laid out at the landscape width already.
        if (b->Name == "rlbFatura" || b->Name == "rlbPagamentoReal") continue;
        ReportLabel *titulo = nullptr;
        for (const char *t : titulos)
          if (auto *l = b->Find<ReportLabel>(t)) titulo = l;
        const double escala = titulo ? (LarguraPaisagem - 32) / 740 : k;
        for (const auto &c : b->Controls()) {
          if (c.get() == titulo) continue;
          c->Left = (titulo ? 32 : 0) + c->Left * escala;
          c->Width *= escala;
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
          const auto it = textos.find(titulo->Text);
          const QStringList linhas = it != textos.end() ? it->second : QStringList{titulo->Text};
          titulo->Text = linhas[0];
          titulo->Angle = 90;
          titulo->Alignment = Qt::AlignCenter;
          titulo->Font.setPointSizeF(5.5);
          if (linhas.size() > 1) {
            titulo->SetBounds(1, 1, 14, b->Height - 3);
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
      for (const auto &sub : s.SubDetails()) alargar(*sub);
    };
    alargar(RLNFe);
    if (fpDANFe->ExibeEAN()) AdicionarColunaEAN();
  }

  // The GTIN column, 70 wide after the code column; the description keeps its right edge.
  void AdicionarColunaEAN() {
    ReportBand &cab = *RLNFe.FindBand("rlbCabecalhoItens");
    ReportBand &item = *RLNFe.FindBand("rlbItens");
    const double x = cab.FindControl("rliCab54")->Left + 0.5 + 2;
    for (const char *n : {"lblDescricao", "lblDescricaoMemo"})
      if (auto *c = cab.FindControl(n)) c->Left += 72, c->Width -= 72;
    auto *desc = item.FindControl("txtDescricao");
    desc->Left += 72;
    desc->Width -= 72;
    Rotulo(cab, "lblEAN", "EAN", x, 18, 70, 9, Px(7), Qt::AlignHCenter | Qt::AlignTop);
    LinhaV(cab, "rliCabEAN", x + 70, 12, 19);
    Memo(item, "txtEAN", x + 1, 1, 68, 10, Px(8), true, Qt::AlignHCenter | Qt::AlignTop);
    LinhaV(item, "LinhaItemEAN", x + 70, 0, item.Height).StretchToBottom = true;
  }

  void MontarCanhotoVertical() {
    const TNFe &nfe = *fpNFe;
    const ZIZUzIVeDANFeRL &d = *fpDANFe;
    auto &p = RLNFe.PageControls.Add<ReportPanel>("pnlCanhoto");
    const double altura = RLNFe.PageHeight() - MmToUnits(RLNFe.MarginTopMm) - MmToUnits(RLNFe.MarginBottomMm);
    p.SetBounds(-LarguraCanhoto, 0, 57, altura - 12);
    p.AutoExpand = false;
    Caixa(p, "rliCanhoto", 0, 0, 57, altura - 12);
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
    const double regua = d.ExibeResumoCanhoto ? 25 : 15;
    LinhaV(p, "rliCanhoto2", regua, 138, altura - 12 - 138);
    LinhaH(p, "rliCanhoto3", regua, 617, 57 - regua);
    const QString frase = QStringLiteral("RECEBEMOS DE %1 OS PRODUTOS / SERVIÇOS CONSTANTES DA NOTA FISCAL INDICADO AO LADO")
                              .arg(Q(nfe.Emit.xNome));
    girado("rlmRecebemoDe", frase, 1, 140, 11, altura - 12 - 142, Px(6));
    if (d.ExibeResumoCanhoto) {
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
    corte.SetBounds(-16, 0, 16, altura - 12);
    RLNFe.PageControls.Find<ReportImage>("rliMarcaDagua1")->Width = 336;
  }

  QString SerieTexto() const override { return "SÉRIE " + QString::number(fpNFe->Ide.serie); }

  // Grids of fifteen cells, five per row (193 wide from 32), under a turned title.
  void Grade(ReportBand &b, const QString &prefixo, const QString &titulo, const QStringList &cabecalhos,
             const std::vector<QStringList> &celulas) {
    const int n = static_cast<int>(celulas.size());
    const int linhas = (n + 4) / 5;
    const double caixa = linhas <= 1 ? 27 : (linhas - 1) * 12 + 27;
    auto &t = Rotulo(b, prefixo + "Titulo", titulo, 0, 0, 30, caixa + 1, Px(7, true), Qt::AlignCenter);
    t.Angle = 90;
    Caixa(b, prefixo + "Quadro", 32, 0, 965, caixa);
    Caixa(b, prefixo + "Faixa", 32, 0, 965, 12, QColor(221, 221, 221));
    for (int c = 1; c < 5; ++c) LinhaV(b, prefixo + "Coluna" + QString::number(c), 32 + 193.0 * c, 0, caixa);
    const int partes = static_cast<int>(cabecalhos.size());
    const double largura = 193.0 / partes;
    for (int c = 0; c < 5; ++c)
      for (int p = 0; p < partes; ++p)
        Rotulo(b, prefixo + "Cab" + QString::number(c) + QString::number(p), cabecalhos[p],
               32 + 193.0 * c + 3 + p * largura, 2, largura - 4, 9, Px(7, true),
               (p == partes - 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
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
    b.Visible = nfe.Cobr.Dup.Count() > 0 && fpDANFe->ExibeCampoDuplicata;
    std::vector<QStringList> celulas;
    for (int i = 0; i < std::min(nfe.Cobr.Dup.Count(), 15); ++i) {
      const auto *dup = nfe.Cobr.Dup.Items(i);
      celulas.push_back({Q(dup->nDup), Data(dup->dVenc), Dinheiro(dup->vDup)});
    }
    Grade(b, "rllDup", celulas.size() < 6 ? "DUPL" : "DUPLICATA", {"Nº DUPLICATA", "VENC.", "VALOR"}, celulas);
  }

  void MontarPagamentos() override {
    const TNFe &nfe = *fpNFe;
    ReportBand &b = RLNFe.AddBand(BandKind::Title, "rlbPagamentoReal", 0);
    b.Visible = fpDANFe->ExibeCampoDePagamento == TpcnInformacoesDePagamento::eipQuadro && nfe.pag.Count() > 0;
    std::vector<QStringList> celulas;
    for (int i = 0; i < std::min(nfe.pag.Count(), 15); ++i) {
      const auto *p = nfe.pag.Items(i);
      celulas.push_back({Q(FormaPagamentoParaDescricao(p->tPag, p->xPag)), Dinheiro(p->vPag)});
    }
    Grade(b, "rllPag", celulas.size() < 6 ? "PAGT" : "PAGAMENTO", {"DESCRIÇÃO", "VALOR"}, celulas);
  }

  void PreencherItem(ReportBand &band) override {
    TfrlDANFeRLRetrato::PreencherItem(band);
    ZIZUzIVeDANFeRL &d = *fpDANFe;
    const TProd &p = fpNFe->Det.Items(FNumItem)->Prod;
    band.Find<ReportMemo>("txtCodigo")->Text = Q(p.cProd);
    if (auto *ean = band.Find<ReportMemo>("txtEAN")) ean->Text = Q(p.cEAN);
    const double desconto = d.ManterVDesc(p.vDesc, p.vUnCom, p.qCom.ToDouble());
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

std::unique_ptr<TfrlDANFeRL> CriarDANFeRLPaisagem() { return std::make_unique<TfrlDANFeRLPaisagem>(); }
