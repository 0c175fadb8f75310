/*
 * Tests the password-change dialog frmTrocasen and the printer-kind window frmAtImpr by driving
 * them as the operator does. The fixtures add user rows through AdminFixture and set the globals
 * the windows read (gChave, gCodUsuario, gUsuario, gImpressora). Each test types, clicks or
 * triggers toolbar buttons, pumps the event loop, then checks stored columns, globals and the
 * boxes captured by ui::ScriptedResponder or ui::ModalScript. The windows act when a field is
 * left, so the window must be active and events processed before anything is checked.
 */
#include "AdminFixture.h"
#include "admin/JanelasAdmin.h"
#include "admin/frmAtImpr.h"
#include "admin/frmTrocasen.h"
#include "platform/ui/MessageBox.h"
#include "shell/mdiQuintavela.h"

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// Types into a field and leaves it for the next one, as the operator does.
void typeAndLeave(QLineEdit *field, const QString &text, QWidget *next)
{
    field->setFocus();
    // Clearing first makes the typed text replace what a previous try left, rather than being
    // appended to it.
    field->clear();
    QTest::keyClicks(field, text);
    // Moving focus away is what makes the window check the field; typing alone checks nothing.
    next->setFocus();
    QApplication::processEvents();
}

struct Trocasen : AdminFixture
{
    void SetUp() override
    {
        AdminFixture::SetUp();
        // The stored password is the transformed form of "velha", so Confere_Senha can tell old
        // from new later.
        addUser(1, QStringLiteral("MARIA"), Transforma_Senha(QStringLiteral("velha")));
        // gChave picks the user the dialog loads; 1 matches the row just added.
        gChave = 1;
    }

    QString storedPassword() const { return column(1, "senha").toString(); }

    static void open(frmTrocasen &d)
    {
        d.show();
        // Without an active window, focus changes are not delivered and the leave checks never
        // run.
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(Trocasen, WrongTriesAreCountedUntilTheRightOneThenTheNewPasswordIsStored)
{
    ui::ScriptedResponder boxes;
    const QString before = storedPassword();
    frmTrocasen d;
    ASSERT_TRUE(d.carregado());
    // Matches the dsenha of 2020-01-31 that the third test finds unchanged, shown as
    // day/month/year.
    EXPECT_EQ(d.lblData->text(), QStringLiteral("31/01/2020"));
    // Saving stays off until the current password has been confirmed.
    EXPECT_FALSE(d.cmdGravaR->isEnabled());
    open(d);

    // Each wrong try raises the count (1, then 2), empties the box and puts focus back on it.
    for (int i = 1; i <= 2; ++i) {
        typeAndLeave(d.txtsenha, QStringLiteral("errada"), d.txtNova);
        EXPECT_EQ(d.tentativas(), i);
        EXPECT_TRUE(d.txtsenha->text().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), d.txtsenha);
    }
    // Leaving the box empty is no try: the way out is offered.
    typeAndLeave(d.txtsenha, QString(), d.txtNova);
    // An empty box leaves the count at 2 and sends focus to Cancelar instead.
    EXPECT_EQ(d.tentativas(), 2);
    EXPECT_EQ(QApplication::focusWidget(), d.cmdcancelar);
    // The right one starts the count again.
    typeAndLeave(d.txtsenha, QStringLiteral("velha"), d.txtNova);
    EXPECT_EQ(d.tentativas(), 0);
    EXPECT_TRUE(d.cmdGravaR->isEnabled());

    // A confirmation that differs only in case is refused without a word.
    d.txtNova->setText(QStringLiteral("Nova senha"));
    // The comparison is case-sensitive: "Nova senha" against "nova senha" fails, both boxes are
    // emptied and nothing is stored.
    d.txtConfirma->setText(QStringLiteral("nova senha"));
    d.cmdGravaR->click();
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.txtNova->text().isEmpty());
    EXPECT_TRUE(d.txtConfirma->text().isEmpty());
    EXPECT_EQ(storedPassword(), before);

