#include "platform/report/Layout.h"

#include "platform/db/Money.h"
#include "platform/report/Barcode.h"
#include "platform/report/Fit.h"
#include "platform/report/Joined.h"
#include "platform/report/PageStream.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <vector>

namespace report {

QStringList Page::texts() const
{
    QStringList out;
    for (const PageItem &i : items)
        if (i.kind == PageItem::Kind::Text)
            out << i.text;
    return out;
}

namespace {

constexpr double MmPerPoint = 25.4 / 72.0;
constexpr double Epsilon = 1e-6;
// Stands for the page count until the last page is known.
const QChar PageCountMark(0x1);
// A text that prints the page count is measured as if the count had this
// many digits: its size, its lines and the height of its band (so every page
// break) are then the same whatever the count turns out to be, and the count
// put in its place at the end always fits.
const QString PageCountRoom = QStringLiteral("000000");

QString withRoomForCount(QString text)
{
    return text.replace(PageCountMark, PageCountRoom);
}

double lineHeight(const FontSpec &f)
{
    return f.size * MmPerPoint * 1.25;
}

// The rows an aggregate runs over: those of the current group of a table.
struct Scope
{
    int table = -1;
    int from = 0;
    int to = 0;
};

struct Context
{
    const Definition *def = nullptr;
    const QList<Table> *tables = nullptr;
    QHash<int, int> rows; // the current row of each table being printed
    Scope group;
};

struct Value
{
    QVariant value;
    FieldKind kind = FieldKind::Text;
};

// Line pitch of a block of lines, in font sizes: the font's own line height,
// so that the accent of a capital never meets the descender of the line above.
double linePitch(const FontSpec &f)
{
    if (!QGuiApplication::instance()) // no fonts without the application
        return 1.17;
    FontSpec hundred = f;
    hundred.size = 100;
    return textSize(hundred, QStringLiteral("X")).height() / (100 * MmPerPoint);
}

// How a block of lines is set: its size, its columns and the lines in each.
struct LinesLayout
{
    double size = 0;
    int columns = 1;
    int rows = 0;
    double columnWidth = 0;
};

// The width of a text in millimetres per point of font size.
double widthPerPoint(const FontSpec &f, const QString &text)
{
    if (!QGuiApplication::instance()) // no fonts without the application: a monospaced guess
        return text.size() * 0.6 * MmPerPoint;
    QFont font(f.family);
    font.setPixelSize(1000);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return QFontMetricsF(font).horizontalAdvance(text) / 1000.0 * MmPerPoint;
}

LinesLayout linesLayout(const ItemDef &it, const QStringList &lines)
{
    double longest = 0;
    for (const QString &l : lines)
        longest = std::max(longest, widthPerPoint(it.font, l));
    const double pitch = linePitch(it.font);
    LinesLayout best;
    // More columns than lines would only narrow them.
    const int most = int(std::min<qsizetype>(it.lineColumns, std::max<qsizetype>(lines.size(), 1)));
    for (int columns = 1; columns <= most; ++columns) {
        LinesLayout l;
        l.columns = columns;
        l.rows = int((lines.size() + columns - 1) / columns);
        l.columnWidth = (it.width - (columns - 1) * it.columnGap) / columns;
        double size = it.font.size;
        // The last line's box is a whole line high, so that nothing of it is clipped.
        size = std::min(size, it.height / (((l.rows - 1) * pitch + 1.25) * MmPerPoint));
        if (longest > 0)
            size = std::min(size, l.columnWidth / longest);
        // A tenth of a point is as fine as print needs. The columns are
        // chosen by the size that truly holds the lines; the floor comes after.
        l.size = std::floor(size * 10 + Epsilon) / 10;
        if (best.rows == 0 || l.size > best.size + Epsilon)
            best = l;
    }
    best.size = std::max(it.minSize, best.size);
    return best;
}

// Puts the page count where the page printed the mark standing for it.
void putPageCount(Page &p, const QString &total)
{
    for (PageItem &i : p.items)
        if (i.kind == PageItem::Kind::Text)
            i.text.replace(PageCountMark, total);
}

bool printsPageCount(const Template &t)
{
    const auto in = [](const Definition &d) {
        for (const BandDef &b : d.bands)
            for (const ItemDef &it : b.items)
                for (const TextPart &p : it.parts)
                    if (p.kind == TextPart::Kind::PageCount)
                        return true;
        return false;
    };
    return in(t.main) || std::any_of(t.subreports.begin(), t.subreports.end(), in);
}

class Layouter
{
public:
    // Each page complete goes to `take` (with the page count `total`, when
    // known) and is dropped; without `take` every page is kept.
    Layouter(const Template &t, const ReportData &d, PageSink take = {}, QString total = {},
             LayoutProgress progressed = {})
        : m_t(t), m_d(d), m_take(std::move(take)), m_total(std::move(total)),
          m_progressed(std::move(progressed))
    {
        m_paper = t.paperMm();
        for (const BandDef &b : t.main.bands) {
            if (b.kind == BandKind::PageHeader)
                m_pageHeader = &b;
            else if (b.kind == BandKind::PageFooter)
                m_pageFooter = &b;
        }
        m_left = t.margins.left();
        m_right = m_paper.width() - t.margins.right();
        m_bodyTop = t.margins.top() + (m_pageHeader ? m_pageHeader->height : 0);
        m_bodyBottom =
            m_paper.height() - t.margins.bottom() - (m_pageFooter ? m_pageFooter->height : 0);
        for (const Table &tb : d.tables)
            m_rowsTotal += tb.declared() ? tb.rowCount() : 0;
    }

