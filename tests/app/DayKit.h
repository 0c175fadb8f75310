#pragma once

// What the tests that drive the real main window through a day's work share:
// typing into fields as the keyboard does, Alt shortcuts, finding controls by
// name, letting queued events run, and reading the pages of the report shown.

#include "app/Janelas.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace daykit {

inline QString q(const char *s)
{
    return QString::fromUtf8(s);
}

inline void settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

template <class T> T *control(QWidget *window, const char *name)
{
    T *c = window ? window->findChild<T *>(q(name)) : nullptr;
    EXPECT_TRUE(c) << "no control " << name;
    return c;
}

// Typed into the field (emptied first) and left with Enter.
inline void type(QWidget *window, const char *name, const QString &text)
{
    auto *field = control<QLineEdit>(window, name);
    if (!field)
        return;
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    if (auto *m = qobject_cast<ui::MaskedEdit *>(field))
        m->clearToPrompts();
    else
        field->clear();
    field->setCursorPosition(0);
    // The test's key events carry plain ASCII; accented letters arrive as
    // the keyboard's composed text does.
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(field, ch.toLatin1());
        else
            field->insert(QString(ch));
    }
    QTest::keyClick(field, Qt::Key_Return);
    settle();
}

// The button pressed through its Alt shortcut, as the keyboard user does.
inline void alt(QWidget *window, Qt::Key key)
{
    QApplication::setActiveWindow(window->window());
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    settle();
}

// The texts of every page of the report window, in order.
inline QStringList pageTexts()
{
    QStringList t;
    if (frmRelatorio *r = frmRelatorio::current())
        for (const report::Page &p : r->document().pages)
            t << p.texts();
    return t;
}

// Fresh module variables, the installation set and every window registered,
// as the program starts.
inline void prepareDay()
{
    Reinicia_Variaveis();
    gErros.limpa();
    Instalacao i;
    i.empresa = q("Boa Vista Administradora").leftJustified(40, u' ');
    i.adminLogin = q("Chefe");
    i.adminSenha = Transforma_Mestre(q("mestre9"));
    i.dataMinima = Instalacao::dataMinimaPadrao();
    i.dataMaxima = Instalacao::dataMaximaPadrao();
    defineInstalacao(i);
    gNomeCliente = i.empresa;
    registraJanelas();
}

// A day through the main window: a program folder with the report templates
// the day prints, the installation set, every window registered, and message
// boxes answered by script.
struct Day : ::testing::Test
{
    explicit Day(QStringList templates = {}) : m_templates(std::move(templates)) {}

    qvtest::ProgramFolder folder;
    ui::ScriptedResponder boxes;

    void SetUp() override
    {
        prepareDay();
        for (const QString &rpt : m_templates)
            ASSERT_TRUE(folder.copyFromApp(rpt)) << rpt.toStdString();
    }

    void TearDown() override
    {
        if (frmRelatorio *r = frmRelatorio::current())
            r->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gErros.limpa();
        ui::setBusy(false);
    }

    // The texts of the boxes shown since the last call.
    QStringList said()
    {
        const QStringList t = boxes.texts();
        boxes.clear();
        return t;
    }

    // The window the menu entry opens, or null (the test has failed).
    QWidget *open(mdiQuintavela &w, const char *entry, const char *window)
    {
        QAction *a = w.action(q(entry));
        EXPECT_TRUE(a && a->isEnabled()) << entry;
        if (!a || !a->isEnabled())
            return nullptr;
        a->trigger();
        settle();
        QWidget *child = w.openChild(q(window));
        EXPECT_TRUE(child) << window;
        return child;
    }

    // Esc closes the window, as "&Sair" would.
    void escape(mdiQuintavela &w, QWidget *child, const char *window)
    {
        QApplication::setActiveWindow(&w);
        child->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_EQ(w.openChild(q(window)), nullptr) << window;
    }

private:
    QStringList m_templates;
};

} // namespace daykit
