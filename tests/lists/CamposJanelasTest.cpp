// The letter and voting-card windows field by field: the date a refusal
// names, a refused date never stored or taken as empty, and the option group
// tabbed into on the option that is on.

#include "lists/Cartas.h"
#include "lists/frmAjUtilitarios.h"
#include "lists/frmCartas.h"
#include "lists/frmRelacoes.h"
#include "platform/ui/DateEdit.h"
#include "support/CaixaReal.h"
#include "support/CamposD.h"
#include "units/RegisterWindowFixture.h"

#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <memory>

using qvtest::q;
using ui::Answer;
namespace campos = qvtest::camposD;

namespace {

class CamposListas : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        cartas::gravaParametrosCarta(
            *base, {q("Aviso"), q("Santos"), QDate(2026, 1, 1), QDate(2026, 1, 31)});
        cartas::gravaParametrosEleitor(*base, {q("Assembleia"), q("Março"), QDate(2026, 1, 31)});
        carta = std::make_unique<frmCarta_Cob>();
        eleitor = std::make_unique<frmTEleitor>();
        ASSERT_TRUE(carta->carrega());
        ASSERT_TRUE(eleitor->carrega());
    }
    static void ativa(QWidget &w)
    {
        open(w);
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    std::unique_ptr<frmCarta_Cob> carta;
    std::unique_ptr<frmTEleitor> eleitor;
};

} // namespace

// Each date that is no date is refused by its own caption, never a generic
// "Data", and keeps the focus and the text; neither a save nor a print then
// takes it (as empty or otherwise): the stored settings stay as they were.
TEST_F(CamposListas, DatesAreRefusedByTheirCaptionAndNeverStored)
{
    const struct
    {
        const char *janela;
        ui::DateEdit *campo;
        const char *legenda;
        QPushButton *botao;
    } casos[] = {
        {"frmCarta_Cob", carta->tdbVenctoini, "Vencimento Inicial", carta->cmdGravaR},
        {"frmCarta_Cob", carta->tdbVenctofim, "Vencimento Final", carta->cmdGravaR},
        {"frmCarta_Cob", carta->tdbData, "Data", carta->cmdImprimir},
        {"frmTEleitor", eleitor->tdbVencto, "Vencimento Base Para Emissão", eleitor->cmdImprimir},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.legenda);
        QWidget &w = *c.campo->window();
        ativa(w);
        const QString recusa =
            q("O campo \"%1\" não aceita 31/02/2026: informe uma data válida").arg(q(c.legenda));
        {
            qvtest::CaixasReais caixas({Answer::Ok});
            campos::digitaESai(c.campo, q("31022026"));
            ASSERT_EQ(caixas.textos().size(), 1);
            EXPECT_TRUE(caixas.textos()[0].startsWith(recusa)) << caixas.textos()[0].toStdString();
            EXPECT_TRUE(c.campo->hasFocus());
            EXPECT_EQ(c.campo->maskedText(), q("31/02/2026"));
        }
        // The button pressed with the field still holding it.
        ui::ScriptedResponder caixas;
        ui::ModalScript listas;
        c.botao->click();
        QApplication::processEvents();
        ASSERT_EQ(caixas.texts().size(), 1);
        EXPECT_TRUE(caixas.texts()[0].startsWith(recusa));
        EXPECT_TRUE(c.campo->hasFocus());
        EXPECT_EQ(frmRelatorio::current(), nullptr);
        const auto pc = cartas::leParametrosCarta(*base);
        EXPECT_EQ(pc.vencimentoInicial, QDate(2026, 1, 1));
        EXPECT_EQ(pc.vencimentoFinal, QDate(2026, 1, 31));
        EXPECT_EQ(cartas::leParametrosEleitor(*base).vencimentoBase, QDate(2026, 1, 31));
        c.campo->setDate(QDate(2026, 1, 15));
        w.hide();
    }
}

// Tab and Shift+Tab reach the "Emissão" frame on the option that is on, and
// Space there keeps the mode; after the operator moves to "Geral", Tab reaches "Geral".
TEST_F(CamposListas, VotingCardModeIsTabbedIntoOnTheOptionThatIsOn)
{
    frmTEleitor &w = *eleitor;
    ativa(w);
    campos::foca(w.txtTitu1);
    QTest::keyClick(w.txtTitu1, Qt::Key_Tab);
    EXPECT_TRUE(w.optSel->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_TRUE(w.optSel->isChecked());
    EXPECT_TRUE(w.txtCodigo->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(w.txtCodigo->hasFocus());
    QTest::keyClick(w.txtCodigo, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(w.optSel->hasFocus());

    // The arrow moves to "Geral" and turns it on; Tab out and back finds it.
    QTest::keyClick(w.optSel, Qt::Key_Left);
    ASSERT_TRUE(w.optGeral->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(w.txtTitu1->hasFocus());
    QTest::keyClick(w.txtTitu1, Qt::Key_Tab);
    EXPECT_TRUE(w.optGeral->hasFocus());
    // Geral locks the unit code: the next stop is the base date.
    QTest::keyClick(w.optGeral, Qt::Key_Tab);
    EXPECT_TRUE(w.tdbVencto->hasFocus());
}

// The three unit lists: whichever order option the operator turned on, Tab
// reaches it where the order options stand (the options, then the title;
// in the telephone list the title first), never after "&Sair".
TEST_F(CamposListas, UnitListsReachTheChosenOrderInTheirTabOrder)
{
    const struct
    {
        const char *janela;
        std::function<frmRelacaoUnidades *()> cria;
        bool tituloPrimeiro;
    } casos[] = {{"frmRAptos", [] { return new frmRAptos; }, false},
                 {"frmRelEnd", [] { return new frmRelEnd; }, false},
                 {"frmRTelefonica", [] { return new frmRTelefonica; }, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.janela);
        std::unique_ptr<frmRelacaoUnidades> w(c.cria());
        ativa(*w);
        campos::foca(w->optApto);
        QTest::keyClick(w->optApto, Qt::Key_Right); // the operator's arrow: "Proprietário"
        ASSERT_TRUE(w->optPro->isChecked());
        // Around the window from the title, then from the last button.
        QWidget *antes = c.tituloPrimeiro ? static_cast<QWidget *>(w->txtTitu) : w->cmdSair;
        campos::foca(antes);
        QTest::keyClick(antes, Qt::Key_Tab);
        EXPECT_TRUE(w->optPro->hasFocus())
            << QApplication::focusWidget()->objectName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(),
                  c.tituloPrimeiro ? static_cast<QWidget *>(w->cmdImprimir) : w->txtTitu);
    }
}

// The renumbering checks nothing as fields are left; an impossible issue date
// is refused by its field when the renumbering starts, and nothing is done.
TEST_F(CamposListas, RenumberingRefusesAnImpossibleDateByItsField)
{
    frmAjUtilitarios w;
    ativa(w);
    w.txtCondominio->setText(q("7"));
    w.tdbDemis->setFocus();
    w.tdbDemis->setCursorPosition(0);
    QTest::keyClicks(w.tdbDemis, q("31022026"));
    ui::ScriptedResponder caixas;
    w.cmdRenumerar->click();
    ASSERT_EQ(caixas.texts().size(), 1);
    EXPECT_TRUE(caixas.texts()[0].startsWith(
        q("O campo \"Recebimento\" não aceita 31/02/2026: informe uma data válida")));
    EXPECT_TRUE(w.cmdRenumerar->isEnabled());
    EXPECT_TRUE(w.tdbDemis->hasFocus());
}
