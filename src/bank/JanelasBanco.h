#pragma once

// Registers with the main window the windows of the bank area.
void registraJanelasBanco();
