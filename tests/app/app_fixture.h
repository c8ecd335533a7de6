// The sale-screen tests' shop: a demo database in a temporary program folder, scripted dialogs and modal windows.
#pragma once

#include <QDialog>
#include <QPalette>
#include <QStringList>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "app/frm_menu.h"
#include "platform/gui/scripted_dialogs.h"
#include "support/test_paths.h"

class TDM1;
class TADOConnection;

// Rows of a query on `db` as "col1|col2|…".
QStringList LinhasEm(TADOConnection &db, const QString &sql);

// The till's own look ("Light") while it lives, for the tests of what a cashier reads on screen.
class TEstiloDoCaixa {
 public:
  TEstiloDoCaixa();
  ~TEstiloDoCaixa();

 private:
  QString folha_;
  QPalette paleta_;
};

// A sale screen whose later operations record their calls instead of opening their windows.
class TTestMenu : public TFrmMenu {
 public:
  using TFrmMenu::TFrmMenu;
  using TFrmMenu::FaltaLigacao;
  QStringList Chamadas;

  void inserirClick() override { Chamadas << "inserirClick"; }
  void AbrirNovaVenda() override { Chamadas << "AbrirNovaVenda"; }
  void SalvarClick() override { Chamadas << "SalvarClick"; }
  void CalcularClick() override { Chamadas << "CalcularClick"; }
  void AutosenhaClick() override { Chamadas << "AutosenhaClick"; }
  void OKClick() override { Chamadas << "OKClick"; }
  void IncluirClick() override { Chamadas << "IncluirClick"; }
  void ComandosClick() override { Chamadas << "ComandosClick"; }
  void SpeedIndicarClick() override { Chamadas << "SpeedIndicarClick"; }
  void BuscarClienteVendas() override { Chamadas << "BuscarClienteVendas"; }
  void IndicarVendedor() override { Chamadas << "IndicarVendedor"; }
  QString PedirQuantidade(bool &ok) override {
    Chamadas << "PedirQuantidade";
    ok = true;
    return Quantidade;
  }
  void ImprimirGaveta() override { Chamadas << "ImprimirGaveta"; }
  void A1Click() override { Chamadas << "A1Click"; }
  void F1Click() override { Chamadas << "F1Click"; }
  void DescontoClick() override { Chamadas << "DescontoClick"; }
  void ButDescClick() override { Chamadas << "ButDescClick"; }
  void RegistrarMesaClick() override { Chamadas << "RegistrarMesaClick"; }
  void MudarValorClick() override { Chamadas << "MudarValorClick"; }
  void MudarValorUnitarioClick() override { Chamadas << "MudarValorUnitarioClick"; }
  void MudarValorTotalClick() override { Chamadas << "MudarValorTotalClick"; }
  void MudarQuantidadeClick() override { Chamadas << "MudarQuantidadeClick"; }
  void AdicionaisClick() override { Chamadas << "AdicionaisClick"; }
  void ConsultaPrecosClick() override { Chamadas << "ConsultaPrecosClick"; }
  void HistoricoProdutosClick() override { Chamadas << "HistoricoProdutosClick"; }
  void O1Click() override { Chamadas << "O1Click"; }
  void CriarGrade() override { Chamadas << "CriarGrade"; }
  void Sincronizar() override { Chamadas << "Sincronizar"; }
  void SincronizarFinal() override { Chamadas << "SincronizarFinal"; }
  void MostrarTelaFundo() override { Chamadas << "MostrarTelaFundo"; }

  QString Quantidade = "1";
};

class AppTest : public ::testing::Test {
 protected:
  AppTest();
  ~AppTest() override;

  // The shop's link, for a TDM1 or a start-up of the test's own.
  QString Link() const;
  TDM1 &DM();
  // The sale screen, made on first use (its creation reads the option files).
  TTestMenu &Menu();
  // Logs `usuario` in without the login window and runs the first show (new sale and all).
  void Entrar(const QString &usuario);

  // The next modal window is run by `driver` (its return is the dialog's result).
  void QueueModal(std::function<int(QDialog &)> driver);
  // Drivers for the till's own windows.
  static std::function<int(QDialog &)> Login(const QString &usuario, const QString &senha);
  static std::function<int(QDialog &)> Senha(const QString &usuario, const QString &senha);
  // Rows of a table as "col1|col2|…".
  QStringList Linhas(const QString &sql);
  void Executar(const QString &sql, const QVariantList &params = {});
  // The messages and prompts shown so far.
  QStringList Mensagens() const { return dialogs.AskedTexts(); }
  void Ok(int n = 1) {
    for (int i = 0; i < n; ++i) dialogs.QueueAnswer(1);
  }

  testsupport::TempDir dir;
  ScriptedDialogs dialogs;
  QString adminSenha;
  std::deque<std::function<int(QDialog &)>> modais;
  QStringList terminou;  // exit codes asked for
  std::unique_ptr<TDM1> dm;
  std::unique_ptr<TTestMenu> menu;
};
