// The sale screen's printouts: customer receipt, production tickets, delivery note and printer options.
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/frm_imp.h"
#include "app/frm_menu.h"
#include "app/frm_seleciona_venda.h"
#include "app/modal.h"
#include "app/printer_port.h"
#include "app/raw_printout.h"
#include "app/sale_state.h"
#include "app/venda_em_curso.h"
#include "data/dm1.h"
#include "platform/currency.h"
#include "platform/db/sql_dialect.h"
#include "platform/gui/dialog_service.h"
#include "platform/program_files.h"

namespace {

const QString ImpressoraComProblema = QStringLiteral("IMPRESSORA COM PROBLEMA");
const QString Separador = QString(40, '-');

// The receipt layout's line n (first row of Impresso).
class TLayout {
 public:
  explicit TLayout(TDM1 &dm) {
    TADOQuery &q = dm.Impresso;
    if (!q.Active()) q.Open();
    q.First();
    for (int i = 1; i <= 17; ++i) {
      const QString nome = "Linha" + QString::number(i);
      linhas_[i] = !q.IsEmpty() && q.HasField(nome) ? q.FieldByName(nome).AsString() : QString();
    }
  }
  const QString &operator[](int i) const { return linhas_[i]; }

 private:
  QString linhas_[18];
};

QString CampoVenda(TDM1 &dm, const char *nome) {
  TADOQuery &v = dm.Venda;
  if (!v.Active() || v.IsEmpty()) return {};
  return v.FieldByName(nome).AsString();
}

Currency MoedaVenda(TDM1 &dm, const char *nome) {
  TADOQuery &v = dm.Venda;
  if (!v.Active() || v.IsEmpty()) return Currency();
  return v.FieldByName(nome).AsCurrency();
}

// The text of a control of a window on screen, found by the names the windows give themselves.
QString TextoDeJanela(const QString &janela, const QString &controle) {
  for (QWidget *w : QApplication::allWidgets()) {
    if (w->objectName() != janela) continue;
    if (auto *edit = w->findChild<QLineEdit *>(controle)) return edit->text();
    if (auto *label = w->findChild<QLabel *>(controle)) return label->text();
  }
  return {};
}

// Amount received and change of the payment screen in use: TFrmTroco2 when Troco.txt exists.
// `rotulos`: the hidden labels of TFrmTroco2 (the report receipt) instead of its edits.
void ValoresDoPagamento(bool rotulos, QString &recebido, QString &troco) {
  if (FlagExists("Troco.txt")) {
    recebido = TextoDeJanela("FrmTroco2", rotulos ? "LbPgto" : "Edit1");
    troco = TextoDeJanela("FrmTroco2", rotulos ? "LbTroco" : "Edit3");
  } else {
    recebido = TextoDeJanela("FrmTroco", "Edit1");
    troco = TextoDeJanela("FrmTroco", "Edit3");
  }
}

struct TItem {
  double Quant = 0;
  Currency ValorUnit, ValorTotal;
  QString Descricao, ClassFiscal, Local;
  bool Adicional() const { return ClassFiscal == "(IA)"; }
};

TItem ItemAtual(TADOQuery &q) {
  TItem i;
  i.Quant = q.FieldByName("Quant").AsFloat();
  i.ValorUnit = q.FieldByName("ValorUnit").AsCurrency();
  i.ValorTotal = q.FieldByName("ValorTotal").AsCurrency();
  i.Descricao = q.FieldByName("Descricao").AsString();
  i.ClassFiscal = q.FieldByName("ClassFiscal").AsString();
  i.Local = q.FieldByName("Local").AsString();
  return i;
}

void LinhaItemReceita(TImpressaoRaw &p, const TItem &i, const QString &marcador) {
  p.Linha(InicioLinhaItem(i.Quant, i.ValorUnit, i.ValorTotal, i.Adicional(), marcador) + i.Descricao + " " +
          i.ClassFiscal);
}

// The group of an item's product: found, and its three printer flags.
struct TGrupoItem {
  bool Encontrado = false;
  QString Flag[3];
};

TGrupoItem GrupoDoItem(TDM1 &dm, const QString &descricao) {
  TGrupoItem g;
  TADOQuery prod(&dm.Database);
  // The description is matched literally: its wildcards are escaped.
  prod.SetSQL("select grupo from Cad_prod where (tipoproduto is null or tipoproduto <> :PAR1) and descricao like :PAR2" +
              LikeEscapeClause());
  prod.Parameters(0).SetValue(QStringLiteral("Matéria"));
  prod.Parameters(1).SetValue(EscapeLike(descricao));
  prod.Open();
  if (prod.IsEmpty()) return g;
  const QString grupo = prod.Fields(0).AsString();
  TADOQuery &grupos = dm.Grupos;
  if (!grupos.Active()) grupos.Open();
  if (!grupos.Locate("Descricao", grupo)) return g;
  g.Encontrado = true;
  g.Flag[0] = grupos.FieldByName("Imprimir").AsString();
  g.Flag[1] = grupos.FieldByName("Imprimir2").AsString();
  g.Flag[2] = grupos.FieldByName("Imprimir3").AsString();
  return g;
}

// Whether an item goes on the ticket of printer `n` (0..2): unmarked, and its group sends it there or
// its group is not known.
bool VaiParaImpressora(TDM1 &dm, const TItem &item, int n) {
  if (item.Local == "*") return false;
  TGrupoItem g = GrupoDoItem(dm, item.Descricao);
  return !g.Encontrado || !g.Flag[n].trimmed().isEmpty();
}

enum class TFicha { Producao1, Producao2, Producao3, Reserva };

}  // namespace

