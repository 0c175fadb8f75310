/*
 * Turns a receipt filter (a state plus up to three field ranges) into SQL conditions for the list,
 * the count and the picker, and into a readable description. It also converts the filter to and
 * from the text rows kept in Parametros. The fixed field table gives each field's caption, column,
 * type letter (S, N or D) and width, and every lookup goes through it. checkRows and rangeOf keep
 * only complete ranges, packed at the front.
 */
#include "billing/ReceiptFilter.h"

#include "billing/ReceiptPicker.h"

#include <QStringList>

namespace billing {

namespace {

// The text of an emptied dd/MM/yyyy editor, stored in place of an unset date.
const QString DataVazia = QStringLiteral("__/__/____");

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : DataVazia;
}

// Any text that does not parse as dd/MM/yyyy, DataVazia included, gives an invalid date.
QDate dateOf(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// A number bound as stored: two decimals, a decimal point, no grouping.
QString numberText(const std::optional<Money> &v)
{
    // An absent value is stored as an empty text, which numberOf reads back as absent.
    return v ? v->toString(2, false).replace(u',', u'.') : QString();
}

std::optional<Money> numberOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Stored with a decimal point; Money::parse reads a lone point followed by
    // up to four digits as the decimal point.
    return Money::parse(t);
}

// Pads on the left with zeros to six characters after trimming, so " 42" becomes "000042"; texts
// of six or more characters are kept.
QString padded(const QString &bound)
{
    const QString t = bound.trimmed();
    return t.size() >= 6 ? t : QString(6 - t.size(), u'0') + t;
}

} // namespace

// Built once. The TipoRecibo entry exists here, but rangeOf drops it when reading stored rows
// back.
const QVector<FilterFieldInfo> &filterFields()
{
    static const QVector<FilterFieldInfo> fields = {
        {FilterField::NrRecibo, QStringLiteral("Nr.Recibo"), QStringLiteral("codigo"), u'S', 6},
        {FilterField::Apartamento, QStringLiteral("Apartamento"), QStringLiteral("codap"), u'S', 6},
        {FilterField::TipoCobranca, QStringLiteral("Tipo Cobrança"), QStringLiteral("Tipcob"), u'S',
         2},
        {FilterField::DataEmissao, QStringLiteral("Data Emissão"), QStringLiteral("demis"), u'D',
         0},
        {FilterField::DataVencimento, QStringLiteral("Data Vencimento"), QStringLiteral("dvencto"),
         u'D', 0},
        {FilterField::DataRecebimento, QStringLiteral("Data Recebimento"),
         QStringLiteral("drecbto"), u'D', 0},
        {FilterField::ValorLiquido, QStringLiteral("Valor Líquido"), QStringLiteral("vtotal"), u'N',
         0},
        {FilterField::TipoRecibo, QStringLiteral("Tipo de Recibo"), QStringLiteral("Tipbolbco"),
         u'S', 1},
    };
    return fields;
}

// Returns nullptr for a field not in the table; selection and description then skip the range, and
// storedRow treats it as an empty row.
const FilterFieldInfo *filterField(FilterField f)
{
    for (const FilterFieldInfo &i : filterFields())
        if (i.field == f)
            return &i;
    return nullptr;
}

// The match is exact and case-sensitive on the stored caption, so a stored row whose caption
// differs in any character does not load.
const FilterFieldInfo *filterFieldByCaption(const QString &caption)
{
    for (const FilterFieldInfo &i : filterFields())
        if (i.caption == caption)
            return &i;
    return nullptr;
}

QChar FilterRange::type() const
{
    const FilterFieldInfo *i = filterField(field);
    return i ? i->type : QChar();
}

// A range is complete only when both bounds of its own type are set. Text bounds only need to be
// non-empty, so " " passes. A field with no table entry has a null type and is never complete.
bool FilterRange::isComplete() const
{
    switch (type().unicode()) {
    case u'S': return !fromText.isEmpty() && !toText.isEmpty();
    case u'N': return fromValue.has_value() && toValue.has_value();
    case u'D': return fromDate.isValid() && toDate.isValid();
    default: return false;
    }
}

