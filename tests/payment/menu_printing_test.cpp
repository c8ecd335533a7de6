// The sale screen handing over to the payment and discount windows, and the finalisation's drawer and
// counter-voucher reaching the receipt port.
#include "payment/menu_printing.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "app/frm_busca_cliente.h"
#include "app/frm_menu.h"
#include "app/sale_fixture.h"
#include "data/dm1.h"
#include "devices/pos_printer_fixture.h"
#include "payment/frm_troco.h"
#include "payment/payment_fixture.h"
#include "platform/program_files.h"
#include "support/loopback_printer.h"

namespace {

class MenuPrintingTest : public PaymentTest {};

bool Contem(const std::string &tudo, const std::string &parte) { return tudo.find(parte) != std::string::npos; }

// A delivery from the sale page's button to the rider's copy: the fee of the customer's district, the term
// rows filled at the save, and the printouts of the finalisation.
class EntregaTest : public SaleTest {};

TEST_F(EntregaTest, ADeliverySaleGoesFromItsButtonToTheRidersCopy) {
  TImpressoraLoopback recibo, cozinha, entregador;
  WriteValueFile("Print1.txt", recibo.Porta());
  WriteValueFile("Localcomanda2.txt", cozinha.Porta());
  WriteValueFile("Localcomanda6.txt", entregador.Porta());
  for (const char *f : {"Localcomanda3.txt", "Localcomanda4.txt"}) WriteValueFile(f, "");
  Executar("insert into Cli_fornec (Nome, Endereco, Numero, Bairro, Cidade, Fone1, Celular, PontoReferencia, Credito, "
           "Pontos, Tipo, Status) values ('JOANA SILVA', 'RUA DAS FLORES', '45', 'CENTRO', 'RECIFE', '3222-1000', "
           "'99999-0000', 'PERTO DA PRAÇA', 1000, 0, 'Cliente', 'Ativo')");
  Vender("ADMIN");
  TSaleMenu &m = Tela();
  TImpressaoDoMenu impressao(m);
  SetImpressao(&impressao);
  m.FormActivate();  // reads the printer ports
  m.ChTroca->setChecked(true);
  m.ChImpSec->setChecked(true);
  const int venda = Venda();

  auto *marca = m.findChild<QPushButton *>("SpeedButton2");
  ASSERT_NE(marca, nullptr);
  QTest::mouseClick(marca, Qt::LeftButton);
  ASSERT_TRUE(m.CH1->isChecked());
  ASSERT_TRUE(m.CheckBox7->isChecked());
  Digitar("10");  // X-SALADA, 22,00, made in the kitchen

  // The customer of the district CENTRO: its fee of 5,00 is offered and added.
  dialogs.QueueInput("5,00");
  QueueModal([](QDialog &d) {
    auto &b = static_cast<TFrmBuscaClienteVendas &>(d);
    b.show();
    QTest::keyClicks(b.Edit1, "JOANA");
    QTest::keyClick(b.Edit1, Qt::Key_Return);
    const int r = b.result();
    b.hide();
    return r;
  });
  QTest::mouseClick(m.BtnClientes, Qt::LeftButton);
  EXPECT_EQ(Itens(), (QStringList{"X-SALADA|1|22|22", "TAXA DE ENTREGA|1|5|5"}));

  // Saving puts the whole total on the term rows.
  QTest::mouseClick(m.BtnReceber, Qt::LeftButton);
  ASSERT_TRUE(m.Chamadas.contains("TrocoClick")) << Mensagens().join("\n").toStdString();
  EXPECT_EQ(Linhas(QString("select FormaPGTO, Valor from pagamentos where NumVenda = %1 and Valor > 0").arg(venda)),
            QStringList{"CREDIÁRIO|27"});

  TFrmTroco w(m);
  w.show();
  QApplication::processEvents();
  Executar("update pagamentos set Parcelas = '1X 30 DIAS' where NumVenda = :PAR1 and FormaPGTO = 'CREDIÁRIO'",
           {venda});
  w.RelerVenda();
  QTest::mouseClick(w.BitBtn2, Qt::LeftButton);
  ASSERT_EQ(w.LbVerificar->text(), "1");
  Ok();  // "Venda a prazo"
  dialogs.QueueInput(QDate::currentDate().addDays(30).toString("dd/MM/yyyy"));  // "Data Inicial"
  QTest::keyClick(&w, Qt::Key_F4);
  SetImpressao(nullptr);
  ASSERT_FALSE(w.isVisible()) << Mensagens().join("\n").toStdString();

  // The counter's copy on the receipt printer, the rider's on the delivery printer, the kitchen's ticket titled so.
  std::string conferencia;
  for (int i = 0; i < 3 && !Contem(conferencia, "CONFERENCIA"); ++i) conferencia += recibo.Recebido();
  const std::string rota = entregador.Recebido();
  for (const std::string *copia : std::initializer_list<const std::string *>{&conferencia, &rota}) {
    EXPECT_TRUE(Contem(*copia, "      **** E N T R E G A ****\r\n")) << *copia;
    EXPECT_TRUE(Contem(*copia, "Nome: JOANA SILVA\r\nEndereco: RUA DAS FLORES num.: 45\r\nBairro: CENTRO\r\n"))
        << *copia;
    EXPECT_TRUE(Contem(*copia, "1 5,00 5,00   TAXA DE ENTREGA")) << *copia;
    EXPECT_TRUE(Contem(*copia, "Comanda: " + std::to_string(venda) + "\r\n")) << *copia;
  }
  EXPECT_TRUE(Contem(conferencia, "------------CONFERENCIA----------------\r\n"));
  EXPECT_TRUE(Contem(rota, "------------ENTREGADOR----------------\r\n"));
  EXPECT_FALSE(Contem(conferencia, "SENHA-----PAINEL")) << "the delivery note in place of the receipt";
  const std::string ticket = cozinha.Recebido();
  EXPECT_TRUE(Contem(ticket, "  E N T R E G A\r\n")) << ticket;
  EXPECT_TRUE(Contem(ticket, "X-SALADA")) << ticket;
  EXPECT_EQ(Linhas(QString("select Status from Venda where Codigo = %1").arg(venda)), QStringList{"Faturada"});
}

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
    Menu().TFrmMenu::ButDescClick();
    EXPECT_TRUE(descontos.isEmpty()) << usuario;
    EXPECT_EQ(Mensagens().back(), "Senha não cadastrada ou usuário não é administrador") << usuario;
  }
  QueueModal(Senha("GER", "g1"));
  Menu().TFrmMenu::ButDescClick();
  EXPECT_EQ(descontos, QList<bool>{true});
  Menu().TFrmMenu::DescontoClick();
  EXPECT_EQ(descontos, (QList<bool>{true, false}));
}

}  // namespace
