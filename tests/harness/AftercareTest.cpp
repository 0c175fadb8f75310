// The watcher that undoes what a test made once the test is gone: a test
// killed outright still has its steps run, a stopped daemon of its own ends,
// and journals left by a watcher that was killed too are run by the next one,
// only when they are this account's own.

#include "support/Aftercare.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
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

// A journal written by hand, as a watcher leaves one: its removal of `folder`.
bool journal(const QString &name, const QString &folder, mode_t mode)
{
    const QString path = qvtest::Aftercare::journalFolder() + u'/' + name;
    const int fd = qvtest::createNewFile(path);
    if (fd < 0)
        return false;
    const QByteArray line = "c 1 " + QFile::encodeName(rm()).toHex() + ' '
                            + QByteArray("-rf").toHex() + ' ' + QFile::encodeName(folder).toHex()
                            + '\n';
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size()
                         && ::fchmod(fd, mode) == 0;
    ::close(fd);
    return written;
}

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
    const QString undone = qvtest::makePrivateFolder(QDir::tempPath(), q("aftercare-"));
    const QString kept = qvtest::makePrivateFolder(QDir::tempPath(), q("aftercare-"));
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
    qvtest::removeOwnFolder(kept);
}

INSTANTIATE_TEST_SUITE_P(Aftercare, KilledOutright, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "WithItsTree" : "Alone"; });

TEST(Aftercare, JournalsOfAGoneWatcherAreRunByTheNextOneWhenTheyAreThisAccountsOwn)
{
    const QString gone = qvtest::makePrivateFolder(QDir::tempPath(), q("aftercare-"));
    const QString live = qvtest::makePrivateFolder(QDir::tempPath(), q("aftercare-"));
    const QString open = qvtest::makePrivateFolder(QDir::tempPath(), q("aftercare-"));
    ASSERT_FALSE(gone.isEmpty() || live.isEmpty() || open.isEmpty());
    // This very process, started at another time: its watcher is gone.
    const QByteArray self = QByteArray::number(::getpid());
    const QString goneJournal = QString::fromLatin1(self + "-1.steps");
    // This process as it is: a watcher still at work.
    const QString liveJournal = QString::fromLatin1(self + '-' + ownStartTime() + ".steps");
    // One anybody of the group could have written: not trusted.
    const QString openJournal = QString::fromLatin1(self + "-2.steps");
    ASSERT_TRUE(journal(goneJournal, gone, 0600));
    ASSERT_TRUE(journal(liveJournal, live, 0600));
    ASSERT_TRUE(journal(openJournal, open, 0620));

    // A new watcher, as the next test run starts one.
    qvtest::ForkedStep next([](QString *text) {
        *text = qvtest::Aftercare::whyNot();
        return 0;
    });
    next.release();
    EXPECT_EQ(next.answer().text.toStdString(), "");
    next.finish();

    // The next watcher says what it found once it has gone through it all.
    QFile log(qvtest::Aftercare::journalFolder() + q("/aftercare.log"));
    QString said;
    QV_ASSERT_EVENTUALLY([&] {
        if (!log.open(QIODevice::ReadOnly))
            return false;
        const QStringList lines = QString::fromUtf8(log.readAll()).split(u'\n');
        log.close();
        for (const QString &line : lines)
            if (line.contains(q("left by watchers that are gone: ") + goneJournal))
                said = line;
        return !said.isEmpty();
    }());
    EXPECT_TRUE(said.endsWith(q("; kept: ") + openJournal)) << said.toStdString();
    QDir journals(qvtest::Aftercare::journalFolder());
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_FALSE(journals.exists(goneJournal));
    EXPECT_TRUE(QFileInfo::exists(live));
    EXPECT_TRUE(journals.exists(liveJournal));
    EXPECT_TRUE(QFileInfo::exists(open));
    EXPECT_FALSE(journals.entryList({QString(openJournal) + q("*")}, QDir::Files).isEmpty());

    for (const QString &name :
         journals.entryList({QString::fromLatin1(self) + q("-*")}, QDir::Files))
        journals.remove(name);
    qvtest::removeOwnFolder(live);
    qvtest::removeOwnFolder(open);
}
