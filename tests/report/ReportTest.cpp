#include "platform/report/Report.h"

#include "platform/db/DatabaseFile.h"
#include "platform/db/Money.h"
#include "platform/report/Barcode.h"
#include "platform/report/Fit.h"
#include "platform/report/PageStream.h"
#include "platform/report/PdfFile.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MessageBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QSpinBox>
#include <QStorageInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <sys/fsuid.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using report::Field;
using report::FieldKind;
using report::Outcome;
using report::Report;
using ui::Answer;

namespace {
QString fixture(const QString &name)
{
    return qvtest::dataDir() + QStringLiteral("report/") + name;
}

Money money(const char *text)
{
    return *Money::parse(QString::fromUtf8(text));
}

// Written by name only in a folder no other account may write: one that may
// could have planted a link there, and the write would go through it.
void writeFile(const QString &path, const QString &text)
{
    struct stat folder;
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder), 0);
    ASSERT_EQ(folder.st_mode & (S_IWGRP | S_IWOTH), 0u)
        << "written by name where another account may write: " << path.toStdString();
    ASSERT_TRUE(qvtest::writeBytes(path, text.toUtf8()));
}

// Closes the shared report window left by an earlier test.
void closeReportWindow()
{
    if (frmRelatorio *w = frmRelatorio::current())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int pdfPages(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QString pdf = QString::fromLatin1(f.readAll());
    return int(pdf.count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"))));
}

// The Interleaved 2 of 5 bars as the standard draws them: narrow 1 module,
// wide 3; start narrow bar/space twice; stop wide bar, narrow space, narrow bar.
QString itfByHand(const QString &digits)
{
    static const char *widths[] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw",
                                   "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    QString out = QStringLiteral("1010");
    for (int i = 0; i + 1 < digits.size(); i += 2) {
        const char *bars = widths[digits[i].digitValue()];
        const char *spaces = widths[digits[i + 1].digitValue()];
        for (int k = 0; k < 5; ++k) {
            out += QString(bars[k] == 'w' ? 3 : 1, u'1');
            out += QString(spaces[k] == 'w' ? 3 : 1, u'0');
        }
    }
    return out + QStringLiteral("11101");
}

// The texts of each page of a PDF file, as pdftotext reads them; nothing
// when the tool is missing.
std::optional<QStringList> pdfTexts(const QString &path)
{
    const QString tool = qvtest::systemTool(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished();
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// Every item of two pages alike, to the last field.
void expectSamePage(const report::Page &got, const report::Page &want)
{
    ASSERT_EQ(got.items.size(), want.items.size());
    for (int i = 0; i < want.items.size(); ++i) {
        SCOPED_TRACE(i);
        const report::PageItem &a = got.items[i];
        const report::PageItem &b = want.items[i];
        EXPECT_EQ(a.kind, b.kind);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.rect.x(), b.rect.x());
        EXPECT_EQ(a.rect.y(), b.rect.y());
        EXPECT_EQ(a.rect.width(), b.rect.width());
        EXPECT_EQ(a.rect.height(), b.rect.height());
        EXPECT_EQ(a.font.family, b.font.family);
        EXPECT_EQ(a.font.size, b.font.size);
        EXPECT_EQ(a.font.bold, b.font.bold);
        EXPECT_EQ(a.font.italic, b.font.italic);
        EXPECT_EQ(a.align, b.align);
        EXPECT_EQ(a.wrap, b.wrap);
        EXPECT_EQ(a.thickness, b.thickness);
        EXPECT_EQ(a.bars, b.bars);
        EXPECT_EQ(a.module, b.module);
    }
}

// The page count the report window shows beside the page box.
QString shownTotal(const frmRelatorio *w)
{
    return w->findChild<QLabel *>(QStringLiteral("lblTotal"))->text().trimmed();
}

// Until the report window shows the page count: every page laid out.
void waitForAllPages(const frmRelatorio *w)
{
    ASSERT_TRUE(QTest::qWaitFor([w] { return !shownTotal(w).contains(u'…'); }, 300000));
}

// A page as the window shows it before the count is known.
report::Page withCount(report::Page p, const QString &count)
{
    for (report::PageItem &i : p.items)
        i.text = report::withPageCount(i.text, count);
    return p;
}

// The first `pages` pages of lista.rpt laid out once over the rows, the mark
// for the page count still in them.
QList<report::Page> listPagesOnce(Report &r, int pages)
{
    QList<report::Page> out;
    QString error;
    const auto t = report::loadTemplate(fixture(QStringLiteral("lista.rpt")), &error);
    report::ReportData d;
    d.tables = {r.table()};
    report::layoutPagesOnce(
        *t, d,
        [&](const report::Page &p) {
            out << p;
            return out.size() < pages;
        },
        &error);
    return out;
}

void fillList(Report &r, int rows)
{
    r.table().setFields({{QStringLiteral("codigo"), FieldKind::Text},
                         {QStringLiteral("valor"), FieldKind::Currency},
                         {QStringLiteral("data"), FieldKind::Date},
                         {QStringLiteral("ativo"), FieldKind::YesNo},
                         {QStringLiteral("taxa"), FieldKind::Double}});
    for (int i = 1; i <= rows; ++i)
        r.table().addRow(
            {QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')), QVariant(), QVariant(), false, 0});
}

// The list of `rows` rows previewed in the shared report window.
frmRelatorio *previewList(Report &r, int rows)
{
    fillList(r, rows);
    if (r.preview(QStringLiteral("Lista")) != Outcome::Done)
        return nullptr;
    return frmRelatorio::current();
}
} // namespace

// Rows in order with each kind shown as the operator reads it, formulas as
// plain values (a quote in one is printed, never read as code), the template's
// own text for a formula the program did not set.
TEST(ReportLayout, RowsKindsAndFormulasInOrder)
{
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 0);
    r.table().addRow({QStringLiteral("001"), QVariant::fromValue(money("1234,5")),
                      QDate(2024, 3, 5), true, 1.5});
    r.table().addRow({QVariant(), QVariant(), QVariant(), 0, QStringLiteral("2,25")});
    r.table().addRow({QStringLiteral("003"), QStringLiteral("-7,10"), QStringLiteral("2024-12-31"),
                      QStringLiteral("1"), QVariant()});
    r.setFormula(QStringLiteral("uEmpat"), QString::number(7));
    r.setFormula(QStringLiteral("uNempat"), QStringLiteral("Edifício \"Aurora\" {x}"));

    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    ASSERT_EQ(doc->pages.size(), 1);
    EXPECT_EQ(doc->pages[0].texts(),
              QStringList({"7 - Edifício \"Aurora\" {x}", "Sem título",    //
                           "001", "1.234,50", "05/03/2024", "Sim", "1,50", //
                           "", "0,00", "", "Não", "2,25",                  //
                           "003", "-7,10", "31/12/2024", "Sim", "0,00", "Página 1 de 1"}));
}

// A masked value left empty prints blank; an optional segment prints only
// with every value in it filled ("(11) " before a phone, never "() ").
TEST(ReportLayout, EmptyMaskedValuesAndOptionalSegmentsPrintBlank)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Ficha.rpt"));
    writeFile(path, QStringLiteral("table T\n"
                                   "band detail height 5\n"
                                   "  field 0 0 cep width 30\n"
                                   "  text 40 0 \"Fone: {?({ddd}) ?}{fone}\"\n"));
    Report r(path);
    r.table().setFields({{QStringLiteral("cep"), FieldKind::Text},
                         {QStringLiteral("ddd"), FieldKind::Text},
                         {QStringLiteral("fone"), FieldKind::Text}});
    r.table().addRow({QStringLiteral("_____-___"), QString(), QStringLiteral("3333-4444")});
    r.table().addRow({QStringLiteral("13010-100"), QStringLiteral("19"), QStringLiteral("3333")});
    r.table().addRow({QStringLiteral("13010-1__"), QStringLiteral("  "), QVariant()});
    r.table().addRow({QStringLiteral("___.___.___-__"), QStringLiteral("11"), QString()});
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_EQ(doc->pages[0].texts(),
              QStringList({"", "Fone: 3333-4444", "13010-100", "Fone: (19) 3333", "13010-1__",
                           "Fone: ", "", "Fone: (11) "}));
}

// A separator prints only between two parts that are not blank: an empty
// part takes its separator with it, the line never begins or ends with one,
// a label before the parts stays, and a kept segment is a part.
TEST(ReportLayout, SeparatorsPrintOnlyBetweenFilledParts)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Juntas.rpt"));
    writeFile(path, QStringLiteral("table T\n"
                                   "band detail height 5\n"
                                   "  text 0 0 \"{rua}{|, |}{num}{| |}{comp}\"\n"
                                   "  text 60 0 \"Cidade: {cid}{| - |}{uf}\"\n"
                                   "  text 120 0 \"{?CEP {cep}?}{| - |}{cid}{|/|}Apto. {num}\"\n"));
    Report r(path);
    QList<report::Field> campos;
    for (const char *f : {"rua", "num", "comp", "cid", "uf", "cep"})
        campos.append({QString::fromLatin1(f), FieldKind::Text});
    r.table().setFields(campos);
    const struct
    {
        QVariantList row;
        QStringList texts;
    } cases[] = {
        {{"Rua Um", "10", "Sala 2", "Rio", "RJ", "20000-000"},
         {"Rua Um, 10 Sala 2", "Cidade: Rio - RJ", "CEP 20000-000 - Rio/Apto. 10"}},
        {{"", "10", "", "", "RJ", ""}, {"10", "Cidade: RJ", "Apto. 10"}},
        {{"Rua Um", "", "Sala 2", "Rio", "", ""}, {"Rua Um Sala 2", "Cidade: Rio", "Rio/Apto. "}},
        {{"Rua Um", " ", "", "", "  ", "20000-000"},
         {"Rua Um", "Cidade: ", "CEP 20000-000/Apto. "}},
        {{"", "", "", "", "", ""}, {"", "Cidade: ", "Apto. "}},
    };
    for (const auto &c : cases)
        r.table().addRow(c.row);
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    QStringList want;
    for (const auto &c : cases)
        want << c.texts;
    EXPECT_EQ(doc->pages[0].texts(), want);
}

// A third section of a number format is printed instead of a zero value; the
// other values print by the first two.
TEST(ReportFormat, ZeroSectionOfANumberFormat)
{
    using report::formatValue;
    const QVariant zero = QVariant::fromValue(Money());
    const QString blank = QStringLiteral("#,##0.00;-#,##0.00;");
    EXPECT_EQ(formatValue(zero, FieldKind::Currency, blank), QString());
    EXPECT_EQ(formatValue(zero, FieldKind::Currency, QStringLiteral("#,##0.00;-#,##0.00;-")),
              QStringLiteral("-"));
    EXPECT_EQ(formatValue(QVariant::fromValue(money("1234,5")), FieldKind::Currency, blank),
              QStringLiteral("1.234,50"));
    EXPECT_EQ(formatValue(QVariant::fromValue(money("-10")), FieldKind::Currency, blank),
              QStringLiteral("-10,00"));
    EXPECT_EQ(formatValue(0.0, FieldKind::Double, QStringLiteral("0.00;-0.00;")), QString());
    EXPECT_EQ(formatValue(2.5, FieldKind::Double, QStringLiteral("0.00;-0.00;")),
              QStringLiteral("2,50"));
    EXPECT_EQ(formatValue(zero, FieldKind::Currency, QStringLiteral("#,##0.00")),
              QStringLiteral("0,00"));
}

TEST(ReportLayout, PageBreakRepeatsThePageHeader)
{
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 16); // seven rows fit a page
    r.setFormula(QStringLiteral("uEmpat"), QStringLiteral("7"));
    r.setFormula(QStringLiteral("Titu"), QStringLiteral("Lista"));
    const auto doc = r.layout();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages.size(), 3);
    int next = 1;
    for (int p = 0; p < 3; ++p) {
        const QStringList t = doc->pages[p].texts();
        ASSERT_GE(t.size(), 3);
        EXPECT_EQ(t[0], QStringLiteral("7 - "));
        EXPECT_EQ(t[1], QStringLiteral("Lista"));
        EXPECT_EQ(t.last(), QStringLiteral("Página %1 de 3").arg(p + 1));
        // Each row's code, in order, continuing from the page before.
        for (int i = 2; i + 1 < t.size(); i += 5)
            EXPECT_EQ(t[i], QStringLiteral("%1").arg(next++, 3, 10, QChar(u'0')));
    }
    EXPECT_EQ(next, 17);
    // The first row of a page sits right under the header.
    EXPECT_DOUBLE_EQ(doc->pages[1].items[2].rect.y(), 15.0);
}

