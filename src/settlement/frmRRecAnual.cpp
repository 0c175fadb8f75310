#include "settlement/frmRRecAnual.h"

#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/WindowKit.h"
#include "settlement/Recebiveis.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace settlement;

frmRRecAnual::frmRRecAnual(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRRecAnual"));
    setWindowTitle(QStringLiteral("Relação de Recibos Anual"));

    cmbAno = new ui::PickCombo(this);
    cmbAno->setObjectName(QStringLiteral("cmbAno"));
    // The years of the installation's date range.
    for (int ano = instalacaoAtual().dataMinima.year(); ano <= instalacaoAtual().dataMaxima.year();
         ++ano)
        cmbAno->addItem(QString::number(ano).rightJustified(4, u'0'));
    cmbAno->setCurrentIndex(0);
    lblAno = new QLabel(QStringLiteral("Ano:"), this);
    lblAno->setObjectName(QStringLiteral("lblAno"));
    lblAno->setBuddy(cmbAno);

    cmbOrdem = new ui::PickCombo(this);
    cmbOrdem->setObjectName(QStringLiteral("cmbOrdem"));
    cmbOrdem->addItems(
        {QStringLiteral("Recibo"), QStringLiteral("Emissão"), QStringLiteral("Apartamento")});
    cmbOrdem->setCurrentIndex(0);
    lblOrdem = new QLabel(QStringLiteral("Ordem:"), this);
    lblOrdem->setObjectName(QStringLiteral("lblOrdem"));
    lblOrdem->setBuddy(cmbOrdem);

    txtTitu = new QLineEdit(QStringLiteral("Relação de Recibos Anual"), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    txtTitu->setMinimumWidth(txtTitu->fontMetrics().horizontalAdvance(QString(36, u'n')));
    lblTitu = new QLabel(QStringLiteral("Título:"), this);
    lblTitu->setObjectName(QStringLiteral("lblTitu"));
    lblTitu->setBuddy(txtTitu);

    frmTrec = new QGroupBox(QStringLiteral(" Incluir Recibos: "), this);
    frmTrec->setObjectName(QStringLiteral("frmTrec"));
    auto *estados = new QHBoxLayout(frmTrec);
    optA = new QRadioButton(QStringLiteral("Abertos"), frmTrec);
    optA->setObjectName(QStringLiteral("optA"));
    optB = new QRadioButton(QStringLiteral("Baixados"), frmTrec);
    optB->setObjectName(QStringLiteral("optB"));
    optT = new QRadioButton(QStringLiteral("Todos"), frmTrec);
    optT->setObjectName(QStringLiteral("optT"));
    for (QRadioButton *o : {optA, optB, optT})
        estados->addWidget(o);
    optA->setChecked(true);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    for (QPushButton *b : {cmdImprimir, cmdSair})
        b->setAutoDefault(false);

    auto *campos = new QGridLayout;
    campos->addWidget(lblAno, 0, 0);
    campos->addWidget(cmbAno, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblOrdem, 1, 0);
    campos->addWidget(cmbOrdem, 1, 1, Qt::AlignLeft);
    campos->addWidget(lblTitu, 2, 0);
    campos->addWidget(txtTitu, 2, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(frmTrec);
    layout->addLayout(botoes);

    new ui::WindowKit(this);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRRecAnual::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

frmRRecAnual::~frmRRecAnual() = default;

frmRRecAnual *frmRRecAnual::abre()
{
    auto *w = new frmRRecAnual;
    if (!w->m_conexao) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmRRecAnual::Imprimir()
{
    const auto estado = optA->isChecked()   ? billing::ReceiptState::Abertos
                        : optB->isChecked() ? billing::ReceiptState::Baixados
                                            : billing::ReceiptState::Todos;
    const auto ordem = OrdemAnual(std::max(0, cmbOrdem->currentIndex()));
    ui::setBusy(true);
    std::optional<report::Report> r;
    try {
        r = relacaoAnual(*m_conexao, cmbAno->currentText().toInt(), estado, ordem, txtTitu->text());
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    if (!r) {
        ui::msgCritical(msg::SemValores, QStringLiteral("Erro"));
        cmbAno->setFocus();
        return;
    }
    r->preview(txtTitu->text());
}

void frmRRecAnual::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdSair->isEnabled())
            cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
