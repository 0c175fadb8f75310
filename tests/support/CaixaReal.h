#pragma once

// Message boxes shown for real and answered with a key, as the operator does.
// A scripted answer never shows the box, and so hides what the box's closing
// does to the focus: where the focus or a field after a question matters, the
// test answers through this instead.

#include "platform/ui/MessageBox.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <functional>

namespace qvtest {

class CaixasReais
{
public:
    // One answer per box, in the order the boxes come. A box past the last
    // answer is answered with Enter (its default button) and counted as
    // unexpected.
    explicit CaixasReais(QList<ui::Answer> respostas = {}) : m_respostas(std::move(respostas))
    {
        ui::setUnattended(false);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { responde(); });
        m_timer.start();
    }
    ~CaixasReais()
    {
        m_timer.stop();
        ui::setUnattended(true);
    }
    CaixasReais(const CaixasReais &) = delete;
    CaixasReais &operator=(const CaixasReais &) = delete;

    void push(ui::Answer a) { m_respostas << a; }
    // Runs while each box is up, before it is answered (with its text): what
    // another station does while the operator reads it.
    void enquantoMostra(std::function<void(const QString &)> f) { m_enquanto = std::move(f); }
    // The texts of the boxes shown so far, in order.
    const QStringList &textos() const { return m_textos; }
    int inesperadas() const { return m_inesperadas; }

private:
    static QMessageBox::StandardButton botao(ui::Answer a)
    {
        switch (a) {
        case ui::Answer::Yes: return QMessageBox::Yes;
        case ui::Answer::No: return QMessageBox::No;
        case ui::Answer::Cancel: return QMessageBox::Cancel;
        case ui::Answer::Retry: return QMessageBox::Retry;
        case ui::Answer::Ok: break;
        }
        return QMessageBox::Ok;
    }

    void responde()
    {
        auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!mb || mb == m_ultima || !mb->isVisible())
            return;
        m_ultima = mb;
        m_textos << mb->text();
        if (m_enquanto)
            m_enquanto(mb->text());
        if (m_respostas.isEmpty()) {
            ++m_inesperadas;
            QTest::keyClick(mb, Qt::Key_Return);
            return;
        }
        QAbstractButton *b = mb->button(botao(m_respostas.takeFirst()));
        if (!b || b == mb->defaultButton()) {
            // Enter presses the default button.
            QTest::keyClick(mb, Qt::Key_Return);
            return;
        }
        // Another button: reached with the keyboard and pressed with Space.
        b->setFocus(Qt::TabFocusReason);
        QTest::keyClick(b, Qt::Key_Space);
    }

    QList<ui::Answer> m_respostas;
    QStringList m_textos;
    int m_inesperadas = 0;
    QPointer<QMessageBox> m_ultima;
    QTimer m_timer;
    std::function<void(const QString &)> m_enquanto;
};

// Lets queued calls (a refused field's focus coming back) run.
inline void assenta()
{
    runQueued();
}

// After a box closes, the window manager gives the window back its activation
// (the offscreen platform does not): its focus goes to the control that last
// had it, as a return to the window, not as a Tab into it.
inline void voltaAJanela(QWidget *janela)
{
    assenta();
    if (!QApplication::activeWindow()) {
        QApplication::setActiveWindow(janela);
        [[maybe_unused]] const bool ativa = QTest::qWaitForWindowActive(janela);
    }
    assenta();
}

} // namespace qvtest
