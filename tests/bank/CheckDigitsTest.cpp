#include "QStringPrinter.h"
#include "bank/ModBancos.h"

#include <gtest/gtest.h>

namespace {

using DvFunction = QString (*)(const QString &);

struct DvCase
{
    const char *name;
    DvFunction dv;
    const char *input;
    const char *expected;
};

void PrintTo(const DvCase &c, std::ostream *os)
{
    *os << c.name << ' ' << c.input << " gives " << c.expected;
}

class CheckDigit : public ::testing::TestWithParam<DvCase>
{
};

TEST_P(CheckDigit, GivesTheDigitOfItsRule)
{
    const DvCase &c = GetParam();
    EXPECT_EQ(c.dv(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected));
}

#define DV(f) #f, &f
const DvCase DvCases[] = {
    // One text through every procedure.
    {DV(DV_Modulo10), "261533", "4"},
    {DV(DV_Barra), "261533", "9"},
    {DV(DV_Modulo11_9), "261533", "9"},
    {DV(DV_Modulo11_P), "261533", "9"},
    {DV(DV_Modulo11), "261533", "9"},
    {DV(DV_Modulo11_7), "261533", "2"},
    {DV(DV_Modulo10_3791), "261533", "2"},
    // Remainders 0, 1 and 10 of each modulo-11 variant ("0", "5", "6" give
    // sums of 0 and of 45/10 and 54/12 by their weights).
    {DV(DV_Barra), "0", "1"}, // r = 0
    {DV(DV_Barra), "5", "1"}, // 45: r = 1
    {DV(DV_Barra), "6", "1"}, // 54: r = 10
    {DV(DV_Barra), "7", "8"}, // 63: r = 8
    {DV(DV_Modulo11_9), "0", "0"},
    {DV(DV_Modulo11_9), "5", "1"},
    {DV(DV_Modulo11_9), "6", "0"},
    {DV(DV_Modulo11_P), "0", "0"}, // 11 - 0
    {DV(DV_Modulo11_P), "6", "P"}, // 12: 11 - 1 = 10
    {DV(DV_Modulo11_P), "5", "1"}, // 10: 11 - 10
    {DV(DV_Modulo11), "0", "1"},
    {DV(DV_Modulo11), "6", "0"},
    {DV(DV_Modulo11), "5", "1"},
    {DV(DV_Modulo11_7), "0", "0"},
    {DV(DV_Modulo11_7), "6", "1"}, // 12: r = 1
    {DV(DV_Modulo11_7), "5", "0"}, // 10: r = 10
    {DV(DV_Modulo10), "0", "0"},
    {DV(DV_Modulo10_3791), "0", "0"},
    // Weights cycle past their end (2..9 twice for DV_Modulo11).
    {DV(DV_Modulo11), "1111111111", "6"},
    // Itaú's DAC of agency 0057, account 12345, carteira 110, number 12345678.
    {DV(DV_Modulo10), "00571234511012345678", "8"},
    // Position 15 takes 3, position 14 then 1 instead of 7.
    {DV(DV_Modulo10_3791), "000000000000015", "4"},
    // After that 1 the cycle goes on 3, 7, 9, 1 from position 13: the bank's
    // weights 31973197319731319731973 over a Nossa Caixa input (9 the other way).
    {DV(DV_Modulo10_3791), "01230101234567000000045", "4"},
    {DV(DV_Modulo10_3791), "00000000000010000000000", "7"},
    // Not a number: the empty text.
    {DV(DV_Modulo10), "", ""},
    {DV(DV_Modulo11_P), "12a4", ""},
    {DV(DV_Barra), "   ", ""},
    // A blank counts 0: in front it takes the last weight, behind the first.
    {DV(DV_Modulo11_P), " 261533", "9"},
    {DV(DV_Modulo11_P), "261533 ", "1"},
};
#undef DV

INSTANTIATE_TEST_SUITE_P(Table, CheckDigit, ::testing::ValuesIn(DvCases));

struct FilterCase
{
    QString (*filter)(const QString &);
    const char *input;
    const char *expected;
};

TEST(CharacterFilters, KeepWhatEachFilterKeeps)
{
    const FilterCase cases[] = {
        {&So_Numeros, "123.456.789-09", "123456789-09"},
        {&So_Digitos, "123.456.789-09", "12345678909"},
        {&So_Numeros, "1,234,5", "1,2345"},
        {&So_Digitos, "12:30", "12:30"},
        {&So_Numeros, "12:30", "12:30"},
        {&So_Digitos, "-15", "15"},
        {&So_Numeros, "-15", "-15"},
        {&So_Digitos, "   ", ""},
        {&So_Numeros, "abc", ""},
        {&So_Digitos, " 12 34 ", "1234"},
        {&Tira_Acentos, "Ação d'Água", "Acao d Agua"},
        {&Tira_Acentos, "ÀÁÂÃÄÅ ÈÉÊË ÌÍÎÏ ÒÓÔÕÖ ÙÚÛÜ Ç Ñ", "AAAAAA EEEE IIII OOOOO UUUU C N"},
        {&Tira_Acentos, "àáâãäå èéêë ìíîï òóôõö ùúûü ç ñ", "aaaaaa eeee iiii ooooo uuuu c n"},
        {&Tira_Acentos, "ÆØÝßæøýÿºª Ð×÷", "ÆØÝßæøýÿºª Ð×÷"},
    };
    for (const FilterCase &c : cases) {
        const QString in = QString::fromUtf8(c.input);
        const QString out = c.filter(in);
        EXPECT_EQ(out, QString::fromUtf8(c.expected)) << c.input;
        if (c.filter == &Tira_Acentos) {
            EXPECT_EQ(out.size(), in.size()) << c.input;
        }
    }
}

} // namespace
