#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QLineEdit;

namespace ui {

// The editor of a grid's cells that checks its text where the text would go
// into the cell or the editor would close: a refused text stays in its open
// editor, with the focus, and the grid's current cell stays where it is,
// whatever the operator does to leave it (any key that moves the cell, a
// click on another cell, a button of the window or its Alt key, once or
// again), until it is mended or Esc drops the edit. Each attempt is refused
// with one message. A click or an Alt key on the window's exit (a control the
// window's kit leaves unchecked) abandons the edit.
// It installs itself as the view's delegate, and its own selection model on
// the view: the current cell moves only through it.
class CheckedEdits : public QStyledItemDelegate
{
public:
    // Whether the editor's text may go into the cell; on false the check has
    // told the operator why.
    using Check = std::function<bool(const QModelIndex &index, const QString &text)>;

    CheckedEdits(QAbstractItemView *view, Check check);

    // Ends the open edit as leaving the cell does: false (the operator told,
    // the editor keeping its text and the focus) when the text is refused. A
    // refusal just shown on the focus leaving for the control that asks is
    // not shown twice. A save or any other action on the grid calls it first.
    bool finish();

    // Whether a grid inside the window holds an open edit whose text is
    // refused, asked as leaving the cell asks (the operator told, the editor
    // keeping its text and the focus): the window is not set aside (minimised)
    // with a refused value hidden in it.
    static bool refusedIn(const QWidget *window);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const final;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // A refused text never reaches the model, whoever commits it.
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

protected:
    // The editor of the cell (a text editor by default).
    virtual QLineEdit *makeEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    class CurrentCell;
    friend class CurrentCell;

    // The open editor, when there is one for its cell.
    QLineEdit *openEditor() const;
    // Whether the open editor's text must stay in it: asks the check, unless
    // this attempt to leave was already refused and told.
    bool holds();
    bool passes(QLineEdit *editor);
    // Ends the edit through the view, unless its text is refused.
    void close(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);
    // A press on the grid outside the open editor's cell would move the
    // current cell and close the editor: refused while its text is.
    bool pressRefused(QEvent *event);
    static void refocus(QLineEdit *editor);

    QAbstractItemView *m_view;
    const QObject *m_viewport = nullptr;
    Check m_check;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_index;
    // The refusal of the attempt under way has been shown.
    mutable bool m_told = false;
    bool m_asking = false;
};

} // namespace ui
