/*
 * Keeps a report's template, the rows handed to it and its formula values, and turns them into
 * output. The constructor and reload parse the template, and bindTables fits the TableSets to its
 * table and sub-report names, keeping rows already given. Calls for unknown tables or sub-reports
 * are recorded rather than refused; dataError and errorText find the first fault when output is
 * asked for. Preview lays the report out in the background for the report window, while print and
 * writePdf take pages from feed() one at a time.
 */
#include "platform/report/Report.h"

#include "platform/report/PageStream.h"
#include "platform/report/Painter.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MessageBox.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

namespace report {

namespace {
// Read by printDirect: when not empty, direct jobs become PDF files in this folder instead of
// going to the printer.
QString g_directFolder;
QString g_pdfFolder;

// Appended to a fault's text to tell the operator that nothing was output.
const QString NotIssued = QStringLiteral("\nO relatório não foi emitido.");
const QString PreviewInstead =
    QStringLiteral("\n\nDeseja ver o documento na tela? De lá ele pode ser impresso em outra "
                   "impressora ou salvo como PDF.");

// Packs the rows, the sub-report rows, the formula values and the detail copies into one
// ReportData value.
ReportData reportData(const QList<Table> &tables, const QHash<QString, QList<Table>> &subTables,
                      const QHash<QString, QString> &formulas, int copies)
{
    ReportData data;
    data.tables = tables;
    data.subTables = subTables;
    data.formulas = formulas;
    data.detailCopies = copies;
    return data;
}

// Keeps the rows already given when the template is read again.
void rebind(const QStringList &names, QList<Table> &tables)
{
    // Each template name gets the old table whose name matches in any case, with its rows and its
    // name as given before; otherwise a new empty table is used. Old tables the template no longer
    // declares are dropped. Example: old [Itens with rows, Extra] and names [itens, total] give
    // [Itens with its rows, an empty total].
    QList<Table> old = tables;
    tables.clear();
    for (const QString &n : names) {
        Table t(n);
        for (const Table &o : old)
            if (o.name().compare(n, Qt::CaseInsensitive) == 0)
                t = o;
        tables << t;
    }
}
} // namespace

// ---- TableSet ---------------------------------------------------------------

Table &TableSet::table()
{
    // Without declared tables there is nothing to hand back, so a placeholder is added and the
    // fault is marked for dataError to report at output.
    if (m_tables.isEmpty()) {
        m_noTables = true;
        m_tables << Table();
    }
    return m_tables.first();
}

Table &TableSet::table(const QString &name)
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names[i].compare(name, Qt::CaseInsensitive) == 0)
            return m_tables[i];
    if (!m_unknown.contains(name))
        m_unknown << name;
    // Rows given to a table the template lacks go nowhere; the fault is told
    // at output.
    m_spare = Table(name);
    return m_spare;
}

// ---- Report -----------------------------------------------------------------

Report::Report(const QString &templatePath) : m_path(templatePath)
{
    // A load failure leaves m_template null with its message in m_loadError; bindTables then does
    // nothing.
    auto t = loadTemplate(templatePath, &m_loadError);
    if (t)
        m_template = std::make_shared<const Template>(std::move(*t));
    bindTables();
}

void Report::bindTables()
{
    if (!m_template)
        return;
    m_main.m_names = m_template->main.tables;
    rebind(m_main.m_names, m_main.m_tables);
    QHash<QString, TableSet> subs;
    for (const Definition &d : m_template->subreports) {
        // Rows already given to a sub-report survive a reload under the same name in any case.
        // Sub-reports dropped from the template are dropped with their rows.
        TableSet s = m_subs.value(d.name.toLower());
        s.m_names = d.tables;
        rebind(s.m_names, s.m_tables);
        subs.insert(d.name.toLower(), s);
    }
    m_subs = subs;
}

QString Report::fileName() const
{
    return QFileInfo(m_path).fileName();
}

TableSet &Report::subreport(const QString &name)
{
    const QString key = name.toLower();
    if (m_subs.contains(key))
        return m_subs[key];
    // The name is recorded once, as given; the spare set is reset, so its rows go nowhere.
    if (!m_unknownSubs.contains(name))
        m_unknownSubs << name;
    m_spareSet = TableSet();
    return m_spareSet;
}

