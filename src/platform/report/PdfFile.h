#pragma once

// A PDF file written whole or not at all, through the one way the program
// writes a file the operator names (platform/db/WholeFile.h): the PDF writer
// itself goes on as if nothing had happened after a refused write, so the
// file's own device keeps the system's answer, and the file takes the name
// only once it reads back as a PDF with every page drawn.

#include "platform/report/Layout.h"
#include "platform/report/PageStream.h"

#include <QIODevice>
#include <QString>

namespace report {

// The page count of a PDF file as its own structure gives it: the
// cross-reference table its trailer points at, the catalog and the page tree
// where that table puts them, and the tree's count. -1 when the file cannot
// be read that way (cut short, not a PDF, an offset that leads elsewhere).
int pdfPageCount(const QString &path);
// The same, of a file open for reading (read from its start).
int pdfPageCount(QIODevice &file);

// Writes the pages as they come as a PDF file under `path`, at the paper's
// size, with the title given; *pages (when given) gets how many were
// written. False, with the reason in Portuguese in *error, when the pages
// stopped or failed or the file could not be written whole: nothing is left
// under any name and a file already under `path` is as it was.
bool writePdfFile(const Document &paper, const PageFeed &feed, const QString &path, QString *error,
                  const QString &title = {}, int *pages = nullptr);

} // namespace report
