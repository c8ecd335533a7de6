// TFrmImportaNFCE: the hidden issuing run of a paid sale, the payment screens' hand-over and the sale screen's opener.
#include "importa_nfce.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/audit_trail.h"
#include "app/danfce_pendente.h"
#include "app/frm_menu.h"
#include "app/modal.h"
#include "app/sale_state.h"
#include "danfe/danfce_fortes.h"
#include "dfe/ssl.h"
#include "data/dm1.h"
#include "data/nfce_documents.h"
#include "data/nfce_payment.h"
#include "form_nfce.h"
#include "frm_importa_nfce_lista.h"
#include "nfce_regras.h"
#include "nfe/sefaz/nfe_component.h"
#include "nfe/sefaz/notas_fiscais.h"
#include "nfe/sefaz/web_services.h"
#include "payment/handover.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/ini_file.h"
#include "platform/program_files.h"

TFrmImportaNFCE *FrmImportaNFCE = nullptr;

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }

QPushButton *Botao(QWidget *dono, const char *nome, const QString &texto) {
  auto *b = new QPushButton(texto, dono);
  b->setObjectName(nome);
  return b;
}

// The note without the tax-burden texts of earlier preparations: each preparation leaves its own figure once.
QString SemTextoTributos(QString observacao) {
  static const QRegularExpression texto(R"( ?(Val Aprox )?Tribut\. TOTAIS R\$ [^;]*Fonte: IBPT; ?)");
  return observacao.remove(texto);
}

// The sale a fall-back switched contingency on for, kept in the settings file until the switch goes off again: a
// stop in between leaves it there for the next start to find.
constexpr const char *kSecaoContingencia = "Geral";
constexpr const char *kVendaDaContingencia = "ContingenciaDaVenda";

void MarcarContingenciaDaVenda(int codigo) {
  IniFile ini(ChangeProgramExt("NFCE.ini"));
  if (codigo)
    ini.WriteInteger(kSecaoContingencia, kVendaDaContingencia, codigo);
  else if (ini.ValueExists(kSecaoContingencia, kVendaDaContingencia))
    ini.DeleteKey(kSecaoContingencia, kVendaDaContingencia);
}

// The key the authority names when it holds the sent document's number under another key (cStat 539).
QString ChaveDaDuplicidade(TFormNFCE &tela) {
  TNFeRecepcao &r = tela.VUDiNFe1().WebServices().Enviar();
  if (r.cStat != 539) return {};
  static const QRegularExpression chave(R"(chNFe:\s*(\d{44}))");
  const QString outra = chave.match(Q(r.xMotivo)).captured(1);
  TNotasFiscais &notas = tela.VUDiNFe1().NotasFiscais();
  return notas.Count() > 0 && outra == Q(notas.Items(0).NumID()) ? QString() : outra;
}

// The authorised document written over its file as soon as the answer comes: a stop before the sale records it leaves
// the file telling the start the NFC-e is authorised, not only numbered.
void GuardarAutorizacaoNoArquivo(TFormNFCE &tela) {
  TNotasFiscais &notas = tela.VUDiNFe1().NotasFiscais();
  if (notas.Count() == 0 || !notas.Items(0).Processada() || notas.Items(0).NomeArq().empty()) return;
  try {
    notas.Items(0).GravarXML(notas.Items(0).NomeArq());
  } catch (const std::exception &) {
    // The record that follows writes it again and says why it could not.
  }
}

QString TextoDoArquivo(const QString &caminho) {
  std::ifstream f(caminho.toStdString(), std::ios::binary);
  if (!f) throw Exception("Arquivo não encontrado: " + caminho.toStdString());
  std::stringstream s;
  s << f.rdbuf();
  return QString::fromUtf8(s.str()).trimmed();
}
}  // namespace

// Marks the run busy while a step lasts (the status display lets clicks through).
class TEmissaoOcupada {
 public:
  explicit TEmissaoOcupada(TFrmImportaNFCE &l) : l_(l) { ++l_.ocupada_; }
  ~TEmissaoOcupada() { --l_.ocupada_; }

 private:
  TFrmImportaNFCE &l_;
};

// The sale as the outermost step finds it, for the steps it runs to name: the payment's issue expects a sale still
// awaiting its payment, whatever another till made of it since; the work list's steps the sale as the list shows it.
class TFrmImportaNFCE::TLeitura {
 public:
  explicit TLeitura(TFrmImportaNFCE &l) : l_(l), propria_(!l.lido_) {
    if (!propria_) return;
    TEstadoLido e;
    TADOQuery &venda = l.dm_.Venda;
    if (!l.impressaoAdiada_ && venda.Active() && !venda.IsEmpty()) {
      e.Recebida = PagamentoGravado(venda.FieldByName("Status").AsString(), venda.FieldByName("Transmitido").AsString());
      e.Offline = venda.FieldByName("Status").AsString() == "NFCE OFFLINE";
    }
    l.lido_ = e;
  }
  ~TLeitura() {
    if (propria_) l_.lido_.reset();
  }

 private:
  TFrmImportaNFCE &l_;
  bool propria_;
};