void Report::setFormula(const QString &name, const QString &value)
{
    // Names are stored in lower case, so setFormula and formula match in any case.
    m_formulas.insert(name.toLower(), value);
}

QString Report::formula(const QString &name) const
{
    return m_formulas.value(name.toLower());
}

QString Report::dataError() const
{
    QString problem;
    // Only the first problem is kept, checked in this order: the main tables, then unknown
    // sub-reports, then each sub-report in template order. The method dereferences m_template, so
    // its callers check for a template first.
    auto check = [&](const TableSet &s, const QString &where) {
        if (!problem.isEmpty())
            return;
        if (s.m_noTables)
            problem = QStringLiteral("%1 não tem tabela para receber as linhas").arg(where);
        else if (!s.m_unknown.isEmpty())
            problem = QStringLiteral("%1 não tem a tabela \"%2\"").arg(where, s.m_unknown.first());
    };
    check(m_main, QStringLiteral("o modelo"));
    if (problem.isEmpty() && !m_unknownSubs.isEmpty())
        problem =
            QStringLiteral("o modelo não tem o sub-relatório \"%1\"").arg(m_unknownSubs.first());
    for (const Definition &d : m_template->subreports)
        check(m_subs.value(d.name.toLower()), QStringLiteral("o sub-relatório \"%1\"").arg(d.name));
    if (problem.isEmpty())
        return {};
    return QStringLiteral("O modelo de relatório \"%1\" não confere com os dados do programa: %2.")
        .arg(fileName(), problem);
}

QString Report::errorText() const
{
    if (!m_template)
        return m_loadError;
    QString e = dataError();
    // Layout faults are checked only once the data match the template.
    if (e.isEmpty())
        e = checkLayout(*m_template, data());
    return e;
}

ReportData Report::data() const
{
    QHash<QString, QList<Table>> subs;
    for (auto it = m_subs.cbegin(); it != m_subs.cend(); ++it)
        subs.insert(it.key(), it.value().m_tables);
    return reportData(m_main.m_tables, subs, m_formulas, m_copies);
}

bool Report::isEmpty() const
{
    // A template without tables is never empty, since its one detail still prints.
    return m_template && !m_template->main.tables.isEmpty() && !m_main.m_tables.isEmpty()
           && m_main.m_tables.first().rowCount() == 0;
}

std::optional<Document> Report::layout(QString *error) const
{
    if (!m_template) {
        if (error)
            *error = m_loadError;
        return std::nullopt;
    }
    // Only load and data faults are checked here; any other fault comes back from layoutReport
    // through `error`.
    const QString problem = dataError();
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return layoutReport(*m_template, data(), error);
}

std::optional<PageStore> Report::pages(QString *error) const
{
    const QString problem = errorText();
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return std::nullopt;
    }
    return PageStore::laidOut(*m_template, data(), error);
}

std::unique_ptr<Pagination> Report::paginate(QString *error) const
{
    const QString problem = errorText();
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return nullptr;
    }
    // The pagination shares the template rather than copying it, and receives the data as they
    // stand at this call.
    return std::make_unique<Pagination>(m_template, data());
}

Outcome Report::preview(const QString &caption, frmRelatorio *window) const
{
    if (!m_template) {
        showError(m_loadError + NotIssued);
        return Outcome::Failed;
    }
    if (isEmpty())
        return Outcome::Empty;
    // Busy is set only after the cheap checks, and it is cleared on each path after that point
    // before any message box.
    ui::setBusy(true);
    QString error;
    auto pages = paginate(&error);
    if (!pages) {
        ui::setBusy(false);
        showError(error + NotIssued);
        return Outcome::Failed;
    }
    // The shared report window is used when none is given.
    frmRelatorio *w = window ? window : frmRelatorio::instance();
    w->showReport(*this, std::move(pages), caption);
    ui::setBusy(false);
    return Outcome::Done;
}

bool Report::writePdf(const QString &path, QString *error) const
{
    // Written as it is laid out, a page at a time, never held whole.
    const QString problem = errorText();
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // The call is qualified because the unqualified name would find this member function.
    return report::writePdf(paperOf(*m_template), feed(), path, error);
}

PageFeed Report::feed() const
{
    // The data are captured by value, so rows given after feed() is called do not show. `this` is
    // captured too, so the Report must outlive the feed.
    return [this, data = data()](const PageSink &draw, QString *e) {
        return layoutPages(*m_template, data, draw, e).has_value();
    };
}

