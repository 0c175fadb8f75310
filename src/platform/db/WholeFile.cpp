#include "platform/db/WholeFile.h"

#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

WholeFileHook fileHook = nullptr;

int atStep(WholeFileStep step, const QString &partial)
{
    return fileHook ? fileHook(step, partial) : 0;
}

// The system's answer to a call, or the refusal a test stands in its place
// (-1 with its errno).
template <typename Call>
auto answered(WholeFileStep step, const QString &partial, Call call) -> decltype(call())
{
    errno = 0;
    if (const int injected = atStep(step, partial)) {
        errno = injected;
        return -1;
    }
    return call();
}

void syncFolderOf(const QString &file)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Beside the file, under a name no other run takes (made with O_EXCL, and
// another drawn when taken): the chosen name's own base, cut where the whole
// would not fit in a name of this folder, then ".parcial-" and a random part.
QString partialName(const QString &path)
{
    const QFileInfo f(path);
    const QString folder = f.absolutePath();
    const QString own =
        QStringLiteral(".parcial-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    long room = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (room <= 0)
        room = 255;
    room -= QFile::encodeName(own).size();
    QString base = f.completeBaseName();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room)
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    return folder + u'/' + base + own;
}

constexpr qsizetype Block = 1 << 16;

QString takenMeanwhile()
{
    return QStringLiteral("outro arquivo tomou o nome enquanto este era gravado, e foi deixado "
                          "como está");
}

// The umask, read without changing it (another thread may be making a file
// at this instant): from the system's account of this process, else by
// setting it back at once.
mode_t currentUmask()
{
    // Read whole: the system gives its own files a size of 0, so a read that
    // stops at the size reads nothing.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            bool ok = false;
            if (line.startsWith("Umask:"))
                if (const uint mask = line.mid(6).trimmed().toUInt(&ok, 8); ok)
                    return mode_t(mask) & 0777;
        }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

// An access list as the system stores it: a 4-byte version (2), then an
// entry of 8 bytes (tag, permissions, id) for each, in the order of their
// tags.
namespace acl {
constexpr quint16 Owner = 0x01, User = 0x02, OwnGroup = 0x04, Group = 0x08, Mask = 0x10,
                  Others = 0x20;
constexpr qsizetype Header = 4, Entry = 8;
const char *const Access = "system.posix_acl_access";
const char *const Default = "system.posix_acl_default";

bool valid(const QByteArray &list)
{
    quint32 version = 0;
    if (list.size() < Header + 3 * Entry || (list.size() - Header) % Entry != 0)
        return false;
    std::memcpy(&version, list.constData(), sizeof version);
    return version == 2;
}

quint16 tagAt(const QByteArray &list, qsizetype at)
{
    quint16 tag = 0;
    std::memcpy(&tag, list.constData() + at, sizeof tag);
    return tag;
}

bool has(const QByteArray &list, quint16 tag)
{
    for (qsizetype at = Header; at < list.size(); at += Entry)
        if (tagAt(list, at) == tag)
            return true;
    return false;
}

// Each entry's permissions through `change(tag, permissions)`.
template <typename Change> QByteArray changed(QByteArray list, Change change)
{
    for (qsizetype at = Header; at < list.size(); at += Entry) {
        quint16 perm = 0;
        std::memcpy(&perm, list.constData() + at + 2, sizeof perm);
        perm = quint16(change(tagAt(list, at), perm) & 7);
        std::memcpy(list.data() + at + 2, &perm, sizeof perm);
    }
    return list;
}

// The class a mode's group bits stand for: the mask where the list has one.
quint16 groupClass(const QByteArray &list)
{
    return has(list, Mask) ? Mask : OwnGroup;
}

// The list with the mode's owner, group class and others bits, as a change
// of mode sets them.
QByteArray withMode(const QByteArray &list, mode_t mode)
{
    const quint16 group = groupClass(list);
    return changed(list, [&](quint16 tag, quint16 perm) -> unsigned {
        if (tag == Owner)
            return mode >> 6;
        if (tag == group)
            return mode >> 3;
        if (tag == Others)
            return mode;
        return perm;
    });
}

// The mode bits the list stands for.
mode_t modeOf(const QByteArray &list)
{
    mode_t mode = 0;
    const quint16 group = groupClass(list);
    changed(list, [&](quint16 tag, quint16 perm) {
        if (tag == Owner)
            mode |= mode_t(perm) << 6;
        else if (tag == group)
            mode |= mode_t(perm) << 3;
        else if (tag == Others)
            mode |= perm;
        return perm;
    });
    return mode;
}

// What the file's own group may do, as mode bits: its entry within the mask.
mode_t ownGroupMode(const QByteArray &list)
{
    unsigned own = 7, mask = 7;
    changed(list, [&](quint16 tag, quint16 perm) {
        if (tag == OwnGroup)
            own = perm;
        else if (tag == Mask)
            mask = perm;
        return perm;
    });
    return mode_t(own & mask) << 3;
}

// The file's list, or the folder's default one: empty when there is none
// (or the disk keeps none).
QByteArray read(const QByteArray &name, const char *which, bool followLink)
{
    const auto get = followLink ? ::getxattr : ::lgetxattr;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = get(name.constData(), which, nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray list(size, '\0');
        const ssize_t got = get(name.constData(), which, list.data(), size_t(size));
        if (got >= 0) {
            list.truncate(got);
            return valid(list) ? list : QByteArray();
        }
        if (errno != ERANGE)
            return {};
    }
    return {};
}
} // namespace acl

// A change the disk itself cannot keep (FAT's modes, a share's fixed ones):
// refused by its driver, the file goes on without it. On a file this user
// made, nothing else answers these.
bool diskKeepsNone(int error)
{
    return error == EPERM || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}

// What a file put in place of this one may carry of who may use it: never
// the set-id or sticky bits; its access list whole.
FileAccess accessToKeep(const QByteArray &name, const struct stat &st)
{
    return FileAccess{st.st_mode & 0777, st.st_gid, st.st_uid, acl::read(name, acl::Access, false)};
}

// The name the file open as fd was made under, as the system shows it.
QString openFileName(int fd)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    QByteArray name(4096, '\0');
    const ssize_t n = ::readlink(self.constData(), name.data(), size_t(name.size()));
    if (n <= 0 || n >= name.size())
        return {};
    name.truncate(n);
    return QFile::decodeName(name);
}

