// The unit-type register's own rules: its key, its captions, its report.

#include "RegisterWindowFixture.h"
#include "platform/ui/NumberEdit.h"
#include "units/frmTTipAp.h"

using qvtest::q;
using ui::Answer;

namespace {
// Each test gets one unit-type window, loaded while the TpAp table is still empty and already
// shown, so focus moves run its leave hooks.
class TipoAp : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        // The test cannot go on if the window refuses to load.
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    frmTTipAp w;
};
} // namespace

TEST_F(TipoAp, KeyTakesOneDigitFromOneToNine)
{
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {{"0", ""},  {"a", ""},   {"\"", ""},   {" ", ""},
                 {"9", "9"}, {"12", "1"}, {"x0a5", "5"}};
    for (const auto &c : cases) {
        // Cleared before each case so the one-character limit never starts from the previous
        // case's text.
        w.txtCodigo->clear();
        w.txtCodigo->setFocus();
        QTest::keyClicks(w.txtCodigo, q(c.typed));
        EXPECT_EQ(w.txtCodigo->text(), q(c.kept)) << c.typed;
    }
}

TEST_F(TipoAp, NoCaptionHighlightNoTextSelection)
{
    // With type 1 stored, leaving the key field with "1" loads that record and puts the window in
    // Registro mode.
    base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1)"));
    ui::ScriptedResponder boxes;
    typeAndLeave(w.txtCodigo, q("1"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_FALSE(w.txtDescri->hasSelectedText());
    // Enter in the description moves focus to the rateio grid, and Backtab brings it back. Both
    // moves must leave the description text unselected.
    QTest::keyClick(w.txtDescri, Qt::Key_Return);
    ASSERT_TRUE(w.tdbRateio->hasFocus());
    QTest::keyClick(w.tdbRateio, Qt::Key_Backtab);
    ASSERT_TRUE(w.txtDescri->hasFocus());
    EXPECT_FALSE(w.txtDescri->hasSelectedText());
    // Every caption label must still be black, meaning focus moves never highlight a caption.
    for (QLabel *l : w.lblTit)
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(0, 0, 0))
            << l->text().toStdString();
}

TEST_F(TipoAp, DeletingATypeLeavesTheUnitsThatUseIt)
{
    base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('3', 'Loja', 1)"));
    // Unit 010101 refers to type 3, and deleting that type must not clear this reference.
    base->exec(q("INSERT INTO Aptos (codigo, tapto) VALUES ('010101', '3')"));
    // Opened after both rows are inserted.
    frmTTipAp fresh;
    ASSERT_TRUE(fresh.carrega());
    open(fresh);
    // Answers Yes to the delete confirmation.
    ui::ScriptedResponder boxes({Answer::Yes});
    typeAndLeave(fresh.txtCodigo, q("3"));
    fresh.cmdApagar->click();
    EXPECT_EQ(count(q("TpAp")), 0);
    EXPECT_EQ(base->scalar(q("SELECT tapto FROM Aptos WHERE codigo = '010101'")).toString(),
              q("3"));
}

TEST_F(TipoAp, ReportListsTheTypesWithTheStandardFormulas)
{
    ui::ScriptedResponder boxes;
    w.cmdImprimir->click(); // an empty table prints nothing and says nothing
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The names carry a doubled single quote and a double quote. Code 2 is entered first, so the
    // report's order by code can be seen.
    base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES "
                 "('2', 'Cobertura d''Ouro', 2.25), ('1', 'Apartamento \"A\"', 1)"));
    w.cmdImprimir->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    frmRelatorio *r = frmRelatorio::current();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), q("Tipos de Apartamentos"));
    const QStringList texts = reportTexts();
    const QString date = QDate::currentDate().toString(q("dd/MM/yyyy"));
    // The expected texts are the header name padded to 40 characters, the issue date, the
    // condominium line, the title, the three column captions, and the rows. Each row's coefficient
    // has six decimals and a comma, so 2.25 prints as "2,250000". The page count comes last.
    EXPECT_EQ(texts,
              (QStringList{q("Boa Vista Administradora").leftJustified(40), q("Emitido em ") + date,
                           q("Condomínio: 7 - Residencial Solar"), q("Tipos de Apartamentos"),
                           q("Código"), q("Descrição"), q("Coeficiente de Rateio"),
                           // by code, not in the order they were entered
                           q("1"), q("Apartamento \"A\""), q("1,000000"), q("2"),
                           q("Cobertura d'Ouro"), q("2,250000"), q("Página 1 de 1")}));
}
