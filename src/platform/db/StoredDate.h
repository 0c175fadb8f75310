#pragma once

#include <QString>

namespace db {

// A stored date inside a statement, read as dateFromStorage reads it: its
// first ten characters, "yyyy-mm-dd" (older files may carry a time after
// them). For a condition that compares it with a bound date.
inline QString storedDate(const QString &column)
{
    return QStringLiteral("substr(%1, 1, 10)").arg(column);
}

} // namespace db
