// TFrmPix: the PIX screen ("Fluxo de Pagamento", "Testes", "Configuracao") and TFrmPIXGerado, the customer window.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "data/cobranca_pix.h"
#include "payment/handover.h"
#include "pix/pix_base.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class TDM1;
class TVUDiPixCD;
class TVUDiPSP;
class TVUDiPSPShipay;
class TVUDiPSPBancoDoBrasil;
class TVUDiPSPItau;
class TVUDiPSPSantander;
class TVUDiPSPSicredi;
class TVUDiPSPSicoob;
class TVUDiPSPPagSeguro;
class TVUDiPSPGerenciaNet;
class TVUDiPSPBradesco;
class TVUDiPSPPixPDV;
class TFrmPix;

// The flow state of the screen's charge.
struct TFluxoPagtoDados {
  std::string TxID, E2E, QRCode;
  Currency Total;
  TVUDiPIXStatusCobranca StatusCobranca = TVUDiPIXStatusCobranca::stcNENHUM;
  TVUDiPIXStatusDevolucao StatusDevolucao = TVUDiPIXStatusDevolucao::stdNENHUM;
  bool EmErro = false;
  int QtdConsultas = 0;
};

// The customer's window: the QR code and the sale's total; its button (and Esc) cancels the charge.
class TFrmPIXGerado : public QWidget {
  Q_OBJECT
 public:
  TFrmPIXGerado(TFrmPix &pix, const QString &total, QWidget *parent = nullptr);
  void ConfirmaNovoClick();  // "Cancelar Cobrança"
  QLabel *Image3 = nullptr, *LbTotal = nullptr;
  QLineEdit *Edit1 = nullptr;
  QPushButton *ConfirmaNovo = nullptr;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void closeEvent(QCloseEvent *event) override;

 private:
  QPointer<TFrmPix> pix_;
};

// Kinds of the settings file's values.
enum class TTipoCampoPix { Texto, Segredo, Inteiro, Booleano, Lista, UF, Arquivo, Porta };

class TFrmPix : public QWidget {
  Q_OBJECT
 public:
  // `dm` gives the current sale's total ("Indicar Valor"); `venda` the sale handed over (none from "Configurar PIX").
  explicit TFrmPix(TDM1 *dm, const PixVenda *venda = nullptr, QWidget *parent = nullptr);
  ~TFrmPix() override;

  // False when the settings guard refused at creation (the settings tab is then open).
  bool Iniciado() const { return iniciado_; }
  const TFluxoPagtoDados &Fluxo() const { return fFluxoDados; }
  const PixVenda &Venda() const { return venda_; }
  bool AguardandoPagamento() const;
  TVUDiPixCD &Componente() { return *cd_; }
  TVUDiPSP &PSPAtual() const;
  // Asks the check of "Configurar NFCE" before the "Configuracao" or "Testes" tab opens; none lets it open.
  std::function<bool()> LiberarConfiguracao;
  // The file dialog of the "..." pickers (title, the name to start from); none opens the system's dialog.
  std::function<QString(const QString &titulo, const QString &inicial)> EscolherArquivo;

  // --- Flow (operations other windows and the tests call) ---
  void BitBtn4Click();                  // "Indicar Valor"
  void btFluxoPagarClick();             // "Gerar cobrança"
  void btFluxoCancelarCobrancaClick();  // "Cancelar Cobrança"
  void btFluxoEstornarPagtoClick();     // "Estornar Pagamento"
  void btFluxoNovaVendaClick();         // "Nova Venda"
  void btFluxoItemIncluirClick();
  void btFluxoItemExcluirClick();
  void btFluxoCopiaEColaClick();
  void tmConsultarPagtoTimer();
  void tmConsultarDevolucaoTimer();
  void Timer2Timer();
  TFrmPIXGerado *JanelaCliente() const { return gerado_; }
  // "Indicar Valor" then "Gerar cobrança" for the sale handed over, as the payment screen asks for its charge.
  void CobrarVenda();
  // The sale's charge a till recorded before, taken up again and asked of its PSP. False, `motivo` saying why, when
  // the PSP could not be asked.
  bool Retomar(const TCobrancaPixGravada &cobranca, QString &motivo);
  // The live charge on screen with its QR and the customer's window, watched until paid.
  void MostrarCobranca();
  // The live charge cancelled at the PSP without a question; false, `motivo` saying why, when it is still live.
  bool CancelarCobranca(QString &motivo);
  // The payment window now waiting on this charge's sale: once paid, the sale goes to it (`Ociosa`, `Pago`).
  void EntregarA(const PixVenda &venda);
  // The sale's payment is written: the watch stops, both windows close and nothing more is handed back.
  void EncerrarComAVenda();
  // Puts `janela` inside the available area of the screen its opener is on, over the opener.
  static void Enquadrar(QWidget &janela, const QWidget *abridor);

