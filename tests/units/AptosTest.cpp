// The unit register as the operator uses it: a unit typed from scratch, its
// fields checked as they are left, saved, found again through the unit search,
// its residents shown and its card printed.

#include "RegisterWindowFixture.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "shell/mdiQuintavela.h"
#include "units/JanelasUnidades.h"
#include "units/frmAptos.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <algorithm>

using qvtest::q;
using ui::Answer;

namespace {

class Aptos : public qvtest::RegisterWindowTest
{
protected:
    // Runs the base set-up before anything here touches folder or base. A fatal assertion in SetUp
    // skips the test body, so a missing card file stops each test before it starts.
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        // Points the global gConexaoSistema at the test folder's system connection before any
        // window is built.
        gConexaoSistema = folder.systemConnection();
        ASSERT_TRUE(folder.copyFromApp(q("CadAp.rpt")));
        // Two unit types whose codes are what the window stores: choosing "Cobertura" later writes
        // tapto '2', not its description.
        base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES "
                     "('1', 'Apartamento', 1), ('2', 'Cobertura', 2)"));
        // As the set-up after login leaves a new database, then real companies.
        base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '0'), "
                     "(0, '(Nenhum)', '1'), (5, 'Financeira Real', '1'), "
                     "(8, 'Imobiliária Lar', '0')"));
    }

    // Builds a fresh window into w each call, which destroys the previous one. A test that needs
    // two windows must move w out between calls. A failed load is only an EXPECT, because gtest's
    // fatal assertions need a function returning void.
    frmAptos &window()
    {
        w = std::make_unique<frmAptos>();
        EXPECT_TRUE(w->carrega());
        open(*w);
        w->resize(900, 720);
        return *w;
    }

    // Posted focus moves, selections and lookups run.
    static void settle()
    {
        // Four passes rather than one, so that events posted while handling earlier posted events
        // (a focus move that then selects text) also run. The count is fixed; nothing waits on a
        // condition.
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }

    // The operator types into the field (emptied first) and leaves it with Enter.
    static void typeAndLeave(QLineEdit *field, const QString &text)
    {
        // Focus comes first so the field's own leave check runs when Enter moves focus away.
        field->setFocus();
        // Masked fields go back to their prompt characters rather than to an empty string. An
        // untouched CPF field therefore reads "___.___.___-__", as the stored values show.
        if (auto *m = qobject_cast<ui::MaskedEdit *>(field))
            m->clearToPrompts();
        else
            field->clear();
        // Typing starts at the first position, so the digits fill the mask from its start whatever
        // the previous cursor place was.
        field->setCursorPosition(0);
        QTest::keyClicks(field, text);
        // Enter, not Tab, is what leaves the field here; the page-turn test shows Enter moving
        // focus on.
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }

    // "Código Não Cadastrado, Incluir Novo ?" answered Yes.
    void newUnit(const QString &code)
    {
        // The responder answers the first box Yes. Exactly one box, with that text, must appear,
        // and the window must end in Novo; otherwise the calling test stops.
        ui::ScriptedResponder boxes({Answer::Yes});
        typeAndLeave(w->txtCodigo, code);
        ASSERT_EQ(boxes.texts(), QStringList{q("Código Não Cadastrado, Incluir Novo ?")});
        ASSERT_EQ(w->modo(), Cadastro::Novo);
    }

    // The column name is spliced into the SQL while the code is bound as a parameter. The default
    // code is the one newUnit is given throughout.
    QVariant column(const QString &name, const QString &code = QStringLiteral("010101")) const
    {
        return base->scalar(q("SELECT ") + name + q(" FROM Aptos WHERE codigo = ?"), {code});
    }

    // Compares against the displayed text, so a masked field counts its prompt characters too.
    // Focus is part of the rule because a refused entry keeps the caret.
    static bool wholeTextSelected(const QLineEdit *field)
    {
        return field->hasFocus() && field->selectionStart() == 0
               && field->selectionLength() == field->displayText().size();
    }

    // Null until window() runs; tests that drive the main window never set it.
    std::unique_ptr<frmAptos> w;
};

} // namespace

