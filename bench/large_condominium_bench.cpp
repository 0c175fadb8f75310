// A large condominium kept for ten years: 2,000 units and 240,000 receipts
// (120 monthly issues, 21,000 still open, four items each). Each window that
// reads receipts runs next to the plain SQLite query of the same rows:
//
// - the financial search over all receipts ("Todos"): the count and the
//   receipt picker's list, next to the plain JOIN of the same rows;
// - the receipt picker over the open receipts, next to its plain query;
// - the financial report fill with the event totals, next to the plain reads
//   of the same items and rows;
// - the annual receipt list of the last year (every receipt), next to its
//   plain query;
// - a search in the picker's list: sorting by a column, then the same search
//   again (the list is already in that order);
// - the financial report's layout and PDF at a quarter, half and all of the
//   receipts (they grow linearly; the PDF is written page by page);
// - the report window showing it (its pages packed, one drawn) and its print
//   on a printer (laid out and drawn a page at a time), each next to the
//   same done with the whole laid-out document, with the peak memory of each;
// - "Pesquisas Financeiras" → "Todos" → "Imprimir" with the event totals:
//   filled and shown until its first page is on the screen (next to the
//   plain reads of the fill), and until every page is laid out behind it;
// - its PDF from the report window ("Salvar como PDF" and "Imprimir" into a
//   file), from the same packed pages with no window, and straight from the
//   report, next to the same texts and lines drawn with QPdfWriter and
//   QPainter alone.
//
//   QT_QPA_PLATFORM=offscreen bench_large_condominium_bench --benchmark_repetitions=3
// QV_APP_DIR may name the program folder holding Matrix.mdb and the templates
// (default: ../app beside this executable); QV_BENCH_SCALE multiplies the
// units (2 and 4: 480,000 and 960,000 receipts). The counters give rows, the heap
// a loaded list keeps (heapMB), the bytes of the rows' own values (rowsMB)
// and the peak resident size during the run (peakMB).

#include "BenchSupport.h"
#include "billing/ReceiptFilter.h"
#include "billing/ReceiptPicker.h"
#include "billing/ReceiptRules.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Collation.h"
#include "platform/db/Database.h"
#include "platform/report/Painter.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "settlement/PesquisaFinanceira.h"
#include "settlement/Recebiveis.h"
#include "shell/ModGeral.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <optional>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

using namespace bench;

int scale()
{
    return std::max(1, qEnvironmentVariableIntValue("QV_BENCH_SCALE"));
}

const int Units = 2000 * scale();
constexpr int Months = 120;
const int Receipts = Units * Months;

double heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return double(m.uordblks + m.hblkhd);
}

// The peak resident size is measured from here on (what earlier runs freed
// handed back first).
void resetPeak()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// The times the program's threads have gone to sleep and were woken so far
// (voluntary context switches): what a window adds to a PDF in thread
// wake-ups shows here.
double wakeups()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_nvcsw);
}

// A size of /proc/self/status ("VmRSS:", "VmHWM:"), in MB.
double statusMB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').first().toDouble()
                   / 1024.0;
    return 0;
}

// The resident size now.
double residentMB()
{
    return statusMB("VmRSS:");
}

double peakMB()
{
    return statusMB("VmHWM:");
}

