// The watcher that undoes what a test made once the test is gone: a test
// killed outright still has its steps run, a stopped daemon of its own ends,
// and journals left by a watcher that was killed too are run by the next one,
// only when they are this account's own.

#include "support/Aftercare.h"

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

QString rm()
{
    return QStandardPaths::findExecutable(q("rm"), {q("/usr/bin"), q("/bin")});
}

// The process is gone, or a zombie nobody waits for yet.
bool gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

QByteArray ownStartTime()
{
    QFile stat(q("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ').value(19);
}

// A run folder of the test's own, removed at its end; the next run removes
// it when the test is killed first.
struct OwnFolder
{
    OwnFolder() : path(qvtest::makeRunFolder(q("vigia-"))) {}
    ~OwnFolder()
    {
        if (!path.isEmpty())
            qvtest::removeOwnFolder(path);
    }
    OwnFolder(const OwnFolder &) = delete;
    OwnFolder &operator=(const OwnFolder &) = delete;
    const QString path;
};

// A watcher as its journal names it: the tests' mark, its pid namespace, its
// pid and start time there, twelve random hexadecimal digits.
QString watcherName(qint64 pid, const QByteArray &started, const char *random = "0123456789ab",
                    quint64 ns = qvtest::pidNamespace())
{
    return QStringLiteral("qvteste-%1-%2-%3-%4")
        .arg(ns)
        .arg(pid)
        .arg(QString::fromLatin1(started), QString::fromLatin1(random));
}

// A journal folder of the test's own, in a run folder of its own: what it
// plants there never reaches another run's watcher, and a run killed before
// its end leaves nothing the next one does not clear.
class OwnJournals
{
public:
    OwnJournals() : folder(own.path + q("/diarios"))
    {
        valid = !own.path.isEmpty() && ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0;
    }
    // A new folder for a journal's step to remove.
    QString target() const { return qvtest::makePrivateFolder(own.path, q("alvo-")); }
    // A journal written by hand, as a watcher leaves one: its removal of
    // `target`, of this mode and owner.
    bool plant(const QString &name, const QString &target, mode_t mode = 0600,
               uid_t owner = uid_t(-1)) const
    {
        const int fd = qvtest::createNewFile(folder + u'/' + name);
        if (fd < 0)
            return false;
        const QByteArray line = "c 1 " + QFile::encodeName(rm()).toHex() + ' '
                                + QByteArray("-rf").toHex() + ' '
                                + QFile::encodeName(target).toHex() + '\n';
        const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size()
                             && ::fchown(fd, owner, gid_t(-1)) == 0 && ::fchmod(fd, mode) == 0;
        ::close(fd);
        return written;
    }
    // A new watcher on the folder, as the next run starts one: its log once
    // it has settled what it found, or why it could not.
    QString settle() const
    {
        QString why;
        const int socket = qvtest::Aftercare::startWatcher(folder, &why);
        if (socket < 0)
            return q("o vigia não começou: ") + why;
        const bool ready = readyOn(socket);
        ::close(socket);
        return ready ? QString::fromUtf8(qvtest::readBytes(folder + q("/aftercare.log")))
                     : q("o vigia não disse que estava pronto");
    }
    // Whether the socket says "ready" within the suite's bound.
    static bool readyOn(int socket)
    {
        QByteArray said;
        const QDeadlineTimer bound(qvtest::kEventWaitMs);
        while (!said.contains('\n') && !bound.hasExpired()) {
            pollfd p{socket, POLLIN, 0};
            if (::poll(&p, 1, int(bound.remainingTime())) <= 0)
                continue;
            char buffer[64];
            const ssize_t n = ::read(socket, buffer, sizeof buffer);
            if (n <= 0)
                break;
            said.append(buffer, n);
        }
        return said == "ready\n";
    }
    QStringList names() const { return QDir(folder).entryList(QDir::Files | QDir::System); }

    const OwnFolder own;
    const QString folder;
    bool valid = false;
};

// Every process under `pid`, as ctest's time limit finds them to kill them.
QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found;
    const QStringList all = QDir(q("/proc")).entryList(QDir::Dirs);
    for (qsizetype i = -1; i < found.size(); ++i) {
        const qint64 parent = i < 0 ? pid : found.at(i);
        for (const QString &entry : all) {
            QFile stat(q("/proc/") + entry + q("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            if (line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong() == parent)
                found << entry.toLongLong();
        }
    }
    return found;
}

class KilledOutright : public ::testing::TestWithParam<bool>
{
};

} // namespace

TEST_P(KilledOutright, HasItsStepsRunAndItsStoppedDaemonEnded)
{
    const bool withItsTree = GetParam();
    const QString sleep = QStandardPaths::findExecutable(q("sleep"), {q("/usr/bin"), q("/bin")});
    ASSERT_FALSE(rm().isEmpty() || sleep.isEmpty());
    // In a run folder of its own: what this test leaves when it is killed
    // goes with the next run.
    const OwnFolder own;
    const QString undone = qvtest::makePrivateFolder(own.path, q("alvo-"));
    const QString kept = qvtest::makePrivateFolder(own.path, q("alvo-"));
    ASSERT_FALSE(undone.isEmpty() || kept.isEmpty());

    qvtest::ForkedStep step([&](QString *text) {
        if (!qvtest::Aftercare::whyNot().isEmpty()) {
            *text = qvtest::Aftercare::whyNot();
            return 1;
        }
        const QByteArray program = QFile::encodeName(sleep);
        char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>("600"),
                        nullptr};
        // The daemon is stopped once it runs its program: stopped before its
        // exec, it would hold the step's answer open.
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0)
            return 3;
        const pid_t daemon = ::fork();
        if (daemon == 0) {
            ::execv(argv[0], argv);
            ::_exit(127);
        }
        ::close(started[1]);
        char c;
        while (::read(started[0], &c, 1) > 0) {
        }
        ::close(started[0]);
        ::kill(daemon, SIGSTOP);
        const int removal = qvtest::Aftercare::command({rm(), q("-rf"), undone});
        const int process = qvtest::Aftercare::process(daemon);
        // A step the test undid itself is not run again.
        const int done = qvtest::Aftercare::command({rm(), q("-rf"), kept});
        qvtest::Aftercare::done(done);
        *text = QStringLiteral("%1 %2").arg(daemon).arg(::getpid());
        return removal > 0 && process > 0 && done > 0 ? 0 : 2;
    });
    step.release();
    const qvtest::ForkedStep::Answer answer = step.answer();
    ASSERT_EQ(answer.code, 0) << answer.text.toStdString();
    const qint64 daemon = answer.text.section(u' ', 0, 0).toLongLong();
    ASSERT_FALSE(gone(daemon));
    if (withItsTree)
        for (const qint64 pid : descendants(answer.text.section(u' ', 1, 1).toLongLong()))
            ::kill(pid_t(pid), SIGKILL);
    step.kill();

    QV_ASSERT_EVENTUALLY(!QFileInfo::exists(undone) && gone(daemon));
    EXPECT_TRUE(QFileInfo::exists(kept));
}

