#pragma once

// The receipt as it is printed: the template for the user's printer kind
// ("ReciboM.rpt" for the dot-matrix kind "M", "ReciboL.rpt" for the others),
// one data row of 58 fields per receipt (number, dates, the unit's owner and
// address, the ten item slots with their event names, the total, the total in
// words on two lines, the observations) and the seven formulas.

#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <QString>

namespace billing {

// The template file of the receipts for a printer kind.
QString modeloRecibo(const QString &impressora);

// The receipt report of these Recibos rows, in their order.
report::Report relatorioRecibos(db::Connection &c, const db::Rows &recibos);

// The receipts whose numbers lie from `primeiro` to `ultimo`, by number.
db::Rows recibosDaFaixa(const db::Connection &c, qint64 primeiro, qint64 ultimo);

// Prints one stored receipt straight to the printer (or into the direct-
// print folder); Empty when the receipt is not stored.
report::Outcome Imprime_Recibo(db::Connection &c, const QString &numero);

} // namespace billing
