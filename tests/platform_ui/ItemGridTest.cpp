// The receipt item grid: its rules when a cell is left, the running total,
// the ten-item limit, row removal and the tidying of Ajusta_Grade, driven
// through the keyboard on a real widget.

#include "platform/ui/ItemGrid.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/TabTurns.h"
#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using ui::Answer;
using ui::ItemGrid;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

Money m(const char *s)
{
    return *Money::parse(q(s));
}

struct ItemGridTest : ::testing::Test
{
    QWidget janela;
    ItemGrid *grid = nullptr;
    QPushButton *gravar = nullptr;
    int vazios = 0;

    void SetUp() override
    {
        // The window's Enter-moves-on convention leaves Enter to the grid.
        new ui::WindowKit(&janela);
        auto *layout = new QVBoxLayout(&janela);
        grid = new ItemGrid(&janela);
        gravar = new QPushButton(q("&Gravar"), &janela);
        layout->addWidget(grid);
        layout->addWidget(gravar);
        ItemGrid::Config c;
        c.evento = [](const QString &codigo) -> std::optional<ItemGrid::Evento> {
            if (codigo == q("001"))
                return ItemGrid::Evento{q("Taxa Condominial"), Money()};
            if (codigo == q("010"))
                return ItemGrid::Evento{q("Consumo de Água"), m("2,50")};
            return std::nullopt;
        };
        c.preco = [](double quantidade, Money preco) {
            return preco.multipliedBy(quantidade).rounded();
        };
        c.codigoVazio = [this] {
            ++vazios;
            gravar->setFocus();
        };
        grid->configura(c);
        janela.show();
        QApplication::setActiveWindow(&janela);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    }

    // Types into a cell and leaves it with the key given (Tab, Enter).
    void type(int row, int column, const QString &text, Qt::Key leave = Qt::Key_Tab)
    {
        grid->view()->setFocus();
        grid->setCurrentCell(row, column);
        grid->view()->edit(grid->view()->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, leave);
        QApplication::processEvents();
    }
    QString cell(int r, int c) const { return grid->celula(r, c); }
};
} // namespace

