#pragma once

// A report template as read from its file (the format is told in FORMAT.md):
// the paper, the named tables, the formulas with their own texts, the bands with
// their items placed in millimetres, and the sub-reports.

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>

namespace report {

// The ranges a template's numbers are checked against when it is read, far
// beyond any real report (FORMAT.md lists them): no page, loop or conversion
// of the engine ever meets a value it cannot hold.
namespace limits {
inline constexpr double MaxMm = 5000;  // positions and sizes: a sheet of 5 m
inline constexpr double MinPoints = 1; // font sizes
inline constexpr double MaxPoints = 1000;
inline constexpr int MaxColumns = 1000; // columns of labels or of a block of lines
} // namespace limits

// Where an item takes a value from: a field of one of the report's tables, or
// a formula (its value set by the program, else the template's own text).
struct ValueRef
{
    enum class Kind { Field, Formula };
    Kind kind = Kind::Field;
    int table = -1; // index into the tables of the report or sub-report
    QString name;
};

// A piece of a text item: literal text, a value, or a page-level special.
// OptionalBegin and OptionalEnd enclose the pieces of a "{?...?}" segment,
// printed only when none of its values is empty; a Separator ("{|...|}")
// prints only between two parts that are not blank.
struct TextPart
{
    enum class Kind {
        Literal,
        Value,
        PageNumber,
        PageCount,
        PrintDate,
        OptionalBegin,
        OptionalEnd,
        Separator // printed only between two parts that are not blank (JoinedLine)
    };
    Kind kind = Kind::Literal;
    QString literal;
    ValueRef ref;
};

struct FontSpec
{
    QString family;
    double size = 0; // points
    bool bold = false;
    bool italic = false;
};

// A condition on a value as the report prints it in its usual form
// ("Sim"/"Não", "1.234,56", ...): `when` on a band prints the band only
// while it holds; `where` on a sum or count takes only the rows where it holds.
struct Condition
{
    bool active = false;
    ValueRef ref;
    bool equal = true; // "=" or "<>"
    QString text;
    QStringList orTexts; // `= "a" or "b"`: any of the texts (with "<>": none of them)
};

struct ItemDef
{
    enum class Kind { Text, Field, Sum, Count, Line, Box, Image, Barcode, Subreport, Lines };
    Kind kind = Kind::Text;
    int line = 0;          // line of the template, for messages
    double x = 0, y = 0;   // mm from the band's top-left corner
    double width = 0;      // 0: up to the right margin
    double height = 0;     // 0: one line of the item's font
    double x2 = 0, y2 = 0; // end of a line
    QList<TextPart> parts; // Text
    ValueRef ref;          // Field, Sum, Barcode; Count: its table
    QString format;
    FontSpec font;
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    double thickness = 0.2; // mm, lines and boxes
    double module = 0.254;  // mm, narrow element of a barcode
    QString path;           // Image: the file, resolved
    int subreport = -1;     // Subreport: index into Template::subreports
    Condition where;        // Sum, Count: the rows taken
    // Text, Field, Sum, Count: the font shrinks down to this (points); Lines:
    // the smallest size the block may take.
    double minSize = 0;
    bool grow = false; // wrapped text: the band grows to hold its lines

    // Sum, Count: further `where`, every one must hold.
    QList<Condition> alsoWhere;
    // Sum, Count: only the rows a detail band of the table prints, so that a
    // total under rows some bands leave out adds up to the rows printed.
    bool shown = false;
    // Lines: the fields of `ref.table` (or, for a formula reference, the
    // formulas) named `ref.name` followed by a number, laid out in `width` x
    // `height` at the largest size from `minSize` to `font.size` that holds
    // them, in up to `lineColumns` columns `columnGap` apart.
    int lineColumns = 1;
    double columnGap = 0;
};

enum class BandKind {
    PageHeader,
    PageFooter,
    ReportHeader,
    Summary,
    Header,
    GroupHeader,
    Detail,
    GroupFooter,
    Footer,
};

struct BandDef
{
    BandKind kind = BandKind::Detail;
    int line = 0;
    int table = -1; // table-level bands: the table they belong to (-1: a report without tables)
    QString by;     // group bands: the field that makes the group
    double height = 0;
    bool newPageBefore = false;
    bool newPageAfter = false;
    int columns = 1; // detail bands: labels across the page
    double columnWidth = 0;
    double columnGap = 0;
    QList<Condition> when; // printed only while every one holds
    bool repeat = false;   // header bands: again at the top of each page its rows go on to
    QList<ItemDef> items;
};

// A report or a sub-report: its tables and its bands in the template's order.
struct Definition
{
    QString name;
    QStringList tables;
    QList<BandDef> bands;
    int tableIndex(const QString &name) const;
};

struct Template
{
    QString path;     // the file it was read from
    QString fileName; // its name alone, as messages show it
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins = QMarginsF(10, 10, 10, 10); // mm
    FontSpec font{QStringLiteral("DejaVu Sans"), 9, false, false};
    QHash<QString, QString> formulaDefaults; // by name in lower case
    Definition main;
    QList<Definition> subreports;

    QSizeF paperMm() const;
    int subreportIndex(const QString &name) const;
};

// Reads a template file. On failure returns nothing and a Portuguese text that
// names the file and, for a fault inside it, the line.
std::optional<Template> loadTemplate(const QString &path, QString *error);
// The same from text already in memory (the folder resolves image files).
std::optional<Template> parseTemplate(const QString &text, const QString &fileName,
                                      const QString &folder, QString *error);

} // namespace report
