#pragma once

#include "platform/db/Money.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

struct sqlite3_stmt;
struct sqlite3_file;
struct sqlite3;

namespace db {

// A database failure. text() is what the operator reads: for a failure of the
// engine, a Portuguese sentence saying what was being done and on which file,
// then the cause: in words for the failures of the disk and of other
// stations (full disk, file-size limit, folder closed to writing, disk
// error, file in use), which the operator can act on; otherwise the engine's
// own text (kept, as support needs it).
class DbError : public std::runtime_error
{
public:
    // What the program was doing when the engine failed.
    enum class Step { Open, Read, Write };

    // The program's own refusal, shown as it is.
    explicit DbError(const QString &text);
    // The engine's failure (its primary result code and text) on that file;
    // systemError, the errno the engine met on the file when it knows one.
    DbError(Step step, const QString &file, int engineCode, const QString &engineText,
            int systemError = 0);

    const QString &text() const { return m_text; }
    // The engine's own words; the whole text for the program's own refusals.
    const QString &engineText() const { return m_engineText; }
    // The engine's primary result code, 0 for the program's own refusals.
    int engineCode() const { return m_engineCode; }
    Step step() const { return m_step; }
    // The system's errno behind an input/output failure, 0 when none is known.
    int systemError() const { return m_systemError; }
    // Another connection (another station) holds the file.
    bool inUse() const;
    // The same sentence as text() with the cause in Portuguese in place of the
    // engine's own words, for messages that must not show them.
    QString causeText() const;

private:
    QString m_text;
    QString m_engineText;
    QString m_file;
    Step m_step = Step::Read;
    int m_engineCode = 0;
    int m_systemError = 0;
};

// What an engine result code means, in the operator's words.
QString engineCause(int engineCode);
// What the failure means, in the operator's words: the system's cause where
// it says more than the engine's code (a write past the file-size limit).
QString engineCause(const DbError &e);

// The data source (file path) inside a connection string of the form
// "Provider=...; Data Source=<path>;Jet OLEDB:Database Password=...;".
QString dataSourceOf(const QString &connectionString);

// Builds the connection string in the exact form the rest of the program expects.
QString connectionString(const QString &folder, const QString &fileName, const QString &password);

// The column names of one result, each name's position found once for the
// whole result, so that a row finds a column by name without a search. Names
// are matched without regard to case, as the stored statements spell them in
// several ways; of two columns of the same name the first one answers.
class Columns
{
public:
    Columns() = default;
    explicit Columns(QStringList names);

    const QStringList &names() const { return m_names; }
    int size() const { return int(m_names.size()); }
    int indexOf(const QString &column) const;

private:
    QStringList m_names;
    QHash<QString, int> m_folded;  // by the case-folded name
    QHash<QString, int> m_spelled; // by the name as spelled, where it finds the same column
};

// One row of a result, read whole into memory.
class Row
{
public:
    Row() = default;
    Row(std::shared_ptr<const Columns> columns, QVector<QVariant> values);
    // A row made by hand from its column names.
    Row(std::shared_ptr<const QStringList> names, QVector<QVariant> values);

    int size() const { return int(m_values.size()); }
    int indexOf(const QString &column) const;
    bool has(const QString &column) const { return indexOf(column) >= 0; }
    QString name(int i) const { return m_columns->names().at(i); }

    QVariant value(int i) const { return m_values.value(i); }
    QVariant value(const QString &column) const;
    bool isNull(const QString &column) const;
    // Null reads as empty text, 0, an invalid date, false.
    QString text(const QString &column) const;
    qint64 integer(const QString &column) const;
    double real(const QString &column) const;
    Money money(const QString &column) const;
    QDate date(const QString &column) const;
    bool yesNo(const QString &column) const;

private:
    std::shared_ptr<const Columns> m_columns;
    QVector<QVariant> m_values;
};

// The row a streaming read (Connection::each, Statement::each) stands on. Its
// values are read from the engine as they are asked for, and nothing of the
// row is kept: it is valid only inside the function it is handed to. Values
// read as a Row holds and converts them (Null as empty text, 0, an invalid
// date); columns are asked for by position, found once by name.
class RowView
{
public:
    int size() const { return m_columns->size(); }
    QString name(int i) const { return m_columns->names().at(i); }
    int indexOf(const QString &column) const { return m_columns->indexOf(column); }
    // The column's position; a column the result lacks is an error.
    int column(const QString &name) const;

    bool isNull(int i) const;
    QVariant value(int i) const;
    QString text(int i) const;
    // The text decoded into the caller's buffer, kept from row to row, so
    // that reading a text allocates nothing; valid until the buffer changes.
    QStringView text(int i, QString &buffer) const;
    qint64 integer(int i) const;
    Money money(int i) const;
    QDate date(int i) const;

private:
    friend class Connection;
    friend class Statement;
    RowView(sqlite3_stmt *st, const Columns &columns) : m_st(st), m_columns(&columns) {}
    sqlite3_stmt *m_st;
    const Columns *m_columns;
};

// Called once per row of a streaming read, in the statement's order.
using RowVisitor = std::function<void(const RowView &)>;

// A whole result set.
class Rows
{
public:
    QStringList columns;
    QVector<Row> rows;