TEST(ReportLayout, GroupsWithTheirTotals)
{
    Report r(fixture(QStringLiteral("grupos.rpt")));
    r.table().setFields({{QStringLiteral("bloco"), FieldKind::Text},
                         {QStringLiteral("apto"), FieldKind::Text},
                         {QStringLiteral("valor"), FieldKind::Currency}});
    r.table().addRow(
        {QStringLiteral("A"), QStringLiteral("101"), QVariant::fromValue(money("10"))});
    r.table().addRow(
        {QStringLiteral("A"), QStringLiteral("102"), QVariant::fromValue(money("5,50"))});
    r.table().addRow(
        {QStringLiteral("B"), QStringLiteral("201"), QVariant::fromValue(money("7,25"))});
    const auto doc = r.layout();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->pages[0].texts(),
              QStringList({"Bloco A", "101", "10,00", "102", "5,50", "2 recibo(s)", "R$ 15,50",
                           "Bloco B", "201", "7,25", "1 recibo(s)", "R$ 7,25", //
                           "Total geral", "R$ 22,75"}));
}

// Bands shown only while a condition holds, and totals over the rows a
// condition takes: group rows apart from account rows, a formula that turns a
// section on, a count and a sum that leave the group rows out.
TEST(ReportLayout, ConditionalBandsAndFilteredTotals)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cond.rpt"));
    writeFile(path, QStringLiteral(R"rpt(table Contas
formula Caixa
band detail height 5 when Sintetico = "Sim"
  text 0 0 "[{Nome}]"
band detail height 5 when Sintetico <> "Sim" when Nome <> "Multas"
  text 0 0 "{Nome}"
  field 60 0 debit width 20
band detail height 5 when Nome = "Multas"
  text 0 0 "{Nome}"
  field 60 0 debit width 20 format "#,##0.00;(#,##0.00)"
band summary height 5 when @Caixa = "S"
  text 0 0 "com caixa"
band summary height 5
  count 0 0 where Sintetico = "Não" width 10
  sum 60 0 debit where Sintetico = "Não" width 20 align left
)rpt"));
    for (const char *caixa : {"S", "N"}) {
        Report r(path);
        r.table().setFields({{QStringLiteral("Nome"), FieldKind::Text},
                             {QStringLiteral("Sintetico"), FieldKind::YesNo},
                             {QStringLiteral("debit"), FieldKind::Currency}});
        r.table().addRow({QStringLiteral("Receitas"), true, QVariant::fromValue(money("300"))});
        r.table().addRow({QStringLiteral("Taxas"), false, QVariant::fromValue(money("100"))});
        r.table().addRow({QStringLiteral("Multas"), false, QVariant::fromValue(money("-200"))});
        r.setFormula(QStringLiteral("Caixa"), QString::fromLatin1(caixa));
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        QStringList expected{"[Receitas]", "Taxas", "100,00", "Multas", "(200,00)"};
        if (*caixa == 'S')
            expected << "com caixa";
        expected << "2"
                 << "-100,00";
        EXPECT_EQ(doc->pages[0].texts(), expected) << caixa;
    }
    // A condition on a field the program did not give is a fault of the template.
    writeFile(path, QStringLiteral("table T\nband detail height 5 when Falta = \"x\"\n"
                                   "  text 0 0 \"a\"\n"));
    Report r(path);
    r.table().setFields({{QStringLiteral("Nome"), FieldKind::Text}});
    r.table().addRow({QStringLiteral("x")});
    QString error;
    EXPECT_FALSE(r.layout(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("Falta"))) << error.toStdString();
}

// A third format section is for zero: an empty one prints nothing, as the
// unused item lines of a receipt need.
TEST(ReportLayout, ZeroSectionOfANumberFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("zero.rpt"));
    writeFile(path, QStringLiteral("table T\nband detail height 5\n"
                                   "  field 0 0 v width 20 format \"#,##0.00;-#,##0.00;\"\n"
                                   "  field 30 0 q width 20 format \"0.0000;-0.0000;-\"\n"
                                   "  field 60 0 v width 20 format \"#,##0.00;(#,##0.00)\"\n"));
    Report r(path);
    r.table().setFields(
        {{QStringLiteral("v"), FieldKind::Currency}, {QStringLiteral("q"), FieldKind::Double}});
    r.table().addRow({QVariant::fromValue(money("0")), 0.0});
    r.table().addRow({QVariant::fromValue(money("-5")), 2.5});
    r.table().addRow({QVariant::fromValue(money("1234,5")), -1.0});
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    EXPECT_EQ(doc->pages[0].texts(), QStringList({"", "-", "0,00", "-5,00", "2,5000", "(5,00)",
                                                  "1.234,50", "-1,0000", "1.234,50"}));
}

// A block of totals in a sub-report at the end of a list: its rows come from
// the program, its formulas are the report's, and a formula switches it off.
TEST(ReportLayout, SubreportWithFormulasAndTotalsByType)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fin.rpt"));
    writeFile(path, QStringLiteral(R"(table RFinanc
formula Tot
formula Titu
band detail height 5
  text 0 0 "{codigo}"
band summary height 5
  text 0 0 "fim {@Titu}"
  subreport 0 5 "FinTot.rpt"
begin subreport "FinTot.rpt"
  table FinTot
  formula Rodape "sem rodapé"
  band header height 5 when @Tot = "S"
    text 0 0 "Totais - {@Titu}"
  band detail height 5 when @Tot = "S"
    text 0 0 "{codigo} {nome}"
    field 60 0 vtotal width 20
  band footer height 5 when @Tot = "S"
    sum 0 0 vtotal where tipo = "H" width 20 align left
    sum 30 0 vtotal where tipo <> "H" width 20 align left
    field 60 0 @Rodape width 30
end subreport
)"));
    for (const char *tot : {"S", "N"}) {
        Report r(path);
        r.table().setFields({{QStringLiteral("codigo"), FieldKind::Text}});
        r.table().addRow({QStringLiteral("000001")});
        report::Table &t = r.subreport(QStringLiteral("FinTot.rpt")).table();
        if (*tot == 'S') {
            t.setFields({{QStringLiteral("codigo"), FieldKind::Text},
                         {QStringLiteral("nome"), FieldKind::Text},
                         {QStringLiteral("tipo"), FieldKind::Text},
                         {QStringLiteral("vtotal"), FieldKind::Currency}});
            t.addRow({QStringLiteral("001"), QStringLiteral("Taxa"), QStringLiteral("H"),
                      QVariant::fromValue(money("100"))});
            t.addRow({QStringLiteral("002"), QStringLiteral("Taxa d'água"), QStringLiteral("R"),
                      QVariant::fromValue(money("20,5"))});
            t.addRow({QStringLiteral("004"), QStringLiteral("Desconto"), QStringLiteral("D"),
                      QVariant::fromValue(money("-5"))});
        }
        r.setFormula(QStringLiteral("Tot"), QString::fromLatin1(tot));
        r.setFormula(QStringLiteral("Titu"), QStringLiteral("Março"));
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        QStringList expected{"000001", "fim Março"};
        if (*tot == 'S')
            expected << "Totais - Março"
                     << "001 Taxa"
                     << "100,00"
                     << "002 Taxa d'água"
                     << "20,50"
                     << "004 Desconto"
                     << "-5,00"
                     << "100,00"
                     << "15,50"
                     << "sem rodapé";
        EXPECT_EQ(doc->pages[0].texts(), expected) << tot;
    }
}

// A card with two tables of its own and a sub-report; the second case gives
// the residents' table and the sub-report no data at all.
TEST(ReportLayout, SecondTableAndSubreport)
{
    struct Case
    {
        bool withRows;
        QStringList expected;
    };
    const QList<Case> cases{
        {true,
         {"Cadastro de Apartamento - Solar", "Unidade 101: Ana", "Quitado", "Moradores",
          "Bia (2) 05/03/1970", "Caio (1) ", "Veículos (sem veículos: Não)", "ABC1234 Fiat/Uno",
          "XYZ9876 VW/Gol", "2 veículo(s)"}},
        {false,
         {"Cadastro de Apartamento - Solar", "Unidade 101: Ana", "Quitado", "Moradores",
          "Veículos (sem veículos: Sim)", "0 veículo(s)"}},
    };
    for (const Case &c : cases) {
        Report r(fixture(QStringLiteral("ficha.rpt")));
        r.table(QStringLiteral("Apto"))
            .setFields({{QStringLiteral("codigo"), FieldKind::Text},
                        {QStringLiteral("nome"), FieldKind::Text},
                        {QStringLiteral("quitado"), FieldKind::YesNo}});
        r.table(QStringLiteral("Apto")).addRow({QStringLiteral("101"), QStringLiteral("Ana"), 1});
        if (c.withRows) {
            report::Table &m = r.table(QStringLiteral("morad"));
            m.setFields({{QStringLiteral("codap"), FieldKind::Text},
                         {QStringLiteral("vinculo"), FieldKind::Text},
                         {QStringLiteral("nascto"), FieldKind::Text},
                         {QStringLiteral("nome"), FieldKind::Text}});
            m.addRow({QStringLiteral("101"), QStringLiteral("2"), QStringLiteral("05/03/1970"),
                      QStringLiteral("Bia")});
            m.addRow(
                {QStringLiteral("101"), QStringLiteral("1"), QVariant(), QStringLiteral("Caio")});
            report::Table &v = r.subreport(QStringLiteral("Vec.rpt")).table();
            v.setFields({{QStringLiteral("chapa"), FieldKind::Text},
                         {QStringLiteral("marca"), FieldKind::Text},
                         {QStringLiteral("modelo"), FieldKind::Text}});
            v.addRow({QStringLiteral("ABC1234"), QStringLiteral("Fiat"), QStringLiteral("Uno")});
            v.addRow({QStringLiteral("XYZ9876"), QStringLiteral("VW"), QStringLiteral("Gol")});
        } else {
            r.setFormula(QStringLiteral("Veiculos"), QStringLiteral("Sim"));
        }
        r.setFormula(QStringLiteral("uNempat"), QStringLiteral("Solar"));
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(doc->pages.size(), 1);
        EXPECT_EQ(doc->pages[0].texts(), c.expected);
        if (c.withRows) {
            // The sub-report flows from its place in the band, moved right by it.
            const auto &items = doc->pages[0].items;
            const auto heading = std::find_if(items.begin(), items.end(), [](const auto &i) {
                return i.text.startsWith(QStringLiteral("Veículos"));
            });
            const auto vehicle = std::find_if(items.begin(), items.end(), [](const auto &i) {
                return i.text == QStringLiteral("ABC1234 Fiat/Uno");
            });
            EXPECT_DOUBLE_EQ(vehicle->rect.x(), 15.0);
            EXPECT_DOUBLE_EQ(vehicle->rect.y(), heading->rect.y() + 5.0);
        }
    }
}

// A one-row table is read beside the rows of another (the statement printed
// on every receipt), and a band may end its page.
TEST(ReportLayout, OneRowTableBesideTheRows)
{
    Report r(fixture(QStringLiteral("balrec.rpt")));
    r.table(QStringLiteral("BalRec1"))
        .setFields({{QStringLiteral("linha00"), FieldKind::Text},
                    {QStringLiteral("linha01"), FieldKind::Text}});
    r.table(QStringLiteral("BalRec1"))
        .addRow({QStringLiteral("Saldo anterior"), QStringLiteral("Receitas")});
    r.table(QStringLiteral("BalRec2"))
        .setFields({{QStringLiteral("codigo"), FieldKind::Text},
                    {QStringLiteral("dvencto"), FieldKind::Text}});
    r.table(QStringLiteral("BalRec2"))
        .addRow({QStringLiteral("000001"), QStringLiteral("10/01/2024")});
    r.table(QStringLiteral("BalRec2"))
        .addRow({QStringLiteral("000002"), QStringLiteral("10/02/2024")});
    const auto doc = r.layout();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages.size(), 2);
    EXPECT_EQ(doc->pages[0].texts(),
              QStringList({"Saldo anterior", "Receitas", "Recibo 000001 vence em 10/01/2024"}));
    EXPECT_EQ(doc->pages[1].texts(),
              QStringList({"Saldo anterior", "Receitas", "Recibo 000002 vence em 10/02/2024"}));
}

