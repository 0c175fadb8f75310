#pragma once

// The remittance run's way to the disk, and the settling of a run that
// stopped part-way (the program killed, the machine down): the marker the
// run writes beside the database before it touches a file, the record of the
// run that lands in Parametros with the receipts' marks, and the recovery
// that finishes the run when its marks landed or undoes it when they did not.
//
// Names are kept relative to the folder of the condominium's database, so
// every station that opens the database finds the run's files, whatever path
// it sees the shared folder under. But any folder may be another folder at
// each station (a drive of its own, a link or a mount inside the shared
// folder, two machines with one host name, a drive unmounted leaving its
// empty folder): a station acts only on the folder the run proved its own by
// a token it left there (a file named with the run's identifier holding a
// random value the marker also holds), and otherwise keeps the marker and
// says which station and folder can settle the run. The token is made before
// the marker takes its name and removed only after the marker.
// While a run is alive it holds a lock on its marker, up to the marker's
// removal after its commit: a station that finds the marker locked leaves it
// alone and says nothing.

#include "platform/db/Database.h"
#include "platform/db/WholeFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <sodium.h>

struct flock;

namespace bank {

// A run that stopped part-way is finished when its marks landed, or undone
// when they did not. Whether they landed is read from the database (the
// run's identifier, stored with the new file's size and hash in the
// transaction that marks the receipts), never from the marker, whose names
// are derived and checked and whose files are touched only when they are
// proven the run's own: by content, or, for the new file the run made
// exclusively under a name that carries its identifier, by that name. A
// marker that cannot be read, does not check out, or whose folder this
// station cannot see is kept and nothing is touched.
struct PendingRemittance
{
    enum class Outcome {
        None,
        Finished,  // the marks landed: the new file stays
        Undone,    // they did not: the previous file (or none) stays
        Unchecked, // the marker could not be trusted or acted on here: kept, nothing touched
    };
    // Unchecked: why, so the operator is told what to check and where.
    enum class Why {
        None,
        Unreadable, // the marker cannot be read or does not check out
        LockFailed, // its lock could not be tried: a live run cannot be told from a stopped one
        FolderNotProven,   // outside the database's folder, and not the run's station and path
        FolderNotSeen,     // the run's folder is missing or unreadable here
        FolderNotWritable, // a file of the run could not be renamed or removed here
        NotAFile, // something else stands under the marker's name (a folder, a link, a FIFO)
    };
    // FolderNotProven: what stands here under the name of the run's token.
    enum class Proof {
        None,       // a marker of an earlier format, which leaves no token
        Missing,    // no token
        OtherValue, // a file holding another value
        Link,
        Folder,
        NotAFile, // a FIFO, a device
        Unreadable,
        NoFolder, // the folder itself is missing here
    };
    Outcome outcome = Outcome::None;
    Why why = Why::None;
    QString path;               // the remittance file it concerned, as seen here (empty: unknown)
    bool hadPrevious = false;   // a previous file stood under that name
    bool targetNotOurs = false; // the file there now is not the run's: left as it is
    QString keptPrevious;       // the previous file, kept under this name
    QStringList leftAlone;      // files beside it that are not the run's own, left
    QString marker;             // Unchecked: the marker kept
    QString missingFolder;      // FolderNotSeen, FolderNotWritable: that folder, here
    QString cause; // LockFailed, FolderNotWritable: what the system answered; NotAFile: what stands
    QString station;   // FolderNotProven: the station that ran it (empty: not recorded)
    QString runFolder; // FolderNotProven: the run's folder as its station saw it
    // FolderNotProven: the database as the run opened it, and this station's
    // own name is the run's station's (the run's station, or another of the
    // same name).
    QString runDatabase;
    bool sameStationName = false;
    Proof proof = Proof::None;
    QString token; // FolderNotProven: the token's name, as seen here
    // The marker's content as it was judged: setting it aside acts on that
    // marker only.
    QByteArray markerDigest;
};
PendingRemittance finishPendingRemittance(db::Connection &c);
// What the operator is told about a settled or unchecked run.
QString pendingRemittanceMessage(const PendingRemittance &p);

// The way out of an unchecked run whose station or folder is gone for good:
// the operator confirms that the run's file is lost, and the marker is kept
// under another name beside the database (never deleted), nothing else is
// touched, and remittances can be generated again. Only a marker whose lock
// this station can take (no live run) and that is still the one reported.
bool canSetPendingRemittanceAside(const PendingRemittance &p);
// The question that asks for that confirmation.
QString setAsideQuestion(const PendingRemittance &p);
struct SetAside
{
    bool done = false;
    QString keptAs;  // done: the marker's new name
    QString message; // what the operator is told either way
};
SetAside setPendingRemittanceAside(db::Connection &c, const PendingRemittance &reported);

// The station a run records in its marker: the host's name.
QString stationName();

// The call that takes and tries the markers' locks (fcntl); tests replace it
// to make it fail. Returns the call it replaced.
using MarkerLockCall = int (*)(int fd, int cmd, struct ::flock *lock);
MarkerLockCall replaceMarkerLockCall(MarkerLockCall call);
// The marker of a run in progress on that database file.
QString pendingRemittanceMarker(const QString &databaseFile);

// The marker a remittance run writes beside the database before it touches a
// file: the run's identifier, the remittance file, and the size and hash of
// the new file and of the previous one. It carries a check sum of its own, so
// damage or an edit is seen.
struct RemittanceMarker
{
    struct Content
    {
        qint64 size = 0;
        QByteArray hash; // BLAKE2b-256, hex
        bool operator==(const Content &) const = default;
    };
    // 4: with the value of the token the run left in its folder. 3: target
    // relative to the database's folder, with the station that ran and the
    // folder it saw. 2: the format before it, without them. 1: the first,
    // whose target is the absolute path the running station saw.
    int version = 4;
    QString id;       // 32 hex digits
    QString target;   // the remittance file, "/"-separated, relative to the database's folder
    QString station;  // 3: the host's name of the station that ran
    QString folder;   // 3: the target's folder, absolute, as that station saw it
    QString token;    // 4: the token's value, 64 hex digits
    QString database; // 4: the database file, absolute, as that station opened it
    std::optional<Content> previous;
    Content fresh;

