/*
 * Builds the "Condomínios por Banco" window, where the operator enters a bank number of up to
 * three digits, an optional issue period, a receipt state and a title, and then prints the bank
 * report. The constructor lays out the widgets, sets the tab chain and opens its own database
 * connection. abre() is the way to get a usable window, because it discards one whose connection
 * failed. Imprimir gathers the choices into a SelecaoBanco, asks relatorioBanco for the report on
 * that connection and previews it; when nothing matched, it clears the bank and the dates instead.
 */
#include "settlement/frmConBanco.h"

#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "settlement/PesquisaFinanceira.h"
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

frmConBanco::frmConBanco(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmConBanco"));
    setWindowTitle(QStringLiteral("Condomínios por Banco"));

    txtBanco = new QLineEdit(this);
    txtBanco->setObjectName(QStringLiteral("txtBanco"));
    // At most three digits, and the WindowKit set up below lets only digits in. The width leaves
    // room for five zeros plus some padding.
    txtBanco->setMaxLength(3);
    txtBanco->setFixedWidth(txtBanco->fontMetrics().horizontalAdvance(QStringLiteral("00000"))
                            + 12);
    lblLCob = new QLabel(QStringLiteral("Banco"), this);
    lblLCob->setObjectName(QStringLiteral("lblLCob"));
    lblLCob->setBuddy(txtBanco);

    // Each date field here shares the installation's date limits and a width fitted to a masked
    // date.
    const auto data = [this](const QString &nome) {
        auto *d = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
        d->setObjectName(nome);
        d->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
        d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
        return d;
    };
    Frame1 = new QGroupBox(QStringLiteral(" Período de Emissão do Banco "), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    tdbInicio = data(QStringLiteral("tdbInicio"));
    tdbFim = data(QStringLiteral("tdbFim"));
    auto *periodo = new QGridLayout(Frame1);
    auto *lInicio = new QLabel(QStringLiteral("Início"), Frame1);
    lInicio->setBuddy(tdbInicio);
    auto *lFim = new QLabel(QStringLiteral("Fim"), Frame1);
    lFim->setBuddy(tdbFim);
    periodo->addWidget(lInicio, 0, 0);
    periodo->addWidget(tdbInicio, 0, 1);
    periodo->addWidget(lFim, 1, 0);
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
    for (QRadioButton *o : {optA, optB, optT})
        estados->addWidget(o);
    optA->setChecked(true);

    txtTitu = new QLineEdit(QStringLiteral("Conta Condomínios por Banco"), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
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

    auto *banco = new QHBoxLayout;
    banco->addWidget(lblLCob);
    banco->addWidget(txtBanco);
    banco->addStretch();
    auto *meio = new QHBoxLayout;
    meio->addWidget(Frame1);
    meio->addWidget(frmTrec);
    auto *titulo = new QHBoxLayout;
    titulo->addWidget(lblTitu);
    titulo->addWidget(txtTitu);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(banco);
    layout->addLayout(meio);
    layout->addLayout(titulo);
    layout->addLayout(botoes);

    const QList<QWidget *> ordem = {txtBanco, tdbInicio, tdbFim,      optA,   optB,
                                    optT,     txtTitu,   cmdImprimir, cmdSair};
    // Chains each widget to the next, giving the list's order: bank, period, states, title,
    // buttons.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    auto *kit = new ui::WindowKit(this);
    kit->setDigitsOnly(txtBanco);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmConBanco::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    // On a connection error the message is shown and m_conexao stays null, which makes abre()
    // delete this window.
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

frmConBanco::~frmConBanco() = default;

frmConBanco *frmConBanco::abre()
{
    auto *w = new frmConBanco;
    // Imprimir dereferences m_conexao, so a window without a connection is never handed out; the
    // caller gets nullptr instead.
    if (!w->m_conexao) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmConBanco::Imprimir()
{
    // Empty, blank and all-zero input all parse to 0, so "", "0" and "000" only put the focus
    // back, with no message. "007" parses to 7 and goes on.
    if (txtBanco->text().trimmed().toInt() == 0) {
        txtBanco->setFocus();
        return;
    }
    SelecaoBanco s;
    // The text goes into the selection as typed, so "007" stays "007" rather than becoming 7.
    s.banco = txtBanco->text();
    s.inicio = tdbInicio->date();
    s.fim = tdbFim->date();
    s.estado = optA->isChecked()   ? billing::ReceiptState::Abertos
               : optB->isChecked() ? billing::ReceiptState::Baixados
                                   : billing::ReceiptState::Todos;
    // Each exit below clears the busy state before any message box opens.
    ui::setBusy(true);
    std::optional<report::Report> r;
    try {
        r = relatorioBanco(*m_conexao, s, txtTitu->text());
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    // An absent report means no receipt matched. The period and the bank are cleared so the next
    // try starts again, while the state and the title are kept.
    if (!r) {
        ui::msgCritical(msg::RecibosInexistentes, QStringLiteral("Erro"));
        tdbInicio->setDate(QDate());
        tdbFim->setDate(QDate());
        txtBanco->clear();
        txtBanco->setFocus();
        return;
    }
    r->preview(txtTitu->text());
}

void frmConBanco::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Esc is taken here; with a modifier, or for any other key, the base class handles
    // it. An Esc while "&Sair" is off is still consumed and does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdSair->isEnabled())
            cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
