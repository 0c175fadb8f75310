#include "platform/report/PdfFile.h"

#include "platform/db/DatabaseFile.h"
#include "platform/report/Painter.h"

#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QUuid>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace report {

namespace {

// The file under a descriptor of its own, so that each write's answer is the
// system's own: the first refusal is kept, with its errno, and every later
// write refused. The writer's many small pieces are gathered and written a
// block at a time.
class PdfDevice : public QIODevice
{
public:
    PdfDevice() { m_buffer.reserve(Block); }
    ~PdfDevice() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Makes the file; a name already taken (a file, a link, a pipe) is
    // never opened.
    bool create(const QByteArray &path)
    {
        errno = 0;
        m_error = 0;
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = errno ? errno : EIO;
            return false;
        }
        return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    // The data on the disk, the file closed: false when a write, the sync or
    // the close was refused.
    bool finish()
    {
        if (m_fd >= 0) {
            writeOut();
            errno = 0;
            if (!m_error && ::fsync(m_fd) != 0)
                keep(errno);
            errno = 0;
            if (::close(m_fd) != 0)
                keep(errno);
            m_fd = -1;
        }
        QIODevice::close();
        return m_error == 0;
    }

    // The errno of the first step refused; 0 while none was.
    int systemError() const { return m_error; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (m_error)
            return -1;
        m_buffer.append(data, size);
        if (m_buffer.size() >= Block && !writeOut())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype Block = 1 << 16;

    // What was gathered, written whole.
    bool writeOut()
    {
        const char *data = m_buffer.constData();
        qsizetype left = m_buffer.size();
        while (!m_error && left > 0) {
            errno = 0;
            const ssize_t n = ::write(m_fd, data, size_t(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                keep(errno);
                break;
            }
            data += n;
            left -= n;
        }
        m_buffer.resize(0);
        return !m_error;
    }
    void keep(int error)
    {
        if (!m_error)
            m_error = error ? error : EIO;
    }

    QByteArray m_buffer;
    int m_fd = -1;
    int m_error = 0;
};

void syncFolderOf(const QString &file)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The whole number that begins at `from` after blanks, and where it ends.
std::optional<qint64> numberAt(const QByteArray &text, qsizetype &from)
{
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    const qsizetype start = from;
    while (from < text.size() && std::isdigit(static_cast<unsigned char>(text[from])))
        ++from;
    if (from == start || from - start > 15)
        return std::nullopt;
    return text.mid(start, from - start).toLongLong();
}

// The object number of a reference after `key` ("/Root 12 0 R").
std::optional<qint64> referenceAfter(const QByteArray &text, const char *key)
{
    qsizetype at = text.indexOf(key);
    if (at < 0)
        return std::nullopt;
    at += qsizetype(qstrlen(key));
    const auto object = numberAt(text, at);
    const auto generation = numberAt(text, at);
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (!object || !generation || at >= text.size() || text[at] != 'R')
        return std::nullopt;
    return object;
}

class PdfReader
{
public:
    explicit PdfReader(const QString &path) : m_file(path) {}

    int pageCount()
    {
        if (!m_file.open(QIODevice::ReadOnly))
            return -1;
        m_size = m_file.size();
        if (m_size < 32 || at(0, 5) != "%PDF-")
            return -1;
        // The trailer's end: "startxref", the table's offset, "%%EOF".
        const qint64 tailAt = std::max<qint64>(0, m_size - 1024);
        const QByteArray tail = at(tailAt, m_size - tailAt);
        const qsizetype eof = tail.lastIndexOf("%%EOF");
        const qsizetype start = tail.lastIndexOf("startxref");
        if (eof < 0 || start < 0 || start > eof || !tail.mid(eof + 5).trimmed().isEmpty())
            return -1;
        qsizetype p = start + 9;
        const auto xref = numberAt(tail, p);
        if (!xref || *xref <= 0 || *xref >= m_size)
            return -1;
        // The table: "xref", "0 <n>", n entries of 20 bytes, then the trailer.
        const QByteArray head = at(*xref, 64);
        if (!head.startsWith("xref"))
            return -1;
        p = 4;
        const auto first = numberAt(head, p);
        const auto count = numberAt(head, p);
        if (!first || *first != 0 || !count || *count < 2)
            return -1;
        while (p < head.size() && (head[p] == ' ' || head[p] == '\r'))
            ++p;
        if (p >= head.size() || head[p] != '\n')
            return -1;
        m_entries = *xref + p + 1;
        m_count = *count;
        const QByteArray trailer = at(m_entries + 20 * m_count, 1024).trimmed();
        if (!trailer.startsWith("trailer"))
            return -1;
        const auto root = referenceAfter(trailer, "/Root");
        if (!root)
            return -1;
        const auto pages = referenceAfter(object(*root), "/Pages");
        if (!pages)
            return -1;
        const QByteArray tree = object(*pages);
        qsizetype c = tree.indexOf("/Count");
        if (c < 0 || !tree.contains("/Type /Pages"))
            return -1;
        c += 6;
        const auto n = numberAt(tree, c);
        return n && *n <= std::numeric_limits<int>::max() ? int(*n) : -1;
    }

private:
    QByteArray at(qint64 offset, qint64 size)
    {
        if (offset < 0 || offset >= m_size || !m_file.seek(offset))
            return {};
        return m_file.read(std::min(size, m_size - offset));
    }

    // The text of object `n` ("n 0 obj" … "endobj") where the table puts it;
    // empty when it is not there.
    QByteArray object(qint64 n)
    {
        if (n <= 0 || n >= m_count)
            return {};
        const QByteArray entry = at(m_entries + 20 * n, 20);
        qsizetype p = 0;
        const auto offset = numberAt(entry, p);
        if (entry.size() != 20 || !offset || entry[17] != 'n')
            return {};
        const QByteArray label = QByteArray::number(n) + " 0 obj";
        QByteArray text = at(*offset, 4096);
        if (!text.startsWith(label))
            return {};
        // A page tree lists every page: read on to its end.
        while (!text.contains("endobj")) {
            const QByteArray more = at(*offset + text.size(), 1 << 16);
            if (more.isEmpty())
                return {};
            text += more;
        }
        return text.left(text.indexOf("endobj"));
    }

    QFile m_file;
    qint64 m_size = 0;
    qint64 m_entries = 0;
    qint64 m_count = 0;
};

PdfFileHook fileHook = nullptr;

void atStep(PdfFileStep step, const QString &partial)
{
    if (fileHook)
        fileHook(step, partial);
}

// Beside the file, under a name no other run takes (made with O_EXCL, and
// another drawn when taken): the chosen name's own base, cut where the whole
// would not fit in a name of this folder, then ".parcial-" and a random part.
QString partialName(const QString &path)
{
    const QFileInfo f(path);
    const QString folder = f.absolutePath();
    const QString own = QStringLiteral(".parcial-")
                        + QUuid::createUuid().toString(QUuid::Id128).left(12)
                        + QStringLiteral(".pdf");
    long room = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    if (room <= 0)
        room = 255;
    room -= QFile::encodeName(own).size();
    QString base = f.completeBaseName();
    while (!base.isEmpty() && QFile::encodeName(base).size() > room)
        base.chop(base.size() >= 2 && base.back().isLowSurrogate() ? 2 : 1);
    return folder + u'/' + base + own;
}

} // namespace

int pdfPageCount(const QString &path)
{
    return PdfReader(path).pageCount();
}

void setPdfFileHook(PdfFileHook hook)
{
    fileHook = hook;
}

QString refusedPdfName(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return errno == ENOENT ? QString() : cannotWrite(path, errno);
    QString cause;
    if (S_ISDIR(st.st_mode))
        cause = db::systemCause(EISDIR);
    else if (S_ISLNK(st.st_mode))
        cause = db::systemCause(ELOOP);
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        cause = db::systemCause(ENODEV);
    else if (S_ISFIFO(st.st_mode))
        cause = QStringLiteral("o nome não é um arquivo comum, e sim um canal de comunicação "
                               "(pipe)");
    else if (S_ISSOCK(st.st_mode))
        cause = QStringLiteral("o nome não é um arquivo comum, e sim um soquete de comunicação");
    else if (!S_ISREG(st.st_mode))
        cause = QStringLiteral("o nome não é um arquivo comum");
    else if (::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        // A file this user may not write (read-only, another's) is kept, as
        // the system would keep it from being written in place.
        return cannotWrite(path, errno == EACCES || errno == EPERM ? EACCES : errno);
    else
        return {};
    return cannotWrite(path, cause);
}

bool writePdfFile(const Document &paper, const PageFeed &feed, const QString &path, QString *error,
                  const QString &title, int *pages)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (pages)
        *pages = 0;
    if (const QString refused = refusedPdfName(path); !refused.isEmpty())
        return fail(refused);
    PdfDevice file;
    QString partial;
    for (int attempt = 0; attempt < 8; ++attempt) {
        partial = partialName(path);
        if (file.create(QFile::encodeName(partial)) || file.systemError() != EEXIST)
            break;
    }
    if (!file.isOpen())
        return fail(cannotWrite(path, file.systemError()));
    const QByteArray partialBytes = QFile::encodeName(partial);
    // From here on the partial file goes whatever happens; the cause of a
    // failure is judged first, while the disk is as the failure left it.
    const auto failAndRemove = [&](const QString &why) {
        file.finish();
        ::unlink(partialBytes.constData());
        return fail(why);
    };
    int drawn = 0;
    QString reason;
    bool painted = false;
    {
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Quintavela"));
        writer.setTitle(title);
        preparePage(writer, paper);
        painted = paintPages(
            [&](const PageSink &draw, QString *e) {
                return feed(
                    [&](const Page &page) {
                        if (!draw(page))
                            return false;
                        ++drawn;
                        return true;
                    },
                    e);
            },
            writer, &reason);
    }
    if (file.systemError())
        return failAndRemove(cannotWrite(path, file.systemError()));
    if (!painted)
        return failAndRemove(!reason.isEmpty() ? reason
                                               : QStringLiteral("Não foi possível gerar o arquivo "
                                                                "\"%1\".")
                                                     .arg(QFileInfo(path).fileName()));
    if (!file.finish())
        return failAndRemove(cannotWrite(path, file.systemError()));
    atStep(PdfFileStep::Written, partial);
    // Read back: a file cut short without a word from the system (a disk
    // that lost it) is no PDF of these pages. Its folder and disk say why.
    if (drawn == 0 || pdfPageCount(partial) != drawn)
        return failAndRemove(cannotWrite(path, 0));
    // What took the name meanwhile is looked at again: only a plain file
    // this user may write is replaced.
    if (const QString refused = refusedPdfName(path); !refused.isEmpty())
        return failAndRemove(refused);
    atStep(PdfFileStep::Renaming, partial);
    errno = 0;
    if (std::rename(partialBytes.constData(), QFile::encodeName(path).constData()) != 0)
        return failAndRemove(cannotWrite(path, errno ? errno : EIO));
    syncFolderOf(path);
    if (pages)
        *pages = drawn;
    return true;
}

} // namespace report
