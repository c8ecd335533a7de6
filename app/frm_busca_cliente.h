// The customer and salesperson of a sale: the customer search TFrmBuscaClienteVendas, the overdue list
// TFrmPendentes and the salesperson dialog TFrmIndicaVend.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TADOQuery;
class TDM1;
class TFrmMenu;

// "Busca de clientes": shown modally with the sale row in edit state; the caller posts it afterwards.
class TFrmBuscaClienteVendas : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmBuscaClienteVendas(TFrmMenu &menu, QWidget *parent = nullptr);
  ~TFrmBuscaClienteVendas() override;

  void FormShow();             // the default customer and the districts
  void FormActivate();         // the search box emptied and focused
  void Edit1KeyUp();           // the list re-queried with the typed text
  void SpeedButton10Click();   // "Ok": the selection
  void AlterarClick();
  void CadastrarNovoClick();
  void HistoricoClick();       // "Exibir histórico do cliente"
  void EDTBuscaVendedorEnter(); // salesperson by badge code
  void VendedorEscolhido();    // the salesperson list or the commission box changed
  // After the record window saved: the list shows the customer and takes the focus.
  void ClienteSalvo();
  // Refreshes the list and the labels below it from the customer dataset.
  void MostrarLista();

  QLineEdit *Edit1;
  QTableWidget *DBGrid1;
  QLabel *LbNome, *LbEndereco, *LbCidade, *LbFone, *LbCelular, *LbPontoRef, *LbResgatar;
  QPushButton *SpeedButton10;  // "Ok"
  QPushButton *BtnCancelar, *BtnAlterar, *BtnCadastrar, *BtnHistorico;
  QLineEdit *EDTBuscaVendedor;
  QComboBox *DBLookupVendedor;
  QLineEdit *DBEditComissao;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  void MostrarDetalhes();
  void EscreverCliente(bool simples);
  bool TaxaDeEntrega();
  void CarregarVendedores();
  TFrmMenu &menu_;
  TDM1 &dm_;
  bool confirmando_ = false;
};

// "Contas a Receber pendentes": the overdue receivables of the customer, read-only, kept on top.
class TFrmPendentes : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPendentes(TADOQuery &contas, QWidget *parent = nullptr);
  ~TFrmPendentes() override;
  void Mostrar(TADOQuery &contas);
  QTableWidget *DBGrid1;
};

// "Indicação de vendedor": the sale's salesperson and its commission; made anew at each use.
class TFrmIndicaVend : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmIndicaVend(TFrmMenu &menu, QWidget *parent = nullptr);
  void Escolher(int linha);  // a salesperson chosen in the list
  void Button1Click();       // "OK"

  QTableWidget *DBGrid1;     // the salespeople by name
  QLineEdit *DBEditComissao;
  QLineEdit *EdtAtual;       // "Vendedor atual"
  QPushButton *Button1;

 private:
  TFrmMenu &menu_;
  TDM1 &dm_;
};

// The customer search of the run (made at start-up or on first use).
extern TFrmBuscaClienteVendas *FrmBuscaClienteVendas;
extern TFrmPendentes *FrmPendentes;
