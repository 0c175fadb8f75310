#include "VirtualDesktop.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// Every name under a folder as it stands, links not followed: its owner, a
// link's target, a file's content.
QStringList portrait(const QString &folder)
{
    QStringList lines;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo f = it.nextFileInfo();
        QString line =
            QDir(folder).relativeFilePath(f.filePath()) + u' ' + QString::number(f.ownerId());
        if (f.isSymLink())
            line += q(" -> ") + f.symLinkTarget();
        else if (f.isFile())
            line += u' ' + QString::fromUtf8(qvtest::readBytes(f.filePath()));
        lines << line;
    }
    lines.sort();
    return lines;
}

// A process number no process has now: that of a child that ended.
pid_t deadPid()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

enum class Planted { OwnFolder, LinkToOwnFolder, AnotherUsersFolder };

struct StaleCase
{
    const char *name;
    Planted planted;
    bool deadRun;
    bool cleared;
};

const StaleCase StaleCases[] = {
    {"OwnFolderOfADeadRun", Planted::OwnFolder, true, true},
    {"OwnFolderOfALiveRun", Planted::OwnFolder, false, false},
    {"LinkToAnOwnFolderNamedAsADeadRuns", Planted::LinkToOwnFolder, true, false},
    {"AnotherUsersFolderOfADeadRun", Planted::AnotherUsersFolder, true, false},
};

void PrintTo(const StaleCase &k, std::ostream *os)
{
    *os << k.name;
}

class StaleDesktopFolder : public ::testing::TestWithParam<StaleCase>
{
};

