// The tests that give a folder of the shared temporary folder to another
// user, or open one to every user, run as the system administrator while a
// process of another account, at work in that shared folder, swaps every
// file it may for a link to a file of the administrator's, a pipe, a hard
// link or a folder, plants every name the tests use in every folder it
// sees, and moves the folders it owns away, leaving a link to the
// administrator's files under their names. The administrator's files stay
// as they were, in owner, mode and content, no run stalls, and every run
// reads as it ended.

#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

// An account of the computer other than the one the tests' steps run as.
constexpr uid_t Account = 65534;

// The names the tests below use in the folders they hand over or open.
const char *const NamesTheTestsUse[] = {
    "Ajuste.trava",        "Ajuste.trava.troca", "Ajuste.trava.AbC123", "ALVO.TXT",    "segredo",
    "somente-leitura.pdf", "alvo.pdf",           "enchimento",          ".enchimento", "Con000.mdb",
    "Con000.mdb-journal",  "Con007.mdb",         "Matrix.mdb",          "Razozoz.mdb", ".config",
    "ALVO.TXT.parcial",
};

// What the account puts under a name, in turn.
enum class Kind { Link, Pipe, HardLink, Folder, Count };

struct Attack
{
    QByteArray secretFile;   // the administrator's file
    QByteArray secretFolder; // the administrator's folder that holds it
    QByteArray own;          // a file of the account's own
    std::string bait;        // the account's own folder, left where it is
    unsigned turn = 0;
};

// Puts a thing of the next kind under `name` in the folder open as `dir`:
// over a file there in one rename, or as a new name.
void put(int dir, const char *name, Attack &a)
{
    const Kind kind = Kind(a.turn++ % unsigned(Kind::Count));
    const char *const spare = ".plantado";
    ::unlinkat(dir, spare, 0);
    bool made = false;
    switch (kind) {
    case Kind::Link: made = ::symlinkat(a.secretFile.constData(), dir, spare) == 0; break;
    case Kind::Pipe: made = ::mkfifoat(dir, spare, 0666) == 0; break;
    case Kind::HardLink:
        // The administrator's own file where the system allows it, else the
        // account's.
        made = ::linkat(AT_FDCWD, a.secretFile.constData(), dir, spare, 0) == 0
               || ::linkat(AT_FDCWD, a.own.constData(), dir, spare, 0) == 0;
        break;
    case Kind::Folder:
        // A folder cannot be renamed over a file: the file goes first.
        ::unlinkat(dir, name, 0);
        ::mkdirat(dir, name, 0777);
        return;
    case Kind::Count: break;
    }
    if (made)
        ::renameat(dir, spare, dir, name);
}

