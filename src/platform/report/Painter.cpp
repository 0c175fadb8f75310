/*
 * Draws laid-out pages with a QPainter on paged devices and printers, turning millimetres into
 * device units. paintPages begins one painter on the device and calls paintPage for each page a
 * feed hands it, asking the device for a new page before every page but the first. feedOf turns a
 * document already in memory into a feed, so painting, printing and PDF writing of whole documents
 * go through the same streaming calls. preparePage sets a margin-free layout in millimetres, so
 * item coordinates taken from the paper's top-left corner match the device's. jobPrinter copies
 * the operator's printer settings into a new high-resolution printer.
 */
#include "platform/report/Painter.h"

#include "platform/db/DatabaseFile.h"
#include "platform/report/PageStream.h"
#include "platform/report/PdfFile.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>
#include <cerrno>

namespace report {

namespace {
QFont fontOf(const FontSpec &f)
{
    QFont font(f.family);
    // A size of 0 or less falls back to 9 points.
    font.setPointSizeF(f.size > 0 ? f.size : 9);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

// Lines break between words, and inside a word only when it is longer than
// the line: the layout measures wrapped texts the same way.
QTextOption wrapOption(Qt::Alignment align)
{
    // AlignTop is forced so wrapped text starts at the top of its box whatever vertical alignment
    // the item carries.
    QTextOption o(align | Qt::AlignTop);
    o.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return o;
}

QRectF scaled(const QRectF &r, double k)
{
    // k is device units per millimetre.
    return QRectF(r.x() * k, r.y() * k, r.width() * k, r.height() * k);
}

// The document's pages `from` to `to` (1-based; 0: to the last), one at a time.
PageFeed feedOf(const Document &doc, int from = 1, int to = 0)
{
    // The feed captures the document by reference: the document must outlive it.
    return [&doc, from, to](const PageSink &draw, QString *) {
        const int last = (to <= 0 || to > doc.pages.size()) ? int(doc.pages.size()) : to;
        for (int p = std::max(1, from); p <= last; ++p)
            if (!draw(doc.pages[p - 1]))
                return false;
        return true;
    };
}
} // namespace

// A null pageCount leaves the texts as they are; any other value replaces the page-count mark in
// each text.
void paintPage(QPainter &painter, const Page &page, double k, const QString &pageCount)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    // Fonts and pens change only where the items' do: most items of a page
    // share a handful of them. Texts take only the pen's colour.
    const FontSpec *font = nullptr;
    // -1 means no pen set yet; 0 marks the plain black pen set for text; any other value is the
    // line width in device units last set.
    double pen = -1;
    for (const PageItem &i : page.items) {
        switch (i.kind) {
        case PageItem::Kind::Text: {
            // The last font is compared through a pointer into page.items, which stays valid for
            // the whole loop.
            if (!font || font->size != i.font.size || font->bold != i.font.bold
                || font->italic != i.font.italic || font->family != i.font.family) {
                painter.setFont(fontOf(i.font));
                font = &i.font;
            }
            if (pen < 0) {
                painter.setPen(Qt::black);
                pen = 0;
            }
            const QString text = pageCount.isNull() ? i.text : withPageCount(i.text, pageCount);
            if (i.wrap) {
                painter.drawText(scaled(i.rect, k), text, wrapOption(i.align));
                break;
            }
            painter.drawText(scaled(i.rect, k), int(i.align) | Qt::AlignTop | Qt::TextSingleLine,
                             text);
            break;
        }
        case PageItem::Kind::Line:
        case PageItem::Kind::Box: {
            // Widths under one device unit become 1 so thin lines still show: 0.2 mm at 600 dpi (k
            // about 23.6) is about 4.7 units.
            const double width = std::max(i.thickness * k, 1.0);
            if (width != pen) {
                QPen line(Qt::black);
                line.setWidthF(width);
                painter.setPen(line);
                pen = width;
            }
            if (i.kind == PageItem::Kind::Line)
                painter.drawLine(QLineF(i.rect.topLeft() * k, i.rect.bottomRight() * k));
            else
                painter.drawRect(scaled(i.rect, k));
            break;
        }
        case PageItem::Kind::Image: {
            // For an image the item's text is the file; a file that does not load is left out.
            const QImage img(i.text);
            if (!img.isNull())
                painter.drawImage(scaled(i.rect, k), img);
            break;
        }
        case PageItem::Kind::Barcode: {
            // Each run of bar modules is one filled rectangle at the exact
            // module width, so the symbol keeps its printed size.
            const double module = i.module * k;
            const double top = i.rect.y() * k;
            const double height = i.rect.height() * k;
            // For bars "1101" with a module of 0.33 mm: one rectangle two modules wide at the left
            // edge, then one a module wide three modules in.
            for (int x = 0; x < i.bars.size();) {
                if (i.bars[x] != u'1') {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < i.bars.size() && i.bars[end] == u'1')
                    ++end;
                painter.fillRect(
                    QRectF(i.rect.x() * k + x * module, top, (end - x) * module, height),
                    Qt::black);
                x = end;
            }
            break;
        }
        }
    }
    painter.restore();
}

void preparePage(QPagedPaintDevice &device, const Document &doc)
{
    device.setPageLayout(
        QPageLayout(doc.pageSize, doc.orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void preparePrinter(QPrinter &printer, const Document &doc)
{
    printer.setFullPage(true);
    preparePage(printer, doc);
}

bool paintDocument(const Document &doc, QPagedPaintDevice &device, int from, int to)
{
    return paintPages(feedOf(doc, from, to), device, nullptr);
}

bool printDocument(const Document &doc, QPrinter &printer)
{
    return printPages(feedOf(doc), printer, nullptr);
}

bool paintPages(const PageFeed &feed, QPagedPaintDevice &device, QString *error)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    // Device units per millimetre from the logical horizontal DPI: 300 dpi gives about 11.8.
    const double k = device.logicalDpiX() / 25.4;
    bool first = true;
    const bool fed = feed(
        [&](const Page &page) {
            // A painter that has begun already has its first page, so only the pages after it ask
            // for a new one.
            if (!first && !device.newPage())
                return false;
            first = false;
            paintPage(painter, page, k);
            return true;
        },
        error);
    // The painter is ended even when the feed failed, so the device is closed in both cases.
    return painter.end() && fed;
}

bool writePdf(const Document &doc, const QString &path, QString *error, const QString &title)
{
    return writePdf(doc, feedOf(doc), path, error, title);
}

bool writePdf(const Document &paper, const PageFeed &feed, const QString &path, QString *error,
              const QString &title)
{
    return writePdfFile(paper, feed, path, error, title);
}

std::unique_ptr<QPrinter> jobPrinter(const QPrinter &chosen)
{
    // High resolution and a full page, so coordinates start at the paper's corner as
    // preparePrinter sets them.
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    p->setPrinterName(chosen.printerName());
    p->setOutputFormat(chosen.outputFormat());
    p->setOutputFileName(chosen.outputFileName());
    p->setResolution(chosen.resolution());
    p->setPageLayout(chosen.pageLayout());
    p->setFullPage(true);
    p->setCopyCount(chosen.copyCount());
    p->setCollateCopies(chosen.collateCopies());
    p->setColorMode(chosen.colorMode());
    p->setDuplex(chosen.duplex());
    p->setPageOrder(chosen.pageOrder());
    p->setPrintRange(chosen.printRange());
    // The range is copied so printPages reads the operator's choice of pages from this printer.
    p->setFromTo(chosen.fromPage(), chosen.toPage());
    p->setDocName(chosen.docName());
    p->setCreator(chosen.creator());
    return p;
}

} // namespace report
