// TFrmImportaNFCE: the NFC-e work list's issuing run (preparation, issue, validate, sign, send, print), kept hidden.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class TDM1;
class TFrmMenu;
class TFormNFCE;
class TListaNFCE;

class TFrmImportaNFCE : public QWidget {
  Q_OBJECT
 public:
  TFrmImportaNFCE(TDM1 &dm, TFrmMenu &menu, QWidget *parent = nullptr);
  ~TFrmImportaNFCE() override;

  // A fresh fiscal screen; the previous one stays alive until the list goes.
  TFormNFCE &NovaFormNFCE();
  TFormNFCE &FormNFCE();

  void DBGrid1CellClick();
  void btnGerarNFEClick();
  void btnValidarXMLClick();
  void BtnAssinarClick();
  void btnCriarEnviarClick();
  void btnImprimirClick();

  // `Lblocal` <- the current sale's document file, or the placeholder when no sale is current or it has none:
  // the list's actions take the document of the sale they stand on, never one left from an earlier sale.
  void DocumentoDaVenda();

  // True while a web-service step runs; a second step is refused meanwhile.
  bool Ocupada() const { return ocupada_ > 0; }

  static constexpr const char *SemArquivo = "Local do arquivo";
  QLabel *Lblocal, *LBImpostos;
  QCheckBox *CheckBox3, *CHTudo;
  QComboBox *Origem;
  QPlainTextEdit *Memo1;
  QPushButton *btnGerarNFE, *btnValidarXML, *BtnAssinar, *btnCriarEnviar, *btnImprimir;
  // The visible work list (filters, grids, tax tab, document actions) around the controls above.
  TListaNFCE *Visivel = nullptr;

 private:
  friend class TEmissaoOcupada;
  bool Recusar();
  void GravarNumeracao(int numero);
  void NumerarReceber();
  void Historico(const QString &linha);
  void Contingencia(int atual);
  int NumeroAtual();

  TDM1 &dm_;
  TFrmMenu &menu_;
  std::vector<std::unique_ptr<TFormNFCE>> telas_;
  int ocupada_ = 0;
};

extern TFrmImportaNFCE *FrmImportaNFCE;

class NFCeHandOver;
// The payment screens' NFC-e hand-over to a work list: prepare, recreate the fiscal screen's settings, issue.
std::unique_ptr<NFCeHandOver> EntregaNFCeDaLista(TFrmImportaNFCE &lista);

// Creates the work list and the fiscal screen for the run, registers the NFC-e hand-over of the payment screens
// and the sale screen's "Configurar NFCE".
void LigarNFCeAoMenu(TFrmMenu &menu);
