// The report windows of the sale screen's printouts, laid out on the report engine (74 mm roll paper).
#include "app/frm_imp.h"

#include <QDate>
#include <QDateTime>
#include <vector>

#include "app/raw_printout.h"
#include "data/dm1.h"
#include "platform/currency.h"
#include "platform/gui/dialog_service.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"
#include "platform/report/report_layout.h"
#include "platform/report/report_output.h"
#include "platform/report/report_pdf.h"

// Builds the sale screen's printouts as reports for narrow roll paper and sends them to the
// printer or the preview. Each form's constructor copies sale, customer, company and item data
// through LerDados into a TDadosRelatorio, so later moves in the data sets do not change what it
// prints. The Criar methods then stack controls with Pilha into a title band, a repeated detail
// band made by Detalhe and a summary band. The public fields, such as the payment lines and the
// printer, must be set before the Imprimir methods are called, because they are read at that
// moment.
struct TItemRelatorio {
  QString Descricao, ClassFiscal, SitTribut, Quant, ValorUnit, ValorTotal;
};

// Holds text already formatted for paper, apart from the picture's raw bytes. Linha is used from 1
// to 17, matching the column numbers, and index 0 stays empty. Senha is filled only by the
// constructor of TFrmImp3.
struct TDadosRelatorio {
  QString Linha[18];
  QString Codigo, Cliente, Vendedor, TotalGeral, DescontoReal, FormaPGTO, Observacao;
  QString Endereco, Bairro, Cidade, Fone1, Celular, ObsCliente, PontoReferencia;
  QByteArray Foto;
  QString Senha;
  std::vector<TItemRelatorio> Itens;
};

namespace {

constexpr double LarguraPapelMm = 74;

// A closed or empty data set, or a column it does not have, gives empty text, so a report prints
// its caption with nothing after it instead of failing.
QString Campo(TADOQuery &q, const char *nome) {
  if (!q.Active() || q.IsEmpty() || !q.HasField(nome)) return {};
  return q.FieldByName(nome).AsString();
}

// Same conditions as Campo, but the fallback is a formatted zero, so an amount is not left blank.
QString Money(TADOQuery &q, const char *nome) {
  if (!q.Active() || q.IsEmpty() || !q.HasField(nome)) return Dinheiro(Currency());
  return Dinheiro(q.FieldByName(nome).AsCurrency());
}

// Only Impresso is opened on demand, and it stays open. The other data sets are taken as they
// stand: a closed one gives blanks, and Venda and CadCliFornec are read at their current record.
std::unique_ptr<TDadosRelatorio> LerDados(TDM1 &dm) {
  auto d = std::make_unique<TDadosRelatorio>();
  if (!dm.Impresso.Active()) dm.Impresso.Open();
  dm.Impresso.First();
  for (int i = 1; i <= 17; ++i) d->Linha[i] = Campo(dm.Impresso, ("Linha" + std::to_string(i)).c_str());
  d->Codigo = Campo(dm.Venda, "Codigo");
  d->Cliente = Campo(dm.Venda, "Cliente");
  d->Vendedor = Campo(dm.Venda, "Vendedor");
  d->TotalGeral = Money(dm.Venda, "TotalGeral");
  d->DescontoReal = Money(dm.Venda, "DescontoReal");
  d->FormaPGTO = Campo(dm.Venda, "FormaPGTO");
  d->Observacao = Campo(dm.Venda, "Observacao");
  d->Endereco = Campo(dm.CadCliFornec, "Endereco");
  d->Bairro = Campo(dm.CadCliFornec, "Bairro");
  d->Cidade = Campo(dm.CadCliFornec, "Cidade");
  d->Fone1 = Campo(dm.CadCliFornec, "Fone1");
  d->Celular = Campo(dm.CadCliFornec, "Celular");
  d->ObsCliente = Campo(dm.CadCliFornec, "Observacao");
  d->PontoReferencia = Campo(dm.CadCliFornec, "PontoReferencia");
  // Campo would turn the picture into text, so its checks are repeated here and the bytes are
  // taken directly.
  if (dm.Empresa.Active() && !dm.Empresa.IsEmpty() && dm.Empresa.HasField("Foto"))
    d->Foto = dm.Empresa.FieldByName("Foto").Value().toByteArray();
  TADOQuery &itens = dm.VendaDados;
  // Walking the items moves the shared cursor; afterwards it is put on the first item, not back
  // where it was. With VendaDados closed the report has no item lines.
  if (itens.Active()) {
    for (itens.First(); !itens.Eof(); itens.Next()) {
      TItemRelatorio item;
      item.Descricao = Campo(itens, "Descricao");
      item.ClassFiscal = Campo(itens, "ClassFiscal");
      item.SitTribut = Campo(itens, "SitTribut");
      item.Quant = NumeroSimples(itens.FieldByName("Quant").AsFloat());
      item.ValorUnit = Money(itens, "ValorUnit");
      item.ValorTotal = Money(itens, "ValorTotal");
      d->Itens.push_back(item);
    }
    itens.First();
  }
  return d;
}

// Controls placed one under the other in a band.
class Pilha {
 public:
  // Keeps a reference to the band, which must outlive it. The position starts at 0, so a second
  // Pilha on the same band would lay its controls over those of the first.
  Pilha(ReportBand &band, double largura) : band_(band), largura_(largura) {}