TEST_F(Aptos, OpensOnlyWithUnitTypesAndAFinanceCompany)
{
    // The unit windows are registered before the main window is built and its menus are enabled,
    // so the menu action and toolbar button can open frmAptos.
    registraJanelasUnidades();
    mdiQuintavela main;
    main.Habilita_Menus();
    ASSERT_TRUE(main.action(q("mnuApart"))->isEnabled());
    ASSERT_TRUE(main.button(2)->isEnabled()); // "Apartamentos"
    open(main);

    // The cases run in order and do not undo each other. In the second case both the finance
    // companies and the unit types are missing, yet only the unit-type message appears: that check
    // is reported first.
    const struct
    {
        const char *breaks; // what the database lacks
        const char *message;
    } cases[] = {
        {"DELETE FROM PJuridica WHERE tipo = '1'",
         "A Tabela de Pessoas Jurídicas está com Problemas, entre em contato com o suporte !"},
        {"DELETE FROM TpAp", "A Tabela de Tipos de Apartamentos está Vazia, Cadastre !"},
    };
    for (const auto &c : cases) {
        base->exec(q(c.breaks));
        ui::ScriptedResponder boxes;
        // Each refusal must show exactly one critical box, leave no frmAptos child open and
        // release the busy state.
        main.button(2)->trigger();
        ASSERT_EQ(boxes.shown().size(), 1) << c.breaks;
        EXPECT_EQ(boxes.shown()[0].text, q(c.message));
        EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));
        EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
        EXPECT_EQ(main.openChild(q("frmAptos")), nullptr);
        EXPECT_FALSE(ui::isBusy());
    }

    // Restores only the minimum: one unit type and a single "(Nenhum)" finance row. That is enough
    // for the window to open through the menu action.
    base->exec(q("INSERT INTO TpAp (codigo, descri) VALUES ('1', 'Apartamento')"));
    base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '1')"));
    ui::ScriptedResponder boxes;
    // gChave is set before opening so that loading the window can be seen to leave it untouched.
    gChave = q("020202"); // left by another window: loading this one keeps it
    main.action(q("mnuApart"))->trigger();
    auto *aptos = qobject_cast<frmAptos *>(main.openChild(q("frmAptos")));
    ASSERT_NE(aptos, nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(aptos->windowTitle(), q("Cadastro de Apartamentos"));
    EXPECT_EQ(gChave.toString(), q("020202"));
    // Idle: search and leave only; every field but the code locked; first page.
    EXPECT_TRUE(aptos->cmdPesquisar->isEnabled() && aptos->cmdSair->isEnabled());
    for (QPushButton *b : {aptos->cmdGravaR, aptos->cmdcancelar, aptos->cmdApagar,
                           aptos->cmdImprimir, aptos->cmdMoradores})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(aptos->txtCodigo->isEnabled());
    EXPECT_FALSE(aptos->txtnome->isEnabled());
    EXPECT_FALSE(aptos->ssfones->isEnabled());
    EXPECT_EQ(aptos->ssfones->currentIndex(), 0);
    // One type was restored, so the two entries are the blank first entry and that type.
    EXPECT_EQ(aptos->cmbTipoapt->count(), 2); // " " and the one type
}

// Each checked field is left with a bad entry (kept there, whole text selected)
// and then with a good one (left, as stored).
TEST_F(Aptos, CheckedFieldsKeepABadEntryAndLetAGoodOneGo)
{
    // Each row is one bad entry and one good entry on the same field. The page number is the tab
    // the field sits on. An empty message list means the entry is refused silently, with no box.
    window();
    newUnit(q("010101"));
    const QString uf = q("Sigla do Estado Inválido, digite corretamente ou deixe o campo vazio");
    const struct
    {
        QLineEdit *field;
        int page;
        const char *bad;
        QStringList messages;
        const char *good;
        const char *kept;
    } cases[] = {
        {w->mskCeppro, 0, "123456", {}, "12345678", "12345-678"},
        {w->mskCeppro, 0, "00000000", {}, "1234567", "12345-67_"},
        {w->mskCpfpro, 0, "1234567890", {}, "", "___.___.___-__"},
        {w->mskCpfpro, 0, "52998224724", {q("CPF Inválido !")}, "52998224725", "529.982.247-25"},
        {w->mskCnpjpro,
         0,
         "11222333000180",
         {q("CGC Inválido !")},
         "11222333000181",
         "11.222.333/0001-81"},
        {w->txtUfpro, 0, "xx", {uf}, "sp", "SP"},
        {w->mskCepinq, 1, "123456", {}, "", "_____-___"},
        {w->mskCnpjinq, 1, "1122233300018", {}, "11222333000181", "11.222.333/0001-81"},
        {w->txtUfinq, 1, "zz", {uf}, "", ""},
    };
    for (const auto &c : cases) {
        // The field name plus the bad text labels every failure, because the same field appears in
        // more than one row.
        const std::string name = c.field->objectName().toStdString() + " " + c.bad;
        // The field's page is brought forward so the field is visible and can take focus.
        w->ssfones->setCurrentIndex(c.page);
        ui::ScriptedResponder boxes;
        typeAndLeave(c.field, q(c.bad));
        EXPECT_EQ(boxes.texts(), c.messages) << name;
        for (const ui::ShownBox &b : boxes.shown())
            EXPECT_TRUE(b.title == q("Erro") && b.icon == ui::Icon::Critical) << name;
        EXPECT_TRUE(wholeTextSelected(c.field)) << name;

        // The record of boxes is emptied so the good entry is judged on its own boxes only.
        boxes.clear();
        typeAndLeave(c.field, q(c.good));
        EXPECT_TRUE(boxes.shown().isEmpty()) << name;
        // A good entry lets focus go. Masked fields are compared by maskedText, which keeps the
        // prompts that text() would not show the same way.
        EXPECT_FALSE(c.field->hasFocus()) << name;
        const auto *m = qobject_cast<ui::MaskedEdit *>(c.field);
        EXPECT_EQ(m ? m->maskedText() : c.field->text(), q(c.kept)) << name;
    }

    // The billing place is written back as a whole number.
    w->ssfones->setCurrentIndex(3);
    // The billing field is rewritten as an integer: "07" becomes "7" and an emptied field becomes
    // "0".
    typeAndLeave(w->txtTipCob, q("07"));
    EXPECT_EQ(w->txtTipCob->text(), q("7"));
    typeAndLeave(w->txtTipCob, QString());
    EXPECT_EQ(w->txtTipCob->text(), q("0"));
}