class Fixture
{
public:
    Fixture()
    {
        m_file = m_dir.path() + QStringLiteral("/Con007.mdb");
        copiaMatriz(m_file);
        m_cs = bench::cs(m_file);
        db::Connection c(m_cs);
        db::Transaction t(c);
        c.execRaw(QStringLiteral(
            "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
            "('001', 'Taxa Condominial', 'H', 0, 1, 0), ('003', 'Fundo de Reserva', 'H', 0, 0, 0), "
            "('010', 'Água', 'R', 0, 0, 0), ('012', 'Desconto', 'D', 0, 0, 0);"));
        const char *const nomes[] = {"Álvaro", "Zulmira", "Ana", "José", "Élson", "Márcia"};
        db::Statement apto(c, QStringLiteral("INSERT INTO Aptos (codigo, nome) VALUES (?, ?)"));
        for (int u = 0; u < Units; ++u)
            apto.exec({QString::number(100001 + u),
                       QString::fromUtf8(nomes[u % 6]) + QStringLiteral(" da Silva %1").arg(u)});
        db::Statement recibo(
            c, QStringLiteral("INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, drecbto, "
                              "Tipcob, situacao, nrbco, item0, valor0, item1, valor1, item2, "
                              "valor2, item3, valor3, vtotal) VALUES (?, ?, '1', ?, ?, ?, ?, ?, ?, "
                              "'001', ?, '003', ?, '010', ?, '012', ?, ?)"));
        int n = 0;
        for (int m = 0; m < Months; ++m) {
            const QDate emissao(2015 + m / 12, 1 + m % 12, 1);
            for (int u = 0; u < Units; ++u) {
                ++n;
                // The last ten issues and half of the one before are open.
                const bool aberto = m >= Months - 10 || (m == Months - 11 && u % 2 == 0);
                const qint64 taxa = (35000 + (u % 3) * 5000) * 100;
                const qint64 fundo = 3500 * 100;
                const qint64 agua = (2000 + (u * 7 + m) % 3000) * 100;
                const qint64 desconto = u % 5 == 0 ? -1000 * 100 : 0;
                recibo.exec({billing::zeroPadded(n, 6), QString::number(100001 + u), emissao,
                             emissao.addDays(9), aberto ? QVariant() : QVariant(emissao.addDays(7)),
                             u % 4 ? QStringLiteral("1") : QStringLiteral("2"),
                             aberto ? QStringLiteral("A") : QStringLiteral("B"),
                             QStringLiteral("%1").arg(n, 11, 10, QChar(u'0')), taxa, fundo, agua,
                             desconto, taxa + fundo + agua + desconto});
            }
        }
        t.commit();
        gPath = appDir();
        gConexao = m_cs;
        gEmpat = 7;
        gNomeEmpat = QStringLiteral("Residencial Solar");
        gNomeCliente = QStringLiteral("Boa Vista Administradora").leftJustified(40);
    }
    const QString &cs() const { return m_cs; }
    QString file() const { return m_file; }
    QString pdf() const { return m_dir.path() + QStringLiteral("/out.pdf"); }

private:
    QTemporaryDir m_dir;
    QString m_file;
    QString m_cs;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

billing::ReceiptFilter todos()
{
    billing::ReceiptFilter f;
    f.state = billing::ReceiptState::Todos;
    f.padReceiptNumbers = true;
    return f;
}

// ---- the plain queries ----------------------------------------------------------

// Steps through the statement reading every column as the engine holds it;
// returns the bytes of the values read (the rows' own size).
double readAll(sqlite3 *h, const QString &sql, const QStringList &params, benchmark::State &state)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        state.SkipWithError(sqlite3_errmsg(h));
        return 0;
    }
    for (int i = 0; i < params.size(); ++i) {
        const QByteArray t = params[i].toUtf8();
        sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    }
    double bytes = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_INTEGER) {
                benchmark::DoNotOptimize(sqlite3_column_int64(st, i));
                bytes += 8;
            } else {
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
                bytes += sqlite3_column_bytes(st, i);
            }
        }
    sqlite3_finalize(st);
    return bytes;
}

// ---- financial search, "Todos" ------------------------------------------------

