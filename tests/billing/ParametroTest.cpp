/*
 * Exercises the receipt-issue settings window against a per-test condominium database and system
 * database. The fixture points the global connections and operator at fresh databases, then seeds
 * units, events and a settings row. Each test drives the window's fields and buttons. It checks
 * the stored rows, the focus and which boxes or dialogs appeared. Message boxes are answered by a
 * ScriptedResponder and modal dialogs by ModalScript steps. Refusals are proved harmless by
 * comparing a snapshot of every table the window can write, taken before and after.
 */
#include "billing/EmissaoAutomatica.h"
#include "billing/Navegacao.h"
#include "billing/frmParametro.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using ui::Answer;

// Failing expectations show texts instead of bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Literals are UTF-8, so accented texts such as "Água" or "Parâmetros" compare equal to what the
// window shows.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

Money m(const char *text)
{
    // Turns an amount written as on screen, e.g. "1.234.567,89", into Money so a test can compare
    // its stored units.
    return *Money::parse(q(text));
}

// Condominium 1 with two active units and an inactive one, the events of the
// fee and of one fixed event, and an operator whose rights each test sets.
struct Parametro : ::testing::Test
{
    // Holds the program path and the two databases; each test gets its own.
    qvtest::ProgramFolder folder;
    // c reaches the condominium database and sys the system one; both are used to seed and inspect
    // rows apart from the window.
    std::unique_ptr<db::Connection> c, sys;
    // Built with the fixture, so any modal dialog a test opens must have a scripted step;
    // shownCount() tells how many appeared.
    std::unique_ptr<ui::ModalScript> modal = std::make_unique<ui::ModalScript>();

    void SetUp() override
    {
        // Globals are reset and then pointed at this test's folder and databases before any window
        // is built.
        Reinicia_Variaveis();
        gErros.limpa();
        gPath = folder.path();
        gConexao = folder.makeCondominium(1);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 1;
        // Operator 4 matches the Usuarios row inserted below, which rights() later edits.
        gCodUsuario = 4;
        gUsuario = q("BRUNA");
        sys = std::make_unique<db::Connection>(gConexaoSistema);
        // The operator starts with all three rights; cases withdraw cfadi or cfalt through
        // rights().
        sys->exec(q("INSERT INTO Usuarios (codigo, nome, cfcon, cfadi, cfalt) "
                    "VALUES (4, 'BRUNA', 1, 1, 1)"));
        c = std::make_unique<db::Connection>(gConexao);
        // Units 010101 and 010102 are active, with due days 10 and 31; 020201 is inactive. The
        // last receipt is 000120, so an automatic run numbers from 000121. Honor amounts are in
        // stored units, e.g. 3500000.
        c->execRaw(q("INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
                     "('001', 'Taxa Condominial', 'H', 0, 0, 0), "
                     "('010', 'Consumo de Água', 'R', 0, 0, 0);"
                     "INSERT INTO Aptos (codigo, nome, situ, honor, diavcto, tipcob, nemis, "
                     "demis, nrecibo) VALUES "
                     "('010101', 'Carla', 'A', 3500000, '10', '2', '0', '2003-01-01', '000000'), "
                     "('010102', 'Alberto', 'A', 2500000, '31', '1', '0', '2003-01-01', "
                     "'000000'), "
                     "('020201', 'Dora', 'I', 4000000, '5', '1', '0', '2003-01-01', '000000');"
                     "UPDATE Parametros SET fnreci = '000120', fEvTc = '1', fCpTc = 'Fev/2024', "
                     "fhonor = 1, fmsg = 'Pague em dia';"));
    }

    void TearDown() override
    {
        // Cleared so a test that stops mid-run does not leave the next one busy.
        ui::setBusy(false);
        gErros.limpa();
    }

    void rights(bool cfadi, bool cfalt)
    {
        // The two booleans bind to the placeholders in order: cfadi, then cfalt.
        sys->exec(q("UPDATE Usuarios SET cfadi = ?, cfalt = ? WHERE codigo = 4"), {cfadi, cfalt});
    }

