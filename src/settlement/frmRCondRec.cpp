/*
 * Builds the "Condomínio a Receber por Entrada" window: an issue period, a receipt state with a
 * received-until date, the value types and a title. Imprimir refuses any database but condominium
 * 1's and sums the selected receipts per unit with somasPorEntrada. It then rewrites the Conarec
 * table from those sums through gravaConarec, and only after that builds the "Conarec.rpt" report,
 * which reads that table. mudaEstado keeps the received-until date empty and disabled while open
 * receipts are chosen.
 */
#include "settlement/frmRCondRec.h"

#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "settlement/JanelaRelatorio.h"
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

    // Each date field shares the installation's date limits and a width for a masked date plus
    // room for its control.
    const auto data = [this](const QString &nome) {
        auto *d = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
        d->setObjectName(nome);
        d->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
        d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
        return d;
    };
    // Stores each label in lblTit[i]. Index 2 must be the received-until label, because mudaEstado
    // enables and disables lblTit[2].
    const auto rotulo = [this](int i, const QString &texto, QWidget *campo) {
        lblTit[i] = new QLabel(texto, this);
        lblTit[i]->setObjectName(QStringLiteral("lblTit%1").arg(i));
        // A plain caption (no focus highlight here); a refusal names the field by it.
        campo->setAccessibleName(texto);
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

    const OpcoesEstado estados = criaEstados(this, QStringLiteral(" Incluir Recibos: "), false);
    frmTrec = estados.quadro;
    optA = estados.abertos;
    optB = estados.baixados;
    optT = estados.todos;
    for (QRadioButton *o : {optA, optB, optT}) {
        // These connections exist before tdbRecAt and lblTit[2] are created, so no button may
        // become checked until the end of the constructor, where optA is checked.
        connect(o, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                mudaEstado();
        });
    }
    tdbRecAt = data(QStringLiteral("tdbRecAt"));

    const OpcoesTipo tipos = criaTipos(this);
    fratip = tipos.quadro;
    chkH = tipos.taxa;
    chkR = tipos.receita;
    chkT = tipos.terceiros;
    chkD = tipos.desconto;

    txtTitu = new QLineEdit(QStringLiteral("Conta Condomínios a Receber"), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    txtTitu->setMaxLength(35);
    txtTitu->setMinimumWidth(txtTitu->fontMetrics().horizontalAdvance(QString(36, u'n')));

    cmdImprimir = botaoJanela(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                              QStringLiteral("Imprime Relatório"));
    cmdSair = botaoJanela(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"),
                          QStringLiteral("Sair"));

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
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cima);
    layout->addLayout(recebimento);
    layout->addLayout(titulo);
    layout->addLayout(linhaBotoes({cmdImprimir, cmdSair}));

    const QList<QWidget *> ordem = {tdbInicio, tdbFim, optA, optB,    optT,        tdbRecAt, chkH,
                                    chkR,      chkT,   chkD, txtTitu, cmdImprimir, cmdSair};
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    new ui::WindowKit(this);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRCondRec::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });

    // Runs only after every widget exists. toggled fires only on a change, so the explicit
    // mudaEstado call applies the open-receipts state even if optA was already checked.
    optA->setChecked(true);
    mudaEstado();
    m_conexao = abreConexao();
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
    // On any other database the window closes with no message and nothing is printed.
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
    s.estado = estadoEscolhido(optA, optB);
    // This date is empty whenever open receipts are chosen, because mudaEstado cleared and
    // disabled it.
    s.recebidoAte = tdbRecAt->date();
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        const QVector<SomasUnidade> somas = somasPorEntrada(*m_conexao, s);
        // With no units selected there is nothing to write, so Conarec is left as it was and the
        // focus goes back to the start of the period.
        if (somas.isEmpty()) {
            ui::setBusy(false);
            ui::msgCritical(msg::SemValores, QStringLiteral("Erro"));
            tdbInicio->setFocus();
            return;
        }
        // The order matters: relatorioConarec reports the rows of Conarec, so the table must first
        // be rewritten with these sums. An error in either call goes to the catch below.
        gravaConarec(*m_conexao, somas, tipos);
        // The period caption joins the masked texts of the two dates, so it reads "Período de"
        // followed by both texts even when the dates are empty.
        relatorio = relatorioConarec(*m_conexao,
                                     QStringLiteral("Período de ") + tdbInicio->maskedText()
                                         + QStringLiteral(" à ") + tdbFim->maskedText(),
                                     txtTitu->text());
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // relatorio always holds a report here, because every path that left it empty has already
    // returned.
    ui::setBusy(false);
    // Every print in a report window of its own, with no caption.
    relatorio->preview(QString(), frmRelatorio::novaJanela());
}

void frmRCondRec::keyPressEvent(QKeyEvent *event)
{
    // escFecha decides whether Esc closes the window through cmdSair; other keys go to the base
    // class.
    if (!escFecha(event, cmdSair))
        QWidget::keyPressEvent(event);
}