// On a disk that keeps modes and refuses their change: the file open as fd,
// made under `made` and still empty, made again there as the system makes a
// new file with `mode` (the umask has its say), under the same descriptor.
// Its group is given as asked; one the system refuses leaves no file. 0, or
// the errno of the step refused (EPERM when the file is no longer the one
// made under that name, or has a byte already).
int madeAgain(int fd, const QString &made, mode_t mode, gid_t group)
{
    const QByteArray name = QFile::encodeName(made);
    struct stat held, named;
    if (made.isEmpty() || ::fstat(fd, &held) != 0 || held.st_size != 0 || held.st_nlink != 1
        || ::lstat(name.constData(), &named) != 0 || named.st_dev != held.st_dev
        || named.st_ino != held.st_ino)
        return EPERM;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::unlink(name.constData()) != 0)
        return errno ? errno : EIO;
    const int again =
        ::open(name.constData(), (flags & O_ACCMODE) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
               mode & 0777);
    if (again < 0)
        return errno ? errno : EIO;
    struct stat st;
    int error = ::fstat(again, &st) != 0 ? errno : 0;
    if (!error && group != gid_t(-1) && st.st_gid != group && ::fchown(again, uid_t(-1), group) != 0
        && !diskKeepsNone(errno))
        error = errno;
    if (!error && ::dup3(again, fd, O_CLOEXEC) < 0)
        error = errno ? errno : EIO;
    if (error)
        ::unlink(name.constData());
    ::close(again);
    return error;
}

} // namespace