bool Report::print(QPrinter &printer, QString *error) const
{
    const QString problem = errorText();
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // The printer's page is set to the template's paper before any page is drawn.
    preparePrinter(printer, paperOf(*m_template));
    return printPages(feed(), printer, error);
}

Outcome Report::printDirect(const QString &previewCaption) const
{
    if (!m_template) {
        showError(m_loadError + NotIssued);
        return Outcome::Failed;
    }
    if (isEmpty())
        return Outcome::Empty;
    // A PDF file or the printer: either takes the pages as they are laid out.
    QString error = errorText();
    if (!error.isEmpty()) {
        showError(error + NotIssued);
        return Outcome::Failed;
    }
    ui::setBusy(true);
    Outcome result = Outcome::Done;
    // With a folder set, the job is written as a PDF file there and the printer is not used.
    if (!g_directFolder.isEmpty()) {
        const QDir dir(g_directFolder);
        if (!dir.exists()) {
            error = QStringLiteral("A pasta de impressão \"%1\" não existe: o relatório \"%2\" "
                                   "não foi impresso.")
                        .arg(QDir::toNativeSeparators(g_directFolder), fileName());
        } else {
            // One file per job, never over an earlier one.
            const QString stem =
                QFileInfo(m_path).completeBaseName() + u'-'
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
            // Example: stem.pdf when that name is free, otherwise stem-2.pdf, stem-3.pdf and so
            // on.
            QString path = dir.filePath(stem + QStringLiteral(".pdf"));
            for (int n = 2; QFileInfo::exists(path); ++n)
                path = dir.filePath(stem + QStringLiteral("-%1.pdf").arg(n));
            if (!writePdf(path, &error))
                error += QStringLiteral("\nO relatório \"%1\" não foi impresso.").arg(fileName());
        }
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        QString problem;
        if (info.isNull()) {
            problem = QStringLiteral("Não há nenhuma impressora instalada neste computador.");
        } else {
            QPrinter printer(info, QPrinter::HighResolution);
            printer.setDocName(fileName());
            // print() is called without an error pointer, so the operator sees this refusal naming
            // the printer instead of the report's reason.
            if (!print(printer))
                problem = QStringLiteral("A impressora \"%1\" não aceitou a impressão.")
                              .arg(info.printerName());
        }
        if (!problem.isEmpty()) {
            // The print is not lost: the operator may see it on the screen,
            // and print it or save it as PDF from there.
            ui::setBusy(false);
            // Busy is cleared while the operator answers; answering No ends the job as Failed
            // without a further message.
            if (ui::msgBox(problem + PreviewInstead, ui::Buttons::YesNo, ui::Icon::Exclamation,
                           ui::Answer::Yes, QStringLiteral("Atenção"))
                != ui::Answer::Yes)
                return Outcome::Failed;
            ui::setBusy(true);
            // The pages are laid out again for a new report window of their own, not the shared
            // one.
            auto pages = paginate(&error);
            ui::setBusy(false);
            if (!pages) {
                showError(error + NotIssued);
                return Outcome::Failed;
            }
            frmRelatorio::novaJanela()->showReport(*this, std::move(pages), previewCaption);
            return Outcome::Done;
        }
    }
    ui::setBusy(false);
    // Only faults from the folder path get here; the printer path returned above.
    if (!error.isEmpty()) {
        showError(error);
        result = Outcome::Failed;
    }
    return result;
}

bool Report::reload()
{
    QString error;
    auto t = loadTemplate(m_path, &error);
    // On failure the current template and rows stay as they were.
    if (!t) {
        showError(error);
        return false;
    }
    m_template = std::make_shared<const Template>(std::move(*t));
    m_loadError.clear();
    // Rebinding keeps the rows given before the reload.
    bindTables();
    return true;
}

void setDirectPrintFolder(const QString &folder)
{
    // A plain file-level setting, read again at each printDirect call.
    g_directFolder = folder;
}

QString directPrintFolder()
{
    return g_directFolder;
}

void setPdfFolder(const QString &folder)
{
    g_pdfFolder = folder;
}

QString pdfFolder()
{
    return g_pdfFolder;
}

void showError(const QString &text)
{
    // An OK button, a critical icon and no default answer.
    ui::msgBox(text, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Atenção"));
}

} // namespace report