  // --- Settings ---
  void LerConfiguracaoPIX();
  // Refused, with nothing written or applied, while any value is one the settings would refuse.
  void GravarConfiguracaoPIX();
  void ConferirConfiguracao() const;
  void AplicarConfiguracao();
  bool VerificarConfiguracao();
  void AtualizarIndicadores();
  void btSalvarParametrosClick();
  void btLerParametrosClick();
  void pgPrincipalChange(int pagina);  // a change made by the user
  std::string ArquivoConfiguracao() const;
  // The control of a settings key ("Recebedor", "Nome"), for the screen and the tests.
  QWidget *Controle(const std::string &secao, const std::string &chave) const;
  QString Valor(const std::string &secao, const std::string &chave) const;
  void DefinirValor(const std::string &secao, const std::string &chave, const QString &valor);
  // The indicator of a settings key shows (value missing or wrong).
  bool Sinalizado(const std::string &secao, const std::string &chave) const;
  // The result text of a file check ("OK" or why not).
  QString ResultadoArquivo(const std::string &secao, const std::string &chave) const;
  void btConsultarCEPClick();
  void btAbrirLogClick();
  void LerTokenAutenticacao(std::string &token, TDateTime &validade);
  void GravarTokenAutenticacao(const std::string &token, TDateTime validade);
  static void MontarInfoPagadorResposta(std::string &resposta);

  // --- Certificate and key tools ---
  void btSantanderExtrairPEMClick();
  void btSantanderInfoClick();
  void btSicoobExtrairClick();
  void btSicoobInfoClick();
  void btSicrediGerarChaveClick();
  void btSicrediGerarCSRClick();
  void btSicrediInfoClick();
  void btItauGerarChaveClick();
  void btItauSolicitarCertificadoClick();
  void btItauRenovarCertificadoClick();
  void ValidarChaveCertificadoItau();  // "Validar Chave e Certificado"
  void tsItauGerarChaveCertificadoShow();
  void tsSicrediGerarChaveShow();
  QLineEdit *edSantanderExtrairPFX = nullptr, *edSantanderExtrairSenha = nullptr, *edSantanderExtrairPEM = nullptr,
            *edSicoobExtrairPFX = nullptr, *edSicoobExtrairSenha = nullptr, *edSicoobExtrairChave = nullptr,
            *edSicoobExtrairCertificado = nullptr, *edSicrediGerarChave = nullptr, *edSicrediEmail = nullptr,
            *edItauRenovarCertificado = nullptr, *edItauGerarChave = nullptr, *edItauGerarCertificado = nullptr;
  QPushButton *btItauValidarChaveCertificado = nullptr;
  // Itaú: "Chave e Client ID" and "Chave  e Certificado" (its files, "Gerar Chave e Certificado"); Sicredi: its credentials
  // and "Gerar Chave/CSR".
  QTabWidget *pgItau = nullptr, *pgItauChaveCertificado = nullptr, *pgSicredi = nullptr;
  QWidget *tsItauChaveCertificado = nullptr, *pnItauChaveCertificado = nullptr, *tsItauGerarChaveCertificado = nullptr,
          *tsSicrediGerarChave = nullptr;
  // The key type read from each bank page's key, by section ("Itau").
  std::map<std::string, QComboBox *> TiposChave;
  QPlainTextEdit *mSicrediChave = nullptr, *mSicrediCSR = nullptr, *mItauChave = nullptr, *mItauToken = nullptr,
                 *mItauCertificado = nullptr;

  // --- Console ---
  void btCobCriarClick();
  void btCobConsultarClick();
  void btCobCancelarClick();
  void btCobsConsultarClick();
  void btPixConsultarClick();
  void btPixRecebidosConsultarClick();
  void btDevolucaoSolicitarClick();
  void btDevolucaoConsultarClick();
  void btCobVCriarClick();
  void btCobVConsultarClick();
  void btCobVCancelarClick();
  void btCobVsConsultarClick();
  void btSimularBBClick();
  void btSimularPagSeguroClick();
  void btQREGerarClick();
  void btQRDGerarClick();
  void btQREAnalisarClick();
  void btQRDAnalisarClick();
  void EscreverLog(const QString &linha);

