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
#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPrinter;

namespace report {

// Takes one finished page; false stops the pages that follow.
using PageSink = std::function<bool(const Page &)>;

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
// fillPageCount replaces once the count is known. Otherwise as layoutPages.
std::optional<Document> layoutPagesOnce(const Template &t, const ReportData &data,
                                        const PageSink &take, QString *error);
void fillPageCount(Page &page, int pages);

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
    // Page `index` (0-based) as the layout made it.
    Page page(int index) const;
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

} // namespace report
