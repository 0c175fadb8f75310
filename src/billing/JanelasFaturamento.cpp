#include "billing/JanelasFaturamento.h"

#include "billing/frmAjTxVcto.h"
#include "billing/frmParametro.h"
#include "billing/frmTEventos.h"
#include "shell/mdiQuintavela.h"

void registraJanelasFaturamento()
{
    // Shown modally by "&Emissão" and the toolbar's "Emissão de Recibos".
    mdiQuintavela::registerWindow(QStringLiteral("frmParametro"),
                                  [] { return static_cast<QWidget *>(frmParametro::abre()); });
    mdiQuintavela::registerWindow(QStringLiteral("frmTEventos"), Cadastro::abre<frmTEventos>);
    mdiQuintavela::registerWindow(QStringLiteral("frmAjTxVcto"),
                                  [] { return static_cast<QWidget *>(frmAjTxVcto::abre()); });
}
