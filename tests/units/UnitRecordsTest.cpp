/*
 * These tests cover the unit record layer against a fresh condominium 1 database. A UnitForm holds
 * the stored record plus the captions picked for type, use, situation and the two companies.
 * saveUnit turns those captions into codes, and findUnit turns the codes back into captions. The
 * tests also check the order of validation messages, the lists that fill the window's choice
 * boxes, and that deleting a unit takes its residents and vehicles in one all-or-nothing step. The
 * textValues table drives the field-by-field round trip through pointers to members.
 */
#include "units/UnitRecords.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace units;

namespace {

// A condominium as the set-up after login leaves it ("(Nenhum)" of both kinds
// as codauto 1 and 2), with one real agency, one finance company, two types.
struct UnitFixture : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;

    // Company type 0 is a real-estate agency and type 1 a finance company; the list test splits
    // them this way. Both "(Nenhum)" rows are inserted with codigo 0.
    void SetUp() override
    {
        c = std::make_unique<db::Connection>(folder.makeCondominium(1));
        c->exec(
            QStringLiteral("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', 0)"));
        c->exec(
            QStringLiteral("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', 1)"));
        // The name is a bound value, so its apostrophe and accents reach the database unchanged.
        c->exec(QStringLiteral("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (7, ?, 0)"),
                {QStringLiteral("Imobiliária Lar")});
        c->exec(QStringLiteral("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (8, ?, 1)"),
                {QStringLiteral("Financeira D'Ávila")});
        c->exec(QStringLiteral("INSERT INTO TpAp (codigo, descri, rateio) VALUES "
                               "('1', 'Apartamento', 1.0), ('2', 'Cobertura', 1.5)"));
    }

    // The default condition "1" is always true, so without a where the helper counts the whole
    // table.
    int count(const QString &table, const QString &where = QStringLiteral("1"))
    {
        return c
            ->scalar(QStringLiteral("SELECT count(*) FROM ") + table + QStringLiteral(" WHERE ")
                     + where)
            .toInt();
    }

    // This is the smallest form that validates as new: a name and three captions that exist in the
    // fixture's data ("Apartamento" is type 1). The companies are left empty.
    static UnitForm blankForm(const QString &code)
    {
        UnitForm f;
        f.record.codigo = code;
        f.record.nome = QStringLiteral("Ana");
        f.tipo = QStringLiteral("Apartamento");
        f.uso = QStringLiteral("Uso Próprio");
        f.situacao = QStringLiteral("Ativo");
        return f;
    }
};

// Every text column of the unit with a value of its own width or less.
using TextField = QString UnitRecord::*;
// Pairs a member of UnitRecord with a value to store there.
struct TextValue
{
    TextField field;
    const char *value;
};
// The values include quotes, an embedded newline, a lowercase state, and masks left partly or
// fully unfilled. All of them must read back exactly as written.
const TextValue textValues[] = {
    {&UnitRecord::nome, "Patrick O'Brien"},
    {&UnitRecord::codinterno, "BL-A 101"},
    {&UnitRecord::nrcontpm, "123.456.7890-1"},
    {&UnitRecord::conjugepro, "Mary O'Brien"},
    {&UnitRecord::enderecopro, "Rua das \"Flores\""},
    {&UnitRecord::numeropro, "12A"},
    {&UnitRecord::complementopro, "apto 3"},
    {&UnitRecord::bairropro, "Centro"},
    {&UnitRecord::cidadepro, "São Paulo"},
    {&UnitRecord::ufpro, "SP"},
    {&UnitRecord::ceppro, "01310-100"},
    {&UnitRecord::cpfpro, "123.456.789-09"},
    {&UnitRecord::rgpro, "12.345.678-_"},
    {&UnitRecord::cnpjpro, "__.___.___/____-__"},
    {&UnitRecord::emailpro, "patrick@exemplo.com.br"},
    {&UnitRecord::inquilino, "João da Silva"},
    {&UnitRecord::enderecoinq, "Av. Paulista"},
    {&UnitRecord::numeroinq, "1000"},
    {&UnitRecord::complementoinq, "sala 2"},
    {&UnitRecord::bairroinq, "Bela Vista"},
    {&UnitRecord::cidadeinq, "Santos"},
    {&UnitRecord::ufinq, "sp"},
    {&UnitRecord::cepinq, "11010-___"},
    {&UnitRecord::cpfinq, "___.___.___-__"},
    {&UnitRecord::rginq, "98.765.432-1"},
    {&UnitRecord::cnpjinq, "12.345.678/0001-95"},
    {&UnitRecord::emailinq, "joao@exemplo.com"},
    {&UnitRecord::dddap, "011"},
    {&UnitRecord::foneap, "3333-4444"},
    {&UnitRecord::dddpro, "011"},
    {&UnitRecord::fonepro, "99999-0000"},
    {&UnitRecord::dddinq, "013"},
    {&UnitRecord::foneinq, "3222-1111"},
    {&UnitRecord::dddcoml, "021"},
    {&UnitRecord::fonecoml, "2555-0101"},
    {&UnitRecord::tipcob, "3"},
    {&UnitRecord::tipbolbco, "B"},
    {&UnitRecord::observ, "Linha 1\nLinha 2 com 'aspas'"},
};

} // namespace

