/*
 * Stores a table of text by columns: each TextColumn holds one column's cells for every row, and
 * m_rowCount keeps all columns the same length. widen adds columns on demand, each filled with
 * m_rowCount empty cells, so a longer row can be added at any time. Each row operation (append,
 * set, remove, reorder) is applied to every column in turn, and reads outside the table return an
 * empty view or 0.
 */
#include "platform/ui/ListRows.h"

#include <algorithm>

namespace ui {

ListRows ListRows::of(const QVector<QStringList> &rows)
{
    ListRows out;
    out.reserve(int(rows.size()));
    for (const QStringList &r : rows)
        out.appendRow(r);
    return out;
}

void ListRows::reserve(int rows)
{
    for (TextColumn &c : m_columns)
        c.reserve(rows);
}

void ListRows::widen(int columns)
{
    while (int(m_columns.size()) < columns) {
        m_columns.emplace_back();
        // Pads the new column to the current row count, so it lines up with the rows already
        // stored.
        m_columns.back().appendEmpty(m_rowCount);
    }
}

QStringView ListRows::cell(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        return {};
    return m_columns[column].at(row);
}

QVector<QStringList> ListRows::toRows() const
{
    QVector<QStringList> out;
    out.reserve(m_rowCount);
    for (int r = 0; r < m_rowCount; ++r) {
        QStringList row;
        row.reserve(columnCount());
        for (int c = 0; c < columnCount(); ++c)
            row << cell(r, c).toString();
        out << row;
    }
    return out;
}

void ListRows::appendRow(std::span<const QStringView> cells)
{
    widen(int(cells.size()));
    for (int c = 0; c < columnCount(); ++c)
        m_columns[c].append(c < int(cells.size()) ? cells[c] : QStringView());
    ++m_rowCount;
}

void ListRows::appendRow(const QStringList &cells)
{
    std::vector<QStringView> views(cells.begin(), cells.end());
    appendRow(std::span<const QStringView>(views));
}

void ListRows::setRow(int row, const QStringList &cells)
{
    if (row < 0 || row >= m_rowCount)
        return;
    widen(int(cells.size()));
    for (int c = 0; c < columnCount(); ++c)
        m_columns[c].set(row, c < cells.size() ? QStringView(cells[c]) : QStringView());
}

void ListRows::setCell(int row, int column, QStringView text)
{
    if (row < 0 || row >= m_rowCount || column < 0)
        return;
    // Writing past the last column widens the table, padding the new columns with empty cells for
    // every row.
    widen(column + 1);
    m_columns[column].set(row, text);
}

void ListRows::removeRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    for (TextColumn &c : m_columns)
        c.removeAt(row);
    --m_rowCount;
}

void ListRows::reorder(const std::vector<int> &order)
{
    // Each column gets the same order, which keeps the cells of a row together.
    for (TextColumn &c : m_columns)
        c.reorder(order);
}

void ListRows::squeeze()
{
    for (TextColumn &c : m_columns)
        c.squeeze();
}

std::uint32_t ListRows::textId(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        return 0;
    return m_columns[column].id(row);
}

int ListRows::textCount(int column) const
{
    if (column < 0 || column >= columnCount())
        return 1;
    return m_columns[column].textCount();
}

QStringView ListRows::text(int column, std::uint32_t id) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return m_columns[column].text(id);
}

std::vector<int> ListRows::longestRows(int column, int count) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return m_columns[column].longestRows(count);
}

} // namespace ui
