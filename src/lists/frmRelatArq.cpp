/*
 * Lists the report models, lets the operator pick one, edit its title, choose an order field and
 * up to three From/To filters, and then prints it. A click or activation on a row runs
 * Escolhe_Modelo, which keeps the model number and rebuilds the title and choosers through
 * Monta_Campos. A change in any chooser runs Escolhe_Campo, which calls Atribui to set m_tipo and
 * m_tamanho and shows that row's range edits only for kind 'S'. Imprimir builds nothing unless
 * carrega has opened a connection first.
 */
#include "lists/frmRelatArq.h"

#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/TabTurns.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
QStringList itensCampos()
{
    // The blank first item makes index 0 of every chooser an empty choice, which Limpa_Filtros
    // returns to and Monta_Campos skips with index 1.
    QStringList itens{QStringLiteral(" ")};
    for (const listagens::Campo &c : listagens::campos())
        itens << c.legenda;
    return itens;
}

QPushButton *botao(QWidget *pai, const QString &texto, const QString &nome, const QString &dica)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setAutoDefault(false);
    return b;
}
} // namespace

frmRelatArq::frmRelatArq(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRelatArq"));
    setWindowTitle(QStringLiteral("Listagens Resumida de Arquivos"));
    auto *kit = new ui::WindowKit(this);

    tdlModelo = new ui::SortableList(this);
    tdlModelo->setObjectName(QStringLiteral("tdlModelo"));
    tdlModelo->setColumns({QStringLiteral("Nr."), QStringLiteral("Arquivo Base"),
                           QStringLiteral("Modelo/Conteúdo do Relatório")});
    // Column 0 sorts as numbers, so model 10 follows 9 rather than 1.
    tdlModelo->setSortKind(0, ui::SortableList::SortKind::Number);
    tdlModelo->view()->setColumnWidth(0, 40);
    tdlModelo->view()->setColumnWidth(1, 90);
    tdlModelo->view()->setColumnWidth(2, 380);
    tdlModelo->setMinimumSize(540, 170);
    QVector<QStringList> linhas;
    for (const listagens::Modelo &m : listagens::modelos())
        linhas.append({QString::number(m.numero), m.arquivoBase, m.descricao});
    tdlModelo->setRows(linhas);
    connect(tdlModelo, &ui::SortableList::rowClicked, this, &frmRelatArq::Escolhe_Modelo);
    connect(tdlModelo, &ui::SortableList::rowActivated, this, [this](int linha) {
        Escolhe_Modelo(linha);
        txtTitu->setFocus();
    });
    // Enter on a row chooses its model as a double click does.
    tdlModelo->setProperty(ui::WindowKit::EnterMovesWithin, true);
    // Enter on a row and a double click both end here, so the title gets focus after the fields
    // are rebuilt.
    connect(tdlModelo->view(), &QAbstractItemView::activated, this, [this](const QModelIndex &i) {
        Escolhe_Modelo(i.row());
        txtTitu->setFocus();
    });
    // Both column gestures sort ascending.
    connect(tdlModelo, &ui::SortableList::sortedByClick, this,
            [this](int coluna, Qt::SortOrder ordem) {
                // A click that sorts descending is turned back to ascending on the same column.
                if (ordem != Qt::AscendingOrder)
                    tdlModelo->sortBy(coluna, Qt::AscendingOrder);
            });

    cmdSair =
        botao(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"), QStringLiteral("Sair"));
    cmdImprimir = botao(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                        QStringLiteral("Imprimi a Pesquisa"));
    cmdLimpaFiltros = botao(this, QStringLiteral("&Limpa Seleção"),
                            QStringLiteral("cmdLimpaFiltros"), QStringLiteral("Cancela Digitação"));
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRelatArq::Imprimir);
    connect(cmdLimpaFiltros, &QPushButton::clicked, this, &frmRelatArq::Limpa_Filtros);
    connect(cmdSair, &QPushButton::clicked, this, [this] {
        // Inside an MDI frame, the frame itself is closed, so no empty frame is left behind.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    auto *botoes = new QVBoxLayout;
    botoes->addWidget(cmdSair);
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdLimpaFiltros);
    botoes->addStretch(1);

    txtTitu = new QLineEdit(this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    txtTitu->setMaxLength(60);
    cmbOrdem = new QComboBox(this);
    cmbOrdem->setObjectName(QStringLiteral("cmbOrdem"));
    cmbOrdem->addItem(QStringLiteral(" "));
    cmbOrdem->setMinimumWidth(150);
    auto *lblTitu = new QLabel(QStringLiteral("Título"), this);
    auto *lblOrdem = new QLabel(QStringLiteral("Ordem"), this);
    kit->setCaption(txtTitu, lblTitu);
    kit->setCaption(cmbOrdem, lblOrdem);
    auto *linhaTitulo = new QGridLayout;
    linhaTitulo->addWidget(lblTitu, 0, 0);
    linhaTitulo->addWidget(txtTitu, 1, 0);
    linhaTitulo->addWidget(lblOrdem, 0, 1);
    linhaTitulo->addWidget(cmbOrdem, 1, 1);
    linhaTitulo->setColumnStretch(0, 1);

    fraSele = new QGroupBox(QStringLiteral(" Parâmetros de Seleção "), this);
    fraSele->setObjectName(QStringLiteral("fraSele"));
    auto *filtros = new QGridLayout(fraSele);
    // Filter i uses grid columns 2i and 2i+1. Its chooser spans both on row 0, the captions sit in
    // 2i and the edits in 2i+1, so filter 2 takes columns 4 and 5.
    for (int i = 0; i < 3; ++i) {
        cmbCampo[i] = new QComboBox(fraSele);
        cmbCampo[i]->setObjectName(QStringLiteral("cmbCampo%1").arg(i));
        txtDe[i] = new QLineEdit(fraSele);
        txtDe[i]->setObjectName(QStringLiteral("txtDe%1").arg(i));
        txtAt[i] = new QLineEdit(fraSele);
        txtAt[i]->setObjectName(QStringLiteral("txtAt%1").arg(i));
        auto *de = new QLabel(QStringLiteral("De:"), fraSele);
        auto *ate = new QLabel(QStringLiteral("Até"), fraSele);
        kit->setCaption(txtDe[i], de);
        kit->setCaption(txtAt[i], ate);
        filtros->addWidget(cmbCampo[i], 0, i * 2, 1, 2);
        filtros->addWidget(de, 1, i * 2);
        filtros->addWidget(txtDe[i], 1, i * 2 + 1);
        filtros->addWidget(ate, 2, i * 2);
        filtros->addWidget(txtAt[i], 2, i * 2 + 1);
        filtros->setColumnStretch(i * 2 + 1, 1);
        // Range edits stay hidden until Escolhe_Campo finds a field of kind 'S' for this row.
        txtDe[i]->hide();
        txtAt[i]->hide();
        // clear and addItems in Monta_Campos change the current index, so this also fires while
        // the choosers are rebuilt.
        connect(cmbCampo[i], &QComboBox::currentIndexChanged, this,
                [this, i] { Escolhe_Campo(i); });
    }
    // Leaving the second chooser blank goes straight to the print button.
    ui::turnOnLeaving(kit, cmbCampo[1], cmdImprimir,
                      [this] { return cmbCampo[1]->currentText().trimmed().isEmpty(); });

    auto *topo = new QHBoxLayout;
    topo->addWidget(tdlModelo, 1);
    topo->addLayout(botoes);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo, 1);
    layout->addLayout(linhaTitulo);
    layout->addWidget(fraSele);

    // setTabOrder links each consecutive pair: title, order, each filter's chooser/From/To, then
    // print, exit, the list and clear.
    QList<QWidget *> ordem = {txtTitu, cmbOrdem};
    for (int i = 0; i < 3; ++i)
        ordem << cmbCampo[i] << txtDe[i] << txtAt[i];
    ordem << cmdImprimir << cmdSair << tdlModelo << cmdLimpaFiltros;
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem.at(i - 1), ordem.at(i));
    ui::setFirstField(this, txtTitu);
    resize(720, 420);
}

