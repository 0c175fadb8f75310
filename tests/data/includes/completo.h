#pragma once

// A header of the project may bring a system header to the files that include it.
#include <unistd.h>

class QFile;
int abre(const char *name, QFile &file);
