#pragma once

// What the field-by-field tests of the register and list windows share: the
// operator's way into a field (its tab page brought forward first), the
// caption lit while it has the focus, and a value typed and left with Tab.

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/WindowKit.h"
#include "support/CaixaReal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

namespace qvtest::camposD {

// Brings forward the tab pages that hold the field, then gives it the focus.
inline void foca(QWidget *campo)
{
    for (QWidget *p = campo; p; p = p->parentWidget()) {
        auto *pilha = qobject_cast<QStackedWidget *>(p->parentWidget());
        if (!pilha)
            continue;
        if (auto *abas = qobject_cast<QTabWidget *>(pilha->parentWidget()))
            abas->setCurrentWidget(p);
        else
            pilha->setCurrentWidget(p);
    }
    campo->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
}

// The caption lit in the window now, without its trailing blanks; empty when none.
inline QString legendaAcesa(const ui::WindowKit *kit)
{
    const QLabel *l = kit->highlightedCaption();
    return l ? l->text().trimmed() : QString();
}

// Once a real box has closed, the window gets its activation back, as on the
// operator's screen.
inline void reativa(QWidget *janela)
{
    qvtest::voltaAJanela(janela->window());
}

// Types the text into the field and leaves it with Tab, as the operator does;
// a refusal gives the focus back through a queued call, waited for here.
inline void digitaESai(QLineEdit *campo, const QString &texto)
{
    foca(campo);
    // A masked field is typed from its first position, over its prompts.
    if (qobject_cast<ui::MaskedEdit *>(campo))
        campo->setCursorPosition(0);
    else
        campo->selectAll();
    QTest::keyClicks(campo, texto);
    QTest::keyClick(campo, Qt::Key_Tab);
    reativa(campo);
}

} // namespace qvtest::camposD