// Each factory sets only the field and the bounds of one kind; the other kinds stay unset, so
// isComplete looks only at the kind the field's type asks for.
FilterRange FilterRange::text(FilterField f, const QString &from, const QString &to)
{
    FilterRange r;
    r.field = f;
    r.fromText = from;
    r.toText = to;
    return r;
}

FilterRange FilterRange::number(FilterField f, Money from, Money to)
{
    FilterRange r;
    r.field = f;
    r.fromValue = from;
    r.toValue = to;
    return r;
}

FilterRange FilterRange::dates(FilterField f, const QDate &from, const QDate &to)
{
    FilterRange r;
    r.field = f;
    r.fromDate = from;
    r.toDate = to;
    return r;
}

ReceiptSelection ReceiptFilter::selection(const QString &table) const
{
    const QString prefix = table.isEmpty() ? QString() : table + u'.';
    QStringList conditions;
    db::Params params;
    if (state == ReceiptState::Abertos || state == ReceiptState::Baixados) {
        conditions << prefix + QStringLiteral("situacao = ?");
        params << stateLetter(state);
    }
    for (const FilterRange &r : ranges) {
        const FilterFieldInfo *info = filterField(r.field);
        if (!info)
            continue;
        const QString col = prefix + info->column;
        // Both bounds are inclusive.
        conditions << col + QStringLiteral(" >= ? AND ") + col + QStringLiteral(" <= ?");
        switch (info->type.unicode()) {
        case u'S':
            // The comparison is between texts: "42" to "100" unpadded matches nothing, since "42"
            // sorts after "100", while padded it becomes "000042" to "000100".
            if (padReceiptNumbers && r.field == FilterField::NrRecibo)
                params << padded(r.fromText) << padded(r.toText);
            else
                params << r.fromText << r.toText;
            break;
        case u'N':
            // An absent bound binds Null, which no receipt matches.
            params << (r.fromValue ? QVariant::fromValue(*r.fromValue) : QVariant())
                   << (r.toValue ? QVariant::fromValue(*r.toValue) : QVariant());
            break;
        // Dates work as numbers do: an invalid bound binds Null and matches no receipt.
        default:
            params << (r.fromDate.isValid() ? QVariant(r.fromDate) : QVariant())
                   << (r.toDate.isValid() ? QVariant(r.toDate) : QVariant());
            break;
        }
    }
    // A manual issue stores an empty nosso número and the automatic one none:
    // neither was ever sent to a bank.
    if (onlyNotSentToBank)
        conditions << QStringLiteral("(%1nrbco IS NULL OR %1nrbco = '')").arg(prefix);
    ReceiptSelection s;
    if (!conditions.isEmpty())
        s.where = QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    s.params = params;
    return s;
}

// Built without a prefix, since the count reads Recibos alone.
ReceiptSelection ReceiptFilter::countStatement() const
{
    ReceiptSelection s = selection();
    s.where = QStringLiteral("SELECT Count(codauto) As I FROM Recibos") + s.where;
    return s;
}

ReceiptSelection ReceiptFilter::listStatement() const
{
    ReceiptSelection s = selection();
    s.where =
        QStringLiteral("SELECT * FROM Recibos") + s.where + QStringLiteral(" ORDER BY codigo");
    return s;
}

// The LEFT JOIN keeps receipts whose unit is missing from Aptos, with a Null nome. The selection
// passed in must carry the "Recibos" prefix, because both tables have codigo.
ReceiptSelection pickerList(const ReceiptSelection &recibos)
{
    return {QStringLiteral("SELECT Recibos.codigo AS codigo, Recibos.demis AS demis, "
                           "Recibos.dvencto AS dvencto, Recibos.drecbto AS drecbto, "
                           "Recibos.codap AS codap, Recibos.Tipcob AS Tipcob, Recibos.nrbco AS "
                           "nrbco, Recibos.vtotal AS vtotal, Aptos.nome AS nome FROM Recibos LEFT "
                           "JOIN Aptos ON Aptos.codigo = Recibos.codap")
                + recibos.where + QStringLiteral(" ORDER BY Recibos.codigo"),
            recibos.params};
}

ReceiptSelection pickerList(const ReceiptFilter &filtro)
{
    return pickerList(filtro.selection(QStringLiteral("Recibos")));
}

