/*
 * Supplies the default hand-over steps, which find the main window among the top-level widgets and
 * ask it for a window; with no main window they do nothing.
 */
#include "billing/Navegacao.h"

#include "shell/mdiQuintavela.h"

#include <QApplication>
#include <QTimer>

namespace billing {

namespace {
mdiQuintavela *principal()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mdi = qobject_cast<mdiQuintavela *>(w))
            return mdi;
    return nullptr;
}
} // namespace

std::function<void()> abreEmissaoManual = [] {
    if (mdiQuintavela *mdi = principal())
        mdi->showChild(QStringLiteral("frmRecibos"));
};

std::function<void()> abreParametros = [] {
    if (mdiQuintavela *mdi = principal())
        mdi->showModal(QStringLiteral("frmParametro"));
};

// A zero-delay single shot runs the step once control is back in the event loop, after the current
// handler; an empty function is skipped.
void depois(const std::function<void()> &passo)
{
    QTimer::singleShot(0, qApp, [passo] {
        if (passo)
            passo();
    });
}

} // namespace billing
