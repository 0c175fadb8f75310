/*
 * Drives the two search dialogs, frmPesqGeral and frmPesquisa, through their `mostra` entry
 * points. A scripted modal step acts on the dialog while it is open, and the test then checks the
 * globals the run leaves behind. SetUp builds a fresh program folder: five clients go into the
 * system database and one PJuridica row into condominium 1. gTabelaPesquisa names the table to
 * search, and gChave starts as "antes" so each test can tell whether a key was written. The
 * helpers reach child widgets by object name, so renaming a widget in the dialogs breaks them.
 */
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "shell/ModGeral.h"
#include "shell/frmPesqGeral.h"
#include "shell/frmPesquisa.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Builds QStrings from UTF-8 literals so accented names such as "álamo" compare exactly.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

class PesquisaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Globals are reset first so a key or cancel flag from an earlier test cannot leak into
        // this one; TearDown resets them again for the next test.
        Reinicia_Variaveis();
        gConexaoSistema = folder.systemConnection();
        gConexao = folder.makeCondominium(1);
        db::Connection s(gConexaoSistema);
        // Codes are inserted out of order (10, 2, 7, 1, 12) and the names mix case and accents.
        // The sort checks below therefore prove numeric and accent-aware ordering rather than
        // insertion order.
        const QList<std::pair<int, const char *>> clientes = {{10, "Edifício Sol"},
                                                              {2, "Alvorada"},
                                                              {7, "álamo"},
                                                              {1, "Bela Vista"},
                                                              {12, "Zulmira"}};
        for (const auto &[codigo, nome] : clientes)
            s.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (?, ?)"), {codigo, q(nome)});
        db::Connection c(gConexao);
        c.exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (?, ?, ?)"),
               {3, q("Imobiliária Lar"), q("0")});
        gTituloPesquisa = q("Pesquisa de Condomínios");
        gTabelaPesquisa = q("Clientes");
        // Sentinel value: after an OK it must be replaced by a code, and after any cancel it must
        // still read "antes".
        gChave = q("antes");
    }
    void TearDown() override { Reinicia_Variaveis(); }

    qvtest::ProgramFolder folder;
};

ui::SortableList *listOf(QDialog *d)
{
    return d->findChild<ui::SortableList *>(QStringLiteral("tdbPesq"));
}

// Reads column c of every row in display order, so the result reflects whatever sort is current.
QStringList column(QDialog *d, int c)
{
    QStringList out;
    for (int r = 0; r < listOf(d)->rowCount(); ++r)
        out << listOf(d)->cell(r, c);
    return out;
}

template <typename T> T *child(QDialog *d, const char *name)
{
    return d->findChild<T *>(QString::fromLatin1(name));
}

// Clicks 5 pixels inside the section's left edge, halfway down the header, which lands on that
// section whatever its width.
void clickSection(QHeaderView *h, int section)
{
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
}

// Types the text and presses the search button; the dialog then moves its current row to the
// match, if there is one.
void search(QDialog *d, const char *text)
{
    child<QLineEdit>(d, "txtPesq")->setText(q(text));
    child<QPushButton>(d, "cmdPesquisar")->click();
}
} // namespace

TEST_F(PesquisaTest, OpensByNameAndOkTakesTheCurrentRow)
{
    QStringList nomes;
    QString combo;
    // The step runs while the dialog is modal, so values are copied out through captured
    // references and checked only after mostra returns.
    ui::ModalScript script({[&](QDialog *d) {
        nomes = column(d, 1);
        combo = child<QComboBox>(d, "cmbColuna")->currentText();
        child<QPushButton>(d, "cmdOk")->click();
    }});
    frmPesqGeral::mostra();
    EXPECT_EQ(script.titles(), QStringList{q("Pesquisa Geral")});
    // The default order is by name, ignoring case and accents, so "álamo" comes before "Alvorada".
    EXPECT_EQ(nomes, (QStringList{q("álamo"), q("Alvorada"), q("Bela Vista"), q("Edifício Sol"),
                                  q("Zulmira")}));
    EXPECT_EQ(combo, q("Nome"));
    EXPECT_FALSE(gCancela);
    // OK on the untouched list takes the first row, client 7, and stores its code as text.
    EXPECT_EQ(gChave, QVariant(q("7"))); // the code as text, not padded
}

