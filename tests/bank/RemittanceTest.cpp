/*
 * Tests the remittance builder for bank codes 341, 422 and 151, from the records it builds down to
 * the bytes written to disk. Each test takes `fixture()` for a bank, may change a parameter or a
 * receipt, and calls `buildRemittance`. That returns either an error text or the 400-column
 * records, each receipt's codes and, for 422, the last nosso número used. Golden files and SHA-256
 * digests pin whole outputs byte for byte, while the column table pins single fields. The
 * remaining tests cover refusals, the choice between owner and tenant as payer, and how
 * `writeRemittanceFile` and `encodeRemittance` turn records into Windows-1252 bytes.
 */
#include "bank/Remittance.h"

#include "QStringPrinter.h"
#include "bank/ModBancos.h"
#include "platform/db/Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>

namespace {

// Takes day, month, year in that order and hands them to `QDate` as year, month, day, so `d(10, 8,
// 2025)` is 10 August 2025.
QDate d(int day, int month, int year)
{
    return QDate(year, month, day);
}

// Three receipts whose payers carry accents, apostrophes, an empty CPF and
// CEP, and texts longer than their columns; due dates on both sides of the
// factor's restart.
struct Fixture
{
    RemittanceParams params;
    QList<RemittanceReceipt> receipts;
};

// Any bank code other than "341" or "422" falls into the last branch, so "001", "353" and "" in
// the refusal table also get the 151 parameters, and the builder then rejects those codes.
Fixture fixture(const QString &bank)
{
    Fixture f;
    RemittanceParams &p = f.params;
    p.bank = bank;
    p.companyName = QStringLiteral("Condomínio Edifício São João");
    // A CPF made only of mask underscores counts as empty, so for 341 and 151 the company is
    // identified by its CNPJ; `companyCpf` below swaps the two.
    p.cpf = QStringLiteral("___.___.___-__");
    p.cnpj = QStringLiteral("12.345.678/0001-95");
    p.instruction1 = QStringLiteral("1");
    p.generationDate = d(15, 7, 2025);
    if (bank == u"341") {
        p.agency = QStringLiteral("0057");
        p.account = QStringLiteral("12345-6");
        p.carteira = QStringLiteral("109");
        p.species = QStringLiteral("05 Recibo");
    } else if (bank == u"422") {
        p.agency = QStringLiteral("1234");
        p.account = QStringLiteral("4567890");
        // For 422 the company is identified by CPF and the CNPJ is left as a blank mask, the
        // reverse of the other two banks; the "company CPF" column case for 422 relies on this.
        p.cpf = QStringLiteral("123.456.789-01");
        p.cnpj = QStringLiteral("__.___.___/____-__");
        p.species = QStringLiteral("02 DM Duplicata Mercantil");
        // The numbering continues after this value: the three receipts get 126, 127 and 128, seen
        // in the golden nosso números 000001261, 000001279, 000001287, and 128 is reported back as
        // the new last number.
        p.lastNossoNumero = QStringLiteral("00000125");
    } else {
        p.agency = QStringLiteral("0123");
        p.account = QStringLiteral("1234567");
        p.convenio = QStringLiteral("7");
        p.carteira = QStringLiteral("5__");
        p.species = QStringLiteral("05 Recibo");
    }
    // The amounts are 1234.50, 850.00 and 99.90; the 341 column case at column 127 reads the first
    // as 0000000123450. The second payer has blank CPF and CEP masks, which the column cases
    // expect as zeros in the CPF field and, for 341, as eight underscores in the CEP field.
    f.receipts = {
        {u"000101"_qs, u"000101"_qs, d(10, 8, 2025), Money::fromCents(123450),
         Payer{u"José D'Ávila Conceição"_qs,
               u"123.456.789-01"_qs,
               u"Rua Dom Pedro II"_qs,
               u"120"_qs,
               u"Jardim Botânico"_qs,
               u"12345-678"_qs,
               u"São Paulo"_qs,
               u"SP"_qs,
               {}}},
        {u"000102"_qs, u"000102"_qs, d(22, 2, 2025), Money::fromCents(85000),
         Payer{u"Maria Antônia Müller Sobrinho de Albuquerque Melo"_qs,
               u"___.___.___-__"_qs,
               u"Avenida Presidente Juscelino Kubitschek de Oliveira"_qs,
               u"1500"_qs,
               u"Consolação"_qs,
               u"_____-___"_qs,
               u"Santa Bárbara d'Oeste"_qs,
               u"SP"_qs,
               {}}},
        {u"000103"_qs, u"000103"_qs, d(21, 2, 2025), Money::fromCents(9990),
         Payer{u"Ana Lúcia Öztürk"_qs,
               u"012.345.678-01"_qs,
               u"Travessa Ê"_qs,
               u"7-A"_qs,
               u"Centro"_qs,
               u"01001-000"_qs,
               u"Ribeirão Preto"_qs,
               u"SP"_qs,
               {}}},
    };
    return f;
}

QString sp(int count)
{
    return QString(count, u' ');
}

// Returns an empty array when the file cannot be opened, so a missing golden file makes the
// comparison fail instead of stopping the run.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ---- one golden file per bank ----------------------------------------------

struct GoldenCase
{
    const char *bank;
    const char *file;
    // Expected nosso número of each fixture receipt, in the order of `fixture().receipts`; the
    // check digit is the last character.
    const char *nrbco[3];
    // Expected 44-digit barcode for the same receipt index.
    const char *barcode[3];
    // Another carteira or species than the bank's fixture has, when set.
    const char *carteira = nullptr;
    const char *species = nullptr;
};

// Lets gtest name a failing parameter by bank and golden file instead of printing the struct's
// bytes.
void PrintTo(const GoldenCase &c, std::ostream *os)
{
    *os << "bank " << c.bank << ", " << c.file;
}

class GoldenRemittance : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(GoldenRemittance, FileMatchesByteForByte)
{
    const GoldenCase &g = GetParam();
    Fixture f = fixture(QString::fromLatin1(g.bank));
    if (g.carteira)
        f.params.carteira = QString::fromLatin1(g.carteira);
    if (g.species)
        f.params.species = QString::fromLatin1(g.species);
    const auto file = buildRemittance(f.params, f.receipts);
    ASSERT_TRUE(file.ok()) << file.error().toStdString();

