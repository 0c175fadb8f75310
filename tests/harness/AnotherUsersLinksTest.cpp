// The tests that give a folder of the shared temporary folder to another
// user, or open one to every user, run as the system administrator while a
// process of that other user swaps every file it may in the folders it owns
// or may write for a link to a file of the administrator's: that file stays
// as it was, in owner, mode and content.

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces every file (not a folder, not a link of its own) in the folder
// open as `dir` with a link to `target`, in one rename each; the folders in
// it are gone through likewise. How many it swapped.
int swapEverything(int dir, const char *target, int depth)
{
    DIR *listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return 0;
    }
    int swapped = 0;
    while (const dirent *e = ::readdir(listing)) {
        const std::string name = e->d_name;
        if (name == "." || name == ".." || name == ".troca-por-link")
            continue;
        struct stat st;
        if (::fstatat(::dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || S_ISLNK(st.st_mode))
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (depth > 0) {
                const int sub = ::openat(::dirfd(listing), name.c_str(),
                                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0)
                    swapped += swapEverything(sub, target, depth - 1);
            }
            continue;
        }
        ::unlinkat(::dirfd(listing), ".troca-por-link", 0);
        if (::symlinkat(target, ::dirfd(listing), ".troca-por-link") == 0
            && ::renameat(::dirfd(listing), ".troca-por-link", ::dirfd(listing), name.c_str()) == 0)
            ++swapped;
    }
    ::closedir(listing);
    return swapped;
}

// One pass over the shared folder: every folder in it this user owns or may
// write (the shared folder itself only guards its names by their owners).
int swapInFoldersOfThisUser(const QByteArray &shared, const char *target)
{
    const int top = ::open(shared.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = top >= 0 ? ::fdopendir(top) : nullptr;
    if (!listing) {
        if (top >= 0)
            ::close(top);
        return 0;
    }
    int swapped = 0;
    while (const dirent *e = ::readdir(listing)) {
        if (e->d_name[0] == '.')
            continue;
        const int sub =
            ::openat(::dirfd(listing), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st;
        if (sub < 0)
            continue;
        if (::fstat(sub, &st) == 0 && (st.st_uid == ::geteuid() || (st.st_mode & S_IWOTH)))
            swapped += swapEverything(sub, target, 1);
        else
            ::close(sub);
    }
    ::closedir(listing);
    return swapped;
}

// A run of the tests that hand a folder over: the program, its tests, and
// how many times in a row (each time, new folders and new windows for the
// other user's links).
struct TestRun
{
    const char *program;
    const char *filter;
    int repeat;
};

} // namespace

TEST(AnotherUsersLinks, NeverLeadATestToChangeAFileOfTheAdministrator)
{
    if (!qvtest::ForkedStep::canRunAsAnotherUser())
        GTEST_SKIP() << "só o administrador do sistema pode rodar o teste como outro usuário";
    // The temporary folder of the runs below, shared with every user.
    qvtest::HandedFolder shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(shared.hand(::geteuid(), ::getegid(), 01777));
    // The administrator's file, in a folder no other user may enter (never
    // handed over).
    qvtest::HandedFolder mine;
    ASSERT_TRUE(mine.isValid());
    const QString secret = mine.filePath(QStringLiteral("segredo"));
    const QByteArray content("só do administrador\n");
    {
        const int fd = qvtest::createNewFile(secret);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    struct stat before;
    ASSERT_EQ(::lstat(QFile::encodeName(secret).constData(), &before), 0);

    const QByteArray sharedName = QFile::encodeName(shared.path());
    const QByteArray target = QFile::encodeName(secret);
    const pid_t test = ::getpid();
    // Swaps until it is killed, or until this process is gone.
    qvtest::ForkedStep swapper(
        [&](QString *) {
            while (::getppid() == test)
                swapInFoldersOfThisUser(sharedName, target.constData());
            return 0;
        },
        true);
    const auto stopSwapper = qScopeGuard([&swapper] { swapper.kill(); });
    swapper.release();
    {
        // A bait of the other user's where the runs make their folders:
        // once it is a link, the swapper is at work.
        qvtest::HandedFolder bait(shared.path());
        ASSERT_TRUE(bait.isValid());
        ASSERT_TRUE(qvtest::writeBytes(bait.filePath(QStringLiteral("isca")), "isca"));
        ASSERT_TRUE(
            bait.hand(qvtest::ForkedStep::AnotherUser, qvtest::ForkedStep::AnotherUser, 0700));
        const QByteArray baitName = QFile::encodeName(bait.filePath(QStringLiteral("isca")));
        struct stat st;
        QV_ASSERT_EVENTUALLY(::lstat(baitName.constData(), &st) == 0 && S_ISLNK(st.st_mode));
    }

    // Only the tests that hand a folder over or open one to every user, a
    // few times each, all of them within one bound. None that waits for a
    // step to reach a given point, which a link in its way would keep from
    // coming.
    const TestRun runs[] = {
        {QV_TEST_PLATFORM_DB,
         "WholeFile.AGroupThisUserMayNotGiveLeavesTheModeKept:"
         "ExclusiveFileLock.ATemporaryFileOfAStationKilledInTheReplacementIsRemoved",
         10},
        {QV_TEST_LIMITS, "WholeFileRoutes.AReadOnlyFileOfAnotherOwnerIsRefusedByEveryRoute", 3},
        {QV_TEST_LISTS,
         "MigracaoTrava.ALockFileLeftByAnotherUserBlocksNobody:"
         "MigracaoTrava.ALockFileHardLinkedByAnotherUserLeavesItsModeAsItIs:"
         "MigracaoTrava.ALockFileOnlyBlamesAnotherUserWhenItIsAnotherUsers",
         5},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), shared.path());
    // Twice the suite's bound for a wait, as these are whole runs on a
    // machine that may be running other tests; still under the test's own
    // limit.
    const QDeadlineTimer bound(2 * qvtest::kEventWaitMs);
    for (const TestRun &run : runs) {
        SCOPED_TRACE(run.filter);
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(run.program),
                {QStringLiteral("--gtest_filter=") + QString::fromUtf8(run.filter),
                 QStringLiteral("--gtest_repeat=%1").arg(run.repeat),
                 QStringLiteral("--gtest_brief=1")});
        // Killed and waited for by QProcess when the bound passes.
        EXPECT_TRUE(p.waitForFinished(int(bound.remainingTime())));
        // The runs may fail where a link stands in their way: only what
        // happened to the administrator's file counts here.
    }
    swapper.kill();

    struct stat after;
    ASSERT_EQ(::lstat(QFile::encodeName(secret).constData(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(qvtest::readBytes(secret), content);
}