// ---------------- customer receipt ----------------

void TFrmMenu::PrintClick() { ImprimirRecibo(SenhaChamada(), Label7->text()); }

void TFrmMenu::ImprimirRecibo(const QString &senhaChamada, const QString &operador,
                              const TRecebimento *daVenda) {
  TDM1 &dm = DM();
  if (FlagExists("ImpDir.txt")) {
    // The report receipt: failures reach the caller.
    const QString impressora = MemoPrinter ? MemoPrinter->toPlainText().trimmed() : QString();
    const bool nfceEnviada = CampoVenda(dm, "Status") == "NFCE ENVIADA";
    const bool imprime = !nfceEnviada || (CHImpSeg && CHImpSeg->isChecked());
    if (FlagExists("ImpDir2.txt")) {
      TFrmImp2 form(dm);
      form.Impressora = impressora;
      if (imprime) form.ImprimirRlVenda();
    } else {
      TFrmImp form(dm);
      form.Impressora = impressora;
      TADOQuery &pg = dm.TabPagamentos;
      if (pg.Active())
        for (pg.First(); !pg.Eof(); pg.Next())
          form.RLMemo1 << pg.FieldByName("FormaPGTO").AsString() + " -> " +
                              Dinheiro(pg.FieldByName("Valor").AsCurrency());
      if (daVenda) {
        form.ComPagoETroco = daVenda->Conhecido;
        form.VlPago = daVenda->Recebido;
        form.VlTroco = daVenda->Troco;
      } else {
        ValoresDoPagamento(true, form.VlPago, form.VlTroco);
      }
      if (imprime) {
        if (CH1 && CH1->isChecked())
          form.ImprimirRL2();
        else
          form.ImprimirRlVenda();
      }
    }
    if (CH1) CH1->setChecked(false);
    return;
  }
  if (CampoVenda(dm, "Status2") == "Venda Externa") {
    // Its DANFCe is its receipt; a reprint asked for says where that is printed again.
    if (daVenda)
      ShowMessage("A venda " + CampoVenda(dm, "Codigo") +
                  " tem NFC-e: não há comanda para imprimir. Para reimprimir o DANFCe, use \"Import. NFCE\" na "
                  "página Opções, escolha a venda e clique em \"Visualizar/Imprimir - NFE\".");
    return;
  }

  try {
    const TLayout l(dm);
    QString recebido, troco;
    if (daVenda) {
      recebido = daVenda->Recebido;
      troco = daVenda->Troco;
    } else {
      ValoresDoPagamento(false, recebido, troco);
    }
    const bool comValores = !daVenda || daVenda->Conhecido;
    TADOQuery &itens = dm.VendaDados;
    if (itens.Active()) itens.First();
    TImpressaoRaw p(Comando->text());
    p.Abrir();
    if (!l[1].isEmpty()) {
      if (FlagExists("Expandido.qvx")) {
        p.Bytes(CodigosRaw::LigaExpandido + CodigosRaw::LigaNegrito);
        p.Texto(l[1]);
        p.Bytes(CodigosRaw::DesligaExpandido + CodigosRaw::FimDeLinha + CodigosRaw::DesligaNegrito +
                CodigosRaw::FimDeLinha);
        p.FimLinha();
      } else {
        p.Linha(l[1]);
      }
    }
    if (!l[2].isEmpty()) p.Linha(l[2]);
    if (!l[3].isEmpty()) p.Linha(l[3]);
    p.Linha(l[6]);
    p.Linha("---SENHA-----PAINEL---------------------");
    p.Linha();
    // A reprinted sale whose number is not known prints none rather than another sale's.
    if (!daVenda || !senhaChamada.isEmpty()) {
      const QString senha = "=> " + l[4] + senhaChamada + " <=";
      if (FlagExists("Negrito.qvx")) {
        p.Bytes(CodigosRaw::LigaExpandido + CodigosRaw::LigaNegrito + CodigosRaw::LigaGrande);
        p.Texto(senha);
        p.Bytes(CodigosRaw::DesligaNegrito + CodigosRaw::FimDeLinha + CodigosRaw::DesligaGrande +
                CodigosRaw::DesligaExpandido + CodigosRaw::FimDeLinha);
        p.FimLinha();
      } else {
        p.Linha(senha);
      }
    }
    p.Linha();
    p.Linha("---SENHA-----PAINEL---------------------");
    p.Linha(l[5] + operador);
    p.Linha("Cliente: " + CampoVenda(dm, "Cliente"));
    p.Linha(l[7] + DataHoraRaw());
    p.Linha(l[8]);
    p.Linha("Qtd X Unt. Total Descricao");
    p.Linha(l[9]);
    if (itens.Active())
      for (itens.First(); !itens.Eof(); itens.Next()) LinhaItemReceita(p, ItemAtual(itens), "=>");
    p.Linha(l[10]);
    p.Linha(l[11] + Dinheiro(MoedaVenda(dm, "TotalGeral")));
    if (comValores) {
      p.Linha(l[12] + recebido);
      p.Linha(l[13] + troco);
    }
    for (int n : {14, 16, 17})
      if (!l[n].isEmpty()) p.Linha(l[n]);
    p.Linha("Comanda: " + CampoVenda(dm, "Codigo"));
    p.Brancas(4);
    if (FlagExists("Corte.qvx") || FlagExists("CortePrinc.qvx"))
      p.Cortar();
    else
      p.Brancas(2);
    p.Fechar();
  } catch (const std::exception &) {
    ShowError(ImpressoraComProblema);
  }
}

