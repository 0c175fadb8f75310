/*
 * Builds the "Ajuste e Utilitários" window: a condominium code, an issue date held to the
 * installation's range, and a start number. One button hands these to Renumera_Recibos and reports
 * the outcome. The date field's own check runs before the call. The result's situation then
 * decides between silence, a warning with its reason, or a success message, after which the button
 * stays disabled.
 */
#include "lists/frmAjUtilitarios.h"

#include "lists/Renumeracao.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/Cadastro.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmAjUtilitarios::frmAjUtilitarios(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAjUtilitarios"));
    setWindowTitle(QStringLiteral("Ajuste e Utilitários"));

    txtCondominio = new QLineEdit(this);
    txtCondominio->setObjectName(QStringLiteral("txtCondominio"));
    // Three characters, enough for every code up to 999, the highest the renumbering accepts.
    txtCondominio->setMaxLength(3);
    tdbDemis = new ui::DateEdit(this);
    tdbDemis->setObjectName(QStringLiteral("tdbDemis"));
    tdbDemis->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
    // The start number begins at "000000" and takes six characters, the width of the receipt
    // numbers that Renumera_Recibos writes.
    txtInicial = new QLineEdit(QStringLiteral("000000"), this);
    txtInicial->setObjectName(QStringLiteral("txtInicial"));
    txtInicial->setMaxLength(6);
    // Both short fields are sized to seven zeros plus a margin, one character wider than their
    // longest content.
    for (QLineEdit *e : {txtCondominio, txtInicial})
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);

    cmdRenumerar = new QPushButton(QStringLiteral("&Iniciar Ajuste"), this);
    cmdRenumerar->setObjectName(QStringLiteral("cmdRenumerar"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Saída"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Condomínio"), txtCondominio);
    form->addRow(QStringLiteral("Recebimento"), tdbDemis);
    form->addRow(QStringLiteral("Número Inicial"), txtInicial);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdRenumerar);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(botoes);

    connect(cmdRenumerar, &QPushButton::clicked, this, &frmAjUtilitarios::Renumerar);
    connect(cmdSair, &QPushButton::clicked, this, &frmAjUtilitarios::fecha);
}

void frmAjUtilitarios::Renumerar()
{
    // A date typed but impossible or out of range is refused by its field's
    // name and range, not taken as a date left empty (after the code, which
    // alone ends the click quietly).
    if (Cadastro::valorNumerico(txtCondominio->text()) > 0 && !tdbDemis->isEmpty()
        && !tdbDemis->isAcceptable()) {
        ui::msgBox(tdbDemis->refusal(QStringLiteral("Recebimento")), ui::Buttons::Ok,
                   ui::Icon::Exclamation, std::nullopt, QStringLiteral("Atenção"));
        tdbDemis->setFocus();
        return;
    }
    // The busy cursor is lifted right after the call, before any message box is shown.
    ui::setBusy(true);
    const ResultadoRenumeracao r =
        Renumera_Recibos(Pasta_Dados(), gConexaoSistema, txtCondominio->text(), tdbDemis->date(),
                         txtInicial->text());
    ui::setBusy(false);
    switch (r.situacao) {
    // Only a code that is not a positive number gives Ignorada; the date check above also runs
    // only when a code is present.
    case ResultadoRenumeracao::Ignorada: return;
    case ResultadoRenumeracao::Recusada:
        ui::msgBox(r.mensagem, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   QStringLiteral("Atenção"));
        return;
    case ResultadoRenumeracao::Feita:
        // One renumbering per opening of the window.
        cmdRenumerar->setEnabled(false);
        ui::msgBox(QStringLiteral("Atualização Finalizada"));
        return;
    }
}

void frmAjUtilitarios::fecha()
{
    // Closing goes through ui::closeWindow rather than close(), as in the other windows of this
    // module.
    ui::closeWindow(this);
}
