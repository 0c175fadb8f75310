#include "platform/db/Money.h"
#include "platform/report/Fit.h"
#include "platform/report/Report.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using report::FieldKind;
using report::Report;

namespace {

constexpr double MmPerPoint = 25.4 / 72.0;

void writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

Money money(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

// The printed width of a text at a size, in millimetres.
double widthMm(const report::FontSpec &f, const QString &text)
{
    QFont font(f.family);
    font.setPixelSize(1000);
    return QFontMetricsF(font).horizontalAdvance(text) / 1000.0 * f.size * MmPerPoint;
}

// A statement-like line of the given width in characters.
QString statementLine(int i, int width)
{
    return (QStringLiteral("Conta %1 ").arg(i, 3, 10, QChar(u'0')) + QString(width, u'.'))
        .left(width);
}

} // namespace

// A block of line fields takes the size and the columns its count needs: few
// lines print large in one column, many lines small in two, and every line
// is whole inside the block, its letters clear of the next line's. The fields
// are taken in the order of their number, whatever the order they were
// declared in; blank lines at the end take no room.
TEST(ReportLines, BlockIsSizedByItsLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bloco.rpt"));
    writeFile(path, QStringLiteral("table Linhas\n"
                                   "band detail height 200\n"
                                   "  lines 5 20 Linhas.linha width 190 height 137 size 10 "
                                   "minsize 5 columns 2 gap 4\n"
                                   "  text 0 150 \"abaixo\"\n"));
    struct Case
    {
        int lines;
        int columns;
        double minSize, maxSize;
    } cases[] = {
        {5, 1, 10, 10},  {30, 1, 10, 10}, {45, 1, 7, 7.5},
        {61, 2, 6, 6.5}, {90, 2, 6, 6.5}, {122, 2, 5.3, 5.5},
    };
    for (const Case &k : cases) {
        Report r(path);
        QList<report::Field> fields;
        // Declared with the three-digit numbers first.
        for (int i = 100; i < 122; ++i)
            fields << report::Field{QStringLiteral("linha%1").arg(i), FieldKind::Text};
        for (int i = 0; i < 100; ++i)
            fields << report::Field{QStringLiteral("linha%1").arg(i, 2, 10, QChar(u'0')),
                                    FieldKind::Text};
        r.table().setFields(fields);
        QVariantList row;
        QStringList texts(122);
        for (int i = 0; i < k.lines; ++i)
            texts[i] = i % 7 == 3 ? QString() : statementLine(i, i == 1 ? 71 : 40 + i % 30);
        for (const report::Field &f : fields)
            row << texts[f.name.mid(5).toInt()];
        r.table().addRow(row);
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(doc->pages.size(), 1);
        const QList<report::PageItem> &items = doc->pages[0].items;
        // The statement's lines, blank ones inside it included, then the text below.
        const int shown = (k.lines - 1) % 7 == 3 ? k.lines - 1 : k.lines;
        ASSERT_EQ(items.size(), shown + 1) << k.lines;
        EXPECT_EQ(items.last().text, QStringLiteral("abaixo"));
        const double size = items[0].font.size;
        EXPECT_GE(size, k.minSize) << k.lines;
        EXPECT_LE(size, k.maxSize) << k.lines;
        QList<double> columns;
        for (int i = 0; i < shown; ++i) {
            const report::PageItem &it = items[i];
            EXPECT_EQ(it.text, texts[i]) << k.lines << " " << i;
            EXPECT_EQ(it.font.family, QStringLiteral("DejaVu Sans Mono"));
            EXPECT_DOUBLE_EQ(it.font.size, size);
            if (!columns.contains(it.rect.x()))
                columns << it.rect.x();
            // Inside the block (page margins of 10 mm), and wide enough for the line.
            EXPECT_GE(it.rect.top(), 30 - 1e-9);
            EXPECT_LE(it.rect.bottom(), 30 + 137 + 1e-9) << k.lines << " " << i;
            EXPECT_LE(it.rect.right(), 15 + 190 + 1e-9);
            EXPECT_LE(widthMm(it.font, it.text), it.rect.width() + 1e-9) << k.lines << " " << i;
            if (i > 0 && it.rect.x() == items[i - 1].rect.x()) {
                EXPECT_GT(it.rect.y(), items[i - 1].rect.y());
                // No letter of the line above reaches into this one.
                EXPECT_LE(report::textInk(items[i - 1]).bottom(), it.rect.y() + 0.01)
                    << k.lines << " " << i;
            }
        }
        ASSERT_EQ(columns.size(), k.columns) << k.lines;
        EXPECT_DOUBLE_EQ(columns.first(), 15);
        if (k.columns == 2) {
            EXPECT_DOUBLE_EQ(columns[1], 15 + 93 + 4);
            // The first column is filled first, top to bottom.
            EXPECT_DOUBLE_EQ(items[(k.lines + 1) / 2].rect.top(), 30);
        }
    }
}

// A block may read the template's numbered formulas (a bank slip's Linha000 ..
// Linha121, set by the program) as it reads a table's fields: in the order of
// their number whatever the order of their declaration, a formula the program
// did not set printing its own text, and formulas of the same prefix without
// a number left out. Five lines print at the block's largest size, thirty in
// one column, 122 in two, each whole inside the block.
TEST(ReportLines, BlockOfFormulasIsSizedByItsLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boleto.rpt"));
    QString rpt = QStringLiteral("formula Linhas \"fora\"\nformula LinhaX \"fora\"\n");
    for (int i = 121; i >= 0; --i)
        rpt += QStringLiteral("formula Linha%1\n").arg(i, 3, 10, QChar(u'0'));
    rpt +=
        QStringLiteral("formula Linha002 \"texto do modelo\"\n"
                       "band detail height 250\n"
                       "  text 0 0 \"acima\"\n"
                       "  lines 0 67 @Linha width 190 height 107 size 9 minsize 4 columns 2 gap 2\n"
                       "  text 0 175 \"abaixo\"\n");
    writeFile(path, rpt);
    struct Case
    {
        int lines;
        int columns;
        double minSize, maxSize;
    } cases[] = {{5, 1, 9, 9}, {30, 1, 8, 9}, {122, 2, 4, 4.5}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.lines);
        Report r(path);
        QStringList texts(122);
        for (int i = 0; i < 122; ++i) {
            texts[i] = i < k.lines ? statementLine(i, i == 1 ? 70 : 30 + i % 40) : QString();
            if (i != 2)
                r.setFormula(QStringLiteral("Linha%1").arg(i, 3, 10, QChar(u'0')), texts[i]);
        }
        texts[2] = QStringLiteral("texto do modelo");
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(doc->pages.size(), 1);
        const QList<report::PageItem> &items = doc->pages[0].items;
        ASSERT_EQ(items.size(), k.lines + 2);
        EXPECT_EQ(items.first().text, QStringLiteral("acima"));
        EXPECT_EQ(items.last().text, QStringLiteral("abaixo"));
        QList<double> columns;
        for (int i = 0; i < k.lines; ++i) {
            const report::PageItem &it = items[i + 1];
            EXPECT_EQ(it.text, texts[i]) << i;
            EXPECT_EQ(it.font.family, QStringLiteral("DejaVu Sans Mono"));
            EXPECT_GE(it.font.size, k.minSize);
            EXPECT_LE(it.font.size, k.maxSize);
            if (!columns.contains(it.rect.x()))
                columns << it.rect.x();
            EXPECT_GE(it.rect.top(), 10 + 67 - 1e-9);
            EXPECT_LE(it.rect.bottom(), 10 + 67 + 107 + 1e-9) << i;
            EXPECT_LE(widthMm(it.font, it.text), it.rect.width() + 1e-9) << i;
            EXPECT_LE(it.rect.right(), 10 + 190 + 1e-9);
        }
        EXPECT_EQ(columns.size(), k.columns);
    }
}

