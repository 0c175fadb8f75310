/*
 * Wraps a SQLite file opened through Qt SQL in Connection, which reads and writes either through
 * QSqlQuery (query, exec) or straight on the engine's handle (execRaw, each, Statement), where
 * binding costs less per value. Every failure becomes a DbError that carries the step, the file,
 * the engine's code and the system error behind it, from which operatorText builds the Portuguese
 * words the operator reads. Row and RowView give access to columns by name through Columns, which
 * tries the exact spelling before the case-folded one. Transaction and Savepoint undo their work
 * from their destructors unless committed or released. Values go to storage through toStorage
 * (dates as ISO text, booleans and Money as integers) and come back through dateFromStorage and
 * the readers.
 */
#include "platform/db/Database.h"

#include "platform/db/Closed.h"
#include "platform/db/Collation.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/RowChanges.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>

namespace db {

// Used for failures that are not the engine's: the given text serves both as the operator's words
// and as the engine text.
DbError::DbError(const QString &text)
    : std::runtime_error(text.toStdString()), m_text(text), m_engineText(text)
{}

namespace {
// The system's causes a write meets that its words tell better than the
// engine's code: a write past the file-size limit reads as a disk error
// ("disk I/O error") while nothing is wrong with the disk, and a full disk
// or a folder closed to writing as the same error.
bool toldBySystem(int systemError)
{
    // Full disk, exceeded quota, file-size limit, read-only file system and refused permission
    // each have a system wording through systemCause.
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM: return true;
    default: return false;
    }
}

// The failures of the file and of other stations: the engine's text says
// nothing the operator can act on, so he reads the cause alone.
bool toldInWords(int code)
{
    // Only the low byte is the primary result code: an extended code such as SQLITE_IOERR_WRITE
    // (778) gives 778 & 0xff = 10, SQLITE_IOERR.
    switch (code & 0xff) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return true;
    default: return false;
    }
}

// The cause in words. The system's error is taken where it says more: on an
// input/output failure and a full disk always, and on a file that cannot be
// opened or written only while writing (reading, "não permite gravação"
// would mislead).
QString causeOf(DbError::Step step, int code, int systemError)
{
    // On SQLITE_CANTOPEN with EACCES while reading, the system's words are not used and
    // engineCause's general text about the file or its folder is given instead.
    switch (code & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
        if (toldBySystem(systemError))
            return systemCause(systemError);
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        if (step == DbError::Step::Write && toldBySystem(systemError))
            return systemCause(systemError);
        break;
    default: break;
    }
    return engineCause(code);
}

QString operatorText(DbError::Step step, const QString &file, int code, const QString &engine,
                     bool inWords = false, int systemError = 0)
{
    const QString name = QFileInfo(file).fileName();
    // With inWords false (the constructor), the engine's own text is shown unless the code is one
    // of the file and station failures above.
    inWords = inWords || toldInWords(code);
    // Callers pass the code already masked, so extended busy and locked codes also land here.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return inWords ? QStringLiteral("O banco de dados %1 está em uso por outra estação; tente "
                                        "novamente.")
                             .arg(name)
                       : QStringLiteral("O banco de dados %1 está em uso por outra estação; tente "
                                        "novamente. (%2)")
                             .arg(name, engine);
    // lead keeps its %1 for the file name only; the cause is appended after it is chosen.
    QString lead;
    switch (step) {
    case DbError::Step::Open:
        lead = QStringLiteral("Não foi possível abrir o banco de dados %1");
        break;
    case DbError::Step::Read:
        lead = QStringLiteral("Não foi possível ler o banco de dados %1");
        break;
    case DbError::Step::Write:
        lead = QStringLiteral("Não foi possível gravar no banco de dados %1");
        break;
    }
    // A journal another account's station left halfway, that this one may
    // not open, keeps the file closed to it: the engine says only that it
    // cannot open a file.
    if (code == SQLITE_CANTOPEN) {
        // The leftover journal is checked first, as it explains the refusal even where the
        // database file itself is open to this account.
        if (const QString left = journalLeftByAnother(file); !left.isEmpty())
            return lead.arg(name) + QStringLiteral(": ") + left;
        // A file that is there but closed to this account is told as such.
        if (const auto closed = closedToThisAccount(file, R_OK | W_OK))
            return lead.arg(name) + QStringLiteral(": ") + closedDatabase(file, *closed);
    }
    // A write failing with SQLITE_FULL and errno ENOSPC, in words, reads "Não foi possível gravar
    // no banco de dados x.db: " followed by systemCause(ENOSPC).
    return lead.arg(name) + QStringLiteral(": ")
           + (inWords ? causeOf(step, code, systemError) : engine);
}

