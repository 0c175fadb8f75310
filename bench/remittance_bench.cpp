// The remittance run over 10,000 receipts (selection, records, file, Recibos
// updates in one transaction), next to writing the same 10,002 lines with one
// QSaveFile and running the same updates in one plain SQLite transaction; and
// the barcode run over the same receipts next to its updates alone.
//
//   bench_remittance_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// QV_APP_DIR may name the program folder holding Matrix.mdb (default: ../app
// beside this executable).

#include "BenchSupport.h"
#include "bank/BankRuns.h"
#include "bank/Remittance.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "support/Remessa.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <functional>
#include <sqlite3.h>

namespace {

using namespace bench;

constexpr int Receipts = 10000;
constexpr int Units = 200;

const SlipBankParams Bradesco{QStringLiteral("237"), QStringLiteral("1234"),
                              QStringLiteral("1234567"), QString(), QStringLiteral("09_")};

bank::Selecao openNotSent()
{
    billing::ReceiptFilter f;
    f.onlyNotSentToBank = true;
    return bank::selectionOf(f);
}

// The payer's letter and the nine texts both runs keep with a receipt's codes.
struct KeptPayer
{
    QString code;
    std::array<QString, 9> texts;
};

// A condominium of 200 units and 10,000 open receipts never sent, made once;
// every measured run starts from a copy of it.
class Fixture
{
public:
    Fixture()
    {
        m_source = m_dir.path() + QStringLiteral("/Base.mdb");
        copiaMatriz(m_source);
        db::Connection c(cs(m_source));
        db::Transaction t(c);
        for (int i = 0; i < Units; ++i)
            c.exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, tuso, cpfpro, enderecopro, "
                                  "numeropro, bairropro, ceppro, cidadepro, ufpro) VALUES "
                                  "(?, ?, '1', '123.456.789-01', 'Rua São João', '12', "
                                  "'Centro', '01001-000', 'São Paulo', 'SP')"),
                   {QString::number(100001 + i), QStringLiteral("Condômino %1").arg(i)});
        db::Statement insert(
            c, QStringLiteral("INSERT INTO Recibos (codigo, codap, demis, dvencto, situacao, "
                              "vtotal) VALUES (?, ?, '2025-07-01', ?, 'A', ?)"));
        for (int i = 0; i < Receipts; ++i)
            insert.exec({QString::number(i + 1).rightJustified(6, u'0'),
                         QString::number(100001 + i % Units), QDate(2025, 8, 1 + i % 28),
                         QVariant::fromValue(Money::fromCents(35000 + i % 1000))});
        t.commit();

        // What the run writes, for the plain writer to write again.
        QList<RemittanceReceipt> receipts;
        for (const db::Row &r : openNotSent().lista.run(c)) {
            receipts << RemittanceReceipt{
                r.text(QStringLiteral("codigo")), r.text(QStringLiteral("codap")),
                r.date(QStringLiteral("dvencto")), r.money(QStringLiteral("vtotal")),
                registeredPayer(r, false)};
            m_payers << KeptPayer{registeredPayerCode(r, false),
                                  keptPayerTexts(*receipts.back().payer)};
        }
        const auto file = buildRemittance(qvtest::itauParams(), receipts);
        if (!file)
            qFatal("%s", qPrintable(file.error()));
        m_file = *file;
        for (const RemittanceReceipt &r : receipts) {
            const auto codes = slipCodes(Bradesco, SlipReceipt{r.codigo, r.dueDate, r.amount});
            if (!codes)
                qFatal("%s", qPrintable(codes.error()));
            m_slips << RemittanceReceiptCodes{r.codigo, *codes};
        }
    }

    QString freshCopy()
    {
        const QString file = m_dir.path() + QStringLiteral("/Con%1.mdb").arg(++m_copies);
        copia(m_source, file);
        return file;
    }
    QString outputPath() const { return m_dir.path() + QStringLiteral("/SANTR001.TXT"); }
    void discard(const QString &file) { QFile::remove(file); }
    const RemittanceFile &file() const { return m_file; }
    const QList<RemittanceReceiptCodes> &slips() const { return m_slips; }
    // The payer each receipt's codes are kept with, in the receipts' order.
    const QList<KeptPayer> &payers() const { return m_payers; }

private:
    QTemporaryDir m_dir;
    QString m_source;
    int m_copies = 0;
    RemittanceFile m_file;
    QList<RemittanceReceiptCodes> m_slips;
    QList<KeptPayer> m_payers;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Every iteration on a fresh copy of the condominium; opening and cleaning