  // Takes the full width and moves down, so it must not follow an unfinished row of Em columns,
  // which it would overlap.
  ReportLabel &Texto(const QString &texto, double pontos = 8, bool negrito = false,
                     Qt::Alignment alinhamento = Qt::AlignLeft) {
    return Em(texto, 0, largura_, pontos, negrito, alinhamento, true);
  }
  // A label at a column of the current line; `avancar` moves to the next line.
  ReportLabel &Em(const QString &texto, double esquerda, double largura, double pontos = 8, bool negrito = false,
                  Qt::Alignment alinhamento = Qt::AlignLeft, bool avancar = false) {
    // One counter numbers labels, memos and rules alike, which keeps these names distinct within a
    // band.
    auto &label = band_.Add<ReportLabel>("L" + QString::number(++n_));
    // Line height follows the type size: 8 points give 13.6, 10 points give 17.
    const double altura = pontos * 1.7;
    label.SetBounds(esquerda, y_, largura, altura);
    label.Text = texto;
    label.Font = QFont("Arial");
    label.Font.setPointSizeF(pontos);
    label.Font.setBold(negrito);
    label.Alignment = alinhamento | Qt::AlignVCenter;
    // Only the last column of a row moves down, so the row is as tall as that last label, whatever
    // the others measure.
    if (avancar) Avancar(altura);
    return label;
  }
  // An empty list still takes the height of one line.
  ReportMemo &Memo(const QStringList &linhas, double pontos = 8) {
    auto &memo = band_.Add<ReportMemo>("M" + QString::number(++n_));
    memo.Font = QFont("Arial");
    memo.Font.setPointSizeF(pontos);
    memo.Text = linhas.join('\n');
    // As tall as its lines once wrapped within the paper, so that what follows starts below the last one.
    const double altura = std::max(pontos * 1.7 * double(std::max<qsizetype>(1, linhas.size())),
                                   ReportTextHeight(memo.Text, memo.Font, largura_));
    memo.SetBounds(0, y_, largura_, altura);
    Avancar(memo.Height);
    return memo;
  }
  void Regua() {
    auto &linha = band_.Add<ReportShape>("R" + QString::number(++n_));
    linha.SetBounds(0, y_, largura_, 6);
    Avancar(6);
  }
  // No picture takes no room. If loading fails, the position does not move either, and the next
  // control starts where the image would have been.
  void Imagem(const QByteArray &bytes) {
    if (bytes.isEmpty()) return;
    auto &imagem = band_.Add<ReportImage>("Foto");
    try {
      imagem.LoadFromData(bytes);
    } catch (const std::exception &) {
      return;  // a bad picture leaves the header without it
    }
    imagem.SetBounds(0, y_, largura_, 60);
    // The box is 60 high for any picture, which is fitted into it and centred, so the header's
    // height does not depend on the image size.
    imagem.Scaled = true;
    imagem.Center = true;
    Avancar(60);
  }
  // Inset by 20 on both sides. The bars are 30 high and the position moves by 32, leaving a gap of
  // 2 below them.
  void Codigo(const QString &texto) {
    auto &barras = band_.Add<ReportBarcode>("Barras");
    barras.Text = texto;
    barras.SetBounds(20, y_, largura_ - 40, 30);
    Avancar(32);
  }
  // The band grows with its content, which is why bands are created with height 0. Called
  // directly, it leaves blank space.
  void Avancar(double altura) {
    y_ += altura;
    band_.Height = y_;
  }
  double Largura() const { return largura_; }

