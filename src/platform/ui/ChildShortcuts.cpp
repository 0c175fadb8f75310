#include "platform/ui/ChildShortcuts.h"

#include "platform/ui/ChildWindow.h"
#include "platform/ui/RefusedKey.h"
#include "platform/ui/WindowKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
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
        QWidget *buddy = label->buddy();
        if (!buddy)
            return;
        if (WindowKit *kit = buddy->hasFocus() ? WindowKit::of(buddy) : nullptr)
            kit->enterAgain(buddy);
        else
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
    if (shown && found.isEmpty()) {
        // Only disabled controls carry the letter: the key is refused aloud,
        // so the operator does not type on as if it had done something.
        refuseKey(container);
    } else if (found.size() == 1) {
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

// The child's button that closes it ("&Sair", "&Fechar"), shown, enabled or not.
static QAbstractButton *exitButton(QWidget *child)
{
    for (QAbstractButton *b : child->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(child))
            continue;
        const QString caption = QString(b->text()).remove(u'&').trimmed();
        if (caption.compare(QStringLiteral("Sair"), Qt::CaseInsensitive) == 0
            || caption.compare(QStringLiteral("Fechar"), Qt::CaseInsensitive) == 0)
            return b;
    }
    return nullptr;
}

bool ChildShortcuts::windowKey(QObject *watched, QEvent *event)
{
    auto *k = static_cast<QKeyEvent *>(event);
    const auto mods = k->modifiers() & ~Qt::KeypadModifier;
    const bool ctrlF4 = k->key() == Qt::Key_F4 && mods == Qt::ControlModifier;
    const bool ctrlTab = k->key() == Qt::Key_Tab && mods == Qt::ControlModifier;
    const bool ctrlBacktab = (k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Tab)
                             && mods == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool esc = k->key() == Qt::Key_Escape && mods == Qt::NoModifier;
    if (!ctrlF4 && !ctrlTab && !ctrlBacktab && !esc)
        return false;
    QMdiSubWindow *sub = m_area ? m_area->activeSubWindow() : nullptr;
    // The switch goes on with no child active too (the only one shown was
    // just minimised): it is the way back to the others.
    const bool switching = ctrlTab || ctrlBacktab;
    if (switching ? !m_area || m_area->subWindowList().isEmpty() : !sub || !sub->isVisible())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    if (esc) {
        // Only an Esc nothing inside the child took (an open editor cancels
        // its edit, a window with its own rule runs it) reaches the frame.
        const bool unclaimed =
            event->type() == QEvent::KeyPress
            && (receiver == sub || (!QApplication::focusWidget() && receiver == m_area->window()));
        if (!unclaimed)
            return false;
        if (QAbstractButton *b = sub->widget() ? exitButton(sub->widget()) : nullptr) {
            if (b->isEnabled())
                b->click();
            return true;
        }
        return false;
    }
    // The window commands of a multi-document program, before any control
    // of the child or the menu bar reads them.
    QWidget *focus = QApplication::focusWidget();
    if (focus ? receiver != focus : !receiver->isWindow())
        return false;
    if (receiver->window() != m_area->window())
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (ctrlF4) {
        sub->close();
        return true;
    }
    if (ctrlTab)
        m_area->activateNextSubWindow();
    else
        m_area->activatePreviousSubWindow();
    // A minimised window the switch lands on comes back as it was, with the
    // keyboard on its field: left minimised it would hold the keyboard on its
    // frame, where typed keys reach nothing and an Esc closes it unseen.
    if (QMdiSubWindow *now = m_area->activeSubWindow(); now && now->isMinimized())
        bringForward(now);
    return true;
}

bool ChildShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return false;
    if (windowKey(watched, event))
        return true;
    if (!m_area)
        return false;
    const int key = altKey(event);
    // A menu open on the bar takes the keys: its Alt keys go round the bar.
    if (QWidget *popup = QApplication::activePopupWidget()) {
        QMenuBar *bar = menuBar();
        const bool ours = bar && bar->activeAction() && bar->activeAction()->menu() == popup;
        if (!ours || watched != popup)
            return false;
        // The Alt of the next Alt+letter leaves the menu open (the menu
        // would close on it, and the letter would open the first title again).
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Alt) {
            event->accept();
            return true;
        }
        return key && menuKey(event, key);
    }
    if (!key)
        return false;
    // A key reaches the focused control first, then its parents: only the
    // first delivery counts.
    auto *receiver = static_cast<QWidget *>(watched);
    QWidget *focus = QApplication::focusWidget();
    if (focus ? receiver != focus : !receiver->isWindow())
        return false;
    if (receiver->window() != m_area->window())
        return false;
    QWidget *child = activeChild();
    QList<Target> found;
    const bool shown = findMnemonic(child, key, found);
    if (!found.isEmpty()) {
        // Claimed here, the key comes back as a key press instead of
        // reaching the menu bar's shortcut.
        if (type == QEvent::ShortcutOverride)
            event->accept();
        else
            runMnemonic(child, key);
        return true;
    }
    // A control the child shows disabled gives its letter up to a menu.
    if (menuKey(event, key))
        return true;
    if (!shown)
        return false;
    if (type == QEvent::ShortcutOverride)
        event->accept();
    else
        refuseKey(child);
    return true;
}

QMenuBar *ChildShortcuts::menuBar() const
{
    auto *main = m_area ? qobject_cast<QMainWindow *>(m_area->window()) : nullptr;
    return main ? main->menuBar() : nullptr;
}

bool ChildShortcuts::menuKey(QEvent *event, int key)
{
    QMenuBar *bar = menuBar();
    if (!bar)
        return false;
    const QList<QAction *> titles = bar->actions();
    bool carried = false;
    for (QAction *a : titles)
        carried = carried || (a->isVisible() && isMnemonic(a->text(), key));
    if (!carried)
        return false;
    // Claimed before the bar's own shortcut, which stops on a disabled title
    // and keeps to the first of two that share a letter.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    // The next enabled title with the letter after the one open, round the
    // bar; the first one when none is open.
    QAction *open = QApplication::activePopupWidget() ? bar->activeAction() : nullptr;
    const qsizetype from = open ? titles.indexOf(open) + 1 : 0;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        QAction *a = titles[(from + i) % titles.size()];
        if (a->isVisible() && a->isEnabled() && isMnemonic(a->text(), key)) {
            if (a != open)
                bar->setActiveAction(a);
            return true;
        }
    }
    // Only disabled titles carry it: refused aloud, nothing opens.
    refuseKey(bar);
    return true;
}

} // namespace ui
