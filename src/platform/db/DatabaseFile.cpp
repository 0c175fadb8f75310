#include "platform/db/DatabaseFile.h"

#include "platform/db/Closed.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace db {

QString notPlainFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return systemCause(EISDIR);
    if (S_ISLNK(mode))
        return systemCause(ELOOP);
    if (S_ISFIFO(mode))
        return QStringLiteral("o nome não é um arquivo comum, e sim um canal de comunicação "
                              "(pipe)");
    if (S_ISSOCK(mode))
        return QStringLiteral("o nome não é um arquivo comum, e sim um soquete de comunicação");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return systemCause(ENODEV);
    return QStringLiteral("o nome não é um arquivo comum");
}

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

// Why a new file could not take a name: a folder standing under it is told
// as one; anything else (a file, a link) is a file already there.
QString takenNameCause(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("já existe uma pasta com esse nome");
    return systemCause(EEXIST);
}

// Opening the file and reading its schema is what makes the engine roll back
// a journal left by an interrupted commit (and remove it). Nothing is reported:
// a file that cannot be opened keeps its journal, which then moves with it.
void settleJournal(const QString &file)
{
    if (!exists(journalOf(file)) || !journalInTheWay(file).isEmpty())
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

QString journalInTheWay(const QString &file)
{
    const QString journal = journalOf(file);
    struct stat st;
    if (::lstat(QFile::encodeName(journal).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("o diário %1 está no caminho do banco de dados (%2); remova-o ou "
                          "peça a quem o pôs ali que o remova")
        .arg(nameOf(journal), notPlainFile(st.st_mode));
}

QString journalLeftByAnother(const QString &file)
{
    const QString journal = journalOf(file);
    const QByteArray name = QFile::encodeName(journal);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode)
        || ::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES)
        return {};
    QString who = QStringLiteral("pela conta %1").arg(accountName(st.st_uid));
    if ((st.st_mode & 060) == 060)
        who += QStringLiteral(" e pelo grupo %1").arg(groupName(st.st_gid));
    return QStringLiteral("uma estação parou no meio de uma gravação e deixou o diário %1, da "
                          "conta %2, que só pode ser aberto %3; o banco de dados abre de novo "
                          "quando uma estação de quem pode abrir o diário o abrir e concluir a "
                          "gravação")
        .arg(nameOf(journal), accountName(st.st_uid), who);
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

void refuseWritesPastFileSizeLimit()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

namespace {

void (*beforeLockHook)() = nullptr;
void (*beforeReplaceHook)() = nullptr;

// The name leads to the file open under fd (not removed, not replaced).
bool leadsTo(const QByteArray &name, int fd)
{
    struct stat held, named;
    return ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(name.constData(), &named) == 0
           && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// A folder that refuses a new name refuses it to this user.
QString folderCause(int error)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("a pasta não permite gravação a este usuário");
    return systemCause(error);
}

bool lockWhole(int fd, int *error, short type = F_WRLCK)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &fl) == 0)
        return true;
    *error = errno;
    return false;
}

bool heldElsewhere(int error)
{
    return error == EAGAIN || error == EACCES;
}

// Every user of the installation locks the same file, whatever the umask of
// the one who made it (a file of another user stays as it is: only its owner
// may change it). Only a file reached by this one name: under a hard link to
// another file, the mode is that file's, and stays as it is.
void letEveryoneLock(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_nlink == 1 && (st.st_mode & 0666) != 0666)
        ::fchmod(fd, 0666);
}