void loadPicker(benchmark::State &state, const billing::ReceiptFilter &f, bool count)
{
    Fixture &fx = fixture();
    resetPeak();
    double heap = 0;
    int rows = 0;
    for (auto _ : state) {
        const double before = heapBytes();
        if (count) {
            db::Connection c(fx.cs());
            const billing::ReceiptSelection conta = f.countStatement();
            benchmark::DoNotOptimize(c.scalar(conta.where, conta.params));
        }
        const billing::ReceiptSelection s = billing::pickerList(f);
        auto d = std::make_unique<frmPesqRec>(db::Query{s.where, s.params});
        if (!d->carrega())
            state.SkipWithError("the list did not load");
        state.PauseTiming();
        heap = heapBytes() - before;
        rows = d->tdbPesq->rowCount();
        d.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["heapMB"] = heap / 1e6;
    state.counters["peakMB"] = peakMB();
}

void plainPicker(benchmark::State &state, const QString &where, const QStringList &params)
{
    Fixture &fx = fixture();
    resetPeak();
    double bytes = 0;
    for (auto _ : state) {
        sqlite3 *h = openPlain(fx.file());
        bytes = readAll(h,
                        QStringLiteral("SELECT r.codigo, r.demis, r.dvencto, r.drecbto, r.codap, "
                                       "r.Tipcob, r.nrbco, a.nome, r.vtotal FROM Recibos r LEFT "
                                       "JOIN Aptos a ON a.codigo = r.codap")
                            + where + QStringLiteral(" ORDER BY r.codigo"),
                        params, state);
        sqlite3_close(h);
    }
    state.counters["rowsMB"] = bytes / 1e6;
    state.counters["peakMB"] = peakMB();
}

void BM_FinancialSearchAll(benchmark::State &state)
{
    loadPicker(state, todos(), true);
}

void BM_FinancialSearchAll_PlainJoin(benchmark::State &state)
{
    plainPicker(state, QString(), {});
}

// ---- receipt picker over the open receipts ---------------------------------------

void BM_ReceiptPickerOpen(benchmark::State &state)
{
    loadPicker(state, billing::ReceiptFilter::openReceipts(), false);
}

void BM_ReceiptPickerOpen_Plain(benchmark::State &state)
{
    plainPicker(state, QStringLiteral(" WHERE r.situacao = ?"), {QStringLiteral("A")});
}

// ---- a search in the picker's list -------------------------------------------------

// range(0): 0 the first search by the owner (sorts the list), 1 the same
// search again (the list is already in that order).
void BM_PickerSearchByOwner(benchmark::State &state)
{
    fixture();
    const billing::ReceiptSelection s = billing::pickerList(todos());
    frmPesqRec d(db::Query{s.where, s.params});
    if (!d.carrega())
        state.SkipWithError("the list did not load");
    d.cmbColuna->setCurrentIndex(frmPesqRec::Proprietario);
    d.txtPesq->setText(QStringLiteral("Zulmira da Silva 1999"));
    for (auto _ : state) {
        state.PauseTiming();
        d.tdbPesq->sortBy(frmPesqRec::Recibo, Qt::AscendingOrder);
        if (state.range(0) == 1)
            d.pesquisa();
        state.ResumeTiming();
        d.pesquisa();
    }
    state.counters["rows"] = d.tdbPesq->rowCount();
}

// ---- financial report fill with the event totals ----------------------------------

void BM_FinancialReportFill(benchmark::State &state)
{
    Fixture &fx = fixture();
    resetPeak();
    settlement::OpcoesFinanceiro o;
    o.ordem = QStringLiteral("Nr.Recibo");
    o.total = true;
    int rows = 0;
    for (auto _ : state) {
        db::Connection c(fx.cs());
        const auto r = settlement::relatorioFinanceiro(c, todos(), o);
        if (!r)
            state.SkipWithError("no report");
        else
            rows = r->isEmpty() ? 0 : Receipts;
    }
    state.counters["rows"] = rows;
    state.counters["peakMB"] = peakMB();
}

void BM_FinancialReportFill_Plain(benchmark::State &state)
{
    Fixture &fx = fixture();
    resetPeak();
    QStringList colunas;
    for (int i = 0; i < 10; ++i)
        colunas << QStringLiteral("item%1, valor%1").arg(i);
    for (auto _ : state) {
        sqlite3 *h = openPlain(fx.file());
        sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(h, "DELETE FROM Eventtot", nullptr, nullptr, nullptr);
        readAll(h,
                QStringLiteral("SELECT ") + colunas.join(u", ") + QStringLiteral(" FROM Recibos"),
                {}, state);
        readAll(h,
                QStringLiteral("SELECT r.codigo, r.demis, r.nrbco, r.dvencto, r.drecbto, r.vtotal, "
                               "r.Tipcob, r.codap, a.nome FROM Recibos r INNER JOIN Aptos a ON "
                               "r.codap = a.codigo ORDER BY r.codigo"),
                {}, state);
        readAll(h, QStringLiteral("SELECT codigo, nome, tipo, valortot FROM Eventtot"), {}, state);
        sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(h);
    }
    state.counters["peakMB"] = peakMB();
}

// ---- annual receipt list --------------------------------------------------------

// The last year of the receipts, every one of them, in receipt order.
constexpr int LastYear = 2024;

void BM_AnnualList(benchmark::State &state)
{
    Fixture &fx = fixture();
    resetPeak();
    state.counters["baseMB"] = residentMB();
    double heap = 0;
    int rows = 0;
    for (auto _ : state) {
        const double before = heapBytes();
        std::optional<report::Report> r;
        {
            db::Connection c(fx.cs());
            r = settlement::relacaoAnual(c, LastYear, billing::ReceiptState::Todos,
                                         settlement::OrdemAnual::Recibo,
                                         QStringLiteral("Relação de Recibos Anual"));
        }
        if (!r)
            state.SkipWithError("no report");
        state.PauseTiming();
        // What the report keeps of its rows, the connection closed.
        heap = heapBytes() - before;
        rows = r ? r->table().rowCount() : 0;
        r.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
    state.counters["heapMB"] = heap / 1e6;
    state.counters["peakMB"] = peakMB();
}

void BM_AnnualList_Plain(benchmark::State &state)
{
    Fixture &fx = fixture();
    resetPeak();
    state.counters["baseMB"] = residentMB();
    double bytes = 0;
    for (auto _ : state) {
        sqlite3 *h = openPlain(fx.file());
        bytes = readAll(
            h,
            QStringLiteral("SELECT Recibos.codigo, Recibos.demis, Recibos.dvencto, "
                           "Recibos.drecbto, Recibos.vtotal, Recibos.Tipcob, Recibos.codap, "
                           "Aptos.nome FROM Recibos INNER JOIN Aptos ON Recibos.codap = "
                           "Aptos.codigo WHERE Recibos.demis >= ? AND Recibos.demis <= ? ORDER "
                           "BY Recibos.codigo"),
            {QStringLiteral("%1-01-01").arg(LastYear), QStringLiteral("%1-12-31").arg(LastYear)},
            state);
        sqlite3_close(h);
    }
    state.counters["rowsMB"] = bytes / 1e6;
    state.counters["peakMB"] = peakMB();
}

// ---- layout and PDF of the financial report, growing ---------------------------------

billing::ReceiptFilter primeiros(int n)
{
    billing::ReceiptFilter f = todos();
    f.ranges << billing::FilterRange::text(billing::FilterField::NrRecibo, QStringLiteral("1"),
                                           billing::zeroPadded(n, 6));
    return f;
}

// range(0): the receipts listed.
void BM_FinancialReportLayout(benchmark::State &state)
{
    Fixture &fx = fixture();
    settlement::OpcoesFinanceiro o;
    o.ordem = QStringLiteral("Nr.Recibo");
    db::Connection c(fx.cs());
    const auto r = settlement::relatorioFinanceiro(c, primeiros(int(state.range(0))), o);
    int pages = 0;
    for (auto _ : state) {
        const auto doc = r->layout();
        pages = doc ? int(doc->pages.size()) : 0;
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = double(state.range(0));
    state.counters["usPerRow"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                       | benchmark::Counter::kInvert);
}

// One output of the financial report of the first range(0) receipts, run
// once per iteration; the peak memory is measured from the report filled on.
// `out` gives the pages it showed (0: not counted).
void outputRun(benchmark::State &state,
               const std::function<int(const report::Report &, benchmark::State &)> &out)
{
    Fixture &fx = fixture();
    settlement::OpcoesFinanceiro o;
    o.ordem = QStringLiteral("Nr.Recibo");
    db::Connection c(fx.cs());
    const auto r = settlement::relatorioFinanceiro(c, primeiros(int(state.range(0))), o);
    resetPeak();
    // What the program held before the output: the report's rows among it.
    state.counters["baseMB"] = residentMB();
    int pages = 0;
    for (auto _ : state)
        pages = out(*r, state);
    state.counters["rows"] = double(state.range(0));
    if (pages > 0)
        state.counters["pages"] = pages;
    state.counters["peakMB"] = peakMB();
    state.counters["usPerRow"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate
                                                       | benchmark::Counter::kInvert);
}

void BM_FinancialReportPdf(benchmark::State &state)
{
    outputRun(state, [](const report::Report &r, benchmark::State &st) {
        QString erro;
        if (!r.writePdf(fixture().pdf(), &erro))
            st.SkipWithError(qPrintable(erro));
        return 0;
    });
    state.counters["pdfMB"] = QFileInfo(fixture().pdf()).size() / 1e6;
}

// A printer that writes a PDF file stands in for a real one.
void pdfPrinter(QPrinter &printer)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fixture().pdf());
}

// The report window showing the financial report, until its first page is
// on the screen.
void BM_FinancialReportPreview(benchmark::State &state)
{
    outputRun(state, [](const report::Report &r, benchmark::State &st) {
        QPointer<frmRelatorio> w = frmRelatorio::novaJanela();
        if (r.preview(QStringLiteral("Pesquisas Financeiras"), w) != report::Outcome::Done)
            st.SkipWithError("no preview");
        QApplication::processEvents();
        st.PauseTiming();
        const int pages = w->preview()->pageCount();
        st.counters["packedMB"] = double(w->pages().bytes()) / 1e6;
        w->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        st.ResumeTiming();
        return pages;
    });
}

// The same report shown as it was before the window kept its pages packed:
// the whole laid-out document, every page of it recorded by Qt's print
// preview.
void BM_FinancialReportPreview_WholeDocument(benchmark::State &state)
{
    outputRun(state, [](const report::Report &r, benchmark::State &) {
        const auto doc = r.layout();
        QPrinter printer(QPrinter::HighResolution);
        report::preparePrinter(printer, *doc);
        QPrintPreviewWidget preview(&printer);
        QObject::connect(&preview, &QPrintPreviewWidget::paintRequested,
                         [&](QPrinter *p) { report::paintDocument(*doc, *p); });
        preview.resize(1200, 900);
        preview.show();
        preview.updatePreview();
        QApplication::processEvents();
        return preview.pageCount();
    });
}

// Printing the financial report on a printer: laid out and drawn a page at
// a time.
void BM_FinancialReportPrint(benchmark::State &state)
{
    outputRun(state, [](const report::Report &r, benchmark::State &st) {
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer);
        QString erro;
        if (!r.print(printer, &erro))
            st.SkipWithError(qPrintable(erro));
        return 0;
    });
}

