#pragma once

// The laid-out report: pages holding items placed in millimetres from the
// paper's top-left corner. Preview, printer and PDF all draw this one model.

#include "platform/report/Data.h"
#include "platform/report/Template.h"

#include <QDate>
#include <QHash>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <optional>

namespace report {

struct PageItem
{
    enum class Kind { Text, Line, Box, Image, Barcode };
    Kind kind = Kind::Text;
    QRectF rect;  // mm; a line runs from rect.topLeft() to rect.bottomRight()
    QString text; // Text: what is printed; Image: the file; Barcode: the digits
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    double thickness = 0.2; // mm
    QString bars;           // Barcode: '1' bar, '0' space, one per module
    double module = 0;      // Barcode: mm per module
};

struct Page
{
    QList<PageItem> items;
    // The texts of the page in the order they were placed.
    QStringList texts() const;
};

// A text that does not fit its box even at its smallest font: where it is and
// which line of the template placed it.
struct Overflow
{
    int page = 0; // 0-based
    int line = 0; // of the template
    QString text;
    QRectF box; // mm
};

struct Document
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF paperMm;
    QList<Page> pages;
    QList<Overflow> overflows; // empty when every text fits its box
};

// What the program hands to one report: the rows of each table of the
// template, those of each sub-report, and the formula values.
struct ReportData
{
    QList<Table> tables;                    // in the template's table order
    QHash<QString, QList<Table>> subTables; // by sub-report name in lower case
    QHash<QString, QString> formulas;       // by name in lower case
    int detailCopies = 1;                   // each detail printed this many times
    QDate printDate = QDate::currentDate();
};

// Lays the data out. On a mismatch between the template and the data (a field
// the template reads that the program did not declare, a sum of a text
// field) returns nothing and a Portuguese text naming the file and line.
std::optional<Document> layoutReport(const Template &t, const ReportData &data, QString *error);

} // namespace report
