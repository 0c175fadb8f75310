// The automatic issue, next to a plain SQLite bulk insert of the same receipt
// rows in one transaction (one prepared statement, reused), on the same file:
//
// - a new condominium of 10,000 units, without receipts;
// - a condominium kept for ten years, 2,000 units times range(0) with their
//   120 monthly receipts (240,000 receipts at 1, 960,000 at 4): the run must
//   grow with the units it issues, not with the receipts already stored.
//
//   bench_auto_issue_bench --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
// QV_APP_DIR may name the program folder holding Matrix.mdb (default: ../app
// beside this executable).

#include "BenchSupport.h"
#include "billing/EmissaoAutomatica.h"
#include "billing/IssueParameters.h"
#include "billing/ReceiptRules.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

using namespace bench;

// Size of the new condominium (range(0) 0). Its fixture stores no receipts, so the issue runs with
// nothing stored before it.
constexpr int NewUnits = 10000;
// Ten years of monthly issues stored for each range(0) above 0. At n = 1 that is 2,000 units × 120
// = 240,000 receipts.
constexpr int Months = 120;

// A condominium of `units` units of two types, with fees, fixed events and
// the fee filter on, and `months` monthly issues already stored, made once;
// every measured run starts from a copy of it.
class Fixture
{
public:
    // Builds the base file once. Matrix.mdb is copied, then the unit types, events, units and
    // stored issues are written in one transaction. The issue parameters are read and written only
    // after that transaction is committed.
    Fixture(int units, int months) : m_units(units)
    {
        m_source = m_dir.path() + QStringLiteral("/Base.mdb");
        copiaMatriz(m_source);
        db::Connection c(cs(m_source));
        db::Transaction t(c);
        c.execRaw(QStringLiteral(
            "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1), "
            "('2', 'Cobertura', 2);"));
        c.execRaw(QStringLiteral(
            "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
            "('001', 'Taxa Condominial', 'H', 0, 1, 0), ('002', 'Cabina', 'H', 0, 0, 0), "
            "('003', 'Fundo de Reserva', 'H', 0, 0, 0), ('010', 'Água', 'R', 0, 0, 0), "
            "('012', 'Desconto', 'D', 0, 0, 0);"));
        for (int i = 0; i < units; ++i) {
            // Odd indexes are type '2' and carry the higher fees. Unit 1 gets 35000 + 15000 =
            // 50,000 cents and honcb 2,000; unit 0 gets 35,000 and 0. Every tenth unit (i % 10 ==
            // 0) has situ '1', the others 'A'. Names count down from `units`, so name order runs
            // opposite to code order. diavcto cycles through 1 to 31.
            const bool top = i % 2;
            c.exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, tapto, tuso, situ, honor, "
                                  "honcb, honfr, refer, diavcto, tipcob, tipbolbco, nemis, demis, "
                                  "nrecibo) VALUES (?, ?, ?, '1', ?, ?, ?, ?, ?, ?, '1', 'B', '0', "
                                  "'2003-01-01', '000000')"),
                   {QString::number(100001 + i), QStringLiteral("Condômino %1").arg(units - i),
                    top ? QStringLiteral("2") : QStringLiteral("1"),
                    i % 10 == 0 ? QStringLiteral("1") : QStringLiteral("A"),
                    QVariant::fromValue(Money::fromCents(35000 + top * 15000)),
                    QVariant::fromValue(Money::fromCents(top ? 2000 : 0)),
                    QVariant::fromValue(Money::fromCents(3500)), 2.5, QString::number(1 + i % 31)});
        }
        // Runs inside the same transaction, before the commit.
        storeIssues(c, units, months);
        t.commit();
        billing::IssueParameters p = billing::readIssueParameters(c);
        p.fnemis = QStringLiteral("1");
        p.fdemis = QDate(2024, 2, 1);
        p.fmvcto = QStringLiteral("02/2024");
        // storeIssues numbers receipts 1 to units × months. The next issue therefore starts from
        // the number of the last stored receipt. That number is also each unit's nrecibo, and it
        // is 0 for the new condominium.
        p.fnreci = billing::receiptNumber(qint64(units) * months);
        p.fordem = QStringLiteral("A");
        p.fsempr = QStringLiteral("T");
        p.fhonor = true;
        p.fEvTc = QStringLiteral("1");
        p.fCpTc = QStringLiteral("Fev/2024");
        p.fEvCb = QStringLiteral("2");
        p.fEvFr = QStringLiteral("3");
        p.fevnt[0] = QStringLiteral("010");
        p.fvlev[0] = Money::fromCents(2550);
        p.fevnt[1] = QStringLiteral("012");
        p.fvlev[1] = Money::fromCents(-1000);
        p.fvref[0] = Money::fromReais(100);
        billing::writeIssueParameters(c, p);
    }

    int units() const { return m_units; }

    // A fresh copy of the generated condominium.
    QString freshCopy()
    {
        // QFile::copy does not overwrite an existing file, so each copy takes a new name from the
        // counter: Con1.mdb, Con2.mdb, and so on.
        const QString file = m_dir.path() + QStringLiteral("/Con%1.mdb").arg(++m_copies);
        copia(m_source, file);
        return file;
    }

    void discard(const QString &file) { QFile::remove(file); }

    // The receipt rows one issue writes, for the bulk insert to write again.
    const QVector<QVariantList> &receiptRows()
    {
        // Filled on the first call only and kept for every later call and repetition. It runs one
        // issue on a copy of its own, outside any timed loop.
        if (m_rows.isEmpty()) {
            const QString file = freshCopy();
            {
                db::Connection c(cs(file));
                ui::ScriptedResponder yes({ui::Answer::Yes});
                billing::Emissao_Automatica(c);
                // Keeps only the rows of this issue (demis 2024-02-01, the date the fixture sets
                // as fdemis), in codauto order. The bulk insert then writes them back in the order
                // the run wrote them.
                const db::Rows rows =
                    c.query(QStringLiteral("SELECT ") + receiptColumns()
                            + QStringLiteral(" FROM Recibos WHERE demis = '2024-02-01' "
                                             "ORDER BY codauto"));
                for (const db::Row &r : rows) {
                    QVariantList values;
                    for (int i = 0; i < r.size(); ++i)
                        values << r.value(i);
                    m_rows.push_back(values);
                }
            }
            // The connection's scope has already closed, so the file is removed after its handle
            // is gone.
            discard(file);
        }
        return m_rows;
    }

    // Lists 8 header columns, then 10 items × 4, then 5 totals: 53 columns in all.
    // BM_BulkInsertSameRows sizes its placeholders from this same list through the row width.
    static QString receiptColumns()
    {
        QStringList cols = {"codigo",  "codap",  "nemis",     "demis",
                            "dvencto", "Tipcob", "Tipbolbco", "situacao"};
        for (int i = 0; i < 10; ++i)
            cols << QStringLiteral("item%1").arg(i) << QStringLiteral("comp%1").arg(i)
                 << QStringLiteral("refer%1").arg(i) << QStringLiteral("valor%1").arg(i);
        cols << "vtoth"
             << "vtotr"
             << "vtott"
             << "vtotd"
             << "vtotal";
        return cols.join(QStringLiteral(", "));
    }

