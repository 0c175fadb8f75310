#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

class QAbstractButton;
class QProcess;
class QWidget;

namespace qvtest {

// How long a test waits for an event (a box's timer, the window manager's
// answers, keys typed on a display): far above what a loaded machine takes,
// since a wait returns as soon as the event comes. A test fails only when it
// never comes.
inline constexpr int kEventWaitMs = 120000;

// The generated program folder of the build (databases, report templates).
QString appDir();
// Test fixtures kept in the source tree (tests/data).
QString dataDir();

// A throw-away program folder. By default it holds Matrix.mdb and a
// Con000.mdb copied from the generated empty system database.
class ProgramFolder
{
public:
    enum Content { Empty, Standard };
    explicit ProgramFolder(Content content = Standard);
    // Removed without following any link: a test may have opened it to
    // other users, whose links and folders it may then hold.
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    QString path() const; // with trailing separator
    QString file(const QString &name) const { return path() + name; }
    bool copyFromApp(const QString &appFile, const QString &as = {}) const;
    bool exists(const QString &name) const;
    // The system connection string of this folder.
    QString systemConnection() const;
    // Makes Con<code>.mdb as a copy of the template; returns its connection string.
    QString makeCondominium(int code) const;

private:
    QTemporaryDir m_dir;
};

// Leaves the database file and its "-journal" as a run killed in the middle of
// a large commit leaves them: pages of the file already overwritten and the
// journal holding their old contents, rolled back at the next open.
void leaveInterruptedCommit(const QString &file);

// The engine's own verdict on a database file ("ok" when sound).
QString integrityCheck(const QString &file);

// A file's whole content written (replacing any) or read; empty when it
// cannot be read.
bool writeBytes(const QString &path, const QByteArray &bytes);
QByteArray readBytes(const QString &path);

// Another station: a process of its own (support/Estacao.cpp). A lock the
// engine holds is proven from here, never from a second connection of the
// test's process, whose engine refuses it by its own table even when the
// file's lock is gone.
class Station
{
public:
    Station();
    ~Station();
    // Runs the statement on a fresh connection that does not wait: "ok",
    // "ocupado" (the file is held), "recusado <code>" or "erro <code> <text>".
    QString write(const QString &file, const QString &sql);
    // Whether a lock held elsewhere keeps a write lock on the whole file
    // out, as the system sees it: "preso" or "livre".
    QString lockState(const QString &file);
    // Puts a copy of `from` under the name `to` in one rename, or removes
    // a file, as another program would: "ok" or "erro <number>".
    QString replace(const QString &from, const QString &to);
    QString remove(const QString &file);

private:
    QString ask(const QString &line);
    std::unique_ptr<QProcess> m_process;
};

class HandedFolder;

// A step of the program run in a process of its own, forked from the test:
// another station as far as file locks go, or another user of the computer.
// It waits until release() (several released one after the other start
// within microseconds), runs, and answers a number and a text; then it
// keeps what it holds until finish(), so that the test can look meanwhile.
// The process ends there whatever the step does: what it throws, or a check
// of the test it fails, is its answer (failed), and it never returns into
// the test program, whose destructors and further tests are the parent's.
// Its end is told as it happened: a step that ends its process itself
// (exit, a signal) has given no answer, whatever its exit status. It never
// outlives the test's process, and an answer is waited for up to the
// suite's bound, after which the step is ended (timedOut).
// As another user, it runs as an id of this run's own that no account of
// the computer has, so that nobody else can act as it; its temporary folder
// (TMPDIR) is a new one of its own, and it finds the program folder
// (appDir()) as a copy made for it, readable by that user alone: the build
// may lie in a folder only the system administrator may enter.
class ForkedStep
{
public:
    // The user (and group) the step runs as when asked to run as another
    // user: chosen when the test program starts, an id no account, group or
    // running process has.
    static const uid_t AnotherUser;
    // Only the system administrator can start a process as another user, and
    // only where this process can take that user's id (a user namespace may
    // map no other) and that user can reach the temporary folder.
    static bool canRunAsAnotherUser();
    // Why a step cannot run as another user here (empty when it can): its
    // true cause, told by the error the system gave when asked.
    static QString whyNotAsAnotherUser();
    // Whether the cause is the system's own refusal of any other id (not the
    // system administrator, or a user namespace that maps none): anything
    // else a root run can mend, so a test it needs fails there instead of
    // skipping.
    static bool systemRefusesAnotherUser();

