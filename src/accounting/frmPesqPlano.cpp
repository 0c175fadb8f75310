/*
 * Modal search over the analytic accounts (sintetico = 0) of Plano. carrega fills the list sorted
 * by code, with the first row current. Enter, a row activation or Ok run escolhe, which copies the
 * code into gChave and accepts. Every other way out passes through done without a choice and sets
 * gCancela. mostra runs these in order: carrega, then the modal dialog.
 */
#include "accounting/frmPesqPlano.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmPesqPlano::frmPesqPlano(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPesqPlano"));
    setWindowTitle(QStringLiteral("Pesquisa do Plano de Contas"));
    tdbPesq = new ui::SortableList(this);
    tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    tdbPesq->setColumns({QStringLiteral("Código"), QStringLiteral("Descrição")});
    tdbPesq->setMinimumSize(360, 280);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancela = new QPushButton(QStringLiteral("&Cancela"), this);
    cmdCancela->setObjectName(QStringLiteral("cmdCancela"));

    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdOk);
    botoes->addWidget(cmdCancela);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tdbPesq, 1);
    layout->addLayout(botoes);

    connect(tdbPesq, &ui::SortableList::rowActivated, this, &frmPesqPlano::escolhe);
    connect(cmdOk, &QPushButton::clicked, this, &frmPesqPlano::escolhe);
    connect(cmdCancela, &QPushButton::clicked, this, &QDialog::reject);
    auto *kit = new ui::WindowKit(this);
    kit->setEnterMovesOn(false); // Enter takes the current row
}

bool frmPesqPlano::carrega()
{
    // Cleared so a reused dialog starts with nothing chosen.
    m_escolhido = false;
    db::Rows contas;
    try {
        // A connection of its own, closed when this block ends, before the rows are used.
        db::Connection c(gConexao);
        contas = c.query(
            QStringLiteral("SELECT codigo, nome FROM Plano WHERE sintetico = 0 ORDER BY codigo"));
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        gCancela = true;
        return false;
    }
    if (contas.isEmpty()) {
        ui::msgInfo(QStringLiteral("Atenção, não há nenhum registro cadastrado !"));
        gCancela = true;
        return false;
    }
    QVector<QStringList> linhas;
    linhas.reserve(contas.size());
    for (const db::Row &r : contas)
        linhas.append({r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome"))});
    tdbPesq->setRows(std::move(linhas));
    // Sorted by code with the first row current, so pressing Ok at once picks the lowest code.
    tdbPesq->sortBy(0, Qt::AscendingOrder);
    tdbPesq->setCurrentRow(0);
    return true;
}

void frmPesqPlano::mostra(QWidget *parent)
{
    // Lives on the stack only for the modal run. A failed carrega has already told the operator
    // and set gCancela.
    frmPesqPlano janela(parent);
    if (!janela.carrega())
        return;
    ui::execModal(&janela);
    if (!janela.m_escolhido)
        gCancela = true;
}

void frmPesqPlano::escolhe()
{
    const int linha = tdbPesq->currentRow();
    // No current row: the dialog stays open.
    if (linha < 0)
        return;
    gChave = tdbPesq->cell(linha, 0);
    // Set before accept(), because accept reaches done, which tests it.
    m_escolhido = true;
    accept();
}

void frmPesqPlano::done(int result)
{
    // Cancel, Escape or closing the window all end here without escolhe, so gCancela marks that
    // nothing was chosen.
    if (!m_escolhido)
        gCancela = true;
    QDialog::done(result);
}
