#pragma once

class QLineEdit;
class QWidget;

namespace ui {

// The width a text field needs to show the most it can hold: its whole mask
// ("__.___.___/____-__") or its maximum length in characters, with the frame
// and margins of its style. 0 for a field without a limit.
int fieldWidthFor(const QLineEdit *field);

// Sizes one text field to what it may hold now, as fitFieldWidths does.
void fitFieldWidth(QLineEdit *field);

// Sizes every text field of the window to what it may hold: a masked field or
// a short one gets exactly that width, so that its mask or code shows whole;
// a longer one at most that width (it narrows within its row when the window
// has less room). Fields inside combo and spin boxes are left alone.
void fitFieldWidths(QWidget *window);

} // namespace ui
