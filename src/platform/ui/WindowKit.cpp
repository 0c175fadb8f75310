#include "platform/ui/WindowKit.h"

#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/TabTurns.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace ui {

namespace {
// Reaches QWidget's protected tab-order step without subclassing the window.
struct FocusStep : QWidget
{
    static bool next(QWidget *w)
    {
        auto step = &FocusStep::focusNextPrevChild;
        return (w->*step)(true);
    }
};

// The window a widget belongs to, as the operator sees it: the child window
// inside its frame, or the top-level window (a dialog, a box, a popup).
QWidget *windowHolding(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (p->isWindow() || qobject_cast<QMdiSubWindow *>(p->parentWidget()))
            return p;
    return nullptr;
}

// Every field of every window, whatever its class: the keyboard going out of
// its window (another program, show-desktop, an iconify, another child
// window, a box, the menu bar, a popup, the frame taking it while it changes
// its size or state) is no leaving of the field. The field hears nothing of
// it: nothing is committed, formatted, checked or closed, and the keyboard
// comes back to it as it was. Leaving it for another control of its window
// (Tab, Enter, a click or an Alt key) is told to it as usual; when the
// keyboard comes back to another control of the window than the one it left
// from, the field it left is told then, before that control is entered. A
// window closed meanwhile takes what it held with it. Installed once for the
// whole program, ahead of any window.
class KeyboardKeeper : public QObject
{
public:
    static void install()
    {
        static QPointer<KeyboardKeeper> keeper;
        if (keeper || !qApp)
            return;
        keeper = new KeyboardKeeper(qApp);
        qApp->installEventFilter(keeper);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::FocusOut && type != QEvent::FocusIn) || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        QWidget *window = windowHolding(w);
        if (!window)
            return false;
        if (type == QEvent::FocusOut) {
            QWidget *now = QApplication::focusWidget();
            if (now && now != w && (now == window || window->isAncestorOf(now)))
                return false;
            // Kept until the keyboard is back in the window.
            if (now != w)
                m_left.insert(window, w);
            return true;
        }
        const QPointer<QWidget> left = m_left.take(window);
        m_left.removeIf([](const auto &held) { return !held.value(); });
        if (left && left != w) {
            QFocusEvent out(QEvent::FocusOut, static_cast<QFocusEvent *>(event)->reason());
            QCoreApplication::sendEvent(left, &out);
        }
        return false;
    }

private:
    using QObject::QObject;
    // Per window, the field the keyboard left it from.
    QHash<const QWidget *, QPointer<QWidget>> m_left;
};

void installKeyboardKeeper()
{
    KeyboardKeeper::install();
}
} // namespace

// From the program's start, before any window is made.
Q_COREAPP_STARTUP_FUNCTION(installKeyboardKeeper)

void paintCaption(QWidget *w, const QColor &color)
{
    // The disabled colours stay the style's: a caption or check box of a
    // disabled field still looks disabled.
    QPalette p = w->palette();
    p.setColor(QPalette::Active, w->foregroundRole(), color);
    p.setColor(QPalette::Inactive, w->foregroundRole(), color);
    w->setPalette(p);
}

WindowKit::WindowKit(QWidget *window) : QObject(window), m_window(window)
{
    KeyboardKeeper::install();
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &WindowKit::focusChanged);
}

WindowKit::~WindowKit()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void WindowKit::setAllowedCharacters(QWidget *field, const QString &characters)
{
    m_allowed.insert(field, characters);
    connect(field, &QObject::destroyed, this, [this, field] { m_allowed.remove(field); });
}

void WindowKit::setCaption(QWidget *field, QLabel *caption)
{
    m_captions.insert(field, caption);
    connect(field, &QObject::destroyed, this, [this, field] { m_captions.remove(field); });
}

void WindowKit::setFieldName(QWidget *field, const QString &name)
{
    m_names.insert(field, name);
    connect(field, &QObject::destroyed, this, [this, field] { m_names.remove(field); });
}

void WindowKit::setSelectOnEntry(QWidget *field, bool on)
{
    m_selectOnEntry.insert(field, on);
    connect(field, &QObject::destroyed, this, [this, field] { m_selectOnEntry.remove(field); });
}

void WindowKit::onLeave(QWidget *field, LeaveHook hook, bool checkOnSave)
{
    m_leaveHooks.insert(field, std::move(hook));
    if (checkOnSave)
        m_moveOnlyHooks.remove(field);
    else
        m_moveOnlyHooks.insert(field);
    connect(field, &QObject::destroyed, this, [this, field] {
        m_leaveHooks.remove(field);
        m_moveOnlyHooks.remove(field);
    });
}