    // The mismatch between template and data, told as the operator reads it;
    // empty when they agree.
    QString check()
    {
        // Every sub-report's tables are fixed before any context points at them.
        for (const Definition &sub : m_t.subreports)
            subTables(sub);
        const QString problem = validate();
        if (problem.isEmpty())
            return {};
        return QStringLiteral("O modelo de relatório \"%1\" não confere com os dados do "
                              "programa: %2.")
            .arg(m_t.fileName, problem);
    }

    std::optional<Document> run(QString *error)
    {
        const QString problem = check();
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return std::nullopt;
        }
        try {
            return layOut();
        } catch (const Refused &) {
            return std::nullopt;
        }
    }

    int pageCount() const { return m_page + 1; }

private:
    // Thrown when the sink refuses a page: nothing more is laid out.
    struct Refused
    {
    };

    Document layOut()
    {
        m_doc.pageSize = m_t.pageSize;
        m_doc.orientation = m_t.orientation;
        m_doc.paperMm = m_paper;
        m_lastMain.def = &m_t.main;
        m_lastMain.tables = &m_d.tables;
        flow(m_t.main, m_d.tables, 0, true);
        if (m_page < 0)
            openPage(m_lastMain);
        closePage();
        if (m_take) {
            handOver();
            return m_doc;
        }
        const QString total = QString::number(m_doc.pages.size());
        for (Page &p : m_doc.pages)
            putPageCount(p, total);
        return m_doc;
    }

    const Template &m_t;
    const ReportData &m_d;
    Document m_doc;
    QSizeF m_paper;
    const BandDef *m_pageHeader = nullptr;
    const BandDef *m_pageFooter = nullptr;
    double m_left = 0, m_right = 0, m_bodyTop = 0, m_bodyBottom = 0;
    int m_page = -1;
    double m_y = 0;
    bool m_hasBody = false;
    bool m_breakPending = false;
    int m_col = 0;
    double m_rowY = 0;
    double m_rowHeight = 0;
    Context m_lastMain; // the main report's last context, for the page bands
    QHash<QString, QList<Table>> m_noData;
    PageSink m_take;
    QString m_total;
    LayoutProgress m_progressed;
    qint64 m_rowsTotal = 0; // of the main report's tables
    qint64 m_rowsDone = 0;  // of those, the rows placed
    // Room for as many items as the fullest page so far held: a page's list
    // is not grown one item at a time.
    qsizetype m_itemsPerPage = 0;

    // The finished page leaves for its sink; only the page being filled stays.
    void handOver()
    {
        if (m_progressed && !m_doc.pages.isEmpty() && m_rowsTotal > 0)
            m_progressed(std::min(1.0, double(m_rowsDone) / double(m_rowsTotal)));
        for (Page &p : m_doc.pages) {
            if (!m_total.isNull())
                putPageCount(p, m_total);
            if (!m_take(p))
                throw Refused{};
        }
        m_doc.pages.clear();
    }

    // ---- checks before laying out ----------------------------------------

    static QString fieldName(const Definition &def, const ValueRef &r)
    {
        return def.tables.value(r.table) + u'.' + r.name;
    }

    QString checkRef(const Definition &def, const QList<Table> &tables, const ValueRef &r, int line)
    {
        if (r.kind != ValueRef::Kind::Field)
            return {};
        const Table &tb = tables[r.table];
        if (tb.declared() && tb.indexOf(r.name) < 0)
            return QStringLiteral("o campo \"%1\" (linha %2) não foi declarado")
                .arg(fieldName(def, r))
                .arg(line);
        return {};
    }

