// The raw printout channel of the sale screen and the forms its printouts share.
#include "app/raw_printout.h"

#include <QDateTime>
#include <QtGlobal>

#include "devices/device.h"
#include "devices/usb_dll.h"
#include "platform/code_page.h"
#include "platform/currency.h"
#include "platform/text_format.h"

// Builds printouts as bytes: text is converted and stripped of control bytes, printer codes are
// appended untouched, and both gather in one pending line until a line end sends it. Abrir must
// come before anything that sends, since the device exists only from there to Fechar.
std::string TextoRaw(const QString &texto) {
  std::string bytes = Utf8ToAnsi(texto.toStdString());
  // Without the cast, accented letters (bytes above 127) would be negative where char is signed
  // and would turn into blanks.
  for (char &c : bytes)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return bytes;
}

TImpressaoRaw::TImpressaoRaw(const QString &porta) : porta_(porta.trimmed()) {}

TImpressaoRaw::~TImpressaoRaw() {
  // An exception leaving a destructor would end the program.
  try {
    if (device_) device_->Desativar();
  } catch (...) {
    // The port is being released after a failure already reported.
  }
}

void TImpressaoRaw::Abrir() {
  device_ = std::make_unique<TVUDiDevice>();
  device_->SetPorta(porta_.toStdString());
  device_->Ativar();
}

void TImpressaoRaw::Texto(const QString &texto) { linha_ += TextoRaw(texto); }

void TImpressaoRaw::Bytes(std::string_view bytes) { linha_.append(bytes); }

void TImpressaoRaw::Enviar(std::string_view bytes) {
  // Pending text goes out first, as a line of its own, so the port receives things in the order
  // they were written.
  if (!linha_.empty()) FimLinha();
  device_->EnviaString(std::string(bytes));
}

void TImpressaoRaw::FimLinha() {
  linha_ += CodigosRaw::FimDeLinha;
  std::string envio;
  // Emptied before the send: if that raises, Fechar does not send the same line again.
  envio.swap(linha_);
  device_->EnviaString(envio);
}

void TImpressaoRaw::Linha(const QString &texto) {
  Texto(texto);
  FimLinha();
}

void TImpressaoRaw::Brancas(int quantas) {
  for (int i = 0; i < quantas; ++i) FimLinha();
}

void TImpressaoRaw::Cortar() {
  Bytes(CodigosRaw::Corte);
  FimLinha();
  AcionarGuilhotina();
}

void TImpressaoRaw::Fechar() {
  if (!linha_.empty()) FimLinha();
  if (device_) device_->Desativar();
  device_.reset();
}

QString NumeroSimples(double valor) { return QString::fromStdString(FloatToStrBR(valor)); }

QString Dinheiro(const Currency &valor) { return QString::fromStdString(FormatFloat(",0.00", valor)); }

QString DataHoraRaw() {
  return QDateTime::currentDateTime().toString("dd/MM/yyyy - hh:mm:ss");
}

QString InicioLinhaItem(double quant, const Currency &unit, const Currency &total, bool adicional,
                        const QString &marcador) {
  QString valores = NumeroSimples(quant) + " " + Dinheiro(unit) + " " + Dinheiro(total);
  // "2 5,00 10,00" has 12 characters, so 14 - 12 = 2 spaces follow it.
  const int tamanho = int(valores.size());
  // Amounts of 9 to 13 characters bring the description to column 15.
  const int espacos = tamanho >= 9 && tamanho <= 13 ? 14 - tamanho : 1;
  valores += QString(espacos, ' ');
  if (adicional) valores += marcador;
  return valores;
}

void AcionarGuilhotina() {
  static TMP2032Guilhotina guilhotina([](const std::string &linha) { qWarning("%s", linha.c_str()); });
  guilhotina.AcionaGuilhotina(1);
}
