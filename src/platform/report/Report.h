#pragma once

// The report pattern of the printing windows: open a template by its file,
// hand it rows from memory (one or more named tables, and the tables of its
// sub-reports), set its formula values by name, then preview it in the
// report window or send it straight to the printer.
//
//   report::Report r(gPath + "RTpAp.rpt");
//   r.table().setFields({{"codigo", FieldKind::Text}, {"rateio", FieldKind::Double}});
//   for (const db::Row &row : rows) r.table().addRow(row);
//   r.setFormula("uEmpat", "7");
//   r.preview("Tipos de Apartamentos");
//
// A missing or broken template, or one that reads a field the program did not
// declare, is told to the operator when the report is output; the calls before
// it need no checks of their own.

#include "platform/report/Data.h"
#include "platform/report/Layout.h"
#include "platform/report/PageStream.h"
#include "platform/report/Template.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QPrinter;
class frmRelatorio;

namespace report {

enum class Outcome {
    Done,   // previewed, printed or written
    Empty,  // the template's first table received no rows: nothing shown
    Failed, // the operator was told why
};

// The tables of a report or of one of its sub-reports.
class TableSet
{
public:
    // The template's first table.
    Table &table();
    // A table by name (any case).
    Table &table(const QString &name);

private:
    friend class Report;
    QStringList m_names; // as the template declares them
    QList<Table> m_tables;
    QStringList m_unknown;   // asked for but not in the template
    bool m_noTables = false; // table() asked of a template without tables
    Table m_spare;
};

class Report
{
public:
    // Reads the template now; a failure is kept and told at output.
    explicit Report(const QString &templatePath);

    bool isValid() const { return m_template != nullptr; }
    // The first fault met: template missing or broken, or data that does not
    // match it. Empty when none so far.
    QString errorText() const;
    QString fileName() const;

    Table &table() { return m_main.table(); }
    Table &table(const QString &name) { return m_main.table(name); }
    TableSet &subreport(const QString &name);

    // A formula's value is data, never read as code: any text may be given.
    void setFormula(const QString &name, const QString &value);
    QString formula(const QString &name) const;
    // Every detail row (or, without tables, the one detail) printed n times.
    void setDetailCopies(int n) { m_copies = n; }

    // True when the template has tables and its first one got no rows.
    bool isEmpty() const;

    // The pages, or nothing with the reason in `error`.
    std::optional<Document> layout(QString *error = nullptr) const;
    // The pages packed, laid out in one pass.
    std::optional<PageStore> pages(QString *error = nullptr) const;
    // The same, laid out in the background (the report window's).
    std::unique_ptr<Pagination> paginate(QString *error = nullptr) const;

    // Shows the report in the report window (the shared one when `window` is
    // null) under the caption. Empty: nothing is shown. A fault is told in a
    // message box and the program goes on.
    Outcome preview(const QString &caption, frmRelatorio *window = nullptr) const;
    // Prints without preview or dialog on the system's default printer, or
    // into a new PDF file in the direct-print folder when one is set. With no
    // printer installed, or one that refuses the job, the operator is asked
    // whether to see it in a report window of its own under previewCaption
    // (Done when shown).
    Outcome printDirect(const QString &previewCaption = {}) const;
    bool writePdf(const QString &path, QString *error = nullptr) const;
    // Prints on a printer already chosen (its page range is honoured), laid
    // out and drawn a page at a time; false, with the reason in `error` when
    // the report was at fault, when it was not printed.
    bool print(QPrinter &printer, QString *error = nullptr) const;

    // Reads the template file again (the report window's refresh).
    bool reload();

private:
    QString m_path;
    std::shared_ptr<const Template> m_template;
    QString m_loadError;
    TableSet m_main;
    QHash<QString, TableSet> m_subs; // by name in lower case
    QStringList m_unknownSubs;       // asked for but not in the template
    TableSet m_spareSet;
    QHash<QString, QString> m_formulas;
    int m_copies = 1;

    void bindTables();
    QString dataError() const;
    ReportData data() const;
    // The pages one at a time, laid out as they are asked for.
    PageFeed feed() const;
};

// Where straight-to-printer jobs go instead of the printer: one PDF file per
// job in this folder. Empty: the system's default printer.
void setDirectPrintFolder(const QString &folder);
QString directPrintFolder();

// Where "Salvar como PDF" and a print into a file open: the folder every
// station shares. Empty: the user's documents folder, else the home folder.
void setPdfFolder(const QString &folder);
QString pdfFolder();

// Shows a report fault to the operator.
void showError(const QString &text);

} // namespace report
