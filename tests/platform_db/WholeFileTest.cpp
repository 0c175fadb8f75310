// The one way a file the operator names is written: what the system refuses
// on the way (a write, the sync) is told and leaves the file already under
// the name as it was; the partial file is the run's own; what took the name
// meanwhile is looked at again before the rename; whether a file may be
// replaced is the system's answer, not its mode bits.

#include "platform/db/WholeFile.h"

#include "platform/db/DatabaseFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

using db::WholeFileStep;
using qvtest::readBytes;
using qvtest::writeBytes;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Answers each step of the writes made while it lives.
class AtStep
{
public:
    explicit AtStep(std::function<int(WholeFileStep, const QString &)> what)
    {
        s_what = std::move(what);
        db::setWholeFileHook([](WholeFileStep step, const QString &partial) {
            return s_what ? s_what(step, partial) : 0;
        });
    }
    ~AtStep()
    {
        db::setWholeFileHook(nullptr);
        s_what = nullptr;
    }

private:
    static inline std::function<int(WholeFileStep, const QString &)> s_what;
};

using qvtest::otherEntries;

// Far more than one block of the device, so that it writes more than once.
const QByteArray content(200 * 1024, 'n');

// The content in pieces of 4 KB, as the PDF writer hands its own.
bool writeInPieces(const QString &path, QString *error)
{
    db::WholeFile file(path);
    bool ok = file.open();
    for (qsizetype at = 0; ok && at < content.size(); at += 4096)
        ok = file.write(
            QByteArrayView(content).sliced(at, std::min<qsizetype>(4096, content.size() - at)));
    ok = ok && file.commit();
    *error = file.errorString();
    return ok;
}

} // namespace

// A write or the sync refused by the system is told by its cause; the file
// under the name stays whole and the partial file goes.
TEST(WholeFile, ARefusedWriteOrSyncIsToldAndKeepsTheFile)
{
    const struct
    {
        WholeFileStep step;
        int nth; // which call of that step is refused
        int error;
        const char *cause;
    } cases[] = {
        {WholeFileStep::Write, 1, ENOSPC, "o disco está cheio"},
        {WholeFileStep::Write, 3, EFBIG, "o arquivo é grande demais"},
        {WholeFileStep::Write, 2, EIO, "houve um erro de leitura ou gravação no disco"},
        {WholeFileStep::Sync, 1, EIO, "houve um erro de leitura ou gravação no disco"},
        {WholeFileStep::Sync, 1, ENOSPC, "o disco está cheio"},
    };
    QTemporaryDir dir;
    const QString target = dir.filePath(q("ALVO.TXT"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.step)) + " " + c.cause);
        ASSERT_TRUE(writeBytes(target, "o de antes"));
        int calls = 0;
        AtStep refuse([&](WholeFileStep step, const QString &) {
            return step == c.step && ++calls == c.nth ? c.error : 0;
        });
        QString error;
        EXPECT_FALSE(writeInPieces(target, &error));
        EXPECT_EQ(error.toStdString(), db::cannotWrite(target, q(c.cause)).toStdString());
        EXPECT_EQ(readBytes(target), QByteArray("o de antes"));
        EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
    }
    // Nothing refused: the new content takes the name.
    QString error;
    EXPECT_TRUE(writeInPieces(target, &error)) << error.toStdString();
    EXPECT_EQ(readBytes(target), content);
    EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
}

