// The companies, staff and vehicles of a condominium through the main window,
// with every window registered as the program registers them: the
// administrator sets up a condominium and its user; the user registers an
// outsourcing firm, a staff member it employs, a make and model and a vehicle,
// and prints the unit list.

#include "app/DayKit.h"
#include "app/Janelas.h"
#include "platform/db/Database.h"
#include "platform/db/Money.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using ui::Answer;

namespace {

using daykit::control;
using daykit::q;
using daykit::settle;

// The prompt each new code raises when its field is left; a Yes pushed beforehand answers it.
const QString naoCadastrado = q("Código Não Cadastrado, Incluir Novo ?");

// The operator types into the field (emptied first) and leaves it with Enter.
void type(QWidget *window, const char *name, const QString &text)
{
    auto *field = control<QLineEdit>(window, name);
    if (!field)
        return;
    // The top-level window holding the field is made active first, so focus and keys reach it even
    // when a dialog or another window was active.
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    if (auto *m = qobject_cast<ui::MaskedEdit *>(field))
        m->clearToPrompts();
    else
        field->clear();
    field->setCursorPosition(0);
    // All texts typed in this file are plain ASCII, so one keyClicks call is enough.
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
}

void click(QWidget *window, const char *name)
{
    if (auto *b = control<QAbstractButton>(window, name)) {
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        settle();
    }
}

// findText gives -1 for an absent entry, and the ASSERT then returns from choose with a failure;
// setCurrentIndex alone does not emit activated, so handlers bound to that signal do not run.
void choose(QWidget *window, const char *name, const QString &entry)
{
    if (auto *c = control<QComboBox>(window, name)) {
        const int i = c->findText(entry);
        ASSERT_GE(i, 0) << name << ": " << entry.toStdString();
        c->setFocus();
        c->setCurrentIndex(i);
    }
}

struct CadastrosDay : daykit::Day
{
    // A login typed into frmSenha, left with Enter as the operator does.
    static ui::ModalScript::Step login(const QString &user, const QString &password)
    {
        // The user and password are captured by value because the step runs later, when the dialog
        // appears, after login has returned.
        return [=](QDialog *d) {
            EXPECT_EQ(d->objectName(), q("frmSenha"));
            QApplication::setActiveWindow(d);
            type(d, "txtlogin", user);
            type(d, "txtsenha", password);
            // Enter in the password field should already have accepted the dialog; the user's name
            // labels the failure.
            EXPECT_EQ(d->result(), QDialog::Accepted) << user.toStdString();
        };
    }
};

} // namespace