void WindowKit::onLeaveFirst(QWidget *field, LeaveHook check)
{
    m_firstChecks.insert(field, std::move(check));
    connect(field, &QObject::destroyed, this, [this, field] { m_firstChecks.remove(field); });
}

QWidget *WindowKit::checkFields()
{
    // Tab order first; a field outside the focus chain comes after.
    QList<QWidget *> fields;
    QWidget *w = m_window->nextInFocusChain();
    for (int guard = 0; w && w != m_window && guard < 100000; ++guard) {
        if ((m_leaveHooks.contains(w) || m_firstChecks.contains(w) || checksItself(w))
            && !fields.contains(w) && inWindow(w))
            fields << w;
        w = w->nextInFocusChain();
    }
    for (const auto *hooks : {&m_firstChecks, &m_leaveHooks})
        for (auto it = hooks->cbegin(); it != hooks->cend(); ++it)
            if (!fields.contains(it.key()))
                fields << it.key();

    QWidget *refused = nullptr;
    {
        const QScopedValueRollback<bool> guard(m_inHook, true);
        const QScopedValueRollback<bool> checking(m_checking, true);
        for (QWidget *field : std::as_const(fields)) {
            if (!field->isEnabled() || field->isHidden())
                continue;
            const bool hookChecks =
                m_leaveHooks.contains(field) && !m_moveOnlyHooks.contains(field);
            if (!hookChecks && !m_firstChecks.contains(field) && !checksItself(field))
                continue;
            if (field == m_refocusing) {
                refused = field;
                break;
            }
            // A date or an amount the field cannot hold is refused even where
            // the window checks nothing on leaving it.
            if (!leaveAccepted(field, hookChecks)) {
                refused = field;
                break;
            }
        }
    }
    if (!refused)
        return nullptr;
    QPointer<QWidget> target = refused;
    {
        // Bringing its page forward and focusing it leaves no field.
        const QScopedValueRollback<bool> guard(m_inHook, true);
        bringForward(refused);
        if (target && target->isEnabled())
            target->setFocus(Qt::OtherFocusReason);
    }
    if (target && target->hasFocus()) {
        m_last = target;
        highlight(target);
    }
    return refused;
}

void WindowKit::setLeavesUnchecked(QWidget *target, bool on)
{
    if (!on) {
        m_unchecked.remove(target);
        return;
    }
    m_unchecked.insert(target);
    connect(target, &QObject::destroyed, this, [this, target] { m_unchecked.remove(target); });
}

bool WindowKit::leaveRefused(const QWidget *control)
{
    for (const QWidget *p = control; p; p = p->parentWidget())
        for (const WindowKit *kit : p->findChildren<WindowKit *>(Qt::FindDirectChildrenOnly))
            if (kit->m_refocusing)
                return true;
    return false;
}

WindowKit *WindowKit::of(const QWidget *control)
{
    for (const QWidget *p = control; p; p = p->parentWidget())
        if (auto *kit = p->findChild<WindowKit *>(QString(), Qt::FindDirectChildrenOnly))
            return kit;
    return nullptr;
}

void WindowKit::focusNext()
{
    QWidget *focus = QApplication::focusWidget();
    if (inWindow(focus) && stepOnward(focus))
        return;
    FocusStep::next(m_window);
}

bool WindowKit::inWindow(const QWidget *w) const
{
    // isAncestorOf stops at window borders, so popups and dialogs are outside.
    return w && (w == m_window || m_window->isAncestorOf(w));
}

template <typename Map> QWidget *WindowKit::registeredOwner(const Map &map, QWidget *w) const
{
    for (QWidget *p = w; p && inWindow(p); p = p->parentWidget()) {
        if (map.contains(p))
            return p;
        if (p == m_window)
            break;
    }
    return nullptr;
}

bool WindowKit::checksItself(const QWidget *field)
{
    if (field->property(CheckedByItsGrid).toBool())
        return false;
    return qobject_cast<const DateEdit *>(field) || qobject_cast<const NumberEdit *>(field);
}

