#pragma once

// Registers with the main window the windows this library provides.
void registraJanelasAdmin();
