// The discount window: percentage or amount with a reason, checked against the operator's limit, and its audit lines.
#include "payment/frm_desconto.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string_view>

#include "app/frm_menu.h"
#include "data/dm1.h"
#include "platform/exception.h"
#include "platform/gui/dialog_service.h"
#include "platform/money_text.h"
#include "platform/text_format.h"

TFrmDesconto *FrmDesconto = nullptr;

namespace {
QString Q(const std::string &s) { return QString::fromStdString(s); }
std::optional<Currency> Ler(const QString &texto) { return Currency::ParseBR(texto.trimmed().toStdString()); }
// The permitted amount as money: the largest discount, to the cent, that OKBtnClick's checks let through.
QString DinheiroPermitido(const Currency &limite) {
  return Q(FormatMoney(limite.Round(2, RoundingMode::Truncate)));
}
}  // namespace

TFrmDesconto::TFrmDesconto(TFrmMenu &menu, QWidget *parent) : QDialog(parent), menu_(menu) {
  setObjectName("FrmDesconto");
  setWindowTitle("Desconto");
  auto *layout = new QVBoxLayout(this);
  auto *form = new QFormLayout;
  DBEdit1 = new QLineEdit("0", this);
  DBEdit1->setObjectName("DBEdit1");
  DBEdit2 = new QLineEdit("0,00", this);
  DBEdit2->setObjectName("DBEdit2");
  ComboMotivo = new QComboBox(this);
  ComboMotivo->setObjectName("ComboMotivo");
  ComboMotivo->setEditable(true);
  ComboMotivo->addItems({"DESCONTO CONCEDIDO A CLIENTE", "DESCONTO POR PROMOÇÃO", "DESCONTO PARA FUNCIONÁRIO",
                         "DESCONTO PARA COLABORADOR", "DESCONTO PARA PARCEIRO"});
  form->addRow("Desconto em %", DBEdit1);
  form->addRow("Desconto em R$", DBEdit2);
  form->addRow("Motivo", ComboMotivo);
  layout->addLayout(form);
  layout->addLayout(CriarTeclado());
  auto label = [&](const char *name, const QString &text) {
    auto *l = new QLabel(text, this);
    l->setObjectName(name);
    return l;
  };
  Label3 = label("Label3", "Desconto maior do que o permitido");
  Label3->setStyleSheet("color: red; font-weight: bold");
  Label3->hide();
  Label4 = label("Label4", "0");
  Label5 = label("Label5", "0");
  Label6 = label("Label6", "0");
  LbAdm = label("LbAdm", "0");
  LbAdm->hide();
  // The figures the limit is judged by, each under its caption.
  auto *limites = new QFormLayout;
  limites->addRow("Desconto dado (%):", Label4);
  limites->addRow("Desconto permitido (%):", Label5);
  limites->addRow("Desconto permitido (R$):", Label6);
  layout->addLayout(limites);
  layout->addWidget(Label3);
  OKBtn = new QPushButton("OK", this);
  OKBtn->setObjectName("OKBtn");
  CancelBtn = new QPushButton("Cancelar", this);
  CancelBtn->setObjectName("CancelBtn");
  OKBtn->setAutoDefault(false);
  CancelBtn->setAutoDefault(false);
  auto *botoes = new QHBoxLayout;
  botoes->addWidget(OKBtn);
  botoes->addWidget(CancelBtn);
  layout->addLayout(botoes);
  connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
  connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
  DBEdit1->installEventFilter(this);
  DBEdit2->installEventFilter(this);
}