    static void open(frmParametro &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        // The window must be active for key and focus events to reach it. A fatal assertion here
        // returns only from this helper.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // The fields of an automatic run of February 2024 over all units.
    static void automatica(frmParametro &w)
    {
        w.mskNemissao->setMaskedText(q("1"));
        w.tdbEmissao->setDate(QDate(2024, 2, 1));
        w.tdbVencto->setDate(QDate(2024, 2, 1));
        w.cmbOrdem->setCurrentIndex(1);
        w.cmbTsel->setCurrentIndex(0);
        w.chkEAuto->setChecked(true);
        w.chkRetif->setChecked(false);
    }

    // Everything the window may write: the settings row, the receipts and the
    // units' last-issue columns.
    QString state() const
    {
        // Joins every column of every row with '|'. Any write to these tables changes the string,
        // so equal snapshots mean nothing was written.
        QString s;
        for (const QString &sql : {q("SELECT * FROM Parametros"), q("SELECT * FROM Recibos"),
                                   q("SELECT nemis, demis, nrecibo FROM Aptos ORDER BY codigo")})
            for (const db::Row &r : c->query(sql))
                for (int i = 0; i < r.size(); ++i)
                    s += r.value(i).toString() + u'|';
        return s;
    }

    QVariant parametro(const char *column) const
    {
        // The column name is pasted into the statement; tests pass only literal names.
        return c->scalar(q("SELECT ") + q(column) + q(" FROM Parametros WHERE codigo = 1"));
    }
};

} // namespace

TEST_F(Parametro, ShowsTheRowAndSavesItBack)
{
    // Out-of-form values: '0' should show as 000000, '5' as 005, and 'X' as the Seletiva order,
    // which is saved back as 'S'.
    c->exec(q("UPDATE Parametros SET fnreci = '0', fEvTc = '5', fordem = 'X', fsempr = '2', "
              "fdemis = '2024-03-05', fmvcto = '04/2024', fevnt1 = '010', fvlev1 = ?, "
              "fcpev1 = 'Água', ftitu1 = 'Via do Condômino'"),
            {QVariant::fromValue(m("1.234.567,89"))});
    frmParametro w;
    // Asserted so that a window that fails to load stops the test before the field checks.
    ASSERT_TRUE(w.carregado());
    EXPECT_EQ(w.windowTitle(), q("Parâmetros para emissão de recibos"));
    EXPECT_EQ(w.mskNrRecibo->maskedText(), q("000000"));
    EXPECT_EQ(w.mskEvTc->maskedText(), q("005"));
    EXPECT_TRUE(w.mskEvCb->isEmpty());
    EXPECT_EQ(w.cmbOrdem->currentText(), q("Seletiva"));
    EXPECT_EQ(w.cmbTsel->currentText(), q("2"));
    EXPECT_EQ(w.tdbEmissao->maskedText(), q("05/03/2024"));
    EXPECT_EQ(w.tdbVencto->maskedText(), q("04/2024"));
    EXPECT_EQ(w.tdbVefx[0]->text(), q("1.234.567,89"));
    EXPECT_TRUE(w.chkHonora->isChecked());
    EXPECT_FALSE(w.txtNvias->isEnabled());

    // An emptied due month is saved as Null; a 17-character title whole; the
    // third title never; amounts exactly.
    w.tdbVencto->setDate(QDate());
    w.txtTit[1]->setText(q("Via do Banco 1234"));
    w.txtTit[2]->setText(q("Terceira"));
    w.tdbRefer[2]->setText(q("999.999.999,99"));
    w.cmdGravar->click();
    // A valid save opens no dialog and puts the focus back on the issue number.
    EXPECT_EQ(modal->shownCount(), 0);
    EXPECT_EQ(w.focusWidget(), w.mskNemissao);
    EXPECT_TRUE(parametro("fmvcto").isNull());
    // The issue date was left alone, so the stored one is written back unchanged.
    EXPECT_EQ(parametro("fdemis").toString(), q("2024-03-05"));
    EXPECT_EQ(parametro("fnreci").toString(), q("000000"));
    EXPECT_EQ(parametro("fordem").toString(), q("S"));
    EXPECT_EQ(parametro("fsempr").toString(), q("2"));
    EXPECT_EQ(parametro("fEvTc").toString(), q("005"));
    // An empty event code is stored as an empty string, unlike the emptied due month, which
    // becomes Null.
    EXPECT_EQ(parametro("fEvCb").toString(), q(""));
    EXPECT_EQ(parametro("fevnt1").toString(), q("010"));
    EXPECT_EQ(parametro("fevnt2").toString(), q(""));
    EXPECT_EQ(parametro("fvlev1").toLongLong(), m("1.234.567,89").units());
    EXPECT_EQ(parametro("fvref3").toLongLong(), m("999.999.999,99").units());
    EXPECT_EQ(parametro("ftitu1").toString(), q("Via do Condômino"));
    EXPECT_EQ(parametro("ftitu2").toString(), q("Via do Banco 1234"));
    EXPECT_EQ(parametro("fcpev1").toString(), q("Água"));
    // The message seeded in SetUp survives a save that did not touch it.
    EXPECT_EQ(parametro("fmsg").toString(), q("Pague em dia"));
}

