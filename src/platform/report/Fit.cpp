/*
 * Measures text in a font against its box on a 1200 dpi off-screen image and shrinks fonts until
 * text fits. measure() is the one measuring path: a single line through font metrics, or wrapped
 * lines through QTextLayout at a given width. textFits compares the result with the box narrowed
 * by Room, fitText lowers the size a quarter point at a time until textFits agrees or minSize is
 * reached, and textInk places the measured extent by alignment.
 */
#include "platform/report/Fit.h"

#include "platform/report/Layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Texts are measured at the resolution the PDF is written at, where a letter's
// width is its design width; the room left over covers the rounding of a screen
// or printer at a lower resolution.
constexpr double Dpi = 1200;
constexpr double PxPerMm = Dpi / 25.4;
constexpr double Room = 0.985;
constexpr double Step = 0.25; // points a shrinking font loses at a time
constexpr double Epsilon = 1e-6;

const QPaintDevice &device()
{
    // One shared 1x1 image carries the resolution; only its dots per metre matter to measuring.
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_Mono);
        const int dotsPerMeter = qRound(Dpi / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

QFont fontFor(const FontSpec &f)
{
    QFont font(f.family);
    // A size of zero or less is measured as 9 points.
    font.setPointSizeF(f.size > 0 ? f.size : 9);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

struct Lines
{
    double width = 0;  // mm, the longest line
    double height = 0; // mm
};

Lines measure(const FontSpec &f, const QString &text, double wrapWidth)
{
    const QFont font = fontFor(f);
    if (wrapWidth <= 0) {
        const QFontMetricsF fm(font, const_cast<QPaintDevice *>(&device()));
        return {fm.horizontalAdvance(text) / PxPerMm, fm.height() / PxPerMm};
    }
    QTextLayout layout(text, font, const_cast<QPaintDevice *>(&device()));
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    Lines out;
    double y = 0;
    layout.beginLayout();
    // Each line gets the full wrap width and is stacked below the last, so the block is as high as
    // all lines together and as wide as its longest line.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(wrapWidth * PxPerMm);
        line.setPosition(QPointF(0, y));
        y += line.height();
        out.width = std::max(out.width, line.naturalTextWidth() / PxPerMm);
    }
    layout.endLayout();
    out.height = y / PxPerMm;
    return out;
}

Lines measure(const PageItem &item)
{
    return measure(item.font, item.text, item.wrap ? item.rect.width() * Room : 0);
}

} // namespace

QSizeF textSize(const FontSpec &font, const QString &text, double wrapWidth)
{
    const Lines l = measure(font, text, wrapWidth);
    return QSizeF(l.width, l.height);
}

bool textFits(const PageItem &item)
{
    if (item.kind != PageItem::Kind::Text || item.text.isEmpty())
        return true;
    const Lines l = measure(item);
    if (l.width > item.rect.width() * Room + Epsilon)
        return false;
    // Height counts only for wrapped text; a single line is judged by width alone.
    return !item.wrap || l.height <= item.rect.height() + Epsilon;
}

bool fitText(PageItem &item, double minSize)
{
    if (textFits(item))
        return true;
    if (minSize <= 0 || item.font.size <= minSize)
        return false;
    double size = item.font.size;
    if (!item.wrap) {
        // One line narrows in proportion to its size: start near the answer.
        const double needed = measure(item).width;
        if (needed > 0)
            size = std::floor(size * item.rect.width() * Room / needed / Step) * Step + Step;
    }
    for (;;) {
        // The size never rises above the original or falls below minSize; reaching minSize without
        // a fit returns false with the font left at minSize.
        size = std::max(minSize, std::min(size, item.font.size) - Step);
        item.font.size = size;
        if (textFits(item))
            return true;
        if (size <= minSize)
            return false;
    }
}

double wrappedHeight(const PageItem &item)
{
    return measure(item.font, item.text, item.rect.width() * Room).height;
}

QRectF textInk(const PageItem &item)
{
    if (item.kind != PageItem::Kind::Text || item.text.isEmpty())
        return {};
    const Lines l = measure(item);
    double x = item.rect.x();
    if (item.align & Qt::AlignRight)
        x = item.rect.right() - l.width;
    else if (item.align & Qt::AlignHCenter)
        x = item.rect.center().x() - l.width / 2;
    return QRectF(x, item.rect.y(), l.width, l.height);
}

} // namespace report
