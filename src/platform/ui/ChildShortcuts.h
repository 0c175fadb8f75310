#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QWidget;

namespace ui {

// The Alt shortcuts of the active child window of a main window come before
// the main window's menu bar: Alt+letter presses the child's button with that
// mnemonic ("&Cancelar"), turns to its tab or focuses the field of its label.
// The menu bar takes the key only when the child shows no control with it; a
// control the child shows disabled still keeps the key and refuses it with a
// beep, so a second press never opens a menu by surprise and the operator
// knows nothing was done.
// A letter that several titles of the main window's menu bar share (the J of
// "&Janelas" and "A&juda") opens the first of them on the first press,
// whatever order the toolkit keeps its shortcuts in.
// It also gives the child windows the multi-document keys: Ctrl+F4 closes the
// active child, Ctrl+Tab and Ctrl+Shift+Tab move between the children, and an
// Esc that no control of the child took presses its "Sair" or "Fechar".
class ChildShortcuts : public QObject
{
    Q_OBJECT
public:
    // Watches the keys of the window that holds the area; a child of the area.
    explicit ChildShortcuts(QMdiArea *area);
    ~ChildShortcuts() override;

    // Runs the control of `container` with the mnemonic Alt+`key`. Returns
    // whether the container shows a control with it (run or not).
    static bool runMnemonic(QWidget *container, int key);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *activeChild() const;
    bool windowKey(QObject *watched, QEvent *event);
    bool menuKey(QEvent *event, int key);

    QPointer<QMdiArea> m_area;
};

} // namespace ui
