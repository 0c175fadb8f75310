// Vehicle makes and models, the vehicle register and the vehicle list.

#include "registers/Veiculos.h"

#include "CadastrosFixture.h"
#include "platform/ui/MaskedEdit.h"
#include "registers/frmTpveiculos.h"
#include "registers/frmVeiculos.h"
#include "units/RelatoriosUnidades.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>

using qvtest::q;
using ui::Answer;

namespace {

// Fixture for the makes-and-models window. It seeds five Tpveiculos rows out of code order and
// then loads and opens the window, so any order the grid shows comes from the window itself and
// not from the order of insertion.
class Marcas : public qvtest::CadastrosTest
{
protected:
    void SetUp() override
    {
        CadastrosTest::SetUp();
        // Two-digit codes stored with Grupo 1 are makes, and four-digit codes with Grupo 0 are
        // models under the make whose code they start with. 02 is inserted before 01 and 0102
        // before 0101 on purpose.
        base->exec(q("INSERT INTO Tpveiculos (codgrupo, Grupo, Descri) VALUES "
                     "('02', 1, 'Volkswagen'), ('0201', 0, 'Gol'), ('01', 1, 'Fiat'), "
                     "('0102', 0, 'Uno'), ('0101', 0, 'Palio')"));
        // ASSERT inside SetUp ends the test before open() if loading fails.
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    frmTpveiculos w;
};

// Fixture for the vehicle register. It seeds the same makes and models, plus units 010101 and
// 020202 for use as valid apartment codes. It opens no window, because some tests expect carrega
// to fail.
class Veiculos : public qvtest::CadastrosTest
{
protected:
    void SetUp() override
    {
        CadastrosTest::SetUp();
        base->exec(q("INSERT INTO Tpveiculos (codgrupo, Grupo, Descri) VALUES "
                     "('01', 1, 'Fiat'), ('0101', 0, 'Palio'), ('0102', 0, 'Uno'), "
                     "('02', 1, 'Volkswagen'), ('0201', 0, 'Gol')"));
        base->exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana'), "
                     "('020202', 'Bia')"));
    }
    // Collects every entry of a combo box in display order, including the blank first entry.
    static QStringList items(const QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Selects the entry with the given text and emits activated by hand, because setCurrentIndex
    // only emits currentIndexChanged. A text missing from the list gives index -1, which clears
    // the selection.
    void pick(QComboBox *c, const char *text)
    {
        c->setCurrentIndex(c->findText(q(text)));
        emit c->activated(c->currentIndex());
    }
};

} // namespace

// Each masked code, with '_' for unfilled places, yields a two-digit make code, a four-digit model
// code, or nothing. For example, "12__" gives "12". "0012" and "1200" are refused because one half
// is 00. "12_1" is refused for its gap. "00__" passes here and is only refused when saved.
TEST(CodigoGrupo, MakesHaveTwoDigitsAndModelsFourWithoutZeroHalves)
{
    const struct
    {
        const char *typed;
        const char *code; // "" : refused
    } cases[] = {{"12__", "12"}, {"1___", ""}, {"_2__", ""}, {"1201", "1201"}, {"0012", ""},
                 {"1200", ""},   {"0000", ""}, {"12_1", ""}, {"00__", "00"},   {"12", "12"}};
    for (const auto &c : cases) {
        const auto code = veiculos::codigoGrupo(q(c.typed));
        EXPECT_EQ(code.value_or(QString()), q(c.code)) << c.typed;
    }
}

