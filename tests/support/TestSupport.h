#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// The generated program folder of the build (databases, report templates).
QString appDir();
// Test fixtures kept in the source tree (tests/data).
QString dataDir();

// A throw-away program folder. By default it holds Matrix.mdb and a
// Con000.mdb copied from the generated empty system database.
class ProgramFolder
{
public:
    enum Content { Empty, Standard };
    explicit ProgramFolder(Content content = Standard);

    QString path() const; // with trailing separator
    QString file(const QString &name) const { return path() + name; }
    bool copyFromApp(const QString &appFile, const QString &as = {}) const;
    bool exists(const QString &name) const;
    // The system connection string of this folder.
    QString systemConnection() const;
    // Makes Con<code>.mdb as a copy of the template; returns its connection string.
    QString makeCondominium(int code) const;

private:
    QTemporaryDir m_dir;
};

// Leaves the database file and its "-journal" as a run killed in the middle of
// a large commit leaves them: pages of the file already overwritten and the
// journal holding their old contents, rolled back at the next open.
void leaveInterruptedCommit(const QString &file);

// The engine's own verdict on a database file ("ok" when sound).
QString integrityCheck(const QString &file);

} // namespace qvtest