QString TFrmMenu::SenhaChamada() const {
  if (auto *label = findChild<QLabel *>("DBText1")) return label->text();
  return {};
}

// ---------------- production tickets ----------------

namespace {

struct TFichaConfig {
  int Impressora;  // 0..2: the group flag
  bool Recarregar;
  int Brancas;
};

TFichaConfig ConfigDe(TFicha f) {
  switch (f) {
    case TFicha::Producao1: return {0, true, 5};
    case TFicha::Producao2: return {1, true, 4};
    case TFicha::Producao3: return {2, true, 3};
    case TFicha::Reserva: break;
  }
  return {0, false, 5};
}

}  // namespace

void TFrmMenu::ImprimirFicha(int tipo, const QString &porta) {
  const TFicha ficha = static_cast<TFicha>(tipo);
  const TFichaConfig cfg = ConfigDe(ficha);
  TDM1 &dm = DM();
  TADOQuery &itens = dm.VendaDados;
  const int codigo = dm.Venda.Active() && !dm.Venda.IsEmpty() ? dm.Venda.FieldByName("Codigo").AsInteger() : 0;
  if (cfg.Recarregar) {
    dm.AbrirItensDaVenda(codigo);
    // Only a ticket with at least one item on it is printed.
    bool algum = false;
    for (itens.First(); !itens.Eof() && !algum; itens.Next())
      algum = VaiParaImpressora(dm, ItemAtual(itens), cfg.Impressora);
    if (!algum) return;
  }
  if (ficha == TFicha::Producao1 && FlagExists("ImpDir3.txt") && CampoVenda(dm, "Mesa").isEmpty()) {
    ImprimirFichaRelatorio(codigo);
    return;
  }
  if (!itens.Active()) dm.AbrirItensDaVenda(codigo);
  itens.First();

  const TLayout l(dm);
  const bool expandido = FlagExists("Expandido.qvx");
  const bool totv = FlagExists("Totv.txt");
  const bool entrega = CH1 && CH1->isChecked();
  const bool producao1 = ficha == TFicha::Producao1 || ficha == TFicha::Reserva;
  const bool segunda = ficha == TFicha::Producao2;
  const bool outras = ficha == TFicha::Producao2 || ficha == TFicha::Producao3;
  const QString cliente = CampoVenda(dm, "Cliente");

  TImpressaoRaw p(porta);
  p.Abrir();
  QString titulo = entrega && (!expandido || ficha == TFicha::Producao1) ? "  E N T R E G A" : "  COMANDA DE CONFERENCIA";
  if (expandido) p.Bytes(CodigosRaw::LigaExpandido);
  p.Linha(titulo);
  if (producao1) {
    p.Linha(l[4] + SenhaChamada() + " Cliente: " + cliente);
    p.Linha(l[5] + Label7->text());
    p.Linha(l[7] + DataHoraRaw());
    p.Linha("Quant.   Descricao");
    p.Linha(l[6]);
  } else {
    p.Linha(l[4] + SenhaChamada());
    p.Linha(l[5] + Label7->text());
    p.Linha("Cliente: " + cliente);
    p.Linha(l[6]);
    p.Linha(l[7] + DataHoraRaw());
    p.Linha(l[8]);
    p.Linha("Quant.   Descricao");
    p.Linha(l[6]);
  }
  for (itens.First(); !itens.Eof(); itens.Next()) {
    const TItem item = ItemAtual(itens);
    if (VaiParaImpressora(dm, item, cfg.Impressora)) {
      QString linha = NumeroSimples(item.Quant) + (item.Adicional() ? "         |--> " : "       ") + item.Descricao +
                      " " + item.ClassFiscal;
      if (segunda && !item.Adicional()) linha += " -> R$" + Dinheiro(item.ValorTotal);
      p.Linha(linha);
      itens.Edit();
      itens.FieldByName("Local").SetAsString("*");
      itens.Post();
    }
    if (!totv) p.Linha(Separador);
  }
  if (!totv) p.Linha("TOTAL GERAL DA VENDA: " + Dinheiro(MoedaVenda(dm, "TotalGeral")));
  if (outras) p.Linha(l[10]);
  p.Linha("Comanda: " + CampoVenda(dm, "Codigo"));
  p.Brancas(cfg.Brancas);
  if (FlagExists("Corte.qvx"))
    p.Cortar();
  else
    p.Brancas(9);
  p.Fechar();
}

