// TFrmMenu: the sale record's life cycle — new sale, recompute, reload, save and hand-over, call numbers.
#include <QCheckBox>
#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTime>
#include <QTimer>

#include "app/audit_trail.h"
#include "app/danfce_pendente.h"
#include "app/frm_menu.h"
#include "app/grade.h"
#include "app/sale_state.h"
#include "app/sale_status.h"
#include "app/tela_fundo.h"
#include "app/venda_do_caixa.h"
#include "app/modal.h"
#include "data/dm1.h"
#include "data/sale_total.h"
#include "platform/gui/dialog_service.h"
#include "platform/ini_file.h"
#include "platform/money_text.h"
#include "platform/program_files.h"
#include "platform/text_format.h"

namespace {

// The till's NFC-e settings standing in offline contingency (the settings file's switch, on when it has no value,
// the file missing included, as the NFC-e screen reads it): every NFC-e then goes without the authority, which the
// cashier would see nowhere else. Empty otherwise.
QString AvisoDeContingencia() {
  if (!IniFile(ChangeProgramExt("NFCE.ini")).ReadBool("Geral", "Offline", true)) return {};
  return "NFC-e em contingência offline: as notas não são enviadas à SEFAZ. Para sair, desmarque \"ENTRAR EM "
         "CONTINGÊNCIA OFFLINE\" em \"Configurar NFCE\".";
}

QString Dinheiro(Currency valor) { return QString::fromStdString(FormatMoney(valor)); }

bool Editando(const TADOQuery &ds) {
  return ds.State() == TDataSetState::dsEdit || ds.State() == TDataSetState::dsInsert;
}

Currency Campo(TADOQuery &ds, const char *nome) { return ds.FieldByName(nome).AsCurrency(); }

// The percentage discount of the items' sum as an amount, to the even cent.
Currency DescontoDoPercentual(Currency soma, Currency descontoCento) {
  return soma.Mul(descontoCento, RoundingMode::RoundHalfEven)
      .Div(100, RoundingMode::RoundHalfEven)
      .Round(2, RoundingMode::RoundHalfEven);
}

// Sum less the amount discount less the percentage of the sum, that one to the even cent as F7 stores it.
Currency TotalComDescontos(Currency soma, Currency descontoReal, Currency descontoCento) {
  return soma - descontoReal - DescontoDoPercentual(soma, descontoCento);
}

QString Hora() { return QTime::currentTime().toString("HH:mm:ss"); }
QString PrevisaoSaida() { return QTime::currentTime().addSecs(40 * 60).toString("HH:mm:ss"); }

QString NumeroDaNota(const TLinhaVenda &l) {
  return l.NumNFCE >= 1 ? " nº " + QString::number(l.NumNFCE) : QString();
}

// What is left of a sale a stop left between two payment steps, `acao` being what finishes it.
QString PendenciaDaVenda(const TLinhaVenda &l, const QString &acao) {
  const QString venda = "Venda " + QString::number(l.Codigo) + " retomada: ";
  if (SituacaoDaVenda(l) == TSituacaoVenda::svDocumentada)
    return venda + "a NFC-e" + NumeroDaNota(l) + " foi emitida e o pagamento não foi finalizado: " + acao;
  return venda + NotaQueAVendaTem(l) + " e o pagamento não foi finalizado: " + acao;
}

// What a sale holding its NFC-e number or document refuses, in the words F5 uses: "A venda N tem a NFC-e nº M: …".
QString VendaComNota(const TLinhaVenda &l, const QString &resto) {
  return "A venda " + QString::number(l.Codigo) + " tem a NFC-e" + NumeroDaNota(l) + ": " + resto;
}

}  // namespace

int TFrmMenu::CodigoVendaAtual() const {
  TADOQuery &venda = dm_.Venda;
  if (!venda.Active() || venda.IsEmpty()) return 0;
  return venda.FieldByName("Codigo").AsInteger();
}

bool TFrmMenu::VendaAceitaItens(const QString &recusa) {
  int codigo = CodigoVendaAtual();
  if (codigo == 0) {
    ShowWarning("Nenhuma venda aberta.");
    return false;
  }
  // Read afresh: the payment screens may have changed the row through another dataset.
  if (!VerificaVenda) VerificaVenda = std::make_unique<TADOQuery>(&dm_.Database, "VerificaVenda");
  TDM1::Reopen(*VerificaVenda, "Select Status, Transmitido from Venda where Codigo =:PAR1", {codigo});
  // A sale deleted meanwhile (pre-sales purged by another till) takes no item: it would belong to nothing.
  if (VerificaVenda->IsEmpty()) {
    ShowError("A venda " + QString::number(codigo) +
              " não existe mais: foi excluída. Use NOVA VENDA (F5) para continuar.");
    return false;
  }
  const QString status = VerificaVenda->FieldByName("Status").AsString();
  const QString transmitido = VerificaVenda->FieldByName("Transmitido").AsString();
  if (VendaTravada(status, transmitido)) {
    ShowError(recusa);
    return false;
  }
  // Said before any item is typed; the item's write names the hold again. Another till's hold comes first,
  // numbered or not: that till is receiving the sale, and this one's F7 would not finish it.
  if (VendaRetidaPorOutro(dm_.Database, codigo)) {
    ShowError(RecusaDaVenda(dm_.Database, codigo));
    return false;
  }
  // Its number or document holds these items and this total: only its payment is left.
  if (const TLinhaVenda linha = LerLinhaVenda(dm_.Database, codigo); SoFaltaPagamento(linha)) {
    ShowError(VendaComNota(linha, "seus itens não podem ser alterados. Pressione F7 para finalizá-la."));
    return false;
  }
  return true;
}

bool TFrmMenu::PodeAlterarVenda(int codigo, const QString &fixo) {
  if (codigo == 0) return false;
  TADOConnection &db = dm_.Database;
  // Another till's hold first, numbered or not: the F7 of the numbered sale's words is that till's to press.
  if (VendaRetidaPorOutro(db, codigo)) {
    ShowError(RecusaDaVenda(db, codigo));
  } else if (const TLinhaVenda linha = LerLinhaVenda(db, codigo); SoFaltaPagamento(linha)) {
    ShowWarning(VendaComNota(linha, fixo + ". Pressione F7 para finalizá-la."));
  } else {
    return true;
  }
  LerVendaDeNovo(codigo);
  return false;
}

