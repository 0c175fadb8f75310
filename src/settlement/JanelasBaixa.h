#pragma once

// Registers with the main window the windows of the settlement and
// receivables area.
void registraJanelasBaixa();
