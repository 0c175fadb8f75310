#pragma once

// A field of a window as the operator meets it: the caption that lights when
// the field takes the focus, and what a value typed into it and left with Tab
// gets, the boxes shown for real and closed with Enter (CaixaReal.h).

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "support/CaixaReal.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace qvtest {

// The window shown and active, as the operator has it.
inline bool mostraAtiva(QWidget *janela)
{
    janela->show();
    QApplication::setActiveWindow(janela);
    return QTest::qWaitForWindowActive(janela);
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

// One field of a table of windows: the window, built afresh; the field once
// the window is shown (a filter row chooses its field, a tab is brought
// forward); the caption lit on entry ("" none); a value beyond the field's
// range and how its refusal begins (no value: nothing to try).
struct CasoDeCampo
{
    const char *nome;
    std::function<std::unique_ptr<QWidget>()> janela;
    std::function<QWidget *(QWidget *)> campo;
    const char *legenda;
    const char *digitado = nullptr;
    const char *recusa = nullptr;
};

template <typename W> std::function<std::unique_ptr<QWidget>()> janela()
{
    return [] { return std::make_unique<W>(); };
}

template <typename W> std::function<QWidget *(QWidget *)> campo(std::function<QWidget *(W *)> f)
{
    return [f](QWidget *w) { return f(static_cast<W *>(w)); };
}

// Each case's caption, then its value left with Tab: one refusal, naming the
// field, and the field keeps the focus and the text as typed (a date's
// slashes aside).
inline void confereCampos(const QList<CasoDeCampo> &casos)
{
    for (const CasoDeCampo &k : casos) {
        SCOPED_TRACE(k.nome);
        std::unique_ptr<QWidget> w = k.janela();
        ASSERT_TRUE(mostraAtiva(w.get()));
        QWidget *f = k.campo(w.get());
        EXPECT_EQ(legendaAcesa(f), QString::fromUtf8(k.legenda));
        if (!k.digitado)
            continue;
        const Saida s = saiComTab(f, QString::fromUtf8(k.digitado));
        EXPECT_EQ(s.caixas.size(), 1) << s.caixas.join(u'|').toStdString();
        EXPECT_TRUE(s.caixas.value(0).startsWith(QString::fromUtf8(k.recusa)))
            << s.caixas.value(0).toStdString();
        EXPECT_TRUE(s.ficou);
        EXPECT_EQ(QString(s.texto).remove(u'/'), QString::fromUtf8(k.digitado));
        // Closing it asks nothing.
        ui::ScriptedResponder nenhuma;
        w->close();
        EXPECT_TRUE(nenhuma.shown().isEmpty());
    }
}

} // namespace qvtest