// What another program put under the name while the file was written is
// looked at again just before the rename: a pipe or a link is refused and
// stays, the file a link leads to is untouched; a plain file is replaced.
TEST(WholeFile, WhatTookTheNameMeanwhileIsLookedAtAgain)
{
    enum Kind { Fifo, Link, Folder, Plain };
    const struct
    {
        Kind kind;
        const char *cause; // empty: replaced
    } cases[] = {
        {Fifo, "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)"},
        {Link, "o nome é um atalho, não um arquivo"},
        {Folder, "existe uma pasta com esse nome"},
        {Plain, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        QTemporaryDir dir;
        const QString target = dir.filePath(q("ALVO.TXT"));
        const QString elsewhere = dir.filePath(q("OUTRO.TXT"));
        ASSERT_TRUE(writeBytes(elsewhere, "o de antes"));
        const QByteArray name = QFile::encodeName(target);
        AtStep takeName([&](WholeFileStep step, const QString &) {
            if (step == WholeFileStep::Renaming) {
                switch (c.kind) {
                case Fifo: ::mkfifo(name.constData(), 0666); break;
                case Link: ::symlink("OUTRO.TXT", name.constData()); break;
                case Folder: QDir().mkdir(target); break;
                case Plain: writeBytes(target, "de outro programa"); break;
                }
            }
            return 0;
        });
        QString error;
        const bool written = db::writeWholeFile(target, content, &error);
        EXPECT_EQ(error.toStdString(),
                  *c.cause ? db::cannotWrite(target, q(c.cause)).toStdString() : "");
        EXPECT_EQ(written, !*c.cause);
        struct stat st;
        ASSERT_EQ(::lstat(name.constData(), &st), 0);
        switch (c.kind) {
        case Fifo: EXPECT_TRUE(S_ISFIFO(st.st_mode)); break;
        case Link: EXPECT_TRUE(S_ISLNK(st.st_mode)); break;
        case Folder: EXPECT_TRUE(S_ISDIR(st.st_mode)); break;
        case Plain: EXPECT_EQ(readBytes(target), content); break;
        }
        EXPECT_EQ(readBytes(elsewhere), QByteArray("o de antes"));
        EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT"), q("OUTRO.TXT")}), QStringList());
    }
}

// Another program swapping the partial file's name for a link to a file of
// its own, a pipe or a plain file of its own, before the file is renamed or
// just before it takes the name: the file is told written only when the name
// then leads to the very file written, a plain file with its bytes; else the
// swap is told in words. Nothing is written through the link, and nothing
// waits on the pipe. Where the swap is seen before the rename, the file
// under the name stays as it was.
TEST(WholeFile, APartialFileSwappedForAnothersIsNeverToldWritten)
{
    enum Kind { Link, Fifo, Plain };
    const struct
    {
        Kind kind;
        WholeFileStep at;
        bool over;     // a file stood under the name
        bool keepsOld; // the swap is seen before anything is renamed
    } cases[] = {
        {Link, WholeFileStep::Renaming, true, true},  {Fifo, WholeFileStep::Renaming, true, true},
        {Plain, WholeFileStep::Renaming, true, true}, {Link, WholeFileStep::Renaming, false, true},
        {Fifo, WholeFileStep::Renaming, false, true}, {Link, WholeFileStep::Taking, true, false},
        {Fifo, WholeFileStep::Taking, true, false},   {Plain, WholeFileStep::Taking, true, false},
        {Link, WholeFileStep::Taking, false, false},  {Fifo, WholeFileStep::Taking, false, false},
        {Plain, WholeFileStep::Taking, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(int(c.at))
                     + (c.over ? " over" : " new"));
        QTemporaryDir dir;
        const QString target = dir.filePath(q("ALVO.TXT"));
        const QString others = dir.filePath(q("DELE.TXT"));
        ASSERT_TRUE(writeBytes(others, "do outro"));
        if (c.over) {
            ASSERT_TRUE(writeBytes(target, "o de antes"));
        }
        AtStep swap([&](WholeFileStep step, const QString &partial) {
            if (step != c.at)
                return 0;
            const QByteArray spare = QFile::encodeName(dir.filePath(q("troca")));
            switch (c.kind) {
            case Link: ::symlink("DELE.TXT", spare.constData()); break;
            case Fifo: ::mkfifo(spare.constData(), 0666); break;
            case Plain: writeBytes(dir.filePath(q("troca")), "do outro, trocado"); break;
            }
            std::rename(spare.constData(), QFile::encodeName(partial).constData());
            return 0;
        });
        QString error;
        const bool written = db::writeWholeFile(target, content, &error);
        struct stat st;
        const bool isOurs = ::lstat(QFile::encodeName(target).constData(), &st) == 0
                            && S_ISREG(st.st_mode) && readBytes(target) == content;
        if (written) {
            EXPECT_TRUE(isOurs);
        } else {
            EXPECT_EQ(error.toStdString(),
                      db::cannotWrite(target, q("outro programa trocou o arquivo enquanto ele era "
                                                "gravado: o nome não leva ao arquivo que este "
                                                "programa gravou"))
                          .toStdString());
            EXPECT_FALSE(isOurs);
        }
        if (c.keepsOld) {
            EXPECT_FALSE(written);
            EXPECT_EQ(readBytes(target), c.over ? QByteArray("o de antes") : QByteArray());
            EXPECT_EQ(QFileInfo::exists(target), c.over);
        }
        EXPECT_EQ(readBytes(others), QByteArray("do outro"));
    }
}

// A name that was free, taken by another program just before the file
// takes it, is never taken from it: the file is not written, and says so.
TEST(WholeFile, AFreeNameTakenJustBeforeIsNeverTakenFromItsTaker)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(q("ALVO.TXT"));
    AtStep take([&](WholeFileStep step, const QString &) {
        if (step == WholeFileStep::Taking)
            writeBytes(target, "de outro programa");
        return 0;
    });
    QString error;
    EXPECT_FALSE(db::writeWholeFile(target, content, &error));
    EXPECT_EQ(error.toStdString(),
              db::cannotWrite(target, q("outro arquivo tomou o nome enquanto este era gravado, e "
                                        "foi deixado como está"))
                  .toStdString());
    EXPECT_EQ(readBytes(target), QByteArray("de outro programa"));
    EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
}

