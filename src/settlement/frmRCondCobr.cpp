#include "settlement/frmRCondCobr.h"

#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "settlement/Recebiveis.h"
#include "shell/ModGeral.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace settlement;

frmRCondCobr::frmRCondCobr(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRCondCobr"));
    setWindowTitle(QStringLiteral("Condomínios por Cobradora"));

    txtLCob = new QLineEdit(this);
    txtLCob->setObjectName(QStringLiteral("txtLCob"));
    txtLCob->setMaxLength(2);
    txtLCob->setFixedWidth(txtLCob->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    lblLCob = new QLabel(QStringLiteral("Local de Cobrança"), this);
    lblLCob->setObjectName(QStringLiteral("lblLCob"));
    lblLCob->setBuddy(txtLCob);

    frmTrec = new QGroupBox(QStringLiteral(" Incluir Recibos: "), this);
    frmTrec->setObjectName(QStringLiteral("frmTrec"));
    auto *estados = new QVBoxLayout(frmTrec);
    optA = new QRadioButton(QStringLiteral("Abertos"), frmTrec);
    optA->setObjectName(QStringLiteral("optA"));
    optB = new QRadioButton(QStringLiteral("Baixados"), frmTrec);
    optB->setObjectName(QStringLiteral("optB"));
    optT = new QRadioButton(QStringLiteral("Todos"), frmTrec);
    optT->setObjectName(QStringLiteral("optT"));
    for (QRadioButton *o : {optA, optB, optT})
        estados->addWidget(o);
    optA->setChecked(true);

    fratip = new QGroupBox(QStringLiteral(" Tipo "), this);
    fratip->setObjectName(QStringLiteral("fratip"));
    auto *tipos = new QVBoxLayout(fratip);
    chkH = new QCheckBox(QStringLiteral("Taxa Condominial"), fratip);
    chkH->setObjectName(QStringLiteral("chkH"));
    chkR = new QCheckBox(QStringLiteral("Receita"), fratip);
    chkR->setObjectName(QStringLiteral("chkR"));
    chkT = new QCheckBox(QStringLiteral("Terceiros"), fratip);
    chkT->setObjectName(QStringLiteral("chkT"));
    chkD = new QCheckBox(QStringLiteral("Desconto"), fratip);
    chkD->setObjectName(QStringLiteral("chkD"));
    for (QCheckBox *c : {chkH, chkR, chkT, chkD})
        tipos->addWidget(c);
    chkH->setChecked(true);

    txtTitu = new QLineEdit(QStringLiteral("Conta Condomínios por Cobradora"), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    txtTitu->setMaxLength(35);
    txtTitu->setMinimumWidth(txtTitu->fontMetrics().horizontalAdvance(QString(36, u'n')));
    lblTitu = new QLabel(QStringLiteral("Título"), this);
    lblTitu->setObjectName(QStringLiteral("lblTitu"));
    lblTitu->setBuddy(txtTitu);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    for (QPushButton *b : {cmdImprimir, cmdSair})
        b->setAutoDefault(false);

    auto *local = new QHBoxLayout;
    local->addWidget(lblLCob);
    local->addWidget(txtLCob);
    local->addStretch();
    auto *meio = new QHBoxLayout;
    meio->addWidget(frmTrec);
    meio->addWidget(fratip);
    auto *titulo = new QHBoxLayout;
    titulo->addWidget(lblTitu);
    titulo->addWidget(txtTitu);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(local);
    layout->addLayout(meio);
    layout->addLayout(titulo);
    layout->addLayout(botoes);

    const QList<QWidget *> ordem = {txtLCob, optA, optB,    optT,        chkH,   chkR,
                                    chkT,    chkD, txtTitu, cmdImprimir, cmdSair};
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    auto *kit = new ui::WindowKit(this);
    kit->setDigitsOnly(txtLCob);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRCondCobr::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

frmRCondCobr::~frmRCondCobr() = default;

frmRCondCobr *frmRCondCobr::abre()
{
    auto *w = new frmRCondCobr;
    if (!w->m_conexao) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmRCondCobr::Imprimir()
{
    const int local = txtLCob->text().trimmed().toInt();
    if (local == 0) {
        txtLCob->setFocus();
        return;
    }
    TiposValor tipos{chkH->isChecked(), chkR->isChecked(), chkT->isChecked(), chkD->isChecked()};
    if (!tipos.algum()) {
        ui::msgCritical(msg::NenhumTipo, QStringLiteral("Atenção..."));
        chkH->setFocus();
        return;
    }
    const auto estado = optA->isChecked()   ? billing::ReceiptState::Abertos
                        : optB->isChecked() ? billing::ReceiptState::Baixados
                                            : billing::ReceiptState::Todos;
    ui::setBusy(true);
    QVector<SomasUnidade> somas;
    try {
        somas = somasPorCobranca(*m_conexao, local, estado);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    if (somas.isEmpty()) {
        ui::setBusy(false);
        ui::msgCritical(msg::LocalInexistente, QStringLiteral("Erro"));
        txtLCob->clear();
        txtLCob->setFocus();
        return;
    }
    const report::Report r = relatorioCobranca(somas, tipos, txtLCob->text(), txtTitu->text());
    ui::setBusy(false);
    r.preview(txtTitu->text());
}

void frmRCondCobr::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdSair->isEnabled())
            cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
