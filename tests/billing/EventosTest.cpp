// The billing events register: its key rule, what a save stores, the right
// it needs, its checks and its printed list.

#include "billing/frmTEventos.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/NumberEdit.h"
#include "units/RegisterWindowFixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QRadioButton>

// Lets gtest print a QStringList that fails a comparison as its items joined by '|', so the
// message shows which box texts or codes differ.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(u'|').toStdString();
}

using qvtest::q;
using ui::Answer;

namespace {
// Opens the events register on a base holding events 001 and 020, with user 4 logged in and
// holding both cfcon and cfalt, so every test starts idle with a two-row list.
class Eventos : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        // The print test lays out Eventos.rpt from the program folder, so the template is copied
        // before the window exists.
        ASSERT_TRUE(folder.copyFromApp(q("Eventos.rpt")));
        gConexaoSistema = folder.systemConnection();
        gUsuario = q("BRUNA");
        gCodUsuario = 4;
        sys = std::make_unique<db::Connection>(gConexaoSistema);
        sys->exec(q("INSERT INTO Usuarios (codigo, nome, cfcon, cfalt) VALUES (4, 'BRUNA', 1, 1)"));
        // Event 020 stores valor 25000 and is read back below as 2,50, so the column holds
        // ten-thousandths of a real; its refer of 1 is why its price field comes up enabled.
        base->exec(q("INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
                     "('001', 'Taxa Condominial', 'H', 0, 0, 0), "
                     "('020', 'Consumo de Gás', 'R', 1, 1, 25000)"));
        // The rows are inserted before carrega so that the list loads both of them before open
        // shows the window.
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    // Enters a code the way the operator does: focus, masked text, then Return to commit it, and
    // processEvents so whatever the Return posted has run before the test looks at boxes or mode.
    void typeCode(const QString &digits)
    {
        w.mskCodigo->setFocus();
        w.mskCodigo->setMaskedText(digits);
        QTest::keyClick(w.mskCodigo, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Reads the stored event straight from the base; empty when no row has the code, which is why
    // callers pass the zero-filled form such as "005".
    std::optional<db::Row> row(const QString &code) const
    {
        return base->first(q("SELECT * FROM Eventos WHERE codigo = ?"), {code});
    }
    // Flips the alter right of user 4 in the system base; tests call it after the window is
    // loaded, so the window must check the right when saving or deleting.
    void rightToAlter(bool on)
    {
        sys->exec(q("UPDATE Usuarios SET cfalt = ? WHERE codigo = 4"), {on});
    }

    // Declared before w, so the window is destroyed before this connection closes.
    std::unique_ptr<db::Connection> sys;
    frmTEventos w;
};
} // namespace

TEST_F(Eventos, CodeIsZeroFilledAndZeroClearsIt)
{
    {
        // No to the "not registered" question: the window stays idle instead of starting a new
        // event.
        ui::ScriptedResponder boxes({Answer::No});
        typeCode(q("7"));
        EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::NaoCadastrado});
        EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    }
    {
        ui::ScriptedResponder boxes;
        typeCode(q("000"));
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_TRUE(w.mskCodigo->isEmpty());
    }
    {
        ui::ScriptedResponder boxes;
        // Two digits are padded to "020", which finds the seeded event and loads its reference
        // price.
        typeCode(q("20"));
        EXPECT_EQ(w.mskCodigo->maskedText(), q("020"));
        EXPECT_EQ(w.modo(), Cadastro::Registro);
        EXPECT_EQ(w.txtnome->text(), q("Consumo de Gás"));
        EXPECT_TRUE(w.optR->isChecked());
        EXPECT_TRUE(w.tdbValor->isEnabled());
        EXPECT_EQ(w.tdbValor->money(), *Money::parse(q("2,50")));
    }
}