    QString checkDefinition(const Definition &def, const QList<Table> &tables)
    {
        for (const Table &tb : tables)
            if (!tb.error().isEmpty())
                return tb.error();
        for (const BandDef &b : def.bands) {
            if (!b.by.isEmpty()) {
                const QString p =
                    checkRef(def, tables, ValueRef{ValueRef::Kind::Field, b.table, b.by}, b.line);
                if (!p.isEmpty())
                    return p;
            }
            for (const Condition &c : b.when) {
                const QString p = checkRef(def, tables, c.ref, b.line);
                if (!p.isEmpty())
                    return p;
            }
            for (const ItemDef &it : b.items) {
                QString p;
                if (it.where.active)
                    p = checkRef(def, tables, it.where.ref, it.line);
                for (const Condition &c : it.alsoWhere)
                    if (p.isEmpty())
                        p = checkRef(def, tables, c.ref, it.line);
                switch (it.kind) {
                case ItemDef::Kind::Field:
                case ItemDef::Kind::Barcode: p = checkRef(def, tables, it.ref, it.line); break;
                case ItemDef::Kind::Sum: {
                    if (p.isEmpty())
                        p = checkRef(def, tables, it.ref, it.line);
                    const Table &tb = tables[it.ref.table];
                    const int col = tb.indexOf(it.ref.name);
                    if (p.isEmpty() && col >= 0 && !isNumeric(tb.fields()[col].kind))
                        p = QStringLiteral("\"sum\" do campo \"%1\" (linha %2), que não é numérico")
                                .arg(fieldName(def, it.ref))
                                .arg(it.line);
                    break;
                }
                case ItemDef::Kind::Lines: p = checkLines(def, tables, it); break;
                case ItemDef::Kind::Text:
                    for (const TextPart &part : it.parts)
                        if (p.isEmpty() && part.kind == TextPart::Kind::Value)
                            p = checkRef(def, tables, part.ref, it.line);
                    break;
                default: break;
                }
                if (!p.isEmpty())
                    return p;
            }
        }
        return {};
    }

    QString validate()
    {
        if (m_d.tables.size() != m_t.main.tables.size())
            return QStringLiteral("tabelas em número diferente do modelo");
        QString p = checkDefinition(m_t.main, m_d.tables);
        for (const Definition &sub : m_t.subreports) {
            if (!p.isEmpty())
                break;
            const QList<Table> &tables = subTables(sub);
            if (tables.size() != sub.tables.size())
                return QStringLiteral(
                           "tabelas do sub-relatório \"%1\" em número diferente do modelo")
                    .arg(sub.name);
            p = checkDefinition(sub, tables);
        }
        return p;
    }

    // A sub-report given no data prints as if its tables had no rows.
    const QList<Table> &subTables(const Definition &sub)
    {
        const QString key = sub.name.toLower();
        auto it = m_d.subTables.constFind(key);
        if (it != m_d.subTables.constEnd())
            return *it;
        QList<Table> &none = m_noData[key];
        while (none.size() < sub.tables.size())
            none << Table(sub.tables[none.size()]);
        return none;
    }

    // ---- values ------------------------------------------------------------

    Value valueOf(const ValueRef &r, const Context &ctx) const
    {
        if (r.kind == ValueRef::Kind::Formula) {
            const QString key = r.name.toLower();
            auto it = m_d.formulas.constFind(key);
            return {it != m_d.formulas.constEnd() ? *it : m_t.formulaDefaults.value(key),
                    FieldKind::Text};
        }
        const Table &tb = (*ctx.tables)[r.table];
        const int col = tb.indexOf(r.name);
        const int row = ctx.rows.value(r.table, 0);
        if (!tb.declared() || col < 0 || row >= tb.rowCount())
            return {QString(), FieldKind::Text};
        return {tb.value(row, col), tb.fields()[col].kind};
    }

    bool holds(const Condition &c, const Context &ctx) const
    {
        if (!c.active)
            return true;
        const Value v = valueOf(c.ref, ctx);
        return matches(c, formatValue(v.value, v.kind));
    }

    // Whether a value as printed satisfies a condition: it is (or is not) the
    // condition's text or one of its `or` texts.
    static bool matches(const Condition &c, const QString &shown)
    {
        return (shown == c.text || c.orTexts.contains(shown)) == c.equal;
    }

    // Whether row r of the table is printed: some detail band of it holds
    // every one of its `when` for that row.
    bool printed(const Context &ctx, int table, int r) const
    {
        Context row = ctx;
        row.rows.insert(table, r);
        for (const BandDef &b : (ctx.def ? *ctx.def : m_t.main).bands) {
            if (b.kind != BandKind::Detail || b.table != table)
                continue;
            if (std::all_of(b.when.cbegin(), b.when.cend(),
                            [&](const Condition &c) { return holds(c, row); }))
                return true;
        }
        return false;
    }

