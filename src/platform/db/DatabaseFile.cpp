#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>

namespace db {

namespace {

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

bool exists(const QString &path)
{
    // A dangling link or a folder counts as taken, as the file system sees it.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Opening the file and reading its schema is what makes the engine roll back
// a journal left by an interrupted commit (and remove it). Nothing is reported:
// a file that cannot be opened keeps its journal, which then moves with it.
void settleJournal(const QString &file)
{
    if (!exists(journalOf(file)))
        return;
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &h, SQLITE_OPEN_READWRITE, nullptr)
        == SQLITE_OK)
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

} // namespace

QString journalOf(const QString &file)
{
    return file + QStringLiteral("-journal");
}

bool isDatabaseFileOrJournal(const QString &path, const QString &databaseFile)
{
    const QString p = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    struct stat seen;
    const bool pExists = ::stat(QFile::encodeName(p).constData(), &seen) == 0;
    for (const QString &f : {databaseFile, journalOf(databaseFile)}) {
        const QString own = QDir::cleanPath(QFileInfo(f).absoluteFilePath());
        if (p == own)
            return true;
        struct stat s;
        if (pExists && ::stat(QFile::encodeName(own).constData(), &s) == 0
            && s.st_dev == seen.st_dev && s.st_ino == seen.st_ino)
            return true;
    }
    return false;
}

bool removeDatabaseFile(const QString &file, QString *error)
{
    if (exists(file)) {
        QFile f(file);
        if (!f.remove()) {
            *error = f.errorString();
            return false;
        }
    }
    QFile::remove(journalOf(file));
    return true;
}

bool renameDatabaseFile(const QString &from, const QString &to, QString *error)
{
    if (exists(to)) {
        *error = QStringLiteral("já existe o arquivo %1").arg(nameOf(to));
        return false;
    }
    if (!clearStaleJournal(to, error))
        return false;
    settleJournal(from);
    QFile f(from);
    if (!f.rename(to)) {
        *error = f.errorString();
        return false;
    }
    if (!exists(journalOf(from)))
        return true;
    QFile j(journalOf(from));
    if (j.rename(journalOf(to)))
        return true;
    *error = QStringLiteral("o diário %1 não pôde ser renomeado com o arquivo (%2)")
                 .arg(nameOf(journalOf(from)), j.errorString());
    QFile back(to);
    if (!back.rename(from))
        *error += QStringLiteral("; o arquivo ficou com o nome %1: renomeie-o para %2")
                      .arg(nameOf(to), nameOf(from));
    return false;
}

bool clearStaleJournal(const QString &file, QString *error)
{
    const QString journal = journalOf(file);
    if (!exists(journal) || exists(file))
        return true;
    QString aside = journal + QStringLiteral(".orfao");
    for (int n = 2; exists(aside); ++n)
        aside = journal + QStringLiteral(".orfao") + QString::number(n);
    QFile j(journal);
    if (j.rename(aside))
        return true;
    *error = QStringLiteral("o arquivo %1, deixado por um banco de dados que não existe mais, "
                            "não pôde ser afastado (%2); remova-o antes")
                 .arg(nameOf(journal), j.errorString());
    return false;
}

} // namespace db
