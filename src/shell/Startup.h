#pragma once

#include <QString>

// "Quintavela - Versão 1.9.0 - {" + company trimmed + "}"
QString startupTitle(const QString &company);

// The file checks done before the login: the template and the system database
// must be present; a shipped empty system database may take the latter's place
// on a first installation. Returns false when the program must end (the
// operator has been told why); `failed`, when given, then says whether the
// start failed (an "Erro Fatal" box) rather than ended on the operator's own
// answer. The template and the shipped database are the program folder's;
// the system database is made and looked for in the data folder.
bool checkDatabaseFiles(const QString &programa, const QString &dados, bool *failed = nullptr);
// The same where the program folder holds the data too.
bool checkDatabaseFiles(const QString &folder);
