/*
 * Builds two label windows: frmPadrao repeats four fixed lines on every label of a given number of
 * sheets, and frmNormal prints one label per record of the chosen register in the chosen order.
 * frmPadrao needs carrega() before Imprimir(): carrega opens the connection the window keeps and
 * fills the fields from row Codigo = 1 of Padrao, and Imprimir returns at once while no connection
 * is held. A frmPadrao print writes the fields back to that row, previews the labels, drops the
 * connection and closes the window. frmNormal holds no connection; each print opens one only for
 * its query.
 */
#include "lists/frmEtiquetas.h"

#include "lists/Listas.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared caption of both windows, placed between the fields and the buttons.
const QString Estoque = QStringLiteral("      Etiquetas modelo Pimaco 2 carreiras       Medida:  "
                                       "25,4 X 101,6 mm  20 Etiquetas pp");

// Auto-default is off, so a focused button does not become the window's default button.
QPushButton *botao(QWidget *pai, const QString &texto, const QString &nome, const QString &dica)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setAutoDefault(false);
    return b;
}

// Inside an MDI area the subwindow is closed so its frame goes with the form; a free-standing form
// closes itself.
void fechaJanela(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->close();
    else
        w->close();
}
} // namespace

// ---- frmPadrao -------------------------------------------------------------------

