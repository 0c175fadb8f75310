#pragma once

class QDialog;
class QString;

namespace ui {

// Prepares the toolkit's printer dialog for the document it prints: printing
// to a file proposes `pdfFile` (the program's PDF folder, the document's
// title as the name) instead of "print.pdf" in the home folder, and the
// printer list is wide enough for its longest printer name.
void proposePrintFile(QDialog &printDialog, const QString &pdfFile);

// Makes the toolkit's printer dialog wide enough for its options ("Opções
// >>"): they open below the printer and the dialog by itself grows only in
// height, so their Portuguese captions ("Conjunto de páginas", "Todas as
// páginas") were cut. It is made as wide as they look from the start, and
// wider once they open if they need it.
void fitPrintOptions(QDialog &printDialog);

} // namespace ui