INSTANTIATE_TEST_SUITE_P(Aftercare, KilledOutright, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "WithItsTree" : "Alone"; });

// A child the test forked that outlives it (a step whose thread sits in a
// request a stopped daemon took, and cannot end until the daemon answers)
// holds nothing the watcher waits on: once the test is gone its steps are
// run, the child still there.
TEST(Aftercare, AChildThatOutlivesItsTestHoldsTheWatcherNotBack)
{
    const OwnFolder own;
    const QString undone = qvtest::makePrivateFolder(own.path, q("alvo-"));
    const QString told = own.path + q("/filho");
    ASSERT_FALSE(rm().isEmpty() || undone.isEmpty());
    qint64 child = 0;
    const auto endChild = qScopeGuard([&] {
        if (child > 0)
            ::kill(pid_t(child), SIGKILL);
    });

    // The test: it registers a step, then forks a child that outlives it.
    qvtest::ForkedStep test([&](QString *text) {
        if (qvtest::Aftercare::command({rm(), q("-rf"), undone}) <= 0) {
            *text = qvtest::Aftercare::whyNot();
            return 1;
        }
        auto *outliving = new qvtest::ForkedStep([&](QString *) {
            ::prctl(PR_SET_PDEATHSIG, 0);
            const int fd = qvtest::createNewFile(told);
            const QByteArray pid = QByteArray::number(::getpid());
            if (fd < 0 || ::write(fd, pid.constData(), size_t(pid.size())) != pid.size())
                return 1;
            ::close(fd);
            for (;;)
                ::pause();
        });
        outliving->release();
        return QTest::qWaitFor([&] { return QFileInfo(told).size() > 0; }, qvtest::kEventWaitMs)
                   ? 0
                   : 2;
    });
    test.release();
    const qvtest::ForkedStep::Answer answer = test.answer();
    child = qvtest::readBytes(told).toLongLong();
    ASSERT_EQ(answer.code, 0) << answer.text.toStdString();
    ASSERT_GT(child, 0);
    test.kill();

    QV_EXPECT_EVENTUALLY(!QFileInfo::exists(undone));
    EXPECT_FALSE(gone(child));
}

