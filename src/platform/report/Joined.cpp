/*
 * Builds a joined line: a separator waits in m_pending, and flush() writes it only once a part has
 * been printed, before the next non-blank part or non-empty text, so a leading separator is
 * dropped.
 */
#include "platform/report/Joined.h"

namespace report {

JoinedLine &JoinedLine::separator(QStringView text)
{
    m_pending = text.toString();
    return *this;
}

void JoinedLine::flush()
{
    if (m_parts)
        m_line += m_pending;
    m_pending.clear();
}

JoinedLine &JoinedLine::part(const QString &text)
{
    if (text.trimmed().isEmpty())
        return *this;
    flush();
    m_line += text;
    m_parts = true;
    return *this;
}

JoinedLine &JoinedLine::text(const QString &text)
{
    if (text.isEmpty())
        return *this;
    flush();
    m_line += text;
    return *this;
}

JoinedLine &JoinedLine::add(QStringView separator, const QString &part)
{
    return this->separator(separator).part(part.trimmed());
}

} // namespace report
