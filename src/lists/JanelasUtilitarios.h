#pragma once

// The maintenance utilities: the version-upgrade migration and the receipt
// renumbering (whose menu entry the main window keeps off).
void registraJanelasUtilitarios();
