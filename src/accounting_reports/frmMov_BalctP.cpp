/*
 * Shows and prints one month's trial balance of the chart of accounts, taken from the month
 * columns stored in Plano. abre builds the window through the private constructor and keeps it
 * only when carrega can open the window's own connection, find at least one account and fill the
 * list for the month of the last balance update held in Parametros. Leaving the month editor runs
 * the kit's month check and then trocaMes, which refills the list and locks the editor until
 * "&Altera Mês" frees it. Imprimir reads the accounts again for the month now in the editor and
 * fills the Balancete.rpt template.
 */
#include "accounting_reports/frmMov_BalctP.h"

#include "accounting/Contabilidade.h"
#include "accounting/GradeContas.h"
#include "accounting_reports/Balancete.h"
#include "platform/db/Database.h"
#include "platform/report/Data.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A null column gives empty text, so an account with no figure for the month shows a blank cell
// instead of zero; any other value shows as an amount with two decimals.
QString valor(const db::Row &r, const QString &coluna)
{
    return r.isNull(coluna) ? QString() : r.money(coluna).toString(2, true);
}

// The four figures of month m: balance before it, debits, credits, balance after.
QStringList colunas(int m)
{
    // For m = 3 this gives the "sf" column of month 2, the "vd" and "vc" columns of month 3 and
    // the "sf" column of month 3; the screen list and the printout both read the figures in this
    // order.
    return {contab::colunaMes("sf", m - 1), contab::colunaMes("vd", m), contab::colunaMes("vc", m),
            contab::colunaMes("sf", m)};
}
} // namespace

// The window is kept only if carrega succeeds. On an empty chart or a database error the
// half-built window is deleted here and the caller gets null, after the operator has already been
// told.
frmMov_BalctP *frmMov_BalctP::abre()
{
    auto *janela = new frmMov_BalctP;
    if (!janela->carrega()) {
        delete janela;
        return nullptr;
    }
    return janela;
}

frmMov_BalctP::frmMov_BalctP()
{
    setObjectName(QStringLiteral("frmMov_BalctP"));
    setWindowTitle(QStringLiteral("Balancete de Verificação Mensal"));

    fraAtiva = new QGroupBox(QStringLiteral(" Mês Base "), this);
    fraAtiva->setObjectName(QStringLiteral("fraAtiva"));
    tdbAnomes = new ui::DateEdit(ui::DateEdit::Format::MesAno, fraAtiva);
    tdbAnomes->setObjectName(QStringLiteral("tdbAnomes"));
    tdbAnomes->setLimits(QDate(contab::anoMinimo(), 1, 1), QDate(contab::anoMaximo(), 12, 31));
    tdbAnomes->setFixedWidth(tdbAnomes->fontMetrics().horizontalAdvance(QStringLiteral("00/00000"))
                             + 48);
    cmdTrocames = new QPushButton(QStringLiteral("&Altera Mês"), fraAtiva);
    cmdTrocames->setObjectName(QStringLiteral("cmdTrocames"));
    tdbPlano = new ui::SortableList(this);
    tdbPlano->setObjectName(QStringLiteral("tdbPlano"));
    tdbPlano->setColumns({QStringLiteral("Código"), QStringLiteral("Descrição"),
                          QStringLiteral("Tipo"), QStringLiteral("Clas"),
                          QStringLiteral("Saldo Anterior"), QStringLiteral("Débito"),
                          QStringLiteral("Crédito"), QStringLiteral("Saldo Atual")});
    // Columns 4 to 7 hold the four figures from colunas, so they sort as numbers rather than as
    // text and sit right-aligned.
    for (int c = 4; c < 8; ++c) {
        tdbPlano->setSortKind(c, ui::SortableList::SortKind::Number);
        tdbPlano->setAlignment(c, Qt::AlignRight);
    }
    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Saída"));

    auto *mes = new QHBoxLayout(fraAtiva);
    mes->addWidget(tdbAnomes);
    mes->addWidget(cmdTrocames);
    mes->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraAtiva);
    layout->addWidget(tdbPlano, 1);
    layout->addLayout(botoes);
    resize(820, 480);

    auto *kit = new ui::WindowKit(this);
    // The month's caption is its frame's title; an empty month or the month
    // 00 gets the window's own message before any range message.
    kit->setFieldName(tdbAnomes, fraAtiva->title());
    // confereMes is registered as the first leave check, ahead of trocaMes below; "&Sair" leaves
    // the editor with neither check.
    kit->onLeaveFirst(tdbAnomes, [this] { return contab::confereMes(tdbAnomes); });
    kit->onLeave(tdbAnomes, [this] { return trocaMes(); });
    kit->setLeavesUnchecked(cmdSair);
    // Unlocks the month editor that trocaMes disabled, so a new month can be typed.
    connect(cmdTrocames, &QPushButton::clicked, this, [this] {
        tdbAnomes->setEnabled(true);
        tdbAnomes->setFocus();
    });
    connect(cmdImprimir, &QPushButton::clicked, this, &frmMov_BalctP::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
}

frmMov_BalctP::~frmMov_BalctP() = default;