void TFrmMenu::ImprimirFichaRelatorio(int codigo) {
  TDM1 &dm = DM();
  TADOQuery &itens = dm.VendaDados;
  // Databases made before the item's choice column was kept hold the choice in memory.
  const bool guardaEscolha = itens.HasField("Selecionado");
  QStringList escolhidos;
  for (itens.First(); !itens.Eof(); itens.Next()) {
    const TItem item = ItemAtual(itens);
    const TGrupoItem g = GrupoDoItem(dm, item.Descricao);
    bool escolhe = false;
    if (g.Encontrado) {
      if (g.Flag[0].trimmed().isEmpty() || item.Adicional()) continue;
      escolhe = true;
    } else {
      escolhe = !item.Adicional();
    }
    const bool muda = (escolhe && guardaEscolha) || !g.Encontrado;
    if (escolhe && item.Local != "*") escolhidos << QString::number(itens.FieldByName("CodigoItem").AsInteger());
    if (!muda) continue;
    itens.Edit();
    if (escolhe && guardaEscolha) itens.FieldByName("Selecionado").SetAsString("2");
    if (!g.Encontrado) itens.FieldByName("Local").SetAsString("P1");
    itens.Post();
  }
  if (guardaEscolha)
    TDM1::Reopen(itens,
                  "Select * from VendaDados where codigovenda =:PAR1 and Selecionado = :PAR2 and "
                  "(Local is null or Local <> :PAR3)",
                  {codigo, QStringLiteral("2"), QStringLiteral("*")});
  else
    // Item keys are the database's own integers.
    TDM1::Reopen(itens,
                  "Select * from VendaDados where codigovenda =:PAR1 and CodigoItem in (" +
                      (escolhidos.isEmpty() ? QStringLiteral("0") : escolhidos.join(',')) + ")",
                  {codigo});
  if (itens.IsEmpty()) return;
  TFrmImp3 form(dm, SenhaChamada());
  form.Impressora = MemoPrinter2 ? MemoPrinter2->toPlainText().trimmed() : QString();
  form.ImprimirRlVenda();
}

