#pragma once

#include "platform/ui/TextColumn.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVector>
#include <cstdint>
#include <span>
#include <vector>

namespace ui {

// The cells of a list, kept column by column (see TextColumn).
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
    // The first row of each of the column's `count` longest texts.
    std::vector<int> longestRows(int column, int count) const;

private:
    void widen(int columns);

    std::vector<TextColumn> m_columns;
    int m_rowCount = 0;
};

} // namespace ui