TFrmImportaNFCE::TFrmImportaNFCE(TDM1 &dm, TFrmMenu &menu, QWidget *parent) : QWidget(parent), dm_(dm), menu_(menu) {
  setObjectName("FrmImportaNFCE");
  setWindowTitle("NFC-e");
  auto *l = new QVBoxLayout(this);
  Lblocal = new QLabel(SemArquivo, this);
  Lblocal->setObjectName("Lblocal");
  LBImpostos = new QLabel(this);
  LBImpostos->setObjectName("LBImpostos");
  LBImpostos->hide();
  CheckBox3 = new QCheckBox("Pedir número de NFC-e", this);
  CheckBox3->setObjectName("CheckBox3");
  CHTudo = new QCheckBox(this);
  CHTudo->setObjectName("CHTudo");
  CHTudo->setChecked(true);
  CHTudo->hide();
  Origem = new QComboBox(this);
  Origem->setObjectName("Origem");
  Origem->addItems({"oeEstrangeiraAdquiridaBrasil", "oeEstrangeiraImportacaoDireta", "oeNacional"});
  Origem->setCurrentText("oeNacional");
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  btnGerarNFE = Botao(this, "btnGerarNFE", "Gerar NFCE");
  btnValidarXML = Botao(this, "btnValidarXML", "Validar XML");
  BtnAssinar = Botao(this, "BtnAssinar", "Assinar");
  btnCriarEnviar = Botao(this, "btnCriarEnviar", "Enviar");
  btnImprimir = Botao(this, "btnImprimir", "Imprimir");
  for (QWidget *w : std::initializer_list<QWidget *>{Lblocal, CheckBox3, Origem, Memo1, btnGerarNFE, btnValidarXML,
                                                     BtnAssinar, btnCriarEnviar, btnImprimir})
    l->addWidget(w);
  auto ligar = [this](QPushButton *b, void (TFrmImportaNFCE::*op)()) {
    connect(b, &QPushButton::clicked, this, [this, op] {
      try {
        // A click acts on the sale the list stands on; "Gerar NFe" builds its document anew.
        if (op != &TFrmImportaNFCE::btnGerarNFEClick) DocumentoDaVenda();
        ExecutarNaLista(op);
      } catch (const EEmissaoRecusada &) {
        // Already said.
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    });
  };
  // "Gerar NFe" is the visible list's to call (TListaNFCE::GerarNFeClick): it hands over the sale as it read it.
  ligar(btnValidarXML, &TFrmImportaNFCE::btnValidarXMLClick);
  ligar(BtnAssinar, &TFrmImportaNFCE::BtnAssinarClick);
  ligar(btnCriarEnviar, &TFrmImportaNFCE::btnCriarEnviarClick);
  ligar(btnImprimir, &TFrmImportaNFCE::btnImprimirClick);
  for (QWidget *w : std::initializer_list<QWidget *>{Lblocal, CheckBox3, Origem, Memo1, btnGerarNFE, btnValidarXML,
                                                     BtnAssinar, btnCriarEnviar, btnImprimir})
    l->removeWidget(w);
  Visivel = new TListaNFCE(*this, dm, menu);
  l->addWidget(Visivel);
  FrmImportaNFCE = this;
  // A write that waits for the other till's lock says so. The wait runs inside SQLite, in the middle of the
  // statement: no message loop turns meanwhile (a timer or a posted call would use the connection there), and the box
  // takes no keyboard, so the keys typed wait in the window system's queue and reach the sale, in order, once the
  // write lands.
  TADOConnection::SetLockWaitWatcher([](bool esperando) {
    MostrarJanelaDeEspera(esperando ? QStringLiteral("Aguardando o outro caixa liberar o banco de dados…") : QString());
  });
}

TFrmImportaNFCE::~TFrmImportaNFCE() {
  if (FrmImportaNFCE == this) {
    FrmImportaNFCE = nullptr;
    TADOConnection::SetLockWaitWatcher(nullptr);
  }
}

TFormNFCE &TFrmImportaNFCE::NovaFormNFCE() {
  telas_.push_back(std::make_unique<TFormNFCE>(dm_, menu_, *this, nullptr));
  TFormNFCE &tela = *telas_.back();
  // The settings just read may stand in a contingency whose sale was finished before a stop.
  try {
    EncerrarContingenciaInterrompida(tela);
  } catch (const std::exception &) {
    // Tried again at the next issue.
  }
  return tela;
}

TFormNFCE &TFrmImportaNFCE::FormNFCE() {
  if (telas_.empty() || ::FormNFCE != telas_.back().get()) return NovaFormNFCE();
  return *telas_.back();
}

bool TFrmImportaNFCE::Recusar() {
  if (!Ocupada()) return false;
  ShowWarning("Aguarde: uma operação da NFC-e ainda está em andamento.");
  return true;
}

// --- 1. Preparation ---

void TFrmImportaNFCE::DBGrid1CellClick() {
  if (Recusar()) return;
  TEmissaoOcupada ocupada(*this);
  TDM1 &dm = dm_;
  const int codigo = dm.Venda.FieldByName("Codigo").AsInteger();
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  dm.AbrirItensDaVenda(codigo);
  TADOQuery &venda = dm.Venda;
  const QString cliente = venda.FieldByName("Cliente").AsString();
  TDM1::Reopen(dm.CadCliFornec, "Select * from Cli_fornec where RazaoSocial =:PAR1 or Nome =:PAR2", {cliente, cliente});
  if (dm.CadCliFornec.IsEmpty())
    TDM1::Reopen(dm.CadCliFornec, "Select * from Cli_fornec where RazaoSocial =:PAR1 or Nome =:PAR2",
                 {QString("CONSUMIDOR"), QString("CONSUMIDOR")});

  // Tax burden.
  double soma = 0;
  TADOQuery &itens = dm.VendaDados;
  TADOQuery &prod = dm.CadProd;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    TDM1::Reopen(prod, "Select * from Cad_prod where Indice =:PAR1", {itens.FieldByName("CodigoProduto").AsString()});
    if (prod.IsEmpty()) continue;
    if (prod.FieldByName("NCM").AsString().isEmpty() || prod.FieldByName("UN").AsString().isEmpty()) {
      prod.Edit();
      if (prod.FieldByName("NCM").AsString().isEmpty()) prod.FieldByName("NCM").SetAsString("00000000");
      if (prod.FieldByName("UN").AsString().isEmpty()) prod.FieldByName("UN").SetAsString("UND");
      prod.Post();
    }
    const QString ncm = prod.FieldByName("NCM").AsString();
    itens.Edit();
    itens.FieldByName("NCM").SetAsString(ncm);
    itens.Post();
    TDM1::Reopen(dm.ADONCM, "Select * from NCM where CODIGO_NCM =:PAR1", {ncm});
    // An NCM without a row adds nothing.
    if (!dm.ADONCM.IsEmpty()) {
      const double indice = dm.ADONCM.FieldByName("Indice").AsFloat();
      if (indice > 0) soma += indice * itens.FieldByName("ValorTotal").AsFloat() / 100;
    }
  }
  const QString nfe = TextoTributos(soma, venda.FieldByName("TotalGeral").AsFloat());
  venda.Edit();
  venda.FieldByName("NFE").SetAsString(nfe);
  venda.FieldByName("Observacao")
      .SetAsString(SemTextoTributos(venda.FieldByName("Observacao").AsString()) + " " + nfe);
  if (venda.FieldByName("TagPgto").AsString().isEmpty()) venda.FieldByName("TagPgto").SetAsString("A VISTA");
  venda.FieldByName("VendaPresencial").SetAsString("Operação presencial");
  venda.Post();
  LBImpostos->setText(QString::number(soma, 'f', 3));
  Memo1->setPlainText(venda.FieldByName("Observacao").AsString());

  itens.First();
  TADOQuery &cli = dm.CadCliFornec;
  if (!cli.Locate("RazaoSocial", cliente) && !cli.Locate("Nome", cliente) && !cli.Locate("Nome", "CONSUMIDOR")) {
    ShowMessage("O sistema não conseguiu localizar o cliente da venda no cadastro de clientes. \r"
                "Isso pode ocorrer se existir algum filtro no cadastro de clientes em algum local do sistema, \r"
                "bloqueando as buscas no cadastro. Por favor verifique antes de prosseguir com a geração da nfe");
    return;
  }
  TDM1::Reopen(dm.ICMS, "Select * from icms");
  dm.ICMS.Locate("UFDestino", cli.FieldByName("UF").AsString());
  TDM1::Reopen(dm.CFOP, "Select * from CadCFOP order by Codigo");
  if (dm.CFOP.Locate("Codigo", venda.FieldByName("CFOP").AsString()) &&
      !dm.CFOP.FieldByName("OBS").AsString().isEmpty()) {
    venda.Edit();
    venda.FieldByName("MensagemCFOP").SetAsString(dm.CFOP.FieldByName("OBS").AsString());
    venda.Post();
  }
  // Empty tax classes from the last item's product and the company.
  dm.Empresa.First();
  const bool saida = !dm.CFOP.IsEmpty() && dm.CFOP.FieldByName("Estoque").AsString() == "Saida";
  venda.Edit();
  auto preencher = [&](const char *coluna, const QString &valor) {
    if (venda.FieldByName(coluna).AsString().isEmpty()) venda.FieldByName(coluna).SetAsString(valor);
  };
  const bool temProd = prod.Active() && !prod.IsEmpty();
  auto p = [&](const char *c) { return temProd ? prod.FieldByName(c).AsString() : QString(); };
  preencher("CSOSN", p(saida ? "CSOSN" : "CSOSNEntrada"));
  preencher("CRN", dm.Empresa.IsEmpty() ? QString() : dm.Empresa.FieldByName("CRT").AsString());
  preencher("IPICST", p(saida ? "TipoIPI" : "TipoIPIEntrada"));
  preencher("PISCST", p(saida ? "TipoPIS" : "TipoPISEntrada"));
  preencher("COFINSCST", p(saida ? "TipoCOFINS" : "TipoCOFINSEntrada"));
  venda.Post();
  venda.Edit();
  venda.FieldByName("DestinoOperacao")
      .SetAsString(DestinoDoCFOP(venda.FieldByName("CFOP").AsString(), venda.FieldByName("DestinoOperacao").AsString()));
  venda.Post();

  const QString local = venda.FieldByName("LocalXML2").AsString();
  Lblocal->setText(local.isEmpty() ? QString(SemArquivo) : local);
  if (venda.FieldByName("Status").AsString() == "NFCE ENVIADA") {
    for (QPushButton *b : {btnGerarNFE, btnValidarXML, BtnAssinar, btnCriarEnviar}) b->setEnabled(false);
  } else {
    btnGerarNFE->setEnabled(true);
  }
}