bool plainFile(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

// Opens what stands under the name only when it is a plain file: never a
// link's target, never a device or a pipe (that could block the run).
int openPlain(const QByteArray &name, int flags)
{
    const int fd = ::open(name.constData(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0 && !plainFile(fd)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    return fd;
}

// What stands under the name, when it is not a file a run can lock: said as
// what it is, with what to do; empty for a plain file or no file at all.
QString unusable(const QByteArray &name, int *error)
{
    struct stat st;
    *error = 0;
    if (::lstat(name.constData(), &st) != 0) {
        *error = errno == ENOENT ? 0 : errno;
        return *error ? QStringLiteral("não pôde ser examinado: %1").arg(systemCause(*error))
                      : QString();
    }
    const QString remove = QStringLiteral(": remova-o da pasta do sistema e execute o ajuste "
                                          "novamente");
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        return (::stat(name.constData(), &target) == 0
                    ? QStringLiteral("é um atalho (link simbólico) para outro arquivo, e não um "
                                     "arquivo comum")
                    : QStringLiteral("é um atalho (link simbólico) para um arquivo que não "
                                     "existe, e não um arquivo comum"))
               + remove;
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("é uma pasta, e não um arquivo: remova a pasta (ou dê outro nome a "
                              "ela) e execute o ajuste novamente");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("não é um arquivo comum") + remove;
    return {};
}

// Whether the file under the name is another user's (its owner is not the
// user this run acts as): what the operator is told of a file he cannot use
// depends on it. Unknown counts as this user's, so no other user is blamed.
bool anotherUsers(const QByteArray &name)
{
    struct stat st;
    return ::lstat(name.constData(), &st) == 0 && st.st_uid != ::geteuid();
}

// A file this user may not use as it must: what, to this user, it does not
// allow ("lê-lo ...", "usá-lo").
QString notAllowed(bool another, const QString &what)
{
    if (another)
        return QStringLiteral("foi deixado por outro usuário do computador, e este usuário não "
                              "pode %1: se nenhum ajuste estiver em andamento, remova-o da pasta "
                              "do sistema (ou peça a quem o deixou que o remova) e execute o "
                              "ajuste novamente")
            .arg(what);
    return QStringLiteral("é deste mesmo usuário, mas as permissões dele não deixam este usuário "
                          "%1: se nenhum ajuste estiver em andamento, remova-o da pasta do "
                          "sistema e execute o ajuste novamente")
        .arg(what);
}

QString notReplaced(bool another, const QString &cause)
{
    if (another)
        return QStringLiteral("foi deixado por outro usuário sem permitir gravação a este, e não "
                              "pôde ser substituído: %1")
            .arg(cause);
    return QStringLiteral("é deste mesmo usuário, mas as permissões dele não permitem gravação, "
                          "e ele não pôde ser substituído: %1")
        .arg(cause);
}

// A fresh file beside the name, locked and made for every user, under a
// temporary name of its own ("<name>.XXXXXX"). -1 when it cannot be made.
int freshLockedFile(const QByteArray &name, QByteArray *temporary, int *error)
{
    *temporary = name + ".XXXXXX";
    const int fd = ::mkostemp(temporary->data(), O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return -1;
    }
    letEveryoneLock(fd);
    if (!lockWhole(fd, error)) {
        // Taken meanwhile by a station clearing temporary files: another
        // one is made on the next turn.
        ::unlink(temporary->constData());
        ::close(fd);
        *error = 0;
        return -1;
    }
    return fd;
}

enum class Step { Done, Again, Busy, Stop };

// Takes the guard that lets one station at a time replace a lock file it
// cannot use. The guard is never removed, so it never needs replacing: it is
// put in place, whole and open to every user, by a link that fails when a
// guard stands there already.
Step takeGuard(const QByteArray &name, bool anotherLock, int *guard, QString *error)
{
    const QByteArray guardName = name + ".troca";
    const QString guardFile = QFile::decodeName(guardName.mid(guardName.lastIndexOf('/') + 1));
    int e = 0;
    const QString wrong = unusable(guardName, &e);
    if (!wrong.isEmpty()) {
        *error = notReplaced(anotherLock,
                             QStringLiteral("o arquivo %1, que protege essa substituição, %2")
                                 .arg(guardFile, wrong));
        return Step::Stop;
    }
    if (::access(guardName.constData(), F_OK) != 0) {
        QByteArray temporary;
        const int fd = freshLockedFile(name, &temporary, &e);
        if (fd < 0 && e) {
            *error = notReplaced(anotherLock, folderCause(e));
            return Step::Stop;
        }
        if (fd >= 0) {
            ::link(temporary.constData(), guardName.constData()); // EEXIST: another made it
            ::unlink(temporary.constData());
            ::close(fd);
        }
        return Step::Again;
    }
    const int fd = openPlain(guardName, O_RDWR);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP))
        return Step::Again;
    if (fd < 0) {
        const int openError = errno;
        *error = notReplaced(
            anotherLock,
            QStringLiteral("o arquivo %1, que protege essa substituição, %2")
                .arg(guardFile,
                     openError == EACCES || openError == EPERM
                         ? notAllowed(anotherUsers(guardName), QStringLiteral("usá-lo"))
                         : QStringLiteral("não pôde ser aberto (%1)").arg(systemCause(openError))));
        return Step::Stop;
    }
    if (!lockWhole(fd, &e)) {
        ::close(fd);
        if (heldElsewhere(e))
            return Step::Busy;
        *error = notReplaced(anotherLock,
                             QStringLiteral("o arquivo %1, que protege essa substituição, não "
                                            "pôde ser travado (%2)")
                                 .arg(guardFile, systemCause(e)));
        return Step::Stop;
    }
    *guard = fd;
    return Step::Done;
}

// A lock file this user cannot open for writing (another user's): replaced by
// a fresh one that everyone can lock, only when it is proven that nobody
// holds it and that nobody else replaces it at the same time:
// - a read lock on it is taken first: it is refused while a run holds the
//   file, and while it stands no run can take the file;
// - then the guard, which one station at a time holds;
// - holding both, the name must still lead to the file read-locked (another
//   station that replaced it first put a file of its own there, which is
//   held): only then the fresh file, already locked, takes the name.
// A file this user cannot even read is never taken as free.
Step replaceForeign(const QByteArray &name, int *fd, bool *held, QString *error)
{
    const int old = openPlain(name, O_RDONLY);
    if (old < 0 && (errno == ENOENT || errno == ELOOP))
        return Step::Again;
    if (old < 0) {
        const int openError = errno;
        *error = openError == EACCES || openError == EPERM
                     ? notAllowed(anotherUsers(name),
                                  QStringLiteral("lê-lo para saber se um ajuste o usa"))
                     : QStringLiteral("não pôde ser aberto: %1").arg(systemCause(openError));
        return Step::Stop;
    }
    struct stat seen;
    const bool another = ::fstat(old, &seen) == 0 && seen.st_uid != ::geteuid();
    int e = 0;
    if (!lockWhole(old, &e, F_RDLCK)) {
        ::close(old);
        if (heldElsewhere(e)) {
            *held = true;
            return Step::Done;
        }
        *error = QStringLiteral("não pôde ser travado: %1").arg(systemCause(e));
        return Step::Stop;
    }
    int guard = -1;
    const Step g = takeGuard(name, another, &guard, error);
    if (g != Step::Done) {
        ::close(old);
        return g;
    }
    Step step = Step::Again;
    if (leadsTo(name, old)) {
        QByteArray temporary;
        e = 0;
        const int fresh = freshLockedFile(name, &temporary, &e);
        if (fresh >= 0 && beforeReplaceHook)
            beforeReplaceHook();
        if (fresh >= 0 && ::rename(temporary.constData(), name.constData()) == 0) {
            *fd = fresh;
            step = Step::Done;
        } else if (fresh >= 0) {
            e = errno;
            ::unlink(temporary.constData());
            ::close(fresh);
        }
        if (step != Step::Done && e && e != ENOENT) {
            *error = notReplaced(another, folderCause(e));
            step = Step::Stop;
        }
    }
    ::close(guard);
    ::close(old);
    return step;
}

// The temporary files of lock files ("<name>.XXXXXX") that no live station
// holds: left by a station stopped in the middle of a replacement. Removing
// one a station is still preparing only makes it prepare another.
void removeStaleTemporaries(const QString &file)
{
    const QFileInfo info(file);
    const QString prefix = info.fileName() + u'.';
    for (const QString &entry : QDir(info.absolutePath()).entryList(QDir::Files | QDir::Hidden)) {
        if (!entry.startsWith(prefix) || entry.size() != prefix.size() + 6)
            continue;
        bool random = true;
        for (const QChar c : QStringView(entry).mid(prefix.size()))
            random = random && c.isLetterOrNumber() && c.unicode() < 128;
        if (!random)
            continue;
        const QByteArray name = QFile::encodeName(info.absolutePath() + u'/' + entry);
        int fd = openPlain(name, O_RDWR);
        int e = 0;
        bool free = fd >= 0 && lockWhole(fd, &e);
        if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            fd = openPlain(name, O_RDONLY);
            free = fd < 0 ? errno == EACCES || errno == EPERM : lockWhole(fd, &e, F_RDLCK);
        }
        if (free && (fd < 0 || leadsTo(name, fd)))
            ::unlink(name.constData());
        if (fd >= 0)
            ::close(fd);
    }
}

} // namespace

