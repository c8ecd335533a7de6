// The sale screen's option-page and menu commands: sale search, prepaid card, call-number sequence, the settings
// checks, the shortcut panel, Ctrl+O and "Mudar Valor".
#include <QAction>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/frm_prevenda.h"
#include "app/frm_quantidade.h"
#include "data/dm1.h"
#include "platform/program_files.h"
#include "sale_fixture.h"

namespace {

class ComandosTest : public SaleTest {
 protected:
  void FecharCaixa() {
    Executar("update AberturaCaixa set Status = 'Fechado'");
    DM().AbrirCaixasAbertos();
  }
};

TEST_F(ComandosTest, SettingsButtonsNeedTheDeletionRightOrAnApproval) {
  Vender("MARIA");
  TSaleMenu &m = Tela();
  int abertas = 0;
  // All three hooks share one counter, so it shows how many settings windows opened, whichever
  // button was used.
  m.AbrirConfigNFCe = m.AbrirConfigPix = m.AbrirConfigTransm = [&] { ++abertas; };
  for (QPushButton *b : {m.SpeedButton9, m.SpeedPix, m.ButtonConfTransm}) {
    dialogs.ClearAsked();
    // A refused user gets two messages: one before the password is asked and one after it is
    // judged. The approved GERENTE gets only the first, hence the single answer further down.
    Ok(2);
    QueueModal(Senha("MARIA", "maria123"));
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(Mensagens(), (QStringList{"Você não tem permissão. Solicite a senha de um administrador",
                                        "Senha incorreta ou usuário não tem permissão"}))
        << b->text().toStdString();
    Ok();
    QueueModal(Senha("GERENTE", "ger456"));
    QTest::mouseClick(b, Qt::LeftButton);
  }
  // One opening per button, all three from GERENTE's approval. Had MARIA's password opened any,
  // the count would be higher.
  EXPECT_EQ(abertas, 3);
  // "Config. Impresso" the same, then the header lines are edited.
  Ok();
  QueueModal(Senha("GERENTE", "ger456"));
  QueueModal([](QDialog &d) {
    auto &imp = static_cast<TFrmImpresso &>(d);
    imp.show();
    EXPECT_EQ(imp.Linha[0]->text(), "LOJA DEMONSTRAÇÃO");
    // The fields are numbered from 0 and the columns from 1, so Linha[16] is saved in Linha17.
    imp.Linha[16]->setText("VOLTE SEMPRE");
    QTest::mouseClick(imp.BtnGravar, Qt::LeftButton);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(m.SpeedButton11, Qt::LeftButton);
  EXPECT_EQ(Linhas("select Linha1, Linha17 from Impresso"), QStringList{"LOJA DEMONSTRAÇÃO|VOLTE SEMPRE"});
}

TEST_F(ComandosTest, CtrlGIsRefusedToAnAdministratorWithoutTheDeletionRightAndToAnOperator) {
  Vender();
  // CHEFE is an administrator in every respect but the deletion right, which shows that the type
  // alone does not open the discount.
  Executar("insert into Cad_usu (Usuario, Senha, Tipo, ExcluirLimpar) values ('CHEFE', 'c1', 'Administrador', 'Não')");
  int descontos = 0;
  Tela().AbrirDesconto = [&](bool) { ++descontos; };
  // The first pair spells out its type so that the plain braces of the second can be converted to
  // it. Each try is then refused with one message.
  for (auto [usuario, senha] : {std::pair<QString, QString>{"CHEFE", "c1"}, {"MARIA", "maria123"}}) {
    Ok();
    QueueModal(Senha(usuario, senha));
    QTest::keyClick(Tela().DBEdit6, Qt::Key_G, Qt::ControlModifier);
  }
  EXPECT_EQ(descontos, 0);
  EXPECT_EQ(Mensagens(), (QStringList{"Senha não cadastrada ou usuário não é administrador",
                                      "Senha não cadastrada ou usuário não é administrador"}));
}

TEST_F(ComandosTest, APrepaidCardNotFoundLeavesNoCardLoaded) {
  Vender();
  Executar("insert into CartoesPDV (NomeCliente, NumeroCartao, Valor) values ('ANA', '5000', 50)");
  TSaleMenu &m = Tela();
  // Stands in for the card search: true leaves the dataset open on the card found. A query without
  // rows still leaves a dataset open, so that case closes it before returning false.
  m.BuscarCartaoPrePago = [&](const QString &numero) {
    TDM1::Reopen(DM().TabCartoesPDV, "select * from CartoesPDV where NumeroCartao = :PAR1", {numero});
    if (!DM().TabCartoesPDV.IsEmpty()) return true;
    DM().TabCartoesPDV.Close();
    return false;
  };
  m.EdtCartao->setText("5000");
  QTest::mouseClick(m.ButBuscaCartao, Qt::LeftButton);
  EXPECT_TRUE(DM().TabCartoesPDV.Active());
  // The number is cleared after a card is found as well as after one is not, leaving the field
  // ready for the next card.
  EXPECT_EQ(m.EdtCartao->text(), "");
  m.EdtCartao->setText("9999");
  QTest::mouseClick(m.ButBuscaCartao, Qt::LeftButton);
  EXPECT_FALSE(DM().TabCartoesPDV.Active()) << "the card loaded before is let go";
  EXPECT_EQ(m.EdtCartao->text(), "");
}

TEST_F(ComandosTest, AlterarSenhaBeforeAnyCallNumberAddsARowWithOnlyTheNumberAndIsLogged) {
  Vender();
  // Cancelling the first question ends the command before the number is asked, so no input is
  // queued and the table must stay empty.
  dialogs.QueueAnswer(DialogResult::Cancel);
  QTest::mouseClick(Tela().SpeedAltera, Qt::LeftButton);
  EXPECT_TRUE(Linhas("select * from autosenha").isEmpty());
  dialogs.QueueAnswer(DialogResult::Ok);
  dialogs.QueueInput("500");
  QTest::mouseClick(Tela().SpeedAltera, Qt::LeftButton);
  // Only the number is filled in. The date and the branch are null and show as empty parts between
  // the bars.
  EXPECT_EQ(Linhas("select Senha, Data, Filial from autosenha"), QStringList{"500||"});
  EXPECT_EQ(Linhas("select movimento from TabMovimento"),
            QStringList{"O usuário ADMIN alterou a sequencia de senha do sistema"});
  // The next call number has to be 1 and not 501, since the row just added has no date and so is
  // not part of the day's sequence.
  Tela().AutosenhaClick();
  EXPECT_EQ(Linhas("select Senha from autosenha where Data is not null"), QStringList{"1"})
      << "the typeless row does not move the day's sequence";
}

TEST_F(ComandosTest, SaleSearchShortcutPanelAndCtrlO) {
  Vender();
  const int primeira = Venda();
  Tela().inserirClick();
  ASSERT_NE(Venda(), primeira);
  DM().AbrirVendasDoDia(QDate::currentDate());  // the search looks among the sales the screen holds
  // Moves away from the first sale, so that finding it again proves the search moved the dataset.
  DM().Venda.Last();
  dialogs.QueueInput(QString::number(primeira));
  QTest::mouseClick(Tela().SpeedButton3, Qt::LeftButton);
  EXPECT_EQ(Venda(), primeira);
  dialogs.QueueInput("999999");
  Ok();
  QTest::mouseClick(Tela().SpeedButton3, Qt::LeftButton);
  EXPECT_EQ(Mensagens().last(), "Venda não encontrada");

  // isVisibleTo() asks whether the panel would show inside the sale screen, so the check holds
  // even if the screen itself is not on display.
  EXPECT_FALSE(Tela().PainelAtalhos->isVisibleTo(&Tela()));
  QTest::mouseClick(Tela().Label103, Qt::LeftButton);
  EXPECT_TRUE(Tela().PainelAtalhos->isVisibleTo(&Tela()));
  EXPECT_EQ(Tela().PainelAtalhos->width(), 642);
  QTest::mouseClick(Tela().Image54, Qt::LeftButton);
  EXPECT_FALSE(Tela().PainelAtalhos->isVisibleTo(&Tela()));

  dialogs.ClearAsked();
  QTest::keyClick(Tela().DBEdit6, Qt::Key_O, Qt::ControlModifier);
  EXPECT_TRUE(Mensagens().isEmpty()) << "Ctrl+O with the shift open does nothing";
  Executar("update AberturaCaixa set Status = 'Fechado'");
  // The shift was closed directly in the table. The open shifts are read again so that the screen
  // notices before Ctrl+O is pressed.
  DM().AbrirCaixasAbertos();
  Ok();
  QTest::keyClick(Tela().DBEdit6, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(Mensagens(), QStringList{"Caixa não aberto"});
}

TEST_F(ComandosTest, MudarValorTurnsTheAmountIntoTheQuantityAndAddsTheItem) {
  // Written before the sale screen is opened, because the flag decides whether the change commands
  // are enabled.
  WriteValueFile("MP.txt", "");
  Vender();
  Produto("QUEIJO", "8765", "", "2.50");
  Tela().CHLeitor->setChecked(false);  // typed codes wait for their quantity
  // Qt reports a focus widget only for the active window, and the loop below checks the focus, so
  // the screen must be active first.
  Tela().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Tela()));
  // The cases run on one sale and their items add up. At 2,50 each, 10 gives 4 and 3,75 gives 1,5,
  // while 3,125 would give 1,25, which integers only refuses, so the list stays as it was.
  struct {
    const char *nome, *valor;
    bool inteiros;
    QStringList itens;
  } casos[] = {
      {"10 at 2,50 gives 4", "10", false, {"QUEIJO|4|2,5|10"}},
      {"a fraction stays a fraction", "3,75", false, {"QUEIJO|4|2,5|10", "QUEIJO|1,5|2,5|3,75"}},
      {"integer-only refuses 1,25", "3,125", true, {"QUEIJO|4|2,5|10", "QUEIJO|1,5|2,5|3,75"}},
  };
  for (const auto &c : casos) {
    Tela().CHInt->setChecked(c.inteiros);
    QTest::keyClicks(Tela().DBEdit6, "8765");
    QTest::keyClick(Tela().DBEdit6, Qt::Key_Return);
    // Checked before the shortcut because the code must have been accepted and be waiting for its
    // quantity. Ctrl+P is sent to that quantity field.
    ASSERT_EQ(QApplication::focusWidget(), Tela().DBEdit8) << c.nome << " " << QApplication::focusWidget()->objectName().toStdString();
    if (c.inteiros) Ok();
    const QString valor = c.valor;
    QueueModal([valor](QDialog &d) {
      auto &q = static_cast<TFrmQuantidade &>(d);
      q.show();
      q.Edit1->setText(valor);
      QTest::mouseClick(q.Button1, Qt::LeftButton);
      return q.result();
    });
    QTest::keyClick(Tela().DBEdit8, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(Itens(), c.itens) << c.nome;
    // The amount has been turned into an item, so nothing of it may remain in this field, even
    // after the refused case.
    EXPECT_EQ(Tela().EdtValorDif->text(), "0,00") << c.nome;
    if (c.inteiros) {
      EXPECT_EQ(Mensagens().last(), "Você deve indicar apenas numeros inteiros");
      Tela().VoltarAoCodigo();
    }
  }
}

}  // namespace