TEST_F(Aptos, LeavingTheLastFieldOfAGroupTurnsThePage)
{
    window();
    newUnit(q("010101"));
    ui::ScriptedResponder boxes;
    // Each row is the last field of a group, the page Enter must bring forward and the field that
    // must then hold focus.
    const struct
    {
        QWidget *left;
        int page;
        QWidget *next;
    } cases[] = {
        {w->cmbImobiliaria, 0, w->txtConjugepro},
        {w->txtMailpro, 1, w->txtNomeinq},
        {w->txtMailinq, 2, w->txtDddapto},
        {w->txtFonecoml, 3, w->txtTipbolbco},
    };
    for (const auto &c : cases) {
        // Shown on another page than the one it turns to, so the turn is seen.
        w->ssfones->setCurrentIndex(c.page == 0 ? 3 : c.page - 1);
        c.left->setFocus();
        QTest::keyClick(c.left, Qt::Key_Return);
        settle();
        EXPECT_EQ(w->ssfones->currentIndex(), c.page) << c.left->objectName().toStdString();
        EXPECT_TRUE(c.next->hasFocus()) << c.left->objectName().toStdString();
    }
    // Enter in the observations moves on too, without a new line.
    w->txtObserv->setFocus();
    QTest::keyClicks(w->txtObserv, q("a"));
    QTest::keyClick(w->txtObserv, Qt::Key_Return);
    EXPECT_EQ(w->txtObserv->toPlainText(), q("a"));
    EXPECT_FALSE(w->txtObserv->hasFocus());
    EXPECT_TRUE(boxes.shown().isEmpty());

    // The captions: a phone box leaves the last one blue; a check box paints its own.
    const auto color = [](QWidget *x) { return x->palette().color(x->foregroundRole()); };
    // Caption rule, traced: while the e-mail field has focus, label 37 is blue and stays blue
    // through the two phone fields. Focusing the cabin check box turns label 37 black and the box
    // itself blue. Moving on to the apportionment list turns the box black and label 11 blue.
    const QColor blue(0, 0, 255), black(0, 0, 0);
    w->ssfones->setCurrentIndex(1);
    w->txtMailinq->setFocus();
    EXPECT_EQ(color(w->lblTit[37]), blue);
    QTest::keyClick(w->txtMailinq, Qt::Key_Return);
    settle();
    ASSERT_TRUE(w->txtDddapto->hasFocus());
    EXPECT_EQ(color(w->lblTit[37]), blue);
    w->txtfoneapto->setFocus();
    EXPECT_EQ(color(w->lblTit[37]), blue);
    w->chkCabina->setFocus();
    EXPECT_EQ(color(w->lblTit[37]), black);
    EXPECT_EQ(color(w->chkCabina), blue);
    w->tdbCrateio->setFocus();
    EXPECT_EQ(color(w->chkCabina), black);
    EXPECT_EQ(color(w->lblTit[11]), blue);
}

