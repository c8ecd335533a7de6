// TFrmQuantidade: the quantity dialog: a quantity, a unit price or a bulk total price, typed or read from the scale.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QKeyEvent;
class QPushButton;

// What the caller knows of the item.
struct TQuantidadeEntrada {
  bool PedirPreco = false;                  // ask for a unit price ("Preço") instead of a quantity
  bool SoInteiros = false;                  // the sale screen's integer-only switch (Int.qvx)
  double PrecoVendaVarR = 0;                // the current product's retail price, proposed in bulk mode
  std::function<void()> ExcluirItemAtual;   // deletes the sale's current item (when the sale has items)
};

// What the operator chose. A cancelled dialog, or one whose item was deleted, has nothing to apply.
struct TQuantidadeResultado {
  bool Cancelado = true;
  bool Granel = false;           // the value is the item's total price
  QString Texto;                 // Edit1 as the dialog left it
  std::optional<double> Valor;   // set exactly when not cancelled
};

class TFrmQuantidade : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmQuantidade(const TQuantidadeEntrada &entrada = {}, QWidget *parent = nullptr);
  ~TFrmQuantidade() override;

  // Shows the dialog modally and gives its answer; for the sale screen (F4), price lookup and item changes.
  static TQuantidadeResultado Perguntar(const TQuantidadeEntrada &entrada, QWidget *parent = nullptr);
  // The answer of a dialog that was shown and closed.
  TQuantidadeResultado Resultado() const;

  void FormShow();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void CheckBox2Click();

  QLabel *Label1;
  QLineEdit *Edit1;
  QPushButton *Button1;
  QPushButton *Button3;
  QPushButton *Button2;
  QCheckBox *CheckBox1;
  QCheckBox *CheckBox2;
  QMenu *PopupMenu1;

  void reject() override;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;

 private:
  // Keys the window sees before its controls: F4 reads the scale.
  bool FormKeyDown(QKeyEvent *event);
  enum class Verificacao { Fechar, Corrigido, Excluido, Invalido };
  // The OK checks: whether the answer may close the dialog.
  Verificacao VerificarResposta();
  bool SoInteirosAqui() const;

  TQuantidadeEntrada fEntrada;
  bool fCancelado = true;
};
