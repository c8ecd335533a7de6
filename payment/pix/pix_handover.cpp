// The PIX screen as the payment screen's hand-over and as the sale screen's "Configurar PIX".
#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <vector>

#include "app/frm_menu.h"
#include "app/sale_state.h"
#include "data/cobranca_pix.h"
#include "data/dm1.h"
#include "app/modal.h"
#include "payment/pix/frm_pix.h"
#include "platform/db/connection.h"
#include "platform/db/currency_variant.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"

namespace {

QString Reais(const Currency &v) { return "R$ " + QString::fromStdString(v.FormatBR(2, true)); }

// "A cobrança PIX de R$ 5,50 da venda N".
QString ACobranca(const TCobrancaPixGravada &c) {
  return "A cobrança PIX de " + Reais(c.Valor) + " da venda " + QString::number(c.Venda);
}

class TPixHandOver : public PixHandOver {
 public:
  explicit TPixHandOver(TFrmMenu &menu) : menu_(menu) {}
  void Cobrar(const PixVenda &venda) override {
    Limpar();
    // One live charge per sale: a second question or key press shows the one there is.
    if (TFrmPix *viva = TelaDaCobranca(venda.Codigo)) {
      Mostrar(*viva, true);
      return;
    }
    if (CobrancaPixDaVenda(DB(), venda.Codigo)) {
      const TCobrancaConferida conferida = ConferirCobranca(venda);
      if (conferida != TCobrancaConferida::ccNenhuma) return;
    }
    // A window of the payment screen, so the modal payment screen neither blocks nor covers it.
    TFrmPix *tela = NovaTela(venda);
    tela->show();
    TFrmPix::Enquadrar(*tela, venda.Janela);
    tela->raise();
    tela->activateWindow();
    if (!tela->Iniciado()) return;
    try {
      tela->CobrarVenda();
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

  TCobrancaConferida ConferirCobranca(const PixVenda &venda) override {
    std::optional<TCobrancaPixGravada> gravada = CobrancaPixDaVenda(DB(), venda.Codigo);
    if (!gravada) return TCobrancaConferida::ccNenhuma;
    if (gravada->Paga) {
      PixPago(*gravada);
      return TCobrancaConferida::ccPaga;
    }
    // This till's window watches it still: it is shown, not asked twice.
    if (TFrmPix *viva = TelaDaCobranca(venda.Codigo); viva && viva->Fluxo().TxID == gravada->TxID.toStdString()) {
      // Shown again at the start, it finishes the sale through the payment window that opens now.
      if (venda.Pago) viva->EntregarA(venda);
      Mostrar(*viva, true);
      return TCobrancaConferida::ccAguardando;
    }
    PixVenda daCobranca = venda;
    daCobranca.Total = gravada->Valor;
    QPointer<TFrmPix> tela = NovaTela(daCobranca);
    QString motivo;
    const bool consultada = tela->Iniciado() ? tela->Retomar(*gravada, motivo) : false;
    if (!consultada) {
      if (motivo.isEmpty()) motivo = "o PIX não está configurado";
      Descartar(tela);
      ShowWarning(ACobranca(*gravada) + " não pôde ser consultada (" + motivo +
                  "). Ela será consultada novamente ao abrir o pagamento desta venda.");
      return TCobrancaConferida::ccInacessivel;
    }
    using C = TVUDiPIXStatusCobranca;
    const C situacao = tela->Fluxo().StatusCobranca;
    if (situacao == C::stcCONCLUIDA) {
      Descartar(tela);
      PixPago(*gravada);
      ShowInformation(ACobranca(*gravada) + " foi paga enquanto o caixa estava desligado.");
      return TCobrancaConferida::ccPaga;
    }
    if (situacao != C::stcATIVA) {
      Descartar(tela);
      return TCobrancaConferida::ccNenhuma;
    }
    if (Ask(ACobranca(*gravada) + " aguarda pagamento. Deseja mostrá-la novamente? (Não: a cobrança é cancelada)",
            DialogFlags::YesNo, DialogFlags::IconQuestion) == DialogResult::Yes) {
      Mostrar(*tela, false);
      return TCobrancaConferida::ccAguardando;
    }
    if (!tela->CancelarCobranca(motivo)) {
      Descartar(tela);
      ShowError(ACobranca(*gravada) + " não pôde ser cancelada (" + motivo +
                "). Ela será consultada novamente ao abrir o pagamento desta venda.");
      return TCobrancaConferida::ccInacessivel;
    }
    Descartar(tela);
    ShowInformation("Cobrança cancelada com sucesso");
    return TCobrancaConferida::ccNenhuma;
  }

  bool CancelarAntesDeOutraForma(const PixVenda &venda, bool &pixEscrito) override {
    pixEscrito = false;
    std::optional<TCobrancaPixGravada> gravada = CobrancaPixDaVenda(DB(), venda.Codigo);
    if (!gravada) return true;
    if (gravada->Paga) {
      // Paid: the sale is finished with it, in its PIX row whatever was typed there.
      pixEscrito = PixPago(*gravada);
      return true;
    }
    QPointer<TFrmPix> tela = TelaDaCobranca(venda.Codigo);
    const bool propria = tela && tela->Fluxo().TxID == gravada->TxID.toStdString();
    if (!propria) {
      PixVenda daCobranca = venda;
      daCobranca.Total = gravada->Valor;
      tela = NovaTela(daCobranca);
    }
    QString motivo;
    const bool consultada = tela->Iniciado() ? tela->Retomar(*gravada, motivo) : false;
    using C = TVUDiPIXStatusCobranca;
    const C situacao = tela->Fluxo().StatusCobranca;
    bool livre = false;
    if (!consultada) {
      if (motivo.isEmpty()) motivo = "o PIX não está configurado";
      ShowError(ACobranca(*gravada) + " não pôde ser consultada (" + motivo +
                "): a venda só pode ser paga de outra forma depois de cancelada a cobrança.");
    } else if (situacao == C::stcCONCLUIDA) {
      PixPago(*gravada);
      ShowInformation(ACobranca(*gravada) + " foi paga: o pagamento PIX está na venda.");
    } else if (situacao == C::stcATIVA && !tela->CancelarCobranca(motivo)) {
      ShowError(ACobranca(*gravada) + " não pôde ser cancelada (" + motivo +
                "): a venda só pode ser paga de outra forma depois de cancelada a cobrança.");
    } else {
      livre = true;
    }
    if (livre || !propria) Descartar(tela);
    return livre;
  }

  void EncerrarVenda(int codigo) override {
    for (auto &t : telas_)
      if (t && t->Venda().Codigo == codigo) t->EncerrarComAVenda();
  }

 private:
  TADOConnection &DB() { return menu_.DM().Database; }
  TFrmPix *NovaTela(const PixVenda &venda) {
    auto *tela = new TFrmPix(&menu_.DM(), &venda, venda.Janela);
    tela->setAttribute(Qt::WA_DeleteOnClose, false);
    tela->LiberarConfiguracao = [this] { return menu_.ConfiguracaoLiberada(); };
    telas_.push_back(tela);
    return tela;
  }
  // A window made only to ask the PSP, or done with its charge: hidden, gone once its calls are over.
  static void Descartar(QPointer<TFrmPix> &tela) {
    if (!tela) return;
    tela->EncerrarComAVenda();
    tela->deleteLater();
  }
  // This till's window of the sale whose charge is live.
  TFrmPix *TelaDaCobranca(int codigo) const {
    for (const auto &t : telas_)
      if (t && t->Venda().Codigo == codigo && t->AguardandoPagamento()) return t;
    return nullptr;
  }
  // The live charge in front again, with its QR: the customer's window made anew when it was closed.
  static void Mostrar(TFrmPix &tela, bool jaMostrada) {
    tela.show();
    TFrmPix::Enquadrar(tela, tela.parentWidget());
    tela.raise();
    if (!jaMostrada || !tela.JanelaCliente()) {
      tela.MostrarCobranca();
      return;
    }
    TFrmPIXGerado *cliente = tela.JanelaCliente();
    cliente->show();
    cliente->raise();
    cliente->activateWindow();
    cliente->Edit1->setFocus();
  }
  // The paid charge in the sale's PIX row, unless that row holds it already or another till holds the sale.
  // True when it wrote the row.
  bool PixPago(const TCobrancaPixGravada &c) {
    TADOConnection &db = DB();
    TADOQuery linha(&db);
    TDM1::Reopen(linha, "Select ID, Valor from pagamentos where NumVenda =:PAR1 and ECF = '04' order by ID", {c.Venda});
    if (linha.IsEmpty() || linha.FieldByName("Valor").AsCurrency() == c.Valor) return false;
    const QVariant id = linha.FieldByName("ID").Value();
    return GravarSeAguardaPagamentoNoCaixa(db, c.Venda, [&] {
      db.Execute("update pagamentos set Valor =:PAR1 where ID =:PAR2", {CurrencyVariant(c.Valor), id});
    });
  }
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
  menu.ConferirCobrancaPix = [&menu](int codigo) {
    if (!handOver) return;
    PixVenda venda;
    venda.Codigo = codigo;
    venda.Janela = &menu;
    venda.Ociosa = [] { return false; };  // no payment window waits on it at the start
    handOver->ConferirCobranca(venda);
  };
  menu.AbrirConfigPix = [&menu] {
    // The "Configurar NFCE" check ran before the button got here.
    TFrmPix tela(&menu.DM());
    tela.LiberarConfiguracao = [] { return true; };
    tela.setWindowModality(Qt::ApplicationModal);
    tela.show();
    while (tela.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  };
}
