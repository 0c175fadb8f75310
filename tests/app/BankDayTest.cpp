// A morning at the bank through the main window: the operator opens the bank
// window from "&Integrações", types the bank's parameters, selects the open
// receipts, writes the remittance file and closes the window with Esc.

#include "app/DayKit.h"
#include "app/Janelas.h"
#include "platform/db/Database.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using daykit::control;
using daykit::q;
using daykit::settle;

// Typed into the field (emptied first) and left with Enter.
void type(QWidget *window, const char *name, const QString &text)
{
    auto *field = control<QLineEdit>(window, name);
    // A missing control has already failed the test inside control, so returning here avoids
    // dereferencing null and lets the test go on to its later checks.
    if (!field)
        return;
    field->setFocus();
    // A masked field is emptied with its own clearToPrompts instead of clear, and the cursor is
    // then put back at position 0 so the keys fill it from the start.
    if (auto *m = qobject_cast<ui::MaskedEdit *>(field))
        m->clearToPrompts();
    else
        field->clear();
    field->setCursorPosition(0);
    // The whole text goes in one keyClicks call, which suits every text this file types because
    // none has an accented letter.
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
}

void click(QWidget *window, const char *name)
{
    if (auto *b = control<QAbstractButton>(window, name)) {
        // An ASSERT in a void helper returns only from click, so a disabled button fails the test
        // and is left unclicked while the test body continues.
        ASSERT_TRUE(b->isEnabled()) << name;
        // The click lands 6 pixels from the left edge at half height, a point inside any button at
        // least that wide.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        settle();
    }
}

} // namespace

// A plain TEST rather than the Day fixture, so the setup is written out here; it matches
// daykit::installDay except that gErros is not cleared.
TEST(BankDay, OperatorSendsTheOpenReceiptsToItau)
{
    qvtest::ProgramFolder folder;
    ui::ScriptedResponder boxes;
    Reinicia_Variaveis();
    Instalacao inst;
    // The company name is padded with spaces to 40 characters before it is stored.
    inst.empresa = q("Boa Vista Administradora").leftJustified(40, u' ');
    inst.adminLogin = q("Chefe");
    inst.adminSenha = Transforma_Mestre(q("mestre9"));
    inst.dataMinima = Instalacao::dataMinimaPadrao();
    inst.dataMaxima = Instalacao::dataMaximaPadrao();
    defineInstalacao(inst);
    gNomeCliente = inst.empresa;
    registraJanelas();

    // The returned connection string opens condominium 7's own database, used below as base.
    const QString con7 = folder.makeCondominium(7);
    db::Connection(folder.systemConnection())
        .exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon) "
                "VALUES (1, 'MARIA', ?, 'L', 7, 1)"),
              {Transforma_Senha(q("sol123"))});
    db::Connection(folder.systemConnection())
        .exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
    db::Connection base(con7);
    // execRaw runs several statements in one call: one unit and two receipts in situation 'A', of
    // 2500000 each, which are the two receipts the file is expected to carry.
    base.execRaw(q("INSERT INTO Aptos (codigo, nome, tuso, cpfpro, enderecopro, numeropro, "
                   "bairropro, ceppro, cidadepro, ufpro) VALUES ('010101', 'Jose da Silva', "
                   "'1', '123.456.789-01', 'Rua A', '1', 'Centro', '01001-000', 'Campinas', "
                   "'SP');"
                   "INSERT INTO Recibos (codigo, codap, demis, dvencto, situacao, vtotal) VALUES "
                   "('000001', '010101', '2025-07-01', '2025-08-10', 'A', 2500000),"
                   "('000002', '010101', '2025-07-01', '2025-09-10', 'A', 2500000);"));

    mdiQuintavela w;
    {
        // The script lives only for this block and answers the login dialog shown during startup
        // with MARIA's name and password.
        ui::ModalScript script({[](QDialog *d) {
            QApplication::setActiveWindow(d);
            type(d, "txtlogin", q("maria"));
            type(d, "txtsenha", q("sol123"));
        }});
        ASSERT_TRUE(w.startup(folder.path()));
    }
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    QAction *entry = w.action(q("mnuBcosDiversos"));
    // The action must exist and be enabled before trigger, and the ASSERT stops the test before a
    // null action is used.
    ASSERT_TRUE(entry && entry->isEnabled());
    entry->trigger();
    settle();
    QWidget *bank = w.openChild(q("frmBcoDiversos"));
    ASSERT_TRUE(bank);
    // The window has filled txtNomeR before any typing, and the file checked below is named after
    // that text: SANTR007.TXT.
    EXPECT_EQ(control<QLineEdit>(bank, "txtNomeR")->text(), q("SANTR007"));

    type(bank, "txtRBanco", q("341"));
    EXPECT_EQ(control<QLabel>(bank, "lblBco")->text(), q("Itaú"));
    type(bank, "txtCodAgR", q("57"));
    // Leaving the field pads the agency "57" to four digits, "0057", which is also the value later
    // found saved in Parametros.
    EXPECT_EQ(control<QLineEdit>(bank, "txtCodAgR")->text(), q("0057"));
    type(bank, "txtCodCedente", q("12345-6"));
    type(bank, "txtCedenteR", q("Condominio Residencial Solar"));
    type(bank, "mskCgcR", q("11222333000181"));
    type(bank, "mskCarteiraR", q("109"));
    type(bank, "txtI1R", q("01"));
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();

    // Index 2 is the third tab, set directly instead of clicked; settle lets the change take
    // effect before the receipts are selected.
    control<QTabWidget>(bank, "sstBco")->setCurrentIndex(2);
    settle();
    click(bank, "cmdSelRec");
    // Selection comes first and the file is generated from it; the message counts the two open
    // receipts as "0002".
    click(bank, "cmdGerarR");
    EXPECT_EQ(boxes.texts(),
              QStringList{q("Arquivo Finalizado, foram gerados 0002 recibos neste arquivo !")});
    QFile file(folder.file(q("SANTR007.TXT")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Two receipts give four lines, each ending in CRLF.
    EXPECT_EQ(file.readAll().count("\r\n"), 4);
    EXPECT_EQ(base.scalar(q("SELECT count(*) FROM Recibos WHERE codbco = '341'")).toInt(), 2);
    EXPECT_EQ(base.scalar(q("SELECT RitauAg FROM Parametros")).toString(), q("0057"));

    // Esc closes the window, as "&Sair" would.
    bank->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Posted deferred deletes are run at once so the closed window is actually gone before
    // openChild is asked for it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(w.openChild(q("frmBcoDiversos")), nullptr);
    EXPECT_EQ(boxes.unexpected(), 0);
}
