#pragma once

// The field-by-field sweep of the shell, administration and unit windows:
// which caption lights as the operator tabs round a window, and where the
// focus stands after a question answered on the real box.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

namespace qvtest {

// The window under test. When a real message box closes, a window manager
// gives the window it belongs to the activation back, and Qt its focus back
// to the control the window last focused; the offscreen platform leaves no
// window active, so settleA does that part of the window manager's work.
inline QPointer<QWidget> &janelaA()
{
    static QPointer<QWidget> w;
    return w;
}

// Posted focus moves, selections and queued refocusing run.
inline void settleA()
{
    for (int i = 0; i < 4; ++i) {
        QApplication::processEvents();
        QWidget *w = janelaA();
        const QWidget *modal = QApplication::activeModalWidget();
        if (w && w->isVisible() && !QApplication::activeWindow() && (!modal || modal == w))
            QApplication::setActiveWindow(w);
    }
}

// The texts of the window's captions painted blue now: labels, and the check
// boxes and option buttons that light their own text.
inline QStringList captionsLit(const QWidget *window)
{
    const QColor blue(0, 0, 255);
    QStringList out;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || qobject_cast<QPushButton *>(w))
            continue;
        if (w->palette().color(QPalette::Active, w->foregroundRole()) != blue)
            continue;
        if (auto *l = qobject_cast<QLabel *>(w))
            out << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            out << b->text();
    }
    return out;
}

// The focused control's name, "=" and the caption lit while it has the focus
// (nothing after "=" when none is): one step of a lap.
inline QString stepA(const QWidget *window)
{
    const QWidget *f = QApplication::focusWidget();
    // A field that is a composite (a date's line edit) is named by its owner.
    while (f && f->objectName().isEmpty() && f->parentWidget() != window)
        f = f->parentWidget();
    return (f ? f->objectName() : QStringLiteral("(none)")) + u'=' + captionsLit(window).join(u'|');
}

// From the field, `steps` Tab presses round the window, as the operator goes:
// each control reached with the caption it lights.
inline QStringList lapA(QWidget *window, QWidget *from, int steps)
{
    from->setFocus(Qt::TabFocusReason);
    settleA();
    QStringList out{stepA(window)};
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        settleA();
        out << stepA(window);
    }
    return out;
}

// A lap against the one expected, step by step.
inline void expectLapA(const QStringList &got, const QStringList &want)
{
    EXPECT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < std::min(got.size(), want.size()); ++i)
        EXPECT_EQ(got[i].toStdString(), want[i].toStdString()) << "step " << i;
}

// The operator types into a field, emptied first, and presses Enter.
inline void typeEnterA(QLineEdit *field, const QString &text)
{
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    field->setCursorPosition(0);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settleA();
}

} // namespace qvtest
