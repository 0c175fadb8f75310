// The shell's dialogs as a new operator meets them: where the focus stands
// after the login's refusal on the real box, and what a lookup or a search
// that finds nothing leaves behind, with Esc still closing the dialog.

#include "platform/db/Database.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/frmAtempr.h"
#include "shell/frmGAbre_Arq.h"
#include "shell/frmPesqGeral.h"
#include "shell/frmPesquisa.h"
#include "shell/frmSenha.h"
#include "support/CaixaReal.h"
#include "support/CamposA.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

using ui::Answer;

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

struct CamposShell : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> sys;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexaoSistema = folder.systemConnection();
        gConexao = folder.makeCondominium(5);
        sys = std::make_unique<db::Connection>(gConexaoSistema);
        sys->exec(q("INSERT INTO Clientes (codigo, nome) VALUES (5, 'Ed. Lua')"));
        sys->exec(q("INSERT INTO Usuarios (codigo, nome, senha, empat) VALUES (1, 'ANA', ?, 5)"),
                  {Transforma_Senha(q("certa"))});
        db::Connection(gConexao).exec(
            q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (3, 'Imobiliária Lar', '0')"));
        gCodUsuario = 1;
        gUsuario = q("ANA");
    }
    void TearDown() override { Reinicia_Variaveis(); }

    static void show(QWidget &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        qvtest::janelaA() = &w;
    }
};
} // namespace

// A refused login, its message closed with Enter on the real box: both boxes
// empty, the focus in the login name for the next try.
TEST_F(CamposShell, RefusedLoginLeavesTheFocusInTheName)
{
    frmSenha w;
    show(w);
    qvtest::CaixasReais caixas({Answer::Ok});
    qvtest::typeEnterA(w.txtlogin, q("ANA"));
    QTest::keyClicks(w.txtsenha, q("errada"));
    QTest::keyClick(w.txtsenha, Qt::Key_Return);
    qvtest::settleA();
    EXPECT_EQ(caixas.textos(), QStringList{q("Usuário não cadastrado ou senha não confere !")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.txtlogin->text().isEmpty());
    EXPECT_TRUE(w.txtsenha->text().isEmpty());
    EXPECT_TRUE(w.txtlogin->hasFocus());
    EXPECT_EQ(caixas.inesperadas(), 0);
}

// A condominium code that names none, left with Tab: the box and the name are
// emptied without a message, and Esc then closes the choice changing nothing.
TEST_F(CamposShell, UnknownCondominiumCodeIsEmptiedAndEscCloses)
{
    ui::ScriptedResponder boxes;
    gEmpat = 5;
    frmAtempr w;
    show(w);
    w.mskCodcli->setFocus(Qt::TabFocusReason);
    w.mskCodcli->clearToPrompts();
    w.mskCodcli->setCursorPosition(0);
    QTest::keyClicks(w.mskCodcli, q("99"));
    QTest::keyClick(w.mskCodcli, Qt::Key_Tab);
    qvtest::settleA();
    EXPECT_TRUE(w.mskCodcli->isEmpty());
    EXPECT_TRUE(w.lblNome->text().isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    qvtest::settleA();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(gEmpat, 5);
}

// A search that finds nothing, in both generic dialogs: no message, the list
// as it was, the focus where the operator can type again; Esc then closes the
// dialog as a cancelled search.
TEST_F(CamposShell, SearchThatFindsNothingThenEsc)
{
    struct Caso
    {
        const char *dialogo;
        const char *tabela;
        std::function<void()> mostra;
    } casos[] = {
        {"frmPesquisa", "PJuridica", [] { frmPesquisa::mostra(); }},
        {"frmPesqGeral", "Clientes", [] { frmPesqGeral::mostra(); }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.dialogo);
        gTituloPesquisa = q("Pesquisa");
        gTabelaPesquisa = q(c.tabela);
        gChave = q("antes");
        gCancela = false;
        bool ran = false;
        ui::ScriptedResponder boxes;
        ui::ModalScript script({[&](QDialog *d) {
            ran = true;
            qvtest::pesquisaSemResultadoA(d);
        }});
        c.mostra();
        EXPECT_TRUE(ran);
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_TRUE(gCancela);
        EXPECT_EQ(gChave, QVariant(q("antes")));
    }
}

// Enter on a focused button presses it, as a click does: "&Selecionar" takes
// the file named, "&Sair" leaves with nothing.
TEST_F(CamposShell, EnterOnAFocusedButtonPressesIt)
{
    frmGAbre_Arq::unidades = [] { return QStringList{QStringLiteral("/")}; };
    const QString arquivo = gPath + q("texto.txt");
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Linha do boleto\n");
    }
    const struct
    {
        const char *botao;
        QString esperado;
        int resultado;
    } casos[] = {{"cmdOk", arquivo, QDialog::Accepted}, {"cmdSair", QString(), QDialog::Rejected}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.botao);
        gArquivoTexto = QString();
        frmGAbre_Arq w;
        show(w);
        w.txtArquivo->setText(arquivo);
        auto *botao = w.findChild<QPushButton *>(q(k.botao));
        ASSERT_TRUE(botao);
        botao->setFocus(Qt::TabFocusReason);
        QTest::keyClick(botao, Qt::Key_Return);
        qvtest::settleA();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), k.resultado);
        EXPECT_EQ(gArquivoTexto, k.esperado);
    }
}

// A file name that names no file, refused on the real box: the dialog stays,
// and the focus is in the name with its text selected, for the operator to
// type another; Esc then leaves as Sair does.
TEST_F(CamposShell, RefusedFileNameIsBackForMending)
{
    frmGAbre_Arq::unidades = [] { return QStringList{QStringLiteral("/")}; };
    gArquivoTexto = QString();
    frmGAbre_Arq w;
    show(w);
    const QString nome = gPath + q("nao_existe.txt");
    w.txtArquivo->setText(nome);
    qvtest::CaixasReais caixas({Answer::Ok});
    w.cmdOk->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.cmdOk, Qt::Key_Space);
    qvtest::settleA();
    EXPECT_EQ(caixas.textos(),
              QStringList{q("Você não selecionou um arquivo válido, verifique !")});
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(gArquivoTexto, q("X"));
    EXPECT_TRUE(w.txtArquivo->hasFocus());
    EXPECT_EQ(w.txtArquivo->selectedText(), nome);
    QTest::keyClick(w.txtArquivo, Qt::Key_Escape);
    qvtest::settleA();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(gArquivoTexto.isEmpty());
}