// The partial file is made by the run or not at all: a name already taken
// (a file, a link to a file, a dangling link) is never opened or written.
TEST(WholeFile, ThePartialFileIsMadeHereOrNotAtAll)
{
    QTemporaryDir dir;
    const QString taken = dir.filePath(q("TOMADO"));
    const QString elsewhere = dir.filePath(q("OUTRO.TXT"));
    const QString nowhere = dir.filePath(q("NOVO.TXT"));
    ASSERT_TRUE(writeBytes(elsewhere, "o de antes"));
    const std::function<void()> takers[] = {
        [&] { writeBytes(taken, "o de antes"); },
        [&] { ::symlink("OUTRO.TXT", QFile::encodeName(taken).constData()); },
        [&] { ::symlink("NOVO.TXT", QFile::encodeName(taken).constData()); },
    };
    for (std::size_t i = 0; i < std::size(takers); ++i) {
        SCOPED_TRACE(i);
        takers[i]();
        db::PartialFile file;
        EXPECT_FALSE(file.create(taken));
        EXPECT_EQ(file.systemError(), EEXIST);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(readBytes(elsewhere), QByteArray("o de antes"));
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        ASSERT_EQ(::unlink(QFile::encodeName(taken).constData()), 0);
    }
}

// Whether a plain file may be replaced is the system's answer: a file the
// mode marks read-only that the system lets this user write (the
// administrator's) is replaced, and one on a disk that only reads is refused
// as such, whatever its mode says.
TEST(WholeFile, WhetherAFileMayBeReplacedIsTheSystemsAnswer)
{
    {
        QTemporaryDir dir;
        const QString target = dir.filePath(q("SOLEITURA.TXT"));
        ASSERT_TRUE(writeBytes(target, "o de antes"));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        QString error;
        if (::geteuid() == 0) {
            EXPECT_TRUE(db::writeWholeFile(target, content, &error)) << error.toStdString();
            EXPECT_EQ(readBytes(target), content);
        } else {
            EXPECT_FALSE(db::writeWholeFile(target, content, &error));
            EXPECT_EQ(error.toStdString(),
                      db::cannotWrite(target, db::systemCause(EACCES)).toStdString());
            EXPECT_EQ(readBytes(target), QByteArray("o de antes"));
        }
    }
    qvtest::SmallDisk disk("64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    const QString target = disk.file(q("ALVO.TXT"));
    ASSERT_TRUE(writeBytes(target, "o de antes"));
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0666), 0);
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(disk.folder()).constData(), nullptr,
                      MS_REMOUNT | MS_RDONLY, nullptr),
              0);
    QString error;
    EXPECT_FALSE(db::writeWholeFile(target, content, &error));
    EXPECT_EQ(error.toStdString(),
              db::cannotWrite(target, q("o disco só permite leitura")).toStdString());
    EXPECT_EQ(readBytes(target), QByteArray("o de antes"));
}

// A file written over another keeps who may use it even where the system
// does not let this user give it its group (one the user is not in): the
// group is then the user's own, which gains none of the former group's
// rights, and the file is written all the same.
TEST(WholeFile, AGroupThisUserMayNotGiveTakesItsRightsAlong)
{
    QV_REQUIRE_ANOTHER_USER();
    const uid_t user = qvtest::ForkedStep::AnotherUser;
    // The folder becomes the user's once the file is in place.
    qvtest::HandedFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(q("ALVO.TXT"));
    const QByteArray name = QFile::encodeName(target);
    ASSERT_TRUE(writeBytes(target, "o de antes"));
    // The user's file, of the administrator's group, which the user is not in.
    ASSERT_EQ(::chown(name.constData(), user, 0), 0);
    ASSERT_EQ(::chmod(name.constData(), 0644), 0);
    ASSERT_TRUE(dir.hand(user, user, 0700));

    qvtest::ForkedStep step(
        [&](QString *text) {
            ::umask(022);
            return db::writeWholeFile(target, content, text) ? 1 : 0;
        },
        true);
    step.release();
    const auto answer = step.answer();
    step.finish();
    ASSERT_FALSE(answer.killed);
    EXPECT_EQ(answer.code, 1) << answer.text.toStdString();
    struct stat st;
    ASSERT_EQ(::lstat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0604));
    EXPECT_EQ(st.st_uid, user);
    EXPECT_NE(st.st_gid, gid_t(0));
    EXPECT_EQ(readBytes(target), content);
    EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
}