TEST_F(Parametro, RefusalsWriteNothing)
{
    // One refused request: how to prepare the window, which button, the single box expected (or
    // none) and where the focus must end.
    struct Case
    {
        const char *name;
        std::function<void(Parametro &, frmParametro &)> prepare;
        bool start;   // "Iniciar Emissão", otherwise "Gravar Parâmetros"
        QString text; // empty: refused without a message
        const char *title;
        ui::Icon icon;
        // Null means the focus is not checked for that case.
        std::function<QWidget *(frmParametro &)> focus;
    };
    // Issuing and saving without cfadi give the same text.
    const QString noRight = billing::msg::SemDireitoEmitir;
    const Case cases[] = {
        {"automatic and selective",
         [](Parametro &, frmParametro &w) {
             automatica(w);
             w.cmbOrdem->setCurrentIndex(2);
         },
         false, billing::msg::OpcaoInvalida, "Atenção...", ui::Icon::None,
         [](frmParametro &w) { return w.chkEAuto; }},
        {"automatic rectification",
         [](Parametro &, frmParametro &w) {
             automatica(w);
             w.chkRetif->setChecked(true);
         },
         true, billing::msg::OpcaoInvalida, "Atenção...", ui::Icon::None,
         [](frmParametro &w) { return w.chkEAuto; }},
        {"no issue date",
         [](Parametro &, frmParametro &w) {
             automatica(w);
             w.tdbEmissao->setDate(QDate());
         },
         true, billing::msg::DataEmissaoInvalida, "Atenção...", ui::Icon::Exclamation,
         [](frmParametro &w) { return w.tdbEmissao; }},
        {"no due month",
         [](Parametro &, frmParametro &w) {
             automatica(w);
             w.tdbVencto->setDate(QDate());
         },
         true, billing::msg::MesVencimentoInvalido, "Atenção...", ui::Icon::Exclamation,
         [](frmParametro &w) { return w.tdbVencto; }},
        {"numbers used up",
         [](Parametro &, frmParametro &w) {
             automatica(w);
             // With 999999 as the last receipt there is no next number to issue.
             w.mskNrRecibo->setMaskedText(q("999999"));
         },
         true, billing::msg::NumeracaoEsgotada, "Atenção...", ui::Icon::Exclamation,
         [](frmParametro &w) { return w.mskNrRecibo; }},
        {"issue without cfadi",
         [](Parametro &t, frmParametro &w) {
             automatica(w);
             t.rights(false, true);
         },
         true, noRight, "Atenção...", ui::Icon::Critical, nullptr},
        {"save without cfadi", [](Parametro &t, frmParametro &) { t.rights(false, true); }, false,
         noRight, "Atenção...", ui::Icon::Critical, nullptr},
        {"rectification without cfalt",
         [](Parametro &t, frmParametro &w) {
             w.chkRetif->setChecked(true);
             t.rights(true, false);
         },
         true, billing::msg::SemDireitoRetificar, "Atenção...", ui::Icon::Critical, nullptr},
        {"unregistered fixed event",
         [](Parametro &, frmParametro &w) { w.mskEvnt[1]->setMaskedText(q("099")); }, false,
         billing::msg::EventoNaoCadastrado, "Erro", ui::Icon::Critical,
         [](frmParametro &w) { return w.mskEvnt[1]; }},
        {"issue number 0",
         [](Parametro &, frmParametro &w) {
             automatica(w);
             // Issue number 0 is refused silently, with the focus sent back to the field.
             w.mskNemissao->setMaskedText(q("0"));
         },
         true, QString(), "", ui::Icon::None, [](frmParametro &w) { return w.mskNemissao; }},
    };
    // Every case must write nothing, so one snapshot taken before the loop serves all of them.
    const QString before = state();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        frmParametro w;
        open(w);
        // The focus starts on cmdSair, so a focus expectation passes only if the refusal moved it.
        w.cmdSair->setFocus();
        k.prepare(*this, w);
        // A new message would change the settings row if anything were saved, so state() catches a
        // save that slipped through.
        w.txtMsg->setText(q("Mensagem nova"));
        ui::ScriptedResponder r;
        (k.start ? w.cmdInicia : w.cmdGravar)->click();
        // Lets queued work from the click run before the checks.
        QApplication::processEvents();
        if (k.text.isEmpty()) {
            EXPECT_TRUE(r.shown().isEmpty());
        } else {
            // A wrong count aborts the whole test, not only this case.
            ASSERT_EQ(r.shown().size(), 1);
            EXPECT_EQ(r.shown()[0].text, k.text);
            EXPECT_EQ(r.shown()[0].title, q(k.title));
            EXPECT_EQ(r.shown()[0].icon, k.icon);
        }
        if (k.focus) {
            EXPECT_EQ(w.focusWidget(), k.focus(w));
        }
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(ui::isBusy());
        // Restores both rights because some prepare steps withdraw them and the later cases expect
        // full rights.
        rights(true, true);
    }
    // No case may reach a modal dialog; refusals use plain boxes only.
    EXPECT_EQ(modal->shownCount(), 0);
}

