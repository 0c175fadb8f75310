/*
 * Lists, read only, the residents of the unit whose code is in gTabelaPesquisa. mostra builds the
 * dialog, calls carrega, and only runs it modally when the read succeeded. carrega reads on a
 * connection opened just for the read and fills three columns: name, relation caption and birth
 * date as dd/MM/yyyy. The exit button accepts the dialog.
 */
#include "units/frmMoradores2.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "units/Residents.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmMoradores2::frmMoradores2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMoradores2"));
    setWindowTitle(QStringLiteral("Pesquisa de Moradores"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    tdbMoradores = new ui::SortableList(this);
    tdbMoradores->setObjectName(QStringLiteral("tdbMoradores"));
    tdbMoradores->setColumns(
        {QStringLiteral("Morador"), QStringLiteral("Vínculo"), QStringLiteral("Nascto")});
    // Column 2 holds dd/MM/yyyy text, sorted as dates so that a later year always sorts after an
    // earlier one whatever the day.
    tdbMoradores->setSortKind(2, ui::SortableList::SortKind::Date);
    tdbMoradores->setMinimumSize(460, 240);

    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    connect(cmdSair, &QPushButton::clicked, this, &QDialog::accept);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tdbMoradores, 1);
    layout->addLayout(botoes);

    new ui::WindowKit(this);
}

bool frmMoradores2::carrega()
{
    QVector<units::Resident> moradores;
    try {
        db::Connection c(gConexao);
        // gTabelaPesquisa must hold the unit's code before mostra is called; it is read only here.
        moradores = units::residentsOfUnit(c, gTabelaPesquisa);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    QVector<QStringList> linhas;
    linhas.reserve(moradores.size());
    for (const units::Resident &m : moradores)
        linhas.append(
            {m.nome, units::vinculoCaption(m.vinculo),
             m.nascto.isValid() ? m.nascto.toString(QStringLiteral("dd/MM/yyyy")) : QString()});
    tdbMoradores->setRows(std::move(linhas));
    return true;
}

void frmMoradores2::mostra(QWidget *parent)
{
    frmMoradores2 janela(parent);
    // After a failed read the dialog is never shown; carrega has already reported the error.
    if (janela.carrega())
        ui::execModal(&janela);
}