void TFrmImportaNFCE::DocumentoDaVenda() {
  const QString local = ArquivoDoDocumento();
  Lblocal->setText(local.isEmpty() ? QString(SemArquivo) : local);
  TADOQuery &venda = dm_.Venda;
  documentoDaVenda_ = {venda.Active() && !venda.IsEmpty() && venda.RecNo() > 0 ? venda.FieldByName("Codigo").AsInteger()
                                                                                : 0,
                       local};
}

QString TFrmImportaNFCE::ArquivoDoDocumento() {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty() || venda.RecNo() <= 0) return {};
  const QString local = venda.FieldByName("LocalXML2").AsString().trimmed();
  if (!local.isEmpty() && std::filesystem::is_regular_file(local.toStdString())) return local;
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  const int numero = venda.FieldByName("NumNFCE").AsInteger();
  // Its file not here (a folder moved or copied, a document built on another till, a file gone): the authorised
  // document the sale records in the shop database, else the copy kept of its number's last document, written under
  // its standard name in this till's folder of documents. A sale that records its key takes that document only.
  QString chave;
  QStringList documentos;
  try {
    TADOQuery q(&dm_.Database);
    TDM1::Reopen(q, "select ChaveNFE, NotaCompleta from Venda where Codigo =:PAR1", {codigo});
    if (!q.IsEmpty()) {
      chave = q.FieldByName("ChaveNFE").AsString().trimmed();
      documentos << q.FieldByName("NotaCompleta").AsString().trimmed();
    }
    if (numero >= 1) documentos << UltimoDocumentoNFCe(dm_.Database, numero, codigo);
  } catch (const std::exception &) {
    return local;
  }
  TNotasFiscais &notas = FormNFCE().VUDiNFe1().NotasFiscais();
  for (const QString &xml : documentos) {
    if (xml.isEmpty()) continue;
    try {
      notas.Clear();
      if (!notas.LoadFromString(xml.toStdString()) || (!chave.isEmpty() && Q(notas.Items(0).NumID()) != chave) ||
          !notas.Items(0).GravarXML()) {
        notas.Clear();
        continue;
      }
      const QString arquivo = Q(notas.Items(0).NomeArq());
      notas.Clear();
      return arquivo;
    } catch (const std::exception &) {
      notas.Clear();
    }
  }
  return local;
}

// --- 2. Issue ---

int TFrmImportaNFCE::NumeroAtual() {
  if (!dm_.NumNFCE.Active() || dm_.NumNFCE.IsEmpty()) return 0;
  dm_.NumNFCE.Last();
  return dm_.NumNFCE.FieldByName("Numero").AsInteger();
}

QString TFrmImportaNFCE::CodigoEmpresa() {
  if (!dm_.Empresa.Active()) dm_.Empresa.Open();
  dm_.Empresa.First();
  return dm_.Empresa.IsEmpty() ? QString() : dm_.Empresa.FieldByName("Codigo").AsString();
}

bool TFrmImportaNFCE::Atrelada(const QString &status, int numero) {
  return numero >= 1 && (status == "NFCE ENVIADA" || status == "NFCE OFFLINE" || status == "NFCE CANCELADA");
}

int TFrmImportaNFCE::ProximoNumero() {
  const QVariant maior =
      dm_.Database.ExecuteScalar("select max(Numero) from NFCEletr where IDEmpresa =:PAR1", {CodigoEmpresa()});
  return maior.isNull() ? 1 : maior.toInt() + 1;
}

bool TFrmImportaNFCE::NumeroLivre(int numero) {
  return dm_.Database
             .ExecuteScalar("select count(*) from NFCEletr where IDEmpresa =:PAR1 and Numero =:PAR2",
                            {CodigoEmpresa(), numero})
             .toInt() == 0;
}

namespace {
// A typed number another till took meanwhile: no number is given, and the payment waits for F9 again.
class ENumeroOcupado : public EDatabaseError {
 public:
  using EDatabaseError::EDatabaseError;
};
// What the payment spends no longer there at the claim: no number is given, and the payment waits for F9 again.
class ERecusaDoPagamento : public Exception {
 public:
  using Exception::Exception;
};
}  // namespace

// --- What the issue's writes name ---

QString TFrmImportaNFCE::CondicaoDaEmissao() {
  TADOConnection &db = dm_.Database;
  const TEstadoLido e = lido_.value_or(TEstadoLido{});
  // A received sale is in no till's hands; naming no other till's hold keeps one rule for both roads.
  QString c = e.Recebida ? " and " + CondicaoPagamentoGravado() + CondicaoNaoRetidaPorOutro(db)
                         : CondicaoAguardaPagamento(db);
  // Neither cancelled nor recorded with a document by another: only a contingency document the step found there.
  c += " and coalesce(Status, '') not in ('NFCE ENVIADA', 'NFE ENVIADA', 'Cancelada', 'NFCE CANCELADA'";
  if (!e.Offline) c += ", 'NFCE OFFLINE'";
  return c + ")";
}

