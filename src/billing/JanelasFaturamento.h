#pragma once

// Registers with the main window the windows of the billing area.
void registraJanelasFaturamento();
