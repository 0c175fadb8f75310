#include "units/frmMoradPa.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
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
    setWindowTitle(QStringLiteral("Parâmetros de Impressão"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    fraOrdem = new QGroupBox(QStringLiteral(" Ordem "), this);
    fraOrdem->setObjectName(QStringLiteral("fraOrdem"));
    auto *opcoes = new QVBoxLayout(fraOrdem);
    int i = 0;
    for (const char *legenda : {"Apartamento", "Morador", "Vínculo", "Nascto"}) {
        auto *opcao = new QRadioButton(QString::fromUtf8(legenda), fraOrdem);
        opcao->setObjectName(QStringLiteral("optOrdem%1").arg(i++));
        opcoes->addWidget(opcao);
        optOrdem << opcao;
    }
    optOrdem.first()->setChecked(true);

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
    // The options in their order; the last one when none of the others is on.
    auto ordem = units::OrdemMoradores::Nascimento;
    for (int i = 0; i < 3; ++i) {
        if (optOrdem.at(i)->isChecked()) {
            ordem = units::OrdemMoradores(i);
            break;
        }
    }
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        // A connection of its own, only while the list is read.
        db::Connection c(gConexao);
        relatorio = units::Relacao_Moradores(c, ordem);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    if (!relatorio) {
        ui::setBusy(false);
        return;
    }
    accept();
    relatorio->preview(QStringLiteral("Relação de Moradores"));
    ui::setBusy(false);
}