bool leadsTo(const QString &name, int fd)
{
    struct stat named, held;
    return fd >= 0 && ::lstat(QFile::encodeName(name).constData(), &named) == 0
           && ::fstat(fd, &held) == 0 && S_ISREG(named.st_mode) && named.st_dev == held.st_dev
           && named.st_ino == held.st_ino;
}

QString swappedMeanwhile()
{
    return QStringLiteral("outro programa trocou o arquivo enquanto ele era gravado: o nome não "
                          "leva ao arquivo que este programa gravou");
}

void setWholeFileHook(WholeFileHook hook)
{
    fileHook = hook;
}

QString cannotWrite(const QString &path, int error)
{
    const QFileInfo pasta(QFileInfo(path).absolutePath());
    if (error == 0) {
        const QStorageInfo disco(pasta.absoluteFilePath());
        if (!pasta.isDir())
            error = ENOENT;
        else if (disco.isValid() && disco.bytesAvailable() < 1024 * 1024)
            error = ENOSPC;
        else if (!pasta.isWritable())
            error = EACCES;
        else
            error = EIO;
    }
    return cannotWrite(path, systemCause(error));
}

QString cannotWrite(const QString &path, const QString &cause)
{
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), cause);
}

QString refusedFileCause(const QString &path, std::optional<FileAccess> *replaced)
{
    if (replaced)
        replaced->reset();
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? QString() : systemCause(errno);
    if (S_ISDIR(st.st_mode))
        return systemCause(EISDIR);
    if (S_ISLNK(st.st_mode))
        return systemCause(ELOOP);
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return systemCause(ENODEV);
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("o nome não é um arquivo comum, e sim um canal de comunicação "
                              "(pipe)");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("o nome não é um arquivo comum, e sim um soquete de comunicação");
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("o nome não é um arquivo comum");
    // A file this user may not write (read-only, another's, on a disk that
    // only reads) is kept, as the system would keep it from being written in
    // place: its answer decides, not the mode bits. Another account's file is
    // told as that account's, whose folder may well be writable.
    if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0) {
        const int refused = errno == EPERM ? EACCES : errno;
        if (refused == EACCES && st.st_uid != ::geteuid())
            return QStringLiteral("o arquivo é da conta %1, e esta conta não tem permissão para "
                                  "substituí-lo")
                .arg(accountName(st.st_uid));
        return systemCause(refused);
    }
    if (replaced)
        *replaced = accessToKeep(name, st);
    return {};
}

QString refusedFileName(const QString &path, std::optional<FileAccess> *replaced)
{
    const QString cause = refusedFileCause(path, replaced);
    return cause.isEmpty() ? cause : cannotWrite(path, cause);
}

QString accountName(uid_t account)
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(account, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("de número %1").arg(account);
}

QString groupName(gid_t group)
{
    std::vector<char> buffer(65536);
    struct group entry
    {
    };
    struct group *found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QString::fromLocal8Bit(found->gr_name);
    return QStringLiteral("de número %1").arg(group);
}

std::optional<FileAccess> accessOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return accessToKeep(name, st);
}

namespace {
// What a new file made with the create mode `mode` takes from its folder's
// default access list (`inherited`; empty: the folder has none).
FileAccess accessFromDefaultList(const QByteArray &inherited, mode_t mode)
{
    if (inherited.isEmpty())
        return FileAccess{mode == 0666 ? 0666 & ~currentUmask() : mode & 0777, gid_t(-1)};
    // As the system makes a file there: the folder's default list, the
    // create mode's bits taken from its owner, group class and others (the
    // umask has no say).
    const quint16 group = acl::groupClass(inherited);
    const QByteArray list = acl::changed(inherited, [&](quint16 tag, quint16 perm) -> unsigned {
        if (tag == acl::Owner)
            return perm & (mode >> 6) & 7;
        if (tag == group)
            return perm & (mode >> 3) & 7;
        if (tag == acl::Others)
            return perm & mode & 7;
        return perm;
    });
    // A list of the three base entries alone is the mode: none is stored.
    const bool extended = acl::has(list, acl::User) || acl::has(list, acl::Group);
    return FileAccess{acl::modeOf(list), gid_t(-1), uid_t(-1), extended ? list : QByteArray()};
}
} // namespace

