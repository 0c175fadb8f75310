// Child windows inside a main window, offscreen: the keyboard taken out of a
// field without the operator leaving it (another window activated, the child
// reached again by Ctrl+Tab or "Janelas", shown maximised by the area) comes
// back to the field as it was, its text whole and not selected, so the next
// key goes on after it. After a box, or a click into it, the field is entered
// again, its text selected.

#include "platform/ui/ChildWindow.h"

#include "platform/ui/ChildShortcuts.h"
#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <string>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// What takes the keyboard out of the first child's field and gives it back.
enum class Way {
    OtherWindow,          // another window of the desktop, then the main one
    CtrlTab,              // to the second child and back
    CtrlTabFromMaximised, // back from the second child maximised
    JanelasFromMaximised, // the same by the "Janelas" entry
    Box,                  // a box shown and answered
    BoxNeverActivated,    // the same where the platform never activates the box,
                          // then another window and the main one again
    ClickAfterCtrlTab,    // to the second child, then a click into the field
    AltKeyOnHeldField,    // the Alt key of its caption, the field holding the keyboard
};

struct Case
{
    Way way;
    const char *afterward; // the field's text once "3" is typed
};

class GivenBack : public ::testing::TestWithParam<Case>
{
protected:
    struct Child
    {
        QMdiSubWindow *sub = nullptr;
        QLineEdit *field = nullptr;
    };

    void SetUp() override
    {
        area = new QMdiArea;
        main.setCentralWidget(area);
        new ui::ChildShortcuts(area);
        first = child();
        second = child();
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        area->setActiveSubWindow(first.sub);
        first.field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(first.field->hasFocus());
        QApplication::processEvents(); // the entry's selection, of nothing yet
        QTest::keyClicks(first.field, q("12"));
        ASSERT_EQ(first.field->text(), q("12"));
        ASSERT_FALSE(first.field->hasSelectedText());
    }

    // A window with a field that selects its text when entered, then another.
    Child child()
    {
        auto *window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        auto *field = new QLineEdit;
        auto *caption = new QLabel(q("&Campo"));
        caption->setBuddy(field);
        layout->addWidget(caption);
        layout->addWidget(field);
        layout->addWidget(new QLineEdit);
        auto *kit = new ui::WindowKit(window);
        kit->setSelectOnEntry(field);
        ui::setFirstField(window, field);
        QMdiSubWindow *sub = area->addSubWindow(window);
        ui::keepFocusOffFrame(sub);
        sub->show();
        return {sub, field};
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
        ASSERT_TRUE(QTest::qWaitFor([this] { return second.field->hasFocus(); }));
    }

    QMainWindow main;
    QMdiArea *area = nullptr;
    Child first, second;
};

} // namespace

TEST_P(GivenBack, TheNextKeyGoesOnUnlessTheFieldIsEnteredAgain)
{
    switch (GetParam().way) {
    case Way::OtherWindow: ASSERT_NO_FATAL_FAILURE(toOtherWindowAndBack()); break;
    case Way::CtrlTab:
        ctrlTab();
        ASSERT_TRUE(second.field->hasFocus());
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
            heldByField = box.isVisible() && first.field->hasFocus() && !box.isActiveWindow();
            box.accept();
        });
        box.exec();
        ASSERT_TRUE(heldByField);
        ASSERT_NO_FATAL_FAILURE(toOtherWindowAndBack());
        break;
    }
    case Way::AltKeyOnHeldField:
        ASSERT_TRUE(first.field->hasFocus());
        QTest::keyClick(first.field, Qt::Key_C, Qt::AltModifier);
        break;
    case Way::ClickAfterCtrlTab:
        ctrlTab();
        ASSERT_TRUE(second.field->hasFocus());
        QTest::mouseClick(first.field, Qt::LeftButton, {}, QPoint(2, first.field->height() / 2));
        break;
    }
    ASSERT_TRUE(QTest::qWaitFor([this] { return first.field->hasFocus(); }));
    EXPECT_EQ(area->activeSubWindow(), first.sub);
    // What the field's entry queued (its selection) runs before the key.
    QApplication::processEvents();
    QTest::keyClicks(first.field, q("3"));
    EXPECT_EQ(first.field->text(), q(GetParam().afterward));
}

namespace {
std::string nameOf(const ::testing::TestParamInfo<Case> &info)
{
    static const char *const names[] = {
        "OtherWindow", "CtrlTab",           "CtrlTabFromMaximised", "JanelasFromMaximised",
        "Box",         "BoxNeverActivated", "ClickAfterCtrlTab",    "AltKeyOnHeldField"};
    return names[int(info.param.way)];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Ways, GivenBack,
                         ::testing::Values(Case{Way::OtherWindow, "123"}, Case{Way::CtrlTab, "123"},
                                           Case{Way::CtrlTabFromMaximised, "123"},
                                           Case{Way::JanelasFromMaximised, "123"},
                                           Case{Way::Box, "3"}, Case{Way::BoxNeverActivated, "3"},
                                           Case{Way::ClickAfterCtrlTab, "3"},
                                           Case{Way::AltKeyOnHeldField, "3"}),
                         nameOf);
