/*
 * Streams laid-out pages to a printer, packs every page of a report into small byte buffers for
 * later access by index, and runs a layout on a thread of its own. printPages wraps a feed so that
 * pages before the printer's range are skipped and pages after it are never laid out. PageStore
 * turns each page into one record: each item points by index to a shared Shape (kind, font index,
 * left edge, size, pen) and keeps its own top, UTF-8 text and barcode bars. Pagination fills a
 * PageStore from its thread under m_lock and signals m_changed on each page and when its state
 * leaves Running.
 */
#include "platform/report/PageStream.h"

#include <QPrinter>
#include <cstring>

namespace report {

PageRange pageRange(const QPrinter &printer)
{
    // Any print range other than a page range means every page, the default 1 to 0, where 0 reads
    // as "to the end".
    if (printer.printRange() != QPrinter::PageRange)
        return {};
    // Clamping turns a first page of 0 into 1 and a negative last page into 0, the open end.
    return {std::max(1, printer.fromPage()), std::max(0, printer.toPage())};
}

bool printPages(const PageFeed &feed, QPrinter &printer, QString *error)
{
    const auto [from, to] = pageRange(printer);
    int n = 0;
    bool past = false;
    return paintPages(
        [&](const PageSink &draw, QString *e) {
            const bool fed = feed(
                [&](const Page &page) {
                    ++n;
                    // Pages before the range are still laid out, so they are counted, but not
                    // drawn; returning true keeps the layout going.
                    if (n < from)
                        return true;
                    if (to > 0 && n > to) {
                        // The range is printed: the pages after it are not laid out.
                        past = true;
                        return false;
                    }
                    return draw(page);
                },
                e);
            // Stopping on purpose after the range makes the feed report false, so `past` turns
            // that stop into success; a refusal from draw stays a failure.
            return fed || past;
        },
        printer, error);
}

// ---- the packed pages -------------------------------------------------------------

namespace {

// Seven bits a byte, low bits first, with the high bit set on all but the last byte: 300 becomes
// 0xAC 0x02, and any value under 128 takes one byte.
void putNumber(QByteArray &out, quint32 n)
{
    while (n >= 0x80) {
        out.append(char(n | 0x80));
        n >>= 7;
    }
    out.append(char(n));
}

void putDouble(QByteArray &out, double d)
{
    // The raw bytes of the double in the machine's own order; Reader::real copies them back the
    // same way.
    out.append(reinterpret_cast<const char *>(&d), sizeof d);
}

void putBytes(QByteArray &out, const QByteArray &b)
{
    putNumber(out, quint32(b.size()));
    out.append(b);
}

// Reads back what the put functions wrote, in the same order.
class Reader
{
public:
    explicit Reader(const QByteArray &b) : m_p(b.constData()), m_end(b.constData() + b.size()) {}
    bool atEnd() const { return m_p >= m_end; }
    // Undoes putNumber by gathering seven bits a byte until a byte without the high bit, or until
    // the buffer ends.
    quint32 number()
    {
        quint32 n = 0;
        for (int shift = 0; m_p < m_end; shift += 7) {
            const auto c = quint8(*m_p++);
            n |= quint32(c & 0x7f) << shift;
            if (!(c & 0x80))
                break;
        }
        return n;
    }
    double real()
    {
        double d = 0;
        std::memcpy(&d, m_p, sizeof d);
        m_p += sizeof d;
        return d;
    }
    // A length written by putBytes, then that many bytes; the view points into the packed page, so
    // it lasts only as long as that QByteArray.
    QByteArrayView bytes()
    {
        const qsizetype n = number();
        const QByteArrayView v(m_p, n);
        m_p += n;
        return v;
    }

private:
    const char *m_p;
    const char *m_end;
};

bool sameFont(const FontSpec &a, const FontSpec &b)
{
    return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.family == b.family;
}

} // namespace

size_t qHash(const PageStore::Shape &s, size_t seed)
{
    // Hashes the same fields that Shape's defaulted operator== compares, so equal shapes fall into
    // the same bucket of m_shapeIndex.
    return qHashMulti(seed, int(s.kind), s.wrap, s.align, s.font, s.x, s.width, s.height,
                      s.thickness, s.module);
}

std::optional<PageStore> PageStore::laidOut(const Template &t, const ReportData &data,
                                            QString *error)
{
    PageStore store;
    // A single pass leaves the page-count mark in the texts; page() replaces it with the store's
    // final size.
    const auto paper = layoutPagesOnce(
        t, data,
        [&store](const Page &p) {
            store.append(p);
            return true;
        },
        error);
    if (!paper)
        return std::nullopt;
    // Texts too big for their boxes are only logged with the template's file and line; the layout
    // still succeeds.
    for (const Overflow &o : paper->overflows)
        qWarning("%s, linha %d: texto maior que a sua caixa: %s", qPrintable(t.fileName), o.line,
                 qPrintable(o.text));
    store.setPaper(*paper);
    return store;
}

void PageStore::setPaper(const Document &paper)
{
    m_paper = paper;
    // The pages live packed in m_pages, so the kept paper holds only the page size, orientation
    // and overflows.
    m_paper.pages.clear();
}

int PageStore::fontIndex(const FontSpec &f)
{
    // A report uses a handful of fonts, most items the last one met.
    for (int i = int(m_fonts.size()) - 1; i >= 0; --i)
        if (sameFont(m_fonts[i], f))
            return i;
    // Indices are only ever appended, so shapes already stored keep pointing at the right font.
    m_fonts << f;
    return int(m_fonts.size()) - 1;
}

int PageStore::shapeIndex(const Shape &s)
{
    // Shapes are looked up by value; a new one takes the next index, so a shape met on thousands
    // of pages is stored once.
    const auto it = m_shapeIndex.constFind(s);
    if (it != m_shapeIndex.constEnd())
        return *it;
    const int i = int(m_shapes.size());
    m_shapes << s;
    m_shapeIndex.insert(s, i);
    return i;
}

// An item: the index of its shape, its top, its text (UTF-8) and, for a
// barcode, its bars.
void PageStore::append(const Page &page)
{
    QByteArray out;
    // Each item costs its shape index, an 8-byte top and its text: a text whose shape was already
    // met with a 5-byte text takes 1 + 8 + 1 + 5 = 15 bytes.
    out.reserve(page.items.size() * 16);
    putNumber(out, quint32(page.items.size()));
    for (const PageItem &i : page.items) {
        Shape s;
        s.kind = i.kind;
        s.wrap = i.wrap;
        s.align = int(i.align);
        // The font becomes an index before the shape is built, so items with equal fonts and
        // geometry share one shape.
        s.font = fontIndex(i.font);
        s.x = i.rect.x();
        s.width = i.rect.width();
        s.height = i.rect.height();
        s.thickness = i.thickness;
        s.module = i.module;
        putNumber(out, quint32(shapeIndex(s)));
        // The top is stored per item, so items that differ only in their top share a shape.
        putDouble(out, i.rect.y());
        putBytes(out, i.text.toUtf8());
        if (i.kind == PageItem::Kind::Barcode)
            putBytes(out, i.bars.toLatin1());
    }
    // Drops the spare capacity of the reserve, since the page stays in the store for its whole
    // life.
    out.squeeze();
    m_pages << out;
}

Page PageStore::page(int index) const
{
    Page p = pageAsLaidOut(index);
    fillPageCount(p, size());
    return p;
}

Page PageStore::pageAsLaidOut(int index) const
{
    Page p;
    // An index outside the store gives an empty page.
    if (index < 0 || index >= m_pages.size())
        return p;
    Reader in(m_pages[index]);
    const quint32 n = in.number();
    p.items.reserve(n);
    // Reading stops at the stored item count or at the end of the buffer, whichever comes first.
    for (quint32 k = 0; k < n && !in.atEnd(); ++k) {
        const Shape &s = m_shapes[in.number()];
        PageItem i;
        i.kind = s.kind;
        i.wrap = s.wrap;
        i.align = Qt::Alignment(s.align);
        i.font = m_fonts[s.font];
        i.thickness = s.thickness;
        i.module = s.module;
        const double y = in.real();
        i.rect = QRectF(s.x, y, s.width, s.height);
        i.text = QString::fromUtf8(in.bytes());
        if (s.kind == PageItem::Kind::Barcode)
            i.bars = QString::fromLatin1(in.bytes());
        p.items.append(std::move(i));
    }
    return p;
}

Document PageStore::document() const
{
    Document d = m_paper;
    for (int i = 0; i < size(); ++i)
        d.pages << page(i);
    return d;
}

PageFeed PageStore::feed(int from, int to) const
{
    // The feed captures `this`: the store must outlive it.
    return [this, from, to](const PageSink &draw, QString *) {
        // A last page of 0 or past the end means the last page, and a first page below 1 means 1:
        // from 3 to 0 on 10 pages hands indices 2 to 9.
        const int last = (to <= 0 || to > size()) ? size() : to;
        for (int p = std::max(1, from); p <= last; ++p)
            if (!draw(page(p - 1)))
                return false;
        return true;
    };
}

qint64 PageStore::bytes() const
{
    qint64 n = 0;
    for (const QByteArray &b : m_pages)
        n += b.size();
    return n;
}

// ---- the pages laid out in the background -------------------------------------------

Pagination::Pagination(std::shared_ptr<const Template> t, ReportData data) : m_paper(paperOf(*t))
{
    // The thread owns its copy of the data and a share of the template; it meets the caller only
    // through m_pages and m_state under m_lock, and through the atomics m_stop and m_progress.
    m_thread = std::thread([this, t = std::move(t), data = std::move(data)] {
        QString error;
        const auto paper = layoutPagesOnce(
            *t, data,
            [this](const Page &p) {
                // After a cancel the sink refuses the next page, which makes the layout return
                // nothing and the state become Cancelled.
                if (m_stop.load())
                    return false;
                const std::lock_guard locker(m_lock);
                m_pages.append(p);
                // Wakes waitFor each time a page is packed.
                m_changed.notify_all();
                return true;
            },
            &error, [this](double part) { m_progress.store(part); });
        const std::lock_guard locker(m_lock);
        if (paper) {
            for (const Overflow &o : paper->overflows)
                qWarning("%s, linha %d: texto maior que a sua caixa: %s", qPrintable(t->fileName),
                         o.line, qPrintable(o.text));
            // The paper and the state change under one lock, so a reader that sees Finished also
            // sees every page and the overflows.
            m_pages.setPaper(*paper);
            m_progress.store(1);
        }
        // Any layout that returned nothing, whether stopped or refused for a mismatch, ends as
        // Cancelled.
        m_state = paper ? State::Finished : State::Cancelled;
        m_changed.notify_all();
    });
}

Pagination::~Pagination()
{
    // Joins the thread before the members it writes to are destroyed.
    cancel();
}

void Pagination::cancel()
{
    m_stop.store(true);
    // After the first join the thread is no longer joinable, so a second cancel, or the destructor
    // after one, only sets the flag.
    if (m_thread.joinable())
        m_thread.join();
}

void Pagination::wait() const
{
    std::unique_lock locker(m_lock);
    m_changed.wait(locker, [this] { return m_state != State::Running; });
}

void Pagination::waitFor(int pages) const
{
    std::unique_lock locker(m_lock);
    m_changed.wait(locker,
                   [this, pages] { return m_state != State::Running || m_pages.size() >= pages; });
}

Pagination::State Pagination::state() const
{
    const std::lock_guard locker(m_lock);
    return m_state;
}

int Pagination::size() const
{
    const std::lock_guard locker(m_lock);
    return m_pages.size();
}

int Pagination::total() const
{
    const std::lock_guard locker(m_lock);
    // The count is final only once Finished; a cancelled layout reports 0.
    return m_state == State::Finished ? m_pages.size() : 0;
}

Page Pagination::page(int index) const
{
    const std::lock_guard locker(m_lock);
    // While running the page count is unknown, so the page keeps its mark instead of a count that
    // is still growing.
    return m_state == State::Finished ? m_pages.page(index) : m_pages.pageAsLaidOut(index);
}

const PageStore &Pagination::store() const
{
    // Once the state leaves Running the thread no longer changes m_pages, so the reference is used
    // without the lock.
    wait();
    return m_pages;
}

} // namespace report