 private:
  ReportBand &band_;
  double largura_;
  double y_ = 0;
  int n_ = 0;
};

// With 3 mm margins on both sides the 74 mm paper leaves 68 mm for content. The print dialog is
// off, so the printer must be chosen through PrinterName.
std::unique_ptr<Report> NovoRelatorio(const QString &nome) {
  auto r = std::make_unique<Report>(nome);
  r->PageWidthMm = LarguraPapelMm;
  r->ContinuousPage = true;
  r->MarginLeftMm = r->MarginRightMm = 3;
  r->MarginTopMm = r->MarginBottomMm = 2;
  r->Print.ShowPrintDialog = false;
  r->Print.ShowProgress = false;
  r->Print.JobTitle = nome;
  return r;
}

// A detail band per item: `preencher` lays one item's controls out; each record sets the texts of the
// band's controls from the same layout made for its item.
void Detalhe(Report &r, std::shared_ptr<const std::vector<TItemRelatorio>> itens,
             const std::function<void(Pilha &, const TItemRelatorio &)> &preencher) {
  // One record per item; an empty list makes no records.
  r.RecordCount = int(itens->size());
  // The record number is shared by the two callbacks below. Both run after this function has
  // returned, so it is held by a shared pointer and not as a local.
  auto atual = std::make_shared<int>(0);
  r.OnRecord = [atual](int registro) { *atual = registro; };
  ReportBand &band = r.AddBand(BandKind::Detail, "Detalhe", 0);
  const double largura = r.ContentWidth();
  Pilha molde(band, largura);
  // An empty item is enough for the template, which fixes the number, order, positions and height
  // of the controls for all records.
  preencher(molde, TItemRelatorio{});
  // Everything needed later is captured by value; `molde` and the reference to `preencher` do not
  // outlast this call.
  band.BeforePrint = [itens, atual, preencher, largura](ReportBand &b, const ReportState &) {
    // A record number outside the list answers false before any item is touched.
    if (*atual < 0 || *atual >= int(itens->size())) return false;
    ReportBand rascunho(BandKind::Detail, "Rascunho", 0);
    Pilha p(rascunho, largura);
    preencher(p, (*itens)[*atual]);
    // Controls are paired by index, so `preencher` must add the same ones in the same order for
    // every item. A line added only for some items would shift the texts after it into the wrong
    // places.
    for (size_t i = 0; i < b.Controls().size() && i < rascunho.Controls().size(); ++i) {
      auto *destino = dynamic_cast<ReportText *>(b.Controls()[i].get());
      auto *origem = dynamic_cast<ReportText *>(rascunho.Controls()[i].get());
      // Only the text is carried over. A font or height that depended on the item would be lost
      // with the scratch band.
      if (destino && origem) destino->Text = origem->Text;
    }
    return true;
  };
}

// The time is that of laying out the report, not the time stored with the sale.
QString Agora() { return QDateTime::currentDateTime().toString("dd/MM/yyyy hh:mm:ss"); }

// The printer name is set before the output service reads the print settings. Errors are not
// caught here and reach the caller.
void Imprimir(Report &r, const QString &impressora) {
  r.Print.PrinterName = impressora.trimmed();
  ReportDocument doc = ReportDocument::Build(r);
  ReportOutputService::Current().Print(doc, r.Print);
}

void Rodape(Pilha &p) {
  auto &marca = p.Texto("Brivo", 6, false, Qt::AlignRight);
  // Texto returns the label it placed, so a style its parameters do not offer can be set
  // afterwards.
  marca.Font.setItalic(true);
}

}  // namespace

// ---------------- TFrmImp ----------------

TFrmImp::TFrmImp(TDM1 &dm) : dados_(LerDados(dm)) {}
// Defined here because the header only declares TDadosRelatorio, and unique_ptr needs the complete
// type to delete it. The same holds for the destructors of the other two forms.
TFrmImp::~TFrmImp() = default;

