#pragma once

namespace ui {
class NumberEdit;
}

namespace units {

// The apportionment coefficients (of a unit type, of a unit) are shown as
// "###,###,##0.000000": nine whole digits and six decimals, 18 characters.
// A longer number cannot be typed there.
constexpr int TamanhoCoeficiente = 18;

// Gives a coefficient field its length and width (at load and for a new
// record), or shows a stored coefficient in it: whole, the field widened for
// a longer one stored before the limit, which typing then cannot extend.
void preparaCoeficiente(ui::NumberEdit *campo);
void mostraCoeficiente(ui::NumberEdit *campo, double valor);

} // namespace units