    explicit ForkedStep(std::function<int(QString *text)> step, bool asAnotherUser = false);
    // As a given user and group (an account a guard test plays), in the
    // groups given besides (none unless given).
    struct User
    {
        uid_t uid;
        gid_t gid;
        std::vector<gid_t> groups = {};
    };
    ForkedStep(std::function<int(QString *text)> step, std::optional<User> user);
    ~ForkedStep();
    ForkedStep(const ForkedStep &) = delete;
    ForkedStep &operator=(const ForkedStep &) = delete;

    void release();
    struct Answer
    {
        int code = -1;
        QString text;
        bool killed = false;   // ended by a signal before it answered (text says which)
        bool failed = false;   // threw, failed a check, or ended without answering (text says how)
        bool timedOut = false; // no answer within the suite's bound: ended by the test
    };
    // Waits for the answer, or for the process to end without one, at most
    // for the suite's bound.
    Answer answer();
    // Lets the process end and waits for it, at most for the bound: a
    // process that is still there then is ended.
    void finish();
    // Ends the process at once and waits for it: a step that runs until it
    // is stopped.
    void kill();
    // The suite's bound for the answer and the end unless a test of these
    // waits themselves asks for less.
    void setBound(int milliseconds) { m_bound = milliseconds; }

private:
    pid_t m_pid = -1;
    int m_bound = kEventWaitMs;
    int m_go = -1;
    int m_answer = -1;
    int m_end = -1;
    bool m_answered = false;
    Answer m_result;
    std::unique_ptr<HandedFolder> m_temp;
};

// A step for another account (ForkedStep as another user) at work in the
// folder at `folder`: each name made there that holds `part` is swapped,
// the instant it appears, for a link to a file of the account's own or for
// a pipe, in turn. It runs until the name EndOfSwaps is made there, and
// answers how many names it swapped (swapsMade).
inline constexpr char EndOfSwaps[] = "fim-das-trocas";
std::function<int(QString *text)> swapsNewNames(const QString &folder, const QByteArray &part);
// Ends that step (the folder open to it) and reads its answer: how many
// names it swapped, or -1 when it gave no answer.
int swapsMade(ForkedStep &swapper, const QString &folder);

// Asked through the environment variable (a file's name), the test writes
// `text` there (whole, under a work name first) and waits to be killed: a
// harness ends it at that very instant. It waits for the suite's bound at
// most, and not at all when not asked.
void holdWhenAsked(const char *variable, const QByteArray &text);

// In a process just started (or a child about to start a program): the
// file-size limit's signal at the system's default, and no file may grow
// past `limit` bytes. Only calls a child may make between fork and exec.
bool limitFileSize(unsigned long limit);

// Runs `step` in a process of its own as the program runs it: the file-size
// limit's signal at the system's default, then the program's start-up, then
// no file may grow past `limit` bytes. The answer: the step's code and text,
// or killed when the limit's signal ended it.
ForkedStep::Answer underFileSizeLimit(unsigned long limit,
                                      const std::function<int(QString *text)> &step);

// What a test makes under a shared folder (the temporary folder, where any
// user may make names) is new and private, made by the system: a run as root
// would otherwise write through a link another user left at a name it could
// guess.
//
// A new folder of mode 0700 under `parent`, named `prefix` and six characters
// the system picks (mkdtemp); empty when it cannot be made (errno says why).
QString makePrivateFolder(const QString &parent, const QString &prefix);
// The mark of what a test run makes that a later run may remove: that run
// removes nothing without it, and never a name of a plain word.
inline constexpr char RunMark[] = "qvteste-";
// The pid namespace this process runs in (the inode of /proc/self/ns/pid):
// the one where a process number names the process that made a folder.
quint64 pidNamespace();
// How a run folder of `prefix` made by the process `pid` of this pid
// namespace begins: "qvteste-PREFIXPID-NAMESPACE-", six characters of the
// system's choice after it.
QString runFolderStem(const QString &prefix, qint64 pid);
// A private folder of the temporary folder (or of `parent`) for this test
// process alone, named runFolderStem() and six characters the system picks.
// This user's folders named so, of the same prefix, whose process is gone (a
// run killed before its end), or whose pid namespace is gone, are removed
// first (clearRunFolders), without following a link, unless they hold a
// mount; nothing else is.
QString makeRunFolder(const QString &prefix, const QString &parent = QString());
void clearRunFolders(const QString &parent, const QString &prefix);
// The temporary folder the run was given (TMPDIR as the test program found
// it), where what a test keeps for a look after the run goes: the program
// itself keeps its files in a run folder of it (RunTempFolder).
QString givenTempFolder();
void setGivenTempFolder(const QString &folder);
// At a test program's start: a run folder ("tmp-", makeRunFolder) of the
// temporary folder it was given becomes its TMPDIR, once what runs killed
// before their end left there is cleared. Whatever its tests leave (a
// program folder, a copy of a program, a partial file, a disk image) goes
// with the run, or with the next run when this one is killed. At its end
// TMPDIR is as given and the folder removed.
class RunTempFolder
{
public:
    RunTempFolder();
    ~RunTempFolder();
    RunTempFolder(const RunTempFolder &) = delete;
    RunTempFolder &operator=(const RunTempFolder &) = delete;

private:
    QString m_path;
    QByteArray m_given;
    bool m_wasSet;
};
// A folder of this test process's own to copy programs into and run them
// from: a run folder (makeRunFolder) of a private folder of the build tree,
// which runs programs wherever the tests run (a temporary folder mounted
// noexec runs none). Removed at its end; one a killed run left goes with the
// next run.
class RunnableFolder
{
public:
    RunnableFolder();
    ~RunnableFolder();
    RunnableFolder(const RunnableFolder &) = delete;
    RunnableFolder &operator=(const RunnableFolder &) = delete;
    bool isValid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + u'/' + name; }

private:
    QString m_path;
};
// Why no program can be run from the folder (its disk is mounted noexec), in
// words for a skip; empty when programs run there.
QString whyNoProgramsRunIn(const QString &folder);
// Makes the folder (mode 0700) where it is missing: whether it is then a
// folder of this user in itself (no link) that nobody else may change.
bool ownPrivateFolder(const QByteArray &path);
// A new file opened for writing, never an existing name nor a link
// (O_EXCL|O_NOFOLLOW); -1 when it cannot be made (errno says why).
int createNewFile(const QString &path);
// Removes a folder of this user and all it holds without following any link:
// a link inside goes, never what it leads to. A name that is a link, not a
// folder, or another user's folder is left as it is (false).
bool removeOwnFolder(const QString &path);
// A new private folder of the temporary folder (or of `parent`) that a test
// then gives to another user, or opens to every user. Until then nobody else
// can change a name in it, so the test puts there by name what the other
// user should find; from then on the test only reads under it, and acts on the folder
// itself only through the descriptor it holds. At the end it is taken back
// and removed without following any link.
class HandedFolder
{
public:
    HandedFolder();
    explicit HandedFolder(const QString &parent);
    ~HandedFolder();
    HandedFolder(const HandedFolder &) = delete;
    HandedFolder &operator=(const HandedFolder &) = delete;
    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + u'/' + name; }
    // The folder's owner, group and mode become these, through its
    // descriptor. What the mode gives every user goes to the group of the
    // test's other user (ForkedStep::AnotherUser) alone, which takes the
    // folder's group: the rights the test's steps meet are the same, and no
    // account of the computer can make a name in it.
    bool hand(uid_t owner, gid_t group, mode_t mode);
    // The folder is this user's and private again: nobody else can change a
    // name in it from now on. False when it is no longer under its name
    // (moved away): then it is taken back all the same, where it is.
    bool takeBack();

