// Child windows inside a main window, offscreen: the keyboard taken out of a
// field without the operator leaving it (another window activated, the child
// reached again by Ctrl+Tab or "Janelas", shown maximised by the area, its
// frame maximised or minimised and restored) comes back to the field as it
// was, its text whole and not selected, so the next key goes on after it, and
// the field heard nothing meanwhile: no date committed, no amount formatted,
// no check run, no grid edit ended. The same holds for every kind of field the
// windows use. After a box, or a click into it, the field is entered again,
// its text selected.

#include "platform/ui/ChildWindow.h"

#include "platform/ui/CheckedEdits.h"
#include "platform/ui/ChildShortcuts.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/WindowKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// The kinds of field the windows use.
enum class Kind { Text, Masked, Date, Amount, Combo, SpinBox, MultiLine, CellEditor };

// What takes the keyboard out of the first child's field and gives it back.
enum class Way {
    OtherWindow,          // another window of the desktop, then the main one
    CtrlTab,              // to the second child and back
    CtrlTabFromMaximised, // back from the second child maximised
    JanelasFromMaximised, // the same by the "Janelas" entry
    Maximised,            // the child's own frame maximised
    MinimisedAndRestored, // the child's own frame minimised, then restored
    Box,                  // a box shown and answered
    BoxNeverActivated,    // the same where the platform never activates the box,
                          // then another window and the main one again
    ClickAfterCtrlTab,    // to the second child, then a click into the field
    AltKeyOnHeldField,    // the Alt key of its caption, the field holding the keyboard
};

// Whether the field is entered again (its text selected for the next key to
// replace) or merely given back.
bool entersAgain(Way way)
{
    return way == Way::Box || way == Way::BoxNeverActivated || way == Way::ClickAfterCtrlTab
           || way == Way::AltKeyOnHeldField;
}

struct Case
{
    Kind kind;
    Way way;
};

// The text a field shows (a masked field with its literals and prompts).
QString textOf(QWidget *w)
{
    if (auto *m = qobject_cast<ui::MaskedEdit *>(w))
        return m->maskedText();
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *s = qobject_cast<QAbstractSpinBox *>(w))
        return s->text();
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    return {};
}

class GivenBack : public ::testing::TestWithParam<Case>
{
protected:
    struct Child
    {
        QMdiSubWindow *sub = nullptr;
        QWidget *field = nullptr;    // the field the caption's Alt key reaches
        QLineEdit *after = nullptr;  // the field after it
        QLineEdit *before = nullptr; // the window's first field, before it
    };

    void SetUp() override
    {
        area = new QMdiArea;
        main.setCentralWidget(area);
        new ui::ChildShortcuts(area);
        first = child(GetParam().kind);
        second = child(Kind::Text);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        area->setActiveSubWindow(first.sub);
        first.field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(first.field->hasFocus());
        QApplication::processEvents(); // the entry's selection
        if (auto *grid = qobject_cast<QTableWidget *>(first.field)) {
            grid->setCurrentCell(0, 0);
            grid->edit(grid->currentIndex());
            typed = QApplication::focusWidget();
            ASSERT_TRUE(typed && grid->isAncestorOf(typed));
            QApplication::processEvents(); // the editor's entry
        } else {
            typed = first.field;
        }
        // A date already there, the operator typing over its day.
        if (auto *date = qobject_cast<ui::DateEdit *>(typed)) {
            date->deselect();
            date->setCursorPosition(0);
        }
        QTest::keyClicks(typed, q("12"));
        given = textOf(typed);
        ASSERT_TRUE(given.startsWith(q("12")) || given.contains(q("12"))) << given.toStdString();
        ASSERT_EQ(heard, 0);
    }

