#pragma once

#include <functional>

class QAbstractButton;
class QMdiSubWindow;
class QWidget;

namespace ui {

// Closes a window as its "Sair" button does: inside the main window the
// whole child window goes, frame included; a top-level window just closes.
// The window's own closing rule (closeEvent) still applies.
void closeWindow(QWidget *window);

// Esc in a window whose "Sair" is off while work is under way: a click on
// `exit` while it is on; while it is off (or missing) the refusal any closing
// meets then (`refusal`), the work, the field and what was typed left as
// they were.
void escapeAsExit(QAbstractButton *exit, const std::function<void()> &refusal);

// The control that takes the focus when the window opens (a register's key
// field). Not a focus proxy: a window with a proxy is a tab stop of its own,
// so Tab past its last control would land on the proxy and skip every field
// before it.
void setFirstField(QWidget *window, QWidget *field);

// Gives a window that has just opened the focus where the operator's first
// keystroke belongs: its first field when enabled, else the control it
// focused itself while being built, else the first control in tab order that
// takes the focus. The window itself never keeps it (keys typed into the bare
// form are lost).
void focusFirstField(QWidget *window);

// The frame of a child window grows when what the window shows grows (a
// progress bar shown during a run, a message under a list), so no field or
// button is cut off; it never shrinks by itself and stays inside `room`'s
// size when one is given.
void growWithContent(QMdiSubWindow *sub, QWidget *room = nullptr);

// The frame of a child window never takes the focus itself, so the focus
// stays where the window puts it when the main window is activated again
// (after every message box). Disabling the focused control moves the focus on
// in tab order, and the frame is a stop of that order; a frame once entered by
// a Tab moves the focus one control on at each later activation, past the
// field the window had chosen. A change of the window's size or state
// (maximise, restore, minimise) is no leaving of its field: the keyboard
// leaves the window before the frame hides to change, so no field's leave
// check runs and no grid edit ends. Minimised, it gives the keyboard to the
// child window used last among those still shown (to its field), or to the
// main window when none is; shown again, maximised or restored from
// maximised, it takes the keyboard back on the field it had. A minimise that
// would hide a refused grid value is refused, the window staying as it was.
void keepFocusOffFrame(QMdiSubWindow *sub);

// Brings a child window forward when the operator names it (the "Janelas"
// menu): a minimised one comes back as it was before, maximised or not, and
// becomes the active window.
void bringForward(QMdiSubWindow *sub);

} // namespace ui