FileAccess accessOfNew(const QString &path, mode_t mode)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return accessFromDefaultList(acl::read(folder, acl::Default, true), mode);
}

std::optional<FileAccess> accessOfNewIn(int folder, mode_t mode, QByteArray *defaultList)
{
    QByteArray list;
    for (int attempt = 0;; ++attempt) {
        const ssize_t size = ::fgetxattr(folder, acl::Default, nullptr, 0);
        // No list, or a disk that keeps none: the folder gives new files none.
        if (size < 0 && (errno == ENODATA || errno == EOPNOTSUPP || errno == ENOTSUP))
            break;
        if (size <= 0) {
            if (size == 0)
                errno = EINVAL;
            return std::nullopt;
        }
        list = QByteArray(size, '\0');
        const ssize_t got = ::fgetxattr(folder, acl::Default, list.data(), size_t(size));
        if (got >= 0) {
            list.truncate(got);
            break;
        }
        if (errno != ERANGE || attempt == 3)
            return std::nullopt;
    }
    if (!list.isEmpty() && !acl::valid(list)) {
        errno = EINVAL;
        return std::nullopt;
    }
    if (defaultList)
        *defaultList = list;
    return accessFromDefaultList(list, mode);
}

int createPrivateFile(const QString &path, bool readBack)
{
    errno = 0;
    return ::open(QFile::encodeName(path).constData(),
                  (readBack ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int giveAccess(int fd, const FileAccess &access)
{
    const auto refused = [] { return errno ? errno : EIO; };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return refused();
    // The group first, while the file is still private: a group this user
    // is not in stays the user's own (the system's refusal).
    if (access.group != gid_t(-1) && st.st_gid != access.group
        && ::fchown(fd, uid_t(-1), access.group) != 0 && !diskKeepsNone(errno))
        return refused();
    // Only the system's administrator gives a file away; without that power
    // (a container's), the file stays the writer's.
    if (access.owner != uid_t(-1) && ::geteuid() == 0 && st.st_uid != access.owner
        && ::fchown(fd, access.owner, gid_t(-1)) != 0 && !diskKeepsNone(errno))
        return refused();
    if (::fstat(fd, &st) != 0)
        return refused();
    // The group's rights belong to that group: the file's own group, where
    // it could not be given, gains none of them.
    const bool groupKept = access.group == gid_t(-1) || st.st_gid == access.group;
    mode_t mode = access.mode & 0777;
    QByteArray list =
        access.accessList.isEmpty() ? QByteArray() : acl::withMode(access.accessList, mode);
    if (!groupKept) {
        if (list.isEmpty() || acl::groupClass(list) == acl::OwnGroup)
            mode &= ~mode_t(070);
        list = acl::changed(list, [](quint16 tag, quint16 perm) -> unsigned {
            return tag == acl::OwnGroup ? 0 : perm;
        });
    }
    // Last, so a change of owner or group clears nothing they give. The
    // list replaces whatever the folder's default gave the file; without
    // one, that default goes before the mode is given, or its named entries
    // would gain what the mode gives the group.
    errno = 0;
    if (!list.isEmpty()) {
        if (::fsetxattr(fd, acl::Access, list.constData(), size_t(list.size()), 0) == 0)
            return 0;
        if (!diskKeepsNone(errno))
            return refused();
        // A disk that keeps no list keeps the mode: its group bits are
        // what the group itself had, never the mask the named entries had.
        mode = (mode & ~mode_t(070)) | (acl::ownGroupMode(list) & 070);
    } else if (::fremovexattr(fd, acl::Access) != 0 && errno != ENODATA && !diskKeepsNone(errno)) {
        return refused();
    }
    if ((st.st_mode & 07777) == mode)
        return 0;
    const QString made = openFileName(fd);
    if (answered(WholeFileStep::Mode, made, [&] { return ::fchmod(fd, mode); }) == 0)
        return 0;
    if (errno != EPERM)
        return diskKeepsNone(errno) ? 0 : refused();
    // EPERM: a disk without modes (FAT's driver) refuses one it cannot keep,
    // the file having the disk's own; one that keeps them refuses every
    // change, and the file is still as it was made, private.
    if ((st.st_mode & 0777) != (0600 & ~currentUmask()))
        return 0;
    return madeAgain(fd, made, mode, access.group);
}

bool hasAccess(int fd, const FileAccess &access)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    const mode_t mode = access.mode & 0777;
    if ((st.st_mode & 07777) != mode || (access.group != gid_t(-1) && st.st_gid != access.group)
        || (access.owner != uid_t(-1) && st.st_uid != access.owner))
        return false;
    QByteArray list(1024, '\0');
    const ssize_t got = ::fgetxattr(fd, acl::Access, list.data(), size_t(list.size()));
    if (got < 0 && errno != ENODATA && !diskKeepsNone(errno))
        return false;
    list.truncate(got < 0 ? 0 : got);
    // A list of the three base entries alone is the mode.
    const QByteArray wanted =
        access.accessList.isEmpty() ? QByteArray() : acl::withMode(access.accessList, mode);
    const auto extended = [](const QByteArray &l) {
        return acl::has(l, acl::User) || acl::has(l, acl::Group);
    };
    if (!extended(wanted))
        return !extended(list);
    return list == wanted;
}

// ---- PartialFile -----------------------------------------------------------

PartialFile::PartialFile()
{
    m_buffer.reserve(Block);
}

PartialFile::~PartialFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool PartialFile::create(const QString &path, mode_t mode,
                         const std::optional<FileAccess> &replaced)
{
    m_path = path;
    m_error = 0;
    m_size = 0;
    m_synced = false;
    m_hash = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
    m_fd = createPrivateFile(path, true);
    if (m_fd < 0) {
        m_error = errno ? errno : EIO;
        return false;
    }
    atStep(WholeFileStep::Created, path);
    if (replaced) {
        // A mode the program chose is the most the file may give.
        FileAccess access = *replaced;
        if (mode != 0666)
            access.mode &= mode;
        keepAccess(access);
    } else if (const int error = giveAccess(m_fd, mode == 0666 ? accessOfNew(path)
                                                               : FileAccess{mode, gid_t(-1)})) {
        // A new file is what the system makes a new file there; a mode the
        // program chose is that mode alone.
        keep(error);
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool PartialFile::keepAccess(const FileAccess &replaced)
{
    if (m_fd < 0)
        keep(EBADF);
    else if (const int error = giveAccess(m_fd, replaced))
        keep(error);
    return m_error == 0;
}

bool PartialFile::sync()
{
    if (m_fd < 0)
        return m_error == 0;
    writeOut();
    if (!m_error && !m_synced
        && answered(WholeFileStep::Sync, m_path, [this] { return ::fsync(m_fd); }) != 0)
        keep(errno);
    m_synced = m_error == 0;
    return m_synced;
}

int PartialFile::reader() const
{
    if (m_fd < 0)
        return -1;
    // Opened again through the descriptor, never through a name: a reader
    // of its own sees what the disk gives every reader (a driver may show
    // the writer's last block only once another opens the file).
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    const int fd = ::open(self.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened, held;
    if (fd >= 0 && ::fstat(fd, &opened) == 0 && ::fstat(m_fd, &held) == 0
        && opened.st_dev == held.st_dev && opened.st_ino == held.st_ino)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
}

bool PartialFile::holdsWritten() const
{
    const int fd = reader();
    struct stat st;
    bool same = fd >= 0 && m_hash && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)
                && qint64(st.st_size) == m_size;
    QCryptographicHash read(QCryptographicHash::Sha256);
    QByteArray piece(Block, Qt::Uninitialized);
    for (qint64 at = 0; same && at < m_size;) {
        const ssize_t n = ::pread(fd, piece.data(), size_t(piece.size()), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        same = n > 0;
        read.addData(QByteArrayView(piece.constData(), std::max<ssize_t>(n, 0)));
        at += n;
    }
    // One byte more would be a file that grew since.
    char more;
    same = same && ::pread(fd, &more, 1, off_t(m_size)) == 0 && read.result() == m_hash->result();
    if (fd >= 0)
        ::close(fd);
    return same;
}

bool PartialFile::finish()
{
    if (m_fd >= 0) {
        sync();
        errno = 0;
        if (::close(m_fd) != 0)
            keep(errno);
        m_fd = -1;
    }
    QIODevice::close();
    return m_error == 0;
}

void PartialFile::abandon()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_buffer.resize(0);
    QIODevice::close();
}

qint64 PartialFile::writeData(const char *data, qint64 size)
{
    if (m_error)
        return -1;
    m_synced = false;
    m_buffer.append(data, size);
    if (m_buffer.size() >= Block && !writeOut())
        return -1;
    return size;
}

bool PartialFile::writeOut()
{
    const char *data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (!m_error && left > 0) {
        const ssize_t n = answered(WholeFileStep::Write, m_path,
                                   [&] { return ::write(m_fd, data, size_t(left)); });
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            keep(errno);
            break;
        }
        m_hash->addData(QByteArrayView(data, n));
        m_size += n;
        data += n;
        left -= n;
    }
    m_buffer.resize(0);
    return !m_error;
}

void PartialFile::keep(int error)
{
    if (!m_error)
        m_error = error ? error : EIO;
}

// ---- WholeFile -------------------------------------------------------------

WholeFile::WholeFile(const QString &path, mode_t mode) : m_path(path), m_mode(mode) {}

WholeFile::~WholeFile()
{
    if (!m_done)
        removePartial();
}

bool WholeFile::open()
{
    if (const QString refused = refusedFileName(m_path, &m_replaced); !refused.isEmpty())
        return fail(refused);
    // Who may read the file it replaces, before any byte is written.
    for (int attempt = 0; attempt < 8; ++attempt) {
        m_partial = partialName(m_path);
        if (m_file.create(m_partial, m_mode, m_replaced) || m_file.systemError() != EEXIST)
            break;
    }
    if (!m_file.isOpen()) {
        const int error = m_file.systemError();
        m_partial.clear(); // not ours to remove
        return fail(cannotWrite(m_path, error));
    }
    if (m_file.systemError())
        return fail(cannotWrite(m_path, m_file.systemError()));
    return true;
}

bool WholeFile::write(QByteArrayView bytes)
{
    if (m_file.write(bytes.data(), bytes.size()) == bytes.size() && !failed())
        return true;
    return fail(cannotWrite(m_path, m_file.systemError()));
}

bool WholeFile::commit(const std::function<bool(QIODevice &written)> &whole)
{
    if (!m_error.isEmpty() || m_partial.isEmpty())
        return false;
    if (!m_file.sync())
        return fail(cannotWrite(m_path, m_file.systemError()));
    atStep(WholeFileStep::Written, m_partial);
    // Read back through the file's own descriptor: a file cut short without
    // a word from the system (a disk that lost it) is not what was written,
    // and its folder and disk say why.
    bool asWritten = m_file.holdsWritten();
    if (asWritten && whole) {
        const int fd = m_file.reader();
        QFile written;
        asWritten = fd >= 0 && written.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
                    && whole(written);
        written.close();
        if (fd >= 0)
            ::close(fd);
    }
    if (!asWritten)
        return fail(cannotWrite(m_path, 0));
    atStep(WholeFileStep::Renaming, m_partial);
    // What took the name meanwhile is looked at again: only a plain file
    // this user may write is replaced.
    std::optional<FileAccess> standing;
    if (const QString refused = refusedFileName(m_path, &standing); !refused.isEmpty())
        return fail(refused);
    // The partial file must still be under its own name: what another put
    // there instead never takes the name, nor replaces the file under it.
    if (!leadsTo(m_partial, m_file.descriptor()))
        return fail(cannotWrite(m_path, swappedMeanwhile()));
    atStep(WholeFileStep::Taking, m_partial);
    if (const int refused = takeName(standing.has_value()))
        return fail(cannotWrite(m_path, refused == EEXIST   ? takenMeanwhile()
                                        : refused == ESTALE ? swappedMeanwhile()
                                                            : systemCause(refused)));
    // Whatever way the name was taken, it is checked to lead to the very
    // file written, with its bytes.
    if (!landed())
        return fail(cannotWrite(m_path, swappedMeanwhile()));
    m_done = true;
    m_file.finish();
    syncFolderOf(m_path);
    return true;
}

// The partial file takes the name: over the plain file that stands there
// (replace), else only while the name is free, as the very file open (a
// link to its descriptor; what its own name leads to by now does not
// matter). Where the disk keeps no links (FAT), it is renamed without
// replacing anything, and the name is then checked like any other. 0, or
// the errno: EEXIST when the name was taken meanwhile, ESTALE when the
// partial file lost its own name to another's.
int takeFreeName(int fd, const QString &work, const QString &file, bool *linked)
{
    *linked = false;
    const QByteArray name = QFile::encodeName(file);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
        *linked = true;
        return 0;
    }
    const int refused = errno;
    // Another put something else under the work name: the file made there
    // has no name left to give.
    struct stat held;
    if (::fstat(fd, &held) == 0 && held.st_nlink == 0)
        return ESTALE;
    if (refused != EPERM && refused != EOPNOTSUPP && refused != ENOSYS && refused != ENOENT
        && refused != EMLINK)
        return refused;
    const QByteArray from = QFile::encodeName(work);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE)
        != 0) {
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A disk that cannot refuse a taken name in the rename: looked at
        // just before it.
        struct stat st;
        if (::lstat(name.constData(), &st) == 0 || errno != ENOENT)
            return EEXIST;
        if (std::rename(from.constData(), name.constData()) != 0)
            return errno;
    }
    return 0;
}

