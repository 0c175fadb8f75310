#include "support/StoppedMount.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The temporary folder, shared with every user of the computer, for the
// test's time.
class SharedTemp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared.isValid() && mine.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        qvtest::setGivenTempFolder(shared.path());
    }
    void TearDown() override
    {
        qputenv("TMPDIR", previous);
        qvtest::setGivenTempFolder(previousGiven);
    }

    const QByteArray previous = qgetenv("TMPDIR");
    const QString previousGiven = qvtest::givenTempFolder();
    QTemporaryDir shared;
    QTemporaryDir mine;
};

// A page that differs from its golden one is kept in a new folder of its
// own, private, each time: a link another user left at the page's name in
// the temporary folder leads nowhere.
TEST_F(SharedTemp, OutputKeptForALookGoesIntoANewPrivateFolder)
{
    const QString target = mine.filePath(q("de-root.txt"));
    ASSERT_TRUE(qvtest::writeBytes(target, "não se toca\n"));
    const QString name = q("Pct.pagina.txt");
    ASSERT_TRUE(QFile::link(target, shared.filePath(name)));

    const QString first = qvtest::keptForALook(name, "obtido 1\n");
    const QString second = qvtest::keptForALook(name, "obtido 2\n");

    EXPECT_EQ(qvtest::readBytes(target), QByteArray("não se toca\n"));
    EXPECT_EQ(qvtest::readBytes(first), QByteArray("obtido 1\n"));
    EXPECT_EQ(qvtest::readBytes(second), QByteArray("obtido 2\n"));
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    for (const QString &kept : {first, second}) {
        SCOPED_TRACE(kept.toStdString());
        const QFileInfo file(kept);
        EXPECT_EQ(file.fileName(), name);
        EXPECT_FALSE(file.isSymLink());
        EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(),
                  QFileInfo(shared.path()).absoluteFilePath());
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(file.absolutePath()).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

// A process number no process has now: that of a child that ended.
pid_t deadPid()
{
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    return gone;
}

// A run folder's name as the support makes it: the tests' mark, the prefix,
// the pid, the pid namespace, mkdtemp's six characters.
QString runFolderName(const QString &prefix, qint64 pid, const char *random,
                      quint64 ns = qvtest::pidNamespace())
{
    return QStringLiteral("qvteste-%1%2-%3-%4").arg(prefix).arg(pid).arg(ns).arg(q(random));
}

// A test process's own folder is named by its pid; a run killed before its
// end leaves its folder behind, and the next one removes it: only this
// user's folders of that name whose process is gone, and never through a link.
TEST_F(SharedTemp, ARunFolderLeftByAKilledRunGoesWithTheNextRun)
{
    const pid_t gone = deadPid();
    ASSERT_GT(gone, 0);
    const QString prefix = q("teste-");
    const QString left = shared.filePath(runFolderName(prefix, gone, "abcdef"));
    const QString living = shared.filePath(runFolderName(prefix, ::getpid(), "abcdef"));
    const QString planted = shared.filePath(runFolderName(prefix, gone, "ghijkl"));
    const QString behind = mine.filePath(q("alvo"));
    for (const QString &folder : {left, living, behind})
        ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    ASSERT_TRUE(qvtest::writeBytes(left + q("/ajustes.ini"), "x"));
    ASSERT_TRUE(qvtest::writeBytes(behind + q("/fica.txt"), "fica"));
    ASSERT_TRUE(QFile::link(behind, planted));

    const QString made = qvtest::makeRunFolder(prefix);

    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo(living).isDir());
    EXPECT_EQ(qvtest::readBytes(behind + q("/fica.txt")), QByteArray("fica"));
    ASSERT_FALSE(made.isEmpty());
    EXPECT_TRUE(
        QRegularExpression(
            q("^qvteste-teste-%1-%2-[A-Za-z0-9]{6}$").arg(::getpid()).arg(qvtest::pidNamespace()))
            .match(QFileInfo(made).fileName())
            .hasMatch())
        << made.toStdString();
    EXPECT_EQ(QFileInfo(made).absolutePath(), QFileInfo(shared.path()).absoluteFilePath());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// What a run may remove carries the tests' mark and the shape the support
// gives it, whole: a folder of this user that only looks like a run folder
// of a dead process is someone's and stays, with what it holds. (One of
// another pid namespace that still runs stays too: the test of a namespace
// that is gone shows it.)
TEST_F(SharedTemp, AFolderNotMadeAsARunFolderSurvivesTheNextRun)
{
    const pid_t gone = deadPid();
    ASSERT_GT(gone, 0);
    const QString dead = QString::number(gone);
    const QStringList others = {
        // Plain words, with a number where the pid would be.
        q("parada-2000-lisboa"),
        q("parada-") + dead + q("-lisboa"),
        q("qv-ajustes-qt-2000-backup"),
        q("qv-ajustes-qt-") + dead + q("-backup"),
        // The shape of the folders before the mark.
        q("qv-ajustes-qt-") + dead + q("-abcdef"),
        q("qv-desktop-") + dead + q("-abcdef"),
        // The shape without the mark.
        q("parada-%1-%2-lisboa").arg(dead).arg(qvtest::pidNamespace()),
        // The mark, but not all of the shape.
        q("qvteste-parada-") + dead + q("-lisboa"),
        runFolderName(q("parada-"), gone, "lisboa2"),
        runFolderName(q("parada-"), gone, "lisb"),
        runFolderName(q("parada-"), gone, "lisboa") + q(".bak"),
        q("x") + runFolderName(q("parada-"), gone, "lisboa"),
        runFolderName(q("parada-"), gone, "lis-oa"),
        // A pid namespace this run never writes so (a leading zero).
        q("qvteste-parada-%1-0%2-lisboa").arg(dead).arg(qvtest::pidNamespace()),
        // A pid this run never writes so (a leading zero, a sign), or the
        // whole name and a line's end after it.
        q("qvteste-parada-0%1-%2-lisboa").arg(dead).arg(qvtest::pidNamespace()),
        q("qvteste-parada-+%1-%2-lisboa").arg(dead).arg(qvtest::pidNamespace()),
        runFolderName(q("parada-"), gone, "lisboa") + u'\n',
        // The shape of the toolkit's settings folder of every test program,
        // its leading zero and its line's end.
        q("qvteste-ajustes-qt-0%1-%2-abcdef").arg(dead).arg(qvtest::pidNamespace()),
        runFolderName(q("ajustes-qt-"), gone, "abcdef") + u'\n',
        // A folder handed to another user, of the same shapes.
        q("qvteste-entregue-0%1-%2-abcdef").arg(dead).arg(qvtest::pidNamespace()),
        runFolderName(q("entregue-"), gone, "abcdef") + u'\n',
    };
    for (const QString &name : others) {
        ASSERT_EQ(::mkdir(QFile::encodeName(shared.filePath(name)).constData(), 0700), 0)
            << name.toStdString();
        ASSERT_TRUE(qvtest::writeBytes(shared.filePath(name + q("/nota.txt")), "minha\n"));
    }

    QStringList made;
    for (const QString &prefix : {q("parada-"), q("ajustes-qt-"), q("desktop-"), q("entregue-")})
        made << qvtest::makeRunFolder(prefix);
    // A folder handed to another user is made as a run folder too.
    {
        const qvtest::HandedFolder handed;
    }

    for (const QString &name : others)
        EXPECT_EQ(qvtest::readBytes(shared.filePath(name + q("/nota.txt"))), QByteArray("minha\n"))
            << name.toStdString();
    for (const QString &folder : made)
        EXPECT_TRUE(qvtest::removeOwnFolder(folder)) << folder.toStdString();
}

// The first process of a pid namespace of its own (pid 1 there), which makes
// a run folder of `prefix` under `parent` and holds until let go: the
// namespace ends with it.
class OtherPidNamespace
{
public:
    OtherPidNamespace(const QString &parent, const QString &prefix)
    {
        int told[2], hold[2];
        if (::pipe2(told, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
            m_why = q("pipe2 falhou");
            return;
        }
        m_child = ::fork();
        if (m_child == 0) {
            // Another namespace's hold, kept here, would keep it alive.
            for (const int other : holds())
                ::close(other);
            ::close(told[0]);
            ::close(hold[1]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            QByteArray answer = "0 ";
            if (::unshare(CLONE_NEWPID) != 0) {
                answer = QByteArray::number(errno) + ' ';
            } else if (const pid_t first = ::fork(); first == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                answer += QFile::encodeName(qvtest::makeRunFolder(prefix, parent));
                [[maybe_unused]] const ssize_t n =
                    ::write(told[1], answer.constData(), size_t(answer.size()));
                ::close(told[1]);
                char c;
                while (::read(hold[0], &c, 1) > 0) {
                }
                ::_exit(0);
            } else {
                ::close(told[1]);
                ::waitpid(first, nullptr, 0);
                ::_exit(0);
            }
            [[maybe_unused]] const ssize_t n =
                ::write(told[1], answer.constData(), size_t(answer.size()));
            ::_exit(0);
        }
        ::close(told[1]);
        ::close(hold[0]);
        m_hold = hold[1];
        holds().push_back(m_hold);
        QByteArray answer;
        pollfd p{told[0], POLLIN, 0};
        char buffer[4096];
        for (ssize_t n; ::poll(&p, 1, qvtest::kEventWaitMs) > 0
                        && (n = ::read(told[0], buffer, sizeof buffer)) > 0;)
            answer.append(buffer, n);
        ::close(told[0]);
        const int error = answer.left(answer.indexOf(' ')).toInt();
        if (error == EPERM || error == EINVAL || error == ENOSPC || error == EUSERS)
            m_why = q("o sistema não dá a este processo um espaço de processos (pid namespace) "
                      "próprio (unshare: %1)")
                        .arg(QString::fromLatin1(::strerrorname_np(error)));
        else if (error != 0 || answer.isEmpty())
            ADD_FAILURE() << "no pid namespace: " << answer.toStdString();
        m_folder = QFile::decodeName(answer.mid(answer.indexOf(' ') + 1));
    }
    ~OtherPidNamespace() { letGo(); }
    OtherPidNamespace(const OtherPidNamespace &) = delete;
    OtherPidNamespace &operator=(const OtherPidNamespace &) = delete;

    QString why() const { return m_why; }
    QString folder() const { return m_folder; }
    // Its first process ends, and with it the namespace.
    void letGo()
    {
        if (m_hold >= 0) {
            std::erase(holds(), m_hold);
            ::close(m_hold);
        }
        m_hold = -1;
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
        m_child = -1;
    }

private:
    // The holds of the namespaces still held.
    static std::vector<int> &holds()
    {
        static std::vector<int> open;
        return open;
    }

    pid_t m_child = -1;
    int m_hold = -1;
    QString m_why, m_folder;
};

// A run folder of a pid namespace that is gone (a run in a container that
// ended) goes with the next run that sees every namespace of the machine;
// one of a namespace still there stays, whatever process its number names
// here.
TEST_F(SharedTemp, ARunFolderOfAPidNamespaceThatIsGoneGoesWithTheNextRun)
{
    if (qvtest::pidNamespace() != 0xEFFFFFFCu)
        GTEST_SKIP() << "este processo não roda no primeiro espaço de processos (pid namespace) "
                        "do sistema: não vê os outros, e não pode provar que um deles acabou";
    OtherPidNamespace gone(shared.path(), q("parada-")), living(shared.path(), q("parada-"));
    if (!gone.why().isEmpty())
        GTEST_SKIP() << gone.why().toStdString();
    ASSERT_FALSE(HasFailure());
    for (const QString &folder : {gone.folder(), living.folder()}) {
        ASSERT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
        // Made by the namespace's first process, under its own number.
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(q("qvteste-parada-1-")))
            << folder.toStdString();
    }
    gone.letGo();

    const QString made = qvtest::makeRunFolder(q("parada-"));

    EXPECT_FALSE(QFileInfo::exists(gone.folder()));
    EXPECT_TRUE(QFileInfo(living.folder()).isDir());
    EXPECT_TRUE(qvtest::removeOwnFolder(made));
}

// A folder of a dead run that holds a mount (a disk, or a share that stopped
// answering, which the dead run's watcher has yet to undo) stays, and what
// the mount holds with it; once the mount is undone, the next run removes it.
TEST_F(SharedTemp, ARunFolderThatHoldsAMountStaysUntilItIsUndone)
{
    const QString left = shared.filePath(runFolderName(q("parada-"), deadPid(), "abcdef"));
    ASSERT_EQ(::mkdir(QFile::encodeName(left).constData(), 0700), 0);
    {
        const qvtest::SmallDisk disk("1m", left);
        if (!disk.mounted())
            GTEST_SKIP() << disk.why().toStdString();
        ASSERT_TRUE(qvtest::writeBytes(disk.file(q("nota.txt")), "montada\n"));

        EXPECT_FALSE(qvtest::makeRunFolder(q("parada-")).isEmpty());

        EXPECT_EQ(qvtest::readBytes(disk.file(q("nota.txt"))), QByteArray("montada\n"));
        ASSERT_TRUE(QFileInfo(left).isDir());
    }
    EXPECT_FALSE(qvtest::makeRunFolder(q("parada-")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(left));
}

// A test program killed before its end leaves in the temporary folder it was
// given only its run folder, where its tests made all they made; the next
// run of a test program removes it as it starts, leaves a living run's, and
// takes its own along when it ends.
TEST_F(SharedTemp, WhatAKilledTestProgramLeftGoesWithTheNextRun)
{
    const QString hold = mine.filePath(q("pronta"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("TMPDIR"), shared.path());
    env.insert(q("QV_RUN_TEMP_HOLD"), hold);
    QProcess killed;
    killed.setProcessEnvironment(env);
    killed.start(QCoreApplication::applicationFilePath(), {q("--gtest_filter=-*")});
    ASSERT_TRUE(killed.waitForStarted());
    QV_ASSERT_EVENTUALLY(QFileInfo::exists(hold) || killed.state() == QProcess::NotRunning);
    const QString left = QString::fromUtf8(qvtest::readBytes(hold));
    ASSERT_FALSE(left.isEmpty()) << killed.readAll().toStdString();
    EXPECT_EQ(QFileInfo(left).absolutePath(), QFileInfo(shared.path()).absoluteFilePath());
    // What its tests made there, as they leave it when killed.
    ASSERT_TRUE(QDir().mkpath(left + q("/test_harness-abc123/programa")));
    ASSERT_TRUE(qvtest::writeBytes(left + q("/test_harness-abc123/programa/Con000.mdb"), "x"));
    ASSERT_TRUE(qvtest::writeBytes(left + q("/Matrix.mdb.parcial-0123456789ab"), "x"));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(qvtest::kEventWaitMs));
    ASSERT_TRUE(QFileInfo(left).isDir());
    const QString living = runFolderName(q("tmp-"), ::getpid(), "abcdef");
    ASSERT_EQ(::mkdir(QFile::encodeName(shared.filePath(living)).constData(), 0700), 0);

    env.remove(q("QV_RUN_TEMP_HOLD"));
    QProcess next;
    next.setProcessEnvironment(env);
    next.start(QCoreApplication::applicationFilePath(), {q("--gtest_filter=-*")});
    ASSERT_TRUE(next.waitForFinished(qvtest::kEventWaitMs));
    EXPECT_EQ(next.exitCode(), 0) << next.readAll().toStdString();

    EXPECT_EQ(qvtest::otherEntries(shared.path(), {living}).join(u' ').toStdString(), "");
}

// Two runs clearing the folder a killed run left, at the same time: each
// meets names the other removed first, and neither takes that for a failure;
// the folder goes whole. A handed folder a killed run left goes the same way.
TEST_F(SharedTemp, TwoRunsClearingOneDeadRunsFolderAtOnceBothSucceed)
{
    for (const QString &prefix : {q("parada-"), q("entregue-")})
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(prefix.toStdString() + " " + std::to_string(round));
            const QString left = shared.filePath(runFolderName(prefix, deadPid(), "abcdef"));
            ASSERT_EQ(::mkdir(QFile::encodeName(left).constData(), 0700), 0);
            // Deep and wide enough for the two to meet.
            for (int i = 0; i < 20; ++i) {
                const QString sub = left + QStringLiteral("/p%1").arg(i);
                ASSERT_TRUE(QDir().mkpath(sub + q("/a/b")));
                for (int j = 0; j < 10; ++j)
                    ASSERT_TRUE(qvtest::writeBytes(sub + QStringLiteral("/a/f%1").arg(j), "x"));
            }
            std::vector<std::unique_ptr<qvtest::ForkedStep>> runs;
            for (int r = 0; r < 2; ++r)
                runs.push_back(std::make_unique<qvtest::ForkedStep>(
                    [&](QString *) { return qvtest::removeOwnFolder(left) ? 0 : 1; }));
            for (auto &run : runs)
                run->release();
            for (auto &run : runs) {
                const qvtest::ForkedStep::Answer a = run->answer();
                EXPECT_EQ(a.code, 0) << a.text.toStdString();
            }
            EXPECT_FALSE(QFileInfo::exists(left));
        }
    // Cleared by the next run by its shape, a handed folder too (one root
    // opened to everyone).
    const QString handed = shared.filePath(runFolderName(q("entregue-"), deadPid(), "abcdef"));
    ASSERT_EQ(::mkdir(QFile::encodeName(handed).constData(), 0700), 0);
    ASSERT_TRUE(qvtest::writeBytes(handed + q("/arquivo"), "x"));
    ASSERT_EQ(::chmod(QFile::encodeName(handed).constData(), 01777), 0);
    {
        const qvtest::HandedFolder next;
    }
    EXPECT_FALSE(QFileInfo::exists(handed));
}

// A folder handed to another user when its run is killed is removed by the
// watcher: no later run can take it for its own.
TEST_F(SharedTemp, AFolderHandedAwayGoesWithAKilledRun)
{
    QV_REQUIRE_ANOTHER_USER();
    qvtest::ForkedStep run([](QString *text) {
        // Kept until the process is killed, as a test's own would be.
        auto *folder = new qvtest::HandedFolder;
        *text = folder->path();
        return folder->isValid()
                       && folder->hand(qvtest::ForkedStep::AnotherUser,
                                       qvtest::ForkedStep::AnotherUser, 0700)
                   ? 0
                   : 1;
    });
    run.release();
    const qvtest::ForkedStep::Answer a = run.answer();
    ASSERT_EQ(a.code, 0) << a.text.toStdString();
    ASSERT_TRUE(QFileInfo(a.text).isDir());
    run.kill();
    QV_EXPECT_EVENTUALLY(!QFileInfo::exists(a.text));
}

TEST(SmallDisk, IsPrivate)
{
    qvtest::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(disk.folder()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

// A run killed while its small disk is mounted leaves neither the mount nor
// its folder: the watcher undoes both once the run is gone. Killed the very
// instant the disk is mounted too, before anything else: both undoings were
// registered before the mount was made.
TEST(SmallDisk, AKilledRunLeavesNoMountNorFolder)
{
    for (const bool atItsMount : {true, false}) {
        SCOPED_TRACE(atItsMount ? "at its mount" : "once made");
        const QString own = qvtest::makeRunFolder(q("disco-morto-"));
        ASSERT_FALSE(own.isEmpty());
        const QString hold = own + q("/montado"), refused = own + q("/recusado");
        QString disk;
        const auto cleanUp = qScopeGuard([&] {
            if (!disk.isEmpty() && qvtest::mountedAt(disk))
                ::umount2(QFile::encodeName(disk).constData(), MNT_DETACH);
            qvtest::removeOwnFolder(own);
        });
        qvtest::ForkedStep run([&](QString *text) {
            qputenv(atItsMount ? "QV_TMPFS_HOLD" : "QV_SMALL_DISK_HOLD", QFile::encodeName(hold));
            // Kept until the process is killed, as a test's own would be.
            const auto *small = new qvtest::SmallDisk;
            if (small->mounted())
                qvtest::holdWhenAsked("QV_SMALL_DISK_HOLD", QFile::encodeName(small->folder()));
            const int fd = qvtest::createNewFile(refused);
            const QByteArray why = small->why().toUtf8();
            *text = small->why();
            return fd >= 0 && ::write(fd, why.constData(), size_t(why.size())) == why.size() ? 0
                                                                                             : 1;
        });
        run.release();
        QV_ASSERT_EVENTUALLY(QFileInfo::exists(hold) || QFileInfo::exists(refused));
        if (!QFileInfo::exists(hold) && ::geteuid() != 0)
            GTEST_SKIP() << run.answer().text.toStdString();
        ASSERT_TRUE(QFileInfo::exists(hold)) << run.answer().text.toStdString();
        disk = QString::fromUtf8(qvtest::readBytes(hold));
        ASSERT_TRUE(qvtest::mountedAt(disk)) << disk.toStdString();
        run.kill();

        QV_EXPECT_EVENTUALLY(!qvtest::mountedAt(disk) && !QFileInfo::exists(disk));
    }
}

// What its user may do with a folder handed over: move it away and leave a
// link under its name, to a file or a folder of the administrator's. Taking
// it back and removing it acts on the folder through its descriptor, where
// it is: what the link leads to stays as it was, and the folder is this
// user's again, emptied.
// A private file of the administrator's, in a folder of its own.
struct AdministratorsFile
{
    AdministratorsFile()
        : file(folder.filePath(q("segredo"))),
          made(folder.isValid() && qvtest::writeBytes(file, "só do administrador\n")
               && ::chmod(QFile::encodeName(file).constData(), 0600) == 0)
    {}
    QTemporaryDir folder;
    const QString file;
    const bool made;
};

struct MovedAway
{
    const char *name;
    bool toFolder; // the link leads to a folder (else to a file)
};

// A case run as the administrator beside a file of its own, which what the
// other user may do must leave as it is.
template <typename Case> class BesideAdministratorsFile : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        if (!qvtest::ForkedStep::canRunAsAnotherUser())
            GTEST_SKIP() << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();
        ASSERT_TRUE(admin.made);
    }
    const AdministratorsFile admin;
    const QTemporaryDir &mine = admin.folder;
    const QString &secret = admin.file;
};

class HandedFolderMovedAway : public BesideAdministratorsFile<MovedAway>
{
};

TEST_P(HandedFolderMovedAway, IsTakenBackWhereItIsAndNothingBehindTheLinkChanges)
{
    const auto portrait = [&] {
        QStringList seen;
        for (const QString &p : {mine.path(), secret}) {
            struct stat st;
            if (::lstat(QFile::encodeName(p).constData(), &st) == 0)
                seen << QStringLiteral("%1 %2 %3 %4")
                            .arg(p)
                            .arg(st.st_uid)
                            .arg(st.st_gid)
                            .arg(st.st_mode, 0, 8);
        }
        return seen << QString::fromUtf8(qvtest::readBytes(secret));
    };
    const QStringList before = portrait();

    std::optional<qvtest::HandedFolder> dir(std::in_place);
    ASSERT_TRUE(dir->isValid());
    const QString path = dir->path();
    ASSERT_TRUE(qvtest::writeBytes(dir->filePath(q("dentro")), "do teste"));
    ASSERT_TRUE(dir->hand(qvtest::ForkedStep::AnotherUser, qvtest::ForkedStep::AnotherUser, 0700));
    const QString away = path + q(".movida");
    ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(away).constData()),
              0);
    ASSERT_TRUE(QFile::link(GetParam().toFolder ? mine.path() : secret, path));

    EXPECT_FALSE(dir->takeBack()) << "taken back as if it were still under its name";
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(away).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(portrait(), before);
    dir.reset();
    EXPECT_EQ(portrait(), before);
    EXPECT_EQ(qvtest::otherEntries(away, {}), QStringList());
    EXPECT_TRUE(QFile::remove(path));
    EXPECT_TRUE(qvtest::removeOwnFolder(away));
}

