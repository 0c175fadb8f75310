/*
 * Builds a modal picker that lists rows of code, internal code and name, read by
 * Le_Tabela_Pesquisa and headed by gTituloPesquisa, and hands the chosen row's code to
 * aceitaChave. carrega must run before the dialog is shown: it fills the list sorted by name and
 * points the combo at that column. The combo then drives re-sorting and picks the column the key
 * is searched in, and header clicks set the combo back to match. pesquisa moves the current row to
 * the first match, and escolhe (Ok, row activation or Enter) takes that row.
 */
#include "units/frmPesqap.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/Pesquisa.h"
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
// These values are column indexes of tdbPesq and also indexes into titulos() and the combo items,
// so all three must keep this order.
enum Coluna { Codigo = 0, CodInterno = 1, Nome = 2 };

const QStringList &titulos()
{
    // Built once and shared. The combo items and the header text come from here, and pesquisa
    // compares against these same strings.
    static const QStringList t{QStringLiteral("Código"), QStringLiteral("Cód.Interno"),
                               QStringLiteral("Nome")};
    return t;
}
} // namespace

frmPesqap::frmPesqap(QWidget *parent) : DialogoEscolha(parent)
{
    setObjectName(QStringLiteral("frmPesqap"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblLista = new QLabel(this);
    lblLista->setObjectName(QStringLiteral("tdbPesqCaption"));
    tdbPesq = new ui::SortableList(this);
    tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    tdbPesq->setColumns(titulos());
    tdbPesq->setMinimumSize(560, 400);

    cmbColuna = new QComboBox(this);
    cmbColuna->setObjectName(QStringLiteral("cmbColuna"));
    // The combo is editable but never inserts typed text as an item. Text that matches neither the
    // internal-code title nor the name title is searched as a code in pesquisa.
    cmbColuna->setEditable(true);
    cmbColuna->setInsertPolicy(QComboBox::NoInsert);
    txtPesq = new QLineEdit(this);
    txtPesq->setObjectName(QStringLiteral("txtPesq"));
    txtPesq->setMaxLength(40);
    cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    cmdPesquisar->setToolTip(QStringLiteral("Ativa uma Empresa"));
    // Only Ok is the default button, so Enter confirms the current row instead of running the
    // search.
    cmdPesquisar->setAutoDefault(false);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    cmdCancela = new QPushButton(QStringLiteral("&Cancela"), this);
    cmdCancela->setObjectName(QStringLiteral("cmdCancela"));
    cmdCancela->setAutoDefault(false);

    auto *lblColuna = new QLabel(QStringLiteral("Coluna Base:"), this);
    lblColuna->setBuddy(cmbColuna);
    auto *lblPesq = new QLabel(QStringLiteral("Chave da Pesquisa: "), this);
    lblPesq->setBuddy(txtPesq);

    auto *grade = new QGridLayout;
    grade->addWidget(lblColuna, 0, 0);
    grade->addWidget(cmbColuna, 0, 1);
    grade->addWidget(lblPesq, 1, 0);
    grade->addWidget(txtPesq, 1, 1);
    grade->addWidget(cmdPesquisar, 1, 2);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cmdOk);
    botoes->addWidget(cmdCancela);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblLista);
    layout->addWidget(tdbPesq, 1);
    layout->addLayout(grade);
    layout->addLayout(botoes);

    // activated fires only on a user choice, so setCurrentIndex in carrega and ordenadaPorClique
    // does not start a second sort.
    connect(cmbColuna, &QComboBox::activated, this, &frmPesqap::escolheColuna);
    connect(tdbPesq, &ui::SortableList::sortedByClick, this,
            [this](int coluna, Qt::SortOrder) { ordenadaPorClique(coluna); });
    connect(tdbPesq, &ui::SortableList::rowActivated, this, &frmPesqap::escolhe);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmPesqap::pesquisa);
    connect(cmdOk, &QPushButton::clicked, this, &frmPesqap::escolhe);
    connect(cmdCancela, &QPushButton::clicked, this, &frmPesqap::reject);

    auto *kit = new ui::WindowKit(this);
    kit->setEnterMovesOn(false); // Enter takes the current row (default button)
    kit->setSwallowQuote(false);
    // With this as context, the connection to the application ends with the dialog. When the key
    // field gains focus with an empty column, the name column is filled in so a search has a
    // column.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
        if (agora == txtPesq && cmbColuna->currentText().isEmpty())
            cmbColuna->setEditText(titulos().at(Nome));
    });
}

