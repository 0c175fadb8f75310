// Every number of a template is checked against its range when the template
// is read: below the least, past the most, a count of 2147483647, 1e12, NaN,
// infinity and plain garbage are refused with a message that names the
// template, the line, the statement, the range and the value; the limits
// themselves are taken and the report is laid out.

#include "platform/report/Report.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using report::FieldKind;
using report::Report;

namespace {

struct Case
{
    const char *top;   // the report's settings and its band line
    const char *item;  // the band's item
    int line;          // the line refused (0: the template is taken)
    const char *says;  // what follows "linha <n>: " in the refusal
    const char *value; // the value refused, as the refusal quotes it
};

const char *const LinesColumns =
    R"("lines": o número de colunas deve ser um número inteiro de 1 a 1000)";
const char *const BandColumns =
    R"("band": o número de colunas deve ser um número inteiro de 1 a 1000)";
const char *const TextSize = R"("text": o tamanho da fonte deve ser um número de 1 a 1000 pontos)";
const char *const TextX = R"("text": a posição X deve ser um número de 0 a 5000 mm)";
const char *const PaperWidth = R"("paper": a largura do papel deve ser um número de 1 a 5000 mm)";
const char *const Shrink =
    R"("text": o tamanho mínimo da fonte deve ser um número de 1 a 1000 pontos)";
const char *const BandHeight = R"("band": a altura deve ser um número de 0 a 5000 mm)";

const char *const Detail = "band detail height 30";
const char *const Text = "  text 0 0 \"x\"";

const Case cases[] = {
    // The columns of a block of lines.
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns 0", 3, LinesColumns,
     "0"},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns 1", 0, nullptr, nullptr},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns 1000", 0, nullptr,
     nullptr},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns 1001", 3, LinesColumns,
     "1001"},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns 2147483647", 3,
     LinesColumns, "2147483647"},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns 1e12", 3, LinesColumns,
     "1e12"},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns nan", 3, LinesColumns,
     "nan"},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns 2.5", 3, LinesColumns,
     "2.5"},
    {Detail, "  lines 0 0 T.l width 90 height 20 size 10 minsize 6 columns dois", 3, LinesColumns,
     "dois"},
    // Labels across the sheet.
    {"band detail height 10 columns 0 width 5", Text, 2, BandColumns, "0"},
    {"band detail height 10 columns 1000 width 0.2", Text, 0, nullptr, nullptr},
    {"band detail height 10 columns 2147483647 width 5", Text, 2, BandColumns, "2147483647"},
    {"band detail height 10 columns -1 width 5", Text, 2, BandColumns, "-1"},
    // Font sizes.
    {Detail, "  text 0 0 \"x\" size 0", 3, TextSize, "0"},
    {Detail, "  text 0 0 \"x\" size 1", 0, nullptr, nullptr},
    {Detail, "  text 0 0 \"x\" size 1000", 0, nullptr, nullptr},
    {Detail, "  text 0 0 \"x\" size 1000.5", 3, TextSize, "1000.5"},
    {Detail, "  text 0 0 \"x\" size 1e12", 3, TextSize, "1e12"},
    {Detail, "  text 0 0 \"x\" size inf", 3, TextSize, "inf"},
    {Detail, "  text 0 0 \"x\" shrink 0", 3, Shrink, "0"},
    {Detail, "  text 0 0 \"x\" width 10 shrink 1", 0, nullptr, nullptr},
    // Positions and sizes.
    {Detail, "  text -1 0 \"x\"", 3, TextX, "-1"},
    {Detail, "  text 5000 0 \"x\"", 0, nullptr, nullptr},
    {Detail, "  text 5000.01 0 \"x\"", 3, TextX, "5000.01"},
    {Detail, "  text 1e12 0 \"x\"", 3, TextX, "1e12"},
    {Detail, "  text NaN 0 \"x\"", 3, TextX, "NaN"},
    {"band detail height 1e308", Text, 2, BandHeight, "1e308"},
    {"paper 0 297\nband detail height 10", Text, 2, PaperWidth, "0"},
    {"paper 5000 297\nband detail height 10", Text, 0, nullptr, nullptr},
    {"paper 5001 297\nband detail height 10", Text, 2, PaperWidth, "5001"},
};

class TemplateLimits : public ::testing::TestWithParam<Case>
{
};

TEST_P(TemplateLimits, NumbersOutsideTheirRangeAreRefusedAtLoad)
{
    const Case &c = GetParam();
    SCOPED_TRACE(std::string(c.top) + " / " + c.item);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limites.rpt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("table T\n") + c.top + '\n' + c.item + '\n');
    }
    Report r(path);
    r.table().setFields({{QStringLiteral("l0"), FieldKind::Text}});
    r.table().addRow({QStringLiteral("linha")});
    QString error;
    const auto doc = r.layout(&error);
    if (!c.says) {
        ASSERT_TRUE(doc) << error.toStdString();
        EXPECT_EQ(doc->pages.size(), 1);
        return;
    }
    EXPECT_FALSE(doc);
    EXPECT_EQ(error.toStdString(),
              QStringLiteral("Erro no modelo de relatório \"limites.rpt\", linha %1: %2, não "
                             "\"%3\".")
                  .arg(c.line)
                  .arg(QString::fromUtf8(c.says), QString::fromUtf8(c.value))
                  .toStdString());
}

INSTANTIATE_TEST_SUITE_P(Cases, TemplateLimits, ::testing::ValuesIn(cases));

} // namespace