QGridLayout *TFrmDesconto::CriarTeclado() {
  struct Tecla {
    const char *nome, *texto;
    int linha, coluna;
  };
  const Tecla teclas[] = {
      {"Tecla7", "7", 0, 0}, {"Tecla8", "8", 0, 1},       {"Tecla9", "9", 0, 2},
      {"Tecla4", "4", 1, 0}, {"Tecla5", "5", 1, 1},       {"Tecla6", "6", 1, 2},
      {"Tecla1", "1", 2, 0}, {"Tecla2", "2", 2, 1},       {"Tecla3", "3", 2, 2},
      {"Tecla0", "0", 3, 0}, {"TeclaVirgula", ",", 3, 1}, {"TeclaApagar", "Apagar", 3, 2},
  };
  auto *teclado = new QGridLayout;
  for (const Tecla &t : teclas) {
    auto *botao = new QPushButton(QString::fromUtf8(t.texto), this);
    botao->setObjectName(t.nome);
    // A key keeps the focus in the box being typed: leaving a box has effects of its own.
    botao->setFocusPolicy(Qt::NoFocus);
    botao->setAutoDefault(false);
    botao->setMinimumSize(56, 40);
    teclado->addWidget(botao, t.linha, t.coluna);
    const QString texto = QString::fromUtf8(t.texto);
    const bool apagar = std::string_view(t.nome) == "TeclaApagar";
    connect(botao, &QPushButton::clicked, this, [this, texto, apagar] {
      QLineEdit *caixa = caixaDoTeclado_ ? caixaDoTeclado_ : DBEdit1;
      if (!caixa->hasFocus()) caixa->setFocus();
      if (apagar)
        caixa->backspace();
      else
        caixa->insert(texto);
    });
  }
  return teclado;
}

void TFrmDesconto::showEvent(QShowEvent *event) {
  QDialog::showEvent(event);
  FormShow();
}

void TFrmDesconto::FormShow() {
  TDM1 &dm = menu_.DM();
  // Read at each showing, so a limit changed by the back office counts at once.
  TADOQuery usuario(&dm.Database);
  TDM1::Reopen(usuario, "Select DescontoPermitido from Cad_usu where Usuario =:PAR1", {menu_.Operador()});
  permitidoPct_ = usuario.IsEmpty() ? Currency() : usuario.FieldByName("DescontoPermitido").AsCurrency();
  Currency total = dm.Venda.FieldByName("TotalGeral").AsCurrency();
  permitidoValor_ = total.Mul(permitidoPct_).Div(Currency::FromInt(100));
  Label5->setText(Q(FloatToStrBR(permitidoPct_.ToDouble())));
  Label6->setText(DinheiroPermitido(permitidoValor_));
  Label4->setText("0");
  DBEdit1->setText(Q(FloatToStrBR(dm.Venda.FieldByName("DescontoCento").AsFloat())));
  DBEdit2->setText(Q(dm.Venda.FieldByName("DescontoReal").AsCurrency().FormatBR(2, false)));
  // The window is used again and again: each opening starts in its first field, not where the last ended,
  // once the showing and the activation are done with the focus.
  auto primeiroCampo = [this] {
    DBEdit1->setFocus();
    DBEdit1->selectAll();
  };
  primeiroCampo();
  QMetaObject::invokeMethod(this, primeiroCampo, Qt::QueuedConnection);
}

void TFrmDesconto::LiberarAdministrador() {
  LbAdm->setText("1");
  permitidoPct_ = Currency::FromInt(100);
  permitidoValor_ = menu_.DM().Venda.FieldByName("TotalGeral").AsCurrency();
  Label5->setText("100");
  Label6->setText(DinheiroPermitido(permitidoValor_));
}

bool TFrmDesconto::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->text() == ".") {
      static_cast<QLineEdit *>(watched)->insert(",");
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (watched == DBEdit2) OKBtn->setFocus();
      OKBtnClick();
      return true;
    }
  }
  if (event->type() == QEvent::FocusIn) caixaDoTeclado_ = static_cast<QLineEdit *>(watched);
  if (event->type() == QEvent::FocusOut) {
    if (watched == DBEdit1) DBEdit1Exit();
    if (watched == DBEdit2) DBEdit2Exit();
  }
  return QDialog::eventFilter(watched, event);
}

void TFrmDesconto::keyPressEvent(QKeyEvent *event) {
  if (event->key() == Qt::Key_Escape) {
    CancelBtnClick();
    return;
  }
  QDialog::keyPressEvent(event);
}

void TFrmDesconto::DBEdit1Exit() { Label4->setText(DBEdit1->text()); }

void TFrmDesconto::DBEdit2Exit() {
  Currency total = menu_.DM().Venda.FieldByName("TotalGeral").AsCurrency();
  auto valor = Ler(DBEdit2->text());
  if (!valor || total.IsZero()) return;
  try {
    Label4->setText(Q(valor->Mul(Currency::FromInt(100)).Div(total).FormatBR(2, true)));
  } catch (const EForaDoLimite &) {
    // An amount money cannot hold as a percentage: OK refuses it and says so.
  }
}

