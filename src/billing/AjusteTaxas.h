#pragma once

// The bulk fee and due-day adjustment of the units and the recomputation of
// the receipts' type subtotals. Each operation runs in one transaction: it
// lands whole or not at all.

#include "platform/db/Database.h"
#include "platform/db/Money.h"

#include <QString>
#include <QVector>
#include <optional>

namespace billing {

// The five values of one adjustment; an absent value (or one not above zero)
// writes nothing, but for the cabin fee of the global adjustment (see below).
struct AjusteValores
{
    std::optional<Money> honor; // condominium fee
    std::optional<Money> honcb; // cabin fee
    std::optional<Money> honfr; // reserve-fund fee
    std::optional<int> normal;  // due day of units whose owner is not retired
    std::optional<int> apos;    // due day of units of retired owners
};

// The sum the global adjustment tests before it asks (absent values count 0).
Money somaAjuste(const AjusteValores &v);

// Every unit: honor and honfr when given; the cabin fee of the cabin units
// becomes the amount (or 0 when none is given) and the other units' 0 when
// an amount is given; the due days by the owner's retirement.
void ajusteGeral(db::Connection &c, const AjusteValores &v);

struct AjusteTipo
{
    QString tipo; // TpAp.codigo
    AjusteValores valores;
};

// The units of each type; an absent cabin fee leaves that type's cabin fees.
void ajustePorTipo(db::Connection &c, const QVector<AjusteTipo> &tipos);

// Sums again the subtotals and total of every receipt issued after 1 August
// 2002 from its items and the events' current types. An item whose event is
// no longer registered counts in the total only, as at issue, so a stored
// receipt's total never shrinks. Returns the number of receipts rewritten.
int recalculaSubtotais(db::Connection &c);

} // namespace billing
