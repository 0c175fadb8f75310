/*
 * Tests the save check: findings are queued in gErros as warning or fatal rows, then Pode_Gravar
 * decides whether to save, opening the frmErros window only when rows exist. Each scripted window
 * step, built by answer, records what the window showed (its rows, its question and which buttons
 * are visible) and then presses a button or closes the window. With only warnings the window asks,
 * and only Sim lets the save go on. A fatal row shows only Ok and blocks the save. SetUp and
 * TearDown empty gErros, so no test sees another's rows.
 */
#include "shell/Erros.h"

#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "shell/frmErros.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// What the window showed when it opened.
struct Shown
{
    QStringList rows; // "nr|kind|message"
    QString question;
    bool sim = false, nao = false, ok = false;
};

// The step captures shown by reference, so the Shown must outlive the script that runs it. Each
// row of tdbErros becomes its three columns joined by '|', for example "1|Alerta de Erro|Aviso".
ui::ModalScript::Step answer(Shown &shown, const char *button)
{
    return [&shown, button](QDialog *d) {
        auto *list = d->findChild<QTableWidget *>(QStringLiteral("tdbErros"));
        for (int r = 0; r < list->rowCount(); ++r)
            shown.rows << list->item(r, 0)->text() + u'|' + list->item(r, 1)->text() + u'|'
                              + list->item(r, 2)->text();
        shown.question = d->findChild<QLabel *>(QStringLiteral("lblQuestao"))->text();
        shown.sim = d->findChild<QPushButton *>(QStringLiteral("cmdSim"))->isVisible();
        shown.nao = d->findChild<QPushButton *>(QStringLiteral("cmdNao"))->isVisible();
        shown.ok = d->findChild<QPushButton *>(QStringLiteral("cmdOk"))->isVisible();
        // A null button takes the close-box path, which the tests expect to act like Não.
        if (button)
            d->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        else
            d->close(); // the close box
    };
}

class ErrosTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reinicia_Variaveis();
        gErros.limpa();
    }
    void TearDown() override { gErros.limpa(); }
};
} // namespace

TEST_F(ErrosTest, WarningsAskAndSimSaves)
{
    gErros.alerta(q("Mês sem vencimento"));
    gErros.alerta(q("Data anterior à última emissão"));
    Shown shown;
    ui::ModalScript script({answer(shown, "cmdSim")});
    EXPECT_TRUE(Pode_Gravar());
    EXPECT_EQ(script.titles(), QStringList{q("Erros !!!")});
    EXPECT_EQ(shown.rows, (QStringList{q("1|Alerta de Erro|Mês sem vencimento"),
                                       q("2|Alerta de Erro|Data anterior à última emissão")}));
    EXPECT_EQ(shown.question, q("Deseja gravar assim mesmo ?"));
    EXPECT_TRUE(shown.sim && shown.nao && !shown.ok);
    EXPECT_TRUE(gTemErro);
    EXPECT_FALSE(gCancela);
}

TEST_F(ErrosTest, WarningsAnsweredNaoOrClosedDoNotSave)
{
    // The cast gives both elements the type const char *, so the braced list deduces one element
    // type.
    for (const char *button : {"cmdNao", static_cast<const char *>(nullptr)}) {
        gErros.limpa();
        gErros.alerta(q("Aviso"));
        Shown shown;
        ui::ModalScript script({answer(shown, button)});
        EXPECT_FALSE(Pode_Gravar()) << (button ? button : "close box");
        EXPECT_FALSE(gCancela); // the caller puts it back
    }
}

// frmErros is run here directly, without Pode_Gravar: Não leaves gCancela true and Sim leaves it
// false, while after Pode_Gravar it reads false either way.
TEST_F(ErrosTest, WindowSetsGCancelaItself)
{
    gErros.alerta(q("Aviso"));
    {
        Shown shown;
        ui::ModalScript script({answer(shown, "cmdNao")});
        frmErros w;
        ui::execModal(&w);
        EXPECT_TRUE(gCancela);
    }
    {
        Shown shown;
        ui::ModalScript script({answer(shown, "cmdSim")});
        frmErros w;
        ui::execModal(&w);
        EXPECT_FALSE(gCancela);
    }
}

TEST_F(ErrosTest, AFatalRowAmongWarningsBlocksTheSave)
{
    gErros.alerta(q("Aviso"));
    gErros.fatal(q("O Campo Descrição é Obrigatório !"));
    gErros.alerta(q("Outro aviso"));
    Shown shown;
    ui::ModalScript script({answer(shown, "cmdOk")});
    EXPECT_FALSE(Pode_Gravar());
    EXPECT_EQ(shown.rows, (QStringList{q("1|Alerta de Erro|Aviso"),
                                       q("2|Erro Fatal|O Campo Descrição é Obrigatório !"),
                                       q("3|Alerta de Erro|Outro aviso")}));
    EXPECT_EQ(shown.question, q("Corrija os erros fatais, a gravação não pode ser realizada !"));
    EXPECT_TRUE(!shown.sim && !shown.nao && shown.ok);
    EXPECT_FALSE(gCancela);
}

TEST_F(ErrosTest, NoRowsSavesWithoutTheWindow)
{
    ui::ModalScript script;
    // gTemErro is set beforehand so the test proves that an empty table clears it; shownCount 0
    // proves no window opened.
    gTemErro = true;
    EXPECT_TRUE(Pode_Gravar());
    EXPECT_FALSE(gTemErro);
    EXPECT_EQ(script.shownCount(), 0);
}

TEST_F(ErrosTest, TableRowsAreNumberedAndClearedBetweenAttempts)
{
    gErros.fatal(q("a"));
    gErros.fatal(q("b"));
    // Rows are numbered from 1, so two rows leave 3 as the next; cells in row 0 or past the last
    // row are invalid QVariants.
    EXPECT_EQ(gErros.proximaLinha(), 3);
    EXPECT_EQ(gErros.celula(2, 0).toInt(), 2);
    EXPECT_EQ(gErros.celula(2, 1).toString(), q("Erro Fatal"));
    EXPECT_EQ(gErros.celula(2, 2).toString(), q("b"));
    EXPECT_FALSE(gErros.celula(3, 1).isValid());
    EXPECT_FALSE(gErros.celula(0, 1).isValid());
    // linhas reports 20 although only two rows are filled.
    EXPECT_EQ(gErros.linhas(), 20);

    gErros.limpa(); // a second attempt starts from an empty table
    gErros.alerta(q("c"));
    Shown shown;
    ui::ModalScript script({answer(shown, "cmdNao")});
    Pode_Gravar();
    EXPECT_EQ(shown.rows, QStringList{q("1|Alerta de Erro|c")});
}

// Twenty warnings fill rows 1 to 20, so the fatal row lands at 21, beyond linhas' 20, and must
// still be shown and still block the save.
TEST_F(ErrosTest, AFatalFindingBeyondRowTwentyIsNotLost)
{
    for (int i = 1; i <= 20; ++i)
        gErros.alerta(q("aviso %1").arg(i));
    gErros.fatal(q("fatal"));
    Shown shown;
    ui::ModalScript script({answer(shown, "cmdOk")});
    EXPECT_FALSE(Pode_Gravar());
    ASSERT_EQ(shown.rows.size(), 21);
    EXPECT_EQ(shown.rows.last(), q("21|Erro Fatal|fatal"));
    EXPECT_FALSE(shown.sim);
}
