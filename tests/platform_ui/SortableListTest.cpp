#include "platform/ui/SortableList.h"

#include "platform/db/Collation.h"
#include "platform/ui/MessageBox.h"
#include "support/CaixaReal.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

using ui::SortableList;

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

QStringList column(const SortableList &l, int c)
{
    QStringList out;
    for (int r = 0; r < l.rowCount(); ++r)
        out << l.cell(r, c);
    return out;
}

void clickSection(QHeaderView *h, int section)
{
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(section) + 5, h->height() / 2));
}

class ListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        list.setColumns({q("Código"), q("Nome"), q("Nascto")});
        list.setSortKind(0, SortableList::SortKind::Number);
        list.setSortKind(2, SortableList::SortKind::Date);
        list.setRows({{q("10"), q("Zulmira"), q("15/03/1980")},
                      {q("2"), q("Álvaro"), q("02/01/1990")},
                      {q("9"), q("alvaro"), q("")},
                      {q("1"), q("Bruno"), q("01/01/1970")}});
        list.resize(400, 200);
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    SortableList list;
};
} // namespace

TEST_F(ListTest, HeaderClickSortsAscendingFooterClickDescending)
{
    list.setCurrentRow(2);
    clickSection(list.header(), 0);
    EXPECT_EQ(column(list, 0), (QStringList{q("1"), q("2"), q("9"), q("10")})); // numbers, not text
    EXPECT_EQ(list.currentRow(), -1); // sorting clears the current row

    clickSection(list.footer(), 0);
    EXPECT_EQ(column(list, 0), (QStringList{q("10"), q("9"), q("2"), q("1")}));
    EXPECT_EQ(list.sortColumn(), 0);
    EXPECT_EQ(list.sortOrder(), Qt::DescendingOrder);

    clickSection(list.header(), 1); // accents beside the base letter, case ignored
    EXPECT_EQ(column(list, 1), (QStringList{q("alvaro"), q("Álvaro"), q("Bruno"), q("Zulmira")}));

    clickSection(list.header(), 2); // calendar order, empty first
    EXPECT_EQ(column(list, 0), (QStringList{q("9"), q("1"), q("10"), q("2")}));
}

TEST_F(ListTest, ClicksAreReportedAndSortingIsStable)
{
    QList<std::pair<int, Qt::SortOrder>> sorts;
    QObject::connect(&list, &SortableList::sortedByClick, [&](int c, Qt::SortOrder o) {
        sorts.append({c, o});
    });
    list.setRows({{q("1"), q("B")}, {q("2"), q("a")}, {q("3"), q("b")}, {q("4"), q("A")}});
    clickSection(list.header(), 1);
    EXPECT_EQ(column(list, 0),
              (QStringList{q("2"), q("4"), q("1"), q("3")})); // equal names keep their order
    clickSection(list.footer(), 1);
    EXPECT_EQ(column(list, 0), (QStringList{q("1"), q("3"), q("2"), q("4")}));
    EXPECT_EQ(sorts, (QList<std::pair<int, Qt::SortOrder>>{{1, Qt::AscendingOrder},
                                                           {1, Qt::DescendingOrder}}));
}

TEST_F(ListTest, PositionByKeyAndRowsKeptSorted)
{
    EXPECT_EQ(list.position(0, q("9")), 2);
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(list.position(0, q("09")), 2); // numbers by value
    EXPECT_EQ(list.position(0, q("99")), -1);
    EXPECT_EQ(list.currentRow(), 2); // a miss keeps the row
    EXPECT_EQ(list.findRow(1, q("BRUNO")), 3);
    EXPECT_EQ(list.findRow(1, q("ALVARO")), 2); // "alvaro", not "Álvaro"
    EXPECT_EQ(list.findPrefix(1, q("zul")), 0);
    // A date as shown or as typed: two-digit years, no leading zeros.
    for (const char *typed : {"15/03/1980", "15/3/1980", "15/03/80", " 15/3/80 "})
        EXPECT_EQ(list.findRow(2, q(typed)), 0) << typed;
    for (const char *typed : {"02/01/90", "2/1/1990"})
        EXPECT_EQ(list.findRow(2, q(typed)), 1) << typed;
    for (const char *typed : {"16/03/80", "15/03/2080", "31/02/80", "15-03-1980", "1503"})
        EXPECT_EQ(list.findRow(2, q(typed)), -1) << typed;

    list.sortBy(0, Qt::DescendingOrder);
    list.appendRow({q("5"), q("Carla"), QString()});
    list.sortAgain(); // after a save the remembered order holds
    EXPECT_EQ(column(list, 0), (QStringList{q("10"), q("9"), q("5"), q("2"), q("1")}));
    list.setRow(2, {q("5"), q("Carla Maria"), QString()});
    EXPECT_EQ(list.cell(2, 1), q("Carla Maria"));
    list.removeRow(0);
    EXPECT_EQ(list.rowCount(), 4);
    list.removeRow(7); // outside: nothing
    EXPECT_EQ(list.rowCount(), 4);
}