// Journals as a run of the planted test leaves them: one of a watcher gone,
// one of a watcher at work, one the group could have written.
struct Planted
{
    explicit Planted(const OwnJournals &journals) : journals(journals)
    {
        const QByteArray self = QByteArray::number(::getpid());
        // This very process, started at another time: its watcher is gone.
        made = !gone.isEmpty() && !live.isEmpty() && !open.isEmpty()
               && journals.plant(goneJournal, gone)
               // This process as it is: a watcher still at work.
               && journals.plant(liveJournal, live)
               // One anybody of the group could have written: not trusted.
               && journals.plant(openJournal, open, 0620);
    }
    const OwnJournals &journals;
    const QString gone = journals.target(), live = journals.target(), open = journals.target();
    const QString goneJournal = watcherName(::getpid(), "1") + q(".steps");
    const QString liveJournal = watcherName(::getpid(), ownStartTime()) + q(".steps");
    const QString openJournal = watcherName(::getpid(), "2") + q(".steps");
    bool made = false;
};

class PlantedJournals : public ::testing::TestWithParam<bool>
{
};

// The next watcher runs the journal of a gone watcher, and only when it is a
// private file of this account. A run of this very test killed before its
// end (its journals planted, a watcher never started on them) changes
// nothing: its journals lie in its own folder, which the next run clears.
TEST_P(PlantedJournals, OfAGoneWatcherAreRunByTheNextOneWhenTheyAreThisAccountsOwn)
{
    QString killedRun;
    if (GetParam()) {
        qvtest::ForkedStep killed([](QString *text) {
            // Kept until the process is killed, as the test's own would be.
            const auto *journals = new OwnJournals;
            const auto *planted = new Planted(*journals);
            *text = journals->own.path;
            return journals->valid && planted->made ? 0 : 1;
        });
        killed.release();
        const qvtest::ForkedStep::Answer answer = killed.answer();
        ASSERT_EQ(answer.code, 0) << answer.text.toStdString();
        killed.kill();
        killedRun = answer.text;
        ASSERT_TRUE(QFileInfo(killedRun).isDir()) << killedRun.toStdString();
    }
    const OwnJournals journals;
    ASSERT_TRUE(journals.valid);
    // This run's own folder is made once the killed one's is gone.
    if (!killedRun.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(killedRun)) << killedRun.toStdString();
    }
    const Planted planted(journals);
    ASSERT_TRUE(planted.made);

    const QString log = journals.settle();
    const QStringList said = log.split(u'\n').filter(q(": left by watchers that are gone: "));
    ASSERT_EQ(said.size(), 1) << log.toStdString();
    EXPECT_TRUE(said.front().endsWith(q(": left by watchers that are gone: ") + planted.goneJournal
                                      + q("; kept: ") + planted.openJournal))
        << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(planted.gone));
    EXPECT_FALSE(journals.names().contains(planted.goneJournal));
    EXPECT_TRUE(QFileInfo::exists(planted.live));
    EXPECT_TRUE(journals.names().contains(planted.liveJournal));
    EXPECT_TRUE(QFileInfo::exists(planted.open));
    EXPECT_TRUE(journals.names().contains(planted.openJournal))
        << journals.names().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Aftercare, PlantedJournals, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "AfterAKilledRun" : "Alone"; });