// The system's error behind the engine's last failure on this connection.
// The engine notes the errno only after its own clean-up (a rollback), which
// may have cleared it: the database file's own last failure is taken then.
int systemErrorOf(sqlite3 *h)
{
    // The errno of the last failed system call the engine made on this connection; 0 when it noted
    // none.
    int error = sqlite3_system_errno(h);
    if (error == 0)
        sqlite3_file_control(h, "main", SQLITE_FCNTL_LAST_ERRNO, &error);
    return error;
}
} // namespace

// One set of words for the disk's causes: the system's (DatabaseFile).
QString engineCause(int engineCode)
{
    // Masked so that extended codes map to the words of their primary code.
    switch (engineCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return systemCause(EAGAIN);
    case SQLITE_FULL: return systemCause(ENOSPC);
    case SQLITE_IOERR: return systemCause(EIO);
    case SQLITE_READONLY: return systemCause(EACCES);
    case SQLITE_PERM:
    case SQLITE_AUTH: return QStringLiteral("não há permissão de acesso ao arquivo");
    case SQLITE_CANTOPEN:
        return QStringLiteral("o arquivo não existe ou a sua pasta não permite acesso");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("o arquivo está danificado ou não é um banco de dados");
    case SQLITE_NOMEM: return systemCause(ENOMEM);
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH: return QStringLiteral("um dado não atende às regras da tabela");
    case SQLITE_ERROR:
        return QStringLiteral("o banco de dados não tem as tabelas e colunas esperadas");
    default:
        return QStringLiteral("o banco de dados respondeu com o erro número %1").arg(engineCode);
    }
}

QString engineCause(const DbError &e)
{
    // An engine code of 0 marks a DbError built from text alone, whose text is already its cause.
    return e.engineCode() == 0 ? e.text() : causeOf(e.step(), e.engineCode(), e.systemError());
}

QString DbError::causeText() const
{
    // Unlike what(), always in words: the engine's raw text is never appended.
    if (m_engineCode == 0)
        return m_text;
    return operatorText(m_step, m_file, m_engineCode & 0xff, m_engineText, true, m_systemError);
}

// Delegates to the text constructor for what(), with inWords false so unrecognized codes still
// show the engine's text, then keeps the details causeText needs to rebuild the message in words.
DbError::DbError(Step step, const QString &file, int engineCode, const QString &engineText,
                 int systemError)
    : DbError(operatorText(step, file, engineCode & 0xff, engineText, false, systemError))
{
    m_engineText = engineText;
    m_engineCode = engineCode & 0xff;
    m_systemError = systemError;
    m_file = file;
    m_step = step;
}

bool DbError::inUse() const
{
    // m_engineCode is stored masked, so extended busy and locked codes count as in use too.
    return m_engineCode == SQLITE_BUSY || m_engineCode == SQLITE_LOCKED;
}

namespace {
// A value of a connection string as the usual rules write it: as it is, or,
// when it holds a ";", a quote or blanks at its ends, between double quotes
// (single ones when it holds a double quote), the enclosing quote doubled inside.
QString quotedValue(const QString &value)
{
    const bool plain = !value.contains(u';') && !value.contains(u'"') && !value.contains(u'\'')
                       && value.trimmed() == value;
    if (plain)
        return value;
    // Double quotes unless the value holds a double quote and no single one: a"b becomes 'a"b',
    // and a"b'c becomes "a""b'c".
    const QChar quote = value.contains(u'"') && !value.contains(u'\'') ? u'\'' : u'"';
    QString inner = value;
    inner.replace(quote, QString(2, quote));
    return quote + inner + quote;
}
} // namespace

QString dataSourceOf(const QString &cs)
{
    static const QString key = QStringLiteral("Data Source=");
    // The first occurrence, found without regard to case; a string without the key gives an empty
    // path.
    const int at = cs.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    // Blanks after the "=" are skipped before looking for an opening quote.
    int from = at + key.size();
    while (from < cs.size() && cs.at(from) == u' ')
        ++from;
    if (from < cs.size() && (cs.at(from) == u'"' || cs.at(from) == u'\'')) {
        // A quoted value runs to its closing quote; a doubled quote is one quote.
        const QChar quote = cs.at(from);
        QString value;
        // "C:\a ""b"".mdb" reads as C:\a "b".mdb; an unclosed quote takes the rest of the string.
        for (int i = from + 1; i < cs.size(); ++i) {
            if (cs.at(i) != quote) {
                value += cs.at(i);
            } else if (i + 1 < cs.size() && cs.at(i + 1) == quote) {
                value += quote;
                ++i;
            } else {
                break;
            }
        }
        return value;
    }
    // An unquoted value runs to the next ";" or to the end, trimmed of blanks.
    const int end = cs.indexOf(u';', from);
    return cs.mid(from, end < 0 ? -1 : end - from).trimmed();
}

QString connectionString(const QString &folder, const QString &fileName, const QString &password)
{
    // folder and fileName are joined with nothing between them, so any separator must already end
    // folder; each value is quoted as dataSourceOf reads it back.
    return QStringLiteral(
               "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=false; Data Source=")
           + quotedValue(folder + fileName) + QStringLiteral(";Jet OLEDB:Database Password=")
           + quotedValue(password) + QStringLiteral(";");
}

