#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>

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

// One named table of rows handed to a template from memory. Every cell is
// converted by its field's kind when the row is added, as the report shows it:
// text (a missing value is the empty text), double, Money, QDate (a missing or
// unreadable date stays empty), bool, qint64.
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
    // Each declared field takes the row's column of the same name (any case);
    // money columns are read as money, dates as dates.
    void addRow(const db::Row &row);

    int rowCount() const { return int(m_rows.size()); }
    const QVariant &value(int row, int column) const { return m_rows[row][column]; }

    // The first fault in the rows given (a row of the wrong width), or empty.
    const QString &error() const { return m_error; }

private:
    QString m_name;
    QList<Field> m_fields;
    QVector<QVector<QVariant>> m_rows;
    QString m_error;
    bool m_declared = false;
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
