// The add-on windows: TFrmAdicionais ("ITENS ADICIONAIS", the add-on list of the product just added) and
// TFrmAdicionail ("Adicionais do item", products of the group "ADICIONAIS" attached to the current item).
// Touch entry and every other road that adds a product offers its add-ons with TFrmMenu::OferecerAdicionais().
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>

#include "platform/currency.h"

class QKeyEvent;
class QLabel;
class QPushButton;
class QTableWidget;
class TADOQuery;
class TDM1;
class TFrmMenu;

class TFrmAdicionais : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAdicionais(TFrmMenu &menu);

  // On showing: the maximum from Qtd.txt, nothing picked, the add-on rows of the data module listed.
  void FormActivate();
  // Picks or unpicks a row; a pick beyond the maximum is refused.
  void DBGrid1DblClick(int linha);
  // "OK - Inserir itens selecionados": each picked add-on becomes an item "(IA)" of the sale.
  void Button1Click();
  // "IGNORAR ITENS ADICIONAIS" (and Esc coming up).
  void Button2Click();

  QTableWidget *DBGrid1;
  QLabel *QTD;   // the maximum, as Qtd.txt holds it
  QLabel *QTD2;  // the count picked
  QPushButton *Button1;
  QPushButton *Button2;

 protected:
  void showEvent(QShowEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

 private:
  struct TAdicional {
    QString CodigoProduto, Descricao;
    Currency Quant, ValorUnit;
    bool Selecionado = false;
  };
  void MostrarLinha(int linha);

  TFrmMenu &menu_;
  TDM1 &dm_;
  QList<TAdicional> linhas_;
};

class TFrmAdicionail : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAdicionail(TFrmMenu &menu);
  ~TFrmAdicionail() override;

  // On showing: the products of the group "ADICIONAIS", nothing picked.
  void FormActivate();
  void DBGrid1DblClick(int linha);
  void Cima2Click();  // "+"
  void Cima4Click();  // "-"
  // "OK - Inserir itens": the picked products attached to the sale's current item.
  void Button1Click();
  void Button2Click();  // "Cancelar - Ignorar"

  std::unique_ptr<TADOQuery> ProdutosGrid;
  QTableWidget *DBGrid1;
  QPushButton *Cima2;
  QPushButton *Cima4;
  QPushButton *Button1;
  QPushButton *Button2;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  struct TEscolha {
    QString Indice, Codigo, Descricao;
    Currency Preco;
    bool Selecionado = false;
    int Quantidade = 0;
  };
  void MostrarLinha(int linha);

  TFrmMenu &menu_;
  TDM1 &dm_;
  QList<TEscolha> linhas_;
};

// The windows of the run belonging to `menu`, made on first need when the start-up did not make them.
TFrmAdicionais &FrmAdicionaisDe(TFrmMenu &menu);
TFrmAdicionail &FrmAdicionailDe(TFrmMenu &menu);
