#pragma once

// The list the receipt picker (frmPesqRec) shows: of the receipts a filter or
// a selection takes, only the columns the picker shows, with each unit's
// owner joined in, in receipt-number order. One statement, however many
// receipts: a window never looks the owners up one receipt at a time.

#include "billing/ReceiptFilter.h"

namespace billing {

// The picker's list of a selection over Recibos whose columns are written
// with the table name (ReceiptFilter::selection("Recibos")): codigo, demis,
// dvencto, drecbto, codap, Tipcob, nrbco, vtotal and the owner's `nome`
// (Null when the unit is gone).
ReceiptSelection pickerList(const ReceiptSelection &recibos);
ReceiptSelection pickerList(const ReceiptFilter &filtro);

} // namespace billing
