#pragma once

// The balance update of the chart of accounts from one year's journal, for
// one base month M of that year:
//   1. the debits, credits and closing balances of months M..12 are zeroed;
//   2. each analytic account gets the debits and credits of month M summed
//      from the journal (every amount rounded to cents, then the sum);
//   3. each group "NN." gets the sums of its accounts "NN.___" for month M;
//   4. every row's closing balance is carried from month M-1 (sf00 for
//      January) to December: previous + debits - credits.
// The months after M end with no debits or credits and M's balance.
//
// The checks come first (a month 1..12, a year the installation allows, its
// journal table present), and the whole update is one transaction: it lands
// whole or leaves every figure as it was.

#include "platform/db/Database.h"

#include <functional>

namespace contab {

// What the window shows while the update runs: the step (1..4) and how far it is.
using ProgressoAtualizacao = std::function<void(int passo, int atual, int total)>;

// Runs the update; a refused month or year, or a database error, throws
// db::DbError with the Portuguese reason and nothing is changed.
void atualizaSaldos(db::Connection &c, int ano, int mes,
                    const ProgressoAtualizacao &progresso = {});

} // namespace contab
