#pragma once

// The benchmarks' shared set-up: where the program's Matrix.mdb is, a working
// copy of it, the connection string of a database file, the fastest-run
// statistic and the run of the benchmarks named on the command line.

#include "platform/db/Collation.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <vector>

namespace bench {

// QV_APP_DIR names the program folder holding Matrix.mdb (default: ../app
// beside this executable).
inline QString appDir()
{
    QString d = qEnvironmentVariable("QV_APP_DIR");
    if (d.isEmpty())
        d = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/../app");
    return QDir(d).absolutePath() + u'/';
}

inline QString cs(const QString &file)
{
    const QFileInfo fi(file);
    return db::connectionString(fi.absolutePath() + u'/', fi.fileName(), QString());
}

// A writable copy of `origem` at `destino`; false when it could not be copied.
inline bool copia(const QString &origem, const QString &destino)
{
    const bool copiado = QFile::copy(origem, destino);
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return copiado;
}

// A writable copy of the program's Matrix.mdb; the run stops when it is missing.
inline void copiaMatriz(const QString &destino)
{
    if (!QFile::copy(appDir() + QStringLiteral("Matrix.mdb"), destino))
        qFatal("Matrix.mdb not found in %s", qPrintable(appDir()));
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// A plain SQLite handle on `file` with the program's collation, for the
// baselines written against the engine alone; sqlite3_close ends it.
inline sqlite3 *openPlain(const QString &file)
{
    sqlite3 *h = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(h));
    db::registerCollation(h);
    return h;
}

// The machine is shared: the fastest repetition is the steadiest figure.
inline double fastest(const std::vector<double> &v)
{
    return *std::min_element(v.begin(), v.end());
}

// Runs the benchmarks the command line names, once the application object
// exists; 1 on an argument it does not know.
inline int roda(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
