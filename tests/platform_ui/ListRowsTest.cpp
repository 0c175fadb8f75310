#include "platform/ui/ListRows.h"

#include "platform/ui/DateText.h"
#include "platform/ui/TextColumn.h"

#include <functional>
#include <gtest/gtest.h>
#include <numeric>

using ui::ListRows;

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// The cells as a plain list of rows would hold them.
void expectSame(const ListRows &rows, const QVector<QStringList> &plain)
{
    ASSERT_EQ(rows.rowCount(), plain.size());
    for (int r = 0; r < plain.size(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c)
            ASSERT_EQ(rows.cell(r, c).toString(), plain[r].value(c)) << r << "," << c;
}
} // namespace

// Thousands of rows whose columns repeat their texts (units, names), hardly
// repeat them (numbers) or lack them (short rows): every cell reads back as
// given, through changes, removals and a new order, and cells showing the
// same text of a repeating column share its number.
TEST(ListRows, CellsReadAsGivenThroughChanges)
{
    const char *const nomes[] = {"Álvaro", "alvaro", "Zulmira", "", "Ana Maria", "João"};
    QVector<QStringList> plain;
    ListRows rows;
    for (int i = 0; i < 20000; ++i) {
        QStringList row{QString::number(100000 + i), q(nomes[i % 6]),
                        QString::number(i % 40 + 1000)};
        if (i % 7 == 0)
            row.removeLast(); // a short row
        if (i % 11 == 0)
            row << QStringLiteral("extra %1").arg(i % 3);
        plain << row;
        rows.appendRow(row);
    }
    expectSame(rows, plain);
    EXPECT_EQ(rows.columnCount(), 4);
    EXPECT_EQ(rows.textId(1, 1), rows.textId(7, 1));
    EXPECT_EQ(rows.textId(1, 2), rows.textId(41, 2));
    EXPECT_LE(rows.textCount(2), 1 + 40 + 3); // the empty text, the numbers, the extras
    EXPECT_EQ(rows.textId(3, 1), 0u); // the empty text
    EXPECT_TRUE(rows.cell(0, 9).isEmpty());
    EXPECT_TRUE(rows.cell(-1, 0).isEmpty());

    const struct
    {
        const char *what;
        std::function<void()> change;
    } changes[] = {
        {"cell",
         [&] {
             rows.setCell(5, 1, q("Élson"));
             plain[5][1] = q("Élson");
             rows.setCell(6, 6, q("nova coluna"));
             while (plain[6].size() < 6)
                 plain[6] << QString();
             plain[6] << q("nova coluna");
         }},
        {"row",
         [&] {
             rows.setRow(8, {q("1"), q("João")});
             plain[8] = QStringList{q("1"), q("João")};
         }},
        {"removed",
         [&] {
             rows.removeRow(0);
             plain.removeFirst();
             rows.removeRow(rows.rowCount() - 1);
             plain.removeLast();
         }},
        {"squeezed",
         [&] {
             rows.squeeze();
             rows.appendRow(QStringList{q("Ana Maria"), q("Ana Maria")});
             plain << QStringList{q("Ana Maria"), q("Ana Maria")};
             rows.setCell(0, 0, q("Zé"));
             plain[0][0] = q("Zé");
         }},
        {"reordered",
         [&] {
             std::vector<int> order(plain.size());
             std::iota(order.rbegin(), order.rend(), 0);
             std::swap(order[3], order[100]);
             rows.reorder(order);
             QVector<QStringList> before = plain;
             for (int i = 0; i < int(order.size()); ++i)
                 plain[i] = before[order[i]];
         }},
    };
    for (const auto &k : changes) {
        SCOPED_TRACE(k.what);
        k.change();
        expectSame(rows, plain);
    }
    const QVector<QStringList> back = rows.toRows();
    ASSERT_EQ(back.size(), plain.size());
    for (int r = 0; r < back.size(); ++r)
        for (int c = 0; c < rows.columnCount(); ++c)
            ASSERT_EQ(back[r].value(c), plain[r].value(c));
}

// A date as lists and prints show it, from one buffer kept from row to row:
// each call writes the whole text again.
TEST(DateText, DayMonthYearInOneBuffer)
{
    ui::DateText texto;
    const struct
    {
        QDate data;
        const char *mostra;
    } casos[] = {
        {QDate(2024, 2, 5), "05/02/2024"},
        {QDate(1999, 12, 31), "31/12/1999"},
        {QDate(), ""},
        {QDate(2026, 10, 1), "01/10/2026"},
        {QDate(1000, 1, 1), "01/01/1000"},
        {QDate(999, 7, 9), "09/07/0999"},
        {QDate(2024, 2, 5), "05/02/2024"},
    };
    for (const auto &k : casos) {
        const QStringView v = texto(k.data);
        EXPECT_EQ(v.toString(), q(k.mostra)) << k.mostra;
        EXPECT_EQ(v.toString(), k.data.toString(QStringLiteral("dd/MM/yyyy"))) << k.mostra;
    }
}

// A column keeps each repeated text once even when thousands of texts come
// before the first repeat (a list in receipt order meets every owner of a
// large condominium before the second month); texts that never repeat (the
// receipt numbers) are no longer looked up and are kept as they come.
TEST(TextColumn, RepeatsSeenLateAreStillKeptOnce)
{
    constexpr int Owners = 9000, Months = 8;
    ui::TextColumn owners;
    for (int m = 0; m < Months; ++m)
        for (int u = 0; u < Owners; ++u)
            owners.append(QStringLiteral("Proprietário %1").arg(u));
    EXPECT_EQ(owners.size(), Owners * Months);
    EXPECT_EQ(owners.textCount(), 1 + Owners);
    EXPECT_EQ(owners.id(5), owners.id(Owners * (Months - 1) + 5));
    EXPECT_EQ(owners.at(Owners * 3 + 7), QStringLiteral("Proprietário 7"));

    ui::TextColumn numbers;
    constexpr int Receipts = 70000;
    for (int n = 1; n <= Receipts; ++n)
        numbers.append(QString::number(n));
    numbers.append(QStringLiteral("17"));
    EXPECT_EQ(numbers.textCount(), 1 + Receipts + 1);
    EXPECT_EQ(numbers.at(Receipts), QStringLiteral("17"));
}
