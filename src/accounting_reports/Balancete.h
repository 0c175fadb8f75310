#pragma once

// The trial-balance work tables, refilled from the chart of accounts right
// before each use: RBalancete (one row per account, for one month or a
// period of months) and RPcontas (the statement of one month with its result:
// revenue, expense and, when asked, cash and bank accounts).
//
// Each fill runs in one transaction on the caller's connection and throws
// db::DbError when the database refuses: the table is then as it was.

#include "platform/db/Money.h"
#include "platform/report/Data.h"

#include <QString>

namespace db {
class Connection;
}

namespace balancete {

// The three fills of RBalancete differ only in what they round to cents
// (half up, exactly): the trial-balance window rounds every monthly value
// and leaves period sums as stored; the statement text rounds the month's
// debits, credits and budget; the statement printed with receipts rounds
// nothing.
enum class Arredondamento { Balancete, Demonstrativo, Boleto };

// Fills RBalancete for the months mesInicial..mesFinal (equal for one month)
// of the chart's year, the budget of `ano`. With `periodo` the debits,
// credits and budget are the plain sums of the stored months even when the
// period is a single month. Answers the rows written; 0 when the chart has
// no account (the table is left empty). A start month below 1 leaves the
// table untouched and answers -1.
int Preenche_RBalancete(db::Connection &c, int mesInicial, int mesFinal, int ano,
                        Arredondamento arredondamento, bool periodo = false);

// Fills RPcontas for one month: revenue accounts (closing balance as a
// positive amount, credits minus debits), then expense accounts (debits minus
// credits), then, with incluiSaldo, the cash and bank accounts with their
// balance before the month. Synthetic rows carry no movement or budget.
// Answers the rows written.
int Preenche_RPcontas(db::Connection &c, int mes, int ano, bool incluiSaldo);

// The month's result of RPcontas: total revenue minus total expense of
// RPcontas, each total rounded to cents; an empty total counts as zero.
Money Resultado_RPcontas(db::Connection &c);

// The fields of the trial-balance templates: Codigo .. satual (the trial
// balance), then spct and spo (the statements of accounts).
const QList<report::Field> &Campos(bool completos);

// The shared fill of the statement text: one month given as texts ("4",
// "2008"), on its own connection to the active condominium. Does nothing for
// a month below 1; a database refusal is thrown to the caller.
void Gera_Balancete(const QString &mes, const QString &ano);

} // namespace balancete
