/*
 * These tests cover the resident record functions on a fresh condominium database with two units,
 * 010101 and 010102. They check adding, changing, reading and deleting residents by their
 * generated key, the captions shown for relation codes, and what validation returns. The fixture's
 * add helper builds each new resident with key 0. The tests check that addResident returns the
 * stored resident, key included, and that each later call finds that resident by its key.
 */
#include "units/Residents.h"

#include "support/TestSupport.h"
#include "units/UnitRecords.h"

#include <gtest/gtest.h>

using namespace units;

namespace {

struct ResidentFixture : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;

    void SetUp() override
    {
        // Each test gets its own condominium 1 database, so keys and counts start from an empty
        // residents table.
        c = std::make_unique<db::Connection>(folder.makeCondominium(1));
        // Only these two unit codes exist, which the unit cases of the validation test rely on.
        c->exec(QStringLiteral("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana'), "
                               "('010102', 'Rui')"));
    }

    // Key 0 marks a resident not yet stored; the first test expects a positive key back. The
    // defaults give relation "1" and an invalid date, which the second test finds stored as NULL.
    Resident add(const QString &nome, const QString &codap, const QString &vinculo = "1",
                 QDate nascto = {})
    {
        return addResident(*c, {0, nome, nascto, vinculo, codap});
    }
};

} // namespace

TEST_F(ResidentFixture, AddChangeDeleteActOnTheResidentByItsKey)
{
    const Resident maria = add(QStringLiteral("Maria O'Neil"), QStringLiteral("010101"),
                               QStringLiteral("4"), QDate(1990, 5, 17));
    EXPECT_GT(maria.codauto, 0);
    EXPECT_EQ(maria.nome, QStringLiteral("Maria O'Neil"));
    // A list row holds the unit, the name, the relation caption ("4" is shown as "Filho(a)"), the
    // birth date as dd/MM/yyyy, and the key as text.
    EXPECT_EQ(residentListRow(maria),
              QStringList({QStringLiteral("010101"), QStringLiteral("Maria O'Neil"),
                           QStringLiteral("Filho(a)"), QStringLiteral("17/05/1990"),
                           QString::number(maria.codauto)}));
    // The same name in another unit is another person.
    const Resident other = add(QStringLiteral("Maria O'Neil"), QStringLiteral("010102"));
    const Resident jose = add(QStringLiteral("José"), QStringLiteral("010101"));

    // Renamed into the name and unit of another resident (the update has no
    // duplicate check): the row read back is still the one edited.
    Resident edited = jose;
    edited.nome = QStringLiteral("Maria O'Neil");
    edited.vinculo = QStringLiteral("3");
    // The result is the row read back. Its birth date stays invalid because José was added without
    // one.
    const Resident saved = changeResident(*c, edited);
    EXPECT_EQ(saved.codauto, jose.codauto);
    EXPECT_EQ(saved.vinculo, QStringLiteral("3"));
    EXPECT_FALSE(saved.nascto.isValid());
    // Maria, with the same name and unit, keeps her relation, so the update touched only José's
    // key.
    EXPECT_EQ(residentByKey(*c, maria.codauto)->vinculo, QStringLiteral("4"));

    // Only that resident goes, not the others of the same name.
    EXPECT_TRUE(deleteResident(*c, saved.codauto));
    EXPECT_FALSE(residentByKey(*c, saved.codauto));
    // Maria and the other Maria remain.
    EXPECT_EQ(listResidents(*c).size(), 2);
    EXPECT_EQ(residentsOfUnit(*c, QStringLiteral("010102")).size(), 1);
    EXPECT_EQ(residentsOfUnit(*c, QStringLiteral("010102")).first().codauto, other.codauto);
    // Changing a key that no longer exists raises an error instead of doing nothing quietly.
    EXPECT_THROW(changeResident(*c, saved), db::DbError);
}

TEST_F(ResidentFixture, EmptyBirthDateIsNullAndOddRelationsShowOutros)
{
    const Resident r = add(QStringLiteral("Ivo"), QStringLiteral("010101"), QStringLiteral("7"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT nascto IS NULL FROM Moradores")).toInt(), 1);
    EXPECT_EQ(residentListRow(r).at(3), QString());
    EXPECT_EQ(vinculoCaption(QStringLiteral("7")), QStringLiteral("Outros"));
    // A null relation falls under "Outros" too, just like an unknown code.
    EXPECT_EQ(vinculoCaption(QVariant()), QStringLiteral("Outros"));
    EXPECT_EQ(vinculoCaption(QStringLiteral("6")), QStringLiteral("Neto(a)"));
    EXPECT_EQ(vinculoCode(QStringLiteral("Pai/Mãe")), QStringLiteral("5"));
    EXPECT_EQ(vinculoCode(QStringLiteral("Outros")), QStringLiteral("7"));
}

TEST_F(ResidentFixture, SaveChecksWithDuplicatesComparedWithoutCase)
{
    add(QStringLiteral("Maria Silva"), QStringLiteral("010101"));
    struct Case
    {
        const char *nome;
        const char *codap;
        const char *vinculo;
        bool isNew;
        QStringList errors;
    };
    // Errors come in the order name, unit, relation. Text made of blanks counts as missing. The
    // duplicate check ignores case but covers the same unit only, and "ABC" is reported as missing
    // while "12A" is reported as not linkable.
    const Case cases[] = {
        {"Maria Silva", "010101", "Cônjuge", true, {msg::MoradorJaCadastrado}},
        {"MARIA SILVA", "010101", "Cônjuge", true, {msg::MoradorJaCadastrado}},
        {"maria silva", "010102", "Cônjuge", true, {}},
        {"Maria Silva", "010101", "Cônjuge", false, {}}, // editing has no duplicate check
        {"  ",
         "ABC",
         " ",
         true,
         {msg::NomeObrigatorio, msg::ApartamentoObrigatorio, msg::VinculoObrigatorio}},
        {"Zé", "12A", "Outros", true, {msg::ApartamentoNaoVinculavel}},
        {"Zé", "", "Outros", true, {msg::ApartamentoObrigatorio}},
    };
    // The name and unit are printed on failure to show which case broke.
    for (const Case &k : cases)
        EXPECT_EQ(validateResident(*c, QString::fromUtf8(k.nome), QString::fromUtf8(k.codap),
                                   QString::fromUtf8(k.vinculo), k.isNew),
                  k.errors)
            << k.nome << " / " << k.codap;
}
