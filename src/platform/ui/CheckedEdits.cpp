#include "platform/ui/CheckedEdits.h"

#include "platform/ui/WindowKit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QTimer>
#include <utility>

namespace ui {

namespace {
// The view's own slot that ends an edit (protected), reached through its type.
struct ViewSlots : QAbstractItemView
{
    static constexpr auto endEdit = &ViewSlots::closeEditor;
};
} // namespace

// Every move of the grid's current cell (a key, a click, the program) asks
// here first: while the open editor's text is refused the cell stays, and
// with it the editor, which the view would close on leaving its cell.
class CheckedEdits::CurrentCell : public QItemSelectionModel
{
public:
    CurrentCell(QAbstractItemModel *model, CheckedEdits *edits, QObject *parent)
        : QItemSelectionModel(model, parent), m_edits(edits)
    {}

    void setCurrentIndex(const QModelIndex &index, SelectionFlags command) override
    {
        if (index != currentIndex() && m_edits && m_edits->holds())
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    void select(const QModelIndex &index, SelectionFlags command) override
    {
        if (!held())
            QItemSelectionModel::select(index, command);
    }
    void select(const QItemSelection &selection, SelectionFlags command) override
    {
        if (!held())
            QItemSelectionModel::select(selection, command);
    }

private:
    // The selection follows the current cell: it stays while the cell does.
    bool held() const { return m_edits && m_edits->m_told && m_edits->openEditor(); }

    QPointer<CheckedEdits> m_edits;
};

CheckedEdits::CheckedEdits(QAbstractItemView *view, Check check)
    : QStyledItemDelegate(view), m_view(view), m_check(std::move(check))
{
    view->setItemDelegate(this);
    // The edit ends through the check: the view's own ending comes after it.
    disconnect(this, &QAbstractItemDelegate::closeEditor, view, nullptr);
    connect(this, &QAbstractItemDelegate::closeEditor, view,
            [this](QWidget *editor, EndEditHint hint) { close(editor, hint); });

    QItemSelectionModel *before = view->selectionModel();
    auto *cell = new CurrentCell(view->model(), this, view);
    if (before) {
        cell->setCurrentIndex(before->currentIndex(), QItemSelectionModel::NoUpdate);
        cell->select(before->selection(), QItemSelectionModel::ClearAndSelect);
    }
    view->setSelectionModel(cell);
    if (before && before->parent() == view)
        before->deleteLater();
    // A table of items tells of its current item through the selection model
    // it was built with: it tells through this one now.
    if (auto *table = qobject_cast<QTableWidget *>(view)) {
        connect(cell, &QItemSelectionModel::selectionChanged, table,
                &QTableWidget::itemSelectionChanged);
        connect(cell, &QItemSelectionModel::currentChanged, table,
                [table](const QModelIndex &now, const QModelIndex &was) {
                    emit table->currentItemChanged(table->item(now.row(), now.column()),
                                                   table->item(was.row(), was.column()));
                    emit table->currentCellChanged(now.row(), now.column(), was.row(),
                                                   was.column());
                });
    }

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
    m_told = false;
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

void CheckedEdits::setModelData(QWidget *editor, QAbstractItemModel *model,
                                const QModelIndex &index) const
{
    if (editor == m_editor && index == m_index && const_cast<CheckedEdits *>(this)->holds())
        return;
    QStyledItemDelegate::setModelData(editor, model, index);
}

QLineEdit *CheckedEdits::openEditor() const
{
    QLineEdit *editor = m_editor;
    return editor && m_index.isValid() && m_view->indexWidget(m_index) == editor ? editor : nullptr;
}

bool CheckedEdits::holds()
{
    QLineEdit *editor = openEditor();
    if (!editor)
        return false;
    if (!m_told && passes(editor))
        return false;
    m_told = true;
    refocus(editor);
    return true;
}

void CheckedEdits::close(QWidget *editor, EndEditHint hint)
{
    // Esc, or the window's exit, drops the edit: nothing of it is kept.
    if (hint != RevertModelCache && editor && editor == m_editor && holds())
        return;
    (m_view->*ViewSlots::endEdit)(editor, hint);
}

bool CheckedEdits::finish()
{
    QLineEdit *editor = openEditor();
    if (!editor)
        return true;
    // The refusal that the focus leaving for the control asking was given
    // answers this call too.
    if (holds()) {
        m_told = false;
        return false;
    }
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

bool CheckedEdits::refusedIn(const QWidget *window)
{
    if (!window)
        return false;
    const auto views = window->findChildren<QAbstractItemView *>();
    for (QAbstractItemView *view : views) {
        auto *edits = dynamic_cast<CheckedEdits *>(view->itemDelegate());
        QLineEdit *editor = edits ? edits->openEditor() : nullptr;
        if (!editor)
            continue;
        // An attempt of its own, whatever the last one was told.
        edits->m_told = false;
        if (edits->holds()) {
            edits->m_told = false;
            return true;
        }
    }
    return false;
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
        // Each key is an attempt of its own: what it ends, the check answers.
        m_told = false;
    } else if (event->type() == QEvent::FocusOut) {
        // Another window or a box taking the focus ends nothing (the window
        // kit keeps such a focus change from every field): here the focus
        // moves inside the window.
        QWidget *now = QApplication::focusWidget();
        const WindowKit *kit = WindowKit::of(editor);
        if (now && editor->isAncestorOf(now))
            return false;
        // A click on the window's exit abandons the edit.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (kit && kit->leavesUnchecked(now)
            && (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason)) {
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
        // The focus leaving the cell is an attempt of its own.
        m_told = false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool CheckedEdits::pressRefused(QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
        return false;
    QLineEdit *editor = openEditor();
    if (!editor)
        return false;
    const QModelIndex at = m_view->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
    if (at == m_index)
        return false;
    // The focus the press gave the grid has just been refused: told once.
    if (!holds())
        return false;
    m_told = false;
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