    bool isEmpty() const { return rows.isEmpty(); }
    int size() const { return int(rows.size()); }
    const Row &operator[](int i) const { return rows[i]; }
    auto begin() const { return rows.begin(); }
    auto end() const { return rows.end(); }
};

using Params = QVariantList;

// Binds the values to a statement of the engine's own, as a Connection binds
// them: false when the engine refuses one, DbError when their count is not
// the statement's. Texts are handed over without a copy: `keep` holds them
// until the statement has run.
bool bindRaw(sqlite3_stmt *st, const Params &params, std::vector<QByteArray> &keep);

// A connection to one database file, opened from a connection string. The file
// must exist: it is opened read-write and never created here. Values are always
// bound; QDate binds as ISO text, Money as ten-thousandths, bool as 0/1.
class Connection
{
public:
    explicit Connection(const QString &connectionString);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString path() const { return m_path; }

    Rows query(const QString &sql, const Params &params = {}) const;
    std::optional<Row> first(const QString &sql, const Params &params = {}) const;
    // Steps through the result handing each row to `visit` as it is read,
    // without keeping the rows: for long lists read into a compact form of
    // the caller's own. An exception from `visit` ends the read (the
    // statement is closed) and reaches the caller.
    void each(const QString &sql, const Params &params, const RowVisitor &visit) const;
    // The first column of the first row, or an invalid QVariant when no row.
    QVariant scalar(const QString &sql, const Params &params = {}) const;
    // Runs a statement and returns the number of rows it changed.
    int exec(const QString &sql, const Params &params = {});
    qint64 lastInsertId() const;
    // A transaction is open (the engine may end one by itself on a failure
    // such as a full disk).
    bool inTransaction() const;

    // Raw statements without parameters (transactions, savepoints).
    void execRaw(const QString &sql);

    // The engine's own open file of the database ("main" or an attached
    // schema), or null when it has none open. While the engine holds a file
    // locked, the program reads its bytes only through here (see
    // DatabaseFile): closing any other descriptor of the file would drop
    // every lock this process holds on it.
    sqlite3_file *engineFile(const QString &schema) const;
    // The engine's handle, for the few calls the layer does not wrap
    // (functions the statements call).
    sqlite3 *rawHandle() const;

private:
    friend class Statement;
    [[noreturn]] void fail(DbError::Step step, int code, const QString &engineText) const;
    QString m_name;
    QString m_path;
    // Transaction and savepoint statements, prepared once: a long run takes a
    // savepoint for every unit it writes.
    std::vector<std::pair<QString, sqlite3_stmt *>> m_control;
};

// A statement prepared once and run many times with new values, for long
// loops (an issue run over thousands of units) where preparing the same text
// again for every row would cost more than running it. Results are read whole,
// as Connection::query does, and no read stays open between runs. It must not
// outlive its connection.
class Statement
{
public:
    Statement(Connection &c, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Rows query(const Params &params = {});
    std::optional<Row> first(const Params &params = {});
    // As Connection::each.
    void each(const Params &params, const RowVisitor &visit);
    int exec(const Params &params = {});
    // The same for a statement whose values are all texts (a null text binds
    // Null), bound as they are: an update run for every receipt of a long
    // list converts no value on the way.
    int execTexts(std::initializer_list<QStringView> texts);

    // Values bound one by one (positions from 0), without a QVariant each,
    // for the loops where converting a list of values costs more than storing
    // them; execBound() then runs the statement with them. A text is read in
    // place: it must stay as it is until execBound() returns.
    void bindNull(int i);
    void bindInteger(int i, qint64 value);
    void bindReal(int i, double value);
    void bindText(int i, QByteArrayView utf8);
    // Runs the statement with the values bound since the last run and clears
    // them; returns the number of rows it changed.
    int execBound();

private:
    [[noreturn]] void fail(DbError::Step step) const;
    QString m_path;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<QByteArray> m_texts;          // execTexts' UTF-8, kept from run to run
    std::shared_ptr<const Columns> m_columns; // result columns, read once
};

// Rolls back unless commit() was called.
class Transaction
{
public:
    explicit Transaction(Connection &c);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_c;
    bool m_done = false;
};

// A savepoint inside a transaction: undone alone unless release() was called.
class Savepoint
{
public:
    Savepoint(Connection &c, const QString &name);
    ~Savepoint();
    Savepoint(const Savepoint &) = delete;
    Savepoint &operator=(const Savepoint &) = delete;
    void release();

private:
    Connection &m_c;
    QString m_name;
    bool m_done = false;
};

// Values as the database stores them.
QVariant toStorage(const QVariant &v);
QDate dateFromStorage(const QVariant &v);

} // namespace db