// The watcher's log stays bounded however often watchers start and say what
// they found: a log grown large becomes the previous one, replacing the one
// before, and what the new watcher says goes into a new log.
TEST(Aftercare, ItsLogStaysBounded)
{
    const OwnJournals journals;
    ASSERT_TRUE(journals.valid);
    const QString log = journals.folder + q("/aftercare.log");
    const QString previous = log + q(".old");
    const QByteArray grown = QByteArray(1 << 20, 'x') + '\n';
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(qvtest::writeBytes(log, QByteArray::number(round) + grown));
        const QString gone = journals.target();
        const QString name = watcherName(::getpid(), QByteArray::number(round)) + q(".steps");
        ASSERT_TRUE(journals.plant(name, gone));

        const QString said = journals.settle();

        EXPECT_TRUE(said.contains(q(": left by watchers that are gone: ") + name + u'\n'))
            << said.left(200).toStdString();
        EXPECT_FALSE(said.contains(u'x')) << said.left(200).toStdString();
        EXPECT_EQ(qvtest::readBytes(previous), QByteArray::number(round) + grown);
        EXPECT_FALSE(QFileInfo::exists(gone));
    }
}

// A journal of a gone watcher that another account owns, even private and in
// this account's folder, is never run: kept, and said.
TEST(Aftercare, AJournalOfAnotherAccountIsKeptUnrun)
{
    const OwnJournals journals;
    ASSERT_TRUE(journals.valid);
    const QString target = journals.target();
    const QString name = watcherName(::getpid(), "1") + q(".steps");
    const QString path = journals.folder + u'/' + name;
    ASSERT_TRUE(journals.plant(name, target));
    if (::chown(QFile::encodeName(path).constData(), qvtest::ForkedStep::AnotherUser, gid_t(-1))
        != 0) {
        const int error = errno;
        const QString why = qvtest::idsRefused(error);
        ASSERT_FALSE(why.isEmpty()) << ::strerrorname_np(error);
        GTEST_SKIP() << why.toStdString();
    }

    const QString log = journals.settle();

    EXPECT_TRUE(log.contains(q("; kept: ") + name)) << log.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target));
    // Not even claimed: kept under its own name.
    EXPECT_TRUE(journals.names().contains(name)) << journals.names().join(u' ').toStdString();
}

// A name that only begins (or ends) like a journal's is no journal: the
// watcher neither runs it nor removes it, whatever it holds.
TEST(Aftercare, ANameThatOnlyLooksLikeAJournalIsLeftAlone)
{
    const OwnJournals journals;
    ASSERT_TRUE(journals.valid);
    const QString gone = watcherName(::getpid(), "1");
    const QStringList names = {
        gone + q(".steps.old"),
        gone + q(".steps x"),
        gone + q(".stepsx"),
        gone + q(".steps.new x"),
        gone + q(".steps.claimed-x"),
        q("x") + gone + q(".steps"),
        gone + q("x.steps"),
        watcherName(::getpid(), "1", "0123456789a") + q(".steps"),
        watcherName(::getpid(), "1", "0123456789AB") + q(".steps"),
        watcherName(::getpid(), "+1") + q(".steps"),
        watcherName(::getpid(), "01") + q(".steps"),
        QString(gone).replace(q("qvteste-"), q("qvtest-")) + q(".steps"),
    };
    QStringList targets;
    for (const QString &name : names) {
        targets << journals.target();
        ASSERT_TRUE(journals.plant(name, targets.back())) << name.toStdString();
    }

    const QString log = journals.settle();

    EXPECT_FALSE(log.contains(q("left by"))) << log.toStdString();
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_TRUE(QFileInfo::exists(targets.at(i)));
        EXPECT_TRUE(journals.names().contains(names.at(i)));
    }
}

