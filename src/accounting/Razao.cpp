/*
 * Checks a ledger request and rebuilds the MovRazao work table from one year's journal table.
 * montaRazao first runs confereRazao and throws its reason as a db::DbError. It then reads the
 * period's entries in entry order, splits each one into a debit row and a credit row under the
 * in-range six-character accounts, and sorts the rows into ledger order. It writes them with a
 * running balance per account, each account opened by Plano's balance for the month before the
 * period. The delete and every insert share one transaction, committed after the last row.
 */
#include "accounting/Razao.h"

#include "accounting/Contabilidade.h"

#include <QDate>
#include <algorithm>

namespace contab {

QString confereRazao(const db::Connection &c, const PedidoRazao &p)
{
    // The start month must be 1 to 12, so a zero start month is refused here; the end month may
    // also be 0, which stands for the start month alone.
    if (p.mesInicial < 1 || p.mesInicial > 12 || p.mesFinal < 0 || p.mesFinal > 12)
        return QStringLiteral("Informe meses entre 01 e 12 !");
    // Only a real end month is compared: start 3 with end 1 is refused, while start 3 with end 0
    // passes.
    if (p.mesFinal != 0 && p.mesFinal < p.mesInicial)
        return QStringLiteral("O mês final não pode ser anterior ao mês inicial !");
    if (p.ano == 0)
        return QStringLiteral("Informe o ano base do razão !");
    if (!anoPermitido(p.ano))
        return mensagemAno();
    // The year's table must exist, because montaRazao puts its name straight into the query.
    if (!tabelaExiste(c, tabelaMovimento(p.ano)))
        return QStringLiteral("Não há tabela de movimento para o ano %1 !").arg(p.ano);
    return QString();
}

int montaRazao(db::Connection &c, const PedidoRazao &p, bool *semMovimento)
{
    const QString motivo = confereRazao(c, p);
    if (!motivo.isEmpty())
        throw db::DbError(motivo);
    // A zero end month shrinks the period to the start month: start 4 with end 0 runs from April 1
    // to April 30.
    const int mesFinal = p.mesFinal != 0 ? p.mesFinal : p.mesInicial;
    const QDate inicio(p.ano, p.mesInicial, 1);
    // Last day of the end month from daysInMonth, so end month 2 of a leap year ends on the 29th.
    const QDate fim(p.ano, mesFinal, QDate(p.ano, mesFinal, 1).daysInMonth());
    // The filter is on only when both bounds are filled; a bound left as the bare mask "__.___"
    // counts as empty, so one bound alone filters nothing.
    const bool faixa = !p.contaInicial.isEmpty() && p.contaInicial != QStringLiteral("__.___")
                       && !p.contaFinal.isEmpty() && p.contaFinal != QStringLiteral("__.___");

    // One side of a journal entry as the ledger shows it: the account, the opposite account, and
    // "D" or "C".
    struct Linha
    {
        QDate data;
        qint64 nrlan = 0;
        QString cta, cpartida, nrdoc, histlan, tipolan;
        Money valor;
    };
    QVector<Linha> linhas;
    const db::Rows mov = c.query(QStringLiteral("SELECT codauto, datalan, ctadeb, ctacre, nrdoc, "
                                                "histlan, vlrlan FROM %1 WHERE datalan BETWEEN ? "
                                                "AND ? ORDER BY codauto")
                                     .arg(tabelaMovimento(p.ano)),
                                 {inicio, fim});
    // Set from the rows read before the account filter, so entries that all fall outside the range
    // still count as movement, even though no rows are written.
    if (semMovimento)
        *semMovimento = mov.isEmpty();
    for (const db::Row &r : mov) {
        const QString deb = r.text(QStringLiteral("ctadeb"));
        const QString cre = r.text(QStringLiteral("ctacre"));
        // Each side under its own account, when that is an analytic code.
        for (const auto &[conta, contra, lado] : {std::tuple{deb, cre, QStringLiteral("D")},
                                                  std::tuple{cre, deb, QStringLiteral("C")}}) {
            // Only six-character codes such as "01.001" get a row; a side with an empty or shorter
            // code is skipped.
            if (conta.size() != 6)
                continue;
            // Compared as text, so "01.100" lies between "01.001" and "02.000".
            if (faixa && (conta < p.contaInicial || conta > p.contaFinal))
                continue;
            linhas.append({r.date(QStringLiteral("datalan")), r.integer(QStringLiteral("codauto")),
                           conta, contra, r.text(QStringLiteral("nrdoc")),
                           r.text(QStringLiteral("histlan")), lado,
                           r.money(QStringLiteral("vlrlan"))});
        }
    }
    // Account, date, debits before credits; ties in entry order.
    std::stable_sort(linhas.begin(), linhas.end(), [](const Linha &a, const Linha &b) {
        if (a.cta != b.cta)
            return a.cta < b.cta;
        if (a.data != b.data)
            return a.data < b.data;
        // "D" sorts above "C", so on the same account and date debits come first; stable_sort
        // keeps codauto order among equal rows.
        return a.tipolan > b.tipolan;
    });

    db::Transaction t(c);
    // Emptied on every run, so rows of an earlier ledger never mix in.
    c.exec(QStringLiteral("DELETE FROM MovRazao"));
    db::Statement grava(c, QStringLiteral("INSERT INTO MovRazao (codigo, datalan, nrlan, cta, "
                                          "cpartida, nrdoc, histlan, vlrlan, tipolan, saldo, "
                                          "tiposal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // The opening balance comes from the column of the month before the start: start month 3 asks
    // colunaMes for month 2, and start month 1 asks it for month 0.
    db::Statement anterior(c, QStringLiteral("SELECT %1 FROM Plano WHERE codigo = ?")
                                  .arg(colunaMes("sf", p.mesInicial - 1)));
    // "D" for a positive balance, "C" for a negative one, empty for zero; the stored balance keeps
    // its sign.
    const auto letra = [](Money saldo) {
        return saldo > Money() ? QStringLiteral("D")
                               : (saldo < Money() ? QStringLiteral("C") : QString());
    };
    qint64 sequencia = 0;
    QString atual;
    Money saldo;
    for (const Linha &l : std::as_const(linhas)) {
        if (l.cta != atual) {
            atual = l.cta;
            // The rows are sorted by account, so each account is met once here and its opening row
            // goes ahead of its entries; an account missing from Plano opens at zero.
            const auto r = anterior.first({atual});
            saldo = r ? Money::fromUnits(r->value(0).toLongLong()) : Money();
            grava.exec({++sequencia, inicio, 0, atual, QString(), QString(),
                        QStringLiteral("Saldo Anterior"), QVariant::fromValue(Money()), QString(),
                        QVariant::fromValue(saldo), letra(saldo)});
        }
        // Debits add and credits subtract: opening 100, then debit 30 and credit 50, gives 130 and
        // then 80 "D".
        saldo += l.tipolan == QStringLiteral("D") ? l.valor : -l.valor;
        grava.exec({++sequencia, l.data, l.nrlan, l.cta, l.cpartida, l.nrdoc, l.histlan,
                    QVariant::fromValue(l.valor), l.tipolan, QVariant::fromValue(saldo),
                    letra(saldo)});
    }
    t.commit();
    // The count includes the opening rows; it is 0 only when no entry side passed the filters.
    return int(sequencia);
}

} // namespace contab
