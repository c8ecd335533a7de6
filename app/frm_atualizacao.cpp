// The program update of the options page ("Atualizar sistema").
#include "app/frm_atualizacao.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "app/frm_menu.h"
#include "app/modal.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/http_client.h"
#include "platform/program_files.h"
#include "platform/program_update.h"

// Downloads a new program file and its detached signature, checks the one against the other and
// swaps the program file, while a small frameless window shows the status. SpeedButton42Click asks
// first, shows the window and calls AtualizarPrograma, which runs to its end on the GUI thread. A
// failure travels as an exception back to the click, which closes the window and shows the reason.
// After a successful swap the click ends the program, so that the next start runs the new file.
TFrmBarraProgresso::TFrmBarraProgresso(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint) {
  setObjectName("FrmBarraProgresso");
  setWindowTitle("Aguarde... Processando informações...");
  setStyleSheet("background: black; color: white;");
  auto *l = new QVBoxLayout(this);
  auto *titulo = new QLabel("Status do sistema", this);
  titulo->setStyleSheet("font-size: 14pt; font-weight: bold;");
  l->addWidget(titulo);
  Label1 = new QLabel("Aguarde...", this);
  Label1->setObjectName("Label1");
  l->addWidget(Label1);
  resize(460, 120);
  Timer1 = new QTimer(this);
  Timer1->setInterval(20000);
  connect(Timer1, &QTimer::timeout, this, &TFrmBarraProgresso::Timer1Timer);
  Timer1->start();
}

void TFrmBarraProgresso::Status(const QString &texto) {
  Label1->setText(texto);
  // Draws at once instead of queuing a paint event, because the event loop does not run while
  // AtualizarPrograma works.
  repaint();
}

void TFrmBarraProgresso::Timer1Timer() {
  if (Label1->text().startsWith("Abrindo")) close();
}

void TFrmBarraProgresso::closeEvent(QCloseEvent *event) {
  Timer1->stop();
  QDialog::closeEvent(event);
}

namespace {

// Returns the body of a GET only when the answer is 200; a failed connection or another code
// raises, so an error page is not taken for the program or its signature.
std::string Baixar(const std::string &url, const std::string &ca) {
  THttpClient http;
  http.Protocol = "1.1";
  http.TimeOut = 300000;
  http.ConnectTimeOut = 30000;
  http.CABundle = ca;
  if (!http.HttpMethod("GET", url))
    throw Exception("Não foi possível baixar " + url + ": " +
                    (http.SocketErrorText.empty() ? std::string("sem resposta do servidor") : http.SocketErrorText));
  if (http.ResultCode != 200)
    throw Exception("O servidor de atualização respondeu " + std::to_string(http.ResultCode) + " " +
                    http.ResultString + " para " + url);
  return http.Response;
}

}  // namespace

void AtualizarPrograma() {
  const TConfigAtualizacao config = LerConfigAtualizacao();
  const std::string programa = Baixar(config.Url, config.CA);
  const std::string assinatura = Baixar(config.Url + ".sig", config.CA);
  if (programa.empty()) throw Exception("O arquivo de atualização veio vazio.");
  // The check is made on the bytes in memory, before anything reaches the disk, and these same
  // bytes are then written.
  if (!AssinaturaConfere(programa, assinatura, config.ChavePublicaPem))
    throw Exception("A assinatura do arquivo de atualização não confere. A atualização foi cancelada.");
  const std::filesystem::path atual = ProgramPath();
  std::filesystem::path temporario = atual;
  // The name is extended, not replaced: "app.exe" becomes "app.exe.novo" in the same folder.
  temporario.replace_filename(atual.filename().string() + ".novo");
  {
    std::ofstream f(temporario, std::ios::binary | std::ios::trunc);
    f.write(programa.data(), static_cast<std::streamsize>(programa.size()));
    if (!f) {
      // Closed first, since Windows does not delete an open file. The error_code form of remove
      // cannot throw, so the message below is the one reported.
      f.close();
      std::error_code e;
      std::filesystem::remove(temporario, e);
      throw Exception("Não foi possível gravar o arquivo de atualização em " + temporario.string());
    }
  }
  try {
    TrocarPrograma(atual, temporario);
  } catch (...) {
    std::error_code e;
    std::filesystem::remove(temporario, e);
    throw;
  }
}

void TFrmMenu::SpeedButton42Click() {
  if (Ask("Continuar?", DialogFlags::OkCancel, DialogFlags::IconQuestion) != DialogResult::Ok) return;
  TFrmBarraProgresso progresso(this);
  progresso.show();
  progresso.Status("Aguarde enquanto o sistema efetua o download...");
  // Lets the window appear before the download holds the event loop.
  QApplication::processEvents();
  try {
    AtualizarPrograma();
  } catch (const std::exception &e) {
    progresso.close();
    ShowError(QString::fromUtf8(e.what()));
    return;
  }
  progresso.close();
  ShowInformation("Clique em Aplicar Atualizações e abra novamente para as atualizações tenham efeito");
  TerminateProgram(0);
}
