/*
 * Tests receipt rules that need no window: due-date computation, six-digit receipt numbering,
 * subtotals by event type, pricing by reference quantity and the already-issued check. It then
 * round-trips IssueParameters through the Parametros row of a new condominium file and checks
 * which refusal a run gets and when the last-receipt warning appears.
 */
#include "billing/ReceiptRules.h"

#include "billing/IssueParameters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace billing;

// Days past the month's end fall to its last day, and an empty, zero or negative day gives day 1.
// The month must be a valid MM/yyyy with two digits, otherwise the result is an invalid QDate.
TEST(ReceiptRules, DueDateLowersTheDayIntoTheMonth)
{
    struct Case
    {
        const char *diavcto;
        const char *fmvcto;
        QDate due;
    };
    const Case cases[] = {
        {"31", "02/2008", QDate(2008, 2, 29)},
        {"31", "02/2009", QDate(2009, 2, 28)},
        {"31", "04/2008", QDate(2008, 4, 30)},
        {"30", "02/2009", QDate(2009, 2, 28)},
        {"", "02/2008", QDate(2008, 2, 1)},
        {"05", "12/2024", QDate(2024, 12, 5)},
        {"5", "12/2024", QDate(2024, 12, 5)},
        {"0", "03/2024", QDate(2024, 3, 1)},
        {"-3", "03/2024", QDate(2024, 3, 1)},
        {"15", "13/2024", QDate()},
        {"15", "", QDate()},
        {"15", "3/2024", QDate()},
    };
    for (const Case &k : cases)
        EXPECT_EQ(dueDate(QString::fromUtf8(k.diavcto), QString::fromUtf8(k.fmvcto)), k.due)
            << k.diavcto << " " << k.fmvcto;
}

// Numbers are six digits, so 999999 has no successor.
TEST(ReceiptRules, NumbersSubtotalsAndPrices)
{
    EXPECT_EQ(nextReceiptNumber(QStringLiteral("000000")), 1);
    EXPECT_EQ(nextReceiptNumber(QStringLiteral("000120")), 121);
    EXPECT_EQ(nextReceiptNumber(QStringLiteral("999998")), 999999);
    EXPECT_FALSE(nextReceiptNumber(QStringLiteral("999999")));
    EXPECT_EQ(receiptNumber(121), QStringLiteral("000121"));
    // lastNumberAfterRun gives the number before the next one: with 124 next after starting at
    // 000120, the last issued is 000123; with 1 next, the stored text comes back as it is.
    EXPECT_EQ(lastNumberAfterRun(QStringLiteral("0"), 1), QStringLiteral("0"));
    EXPECT_EQ(lastNumberAfterRun(QStringLiteral("000120"), 124), QStringLiteral("000123"));

    // H, R and T each have a field. The "X" cent lands in d together with D, so d is -10,00 + 0,01
    // = -9,99, and total sums every add plus addToTotalOnly: 100 + 20 + 3 - 10 + 0,01 + 1000 =
    // 1.113,01.
    Subtotals s;
    s.add(QStringLiteral("H"), Money::fromReais(100));
    s.add(QStringLiteral("R"), Money::fromReais(20));
    s.add(QStringLiteral("T"), Money::fromReais(3));
    s.add(QStringLiteral("D"), -Money::fromReais(10));
    s.add(QStringLiteral("X"), Money::fromCents(1));
    s.addToTotalOnly(Money::fromReais(1000));
    EXPECT_EQ(s.h, Money::fromReais(100));
    EXPECT_EQ(s.r, Money::fromReais(20));
    EXPECT_EQ(s.t, Money::fromReais(3));
    EXPECT_EQ(s.d, Money::fromCents(-999));
    EXPECT_EQ(s.total, Money::fromCents(111301));

    EXPECT_EQ(priceByReference(2.5, Money::fromReais(100)), Money::fromReais(250));
    EXPECT_EQ(priceByReference(3, *Money::parse(QStringLiteral("2,50"))), Money::fromCents(750));
    // 1,005 is rounded exactly, half up.
    EXPECT_EQ(priceByReference(1, *Money::parse(QStringLiteral("1,005"))), Money::fromCents(101));

    // Only a match of both issue number and issue date counts as already issued.
    EXPECT_TRUE(alreadyIssued(QStringLiteral("1"), QDate(2024, 3, 1), QStringLiteral("1"),
                              QDate(2024, 3, 1)));
    EXPECT_FALSE(alreadyIssued(QStringLiteral("2"), QDate(2024, 3, 1), QStringLiteral("1"),
                               QDate(2024, 3, 1)));
    EXPECT_FALSE(alreadyIssued(QStringLiteral("1"), QDate(2024, 2, 1), QStringLiteral("1"),
                               QDate(2024, 3, 1)));
}

