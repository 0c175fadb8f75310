/*
 * Checks ReceiptFilter against a new condominium file holding six receipts. Each case builds a
 * filter from a receipt state and field ranges, runs its list statement and compares the codes
 * returned; the fixture's select also requires the count statement to agree with the list. Other
 * tests cover checkRows compacting three editor rows, the round trip of a stored filter group
 * through writeStoredFilter, readStoredFilter and storedReceiptFilter, and rangeOf turning badly
 * stored bounds into empty ranges.
 */
#include "billing/ReceiptFilter.h"

#include "platform/db/Database.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using namespace billing;

// Failing expectations show texts instead of bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Converts from UTF-8 so accented captions such as "Data Emissão" compare equal to the texts the
// code under test builds.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

Money m(const char *text)
{
    // Dereferences the parse result unchecked, so only literals that parse may be passed; both
    // "1500,50" and "1.500,50" (dot grouping, comma decimals) are accepted.
    return *Money::parse(q(text));
}

// Six receipts of a condominium: open and settled, with and without a due and
// payment date, one with a quote in its payment place, one already sent to a bank.
struct ReceiptFilterDb : ::testing::Test
{
    // Declared before c, so the connection is destroyed before the folder holding its file.
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;

    void SetUp() override
    {
        c = std::make_unique<db::Connection>(folder.makeCondominium(1));
        // vtotal is stored in ten-thousandths of a real: 15005000 is 1.500,50 and 15005100 is
        // 1.500,51, one cent past the bound of the "to the cent" case. 000020 has an empty due
        // date and a quote in Tipcob; 000021 is negative (-5,00) with an empty nrbco.
        c->execRaw(q(
            "INSERT INTO Recibos (codigo, codap, demis, dvencto, drecbto, Tipcob, Tipbolbco, "
            "situacao, vtotal, nrbco) VALUES "
            "('000009', '010101', '2007-11-01', '2007-11-10', NULL, '1', '1', 'A', 1000000, NULL),"
            "('000010', '010102', '2007-12-01', '2007-12-05', NULL, '2', '1', 'A', 1500500, NULL),"
            "('000015', '010101', '2007-12-01', '2007-12-10', '2007-12-15', '1', '2', 'B', "
            "15005000, '123'),"
            "('000020', '020201', '2007-12-01', '', '2007-12-01', 'x''', '1', 'B', 999900, NULL),"
            "('000021', '020202', '2008-01-01', '2008-01-10', NULL, '1', '1', 'A', -50000, ''),"
            "('000100', '010101', '2008-01-01', '2008-01-10', '2008-01-12', '2', '1', 'B', "
            "15005100, NULL);"));
    }

    // Returns the codes in the order the list statement yields them, and the cases compare them in
    // that order; the count check runs on every call, with the filter's description attached to
    // any failure.
    QStringList select(const ReceiptFilter &f) const
    {
        const ReceiptSelection s = f.listStatement();
        QStringList codes;
        for (const db::Row &r : c->query(s.where, s.params))
            codes << r.text(q("codigo"));
        const ReceiptSelection n = f.countStatement();
        EXPECT_EQ(c->scalar(n.where, n.params).toInt(), codes.size())
            << f.description().toStdString();
        return codes;
    }
};

// Ranges are moved into the filter; an empty vector leaves only the state to select by.
ReceiptFilter filter(ReceiptState state, QVector<FilterRange> ranges = {})
{
    ReceiptFilter f;
    f.state = state;
    f.ranges = std::move(ranges);
    return f;
}

} // namespace

