// The unit list ("RAptos.rpt") of a 10,000-unit condominium, from the query
// to a finished PDF, next to reading the same rows and drawing the same text
// lines (code, owner, spouse; a heading and a page footer per page) straight
// onto a QPdfWriter.
//
//   QT_QPA_PLATFORM=offscreen bench_unit_list_bench --benchmark_repetitions=5
// QV_APP_DIR may name the program folder holding Matrix.mdb and the templates
// (default: ../app beside this executable).

#include "BenchSupport.h"
#include "lists/Listas.h"
#include "platform/db/Database.h"
#include "shell/ModGeral.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace bench;

// The row count inserted by the fixture and reported as the "units" counter. In the direct drawing
// it fills 239 pages: 238 pages of 42 rows and 4 rows on the last.
constexpr int Units = 10000;

class Fixture
{
public:
    Fixture()
    {
        const QString file = m_dir.path() + QStringLiteral("/Con007.mdb");
        copiaMatriz(file);
        m_cs = bench::cs(file);
        db::Connection c(m_cs);
        // All the inserts share this one transaction, which is committed only after the last row.
        db::Transaction t(c);
        const char *const nomes[] = {"Álvaro", "Zulmira", "Ana", "José", "Élson", "Márcia"};
        // The owner's first name cycles through the six names, and the spouse's is offset by
        // three, so the two never match. For example, i = 7 gives code "100007", owner "Zulmira da
        // Silva 7" and spouse nomes[4] "Élson Souza".
        for (int i = 0; i < Units; ++i)
            c.exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, conjugepro) VALUES (?, ?, ?)"),
                   {QStringLiteral("%1").arg(100000 + i),
                    QString::fromUtf8(nomes[i % 6]) + QStringLiteral(" da Silva %1").arg(i),
                    QString::fromUtf8(nomes[(i + 3) % 6]) + QStringLiteral(" Souza")});
        t.commit();
        // These globals are set once, before any timed loop. gNomeCliente is padded to 40
        // characters, and the direct variant draws it as its first heading line.
        gPath = appDir();
        gEmpat = 7;
        gNomeEmpat = QStringLiteral("Residencial Solar");
        gNomeCliente = QStringLiteral("Boa Vista Administradora").leftJustified(40);
    }
    const QString &cs() const { return m_cs; }
    QString pdf() const { return m_dir.path() + QStringLiteral("/out.pdf"); }

private:
    QTemporaryDir m_dir;
    QString m_cs;
};

Fixture &fixture()
{
    // The function-local static is built on the first call. The benchmark calls it before its
    // timed loop, so the data setup is never timed and both benchmarks share one database.
    static Fixture f;
    return f;
}

void BM_UnitListToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Each timed pass opens its own connection, so opening it is part of the measured time.
        db::Connection c(f.cs());
        const auto r =
            listas::Relacao_Unidades(c, listas::Lista::Aptos, listas::Ordem::Proprietario,
                                     QStringLiteral("Relação de Aptos"));
        QString erro;
        // A null report or a failed write marks the run as an error. When the report is null, erro
        // is still empty.
        if (!r || !r->writePdf(f.pdf(), &erro))
            state.SkipWithError(qPrintable(erro));
    }
    state.counters["units"] = Units;
}

void BM_SameLinesStraightToPdf(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        db::Connection c(f.cs());
        // The whole table is read up front, ordered by owner name and then code, so the page count
        // is known before drawing.
        const db::Rows rows = c.query(
            QStringLiteral("SELECT codigo, nome, conjugepro FROM Aptos ORDER BY nome, codigo"));
        QPdfWriter w(f.pdf());
        w.setPageSize(QPageSize(QPageSize::A4));
        w.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
        w.setResolution(300);
        QPainter p(&w);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        // This converts millimetres to device pixels: 300 / 25.4 ≈ 11.81 pixels per mm.
        const double mm = w.resolution() / 25.4;
        // This is the A4 height less the 12 mm top and bottom margins and the fixed amounts,
        // divided by the 5.5 mm line pitch: int(235 / 5.5) = int(42.7) = 42 rows.
        const int perPage = int((297 - 24 - 30 - 8) / 5.5);
        // Ceiling division. (10000 + 41) / 42 = 239 pages.
        const int pages = (int(rows.size()) + perPage - 1) / perPage;
        int line = 0, page = 1;
        const auto heading = [&] {
            p.drawText(QPointF(0, 4 * mm), gNomeCliente);
            p.drawText(QPointF(0, 11 * mm), QStringLiteral("Condomínio: 7 - Residencial Solar"));
            p.drawText(QPointF(60 * mm, 18 * mm), QStringLiteral("Relação de Aptos"));
            p.drawText(QPointF(0, 27 * mm), QStringLiteral("Apto."));
            p.drawText(QPointF(20 * mm, 27 * mm), QStringLiteral("Proprietário"));
            p.drawText(QPointF(100 * mm, 27 * mm), QStringLiteral("Cônjuge"));
        };
        heading();
        for (const db::Row &r : rows) {
            // The footer is drawn before newPage, so each full page carries "Página n de 239". The
            // next page then starts with its heading.
            if (line == perPage) {
                p.drawText(QPointF(150 * mm, 270 * mm),
                           QStringLiteral("Página %1 de %2").arg(page).arg(pages));
                w.newPage();
                ++page;
                line = 0;
                heading();
            }
            // Rows start at 34 mm, below the column titles at 27 mm. Row 41 sits at 34 + 41 × 5.5
            // = 259.5 mm, above the footer at 270 mm.
            const double y = (34 + line * 5.5) * mm;
            p.drawText(QPointF(0, y), r.text(QStringLiteral("codigo")));
            p.drawText(QPointF(20 * mm, y), r.text(QStringLiteral("nome")));
            p.drawText(QPointF(100 * mm, y), r.text(QStringLiteral("conjugepro")));
            ++line;
        }
        // The loop never reaches the footer of the last page, so it is drawn here. It always runs,
        // even when there are no rows.
        p.drawText(QPointF(150 * mm, 270 * mm),
                   QStringLiteral("Página %1 de %2").arg(page).arg(pages));
    }
    state.counters["units"] = Units;
}

// Both benchmarks report in milliseconds and run for at least 2 seconds of iterations each.
BENCHMARK(BM_UnitListToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SameLinesStraightToPdf)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before any benchmark runs, since the fonts and the text
    // drawing need it.
    QApplication app(argc, argv);
    return bench::roda(argc, argv);
}