TEST_F(CadastrosDay, UserRegistersACompanyItsStaffMemberAndAVehicle)
{
    mdiQuintavela w;
    {
        ui::ModalScript script({login(q("Chefe"), q("mestre9"))});
        ASSERT_TRUE(w.startup(folder.path()));
    }
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    // ---- the administrator: condominium 7 and its user MARIA
    QWidget *cond = open(w, "mnuCondominios", "frmUsucli");
    ASSERT_TRUE(cond);
    // This Yes answers the new-code prompt raised when code 7 is left; the next one is queued for
    // a box expected from the save.
    boxes.push(Answer::Yes);
    type(cond, "txtCodigo", q("7"));
    type(cond, "txtnome", q("Residencial Solar"));
    boxes.push(Answer::Yes);
    click(cond, "cmdGravaR");
    QWidget *users = open(w, "mnuUsuarios", "frmUsuarios");
    ASSERT_TRUE(users);
    boxes.push(Answer::Yes);
    type(users, "mskCodigo", q("1"));
    type(users, "txtnome", q("MARIA"));
    type(users, "txtsenha", q("sol123"));
    type(users, "mskCodcli", q("7"));
    click(users, "cmdGravaR");
    // Called only to discard the texts of the administrator's boxes, which are not checked.
    said();
    {
        ui::ModalScript script({login(q("maria"), q("sol123"))});
        // The entry asks for a new login, and shownCount confirms that the login dialog appeared
        // exactly once.
        w.action(q("mnuMusu"))->trigger();
        settle();
        ASSERT_EQ(script.shownCount(), 1);
    }
    QApplication::setActiveWindow(&w);
    db::Connection base(Conexao_Condominio(7));
    // Álvaro Lima is expected before Ana Souza in the list below, an order plain character codes
    // would reverse, since Á comes after every ASCII letter.
    base.exec(q("INSERT INTO Aptos (codigo, nome, conjugepro) VALUES ('010101', 'Ana Souza', "
                "'Rui'), ('020202', 'Álvaro Lima', '')"));

    // ---- an outsourcing firm, from the toolbar's "Pessoas Jurídicas"
    ASSERT_TRUE(w.button(7)->isEnabled());
    // Toolbar buttons are actions addressed by position, so they are triggered rather than
    // clicked.
    w.button(7)->trigger();
    settle();
    QWidget *cpj = w.openChild(q("frmCpj"));
    ASSERT_TRUE(cpj);
    boxes.push(Answer::Yes);
    type(cpj, "txtCodigo", q("5"));
    EXPECT_EQ(said(), QStringList{naoCadastrado});
    type(cpj, "txtnome", q("Limpa Tudo Ltda"));
    // The second option is stored as tipo "2", as the row read below shows.
    click(cpj, "optTipo2");
    click(cpj, "cmdGravaR");
    EXPECT_EQ(said(), QStringList());
    // The firm's codauto, not its code 5, is kept so that the staff member's link can be compared
    // with it.
    const auto firma = base.first(q("SELECT codauto, tipo FROM PJuridica WHERE codigo = 5"));
    ASSERT_TRUE(firma);
    EXPECT_EQ(firma->text(q("tipo")), q("2"));

    // ---- a staff member that firm employs
    QWidget *mobra = open(w, "mnuMao", "frmMobra");
    ASSERT_TRUE(mobra);
    boxes.push(Answer::Yes);
    type(mobra, "txtCodigo", q("100"));
    type(mobra, "txtnome", q("Pedro Alves"));
    auto *tipo = control<QComboBox>(mobra, "cmbTipo");
    tipo->setCurrentIndex(tipo->findText(q("Terceirizado")));
    // activated is emitted by hand because setCurrentIndex does not emit it, and the window reacts
    // only to that signal.
    emit tipo->activated(tipo->currentIndex());
    choose(mobra, "cmbEmpr", q("Limpa Tudo Ltda"));
    click(mobra, "cmdGravaR");
    EXPECT_EQ(said(), QStringList{naoCadastrado});
    const auto pedro = base.first(q("SELECT tipo, CodEmAp FROM Mobra WHERE codigo = 100"));
    ASSERT_TRUE(pedro);
    EXPECT_EQ(pedro->text(q("tipo")), q("2"));
    // The staff member points to the firm through CodEmAp, which holds the firm's codauto.
    EXPECT_EQ(pedro->integer(q("CodEmAp")), firma->integer(q("codauto")));

    // ---- a make and its model, then a vehicle of unit 010101
    QWidget *marcas = open(w, "mnuMarcas", "frmTpveiculos");
    ASSERT_TRUE(marcas);
    boxes.push(Answer::Yes);
    type(marcas, "mskCodigo", q("01"));
    type(marcas, "txtDescri", q("Fiat"));
    click(marcas, "cmdGravaR");
    boxes.push(Answer::Yes);
    // Code 0101 is the model Uno, registered after the make 01, Fiat; each code raises its own
    // new-code prompt.
    type(marcas, "mskCodigo", q("0101"));
    type(marcas, "txtDescri", q("Uno"));
    click(marcas, "cmdGravaR");
    EXPECT_EQ(said(), (QStringList{naoCadastrado, naoCadastrado}));
    EXPECT_EQ(base.scalar(q("SELECT count(*) FROM Tpveiculos")).toInt(), 2);

    ASSERT_TRUE(w.button(5)->isEnabled());
    w.button(5)->trigger();
    settle();
    QWidget *veiculos = w.openChild(q("frmVeiculos"));
    ASSERT_TRUE(veiculos);
    boxes.push(Answer::Yes);
    // Typed as "abc1234", the plate is stored as "ABC-1234", in upper case with a hyphen, as the
    // query below expects.
    type(veiculos, "mskChapa", q("abc1234"));
    type(veiculos, "txtApto", q("010101"));
    type(veiculos, "txtnome", q("Ana Souza"));
    type(veiculos, "txtCor", q("Prata"));
    type(veiculos, "txtAno", q("2019"));
    auto *modelo = control<QComboBox>(veiculos, "cmbModelo");
    modelo->setCurrentIndex(modelo->findText(q("Uno")));
    emit modelo->activated(modelo->currentIndex());
    // Choosing the model alone fills in its make, Fiat.
    EXPECT_EQ(control<QComboBox>(veiculos, "cmbMarca")->currentText(), q("Fiat"));
    click(veiculos, "cmdGravaR");
    EXPECT_EQ(said(), QStringList{naoCadastrado});
    const auto carro = base.first(q("SELECT * FROM Veiculos WHERE chapa = 'ABC-1234'"));
    ASSERT_TRUE(carro);
    EXPECT_EQ(carro->text(q("apto")), q("010101"));
    EXPECT_EQ(carro->text(q("marca")), q("Fiat"));
    EXPECT_EQ(carro->text(q("modelo")), q("Uno"));

    // ---- the unit list, by owner
    ASSERT_TRUE(folder.copyFromApp(q("RAptos.rpt")));
    QWidget *lista = open(w, "mnuRAptos", "frmRAptos");
    ASSERT_TRUE(lista);
    click(lista, "optPro");
    click(lista, "cmdImprimir");
    EXPECT_EQ(said(), QStringList());
    frmRelatorio *r = frmRelatorio::current();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->windowTitle(), q("Relação de Aptos"));
    QStringList t;
    for (const report::Page &p : r->document().pages)
        t << p.texts();
    EXPECT_LT(t.indexOf(q("Álvaro Lima")), t.indexOf(q("Ana Souza")));
    // The report is closed here; TearDown closes the current report only if one is still open.
    r->close();
    EXPECT_EQ(boxes.unexpected(), 0);
}
