// The till's customer data entry: the record window TFrmCadCli, the district list TFrmBairro and the sales
// history TFiltrarVendas.
#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class TADOQuery;
class TDM1;
class TFrmMenu;

// A form over one customer, shown not modally. It opens on the shared customer dataset's current row: its
// opener has put the row into insert state (a new customer) or left it as it is (a change). From then on the
// record works on a row of its own, the customer of that key or the new one with the opener's values, so a
// search, a new sale or any other window that moves the shared dataset meanwhile does not change whom it saves.
class TFrmCadCli : public QDialog {
  Q_OBJECT
 public:
  TFrmCadCli(TFrmMenu &menu, const QString &colar, QWidget *parent = nullptr);
  ~TFrmCadCli() override;

  void SpeedButton1Click();  // "OK Alterar/Cadastrar": save
  void BuscarClick();        // postal-code lookup
  void CarregarFoto(const QString &arquivo);
  void FotoClick();          // "Carreg. imagem (.jpg .bmp)"
  void Colar(QWidget *campo);
  // The district chosen in the district list.
  void DefinirBairro(const QString &bairro);
  // The district box's list read again from the shared district list, in its order; the text typed stays.
  void LerBairros();

  // The editor of a column (QLineEdit, QComboBox or QPlainTextEdit), by column name.
  QWidget *Campo(const QString &coluna) const { return campos_.value(coluna); }
  QLineEdit *EdtCEP;          // "Busca por CEP:"
  QLabel *LbColar;            // the text typed in the customer search
  QLabel *Foto;
  QPushButton *SpeedButton1, *BtnBuscar, *BtnFoto, *BtnBairros;
  QPushButton *ColarFone, *ColarCelular, *ColarNome;

  // Asks the photo file (the Qt file dialog; tests set their own).
  static std::function<QString()> EscolherArquivo;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  void Ler();
  void Gravar();
  QString Texto(const QString &coluna) const;
  void DefinirTexto(const QString &coluna, const QString &texto);
  void Cancelar();
  void AbrirRegistro();
  TFrmMenu &menu_;
  TDM1 &dm_;
  std::unique_ptr<TADOQuery> cliente_;  // the record's own row: the customer of its key, or the new one
  QMap<QString, QWidget *> campos_;
  QByteArray foto_;
  bool fotoAlterada_ = false;
  bool fechando_ = false;
};

// The districts and their delivery fees, editable, with an on-screen keyboard for a till without one;
// lives for the whole run.
class TFrmBairro : public QDialog {
  Q_OBJECT
 public:
  explicit TFrmBairro(TDM1 &dm, QWidget *parent = nullptr);
  ~TFrmBairro() override;
  void Carregar();
  void InserirClick();
  void ExcluirClick();
  void EditarClick();  // the current cell opened for typing
  // The on-screen keyboard types into the current cell, which a first key opens as a keyboard's key does (its
  // text selected, so the key replaces it); Apagar takes back a character, Enter posts the cell and goes from
  // a name on to its fee.
  void Teclar(const QString &texto);
  void TeclaApagar();
  void TeclaEnter();
  QTableWidget *DBGrid1;
  QPushButton *BtnInserir, *BtnExcluir, *BtnEditar;
  QWidget *TouchKeyboard1;  // its keys: "TeclaA" … "TeclaZ", "Tecla0" … "Tecla9", "TeclaEspaco", "TeclaEnter"…

 protected:
  void done(int result) override;
  void showEvent(QShowEvent *event) override;

 private:
  QWidget *CriarTeclado();
  QLineEdit *AbrirCelula();
  void IrParaValor();
  TDM1 &dm_;
  bool carregando_ = false;
};

// "Relatorio de vendas detalhado": the items of every sale of a customer and their total.
class TFiltrarVendas : public QDialog {
  Q_OBJECT
 public:
  explicit TFiltrarVendas(TDM1 &dm, QWidget *parent = nullptr);
  ~TFiltrarVendas() override;
  void ListarClick();
  QComboBox *DBLookupCliente;
  QPushButton *Listar;
  QTableWidget *DBGrid1;
  QLabel *LbTotal;

 private:
  TDM1 &dm_;
};

// A new record window on the shared customer dataset's current row, shown not modally.
// `dono` is the window it opens from (the sale screen when nullptr).
TFrmCadCli *AbrirFrmCadCli(TFrmMenu &menu, const QString &colar, QWidget *dono = nullptr);
// A new history window on the shared customer dataset's current customer, listed at once.
TFiltrarVendas *AbrirFiltrarVendas(TFrmMenu &menu, QWidget *dono = nullptr);

extern TFrmCadCli *FrmCadCli;
extern TFrmBairro *FrmBairro;
extern TFiltrarVendas *FiltrarVendas;
