/*
 * Converts QVariants to each field kind, prints them in Brazilian notation, and keeps a table's
 * rows column by column. setFields sizes the columns. Each addRow passes widthFits, then
 * putConverted packs every cell into a text list or into one qint64 per row, and value() decodes
 * that number by kind. formatValue prints a value by its kind and an optional pattern through the
 * number-pattern helpers.
 */
#include "platform/report/Data.h"

#include "platform/db/Database.h"
#include "platform/db/Money.h"

#include <QLocale>
#include <algorithm>
#include <bit>
#include <cmath>

namespace report {

namespace {
const QLocale &ptBr()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

QString asText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(2, false);
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

double asDouble(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0.0;
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toDouble();
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        // Text is read in pt-BR notation first ("1.234,5" gives 1234.5), then in the C locale;
        // text that neither accepts gives 0.
        double d = ptBr().toDouble(s, &ok);
        if (!ok)
            d = s.toDouble(&ok);
        return ok ? d : 0.0;
    }
    return v.toDouble();
}

Money asMoney(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    if (v.metaType().id() == QMetaType::QString)
        return Money::parse(v.toString()).value_or(Money());
    return Money::fromDouble(v.toDouble());
}

QDate asDate(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    // A text that starts with a yyyy-MM-dd date, such as a date-time, is read from its first ten
    // characters; otherwise the whole text is read as dd/MM/yyyy, or the date is invalid.
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("dd/MM/yyyy"));
    return d;
}

bool asBool(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        // Text is true only when, trimmed and lower-cased, it is 1, -1, true, sim or s; any other
        // type is true when it converts to a nonzero number.
        return s == u"1" || s == u"-1" || s == u"true" || s == u"sim" || s == u"s";
    }
    return v.toDouble() != 0.0;
}

// A number pattern: literal prefix, digits part made of # 0 , . and a suffix.
struct NumberPattern
{
    QString prefix, suffix;
    int decimals = -1; // -1: as many as the value needs
    int minInteger = 1;
    bool grouping = false;
};

// With "R$ #,##0.00" the first '#' is at 3, so the prefix is "R$ " and the digits part is
// "#,##0.00": the point gives two decimals, the ',' gives grouping and the single '0' gives one
// integer digit. A format with no '#' or '0' is all prefix, and its decimals stay -1.
NumberPattern parsePattern(const QString &format)
{
    NumberPattern p;
    int start = -1;
    for (int i = 0; i < format.size(); ++i) {
        if (format[i] == u'#' || format[i] == u'0') {
            start = i;
            break;
        }
    }
    if (start < 0) {
        p.prefix = format;
        return p;
    }
    int end = start;
    while (end < format.size()
           && (format[end] == u'#' || format[end] == u'0' || format[end] == u','
               || format[end] == u'.'))
        ++end;
    p.prefix = format.left(start);
    p.suffix = format.mid(end);
    const QString digits = format.mid(start, end - start);
    const int point = digits.indexOf(u'.');
    const QString integer = point < 0 ? digits : digits.left(point);
    p.decimals = point < 0 ? 0 : int(digits.size() - point - 1);
    p.grouping = integer.contains(u',');
    p.minInteger = int(integer.count(u'0'));
    return p;
}

QString groupDigits(QString digits)
{
    // Dots go in every three digits from the right: "1234567" takes them at 4 and then 1, giving
    // "1.234.567".
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, u'.');
    return digits;
}

