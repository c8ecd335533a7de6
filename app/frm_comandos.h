// TFrmComandos ("Comandos a inserir"): the order commands, picked for the selected item or added as items, and kept.
#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "orders/commands.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TADOQuery;
class TTelaPedidos;

class TFrmComandos : public QDialog {
  Q_OBJECT

 public:
  TFrmComandos(TTelaPedidos &tela, QWidget *parent = nullptr);
  ~TFrmComandos() override;

  void FormShow();                       // Marca.txt, the rights, the full list
  void Edit1KeyUp();                     // the filter
  void SpeedButton2Click();              // OK: the selected commands
  void SpeedButton1Click(const QString &arquivo);  // the picture of the current command
  void SpeedTecClick();                  // "Abrir teclado"
  void ButtonClick();                    // "<<"
  void SPButtonClick();                  // ">>"
  void DBGrid1CellClick(bool incluir);   // the command under the cursor alone (no control)
  void Inserir();                        // a new command (navigator)
  void Excluir();                        // deletes the current command (navigator)
  // The commands selected, in list order.
  std::vector<TComando> Selecionados() const;

  QLineEdit *Edit1 = nullptr;
  QTableWidget *DBGrid1 = nullptr;
  QLabel *DBImage1 = nullptr;
  QPushButton *SpeedButton1 = nullptr, *Button = nullptr, *SPButton = nullptr, *SpeedTec = nullptr,
              *SpeedButton2 = nullptr, *Novo = nullptr, *Apagar = nullptr;
  QCheckBox *CheckBox1 = nullptr;
  std::unique_ptr<TADOQuery> Comandos;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;

 private:
  void Carregar(const QString &filtro);
  void MostrarLinha(int linha);
  void Gravar(int linha, int coluna);
  void MostrarFoto();
  void Fechar();
  TTelaPedidos &tela_;
  bool podeEditar_ = false;
  bool carregando_ = false;
};

// The commands window of the run (set by the start-up, else made on first use).
extern TFrmComandos *FrmComandos;
