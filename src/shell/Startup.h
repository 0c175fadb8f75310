#pragma once

#include <QString>

// "Quintavela - Versão 1.9.0 - {" + company trimmed + "}"
QString startupTitle(const QString &company);

// The file checks done before the login: the template and the system database
// must be present; a shipped empty system database may take the latter's place
// on a first installation. Returns false when the program must end (the
// operator has been told why).
bool checkDatabaseFiles(const QString &folder);
