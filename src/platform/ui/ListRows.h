#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <cstdint>
#include <span>
#include <vector>

namespace ui {

// The cells of a list, kept column by column. A column holds each distinct
// text once, end to end in one buffer, and for every row the number of the
// text the row shows: a list of a quarter of a million receipts repeats its
// dates, units and owners, and keeps no object per cell.
class ListRows
{
public:
    ListRows() = default;
    static ListRows of(const QVector<QStringList> &rows);

    int rowCount() const { return m_rowCount; }
    int columnCount() const { return int(m_columns.size()); }
    void reserve(int rows);

    // Empty for a cell the row was not given.
    QStringView cell(int row, int column) const;
    QVector<QStringList> toRows() const;

    // A row shorter than others reads empty in the cells it lacks.
    void appendRow(std::span<const QStringView> cells);
    void appendRow(const QStringList &cells);
    void setRow(int row, const QStringList &cells);
    void setCell(int row, int column, QStringView text);
    void removeRow(int row);
    // Row i takes what was row order[i].
    void reorder(const std::vector<int> &order);
    // The rows are complete: the room kept for more and the look-up of the
    // texts already held are given back. Rows may still be added or changed.
    void squeeze();

    // The number of a cell's text in its column: cells with the same number
    // show the same text (one text may have more than one number).
    std::uint32_t textId(int row, int column) const;
    int textCount(int column) const;
    QStringView text(int column, std::uint32_t id) const;

private:
    struct Column
    {
        // Qt's containers: a long list grows in place (realloc), where a
        // std::vector would copy itself at every doubling.
        QString chars;                     // the texts, end to end
        QList<std::uint32_t> starts;       // text i is chars[starts[i], starts[i + 1])
        QList<std::uint32_t> ids;          // each row's text
        std::vector<std::uint32_t> lookup; // open addressing over text numbers; 0 is free
        std::uint32_t added = 0;           // texts given while looking them up
        bool shared = true;                // repeated texts are looked up and kept once

        Column();
        QStringView text(std::uint32_t id) const;
        std::uint32_t add(QStringView text);
        std::uint32_t store(QStringView text);
        void grow();
    };
    void widen(int columns);

    std::vector<Column> m_columns;
    int m_rowCount = 0;
};

} // namespace ui
