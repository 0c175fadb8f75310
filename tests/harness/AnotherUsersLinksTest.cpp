// The tests that give a folder of the shared temporary folder to another
// user, or open one to every user, run as the system administrator while a
// process of that other user swaps every file it may in the folders it owns
// or may write for a link to a file of the administrator's: that file stays
// as it was, in owner, mode and content.

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

struct TestRun
{
    const char *program;
    const char *filter;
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
    // The administrator's file, where no other user may go.
    const QString mine = qvtest::makePrivateFolder(QDir::tempPath(), QStringLiteral("qv-meu-"));
    ASSERT_FALSE(mine.isEmpty());
    const QString secret = mine + QStringLiteral("/segredo");
    const QByteArray content("só do administrador\n");
    {
        const int fd = qvtest::createNewFile(secret);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    struct stat before;
    ASSERT_EQ(::lstat(QFile::encodeName(secret).constData(), &before), 0);

    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    const QByteArray sharedName = QFile::encodeName(shared.path());
    const QByteArray target = QFile::encodeName(secret);
    qvtest::ForkedStep swapper(
        [&](QString *text) {
            ::close(stop[1]);
            ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
            long swapped = 0;
            char c;
            // Until the test closes its end of the pipe.
            while (::read(stop[0], &c, 1) < 0 && errno == EAGAIN)
                swapped += swapInFoldersOfThisUser(sharedName, target.constData());
            *text = QString::number(swapped);
            return 0;
        },
        true);
    ::close(stop[0]);
    // The swapper stops when this end closes, on every way out of the test.
    const std::unique_ptr<int, void (*)(int *)> stopper(&stop[1], [](int *fd) {
        if (*fd >= 0)
            ::close(std::exchange(*fd, -1));
    });
    swapper.release();

    const TestRun runs[] = {
        {QV_TEST_PLATFORM_DB, "WholeFile.AGroupThisUserMayNotGiveLeavesTheModeKept:"
                              "ExclusiveFileLock.*Another*:ExclusiveFileLock.*Station*"},
        {QV_TEST_LIMITS, "WholeFileRoutes.AReadOnlyFileOfAnotherOwnerIsRefusedByEveryRoute"},
        {QV_TEST_LISTS, "MigracaoTrava.*"},
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), shared.path());
    for (const TestRun &run : runs) {
        SCOPED_TRACE(run.filter);
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(run.program),
                {QStringLiteral("--gtest_filter=") + QString::fromUtf8(run.filter),
                 QStringLiteral("--gtest_repeat=1"), QStringLiteral("--gtest_brief=1")});
        ASSERT_TRUE(p.waitForFinished(qvtest::kEventWaitMs));
        // The runs may fail where a link stands in their way: only what
        // happened to the administrator's file counts here.
    }
    const auto answer = (stopper.get_deleter()(stopper.get()), swapper.answer());
    swapper.finish();
    ASSERT_FALSE(answer.killed);
    ASSERT_FALSE(answer.failed) << answer.text.toStdString();
    std::cout << "nomes trocados por links: " << answer.text.toStdString() << std::endl;

    struct stat after;
    ASSERT_EQ(::lstat(QFile::encodeName(secret).constData(), &after), 0);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(qvtest::readBytes(secret), content);
    EXPECT_TRUE(qvtest::removeOwnFolder(mine));
}
