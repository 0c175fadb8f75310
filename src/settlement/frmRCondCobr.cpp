/*
 * Builds the "Condomínios por Cobradora" window: a two-digit payment place, a receipt state, the
 * value types and a title. Imprimir checks the place and the types, sums the place's receipts per
 * unit with somasPorCobranca on the window's own connection, and previews the "ConCob.rpt" report
 * built from those sums. The report step itself takes no connection. abre() discards a window
 * whose connection did not open.
 */
#include "settlement/frmRCondCobr.h"

#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "settlement/JanelaRelatorio.h"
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
    // At most two digits, and only digits, through the WindowKit below.
    txtLCob->setMaxLength(2);
    txtLCob->setFixedWidth(txtLCob->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    lblLCob = new QLabel(QStringLiteral("Local de Cobrança"), this);
    lblLCob->setObjectName(QStringLiteral("lblLCob"));
    // Plain captions: this window has no focus highlight.
    txtLCob->setAccessibleName(lblLCob->text());

    const OpcoesEstado estados = criaEstados(this, QStringLiteral(" Incluir Recibos: "), false);
    frmTrec = estados.quadro;
    optA = estados.abertos;
    optB = estados.baixados;
    optT = estados.todos;
    optA->setChecked(true);

    const OpcoesTipo tipos = criaTipos(this);
    fratip = tipos.quadro;
    chkH = tipos.taxa;
    chkR = tipos.receita;
    chkT = tipos.terceiros;
    chkD = tipos.desconto;

    txtTitu = new QLineEdit(QStringLiteral("Conta Condomínios por Cobradora"), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    txtTitu->setMaxLength(35);
    txtTitu->setMinimumWidth(txtTitu->fontMetrics().horizontalAdvance(QString(36, u'n')));
    lblTitu = new QLabel(QStringLiteral("Título"), this);
    lblTitu->setObjectName(QStringLiteral("lblTitu"));
    txtTitu->setAccessibleName(lblTitu->text());

    cmdImprimir = botaoJanela(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                              QStringLiteral("Imprime Relatório"));
    cmdSair = botaoJanela(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"),
                          QStringLiteral("Sair"));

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
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(local);
    layout->addLayout(meio);
    layout->addLayout(titulo);
    layout->addLayout(linhaBotoes({cmdImprimir, cmdSair}));

    const QList<QWidget *> ordem = {txtLCob, optA, optB,    optT,        chkH,   chkR,
                                    chkT,    chkD, txtTitu, cmdImprimir, cmdSair};
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    auto *kit = new ui::WindowKit(this);
    kit->setDigitsOnly(txtLCob);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRCondCobr::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    // abre() drops the window when this leaves m_conexao null, since Imprimir dereferences it.
    m_conexao = abreConexao();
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
    // Blank input parses to 0 and is refused by putting the focus back, with no message; "05"
    // becomes 5.
    const int local = txtLCob->text().trimmed().toInt();
    if (local == 0) {
        txtLCob->setFocus();
        return;
    }
    // The brace order h, r, t, d matches the field order of TiposValor, so each box sets its own
    // subtotal. Reordering either side would swap the types.
    TiposValor tipos{chkH->isChecked(), chkR->isChecked(), chkT->isChecked(), chkD->isChecked()};
    if (!tipos.algum()) {
        ui::msgCritical(msg::NenhumTipo, QStringLiteral("Atenção..."));
        chkH->setFocus();
        return;
    }
    const auto estado = estadoEscolhido(optA, optB);
    ui::setBusy(true);
    QVector<SomasUnidade> somas;
    try {
        somas = somasPorCobranca(*m_conexao, local, estado);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // When there are no sums for the place and state, the window reports the place as nonexistent
    // and clears the field for a new number.
    if (somas.isEmpty()) {
        ui::setBusy(false);
        ui::msgCritical(msg::LocalInexistente, QStringLiteral("Erro"));
        txtLCob->clear();
        txtLCob->setFocus();
        return;
    }
    // The place goes to the report as typed, for example "05", while the query used its number, 5.
    // This call sits outside the try because it takes no connection.
    const report::Report r = relatorioCobranca(somas, tipos, txtLCob->text(), txtTitu->text());
    // The busy state ends before the preview opens, as it does on every exit above.
    ui::setBusy(false);
    r.preview(txtTitu->text());
}

void frmRCondCobr::keyPressEvent(QKeyEvent *event)
{
    // Esc handling is left to escFecha; keys it leaves go to the base class.
    if (!escFecha(event, cmdSair))
        QWidget::keyPressEvent(event);
}
