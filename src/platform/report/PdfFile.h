#pragma once

// A PDF file written whole or not at all. The pages go into a file of their
// own beside the chosen name, through a device that keeps the system's answer
// to every write (the PDF writer itself goes on as if nothing had happened,
// and once one of its writes failed it drops every later one). The file takes
// the chosen name only once every write and the sync succeeded and it reads
// back as a PDF with every page drawn; a file already under that name is
// replaced only then, and only when it is a plain file this user may write:
// a folder, a device, a pipe, a socket or a link under the name is refused
// and never opened. A failure is told from what the system answered,
// measured before the partial file is removed.

#include "platform/report/Layout.h"
#include "platform/report/PageStream.h"

#include <QString>

namespace report {

// The page count of a PDF file as its own structure gives it: the
// cross-reference table its trailer points at, the catalog and the page tree
// where that table puts them, and the tree's count. -1 when the file cannot
// be read that way (cut short, not a PDF, an offset that leads elsewhere).
int pdfPageCount(const QString &path);

// Why a print or a PDF may not be written under `path`, as the sentence the
// operator reads; empty when it may (nothing there yet, or a plain file this
// user may write). What stands there is looked at, never opened.
QString refusedPdfName(const QString &path);

// The steps of a write where tests stand in for a disk that loses what it
// was given, or for another program that takes the name meanwhile.
enum class PdfFileStep {
    Written,  // the partial file written, synced and closed; not read back yet
    Renaming, // read back and checked; about to take the chosen name
};
using PdfFileHook = void (*)(PdfFileStep step, const QString &partial);
void setPdfFileHook(PdfFileHook hook);

// Writes the pages as they come as a PDF file under `path`, at the paper's
// size, with the title given; *pages (when given) gets how many were
// written. False, with the reason in Portuguese in *error, when the pages
// stopped or failed or the file could not be written whole: nothing is left
// under any name and a file already under `path` is as it was.
bool writePdfFile(const Document &paper, const PageFeed &feed, const QString &path, QString *error,
                  const QString &title = {}, int *pages = nullptr);

} // namespace report
