/*
 * Builds the receipt filter dialog: three filter rows held by a ReceiptFilterRows, a receipt state
 * choice and an order combo, then fills the rows from the stored filter. The constructor runs
 * montaCampos before carrega, because carrega writes into widgets the first one creates. carrega
 * also opens the connection that Gravar later writes through. Gravar has the rows checked, then
 * stores the state, the checked rows and the order caption as one group. Atribui passes its
 * caption straight to the rows.
 */
#include "billing/frmFiltro.h"

#include "billing/ReceiptFilterRows.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/WindowKit.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace billing;

frmFiltro::frmFiltro(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmFiltro"));
    setWindowTitle(QStringLiteral("Filtros Para Pesquisa "));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    montaCampos();
    carrega();
    // The first row's field combo takes the focus, so typing starts at the top row.
    linhas->cmbCampo[0]->setFocus();
}

frmFiltro::~frmFiltro() = default;

void frmFiltro::montaCampos()
{
    // carrega fills the order combo from this same standard field list, so the order choices match
    // the fields the rows offer.
    linhas = new ReceiptFilterRows(ReceiptFilterRows::standardFields(), this);
    // The date bounds of the rows are held to the installation's minimum and maximum dates.
    linhas->setDateLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);

    auto *Frame1 = new QGroupBox(QStringLiteral(" Seleção de Recibos "), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *estados = new QHBoxLayout(Frame1);
    optA = new QRadioButton(QStringLiteral("Abertos"), Frame1);
    optA->setObjectName(QStringLiteral("optA"));
    optB = new QRadioButton(QStringLiteral("Baixados"), Frame1);
    optB->setObjectName(QStringLiteral("optB"));
    optT = new QRadioButton(QStringLiteral("Todos"), Frame1);
    optT->setObjectName(QStringLiteral("optT"));
    for (QRadioButton *o : {optA, optB, optT})
        estados->addWidget(o);
    // Abertos is the state shown on opening; carrega does not change the radio buttons.
    optA->setChecked(true);

    Label2 = new QLabel(QStringLiteral("Ordem"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    cmbOrdem = new ui::PickCombo(this);
    cmbOrdem->setObjectName(QStringLiteral("cmbOrdem"));
    Label2->setBuddy(cmbOrdem);

    cmdGravaR = new QPushButton(QStringLiteral("&Gravar"), this);
    cmdGravaR->setObjectName(QStringLiteral("cmdGravaR"));
    cmdGravaR->setToolTip(QStringLiteral("Grava as informações"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    // With autoDefault off, Enter in a field does not press Gravar or Sair.
    for (QPushButton *b : {cmdGravaR, cmdSair})
        b->setAutoDefault(false);

    auto *baixo = new QHBoxLayout;
    baixo->addWidget(Frame1);
    baixo->addSpacing(12);
    baixo->addWidget(Label2);
    baixo->addWidget(cmbOrdem);
    baixo->addStretch();
    baixo->addWidget(cmdGravaR);
    baixo->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(linhas);
    layout->addLayout(baixo);

    // The tab chain goes on from the last row's upper bound into the state buttons, then the order
    // combo and the buttons; the order inside the rows is left to them.
    setTabOrder(linhas->tdbAt[2], optA);
    setTabOrder(optA, optB);
    setTabOrder(optB, optT);
    setTabOrder(optT, cmbOrdem);
    setTabOrder(cmbOrdem, cmdGravaR);
    setTabOrder(cmdGravaR, cmdSair);

    m_kit = new ui::WindowKit(this);
    // Gravar's result is dropped: the dialog stays open after a save or a refusal, and only Sair
    // (reject) closes it.
    connect(cmdGravaR, &QPushButton::clicked, this, [this] { Gravar(); });
    connect(cmdSair, &QPushButton::clicked, this, &QDialog::reject);
}

void frmFiltro::carrega()
{
    for (const FilterField f : ReceiptFilterRows::standardFields())
        cmbOrdem->addItem(filterField(f)->caption);
    // The first standard field is the order shown; the stored order caption is not selected here.
    cmbOrdem->setCurrentIndex(0);

    StoredFilter s;
    try {
        // The connection built from gConexao is kept for Gravar.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        s = readStoredFilter(*m_conexao);
    } catch (const db::DbError &) {
        // The dialog still opens, with empty rows.
        ui::msgBox(QStringLiteral("Erro !"));
        // The rows stay unfilled. m_conexao is empty only when building the connection threw; in
        // that case Gravar refuses with the same message.
        return;
    }
    for (int i = 0; i < ReceiptFilterRows::Rows; ++i) {
        const StoredFilterRow &r = s.rows[i];
        // A stored row with no caption is unused, and its screen row keeps its default.
        if (r.caption.isEmpty())
            continue;
        // The field is chosen by its stored caption before any bounds are shown for it.
        linhas->escolhe(i, r.caption);
        // A stored row whose bounds cannot be read shows its field with empty
        // bounds, as the row check would then discard it.
        FilterRange range = rangeOf(r);
        if (!range.isEmpty())
            linhas->mostra(i, range);
        else if (r.type == QLatin1String("S")) {
            linhas->txtDe[i]->setText(r.from);
            linhas->txtAt[i]->setText(r.to);
        }
    }
}

QString frmFiltro::Atribui(const QString &caption)
{
    return linhas->Atribui(caption);
}

ReceiptState frmFiltro::estado() const
{
    if (optB->isChecked())
        return ReceiptState::Baixados;
    if (optT->isChecked())
        return ReceiptState::Todos;
    return ReceiptState::Abertos;
}

bool frmFiltro::Gravar()
{
    // The rows are checked first, even when the save will then be refused for want of a
    // connection.
    const std::array<FilterRange, 3> rows = linhas->confereLinhas();
    if (!m_conexao) {
        ui::msgBox(QStringLiteral("Erro !"));
        return false;
    }
    try {
        // The order is stored by its caption text, not by its combo index.
        writeStoredFilter(*m_conexao, storedFilterOf(estado(), rows, cmbOrdem->currentText()));
    } catch (const db::DbError &e) {
        // The error text is shown and false is returned, so the dialog stays open with what was
        // typed.
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    return true;
}
