// The finalisation's printouts made by the sale screen's print operations and the receipt port.
#include "payment/menu_printing.h"

#include <QLabel>
#include <memory>

#include "app/frm_imp.h"
#include "app/frm_menu.h"
#include "app/modal.h"
#include "app/raw_printout.h"
#include "payment/frm_desconto.h"
#include "payment/frm_troco.h"
#include "payment/handover.h"

// Turns the finalisation's print requests into the sale screen's own print clicks, while drawer
// commands and counter-voucher lines go straight to the receipt port, opened and closed around
// each job. LigarPagamentoAoMenu does the wiring: it creates the windows first, then gives the
// sale screen its callbacks for printing, payment, card lookup and discount.
void TImpressaoDoMenu::ImprimirCupom() { menu_.PrintClick(); }

void TImpressaoDoMenu::ImprimirEntrega() { menu_.PrintDeliveryClick(); }

void TImpressaoDoMenu::ImprimirComanda(int impressora) {
  switch (impressora) {
    case 2: menu_.Print2Click(); break;
    case 3: menu_.Print3Click(); break;
    case 4: menu_.Print4Click(); break;
    default: break;
  }
}

void TImpressaoDoMenu::ImprimirReserva() { menu_.PrintReservaClick(); }

// The drawer command goes to the receipt port as it is: its bytes are the drawer's own.
void TImpressaoDoMenu::AbrirGaveta(const QByteArray &comando) {
  TImpressaoRaw porta(menu_.PortaImpressora());
  porta.Abrir();
  // The length is passed explicitly because a drawer command may hold a zero byte, which would cut
  // a plain C string short.
  porta.Enviar(std::string_view(comando.constData(), static_cast<size_t>(comando.size())));
  porta.Fechar();
}

void TImpressaoDoMenu::ImprimirContraVale(const QStringList &linhas) {
  TImpressaoRaw porta(menu_.PortaImpressora());
  porta.Abrir();
  for (const QString &linha : linhas) porta.Linha(linha);
  porta.Fechar();
}

void TImpressaoDoMenu::ImprimirRomaneioTroca() { TFrmImp2(menu_.DM()).PreviewRL2(); }

void LigarDANFCeAoMenu(TFrmMenu &menu) {
  menu.ImprimirDANFCe = [] {
    // The hand-over is looked up at print time, so one registered after this wiring is still
    // found, and none means no print.
    if (NFCeHandOver *nfce = NFCe()) nfce->ImprimirDocumento();
  };
}

void LigarPagamentoAoMenu(TFrmMenu &menu) {
  CriarJanelasDePagamento(menu);
  LigarDANFCeAoMenu(menu);
  static std::unique_ptr<TImpressaoDoMenu> impressao;
  // SetImpressao gets a raw pointer, so the static has to own the object after this function
  // returns.
  impressao = std::make_unique<TImpressaoDoMenu>(menu);
  SetImpressao(impressao.get());
  menu.AbrirTelaPagamento = [] { MostrarTelaDePagamento(); };
  menu.BuscarCartaoPrePago = [&menu](const QString &numero) { return BuscarCartaoPrePago(menu.DM(), numero); };
  menu.AbrirDesconto = [](bool administrador) {
    if (!FrmDesconto) return;
    // The administrator path shows the window without blocking and then unlocks it. The other path
    // resets LbAdm first, since the same window object serves both.
    if (administrador) {
      FrmDesconto->show();
      FrmDesconto->LiberarAdministrador();
    } else {
      FrmDesconto->LbAdm->setText("0");
      ExecModal(*FrmDesconto);
    }
  };
}
