/*
 * Lists every row of the Eventos table in a sortable grid and lets the operator pick one event
 * code, with the result left in the shared globals gChave and gCancela. mostra builds the dialog
 * on the stack and calls carrega to fill it; only when carrega succeeds does the modal loop run.
 * The captions from titulos serve three roles: list headers, entries of the column box, and,
 * through indexOf, the map from the box's text back to a column number. Every close passes through
 * done, so closing without escolhe always leaves gCancela true.
 */
#include "billing/frmPesqEv.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Cadastro.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The caption order must match the Coluna enum, since a caption's index is used as the column
// number everywhere.
const QStringList &titulos()
{
    static const QStringList t{QStringLiteral("Código"), QStringLiteral("Evento"),
                               QStringLiteral("Tipo"),   QStringLiteral("IR"),
                               QStringLiteral("Ref"),    QStringLiteral("Valor")};
    return t;
}

QString simNao(bool v)
{
    return v ? QStringLiteral("Sim") : QStringLiteral("Não");
}
} // namespace

frmPesqEv::frmPesqEv(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPesqEv"));
    setWindowTitle(QStringLiteral("Pesquisa de Eventos"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    txtPesq = new QLineEdit(this);
    txtPesq->setObjectName(QStringLiteral("txtPesq"));
    txtPesq->setMaxLength(40);
    cmbColuna = new QComboBox(this);
    cmbColuna->setObjectName(QStringLiteral("cmbColuna"));
    // The box is editable so a caption can be typed, but NoInsert keeps typed text out of its
    // entries, so matching against titulos stays the only way to get a column number.
    cmbColuna->setEditable(true);
    cmbColuna->setInsertPolicy(QComboBox::NoInsert);
    cmdPesquisar = new QPushButton(QStringLiteral("&Pesquisar"), this);
    cmdPesquisar->setObjectName(QStringLiteral("cmdPesquisar"));
    cmdPesquisar->setAutoDefault(false);
    lblLista = new QLabel(this);
    lblLista->setObjectName(QStringLiteral("tdbEventosCaption"));
    lblLista->setStyleSheet(QStringLiteral("font-weight: bold"));
    tdbEventos = new ui::SortableList(this);
    tdbEventos->setObjectName(QStringLiteral("tdbEventos"));
    tdbEventos->setColumns(titulos());
    tdbEventos->setSortKind(Valor, ui::SortableList::SortKind::Number);
    tdbEventos->setAlignment(Valor, Qt::AlignRight);
    // One width per column from Codigo to Valor. The loop below reads larguras[c] up to Valor, so
    // this array needs one entry for each value of Coluna.
    const int larguras[] = {60, 200, 45, 45, 45, 90};
    for (int c = 0; c <= Valor; ++c)
        tdbEventos->view()->setColumnWidth(c, larguras[c]);
    tdbEventos->setMinimumSize(520, 280);
    cmdOk = new QPushButton(QStringLiteral("&Selecionar"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setAutoDefault(false);
    cmdcancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdcancelar->setObjectName(QStringLiteral("cmdcancelar"));
    cmdcancelar->setAutoDefault(false);

    auto *lblPesq = new QLabel(QStringLiteral("Chave da Pesquisa: "), this);
    lblPesq->setBuddy(txtPesq);
    auto *lblColuna = new QLabel(QStringLiteral("Coluna Base:"), this);
    lblColuna->setBuddy(cmbColuna);
    auto *grade = new QGridLayout;
    grade->addWidget(lblPesq, 0, 0);
    grade->addWidget(txtPesq, 0, 1);
    grade->addWidget(lblColuna, 1, 0);
    grade->addWidget(cmbColuna, 1, 1);
    grade->addWidget(cmdPesquisar, 1, 2);
    grade->setColumnStretch(1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(cmdOk);
    botoes->addWidget(cmdcancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addWidget(lblLista);
    layout->addWidget(tdbEventos, 1);
    layout->addLayout(botoes);
    setTabOrder(txtPesq, cmbColuna);

    auto *kit = new ui::WindowKit(this);
    // Leaving the column box sorts the list by the column it names; ordenaPelaCaixa ignores text
    // that is not exactly a caption.
    kit->onLeave(cmbColuna, [this] {
        ordenaPelaCaixa();
        return true;
    });
    connect(tdbEventos, &ui::SortableList::rowActivated, this, &frmPesqEv::escolhe);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmPesqEv::pesquisa);
    connect(cmdOk, &QPushButton::clicked, this, &frmPesqEv::escolhe);
    connect(cmdcancelar, &QPushButton::clicked, this, &frmPesqEv::reject);
}

bool frmPesqEv::carrega()
{
    // Reset so that a reused dialog does not keep an earlier choice.
    m_escolhido = false;
    setWindowTitle(gTituloPesquisa.isEmpty() ? QStringLiteral("Pesquisa de Eventos")
                                             : gTituloPesquisa);
    lblLista->setText(windowTitle());
    db::Rows eventos;
    try {
        // The connection lives only inside the try, so it is released before the grid is filled;
        // any database error ends the load with gCancela set.
        db::Connection c(gConexao);
        eventos = c.query(QStringLiteral("SELECT * FROM Eventos ORDER BY codigo"));
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        gCancela = true;
        return false;
    }
    if (eventos.isEmpty()) {
        ui::msgBox(billing::msg::SemEventos, ui::Buttons::Ok, ui::Icon::Information);
        gCancela = true;
        return false;
    }
    QVector<QStringList> linhas;
    linhas.reserve(eventos.size());
    for (const db::Row &r : eventos)
        linhas.append({r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome")),
                       r.text(QStringLiteral("tipo")), simNao(r.yesNo(QStringLiteral("ir"))),
                       simNao(r.yesNo(QStringLiteral("refer"))),
                       r.money(QStringLiteral("valor")).toString()});
    tdbEventos->setRows(std::move(linhas));
    tdbEventos->setCurrentRow(0);
    cmbColuna->clear();
    cmbColuna->addItems(titulos());
    // No column is preselected. With an empty box, pesquisa only returns focus to the search field
    // until the operator picks or types a caption.
    cmbColuna->setCurrentIndex(-1);
    cmbColuna->setEditText(QString());
    txtPesq->setFocus();
    return true;
}

void frmPesqEv::mostra(QWidget *parent)
{
    frmPesqEv janela(parent);
    // carrega has already told the operator and set gCancela, so the dialog is not shown.
    if (!janela.carrega())
        return;
    ui::execModal(&janela);
    // done has already set gCancela in this case; setting it again changes nothing.
    if (!janela.m_escolhido)
        gCancela = true;
}

void frmPesqEv::done(int result)
{
    // Cancelar, Esc and closing the window all arrive here. escolhe sets m_escolhido before
    // calling accept, so only a real choice skips gCancela.
    if (!m_escolhido)
        gCancela = true;
    QDialog::done(result);
}

void frmPesqEv::ordenaPelaCaixa()
{
    // This is an exact, case-sensitive match on the untrimmed text, while pesquisa trims first.
    // For example, " Tipo" sorts nothing here but searches the Tipo column there.
    const int coluna = titulos().indexOf(cmbColuna->currentText());
    if (coluna < 0)
        return;
    ui::setBusy(true);
    tdbEventos->sortBy(coluna, Qt::AscendingOrder);
    ui::setBusy(false);
}

void frmPesqEv::pesquisa()
{
    const int coluna = titulos().indexOf(cmbColuna->currentText().trimmed());
    // A text that names no column keeps the last column searched.
    if (coluna >= 0)
        m_coluna = coluna;
    if (txtPesq->text().trimmed().isEmpty() || cmbColuna->currentText().trimmed().isEmpty()) {
        txtPesq->setFocus();
        return;
    }
    // The list is re-sorted by the search column, keeping its current direction, before the
    // lookup; the row found is a position in that new order.
    tdbEventos->sortBy(m_coluna, tdbEventos->sortOrder());
    const QString chave = txtPesq->text();
    int linha = -1;
    // Codigo and Valor go to findRow with the trimmed key. The other columns go to findPrefix with
    // the key as typed, leading spaces included.
    if (m_coluna == Codigo || m_coluna == Valor)
        linha = tdbEventos->findRow(m_coluna, chave.trimmed());
    else
        linha = tdbEventos->findPrefix(m_coluna, chave);
    // With no match, the selection and focus stay where they were.
    if (linha < 0)
        return;
    tdbEventos->setCurrentRow(linha);
    // Focus moves to Selecionar, ready to take the row found.
    cmdOk->setFocus();
}

void frmPesqEv::escolhe()
{
    const int linha = tdbEventos->currentRow();
    // With no current row nothing happens and the dialog stays open.
    if (linha < 0)
        return;
    gChave = tdbEventos->cell(linha, Codigo);
    // This must come before accept: accept runs done, which sets gCancela unless m_escolhido is
    // already true.
    m_escolhido = true;
    accept();
}
