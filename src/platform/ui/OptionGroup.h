#pragma once

// An option group is one stop of Tab and Shift+Tab, and that stop is the
// option that is on, whoever turned it on (the operator, or the window
// showing a record or opening with a default): tabbing into the group never
// lands on an option that is off, where Space would switch the choice.
// The arrow keys still move between the options, as in any option group.

#include <QList>

class QRadioButton;

namespace ui {

void tabStopOnChecked(const QList<QRadioButton *> &options);

} // namespace ui
