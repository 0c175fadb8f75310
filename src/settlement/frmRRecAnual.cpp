/*
 * Builds and prints the yearly receipt list. The user picks a year from a list spanning the
 * installation's date range, a sort order, a title and open, settled or all receipts. The
 * constructor lays out the widgets and opens a connection with abreConexao. Only after that does
 * it preselect the year, because indiceAnoInicial queries the database through m_conexao. abre
 * discards a window that got no connection, so Imprimir dereferences m_conexao without a check.
 * Printing hands the year, state, order and title to relacaoAnual and previews the report, or
 * reports that nothing matched.
 */
#include "settlement/frmRRecAnual.h"

#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/WindowKit.h"
#include "settlement/JanelaRelatorio.h"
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
    // Provisional choice only; it is replaced once the connection exists and indiceAnoInicial can
    // look at the stored receipts.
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
    // Wide enough for about 36 average characters of title.
    txtTitu->setMinimumWidth(txtTitu->fontMetrics().horizontalAdvance(QString(36, u'n')));
    lblTitu = new QLabel(QStringLiteral("Título:"), this);
    lblTitu->setObjectName(QStringLiteral("lblTitu"));
    lblTitu->setBuddy(txtTitu);

    const OpcoesEstado estados = criaEstados(this, QStringLiteral(" Incluir Recibos: "), true);
    frmTrec = estados.quadro;
    optA = estados.abertos;
    optB = estados.baixados;
    optT = estados.todos;
    optA->setChecked(true);

    cmdImprimir = botaoJanela(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                              QStringLiteral("Imprime Relatório"));
    cmdSair = botaoJanela(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"),
                          QStringLiteral("Sair"));

    auto *campos = new QGridLayout;
    campos->addWidget(lblAno, 0, 0);
    campos->addWidget(cmbAno, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblOrdem, 1, 0);
    campos->addWidget(cmbOrdem, 1, 1, Qt::AlignLeft);
    campos->addWidget(lblTitu, 2, 0);
    campos->addWidget(txtTitu, 2, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(frmTrec);
    layout->addLayout(linhaBotoes({cmdImprimir, cmdSair}));

    new ui::WindowKit(this);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRRecAnual::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    m_conexao = abreConexao();
    // Must follow the connection: indiceAnoInicial only asks the database when m_conexao is set,
    // and otherwise falls back to the current year.
    cmbAno->setCurrentIndex(indiceAnoInicial());
}

int frmRRecAnual::indiceAnoInicial() const
{
    // This year, or the last year with receipts when this one has none yet.
    const int atual = QDate::currentDate().year();
    int ano = atual;
    if (m_conexao) {
        try {
            // MAX(demis) is capped at the end of the current year, so receipts dated in later
            // years never move the choice forward.
            const QDate ultima = db::dateFromStorage(
                m_conexao->scalar(QStringLiteral("SELECT MAX(demis) FROM Recibos WHERE demis <= ?"),
                                  {QDate(atual, 12, 31)}));
            if (ultima.isValid())
                ano = ultima.year();
        } catch (const db::DbError &) {
            // The list opens all the same; the print reports a database fault.
        }
    }
    // Items are four-digit zero-padded, so the year is formatted the same way to match.
    const int indice = cmbAno->findText(QString::number(ano).rightJustified(4, u'0'));
    if (indice >= 0)
        return indice;
    // A year outside the list is clamped: with items 2010 to 2020, 2005 gives index 0 and 2025
    // gives the last index, 10.
    return ano < cmbAno->itemText(0).toInt() ? 0 : cmbAno->count() - 1;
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
    const auto estado = estadoEscolhido(optA, optB);
    // An index of -1 (nothing selected) is raised to 0, the "Recibo" order.
    const auto ordem = OrdemAnual(std::max(0, cmbOrdem->currentIndex()));
    // The busy state is cleared on both the error path and the normal path before any message box
    // appears.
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
    // An empty result means no receipt matched the year and state; focus returns to the year so
    // another can be chosen.
    if (!r) {
        ui::msgCritical(msg::SemValores, QStringLiteral("Erro"));
        cmbAno->setFocus();
        return;
    }
    r->preview(txtTitu->text());
}

void frmRRecAnual::keyPressEvent(QKeyEvent *event)
{
    // escFecha returns false when it did not take the key, and the default handling then runs.
    if (!escFecha(event, cmdSair))
        QWidget::keyPressEvent(event);
}
