// The sale screen handing over to the payment and discount windows, and the finalisation's drawer and
// counter-voucher reaching the receipt port.
#include "payment/menu_printing.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/frm_menu.h"
#include "data/dm1.h"
#include "devices/pos_printer_fixture.h"
#include "payment/frm_troco.h"
#include "payment/payment_fixture.h"

namespace {

class MenuPrintingTest : public PaymentTest {};

TEST_F(MenuPrintingTest, TheDrawerCommandAndTheCounterVoucherGoToTheReceiptPort) {
  pptest::LoopbackPrinter impressora;
  Menu().Comando->setText(QString::fromStdString(impressora.Porta()));
  TImpressaoDoMenu impressao(Menu());

  const QByteArray gaveta = ComandoGaveta();
  impressao.AbrirGaveta(gaveta);
  EXPECT_EQ(impressora.Read(static_cast<size_t>(gaveta.size())), gaveta.toStdString()) << "drawer bytes as they are";

  impressao.ImprimirContraVale({"CONTRA-VALE", "  *** VALOR: 5,00 ***"});
  EXPECT_EQ(impressora.Read(39), "CONTRA-VALE\r\n  *** VALOR: 5,00 ***\r\n");
}

TEST_F(MenuPrintingTest, ACashSaleWithoutAnNFCeHandOverPrintsItsReceipt) {
  // Cash with a fiscal code, as the demo shop has it: the finalisation passes the NFC-e step.
  Executar("update TabFormas set Desconsiderar = '01' where FormaPGTO = 'DINHEIRO'");
  pptest::LoopbackPrinter impressora;
  Menu().Comando->setText(QString::fromStdString(impressora.Porta()));
  TImpressaoDoMenu real(Menu());
  SetImpressao(&real);
  NovaVenda("28,90");
  Pagar("DINHEIRO", "30,00");
  TFrmTroco w(Menu());
  w.show();
  dialogs.QueueAnswer(DialogResult::No);  // "Deseja CPF/CNPJ na nota?"
  Ok(2);  // the NFC-e is not available in this version; "Deseja imprimir a primeira ficha?"
  QTest::keyClick(&w, Qt::Key_F4);
  SetImpressao(nullptr);
  EXPECT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Um(QString("select Status, Status2 from Venda where Codigo = %1").arg(venda)), "Faturada|Gerado");
  const std::string recebido = impressora.Read(1 << 20, 1500);
  size_t cupons = 0;
  for (size_t at = recebido.find("Qtd X Unt. Total Descricao"); at != std::string::npos;
       at = recebido.find("Qtd X Unt. Total Descricao", at + 1))
    ++cupons;
  EXPECT_EQ(cupons, 1u) << recebido;
}

TEST_F(MenuPrintingTest, PaymentAndDiscountOpenThroughTheWindowsTheProgramGave) {
  venda = NovaVenda("10,00");
  ASSERT_TRUE(Menu().CaixaAberto());
  Executar("insert into ContasReceber (descricao, valor) values (:PAR1, 10)", {"REF. VENDA " + QString::number(venda)});

  // Without the payment library wired in, the screens say it is a fault of the build instead of doing nothing.
  Ok();
  Menu().TrocoClick();
  ASSERT_FALSE(Mensagens().isEmpty());
  EXPECT_TRUE(Mensagens().back().startsWith("Erro interno: a operação \"Tela de pagamento\" não foi ligada"))
      << Mensagens().back().toStdString();

  int pagamentos = 0;
  QList<bool> descontos;
  Menu().AbrirTelaPagamento = [&] { ++pagamentos; };
  Menu().AbrirDesconto = [&](bool administrador) { descontos << administrador; };
  Menu().TrocoClick();
  EXPECT_EQ(pagamentos, 1);
  EXPECT_EQ(DM().Receber.RecordCount(), 1) << "the sale's receivables are loaded for the payment screen";

  // The administrator's discount needs an administrator who may also delete.
  Executar("insert into Cad_usu (Usuario, Senha, Tipo, ExcluirLimpar) values ('CAIXA2', 'x1', 'Operador', 'Sim')");
  Executar("insert into Cad_usu (Usuario, Senha, Tipo, ExcluirLimpar) values ('GER2', 'g2', 'Administrador', 'Não')");
  Executar("insert into Cad_usu (Usuario, Senha, Tipo, ExcluirLimpar) values ('GER', 'g1', 'Administrador', 'Sim')");
  for (auto [usuario, senha] : {std::pair{"CAIXA2", "x1"}, std::pair{"GER2", "g2"}}) {
    QueueModal(Senha(usuario, senha));
    Ok();
    Menu().TFrmMenu::DescontoADMClick();
    EXPECT_TRUE(descontos.isEmpty()) << usuario;
    EXPECT_EQ(Mensagens().back(), "Senha não cadastrada ou usuário não é administrador") << usuario;
  }
  QueueModal(Senha("GER", "g1"));
  Menu().TFrmMenu::DescontoADMClick();
  EXPECT_EQ(descontos, QList<bool>{true});
  Menu().TFrmMenu::DescontoClick();
  EXPECT_EQ(descontos, (QList<bool>{true, false}));
}

}  // namespace
