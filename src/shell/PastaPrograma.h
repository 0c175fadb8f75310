#pragma once

#include <QString>
#include <QStringList>

// A station runs only program files that no account but their owner and the
// system administrator can change: the program folder, every folder above
// it, and the program's own files in it.

// The running executable, as the system knows it (links resolved).
QString Executavel_Atual();

// The program's own files present in the folder (full paths): both
// executables, the report templates, the database models, the installation
// settings and the toolkit's own settings files (qt.conf, qt6.conf), which
// the executables never read but a build of another kind would.
QStringList Arquivos_Programa(const QString &folder);

// False, with a Portuguese message naming the file or folder and who may
// change it, when another account than the owner and the system
// administrator can change the folder, a folder above it, or one of its
// program files: everyone may write it, a group with another member may, an
// access list lets another account or such a group write it (or cannot be
// read whole), or a program file is a link. A folder above with the sticky
// bit set lets nobody else replace an entry of the owner's or the
// administrator's.
bool Confere_Pasta_Programa(const QString &folder, QString *erro);

// The toolkit loads plugins from the system's own plugin folder alone, never
// from the executable's folder. Called before the application object is made
// (for the plugins loaded while it is made) and again once it exists.
void Plugins_Do_Sistema();
