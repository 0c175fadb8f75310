/*
 * A modal dialog that shows the problems in gErros and asks what to do with the save. The
 * constructor copies every filled row of gErros into a read-only three-column table.
 * gErros.temFatal() then decides the buttons: a lone "&Ok", or "&Sim" and "&Não" with a question.
 * The answer reaches the caller through gCancela. "&Sim" is the only way to accept and the only
 * way to set it false. Every other way out passes through the reject override, which sets it true.
 */
#include "shell/frmErros.h"

#include "shell/Erros.h"
#include "shell/ModGeral.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmErros::frmErros(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmErros"));
    setWindowTitle(QStringLiteral("Erros !!!"));
    setModal(true);
    // Together with the fixed size constraint set at the end, the window keeps its layout's size
    // and cannot be resized.
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *caption =
        new QLabel(QStringLiteral("Erros Encontrados Ao Tentar Gravar Registro:"), this);
    caption->setObjectName(QStringLiteral("tdbErrosCaption"));
    m_tdbErros = new QTableWidget(0, 3, this);
    m_tdbErros->setObjectName(QStringLiteral("tdbErros"));
    m_tdbErros->setHorizontalHeaderLabels(
        {QStringLiteral("Nr."), QStringLiteral("Tipo "), QStringLiteral("Descrição")});
    m_tdbErros->verticalHeader()->hide();
    m_tdbErros->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tdbErros->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tdbErros->horizontalHeader()->setStretchLastSection(true);
    m_tdbErros->setColumnWidth(0, 40);
    m_tdbErros->setColumnWidth(1, 110);
    m_tdbErros->setMinimumSize(560, 300);

    m_lblQuestao = new QLabel(this);
    m_lblQuestao->setObjectName(QStringLiteral("lblQuestao"));
    m_cmdSim = new QPushButton(QStringLiteral("&Sim"), this);
    m_cmdSim->setObjectName(QStringLiteral("cmdSim"));
    m_cmdNao = new QPushButton(QStringLiteral("&Não"), this);
    m_cmdNao->setObjectName(QStringLiteral("cmdNao"));
    m_cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_lblQuestao, 1);
    bottom->addWidget(m_cmdSim);
    bottom->addWidget(m_cmdNao);
    bottom->addWidget(m_cmdOk);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_tdbErros);
    layout->addLayout(bottom);

    // Every filled row, in row order, from the first line of the list.
    for (int linha = 1; linha <= gErros.linhas(); ++linha) {
        if (gErros.celula(linha, 1).toString().isEmpty())
            continue;
        const int r = m_tdbErros->rowCount();
        m_tdbErros->insertRow(r);
        for (int c = 0; c < 3; ++c)
            m_tdbErros->setItem(r, c, new QTableWidgetItem(gErros.celula(linha, c).toString()));
    }

    // One fatal problem is enough to leave only "&Ok", which can only cancel.
    const bool fatal = gErros.temFatal();
    if (fatal) {
        m_lblQuestao->setText(
            QStringLiteral("Corrija os erros fatais, a gravação não pode ser realizada !"));
        m_cmdSim->hide();
        m_cmdNao->hide();
        m_cmdOk->setDefault(true);
    } else {
        m_lblQuestao->setText(QStringLiteral("Deseja gravar assim mesmo ?"));
        m_cmdOk->hide();
        m_cmdSim->setDefault(true);
    }

    // The only path that accepts, and the only one that clears gCancela.
    connect(m_cmdSim, &QPushButton::clicked, this, [this] {
        gCancela = false;
        accept();
    });
    connect(m_cmdNao, &QPushButton::clicked, this, &frmErros::reject);
    connect(m_cmdOk, &QPushButton::clicked, this, &frmErros::reject);

    // The dialog takes exactly the size its contents ask for.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void frmErros::reject()
{
    // "&Não", "&Ok", Escape and closing the window all arrive here, because QDialog sends Escape
    // and closing through reject(). Each of them therefore means do not save.
    gCancela = true;
    QDialog::reject();
}