void TFrmImportaNFCE::RecusarEmissao(int codigo) {
  QString motivo = RecusaDaVenda(dm_.Database, codigo);
  // A sale the step read received and still received: what another till changed is its document's record.
  const TSituacaoVenda agora = LerSituacaoDaVenda(dm_.Database, codigo);
  if (lido_ && lido_->Recebida && (agora == TSituacaoVenda::svRecebida || agora == TSituacaoVenda::svRecebidaSemDocumento))
    motivo = VendaMudouEmOutroCaixa(codigo, TSituacaoVenda::svDocumentada);
  TDM1::Reopen(dm_.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  ShowError(motivo);
  throw EEmissaoRecusada(motivo.toStdString());
}

void TFrmImportaNFCE::GravarNaEmissao(const QString &campos, QVariantList valores, int numero,
                                      const std::function<void()> &junto) {
  TADOQuery &venda = dm_.Venda;
  TADOConnection &db = dm_.Database;
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  if (venda.State() != TDataSetState::dsBrowse) venda.Cancel();
  valores << codigo << std::max(0, numero);
  // What goes with the sale's write commits with it: one commit, and nothing of it over a sale refused.
  const bool propria = junto && !db.InTransaction();
  if (propria) db.BeginTrans();
  int gravadas = 0;
  try {
    gravadas = db.Execute("update Venda set " + campos +
                              " where Codigo =:CodigoDaVenda and coalesce(NumNFCE, 0) =:NumeroDaVenda" +
                              CondicaoDaEmissao(),
                          valores);
    if (gravadas > 0 && junto) junto();
    if (propria) {
      if (gravadas > 0)
        db.CommitTrans();
      else
        db.RollbackTrans();
    }
  } catch (...) {
    if (propria && db.InTransaction()) db.RollbackTrans();
    throw;
  }
  if (gravadas == 0) RecusarEmissao(codigo);
  TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
}

int TFrmImportaNFCE::ReservarNumero(std::optional<int> pedido) {
  TADOConnection &db = dm_.Database;
  const int codigo = dm_.Venda.FieldByName("Codigo").AsInteger();
  const QString empresa = CodigoEmpresa();
  int numero = 0;
  bool recusada = false;
  QString recusaDoPagamento;
  declaradoNaReserva_.reset();
  try {
    // The write lock first, then the reads: what is read cannot change before the commit.
    const int64_t proximo = db.BeginTransDrawCode("NFCEletr", "Numero", "IDEmpresa =:PAR1", {empresa});
    try {
      const QVariant proprio = db.ExecuteScalar("select NumNFCE from Venda where Codigo =:PAR1", {codigo});
      const bool temNumero = !proprio.isNull() && proprio.toInt() >= 1;
      numero = temNumero ? proprio.toInt() : pedido.value_or(int(proximo));
      if (!temNumero && pedido && !NumeroLivre(numero))
        throw ENumeroOcupado("O número " + std::to_string(numero) +
                             " de NFC-e já pertence a outra venda. Informe outro número.");
      // The claim names the sale as the issue read it, with no number yet or this same one: a sale another till
      // received, cancelled, numbered or took meanwhile gets none, and nothing below is written.
      // A pre-sale the push sent leaves its "Sim" here: its fiscal status to come would read it received.
      const bool reclamada =
          db.Execute("update Venda set NumNFCE =:PAR1, Transmitido = case when Status = 'Rascunho' then null else "
                     "Transmitido end where Codigo =:PAR2 and (NumNFCE is null or NumNFCE < 1 or NumNFCE =:PAR1)" +
                         CondicaoDaEmissao(),
                     {numero, codigo}) > 0;
      // Then, on every road that builds the document of a sale whose payment is not written, the payment it will
      // declare and the balances it spends, under the same lock and in the same commit: a balance another till spent
      // meanwhile takes the claim back, and no document declares what the balance no longer holds.
      const bool aPagar = reclamada && !(lido_ && lido_->Recebida);
      TPagamentoDeclarado registrado;
      if (aPagar) recusaDoPagamento = ReivindicarPagamentoNaTransacao(db, codigo, CartaoConsultado(), {}, &registrado);
      if (!reclamada) {
        db.RollbackTrans();
        recusada = true;
      } else if (!recusaDoPagamento.isEmpty()) {
        throw ERecusaDoPagamento(recusaDoPagamento.toStdString());
      } else if (temNumero) {
        // Its own number, its numbering row written when it was drawn; what the payment declares commits.
        if (aPagar)
          db.CommitTrans();
        else
          db.RollbackTrans();
        if (aPagar && !registrado.Linhas.isEmpty()) declaradoNaReserva_ = registrado;
      } else {
        db.Execute("insert into NFCEletr (Numero, NF, Data, IDEmpresa) values (:PAR1, :PAR2, :PAR3, :PAR4)",
                   {numero, QString::number(codigo), QDate::currentDate().toString("dd/MM/yyyy"), empresa});
        db.CommitTrans();
        if (aPagar && !registrado.Linhas.isEmpty()) declaradoNaReserva_ = registrado;
        EtapaConcluida(TEtapaVenda::evNumeroReservado);
      }
    } catch (...) {
      if (db.InTransaction()) db.RollbackTrans();
      throw;
    }
  } catch (const ENumeroOcupado &) {
    throw;
  } catch (const ERecusaDoPagamento &) {
    TDM1::Reopen(dm_.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    ShowError(recusaDoPagamento);
    throw EEmissaoRecusada(recusaDoPagamento.toStdString());
  } catch (const std::exception &e) {
    throw EDatabaseError("O sistema não conseguiu ampliar um número de NFE. Favor AMPLIE MANUALMENTE.\r" +
                         std::string(e.what()));
  }
  if (recusada) RecusarEmissao(codigo);
  TDM1::Reopen(dm_.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  TDM1::Reopen(dm_.NumNFCE, "Select * from NFCEletr where IDEmpresa =:PAR1 order by Numero", {empresa});
  return numero;
}

void TFrmImportaNFCE::btnGerarNFEClick() {
  if (Recusar()) return;
  TEmissaoOcupada ocupada(*this);
  // Once the outermost issue is over, a contingency its fall-back left on for a finished sale goes off.
  struct AoTerminar {
    TFrmImportaNFCE &l;
    bool propria;
    ~AoTerminar() {
      if (!propria) return;
      try {
        l.EncerrarContingenciaInterrompida(l.FormNFCE());
      } catch (const std::exception &) {
      }
    }
  } aoTerminar{*this, !lido_};
  TLeitura leitura(*this);
  TDM1 &dm = dm_;
  TADOQuery &venda = dm.Venda;
  TFormNFCE &tela = FormNFCE();
  if (aoTerminar.propria) EncerrarContingenciaInterrompida(tela);
  // A number drawn for this sale (its numbering row names it) whose document is not issued yet is its own to use
  // again; any other number means an NFC-e of its own.
  if (!venda.FieldByName("NumNFCE").AsString().trimmed().isEmpty()) {
    const int numero = venda.FieldByName("NumNFCE").AsInteger();
    const bool reservado =
        numero >= 1 && !Atrelada(venda.FieldByName("Status").AsString(), numero) &&
        dm.Database
                .ExecuteScalar("select count(*) from NFCEletr where IDEmpresa =:PAR1 and Numero =:PAR2 and NF =:PAR3",
                               {CodigoEmpresa(), numero, venda.FieldByName("Codigo").AsString()})
                .toInt() > 0;
    if (!reservado) {
      ShowError("Esse pedido já foi atrelado a uma NFE,");
      return;
    }
  }
  if (venda.FieldByName("CRN").AsString() == "crtSimplesNacional" && venda.FieldByName("CSOSN").AsString().isEmpty()) {
    venda.Edit();
    venda.FieldByName("CSOSN").SetAsString("csosn102");
    venda.Post();
  }
  const QString descricao = venda.FieldByName("CFOP1").AsString();
  if (CortarDescricaoCFOP(descricao) != descricao) {
    venda.Edit();
    venda.FieldByName("CFOP1").SetAsString(CortarDescricaoCFOP(descricao));
    venda.Post();
  }
  if (venda.FieldByName("CFOP1").AsString().isEmpty() || venda.FieldByName("CFOP").AsString().isEmpty()) {
    venda.Edit();
    venda.FieldByName("Status2").SetAsString("");
    venda.Post();
    return;
  }
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  {
    TADOQuery conta(&dm.Database);
    conta.SetSQL(QString("Select count(*) as n from %1 where CodigoVenda =:PAR1")
                     .arg(dm.TabParametros.FieldByName("MontarNFE").AsString() == "Sim" ? "VendaDadosNFE" : "VendaDados"));
    conta.Parameters(0).SetValue(codigo);
    conta.Open();
    if (conta.FieldByName("n").AsInteger() == 0) {
      venda.Edit();
      venda.FieldByName("Status2").SetAsString("");
      venda.Post();
      return;
    }
  }
  TDM1::Reopen(dm.NumNFCE, "Select * from NFCEletr where IDEmpresa =:PAR1 order by Numero", {CodigoEmpresa()});
  tela.SP1->setValue(NumeroAtual());
  if (venda.RecordCount() > 1) return;
  // Sent before, its answer never recorded (the database was not there to take it): the authority says.
  if (!semConsulta_) {
    switch (ConsultarEnviada()) {
      case TConsulta::Registrada:
        return;
      case TConsulta::SemResposta:
        // The authority may hold the document sent, and a document built again on its number would not be the
        // one it holds: the sale goes to contingency, as a failed send does, and sending that document later
        // tells which one stands.
        if (!tela.ChOff->isChecked()) {
          ShowError("NÃO FOI POSSÍVEL CONSULTAR A SEFAZ. A NOTA SERÁ EMITIDA EM CONTINGÊNCIA. MOTIVO:\r" +
                    Q(tela.VUDiNFe1().SSL().FalhaTransporte()));
          EmitirEmContingencia(false);
          return;
        }
        break;
      case TConsulta::NaoConsta:
        break;
    }
  }
  if (venda.FieldByName("FinalidadeNFE").AsString().isEmpty()) {
    venda.Edit();
    venda.FieldByName("FinalidadeNFE").SetAsString("fnNormal");
    venda.Post();
  }
  dm.CadCliFornec.Locate("RazaoSocial", venda.FieldByName("Cliente").AsString());

  if (!tela.btnGerarNFEClick()) return;
  NotaFiscal &nota = tela.VUDiNFe1().NotasFiscais().Items(0);
  const QString arquivo = Q(nota.NomeArq());
  Lblocal->setText(arquivo);
  if (!arquivo.isEmpty() && arquivo != SemArquivo) btnValidarXML->setEnabled(true);
  GravarNaEmissao("LocalXML2 =:PAR1", {arquivo}, nota.NFe().Ide.nNF);
  EtapaConcluida(TEtapaVenda::evDocumentoGerado);

  if (!tela.ChOff->isChecked()) {
    // Online: the validation and signing errors reach the caller; the send handles its own.
    btnValidarXMLClick();
    BtnAssinarClick();
    btnCriarEnviarClick();
  } else {
    tela.btnValidarXMLClick();
    tela.Button1Click();
    // The kept file is the signed one: the one printed now is the one sent later.
    NotaFiscal &assinada = tela.VUDiNFe1().NotasFiscais().Items(0);
    assinada.GravarXML(assinada.NomeArq());
    Contingencia(tela.VUDiNFe1().NotasFiscais().Items(0).NFe().Ide.nNF);
  }
}

void TFrmImportaNFCE::EmitirEmContingencia(bool consultar) {
  TFormNFCE &tela = FormNFCE();
  tela.SetContingencia(true);
  MarcarContingenciaDaVenda(dm_.Venda.FieldByName("Codigo").AsInteger());
  // The switch goes back off in every case, and the sale it was for with it.
  struct Desligar {
    TFormNFCE &t;
    ~Desligar() {
      try {
        t.SetContingencia(false);
        MarcarContingenciaDaVenda(0);
      } catch (const std::exception &) {
        // Left for the next issue or start to switch off.
      }
    }
  } desligar{tela};
  --ocupada_;
  struct Religar {
    int &o;
    ~Religar() { ++o; }
  } religar{ocupada_};
  const bool antes = std::exchange(semConsulta_, !consultar);
  struct Voltar {
    bool &s;
    bool antes;
    ~Voltar() { s = antes; }
  } voltar{semConsulta_, antes};
  btnGerarNFEClick();
}

void TFrmImportaNFCE::EncerrarContingenciaInterrompida(TFormNFCE &tela) {
  const int codigo = IniFile(ChangeProgramExt("NFCE.ini")).ReadInteger(kSecaoContingencia, kVendaDaContingencia, 0);
  if (codigo == 0) return;
  // Switched off since, by the fall-back's own end or by hand: nothing left of it.
  if (!tela.ChOff->isChecked()) {
    MarcarContingenciaDaVenda(0);
    return;
  }
  // Its sale still waits for its document: the contingency stays for it.
  const TSituacaoVenda s = LerSituacaoDaVenda(dm_.Database, codigo);
  if (s == TSituacaoVenda::svAberta || s == TSituacaoVenda::svNumerada) return;
  tela.SetContingencia(false);
  MarcarContingenciaDaVenda(0);
}

void TFrmImportaNFCE::Contingencia(int numero) {
  TADOQuery &venda = dm_.Venda;
  btnImprimir->setEnabled(true);
  auto naoRegistrada = [&](const std::exception &e) {
    ShowError("A NFC-e nº " + QString::number(numero) + " foi emitida em contingência, mas não foi registrada na venda " +
              venda.FieldByName("Codigo").AsString() + ". Arquivo: " + Lblocal->text() + "\r" +
              QString::fromUtf8(e.what()));
  };
  std::optional<EDatabaseError> naoGravou;
  try {
    // The numbering row was written when the number was drawn.
    GravarNaEmissao("Status = 'NFCE OFFLINE', NumNFCE =:PAR1", {numero}, numero);
  } catch (const EEmissaoRecusada &) {
    throw;
  } catch (const std::exception &e) {
    naoGravou.emplace(e.what());
    naoRegistrada(e);
  }
  if (!naoGravou) {
    EtapaConcluida(TEtapaVenda::evDocumentoRegistrado);
    try {
      NumerarReceber();
    } catch (const std::exception &e) {
      naoRegistrada(e);
    }
  }
  Historico("O USUÁRIO: " + menu_.Operador() + " GEROU NFCE (OFFLINE) SOBRE A VENDA Nº " +
            venda.FieldByName("Codigo").AsString() + " Nº da NFCE: " + QString::number(numero));
  // A document the sale does not record is not handed to the customer, and the payment does not go on over it.
  if (naoGravou) throw *naoGravou;
  if (!impressaoAdiada_) ImprimirDaEmissao();
}

void TFrmImportaNFCE::ImprimirDaEmissao() {
  if (!danfceDoPagamento_) {
    btnImprimirClick();
    return;
  }
  TADOQuery &venda = dm_.Venda;
  ShowMessage("A NFC-e nº " + venda.FieldByName("NumNFCE").AsString() + " da venda " +
              venda.FieldByName("Codigo").AsString() +
              " foi emitida e o pagamento não foi finalizado: pressione F7 na venda para finalizá-la. O DANFCe será "
              "impresso com o pagamento.");
}

void TFrmImportaNFCE::ExecutarNaLista(void (TFrmImportaNFCE::*acao)()) {
  TADOQuery &venda = dm_.Venda;
  const int codigo =
      venda.Active() && !venda.IsEmpty() && venda.RecNo() > 0 ? venda.FieldByName("Codigo").AsInteger() : 0;
  // Read afresh: the list's row may be older than the payment another window or till wrote.
  const bool aPagar = codigo != 0 && AguardaPagamento(LerSituacaoDaVenda(dm_.Database, codigo));
  const bool antes = std::exchange(danfceDoPagamento_, danfceDoPagamento_ || aPagar);
  struct Voltar {
    bool &d;
    bool antes;
    ~Voltar() { d = antes; }
  } voltar{danfceDoPagamento_, antes};
  (this->*acao)();
}

void TFrmImportaNFCE::NumerarReceber() {
  const bool montar = dm_.TabParametros.FieldByName("MontarNFE").AsString() == "Sim";
  TADOQuery q(&dm_.Database);
  q.SetSQL(QString("update %1 set NumNFE =:PAR1 where NumDocumento =:PAR2")
               .arg(montar ? "ContasReceberNFE" : "ContasReceber"));
  q.Parameters(0).SetValue(dm_.Venda.FieldByName("NumNFCE").AsString());
  q.Parameters(1).SetValue(dm_.Venda.FieldByName("Codigo").AsString());
  q.ExecSQL();
}

void TFrmImportaNFCE::Historico(const QString &linha) {
  try {
    InserirHistorico(dm_.Historico, linha);
  } catch (const std::exception &) {
  }
}

// --- 3. Validate and sign ---

void TFrmImportaNFCE::btnValidarXMLClick() {
  FormNFCE().btnValidarXMLClick();
  BtnAssinar->setEnabled(true);
}

void TFrmImportaNFCE::BtnAssinarClick() {
  FormNFCE().Button1Click();
  btnCriarEnviar->setEnabled(true);
}

// --- 5. Send ---

void TFrmImportaNFCE::btnCriarEnviarClick() {
  TLeitura leitura(*this);
  TFormNFCE &tela = FormNFCE();
  TADOQuery &venda = dm_.Venda;
  btnCriarEnviar->setEnabled(false);
  tela.SetContingencia(false);
  const int codigo = venda.Active() && !venda.IsEmpty() && venda.RecNo() > 0 ? venda.FieldByName("Codigo").AsInteger() : 0;
  // A document that may have reached the authority already (sent before, or issued in contingency) is asked of it by
  // its key first: a key it authorised is recorded, never sent again.
  const bool jaEnviada = codigo != 0 && NFCeJaEnviada(dm_.Database, codigo);
  if (codigo != 0 && Lblocal->text() != SemArquivo &&
      (venda.FieldByName("Status").AsString() == "NFCE OFFLINE" || jaEnviada)) {
    try {
      tela.Button1Click();  // loaded and signed as it was sent
    } catch (const std::exception &) {
      // Unreadable: the send below says why.
    }
    if (tela.VUDiNFe1().NotasFiscais().Count() > 0 && RegistrarSeAutorizada(tela) == TConsulta::Registrada) return;
  }
  // Another document of its number sent before (its answer lost, the sale paid since) is asked of the authority by its
  // own key: one it holds is the sale's, and nothing is sent again.
  if (jaEnviada) {
    const QString carregada =
        tela.VUDiNFe1().NotasFiscais().Count() > 0 ? Q(tela.VUDiNFe1().NotasFiscais().Items(0).NumID()) : QString();
    for (const QString &chave :
         ChavesEnviadasNFCe(dm_.Database, venda.FieldByName("NumNFCE").AsInteger(), codigo))
      if (chave != carregada && ConciliarDuplicidade(tela, chave)) return;
  }
  // From here on the authority may hold it: the payment it declares is the sale's, on whichever till finishes it.
  if (codigo != 0) MarcarNFCeEnviada(dm_.Database, codigo);
  try {
    tela.EnviarDocumento();
    GuardarAutorizacaoNoArquivo(tela);
    EtapaConcluida(TEtapaVenda::evDocumentoEnviado);
  } catch (const std::exception &e) {
    // An authority out of reach, or a file of the database named as the certificate or the authorities, did not
    // reject anything: the cashier reads why, the library's text is logged. Read before any consultation below.
    const QString semConexao = Q(tela.VUDiNFe1().SSL().FalhaTransporte());
    const QString recusa = Q(tela.VUDiNFe1().SSL().Recusa());
    // The authority holds this number under another key (a first document it took while the till gave up
    // waiting): the sale records that one rather than a second document.
    if (const QString chave = ChaveDaDuplicidade(tela); !chave.isEmpty() && ConciliarDuplicidade(tela, chave)) return;
    // It holds this very key already (a send whose answer never came back): the sale records what it authorised.
    if (tela.VUDiNFe1().WebServices().Enviar().cStat == 204 && tela.VUDiNFe1().NotasFiscais().Count() > 0 &&
        ConciliarDuplicidade(tela, Q(tela.VUDiNFe1().NotasFiscais().Items(0).NumID())))
      return;
    if (!recusa.isEmpty())
      ShowError("A NOTA NÃO FOI ENVIADA. MOTIVO:\r" + recusa);
    else if (semConexao.isEmpty())
      ShowError("NOTA REJEITADA PELA SEFAZ. MOTIVO:\r" + QString::fromUtf8(e.what()));
    else
      ShowError("NÃO FOI POSSÍVEL COMUNICAR COM A SEFAZ. A NOTA NÃO FOI ENVIADA. MOTIVO:\r" + semConexao);
    const int numero = venda.FieldByName("NumNFCE").AsInteger();
    if (!Atrelada(venda.FieldByName("Status").AsString(), numero))
      GravarNaEmissao("Status = 'NFCE REJEITADA'", {}, numero);
    // The same sale again in offline contingency.
    EmitirEmContingencia(true);
    return;
  }
  RegistrarAutorizada(tela);
}

void TFrmImportaNFCE::RegistrarAutorizada(TFormNFCE &tela) {
  TADOQuery &venda = dm_.Venda;
  // Authorised: from here on a failure is bookkeeping, never a rejection.
  const int numero = tela.VUDiNFe1().NotasFiscais().Items(0).NFe().Ide.nNF;
  const QString chave = Q(tela.VUDiNFe1().NotasFiscais().Items(0).NFe().procNFe.chNFe);
  const QString protocolo = Q(tela.VUDiNFe1().NotasFiscais().Items(0).NFe().procNFe.nProt);
  QString arquivo = Q(tela.VUDiNFe1().NotasFiscais().Items(0).NomeArq());
  btnImprimir->setEnabled(true);
  QStringList falhas;
  try {
    tela.RegistrarEnvio();
    arquivo = Q(tela.VUDiNFe1().NotasFiscais().Items(0).NomeArq());
  } catch (const std::exception &e) {
    falhas << QString::fromUtf8(e.what());
  }
  QString texto;
  try {
    texto = TextoDoArquivo(arquivo);
  } catch (const std::exception &e) {
    falhas << QString::fromUtf8(e.what());
  }
  // The record goes in by the sale's key in one statement naming the sale as the step read it, on the number the
  // document carries: a till waiting for the other's write lock waits, on screen, until it lands.
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  std::optional<EDatabaseError> naoGravou;
  try {
    QString campos = "Status = 'NFCE ENVIADA', NumNFCE =:PAR1, ChaveNFE =:PAR2, ProtocoloNFE =:PAR3, LocalXML2 =:PAR4";
    QVariantList valores = {numero, chave, protocolo, arquivo};
    if (!texto.isEmpty()) {
      campos += ", NotaCompleta =:PAR5";
      valores << texto;
    }
    // The sale holds its authorised document now: no late answer needs the others built for its number.
    GravarNaEmissao(campos, valores, numero, [&] { EsquecerDocumentosDaVenda(numero, codigo); });
    EtapaConcluida(TEtapaVenda::evDocumentoRegistrado);
    Lblocal->setText(arquivo);
    NumerarReceber();
  } catch (const EEmissaoRecusada &) {
    // Another till's sale now: neither recorded nor printed here; the work list finds it at the authority.
    tela.VUDiNFe1().NotasFiscais().Clear();
    throw;
  } catch (const std::exception &e) {
    falhas << QString::fromUtf8(e.what());
    naoGravou.emplace(e.what());
  }
  if (!falhas.isEmpty())
    ShowError("NFC-e autorizada, não registrada por completo na venda " + QString::number(codigo) +
              ". Chave: " + chave + ", número: " + QString::number(numero) + ", arquivo: " + arquivo + "\r" +
              falhas.join("\r"));
  Historico("O USUÁRIO: " + menu_.Operador() + " GEROU NFCE SOBRE A VENDA Nº " + QString::number(codigo) +
            " Nº da NFE: " + QString::number(numero));
  // A document the sale does not record is not printed: the one printed is the one F9 again finds and records.
  if (!naoGravou && !impressaoAdiada_) {
    try {
      ImprimirDaEmissao();
    } catch (const std::exception &) {
    }
  }
  tela.VUDiNFe1().NotasFiscais().Clear();
  // The payment does not go on over a sale that does not record its document: F9 again finds it at the authority.
  if (naoGravou) throw *naoGravou;
}

TFrmImportaNFCE::TConsulta TFrmImportaNFCE::ConsultarEnviada(bool imprimir) {
  TLeitura leitura(*this);
  TADOQuery &venda = dm_.Venda;
  if (venda.FieldByName("NumNFCE").AsInteger() < 1 || !venda.FieldByName("ChaveNFE").AsString().trimmed().isEmpty())
    return TConsulta::NaoConsta;
  // Its file, or the shop database's copy where the file is not here: the authority is asked by that document's key.
  const QString arquivo = ArquivoDoDocumento();
  if (arquivo.isEmpty() || !std::filesystem::is_regular_file(arquivo.toStdString())) return TConsulta::NaoConsta;
  TFormNFCE &tela = FormNFCE();
  try {
    Lblocal->setText(arquivo);
    tela.Button1Click();  // loaded and signed as it was sent
  } catch (const std::exception &) {
    // Not readable: the document is built and sent again under its own number.
    return TConsulta::NaoConsta;
  }
  struct Adiar {
    bool &a;
    const bool antes;
    ~Adiar() { a = antes; }
  } adiar{impressaoAdiada_, impressaoAdiada_};
  if (!imprimir) impressaoAdiada_ = true;
  const TConsulta c = RegistrarSeAutorizada(tela);
  // The authority holds none of it: a changed payment may build the number's document anew.
  if (c == TConsulta::NaoConsta) {
    try {
      DesmarcarNFCeEnviada(dm_.Database, venda.FieldByName("Codigo").AsInteger());
    } catch (const std::exception &) {
      // The payment stays the one declared: never less safe.
    }
  }
  return c;
}

TFrmImportaNFCE::TConsulta TFrmImportaNFCE::RegistrarSeAutorizada(TFormNFCE &tela) {
  try {
    tela.VUDiNFe1().Consultar("", false);
  } catch (const std::exception &) {
    // Out of reach or too slow to answer: it may hold the document all the same.
    return tela.VUDiNFe1().SSL().FalhaTransporte().empty() ? TConsulta::NaoConsta : TConsulta::SemResposta;
  }
  const NotaFiscal &nota = tela.VUDiNFe1().NotasFiscais().Items(0);
  // The authority's own answer decides: a file written with its protocol keeps that protocol when the authority
  // answers it holds nothing under the key.
  const TProcNFe &resposta = tela.VUDiNFe1().WebServices().Consulta().protNFe();
  if ((resposta.cStat != 100 && resposta.cStat != 150) || resposta.nProt.empty()) return TConsulta::NaoConsta;
  // Authorised under this key from another document of the same number (one built again since, its first copy lost):
  // the sale records the one the protocol's digest names, or the key and protocol alone.
  const QString digest = Q(nota.NFe().signature.DigestValue);
  if (!resposta.digVal.empty() && !digest.isEmpty() && digest.compare(Q(resposta.digVal), Qt::CaseInsensitive) != 0)
    return ConciliarDuplicidade(tela, Q(nota.NumID())) ? TConsulta::Registrada : TConsulta::SemResposta;
  RegistrarAutorizada(tela);
  return TConsulta::Registrada;
}

bool TFrmImportaNFCE::RetomarEnviada(bool imprimir) { return ConsultarEnviada(imprimir) == TConsulta::Registrada; }

bool TFrmImportaNFCE::ConciliarDuplicidade(TFormNFCE &tela, const QString &chave) {
  TADOQuery &venda = dm_.Venda;
  ZIZUzIVe &nfe = tela.VUDiNFe1();
  const QString enviado = Lblocal->text();
  const int numero = venda.FieldByName("NumNFCE").AsInteger();
  if (numero < 1) return false;
  auto desistir = [&] {
    Lblocal->setText(enviado);
    return false;
  };
  // What the authority holds under that key: its protocol, and the digest of the document it authorised.
  TProcNFe autorizada;
  try {
    nfe.Consultar(chave.toStdString(), false);
    autorizada = nfe.WebServices().Consulta().protNFe();
  } catch (const std::exception &) {
    return desistir();
  }
  if ((autorizada.cStat != 100 && autorizada.cStat != 150) || autorizada.nProt.empty()) return desistir();
  const QString protocolo = Q(autorizada.nProt);
  const bool contingencia = lido_ && lido_->Offline;
  const QString codigo = venda.FieldByName("Codigo").AsString();

  // The first document of the number: as this till wrote it beside the one just sent, or as any till of the shop
  // kept it. Each is loaded and signed as it was sent; the one the protocol's digest names is the one authorised.
  QStringList arquivos;
  const std::filesystem::path aoLado =
      std::filesystem::path(enviado.toStdString()).parent_path() / (chave.toStdString() + "-nfe.xml");
  if (std::filesystem::is_regular_file(aoLado)) arquivos << QString::fromStdString(aoLado.string());
  QStringList guardados;
  try {
    guardados = DocumentosNFCe(dm_.Database, chave);
  } catch (const std::exception &) {
    // Not readable now: the files of this till are tried alone.
  }
  auto autorizado = [&](const QString &arquivo) {
    try {
      Lblocal->setText(arquivo);
      tela.Button1Click();
      const NotaFiscal &nota = nfe.NotasFiscais().Items(0);
      const QString digest = Q(nota.NFe().signature.DigestValue);
      return Q(nota.NumID()) == chave && nota.NFe().Ide.nNF == numero &&
             (autorizada.digVal.empty() || digest.compare(Q(autorizada.digVal), Qt::CaseInsensitive) == 0);
    } catch (const std::exception &) {
      return false;
    }
  };
  bool achado = false;
  for (const QString &arquivo : arquivos)
    if ((achado = autorizado(arquivo))) break;
  for (int i = 0; !achado && i < guardados.size(); ++i) {
    // Written in this till's folder of documents under its standard name, then read as any file.
    try {
      TNotasFiscais &notas = nfe.NotasFiscais();
      notas.Clear();
      if (!notas.LoadFromString(guardados[i].toStdString()) || Q(notas.Items(0).NumID()) != chave) continue;
      notas.Items(0).GravarXML();
      achado = autorizado(Q(notas.Items(0).NomeArq()));
    } catch (const std::exception &) {
    }
  }

  if (achado) {
    // The answer already read, attached to the document found: the authority is not asked a second time.
    try {
      nfe.WebServices().Consulta().AnexarResposta();
    } catch (const std::exception &) {
      return desistir();
    }
    const TProcNFe &proc = nfe.NotasFiscais().Items(0).NFe().procNFe;
    if ((proc.cStat != 100 && proc.cStat != 150) || proc.nProt.empty()) return desistir();
    RegistrarAutorizada(tela);
    MostrarNaLista();
    if (contingencia)
      ShowMessage("A NFC-e nº " + QString::number(numero) + " já estava autorizada pela SEFAZ com a chave " + chave +
                  " (protocolo " + protocolo + "). A venda " + codigo +
                  " registra esse documento, que substitui o DANFCe emitido em contingência.");
    return true;
  }

  // The authorised document is nowhere to be read: the sale records what the authority names, and no document of
  // its own the authority refuses.
  nfe.NotasFiscais().Clear();
  GravarNaEmissao("Status = 'NFCE ENVIADA', ChaveNFE =:PAR1, ProtocoloNFE =:PAR2, LocalXML2 = '', NotaCompleta = ''",
                  {chave, protocolo}, numero, [&] { EsquecerDocumentosDaVenda(numero, codigo.toInt()); });
  EtapaConcluida(TEtapaVenda::evDocumentoRegistrado);
  Lblocal->setText(SemArquivo);
  QString falha;
  try {
    NumerarReceber();
  } catch (const std::exception &e) {
    falha = "\r" + QString::fromUtf8(e.what());
  }
  Historico("O USUÁRIO: " + menu_.Operador() + " GEROU NFCE SOBRE A VENDA Nº " + codigo +
            " Nº da NFE: " + QString::number(numero));
  MostrarNaLista();
  ShowWarning("A NFC-e nº " + QString::number(numero) + " já estava autorizada pela SEFAZ com a chave " + chave +
              " (protocolo " + protocolo + "), mas esse documento não foi encontrado em nenhum caixa. A venda " +
              codigo + " registra a chave e o protocolo da SEFAZ, sem o arquivo da nota" +
              (contingencia ? QString(": o DANFCe emitido em contingência não vale para essa venda.") : QString(".")) +
              falha);
  return true;
}

void TFrmImportaNFCE::EsquecerDocumentosDaVenda(int numero, int codigo) {
  try {
    EsquecerDocumentosNFCe(dm_.Database, numero, codigo);
  } catch (const std::exception &) {
    // Left for nobody to read: a failure here never undoes the sale's record.
  }
}

void TFrmImportaNFCE::MostrarNaLista() {
  if (Visivel && Visivel->isVisible()) Visivel->Atualizar();
}

// --- 7. Print ---

void TFrmImportaNFCE::btnImprimirClick() {
  TFormNFCE &tela = FormNFCE();
  bool ok = false;
  const int largura = tela.EditLargura->text().trimmed().toInt(&ok);
  if (!ok) throw Exception("'" + tela.EditLargura->text().toStdString() + "' não é um valor inteiro válido");
  tela.VUDiNFeDANFCeFortes1().LarguraBobina = largura;
  TADOQuery &venda = dm_.Venda;
  const int codigo =
      venda.Active() && !venda.IsEmpty() && venda.RecNo() > 0 ? venda.FieldByName("Codigo").AsInteger() : 0;
  // A sale another till is receiving: its DANFCe comes with that till's payment, not before it.
  if (codigo != 0 && AguardaPagamento(LerSituacaoDaVenda(dm_.Database, codigo))) {
    if (const std::optional<TCaixaDaVenda> retentor = RetidaPorOutroCaixa(dm_.Database, codigo)) {
      ShowError(VendaRetidaEmOutroCaixa(codigo, *retentor));
      return;
    }
  }
  if (Lblocal->text() == SemArquivo) {
    ShowError("Escolha uma nota para poder imprimir!");
    return;
  }
  try {
    tela.btnImprimirClick();
  } catch (const std::exception &) {
    ShowError("Erro ao tentar imprimir a NFE.");
    return;
  }
  // The sale's own document printed, by whichever till: the DANFCe its payment owed is not offered again.
  if (codigo != 0 && (venda.FieldByName("LocalXML2").AsString().trimmed() == Lblocal->text() ||
                      (documentoDaVenda_.first == codigo && documentoDaVenda_.second == Lblocal->text()))) {
    try {
      EncerrarDanfcePendente(dm_.Database, codigo);
    } catch (const std::exception &) {
      // The start asks once more; nothing is printed unasked.
    }
  }
}

int TFrmImportaNFCE::CartaoConsultado() {
  TADOQuery &cartao = dm_.TabCartoesPDV;
  return cartao.Active() && !cartao.IsEmpty() ? cartao.FieldByName("ID").AsInteger() : 0;
}

void TFrmImportaNFCE::EmitirParaOPagamento() {
  impressaoAdiada_ = true;
  struct Adiar {
    TFrmImportaNFCE &l;
    ~Adiar() { l.impressaoAdiada_ = false; }
  } adiar{*this};
  btnGerarNFEClick();
}

void TFrmImportaNFCE::ImprimirDocumentoDaVenda() {
  DocumentoDaVenda();
  btnImprimirClick();
}

// --- Hand-over and opener ---

namespace {
class TNFCeDoMenu : public NFCeHandOver {
 public:
  explicit TNFCeDoMenu(TFrmImportaNFCE &l) : l_(l) {}
  void Preparar() override { l_.DBGrid1CellClick(); }
  void RecriarConfiguracao() override { l_.NovaFormNFCE(); }
  void Emitir() override { l_.EmitirParaOPagamento(); }
  void ImprimirDocumento() override { l_.ImprimirDocumentoDaVenda(); }

 private:
  TFrmImportaNFCE &l_;
};
}  // namespace

std::unique_ptr<NFCeHandOver> EntregaNFCeDaLista(TFrmImportaNFCE &lista) { return std::make_unique<TNFCeDoMenu>(lista); }

void LigarNFCeAoMenu(TFrmMenu &menu) {
  static QPointer<TFrmImportaNFCE> lista;
  static std::unique_ptr<TNFCeDoMenu> entrega;
  SetNFCe(nullptr);
  entrega.reset();
  // A hidden window of the sale screen: it goes with it, before the application does.
  delete lista.data();
  lista = new TFrmImportaNFCE(menu.DM(), menu, &menu);
  lista->setWindowFlag(Qt::Window);
  lista->NovaFormNFCE();
  entrega = std::make_unique<TNFCeDoMenu>(*lista);
  SetNFCe(entrega.get());
  TFrmImportaNFCE *l = lista.data();
  menu.AbrirConfigNFCe = [l] { ExecModal(l->FormNFCE()); };
  menu.AbrirImportaNFCe = [l] { l->Visivel->Mostrar(); };
}