TEST_F(PesquisaTest, CodeColumnSortsAndSearchesAsNumbers)
{
    QStringList codigos;
    ui::ModalScript script({[&](QDialog *d) {
        auto *cmb = child<QComboBox>(d, "cmbColuna");
        // Setting the index alone does not switch the search column; emitting activated imitates
        // the operator's choice, which is what the dialog reacts to.
        cmb->setCurrentIndex(0);
        emit cmb->activated(0); // the operator chooses "Código"
        codigos = column(d, 0);
        // Searching "12a" in the code column still ends on code 12, so trailing non-digits do not
        // stop the match.
        search(d, "12a");
        child<QPushButton>(d, "cmdOk")->click();
    }});
    frmPesquisa::mostra();
    // Numeric order: 10 follows 7, where text order would have put it right after 1.
    EXPECT_EQ(codigos, (QStringList{q("1"), q("2"), q("7"), q("10"), q("12")}));
    EXPECT_EQ(gChave, QVariant(q("12")));

    // A second showing searches "10" and must land on 10 itself, not on 1 or 12.
    ui::ModalScript again({[&](QDialog *d) {
        auto *cmb = child<QComboBox>(d, "cmbColuna");
        cmb->setCurrentIndex(0);
        emit cmb->activated(0);
        search(d, "10");
        child<QPushButton>(d, "cmdOk")->click();
    }});
    frmPesquisa::mostra();
    EXPECT_EQ(gChave, QVariant(q("10")));
}

TEST_F(PesquisaTest, HeaderSortsAscendingAndFooterDescending)
{
    QStringList afterFooter, afterHeader;
    QString comboAfterFooter;
    ui::ModalScript script({[&](QDialog *d) {
        // Clicking a header section sorts that column ascending; clicking a footer section below
        // sorts it descending.
        clickSection(listOf(d)->header(), 0);
        afterHeader = column(d, 0);
        clickSection(listOf(d)->footer(), 1);
        afterFooter = column(d, 1);
        comboAfterFooter = child<QComboBox>(d, "cmbColuna")->currentText();
        d->reject();
    }});
    frmPesqGeral::mostra();
    EXPECT_EQ(afterHeader, (QStringList{q("1"), q("2"), q("7"), q("10"), q("12")}));
    // Descending by name with accents ignored, so "Edifício Sol" falls between Zulmira and Bela
    // Vista.
    EXPECT_EQ(afterFooter, (QStringList{q("Zulmira"), q("Edifício Sol"), q("Bela Vista"),
                                        q("Alvorada"), q("álamo")}));
    // Sorting from the footer does not change the search column shown in the combo.
    EXPECT_EQ(comboAfterFooter, q("Nome"));
}

TEST_F(PesquisaTest, NameSearchAndItsMisses)
{
    ui::ModalScript script({[&](QDialog *d) {
        search(d, "bel");
        EXPECT_EQ(listOf(d)->cell(listOf(d)->currentRow(), 0), q("1"));
        // The earlier hit on "bel" left the current row on client 1. The failed search keeps that
        // row and raises no message box, which the empty responder list confirms after mostra.
        search(d, "Xavier"); // nothing found: nothing changes, nothing shown
        EXPECT_EQ(listOf(d)->cell(listOf(d)->currentRow(), 0), q("1"));
        child<QPushButton>(d, "cmdOk")->click();
    }});
    // Records every message box raised during mostra, so the test can prove none appeared.
    ui::ScriptedResponder r;
    frmPesquisa::mostra();
    EXPECT_EQ(gChave, QVariant(q("1")));
    EXPECT_TRUE(r.shown().isEmpty());
}