namespace {

constexpr quint16 Owner = 0x01, User = 0x02, OwnGroup = 0x04, Mask = 0x10, Others = 0x20;
const char *const AccessList = "system.posix_acl_access";
const char *const DefaultList = "system.posix_acl_default";
// A user named in a list: neither this user nor in its group.
constexpr quint32 Named = 2002;

// A folder's default list naming a user who may read and write, the group
// too, everyone else read.
const QByteArray folderDefault =
    qvtest::accessList({{Owner, 7}, {User, 6, Named}, {OwnGroup, 6}, {Mask, 6}, {Others, 4}});

mode_t modeOf(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Who may use a file: its mode and its list, as the system keeps them.
std::string accessOf(const QString &path)
{
    return std::to_string(modeOf(path)) + " " + qvtest::accessListOf(path).toHex().toStdString();
}

} // namespace

// A file written over another keeps exactly who may use it: its access list
// carried whole (no user named in it loses access, its mask never becomes
// the group's), and a folder's default list, which the partial file takes
// from its folder, never widens it; a file without a list ends without one.
TEST(WholeFile, AFileWrittenOverAnotherKeepsExactlyWhoMayUseIt)
{
    const struct
    {
        const char *name;
        QByteArray list; // the former file's, if any
        mode_t mode;     // else its mode
        bool folderDefault;
    } cases[] = {
        {"a list",
         qvtest::accessList({{Owner, 6}, {User, 6, Named}, {OwnGroup, 4}, {Mask, 6}, {Others, 0}}),
         0, false},
        {"a list, in a folder with a default list",
         qvtest::accessList({{Owner, 6}, {User, 4, Named}, {OwnGroup, 0}, {Mask, 4}, {Others, 0}}),
         0, true},
        {"no list, in a folder with a default list", {}, 0640, true},
        {"no list", {}, 0640, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (c.folderDefault)
            QV_SET_ACCESS_LIST(dir.path(), DefaultList, folderDefault);
        const QString target = dir.filePath(q("ALVO.TXT"));
        const int fd = qvtest::createNewFile(target);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.mode ? c.mode : 0600), 0);
        // Without the list the folder gave it.
        ::removexattr(QFile::encodeName(target).constData(), AccessList);
        ASSERT_EQ(qvtest::accessListOf(target), QByteArray());
        if (!c.list.isEmpty())
            QV_SET_ACCESS_LIST(target, AccessList, c.list);
        const std::string before = accessOf(target);

        QString error;
        ASSERT_TRUE(db::writeWholeFile(target, content, &error)) << error.toStdString();

        EXPECT_EQ(accessOf(target), before);
        EXPECT_EQ(readBytes(target), content);
    }
}

// A new file ends as the system makes a new file there (the folder's default
// list where it has one, else the umask), and has that access before its
// first byte.
TEST(WholeFile, ANewFileEndsAsTheSystemMakesOneThereFromItsFirstByte)
{
    const struct
    {
        const char *name;
        mode_t umask;
        QByteArray folderDefault;
    } cases[] = {
        {"umask 022", 022, {}},
        {"umask 077", 077, {}},
        {"a default list naming a user", 077, folderDefault},
        {"a default list of the mode alone", 022,
         qvtest::accessList({{Owner, 6}, {OwnGroup, 6}, {Others, 0}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        if (!c.folderDefault.isEmpty())
            QV_SET_ACCESS_LIST(dir.path(), DefaultList, c.folderDefault);
        const mode_t before = ::umask(c.umask);
        // The system's own new file there.
        const QString made = dir.filePath(q("FEITO.TXT"));
        const int fd = ::open(QFile::encodeName(made).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        std::string firstByte;
        bool ok = false;
        QString error;
        {
            const AtStep watch([&](WholeFileStep step, const QString &partial) {
                if (step == WholeFileStep::Write && firstByte.empty())
                    firstByte = accessOf(partial);
                return 0;
            });
            ok = db::writeWholeFile(dir.filePath(q("ALVO.TXT")), content, &error);
        }
        ::umask(before);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(ok) << error.toStdString();
        EXPECT_EQ(accessOf(dir.filePath(q("ALVO.TXT"))), accessOf(made));
        EXPECT_EQ(firstByte, accessOf(made));
    }
}

// The umask is read without changing it, even for an instant: another thread
// making a file at that instant would take the changed one. In a process of
// its own where a change of the umask ends the process.
TEST(WholeFile, TheUmaskIsReadWithoutChangingIt)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(q("ALVO.TXT"));
    qvtest::ForkedStep step([&](QString *text) {
        sock_filter filter[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_umask, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        const sock_fprog program{sizeof filter / sizeof filter[0], filter};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
            || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
            return 99;
        return db::writeWholeFile(target, content, text) ? 1 : 0;
    });
    step.release();
    const auto answer = step.answer();
    step.finish();
    ASSERT_NE(answer.code, 99) << "the process could not be kept from changing its umask";
    EXPECT_FALSE(answer.killed) << "the umask was changed";
    EXPECT_EQ(answer.code, 1) << answer.text.toStdString();
}