frmPadrao::frmPadrao(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPadrao"));
    setWindowTitle(QStringLiteral("Etiquetas Padrão"));
    auto *kit = new ui::WindowKit(this);
    // With a fixed-pitch font every character has the same advance, so the width of 33 'M's plus
    // 12 pixels holds the 32 characters allowed with room to spare.
    QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto *campos = new QGridLayout;
    for (int i = 0; i < 4; ++i) {
        lblTit[i] = new QLabel(QStringLiteral("Linha %1").arg(i + 1), this);
        txtL[i] = new QLineEdit(this);
        txtL[i]->setObjectName(QStringLiteral("txtL%1").arg(i));
        txtL[i]->setMaxLength(32);
        txtL[i]->setFont(fixa);
        txtL[i]->setMinimumWidth(QFontMetrics(fixa).horizontalAdvance(QString(33, u'M')) + 12);
        campos->addWidget(lblTit[i], i, 0);
        campos->addWidget(txtL[i], i, 1);
        kit->setCaption(txtL[i], lblTit[i]);
    }
    // The fifth caption belongs to the sheet count, so lblTit has five entries for four lines.
    lblTit[4] = new QLabel(QStringLiteral("Nº. de Folhas"), this);
    txtNvias = new QLineEdit(this);
    txtNvias->setObjectName(QStringLiteral("txtNvias"));
    txtNvias->setMaxLength(2);
    txtNvias->setMaximumWidth(50);
    campos->addWidget(lblTit[4], 4, 0);
    campos->addWidget(txtNvias, 4, 1, Qt::AlignLeft);
    kit->setCaption(txtNvias, lblTit[4]);
    kit->setDigitsOnly(txtNvias);
    kit->setSelectOnEntry(txtNvias);
    // Leaving the field with an empty or zero count returns false; any other count is rewritten
    // through Zeros_Esquerda(folhas, 2), the same form Imprimir stores.
    kit->onLeave(txtNvias, [this] {
        const int folhas = txtNvias->text().toInt();
        if (folhas <= 0)
            return false;
        txtNvias->setText(Zeros_Esquerda(folhas, 2));
        return true;
    });

    Label1 = new QLabel(Estoque, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmdImprimir = botao(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                        QStringLiteral("Imprime Relatório"));
    cmdSair =
        botao(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"), QStringLiteral("Sair"));
    connect(cmdImprimir, &QPushButton::clicked, this, &frmPadrao::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, &frmPadrao::fecha);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdImprimir);
    botoes->addStretch(1);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addWidget(Label1);
    layout->addLayout(botoes);
}

frmPadrao::~frmPadrao() = default;

bool frmPadrao::carrega()
{
    try {
        // The connection is kept in m_conexao for Imprimir, which does nothing without it.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        // Only row Codigo = 1 is read, columns L0 to L3 going to txtL[0] to txtL[3]; with no such
        // row the fields stay empty.
        if (const auto row =
                m_conexao->first(QStringLiteral("SELECT * FROM Padrao WHERE Codigo = 1"))) {
            for (int i = 0; i < 4; ++i)
                txtL[i]->setText(row->text(QStringLiteral("L%1").arg(i)));
            txtNvias->setText(row->text(QStringLiteral("Nvias")));
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    return true;
}

void frmPadrao::fecha()
{
    fechaJanela(this);
}

void frmPadrao::Imprimir()
{
    if (!m_conexao)
        return;
    // A count left empty or zero would print no label at all: the count is asked again.
    const int folhas = txtNvias->text().toInt();
    if (folhas <= 0) {
        txtNvias->setFocus();
        return;
    }
    // The count is padded here too, since a click on "&Imprimir" need not pass through the field's
    // leave check.
    txtNvias->setText(Zeros_Esquerda(folhas, 2));
    // The lines are taken once, so the stored row and the printed labels carry the same text.
    QStringList linhas;
    for (QLineEdit *l : txtL)
        linhas << l->text();
    // The busy state is cleared on both the error path and the normal path below.
    ui::setBusy(true);
    try {
        // commit is reached only when the UPDATE has not thrown.
        db::Transaction t(*m_conexao);
        // Only an UPDATE is run: with no row Codigo = 1 nothing is stored, and the print still
        // goes ahead.
        m_conexao->exec(QStringLiteral("UPDATE Padrao SET Nvias = ?, L0 = ?, L1 = ?, L2 = ?, "
                                       "L3 = ? WHERE Codigo = 1"),
                        {txtNvias->text(), linhas[0], linhas[1], linhas[2], linhas[3]});
        t.commit();
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // The report is built from the values in hand, not read back from the table.
    const report::Report r = listas::Etiquetas_Padrao(linhas, folhas);
    r.preview(QStringLiteral("Etiquetas Padrão"));
    ui::setBusy(false);
    // The connection is released before the window closes, so another print needs a new window and
    // a new carrega().
    m_conexao.reset();
    fecha();
}

// ---- frmNormal -------------------------------------------------------------------

frmNormal::frmNormal(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmNormal"));
    setWindowTitle(QStringLiteral("Etiquetas Normal"));
    auto *fraArquivo = new QGroupBox(QStringLiteral(" Arquivo Selecionado: "), this);
    fraArquivo->setObjectName(QStringLiteral("fraArquivo"));
    auto *vArq = new QVBoxLayout(fraArquivo);
    // Each entry pairs the member to fill with its object name and caption; the loop creates the
    // four options inside fraArquivo, where they exclude each other.
    const struct
    {
        QRadioButton **opcao;
        const char *nome;
        const char *legenda;
    } fontes[] = {{&optPro, "optPro", "Proprietários"},
                  {&optInq, "optInq", "Inquilinos"},
                  {&optJur, "optJur", "Pessoa Jurídica"},
                  {&optMao, "optMao", "Mão de Obra"}};
    for (const auto &f : fontes) {
        *f.opcao = new QRadioButton(QString::fromUtf8(f.legenda), fraArquivo);
        (*f.opcao)->setObjectName(QString::fromLatin1(f.nome));
        vArq->addWidget(*f.opcao);
    }
    optPro->setChecked(true);
    auto *fraOrdem = new QGroupBox(QStringLiteral(" Ordem: "), this);
    fraOrdem->setObjectName(QStringLiteral("fraOrdem"));
    optCod = new QRadioButton(QStringLiteral("Código"), fraOrdem);
    optCod->setObjectName(QStringLiteral("optCod"));
    optNome = new QRadioButton(QStringLiteral("Nome"), fraOrdem);
    optNome->setObjectName(QStringLiteral("optNome"));
    optCod->setChecked(true);
    auto *vOrd = new QVBoxLayout(fraOrdem);
    vOrd->addWidget(optCod);
    vOrd->addWidget(optNome);
    vOrd->addStretch(1);

    Label1 = new QLabel(Estoque, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    cmdImprimir = botao(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                        QStringLiteral("Imprime Relatório"));
    cmdSair =
        botao(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"), QStringLiteral("Sair"));
    connect(cmdImprimir, &QPushButton::clicked, this, &frmNormal::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { fechaJanela(this); });

    auto *quadros = new QHBoxLayout;
    quadros->addWidget(fraArquivo);
    quadros->addWidget(fraOrdem);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdImprimir);
    botoes->addStretch(1);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(quadros);
    layout->addWidget(Label1);
    layout->addLayout(botoes);
    // Enter moves on as everywhere; this window lets the double quote through.
    (new ui::WindowKit(this))->setSwallowQuote(false);
}

void frmNormal::Imprimir()
{
    // The first checked option wins and optMao is the fallback; optJur maps to Fonte::Empresas.
    const auto fonte = optPro->isChecked()   ? listas::Fonte::Proprietarios
                       : optInq->isChecked() ? listas::Fonte::Inquilinos
                       : optJur->isChecked() ? listas::Fonte::Empresas
                                             : listas::Fonte::MaoDeObra;
    const auto ordem =
        optCod->isChecked() ? listas::OrdemEtiqueta::Codigo : listas::OrdemEtiqueta::Nome;
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        // The connection lives only inside the try block and is closed before the preview opens.
        db::Connection c(gConexao);
        relatorio = listas::Etiquetas_Normal(c, fonte, ordem);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    // An empty result is reported with "Informação não encontrada." and nothing is previewed.
    if (!relatorio) {
        ui::msgCritical(QStringLiteral("Informação não encontrada."), QStringLiteral("Erro"));
        return;
    }
    relatorio->preview(QStringLiteral("Etiquetas Normal"));
}

// Esc closes the window as a click on "&Sair" would.
void frmPadrao::keyPressEvent(QKeyEvent *event)
{
    // Only a bare Esc counts, and only while "&Sair" is enabled, so the close takes the same path
    // as the button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cmdSair
        && cmdSair->isEnabled()) {
        cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Esc closes the window as a click on "&Sair" would.
void frmNormal::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cmdSair
        && cmdSair->isEnabled()) {
        cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
