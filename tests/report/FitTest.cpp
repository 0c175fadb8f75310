// Texts that do not fit their boxes: shrunk, wrapped, grown or reported; and
// the address lines of the shipped templates without separators of empty parts.

#include "platform/report/Fit.h"

#include "platform/report/Painter.h"
#include "platform/report/Report.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using report::FieldKind;
using report::Report;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

QString wide(int n)
{
    return QString(n, u'W');
}

// A one-table template written for the test; the table has one text field.
struct OneField
{
    QTemporaryDir dir;
    QString path;

    explicit OneField(const QString &bands)
    {
        path = dir.filePath(q("Caixa.rpt"));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write((q("font \"DejaVu Sans\" size 9\ntable T\n") + bands).toUtf8());
    }

    std::optional<report::Document> layout(const QStringList &values) const
    {
        Report r(path);
        r.table().setFields({{q("nome"), FieldKind::Text}});
        for (const QString &v : values)
            r.table().addRow({v});
        QString error;
        auto doc = r.layout(&error);
        EXPECT_TRUE(doc) << error.toStdString();
        return doc;
    }
};

} // namespace

// Each way an item treats a text wider than its box of 40 mm, at 9 points
// ("W" is DejaVu Sans' widest capital, about 3,1 mm there).
TEST(ReportFit, ShrinkWrapOrReportEachAsTheItemSays)
{
    const struct
    {
        const char *options;
        QString text;
        bool fits;
        double minSize, maxSize; // the font size the text is printed at
    } cases[] = {
        {"", q("ABC"), true, 9, 9},
        {"", wide(15), false, 9, 9},               // cut: reported, size kept
        {"shrink 6", wide(15), true, 7, 7.75},     // as small as needed, no smaller
        {"shrink 8.5", wide(15), false, 8.5, 8.5}, // the floor is not enough
        {"shrink 6", wide(30), false, 6, 6},       // nor here
        {"wrap height 8", q("WWWWWWWWW WWWWWWWWW"), true, 9, 9},
        {"wrap height 8", wide(30), false, 9, 9},         // three lines where two fit
        {"wrap height 8 shrink 6", wide(30), true, 6, 8}, // two lines at a smaller size
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.text.toStdString());
        OneField t(q("band detail height 10\n  field 10 0 nome width 40 ") + q(c.options) + u'\n');
        const auto doc = t.layout({c.text});
        ASSERT_TRUE(doc);
        const report::PageItem &item = doc->pages[0].items[0];
        EXPECT_EQ(item.text, c.text);
        EXPECT_GE(item.font.size, c.minSize);
        EXPECT_LE(item.font.size, c.maxSize);
        EXPECT_EQ(report::textFits(item), c.fits);
        EXPECT_EQ(doc->overflows.isEmpty(), c.fits);
        if (!c.fits) {
            ASSERT_EQ(doc->overflows.size(), 1);
            EXPECT_EQ(doc->overflows[0].line, 4);
            EXPECT_EQ(doc->overflows[0].text, c.text);
            EXPECT_EQ(doc->overflows[0].box, item.rect);
        } else if (QString(q(c.options)).contains(q("shrink")) && item.font.size < 9) {
            // A quarter point more would not have fitted: shrunk no further than needed.
            report::PageItem larger = item;
            larger.font.size += 0.25;
            EXPECT_FALSE(report::textFits(larger));
        }
    }
}

// A growing text makes its row taller, for that row alone: the next row starts
// below its last line, and the other items of the row keep their places.
TEST(ReportFit, GrowingTextMakesOnlyItsRowTaller)
{
    OneField t(q("band detail height 5\n"
                 "  field 0 0.5 nome width 40 shrink 7 grow\n"
                 "  text 50 0.5 \"fim\" width 20\n"));
    const QString longName = q("WWWWWWWWW WWWWWWWWW WWWWWWWWW WWWWWWWWW");
    const auto doc = t.layout({q("Ana"), longName, wide(14), q("Bia")});
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->overflows.isEmpty());
    const auto &items = doc->pages[0].items;
    ASSERT_EQ(items.size(), 8);
    const double top = items[0].rect.y();
    EXPECT_DOUBLE_EQ(items[2].rect.y(), top + 5); // the first row as declared
    // The long name needs more lines even at 7 points: its row grows.
    EXPECT_EQ(items[2].font.size, 7);
    const double grown = items[4].rect.y() - items[2].rect.y();
    EXPECT_GT(grown, 5 + 1);
    EXPECT_GE(grown, report::textSize(items[2].font, longName, 40 * 0.985).height());
    EXPECT_DOUBLE_EQ(items[3].rect.y(), items[2].rect.y()); // "fim" stays on the row's top
    // Fourteen capitals fit in one line once shrunk: that row keeps its height.
    EXPECT_LT(items[4].font.size, 9);
    EXPECT_DOUBLE_EQ(items[6].rect.y() - items[4].rect.y(), 5);
}