// ---- Row ------------------------------------------------------------------

Columns::Columns(QStringList names) : m_names(std::move(names))
{
    // m_folded maps each case-folded name to its column index, and m_spelled maps each exact
    // spelling to its index.
    m_folded.reserve(m_names.size());
    // Backwards, so that of two columns of the same name the first is kept.
    for (int i = int(m_names.size()) - 1; i >= 0; --i)
        m_folded.insert(m_names.at(i).toCaseFolded(), i);
    // A spelling only where it finds the same column as the folded name does.
    for (int i = 0; i < m_names.size(); ++i)
        if (m_folded.value(m_names.at(i).toCaseFolded()) == i)
            m_spelled.insert(m_names.at(i), i);
}

// The exact spelling is looked up first, so the common case costs no folding.
int Columns::indexOf(const QString &column) const
{
    // The name as the statement spells it needs no folding.
    const auto s = m_spelled.constFind(column);
    if (s != m_spelled.constEnd())
        return *s;
    // -1 when no column has the name in any case.
    return m_folded.value(column.toCaseFolded(), -1);
}

Row::Row(std::shared_ptr<const Columns> columns, QVector<QVariant> values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{}

// A null names pointer gives a row with no columns, in which every lookup finds -1.
Row::Row(std::shared_ptr<const QStringList> names, QVector<QVariant> values)
    : m_columns(std::make_shared<const Columns>(names ? *names : QStringList())),
      m_values(std::move(values))
{}

int Row::indexOf(const QString &column) const
{
    return m_columns ? m_columns->indexOf(column) : -1;
}

namespace {
[[noreturn]] void missingColumn(const QString &column)
{
    throw DbError(QStringLiteral("Coluna inexistente no resultado: %1").arg(column));
}
} // namespace

// An unknown column throws DbError rather than giving an invalid value that would read as Null.
QVariant Row::value(const QString &column) const
{
    const int i = indexOf(column);
    if (i < 0)
        missingColumn(column);
    return m_values.at(i);
}

bool Row::isNull(const QString &column) const
{
    return value(column).isNull();
}

QString Row::text(const QString &column) const
{
    const QVariant v = value(column);
    // Null gives a null QString, which isNull tells apart from an empty text.
    return v.isNull() ? QString() : v.toString();
}

qint64 Row::integer(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0 : v.toLongLong();
}

double Row::real(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

Money Row::money(const QString &column) const
{
    const QVariant v = value(column);
    // Money is stored as an integer count of units, as toStorage writes it.
    return v.isNull() ? Money() : Money::fromUnits(v.toLongLong());
}

QDate Row::date(const QString &column) const
{
    return dateFromStorage(value(column));
}

bool Row::yesNo(const QString &column) const
{
    const QVariant v = value(column);
    // Null reads as no; any integer other than 0 reads as yes.
    return !v.isNull() && v.toLongLong() != 0;
}

QStringList changedColumns(const Row &before, const Row &after, const QStringList &columns)
{
    // With no columns given, every column of before is compared by name; columns missing from
    // either row are skipped, not reported as changed.
    QStringList names = columns;
    if (names.isEmpty())
        for (int i = 0; i < before.size(); ++i)
            names << before.name(i);
    QStringList changed;
    for (const QString &column : std::as_const(names)) {
        const int a = before.indexOf(column);
        const int b = after.indexOf(column);
        if (a < 0 || b < 0)
            continue;
        const QVariant x = before.value(a);
        const QVariant y = after.value(b);
        // Null is Null whichever reader typed it.
        if (x.isNull() && y.isNull())
            continue;
        if (x.isNull() != y.isNull() || x != y)
            changed << column;
    }
    return changed;
}

// ---- values ---------------------------------------------------------------

QVariant toStorage(const QVariant &v)
{
    // Invalid and null values both go to the engine as Null.
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (v.metaType().id()) {
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        // A valid date is stored as yyyy-mm-dd text and an invalid one as Null.
        return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
    }
    // Booleans are stored as 1 or 0, which yesNo reads back.
    case QMetaType::Bool: return QVariant(qint64(v.toBool() ? 1 : 0));
    default: break;
    }
    // Money is not one of the built-in types, so it is checked after the switch.
    if (v.metaType() == QMetaType::fromType<Money>())
        return QVariant(qint64(v.value<Money>().units()));
    return v;
}

QDate dateFromStorage(const QVariant &v)
{
    if (v.isNull())
        return {};
    // Only the first ten characters, the yyyy-mm-dd part, are read, so a stored text with a time
    // after it still reads as its day.
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

// ---- Connection -----------------------------------------------------------

namespace {
QString engineText(const QSqlError &e)
{
    // The driver's own text is preferred; Qt's general text is used when the driver gave none.
    QString t = e.databaseText();
    if (t.isEmpty())
        t = e.text();
    return t.trimmed();
}

int engineCode(const QSqlError &e)
{
    // The engine's result code, carried as text; a text that is not a number gives 0, as for a
    // failure without a code.
    return e.nativeErrorCode().toInt();
}

void bindAll(QSqlQuery &q, const Params &params)
{
    // Bound by position: the value at index i goes to the i-th placeholder.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, toStorage(params.at(i)));
}
} // namespace

Connection::Connection(const QString &cs)
{
    // The atomic counter gives each Connection a Qt connection name of its own, even when
    // connections are made on several threads.
    static QAtomicInteger<quint64> counter;
    m_name = QStringLiteral("qv-%1").arg(counter.fetchAndAddRelaxed(1));
    m_path = dataSourceOf(cs);

    const QFileInfo fi(m_path);
    // A missing path is refused here with its name, before the engine could give only a code.
    if (m_path.isEmpty() || !fi.exists() || !fi.isFile())
        throw DbError(
            QStringLiteral("O arquivo de banco de dados \"%1\" não foi encontrado.").arg(m_path));
    // Before the engine looks for a commit left halfway: a pipe under the
    // journal's name would keep it (and the station) waiting for good.
    const auto refuseJournalInTheWay = [this] {
        if (const QString cause = journalInTheWay(m_path); !cause.isEmpty())
            throw DbError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2.")
                              .arg(QFileInfo(m_path).fileName(), cause));
    };
    refuseJournalInTheWay();

    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // Read-write, never create: a missing file must stay missing.
        QString uriPath = fi.absoluteFilePath();
        // "%" is escaped first so the escapes added for "?" and "#" are not escaped again:
        // /d/a?b.db becomes file:/d/a%3fb.db?mode=rw; left unescaped, "?" would start the URI's
        // options.
        uriPath.replace(u'%', QLatin1String("%25"))
            .replace(u'?', QLatin1String("%3f"))
            .replace(u'#', QLatin1String("%23"));
        d.setDatabaseName(QStringLiteral("file:") + uriPath + QStringLiteral("?mode=rw"));
        // On a lock held by another station the engine retries for up to 5000 ms before giving
        // SQLITE_BUSY.
        d.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!d.open()) {
            const QString err = engineText(d.lastError());
            const int code = engineCode(d.lastError());
            // The QSqlDatabase copy is let go before removeDatabase, since Qt warns about removing
            // a connection that is still in use.
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(DbError::Step::Open, m_path, code, err);
        }
        QString error;
        // Every statement that declares COLLATE PTBR fails on a connection without this collation,
        // so a connection without it is refused.
        if (!registerCollation(d, &error)) {
            d.close();
            d = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            throw DbError(error);
        }
    }
    // Make sure the file really is a database we can read (a damaged or foreign
    // file fails here, with the engine's text). An empty file would open as an
    // empty database and fail later on its first table: it is refused here.
    const auto closeAll = [this] {
        {
            QSqlDatabase d = QSqlDatabase::database(m_name, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    };
    if (fi.size() == 0) {
        // The connection is closed and removed before throwing, so a failed constructor leaves no
        // Qt connection behind.
        closeAll();
        throw DbError(DbError::Step::Open, m_path, SQLITE_NOTADB,
                      QStringLiteral("o arquivo está vazio (0 bytes)"));
    }
    try {
        // Repeated just before the first read, which is the step that makes the engine look for a
        // journal left halfway.
        refuseJournalInTheWay();
        // Reading the schema makes the engine read the file's header: a damaged or foreign file
        // fails here.
        query(QStringLiteral("SELECT count(*) FROM sqlite_master"));
        // The engine enforces foreign keys only on connections that turn them on, so each
        // connection does.
        execRaw(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (const DbError &e) {
        closeAll();
        // A failure without an engine code is passed on unchanged; one with a code is told again
        // as a failure to open.
        if (e.engineCode() == 0)
            throw;
        throw DbError(DbError::Step::Open, m_path, e.engineCode(), e.engineText());
    } catch (...) {
        closeAll();
        throw;
    }
}

Connection::~Connection()
{
    // The cached control statements are finalized before the connection closes, so none outlives
    // it.
    for (auto &[sql, st] : m_control)
        sqlite3_finalize(st);
    {
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        if (d.isOpen())
            d.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

Rows Connection::query(const QString &sql, const Params &params) const
{
    QSqlDatabase d = QSqlDatabase::database(m_name, false);
    QSqlQuery q(d);
    // Forward-only, so Qt need not keep the rows already read.
    q.setForwardOnly(true);
    const auto failed = [&] {
        fail(DbError::Step::Read, engineCode(q.lastError()), engineText(q.lastError()));
    };
    if (!q.prepare(sql))
        failed();
    bindAll(q, params);
    if (!q.exec())
        failed();

    Rows out;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        out.columns << rec.fieldName(i);
    // One Columns is shared by every row of the result.
    const auto names = std::make_shared<const Columns>(out.columns);
    while (q.next()) {
        QVector<QVariant> values;
        values.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            values << q.value(i);
        out.rows.push_back(Row(names, std::move(values)));
    }
    // A failure met while stepping shows only after next() has returned false.
    if (q.lastError().isValid())
        failed();
    return out;
}

std::optional<Row> Connection::first(const QString &sql, const Params &params) const
{
    Rows r = query(sql, params);
    // Every row is read and only the first is kept, so a query that can return many rows should
    // limit itself in its SQL.
    if (r.isEmpty())
        return std::nullopt;
    return r.rows.first();
}

QVariant Connection::scalar(const QString &sql, const Params &params) const
{
    const auto r = first(sql, params);
    // No row, or a row without columns, gives an invalid QVariant, which reads the same as Null.
    if (!r || r->size() == 0)
        return {};
    return r->value(0);
}

int Connection::exec(const QString &sql, const Params &params)
{
    QSqlDatabase d = QSqlDatabase::database(m_name, false);
    QSqlQuery q(d);
    const auto failed = [&] {
        fail(DbError::Step::Write, engineCode(q.lastError()), engineText(q.lastError()));
    };
    if (!q.prepare(sql))
        failed();
    bindAll(q, params);
    if (!q.exec())
        failed();
    return q.numRowsAffected();
}

void Connection::fail(DbError::Step step, int code, const QString &engineText) const
{
    // Stays 0 when the handle cannot be reached, so the words come from the engine's code alone.
    int systemError = 0;
    {
        QSqlDatabase d = QSqlDatabase::database(m_name, false);
        const QVariant h = d.isValid() ? d.driver()->handle() : QVariant();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
            systemError = systemErrorOf(*static_cast<sqlite3 *const *>(h.constData()));
    }
    // fail always throws: each failed lambda relies on it, so nothing after a failed prepare or
    // exec runs.
    throw DbError(step, m_path, code, engineText, systemError);
}

qint64 Connection::lastInsertId() const
{
    // The engine keeps the last inserted row id per connection, so this is the last insert made
    // through this Connection.
    return scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong();
}

namespace {
sqlite3 *engineHandle(const QString &connectionName)
{
    QSqlDatabase d = QSqlDatabase::database(connectionName, false);
    const QVariant h = d.isValid() ? d.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("Conexão sem acesso ao banco de dados."));
    return *static_cast<sqlite3 *const *>(h.constData());
}
} // namespace

sqlite3_file *Connection::engineFile(const QString &schema) const
{
    sqlite3_file *file = nullptr;
    // Asks the engine for its open file object for the schema, such as "main".
    if (sqlite3_file_control(engineHandle(m_name), schema.toUtf8().constData(),
                             SQLITE_FCNTL_FILE_POINTER, &file)
        != SQLITE_OK)
        return nullptr;
    // A file the engine has not opened yet has no methods and is given as null.
    return file && file->pMethods ? file : nullptr;
}

sqlite3 *Connection::rawHandle() const
{
    return engineHandle(m_name);
}

bool Connection::inTransaction() const
{
    // The engine is in autocommit mode except inside a transaction, so 0 means one is open.
    return sqlite3_get_autocommit(engineHandle(m_name)) == 0;
}

void Connection::execRaw(const QString &sql)
{
    // Straight to the engine; the statements that open and close transactions
    // and savepoints are kept prepared, as a long run repeats them per unit.
    sqlite3 *h = engineHandle(m_name);
    // Matched by prefix: "BEGIN IMMEDIATE" matches "BEGIN" and "ROLLBACK TO x" matches "ROLLBACK",
    // and each distinct full text gets its own cached statement.
    static const QStringList control = {QStringLiteral("BEGIN"), QStringLiteral("COMMIT"),
                                        QStringLiteral("ROLLBACK"), QStringLiteral("SAVEPOINT "),
                                        QStringLiteral("RELEASE ")};
    const bool isControl = std::any_of(control.begin(), control.end(),
                                       [&sql](const QString &c) { return sql.startsWith(c); });
    if (!isControl) {
        char *error = nullptr;
        // Runs every statement in the text, stopping at the first that fails.
        const int rc = sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &error);
        if (rc != SQLITE_OK) {
            const QString text = QString::fromUtf8(error ? error : sqlite3_errmsg(h));
            sqlite3_free(error);
            fail(DbError::Step::Write, rc, text);
        }
        return;
    }
    sqlite3_stmt *st = nullptr;
    for (const auto &[text, prepared] : m_control)
        if (text == sql)
            st = prepared;
    if (!st) {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr);
        if (rc != SQLITE_OK) {
            const QString err = QString::fromUtf8(sqlite3_errmsg(h));
            // prepare leaves st null on failure, and finalizing a null statement does nothing.
            sqlite3_finalize(st);
            fail(DbError::Step::Write, rc, err);
        }
        m_control.emplace_back(sql, st);
    }
    const int rc = sqlite3_step(st);
    const QString error =
        rc == SQLITE_DONE || rc == SQLITE_ROW ? QString() : QString::fromUtf8(sqlite3_errmsg(h));
    // Reset before any throw, so the cached statement is left ready for its next run.
    sqlite3_reset(st);
    if (!error.isNull())
        fail(DbError::Step::Write, rc, error);
}

// ---- prepared statements --------------------------------------------------
// Straight on the engine's handle: binding through Qt SQL costs more per value
// than the engine takes to store it, which shows in loops over every unit.

namespace {
// A statement that only reads: its failure is told as a failed read.
bool readsOnly(const QString &sql)
{
    const QString t = sql.trimmed();
    // Only the first word is looked at, without regard to case or leading blanks.
    return t.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
           || t.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
}

} // namespace

bool bindRaw(sqlite3_stmt *st, const Params &params, std::vector<QByteArray> &keep)
{
    // keep owns the UTF-8 copies bound with SQLITE_STATIC; the engine reads them in place, so they
    // must live until the statement is reset.
    keep.reserve(params.size());
    // Values bind by position from 1, so their count must equal the statement's parameter count
    // exactly.
    if (params.size() != sqlite3_bind_parameter_count(st))
        throw DbError(QStringLiteral("Número de valores diferente do número de parâmetros."));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &given = params.at(i);
        // Texts and numbers need no conversion; the rest goes through toStorage.
        const QVariant v = given.typeId() == QMetaType::QString
                                   || given.typeId() == QMetaType::LongLong
                                   || given.typeId() == QMetaType::Double
                               ? given
                               : toStorage(given);
        int rc = SQLITE_OK;
        // A null value of any type binds as Null.
        switch (v.isNull() ? int(QMetaType::UnknownType) : v.typeId()) {
        case QMetaType::UnknownType: rc = sqlite3_bind_null(st, i + 1); break;
        case QMetaType::QString: {
            const QString *t = static_cast<const QString *>(v.constData());
            // A null QString binds as Null and an empty one as an empty text.
            if (t->isNull()) {
                rc = sqlite3_bind_null(st, i + 1);
            } else {
                keep.push_back(t->toUtf8());
                rc = sqlite3_bind_text(st, i + 1, keep.back().constData(), int(keep.back().size()),
                                       SQLITE_STATIC);
            }
            break;
        }
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Long:
        case QMetaType::Short: rc = sqlite3_bind_int64(st, i + 1, v.toLongLong()); break;
        case QMetaType::Double:
        case QMetaType::Float: rc = sqlite3_bind_double(st, i + 1, v.toDouble()); break;
        default: {
            // Any other type is bound as the UTF-8 of its text form.
            keep.push_back(v.toString().toUtf8());
            rc = sqlite3_bind_text(st, i + 1, keep.back().constData(), int(keep.back().size()),
                                   SQLITE_STATIC);
        }
        }
        // On failure the caller's fail reads the engine's code and message from the handle.
        if (rc != SQLITE_OK)
            return false;
    }
    return true;
}

namespace {

QVariant columnValue(sqlite3_stmt *st, int i)
{
    // Blobs fall into the default and are read as UTF-8 text.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL: return QVariant();
    default:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                              sqlite3_column_bytes(st, i)));
    }
}

