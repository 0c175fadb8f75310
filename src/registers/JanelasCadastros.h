#pragma once

// Registers the windows of the companies, staff and vehicles with the main window.
void registraJanelasCadastros();