int WholeFile::takeName(bool replace)
{
    const QByteArray from = QFile::encodeName(m_partial);
    const QByteArray to = QFile::encodeName(m_path);
    errno = 0;
    if (replace) {
        const int renamed = std::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
        if (renamed == 0)
            m_partial.clear(); // the name is the file's now
        return renamed;
    }
    bool linked = false;
    const int fd = m_file.descriptor();
    if (const int refused = takeFreeName(fd, m_partial, m_path, &linked))
        return refused;
    // The partial name goes only while it is still the file's.
    if (linked && leadsTo(m_partial, fd))
        ::unlink(from.constData());
    m_partial.clear();
    return 0;
}

// The name leads to the very file written, a plain file holding its bytes.
bool WholeFile::landed() const
{
    return leadsTo(m_path, m_file.descriptor()) && m_file.holdsWritten();
}

QString WholeFile::errorString() const
{
    if (m_error.isEmpty() && failed())
        return cannotWrite(m_path, m_file.systemError());
    return m_error;
}

bool WholeFile::fail(const QString &why)
{
    // The cause was judged first, while the disk is as the failure left it.
    if (m_error.isEmpty())
        m_error = why;
    removePartial();
    return false;
}

void WholeFile::removePartial()
{
    if (m_partial.isEmpty())
        return;
    m_file.abandon();
    ::unlink(QFile::encodeName(m_partial).constData());
    m_partial.clear();
}

bool writeWholeFile(const QString &path, QByteArrayView bytes, QString *error, mode_t mode)
{
    WholeFile file(path, mode);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

// ---- for the other writers ------------------------------------------------

int atWholeFileStep(WholeFileStep step, const QString &file)
{
    return atStep(step, file);
}

} // namespace db