    d.txtNova->setText(QStringLiteral("Nova senha"));
    d.txtConfirma->setText(QStringLiteral("Nova senha"));
    d.cmdGravaR->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(gCancela);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // gSenhaTransformada holds exactly the value written to the row.
    EXPECT_EQ(storedPassword(), gSenhaTransformada);
    EXPECT_TRUE(Confere_Senha(QStringLiteral("Nova senha"), storedPassword()));
    EXPECT_FALSE(Confere_Senha(QStringLiteral("velha"), storedPassword()));
    // A successful change stamps dsenha with today's date in ISO form.
    EXPECT_EQ(column(1, "dsenha").toString(), QDate::currentDate().toString(Qt::ISODate));
}

TEST_F(Trocasen, ThirdWrongTryEndsTheDialogAndChangesNothing)
{
    ui::ScriptedResponder boxes;
    const QString before = storedPassword();
    frmTrocasen d;
    open(d);
    // "Velha" differs from "velha" only in case, so all three tries are wrong and the third ends
    // the dialog.
    for (int i = 0; i < 3; ++i)
        typeAndLeave(d.txtsenha, QStringLiteral("Velha"), d.txtNova);

    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Superada três tentativas... pense e retorne depois !"));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Erro Fatal..."));
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(gCancela);
    EXPECT_EQ(storedPassword(), before);
    // A failed dialog leaves the change date as seeded.
    EXPECT_EQ(column(1, "dsenha").toString(), QStringLiteral("2020-01-31"));
}

// The caller's side: gChave in, gCancela out.
TEST_F(Trocasen, CancelledOrUnknownUserLeavesGCancelaSet)
{
    // ModalScript runs one step per modal dialog shown; this single step presses Cancelar.
    ui::ModalScript script(
        {[](QDialog *d) { static_cast<frmTrocasen *>(d)->cmdcancelar->click(); }});
    frmTrocasen::mostra();
    EXPECT_EQ(script.shownCount(), 1);
    EXPECT_TRUE(gCancela);

    // With no user 42 the dialog is never shown, so shownCount stays 1, yet gCancela is still set.
    gChave = 42; // no such user: nothing is shown
    gCancela = false;
    frmTrocasen::mostra();
    EXPECT_EQ(script.shownCount(), 1);
    EXPECT_TRUE(gCancela);
}

