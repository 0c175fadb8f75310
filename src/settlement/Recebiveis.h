#pragma once

// The receivables reports: amounts receivable per unit (by building entrance
// and by payment place) and the annual receipt list. Selections bind their
// values; the windows only gather the choices and show the reports.

#include "billing/ReceiptFilter.h"
#include "platform/db/Database.h"
#include "platform/db/Money.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace settlement {

namespace msg {
inline const QString NenhumTipo = QStringLiteral("Deve ser escolhido no mínimo um tipo !");
inline const QString SemValores = QStringLiteral("Não há valores na condição especificada !");
inline const QString LocalInexistente = QStringLiteral("Local de Cobrança Inexistente");
} // namespace msg

// Which receipt subtotals make a unit's amount.
struct TiposValor
{
    bool h = true;  // "Taxa Condominial": vtoth
    bool r = false; // "Receita": vtotr
    bool t = false; // "Terceiros": vtott
    bool d = false; // "Desconto": vtotd

    bool algum() const { return h || r || t || d; }
};

// A unit's sums over its selected receipts, each rounded to two decimals.
struct SomasUnidade
{
    QString codap;
    QString nome;
    Money toth, totr, tott, totd, total;

    // The sum of the checked types' rounded sums; with all four checked, the
    // rounded total instead.
    Money valor(const TiposValor &tipos) const;
};

// ---- receivables by building entrance ---------------------------------------

struct SelecaoConarec
{
    QDate inicio, fim; // the issue period counts only when both are dates
    billing::ReceiptState estado = billing::ReceiptState::Abertos;
    QDate recebidoAte; // settled after this date (and, for all, never paid)
};

// The sums per unit of the receipts selected, in unit-code order; receipts
// whose unit is not registered are left out.
QVector<SomasUnidade> somasPorEntrada(const db::Connection &c, const SelecaoConarec &s);

// The entrance of a unit: the first two of the last four characters of its code.
QString entradaDe(const QString &codap);

// Empties Conarec and writes one row per unit, in one transaction.
void gravaConarec(db::Connection &c, const QVector<SomasUnidade> &somas, const TiposValor &tipos);

// "Conarec.rpt" over the rows of Conarec, with its formulas.
report::Report relatorioConarec(const db::Connection &c, const QString &periodo,
                                const QString &titulo);

// The report runs only on the database of condominium 1.
bool bancoDoCondominio1(const db::Connection &c);

// ---- receivables by payment place ------------------------------------------

// The sums per unit of the receipts of payment place `local` (its number, so
// "05" selects the receipts of place "5") in the state asked for.
QVector<SomasUnidade> somasPorCobranca(const db::Connection &c, int local,
                                       billing::ReceiptState estado);

// "ConCob.rpt": fields Apto, Nome, Total; formulas LCob, Titu and the usual ones.
report::Report relatorioCobranca(const QVector<SomasUnidade> &somas, const TiposValor &tipos,
                                 const QString &localDigitado, const QString &titulo);

// ---- annual receipt list ----------------------------------------------------

enum class OrdemAnual { Recibo, Emissao, Apartamento };

// "RAnual.rpt" over the receipts issued in the year in that state and order;
// nothing when none matches.
std::optional<report::Report> relacaoAnual(const db::Connection &c, int ano,
                                           billing::ReceiptState estado, OrdemAnual ordem,
                                           const QString &titulo);

} // namespace settlement