    QByteArray toJson() const;
    // Empty when the text is not a whole, unaltered marker.
    static std::optional<RemittanceMarker> fromJson(const QByteArray &bytes);
    // The new file before it is put in place, and the previous file until
    // the marks have landed: beside the remittance file, named by the run
    // (relative as target is).
    QString tempName() const;
    QString backupName() const;
    // 4: the token, beside the remittance file.
    QString tokenName() const;
};
// A name of a marker (relative to the database's folder) as a path here.
QString remittanceFileOf(const QString &databaseFile, const QString &name);

// The content hash of the run's files: BLAKE2b of 32 bytes, in hex. A run
// hashes its whole file; this one costs a third of SHA-256 here.
class ContentHash
{
public:
    ContentHash();
    void add(const char *data, qint64 size);
    QByteArray hex();

private:
    crypto_generichash_state m_state;
};

// The content of the plain file at path as it stands (its size and hash);
// nothing when there is none there or it cannot be read.
std::optional<RemittanceMarker::Content> remittanceFileContent(const QString &path);

// A lock held on a marker (defined with the recovery).
struct MarkerLock;

// One remittance run's files, marker and record, step by step, inside the
// run's write transaction. The run names its files, writes its record with
// the marks, then the marker (from then on a stop at any instant is settled
// by finishPendingRemittance), the new file, sets the previous one aside and
// puts the new one in place; after its commit it removes the backup and the
// marker while still holding the marker's lock. Destroyed before that (the
// run stopped), it lets the lock go and leaves the marker to the recovery.
class RemittanceCommit
{
public:
    explicit RemittanceCommit(db::Connection &c);
    ~RemittanceCommit();
    RemittanceCommit(const RemittanceCommit &) = delete;
    RemittanceCommit &operator=(const RemittanceCommit &) = delete;

    // A run stopped since the run read its receipts, settled under the run's
    // write lock before this run takes the marker's name. A run of another
    // station that is still cleaning up after its commit is waited for a
    // moment; refusal: the message, when it does not end.
    struct Settled
    {
        PendingRemittance pendente;
        QString refusal;
    };
    Settled settleStopped();

    // The run's names for the file at path with the new content: false when
    // the path cannot be a remittance file of this database's runs.
    bool name(const QString &path, qint64 size, const QByteArray &hash);
    const QString &target() const { return m_target; }
    // The name checked as every file the operator names is, before anything
    // is moved: only a plain file this user may write is replaced, and the
    // new file gets who may read it. Refusal: the message.
    std::optional<QString> checkName(const QString &shownPath);
    bool targetExists() const;
    // The file standing under the name, kept by its content until the marks
    // land. Refusal: the message.
    std::optional<QString> keepPrevious(const QString &shownPath);
    bool keepsPrevious() const { return m_m.previous.has_value(); }
    // What keepPrevious found there.
    const std::optional<RemittanceMarker::Content> &previous() const { return m_m.previous; }
    // The run's record in Parametros, with the marks: false when it was
    // written to no row.
    bool record();
    // The marker beside the database, locked while the run lives. Refusal:
    // the message, naming what failed.
    std::optional<QString> writeMarker();
    // The new file under its temporary name, created exclusively: a file
    // already under that name is never written over nor taken as the run's.
    // Refusal: the message.
    std::optional<QString> writeNew(const QStringList &records, const QString &shownPath);
    bool setOldAside();
    bool putNewInPlace();
    // The system's cause of the last failed step, in words.
    QString lastCause() const;
    // After the commit, still under the marker's lock: the backup goes, then
    // the marker, then the token (between: a test's stop), and the lock last.
    void removeBackup();
    void removeMarker(const std::function<void()> &betweenMarkerAndToken = {});
    // A failure before the commit, the transaction rolled back: the run
    // settles itself at once (or leaves it to the next opening).
    void undo();

private:
    db::Connection &m_c;
    RemittanceMarker m_m;
    QString m_target, m_temp, m_backup, m_marker, m_token;
    // The token of the last run that landed before this one, as the
    // database names it: left behind when a kill came between the removal of
    // that run's marker and its own.
    QString m_previousToken;
    std::unique_ptr<MarkerLock> m_lock;
    bool m_newCreated = false; // the temporary name was created by this run
    // The new file, open from its making until it takes the name: what the
    // name then leads to is checked to be this very file, with its bytes.
    std::unique_ptr<db::PartialFile> m_new;
    int m_errno = 0;
    QString m_cause;                          // what stood under the name instead of a plain file
    std::optional<db::FileAccess> m_replaced; // who may read the file replaced
};

} // namespace bank
