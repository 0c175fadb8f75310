#include "platform/ui/TextColumn.h"

#include <QHashFunctions>
#include <algorithm>

namespace ui {

TextColumn::TextColumn() : m_starts{0, 0} {}

QStringView TextColumn::text(std::uint32_t id) const
{
    if (id == 0 || id + 1 >= std::uint32_t(m_starts.size()))
        return {};
    return QStringView(m_chars.constData() + m_starts[id],
                       qsizetype(m_starts[id + 1] - m_starts[id]));
}

std::uint32_t TextColumn::store(QStringView text)
{
    m_chars.append(text);
    m_starts.append(std::uint32_t(m_chars.size()));
    return std::uint32_t(m_starts.size() - 2);
}

void TextColumn::grow()
{
    std::vector<std::uint32_t> bigger(m_lookup.empty() ? 1024 : m_lookup.size() * 2, 0);
    const std::size_t mask = bigger.size() - 1;
    for (const std::uint32_t id : m_lookup) {
        if (id == 0)
            continue;
        std::size_t at = qHash(text(id)) & mask;
        while (bigger[at] != 0)
            at = (at + 1) & mask;
        bigger[at] = id;
    }
    m_lookup = std::move(bigger);
}

std::uint32_t TextColumn::add(QStringView t)
{
    if (t.isEmpty())
        return 0;
    // Rows often repeat the text of the row before.
    if (!m_ids.isEmpty() && text(m_ids.constLast()) == t)
        return m_ids.constLast();
    if (!m_shared)
        return store(t);
    ++m_given;
    const std::size_t distinct = m_starts.size() - 2;
    if ((distinct + 1) * 2 > m_lookup.size())
        grow();
    const std::size_t mask = m_lookup.size() - 1;
    std::size_t at = qHash(t) & mask;
    for (; m_lookup[at] != 0; at = (at + 1) & mask)
        if (text(m_lookup[at]) == t)
            return m_lookup[at];
    const std::uint32_t id = store(t);
    m_lookup[at] = id;
    // Texts that hardly repeat (numbers, amounts) are not looked up any more.
    // Judged on enough rows to see a text come back: a list in receipt order
    // repeats its owners only from the second month on, thousands of rows in.
    if (m_given >= SampleRows && distinct * 4 >= std::size_t(m_given) * 3) {
        m_shared = false;
        m_lookup = {};
    }
    return id;
}

void TextColumn::reorder(const std::vector<int> &order)
{
    QList<std::uint32_t> ids(qsizetype(order.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        ids[i] = m_ids[order[i]];
    m_ids.swap(ids);
}

std::vector<int> TextColumn::longestRows(int count) const
{
    const auto length = [this](std::uint32_t id) { return m_starts[id + 1] - m_starts[id]; };
    std::vector<std::uint32_t> texts;
    texts.reserve(std::size_t(textCount()));
    for (std::uint32_t id = 1; id < std::uint32_t(textCount()); ++id)
        texts.push_back(id);
    const auto longer = [&length](std::uint32_t a, std::uint32_t b) {
        return length(a) > length(b) || (length(a) == length(b) && a < b);
    };
    if (texts.size() > std::size_t(count)) {
        std::nth_element(texts.begin(), texts.begin() + count, texts.end(), longer);
        texts.resize(std::size_t(count));
    }
    std::sort(texts.begin(), texts.end(), longer);
    // Each text's first row.
    std::vector<int> place(std::size_t(textCount()), -1);
    for (std::size_t i = 0; i < texts.size(); ++i)
        place[texts[i]] = int(i);
    std::vector<int> rows(texts.size(), -1);
    std::size_t found = 0;
    for (int r = 0; r < size() && found < texts.size(); ++r) {
        const int k = place[m_ids[r]];
        if (k >= 0 && rows[std::size_t(k)] < 0) {
            rows[std::size_t(k)] = r;
            ++found;
        }
    }
    // A text no row holds any more (changed or removed rows) is left out.
    std::erase(rows, -1);
    return rows;
}

void TextColumn::squeeze()
{
    m_chars.squeeze();
    m_starts.squeeze();
    m_ids.squeeze();
    m_lookup = {};
    m_shared = false;
}

} // namespace ui
