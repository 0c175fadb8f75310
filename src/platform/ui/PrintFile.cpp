#include "platform/ui/PrintFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <algorithm>

namespace ui {

void proposePrintFile(QDialog &printDialog, const QString &pdfFile)
{
    // The toolkit's dialog names its parts: the output file and the printers.
    if (auto *file = printDialog.findChild<QLineEdit *>(QStringLiteral("filename")))
        file->setText(pdfFile);
    // The file entry joins the printers only as the dialog shows, after its
    // size is set: the list is made wide enough for every name beforehand.
    if (auto *printers = printDialog.findChild<QComboBox *>(QStringLiteral("printers"))) {
        qsizetype longest =
            QCoreApplication::translate("QPrintDialog", "Print to File (PDF)").size();
        for (int i = 0; i < printers->count(); ++i)
            longest = std::max(longest, printers->itemText(i).size());
        printers->setMinimumContentsLength(int(longest));
    }
}

} // namespace ui
