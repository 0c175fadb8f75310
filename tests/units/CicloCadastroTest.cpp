// The register cycle end to end, on the unit-type register.

#include "RegisterWindowFixture.h"
#include "platform/ui/NumberEdit.h"
#include "units/frmTTipAp.h"

using qvtest::q;
using ui::Answer;

namespace {
// Fixture for the unit-type register tests: seeds rows on demand, builds the loaded and opened
// window, and reads the button states and the idle state that every test compares against.
class Cycle : public qvtest::RegisterWindowTest
{
protected:
    void seed()
    {
        // Only tests that call seed() start with rows; their coefficients 1, 2.25 and 0.5 show in
        // the list as "1", "2,25" and "0,5", with a decimal comma and no trailing zeros.
        base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1), "
                     "('2', 'Cobertura', 2.25), ('3', 'Loja', 0.5)"));
    }
    // The window loaded and active.
    std::unique_ptr<frmTTipAp> window()
    {
        auto w = std::make_unique<frmTTipAp>();
        // A non-fatal check, so the window is still opened and returned when loading fails, and
        // the test goes on to report what follows.
        EXPECT_TRUE(w->carrega());
        open(*w);
        return w;
    }
    static QList<bool> buttons(const frmTTipAp &w)
    {
        // The order is save, cancel, delete, print, exit; the tests compare against literal lists
        // in this order, so it must not change.
        return {w.cmdGravaR->isEnabled(), w.cmdcancelar->isEnabled(), w.cmdApagar->isEnabled(),
                w.cmdImprimir->isEnabled(), w.cmdSair->isEnabled()};
    }
    static bool idle(const frmTTipAp &w)
    {
        // Idle means the key field is enabled, empty and focused, and the data fields are
        // disabled; the description must be empty, but the coefficient's text is not checked.
        return w.modo() == Cadastro::Ocioso && !w.novo() && w.txtCodigo->isEnabled()
               && w.txtCodigo->text().isEmpty() && !w.txtDescri->isEnabled()
               && w.txtDescri->text().isEmpty() && !w.tdbRateio->isEnabled()
               && w.txtCodigo->hasFocus();
    }
};
} // namespace