    QTemporaryDir dir;
    // The file lives in a `QTemporaryDir`, which is removed with its contents when `dir` goes out
    // of scope.
    const QString path = dir.filePath(u"SANTR001.TXT"_qs);
    const auto written = writeRemittanceFile(path, file->records);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    const QByteArray bytes = readFile(path);
    // The writer's result holds the number of bytes it wrote, which must equal the size of what is
    // read back.
    EXPECT_EQ(*written, bytes.size());
    // The data-dir macro is joined to the file name with no separator, so its value must end in
    // one.
    EXPECT_EQ(bytes, readFile(QStringLiteral(QV_BANK_DATA_DIR) + QString::fromLatin1(g.file)));

    // The frame, whatever the bank: 400 columns and CRLF per record, the
    // sequence from 000001 without a gap, the trailer, no accent left.
    const QList<QByteArray> lines = bytes.split('\n');
    // One header, three details and one trailer make five records; since each ends in CRLF,
    // splitting on LF keeps the CR on every line (401 bytes) and leaves an empty tail.
    ASSERT_EQ(lines.size(), 6); // five records and the empty rest after the last line end
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < 5; ++i) {
        const QByteArray &line = lines.at(i);
        ASSERT_EQ(line.size(), 401) << "record " << i + 1;
        EXPECT_EQ(line.back(), '\r');
        EXPECT_EQ(line.mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
        // Where `char` is signed, any byte from 0x80 up is negative and fails this check, so it
        // also catches accented Windows-1252 bytes left in the frame.
        for (char c : line)
            EXPECT_TRUE(c >= 0x20 || c == '\r') << "record " << i + 1;
    }
    EXPECT_TRUE(lines.at(0).startsWith("01REMESSA01COBRANCA       "));
    // The trailer is a 9 followed by blanks up to column 394, with only the sequence after it.
    EXPECT_EQ(lines.at(4).left(394), '9' + QByteArray(393, ' '));
    // Columns 47-76 hold the company name with accents removed, padded to 30; a name of 31
    // characters is refused.
    EXPECT_EQ(lines.at(0).mid(46, 30), "Condominio Edificio Sao Joao  ");

    ASSERT_EQ(file->receipts.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(file->receipts.at(i).codigo, f.receipts.at(i).codigo);
        EXPECT_EQ(file->receipts.at(i).codes.nossoNumero, QString::fromLatin1(g.nrbco[i]));
        EXPECT_EQ(file->receipts.at(i).codes.barcode, QString::fromLatin1(g.barcode[i]));
    }
    // Only 422 carries a running number: 125 plus three receipts gives 128. The other banks leave
    // the field empty.
    EXPECT_EQ(file->lastNossoNumero, g.bank == std::string("422") ? u"00000128"_qs : QString());
}

// The second 341 row overrides carteira and species through the last two fields; the others keep
// the fixture's values.
const GoldenCase GoldenCases[] = {
    {"341",
     "remessa_itau.txt",
     {"000001014", "000001022", "000001030"},
     {"34194116900001234501090000010140057123456000",
      "34194100000000850001090000010220057123456000",
      "34191999900000099901090000010300057123456000"}},
    // Carteira 174: the detail records beginning "61", the species code
    // zero-filled in their columns 61-62.
    {"341",
     "remessa_itau_61.txt",
     {"000001018", "000001026", "000001034"},
     {"34198116900001234501740000010180057123456000",
      "34198100000000850001740000010260057123456000",
      "34193999900000099901740000010340057123456000"},
     "174",
     "5 Recibo"},
    {"422",
     "remessa_safra.txt",
     {"000001261", "000001279", "000001287"},
     {"42292116900001234507012340045678900000012612",
      "42291100000000850007012340045678900000012792",
      "42293999900000099907012340045678900000012872"}},
    {"151",
     "remessa_nossacaixa.txt",
     {"9900001015", "9900001022", "9900001039"},
     {"15199116900001234509000010150123512345615133",
      "15194100000000850009000010220123512345615196",
      "15192999900000099909000010390123512345615132"}},
};

INSTANTIATE_TEST_SUITE_P(Banks, GoldenRemittance, ::testing::ValuesIn(GoldenCases));

// ---- many receipts, every layout --------------------------------------------

// Receipts enough to pass through every branch of the records: numbers typed
// short or with blanks, due dates on both sides of the factor's restart,
// amounts from zero to eleven digits, and payers with accents, apostrophes,
// empty masks, texts longer than their columns and states typed loosely.
QList<RemittanceReceipt> manyReceipts()
{
    const char *const names[] = {"José D'Ávila Conceição",
                                 "Maria Antônia Müller Sobrinho de "
                                 "Albuquerque Melo",
                                 "Ana Lúcia Öztürk",
                                 "ÂNGELA ÇÃO ÑUÑEZ",
                                 "",
                                 "O'Brien"};
    const char *const cpfs[] = {"123.456.789-01", "___.___.___-__", "", "012.345.678-01",
                                "987.654.321-00"};
    const char *const streets[] = {"Rua Dom Pedro II",
                                   "  Avenida Presidente Juscelino "
                                   "Kubitschek de Oliveira",
                                   "Travessa Ê", "", "Rua Coronel Joaquim Antônio de Albuquerq"};
    const char *const numbers[] = {"120", "1500", "7-A", "", "123456"};
    const char *const districts[] = {"Jardim Botânico", "Consolação", "Centro", ""};
    const char *const ceps[] = {"12345-678", "_____-___", "01001-000", ""};
    const char *const cities[] = {"São Paulo", "Santa Bárbara d'Oeste", "Ribeirão Preto", ""};
    const char *const states[] = {"SP", " rj ", "", "M"};
    QList<RemittanceReceipt> out;
    // Receipt codes run 101, 138, … up to 8944 (101 + 37 × 239). When i is a multiple of 7 the
    // code is left unpadded (i = 0 gives "101"). Otherwise a multiple of 11 gets blanks around it
    // (i = 11 gives " 508 "), and every other code is zero-filled to six (i = 1 gives "000138").
    for (int i = 0; i < 240; ++i) {
        const QString n = QString::number(101 + i * 37);
        const QString codigo = i % 7 == 0    ? n
                               : i % 11 == 0 ? u' ' + n + u' '
                                             : n.rightJustified(6, u'0');
        // Picks entry (i × step) mod the list's size, so different steps pair the payer fields in
        // changing combinations across the 240 receipts.
        const auto pick = [i](const auto &list, int step) {
            return QString::fromUtf8(list[(i * step) % std::size(list)]);
        };
        // Due dates start at 3 July 2000, the earliest date the refusal table shows being
        // accepted, and step 41 days, reaching 9799 days later for i = 239. The amount is i³ ×
        // 7919 centavos modulo 10¹⁰; i = 1 gives 79.19, and `qint64` is needed because 239³ × 7919
        // is about 1.08 × 10¹¹, past `int`.
        out << RemittanceReceipt{codigo, pick(numbers, 1) + QString::number(i),
                                 QDate(2000, 7, 3).addDays(i * 41),
                                 Money::fromCents(qint64(i) * i * i * 7919 % 10'000'000'000LL),
                                 Payer{pick(names, 1),
                                       pick(cpfs, 3),
                                       pick(streets, 2),
                                       pick(numbers, 3),
                                       pick(districts, 5),
                                       pick(ceps, 7),
                                       pick(cities, 11),
                                       pick(states, 13),
                                       {}}};
    }
    return out;
}

// Every byte of a long file and every receipt's codes, kept as one digest.
QByteArray digestOf(const RemittanceFile &file)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    const auto bytes = encodeRemittance(file.records);
    // When encoding fails, a fixed marker is hashed so the digest still compares instead of the
    // helper aborting.
    h.addData(bytes.ok() ? *bytes : QByteArray("refused"));
    for (const RemittanceReceiptCodes &r : file.receipts)
        h.addData(QStringList{r.codigo, r.codes.nossoNumero, r.codes.freeField,
                              QString::number(r.codes.factor), r.codes.barcode,
                              r.codes.typeableLine}
                      .join(u'|')
                      .toUtf8());
    h.addData(file.lastNossoNumero.toUtf8());
    return h.result().toHex();
}

// Each row takes a bank's fixture parameters, applies its change if any and compares the digest of
// the 240-receipt file with a recorded one; `row` numbers the rows in failure messages.
TEST(ManyReceipts, FileAndCodesStayByteForByteInEveryLayout)
{
    const struct
    {
        const char *bank;
        std::function<void(RemittanceParams &)> change;
        const char *digest;
    } rows[] = {
        {"341", {}, "48978693721700d6b84b941f7aa0614cd1c5f5f0de20c1edca14185dbe8bafea"},
        {"341", [](RemittanceParams &p) { p.carteira = u"174"_qs, p.species = u"5 Recibo"_qs; },
         "a8594b925b884e05415728f05b709efbd7ddc5d46614175c91aff435148acfa2"},
        {"341",
         [](RemittanceParams &p) {
             // Commas here are the comma operator, so the assignments run left to right within one
             // expression statement.
             p.carteira = u"112"_qs, p.cnpj = u"__.___.___/____-__"_qs,
             p.cpf = u"123.456.789-01"_qs, p.instruction2 = u"2"_qs;
         },
         "add6469c82bde78a46b87628709ad784729616d3a056c21cb9e770bc5f9c4832"},
        {"341",
         [](RemittanceParams &p) {
             p.carteira = u"175"_qs, p.cnpj = u"__.___.___/____-__"_qs,
             p.cpf = u"123.456.789-01"_qs;
         },
         "d52825913184f54b1f73bc31780221785c4ba23ca1c8f9d5d861dae195a7741d"},
        {"422", {}, "aecbe90ed7f8d169fa319eb8d6d2b384d31666c97dede5c856aa8d5fcee27fc3"},
        {"422",
         [](RemittanceParams &p) { p.lastNossoNumero.clear(), p.cnpj = u"12.345.678/0001-95"_qs; },
         "eed51d8994ecf4f213d8bed0e220d58929b6555c061de963dc189f63765cb8e1"},
        {"151", {}, "868fd632cdd03b04a1fbfc308b621ecf4180b5717057923753b95ce11a1a9c84"},
        {"151", [](RemittanceParams &p) { p.carteira = u"1__"_qs; },
         "26d7cc5371df368ea6b4fa0cbc8117b1f61244e3b438fabeb5de97f7532687f1"},
        {"151", [](RemittanceParams &p) { p.carteira = u"2__"_qs; },
         "25be9167bc2fd64c580c00686522091bb142883b3b5cd73963194671ce4d986d"},
        {"151", [](RemittanceParams &p) { p.carteira = u"___"_qs; },
         "4ab9e784c21455f905a31e79ed397e03b5034f5d330c8443176c31c4d0402b3a"},
        {"151",
         [](RemittanceParams &p) {
             p.carteira = u"01_"_qs, p.cnpj = u"__.___.___/____-__"_qs,
             p.cpf = u"123.456.789-01"_qs;
         },
         "887a9a4a44796a2c6e72bc233da5d56f27808017691bc2dfe77ef58f069dc018"},
    };
    const QList<RemittanceReceipt> receipts = manyReceipts();
    int row = 0;
    for (const auto &r : rows) {
        Fixture f = fixture(QString::fromLatin1(r.bank));
        if (r.change)
            r.change(f.params);
        const auto file = buildRemittance(f.params, receipts);
        ASSERT_TRUE(file.ok()) << row << ": " << file.error().toStdString();
        // One detail record per receipt plus the header and the trailer, so 240 receipts give 242
        // records.
        ASSERT_EQ(file->records.size(), receipts.size() + 2);
        EXPECT_EQ(digestOf(*file).toStdString(), std::string(r.digest)) << "row " << row;
        ++row;
    }
}

// ---- the columns each bank's rules fill ------------------------------------

struct ColumnCase
{
    const char *what;
    const char *bank;
    std::function<void(Fixture &)> change;
    int record; // 0 header, 1.. details
    int column; // first column, counted from 1
    // Compared with a slice of its own length, so one expected text may span several adjacent
    // fields.
    QString expected;
};

void PrintTo(const ColumnCase &c, std::ostream *os)
{
    *os << c.bank << ": " << c.what;
}

class RemittanceColumns : public ::testing::TestWithParam<ColumnCase>
{
};

// Builds the fixture file for the case's bank after its change and reads `expected.size()`
// characters at the 1-based column from one record (0 header, then details).
TEST_P(RemittanceColumns, HoldTheirValue)
{
    const ColumnCase &c = GetParam();
    Fixture f = fixture(QString::fromLatin1(c.bank));
    if (c.change)
        c.change(f);
    const auto file = buildRemittance(f.params, f.receipts);
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    const QString record = file->records.at(c.record);
    ASSERT_EQ(record.size(), 400);
    EXPECT_EQ(record.mid(c.column - 1, c.expected.size()), c.expected);
}

// Blanks the CNPJ mask and fills the CPF, so the company is identified by CPF instead of CNPJ.
const auto companyCpf = [](Fixture &f) {
    f.params.cnpj = u"__.___.___/____-__"_qs;
    f.params.cpf = u"123.456.789-01"_qs;
};
// Wraps a payer edit into a fixture change for the receipt at a 0-based index; that receipt's
// detail is record index + 1, so `payer(1, …)` is checked in record 2. The payer is reached by
// dereferencing, and the refusal table resets it to build a missing unit.
const auto payer = [](int receipt, std::function<void(Payer &)> change) {
    return [=](Fixture &f) { change(*f.receipts[receipt].payer); };
};

// Worked examples: agency 0057 and account 12345-6 give 005700123456 at header column 27; a
// 40-character street is cut to 34, so ",120" still fits; for 422, a cleared or zero last number
// makes the numbering start at the first receipt's code 57, giving 000000574 and then 000000582.
const ColumnCase ColumnCases[] = {
    // Itaú
    {"account with its digit", "341", {}, 0, 27, u"005700123456"_qs + sp(8) + u"Condo"_qs},
    {"short account zero-filled", "341", [](Fixture &f) { f.params.account = u"1234-5"_qs; }, 0, 33,
     u"012345"_qs},
    {"carteira 109 carries NN8", "341", {}, 1, 63, u"00000101"_qs},
    {"other carteira carries zeros", "341", [](Fixture &f) { f.params.carteira = u"112"_qs; }, 1,
     63, u"00000000"_qs + sp(13) + u"112"_qs},
    {"carteira 174 gives record 61", "341", [](Fixture &f) { f.params.carteira = u"174"_qs; }, 1, 1,
     u"61005700123456174000001018"_qs + u"0"_qs + sp(4) + u"0000000123450000101"_qs + sp(4)
         + u"100825"_qs},
    {"carteira 175 gives record 61", "341", [](Fixture &f) { f.params.carteira = u"175"_qs; }, 3, 1,
     u"61005700123456175000001031"_qs},
    {"amount in centavos, 13 digits", "341", {}, 1, 127, u"0000000123450341"_qs},
    {"empty instructions", "341", [](Fixture &f) { f.params.instruction1.clear(); }, 1, 157,
     u"0000"_qs},
    {"company CPF, record 1", "341", companyCpf, 1, 1, u"10100012345678901"_qs},
    {"company CPF, record 61", "341",
     [](Fixture &f) {
         companyCpf(f);
         // Carteira 175 switches the details to the record-61 layout, where the company's CPF
         // lands at column 347 instead of the start.
         f.params.carteira = u"175"_qs;
     },
     1, 347, u"01000012345678901"_qs},
    {"payer CPF", "341", {}, 1, 219, u"0100012345678901Jose D Avila Conceicao"_qs},
    {"payer CPF empty mask", "341", {}, 2, 219, u"0100000000000000"_qs},
    {"payer CPF empty text", "341", payer(1, [](Payer &p) { p.cpf.clear(); }), 2, 219,
     u"0100000000000000"_qs},
    {"payer CEP empty mask", "341", {}, 2, 327, u"________Santa Barbara dSP"_qs},
    {"street of 40 cut to 34", "341",
     payer(0, [](Payer &p) { p.street = u"Rua Coronel Joaquim Antônio de Albuquerq"_qs; }), 1, 275,
     u"Rua Coronel Joaquim Antonio de Alb,120"_qs + sp(2) + u"Jardim Botan"_qs},
    // Safra
    {"header account", "422", {}, 0, 27, u"01234004567890"_qs + sp(6) + u"Condo"_qs},
    {"company CPF", "422", {}, 1, 1, u"10100012345678901"_qs},
    {"company CNPJ", "422", [](Fixture &f) { f.params.cnpj = u"12.345.678/0001-95"_qs; }, 1, 1,
     u"10212345678000195"_qs},
    {"street and number", "422", payer(0, [](Payer &p) { p.street = u"  Rua das Flores "_qs; }), 1,
     275, u"Rua das Flores,120"_qs + sp(22) + u"Jardim Bot"_qs + sp(2) + u"12345678"_qs},
    {"CEP", "422", {}, 1, 327, u"12345678"_qs},
    {"payer without CPF", "422", {}, 2, 219, u"0100000000000000"_qs},
    {"payer CPF", "422", {}, 3, 219, u"0200001234567801"_qs},
    {"no last number: first receipt's", "422",
     [](Fixture &f) {
         f.params.lastNossoNumero.clear();
         f.receipts[0].codigo = u"000057"_qs;
     },
     2, 63, u"000000582"_qs},
    {"zero last number", "422",
     [](Fixture &f) {
         // A last number of all zeros is treated like an empty one: receipt 000057 is numbered 57
         // with check digit 4.
         f.params.lastNossoNumero = u"00000000"_qs;
         f.receipts[0].codigo = u"000057"_qs;
     },
     1, 63, u"000000574"_qs},
    {"non-numeric last number", "422",
     [](Fixture &f) {
         // A non-numeric last number also falls back to the first receipt's code instead of being
         // refused.
         f.params.lastNossoNumero = u"abc"_qs;
         f.receipts[0].codigo = u"000057"_qs;
     },
     1, 63, u"000000574"_qs},
    // Nossa Caixa
    {"carteira 1: prefix 00, no number", "151", [](Fixture &f) { f.params.carteira = u"1__"_qs; },
     1, 36, u"00"_qs + sp(25) + u"00000000"_qs + QString(13, u'0')},
    {"carteira 2: prefix 00", "151", [](Fixture &f) { f.params.carteira = u"2__"_qs; }, 1, 36,
     u"00"_qs},
    {"blank carteira: prefix 99", "151", [](Fixture &f) { f.params.carteira = u"___"_qs; }, 1, 36,
     u"99"_qs},
    {"other carteira: number and digit", "151", {}, 1, 63, u"00001015"_qs},
    {"header", "151", {}, 0, 27, u"01230701234567"_qs + sp(6) + u"Condo"_qs},
    {"CNPJ company, carteira 1", "151", [](Fixture &f) { f.params.carteira = u"01_"_qs; }, 1, 108,
     u"4"_qs},
    {"CNPJ company", "151", {}, 1, 108, u"101000101"_qs},
    {"CPF company, carteira 1", "151",
     [](Fixture &f) {
         companyCpf(f);
         f.params.carteira = u"1__"_qs;
     },
     1, 108, u"5"_qs},
    {"CPF company", "151", companyCpf, 1, 315, u"10001234567890112345"_qs},
    {"CPF company, code", "151", companyCpf, 1, 108, u"2"_qs},
    {"CEP split", "151", {}, 1, 272, u"678Rua Dom Pedro II,120"_qs},
    {"payer without CPF", "151", {}, 2, 219, u"0100000000000000"_qs},
};

INSTANTIATE_TEST_SUITE_P(Table, RemittanceColumns, ::testing::ValuesIn(ColumnCases));

TEST(NossaCaixa, NossoNumeroAndFreeFieldOfReceipt45)
{
    // Agency 0123, carteira 01, account 1234567, receipt 000045: the check
    // digit is taken over 0123 01 0 1234567 00 0000045.
    Fixture f = fixture(u"151"_qs);
    // Only the digits of the masked carteira count, so "01_" reads as carteira 01.
    f.params.carteira = u"01_"_qs;
    f.receipts[0].codigo = u"000045"_qs;
    const auto codes = nossaCaixaCodes(f.params, f.receipts[0]);
    ASSERT_TRUE(codes.ok()) << codes.error().toStdString();
    // The check digit is taken over the 23 digits agency, carteira, a 0, the account, 00 and the
    // receipt in seven digits. The second assertion fixes its value for this input at 4.
    EXPECT_EQ(codes->nossoNumero,
              u"000000045"_qs + DV_Modulo10_3791(u"01230101234567000000045"_qs));
    EXPECT_EQ(codes->nossoNumero, u"0000000454"_qs);
    EXPECT_TRUE(codes->freeField.startsWith(u"90000045"_qs));
    EXPECT_EQ(codes->freeField, u"9000004540123112345615193"_qs);
}

TEST(Itau, NossoNumeroIsTheReceiptInEightDigitsAndItsDac)
{
    Fixture f = fixture(u"341"_qs);
    f.receipts[0].codigo = u"000123"_qs;
    const auto codes = itauCodes(f.params, f.receipts[0]);
    ASSERT_TRUE(codes.ok()) << codes.error().toStdString();
    // The receipt code in eight digits, 00000123, followed by its check digit 8.
    EXPECT_EQ(codes->nossoNumero, u"000001238"_qs);
    // Carteira 109, the nosso número with its digit, agency 0057, the account digits and zeros, 25
    // characters in all.
    EXPECT_EQ(codes->freeField, u"109000001238005712345600"_qs + u"0"_qs);
}

// ---- refusals --------------------------------------------------------------

struct RefusalCase
{
    const char *bank;
    std::function<void(Fixture &)> change;
    QString message;
};

TEST(BuildRemittance, RefusesWithTheReasonAndBuildsNothing)
{
    // Each row names only part of the expected error, matched as a substring. For example,
    // 99999998 as the last number is refused because three receipts would pass 99.999.999, and a
    // due date of 30/06/2000 is refused by naming 03/07/2000 as the limit.
    const RefusalCase rows[] = {
        {"001", {}, u"Este Banco não utiliza Remessa ! Utilize a opção Gerar Barras"_qs},
        {"353", {}, u"Este Banco não utiliza Remessa ! Utilize a opção Gerar Barras"_qs},
        {"", {}, u"Este Banco não utiliza Remessa ! Utilize a opção Gerar Barras"_qs},
        {"341", [](Fixture &f) { f.params.account = u"1234567"_qs; },
         u"Conta Corrente do Banco Itaú tem até seis números, incluindo o dígito, confira !"_qs},
        {"341", [](Fixture &f) { f.receipts.clear(); },
         u"Não há registros para esta condição !"_qs},
        {"422", [](Fixture &f) { f.receipts[1].payer.reset(); },
         u"O Apto 000102  não foi localizado, geração abortada, verifique !"_qs},
        {"341", [](Fixture &f) { f.params.agency = u"12a4"_qs; }, u"agência"_qs},
        {"151", [](Fixture &f) { f.params.agency.clear(); },
         u"Falta informar o código da agência"_qs},
        {"341", [](Fixture &f) { f.params.carteira = u"1a_"_qs; }, u"carteira"_qs},
        {"151", [](Fixture &f) { f.params.carteira = u"123"_qs; }, u"carteira"_qs},
        {"151", [](Fixture &f) { f.params.account = u"123456"_qs; }, u"7 números"_qs},
        {"151", [](Fixture &f) { f.params.convenio = u"123"_qs; }, u"convênio"_qs},
        {"422", [](Fixture &f) { f.params.account = u"12a45"_qs; }, u"conta"_qs},
        {"422", [](Fixture &f) { f.params.lastNossoNumero = u"123456789"_qs; },
         u"Último Nosso Número"_qs},
        {"422", [](Fixture &f) { f.params.lastNossoNumero = u"99999998"_qs; }, u"99.999.999"_qs},
        {"341", [](Fixture &f) { f.params.cnpj = u"12.345.678/0001-__"_qs; }, u"CNPJ"_qs},
        {"341", [](Fixture &f) { f.params.cnpj = u"__.___.___/____-__"_qs; }, u"CNPJ ou o CPF"_qs},
        {"341", [](Fixture &f) { f.params.instruction2 = u"a1"_qs; }, u"instrução 2"_qs},
        {"341", [](Fixture &f) { f.params.generationDate = QDate(); }, u"data de geração"_qs},
        {"341", [](Fixture &f) { f.params.companyName = QString(31, u'x'); }, u"30 caracteres"_qs},
        {"341", payer(2, [](Payer &p) { p.state = u"SPX"_qs; }), u"UF do sacado do Apto 000103"_qs},
        {"151", payer(0, [](Payer &p) { p.cpf = u"123.456.789-__"_qs; }),
         u"Recibo 000101: O CPF do sacado do Apto 000101 (123.456.789-__) está incompleto"_qs},
        // A character the bank's code page lacks is named by receipt, unit and field.
        {"341", payer(1, [](Payer &p) { p.street = u"Rua \u2713 das Flores"_qs; }),
         u"Recibo 000102: o campo Endereço do sacado do Apto 000102 tem um caractere que o banco "
         u"não aceita (\"\u2713\", U+2713)"_qs},
        {"422", payer(2, [](Payer &p) { p.name = u"Ana \U0001F600"_qs; }),
         u"Recibo 000103: o campo Nome do sacado do Apto 000103"_qs},
        {"151", payer(0, [](Payer &p) { p.city = u"Łódź"_qs; }),
         u"o campo Cidade do sacado do Apto 000101 tem um caractere que o banco não aceita "
         u"(\"Ł\", U+0141)"_qs},
        {"422", [](Fixture &f) { f.receipts[2].dueDate = QDate(); }, u"Recibo 000103"_qs},
        {"341", [](Fixture &f) { f.receipts[0].amount = Money::fromReais(-5); }, u"negativo"_qs},
        {"151", [](Fixture &f) { f.receipts[0].dueDate = d(30, 6, 2000); }, u"03/07/2000"_qs},
    };
    // Every row must fail; the failure text carries the expected message so the failing row can be
    // told apart.
    for (const RefusalCase &row : rows) {
        Fixture f = fixture(QString::fromLatin1(row.bank));
        if (row.change)
            row.change(f);
        const auto file = buildRemittance(f.params, f.receipts);
        ASSERT_FALSE(file.ok()) << row.message.toStdString();
        EXPECT_TRUE(file.error().contains(row.message))
            << file.error().toStdString() << " / " << row.message.toStdString();
    }
}

TEST(BuildRemittance, AddressKeepsTheHouseNumberWithinFortyColumns)
{
    Fixture f = fixture(u"422"_qs);
    f.receipts[0].payer->street = QString(34, u'R');
    f.receipts[0].payer->number = u"123456"_qs;
    const auto file = buildRemittance(f.params, f.receipts);
    ASSERT_TRUE(file.ok()) << file.error().toStdString();
    // A 34-character street with a six-digit number is cut to 33 characters, so 33 + 1 comma + 6
    // digits fill exactly the 40 columns from column 275.
    EXPECT_EQ(file->records.at(1).mid(274, 40), QString(33, u'R') + u",123456"_qs);
}

TEST(PayerIsTenant, OnlyForARentedUnitWhenTheTenantIsChosen)
{
    const struct
    {
        bool tenantChosen;
        const char *tuso;
        bool tenant;
    } rows[] = {
        {true, "2", true},  {true, "02", true}, {true, " 2", true}, {false, "2", false},
        {true, "1", false}, {true, "4", false}, {true, "", false},  {true, "x", false},
    };
    // Only a tuso of 2, zero-padded or with leading blanks, together with the tenant option, makes
    // the tenant the payer; empty or non-numeric values count as owner.
    for (const auto &row : rows)
        EXPECT_EQ(payerIsTenant(row.tenantChosen, QString::fromLatin1(row.tuso)), row.tenant)
            << row.tenantChosen << " " << row.tuso;
}

// The one rule names the payer of the remittance and of the slip, with
// every column of the same person.
TEST(RegisteredPayer, TenantColumnsOnlyWhereTheTenantPays)
{
    // Builds a unit row whose address columns end in "pro" or "inq" and whose values carry the
    // same suffix, so each field of the resulting payer shows which side it was read from.
    const auto unit = [](const char *tuso) {
        QStringList names;
        QVector<QVariant> values;
        const auto col = [&](const char *n, const char *v) {
            names << QString::fromLatin1(n);
            values << QString::fromUtf8(v);
        };
        col("tuso", tuso);
        for (const char *side : {"pro", "inq"}) {
            const bool inq = side == std::string("inq");
            col(inq ? "inquilino" : "Nome", inq ? "Inês Lima" : "Otávio Dono");
            for (const char *c :
                 {"cpf", "endereco", "numero", "complemento", "bairro", "cep", "cidade", "uf"})
                col((std::string(c) + side).c_str(), (std::string(c) + "-" + side).c_str());
        }
        // The row takes the column names as a shared list and the values by position, in the order
        // `col` appended them.
        return db::Row(std::make_shared<const QStringList>(names), values);
    };
    const Payer tenant = registeredPayer(unit("2"), true);
    EXPECT_EQ(tenant.name, u"Inês Lima"_qs);
    for (const QString &v : {tenant.cpf, tenant.street, tenant.number, tenant.complement,
                             tenant.district, tenant.cep, tenant.city, tenant.state})
        EXPECT_TRUE(v.endsWith(u"-inq"_qs)) << v.toStdString();
    // An owner is expected whenever the tenant option is off or the unit's tuso is not 2,
    // including an empty tuso.
    for (const auto &[tuso, chosen] : {std::pair{"2", false}, {"1", true}, {"", true}}) {
        const Payer owner = registeredPayer(unit(tuso), chosen);
        EXPECT_EQ(owner.name, u"Otávio Dono"_qs) << tuso << chosen;
        for (const QString &v : {owner.cpf, owner.street, owner.number, owner.complement,
                                 owner.district, owner.cep, owner.city, owner.state})
            EXPECT_TRUE(v.endsWith(u"-pro"_qs)) << v.toStdString();
    }
}

// ---- writing the file ------------------------------------------------------

TEST(WriteRemittanceFile, RefusalLeavesTheExistingFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"SANTR001.TXT"_qs);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("arquivo anterior\r\n");
    old.close();

