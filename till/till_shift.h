// The till shift ("caixa"): the AberturaCaixa row, the open-shift lookup and test, amounts and the date in words.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "platform/currency.h"

class QDateTime;
class Report;
class TADOQuery;
class TDM1;

// The month's name, from a date, a text holding a whole number or a number (rounded,
// a half to the even neighbour); empty for anything that is not 1 to 12.
QString NomeDoMes(const QVariant &mes);
// "5 de Março de 2026".
QString DataPorExtenso(const QDate &data);
// A login as it stands in the name of a file beside the program: every character a file name cannot hold
// (path separators, ":*?"<>|", control characters) becomes "_", and a login of dots only becomes "_", so no
// login can name a file outside the folder. Every name built from a login goes through it.
QString LoginEmNomeDeArquivo(const QString &login);
// The per-day marker files of an operator: the date in words, the login and "fe.txt" / "ab.txt".
QString MarcadorFechamentoDoDia(const QDate &data, const QString &login);
QString MarcadorAberturaDoDia(const QDate &data, const QString &login);
// The closing report's PDF in the folder "Fechamentos": "Fechamento" + the day (dd) + "(" + login + ").pdf".
QString ArquivoFechamentoPdf(const QDate &data, const QString &login);

// Money with two decimals and thousands grouped ("1.234,50").
QString FormatarValor(const Currency &valor);
// An amount typed as the proposal shows it ("1.234,50", "1234,5"); nullopt when not a number.
std::optional<Currency> LerValor(const QString &texto);

// The open-shift lookup: the "Aberto" rows, of `operador` only unless the single-till
// option is on. Leaves TabAberturaCaixa on the first row found.
void AbrirCaixaAberto(TDM1 &dm, const QString &operador, bool caixaUnico);
// True when the current shift row's Status is exactly "Aberto".
bool CaixaEstaAberto(TADOQuery &caixa);
// The shift-open test of the sale actions: false, after "Caixa não aberto", when the shift is not open.
bool TestarCaixaAberto(TDM1 &dm);

// The initial balance an opening proposes, after the lookup: 0 when it found a row; else
// the SaldoFinal of the user's latest opening (TabAberturaCaixa is then left on that row).
Currency SaldoProposto(TDM1 &dm, const QString &usuarioAtual);

// The opening printout RLReport1: 74 × 400 mm, one band with the title (RLLabel20), date,
// user, initial balance (RLLabel16) and branch.
std::unique_ptr<Report> CriarRelatorioAbertura();
// Fills the printout's texts for one print.
void PreencherRelatorioAbertura(Report &report, const QDateTime &momento, const QString &usuario,
                                const QString &valor, const QString &filial,
                                const QString &titulo = QStringLiteral("Abertura de caixa"));
