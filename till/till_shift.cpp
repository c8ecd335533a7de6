// The till shift's lookup, test, proposal, printout and date in words.
#include "till/till_shift.h"

#include <QDateTime>
#include <cmath>

#include "data/dm1.h"
#include "platform/db/dataset.h"
#include "platform/gui/dialog_service.h"
#include "platform/report/report.h"
#include "platform/report/report_controls.h"

// The variant's stored type picks the conversion, and whatever can't be read ends as 0, which the
// final range test turns into an empty text. An invalid date also gets there, since its month() is
// 0. DataPorExtenso passes a plain int, which takes the default branch.
QString NomeDoMes(const QVariant &mes) {
  static const char *const nomes[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                                      "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};
  int numero = 0;
  switch (mes.typeId()) {
    case QMetaType::QDate: numero = mes.toDate().month(); break;
    case QMetaType::QDateTime: numero = mes.toDateTime().date().month(); break;
    case QMetaType::QString: {
      bool ok = false;
      // The whole trimmed text must be an integer: " 03 " gives 3, while "3,5" fails and gives 0.
      numero = mes.toString().trimmed().toInt(&ok);
      if (!ok) numero = 0;
      break;
    }
    default: {
      bool ok = false;
      double valor = mes.toDouble(&ok);
      // The finite and size tests come before the cast because converting a double outside int's
      // range is undefined. In the default rounding mode 2.5 gives 2 and 3.5 gives 4, while 0.5
      // gives 0 and so no name.
      numero = ok && std::isfinite(valor) && std::fabs(valor) < 1e9 ? static_cast<int>(std::nearbyint(valor)) : 0;
      break;
    }
  }
  return numero >= 1 && numero <= 12 ? QString::fromUtf8(nomes[numero - 1]) : QString();
}

QString DataPorExtenso(const QDate &data) {
  return QString::number(data.day()) + " de " + NomeDoMes(data.month()) + " de " + QString::number(data.year());
}

QString LoginEmNomeDeArquivo(const QString &login) {
  static const QString proibidos = QStringLiteral("/\\:*?\"<>|");
  QString nome;
  nome.reserve(login.size());
  // Replacement is one for one, so the length is kept: "ana/1" becomes "ana_1".
  for (QChar c : login) nome += c.unicode() < 32 || c.unicode() == 127 || proibidos.contains(c) ? QChar('_') : c;
  // Starts false for an empty login, which therefore comes back empty rather than as "_".
  bool soPontos = !nome.isEmpty();
  for (QChar c : nome) soPontos = soPontos && c == '.';
  return soPontos ? QStringLiteral("_") : nome;
}

// For 5 March 2026 and login "ana" this gives "5 de Março de 2026anafe.txt"; the day has no
// leading zero.
QString MarcadorFechamentoDoDia(const QDate &data, const QString &login) {
  return DataPorExtenso(data) + LoginEmNomeDeArquivo(login) + "fe.txt";
}
QString MarcadorAberturaDoDia(const QDate &data, const QString &login) {
  return DataPorExtenso(data) + LoginEmNomeDeArquivo(login) + "ab.txt";
}

// Only the day enters the name, so the 5th of any month gives "Fechamento05(ana).pdf" for "ana".
QString ArquivoFechamentoPdf(const QDate &data, const QString &login) {
  return "Fechamento" + data.toString("dd") + "(" + LoginEmNomeDeArquivo(login) + ").pdf";
}

QString FormatarValor(const Currency &valor) { return QString::fromStdString(valor.FormatBR(2, true)); }

std::optional<Currency> LerValor(const QString &texto) { return Currency::ParseBR(texto.trimmed().toStdString()); }

void AbrirCaixaAberto(TDM1 &dm, const QString &operador, bool caixaUnico) {
  // The single-till option counts every operator's rows; a blank operator would do the same, so it is never passed.
  if (caixaUnico)
    dm.AbrirCaixasAbertos();
  else
    dm.AbrirCaixasAbertos(operador.isEmpty() ? QStringLiteral(" ") : operador);
}

// The order matters: the field is read only once the dataset is known to be open and to hold a
// row.
bool CaixaEstaAberto(TADOQuery &caixa) {
  return caixa.Active() && !caixa.IsEmpty() && caixa.FieldByName("Status").AsString() == "Aberto";
}

// Runs no query itself; it judges the row TabAberturaCaixa stands on, so the answer is as fresh as
// the last lookup.
bool TestarCaixaAberto(TDM1 &dm) {
  if (CaixaEstaAberto(dm.TabAberturaCaixa)) return true;
  ShowMessage("Caixa não aberto");
  return false;
}

// Call it after AbrirCaixaAberto, whose result the first test reads. When that is empty the same
// dataset is reopened with the user's shifts of any status, so the lookup's rows are gone
// afterwards.
Currency SaldoProposto(TDM1 &dm, const QString &usuarioAtual) {
  TADOQuery &caixa = dm.TabAberturaCaixa;
  if (!caixa.IsEmpty()) return Currency();
  // The user's latest opening (by key) proposes the balance its closing left.
  TDM1::Reopen(caixa, "Select * from AberturaCaixa where usuario = :PAR1 order by ID", {usuarioAtual});
  if (caixa.IsEmpty()) return Currency();
  // The query sorts by ascending ID, so the last row is the newest opening.
  caixa.Last();
  // A shift with no closing balance recorded proposes zero.
  return caixa.FieldByName("SaldoFinal").IsNull() ? Currency() : caixa.FieldByName("SaldoFinal").AsCurrency();
}

std::unique_ptr<Report> CriarRelatorioAbertura() {
  auto report = std::make_unique<Report>(QStringLiteral("RLReport1"));
  report->PageWidthMm = 74;
  report->PageHeightMm = 400;
  report->MarginLeftMm = 1;
  report->MarginTopMm = 3;
  report->MarginRightMm = 1;
  report->MarginBottomMm = 0;
  report->Print.ShowPrintDialog = false;
  report->Print.ShowProgress = false;
  report->Print.JobTitle = QStringLiteral("Abertura de caixa");
  ReportBand &banda = report->AddBand(BandKind::Title, QStringLiteral("RLBand1"), 170);
  // The printable width: 74 mm of paper less the 1 mm margins on each side.
  const double largura = MmToUnits(72);
  // Adds one full-width label, 22 units high, and returns it so that a caller can change its
  // alignment or bounds.
  auto linha = [&](const QString &nome, const QString &texto, double topo, double pontos, bool negrito) {
    auto &label = banda.Add<ReportLabel>(nome);
    label.Text = texto;
    label.Font = ReportFont(QStringLiteral("Arial"), pontos, negrito);
    label.SetBounds(0, topo, largura, 22);
    return &label;
  };
  linha("RLLabel20", "Abertura de caixa", 4, 12, true)->Alignment = Qt::AlignHCenter | Qt::AlignTop;
  linha("RLLabel1", "Data:", 36, 9, true);
  // Left blank here; PreencherRelatorioAbertura finds the label by this name, so both places must
  // change together.
  linha("RLLabelData", "", 56, 9, false);
  linha("RLLabel3", "Atendente:", 80, 9, true);
  linha("RLLabelUsuario", "", 100, 9, false);
  // Cut to half the width because the amount shares this row, right-aligned in the other half.
  linha("RLLabel5", "Saldo inicial:", 124, 9, true)->SetBounds(0, 124, largura / 2, 22);
  auto *valor = linha("RLLabel16", "0,00", 124, 10, true);
  valor->SetBounds(largura / 2, 124, largura / 2, 22);
  valor->Alignment = Qt::AlignRight | Qt::AlignTop;
  // The last row ends at 148 + 22 = 170, exactly the band's height; another row needs a taller
  // band.
  linha("RLLabelFilial", "", 148, 9, false);
  return report;
}

void PreencherRelatorioAbertura(Report &report, const QDateTime &momento, const QString &usuario, const QString &valor,
                                const QString &filial, const QString &titulo) {
  ReportBand *banda = report.FindBand(QStringLiteral("RLBand1"));
  if (!banda) return;
  auto texto = [&](const char *nome, const QString &t) {
    // A label that isn't found is skipped silently, so a mistyped name shows only as a text
    // missing from the printout.
    if (auto *label = banda->Find<ReportLabel>(QString::fromLatin1(nome))) label->Text = t;
  };
  texto("RLLabel20", titulo);
  texto("RLLabelData", momento.toString("dd/MM/yyyy HH:mm:ss"));
  texto("RLLabelUsuario", usuario);
  texto("RLLabel16", valor);
  texto("RLLabelFilial", filial);
}
