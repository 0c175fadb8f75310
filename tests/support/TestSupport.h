#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

class QProcess;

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

// Another station: a process of its own (support/Estacao.cpp). A lock the
// engine holds is proven from here, never from a second connection of the
// test's process, whose engine refuses it by its own table even when the
// file's lock is gone.
class Station
{
public:
    Station();
    ~Station();
    // Runs the statement on a fresh connection that does not wait: "ok",
    // "ocupado" (the file is held), "recusado <code>" or "erro <code> <text>".
    QString write(const QString &file, const QString &sql);
    // Whether a lock held elsewhere keeps a write lock on the whole file
    // out, as the system sees it: "preso" or "livre".
    QString lockState(const QString &file);

private:
    QString ask(const QString &line);
    std::unique_ptr<QProcess> m_process;
};

// A station inserting a receipt every few milliseconds into a database (a
// fresh connection each time, never waiting), numbered from `first` up.
class StationWriter
{
public:
    StationWriter(const QString &file, int milliseconds, int first);
    ~StationWriter();
    // Stops it; one line per write it tried: "ok <code>", "ocupado <code>"
    // or "recusado <code> ...".
    QStringList stop();

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace qvtest
