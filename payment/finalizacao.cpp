// The finalisation of a paid sale (ConfirmaNovoClick): checks, NFC-e hand-over, one transaction for everything
// written, then the drawer, the printouts, the next sale and the idle window.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTableWidget>
#include <filesystem>

#include "app/danfce_pendente.h"
#include "app/frm_menu.h"
#include "app/sale_state.h"
#include "app/sale_status.h"
#include "data/dm1.h"
#include "data/ledger.h"
#include "data/nfce_documents.h"
#include "data/cobranca_pix.h"
#include "data/nfce_payment.h"
#include "payment/frm_cheques.h"
#include "payment/frm_troco.h"
#include "payment/handover.h"
#include "payment/sale_printing.h"
#include "platform/db/currency_variant.h"
#include "platform/db/db_error.h"
#include "platform/db/sql_dialect.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
QString Br(const Currency &v, bool milhar = false) { return Q(v.FormatBR(2, milhar)); }
const Currency Centavos2 = Currency::FromRaw(200);
const Currency Centavo = Currency::FromRaw(100);
constexpr int NumeroDeTentativasNFCe = 3;

QVariant Dinheiro(const Currency &v) { return CurrencyVariant(v); }

QDateTime Hoje() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }

// Why F9 in pre-sale mode leaves a sale holding an NFC-e number or document as it is, and what finishes it.
QString NaoEPreVenda(const TLinhaVenda &l) {
  return "A venda " + QString::number(l.Codigo) + " " + NotaQueAVendaTem(l) +
         " e não pode ser uma pré-venda: desmarque \"Gerar Rascunho\" e pressione F9 para receber o seu pagamento.";
}

// A refusal inside the payment's transaction: everything rolled back, and the cashier told just why.
class ERecusaDoPagamento : public Exception {
 public:
  using Exception::Exception;
};

struct TFinalizacao {
  QString Formas;          // the sale's FormaPGTO being rebuilt
  QString Cliente;         // the sale's customer as the checks see it
  bool CashbackUsado = false;
  Currency CashbackValor;
  Currency Abater;         // paid with the prepaid card
  Currency Contado;        // counted sum of the rows
  std::vector<TPlanoPrazo> Prazos;
};
}  // namespace

std::vector<Currency> DividirParcelas(Currency total, int quantidade) {
  if (quantidade < 1) quantidade = 1;
  Currency parcela = total.Div(quantidade, RoundingMode::Truncate).Round(2, RoundingMode::Truncate);
  std::vector<Currency> parcelas(quantidade, parcela);
  parcelas.back() = total - parcela * (quantidade - 1);
  return parcelas;
}

int TFrmTrocoBase::LocalizarCliente(TADOQuery &cliente) {
  TADOQuery &venda = DM().Venda;
  int codCli = venda.FieldByName("CodCli").AsInteger();
  if (codCli > 0)
    TDM1::Reopen(cliente, "Select * from Cli_fornec where ID =:PAR1", {codCli});
  else
    TDM1::Reopen(cliente, "Select * from Cli_fornec where Nome =:PAR1 order by ID",
                 {venda.FieldByName("Cliente").AsString()});
  return cliente.IsEmpty() ? 0 : cliente.FieldByName("ID").AsInteger();
}

QString TFrmTrocoBase::Senha() const {
  // The number the sale screen shows, the one its receipt prints.
  return menu_.SenhaChamada();
}

