/*
 * Counts the pages of a PDF by following the file's own structure from its end, and writes a PDF
 * whole or not at all. PdfReader reads the trailer's startxref, the cross-reference table it
 * points at, the trailer after that table, the catalog named by /Root and the page tree named by
 * /Pages, and returns that tree's /Count. writePdfFile draws pages through QPdfWriter onto a
 * db::WholeFile device and counts the pages the sink accepted. It commits the file only when that
 * same device, read back by PdfReader, gives the same count.
 */
#include "platform/report/PdfFile.h"

#include "platform/db/WholeFile.h"
#include "platform/report/Painter.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <QPdfWriter>
#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace report {

namespace {

// The whole number that begins at `from` after blanks, and where it ends.
std::optional<qint64> numberAt(const QByteArray &text, qsizetype &from)
{
    // `from` moves past blanks and digits even when no number results, so a caller that goes on
    // reads after them. Example: in "  12 0 R" from 0 this yields 12 and leaves `from` at 4, on
    // the blank before the 0.
    while (from < text.size() && std::isspace(static_cast<unsigned char>(text[from])))
        ++from;
    const qsizetype start = from;
    while (from < text.size() && std::isdigit(static_cast<unsigned char>(text[from])))
        ++from;
    // More than 15 digits is refused, which keeps toLongLong within qint64.
    if (from == start || from - start > 15)
        return std::nullopt;
    return text.mid(start, from - start).toLongLong();
}

// The object number of a reference after `key` ("/Root 12 0 R").
std::optional<qint64> referenceAfter(const QByteArray &text, const char *key)
{
    // Only the first occurrence of the key is used, and the object number must be followed by a
    // generation number and then R; otherwise nothing is returned.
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
    explicit PdfReader(QIODevice &file) : m_file(file) {}

    int pageCount()
    {
        // The reader seeks back and forth, so a sequential device is refused along with a closed
        // or write-only one.
        if (!m_file.isOpen() || !m_file.isReadable() || m_file.isSequential())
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
        // Worked example: a table at offset 1000 reading "xref\n0 5\n" leaves p at 8 on the
        // newline, so entries start at 1009 and the trailer at 1009 + 20 × 5 = 1109. Only this
        // first subsection is read; it must start at object 0 and hold at least two entries.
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
        // The tree must carry "/Type /Pages" with one blank between the names; a count beyond int
        // is refused.
        if (c < 0 || !tree.contains("/Type /Pages"))
            return -1;
        c += 6;
        const auto n = numberAt(tree, c);
        return n && *n <= std::numeric_limits<int>::max() ? int(*n) : -1;
    }

private:
    QByteArray at(qint64 offset, qint64 size)
    {
        // Empty outside the file or when the seek fails; a read is cut short at the file's end.
        if (offset < 0 || offset >= m_size || !m_file.seek(offset))
            return {};
        return m_file.read(std::min(size, m_size - offset));
    }

    // The text of object `n` ("n 0 obj" … "endobj") where the table puts it;
    // empty when it is not there.
    QByteArray object(qint64 n)
    {
        // Object 0 and numbers past the table are not looked up. Each entry is 20 bytes: its first
        // field is the offset, and byte 17 must be 'n', the in-use mark. The label matches
        // generation 0 objects only.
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

    QIODevice &m_file;
    qint64 m_size = 0;
    qint64 m_entries = 0;
    qint64 m_count = 0;
};

} // namespace

int pdfPageCount(QIODevice &file)
{
    return PdfReader(file).pageCount();
}

int pdfPageCount(const QString &path)
{
    // Only a plain file is read: never through a link, never waiting on a
    // pipe put under the name.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    int pages = -1;
    // Only a regular file is read. The QFile leaves the descriptor open, so it is closed exactly
    // once below, whatever happened.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        QFile file;
        if (file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            pages = pdfPageCount(file);
    }
    if (fd >= 0)
        ::close(fd);
    return pages;
}

bool writePdfFile(const Document &paper, const PageFeed &feed, const QString &path, QString *error,
                  const QString &title, int *pages)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Starts at 0, so every failing return leaves it there.
    if (pages)
        *pages = 0;
    db::WholeFile file(path);
    if (!file.open())
        return fail(file.errorString());
    int drawn = 0;
    QString reason;
    bool painted = false;
    {
        // The writer lives in this block, so it is destroyed before the file's state is checked or
        // committed. It draws at 1200 dots per inch, and preparePage sizes its page to the paper.
        QPdfWriter writer(file.device());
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
                        // Counts only pages the sink accepted; this is the number the read-back
                        // must match.
                        ++drawn;
                        return true;
                    },
                    e);
            },
            writer, &reason);
    }
    // A refused write is told as the system answered it, whatever the
    // painting made of it.
    if (file.failed())
        return fail(file.errorString());
    // A painting failure without a reason gets a message that names the file alone, not its
    // folder.
    if (!painted)
        return fail(!reason.isEmpty() ? reason
                                      : QStringLiteral("Não foi possível gerar o arquivo \"%1\".")
                                            .arg(QFileInfo(path).fileName()));
    // Read back: a file cut short without a word from the system is no PDF
    // of these pages.
    if (!file.commit(
            [drawn](QIODevice &written) { return drawn > 0 && pdfPageCount(written) == drawn; }))
        return fail(file.errorString());
    // Reached only after the commit's check passed: at least one page drawn and a read-back count
    // equal to drawn. With 3 pages drawn and 2 found, the commit fails with the file's error.
    if (pages)
        *pages = drawn;
    return true;
}

} // namespace report