// Shift+Tab from "Imobiliária:" goes back through every field the Tab lap
// went through, in reverse order, each page brought forward for its fields.
TEST_F(Aptos, ShiftTabLapIsTheTabLapReversed)
{
    window();
    newUnit(q("010101"));
    ui::ScriptedResponder boxes;
    // One lap starts at cmbImobiliaria and presses Tab, with or without Shift, collecting each
    // field that takes focus. It ends on the return to the start, on focus lost, or on a hidden
    // widget; the 200-press cap ends a lap that never closes.
    const auto lap = [this](Qt::KeyboardModifiers modifiers) {
        QList<QWidget *> stops;
        w->cmbImobiliaria->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 200 && stops.size() == i; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            settle();
            QWidget *now = QApplication::focusWidget();
            if (now == w->cmbImobiliaria || !now || !now->isVisible())
                break;
            stops << now;
        }
        return stops;
    };
    // Both laps must close on the start field; a lap cut short by the cap or by a hidden widget
    // fails here.
    const QList<QWidget *> forward = lap(Qt::NoModifier);
    ASSERT_TRUE(QApplication::focusWidget() == w->cmbImobiliaria);
    QList<QWidget *> backward = lap(Qt::ShiftModifier);
    ASSERT_TRUE(QApplication::focusWidget() == w->cmbImobiliaria);
    // Reversed so that a correct backward lap lists the same names in the same order as the
    // forward one.
    std::reverse(backward.begin(), backward.end());
    QStringList forwardNames, backwardNames;
    for (const QWidget *c : forward)
        forwardNames << c->objectName();
    for (const QWidget *c : backward)
        backwardNames << c->objectName();
    EXPECT_EQ(backwardNames.join(u' '), forwardNames.join(u' '));
    // The lap must reach fields on different pages, so the comparison covers page changes and not
    // just one tab.
    EXPECT_TRUE(forward.contains(w->cmbFinanceira) && forward.contains(w->txtNomeinq)
                && forward.contains(w->txtObserv));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Tab comes to "&Gravar" from the observations of the last page: Shift+Tab