    // Whether row r of the item's table is one it takes: a row its `where`
    // takes and, with `shown`, one the report prints.
    bool takes(const ItemDef &it, const Context &ctx, const Table &tb, int r) const
    {
        if (it.shown && !printed(ctx, it.ref.table, r))
            return false;
        if (!it.where.active)
            return true;
        const auto holdsOn = [&](const Condition &c) {
            const int col = tb.indexOf(c.ref.name);
            return matches(c, col < 0 ? QString()
                                      : formatValue(tb.value(r, col), tb.fields()[col].kind));
        };
        if (!holdsOn(it.where))
            return false;
        for (const Condition &c : it.alsoWhere)
            if (!holdsOn(c))
                return false;
        return true;
    }

    QString aggregate(const ItemDef &it, const Context &ctx) const
    {
        const Table &tb = (*ctx.tables)[it.ref.table];
        int from = 0;
        int to = tb.rowCount();
        if (ctx.group.table == it.ref.table) {
            from = ctx.group.from;
            to = ctx.group.to;
        }
        if (it.kind == ItemDef::Kind::Count) {
            qint64 n = 0;
            for (int r = from; tb.declared() && r < to; ++r)
                n += takes(it, ctx, tb, r) ? 1 : 0;
            return formatValue(n, FieldKind::Integer, it.format);
        }
        const int col = tb.indexOf(it.ref.name);
        if (!tb.declared() || col < 0)
            return formatValue(0.0, FieldKind::Double, it.format);
        const FieldKind kind = tb.fields()[col].kind;
        if (kind == FieldKind::Currency) {
            Money total;
            for (int r = from; r < to; ++r)
                if (takes(it, ctx, tb, r))
                    total += tb.value(r, col).value<Money>();
            return formatValue(QVariant::fromValue(total), kind, it.format);
        }
        double total = 0;
        for (int r = from; r < to; ++r)
            if (takes(it, ctx, tb, r))
                total += tb.value(r, col).toDouble();
        return formatValue(total, kind, it.format);
    }

    QString composeText(const ItemDef &it, const Context &ctx) const
    {
        // Separators print only between parts that are not blank; in a text
        // without them every value prints as it stands, blank or not.
        const bool joins = std::any_of(it.parts.cbegin(), it.parts.cend(), [](const TextPart &p) {
            return p.kind == TextPart::Kind::Separator;
        });
        JoinedLine out;
        const auto value = [&](const QString &text) {
            if (!text.trimmed().isEmpty())
                out.part(text);
            else if (!joins)
                out.text(text);
        };
        // An optional segment is composed apart and kept only when none of its values is empty.
        QString segment;
        bool inSegment = false;
        bool segmentEmpty = false;
        const auto literal = [&](const QString &text) {
            if (inSegment)
                segment += text;
            else
                out.text(text);
        };
        for (const TextPart &p : it.parts) {
            switch (p.kind) {
            case TextPart::Kind::OptionalBegin:
                inSegment = true;
                segmentEmpty = false;
                segment.clear();
                break;
            case TextPart::Kind::OptionalEnd:
                if (!segmentEmpty)
                    value(segment);
                inSegment = false;
                break;
            case TextPart::Kind::Separator: out.separator(p.literal); break;
            case TextPart::Kind::Literal: literal(p.literal); break;
            case TextPart::Kind::PageNumber: literal(QString::number(m_page + 1)); break;
            case TextPart::Kind::PageCount: literal(QString(PageCountMark)); break;
            case TextPart::Kind::PrintDate:
                literal(m_d.printDate.toString(QStringLiteral("dd/MM/yyyy")));
                break;
            case TextPart::Kind::Value: {
                const Value v = valueOf(p.ref, ctx);
                const QString text = formatValue(v.value, v.kind);
                if (inSegment) {
                    if (text.trimmed().isEmpty())
                        segmentEmpty = true;
                    segment += text;
                } else {
                    value(text);
                }
                break;
            }
            }
        }
        return out.line();
    }

    // ---- placing -----------------------------------------------------------

