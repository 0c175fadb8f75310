#include "platform/ui/PrintFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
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
        const QFontMetrics fm = printers->fontMetrics();
        int widest = fm.horizontalAdvance(
            QCoreApplication::translate("QPrintDialog", "Print to File (PDF)"));
        for (int i = 0; i < printers->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(printers->itemText(i)));
        QStyleOptionComboBox option;
        option.initFrom(printers);
        printers->setMinimumWidth(printers->style()
                                      ->sizeFromContents(QStyle::CT_ComboBox, &option,
                                                         QSize(widest, fm.height()), printers)
                                      .width());
        // The dialog itself grows to hold it beside the properties button.
        printDialog.setMinimumWidth(
            std::max(printDialog.minimumWidth(), printDialog.minimumSizeHint().width()));
    }
}

} // namespace ui