private:
    bool atItsName() const;
    QString m_path;
    QByteArray m_name;
    int m_parent = -1;
    int m_fd = -1;
    int m_removal = 0;
};

// Output kept for a look when a test fails (a page that differs from its
// golden one): written as `name` into a new private folder of the temporary
// folder the run was given, where it outlives the run. Its path, for the
// failure message, or why it was not written.
QString keptForALook(const QString &name, const QByteArray &bytes);

// A test program's output quoted in a failure of the test that ran it: its
// lines of a skipped test reworded, since ctest takes any test whose output
// holds one for skipped, and would hide the failure.
std::string quotedOutput(const QString &output);

// The entries of a folder other than those named (what a write left behind).
QStringList otherEntries(const QString &folder, const QStringList &kept);

// Sees whether a name (or the file a link under it leads to) is opened or
// written from now on; a pipe under it gets a reader, so that a writer's
// open would not wait and would be seen too.
class NameWatch
{
public:
    explicit NameWatch(const QString &path);
    ~NameWatch();
    NameWatch(const NameWatch &) = delete;
    NameWatch &operator=(const NameWatch &) = delete;
    // Whether the name was opened or written (or a byte sent down the pipe).
    bool touched() const;

private:
    int m_watch = -1;
    int m_reader = -1;
};

