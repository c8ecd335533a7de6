// TFrmEscolhaProdVenda: the product picker "Escolha de produtos": a product by part of its description or by
// group, its quantity or bulk price, the stock check and the item row.
#pragma once

#include <QDialog>
#include <QString>
#include <QVariantList>
#include <memory>

class QCheckBox;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class TADOQuery;
class TDM1;
class TFrmMenu;
class TListaProdutos;

class TFrmEscolhaProdVenda : public QDialog {
  Q_OBJECT

 public:
  // Made at start-up: loads up to 500 products into the data module's product look-up.
  explicit TFrmEscolhaProdVenda(TFrmMenu &menu);
  ~TFrmEscolhaProdVenda() override;

  void FormShow();
  void FormActivate();
  // The products that are not "Matéria" and whose description contains the search text.
  void Buscar();
  // "Buscar": the search on demand; fewer than 3 letters are refused.
  void BtBuscaClick();
  void BtTodosClick();  // "Selecionar todos"
  void DBText11Click(const QString &grupo);  // a group tile
  // "Ok": the selected product into the sale.
  void OkClick();
  void CheckBox1Click();  // "Não buscar automaticamente" (BuscaAuto.qvx)
  bool Edit1KeyDown(QKeyEvent *event);
  void Edit1KeyUp(QKeyEvent *event);
  bool DBGrid1KeyDown(QKeyEvent *event);
  // The products listed.
  int Listados() const;

  QLineEdit *Edit1;
  QCheckBox *CheckBox1;
  QPushButton *BtBusca;
  QPushButton *BtTodos;
  QPushButton *Ok;
  QLabel *Image1;
  QPushButton *Cancelar;
  QLabel *LbOperador;
  QTableView *DBGrid1;
  QScrollArea *Grupos;
  std::unique_ptr<TADOQuery> TabGrupos;

  void done(int r) override;

 protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Listar(const QString &sql, const QVariantList &params);
  void CarregarGrupos();
  // The data module's product look-up on the list's selected product; false with an empty list.
  bool ProdutoSelecionado();
  void Recusar(const QString &texto);

  TFrmMenu &menu_;
  TDM1 &dm_;
  TListaProdutos *lista_;
  QGridLayout *tiles_;
  // The query of the list shown, read again at each showing.
  QString listagem_;
  QVariantList parametros_;
};

// The picker of the run belonging to `menu`, made on first need when the start-up did not make it.
TFrmEscolhaProdVenda &FrmEscolhaProdVendaDe(TFrmMenu &menu);
