#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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

QString systemCause(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("o disco está cheio");
    case EACCES:
    case EPERM: return QStringLiteral("a pasta ou o arquivo não permite gravação");
    case EROFS: return QStringLiteral("o disco só permite leitura");
    case EISDIR:
    case ENOTEMPTY: return QStringLiteral("existe uma pasta com esse nome");
    case ENOTDIR: return QStringLiteral("parte do caminho não é uma pasta");
    case EIO: return QStringLiteral("houve um erro de leitura ou gravação no disco");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("o arquivo está em uso");
    case EAGAIN: return QStringLiteral("o arquivo está em uso por outra estação");
    case ENOENT: return QStringLiteral("o arquivo ou a pasta não existe");
    case EEXIST: return QStringLiteral("já existe um arquivo com esse nome");
    case EXDEV: return QStringLiteral("os arquivos estão em discos diferentes");
    case ENAMETOOLONG: return QStringLiteral("o nome do arquivo é longo demais");
    case EMFILE:
    case ENFILE: return QStringLiteral("há arquivos abertos demais no computador");
    case ENOLCK: return QStringLiteral("a pasta não permite travar arquivos");
    default: return QStringLiteral("o sistema respondeu com o erro número %1").arg(error);
    }
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    unlock();
}

ExclusiveFileLock::Result ExclusiveFileLock::lock(const QString &file, QString *error)
{
    unlock();
    const QByteArray name = QFile::encodeName(file);
    // The file may be removed by the holder that is just finishing: the lock
    // counts only when the name still leads to the file that was locked.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) {
            *error = systemCause(errno);
            return Result::Failed;
        }
        struct flock fl = {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        if (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
            const int e = errno;
            ::close(fd);
            if (e == EAGAIN || e == EACCES)
                return Result::HeldElsewhere;
            *error = systemCause(e);
            return Result::Failed;
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(name.constData(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_file = file;
            return Result::Locked;
        }
        ::close(fd);
    }
    return Result::HeldElsewhere;
}

void ExclusiveFileLock::removeAndUnlock()
{
    if (m_fd >= 0)
        ::unlink(QFile::encodeName(m_file).constData());
    unlock();
}

void ExclusiveFileLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool removeDatabaseFile(const QString &file, QString *error)
{
    if (exists(file) && ::unlink(QFile::encodeName(file).constData()) != 0) {
        *error = systemCause(errno);
        return false;
    }
    ::unlink(QFile::encodeName(journalOf(file)).constData());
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
    // exists() above: a rename never replaces what is under the new name.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        *error = systemCause(errno);
        return false;
    }
    if (!exists(journalOf(from)))
        return true;
    if (std::rename(QFile::encodeName(journalOf(from)).constData(),
                    QFile::encodeName(journalOf(to)).constData())
        == 0)
        return true;
    *error = QStringLiteral("o diário %1 não pôde ser renomeado com o arquivo (%2)")
                 .arg(nameOf(journalOf(from)), systemCause(errno));
    if (std::rename(QFile::encodeName(to).constData(), QFile::encodeName(from).constData()) != 0)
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
    if (std::rename(QFile::encodeName(journal).constData(), QFile::encodeName(aside).constData())
        == 0)
        return true;
    *error = QStringLiteral("o arquivo %1, deixado por um banco de dados que não existe mais, "
                            "não pôde ser afastado (%2); remova-o antes")
                 .arg(nameOf(journal), systemCause(errno));
    return false;
}

} // namespace db
