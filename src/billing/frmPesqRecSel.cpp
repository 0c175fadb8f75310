/*
 * Lists the units a caller's query returns, with owner, previous receipt, issue number and issue
 * date, and hands the chosen unit's code to aceitaChave. The query is kept from construction and
 * run once by carrega; mostra drives the load and the modal loop through mostraJanela. The column
 * box and the grid stay in step: choosing a column sorts by it, and clicking a header or footer
 * selects that column in the box. Text columns are searched by prefix, while the issue number and
 * the date are searched by the number the typed text starts with.
 */
#include "billing/frmPesqRecSel.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The caption order follows the cell order carrega builds for each row: codigo, nome, nrecibo,
// nemis, demis.
const QStringList &titulos()
{
    static const QStringList t{QStringLiteral("Apto."), QStringLiteral("Proprietário"),
                               QStringLiteral("Recibo Ant."), QStringLiteral("Nr.Emi."),
                               QStringLiteral("D.Emiss.")};
    return t;
}
} // namespace

frmPesqRecSel::frmPesqRecSel(db::Query unidades, QWidget *parent)
    : DialogoEscolha(parent), m_unidades(std::move(unidades))
{
    setObjectName(QStringLiteral("frmPesqRecSel"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblLista = new QLabel(this);
    lblLista->setObjectName(QStringLiteral("tdbPesqCaption"));
    lblLista->setStyleSheet(QStringLiteral("font-weight: bold"));
    tdbPesq = new ui::SortableList(this);
    tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    tdbPesq->setColumns(titulos());
    // Nr.Emi. sorts as a number and D.Emiss. as a date; carrega writes those date cells as
    // dd/MM/yyyy text.
    tdbPesq->setSortKind(NrEmi, ui::SortableList::SortKind::Number);
    tdbPesq->setSortKind(DEmiss, ui::SortableList::SortKind::Date);
    const int larguras[] = {70, 260, 80, 60, 90};
    for (int c = 0; c <= DEmiss; ++c)
        tdbPesq->view()->setColumnWidth(c, larguras[c]);
    tdbPesq->setMinimumSize(600, 300);

    txtPesq = new QLineEdit(this);
    txtPesq->setObjectName(QStringLiteral("txtPesq"));
    txtPesq->setMaxLength(40);
    cmbColuna = new QComboBox(this);
    cmbColuna->setObjectName(QStringLiteral("cmbColuna"));
    cmbColuna->addItems(titulos());
    // No column is chosen at first. pesquisa does nothing until one is chosen, or until the search
    // field gains focus and the focus lambda below picks Apto.
    cmbColuna->setCurrentIndex(-1);
    cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    cmdPesquisar->setAutoDefault(false);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setAutoDefault(false);
    cmdCancela = new QPushButton(QStringLiteral("&Cancela"), this);
    cmdCancela->setObjectName(QStringLiteral("cmdCancela"));
    cmdCancela->setAutoDefault(false);

    auto *lblPesq = new QLabel(QStringLiteral("Chave da Pesquisa: "), this);
    lblPesq->setBuddy(txtPesq);
    auto *lblColuna = new QLabel(QStringLiteral("Coluna Base:"), this);
    lblColuna->setBuddy(cmbColuna);
    auto *grade = new QGridLayout;
    grade->addWidget(lblPesq, 0, 0);
    grade->addWidget(txtPesq, 0, 1);
    grade->addWidget(lblColuna, 0, 2);
    grade->addWidget(cmbColuna, 0, 3);
    grade->addWidget(cmdPesquisar, 0, 4);
    grade->setColumnStretch(1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cmdOk);
    botoes->addWidget(cmdCancela);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblLista);
    layout->addWidget(tdbPesq, 1);
    layout->addLayout(grade);
    layout->addLayout(botoes);

    // activated fires only on the operator's choice, so the setCurrentIndex call in the
    // header-click lambda does not re-sort through escolheColuna.
    connect(cmbColuna, &QComboBox::activated, this, &frmPesqRecSel::escolheColuna);
    // A header or footer click makes the clicked column the search column.
    connect(tdbPesq, &ui::SortableList::sortedByClick, this,
            [this](int coluna, Qt::SortOrder) { cmbColuna->setCurrentIndex(coluna); });
    connect(tdbPesq, &ui::SortableList::rowActivated, this, &frmPesqRecSel::escolhe);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmPesqRecSel::pesquisa);
    connect(cmdOk, &QPushButton::clicked, this, &frmPesqRecSel::ok);
    connect(cmdCancela, &QPushButton::clicked, this, &frmPesqRecSel::reject);
    // This lambda captures this, which is why the destructor drops the qApp connection.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        if (agora == txtPesq && cmbColuna->currentIndex() < 0)
            cmbColuna->setCurrentIndex(Apto);
    });

    new ui::WindowKit(this);
}