// Leaving the code field on an unknown code asks once whether to add it and then enters Novo. The
// kind follows the length: "03" is padded to "03__" and becomes Marca, while "0301" becomes
// Modelo. After each save the grid holds the new row in code order.
TEST_F(Marcas, NewMakeAndModelAreStoredWithTheirKindAndTheListFollows)
{
    EXPECT_EQ(column(w.tdbTpVeiculos, 0),
              (QStringList{q("01"), q("0101"), q("0102"), q("02"), q("0201")}));
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    typeAndLeave(w.mskCodigo, q("03"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("03__"));
    EXPECT_EQ(w.cmbTipo->currentText(), q("Marca"));
    // The save has to go through with double quotes and a non-ASCII letter in the description;
    // only the stored kind is checked afterwards.
    w.txtDescri->setText(q("Citroën \"C\""));
    w.cmdGravaR->click();
    ASSERT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_EQ(base->scalar(q("SELECT Grupo FROM Tpveiculos WHERE codgrupo = '03'")).toInt(), 1);

    typeAndLeave(w.mskCodigo, q("0301"));
    EXPECT_EQ(w.cmbTipo->currentText(), q("Modelo"));
    w.txtDescri->setText(q("C3"));
    w.cmdGravaR->click();
    EXPECT_EQ(base->scalar(q("SELECT Grupo FROM Tpveiculos WHERE codgrupo = '0301'")).toInt(), 0);
    EXPECT_EQ(column(w.tdbTpVeiculos, 0),
              (QStringList{q("01"), q("0101"), q("0102"), q("02"), q("0201"), q("03"), q("0301")}));
    EXPECT_EQ(boxes.texts(), (QStringList{q("Código Não Cadastrado, Incluir Novo ?"),
                                          q("Código Não Cadastrado, Incluir Novo ?")}));
}

// Each code that codigoGrupo refuses is cleared back to the empty mask on leaving, with no
// message, and the window stays Ocioso. "00" is accepted as a make code and opens Novo; only the
// save then refuses it with a fatal row, leaving the five seeded rows.
TEST_F(Marcas, IncompleteCodesAreResetQuietlyAndMakeZeroIsRefusedOnSave)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    for (const char *typed : {"1", "0012", "1200"}) {
        typeAndLeave(w.mskCodigo, q(typed));
        EXPECT_EQ(w.mskCodigo->maskedText(), q("____")) << typed;
        EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    }
    EXPECT_TRUE(boxes.shown().isEmpty());

    typeAndLeave(w.mskCodigo, q("00"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    w.txtDescri->setText(q("Nada"));
    QStringList rows;
    // The error list opened by the save is scripted, and its lines are collected into rows in
    // number|level|text form.
    ui::ModalScript dialogs({errorList(rows)});
    w.cmdGravaR->click();
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|Todo Registro deve ter um código válido")});
    EXPECT_EQ(count(q("Tpveiculos")), 5);
}

// Row 3 in code order (01, 0101, 0102, 02, 0201) is make 02, shown unpadded. After a descending
// sort by description, saving re-sorts the grid by code: 0201, 02, 0102, 0101, 01.
TEST_F(Marcas, SaveAfterADescriptionSortUpdatesTheRecordsOwnRowAndSortsByCode)
{
    ui::ScriptedResponder boxes;
    clickRow(w.tdbTpVeiculos, 3); // make 02, shown with its two digits
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("02"));
    EXPECT_EQ(w.cmbTipo->currentText(), q("Marca"));
    w.tdbTpVeiculos->sortBy(1, Qt::DescendingOrder); // as a footer click does
    w.txtDescri->setText(q("VW"));
    w.cmdGravaR->click();
    EXPECT_EQ(base->scalar(q("SELECT Descri FROM Tpveiculos WHERE codgrupo = '02'")).toString(),
              q("VW"));
    // By code again, in the direction of the last click; the row of 02 changed, no other.
    EXPECT_EQ(column(w.tdbTpVeiculos, 0),
              (QStringList{q("0201"), q("02"), q("0102"), q("0101"), q("01")}));
    EXPECT_EQ(column(w.tdbTpVeiculos, 1),
              (QStringList{q("Gol"), q("VW"), q("Uno"), q("Palio"), q("Fiat")}));
}

// The printed table is checked by finding "Fiat" and taking six texts starting one before it. The
// run shows each row prints its code, description and kind word, so make 01 is followed by its
// model 0101.
TEST_F(Marcas, TablePrintMarksMakesAndModels)
{
    ui::ScriptedResponder boxes;
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Marcas/Modelos Veículos"));
    const QStringList t = reportTexts();
    const qsizetype fiat = t.indexOf(q("Fiat"));
    ASSERT_GE(fiat, 0);
    EXPECT_EQ(t.mid(fiat - 1, 6),
              (QStringList{q("01"), q("Fiat"), q("Marca"), q("0101"), q("Palio"), q("Modelo")}));
}

// With makes but no models, carrega fails with the models message. With the table empty, only the
// makes message is shown, not both.
TEST_F(Veiculos, DoesNotOpenWithoutMakesOrModels)
{
    base->exec(q("DELETE FROM Tpveiculos WHERE Grupo = 0"));
    ui::ScriptedResponder boxes;
    frmVeiculos sem;
    EXPECT_FALSE(sem.carrega());
    EXPECT_EQ(boxes.texts(),
              QStringList{veiculos::msg::ModelosVazia + veiculos::msg::OndeCadastrar});
    base->exec(q("DELETE FROM Tpveiculos"));
    // Cleared so that the second check sees only the second window's message.
    boxes.clear();
    frmVeiculos vazio;
    EXPECT_FALSE(vazio.carrega());
    EXPECT_EQ(boxes.texts(),
              QStringList{veiculos::msg::MarcasVazia + veiculos::msg::OndeCadastrar});
}

// The model combo first offers a blank and then every model by description. Picking Fiat limits it
// to Fiat's models. Picking Gol with a blank make selects Volkswagen. The lowercase plate typed
// without a dash is shown as "ABC-1234".
TEST_F(Veiculos, MakeLimitsTheModelsAndAModelMovesTheMake)
{
    frmVeiculos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_EQ(items(w.cmbModelo), (QStringList{q(" "), q("Gol"), q("Palio"), q("Uno")}));
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.mskChapa, q("abc1234"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(w.mskChapa->maskedText(), q("ABC-1234"));

    pick(w.cmbMarca, "Fiat");
    EXPECT_EQ(items(w.cmbModelo), (QStringList{q(" "), q("Palio"), q("Uno")}));
    pick(w.cmbMarca, " ");
    pick(w.cmbModelo, "Gol");
    EXPECT_EQ(w.cmbMarca->currentText(), q("Volkswagen"));
    EXPECT_EQ(w.cmbModelo->currentText(), q("Gol"));
    // The same make picked again empties the model choice, as any make pick does.
    pick(w.cmbMarca, "Volkswagen");
    EXPECT_EQ(items(w.cmbModelo), (QStringList{q(" "), q("Gol")}));
    EXPECT_TRUE(w.cmbModelo->currentText().trimmed().isEmpty());
    pick(w.cmbModelo, "Gol");

    // Three faults are reported together in one list in field order: unit 999999 is not in Aptos,
    // colour is empty, and the year has three digits. Make and model are already set, so they
    // raise nothing.
    w.txtApto->setText(q("999999"));
    w.txtnome->setText(q("D'AVILA"));
    w.txtAno->setText(q("201"));
    QStringList rows;
    ui::ModalScript dialogs({errorList(rows)});
    w.cmdGravaR->click();
    EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|Código de apartamento inválido !"),
                                 q("2|Erro Fatal|O campo Cor é obrigatório !"),
                                 q("3|Erro Fatal|O campo Ano deve ser preenchido com quatro "
                                   "dígitos !")}));

    // With a valid unit and colour and the year cleared, the save succeeds, so an empty year
    // passes where a partial one fails. The stored ano column is still not NULL, and the owner's
    // apostrophe is kept as typed.
    w.txtApto->setText(q("020202"));
    w.txtCor->setText(q("Prata"));
    w.txtAno->clear();
    w.cmdGravaR->click();
    ASSERT_EQ(w.modo(), Cadastro::Ocioso);
    const auto v = base->first(q("SELECT * FROM Veiculos WHERE chapa = 'ABC-1234'"));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->text(q("proprietario")), q("D'AVILA"));
    EXPECT_EQ(v->text(q("marca")), q("Volkswagen"));
    EXPECT_EQ(v->text(q("modelo")), q("Gol"));
    EXPECT_FALSE(v->isNull(q("ano")));
    EXPECT_EQ(column(w.tdbVeiculos, 0), QStringList{q("ABC-1234")});

    // The unit card lists it.
    auto ficha = units::Ficha_Apartamento(*base, q("020202"), {}, {});
    ASSERT_TRUE(ficha);
    const auto doc = ficha->layout();
    ASSERT_TRUE(doc);
    QStringList t;
    for (const report::Page &p : doc->pages)
        t << p.texts();
    EXPECT_TRUE(t.contains(q("ABC-1234")));
    EXPECT_TRUE(t.contains(q("Gol")));
}

