#include "platform/ui/ChildShortcuts.h"

#include "platform/ui/WindowKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>

namespace ui {

namespace {
bool isMnemonic(const QString &text, int key)
{
    return QKeySequence::mnemonic(text)
           == QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key)));
}

// Alt plus a letter or digit, nothing else held.
int altKey(QEvent *event)
{
    auto *k = static_cast<QKeyEvent *>(event);
    if (k->modifiers() != Qt::AltModifier)
        return 0;
    const int key = k->key();
    const bool letter = key >= Qt::Key_A && key <= Qt::Key_Z;
    const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9;
    return letter || digit ? key : 0;
}

// What a mnemonic does to one kind of control.
struct Target
{
    QWidget *widget = nullptr;
    QTabBar *tabs = nullptr;
    int tab = -1;
};

// The controls of the container showing the mnemonic Alt+key; those that
// may run it go to `found`. Returns whether any is shown, enabled or not.
bool findMnemonic(QWidget *container, int key, QList<Target> &found)
{
    if (!container)
        return false;
    bool shown = false;
    const auto visible = [container](QWidget *w) { return w->isVisibleTo(container); };
    for (QAbstractButton *b : container->findChildren<QAbstractButton *>()) {
        if (!visible(b) || !isMnemonic(b->text(), key))
            continue;
        shown = true;
        if (b->isEnabled())
            found.append({b});
    }
    for (QLabel *l : container->findChildren<QLabel *>()) {
        if (!visible(l) || !l->buddy() || !isMnemonic(l->text(), key))
            continue;
        shown = true;
        if (l->buddy()->isEnabled() && l->buddy()->isVisible())
            found.append({l});
    }
    for (QTabBar *t : container->findChildren<QTabBar *>()) {
        if (!visible(t))
            continue;
        for (int i = 0; i < t->count(); ++i) {
            if (!isMnemonic(t->tabText(i), key))
                continue;
            shown = true;
            if (t->isEnabled() && t->isTabEnabled(i) && t->isTabVisible(i))
                found.append({t, t, i});
        }
    }
    return shown;
}

void run(const Target &t)
{
    if (t.tabs) {
        t.tabs->setCurrentIndex(t.tab);
        return;
    }
    if (auto *label = qobject_cast<QLabel *>(t.widget)) {
        if (QWidget *buddy = label->buddy())
            buddy->setFocus(Qt::ShortcutFocusReason);
        return;
    }
    auto *button = qobject_cast<QAbstractButton *>(t.widget);
    if (!button)
        return;
    // As a click with the mouse: the focus moves to the button first (leaving
    // the field runs its check), then the button runs if it still may.
    if (button->focusPolicy() != Qt::NoFocus)
        button->setFocus(Qt::ShortcutFocusReason);
    QPointer<QAbstractButton> guard = button;
    if (guard && guard->isEnabled() && guard->isVisible() && !WindowKit::leaveRefused(guard))
        guard->click();
}
} // namespace

ChildShortcuts::ChildShortcuts(QMdiArea *area) : QObject(area), m_area(area)
{
    qApp->installEventFilter(this);
}

ChildShortcuts::~ChildShortcuts()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

QWidget *ChildShortcuts::activeChild() const
{
    if (!m_area)
        return nullptr;
    QMdiSubWindow *sub = m_area->activeSubWindow();
    if (!sub || !sub->isVisible() || sub->isMinimized())
        return nullptr;
    return sub->widget();
}

bool ChildShortcuts::runMnemonic(QWidget *container, int key)
{
    QList<Target> found;
    const bool shown = findMnemonic(container, key, found);
    if (found.size() == 1) {
        run(found.first());
    } else if (found.size() > 1) {
        // Two controls share the letter: each press moves the focus on to the
        // next of them, as the toolkit does, and runs none.
        QWidget *focus = QApplication::focusWidget();
        int at = -1;
        for (int i = 0; i < found.size(); ++i) {
            QWidget *w = found[i].widget;
            if (auto *l = qobject_cast<QLabel *>(w))
                w = l->buddy();
            if (w == focus)
                at = i;
        }
        const Target &next = found[(at + 1) % found.size()];
        QWidget *w = next.widget;
        if (auto *l = qobject_cast<QLabel *>(w))
            w = l->buddy();
        w->setFocus(Qt::ShortcutFocusReason);
    }
    return shown;
}

bool ChildShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    // A key reaches the focused control first, then its parents: only the
    // first delivery counts.
    auto *receiver = static_cast<QWidget *>(watched);
    QWidget *focus = QApplication::focusWidget();
    if (focus ? receiver != focus : !receiver->isWindow())
        return false;
    if (!m_area || receiver->window() != m_area->window())
        return false;
    const int key = altKey(event);
    if (!key)
        return false;
    QWidget *child = activeChild();
    if (!child)
        return false;
    if (type == QEvent::ShortcutOverride) {
        // Claimed here, the key comes back as a key press instead of reaching
        // the menu bar's shortcut.
        QList<Target> found;
        const bool claims = findMnemonic(child, key, found);
        if (claims)
            event->accept();
        return claims;
    }
    return runMnemonic(child, key);
}

} // namespace ui
