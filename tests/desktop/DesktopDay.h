#pragma once

// The real main window on the virtual desktop, as the operator meets it: a
// temporary program folder with a condominium and its clerk, the login typed
// into the real login window, the main window shown maximized as the program
// shows it; message boxes shown for real and answered with keys typed on the
// display, as the operator answers them.

#include "VirtualDesktop.h"
#include "app/DayKit.h"
#include "app/Janelas.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QKeySequence>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComplex>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace qvtest {

// A fixed wait (about 90 ms of turns), to show an absence: what the program
// did not do, it does not do late either. Each caller says which absence it
// shows. An effect the test caused is waited for with roundTrip() instead.
inline void settleOnDesktop()
{
    for (int i = 0; i < 6; ++i) {
        QApplication::processEvents();
        QTest::qWait(15);
    }
}

// The main window iconified (the keyboard out of the program) and brought
// back from the task bar.
inline void iconifyAndBringBack(QWidget *main)
{
    ASSERT_TRUE(iconify(main));
    QV_ASSERT_EVENTUALLY(main->isMinimized() && !QApplication::focusWidget());
    ASSERT_TRUE(activate(main));
}

// Show-desktop pressed twice: every window hidden, then shown again.
inline void showDesktopTwice(QWidget *main)
{
    ASSERT_TRUE(typeKeys({QStringLiteral("super+d")}));
    QV_ASSERT_EVENTUALLY(!main->isActiveWindow() && !QApplication::focusWidget());
    ASSERT_TRUE(typeKeys({QStringLiteral("super+d")}));
}

// The frame of a child window inside the main window.
inline QMdiSubWindow *frameOf(QWidget *window)
{
    return window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr;
}

// A click on a button a widget draws itself (a frame's), at its place in
// the widget.
inline bool clickButton(QWidget *w, const QRect &button)
{
    if (button.isEmpty())
        return false;
    // The widget finds its button by the pointer's moves: one beside it
    // first, should the pointer already stand there.
    const QPoint at = w->mapToGlobal(button.center());
    QCursor::setPos(at + QPoint(0, button.height()));
    // The move beside the button reaches the widget before the click.
    return roundTrip() && clickAt(at);
}

// A click on a button of the frame's title bar (minimise, or restore on a
// minimised frame), where the style draws it for the frame's state.
inline bool clickTitleButton(QMdiSubWindow *sub, QStyle::SubControl which)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = sub->windowState() | Qt::WindowActive;
    opt.state |= QStyle::State_Active;
    opt.rect =
        QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
    return clickButton(sub, sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, which, sub));
}

// A click on a button of the frame (minimise, restore, maximise) where the
// operator finds it: maximised inside the main window, the frame shows no
// title bar and its buttons stand at the right of the menu bar.
inline bool clickFrameButton(QMdiSubWindow *sub, QStyle::SubControl which)
{
    auto *bar = sub->window()->findChild<QMenuBar *>();
    QWidget *corner = bar ? bar->cornerWidget(Qt::TopRightCorner) : nullptr;
    if (!sub->isMaximized() || !corner || !corner->isVisible())
        return clickTitleButton(sub, which);
    QStyleOptionComplex opt;
    opt.initFrom(corner);
    opt.subControls =
        QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QStyle::SubControl button =
        which == QStyle::SC_TitleBarMinButton      ? QStyle::SC_MdiMinButton
        : which == QStyle::SC_TitleBarNormalButton ? QStyle::SC_MdiNormalButton
                                                   : QStyle::SC_MdiCloseButton;
    return clickButton(
        corner, corner->style()->subControlRect(QStyle::CC_MdiControls, &opt, button, corner));
}

// The xdotool name of the key that types a character of a code or a login.
inline QString keyName(QChar c)
{
    if (c == u' ')
        return QStringLiteral("space");
    if (c == u',')
        return QStringLiteral("comma");
    return QString(c);
}

// Types the text character by character, then the keys after it.
inline bool typeText(const QString &text, const QStringList &after = {})
{
    QStringList keys;
    for (const QChar c : text)
        keys << keyName(c);
    keys << after;
    return typeKeys(keys);
}

// The xdotool name of the Alt key of a caption ("Canc&elar" → "alt+e").
inline QString altKeyOf(const QString &caption)
{
    const QKeySequence k = QKeySequence::mnemonic(caption);
    if (k.isEmpty())
        return {};
    return QStringLiteral("alt+") + QKeySequence(k[0].key()).toString().toLower();
}

// Message boxes shown for real: each, once the window manager has made it
// the active window, is answered with the next keys of the script, typed on
// the display, or with a click on its default button where the script says
// ClickDefault. A box past the script is answered with Return and counted as
// unexpected.
class KeysOnBoxes
{
public:
    KeysOnBoxes()
    {
        ui::setUnattended(false);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start();
    }
    ~KeysOnBoxes()
    {
        m_timer.stop();
        ui::setUnattended(true);
    }
    KeysOnBoxes(const KeysOnBoxes &) = delete;
    KeysOnBoxes &operator=(const KeysOnBoxes &) = delete;

