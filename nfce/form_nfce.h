// TFormNFCE: the fiscal administration screen, its settings file and the operations the issuing run calls.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "platform/exception.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTreeWidget;
class TDM1;
class TFrmMenu;
class TFrmImportaNFCE;
class ZIZUzIVe;
class NotaFiscal;
class TVUDiMail;
class TVUDiPosPrinter;
class ZIZUzIVeDANFCeFortes;
class ZIZUzIVeDANFeESCPOS;
class ZIZUzIVeDANFeRL;

// A refusal the fiscal screen has already shown in its own box.
class ENFCeRecusaMostrada : public Exception {
 public:
  using Exception::Exception;
};

class TFormNFCE : public QDialog {
  Q_OBJECT
 public:
  // Creation: component and printers, boxes, then the settings file (Part of the creation steps).
  TFormNFCE(TDM1 &dm, TFrmMenu &menu, TFrmImportaNFCE &lista, QWidget *parent = nullptr);
  ~TFormNFCE() override;

  ZIZUzIVe &VUDiNFe1() { return *nfe_; }
  TVUDiMail &VUDiMail1() { return *mail_; }
  // The document printers: the receipt report ("Cupom") and the ESC/POS receipt ("Direta") with its POS printer.
  ZIZUzIVeDANFCeFortes &VUDiNFeDANFCeFortes1() { return *fortes_; }
  ZIZUzIVeDANFeESCPOS &VUDiNFeDANFeESCPOS1() { return *escpos_; }
  ZIZUzIVeDANFeRL &VUDiNFeDANFeRL1() { return *a4_; }
  TVUDiPosPrinter &VUDiPosPrinter1() { return *pos_; }

  // Settings file.
  void GravarConfiguracao();
  void LerConfiguracao();
  void btnSalvarConfigClick();
  void ChOffClick();
  // Sets the contingency switch as the operator's click would (saves and re-reads the file when it changes).
  void SetContingencia(bool ligada);
  void AtualizaSSLLibsCombo();
  void CarregarXMLNavegador(const QString &resposta);
  void CarregarArvoreRetorno(const QString &resposta);

  // The builder of the current sale; true when a document was completed.
  bool btnGerarNFEClick();
  // The steps of the issuing run on the work list's current document (`Lblocal`).
  void btnValidarXMLClick();
  void Button1Click();  // sign
  void btnCriarEnviarClick();
  // The two halves of the send: only the first one's failure is a failed send.
  void EnviarDocumento();
  void RegistrarEnvio();  // answers on the screen, the document rewritten with its protocol
  void btnImprimirClick();

  // Administration.
  void btnStatusServClick();
  void btnConsultarClick();
  void ButProtClick();
  // `conferir`, when given, sees the loaded document before anything is sent and raises to refuse it;
  // `antesDoEnvio`, once the reason is typed, raises to send nothing. "Cancelar" on the reason box backs out
  // with ENFCeRecusaMostrada, nothing sent.
  void BtnCancelarEventoClick(const std::function<void(const NotaFiscal &)> &conferir = {},
                              const std::function<void()> &antesDoEnvio = {});
  void btnEnviarEmailClick();
  void btnGerarTXTClick();
  // Inspection tree of the current sale's document on the "NFe" tab (the work list's "Chave de acesso").
  void ButImpostosClick();
  void sbtnGetCertClick();
  void sbtnLogoMarcaClick();
  void sbtnPathSalvarClick();
  void Button2Click();  // "OK" beside "Início da NFE:"
  void BtAmpliarClick();
  void Button3Click();
  void Button5Click();
  void FormActivate();

  // The open dialog of the document operations; tests put their own (empty: cancelled).
  std::function<QString(const QString &titulo, const QString &filtro, const QString &pasta)> EscolherArquivo;
  std::function<QString(const QString &filtro)> EscolherArquivoSalvar;
  std::function<QString(const QString &inicio)> EscolherPasta;