// While "Incluir Novo ?" is up the code reads as it will be stored, "007",
// not as typed; No empties it, Yes keeps it for the new event.
TEST_F(Eventos, TheQuestionForANewCodeShowsItZeroFilled)
{
    // Both answers run on the same window; the Yes pass cancels its new event so the window ends
    // idle.
    for (const Answer resposta : {Answer::No, Answer::Yes}) {
        SCOPED_TRACE(resposta == Answer::Yes ? "Yes" : "No");
        ui::ScriptedResponder boxes({resposta});
        QString durante;
        // Captures the code while the box is still up, which is when the zero-fill must already
        // show.
        boxes.whileShown([&](const ui::ShownBox &) { durante = w.mskCodigo->maskedText(); });
        w.mskCodigo->setFocus();
        w.mskCodigo->clearToPrompts();
        w.mskCodigo->setCursorPosition(0);
        QTest::keyClick(w.mskCodigo, Qt::Key_7);
        QTest::keyClick(w.mskCodigo, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::NaoCadastrado});
        EXPECT_EQ(durante, q("007"));
        if (resposta == Answer::Yes) {
            EXPECT_EQ(w.modo(), Cadastro::Novo);
            EXPECT_EQ(w.mskCodigo->maskedText(), q("007"));
            w.cmdcancelar->click();
        } else {
            EXPECT_EQ(w.modo(), Cadastro::Ocioso);
            EXPECT_TRUE(w.mskCodigo->isEmpty());
        }
    }
}

