#include "platform/report/PdfFile.h"

#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"
#include "platform/report/Painter.h"
#include "support/Paginas.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

using PdfFileStep = db::WholeFileStep;

using qvtest::readBytes;
using qvtest::writeBytes;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A picture of random pixels, `side` pixels square, as a PNG file.
QString noise(const QString &path, int side)
{
    QImage img(side, side, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            img.setPixel(x, y, random.generate() | 0xff000000u);
    EXPECT_TRUE(img.save(path, "PNG"));
    return path;
}

QString refusal(const QString &path, const QString &cause)
{
    return q("Não foi possível gravar o arquivo \"%1\": %2.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()), cause);
}

// The partial files a write left in the folder.
QStringList partials(const QString &folder)
{
    QStringList left;
    for (const QString &f : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (f.contains(u".parcial-"))
            left << f;
    return left;
}

// Runs `what` at each step of the writes made while it lives.
class AtStep
{
public:
    explicit AtStep(std::function<void(PdfFileStep, const QString &)> what)
    {
        s_what = std::move(what);
        db::setWholeFileHook([](PdfFileStep step, const QString &partial) {
            if (s_what)
                s_what(step, partial);
            return 0;
        });
    }
    ~AtStep()
    {
        db::setWholeFileHook(nullptr);
        s_what = nullptr;
    }

private:
    static inline std::function<void(PdfFileStep, const QString &)> s_what;
};

using qvtest::SmallDisk;

// The PDF over what stands under `target`: refused with `cause`, the name
// never opened and left as it was, "outro.pdf" beside it untouched, no
// partial file.
void expectRefusedAndNeverOpened(const QString &folder, const QString &target, const QString &cause)
{
    const QByteArray name = QFile::encodeName(target);
    struct stat before;
    ASSERT_EQ(::lstat(name.constData(), &before), 0);
    // Whoever opens the name is seen.
    const qvtest::NameWatch watch(target);
    QString error;
    EXPECT_FALSE(report::writePdf(qvtest::numberedPages(2), target, &error));
    EXPECT_EQ(error.toStdString(), refusal(target, cause).toStdString());

    EXPECT_FALSE(watch.touched()) << "the name was opened";
    struct stat after;
    ASSERT_EQ(::lstat(name.constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(readBytes(folder + q("/outro.pdf")), QByteArray("o de antes"));
    EXPECT_EQ(partials(folder), QStringList());
}

} // namespace

// A print or PDF replaces only a plain file: a folder, a pipe, a socket, a
// link or a device under the chosen name is refused by name, stays as it
// was, and is never opened (a pipe opened for writing would hold the program
// until some reader came, or feed whoever reads it).
TEST(PdfFile, ANameThatIsNoPlainFileIsRefusedAndNeverOpened)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(q("alvo.pdf"));
    ASSERT_TRUE(writeBytes(dir.filePath(q("outro.pdf")), "o de antes"));
    enum Kind { Folder, FullFolder, Fifo, Socket, Link };
    const struct
    {
        Kind kind;
        const char *cause;
    } cases[] = {
        {Folder, "existe uma pasta com esse nome"},
        {FullFolder, "existe uma pasta com esse nome"},
        {Fifo, "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)"},
        {Socket, "o nome não é um arquivo comum, e sim um soquete de comunicação"},
        {Link, "o nome é um atalho, não um arquivo"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        const QByteArray name = QFile::encodeName(target);
        int socketFd = -1;
        switch (c.kind) {
        case Folder: ASSERT_TRUE(QDir().mkdir(target)); break;
        case FullFolder:
            ASSERT_TRUE(QDir().mkdir(target));
            ASSERT_TRUE(writeBytes(target + q("/dentro.txt"), "dentro"));
            break;
        case Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0666), 0); break;
        case Socket: {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            ASSERT_LT(size_t(name.size()), sizeof a.sun_path);
            std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
            break;
        }
        case Link: ASSERT_EQ(::symlink("outro.pdf", name.constData()), 0); break;
        }
        expectRefusedAndNeverOpened(dir.path(), target, q(c.cause));
        if (c.kind == FullFolder) {
            EXPECT_EQ(readBytes(target + q("/dentro.txt")), QByteArray("dentro"));
        }
        if (socketFd >= 0)
            ::close(socketFd);
        if (c.kind == Folder || c.kind == FullFolder)
            ASSERT_TRUE(QDir(target).removeRecursively());
        else
            ASSERT_EQ(::unlink(name.constData()), 0);
    }
}

// A device under the name likewise (one of our own making, like the one that
// discards what it is given).
TEST(PdfFile, ADeviceUnderTheNameIsRefusedAndNeverOpened)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(q("alvo.pdf"));
    ASSERT_TRUE(writeBytes(dir.filePath(q("outro.pdf")), "o de antes"));
    if (::mknod(QFile::encodeName(target).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        ASSERT_EQ(errno, EPERM);
        GTEST_SKIP() << "um dispositivo sob o nome não foi tentado: só o administrador do sistema "
                        "pode criar um";
    }
    expectRefusedAndNeverOpened(dir.path(), target,
                                q("o nome não é um arquivo comum, e sim um dispositivo"));
}

// A name the folder takes is saved under it, however near the limit of a
// name it comes: the partial file beside it shortens its own name to fit.
TEST(PdfFile, ALongNameThatFitsIsSaved)
{
    QTemporaryDir dir;
    const long room = ::pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(room, 200);
    const QString names[] = {
        QString(110, u'ç') + q(".pdf"),               // 224 bytes
        QString(int(room - 4) / 2, u'ç') + q(".pdf"), // to the last byte or one short
        QString(int(room - 4), u'a') + q(".pdf"),     // to the last byte
        QString(int(room - 4), u'a'),                 // to the last byte, no extension
    };
    for (const QString &name : names) {
        SCOPED_TRACE(QFile::encodeName(name).size());
        const QString target = dir.filePath(name);
        QString error;
        EXPECT_TRUE(report::writePdf(qvtest::numberedPages(3), target, &error))
            << error.toStdString();
        EXPECT_EQ(report::pdfPageCount(target), 3);
        EXPECT_EQ(partials(dir.path()), QStringList());
    }
}

// What reached the disk is read back before it takes the name: a file the
// disk cut short or garbled without a word, or one with other pages than
// were drawn, is no PDF of this report; the file under the name stays.
TEST(PdfFile, AFileLostOnTheWayIsNotTakenForThePdf)
{
    QTemporaryDir dir;
    QString error;
    const QString onePage = dir.filePath(q("uma.pdf"));
    ASSERT_TRUE(report::writePdf(qvtest::numberedPages(1), onePage, &error)) << error.toStdString();
    const QByteArray onePageBytes = readBytes(onePage);
    const QString target = dir.filePath(q("alvo.pdf"));
    ASSERT_TRUE(writeBytes(target, "o de antes"));

    const std::function<void(const QString &)> losses[] = {
        // cut short
        [](const QString &partial) { ::truncate(QFile::encodeName(partial).constData(), 900); },
        // its end lost (the same size, zeros where the trailer was)
        [](const QString &partial) {
            QByteArray bytes = readBytes(partial);
            bytes.replace(bytes.size() - 200, 200, QByteArray(200, '\0'));
            writeBytes(partial, bytes);
        },
        // a whole PDF, but not of these pages
        [&](const QString &partial) { writeBytes(partial, onePageBytes); },
    };
    for (std::size_t i = 0; i < std::size(losses); ++i) {
        SCOPED_TRACE(i);
        AtStep lose([&](PdfFileStep step, const QString &partial) {
            if (step == PdfFileStep::Written)
                losses[i](partial);
        });
        error.clear();
        EXPECT_FALSE(report::writePdf(qvtest::numberedPages(4), target, &error));
        EXPECT_EQ(error.toStdString(), refusal(target, db::systemCause(EIO)).toStdString());
        EXPECT_EQ(readBytes(target), QByteArray("o de antes"));
        EXPECT_EQ(partials(dir.path()), QStringList());
    }
}

// The rename that gives the file its name can be refused (another program
// put a folder there meanwhile): told, and nothing replaced or left behind.
TEST(PdfFile, ARefusedRenameIsToldAndReplacesNothing)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(q("alvo.pdf"));
    AtStep takeName([&](PdfFileStep step, const QString &) {
        if (step == PdfFileStep::Renaming) {
            QDir().mkdir(target);
            writeBytes(target + q("/dentro.txt"), "dentro");
        }
    });
    QString error;
    EXPECT_FALSE(report::writePdf(qvtest::numberedPages(2), target, &error));
    EXPECT_EQ(error.toStdString(),
              refusal(target, q("existe uma pasta com esse nome")).toStdString());
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_EQ(readBytes(target + q("/dentro.txt")), QByteArray("dentro"));
    EXPECT_EQ(partials(dir.path()), QStringList());
}

// A full disk is told as full, from what the system answered while the
// partial file still held its share of the disk, however much that was
// (removing it may free far more than a nearly full disk would show): the
// write refused on the way, and a file garbled without a word on a disk
// that was full when it was read back.
TEST(PdfFile, AFullDiskIsToldAsFullWhateverThePartialFileHeld)
{
    SmallDisk disk("8m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why().toStdString();
    QTemporaryDir pictures;
    const QString picture = noise(pictures.filePath(q("ruido.png")), 1200);
    QString error;
    ASSERT_TRUE(report::writePdf(qvtest::numberedPages(1, 3, picture),
                                 pictures.filePath(q("medida.pdf")), &error));
    const qint64 onePage = QFileInfo(pictures.filePath(q("medida.pdf"))).size();
    ASSERT_GT(onePage, 1200 * 1024) << "a page must hold more than the margin of a full disk";

    const QString target = disk.file(q("alvo.pdf"));
    ASSERT_TRUE(writeBytes(target, "o de antes"));
    const QString full = refusal(target, q("o disco está cheio"));
    // Room for one page and a half: two pages find the disk full on the way.
    ASSERT_NO_FATAL_FAILURE(disk.fill(q("enchimento"), onePage * 3 / 2));
    error.clear();
    EXPECT_FALSE(report::writePdf(qvtest::numberedPages(2, 3, picture), target, &error));
    EXPECT_EQ(error.toStdString(), full.toStdString());
    EXPECT_EQ(readBytes(target), QByteArray("o de antes"));
    EXPECT_EQ(partials(disk.folder()), QStringList());

    // One page fits; the disk is full, and the file garbled, before it is read back.
    {
        AtStep fillUp([&](PdfFileStep step, const QString &partial) {
            if (step != PdfFileStep::Written)
                return;
            disk.fill(q("enchimento2"), 0);
            QFile f(partial);
            if (f.open(QIODevice::ReadWrite) && f.seek(f.size() - 100))
                f.write(QByteArray(100, '\0'));
        });
        error.clear();
        EXPECT_FALSE(report::writePdf(qvtest::numberedPages(1, 3, picture), target, &error));
    }
    EXPECT_EQ(error.toStdString(), full.toStdString());
    EXPECT_EQ(readBytes(target), QByteArray("o de antes"));
    EXPECT_EQ(partials(disk.folder()), QStringList());
}
