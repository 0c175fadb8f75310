#include "platform/ui/TabTurns.h"

#include "platform/ui/WindowKit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QList>
#include <QObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>
#include <utility>

namespace ui {

namespace {

struct Turn
{
    QPointer<QWidget> from, to;
    std::function<bool()> when;
};

// Watches every key and focus move of the program: one for all windows.
class Turns : public QObject
{
public:
    static Turns *instance()
    {
        static QPointer<Turns> turns;
        if (!turns && qApp) {
            turns = new Turns(qApp);
            qApp->installEventFilter(turns);
        }
        return turns;
    }

    QList<Turn> turns;
    QList<QPointer<QStackedWidget>> turnedStacks; // stacks whose pages Tab turns
    Qt::FocusReason lastReason = Qt::OtherFocusReason;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn)
            lastReason = static_cast<QFocusEvent *>(event)->reason();
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()
            || watched != QApplication::focusWidget())
            return false;
        const auto *k = static_cast<QKeyEvent *>(event);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool shiftTab = k->key() == Qt::Key_Backtab
                              || (k->key() == Qt::Key_Tab && (k->modifiers() & Qt::ShiftModifier));
        if (shiftTab)
            return stepBack(static_cast<QWidget *>(watched));
        if (k->key() == Qt::Key_Tab)
            return stepOn(static_cast<QWidget *>(watched));
        return false;
    }

public:
    // Tab onto a control on a page that Tab turns to brings its page forward,
    // as Shift+Tab does: from the control before it, Tab goes there whichever
    // page is in front, never past it to the next control shown.
    bool stepOn(QWidget *focus)
    {
        if (movesWithinItself(focus))
            return false;
        return stepOntoTurnedPage(focus, true);
    }

private:
    using QObject::QObject;

    // A grid moves through its own cells and leaves them by itself; a text
    // box that takes Tab as text keeps it.
    static bool movesWithinItself(QWidget *focus)
    {
        for (QWidget *p = focus; p && !p->isWindow(); p = p->parentWidget())
            if (auto *view = qobject_cast<QAbstractItemView *>(p); view && view->tabKeyNavigation())
                return true;
        if (auto *text = qobject_cast<QPlainTextEdit *>(focus))
            return !text->tabChangesFocus();
        if (auto *text = qobject_cast<QTextEdit *>(focus))
            return !text->tabChangesFocus();
        return false;
    }

    // A control the keyboard's step from `focus` may stop at.
    static bool takesTab(QWidget *w, QWidget *focus, QWidget *scope)
    {
        return scope && scope->isAncestorOf(w) && w->isEnabled()
               && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy() && !w->isAncestorOf(focus)
               && !focus->isAncestorOf(w);
    }

    // The child window (or dialog) that holds the control.
    static QWidget *scopeOf(QWidget *w)
    {
        for (QWidget *p = w; p; p = p->parentWidget())
            if (p->isWindow() || p->windowType() == Qt::SubWindow)
                return p;
        return nullptr;
    }

    // Hidden only by pages of stacks that Tab turns.
    bool onTurnedPage(const QWidget *w, const QWidget *scope) const
    {
        for (const QWidget *p = w; p && p != scope; p = p->parentWidget()) {
            if (!p->isHidden())
                continue;
            auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget());
            if (!stack || !turnedStacks.contains(stack))
                return false;
        }
        return true;
    }

    bool stepBack(QWidget *focus)
    {
        // A grid moves through its own cells, and leaves them by itself.
        for (QWidget *p = focus; p && !p->isWindow(); p = p->parentWidget())
            if (auto *view = qobject_cast<QAbstractItemView *>(p); view && view->tabKeyNavigation())
                return false;
        for (const Turn &t : std::as_const(turns))
            if (t.from && t.to && (t.to == focus || t.to->isAncestorOf(focus))
                && t.from->isEnabled() && (!t.when || t.when())) {
                bringForward(t.from);
                t.from->setFocus(Qt::BacktabFocusReason);
                return true;
            }
        return stepOntoTurnedPage(focus, false);
    }

    // The next control in tab order (the one before, going back); one on a
    // page that Tab turns to is gone to with its page brought forward.
    bool stepOntoTurnedPage(QWidget *focus, bool forward)
    {
        QWidget *scope = scopeOf(focus);
        const auto step = [forward](QWidget *w) {
            return forward ? w->nextInFocusChain() : w->previousInFocusChain();
        };
        for (QWidget *w = step(focus); w && w != focus; w = step(w)) {
            if (!takesTab(w, focus, scope))
                continue;
            if (w->isVisibleTo(scope))
                return false; // the toolkit's own step goes there
            if (!onTurnedPage(w, scope))
                continue;
            bringForward(w);
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
        return false;
    }
};

// Watching from the start: the first focus move's reason counts.
void watchTurns()
{
    Turns::instance();
}
Q_COREAPP_STARTUP_FUNCTION(watchTurns)

void turnsPages(Turns *turns, QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget());
            stack && !turns->turnedStacks.contains(stack))
            turns->turnedStacks << stack;
}

} // namespace

void retraceTurn(QWidget *from, QWidget *to, std::function<bool()> when)
{
    Turns *turns = Turns::instance();
    if (!turns)
        return;
    turns->turns.removeIf([](const Turn &t) { return !t.from || !t.to; });
    turns->turns << Turn{from, to, std::move(when)};
}

void turnOnLeaving(WindowKit *kit, QWidget *from, QWidget *to, std::function<bool()> when)
{
    retraceTurn(from, to, when);
    if (Turns *turns = Turns::instance()) {
        turnsPages(turns, from);
        turnsPages(turns, to);
    }
    QPointer<QWidget> target = to;
    kit->onLeave(
        from,
        [target, when] {
            if (target && !leftBackward() && (!when || when())) {
                bringForward(target);
                target->setFocus();
            }
            return true;
        },
        false);
}

bool stepOnward(QWidget *focus)
{
    Turns *turns = Turns::instance();
    return turns && focus && turns->stepOn(focus);
}

bool leftBackward()
{
    const Turns *turns = Turns::instance();
    return turns && turns->lastReason == Qt::BacktabFocusReason;
}

void bringForward(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(p->parentWidget());
        if (!stack)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(p);
        else
            stack->setCurrentWidget(p);
    }
}

} // namespace ui