// Gives the state, then "caption de X até Y" for each range, joined by "; ", e.g. "Recibos
// abertos; Nr.Recibo de 000001 até 000005" with padding on. Numbers use Money's default toString
// here, not numberText.
QString ReceiptFilter::description() const
{
    QStringList parts;
    switch (state) {
    case ReceiptState::Abertos: parts << QStringLiteral("Recibos abertos"); break;
    case ReceiptState::Baixados: parts << QStringLiteral("Recibos baixados"); break;
    case ReceiptState::Todos: parts << QStringLiteral("Todos os recibos"); break;
    }
    for (const FilterRange &r : ranges) {
        const FilterFieldInfo *info = filterField(r.field);
        if (!info)
            continue;
        QString from, to;
        switch (info->type.unicode()) {
        case u'S':
            from = padReceiptNumbers && r.field == FilterField::NrRecibo ? padded(r.fromText)
                                                                         : r.fromText;
            to =
                padReceiptNumbers && r.field == FilterField::NrRecibo ? padded(r.toText) : r.toText;
            break;
        case u'N':
            from = r.fromValue ? r.fromValue->toString() : QString();
            to = r.toValue ? r.toValue->toString() : QString();
            break;
        default:
            from = dateText(r.fromDate);
            to = dateText(r.toDate);
            break;
        }
        parts << QStringLiteral("%1 de %2 até %3").arg(info->caption, from, to);
    }
    if (onlyNotSentToBank)
        parts << QStringLiteral("ainda não enviados a banco");
    return parts.join(QStringLiteral("; "));
}

// The first pass clears rows that were started but left incomplete; the second clears every row
// after the first empty one. For example, complete, incomplete, complete becomes complete, empty,
// empty, so the filled rows always form a prefix.
void checkRows(std::array<FilterRange, 3> &rows)
{
    for (FilterRange &r : rows)
        if (!r.isEmpty() && !r.isComplete())
            r = FilterRange();
    bool emptied = false;
    for (FilterRange &r : rows) {
        if (emptied)
            r = FilterRange();
        else if (r.isEmpty())
            emptied = true;
    }
}

// Writes each bound in the form rangeOf reads back: numbers through numberText, and dates as
// dd/MM/yyyy or DataVazia.
StoredFilterRow storedRow(const FilterRange &r)
{
    StoredFilterRow s;
    const FilterFieldInfo *info = filterField(r.field);
    if (!info) {
        // An empty row keeps the texts of its emptied date editors.
        s.from = s.to = DataVazia;
        return s;
    }
    s.caption = info->caption;
    s.type = QString(info->type);
    switch (info->type.unicode()) {
    case u'S':
        s.from = r.fromText;
        s.to = r.toText;
        break;
    case u'N':
        s.from = numberText(r.fromValue);
        s.to = numberText(r.toValue);
        break;
    default:
        s.from = dateText(r.fromDate);
        s.to = dateText(r.toDate);
        break;
    }
    return s;
}

// Returns an empty range when the caption is unknown or is TipoRecibo, when the stored type
// differs from the field's type, or when the bounds do not parse into a complete range. For
// example, "Valor Líquido" with type "N", from "10.00" and to "" is dropped.
FilterRange rangeOf(const StoredFilterRow &s)
{
    const FilterFieldInfo *info = filterFieldByCaption(s.caption);
    if (!info || info->field == FilterField::TipoRecibo)
        return {};
    FilterRange r;
    r.field = info->field;
    // The row's own stored type decides which bounds it carries.
    const QString type = s.type.trimmed();
    if (type == QLatin1String("S")) {
        r.fromText = s.from;
        r.toText = s.to;
    } else if (type == QLatin1String("N")) {
        r.fromValue = numberOf(s.from);
        r.toValue = numberOf(s.to);
    } else {
        r.fromDate = dateOf(s.from);
        r.toDate = dateOf(s.to);
    }
    if (QString(info->type) != type || !r.isComplete())
        return {};
    return r;
}

QString stateLetter(ReceiptState s)
{
    switch (s) {
    case ReceiptState::Abertos: return QStringLiteral("A");
    case ReceiptState::Baixados: return QStringLiteral("B");
    case ReceiptState::Todos: return QStringLiteral("T");
    }
    return QStringLiteral("T");
}

