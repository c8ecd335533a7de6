// The sale screen's exchanges with the central office: the pull at first show, the push at close, the upload.
#include <QCheckBox>
#include <QPlainTextEdit>

#include "app/frm_menu.h"
#include "app/frm_sincronizar.h"
#include "app/modal.h"
#include "app/startup.h"
#include "data/dm_envio.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

void TFrmMenu::Sincronizar() {
  TFrmSincronizar janela(dm_, this);
  ExecModal(janela);
}

void TFrmMenu::SincronizarFinal() {
  TFrmSincronizarFinal janela(dm_, this);
  ExecModal(janela);
}

void TFrmMenu::DesligarTransmissao() {
  if (!ChTransmit) return;
  const bool tinhaArquivo = FlagExists("ChTransmit.qvx");
  ChTransmit->setChecked(false);
  ChTransmitClick();
  // Only this run stops sending: the option is on again at the next start.
  if (tinhaArquivo) CreateFlag("ChTransmit.qvx", Comando2 ? Comando2->toPlainText().toStdString() : std::string("1"));
}

void TFrmMenu::ConfigurarTransmissao() {
  if (!DMEnvio) return;
  TFrmPrinc janela(*DMEnvio, [this] { DesligarTransmissao(); }, this);
  ExecModal(janela);
}

void TFrmMenu::TransmitirVendas() {
  if (!DMEnvio) return;
  TFrmPrinc janela(*DMEnvio, [this] { DesligarTransmissao(); }, this);
  janela.SpeedButton1Click();
}