namespace {

// How far a watcher in a pid namespace of its own got, told to the test.
struct NamespaceReport
{
    int stage = 0; // 0: its step registered; else the step the system refused
    int error = 0;
};
enum NamespaceStage {
    Registered,
    Unshared,
    Mapped,
    MadePrivate,
    ProcMounted,
    WatcherStarted,
    Lost
};

// The step of making a pid namespace of its own the system refused, or null.
const char *refusedStep(int stage)
{
    return stage == Unshared      ? "unshare(CLONE_NEWPID)"
           : stage == Mapped      ? "o mapa de ids do espaço de usuários"
           : stage == MadePrivate ? "tornar privadas as montagens do espaço"
           : stage == ProcMounted ? "montar o /proc do espaço"
                                  : nullptr;
}

// Why this test cannot be tried here, when the system refused the namespace
// (empty when the failure is the test's).
std::string namespaceRefused(int stage, int e)
{
    if (stage == MadePrivate)
        return qvtest::privateMountsRefused(e).toStdString();
    if (!refusedStep(stage)
        || !(e == EPERM || e == EACCES || e == EINVAL || e == ENOSPC || e == EUSERS))
        return {};
    return std::string("o sistema não dá a este processo um espaço de processos (pid namespace) "
                       "próprio: ")
           + refusedStep(stage) + " recusado (" + ::strerrorname_np(e) + ")";
}

bool writeAllTo(int fd, const QByteArray &bytes)
{
    return ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

// A new pid and mount namespace for the children of this process, in a user
// namespace of its own (this process's ids mapped to root there) unless this
// is the system administrator: 0, or the system's error, and in `stage` 1
// for unshare, 2 for the maps.
int unshareWithOwnIds(int *stage)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    *stage = 1;
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS | (uid == 0 ? 0 : CLONE_NEWUSER)) != 0)
        return errno;
    if (uid == 0)
        return 0;
    *stage = 2;
    const auto map = [](const char *file, const QByteArray &line) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        const bool ok = fd >= 0 && writeAllTo(fd, line);
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        return ok ? 0 : error;
    };
    int e = map("/proc/self/setgroups", "deny");
    if (!e)
        e = map("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1");
    if (!e)
        e = map("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1");
    return e;
}

// In a child forked from the test: a new pid namespace (in a user namespace
// of its own unless this is the system administrator), whose first process
// mounts a /proc of it, starts a watcher on `folder` and registers there the
// removal of `target`; it holds until `end` reads its end. Only calls a
// forked child may make, then _exit.
[[noreturn]] void watchInANamespace(const QString &folder, const QByteArray &step, int report,
                                    int end)
{
    const auto tell = [report](int stage, int error) {
        const NamespaceReport r{stage, error};
        [[maybe_unused]] const ssize_t n = ::write(report, &r, sizeof r);
        ::_exit(0);
    };
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    int stage = 0;
    if (const int e = unshareWithOwnIds(&stage))
        tell(stage == 1 ? Unshared : Mapped, e);
    const pid_t first = ::fork();
    if (first < 0)
        tell(Unshared, errno);
    if (first > 0) {
        ::waitpid(first, nullptr, 0);
        ::_exit(0);
    }
    // The namespace's first process: it ends the namespace when it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        tell(MadePrivate, errno);
    if (::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        tell(ProcMounted, errno);
    QString why;
    const int socket = qvtest::Aftercare::startWatcher(folder, &why);
    if (socket < 0 || !OwnJournals::readyOn(socket) || !writeAllTo(socket, step))
        tell(WatcherStarted, errno);
    const NamespaceReport registered{Registered, 0};
    [[maybe_unused]] const ssize_t n = ::write(report, &registered, sizeof registered);
    ::close(report);
    char c;
    while (::read(end, &c, 1) > 0) {
    }
    ::close(socket);
    while (::wait(nullptr) > 0 || errno == EINTR) {
    }
    ::_exit(0);
}

} // namespace

