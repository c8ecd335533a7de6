// The PIX screen as the payment screen's hand-over and as the sale screen's "Configurar PIX".
#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <vector>

#include "app/frm_menu.h"
#include "app/modal.h"
#include "payment/pix/frm_pix.h"
#include "platform/gui/dialog_service.h"

namespace {

class TPixHandOver : public PixHandOver {
 public:
  explicit TPixHandOver(TFrmMenu &menu) : menu_(menu) {}
  void Cobrar(const PixVenda &venda) override {
    Limpar();
    // A window of the payment screen, so the modal payment screen neither blocks nor covers it.
    auto *tela = new TFrmPix(&menu_.DM(), &venda, venda.Janela);
    tela->setAttribute(Qt::WA_DeleteOnClose, false);
    tela->LiberarConfiguracao = [this] { return menu_.ConfiguracaoLiberada(); };
    telas_.push_back(tela);
    tela->show();
    tela->raise();
    tela->activateWindow();
    if (!tela->Iniciado()) return;
    tela->BitBtn4Click();
    try {
      tela->btFluxoPagarClick();
    } catch (const std::exception &e) {
      // The screen keeps showing VENDENDO; its log tells why.
      tela->EscreverLog(QString::fromUtf8(e.what()));
      ShowError(QString::fromUtf8(e.what()));
    }
  }
  bool CobrancaPendente(int codigo) const override {
    for (const auto &t : telas_)
      if (t && t->Venda().Codigo == codigo && t->AguardandoPagamento()) return true;
    return false;
  }

 private:
  // Screens done with their charge (hidden and no longer awaiting) are destroyed.
  void Limpar() {
    std::vector<QPointer<TFrmPix>> vivas;
    for (auto &t : telas_) {
      if (!t) continue;
      if (!t->isVisible() && !t->AguardandoPagamento() && !t->JanelaCliente()) {
        t->deleteLater();
        continue;
      }
      vivas.push_back(t);
    }
    telas_ = std::move(vivas);
  }
  TFrmMenu &menu_;
  std::vector<QPointer<TFrmPix>> telas_;
};

}  // namespace

void LigarPixAoMenu(TFrmMenu &menu) {
  static TPixHandOver *handOver = nullptr;
  delete handOver;
  handOver = new TPixHandOver(menu);
  SetPix(handOver);
  menu.AbrirConfigPix = [&menu] {
    // The "Configurar NFCE" check ran before the button got here.
    TFrmPix tela(&menu.DM());
    tela.LiberarConfiguracao = [] { return true; };
    tela.setWindowModality(Qt::ApplicationModal);
    tela.show();
    while (tela.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
}