TEST_F(Parametro, ManualRunSavesClosesAndHandsOverToTheIssueWindow)
{
    int handedOver = 0;
    // Saves the hook so it can be put back for the other tests.
    const auto before = billing::abreEmissaoManual;
    billing::abreEmissaoManual = [&handedOver] { ++handedOver; };
    {
        frmParametro w;
        open(w);
        automatica(w);
        // Unchecking the automatic option makes this a manual run.
        w.chkEAuto->setChecked(false);
        ui::ScriptedResponder r;
        w.cmdInicia->click();
        EXPECT_TRUE(r.shown().isEmpty());
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(handedOver, 0); // only once this window's handler is over
        QApplication::processEvents();
        // The hand-over is queued, so it runs only once events are processed.
        EXPECT_EQ(handedOver, 1);
        EXPECT_EQ(c->scalar(q("SELECT fdemis FROM Parametros")).toString(), q("2024-02-01"));
        // A manual run saves the settings but writes no receipts itself.
        EXPECT_EQ(c->scalar(q("SELECT count(*) FROM Recibos")).toInt(), 0);
    }
    billing::abreEmissaoManual = before;
}

TEST_F(Parametro, WarnsOfALastNumberBelowTheStoredReceipts)
{
    // The highest stored receipt is 000130. 000099 is lower, so only 000130 can appear in the
    // warning.
    c->execRaw(
        q("INSERT INTO Recibos (codigo, codap, situacao) VALUES ('000130', '010101', 'A');"
          "INSERT INTO Recibos (codigo, codap, situacao) VALUES ('000099', '010102', 'A');"));
    frmParametro w;
    open(w);
    QStringList rows;
    // Builds a dialog step that records each row of tdbErros as "column0|column1|column2" and then
    // clicks the named button.
    const auto answer = [&rows](const char *button) {
        return [&rows, button](QDialog *d) {
            auto *t = d->findChild<QTableWidget *>(q("tdbErros"));
            for (int r = 0; r < t->rowCount(); ++r)
                rows << t->item(r, 0)->text() + u'|' + t->item(r, 1)->text() + u'|'
                            + t->item(r, 2)->text();
            d->findChild<QPushButton *>(q(button))->click();
        };
    };

    // Declined: nothing written, and an automatic start stops on the number.
    automatica(w);
    w.mskNrRecibo->setMaskedText(q("000129"));
    // Queued for the next modal dialog, the warning raised by the click below.
    modal->push(answer("cmdNao"));
    ui::ScriptedResponder r;
    w.cmdInicia->click();
    EXPECT_EQ(rows, QStringList{q("1|Alerta de Erro|O número do maior recibo cadastrado é 000130 "
                                  "e você informou como recibo anterior o nr. 000129")});
    EXPECT_TRUE(r.shown().isEmpty());
    EXPECT_EQ(w.focusWidget(), w.mskNrRecibo);
    // Declining keeps the seeded 000120.
    EXPECT_EQ(parametro("fnreci").toString(), q("000120"));
    EXPECT_EQ(c->scalar(q("SELECT count(*) FROM Recibos")).toInt(), 2);
    EXPECT_FALSE(ui::isBusy());

    // Accepted: written. The highest number itself gives no warning.
    modal->push(answer("cmdSim"));
    // Saving 000129 again raises the warning once more; Sim writes it.
    w.cmdGravar->click();
    EXPECT_EQ(parametro("fnreci").toString(), q("000129"));
    w.mskNrRecibo->setMaskedText(q("000130"));
    w.cmdGravar->click();
    // Only two warnings appeared: 000130 equals the highest stored receipt and passes without one.
    EXPECT_EQ(modal->shownCount(), 2);
    EXPECT_EQ(parametro("fnreci").toString(), q("000130"));
}

