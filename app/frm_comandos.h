// TFrmComandos ("Comandos a inserir"): the order commands, picked for the selected item or added as items, and kept.
#pragma once

#include <QDialog>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "orders/commands.h"

class QCheckBox;
class TDBNavigator;
enum class TNavigateBtn;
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
  // Asks the picture's file (the file picker; tests set their own).
  static std::function<QString()> EscolherArquivo;
  void SpeedTecClick();                  // "Abrir teclado"
  void ButtonClick();                    // "<<"
  void SPButtonClick();                  // ">>"
  void DBGrid1CellClick(bool incluir);   // the command under the cursor alone (no control)
  // The navigator: a new command, the current one deleted or put into edit, its changes posted or
  // cancelled, the list reloaded; the moves post the row being edited, as leaving it in the grid does.
  void DBNavigator1Click(TNavigateBtn botao);
  void Inserir();
  void Excluir();
  void Editar();
  void Gravar();
  void Cancelar();
  void Atualizar();  // the list reloaded, on the same command
  // The commands selected, in list order.
  std::vector<TComando> Selecionados() const;

  QLineEdit *Edit1 = nullptr;
  QTableWidget *DBGrid1 = nullptr;
  QLabel *DBImage1 = nullptr;
  QPushButton *SpeedButton1 = nullptr, *Button = nullptr, *SPButton = nullptr, *SpeedTec = nullptr,
              *SpeedButton2 = nullptr;
  TDBNavigator *DBNavigator1 = nullptr;
  QCheckBox *CheckBox1 = nullptr;
  std::unique_ptr<TADOQuery> Comandos;

 protected:
  void showEvent(QShowEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyReleaseEvent(QKeyEvent *event) override;
  void done(int result) override;

 private:
  // Reloads the list with `filtro`, after posting the row being edited; on the command of `id` when it is
  // still listed, else on the first.
  void Carregar(const QString &filtro, const QVariant &id = {});
  // The grid redrawn from the dataset as it stands (a row inserted, cancelled or deleted).
  void MostrarTudo();
  void MostrarLinha(int linha);
  // A cell typed: the row goes into edit with the new value, which waits for a post.
  void CelulaEditada(int linha, int coluna);
  // Posts the row being edited; false, after the message, when it cannot be.
  bool GravarPendente();
  void SeguirLinha(int linha);
  void AtualizarNavegador();
  void FecharEditor(bool confirmar);
  void MostrarFoto();
  void Fechar();
  TTelaPedidos &tela_;
  bool podeEditar_ = false;
  bool carregando_ = false;
};

// The commands window of the run (set by the start-up, else made on first use).
extern TFrmComandos *FrmComandos;