TEST(ListGeometry, OneLineRowsColumnsToContentAndAFooterOneHeaderHigh)
{
    SortableList list;
    list.setColumns({q("Código"), q("Condomínio"), q("Cidade")});
    list.setFooters({q("Código"), q("Condomínio"), q("Cidade")});
    const QString longo = q("Condomínio Edifício Solar das Palmeiras Imperiais");
    list.setRows({{q("1"), q("Ed. Sol"), q("Campinas")}, {q("2"), longo, q("São Paulo")}});
    list.resize(900, 420);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTableView *view = list.view();
    const QFontMetrics fm(view->font());

    // The footer is one header row high; the rows take the rest of the room.
    EXPECT_EQ(list.footer()->height(), list.header()->height());
    EXPECT_EQ(view->geometry().bottom() + 1, list.footer()->geometry().top());
    EXPECT_EQ(list.footer()->geometry().bottom() + 1, list.height());
    // One line per row, however long its text.
    for (int r = 0; r < 2; ++r) {
        EXPECT_GE(view->rowHeight(r), fm.height()) << r;
        EXPECT_LT(view->rowHeight(r), 2 * fm.height()) << r;
    }
    // With room enough, the long name is shown whole; the last column stretches
    // to the list's edge and the footer follows the columns.
    EXPECT_GE(view->columnWidth(1), fm.horizontalAdvance(longo));
    EXPECT_LT(view->columnWidth(0), view->columnWidth(1));
    const QHeaderView *h = list.header();
    EXPECT_EQ(h->sectionPosition(2) + h->sectionSize(2), h->viewport()->width());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(list.footer()->sectionSize(c), h->sectionSize(c)) << c;
    // A row added later widens its column too.
    const QString maior = longo + q(" e Adjacências");
    list.appendRow({q("3"), maior, q("Santos")});
    EXPECT_GE(view->columnWidth(1), fm.horizontalAdvance(maior));

    // In a long list the longest text is whole wherever it lies.
    QVector<QStringList> linhas;
    for (int i = 0; i < 5000; ++i)
        linhas << QStringList{QString::number(i), q("Ed. %1").arg(i), q("Campinas")};
    const QString distante = maior + q(" do Norte");
    linhas[4321][1] = distante;
    list.setRows(linhas);
    EXPECT_GE(view->columnWidth(1), fm.horizontalAdvance(distante));
    EXPECT_LT(view->columnWidth(0), fm.horizontalAdvance(q("Ed. 4321")));
}