TEST_F(ReceiptFilterDb, StateAndRangesSelectTheirReceipts)
{
    using F = FilterField;
    struct Case
    {
        const char *name;
        ReceiptFilter filter;
        QStringList codes;
    };
    // In "text bounds compare as text", "000010" sorts before "10", so nothing is in range. In
    // "same field twice", the ranges Dec 1 to Jan 1 and Nov 1 to Dec 1 are both applied, leaving
    // only emission dates of 2007-12-01. In "payment date and amount", 000020 is paid in range but
    // its 99,99 is below 100,00.
    const Case cases[] = {
        {"all, no range",
         filter(ReceiptState::Todos),
         {q("000009"), q("000010"), q("000015"), q("000020"), q("000021"), q("000100")}},
        {"open", filter(ReceiptState::Abertos), {q("000009"), q("000010"), q("000021")}},
        {"settled", filter(ReceiptState::Baixados), {q("000015"), q("000020"), q("000100")}},
        {"open numbers 10 to 20",
         filter(ReceiptState::Abertos, {FilterRange::text(F::NrRecibo, q("000010"), q("000020"))}),
         {q("000010")}},
        {"text bounds compare as text",
         filter(ReceiptState::Todos, {FilterRange::text(F::NrRecibo, q("10"), q("20"))}),
         {}},
        {"payment date, both ends inclusive",
         filter(ReceiptState::Baixados,
                {FilterRange::dates(F::DataRecebimento, QDate(2007, 12, 1), QDate(2007, 12, 15))}),
         {q("000015"), q("000020")}},
        {"payment date and amount",
         filter(ReceiptState::Baixados,
                {FilterRange::dates(F::DataRecebimento, QDate(2007, 12, 1), QDate(2007, 12, 15)),
                 FilterRange::number(F::ValorLiquido, m("100,00"), m("1.500,50"))}),
         {q("000015")}},
        {"amount to the cent",
         filter(ReceiptState::Todos,
                {FilterRange::number(F::ValorLiquido, m("1500,50"), m("1500,50"))}),
         {q("000015")}},
        {"negative amounts",
         filter(ReceiptState::Todos, {FilterRange::number(F::ValorLiquido, m("-10"), m("0"))}),
         {q("000021")}},
        {"an empty due date is no date",
         filter(ReceiptState::Todos,
                {FilterRange::dates(F::DataVencimento, QDate(2000, 1, 1), QDate(2099, 1, 1))}),
         {q("000009"), q("000010"), q("000015"), q("000021"), q("000100")}},
        {"same field twice: both hold",
         filter(ReceiptState::Todos,
                {FilterRange::dates(F::DataEmissao, QDate(2007, 12, 1), QDate(2008, 1, 1)),
                 FilterRange::dates(F::DataEmissao, QDate(2007, 11, 1), QDate(2007, 12, 1))}),
         {q("000010"), q("000015"), q("000020")}},
        {"unit and payment place",
         filter(ReceiptState::Todos, {FilterRange::text(F::Apartamento, q("010101"), q("010102")),
                                      FilterRange::text(F::TipoCobranca, q("2"), q("2"))}),
         {q("000010"), q("000100")}},
        {"a quote in a bound is a character like any other",
         filter(ReceiptState::Todos, {FilterRange::text(F::TipoCobranca, q("x'"), q("x'"))}),
         {q("000020")}},
        {"quote injection matches nothing",
         filter(ReceiptState::Todos,
                {FilterRange::text(F::TipoCobranca, q("' OR 1=1 OR '"), q("' OR 1=1 OR '"))}),
         {}},
        {"slip type",
         filter(ReceiptState::Todos, {FilterRange::text(F::TipoRecibo, q("2"), q("2"))}),
         {q("000015")}},
    };
    // The case name is streamed into any failure so the failing row of the table can be found.
    for (const Case &k : cases)
        EXPECT_EQ(select(k.filter), k.codes) << k.name;
}

TEST_F(ReceiptFilterDb, PaddedNumbersAndNotSentToBank)
{
    ReceiptFilter f =
        filter(ReceiptState::Todos, {FilterRange::text(FilterField::NrRecibo, q("10"), q("20"))});
    // With padding on, the bounds "10" and "20" match the six-digit codes 000010 to 000020; empty
    // bounds still match nothing.
    f.padReceiptNumbers = true;
    EXPECT_EQ(select(f), (QStringList{q("000010"), q("000015"), q("000020")}));
    f.ranges = {FilterRange::text(FilterField::NrRecibo, q(""), q(""))};
    EXPECT_EQ(select(f), QStringList{});

    // An empty nosso número (a manual issue) was never sent either, as Null.
    ReceiptFilter bank = filter(ReceiptState::Todos);
    // Only 000015 carries a bank number ('123'), so Null and empty nrbco are both kept.
    bank.onlyNotSentToBank = true;
    EXPECT_EQ(select(bank),
              (QStringList{q("000009"), q("000010"), q("000020"), q("000021"), q("000100")}));

    // Qualified columns, for statements that join the units.
    const ReceiptSelection s = bank.selection(q("Recibos"));
    // codigo exists in both Recibos and Aptos, so the where clause must name its table to be
    // unambiguous in the join; it is appended straight after the FROM clause.
    EXPECT_EQ(c->query(q("SELECT Recibos.codigo FROM Recibos LEFT JOIN Aptos ON Recibos.codap = "
                         "Aptos.codigo")
                           + s.where,
                       s.params)
                  .size(),
              5);
}

// A row counts only with a field and both bounds. checkRows keeps the rows before the first
// incomplete one and empties every row from there on; e.g. {numbers, none, dates} keeps one.
TEST(ReceiptFilter, RowCheckKeepsTheFirstCompleteRows)
{
    using F = FilterField;
    const FilterRange numbers = FilterRange::text(F::NrRecibo, q("1"), q("2"));
    const FilterRange amount = FilterRange::number(F::ValorLiquido, m("1"), m("2"));
    const FilterRange dates =
        FilterRange::dates(F::DataEmissao, QDate(2007, 1, 1), QDate(2007, 2, 1));
    const FilterRange none;
    // An invalid QDate as the upper bound makes the row incomplete.
    FilterRange onlyFrom = FilterRange::dates(F::DataVencimento, QDate(2007, 1, 1), QDate());
    // An empty text upper bound likewise makes the row incomplete.
    FilterRange emptyTo = FilterRange::text(F::Apartamento, q("010101"), q(""));
    FilterRange noAmount = amount;
    noAmount.toValue.reset();

    struct Case
    {
        std::array<FilterRange, 3> rows;
        int filled;
    };
    const Case cases[] = {
        {{numbers, amount, dates}, 3},  {{none, amount, dates}, 0},
        {{numbers, none, dates}, 1},    {{onlyFrom, amount, dates}, 0},
        {{numbers, emptyTo, dates}, 1}, {{numbers, amount, noAmount}, 2},
        {{none, none, none}, 0},
    };
    for (const Case &k : cases) {
        std::array<FilterRange, 3> rows = k.rows;
        // checkRows changes the array in place; k.rows keeps the originals to compare fields
        // against.
        checkRows(rows);
        int filled = 0;
        for (int i = 0; i < 3; ++i) {
            if (i < k.filled)
                EXPECT_EQ(rows[i].field, k.rows[i].field);
            else
                EXPECT_TRUE(rows[i].isEmpty());
            filled += rows[i].isEmpty() ? 0 : 1;
        }
        EXPECT_EQ(filled, k.filled);
    }
}