void TFrmTrocoBase::ConfirmaNovoClick() {
  if (finalizando_) return;
  // A PIX charge of this sale still awaiting payment would be paid for a sale closed another way.
  if (PixHandOver *pix = Pix(); pix && pix->CobrancaPendente(DM().Venda.FieldByName("Codigo").AsInteger()) &&
                                Ask("Há uma cobrança PIX desta venda aguardando pagamento. Deseja finalizar a venda "
                                    "assim mesmo?",
                                    DialogFlags::OkCancel) != DialogResult::Ok)
    return;
  // Paid in another form, the live charge goes first: a charge left live is one the customer could pay too.
  if (PixHandOver *pix = Pix()) {
    bool pixEscrito = false;
    if (!pix->CancelarAntesDeOutraForma(VendaParaPix(), pixEscrito)) {
      RelerVenda();
      return;
    }
    // A paid charge's PIX row written just now: the payment commits over the sale as it now stands.
    if (pixEscrito) {
      RelerVenda();
      MarcarEmissaoDoPix();
    }
  }
  finalizando_ = true;
  try {
    Finalizar();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  finalizando_ = false;
}

// --- Term rows: instalments planned, credit checked ---

bool TFrmTrocoBase::PlanejarPrazo(TADOQuery &pg, const QString &cliente, Currency &emAberto, TPlanoPrazo &plano) {
  TDM1 &dm = DM();
  plano.FormaPGTO = pg.FieldByName("FormaPGTO").AsString();
  if (!segunda_ && cliente.trimmed() == "CONSUMIDOR") {
    RecusarPrazoNaFinalizacao();
    return false;
  }
  const Currency valor = pg.FieldByName("Valor").AsCurrency();
  bool financeiro = dm.CFOP.Active() && dm.CFOP.Locate("Codigo", dm.Venda.FieldByName("CFOP").AsString()) &&
                    dm.CFOP.FieldByName("Financeiro").AsString() == "SIM";
  if (financeiro && dm.VendaDados.Active() && !dm.VendaDados.IsEmpty()) {
    QString indice = pg.FieldByName("Parcelas").AsString();
    TADOQuery idx(&dm.Database);
    TDM1::Reopen(idx, "Select * from IndiceParcelas where Indice =:PAR1", {indice});
    bool achou = !idx.IsEmpty();
    double juros = achou ? idx.FieldByName("Juros").AsFloat() : 0;
    int quantidade = achou ? idx.FieldByName("Parcelas").AsInteger() : 0;
    Currency total = (valor + valor.Mul(juros / 100, RoundingMode::RoundHalfUp)).Round(2, RoundingMode::RoundHalfUp);
    std::optional<int> dias;
    if (segunda_) {
      if (achou && !idx.FieldByName("diasinicio").IsNull()) dias = idx.FieldByName("diasinicio").AsInteger();
    } else {
      dias = ParseIntBR(indice.left(2).toStdString());
    }
    int d = dias.value_or(30);
    QString texto = InputBox("Data Inicial", "Digite a data do primeiro recebimento:",
                             QDate::currentDate().addDays(d).toString("dd/MM/yyyy"));
    DateTime lida = StrToDateTimeBR(texto.trimmed().toStdString());
    QDate primeira(lida.Year, lida.Month, lida.Day);
    LbTagPgto->setText("1");
    if (quantidade < 1) {
      ShowError("Atenção! \r\rO índice de parcelas escolhido é inexistente com isso o sistema irá colocar UMA ÚNICA "
                "parcela");
      quantidade = 1;
    }
    std::vector<Currency> valores = DividirParcelas(total, quantidade);
    for (int k = 1; k <= quantidade; ++k) {
      plano.Parcelas.push_back({k, valores[k - 1], primeira.addDays(qint64(k - 1) * d)});
      emAberto += valores[k - 1];
    }
  }
  return ConfereCredito(valor, emAberto);
}

void TFrmTrocoBase::RecusarPrazoNaFinalizacao() {
  TDM1 &dm = DM();
  const QVariant id = dm.TabPagamentos.FieldByName("ID").Value();
  if (!PostarPagamento(Currency())) return;
  // The finish reads only the paid rows; the window shows every row of the sale as it now holds it, before the
  // cashier is told, so no refused amount is shown or counted in the received amount and the change.
  dm.AbrirPagamentosDaVenda(CodigoDaVenda());
  if (!id.isNull()) dm.TabPagamentos.Locate("ID", id);
  CarregarGrade();
  MostrarRecebido();
  ShowError("Você não pode fazer PRAZO para CONSUMIDOR");
}

bool TFrmTrocoBase::ConfereCredito(const Currency &valorLinha, const Currency &planejado) {
  TDM1 &dm = DM();
  TADOQuery cli(&dm.Database);
  QString nome = dm.Venda.FieldByName("Cliente").AsString();
  double credito = 0;
  QString status;
  if (LocalizarCliente(cli)) {
    nome = cli.FieldByName("Nome").AsString();
    credito = cli.FieldByName("Credito").AsFloat();
    status = cli.FieldByName("Status").AsString();
  }
  TADOQuery abertas(&dm.Database);
  TDM1::Reopen(abertas, "Select * from ContasReceber where Cliente =:PAR1 and Status =:PAR2 order by DataVencimento",
               {nome, QStringLiteral("Aberta")});
  Currency aberto = planejado;
  for (abertas.First(); !abertas.Eof(); abertas.Next())
    aberto += Currency::FromDouble(abertas.FieldByName("Valor").AsFloat());
  Currency limite = Currency::FromDouble(credito);
  Currency resta = limite - aberto;
  if (valorLinha <= resta && status != "Bloqueado") return true;
  if (status == "Bloqueado") {
    ShowError("Esse cliente está BLOQUEADO. Créditos para esse cliente não estão liberados.");
    DBGrid1->setFocus();
    return false;
  }
  QString texto =
      "Atenção! Limite de crédito do cliente é menor do que o pedido a ser aprovado ou o cliente esta BLOQUEADO.\r"
      "O limite de crédito do cliente é: " + Br(limite, true) + "\rO limite estabelecido esta tomado em: " +
      Br(aberto, true) + "\rO que resta do limite é: " + Br(resta, true) + "\r\rDeseja DESBLOQUEAR a venda no prazo?";
  if (Ask(texto, DialogFlags::YesNo, DialogFlags::IconInformation) == DialogResult::No) return false;
  switch (menu_.PedirSenha(TPermissao::Administrador)) {
    case TAprovacao::Aprovado: return true;
    case TAprovacao::SemDireito: ShowError("Usuário não é administrador"); break;
    case TAprovacao::NaoEncontrado: ShowError("Senha incorreta"); break;
  }
  DBGrid1->setFocus();
  return false;
}

void TFrmTrocoBase::GravarParcelas(const TPlanoPrazo &plano) {
  TDM1 &dm = DM();
  const QString codigo = dm.Venda.FieldByName("Codigo").AsString();
  const QString cliente = dm.Venda.FieldByName("Cliente").AsString();
  TADOQuery cli(&dm.Database);
  int codCli = LocalizarCliente(cli);
  QString praca = codCli ? cli.FieldByName("Cidade").AsString() : QString();
  QString filial = dm.Usuario.Locate("Usuario", menu_.Operador(), loCaseInsensitive)
                       ? dm.Usuario.FieldByName("Filial").AsString()
                       : QString();
  for (const TParcela &p : plano.Parcelas) {
    InserirLinha(dm.Database, "ContasReceber",
            {{"Codigo", qlonglong(ProximoCodigo(dm.Database, "ContasReceber", "Codigo"))},
             {"Descricao", "REF. VENDA " + codigo},
             {"Filial", filial},
             {"DataConta", Hoje()},
             {"PlanoContas", "Venda: " + codigo},
             {"Cliente", cliente},
             {"CodCli", codCli ? QVariant(codCli) : QVariant()},
             {"Praca", praca},
             {"ValorFatura", Dinheiro(dm.Venda.FieldByName("TotalGeral").AsCurrency())},
             {"NumDocumento", codigo},
             {"Valor", p.Valor.ToDouble()},
             {"DataVencimento", QDateTime(p.Vencimento, QTime(0, 0))},
             {"Portador", plano.FormaPGTO},
             {"Status", "Aberta"},
             {"Estilo", "UN"},
             {"Parcelas", QString::number(p.Numero)}});
    menu_.GravarHistorico("O USUÁRIO: " + menu_.Operador() + " INSERIU A CONTA A RECEBER PARA O CLIENTE: " + cliente +
                          " sobre a venda: " + codigo);
  }
  TDM1::Reopen(dm.Receber, "Select * from ContasReceber where Status =:PAR1 and NumDocumento =:PAR2",
               {QStringLiteral("Aberta"), codigo});
}

void TFrmTrocoBase::GravarRecebida(TADOQuery &pg) {
  TDM1 &dm = DM();
  const QString codigo = dm.Venda.FieldByName("Codigo").AsString();
  TADOQuery cli(&dm.Database);
  int codCli = LocalizarCliente(cli);
  QString nome = codCli ? cli.FieldByName("Nome").AsString() : QString();
  QString filial, banco, conta;
  if (dm.Usuario.Locate("Usuario", menu_.Operador(), loCaseInsensitive)) {
    filial = dm.Usuario.FieldByName("Filial").AsString();
    banco = dm.Usuario.FieldByName("Caixa").AsString();
    conta = dm.Usuario.FieldByName("Conta").AsString();
  }
  const QString forma = pg.FieldByName("FormaPGTO").AsString();
  const Currency valor = pg.FieldByName("Valor").AsCurrency();
  // The hidden list bound to the sale's form shows it only when it is one of its names.
  QString formaVenda = dm.Venda.FieldByName("FormaPGTO").AsString();
  QString combo = ComboBox1->findText(formaVenda) >= 0 ? formaVenda : QString();
  int64_t codReceber = ProximoCodigo(dm.Database, "ContasReceber", "Codigo");
  InserirLinha(dm.Database, "ContasReceber",
          {{"Codigo", qlonglong(codReceber)},
           {"Descricao", "REF. VENDA " + codigo + " Forma pgto.: " + combo},
           {"Filial", filial},
           {"DataConta", Hoje()},
           {"PlanoContas", "RECEBIMENTO DE CONTAS"},
           {"Cliente", nome},
           {"CodCli", codCli ? QVariant(codCli) : QVariant()},
           {"NumDocumento", codigo},
           {"Valor", valor.ToDouble()},
           {"DataVencimento", Hoje()},
           {"Vencimento", Hoje()},
           {"DataRecebimento", Hoje()},
           {"Portador", forma},
           {"Status", "Recebida em: " + QDate::currentDate().toString("dd/MM/yyyy")},
           {"Estilo", "UN"},
           {"Parcelas", "0"}});
  menu_.GravarHistorico("O USUÁRIO: " + menu_.Operador() + " INSERIU A CONTA A RECEBER PARA O CLIENTE: " + nome +
                        " sobre a venda: " + codigo);
  TDM1::Reopen(dm.Receber, "Select * from ContasReceber where Codigo =:PAR1", {qlonglong(codReceber)});
  LancarBancario(dm.Database, {.Operacao = QStringLiteral("Crédito"),
                                .Especie = forma,
                                .Banco = banco,
                                .Conta = conta,
                                .ContaDoSaldo = ComboBox3->currentText(),
                                .Historico = "VENDA NÚM.: " + codigo + " - " + nome,
                                .Valor = valor});
}

// --- Cashback ---

bool TFrmTrocoBase::CashbackConfere(const Currency &valor) {
  TADOQuery cli(&DM().Database);
  const int id = LocalizarCliente(cli);
  Currency saldo = id ? cli.FieldByName("ValorRestagar").AsCurrency() : Currency();
  // What this sale's own NFC-e claim already took from the balance is its own to spend.
  if (const std::optional<TSaldosDaVenda> gastos = SaldosGastos(DM().Database, CodigoDaVenda());
      id && gastos && gastos->Cliente == id)
    saldo += gastos->Cashback;
  if (valor <= saldo) return true;
  // The balance as the refusal tells it, not as the window read it when it opened.
  MostrarSaldos();
  ShowError(segunda_ ? SaldoInsuficiente(valor, saldo) : QStringLiteral("Valor maior que o saldo do cliente"));
  PostarPagamento(Currency());
  return false;
}

QStringList TFrmTrocoBase::CashbackLancar(bool usado, const Currency &valorUsado, bool debitar) {
  TDM1 &dm = DM();
  QStringList avisos;
  TADOQuery cli(&dm.Database);
  int id = LocalizarCliente(cli);
  if (!id) return avisos;
  const Currency porcento = cli.FieldByName("PorcentagemPromo").AsCurrency();
  const QString nome = cli.FieldByName("Nome").AsString();
  const QString codigo = dm.Venda.FieldByName("Codigo").AsString();
  // "Não incluir CashBack" and a percentage of 0 keep the sale from earning; what was spent is always debited.
  bool ganha = porcento > Currency() && !(segunda_ && ChCash->isChecked());
  if (!usado && !ganha) return avisos;
  if (!dm.Empresa.Active()) dm.Empresa.Open();
  QString empresa = dm.Empresa.IsEmpty() ? QString() : dm.Empresa.FieldByName("Nome").AsString();
  QString memo;
  if (FlagExists("TextoEnvio.txt")) {
    QStringList linhas = Q(ReadTextFile("TextoEnvio.txt")).split(QRegularExpression("\r\n|\n|\r"));
    if (!linhas.isEmpty() && linhas.back().isEmpty()) linhas.removeLast();
    for (const QString &l : linhas) memo += l + "\r\n";
  }
  auto envio = [&](const QString &texto) {
    if (!segunda_) return;
    InserirLinha(dm.Database, "envio",
            {{"Numero", cli.FieldByName("Celular").AsString()}, {"Titulo", empresa}, {"Texto", texto}});
  };
  if (!usado) {
    Currency credito = dm.Venda.FieldByName("TotalGeral").AsCurrency().Mul(porcento, RoundingMode::RoundHalfUp)
                           .Div(Currency::FromInt(100), RoundingMode::RoundHalfUp);
    // In place: another till's booking for the same customer between the read and this write still counts.
    dm.Database.Execute("update Cli_fornec set ValorRestagar = COALESCE(ValorRestagar, 0) + :PAR1 where ID =:PAR2",
                        {Dinheiro(credito), id});
    envio("Olá *" + nome + "*!\\n\\nFoi gerado um valor de cashback na empresa " + empresa + " no valor de " +
          Br(credito, true) + "!\\n " + memo);
    menu_.GravarHistorico("O USUÁRIO: " + menu_.Operador() + " LANÇOU VALOR PROMOCIONAL PARA O CLIENTE: " + nome +
                          " sobre a venda: " + codigo);
    avisos << "Valor promocional adicionado com sucesso!";
  } else {
    // The balance it needs is named in the statement: another till that spent it since the check leaves this payment
    // refused, never the balance below zero. Spent already by the claim of the sale's NFC-e: not again.
    const int debitado =
        !debitar ? 1
                 : dm.Database.Execute(
                       "update Cli_fornec set ValorRestagar = COALESCE(ValorRestagar, 0) - :PAR1 where ID =:PAR2 and "
                       "round(COALESCE(ValorRestagar, 0), 4) >= :PAR1",
                       {Dinheiro(valorUsado), id});
    // The message tells the balance the row holds now, whatever another till booked meanwhile.
    TDM1::Reopen(cli, "Select * from Cli_fornec where ID =:PAR1", {id});
    const Currency novo = cli.FieldByName("ValorRestagar").AsCurrency();
    if (debitado == 0) throw ERecusaDoPagamento(SaldoInsuficiente(valorUsado, novo).toStdString());
    menu_.GravarHistorico("O USUÁRIO: " + menu_.Operador() + " LANÇOU (RETIROU) VALOR PROMOCIONAL ('" +
                          Q(FloatToStrBR(valorUsado.ToDouble())) + "') PARA O CLIENTE: " + nome +
                          " sobre a venda: " + codigo);
    envio("Olá *" + nome + "*!\\n\\n Foi resgatado o valor de " + Br(valorUsado, true) +
          " em seu cashback na empresa " + empresa + "\\n O valor remanescente é de " + Br(novo, true) + "!\\n " + memo);
    avisos << "Valor promocional retirado com sucesso!";
  }
  return avisos;
}

// --- NFC-e ---

bool TFrmTrocoBase::EmitirNFCe() {
  TDM1 &dm = DM();
  {
    // Issued already (a payment that did not finish after its document): paid now without a second one.
    const QString status = dm.Venda.FieldByName("Status").AsString();
    if (dm.Venda.FieldByName("NumNFCE").AsInteger() >= 1 &&
        (status == "NFCE ENVIADA" || status == "NFCE OFFLINE"))
      return true;
  }
  // Numbered, its document built before a stop: what the document holds (the customer's CPF, the note) is fixed;
  // the issue goes on with that document, asking the authority first.
  // Its file may be on another till or gone: the shop database keeps the document too.
  const QString arquivo = dm.Venda.FieldByName("LocalXML2").AsString().trimmed();
  const int numero = dm.Venda.FieldByName("NumNFCE").AsInteger();
  const bool documentoFeito =
      numero >= 1 && ((!arquivo.isEmpty() && std::filesystem::is_regular_file(arquivo.toStdString())) ||
                      !UltimoDocumentoNFCe(dm.Database, numero, dm.Venda.FieldByName("Codigo").AsInteger()).isEmpty());
  // Each write names the state a payment expects and this till's hold: a sale another till received, deleted or
  // changed while a question was on screen is told as such, and nothing is issued over it.
  dm.Venda.Edit();
  dm.Venda.FieldByName("Status2").SetAsString("Venda Externa");
  if (!GravarNaVenda([&dm] { dm.Venda.Post(); })) return false;
  if (!documentoFeito) {
    QString doc;
    const bool comDocumento =
        Ask("Deseja CPF/CNPJ na nota?", DialogFlags::YesNo, DialogFlags::IconQuestion) == DialogResult::Yes;
    if (comDocumento) doc = InputBox("CPF / CNPJ", "Digite o CPF / CNPJ do cliente", "");
    dm.Venda.Edit();
    if (comDocumento) dm.Venda.FieldByName("FaxCliente").SetAsString(doc);
    dm.Venda.FieldByName("Observacao").SetAsString(" SENHA ATEND.: " + Senha() + " ** Troco: " + Edit3->text());
    if (!GravarNaVenda([&dm] { dm.Venda.Post(); })) return false;
  }
  EtapaConcluida(TEtapaVenda::evCamposGravados);
  int codigo = dm.Venda.FieldByName("Codigo").AsInteger();
  TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});

  // "Venda Externa" is only for the issuing: a sale left without a document is printed as any other.
  auto semDocumento = [this, &dm, codigo] {
    TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    TADOQuery &venda = dm.Venda;
    if (venda.IsEmpty() || venda.FieldByName("Status2").AsString() != "Venda Externa" ||
        !venda.FieldByName("NumNFCE").AsString().trimmed().isEmpty())
      return true;
    dm.Venda.Edit();
    dm.Venda.FieldByName("Status2").SetAsString("");
    return GravarNaVenda([&dm] { dm.Venda.Post(); });
  };
  NFCeHandOver *nfce = NFCe();
  if (!nfce) {
    ShowError("Erro interno: a emissão da NFC-e não foi ligada à tela de pagamento na montagem do programa. A venda "
              "será finalizada sem o documento fiscal.");
    return semDocumento();
  }
  QString falha;
  bool preparada = false;
  for (int tentativa = 1; tentativa <= NumeroDeTentativasNFCe && !preparada; ++tentativa) {
    try {
      Label15->setText("\"\"");
      nfce->Preparar();
      preparada = true;
    } catch (const std::exception &e) {
      falha = QString::fromUtf8(e.what());
      Label15->setText("Erro");
      nfce->RecriarConfiguracao();
    }
  }
  Label15->setText("\"\"");
  if (!preparada) {
    ShowError("A NFC-e não foi preparada: " + falha + "\rA venda será finalizada sem o documento fiscal.");
    return semDocumento();
  }
  try {
    nfce->Emitir();
  } catch (const EEmissaoRecusada &) {
    return false;  // the issue told the cashier why; the window reads the sale again
  } catch (const EDatabaseError &e) {
    // Paid without the document asked for, or with one it does not record, the sale would part from it.
    TDM1::Reopen(dm.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    ShowError("Não foi possível finalizar a venda: " + QString::fromUtf8(e.what()) +
              "\rNada do pagamento foi gravado; a venda continua aberta. Pressione F9 para tentar de novo.");
    return false;
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
  return semDocumento();
}

// --- Printing ---

void TFrmTrocoBase::ImprimirCupons() {
  SalePrinting &imp = Impressao();
  const QString status = DM().Venda.FieldByName("Status").AsString();
  const bool parcelas = LbTagPgto->text() == "1";
  const bool perguntar = menu_.ChImpSempre && menu_.ChImpSempre->isChecked();
  int copias = 1;
  if (segunda_) copias = std::max(1, LbQtdImp->text().toInt());
  auto cupom = [&] {
    for (int i = 0; i < copias; ++i) imp.ImprimirCupom();
  };
  auto perguntado = [&](const QString &pergunta) {
    if (Ask(pergunta, DialogFlags::OkCancel, DialogFlags::IconQuestion) == DialogResult::Ok) cupom();
  };
  auto primeira = [&] {
    if (perguntar)
      perguntado("Deseja imprimir a 1ª ficha?");
    else
      cupom();
  };
  try {
    const bool entrega = menu_.CH1 && menu_.CH1->isChecked();
    if (!segunda_) {
      if (entrega) {
        if (status != "NFCE ENVIADA") imp.ImprimirEntrega();
      } else if (status == "NFCE ENVIADA") {
        if (Ask("Deseja imprimir a segunda ficha?", DialogFlags::OkCancel, DialogFlags::IconQuestion) ==
            DialogResult::Ok) {
          cupom();
          if (parcelas) primeira();
        }
      } else {
        if (LbMarca->text() == "1")
          perguntado("Deseja imprimir a primeira ficha?");
        else
          primeira();
        if (parcelas) primeira();
      }
      return;
    }
    const bool segundaFicha = menu_.CHImpSeg && menu_.CHImpSeg->isChecked();
    if (entrega) {
      imp.ImprimirEntrega();
    } else if (status != "NFCE ENVIADA" && status != "NFCE OFFLINE") {
      primeira();
      if (parcelas)
        primeira();
      else if (segundaFicha)
        cupom();
    } else if (segundaFicha) {
      primeira();
      if (parcelas) primeira();
    }
  } catch (const std::exception &) {
    ShowMessage("Problemas com a impressão da primeira comanda.");
  }
}

void TFrmTrocoBase::ImprimirComandas() {
  TDM1 &dm = DM();
  SalePrinting &imp = Impressao();
  bool a = false, b = false;
  if (menu_.ChImpSec && menu_.ChImpSec->isChecked()) {
    TADOQuery prod(&dm.Database), grupo(&dm.Database);
    TADOQuery &itens = dm.VendaDados;
    for (itens.First(); !itens.Eof(); itens.Next()) {
      // Matched literally, as the other look-ups by description: the wildcards escaped.
      TDM1::Reopen(prod, "Select * from Cad_prod where Descricao like :PAR1" + LikeEscapeClause(),
                   {EscapeLike(itens.FieldByName("Descricao").AsString())});
      if (prod.IsEmpty()) continue;
      TDM1::Reopen(grupo, "Select * from Grupos where Descricao =:PAR1", {prod.FieldByName("Grupo").AsString()});
      if (grupo.IsEmpty()) continue;
      if (!grupo.FieldByName("Imprimir").AsString().isEmpty()) a = true;
      if (!grupo.FieldByName("Imprimir2").AsString().isEmpty()) b = true;
    }
  }
  if (!a && !b) return;
  try {
    imp.ImprimirComanda(2);
  } catch (const std::exception &) {
    ShowMessage("Impressão secundária");
    try {
      imp.ImprimirReserva();
    } catch (const std::exception &) {
      ShowMessage("Problemas com a impressão reserva");
    }
  }
  try {
    imp.ImprimirComanda(3);
  } catch (const std::exception &) {
    ShowMessage("Problemas com a impressão da segunda comanda.");
  }
  try {
    imp.ImprimirComanda(4);
  } catch (const std::exception &) {
    ShowMessage("Problemas com a impressão da terceira comanda.");
  }
  if (b) {
    try {
      imp.ImprimirComanda(3);
    } catch (const std::exception &) {
      ShowMessage("Problemas com a impressão da terceira comanda.");
    }
  }
}

// --- The next sale ---

void TFrmTrocoBase::AbrirProximaVenda(bool preVenda) {
  TDM1 &dm = DM();
  const QDateTime agora = QDateTime::currentDateTime();
  dm.AbrirVendaVazia();
  TADOQuery &venda = dm.Venda;
  venda.Insert();
  venda.FieldByName("QuemAtende").SetAsString(menu_.Operador());
  venda.FieldByName("Data").SetValue(agora);
  venda.FieldByName("HoraEntrada").SetAsString(agora.time().toString("hh:mm:ss"));
  venda.FieldByName("FinanceiroLiberado").SetAsString("Sim");
  venda.FieldByName("ComercialLiberado").SetAsString("Sim");
  venda.FieldByName("PrevisaoSaida").SetAsString(agora.time().addSecs(40 * 60).toString("hh:mm:ss"));
  venda.FieldByName("Cliente").SetAsString(menu_.Memo3 ? menu_.Memo3->toPlainText().trimmed() : QString());
  venda.FieldByName("CFOP").SetAsString("5102");
  venda.FieldByName("CFOP1").SetAsString("Venda de Mercadorias - DE");
  venda.FieldByName("Status").SetAsString("Efetuada");
  venda.FieldByName("Vendedor").SetAsString(menu_.Operador());
  venda.FieldByName("Filial").SetAsString(menu_.Filial());
  venda.FieldByName("FormaPGTO").SetAsString("DINHEIRO");
  venda.FieldByName("TotalGeral").SetAsCurrency(Currency());
  venda.Post();
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  menu_.TomarVendaNaTela(codigo);
  menu_.AutosenhaClick();
  if (segunda_ || !preVenda) menu_.SQL();
  menu_.CalcularClick();
  if (menu_.Desc) menu_.Desc->setText("0,00");
  if (menu_.LBVerifica) menu_.LBVerifica->setText("0");
  if (segunda_ && !preVenda) menu_.SQL();
  dm.AbrirFormas();
  for (dm.TabFormas.First(); !dm.TabFormas.Eof(); dm.TabFormas.Next()) {
    QList<QPair<QString, QVariant>> campos = {{"NumVenda", codigo},
                                              {"FormaPGTO", dm.TabFormas.FieldByName("FormaPGTO").AsString()},
                                              {"Data", QDateTime(QDate::currentDate(), QTime(0, 0))},
                                              {"Valor", Dinheiro(Currency())},
                                              {"Tipo", dm.TabFormas.FieldByName("Tipo").AsString()},
                                              {"ECF", dm.TabFormas.FieldByName("Desconsiderar").AsString()}};
    if (segunda_) campos.append({"QtdImpresso", dm.TabFormas.FieldByName("QtdImpresso").Value()});
    InserirLinha(dm.Database, "pagamentos", campos);
  }
  TDM1::Reopen(dm.TabFormas, "Select * from TabFormas ORDER BY FormaPgto");
  dm.AbrirPagamentosDaVenda(codigo);
  if (venda.State() == TDataSetState::dsBrowse) venda.Edit();
}

// --- The finalisation ---

// The cheque register is offered for each row whose form is paid by cheque: paid now, or a term row whose
// instalments were written (post-dated cheques).
void TFrmTrocoBase::PerguntarCheques(int codigo) {
  TDM1 &dm = DM();
  TADOQuery pagos(&dm.Database);
  TDM1::Reopen(pagos,
               "select pagamentos.FormaPGTO from pagamentos inner join TabFormas on TabFormas.FormaPGTO = "
               "pagamentos.FormaPGTO where pagamentos.NumVenda =:PAR1 and (pagamentos.Tipo = 'VISTA' or "
               "(pagamentos.Tipo = 'PRAZO' and coalesce(pagamentos.Parcelas, '') <> '')) and "
               "pagamentos.Valor > 0.02 and TabFormas.Executar = 'CHEQUE'",
               {codigo});
  for (pagos.First(); !pagos.Eof(); pagos.Next())
    if (Ask("Você deseja cadastrar os cheques?", DialogFlags::YesNo, DialogFlags::IconQuestion) == DialogResult::Yes)
      MostrarCheques(dm, &menu_);
}

void TFrmTrocoBase::Finalizar() {
  TDM1 &dm = DM();
  TADOQuery &venda = dm.Venda;
  TADOQuery &pg = dm.TabPagamentos;
  // Pre-sale mode makes no pre-sale of a sale holding an NFC-e number or document, and writes nothing: the pre-sale
  // import and purge leave such a sale alone, and what the authority may hold is finished by its payment. One
  // received meanwhile is told below.
  if (FlagExists("Rascunho.qvx")) {
    if (const TLinhaVenda linha = LerLinhaVenda(dm.Database, venda.FieldByName("Codigo").AsInteger());
        SoFaltaPagamento(linha)) {
      ShowWarning(NaoEPreVenda(linha));
      return;
    }
  }
  if (segunda_) {
    LbPgto->setText(Edit1->text());
    LbTroco->setText(Edit3->text());
  }
  BitBtn2Click();
  if (!dm.TabParametros.Active()) dm.TabParametros.Open();
  if (!dm.TabParametros.IsEmpty() && dm.TabParametros.FieldByName("CFOPVenda").AsString() != "Produto")
    dm.GravarParametro("CFOPVenda", "Produto");
  if (FlagExists("Rascunho.qvx")) {
    // Kept for later only while it still awaits its payment in this till's hands, as the window showed it.
    venda.Edit();
    venda.FieldByName("Status").SetAsString("Rascunho");
    if (!GravarNaVenda([&venda] { venda.Post(); })) return;
    AbrirProximaVenda(true);
    ShowInformation("Pré-venda gerada com sucesso!");
    accept();
    return;
  }
  if (CheckEmissao->isChecked()) LbMarca->setText("1");
  if (LbVerificar->text() != "1") {
    ShowWarning("Verifique as formas de pagamento... Estão incorretas podendo prejudicar o fechamento de caixa do "
                "sistema caso ignore essa mensagem.");
    return;
  }
  const int codigo = venda.FieldByName("Codigo").AsInteger();
  const Currency total = venda.FieldByName("TotalGeral").AsCurrency();
  TDM1::Reopen(pg, "select * from pagamentos where numvenda =:PAR1 and valor > 0", {codigo});

  // Checks and questions first; nothing of the payment is written before the transaction below.
  TFinalizacao f;
  f.Formas = segunda_ ? QString() : venda.FieldByName("FormaPGTO").AsString();
  f.Cliente = venda.FieldByName("Cliente").AsString();
  if (segunda_ && f.Cliente.isEmpty()) f.Cliente = "CONSUMIDOR";
  LbAbater->setText("0,00");
  LbTagPgto->setText("0");
  bool completo = false;
  Currency emAberto;
  auto conta = [&](const Currency &v) {
    f.Contado += v;
    if (f.Contado >= total - Centavo) completo = true;
  };
  for (pg.First(); !pg.Eof(); pg.Next()) {
    const Currency valor = pg.FieldByName("Valor").AsCurrency();
    if (valor <= Centavos2) continue;
    const QString ecf = pg.FieldByName("ECF").AsString();
    const QString tipo = pg.FieldByName("Tipo").AsString();
    const QString forma = pg.FieldByName("FormaPGTO").AsString();
    if (ecf == "19") {
      // Every cashback row is debited: their sum must fit the balance.
      if (!CashbackConfere(f.CashbackValor + valor)) return;
      f.CashbackUsado = true;
      f.CashbackValor += valor;
    }
    if (segunda_ && tipo == "PRAZO" && f.Cliente == "CONSUMIDOR") {
      RecusarPrazoNaFinalizacao();
      return;
    }
    if (ecf == "9") f.Abater += valor;
    if (tipo == "PRAZO" && !pg.FieldByName("Parcelas").AsString().isEmpty()) {
      if (segunda_) f.Formas += "|" + forma;
      ShowInformation("Venda a prazo");
      TPlanoPrazo plano;
      if (!PlanejarPrazo(pg, f.Cliente, emAberto, plano)) return;
      f.Prazos.push_back(plano);
      if (!segunda_) {
        f.Formas += "|" + forma;
        if (f.Cliente.isEmpty()) f.Cliente = "CONSUMIDOR";
      }
      conta(valor);
    } else if (tipo == "VISTA") {
      f.Formas += "|" + forma;
      if (f.Cliente.isEmpty()) f.Cliente = "CONSUMIDOR";
      conta(valor);
    } else if (tipo == "PRAZO") {
      if (!segunda_ && f.Cliente.trimmed() == "CONSUMIDOR") {
        RecusarPrazoNaFinalizacao();
        return;
      }
      ShowError("Você deve preencher as parcelas para a forma de pagamento: " + forma);
      DBGrid1->setFocus();
      return;
    }
  }
  LbAbater->setText(Q(FloatToStrBR(f.Abater.ToDouble())));
  if (!completo && !pg.IsEmpty()) {
    pg.Last();
    if (pg.FieldByName("Valor").AsCurrency() >= Centavo) {
      ShowError("Você deve informar um valor IGUAL ou MAIOR do que o valor da venda para finalizá-la. Ou deixá-la "
                "com valor 0,00 que o sistema considerará como DINHEIRO.");
      return;
    }
  }
  if (!dm.CFOP.Active()) dm.CFOP.Open();
  bool financeiro = dm.CFOP.Locate("Codigo", venda.FieldByName("CFOP").AsString()) &&
                    dm.CFOP.FieldByName("Financeiro").AsString() == "SIM";

  // The sale's own fields before the hand-over, which reads them. Received, cancelled, deleted, held or changed
  // by another till meanwhile, the sale is told as such and read again: no document is issued and nothing of this
  // payment is written over a sale the window did not show.
  venda.Edit();
  if (segunda_) {
    venda.FieldByName("Data").SetValue(QDateTime::currentDateTime());
    venda.FieldByName("QuemAtende").SetAsString(menu_.Operador());
  }
  venda.FieldByName("Cliente").SetAsString(f.Cliente);
  if (!GravarNaVenda([&venda] { venda.Post(); })) return;
  if (LbMarca->text() != "1") EtapaConcluida(TEtapaVenda::evCamposGravados);
  // The balances this payment spends. With an NFC-e they are spent where its sale's number is claimed, under the write
  // lock and before any document declares them: another till that spent them since the checks above leaves the sale
  // with no number and no document. Without one, the commit below spends them.
  TSaldosDaVenda gasto;
  {
    TADOQuery cli(&dm.Database);
    if (f.CashbackUsado) gasto.Cliente = LocalizarCliente(cli), gasto.Cashback = f.CashbackValor;
    if (f.Abater > Currency()) {
      // The card looked up in this window, or the one the sale's claim spent before a stop or a release.
      if (dm.TabCartoesPDV.Active() && !dm.TabCartoesPDV.IsEmpty())
        gasto.Cartao = dm.TabCartoesPDV.FieldByName("ID").AsInteger();
      else if (const std::optional<TSaldosDaVenda> gastos = SaldosGastos(dm.Database, codigo))
        gasto.Cartao = gastos->Cartao;
      gasto.Credito = f.Abater;
    }
  }
  if (LbMarca->text() == "1" && !EmitirNFCe()) {
    RelerVenda();
    return;
  }

  // Everything the paid sale writes, at once or not at all.
  TADOConnection &db = dm.Database;
  // On disk when the commit returns, and with it the sale's items, whose commits may have waited for this one.
  db.SetDurableCommits(true);
  db.BeginTransDrawCode("ContasReceber", "Codigo");
  QStringList avisos;
  bool debitouCartao = false;
  try {
    // The sale is claimed first, in the state the payment expects and in this till's hands: another till that
    // received it meanwhile keeps it, and this payment writes nothing.
    if (db.Execute("update Venda set Transmitido = 'Não' where Codigo =:PAR1" + CondicaoAguardaPagamento(db),
                   {codigo}) == 0) {
      db.RollbackTrans();
      throw ERecusaDoPagamento(RecusaDaVenda(db, codigo).toStdString());
    }
    // And over the sale its window showed: its total, its items and its payment rows as the window last read or
    // wrote them.
    if (!versao_.isEmpty() && VersaoDaVenda(db, codigo) != versao_)
      throw ERecusaDoPagamento(VendaAlterada(codigo).toStdString());
    // A document the authority may hold declares its payment: the sale records that one, on whichever till.
    if (const std::optional<TPagamentoDeclarado> declarado = PagamentoDeclaradoQueDifere(db, codigo))
      throw ERecusaDoPagamento(PagamentoJaDeclarado(codigo, *declarado).toStdString());
    // What the NFC-e's claim spent is this payment's when it is what this payment spends; otherwise it goes back.
    const bool saldosGastos = SaldosJaGastosNaTransacao(db, codigo, gasto);
    TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
    venda.Edit();
    venda.FieldByName("FormaPGTO").SetAsString(f.Formas);  // cut to the column's width
    if (LbMarca->text() != "1") venda.FieldByName("Status2").SetAsString("");
    venda.Post();
    for (const TPlanoPrazo &plano : f.Prazos) GravarParcelas(plano);
    // The receivables carry the sale's NFC-e number as its row holds it now: the issue numbers only those written
    // before it.
    if (!f.Prazos.empty())
      db.Execute("update ContasReceber set NumNFE = (select NumNFCE from Venda where Codigo =:PAR1) where "
                 "NumDocumento =:PAR2 and exists (select 1 from Venda where Codigo =:PAR1 and NumNFCE >= 1)",
                 {codigo, QString::number(codigo)});
    TDM1::Reopen(pg, "select * from pagamentos where numvenda =:PAR1 and valor > 0", {codigo});
    if (f.Contado > total) {
      Currency troco = f.Contado - total;
      for (pg.First(); !pg.Eof(); pg.Next()) {
        if (!pg.FieldByName("FormaPGTO").AsString().startsWith("Dinheiro", Qt::CaseInsensitive)) continue;
        Currency v = pg.FieldByName("Valor").AsCurrency();
        if (v > Currency() && v - troco > Currency()) PostarPagamento(v - troco);
        break;
      }
    }
    venda.Edit();
    venda.FieldByName("Transmitido").SetAsString("Não");
    if (segunda_ && venda.FieldByName("QuemAtende").AsString() != menu_.Operador())
      venda.FieldByName("QuemAtende").SetAsString(menu_.Operador());
    if (venda.FieldByName("Status2").AsString() != "Venda Externa") venda.FieldByName("Status2").SetAsString("Gerado");
    venda.FieldByName("Mesa").SetAsString("");
    venda.Post();
    if (financeiro)
      for (pg.First(); !pg.Eof(); pg.Next())
        if (pg.FieldByName("Tipo").AsString() == "VISTA" && pg.FieldByName("Valor").AsCurrency() > Centavos2)
          GravarRecebida(pg);
    // A sale whose issue stopped short of a document (number kept for the work list) is received all the same:
    // it takes "Faturada" unless the issue left a fiscal status of its own.
    if (const QString status = venda.FieldByName("Status").AsString();
        status != StatusVenda::CupomGerado && !StatusFiscal(status)) {
      venda.Edit();
      venda.FieldByName("Status").SetAsString("Faturada");
      venda.Post();
    }
    dm.AbrirItensDaVenda(codigo);
    if (menu_.CheckBox2 && menu_.CheckBox2->isChecked()) {
      try {
        menu_.EstoqueClick();
      } catch (const EDatabaseError &) {
        throw;
      } catch (const std::exception &e) {
        // A refused movement (such as an unknown stock column) stops the finalisation on both screens, as any
        // other failure: a sale paid without its stock would go unnoticed.
        throw Exception("Erro ao executar o estoque: " + std::string(e.what()));
      }
    }
    if (gasto.Credito > Currency() && gasto.Cartao != 0) {
      TADOQuery cartao(&db);
      TDM1::Reopen(cartao, "Select NomeCliente from CartoesPDV where ID =:PAR1", {gasto.Cartao});
      InserirLinha(db, "LancamentosCreditos",
              {{"IDCartao", gasto.Cartao},
               {"NomeCliente", cartao.IsEmpty() ? QString() : cartao.FieldByName("NomeCliente").AsString()},
               {"Data", Hoje()},
               {"FormaPGTO", "Venda"},
               {"Justificativa", "Saída - Venda:  " + QString::number(codigo)},
               {"Valor", Dinheiro(f.Abater)}});
      // The credit it needs is named in the statement, as the cashback's balance is.
      if (!saldosGastos &&
          db.Execute("update CartoesPDV set Valor = Valor - :PAR1 where ID =:PAR2 and round(Valor, 4) >= :PAR1",
                     {Dinheiro(f.Abater), gasto.Cartao}) == 0)
        throw ERecusaDoPagamento(CreditoInsuficiente(db, gasto.Cartao, f.Abater).toStdString());
      debitouCartao = true;
    }
    menu_.GravarHistorico("O USUÁRIO: " + menu_.Operador() + " INSERIU A VENDA Nº: " + QString::number(codigo) +
                          " PARA O CLIENTE: " + venda.FieldByName("Cliente").AsString());
    avisos = CashbackLancar(f.CashbackUsado, f.CashbackValor, !saldosGastos);
    EncerrarPagamentoDaNFCeNaTransacao(db, codigo);
    EncerrarCobrancaPixNaTransacao(db, codigo);
    // The DANFCe printed below is owed from this commit on: a stop before the print leaves the start this record.
    if (NFCe() && DocumentoFiscalEmitido(venda.FieldByName("Status").AsString()))
      RegistrarDanfcePendenteNaTransacao(db, codigo);
    // Received: this till's hold goes with the payment.
    EncerrarRetencaoNaTransacao(db, codigo);
    db.CommitTrans();
    EtapaConcluida(TEtapaVenda::evPagamentoGravado);
  } catch (const std::exception &e) {
    if (db.InTransaction()) db.RollbackTrans();
    // Back to what the database holds, so the sale can be paid again: its total, rows and balances as they are now.
    RelerVenda();
    LbAbater->setText("0,00");
    LbTagPgto->setText("0");
    if (dynamic_cast<const ERecusaDoPagamento *>(&e))
      ShowError(QString::fromUtf8(e.what()));
    else
      ShowError("Não foi possível finalizar a venda: " + QString::fromUtf8(e.what()) +
                "\rNada do pagamento foi gravado; a venda continua aberta para pagamento.");
    return;
  }
  TDM1::Reopen(dm.Receber, "Select * from ContasReceber where Valor > 0 and NumDocumento =:PAR1",
               {QString::number(codigo)});
  // Cheques are offered once the sale is safely written, so the window cannot hold the transaction open.
  if (financeiro) PerguntarCheques(codigo);
  // The sale screen's recompute runs outside the transaction, which it may not know of.
  if (segunda_) menu_.CalcularClick();
  LbAbater->setText("0,00");
  if (debitouCartao) {
    dm.TabCartoesPDV.Close();
    LbAncora->setText("1");
  }

  // After the sale is safe: its DANFCe once, for the one document it records, then the drawer, the printouts and
  // the messages.
  if (NFCeHandOver *nfce = NFCe(); nfce && DocumentoFiscalEmitido(venda.FieldByName("Status").AsString())) {
    try {
      // The print records itself: its owed row goes (EncerrarDanfcePendente).
      nfce->ImprimirDocumento();
      EtapaConcluida(TEtapaVenda::evDanfceImpresso);
    } catch (const std::exception &e) {
      ShowError(QString::fromUtf8(e.what()));
    }
  }
  if (!segunda_) {
    try {
      Impressao().AbrirGaveta(ComandoGaveta());
    } catch (const std::exception &) {
    }
  }
  dm.AbrirItensDaVenda(codigo);
  ImprimirCupons();
  ImprimirComandas();
  for (const QString &aviso : avisos) ShowInformation(aviso);
  if (!menu_.ChTroca || !menu_.ChTroca->isChecked()) {
    if (Ask("Deseja imprimir a comanda de troca?", DialogFlags::OkCancel, DialogFlags::IconQuestion) ==
        DialogResult::Ok) {
      try {
        Impressao().ImprimirRomaneioTroca();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    }
  }
  // Its PIX windows go with it, whichever road paid it.
  if (PixHandOver *pix = Pix()) pix->EncerrarVenda(codigo);
  accept();
  dm.AbrirConsumidor(true);
  AbrirProximaVenda(false);
  EtapaConcluida(TEtapaVenda::evProximaVenda);
  if (menu_.PageControl2 && menu_.PageControl2->currentIndex() == 0 && menu_.EntrarEmCodigos()) menu_.FocarCodigo();
  // The second screen sends the finished sales to the central office; the sale is already safe,
  // so a failed upload only waits for the next one.
  if (segunda_ && FlagExists("Servidor.udl") && menu_.ChTransmit && menu_.ChTransmit->isChecked()) {
    try {
      menu_.TransmitirVendas();
    } catch (const std::exception &) {
    }
  }
  menu_.MostrarTelaFundo();
}