    // A valid trailer of exactly 400 columns: 9, 393 blanks and sequence 000001.
    const QString good = u'9' + QString(393, u' ') + u"000001"_qs;
    const struct
    {
        QStringList records;
        const char *reason;
    } rows[] = {
        {{good, good.left(399)}, "399 colunas"},
        {{good, good.left(399) + QChar(0x0151)}, "U+0151"},
        {{good, good.left(399) + u'\n'}, "U+000a"},
    };
    for (const auto &row : rows) {
        const auto written = writeRemittanceFile(path, row.records);
        ASSERT_FALSE(written.ok()) << row.reason;
        EXPECT_TRUE(written.error().contains(QString::fromUtf8(row.reason)))
            << written.error().toStdString();
        EXPECT_EQ(readFile(path), "arquivo anterior\r\n");
    }
    // No temporary or partial file is left beside the target after any of the refusals.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"SANTR001.TXT"_qs});

    // A target in a folder that does not exist is refused and creates nothing there.
    const auto missing = writeRemittanceFile(dir.filePath(u"nao/existe/X.TXT"_qs), {good});
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(QFile::exists(dir.filePath(u"nao/existe/X.TXT"_qs)));
}

TEST(WriteRemittanceFile, WritesWindows1252Bytes)
{
    // Each 400-column record becomes 400 bytes plus CRLF, so two records give 804 bytes. º, é and
    // € become the single bytes 0xBA, 0xE9 and 0x80.
    const auto bytes =
        encodeRemittance({QString(398, u' ') + u"ºé"_qs, QString(399, u' ') + u"€"_qs});
    ASSERT_TRUE(bytes.ok()) << bytes.error().toStdString();
    EXPECT_EQ(bytes->size(), 804);
    EXPECT_EQ(bytes->mid(398, 4), QByteArray("\xBA\xE9\r\n"));
    EXPECT_EQ(bytes->mid(801, 3), QByteArray("\x80\r\n"));
}

} // namespace
