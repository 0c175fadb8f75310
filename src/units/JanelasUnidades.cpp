#include "units/JanelasUnidades.h"

#include "shell/mdiQuintavela.h"
#include "units/frmBlocos.h"
#include "units/frmTTipAp.h"

void registraJanelasUnidades()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmTTipAp"), &Cadastro::abre<frmTTipAp>);
    mdiQuintavela::registerWindow(QStringLiteral("frmBlocos"), &Cadastro::abre<frmBlocos>);
}