// A new temporary folder (of the temporary folder, or of `parent`) with a
// tmpfs mounted on it (`options` as mount(2) takes them), undone however the
// test ends: its lazy unmount and the folder's removal are registered with
// the watcher before it is mounted, and nothing is mounted where no watcher
// runs. Unmounted and removed at its end.
class TmpfsFolder
{
public:
    explicit TmpfsFolder(const QByteArray &options, const QString &parent = QString());
    ~TmpfsFolder();
    TmpfsFolder(const TmpfsFolder &) = delete;
    TmpfsFolder &operator=(const TmpfsFolder &) = delete;
    bool mounted() const { return m_mounted; }
    // Why it is not mounted: the system's error, or -1 when no watcher runs
    // (Aftercare::whyNot says why).
    int error() const { return m_error; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    int m_removal = 0, m_unmount = 0, m_error = 0;
    bool m_mounted = false;
};

// A small disk of its own (a tmpfs), where a test may fill it; only the
// system administrator may mount one (mounted() says whether it is).
class SmallDisk
{
public:
    explicit SmallDisk(const char *size = "4m", const QString &parent = QString());
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }
    // Why it is not mounted: the cause the system's error names.
    QString why() const { return m_why; }
    QString file(const QString &name) const { return m_disk.filePath(name); }
    QString folder() const { return m_disk.path(); }
    // With a trailing separator, as the program folder is written.
    QString path() const { return m_disk.path() + QLatin1Char('/'); }
    qint64 free() const;
    // Fills the disk (into `filler`) until fewer than `left` + 4 KB bytes
    // are free.
    void fill(const QString &filler, qint64 left);
    // The same into a filler of its own, which empty() removes to give the
    // room back.
    void fill(qint64 left);
    void empty();

private:
    TmpfsFolder m_disk;
    bool m_mounted = false;
    QString m_why;
};

// A disk that keeps no modes: a FAT image of its own, mounted through its
// FUSE driver (where changing a mode or a group is "not implemented"), in a
// private folder. mounted() says whether it is; why() why not.
class FatDisk
{
public:
    FatDisk();
    ~FatDisk();
    FatDisk(const FatDisk &) = delete;
    FatDisk &operator=(const FatDisk &) = delete;
    bool mounted() const { return m_mounted; }
    QString why() const { return m_why; }
    QString folder() const { return m_dir.filePath(QStringLiteral("disco")); }
    QString file(const QString &name) const { return folder() + u'/' + name; }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
    QString m_unmount;
    int m_removal = 0, m_unmountStep = 0;
};

// A system tool found where the system keeps its tools, whatever the PATH
// this run was given (a plain `su` keeps one without /usr/sbin and /sbin):
// the PATH's folders first, then those. Its full path, which is what a test
// runs; empty when it is not installed.
QString systemTool(const QString &name);