// Leaves the statement reset and unbound whatever happens, so nothing stays
// open between runs.
struct ResetGuard
{
    sqlite3_stmt *st;
    // Clearing the bindings also drops the engine's pointers into buffers that are about to be
    // freed.
    ~ResetGuard()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

std::shared_ptr<const Columns> resultColumns(sqlite3_stmt *st)
{
    QStringList names;
    const int n = sqlite3_column_count(st);
    for (int i = 0; i < n; ++i)
        names << QString::fromUtf8(sqlite3_column_name(st, i));
    return std::make_shared<const Columns>(std::move(names));
}

// Hands each row to the visitor; the engine's last result code.
int stepRows(sqlite3_stmt *st, const RowVisitor &visit, const RowView &view)
{
    int rc;
    // The visitor is called while the statement stands on its row; the view reads that row
    // straight from the engine.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        visit(view);
    return rc;
}
} // namespace

// ---- streaming reads ------------------------------------------------------

int RowView::column(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        missingColumn(name);
    return i;
}

bool RowView::isNull(int i) const
{
    // The view reads the statement's current row, so its values are valid only inside the visitor
    // call.
    return sqlite3_column_type(m_st, i) == SQLITE_NULL;
}

QVariant RowView::value(int i) const
{
    return columnValue(m_st, i);
}

