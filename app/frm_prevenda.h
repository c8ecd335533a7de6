// TFrmPrevenda: the pre-sales ("Rascunho"), made the sale in progress again or purged all at once.
#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;
class TADOQuery;
class TFrmMenu;

class TFrmPrevenda : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmPrevenda(TFrmMenu &menu, QWidget *parent = nullptr);
  ~TFrmPrevenda() override;
  void Carregar();
  void Button1Click();  // "Importar "
  void Button3Click();  // "Limpar Pré-vendas"
  QTableWidget *DBGrid1;
  QPushButton *Button1, *Button2, *Button3;

 private:
  TFrmMenu &menu_;
  TADOQuery *lista_;
};

// "Configurar Impresso": the 17 receipt header lines of the Impresso row.
class QLineEdit;
class TDM1;
class TFrmImpresso : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmImpresso(TDM1 &dm, QWidget *parent = nullptr);
  ~TFrmImpresso() override;
  void Ler();
  void Gravar();    // navigator "post"
  void Cancelar();  // navigator "cancel"
  QLineEdit *Linha[17];
  QPushButton *BtnGravar, *BtnCancelar;

 protected:
  void showEvent(QShowEvent *event) override;

 private:
  TDM1 &dm_;
};

extern TFrmImpresso *FrmImpresso;