TEST(ReportLayout, TwoColumnLabelSheet)
{
    Report r(fixture(QStringLiteral("etiquetas.rpt")));
    r.table().setFields({{QStringLiteral("Codigo"), FieldKind::Text},
                         {QStringLiteral("Nome"), FieldKind::Text},
                         {QStringLiteral("Endereço"), FieldKind::Text},
                         {QStringLiteral("Cidade"), FieldKind::Text},
                         {QStringLiteral("UF"), FieldKind::Text},
                         {QStringLiteral("CEP"), FieldKind::Text}});
    for (int i = 0; i < 25; ++i)
        r.table().addRow({QString::number(i), QStringLiteral("Nome %1").arg(i),
                          QStringLiteral("Rua %1, 10 ").arg(i), QStringLiteral("Recife"),
                          QStringLiteral("PE"), QStringLiteral("50000-000")});
    const auto doc = r.layout();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages.size(), 2);
    int label = 0;
    for (int p = 0; p < 2; ++p) {
        const auto &items = doc->pages[p].items;
        ASSERT_EQ(items.size(), (p == 0 ? 20 : 5) * 4);
        for (int i = 0; i < items.size() / 4; ++i, ++label) {
            const report::PageItem &name = items[i * 4];
            EXPECT_EQ(name.text, QStringLiteral("Nome %1").arg(label));
            EXPECT_NEAR(name.rect.x(), 4 + (i % 2) * 101.6 + 3, 1e-9);
            EXPECT_NEAR(name.rect.y(), 12.7 + (i / 2) * 25.4 + 2, 1e-9);
            EXPECT_EQ(items[i * 4 + 2].text, QStringLiteral("Recife - PE"));
        }
    }

    // The fixed-text labels: no rows, the label repeated to fill the sheets.
    Report fixed(fixture(QStringLiteral("etiqpadr.rpt")));
    fixed.setFormula(QStringLiteral("L0"), QStringLiteral("Condomínio Solar"));
    fixed.setDetailCopies(2 * 20);
    const auto sheets = fixed.layout();
    ASSERT_TRUE(sheets);
    ASSERT_EQ(sheets->pages.size(), 2);
    for (const report::Page &p : sheets->pages)
        EXPECT_EQ(p.texts().count(QStringLiteral("Condomínio Solar")), 20);
}

TEST(ReportBarcode, BarsAreLibzintInterleaved2of5AtTheirSize)
{
    const QString code = QStringLiteral("23791380700000150001234090000001234512345670");
    EXPECT_EQ(report::interleaved2of5(code), itfByHand(code));
    EXPECT_TRUE(report::interleaved2of5(QStringLiteral("2379A")).isEmpty());

    Report r(fixture(QStringLiteral("boleto.rpt")));
    r.table().setFields({{QStringLiteral("NumDoc"), FieldKind::Text},
                         {QStringLiteral("barrabco"), FieldKind::Text}});
    r.table().addRow({QStringLiteral("000123"), code});
    const auto doc = r.layout();
    ASSERT_TRUE(doc);
    const report::PageItem &bar = doc->pages[0].items[1];
    ASSERT_EQ(bar.kind, report::PageItem::Kind::Barcode);
    EXPECT_EQ(bar.bars, itfByHand(code));
    EXPECT_EQ(bar.bars.size(), 405);
    // 405 modules of 0,254 mm by 13 mm: the slip's printed size.
    EXPECT_NEAR(bar.rect.width(), 102.87, 1e-9);
    EXPECT_DOUBLE_EQ(bar.rect.height(), 13.0);
    // Placed at 15 mm, it starts on the paper's module grid: 59 modules from
    // the edge, so that every bar falls on whole dots at 300 and 600 dpi.
    EXPECT_NEAR(bar.rect.x(), 59 * 0.254, 1e-9);
}

TEST(ReportOutput, PdfHasThePages)
{
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 16);
    const QString path = dir.filePath(QStringLiteral("lista.pdf"));
    QString error;
    ASSERT_TRUE(r.writePdf(path, &error)) << error.toStdString();
    EXPECT_EQ(pdfPages(path), 3);
}

TEST(ReportOutput, EmptyRowsShowNothing)
{
    closeReportWindow();
    ui::ScriptedResponder responder;
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 0);
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.preview(QStringLiteral("Lista")), Outcome::Empty);
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_FALSE(ui::isBusy());
}

TEST(ReportOutput, DirectPrintWritesOnePdfPerJob)
{
    QTemporaryDir dir;
    report::setDirectPrintFolder(dir.path());
    ui::ScriptedResponder responder;
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 8);
    EXPECT_EQ(r.printDirect(), Outcome::Done);
    EXPECT_EQ(r.printDirect(), Outcome::Done);
    const QStringList files =
        QDir(dir.path()).entryList({QStringLiteral("lista-*.pdf")}, QDir::Files);
    ASSERT_EQ(files.size(), 2);
    for (const QString &f : files)
        EXPECT_EQ(pdfPages(dir.filePath(f)), 2);

    // A folder that is gone is told, not reported as printed.
    report::setDirectPrintFolder(dir.filePath(QStringLiteral("sumiu")));
    EXPECT_EQ(r.printDirect(), Outcome::Failed);
    ASSERT_EQ(responder.shown().size(), 1);
    EXPECT_TRUE(responder.texts().first().contains(QStringLiteral("não foi impresso")));
    report::setDirectPrintFolder(QString());
}

// A missing or broken template, or one the program's data does not fit: the
// operator is told why, nothing is shown and the program goes on.
TEST(ReportOutput, FaultsAreToldInPortuguese)
{
    struct Case
    {
        const char *file;
        const char *content; // nullptr: no such file
        std::function<void(Report &)> feed;
        QString expected;
    };
    QTemporaryDir dir;
    const QString folder = QDir::toNativeSeparators(QDir(dir.path()).absolutePath());
    auto oneRow = [](Report &r) {
        r.table().setFields({{QStringLiteral("abc"), FieldKind::Text}});
        r.table().addRow({QStringLiteral("x")});
    };
    const QList<Case> cases{
        {"Falta.rpt", nullptr, oneRow,
         QStringLiteral("O modelo de relatório \"Falta.rpt\" não foi encontrado na pasta \"%1\".")
             .arg(folder)},
        {"Comando.rpt", "paper A4\n\ntxt 0 0 \"a\"\n", oneRow,
         QStringLiteral(
             "Erro no modelo de relatório \"Comando.rpt\", linha 3: comando desconhecido "
             "\"txt\".")},
        {"Aspas.rpt", "band detail height 5\n  text 0 0 \"aberto\n", oneRow,
         QStringLiteral("Erro no modelo de relatório \"Aspas.rpt\", linha 2: texto entre aspas sem "
                        "a aspa final.")},
        {"Fora.rpt", "table T\ntext 0 0 \"a\"\n", oneRow,
         QStringLiteral("Erro no modelo de relatório \"Fora.rpt\", linha 2: item \"text\" fora de "
                        "uma seção (\"band\").")},
        {"Campo.rpt", "table T\nband detail height 5\n  field 0 0 xyz\n", oneRow,
         QStringLiteral("O modelo de relatório \"Campo.rpt\" não confere com os dados do programa: "
                        "o campo \"T.xyz\" (linha 3) não foi declarado.")},
        {"Tabela.rpt", "table T\nband detail height 5\n  field 0 0 abc\n",
         [&](Report &r) {
             oneRow(r);
             r.table(QStringLiteral("Outra")).setFields({});
         },
         QStringLiteral(
             "O modelo de relatório \"Tabela.rpt\" não confere com os dados do programa: "
             "o modelo não tem a tabela \"Outra\".")},
        {"Separador.rpt", "table T\nband detail height 5\n  text 0 0 \"{abc}{| - \"\n", oneRow,
         QStringLiteral("Erro no modelo de relatório \"Separador.rpt\", linha 3: \"{|\" sem \"|}\" "
                        "no texto.")},
        {"Opcional.rpt", "table T\nband detail height 5\n  text 0 0 \"a {?({abc}) b\"\n", oneRow,
         QStringLiteral("Erro no modelo de relatório \"Opcional.rpt\", linha 3: \"{?\" sem \"?}\" "
                        "no texto.")},
        {"Soma.rpt", "table T\nband summary height 5\n  sum 0 0 abc\n", oneRow,
         QStringLiteral("O modelo de relatório \"Soma.rpt\" não confere com os dados do programa: "
                        "\"sum\" do campo \"T.abc\" (linha 3), que não é numérico.")},
    };
    closeReportWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        if (c.content)
            writeFile(path, QString::fromUtf8(c.content));
        ui::ScriptedResponder responder;
        Report r(path);
        c.feed(r);
        EXPECT_EQ(r.errorText(), c.expected);
        EXPECT_EQ(r.preview(QStringLiteral("Relatório")), Outcome::Failed);
        EXPECT_EQ(responder.texts(),
                  QStringList{c.expected + QStringLiteral("\nO relatório não foi emitido.")});
        ASSERT_EQ(responder.shown().size(), 1);
        EXPECT_EQ(responder.shown().first().icon, ui::Icon::Critical);
        EXPECT_EQ(frmRelatorio::current(), nullptr);
        EXPECT_FALSE(ui::isBusy());
    }
}

