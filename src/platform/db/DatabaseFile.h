#pragma once

// A database file and its rollback journal ("<file>-journal") are one thing on
// disk. A run killed during its commit leaves the journal beside the file, and
// the engine rolls it into whatever file bears that name at the next open: a
// journal left under a name that later holds another database corrupts it.
// Every routine that removes, renames or creates a database file does it
// through here, so the journal always goes with its file.
//
// Each answers false with the reason, in Portuguese, for the operator.

#include <QString>

namespace db {

// What a failed file operation's errno means, in the operator's words.
QString systemCause(int error);

// An exclusive lock on a file, held for as long as this object lives, that
// excludes every other holder on this machine or another station sharing the
// folder (an open-file-description lock, which the network file systems
// carry like the engine's own locks). The system releases it when the
// process ends, however it ends: a killed run never leaves it behind.
class ExclusiveFileLock
{
public:
    ExclusiveFileLock() = default;
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

    enum class Result { Locked, HeldElsewhere, Failed };
    // Creates the file when missing and takes the lock without waiting.
    // Failed comes with the reason in *error.
    Result lock(const QString &file, QString *error);
    // Removes the file while still holding the lock, then lets it go.
    void removeAndUnlock();
    void unlock();
    bool isLocked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
    QString m_file;
};

QString journalOf(const QString &file);

// Whether path names the database file or its journal: by name, or as the same
// file on disk under another name (a link). A name read back from a file of
// our own (a run's marker) is checked here before anything is done to it.
bool isDatabaseFileOrJournal(const QString &path, const QString &databaseFile);

// Removes the file, then its journal. A journal that cannot be removed once the
// file is gone is left to the creation below, which moves it aside: the answer
// is about the database file alone.
bool removeDatabaseFile(const QString &file, QString *error);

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
