#pragma once

// The hand-over between the issue parameters window and the manual issue
// window: each closes itself and then asks for the other, once the handler
// that closed it is over. The main window serves them; tests replace them.

#include <functional>

namespace billing {

// Shows the manual issue window "Recibos" (or brings it to the front).
extern std::function<void()> abreEmissaoManual;
// Shows the issue parameters window modally.
extern std::function<void()> abreParametros;

// Runs one of them after the current handler has returned.
void depois(const std::function<void()> &passo);

} // namespace billing
