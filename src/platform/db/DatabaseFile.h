#pragma once

// A database file and its rollback journal ("<file>-journal") are one thing on
// disk. A run killed during its commit leaves the journal beside the file, and
// the engine rolls it into whatever file bears that name at the next open: a
// journal left under a name that later holds another database corrupts it.
// Every routine that removes, renames or creates a database file does it
// through here, so the journal always goes with its file.
//
// Each answers false with the reason, in Portuguese, for the operator.

#include "platform/db/WholeFile.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace db {

class Connection;

// What a failed file operation's errno means, in the operator's words.
QString systemCause(int error);
// What a name is when it is not a plain file (its mode as the system gives
// it), in the operator's words.
QString notPlainFile(mode_t mode);
// `n` bytes of the open file at `offset`, read whole: 0, or the errno of the
// read refused (EIO where the file ends before them).
int readAt(int fd, char *buffer, qint64 n, qint64 offset);

// A write past the file-size limit (ulimit -f) is refused like a full disk,
// with EFBIG, where by default the system ends the program at once and every
// open window is lost. Each program calls it first thing at start.
void refuseWritesPastFileSizeLimit();

// An exclusive lock on a file, held for as long as this object lives, that
// excludes every other holder on this machine or another station sharing the
// folder (an open-file-description lock, which the network file systems
// carry like the engine's own locks, and which no close of another
// descriptor drops). The system releases it when the process ends, however
// it ends: a killed run leaves at most the empty file, which blocks nobody.
// The file is made so that every user of the installation can lock it
// (unless it is a hard link to another file, whose mode stays as it is). One
// left by another user that this user cannot lock is replaced only when this
// user can read it and nobody holds it, by one station at a time (a guard
// file "<file>.troca" beside it, never removed); one this user cannot read,
// a link or a folder under the name is never taken as free and is said as
// what it is. Taking the lock clears the temporary files ("<file>.XXXXXX")
// of replacements that stopped halfway.
class ExclusiveFileLock
{
public:
    ExclusiveFileLock() = default;
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

    enum class Result { Locked, HeldElsewhere, Failed };
    // Creates the file when missing and takes the lock without waiting.
    // Failed comes with what stands in the way, in words, in *error.
    Result lock(const QString &file, QString *error);
    // Whether the name still leads to the file this object locked: a file
    // removed or replaced meanwhile no longer keeps anybody out.
    bool stillHeld() const;
    // Removes the file while still holding the lock, then lets it go (a file
    // that is no longer the one locked is left to whoever holds it).
    void removeAndUnlock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

    // Runs between opening the file and locking it (tests stand another
    // holder's last steps there).
    static void setBeforeLockHook(void (*hook)());
    // Runs in the replacement of another user's file, holding its guard,
    // just before the fresh file takes the name (tests stop or stall a
    // station there).
    static void setBeforeReplaceHook(void (*hook)());

private:
    int m_fd = -1;
    QString m_file;
};

// What tells whether a database file was written since it was read: its
// header (the engine counts every commit there) and its size. It is read
// through the engine's own open file ("main" or an attached schema), so no
// lock the connection holds is dropped; empty when it cannot be read.
QByteArray databaseFileMark(const Connection &c, const QString &schema);
// The same mark of the file open as `fd`, read through that descriptor.
QByteArray databaseFileMark(int fd);

// Copies a database file that this process does not hold to `to` and makes
// the copy reach the disk: every write checked, then a sync. The failure names
// the file and says the cause in words; *systemError, when given, has the
// system's error number (0 if none), and *reading whether it was `from` that
// failed (else `to`). A partial copy stays under `to` for the caller to drop.
// The copy is made new under `to` (a name already taken, a link included, is
// refused and never written through), private, and given before its first
// byte `access` (who may use the file it will replace), or else what a new
// file gets there (accessOfNew). With `written`, the copy made is left open
// there, for reading too (-1 on a failure): it is judged through the
// descriptor that wrote it, never by its name, and the caller closes it.
// With `digest`, the hash of the bytes written, taken as they were written:
// what the file holds later is compared with it (writtenDigest).
bool copyDatabaseFile(const QString &from, const QString &to, QString *error,
                      int *systemError = nullptr, bool *reading = nullptr,
                      const std::optional<FileAccess> &access = std::nullopt,
                      int *written = nullptr, QByteArray *digest = nullptr);

// The hash, as copyDatabaseFile() gives it, of what the file open as `fd`
// holds now, read whole through that descriptor; empty when it cannot be read.
QByteArray writtenDigest(int fd);

// Who may use the databases of the program folder `folder` (the office's):
// the owner and the office's group, read and write, and whom the folder's
// default access list names, as it would for a new file made 0660 there;
// nobody else. The office's group is the folder's where this user is in it
// or the folder carries the set-group bit; else (a folder every user may
// write) the user's own group, as the system gives a new file there.
FileAccess databaseAccess(const QString &folder);

