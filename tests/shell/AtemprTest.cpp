/*
 * Drives the dialog that switches the session to another condominium, using a throwaway program
 * folder. Each test resets the globals and seeds two clients and two users whose names differ only
 * in case. It also creates databases for codes 5 and 12. The tests type into the code box as an
 * operator would, then press the activate button or its shortcut. They check the dialog result,
 * the session globals, the user's stored empat and which database files exist.
 */
#include "platform/db/Database.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/frmAtempr.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using ui::Answer;

namespace {
struct Atempr : ::testing::Test
{
    // Declared before sys, so sys is destroyed first and closes its connection while the folder
    // still exists.
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> sys;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexaoSistema = folder.systemConnection();
        sys = std::make_unique<db::Connection>(gConexaoSistema);
        // The doubled quote is SQL escaping, so the stored name is "Ed. O'Neil", the text the
        // label is expected to show.
        sys->exec(QStringLiteral("INSERT INTO Clientes (codigo, nome) VALUES (5, 'Ed. Lua'), (12, "
                                 "'Ed. O''Neil')"));
        // Two users share one name in different case and one empat; the activation test checks
        // that only code 1's row changes.
        sys->exec(QStringLiteral("INSERT INTO Usuarios (codigo, nome, empat) VALUES (1, 'ANA', 5), "
                                 "(2, 'ana', 5)"));
        // The session starts as user 1 on condominium 5, so a new dialog shows "005" and "Ed.
        // Lua".
        gCodUsuario = 1;
        gUsuario = QStringLiteral("ANA");
        gEmpat = 5;
        // Only 5 and 12 get databases; client 30, added in one test, is left without one to reach
        // the create question.
        folder.makeCondominium(5);
        folder.makeCondominium(12);
    }

    // Types a code into the box and leaves it, as the operator does.
    static void typeAndLeave(frmAtempr &w, const QString &digits)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        w.mskCodcli->setFocus();
        // Empties the mask first, so the typed digits replace the current code instead of mixing
        // with it.
        w.mskCodcli->clearToPrompts();
        QTest::keyClicks(w.mskCodcli, digits);
        // Moving focus to the button is what leaves the box and triggers the lookup; processEvents
        // lets it finish before the caller checks.
        w.cmdGravaR->setFocus();
        QApplication::processEvents();
    }

    qint64 empatOf(int code) const
    {
        // Reads the stored row directly, so the checks do not depend on the session globals the
        // dialog also changes.
        return sys->scalar(QStringLiteral("SELECT empat FROM Usuarios WHERE codigo = ?"), {code})
            .toLongLong();
    }
};
} // namespace

TEST_F(Atempr, ShowsTheActiveCondominiumAndLooksCodesUpOnLeaving)
{
    frmAtempr w;
    // The code box holds three digits, so code 5 appears zero-padded as "005".
    EXPECT_EQ(w.mskCodcli->maskedText(), QStringLiteral("005"));
    EXPECT_EQ(w.lblNome->text(), QStringLiteral("Ed. Lua"));
    typeAndLeave(w, QStringLiteral("12"));
    EXPECT_EQ(w.lblNome->text(), QStringLiteral("Ed. O'Neil"));
    typeAndLeave(w, QStringLiteral("99"));
    // An unregistered code, 99, empties both the box and the name label.
    EXPECT_TRUE(w.mskCodcli->isEmpty());
    EXPECT_TRUE(w.lblNome->text().isEmpty());
}

TEST_F(Atempr, ActivatingUpdatesOnlyTheUsersOwnRow)
{
    ui::ScriptedResponder boxes;
    frmAtempr w;
    typeAndLeave(w, QStringLiteral("12"));
    w.cmdGravaR->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(gEmpat, 12);
    EXPECT_EQ(gNomeEmpat, QStringLiteral("Ed. O'Neil"));
    // Activating 12 reconnects the session to that condominium's file; the name is padded to three
    // digits, giving Con012.mdb.
    EXPECT_EQ(db::dataSourceOf(gConexao), folder.file(QStringLiteral("Con012.mdb")));
    EXPECT_EQ(empatOf(1), 12);
    EXPECT_EQ(empatOf(2), 5); // same name in another case: another user
}

TEST_F(Atempr, EmptyCodeDoesNothing)
{
    frmAtempr w;
    typeAndLeave(w, QString());
    w.cmdGravaR->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_EQ(gEmpat, 5);
    EXPECT_EQ(empatOf(1), 5);
}

TEST_F(Atempr, AnUnregisteredCodeActivatedByTheShortcutIsEmptiedNotActivated)
{
    ui::ScriptedResponder boxes;
    frmAtempr w;
    w.show();
    QApplication::setActiveWindow(&w);
    // The Alt shortcut only reaches the button once the window is active, so the test waits for
    // it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.mskCodcli->setFocus();
    w.mskCodcli->clearToPrompts();
    QTest::keyClicks(w.mskCodcli, QStringLiteral("99"));
    // Alt+A presses the button without the box ever losing focus, so the code 99 is only checked
    // by the activation itself.
    ASSERT_TRUE(qvtest::altClick(&w, Qt::Key_A, w.cmdGravaR));
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(w.mskCodcli->isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(gEmpat, 5);
    EXPECT_EQ(empatOf(1), 5);
    // The unregistered code gets no database file.
    EXPECT_FALSE(folder.exists(QStringLiteral("Con099.mdb")));
}

TEST_F(Atempr, MissingDatabaseIsCreatedOrEndsTheProgram)
{
    // Client 30 is registered, but the fixture made no database for it.
    sys->exec(QStringLiteral("INSERT INTO Clientes (codigo, nome) VALUES (30, 'Novo')"));
    {
        ui::ScriptedResponder boxes({Answer::No});
        frmAtempr w;
        typeAndLeave(w, QStringLiteral("30"));
        w.cmdGravaR->click();
        // Answering No to the create question closes the dialog with FimDoPrograma instead of
        // Accepted or Rejected.
        EXPECT_EQ(w.result(), FimDoPrograma);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                     "Não existe banco de dados para este cliente, criar ? ")});
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Criar Arquivo..."));
        EXPECT_FALSE(folder.exists(QStringLiteral("Con030.mdb")));
        EXPECT_EQ(empatOf(1), 30); // the next login starts with it
    }
    ui::ScriptedResponder boxes({Answer::Yes});
    frmAtempr w;
    typeAndLeave(w, QStringLiteral("30"));
    w.cmdGravaR->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    ASSERT_TRUE(folder.exists(QStringLiteral("Con030.mdb")));
    db::Connection c(gConexao);
    // The newly created database holds two rows named "(Nenhum)" in PJuridica.
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT count(*) FROM PJuridica WHERE nome = '(Nenhum)'")).toInt(),
        2);
}

TEST_F(Atempr, CancelledSearchLeavesTheBoxAsItWas)
{
    frmAtempr w;
    ui::ScriptedResponder boxes;
    // The script rejects the first modal dialog that opens, which here is the search started by
    // the click below.
    ui::ModalScript script({[](QDialog *d) { d->reject(); }});
    w.cmdPesqCli->click();
    // A cancelled search does not leave gCancela set.
    EXPECT_FALSE(gCancela);
    EXPECT_EQ(w.mskCodcli->maskedText(), QStringLiteral("005"));
    // The title served that search only: the next search shows its own.
    EXPECT_TRUE(gTituloPesquisa.isEmpty());
}
