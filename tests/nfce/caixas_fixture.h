// The tills of the NFC-e tests besides the fixture's own: a second till on the shop's database, and a till started
// as the program starts it (the power-cut test's child run and its restart).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <functional>
#include <optional>
#include <string>

#include <QPair>

#include "app/sale_fixture.h"
#include "app/sale_state.h"
#include "data/dm1.h"
#include "nfce/importa_nfce.h"
#include "payment/handover.h"
#include "payment/payment_fixture.h"
#include "platform/gui/scripted_dialogs.h"

// Another till of the shop, started now on the same database: its own data module (its settings row read at its
// start), menu, work list and fiscal screen, and a till of its own in the hold table ("CAIXA2", "/pdv/caixa2").
struct TSegundoCaixaNFCe {
  TDM1 dm;
  TMenuPagamento menu{dm};
  TFrmImportaNFCE lista{dm, menu};
  std::unique_ptr<NFCeHandOver> entrega;
  TSegundoCaixaNFCe(const QString &link, const QString &servidor);
  ~TSegundoCaixaNFCe();
  // The sale made the till's current one, as its sale screen leaves it before the payment.
  void Abrir(int codigo);
};

// The child run of the power-cut test (NFCeTest.CaixaCortadoNumaEtapa): the step it stops at, the services table of
// the parent's stand-in, and the file where it leaves its folder, its sale and the DANFCes it printed.
extern const char *const EtapaDoCorte;
extern const char *const ServicosDoCorte;
extern const char *const SaidaDoCorte;
// Set when the parent's authority rejects the document: the child answers the rejection's box too.
extern const char *const RejeicaoDoCorte;

// What CaixaCortadoNumaEtapa left when cut: its folder, its sale and the DANFCes it had printed.
struct TCorte {
  std::string Pasta;
  int Codigo = 0;
  size_t Impressos = 0;
};

// CaixaCortadoNumaEtapa in a child process of this test program, on the services table of the parent's authority,
// cut at `etapa`, with the `extra` variables of its environment; nullopt, with its output in `saida`, when it never
// reached it.
std::optional<TCorte> CortarNaEtapa(TEtapaVenda etapa, const std::filesystem::path &pasta, std::string &saida,
                                    const QList<QPair<const char *, QString>> &extra = {});

// The till's sale screen whose F7 opens the payment window and Ctrl+D the discount window as the program's do, modal
// over it, and whose start prints a DANFCe through the NFC-e hand-over.
class TCaixaCompleto : public TSaleMenu {
 public:
  explicit TCaixaCompleto(TDM1 &dm);
  void TrocoClick() override { TFrmMenu::TrocoClick(); }
};

// The till started as the program starts it: the NFC-e work list as its hand-over, ADMIN logged in with the shift
// found open, `respostas` given to the start's questions after that one, the sale screen shown (the sale this till
// left given back, or a new one). The start's questions and messages.
QStringList Iniciar(TCaixaCompleto &m, ScriptedDialogs &dialogs, const QList<int> &respostas = {});
// The payment window as QueueModal opens it: shown, then F9 over what it shows, `respostas` questions answered with the
// first button (the receipt question last); its result.
std::function<int(QDialog &)> F9NaJanela(ScriptedDialogs &dialogs, int respostas = 1);

// The program folder a test points the till at while it lives.
class TNaPasta {
 public:
  explicit TNaPasta(const std::filesystem::path &pasta);
  ~TNaPasta();

 private:
  std::filesystem::path volta_;
};