void ExclusiveFileLock::setBeforeLockHook(void (*hook)())
{
    beforeLockHook = hook;
}

void ExclusiveFileLock::setBeforeReplaceHook(void (*hook)())
{
    beforeReplaceHook = hook;
}

ExclusiveFileLock::~ExclusiveFileLock()
{
    unlock();
}

ExclusiveFileLock::Result ExclusiveFileLock::lock(const QString &file, QString *error)
{
    unlock();
    const QByteArray name = QFile::encodeName(file);
    // Every change of what the name leads to is one of three: a file made
    // when there is none (refused when one stands there), a holder removing
    // the file it holds, and the guarded replacement above of a file nobody
    // holds. So the lock counts only when, once taken, the name still leads
    // to the file locked; otherwise it is tried again. A station replacing
    // the file at this very moment holds the guard for an instant: the others
    // wait for it a little.
    constexpr int Attempts = 200;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        int e = 0;
        const QString wrong = unusable(name, &e);
        if (!wrong.isEmpty()) {
            *error = wrong;
            return Result::Failed;
        }
        int fd = openPlain(name, O_RDWR);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0) {
                *error = QStringLiteral("não pôde ser criado: %1").arg(folderCause(errno));
                return Result::Failed;
            }
        } else if (fd < 0 && errno == ELOOP) {
            continue; // became a link or a folder meanwhile: said on the next turn
        } else if (fd < 0 && (errno == EACCES || errno == EPERM)) {
            bool held = false;
            switch (replaceForeign(name, &fd, &held, error)) {
            case Step::Done:
                if (held)
                    return Result::HeldElsewhere;
                break;
            case Step::Again: continue;
            case Step::Busy: ::usleep(10000); continue;
            case Step::Stop: return Result::Failed;
            }
        } else if (fd < 0) {
            *error = QStringLiteral("não pôde ser aberto: %1").arg(systemCause(errno));
            return Result::Failed;
        }
        letEveryoneLock(fd);
        if (beforeLockHook)
            beforeLockHook();
        if (!lockWhole(fd, &e)) {
            ::close(fd);
            if (heldElsewhere(e))
                return Result::HeldElsewhere;
            *error = QStringLiteral("não pôde ser travado: %1").arg(systemCause(e));
            return Result::Failed;
        }
        if (leadsTo(name, fd)) {
            m_fd = fd;
            m_file = file;
            removeStaleTemporaries(file);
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

// Writes the bytes whole to the file open as fd, made under `name`: 0, or
// the errno of the write refused (a test's, at the Write step, first).
int writeWhole(int fd, const char *data, qint64 size, const QString &name)
{
    for (qint64 done = 0; done < size;) {
        if (const int injected = atWholeFileStep(WholeFileStep::Write, name))
            return injected;
        const ssize_t w = ::write(fd, data + done, size_t(size - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return errno ? errno : EIO;
        done += w;
    }
    return 0;
}

// The file's data on the disk: 0, or the errno of the sync refused.
int syncWhole(int fd, const QString &name)
{
    if (const int injected = atWholeFileStep(WholeFileStep::Sync, name))
        return injected;
    return ::fsync(fd) == 0 ? 0 : errno;
}

constexpr auto DigestAlgorithm = QCryptographicHash::Sha256;

// Writes a copy of `size` bytes under `to`, taking each piece from `read`
// (which answers 0, or the system's error number, or -1 for a failure
// without one), and makes it reach the disk. *digest, when asked, is the
// hash of the pieces as they were written.
bool writeCopy(const QString &from, const QString &to, qint64 size,
               const std::function<int(char *, int, qint64)> &read, QString *error,
               int *systemError, bool *readFailed, const std::optional<FileAccess> &access,
               int *written, QByteArray *digest)
{
    if (written)
        *written = -1;
    int failure = 0;
    bool reading = false;
    // Made here, new (never through a name or a link already there) and
    // private, then given who may use it before it holds a byte: the file it
    // will replace's access, or else what a new file gets.
    const int out = createPrivateFile(to, written != nullptr);
    if (out >= 0) {
        atWholeFileStep(WholeFileStep::Created, to);
        failure = giveAccess(out, access ? *access : accessOfNew(to));
    }
    if (out < 0 || failure) {
        if (out < 0)
            failure = errno;
        else
            ::close(out);
        *error =
            QStringLiteral("Não foi possível criar %1: %2.")
                .arg(nameOf(to), failure == EEXIST ? takenNameCause(to) : systemCause(failure));
        if (systemError)
            *systemError = failure;
        return false;
    }
    QCryptographicHash hash(DigestAlgorithm);
    std::vector<char> piece(1 << 20);
    for (qint64 done = 0; done < size && !failure;) {
        const int n = int(std::min<qint64>(qint64(piece.size()), size - done));
        if (const int r = read(piece.data(), n, done)) {
            failure = r;
            reading = true;
            break;
        }
        failure = writeWhole(out, piece.data(), n, to);
        hash.addData(QByteArrayView(piece.data(), n));
        done += n;
    }
    if (!failure)
        failure = syncWhole(out, to);
    if (digest)
        *digest = failure ? QByteArray() : hash.result();
    if (written && !failure) {
        // Judged by the caller through the descriptor that wrote it.
        *written = out;
        return true;
    }
    if (::close(out) != 0 && !failure)
        failure = errno;
    if (!failure)
        return true;
    const QString cause = failure < 0 ? engineCause(SQLITE_IOERR) : systemCause(failure);
    *error = reading ? QStringLiteral("Não foi possível ler %1: %2.").arg(nameOf(from), cause)
                     : QStringLiteral("Não foi possível gravar %1: %2.").arg(nameOf(to), cause);
    if (systemError)
        *systemError = failure < 0 ? 0 : failure;
    if (readFailed)
        *readFailed = reading;
    return false;
}

} // namespace

// Reads n bytes at offset: 0, or the system's error number.
int readAt(int fd, char *buffer, qint64 n, qint64 offset)
{
    for (qint64 got = 0; got < n;) {
        const ssize_t r = ::pread(fd, buffer + got, size_t(n - got), offset + got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return errno;
        if (r == 0)
            return EIO; // the file shrank while it was read
        got += r;
    }
    return 0;
}

namespace {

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

namespace {
// A database file's mark from its size and a read of its first bytes.
QByteArray markOf(qint64 size, const std::function<bool(char *header, int n)> &readHeader)
{
    if (size < 0)
        return {};
    QByteArray header(int(std::min<qint64>(size, 100)), '\0');
    if (!readHeader(header.data(), int(header.size())))
        return {};
    return header + QByteArray::number(size);
}
} // namespace

QByteArray databaseFileMark(const Connection &c, const QString &schema)
{
    sqlite3_file *f = c.engineFile(schema);
    return markOf(engineFileSize(f),
                  [f](char *header, int n) { return engineRead(f, header, n, 0) == 0; });
}

QByteArray databaseFileMark(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return {};
    return markOf(qint64(st.st_size),
                  [fd](char *header, int n) { return readAt(fd, header, n, 0) == 0; });
}

bool copyDatabaseFile(const QString &from, const QString &to, QString *error, int *systemError,
                      bool *reading, const std::optional<FileAccess> &access, int *written,
                      QByteArray *digest)
{
    if (written)
        *written = -1;
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0) {
        const int e = errno;
        if (in >= 0)
            ::close(in);
        *error = QStringLiteral("Não foi possível ler %1: %2.").arg(nameOf(from), systemCause(e));
        if (systemError)
            *systemError = e;
        if (reading)
            *reading = true;
        return false;
    }
    const bool ok = writeCopy(
        from, to, qint64(st.st_size),
        [in](char *buffer, int n, qint64 offset) { return readAt(in, buffer, n, offset); }, error,
        systemError, reading, access, written, digest);
    ::close(in);
    return ok;
}

QByteArray writtenDigest(int fd)
{
    // To the end as it stands, not to a size read before: bytes added count.
    QCryptographicHash hash(DigestAlgorithm);
    std::vector<char> piece(1 << 20);
    for (qint64 offset = 0;;) {
        const ssize_t r = ::pread(fd, piece.data(), piece.size(), offset);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return {};
        if (r == 0)
            return hash.result();
        hash.addData(QByteArrayView(piece.data(), r));
        offset += r;
    }
}

HeldDatabaseFile::HeldDatabaseFile() = default;

HeldDatabaseFile::~HeldDatabaseFile() = default;
HeldDatabaseFile::HeldDatabaseFile(HeldDatabaseFile &&) noexcept = default;
HeldDatabaseFile &HeldDatabaseFile::operator=(HeldDatabaseFile &&) noexcept = default;

void HeldDatabaseFile::hold(const QString &file)
{
    release();
    // Each time the name changed hands while the hold waited; a name that
    // keeps changing is as good as in use.
    constexpr int Attempts = 100;
    for (int attempt = 1;; ++attempt) {
        auto c = std::make_unique<Connection>(connectionString(QString(), file, QString()));
        c->execRaw(QStringLiteral("BEGIN EXCLUSIVE"));
        int moved = 0;
        if (sqlite3_file_control(c->rawHandle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved)
                != SQLITE_OK
            || !moved) {
            m_c = std::move(c);
            return;
        }
        if (attempt == Attempts)
            throw DbError(DbError::Step::Open, file, SQLITE_BUSY,
                          QStringLiteral("database is locked"));
    }
}

void HeldDatabaseFile::holdCopy(const QString &file)
{
    release();
    auto c = std::make_unique<Connection>(connectionString(QString(), file, QString()));
    c->execRaw(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    c->execRaw(QStringLiteral("PRAGMA journal_mode = MEMORY"));
    c->execRaw(QStringLiteral("BEGIN EXCLUSIVE"));
    m_c = std::move(c);
}

qint32 HeldDatabaseFile::stamp() const
{
    sqlite3_file *f = m_c ? m_c->engineFile(QStringLiteral("main")) : nullptr;
    unsigned char b[4] = {};
    if (!f || engineFileSize(f) < 64 || engineRead(f, reinterpret_cast<char *>(b), 4, 60) != 0)
        return 0;
    return qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]);
}

void HeldDatabaseFile::restamp(qint32 value)
{
    m_c->execRaw(QStringLiteral("PRAGMA user_version = %1").arg(value));
    m_c->execRaw(QStringLiteral("COMMIT"));
}

void HeldDatabaseFile::release()
{
    m_c.reset();
}

QByteArray HeldDatabaseFile::mark() const
{
    return m_c ? databaseFileMark(*m_c, QStringLiteral("main")) : QByteArray();
}

bool HeldDatabaseFile::copyTo(const QString &to, QString *error, int *systemError,
                              const std::optional<FileAccess> &access, int *written,
                              QByteArray *digest) const
{
    if (written)
        *written = -1;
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
        systemError, nullptr, access, written, digest);
}

namespace {

// Whether this user may give a file of its own the group: a member of it
// (or the system's administrator, who may give any).
bool mayGiveGroup(gid_t group)
{
    return ::geteuid() == 0 || inThisSession(group);
}

} // namespace

FileAccess databaseAccess(const QString &folder)
{
    // As a new file made 0660 there: a folder's default access list gives
    // its listed users what it gives every new file of the folder.
    FileAccess access = accessOfNew(folder + QStringLiteral("/Con000.mdb"), 0660);
    // The office's group is the folder's: the system gives it to every new
    // file where the folder carries the set-group bit, and this user gives it
    // where it may. A folder of a group this user is not in (one every user
    // may write) leaves the file in the user's own group, which then shares
    // it, as a new file made 0660 there would be.
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && (st.st_mode & S_ISGID) == 0 && mayGiveGroup(st.st_gid))
        access.group = st.st_gid;
    return access;
}