void TFrmMenu::Print2Click() { ImprimirFicha(int(TFicha::Producao1), Comando2->toPlainText()); }
void TFrmMenu::Print3Click() { ImprimirFicha(int(TFicha::Producao2), Comando3->toPlainText()); }
void TFrmMenu::Print4Click() { ImprimirFicha(int(TFicha::Producao3), Comando4->toPlainText()); }

void TFrmMenu::PrintReservaClick() {
  try {
    ImprimirFicha(int(TFicha::Reserva), Comando->text());
  } catch (const std::exception &) {
    ShowError(ImpressoraComProblema);
  }
}

// ---------------- delivery note ----------------

void TFrmMenu::ImprimirEntrega(const QString &porta, const QString &faixa) {
  TDM1 &dm = DM();
  const TLayout l(dm);
  QString recebido, troco;
  ValoresDoPagamento(false, recebido, troco);
  TADOQuery &itens = dm.VendaDados;
  if (itens.Active()) itens.First();
  TImpressaoRaw p(porta);
  p.Abrir();
  for (int n : {1, 2, 3})
    if (!l[n].isEmpty()) p.Linha(l[n]);
  p.Linha(l[6]);
  if (FlagExists("Negrito.qvx")) {
    p.Bytes(CodigosRaw::LigaExpandido + CodigosRaw::LigaNegrito + CodigosRaw::LigaGrande);
    p.Texto(l[4] + SenhaChamada());
    p.Bytes(CodigosRaw::DesligaNegrito + CodigosRaw::FimDeLinha + CodigosRaw::DesligaGrande +
            CodigosRaw::DesligaExpandido + CodigosRaw::FimDeLinha);
    p.FimLinha();
  } else {
    p.Linha(l[4] + SenhaChamada());
  }
  p.Linha("      **** E N T R E G A ****");
  p.Linha(faixa);
  p.Linha("Dados do cliente:");
  p.Linha("Nome: " + CampoVenda(dm, "Cliente"));
  p.Linha("Endereco: " + CampoVenda(dm, "Endereco"));
  p.Linha("Bairro: " + CampoVenda(dm, "Bairro"));
  p.Linha("Fone: " + CampoVenda(dm, "FoneCliente"));
  p.Linha("Celular: " + CampoVenda(dm, "Celular"));
  p.Linha("Cidade: " + CampoVenda(dm, "Cidade"));
  p.Linha("Referencia: " + CampoVenda(dm, "PontoRef"));
  p.Linha("Obs.: " + CampoVenda(dm, "Observacao"));
  p.Linha(Separador);
  p.Linha(l[5] + Label7->text());
  p.Linha(l[6]);
  p.Linha(l[7] + DataHoraRaw());
  p.Linha(l[8]);
  p.Linha("Qtd X Unt. Total Descricao");
  p.Linha(l[9]);
  if (itens.Active())
    for (itens.First(); !itens.Eof(); itens.Next()) LinhaItemReceita(p, ItemAtual(itens), "**");
  p.Linha(l[10]);
  p.Linha(l[11] + Dinheiro(MoedaVenda(dm, "TotalGeral")));
  p.Linha(l[12] + recebido);
  p.Linha(l[13] + troco);
  for (int n : {14, 16, 17})
    if (!l[n].isEmpty()) p.Linha(l[n]);
  p.Linha("Comanda: " + CampoVenda(dm, "Codigo"));
  p.Brancas(4);
  p.Bytes(CodigosRaw::Corte2);
  p.FimLinha();
  p.Cortar();
  p.Fechar();
}

