// Touch product entry over the data module's item rows.
#include "orders/touch_entry.h"

#include <QDate>
#include <QTime>
#include <optional>

#include "data/dm1.h"
#include "data/sale_total.h"
#include "orders/order_screen.h"
#include "platform/db/dataset.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/text_format.h"
#include "till/till_shift.h"

namespace {

// Turns a product touched on the sale screen into an item of the current sale. The differences
// between the touch controls live in one table of TMembroTouch rows, and EntrarProduto follows the
// row it is given for the till test, quantity dialog, grouping and price rule. Prices go from the
// product record through LerPrecos into PrecoDaRegra, which chooses one for a new row. The tests
// and the dialog come first, and the item is then written inside the callback of
// GravarVendaAguardandoPagamento. Totals and the add-on offer follow only after a successful
// write.
Currency Campo(TADOQuery &ds, const char *nome) { return ds.FieldByName(nome).AsCurrency(); }

QDate LerData(const QString &texto) {
  DateTime d = StrToDateTimeBR(texto.trimmed().toStdString());
  return QDate(d.Year, d.Month, d.Day);
}

QTime LerHora(const QString &texto) {
  // A fixed date is put in front so that the date-time parser can read a bare time; only the time
  // is used. Text that does not parse raises an exception.
  std::optional<DateTime> t = ParseDateTimeBR("30/12/1899 " + texto.trimmed().toStdString());
  if (!t) throw Exception("'" + texto.toStdString() + "' não é uma hora válida");
  return QTime(t->Hour, t->Minute, t->Second);
}

bool TesteDoCaixa(TTelaPedidos &tela, TTesteTouch teste) {
  switch (teste) {
    case TTesteTouch::Turno:
      // Returned directly because CaixaAberto gives its own notice; the other tests break out to
      // the message below.
      return tela.CaixaAberto();
    case TTesteTouch::SemFechamento:
      if (!FlagExists("Fechamento.txt")) return true;
      break;
    case TTesteTouch::MarcadoresDoDia: {
      const QDate hoje = QDate::currentDate();
      const QString login = tela.Operador();
      // The day counts as open when this operator has today's opening marker and no closing marker
      // for today.
      if (!FlagExists(MarcadorFechamentoDoDia(hoje, login).toStdString()) &&
          FlagExists(MarcadorAberturaDoDia(hoje, login).toStdString()))
        return true;
      break;
    }
  }
  ShowMessage("Caixa não aberto");
  return false;
}

// Ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
Currency Inteiro(Currency q) { return q.Round(0, RoundingMode::RoundHalfEven); }

}  // namespace

TPrecosProduto LerPrecos(TADOQuery &produto) {
  TPrecosProduto p;
  p.Varejo = Campo(produto, "PrecoVendaVarR");
  p.Promocao = Campo(produto, "PrecoPromo");
  p.PrecoQtd = Campo(produto, "PrecoVendaR");
  p.QtdPromo = Campo(produto, "QtdPromo");
  // Trimmed so that a date made only of blanks reads as no promotion.
  p.DataFimPromo = produto.FieldByName("DataFimPromo").AsString().trimmed();
  p.HoraInicio = produto.FieldByName("HoraInicio").AsString();
  p.HoraFim = produto.FieldByName("HoraFim").AsString();
  return p;
}

// Tells only that a promotion is filled in, not that it is running now; PrecoPromocional checks
// the date and hours.
bool PromocaoDefinida(const TPrecosProduto &p) { return !p.DataFimPromo.isEmpty() && p.Promocao > Currency(); }

Currency PrecoPromocional(const TPrecosProduto &p, const QDateTime &agora) {
  if (!PromocaoDefinida(p)) return p.Varejo;
  if (agora.date() > LerData(p.DataFimPromo)) return p.Varejo;
  // Reached up to and including the last day, so the hours are parsed only while the date still
  // allows the promotion. Both ends count: with 18:00:00 to 22:00:00, 22:00:00 gets the promotion
  // and 22:00:01 does not.
  const QTime inicio = LerHora(p.HoraInicio), fim = LerHora(p.HoraFim);
  // Milliseconds are dropped, otherwise 22:00:00.500 would fall after an end of 22:00:00.
  const QTime hora = QTime(agora.time().hour(), agora.time().minute(), agora.time().second());
  if (hora >= inicio && hora <= fim) return p.Promocao;
  return p.Varejo;
}

// A QtdPromo of zero or less turns the quantity price off. With QtdPromo 10, a quantity of 10 gets
// PrecoQtd and 9.5 gets the retail price.
Currency PrecoPorQuantidade(const TPrecosProduto &p, Currency quantidade) {
  if (p.QtdPromo <= Currency()) return p.Varejo;
  return quantidade >= p.QtdPromo ? p.PrecoQtd : p.Varejo;
}

