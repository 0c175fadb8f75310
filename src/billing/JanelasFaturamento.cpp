#include "billing/JanelasFaturamento.h"

#include "billing/frmAjTxVcto.h"
#include "billing/frmParametro.h"
#include "billing/frmRecibos.h"
#include "billing/frmSpool.h"
#include "billing/frmTEventos.h"
#include "shell/mdiQuintavela.h"

#include <QApplication>

namespace {
mdiQuintavela *principal()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mdi = qobject_cast<mdiQuintavela *>(w))
            return mdi;
    return nullptr;
}
} // namespace

void registraJanelasFaturamento()
{
    // Shown modally by "&Emissão" and the toolbar's "Emissão de Recibos".
    // While a manual run is open, its window comes to the front instead: a
    // second run would hand out the same receipt numbers.
    mdiQuintavela::registerWindow(QStringLiteral("frmParametro"), []() -> QWidget * {
        if (mdiQuintavela *mdi = principal(); mdi && mdi->openChild(QStringLiteral("frmRecibos"))) {
            mdi->showChild(QStringLiteral("frmRecibos"));
            return nullptr;
        }
        return frmParametro::abre();
    });
    // Opened only by the parameters window, for a manual run.
    mdiQuintavela::registerWindow(QStringLiteral("frmRecibos"), frmRecibos::abre);
    mdiQuintavela::registerWindow(QStringLiteral("frmTEventos"), Cadastro::abre<frmTEventos>);
    mdiQuintavela::registerWindow(QStringLiteral("frmSpool"), frmSpool::abre);
    mdiQuintavela::registerWindow(QStringLiteral("frmAjTxVcto"),
                                  [] { return static_cast<QWidget *>(frmAjTxVcto::abre()); });
}
