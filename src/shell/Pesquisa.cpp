/*
 * Checks a search's table name against a fixed list, reads that table's code and name columns from
 * the system or condominium database, and shows them in a modal dialog the operator can sort by
 * code or name and search by name or leading number. Callers talk to the dialog through globals:
 * gTituloPesquisa and gTabelaPesquisa go in, and gChave or gCancela come out. executa() calls
 * carrega(), which fills the list through Le_Tabela_Pesquisa(), then runs the dialog. toma()
 * records the chosen row and accepts, while done() and executa() set gCancela whenever no row was
 * taken.
 */
#include "shell/Pesquisa.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Every table a search dialog may read. A window that needs another one adds
// its line here; the statement is the program's own text, never built from
// what callers hand in.
const TabelaPesquisa Tabelas[] = {
    {"Clientes", BancoPesquisa::Sistema, "SELECT codigo, nome FROM Clientes"},
    {"Usuarios", BancoPesquisa::Sistema, "SELECT codigo, nome FROM Usuarios"},
    {"Bancos", BancoPesquisa::Sistema, "SELECT codigo, nome FROM bancos"},
    {"PJuridica", BancoPesquisa::Condominio, "SELECT codigo, nome FROM PJuridica"},
    {"Mobra", BancoPesquisa::Condominio, "SELECT codigo, nome FROM Mobra"},
    {"Aptos", BancoPesquisa::Condominio, "SELECT codigo, codinterno, nome FROM Aptos"},
};

// Nome is the list heading, a combo item and the text pesquisa() compares the combo against to
// choose a search by name. Any other combo text, Codigo included, searches by code.
const QString Nome = QStringLiteral("Nome");
const QString Codigo = QStringLiteral("Código");
} // namespace

const TabelaPesquisa *Tabela_Pesquisa(const QString &nome)
{
    // Letter case is ignored, so "clientes" finds the Clientes entry. The pointer returned points
    // into the static array and stays valid for the whole run.
    for (const TabelaPesquisa &t : Tabelas)
        if (nome.compare(QLatin1String(t.nome), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

JanelaPesquisa::JanelaPesquisa(Tipo tipo, const QString &titulo, QWidget *parent)
    : QDialog(parent), m_tipo(tipo)
{
    setWindowTitle(titulo);
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *caption = new QLabel(this);
    caption->setObjectName(QStringLiteral("tdbPesqCaption"));
    m_tdbPesq = new ui::SortableList(this);
    m_tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    m_tdbPesq->setColumns({Codigo, Nome});
    // The code column sorts as numbers, so "9" comes before "10", unlike a text sort.
    m_tdbPesq->setSortKind(0, ui::SortableList::SortKind::Number);
    m_tdbPesq->setMinimumSize(500, 400);

    m_cmbColuna = new QComboBox(this);
    m_cmbColuna->setObjectName(QStringLiteral("cmbColuna"));
    // The operator may type in the combo, but NoInsert keeps typed text from becoming an item. In
    // Geral mode pesquisa() reads that typed text directly.
    m_cmbColuna->setEditable(true);
    m_cmbColuna->setInsertPolicy(QComboBox::NoInsert);
    m_txtPesq = new QLineEdit(this);
    m_txtPesq->setObjectName(QStringLiteral("txtPesq"));
    m_txtPesq->setMaxLength(40);
    m_cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    m_cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    m_cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    m_cmdOk->setObjectName(QStringLiteral("cmdOk"));
    m_cmdOk->setDefault(true);
    m_cmdCancela = new QPushButton(QStringLiteral("&Cancela"), this);
    m_cmdCancela->setObjectName(QStringLiteral("cmdCancela"));

    auto *lblColuna = new QLabel(QStringLiteral("Coluna Base:"), this);
    lblColuna->setBuddy(m_cmbColuna);
    auto *lblPesq = new QLabel(QStringLiteral("Chave da Pesquisa: "), this);
    lblPesq->setBuddy(m_txtPesq);

    auto *grid = new QGridLayout;
    grid->addWidget(lblColuna, 0, 0);
    grid->addWidget(m_cmbColuna, 0, 1);
    grid->addWidget(lblPesq, 1, 0);
    grid->addWidget(m_txtPesq, 1, 1);
    grid->addWidget(m_cmdPesquisar, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOk);
    buttons->addWidget(m_cmdCancela);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_tdbPesq, 1);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Choosing a column in the combo always sorts ascending. A header click passes on whichever
    // order the list reports.
    connect(m_cmbColuna, &QComboBox::activated, this,
            [this](int coluna) { ordena(coluna, Qt::AscendingOrder); });
    connect(m_tdbPesq, &ui::SortableList::sortedByClick, this,
            [this](int coluna, Qt::SortOrder ordem) { ordena(coluna, ordem); });
    connect(m_tdbPesq, &ui::SortableList::rowActivated, this, &JanelaPesquisa::toma);
    connect(m_cmdPesquisar, &QPushButton::clicked, this, &JanelaPesquisa::pesquisa);
    connect(m_cmdOk, &QPushButton::clicked, this, &JanelaPesquisa::toma);
    connect(m_cmdCancela, &QPushButton::clicked, this, &JanelaPesquisa::reject);

    auto *kit = new ui::WindowKit(this);
    kit->setEnterMovesOn(false); // Enter takes the current row (default button)
    kit->setSwallowQuote(false);
    if (m_tipo == Tipo::Geral) {
        // The focus move to Pesquisar is posted with a zero-delay timer, so it runs after the
        // focus change already under way has finished.
        kit->onLeave(m_txtPesq, [this] {
            if (!m_txtPesq->text().trimmed().isEmpty())
                QTimer::singleShot(0, m_cmdPesquisar, [b = m_cmdPesquisar] { b->setFocus(); });
            return true;
        });
    }
    // An empty combo gets Nome when the search field gains focus, so a Geral search has a column
    // to use. The dialog is the context object, so the connection ends with it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (now == m_txtPesq && m_cmbColuna->currentText().isEmpty())
            m_cmbColuna->setEditText(Nome);
    });
}

