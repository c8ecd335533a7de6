// The login test shared by the touch operations.
#include "orders/order_screen.h"

#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"

// Guards touch operations that need a logged-in sale and tells callers when a dataset still holds
// an unposted row.
TTelaPedidos::~TTelaPedidos() = default;

bool TesteDeLogin(TTelaPedidos &tela) {
  const QString naoLogado = QStringLiteral("Não logado");
  if (tela.Operador() != naoLogado && tela.Filial() != naoLogado) return true;
  Dialogs().MessageBox("Esta venda não está ativa no processo. O sistema irá abrir uma nova venda para você.", {},
                       DialogFlags::Ok | DialogFlags::IconInformation);
  // The answer is still false after this, so the operation has to be started again on the new
  // sale.
  tela.NovaVenda();
  return false;
}

bool EmEdicao(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}
