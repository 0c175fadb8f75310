#include "platform/ui/ChildWindow.h"

#include "platform/ui/CheckedEdits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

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

void escapeAsExit(QAbstractButton *exit, const std::function<void()> &refusal)
{
    if (exit && exit->isEnabled())
        exit->click();
    else
        refusal();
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

// What the frame keeps of its window: the field that had the keyboard last,
// given back when the window is shown again or has changed its size or state
// (by the frame's buttons, a double-click on its title, the "Janelas" menu or
// any other way), and the state before it was minimised. A minimise that
// would hide a refused grid value is refused first, while the window is still
// where the operator sees the refusal.
class FrameKeeper : public QObject
{
public:
    explicit FrameKeeper(QMdiSubWindow *sub) : QObject(sub), m_sub(sub)
    {
        sub->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            QWidget *window = m_sub->widget();
            if (now && window && now != window && window->isAncestorOf(now))
                m_field = now;
        });
        connect(sub, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates was, Qt::WindowStates now) { stateChanged(was, now); });
    }

    static FrameKeeper *of(const QMdiSubWindow *sub)
    {
        if (sub)
            for (QObject *c : sub->children())
                if (auto *k = dynamic_cast<FrameKeeper *>(c))
                    return k;
        return nullptr;
    }

    bool wasMaximised() const { return m_wasMaximised; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::WindowStateChange)
            return false;
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const Qt::WindowStates was = change->oldState();
        const Qt::WindowStates now = m_sub->windowState();
        if (change->isOverride() || !sizeChanged(was, now))
            return false;
        const QPointer<QMdiSubWindow> sub = m_sub;
        if ((now & Qt::WindowMinimized) && !(was & Qt::WindowMinimized)) {
            // The window stays as it was while its grids are asked: the
            // refusal shows over the window itself, before anything shrinks.
            sub->overrideWindowState(was);
            if (CheckedEdits::refusedIn(sub->widget()) || !sub)
                return true;
            sub->overrideWindowState(now);
        }
        // The keyboard leaves the window before the frame hides to change its
        // size: hidden with the focus inside (on the frame itself, or a
        // field), it would pass the focus on to the next control, which
        // leaves the field (its leave check runs, a grid's edit ends or is
        // refused over whatever window is shown). It comes back to the field
        // once the frame has its new size, or goes on to the window used last
        // when the frame has shrunk.
        QWidget *focus = QApplication::focusWidget();
        if (focus && (focus == sub || sub->isAncestorOf(focus))) {
            // The field holding it now is the one it comes back to (even
            // when the window took the keyboard before its frame watched).
            if (QWidget *window = sub->widget();
                focus != sub && window && focus != window && window->isAncestorOf(focus))
                m_field = focus;
            sub->window()->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }

private:
    // A change between minimised, normal and maximised: the frame hides while
    // it changes (activation alone changes nothing of its size).
    static bool sizeChanged(Qt::WindowStates was, Qt::WindowStates now)
    {
        const Qt::WindowStates sizes =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        return (was & sizes) != (now & sizes);
    }

    void stateChanged(Qt::WindowStates was, Qt::WindowStates now)
    {
        if (!sizeChanged(was, now))
            return;
        const bool minimised = now & Qt::WindowMinimized;
        if (minimised && !(was & Qt::WindowMinimized))
            m_wasMaximised = was & Qt::WindowMaximized;
        // Once the frame has shrunk or grown, and taken the focus itself.
        QTimer::singleShot(0, this, [this, minimised] {
            if (minimised)
                giveKeyboardAway(m_sub);
            else
                giveKeyboardBack();
        });
    }

    // A window shown, and active, takes the keyboard on its field.
    void giveKeyboardBack()
    {
        QWidget *window = m_sub->widget();
        QMdiArea *area = m_sub->mdiArea();
        if (!window || m_sub->isMinimized() || !area || area->activeSubWindow() != m_sub)
            return;
        QWidget *field = m_field;
        // The field it had is given back, not entered (its kit selects
        // nothing of it); without one, the window starts at its first field.
        if (field && window->isAncestorOf(field) && field->isEnabled() && field->isVisible()
            && field->focusPolicy() != Qt::NoFocus)
            field->setFocus(Qt::OtherFocusReason);
        else
            focusFirstField(window);
    }

    QMdiSubWindow *m_sub;
    QPointer<QWidget> m_field; // the window's field that had the keyboard last
    bool m_wasMaximised = false;
};
} // namespace

void keepFocusOffFrame(QMdiSubWindow *sub)
{
    sub->setFocusPolicy(Qt::NoFocus);
    if (!FrameKeeper::of(sub))
        new FrameKeeper(sub);
}

void bringForward(QMdiSubWindow *sub)
{
    if (sub->isMinimized()) {
        const FrameKeeper *keeper = FrameKeeper::of(sub);
        if (keeper && keeper->wasMaximised())
            sub->showMaximized();
        else
            sub->showNormal();
    }
    if (QMdiArea *area = sub->mdiArea())
        area->setActiveSubWindow(sub);
}

} // namespace ui
