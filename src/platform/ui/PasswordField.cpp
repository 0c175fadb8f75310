#include "platform/ui/PasswordField.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>

namespace ui {

namespace {
// The application's style in all but the mark of a hidden character. One for
// every password field, kept by the application: a widget never owns the
// style it is given.
class AsteriskStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *asteriskStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new AsteriskStyle;
        style->setParent(qApp);
    }
    return style;
}
} // namespace

void makePasswordField(QLineEdit *field)
{
    field->setStyle(asteriskStyle());
    // Set after the style: the field takes its mark when its echo changes.
    field->setEchoMode(QLineEdit::Password);
}

} // namespace ui