// A statement run on a new database, with its values bound.
struct DatabaseStatement
{
    QString sql;
    QVariantList values;
};

// A new database file under `file`, made from the model's content with
// `statements` run on it (in one transaction), or not at all. The content is
// made whole in memory and written through a file of its own beside the name
// ("<file>.novo"), made new there (never through a name or a link already
// there) and private, and given `access` before its first byte; that very
// file then takes the name, which it never replaces. So nothing another user
// puts under either name meanwhile is written through or becomes the
// database. A plain file left under the work name by an attempt that stopped
// halfway goes first, with its journal; anything else there is refused and
// left as it is. The failure's cause in words in *error.
bool createDatabaseFile(const QString &model, const QString &file, const FileAccess &access,
                        const std::vector<DatabaseStatement> &statements, QString *error);

// Why a new database could not be made from the model (emptied, no plain
// file, not readable), in words; empty when it can be read as one.
QString modelProblem(const QString &model);

// A database file held so that no other connection, of this process or of
// another station, reads or writes it: the engine's exclusive lock, taken
// through a connection of its own. While it is held the file is read only
// through that connection (its mark, its copy): on this system closing any
// other descriptor of the file would silently drop the lock.
class HeldDatabaseFile
{
public:
    HeldDatabaseFile();
    ~HeldDatabaseFile();
    HeldDatabaseFile(const HeldDatabaseFile &) = delete;
    HeldDatabaseFile &operator=(const HeldDatabaseFile &) = delete;
    HeldDatabaseFile(HeldDatabaseFile &&) noexcept;
    HeldDatabaseFile &operator=(HeldDatabaseFile &&) noexcept;

    // Throws DbError (inUse() when another connection holds the file). The
    // file held is the one under the name once the hold is taken: a file the
    // name no longer leads to (another was put in its place while this one
    // waited) is let go and the name opened again.
    void hold(const QString &file);
    // Holds a copy about to take a live file's name: its stamp can then be
    // rewritten and committed with the file still held (the engine keeps its
    // lock after the commit, and writes no journal beside a file nobody uses
    // yet, whose loss in a crash costs nothing).
    void holdCopy(const QString &file);
    void release();
    bool isHeld() const { return m_c != nullptr; }
    // The connection that holds the file: what is decided about the file is
    // read through it, under the hold.
    Connection &connection() const { return *m_c; }

    // As databaseFileMark(), for the held file.
    QByteArray mark() const;
    // The stamp a run writes into a file it makes (the header's user
    // version), read through the hold.
    qint32 stamp() const;
    // Writes the stamp and commits, the file staying held (holdCopy only).
    // Throws DbError.
    void restamp(qint32 value);
    // As copyDatabaseFile(), reading the held file through its connection.
    bool copyTo(const QString &to, QString *error, int *systemError = nullptr,
                const std::optional<FileAccess> &access = std::nullopt, int *written = nullptr,
                QByteArray *digest = nullptr) const;

private:
    std::unique_ptr<Connection> m_c;
};

QString journalOf(const QString &file);

// What stands under the file's journal name when it is not a plain file (a
// pipe, a link, a folder another account put there), in words naming it;
// empty when nothing or a plain file is there. The engine looks at that name
// for a commit left halfway before its first read, and a pipe there would
// keep it waiting for good: a database is never opened while this answers.
// Looked at, never opened.
QString journalInTheWay(const QString &file);

// The journal of a commit left halfway by another account's station, which
// this user may not open (in that account's own group, where the folder
// does not give its files the folder's group), in words naming it, its
// owner and who may open it; empty when no such journal is there. Until one
// of those opens the database, the engine cannot roll it back, and the
// database cannot be opened here. Looked at, never opened.
QString journalLeftByAnother(const QString &file);

// Whether path names the database file or its journal: by name, or as the same
// file on disk under another name (a link). A name read back from a file of
// our own (a run's marker) is checked here before anything is done to it.
bool isDatabaseFileOrJournal(const QString &path, const QString &databaseFile);

// Removes the file, then its journal. A journal that cannot be removed once the
// file is gone is left to the creation below, which moves it aside: the answer
// is about the database file alone. *systemError, when given, has the
// system's error number of a failure.
bool removeDatabaseFile(const QString &file, QString *error, int *systemError = nullptr);

// Renames a database file to a name that is free. The file is first opened
// once, which lets the engine roll back an interrupted commit and drop its
// journal; a journal that stays (the file is in use) is renamed with it, and
// the file goes back to its name when that fails. A journal without its
// database under the new name is moved aside first.
bool renameDatabaseFile(const QString &from, const QString &to, QString *error);

// Before a database is made under this name (copied, renamed into place): a
// journal there without its database belongs to a file that is gone, and is
// moved aside to "<file>-journal.orfao" (or ".orfao2", ...), never deleted.
bool clearStaleJournal(const QString &file, QString *error);

} // namespace db