Currency ArredondarPreco(Currency preco, int casas) { return preco.Round(casas, RoundingMode::RoundHalfEven); }

Currency PrecoDaRegra(TPrecoTouch regra, const TPrecosProduto &p, Currency quantidade, int casas,
                      const QDateTime &agora) {
  switch (regra) {
    case TPrecoTouch::Promocao:
      return PrecoPromocional(p, agora);
    case TPrecoTouch::PromocaoArredondada:
      return ArredondarPreco(PrecoPromocional(p, agora), casas);
    case TPrecoTouch::Varejo:
      return p.Varejo;
    case TPrecoTouch::PromocaoOuQuantidade:
      // A promotion that is filled in shuts out the quantity price, even outside its date or
      // hours, when PrecoPromocional gives the retail price.
      if (!PromocaoDefinida(p)) return PrecoPorQuantidade(p, quantidade);
      return PrecoPromocional(p, agora);
    case TPrecoTouch::Foto:
      if (PromocaoDefinida(p)) return ArredondarPreco(PrecoPromocional(p, agora), casas);
      if (p.QtdPromo <= Currency()) return ArredondarPreco(p.Varejo, casas);
      // This rule compares QtdPromo with one unit and does not read quantidade: a QtdPromo of 1
      // gives PrecoQtd, while 6 gives the retail price.
      if (p.QtdPromo <= Currency::FromInt(1)) return p.PrecoQtd;
      return p.Varejo;
  }
  return p.Varejo;
}

const std::vector<TMembroTouch> &MembrosTouch() {
  // Built once, on the first call, and constant afterwards, so the pointers MembroTouch hands out
  // stay valid. The initialisers are positional and must follow the field order of TMembroTouch.
  static const std::vector<TMembroTouch> membros = [] {
    using P = TPrecoTouch;
    std::vector<TMembroTouch> m = {
        {"DBCtrlGrid3Click", TListaTouch::Tiles, TTesteTouch::Turno, true, P::Promocao, P::Promocao,
         TAgrupamento::Soma, true, false},
        {"Image2Click", TListaTouch::Pad, TTesteTouch::Turno, true, P::Promocao, P::Promocao, TAgrupamento::Soma,
         false, false},
        {"cxDBVerticalGrid1Click", TListaTouch::Pad, TTesteTouch::SemFechamento, true, P::Promocao,
         P::PromocaoOuQuantidade, TAgrupamento::SomaComPrecoQtd, true, false},
    };
    // Panels 19 to 30 use the rounded promotion price with and without grouping, and 33 to 45 the
    // retail price in both cases. Panels 31 and 32 each mix the two, so they have rows of their
    // own.
    for (int n = 19; n <= 30; ++n)
      m.push_back({QString("Panel%1Click").arg(n), TListaTouch::Pad, TTesteTouch::Turno, true,
                   P::PromocaoArredondada, P::PromocaoArredondada, TAgrupamento::Soma, false, true});
    m.push_back({"Panel31Click", TListaTouch::Pad, TTesteTouch::Turno, true, P::Varejo, P::PromocaoArredondada,
                 TAgrupamento::Soma, false, true});
    m.push_back({"Panel32Click", TListaTouch::Pad, TTesteTouch::Turno, true, P::PromocaoArredondada, P::Varejo,
                 TAgrupamento::Soma, false, true});
    for (int n = 33; n <= 45; ++n)
      m.push_back({QString("Panel%1Click").arg(n), TListaTouch::Pad, TTesteTouch::Turno, true, P::Varejo, P::Varejo,
                   TAgrupamento::Soma, false, true});
    m.push_back({"DBImage1Click", TListaTouch::Pad, TTesteTouch::MarcadoresDoDia, false, P::Foto, P::Foto,
                 TAgrupamento::Nenhum, false, true});
    return m;
  }();
  return membros;
}

// The name must match exactly, case included. An unknown name gives a null pointer, which has to
// be tested before EntrarProduto takes the row by reference.
const TMembroTouch *MembroTouch(const QString &nome) {
  for (const TMembroTouch &m : MembrosTouch())
    if (m.Nome == nome) return &m;
  return nullptr;
}

