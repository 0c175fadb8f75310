#include "platform/ui/PrintFile.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

namespace ui {

void proposePrintFile(QDialog &printDialog, const QString &pdfFile)
{
    // The toolkit's dialog names its parts: the output file and the printers.
    if (auto *file = printDialog.findChild<QLineEdit *>(QStringLiteral("filename")))
        file->setText(pdfFile);
    // The printers are listed, the file entry last, as the dialog shows:
    // the list grows to its longest name then.
    if (auto *printers = printDialog.findChild<QComboBox *>(QStringLiteral("printers")))
        printers->setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

} // namespace ui