// This executable's temporary folder lies in the desktop's run folder, closed
// to every other account. A case that needs the tests' other user takes, for
// its time, a temporary folder of its own that user may enter: a run folder
// of the machine's temporary folder, new and private, then opened (to pass
// through only) to that user's group alone, which no account has.
class TempForTheOtherUser
{
public:
    TempForTheOtherUser()
    {
        if (qvtest::ForkedStep::canRunAsAnotherUser() || qvtest::givenTempFolder().isEmpty())
            return;
        m_folder = qvtest::makeRunFolder(q("outro-usuario-"), qvtest::givenTempFolder());
        const int fd = m_folder.isEmpty() ? -1
                                          : ::open(QFile::encodeName(m_folder).constData(),
                                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const bool opened = fd >= 0 && ::fchown(fd, uid_t(-1), qvtest::ForkedStep::AnotherUser) == 0
                            && ::fchmod(fd, 0710) == 0;
        if (fd >= 0)
            ::close(fd);
        if (opened)
            qputenv("TMPDIR", QFile::encodeName(m_folder));
    }
    ~TempForTheOtherUser()
    {
        qputenv("TMPDIR", m_previous);
        if (!m_folder.isEmpty())
            qvtest::removeOwnFolder(m_folder);
    }
    TempForTheOtherUser(const TempForTheOtherUser &) = delete;
    TempForTheOtherUser &operator=(const TempForTheOtherUser &) = delete;

private:
    const QByteArray m_previous = qgetenv("TMPDIR");
    QString m_folder;
};

// What a run killed on its time limit left in the shared temporary folder is
// cleared by the next run only where it is this user's own folder of a run
// that is gone. What links inside it lead to stays; a link named as such a
// folder is not followed; another user's folder, and what its links lead to,
// are left as they are.
TEST_P(StaleDesktopFolder, IsClearedOnlyWhenItIsAFolderOfThisUsersDeadRun)
{
    const StaleCase &k = GetParam();
    // The other user plants through the shared folder's descriptor, handed
    // down to it: it needs no way into the shared folder by its name, only
    // into a temporary folder of its own.
    std::optional<TempForTheOtherUser> temp;
    if (k.planted == Planted::AnotherUsersFolder && ::geteuid() == 0)
        temp.emplace();
    // A root run can always try it: it fails there rather than skip, unless
    // the system refuses every other id.
    if (k.planted == Planted::AnotherUsersFolder && !qvtest::ForkedStep::canRunAsAnotherUser()) {
        if (!qvtest::ForkedStep::systemRefusesAnotherUser())
            FAIL() << "a pasta de outro usuário não foi provada numa execução como root: "
                   << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();
        GTEST_SKIP() << "a pasta de outro usuário não foi provada: "
                     << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();
    }
    QTemporaryDir outside;
    QTemporaryDir shared;
    ASSERT_TRUE(outside.isValid() && shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    ASSERT_TRUE(QDir(outside.path()).mkdir(q("pasta")));
    ASSERT_TRUE(qvtest::writeBytes(outside.filePath(q("arquivo.txt")), "de fora\n"));
    ASSERT_TRUE(qvtest::writeBytes(outside.filePath(q("pasta/dentro.txt")), "dentro\n"));

    const QString name =
        qvtest::runFolderStem(q("desktop-"), k.deadRun ? deadPid() : ::getppid()) + q("abc123");
    const QByteArray file = QFile::encodeName(outside.filePath(q("arquivo.txt")));
    const QByteArray folder = QFile::encodeName(outside.filePath(q("pasta")));
    // A run's folder with what a test may leave in it: a folder, a file,
    // links to a file and to a folder outside.
    const auto fill = [&](int dir) {
        return ::mkdirat(dir, "sub", 0700) == 0
               && ::symlinkat(file.constData(), dir, "Xvfb.log") == 0
               && ::symlinkat(folder.constData(), dir, "sub/pasta") == 0
               && ::symlinkat(folder.constData(), dir, "tmp") == 0;
    };
    const int sharedFd =
        ::open(QFile::encodeName(shared.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(sharedFd, 0);
    const QByteArray entry = QFile::encodeName(name);
    const auto plant = [&](QString *text) {
        if (k.planted == Planted::LinkToOwnFolder)
            return ::symlinkat(folder.constData(), sharedFd, entry.constData()) == 0 ? 0 : errno;
        if (::mkdirat(sharedFd, entry.constData(), 0755) != 0)
            return errno;
        const int dir = ::openat(sharedFd, entry.constData(), O_RDONLY | O_DIRECTORY);
        const bool ok = dir >= 0 && fill(dir);
        *text = QString::fromLocal8Bit(std::strerror(errno));
        if (dir >= 0)
            ::close(dir);
        return ok ? 0 : 1;
    };
    if (k.planted == Planted::AnotherUsersFolder) {
        qvtest::ForkedStep other(plant, true);
        other.release();
        const qvtest::ForkedStep::Answer a = other.answer();
        ASSERT_EQ(a.code, 0) << a.text.toStdString();
    } else {
        QString text;
        ASSERT_EQ(plant(&text), 0) << text.toStdString();
    }
    ::close(sharedFd);
    const QStringList planted = portrait(shared.path());
    const QStringList outsideBefore = portrait(outside.path());
    ASSERT_EQ(planted.size(), k.planted == Planted::LinkToOwnFolder ? 1 : 5)
        << planted.join(u'\n').toStdString();

    qvtest::removeStaleDesktopFolders(shared.path());

    EXPECT_EQ(portrait(outside.path()), outsideBefore);
    EXPECT_EQ(portrait(shared.path()), k.cleared ? QStringList() : planted);
}

INSTANTIATE_TEST_SUITE_P(Planted, StaleDesktopFolder, ::testing::ValuesIn(StaleCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A root run tries the case of another account's folder wherever the system
// lets a process take another id: a skip passes, and would hide that the case
// stopped running (as it did while the other user could not enter the
// temporary folder). The case is run as the suite runs it, in a program of
// its own given the same temporary folder, and must pass, not skip.
TEST(StaleDesktopFolderOfAnotherAccount, IsTriedInARootRun)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "só uma execução como root dá uma pasta a outra conta";
    if (qvtest::ForkedStep::systemRefusesAnotherUser())
        GTEST_SKIP() << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();
    const char *const tried =
        "Planted/StaleDesktopFolder.IsClearedOnlyWhenItIsAFolderOfThisUsersDeadRun"
        "/AnotherUsersFolderOfADeadRun";
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("TMPDIR"), qvtest::givenTempFolder());
    env.insert(q("QV_SEM_DESKTOP"), q("1"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {q("--gtest_filter=") + QString::fromLatin1(tried)});
    ASSERT_TRUE(run.waitForFinished(qvtest::kEventWaitMs));
    const QString out = QString::fromLocal8Bit(run.readAll());
    EXPECT_EQ(run.exitCode(), 0) << qvtest::quotedOutput(out);
    EXPECT_TRUE(out.contains(q("[       OK ] ") + QString::fromLatin1(tried)))
        << qvtest::quotedOutput(out);
    // Named apart: the check's own words, printed when it fails, must not
    // read as a skip to ctest.
    const QString skipped = q("[  SKIPPED ]");
    EXPECT_FALSE(out.contains(skipped)) << qvtest::quotedOutput(out);
}

} // namespace