TEST_F(UnitFixture, SavedUnitReadsBackFieldByField)
{
    UnitForm f = blankForm(QStringLiteral("010101"));
    // Assigns through the pointer to member, so one loop fills every text column.
    for (const TextValue &t : textValues)
        f.record.*t.field = QString::fromUtf8(t.value);
    f.record.seguropro = true;
    f.record.cabina = true;
    f.record.crateio = 0.123456;
    // "cobertura" matches the "Cobertura" type, which is stored as code 2 and read back with the
    // stored caption's case.
    f.tipo = QStringLiteral("cobertura"); // chosen by description, case as the engine compares
    f.uso = QStringLiteral("Aluguel");
    // "2" is none of the situation captions used elsewhere; it is still stored and read back as
    // "2".
    f.situacao = QStringLiteral("2");
    f.financeira = QStringLiteral("Financeira D'Ávila");
    f.imobiliaria = QStringLiteral("Imobiliária Lar");
    // The form must pass validation as new before it is saved as new.
    ASSERT_TRUE(validateUnit(*c, f, true).isEmpty());
    saveUnit(*c, f, true);

    const auto v = findUnit(*c, QStringLiteral("010101"));
    ASSERT_TRUE(v);
    for (const TextValue &t : textValues)
        EXPECT_EQ(v->record.*t.field, QString::fromUtf8(t.value)) << t.value;
    EXPECT_TRUE(v->record.seguropro);
    // Flags the form never set read back as false.
    EXPECT_FALSE(v->record.quitado);
    EXPECT_TRUE(v->record.cabina);
    EXPECT_FALSE(v->record.aposentado);
    EXPECT_DOUBLE_EQ(v->record.crateio, 0.123456);
    EXPECT_EQ(v->record.tapto, QStringLiteral("2"));
    EXPECT_EQ(v->tipo, QStringLiteral("Cobertura"));
    EXPECT_EQ(v->record.tuso, QStringLiteral("2"));
    EXPECT_EQ(v->uso, QStringLiteral("Aluguel"));
    EXPECT_EQ(v->record.situ, QStringLiteral("2"));
    EXPECT_EQ(v->situacao, QStringLiteral("2"));
    EXPECT_EQ(v->financeira, QStringLiteral("Financeira D'Ávila"));
    EXPECT_EQ(v->imobiliaria, QStringLiteral("Imobiliária Lar"));
    // Not yet reached by any issue; the fee columns stay empty.
    EXPECT_EQ(v->record.nemis, QStringLiteral("0"));
    EXPECT_EQ(v->record.demis, QDate(2003, 1, 1));
    EXPECT_EQ(v->record.nrecibo, QStringLiteral("000000"));
    EXPECT_EQ(count(QStringLiteral("Aptos"),
                    QStringLiteral("honor IS NULL AND honcb IS NULL AND honfr IS NULL AND "
                                   "refer IS NULL AND diavcto IS NULL")),
              1);

    // An update changes what was typed and leaves the billing columns alone.
    c->exec(QStringLiteral("UPDATE Aptos SET honor = 3500000, diavcto = '10', nemis = '2', "
                           "demis = '2024-03-01', nrecibo = '000777'"));
    f.record.nome = QStringLiteral("Patrick O'Brien Jr.");
    f.situacao = QStringLiteral("Inativo");
    f.financeira.clear();
    // isNew false updates the existing row, keyed by its code.
    saveUnit(*c, f, false);
    const auto after = c->first(QStringLiteral("SELECT * FROM Aptos WHERE codigo = '010101'"));
    ASSERT_TRUE(after);
    EXPECT_EQ(after->text(QStringLiteral("nome")), QStringLiteral("Patrick O'Brien Jr."));
    // The caption "Inativo" is stored as "I".
    EXPECT_EQ(after->text(QStringLiteral("situ")), QStringLiteral("I"));
    // A cleared finance company falls back to the "(Nenhum)" row with codauto 1.
    EXPECT_EQ(after->integer(QStringLiteral("codfin")), 1);
    EXPECT_EQ(after->money(QStringLiteral("honor")), Money::fromReais(350));
    EXPECT_EQ(after->text(QStringLiteral("diavcto")), QStringLiteral("10"));
    EXPECT_EQ(after->text(QStringLiteral("nemis")), QStringLiteral("2"));
    EXPECT_EQ(after->date(QStringLiteral("demis")), QDate(2024, 3, 1));
    EXPECT_EQ(after->text(QStringLiteral("nrecibo")), QStringLiteral("000777"));
    // The same codauto shows the row was updated in place, not deleted and inserted again.
    EXPECT_EQ(after->integer(QStringLiteral("codauto")), v->record.codauto);
}