bool TFrmMenu::FicaNaVendaComNota(int destino) {
  if (vendaNaTela_ == 0 || destino == vendaNaTela_) return false;
  const TLinhaVenda linha = LerLinhaVenda(dm_.Database, vendaNaTela_);
  // Only while it is this till's to finish: the till that numbered it holds it until its payment.
  if (!SoFaltaPagamento(linha)) return false;
  if (!RetidaPeloCaixa(dm_.Database, vendaNaTela_)) return false;
  ShowWarning(VendaComNota(linha, "pressione F7 para finalizá-la."));
  return true;
}

bool TFrmMenu::GravarNaVenda(const std::function<void()> &gravar) { return GravarNaVenda(CodigoVendaAtual(), gravar); }

bool TFrmMenu::GravarNaVenda(int codigo, const std::function<void()> &gravar) {
  bool gravado = false;
  try {
    gravado = GravarSeAguardaPagamento(dm_.Database, codigo, gravar);
  } catch (...) {
    // Rolled back: no row stays half edited on screen.
    for (TADOQuery *ds : {&dm_.VendaDados, &dm_.Venda})
      if (Editando(*ds)) ds->Cancel();
    throw;
  }
  if (gravado) return true;
  LerVendaDeNovo(codigo);
  return false;
}

void TFrmMenu::LerVendaDeNovo(int codigo) {
  // The screen shows the sale as the database holds it, with no write of this till's.
  for (TADOQuery *ds : {&dm_.VendaDados, &dm_.Venda})
    if (Editando(*ds)) ds->Cancel();
  TDM1::Reopen(dm_.Venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  SQL();
  const Currency total = CodigoVendaAtual() ? Campo(dm_.Venda, "TotalGeral") : Currency();
  const Currency desconto = CodigoVendaAtual() ? Campo(dm_.Venda, "DescontoReal") : Currency();
  Desc->setText(Dinheiro(desconto));
  Subtotal->setText(Dinheiro(total + desconto));
  LbTotal->setText(Dinheiro(total));
}

bool TFrmMenu::LiberarRetencaoDeOutroCaixa(int codigo, const QString &recusa) {
  const std::optional<TCaixaDaVenda> retentor = RetidaPorOutroCaixa(dm_.Database, codigo);
  if (!retentor || !AguardaPagamento(LerSituacaoDaVenda(dm_.Database, codigo))) return false;
  if (Ask(recusa + "\r\rSe aquele caixa parou (desligado ou travado), o administrador pode liberar a venda para "
                   "este caixa: o que estiver aberto no pagamento daquele caixa não será gravado.\r\rDeseja liberar "
                   "a venda " + QString::number(codigo) + "?",
          DialogFlags::YesNo, DialogFlags::IconWarning) != DialogResult::Yes)
    return false;
  QString aprovador;
  if (PedirSenha(TPermissao::Administrador, &aprovador) != TAprovacao::Aprovado) {
    ShowError("Senha incorreta ou usuário não é administrador");
    return false;
  }
  // Only the hold the warning named, and what that till typed goes with it: this till's payment starts from nothing,
  // or from the payment an NFC-e the authority may hold declares.
  QStringList digitados;
  int declarada = 0;
  if (!RemoverRetencao(dm_.Database, codigo, *retentor, &digitados, &declarada)) return true;
  try {
    GravarMovimento(aprovador + " liberou a venda " + QString::number(codigo) + " retida no caixa (" +
                    retentor->Descricao() + "); " +
                    (declarada ? "pagamento declarado na NFC-e nº " + QString::number(declarada) + ", mantido: " +
                                     digitados.join(", ")
                     : digitados.isEmpty() ? QStringLiteral("nenhum valor digitado naquele caixa")
                                           : "valores digitados naquele caixa, zerados: " + digitados.join(", ")));
  } catch (const std::exception &) {
    MemoLog->appendPlainText("Erro ao INSERIR no LOG TABACOES");
  }
  return true;
}

void TFrmMenu::SQL() {
  int codigo = CodigoVendaAtual();
  dm_.AbrirItensDaVenda(codigo);
  dm_.AbrirPagamentosDaVenda(codigo);
  MostrarItens();
}

void TFrmMenu::MostrarItens() {
  TADOQuery &itens = dm_.VendaDados;
  if (!itens.Active()) {
    DBGrid1->setRowCount(0);
    return;
  }
  int atual = itens.RecNo();
  DBGrid1->setRowCount(itens.RecordCount());
  if (itens.IsEmpty()) return;
  TField codigo = itens.FieldByName("CodigoProduto"), descricao = itens.FieldByName("Descricao"),
         quant = itens.FieldByName("Quant"), unitario = itens.FieldByName("ValorUnit"),
         valorTotal = itens.FieldByName("ValorTotal");
  int linha = 0;
  for (itens.First(); !itens.Eof(); itens.Next(), ++linha) {
    // A line already showing this very row stays as it is: a long sale does not redraw every line per item.
    const qulonglong versao = itens.RowVersion();
    if (QTableWidgetItem *primeira = DBGrid1->item(linha, 0);
        primeira && primeira->data(Qt::UserRole).toULongLong() == versao)
      continue;
    // The unit price to the cent by the rule the item's total is counted by (an exact half to the even cent), not
    // the display's half up: a fee of 12,345 reads 12,34 on both, as the subtotal, the payment and the NFC-e count it.
    const QString textos[] = {QString::number(linha + 1), codigo.AsString(), descricao.AsString(),
                              QString::fromStdString(FormatFloat("0.####", quant.AsCurrency())),
                              Dinheiro(unitario.AsCurrency().Round(2, RoundingMode::RoundHalfEven)),
                              Dinheiro(CentavosDoItem(valorTotal.AsCurrency()))};
    for (int c = 0; c < 6; ++c) DBGrid1->setItem(linha, c, new QTableWidgetItem(textos[c]));
    DBGrid1->item(linha, 0)->setData(Qt::UserRole, versao);
    GuardarChave(DBGrid1, itens, linha);
  }
  if (atual > 0) itens.SetRecNo(atual);
  if (atual > 0) DBGrid1->selectRow(atual - 1);
}

bool TFrmMenu::NoItemDaLista() {
  TADOQuery &itens = dm_.VendaDados;
  if (SeguirGrade(DBGrid1, itens)) return true;
  ShowWarning("O item não está mais na venda.");
  SQL();
  return false;
}

void TFrmMenu::CalcularClick() {
  if (!CaixaAberto()) return;
  TADOQuery &venda = dm_.Venda;
  int codigo = CodigoVendaAtual();
  // Each item in the cents its NFC-e declares, and the percentage discount in the cents F7 stores it as: the
  // screen, the payment and the document then count one total.
  auto somaDosItens = [&] { return SomaDosItensEmCentavos(dm_.Database, codigo); };
  auto totalDe = [&](Currency soma) {
    Currency total = TotalComDescontos(soma, Campo(venda, "DescontoReal"), Campo(venda, "DescontoCento"));
    return CheckBox4->isChecked() ? total.Round(2, RoundingMode::Truncate) : total;
  };
  Currency soma = somaDosItens();
  // Inside the guarded write of an item, the items just read are those under the write lock: read once.
  const bool sobATrava = codigo != 0 && DentroDaGravacaoDaVenda(dm_.Database, codigo);
  Label32->setText("0");
  if (codigo != 0) {
    try {
      Subtotal->setText(Dinheiro(soma));
      // A sale received, cancelled or deleted since keeps the total its payment or its end wrote.
      if (totalDe(soma) == Campo(venda, "TotalGeral") ||
          !AguardaPagamento(LerSituacaoDaVenda(dm_.Database, codigo))) {
        if (Editando(venda)) venda.Post();
      } else if (PodeAlterarVenda(codigo, "seu total não pode ser alterado")) {
        // A new total is written only over the sale still open and in no other till's hands, from the items as
        // they stand under the write lock.
        GravarNaVenda(codigo, [&] {
          const Currency agora = sobATrava ? soma : somaDosItens();
          if (!Editando(venda)) venda.Edit();
          venda.FieldByName("TotalGeral").SetAsCurrency(totalDe(agora));
          venda.Post();
        });
      }
      if (dm_.VendaDados.Active()) dm_.VendaDados.Last();
    } catch (...) {
      // Nothing of the recompute stays on the row; the error is shown by the caller.
      if (Editando(venda)) venda.Cancel();
      throw;
    }
    codigo = CodigoVendaAtual();
  }
  if (ChSomaQtd->isChecked()) {
    TDM1::Reopen(*VendaDados, "Select sum(quant) as VQTD from VendaDados where codigovenda =:PAR1", {codigo});
    Label32->setText(QString::fromStdString(FormatFloat("0.####", VendaDados->FieldByName("VQTD").AsCurrency())));
  } else {
    TDM1::Reopen(*VendaDados, "Select count(*) as QTD from VendaDados where codigovenda =:PAR1", {codigo});
    Label32->setText(QString::number(VendaDados->FieldByName("QTD").AsInteger()));
  }
  Currency total = codigo ? Campo(venda, "TotalGeral") : Currency();
  Currency desconto = codigo ? Campo(venda, "DescontoReal") : Currency();
  LbLivre->setVisible(total <= Currency());
  Desc->setText(Dinheiro(desconto));
  Subtotal->setText(Dinheiro(total + desconto));
  LbTotal->setText(Dinheiro(total));
  MostrarItens();
}

bool TFrmMenu::VendaParaContinuar(int codigo) {
  if (codigo == 0) return false;
  // Numbered or documented before a stop: only its payment is left, and F7 over it finishes it.
  if (SoFaltaPagamento(LerLinhaVenda(dm_.Database, codigo))) return true;
  if (!VerificaVenda) VerificaVenda = std::make_unique<TADOQuery>(&dm_.Database, "VerificaVenda");
  TDM1::Reopen(*VerificaVenda,
               "Select Status, Transmitido, (select count(*) from VendaDados where codigovenda = Venda.Codigo) as "
               "Itens from Venda where Codigo =:PAR1",
               {codigo});
  if (VerificaVenda->IsEmpty()) return false;
  // A sale being rung up, a pre-sale imported or a table opened: what the cashier left on screen unpaid.
  const QString status = VerificaVenda->FieldByName("Status").AsString();
  // A pre-sale the push marked "Sim" was received by nobody.
  return (status.isEmpty() || status == StatusVenda::Efetuada || status == StatusVenda::Rascunho ||
          status == StatusVenda::Aberta) &&
         !PagamentoGravado(status, VerificaVenda->FieldByName("Transmitido").AsString()) &&
         VerificaVenda->FieldByName("Itens").AsInteger() > 0;
}

void TFrmMenu::TomarVendaNaTela(int codigo) {
  vendaNaTela_ = codigo;
  if (vendaDoCaixa_) vendaDoCaixa_->Gravar(codigo, EntradaDaVenda(dm_.Database, codigo));
}

void TFrmMenu::inserirClick() { NovaVenda(true); }

void TFrmMenu::AbrirNovaVenda() { NovaVenda(false); }

void TFrmMenu::AbrirNovaVendaSeNecessario() {
  const int atual = CodigoVendaAtual();
  if (atual != 0 && atual == vendaNaTela_ && VendaParaContinuar(atual)) {
    ContinuarVendaNaTela();
    return;
  }
  AbrirNovaVenda();
}

void TFrmMenu::ContinuarVendaNaTela() {
  // Its items and total as the table holds them, the code field ready for the next item.
  DBEdit6->setEnabled(true);
  SQL();
  if (!Editando(dm_.Venda)) dm_.Venda.Edit();
  dm_.CadProd.Close();
  CalcularClick();
  VoltarAoCodigo();
}

void TFrmMenu::ReservarVendaDoCaixa() {
  if (vendaDoCaixa_) return;
  vendaDoCaixa_ = std::make_unique<TVendaDoCaixa>(IdentidadeDoCaixa(dm_.Database));
  switch (vendaDoCaixa_->Reservar()) {
    case TVendaDoCaixa::TReserva::Reservada:
      vendaDoCaixa_->Vigiar(dm_.Venda);
      return;
    case TVendaDoCaixa::TReserva::EmUso:
      // Another program of this folder is this till already: its sale is left to it, and its file too.
      vendaDoCaixa_.reset();
      ShowWarning("O caixa desta pasta já está aberto em outro programa. Este não retoma nem limpa a venda daquele: "
                  "feche um dos dois.");
      return;
    case TVendaDoCaixa::TReserva::Falhou: {
      // Without the file this till still rings and clears only its own sales; only the return after a restart goes.
      const QString motivo = QString::fromStdString(vendaDoCaixa_->Falha());
      vendaDoCaixa_.reset();
      ShowWarning(QStringLiteral("Não foi possível gravar o arquivo \"%1\" na pasta do programa (%2): %3. A venda em "
                                 "curso não será retomada após um reinício.")
                      .arg(TVendaDoCaixa::Arquivo, QString::fromStdString(ProgramDir().string()), motivo));
      return;
    }
  }
}

void TFrmMenu::RetomarVendaDoCaixa() {
  if (const QString aviso = AvisoDeContingencia(); !aviso.isEmpty()) MemoLog->appendPlainText(aviso);
  // Only a sale this till left, in this folder on this database, entered when the file says: a copied folder's,
  // another database's or a restored database's number names some other till's sale, left alone.
  const int deixada = vendaDoCaixa_ ? vendaDoCaixa_->Gravada(dm_.Database) : 0;
  LiberarRetencoesDeJanelasFechadas();
  if (!CaixaEstaAbertoSemAviso()) {
    AbrirNovaVenda();
    return;
  }
  OferecerDanfcesNaoImpressos();
  // Besides the sale the file names, every sale this till holds with a number or a document and no payment: the
  // first of them is the one on screen, the log names the others. Another program of this folder keeps its own.
  QList<int> comNota;
  if (vendaDoCaixa_) comNota = VendasComNotaDoCaixa(deixada);
  // One another till holds is that till's now (an administrator released it to it).
  const bool continuar = VendaParaContinuar(deixada) && !VendaRetidaPorOutro(dm_.Database, deixada);
  int naTela = 0;
  if (continuar && (SoFaltaPagamento(LerLinhaVenda(dm_.Database, deixada)) || comNota.isEmpty()))
    naTela = deixada;
  else if (!comNota.isEmpty())
    naTela = comNota.takeFirst();
  if (naTela == 0) {
    AbrirNovaVenda();
    return;
  }
  DevolverVendaATela(naTela);
  if (continuar && naTela != deixada)
    MemoLog->appendPlainText("Venda " + QString::number(deixada) +
                             " ficou em aberto neste caixa: a venda " + QString::number(naTela) +
                             ", com NFC-e, voltou à tela antes dela.");
  for (int outra : comNota)
    MemoLog->appendPlainText("Venda " + QString::number(outra) + " também espera o pagamento de sua NFC-e" +
                             NumeroDaNota(LerLinhaVenda(dm_.Database, outra)) + ": finalize a venda " +
                             QString::number(naTela) + " e ela voltará à tela.");
}

void TFrmMenu::LiberarRetencoesDeJanelasFechadas() {
  // Only while no other program of this folder runs (the file is this program's): that one's windows may be open.
  if (!vendaDoCaixa_) return;
  TADOConnection &db = dm_.Database;
  try {
    // The windows that held this till's sales went with its last run: a sale without a number or document is free
    // again, and comes back on screen as it was; its next F7 takes it again.
    LiberarRetencoesSemNumero(db, CaixaDaConexao(db).Chave);
    // A folder moved or copied here from another of this machine on this database: what the till there held, once
    // no program runs there, and the DANFCe it owes, this till's to offer now.
    if (const std::optional<TIdentidadeDoCaixa> origem = vendaDoCaixa_->Origem();
        origem && !TVendaDoCaixa::ProgramaNaPasta(origem->Pasta)) {
      const QString chave = ChaveDoCaixa(origem->Pasta, origem->Maquina, origem->Banco);
      LiberarRetencoesSemNumero(db, chave);
      AssumirDanfcesPendentes(db, chave);
    }
  } catch (const std::exception &e) {
    MemoLog->appendPlainText(QString::fromUtf8(e.what()));
  }
}

void TFrmMenu::DevolverVendaATela(int codigo) {
  TADOQuery &venda = dm_.Venda;
  if (Editando(venda)) venda.Cancel();
  try {
    dm_.AbrirConsumidor(false);
  } catch (const std::exception &) {
    MemoLog->appendPlainText("Erro ao localizar o CONSUMIDOR");
  }
  TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
  TomarVendaNaTela(codigo);
  ContinuarVendaNaTela();
  // A pre-sale given back takes the next code as it did when imported, instead of giving way to a new sale.
  if (venda.FieldByName("Status").AsString() == StatusVenda::Rascunho) LBVerifica->setText("1");
  const TLinhaVenda linha = LerLinhaVenda(dm_.Database, codigo);
  // Its number or document makes it this till's to finish: held as its payment holds it, should no hold be left.
  if (SoFaltaPagamento(linha) && !RetentorDaVenda(dm_.Database, codigo)) ReterVenda(dm_.Database, codigo);
  MemoLog->appendPlainText(SoFaltaPagamento(linha) ? PendenciaDaVenda(linha, "pressione F7 para finalizá-la.")
                                                   : "Venda " + QString::number(codigo) +
                                                         " retomada: estava em aberto neste caixa.");
  // A charge its customer may have paid while the till was down: asked before anything else takes the payment.
  if (ConferirCobrancaPix) {
    try {
      ConferirCobrancaPix(codigo);
    } catch (const std::exception &e) {
      MemoLog->appendPlainText(QString::fromUtf8(e.what()));
    }
  }
}

QList<int> TFrmMenu::VendasComNotaDoCaixa(int exceto) {
  QList<int> vendas;
  for (int codigo : VendasRetidasPeloCaixa(dm_.Database))
    if (codigo != exceto && SoFaltaPagamento(LerLinhaVenda(dm_.Database, codigo))) vendas << codigo;
  return vendas;
}

void TFrmMenu::OferecerDanfcesNaoImpressos() {
  // Another program of this folder is this till too, and may be printing them now: they are left to it.
  if (!vendaDoCaixa_ || !ImprimirDANFCe) return;
  TADOConnection &db = dm_.Database;
  // Each a payment of this till committed whose print never came: the stop fell between the two.
  for (int codigo : DanfcesPendentesDoCaixa(db)) {
    const TLinhaVenda linha = LerLinhaVenda(db, codigo);
    // Cancelled or gone since: no DANFCe to hand over.
    if (SituacaoDaVenda(linha) != TSituacaoVenda::svRecebida || !DocumentoFiscalEmitido(linha.Status)) {
      EncerrarDanfcePendente(db, codigo);
      continue;
    }
    const bool imprimir =
        Ask("A venda " + QString::number(codigo) + " foi paga e sua NFC-e" + NumeroDaNota(linha) +
                " emitida, mas o DANFCe pode não ter sido impresso. Deseja imprimi-lo?",
            DialogFlags::YesNo, DialogFlags::IconQuestion) == DialogResult::Yes;
    if (imprimir) {
      TADOQuery &venda = dm_.Venda;
      if (Editando(venda)) venda.Cancel();
      TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigo});
      try {
        ImprimirDANFCe();
      } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
      }
    }
    // Answered: asked once. After the print, so a stop during it asks again rather than never.
    EncerrarDanfcePendente(db, codigo);
  }
}

