/*
 * Builds the "Pesquisas Financeiras" window: a receipt state, the filter rows of
 * ReceiptFilterRows, a report model, an order and a title. filtro() turns the state and the rows'
 * ranges into a ReceiptFilter through filtroPesquisa, and tells the operator why when it can't.
 * Pesquisar counts the matches first and, when there are any, opens the receipt search dialog on
 * the picker list of that filter. Imprimir passes the same filter, together with the model, order,
 * total and title options, to relatorioFinanceiro and previews the result. abre() discards a
 * window whose connection did not open.
 */
#include "settlement/frmPesqfin.h"

#include "billing/ReceiptFilterRows.h"
#include "billing/ReceiptPicker.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/WindowKit.h"
#include "settlement/JanelaRelatorio.h"
#include "settlement/PesquisaFinanceira.h"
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

using namespace billing;
using namespace settlement;

namespace {
// Creates a named radio button in pai and adds it to l, so the buttons appear in the order of the
// calls.
QRadioButton *opcao(const QString &texto, const QString &nome, QWidget *pai, QBoxLayout *l)
{
    auto *o = new QRadioButton(texto, pai);
    o->setObjectName(nome);
    l->addWidget(o);
    return o;
}
} // namespace

frmPesqfin::frmPesqfin(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPesqfin"));
    setWindowTitle(QStringLiteral("Pesquisas Financeiras"));

    const OpcoesEstado estados = criaEstados(this, QStringLiteral(" Seleção de Recibos "), true);
    frmTrec = estados.quadro;
    optA = estados.abertos;
    optB = estados.baixados;
    optT = estados.todos;
    optA->setChecked(true);

    linhas = new ReceiptFilterRows(ReceiptFilterRows::standardFields(), this);
    // No earliest date of their own.
    linhas->setDateLimits(QDate(), instalacaoAtual().dataMaxima);

    fraModelo = new QGroupBox(QStringLiteral(" Modelo "), this);
    fraModelo->setObjectName(QStringLiteral("fraModelo"));
    auto *modelos = new QVBoxLayout(fraModelo);
    optEpE =
        opcao(QStringLiteral("Evento por Evento"), QStringLiteral("optEpE"), fraModelo, modelos);
    optGaG = opcao(QStringLiteral("Grupo a Grupo"), QStringLiteral("optGaG"), fraModelo, modelos);
    optVl = opcao(QStringLiteral("Valor Líquido"), QStringLiteral("optVl"), fraModelo, modelos);
    optVt = opcao(QStringLiteral("Valor Total"), QStringLiteral("optVt"), fraModelo, modelos);
    optEpE->setChecked(true);
    chkTotal = new QCheckBox(QStringLiteral("Emite Total"), this);
    chkTotal->setObjectName(QStringLiteral("chkTotal"));
    chkTotal->setChecked(true);
    // "Valor Total" always prints the totals.
    for (QRadioButton *o : {optEpE, optGaG, optVl, optVt})
        connect(o, &QRadioButton::clicked, this, [this, o] {
            // Choosing "Valor Total" forces the check on and locks it. Any other model unlocks it
            // but keeps whatever value it had. clicked fires only on operator clicks, so the
            // initial optEpE choice leaves chkTotal as it was built: checked and enabled.
            if (o == optVt)
                chkTotal->setChecked(true);
            chkTotal->setEnabled(o != optVt);
        });

    txtTitu = new QLineEdit(this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    lblTitu = new QLabel(QStringLiteral("Título"), this);
    lblTitu->setObjectName(QStringLiteral("lblTitu"));
    lblTitu->setBuddy(txtTitu);
    cmbOrdem = new ui::PickCombo(this);
    cmbOrdem->setObjectName(QStringLiteral("cmbOrdem"));
    // The combo lists the captions of the same standard fields the filter rows use, in the same
    // order. Imprimir later passes the chosen caption itself, not its index, as the order.
    for (const FilterField f : ReceiptFilterRows::standardFields())
        cmbOrdem->addItem(filterField(f)->caption);
    cmbOrdem->setCurrentIndex(0);
    lblOrdem = new QLabel(QStringLiteral("Ordem"), this);
    lblOrdem->setObjectName(QStringLiteral("lblOrdem"));
    lblOrdem->setBuddy(cmbOrdem);

    cmdPesquisar = botaoJanela(this, QStringLiteral("&Pesquisar"), QStringLiteral("cmdPesquisar"),
                               QStringLiteral("Efetua a Pesquisa"));
    cmdImprimir = botaoJanela(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                              QStringLiteral("Imprimi a Pesquisa"));
    cmdSair = botaoJanela(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"),
                          QStringLiteral("Sair"));

    auto *opcoes = new QGridLayout;
    opcoes->addWidget(lblTitu, 0, 0);
    opcoes->addWidget(txtTitu, 0, 1);
    opcoes->addWidget(lblOrdem, 1, 0);
    opcoes->addWidget(cmbOrdem, 1, 1, Qt::AlignLeft);
    opcoes->addWidget(chkTotal, 2, 1);
    opcoes->setRowStretch(3, 1);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(fraModelo);
    baixo->addLayout(opcoes, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frmTrec);
    layout->addWidget(linhas);
    layout->addLayout(baixo);
    layout->addLayout(linhaBotoes({cmdPesquisar, cmdImprimir, cmdSair}));

    new ui::WindowKit(this);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmPesqfin::Pesquisar);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmPesqfin::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
    // A null connection here makes abre() delete the window and return nullptr.
    m_conexao = abreConexao();
}