// Two runs sharing the build tree, one in a pid namespace of its own (a
// container): each watcher judges only journals of its own namespace, whose
// processes its /proc shows. Neither runs the other's journal of a live
// watcher, though the other's numbers name other processes, or none, here.
TEST(Aftercare, AJournalOfAnotherPidNamespaceIsLeftToItsOwnWatchers)
{
    const OwnJournals journals;
    ASSERT_TRUE(journals.valid);
    const QString hostLive = journals.target(), hostGone = journals.target(),
                  theirs = journals.target();
    const QString liveJournal = watcherName(::getpid(), ownStartTime()) + q(".steps");
    const QString goneJournal = watcherName(::getpid(), "1") + q(".steps");
    ASSERT_TRUE(journals.plant(liveJournal, hostLive));
    ASSERT_TRUE(journals.plant(goneJournal, hostGone));
    const QByteArray step = "c 1 " + QFile::encodeName(rm()).toHex() + ' '
                            + QByteArray("-rf").toHex() + ' ' + QFile::encodeName(theirs).toHex()
                            + '\n';

    int report[2], end[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(end, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        ::close(end[1]);
        watchInANamespace(journals.folder, step, report[1], end[0]);
    }
    ::close(report[1]);
    ::close(end[0]);
    // Its watcher runs its own step once the namespace is let go.
    const auto letGo = qScopeGuard([&] {
        ::close(end[1]);
        ::close(report[0]);
        ::waitpid(child, nullptr, 0);
    });
    NamespaceReport r{Lost, 0};
    pollfd p{report[0], POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, qvtest::kEventWaitMs), 0) << "the namespace never answered";
    ASSERT_EQ(::read(report[0], &r, sizeof r), ssize_t(sizeof r));
    const char *refused = refusedStep(r.stage);
    const int e = r.error;
    if (const std::string why = namespaceRefused(r.stage, e); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(r.stage, Registered)
        << (refused ? refused : "o vigia") << ": " << (e ? ::strerrorname_np(e) : "?");
    // The other namespace's watcher settled what it found before it took
    // its step: this namespace's journals, the gone one's too, are not its.
    EXPECT_TRUE(QFileInfo::exists(hostLive));
    EXPECT_TRUE(QFileInfo::exists(hostGone));
    const QString ours = q("qvteste-%1-").arg(qvtest::pidNamespace());
    QString theirJournal;
    QV_ASSERT_EVENTUALLY([&] {
        for (const QString &name : journals.names())
            if (name.startsWith(q("qvteste-")) && !name.startsWith(ours)
                && name.endsWith(q(".steps")))
                theirJournal = name;
        return !theirJournal.isEmpty();
    }());

    const QString log = journals.settle();

    EXPECT_TRUE(log.contains(q(": left by watchers that are gone: ") + goneJournal + u'\n'))
        << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(hostGone));
    EXPECT_TRUE(QFileInfo::exists(hostLive));
    EXPECT_TRUE(QFileInfo::exists(theirs));
    EXPECT_TRUE(journals.names().contains(theirJournal))
        << journals.names().join(u' ').toStdString();
}