// A label keeps its size: a growing item on a sheet laid across does not make
// the label taller; what does not fit is reported.
TEST(ReportFit, LabelsAcrossTheSheetKeepTheirSize)
{
    OneField t(q("band detail height 20 columns 2 width 90 gap 5\n"
                 "  field 0 0 nome width 80 grow\n"));
    const auto doc = t.layout({wide(200), q("B"), q("C")});
    ASSERT_TRUE(doc);
    const auto &items = doc->pages[0].items;
    ASSERT_EQ(items.size(), 3);
    EXPECT_DOUBLE_EQ(items[2].rect.y() - items[0].rect.y(), 20);
    ASSERT_EQ(doc->overflows.size(), 1);
    EXPECT_EQ(doc->overflows[0].text, wide(200));
}

// Wrapped lines break inside a word longer than the line, on paper as in the
// layout's measure: nothing is drawn beyond the box.
TEST(ReportFit, PaintedWrapBreaksALongWordWithinTheBox)
{
    report::PageItem item;
    item.kind = report::PageItem::Kind::Text;
    item.font = {q("DejaVu Sans"), 9, false, false};
    item.wrap = true;
    item.text = wide(20);
    item.rect = QRectF(5, 5, 30, 20);
    ASSERT_TRUE(report::textFits(item));
    const double pxPerMm = 300 / 25.4;
    QImage image(int(60 * pxPerMm), int(30 * pxPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    report::Page page;
    page.items << item;
    QPainter painter(&image);
    report::paintPage(painter, page, pxPerMm);
    painter.end();
    int inside = 0, beyond = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++(x < int(35 * pxPerMm) ? inside : beyond);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(beyond, 0);
    // The ink the layout expects stays within the box too.
    EXPECT_TRUE(item.rect.contains(report::textInk(item)));
}

namespace {

// Declares every field a template reads (as text; money where it is summed or
// given a number format) and gives one row whose values are taken by name.
void declareWhatItReads(Report &r, const QString &path, const QHash<QString, QString> &values)
{
    const auto t = report::loadTemplate(path, nullptr);
    ASSERT_TRUE(t);
    QList<report::Field> fields;
    QStringList seen;
    const auto add = [&](const report::ValueRef &ref, FieldKind kind) {
        if (ref.kind != report::ValueRef::Kind::Field || ref.table != 0
            || seen.contains(ref.name.toLower()))
            return;
        seen << ref.name.toLower();
        fields.append({ref.name, kind});
    };
    for (const report::BandDef &b : t->main.bands) {
        for (const report::Condition &c : b.when)
            add(c.ref, FieldKind::Text);
        if (!b.by.isEmpty())
            add(report::ValueRef{report::ValueRef::Kind::Field, b.table, b.by}, FieldKind::Text);
        for (const report::ItemDef &it : b.items) {
            if (it.where.active)
                add(it.where.ref, FieldKind::Text);
            const bool money = it.kind == report::ItemDef::Kind::Sum || it.format.contains(u'#');
            add(it.ref, money ? FieldKind::Currency : FieldKind::Text);
            for (const report::TextPart &p : it.parts)
                if (p.kind == report::TextPart::Kind::Value)
                    add(p.ref, FieldKind::Text);
        }
    }
    r.table().setFields(fields);
    QVariantList row;
    for (const report::Field &f : fields)
        row << (f.kind == FieldKind::Text ? QVariant(values.value(f.name.toLower())) : QVariant());
    r.table().addRow(row);
}

} // namespace

// The payer's address on the slips of every bank leaves out the separators of
// an empty part, and so does the masked postal code left blank. The street and
// city lines come joined by the bank slips' own functions (their cases are the
// bank tests'): each template prints them as given, the city line before the
// unit, with no separator before the unit when the city line is empty.
TEST(ReportAddresses, SlipPayerLinesLeaveNoSeparatorOfAnEmptyPart)
{
    const struct
    {
        const char *rua, *numero, *complemento, *bairro, *cep, *cidade, *uf;
        const char *linha1, *localidade, *codinterno, *linha2;
    } cases[] = {
        {"Rua Um", "10", "Apto 3", "Centro", "12345-678", "São Paulo", "SP",
         "Rua Um, 10 Apto 3 - Centro", "12345-678 São Paulo - SP", "A-1",
         "12345-678 São Paulo - SP     Apto. 010101 A-1"},
        {"Rua Um", "", "", "", "_____-___", "São Paulo", "SP", "Rua Um", "São Paulo - SP", "A-1",
         "São Paulo - SP     Apto. 010101 A-1"},
        {"Rua Um", "", "Apto 3", "", "", "Santos", "", "Rua Um Apto 3", "Santos", "A-1",
         "Santos     Apto. 010101 A-1"},
        {"Rua Um", "10", "", "Centro", "12345-678", "", "", "Rua Um, 10 - Centro", "12345-678",
         "A-1", "12345-678     Apto. 010101 A-1"},
        {"", "", "", "", "", "", "", "", "", "A-1", "Apto. 010101 A-1"},
        {"Rua Um", "", "", "", "", "", "RS", "Rua Um", "RS", "", "RS     Apto. 010101"},
    };
    const QStringList slips = {q("BolRelBB.rpt"),    q("BolRelBradesco.rpt"), q("BolRelCef.rpt"),
                               q("BolRelItau.rpt"),  q("BolRelNCx.rpt"),      q("BolRelSafra.rpt"),
                               q("BolRelUnibco.rpt")};
    for (const QString &slip : slips)
        for (const auto &c : cases) {
            SCOPED_TRACE(slip.toStdString() + " " + c.linha1);
            const QString path = qvtest::appDir() + slip;
            Report r(path);
            declareWhatItReads(r, path,
                               {{q("endereco"), q(c.linha1)},
                                {q("enderecopro"), q(c.rua)},
                                {q("numeropro"), q(c.numero)},
                                {q("complementopro"), q(c.complemento)},
                                {q("bairropro"), q(c.bairro)},
                                {q("ceppro"), q(c.cep)},
                                {q("cidadepro"), q(c.cidade)},
                                {q("ufpro"), q(c.uf)},
                                {q("localidade"), q(c.localidade)},
                                {q("codap"), q("010101")},
                                {q("codinterno"), q(c.codinterno)}});
            QString error;
            const auto doc = r.layout(&error);
            ASSERT_TRUE(doc) << error.toStdString();
            const QStringList texts = doc->pages[0].texts();
            const auto second = std::find_if(texts.begin(), texts.end(), [](const QString &s) {
                return s.contains(q("Apto. 010101"));
            });
            ASSERT_NE(second, texts.end());
            EXPECT_EQ(*second, q(c.linha2));
            EXPECT_EQ(*(second - 1), q(c.linha1));
        }
}

// The record prints of a company and of a staff member join the address the
// same way.
TEST(ReportAddresses, RecordPrintsLeaveNoSeparatorOfAnEmptyPart)
{
    const struct
    {
        const char *rua, *numero, *complemento, *cidade, *uf;
        const char *endereco, *cidadeUf;
    } cases[] = {
        {"Rua Um", "10", "Sala 2", "Recife", "PE", "Rua Um, 10 Sala 2", "Recife - PE"},
        {"Rua Um", "", "", "Recife", "", "Rua Um", "Recife"},
        {"", "10", "Sala 2", "", "RJ", "10 Sala 2", "RJ"},
        {"", "", "Sala 2", "Niterói", "", "Sala 2", "Niterói"},
        {"", "", "", "", "", "", ""},
    };
    for (const char *file : {"CadJud.rpt", "CadMobra.rpt"})
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(file) + " " + c.endereco);
            const QString path = qvtest::appDir() + q(file);
            Report r(path);
            declareWhatItReads(r, path,
                               {{q("endereco"), q(c.rua)},
                                {q("numero"), q(c.numero)},
                                {q("complemento"), q(c.complemento)},
                                {q("cidade"), q(c.cidade)},
                                {q("uf"), q(c.uf)}});
            QString error;
            const auto doc = r.layout(&error);
            ASSERT_TRUE(doc) << error.toStdString();
            const QStringList texts = doc->pages[0].texts();
            const int rua = int(texts.indexOf(q("Rua:")));
            const int cidade = int(texts.indexOf(q("Cidade:")));
            ASSERT_GE(rua, 0);
            ASSERT_GE(cidade, 0);
            EXPECT_EQ(texts[rua + 1], q(c.endereco));
            EXPECT_EQ(texts[cidade + 1], q(c.cidadeUf));
        }
}