// CCC-3333 stores model 'Sumido', which Tpveiculos lacks. Row 0 at opening is AAA-1111, so
// selecting it fills Fiat and Uno. Rows are then found with findRow because the re-sort after
// saving moves them.
TEST_F(Veiculos, SaveAfterAColumnSortWritesTheVehiclesOwnRow)
{
    base->exec(q("INSERT INTO Veiculos (chapa, apto, proprietario, ano, cor, marca, modelo) VALUES "
                 "('AAA-1111', '020202', 'Bia', '2010', 'Azul', 'Fiat', 'Uno'), "
                 "('BBB-2222', '010101', 'Ana', '1999', 'Preto', 'Fiat', 'Palio'), "
                 "('CCC-3333', '010101', 'Ana', '2020', 'Branco', 'Volkswagen', 'Sumido')"));
    frmVeiculos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    ui::ScriptedResponder boxes;
    clickRow(w.tdbVeiculos, 0);
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.cmbMarca->currentText(), q("Fiat"));
    EXPECT_EQ(w.cmbModelo->currentText(), q("Uno"));
    w.tdbVeiculos->sortBy(3, Qt::DescendingOrder); // by year, from a footer click
    w.txtCor->setText(q("Verde"));
    w.cmdGravaR->click();
    // By unit, descending; the plate's own row carries the new colour.
    EXPECT_EQ(column(w.tdbVeiculos, 1), (QStringList{q("020202"), q("010101"), q("010101")}));
    EXPECT_EQ(w.tdbVeiculos->cell(w.tdbVeiculos->findRow(0, q("AAA-1111")), 2), q("Verde"));
    EXPECT_EQ(w.tdbVeiculos->cell(w.tdbVeiculos->findRow(0, q("BBB-2222")), 2), q("Preto"));

    // A stored model that is gone: the message, make and model blank.
    clickRow(w.tdbVeiculos, w.tdbVeiculos->findRow(0, q("CCC-3333")));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    // Loading a vehicle whose model is missing warns once and leaves both combos blank, rather
    // than keeping the make alone.
    EXPECT_EQ(boxes.texts().value(0),
              q("O modelo de automóvel Sumido não está presente na tabela de Tipo de Veículos... "
                "Verifique e Corrija para regularizar as Tabelas !!!"));
    EXPECT_TRUE(w.cmbMarca->currentText().trimmed().isEmpty());
    EXPECT_TRUE(w.cmbModelo->currentText().trimmed().isEmpty());
}