TEST(ReportTemplates, ShippedTemplatesAreReadable)
{
    const QStringList files =
        QDir(qvtest::appDir()).entryList({QStringLiteral("*.rpt")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString &f : files) {
        QString error;
        EXPECT_TRUE(report::loadTemplate(qvtest::appDir() + f, &error)) << error.toStdString();
    }
}

// The report window: one shared window whose report and caption the next
// report replaces; refresh reads the template again; PDF and page moves.
TEST(ReportWindow, SecondReportReplacesTheFirst)
{
    closeReportWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lista.rpt"));
    QFile::copy(fixture(QStringLiteral("lista.rpt")), path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ui::ScriptedResponder responder;

    Report first(path);
    fillList(first, 3);
    ASSERT_EQ(first.preview(QStringLiteral("Tipos de Apartamentos")), Outcome::Done);
    frmRelatorio *w = frmRelatorio::current();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isWindow());
    EXPECT_EQ(w->parentWidget(), nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Tipos de Apartamentos"));
    EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    Report second(path);
    fillList(second, 16);
    ASSERT_EQ(second.preview(QStringLiteral("Relação de Blocos")), Outcome::Done);
    EXPECT_EQ(frmRelatorio::current(), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Relação de Blocos"));
    EXPECT_EQ(w->document().pages.size(), 3);
    EXPECT_EQ(w->preview()->pageCount(), 3);
    w->irParaPagina(3);
    EXPECT_EQ(w->currentPage(), 3);

    const QString pdf = dir.filePath(QStringLiteral("copia.pdf"));
    ASSERT_TRUE(w->salvarPdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 3);

    // Refresh takes the template as it now stands.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("band summary height 5\n  text 0 0 \"Fim da lista\"\n");
    f.close();
    w->atualizar();
    EXPECT_TRUE(w->document().pages.last().texts().contains(QStringLiteral("Fim da lista")));

    // The report that asks for a window of its own leaves the shared one alone.
    QPointer<frmRelatorio> own = frmRelatorio::novaJanela();
    EXPECT_TRUE(own->windowTitle().isEmpty());
    ASSERT_EQ(first.preview(QString(), own), Outcome::Done);
    EXPECT_EQ(own->document().pages.size(), 1);
    EXPECT_EQ(frmRelatorio::current(), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Relação de Blocos"));
    own->close();
    EXPECT_TRUE(responder.shown().isEmpty());
    closeReportWindow();
}

// The report window from the keyboard: pages, print, PDF (the caption as the
// proposed file name and as the PDF's title) and Esc to close.
TEST(ReportWindow, KeysTurnPagesPrintSaveAndClose)
{
    closeReportWindow();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lista.rpt"));
    QFile::copy(fixture(QStringLiteral("lista.rpt")), path);
    ui::ScriptedResponder responder;
    Report r(path);
    fillList(r, 16);
    const QString titulo = QStringLiteral("Relação de Blocos");
    ASSERT_EQ(r.preview(titulo), Outcome::Done);
    QPointer<frmRelatorio> w = frmRelatorio::current();
    ASSERT_TRUE(w);
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QWidget *alvo = w->preview();
    alvo->setFocus();

    const struct
    {
        Qt::Key key;
        int page;
    } pages[] = {{Qt::Key_End, 3},      {Qt::Key_PageUp, 2},   {Qt::Key_Home, 1},
                 {Qt::Key_PageDown, 2}, {Qt::Key_PageDown, 3}, {Qt::Key_PageDown, 3}};
    for (const auto &p : pages) {
        QTest::keyClick(alvo, p.key);
        EXPECT_EQ(w->currentPage(), p.page) << p.key;
    }

    // The documents folder when there is one, else the home folder.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    EXPECT_EQ(w->pdfProposto(), QDir(home.path()).filePath(titulo + QStringLiteral(".pdf")));
    ASSERT_TRUE(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    EXPECT_EQ(w->pdfProposto(), home.filePath(QStringLiteral("Documents/Relação de Blocos.pdf")));
    // The folder the program hands over comes before both: the dialogs open
    // there.
    QTemporaryDir compartilhada;
    report::setPdfFolder(compartilhada.path());
    const auto semPasta = qScopeGuard([] { report::setPdfFolder(QString()); });
    const QString proposto = compartilhada.filePath(QStringLiteral("Relação de Blocos.pdf"));
    EXPECT_EQ(w->pdfProposto(), proposto);

    QStringList dialogos;
    QString oferecido, aberta;
    ui::ModalScript script({
        [&](QDialog *d) {
            dialogos << d->windowTitle();
            d->reject();
        },
        [&](QDialog *d) {
            dialogos << d->windowTitle();
            if (auto *f = qobject_cast<QFileDialog *>(d)) {
                oferecido = f->selectedFiles().value(0);
                aberta = f->directory().absolutePath();
            }
            d->reject();
        },
    });
    QTest::keyClick(alvo, Qt::Key_P, Qt::ControlModifier);
    QTest::keyClick(alvo, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(dialogos,
              (QStringList{QStringLiteral("Imprimir"), QStringLiteral("Salvar como PDF")}));
    EXPECT_EQ(oferecido, proposto);
    EXPECT_EQ(aberta, QDir(compartilhada.path()).absolutePath());
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    if (oldConfig.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");

    // The PDF's title is the caption (UTF-16 in the file's information).
    const QString pdf = dir.filePath(QStringLiteral("blocos.pdf"));
    ASSERT_TRUE(w->salvarPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringEncoder utf16(QStringEncoder::Utf16BE);
    const QByteArray esperado = utf16(QStringLiteral("Blocos"));
    const QByteArray conteudo = f.readAll();
    const qsizetype at = conteudo.indexOf("/Title");
    ASSERT_GE(at, 0);
    EXPECT_TRUE(conteudo.mid(at, 200).contains(esperado));

    // The dialogs took the activation with them: offscreen, no window
    // manager hands it back.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(alvo, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// The print and "Salvar como PDF" dialogs look at the chosen name before
// they close (the toolkit's own would try the name, or ask to replace what is
// no file): a link under it is refused in words and the dialog stays open.
TEST(ReportWindow, TheDialogsRefuseANameThatIsNoPlainFile)
{
    closeReportWindow();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("alvo.pdf"));
    ASSERT_EQ(::symlink("nenhum.pdf", QFile::encodeName(target).constData()), 0);
    const QString refused =
        QStringLiteral("Não foi possível gravar o arquivo \"%1\": o nome é um atalho, não um "
                       "arquivo.")
            .arg(QDir::toNativeSeparators(target));
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 14);
    ASSERT_TRUE(w);
    waitForAllPages(w);
    for (const bool print : {false, true}) {
        SCOPED_TRACE(print ? "print" : "pdf");
        ui::ScriptedResponder responder;
        bool stayed = false;
        ui::ModalScript script({[&](QDialog *d) {
            if (print) {
                auto *file = d->findChild<QLineEdit *>(QStringLiteral("filename"));
                ASSERT_TRUE(file && file->isEnabled()) << "no print into a file here";
                file->setText(target);
            } else {
                qobject_cast<QFileDialog *>(d)->selectFile(target);
            }
            d->accept();
            stayed = d->result() != QDialog::Accepted;
            d->reject();
        }});
        if (print)
            w->imprimir();
        else
            EXPECT_FALSE(w->salvarPdf({}));
        EXPECT_TRUE(stayed) << "the dialog took the name";
        EXPECT_EQ(responder.texts(), QStringList{refused});
        EXPECT_EQ(
            ::access(QFile::encodeName(dir.filePath(QStringLiteral("nenhum.pdf"))).constData(),
                     F_OK),
            -1);
    }
    closeReportWindow();
}

// Straight to the printer with no printer installed: the operator is told so
// in plain words (no template file named) and may see the document instead,
// in a window of its own titled by what it shows, from which it can be saved.
TEST(ReportOutput, WithoutAPrinterTheDocumentIsOfferedOnTheScreen)
{
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer";
    closeReportWindow();
    report::setDirectPrintFolder(QString());
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 8);
    for (Answer resposta : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(int(resposta));
        ui::ScriptedResponder responder({resposta});
        const QSet<QWidget *> antes(QApplication::topLevelWidgets().cbegin(),
                                    QApplication::topLevelWidgets().cend());
        EXPECT_EQ(r.printDirect(QStringLiteral("Recibo 000012")),
                  resposta == Answer::Yes ? Outcome::Done : Outcome::Failed);
        ASSERT_EQ(responder.shown().size(), 1);
        const ui::ShownBox &box = responder.shown()[0];
        EXPECT_TRUE(box.text.startsWith(
            QStringLiteral("Não há nenhuma impressora instalada neste computador.")));
        EXPECT_TRUE(box.text.contains(QStringLiteral("PDF")));
        EXPECT_FALSE(box.text.contains(QStringLiteral(".rpt")));
        EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
        frmRelatorio *novo = nullptr;
        for (QWidget *t : QApplication::topLevelWidgets())
            if (!antes.contains(t) && qobject_cast<frmRelatorio *>(t) && t->isVisible())
                novo = static_cast<frmRelatorio *>(t);
        if (resposta == Answer::No) {
            EXPECT_EQ(novo, nullptr);
            continue;
        }
        ASSERT_TRUE(novo);
        EXPECT_EQ(novo->windowTitle(), QStringLiteral("Recibo 000012"));
        EXPECT_EQ(novo->document().pages.size(), 2u);
        // The shared report window stays free for the next report.
        EXPECT_NE(novo, frmRelatorio::current());
        novo->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(ui::isBusy());
}

// A long report is laid out a page at a time: each page reaches the writer
// finished, its page count in place, in the order and with the texts the
// whole layout gives; a writer that refuses a page stops the layout there.
TEST(ReportOutput, PagesAreHandedOneAtATimeAsTheWholeLayoutMakesThem)
{
    QString error;
    const auto t = report::loadTemplate(fixture(QStringLiteral("lista.rpt")), &error);
    ASSERT_TRUE(t) << error.toStdString();
    report::Table itens(QStringLiteral("Itens"));
    itens.setFields({{QStringLiteral("codigo"), FieldKind::Text},
                     {QStringLiteral("valor"), FieldKind::Currency},
                     {QStringLiteral("data"), FieldKind::Date},
                     {QStringLiteral("ativo"), FieldKind::YesNo},
                     {QStringLiteral("taxa"), FieldKind::Double}});
    for (int i = 1; i <= 16; ++i)
        itens.addRow(
            {QStringLiteral("%1").arg(i, 3, 10, QChar(u'0')), QVariant(), QVariant(), false, 0});
    report::ReportData data;
    data.tables = {itens};
    data.formulas.insert(QStringLiteral("titu"), QStringLiteral("Lista"));
    const auto whole = report::layoutReport(*t, data, &error);
    ASSERT_TRUE(whole);
    ASSERT_EQ(whole->pages.size(), 3);

    QList<QStringList> handed;
    const auto paper = report::layoutPages(
        *t, data,
        [&](const report::Page &p) {
            handed << p.texts();
            return true;
        },
        &error);
    ASSERT_TRUE(paper);
    EXPECT_TRUE(paper->pages.isEmpty());
    EXPECT_EQ(paper->paperMm, whole->paperMm);
    ASSERT_EQ(handed.size(), 3);
    for (int p = 0; p < 3; ++p) {
        EXPECT_EQ(handed[p], whole->pages[p].texts());
        EXPECT_EQ(handed[p].last(), QStringLiteral("Página %1 de 3").arg(p + 1));
    }

    int offered = 0;
    EXPECT_FALSE(report::layoutPages(
        *t, data,
        [&](const report::Page &) {
            ++offered;
            return false;
        },
        &error));
    EXPECT_EQ(offered, 1);

    // A mismatch is told before any page.
    report::ReportData wrong = data;
    wrong.tables = {};
    offered = 0;
    EXPECT_FALSE(report::layoutPages(
        *t, wrong,
        [&](const report::Page &) {
            ++offered;
            return true;
        },
        &error));
    EXPECT_EQ(offered, 0);
    EXPECT_EQ(error, report::checkLayout(*t, wrong));
    EXPECT_FALSE(error.isEmpty());
}

// The report window keeps its pages packed: unpacked, each is the page the
// layout made, item for item (every kind of item, fonts, wrapped and aligned
// texts, accented and non-Latin texts, the page count in place).
TEST(ReportPages, PackedPagesAreTheLaidOutPages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Tudo.rpt"));
    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::black);
    ASSERT_TRUE(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    writeFile(path, QStringLiteral("paper 100 80\n"
                                   "margins 5 5 5 5\n"
                                   "table Itens\n"
                                   "band pageheader height 10\n"
                                   "  text 0 0 \"Cabeçalho\" size 10 bold\n"
                                   "  box 0 0 90 9 thickness 0.4\n"
                                   "  image 80 1 8 8 \"logo.png\"\n"
                                   "band detail height 12\n"
                                   "  field 0 0 codigo width 15 italic\n"
                                   "  text 16 0 \"{descr}\" width 40 height 8 wrap align center\n"
                                   "  barcode 58 0 digitos height 8\n"
                                   "  line 0 11 90 11 thickness 0.1\n"
                                   "band pagefooter height 5\n"
                                   "  text 0 0 \"Página {#page} de {#pages}\" align right\n"));
    Report r(path);
    r.table().setFields({{QStringLiteral("codigo"), FieldKind::Text},
                         {QStringLiteral("descr"), FieldKind::Text},
                         {QStringLiteral("digitos"), FieldKind::Text}});
    const QStringList descr{QStringLiteral("Água e esgoto"), QString(),
                            QStringLiteral("Fundo de reserva das obras"),
                            QStringLiteral("€ 𝄞 ção")};
    for (int i = 0; i < 14; ++i)
        r.table().addRow({QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0')), descr[i % 4],
                          QStringLiteral("1234567890")});
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    const auto pages = r.pages(&error);
    ASSERT_TRUE(pages) << error.toStdString();
    ASSERT_GE(doc->pages.size(), 3);
    ASSERT_EQ(pages->size(), doc->pages.size());
    EXPECT_EQ(pages->paper().paperMm, doc->paperMm);
    EXPECT_EQ(pages->paper().orientation, doc->orientation);
    EXPECT_TRUE(pages->paper().pages.isEmpty());
    for (int p = 0; p < pages->size(); ++p) {
        SCOPED_TRACE(p);
        expectSamePage(pages->page(p), doc->pages[p]);
    }
    EXPECT_EQ(pages->page(0).texts().last(),
              QStringLiteral("Página 1 de %1").arg(doc->pages.size()));
    // The packed pages are far smaller than the items they stand for.
    EXPECT_LT(pages->bytes() * 4, qint64(doc->pages.size() * doc->pages[0].items.size()
                                         * qint64(sizeof(report::PageItem))));
}

// The report window shows the page the layout made under the number it
// shows, the first, any other and the last; a report of one page is one
// page; a report with no rows opens no window.
TEST(ReportWindow, ShowsEachPageAsTheLayoutMakesIt)
{
    closeReportWindow();
    ui::ScriptedResponder responder;
    for (int rows : {16, 1}) {
        SCOPED_TRACE(rows);
        Report r(fixture(QStringLiteral("lista.rpt")));
        fillList(r, rows);
        QString error;
        const auto doc = r.layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(r.preview(QStringLiteral("Lista")), Outcome::Done);
        frmRelatorio *w = frmRelatorio::current();
        ASSERT_TRUE(w);
        waitForAllPages(w);
        const int last = int(doc->pages.size());
        EXPECT_EQ(w->preview()->pageCount(), last);
        EXPECT_EQ(shownTotal(w), QStringLiteral("de %1").arg(last));
        auto *spin = w->findChild<QSpinBox *>(QStringLiteral("spnPagina"));
        EXPECT_EQ(spin->maximum(), last);
        for (int p : {1, last / 2 + 1, last, last + 1}) {
            w->irParaPagina(p);
            const int shown = std::min(p, last);
            EXPECT_EQ(w->currentPage(), shown);
            EXPECT_EQ(spin->value(), shown);
            expectSamePage(w->preview()->shownPage(), doc->pages[shown - 1]);
        }
        // Typed into the page box.
        spin->setValue(1);
        EXPECT_EQ(w->currentPage(), 1);
        expectSamePage(w->preview()->shownPage(), doc->pages[0]);
    }
    closeReportWindow();

    Report vazio(fixture(QStringLiteral("lista.rpt")));
    fillList(vazio, 0);
    EXPECT_EQ(vazio.preview(QStringLiteral("Lista")), Outcome::Empty);
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// Laid out once with a mark for the page count, a report's pages are those of
// the whole layout once the count is put in; the text that prints it was
// measured with room for any count, so it fits its box whatever the count
// (here the box holds the text only at a smaller size) and no page break
// depends on it: the rows of the first pages fall where they fall in a
// report of fewer pages.
TEST(ReportPages, PageCountIsPutInAfterASinglePassAndMovesNoBreak)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Contagem.rpt"));
    writeFile(path,
              QStringLiteral("paper 100 60\n"
                             "margins 5 5 5 5\n"
                             "font \"DejaVu Sans\" size 8\n"
                             "table Itens\n"
                             "band detail height 5\n"
                             "  field 0 0 codigo width 15\n"
                             "  text 20 0 \"{codigo} de {#pages} páginas\" width 24 grow\n"
                             "band pagefooter height 5\n"
                             "  text 0 0 \"Página {#page} de {#pages}\" width 21 shrink 4\n"));
    QString error;
    const auto t = report::loadTemplate(path, &error);
    ASSERT_TRUE(t) << error.toStdString();
    const auto data = [](int rows) {
        report::Table itens(QStringLiteral("Itens"));
        itens.setFields({{QStringLiteral("codigo"), FieldKind::Text}});
        for (int i = 1; i <= rows; ++i)
            itens.addRow({QStringLiteral("%1").arg(i, 3, 10, QChar(u'0'))});
        report::ReportData d;
        d.tables = {itens};
        return d;
    };
    const auto few = report::layoutReport(*t, data(30), &error);
    ASSERT_TRUE(few);
    const auto many = report::layoutReport(*t, data(200), &error);
    ASSERT_TRUE(many);
    ASSERT_LT(few->pages.size(), 10);
    ASSERT_GE(many->pages.size(), 10);
    // The rows of the few pages are where the longer report puts them.
    for (int p = 0; p < few->pages.size() - 1; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(few->pages[p].items.size(), many->pages[p].items.size());
        for (int i = 0; i < few->pages[p].items.size(); ++i)
            EXPECT_EQ(few->pages[p].items[i].rect, many->pages[p].items[i].rect);
    }

    // Laid out once (the report window's way) and twice (a print's).
    QList<report::Page> once, twice;
    const auto into = [](QList<report::Page> &pages) {
        return [&pages](const report::Page &p) {
            pages << p;
            return true;
        };
    };
    ASSERT_TRUE(report::layoutPagesOnce(*t, data(200), into(once), &error));
    ASSERT_TRUE(report::layoutPages(*t, data(200), into(twice), &error));
    ASSERT_EQ(once.size(), many->pages.size());
    ASSERT_EQ(twice.size(), many->pages.size());
    const QString total = QString::number(many->pages.size());
    for (int p = 0; p < once.size(); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(withCount(once[p], QStringLiteral("…")).texts().last(),
                  QStringLiteral("Página %1 de …").arg(p + 1));
        report::fillPageCount(once[p], int(once.size()));
        expectSamePage(once[p], many->pages[p]);
        expectSamePage(twice[p], many->pages[p]);
        EXPECT_EQ(once[p].texts().last(), QStringLiteral("Página %1 de %2").arg(p + 1).arg(total));
        for (const report::PageItem &i : once[p].items)
            EXPECT_TRUE(report::textFits(i)) << i.text.toStdString();
    }
    EXPECT_TRUE(many->overflows.isEmpty());
}

// The report window opens on the first page while the rest are laid out in
// the background: it shows the pages laid out so far, each as the layout
// makes it, "…" for the count (in the page box and on the page) with a
// progress bar and "Interromper"; then the count, on every page.
TEST(ReportWindow, LaysOutInTheBackgroundShowingThePagesItHas)
{
    closeReportWindow();
    ui::ScriptedResponder responder;
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 3000);
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    const int last = int(doc->pages.size());
    ASSERT_GT(last, 400);

    ASSERT_EQ(r.preview(QStringLiteral("Lista")), Outcome::Done);
    QPointer<frmRelatorio> w = frmRelatorio::current();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->currentPage(), 1);
    auto *progresso = w->findChild<QProgressBar *>(QStringLiteral("barProgresso"));
    ASSERT_TRUE(progresso);
    if (w->paginando()) {
        EXPECT_EQ(shownTotal(w), QStringLiteral("de …"));
        EXPECT_TRUE(progresso->isVisible());
        EXPECT_TRUE(w->findChild<QPushButton *>(QStringLiteral("cmdInterromper"))->isVisible());
        EXPECT_EQ(w->preview()->shownPage().texts().last(), QStringLiteral("Página 1 de …"));
    }
    const int laidOut = w->preview()->pageCount();
    ASSERT_GE(laidOut, 1);
    const QList<report::Page> once = listPagesOnce(r, laidOut);
    for (int p : {1, laidOut}) {
        SCOPED_TRACE(p);
        w->irParaPagina(p);
        EXPECT_EQ(w->currentPage(), p);
        const QString count = w->paginando() ? QStringLiteral("…") : QString::number(last);
        expectSamePage(w->preview()->shownPage(), withCount(once[p - 1], count));
    }

    waitForAllPages(w);
    EXPECT_EQ(shownTotal(w), QStringLiteral("de %1").arg(last));
    EXPECT_FALSE(progresso->isVisible());
    EXPECT_FALSE(w->findChild<QPushButton *>(QStringLiteral("cmdInterromper"))->isVisible());
    EXPECT_EQ(w->findChild<QSpinBox *>(QStringLiteral("spnPagina"))->maximum(), last);
    for (int p : {laidOut, 1, last / 2, last}) {
        SCOPED_TRACE(p);
        w->irParaPagina(p);
        expectSamePage(w->preview()->shownPage(), doc->pages[p - 1]);
        EXPECT_EQ(w->preview()->shownPage().texts().last(),
                  QStringLiteral("Página %1 de %2").arg(p).arg(last));
    }
    EXPECT_TRUE(responder.shown().isEmpty());
    closeReportWindow();
}

// "Interromper" stops the layout: the pages laid out stay, as the layout made
// them, and no more come; a print or PDF afterwards lays the whole report out
// again. Closing the window, refreshing it or showing another report while
// pages are being laid out stops that layout and leaves nothing running.
TEST(ReportWindow, InterruptedOrClosedMidLayoutLeavesNoWorkBehind)
{
    closeReportWindow();
    ui::ScriptedResponder responder;
    QTemporaryDir dir;
    Report longo(fixture(QStringLiteral("lista.rpt")));
    fillList(longo, 30000);

    ASSERT_EQ(longo.preview(QStringLiteral("Lista")), Outcome::Done);
    QPointer<frmRelatorio> w = frmRelatorio::current();
    ASSERT_TRUE(w);
    const bool interrompida = w->paginando();
    w->interromper();
    EXPECT_FALSE(w->paginando());
    const int laidOut = w->preview()->pageCount();
    ASSERT_GE(laidOut, 1);
    if (interrompida) {
        // Short in the toolbar, said in full under the page.
        EXPECT_EQ(shownTotal(w), QStringLiteral("de %1*").arg(laidOut));
        EXPECT_FALSE(w->findChild<QProgressBar *>(QStringLiteral("barProgresso"))->isVisible());
        const auto *estado = w->findChild<QLabel *>(QStringLiteral("lblEstado"));
        EXPECT_TRUE(estado->isVisible());
        EXPECT_TRUE(estado->text().startsWith(
            QStringLiteral("Paginação interrompida com %1 páginas prontas").arg(laidOut)));
    }
    // Nothing more comes: an interrupted layout lays out no page later. What
    // is shown is that nothing happens, so this wait is for a time.
    QTest::qWait(300);
    EXPECT_EQ(w->preview()->pageCount(), laidOut);
    // The pages shown are the first pages of the layout.
    const QList<report::Page> first = listPagesOnce(longo, laidOut);
    ASSERT_EQ(first.size(), laidOut);
    for (int p : {1, laidOut}) {
        SCOPED_TRACE(p);
        w->irParaPagina(p);
        const QString count = interrompida ? QStringLiteral("…") : shownTotal(w).mid(3);
        expectSamePage(w->preview()->shownPage(), withCount(first[p - 1], count));
    }

    // A shorter report in the same window, interrupted, then saved whole.
    Report medio(fixture(QStringLiteral("lista.rpt")));
    fillList(medio, 700); // 100 pages
    ASSERT_EQ(medio.preview(QStringLiteral("Lista")), Outcome::Done);
    EXPECT_EQ(frmRelatorio::current(), w);
    w->interromper();
    const QString pdf = dir.filePath(QStringLiteral("inteiro.pdf"));
    ASSERT_TRUE(w->salvarPdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 100);
    EXPECT_EQ(shownTotal(w), QStringLiteral("de 100"));

    // Refreshed, replaced and closed while laying out.
    ASSERT_EQ(longo.preview(QStringLiteral("Lista")), Outcome::Done);
    w->atualizar();
    ASSERT_EQ(longo.preview(QStringLiteral("Outra lista")), Outcome::Done);
    EXPECT_EQ(frmRelatorio::current(), w);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    // Nor does a message come after it closed: a wait for nothing to happen.
    QTest::qWait(100);
    EXPECT_TRUE(responder.shown().isEmpty());
}

// Looks at the report window at every turn of the event loop while a print
// or a PDF runs (between its pages), as the operator's eye would.
class Watcher
{
public:
    explicit Watcher(std::function<void()> look)
    {
        QObject::connect(&m_timer, &QTimer::timeout, std::move(look));
        m_timer.start(0);
    }

private:
    QTimer m_timer;
};

QString progressText(const frmRelatorio *w)
{
    return w->findChild<QProgressBar *>(QStringLiteral("barProgresso"))->text();
}

QPushButton *stopButton(const frmRelatorio *w)
{
    return w->findChild<QPushButton *>(QStringLiteral("cmdInterromper"));
}

// The print dialog answered: every page into the PDF file `path`.
ui::ModalScript::Step printsInto(const QString &path)
{
    return [path](QDialog *d) {
        auto *dlg = qobject_cast<QPrintDialog *>(d);
        ASSERT_TRUE(dlg);
        dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
        dlg->printer()->setOutputFileName(path);
        dlg->printer()->setPrintRange(QPrinter::AllPages);
        d->setResult(QDialog::Accepted);
    };
}

// A long PDF or print is drawn a page at a time with its window alive: the
// strip under the page says which page it is at, the print and PDF buttons
// are off meanwhile, and "Interromper", clicked while it runs, stops it and
// leaves no file behind (nor the save's temporary one), with no message. A
// window closed while it writes stops the same way, then closes. Left alone,
// the PDF is written whole.
TEST(ReportWindow, LongPrintOrPdfShowsItsPageAndStops)
{
    closeReportWindow();
    ui::ScriptedResponder responder;
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 700); // 100 pages
    ASSERT_TRUE(w);
    waitForAllPages(w);
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    const QStringList antes = QDir(dir.path()).entryList(QDir::Files);

    enum Via { Pdf, Print, Close };
    for (Via via : {Pdf, Print, Close}) {
        SCOPED_TRACE(int(via));
        QStringList seen;
        bool offMeanwhile = true;
        Watcher watcher([&] {
            if (!w || w->tarefa() == frmRelatorio::Tarefa::Nenhuma)
                return;
            const QString text = progressText(w);
            if (seen.isEmpty() || seen.last() != text)
                seen << text;
            offMeanwhile = offMeanwhile
                           && !w->findChild<QAction *>(QStringLiteral("cmdPdf"))->isEnabled()
                           && !w->findChild<QAction *>(QStringLiteral("cmdImprimir"))->isEnabled();
            if (seen.size() == 3) {
                if (via == Close)
                    w->close();
                else
                    QTest::mouseClick(stopButton(w), Qt::LeftButton);
            }
        });
        const QString verb =
            via == Print ? QStringLiteral("Imprimindo") : QStringLiteral("Gravando");
        if (via == Print) {
            ui::ModalScript script({printsInto(pdf)});
            w->imprimir();
        } else {
            EXPECT_FALSE(w->salvarPdf(pdf));
        }
        // The page it is at, changing while it runs.
        ASSERT_EQ(seen.size(), 3);
        int before = 0;
        for (const QString &text : seen) {
            const auto m =
                QRegularExpression(verb + QStringLiteral(" página (\\d+) de 100")).match(text);
            ASSERT_TRUE(m.hasMatch()) << text.toStdString();
            EXPECT_GT(m.captured(1).toInt(), before);
            EXPECT_LT(m.captured(1).toInt(), 100);
            before = m.captured(1).toInt();
        }
        EXPECT_TRUE(offMeanwhile);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), antes);
        if (via == Close) {
            // Closed once the stopped write has ended, then deleted.
            QV_EXPECT_EVENTUALLY(!w);
            break;
        }
        EXPECT_EQ(w->tarefa(), frmRelatorio::Tarefa::Nenhuma);
        EXPECT_TRUE(w->findChild<QAction *>(QStringLiteral("cmdPdf"))->isEnabled());
        // The strip stays to say the print or the PDF was stopped, without
        // its progress or its stop button.
        EXPECT_EQ(w->desfecho(), via == Print
                                     ? QStringLiteral("Impressão interrompida: nenhum arquivo "
                                                      "foi gravado.")
                                     : QStringLiteral("Gravação interrompida: nenhum arquivo "
                                                      "foi gravado."));
        EXPECT_TRUE(w->findChild<QWidget *>(QStringLiteral("faixaProgresso"))->isVisible());
        EXPECT_FALSE(w->findChild<QProgressBar *>(QStringLiteral("barProgresso"))->isVisible());
        EXPECT_FALSE(stopButton(w)->isVisible());
        if (via == Pdf) {
            // Left alone, every page.
            QStringList all;
            Watcher whole([&] {
                if (w->tarefa() == frmRelatorio::Tarefa::Gravando)
                    all << progressText(w);
            });
            ASSERT_TRUE(w->salvarPdf(pdf));
            EXPECT_EQ(pdfPages(pdf), 100);
            EXPECT_EQ(all.value(all.size() - 1), QStringLiteral("Gravando página 100 de 100"));
            QFile::remove(pdf);
        }
    }
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.texts().join(u'|').toStdString();
    closeReportWindow();
}

// When a PDF, or a print into a file, ends, the strip under the page says
// how: the file written and its pages; stopped with no file written (a file
// already there keeps its content, whether saved or printed into); or
// failed, and why, in words, which a message says too. No partial file is
// left. It says so until another report is shown.
TEST(ReportWindow, PdfOrPrintSaysHowItEnded)
{
    closeReportWindow();
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 700); // 100 pages
    ASSERT_TRUE(w);
    waitForAllPages(w);
    const QString antigo = dir.filePath(QStringLiteral("antigo.pdf"));
    writeFile(antigo, QStringLiteral("o conteúdo de antes"));
    const auto nativo = [](const QString &path) {
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    };
    enum Fim { Gravado, Parado, Falhou };
    const struct
    {
        bool print;
        Fim fim;
        QString path;
        QString says;
    } cases[] = {
        {false, Gravado, dir.filePath(QStringLiteral("lista.pdf")),
         QStringLiteral("Arquivo \"%1\" gravado com 100 páginas.")},
        {false, Parado, dir.filePath(QStringLiteral("parado.pdf")),
         QStringLiteral("Gravação interrompida: nenhum arquivo foi gravado.")},
        {false, Parado, antigo,
         QStringLiteral("Gravação interrompida: o arquivo \"%1\" continua como estava.")},
        {false, Falhou, dir.filePath(QStringLiteral("sem pasta/lista.pdf")),
         QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo ou a pasta não "
                        "existe.")},
        {true, Gravado, dir.filePath(QStringLiteral("impresso.pdf")),
         QStringLiteral("Arquivo \"%1\" gravado com 100 páginas.")},
        {true, Parado, dir.filePath(QStringLiteral("parado.pdf")),
         QStringLiteral("Impressão interrompida: nenhum arquivo foi gravado.")},
        {true, Parado, antigo,
         QStringLiteral("Impressão interrompida: o arquivo \"%1\" continua como estava.")},
        {true, Falhou, dir.filePath(QStringLiteral("sem pasta/impresso.pdf")),
         QStringLiteral("Não foi possível gravar o arquivo \"%1\": o arquivo ou a pasta não "
                        "existe.")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.path.toStdString() + (k.print ? " print" : " pdf"));
        ui::ScriptedResponder responder;
        Watcher stop([&] {
            if (k.fim == Parado && w->tarefa() != frmRelatorio::Tarefa::Nenhuma
                && w->tarefa() != frmRelatorio::Tarefa::Aguardando)
                QTest::mouseClick(stopButton(w), Qt::LeftButton);
        });
        bool ok = false;
        if (k.print) {
            ui::ModalScript script({printsInto(k.path)});
            w->imprimir();
            ok = k.fim == Gravado;
        } else {
            ok = w->salvarPdf(k.path);
            EXPECT_EQ(ok, k.fim == Gravado);
        }
        const QString says =
            k.says.contains(QStringLiteral("%1")) ? k.says.arg(nativo(k.path)) : k.says;
        EXPECT_EQ(w->desfecho(), says);
        const auto *estado = w->findChild<QLabel *>(QStringLiteral("lblEstado"));
        EXPECT_TRUE(estado->isVisible());
        EXPECT_EQ(estado->text(), says);
        EXPECT_FALSE(stopButton(w)->isVisible());
        // A message only for a failure, saying the same.
        EXPECT_EQ(responder.texts(), k.fim == Falhou ? QStringList{says} : QStringList{});
        if (ok) {
            EXPECT_EQ(pdfPages(k.path), 100);
        } else if (k.path != antigo) {
            EXPECT_FALSE(QFileInfo::exists(k.path));
        }
    }
    // The file of before kept its content.
    QFile f(antigo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("o conteúdo de antes"));
    f.close();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files)
                == (QStringList{QStringLiteral("antigo.pdf"), QStringLiteral("impresso.pdf"),
                                QStringLiteral("lista.pdf")}));

    // Another report: the strip follows it.
    Report outro(fixture(QStringLiteral("lista.rpt")));
    ASSERT_EQ(previewList(outro, 14), w);
    waitForAllPages(w);
    EXPECT_TRUE(w->desfecho().isEmpty());
    EXPECT_FALSE(w->findChild<QWidget *>(QStringLiteral("faixaProgresso"))->isVisible());
    closeReportWindow();
}

