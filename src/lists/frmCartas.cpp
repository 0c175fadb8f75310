/*
 * Builds two report windows that share the helpers at the top. frmCarta_Cob prints collection
 * letters from a chosen letter model, for a due-date period, for every unit or one. frmTEleitor
 * prints "Título de Eleitor" documents for every unit or one. carrega() opens each window's own
 * connection and loads its stored parameters; until that connection exists, the buttons do
 * nothing. Printing first lets the WindowKit check the fields, then applies the window's own rules
 * in a fixed order. It shows the first refusal, or otherwise previews the report.
 */
#include "lists/frmCartas.h"

#include "billing/frmPesqRec.h"
#include "lists/Cartas.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OptionGroup.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString Atencao = QStringLiteral("Atenção");

// Every button of both windows is made here with its object name and tooltip and set not to be an
// auto-default button.
QPushButton *botao(QWidget *pai, const QString &texto, const QString &nome, const QString &dica)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setToolTip(dica);
    b->setAutoDefault(false);
    return b;
}

// The maximum length caps what can be typed at the width given, e.g. 60 characters for a letter
// title.
QLineEdit *texto(QWidget *pai, const char *nome, int tamanho)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(tamanho);
    return e;
}

// These windows light no caption on entry: a date is named in its refusals
// by the caption it carries as its accessible name.
ui::DateEdit *campoData(QWidget *pai, const char *nome, const QString &legenda)
{
    // Each date field takes the installation's date range, so a date outside it is refused by the
    // field under its caption.
    auto *d = new ui::DateEdit(pai);
    d->setObjectName(QString::fromLatin1(nome));
    d->setAccessibleName(legenda);
    d->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
    d->setMinimumWidth(110);
    return d;
}

// Inside an MDI area the form's frame is closed with it; a form shown on its own closes itself.
void fecha(QWidget *w)
{
    if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
        sub->close();
    else
        w->close();
}

// Every refusal of these windows shows as a critical box titled "Atenção".
void recusa(const QString &texto)
{
    ui::msgBox(texto, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, Atencao);
}
} // namespace

// ---- frmCarta_Cob ------------------------------------------------------------------