QString RowView::text(int i) const
{
    switch (sqlite3_column_type(m_st, i)) {
    case SQLITE_NULL: return {};
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(m_st, i)),
                                 sqlite3_column_bytes(m_st, i));
    default: return value(i).toString();
    }
}

// Returns a view into buffer, which a caller can reuse from row to row without allocating. "Ação"
// is 6 bytes: the buffer is sized 6, "A" is copied, the remaining 5 bytes decode to 3 units, and
// it is truncated to 4.
QStringView RowView::text(int i, QString &buffer) const
{
    if (sqlite3_column_type(m_st, i) != SQLITE_TEXT) {
        buffer = text(i);
        return buffer;
    }
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_st, i));
    const int size = sqlite3_column_bytes(m_st, i);
    // Never more UTF-16 units than UTF-8 bytes.
    buffer.resize(size);
    QChar *out = buffer.data();
    int at = 0;
    while (at < size && static_cast<unsigned char>(bytes[at]) < 0x80) {
        out[at] = QChar(char16_t(bytes[at]));
        ++at;
    }
    if (at < size) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        out = utf8.appendToBuffer(out + at, QByteArrayView(bytes + at, size - at));
        buffer.truncate(out - buffer.constData());
    }
    return buffer;
}

qint64 RowView::integer(int i) const
{
    switch (sqlite3_column_type(m_st, i)) {
    // Null reads as 0, as in Row::integer.
    case SQLITE_NULL: return 0;
    case SQLITE_INTEGER: return sqlite3_column_int64(m_st, i);
    default: return value(i).toLongLong();
    }
}