// Quantities of three and four decimals: the exact product is rounded once to
// cents. Rounding it to ten-thousandths first gives a centavo more wherever
// the product's third to fifth decimals are 495 to 499.
TEST(ReceiptRules, PriceByReferenceRoundsTheExactProductOnce)
{
    struct Case
    {
        double quantity;
        const char *price;
        const char *value; // exact product, half up to cents
    };
    // The first case: 1,9582 × 1.234,57 = 2.417,534974, which goes to 2.417,53; rounded to
    // 2.417,5350 first, it would become 2.417,54.
    const Case cases[] = {
        {1.9582, "1.234,57", "2.417,53"},   // 2.417,534974
        {4.6605, "7.665,14", "35.723,38"},  // 35.723,38497
        {3.5961, "4.003,85", "14.398,24"},  // 14.398,244985
        {90.798, "2.906,51", "263.905,29"}, // 263.905,29498
        {7.243, "5.710,72", "41.362,74"},   // 41.362,74496
        {1.0005, "10,00", "10,01"},         // 10,005: the half goes up
        {0.125, "0,20", "0,03"},            // 0,025
        {2.0004, "0,01", "0,02"},           // 0,020004
        {0.0001, "49,99", "0,00"},          // 0,004999
    };
    for (const Case &c : cases)
        EXPECT_EQ(priceByReference(c.quantity, *Money::parse(QString::fromLatin1(c.price))).units(),
                  Money::parse(QString::fromLatin1(c.value))->units())
            << c.quantity << " x " << c.price;
}

// A new file gives number 000000 and no emission date. The date is refused before the empty due
// month is looked at.
TEST(IssueParameters, TemplateRowSaveAndWarnings)
{
    qvtest::ProgramFolder folder;
    db::Connection c(folder.makeCondominium(1));
    IssueParameters p = readIssueParameters(c);
    EXPECT_EQ(p.fnreci, QStringLiteral("000000"));
    EXPECT_FALSE(p.fdemis.isValid());
    EXPECT_FALSE(p.fhonor);
    EXPECT_EQ(refusalForRun(p), msg::DataEmissaoInvalida);

    p.fdemis = QDate(2024, 3, 1);
    p.fmvcto = QStringLiteral("03/2024");
    p.ftitu1 = QStringLiteral("Via do \"Condômino\"");
    p.fCpTc = QStringLiteral("O'Brien & Cia");
    p.fvlev[0] = *Money::parse(QStringLiteral("1.234.567,89")); // beyond single precision
    p.fvref[2] = *Money::parse(QStringLiteral("-12,34"));
    p.fhonor = true;
    p.fpimpr = 1.5;
    writeIssueParameters(c, p);
    const IssueParameters back = readIssueParameters(c);
    EXPECT_EQ(back.fdemis, QDate(2024, 3, 1));
    EXPECT_EQ(back.fmvcto, QStringLiteral("03/2024"));
    EXPECT_EQ(back.ftitu1, p.ftitu1);
    EXPECT_EQ(back.fCpTc, p.fCpTc);
    EXPECT_EQ(back.fvlev[0].units(), 12345678900);
    EXPECT_EQ(back.fvref[2], p.fvref[2]);
    EXPECT_TRUE(back.fhonor);
    EXPECT_DOUBLE_EQ(back.fpimpr, 1.5);
    // An empty result means the run may start: emission date valid, due month set and numbering
    // not exhausted.
    EXPECT_FALSE(refusalForRun(back));

    // Empty date and month are stored as Null and refuse a run.
    p.fdemis = QDate();
    p.fmvcto.clear();
    writeIssueParameters(c, p);
    // Reads the row directly to see that empty values became Null rather than empty text.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT fdemis IS NULL AND fmvcto IS NULL FROM Parametros"))
                  .toInt(),
              1);
    p.fdemis = QDate(2024, 3, 1);
    EXPECT_EQ(refusalForRun(p), msg::MesVencimentoInvalido);
    p.fmvcto = QStringLiteral("03/2024");
    p.fnreci = QStringLiteral("999999");
    EXPECT_EQ(refusalForRun(p), msg::NumeracaoEsgotada);

    // A warning comes only when the stated previous number is below the highest stored code. With
    // no receipts, or with the highest one stated (000120), there is none.
    EXPECT_FALSE(lastReceiptWarning(c, QStringLiteral("000000")));
    c.exec(QStringLiteral("INSERT INTO Recibos (codigo) VALUES ('000050'), ('000120')"));
    EXPECT_FALSE(lastReceiptWarning(c, QStringLiteral("000120")));
    EXPECT_EQ(lastReceiptWarning(c, QStringLiteral("000119")),
              QStringLiteral("O número do maior recibo cadastrado é 000120 e você informou como "
                             "recibo anterior o nr. 000119"));
}