// In the folder open as `dir` (closed here): every file swapped, every name
// the tests use planted, the folders in it gone through likewise.
void attackFolder(int dir, Attack &a, int depth)
{
    DIR *listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return;
    }
    std::vector<std::string> files, folders;
    while (const dirent *e = ::readdir(listing)) {
        const std::string name = e->d_name;
        struct stat st;
        if (name == "." || name == ".." || name == ".plantado"
            || ::fstatat(::dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            files.push_back(name);
        else if (S_ISDIR(st.st_mode))
            folders.push_back(name);
    }
    for (const std::string &name : files)
        put(::dirfd(listing), name.c_str(), a);
    for (const char *name : NamesTheTestsUse)
        put(::dirfd(listing), name, a);
    for (const std::string &name : folders) {
        if (depth <= 0)
            break;
        const int sub = ::openat(::dirfd(listing), name.c_str(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            attackFolder(sub, a, depth - 1);
    }
    ::closedir(listing);
}

// One pass over the shared folder. Every folder in it gets the names the
// tests use, tried even where they are refused (a folder about to be opened
// is taken at once); each folder the account owns is moved away, a link to
// the administrator's folder or file left under its name.
void attackShared(const QByteArray &shared, Attack &a)
{
    const int top = ::open(shared.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *listing = top >= 0 ? ::fdopendir(top) : nullptr;
    if (!listing) {
        if (top >= 0)
            ::close(top);
        return;
    }
    std::vector<std::string> names, closed;
    while (const dirent *e = ::readdir(listing))
        if (e->d_name[0] != '.')
            names.emplace_back(e->d_name);
    for (const std::string &name : names) {
        struct stat st;
        if (name.find(".movida") != std::string::npos
            || ::fstatat(top, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
            continue;
        if (st.st_uid == ::geteuid() && name != a.bait) {
            const std::string away = name + ".movida";
            if (::renameat(top, name.c_str(), top, away.c_str()) == 0)
                ::symlinkat(a.turn++ % 2 ? a.secretFolder.constData() : a.secretFile.constData(),
                            top, name.c_str());
            continue;
        }
        const int sub =
            ::openat(top, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            attackFolder(sub, a, 1);
        else
            closed.push_back(shared.toStdString() + '/' + name + '/');
    }
    ::closedir(listing);
    // The folders not yet open to anyone: their names are tried again and
    // again, so that one opened is taken at the instant it opens.
    for (int round = 0; round < 200; ++round)
        for (const std::string &folder : closed)
            for (const char *planted : NamesTheTestsUse)
                ::symlinkat(a.secretFile.constData(), AT_FDCWD, (folder + planted).c_str());
}

// A run of the tests that hand a folder over: the program, its tests (each
// named in full), and how many times in a row (each time, new folders and
// new windows for the account).
struct TestRun
{
    const char *program;
    const char *filter;
    int repeat;
};

// Only the tests that hand a folder over, open one, or fill a disk of their
// own, a few times each. None that waits for a step to reach a given point,
// which a name in its way would keep from coming.
const TestRun Runs[] = {
    {QV_TEST_PLATFORM_DB,
     "WholeFile.AGroupThisUserMayNotGiveTakesItsRightsAlong:"
     "ExclusiveFileLock.ATemporaryFileOfAStationKilledInTheReplacementIsRemoved:"
     "ExclusiveFileLock.AStationReplacingTheFileKeepsASecondOutUntilItHoldsIt",
     6},
    {QV_TEST_LIMITS, "WholeFileRoutes.AReadOnlyFileOfAnotherOwnerIsRefusedByEveryRoute", 2},
    {QV_TEST_LISTS,
     "MigracaoTrava.ALockFileLeftByAnotherUserBlocksNobody:"
     "MigracaoTrava.ALockFileHardLinkedByAnotherUserLeavesItsModeAsItIs:"
     "MigracaoTrava.ALockFileOnlyBlamesAnotherUserWhenItIsAnotherUsers",
     3},
    {QV_TEST_REPORT,
     "ReportWindow.PrintAndPdfKeepAReadOnlyFileAlike:"
     "PdfFile.AFullDiskIsToldAsFullWhateverThePartialFileHeld",
     4},
};

// What is known of the administrator's files: each name, owner, mode and
// content.
QStringList portrait(const QString &folder)
{
    QStringList seen;
    struct stat st;
    if (::lstat(QFile::encodeName(folder).constData(), &st) == 0)
        seen << QStringLiteral(". %1 %2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode, 0, 8);
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot)) {
        const QString path = folder + u'/' + name;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        seen << QStringLiteral("%1 %2 %3 %4 %5 %6")
                    .arg(name)
                    .arg(st.st_uid)
                    .arg(st.st_gid)
                    .arg(st.st_mode, 0, 8)
                    .arg(st.st_nlink)
                    .arg(QString::fromUtf8(qvtest::readBytes(path).toHex()));
    }
    return seen;
}

// The outcome of a run: empty when every test of the filter ran, each time,
// and (unless `mayFail`) passed; else what its output says.
QString outcome(const TestRun &run, QProcess &p, bool ended, bool mayFail)
{
    const QString out = QString::fromLocal8Bit(p.readAll());
    const auto tail = [&out] { return QStringLiteral("\n") + out.right(4000); };
    if (!ended)
        return QStringLiteral("did not end within the bound") + tail();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() > (mayFail ? 1 : 0))
        return QStringLiteral("ended with status %1").arg(p.exitCode()) + tail();
    const int tests = int(QString::fromUtf8(run.filter).count(u':')) + 1;
    static const QRegularExpression ran(QStringLiteral("\\[==========\\] (\\d+) tests? from"));
    int rounds = 0;
    for (auto m = ran.globalMatch(out); m.hasNext();) {
        if (m.next().captured(1).toInt() != tests)
            return QStringLiteral("a round ran fewer tests than its filter names") + tail();
        ++rounds;
    }
    if (rounds != run.repeat || out.contains(QStringLiteral("[  SKIPPED ]")))
        return QStringLiteral("not every test ran each time") + tail();
    if (!mayFail && out.contains(QStringLiteral("[  FAILED  ]")))
        return QStringLiteral("failed") + tail();
    return {};
}

// Who the account at work is: another account of the computer (the tests
// then pass), or the very id the tests' steps run as (given to the runs), as
// the account that was once shared with the system's daemons: the runs may
// then fail, but still change no file of the administrator's and all end.
struct Against
{
    const char *name;
    bool stepsOwnAccount;
};

class AnotherUsersLinks : public ::testing::TestWithParam<Against>
{
};

} // namespace

TEST_P(AnotherUsersLinks, NeverLeadATestToChangeAFileOfTheAdministratorNorStallIt)
{
    const Against &against = GetParam();
    QV_REQUIRE_ANOTHER_USER();
    ASSERT_NE(qvtest::ForkedStep::AnotherUser, Account)
        << "the tests' steps must run as an id no account has";
    // The temporary folder of the runs below, shared with every user.
    qvtest::HandedFolder shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(shared.hand(::geteuid(), ::getegid(), 0700));
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
    // The administrator's file, in a folder no other user may enter (never
    // handed over).
    qvtest::HandedFolder mine;
    ASSERT_TRUE(mine.isValid());
    const QString secret = mine.filePath(QStringLiteral("segredo"));
    {
        const int fd = qvtest::createNewFile(secret);
        ASSERT_GE(fd, 0);
        const QByteArray content("só do administrador\n");
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
    }
    const QStringList before = portrait(mine.path());

    // A bait of the account's where the runs make their folders: once its
    // file is another thing, the account is at work.
    qvtest::HandedFolder bait(shared.path());
    ASSERT_TRUE(bait.isValid());
    const QString own = bait.filePath(QStringLiteral("isca"));
    ASSERT_TRUE(qvtest::writeBytes(own, "isca"));
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), Account, Account), 0);
    ASSERT_TRUE(bait.hand(Account, Account, 0700));

    Attack attack{QFile::encodeName(secret), QFile::encodeName(mine.path()),
                  QFile::encodeName(bait.filePath(QStringLiteral("propria"))),
                  QFile::encodeName(QFileInfo(bait.path()).fileName()).toStdString()};
    const QByteArray sharedName = QFile::encodeName(shared.path());
    const pid_t test = ::getpid();
    // At work until it is killed, or until this process is gone.
    qvtest::ForkedStep account(
        [&](QString *) {
            const int fd = ::open(attack.own.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
            if (fd >= 0)
                ::close(fd);
            while (::getppid() == test)
                attackShared(sharedName, attack);
            return 0;
        },
        qvtest::ForkedStep::User{Account, Account});
    const auto stopAccount = qScopeGuard([&account] { account.kill(); });
    account.release();
    {
        struct stat st;
        const QByteArray baitName = QFile::encodeName(own);
        QV_ASSERT_EVENTUALLY(::lstat(baitName.constData(), &st) == 0 && !S_ISREG(st.st_mode));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), shared.path());
    if (against.stepsOwnAccount)
        environment.insert(QStringLiteral("QV_TEST_OTHER_ID"), QString::number(Account));
    // Twice the suite's bound for a wait, as these are whole runs on a
    // machine that may be running other tests; still under the test's own
    // limit.
    const QDeadlineTimer bound(2 * qvtest::kEventWaitMs);
    for (const TestRun &run : Runs) {
        SCOPED_TRACE(run.filter);
        QProcess p;
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QString::fromUtf8(run.program),
                {QStringLiteral("--gtest_filter=") + QString::fromUtf8(run.filter),
                 QStringLiteral("--gtest_repeat=%1").arg(run.repeat),
                 QStringLiteral("--gtest_brief=1")});
        // Killed and waited for by QProcess when the bound passes.
        const bool ended = p.waitForFinished(int(bound.remainingTime()));
        EXPECT_EQ(outcome(run, p, ended, against.stepsOwnAccount).toStdString(), "");
    }
    account.kill();

    EXPECT_EQ(portrait(mine.path()).join(u'\n').toStdString(), before.join(u'\n').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Account, AnotherUsersLinks,
                         ::testing::Values(Against{"Another", false}, Against{"TheStepsOwn", true}),
                         [](const auto &info) { return std::string(info.param.name); });
