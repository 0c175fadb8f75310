#pragma once

#include <functional>

class QWidget;

namespace ui {

class WindowKit;

// Shift+Tab retraces Tab in every window. Tab follows the tab order, but a
// window may turn it elsewhere as a field is left: a register's automatic
// page change, the empty code that ends a grid's items, a blank chooser that
// goes straight to printing. Each such turn is declared here once, and then:
// - Shift+Tab from where the turn lands goes back to the field it came from,
//   that field's page brought forward;
// - a field left by Shift+Tab makes no turn: the focus goes to the control
//   before it;
// - Shift+Tab onto a control on a page that Tab turns to brings its page
//   forward, as Tab did; and Tab (or Enter) onto such a control brings its
//   page forward too, whichever page is in front, so that both laps go
//   through the same controls.
// Where no turn is declared the toolkit's own step backwards is the reverse
// of Tab's.

// A turn the window makes itself (a grid ending its items): Shift+Tab from
// `to` goes back to `from` while `when` holds and `from` is enabled.
void retraceTurn(QWidget *from, QWidget *to, std::function<bool()> when = {});

// A turn made on leaving `from` (whatever moved the focus but Shift+Tab) to
// `to`, its page brought forward, while `when` holds; retraced as above.
// Nothing is checked: a save does not run it again.
void turnOnLeaving(WindowKit *kit, QWidget *from, QWidget *to, std::function<bool()> when = {});

// The step forward of Tab (or Enter, which moves on as Tab does) from the
// focused control onto a control on a page that Tab turns to: its page
// brought forward, as Shift+Tab brings it. False where the toolkit's own step
// goes (the next control shown) or the control moves within itself.
bool stepOnward(QWidget *focus);

// True while the focus moves by Shift+Tab (a field's leave work asks it
// before turning the focus elsewhere).
bool leftBackward();

// Brings forward the pages (of tab controls and stacks) that hold `w`.
void bringForward(QWidget *w);

} // namespace ui