    // A window with a first field, the field of the kind asked with its caption,
    // and another field after it. Leaving the field counts in `heard`.
    Child child(Kind kind)
    {
        auto *window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        auto *before = new QLineEdit;
        layout->addWidget(before);
        QWidget *field = nullptr;
        switch (kind) {
        case Kind::Text: field = new QLineEdit; break;
        case Kind::Masked: field = new ui::MaskedEdit(q("#####-###")); break;
        case Kind::Date: {
            auto *date = new ui::DateEdit;
            date->setDate(QDate(2024, 2, 10));
            QObject::connect(date, &ui::DateEdit::dateChanged, window, [this] { ++heard; });
            field = date;
            break;
        }
        case Kind::Amount: field = new ui::NumberEdit; break;
        case Kind::Combo: {
            auto *combo = new QComboBox;
            combo->setEditable(true);
            field = combo;
            break;
        }
        case Kind::SpinBox: {
            auto *spin = new QSpinBox;
            spin->setRange(0, 9999);
            field = spin;
            break;
        }
        case Kind::MultiLine: field = new QPlainTextEdit; break;
        case Kind::CellEditor: {
            auto *grid = new QTableWidget(2, 2);
            // (A minimise asks the grid's check first, so that no refused
            // value is set aside: what counts is what reaches the cell.)
            new ui::CheckedEdits(grid, [](const QModelIndex &, const QString &) { return true; });
            QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, window,
                             [this] { ++heard; });
            field = grid;
            break;
        }
        }
        auto *caption = new QLabel(q("&Campo"));
        caption->setBuddy(field);
        layout->addWidget(caption);
        layout->addWidget(field);
        auto *after = new QLineEdit;
        layout->addWidget(after);
        auto *kit = new ui::WindowKit(window);
        kit->setSelectOnEntry(field);
        kit->onLeave(field, [this] {
            ++heard;
            return true;
        });
        ui::setFirstField(window, before);
        QMdiSubWindow *sub = area->addSubWindow(window);
        ui::keepFocusOffFrame(sub);
        sub->show();
        return {sub, field, after, before};
    }

    // The second child holds the keyboard.
    bool inSecond() const
    {
        return second.sub->widget()->isAncestorOf(QApplication::focusWidget());
    }

    void ctrlTab()
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    }

    // Another window of the desktop takes the keyboard, then the main one.
    void toOtherWindowAndBack()
    {
        QWidget other;
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    }

    // To the second child, maximised.
    void toSecondMaximised()
    {
        ctrlTab();
        ASSERT_EQ(area->activeSubWindow(), second.sub);
        second.sub->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([this] { return inSecond(); }));
    }

    QMainWindow main;
    QMdiArea *area = nullptr;
    Child first, second;
    QPointer<QWidget> typed; // where "12" was typed: the field, or its grid's editor
    QString given;           // what it showed then
    int heard = 0;           // leave checks run, dates committed, cells written
};

} // namespace