namespace {

// Run by a forked step: a new pid namespace (in a user namespace of its own
// unless this is the system administrator), whose first process (pid 1
// there) plants in the test's journal folder a journal named after itself,
// its step the removal of `target`, as started at its own start time (a
// watcher at work) or at another (a watcher gone); then a watcher starts on
// the folder, with a /proc of the namespace mounted or the parent's /proc
// left in place, and settles what it finds. The step answers
// stage * 1000 + the system's error.
int plantAsFirstProcess(const OwnJournals &journals, const QString &target, bool ownProc, bool live)
{
    int stage = 0;
    if (const int e = unshareWithOwnIds(&stage))
        return (stage == 1 ? Unshared : Mapped) * 1000 + e;
    int told[2];
    if (::pipe2(told, O_CLOEXEC) != 0)
        return Unshared * 1000 + errno;
    const pid_t first = ::fork();
    if (first < 0)
        return Unshared * 1000 + errno;
    if (first == 0) {
        ::close(told[0]);
        const auto tell = [&](int stage, int error) {
            const int answer = stage * 1000 + error;
            [[maybe_unused]] const ssize_t n = ::write(told[1], &answer, sizeof answer);
            ::_exit(0);
        };
        if (ownProc && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            tell(MadePrivate, errno);
        if (ownProc
            && ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
            tell(ProcMounted, errno);
        // Its own namespace and start time, read from whichever /proc is
        // mounted: both name this very process.
        struct stat ns;
        if (::stat("/proc/self/ns/pid", &ns) != 0)
            tell(WatcherStarted, errno);
        const QString name = watcherName(::getpid(), live ? ownStartTime() : QByteArray("1"),
                                         "0123456789ab", quint64(ns.st_ino))
                             + q(".steps");
        if (!journals.plant(name, target))
            tell(WatcherStarted, errno);
        QString why;
        const int socket = qvtest::Aftercare::startWatcher(journals.folder, &why);
        if (socket < 0 || !OwnJournals::readyOn(socket))
            tell(WatcherStarted, errno);
        ::close(socket);
        // The namespace ends with its first process: the watcher's end first.
        while (::wait(nullptr) > 0 || errno == EINTR) {
        }
        tell(Registered, 0);
    }
    ::close(told[1]);
    int answer = WatcherStarted * 1000;
    ssize_t n;
    do
        n = ::read(told[0], &answer, sizeof answer);
    while (n < 0 && errno == EINTR);
    ::close(told[0]);
    ::waitpid(first, nullptr, 0);
    return answer;
}

} // namespace

// A run that is the first process of a pid namespace of its own (pid 1
// there) has its journals judged as any other's, by a watcher whose /proc
// shows that namespace: that of a watcher gone is run, that of one at work
// kept. A watcher whose /proc is another namespace's (the parent's, left in
// place) judges nothing: the numbers it would read there name other
// processes.
TEST(Aftercare, AJournalIsJudgedOnlyThroughTheProcOfItsOwnPidNamespace)
{
    const struct
    {
        const char *name;
        bool ownProc, live, run;
    } cases[] = {
        {"its own /proc, a watcher gone", true, false, true},
        {"its own /proc, a watcher at work", true, true, false},
        {"the parent's /proc, a watcher at work", false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const OwnJournals journals;
        ASSERT_TRUE(journals.valid);
        const QString target = journals.target();
        ASSERT_FALSE(target.isEmpty());
        qvtest::ForkedStep step(
            [&](QString *) { return plantAsFirstProcess(journals, target, c.ownProc, c.live); });
        step.release();
        const qvtest::ForkedStep::Answer a = step.answer();
        ASSERT_FALSE(a.failed || a.killed) << a.text.toStdString();
        const int stage = a.code / 1000, e = a.code % 1000;
        if (const std::string why = namespaceRefused(stage, e); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_EQ(a.code, Registered) << (refusedStep(stage) ? refusedStep(stage) : "o vigia")
                                      << ": " << (e ? ::strerrorname_np(e) : "?");
        EXPECT_EQ(QFileInfo::exists(target), !c.run);
    }
}
