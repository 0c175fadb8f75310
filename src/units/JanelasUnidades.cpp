#include "units/JanelasUnidades.h"

#include "shell/mdiQuintavela.h"
#include "units/frmAptos.h"
#include "units/frmBlocos.h"
#include "units/frmMoradPa.h"
#include "units/frmMoradores.h"
#include "units/frmTTipAp.h"

void registraJanelasUnidades()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmAptos"), &Cadastro::abre<frmAptos>);
    mdiQuintavela::registerWindow(QStringLiteral("frmTTipAp"), &Cadastro::abre<frmTTipAp>);
    mdiQuintavela::registerWindow(QStringLiteral("frmBlocos"), &Cadastro::abre<frmBlocos>);
    mdiQuintavela::registerWindow(QStringLiteral("frmMoradores"), &Cadastro::abre<frmMoradores>);
    // The residents list's options, opened modally by the resident register's
    // "&Imprimir"; no menu entry of the main window leads to it.
    mdiQuintavela::registerWindow(QStringLiteral("frmMoradPa"),
                                  [] { return static_cast<QWidget *>(new frmMoradPa); });
}
