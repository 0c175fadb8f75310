#pragma once

// What the tests that drive the real main window through a day's work share:
// typing into fields as the keyboard does, Alt shortcuts, finding controls by
// name, letting queued events run, and reading the pages of the report shown.

#include "platform/report/frmRelatorio.h"
#include "platform/ui/MaskedEdit.h"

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

} // namespace daykit
