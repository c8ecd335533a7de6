// The touch page's lists and their refills; every name travels as a parameter.
#include "orders/touch_lists.h"

#include "data/dm1.h"
#include "orders/order_screen.h"
#include "platform/db/connection.h"
#include "platform/gui/dialog_service.h"

// Refills the touch page's datasets by reopening queries: the current row of the group or
// sub-group list supplies the filter, and the product lists are read again from it. Tiles live in
// CadProd3, whose two edge flags are reset by each refill; the pad lives in CadProd1, whose rows
// must be loaded before ProximaPagina can derive CadProd2 from them. Product queries share the
// raw-material filter, which tests null itself because SQL drops a null type from a plain <>
// comparison, and is parenthesised so it can follow "and".
QString SemMateria() { return QStringLiteral("(TipoProduto is null or TipoProduto <> 'Matéria')"); }

TListasTouch::TListasTouch(TADOConnection *tela, TADOConnection *dados)
    : Grupos2(tela, "Grupos2"),
      TabSubGrupos(tela, "TabSubGrupos"),
      CadProd1(dados, "CadProd1"),
      CadProd2(dados, "CadProd2"),
      CadProd3(dados, "CadProd3") {
  // Slot 1 of pads_ stays null because number 2 is Grupos2 itself; go through GrupoPad rather than
  // indexing the array.
  for (int n = 1; n <= 12; ++n)
    if (n != 2) pads_[n - 1] = std::make_unique<TADOQuery>(tela, QString("Grupos%1").arg(n));
}

// `n` must be 1 to 12: it is not checked, and 5, for example, reads slot 4.
TADOQuery &TListasTouch::GrupoPad(int n) { return n == 2 ? Grupos2 : *pads_[n - 1]; }

void TListasTouch::AbrirGrupos() { TDM1::Reopen(Grupos2, "Select * from Grupos"); }

void TListasTouch::SubGruposDoGrupoAtual() {
  // With the list closed or empty, 0 is used, so the strip is still reopened instead of keeping
  // the previous group's rows.
  const int id = Grupos2.Active() && !Grupos2.IsEmpty() ? Grupos2.FieldByName("ID").AsInteger() : 0;
  TDM1::Reopen(TabSubGrupos, "Select * from SubGrupo where IDGrupo =:PAR1", {id});
}

void TListasTouch::GrupoTocado(bool porIndice) {
  const QString grupo = Grupos2.Active() && !Grupos2.IsEmpty() ? Grupos2.FieldByName("Descricao").AsString() : QString();
  // Products are matched by the group's description, while the sub-group strip is matched by its
  // ID.
  TDM1::Reopen(CadProd3,
               "Select * from Cad_prod where Grupo =:PAR1 and " + SemMateria() + " order by " +
                   (porIndice ? QStringLiteral("Indice") : OrderByName("Descricao")),
               {grupo});
  tilesNoInicio_ = true;
  tilesNoFim_ = false;
  SubGruposDoGrupoAtual();
}

void TListasTouch::SubGrupoTocado() {
  const QString sub =
      TabSubGrupos.Active() && !TabSubGrupos.IsEmpty() ? TabSubGrupos.FieldByName("Descricao").AsString() : QString();
  TDM1::Reopen(CadProd3, "Select * from Cad_prod where SubGrupo =:PAR1 and " + SemMateria() + " order by " + OrderByName("Descricao"),
               {sub});
  tilesNoInicio_ = true;
  tilesNoFim_ = false;
}

void TListasTouch::SelecionarTodos() {
  TDM1::Reopen(CadProd3, "Select * from Cad_prod where " + SemMateria() + " order by " + OrderByName("Descricao"));
  tilesNoInicio_ = true;
  tilesNoFim_ = false;
}

void TListasTouch::DBCtrlGrid5Click(TTelaPedidos &tela) {
  if (!TesteDeLogin(tela)) return;
  GrupoTocado(true);
}

void TListasTouch::UpdateGrupoClick() {
  AbrirGrupos();
  // Runs after the reload, since the strip follows whichever group is then current.
  SubGruposDoGrupoAtual();
}

