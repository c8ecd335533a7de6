// The audit lines of the sale screen's actions, as written to HistoricoSistema and TabMovimento.
#pragma once

#include <QString>

class Currency;
class TADOQuery;

// HistoricoSistema lines ("O USUÁRIO: " + who + what).
QString HistLogin(const QString &vendedor);
QString HistCaixaInconsistente(const QString &operador);
QString HistCaixaJaAberto(const QString &operador, const QString &usuarioCaixa, const QString &dataCaixa);
QString HistSalvouVendaNum(const QString &operador, const QString &numVenda);
QString HistSalvouVenda(const QString &operador);
// TabMovimento lines ("O usuário " + who + what).
QString MovLimpouItens(const QString &operador, const QString &numVenda);
QString MovExcluiuComanda(const QString &operador, const QString &numVenda, const Currency &total);

// Inserts one line into a HistoricoSistema dataset (Data, Historico) and posts it.
void InserirHistorico(TADOQuery &historico, const QString &linha);
// Inserts one line into a TabMovimento dataset (data, movimento, and usuario when given) and posts it.
void InserirMovimento(TADOQuery &movimento, const QString &linha, const QString &usuario = {});