ReceiptState stateOfLetter(const QString &letter)
{
    const QString l = letter.trimmed().toUpper();
    if (l == QLatin1String("A"))
        return ReceiptState::Abertos;
    if (l == QLatin1String("B"))
        return ReceiptState::Baixados;
    return ReceiptState::Todos;
}

// Without row 1 a default StoredFilter is returned; its empty description makes
// storedReceiptFilter report no filter.
StoredFilter readStoredFilter(const db::Connection &c)
{
    StoredFilter f;
    const auto row = c.first(QStringLiteral(
        "SELECT pplitem0, pplitem1, pplitem2, ppltipcam0, ppltipcam1, ppltipcam2, pplde0, pplde1, "
        "pplde2, pplate0, pplate1, pplate2, ppltiprec, pplordem0, ppfrase, ppfrase1 "
        "FROM Parametros WHERE codigo = 1"));
    if (!row)
        return f;
    for (int i = 0; i < 3; ++i) {
        f.rows[i].caption = row->text(QStringLiteral("pplitem%1").arg(i));
        f.rows[i].type = row->text(QStringLiteral("ppltipcam%1").arg(i));
        f.rows[i].from = row->text(QStringLiteral("pplde%1").arg(i));
        f.rows[i].to = row->text(QStringLiteral("pplate%1").arg(i));
    }
    f.tiprec = row->text(QStringLiteral("ppltiprec"));
    f.ordem = row->text(QStringLiteral("pplordem0"));
    f.description = row->text(QStringLiteral("ppfrase"));
    f.countSummary = row->text(QStringLiteral("ppfrase1"));
    return f;
}

// The values follow the placeholders: three captions, three types, then from and to per row
// (pplde0, pplate0, and so on), and countSummary before description, matching ppfrase1 before
// ppfrase.
void writeStoredFilter(db::Connection &c, const StoredFilter &f)
{
    db::Params p;
    for (const StoredFilterRow &r : f.rows)
        p << r.caption;
    for (const StoredFilterRow &r : f.rows)
        p << r.type;
    for (const StoredFilterRow &r : f.rows)
        p << r.from << r.to;
    p << f.tiprec << f.ordem << f.countSummary << f.description;
    c.exec(QStringLiteral("UPDATE Parametros SET pplitem0 = ?, pplitem1 = ?, pplitem2 = ?, "
                          "ppltipcam0 = ?, ppltipcam1 = ?, ppltipcam2 = ?, "
                          "pplde0 = ?, pplate0 = ?, pplde1 = ?, pplate1 = ?, pplde2 = ?, "
                          "pplate2 = ?, ppltiprec = ?, pplordem0 = ?, ppfrase1 = ?, ppfrase = ? "
                          "WHERE codigo = 1"),
           p);
}

// An empty stored description means no filter was saved. Reading stops at the first row that does
// not convert, so a bad first or second row also drops the rows after it.
std::optional<ReceiptFilter> storedReceiptFilter(const db::Connection &c)
{
    const StoredFilter s = readStoredFilter(c);
    if (s.description.trimmed().isEmpty())
        return std::nullopt;
    ReceiptFilter f;
    f.state = stateOfLetter(s.tiprec);
    // The stored rows passed the row check: the filled ones come first.
    for (const StoredFilterRow &r : s.rows) {
        const FilterRange range = rangeOf(r);
        if (range.isEmpty())
            break;
        f.ranges << range;
    }
    return f;
}

// All three rows are stored, empty ones included, but only non-empty rows enter the description.
// countSummary is that description prefixed with "Contagem: ".
StoredFilter storedFilterOf(ReceiptState state, const std::array<FilterRange, 3> &rows,
                            const QString &ordem)
{
    StoredFilter s;
    ReceiptFilter f;
    f.state = state;
    for (int i = 0; i < 3; ++i) {
        s.rows[i] = storedRow(rows[i]);
        if (!rows[i].isEmpty())
            f.ranges << rows[i];
    }
    s.tiprec = stateLetter(state);
    s.ordem = ordem;
    s.description = f.description();
    s.countSummary = QStringLiteral("Contagem: ") + s.description;
    return s;
}

} // namespace billing