// While the warning is up, another station issues a receipt past the one
// warned of: Sim writes nothing over it, and the stored settings are shown.
TEST_F(Parametro, ASaveAfterTheWarningActsOnTheSettingsAsTheyStandThen)
{
    c->execRaw(
        q("INSERT INTO Recibos (codigo, codap, situacao) VALUES ('000130', '010101', 'A');"));
    frmParametro w;
    open(w);
    w.mskNrRecibo->setMaskedText(q("000125"));
    db::Connection outra(gConexao);
    // Inside the dialog, a second connection stores receipt 000131 and moves fnreci to it before
    // Sim is clicked.
    modal->push([&outra](QDialog *d) {
        outra.execRaw(
            q("INSERT INTO Recibos (codigo, codap, situacao) VALUES ('000131', '010102', 'A');"
              "UPDATE Parametros SET fnreci = '000131';"));
        d->findChild<QPushButton *>(q("cmdSim"))->click();
    });
    ui::ScriptedResponder r;
    w.cmdGravar->click();
    // The window reports that the settings changed elsewhere instead of writing 000125.
    EXPECT_EQ(r.texts(), QStringList{billing::msg::ParametrosAlteradosEmOutra});
    EXPECT_EQ(parametro("fnreci").toString(), q("000131"));
    // The field is reloaded with the stored value.
    EXPECT_EQ(w.mskNrRecibo->maskedText(), q("000131"));
    // What is now shown saves.
    w.mskNrRecibo->setMaskedText(q("000140"));
    w.cmdGravar->click();
    // 000140 is above every stored receipt, so neither a box nor a warning appears.
    EXPECT_EQ(r.texts().size(), 1);
    EXPECT_EQ(parametro("fnreci").toString(), q("000140"));
    EXPECT_EQ(modal->shownCount(), 1);
}

TEST_F(Parametro, AutomaticRunFromTheWindow)
{
    frmParametro w;
    open(w);
    automatica(w);
    // Answers Yes to the confirmation. Only the two active units are counted.
    ui::ScriptedResponder r({Answer::Yes});
    w.cmdInicia->click();
    EXPECT_EQ(r.texts(), QStringList{q("Foram selecionados 2 recibos para esta condição, inicia a "
                                       "emissão ?")});
    EXPECT_EQ(r.unexpected(), 0);

    // Receipts take the numbers after 000120. The due date is the issue month at the unit's due
    // day; day 31 in February 2024 becomes 2024-02-29. Item 0 is fee event 001 with caption
    // Fev/2024, and both totals equal the unit's honor amount. item1 is empty, hence the trailing
    // space.
    const db::Rows rows = c->query(
        q("SELECT codigo, codap, nemis, demis, dvencto, item0, comp0, vtoth, vtotal, item1 "
          "FROM Recibos ORDER BY codigo"));
    QStringList got;
    for (const db::Row &x : rows) {
        QStringList cells;
        for (int i = 0; i < x.size(); ++i)
            cells << x.value(i).toString();
        got << cells.join(u' ');
    }
    EXPECT_EQ(got, (QStringList{q("000121 010101 1 2024-02-01 2024-02-10 001 Fev/2024 3500000 "
                                  "3500000 "),
                                q("000122 010102 1 2024-02-01 2024-02-29 001 Fev/2024 2500000 "
                                  "2500000 ")}));
    // The last receipt number advances to the last one issued, both stored and shown.
    EXPECT_EQ(parametro("fnreci").toString(), q("000122"));
    EXPECT_EQ(parametro("fautom").toInt(), 1);
    EXPECT_EQ(w.mskNrRecibo->maskedText(), q("000122"));
    EXPECT_TRUE(w.isVisible()); // stays open for another run
    EXPECT_FALSE(ui::isBusy());

    // The same issue again: every unit already reached.
    r.clear();
    // Both units already carry issue 1 of this date, so nothing is selected.
    w.cmdInicia->click();
    EXPECT_EQ(r.texts(), QStringList{billing::msg::NadaParaEmitir});
    EXPECT_EQ(w.mskNrRecibo->maskedText(), q("000122"));
}