namespace {

// A disk of its own, small enough to fill and to make read-only: a tmpfs
// mounted on a temporary folder, where this user may mount one. Elsewhere a
// full disk is stood in for by a limit on the size of the files this process
// writes: the write that crosses it is refused half done, as on a full disk,
// with a cause of its own.
class DiscoPequeno
{
public:
    DiscoPequeno() : m_dir("size=2m,mode=0700"), m_montado(m_dir.mounted()) {}
    ~DiscoPequeno() { limitar(false); }
    bool montado() const { return m_montado; }
    QString pasta() const { return m_dir.path(); }
    QString arquivo(const QString &nome) const { return m_dir.filePath(nome); }

    // Until `cheio(false)`, a file written here finds the disk full after
    // its first four kilobytes.
    void cheio(bool sim)
    {
        if (!m_montado) {
            limitar(sim);
            return;
        }
        const QString enchimento = m_dir.filePath(QStringLiteral(".enchimento"));
        QFile::remove(enchimento);
        if (!sim)
            return;
        QFile f(enchimento);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray bloco(4096, 'x');
        // Every block but the last.
        const qint64 livres = QStorageInfo(pasta()).bytesAvailable();
        for (qint64 n = 0; n + bloco.size() < livres; n += bloco.size())
            ASSERT_EQ(f.write(bloco), bloco.size());
        ASSERT_TRUE(f.flush());
    }
    void somenteLeitura(bool sim)
    {
        ASSERT_TRUE(m_montado);
        ASSERT_EQ(::mount(nullptr, caminho().constData(), nullptr,
                          MS_REMOUNT | MS_NOSUID | MS_NODEV | (sim ? MS_RDONLY : 0), nullptr),
                  0);
    }
    // What the operator is told for a disk full here.
    QString causaCheio() const
    {
        return m_montado ? QStringLiteral("o disco está cheio") : db::systemCause(EFBIG);
    }

private:
    QByteArray caminho() const { return QFile::encodeName(m_dir.path()); }
    void limitar(bool sim)
    {
        if (sim == m_limitado)
            return;
        if (sim) {
            std::signal(SIGXFSZ, SIG_IGN);
            ::getrlimit(RLIMIT_FSIZE, &m_antes);
            rlimit pouco = m_antes;
            pouco.rlim_cur = 4096;
            ::setrlimit(RLIMIT_FSIZE, &pouco);
        } else {
            ::setrlimit(RLIMIT_FSIZE, &m_antes);
        }
        m_limitado = sim;
    }