TEST_F(Eventos, NewEventStoresTypeDAndNoPriceWithoutReference)
{
    // Yes accepts the "Incluir Novo ?" question raised by the unknown code 5.
    ui::ScriptedResponder boxes({Answer::Yes});
    typeCode(q("5"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_FALSE(w.tdbValor->isEnabled());
    w.txtnome->setText(q("Multa d'água"));
    w.chkrefer->setChecked(true);
    EXPECT_TRUE(w.tdbValor->isEnabled());
    // A price is typed while the reference box is on and the box is then turned off, so the save
    // must drop it: valor is expected back as an empty Money.
    w.tdbValor->setMoney(Money::fromReais(12));
    w.chkrefer->setChecked(false);
    w.chkIr->setChecked(true);
    // No type option is picked, and the stored type is expected to be D.
    w.cmdGravaR->click();
    const auto r = row(q("005"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(q("nome")), q("Multa d'água"));
    EXPECT_EQ(r->text(q("tipo")), q("D"));
    EXPECT_TRUE(r->yesNo(q("ir")));
    EXPECT_FALSE(r->yesNo(q("refer")));
    EXPECT_EQ(r->money(q("valor")), Money());
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    // The new row lands between 001 and 020, so the list stays in code order after the save.
    EXPECT_EQ(column(w.tdbEventos, 0), (QStringList{q("001"), q("005"), q("020")}));
}

TEST_F(Eventos, AlterationKeepsThePriceOfAReferenceEvent)
{
    ui::ScriptedResponder boxes;
    typeCode(q("020"));
    w.optT->setChecked(true);
    w.tdbValor->setMoney(*Money::parse(q("3,75")));
    w.cmdGravaR->click();
    const auto r = row(q("020"));
    EXPECT_EQ(r->text(q("tipo")), q("T"));
    EXPECT_EQ(r->money(q("valor")), *Money::parse(q("3,75")));
    // Row 1 of the list is 020, since 001 sorts first; column 2 shows the type and column 5 the
    // price.
    EXPECT_EQ(w.tdbEventos->cell(1, 2), q("T"));
    EXPECT_EQ(w.tdbEventos->cell(1, 5), q("3,75"));
}

// A save puts its row into the list without touching the columns: each keeps
// its width and the last one still reaches the list's right edge.
TEST_F(Eventos, ListKeepsItsColumnsAfterASave)
{
    // Yes is kept for the later typeCode("7"), which asks whether to include a new event.
    ui::ScriptedResponder boxes({Answer::Yes});
    QApplication::processEvents();
    const QHeaderView *h = w.tdbEventos->header();
    const auto larguras = [h] {
        QList<int> l;
        for (int c = 0; c < h->count(); ++c)
            l << h->sectionSize(c);
        return l;
    };
    const auto fillsTheList = [h] {
        const int last = h->count() - 1;
        return h->sectionPosition(last) + h->sectionSize(last) == h->viewport()->width();
    };
    ASSERT_TRUE(fillsTheList());
    const QList<int> antes = larguras();

    typeCode(q("020"));
    w.optT->setChecked(true);
    w.cmdGravaR->click();
    QApplication::processEvents();
    EXPECT_EQ(w.tdbEventos->cell(1, 2), q("T"));
    EXPECT_EQ(larguras(), antes);
    EXPECT_TRUE(fillsTheList());

    typeCode(q("7"));
    w.txtnome->setText(q("Multa"));
    w.cmdGravaR->click();
    QApplication::processEvents();
    EXPECT_EQ(w.tdbEventos->rowCount(), 3);
    EXPECT_EQ(larguras(), antes);
    EXPECT_TRUE(fillsTheList());
}

// Ticking "Referência:" by the keyboard leaves the focus on the box: Enter
// then moves on to the value, and what is typed there is what is stored.
TEST_F(Eventos, TickingReferenceLeavesTheFocusOnTheBox)
{
    ui::ScriptedResponder boxes;
    typeCode(q("001"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    w.chkrefer->setFocus();
    QTest::keyClick(w.chkrefer, Qt::Key_Space);
    QApplication::processEvents();
    EXPECT_TRUE(w.chkrefer->isChecked());
    EXPECT_TRUE(w.tdbValor->isEnabled());
    EXPECT_TRUE(w.chkrefer->hasFocus());
    // Return on the ticked box must move the focus to the price; the ASSERT makes that a
    // precondition for typing there.
    QTest::keyClick(w.chkrefer, Qt::Key_Return);
    ASSERT_TRUE(w.tdbValor->hasFocus());
    w.tdbValor->selectAll();
    QTest::keyClicks(w.tdbValor, q("4,2"));
    QTest::keyClick(w.tdbValor, Qt::Key_Return);
    w.cmdGravaR->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    const auto r = row(q("001"));
    EXPECT_TRUE(r->yesNo(q("refer")));
    EXPECT_EQ(r->money(q("valor")), *Money::parse(q("4,20")));
}

// The reference price holds -99.999,99 to 99.999,99: beyond, the field is
// refused by name with its range and nothing is saved; the ends are stored.
TEST_F(Eventos, ReferencePriceBeyondItsRangeIsRefused)
{
    // Each case reloads event 020, whose price starts at 2,50; a refused entry leaves that stored
    // value in place, which is why stored reads "2,50" for those cases.
    const struct
    {
        const char *typed;
        bool refused;
        const char *stored;
    } cases[] = {
        {"123456", true, "2,50"},
        {"100000", true, "2,50"},
        {"99999,99", false, "99.999,99"},
        {"-99999,99", false, "-99.999,99"},
        // The field shows at most ten characters ("-99.999,99"): after a minus
        // it takes no sixth whole digit.
        {"-100000", false, "-10.000,00"},
    };
    for (const auto &k : cases) {
        ui::ScriptedResponder boxes;
        typeCode(q("020"));
        ASSERT_EQ(w.modo(), Cadastro::Registro) << k.typed;
        w.tdbValor->setFocus();
        w.tdbValor->selectAll();
        QTest::keyClicks(w.tdbValor, q(k.typed));
        // Return is the first attempt to leave the field: a refused amount raises exactly one box
        // here.
        QTest::keyClick(w.tdbValor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.shown().size(), k.refused ? 1 : 0) << k.typed;
        if (k.refused) {
            // Named as the window shows it, by the check box beside it.
            EXPECT_TRUE(boxes.texts().value(0).startsWith(q("O campo \"Referência\" não aceita ")))
                << k.typed;
            EXPECT_TRUE(
                boxes.texts().value(0).endsWith(q("informe um valor de -99.999,99 a 99.999,99 !")))
                << k.typed;
            EXPECT_TRUE(w.tdbValor->hasFocus()) << k.typed;
        }
        w.cmdGravaR->click(); // a save takes no refused amount either
        EXPECT_EQ(row(q("020"))->money(q("valor")), *Money::parse(q(k.stored))) << k.typed;
        if (k.refused) {
            // Two boxes: the refusal at Return and a second one at the save, which stays in
            // Registro; cancel then drops the unsaved edit before the next case.
            EXPECT_EQ(boxes.shown().size(), 2) << k.typed;
            EXPECT_EQ(w.modo(), Cadastro::Registro) << k.typed;
            w.cmdcancelar->click();
        }
        QApplication::processEvents();
    }
}

TEST_F(Eventos, WithoutTheRightNothingIsSavedOrDeleted)
{
    // With cfalt off, the save of a changed name is refused with a warning titled "Atenção...",
    // the window goes idle and the base keeps the old name.
    rightToAlter(false);
    {
        ui::ScriptedResponder boxes;
        typeCode(q("020"));
        w.txtnome->setText(q("Outro nome"));
        w.cmdGravaR->click();
        EXPECT_EQ(boxes.texts(), QStringList{billing::msg::SemDireitoEventos});
        EXPECT_EQ(boxes.shown().at(0).title, q("Atenção..."));
        EXPECT_EQ(w.modo(), Cadastro::Ocioso);
        EXPECT_EQ(row(q("020"))->text(q("nome")), q("Consumo de Gás"));
    }
    {
        // Only the refusal box appears; no confirmation question is asked and row 020 stays.
        ui::ScriptedResponder boxes({Answer::Yes});
        typeCode(q("020"));
        w.cmdApagar->click();
        EXPECT_EQ(boxes.texts(), QStringList{billing::msg::SemDireitoExcluirEventos});
        EXPECT_TRUE(row(q("020")));
    }
    rightToAlter(true);
    {
        ui::ScriptedResponder boxes({Answer::Yes});
        // 020 is still loaded from the block above, so the delete runs without typing the code
        // again; now the confirmation question appears and Yes removes the row from base and list.
        w.cmdApagar->click();
        EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::Excluir});
        EXPECT_FALSE(row(q("020")));
        EXPECT_EQ(column(w.tdbEventos, 0), QStringList{q("001")});
    }
}

TEST_F(Eventos, ChecksAtSave)
{
    // errorList collects each error row of the modal list as "number|kind|text"; both errors come
    // in one list, the duplicate code and then the empty name.
    ui::ModalScript modal;
    QStringList rows;
    modal.push(errorList(rows));
    ui::ScriptedResponder boxes({Answer::Yes});
    typeCode(q("030"));
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    // Another station registers the code meanwhile; the name is left empty.
    base->exec(q("INSERT INTO Eventos (codigo, nome, tipo) VALUES ('030', 'Outro', 'H')"));
    w.cmdGravaR->click();
    EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|Código Já Cadastrado, Troque o Número !"),
                                 q("2|Erro Fatal|O campo nome é obrigatório !")}));
    // The window stays in Novo and the other station's row is untouched.
    EXPECT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(row(q("030"))->text(q("nome")), q("Outro"));
}

TEST_F(Eventos, PrintsTheTableInCodeOrder)
{
    w.cmdImprimir->click();
    const QStringList texts = reportTexts();
    EXPECT_TRUE(texts.contains(q("Tabela de Eventos")));
    EXPECT_LT(texts.indexOf(q("001")), texts.indexOf(q("020")));
    EXPECT_TRUE(texts.contains(q("Consumo de Gás")));
    // An empty table prints nothing.
    frmRelatorio::current()->close();
    // The report window is closed and its deferred deletion flushed, so the second print cannot be
    // read from the first report window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    base->exec(q("DELETE FROM Eventos"));
    w.cmdImprimir->click();
    EXPECT_TRUE(reportTexts().isEmpty());
}
