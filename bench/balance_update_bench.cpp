// The balance update of one month over a year of journal (100,000 entries,
// 500 analytic accounts in 20 groups), next to a plain SQLite aggregate of the
// same month's entries (debits and credits summed per account with GROUP BY).
//
//   bench_balance_update_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// QV_APP_DIR may name the program folder holding Matrix.mdb (default: ../app
// beside this executable).

#include "BenchSupport.h"
#include "accounting/AtualizaSaldos.h"
#include "platform/db/Database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace bench;

constexpr int Entries = 100000;
constexpr int Groups = 20;
constexpr int AccountsPerGroup = 25; // 500 analytic accounts
constexpr int Month = 6;

QString account(int n)
{
    return QStringLiteral("%1.%2")
        .arg(n / AccountsPerGroup + 1, 2, 10, QChar(u'0'))
        .arg(n % AccountsPerGroup + 1, 3, 10, QChar(u'0'));
}

// The chart and a year of journal in Mov26, made once.
class Fixture
{
public:
    Fixture()
    {
        m_file = m_dir.path() + QStringLiteral("/Con001.mdb");
        copiaMatriz(m_file);
        db::Connection c(cs(m_file));
        db::Transaction t(c);
        db::Statement plano(c, QStringLiteral("INSERT INTO Plano (codigo, nome, tipo, classe, "
                                              "sintetico, sf00) VALUES (?, ?, 'D', 'O', ?, ?)"));
        for (int g = 1; g <= Groups; ++g)
            plano.exec({QStringLiteral("%1.").arg(g, 2, 10, QChar(u'0')),
                        QStringLiteral("Grupo %1").arg(g), true, 0});
        const int accounts = Groups * AccountsPerGroup;
        for (int a = 0; a < accounts; ++a)
            plano.exec({account(a), QStringLiteral("Conta %1").arg(a), false, qint64(a) * 10000});
        db::Statement mov(c, QStringLiteral("INSERT INTO Mov26 (datalan, ctadeb, ctacre, nrdoc, "
                                            "histlan, vlrlan) VALUES (?, ?, ?, ?, ?, ?)"));
        quint32 seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) & 0xFFFFFF);
        };
        for (int i = 0; i < Entries; ++i) {
            const QDate day = QDate(2026, 1, 1).addDays(i * 365 / Entries);
            mov.exec({day, account(next() % accounts), account(next() % accounts),
                      QString::number(i % 999999), QStringLiteral("Lançamento"),
                      qint64(next() % 10000000) * 100});
        }
        t.commit();
        // Earlier months as an operator leaves them, so the update of June
        // starts from a real balance.
        for (int m = 1; m < Month; ++m)
            contab::atualizaSaldos(c, 2026, m);
    }

    QString connection() const { return cs(m_file); }

private:
    QTemporaryDir m_dir;
    QString m_file;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_AtualizaSaldos(benchmark::State &state)
{
    db::Connection c(fixture().connection());
    for (auto _ : state)
        contab::atualizaSaldos(c, 2026, Month);
}
BENCHMARK(BM_AtualizaSaldos)->Unit(benchmark::kMillisecond);

void BM_AgregadoSqlite(benchmark::State &state)
{
    db::Connection c(fixture().connection());
    const QDate d1(2026, Month, 1), d2(2026, Month, d1.daysInMonth());
    for (auto _ : state) {
        const db::Rows debitos =
            c.query(QStringLiteral("SELECT ctadeb, sum(vlrlan) FROM Mov26 WHERE datalan "
                                   "BETWEEN ? AND ? GROUP BY ctadeb"),
                    {d1, d2});
        const db::Rows creditos =
            c.query(QStringLiteral("SELECT ctacre, sum(vlrlan) FROM Mov26 WHERE datalan "
                                   "BETWEEN ? AND ? GROUP BY ctacre"),
                    {d1, d2});
        benchmark::DoNotOptimize(debitos.size() + creditos.size());
    }
}
BENCHMARK(BM_AgregadoSqlite)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