// A test whose mount namespace's mounts must be made private (mount(2) on "/"
// with MS_REC | MS_PRIVATE), told why it cannot by the error the system gave:
// the words of its skip, or empty when the error is no refusal (a fault of
// the test). A chroot whose root is no mount point is one such place.
QString privateMountsRefused(int error);

// A test that gives a file another owner or group, told why it cannot by the
// error the system gave (chown's errno): the words of its skip, or empty when
// the error is no refusal of the ids (a fault of the test).
QString idsRefused(int error);

// Gives a file (or, with system.posix_acl_default, a folder) an access list:
// 0, or the system's error. accessListsRefused says whether the error means
// the disk keeps no lists (the words of the skip) or is a fault (empty).
int setAccessList(const QString &path, const char *which, const QByteArray &list);
QString accessListsRefused(int error);
// Whether the disk under `folder` keeps access lists: the system's answer to
// giving one to a new file there (0: it does), for accessListsRefused. The
// decision is the error's, never its words, which change with the language.
int accessListsUnder(const QString &folder);

// An access list as the system stores it (system.posix_acl_access or
// _default): each entry's tag, permissions and id, in the order of their
// tags.
struct AclEntry
{
    quint16 tag; // 0x01 owner, 0x02 a user, 0x04 own group, 0x08 a group, 0x10 mask, 0x20 others
    quint16 perm;
    quint32 id = quint32(-1);
};
QByteArray accessList(std::initializer_list<AclEntry> entries);
// The list a file (or, with `which`, a folder's default one) has; empty
// when none.
QByteArray accessListOf(const QString &path, const char *which = "system.posix_acl_access");

// A station inserting a receipt every few milliseconds into a database (a
// fresh connection each time, never waiting), numbered from `first` up.
class StationWriter
{
public:
    StationWriter(const QString &file, int milliseconds, int first);
    ~StationWriter();
    // Waits until it has tried `count` more writes than seen so far; false
    // when it never does (within kEventWaitMs) or has ended.
    bool waitForWrites(int count);
    // Stops it; one line per write it tried: "ok <code>", "ocupado <code>"
    // or "recusado <code> ...".
    QStringList stop();

private:
    void readLines();
    std::unique_ptr<QProcess> m_process;
    QStringList m_lines;
};

} // namespace qvtest

// Waits until the condition holds, letting events run, for at most
// kEventWaitMs; a failure of the test when it never does. Qt's own QTRY_
// macros report to QtTest, not to GoogleTest, and would let a test pass that
// never saw the condition.
#define QV_ASSERT_EVENTUALLY(condition)                                                            \
    ASSERT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, qvtest::kEventWaitMs))            \
        << "never held: " #condition
#define QV_EXPECT_EVENTUALLY(condition)                                                            \
    EXPECT_TRUE(QTest::qWaitFor([&] { return bool(condition); }, qvtest::kEventWaitMs))            \
        << "never held: " #condition

// Skips the test, saying why, where no step can run as another user.
#define QV_REQUIRE_ANOTHER_USER()                                                                  \
    do {                                                                                           \
        if (!qvtest::ForkedStep::canRunAsAnotherUser())                                            \
            GTEST_SKIP() << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();               \
    } while (false)

// Gives an access list (qvtest::setAccessList), or skips the test where the
// disk keeps none; any other refusal is a fault of the test.
#define QV_SET_ACCESS_LIST(path, which, list)                                                      \
    do {                                                                                           \
        const int qvError = qvtest::setAccessList(path, which, list);                              \
        if (!qvtest::accessListsRefused(qvError).isEmpty())                                        \
            GTEST_SKIP() << qvtest::accessListsRefused(qvError).toStdString();                     \
        ASSERT_EQ(qvError, 0) << "setxattr: " << ::strerrorname_np(qvError);                       \
    } while (false)

namespace qvtest {
// Runs the calls queued so far, and those they queue in turn (a refused
// field's focus coming back): what a window does after an event, without
// letting any time pass.
void runQueued();

// Presses Alt with `key` on the window and waits until `button`'s click has
// run: a shortcut clicks its button animated, a moment later. A failure when
// the click never comes.
::testing::AssertionResult altClick(QWidget *window, Qt::Key key, QAbstractButton *button);
} // namespace qvtest