    void placeItems(const BandDef &band, const Context &ctx, double ox, double oy, double right)
    {
        Page &page = m_doc.pages.last();
        for (const ItemDef &it : band.items) {
            PageItem p;
            p.font = it.font;
            p.align = it.align;
            p.wrap = it.wrap;
            p.thickness = it.thickness;
            const double x = ox + it.x;
            const double y = oy + it.y;
            const double width = it.width > 0 ? it.width : std::max(0.0, right - x);
            double height = it.height > 0 ? it.height : lineHeight(it.font);
            if (it.wrap && it.height <= 0)
                height = std::max(height, band.height - it.y);
            switch (it.kind) {
            case ItemDef::Kind::Text:
            case ItemDef::Kind::Field:
            case ItemDef::Kind::Sum:
            case ItemDef::Kind::Count: p.text = itemText(it, ctx); break;
            case ItemDef::Kind::Line:
                p.kind = PageItem::Kind::Line;
                p.rect = QRectF(QPointF(x, y), QPointF(ox + it.x2, oy + it.y2));
                page.items.append(std::move(p));
                continue;
            case ItemDef::Kind::Box:
                p.kind = PageItem::Kind::Box;
                p.rect = QRectF(x, y, it.width, it.height);
                page.items.append(std::move(p));
                continue;
            case ItemDef::Kind::Image:
                p.kind = PageItem::Kind::Image;
                p.rect = QRectF(x, y, it.width, it.height);
                p.text = it.path;
                page.items.append(std::move(p));
                continue;
            case ItemDef::Kind::Barcode: {
                const Value v = valueOf(it.ref, ctx);
                p.kind = PageItem::Kind::Barcode;
                p.text = formatValue(v.value, v.kind).trimmed();
                p.bars = interleaved2of5(p.text);
                p.module = it.module;
                // The symbol starts a whole number of modules from the paper's
                // left edge: with the bank's 0,254 mm (1/100 inch) every bar then
                // begins and ends on a whole dot at 300 and 600 dpi, and all bars
                // of one kind print equally wide.
                p.rect = QRectF(std::round(x / it.module) * it.module, y, p.bars.size() * it.module,
                                it.height);
                page.items.append(std::move(p));
                continue;
            }
            case ItemDef::Kind::Subreport: continue; // flowed by place()
            case ItemDef::Kind::Lines: placeLines(it, ctx, x, y, page); continue;
            }
            p.kind = PageItem::Kind::Text;
            p.rect = QRectF(x, y, width, height);
            fitItem(p, it);
            page.items.append(std::move(p));
        }
    }

    // ---- texts that fit their boxes ----------------------------------------

    QString itemText(const ItemDef &it, const Context &ctx) const
    {
        switch (it.kind) {
        case ItemDef::Kind::Text: return composeText(it, ctx);
        case ItemDef::Kind::Field: {
            const Value v = valueOf(it.ref, ctx);
            return formatValue(v.value, v.kind, it.format);
        }
        case ItemDef::Kind::Sum:
        case ItemDef::Kind::Count: return aggregate(it, ctx);
        default: return {};
        }
    }

    // Shrinks the text as far as the item allows; what still does not fit is
    // told in the document's findings.
    void fitItem(PageItem &p, const ItemDef &it)
    {
        if (!p.text.contains(PageCountMark)) {
            if (!fitText(p, it.minSize))
                m_doc.overflows << Overflow{m_page, it.line, p.text, p.rect};
            return;
        }
        PageItem room = p;
        room.text = withRoomForCount(p.text);
        if (!fitText(room, it.minSize))
            m_doc.overflows << Overflow{m_page, it.line, room.text, room.rect};
        p.font = room.font;
    }

    // The band as it is placed for this row: taller than declared when a
    // growing text needs more lines than the band holds (never across a
    // label sheet, whose labels keep their size).
    BandDef grownBand(const BandDef &band, const Context &ctx, double right) const
    {
        BandDef out = band;
        if (band.kind == BandKind::Detail && band.columns > 1)
            return out;
        for (const ItemDef &it : band.items) {
            if (!it.grow)
                continue;
            PageItem p;
            p.wrap = true;
            p.font = it.font;
            p.text = withRoomForCount(itemText(it, ctx));
            const double x = m_left + it.x;
            p.rect = QRectF(x, 0, it.width > 0 ? it.width : std::max(0.0, right - x), 0);
            if (p.text.isEmpty())
                continue;
            // The smallest size allowed first: the band grows only when
            // shrinking is not enough.
            if (it.minSize > 0 && it.minSize < p.font.size) {
                PageItem small = p;
                small.font.size = it.minSize;
                small.rect.setHeight(band.height - it.y);
                if (!textFits(small))
                    p.font.size = it.minSize;
                else
                    continue;
            }
            out.height = std::max(out.height, it.y + wrappedHeight(p) + Epsilon);
        }
        return out;
    }

    // ---- a block of lines ----------------------------------------------------

    // The names of a block's lines: those that are its prefix and a number
    // (linha00 .. linha121, Linha000 .. Linha121), as positions in names, in
    // the order of the number.
    static QList<int> numberedNames(const QStringList &names, const QString &prefix)
    {
        QList<QPair<int, int>> numbered;
        for (int i = 0; i < names.size(); ++i) {
            const QString &name = names[i];
            if (!name.startsWith(prefix, Qt::CaseInsensitive) || name.size() == prefix.size())
                continue;
            bool ok = false;
            const int n = name.mid(prefix.size()).toInt(&ok);
            if (ok && n >= 0)
                numbered.append({n, i});
        }
        std::sort(numbered.begin(), numbered.end());
        QList<int> out;
        for (const auto &n : numbered)
            out << n.second;
        return out;
    }