    qvtest::TmpfsFolder m_dir;
    bool m_montado = false;
    bool m_limitado = false;
    rlimit m_antes{};
};

} // namespace

namespace {

// However the jobs before it ended, a print into a file or a PDF writes the
// whole report (every page, each with its own text and "Página i de N") and
// says so, or says that it failed and why, in one report window: a print
// after a print that failed on a full disk, over a file already there too, a
// PDF after a failed print and a print after a failed PDF. The full disk is
// told as full for the print and the PDF alike, a read-only disk as such,
// and neither leaves any file behind nor touches the file already there.
enum Onde { Bom, Cheio, SoLeitura };
struct Passo
{
    bool imprime;
    Onde onde;
    const char *nome;
};

void escreveDepoisDeFalhas(std::initializer_list<Passo> passos)
{
    if (!pdfTexts(QString()))
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run scripts/install-deps";
    DiscoPequeno disco;
    if (!disco.montado() && std::any_of(passos.begin(), passos.end(), [](const Passo &p) {
            return p.onde == SoLeitura;
        }))
        GTEST_SKIP() << "sem um disco próprio para tornar somente leitura: montar um tmpfs "
                        "pede root (ou CAP_SYS_ADMIN)";
    closeReportWindow();
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 140); // 20 pages, larger than the room left
    ASSERT_TRUE(w);
    waitForAllPages(w);
    const report::Document doc = w->document();
    ASSERT_EQ(doc.pages.size(), 20);
    const auto nativo = [](const QString &path) {
        return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    };
    writeFile(dir.filePath(QStringLiteral("existente.pdf")), QStringLiteral("o de antes"));
    const QString antigo = disco.arquivo(QStringLiteral("antigo.pdf"));
    writeFile(antigo, QStringLiteral("o de antes"));