TEST_F(ItemGridTest, CodeCellLooksTheEventUpOrKeepsTheCursor)
{
    ui::ScriptedResponder boxes;
    type(0, ItemGrid::Codigo, q("001"));
    EXPECT_EQ(cell(0, ItemGrid::Descricao), q("Taxa Condominial"));
    EXPECT_EQ(grid->currentColumn(), int(ItemGrid::Descricao));

    for (const char *refused : {"000", "777"}) {
        SCOPED_TRACE(refused);
        type(1, ItemGrid::Codigo, q(refused));
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(grid->currentColumn(), int(ItemGrid::Codigo));
        EXPECT_TRUE(cell(1, ItemGrid::Descricao).isEmpty());
    }
    // Letters never reach a code cell; an empty code ends the items.
    type(2, ItemGrid::Codigo, q("ab"));
    EXPECT_TRUE(cell(2, ItemGrid::Codigo).isEmpty());
    EXPECT_EQ(vazios, 1);
    EXPECT_TRUE(gravar->hasFocus());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(ItemGridTest, ValuesMoveTheTotalAndReferencePricesTheRow)
{
    type(0, ItemGrid::Codigo, q("001"));
    type(0, ItemGrid::Valor, q("350,00"), Qt::Key_Return);
    EXPECT_EQ(grid->total(), m("350"));
    EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(grid->currentRow(), 1); // Enter moved on to the next row
    type(0, ItemGrid::Valor, q("abc"));
    EXPECT_EQ(cell(0, ItemGrid::Valor), q("350,00")); // letters are not typed
    type(0, ItemGrid::Valor, q("-,"));
    EXPECT_EQ(grid->total(), Money()); // a text that is no amount counts as 0
    type(0, ItemGrid::Valor, q("300"));

    type(1, ItemGrid::Codigo, q("010"));
    type(1, ItemGrid::Quantidade, q("3"));
    EXPECT_EQ(cell(1, ItemGrid::Valor), q("7,50"));
    EXPECT_EQ(grid->total(), m("307,50"));
    // A quantity that is no number becomes 0 and the value stays.
    type(1, ItemGrid::Quantidade, q(","));
    EXPECT_EQ(cell(1, ItemGrid::Quantidade), q("0"));
    EXPECT_EQ(cell(1, ItemGrid::Valor), q("7,50"));
    // An event without a unit price keeps the typed value, quantity 0.
    type(0, ItemGrid::Quantidade, q("2"));
    EXPECT_EQ(cell(0, ItemGrid::Quantidade), q("0"));
    EXPECT_EQ(grid->total(), m("307,50"));
}

TEST_F(ItemGridTest, TenItemsWarnOnEveryMoveAndAnEleventhCannotStart)
{
    QVector<QStringList> itens;
    for (int i = 0; i < 9; ++i)
        itens.append({q("001"), q("Taxa Condominial"), q(""), q(""), q("1")});
    grid->defineItens(itens);
    ui::ScriptedResponder boxes;
    type(9, ItemGrid::Codigo, q("001"));
    EXPECT_EQ(grid->linhas(), 10);
    EXPECT_EQ(boxes.texts(), QStringList{ui::msgItens::DezItens});
    EXPECT_EQ(boxes.shown().at(0).title, q("Quintavela"));
    EXPECT_EQ(grid->view()->model()->rowCount(), 10); // no blank row for an eleventh
    EXPECT_FALSE(grid->insereEvento(q("010")));
}

TEST_F(ItemGridTest, RemovingARowAsksAndTakesItsValueFromTheTotal)
{
    grid->defineItens({{q("001"), q("Taxa"), q(""), q(" "), q("100")},
                       {q("010"), q("Água"), q(""), q("2"), q("5")}});
    grid->defineTotal(m("105"));
    grid->view()->setFocus();
    grid->setCurrentCell(1, ItemGrid::Complemento);
    {
        ui::ScriptedResponder boxes({Answer::No});
        QTest::keyClick(grid->view(), Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(grid->linhas(), 2);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown().at(0).text, ui::msgItens::ExcluiItem);
        EXPECT_EQ(boxes.shown().at(0).title, ui::msgItens::TituloExclusao);
        EXPECT_EQ(boxes.shown().at(0).defaultButton, Answer::No);
    }
    ui::ScriptedResponder boxes({Answer::Yes});
    QTest::keyClick(grid->view(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grid->linhas(), 1);
    EXPECT_EQ(grid->total(), m("100"));
}

TEST_F(ItemGridTest, AjustaGradeDropsUnusableRowsAndRecomputesTheTotal)
{
    grid->defineItens({{q("001"), q("Taxa"), q("Mar"), q(" "), q("100")},
                       {q("0"), q(""), q(""), q(""), q("10")},
                       {q("010"), q("Água"), q(""), q("2"), q("x")},
                       {q("010"), q("Água"), q(""), q("2"), q("0")},
                       {q("010"), q("Água"), q(""), q("2"), q("")},
                       {q("005"), q(""), q(""), q(""), q("-20,5")}});
    grid->defineTotal(m("1"));
    grid->Ajusta_Grade();
    ASSERT_EQ(grid->linhas(), 2);
    EXPECT_EQ(cell(0, ItemGrid::Quantidade), q("0"));
    EXPECT_EQ(cell(1, ItemGrid::Codigo), q("005"));
    EXPECT_EQ(grid->total(), m("79,50"));
    EXPECT_EQ(grid->currentRow(), 0);

    grid->defineItens({{q(""), q(""), q(""), q(""), q("")}});
    grid->Ajusta_Grade();
    EXPECT_EQ(grid->linhas(), 0);
    EXPECT_EQ(grid->view()->model()->rowCount(), 1); // the one blank row
    EXPECT_EQ(grid->total(), Money());
}

TEST_F(ItemGridTest, PickedEventGoesIntoANewRowWithItsName)
{
    grid->defineItens({{q("001"), q("Taxa"), q(""), q(" "), q("100")}});
    EXPECT_TRUE(grid->insereEvento(q("010")));
    EXPECT_EQ(grid->linhas(), 2);
    EXPECT_EQ(cell(1, ItemGrid::Descricao), q("Consumo de Água"));
    EXPECT_EQ(grid->currentRow(), 1);
}

// Leaving the empty new row ends the items only when the keyboard leaves it:
// a click on another cell, or on a field outside the grid, leaves the focus
// where it was clicked, so the next Enter or Space saves nothing by accident.
TEST_F(ItemGridTest, OnlyTheKeyboardLeavingAnEmptyCodeSendsTheFocusOn)
{
    ui::ScriptedResponder boxes;
    auto *outro = new QLineEdit(&janela);
    janela.layout()->addWidget(outro);
    outro->show();
    type(0, ItemGrid::Codigo, q("001"));
    type(0, ItemGrid::Valor, q("100,00"));
    const auto clique = [this](int row, int column) {
        QTableView *v = grid->view();
        const QRect r = v->visualRect(v->model()->index(row, column));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    };

    // The empty new row, its code cell being edited, then a click elsewhere.
    for (bool editando : {false, true}) {
        SCOPED_TRACE(editando);
        grid->view()->setFocus();
        grid->vaiParaNovoItem();
        if (editando)
            grid->view()->edit(grid->view()->currentIndex());
        clique(0, ItemGrid::Complemento);
        EXPECT_EQ(vazios, 0);
        EXPECT_FALSE(gravar->hasFocus());
        EXPECT_EQ(grid->currentRow(), 0);
        EXPECT_EQ(grid->currentColumn(), int(ItemGrid::Complemento));
    }
    grid->vaiParaNovoItem();
    QTest::mouseClick(outro, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(vazios, 0);
    EXPECT_TRUE(outro->hasFocus());

    // The same row left by Tab, by Enter and from its open editor.
    int esperados = 0;
    for (Qt::Key tecla : {Qt::Key_Tab, Qt::Key_Return}) {
        for (bool editando : {false, true}) {
            SCOPED_TRACE(testing::Message() << tecla << " " << editando);
            grid->view()->setFocus();
            grid->vaiParaNovoItem();
            QWidget *alvo = grid->view();
            if (editando) {
                grid->view()->edit(grid->view()->currentIndex());
                alvo = QApplication::focusWidget();
            }
            QTest::keyClick(alvo, tecla);
            QApplication::processEvents();
            EXPECT_EQ(vazios, ++esperados);
            EXPECT_TRUE(gravar->hasFocus());
        }
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Shift+Tab retraces Tab through the cells: from the cell Tab came in at it
// leaves the grid for the control before, typing there or not (what was
// typed kept); from that control it comes back in at the empty code Tab
// leaves from, and going back from there ends no items.
TEST_F(ItemGridTest, ShiftTabLeavesFromTheCellTabCameInAt)
{
    ui::ScriptedResponder boxes;
    type(0, ItemGrid::Codigo, q("001"));
    QTableView *v = grid->view();
    for (const bool digitando : {false, true}) {
        SCOPED_TRACE(digitando);
        grid->setCurrentCell(0, ItemGrid::Complemento);
        gravar->setFocus();
        QTest::keyClick(gravar, Qt::Key_Tab);
        ASSERT_TRUE(v->hasFocus());
        if (digitando) {
            // The first key opens the editor, the next goes into it.
            QTest::keyClick(v, Qt::Key_A);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_B);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(gravar->hasFocus());
        EXPECT_EQ(cell(0, ItemGrid::Complemento), digitando ? q("ab") : QString());

        QTest::keyClick(gravar, Qt::Key_Backtab, Qt::ShiftModifier);
        ASSERT_TRUE(v->hasFocus());
        EXPECT_EQ(grid->currentRow(), 1);
        EXPECT_EQ(grid->currentColumn(), int(ItemGrid::Codigo));
        QTest::keyClick(v, Qt::Key_Backtab, Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(v->hasFocus());
        EXPECT_EQ(grid->currentRow(), 0);
        EXPECT_EQ(grid->currentColumn(), int(ItemGrid::Valor));
    }
    EXPECT_EQ(vazios, 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Shift+Tab from a cell's open editor retraces Tab as it does from the cell
// itself: back to the cell before, inside the grid, what was typed written
// into its cell; only from the cell Tab came in at does it leave the grid.
// So too where the window turns Tab into the grid from another control: the
// grid goes back through its own cells before that turn is retraced.
TEST_F(ItemGridTest, ShiftTabFromAnOpenEditorGoesBackThroughTheCells)
{
    ui::ScriptedResponder boxes;
    type(0, ItemGrid::Codigo, q("001"));
    type(0, ItemGrid::Valor, q("100,00"));
    QTableView *v = grid->view();
    const struct
    {
        int row, column;
        const char *typed;
        int backRow, backColumn; // -1: out of the grid
    } cases[] = {
        {0, ItemGrid::Valor, "7", 0, ItemGrid::Quantidade},
        {0, ItemGrid::Quantidade, "", 0, ItemGrid::Complemento},
        {0, ItemGrid::Complemento, "ab", 0, ItemGrid::Descricao},
        {1, ItemGrid::Codigo, "", 0, ItemGrid::Valor},
        {0, ItemGrid::Codigo, "1", -1, -1}, // where Tab came in
    };
    for (const bool turned : {false, true})
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message()
                         << k.row << "," << k.column << (turned ? " turned" : ""));
            if (turned)
                ui::retraceTurn(gravar, grid);
            // Tab comes into the grid at its first cell.
            grid->setCurrentCell(0, ItemGrid::Codigo);
            gravar->setFocus();
            QTest::keyClick(gravar, Qt::Key_Tab);
            ASSERT_TRUE(v->hasFocus());
            grid->setCurrentCell(k.row, k.column);
            // The editor opened as the operator opens it: by typing into the
            // cell (its first key), else by asking for it.
            const QString typed = q(k.typed);
            if (typed.isEmpty())
                v->edit(v->currentIndex());
            else
                QTest::keyClicks(v, typed.left(1));
            auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            ASSERT_TRUE(editor && v->isAncestorOf(editor));
            QTest::keyClicks(editor, typed.mid(1));
            QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
            QApplication::processEvents();
            if (k.backRow < 0) {
                // Out of the grid, what was typed written into its cell.
                EXPECT_TRUE(gravar->hasFocus());
                EXPECT_EQ(cell(k.row, k.column), typed);
                continue;
            }
            QWidget *focus = QApplication::focusWidget();
            EXPECT_TRUE(focus == v || v->isAncestorOf(focus));
            EXPECT_EQ(grid->currentRow(), k.backRow);
            EXPECT_EQ(grid->currentColumn(), k.backColumn);
        }
    EXPECT_EQ(cell(0, ItemGrid::Complemento), q("ab"));
    EXPECT_EQ(vazios, 0);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// An amount half-typed in a cell stays in its open editor while another
// window holds the keyboard: nothing is committed, checked or closed, and
// the next key goes on after what was typed.
TEST_F(ItemGridTest, AnotherWindowTakingTheKeyboardLeavesTheEditOpen)
{
    ui::ScriptedResponder boxes;
    type(0, ItemGrid::Codigo, q("001"));
    grid->view()->setFocus();
    grid->setCurrentCell(0, ItemGrid::Valor);
    grid->view()->edit(grid->view()->currentIndex());
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, q("12"));

    QWidget outra;
    outra.show();
    outra.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&outra));
    ASSERT_EQ(grid->view()->indexWidget(grid->view()->currentIndex()), editor.data());
    EXPECT_TRUE(cell(0, ItemGrid::Valor).isEmpty());
    janela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&janela));
    ASSERT_TRUE(QTest::qWaitFor([editor] { return editor && editor->hasFocus(); }));
    QTest::keyClicks(editor, q("3"));
    EXPECT_EQ(editor->text(), q("123"));
    EXPECT_TRUE(cell(0, ItemGrid::Valor).isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
}
