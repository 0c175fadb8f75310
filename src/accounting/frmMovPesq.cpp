/*
 * Shows a modal list from which the operator picks one journal entry, and hands the result back
 * through globals. mostra builds the dialog on the stack, and carrega fills it from the table
 * named in gTabelaPesquisa, but only when that name matches a name from contab::tabelaMovimento
 * for a year in the program's range. Pesquisa moves the current row to the first match in the
 * chosen column. escolhe writes that row's number to gChave and accepts. Any close without a
 * choice, whether through done or a failed load, sets gCancela.
 */
#include "accounting/frmMovPesq.h"

#include "accounting/Contabilidade.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Column indices in the order given to setColumns; cmbColuna is filled from the same list, so a
// combo index is also a column index and both orders must stay aligned.
enum Coluna { NrLan, Data, Debito, Credito, NrDoc, Valor, Historico };
} // namespace

frmMovPesq::frmMovPesq(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMovPesq"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    lblTitulo = new QLabel(this);
    lblTitulo->setObjectName(QStringLiteral("tdbPesqCaption"));
    tdbPesq = new ui::SortableList(this);
    tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    tdbPesq->setColumns({QStringLiteral("Nr.Lan."), QStringLiteral("Data"),
                         QStringLiteral("Débito"), QStringLiteral("Crédito"),
                         QStringLiteral("Nr.Doc."), QStringLiteral("Valor"),
                         QStringLiteral("Histórico")});
    // The cells are plain text, so Data and Valor get typed sort kinds and sort by date and amount
    // rather than by characters.
    tdbPesq->setSortKind(Data, ui::SortableList::SortKind::Date);
    tdbPesq->setSortKind(Valor, ui::SortableList::SortKind::Number);
    tdbPesq->setAlignment(Valor, Qt::AlignRight);
    tdbPesq->setMinimumSize(720, 300);
    for (auto [coluna, largura] : {std::pair{NrLan, 60},
                                   {Data, 80},
                                   {Debito, 60},
                                   {Credito, 60},
                                   {NrDoc, 65},
                                   {Valor, 95},
                                   {Historico, 260}})
        tdbPesq->view()->setColumnWidth(coluna, largura);

    cmbColuna = new QComboBox(this);
    cmbColuna->setObjectName(QStringLiteral("cmbColuna"));
    // Filled from the list's own headers, which is what lets Pesquisa use currentIndex directly as
    // a column.
    cmbColuna->addItems(tdbPesq->columns());
    txtPesq = new QLineEdit(this);
    txtPesq->setObjectName(QStringLiteral("txtPesq"));
    cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));

    auto *chave = new QGridLayout;
    auto *lblColuna = new QLabel(QStringLiteral("Coluna Base:"), this);
    lblColuna->setBuddy(cmbColuna);
    auto *lblPesq = new QLabel(QStringLiteral("Chave da Pesquisa: "), this);
    lblPesq->setBuddy(txtPesq);
    chave->addWidget(lblColuna, 0, 0);
    chave->addWidget(cmbColuna, 0, 1);
    chave->addWidget(lblPesq, 0, 2);
    chave->addWidget(txtPesq, 0, 3);
    chave->setColumnStretch(3, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton *b : {cmdPesquisar, cmdOk, cmdSair})
        botoes->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitulo);
    layout->addWidget(tdbPesq, 1);
    layout->addLayout(chave);
    layout->addLayout(botoes);

    // Activating a row and pressing Ok both go through escolhe, so both set gChave the same way.
    connect(tdbPesq, &ui::SortableList::rowActivated, this, &frmMovPesq::escolhe);
    connect(cmdOk, &QPushButton::clicked, this, &frmMovPesq::escolhe);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmMovPesq::Pesquisa);
    // reject passes through done, which sets gCancela because nothing was chosen.
    connect(cmdSair, &QPushButton::clicked, this, &QDialog::reject);
    new ui::WindowKit(this);
}

