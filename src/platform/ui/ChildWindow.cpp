#include "platform/ui/ChildWindow.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace ui {

namespace {
// Holds the window's first field (see setFirstField).
class FirstField : public QObject
{
public:
    explicit FirstField(QWidget *window) : QObject(window) {}
    QPointer<QWidget> field;

    static FirstField *of(const QWidget *window)
    {
        for (QObject *c : window->children())
            if (auto *f = dynamic_cast<FirstField *>(c))
                return f;
        return nullptr;
    }
};

class Grower : public QObject
{
public:
    Grower(QMdiSubWindow *sub, QWidget *room) : QObject(sub), m_sub(sub), m_room(room)
    {
        sub->installEventFilter(this);
        if (sub->widget())
            sub->widget()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest && !m_pending) {
            // Once the layouts have settled.
            m_pending = true;
            QTimer::singleShot(0, this, [this] {
                m_pending = false;
                grow();
            });
        }
        return false;
    }

private:
    void grow()
    {
        if (!m_sub || !m_sub->isVisible() || m_sub->isMaximized() || m_sub->isMinimized())
            return;
        QSize want = m_sub->size().expandedTo(m_sub->sizeHint());
        if (m_room && !m_room->size().isEmpty())
            want = want.boundedTo(m_room->size().expandedTo(m_sub->size()));
        if (want != m_sub->size())
            m_sub->resize(want);
    }

    QPointer<QMdiSubWindow> m_sub;
    QPointer<QWidget> m_room;
    bool m_pending = false;
};
} // namespace

void closeWindow(QWidget *window)
{
    for (QWidget *p = window->parentWidget(); p; p = p->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
            sub->close();
            return;
        }
    }
    window->close();
}

void growWithContent(QMdiSubWindow *sub, QWidget *room)
{
    if (sub)
        new Grower(sub, room);
}

void setFirstField(QWidget *window, QWidget *field)
{
    FirstField *holder = FirstField::of(window);
    if (!holder)
        holder = new FirstField(window);
    holder->field = field;
}

void focusFirstField(QWidget *window)
{
    if (!window)
        return;
    const auto takes = [window](QWidget *w) {
        return w && w != window && window->isAncestorOf(w) && w->isEnabled()
               && w->isVisibleTo(window) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
    };
    QWidget *chosen = nullptr;
    if (FirstField *holder = FirstField::of(window))
        chosen = holder->field;
    // A composite field (a list) takes the focus through its own proxy.
    while (chosen && chosen->focusProxy())
        chosen = chosen->focusProxy();
    if (!takes(chosen))
        chosen = window->focusWidget();
    if (!takes(chosen))
        chosen = nullptr;
    for (QWidget *w = window->nextInFocusChain(); !chosen && w && w != window;
         w = w->nextInFocusChain())
        if (takes(w))
            chosen = w;
    (chosen ? chosen : window)->setFocus(Qt::OtherFocusReason);
}

namespace {
// The keyboard of a child window just minimised goes to the child the
// operator used last among those still shown, or to the main window when
// none is: the minimised frame would keep it, and every key typed after it
// would reach nothing the operator sees.
void giveKeyboardAway(QMdiSubWindow *sub)
{
    QMdiArea *area = sub->mdiArea();
    if (!area || !sub->isMinimized())
        return;
    const auto used = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = used.crbegin(); it != used.crend(); ++it) {
        QMdiSubWindow *other = *it;
        if (other == sub || !other->isVisible() || other->isMinimized() || !other->widget())
            continue;
        area->setActiveSubWindow(other);
        QWidget *window = other->widget();
        QWidget *field = window->focusWidget();
        if (field && field != window && field->isEnabled() && field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
        else
            focusFirstField(window);
        return;
    }
    area->setActiveSubWindow(nullptr);
    area->window()->setFocus(Qt::OtherFocusReason);
}
} // namespace

void keepFocusOffFrame(QMdiSubWindow *sub)
{
    sub->setFocusPolicy(Qt::NoFocus);
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [sub](Qt::WindowStates was, Qt::WindowStates now) {
                         if (!(now & Qt::WindowMinimized) || (was & Qt::WindowMinimized))
                             return;
                         // Once the frame has shrunk, and taken the focus.
                         QTimer::singleShot(0, sub, [sub] { giveKeyboardAway(sub); });
                     });
}

} // namespace ui
