// The bank-account register's own rules.

#include "AccountingFixture.h"
#include "accounting/frmTContas.h"

using qvtest::q;
using ui::Answer;

namespace {
// Fixture that seeds accounts 3 and 12, then loads and opens the register window before each test,
// so every test starts from these two rows.
class Contas : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        // The list checks later expect numeric order (3, 7, 12), which a plain text sort would
        // give as 12, 3, 7.
        base->exec(q("INSERT INTO Contas (codigo, nbanco, nagencia, codbco, codagc, nrconta) "
                     "VALUES (3, 'Itaú', 'Centro', '341', '0123', '12345678'), "
                     "(12, 'Bradesco', 'Boa Vista', '237', '4567', '55555')"));
        ASSERT_TRUE(w.carrega());
        open(w);
    }

    void typeCode(const char *code)
    {
        // Activates w before typing, so the focus changes made by typeAndLeave land in this
        // window.
        QApplication::setActiveWindow(&w);
        typeAndLeave(w.txtCodigo, q(code));
    }

    QVariant col(int codigo, const char *coluna) const
    {
        // The column name is spliced into the SQL text, while the code is bound as a parameter.
        // When no row matches, the result is an invalid QVariant, which the deletion checks rely
        // on.
        return base->scalar(q("SELECT %1 FROM Contas WHERE codigo = ?").arg(q(coluna)), {codigo});
    }

    frmTContas w;
};
} // namespace

TEST_F(Contas, NewAccountKeepsTheDigitsAsTyped)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    typeCode("07");
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    for (auto [field, text] : {std::pair{w.txtNbco, "Banco do Brasil"},
                               {w.txtCodBco, "0a01"},
                               {w.txtCodAg, "1234"},
                               {w.txtNrcc, "87654321"}}) {
        field->setFocus();
        QTest::keyClicks(field, q(text));
    }
    w.cmdGravaR->click();
    EXPECT_EQ(col(7, "nbanco").toString(), q("Banco do Brasil"));
    // "0a01" is stored as "001": the letter is dropped and the digits 0, 0, 1 are kept.
    EXPECT_EQ(col(7, "codbco").toString(), q("001"));
    // The digits typed into txtCodAg never reach nagencia, which the sorted-list test fills
    // through txtNagc.
    EXPECT_EQ(col(7, "nagencia").toString(), QString());
    EXPECT_EQ(column(w.tdbContas, 0), (QStringList{q("3"), q("7"), q("12")}));

    // "7" finds the account typed as "07".
    typeCode("7");
    // Registro mode shows that the stored account was loaded, not a new one opened.
    EXPECT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.txtNrcc->text(), q("87654321"));
    w.cmdcancelar->click();
}

TEST_F(Contas, BlankBankRefusedAndPrintAfterTheSave)
{
    ui::ScriptedResponder boxes;
    QStringList rows;
    ui::ModalScript script({errorList(rows)});
    typeCode("3");
    w.txtNbco->setText(q("   "));
    EXPECT_TRUE(w.cmdImprimir->isEnabled());
    // No scripted box answers are needed here, because the refusal arrives as the error-list
    // dialog that errorList captures into rows.
    w.cmdImprimir->click(); // the open account is saved first: refused, nothing printed
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|O campo Banco é obrigatório !")});
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_EQ(col(3, "nbanco").toString(), q("Itaú"));

    w.txtNbco->setText(q("Itaú Unibanco"));
    w.cmdImprimir->click();
    EXPECT_EQ(col(3, "nbanco").toString(), q("Itaú Unibanco"));
    ASSERT_NE(frmRelatorio::current(), nullptr);
    const QStringList texts = reportTexts();
    EXPECT_LT(texts.indexOf(q("Itaú Unibanco")), texts.indexOf(q("Bradesco")));
    EXPECT_TRUE(texts.contains(q("03")));
}

TEST_F(Contas, SortedListSavesAndDeletesTheAccountOnScreen)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    // Header section 1 sorts by bank name, and "Bradesco" sorts before "Itaú".
    clickSection(w.tdbContas->header(), 1); // by bank name: Bradesco (12) first
    ASSERT_EQ(column(w.tdbContas, 0), (QStringList{q("12"), q("3")}));
    typeCode("3");
    w.txtNagc->setText(q("Praça"));
    w.cmdGravaR->click();
    EXPECT_EQ(col(3, "nagencia").toString(), q("Praça"));
    EXPECT_EQ(col(12, "nagencia").toString(), q("Boa Vista"));
    // The row is found by its code, since sorting moves rows. Column 2 holds the agency name.
    const int row3 = int(column(w.tdbContas, 0).indexOf(q("3")));
    EXPECT_EQ(w.tdbContas->cell(row3, 2), q("Praça"));

    // The list is re-sorted by agency before deleting, so the test checks that the account deleted
    // is the one on screen and not the one at some row position.
    clickSection(w.tdbContas->header(), 2);
    typeCode("12");
    w.cmdApagar->click();
    EXPECT_FALSE(col(12, "codigo").isValid());
    EXPECT_TRUE(col(3, "codigo").isValid());
    EXPECT_EQ(column(w.tdbContas, 0), QStringList{q("3")});
}