// Relacao_Veiculos yields nothing without vehicles. With three vehicles, the Ano order puts the
// NULL year first and then 1999 and 2001. The Proprietario order puts lowercase "alberto" before
// "Álvaro" and both before "Zulmira", which plain code-point order would not. Within unit 010101,
// MMM-0003 comes before ZZZ-0001 even though ZZZ-0001 was inserted first.
TEST_F(Veiculos, ListPrintsInTheChosenOrder)
{
    EXPECT_FALSE(veiculos::Relacao_Veiculos(*base, veiculos::Ordem::Chapa));
    base->exec(q("INSERT INTO Veiculos (chapa, apto, proprietario, ano, cor, marca, modelo) VALUES "
                 "('ZZZ-0001', '010101', 'Álvaro', NULL, 'Azul', 'Fiat', 'Uno'), "
                 "('AAA-0002', '020202', 'Zulmira', '2001', 'Prata', 'Fiat', 'Palio'), "
                 "('MMM-0003', '010101', 'alberto', '1999', 'Preto', 'Volkswagen', 'Gol')"));
    // The r && guard makes an empty report give an empty list instead of reading a missing table.
    const auto chapas = [this](veiculos::Ordem o) {
        auto r = veiculos::Relacao_Veiculos(*base, o);
        QStringList out;
        for (int i = 0; r && i < r->table().rowCount(); ++i)
            out << r->table().value(i, 0).toString();
        return out;
    };
    EXPECT_EQ(chapas(veiculos::Ordem::Chapa),
              (QStringList{q("AAA-0002"), q("MMM-0003"), q("ZZZ-0001")}));
    EXPECT_EQ(chapas(veiculos::Ordem::Apartamento),
              (QStringList{q("MMM-0003"), q("ZZZ-0001"), q("AAA-0002")}));
    EXPECT_EQ(chapas(veiculos::Ordem::Ano),
              (QStringList{q("ZZZ-0001"), q("MMM-0003"), q("AAA-0002")}));
    EXPECT_EQ(chapas(veiculos::Ordem::Proprietario),
              (QStringList{q("MMM-0003"), q("ZZZ-0001"), q("AAA-0002")}));

    frmVeiculos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    ui::ScriptedResponder boxes;
    // The order dialog opens with option 0 checked. The script checks option 6 and prints, and the
    // report's names then follow the owner order seen above.
    ui::ModalScript dialogs({[](QDialog *d) {
        auto *dlg = static_cast<frmVecPa *>(d);
        EXPECT_TRUE(dlg->optOrdem.at(0)->isChecked());
        dlg->optOrdem.at(6)->setChecked(true);
        dlg->cmdImprimir->click();
    }});
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Cadastro de Veículos"));
    const QStringList t = reportTexts();
    EXPECT_LT(t.indexOf(q("alberto")), t.indexOf(q("Álvaro")));
    EXPECT_LT(t.indexOf(q("Álvaro")), t.indexOf(q("Zulmira")));
}