Money RowView::money(int i) const
{
    return Money::fromUnits(integer(i));
}

QDate RowView::date(int i) const
{
    // A stored date, "yyyy-mm-dd", read without a text in between.
    if (sqlite3_column_type(m_st, i) == SQLITE_TEXT && sqlite3_column_bytes(m_st, i) >= 10) {
        const auto *t = sqlite3_column_text(m_st, i);
        const auto digits = [t](int from, int count) {
            int n = 0;
            for (int k = from; k < from + count; ++k) {
                if (t[k] < '0' || t[k] > '9')
                    return -1;
                n = n * 10 + (t[k] - '0');
            }
            return n;
        };
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        // Out-of-range digits, such as month 13, give an invalid QDate.
        if (t[4] == '-' && t[7] == '-' && y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return dateFromStorage(value(i));
}

// The path is kept for the words of any later failure; the statement is prepared on the
// Connection's engine handle.
Statement::Statement(Connection &c, const QString &sql) : m_path(c.m_path)
{
    sqlite3 *handle = engineHandle(c.m_name);
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        const QString err = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        // Whether a failure to prepare is told as a failed read or a failed write depends on the
        // statement's first word.
        throw DbError(readsOnly(sql) ? DbError::Step::Read : DbError::Step::Write, m_path, rc, err);
    }
}

void Statement::fail(DbError::Step step) const
{
    // The code and message are read from the connection the statement belongs to.
    sqlite3 *h = sqlite3_db_handle(m_stmt);
    throw DbError(step, m_path, sqlite3_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)),
                  systemErrorOf(h));
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Rows Statement::query(const Params &params)
{
    // keep is declared before the guard and so is destroyed after it: the statement is reset and
    // unbound before the bound bytes are freed.
    std::vector<QByteArray> keep;
    ResetGuard guard{m_stmt};
    if (!bindRaw(m_stmt, params, keep))
        fail(DbError::Step::Read);
    const int n = sqlite3_column_count(m_stmt);
    // Column names are read on the first run and shared by every later one.
    if (!m_columns)
        m_columns = resultColumns(m_stmt);
    Rows out;
    out.columns = m_columns->names();
    const auto &names = m_columns;
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
        QVector<QVariant> values;
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values << columnValue(m_stmt, i);
        out.rows.push_back(Row(names, std::move(values)));
    }
    if (rc != SQLITE_DONE)
        fail(DbError::Step::Read);
    return out;
}

