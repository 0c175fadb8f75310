#include "platform/ui/CheckedEdits.h"

#include "platform/ui/WindowKit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>
#include <utility>

namespace ui {

CheckedEdits::CheckedEdits(QAbstractItemView *view, Check check)
    : QStyledItemDelegate(view), m_view(view), m_check(std::move(check))
{
    // A click on another cell reaches the grid before it moves the cursor.
    view->viewport()->installEventFilter(this);
    m_viewport = view->viewport();
}

QWidget *CheckedEdits::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QLineEdit *editor = makeEditor(parent, option, index);
    if (editor)
        editor->setProperty(WindowKit::CheckedByItsGrid, true);
    m_editor = editor;
    m_index = index;
    m_toldOnLeaving = false;
    return editor;
}

QLineEdit *CheckedEdits::makeEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    return qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
}

void CheckedEdits::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    if (editor == m_editor)
        m_editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool CheckedEdits::finish()
{
    QLineEdit *editor = m_editor;
    if (!editor)
        return true;
    const bool told = std::exchange(m_toldOnLeaving, false);
    if (told || !passes(editor)) {
        refocus(editor);
        return false;
    }
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool CheckedEdits::eventFilter(QObject *object, QEvent *event)
{
    // (Compared by address: the view may be half destroyed by now.)
    if (object == m_viewport)
        return pressRefused(event);
    auto *editor = qobject_cast<QLineEdit *>(object);
    if (!editor || editor != m_editor)
        return QStyledItemDelegate::eventFilter(object, event);
    // While the refusal is on screen the editor stays as it is.
    if (m_asking && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        return true;
    if (event->type() == QEvent::KeyPress) {
        m_toldOnLeaving = false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        const bool leaves = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return
                            || key == Qt::Key_Enter;
        if (leaves && !passes(editor)) {
            refocus(editor);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        QWidget *now = QApplication::focusWidget();
        const WindowKit *kit = WindowKit::of(editor);
        const QWidget *window = kit ? kit->window() : editor->window();
        // Another window or a box taking the focus ends nothing: the edit
        // goes on when the operator comes back.
        if (!now || (now != window && !window->isAncestorOf(now)))
            return true;
        if (editor->isAncestorOf(now))
            return false;
        // A click on the window's exit abandons the edit.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (kit && kit->leavesUnchecked(now)
            && (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason)) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
        if (!passes(editor)) {
            m_toldOnLeaving = true;
            refocus(editor);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool CheckedEdits::pressRefused(QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    QLineEdit *editor = m_editor;
    if (!editor)
        return false;
    const QModelIndex at = m_view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (at == m_index)
        return false;
    // The focus the press gave the grid has just been refused: told once.
    const bool told = std::exchange(m_toldOnLeaving, false);
    if (!told && passes(editor))
        return false;
    refocus(editor);
    return true;
}

bool CheckedEdits::passes(QLineEdit *editor)
{
    if (!m_check || !m_index.isValid())
        return true;
    const QScopedValueRollback<bool> asking(m_asking, true);
    const QPointer<QLineEdit> alive = editor;
    const bool accepted = m_check(m_index, editor->text());
    return accepted || !alive;
}

void CheckedEdits::refocus(QLineEdit *editor)
{
    // Once the focus change that was refused has run its course.
    QTimer::singleShot(0, editor, [editor] { editor->setFocus(Qt::OtherFocusReason); });
}

} // namespace ui
