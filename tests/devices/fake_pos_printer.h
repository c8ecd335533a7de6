// A stand-in for the POS printer component: settings the drivers read, and a printer that answers by script.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "devices/escpos_bytes.h"
#include "devices/pos_types.h"

// Plays both the owner and the device of a printer driver, so a driver can run in a test with no
// port behind it. Settings are public fields that a test writes and the driver reads through the
// overrides. A query goes through TxRx, which records it in trocas, applies the scripted failures
// and then looks up the scripted answer. One-way output lands in enviados and bypasses the script.
// Answers and failures must be set before the driver method that needs them runs. Hex and FromHex
// turn byte strings into readable text and back.
class FakePosPrinter : public TVUDiPosPrinterOwner, public TVUDiPosPrinterDevice {
 public:
  struct Troca {
    std::string cmd;
    int bytesToRead;
    int timeOut;
    bool waitForTerminator;
  };

  // The printer's answers to one command, used in turn; the last one repeats. No answer: empty.
  void Responder(const std::string &cmd, std::vector<std::string> answers) {
    // Replaces any earlier script for the same command, including answers not yet used.
    answers_[cmd] = std::deque<std::string>(answers.begin(), answers.end());
  }
  // From this exchange on (counting from 0) the port fails.
  void FalharNaTroca(int index) { falhaEm_ = index; }
  // This command always fails.
  void FalharComando(const std::string &cmd) { falhas_.push_back(cmd); }

  TVUDiECFConfigBarras &ConfigBarras() override { return barras; }
  TVUDiConfigQRCode &ConfigQRCode() override { return qrcode; }
  TVUDiConfigLogo &ConfigLogo() override { return logo; }
  TVUDiConfigGaveta &ConfigGaveta() override { return gaveta; }
  TVUDiConfigModoPagina &ConfigModoPagina() override { return modoPagina; }
  TVUDiPosFonteStatus FonteStatus() const override { return fonteStatus; }
  TVUDiPosTipoAlinhamento Alinhamento() const override { return alinhamento; }
  std::uint8_t EspacoEntreLinhas() const override { return espacoEntreLinhas; }
  TVUDiPosPaginaCodigo PaginaDeCodigo() const override { return paginaDeCodigo; }
  int ColunasFonteNormal() const override { return colunasFonteNormal; }
  void SetColunasFonteNormal(int value) override { colunasFonteNormal = value; }
  void SetAtivo(bool value) override { ativo = value; }
  int TemCheque() override { return temCheque; }
  std::string TxRx(const std::string &aCmd, std::uint8_t bytesToRead, int aTimeOut,
                   bool waitForTerminator) override {
    // The index is taken before the push, so the first exchange is 0 and a failing exchange is
    // still recorded. After FalharNaTroca(1) the first call answers, and the second and later ones
    // throw.
    const int index = static_cast<int>(trocas.size());
    trocas.push_back({aCmd, bytesToRead, aTimeOut, waitForTerminator});
    if (falhaEm_ >= 0 && index >= falhaEm_) throw EPosPrinterException("Timeout");
    // Checked before the answers, so a failing command uses up none of its script.
    for (const std::string &f : falhas_)
      if (f == aCmd) throw EPosPrinterException("Timeout");
    auto it = answers_.find(aCmd);
    if (it == answers_.end() || it->second.empty()) return {};
    std::string a = it->second.front();
    // Keeping the last entry makes it repeat: answers A and B come back as A, B, B and so on.
    if (it->second.size() > 1) it->second.pop_front();
    return a;
  }
  TVUDiPosPrinterDevice &Device() override { return *this; }

  int TimeOutMilissegundos() const override { return timeOut; }
  bool IsSerialPort() const override { return serial; }
  bool IsTCPPort() const override { return tcp; }
  bool IsDLLPort() const override { return false; }
  void EnviaString(const std::string &bytes) override { enviados.push_back(bytes); }

  TVUDiECFConfigBarras barras;
  TVUDiConfigQRCode qrcode;
  TVUDiConfigLogo logo;
  TVUDiConfigGaveta gaveta;
  TVUDiConfigModoPagina modoPagina;
  TVUDiPosFonteStatus fonteStatus{TVUDiPosTipoFonte::ftNormal};
  TVUDiPosTipoAlinhamento alinhamento = TVUDiPosTipoAlinhamento::alEsquerda;
  std::uint8_t espacoEntreLinhas = 0;
  TVUDiPosPaginaCodigo paginaDeCodigo = TVUDiPosPaginaCodigo::pc850;
  int colunasFonteNormal = 48;
  bool ativo = false;
  int temCheque = 0;
  int timeOut = 300;
  bool serial = false;
  bool tcp = false;
  std::vector<Troca> trocas;
  std::vector<std::string> enviados;

 private:
  std::map<std::string, std::deque<std::string>> answers_;
  // A negative value means no failure is scheduled; 0 would fail from the first exchange.
  int falhaEm_ = -1;
  std::vector<std::string> falhas_;
};

// Hex dump for readable failures: "1B 40".
inline std::string Hex(const std::string &bytes) {
  static const char *d = "0123456789ABCDEF";
  std::string s;
  // Unsigned, because a signed byte from 80 hex up would give a negative index into the digit
  // table.
  for (unsigned char c : bytes) {
    if (!s.empty()) s.push_back(' ');
    s.push_back(d[c >> 4]);
    s.push_back(d[c & 15]);
  }
  return s;
}

// Bytes from a hex text: "1B 40" gives ESC @.
inline std::string FromHex(const std::string &hex) {
  std::string s;
  // Holds the high digit until its partner arrives; -1 means none is waiting.
  int nibble = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else continue;
    // Separators are skipped without clearing the pending digit, so "1 B" also gives one byte, and
    // an odd digit at the end is dropped.
    if (nibble < 0) {
      nibble = v;
    } else {
      s.push_back(static_cast<char>(nibble * 16 + v));
      nibble = -1;
    }
  }
  return s;
}
