// The sale in progress, remembered and put back around the windows that borrow the sale screen's datasets.
#include "app/venda_em_curso.h"

#include <QLabel>
#include <exception>
#include <utility>

#include "app/frm_menu.h"
#include "data/dm1.h"
#include "platform/gui/dialog_service.h"

namespace {
bool Editando(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

// What a destructor that puts data back does with a failure: it is shown, nothing leaves.
template <typename F>
void SemLancar(F &&devolver) {
  try {
    devolver();
  } catch (const std::exception &e) {
    try {
      ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
      // The dialog service itself failed: nothing more to show.
    }
  } catch (...) {
    // Nothing leaves a destructor.
  }
}
}  // namespace

TPosicaoGuardada::TPosicaoGuardada(TADOQuery &dados, QString chave) : dados_(dados), chave_(std::move(chave)) {
  ativa_ = dados.Active();
  if (!ativa_) return;
  sql_ = dados.SQL();
  for (int i = 0; i < dados.ParamCount(); ++i) parametros_ << dados.Parameters(i).Value();
  if (!dados.IsEmpty() && dados.RecNo() > 0) valor_ = dados.FieldByName(chave_).Value();
}

TPosicaoGuardada::~TPosicaoGuardada() {
  SemLancar([this] { Devolver(); });
}

void TPosicaoGuardada::Devolver() {
  if (devolvida_) return;
  devolvida_ = true;
  if (dados_.Active() && Editando(dados_)) return;
  if (!ativa_) {
    dados_.Close();
    return;
  }
  // Read again: what the window changed on the row is what the screen reads now.
  TDM1::Reopen(dados_, sql_, parametros_);
  if (!valor_.isNull()) dados_.Locate(chave_, valor_);
}

TVendaEmCurso::TVendaEmCurso(TFrmMenu &menu)
    : menu_(menu),
      cliente_(menu.DM().CadCliFornec, "ID"),
      produto_(menu.DM().CadProd, "Indice"),
      lotes_(menu.DM().TabLotes, "ID") {
  TADOQuery &venda = menu.DM().Venda;
  ativa_ = venda.Active();
  sql_ = venda.SQL();
  for (int i = 0; i < venda.ParamCount(); ++i) parametros_ << venda.Parameters(i).Value();
  codigo_ = menu.CodigoVendaAtual();
  editando_ = ativa_ && Editando(venda);
  TADOQuery &itens = menu.DM().VendaDados;
  if (itens.Active() && !itens.IsEmpty() && itens.RecNo() > 0 && !Editando(itens))
    item_ = itens.FieldByName("CodigoItem").AsInteger();
}

TVendaEmCurso::~TVendaEmCurso() {
  SemLancar([this] { Devolver(); });
}

void TVendaEmCurso::Devolver() {
  if (devolvida_) return;
  devolvida_ = true;
  TDM1 &dm = menu_.DM();
  TADOQuery &venda = dm.Venda;
  // What was typed into the window's row is kept; a row that cannot be stored is not left half-edited, and
  // its error is raised once the sale is back.
  std::exception_ptr erro;
  if (venda.Active() && Editando(venda)) {
    try {
      venda.Post();
    } catch (...) {
      erro = std::current_exception();
      venda.Cancel();
    }
  }
  if (!ativa_) {
    dm.AbrirVendaVazia();  // no sale, as before, and none of the window's
  } else {
    // The sale screen's own query, on the sale it stood on; a query that no longer holds it (a new sale is
    // appended to an empty one) gives way to the sale alone.
    TDM1::Reopen(venda, sql_, parametros_);
    if (codigo_ != 0 && !venda.Locate("Codigo", codigo_))
      TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo_});
  }
  menu_.SQL();
  if (item_ != 0 && dm.VendaDados.Locate("CodigoItem", item_)) menu_.MostrarItens();
  cliente_.Devolver();
  produto_.Devolver();
  lotes_.Devolver();
  if (editando_ && venda.Active() && !venda.IsEmpty()) venda.Edit();
  // The window may have issued, cancelled or paid the sale: the next code reads its status again.
  if (menu_.LBVerifica) menu_.LBVerifica->setText("0");
  if (erro) std::rethrow_exception(erro);
}