// The same print as before it was streamed: the whole document laid out,
// then drawn.
void BM_FinancialReportPrint_WholeDocument(benchmark::State &state)
{
    outputRun(state, [](const report::Report &r, benchmark::State &st) {
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer);
        const auto doc = r.layout();
        report::preparePrinter(printer, *doc);
        if (!report::printDocument(*doc, printer))
            st.SkipWithError("not printed");
        return 0;
    });
}

// ---- "Imprimir" of the financial search with the event totals -----------------------

settlement::OpcoesFinanceiro comTotais()
{
    settlement::OpcoesFinanceiro o;
    o.ordem = QStringLiteral("Nr.Recibo");
    o.total = true;
    return o;
}

// Closes a report window, stopping whatever it still lays out.
void closeWindow(QPointer<frmRelatorio> &w)
{
    if (w)
        w->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Imprimir" of the financial search, range(0) receipts: the fill from the
// database, then the report window until `until` is met on it (the time
// counted); `until` gives the pages it saw. The window and the report are let
// go outside the time counted.
void showRun(benchmark::State &state, const std::function<int(frmRelatorio &)> &until,
             const char *counter)
{
    Fixture &fx = fixture();
    resetPeak();
    int pages = 0;
    for (auto _ : state) {
        auto c = std::make_optional<db::Connection>(fx.cs());
        auto r = settlement::relatorioFinanceiro(*c, primeiros(int(state.range(0))), comTotais());
        QPointer<frmRelatorio> w = frmRelatorio::novaJanela();
        if (!r || r->preview(QStringLiteral("Pesquisas Financeiras"), w) != report::Outcome::Done)
            state.SkipWithError("no preview");
        pages = until(*w);
        state.PauseTiming();
        closeWindow(w);
        r.reset();
        c.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(state.range(0));
    state.counters[counter] = pages;
    state.counters["peakMB"] = peakMB();
}

// From the click to the first page drawn on the screen: the report window
// shows it as soon as it is laid out.
void BM_FinancialReportFirstPage(benchmark::State &state)
{
    showRun(
        state,
        [](frmRelatorio &w) {
            w.preview()->viewport()->repaint();
            return w.preview()->pageCount();
        },
        "pagesAtFirst");
}

// The same until every page is laid out (the count in the toolbar).
void BM_FinancialReportAllPages(benchmark::State &state)
{
    showRun(
        state, [](frmRelatorio &w) { return w.pages().size(); }, "pages");
}

// The report window showing the financial report with the event totals of
// range(0) receipts, its pages laid out; then `out` once per iteration (the
// time counted), false when it wrote no PDF.
void windowRun(benchmark::State &state, const std::function<bool(frmRelatorio &)> &out)
{
    Fixture &fx = fixture();
    db::Connection c(fx.cs());
    const auto r = settlement::relatorioFinanceiro(c, primeiros(int(state.range(0))), comTotais());
    QPointer<frmRelatorio> w = frmRelatorio::novaJanela();
    if (!r || r->preview(QStringLiteral("Pesquisas Financeiras"), w) != report::Outcome::Done)
        state.SkipWithError("no preview");
    const int pages = w->pages().size();
    resetPeak();
    const double woken = wakeups();
    for (auto _ : state)
        if (!out(*w))
            state.SkipWithError(qPrintable(w->desfecho()));
    state.counters["wakeups"] = wakeups() - woken;
    closeWindow(w);
    state.counters["rows"] = double(state.range(0));
    state.counters["pages"] = pages;
    state.counters["pdfMB"] = QFileInfo(fixture().pdf()).size() / 1e6;
    state.counters["peakMB"] = peakMB();
}

// "Salvar como PDF" in the report window.
void BM_FinancialReportWindowPdf(benchmark::State &state)
{
    windowRun(state, [](frmRelatorio &w) { return w.salvarPdf(fixture().pdf()); });
}

// "Imprimir" in the report window into a PDF file: the print dialog answered
// with the file, every page.
void BM_FinancialReportWindowPrint(benchmark::State &state)
{
    windowRun(state, [](frmRelatorio &w) {
        ui::ModalScript script({[](QDialog *d) {
            auto *dlg = qobject_cast<QPrintDialog *>(d);
            if (!dlg)
                return;
            pdfPrinter(*dlg->printer());
            dlg->printer()->setPrintRange(QPrinter::AllPages);
            d->setResult(QDialog::Accepted);
        }});
        w.imprimir();
        return w.desfecho().startsWith(QStringLiteral("Arquivo"));
    });
}

// The same packed pages the window saves, written by the engine's PDF writer
// with no window: what the window adds is the difference.
void BM_FinancialReportStoredPagesPdf(benchmark::State &state)
{
    Fixture &fx = fixture();
    db::Connection c(fx.cs());
    const auto r = settlement::relatorioFinanceiro(c, primeiros(int(state.range(0))), comTotais());
    QString erro;
    const auto store = r->pages(&erro);
    if (!store)
        state.SkipWithError(qPrintable(erro));
    resetPeak();
    const double woken = wakeups();
    for (auto _ : state)
        if (store && !report::writePdf(store->paper(), store->feed(), fixture().pdf(), &erro))
            state.SkipWithError(qPrintable(erro));
    state.counters["wakeups"] = wakeups() - woken;
    state.counters["rows"] = double(state.range(0));
    state.counters["pages"] = store ? store->size() : 0;
    state.counters["pdfMB"] = QFileInfo(fixture().pdf()).size() / 1e6;
    state.counters["peakMB"] = peakMB();
}

// The limit for a PDF: the report's texts and lines, where the layout put
// them, drawn with QPdfWriter and QPainter alone (a font or pen set only when
// it changes, each text in its box with its alignment, each line).
void BM_FinancialReportPdf_PlainDrawing(benchmark::State &state)
{
    Fixture &fx = fixture();
    db::Connection c(fx.cs());
    const auto r = settlement::relatorioFinanceiro(c, primeiros(int(state.range(0))), comTotais());
    auto doc = r->layout();
    const QPageLayout paper(doc->pageSize, doc->orientation, QMarginsF(), QPageLayout::Millimeter);
    struct Item
    {
        int font = -1; // -1: a line
        QRectF rect;   // device units
        int flags = 0;
        QString text;
    };
    const double k = 1200 / 25.4;
    QList<QFont> fonts;
    QList<QList<Item>> pages;
    for (const report::Page &p : doc->pages) {
        QList<Item> items;
        for (const report::PageItem &i : p.items) {
            const QRectF rect(i.rect.x() * k, i.rect.y() * k, i.rect.width() * k,
                              i.rect.height() * k);
            if (i.kind == report::PageItem::Kind::Line) {
                items << Item{-1, rect, 0, {}};
                continue;
            }
            QFont f(i.font.family);
            f.setPointSizeF(i.font.size);
            f.setBold(i.font.bold);
            f.setItalic(i.font.italic);
            int n = int(fonts.indexOf(f));
            if (n < 0) {
                fonts << f;
                n = int(fonts.size()) - 1;
            }
            items << Item{n, rect, int(i.align) | Qt::AlignTop | Qt::TextSingleLine, i.text};
        }
        pages << items;
    }
    // Only what is drawn stays.
    doc.reset();
    resetPeak();
    const double woken = wakeups();
    for (auto _ : state) {
        QFile file(fixture().pdf());
        if (!file.open(QIODevice::WriteOnly))
            state.SkipWithError("no file");
        QPdfWriter writer(&file);
        writer.setResolution(1200);
        writer.setPageLayout(paper);
        QPainter painter(&writer);
        QPen line(Qt::black);
        line.setWidthF(0.2 * k);
        const QPen text(Qt::black);
        bool drawingLines = false;
        int font = -1;
        for (qsizetype p = 0; p < pages.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const Item &i : pages[p]) {
                if ((i.font < 0) != drawingLines) {
                    drawingLines = i.font < 0;
                    painter.setPen(drawingLines ? line : text);
                }
                if (i.font < 0) {
                    painter.drawLine(i.rect.topLeft(), i.rect.bottomRight());
                    continue;
                }
                if (i.font != font)
                    painter.setFont(fonts[font = i.font]);
                painter.drawText(i.rect, i.flags, i.text);
            }
        }
    }
    state.counters["wakeups"] = wakeups() - woken;
    state.counters["rows"] = double(state.range(0));
    state.counters["pages"] = double(pages.size());
    state.counters["pdfMB"] = QFileInfo(fixture().pdf()).size() / 1e6;
    state.counters["peakMB"] = peakMB();
}

// The machine is shared: the fastest repetition is the steadiest figure.
BENCHMARK(BM_FinancialSearchAll_PlainJoin)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_FinancialSearchAll)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_ReceiptPickerOpen_Plain)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_ReceiptPickerOpen)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_PickerSearchByOwner)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_FinancialReportFill_Plain)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", fastest);
BENCHMARK(BM_FinancialReportFill)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_AnnualList_Plain)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_AnnualList)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", fastest);
BENCHMARK(BM_FinancialReportLayout)
    ->Arg(Receipts / 4)
    ->Arg(Receipts / 2)
    ->Arg(Receipts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_FinancialReportPdf)
    ->Arg(Receipts / 4)
    ->Arg(Receipts / 2)
    ->Arg(Receipts)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A quarter, half and all of the receipts, once each.
void growing(benchmark::internal::Benchmark *b)
{
    b->Arg(Receipts / 4)->Arg(Receipts / 2)->Arg(Receipts);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}
BENCHMARK(BM_FinancialReportPreview_WholeDocument)->Apply(growing);
BENCHMARK(BM_FinancialReportPreview)->Apply(growing);
BENCHMARK(BM_FinancialReportPrint_WholeDocument)->Apply(growing);
BENCHMARK(BM_FinancialReportPrint)->Apply(growing);
BENCHMARK(BM_FinancialReportFirstPage)->Apply(growing);
BENCHMARK(BM_FinancialReportAllPages)->Apply(growing);
BENCHMARK(BM_FinancialReportPdf_PlainDrawing)->Apply(growing);
BENCHMARK(BM_FinancialReportStoredPagesPdf)->Apply(growing);
BENCHMARK(BM_FinancialReportWindowPdf)->Apply(growing);
BENCHMARK(BM_FinancialReportWindowPrint)->Apply(growing);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    return bench::roda(argc, argv);
}