// Below its smallest size a block does not shrink: the lines go on past its
// height rather than being cut. A block with no line at all places nothing.
TEST(ReportLines, FloorAndEmptyBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bloco.rpt"));
    writeFile(path, QStringLiteral("table T\n"
                                   "band detail height 100\n"
                                   "  lines 0 0 T.l width 100 height 20 size 10 minsize 8\n"));
    for (int n : {0, 20}) {
        Report r(path);
        QList<report::Field> fields;
        QVariantList row;
        for (int i = 0; i < 20; ++i) {
            fields << report::Field{QStringLiteral("l%1").arg(i), FieldKind::Text};
            row << (i < n ? QStringLiteral("linha %1").arg(i) : QString());
        }
        r.table().setFields(fields);
        r.table().addRow(row);
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        const QList<report::PageItem> &items = doc->pages[0].items;
        ASSERT_EQ(items.size(), n);
        if (n > 0) {
            EXPECT_DOUBLE_EQ(items[0].font.size, 8);
            EXPECT_EQ(items.last().text, QStringLiteral("linha 19"));
            EXPECT_GT(items.last().rect.bottom(), 10 + 20);
        }
    }
}

// What a block needs is checked when the template is read or laid out.
TEST(ReportLines, FaultsOfABlock)
{
    struct Case
    {
        const char *line;
        const char *says;
    } cases[] = {
        {"  lines 0 0 T.l height 20 size 10 minsize 6", "width"},
        {"  lines 0 0 T.l width 90 height 20 size 10", "minsize"},
        {"  lines 0 0 T.l width 90 height 20 size 6 minsize 8", "minsize"},
        {"  lines 0 0 @l width 90 height 20 size 10 minsize 6", "fórmula"},
        {"  lines 0 0 T.x width 90 height 20 size 10 minsize 6", "T.x"},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bloco.rpt"));
    for (const Case &k : cases) {
        writeFile(path, QStringLiteral("table T\nband detail height 30\n")
                            + QString::fromUtf8(k.line) + u'\n');
        Report r(path);
        r.table().setFields({{QStringLiteral("l0"), FieldKind::Text}});
        r.table().addRow({QStringLiteral("a")});
        QString error;
        EXPECT_FALSE(r.layout(&error)) << k.line;
        EXPECT_TRUE(error.contains(QString::fromUtf8(k.says))) << error.toStdString();
    }
}

// Totals over the rows where several conditions hold, one of them naming
// more than one text; a band condition with alternatives.
TEST(ReportLayout, SeveralWheresAndAlternativeTexts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pct.rpt"));
    writeFile(path, QStringLiteral(R"rpt(table Contas
band detail height 5 when Tipo = "R" or "D"
  text 0 0 "{Nome}"
band summary height 5
  sum 0 0 spct where Sintetico = "Não" where Tipo = "R" width 20 align left
  sum 30 0 spct where Sintetico = "Não" where Tipo = "R" or "D" width 20 align left
  count 60 0 where Tipo <> "R" or "D" width 10
)rpt"));
    Report r(path);
    r.table().setFields({{QStringLiteral("Nome"), FieldKind::Text},
                         {QStringLiteral("Tipo"), FieldKind::Text},
                         {QStringLiteral("Sintetico"), FieldKind::YesNo},
                         {QStringLiteral("spct"), FieldKind::Currency}});
    const struct
    {
        const char *nome, *tipo;
        bool sintetico;
        const char *spct;
    } rows[] = {
        {"Receitas", "R", true, "-1000"}, {"Taxas", "R", false, "-1000"},
        {"Água", "D", false, "300"},      {"Banco", "C", false, "700"},
        {"Avulsa", " ", false, "50"},
    };
    for (const auto &row : rows)
        r.table().addRow({QString::fromUtf8(row.nome), QString::fromLatin1(row.tipo), row.sintetico,
                          QVariant::fromValue(money(row.spct))});
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_EQ(doc->pages[0].texts(),
              QStringList({"Receitas", "Taxas", "Água", "-1.000,00", "-700,00", "2"}));
}

// `shown` totals only the rows some detail band prints, so that a total under
// rows left out by a formula or a field adds up to those printed above it: in
// the summary and in a group's footer, with and without `where`, counted and
// summed. A total without it still takes every row.
TEST(ReportLayout, ShownTotalsTakeOnlyThePrintedRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shown.rpt"));
    writeFile(path, QStringLiteral(R"rpt(table Contas
formula Caixa
band detail height 5 when Tipo <> "C"
  text 0 0 "{Nome}"
band detail height 5 when Tipo = "C" when @Caixa = "S"
  text 0 0 "{Nome}"
band groupfooter by Tipo height 5
  sum 0 0 debit shown width 20 align left
band summary height 5
  count 0 0 shown width 10
  sum 20 0 debit shown width 20 align left
  sum 50 0 debit shown where Sintetico = "Não" width 20 align left
  sum 80 0 debit width 20 align left
)rpt"));
    const struct
    {
        const char *caixa;
        QStringList texts;
    } cases[] = {
        {"N", {"Receitas", "Taxas", "400,00", "0,00", "2", "400,00", "100,00", "690,00"}},
        {"S",
         {"Receitas", "Taxas", "400,00", "Caixa", "Banco", "290,00", "4", "690,00", "350,00",
          "690,00"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.caixa);
        Report r(path);
        r.table().setFields({{QStringLiteral("Nome"), FieldKind::Text},
                             {QStringLiteral("Tipo"), FieldKind::Text},
                             {QStringLiteral("Sintetico"), FieldKind::YesNo},
                             {QStringLiteral("debit"), FieldKind::Currency}});
        const struct
        {
            const char *nome, *tipo;
            bool sintetico;
            const char *debit;
        } rows[] = {{"Receitas", "R", true, "300"},
                    {"Taxas", "R", false, "100"},
                    {"Caixa", "C", false, "250"},
                    {"Banco", "C", true, "40"}};
        for (const auto &row : rows)
            r.table().addRow({QString::fromUtf8(row.nome), QString::fromLatin1(row.tipo),
                              row.sintetico, QVariant::fromValue(money(row.debit))});
        r.setFormula(QStringLiteral("Caixa"), QString::fromLatin1(k.caixa));
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        EXPECT_EQ(doc->pages[0].texts(), k.texts);
    }
}

// A header marked `repeat` heads every page its rows go on to; once they are
// done, a sub-report continued on the next page is headed by its own
// repeated header, not by the rows' one.
TEST(ReportLayout, RepeatedHeadersFollowTheirRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fin.rpt"));
    writeFile(path, QStringLiteral(R"rpt(paper 100 60
margins 0 0 0 0
table R
band pageheader height 5
  text 0 0 "Título"
band header height 5 repeat
  text 0 0 "Recibo"
band detail height 5
  text 0 0 "{codigo}"
band summary height 5
  text 0 0 "Total"
  subreport 0 5 "FinTot.rpt"
begin subreport "FinTot.rpt"
  table FinTot
  band header height 5 repeat
    text 0 0 "Evento"
  band detail height 5
    text 0 0 "{codigo}"
end subreport
)rpt"));
    Report r(path);
    r.table().setFields({{QStringLiteral("codigo"), FieldKind::Text}});
    for (int i = 1; i <= 12; ++i)
        r.table().addRow({QStringLiteral("R%1").arg(i)});
    report::Table &t = r.subreport(QStringLiteral("FinTot.rpt")).table();
    t.setFields({{QStringLiteral("codigo"), FieldKind::Text}});
    for (int i = 1; i <= 12; ++i)
        t.addRow({QStringLiteral("E%1").arg(i)});
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    // Twelve bands of 5 mm to a page: the title, a header, ten rows.
    ASSERT_EQ(doc->pages.size(), 3);
    QStringList p0{"Título", "Recibo"}, p1{"Título", "Recibo"}, p2{"Título", "Evento"};
    for (int i = 1; i <= 10; ++i)
        p0 << QStringLiteral("R%1").arg(i);
    p1 << "R11"
       << "R12"
       << "Total"
       << "Evento";
    for (int i = 1; i <= 6; ++i)
        p1 << QStringLiteral("E%1").arg(i);
    for (int i = 7; i <= 12; ++i)
        p2 << QStringLiteral("E%1").arg(i);
    EXPECT_EQ(doc->pages[0].texts(), p0);
    EXPECT_EQ(doc->pages[1].texts(), p1);
    EXPECT_EQ(doc->pages[2].texts(), p2);
    // The repeated header sits right under the page header, the rows under it.
    EXPECT_DOUBLE_EQ(doc->pages[2].items[1].rect.y(), 5);
    EXPECT_DOUBLE_EQ(doc->pages[2].items[2].rect.y(), 10);
}