std::optional<Row> Statement::first(const Params &params)
{
    Rows r = query(params);
    if (r.isEmpty())
        return std::nullopt;
    return r.rows.first();
}

int Statement::exec(const Params &params)
{
    std::vector<QByteArray> keep;
    ResetGuard guard{m_stmt};
    if (!bindRaw(m_stmt, params, keep))
        fail(DbError::Step::Write);
    int rc;
    // Rows that a write statement returns are stepped through and dropped.
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(DbError::Step::Write);
    // Counts the rows changed by the connection's most recent completed insert, update or delete.
    return sqlite3_changes(sqlite3_db_handle(m_stmt));
}

// i counts from 0, the engine's parameters from 1.
void Statement::bindNull(int i)
{
    if (sqlite3_bind_null(m_stmt, i + 1) != SQLITE_OK)
        fail(DbError::Step::Write);
}

void Statement::bindInteger(int i, qint64 value)
{
    if (sqlite3_bind_int64(m_stmt, i + 1, value) != SQLITE_OK)
        fail(DbError::Step::Write);
}

void Statement::bindReal(int i, double value)
{
    if (sqlite3_bind_double(m_stmt, i + 1, value) != SQLITE_OK)
        fail(DbError::Step::Write);
}

void Statement::bindText(int i, QByteArrayView utf8)
{
    // An empty text is a text, never Null.
    const char *bytes = utf8.data() ? utf8.data() : "";
    // SQLITE_STATIC: the bytes must stay valid until the statement is stepped; execTexts keeps
    // them in m_texts for that.
    if (sqlite3_bind_text(m_stmt, i + 1, bytes, int(utf8.size()), SQLITE_STATIC) != SQLITE_OK)
        fail(DbError::Step::Write);
}

