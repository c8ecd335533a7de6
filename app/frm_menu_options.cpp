// The option controls of the sale screen's "Opções" page and the flag files they create and delete.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>

#include "app/frm_menu.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

namespace {
// Mirrors the option controls in flag files, where the file's presence is the setting. A ticked
// box creates its file and an unticked one deletes it through OpcaoClick; the radio handlers tell
// RadioClick whether their file should exist. CheckBox6 keeps no file and just shows or hides the
// log.
const char *const SemSangria = "Senha incorreta ou usuário não tem permissão de sangria.";
}

// `exigeDireito` guards only the unticking: ticking the box for Estoque.qvx asks nothing,
// unticking it needs ExcluirLimpar, with `erro` as the refusal text.
void TFrmMenu::OpcaoClick(QCheckBox *box, const char *arquivo, bool exigeDireito, const QString &erro) {
  try {
    if (box->isChecked()) {
      // The flag holds the first order-ticket port, as the other tills of the shop write it.
      if (!FlagExists(arquivo)) CreateFlag(arquivo, Comando2->toPlainText().toStdString());
      return;
    }
    // With no file there is nothing to delete, so no permission is asked.
    if (!FlagExists(arquivo)) return;
    if (exigeDireito && !PermissaoConcedida(TPermissao::ExcluirLimpar, erro)) {
      // The file stays, so the box must show it again; a click handler run by this change would
      // find the file present and write nothing.
      box->setChecked(true);
      return;
    }
    DeleteFlag(arquivo);
  } catch (const std::exception &e) {
    // The control keeps its new state; the file layer's error is shown.
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmMenu::RadioClick(const char *arquivo, bool criar, bool avisar) {
  try {
    // `criar` is the wanted state, so choosing the current option again neither rewrites the file
    // nor warns. With Sequencial.qvx present, RadioButton3 returns here, while RadioButton2 goes
    // on to delete it.
    if (FlagExists(arquivo) == criar) return;
    if (criar)
      CreateFlag(arquivo, Comando2->toPlainText().toStdString());
    else
      DeleteFlag(arquivo);
    if (avisar) ShowWarning("Você deve fechar o sistema para que tenha efeito");
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmMenu::CheckBox2Click() { OpcaoClick(CheckBox2, "Estoque.qvx", true, SemSangria); }
void TFrmMenu::CheckBox3Click() { OpcaoClick(CheckBox3, "Agrupar.qvx", false, {}); }
// CalcularClick reads this box, not the file: while ticked, a total of 12.349 becomes 12.34.
void TFrmMenu::CheckBox4Click() { OpcaoClick(CheckBox4, "trunc.qvx", true, SemSangria); }
void TFrmMenu::CheckBox5Click() { OpcaoClick(CheckBox5, "RemovFoco.qvx", false, {}); }
void TFrmMenu::CheckBox6Click() { MemoLog->setVisible(CheckBox6->isChecked()); }
void TFrmMenu::CheckBox8Click() { OpcaoClick(CheckBox8, "Vd.txt", false, {}); }
void TFrmMenu::ChCalcularClick() { OpcaoClick(ChCalcular, "ChCalcular.qvx", false, {}); }
void TFrmMenu::ChImpSecClick() { OpcaoClick(ChImpSec, "chImpSec.txt", false, {}); }
void TFrmMenu::CHImpSegClick() { OpcaoClick(CHImpSeg, "CHImpSeg.qvx", false, {}); }
void TFrmMenu::ChImpSempreClick() { OpcaoClick(ChImpSempre, "CHImpSempre.qvx", false, {}); }
void TFrmMenu::CHIntClick() { OpcaoClick(CHInt, "Int.qvx", false, {}); }
void TFrmMenu::CHLeitorClick() { OpcaoClick(CHLeitor, "CHLeitor.txt", false, {}); }
void TFrmMenu::ChLetrasClick() { OpcaoClick(ChLetras, "ChLetras.txt", false, {}); }
void TFrmMenu::ChRascClick() {
  OpcaoClick(ChRasc, "Rascunho.qvx", true, "Senha incorreta ou usuário não tem permissão");
}
void TFrmMenu::ChSomaQtdClick() { OpcaoClick(ChSomaQtd, "SomaQtd.qvx", true, SemSangria); }
void TFrmMenu::ChTransmitClick() { OpcaoClick(ChTransmit, "ChTransmit.qvx", false, {}); }
void TFrmMenu::ChTrocaClick() { OpcaoClick(ChTroca, "ChTroca.qvx", false, {}); }
void TFrmMenu::CHVendClick() {
  OpcaoClick(CHVend, "chVend.txt", true, "Senha incorreta ou usuário não tem permissão.");
}
void TFrmMenu::CXUnicoClick() {
  OpcaoClick(CXUnico, "CxUnico.qvx", true, "Senha incorreta ou usuário não tem permissão");
}
void TFrmMenu::RadioButton2Click() { RadioClick("Sequencial.qvx", false, true); }
// While this file exists, AutosenhaClick draws a random number from 0 to 998, skipping those used
// that day until none is left.
void TFrmMenu::RadioButton3Click() { RadioClick("Sequencial.qvx", true, true); }
void TFrmMenu::RadioButton4Click() { RadioClick("AdicValor.qvx", false, true); }
void TFrmMenu::RadioButton5Click() { RadioClick("AdicValor.qvx", true, true); }
void TFrmMenu::RadioButton6Click() { RadioClick("Expandido.qvx", false, false); }
void TFrmMenu::RadioButton7Click() { RadioClick("Expandido.qvx", true, false); }
// Nothing reads Touch.qvx any more; the choice is kept for the tills that still write it.
void TFrmMenu::RadioCodigoClick() { RadioClick("Touch.qvx", false, true); }