void TFrmDesconto::Aviso() { Label3->show(); }

void TFrmDesconto::OKBtnClick() {
  if (ComboMotivo->currentText().trimmed().isEmpty()) {
    ShowError("Você deve informar um motivo para o desconto");
    return;
  }
  TDM1 &dm = menu_.DM();
  TADOQuery &venda = dm.Venda;
  const bool adm = LbAdm->text() == "1";
  try {
    if (DBEdit2->text().trimmed().isEmpty()) DBEdit2->setText("0,00");
    if (DBEdit1->text().trimmed().isEmpty()) DBEdit1->setText("0");
    auto valor = Ler(DBEdit2->text());
    auto porcento = Ler(DBEdit1->text());
    const Currency total = venda.FieldByName("TotalGeral").AsCurrency();
    if (total.IsZero() || !valor) throw Exception("sem desconto");
    // The typed amount is stored only once the whole discount is accepted.
    const Currency real = *valor;
    const Currency pctValor = real.Mul(Currency::FromInt(100)).Div(total);
    Label4->setText(Q(pctValor.FormatBR(2, true)));
    if (!adm && pctValor > permitidoPct_) return Aviso();
    Label3->hide();
    if (!porcento) throw Exception("percentual inválido");
    const Currency doPorcento = total.Mul(*porcento).Div(Currency::FromInt(100));
    // The amount and the percentage together are what the limit allows.
    if (!adm && pctValor + *porcento > permitidoPct_) return Aviso();
    if (valor && *valor + doPorcento > permitidoValor_) return Aviso();
    const Currency novo = (real + doPorcento).Round(2, RoundingMode::RoundHalfUp);
    // Only over the sale still open, with no NFC-e number nor document and in no other till's hands: the sale
    // screen says why otherwise and shows the sale as it stands.
    const int codigo = venda.FieldByName("Codigo").AsInteger();
    Label3->hide();
    if (!menu_.PodeAlterarVenda(codigo, "seu total não pode ser alterado") || !menu_.GravarNaVenda(codigo, [&] {
          venda.Edit();
          venda.FieldByName("DescontoReal").SetAsCurrency(novo);
          venda.FieldByName("DescontoCento").SetAsCurrency(Currency());
          venda.Post();
        })) {
      DBEdit1->setText("0");
      reject();
      return;
    }
    DBEdit1->setText("0");
    if (menu_.Desc) menu_.Desc->setText(Q(novo.FormatBR(2, true)));
    menu_.CalcularClick();
    const QString linha = "O usuário " + menu_.Operador() + " concedeu um desconto de: \"" +
                          Q(novo.FormatBR(2, true)) + "\" na comanda: " + venda.FieldByName("Codigo").AsString() +
                          " totalizando com o desconto: " +
                          Q(venda.FieldByName("TotalGeral").AsCurrency().FormatBR(2, true)) +
                          " Motivo: " + ComboMotivo->currentText();
    menu_.GravarMovimento(linha);
    menu_.GravarHistorico(linha);
  } catch (const EForaDoLimite &e) {
    // A figure money cannot hold is refused as typed, with nothing written: the window stays to type it again.
    if (venda.State() != TDataSetState::dsBrowse) venda.Cancel();
    ShowError(QString::fromUtf8(e.what()));
    return;
  } catch (const std::exception &) {
    // A failure here gives no discount; the window just closes.
    if (venda.State() != TDataSetState::dsBrowse) venda.Cancel();
  }
  Label3->hide();
  accept();
}

void TFrmDesconto::CancelBtnClick() {
  DBEdit1->setText("0");
  DBEdit2->setText("0");
  Label3->hide();
  TADOQuery &venda = menu_.DM().Venda;
  if (venda.Active() && venda.State() != TDataSetState::dsBrowse) venda.Cancel();
  reject();
}

void TFrmDesconto::closeEvent(QCloseEvent *event) {
  if (Label3->isVisible()) {
    event->ignore();
    return;
  }
  LbAdm->setText("0");
  QDialog::closeEvent(event);
}