private:
    // The monthly issues of the years before, numbered from 1, every unit
    // marked as reached by the last of them, as the run leaves them.
    static void storeIssues(db::Connection &c, int units, int months)
    {
        // With no months, the units keep the values they were inserted with (nemis '0', demis
        // 2003-01-01, nrecibo '000000').
        if (months == 0)
            return;
        db::Statement recibo(
            c, QStringLiteral("INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, drecbto, "
                              "Tipcob, Tipbolbco, situacao, item0, comp0, refer0, valor0, item1, "
                              "comp1, refer1, valor1, item2, comp2, refer2, valor2, vtoth, vtotr, "
                              "vtott, vtotd, vtotal) VALUES (?, ?, '1', ?, ?, ?, '1', 'B', ?, "
                              "'001', ?, 0, ?, '003', ?, 0, 35000000, '010', ?, 0, 255000, ?, "
                              "255000, 0, 0, ?)"));
        qint64 n = 0;
        QDate emissao;
        for (int m = 0; m < months; ++m) {
            // The issue dates run from 120 months before 2024-02-01 (2014-02-01 at m = 0) up to
            // 2024-01-01 (m = 119). That last date is the month before the issue measured.
            emissao = QDate(2024, 2, 1).addMonths(m - months);
            const QString comp = emissao.toString(QStringLiteral("MM/yyyy"));
            for (int u = 0; u < units; ++u) {
                // The last ten months stay open ('A', no drecbto). Earlier receipts are marked
                // paid ('B') seven days after issue.
                const bool aberto = m >= months - 10;
                // Amounts are written as cents × 100. An even unit's fee is 3,500,000 and an odd
                // unit's is 5,000,000.
                const qint64 taxa = (35000 + (u % 2) * 15000) * 100;
                // Each receipt falls due nine days after issue. For an even unit, vtoth =
                // 3,500,000 + 350,000 = 3,850,000, and vtotal adds 255,000 to make 4,105,000.
                recibo.exec({billing::receiptNumber(++n), QString::number(100001 + u), emissao,
                             emissao.addDays(9), aberto ? QVariant() : QVariant(emissao.addDays(7)),
                             aberto ? QStringLiteral("A") : QStringLiteral("B"), comp, taxa, comp,
                             comp, taxa + 3500 * 100, taxa + 3500 * 100 + 2550 * 100});
            }
        }
        // After the loop, emissao and n hold the last month and the last receipt number. The
        // UPDATE has no WHERE, so every unit gets both.
        c.exec(QStringLiteral("UPDATE Aptos SET nemis = '1', demis = ?, nrecibo = ?"),
               {emissao, billing::receiptNumber(n)});
    }

    // Holds the base file and every copy. The fixtures live in a static map, so these stay until
    // the program exits.
    QTemporaryDir m_dir;
    int m_units;
    QString m_source;
    int m_copies = 0;
    QVector<QVariantList> m_rows;
};