    for (const auto &p : passos) {
        const QString nome = QString::fromLatin1(p.nome);
        const QString path = p.onde == Bom ? dir.filePath(nome) : disco.arquivo(nome);
        SCOPED_TRACE(path.toStdString() + (p.imprime ? " print" : " pdf"));
        if (p.onde == Cheio)
            disco.cheio(true);
        if (p.onde == SoLeitura)
            disco.somenteLeitura(true);
        ui::ScriptedResponder responder;
        if (p.imprime) {
            ui::ModalScript script({printsInto(path)});
            w->imprimir();
            EXPECT_EQ(script.shownCount(), 1);
        } else {
            EXPECT_EQ(w->salvarPdf(path), p.onde == Bom);
        }
        if (p.onde == Cheio)
            disco.cheio(false);
        if (p.onde == SoLeitura)
            disco.somenteLeitura(false);

        if (p.onde != Bom) {
            const QString causa =
                p.onde == Cheio ? disco.causaCheio() : QStringLiteral("o disco só permite leitura");
            const QString says = QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.")
                                     .arg(nativo(path), causa);
            EXPECT_EQ(w->desfecho().toStdString(), says.toStdString());
            EXPECT_EQ(responder.texts().join(u'|').toStdString(), says.toStdString());
            // Nothing left beside the file, and the file there as it was.
            EXPECT_EQ(QDir(disco.pasta()).entryList(QDir::Files),
                      QStringList{QStringLiteral("antigo.pdf")});
            QFile f(antigo);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("o de antes"));
            continue;
        }
        EXPECT_EQ(w->desfecho().toStdString(),
                  QStringLiteral("Arquivo \"%1\" gravado com 20 páginas.")
                      .arg(nativo(path))
                      .toStdString());
        EXPECT_TRUE(responder.shown().isEmpty()) << responder.texts().join(u'|').toStdString();
        EXPECT_EQ(report::pdfPageCount(path), 20);
        const auto texts = pdfTexts(path);
        ASSERT_TRUE(texts);
        ASSERT_EQ(texts->size(), 20);
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(i);
            for (const QString &t : doc.pages[i].texts()) {
                if (!t.trimmed().isEmpty()) {
                    EXPECT_TRUE((*texts)[i].contains(t.trimmed())) << t.toStdString();
                }
            }
            EXPECT_TRUE((*texts)[i].contains(QStringLiteral("Página %1 de 20").arg(i + 1)));
        }
    }
    // Only the files written, each under its own name.
    QStringList escritos{QStringLiteral("existente.pdf")};
    for (const Passo &p : passos)
        if (p.onde == Bom)
            escritos << QString::fromLatin1(p.nome);
    escritos.removeDuplicates();
    escritos.sort();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*")}, QDir::Files, QDir::Name), escritos);
    closeReportWindow();
}

} // namespace

TEST(ReportWindow, EveryPrintOrPdfAfterAFailedOneWritesTheWholeReport)
{
    escreveDepoisDeFalhas({
        {true, Cheio, "cheio.pdf"},
        {true, Bom, "depois.pdf"},
        {true, Cheio, "cheio.pdf"},
        {true, Bom, "existente.pdf"},
        {true, Cheio, "antigo.pdf"},
        {false, Bom, "salvo.pdf"},
        {false, Cheio, "cheio.pdf"},
        {true, Bom, "impresso.pdf"},
        {false, Cheio, "cheio.pdf"},
        {false, Bom, "salvo2.pdf"},
    });
}

// The same after a disk that only allows reading.
TEST(ReportWindow, EveryPrintOrPdfAfterAReadOnlyDiskWritesTheWholeReport)
{
    escreveDepoisDeFalhas({
        {true, SoLeitura, "antigo.pdf"},
        {true, Bom, "depois-ro.pdf"},
        {false, SoLeitura, "antigo.pdf"},
        {true, Bom, "depois-ro2.pdf"},
    });
}

// A file is taken for the PDF it should be only when its own structure says
// so: cut short anywhere, or not a PDF, it has no page count.
TEST(ReportOutput, APdfCutShortHasNoPageCount)
{
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 30); // 5 pages
    const QString inteiro = dir.filePath(QStringLiteral("inteiro.pdf"));
    QString error;
    ASSERT_TRUE(r.writePdf(inteiro, &error)) << error.toStdString();
    EXPECT_EQ(report::pdfPageCount(inteiro), 5);
    QFile f(inteiro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const qsizetype tail = bytes.lastIndexOf("trailer");
    ASSERT_GT(tail, 0);
    const QString cortado = dir.filePath(QStringLiteral("cortado.pdf"));
    for (const qsizetype size :
         {qsizetype(0), qsizetype(9), bytes.size() / 2, tail, bytes.size() - 7, bytes.size() - 3}) {
        SCOPED_TRACE(size);
        QFile out(cortado);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes.left(size));
        out.close();
        EXPECT_EQ(report::pdfPageCount(cortado), -1);
    }
    // An offset of the table that leads elsewhere.
    QByteArray torto = bytes;
    const qsizetype start = torto.lastIndexOf("startxref") + 10;
    torto[start] = torto[start] == '1' ? '2' : '1';
    QFile out(cortado);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(torto);
    out.close();
    EXPECT_EQ(report::pdfPageCount(cortado), -1);
    EXPECT_EQ(report::pdfPageCount(dir.filePath(QStringLiteral("nenhum.pdf"))), -1);
}

// The progress bar of a long PDF moves in steps (each move repaints it at
// once, which costs more than a page): at most 200 over the whole file, the
// first page and the last among them.
TEST(ReportWindow, LongPdfMovesItsProgressInSteps)
{
    closeReportWindow();
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 2800); // 400 pages
    ASSERT_TRUE(w);
    waitForAllPages(w);
    auto *progresso = w->findChild<QProgressBar *>(QStringLiteral("barProgresso"));
    QList<int> moves;
    QObject::connect(progresso, &QProgressBar::valueChanged, progresso, [&](int v) {
        if (w->tarefa() == frmRelatorio::Tarefa::Gravando && v > 0)
            moves << v;
    });
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));
    ASSERT_TRUE(w->salvarPdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 400);
    ASSERT_FALSE(moves.isEmpty());
    EXPECT_EQ(moves.first(), 1);
    EXPECT_EQ(moves.last(), 400);
    EXPECT_LE(moves.size(), 201);
    EXPECT_TRUE(std::is_sorted(moves.cbegin(), moves.cend()));
    closeReportWindow();
}

// A print or a PDF asked for while the pages are still laid out says that
// it waits for them, under the page, with "Interromper": clicked, it gives up
// the print or the PDF (no dialog, no file) and the layout goes on. Once the
// layout ends by itself, the waiting PDF is written.
TEST(ReportWindow, PrintOrPdfAskedDuringTheLayoutWaitsForIt)
{
    closeReportWindow();
    ui::ScriptedResponder responder;
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 30000);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->paginando()); // thousands of pages: the first is shown long before the last
    const QString pdf = dir.filePath(QStringLiteral("lista.pdf"));

    for (bool print : {false, true}) {
        SCOPED_TRACE(print);
        QString waiting;
        Watcher watcher([&] {
            if (w->tarefa() != frmRelatorio::Tarefa::Aguardando || !waiting.isEmpty())
                return;
            waiting = progressText(w);
            EXPECT_TRUE(stopButton(w)->isVisible());
            QTest::mouseClick(stopButton(w), Qt::LeftButton);
        });
        ui::ModalScript script({[](QDialog *d) { d->reject(); }});
        if (print)
            w->imprimir();
        else
            EXPECT_FALSE(w->salvarPdf(pdf));
        EXPECT_TRUE(waiting.startsWith(QStringLiteral("Aguardando a paginação…")))
            << waiting.toStdString();
        EXPECT_EQ(script.shownCount(), 0);
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_TRUE(w->paginando());
        EXPECT_TRUE(progressText(w).startsWith(QStringLiteral("Paginando…")));
        // Beside the layout's progress, that the print or the PDF was dropped.
        const QString dropped =
            print ? QStringLiteral("Impressão cancelada enquanto aguardava a paginação: nada foi "
                                   "impresso.")
                  : QStringLiteral("Salvar como PDF cancelado enquanto aguardava a paginação: "
                                   "nenhum arquivo foi gravado.");
        EXPECT_EQ(w->desfecho(), dropped);
        const auto *estado = w->findChild<QLabel *>(QStringLiteral("lblEstado"));
        EXPECT_TRUE(estado->isVisible());
        EXPECT_EQ(estado->text(), dropped);
        EXPECT_EQ(shownTotal(w), QStringLiteral("de …"));
    }

    // A shorter report waited for to its end.
    Report medio(fixture(QStringLiteral("lista.rpt")));
    ASSERT_EQ(previewList(medio, 1400), w); // 200 pages
    ASSERT_TRUE(w->salvarPdf(pdf));
    EXPECT_EQ(pdfPages(pdf), 200);
    EXPECT_EQ(shownTotal(w), QStringLiteral("de 200"));
    EXPECT_TRUE(responder.shown().isEmpty()) << responder.texts().join(u'|').toStdString();
    closeReportWindow();
}

// At 1024 pixels wide every button of the toolbar shows, none in its
// overflow menu, while the pages are laid out, once they all are, and once
// their layout was interrupted.
TEST(ReportWindow, ToolbarKeepsEveryButtonAt1024Pixels)
{
    closeReportWindow();
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 30000);
    ASSERT_TRUE(w);
    w->showNormal();
    w->resize(1024, 700);
    auto *bar = w->findChild<QToolBar *>(QStringLiteral("barra"));
    ASSERT_TRUE(bar);
    const auto everyButtonShows = [&](const char *state) {
        SCOPED_TRACE(state);
        QCoreApplication::processEvents();
        ASSERT_EQ(w->width(), 1024);
        for (QAction *a : bar->actions()) {
            if (a->isSeparator())
                continue;
            const QWidget *b = bar->widgetForAction(a);
            ASSERT_TRUE(b);
            EXPECT_TRUE(b->isVisible())
                << a->objectName().toStdString() << " " << a->text().toStdString();
        }
        const auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        EXPECT_TRUE(!more || !more->isVisible());
    };
    if (w->paginando())
        everyButtonShows("paginando");
    w->interromper();
    everyButtonShows("interrompida");
    Report medio(fixture(QStringLiteral("lista.rpt")));
    ASSERT_EQ(previewList(medio, 7000), w); // 1000 pages
    waitForAllPages(w);
    everyButtonShows("completa");
    closeReportWindow();
}