  // Settings tab.
  QComboBox *cbSSLLib, *cbCryptLib, *cbHttpLib, *cbXmlSignLib, *cbSSLType, *cbFormaEmissao, *cbModeloDF, *cbVersaoDF;
  QLineEdit *edtCaminho, *edtSenha, *edtNumSerie, *edtFormatoAlerta, *edtIdToken, *edtToken, *EdtIDCSRT, *EdtCSRT;
  QCheckBox *cbxAtualizarXML, *cbxExibirErroSchema, *cbxRetirarAcentos, *ckSalvar, *ChOff, *ChAut;
  QLineEdit *edtPathLogs, *edtPathSchemas, *EditLargura;
  QComboBox *cbUF, *rgTipoAmb, *CBSincrono, *ComboFormato;
  QCheckBox *cbxVisualizar, *cbxSalvarSOAP, *cbxAjustarAut;
  QLineEdit *edtAguardar, *edtTentativas, *edtIntervalo, *EdtPorta, *edtCABundle;
  QLineEdit *edtProxyHost, *edtProxyPorta, *edtProxyUser, *edtProxySenha;
  QCheckBox *cbxSalvarArqs, *cbxPastaMensal, *cbxAdicionaLiteral, *cbxEmissaoPathNFe,
      *cbxSalvaCCeCancelamentoPathEvento, *cbxSepararPorCNPJ, *cbxSepararPorModelo;
  QLineEdit *edtPathNFe, *edtPathCan, *edtPathInu, *edtPathDPEC, *edtPathCCe, *edtPathEvento;
  QLineEdit *edtEmitCNPJ, *edtEmitIE, *edtEmitRazao, *edtEmitFantasia, *edtEmitFone, *edtEmitCEP, *edtEmitLogradouro,
      *edtEmitNumero, *edtEmitComp, *edtEmitBairro, *edtEmitCodCidade, *edtEmitCidade, *edtEmitUF;
  QLineEdit *edtRespTecCNPJ, *edtRespTecContato, *edtRespTecEmail, *edtRespTecFone;
  QLineEdit *edtSmtpHost, *edtSmtpPort, *edtSmtpUser, *edtSmtpPass, *edtEmailAssunto;
  QCheckBox *cbEmailSSL;
  QPlainTextEdit *mmEmailMsg;
  QComboBox *rgTipoDanfe;
  QLineEdit *edtLogoMarca;
  QLabel *Label1;
  QPushButton *sbtnGetCert, *btnSubjectName, *Button5, *sbtnPathSalvar, *sbtnLogoMarca;

  // Actions and panes.
  QPushButton *btnStatusServ, *btnSalvarConfig, *BtAmpliar, *Button2, *Button3;
  // "AÇÕES NFE": shown disabled, nothing enables them.
  QPushButton *btnImprimir, *btnConsultar, *btnValidarXML, *btnCancNF, *btnCriarEnviar, *btnInutilizar, *btnConsCad,
      *btnGerarPDF, *btnEnviarEmail, *btnConsultarRecibo, *btnImportarXML, *btnConsultarChave, *btnCancelarChave,
      *btnGerarTXT, *btnCarregarXMLEnviar, *btnCartadeCorrecao, *btnValidarAssinatura, *btnGerarNFE, *Button1,
      *BtnCancelarEvento, *btnInutilizacaoMultiplaIndividual, *btnInutilizacaoMultiplaFaixa;
  // Hidden for the whole run.
  QPushButton *ButImpostos, *btnMensErro;
  QSpinBox *SP1;
  QPlainTextEdit *MemoResp, *WBResposta, *memoLog, *memoRespWS, *MemoDados, *MemoMensagem;
  QTreeWidget *trvwNFe, *TreeViewRetornoConsulta;
  QTabWidget *PaginasResposta;

 protected:
  void showEvent(QShowEvent *e) override;

 private:
  void MontarTela();
  QString DocumentoDaLista(bool &cancelado, const QString &titulo);
  void CarregarDocumento(const QString &arquivo);
  void MostrarStatus();
  // The builder's items, totals and payments; the payment its detPag declares, in the shop's form names, goes
  // into `declarado`.
  void PreencherItens(class TNFe &nfe, struct TPagamentoDeclarado &declarado);

  TDM1 &dm_;
  TFrmMenu &menu_;
  TFrmImportaNFCE &lista_;
  void MontarImpressoras();
  std::unique_ptr<ZIZUzIVe> nfe_;
  std::unique_ptr<TVUDiMail> mail_;
  std::unique_ptr<TVUDiPosPrinter> pos_;
  std::unique_ptr<ZIZUzIVeDANFCeFortes> fortes_;
  std::unique_ptr<ZIZUzIVeDANFeESCPOS> escpos_;
  std::unique_ptr<ZIZUzIVeDANFeRL> a4_;
  bool lendo_ = false;
  QString ultimoArquivo_;
};

// Decimal places of unit prices for the whole program (set at each creation of the fiscal screen).
extern int CasasDecimaisPreco;

// The newest fiscal screen (created at start-up and again by the work list and the payment screens).
extern TFormNFCE *FormNFCE;

// The status window ("Status do sistema") in front of the window the cashier is looking at, with `texto`, painted
// before the call returns; an empty text hides it.
void MostrarJanelaDeStatus(const QString &texto);
// The wait for another till's write lock: `texto` in a box of the status window's face ("frmEsperaDoBanco") over the
// window the cashier is looking at, as wide as the text; an empty text hides it. Called from inside SQLite's wait, it
// runs no message loop, and the box takes neither the keyboard nor the activation, so the keys typed meanwhile stay
// queued for the field with the focus. A status window on screen makes way for the box and comes back after it.
void MostrarJanelaDeEspera(const QString &texto);
