#pragma once

// Registers with the main window every window of the program, as the
// executable runs it (the tests of a whole session call the same).
void registraJanelas();