// Applies the pattern to the text of a number "[-]digits[,decimals]".
QString applyPattern(const NumberPattern &p, QString text)
{
    // With "#,##0.00" and "-1234,50" the sign is taken off, "1234" is grouped to "1.234", the
    // decimals are appended and the sign is put back: "-1.234,50".
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const int comma = text.indexOf(u',');
    QString integer = comma < 0 ? text : text.left(comma);
    const QString decimals = comma < 0 ? QString() : text.mid(comma + 1);
    integer.remove(u'.');
    // "#.##" has no '0' before the point, so a lone zero integer is dropped and 0.5 prints ",50".
    if (integer == u"0" && p.minInteger == 0 && !decimals.isEmpty())
        integer.clear();
    while (integer.size() < p.minInteger)
        integer.prepend(u'0');
    if (p.grouping)
        integer = groupDigits(integer);
    QString out = integer;
    if (!decimals.isEmpty())
        out += u',' + decimals;
    // A value that shows only zeros prints no minus sign; -0.001 at two decimals gives "0,00".
    const bool zero =
        std::none_of(out.cbegin(), out.cend(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return p.prefix + (negative && !zero ? QStringLiteral("-") : QString()) + out + p.suffix;
}

// Whether a format's zero section is a number pattern (otherwise it is
// printed as it stands: "" or "-").
bool zeroSection(const QString &section)
{
    return section.contains(u'0') || section.contains(u'#');
}

QString formatDouble(double d, const QString &format)
{
    // "positive;negative": a negative value shows its size in the second
    // pattern; "positive;negative;zero": zero shows the third (empty: blank).
    if (const QStringList parts = format.split(u';'); parts.size() == 3 && d == 0.0)
        return zeroSection(parts[2]) ? formatDouble(d, parts[2]) : parts[2];
    // The negative section gets the value's size, so it prints no minus of its own:
    // "#,##0.00;(#,##0.00)" shows -5 as "(5,00)".
    if (const QStringList parts = format.split(u';'); parts.size() >= 2)
        return d < 0 ? formatDouble(-d, parts[1]) : formatDouble(d, parts[0]);
    // With no pattern the shortest pt-BR text is used with its group dots removed, so 1234.5
    // prints "1234,5".
    if (format.isEmpty())
        return ptBr().toString(d, 'f', QLocale::FloatingPointShortest).remove(u'.');
    const NumberPattern p = parsePattern(format);
    // QString::number rounds at the pattern's decimals, six for a pattern with no digits; the
    // point then becomes the pt-BR comma and the sign is put back for applyPattern.
    QString t = QString::number(std::abs(d), 'f', p.decimals < 0 ? 6 : p.decimals);
    t.replace(u'.', u',');
    if (d < 0)
        t.prepend(u'-');
    return applyPattern(p, t);
}

QString formatMoney(Money m, const QString &format)
{
    if (const QStringList parts = format.split(u';'); parts.size() == 3 && m.isZero())
        return zeroSection(parts[2]) ? formatMoney(m, parts[2]) : parts[2];
    if (const QStringList parts = format.split(u';'); parts.size() >= 2)
        return m < Money() ? formatMoney(-m, parts[1]) : formatMoney(m, parts[0]);
    if (format.isEmpty())
        return m.toString(2, true);
    const NumberPattern p = parsePattern(format);
    // The decimals are held to 0..4: a pattern with no digits asks for -1 and gets none.
    return applyPattern(p, m.toString(std::clamp(p.decimals, 0, 4), false));
}
} // namespace

bool isNumeric(FieldKind kind)
{
    return kind == FieldKind::Double || kind == FieldKind::Currency || kind == FieldKind::Integer;
}

QVariant convertValue(const QVariant &value, FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text: return asText(value);
    case FieldKind::Double: return asDouble(value);
    case FieldKind::Currency: return QVariant::fromValue(asMoney(value));
    case FieldKind::Date: return asDate(value);
    case FieldKind::YesNo: return asBool(value);
    // Whole numbers round half away from zero: 2.5 gives 3 and -2.5 gives -3.
    case FieldKind::Integer: return qint64(std::llround(asDouble(value)));
    }
    return asText(value);
}

QString formatValue(const QVariant &value, FieldKind kind, const QString &format)
{
    switch (kind) {
    case FieldKind::Text: {
        // A masked field left empty is stored with its "_" prompts and its
        // literals ("_____-___", "__.___.___-_"): on paper it is blank.
        const QString text = asText(value);
        if (!text.contains(u'_'))
            return text;
        // Any letter or digit means the field was filled in; a text made only of prompts and
        // punctuation prints blank.
        for (QChar c : text)
            if (c.isLetterOrNumber())
                return text;
        return {};
    }
    case FieldKind::Double: return formatDouble(asDouble(value), format);
    case FieldKind::Integer:
        // Without a pattern the rounded whole number prints with no grouping; with a pattern it is
        // formatted as a double.
        return format.isEmpty() ? QString::number(qint64(std::llround(asDouble(value))))
                                : formatDouble(asDouble(value), format);
    case FieldKind::Currency: return formatMoney(asMoney(value), format);
    case FieldKind::Date: {
        const QDate d = asDate(value);
        if (!d.isValid())
            return {};
        return d.toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
    }
    case FieldKind::YesNo: {
        const QStringList parts = format.split(u';');
        const bool b = asBool(value);
        // Only a format of exactly two parts replaces Sim/Não; any other format is ignored.
        if (parts.size() == 2)
            return b ? parts[0] : parts[1];
        return b ? QStringLiteral("Sim") : QStringLiteral("Não");
    }
    }
    return asText(value);
}

