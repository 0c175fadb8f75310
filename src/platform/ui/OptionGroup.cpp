#include "platform/ui/OptionGroup.h"

#include <QEvent>
#include <QPointer>
#include <QRadioButton>

namespace ui {

namespace {
// The toolkit gives the Tab stop to the option that last had the focus, and
// every option keeps it until one is focused: after the window turns another
// option on, Tab would reach the one that is off. The stop follows the
// option that is on instead, each time it changes and each time the focus
// leaves an option (a click pressed on one option and released elsewhere).
class TabStop : public QObject
{
public:
    TabStop(const QList<QRadioButton *> &options, QObject *parent) : QObject(parent)
    {
        for (QRadioButton *o : options) {
            m_options << o;
            o->installEventFilter(this);
            connect(o, &QAbstractButton::toggled, this, &TabStop::follow);
        }
        follow();
    }

    void follow()
    {
        QRadioButton *stop = nullptr;
        for (const QPointer<QRadioButton> &o : std::as_const(m_options))
            if (o && o->isChecked())
                stop = o;
        for (const QPointer<QRadioButton> &o : std::as_const(m_options)) {
            if (!o)
                continue;
            const bool tabs = !stop || o == stop;
            const auto policy = Qt::FocusPolicy(tabs ? (o->focusPolicy() | Qt::TabFocus)
                                                     : (o->focusPolicy() & ~Qt::TabFocus));
            if (policy != o->focusPolicy())
                o->setFocusPolicy(policy);
        }
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::FocusOut)
            follow();
        return false;
    }

private:
    QList<QPointer<QRadioButton>> m_options;
};
} // namespace

void tabStopOnChecked(const QList<QRadioButton *> &options)
{
    if (!options.isEmpty())
        new TabStop(options, options.first());
}

} // namespace ui