// As in any document viewer, Page Down, Page Up and the arrows scroll a page
// taller than the window and, at its foot or head, turn to the next or the
// previous page (at its head or foot); Home and End go to the first page's
// head and the last page's foot. A page the window holds whole turns at once.
TEST(ReportWindow, PageKeysScrollAZoomedPageThenTurnIt)
{
    closeReportWindow();
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 16); // 3 pages
    ASSERT_EQ(r.preview(QStringLiteral("Lista")), Outcome::Done);
    QPointer<frmRelatorio> w = frmRelatorio::current();
    ASSERT_TRUE(w);
    waitForAllPages(w);
    w->showNormal();
    w->resize(900, 700);
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    report::PageView *v = w->preview();
    v->setFocus();
    QScrollBar *bar = v->verticalScrollBar();
    // A little more than two windows high: two steps of Page Down reach its foot.
    while (bar->maximum() < bar->pageStep() * 6 / 5)
        v->zoomIn(1.02);
    ASSERT_LT(bar->maximum(), bar->pageStep() * 2);
    const int top = 0, foot = bar->maximum();

    enum Where { Head, Foot, Inside };
    const struct
    {
        Qt::Key key;
        int page;
        Where where;
    } steps[] = {
        {Qt::Key_PageDown, 1, Inside}, {Qt::Key_PageDown, 1, Foot}, {Qt::Key_PageDown, 2, Head},
        {Qt::Key_PageUp, 1, Foot},     {Qt::Key_PageUp, 1, Inside}, {Qt::Key_PageUp, 1, Head},
        {Qt::Key_PageUp, 1, Head},     {Qt::Key_Down, 1, Inside},   {Qt::Key_Up, 1, Head},
        {Qt::Key_Up, 1, Head},         {Qt::Key_End, 3, Foot},      {Qt::Key_Down, 3, Foot},
        {Qt::Key_PageDown, 3, Foot},   {Qt::Key_Up, 3, Inside},     {Qt::Key_Home, 1, Head},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        QTest::keyClick(v, s.key);
        EXPECT_EQ(w->currentPage(), s.page);
        if (s.where == Head)
            EXPECT_EQ(bar->value(), top);
        else if (s.where == Foot)
            EXPECT_EQ(bar->value(), foot);
        else
            EXPECT_TRUE(bar->value() > top && bar->value() < foot) << bar->value();
    }
    // Down the foot of page 1 with the arrow: the next page, at its head.
    bar->setValue(foot);
    QTest::keyClick(v, Qt::Key_Down);
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_EQ(bar->value(), top);

    // The keys work with the focus elsewhere in the window, too.
    auto *spin = w->findChild<QSpinBox *>(QStringLiteral("spnPagina"));
    spin->setFocus();
    QTest::keyClick(spin, Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_GT(bar->value(), top);

    // The whole page in the window: each key turns a page.
    v->fitInView();
    w->irParaPagina(1);
    for (const auto &[key, page] : {std::pair{Qt::Key_PageDown, 2},
                                    {Qt::Key_PageDown, 3},
                                    {Qt::Key_PageUp, 2},
                                    {Qt::Key_Right, 3},
                                    {Qt::Key_Left, 2}}) {
        QTest::keyClick(v, key);
        EXPECT_EQ(w->currentPage(), page) << key;
    }
    closeReportWindow();
}

// The page on the screen: drawn (black on a white sheet) at the zoom, which
// fits the width at first, grows and shrinks in steps and fits the whole
// page; the wheel past the foot of a page turns to the next one.
TEST(ReportWindow, PageViewZoomsAndTurnsWithTheWheel)
{
    closeReportWindow();
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 16);
    ASSERT_EQ(r.preview(QStringLiteral("Lista")), Outcome::Done);
    frmRelatorio *w = frmRelatorio::current();
    ASSERT_TRUE(w);
    w->resize(900, 700);
    report::PageView *v = w->preview();
    QCoreApplication::processEvents();

    const double largura = v->zoomFactor();
    const double papel = w->pages().paper().paperMm.width() * v->logicalDpiX() / 25.4;
    EXPECT_NEAR(papel * largura, v->viewport()->width() - 24, 2);
    v->zoomIn();
    EXPECT_NEAR(v->zoomFactor(), largura * 1.1, 1e-9);
    v->zoomOut();
    v->zoomOut();
    EXPECT_LT(v->zoomFactor(), largura);
    v->fitInView();
    const double inteira = v->zoomFactor();
    EXPECT_LE(w->pages().paper().paperMm.height() * v->logicalDpiY() / 25.4 * inteira,
              v->viewport()->height());
    EXPECT_EQ(v->verticalScrollBar()->maximum(), 0);

    const QImage tela = v->viewport()->grab().toImage();
    int brancos = 0, pretos = 0;
    for (int y = 0; y < tela.height(); ++y)
        for (int x = 0; x < tela.width(); ++x) {
            const QRgb c = tela.pixel(x, y);
            brancos += c == qRgb(255, 255, 255);
            pretos += qGray(c) < 64;
        }
    EXPECT_GT(brancos, tela.width() * tela.height() / 10);
    EXPECT_GT(pretos, 50);

    // The whole page in the window: each notch of the wheel turns a page.
    QWheelEvent abaixo(QPointF(50, 50), v->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v->viewport(), &abaixo);
    EXPECT_EQ(w->currentPage(), 2);
    QWheelEvent acima(QPointF(50, 50), v->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(v->viewport(), &acima);
    EXPECT_EQ(w->currentPage(), 1);
    QCoreApplication::sendEvent(v->viewport(), &acima);
    EXPECT_EQ(w->currentPage(), 1);
    closeReportWindow();
}

// A print takes exactly the pages of the range the operator asked for, each
// as the layout made it, straight to the printer and from the report
// window's print button; straight to the printer, the pages after the range
// are not laid out.
TEST(ReportOutput, PrintsExactlyThePageRangeAsked)
{
    const auto probe = pdfTexts(QString());
    if (!probe)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed: run scripts/install-deps";
    closeReportWindow();
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    fillList(r, 30); // 5 pages
    QString error;
    const auto doc = r.layout(&error);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages.size(), 5);
    ASSERT_EQ(r.preview(QStringLiteral("Lista")), Outcome::Done);
    frmRelatorio *w = frmRelatorio::current();
    ASSERT_TRUE(w);

    const struct
    {
        int from, to; // 0 0: every page
        QList<int> pages;
    } cases[] = {{0, 0, {1, 2, 3, 4, 5}}, {2, 3, {2, 3}}, {5, 5, {5}}, {1, 1, {1}}, {4, 9, {4, 5}}};
    int n = 0;
    for (const auto &c : cases) {
        for (bool janela : {false, true}) {
            SCOPED_TRACE(
                QStringLiteral("%1-%2 %3").arg(c.from).arg(c.to).arg(janela).toStdString());
            const QString pdf = dir.filePath(QStringLiteral("p%1.pdf").arg(++n));
            auto prepara = [&](QPrinter &p) {
                p.setOutputFormat(QPrinter::PdfFormat);
                p.setOutputFileName(pdf);
                p.setPrintRange(c.from ? QPrinter::PageRange : QPrinter::AllPages);
                p.setFromTo(c.from, c.to);
            };
            if (janela) {
                ui::ModalScript script({[&](QDialog *d) {
                    auto *dlg = qobject_cast<QPrintDialog *>(d);
                    ASSERT_TRUE(dlg);
                    prepara(*dlg->printer());
                    d->setResult(QDialog::Accepted);
                }});
                w->imprimir();
                EXPECT_EQ(script.shownCount(), 1);
            } else {
                QPrinter printer(QPrinter::HighResolution);
                prepara(printer);
                ASSERT_TRUE(r.print(printer, &error)) << error.toStdString();
            }
            const auto texts = pdfTexts(pdf);
            ASSERT_TRUE(texts);
            ASSERT_EQ(texts->size(), c.pages.size());
            for (int i = 0; i < c.pages.size(); ++i) {
                const report::Page &want = doc->pages[c.pages[i] - 1];
                for (const QString &t : want.texts()) {
                    if (!t.trimmed().isEmpty()) {
                        EXPECT_TRUE((*texts)[i].contains(t.trimmed())) << t.toStdString();
                    }
                }
                EXPECT_TRUE((*texts)[i].contains(QStringLiteral("Página %1 de 5").arg(c.pages[i])));
            }
        }
    }
    closeReportWindow();

    // Straight to the printer a range ends the layout: the page after it is the last laid out.
    int laidOut = 0;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("contadas.pdf")));
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    EXPECT_TRUE(report::printPages(
        [&](const report::PageSink &draw, QString *) {
            for (const report::Page &p : doc->pages) {
                ++laidOut;
                if (!draw(p))
                    return false;
            }
            return true;
        },
        printer, &error));
    EXPECT_EQ(laidOut, 4);
}

namespace {

// The printer dialog's own step for a print into `path`: the file printer
// chosen, the name typed, OK pressed. A box the toolkit itself would raise
// meanwhile is closed with No (it would wait for somebody otherwise).
ui::ModalScript::Step acceptsPrintInto(const QString &path, bool *accepted)
{
    return [path, accepted](QDialog *d) {
        auto *printers = d->findChild<QComboBox *>(QStringLiteral("printers"));
        auto *file = d->findChild<QLineEdit *>(QStringLiteral("filename"));
        ASSERT_TRUE(printers && file);
        printers->setCurrentIndex(printers->count() - 1); // the file printer, last
        ASSERT_TRUE(file->isEnabled());
        file->setText(path);
        auto *closer = new QTimer(d);
        closer->setInterval(0);
        QObject::connect(closer, &QTimer::timeout, closer, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->done(QMessageBox::No);
        });
        closer->start();
        d->setResult(QDialog::Rejected);
        d->accept();
        delete closer;
        *accepted = d->result() == QDialog::Accepted;
    };
}

// The file system seen as another user of the computer, for as long as it
// lives, where this process is the administrator's (who may write any file).
class AsAnotherUser
{
public:
    AsAnotherUser()
    {
        if (::geteuid() == 0) {
            ::setfsgid(qvtest::ForkedStep::AnotherUser);
            ::setfsuid(qvtest::ForkedStep::AnotherUser);
        }
    }
    ~AsAnotherUser()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
};

} // namespace

// The printer dialog looks at the name before the toolkit opens it to try
// it: a pipe there (which would hold the dialog until someone read it), a
// folder, a device are refused with the same words as "Salvar como PDF"
// says, the dialog stays open, and the pipe is never opened.
TEST(ReportWindow, PrintIntoANameThatIsNoFileIsRefusedBeforeItIsOpened)
{
    closeReportWindow();
    QTemporaryDir dir;
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 14);
    ASSERT_TRUE(w);
    waitForAllPages(w);
    const QString fifo = dir.filePath(QStringLiteral("canal.pdf"));
    const QByteArray name = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(name.constData(), 0666), 0);
    const int reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, name.constData(), IN_OPEN), 0);

    ui::ScriptedResponder responder;
    bool accepted = true;
    {
        ui::ModalScript script({acceptsPrintInto(fifo, &accepted)});
        w->imprimir();
        EXPECT_EQ(script.shownCount(), 1);
    }
    EXPECT_FALSE(accepted);
    const QString says =
        QStringLiteral("Não foi possível gravar o arquivo \"%1\": o nome não é um arquivo comum, "
                       "e sim um canal de comunicação (pipe).")
            .arg(QDir::toNativeSeparators(fifo));
    EXPECT_EQ(responder.texts(), QStringList{says});
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the pipe was opened";
    ::close(watch);
    ::close(reader);
    struct stat st;
    ASSERT_EQ(::lstat(name.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    closeReportWindow();
}

// A file its user may not write (read-only) is kept alike by "Salvar como
// PDF" and by a print into a file (whether the printer dialog or the writing
// finds it): refused with the same words, and left as it was.
TEST(ReportWindow, PrintAndPdfKeepAReadOnlyFileAlike)
{
    closeReportWindow();
    // Opened to every user once the file is in place.
    qvtest::HandedFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("somente-leitura.pdf"));
    writeFile(target, QStringLiteral("o de antes"));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadOther));
    ASSERT_TRUE(dir.hand(::geteuid(), ::getegid(), 0777));
    Report r(fixture(QStringLiteral("lista.rpt")));
    QPointer<frmRelatorio> w = previewList(r, 14);
    ASSERT_TRUE(w);
    waitForAllPages(w);
    const QString says = QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta ou o "
                                        "arquivo não permite gravação.")
                             .arg(QDir::toNativeSeparators(target));
    enum Via { Pdf, PrintDialog, Print };
    for (const Via via : {Pdf, PrintDialog, Print}) {
        SCOPED_TRACE(int(via));
        ui::ScriptedResponder responder;
        {
            AsAnotherUser other;
            if (via == Pdf) {
                EXPECT_FALSE(w->salvarPdf(target));
            } else if (via == PrintDialog) {
                bool accepted = true;
                ui::ModalScript script({acceptsPrintInto(target, &accepted)});
                w->imprimir();
                EXPECT_FALSE(accepted);
            } else {
                ui::ModalScript script({printsInto(target)});
                w->imprimir();
            }
        }
        EXPECT_EQ(responder.texts(), QStringList{says});
        EXPECT_EQ(qvtest::readBytes(target), QByteArray("o de antes"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("somente-leitura.pdf")});
    }
    closeReportWindow();
}