frmCarta_Cob::frmCarta_Cob(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmCarta_Cob"));
    setWindowTitle(QStringLiteral("Emissão de Cartas de Cobrança"));
    // The kit is kept in m_kit; checkFields() later checks the fields it was given.
    auto *kit = m_kit = new ui::WindowKit(this);

    txtTitu = texto(this, "txtTitu", 60);
    txtLocal = texto(this, "txtLocal", 40);
    tdbData = campoData(this, "tdbData", QStringLiteral("Data"));
    auto *campos = new QGridLayout;
    campos->addWidget(new QLabel(QStringLiteral("Título da Carta:"), this), 0, 0);
    campos->addWidget(txtTitu, 0, 1, 1, 3);
    campos->addWidget(new QLabel(QStringLiteral("Local:"), this), 1, 0);
    campos->addWidget(txtLocal, 1, 1);
    campos->addWidget(new QLabel(QStringLiteral("Data:"), this), 1, 2, Qt::AlignRight);
    campos->addWidget(tdbData, 1, 3, Qt::AlignLeft);
    campos->setColumnStretch(1, 1);

    fraPeriodo = new QGroupBox(QStringLiteral("  Período de Vencimento "), this);
    fraPeriodo->setObjectName(QStringLiteral("fraPeriodo"));
    tdbVenctoini = campoData(fraPeriodo, "tdbVenctoini", QStringLiteral("Vencimento Inicial"));
    tdbVenctofim = campoData(fraPeriodo, "tdbVenctofim", QStringLiteral("Vencimento Final"));
    auto *gPer = new QGridLayout(fraPeriodo);
    gPer->addWidget(new QLabel(QStringLiteral("Vencimento Inicial:"), fraPeriodo), 0, 0);
    gPer->addWidget(tdbVenctoini, 0, 1, Qt::AlignLeft);
    gPer->addWidget(new QLabel(QStringLiteral("Vencimento Final:"), fraPeriodo), 1, 0);
    gPer->addWidget(tdbVenctofim, 1, 1, Qt::AlignLeft);

    fraSelecao = new QGroupBox(QStringLiteral(" Emissão Geral ou Individual "), this);
    fraSelecao->setObjectName(QStringLiteral("fraSelecao"));
    chkGeral = new QCheckBox(QStringLiteral("Emissão Geral"), fraSelecao);
    chkGeral->setObjectName(QStringLiteral("chkGeral"));
    txtCodAp = texto(fraSelecao, "txtCodAp", 6);
    txtCodAp->setMaximumWidth(80);
    auto *gSel = new QGridLayout(fraSelecao);
    gSel->addWidget(chkGeral, 0, 0, 1, 2);
    gSel->addWidget(new QLabel(QStringLiteral("Apartamento:"), fraSelecao), 1, 0);
    gSel->addWidget(txtCodAp, 1, 1, Qt::AlignLeft);
    // Each click clears the apartment code and flips whether it can be edited. The field starts
    // enabled with the box unchecked.
    connect(chkGeral, &QCheckBox::clicked, this, [this] {
        txtCodAp->clear();
        txtCodAp->setEnabled(!txtCodAp->isEnabled());
    });
    // The apartment code takes digits only and is selected whole on entry.
    kit->setDigitsOnly(txtCodAp);
    kit->setSelectOnEntry(txtCodAp);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setMinimumHeight(90);

    cmdImprimir = botao(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                        QStringLiteral("Imprime Relatório"));
    cmdGravaR = botao(this, QStringLiteral("&Gravar Parâmetros"), QStringLiteral("cmdGravaR"),
                      QStringLiteral("Grava os Parâmetros"));
    cmdSair =
        botao(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"), QStringLiteral("Sair"));
    connect(cmdImprimir, &QPushButton::clicked, this, &frmCarta_Cob::Imprimir);
    connect(cmdGravaR, &QPushButton::clicked, this, &frmCarta_Cob::Gravar);
    connect(cmdSair, &QPushButton::clicked, this, [this] { fecha(this); });

    auto *meio = new QHBoxLayout;
    meio->addWidget(fraPeriodo);
    meio->addWidget(fraSelecao);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdGravaR);
    botoes->addStretch(1);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(meio);
    layout->addWidget(new QLabel(QStringLiteral("Texto Selecionado:"), this));
    layout->addWidget(File1, 1);
    layout->addLayout(botoes);
    resize(600, 420);
}

frmCarta_Cob::~frmCarta_Cob() = default;