    // The columns of a block of lines read from a table.
    static QList<int> lineFields(const Table &tb, const QString &prefix)
    {
        QStringList names;
        for (const Field &f : tb.fields())
            names << f.name;
        return numberedNames(names, prefix);
    }

    // The formulas of a block of lines read from the formulas the template
    // declares (a slip's Linha000 .. Linha121), in lower case as they are kept.
    static QStringList lineFormulas(const Template &t, const QString &prefix)
    {
        const QStringList declared = t.formulaDefaults.keys();
        QStringList out;
        for (int i : numberedNames(declared, prefix))
            out << declared[i];
        return out;
    }

    QString checkLines(const Definition &def, const QList<Table> &tables, const ItemDef &it) const
    {
        if (it.ref.kind == ValueRef::Kind::Formula) {
            if (lineFormulas(m_t, it.ref.name).isEmpty())
                return QStringLiteral("nenhuma fórmula \"%1\" seguida de um número (linha %2)")
                    .arg(it.ref.name)
                    .arg(it.line);
            return {};
        }
        const Table &tb = tables[it.ref.table];
        if (tb.declared() && lineFields(tb, it.ref.name).isEmpty())
            return QStringLiteral("nenhum campo \"%1\" seguido de um número (linha %2)")
                .arg(fieldName(def, it.ref))
                .arg(it.line);
        return {};
    }

    // The lines of the block, through its last line that is not blank, laid
    // out in as few columns as give the largest size: the lines one pitch
    // apart, each box a line of the font high, the longest line within its
    // column's width.
    void placeLines(const ItemDef &it, const Context &ctx, double x, double y, Page &page) const
    {
        QStringList lines;
        if (it.ref.kind == ValueRef::Kind::Formula) {
            ValueRef formula = it.ref;
            for (const QString &name : lineFormulas(m_t, it.ref.name)) {
                formula.name = name;
                const Value v = valueOf(formula, ctx);
                lines << formatValue(v.value, v.kind);
            }
        } else {
            const Table &tb = (*ctx.tables)[it.ref.table];
            if (!tb.declared() || tb.rowCount() == 0)
                return;
            const int row = std::clamp(ctx.rows.value(it.ref.table, 0), 0, tb.rowCount() - 1);
            for (int col : lineFields(tb, it.ref.name))
                lines << formatValue(tb.value(row, col), tb.fields()[col].kind);
        }
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        if (lines.isEmpty())
            return;
        const LinesLayout l = linesLayout(it, lines);
        FontSpec font = it.font;
        font.size = l.size;
        const double pitch = l.size * MmPerPoint * linePitch(font);
        for (int i = 0; i < lines.size(); ++i) {
            PageItem p;
            p.kind = PageItem::Kind::Text;
            p.font = font;
            p.text = lines[i];
            const int column = i / l.rows;
            p.rect = QRectF(x + column * (l.columnWidth + it.columnGap), y + (i % l.rows) * pitch,
                            l.columnWidth, lineHeight(font));
            page.items << p;
        }
    }

    const Context &pageContext(const Context &ctx) const
    {
        return ctx.def == &m_t.main ? ctx : m_lastMain;
    }

    void openPage(const Context &ctx)
    {
        if (!m_doc.pages.isEmpty())
            m_itemsPerPage = std::max(m_itemsPerPage, m_doc.pages.last().items.size());
        if (m_take)
            handOver();
        m_doc.pages.append(Page());
        m_doc.pages.last().items.reserve(m_itemsPerPage);
        ++m_page;
        m_col = 0;
        m_hasBody = false;
        if (m_pageHeader)
            placeItems(*m_pageHeader, pageContext(ctx), m_left, m_t.margins.top(), m_right);
        m_y = m_bodyTop;
        repeatHeader();
    }

    // A table's `repeat` header, printed again at the top of each page its rows
    // (or its sub-report) go on to.
    struct Repeat
    {
        const BandDef *band = nullptr;
        Context ctx;
        double xoff = 0;
    };
    std::optional<Repeat> m_repeat;

    void repeatHeader()
    {
        if (!m_repeat)
            return;
        placeItems(*m_repeat->band, m_repeat->ctx, m_left + m_repeat->xoff, m_y, m_right);
        m_y += m_repeat->band->height;
    }

    void startRepeat(const BandDef &b, const Context &ctx, double xoff)
    {
        if (!b.repeat)
            return;
        for (const Condition &c : b.when)
            if (!holds(c, ctx))
                return;
        m_repeat = Repeat{&b, ctx, xoff};
    }

