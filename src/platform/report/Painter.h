#pragma once

#include "platform/db/WholeFile.h"
#include "platform/report/Layout.h"

#include <memory>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace report {

// Draws one laid-out page; `pxPerMm` is the device's resolution. A page whose
// page count is not in place yet shows `pageCount` where it prints it.
void paintPage(QPainter &painter, const Page &page, double pxPerMm, const QString &pageCount = {});

// Sets the device's page to the document's paper, with the origin at the
// paper's corner, so that items (and the barcode) come out at their size.
void preparePage(QPagedPaintDevice &device, const Document &doc);
void preparePrinter(QPrinter &printer, const Document &doc);

// Draws pages `from` to `to` (1-based, 0: to the last) on a prepared device.
bool paintDocument(const Document &doc, QPagedPaintDevice &device, int from = 1, int to = 0);

// Prints on a printer set up by the operator (its page range is honoured).
bool printDocument(const Document &doc, QPrinter &printer);

// A printer for one job, set up as the operator chose on `chosen` (printer,
// paper, copies, range, colour, sides): a printer that once failed keeps its
// failure into the next job, so each job is drawn on a fresh one.
std::unique_ptr<QPrinter> jobPrinter(const QPrinter &chosen);

// Writes the document as a PDF file, whole or not at all, under the title
// given (the report's caption).
bool writePdf(const Document &doc, const QString &path, QString *error, const QString &title = {});

// Why a file could not be written, in the operator's words.
using db::cannotWrite;

} // namespace report
