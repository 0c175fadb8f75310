/*
 * Registers six settlement and receivables windows with the main window, each under its class
 * name, with a factory lambda that calls that window's static abre.
 */
#include "settlement/JanelasBaixa.h"

#include "settlement/frmConBanco.h"
#include "settlement/frmPesqfin.h"
#include "settlement/frmRCondCobr.h"
#include "settlement/frmRCondRec.h"
#include "settlement/frmRRecAnual.h"
#include "settlement/frmRecBaixa.h"
#include "shell/mdiQuintavela.h"

void registraJanelasBaixa()
{
    // The cast fixes each lambda's return type to QWidget *, whatever pointer type abre returns,
    // so all six factories share one signature.
    mdiQuintavela::registerWindow(QStringLiteral("frmRCondRec"),
                                  [] { return static_cast<QWidget *>(frmRCondRec::abre()); });
    mdiQuintavela::registerWindow(QStringLiteral("frmRCondCobr"),
                                  [] { return static_cast<QWidget *>(frmRCondCobr::abre()); });
    mdiQuintavela::registerWindow(QStringLiteral("frmRRecAnual"),
                                  [] { return static_cast<QWidget *>(frmRRecAnual::abre()); });
    mdiQuintavela::registerWindow(QStringLiteral("frmPesqfin"),
                                  [] { return static_cast<QWidget *>(frmPesqfin::abre()); });
    mdiQuintavela::registerWindow(QStringLiteral("frmConBanco"),
                                  [] { return static_cast<QWidget *>(frmConBanco::abre()); });
    mdiQuintavela::registerWindow(QStringLiteral("frmRecBaixa"),
                                  [] { return static_cast<QWidget *>(frmRecBaixa::abre()); });
}
