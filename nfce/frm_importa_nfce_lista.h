// The visible part of the NFC-e work list: filters, searches, sale and item grids, tax tab and document actions.
#pragma once

#include <QString>
#include <QWidget>

#include "app/sale_state.h"

class QButtonGroup;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTableWidget;
class TDataSetModel;
class TDM1;
class TFrmImportaNFCE;
class TFrmMenu;

class TListaNFCE : public QWidget {
  Q_OBJECT
 public:
  // Builds the visible controls into `lista` and moves the run part's controls among them.
  TListaNFCE(TFrmImportaNFCE &lista, TDM1 &dm, TFrmMenu &menu);

  // The window as the sale screen's "Import. NFCE" shows it: modal, each showing a fresh start.
  void Mostrar();
  void FormShow();
  void FormActivate();

  void Label41Click();  // "Executar"
  void Button3Click();  // "Desfazer filtro"
  void Button4Click();  // "Busca por Núm. NFE"
  void Button5Click();  // "Busca por Cliente"
  void DBGrid1CellClick(int linha);
  void DBGrid1KeyUp();
  void A1Click();  // "Ajuste"
  // "Gerar NFe": the run's issue of the sale the grid holds, as the list read it.
  void GerarNFeClick();
  void CB1Change();
  void SalvarClick();
  void btnConsultarClick();
  void btnEnviarEmailClick();
  void Button2Click();  // "Cancelar Nota"
  void Button8Click();  // "Chave de acesso"
  void Button9Click();  // "Gerar TXT"
  void ButProtClick();
  void ButtClienteClick();
  void ButProdutosClick();
  void SpeedButton1Click();  // "NFE - Utilitário"

  // "Cancelar Nota" after the cancellation event: the status, then the reversal the operator confirms.
  void CancelarEEstornar();

  // Hands the message to the user's mail client ("to", "subject", "body", "attachment0"…); false on failure.
  static bool EnviarEmailMAPI(QWidget *pai, const QList<QPair<QString, QString>> &valores);

  // Refills both grids and the tax boxes from the current sale dataset.
  void Atualizar();
  // Refills what belongs to the current sale: items, tax boxes, the document label and the buttons.
  void AtualizarVenda();
  // The sale grid's columns show their contents whole and together fill the grid's width.
  void AjustarColunas();

  QDateEdit *DateTimePicker1, *DateTimePicker2;
  QPushButton *Label41;
  QRadioButton *Aberta, *Gerada, *Rejeitada, *Enviada, *Canceladas;
  QPushButton *Button3, *Button4, *Button5;
  QTableWidget *DBGrid1;
  // The sale's items, each cell posted to its item row as it is typed: the NFC-e is built from those rows.
  QTableView *DBGrid2;
  QMenu *PopupMenu1;
  QTabWidget *PageControl1;
  QComboBox *CB1, *DBComboBox1, *DBComboBox2, *DBComboBox3, *DBComboBox4, *DBComboBox5, *DBComboBox6, *DBComboBox8,
      *DBComboBox9, *DBComboBox10;
  QLineEdit *DBEdit3;
  QPushButton *ButtCliente, *ButProdutos, *SpeedButton1;
  QPushButton *Button8, *Salvar, *btnConsultar, *btnEnviarEmail, *Button2, *Button9, *ButProt;

 private:
  // A sale's NFC-e state as the list read it: what each document action names, so that none acts on a sale
  // another till changed since.
  struct TEstadoLido {
    int Codigo = 0;
    QString Status, ChaveNFE, ProtocoloNFE, LocalXML2, Transmitido;
    int NumNFCE = 0;
    TLinhaVenda Linha() const;
  };
  // The current row of the sale dataset.
  TEstadoLido EstadoLido();
  // The SQL condition (beginning with " and ") of a Venda row still as `lido` read it and in no other till's
  // hands; its values are appended to `params`.
  QString CondicaoDoLido(const TEstadoLido &lido, QVariantList &params);
  // Why the sale is no longer as `lido` read it, in the words the tills use.
  QString MudouDesdeALista(const TEstadoLido &lido);
  // Whether the sale is still as the list read it and in no other till's hands; otherwise the cashier is told
  // why, the list reads the sale again, and false.
  bool AindaComoLida(const TEstadoLido &lido);
  void CancelarEEstornar(const TEstadoLido &lido);
  // " or Codigo in (…)": this till's sales with an NFC-e number or document whose payment is not written.
  QString DoCaixaAFinalizar();
  bool Permitido(const QString &coluna);
  bool SemDocumento();
  void Abrir(const QString &sql, const QVariantList &params, bool ultimo);
  void CarregarCampos();
  void CarregarItens();
  // Each button enabled only when it can act on the sale the list stands on.
  void AjustarBotoes();
  void PararPassos();
  // The grid's highlighted row becomes the current sale, with its items, customer and document.
  void EscolherLinha(int linha);
  void Historico(const QString &linha);
  void Campo(QComboBox *box, const char *coluna);
  // Runs a handler, shows what it raises and refills the grids.
  void Executar(void (TListaNFCE::*acao)());

  TFrmImportaNFCE &lista_;
  TDM1 &dm_;
  TFrmMenu &menu_;
  TDataSetModel *itens_ = nullptr;
  bool carregando_ = false;
  bool ajustando_ = false;
  int vendaDosPassos_ = -1;
};
