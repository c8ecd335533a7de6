// TFrmTroco and TFrmTroco2: the payment screens (payment rows, change, NFC-e choice) and the sale's finalisation.
#pragma once

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "payment/handover.h"
#include "platform/currency.h"
#include "app/sale_state.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QWidget;
class TADOQuery;
class TDM1;
class TFrmMenu;

// One instalment planned for a term payment row, written when the sale is finalised.
struct TParcela {
  int Numero = 0;  // 1 for the first
  Currency Valor;
  QDate Vencimento;
};

// A term payment row turned into instalments.
struct TPlanoPrazo {
  QString FormaPGTO;
  std::vector<TParcela> Parcelas;
};

// Instalments of `total` (interest included) in cents, the remainder on the last.
std::vector<Currency> DividirParcelas(Currency total, int quantidade);

// What the two payment windows share; `Segunda()` tells TFrmTroco2 from TFrmTroco.
class TFrmTrocoBase : public QDialog {
  Q_OBJECT

 public:
  TFrmTrocoBase(TFrmMenu &menu, bool segunda, QWidget *parent = nullptr);
  ~TFrmTrocoBase() override;

  bool Segunda() const { return segunda_; }
  TDM1 &DM() const;

  // --- Events ---
  void FormActivate();
  void FormShow();
  void BitBtn2Click();  // "Somar"
  void OKClick();       // the change from Edit1
  // Space and Enter of the payment grid (true when taken).
  bool DBGrid1KeyDown(int key);
  void CheckEmissaoClick();
  void Solicitar1Click();
  void SpeedButton1Click();  // "Impr. CONTRA-VALE"
  void DBGrid1Enter();
  // TFrmTroco2 only.
  void Image3Click();      // PIX
  void CHPerguntaClick();
  bool AtalhoKeyDown(int key);  // F1…F12 of the hot-key list
  // The finalisation.
  void ConfirmaNovoClick();
  // Shown and idle on sale `codigo`, which is not finalised yet (a PIX payment may hand it back).
  bool EsperandoVenda(int codigo) const;

  // The counter-voucher's lines.
  QStringList LinhasContraVale() const;
  // The payment grid, reloaded from the sale's payment rows.
  void CarregarGrade();
  // The sale read again from the database, as when the window opened: its row, its payment rows, the total and
  // the balances shown, the grid. What the payment's commit then expects to find.
  void RelerVenda();

  // --- Controls ---
  QTableWidget *DBGrid1 = nullptr;
  QLineEdit *Edit1 = nullptr;  // amount received
  QLineEdit *Edit3 = nullptr;  // change
  QLabel *LbVerificar = nullptr, *LbMarca = nullptr, *LbTagPgto = nullptr, *LbAbater = nullptr,
         *LbAncora = nullptr, *Label15 = nullptr, *LbDesconto = nullptr;
  QLabel *LbTotalGeral = nullptr;  // the total in large type
  QLabel *LbCredito = nullptr;     // prepaid card credit (TFrmTroco)
  QLabel *LbCash = nullptr;        // the customer's cashback balance
  QTableWidget *DBGrid2 = nullptr; // the values per product subgroup (TempProd); TFrmTroco only
  QCheckBox *CheckEmissao = nullptr;
  QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr;
  QPushButton *BitBtn2 = nullptr, *ConfirmaNovo = nullptr, *SpeedButton1 = nullptr;
  QWidget *PanelRecebido = nullptr;
  QAction *Solicitar1 = nullptr;
  QStringList PickParcelas;  // the instalment indexes offered in the Parcelas column
  // TFrmTroco2 only.
  QLabel *LbQtdImp = nullptr, *LbPgto = nullptr, *LbTroco = nullptr;
  QCheckBox *ChCash = nullptr, *CheckBox1 = nullptr, *CHPergunta = nullptr;
  QTableWidget *SGComandos = nullptr;
  QPushButton *Image3 = nullptr;