bool WindowKit::typedValueAccepted(QWidget *field)
{
    auto *date = qobject_cast<DateEdit *>(field);
    auto *number = qobject_cast<NumberEdit *>(field);
    const bool acceptable = date ? date->isAcceptable() : !number || number->isAcceptable();
    // A field the operator cannot type into holds nothing of theirs to refuse.
    if (acceptable || !field->isEnabled() || static_cast<QLineEdit *>(field)->isReadOnly())
        return true;
    const QString caption = fieldName(field);
    msgBox(date ? date->refusal(caption) : number->refusal(caption), Buttons::Ok, Icon::Exclamation,
           std::nullopt, QStringLiteral("Atenção..."));
    return false;
}

bool WindowKit::leaveAccepted(QWidget *field, bool runHook)
{
    // The window's first check, then the field's own, then the window's hook.
    if (m_firstChecks.contains(field)) {
        const LeaveHook first = m_firstChecks.value(field);
        if (!first())
            return false;
    }
    if (!typedValueAccepted(field))
        return false;
    if (!runHook || !m_leaveHooks.contains(field))
        return true;
    const LeaveHook hook = m_leaveHooks.value(field);
    return hook();
}

QWidget *WindowKit::checkedField(QWidget *w) const
{
    if (QWidget *field = registeredOwner(m_leaveHooks, w))
        return field;
    if (QWidget *field = registeredOwner(m_firstChecks, w))
        return field;
    return checksItself(w) ? w : nullptr;
}

namespace {
// A modal window of the program over the window: a message box, a dialog run
// from it. The window itself being modal (a dialog) is no box over it.
bool boxShownOver(const QWidget *window)
{
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal != window->window();
}

// A caption as a refusal quotes it: no access key, no closing colon.
QString plainCaption(QString text)
{
    text.remove(u'&');
    text = text.trimmed();
    while (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

// The editor a grid opens over one of its cells (or a part of it).
bool isCellEditor(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        const QWidget *viewport = w->parentWidget();
        const auto *view =
            viewport ? qobject_cast<const QAbstractItemView *>(viewport->parentWidget()) : nullptr;
        if (view && view->viewport() == viewport)
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

bool isEntryField(const QWidget *w)
{
    // The line edit inside a combo box or a spin box is part of that field.
    if (qobject_cast<const QLineEdit *>(w))
        return !qobject_cast<const QComboBox *>(w->parentWidget())
               && !qobject_cast<const QAbstractSpinBox *>(w->parentWidget());
    return qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

// The layout that holds the widget directly, and its place in it.
QLayout *layoutHolding(QLayout *layout, const QWidget *w, int *at)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == w) {
            *at = i;
            return layout;
        }
        if (QLayout *inner = layoutHolding(item->layout(), w, at))
            return inner;
    }
    return nullptr;
}

QLabel *asCaption(QLayoutItem *item, const QWidget *field)
{
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    if (!label || plainCaption(label->text()).isEmpty())
        return nullptr;
    // A label that is another field's buddy captions that field.
    return !label->buddy() || label->buddy() == field ? label : nullptr;
}

// The label a layout puts just before the field: its form row's label, the
// cell to its left in a grid, the item before it in a box.
QLabel *labelBeside(QWidget *field)
{
    if (!field->parentWidget())
        return nullptr;
    int at = -1;
    QLayout *layout = layoutHolding(field->parentWidget()->layout(), field, &at);
    if (!layout)
        return nullptr;
    if (auto *form = qobject_cast<QFormLayout *>(layout))
        return asCaption(form->itemAt(at, QFormLayout::LabelRole), field);
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row, column, rows, columns;
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        return column > 0 ? asCaption(grid->itemAtPosition(row, column - 1), field) : nullptr;
    }
    return at > 0 ? asCaption(layout->itemAt(at - 1), field) : nullptr;
}

// The title of the frame around the field, when it is the frame's only field.
QString frameTitle(const QWidget *field, const QWidget *window)
{
    for (const QWidget *p = field->parentWidget(); p && p != window; p = p->parentWidget()) {
        auto *frame = qobject_cast<const QGroupBox *>(p);
        if (!frame)
            continue;
        const QList<QWidget *> inside = frame->findChildren<QWidget *>();
        const auto fields = std::count_if(inside.cbegin(), inside.cend(), isEntryField);
        return fields == 1 ? plainCaption(frame->title()) : QString();
    }
    return {};
}
} // namespace

