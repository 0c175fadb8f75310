#pragma once

// The field-by-field sweep of the shell, administration and unit windows:
// which caption lights as the operator tabs round a window, and where the
// focus stands after a question answered on the real box.

#include "platform/ui/SortableList.h"
#include "shell/Cadastro.h"
#include "support/CaixaReal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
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

// The register cycle's questions answered on the real box, from mode 1: a
// code the register lacks, No: the key emptied and focused, idle; Yes: a new
// record, the key kept and locked, the focus in the first data field, where
// Esc is refused with the record kept. Then a code it holds, shown, and the
// deletion question, No: the record stays on screen; Yes: the row gone, idle,
// the focus in the key; the window closes.
inline void cicloPerguntasA(Cadastro &w, QWidget *primeiro, const QString &novo,
                            const QString &existente, const QString &exclusao)
{
    const auto keyEmpty = [&w] {
        return QString(w.campoChave()->text()).remove(u'_').trimmed().isEmpty();
    };
    {
        CaixasReais caixas({ui::Answer::No});
        typeEnterA(w.campoChave(), novo);
        EXPECT_EQ(caixas.textos(),
                  QStringList{QString::fromUtf8("Código Não Cadastrado, Incluir Novo ?")});
        EXPECT_EQ(w.modo(), Cadastro::Ocioso);
        EXPECT_TRUE(keyEmpty());
        EXPECT_TRUE(w.campoChave()->hasFocus());
    }
    {
        CaixasReais caixas({ui::Answer::Yes});
        typeEnterA(w.campoChave(), novo);
        EXPECT_EQ(caixas.textos().size(), 1);
        EXPECT_EQ(w.modo(), Cadastro::Novo);
        EXPECT_FALSE(w.campoChave()->isEnabled());
        EXPECT_TRUE(QString(w.campoChave()->text()).startsWith(novo));
        EXPECT_TRUE(primeiro->hasFocus());
    }
    {
        // Esc in the new record is refused on the real box, answered with
        // its key: the record, its key and the focus stay.
        CaixasReais caixas({ui::Answer::Ok});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settleA();
        ASSERT_EQ(caixas.textos().size(), 1);
        EXPECT_TRUE(caixas.textos()[0].startsWith(QString::fromUtf8(
            "Você não pode abandonar uma operação em andamento, grave ou cancele")))
            << caixas.textos()[0].toStdString();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.modo(), Cadastro::Novo);
        EXPECT_TRUE(QString(w.campoChave()->text()).startsWith(novo));
        EXPECT_TRUE(primeiro->hasFocus());
    }
    w.botao(Cadastro::Botao::Cancelar)->click();
    EXPECT_TRUE(w.campoChave()->hasFocus());

    typeEnterA(w.campoChave(), existente);
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_TRUE(primeiro->hasFocus());
    QPushButton *apagar = w.botao(Cadastro::Botao::Apagar);
    {
        CaixasReais caixas({ui::Answer::No});
        apagar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(apagar, Qt::Key_Space);
        settleA();
        ASSERT_EQ(caixas.textos().size(), 1);
        EXPECT_TRUE(caixas.textos()[0].startsWith(exclusao)) << caixas.textos()[0].toStdString();
        EXPECT_EQ(w.modo(), Cadastro::Registro);
        EXPECT_TRUE(QString(w.campoChave()->text()).startsWith(existente));
        EXPECT_TRUE(apagar->hasFocus());
    }
    {
        CaixasReais caixas({ui::Answer::Yes});
        QTest::keyClick(apagar, Qt::Key_Space);
        settleA();
        EXPECT_EQ(caixas.textos().size(), 1);
        EXPECT_EQ(w.modo(), Cadastro::Ocioso);
        EXPECT_TRUE(keyEmpty());
        EXPECT_TRUE(w.campoChave()->hasFocus());
        EXPECT_EQ(caixas.inesperadas(), 0);
    }
    // Idle again: the window closes.
    w.close();
    EXPECT_FALSE(w.isVisible());
}

// In a search dialog just shown: a search that finds nothing leaves the list
// as it was, shows nothing and keeps the focus in the dialog; then Esc.
inline void pesquisaSemResultadoA(QDialog *d)
{
    d->show();
    QApplication::setActiveWindow(d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    janelaA() = d;
    auto *lista = d->findChild<ui::SortableList *>(QStringLiteral("tdbPesq"));
    const QStringList antes = lista->rows().value(0);
    auto *chave = d->findChild<QLineEdit *>(QStringLiteral("txtPesq"));
    chave->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(chave, QStringLiteral("Xavier"));
    auto *pesquisar = d->findChild<QPushButton *>(QStringLiteral("cmdPesquisar"));
    pesquisar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pesquisar, Qt::Key_Space);
    settleA();
    EXPECT_EQ(lista->rows().value(0), antes);
    EXPECT_TRUE(d->isVisible());
    QWidget *f = QApplication::focusWidget();
    ASSERT_TRUE(f && d->isAncestorOf(f));
    QTest::keyClick(f, Qt::Key_Escape);
    settleA();
}

} // namespace qvtest