TEST_P(GivenBack, TheNextKeyGoesOnUnlessTheFieldIsEnteredAgain)
{
    switch (GetParam().way) {
    case Way::OtherWindow: ASSERT_NO_FATAL_FAILURE(toOtherWindowAndBack()); break;
    case Way::CtrlTab:
        ctrlTab();
        ASSERT_TRUE(inSecond());
        ctrlTab();
        break;
    case Way::CtrlTabFromMaximised:
        ASSERT_NO_FATAL_FAILURE(toSecondMaximised());
        ctrlTab();
        break;
    case Way::JanelasFromMaximised:
        ASSERT_NO_FATAL_FAILURE(toSecondMaximised());
        ui::bringForward(first.sub);
        break;
    case Way::Maximised:
        first.sub->showMaximized();
        ASSERT_TRUE(QTest::qWaitFor([this] { return first.sub->isMaximized(); }));
        break;
    case Way::MinimisedAndRestored:
        first.sub->showMinimized();
        // The keyboard goes on to the other window meanwhile.
        ASSERT_TRUE(QTest::qWaitFor([this] { return inSecond(); }));
        ui::bringForward(first.sub);
        break;
    case Way::Box: {
        QMessageBox box(QMessageBox::Information, q("Quintavela"), q("Aviso"), QMessageBox::Ok,
                        &main);
        box.setWindowModality(Qt::ApplicationModal);
        // Answered once the box holds the keyboard.
        bool held = false;
        QTimer::singleShot(0, &box, [&box, &held] {
            held = QTest::qWaitFor([&box] { return box.isActiveWindow(); });
            box.accept();
        });
        box.exec();
        ASSERT_TRUE(held);
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        break;
    }
    case Way::BoxNeverActivated: {
        QMessageBox box(QMessageBox::Information, q("Quintavela"), q("Aviso"), QMessageBox::Ok,
                        &main);
        box.setWindowModality(Qt::ApplicationModal);
        box.setAttribute(Qt::WA_ShowWithoutActivating);
        // Answered while the field still holds the keyboard.
        bool heldByField = false;
        QTimer::singleShot(0, &box, [this, &box, &heldByField] {
            heldByField = box.isVisible() && typed->hasFocus() && !box.isActiveWindow();
            box.accept();
        });
        box.exec();
        ASSERT_TRUE(heldByField);
        ASSERT_NO_FATAL_FAILURE(toOtherWindowAndBack());
        break;
    }
    case Way::AltKeyOnHeldField:
        ASSERT_TRUE(typed->hasFocus());
        QTest::keyClick(typed, Qt::Key_C, Qt::AltModifier);
        break;
    case Way::ClickAfterCtrlTab:
        ctrlTab();
        ASSERT_TRUE(inSecond());
        QTest::mouseClick(typed, Qt::LeftButton, {}, QPoint(2, typed->height() / 2));
        break;
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return typed && typed->hasFocus(); }));
    EXPECT_EQ(area->activeSubWindow(), first.sub);
    // What the field's entry queued (its selection) runs before the key.
    QApplication::processEvents();
    QTest::keyClicks(typed, q("3"));
    const QString now = textOf(typed);
    if (entersAgain(GetParam().way)) {
        // The "3" replaced the whole text.
        EXPECT_FALSE(now.contains(q("12"))) << now.toStdString();
        EXPECT_TRUE(now.contains(u'3')) << now.toStdString();
        return;
    }
    // The "3" goes on right after the "12", nothing of the field changed
    // meanwhile: the date stays as typed (12/32/2024 can come of no commit),
    // the amount unformatted, the grid's edit open on its cell.
    QString expected = given;
    const qsizetype at = given.indexOf(q("12")) + 2;
    if (qobject_cast<ui::MaskedEdit *>(typed.data()))
        expected[given[at] == u'/' || given[at] == u'-' ? at + 1 : at] = u'3';
    else
        expected.insert(at, u'3');
    EXPECT_EQ(now, expected);
    EXPECT_EQ(heard, 0);
}

