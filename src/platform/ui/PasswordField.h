#pragma once

class QLineEdit;

namespace ui {

// A password field: what is typed shows as one "*" per character, whatever
// mark the desktop's style would draw ("●" in most), and is never shown in
// clear.
void makePasswordField(QLineEdit *field);

} // namespace ui
