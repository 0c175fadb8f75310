#pragma once

// A file the operator names (a PDF, a statement text, a remittance, the
// installation's settings) is written whole or not at all, through here only.
// The bytes go into a file of their own beside the chosen name, made there
// by this run (never an existing one, never through a link), through a
// device that keeps the system's answer to every write and to the sync: a
// buffer that took the bytes proves nothing, and the toolkit's save-file
// commit can succeed after its flush failed. The file takes the chosen name
// only once every write and the sync succeeded and it reads back, through its
// own descriptor, as written (and whoever asked found it whole); what stands
// under the name is looked at again just before, and only a plain file this
// user may write is replaced: a folder, a device, a pipe, a socket or a link
// is refused and never opened. A name that was free is never taken from
// another who took it meanwhile. The file is told written only when the name
// then leads to the very file written, with its bytes: another account may
// swap the partial file's name for its own file, a link or a pipe. A failure is told
// in the operator's words from what the system answered, measured before the
// partial file is removed; the file that was under the name stays as it was.
// The partial file is private to this user from the moment it exists (no
// one else can open it), and takes who may read it before its first byte:
// a handle opened in between would read all that follows. A file written
// over another keeps exactly who may use it: its access list carried whole
// (or, where the disk keeps none, its mode; never the set-id or sticky bits)
// and, where the system lets this user give them, the group and the owner
// of the file it replaces; a folder's default list never widens it. A group
// that cannot be given takes its rights along: no other group gains them. A
// new file ends as the system makes a new file there (the folder's default
// list, else the umask). A mode the program chose (the settings') is a
// ceiling: a rewrite may narrow it, never leave it wider. A disk that keeps
// no modes (FAT, a share with fixed modes) takes the file as it can.

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace db {

// Why a file could not be written, in the operator's words (never the
// system's text): "Não foi possível gravar o arquivo "x.pdf": <cause>.", the
// cause from the errno of the failed step, or, without one (0), from its
// folder.
QString cannotWrite(const QString &path, int error);
// The same sentence with the cause in words.
QString cannotWrite(const QString &path, const QString &cause);

// Who may read a file: its permission bits, its group and its owner (none:
// uid_t(-1), the writer's own), and its access list as the system stores it
// (empty when it has none beyond its mode): the list's owner, mask and
// others entries are taken from `mode`.
struct FileAccess
{
    mode_t mode;
    gid_t group;
    uid_t owner = uid_t(-1);
    QByteArray accessList = {};
};

// An account's and a group's names as the system knows them, for the
// operator ("de número 1234" where it knows none).
QString accountName(uid_t account);
QString groupName(gid_t group);

// Who may use the plain file under `path`, as a file put in its place may
// carry it (see refusedFileName); looked at, never opened. Nothing when no
// plain file is there.
std::optional<FileAccess> accessOf(const QString &path);
// What the system gives a new file made under `path` with the create mode
// `mode`: the folder's default access list where it has one, else the
// umask's mode (0666), or the mode the program chose exactly (any other).
FileAccess accessOfNew(const QString &path, mode_t mode = 0666);
// The same for the folder open as `folder`, its list read through that
// descriptor, and the list itself in *defaultList (empty: none). Nothing,
// with errno, when the list is there but cannot be read: a list unread is
// never taken for none.
std::optional<FileAccess> accessOfNewIn(int folder, mode_t mode, QByteArray *defaultList = nullptr);
// A new file under `path`, open for writing and private to this user from
// the moment it exists (mode 0600, whatever the umask), never an existing
// name nor a link: its descriptor, or -1 with errno. Open for reading too
// with `readBack` (a file read back through the descriptor that holds its
// lock).
int createPrivateFile(const QString &path, bool readBack = false);

// The file open as fd takes the free name `file` and never replaces one:
// linked there as the very file open (the name `work` it was made under may
// lead elsewhere by now); where the disk keeps no links, `work` is renamed
// to it, never over a name taken. 0 with *linked saying which way, or the
// errno (EEXIST: the name is taken; ESTALE: another file took the work name
// and the file open has no name left to give). After a rename the caller
// checks what stands under the name.
int takeFreeName(int fd, const QString &work, const QString &file, bool *linked);
// The name leads, without a link, to the plain file open as `fd`.
bool leadsTo(const QString &name, int fd);
// Why a file is not told written when its name no longer leads to it.
QString swappedMeanwhile();

// Gives the file open as `fd` who may read it, never wider at any instant
// than it ends: the group (where the system lets this user give it; else
// the group's rights go), the owner (only the system's administrator may,
// and only when one is given), then the access list whole, or the mode alone
// with any list the folder gave the file removed; never a set-id or sticky
// bit. A disk that cannot keep a mode, a group or a list (the change refused
// with EPERM, ENOSYS or EOPNOTSUPP) takes the file without it. One that keeps
// modes but refuses to change them (EPERM, the file still as it was made)
// gets, before its first byte, a file made again under the same name and
// descriptor as the system makes a new file there (the mode through the
// umask), never the private one. 0, or the errno of the step refused
// (EACCES, EROFS, ...).
int giveAccess(int fd, const FileAccess &access);
// Whether the file open as `fd` has who may read it exactly as giveAccess
// gives it where the disk keeps it all: its permission bits (no set-id or
// sticky bit), its group and owner where given, and its access list (none
// beyond its mode where `access` has none).
bool hasAccess(int fd, const FileAccess &access);

// Why a file may not be written under `path`, as the sentence the operator
// reads; empty when it may (nothing there yet, or a plain file this user may
// write, as the system answers). What stands there is looked at, never
// opened. *replaced: who may read the plain file that may be replaced, as it
// was seen and as its replacement may carry it (no set-id or sticky bits; its
// access list whole); nothing
// when no file stands there (or it is refused).
QString refusedFileName(const QString &path, std::optional<FileAccess> *replaced = nullptr);
// The same refusal's cause alone, for a sentence of the caller's own.
QString refusedFileCause(const QString &path, std::optional<FileAccess> *replaced = nullptr);

// The steps where tests stand in for a disk that refuses what it was given
// (the errno answered at Write or Sync is taken for the system's; 0 lets the
// system answer), or for another program that changes the file or takes the
// name meanwhile (the answer at the other steps is not used).
enum class WholeFileStep {
    Created,  // the partial file made, before it is given who may read it
    Write,    // before each write of the partial file
    Sync,     // before its sync
    Written,  // written and synced; not checked yet
    Renaming, // checked; about to take the chosen name
    Mode,     // a file made, about to be given its mode (the answer, taken for the system's)
    Taking,   // the name looked at again; the file about to take it
    Opening,  // a name another program may change looked at; about to be opened
};
using WholeFileHook = int (*)(WholeFileStep step, const QString &partial);
void setWholeFileHook(WholeFileHook hook);

// A new file made under `path` by this run or not at all (a name taken, a
// link included, is never opened), every write checked and the data synced
// before it counts as written. The first refusal is kept, with its errno,
// and every later write refused. Small writes are gathered and written a
// block at a time.
class PartialFile : public QIODevice
{
public:
    PartialFile();
    ~PartialFile() override;

    // Makes the file private to this user, then gives it who may read the
    // file it will replace (`replaced`, its mode no wider than a `mode` the
    // program chose), or else `mode` exactly (0666: as the umask gives it):
    // never wider, at any instant, than it ends. False when it could not be
    // made; the access refused is kept as the first refusal.
    bool create(const QString &path, mode_t mode = 0666,
                const std::optional<FileAccess> &replaced = std::nullopt);
    // Gives the file made who may read the one it will replace (giveAccess),
    // before its first byte: false, with the errno kept, when the mode could
    // not be given.
    bool keepAccess(const FileAccess &replaced);
    // The data on the disk, the file still open: false when a write or the
    // sync was refused.
    bool sync();
    // The data on the disk, the file closed: false when a write, the sync or
    // the close was refused.
    bool finish();
    // The file made, open for reading and writing while it is: -1 before it
    // is made and once closed.
    int descriptor() const { return m_fd; }
    // A new descriptor for reading the file made, opened through its own
    // (never by name: what the name leads to by now may be another's); -1
    // when there is none. The caller closes it.
    int reader() const;
    // The file made holds, read back that way, exactly the bytes written to
    // it, and is a plain file.
    bool holdsWritten() const;
    // Closed without writing what is still gathered (the file is dropped).
    void abandon();
    // The errno of the first step refused; 0 while none was.
    int systemError() const { return m_error; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override;

private:
    bool writeOut();
    void keep(int error);

    QByteArray m_buffer;
    QString m_path;
    int m_fd = -1;
    int m_error = 0;
    qint64 m_size = 0;
    bool m_synced = false;
    std::unique_ptr<QCryptographicHash> m_hash;
};

// The whole way: the name checked, a partial file beside it, the bytes, the
// check, the name checked again, the rename. Destroyed before commit()
// succeeded, it leaves nothing behind.
class WholeFile
{
public:
    explicit WholeFile(const QString &path, mode_t mode = 0666);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Checks the name and makes the partial file.
    bool open();
    // Where the bytes go (for writers that take a device).
    QIODevice *device() { return &m_file; }
    bool write(QByteArrayView bytes);
    // A write or the sync was refused.
    bool failed() const { return m_file.systemError() != 0; }
    // Syncs, reads the partial file back through its own descriptor (the
    // bytes written; `whole`, given the file open for reading, may look
    // further: false, it is not what was written, and the folder says why),
    // checks the name again and gives the file the name: over the plain file
    // that stands there, else only where the name is still free. The file is
    // told written only when the name then leads to the very file written,
    // holding its bytes; anything else is refused in words.
    bool commit(const std::function<bool(QIODevice &written)> &whole = {});
    // What went wrong, for the operator.
    QString errorString() const;

private:
    bool fail(const QString &why);
    void removePartial();
    int takeName(bool replace);
    bool landed() const;

    QString m_path;
    QString m_partial;
    mode_t m_mode;
    std::optional<FileAccess> m_replaced;
    PartialFile m_file;
    QString m_error;
    bool m_done = false;
};

// The bytes under `path`, whole or not at all; false with the reason in
// words in *error.
bool writeWholeFile(const QString &path, QByteArrayView bytes, QString *error, mode_t mode = 0666);

// For the program's other writers (a database copy, a new condominium's
// database, the remittance run's marker), which make their files through
// createPrivateFile and giveAccess as this one does:
// - who a new file may be read by when nothing else says: accessOfNew;
// - the same steps, where tests look at the file or stand in for the disk
//   (setWholeFileHook): the answer at Write or Sync, where a writer takes
//   it, is the errno to take for the system's (0: the system answers).
int atWholeFileStep(WholeFileStep step, const QString &file);

} // namespace db