bool frmMovPesq::carrega()
{
    // Cleared so that only a later escolhe can mark this dialog as chosen.
    m_escolhido = false;
    lblTitulo->setText(gTituloPesquisa);
    // Only a journal table of the program's own list is read.
    QString tabela;
    // The requested name never reaches the SQL itself. It only selects which program-built name is
    // used, compared case-insensitively, and an unmatched name leaves tabela empty.
    for (int ano = contab::PrimeiroAnoTabelas; ano <= contab::UltimoAnoTabelas; ++ano)
        if (contab::tabelaMovimento(ano).compare(gTabelaPesquisa, Qt::CaseInsensitive) == 0)
            tabela = contab::tabelaMovimento(ano);
    db::Rows linhas;
    try {
        // An unmatched name is reported through the same catch as a database error.
        if (tabela.isEmpty())
            throw db::DbError(
                QStringLiteral("A tabela \"%1\" não pode ser pesquisada !").arg(gTabelaPesquisa));
        db::Connection c(gConexao);
        linhas = c.query(QStringLiteral("SELECT codauto, datalan, ctadeb, ctacre, nrdoc, vlrlan, "
                                        "histlan FROM %1 ORDER BY codauto")
                             .arg(tabela));
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        // Set here because mostra returns without running the dialog, so done never runs to set
        // it.
        gCancela = true;
        return false;
    }
    if (linhas.isEmpty()) {
        ui::msgInfo(QStringLiteral("Atenção, não há nenhum registro cadastrado !"));
        gCancela = true;
        return false;
    }
    QVector<QStringList> rows;
    rows.reserve(linhas.size());
    for (const db::Row &r : linhas) {
        const QDate data = r.date(QStringLiteral("datalan"));
        // The padded number keeps text order equal to numeric order, so 000042 sorts before
        // 000100. An invalid date or a null amount becomes an empty cell.
        rows.append({Zeros_Esquerda(r.integer(QStringLiteral("codauto")), 6),
                     data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                     r.text(QStringLiteral("ctadeb")), r.text(QStringLiteral("ctacre")),
                     r.text(QStringLiteral("nrdoc")),
                     r.isNull(QStringLiteral("vlrlan"))
                         ? QString()
                         : r.money(QStringLiteral("vlrlan")).toString(),
                     r.text(QStringLiteral("histlan"))});
    }
    tdbPesq->setRows(std::move(rows));
    // The query is already ordered, but this sets the list's own sort state, whose direction
    // Pesquisa reuses.
    tdbPesq->sortBy(NrLan, Qt::AscendingOrder);
    tdbPesq->setCurrentRow(0);
    cmbColuna->setCurrentIndex(NrLan);
    return true;
}

void frmMovPesq::mostra(QWidget *parent)
{
    // The dialog lives only for this call, so the choice survives only in gChave and gCancela.
    frmMovPesq janela(parent);
    if (!janela.carrega())
        return;
    ui::execModal(&janela);
    if (!janela.m_escolhido)
        gCancela = true;
}

void frmMovPesq::Pesquisa()
{
    const int coluna = cmbColuna->currentIndex();
    const QString chave = txtPesq->text();
    tdbPesq->setFocus();
    // With a blank key or no column, focus goes back to the key field and the current row stays
    // where it is.
    if (coluna < 0 || chave.trimmed().isEmpty()) {
        txtPesq->setFocus();
        return;
    }
    // Re-sorting on the searched column while keeping the current direction makes the first match
    // the first one in that column's order.
    tdbPesq->sortBy(coluna, tdbPesq->sortOrder());
    std::function<bool(const QString &)> confere;
    // The pattern is anchored to the whole cell, so "0001*" matches 000100 through 000199, while
    // "42" does not match 000042.
    if (coluna == NrLan) {
        // "*" and "?" as wildcards; a key without them is the whole number.
        const QRegularExpression padrao(QRegularExpression::anchoredPattern(
            QRegularExpression::wildcardToRegularExpression(chave)));
        confere = [padrao](const QString &c) { return padrao.match(c).hasMatch(); };
    } else if (coluna == Data) {
        // An unparsable key gives an invalid date, and such a date matches no row.
        const QDate data = QDate::fromString(chave.trimmed(), QStringLiteral("dd/MM/yyyy"));
        confere = [data](const QString &c) {
            return data.isValid() && QDate::fromString(c, QStringLiteral("dd/MM/yyyy")) == data;
        };
    } else {
        // Every other column needs exact, case-sensitive equality with the untrimmed key.
        confere = [chave](const QString &c) { return c == chave; };
    }
    // If no row matches, the selection is unchanged and focus stays on the list, as set above.
    for (int r = 0; r < tdbPesq->rowCount(); ++r) {
        if (confere(tdbPesq->cell(r, coluna))) {
            tdbPesq->setCurrentRow(r);
            cmdOk->setFocus();
            return;
        }
    }
}

void frmMovPesq::escolhe()
{
    const int linha = tdbPesq->currentRow();
    // With no current row, for example in an empty list, nothing happens and the dialog stays
    // open.
    if (linha < 0)
        return;
    gChave = tdbPesq->cell(linha, NrLan);
    m_escolhido = true;
    // m_escolhido is set before accept, so done leaves gCancela alone.
    accept();
}

void frmMovPesq::done(int result)
{
    // Every close goes through here: Sair, Esc, the window's close, and accept. Only a close after
    // escolhe leaves gCancela untouched.
    if (!m_escolhido)
        gCancela = true;
    QDialog::done(result);
}