void TFrmMenu::NovaVenda(bool doCaixa) {
  if (!CaixaAberto()) return;
  // A number or a document the authority may hold names the items on screen: that sale stays as it is, and
  // this till gives it back after a restart until F7 finishes it.
  if (const int naTela = CodigoVendaAtual(); doCaixa && naTela != 0 && naTela == vendaNaTela_) {
    if (const TLinhaVenda linha = LerLinhaVenda(dm_.Database, naTela); SoFaltaPagamento(linha)) {
      // In another till's hands (an administrator released it there), that till is the one finishing it.
      if (VendaRetidaPorOutro(dm_.Database, naTela))
        ShowError(RecusaDaVenda(dm_.Database, naTela));
      else
        ShowWarning("A venda " + QString::number(naTela) + " tem a NFC-e" + NumeroDaNota(linha) +
                    ": seus itens não podem ser excluídos. Pressione F7 para finalizá-la.");
      return;
    }
  }
  LBVerifica->setText("0");
  bool consumidor = false;
  try {
    dm_.AbrirConsumidor(false);
    consumidor = !dm_.CadCliFornec.IsEmpty();
  } catch (const std::exception &) {
    MemoLog->appendPlainText("Erro ao localizar o CONSUMIDOR");
  }
  Desc->setText("0,00");

  TADOQuery &venda = dm_.Venda;
  TADOQuery &itens = dm_.VendaDados;
  const int anterior = CodigoVendaAtual();
  // Only the sale this till has on screen, left by its cashier: a sale the shared dataset merely stands on may be
  // another till's, or one this till left before a restart.
  if (doCaixa && anterior != 0 && anterior == vendaNaTela_) {
    if (Editando(venda)) venda.Cancel();
    // Read afresh: the payment screens may have changed the row through another dataset.
    if (!VerificaVenda) VerificaVenda = std::make_unique<TADOQuery>(&dm_.Database, "VerificaVenda");
    TDM1::Reopen(*VerificaVenda, "Select Status, Transmitido from Venda where Codigo =:PAR1", {anterior});
    TADOQuery &fonte = VerificaVenda->IsEmpty() ? venda : *VerificaVenda;
    const QString status = fonte.FieldByName("Status").AsString();
    // A paid sale may still read "Efetuada": what was paid keeps its items.
    const bool limpar = (status.isEmpty() || status == StatusVenda::Efetuada) &&
                        fonte.FieldByName("Transmitido").AsString().isEmpty();
    if (limpar) {
      dm_.AbrirItensDaVenda(anterior);
      if (!itens.IsEmpty() && !PermissaoConcedida(TPermissao::ExcluirLimpar,
                                                  "Senha incorreta ou usuário não tem permissão de excluir."))
        return;
      const QString numero = QString::number(anterior);
      // The state is read again in the statement that deletes: while the permission was asked another till may
      // have received, numbered or taken the sale into its payment, whose items then stay as they are.
      TADOConnection &db = dm_.Database;
      const QString comoLida = " and (Venda.Status is null or Venda.Status = '' or Venda.Status = 'Efetuada')" +
                               CondicaoAguardaPagamento(db, "Venda.") + CondicaoSemNumeroNemDocumento("Venda.");
      bool excluidos = false, falhou = false;
      try {
        excluidos = db.Execute("delete from VendaDados where codigovenda =:PAR1 and exists (select 1 from Venda "
                               "where Venda.Codigo =:PAR1" + comoLida + ")",
                               {anterior}) > 0 ||
                    itens.IsEmpty();
        // No row went: either none was left to go, or the sale is no longer this till's to clear.
        if (!excluidos)
          excluidos = db.ExecuteScalar("select count(*) from Venda where Venda.Codigo =:PAR1" + comoLida, {anterior})
                          .toInt() > 0;
      } catch (const std::exception &) {
        falhou = true;
        MemoLog->appendPlainText("Erro ao excluir o vendadados...");
      }
      if (excluidos) {
        try {
          GravarMovimento(MovLimpouItens(Operador(), numero));
          GravarMovimento(MovExcluiuComanda(Operador(), numero, Campo(venda, "TotalGeral")));
        } catch (const std::exception &) {
          MemoLog->appendPlainText("Erro ao INSERIR no LOG TABACOES");
        }
      } else if (!falhou) {
        ShowError(RecusaDaVenda(db, anterior));
      }
    }
  }

  DBEdit6->setEnabled(true);
  Desc->setText("0,00");
  Subtotal->setText("0,00");
  Label32->setText("0");
  if (venda.State() == TDataSetState::dsInsert) venda.Cancel();
  if (Logado()) {
    TADOTable &usuario = dm_.Usuario;
    if (!usuario.Active()) usuario.Open();
    usuario.Locate("Usuario", Operador(), loCaseInsensitive);
  }

  dm_.AbrirVendaVazia();
  venda.Append();
  const QDateTime agora = QDateTime::currentDateTime();
  auto set = [&venda](const char *campo, const QString &valor) { venda.FieldByName(campo).SetAsString(valor); };
  set("QuemAtende", Operador());
  venda.FieldByName("Data").SetAsDateTime(agora);
  set("HoraEntrada", Hora());
  set("FinanceiroLiberado", "Sim");
  set("CFOP", "5102");
  set("CFOP1", "Venda");
  set("ComercialLiberado", "Sim");
  set("PrevisaoSaida", PrevisaoSaida());
  set("Cliente", Memo3->toPlainText().trimmed());
  if (consumidor) {
    TADOQuery &cli = dm_.CadCliFornec;
    auto de = [&cli](const char *campo) { return cli.HasField(campo) ? cli.FieldByName(campo).AsString() : QString(); };
    set("Cliente", de("Nome"));
    set("FoneCliente", de("Fone1"));
    set("FaxCliente", de("Fax"));
    set("Endereco", de("Endereco") + " num.: " + de("Numero"));
    set("PontoRef", de("PontoReferencia"));
    set("Observacao", de("Observacao"));
    set("Bairro", de("Bairro"));
    set("Fone", de("Fone1"));
    set("Celular", de("Celular"));
    set("Cidade", de("Cidade"));
  }
  if (Logado()) set("Vendedor", Vendedor());
  set("Filial", Filial());
  set("Status", StatusVenda::Efetuada);
  venda.FieldByName("TotalGeral").SetAsCurrency(Currency());
  venda.Post();
  venda.Edit();
  const int codigo = CodigoVendaAtual();
  TomarVendaNaTela(codigo);

  dm_.AbrirItensDaVenda(codigo);
  dm_.AbrirPagamentosDaVenda(codigo);
  dm_.AbrirFormas();
  TADOQuery &formas = dm_.TabFormas;
  TADOQuery &pagamentos = dm_.TabPagamentos;
  for (formas.First(); !formas.Eof(); formas.Next()) {
    pagamentos.Append();
    pagamentos.FieldByName("NumVenda").SetAsInteger(codigo);
    pagamentos.FieldByName("FormaPGTO").SetAsString(formas.FieldByName("FormaPGTO").AsString());
    pagamentos.FieldByName("Data").SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    pagamentos.FieldByName("Valor").SetAsCurrency(Currency());
    pagamentos.FieldByName("Tipo").SetAsString(formas.FieldByName("Tipo").AsString());
    pagamentos.FieldByName("ECF").SetAsString(formas.FieldByName("Desconsiderar").AsString());
    pagamentos.FieldByName("QtdImpresso").SetValue(formas.FieldByName("QtdImpresso").Value());
    pagamentos.Post();
  }

  SQL();
  venda.Edit();
  dm_.CadProd.Close();
  CalcularClick();
  VoltarAoCodigo();
}

