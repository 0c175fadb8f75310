#pragma once

// Whether a text fits the box the template gives it, measured with the font as
// it is printed; a text that does not fit shrinks or wraps as its item says.

#include "platform/report/Template.h"

#include <QRectF>
#include <QString>

namespace report {

struct PageItem;

// The size in mm a text takes in a font: one line, or wrapped into lines of
// `wrapWidth` mm (breaking between words, inside a word only when one word is
// longer than the line).
QSizeF textSize(const FontSpec &font, const QString &text, double wrapWidth = 0);

// Whether the item's text, in its font, stays inside its box.
bool textFits(const PageItem &item);

// Makes a text item fit its box: its font shrinks, not below `minSize` points
// (0: it keeps its size). Returns whether the text fits at last.
bool fitText(PageItem &item, double minSize);

// The height in mm a wrapped text needs at the width of its box, font already fitted.
double wrappedHeight(const PageItem &item);

// Where the letters of a text item fall on the page (an empty rectangle for an
// empty text): beside the box's edge its alignment names, over as many lines as it takes.
QRectF textInk(const PageItem &item);

} // namespace report
