#include "bank/JanelasBanco.h"

#include "bank/frmBcoDiversos.h"
#include "shell/mdiQuintavela.h"

void registraJanelasBanco()
{
    // "Bancos &Diversos - Novo Modelo" under "&Integrações"; no right required.
    mdiQuintavela::registerWindow(QStringLiteral("frmBcoDiversos"),
                                  [] { return static_cast<QWidget *>(frmBcoDiversos::abre()); });
}