QString WindowKit::fieldName(QWidget *field) const
{
    QString name;
    if (const QLabel *label = captionOf(field))
        name = plainCaption(label->text());
    if (name.isEmpty())
        if (QWidget *named = registeredOwner(m_names, field))
            name = plainCaption(m_names.value(named));
    if (name.isEmpty())
        name = field->accessibleName();
    if (name.isEmpty())
        if (const QLabel *label = labelBeside(field))
            name = plainCaption(label->text());
    if (name.isEmpty())
        name = frameTitle(field, m_window);
    if (name.isEmpty())
        name = qobject_cast<DateEdit *>(field) ? QStringLiteral("Data") : QStringLiteral("Valor");
    return name;
}

QLabel *WindowKit::captionOf(QWidget *focused) const
{
    if (QWidget *field = registeredOwner(m_captions, focused))
        return m_captions.value(field);
    const QList<QLabel *> labels = m_window->findChildren<QLabel *>();
    for (QWidget *p = focused; p && inWindow(p); p = p->parentWidget()) {
        for (QLabel *l : labels)
            if (l->buddy() == p)
                return l;
        if (p == m_window)
            break;
    }
    return nullptr;
}

void WindowKit::highlight(QWidget *now)
{
    QLabel *caption = captionOf(now);
    if (m_highlighted && m_highlighted != caption)
        paintCaption(m_highlighted, plainCaptionColor());
    m_highlighted = caption;
    if (caption)
        paintCaption(caption, captionColor());
}

void WindowKit::focusChanged(QWidget *old, QWidget *now)
{
    // Focus going to a message box, a popup or another window is not a move
    // inside this window; coming back to the same field is not one either.
    if (!inWindow(now)) {
        // A box taking the keyboard out of the window gives it back for a
        // correction: see the selection below.
        if (inWindow(old) && boxShownOver(m_window))
            m_boxTookKeyboard = true;
        return;
    }
    QPointer<QWidget> previous = m_last;
    m_last = now;
    const bool afterBox = std::exchange(m_boxTookKeyboard, false);

    if (!m_refocusing && !m_inHook) {
        QWidget *left = previous ? checkedField(previous) : nullptr;
        // A click or an Alt shortcut on cancel or exit abandons the field; a
        // Tab that merely passes over the button still leaves it.
        const bool abandons =
            m_unchecked.contains(now)
            && (m_focusReason == Qt::MouseFocusReason || m_focusReason == Qt::ShortcutFocusReason);
        if (left && left != now && !left->isAncestorOf(now) && !abandons) {
            bool accepted;
            {
                // Focus moves made by the hook itself run no other hook.
                const QScopedValueRollback<bool> guard(m_inHook, true);
                accepted = leaveAccepted(left, true);
            }
            if (!accepted) {
                // Never from inside the focus change itself: the field gets the
                // focus back once this change has run its course.
                m_refocusing = left;
                QPointer<QWidget> field = left;
                QTimer::singleShot(0, this, [this, field] {
                    if (field && field->isEnabled() && field->isVisible()) {
                        field->setFocus(Qt::OtherFocusReason);
                        // A window not active again yet (the box has just
                        // closed) gets the focus back in this field later:
                        // that is no leaving of the control the refused move
                        // had reached.
                        m_last = field;
                    }
                    m_refocusing = nullptr;
                });
                return;
            }
            if (QApplication::focusWidget() != now)
                return; // the hook moved the focus itself
        }
    }

    highlight(now);
    // The keyboard given back to the field the window had, by anything but
    // the operator (the main window brought back from the task bar or another
    // program, the window reached again by Ctrl+Tab or "Janelas", its size or
    // state changed), enters nothing: the text typed so far stays as it was,
    // not selected for the next key to replace. After a box it is entered
    // again, its text selected for the correction; a Tab, a click or an Alt
    // key onto it enters it as always.
    const bool byOperator =
        m_focusReason == Qt::TabFocusReason || m_focusReason == Qt::BacktabFocusReason
        || m_focusReason == Qt::MouseFocusReason || m_focusReason == Qt::ShortcutFocusReason;
    const bool givenBack = previous == now && !afterBox && !byOperator;
    // A grid's cell editor a box took the keyboard from (the box refusing
    // what it holds) is entered again for the correction, as any field.
    if (afterBox && isCellEditor(now))
        selectQueued(now);
    else if (!givenBack)
        selectOnEntry(now);
}

void WindowKit::selectOnEntry(QWidget *now)
{
    QWidget *selecting = registeredOwner(m_selectOnEntry, now);
    if (selecting ? m_selectOnEntry.value(selecting) : m_selectEverywhere)
        selectQueued(now);
}

