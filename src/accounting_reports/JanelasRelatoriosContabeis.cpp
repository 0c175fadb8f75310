/*
 * Registers four report windows with the shell, each under its object name and paired with a
 * factory that builds the window when it is opened. frmMov_BalctP is the only one built through
 * its own abre(), whose result is cast to QWidget; the other three are created with new.
 */
#include "accounting_reports/JanelasRelatoriosContabeis.h"

#include "accounting_reports/frmBoleto.h"
#include "accounting_reports/frmCriaTxt.h"
#include "accounting_reports/frmMov_BalctP.h"
#include "accounting_reports/frmRBalancetes.h"
#include "shell/mdiQuintavela.h"

void registraJanelasRelatoriosContabeis()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmRBalancetes"),
                                  [] { return new frmRBalancetes; });
    mdiQuintavela::registerWindow(QStringLiteral("frmMov_BalctP"),
                                  [] { return static_cast<QWidget *>(frmMov_BalctP::abre()); });
    mdiQuintavela::registerWindow(QStringLiteral("frmCriaTxt"), [] { return new frmCriaTxt; });
    mdiQuintavela::registerWindow(QStringLiteral("frmBoleto"), [] { return new frmBoleto; });
}
