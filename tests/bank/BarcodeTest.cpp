/*
 * Tests the due-date factor, the assembly of the 44-digit barcode and the 54-character typeable
 * line, and the per-bank slip codes built by slipCodes. Each built line is read back through
 * barcodeFromLine, which must give the same barcode, so the two codes are checked against each
 * other as well as against fixed values. The per-bank cases run as one parameterized table. One
 * test hashes the codes of 300 varied receipts per bank into a single SHA-256 digest. The last
 * test applies one change at a time to a valid baseline and expects a refusal with a given phrase.
 */
#include "QStringPrinter.h"
#include "bank/ModBancos.h"
#include "bank/SlipCodes.h"
#include "platform/db/Database.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Takes day, month, year in the order Brazilian dates are written and passes them to QDate, which
// wants year first.
QDate d(int day, int month, int year)
{
    return QDate(year, month, day);
}

// Rebuilds the barcode from a typeable line, checking the three field digits
// on the way, the way a bank's teller machine reads a keyed line.
QString barcodeFromLine(const QString &line)
{
    QString digits = line;
    // A well-formed line of 54 characters loses 3 dots and 4 blanks, which leaves 47 digits.
    digits.remove(u'.').remove(u' ');
    if (digits.size() != 47)
        return {};
    // Field 1 is digits 0-8 with its check digit at 9, field 2 is 10-19 with its digit at 20, and
    // field 3 is 21-30 with its digit at 31. Digit 32 is the barcode's own check digit, and 33-46
    // hold the factor and the amount.
    const QString f1 = digits.mid(0, 9), f2 = digits.mid(10, 10), f3 = digits.mid(21, 10);
    if (DV_Modulo10(f1) != digits.mid(9, 1) || DV_Modulo10(f2) != digits.mid(20, 1)
        || DV_Modulo10(f3) != digits.mid(31, 1))
        return {};
    // The result is bank and currency, then the check digit, then factor and amount, then the
    // 25-digit free field (5 + 10 + 10). For the 237 slip: "2379" + "1" + "38070000015000" +
    // "12340" + "9000000123" + "4512345670".
    return f1.left(4) + digits.mid(32, 1) + digits.mid(33, 14) + f1.mid(4) + f2 + f3;
}

// The table pins the factor's base and its restart: 03/07/2000 gives 1000, 21/02/2025 reaches 9999
// and the next day restarts at 1000. The same cycle runs again up to 13/10/2049.
TEST(DueDateFactor, CountsFrom1997AndRestartsAt1000After21February2025)
{
    const struct
    {
        QDate due;
        int factor;
    } rows[] = {
        {d(10, 3, 2008), 3807},  {d(3, 7, 2000), 1000},   {d(21, 2, 2025), 9999},
        {d(22, 2, 2025), 1000},  {d(23, 2, 2025), 1001},  {d(10, 8, 2025), 1169},
        {d(13, 10, 2049), 9999}, {d(14, 10, 2049), 1000},
    };
    for (const auto &row : rows) {
        const BankResult<int> f = dueDateFactor(row.due);
        ASSERT_TRUE(f.ok()) << row.due.toString().toStdString() << f.error().toStdString();
        EXPECT_EQ(*f, row.factor) << row.due.toString(u"dd/MM/yyyy").toStdString();
    }
    // The day before the base has no factor and is refused.
    EXPECT_FALSE(dueDateFactor(d(2, 7, 2000)).ok());
    EXPECT_TRUE(dueDateFactor(QDate()).error().contains(u"sem data de vencimento"));
}

TEST(BarcodeAndLine, Bank237SlipDueOn10March2008)
{
    const QString freeField = QStringLiteral("1234090000001234512345670");
    const auto barcode =
        Monta_Codigo_Barras(u"237"_qs, u"9"_qs, Money::fromReais(150), 3807, freeField);
    ASSERT_TRUE(barcode.ok()) << barcode.error().toStdString();
    // The barcode reads as 237, currency 9, check digit 1, factor 3807, amount 0000015000 (150,00
    // in centavos) and the free field.
    EXPECT_EQ(*barcode, u"23791380700000150001234090000001234512345670"_qs);
    // The line builder takes bank plus currency in front of the free field, and the check digit
    // cut from barcode position 4.
    const auto line = Monta_Linha_Digitavel(u"237"_qs, u"2379"_qs + freeField, barcode->mid(4, 1),
                                            Money::fromReais(150), 3807);
    ASSERT_TRUE(line.ok()) << line.error().toStdString();
    EXPECT_EQ(*line, u"23791.23405 90000.001231 45123.456704 1 38070000015000"_qs);
    EXPECT_EQ(barcodeFromLine(*line), *barcode);
}

