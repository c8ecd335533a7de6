// TTelaFundo: the idle sale window between sales; its first code, Esc or a click starts the next sale.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;

class TTelaFundo : public QDialog {
  Q_OBJECT

 public:
  // How the window was left, for the sale screen to go on (AbrirCaixa: Ctrl+A, the sale screen's "Abrir Caixa").
  enum class TSaida { Nenhuma, Codigo, Esc, Clique, AbrirCaixa };

  explicit TTelaFundo(QWidget *parent = nullptr);

  void FormShow();
  // Over a sale a restart gave back: the prompt says that sale goes on, not that one starts; `pendencia`,
  // when given, says what is left of a sale stopped between two payment steps instead.
  void VendaRetomada(int codigo, const QString &pendencia = {});
  void ImageFundoClick();
  void ImageFundoMouseEnter();

  TSaida Saida() const { return saida_; }
  QString Codigo() const;

  QLabel *Label1;
  QLabel *ImageFundo;
  QLabel *ImageBrivo;
  QLineEdit *EdtCodigo;
  QLabel *Label2;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void Sair(TSaida saida);
  TSaida saida_ = TSaida::Nenhuma;
};