bool frmPesqap::carrega()
{
    lblLista->setText(gTituloPesquisa);
    m_escolhido = false;
    // The combo is cleared before the titles are added, so a second carrega does not duplicate
    // them.
    cmbColuna->clear();
    cmbColuna->addItems(titulos());

    // Only a table of the program's own list is read, from the database it lives in.
    const std::optional<db::Rows> registros = Le_Tabela_Pesquisa();
    // With no rows to read, nothing more is set up and the caller gets false.
    if (!registros)
        return false;
    QVector<QStringList> linhas;
    linhas.reserve(registros->size());
    for (const db::Row &r : *registros)
        linhas.append({r.text(QStringLiteral("codigo")), r.text(QStringLiteral("codinterno")),
                       r.text(QStringLiteral("nome"))});
    tdbPesq->setRows(std::move(linhas));
    // After loading, the list is sorted by name and the first row is current, matching the combo's
    // index set just below.
    tdbPesq->sortBy(Nome, Qt::AscendingOrder);
    tdbPesq->setCurrentRow(0);
    cmbColuna->setCurrentIndex(Nome);
    return true;
}

void frmPesqap::mostra(QWidget *parent)
{
    mostraJanela<frmPesqap>(parent);
}

void frmPesqap::escolheColuna(int coluna)
{
    // Indexes outside the three columns, such as -1, are ignored.
    if (coluna < Codigo || coluna > Nome)
        return;
    ui::setBusy(true);
    // Chosen here, the codes sort as numbers; a header click sorts them as text.
    if (coluna == Codigo)
        tdbPesq->setSortKind(Codigo, ui::SortableList::SortKind::Number);
    tdbPesq->sortBy(coluna, Qt::AscendingOrder);
    // The code column goes back to text sorting even when another column was chosen, so the number
    // kind lasts for this one sort only.
    tdbPesq->setSortKind(Codigo, ui::SortableList::SortKind::Text);
    tdbPesq->setCurrentRow(0);
    ui::setBusy(false);
}

void frmPesqap::ordenadaPorClique(int coluna)
{
    tdbPesq->setCurrentRow(0);
    // The combo follows the clicked header. For example, a click on "Nome" sets index 2.
    cmbColuna->setCurrentIndex(coluna);
}

void frmPesqap::pesquisa()
{
    const QString chave = txtPesq->text().trimmed();
    const QString coluna = cmbColuna->currentText().trimmed();
    // An empty key or column runs no search and sends focus back to the key.
    if (chave.isEmpty() || coluna.isEmpty()) {
        txtPesq->setFocus();
        return;
    }
    int linha = -1;
    // The comparison is exact after trimming. "Código", and any other typed text, goes to the
    // numeric branch below.
    if (coluna == titulos().at(CodInterno)) {
        linha = tdbPesq->findPrefix(CodInterno, chave);
    } else if (coluna == titulos().at(Nome)) {
        linha = tdbPesq->findPrefix(Nome, chave);
    } else {
        // The code the key's digits make, whatever its size ("101" finds 000101).
        const qint64 valor = units::leadingNumber(chave);
        // The loop stops at the first matching row, because linha becomes non-negative. Rows with
        // a blank code are never matched, whatever number leadingNumber gives for them.
        for (int r = 0; r < tdbPesq->rowCount() && linha < 0; ++r)
            if (units::leadingNumber(tdbPesq->cell(r, Codigo)) == valor
                && !tdbPesq->cell(r, Codigo).trimmed().isEmpty())
                linha = r;
    }
    // With no match, the current row and focus stay as they were and no message is shown.
    if (linha < 0)
        return;
    tdbPesq->setCurrentRow(linha);
    // Focus moves to Ok, so Enter takes the found row.
    cmdOk->setFocus();
}

void frmPesqap::escolhe()
{
    const int linha = tdbPesq->currentRow();
    // With no current row, Ok does nothing and the dialog stays open.
    if (linha < 0)
        return;
    aceitaChave(tdbPesq->cell(linha, Codigo));
}