TEST_F(UnitFixture, UntouchedFieldsAreStoredAsPlaceholdersAndEmptyTexts)
{
    // Every masked field left empty is stored as its mask with underscores, and the plain texts
    // are stored as empty strings, not NULL.
    saveUnit(*c, blankForm(QStringLiteral("010102")), true);
    const auto r = c->first(QStringLiteral("SELECT * FROM Aptos WHERE codigo = '010102'"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(QStringLiteral("nrcontpm")), QStringLiteral("___.___.____-_"));
    EXPECT_EQ(r->text(QStringLiteral("ceppro")), QStringLiteral("_____-___"));
    EXPECT_EQ(r->text(QStringLiteral("cpfinq")), QStringLiteral("___.___.___-__"));
    EXPECT_EQ(r->text(QStringLiteral("rgpro")), QStringLiteral("__.___.___-_"));
    EXPECT_EQ(r->text(QStringLiteral("cnpjinq")), QStringLiteral("__.___.___/____-__"));
    EXPECT_FALSE(r->isNull(QStringLiteral("codinterno")));
    EXPECT_EQ(r->text(QStringLiteral("codinterno")), QString());
    EXPECT_FALSE(r->isNull(QStringLiteral("observ")));
    // No company chosen: the first "(Nenhum)", shown blank.
    EXPECT_EQ(r->integer(QStringLiteral("codimob")), 1);
    EXPECT_EQ(r->integer(QStringLiteral("codfin")), 1);
    const auto v = findUnit(*c, QStringLiteral("010102"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->financeira, QString());
    EXPECT_EQ(v->imobiliaria, QString());
}

TEST_F(UnitFixture, UnitWithMissingCompanyOrTypeStillShows)
{
    // Written by hand, as an older or damaged file might hold it.
    c->exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, tapto, tuso, situ, codimob, codfin) "
                           "VALUES ('020202', 'Bento', '9', '1', NULL, 55, 66)"));
    // Type 9 and companies 55 and 66 do not exist, and the situation is NULL. The unit is still
    // found, with empty captions, "Ativo", and masks in its empty masked fields.
    const auto v = findUnit(*c, QStringLiteral("020202"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->record.nome, QStringLiteral("Bento"));
    EXPECT_EQ(v->financeira, QString());
    EXPECT_EQ(v->imobiliaria, QString());
    EXPECT_EQ(v->tipo, QString());
    EXPECT_EQ(v->situacao, QStringLiteral("Ativo"));
    EXPECT_EQ(v->record.cepinq, QStringLiteral("_____-___"));
    // An unknown code gives an empty result instead of an error.
    EXPECT_FALSE(findUnit(*c, QStringLiteral("020203")));
}

