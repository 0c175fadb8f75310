// The administration windows field by field, as a new operator meets them:
// the caption each field lights, where the focus stands after each question
// answered on the real box, and the printer window's title read whole.

#include "RegisterWindows.h"
#include "admin/JanelasAdmin.h"
#include "admin/frmAtImpr.h"
#include "admin/frmUsuarios.h"
#include "admin/frmUsucli.h"
#include "platform/ui/MaskedEdit.h"
#include "shell/mdiQuintavela.h"
#include "support/CaixaReal.h"
#include "support/CamposA.h"

#include <QAction>
#include <QCheckBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <functional>

using ui::Answer;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

struct CamposAdmin : RegisterWindowTest
{
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        gAdministrador = true;
        gUsuario = QStringLiteral("Administrador");
        addUser(1, QStringLiteral("ANA"));
    }

    template <class Janela> std::unique_ptr<Janela> load()
    {
        auto w = std::make_unique<Janela>();
        EXPECT_TRUE(w->carrega());
        open(*w);
        w->resize(760, 600);
        qvtest::janelaA() = w.get();
        qvtest::settleA();
        return w;
    }
};

struct Registro
{
    const char *janela;
    std::function<std::unique_ptr<Cadastro>(CamposAdmin &)> abre;
    const char *novo;
    const char *existente;
    const char *primeiro;
    const char *exclusao;
};

} // namespace

// Each field lights its own caption as the Tab goes round: the condominium
// register's eighteen by their tab positions, the user register's four (its
// rights boxes light their own text).
TEST_F(CamposAdmin, EachFieldLightsItsOwnCaption)
{
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    {
        auto w = load<frmUsucli>();
        qvtest::expectLapA(qvtest::lapA(w.get(), w->txtCodigo, 0),
                           QStringList{q("txtCodigo=Código")});
        typeAndLeave(w->txtCodigo, QStringLiteral("9"));
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        const QStringList esperado = {q("txtnome=Nome"),       q("txtEndereco=Rua/Avenida"),
                                      q("txtNumero=Nr."),      q("txtComplemento=Complemento"),
                                      q("txtBairro=Bairro"),   q("txtCidade=Cidade"),
                                      q("txtUf=UF"),           q("mskCep=CEP"),
                                      q("mskCpf=C.P.F."),      q("mskcgc=C.N.P.J."),
                                      q("txtDdd=DDD"),         q("txtFone=Telefone"),
                                      q("txtFone2=Telefone"),  q("txtFax=Fax"),
                                      q("txtemail=E-Mail"),    q("txthomepage=Home Page"),
                                      q("txtObs=Observações.")};
        qvtest::expectLapA(qvtest::lapA(w.get(), w->txtnome, int(esperado.size()) - 1), esperado);
        w->cmdcancelar->click();
    }
    {
        auto w = load<frmUsuarios>();
        qvtest::expectLapA(qvtest::lapA(w.get(), w->mskCodigo, 0),
                           QStringList{q("mskCodigo=Código")});
        typeAndLeave(w->mskCodigo, QStringLiteral("9"));
        ASSERT_EQ(w->modo(), Cadastro::Novo);
        qvtest::expectLapA(
            qvtest::lapA(w.get(), w->txtnome, 4),
            (QStringList{q("txtnome=Nome "), q("txtsenha=Senha"), q("mskCodcli=Código: "),
                         q("chkBdcon=Consulta de Registros"),
                         q("chkCfcon=Consultas Financeiras")}));
        w->cmdcancelar->click();
    }
}

