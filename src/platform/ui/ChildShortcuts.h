#pragma once

#include <QObject>
#include <QPointer>

class QMdiArea;
class QMenuBar;
class QWidget;

namespace ui {

// The Alt shortcuts of the active child window of a main window come before
// the main window's menu bar: Alt+letter presses the child's button with that
// mnemonic ("&Cancelar"), turns to its tab or focuses the field of its label.
// The menu bar takes the key when the child shows no enabled control with it:
// a control shown disabled gives its letter up to a menu title, and refuses it
// with a beep only when no title has it.
// A letter that several titles of the menu bar share ("&Cartas" and
// "&Config") opens the first enabled one of them, and each press again while
// a menu is open the next enabled one, round the bar. A disabled title never
// takes its letter: with no enabled title to open, the key is refused aloud.
// It also gives the child windows the multi-document keys: Ctrl+F4 closes the
// active child, Ctrl+Tab and Ctrl+Shift+Tab move between the children (a
// minimised one they reach comes back as it was, as "Janelas" brings it), and
// an Esc that no control of the child took presses its "Sair" or "Fechar".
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
    QMenuBar *menuBar() const;
    bool windowKey(QObject *watched, QEvent *event);
    bool menuKey(QEvent *event, int key);

    QPointer<QMdiArea> m_area;
};

} // namespace ui
