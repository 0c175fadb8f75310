#include "platform/ui/ListRows.h"

#include <QHashFunctions>
#include <algorithm>

namespace ui {

// Text 0 of every column is the empty text.
ListRows::Column::Column() : starts{0, 0} {}

QStringView ListRows::Column::text(std::uint32_t id) const
{
    if (id == 0 || id + 1 >= starts.size())
        return {};
    return QStringView(chars.constData() + starts[id], qsizetype(starts[id + 1] - starts[id]));
}

std::uint32_t ListRows::Column::store(QStringView text)
{
    chars.append(text);
    starts.append(std::uint32_t(chars.size()));
    return std::uint32_t(starts.size() - 2);
}

void ListRows::Column::grow()
{
    std::vector<std::uint32_t> bigger(lookup.empty() ? 1024 : lookup.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (const std::uint32_t id : lookup) {
        if (id == 0)
            continue;
        std::size_t at = qHash(text(id)) & mask;
        while (bigger[at] != 0)
            at = (at + 1) & mask;
        bigger[at] = id;
    }
    lookup = std::move(bigger);
}

std::uint32_t ListRows::Column::add(QStringView t)
{
    if (t.isEmpty())
        return 0;
    // Lists come in an order that often repeats a text on the next row.
    if (!ids.isEmpty() && text(ids.constLast()) == t)
        return ids.constLast();
    if (!shared)
        return store(t);
    const std::size_t distinct = starts.size() - 2;
    if ((distinct + 1) * 2 > lookup.size())
        grow();
    const std::size_t mask = lookup.size() - 1;
    std::size_t at = qHash(t) & mask;
    for (; lookup[at] != 0; at = (at + 1) & mask)
        if (text(lookup[at]) == t)
            return lookup[at];
    const std::uint32_t id = store(t);
    lookup[at] = id;
    // Texts that hardly repeat (numbers, amounts) are not looked up any more.
    if (++added >= 4096 && distinct * 4 >= std::size_t(added) * 3) {
        shared = false;
        lookup = {};
    }
    return id;
}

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
    for (Column &c : m_columns)
        c.ids.reserve(rows);
}

void ListRows::widen(int columns)
{
    while (int(m_columns.size()) < columns) {
        m_columns.emplace_back();
        m_columns.back().ids.fill(0, m_rowCount);
    }
}

QStringView ListRows::cell(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        return {};
    const Column &c = m_columns[column];
    return c.text(c.ids[row]);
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
    for (int c = 0; c < columnCount(); ++c) {
        Column &col = m_columns[c];
        col.ids.append(c < int(cells.size()) ? col.add(cells[c]) : 0);
    }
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
        m_columns[c].ids[row] = c < cells.size() ? m_columns[c].add(cells[c]) : 0;
}

void ListRows::setCell(int row, int column, QStringView text)
{
    if (row < 0 || row >= m_rowCount || column < 0)
        return;
    widen(column + 1);
    m_columns[column].ids[row] = m_columns[column].add(text);
}

void ListRows::removeRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    for (Column &c : m_columns)
        c.ids.removeAt(row);
    --m_rowCount;
}

void ListRows::reorder(const std::vector<int> &order)
{
    QList<std::uint32_t> ids(qsizetype(order.size()));
    for (Column &c : m_columns) {
        for (std::size_t i = 0; i < order.size(); ++i)
            ids[i] = c.ids[order[i]];
        c.ids.swap(ids);
    }
}

void ListRows::squeeze()
{
    for (Column &c : m_columns) {
        c.chars.squeeze();
        c.starts.squeeze();
        c.ids.squeeze();
        c.lookup = {};
        c.shared = false;
    }
}

std::uint32_t ListRows::textId(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        return 0;
    return m_columns[column].ids[row];
}

int ListRows::textCount(int column) const
{
    if (column < 0 || column >= columnCount())
        return 1;
    return int(m_columns[column].starts.size() - 1);
}

QStringView ListRows::text(int column, std::uint32_t id) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return m_columns[column].text(id);
}

} // namespace ui