TEST_F(ListTest, EditableCellsFollowTheRuleAndTheCheck)
{
    QAbstractItemModel *m = list.view()->model();
    EXPECT_FALSE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable); // read-only without a rule

    QList<std::pair<int, int>> edited;
    QObject::connect(&list, &SortableList::cellEdited, [&edited](int r, int c) {
        edited.append({r, c});
    });
    list.setEditable([](int row, int column) { return column == 1 && row != 1; },
                     [](int, int, const QString &t) -> std::optional<QString> {
                         if (t.isEmpty())
                             return std::nullopt;
                         return t.toUpper();
                     });
    EXPECT_TRUE(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(1, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(m->flags(m->index(0, 0)) & Qt::ItemIsEditable);

    EXPECT_TRUE(m->setData(m->index(0, 1), q("zélia"), Qt::EditRole));
    EXPECT_EQ(list.cell(0, 1), q("ZÉLIA"));
    EXPECT_FALSE(m->setData(m->index(0, 1), q(""), Qt::EditRole)); // refused: kept
    EXPECT_EQ(list.cell(0, 1), q("ZÉLIA"));
    EXPECT_FALSE(m->setData(m->index(1, 1), q("x"), Qt::EditRole)); // not editable
    EXPECT_EQ(edited, (QList<std::pair<int, int>>{{0, 1}}));
}

// Whatever would end the edit of a refused text (a key that moves the cell, a
// key that ends the edit, the program moving the cell) meets the check once:
// the editor stays open with the text and the focus, on the current cell, and
// the row keeps its value until Esc drops the edit.
TEST_F(ListTest, ARefusedTextKeepsItsEditorWhateverWouldEndTheEdit)
{
    int refusals = 0;
    list.setEditable([](int, int column) { return column == 1; },
                     [&refusals](int, int, const QString &t) -> std::optional<QString> {
                         if (t != q("x"))
                             return t;
                         ++refusals;
                         return std::nullopt;
                     });
    QTableView *v = list.view();
    QApplication::setActiveWindow(&list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    const QModelIndex cell = v->model()->index(2, 1);
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
        return [k, m](QLineEdit *e) { QTest::keyClick(e, k, m); };
    };
    const std::pair<const char *, std::function<void(QLineEdit *)>> routes[] = {
        {"Down", key(Qt::Key_Down)},
        {"Up", key(Qt::Key_Up)},
        {"PageDown", key(Qt::Key_PageDown)},
        {"PageUp", key(Qt::Key_PageUp)},
        {"Ctrl+Home", key(Qt::Key_Home, Qt::ControlModifier)},
        {"Ctrl+End", key(Qt::Key_End, Qt::ControlModifier)},
        {"Tab", key(Qt::Key_Tab)},
        {"Shift+Tab", key(Qt::Key_Backtab, Qt::ShiftModifier)},
        {"Return", key(Qt::Key_Return)},
        {"the program", [v](QLineEdit *) { v->setCurrentIndex(v->model()->index(0, 1)); }},
    };
    for (const auto &[name, end] : routes) {
        SCOPED_TRACE(name);
        v->setFocus();
        v->setCurrentIndex(cell);
        v->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(v->indexWidget(cell));
        ASSERT_TRUE(editor);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, q("x"));
        refusals = 0;
        end(editor);
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        EXPECT_EQ(refusals, 1);
        ASSERT_EQ(v->indexWidget(cell), editor);
        EXPECT_EQ(editor->text(), q("x"));
        EXPECT_EQ(v->currentIndex(), cell);
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(list.cell(2, 1), q("alvaro"));
        QTest::keyClick(editor, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_FALSE(v->indexWidget(cell));
    }
}

// A second key that moves the cell, pressed on the editor the first one left
// refused, is an attempt of its own: one box again (a scripted answer, or a
// real box closed with Enter), and the editor stays with its text and the
// focus on the same cell.
TEST_F(ListTest, ASecondKeyOnTheSameRefusedEditorIsRefusedAgain)
{
    list.setEditable([](int, int column) { return column == 1; },
                     [](int, int, const QString &t) -> std::optional<QString> {
                         if (t != q("x"))
                             return t;
                         ui::msgInfo(q("Recusado"));
                         return std::nullopt;
                     });
    QTableView *v = list.view();
    QApplication::setActiveWindow(&list);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    const QModelIndex cell = v->model()->index(2, 1);
    struct Key
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key tab{"Tab", Qt::Key_Tab, {}}, down{"Down", Qt::Key_Down, {}}, up{"Up", Qt::Key_Up, {}},
        backtab{"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier}, ret{"Return", Qt::Key_Return, {}},
        pageDown{"PageDown", Qt::Key_PageDown, {}},
        ctrlEnd{"Ctrl+End", Qt::Key_End, Qt::ControlModifier};
    const std::pair<Key, Key> pairs[] = {
        {tab, down}, {tab, tab},      {down, down},  {down, tab},
        {up, ret},   {ret, pageDown}, {backtab, up}, {ctrlEnd, backtab},
    };
    for (const bool real : {false, true}) {
        for (const auto &[first, second] : pairs) {
            SCOPED_TRACE(std::string(real ? "real box, " : "scripted, ") + first.name + " then "
                         + second.name);
            v->setFocus();
            v->setCurrentIndex(cell);
            v->edit(cell);
            auto *editor = qobject_cast<QLineEdit *>(v->indexWidget(cell));
            ASSERT_TRUE(editor);
            editor->setFocus();
            editor->selectAll();
            QTest::keyClicks(editor, q("x"));

            std::optional<ui::ScriptedResponder> scripted;
            std::optional<qvtest::CaixasReais> caixas;
            if (real)
                caixas.emplace(QList<ui::Answer>{ui::Answer::Ok, ui::Answer::Ok});
            else
                scripted.emplace();
            const auto boxes = [&] {
                return real ? caixas->textos().size() : scripted->texts().size();
            };
            int attempt = 0;
            for (const Key &k : {first, second}) {
                SCOPED_TRACE(k.name);
                ++attempt;
                QTest::keyClick(editor, k.key, k.modifiers);
                qvtest::voltaAJanela(&list);
                EXPECT_EQ(boxes(), attempt);
                ASSERT_EQ(v->indexWidget(cell), editor);
                EXPECT_EQ(editor->text(), q("x"));
                EXPECT_EQ(v->currentIndex(), cell);
                EXPECT_TRUE(editor->hasFocus());
                EXPECT_EQ(list.cell(2, 1), q("alvaro"));
            }
            if (real) {
                EXPECT_EQ(caixas->inesperadas(), 0);
            }
            QTest::keyClick(editor, Qt::Key_Escape);
            qvtest::assenta();
            EXPECT_FALSE(v->indexWidget(cell));
        }
    }
}

TEST_F(ListTest, AColumnAlignedToTheRight)
{
    list.setAlignment(1, Qt::AlignRight);
    QAbstractItemModel *m = list.view()->model();
    const auto alignment = [m](int column) {
        return m->data(m->index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>();
    };
    EXPECT_EQ(alignment(1), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(m->data(m->index(0, 2), Qt::TextAlignmentRole).isValid());
    // A number column is right-aligned without being told; an explicit
    // alignment still wins, and a column that stops being one goes back left.
    EXPECT_EQ(alignment(0), Qt::AlignRight | Qt::AlignVCenter);
    list.setAlignment(0, Qt::AlignHCenter);
    EXPECT_EQ(alignment(0), Qt::AlignHCenter | Qt::AlignVCenter);
    list.setSortKind(2, SortableList::SortKind::Number);
    EXPECT_EQ(alignment(2), Qt::AlignRight | Qt::AlignVCenter);
    list.setSortKind(2, SortableList::SortKind::Text);
    EXPECT_FALSE(m->data(m->index(0, 2), Qt::TextAlignmentRole).isValid());
}

// Rows already in the order asked for are left as they are: a search in a
// sorted list does not sort it again. Rows added or changed since are sorted.
TEST_F(ListTest, RowsAlreadyInOrderAreNotSortedAgain)
{
    QSignalSpy moved(list.view()->model(), &QAbstractItemModel::layoutChanged);
    list.sortBy(1, Qt::AscendingOrder);
    EXPECT_EQ(moved.count(), 1);
    list.setCurrentRow(1);
    list.sortBy(1, Qt::AscendingOrder);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(list.currentRow(), -1); // still a sort for the operator
    list.sortBy(1, Qt::DescendingOrder);
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(column(list, 1), (QStringList{q("Zulmira"), q("Bruno"), q("Álvaro"), q("alvaro")}));

    // Given in order: nothing to move.
    list.setRows({{q("1"), q("ana")}, {q("2"), q("Ângela")}, {q("3"), q("bia")}});
    moved.clear();
    list.sortBy(1, Qt::AscendingOrder);
    EXPECT_EQ(moved.count(), 0);

    const struct
    {
        std::function<void()> change;
        QStringList expected;
    } changes[] = {
        {[&] {
             list.setRow(0, {q("1"), q("Zeca")});
         },
         {q("Ângela"), q("bia"), q("Zeca")}},
        {[&] {
             list.appendRow({q("4"), q("Abel")});
         },
         {q("Abel"), q("Ângela"), q("bia"), q("Zeca")}},
    };
    for (const auto &k : changes) {
        k.change();
        list.sortBy(1, Qt::AscendingOrder);
        EXPECT_EQ(column(list, 1), k.expected);
    }
}

// A search looks at each distinct text of a column once, however many rows
// repeat it, and finds what a comparison row by row under the collation finds:
// case folded, an accent never taken for its base letter, a prefix cut where
// the typed text ends (a decomposed accent is whole only when typed whole).
TEST_F(ListTest, SearchesFoldCaseAndKeepAccentsAsTheCollationDoes)
{
    const QStringList nomes = {
        q("Zulmira Lopes"), q("Álvaro Dias"),  q("alvaro dias"), q("ÁLVARO DIAS"),
        q("José Reis"),     q("JOSE REIS"),    q("Élson Melo"),  q("e\u0301lson melo"),
        q("Ângela Paz"),    q("angela paz"),   q("STRASSE"),     q("Straße"),
        q("𝒜na Lima"),      q("João D'Ávila"), QString(),        q("Ana Lima"),
    };
    const QStringList valores = {q("1.234,50"), q("7,00"), q("abc"), QString()};
    // Every text three times, the copies apart and in a different order, so a
    // text is met again after other texts.
    QVector<QStringList> linhas;
    for (int copia = 0; copia < 3; ++copia)
        for (int i = 0; i < nomes.size(); ++i) {
            const int k = (i * (2 * copia + 1) * 5) % int(nomes.size());
            linhas.append({QString::number(linhas.size() + 1), nomes[k],
                           valores[(i + copia) % valores.size()]});
        }
    list.setRows(linhas);
    list.setSortKind(2, SortableList::SortKind::Number);

    // The rule as it stands, row by row.
    const auto porLinha = [&](int coluna, const QString &chave, bool prefixo) {
        for (int r = 0; r < list.rowCount(); ++r) {
            const QString c = list.cell(r, coluna);
            if (db::comparePtBr(prefixo ? c.left(chave.size()) : c, chave) == 0)
                return r;
        }
        return -1;
    };
    const auto nome = [&](int r) { return r < 0 ? q("-") : list.cell(r, 1); };

    const struct
    {
        const char *chave;
        const char *prefixo; // the name found by its beginning, "-" for none
        const char *inteiro; // the name found whole
    } casos[] = {
        {"alv", "alvaro dias", "-"},
        {"ÁLV", "ÁLVARO DIAS", "-"},
        {"álvaro dias", "ÁLVARO DIAS", "ÁLVARO DIAS"},
        {"ALVARO DIAS", "alvaro dias", "alvaro dias"},
        {"jose", "JOSE REIS", "-"},
        {"JOSÉ", "José Reis", "-"},
        {"é", "Élson Melo", "-"},
        {"e\u0301", "e\u0301lson melo", "-"},
        // Whole, the decomposed accent is the same letter; cut, it is not.
        {"élson melo", "Élson Melo", "e\u0301lson melo"},
        {"ÂNGELA", "Ângela Paz", "-"},
        {"angela paz", "angela paz", "angela paz"},
        {"strasse", "STRASSE", "STRASSE"},
        {"straß", "Straße", "-"},
        {"𝒜", "𝒜na Lima", "-"},
        {"joão d'á", "João D'Ávila", "-"},
        {"ana", "Ana Lima", "-"},
        {"zz", "-", "-"},
    };
    for (const auto &k : casos) {
        const QString chave = q(k.chave);
        SCOPED_TRACE(k.chave);
        EXPECT_EQ(nome(list.findPrefix(1, chave)), q(k.prefixo));
        EXPECT_EQ(nome(list.findRow(1, chave)), q(k.inteiro));
        EXPECT_EQ(list.findPrefix(1, chave), porLinha(1, chave, true));
        EXPECT_EQ(list.findRow(1, chave), porLinha(1, chave, false));
    }
    // The empty text: the first row by its beginning, the first empty name whole.
    EXPECT_EQ(list.findPrefix(1, QString()), 0);
    EXPECT_EQ(list.findRow(1, QString()), porLinha(1, QString(), false));
    EXPECT_EQ(list.cell(list.findRow(1, QString()), 1), QString());

    // Sorted by the name, as a search by name first does: the first of the
    // equal names in their new order.
    list.sortBy(1, Qt::DescendingOrder);
    for (const auto &k : casos) {
        const QString chave = q(k.chave);
        SCOPED_TRACE(k.chave);
        EXPECT_EQ(list.findPrefix(1, chave), porLinha(1, chave, true));
        EXPECT_EQ(list.findRow(1, chave), porLinha(1, chave, false));
    }

    // Numbers by value, a key that is no number as text; the first row of
    // the list that holds it.
    const auto primeiro = [&](const QString &valor) {
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.cell(r, 2) == valor)
                return r;
        return -1;
    };
    for (const char *chave : {"1234,5", " 1.234,50 ", "1.234,5"})
        EXPECT_EQ(list.findRow(2, q(chave)), primeiro(q("1.234,50"))) << chave;
    EXPECT_EQ(list.findRow(2, q("7")), primeiro(q("7,00")));
    EXPECT_EQ(list.findRow(2, q(" abc ")), primeiro(q("abc")));
    EXPECT_EQ(list.findRow(2, q("8")), -1);
}