    static constexpr const char *ClickDefault = "click:default";
    void push(const QStringList &keys) { m_script << keys; }
    const QStringList &texts() const { return m_texts; }
    int answered() const { return int(m_texts.size()); }
    int unexpected() const { return m_unexpected; }

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == m_last || !box->isVisible() || QApplication::activeWindow() != box)
            return;
        m_last = box;
        m_texts << box->text();
        QStringList keys{QStringLiteral("Return")};
        if (m_script.isEmpty())
            ++m_unexpected;
        else
            keys = m_script.takeFirst();
        QAbstractButton *button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (keys == QStringList{QString::fromLatin1(ClickDefault)} && button)
            clickAt(button->mapToGlobal(button->rect().center()));
        else
            typeKeys(keys);
    }

    QList<QStringList> m_script;
    QStringList m_texts;
    int m_unexpected = 0;
    QPointer<QMessageBox> m_last;
    QTimer m_timer;
};

// The login typed into the real login window once the window manager has
// made it the active window, as the operator types it.
class LoginTypist
{
public:
    LoginTypist(const QString &login, const QString &password)
    {
        ui::setUnattended(false);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this, login, password] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (m_typed || !d || d->objectName() != daykit::q("frmSenha")
                || QApplication::activeWindow() != d)
                return;
            m_typed = true;
            typeText(login, {QStringLiteral("Return")});
            typeText(password, {QStringLiteral("Return")});
        });
        m_timer.start();
    }
    ~LoginTypist()
    {
        m_timer.stop();
        ui::setUnattended(true);
    }
    LoginTypist(const LoginTypist &) = delete;
    LoginTypist &operator=(const LoginTypist &) = delete;

    bool typed() const { return m_typed; }

private:
    bool m_typed = false;
    QTimer m_timer;
};

// A day on the desktop: condominium 7 with its clerk RITA, who has every
// right, and the built-in administrator "Chefe".
struct DesktopDay : ::testing::Test
{
    ProgramFolder folder;

    void SetUp() override
    {
        daykit::installDay();
        gPath = folder.path();
        // A condominium database as the set-up after login makes it: with
        // its two companies "(Nenhum)".
        db::Connection(folder.makeCondominium(7))
            .exec(
                daykit::q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '0'), "
                          "(0, '(Nenhum)', '1')"));
        daykit::addClerk(folder);
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gErros.limpa();
        ui::setBusy(false);
    }

    // The program's start: the login typed into the real login window, then
    // the main window shown maximized and activated by the window manager.
    bool start(mdiQuintavela &w, const QString &login, const QString &password)
    {
        LoginTypist typist(login, password);
        const bool ok = w.startup(folder.path());
        if (!ok || !typist.typed())
            return false;
        w.showMaximized();
        return waitForActive(&w);
    }

    // The operator tabs once round the window with the Tab key, from the
    // control that has the focus back to it.
    static void tabRound(QWidget *from)
    {
        ASSERT_TRUE(from->hasFocus());
        for (int i = 0; i < 40; ++i) {
            // Each Tab waited for: on a loaded machine a second one typed
            // before the first arrives would step over the control.
            QWidget *before = QApplication::focusWidget();
            ASSERT_TRUE(typeKeys({QStringLiteral("Tab")}));
            QV_ASSERT_EVENTUALLY(QApplication::focusWidget() != before);
            if (from->hasFocus())
                return;
        }
        FAIL() << "the Tab never came back to " << from->objectName().toStdString();
    }

    // The clerk's start, over condominium 7 holding the rows of the statements.
    bool startAsClerk(mdiQuintavela &w, const char *rows)
    {
        db::Connection(Conexao_Condominio(7)).execRaw(daykit::q(rows));
        return start(w, daykit::q("rita"), daykit::q("baixa1"));
    }

    // The window's entry of the "Janelas" menu, chosen with clicks.
    static void chooseInJanelas(mdiQuintavela &w, QMdiSubWindow *sub)
    {
        QMenu *janelas = w.menu(daykit::q("mnuJanelas"));
        ASSERT_TRUE(janelas);
        const QRect title = w.menuBar()->actionGeometry(janelas->menuAction());
        ASSERT_TRUE(clickAt(w.menuBar()->mapToGlobal(title.center())));
        QV_ASSERT_EVENTUALLY(janelas->isVisible());
        QAction *entry = nullptr;
        for (QAction *a : janelas->actions())
            if (a->objectName() == daykit::q("mnuJanelaAberta")
                && a->text().endsWith(sub->windowTitle()))
                entry = a;
        ASSERT_TRUE(entry);
        ASSERT_TRUE(clickAt(janelas->mapToGlobal(janelas->actionGeometry(entry).center())));
        QV_ASSERT_EVENTUALLY(!janelas->isVisible());
    }

    // The child window the menu entry opens, active, or null.
    static QWidget *open(mdiQuintavela &w, const char *entry, const char *window)
    {
        QAction *a = w.action(daykit::q(entry));
        if (!a || !a->isEnabled())
            return nullptr;
        a->trigger();
        // The opened window's activation and focus have come before it is
        // looked up.
        if (!roundTrip())
            return nullptr;
        return w.openChild(daykit::q(window));
    }
};

} // namespace qvtest
