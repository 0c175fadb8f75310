#pragma once

// The one receipt filter of the program: which receipts a search, a listing or
// a bank run works on. A filter is a set of criteria (the receipts' state and up
// to three ranges over a receipt field); an empty criterion matches every
// receipt. It is turned into a selection (a WHERE clause with bound values) in
// one place, selection(), so no window ever builds or stores SQL text of its own.
//
// The receipt filter dialog keeps its rows in the settings row (Parametros, the
// ppl* columns); storedReceiptFilter() rebuilds the filter from them for every
// window that follows the stored filter.

#include "platform/db/Database.h"
#include "platform/db/Money.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <array>
#include <optional>

namespace billing {

// The receipt state a filter asks for ("A" open, "B" settled, all).
enum class ReceiptState { Abertos, Baixados, Todos };

// The receipt fields a range may filter on, in the order the choosers list them.
enum class FilterField {
    Nenhum,
    NrRecibo,
    Apartamento,
    TipoCobranca,
    DataEmissao,
    DataVencimento,
    DataRecebimento,
    ValorLiquido,
    TipoRecibo, // the slip type: offered by the bank window only
};

struct FilterFieldInfo
{
    FilterField field;
    QString caption; // as the chooser shows it
    QString column;  // the Recibos column
    QChar type;      // 'S' text, 'N' number, 'D' date
    int length;      // typing limit of a text bound (0 for other types)
};

// The fields of the choosers in order (without Nenhum); the bank window adds
// TipoRecibo after them.
const QVector<FilterFieldInfo> &filterFields();
const FilterFieldInfo *filterField(FilterField f);
// The field a chooser caption names, compared exactly; nullptr for any other
// text (the empty item included).
const FilterFieldInfo *filterFieldByCaption(const QString &caption);

// One range: field between From and To, both inclusive. Only the bounds of the
// field's type are read; a bound left empty is an invalid date, an empty
// optional or (for a text) an empty text.
struct FilterRange
{
    FilterField field = FilterField::Nenhum;
    QString fromText, toText;
    std::optional<Money> fromValue, toValue;
    QDate fromDate, toDate;

    bool isEmpty() const { return field == FilterField::Nenhum; }
    QChar type() const;
    // Both bounds of the field's type are given (a text bound given as the
    // empty text counts as not given).
    bool isComplete() const;

    static FilterRange text(FilterField f, const QString &from, const QString &to);
    static FilterRange number(FilterField f, Money from, Money to);
    static FilterRange dates(FilterField f, const QDate &from, const QDate &to);
};

// A selection over Recibos: a clause to append to "... FROM Recibos" (empty or
// beginning with " WHERE ") and the values bound to its placeholders, in order.
struct ReceiptSelection
{
    QString where;
    db::Params params;
};

class ReceiptFilter
{
public:
    ReceiptState state = ReceiptState::Abertos;
    // Every range must hold. Empty ranges are skipped.
    QVector<FilterRange> ranges;
    // Receipt-number bounds padded to six digits with zeros ("15" is "000015").
    bool padReceiptNumbers = false;
    // Only receipts whose slip was never made nor sent to a bank: no nosso
    // número, Null (automatic issue) or empty (manual issue).
    bool onlyNotSentToBank = false;

    // The open receipts, with no range: what the windows use before any filter
    // has been stored.
    static ReceiptFilter openReceipts() { return {}; }

    // The clause and its values. Columns are written with `table` in front
    // (give the table when the statement joins Aptos, which has columns of the
    // same names); an empty table writes them bare.
    ReceiptSelection selection(const QString &table = {}) const;

    // "SELECT Count(codauto) As I FROM Recibos" with the selection.
    ReceiptSelection countStatement() const;
    // "SELECT * FROM Recibos" with the selection, in receipt-number order.
    ReceiptSelection listStatement() const;

    // The filter in words, as the settings row keeps it for the operator:
    // "Recibos abertos; Nr.Recibo de 000010 até 000020".
    QString description() const;
};

// The row check of the filter dialog: a date row whose From or To is not a
// valid date, and a text or number row with an empty From or To, is emptied;
// then every row after an empty one is emptied, so the filled rows are always
// the first ones. Rows after an empty one are dropped, not moved up.
void checkRows(std::array<FilterRange, 3> &rows);

// ---- the filter dialog's rows in the settings row ---------------------------

// One row as stored: the chooser's caption, its type ("S", "N", "D", or empty)
// and the From and To texts (a number with a decimal point and no thousands
// separators; a date "dd/mm/yyyy", or "__/__/____" when empty).
struct StoredFilterRow
{
    QString caption;
    QString type;
    QString from;
    QString to;
};

struct StoredFilter
{
    std::array<StoredFilterRow, 3> rows;
    QString tiprec;       // "A", "B" or "T"
    QString ordem;        // the order caption shown
    QString description;  // ppfrase: what the list selects, in words
    QString countSummary; // ppfrase1: what the count counts, in words
};

// The stored texts of a row as the dialog writes them.
StoredFilterRow storedRow(const FilterRange &r);
// A stored row back as a range; an empty range when the row is empty or its
// bounds cannot be read (a date row without two valid dates).
FilterRange rangeOf(const StoredFilterRow &r);

// The state letter, and back ("A", "B", anything else is all).
QString stateLetter(ReceiptState s);
ReceiptState stateOfLetter(const QString &letter);

// The stored group; a Null reads as the empty text.
StoredFilter readStoredFilter(const db::Connection &c);
// Rewrites the whole group in one statement, values bound.
void writeStoredFilter(db::Connection &c, const StoredFilter &f);

// The filter the dialog stored last, or nullopt while none has been stored
// (then each window uses its own selection of the open receipts).
std::optional<ReceiptFilter> storedReceiptFilter(const db::Connection &c);

// The group for a filter and its three rows (as checked), ready to write.
StoredFilter storedFilterOf(ReceiptState state, const std::array<FilterRange, 3> &rows,
                            const QString &ordem);

} // namespace billing
