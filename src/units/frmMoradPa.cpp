/*
 * Offers the order for the residents list and prints it. The constructor builds the order frame
 * from four radio buttons kept in optOrdem and wires the print button to Imprimir. Imprimir turns
 * the chosen button into a units::OrdemMoradores, reads the report on a connection opened just for
 * that read, and only when a report comes back closes the dialog and opens the preview. A database
 * error is shown and the dialog stays open for another try.
 */
#include "units/frmMoradPa.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OpcoesOrdem.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "units/RelatoriosUnidades.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmMoradPa::frmMoradPa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMoradPa"));
    ui::preparaParametrosImpressao(this);
    fraOrdem = ui::quadroOrdem(this,
                               {QStringLiteral("Apartamento"), QStringLiteral("Morador"),
                                QStringLiteral("Vínculo"), QStringLiteral("Nascto")},
                               optOrdem);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdcancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdcancelar->setObjectName(QStringLiteral("cmdcancelar"));
    cmdcancelar->setToolTip(QStringLiteral("Cancela Operação"));
    connect(cmdImprimir, &QPushButton::clicked, this, &frmMoradPa::Imprimir);
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdcancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraOrdem);
    layout->addLayout(botoes);

    new ui::WindowKit(this);
}

void frmMoradPa::mostra(QWidget *parent)
{
    frmMoradPa janela(parent);
    ui::execModal(&janela);
}

void frmMoradPa::Imprimir()
{
    // The chosen button becomes an OrdemMoradores by a plain conversion, not by caption, so the
    // captions given to quadroOrdem and that enumeration must keep the same order.
    const auto ordem = units::OrdemMoradores(ui::ordemEscolhida(optOrdem));
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        // A connection of its own, only while the list is read.
        db::Connection c(gConexao);
        relatorio = units::Relacao_Moradores(c, ordem);
    } catch (const db::DbError &e) {
        // Every early return clears the busy state itself; nothing else undoes setBusy(true).
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // No report: busy cleared and the dialog left open with the same choice.
    if (!relatorio) {
        ui::setBusy(false);
        return;
    }
    // Accepting first hides this dialog before the preview opens; the busy state stays on until
    // preview returns.
    accept();
    relatorio->preview(QStringLiteral("Relação de Moradores"));
    ui::setBusy(false);
}
