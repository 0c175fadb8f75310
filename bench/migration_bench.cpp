// The version upgrade of an installation with three condominiums of 100,000
// receipts each, next to a plain copy of the same rows: each old file's rows
// put into a copy of the new version's empty file with one INSERT ... SELECT
// per table, in one transaction per file, as the engine does it alone.
//
//   bench_migration_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
// QV_APP_DIR may name the program folder holding Matrix.mdb and Razozoz.mdb
// (default: ../app beside this executable).

#include "BenchSupport.h"
#include "lists/Migracao.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace bench;

constexpr int Receipts = 100000;
const int Condominiums[] = {1, 2, 3};

QString readText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("%s not found", qPrintable(file));
    return QString::fromUtf8(f.readAll());
}

void run(const QString &file, const QString &sql)
{
    sqlite3 *h = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &h,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char *error = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK)
        qFatal("%s", error);
    sqlite3_close(h);
}

// An installation of the previous version, made once: its system database
// and three condominiums, each with 100,000 receipts of a few hundred units.
class Installation
{
public:
    Installation()
    {
        const QString scripts = QStringLiteral(QV_MIGRATION_SCRIPTS);
        m_folder = m_dir.path() + u'/';
        QString sistema = readText(scripts + QStringLiteral("sistema-anterior.sql"));
        QStringList clientes;
        for (int c : Condominiums)
            clientes << QStringLiteral("(%1, 'Condomínio %1')").arg(c);
        sistema += QStringLiteral("DELETE FROM Clientes; INSERT INTO Clientes (codigo, nome) "
                                  "VALUES %1;")
                       .arg(clientes.join(QStringLiteral(", ")));
        run(m_folder + QStringLiteral("Con000.mdb"), sistema);
        const QString condominio = readText(scripts + QStringLiteral("condominio-anterior.sql"));
        for (int c : Condominiums) {
            const QString code = QStringLiteral("%1").arg(c, 3, 10, QChar(u'0'));
            QString sql = condominio;
            sql.replace(QStringLiteral("{COD}"), code);
            sql += QStringLiteral(
                       "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                       "WHERE i < %1) INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, "
                       "drecbto, Tipcob, situacao, item0, comp0, refer0, valor0, vtoth, vtotal) "
                       "SELECT printf('%06d', 1000 + i), printf('%06d', 101 + i % 400), "
                       "CAST(1 + (i / 400) % 9 AS TEXT), date('2000-01-05', '+' || (i / 400) || ' "
                       "months'), date('2000-01-10', '+' || (i / 400) || ' months'), CASE WHEN i "
                       "% 7 THEN date('2000-01-09', '+' || (i / 400) || ' months') END, '01', "
                       "CASE WHEN i % 7 THEN 'B' ELSE 'A' END, '001', printf('%02d/%04d', 1 + "
                       "(i / 400) % 12, 2000 + i / 4800), 0, 3500000 + i % 1000, 3500000 + i % "
                       "1000, 3500000 + i % 1000 "
                       "FROM n; COMMIT;")
                       .arg(Receipts);
            run(m_folder + QStringLiteral("Con%1.mdb").arg(code), sql);
        }
        for (const char *f : {"Matrix.mdb", "Razozoz.mdb"})
            if (!copia(appDir() + QString::fromLatin1(f), m_folder + QString::fromLatin1(f)))
                qFatal("%s not found in %s", f, qPrintable(appDir()));
    }

    // A fresh copy of the installation in `folder`.
    void copyTo(const QString &folder) const
    {
        for (const QString &f : QDir(m_folder).entryList(QDir::Files))
            if (!copia(m_folder + f, folder + f))
                qFatal("could not copy %s", qPrintable(f));
    }
    QStringList oldFiles() const
    {
        QStringList files{QStringLiteral("Con000.mdb")};
        for (int c : Condominiums)
            files << QStringLiteral("Con%1.mdb").arg(c, 3, 10, QChar(u'0'));
        return files;
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

const Installation &installation()
{
    static const Installation i;
    return i;
}

// Runs `work` once per iteration on a fresh copy of the installation, the
// copy made outside the timing.
template <typename Work> void onFreshCopies(benchmark::State &state, const Work &work)
{
    const Installation &inst = installation();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString folder = dir.path() + u'/';
        inst.copyTo(folder);
        state.ResumeTiming();
        work(inst, folder);
    }
}

void BM_Ajuste(benchmark::State &state)
{
    onFreshCopies(state, [&state](const Installation &, const QString &folder) {
        migracao::Migracao m(folder);
        if (!m.executa())
            state.SkipWithError(qPrintable(m.erro()));
    });
}
BENCHMARK(BM_Ajuste)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same rows put into copies of the new version's empty files by the
// engine alone: a copy of the empty file, the old one attached, one INSERT ...
// SELECT per table over the columns both have, one commit per file.
void BM_CopiaSimples(benchmark::State &state)
{
    onFreshCopies(state, [&state](const Installation &inst, const QString &folder) {
        for (const QString &old : inst.oldFiles()) {
            const QString copy = folder + QStringLiteral("Novo") + old;
            copia(folder
                      + (old == QLatin1String("Con000.mdb") ? QStringLiteral("Razozoz.mdb")
                                                            : QStringLiteral("Matrix.mdb")),
                  copy);
            sqlite3 *h = openPlain(copy);
            const QByteArray attach =
                QStringLiteral("ATTACH DATABASE '%1' AS velho").arg(folder + old).toUtf8();
            sqlite3_exec(h, attach.constData(), nullptr, nullptr, nullptr);
            sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
            QStringList tables;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(h,
                               "SELECT o.name FROM velho.sqlite_master o JOIN main.sqlite_master "
                               "n ON n.name = o.name COLLATE NOCASE AND n.type = 'table' WHERE "
                               "o.type = 'table' AND o.name NOT LIKE 'sqlite%'",
                               -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW)
                tables << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
            for (const QString &t : tables) {
                QStringList common;
                const QByteArray cols =
                    QStringLiteral("SELECT o.name FROM pragma_table_info('%1', 'velho') o JOIN "
                                   "pragma_table_info('%1', 'main') n ON n.name = o.name "
                                   "COLLATE NOCASE")
                        .arg(t)
                        .toUtf8();
                sqlite3_prepare_v2(h, cols.constData(), -1, &st, nullptr);
                while (sqlite3_step(st) == SQLITE_ROW)
                    common << u'"'
                                  + QString::fromUtf8(
                                      reinterpret_cast<const char *>(sqlite3_column_text(st, 0)))
                                  + u'"';
                sqlite3_finalize(st);
                const QByteArray copyRows =
                    QStringLiteral("DELETE FROM main.\"%1\"; INSERT INTO main.\"%1\" (%2) SELECT "
                                   "%2 FROM velho.\"%1\"")
                        .arg(t, common.join(QStringLiteral(", ")))
                        .toUtf8();
                char *error = nullptr;
                if (sqlite3_exec(h, copyRows.constData(), nullptr, nullptr, &error) != SQLITE_OK)
                    state.SkipWithError(error);
                sqlite3_free(error);
            }
            sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(h);
        }
    });
}
BENCHMARK(BM_CopiaSimples)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return roda(argc, argv);
}