  // --- Controls ---
  QTabWidget *pgPrincipal = nullptr, *pgConfig = nullptr, *pgPSPs = nullptr, *pgEndPoints = nullptr;
  QWidget *tsFluxo = nullptr, *tsTestes = nullptr, *tsConfig = nullptr, *pnFluxoBackground = nullptr;
  QLabel *pnFluxoStatus = nullptr, *pnFluxoTotalStr = nullptr, *imFluxoQRCode = nullptr;
  QWidget *pnQRCode = nullptr, *pnCopiaECola = nullptr, *gbCliente = nullptr, *gbItens = nullptr;
  QLineEdit *edFluxoCopiaECola = nullptr, *edFluxoClienteDoc = nullptr, *edFluxoClienteNome = nullptr,
            *edFluxoItemEAN = nullptr, *edFluxoItemDescricao = nullptr, *edFluxoItemValor = nullptr;
  QTableWidget *gdFluxoItens = nullptr;
  QPushButton *btFluxoPagar = nullptr, *btFluxoEstornarPagto = nullptr, *BitBtn4 = nullptr,
              *btFluxoNovaVenda = nullptr, *btFluxoCancelarCobranca = nullptr, *btFluxoItemIncluir = nullptr,
              *btFluxoItemExcluir = nullptr, *btFluxoCopiaECola = nullptr;
  QPushButton *btSalvarParametros = nullptr, *btLerParametros = nullptr, *btConsultarCEP = nullptr;
  QLineEdit *edSicoobTokenSandbox = nullptr;
  QTimer *tmConsultarPagto = nullptr, *tmConsultarDevolucao = nullptr, *Timer2 = nullptr;
  QPlainTextEdit *mLog = nullptr;
  // Console inputs and answers.
  QLineEdit *edPixE2E = nullptr, *edPixRecTxId = nullptr, *edPixRecDoc = nullptr, *edDevE2E = nullptr,
            *edDevId = nullptr, *edDevValor = nullptr, *edDevDescricao = nullptr, *edCobValor = nullptr,
            *edCobTxId = nullptr, *edCobNome = nullptr, *edCobDoc = nullptr, *edCobConsTxId = nullptr,
            *edCobCancTxId = nullptr, *edCobsDoc = nullptr, *edCobVValor = nullptr, *edCobVNome = nullptr,
            *edCobVDoc = nullptr, *edCobVConsTxId = nullptr, *edCobVCancTxId = nullptr, *edCobVCopiaECola = nullptr,
            *edSimBBCopiaECola = nullptr, *edSimPSTxId = nullptr, *edSimPSToken = nullptr, *edQREValor = nullptr,
            *edQREInfo = nullptr, *edQRETxId = nullptr, *edQRDURL = nullptr, *edQRDTxId = nullptr;
  QLineEdit *edCobVsDoc = nullptr;
  QSpinBox *seCobRevisao = nullptr, *seCobVRevisao = nullptr, *sePagina = nullptr, *seItensPagina = nullptr,
           *seCobVDias = nullptr, *seCobsPagina = nullptr, *seCobsItensPagina = nullptr, *seCobVsPagina = nullptr,
           *seCobVsItensPagina = nullptr;
  QComboBox *cbDevNatureza = nullptr, *cbCobsStatus = nullptr, *cbCobVsStatus = nullptr;
  QCheckBox *chCobsLocation = nullptr, *chCobVsLocation = nullptr;
  // The periods of the /pix, /cob and /cobv lists, whole days.
  class QDateEdit *dtPixRecInicio = nullptr, *dtPixRecFim = nullptr, *dtCobsInicio = nullptr, *dtCobsFim = nullptr,
                  *dtCobVsInicio = nullptr, *dtCobVsFim = nullptr;
  QPushButton *btPixLimpar = nullptr, *btCobLimpar = nullptr, *btCobVLimpar = nullptr, *btSimularLimpar = nullptr,
              *btCobVCopiaECola = nullptr, *btQRECopiar = nullptr, *btQRDCopiar = nullptr;
  QLabel *lCobVCopiaECola = nullptr;
  QPlainTextEdit *mPix = nullptr, *mDevolucao = nullptr, *mCob = nullptr, *mCobs = nullptr, *mCobV = nullptr,
                 *mSimular = nullptr, *mQRE = nullptr, *mQRD = nullptr;
  QLabel *imCobQRCode = nullptr, *imQRE = nullptr, *imQRD = nullptr, *imCobVQRCode = nullptr;
  QPushButton *btQREAnalisar = nullptr;
  QLabel *lbItauHomologacao = nullptr;
  class QDateTimeEdit *deCobVVencimento = nullptr;
  QComboBox *cbCobVMulta = nullptr, *cbCobVJuros = nullptr, *cbCobVDesconto = nullptr;
  QLineEdit *edCobVMulta = nullptr, *edCobVJuros = nullptr, *edCobVDesconto = nullptr;

 protected:
  void closeEvent(QCloseEvent *event) override;