namespace {
std::string nameOf(const ::testing::TestParamInfo<Case> &info)
{
    static const char *const kinds[] = {"Text",  "Masked",  "Date",      "Amount",
                                        "Combo", "SpinBox", "MultiLine", "CellEditor"};
    static const char *const ways[] = {"OtherWindow",
                                       "CtrlTab",
                                       "CtrlTabFromMaximised",
                                       "JanelasFromMaximised",
                                       "Maximised",
                                       "MinimisedAndRestored",
                                       "Box",
                                       "BoxNeverActivated",
                                       "ClickAfterCtrlTab",
                                       "AltKeyOnHeldField"};
    return std::string(kinds[int(info.param.kind)]) + ways[int(info.param.way)];
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    for (Kind kind : {Kind::Text, Kind::Masked, Kind::Date, Kind::Amount, Kind::Combo,
                      Kind::SpinBox, Kind::MultiLine, Kind::CellEditor})
        for (Way way :
             {Way::OtherWindow, Way::CtrlTab, Way::CtrlTabFromMaximised, Way::JanelasFromMaximised,
              Way::Maximised, Way::MinimisedAndRestored, Way::Box, Way::BoxNeverActivated,
              Way::ClickAfterCtrlTab, Way::AltKeyOnHeldField})
            // The caption's Alt key and a click reach a grid, not its open
            // editor; a click on a drop-down list opens it.
            if ((kind != Kind::CellEditor
                 || (way != Way::ClickAfterCtrlTab && way != Way::AltKeyOnHeldField))
                && (kind != Kind::Combo || way != Way::ClickAfterCtrlTab))
                all.push_back({kind, way});
    return all;
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Ways, GivenBack, ::testing::ValuesIn(cases()), nameOf);

namespace {
// The field left from outside its window: the keyboard taken to another
// window, then a click on another field of the field's own window.
class LeftLater : public GivenBack
{
};
} // namespace

// The operator leaves the field only when another control of its window takes
// the keyboard, however long after the keyboard went away: the field is told
// then, and does what leaving it does (an amount is formatted, a grid's edit
// is written into its cell and closed).
TEST_P(LeftLater, TheFieldIsLeftWhenAnotherControlOfItsWindowTakesTheKeyboard)
{
    // The focus-outs the field (or its grid's editor) hears.
    struct FocusOuts : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::FocusOut;
            return false;
        }
    } outs;
    typed->installEventFilter(&outs);
    ctrlTab();
    ASSERT_TRUE(inSecond());
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(outs.count, 0);
    QTest::mouseClick(first.after, Qt::LeftButton, {}, QPoint(2, first.after->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([this] { return first.after->hasFocus(); }));
    EXPECT_GT(heard, 0);
    EXPECT_EQ(outs.count, 1);
    if (auto *grid = qobject_cast<QTableWidget *>(first.field)) {
        EXPECT_EQ(grid->item(0, 0) ? grid->item(0, 0)->text() : QString(), q("12"));
        EXPECT_EQ(grid->indexWidget(grid->model()->index(0, 0)), nullptr);
    } else {
        EXPECT_EQ(textOf(first.field), q("12,00"));
    }

    // Told once: the window's other controls entered later tell it nothing
    // more.
    const int told = heard;
    QTest::mouseClick(first.before, Qt::LeftButton, {}, QPoint(2, first.before->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([this] { return first.before->hasFocus(); }));
    QTest::mouseClick(first.after, Qt::LeftButton, {}, QPoint(2, first.after->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([this] { return first.after->hasFocus(); }));
    QTest::mouseClick(first.before, Qt::LeftButton, {}, QPoint(2, first.before->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([this] { return first.before->hasFocus(); }));
    EXPECT_EQ(outs.count, 1);
    EXPECT_EQ(heard, told);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LeftLater,
                         ::testing::Values(Case{Kind::Amount, Way::CtrlTab},
                                           Case{Kind::CellEditor, Way::CtrlTab}),
                         nameOf);

namespace {
// How the operator answers the box that refuses what a cell holds.
enum class Answer { Key, Click };

class RefusedCell : public ::testing::TestWithParam<Answer>
{
};
} // namespace

// The box refusing a cell's text gives the cell back entered again, its text
// selected for the correction, whether its button was pressed by a key or
// clicked: the next key replaces the text, and nothing reached the cell.
TEST_P(RefusedCell, ComesBackSelectedHoweverTheBoxIsAnswered)
{
    QMainWindow main;
    auto *area = new QMdiArea;
    main.setCentralWidget(area);
    new ui::ChildShortcuts(area);
    auto *window = new QWidget;
    auto *layout = new QVBoxLayout(window);
    auto *grid = new QTableWidget(2, 2);
    layout->addWidget(grid);
    layout->addWidget(new QLineEdit);
    new ui::WindowKit(window);
    int refused = 0;
    const Answer answer = GetParam();
    new ui::CheckedEdits(grid, [&](const QModelIndex &, const QString &text) {
        if (text != q("45"))
            return true;
        ++refused;
        QMessageBox box(QMessageBox::Warning, q("Atenção..."), q("O campo não aceita 45"),
                        QMessageBox::Ok, &main);
        QTimer::singleShot(0, &box, [&box, answer] {
            if (!QTest::qWaitFor([&box] { return box.isActiveWindow(); }))
                box.reject();
            else if (answer == Answer::Key)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            else
                QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
        });
        box.exec();
        return false;
    });
    QMdiSubWindow *sub = area->addSubWindow(window);
    ui::keepFocusOffFrame(sub);
    sub->show();
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(0, 0);
    grid->edit(grid->currentIndex());
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, q("45"));
    QTest::keyClick(editor, Qt::Key_Tab);
    ASSERT_EQ(refused, 1);
    // The main window active again once the box has gone, as a desktop makes it.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return editor && editor->hasFocus() && editor->selectedText() == q("45"); }));
    QTest::keyClicks(editor, q("5"));
    EXPECT_EQ(editor->text(), q("5"));
    EXPECT_TRUE(grid->item(0, 0) == nullptr || grid->item(0, 0)->text().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Answers, RefusedCell, ::testing::Values(Answer::Key, Answer::Click),
                         [](const ::testing::TestParamInfo<Answer> &info) {
                             return std::string(info.param == Answer::Key ? "Key" : "Click");
                         });
