// TFrmImportaNFCE: the NFC-e work list's issuing run (preparation, issue, validate, sign, send, print), kept hidden.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "data/nfce_payment.h"
#include "payment/handover.h"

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
  // The current sale's document as a file this till reads: its own file or, where that is not here (a folder moved or
  // copied, another till's document), the authorised document the sale records in the shop database (NotaCompleta),
  // else the copy kept of its number's last document, written into this till's folder of documents; else LocalXML2.
  QString ArquivoDoDocumento();

  // The number the next NFC-e would take now: the company's highest plus one, read from the table.
  int ProximoNumero();
  // Whether `numero` is held by no sale of the company yet.
  bool NumeroLivre(int numero);
  // The current sale's NFC-e number. A sale that holds one keeps it (the contingency issue after a failed send, a
  // resend); otherwise the next number (or `pedido`, the operator's) is drawn and recorded on the sale and in the
  // numbering table in one write under the database's write lock, before any document carries it, so no other till
  // and no later sale can draw it again. A number another sale holds is refused; a numbering row that cannot be
  // written raises EDatabaseError and no number is given.
  int ReservarNumero(std::optional<int> pedido = std::nullopt);
  // A sale whose NFC-e is issued for good: numbered, and sent, in contingency or cancelled.
  static bool Atrelada(const QString &status, int numero);

  // A sale whose number was drawn and whose document file exists but holds no key: the authority is asked
  // whether it has that document (a send whose answer was not recorded); true when it had it and the sale now
  // records it. `imprimir` false: no DANFCe now (a sale whose payment, still to be written, prints it).
  bool RetomarEnviada(bool imprimir = true);

  // Writes `campos` (the "set" list of an update, its values in `valores`) on the current sale while it holds number
  // `numero` and stands as the step in progress read it: awaiting its payment in no other till's hands (the
  // payment's issue), or as the work list showed it, without a document of another. Otherwise nothing is written,
  // the sale is read again, the cashier is told why and EEmissaoRecusada raised. `junto`, when given, runs after the
  // write and commits with it.
  void GravarNaEmissao(const QString &campos, QVariantList valores, int numero,
                       const std::function<void()> &junto = {});

  // True while a web-service step runs; a second step is refused meanwhile.
  bool Ocupada() const { return ocupada_ > 0; }

  // Issues the current sale for the payment screens: as "Gerar NFCE", but its DANFCe waits for
  // ImprimirDocumentoDaVenda, which the payment calls once the sale is received.
  void EmitirParaOPagamento();
  // The DANFCe of the document the current sale records.
  void ImprimirDocumentoDaVenda();
  // The prepaid card the payment looked up on this till (0: none): the one the number's claim spends.
  int CartaoConsultado();
  // The payment the last number's claim recorded as the one its document declares; nullopt when it recorded none.
  const std::optional<TPagamentoDeclarado> &DeclaradoNaReserva() const { return declaradoNaReserva_; }
  // Runs `acao`, an action of the work list's buttons, on the current sale. Over a sale whose payment is not written,
  // a document it records gets no DANFCe now: the payment prints its one DANFCe.
  void ExecutarNaLista(void (TFrmImportaNFCE::*acao)());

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
  QString CodigoEmpresa();
  // The sale's record of its authorised document (status, key, protocol, file and text, receivables), the history
  // line and the DANFCe, from document 0 of the fiscal screen. No DANFCe of a document the sale does not record, nor
  // while the payment screens issue or over a sale whose payment is not written (the payment's comes once it is).
  void RegistrarAutorizada(TFormNFCE &tela);
  // The DANFCe of the document an issue just recorded; for a work-list action over a sale whose payment is not
  // written (ExecutarNaLista), the cashier is told instead that F7 finishes the sale, whose payment prints it.
  void ImprimirDaEmissao();
  void NumerarReceber();
  void Historico(const QString &linha);
  void Contingencia(int atual);
  int NumeroAtual();

  // What the authority said of a document sent before: it has it (now recorded), it has it not, or it could not
  // be asked.
  enum class TConsulta { Registrada, NaoConsta, SemResposta };
  TConsulta ConsultarEnviada(bool imprimir = true);
  // The document loaded on the fiscal screen asked of the authority by its key; authorised, the sale records it.
  TConsulta RegistrarSeAutorizada(TFormNFCE &tela);
  // The sale as the outermost step read it; its writes name it (CondicaoDaEmissao).
  struct TEstadoLido {
    bool Recebida = false;  // its payment written: the work list issues a received sale
    bool Offline = false;   // its contingency document recorded: the work list sends it now
  };
  class TLeitura;
  std::optional<TEstadoLido> lido_;
  QString CondicaoDaEmissao();
  [[noreturn]] void RecusarEmissao(int codigo);
  // The issue again in offline contingency, on the same sale and number, the switch back off afterwards.
  void EmitirEmContingencia(bool consultar);
  // The authority holds the sale's number under `chave`: the sale records that document instead of the one sent,
  // read beside it or from the shop database; kept nowhere, the sale records the key and protocol the authority
  // names. False, nothing recorded, when the authority cannot say what it holds.
  bool ConciliarDuplicidade(TFormNFCE &tela, const QString &chave);
  // The visible list shows the sale as now recorded, before the cashier is told of it.
  void MostrarNaLista();
  // The documents kept for the sale's number go once it records the authorised one.
  void EsquecerDocumentosDaVenda(int numero, int codigo);
  // Contingency switched on by a fall-back a stop interrupted goes off once its sale has its document.
  void EncerrarContingenciaInterrompida(TFormNFCE &tela);
  bool semConsulta_ = false;
  std::optional<TPagamentoDeclarado> declaradoNaReserva_;

  TDM1 &dm_;
  TFrmMenu &menu_;
  std::vector<std::unique_ptr<TFormNFCE>> telas_;
  int ocupada_ = 0;
  bool impressaoAdiada_ = false;
  std::pair<int, QString> documentoDaVenda_;  // the sale DocumentoDaVenda last stood on, and its document's file
  bool danfceDoPagamento_ = false;  // a work-list action over a sale whose payment is not written
};

extern TFrmImportaNFCE *FrmImportaNFCE;

class NFCeHandOver;
// The payment screens' NFC-e hand-over to a work list: prepare, recreate the fiscal screen's settings, issue.
std::unique_ptr<NFCeHandOver> EntregaNFCeDaLista(TFrmImportaNFCE &lista);

// Creates the work list and the fiscal screen for the run, registers the NFC-e hand-over of the payment screens
// and the sale screen's "Configurar NFCE".
void LigarNFCeAoMenu(TFrmMenu &menu);