// Every required field of a new vehicle is named in one list, and a plate
// that another station saved meanwhile is refused without writing anything.
TEST_F(Veiculos, SaveNamesEveryMissingFieldAndRefusesAPlateSavedMeanwhile)
{
    frmVeiculos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.mskChapa, q("abc1234"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    // With only the plate and a one-digit year, one save lists all six faults in field order, and
    // the window stays Novo for another try.
    w.txtAno->setText(q("2"));
    QStringList rows;
    // One scripted error list for each of the two save attempts.
    ui::ModalScript dialogs({errorList(rows), errorList(rows)});
    w.cmdGravaR->click();
    EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|O campo Apto é obrigatório !"),
                                 q("2|Erro Fatal|O campo Proprietário é obrigatório !"),
                                 q("3|Erro Fatal|O campo Cor é obrigatório !"),
                                 q("4|Erro Fatal|O campo Ano deve ser preenchido com quatro "
                                   "dígitos !"),
                                 q("5|Erro Fatal|O campo Marca é obrigatório !"),
                                 q("6|Erro Fatal|O campo Modelo é obrigatório !")}));
    ASSERT_EQ(w.modo(), Cadastro::Novo);

    // The same plate is inserted behind the window while it is in Novo. The second save is
    // refused, and the table still holds only Ana's row.
    base->exec(q("INSERT INTO Veiculos (chapa, apto, proprietario, ano, cor, marca, modelo) "
                 "VALUES ('ABC-1234', '010101', 'Ana', '2010', 'Azul', 'Fiat', 'Uno')"));
    rows.clear();
    w.txtApto->setText(q("020202"));
    w.txtnome->setText(q("Bia"));
    w.txtCor->setText(q("Prata"));
    w.txtAno->setText(q("2015"));
    // Picking Gol alone also sets make Volkswagen, so no make fault is raised.
    pick(w.cmbModelo, "Gol");
    w.cmdGravaR->click();
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|Chapa de Veículo Já Cadastrado !")});
    const auto v = base->first(q("SELECT proprietario, count(*) AS n FROM Veiculos"));
    EXPECT_EQ(v->text(q("proprietario")), q("Ana"));
    EXPECT_EQ(v->integer(q("n")), 1);
}