bool frmCarta_Cob::carrega()
{
    cartas::ParametrosCarta p;
    try {
        // The connection stays with the window for its lifetime and is the one Gravar and Imprimir
        // use.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        p = cartas::leParametrosCarta(*m_conexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    // The models come from the program folder. No row is current, so the operator must pick one
    // before printing.
    File1->addItems(cartas::modelosCarta(gPath));
    File1->setCurrentRow(-1);
    // The letter date starts at today; title, place and period come from the stored parameters.
    tdbData->setDate(QDate::currentDate());
    txtTitu->setText(p.titulo);
    txtLocal->setText(p.local);
    tdbVenctoini->setDate(p.vencimentoInicial);
    tdbVenctofim->setDate(p.vencimentoFinal);
    return true;
}

void frmCarta_Cob::Gravar()
{
    // A date its field refuses is neither stored nor taken as empty.
    if (!m_conexao || m_kit->checkFields())
        return;
    try {
        cartas::gravaParametrosCarta(*m_conexao, {txtTitu->text(), txtLocal->text(),
                                                  tdbVenctoini->date(), tdbVenctofim->date()});
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

void frmCarta_Cob::Imprimir()
{
    // checkFields() is true when a field was refused and already told; nothing is printed then.
    if (!m_conexao || m_kit->checkFields())
        return;
    const QDate inicio = tdbVenctoini->date();
    const QDate fim = tdbVenctofim->date();
    // Both ends of the period are required. On refusal both are cleared and focus goes to the
    // first one.
    if (!inicio.isValid() || !fim.isValid()) {
        recusa(cartas::msg::SemPeriodo);
        tdbVenctoini->setDate(QDate());
        tdbVenctofim->setDate(QDate());
        tdbVenctoini->setFocus();
        return;
    }
    const bool geral = chkGeral->isChecked();
    // In general emission the unit code passed on is empty.
    const QString apto = geral ? QString() : txtCodAp->text();
    try {
        if (!geral) {
            // A single unit needs all six characters, e.g. "12" is refused and cleared. The field
            // takes digits only.
            if (apto.size() != 6) {
                recusa(cartas::msg::SemApartamento);
                txtCodAp->clear();
                txtCodAp->setFocus();
                return;
            }
            // A unit with no debts due in the period is refused before the model and date are
            // checked.
            if (!cartas::temDividas(*m_conexao, apto, inicio, fim)) {
                recusa(cartas::msg::SemDividas);
                return;
            }
        }
        if (!File1->currentItem()) {
            recusa(cartas::msg::SemArquivo);
            return;
        }
        // A letter without its date would read "Local, 0 de  de 0".
        if (!tdbData->date().isValid()) {
            recusa(cartas::msg::SemData);
            tdbData->setFocus();
            return;
        }
        // The busy cursor is lifted both after the report and in the handler, since
        // Cartas_Cobranca may throw while it is set.
        ui::setBusy(true);
        const auto relatorio = cartas::Cartas_Cobranca(
            *m_conexao, File1->currentItem()->text(), inicio, fim, apto, txtTitu->text(),
            cartas::localData(txtLocal->text(), tdbData->date()));
        ui::setBusy(false);
        // An empty result shows no preview and no message.
        if (relatorio)
            relatorio->preview(QStringLiteral("Carta de Cobrança"));
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

// ---- frmTEleitor ----------------------------------------------------------------

frmTEleitor::frmTEleitor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmTEleitor"));
    setWindowTitle(QStringLiteral("Emissão de Título de Eleitor"));
    auto *kit = m_kit = new ui::WindowKit(this);
    // The third caption doubles as the date's accessible name, so its refusals name it. The fourth
    // is disabled along with the code field.
    const char *legendas[] = {"Título", "Título 1", "Vencimento Base Para Emissão",
                              "Código Apartamento"};
    for (int i = 0; i < 4; ++i) {
        lblTitu[i] = new QLabel(QString::fromUtf8(legendas[i]), this);
        lblTitu[i]->setObjectName(QStringLiteral("lblTitu%1").arg(i));
    }
    txtTitu = texto(this, "txtTitu", 35);
    txtTitu1 = texto(this, "txtTitu1", 35);
    for (QLineEdit *t : {txtTitu, txtTitu1})
        t->setMinimumWidth(t->fontMetrics().horizontalAdvance(QString(35, u'M')) * 3 / 4);
    tdbVencto = campoData(this, "tdbVencto", QString::fromUtf8(legendas[2]));
    frmEmiss = new QGroupBox(QStringLiteral(" Emissão "), this);
    frmEmiss->setObjectName(QStringLiteral("frmEmiss"));
    optGeral = new QRadioButton(QStringLiteral("Geral"), frmEmiss);
    optGeral->setObjectName(QStringLiteral("optGeral"));
    optSel = new QRadioButton(QStringLiteral("Seletivo"), frmEmiss);
    optSel->setObjectName(QStringLiteral("optSel"));
    // Seletivo starts checked, so the code field and its caption start enabled.
    optSel->setChecked(true);
    ui::tabStopOnChecked({optGeral, optSel});
    auto *hEm = new QHBoxLayout(frmEmiss);
    hEm->addWidget(optGeral);
    hEm->addWidget(optSel);
    txtCodigo = texto(this, "txtCodigo", 6);
    txtCodigo->setMaximumWidth(80);
    kit->setDigitsOnly(txtCodigo);
    // Only optGeral is connected: the two buttons share one group box, and its toggled signal
    // fires both when it is checked and when it is unchecked.
    connect(optGeral, &QRadioButton::toggled, this, [this](bool geral) {
        txtCodigo->setEnabled(!geral);
        lblTitu[3]->setEnabled(!geral);
    });

    cmdImprimir = botao(this, QStringLiteral("&Imprimir"), QStringLiteral("cmdImprimir"),
                        QStringLiteral("Imprime Relatório"));
    cmdSair =
        botao(this, QStringLiteral("&Sair"), QStringLiteral("cmdSair"), QStringLiteral("Sair"));
    connect(cmdImprimir, &QPushButton::clicked, this, &frmTEleitor::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { fecha(this); });

    auto *g = new QGridLayout;
    g->addWidget(lblTitu[0], 0, 0);
    g->addWidget(txtTitu, 0, 1, 1, 2);
    g->addWidget(lblTitu[1], 1, 0);
    g->addWidget(txtTitu1, 1, 1, 1, 2);
    g->addWidget(frmEmiss, 2, 0, 1, 3);
    g->addWidget(lblTitu[3], 3, 0);
    g->addWidget(txtCodigo, 3, 1, Qt::AlignLeft);
    g->addWidget(lblTitu[2], 4, 0);
    g->addWidget(tdbVencto, 4, 1, Qt::AlignLeft);
    g->setColumnStretch(2, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdImprimir);
    botoes->addStretch(1);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(botoes);
    // Tab and Enter go down the window as the fields stand.
    setTabOrder(txtTitu1, optGeral);
    setTabOrder(optGeral, optSel);
    setTabOrder(optSel, txtCodigo);
    setTabOrder(txtCodigo, tdbVencto);
    setTabOrder(tdbVencto, cmdImprimir);
}

frmTEleitor::~frmTEleitor() = default;

bool frmTEleitor::carrega()
{
    cartas::ParametrosEleitor p;
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
        p = cartas::leParametrosEleitor(*m_conexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    txtTitu->setText(p.titulo);
    txtTitu1->setText(p.titulo1);
    tdbVencto->setDate(p.vencimentoBase);
    return true;
}

void frmTEleitor::Imprimir()
{
    // A base date its field refuses is not taken as missing.
    if (!m_conexao || m_kit->checkFields())
        return;
    // Messages go to gErros, cleared first so those of an earlier click do not count;
    // Pode_Gravar(this) decides below.
    gErros.limpa();
    bool comRecibos = false;
    const bool seletivo = optSel->isChecked();
    const QString codigo = txtCodigo->text().trimmed();
    const QDate base = tdbVencto->date();
    // The query is kept outside the try so it can be shown in frmPesqRec after a refusal.
    db::Query abertos;
    try {
        if (txtTitu->text().trimmed().isEmpty())
            gErros.fatal(cartas::msg::TituloObrigatorio);
        if (txtTitu1->text().trimmed().isEmpty())
            gErros.fatal(cartas::msg::Titulo1Obrigatorio);
        if (!base.isValid())
            gErros.fatal(cartas::msg::VencimentoObrigatorio);
        // Order matters: an empty code, then a code unknown in Aptos, then receipts still open at
        // the base date.
        if (seletivo) {
            if (codigo.isEmpty()) {
                gErros.fatal(cartas::msg::CodigoObrigatorio);
            } else if (!m_conexao->first(
                           QStringLiteral("SELECT codauto FROM Aptos WHERE codigo = ?"),
                           {codigo})) {
                gErros.fatal(cartas::msg::CodigoInvalido);
            } else if (base.isValid()) {
                // Without a base date there is nothing to compare with: the check waits.
                abertos = cartas::recibosEmAberto(codigo, base);
                if (!abertos.run(*m_conexao).isEmpty()) {
                    comRecibos = true;
                    gErros.fatal(cartas::msg::RecibosEmAberto);
                }
            }
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // When the checks refuse and open receipts were among the reasons, those receipts are listed
    // in frmPesqRec. gCancela is set back to false afterwards.
    if (!Pode_Gravar(this)) {
        if (comRecibos)
            frmPesqRec::mostra(abertos, this);
        gCancela = false;
        return;
    }
    try {
        // Titles and base date are stored only after every check passed, and before the report is
        // built, so they stay stored even when it comes back empty.
        cartas::gravaParametrosEleitor(*m_conexao, {txtTitu->text(), txtTitu1->text(), base});
        ui::setBusy(true);
        // General emission passes an empty code; Seletivo passes the one code already found in
        // Aptos.
        const auto relatorio = cartas::Titulos_Eleitor(*m_conexao, seletivo ? codigo : QString(),
                                                       txtTitu->text(), txtTitu1->text());
        ui::setBusy(false);
        if (relatorio)
            relatorio->preview(QStringLiteral("Título de Eleitor"));
    } catch (const db::DbError &e) {
        // The busy cursor is lifted on a database error too, since it was set before the report
        // call.
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}