frmPesqRecSel::~frmPesqRecSel()
{
    // The focus still moves while the dialog's widgets go away.
    disconnect(qApp, nullptr, this, nullptr);
}

bool frmPesqRecSel::carrega()
{
    m_escolhido = false;
    lblLista->setText(gTituloPesquisa);
    db::Rows unidades;
    try {
        db::Connection c(gConexao);
        // The stored query runs on a connection that lives only inside the try; a database error
        // is shown and the load fails with gCancela set.
        unidades = m_unidades.run(c);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        gCancela = true;
        return false;
    }
    // An empty result shows SemRegistros, and the dialog is not opened.
    if (unidades.isEmpty()) {
        ui::msgBox(billing::msg::SemRegistros, ui::Buttons::Ok, ui::Icon::Information);
        gCancela = true;
        return false;
    }
    QVector<QStringList> linhas;
    linhas.reserve(unidades.size());
    for (const db::Row &r : unidades) {
        // A missing or invalid demis becomes an empty cell, which the numeric search in pesquisa
        // skips.
        const QDate d = r.date(QStringLiteral("demis"));
        linhas.append({r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome")),
                       r.text(QStringLiteral("nrecibo")), r.text(QStringLiteral("nemis")),
                       d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString()});
    }
    tdbPesq->setRows(std::move(linhas));
    // Whatever the run's order, the list starts by unit code.
    tdbPesq->sortBy(Apto, Qt::AscendingOrder);
    tdbPesq->setCurrentRow(0);
    return true;
}

void frmPesqRecSel::mostra(const db::Query &unidades, QWidget *parent)
{
    mostraJanela<frmPesqRecSel>(unidades, parent);
}

void frmPesqRecSel::escolheColuna(int coluna)
{
    // Indices outside the five columns, including -1, are ignored.
    if (coluna < Apto || coluna > DEmiss)
        return;
    ui::setBusy(true);
    // The sort is always ascending and jumps back to the top row, whatever the list's order
    // before.
    tdbPesq->sortBy(coluna, Qt::AscendingOrder);
    tdbPesq->setCurrentRow(0);
    ui::setBusy(false);
}

void frmPesqRecSel::pesquisa()
{
    // The box's index is the column number, because its entries are the captions in column order.
    const int coluna = cmbColuna->currentIndex();
    if (txtPesq->text().trimmed().isEmpty() || coluna < 0) {
        txtPesq->setFocus();
        return;
    }
    int linha = -1;
    // Apto, Proprietário and Recibo Ant. are matched by prefix against the key as typed. The list
    // is searched in its current order, without re-sorting.
    if (coluna <= ReciboAnt) {
        linha = tdbPesq->findPrefix(coluna, txtPesq->text());
    } else {
        // The number the typed text begins with: an issue number, or the day
        // of a date typed day first.
        const qint64 valor = units::leadingNumber(txtPesq->text());
        // A linear scan from the top, where the first non-empty cell whose leading number equals
        // the key's wins. Example: the key "15/03/2020" on D.Emiss. gives 15 and selects the first
        // row issued on the 15th of any month.
        for (int r = 0; r < tdbPesq->rowCount() && linha < 0; ++r)
            if (!tdbPesq->cell(r, coluna).isEmpty()
                && units::leadingNumber(tdbPesq->cell(r, coluna)) == valor)
                linha = r;
    }
    if (linha < 0)
        return;
    tdbPesq->setCurrentRow(linha);
    cmdOk->setFocus();
}

void frmPesqRecSel::ok()
{
    const int linha = tdbPesq->currentRow();
    // With no row, or a row without a unit code, Ok runs the search instead and takes the focus
    // back, so a second press can take the row found.
    if (linha < 0 || tdbPesq->cell(linha, Apto).isEmpty()) {
        pesquisa();
        cmdOk->setFocus();
        return;
    }
    escolhe();
}

void frmPesqRecSel::escolhe()
{
    const int linha = tdbPesq->currentRow();
    if (linha < 0)
        return;
    // The current row's unit code goes to aceitaChave, whether reached by double click or by Ok.
    aceitaChave(tdbPesq->cell(linha, Apto));
}
