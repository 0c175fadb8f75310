#include "platform/db/DatabaseFile.h"

#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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
    case EINVAL:
        return QStringLiteral("o sistema não aceitou o pedido para essa pasta ou esse arquivo (o "
                              "disco ou o compartilhamento não oferece essa operação)");
    case EOPNOTSUPP:
    case ENOSYS: return QStringLiteral("o disco ou o compartilhamento não oferece essa operação");
    case ELOOP: return QStringLiteral("o nome é um atalho, não um arquivo");
    case ENXIO:
    case ENODEV: return QStringLiteral("o nome não é um arquivo comum, e sim um dispositivo");
    case ESTALE:
    case ENOTCONN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETDOWN:
    case ENETUNREACH:
    case ECONNRESET:
    case ECONNREFUSED: return QStringLiteral("a pasta da rede não responde ou foi desconectada");
    case EDEADLK: return QStringLiteral("a trava esperaria por outra estação, que também espera");
    case EFBIG:
    case EOVERFLOW: return QStringLiteral("o arquivo é grande demais");
    case ENOMEM: return QStringLiteral("falta memória no computador");
    case EINTR: return QStringLiteral("a operação foi interrompida");
    case EBADF: return QStringLiteral("o arquivo não estava aberto para essa operação");
    default: return QStringLiteral("o sistema respondeu com o erro número %1").arg(error);
    }
}

namespace {

void (*beforeLockHook)() = nullptr;

// The name leads to the file open under fd (not removed, not replaced).
bool leadsTo(const QByteArray &name, int fd)
{
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::stat(name.constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A folder that refuses a new name refuses it to this user.
QString folderCause(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("a pasta não permite gravação a este usuário");
    return systemCause(error);
}

bool lockWhole(int fd, int *error)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    *error = errno;
    return false;
}

bool heldByAnyone(int fd)
{
    struct flock fl = {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

// Every user of the installation locks the same file, whatever the umask of
// the one who made it.
void letEveryoneLock(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_mode & 0666) != 0666)
        ::fchmod(fd, 0666);
}

} // namespace

void ExclusiveFileLock::setBeforeLockHook(void (*hook)())
{
    beforeLockHook = hook;
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    unlock();
}

ExclusiveFileLock::Result ExclusiveFileLock::lock(const QString &file, QString *error)
{
    unlock();
    const QByteArray name = QFile::encodeName(file);
    // The file may be removed by the holder that is just finishing, or
    // replaced by a station that found it unusable: the lock counts only when
    // the name still leads to the file that was locked.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                *error = QStringLiteral("não pôde ser criado: %1").arg(folderCause(errno));
                return Result::Failed;
            }
            letEveryoneLock(fd);
        } else if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            // Left by another user, with rights that keep this one from
            // locking it: replaced by a file of the same name that everyone
            // can lock, unless somebody holds it.
            const int reader = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (reader >= 0) {
                const bool held = heldByAnyone(reader);
                ::close(reader);
                if (held)
                    return Result::HeldElsewhere;
            }
            QByteArray temporary = name + ".XXXXXX";
            fd = ::mkostemp(temporary.data(), O_CLOEXEC);
            if (fd < 0) {
                *error = QStringLiteral("foi deixado por outro usuário sem permitir gravação a "
                                        "este, e não pôde ser substituído: %1")
                             .arg(folderCause(errno));
                return Result::Failed;
            }
            letEveryoneLock(fd);
            int lockError = 0;
            if (!lockWhole(fd, &lockError)
                || ::rename(temporary.constData(), name.constData()) != 0) {
                const int e = lockError ? lockError : errno;
                ::unlink(temporary.constData());
                ::close(fd);
                *error = QStringLiteral("foi deixado por outro usuário sem permitir gravação a "
                                        "este, e não pôde ser substituído: %1")
                             .arg(folderCause(e));
                return Result::Failed;
            }
        } else if (fd < 0) {
            *error = QStringLiteral("não pôde ser aberto: %1").arg(systemCause(errno));
            return Result::Failed;
        }
        if (beforeLockHook)
            beforeLockHook();
        int lockError = 0;
        if (!lockWhole(fd, &lockError)) {
            ::close(fd);
            if (lockError == EAGAIN || lockError == EACCES)
                return Result::HeldElsewhere;
            *error = QStringLiteral("não pôde ser travado: %1").arg(systemCause(lockError));
            return Result::Failed;
        }
        if (leadsTo(name, fd)) {
            m_fd = fd;
            m_file = file;
            return Result::Locked;
        }
        ::close(fd);
    }
    return Result::HeldElsewhere;
}

bool ExclusiveFileLock::stillHeld() const
{
    return m_fd >= 0 && leadsTo(QFile::encodeName(m_file), m_fd);
}

void ExclusiveFileLock::removeAndUnlock()
{
    if (stillHeld())
        ::unlink(QFile::encodeName(m_file).constData());
    unlock();
}

void ExclusiveFileLock::unlock()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