namespace {
// Runs the deletions that closing windows asked for.
void closedWindowsGo()
{
    QApplication::processEvents();
    // processEvents alone does not run deleteLater; sending the DeferredDelete events does, so
    // openChild then finds no window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

struct AtImpr : AdminFixture
{
    void SetUp() override
    {
        AdminFixture::SetUp();
        addUser(1, QStringLiteral("ANA"), {}, QStringLiteral("M"));
        // Same name in lower case and same kind: any write matched by name instead of code would
        // change this row too.
        addUser(2, QStringLiteral("ana"), {}, QStringLiteral("M")); // an older file's twin
        gCodUsuario = 1;
        gUsuario = QStringLiteral("ANA");
        gImpressora = QStringLiteral("M");
    }
};
} // namespace

TEST_F(AtImpr, StoredKindSelectsItsOption)
{
    struct Case
    {
        QVariant stored;
        const char *option;
    } cases[] = {
        {QStringLiteral("M"), "optIm"}, {QStringLiteral("J"), "OptIj"},
        {QStringLiteral("L"), "optIl"}, {QStringLiteral("S"), "optIn"},
        {QStringLiteral("X"), "optIn"}, {QVariant(), "optIn"},
    };
    // Stored kinds "S", "X" and null all fall back to optIn.
    for (const Case &c : cases) {
        sys->exec(QStringLiteral("UPDATE Usuarios SET impressora = ? WHERE codigo = 1"),
                  {c.stored});
        frmAtImpr w;
        EXPECT_TRUE(w.findChild<QRadioButton *>(QString::fromLatin1(c.option))->isChecked())
            << c.option;
    }
    // With no row for the user, optIn is chosen and the label still comes from gUsuario.
    gCodUsuario = 9; // the row is gone
    frmAtImpr w;
    EXPECT_TRUE(w.optIn->isChecked());
    EXPECT_EQ(w.lblUsuario->text(), QStringLiteral("ANA"));
}

// Opened from toolbar button 14 as a child window; "Ativar" writes the
// user's own row only, "Sair" writes nothing.
TEST_F(AtImpr, ToolbarOpensItAndOnlyTheUsersOwnRowChanges)
{
    ui::ScriptedResponder boxes;
    registraJanelasAdmin();
    mdiQuintavela main;
    main.Habilita_Menus();
    ASSERT_TRUE(main.button(14)->isEnabled());

    main.button(14)->trigger();
    auto *w = qobject_cast<frmAtImpr *>(main.openChild(QStringLiteral("frmAtImpr")));
    ASSERT_TRUE(w);
    w->optIl->setChecked(true);
    // Leaving with Sair discards the optIl choice: both the row and gImpressora keep "M".
    w->cmdSair->click();
    closedWindowsGo();
    EXPECT_FALSE(main.openChild(QStringLiteral("frmAtImpr")));
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(column(1, "impressora").toString(), QStringLiteral("M"));
    EXPECT_EQ(gImpressora, QStringLiteral("M"));

    main.button(14)->trigger();
    w = qobject_cast<frmAtImpr *>(main.openChild(QStringLiteral("frmAtImpr")));
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->optIm->isChecked());
    w->optIl->setChecked(true);
    // Ativar writes "L" to user 1 only and updates gImpressora to match.
    w->cmdGravaR->click();
    closedWindowsGo();
    EXPECT_FALSE(main.openChild(QStringLiteral("frmAtImpr")));
    EXPECT_EQ(gImpressora, QStringLiteral("L"));
    EXPECT_EQ(column(1, "impressora").toString(), QStringLiteral("L"));
    EXPECT_EQ(column(2, "impressora").toString(), QStringLiteral("M"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // His row removed meanwhile: said so, the window stays, nothing changes.
    main.button(14)->trigger();
    w = qobject_cast<frmAtImpr *>(main.openChild(QStringLiteral("frmAtImpr")));
    ASSERT_TRUE(w);
    // The row vanishes while the window is open, so the later save finds no user to update.
    sys->exec(QStringLiteral("DELETE FROM Usuarios WHERE codigo = 1"));
    w->optIn->setChecked(true);
    w->cmdGravaR->click();
    closedWindowsGo();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                 "O usuário 1 não está mais cadastrado, nada foi gravado !")});
    // After the failed save the same window stays open, and row 2 and gImpressora are untouched.
    EXPECT_EQ(main.openChild(QStringLiteral("frmAtImpr")), w);
    EXPECT_EQ(gImpressora, QStringLiteral("L"));
    EXPECT_EQ(column(2, "impressora").toString(), QStringLiteral("M"));
}

// Opened inside the main window, the printer window starts on the option that
// is on (not on "Matricial", the first of the frame, where Space would switch
// the kind).
TEST_F(AtImpr, OpensOnTheOptionThatIsOn)
{
    ui::ScriptedResponder boxes;
    registraJanelasAdmin();
    sys->exec(QStringLiteral("UPDATE Usuarios SET impressora = 'L' WHERE codigo = 1"));
    mdiQuintavela main;
    main.Habilita_Menus();
    main.show();
    QApplication::setActiveWindow(&main);
    // Focus is only given inside an active top-level window, so the check below needs this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    main.button(14)->trigger();
    auto *w = qobject_cast<frmAtImpr *>(main.openChild(QStringLiteral("frmAtImpr")));
    ASSERT_TRUE(w);
    QApplication::processEvents();
    ASSERT_TRUE(w->optIl->isChecked());
    // Starting on the checked option keeps Space from switching the kind to Matricial.
    EXPECT_EQ(QApplication::focusWidget(), w->optIl);
}
