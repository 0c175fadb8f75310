#pragma once

class QDialog;
class QString;

namespace ui {

// Prepares the toolkit's printer dialog for the document it prints: printing
// to a file proposes `pdfFile` (the program's PDF folder, the document's
// title as the name) instead of "print.pdf" in the home folder, and the
// printer list is wide enough for its longest printer name.
void proposePrintFile(QDialog &printDialog, const QString &pdfFile);

} // namespace ui
