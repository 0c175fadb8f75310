#pragma once

// Laid-out pages for the tests of PDF files: n pages of numbered lines and,
// with `image`, that picture on each (noise does not compress: a large file
// from few pages).

#include "platform/report/Layout.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

namespace qvtest {

inline report::Document numberedPages(int n, int lines = 3, const QString &image = {})
{
    report::Document d;
    d.paperMm = QSizeF(210, 297);
    for (int i = 0; i < n; ++i) {
        report::Page p;
        for (int line = 0; line < lines; ++line) {
            report::PageItem item;
            item.rect = QRectF(10, 10 + line * 6, 190, 6);
            item.text = QStringLiteral("Página %1, linha %2").arg(i + 1).arg(line + 1);
            p.items << item;
        }
        if (!image.isEmpty()) {
            report::PageItem picture;
            picture.kind = report::PageItem::Kind::Image;
            picture.rect = QRectF(10, 40, 190, 190);
            picture.text = image;
            p.items << picture;
        }
        d.pages << p;
    }
    return d;
}

} // namespace qvtest