void TFrmMenu::PrintDeliveryClick() {
  try {
    ImprimirEntrega(Comando->text(), "------------CONFERENCIA----------------");
  } catch (const std::exception &) {
    ShowError(ImpressoraComProblema);
  }
  if (CH1 && CH1->isChecked()) {
    try {
      ImprimirEntrega(Comando6->toPlainText(), "------------ENTREGADOR----------------");
    } catch (const std::exception &) {
      ShowError(ImpressoraComProblema);
    }
  }
}

// ---------------- printer options ----------------

void TFrmMenu::CriarBotoesImpressao() {
  auto *grupo = new QGroupBox("Impressora", PaginaOpcoes);
  grupo->setObjectName("GrupoImpressora");
  auto *lg = new QVBoxLayout(grupo);
  struct Botao {
    QPushButton **botao;
    const char *nome, *titulo;
    void (TFrmMenu::*click)();
  };
  const Botao botoes[] = {
      {&SpeedButton8, "SpeedButton8", "Configurar Local impr.", &TFrmMenu::SpeedButton8Click},
      {&SpeedCorte, "SpeedCorte", "Criar Corte.qvx", &TFrmMenu::SpeedCorteClick},
      {&SpeedNegrito, "SpeedNegrito", "Criar Negrito.qvx", &TFrmMenu::SpeedNegritoClick},
      {&SpeedImpresso, "SpeedImpresso", "Imprimir entrega", &TFrmMenu::SpeedImpressoClick},
      {&SpeedButton5, "SpeedButton5", "Imprimir Comanda", &TFrmMenu::SpeedButton5Click},
      {&SpeedTroca, "SpeedTroca", "Imprimir TROCA", &TFrmMenu::SpeedTrocaClick},
  };
  for (const Botao &b : botoes) {
    *b.botao = BotaoDeOpcoes(grupo, b.nome, b.titulo, b.click);
    lg->addWidget(*b.botao);
  }
  SpeedButton8->setToolTip(QStringLiteral("CONFIGURAR PORTA DE IMPRESSÃO (Temporário)"));
  lg->addStretch();
  if (auto *grade = qobject_cast<QGridLayout *>(PaginaOpcoes->layout())) grade->addWidget(grupo, 0, 2, 10, 1);
}

void TFrmMenu::SpeedImpressoClick() {
  CH1->setChecked(!CH1->isChecked());
  CheckBox7->setChecked(CH1->isChecked());
}

void TFrmMenu::SpeedCheckClick() { CH1->setChecked(!CH1->isChecked()); }