bool EntrarProduto(TTelaPedidos &tela, const TMembroTouch &membro, TADOQuery &produto, const QDateTime &agora) {
  if (!TesteDoCaixa(tela, membro.Teste)) return false;
  // The day markers are looked up by operator name, and the member that uses them goes on without
  // the login test.
  if (membro.Teste != TTesteTouch::MarcadoresDoDia && !TesteDeLogin(tela)) return false;
  if (!produto.Active() || produto.IsEmpty()) return false;  // no product record: nothing to add
  if (!tela.VendaAceitaItens()) return false;

  Currency quantidade = Currency::FromInt(1);
  if (membro.Dialogo) {
    const QString texto = tela.PedirQuantidade(false).trimmed();
    std::optional<double> v = ParseFloatBR(texto.toStdString());
    // A cancelled dialog answers "0", so it ends here with no item and no error.
    if (v && *v == 0) return false;
    // Anything else that is not a number raises the conversion error.
    quantidade = Currency::FromDouble(StrToFloatBR(texto.toStdString()), RoundingMode::RoundHalfEven);
  }

  TDM1 &dm = tela.Dados();
  TADOQuery &itens = dm.VendaDados;
  const int codigoVenda = dm.Venda.FieldByName("Codigo").AsInteger();
  if (!itens.Active()) dm.AbrirItensDaVenda(codigoVenda);
  // A pending item edit is posted before Locate or Append moves off its row.
  if (EmEdicao(itens)) itens.Post();
  const QString indice = produto.FieldByName("Indice").AsString();
  const TPrecosProduto precos = LerPrecos(produto);
  const int casas = tela.CasasDoPreco();
  // Grouping needs both the sale option and a member that allows it.
  const bool agrupar = tela.Agrupar() && membro.Agrupa != TAgrupamento::Nenhum;
  const bool inteiros = membro.Inteiros && tela.SoInteiros();

  bool agrupado = false;
  bool gravado = false;
  // The quantity dialog may have stood open while another till received the sale: the item is written only
  // while the sale still awaits its payment.
  auto gravar = [&] {
    // An existing row of the product takes the quantity. agrupado is set here for the add-on
    // decision after the write.
    if (agrupar && itens.Locate("CodigoProduto", indice)) {
      agrupado = true;
      itens.Edit();
      // Rounding applies to the sum: 2 in the row plus 1.4 gives 3.4, stored as 3 when whole
      // numbers are required.
      Currency quant = Campo(itens, "Quant") + quantidade;
      if (inteiros) quant = Inteiro(quant);
      itens.FieldByName("Quant").SetAsCurrency(quant);
      // The threshold is tested on the summed quantity: 4 in the row plus 2 now reaches a QtdPromo
      // of 6. Below it the row keeps the unit price it had.
      if (membro.Agrupa == TAgrupamento::SomaComPrecoQtd && precos.QtdPromo > Currency() && quant >= precos.QtdPromo)
        itens.FieldByName("ValorUnit").SetAsCurrency(precos.PrecoQtd);
    } else {
      // The price rule receives the quantity as entered; whole-number rounding is applied only to
      // the stored Quant.
      const Currency unitario =
          PrecoDaRegra(agrupar ? membro.ComAgrupar : membro.SemAgrupar, precos, quantidade, casas, agora);
      itens.Append();
      itens.FieldByName("CodigoVenda").SetAsInteger(codigoVenda);
      itens.FieldByName("CodigoProduto").SetAsString(indice);
      itens.FieldByName("Descricao").SetAsString(produto.FieldByName("Descricao").AsString());
      itens.FieldByName("ValorUnit").SetAsCurrency(unitario);
      itens.FieldByName("Local").SetAsString(produto.FieldByName("Endereco").AsString().left(2));
      itens.FieldByName("Quant").SetAsCurrency(inteiros ? Inteiro(quantidade) : quantidade);
      if (membro.GravaData) itens.FieldByName("Data").SetAsDateTime(agora);
    }
    // The total in the cents its NFC-e declares, a weighed quantity's too: every reader counts the same.
    const Currency total = Campo(itens, "ValorUnit").Mul(Campo(itens, "Quant"), RoundingMode::RoundHalfEven);
    itens.FieldByName("ValorTotal").SetAsCurrency(CentavosDoItem(total));
    itens.Post();
  };
  try {
    gravado = tela.GravarVendaAguardandoPagamento(codigoVenda, gravar);
  } catch (...) {
    // A row left in edit would be posted by the next entry, so it is dropped before the exception
    // goes on.
    if (EmEdicao(itens)) itens.Cancel();
    throw;
  }
  if (!gravado) return false;

  tela.Calcular();
  // Puts CadProd on the product just entered, which OferecerAdicionais relies on. Whatever was
  // needed from produto has been read by now, which matters if it is this same dataset.
  TDM1::Reopen(dm.CadProd,
               "Select * from Cad_prod where (TipoProduto is null or TipoProduto <> :PAR1) and Indice =:PAR2",
               {QStringLiteral("Matéria"), indice.toInt()});
  // Adding to an existing row does not bring up the add-on offer again.
  if (!agrupado) tela.OferecerAdicionais();
  return true;
}
