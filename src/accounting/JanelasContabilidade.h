#pragma once

// Registers with the main window the windows of the accounting area.
void registraJanelasContabilidade();
