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
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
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
        GTEST_SKIP() << "this user may not mount a small disk of its own";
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

// A file written over another keeps its mode even where the system does not
// let this user give it its group (one the user is not in): the group is
// then the user's own, and the file is written all the same.
TEST(WholeFile, AGroupThisUserMayNotGiveLeavesTheModeKept)
{
    if (!qvtest::ForkedStep::canRunAsAnotherUser())
        GTEST_SKIP() << "só o administrador do sistema pode rodar o teste como outro usuário";
    const uid_t user = qvtest::ForkedStep::AnotherUser;
    // The folder becomes the user's once the file is in place.
    qvtest::HandedFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(q("ALVO.TXT"));
    const QByteArray name = QFile::encodeName(target);
    ASSERT_TRUE(writeBytes(target, "o de antes"));
    // The user's file, of the administrator's group, which the user is not in.
    ASSERT_EQ(::chown(name.constData(), user, 0), 0);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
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
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    EXPECT_EQ(st.st_uid, user);
    EXPECT_NE(st.st_gid, gid_t(0));
    EXPECT_EQ(readBytes(target), content);
    EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
}
