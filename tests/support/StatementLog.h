#pragma once

// The statements the engine runs on every connection opened while a log is
// alive, in order, as their text stands: for tests that count what a window
// reads (one statement for a list, not one per row) and check that its reads
// sit inside one transaction.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace qvtest {

class StatementLog
{
public:
    StatementLog()
    {
        // Registered once for the process; it traces only while a log lives.
        static const bool registered =
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&install)) == SQLITE_OK;
        (void)registered;
        s_log = this;
    }
    ~StatementLog() { s_log = nullptr; }
    StatementLog(const StatementLog &) = delete;
    StatementLog &operator=(const StatementLog &) = delete;

    const QStringList &statements() const { return m_statements; }
    // The statements whose text matches (any case).
    QStringList matching(const QString &pattern) const
    {
        return m_statements.filter(
            QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption));
    }
    void clear() { m_statements.clear(); }

private:
    static int install(sqlite3 *handle, char **, const void *)
    {
        sqlite3_trace_v2(handle, SQLITE_TRACE_STMT, &trace, nullptr);
        return SQLITE_OK;
    }
    static int trace(unsigned, void *, void *statement, void *)
    {
        if (s_log)
            s_log->m_statements << QString::fromUtf8(
                sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        return 0;
    }

    inline static StatementLog *s_log = nullptr;
    QStringList m_statements;
};

} // namespace qvtest