void TFrmMenu::SalvarClick() {
  if (!CaixaAberto()) return;
  TADOQuery &venda = dm_.Venda;
  const int codigoVenda = CodigoVendaAtual();
  if (codigoVenda == 0) {
    ShowWarning("Nenhuma venda aberta.");
    return;
  }
  // Refused before anything is written: a cancelled NFC-e's sale keeps its status and its reversed payments,
  // an issued and received one its payments and its time.
  const TLinhaVenda linha = LerLinhaVenda(dm_.Database, codigoVenda);
  const TSituacaoVenda situacao = SituacaoDaVenda(linha);
  if (situacao == TSituacaoVenda::svCancelada ||
      (!AguardaPagamento(situacao) && DocumentoFiscalEmitido(linha.Status))) {
    ShowWarning("Comanda já finalizada");
    return;
  }
  auto entregar = [this] {
    try {
      TrocoClick();
    } catch (const std::exception &e) {
      ShowError(
          "Erro ao tentar trazer o troco na tela: " + QString::fromUtf8(e.what()) + "\r" +
          "Problemas direcionados à alocação de endereços na memória que ocasionaram estouro de pilha e "
          "recriação do formulário." +
          "\r\r" + "Recomendado fechar o programa e abrir novamente");
    }
  };
  // The sale is taken for payment by one write naming the state F7 expects and no other till's hold, and this
  // till's hold is written with it: from here to the payment's commit no other till writes to the sale. A table
  // or a pre-sale another till received, deleted or cancelled meanwhile is left as that till left it. The hold
  // lasts as long as this F7: whichever way it ends (its payment window left, or never opened), it is given back
  // unless a number or a document makes the sale this till's to finish.
  const bool fixa = SoFaltaPagamento(linha);
  const QString operador = Operador();
  TRetencaoDaVenda retencao;
  auto tomar = [&] { return retencao.Tomar(dm_.Database, codigoVenda, nullptr, fixa ? nullptr : &operador); };
  if (!tomar()) {
    const QString recusa = RecusaDaVenda(dm_.Database, codigoVenda);
    if (!VendaRetidaPorOutro(dm_.Database, codigoVenda)) {
      ShowWarning(recusa);
      if (Editando(venda)) venda.Cancel();
      AbrirNovaVenda();
      return;
    }
    // Another till's hold goes only with the administrator's word, after the warning that names that till.
    if (!LiberarRetencaoDeOutroCaixa(codigoVenda, recusa)) return;
    if (!tomar()) {
      ShowWarning(RecusaDaVenda(dm_.Database, codigoVenda));
      return;
    }
  }
  if (fixa) {
    // Its number or document holds the items, the total and the time: the payment window opens over them with
    // the payments typed before, and the payment's transaction takes the change off.
    if (Editando(venda)) venda.Cancel();
    TDM1::Reopen(venda, "Select * from Venda where Codigo =:PAR1", {codigoVenda});
    SQL();
    venda.Edit();
    entregar();
    return;
  }
  auto carimbar = [&] {
    venda.FieldByName("Data").SetAsDateTime(QDateTime::currentDateTime());
    venda.FieldByName("QuemAtende").SetAsString(Operador());
  };
  // The items in their cents, as the recompute counts them.
  auto somaDosItens = [&] { return SomaDosItensEmCentavos(dm_.Database, CodigoVendaAtual()); };

  // Discount threshold of the settings.
  TADOQuery &parametros = dm_.TabParametros;
  if (!parametros.Active()) parametros.Open();
  if (!parametros.IsEmpty()) {
    Currency limite = Campo(parametros, "ValorLimiteDesconto");
    Currency total = Campo(venda, "TotalGeral"), descontoReal = Campo(venda, "DescontoReal");
    Currency minimo = (total + descontoReal)
                          .Mul(Campo(parametros, "PorcentagemDesconto"), RoundingMode::RoundHalfEven)
                          .Div(100, RoundingMode::RoundHalfEven)
                          .Round(2, RoundingMode::RoundHalfEven);
    if (limite > Currency() && total >= limite && descontoReal < minimo) {
      venda.Edit();
      venda.FieldByName("DescontoReal").SetAsCurrency(minimo);
      venda.Post();
    }
  }

  SQL();
  if (ChCalcular->isChecked()) {
    venda.Edit();
    carimbar();
    venda.FieldByName("TotalGeral")
        .SetAsCurrency(TotalComDescontos(somaDosItens(), Campo(venda, "DescontoReal"), Campo(venda, "DescontoCento")));
    venda.Post();
    venda.Edit();
  } else {
    venda.Edit();
    carimbar();
    venda.Post();
    venda.Edit();
    CalcularClick();
  }

  // A percentage discount becomes an amount, to the even cent.
  if (Campo(venda, "DescontoCento") > Currency() && Campo(venda, "DescontoReal") < Currency::FromRaw(100)) {
    Currency valor = DescontoDoPercentual(somaDosItens(), Campo(venda, "DescontoCento"));
    venda.Edit();
    venda.FieldByName("DescontoReal").SetAsCurrency(valor);
    venda.FieldByName("DescontoCento").SetAsCurrency(Currency());
    carimbar();
    venda.Post();
  }

  // Payment rows: the whole total on the term rows of a delivery, zero elsewhere.
  TADOQuery &pagamentos = dm_.TabPagamentos;
  const Currency totalGeral = Campo(venda, "TotalGeral");
  auto valorDaForma = [&](const QString &tipo) {
    return tipo == "PRAZO" && CH1->isChecked() ? totalGeral : Currency();
  };
  if (!pagamentos.IsEmpty()) {
    for (pagamentos.First(); !pagamentos.Eof(); pagamentos.Next()) {
      pagamentos.Edit();
      pagamentos.FieldByName("Valor").SetAsCurrency(valorDaForma(pagamentos.FieldByName("Tipo").AsString()));
      pagamentos.Post();
    }
  } else {
    dm_.AbrirFormas();
    TADOQuery &formas = dm_.TabFormas;
    for (formas.First(); !formas.Eof(); formas.Next()) {
      pagamentos.Append();
      pagamentos.FieldByName("NumVenda").SetAsInteger(CodigoVendaAtual());
      pagamentos.FieldByName("FormaPGTO").SetAsString(formas.FieldByName("FormaPGTO").AsString());
      pagamentos.FieldByName("Data").SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
      pagamentos.FieldByName("Valor").SetAsCurrency(valorDaForma(formas.FieldByName("Tipo").AsString()));
      pagamentos.FieldByName("Tipo").SetAsString(formas.FieldByName("Tipo").AsString());
      pagamentos.FieldByName("ECF").SetAsString(formas.FieldByName("Desconsiderar").AsString());
      pagamentos.FieldByName("QtdImpresso").SetValue(formas.FieldByName("QtdImpresso").Value());
      pagamentos.Post();
    }
  }

  TADOQuery &temp = dm_.TempProd;
  if (temp.Active())
    for (int n = temp.RecordCount(); n > 0 && !temp.IsEmpty(); --n) {
      temp.First();
      temp.Delete();
    }

  if (CHVend->isChecked() && venda.FieldByName("Status").AsString() != StatusVenda::Rascunho) IndicarVendedor();

  venda.Edit();
  carimbar();
  venda.FieldByName("HoraEntrada").SetAsString(Hora());
  venda.FieldByName("FinanceiroLiberado").SetAsString("Sim");
  venda.FieldByName("CFOP").SetAsString("5102");
  venda.FieldByName("CFOP1").SetAsString("Venda");
  venda.FieldByName("ComercialLiberado").SetAsString("Sim");
  venda.FieldByName("PrevisaoSaida").SetAsString(PrevisaoSaida());
  venda.FieldByName("Filial").SetAsString(Filial());
  if (venda.FieldByName("Vendedor").AsString().isEmpty()) venda.FieldByName("Vendedor").SetAsString(Vendedor());
  if (venda.FieldByName("Cliente").AsString().isEmpty()) venda.FieldByName("Cliente").SetAsString("CONSUMIDOR");
  venda.Post();

  if (dm_.VendaDados.IsEmpty()) {
    ShowWarning("NENHUM ITEM EXISTENTE PARA FINALIZAR A COMANDA");
    return;
  }
  if (VendaCancelada(venda.FieldByName("Status").AsString())) {
    ShowWarning("Comanda já finalizada");
    return;
  }

  try {
    if (Editando(dm_.VendaDados)) dm_.VendaDados.Cancel();
    if (!dm_.CadCliFornec.Active()) dm_.AbrirConsumidor(true);
  } catch (const std::exception &) {
    ShowError("Erro ao cancelar item de dados da venda");
  }
  try {
    venda.Edit();
  } catch (const std::exception &) {
    // The sale could not be saved: no audit line claims it was.
    ShowError("Erro ao converter status da venda em modo de EDIÇÃO");
    return;
  }
  try {
    venda.Post();
  } catch (const std::exception &) {
    ShowError("Erro ao tentar salvar a venda.");
    return;
  }
  if (!ChCalcular->isChecked()) {
    try {
      CalcularClick();
    } catch (const std::exception &) {
      ShowError("Erro ao efetuar o cálculo na venda.");
    }
  }
  try {
    GravarHistorico(HistSalvouVendaNum(Operador(), QString::number(CodigoVendaAtual())));
    GravarHistorico(HistSalvouVenda(Operador()));
  } catch (const std::exception &) {
    ShowError("Erro ao gerar o histórico da venda");
  }

  try {
    venda.Edit();
    const QString status = venda.FieldByName("Status").AsString();
    if (status != StatusVenda::Aberta && !StatusFiscal(status))
      venda.FieldByName("Status").SetAsString(StatusVenda::Efetuada);
    // A pre-sale the push sent leaves its "Sim" with its status: no longer a pre-sale, it would read received.
    if (status == StatusVenda::Rascunho) venda.FieldByName("Transmitido").Clear();
    venda.Post();
  } catch (const std::exception &) {
    if (Editando(venda)) venda.Cancel();
    ShowError("Erro ao tentar alterar o status da venda.");
  }

  entregar();
}