TEST(BarcodeAndLine, AmountIsWholeCentavosInTenDigits)
{
    const QString freeField = QStringLiteral("1234090000001234512345670");
    // With a zero amount and factor 1169, the amount field is ten zeros and the check digit
    // becomes 2.
    EXPECT_EQ(*Monta_Codigo_Barras(u"237"_qs, u"9"_qs, Money(), 1169, freeField),
              u"23792116900000000001234090000001234512345670"_qs);
    // Four decimals round half up to centavos, never through a double.
    EXPECT_EQ(*amountField(Money::fromUnits(12'345'050)), u"0000123451"_qs);
    // 9,999,999,999 centavos is the largest amount that fits ten digits, so it passes unchanged.
    EXPECT_EQ(*amountField(Money::fromCents(9'999'999'999)), u"9999999999"_qs);
}

TEST(BarcodeAndLine, RefusesPartsThatBreakTheLayout)
{
    const QString ff = QStringLiteral("1234090000001234512345670");
    const struct
    {
        QString bank;
        Money amount;
        int factor;
        QString freeField;
        const char *reason;
    } rows[] = {
        {u"237"_qs, Money::fromReais(150), 3807, ff.left(24), "25 números"},
        {u"237"_qs, Money::fromReais(150), 3807, ff.left(24) + u'P', "25 números"},
        {u"237"_qs, Money::fromReais(150), 10000, ff, "4 dígitos"},
        {u"237"_qs, Money::fromReais(150), 999, ff, "4 dígitos"},
        {u"23"_qs, Money::fromReais(150), 3807, ff, "3 números"},
        {u"237"_qs, Money::fromReais(-1), 3807, ff, "negativo"},
        {u"237"_qs, Money::fromReais(100'000'000), 3807, ff, "máximo"},
    };
    for (const auto &row : rows) {
        const auto barcode =
            Monta_Codigo_Barras(row.bank, u"9"_qs, row.amount, row.factor, row.freeField);
        ASSERT_FALSE(barcode.ok()) << row.reason;
        // The reason texts are error phrases; the error only has to contain them.
        EXPECT_TRUE(barcode.error().contains(QString::fromUtf8(row.reason)))
            << barcode.error().toStdString();
    }
    // A free field one digit short is refused by the line builder too.
    EXPECT_FALSE(Monta_Linha_Digitavel(u"237"_qs, u"2379"_qs + ff.left(24), u"1"_qs,
                                       Money::fromReais(1), 3807)
                     .ok());
    EXPECT_FALSE(
        Monta_Linha_Digitavel(u"237"_qs, u"2379"_qs + ff, u"0"_qs, Money::fromReais(1), 3807).ok());
}

// ---- slip codes of the banks without remittance ----------------------------

struct SlipCase
{
    // The fields are expected strings per bank, given as UTF-8 literals and converted at use.
    const char *bank;
    const char *convenio;
    const char *carteira;
    const char *nrbco;
    const char *freeField;
};

// Failure messages and case names show only the bank code, not the whole case.
void PrintTo(const SlipCase &c, std::ostream *os)
{
    *os << "bank " << c.bank;
}

class SlipCodesByBank : public ::testing::TestWithParam<SlipCase>
{
};

TEST_P(SlipCodesByBank, NossoNumeroFreeFieldAndCodesThatReadBack)
{
    const SlipCase &c = GetParam();
    // Every case shares agency 1234 and account 12345678; only the convenio and the carteira come
    // from the row.
    const SlipBankParams params{QString::fromUtf8(c.bank), u"1234"_qs, u"12345678"_qs,
                                QString::fromUtf8(c.convenio), QString::fromUtf8(c.carteira)};
    const auto codes = slipCodes(params, {u"12345"_qs, d(10, 8, 2025), Money::fromReais(150)});
    ASSERT_TRUE(codes.ok()) << codes.error().toStdString();
    EXPECT_EQ(codes->nossoNumero, QString::fromUtf8(c.nrbco));
    EXPECT_EQ(codes->freeField, QString::fromUtf8(c.freeField));
    EXPECT_EQ(codes->factor, 1169);
    EXPECT_EQ(codes->barcode.size(), 44);
    EXPECT_EQ(codes->barcode.left(3), params.bank);
    EXPECT_EQ(codes->barcode.mid(5, 4), u"1169"_qs);
    EXPECT_EQ(codes->barcode.right(25), codes->freeField);
    // The check digit is recomputed over the barcode with position 4 removed.
    EXPECT_EQ(codes->barcode.mid(4, 1), DV_Barra(codes->barcode.left(4) + codes->barcode.mid(5)));
    EXPECT_EQ(codes->typeableLine.size(), 54);
    EXPECT_EQ(barcodeFromLine(codes->typeableLine), codes->barcode);

    // The receipt keeps every code the bank gives it.
    qvtest::ProgramFolder folder;
    db::Connection con(folder.makeCondominium(1));
    // The codes go through the Recibos columns and must come back exactly as stored.
    con.exec(u"INSERT INTO Recibos (codigo, nrbco, barrabco, lindigbco, codbco) "
             "VALUES ('000001', ?, ?, ?, ?)"_qs,
             {codes->nossoNumero, codes->barcode, codes->typeableLine, params.bank});
    const auto row =
        con.first(u"SELECT nrbco, barrabco, lindigbco FROM Recibos WHERE codigo = '000001'"_qs);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(u"nrbco"_qs), codes->nossoNumero);
    EXPECT_EQ(row->text(u"barrabco"_qs), codes->barcode);
    EXPECT_EQ(row->text(u"lindigbco"_qs), codes->typeableLine);
}

// Each row holds bank, convenio, carteira, expected nosso número and expected free field, for a
// receipt numbered 12345.
const SlipCase SlipCases[] = {
    // Bradesco: carteira 09, account 1234567 (first 7 characters), "P" possible.
    {"237", "", "09_", "09/00000012345-8", "1234090000001234512345670"},
    {"104", "870", "00_", "82000123450", "8200012345123487012345678"},
    {"409", "1234567", "___", "00000000012345-5", "5123456700000000000123455"},
    {"001", "1234567", "17_", "123456700000123453", "0000001234567000001234517"},
};

INSTANTIATE_TEST_SUITE_P(Table, SlipCodesByBank, ::testing::ValuesIn(SlipCases));

// Every code of many receipts per bank, kept as one digest: numbers typed
// short or with blanks, due dates on both sides of the factor's restart,
// amounts from zero to ten digits.
TEST(SlipCodes, ManyReceiptsGiveTheSameCodesInEveryBank)
{
    const struct
    {
        SlipBankParams params;
        const char *digest;
    } rows[] = {
        {{u"237"_qs, u"1234"_qs, u"1234567"_qs, {}, u"09_"_qs},
         "97fd0428ef05f51ba1994c231374a61e985505d698e72c3e5cbfba98d86ad9e8"},
        {{u"237"_qs, u"57"_qs, u"7654321-0"_qs, {}, u"06_"_qs},
         "241cb3098dfbd9db69c02b4b0951ccb9ded1b4f11ac8f02942dd6a9d8f9df516"},
        {{u"104"_qs, u"1234"_qs, u"12345678"_qs, u"870"_qs, u"00_"_qs},
         "172928e9933fcfc76edba454302c600b18e1a08c8cb0bb73ed03c5ba5d3e7733"},
        {{u"409"_qs, u"1234"_qs, u"12345678"_qs, u"1234567"_qs, u"___"_qs},
         "b2c48a87d7858f53da97758b817b601079879954abb52f32cb73574c2e66081a"},
        {{u"001"_qs, u"1234"_qs, u"12345678"_qs, u"1234567"_qs, u"17_"_qs},
         "1c635683b371af912bccee3e3986481d4647fe0aa1cb109ef1f3367886eed8da"},
    };
    for (const auto &row : rows) {
        QCryptographicHash h(QCryptographicHash::Sha256);
        for (int i = 0; i < 300; ++i) {
            const QString n = QString::number(1 + i * 331);
            // Every 7th number is typed bare and every 11th other one gets a leading blank; the
            // rest are zero-padded to six. So i=0 gives "1", i=11 gives " 3642" and i=1 gives
            // "000332".
            const QString codigo = i % 7 == 0    ? n
                                   : i % 11 == 0 ? u' ' + n
                                                 : n.rightJustified(6, u'0');
            // Due dates start at the factor's base and step 37 days, which reaches past the 2025
            // restart. The amount is i³·104729 modulo 9,999,999,999 centavos, so it stays within
            // ten digits and is zero at i=0.
            const auto codes = slipCodes(
                row.params, {codigo, QDate(2000, 7, 3).addDays(i * 37),
                             Money::fromCents(qint64(i) * i * i * 104729 % 9'999'999'999LL)});
            ASSERT_TRUE(codes.ok()) << codes.error().toStdString();
            // Joining with '|' before hashing keeps field boundaries distinct, so a change to any
            // code of any receipt changes the digest.
            h.addData(QStringList{codes->nossoNumero, codes->freeField,
                                  QString::number(codes->factor), codes->barcode,
                                  codes->typeableLine}
                          .join(u'|')
                          .toUtf8());
        }
        // A failure names only the bank; finding the receipt that changed needs the codes printed
        // separately.
        EXPECT_EQ(h.result().toHex().toStdString(), std::string(row.digest))
            << row.params.bank.toStdString();
    }
}

TEST(SlipCodes, Bank237ReceiptGivesTheSlipOf10March2008)
{
    const SlipBankParams params{u"237"_qs, u"1234"_qs, u"1234567"_qs, {}, u"09_"_qs};
    // "012345" with its leading zero must give the same slip as the 237 case built by hand above.
    const auto codes = slipCodes(params, {u"012345"_qs, d(10, 3, 2008), Money::fromReais(150)});
    ASSERT_TRUE(codes.ok()) << codes.error().toStdString();
    EXPECT_EQ(codes->barcode, u"23791380700000150001234090000001234512345670"_qs);
    EXPECT_EQ(codes->typeableLine, u"23791.23405 90000.001231 45123.456704 1 38070000015000"_qs);
}

TEST(SlipCodes, RefusesWhatWouldGiveAWrongSlip)
{
    const SlipReceipt receipt{u"12345"_qs, d(10, 8, 2025), Money::fromReais(150)};
    using Change = std::function<void(SlipBankParams &, SlipReceipt &)>;
    const struct
    {
        Change change;
        QString reason;
    } rows[] = {
        {[](auto &p, auto &) { p.bank = u"341"_qs; },
         u"Este Banco utiliza emissão de Remessa !"_qs},
        {[](auto &p, auto &) { p.bank.clear(); }, u"Este Banco utiliza emissão de Remessa !"_qs},
        {[](auto &p, auto &) { p.bank = u"353"_qs; }, u"Banco 353"_qs},
        {[](auto &p, auto &) { p.bank = u"001"_qs, p.convenio = u"123456"_qs; },
         u"Atenção, Não foi estabelecido o número de convênio de 7 posições para o Banco do "
         "Brasil... o código de barra será lançado errado"_qs},
        {[](auto &p, auto &) { p.bank = u"001"_qs, p.convenio = u"12345678"_qs; },
         u"convênio de 7 posições"_qs},
        {[](auto &p, auto &) { p.bank = u"001"_qs, p.convenio = u"12345a7"_qs; },
         u"apenas números"_qs},
        {[](auto &p, auto &) { p.bank = u"001"_qs, p.carteira = u"1__"_qs; }, u"carteira"_qs},
        {[](auto &p, auto &) { p.agency = u"12a4"_qs; }, u"agência"_qs},
        {[](auto &p, auto &) { p.agency.clear(); }, u"agência"_qs},
        {[](auto &p, auto &) { p.account = u"123456"_qs; }, u"Bradesco"_qs},
        {[](auto &p, auto &) { p.bank = u"104"_qs, p.convenio = u"87"_qs; }, u"Caixa"_qs},
        {[](auto &p, auto &) {
             // The comma operator makes this one statement assign all three fields.
             p.bank = u"104"_qs, p.convenio = u"870"_qs, p.account = u"123456789"_qs;
         },
         u"até 8"_qs},
        {[](auto &p, auto &) { p.bank = u"409"_qs, p.convenio = u"123"_qs; }, u"Unibanco"_qs},
        {[](auto &, auto &r) { r.dueDate = QDate(); }, u"vencimento"_qs},
        {[](auto &, auto &r) { r.dueDate = d(1, 1, 2000); }, u"03/07/2000"_qs},
        {[](auto &, auto &r) { r.amount = Money::fromReais(-1); }, u"negativo"_qs},
        {[](auto &, auto &r) { r.codigo = u"12a"_qs; }, u"recibo"_qs},
    };
    for (const auto &row : rows) {
        // This baseline is accepted; every row starts again from it.
        SlipBankParams p{u"237"_qs, u"1234"_qs, u"1234567"_qs, u"1234567"_qs, u"09_"_qs};
        SlipReceipt r = receipt;
        row.change(p, r);
        const auto codes = slipCodes(p, r);
        ASSERT_FALSE(codes.ok()) << row.reason.toStdString();
        // Containment lets a row give either a whole message or a distinguishing phrase of it.
        EXPECT_TRUE(codes.error().contains(row.reason))
            << codes.error().toStdString() << " / " << row.reason.toStdString();
    }
}

} // namespace
