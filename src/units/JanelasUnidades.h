#pragma once

// Registers with the main window the windows of the units and residents area.
void registraJanelasUnidades();