// Payment lines and paid and change amounts come from the public fields, the rest from the data
// copied at construction.
std::unique_ptr<Report> TFrmImp::CriarRlVenda() const {
  const TDadosRelatorio &d = *dados_;
  auto r = NovoRelatorio("rlVenda");
  const double w = r->ContentWidth();
  {
    Pilha p(r->AddBand(BandKind::Title, "Cabecalho", 0), w);
    auto &titulo = p.Texto(d.Linha[1], 10, true, Qt::AlignHCenter);
    titulo.Font.setUnderline(true);
    p.Texto(d.Linha[2], 8, false, Qt::AlignHCenter);
    p.Texto("Data: " + Agora());
    p.Texto("Atendente: " + d.Vendedor);
    p.Texto("Cliente: " + d.Cliente);
    // The four columns take 40, 15, 20 and 25 percent, the full width together. The detail band
    // repeats these shares, so a change here must be made there too.
    p.Em("Descrição:", 0, w * 0.4, 8, true);
    p.Em("Qtd.", w * 0.4, w * 0.15, 8, true, Qt::AlignRight);
    p.Em("Unit.", w * 0.55, w * 0.2, 8, true, Qt::AlignRight);
    p.Em("Total", w * 0.75, w * 0.25, 8, true, Qt::AlignRight, true);
  }
  Detalhe(*r, std::make_shared<const std::vector<TItemRelatorio>>(d.Itens), [](Pilha &p, const TItemRelatorio &i) {
    const double w = p.Largura();
    // The description gets a full line of its own and the numbers go on the next one, under their
    // headings.
    p.Texto(i.Descricao);
    p.Em(i.Quant, w * 0.4, w * 0.15, 8, false, Qt::AlignRight);
    p.Em(i.ValorUnit, w * 0.55, w * 0.2, 8, false, Qt::AlignRight);
    p.Em(i.ValorTotal, w * 0.75, w * 0.25, 8, false, Qt::AlignRight, true);
  });
  {
    Pilha p(r->AddBand(BandKind::Summary, "Resumo", 0), w);
    p.Texto("Formas de pgto.:", 8, true);
    // One line of paper or more per payment, as Memo measures the wrapped text and moves the total
    // below it.
    p.Memo(RLMemo1);
    p.Texto("Valor Total: " + d.TotalGeral, 9, true);
    if (ComPagoETroco) {
      p.Texto("Pago: " + VlPago);
      p.Texto("Troco: " + VlTroco);
    }
    p.Texto("Comanda: " + d.Codigo);
    Rodape(p);
  }
  return r;
}

// The address block is that of the customer record current when the form was created. Empty fields
// still take their line, so the header keeps the same height.
std::unique_ptr<Report> TFrmImp::CriarRL2() const {
  const TDadosRelatorio &d = *dados_;
  auto r = NovoRelatorio("RL2");
  const double w = r->ContentWidth();
  {
    Pilha p(r->AddBand(BandKind::Title, "Cabecalho", 0), w);
    p.Texto(d.Linha[1], 10, true, Qt::AlignHCenter);
    p.Texto(d.Linha[2], 8, false, Qt::AlignHCenter);
    p.Texto("ENTREGA", 14, true, Qt::AlignHCenter);
    p.Texto("Data: " + Agora());
    p.Texto("Atendente: " + d.Vendedor);
    p.Texto("Cliente: " + d.Cliente);
    p.Texto("Endereço: " + d.Endereco);
    p.Texto("Bairro: " + d.Bairro);
    p.Texto("Cidade: " + d.Cidade);
    p.Texto("Fone: " + d.Fone1);
    p.Texto("Celular: " + d.Celular);
    p.Texto("Obs.: " + d.ObsCliente);
    p.Texto("Ponto ref.: " + d.PontoReferencia);
    p.Em("Descrição:", 0, w * 0.4, 8, true);
    p.Em("Qtd.", w * 0.4, w * 0.15, 8, true, Qt::AlignRight);
    p.Em("Unit.", w * 0.55, w * 0.2, 8, true, Qt::AlignRight);
    p.Em("Total", w * 0.75, w * 0.25, 8, true, Qt::AlignRight, true);
  }
  Detalhe(*r, std::make_shared<const std::vector<TItemRelatorio>>(d.Itens), [](Pilha &p, const TItemRelatorio &i) {
    const double w = p.Largura();
    // Here the description shares its line with the numbers and has only 40 percent of the width,
    // so an item takes one line instead of two.
    p.Em(i.Descricao, 0, w * 0.4);
    p.Em(i.Quant, w * 0.4, w * 0.15, 8, false, Qt::AlignRight);
    p.Em(i.ValorUnit, w * 0.55, w * 0.2, 8, false, Qt::AlignRight);
    p.Em(i.ValorTotal, w * 0.75, w * 0.25, 8, false, Qt::AlignRight, true);
  });
  {
    Pilha p(r->AddBand(BandKind::Summary, "Resumo", 0), w);
    p.Texto("Valor Total: " + d.TotalGeral, 9, true);
    p.Texto("Comanda: " + d.Codigo);
    Rodape(p);
  }
  return r;
}