void TFrmMenu::AutosenhaClick() {
  if (!DBAutoSenha) DBAutoSenha = std::make_unique<TADOQuery>(&dm_.Database, "DBAutoSenha");
  TADOQuery &senhas = *DBAutoSenha;
  TADOConnection &db = dm_.Database;
  const QDateTime dia(QDate::currentDate(), QTime(0, 0));
  const QString doDia = "Data >=:PAR1 and Data <:PAR2 and Filial =:PAR3";
  const QVariantList filtro{dia, dia.addDays(1), Operador()};
  const QString selecao = "Select * from autosenha where " + doDia + " order by senha";
  // Drawn and written in one step under the write lock: a number read in one step and written in another can
  // be read by the operator's other tills at the same moment, and two customers would hold it.
  int numero = int(db.BeginTransDrawCode("autosenha", "Senha", doDia, filtro));
  try {
    if (FlagExists("Sequencial.qvx")) {
      // Random, but not one already called today.
      TDM1::Reopen(senhas, selecao, filtro);
      QList<bool> usada(999, false);
      for (senhas.First(); !senhas.Eof(); senhas.Next()) {
        int s = senhas.FieldByName("Senha").AsInteger();
        if (s >= 0 && s < 999) usada[s] = true;
      }
      QList<int> livres;
      for (int s = 0; s < 999; ++s)
        if (!usada[s]) livres << s;
      auto *sorteio = QRandomGenerator::global();
      numero = livres.isEmpty() ? int(sorteio->bounded(999)) : livres[int(sorteio->bounded(qsizetype(livres.size())))];
    }
    db.Execute("insert into autosenha (Senha, Data, Filial) values (:PAR1, :PAR2, :PAR3)", {numero, dia, Operador()});
    db.CommitTrans();
  } catch (...) {
    if (db.InTransaction()) db.RollbackTrans();
    throw;
  }
  // The row drawn is the current one: the number shown and the one "Alterar senha" changes.
  TDM1::Reopen(senhas, selecao, filtro);
  if (!senhas.Locate("Senha", numero)) senhas.Last();
  MostrarSenha();
}

