#pragma once

// Long reports a page at a time. A report of thousands of pages is laid out,
// written and printed page by page: each page is handed on as soon as it is
// finished and then dropped, so time and memory grow with one page, not with
// the whole report. The report window, which shows any page on demand, keeps
// the pages packed (PageStore) and unpacks only the one on the screen.

#include "platform/report/Layout.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QPagedPaintDevice;
class QPrinter;

namespace report {

// Takes one finished page; false stops the pages that follow.
using PageSink = std::function<bool(const Page &)>;
// Told, as each page is finished, the part of the main report's rows laid
// out so far (0 to 1).
using LayoutProgress = std::function<void(double)>;

// What layoutReport would refuse the data for (its text), without laying it
// out; empty when template and data agree.
QString checkLayout(const Template &t, const ReportData &data);

// The paper of a template's pages: a document without pages.
Document paperOf(const Template &t);

// Lays the data out a page at a time: each page goes to `take` as soon as it
// is finished (its page count already in its texts) and is dropped. A
// template that prints the page count is laid out twice, first to count the
// pages. Returns the paper (a document without pages); nothing on a mismatch
// (as layoutReport, with the reason in `error`, before any page is handed) or
// once `take` refused a page (nothing more is laid out; `error` untouched).
std::optional<Document> layoutPages(const Template &t, const ReportData &data, const PageSink &take,
                                    QString *error);

// Lays the data out in a single pass, a page at a time, for a holder of every
// page: where a page prints the page count, its texts carry a mark that
// fillPageCount replaces once the count is known (the text was measured with
// room for any count, so no page break depends on it). Otherwise as
// layoutPages.
std::optional<Document> layoutPagesOnce(const Template &t, const ReportData &data,
                                        const PageSink &take, QString *error,
                                        const LayoutProgress &progressed = {});
void fillPageCount(Page &page, int pages);
// The text with `count` where it prints the page count.
QString withPageCount(const QString &text, const QString &count);

// Pages that come one at a time: `feed` hands each page, in order, to the
// sink it is given, and says whether all went well (a failed layout puts its
// reason in the error it was handed).
using PageFeed = std::function<bool(const PageSink &draw, QString *error)>;

// Draws the pages as they come on a device already prepared for their paper.
bool paintPages(const PageFeed &feed, QPagedPaintDevice &device, QString *error);

// Writes the pages as they come as a PDF file, whole or not at all (as
// writePdf of a document does).
bool writePdf(const Document &paper, const PageFeed &feed, const QString &path, QString *error,
              const QString &title = {});

// Prints the pages as they come on a printer set up by the operator: only
// those of its page range; the pages after the range are not asked for.
bool printPages(const PageFeed &feed, QPrinter &printer, QString *error);

// The pages a printer set up by the operator asks for: first and last
// (1-based; 0 as the last: to the end).
struct PageRange
{
    int from = 1;
    int to = 0;
};
PageRange pageRange(const QPrinter &printer);

// Every page of a report, packed: a few bytes an item (its text, its top and
// the index of its place, font and kind among those already met), about a
// tenth of the laid-out pages. A page is unpacked, its page count in place,
// when it is asked for.
class PageStore
{
public:
    PageStore() = default;
    // Lays the data out once into a store; nothing on a mismatch (as
    // layoutReport, with the reason in `error`).
    static std::optional<PageStore> laidOut(const Template &t, const ReportData &data,
                                            QString *error);

    void append(const Page &page);
    int size() const { return int(m_pages.size()); }
    // Page `index` (0-based) as the layout made it, its page count in place.
    Page page(int index) const;
    // The same, with the mark standing for the page count still in it (the
    // count of a store still being filled is not known yet).
    Page pageAsLaidOut(int index) const;
    // The paper and the texts that did not fit; no pages.
    const Document &paper() const { return m_paper; }
    void setPaper(const Document &paper);
    // Every page unpacked at once (for checks; the window never does it).
    Document document() const;
    // Pages `from` to `to` (1-based; 0: to the last), one at a time.
    PageFeed feed(int from = 1, int to = 0) const;
    // The packed size, in bytes.
    qint64 bytes() const;

private:
    // What items share besides their top and their text.
    struct Shape
    {
        PageItem::Kind kind = PageItem::Kind::Text;
        bool wrap = false;
        int align = 0;
        int font = 0;
        double x = 0, width = 0, height = 0, thickness = 0, module = 0;
        bool operator==(const Shape &o) const = default;
    };
    friend size_t qHash(const Shape &s, size_t seed);

    Document m_paper;
    QList<QByteArray> m_pages;
    QList<FontSpec> m_fonts;
    QList<Shape> m_shapes;
    QHash<Shape, int> m_shapeIndex;

    int fontIndex(const FontSpec &f);
    int shapeIndex(const Shape &s);
};

// A report laid out in the background, on a thread of its own, for the
// report window: its pages are packed as they come and can be read (from the
// thread that made it) while the rest are laid out. The thread reads only
// what it was given (the template, shared and never changed, and its own copy
// of the data); it touches no widget.
class Pagination
{
public:
    enum class State { Running, Finished, Cancelled };

    // Starts laying out at once. Template and data must agree (checkLayout).
    Pagination(std::shared_ptr<const Template> t, ReportData data);
    // Stops the layout and waits for its thread.
    ~Pagination();
    Pagination(const Pagination &) = delete;
    Pagination &operator=(const Pagination &) = delete;

    // Stops the layout at the next page; the pages laid out stay. Returns
    // once the thread has ended.
    void cancel();
    // Until the layout ends.
    void wait() const;
    // Until `pages` pages are laid out or the layout ends.
    void waitFor(int pages) const;

    State state() const;
    // The pages laid out so far.
    int size() const;
    // The page count, once every page is laid out; 0 until then.
    int total() const;
    // The part of the rows laid out (0 to 1).
    double progress() const { return m_progress.load(); }
    // The paper, known from the start.
    const Document &paper() const { return m_paper; }
    // Page `index` (0-based) as the layout made it: the page count in place
    // once known, its mark (see withPageCount) until then.
    Page page(int index) const;
    // The packed pages once the layout ended (waits for it).
    const PageStore &store() const;

private:
    Document m_paper;
    // Standard primitives rather than Qt's, so that the thread sanitizer
    // sees every hand-over between the threads.
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    PageStore m_pages; // guarded by m_lock while the thread runs
    State m_state = State::Running;
    std::atomic<bool> m_stop = false;
    std::atomic<double> m_progress = 0;
    std::thread m_thread;
};

} // namespace report
