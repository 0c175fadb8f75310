#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace ui {

// The texts of one column of many rows: each distinct text kept once, end to
// end in one buffer, and for every row the number of the text it holds. A
// list or a report of a quarter of a million receipts repeats its dates,
// units and owners, and keeps no object per cell. A column whose texts hardly
// repeat (numbers, amounts) stops looking them up and keeps each as it comes.
class TextColumn
{
public:
    TextColumn();

    int size() const { return int(m_ids.size()); }
    void reserve(int rows) { m_ids.reserve(rows); }

    // Valid until the column is next changed.
    QStringView at(int row) const { return text(m_ids[row]); }
    void append(QStringView text) { m_ids.append(add(text)); }
    // Rows of the empty text.
    void appendEmpty(int rows) { m_ids.insert(m_ids.size(), rows, 0); }
    void set(int row, QStringView text) { m_ids[row] = add(text); }
    void removeAt(int row) { m_ids.removeAt(row); }
    // Row i takes what was row order[i].
    void reorder(const std::vector<int> &order);
    // The rows are complete: the room kept for more and the look-up of the
    // texts already held are given back. Rows may still be added or changed.
    void squeeze();

    // The number of a row's text: rows with the same number hold the same
    // text (one text may have more than one number). Text 0 is the empty one.
    std::uint32_t id(int row) const { return m_ids[row]; }
    int textCount() const { return int(m_starts.size() - 1); }
    QStringView text(std::uint32_t id) const;
    // The first row of each of the `count` longest texts (by their number of
    // characters), longest first.
    std::vector<int> longestRows(int count) const;

private:
    // Qt's containers: a long column grows in place (realloc), where a
    // std::vector would copy itself at every doubling.
    QString m_chars;                     // the texts, end to end
    QList<std::uint32_t> m_starts;       // text i is m_chars[m_starts[i], m_starts[i + 1])
    QList<std::uint32_t> m_ids;          // each row's text
    std::vector<std::uint32_t> m_lookup; // open addressing over text numbers; 0 is free
    std::uint32_t m_given = 0;           // texts given while looking them up
    bool m_shared = true;                // repeated texts are looked up and kept once
    // The texts given before a column's repeats are judged.
    static constexpr std::uint32_t SampleRows = 65536;

    std::uint32_t add(QStringView text);
    std::uint32_t store(QStringView text);
    void grow();
};

} // namespace ui
