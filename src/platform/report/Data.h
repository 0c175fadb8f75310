#pragma once

#include "platform/db/Money.h"
#include "platform/ui/TextColumn.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <initializer_list>
#include <vector>

namespace db {
class Row;
}

namespace report {

// The kinds a printing window declares its fields with. The numbers are the
// codes the printing windows have always used for them.
enum class FieldKind {
    Text = 8,
    Double = 5,
    Currency = 6,
    Date = 7,
    YesNo = 11,
    Integer = 2, // whole numbers (16-bit and byte columns of the registers)
};

struct Field
{
    QString name;
    FieldKind kind = FieldKind::Text;
};

// A cell handed to a table as the caller has it: a text (seen in the
// caller's buffer, not copied), a date, an amount, or any other value. A cell
// lives only in the call that takes it.
class Cell
{
public:
    Cell(QStringView text) : m_kind(Kind::Text), m_text(text) {}
    Cell(const QString &text) : Cell(QStringView(text)) {}
    Cell(QDate date) : m_kind(Kind::Date), m_date(date) {}
    Cell(Money amount) : m_kind(Kind::Money), m_money(amount) {}
    Cell(const QVariant &value) : m_kind(Kind::Other), m_value(&value) {}

    // The value as the caller would have given it in a QVariant.
    QVariant toVariant() const;

private:
    friend class Table;
    enum class Kind { Text, Date, Money, Other };
    Kind m_kind;
    QStringView m_text;
    QDate m_date;
    Money m_money;
    const QVariant *m_value = nullptr;
};

// One named table of rows handed to a template from memory. Every cell is
// converted by its field's kind when the row is added, as the report shows it:
// text (a missing value is the empty text), double, Money, QDate (a missing or
// unreadable date stays empty), bool, qint64. The cells are kept column by
// column, with no object per cell: a report of every receipt of ten years
// holds a quarter of a million rows.
class Table
{
public:
    Table() = default;
    explicit Table(QString name) : m_name(std::move(name)) {}

    const QString &name() const { return m_name; }

    // Declares the fields in order and drops any rows given before.
    void setFields(const QList<Field> &fields);
    const QList<Field> &fields() const { return m_fields; }
    // True once fields were declared: a table never given any is printed as
    // empty, and its fields read as empty values.
    bool declared() const { return m_declared; }
    int indexOf(const QString &field) const;

    // One value per declared field, in their order.
    void addRow(const QVariantList &values);
    void addRow(std::initializer_list<Cell> cells);
    // Each declared field takes the row's column of the same name (any case);
    // money columns are read as money, dates as dates.
    void addRow(const db::Row &row);

    int rowCount() const { return m_rowCount; }
    // The cell as its field's kind holds it (see above).
    QVariant value(int row, int column) const;

    // The first fault in the rows given (a row of the wrong width), or empty.
    const QString &error() const { return m_error; }

private:
    // A text field keeps its texts; any other kind one number per row (an
    // amount in ten-thousandths, a day number, a double's bits, 0 or 1).
    struct Column
    {
        FieldKind kind = FieldKind::Text;
        ui::TextColumn texts;
        QList<qint64> numbers;
    };

    QString m_name;
    QList<Field> m_fields;
    std::vector<Column> m_columns;
    int m_rowCount = 0;
    QString m_error;
    bool m_declared = false;

    bool widthFits(qsizetype cells);
    void put(Column &column, const Cell &cell);
    void putConverted(Column &column, const QVariant &value);
};

// A cell as the field's kind holds it.
QVariant convertValue(const QVariant &value, FieldKind kind);

// How a value is printed: `format` empty gives the kind's usual form
// (pt-BR numbers, "1.234,56" for money, dd/MM/yyyy, "Sim"/"Não").
// Numbers take a pattern such as "#,##0.00", "R$ #,##0.00" or "000";
// dates a Qt date pattern such as "MM/yyyy"; yes/no "true text;false text".
QString formatValue(const QVariant &value, FieldKind kind, const QString &format = {});

bool isNumeric(FieldKind kind);

} // namespace report