INSTANTIATE_TEST_SUITE_P(LinkTo, HandedFolderMovedAway,
                         ::testing::Values(MovedAway{"AFile", false}, MovedAway{"AFolder", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// What the other user may leave in or around a folder handed over: a link
// inside it to a folder or a file of the administrator's, or the folder moved
// away and another, empty one under its name. Removing it empties the folder
// itself, wherever it is, and nothing else: no link is followed, and a name
// that now names another folder is left as it is.
struct Left
{
    const char *name;
    // In the handed folder at `path` (the administrator's folder and file
    // given): what the other user leaves; the names that must stay after.
    std::function<QStringList(const QString &path, const QString &folder, const QString &file)>
        leave;
};

const Left Leftovers[] = {
    {"ALinkInsideToAFolder",
     [](const QString &path, const QString &folder, const QString &) {
         EXPECT_TRUE(QFile::link(folder, path + q("/atalho")));
         EXPECT_TRUE(QDir().mkdir(path + q("/sub")));
         EXPECT_TRUE(QFile::link(folder, path + q("/sub/atalho")));
         return QStringList();
     }},
    {"ALinkInsideToAFile",
     [](const QString &path, const QString &, const QString &file) {
         EXPECT_TRUE(QFile::link(file, path + q("/atalho")));
         return QStringList();
     }},
    {"ItsNameNowNamesAnotherFolder",
     [](const QString &path, const QString &, const QString &) {
         EXPECT_EQ(std::rename(QFile::encodeName(path).constData(),
                               QFile::encodeName(path + q(".movida")).constData()),
                   0);
         EXPECT_TRUE(QDir().mkdir(path));
         return QStringList{path, path + q(".movida")};
     }},
};

class HandedFolderRemoval : public BesideAdministratorsFile<Left>
{
};

TEST_P(HandedFolderRemoval, RemovesTheFolderItselfAndNothingElse)
{
    QStringList stay;
    QString path;
    {
        qvtest::HandedFolder dir;
        ASSERT_TRUE(dir.isValid());
        path = dir.path();
        ASSERT_TRUE(qvtest::writeBytes(dir.filePath(q("dentro")), "do teste"));
        ASSERT_TRUE(
            dir.hand(qvtest::ForkedStep::AnotherUser, qvtest::ForkedStep::AnotherUser, 0700));
        stay = GetParam().leave(path, mine.path(), secret);
    }
    EXPECT_EQ(qvtest::readBytes(secret), QByteArray("só do administrador\n"));
    EXPECT_EQ(qvtest::otherEntries(mine.path(), {}), QStringList{q("segredo")});
    for (const QString &name : stay) {
        EXPECT_TRUE(QFileInfo(name).isDir() && !QFileInfo(name).isSymLink()) << name.toStdString();
        EXPECT_EQ(qvtest::otherEntries(name, {}), QStringList()) << name.toStdString();
        EXPECT_TRUE(qvtest::removeOwnFolder(name));
    }
    if (stay.isEmpty()) {
        EXPECT_FALSE(QFileInfo::exists(path) || QFileInfo(path).isSymLink());
    }
}

INSTANTIATE_TEST_SUITE_P(Left, HandedFolderRemoval, ::testing::ValuesIn(Leftovers),
                         [](const auto &info) { return std::string(info.param.name); });

// A folder opened to every user is opened to the tests' other user alone
// (by the group of that user's own, which no account has): the rights the
// steps meet are those asked, and nobody else may make a name in it.
TEST(HandedFolder, OpenedToEveryUserIsOpenedToTheStepsUserAlone)
{
    QV_REQUIRE_ANOTHER_USER();
    qvtest::HandedFolder dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(dir.hand(::geteuid(), ::getegid(), 0777));
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(dir.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0770u);
    EXPECT_EQ(st.st_gid, gid_t(qvtest::ForkedStep::AnotherUser));
    qvtest::ForkedStep step(
        [&dir](QString *) {
            const int fd = qvtest::createNewFile(dir.filePath(q("do passo")));
            if (fd < 0)
                return 1;
            ::close(fd);
            return 0;
        },
        true);
    step.release();
    EXPECT_EQ(step.answer().code, 0);
    step.finish();
    ASSERT_TRUE(dir.takeBack());
    EXPECT_EQ(qvtest::otherEntries(dir.path(), {}), QStringList{q("do passo")});
}

} // namespace
