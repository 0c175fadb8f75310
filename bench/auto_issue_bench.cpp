// The automatic issue of 10,000 units, next to a plain SQLite bulk insert of
// the same receipt rows in one transaction (one prepared statement, reused).
//
//   bench_auto_issue_bench --benchmark_repetitions=7 --benchmark_report_aggregates_only=true
// QV_APP_DIR may name the program folder holding Matrix.mdb (default: ../app
// beside this executable).

#include "BenchSupport.h"
#include "billing/EmissaoAutomatica.h"
#include "billing/IssueParameters.h"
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
#include <sqlite3.h>

namespace {

using namespace bench;

constexpr int Units = 10000;

// A condominium of 10,000 units of two types, with fees, fixed events and the
// fee filter on, made once; every measured run starts from a copy of it.
class Fixture
{
public:
    Fixture()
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
        for (int i = 0; i < Units; ++i) {
            const bool top = i % 2;
            c.exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, tapto, tuso, situ, honor, "
                                  "honcb, honfr, refer, diavcto, tipcob, tipbolbco, nemis, demis, "
                                  "nrecibo) VALUES (?, ?, ?, '1', ?, ?, ?, ?, ?, ?, '1', 'B', '0', "
                                  "'2003-01-01', '000000')"),
                   {QString::number(100001 + i), QStringLiteral("Condômino %1").arg(Units - i),
                    top ? QStringLiteral("2") : QStringLiteral("1"),
                    i % 10 == 0 ? QStringLiteral("1") : QStringLiteral("A"),
                    QVariant::fromValue(Money::fromCents(35000 + top * 15000)),
                    QVariant::fromValue(Money::fromCents(top ? 2000 : 0)),
                    QVariant::fromValue(Money::fromCents(3500)), 2.5, QString::number(1 + i % 31)});
        }
        t.commit();
        billing::IssueParameters p = billing::readIssueParameters(c);
        p.fnemis = QStringLiteral("1");
        p.fdemis = QDate(2024, 2, 1);
        p.fmvcto = QStringLiteral("02/2024");
        p.fnreci = QStringLiteral("000000");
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

    // A fresh copy of the generated condominium.
    QString freshCopy()
    {
        const QString file = m_dir.path() + QStringLiteral("/Con%1.mdb").arg(++m_copies);
        copia(m_source, file);
        return file;
    }

    void discard(const QString &file) { QFile::remove(file); }

    // The receipt rows one issue writes, for the bulk insert to write again.
    const QVector<QVariantList> &receiptRows()
    {
        if (m_rows.isEmpty()) {
            const QString file = freshCopy();
            {
                db::Connection c(cs(file));
                ui::ScriptedResponder yes({ui::Answer::Yes});
                billing::Emissao_Automatica(c);
                const db::Rows rows = c.query(QStringLiteral("SELECT ") + receiptColumns()
                                              + QStringLiteral(" FROM Recibos"));
                for (const db::Row &r : rows) {
                    QVariantList values;
                    for (int i = 0; i < r.size(); ++i)
                        values << r.value(i);
                    m_rows.push_back(values);
                }
            }
            discard(file);
        }
        return m_rows;
    }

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
    QTemporaryDir m_dir;
    QString m_source;
    int m_copies = 0;
    QVector<QVariantList> m_rows;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_AutoIssue(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = f.freshCopy();
        auto c = std::make_unique<db::Connection>(cs(file));
        ui::ScriptedResponder yes({ui::Answer::Yes});
        state.ResumeTiming();

        const billing::AutoIssueResult r = billing::Emissao_Automatica(*c);

        state.PauseTiming();
        if (r.issued != Units)
            state.SkipWithError("the run did not issue every unit");
        c.reset();
        f.discard(file);
        state.ResumeTiming();
    }
    state.counters["units"] = Units;
}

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
    Fixture &f = fixture();
    const QVector<QVariantList> &rows = f.receiptRows();
    const QString sql = QStringLiteral("INSERT INTO Recibos (") + Fixture::receiptColumns()
                        + QStringLiteral(") VALUES (")
                        + QStringLiteral("?, ").repeated(int(rows.first().size()) - 1)
                        + QStringLiteral("?)");
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = f.freshCopy();
        sqlite3 *h = nullptr;
        sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        db::registerCollation(h);
        state.ResumeTiming();

        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
        for (const QVariantList &row : rows) {
            for (int i = 0; i < row.size(); ++i)
                bind(st, i + 1, row.at(i));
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

// The machine is shared: the fastest repetition is the steadiest figure.
BENCHMARK(BM_BulkInsertSameRows)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_AutoIssue)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::roda(argc, argv);
}
