#include "platform/ui/FieldWidth.h"

#include "platform/ui/MaskedEdit.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>

namespace ui {

namespace {
// Fields up to this many characters get their exact width.
constexpr int ShortField = 50;

// A sample as wide as the widest text the mask takes: digits for digit
// positions, a wide letter for the others, the literals as they are.
QString maskSample(const QString &mask)
{
    QString sample;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case u'#':
        case u'9': sample += u'0'; break;
        case u'?':
        case u'A':
        case u'a':
        case u'&':
        case u'C': sample += u'M'; break;
        case u'>':
        case u'<': break;
        case u'\\':
            if (i + 1 < mask.size())
                sample += mask.at(++i);
            break;
        default: sample += c;
        }
    }
    return sample;
}

bool isShort(const QLineEdit *field)
{
    return qobject_cast<const MaskedEdit *>(field) || field->maxLength() <= ShortField;
}
} // namespace

int fieldWidthFor(const QLineEdit *field)
{
    const QFontMetrics fm(field->font());
    int text = 0;
    if (auto *m = qobject_cast<const MaskedEdit *>(field); m && !m->editMask().isEmpty()) {
        text = fm.horizontalAdvance(maskSample(m->editMask()));
    } else {
        const int n = field->maxLength();
        if (n <= 0 || n >= 32767)
            return 0;
        if (n <= 4) // codes and states: "SP", "MG"
            text = fm.horizontalAdvance(QString(n, u'W'));
        else
            text = std::max(fm.averageCharWidth() * n, fm.horizontalAdvance(QString(n, u'0')));
    }
    // What the style adds around the text: the size hint is 17 "x" wide plus
    // the frame, margins and any button inside the field; the cursor needs a
    // little more.
    const int around = field->sizeHint().width() - fm.horizontalAdvance(u'x') * 17;
    return text + std::max(around, 0) + 4;
}

void fitFieldWidth(QLineEdit *field)
{
    const int width = fieldWidthFor(field);
    if (width <= 0)
        return;
    if (isShort(field))
        field->setMinimumWidth(width);
    field->setMaximumWidth(width);
}

void fitFieldWidths(QWidget *window)
{
    for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
        QWidget *owner = field->parentWidget();
        if (qobject_cast<QComboBox *>(owner) || qobject_cast<QAbstractSpinBox *>(owner))
            continue;
        fitFieldWidth(field);
    }
}

} // namespace ui
