#pragma once

// Registers the list, label, letter and listing windows with the main window.
void registraJanelasListas();
