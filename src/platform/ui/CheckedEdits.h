#pragma once

#include <QPersistentModelIndex>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QLineEdit;

namespace ui {

// The editor of a grid's cells that checks its text before the text leaves
// it: a refused text stays in its open editor, with the focus, however the
// operator tries to leave it (Enter, Tab, a click on another cell, once or
// again, a click or an Alt key on a button of the window), until it is
// mended or Esc drops the edit. A click or Alt key on the window's exit (a
// control the window's kit leaves unchecked) abandons the edit.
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

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const final;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

protected:
    // The editor of the cell (a text editor by default).
    virtual QLineEdit *makeEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    bool passes(QLineEdit *editor);
    // A press on the grid outside the open editor's cell would move the
    // current cell and close the editor: refused while its text is.
    bool pressRefused(QEvent *event);
    static void refocus(QLineEdit *editor);

    QAbstractItemView *m_view;
    const QObject *m_viewport = nullptr;
    Check m_check;
    mutable QPointer<QLineEdit> m_editor;
    mutable QPersistentModelIndex m_index;
    mutable bool m_toldOnLeaving = false;
    bool m_asking = false;
};

} // namespace ui