// from it goes back there, that page brought forward, whichever page was in
// front.
TEST_F(Aptos, ShiftTabFromTheButtonsGoesBackToTheLastPage)
{
    window();
    newUnit(q("010101"));
    ui::ScriptedResponder boxes;
    // Page 0 is in front while the target field sits on the last page, so the page change is part
    // of what is checked.
    w->ssfones->setCurrentIndex(0);
    w->cmdGravaR->setFocus(Qt::OtherFocusReason);
    settle();
    // Shift+Tab is sent as Key_Backtab with the Shift modifier, the form Qt delivers for that key.
    QTest::keyClick(w->cmdGravaR, Qt::Key_Backtab, Qt::ShiftModifier);
    settle();
    EXPECT_EQ(QApplication::focusWidget(), w->txtObserv);
    EXPECT_EQ(w->ssfones->currentIndex(), 3);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Aptos, UnitTypedSavedFoundAgainAndPrintedOnItsCard)
{
    window();
    newUnit(q("010101"));
    // A new unit moves focus to the name, locks the code and enables the residents button.
    EXPECT_TRUE(w->txtnome->hasFocus());
    EXPECT_FALSE(w->txtCodigo->isEnabled());
    EXPECT_TRUE(w->cmdMoradores->isEnabled());
    w->txtnome->setText(q("José d'Ávila"));
    w->txtCodinterno->setText(q("A-101"));
    w->cmbTipoapt->setCurrentText(q("Cobertura"));
    w->cmbUso->setCurrentText(q("Aluguel"));
    w->cmbSituacao->setCurrentText(q("Ativo"));
    w->chkQuitado->setChecked(true);
    // The finance combo is set by its text's index, since it lists the company names.
    w->cmbFinanceira->setCurrentIndex(w->cmbFinanceira->findText(q("Financeira Real")));
    // These two fields are typed and left, so their checks run and the CPF and state values are
    // stored as checked.
    typeAndLeave(w->mskCpfpro, q("52998224725"));
    typeAndLeave(w->txtUfpro, q("rj"));
    w->txtNomeinq->setText(q("Inês Prado"));
    w->txtObserv->setPlainText(q("Chaves na portaria"));

    {
        ui::ScriptedResponder boxes;
        // A save with every field valid shows no box and returns the window to idle with the code
        // cleared.
        w->cmdGravaR->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    EXPECT_TRUE(w->txtCodigo->text().isEmpty());
    // The finance column holds the company's codauto, not its codigo, so the expected value is
    // read from the table rather than taken as 5.
    const qint64 financeira = base->scalar(q("SELECT codauto FROM PJuridica WHERE nome = "
                                             "'Financeira Real'"))
                                  .toLongLong();
    EXPECT_EQ(column(q("nome")).toString(), q("José d'Ávila"));
    // Stored as codes: "Cobertura" becomes '2', "Aluguel" '2' and "Ativo" 'A'. An untouched CEP is
    // stored with its prompts, the blank real-estate choice as 1, and the receipt number as six
    // zeros.
    EXPECT_EQ(column(q("tapto")).toString(), q("2"));
    EXPECT_EQ(column(q("tuso")).toString(), q("2"));
    EXPECT_EQ(column(q("situ")).toString(), q("A"));
    EXPECT_EQ(column(q("cpfpro")).toString(), q("529.982.247-25"));
    EXPECT_EQ(column(q("ufpro")).toString(), q("RJ"));
    EXPECT_EQ(column(q("ceppro")).toString(), q("_____-___"));
    EXPECT_EQ(column(q("codfin")).toLongLong(), financeira);
    EXPECT_EQ(column(q("codimob")).toLongLong(), 1);
    EXPECT_EQ(column(q("nrecibo")).toString(), q("000000"));

    // Residents, vehicles and extra units belonging to other codes are added, so the search, the
    // residents list and the card can be shown to pick only unit 010101's rows.
    base->exec(q("INSERT INTO Moradores (nome, nascto, vinculo, codap) VALUES "
                 "('Inês Prado', '1970-03-05', '2', '010101'), "
                 "('Caio Prado', NULL, '4', '010101'), ('Rui Alves', NULL, '1', '010102')"));
    base->exec(q("INSERT INTO Veiculos (chapa, apto, ano, cor, marca, modelo) VALUES "
                 "('ABC-1234', '010101', '2019', 'Prata', 'Fiat', 'Uno'), "
                 "('XYZ-9876', '010102', '2020', 'Azul', 'VW', 'Gol')"));
    base->exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('010102', 'Zuleica'), "
                 "('020101', 'Álvaro')"));

    // Found again through the unit search, by its code as a number.
    QString caption, firstName, column0;
    {
        // Runs inside the search dialog: it records the caption and the first name under the
        // initial Nome sort, then switches to the code column and searches.
        ui::ModalScript search({[&](QDialog *d) {
            caption = d->windowTitle() + u'|' + d->findChild<QLabel *>(q("tdbPesqCaption"))->text()
                      + u'|' + d->findChild<QComboBox *>(q("cmbColuna"))->currentText();
            auto *list = d->findChild<ui::SortableList *>(q("tdbPesq"));
            firstName = list->cell(0, 2);
            // The code is typed as the number 10101, without its leading zero, and still finds
            // unit 010101.
            d->findChild<QLineEdit *>(q("txtPesq"))->setText(q("10101"));
            auto *coluna = d->findChild<QComboBox *>(q("cmbColuna"));
            coluna->setCurrentIndex(0);
            // activated is emitted by hand because setCurrentIndex alone does not emit it; the
            // dialog reacts to activated.
            emit coluna->activated(0); // "Código"
            // After switching to Código the first three rows come in code order.
            column0 = list->cell(0, 0) + u',' + list->cell(1, 0) + u',' + list->cell(2, 0);
            d->findChild<QPushButton *>(q("cmdPesquisar"))->click();
            d->findChild<QPushButton *>(q("cmdOk"))->click();
        }});
        w->cmdPesquisar->click();
        settle();
        // The script must have run exactly once: one dialog shown and closed with Ok.
        EXPECT_EQ(search.shownCount(), 1);
    }
    EXPECT_EQ(caption, q("Pesquisa|Pesquisa de Apartamentos|Nome"));
    EXPECT_EQ(firstName, q("Álvaro"));
    EXPECT_EQ(column0, q("010101,010102,020101"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(w->txtCodigo->text(), q("010101"));
    EXPECT_EQ(w->txtnome->text(), q("José d'Ávila"));
    EXPECT_EQ(w->cmbTipoapt->currentText(), q("Cobertura"));
    EXPECT_EQ(w->cmbUso->currentText(), q("Aluguel"));
    EXPECT_EQ(w->cmbFinanceira->currentText(), q("Financeira Real"));
    // The stored real-estate value of 1 shows as a blank choice, as it was saved.
    EXPECT_EQ(w->cmbImobiliaria->currentText(), QString());
    EXPECT_EQ(w->mskCpfpro->maskedText(), q("529.982.247-25"));
    EXPECT_TRUE(w->chkQuitado->isChecked());

    // Its residents, read only, by name.
    QList<QStringList> residents;
    {
        // The residents dialog lists only this unit's two residents, by name. Relation codes '4'
        // and '2' are shown by their descriptions, a NULL birth date is shown blank, and the ISO
        // date is shown day first.
        ui::ModalScript list({[&](QDialog *d) {
            EXPECT_EQ(d->windowTitle(), q("Pesquisa de Moradores"));
            auto *t = d->findChild<ui::SortableList *>(q("tdbMoradores"));
            for (int r = 0; r < t->rowCount(); ++r)
                residents << QStringList{t->cell(r, 0), t->cell(r, 1), t->cell(r, 2)};
            d->findChild<QPushButton *>(q("cmdSair"))->click();
        }});
        w->cmdMoradores->click();
    }
    EXPECT_EQ(residents,
              (QList<QStringList>{{q("Caio Prado"), q("Filho(a)"), QString()},
                                  {q("Inês Prado"), q("Inquilino(a)"), q("05/03/1970")}}));
    // Viewing residents leaves the unit shown; nothing is saved or closed.
    EXPECT_EQ(w->modo(), Cadastro::Registro);

    // The card saves the unit first, then shows owner, residents and vehicles.
    w->txtNumeropro->setText(q("12"));
    {
        ui::ScriptedResponder boxes;
        w->cmdImprimir->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    EXPECT_TRUE(w->txtCodigo->text().isEmpty());
    EXPECT_EQ(column(q("numeropro")).toString(), q("12"));
    // The printed card is reached through frmRelatorio::current; a null means no card was shown.
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Cadastro de Apartamento"));
    const QStringList texts = reportTexts();
    for (const char *expected :
         {"José d'Ávila", "A-101", "529.982.247-25", "Financeira Real", "Inês Prado", "Caio Prado",
          "05/03/1970", "ABC-1234", "Fiat", "Uno", "Sem veículos cadastrados: Não",
          "Chaves na portaria", "Condomínio: 7 - Residencial Solar"})
        EXPECT_TRUE(texts.contains(q(expected))) << expected;
    // The type by its description as the window shows it; use, situation and
    // relation by their codes, which the card's legends tell; nothing of the
    // other units. Empty masked fields and phones print blank.
    EXPECT_TRUE(texts.contains(q("Cobertura")));
    // Use, relation and situation appear by their codes ('2', '4', 'A'), which the card's legends
    // explain.
    EXPECT_TRUE(texts.contains(q("2")) && texts.contains(q("4")) && texts.contains(q("A")));
    // No printed text may carry a mask prompt or an empty phone area "()": such fields print
    // blank.
    for (const QString &t : texts)
        EXPECT_FALSE(t.contains(u'_') || t.contains(q("()"))) << t.toStdString();
    EXPECT_TRUE(texts.contains(q("Apartamento: ")));
    // The other unit's resident, vehicle and name must not reach this card.
    for (const char *absent : {"Rui Alves", "XYZ-9876", "Zuleica"})
        EXPECT_FALSE(texts.contains(q(absent))) << absent;
}

TEST_F(Aptos, CardIsNotPrintedWhenTheSaveIsRefused)
{
    // Situation is NULL and the finance column is 2. The window shows "Ativo" and a blank finance
    // choice; saving then writes 'A' and 1.
    base->exec(q("INSERT INTO Aptos (codigo, nome, tapto, tuso, situ, codimob, codfin) VALUES "
                 "('010101', 'Ana', '1', '1', NULL, 1, 2)"));
    window();
    ui::ScriptedResponder boxes;
    typeAndLeave(w->txtCodigo, q("010101"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(w->cmbSituacao->currentText(), q("Ativo"));  // a Null situation shows "Ativo"
    EXPECT_EQ(w->cmbFinanceira->currentText(), QString()); // "(Nenhum)" shows blank

    // A name of spaces counts as empty, so the save before printing is refused.
    w->txtnome->setText(q("  "));
    QStringList errors;
    {
        // The script gathers each error dialog into errors instead of waiting on the operator.
        ui::ModalScript script({errorList(errors)});
        w->cmdImprimir->click();
    }
    EXPECT_EQ(errors, QStringList{q("1|Erro Fatal|O Campo Nome é Obrigatório !")});
    // A refused save prints nothing, keeps the unit shown and releases the busy state.
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_FALSE(ui::isBusy());

    // No residents and no vehicles: the card says so.
    w->txtnome->setText(q("Ana"));
    // With a valid name the same click saves and prints. The card states that there are no
    // vehicles and still shows the residents section.
    w->cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    const QStringList texts = reportTexts();
    EXPECT_TRUE(texts.contains(q("Sem veículos cadastrados: Sim")));
    EXPECT_TRUE(texts.contains(q("Moradores")));
    EXPECT_EQ(column(q("situ")).toString(), q("A"));
    EXPECT_EQ(column(q("codfin")).toLongLong(), 1);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Aptos, DeletionAsksFirstAndTakesResidentsAndVehicles)
{
    // Unit 010101 has two residents, one vehicle and one receipt; 010102 has a resident of its
    // own.
    base->exec(q("INSERT INTO Aptos (codigo, nome, tapto, tuso, situ) VALUES "
                 "('010101', 'Ana', '1', '1', 'A'), ('010102', 'Bia', '1', '1', 'A')"));
    base->exec(q("INSERT INTO Moradores (nome, vinculo, codap) VALUES ('Ana', '1', '010101'), "
                 "('Rui', '3', '010101'), ('Bia', '1', '010102')"));
    base->exec(q("INSERT INTO Veiculos (chapa, apto) VALUES ('ABC-1234', '010101')"));
    base->exec(q("INSERT INTO Recibos (codigo, codap) VALUES ('000001', '010101')"));
    window();
    typeAndLeave(w->txtCodigo, q("010101"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);

    // Closing is refused while the unit is shown.
    {
        ui::ScriptedResponder boxes;
        // While a unit is shown the window refuses to close and shows the abandon message.
        EXPECT_FALSE(w->close());
        EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::AbandonoAntes});
    }
    // The first delete is answered No, the second Yes. The confirmation box defaults to No and is
    // critical.
    ui::ScriptedResponder boxes({Answer::No, Answer::Yes});
    w->cmdApagar->click();
    // Answering No leaves the unit shown and both units in the table.
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(count(q("Aptos")), 2);
    w->cmdApagar->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[0].text, units::msg::ExcluirApartamento);
    EXPECT_EQ(boxes.shown()[0].defaultButton, Answer::No);
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    // Yes removes the unit with its residents and vehicles, leaving the other unit's resident. The
    // receipt is kept.
    EXPECT_EQ(count(q("Aptos")), 1);
    EXPECT_EQ(count(q("Moradores")), 1);
    EXPECT_EQ(count(q("Veiculos")), 0);
    EXPECT_EQ(count(q("Recibos")), 1);
    // Back in idle, the window closes without asking.
    EXPECT_TRUE(w->close());
}

// A refused value still in its field stops the save made by the shortcut or
// by "&Imprimir" (which saves first): one message, nothing written, the
// field focused on its page.
TEST_F(Aptos, FieldChecksHoldWhenTheUnitIsSaved)
{
    // The stored state code and the CPF and CEP prompt strings are what a refused save must leave
    // in place.
    base->exec(q("INSERT INTO Aptos (codigo, nome, tapto, tuso, situ, ufpro, cpfpro, ceppro) "
                 "VALUES ('010101', 'Ana', '1', '1', 'A', 'SP', '___.___.___-__', '_____-___')"));
    window();
    const QString uf = q("Sigla do Estado Inválido, digite corretamente ou deixe o campo vazio");
    const struct
    {
        QLineEdit *field;
        const char *bad;
        QStringList messages;
        const char *column;
        const char *stored;
    } cases[] = {
        {w->txtUfpro, "xx", {uf}, "ufpro", "SP"},
        {w->mskCpfpro, "52998224724", {q("CPF Inválido !")}, "cpfpro", "___.___.___-__"},
        {w->mskCeppro, "123456", {}, "ceppro", "_____-___"},
        {w->txtUfinq, "zz", {uf}, "ufinq", ""},
    };
    // Each case runs twice: saved through Alt+G, then through print with the last page in front.
    for (bool imprime : {false, true}) {
        for (const auto &c : cases) {
            const std::string name =
                c.field->objectName().toStdString() + (imprime ? " print" : "");
            ui::ScriptedResponder boxes;
            // Each round reloads 010101; Cancelar at the end of the round brings the window back
            // to idle.
            typeAndLeave(w->txtCodigo, q("010101"));
            ASSERT_EQ(w->modo(), Cadastro::Registro) << name;
            // The name is changed so that any write, had the save gone through, would show in the
            // table.
            w->txtnome->setText(q("Ana Maria"));
            // Typed on its page, then the first page shown again.
            w->ssfones->setCurrentIndex(c.field == w->txtUfinq ? 1 : 0);
            c.field->setFocus();
            // The bad text is typed without Enter, so only the save itself can run the field
            // check.
            if (auto *m = qobject_cast<ui::MaskedEdit *>(c.field))
                m->clearToPrompts();
            else
                c.field->clear();
            c.field->setCursorPosition(0);
            QTest::keyClicks(c.field, q(c.bad));
            if (imprime) {
                w->ssfones->setCurrentIndex(3);
                w->cmdImprimir->click();
            } else {
                // altClick must reach the GravaR button through its G accelerator, or the round
                // stops.
                ASSERT_TRUE(qvtest::altClick(w.get(), Qt::Key_G, w->botao(Cadastro::Botao::GravaR)))
                    << name;
            }
            settle();
            // One message, or none for the CEP. The unit stays shown, the field regains focus on
            // its page, and neither the name nor the column changes.
            EXPECT_EQ(boxes.texts(), c.messages) << name;
            EXPECT_EQ(w->modo(), Cadastro::Registro) << name;
            EXPECT_TRUE(c.field->hasFocus()) << name;
            EXPECT_EQ(column(q("nome")).toString(), q("Ana")) << name;
            EXPECT_EQ(column(q(c.column)).toString(), q(c.stored)) << name;
            EXPECT_EQ(frmRelatorio::current(), nullptr) << name;
            w->Cancelar();
        }
    }

    // Alt+C is "&Cancelar" alone: the coefficients button takes no accelerator.
    typeAndLeave(w->txtCodigo, q("010101"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    // The C accelerator must reach Cancelar, taking the window back to idle.
    ASSERT_TRUE(qvtest::altClick(w.get(), Qt::Key_C, w->botao(Cadastro::Botao::Cancelar)));
    settle();
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
}

// Two stations on unit 010101: the second save does not put back the name the
// first one changed; the issue run's own columns are no conflict.
TEST_F(Aptos, TwoStationsEditingTheSameUnit)
{
    base->exec(q("INSERT INTO Aptos (codigo, nome, tapto, tuso, situ, foneap) "
                 "VALUES ('010101', 'Ana', '1', '1', 'A', '1111-1111')"));
    // The window is moved out of w before the second window() call, which would otherwise destroy
    // it.
    window();
    std::unique_ptr<frmAptos> a = std::move(w);
    window();
    std::unique_ptr<frmAptos> b = std::move(w);
    // Each station opens its own window and loads unit 010101 before either one edits.
    const auto mostra = [this](frmAptos &x) {
        open(x);
        typeAndLeave(x.txtCodigo, q("010101"));
        ASSERT_EQ(x.modo(), Cadastro::Registro);
    };
    ui::ScriptedResponder boxes;
    mostra(*a);
    mostra(*b);
    b->txtnome->setText(q("Ana Beatriz"));
    // Station b saves a new name first, which changes the row that station a loaded.
    ASSERT_TRUE(b->Gravar());
    a->txtfoneapto->setText(q("2222-2222"));
    // Station a's save is refused with the other-station message. Its window reloads the row,
    // showing b's name and the stored phone, so a's phone edit is dropped.
    EXPECT_FALSE(a->Gravar());
    EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::AlteradoPorOutraEstacao});
    EXPECT_EQ(column(q("nome")).toString(), q("Ana Beatriz"));
    EXPECT_EQ(column(q("foneap")).toString(), q("1111-1111"));
    EXPECT_EQ(a->modo(), Cadastro::Registro);
    EXPECT_EQ(a->txtnome->text(), q("Ana Beatriz"));
    EXPECT_EQ(a->txtfoneapto->text(), q("1111-1111"));

    // An issue run writes the unit's last issue meanwhile: the save goes
    // through and keeps what the run wrote.
    boxes.clear();
    // Only the issue-run columns change underneath a. The save goes through, writes a's phone and
    // keeps the receipt number the run wrote.
    base->exec(q("UPDATE Aptos SET nemis = '3', demis = '2026-12-01', nrecibo = '000042' "
                 "WHERE codigo = '010101'"));
    a->txtfoneapto->setText(q("2222-2222"));
    EXPECT_TRUE(a->Gravar());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(column(q("nome")).toString(), q("Ana Beatriz"));
    EXPECT_EQ(column(q("foneap")).toString(), q("2222-2222"));
    EXPECT_EQ(column(q("nrecibo")).toString(), q("000042"));
}