 private:
  void CriarFluxo();
  void CriarTestes();
  void CriarConfiguracao();
  void CriarFerramentas();
  void AtualizarPaineisBB();
  void AtualizarItauAmbiente(bool habilitar);
  bool ChaveItauPronta();
  bool ItauHabilitado();
  void AtualizarValidarItau();
  // The picker of a file that is to be used as `uso` ("chave privada"), said if a database file is refused.
  QString Escolher(const QString &titulo, const QString &inicial, const QString &uso);
  // A "..." picker named `nome` that fills `edit` (starting from its file when `preset`), then runs `depois`.
  QPushButton *BotaoEscolha(QLineEdit *edit, const QString &nome, bool preset, const QString &uso,
                            const std::function<void()> &depois);
  QPushButton *BotaoVer(QLineEdit *edit, const QString &nome);  // the "Ver" eye of a masked secret
  void MostrarCopiaECola(bool mostrar);
  QWidget *CriarPagina(const char *pagina);
  void PreencherListas();

  void ReiniciarFluxo();
  // The charge's state as its PSP answered, kept in the shop database with its sale.
  void GravarSituacaoDaCobranca();
  void ConsultarCobrancaFluxo(bool interativo);
  void ConsultarDevolucaoFluxo(bool interativo);
  void EstornarPagamentoFluxo();
  void AtualizarStatusFluxo(TVUDiPIXStatusCobranca cob, TVUDiPIXStatusDevolucao dev);
  void AtualizarInterfaceFluxo();
  void AtualizarBotaoIncluir();
  void AtualizarTotalFluxo();
  void HabilitarFluxo(bool ligar);
  void IniciarGradeItens();
  void IncluirItemGrade(const QString &ean, const QString &descricao, Currency valor);
  void RemoverLinhaGrade(int linha);
  void Entregar();

  void ConfigurarVUDiPIXCD();
  void ConfigurarVUDiPSPs();
  TVUDiPSP *ProvedorEscolhido() const;  // none for an index outside the list
  void RecusarArquivosDoBanco() const;
  QString VerificarArquivo(const std::string &secao, const std::string &chave, const QString &senha, int tipo);
  void Sinalizar(const std::string &secao, const std::string &chave, bool mostrar);
  void IrPara(QWidget *aba, QTabWidget *pagina = nullptr, QWidget *sub = nullptr);

  // Messages of the screen: a box for what the user started, the log only for ticks.
  void Mensagem(const QString &texto, bool interativo);
  // Runs a user action: its errors are logged and shown.
  void Acao(const std::function<void()> &f);
  void RegistrarExcecao(const std::exception &e);
  void MostrarQR(QLabel *destino, const std::string &texto, int modulo = 5);
  void ListarPix(const std::string &prefixo, const class TVUDiPIX &pix);
  void ListarDevolucao(const std::string &prefixo, const class TVUDiPIXDevolucao &dev);
  void ListarCobranca(const std::string &prefixo, const class TVUDiPIXCobGerada &cob, const class TVUDiPIXCobCompleta *completa);
  void MostrarAnaliseQRCode(const std::string &texto, bool estatico);

  TDM1 *dm_ = nullptr;
  PixVenda venda_;
  bool temVenda_ = false;
  bool iniciado_ = false;
  bool impresso_ = false;
  int ocupado_ = 0;  // provider calls and message boxes open: ticks wait
  bool configLiberada_ = false;
  int paginaAtual_ = 0;
  TFluxoPagtoDados fFluxoDados;
  std::unique_ptr<TVUDiPixCD> cd_;
  std::unique_ptr<TVUDiPSPShipay> shipay_;
  std::unique_ptr<TVUDiPSPBancoDoBrasil> bb_;
  std::unique_ptr<TVUDiPSPItau> itau_;
  std::unique_ptr<TVUDiPSPSantander> santander_;
  std::unique_ptr<TVUDiPSPSicredi> sicredi_;
  std::unique_ptr<TVUDiPSPSicoob> sicoob_;
  std::unique_ptr<TVUDiPSPPagSeguro> pagseguro_;
  std::unique_ptr<TVUDiPSPGerenciaNet> gerencianet_;
  std::unique_ptr<TVUDiPSPBradesco> bradesco_;
  std::unique_ptr<TVUDiPSPPixPDV> pixpdv_;
  std::map<std::string, QWidget *> controles_;
  std::map<std::string, QLabel *> indicadores_;
  std::map<std::string, QLabel *> rotulosArquivo_;
  std::map<std::string, std::string> hosts_;  // host settings of the providers (never written)
  std::map<std::string, QWidget *> paginas_;
  QPointer<TFrmPIXGerado> gerado_;
};

// Registers the PIX screen with the payment screen (SetPix) and the sale screen's "Configurar PIX".
class TFrmMenu;
void LigarPixAoMenu(TFrmMenu &menu);