frmRelatArq::~frmRelatArq() = default;

bool frmRelatArq::carrega()
{
    try {
        // On a DbError the message is shown and m_conexao stays null, which later makes Imprimir
        // return without doing anything.
        m_conexao = std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    return true;
}

QString frmRelatArq::Atribui(const QString &legenda)
{
    // For an unknown caption it returns empty and leaves m_tipo and m_tamanho as they were, so
    // callers must test the column before reading them, as Escolhe_Campo does.
    const auto c = listagens::campo(legenda);
    if (!c)
        return {};
    m_tipo = c->tipo;
    m_tamanho = c->tamanho;
    return c->coluna;
}

void frmRelatArq::Escolhe_Modelo(int linha)
{
    // Rejects -1 and stale positions, which would otherwise read cells that do not exist.
    if (linha < 0 || linha >= tdlModelo->rowCount())
        return;
    tdlModelo->setCurrentRow(linha);
    // The model is read from the row's Nr. cell, not from its position, so a re-sorted list still
    // yields the right model.
    m_modelo = tdlModelo->cell(linha, 0).toInt();
    Monta_Campos();
}

void frmRelatArq::Monta_Campos()
{
    // Any title the operator typed is replaced by the chosen model's description.
    txtTitu->setText(tdlModelo->cell(tdlModelo->currentRow(), 2));
    cmbOrdem->clear();
    for (QComboBox *c : cmbCampo)
        c->clear(); // which resets the row
    cmbOrdem->addItems(itensCampos());
    // Index 1 is the first real field after the blank, so the order defaults to that field.
    cmbOrdem->setCurrentIndex(1);
    for (QComboBox *c : cmbCampo)
        c->addItems(itensCampos());
    // Each row is refreshed explicitly so its range edits match its chooser once the rebuild is
    // done.
    for (int i = 0; i < 3; ++i)
        Escolhe_Campo(i);
}

void frmRelatArq::Escolhe_Campo(int linha)
{
    // Old bounds are dropped whenever the field changes. A kind 'S' field of size 8, for example,
    // caps both edits at 8 characters.
    txtDe[linha]->clear();
    txtAt[linha]->clear();
    txtDe[linha]->hide();
    txtAt[linha]->hide();
    const QString coluna = Atribui(cmbCampo[linha]->currentText());
    if (!coluna.isEmpty() && m_tipo == u'S') {
        for (QLineEdit *e : {txtDe[linha], txtAt[linha]}) {
            e->setMaxLength(m_tamanho);
            e->show();
        }
    }
}

void frmRelatArq::Limpa_Filtros()
{
    // Before any model is chosen the choosers hold no items, so there is nothing to reset.
    if (m_modelo == 0)
        return;
    for (QComboBox *c : cmbCampo)
        if (!c->currentText().trimmed().isEmpty())
            c->setCurrentIndex(0);
}

bool frmRelatArq::Valida_Filtros()
{
    QList<listagens::Filtro> filtros;
    for (int i = 0; i < 3; ++i)
        filtros.append({cmbCampo[i]->currentText(), txtDe[i]->text(), txtAt[i]->text()});
    return listagens::filtrosCompletos(filtros);
}

void frmRelatArq::Imprimir()
{
    // Incomplete filters are reported before a missing model.
    if (!Valida_Filtros()) {
        ui::msgBox(listagens::msg::FiltroIncompleto, ui::Buttons::Ok, ui::Icon::Critical,
                   std::nullopt, QStringLiteral("Atenção..."));
        return;
    }
    if (m_modelo == 0) {
        ui::msgBox(listagens::msg::SemModelo, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   QStringLiteral("Atenção..."));
        // On to the model list the message asks for (never back to "&Sair").
        tdlModelo->setFocus();
        return;
    }
    // When carrega failed or was never called, nothing is printed and no message is shown.
    if (!m_conexao)
        return;
    listagens::Pedido pedido{m_modelo, txtTitu->text(), cmbOrdem->currentText(), {}};
    for (int i = 0; i < 3; ++i)
        pedido.filtros.append({cmbCampo[i]->currentText(), txtDe[i]->text(), txtAt[i]->text()});
    // The busy state is cleared on both the error path and the success path before any message
    // appears.
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        relatorio = listagens::Listagem(*m_conexao, pedido);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    // An empty result means the request matched no records.
    if (!relatorio) {
        ui::msgBox(listagens::msg::SemRegistros, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   QStringLiteral("Erro"));
        tdlModelo->setFocus();
        return;
    }
    relatorio->preview(QStringLiteral("Listagens Resumidas"));
}

// Esc closes the window as a click on "&Sair" would.
void frmRelatArq::keyPressEvent(QKeyEvent *event)
{
    // Only a plain Esc acts, and only while "&Sair" is enabled; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cmdSair
        && cmdSair->isEnabled()) {
        cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