void WindowKit::selectQueued(QWidget *now)
{
    // Queued, so that the click that gave the focus does not undo it.
    QPointer<QWidget> target = now;
    QTimer::singleShot(0, this, [target] {
        if (target && target->hasFocus())
            selectWholeText(target);
    });
}

void WindowKit::enterAgain(QWidget *field)
{
    if (field && field->hasFocus() && inWindow(field))
        selectOnEntry(field);
}

bool WindowKit::movesWithinItself(const QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (w->property(EnterMovesWithin).toBool())
            return true;
    return false;
}

bool WindowKit::handleKey(QWidget *receiver, QEvent *event)
{
    auto *key = static_cast<QKeyEvent *>(event);
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (m_enterMovesOn && plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && !movesWithinItself(receiver)) {
        auto *button = qobject_cast<QAbstractButton *>(receiver);
        if (button && !qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button)) {
            button->click();
            return true;
        }
        focusNext();
        return true;
    }
    // Alt and Ctrl combinations are commands (shortcuts), not typing.
    const QString text = key->text();
    if (text.isEmpty() || !plain)
        return false;
    if (m_swallowQuote && text.contains(u'"'))
        return true;
    if (QWidget *field = registeredOwner(m_allowed, receiver)) {
        const QString allowed = m_allowed.value(field);
        for (QChar c : text)
            if (c.isPrint() && !allowed.contains(c))
                return true;
    }
    return false;
}

void WindowKit::followField(QWidget *field)
{
    // The caption registered for the field, or the label it is the buddy of.
    QLabel *caption = m_captions.value(field);
    if (!caption) {
        for (QLabel *l : m_window->findChildren<QLabel *>())
            if (l->buddy() == field) {
                caption = l;
                break;
            }
    }
    if (caption && caption != field)
        caption->setEnabled(field->isEnabled());
}

bool WindowKit::eventFilter(QObject *watched, QEvent *event)
{
    // A caption looks as enabled as its field: from the window's showing on,
    // and at every change after it.
    if (event->type() == QEvent::Show && watched == m_window) {
        for (QLabel *l : m_window->findChildren<QLabel *>())
            if (l->buddy() && inWindow(l->buddy()))
                l->setEnabled(l->buddy()->isEnabled());
        for (auto it = m_captions.cbegin(); it != m_captions.cend(); ++it)
            if (it.value() && it.value() != it.key())
                it.value()->setEnabled(it.key()->isEnabled());
    }
    // A box shown while the window holds the keyboard takes it, even where
    // the platform never activates the box.
    if (event->type() == QEvent::Show && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->isModal() && watched != m_window->window()
        && inWindow(QApplication::focusWidget()))
        m_boxTookKeyboard = true;
    if (event->type() == QEvent::Shortcut && qobject_cast<QLabel *>(watched))
        enterAgain(static_cast<QLabel *>(watched)->buddy());
    if (event->type() == QEvent::EnabledChange && watched->isWidgetType()
        && !qobject_cast<QLabel *>(watched) && inWindow(static_cast<QWidget *>(watched)))
        followField(static_cast<QWidget *>(watched));
    // The focus-in comes before the focus change is announced: its reason
    // tells a click or a shortcut from a Tab.
    if (event->type() == QEvent::FocusIn && watched->isWidgetType()
        && inWindow(static_cast<QWidget *>(watched)))
        m_focusReason = static_cast<QFocusEvent *>(event)->reason();
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *receiver = static_cast<QWidget *>(watched);
    // Only the first delivery (to the focused control); a key a control did not
    // take travels on to its parents and must not be handled twice.
    if (receiver != QApplication::focusWidget() || !inWindow(receiver))
        return false;
    return handleKey(receiver, event);
}

void selectWholeText(QWidget *field)
{
    if (!field)
        return;
    if (auto *m = qobject_cast<MaskedEdit *>(field)) {
        m->setSelection(0, int(m->displayText().size()));
    } else if (auto *e = qobject_cast<QLineEdit *>(field)) {
        e->selectAll();
    } else if (auto *s = qobject_cast<QAbstractSpinBox *>(field)) {
        s->selectAll();
    } else if (auto *c = qobject_cast<QComboBox *>(field)) {
        if (c->lineEdit())
            c->lineEdit()->selectAll();
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(field)) {
        p->selectAll();
    } else if (auto *t = qobject_cast<QTextEdit *>(field)) {
        t->selectAll();
    }
}

} // namespace ui