TEST_F(Cycle, UnknownCodeIsAddedSavedAndListed)
{
    // The one scripted Yes answers the question shown for an unknown code.
    ui::ScriptedResponder boxes({Answer::Yes});
    auto w = window();
    EXPECT_TRUE(idle(*w));
    // When idle, only print and exit are enabled.
    EXPECT_EQ(buttons(*w), (QList<bool>{false, false, false, true, true}));

    // Leaving the key field with a code that has no row is what raises the question.
    typeAndLeave(w->txtCodigo, q("4"));
    ASSERT_EQ(boxes.shown().size(), 1);
    const ui::ShownBox &question = boxes.shown()[0];
    EXPECT_EQ(question.text, q("Código Não Cadastrado, Incluir Novo ?"));
    EXPECT_EQ(question.title, q("Atenção..."));
    EXPECT_EQ(question.buttons, ui::Buttons::YesNo);
    EXPECT_EQ(question.icon, ui::Icon::Exclamation);
    EXPECT_EQ(question.defaultButton, Answer::Yes);

    // Mode 3: the typed key kept and locked, the data fields cleared and open.
    EXPECT_EQ(w->modo(), Cadastro::Novo);
    EXPECT_TRUE(w->novo());
    EXPECT_EQ(w->txtCodigo->text(), q("4"));
    EXPECT_FALSE(w->txtCodigo->isEnabled());
    EXPECT_TRUE(w->txtDescri->hasFocus());
    // The edit field shows the cleared coefficient with six decimals and a comma, unlike the list
    // format.
    EXPECT_EQ(w->tdbRateio->text(), q("0,000000"));
    // While editing, only save and cancel are enabled.
    EXPECT_EQ(buttons(*w), (QList<bool>{true, true, false, false, false}));

    // Both quotes are typed through and stored as typed; the coefficient as a number.
    const QString descri = q("Sala d'Água \"B\"");
    // Typed key by key, so the quote characters go through the field's own input handling.
    QTest::keyClicks(w->txtDescri, descri);
    QTest::keyClick(w->txtDescri, Qt::Key_Return);
    // Typed with a decimal comma, "1,5" must be stored as the number 1.5.
    QTest::keyClicks(w->tdbRateio, q("1,5"));
    w->cmdGravaR->click();
    // Still one box, so the save itself asks nothing.
    EXPECT_EQ(boxes.shown().size(), 1);

    // SQLite's typeof() gives the storage class, which shows whether the value was stored as a
    // real and not as text.
    const auto row = base->first(
        q("SELECT descri, rateio, typeof(rateio) AS kind FROM TpAp WHERE codigo = '4'"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(q("descri")), descri);
    EXPECT_EQ(row->text(q("kind")), q("real"));
    EXPECT_DOUBLE_EQ(row->real(q("rateio")), 1.5);
    // The list holds only the new row, with its coefficient in list format, "1,5".
    EXPECT_EQ(w->tdbTpAp->rows(), (QVector<QStringList>{{q("4"), descri, q("1,5")}}));
    EXPECT_TRUE(idle(*w));
    EXPECT_EQ(w->tdbTpAp->currentRow(), -1);
}

TEST_F(Cycle, LookupOfKnownEmptyAndDeclinedCodes)
{
    seed();
    // A single No answers the one question; the known code looked up later must not ask anything.
    ui::ScriptedResponder boxes({Answer::No});
    auto w = window();
    EXPECT_EQ(column(w->tdbTpAp, 2), (QStringList{q("1"), q("2,25"), q("0,5")}));

    // An empty key does nothing: Enter just moves on.
    w->txtCodigo->setFocus();
    // Enter on an empty key moves the focus on and asks nothing, so the mode stays idle.
    QTest::keyClick(w->txtCodigo, Qt::Key_Return);
    EXPECT_FALSE(w->txtCodigo->hasFocus());
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);

    // No to the question empties the key and keeps the focus there.
    typeAndLeave(w->txtCodigo, q("7"));
    EXPECT_EQ(boxes.texts(), QStringList{q("Código Não Cadastrado, Incluir Novo ?")});
    // After No, being idle means the key was emptied and got the focus back.
    EXPECT_TRUE(idle(*w));

    // A known code: mode 2, the key locked, its row current, the first field focused.
    typeAndLeave(w->txtCodigo, q("2"));
    // The box count is still 1, so a known code opens without a question.
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_FALSE(w->txtCodigo->isEnabled());
    EXPECT_EQ(w->txtDescri->text(), q("Cobertura"));
    EXPECT_EQ(w->tdbRateio->text(), q("2,250000"));
    EXPECT_TRUE(w->txtDescri->hasFocus());
    // Row 1 is the second seeded row, the one with code "2".
    EXPECT_EQ(w->tdbTpAp->currentRow(), 1);
    // For a stored record, delete is enabled as well as save and cancel.
    EXPECT_EQ(buttons(*w), (QList<bool>{true, true, true, false, false}));

    // Saving it updates the row in the table and in the list.
    w->txtDescri->setText(q("Cobertura dúplex"));
    w->cmdGravaR->click();
    EXPECT_EQ(base->scalar(q("SELECT descri FROM TpAp WHERE codigo = '2'")).toString(),
              q("Cobertura dúplex"));
    // The updated row keeps its place at index 1, with its coefficient unchanged at "2,25".
    EXPECT_EQ(w->tdbTpAp->rows().at(1), (QStringList{q("2"), q("Cobertura dúplex"), q("2,25")}));
    // Still three rows, so the save updated the row and did not insert one.
    EXPECT_EQ(count(q("TpAp")), 3);
    EXPECT_TRUE(idle(*w));
}

