#pragma once

// A field of a window as the operator meets it: the caption that lights when
// the field takes the focus, and what a value typed into it and left with Tab
// gets, the boxes shown for real and closed with Enter (CaixaReal.h).

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/WindowKit.h"
#include "support/CaixaReal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

namespace qvtest {

// The window shown and active, as the operator has it.
inline bool mostraAtiva(QWidget *janela)
{
    janela->show();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela);
}

// Lets queued calls (a refused field's focus coming back) run.
inline void assenta()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(5);
    }
}

// After a box closes, the window manager gives the window back its activation
// (the offscreen platform does not): its focus goes to the control that last
// had it, as a return to the window, not as a Tab into it.
inline void voltaAJanela(QWidget *janela)
{
    assenta();
    if (!QApplication::activeWindow()) {
        QApplication::setActiveWindow(janela);
        QTest::qWaitForWindowActive(janela);
    }
    assenta();
}

// The caption the window's kit lights for the field reached by Tab; empty
// when none lights.
inline QString legendaAcesa(QWidget *campo)
{
    campo->setFocus(Qt::TabFocusReason);
    assenta();
    const auto *kit = campo->window()->findChild<ui::WindowKit *>();
    const QLabel *l = kit ? kit->highlightedCaption() : nullptr;
    return l ? l->text() : QString();
}

// What typing a value into a field and leaving it with Tab brought.
struct Saida
{
    QStringList caixas; // the boxes shown, in order
    bool ficou = false; // the field kept the focus
    QString texto;      // what the field shows afterwards
};

inline QString textoDe(const QWidget *campo)
{
    if (const auto *m = qobject_cast<const ui::MaskedEdit *>(campo))
        return m->maskedText();
    if (const auto *e = qobject_cast<const QLineEdit *>(campo))
        return e->text();
    return {};
}

// The field emptied, `digitado` typed key by key, then Tab; the boxes shown
// for real and closed with Enter.
inline Saida saiComTab(QWidget *campo, const QString &digitado)
{
    campo->setFocus(Qt::TabFocusReason);
    assenta();
    if (auto *e = qobject_cast<QLineEdit *>(campo)) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        e->home(false);
    }
    QTest::keyClicks(campo, digitado);
    CaixasReais caixas;
    QTest::keyClick(campo, Qt::Key_Tab);
    voltaAJanela(campo->window());
    return {caixas.textos(), campo->hasFocus(), textoDe(campo)};
}

} // namespace qvtest
