#pragma once

// Long reports a page at a time. A report of thousands of pages is laid out,
// written and printed page by page: each page is handed on as soon as it is
// finished and then dropped, so time and memory grow with one page, not with
// the whole report. (The preview keeps the whole document: it shows any page
// on demand.)

#include "platform/report/Layout.h"

#include <QString>
#include <functional>
#include <optional>

class QPagedPaintDevice;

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

} // namespace report