TEST_F(UnitFixture, SaveChecksInTheWindowsOrder)
{
    // Stored first, so the "code taken" case below has something to collide with.
    saveUnit(*c, blankForm(QStringLiteral("010101")), true);
    struct Case
    {
        const char *name;
        UnitForm form;
        bool isNew;
        QStringList errors;
    };
    // Has a name made of blanks and none of the four choices.
    UnitForm empty;
    empty.record.codigo = QStringLiteral("030303");
    empty.record.nome = QStringLiteral("   ");
    UnitForm blanks = empty;
    // Choosing the blank first entry of each list counts as choosing nothing.
    blanks.tipo = blanks.uso = blanks.situacao = QStringLiteral(" ");
    // "Kitnet" is not a type and "Banco Extinto" is not a company. They stand for choices removed
    // after the window filled its lists.
    UnitForm gone = blankForm(QStringLiteral("030304"));
    gone.tipo = QStringLiteral("Kitnet");
    gone.financeira = QStringLiteral("Banco Extinto");
    // Messages come in the window's field order: name, type, use, situation. A duplicate code is
    // reported only for a new unit. A code needs six digits ("01010" fails) and cannot begin "00".
    const Case cases[] = {
        {"nothing chosen",
         empty,
         true,
         {msg::NomeObrigatorio, msg::TipoObrigatorio, msg::UsoObrigatorio,
          msg::SituacaoObrigatoria}},
        {"blank entries chosen",
         blanks,
         true,
         {msg::NomeObrigatorio, msg::TipoObrigatorio, msg::UsoObrigatorio,
          msg::SituacaoObrigatoria}},
        {"code taken", blankForm(QStringLiteral("010101")), true, {msg::CodigoJaCadastrado}},
        {"stored unit saved again", blankForm(QStringLiteral("010101")), false, {}},
        {"code of five digits", blankForm(QStringLiteral("01010")), true, {msg::CodigoInvalido}},
        {"code of two zeros", blankForm(QStringLiteral("001010")), true, {msg::CodigoInvalido}},
        {"choices deleted meanwhile",
         gone,
         true,
         {msg::TipoNaoCadastrado, msg::FinanceiraNaoCadastrada}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(validateUnit(*c, k.form, k.isNew), k.errors) << k.name;
    // Saving anyway fails, since neither caption can be turned into a code.
    EXPECT_THROW(saveUnit(*c, gone, true), db::DbError);
    // Only 010101 exists, so the failed save left no row behind.
    EXPECT_EQ(count(QStringLiteral("Aptos")), 1);
}

TEST_F(UnitFixture, ListsOfTheWindow)
{
    // Type captions begin with a blank entry. Each company list holds its "(Nenhum)" and the one
    // real company, whose code is given as text.
    const ComboLists l = comboLists(*c);
    EXPECT_FALSE(l.refusal);
    EXPECT_EQ(l.tipos, QStringList({QStringLiteral(" "), QStringLiteral("Apartamento"),
                                    QStringLiteral("Cobertura")}));
    ASSERT_EQ(l.financeiras.size(), 2);
    EXPECT_EQ(l.financeiras[1].nome, QStringLiteral("Financeira D'Ávila"));
    EXPECT_EQ(l.financeiras[1].codigo, QStringLiteral("8"));
    ASSERT_EQ(l.imobiliarias.size(), 2);
    EXPECT_EQ(l.imobiliarias[0].nome, QStringLiteral("(Nenhum)"));

    // With no finance company left, the lists are refused.
    c->exec(QStringLiteral("DELETE FROM PJuridica WHERE tipo = '1'"));
    EXPECT_EQ(comboLists(*c).refusal, msg::PJuridicaProblemas);
    c->exec(QStringLiteral("DELETE FROM TpAp"));
    // By now both the finance companies and the types are gone, yet the refusal names the empty
    // types, so the type check wins when both fail.
    EXPECT_EQ(comboLists(*c).refusal, msg::TiposVazia);
}

TEST_F(UnitFixture, DeletionTakesResidentsAndVehiclesAndKeepsReceipts)
{
    saveUnit(*c, blankForm(QStringLiteral("010101")), true);
    saveUnit(*c, blankForm(QStringLiteral("010102")), true);
    c->exec(
        QStringLiteral("INSERT INTO Moradores (nome, vinculo, codap) VALUES "
                       "('Ana', '1', '010101'), ('Rui', '3', '010101'), ('Ivo', '1', '010102')"));
    c->exec(QStringLiteral("INSERT INTO Veiculos (chapa, apto) VALUES ('ABC-1234', '010101'), "
                           "('XYZ-9876', '010102')"));
    // A receipt of the deleted unit, which must survive the deletion.
    c->exec(QStringLiteral("INSERT INTO Recibos (codigo, codap) VALUES ('000001', '010101')"));

    // The counts are those of the deleted unit only: 2 residents, 1 vehicle, 1 unit. Unit 010102's
    // own resident and vehicle stay.
    const DeletedCounts n = deleteUnit(*c, QStringLiteral("010101"));
    EXPECT_EQ(n.residents, 2);
    EXPECT_EQ(n.vehicles, 1);
    EXPECT_EQ(n.units, 1);
    EXPECT_EQ(count(QStringLiteral("Aptos")), 1);
    EXPECT_EQ(count(QStringLiteral("Moradores")), 1);
    EXPECT_EQ(count(QStringLiteral("Veiculos")), 1);
    EXPECT_EQ(count(QStringLiteral("Recibos")), 1);
}

TEST_F(UnitFixture, DeletionFailingMidwayLeavesAllThreeTables)
{
    saveUnit(*c, blankForm(QStringLiteral("010101")), true);
    c->exec(QStringLiteral(
        "INSERT INTO Moradores (nome, vinculo, codap) VALUES ('Ana', '1', '010101')"));
    c->exec(QStringLiteral("INSERT INTO Veiculos (chapa, apto) VALUES ('ABC-1234', '010101')"));
    // The residents go first; the vehicles then refuse.
    c->execRaw(QStringLiteral("CREATE TRIGGER falha BEFORE DELETE ON Veiculos "
                              "BEGIN SELECT RAISE(ABORT, 'falha simulada'); END"));
    try {
        deleteUnit(*c, QStringLiteral("010101"));
        FAIL() << "the deletion did not report the failure";
    } catch (const db::DbError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("falha simulada"))) << e.text().toStdString();
    }
    // All three counts are unchanged, so deleting the residents was undone along with the rest.
    EXPECT_EQ(count(QStringLiteral("Aptos")), 1);
    EXPECT_EQ(count(QStringLiteral("Moradores")), 1);
    EXPECT_EQ(count(QStringLiteral("Veiculos")), 1);
    // The connection is usable again: nothing is left pending.
    c->execRaw(QStringLiteral("DROP TRIGGER falha"));
    // With the trigger gone, the same deletion succeeds. This shows the failure left no
    // transaction open on the connection.
    EXPECT_EQ(deleteUnit(*c, QStringLiteral("010101")).units, 1);
}
