#pragma once

// What the tests that drive the real main window through a day's work share:
// typing into fields as the keyboard does, Alt shortcuts, finding controls by
// name, letting queued events run, and reading the pages of the report shown.

#include "app/Janelas.h"
#include "platform/db/Database.h"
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

// What a day starts from: the module variables fresh, the installation set
// (the managing company, the built-in administrator "Chefe" with the password
// "mestre9", the default date limits), every window registered.
inline void installDay()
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

// Condominium 7 "Residencial Solar" and its clerk RITA (password "baixa1")
// with every right on it.
inline void addClerk(const qvtest::ProgramFolder &folder)
{
    db::Connection sys(folder.systemConnection());
    sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
    sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, bdcon, bdadi, "
               "bdexc, bdalt, cfcon, cfadi, cfexc, cfalt, cfbai) VALUES (2, 'RITA', ?, 'L', "
               "7, 1, 1, 1, 1, 1, 1, 1, 1, 1)"),
             {Transforma_Senha(q("baixa1"))});
}

// Unit 010101, event 001 and the open receipt 000012 of R$ 25,00, as rows of
// condominium 7.
inline constexpr const char *OpenReceiptRows =
    "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Jose da Silva');"
    "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H');"
    "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, situacao, item0, valor0, "
    "vtoth, vtotal) VALUES ('000012', '010101', '1', '2024-02-01', '2024-02-10', '1', 'A', "
    "'001', 2500000, 2500000, 2500000);";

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
        installDay();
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
