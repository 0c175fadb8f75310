#pragma once

// The ledger: for every analytic account moved in a period of one year, an
// opening row ("Saldo Anterior", the account's closing balance of the month
// before the period in Plano) and then each journal entry touching it, with
// its counterpart and the running balance, written to the work table
// MovRazao in ledger order (account, date, debits before credits).

#include "platform/db/Database.h"

#include <QString>

namespace contab {

struct PedidoRazao
{
    int ano = 0;
    int mesInicial = 0;
    int mesFinal = 0; // 0: the start month alone
    // Both filled ("NN.NNN" as shown, prompts included): only the accounts
    // between them, compared as text; otherwise every account.
    QString contaInicial{};
    QString contaFinal{};
};

// The operator's choices checked: a Portuguese reason, or empty when the
// ledger can be built. An empty or zero start month is not checked here
// (the window then does nothing).
QString confereRazao(const db::Connection &c, const PedidoRazao &p);

// Rebuilds MovRazao in one transaction; returns how many rows it wrote.
// semMovimento tells a period without any journal entry (the table is left
// empty) from entries that all fell outside the account range. Throws
// db::DbError.
int montaRazao(db::Connection &c, const PedidoRazao &p, bool *semMovimento = nullptr);

inline const QString SemMovimentoRazao =
    QStringLiteral("Não há movimento para impressão do relatório, verifique o mês base e os "
                   "lançamentos digitados !");

} // namespace contab
