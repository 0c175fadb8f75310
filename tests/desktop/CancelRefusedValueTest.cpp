// Cancel abandons what the fields hold: with a refused date in a field, the
// cancel button (its Alt key or a click) returns the window to idle at once,
// with no refusal shown again, in a register on the cycle and in the
// settlement window.

#include "DesktopDay.h"
#include "platform/ui/DateEdit.h"
#include "settlement/frmRecBaixa.h"
#include "shell/Cadastro.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

using daykit::q;

struct CancelRefusedValue : qvtest::DesktopDay
{
    mdiQuintavela main;

    // An impossible date typed into the field, left there or left with Enter:
    // refused on the real box, answered with Enter, the field keeps the focus.
    void recusaData(qvtest::KeysOnBoxes &caixas, QWidget *janela, ui::DateEdit *campo,
                    bool saiDoCampo)
    {
        for (QWidget *p = campo; p && p != janela; p = p->parentWidget())
            if (auto *abas = qobject_cast<QTabWidget *>(
                    p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                abas->setCurrentWidget(p);
        campo->setFocus(Qt::TabFocusReason);
        QV_ASSERT_EVENTUALLY(campo->hasFocus());
        if (!saiDoCampo) {
            ASSERT_TRUE(qvtest::typeText(q("31022024")));
            QV_ASSERT_EVENTUALLY(campo->maskedText() == q("31/02/2024"));
            return;
        }
        const int antes = caixas.answered();
        caixas.push({QStringLiteral("Return")});
        ASSERT_TRUE(qvtest::typeText(q("31022024"), {QStringLiteral("Return")}));
        QV_ASSERT_EVENTUALLY(caixas.answered() == antes + 1);
        EXPECT_TRUE(caixas.texts().last().startsWith(q("O campo \"")))
            << caixas.texts().last().toStdString();
        QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == &main && campo->hasFocus());
        EXPECT_EQ(campo->maskedText(), q("31/02/2024"));
    }

    // Cancel by its Alt key or by a click; no box comes, and the window is
    // idle with the focus where its cancel puts it.
    void cancela(qvtest::KeysOnBoxes &caixas, QPushButton *cancelar, bool porTecla,
                 const std::function<bool()> &ocioso, QWidget *chave)
    {
        const int antes = caixas.answered();
        if (porTecla)
            ASSERT_TRUE(qvtest::typeKeys({qvtest::altKeyOf(cancelar->text())}));
        else
            QTest::mouseClick(cancelar, Qt::LeftButton);
        QV_ASSERT_EVENTUALLY(ocioso() && chave->hasFocus());
        // A fixed wait, to show an absence: no late box follows the focus.
        qvtest::settleOnDesktop();
        EXPECT_EQ(caixas.answered(), antes) << caixas.texts().join(u'|').toStdString();
        EXPECT_TRUE(ocioso());
        EXPECT_TRUE(chave->hasFocus());
    }
};

// By the Alt key or a click; the date refused once already, or only typed.
const std::pair<bool, bool> variantes[] = {
    {true, true}, {false, true}, {true, false}, {false, false}};

} // namespace

// The company register: a birth date "Nascto" refused, then cancel.
TEST_F(CancelRefusedValue, CompanyRegister)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(
        main, "INSERT INTO PJuridica (codigo, nome, tipo) VALUES (5, 'Limpa Tudo', '2')"));
    auto *w = qobject_cast<Cadastro *>(open(main, "mnuPj", "frmCpj"));
    ASSERT_TRUE(w);
    auto *nascto = w->findChild<ui::DateEdit *>(q("tdbNascto0"));
    ASSERT_TRUE(nascto);
    QV_ASSERT_EVENTUALLY(w->campoChave()->hasFocus());
    // The operator tabs once round the idle window first.
    tabRound(w->campoChave());
    qvtest::KeysOnBoxes caixas;
    for (const auto &[porTecla, saiDoCampo] : variantes) {
        SCOPED_TRACE(std::string(porTecla ? "Alt" : "clique")
                     + (saiDoCampo ? ", recusada" : ", digitada"));
        QV_ASSERT_EVENTUALLY(w->campoChave()->hasFocus());
        ASSERT_TRUE(qvtest::typeText(q("5"), {QStringLiteral("Return")}));
        QV_ASSERT_EVENTUALLY(w->modo() == Cadastro::Registro);
        recusaData(caixas, w, nascto, saiDoCampo);
        if (HasFatalFailure())
            return;
        cancela(
            caixas, w->botao(Cadastro::Botao::Cancelar), porTecla,
            [w] { return w->modo() == Cadastro::Ocioso; }, w->campoChave());
    }
    EXPECT_EQ(caixas.unexpected(), 0);
}

// The settlement window: a receipt date "Recebimento" refused, then cancel.
TEST_F(CancelRefusedValue, SettlementWindow)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(
        main, "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Jose da Silva');"
              "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H');"
              "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, situacao, "
              "item0, valor0, vtoth, vtotal) VALUES ('000012', '010101', '1', '2024-02-01', "
              "'2024-02-10', '1', 'A', '001', 2500000, 2500000, 2500000);"));
    auto *w = qobject_cast<frmRecBaixa *>(open(main, "mnuBaixa", "frmRecBaixa"));
    ASSERT_TRUE(w);
    qvtest::KeysOnBoxes caixas;
    for (const auto &[porTecla, saiDoCampo] : variantes) {
        SCOPED_TRACE(std::string(porTecla ? "Alt" : "clique")
                     + (saiDoCampo ? ", recusada" : ", digitada"));
        w->txtCodRec->setFocus(Qt::TabFocusReason);
        QV_ASSERT_EVENTUALLY(w->txtCodRec->hasFocus());
        ASSERT_TRUE(qvtest::typeText(q("12"), {QStringLiteral("Return")}));
        QV_ASSERT_EVENTUALLY(w->modo() == 2);
        // The receipt shown, the window puts the focus on its cancel button.
        QV_ASSERT_EVENTUALLY(w->cmdcancelar->hasFocus());
        recusaData(caixas, w, w->tdbRecto, saiDoCampo);
        if (HasFatalFailure())
            return;
        cancela(
            caixas, w->cmdcancelar, porTecla, [w] { return w->modo() == 1; }, w->txtCodRec);
    }
    EXPECT_EQ(caixas.unexpected(), 0);
}
