#include "settlement/frmRCondRec.h"

#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "settlement/Recebiveis.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QCheckBox>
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

frmRCondRec::frmRCondRec(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRCondRec"));
    setWindowTitle(QStringLiteral("Condomínio a Receber por Entrada"));

    const auto data = [this](const QString &nome) {
        auto *d = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
        d->setObjectName(nome);
        d->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
        d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
        return d;
    };
    const auto rotulo = [this](int i, const QString &texto, QWidget *campo) {
        lblTit[i] = new QLabel(texto, this);
        lblTit[i]->setObjectName(QStringLiteral("lblTit%1").arg(i));
        lblTit[i]->setBuddy(campo);
        return lblTit[i];
    };

    Frame1 = new QGroupBox(QStringLiteral(" Período de Emissão "), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    tdbInicio = data(QStringLiteral("tdbInicio"));
    tdbFim = data(QStringLiteral("tdbFim"));
    auto *periodo = new QGridLayout(Frame1);
    periodo->addWidget(rotulo(0, QStringLiteral("Início"), tdbInicio), 0, 0);
    periodo->addWidget(tdbInicio, 0, 1);
    periodo->addWidget(rotulo(1, QStringLiteral("Fim"), tdbFim), 1, 0);
    periodo->addWidget(tdbFim, 1, 1);

    frmTrec = new QGroupBox(QStringLiteral(" Incluir Recibos: "), this);
    frmTrec->setObjectName(QStringLiteral("frmTrec"));
    auto *estados = new QVBoxLayout(frmTrec);
    optA = new QRadioButton(QStringLiteral("Abertos"), frmTrec);
    optA->setObjectName(QStringLiteral("optA"));
    optB = new QRadioButton(QStringLiteral("Baixados"), frmTrec);
    optB->setObjectName(QStringLiteral("optB"));
    optT = new QRadioButton(QStringLiteral("Todos"), frmTrec);
    optT->setObjectName(QStringLiteral("optT"));
    for (QRadioButton *o : {optA, optB, optT}) {
        estados->addWidget(o);
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                mudaEstado();
        });
    }
    tdbRecAt = data(QStringLiteral("tdbRecAt"));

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

    txtTitu = new QLineEdit(QStringLiteral("Conta Condomínios a Receber"), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    txtTitu->setMaxLength(35);
    txtTitu->setMinimumWidth(txtTitu->fontMetrics().horizontalAdvance(QString(36, u'n')));

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    for (QPushButton *b : {cmdImprimir, cmdSair})
        b->setAutoDefault(false);

    auto *recebimento = new QHBoxLayout;
    recebimento->addWidget(rotulo(2, QStringLiteral("Data de Recebimento Até"), tdbRecAt));
    recebimento->addWidget(tdbRecAt);
    recebimento->addStretch();
    auto *titulo = new QHBoxLayout;
    titulo->addWidget(rotulo(3, QStringLiteral("Título"), txtTitu));
    titulo->addWidget(txtTitu);
    auto *cima = new QHBoxLayout;
    cima->addWidget(Frame1);
    cima->addWidget(frmTrec);
    cima->addWidget(fratip);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cima);
    layout->addLayout(recebimento);
    layout->addLayout(titulo);
    layout->addLayout(botoes);

    const QList<QWidget *> ordem = {tdbInicio, tdbFim, optA, optB,    optT,        tdbRecAt, chkH,
                                    chkR,      chkT,   chkD, txtTitu, cmdImprimir, cmdSair};
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    new ui::WindowKit(this);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRCondRec::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });

    optA->setChecked(true);
    mudaEstado();
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

frmRCondRec::~frmRCondRec() = default;

frmRCondRec *frmRCondRec::abre()
{
    auto *w = new frmRCondRec;
    if (!w->m_conexao) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmRCondRec::mudaEstado()
{
    // Open receipts have no payment date to limit by.
    const bool abertos = optA->isChecked();
    if (abertos)
        tdbRecAt->setDate(QDate());
    tdbRecAt->setEnabled(!abertos);
    lblTit[2]->setEnabled(!abertos);
}

void frmRCondRec::Imprimir()
{
    if (!bancoDoCondominio1(*m_conexao)) {
        ui::closeWindow(this);
        return;
    }
    TiposValor tipos{chkH->isChecked(), chkR->isChecked(), chkT->isChecked(), chkD->isChecked()};
    if (!tipos.algum()) {
        ui::msgCritical(msg::NenhumTipo, QStringLiteral("Atenção..."));
        chkH->setFocus();
        return;
    }
    SelecaoConarec s;
    s.inicio = tdbInicio->date();
    s.fim = tdbFim->date();
    s.estado = optA->isChecked()   ? billing::ReceiptState::Abertos
               : optB->isChecked() ? billing::ReceiptState::Baixados
                                   : billing::ReceiptState::Todos;
    s.recebidoAte = tdbRecAt->date();
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        const QVector<SomasUnidade> somas = somasPorEntrada(*m_conexao, s);
        if (somas.isEmpty()) {
            ui::setBusy(false);
            ui::msgCritical(msg::SemValores, QStringLiteral("Erro"));
            tdbInicio->setFocus();
            return;
        }
        gravaConarec(*m_conexao, somas, tipos);
        relatorio = relatorioConarec(*m_conexao,
                                     QStringLiteral("Período de ") + tdbInicio->maskedText()
                                         + QStringLiteral(" à ") + tdbFim->maskedText(),
                                     txtTitu->text());
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    // Every print in a report window of its own, with no caption.
    relatorio->preview(QString(), frmRelatorio::novaJanela());
}

void frmRCondRec::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdSair->isEnabled())
            cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