namespace {

// Writes a copy of `size` bytes under `to`, taking each piece from `read`
// (which answers 0, or the system's error number, or -1 for a failure
// without one), and makes it reach the disk.
bool writeCopy(const QString &from, const QString &to, qint64 size,
               const std::function<int(char *, int, qint64)> &read, QString *error,
               int *systemError)
{
    int failure = 0;
    bool reading = false;
    const int out =
        ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        failure = errno;
        *error =
            QStringLiteral("Não foi possível criar %1: %2.").arg(nameOf(to), systemCause(failure));
        if (systemError)
            *systemError = failure;
        return false;
    }
    std::vector<char> piece(1 << 20);
    for (qint64 done = 0; done < size && !failure;) {
        const int n = int(std::min<qint64>(qint64(piece.size()), size - done));
        if (const int r = read(piece.data(), n, done)) {
            failure = r;
            reading = true;
            break;
        }
        for (int written = 0; written < n && !failure;) {
            const ssize_t w = ::write(out, piece.data() + written, size_t(n - written));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0)
                failure = errno;
            else
                written += int(w);
        }
        done += n;
    }
    if (!failure && ::fsync(out) != 0)
        failure = errno;
    if (::close(out) != 0 && !failure)
        failure = errno;
    if (!failure)
        return true;
    const QString cause = failure < 0 ? engineCause(SQLITE_IOERR) : systemCause(failure);
    *error = reading ? QStringLiteral("Não foi possível ler %1: %2.").arg(nameOf(from), cause)
                     : QStringLiteral("Não foi possível gravar %1: %2.").arg(nameOf(to), cause);
    if (systemError)
        *systemError = failure < 0 ? 0 : failure;
    return false;
}

qint64 engineFileSize(sqlite3_file *f)
{
    sqlite3_int64 size = 0;
    return f && f->pMethods->xFileSize(f, &size) == SQLITE_OK ? qint64(size) : -1;
}

// Reads through the engine's own descriptor: nothing is opened or closed.
int engineRead(sqlite3_file *f, char *buffer, int n, qint64 offset)
{
    return f->pMethods->xRead(f, buffer, n, offset) == SQLITE_OK ? 0 : -1;
}

} // namespace

QByteArray databaseFileMark(const Connection &c, const QString &schema)
{
    sqlite3_file *f = c.engineFile(schema);
    const qint64 size = engineFileSize(f);
    if (size < 0)
        return {};
    QByteArray header(int(std::min<qint64>(size, 100)), '\0');
    if (engineRead(f, header.data(), int(header.size()), 0) != 0)
        return {};
    return header + QByteArray::number(size);
}

bool copyDatabaseFile(const QString &from, const QString &to, QString *error, int *systemError)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0) {
        const int e = errno;
        if (in >= 0)
            ::close(in);
        *error = QStringLiteral("Não foi possível ler %1: %2.").arg(nameOf(from), systemCause(e));
        if (systemError)
            *systemError = e;
        return false;
    }
    const bool ok = writeCopy(
        from, to, qint64(st.st_size),
        [in](char *buffer, int n, qint64 offset) {
            for (int got = 0; got < n;) {
                const ssize_t r = ::pread(in, buffer + got, size_t(n - got), offset + got);
                if (r < 0 && errno == EINTR)
                    continue;
                if (r < 0)
                    return errno;
                if (r == 0)
                    return EIO; // the file shrank while it was copied
                got += int(r);
            }
            return 0;
        },
        error, systemError);
    ::close(in);
    return ok;
}

HeldDatabaseFile::HeldDatabaseFile() = default;

HeldDatabaseFile::~HeldDatabaseFile() = default;
HeldDatabaseFile::HeldDatabaseFile(HeldDatabaseFile &&) noexcept = default;
HeldDatabaseFile &HeldDatabaseFile::operator=(HeldDatabaseFile &&) noexcept = default;

void HeldDatabaseFile::hold(const QString &file)
{
    release();
    auto c = std::make_unique<Connection>(connectionString(QString(), file, QString()));
    c->execRaw(QStringLiteral("BEGIN EXCLUSIVE"));
    m_c = std::move(c);
}

void HeldDatabaseFile::release()
{
    m_c.reset();
}

QByteArray HeldDatabaseFile::mark() const
{
    return m_c ? databaseFileMark(*m_c, QStringLiteral("main")) : QByteArray();
}

bool HeldDatabaseFile::copyTo(const QString &to, QString *error, int *systemError) const
{
    sqlite3_file *f = m_c ? m_c->engineFile(QStringLiteral("main")) : nullptr;
    const qint64 size = engineFileSize(f);
    const QString from = m_c ? m_c->path() : QString();
    if (size < 0) {
        *error = QStringLiteral("Não foi possível ler %1: %2.")
                     .arg(nameOf(from), engineCause(SQLITE_IOERR));
        if (systemError)
            *systemError = 0;
        return false;
    }
    return writeCopy(
        from, to, size,
        [f](char *buffer, int n, qint64 offset) { return engineRead(f, buffer, n, offset); }, error,
        systemError);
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