std::optional<db::Rows> Le_Tabela_Pesquisa()
{
    const TabelaPesquisa *tabela = Tabela_Pesquisa(gTabelaPesquisa);
    if (!tabela) {
        ui::msgBox(QStringLiteral("A tabela \"%1\" não pode ser pesquisada !").arg(gTabelaPesquisa),
                   ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Erro"));
        gCancela = true;
        return std::nullopt;
    }
    db::Rows rows;
    try {
        db::Connection c(tabela->banco == BancoPesquisa::Sistema ? gConexaoSistema : gConexao);
        rows = c.query(QString::fromLatin1(tabela->sql));
    } catch (const db::DbError &e) {
        ui::msgBox(e.text(), ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   QStringLiteral("Erro"));
        gCancela = true;
        return std::nullopt;
    }
    // An empty table is treated like an error: the operator is told and the search is cancelled.
    if (rows.isEmpty()) {
        ui::msgInfo(QStringLiteral("Atenção, não há nenhum registro cadastrado !"));
        gCancela = true;
        return std::nullopt;
    }
    return rows;
}

bool JanelaPesquisa::carrega()
{
    // The label is found by the object name the constructor gave it, so the two names must stay
    // the same.
    findChild<QLabel *>(QStringLiteral("tdbPesqCaption"))->setText(gTituloPesquisa);
    // These are reset on every load, so a dialog loaded again starts with nothing taken and the
    // same two columns offered.
    m_tomado = false;
    m_cmbColuna->clear();
    m_cmbColuna->addItems({Codigo, Nome});

    const std::optional<db::Rows> rows = Le_Tabela_Pesquisa();
    if (!rows)
        return false;
    QVector<QStringList> lista;
    lista.reserve(rows->size());
    for (const db::Row &r : *rows)
        lista.append({r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome"))});
    m_tdbPesq->setRows(std::move(lista));
    // Each load starts sorted by name, ascending, with the first row current and a name search as
    // the default.
    ordena(1, Qt::AscendingOrder);
    return true;
}

void JanelaPesquisa::executa()
{
    // When carrega() fails, the dialog is never shown, and m_tomado stays false.
    if (carrega())
        ui::execModal(this);
    if (!m_tomado)
        gCancela = true;
    // The title served this search only (the receipt search, which sets
    // none, shows its own).
    gTituloPesquisa.clear();
}

void JanelaPesquisa::done(int result)
{
    // Accept and reject both pass through here, including Escape and closing the window. Only
    // toma() sets m_tomado before accepting, so every other way out cancels.
    if (!m_tomado)
        gCancela = true;
    QDialog::done(result);
}

void JanelaPesquisa::ordena(int coluna, Qt::SortOrder ordem)
{
    // Only columns 0 and 1 exist. Any other index, such as -1 from a cleared combo, is ignored.
    if (coluna < 0 || coluna > 1)
        return;
    m_tdbPesq->sortBy(coluna, ordem);
    m_cmbColuna->setCurrentIndex(coluna);
    // In Pesquisa mode the last sort column decides whether pesquisa() searches by name or by
    // code.
    m_porNome = coluna == 1;
    m_tdbPesq->setCurrentRow(0);
}

void JanelaPesquisa::pesquisa()
{
    const QString texto = m_txtPesq->text().trimmed();
    if (texto.isEmpty()) {
        m_txtPesq->setFocus();
        return;
    }
    bool porNome = m_porNome;
    // In Geral mode the combo's text decides instead, and empty text refuses the search.
    if (m_tipo == Tipo::Geral) {
        if (m_cmbColuna->currentText().isEmpty()) {
            m_txtPesq->setFocus();
            return;
        }
        porNome = m_cmbColuna->currentText() == Nome;
    }
    int linha = -1;
    if (porNome) {
        linha = m_tdbPesq->findPrefix(1, texto);
    } else {
        // The leading digits, as a number ("12a" is 12; none is 0).
        QString digitos;
        for (QChar c : texto) {
            if (c < u'0' || c > u'9')
                break;
            digitos += c;
        }
        // Leading zeros are dropped, so "0012x" becomes "12" and matches code 12. A key with no
        // digits, or only zeros, becomes "0".
        while (digitos.startsWith(u'0'))
            digitos.remove(0, 1);
        if (digitos.isEmpty())
            digitos = QStringLiteral("0");
        // In Pesquisa mode a zero key is refused. In Geral mode "0" is looked up like any other
        // code.
        if (digitos == QStringLiteral("0") && m_tipo == Tipo::Pesquisa) {
            m_txtPesq->setFocus();
            return;
        }
        linha = m_tdbPesq->findRow(0, digitos);
    }
    // When no row matches, the current row and the focus stay as they were.
    if (linha < 0)
        return;
    m_tdbPesq->setCurrentRow(linha);
    m_cmdOk->setFocus();
}

void JanelaPesquisa::toma()
{
    const int linha = m_tdbPesq->currentRow();
    // Without a current row, Ok and row activation do nothing, and the dialog stays open.
    if (linha < 0)
        return;
    // gChave receives the code column's text exactly as the list shows it.
    gChave = m_tdbPesq->cell(linha, 0);
    m_tomado = true;
    accept();
}