TEST_F(Cycle, RefusedSavesWriteNothingAndKeepTheMode)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    auto w = window();
    typeAndLeave(w->txtCodigo, q("5"));
    ASSERT_EQ(w->modo(), Cadastro::Novo);
    // A description of spaces alone counts as empty for the required-field check.
    w->txtDescri->setText(q("   "));
    w->tdbRateio->setText(q("3,25"));

    // A fatal error in the list.
    QStringList rows;
    {
        // The error list is handled as a modal dialog; errorList collects each of its lines as
        // "number|kind|message" in rows.
        ui::ModalScript errors({errorList(rows)});
        w->cmdGravaR->click();
        EXPECT_EQ(errors.shownCount(), 1);
    }
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|O Campo Descrição é Obrigatório !")});

    // The database refuses the statement: its own text is shown.
    w->txtDescri->setText(q("Garagem"));
    // The trigger makes the database abort every insert with its own message, which the window
    // must show as it is.
    base->execRaw(q("CREATE TRIGGER recusa BEFORE INSERT ON TpAp BEGIN "
                    "SELECT RAISE(ABORT, 'gravação recusada pelo banco'); END"));
    // Cleared so that the check below counts only the box for the refused statement.
    boxes.clear();
    w->cmdGravaR->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_TRUE(boxes.shown()[0].text.contains(q("gravação recusada pelo banco")));
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);

    // Another window stored the same code meanwhile.
    base->execRaw(q("DROP TRIGGER recusa"));
    // Written straight to the table, as another station would, after the window already chose to
    // insert code 5.
    base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('5', 'Depósito', 1)"));
    rows.clear();
    {
        ui::ModalScript errors({errorList(rows)});
        w->cmdGravaR->click();
    }
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|Código Já Cadastrado, Troque o Número !")});

    // Every time: nothing written, the record on screen as typed, still mode 3.
    EXPECT_EQ(count(q("TpAp")), 1);
    EXPECT_EQ(base->scalar(q("SELECT descri FROM TpAp")).toString(), q("Depósito"));
    // The window's list stays empty, since no save succeeded.
    EXPECT_TRUE(w->tdbTpAp->rows().isEmpty());
    EXPECT_EQ(w->modo(), Cadastro::Novo);
    EXPECT_TRUE(w->novo());
    EXPECT_EQ(w->txtCodigo->text(), q("5"));
    EXPECT_EQ(w->txtDescri->text(), q("Garagem"));
    EXPECT_EQ(w->tdbRateio->text(), q("3,25"));
    EXPECT_TRUE(w->txtDescri->isEnabled());
}