    void closePage()
    {
        if (m_pageFooter)
            placeItems(*m_pageFooter, m_lastMain, m_left,
                       m_paper.height() - m_t.margins.bottom() - m_pageFooter->height, m_right);
    }

    void newPage(const Context &ctx)
    {
        closePage();
        openPage(ctx);
    }

    // A band is never split: one that does not fit starts the next page
    // (unless the page is still empty, where it is printed as it stands).
    void fit(double height, const Context &ctx)
    {
        if (m_y + height > m_bodyBottom + Epsilon && m_hasBody)
            newPage(ctx);
    }

    void finishRow()
    {
        if (m_col > 0) {
            m_y = m_rowY + m_rowHeight;
            m_col = 0;
        }
    }

    // The page footer shows the main report's last placed row.
    void remember(const Context &ctx)
    {
        if (ctx.def == &m_t.main)
            m_lastMain = ctx;
    }

    void place(const BandDef &declared, const Context &ctx, double xoff)
    {
        for (const Condition &c : declared.when)
            if (!holds(c, ctx))
                return;
        const BandDef band = grownBand(declared, ctx, m_right - xoff);
        if (m_page < 0)
            openPage(ctx);
        const bool across = band.kind == BandKind::Detail && band.columns > 1;
        if (!across || m_breakPending || band.newPageBefore)
            finishRow();
        if ((band.newPageBefore || m_breakPending) && m_hasBody)
            newPage(ctx);
        m_breakPending = false;

        if (across) {
            if (m_col == 0) {
                fit(band.height, ctx);
                m_rowY = m_y;
                m_rowHeight = band.height;
            }
            remember(ctx);
            const double ox = m_left + xoff + m_col * (band.columnWidth + band.columnGap);
            placeItems(band, ctx, ox, m_rowY, ox + band.columnWidth);
            m_hasBody = true;
            if (++m_col >= band.columns)
                finishRow();
        } else {
            fit(band.height, ctx);
            remember(ctx);
            const double top = m_y;
            const int page = m_page;
            placeItems(band, ctx, m_left + xoff, top, m_right);
            m_y = top + band.height;
            m_hasBody = true;
            for (const ItemDef &it : band.items) {
                if (it.kind != ItemDef::Kind::Subreport)
                    continue;
                const double bandBottom = m_page == page ? top + band.height : m_y;
                if (m_page == page)
                    m_y = top + it.y;
                const Definition &sub = m_t.subreports[it.subreport];
                flow(sub, subTables(sub), xoff + it.x, false);
                finishRow();
                m_y = std::max(m_y, bandBottom);
            }
        }
        if (band.newPageAfter)
            m_breakPending = true;
    }

    // ---- the body of a report or sub-report --------------------------------

    void flow(const Definition &def, const QList<Table> &tables, double xoff, bool isMain)
    {
        Context base;
        base.def = &def;
        base.tables = &tables;
        for (const BandDef &b : def.bands)
            if (b.kind == BandKind::ReportHeader)
                place(b, base, xoff);

        QList<int> blocks;
        for (const BandDef &b : def.bands) {
            const bool tableLevel = b.kind == BandKind::Header || b.kind == BandKind::GroupHeader
                                    || b.kind == BandKind::Detail || b.kind == BandKind::GroupFooter
                                    || b.kind == BandKind::Footer;
            if (tableLevel && !blocks.contains(b.table))
                blocks << b.table;
        }
        for (int table : blocks)
            tableBlock(def, base, table, xoff, isMain);

        for (const BandDef &b : def.bands)
            if (b.kind == BandKind::Summary)
                place(b, base, xoff);
    }