void TFrmMenu::MostrarSenha() {
  if (!DBText1) return;
  // Only a number this run drew or set is the sale's. The day's last number may be another till's customer's,
  // or that of the sale a power cut stopped: a start shows none until its first draw.
  const bool propria = DBAutoSenha && DBAutoSenha->Active() && !DBAutoSenha->IsEmpty();
  DBText1->setText(propria ? DBAutoSenha->FieldByName("Senha").AsString() : QString());
}

void TFrmMenu::MostrarTelaFundo() {
  // Another sale this till holds with its NFC-e and no payment comes back on screen once the one there is done.
  if (const int naTela = CodigoVendaAtual(); vendaDoCaixa_ && CaixaEstaAbertoSemAviso() &&
                                             !(naTela != 0 && naTela == vendaNaTela_ && VendaParaContinuar(naTela)))
    if (const QList<int> comNota = VendasComNotaDoCaixa(0); !comNota.isEmpty()) DevolverVendaATela(comNota.first());
  TTelaFundo tela(this);
  if (const int naTela = CodigoVendaAtual();
      naTela != 0 && naTela == vendaNaTela_ && VendaParaContinuar(naTela)) {
    const TLinhaVenda linha = LerLinhaVenda(dm_.Database, naTela);
    tela.VendaRetomada(naTela, SoFaltaPagamento(linha)
                                   ? PendenciaDaVenda(linha, "pressione ESC e então F7 para finalizá-la.")
                                   : QString());
  }
  if (const QString aviso = AvisoDeContingencia(); !aviso.isEmpty())
    tela.Label1->setText(tela.Label1->text() + "\n" + aviso);
  ExecModal(tela);
  const TTelaFundo::TSaida saida = tela.Saida();
  const QString codigo = tela.Codigo();
  entregaPendente_ = [this, saida, codigo] {
    switch (saida) {
      // The idle window stands over a sale just paid, or over the sale a restart gave back: the first gives way
      // to a new sale, the second stays for its cashier.
      case TTelaFundo::TSaida::Codigo:
        CriarGrade();
        AbrirNovaVendaSeNecessario();
        VoltarAoCodigo();
        DBEdit6->setText(codigo);
        ProcurarCodigo();
        break;
      case TTelaFundo::TSaida::Esc:
        AbrirNovaVendaSeNecessario();
        break;
      case TTelaFundo::TSaida::Clique:
        AbrirNovaVendaSeNecessario();
        VoltarAoCodigo();
        DBEdit6->setText(codigo);
        break;
      case TTelaFundo::TSaida::AbrirCaixa: {
        // Opening the shift opens its first sale; with the shift open already, only its warning and a new sale.
        const int anterior = CodigoVendaAtual();
        A1Click();
        if (CodigoVendaAtual() == anterior) AbrirNovaVendaSeNecessario();
        break;
      }
      case TTelaFundo::TSaida::Nenhuma:
        break;
    }
  };
  // Closing the idle window gives the activation back to this one, and its focus step would clear the code just
  // handed over: the hand-over runs after it (FormActivate). At once when that has happened or cannot happen;
  // a moment later should no activation come (a display without a window manager).
  if (isActiveWindow() || !isVisible()) {
    EntregarTelaFundo();
    return;
  }
  // Asked for, too: a till run without a window manager gets the keyboard back only so.
  activateWindow();
  QTimer::singleShot(1000, this, [this] { EntregarTelaFundo(); });
}

void TFrmMenu::EntregarTelaFundo() {
  if (!entregaPendente_) return;
  const std::function<void()> entrega = std::move(entregaPendente_);
  entregaPendente_ = nullptr;
  try {
    entrega();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}