// A record removed by someone else while it was on screen: the save says so,
// writes nothing back and keeps what was typed.
TEST_F(Cycle, SavingARecordDeletedMeanwhileIsReportedNotTakenAsDone)
{
    seed();
    // No answers are scripted, because only a message is expected here.
    ui::ScriptedResponder boxes;
    auto w = window();
    typeAndLeave(w->txtCodigo, q("3"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    // The row is removed behind the window while it is still shown in mode 2.
    base->exec(q("DELETE FROM TpAp WHERE codigo = '3'"));
    w->txtDescri->setText(q("Loja térrea"));

    w->cmdGravaR->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              q("Este registro não está mais cadastrado, nada foi gravado !"));
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
    // Two rows remain: the save did not write the deleted row back.
    EXPECT_EQ(count(q("TpAp")), 2);
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(w->txtDescri->text(), q("Loja térrea"));
}

TEST_F(Cycle, DeletionAsksFirst)
{
    seed();
    // The answers are used in order: No for the first delete click and Yes for the second.
    ui::ScriptedResponder boxes({Answer::No, Answer::Yes});
    auto w = window();
    typeAndLeave(w->txtCodigo, q("3"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);

    w->cmdApagar->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text, q("Deseja Realmente Excluir Este Registro ?"));
    EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
    EXPECT_EQ(boxes.shown()[0].defaultButton, Answer::Yes);
    // After No, all three rows are still there and the record stays on screen.
    EXPECT_EQ(count(q("TpAp")), 3);
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(w->txtDescri->text(), q("Loja"));

    w->cmdApagar->click();
    EXPECT_EQ(count(q("TpAp")), 2);
    // Codes 1 and 2 remain in the list, and the deleted code 3 is gone from it.
    EXPECT_EQ(column(w->tdbTpAp, 0), (QStringList{q("1"), q("2")}));
    EXPECT_TRUE(idle(*w));
}

TEST_F(Cycle, ClosingRefusedWhileEditingAllowedAfterCancel)
{
    seed();
    ui::ScriptedResponder boxes;
    auto w = window();
    typeAndLeave(w->txtCodigo, q("1"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    // close() returns false while a record is being edited.
    EXPECT_FALSE(w->close());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              q("Você não pode abandonar uma operação em andamento, grave ou cancele !"));
    // This title has no trailing dots, unlike the question boxes.
    EXPECT_EQ(boxes.shown()[0].title, q("Atenção"));
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
    EXPECT_TRUE(w->isVisible());

    w->cmdcancelar->click();
    EXPECT_TRUE(idle(*w));
    w->cmdSair->click();
    EXPECT_FALSE(w->isVisible());
    // Exiting after cancel shows no second box.
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(Cycle, SortOrderKeptAfterASave)
{
    seed();
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    auto w = window();
    // Clicking footer section 0 sorts the codes in descending order.
    clickSection(w->tdbTpAp->footer(), 0);
    EXPECT_EQ(column(w->tdbTpAp, 0), (QStringList{q("3"), q("2"), q("1")}));

    typeAndLeave(w->txtCodigo, q("4"));
    w->txtDescri->setText(q("Sobrado"));
    w->cmdGravaR->click();
    // The new code 4 comes first, so the descending order survives the save.
    EXPECT_EQ(column(w->tdbTpAp, 0), (QStringList{q("4"), q("3"), q("2"), q("1")}));

    // Sorted by description, ascending: a save sorts the codes ascending again.
    clickSection(w->tdbTpAp->header(), 1);
    EXPECT_EQ(column(w->tdbTpAp, 1),
              (QStringList{q("Apartamento"), q("Cobertura"), q("Loja"), q("Sobrado")}));
    typeAndLeave(w->txtCodigo, q("5"));
    w->txtDescri->setText(q("Kitnet"));
    w->cmdGravaR->click();
    // After this save the codes come back in ascending order, 1 to 5, and not in description
    // order, where Kitnet would sit between Cobertura and Loja.
    EXPECT_EQ(column(w->tdbTpAp, 0), (QStringList{q("1"), q("2"), q("3"), q("4"), q("5")}));
    EXPECT_EQ(boxes.shown().size(), 2);
}

TEST_F(Cycle, ListPickShowsTheRowAndAbandonsANewRecord)
{
    seed();
    ui::ScriptedResponder boxes({Answer::Yes});
    auto w = window();
    typeAndLeave(w->txtCodigo, q("8"));
    ASSERT_EQ(w->modo(), Cadastro::Novo);
    w->txtDescri->setText(q("Abandonado"));

    // Picking row 1 drops the unsaved new record 8 without asking and shows code 2 in mode 2; the
    // count stays at 3 rows.
    clickRow(w->tdbTpAp, 1);
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_FALSE(w->novo());
    EXPECT_EQ(w->txtCodigo->text(), q("2"));
    EXPECT_EQ(w->txtDescri->text(), q("Cobertura"));
    EXPECT_EQ(w->tdbTpAp->currentRow(), 1);
    EXPECT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(count(q("TpAp")), 3);
}