// Text is copied out of the caller's buffer here; Other reads through the caller's QVariant, so it
// is valid only while the taking call lasts.
QVariant Cell::toVariant() const
{
    switch (m_kind) {
    case Kind::Text: return m_text.toString();
    case Kind::Date: return m_date;
    case Kind::Money: return QVariant::fromValue(m_money);
    case Kind::Other: break;
    }
    return *m_value;
}

void Table::setFields(const QList<Field> &fields)
{
    // Fresh columns take each field's kind, so any rows already held are discarded and the row
    // count and earlier width error are cleared.
    m_fields = fields;
    m_columns.assign(std::size_t(fields.size()), Column());
    for (qsizetype i = 0; i < fields.size(); ++i)
        m_columns[std::size_t(i)].kind = fields[i].kind;
    m_rowCount = 0;
    m_error.clear();
    m_declared = true;
}

int Table::indexOf(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Table::widthFits(qsizetype cells)
{
    if (cells == m_fields.size())
        return true;
    // Only the first mismatch is kept as the error; the caller drops the row without counting it.
    if (m_error.isEmpty())
        m_error = QStringLiteral("a tabela \"%1\" recebeu uma linha com %2 valores para %3 campos")
                      .arg(m_name)
                      .arg(cells)
                      .arg(m_fields.size());
    return false;
}

void Table::putConverted(Column &column, const QVariant &value)
{
    // Converting first makes each column hold only its own kind; a double is kept as its raw bits
    // so that it fits the same qint64 list.
    const QVariant v = convertValue(value, column.kind);
    switch (column.kind) {
    case FieldKind::Text: column.texts.append(v.toString()); return;
    case FieldKind::Double: column.numbers.append(std::bit_cast<qint64>(v.toDouble())); return;
    case FieldKind::Currency: column.numbers.append(v.value<Money>().units()); return;
    case FieldKind::Date: column.numbers.append(v.toDate().toJulianDay()); return;
    case FieldKind::YesNo: column.numbers.append(v.toBool() ? 1 : 0); return;
    case FieldKind::Integer: column.numbers.append(v.toLongLong()); return;
    }
}

void Table::put(Column &column, const Cell &cell)
{
    // A cell already of its field's kind is kept as it is.
    if (cell.m_kind == Cell::Kind::Text && column.kind == FieldKind::Text)
        column.texts.append(cell.m_text);
    else if (cell.m_kind == Cell::Kind::Date && column.kind == FieldKind::Date)
        column.numbers.append(cell.m_date.toJulianDay());
    else if (cell.m_kind == Cell::Kind::Money && column.kind == FieldKind::Currency)
        column.numbers.append(cell.m_money.units());
    else if (cell.m_kind == Cell::Kind::Other)
        putConverted(column, *cell.m_value);
    else
        putConverted(column, cell.toVariant());
}

void Table::addRow(const QVariantList &values)
{
    if (!widthFits(values.size()))
        return;
    for (qsizetype i = 0; i < values.size(); ++i)
        putConverted(m_columns[std::size_t(i)], values[i]);
    ++m_rowCount;
}

void Table::addRow(std::initializer_list<Cell> cells)
{
    if (!widthFits(qsizetype(cells.size())))
        return;
    std::size_t i = 0;
    for (const Cell &c : cells)
        put(m_columns[i++], c);
    ++m_rowCount;
}

void Table::addRow(const db::Row &source)
{
    QVariantList values;
    values.reserve(m_fields.size());
    for (const Field &f : m_fields) {
        // A missing or null column becomes an invalid QVariant, which conversion turns into the
        // kind's empty value: empty text, 0, the default Money, an invalid date or false.
        if (!source.has(f.name) || source.isNull(f.name)) {
            values << QVariant();
            continue;
        }
        switch (f.kind) {
        case FieldKind::Currency: values << QVariant::fromValue(source.money(f.name)); break;
        case FieldKind::Date: values << source.date(f.name); break;
        default: values << source.value(f.name); break;
        }
    }
    addRow(values);
}

QVariant Table::value(int row, int column) const
{
    // row must be below rowCount and column below the field count; the stored number is decoded by
    // the column's kind.
    const Column &c = m_columns[std::size_t(column)];
    if (c.kind == FieldKind::Text)
        return c.texts.at(row).toString();
    const qint64 n = c.numbers[row];
    switch (c.kind) {
    case FieldKind::Text: break;
    case FieldKind::Double: return std::bit_cast<double>(n);
    case FieldKind::Currency: return QVariant::fromValue(Money::fromUnits(n));
    case FieldKind::Date: return QDate::fromJulianDay(n);
    case FieldKind::YesNo: return n != 0;
    case FieldKind::Integer: return n;
    }
    return {};
}

} // namespace report