namespace {

// The model's whole content, read from a plain file only (never waiting on a
// pipe or a device put under its name), as a database of the program keeps
// it: with a rollback journal. Empty with the cause in words when it cannot
// be read or is no model.
std::optional<QByteArray> readModel(const QString &model, QString *cause)
{
    const int in = ::open(QFile::encodeName(model).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    std::optional<QByteArray> bytes;
    if (in < 0 || ::fstat(in, &st) != 0) {
        *cause = systemCause(errno ? errno : EIO);
    } else if (!S_ISREG(st.st_mode)) {
        *cause = notPlainFile(st.st_mode);
    } else if (st.st_size == 0) {
        *cause = QStringLiteral("o arquivo está vazio (0 bytes)");
    } else {
        bytes = QByteArray(qsizetype(st.st_size), Qt::Uninitialized);
        if (const int failure = readAt(in, bytes->data(), bytes->size(), 0)) {
            *cause = systemCause(failure);
            bytes.reset();
        }
    }
    if (in >= 0)
        ::close(in);
    // A model left in write-ahead-log mode keeps its last changes in
    // "<model>-wal" until they are moved into it: without that file (or with
    // it empty) the model is whole, and its copy keeps its changes in the
    // file itself as every database here does; with it, the model as read
    // could lack them.
    constexpr qsizetype WriteVersion = 18, ReadVersion = 19;
    if (bytes && bytes->size() > ReadVersion && bytes->startsWith("SQLite format 3")
        && (bytes->at(WriteVersion) == 2 || bytes->at(ReadVersion) == 2)) {
        const QString wal = model + QStringLiteral("-wal");
        struct stat w;
        if (::lstat(QFile::encodeName(wal).constData(), &w) == 0
            && (!S_ISREG(w.st_mode) || w.st_size > 0)) {
            *cause = QStringLiteral("está no modo WAL e o arquivo %1 ao lado dele pode ter "
                                    "alterações que ainda não entraram nele; copie-o de novo da "
                                    "instalação")
                         .arg(nameOf(wal));
            bytes.reset();
        } else {
            (*bytes)[WriteVersion] = 1;
            (*bytes)[ReadVersion] = 1;
        }
    }
    return bytes;
}

bool bindAndRun(sqlite3 *h, const DatabaseStatement &s)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = s.sql.toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        return false;
    std::vector<QByteArray> keep;
    bool done = false;
    try {
        done = bindRaw(st, s.values, keep) && sqlite3_step(st) == SQLITE_DONE;
    } catch (const DbError &) {
    }
    sqlite3_finalize(st);
    return done;
}

// The model's content with the statements run on it, in memory only: no
// file is opened by name for it. Empty with the engine's code on failure.
std::optional<QByteArray> filledModel(const QByteArray &model,
                                      const std::vector<DatabaseStatement> &statements, int *code)
{
    sqlite3 *h = nullptr;
    *code = sqlite3_open_v2(":memory:", &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const auto failed = [&] {
        if (*code == SQLITE_OK)
            *code = h ? sqlite3_errcode(h) : SQLITE_NOMEM;
        if (*code == SQLITE_OK || *code == SQLITE_DONE || *code == SQLITE_ROW)
            *code = SQLITE_ERROR;
        sqlite3_close(h);
        return std::nullopt;
    };
    if (*code != SQLITE_OK)
        return failed();
    auto *buffer = static_cast<unsigned char *>(sqlite3_malloc64(sqlite3_uint64(model.size())));
    if (!buffer) {
        *code = SQLITE_NOMEM;
        return failed();
    }
    std::copy(model.begin(), model.end(), buffer);
    // Freed by the engine, also when it refuses the content.
    *code = sqlite3_deserialize(h, "main", buffer, model.size(), model.size(),
                                SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
    if (*code != SQLITE_OK || !registerCollation(h)
        || sqlite3_exec(h, "PRAGMA foreign_keys = ON; BEGIN", nullptr, nullptr, nullptr)
               != SQLITE_OK)
        return failed();
    for (const DatabaseStatement &s : statements)
        if (!bindAndRun(h, s))
            return failed();
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return failed();
    sqlite3_int64 size = 0;
    unsigned char *bytes = sqlite3_serialize(h, "main", &size, 0);
    if (!bytes) {
        *code = SQLITE_NOMEM;
        return failed();
    }
    QByteArray content(reinterpret_cast<const char *>(bytes), qsizetype(size));
    sqlite3_free(bytes);
    sqlite3_close(h);
    return content;
}

// The name leads to the very file open as fd.
bool namesFile(const QString &name, int fd)
{
    struct stat named, held;
    return ::lstat(QFile::encodeName(name).constData(), &named) == 0 && ::fstat(fd, &held) == 0
           && named.st_dev == held.st_dev && named.st_ino == held.st_ino;
}

void syncFolder(const QString &file)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The file open as fd takes the name `file`, which it never replaces: linked
// there as the very file open (the name `work` it was made under may lead
// elsewhere by now). Where the disk keeps no links (or the system shows no
// open files), it is renamed, and what then stands under the name is
// checked: something else than the file made (another put it under the work
// name meanwhile) is taken off the name again. 0, or the errno (EEXIST: the
// name is taken; ESTALE: another file took the work name).
int publish(int fd, const QString &work, const QString &file)
{
    bool linked = false;
    if (const int refused = takeFreeName(fd, work, file, &linked))
        return refused;
    if (linked)
        return 0;
    if (namesFile(file, fd))
        return 0;
    ::unlink(QFile::encodeName(file).constData());
    return ESTALE;
}

} // namespace

bool createDatabaseFile(const QString &model, const QString &file, const FileAccess &access,
                        const std::vector<DatabaseStatement> &statements, QString *error)
{
    const QString work = file + QStringLiteral(".novo");
    const QString workName = nameOf(work);
    // What stands under the work name is looked at, never opened: a plain
    // file is the leftover of an attempt that stopped halfway (its journal
    // goes with it, never to be rolled into the new copy); anything else is
    // not the program's, and stays.
    struct stat st;
    const bool taken = ::lstat(QFile::encodeName(work).constData(), &st) == 0;
    if (taken && !S_ISREG(st.st_mode)) {
        *error =
            QStringLiteral("o nome de trabalho %1 já está tomado (%2), e foi deixado como está")
                .arg(workName, refusedFileCause(work));
        return false;
    }
    if (taken && !removeDatabaseFile(work, error))
        return false;
    QString cause;
    const std::optional<QByteArray> content = readModel(model, &cause);
    if (!content) {
        *error = QStringLiteral("o modelo %1 não pôde ser lido (%2)").arg(nameOf(model), cause);
        return false;
    }
    int code = SQLITE_OK;
    const std::optional<QByteArray> bytes = filledModel(*content, statements, &code);
    if (!bytes) {
        *error = QStringLiteral("o modelo %1 não pôde ser preparado (%2)")
                     .arg(nameOf(model), engineCause(code));
        return false;
    }
    int failure = 0;
    const int out = createPrivateFile(work);
    if (out < 0) {
        *error = errno == EEXIST
                     ? QStringLiteral("o nome de trabalho %1 foi tomado por outro arquivo durante "
                                      "a criação, e foi deixado como está")
                           .arg(workName)
                     : systemCause(errno ? errno : EIO);
        return false;
    }
    atWholeFileStep(WholeFileStep::Created, work);
    failure = giveAccess(out, access);
    if (!failure)
        failure = writeWhole(out, bytes->constData(), bytes->size(), work);
    if (!failure)
        failure = syncWhole(out, work);
    if (failure) {
        *error = systemCause(failure);
    } else if (!clearStaleJournal(file, error)) {
        failure = -1;
    } else if ((failure = publish(out, work, file)) == EEXIST) {
        *error = QStringLiteral("o arquivo %1 já existe").arg(nameOf(file));
    } else if (failure == ESTALE) {
        *error = QStringLiteral("o nome de trabalho %1 foi tomado por outro arquivo durante a "
                                "criação")
                     .arg(workName);
    } else if (failure) {
        *error = systemCause(failure);
    }
    // The work name goes only while it still leads to the file made here.
    if (namesFile(work, out))
        ::unlink(QFile::encodeName(work).constData());
    ::close(out);
    if (failure)
        return false;
    syncFolder(file);
    return true;
}

QString modelProblem(const QString &model)
{
    QString cause;
    return readModel(model, &cause) ? QString() : cause;
}

bool removeDatabaseFile(const QString &file, QString *error, int *systemError)
{
    if (exists(file) && ::unlink(QFile::encodeName(file).constData()) != 0) {
        const int e = errno;
        *error = systemCause(e);
        if (systemError)
            *systemError = e;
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