TEST_F(ReceiptFilterDb, StoredGroupRoundTripsAndRebuildsTheFilter)
{
    // Nothing stored yet: the windows use their own open-receipt selection.
    EXPECT_FALSE(storedReceiptFilter(*c));

    const std::array<FilterRange, 3> rows = {
        FilterRange::dates(FilterField::DataRecebimento, QDate(2007, 12, 1), QDate(2007, 12, 15)),
        FilterRange::number(FilterField::ValorLiquido, m("1.000,00"), m("1.500,50")),
        FilterRange::text(FilterField::TipoCobranca, q("'1"), q("x'")),
    };
    // Bounds are stored as text: dates as dd/MM/yyyy, amounts with a point and two decimals, and
    // the state as one letter ("B" for Baixados).
    writeStoredFilter(*c, storedFilterOf(ReceiptState::Baixados, rows, q("Data Emissão")));

    const StoredFilter s = readStoredFilter(*c);
    EXPECT_EQ(s.rows[0].caption, q("Data Recebimento"));
    EXPECT_EQ(s.rows[0].type, q("D"));
    EXPECT_EQ(s.rows[0].from, q("01/12/2007"));
    EXPECT_EQ(s.rows[0].to, q("15/12/2007"));
    EXPECT_EQ(s.rows[1].from, q("1000.00"));
    EXPECT_EQ(s.rows[1].to, q("1500.50"));
    EXPECT_EQ(s.rows[2].from, q("'1"));
    EXPECT_EQ(s.tiprec, q("B"));
    EXPECT_EQ(s.ordem, q("Data Emissão"));
    // The description uses Brazilian money formatting and quotes bounds as typed.
    EXPECT_EQ(s.description,
              q("Recibos baixados; Data Recebimento de 01/12/2007 até 15/12/2007; "
                "Valor Líquido de 1.000,00 até 1.500,50; Tipo Cobrança de '1 até x'"));
    EXPECT_FALSE(s.description.contains(q("SELECT")));

    const auto f = storedReceiptFilter(*c);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->state, ReceiptState::Baixados);
    ASSERT_EQ(f->ranges.size(), 3);
    EXPECT_EQ(f->ranges[1].toValue, m("1500,50"));
    // 000015 passes every row: paid 2007-12-15, 1.500,50, and its Tipcob "1" lies between "'1" and
    // "x'" because the quote sorts before digits.
    EXPECT_EQ(select(*f), QStringList{q("000015")});

    // An empty row stores the empty date editors' texts, and stops the filter.
    writeStoredFilter(
        *c, storedFilterOf(ReceiptState::Todos, {rows[0], FilterRange(), rows[2]}, q("Nr.Recibo")));
    const StoredFilter e = readStoredFilter(*c);
    EXPECT_EQ(e.rows[1].caption, QString());
    EXPECT_EQ(e.rows[1].from, q("__/__/____"));
    // The empty middle row stops the rebuilt filter, so the third row is dropped.
    EXPECT_EQ(storedReceiptFilter(*c)->ranges.size(), 1);
}

// Rejected: an unfilled date placeholder, February 31, a non-numeric amount, an unknown caption,
// and a known caption stored with the wrong type letter. A good numeric row parses the stored
// point-decimal texts, negative values included.
TEST(ReceiptFilter, StoredRowsWithBadBoundsAreEmpty)
{
    EXPECT_TRUE(rangeOf({q("Data Emissão"), q("D"), q("01/12/2007"), q("__/__/____")}).isEmpty());
    EXPECT_TRUE(rangeOf({q("Data Emissão"), q("D"), q("31/02/2007"), q("01/03/2007")}).isEmpty());
    EXPECT_TRUE(rangeOf({q("Valor Líquido"), q("N"), q("abc"), q("1.00")}).isEmpty());
    EXPECT_TRUE(rangeOf({q("Outro"), q("S"), q("1"), q("2")}).isEmpty());
    EXPECT_TRUE(rangeOf({q("Nr.Recibo"), q("D"), q("1"), q("2")}).isEmpty());
    const FilterRange n = rangeOf({q("Valor Líquido"), q("N"), q("-3.50"), q("999999999.99")});
    EXPECT_EQ(n.fromValue, m("-3,50"));
    EXPECT_EQ(n.toValue, m("999.999.999,99"));
}
