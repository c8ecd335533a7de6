// TFrmMenu: the main window and sale screen — its controls, key map, state read by the other windows, and its operations.
#pragma once

#include <functional>

#include <QDate>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "app/key_origin.h"
#include "platform/db/dataset.h"

class QAction;
class QCheckBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class QTimer;
class QKeyEvent;
class TDM1;
class TADOConnection;
class TListasTouch;
class TMesasPage;
class TTelaPedidos;
class TTouchPage;
class Report;
class TFrmFechamento;
class TVendaDoCaixa;
struct TQuantidadeResultado;

// What a permission password must belong to.
enum class TPermissao {
  ExcluirLimpar,  // a user whose ExcluirLimpar is not "Não"
  Administrador,  // a user of Tipo "Administrador"
};

// The outcome of one permission password look-up.
enum class TAprovacao {
  Aprovado,      // the user and password match a user holding the right
  SemDireito,    // they match a user without the right
  NaoEncontrado, // no user has that name and password (or the dialog was cancelled)
};

class TFrmMenu : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFrmMenu(TDM1 &dm, QWidget *parent = nullptr);
  ~TFrmMenu() override;

  TDM1 &DM() const { return dm_; }

  // --- Life cycle (run by the window's events; public so start-up and tests can drive them) ---
  void FormCreate();
  // The first show's sequence; runs once (later calls do nothing).
  void FormShow();
  void FormActivate();
  void FormResize();
  // False keeps the window open.
  bool FormCloseQuery();

  // --- State other windows read ---
  QString Operador() const;   // Label7: the login name, "Não logado" before login
  QString Vendedor() const;   // LbVendedor
  QString Filial() const;     // Label16
  bool Logado() const;
  QDate DataTrabalho() const; // DateTimePicker1
  QString QuantidadePadrao() const;  // QtdPadrao
  QString SerieNFCe() const;         // MemoSerie
  QString PortaImpressora() const;   // Comando (Print1.txt)
  bool EntrarEmCodigos() const;      // RadioCodigo selected
  // Sets the operator after a successful login (Label7, LbVendedor and, when given, Label16).
  void DefinirOperador(const QString &usuario, const QString &vendedor, const QString &filial);
  // The default quantity from a typed text: a number, or "1" when the text is not one.
  void DefinirQtdPadrao(const QString &digitado);
  // Focuses the code field when entry by code is selected and the sale page shows.
  void FocarCodigo();

  // --- Permission passwords and the audit trails ---
  // Asks a user and password in TPasswordDlg and looks them up on the screen's own user cursor.
  TAprovacao PedirSenha(TPermissao permissao, QString *aprovador = nullptr);
  // The whole guarded-action pattern: the logged-in operator's right first (ExcluirLimpar only),
  // then the warning and the password; `erro` is shown when the password does not unlock the action.
  // Another till's hold of sale `codigo`, refused with `recusa`: released only once the administrator's password
  // is given after the warning naming that till. True when this till may now take the sale.
  bool LiberarRetencaoDeOutroCaixa(int codigo, const QString &recusa);
  bool PermissaoConcedida(TPermissao permissao, const QString &erro);
  // True when the logged-in operator's ExcluirLimpar is not "Não".
  bool OperadorPodeExcluir();
  // A line into HistoricoSistema (TDM1.Historico) and into TabMovimento (TabAcoes), stamped now.
  void GravarHistorico(const QString &linha);
  void GravarMovimento(const QString &linha);

  // --- Operations of the sale screen. Those marked "later" are filled by their own
  // source files; until then they say the function is not available yet. ---
  virtual void inserirClick();     // "NOVA VENDA"/F5: the cashier leaves the sale on screen for a new one
  // A new sale the program opens by itself (start, reopening, printouts, the idle window): it never clears the
  // items of the sale it leaves, whichever sale the shared dataset stands on.
  virtual void AbrirNovaVenda();
  // The sale on screen stays when it is this till's own, unpaid and with items; otherwise a new one is opened.
  void AbrirNovaVendaSeNecessario();
  // The key of the sale this till is ringing up (0 before one); kept beside the program for a restart.
  int VendaNaTela() const { return vendaNaTela_; }
  void TomarVendaNaTela(int codigo);
  // The first show's sale, once: the login just accepted runs it before its notices, so the screen under them
  // already shows the sale a restart gives back; the first show runs it when no login was asked.
  void PrimeiraVendaDaEntrada();
  virtual void SalvarClick();      // save and hand over to payment (later)
  virtual void CalcularClick();    // recompute the total (later)
  virtual void SQL();              // reload the sale's items and payments (later)
  virtual void TrocoClick();       // open the payment screen (later)
  virtual void AutosenhaClick();   // next call number (later)
  void MostrarSenha();             // DBText1 := Senha of the call numbers' current row
  virtual void EstoqueClick();     // stock movement (later)
  virtual void adicionarClick();   // add the item (later)
  virtual void OKClick();          // F2: delete the current item (later)
  virtual void IncluirClick();     // F6: product search (later)
  virtual void ComandosClick();    // F3: order-command window (later)
  virtual void SpeedIndicarClick();  // F10: customer name on the comanda (later)
  virtual void BuscarClienteVendas();  // the customer search window of F11 (later)
  virtual void IndicarVendedor();      // the salesperson window of F11 and the save (later)
  virtual QString PedirQuantidade(bool &ok);  // F4: the quantity dialog's text (later)
  virtual void ImprimirGaveta();   // the drawer report after F12 is approved (later)
  virtual void A1Click();          // Ctrl+A "Abrir Caixa": opens the till shift
  // "ABRIR CAIXA": opens the till shift with its initial balance and its first sale.
  void Speedbutton1Click();
  virtual void F1Click();          // Ctrl+F "Fechar Caixa": the till closing
  virtual void DescontoClick();    // Ctrl+D (later)
  virtual void ButDescClick();     // Ctrl+G: administrator discount (later)
  virtual void RegistrarMesaClick();  // Ctrl+M (later)
  virtual void MudarValorClick();     // Ctrl+P (later)
  virtual void MudarValorUnitarioClick();  // Ctrl+Alt+P (later)
  virtual void MudarValorTotalClick();     // Shift+Ctrl+P (later)
  virtual void MudarQuantidadeClick();     // Alt+P (later)
  virtual void AdicionaisClick();     // Ctrl+H (later)
  virtual void ConsultaPrecosClick(); // Ctrl+E (later)
  virtual void HistoricoProdutosClick();  // Ctrl+I (later)
  virtual void CriarGrade();          // the batch window made at first show (later)
  virtual void Sincronizar();         // TFrmSincronizar at first show, with Servidor.udl
  virtual void SincronizarFinal();    // TFrmSincronizarFinal at close, with Servidor.udl
  // "Configurar Transm.": the upload window, shown modally.
  void ConfigurarTransmissao();
  // The upload after a payment of the second payment screen, in a hidden upload window; raises.
  void TransmitirVendas();
  // The links failed: "Transmitir ao finalizar" goes off for this run, its file stays.
  void DesligarTransmissao();
  virtual void MostrarTelaFundo();    // the idle sale window at the end of the first show (later)
  // --- Touch ordering and restaurant orders (frm_menu_pedidos.cpp) ---
  // The item-entry pages "Código" (the entry panel) and "Touch"; the page "Mesas" of PageControl2.
  QTabWidget *CriarPaginasEntrada(QWidget *venda);
  void CriarPaginasPedidos();
  void MostrarTouch();              // the touch lists, read when the page first shows
  TTelaPedidos &Pedidos();          // the screen as the order rules see it
  void TocarProduto();              // a product tile touched
  void AbrirPizza(const QString &tamanho);  // the pizza window in a size, "1/2" for half-and-half
  void ButGClick();
  void ButMClick();
  void ButPClick();
  void ItensAlterarClick();         // the catalogue window
  QTabWidget *PaginasEntrada = nullptr;
  TTouchPage *PaginaTouch = nullptr;
  TMesasPage *PaginaMesas = nullptr;
  std::shared_ptr<TListasTouch> ListasTouch;

  // Asks the login while nobody is logged in; false when the program is to end.
  virtual bool PedirLogin();

  // --- The till shift on the "Opções" page (frm_menu_caixa_movimento.cpp, frm_fechamento.cpp) ---
  void SpeedSangriaClick();    // "Sangria": a withdrawal
  void SpeedValoresClick();    // "Incluir Valores": an addition to the initial balance
  void Button5Click();         // "Liberar": the administrator unlock of Edit1
  void TabSheet5Show();        // the page "Opções" shown: login, open-shift lookup, figures
  void FechaCaixaClick();      // "FECHAR CAIXA": the closing-period dialog
  void ButFecharClick();       // "Ver movimentos"
  void SpeedReabrirClick();    // "Reabrir caixa": discards the day's closing
  void SenhaAdmClick();        // "Senha administrador": the administrator password of the settings
  void MostrarFigurasCaixa();  // the shift row's figures on the page
  // Puts the data module's current user on the operator, or on the administrator of the unlock.
  bool PosicionarUsuarioAtual();
  // The closing summary of this screen (FrmFechamento when the start-up made it).
  TFrmFechamento &Fechamento();
  QString UsuarioLiberado;     // the administrator whose password unlocked the page; empty when locked
  std::unique_ptr<Report> RLSangria;  // the withdrawal printout
  QLabel *LbDataAbertura = nullptr, *LbValorAbertura = nullptr, *LbStatusCaixa = nullptr, *LbSaldoCaixa = nullptr;
  QLineEdit *Edit1 = nullptr;  // the unlock's password box
  QPushButton *Button5 = nullptr, *SpeedSangria = nullptr, *SpeedValores = nullptr, *FechaCaixa = nullptr,
              *ButFechar = nullptr, *SpeedReabrir = nullptr, *ButSenhaAdm = nullptr;
  TFrmFechamento *Fechamento_ = nullptr;

  // Shift test of the sale actions: true when the current till shift's Status is "Aberto";
  // otherwise shows "Caixa não aberto".
  bool CaixaAberto();
  // The same test without the message (for the screen's own decisions).
  bool CaixaEstaAbertoSemAviso() const;

  // F1: the sale's note; F8: a note appended to the current item; F4: the default quantity.
  void ObservacaoDaVenda();
  void ObservacaoDoItem();
  void QuantidadeClick();

  // F11: choose the sale's customer.
  void ReiniciaClick();
  // F12: the cash drawer, for administrators only.
  void AbrirGavetaClick();

  // --- Printouts of the sale screen (raw text to the ports of Comando…Comando6, or the report
  // forms when ImpDir*.txt exist) ---
  virtual void PrintClick();          // customer receipt; a raw port that fails says "IMPRESSORA COM PROBLEMA"
  virtual void PrintDeliveryClick();  // delivery note, second copy on Comando6 when CH1 is ticked (own message)
  virtual void Print2Click();         // production ticket of the Imprimir groups (Comando2); raises
  virtual void Print3Click();         // … of the Imprimir2 groups (Comando3)
  virtual void Print4Click();         // … of the Imprimir3 groups (Comando4)
  virtual void PrintReservaClick();   // the Imprimir ticket on the receipt port
  virtual void SpeedImpressoClick();  // "Imprimir entrega": toggles CH1, mirrored by CheckBox7
  virtual void SpeedButton5Click();   // "Imprimir Comanda": reprint of a chosen open sale
  virtual void SpeedButton8Click();   // "Configurar Local impr.": the receipt port into Print1.txt
  QCheckBox *CheckBox7 = nullptr;     // mirrors CH1 after "Imprimir entrega"
  virtual void SpeedCheckClick();     // hidden "Imprimir Entrega": toggles CH1
  virtual void SpeedCorteClick();     // "Criar Corte.qvx"
  virtual void SpeedNegritoClick();   // "Criar Negrito.qvx"
  virtual void SpeedTrocaClick();     // "Imprimir TROCA": the exchange note of a typed comanda
  virtual void SpeedExtratoClick();   // check extract on the receipt port
  QString SenhaChamada() const;       // DBText1: the sale's call number
  // The print buttons of the options page (receipt port, flag files, delivery mark, reprint, exchange note).
  void CriarBotoesImpressao();
  QPushButton *SpeedCorte = nullptr, *SpeedNegrito = nullptr, *SpeedImpresso = nullptr, *SpeedButton5 = nullptr,
              *SpeedTroca = nullptr;
  QPushButton *SpeedButton2 = nullptr;  // "Imprimir entrega" on the sale page
  // The amount received and the change a receipt prints, as text; not known: their lines are left out.
  struct TRecebimento {
    bool Conhecido = false;
    QString Recebido, Troco;
  };

 protected:
  // The customer receipt of the current sale, naming `senhaChamada` as its call number and `operador`; the
  // amount received and the change are the payment screen's, or `daVenda`'s when given (a reprint). A reprint
  // with no `senhaChamada` leaves the call number out, and one of a sale with an NFC-e says where its DANFCe
  // is printed again.
  void ImprimirRecibo(const QString &senhaChamada, const QString &operador,
                      const TRecebimento *daVenda = nullptr);
  void ImprimirFicha(int tipo, const QString &porta);
  void ImprimirFichaRelatorio(int codigo);
  void ImprimirEntrega(const QString &porta, const QString &faixa);

 public:

  // --- Option handlers (file beside the program toggled by its control) ---
  void CheckBox2Click();
  void CheckBox3Click();
  void CheckBox4Click();
  void CheckBox5Click();
  void CheckBox6Click();
  void CheckBox8Click();
  void ChCalcularClick();
  void ChImpSecClick();
  void CHImpSegClick();
  void ChImpSempreClick();
  void CHIntClick();
  void CHLeitorClick();
  void ChLetrasClick();
  void ChRascClick();
  void ChSomaQtdClick();
  void ChTransmitClick();
  void ChTrocaClick();
  void CHVendClick();
  void CXUnicoClick();  // the single-till option
  void RadioCodigoClick();  // "Entrar em códigos": Touch.qvx goes
  void RadioButton2Click();
  void RadioButton3Click();
  void RadioButton4Click();
  void RadioButton5Click();
  void RadioButton6Click();
  void RadioButton7Click();

  // Keys as the window previews them (every key of the window's controls passes here first).
  // True when the key was taken.
  bool FormKeyDown(QKeyEvent *event);
  bool FormKeyUp(QKeyEvent *event);
  void Timer1Timer();
  void Timer2Timer();

  // --- Controls (members under their own names, the same objectName) ---
  QLabel *Label7 = nullptr;       // operator
  QLabel *LbVendedor = nullptr;   // hidden: salesperson
  QLabel *Label16 = nullptr;      // branch
  QLabel *QtdPadrao = nullptr;    // hidden: default quantity
  QLabel *DBText1 = nullptr;      // hidden: the call number of the current row
  QDateEdit *DateTimePicker1 = nullptr;
  QPlainTextEdit *MemoSerie = nullptr;
  QPlainTextEdit *Memo3 = nullptr;
  QLineEdit *Comando = nullptr;
  QLineEdit *ComandoAbreFecha = nullptr;
  QPlainTextEdit *Comando2 = nullptr;
  QWidget *PaginaOpcoes = nullptr;  // the "Opções" page inside its scroll area
  QPlainTextEdit *Comando3 = nullptr;
  QPlainTextEdit *Comando4 = nullptr;
  QPlainTextEdit *Comando6 = nullptr;
  QPlainTextEdit *MemoPrinter = nullptr;
  QPlainTextEdit *MemoPrinter2 = nullptr;
  QPlainTextEdit *MemoLog = nullptr;
  QLabel *LBVerifica = nullptr;
  QCheckBox *CH1 = nullptr;

  QCheckBox *CHLeitor = nullptr, *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox4 = nullptr,
            *CheckBox5 = nullptr, *CheckBox6 = nullptr, *CheckBox8 = nullptr, *ChCalcular = nullptr,
            *CHInt = nullptr, *ChImpSec = nullptr, *CHImpSeg = nullptr, *ChImpSempre = nullptr,
            *ChLetras = nullptr, *ChRasc = nullptr, *ChSomaQtd = nullptr, *ChTransmit = nullptr,
            *ChTroca = nullptr, *CHVend = nullptr, *CXUnico = nullptr;
  QRadioButton *RadioButton2 = nullptr, *RadioButton3 = nullptr, *RadioButton4 = nullptr,
               *RadioButton5 = nullptr, *RadioButton6 = nullptr, *RadioButton7 = nullptr;
  QRadioButton *RadioCodigo = nullptr;

  QTabWidget *PageControl2 = nullptr;
  QWidget *PainelCodigo = nullptr;  // the entry panel, laid out by position (compact layout)
  QLabel *Image31 = nullptr;        // search picture
  QLabel *Label30 = nullptr;        // code caption
  QFrame *Shape2 = nullptr;
  QLineEdit *DBEdit6 = nullptr;     // product code field
  QFrame *Shape6 = nullptr;
  QLabel *Label11 = nullptr;
  QLineEdit *DBEdit7 = nullptr;     // description
  QLineEdit *DBEdit8 = nullptr;     // quantity of the item
  QTableWidget *DBGrid1 = nullptr;  // the items of the sale
  QLabel *Image6 = nullptr;         // shop picture
  QLabel *Subtotal = nullptr;
  QLabel *Desc = nullptr;
  QLabel *Label32 = nullptr;
  QLabel *LbTotal = nullptr;
  QLabel *LbLivre = nullptr;
  QLabel *Label22 = nullptr;  // time
  QLabel *Label42 = nullptr;  // date and time
  QPushButton *BtnReceber = nullptr;  // "[F7] Receber Comanda"
  QPushButton *BtnClientes = nullptr; // "[F11] Clientes..."
  // The sale page's commands for a till without a keyboard; each runs what its key runs.
  QPushButton *inserir = nullptr;       // "NOVA VENDA" (F5)
  QPushButton *Calcular = nullptr;      // "[F9] Calcular"
  QPushButton *OK = nullptr;            // "[F2] Excluir Item"
  QPushButton *SpeedIndicar = nullptr;  // "[F10] Indicar cliente"
  QPushButton *SpeedIndicar2 = nullptr; // "Indicar cliente" on the options page
  QPushButton *ButDesc = nullptr;       // "Desconto administrativo [CTRL+G]"
  QPushButton *Autosenha = nullptr;     // "Auto Senha": a call number drawn by hand
  QPushButton *Speedbutton1 = nullptr;  // "ABRIR CAIXA" on the options page
  QPushButton *SpeedButton8 = nullptr;  // "Configurar Local impr." on the options page
  QTimer *Timer1 = nullptr;
  QTimer *Timer2 = nullptr;

  // The pop-up menu and its items.
  QMenu *PopupMenu1 = nullptr;
  QAction *A1 = nullptr, *F1 = nullptr, *Desconto1 = nullptr, *DescontoADM1 = nullptr, *RegistrarMesa1 = nullptr,
          *TelaCheia1 = nullptr, *MudarValor1 = nullptr, *MudarValorUnitario1 = nullptr, *MudarValorTotal1 = nullptr,
          *MudarQuantidade1 = nullptr, *IndicarCliente1 = nullptr, *OrdenarPor1 = nullptr, *Adicionais1 = nullptr,
          *ConsultaPrecos1 = nullptr, *HistoricoProdutos1 = nullptr;

  // --- Datasets of the window ---
  std::unique_ptr<TADOTable> Usuario;    // Cad_usu: the password look-ups
  std::unique_ptr<TADOQuery> TabAcoes;   // TabMovimento: the second audit trail
  std::unique_ptr<TADOQuery> FormaPGTO;  // the payment forms
  std::unique_ptr<TADOQuery> VendaDados; // scratch sums of the sale
  std::unique_ptr<TADOQuery> CadProd;    // product look-ups
  std::unique_ptr<Report> RLReport1;     // the till opening printout
  // The window's own connections to the shop database: through the fixed-folder data link
  // (call numbers and the touch-screen lists) and through Local.udl.
  std::unique_ptr<TADOConnection> Database;
  std::unique_ptr<TADOConnection> Local;

  // --- The sale record and item entry (frm_menu_venda.cpp, frm_menu_itens.cpp) ---
  // The shared guard of every path that adds or changes items: false, after showing `recusa`,
  // when there is no current sale, or it is "Cancelada", or its Transmitido is set (paid or pushed).
  bool VendaAceitaItens(const QString &recusa = QStringLiteral("Comanda em status de transmição"));
  // Runs `gravar`, a write of sale `codigo` (the current one by default) or its items decided from rows read
  // earlier, in one transaction with the check that the sale still awaits its payment (GravarSeAguardaPagamento).
  // False when another till received, cancelled, numbered or deleted it: nothing written, the cashier told, and the
  // sale and its items read again.
  bool GravarNaVenda(const std::function<void()> &gravar);
  bool GravarNaVenda(int codigo, const std::function<void()> &gravar);
  // Whether a write of sale `codigo`'s own fields may begin: false, the cashier told, when another till holds the
  // sale, or when its NFC-e number or document fixes what the write would change (`fixo`, such as "seu total não
  // pode ser alterado"). The write itself still goes through GravarNaVenda.
  bool PodeAlterarVenda(int codigo, const QString &fixo);
  // True, the cashier told to finish it with F7, while this till's sale on screen holds an NFC-e number or document
  // with its payment still to be written: a road that would put sale `destino` (0: a new one) on screen stays on it.
  bool FicaNaVendaComNota(int destino = 0);
  // The current sale's Codigo; 0 without one.
  int CodigoVendaAtual() const;
  // The sale `codigo` is there, not paid nor closed (status empty or "Efetuada") and has items.
  bool VendaParaContinuar(int codigo);

  // Windows of the payment library that the sale screen opens; the program sets them at start-up
  // (the payment library builds on this one, so it cannot be called directly).
  std::function<void()> AbrirTelaPagamento;
  // Prints the DANFCe of the document the data module's current sale records (the NFC-e hand-over's print).
  std::function<void()> ImprimirDANFCe;
  std::function<void(bool administrador)> AbrirDesconto;
  // The code look-up of the code field (Enter), also run by the idle sale window.
  void ProcurarCodigo();
  void DBEdit6Enter();
  // Leaving the code field; true when the product is ready to be added.
  bool DBEdit6Exit();
  // The current sale's status as the table holds it (other windows share or change the row).
  QString StatusGravado();
  // A sale found finished (not yet checked for this sale) makes way for a new one, the code field kept.
  void ConferirVendaEncerrada();
  bool DBEdit6KeyDown(QKeyEvent *event);
  // `digitadaAqui`: the key went down in the code field (the Return that closed a box comes up there without).
  bool DBEdit6KeyUp(QKeyEvent *event, bool digitadaAqui);
  void DBEdit7Enter();
  void DBEdit7Exit();
  void DBEdit8Enter();
  // Leaving the quantity field; true when its quantity is accepted.
  bool DBEdit8Exit();
  // The quantity field's value below 0,01 or above 999999: the red label says so and the field reads "1".
  bool QuantidadeRecusada();
  bool DBEdit8KeyDown(QKeyEvent *event);
  bool DBEdit8KeyPress(QKeyEvent *event);
  void dbedit10Enter();
  void dbedit10Exit();
  bool dbedit10KeyDown(QKeyEvent *event);
  void ButGradeClick();  // the batch window (later)
  void ButEANClick();    // "Config. EAN13": the scale-label window
  // Refreshes the item list DBGrid1 from the sale's items.
  void MostrarItens();
  // Puts the sale's items on the item the list's chosen line shows, by its key: a printout or another window may
  // have moved them since. False, said and the list drawn again, when that item is no longer in the sale.
  bool NoItemDaLista();
  // True, said and the list and the totals read again, when another till deleted the item `codigoItem`.
  bool ItemForaDaVenda(int codigoItem);
  // Deletes the item row the sale's items stand on (`codigoItem`), and runs `anotar` in the same transaction;
  // false, with nothing written, when another till deleted the item first or received or deleted the sale.
  bool ExcluirItem(int codigoItem, const std::function<void()> &anotar = {});
  QLineEdit *Edit2 = nullptr;        // unit price shown after a look-up
  QLineEdit *dbedit10 = nullptr;     // line total shown
  QLineEdit *EdtValorDif = nullptr;  // hidden: unit-price override, "0,00" at rest
  QLabel *Label28 = nullptr;         // the red stock and quantity messages
  QPushButton *ButEAN = nullptr;     // "Config. EAN13" on the options page
  std::unique_ptr<TADOQuery> DBAutoSenha;   // autosenha: the call numbers
  std::unique_ptr<TADOQuery> VerificaVenda; // the status check of the current sale
  void CriarEntradaDeItens();  // the entry controls above and their key and focus handlers
  // Moves the focus between the entry fields without running their leave handlers again.
  void MoverFoco(QWidget *destino);
  // The focus back to the code field, which then starts empty.
  void VoltarAoCodigo();
  bool MovendoFoco = false;    // a focus move of the entry's own, not the operator's
  bool EntrouNoCodigo = false; // the code field's enter handler ran
  bool AtalhoEmCurso = false;  // Ctrl or Alt went down: the keys coming up belong to a shortcut
  TTeclasDescidas TeclasNoCodigo;  // keys that went down in the code field and have not come up yet
  // Leaves the code field for `destino` (null: the focus stays) when the product is ready; false when it is not.
  bool SairDoCodigoPara(QWidget *destino);
  // The stock rule for `quantidade` of the looked-up product; false, with the message in Label28, when refused.
  bool EstoqueNaSaida(Currency quantidade);
  // The item of a scale label whose product was found, from the splitter's weight and total texts.
  void AdicionarEtiqueta(const QString &peso, const QString &totalEtiqueta);

  // --- The item windows and the item changes (frm_grade, frm_consulta_preco, frm_adicionais,
  // frm_escolha_prod_venda, frm_menu_alteracoes) ---
  void CriarJanelasDeItens();   // their buttons on the sale screen
  QString TotalDaGrade() const; // the batch window's total of pieces; "0" without the window
  void AdicionarLotes();        // one item row per filled line of the batch window
  void ConsultaPrecoDoCodigo(); // the price lookup, not blocking, listing the code's matches
  void EscolherProduto(const QString &texto);  // the picker, not blocking, holding `texto`
  // "Existe produtos adicionais" and the add-on window, when the looked-up product has add-ons.
  void OferecerAdicionais();
  // The quantity dialog for the current item (a unit or total price with `preco`), under the dialog's
  // integer-only rule, which deletes the item on a forced fraction.
  TQuantidadeResultado PerguntarQuantidadeDoItem(bool preco, QWidget *parent = nullptr);
  // The quantity dialog for a product about to be added; the caller applies the integer-only rule.
  TQuantidadeResultado PerguntarQuantidadeNova(QWidget *parent);
  void ButValorClick();      // "Acrescentar valor"
  void DBEdit9Exit();        // the hidden unit-price edits
  void SpeedButton7Click();  // "Desconto" buttons
  QPushButton *ButPesquisar = nullptr, *ButValor = nullptr, *SpeedButton15 = nullptr, *SpeedButton7 = nullptr,
              *SpeedAdic = nullptr;
  QLineEdit *DBEdit9 = nullptr, *DBEdit4 = nullptr;  // hidden, on the current item's ValorUnit

 private:
  // The current item's key after the change checks; 0 when it may not be changed.
  int ItemParaAlterar();
  bool VoltarAoItem(int codigoItem);
  void MudarValorUnitario(int codigoItem);

 public:

  // --- Customers, exchanges, pre-sales, program update and the option-tab commands
  // (frm_menu_clientes.cpp, frm_menu_comandos.cpp) ---
  void CriarComandos();           // the controls below, on the options page
  void SpeedButton3Click();       // "Localizar": a sale by its code
  void ButBuscaCartaoClick();     // "Buscar cartão pré-pago do cliente"
  void SpeedAlteraClick();        // "Alterar senha": the call-number sequence
  void SpeedButton11Click();      // "Config. Impresso"
  void Label103Click();           // "Visualizar atalhos": opens or closes the shortcut panel
  void ButTrocasClick();          // "Trocas"
  void ButPrevendaClick();        // "Importar pré-venda"
  virtual void SpeedButton42Click();  // "Atualizar sistema"
  void SpeedButton9Click();       // "Configurar NFCE"
  void SpeedPixClick();           // "Configurar PIX"
  void ButClick();                // "Import. NFCE": the NFC-e work list, with the till open and the right
  void ButtonConfTransmClick();   // "Configurar Transm."
  virtual void O1Click();         // Ctrl+O "Ordenar Por"
  // The settings windows' check: the operator's ExcluirLimpar, else the approval of a user who has it.
  bool ConfiguracaoLiberada();
  // Windows of later libraries opened by the settings buttons; set by the program at start-up
  // ("Configurar Transm." opens ConfigurarTransmissao when no other window is set).
  std::function<void()> AbrirConfigNFCe, AbrirConfigPix, AbrirConfigTransm;
  std::function<void()> AbrirImportaNFCe;  // the NFC-e work list, shown modally
  // The PSP asked about the PIX charge a sale given back at the start still has; none while PIX is not in the program.
  std::function<void(int codigo)> ConferirCobrancaPix;
  // The prepaid-card look-up of the payment library (loads the card, or says it was not found).
  std::function<bool(const QString &numero)> BuscarCartaoPrePago;
  QPushButton *SpeedButton3 = nullptr, *ButBuscaCartao = nullptr, *SpeedAltera = nullptr,
              *SpeedButton11 = nullptr, *ButTrocas = nullptr, *ButPrevenda = nullptr, *SpeedButton42 = nullptr,
              *SpeedButton9 = nullptr, *SpeedPix = nullptr, *ButtonConfTransm = nullptr, *But = nullptr;
  QLineEdit *EdtCartao = nullptr;    // the prepaid card's number
  QLabel *Label103 = nullptr;        // "Visualizar atalhos"
  QLabel *Image54 = nullptr;
  QFrame *PainelAtalhos = nullptr;   // the shortcut panel, closed at start

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  void closeEvent(QCloseEvent *event) override;
  bool event(QEvent *event) override;
  void contextMenuEvent(QContextMenuEvent *event) override;

  // An operation whose window the program did not hand to the screen at start: a fault of the build, said as one.
  void FaltaLigacao(const QString &operacao);

 private:
  void CriarControles();
  void CriarPainelCaixa(QWidget *pagina, QGridLayout *layout);
  // A command button of the options page: named, taking no focus, running `click` through Dispatch.
  QPushButton *BotaoDeOpcoes(QWidget *pai, const char *nome, const QString &titulo, void (TFrmMenu::*click)());
  // The right to withdraw or add: the unlocked administrator's, the operator's or a password's.
  bool DireitoDeSangria(const QString &erro);
  void CriarMenu();
  void LayoutNormal();
  void LayoutCompacto();
  void OpcaoClick(QCheckBox *box, const char *arquivo, bool exigeDireito, const QString &erro);
  void RadioClick(const char *arquivo, bool criar, bool avisar);
  void LerOpcoesDaCriacao();
  void LerOpcoesDoShow();
  void LerPortas();
  void MostrarFigura();
  // A value file read whole; a missing one is reported once per run and read as empty.
  QString LerArquivoValor(const char *arquivo);
  void Dispatch(void (TFrmMenu::*operacao)());
  // The idle window's hand-over waits for this window's activation, whose focus step starts the code field afresh.
  void EntregarTelaFundo();
  // The new sale's steps; `doCaixa`: the cashier asked for it, and only then are the left sale's items cleared.
  void NovaVenda(bool doCaixa);
  // The first show's sale: the one this till left unpaid with items, back on screen, or a new one.
  void RetomarVendaDoCaixa();
  // The start's give-back of the holds on sales without an NFC-e number or document that windows of a run now
  // gone took: this till's, and those of the folder this one was moved or copied from.
  void LiberarRetencoesDeJanelasFechadas();
  // Takes this folder's "VendaEmCurso.txt"; a second program of the folder goes on without it, warned.
  void ReservarVendaDoCaixa();
  // This till's unpaid sale, already the current row, shown again to go on with it.
  void ContinuarVendaNaTela();
  // Sale `codigo`, left unpaid by this till, made the sale on screen again, the log saying what is left of it.
  void DevolverVendaATela(int codigo);
  // The sales this till holds with an NFC-e number or document and their payment still to be written, but
  // `exceto`: each one is this till's to finish.
  QList<int> VendasComNotaDoCaixa(int exceto);
  // The sales whose payment this till committed with their document and whose DANFCe a stop kept from printing
  // (DanfcesPendentesDoCaixa): each asked once, printed when the cashier says so.
  void OferecerDanfcesNaoImpressos();
  // The sale's row and items read again after a write of this till's was refused, the totals shown with them.
  void LerVendaDeNovo(int codigo);

  TDM1 &dm_;
  int vendaNaTela_ = 0;
  bool primeiraVendaPendente_ = false;
  std::unique_ptr<TVendaDoCaixa> vendaDoCaixa_;
  // The screen's own event filters, removed before its controls go: they act on this screen's members.
  QList<QObject *> Filtros;
  std::function<void()> entregaPendente_;
  bool shown_ = false;
  bool compacto_ = false;
  QStringList faltando_;  // missing value files already reported
  std::shared_ptr<TTelaPedidos> pedidos_;
  bool touchAberto_ = false;
};

// The sale screen of the run (set by the start-up).
extern TFrmMenu *FrmMenu;

// Names the operator as audit lines do: "Não logado" before the login.
inline constexpr const char *NaoLogado = "Não logado";