int Statement::execTexts(std::initializer_list<QStringView> texts)
{
    // Checked up front, since the texts are bound by position.
    if (qsizetype(texts.size()) != sqlite3_bind_parameter_count(m_stmt))
        throw DbError(QStringLiteral("Número de valores diferente do número de parâmetros."));
    // m_texts only grows, so each slot's buffer keeps its capacity for later runs.
    if (m_texts.size() < texts.size())
        m_texts.resize(texts.size());
    int i = 0;
    for (const QStringView t : texts) {
        if (t.isNull()) {
            bindNull(i++);
            continue;
        }
        // Plain ASCII, most of what is stored, is copied as it is into a
        // buffer that keeps its room from run to run.
        QByteArray &bytes = m_texts[i];
        // Sized for the UTF-16 length, exact for ASCII; at the first non-ASCII unit the whole text
        // is encoded again with toUtf8.
        bytes.resize(t.size());
        char *out = bytes.data();
        qsizetype k = 0;
        for (; k < t.size() && t[k].unicode() < 0x80; ++k)
            out[k] = char(t[k].unicode());
        if (k < t.size())
            bytes = t.toUtf8();
        bindText(i++, bytes);
    }
    return execBound();
}

// Runs with whatever values the bind calls set; the guard unbinds them afterwards, so each run
// must bind its values again.
int Statement::execBound()
{
    ResetGuard guard{m_stmt};
    int rc;
    while ((rc = sqlite3_step(m_stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE)
        fail(DbError::Step::Write);
    return sqlite3_changes(sqlite3_db_handle(m_stmt));
}

void Statement::each(const Params &params, const RowVisitor &visit)
{
    std::vector<QByteArray> keep;
    ResetGuard guard{m_stmt};
    if (!bindRaw(m_stmt, params, keep))
        fail(DbError::Step::Read);
    if (!m_columns)
        m_columns = resultColumns(m_stmt);
    // The view shares m_columns, so looking a column up by name costs no new list per run.
    if (stepRows(m_stmt, visit, RowView(m_stmt, *m_columns)) != SQLITE_DONE)
        fail(DbError::Step::Read);
}

void Connection::each(const QString &sql, const Params &params, const RowVisitor &visit) const
{
    sqlite3 *h = engineHandle(m_name);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt *st = nullptr;
    const int prepared = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr);
    // Closed however the read ends, so that no read stays open on the file.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> own(st, &sqlite3_finalize);
    const auto failed = [&] {
        fail(DbError::Step::Read, sqlite3_errcode(h), QString::fromUtf8(sqlite3_errmsg(h)));
    };
    if (prepared != SQLITE_OK)
        failed();
    std::vector<QByteArray> keep;
    if (!bindRaw(st, params, keep))
        failed();
    // Names are read on each call, since the statement is prepared anew on each call.
    const auto columns = resultColumns(st);
    if (stepRows(st, visit, RowView(st, *columns)) != SQLITE_DONE)
        failed();
}

// ---- transactions ---------------------------------------------------------

Transaction::Transaction(Connection &c) : m_c(c)
{
    // IMMEDIATE takes the write lock at the start, so a database in use fails here, after the busy
    // timeout, and not at the first write.
    m_c.execRaw(QStringLiteral("BEGIN IMMEDIATE"));
}

Transaction::~Transaction()
{
    // Without a commit, or after a commit that threw before m_done was set, the transaction is
    // rolled back.
    if (!m_done) {
        try {
            m_c.execRaw(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // Nothing more can be done from a destructor: the engine has
            // already undone the transaction if ROLLBACK itself fails.
        }
    }
}

void Transaction::commit()
{
    m_c.execRaw(QStringLiteral("COMMIT"));
    m_done = true;
}

Savepoint::Savepoint(Connection &c, const QString &name) : m_c(c), m_name(name)
{
    // The name goes into the SQL as written, with no quoting.
    m_c.execRaw(QStringLiteral("SAVEPOINT ") + m_name);
}

Savepoint::~Savepoint()
{
    if (!m_done) {
        try {
            // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE then removes it.
            m_c.execRaw(QStringLiteral("ROLLBACK TO ") + m_name);
            m_c.execRaw(QStringLiteral("RELEASE ") + m_name);
        } catch (...) {
        }
    }
}

void Savepoint::release()
{
    m_c.execRaw(QStringLiteral("RELEASE ") + m_name);
    m_done = true;
}

} // namespace db