void TFrmMenu::SpeedCorteClick() {
  try {
    CreateFlag("Corte.qvx", "Sim\r\n");
    ShowMessage("Arquivo criado com sucesso");
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmMenu::SpeedNegritoClick() {
  try {
    CreateFlag("Negrito.qvx", "Sim\r\n");
    ShowMessage("Arquivo criado com sucesso");
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmMenu::SpeedButton8Click() {
  const QString porta = InputBox("Porta de Impressora", "Digite a porta para novas tentativas de impressão", "");
  if (porta.trimmed().isEmpty()) return;
  try {
    // Only the port forms the device layer opens are kept: no path that would be written or emptied.
    SalvarPortaImpressora(porta);
    Comando->setText(porta.trimmed());
    ShowMessage("Comando alterado com sucesso");
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}


namespace {

// What the payment writes in the sale's note when an NFC-e is wanted: " SENHA ATEND.: n ** Troco: x".
struct TNotaDoPagamento {
  QString Senha, Troco;  // empty: not in the note
};

TNotaDoPagamento NotaDoPagamento(const QString &observacao) {
  static const QRegularExpression nota(QStringLiteral("SENHA ATEND\\.: (.*?) \\*\\*(?: Troco: (\\S+))?"));
  const QRegularExpressionMatch m = nota.match(observacao);
  return {m.captured(1).trimmed(), m.captured(2)};
}

QString Valor(const Currency &v) {
  return QString::fromStdString(v.FormatBR(2, false));
}

// The amount received and the change of the current sale as its payment left them, in the payment screen's
// form. Its note keeps the change when an NFC-e was wanted (" ** Troco: 31,00"); the amount is then the total
// plus the change. Without it, payments with no cash row are what was received, untouched by the change. A
// cash row gave the change back out of itself, and a sale never paid received nothing: not known.
TFrmMenu::TRecebimento RecebimentoDaVenda(TDM1 &dm) {
  TFrmMenu::TRecebimento r;
  // The payment writes its mark; a pre-sale the push marked was received by nobody.
  if (!PagamentoGravado(CampoVenda(dm, "Status"), CampoVenda(dm, "Transmitido"))) return r;
  const Currency total = MoedaVenda(dm, "TotalGeral");
  Currency troco, recebido;
  const QString daNotaTexto = NotaDoPagamento(CampoVenda(dm, "Observacao")).Troco;
  if (!daNotaTexto.isEmpty()) {
    const std::optional<Currency> daNota = Currency::ParseBR(daNotaTexto.toStdString());
    if (!daNota) return r;
    troco = *daNota;
    recebido = total + troco;
  } else {
    TADOQuery &pg = dm.TabPagamentos;
    bool algum = false;
    for (pg.First(); !pg.Eof(); pg.Next()) {
      const Currency v = pg.FieldByName("Valor").AsCurrency();
      if (v <= Currency()) continue;
      if (pg.FieldByName("FormaPGTO").AsString().startsWith("Dinheiro", Qt::CaseInsensitive)) return r;
      recebido += v;
      algum = true;
    }
    if (!algum) return r;
    troco = recebido - total;
  }
  if (troco < Currency()) return r;  // short of the total: not a change
  r.Conhecido = true;
  r.Recebido = Valor(recebido);
  r.Troco = Valor(troco);
  return r;
}

}  // namespace

void TFrmMenu::SpeedButton5Click() {
  try {
    if (!CaixaAberto()) return;
    TDM1 &dm = DM();
    int emCurso = 0;
    {
      // The list is loaded into the shared sale dataset; the sale on screen is current again afterwards.
      TVendaEmCurso venda(*this);
      emCurso = venda.Codigo();
      // A sale never saved has no status: there is nothing of it to reprint.
      TDM1::Reopen(dm.Venda, "Select * from Venda where Data >= :PAR1 and Status <> :PAR2 and Status <> ''",
                   {QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0)), QStringLiteral("Efetuada")});
      if (dm.Venda.IsEmpty()) {
        ShowMessage("Nenhuma comanda para imprimir");
      } else {
        TFrmSelecionaVenda picker(dm.Venda, this);
        // Esc on the picker gives the reprint up.
        if (ExecModal(picker) == QDialog::Accepted &&
            (!ChImpSempre->isChecked() || Ask("Deseja imprimir a 1ª ficha?", DialogFlags::OkCancel,
                                              DialogFlags::IconQuestion) == DialogResult::Ok)) {
          // Its own payments, as its items follow its row.
          dm.AbrirPagamentosDaVenda(dm.Venda.FieldByName("Codigo").AsInteger());
          // The receipt names the call number and the operator the sale keeps, where it keeps them, not the
          // screen's: the number drawn at its payment is in its note (" SENHA ATEND.: n ** Troco: …"), which
          // only a sale paid with an NFC-e wanted has; without it the number is left out.
          const QString atendente = CampoVenda(dm, "QuemAtende");
          // Its own amount received and change, never those the payment screen shows of another sale.
          const TRecebimento recebimento = RecebimentoDaVenda(dm);
          ImprimirRecibo(NotaDoPagamento(CampoVenda(dm, "Observacao")).Senha,
                         atendente.isEmpty() ? Label7->text() : atendente, &recebimento);
        }
      }
    }
    if (PageControl2) PageControl2->setCurrentIndex(0);  // the sale page
    if (emCurso == 0) AbrirNovaVenda();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmMenu::SpeedTrocaClick() {
  try {
    if (!CaixaAberto()) return;
    TDM1 &dm = DM();
    const QString comanda = InputBox("Comanda", "Digite a comanda para impressão", "");
    int emCurso = 0;
    {
      // The note's sale is loaded into the shared sale dataset; the sale on screen is current again afterwards,
      // and a new sale would otherwise delete its items (it may be the very comanda printed).
      TVendaEmCurso venda(*this);
      emCurso = venda.Codigo();
      // The typed number is matched literally.
      TDM1::Reopen(dm.Venda, "Select * from Venda where cast(Codigo as varchar(20)) like :PAR1" + LikeEscapeClause(),
                   {EscapeLike(comanda.trimmed())});
      if (!dm.Venda.IsEmpty()) {
        dm.AbrirItensDaVenda(dm.Venda.FieldByName("Codigo").AsInteger());
        TFrmImp2 form(dm);
        form.PreviewRL2();
      } else {
        ShowMessage("Comanda não encontrada");
      }
    }
    if (PageControl2) PageControl2->setCurrentIndex(0);  // the sale page
    if (emCurso == 0) AbrirNovaVenda();
  } catch (const std::exception &e) {
    ShowError(QString::fromUtf8(e.what()));
  }
}

void TFrmMenu::SpeedExtratoClick() {
  try {
    TDM1 &dm = DM();
    const TLayout l(dm);
    TADOQuery &itens = dm.VendaDados;
    TImpressaoRaw p(Comando->text());
    p.Abrir();
    p.Linha("   E X T R A T O - SIMPLES CONFERENCIA");
    p.Linha();
    p.Linha("Mesa: " + CampoVenda(dm, "Mesa"));
    p.Linha(l[5] + Label7->text());
    p.Linha(l[6]);
    p.Linha(l[7] + DataHoraRaw());
    p.Linha(l[8]);
    p.Linha("Descricao          Quant   Unit.   Total");
    p.Linha(l[9]);
    if (itens.Active())
      for (itens.First(); !itens.Eof(); itens.Next()) {
        const TItem i = ItemAtual(itens);
        p.Linha(i.Descricao + " " + i.ClassFiscal);
        p.Linha(QString(19, ' ') + NumeroSimples(i.Quant) + QString(8, ' ') + Dinheiro(i.ValorUnit) + "  " +
                Dinheiro(i.ValorTotal));
      }
    p.Linha(l[10]);
    p.Linha(l[11] + Dinheiro(MoedaVenda(dm, "TotalGeral")));
    p.Linha(l[14]);
    p.Linha(l[16]);
    p.Linha(l[17]);
    p.Linha("Comanda: " + CampoVenda(dm, "Codigo"));
    p.Linha();
    p.Bytes(CodigosRaw::Corte2);
    p.FimLinha();
    p.Brancas(2);
    p.Fechar();
  } catch (const std::exception &) {
    ShowError(ImpressoraComProblema);
  }
}

// F12 approved: the drawer page on the Windows printer named in MemoPrinter2 when MemoPrinter holds one.
void TFrmMenu::ImprimirGaveta() {
  QString impressora;
  if (!MemoPrinter->toPlainText().trimmed().isEmpty()) impressora = MemoPrinter2->toPlainText().trimmed();
  TFrmImp::RLGaveta(impressora);
}