frmPesqfin::~frmPesqfin() = default;

frmPesqfin *frmPesqfin::abre()
{
    auto *w = new frmPesqfin;
    if (!w->m_conexao) {
        delete w;
        return nullptr;
    }
    return w;
}

QString frmPesqfin::Atribui(const QString &caption)
{
    // Hands the caption to the filter rows and returns their answer unchanged.
    return linhas->Atribui(caption);
}

std::optional<ReceiptFilter> frmPesqfin::filtro()
{
    const ReceiptState estado = estadoEscolhido(optA, optB);
    QString erro;
    auto f = filtroPesquisa(estado, linhas->ranges(), &erro);
    // The reason filtroPesquisa wrote into erro is shown here, so Pesquisar and Imprimir just
    // return when the filter is absent.
    if (!f)
        ui::msgBox(erro, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   QStringLiteral("Atenção !"));
    return f;
}

void frmPesqfin::Pesquisar()
{
    const auto f = filtro();
    if (!f)
        return;
    qint64 quantos = 0;
    try {
        // Counting first keeps the search dialog from opening on an empty selection. A count of
        // zero or below only informs the operator.
        const ReceiptSelection conta = f->countStatement();
        quantos = m_conexao->scalar(conta.where, conta.params).toLongLong();
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    if (quantos <= 0) {
        ui::msgInfo(settlement::msg::SemRecibosCondicao, QStringLiteral("Atenção !"));
        return;
    }
    const ReceiptSelection lista = billing::pickerList(*f);
    // The dialog's title is a global, so it is set for each search right before frmPesqRec::mostra
    // is called; gCancela is reset after that call returns.
    gTituloPesquisa = QStringLiteral("Recibos Selecionados");
    frmPesqRec::mostra(db::Query{lista.where, lista.params}, this);
    gCancela = false;
}

void frmPesqfin::Imprimir()
{
    const auto f = filtro();
    if (!f)
        return;
    OpcoesFinanceiro o;
    o.ordem = cmbOrdem->currentText();
    o.total = chkTotal->isChecked();
    o.valorTotal = optVt->isChecked();
    o.titulo = txtTitu->text();
    ui::setBusy(true);
    std::optional<report::Report> r;
    try {
        r = relatorioFinanceiro(*m_conexao, *f, o);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    // An empty result means no values under the filter, and the focus goes back to the first model
    // option.
    if (!r) {
        ui::msgCritical(settlement::msg::SemValoresCondicao, QStringLiteral("Erro"));
        optEpE->setFocus();
        return;
    }
    // The preview is captioned with the window's name. The typed title reaches the report only
    // through the options.
    r->preview(QStringLiteral("Pesquisas Financeiras"));
}

void frmPesqfin::keyPressEvent(QKeyEvent *event)
{
    // escFecha decides whether Esc closes the window through cmdSair; any key it leaves goes to
    // the base class.
    if (!escFecha(event, cmdSair))
        QWidget::keyPressEvent(event);
}