// Static, as it needs no sale data, only today's date.
std::unique_ptr<Report> TFrmImp::CriarRLGaveta() {
  auto r = NovoRelatorio("RLGaveta");
  Pilha p(r->AddBand(BandKind::Title, "Gaveta", 0), r->ContentWidth());
  p.Texto("Abertura de gaveta", 11, true, Qt::AlignHCenter);
  p.Texto("Data: " + QDate::currentDate().toString("dd/MM/yyyy"));
  // Blank room to sign above the rule.
  p.Avancar(40);
  p.Regua();
  p.Texto("Assinatura", 8, false, Qt::AlignHCenter);
  return r;
}

// The temporary report lives until the end of the whole statement, so it outlasts the printing.
void TFrmImp::ImprimirRlVenda() { Imprimir(*CriarRlVenda(), Impressora); }
void TFrmImp::ImprimirRL2() { Imprimir(*CriarRL2(), Impressora); }

// Unlike the other print methods, this one catches errors and shows them, so callers go on after a
// failed print.
void TFrmImp::RLGaveta(const QString &impressora) {
  try {
    Imprimir(*CriarRLGaveta(), impressora);
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

// ---------------- TFrmImp2 ----------------

TFrmImp2::TFrmImp2(TDM1 &dm) : dados_(LerDados(dm)) {}
TFrmImp2::~TFrmImp2() = default;

namespace {
// Shared top of the sale order and the exchange note; only the title differs. It leaves the
// position on a fresh line, ready for the column headings.
void CabecalhoPedido(Pilha &p, const TDadosRelatorio &d, const QString &titulo) {
  p.Imagem(d.Foto);
  // The first line is bold at 10 points, the next three plain at 8. Blank ones keep their height.
  for (int i = 1; i <= 4; ++i) p.Texto(d.Linha[i], i == 1 ? 10 : 8, i == 1, Qt::AlignHCenter);
  p.Regua();
  p.Texto("Data: " + Agora());
  p.Texto("Pedido: " + d.Codigo);
  p.Texto(titulo, 11, true, Qt::AlignHCenter);
  p.Texto("Cliente: " + d.Cliente);
}
}  // namespace

// Prices and the discount come from the copied data, already formatted; there are no fields to set
// for them as in TFrmImp.
std::unique_ptr<Report> TFrmImp2::CriarRlVenda() const {
  const TDadosRelatorio &d = *dados_;
  auto r = NovoRelatorio("rlVenda");
  const double w = r->ContentWidth();
  {
    Pilha p(r->AddBand(BandKind::Title, "Cabecalho", 0), w);
    CabecalhoPedido(p, d, "PEDIDO DE VENDA");
    p.Em("Descrição:", 0, w * 0.4, 8, true);
    p.Em("Qtd.", w * 0.4, w * 0.15, 8, true, Qt::AlignRight);
    p.Em("Unit.", w * 0.55, w * 0.2, 8, true, Qt::AlignRight);
    p.Em("Total", w * 0.75, w * 0.25, 8, true, Qt::AlignRight, true);
  }
  Detalhe(*r, std::make_shared<const std::vector<TItemRelatorio>>(d.Itens), [](Pilha &p, const TItemRelatorio &i) {
    const double w = p.Largura();
    p.Em(i.Descricao, 0, w * 0.4);
    p.Em(i.Quant, w * 0.4, w * 0.15, 8, false, Qt::AlignRight);
    p.Em(i.ValorUnit, w * 0.55, w * 0.2, 8, false, Qt::AlignRight);
    p.Em(i.ValorTotal, w * 0.75, w * 0.25, 8, false, Qt::AlignRight, true);
  });
  {
    Pilha p(r->AddBand(BandKind::Summary, "Resumo", 0), w);
    p.Texto("Desconto: " + d.DescontoReal);
    p.Texto("Valor Total: " + d.TotalGeral, 9, true);
    p.Texto("Forma Pgto.: " + d.FormaPGTO);
    p.Texto("Obs.: " + d.Observacao);
    // Without a sale code the barcode is left out along with its space.
    if (!d.Codigo.isEmpty()) p.Codigo(d.Codigo);
    Rodape(p);
  }
  return r;
}

// Carries no prices, so two columns share the width, 75 percent for the description and 25 for the
// quantity.
std::unique_ptr<Report> TFrmImp2::CriarRL2() const {
  const TDadosRelatorio &d = *dados_;
  auto r = NovoRelatorio("RL2");
  const double w = r->ContentWidth();
  {
    Pilha p(r->AddBand(BandKind::Title, "Cabecalho", 0), w);
    CabecalhoPedido(p, d, "Romaneio de troca");
    p.Em("Descrição:", 0, w * 0.75, 8, true);
    p.Em("Qtd.", w * 0.75, w * 0.25, 8, true, Qt::AlignRight, true);
  }
  Detalhe(*r, std::make_shared<const std::vector<TItemRelatorio>>(d.Itens), [](Pilha &p, const TItemRelatorio &i) {
    const double w = p.Largura();
    // Sits on its own small line above the description, so an item is 11.9 plus 13.6 high, even
    // when this text is empty.
    p.Texto(i.SitTribut, 7);
    p.Em(i.Descricao, 0, w * 0.75);
    p.Em(i.Quant, w * 0.75, w * 0.25, 8, false, Qt::AlignRight, true);
  });
  {
    Pilha p(r->AddBand(BandKind::Summary, "Resumo", 0), w);
    // A memo and not a label, so a long note that wraps pushes the barcode down instead of running
    // into it.
    p.Memo({"Obs.: " + d.Observacao});
    if (!d.Codigo.isEmpty()) p.Codigo(d.Codigo);
    Rodape(p);
  }
  return r;
}

void TFrmImp2::ImprimirRlVenda() { Imprimir(*CriarRlVenda(), Impressora); }

void TFrmImp2::PreviewRL2() {
  auto r = CriarRL2();
  // The document is built in full before the preview opens. `r` is kept in a variable because its
  // print settings are passed on as well.
  ReportDocument doc = ReportDocument::Build(*r);
  ReportPdfFilter pdf;
  pdf.Title = "Romaneio de troca";
  ReportOutputService::Current().Preview(doc, r->Print, pdf);
}

// ---------------- TFrmImp3 ----------------

TFrmImp3::TFrmImp3(TDM1 &dm, const QString &senha) : dados_(LerDados(dm)) { dados_->Senha = senha; }
TFrmImp3::~TFrmImp3() = default;

// The quantity comes first here, and no unit or line prices are printed, only the sale's total at
// the end.
std::unique_ptr<Report> TFrmImp3::CriarRlVenda() const {
  const TDadosRelatorio &d = *dados_;
  auto r = NovoRelatorio("rlVenda");
  const double w = r->ContentWidth();
  {
    Pilha p(r->AddBand(BandKind::Title, "Cabecalho", 0), w);
    p.Texto("P R O D U Ç Ã O", 11, true, Qt::AlignHCenter);
    p.Em("Senha:", 0, w * 0.3, 10, true);
    // The larger label closes the row, so the line moves by 27.2, its own height, and not by the
    // 17 of the caption beside it.
    p.Em(d.Senha, w * 0.3, w * 0.7, 16, true, Qt::AlignLeft, true);
    p.Texto("Data: " + Agora());
    p.Texto("Atendente: " + d.Vendedor);
    p.Texto("Cliente: " + d.Cliente);
    p.Em("Qtd.", 0, w * 0.2, 8, true);
    p.Em("Descrição:", w * 0.2, w * 0.8, 8, true, Qt::AlignLeft, true);
  }
  Detalhe(*r, std::make_shared<const std::vector<TItemRelatorio>>(d.Itens), [](Pilha &p, const TItemRelatorio &i) {
    const double w = p.Largura();
    p.Em(i.Quant, 0, w * 0.2);
    p.Em(i.Descricao, w * 0.2, w * 0.8, 8, false, Qt::AlignLeft, true);
    // Printed for each item even with no text after the caption, since Detalhe needs the same
    // controls in every record.
    p.Em("Obs.: " + i.ClassFiscal, w * 0.2, w * 0.8, 7, false, Qt::AlignLeft, true);
  });
  {
    Pilha p(r->AddBand(BandKind::Summary, "Resumo", 0), w);
    p.Texto("Valor Total: " + d.TotalGeral, 9, true);
    p.Texto("Comanda: " + d.Codigo);
    Rodape(p);
  }
  return r;
}

void TFrmImp3::ImprimirRlVenda() { Imprimir(*CriarRlVenda(), Impressora); }