bool frmMov_BalctP::carrega()
{
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
        // An empty chart ends loading: gCancela is raised, and the false return makes abre discard
        // the window.
        if (m_conexao->scalar(QStringLiteral("SELECT count(codigo) FROM Plano")).toLongLong()
            == 0) {
            ui::msgInfo(QStringLiteral("Atenção ! Não há nenhuma conta cadastrada, verifique o "
                                       "Plano de Contas !"));
            gCancela = true;
            return false;
        }
        const QDate base = db::dateFromStorage(
            m_conexao->scalar(QStringLiteral("SELECT mes_movSaldfin FROM Parametros")));
        // The month of the last balance update drives the first fill. m_mes is set before
        // Carrega_Balancete runs, because that method takes its columns from m_mes and not from
        // the editor.
        if (base.isValid()) {
            m_mes = base.month();
            tdbAnomes->setDate(base);
        } else {
            // No update yet: January of the current year.
            m_mes = 1;
            tdbAnomes->setDate(QDate(QDate::currentDate().year(), 1, 1));
        }
        Carrega_Balancete();
    } catch (const db::DbError &e) {
        // Any database failure while loading is shown to the operator, and abre then returns null.
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    return true;
}

void frmMov_BalctP::Carrega_Balancete()
{
    const QStringList meses = colunas(m_mes);
    // A db::DbError thrown here is not caught in this method; carrega and trocaMes both catch it
    // and show it.
    const db::Rows plano = m_conexao->query(
        QStringLiteral("SELECT codigo, nome, tipo, classe, %1 FROM Plano ORDER BY codigo")
            .arg(meses.join(QStringLiteral(", "))));
    QVector<QStringList> linhas;
    linhas.reserve(plano.size());
    // Each account becomes eight cells, one per list column: four texts, then the four figures
    // passed through valor.
    for (const db::Row &r : plano) {
        QStringList l{r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome")),
                      r.text(QStringLiteral("tipo")), r.text(QStringLiteral("classe"))};
        for (const QString &c : meses)
            l << valor(r, c);
        linhas << l;
    }
    // A new fill comes back in code order.
    tdbPlano->sortBy(0, Qt::AscendingOrder);
    tdbPlano->setRows(linhas);
    tdbPlano->position(0, QString());
}

bool frmMov_BalctP::trocaMes()
{
    // Called by the kit when the month editor is left. It returns false on an empty date or a
    // failed refill, and in both cases the editor stays enabled.
    const QDate d = tdbAnomes->date();
    if (!d.isValid()) {
        ui::msgBox(contab::MesObrigatorio, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   QStringLiteral("Atenção..."));
        return false;
    }
    // Only the month is kept, so the year typed does not change which columns are read.
    m_mes = d.month();
    try {
        Carrega_Balancete();
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    // The month is fixed until "Altera Mês"; the list stays in use.
    tdbAnomes->setEnabled(false);
    tdbPlano->setFocus();
    return true;
}

void frmMov_BalctP::Imprimir()
{
    // The month comes from the editor rather than from m_mes, so the printout follows what the
    // editor shows. An invalid date prints nothing and shows no message.
    const QDate d = tdbAnomes->date();
    if (!d.isValid())
        return;
    const int m = d.month();
    ui::setBusy(true);
    db::Rows plano;
    try {
        // Unlike the screen list, this query also reads sintetico, which each report row carries
        // as a yes/no value after the four texts.
        plano = m_conexao->query(
            QStringLiteral("SELECT codigo, nome, tipo, classe, sintetico, %1 FROM Plano "
                           "ORDER BY codigo")
                .arg(colunas(m).join(QStringLiteral(", "))));
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // A chart with no rows returns quietly, before any template is opened.
    if (plano.isEmpty()) {
        ui::setBusy(false);
        return;
    }
    const QStringList meses = colunas(m);
    report::Report r = Abre_Relatorio(QStringLiteral("Balancete.rpt"));
    r.table().setFields(balancete::Campos(false));
    for (const db::Row &l : plano)
        r.table().addRow(
            {l.text(QStringLiteral("codigo")), l.text(QStringLiteral("nome")),
             l.text(QStringLiteral("tipo")), l.text(QStringLiteral("classe")),
             l.yesNo(QStringLiteral("sintetico")), QVariant::fromValue(l.money(meses[0])),
             QVariant::fromValue(l.money(meses[1])), QVariant::fromValue(l.money(meses[2])),
             QVariant::fromValue(l.money(meses[3]))});
    // Caixa is always "N" in this window; only the balancetes window lets the operator choose "S".
    r.setFormula(QStringLiteral("Caixa"), QStringLiteral("N"));
    Formulas_Padrao(r);
    // Titu is set after Formulas_Padrao. It reads "Balancete de ", then Nome_Mes(m), a slash and
    // the year in the editor.
    r.setFormula(QStringLiteral("Titu"),
                 QStringLiteral("Balancete de %1/%2").arg(Nome_Mes(m)).arg(d.year()));
    ui::setBusy(false);
    r.preview(QStringLiteral("Balancete"));
}

// Esc closes the window as a click on "&Sair" would.
void frmMov_BalctP::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cmdSair
        && cmdSair->isEnabled()) {
        cmdSair->click();
        return;
    }
    // All other keys, and Esc pressed with modifiers or while "&Sair" is disabled, go to QWidget's
    // own handling.
    QWidget::keyPressEvent(event);
}
