#pragma once

#include <QString>

namespace report {

// The bars of an Interleaved 2 of 5 symbol (the bank-slip barcode) as libzint
// encodes the digits: one character per module, '1' a bar and '0' a space,
// narrow elements one module wide and wide ones three. No check digit is added
// (the bank codes carry their own). Empty when the text is not all digits.
QString interleaved2of5(const QString &digits);

} // namespace report