// Makes and a make's models are offered by description, whatever their codes.
TEST(ChapaDigitada, OldAndMercosulPlatesAsTypedInCapitals)
{
    // Old plates (three letters, four digits) gain a dash. Mercosul plates (three letters, digit,
    // letter, two digits) lose any typed dash. Both are trimmed and capitalised. Wrong lengths,
    // misplaced letters and a leading digit are refused.
    const struct
    {
        const char *typed;
        const char *plate; // "" : refused
    } cases[] = {
        {"abc1234", "ABC-1234"}, {"ABC-1234", "ABC-1234"}, {"bra2e19", "BRA2E19"},
        {"BRA2E19", "BRA2E19"},  {"BRA-2E19", "BRA2E19"},  {" bra2e19 ", "BRA2E19"},
        {"BRA219", ""},          {"BR2E19", ""},           {"BRA2E1", ""},
        {"BRAE219", ""},         {"BRA22E9", ""},          {"1BC1234", ""},
        {"ABC12345", ""},        {"ABC-12D4", ""},         {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(veiculos::chapaDigitada(q(c.typed)).value_or(QString()), q(c.plate)) << c.typed;
}

// Typed in the window: each plate is stored as typed in capitals, a plate of
// neither form is refused by name and stays in the field; old plates stored
// before keep their key, and the list keeps plate order.
TEST_F(Veiculos, OldAndMercosulPlatesAreStoredAsTyped)
{
    // BRB-1000 is stored beforehand so that the final order shows the new plates among an older
    // one.
    base->exec(q("INSERT INTO Veiculos (chapa, apto, proprietario, ano, cor, marca, modelo) VALUES "
                 "('BRB-1000', '010101', 'Ana', '2010', 'Azul', 'Fiat', 'Uno')"));
    frmVeiculos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    const struct
    {
        const char *typed;
        const char *stored; // "" : refused
    } cases[] = {
        {"bra2e19", "BRA2E19"}, {"abc1234", "ABC-1234"}, {"BRA-2E19", "BRA2E19"},
        {"BRA219", ""},         {"bra2e1", ""},          {"brae219", ""},
    };
    for (const auto &k : cases) {
        // A case counts as accepted when its expected stored plate has any character.
        const bool aceita = *k.stored != 0;
        ui::ScriptedResponder boxes({Answer::Yes});
        // Selecting all and deleting empties the field before each case, since a refused plate
        // stays in it.
        w.mskChapa->setFocus();
        w.mskChapa->selectAll();
        QTest::keyClick(w.mskChapa, Qt::Key_Delete);
        typeAndLeave(w.mskChapa, q(k.typed));
        if (!aceita) {
            EXPECT_EQ(boxes.texts(), QStringList{veiculos::msg::ChapaInvalida}) << k.typed;
            EXPECT_TRUE(w.mskChapa->hasFocus()) << k.typed;
            EXPECT_EQ(w.mskChapa->text(), q(k.typed).toUpper()) << k.typed;
            EXPECT_EQ(w.modo(), Cadastro::Ocioso) << k.typed;
            continue;
        }
        // "BRA-2E19" normalises to the plate the first case saved, so leaving the field loads that
        // record with its Prata colour. Cancel then returns the window to idle.
        if (QString(q(k.stored)) == q("BRA2E19") && w.modo() == Cadastro::Registro) {
            // Saved by the first row: found again by its key.
            EXPECT_EQ(w.txtCor->text(), q("Prata")) << k.typed;
            w.cmdcancelar->click();
            continue;
        }
        // A new plate shows its normalised form. The required fields are filled, and Gol brings
        // its make.
        ASSERT_EQ(w.modo(), Cadastro::Novo) << k.typed;
        EXPECT_EQ(w.mskChapa->text(), q(k.stored)) << k.typed;
        w.txtApto->setText(q("020202"));
        w.txtnome->setText(q("Bia"));
        w.txtCor->setText(q("Prata"));
        pick(w.cmbModelo, "Gol");
        w.cmdGravaR->click();
        EXPECT_EQ(w.modo(), Cadastro::Ocioso) << k.typed;
    }
    QStringList chapas;
    for (const db::Row &r : base->query(q("SELECT chapa FROM Veiculos ORDER BY chapa")))
        chapas << r.text(q("chapa"));
    // The dash and no-dash forms sort together in plain text order, and the printed list must
    // match it.
    EXPECT_EQ(chapas, (QStringList{q("ABC-1234"), q("BRA2E19"), q("BRB-1000")}));
    // The printed list in plate order holds both forms among the old plates.
    auto r = veiculos::Relacao_Veiculos(*base, veiculos::Ordem::Chapa);
    ASSERT_TRUE(r);
    QStringList impressas;
    for (int i = 0; i < r->table().rowCount(); ++i)
        impressas << r->table().value(i, 0).toString();
    EXPECT_EQ(impressas, chapas);
}

// Audi (03) and Argo (0103) are added last. The makes are still offered by description, and Argo
// joins Fiat's models because its code starts with 01.
TEST_F(Veiculos, MakesAndModelsAreOfferedByDescription)
{
    base->exec(q("INSERT INTO Tpveiculos (codgrupo, Grupo, Descri) VALUES "
                 "('03', 1, 'Audi'), ('0103', 0, 'Argo')"));
    frmVeiculos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_EQ(items(w.cmbMarca), (QStringList{q(" "), q("Audi"), q("Fiat"), q("Volkswagen")}));
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(w.mskChapa, q("abc1234"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    pick(w.cmbMarca, "Fiat");
    EXPECT_EQ(items(w.cmbModelo), (QStringList{q(" "), q("Argo"), q("Palio"), q("Uno")}));
}
