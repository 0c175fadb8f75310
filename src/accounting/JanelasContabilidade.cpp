#include "accounting/JanelasContabilidade.h"

#include "accounting/frmMov.h"
#include "accounting/frmMov_Atualiza.h"
#include "accounting/frmTPlanoCtas.h"
#include "shell/mdiQuintavela.h"

void registraJanelasContabilidade()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmTPlanoCtas"), &Cadastro::abre<frmTPlanoCtas>);
    mdiQuintavela::registerWindow(QStringLiteral("frmMov"), &Cadastro::abre<frmMov>);
    mdiQuintavela::registerWindow(QStringLiteral("frmMov_Atualiza"), &frmMov_Atualiza::abre);
}
