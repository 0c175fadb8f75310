/*
 * Shows the receipts returned by a caller's query in a sortable grid with their summed total, and
 * returns the receipt number of a double-clicked row. The query is stored at construction and run
 * only by carrega, which mostra calls through mostraJanela before the modal loop. Rows stream from
 * the connection into a compact row store, are summed as they pass, and reach the grid in one
 * move. A search re-sorts by the chosen column; when nothing matches, linhaCom finds the
 * previously selected receipt again by its cells.
 */
#include "billing/frmPesqRec.h"

#include "billing/ReceiptPicker.h"
#include "platform/ui/DateText.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <array>

namespace {
// The order matches Coluna: a caption's index here is the column number for the headers, the
// column box and the search.
const QStringList &titulos()
{
    static const QStringList t{
        QStringLiteral("Recibo"),   QStringLiteral("Emissão"),      QStringLiteral("Vencto"),
        QStringLiteral("Recbto"),   QStringLiteral("Apto."),        QStringLiteral("LC"),
        QStringLiteral("Nr.Banco"), QStringLiteral("Proprietário"), QStringLiteral("Valor")};
    return t;
}

} // namespace

frmPesqRec::frmPesqRec(db::Query lista, QWidget *parent)
    : DialogoEscolha(parent), m_lista(std::move(lista))
{
    setObjectName(QStringLiteral("frmPesqRec"));
    setWindowTitle(QStringLiteral("Selecione o Recibo"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    lblLista = new QLabel(QStringLiteral("Selecione o Recibo"), this);
    lblLista->setObjectName(QStringLiteral("tdbPesqCaption"));
    lblLista->setStyleSheet(QStringLiteral("font-weight: bold"));
    tdbPesq = new ui::SortableList(this);
    tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    tdbPesq->setColumns(titulos());
    using K = ui::SortableList::SortKind;
    // The three date columns sort as dates, each also flagged with setTwoDigitYears; Valor sorts
    // as a number.
    for (int c : {Emissao, Vencto, Recbto}) {
        tdbPesq->setSortKind(c, K::Date);
        tdbPesq->setTwoDigitYears(c);
    }
    tdbPesq->setSortKind(Valor, K::Number);
    // Nine widths, one per column up to Valor, matching the nine captions.
    const int larguras[] = {60, 80, 80, 80, 60, 30, 90, 220, 90};
    for (int c = 0; c <= Valor; ++c)
        tdbPesq->view()->setColumnWidth(c, larguras[c]);
    tdbPesq->setMinimumSize(860, 300);

    txtPesq = new QLineEdit(this);
    txtPesq->setObjectName(QStringLiteral("txtPesq"));
    txtPesq->setMaxLength(40);
    cmbColuna = new QComboBox(this);
    cmbColuna->setObjectName(QStringLiteral("cmbColuna"));
    // The box is not editable, so its text is always a caption and pesquisa's indexOf fails only
    // when no entry is current.
    cmbColuna->addItems(titulos());
    cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    cmdPesquisar->setToolTip(QStringLiteral("Efetua a Pesquisa"));
    cmdPesquisar->setAutoDefault(false);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setAutoDefault(false);
    lblTotal = new QLabel(QStringLiteral("0,00"), this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setFrameShape(QFrame::Panel);
    lblTotal->setFrameShadow(QFrame::Sunken);
    lblTotal->setMinimumWidth(150);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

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
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(cmdOk);
    baixo->addStretch(1);
    baixo->addWidget(new QLabel(QStringLiteral("Total:"), this));
    baixo->addWidget(lblTotal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblLista);
    layout->addWidget(tdbPesq, 1);
    layout->addLayout(grade);
    layout->addLayout(baixo);

    // A header click sorts ascending, a footer click descending; the search
    // then uses that direction.
    connect(tdbPesq, &ui::SortableList::rowActivated, this, &frmPesqRec::escolhe);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmPesqRec::pesquisa);
    // OK closes without a choice: only a double click chooses.
    connect(cmdOk, &QPushButton::clicked, this, &frmPesqRec::reject);

    auto *kit = new ui::WindowKit(this);
    // The kit is parented to the dialog and lives as long as it does; the local pointer is not
    // used further.
    Q_UNUSED(kit);
}

db::Query frmPesqRec::recibosEmAberto()
{
    // The picker builds the open-receipts selection; its where clause and parameters become the
    // query's SQL and parameters.
    const billing::ReceiptSelection s = billing::pickerList(billing::ReceiptFilter::openReceipts());
    return {s.where, s.params};
}

bool frmPesqRec::carrega()
{
    m_escolhido = false;
    lblLista->setText(gTituloPesquisa.isEmpty() ? QStringLiteral("Selecione o Recibo")
                                                : gTituloPesquisa);
    // Rows and total are built locally and reach the grid and label only after the whole query
    // succeeds, so an error leaves both as they were.
    ui::ListRows linhas;
    Money total;
    try {
        db::Connection c(gConexao);
        // Every exit below turns the busy state off again: the empty result, the error and the
        // normal end.
        ui::setBusy(true);
        // Each row goes straight from the engine into the list's compact
        // columns; its texts pass through buffers kept from row to row.
        std::array<int, 9> col{};
        std::array<QString, 9> textos;
        std::array<ui::DateText, 3> datas;
        QString valor;
        c.each(m_lista.sql, m_lista.params, [&](const db::RowView &r) {
            // Column positions are looked up by name once, on the first row, and reused for all
            // later rows. nomes follows the Coluna order, so col[i] is the source for display
            // column i.
            if (linhas.rowCount() == 0) {
                static const char *const nomes[] = {"codigo",  "demis", "dvencto",
                                                    "drecbto", "codap", "Tipcob",
                                                    "nrbco",   "nome",  "vtotal"};
                for (int i = 0; i < 9; ++i)
                    col[i] = r.column(QString::fromLatin1(nomes[i]));
            }
            std::array<QStringView, 9> celulas;
            for (int i : {Recibo, Apto, LC, NrBanco, Proprietario})
                celulas[i] = r.text(col[i], textos[i]);
            // datas[i - Emissao] gives each date column its own buffer: Emissao, Vencto and Recbto
            // use datas[0], datas[1] and datas[2].
            for (int i : {Emissao, Vencto, Recbto})
                celulas[i] = datas[i - Emissao](r.date(col[i]));
            // Each row's value is added to the grand total before being formatted for its cell;
            // the footer uses toCurrency, the cells use toString.
            const Money v = r.money(col[Valor]);
            total += v;
            valor = v.toString();
            celulas[Valor] = valor;
            linhas.appendRow(celulas);
        });
        // An empty result counts as a failure: the operator is told, gCancela is set and the
        // dialog is not shown.
        if (linhas.rowCount() == 0) {
            ui::setBusy(false);
            ui::msgBox(billing::msg::SemRecibos, ui::Buttons::Ok, ui::Icon::Information);
            gCancela = true;
            return false;
        }
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        gCancela = true;
        return false;
    }
    // The rows move into the grid; then the first row is selected and the search column set to
    // Recibo.
    tdbPesq->takeRows(std::move(linhas));
    tdbPesq->setCurrentRow(0);
    cmbColuna->setCurrentIndex(Recibo);
    lblTotal->setText(total.toCurrency());
    ui::setBusy(false);
    return true;
}

void frmPesqRec::mostra(const db::Query &lista, QWidget *parent)
{
    mostraJanela<frmPesqRec>(lista, parent);
}

void frmPesqRec::pesquisa()
{
    // Exact caption match; since the box is not editable, this fails only when no entry is
    // current.
    const int coluna = titulos().indexOf(cmbColuna->currentText());
    if (txtPesq->text().trimmed().isEmpty() || coluna < 0) {
        txtPesq->setFocus();
        return;
    }
    // Sorted by the search column first, in the direction of the last click;
    // without a match the list stays on its receipt, wherever the sort put it.
    const int antes = tdbPesq->currentRow();
    QStringList atual;
    // All nine cells of the current row are kept so the row can be found again after the sort
    // moves it; with no current row, atual stays empty.
    for (int c = Recibo; antes >= 0 && c <= Valor; ++c)
        atual << tdbPesq->cell(antes, c);
    tdbPesq->sortBy(coluna, tdbPesq->sortOrder());
    const QString chave = txtPesq->text();
    int linha = -1;
    // The date columns and Valor go to findRow with the trimmed key. The text columns, Recibo
    // included, go to findPrefix with the key as typed.
    switch (coluna) {
    case Emissao:
    case Vencto:
    case Recbto:
    case Valor: linha = tdbPesq->findRow(coluna, chave.trimmed()); break;
    default: linha = tdbPesq->findPrefix(coluna, chave); break;
    }
    if (linha < 0) {
        // Example: receipt 1020 is selected and the operator searches Vencto for a date no row
        // has. The list is now sorted by Vencto, and linhaCom finds the row whose nine cells equal
        // those of 1020, so the selection follows that receipt.
        if (!atual.isEmpty())
            tdbPesq->setCurrentRow(linhaCom(atual));
        return;
    }
    tdbPesq->setCurrentRow(linha);
    cmdOk->setFocus();
}

int frmPesqRec::linhaCom(const QStringList &celulas) const
{
    // Cells are compared from column 0 in order, and the first mismatch ends that row. A row
    // matches only when every given cell is equal; among identical rows the first wins. An empty
    // list would match row 0, which is why pesquisa calls this only with cells.
    for (int r = 0; r < tdbPesq->rowCount(); ++r) {
        int c = 0;
        while (c < celulas.size() && tdbPesq->cell(r, c) == celulas[c])
            ++c;
        if (c == celulas.size())
            return r;
    }
    return -1;
}

void frmPesqRec::escolhe()
{
    const int linha = tdbPesq->currentRow();
    if (linha < 0)
        return;
    const QString codigo = tdbPesq->cell(linha, Recibo);
    // gChave is set even when the row turns out to be no choice.
    gChave = codigo;
    // A row without a receipt number is no choice.
    m_escolhido = units::leadingNumber(codigo) > 0;
    done(m_escolhido ? QDialog::Accepted : QDialog::Rejected);
}