TEST_F(Parametro, EnterWalksTheTabOrderAndHighlightsTheCaptions)
{
    frmParametro w;
    open(w);
    w.mskNemissao->setFocus();
    QApplication::processEvents();
    // The highlighted caption at each stop, by the tab index of its label
    // (-1: none); check boxes light their own caption instead.
    const int expected[] = {0,  1,  2,  3,  4,  5,  6, // txtNvias is disabled
                            -1, -1, -1, -1, -1,        // the options
                            -1, -1, -1, -1, -1, -1,    // the fee items
                            19, -1, -1, 22, -1, -1, 25, -1, -1, 28,
                            -1, -1, 31, 32, 33, 34, 35, 36, -1};
    // These check boxes colour their own caption, not a label.
    const QList<QWidget *> checks = {w.chkRetif, w.chkSpool, w.chkEAuto, w.chkHonora,
                                     w.chkPreDigit};
    QStringList path;
    for (int stop = 0; stop < int(std::size(expected)); ++stop) {
        QWidget *f = QApplication::focusWidget();
        ASSERT_TRUE(f);
        path << f->objectName();
        QLabel *want = expected[stop] >= 0 ? w.lblTit[expected[stop]] : nullptr;
        EXPECT_EQ(w.kit()->highlightedCaption(), want) << f->objectName().toStdString();
        // Counts the captions drawn in the highlight colour. Exactly one is expected while a label
        // or check box is lit, and none otherwise.
        int blue = 0;
        for (QLabel *l : w.lblTit)
            blue += l && l->palette().color(l->foregroundRole()) == ui::WindowKit::captionColor();
        for (QWidget *cb : checks)
            blue += cb->palette().color(cb->foregroundRole()) == ui::WindowKit::captionColor();
        EXPECT_EQ(blue, 1 - (want == nullptr && !checks.contains(f)))
            << f->objectName().toStdString();
        // Enter moves to the next stop, as Tab would.
        QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Enter on the last of the 37 stops, txtMsg, lands on cmdInicia.
    EXPECT_EQ(QApplication::focusWidget(), w.cmdInicia);
    // Stops 7 to 12 are the five check boxes, then the fee event code; stops 18 to 20 are the
    // first fixed event's code, amount and caption.
    EXPECT_EQ(path.mid(7, 6), (QStringList{q("chkRetif"), q("chkSpool"), q("chkEAuto"),
                                           q("chkHonora"), q("chkPreDigit"), q("mskEvTc")}));
    EXPECT_EQ(path.mid(18, 3), (QStringList{q("mskEvnt0"), q("tdbVefx0"), q("txtComp0")}));
    EXPECT_EQ(path.last(), q("txtMsg"));
}

TEST_F(Parametro, FieldChecksOnLeaving)
{
    frmParametro w;
    open(w);
    // An issue number 0 is cleared and kept, without a message; an unknown
    // fixed-event code is refused with one; a registered one passes.
    struct Case
    {
        QLineEdit *field;
        const char *typed;
        QStringList messages;
        bool kept;
    } cases[] = {
        {w.mskEvnt[2], "099", {billing::msg::EventoNaoCadastrado}, true},
        {w.mskEvnt[2], "010", {}, false},
        {w.mskNemissao, "0", {}, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typed);
        ui::ScriptedResponder r;
        k.field->setFocus();
        // Empties the mask so the typed characters are the whole value.
        static_cast<ui::MaskedEdit *>(k.field)->clearToPrompts();
        QTest::keyClicks(k.field, q(k.typed));
        QTest::keyClick(k.field, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(r.texts(), k.messages);
        // kept means the check kept the focus on the field instead of letting Enter move on.
        EXPECT_EQ(QApplication::focusWidget() == k.field, k.kept);
    }
    // The 0 typed into the issue number was cleared.
    EXPECT_TRUE(w.mskNemissao->isEmpty());
}