// The cycle's questions answered on the real box: a code the register lacks,
// No: the key emptied and focused; Yes: a new record with the focus in its
// first field. The deletion question (the condominium's with No as its
// default), No: the record stays; Yes: the row gone, idle, the focus in the key.
TEST_F(CamposAdmin, QuestionsLeaveTheFocusWhereTheCycleSays)
{
    const Registro registros[] = {
        {"frmUsucli", [](CamposAdmin &t) { return t.load<frmUsucli>(); }, "9", "5", "txtnome",
         "Recomendamos que seja feita uma cópia de segurança do arquivo Con005.mdb"},
        {"frmUsuarios", [](CamposAdmin &t) { return t.load<frmUsuarios>(); }, "9", "1", "txtnome",
         "Deseja Realmente Excluir Este Usuário ?"},
    };
    for (const Registro &r : registros) {
        SCOPED_TRACE(r.janela);
        auto w = r.abre(*this);
        QWidget *primeiro = w->findChild<QWidget *>(q(r.primeiro));
        ASSERT_TRUE(primeiro);
        qvtest::cicloPerguntasA(*w, primeiro, q(r.novo), q(r.existente), q(r.exclusao));
    }
}

// The condominium register's own questions and refusals on the real box: a
// state it does not know gives its message and the field back with its text
// selected; the question about a new condominium's database leaves the window
// idle with the focus in the code, whatever the answer.
TEST_F(CamposAdmin, CondominiumQuestionsLeaveTheFocusInPlace)
{
    auto w = load<frmUsucli>();
    for (const Answer resposta : {Answer::Yes, Answer::No}) {
        {
            qvtest::CaixasReais caixas({Answer::Yes});
            qvtest::typeEnterA(w->txtCodigo, resposta == Answer::Yes ? q("8") : q("9"));
            ASSERT_EQ(w->modo(), Cadastro::Novo);
        }
        QTest::keyClicks(w->txtnome, q("Ed. Mar"));
        {
            qvtest::CaixasReais caixas({Answer::Ok});
            qvtest::typeEnterA(w->txtUf, q("XX"));
            EXPECT_EQ(caixas.textos(),
                      QStringList{q("Sigla do estado inválida, digite corretamente ou deixe o "
                                    "campo vazio")});
            EXPECT_TRUE(w->txtUf->hasFocus());
            EXPECT_EQ(w->txtUf->selectedText(), q("XX"));
        }
        w->txtUf->clear();
        {
            qvtest::CaixasReais caixas({resposta});
            w->cmdGravaR->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w->cmdGravaR, Qt::Key_Space);
            qvtest::settleA();
            EXPECT_EQ(caixas.textos(),
                      QStringList{q("Não existe banco de dados para este cliente, criar ? ")});
            EXPECT_EQ(w->modo(), Cadastro::Ocioso);
            EXPECT_TRUE(w->txtCodigo->hasFocus());
        }
    }
    EXPECT_TRUE(sys->first(q("SELECT nome FROM Clientes WHERE codigo = 9")).has_value());
}

// "Impressora Ativa" opens as a child window wide enough for its title.
TEST_F(CamposAdmin, PrinterWindowShowsItsTitleWhole)
{
    ui::ScriptedResponder boxes;
    gAdministrador = false;
    gUsuario = QStringLiteral("ANA");
    gCodUsuario = 1;
    registraJanelasAdmin();
    mdiQuintavela main;
    main.resize(1024, 768);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.Habilita_Menus();
    main.button(14)->trigger();
    QWidget *w = main.openChild(QStringLiteral("frmAtImpr"));
    ASSERT_TRUE(w);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    QApplication::processEvents();

    // Where the style puts the title text at the window's width.
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.text = sub->windowTitle();
    o.icon = sub->windowIcon();
    o.titleBarFlags = sub->windowFlags();
    o.titleBarState = int(sub->windowState());
    o.subControls = QStyle::SC_All;
    o.rect = QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const QRect rotulo =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarLabel, sub);
    QFont fonte = QApplication::font("QMdiSubWindowTitleBar");
    fonte.setBold(true);
    EXPECT_EQ(o.text, QStringLiteral("Impressora Ativa"));
    EXPECT_GE(rotulo.width(), QFontMetrics(fonte).horizontalAdvance(o.text));
}