    void tableBlock(const Definition &def, const Context &base, int table, double xoff, bool isMain)
    {
        QList<const BandDef *> headers, details, footers;
        QStringList levels;
        QList<QList<const BandDef *>> groupHeaders, groupFooters;
        for (const BandDef &b : def.bands) {
            if (b.table != table)
                continue;
            switch (b.kind) {
            case BandKind::Header: headers << &b; break;
            case BandKind::Detail: details << &b; break;
            case BandKind::Footer: footers << &b; break;
            case BandKind::GroupHeader:
            case BandKind::GroupFooter: {
                int level = -1;
                for (int i = 0; i < levels.size(); ++i)
                    if (levels[i].compare(b.by, Qt::CaseInsensitive) == 0)
                        level = i;
                if (level < 0) {
                    levels << b.by;
                    groupHeaders.append(QList<const BandDef *>());
                    groupFooters.append(QList<const BandDef *>());
                    level = int(levels.size()) - 1;
                }
                (b.kind == BandKind::GroupHeader ? groupHeaders : groupFooters)[level] << &b;
                break;
            }
            default: break;
            }
        }

        const Table *tb = table >= 0 ? &(*base.tables)[table] : nullptr;
        const int rows = tb ? (tb->declared() ? tb->rowCount() : 0) : 1;
        const int copies = isMain ? std::max(0, m_d.detailCopies) : 1;

        // The text of each row's group values, outer level first, formed
        // when first asked for: the first page does not wait for every row's.
        std::vector<QStringList> keys(levels.isEmpty() || !tb ? 0 : rows);
        QList<int> levelColumns;
        for (const QString &f : levels)
            levelColumns << (tb ? tb->indexOf(f) : -1);
        auto keyOf = [&](int r) -> const QStringList & {
            QStringList &k = keys[r];
            if (k.isEmpty())
                for (int col : levelColumns)
                    k << (col < 0 ? QString()
                                  : formatValue(tb->value(r, col), tb->fields()[col].kind));
            return k;
        };
        auto startsGroup = [&](int r, int level) {
            if (r == 0)
                return true;
            for (int l = 0; l <= level; ++l)
                if (keyOf(r)[l] != keyOf(r - 1)[l])
                    return true;
            return false;
        };
        auto groupEnd = [&](int r, int level) {
            int e = r + 1;
            while (e < rows && !startsGroup(e, level))
                ++e;
            return e;
        };
        auto at = [&](int row, Scope scope = {}) {
            Context c = base;
            if (table >= 0)
                c.rows.insert(table, std::max(0, row));
            c.group = scope;
            return c;
        };

        const qint64 rowsBefore = m_rowsDone;
        const std::optional<Repeat> outerRepeat = m_repeat;
        for (const BandDef *b : headers) {
            place(*b, at(0), xoff);
            startRepeat(*b, at(0), xoff);
        }
        QVector<int> openedAt(levels.size(), 0);
        for (int r = 0; r < rows; ++r) {
            int changed = int(levels.size());
            for (int l = 0; l < levels.size(); ++l) {
                if (startsGroup(r, l)) {
                    changed = l;
                    break;
                }
            }
            if (r > 0)
                for (int l = int(levels.size()) - 1; l >= changed; --l)
                    for (const BandDef *b : groupFooters[l])
                        place(*b, at(r - 1, Scope{table, openedAt[l], r}), xoff);
            for (int l = changed; l < levels.size(); ++l) {
                openedAt[l] = r;
                for (const BandDef *b : groupHeaders[l])
                    place(*b, at(r, Scope{table, r, groupEnd(r, l)}), xoff);
            }
            for (int c = 0; c < copies; ++c)
                for (const BandDef *b : details)
                    place(*b, at(r), xoff);
            if (isMain && tb)
                m_rowsDone = rowsBefore + r + 1;
        }
        if (rows > 0)
            for (int l = int(levels.size()) - 1; l >= 0; --l)
                for (const BandDef *b : groupFooters[l])
                    place(*b, at(rows - 1, Scope{table, openedAt[l], rows}), xoff);
        finishRow();
        m_repeat = outerRepeat;
        for (const BandDef *b : footers)
            place(*b, at(rows - 1), xoff);
    }
};

} // namespace

std::optional<Document> layoutReport(const Template &t, const ReportData &data, QString *error)
{
    Layouter l(t, data);
    std::optional<Document> doc = l.run(error);
    if (doc)
        for (const Overflow &o : doc->overflows)
            qWarning("%s, linha %d: texto maior que a sua caixa: %s", qPrintable(t.fileName),
                     o.line, qPrintable(o.text));
    return doc;
}

Document paperOf(const Template &t)
{
    Document d;
    d.pageSize = t.pageSize;
    d.orientation = t.orientation;
    d.paperMm = t.paperMm();
    return d;
}

std::optional<Document> layoutPages(const Template &t, const ReportData &data, const PageSink &take,
                                    QString *error)
{
    QString total;
    if (printsPageCount(t)) {
        Layouter count(t, data, [](const Page &) { return true; });
        if (!count.run(error))
            return std::nullopt;
        total = QString::number(count.pageCount());
    }
    Layouter l(t, data, take, total);
    return l.run(error);
}

std::optional<Document> layoutPagesOnce(const Template &t, const ReportData &data,
                                        const PageSink &take, QString *error,
                                        const LayoutProgress &progressed)
{
    Layouter l(t, data, take, {}, progressed);
    return l.run(error);
}

void fillPageCount(Page &page, int pages)
{
    putPageCount(page, QString::number(pages));
}

QString withPageCount(const QString &text, const QString &count)
{
    return text.contains(PageCountMark) ? QString(text).replace(PageCountMark, count) : text;
}

QString checkLayout(const Template &t, const ReportData &data)
{
    return Layouter(t, data).check();
}

} // namespace report
