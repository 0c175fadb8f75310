#pragma once

// The rules every receipt writer shares: the receipt number, the four type
// subtotals, the already-issued test and the due date of a unit.

#include "platform/db/Database.h"
#include "platform/db/Money.h"

#include <QDate>
#include <QString>
#include <optional>

namespace billing {

// Receipt numbers have six digits: 999999 is the last one.
inline constexpr qint64 MaxReceiptNumber = 999999;

// The number zero-padded to width (Zeros_Esquerda of a whole number).
QString zeroPadded(qint64 value, int width);

// "000123" for 123.
QString receiptNumber(qint64 number);

// The number the next receipt takes after the last one issued (fnreci + 1);
// nullopt when that would pass 999999.
std::optional<qint64> nextReceiptNumber(const QString &fnreci);

// What fnreci holds after a run whose next number ended at next: the last
// number used, or fnreci unchanged when nothing was numbered.
QString lastNumberAfterRun(const QString &fnreci, qint64 next);

// The four subtotals of a receipt by event type, and its total.
struct Subtotals
{
    Money h; // "H" condominium fee
    Money r; // "R" revenue
    Money t; // "T" third parties
    Money d; // any other type ("D" discount)
    Money total;

    // Adds an item of that event type to its subtotal and to the total.
    void add(const QString &tipo, Money value);
    // An item whose event is no longer registered counts in the total only.
    void addToTotalOnly(Money value) { total += value; }
};

// The type of an event, or nullopt when the code is not in Eventos.
std::optional<QString> eventType(const db::Connection &c, const QString &code);

// A unit counts as reached by the current issue when its last issue number and
// date are those of the run.
bool alreadyIssued(const QString &aptoNemis, const QDate &aptoDemis, const QString &fnemis,
                   const QDate &fdemis);

// "mm/yyyy" naming a real month.
bool isValidDueMonth(const QString &fmvcto);

// Day diavcto of the month fmvcto, lowered until the date exists (31 in
// February gives the month's last day); no due day, or a day below 1, gives
// day 1. An invalid month gives an invalid date.
QDate dueDate(const QString &diavcto, const QString &fmvcto);

// The value of an item priced by quantity (at most four decimals): quantity
// times the unit price, computed exactly and rounded once, half up, to two
// decimals (Arredonda).
Money priceByReference(double quantity, Money unitPrice);

// What another station did to a receipt since a window showed it, compared
// with the stored row, in the operator's words ("reaberto", "baixado em
// dd/mm/aaaa por USUARIO", "dados ou itens mudaram").
QString receiptChange(const db::Row &shown, const db::Row &stored);

namespace msg {
// Nothing written over another station's change: `change` as receiptChange
// words it; `shownAgain` when the window then shows the stored receipt.
QString reciboAlteradoEmOutra(const QString &change, bool shownAgain = true);
} // namespace msg

} // namespace billing