// up are not timed. `run` says whether the program wrote every receipt.
void onCopies(benchmark::State &state, const std::function<bool(db::Connection &)> &run)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = f.freshCopy();
        auto c = std::make_unique<db::Connection>(cs(file));
        state.ResumeTiming();

        const bool whole = run(*c);

        state.PauseTiming();
        if (!whole)
            state.SkipWithError("the run did not write every receipt");
        c.reset();
        f.discard(file);
        f.discard(f.outputPath());
        state.ResumeTiming();
    }
    state.counters["receipts"] = Receipts;
}

// The same for the plain baselines, on the engine alone.
void onPlainCopies(benchmark::State &state, const std::function<void(sqlite3 *)> &run)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        const QString file = f.freshCopy();
        sqlite3 *h = openPlain(file);
        state.ResumeTiming();

        run(h);

        state.PauseTiming();
        sqlite3_close(h);
        f.discard(file);
        f.discard(f.outputPath());
        state.ResumeTiming();
    }
}

void BM_RemittanceRun(benchmark::State &state)
{
    onCopies(state, [](db::Connection &c) {
        const auto r = bank::runRemittance(c, qvtest::itauParams(), false, openNotSent().recibos,
                                           fixture().outputPath());
        const auto *done = std::get_if<bank::RemittanceRun>(&r);
        return done && done->receipts == Receipts;
    });
}

void bindText(sqlite3_stmt *st, int i, const QString &v)
{
    const QByteArray t = v.toUtf8();
    sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
}

void BM_BarcodeRun(benchmark::State &state)
{
    onCopies(state, [](db::Connection &c) {
        const auto r =
            bank::runBarcodes(c, Bradesco, false, openNotSent().recibos, QDate(2025, 7, 15));
        const auto *done = std::get_if<bank::BarcodeRun>(&r);
        return done && done->receipts == Receipts;
    });
}

// The same updates, one prepared statement in one plain transaction: the 15
// columns both runs write (the codes, the bank, and the payer they name).
void plainUpdates(sqlite3 *h, const QList<RemittanceReceiptCodes> &receipts, const char *bank,
                  benchmark::State &state)
{
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "UPDATE Recibos SET demisbco = ?, barrabco = ?, lindigbco = ?, "
                       "nrbco = ?, codbco = ?, sacadobco = ?, sacadonomebco = ?, "
                       "sacadodocbco = ?, sacadoendbco = ?, sacadonumbco = ?, sacadocompbco = ?, "
                       "sacadobairrobco = ?, sacadocidadebco = ?, sacadoufbco = ?, "
                       "sacadocepbco = ? WHERE codigo = ?",
                       -1, &st, nullptr);
    const QList<KeptPayer> &payers = fixture().payers();
    if (payers.size() != receipts.size())
        state.SkipWithError("the receipts and their payers differ in number");
    for (qsizetype i = 0; i < receipts.size() && i < payers.size(); ++i) {
        const RemittanceReceiptCodes &r = receipts[i];
        bindText(st, 1, QStringLiteral("2025-07-15"));
        bindText(st, 2, r.codes.barcode);
        bindText(st, 3, r.codes.typeableLine);
        bindText(st, 4, r.codes.nossoNumero);
        bindText(st, 5, QString::fromLatin1(bank));
        bindText(st, 6, payers[i].code);
        for (int t = 0; t < 9; ++t)
            bindText(st, 7 + t, payers[i].texts[size_t(t)]);
        bindText(st, 16, r.codigo);
        if (sqlite3_step(st) != SQLITE_DONE)
            state.SkipWithError(sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
}

void BM_PlainUpdates(benchmark::State &state)
{
    onPlainCopies(state, [&state](sqlite3 *h) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        plainUpdates(h, fixture().slips(), "237", state);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    });
    state.counters["receipts"] = double(fixture().slips().size());
}

void BM_PlainFileAndUpdates(benchmark::State &state)
{
    const RemittanceFile &rem = fixture().file();
    onPlainCopies(state, [&state, &rem](sqlite3 *h) {
        sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
        plainUpdates(h, rem.receipts, "341", state);
        QSaveFile out(fixture().outputPath());
        out.open(QIODevice::WriteOnly);
        for (const QString &line : rem.records) {
            out.write(line.toLatin1());
            out.write("\r\n", 2);
        }
        out.commit();
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    });
    state.counters["lines"] = double(rem.records.size());
}

// The machine is shared: the fastest repetition is the steadiest figure.
BENCHMARK(BM_PlainFileAndUpdates)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_RemittanceRun)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_PlainUpdates)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_BarcodeRun)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return bench::roda(argc, argv);
}
