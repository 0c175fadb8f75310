#pragma once

class QWidget;

namespace ui {

// Closes a window as its "Sair" button does: inside the main window the
// whole child window goes, frame included; a top-level window just closes.
// The window's own closing rule (closeEvent) still applies.
void closeWindow(QWidget *window);

} // namespace ui