 protected:
  void showEvent(QShowEvent *event) override;
  bool event(QEvent *event) override;
  void keyPressEvent(QKeyEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  void hideEvent(QHideEvent *event) override;

 private:
  // Summing; false when it stopped on the five-pass error.
  bool Somar();
  Currency TotalGeral() const;
  bool RecusaPrazoConsumidor(bool aparar);
  void MarcaEmissaoPeloCodigo();
  // The PIX row paid by the sale's charge found paid: the NFC-e is issued, as that row's code asks.
  void MarcarEmissaoDoPix();
  void SeguirQtdImpresso();
  bool ConfereCartao(bool exigeCartao);
  void PerguntaPix();
  // The amount received and the change of the payment rows as they stand, the current row kept; nothing posted.
  void MostrarRecebido();
  void IniciarPix();
  // The sale on this window as the PIX charge takes it: its code, total, this window, and its finalisation once paid.
  PixVenda VendaParaPix();
  // Sets the current payment row's amount; false when the sale refused the write (RelerVenda done).
  bool PostarPagamento(const Currency &valor);
  // A sale whose NFC-e the authority may hold shows the payment rows that document declares, written back if needed;
  // true when it declares one.
  bool MostrarPagamentoDeclarado(int codigo);
  // Runs `gravar`, this window's write of its sale (a payment row posted, the sale's own fields), inside one
  // transaction that first names the state a payment expects and this till's hold, and finds the sale as the
  // window last read or wrote it. False, nothing written, the cashier told why and the sale read again, otherwise.
  // Inside the payment's transaction the claim has named all that already: `gravar` just runs.
  bool GravarNaVenda(const std::function<void()> &gravar);
  int CodigoDaVenda() const;
  // "A venda N foi alterada em outro caixa: …": the sale is not the one the window showed.
  static QString VendaAlterada(int codigo);
  // The sale's row and payment rows from the database, the labels that show them and the version they make.
  void LerVendaDoBanco();
  // The customer's cashback balance and the prepaid card's credit as their rows hold them now.
  void MostrarSaldos();
  void ValorEditado(int linha, int coluna);
  void SeguirLinhaDaGrade();
  // Puts the payment rows on the row that line `linha` shows, by its ID; false when the sale has no such row.
  bool IrParaPagamento(int linha);

  // Finalisation parts.
  void Finalizar();
  void PerguntarCheques(int codigo);  // after the commit: the cheque register for cheque forms
  bool PlanejarPrazo(TADOQuery &pagamento, const QString &cliente, Currency &emAberto, TPlanoPrazo &plano);
  // The finish's refusal of the current term row for CONSUMIDOR: 0 posted and shown so, in the grid and the sums.
  void RecusarPrazoNaFinalizacao();
  bool ConfereCredito(const Currency &valorLinha, const Currency &emAberto);
  void GravarParcelas(const TPlanoPrazo &plano);
  void GravarRecebida(TADOQuery &pagamento);
  void AbrirProximaVenda(bool preVenda);
  void ImprimirCupons();
  void ImprimirComandas();
  bool CashbackConfere(const Currency &valor);
  // `debitar` false: the claim of the sale's NFC-e spent the balance already.
  QStringList CashbackLancar(bool usado, const Currency &valorUsado, bool debitar = true);
  // Issues the sale's NFC-e; false when the database would not take what the issue writes (the number, the
  // authorised document's record) or the number's claim was refused (a balance no longer there): the payment then
  // waits, the sale open, for F9 again.
  bool EmitirNFCe();
  void AjustarGrade();
  int LocalizarCliente(TADOQuery &cliente);
  QString Senha() const;

  TFrmMenu &menu_;
  bool segunda_;
  bool carregando_ = false;
  bool finalizando_ = false;
  TRetencaoDaVenda retencao_;  // the sale this window holds for this till, given back when it is left or goes
  QString versao_;  // VersaoDaVenda as the window last read or wrote the sale: what its payment commits over
};

class TFrmTroco : public TFrmTrocoBase {
  Q_OBJECT
 public:
  explicit TFrmTroco(TFrmMenu &menu, QWidget *parent = nullptr) : TFrmTrocoBase(menu, false, parent) {}
};

class TFrmTroco2 : public TFrmTrocoBase {
  Q_OBJECT
 public:
  explicit TFrmTroco2(TFrmMenu &menu, QWidget *parent = nullptr) : TFrmTrocoBase(menu, true, parent) {}
};

// The windows of the run.
extern TFrmTroco *FrmTroco;
extern TFrmTroco2 *FrmTroco2;

// Creates the run's payment windows and discount window (FrmTroco, FrmTroco2, FrmDesconto), owned by the sale screen.
void CriarJanelasDePagamento(TFrmMenu &menu);
// Shows modally the payment screen of this till: TFrmTroco2 when Troco.txt exists, else TFrmTroco.
int MostrarTelaDePagamento();

// Loads the customer's prepaid card by its typed number (an exact match) into TDM1.TabCartoesPDV;
// none found: "Cartão não localizado", the card dataset closed. True when found.
bool BuscarCartaoPrePago(TDM1 &dm, const QString &numero);