void TListasTouch::SpeedButton13Click(TTelaPedidos &tela) {
  if (!TesteDeLogin(tela) || !CadProd3.Active() || tilesNoInicio_) return;
  const int antes = CadProd3.RecNo();
  CadProd3.Prior();
  // An unchanged record number means the move had nowhere to go. The flag is therefore set by the
  // touch that fails to move, not by the one that reaches the first tile.
  tilesNoInicio_ = CadProd3.RecNo() == antes;
  tilesNoFim_ = false;
}

void TListasTouch::SpeedButton14Click(TTelaPedidos &tela) {
  if (!TesteDeLogin(tela) || !CadProd3.Active() || tilesNoFim_) return;
  const int antes = CadProd3.RecNo();
  CadProd3.Next();
  tilesNoFim_ = CadProd3.RecNo() == antes;
  tilesNoInicio_ = false;
}

void TListasTouch::Image12Click() {
  TADOQuery &primeiro = GrupoPad(1);
  // The first pad list alone decides for all twelve; Grupos2, being number 2, steps back with
  // them.
  if (!primeiro.Active() || primeiro.Bof() || primeiro.RecNo() <= 1) {
    Dialogs().MessageBox("VOCÊ ESTA NO INICIO DOS DADOS", {}, DialogFlags::Ok | DialogFlags::IconInformation);
    return;
  }
  for (int n = 1; n <= 12; ++n)
    if (GrupoPad(n).Active()) GrupoPad(n).Prior();
}

void TListasTouch::ProximaPagina(const QString &condicao, const QVariantList &inicio, const QString &ordem) {
  CadProd1.First();
  // Seven steps from the first row reach the eighth. With five products the loop stops at Eof and
  // Last settles on the fifth, so its Indice becomes the bound.
  for (int i = 0; i < 7 && !CadProd1.Eof(); ++i) CadProd1.Next();
  if (CadProd1.Eof() && !CadProd1.IsEmpty()) CadProd1.Last();
  const int ultimo = CadProd1.IsEmpty() ? 0 : CadProd1.FieldByName("Indice").AsInteger();
  QVariantList params = inicio;
  // The bound goes last, so the Indice placeholder in `condicao` must be its final parameter.
  params << ultimo;
  TDM1::Reopen(CadProd2, "Select * from Cad_prod where " + condicao + " and " + SemMateria() + " order by " +
                             (ordem.isEmpty() ? "QTDVendido, " + OrderByName("Descricao") + " desc" : ordem),
               params);
  // Brings the pad list back to its first row after the walk above.
  CadProd1.First();
}

void TListasTouch::VazioClick(int n) {
  auto carregar = [&] {
    TADOQuery &lista = GrupoPad(n);
    const QString grupo = lista.Active() && !lista.IsEmpty() ? lista.FieldByName("Descricao").AsString() : QString();
    // Thrown before either product list is reopened, so both keep their rows.
    if (!lista.Active()) throw std::runtime_error("lista de grupos fechada");
    TDM1::Reopen(CadProd1, "Select * from Cad_prod where Grupo =:PAR1 and " + SemMateria() + " order by Indice",
                 {grupo});
    ProximaPagina("Grupo =:PAR1 and Indice >:PAR2", {grupo});
  };
  // Button 3 lets errors reach the caller.
  if (n == 3) {
    carregar();
    return;
  }
  try {
    carregar();
  } catch (const std::exception &) {
    // The group buttons drop their errors.
  }
}

void TListasTouch::SpeedAtualizaClick() {
  TDM1::Reopen(CadProd1, "Select * from Cad_prod where " + SemMateria() + " order by Indice");
  SubGruposDoGrupoAtual();
  ProximaPagina("Indice >:PAR1", {});
}

void TListasTouch::SpeedButton45454Click() {
  TDM1::Reopen(CadProd1, "Select * from Cad_prod where " + SemMateria() + " order by Indice");
  // Ordering by Indice makes the second page continue the pad list's own sequence.
  ProximaPagina("Indice >:PAR1", {}, "Indice");
}

void TListasTouch::cxDBVerticalGrid6Click(TTelaPedidos &tela) {
  if (!TesteDeLogin(tela)) return;
  const QString sub =
      TabSubGrupos.Active() && !TabSubGrupos.IsEmpty() ? TabSubGrupos.FieldByName("Descricao").AsString() : QString();
  // The pad list is not refilled here: the rows it already holds set the bound for the sub-group's
  // page.
  if (!CadProd1.Active()) return;
  ProximaPagina("SubGrupo =:PAR1 and Indice >:PAR2", {sub});
}
