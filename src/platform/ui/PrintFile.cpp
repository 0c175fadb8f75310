#include "platform/ui/PrintFile.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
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

namespace {
// Once the options are open, the dialog is at least as wide as they need:
// measured while they are hidden, their need comes out short.
class OptionsOpened : public QObject
{
public:
    OptionsOpened(QDialog &dialog, QWidget &options) : QObject(&options), m_dialog(dialog)
    {
        options.installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            QTimer::singleShot(0, this, [this] {
                if (m_dialog.layout())
                    m_dialog.layout()->activate();
                const int need = m_dialog.minimumSizeHint().width();
                if (m_dialog.minimumWidth() < need)
                    m_dialog.setMinimumWidth(need);
                if (m_dialog.width() < need)
                    m_dialog.resize(need, m_dialog.height());
            });
        return false;
    }

private:
    QDialog &m_dialog;
};
} // namespace

void fitPrintOptions(QDialog &printDialog)
{
    // The toolkit names the options' panel after its class.
    auto *opcoes = printDialog.findChild<QWidget *>(QStringLiteral("QPrintSettingsOutput"));
    if (!opcoes)
        return;
    const QMargins m = printDialog.layout() ? printDialog.layout()->contentsMargins() : QMargins();
    printDialog.setMinimumWidth(
        std::max(printDialog.minimumWidth(), opcoes->sizeHint().width() + m.left() + m.right()));
    new OptionsOpened(printDialog, *opcoes);
}

} // namespace ui