TEST_F(PesquisaTest, CancelLeavesTheKeyAlone)
{
    // Three ways out: the cancel button, the Escape key, and a step that does nothing, so the
    // dialog closes without any button.
    for (int way = 0; way < 3; ++way) {
        gChave = q("antes");
        ui::ModalScript script({[way](QDialog *d) {
            if (way == 0)
                child<QPushButton>(d, "cmdCancela")->click();
            else if (way == 1)
                QTest::keyClick(d, Qt::Key_Escape);
            // way 2: the window goes away without any button
        }});
        frmPesqGeral::mostra();
        EXPECT_TRUE(gCancela) << way;
        EXPECT_EQ(gChave, QVariant(q("antes"))) << way;
        // Cleared by hand because every pass of the loop shares one fixture, with no SetUp in
        // between.
        gCancela = false;
    }
}

TEST_F(PesquisaTest, CondominiumTableOnItsOwnDatabase)
{
    // PJuridica exists only in the condominium database behind gConexao, so the key 3 can only
    // come from that connection.
    gTabelaPesquisa = q("PJuridica");
    ui::ModalScript script({[](QDialog *d) { child<QPushButton>(d, "cmdOk")->click(); }});
    frmPesquisa::mostra();
    EXPECT_EQ(script.titles(), QStringList{q("Pesquisa")});
    EXPECT_EQ(gChave, QVariant(q("3")));
}

TEST_F(PesquisaTest, EmptyOrUnknownTablesAreNeverShown)
{
    // Each case pairs a table name with the exact message and icon expected; the dialog itself
    // must never be shown.
    const struct
    {
        const char *tabela;
        const char *mensagem;
        ui::Icon icon;
    } cases[] = {
        {"Usuarios", "Atenção, não há nenhum registro cadastrado !", ui::Icon::Information},
        {"Clientes; DELETE FROM Clientes",
         "A tabela \"Clientes; DELETE FROM Clientes\" não pode ser pesquisada !",
         ui::Icon::Critical},
        {"Estados", "A tabela \"Estados\" não pode ser pesquisada !", ui::Icon::Critical},
    };
    // Usuarios is empty in this folder and gets an information box. The name carrying a second
    // statement and "Estados" are both refused with a critical box.
    for (const auto &k : cases) {
        gTabelaPesquisa = q(k.tabela);
        ui::ScriptedResponder r;
        ui::ModalScript script;
        frmPesqGeral::mostra();
        EXPECT_EQ(script.shownCount(), 0) << k.tabela;
        EXPECT_TRUE(gCancela) << k.tabela;
        ASSERT_EQ(r.shown().size(), 1) << k.tabela;
        EXPECT_EQ(r.shown()[0].text, q(k.mensagem));
        EXPECT_EQ(r.shown()[0].icon, k.icon);
        gCancela = false;
    }
    // Five clients remain after the loop, so the refused name's second statement never ran against
    // the table.
    EXPECT_EQ(db::Connection(gConexaoSistema).scalar(q("SELECT count(*) FROM Clientes")).toInt(),
              5);
}

TEST_F(PesquisaTest, GeralMovesFromTheSearchTextToPesquisar)
{
    bool onPesquisar = false;
    ui::ModalScript script({[&](QDialog *d) {
        // Focus only moves inside an active window, so the step activates the dialog and waits
        // before typing.
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        auto *txt = child<QLineEdit>(d, "txtPesq");
        txt->setFocus();
        QTest::keyClicks(txt, q("Sol"));
        // Moving focus to the combo after typing must hand it on to the search button. qWaitFor
        // polls until that happens or times out, and returns which of the two occurred.
        child<QComboBox>(d, "cmbColuna")->setFocus();
        onPesquisar =
            QTest::qWaitFor([&] { return child<QPushButton>(d, "cmdPesquisar")->hasFocus(); });
        d->reject();
    }});
    frmPesqGeral::mostra();
    EXPECT_TRUE(onPesquisar);
}