// range(0) 0: the new condominium; n: the ten-year one of 2,000 × n units.
Fixture &fixture(benchmark::State &state)
{
    // Keyed by range(0). Each size is built once, on first use, and is then shared by both
    // benchmarks of that size. That first use happens before any timed loop.
    static std::map<int, std::unique_ptr<Fixture>> made;
    const int n = int(state.range(0));
    std::unique_ptr<Fixture> &f = made[n];
    if (!f)
        f = n == 0 ? std::make_unique<Fixture>(NewUnits, 0)
                   : std::make_unique<Fixture>(2000 * n, Months);
    return *f;
}

void BM_AutoIssue(benchmark::State &state)
{
    Fixture &f = fixture(state);
    for (auto _ : state) {
        // The copy, the connection and the scripted answer are made outside the time measured, so
        // only Emissao_Automatica is counted.
        state.PauseTiming();
        const QString file = f.freshCopy();
        auto c = std::make_unique<db::Connection>(cs(file));
        ui::ScriptedResponder yes({ui::Answer::Yes});
        state.ResumeTiming();

        const billing::AutoIssueResult r = billing::Emissao_Automatica(*c);

        state.PauseTiming();
        // The run must report one issued receipt per unit of the fixture; otherwise the repetition
        // is marked failed.
        if (r.issued != f.units())
            state.SkipWithError("the run did not issue every unit");
        // The connection is closed before its file is removed.
        c.reset();
        f.discard(file);
        state.ResumeTiming();
    }
    state.counters["units"] = f.units();
}

// Turns a QVariant into an SQLite value. Null stays null, a Double binds as real, Int and LongLong
// bind as int64, and anything else binds as the text of toString(). SQLITE_TRANSIENT makes SQLite
// copy the bytes, because `t` ends with this block. The index `i` counts from 1.
void bind(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
    } else if (v.typeId() == QMetaType::Double) {
        sqlite3_bind_double(st, i, v.toDouble());
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(st, i, v.toLongLong());
    } else {
        const QByteArray t = v.toString().toUtf8();
        sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
}

void BM_BulkInsertSameRows(benchmark::State &state)
{
    Fixture &f = fixture(state);
    // These are the rows one automatic issue wrote, so both benchmarks write the same data.
    const QVector<QVariantList> &rows = f.receiptRows();
    // There is one placeholder per column of the first row: 52 of "?, " and a closing "?)". At
    // least one row is required.
    const QString sql = QStringLiteral("INSERT INTO Recibos (") + Fixture::receiptColumns()
                        + QStringLiteral(") VALUES (")
                        + QStringLiteral("?, ").repeated(int(rows.first().size()) - 1)
                        + QStringLiteral("?)");
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = f.freshCopy();
        sqlite3 *h = openPlain(file);
        state.ResumeTiming();

        // One transaction and one statement, prepared once. Each row rebinds every column, then
        // the statement is reset for the next row.
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                bind(st, i + 1, row.at(i));
            // A failed step marks the repetition failed, but the remaining rows are still written.
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(h));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);

        state.PauseTiming();
        sqlite3_close(h);
        f.discard(file);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows.size());
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before bench::roda starts the benchmarks.
    QCoreApplication app(argc, argv);
    // Each size's plain insert, then its run, one size after the other. The
    // machine is shared: the fastest repetition is the steadiest figure.
    for (const int n : {0, 1, 2, 4})
        for (const auto &[name, fn] : {std::pair{"BM_BulkInsertSameRows", &BM_BulkInsertSameRows},
                                       std::pair{"BM_AutoIssue", &BM_AutoIssue}})
            benchmark::RegisterBenchmark(name, fn)
                ->Arg(n)
                ->Unit(benchmark::kMillisecond)
                ->MinTime(1.0)
                ->ComputeStatistics("min", fastest);
    return bench::roda(argc, argv);
}
