// TDBNavigator: the row of buttons that moves through a grid's list and inserts, deletes, edits, posts,
// cancels and reloads its rows; the window that owns the list does the work.
#pragma once

#include <QWidget>
#include <array>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The buttons, in the order they stand (the platform's navigator's own names).
enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };

class TDBNavigator : public QWidget {
  Q_OBJECT

 public:
  explicit TDBNavigator(QWidget *parent = nullptr);

  // The button by its kind; its object name is the kind's name ("nbPost"), its hint says what it does.
  QPushButton *Botao(TNavigateBtn botao) const;
  // Enables the buttons for the list's state, as the platform's navigator does: moving away from the first or
  // the last row only, editing only while browsing, posting and cancelling only while a row is being edited
  // or inserted; inserting and deleting only when `podeIncluir`.
  void Atualizar(int linha, int linhas, bool editando, bool podeIncluir);

  // Runs on each click, with the button clicked.
  std::function<void(TNavigateBtn)> OnClick;

 private:
  std::array<QPushButton *, 10> botoes_{};
};

// Closes the cell editor open in `grade`, its text written into the cell when `confirmar`, else dropped;
// a navigator's post and cancel act on what the editor holds.
void FecharEditorDaGrade(QTableWidget *grade, bool confirmar);
// The line editor of `grade`'s open cell editor, or nullptr.
QLineEdit *EditorDaGrade(QTableWidget *grade);
