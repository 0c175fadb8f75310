/*
 * Runs the fee and due-day adjustment window, which has two tabs. On "Geral", three amounts and
 * two due days are entered once for all units; on the per-type tab, a grid holds one row per
 * apartment type read from TpAp, with the same five values per type. Each path checks its inputs
 * first (WindowKit's field checks, or recusaCelula over every grid cell), asks for confirmation,
 * and then hands the values to ajusteGeral or ajustePorTipo for the writes. Recalc calls
 * recalculaSubtotais. The window owns its own db::Connection, made from gConexao in the
 * constructor, and abre gives nullptr when that or loading the types failed.
 */
#include "billing/frmAjTxVcto.h"

#include "platform/db/Database.h"
#include "platform/ui/CheckedEdits.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace billing;

namespace {

const QString TituloAtencao = QStringLiteral("Atenção...");
const QString Pergunta = QStringLiteral("Tem certeza que deseja fazer os ajustes ?");
const QString Finalizado = QStringLiteral("Ajuste Finalizado !!!");

// Nine integer digits, two decimals and a sign, so the widest text is "-999.999.999,99"; the fixed
// width is that text plus padding.
ui::NumberEdit *valor(QWidget *parent, const QString &nome)
{
    // "###,###,##0.00" with its sign.
    auto *e = new ui::NumberEdit(2, parent);
    e->setObjectName(nome);
    e->setAllowNegative(true);
    e->setIntegerDigits(9);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999,99")) + 24);
    return e;
}

// A due day, 1 to 31 (empty or 0: no change): a day out of range stays as
// typed and is refused with the range when the field is left.
ui::NumberEdit *dia(QWidget *parent, const QString &nome)
{
    // The range is given in Money cents, 100 to 3100, which is 1 to 31 on this zero-decimal edit.
    // Zero shows as empty, so a cleared field reads as no change.
    auto *e = new ui::NumberEdit(0, parent);
    e->setObjectName(nome);
    e->setIntegerDigits(2);
    e->setRange(Money::fromCents(100), Money::fromCents(3100));
    e->setZeroIsEmpty(true);
    e->clear();
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);
    return e;
}

// Blank text gives nullopt. Otherwise the result is whatever Money::parse gives, which is itself
// nullopt for text it cannot read.
std::optional<Money> montante(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return std::nullopt;
    return Money::parse(texto);
}

// Anything that is not an integer from 1 to 31, including blank and 0, gives nullopt.
std::optional<int> diaDe(const QString &texto)
{
    bool ok = false;
    const int d = texto.trimmed().toInt(&ok);
    if (!ok || d < 1 || d > 31)
        return std::nullopt;
    return d;
}

// 99999999999 cents, which is 999.999.999,99, the largest amount nine integer digits and two
// decimals can hold.
const Money MaiorValor = Money::fromCents(99999999999);

// What refuses a cell of the new values (empty when it may be used): a day
// beyond 31 or an amount beyond nine whole digits is refused, never cut down
// to something else. Empty, zero or a negative amount is "no change".
QString recusaCelula(int coluna, const QString &texto, const QString &legenda)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return {};
    const auto recusa = [&](const QString &faixa) {
        return QStringLiteral("O campo \"%1\" não aceita %2: informe um valor de %3 !")
            .arg(legenda, t, faixa);
    };
    // Columns from DiaNormal on hold days. Here 0 passes as "no change", matching the day fields'
    // zero-is-empty, while "32" or "5a" is refused with the 1 to 31 range.
    if (coluna >= frmAjTxVcto::DiaNormal) {
        bool ok = false;
        const int d = t.toInt(&ok);
        return ok && d >= 0 && d <= 31 ? QString() : recusa(QStringLiteral("1 a 31"));
    }
    // An amount passes when it parses and lies within plus or minus MaiorValor: 999999999,99
    // passes and 1000000000 is refused.
    const std::optional<Money> m = Money::parse(t);
    if (m && !(MaiorValor < *m) && !(*m < -MaiorValor))
        return {};
    return recusa(QStringLiteral("-999.999.999,99 a 999.999.999,99"));
}

// The cells of the new values are edited as the fields of "Geral": an amount
// or a due day. A value out of range keeps its editor and its text, refused
// and named by its column, however the operator tries to leave it.
class Editor : public ui::CheckedEdits
{
public:
    // Runs for a cell the operator tries to leave. Cells without a NumberEdit (the read-only
    // columns) or with an acceptable value pass. Otherwise the refusal is shown, named by the
    // editor's accessible name, and returning false keeps the editor open.
    explicit Editor(QTableWidget *grade)
        : CheckedEdits(grade, [grade](const QModelIndex &i, const QString &) {
              auto *e = qobject_cast<ui::NumberEdit *>(grade->indexWidget(i));
              if (!e || e->isAcceptable())
                  return true;
              ui::msgBox(e->refusal(e->accessibleName()), ui::Buttons::Ok, ui::Icon::Exclamation,
                         std::nullopt, TituloAtencao);
              return false;
          })
    {}

protected:
    QLineEdit *makeEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Columns before Honor keep the default editor. Amount columns get valor's editor and day
        // columns get dia's, stretched to the cell instead of fixed width, and the column caption
        // becomes the name a refusal uses.
        if (index.column() < frmAjTxVcto::Honor)
            return CheckedEdits::makeEditor(parent, option, index);
        ui::NumberEdit *e =
            index.column() >= frmAjTxVcto::DiaNormal ? dia(parent, {}) : valor(parent, {});
        e->setMinimumWidth(0);
        e->setMaximumWidth(QWIDGETSIZE_MAX);
        e->setAccessibleName(index.model()->headerData(index.column(), Qt::Horizontal).toString());
        return e;
    }
};

} // namespace

// Widgets are built first so the grid exists when Carrega_Tipos fills it. On a DbError the
// connection is dropped, which is how abre learns the window cannot be used.
frmAjTxVcto::frmAjTxVcto(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAjTxVcto"));
    setWindowTitle(QStringLiteral("Ajuste de Taxas"));
    montaCampos();
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
        Carrega_Tipos();
    } catch (const db::DbError &e) {
        m_conexao.reset();
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

frmAjTxVcto::~frmAjTxVcto() = default;

// The error has already been shown by the constructor; a window without a connection is deleted
// here and the caller gets nullptr.
frmAjTxVcto *frmAjTxVcto::abre()
{
    auto *w = new frmAjTxVcto;
    if (!w->m_conexao) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmAjTxVcto::montaCampos()
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));

    auto *geral = new QWidget;
    Frame1 = new QGroupBox(QStringLiteral(" Ajuste de Taxas Condominiais "), geral);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *taxas = new QGridLayout(Frame1);
    tdbHonor = valor(Frame1, QStringLiteral("tdbHonor"));
    tdbHoncb = valor(Frame1, QStringLiteral("tdbHoncb"));
    tdbHonfr = valor(Frame1, QStringLiteral("tdbHonfr"));
    Frame2 = new QGroupBox(QStringLiteral(" Ajuste do Dia de Vencimento "), geral);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    auto *dias = new QGridLayout(Frame2);
    tdbNormal = dia(Frame2, QStringLiteral("tdbNormal"));
    tdbApos = dia(Frame2, QStringLiteral("tdbApos"));
    const QStringList legendas = {QStringLiteral("Taxa Condominial:"), QStringLiteral("Cabina:"),
                                  QStringLiteral("Fundo de Reserva:"), QStringLiteral("Normais:"),
                                  QStringLiteral("Aposentado:")};
    // campos, legendas and lblTit share one index: 0 to 2 are the amounts in Frame1 at rows i, and
    // 3 and 4 are the days in Frame2 at rows i - 3.
    const std::array<QWidget *, 5> campos = {tdbHonor, tdbHoncb, tdbHonfr, tdbNormal, tdbApos};
    for (int i = 0; i < 5; ++i) {
        lblTit[i] = new QLabel(legendas[i], i < 3 ? Frame1 : Frame2);
        lblTit[i]->setObjectName(QStringLiteral("lblTit%1").arg(i));
        // No caption lights here; a refusal still names the field by it.
        campos[i]->setAccessibleName(legendas[i].chopped(1));
        QGridLayout *g = i < 3 ? taxas : dias;
        g->addWidget(lblTit[i], i < 3 ? i : i - 3, 0);
        g->addWidget(campos[i], i < 3 ? i : i - 3, 1, Qt::AlignLeft);
    }
    // The empty third row of the days box takes the spare height, so its two rows stay at the top
    // beside the three amount rows.
    dias->setRowStretch(2, 1);

    cmdAjustar = new QPushButton(QStringLiteral("&Ajustar"), geral);
    cmdAjustar->setObjectName(QStringLiteral("cmdAjustar"));
    cmdRecalT = new QPushButton(QStringLiteral("&Recalc"), geral);
    cmdRecalT->setObjectName(QStringLiteral("cmdRecalT"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), geral);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton *b : {cmdAjustar, cmdRecalT, cmdSair})
        botoes->addWidget(b);
    auto *frames = new QHBoxLayout;
    frames->addWidget(Frame1);
    frames->addWidget(Frame2);
    auto *lGeral = new QVBoxLayout(geral);
    lGeral->addLayout(frames);
    lGeral->addStretch();
    lGeral->addLayout(botoes);
    SSTab1->addTab(geral, QStringLiteral("Geral"));

    auto *porTipo = new QWidget;
    tdgAjuste = new QTableWidget(0, 8, porTipo);
    tdgAjuste->setObjectName(QStringLiteral("tdgAjuste"));
    tdgAjuste->setHorizontalHeaderLabels(
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Coef.Rateio"),
         QStringLiteral("T.Condominial"), QStringLiteral("Cabina"), QStringLiteral("Fd. Reserva"),
         QStringLiteral("Vc."), QStringLiteral("Ap.")});
    tdgAjuste->verticalHeader()->hide();
    // Installs the checked editors on the grid. AjustarPorTipo later uses m_editor to finish an
    // edit still in progress.
    m_editor = new Editor(tdgAjuste);
    // Twips at 15 to the pixel, as the grid's widths are given.
    const int larguras[] = {500, 2300, 1200, 1500, 1500, 1500, 500, 500};
    // Worked example: Descrição's 2300 twips give 2300 / 15 + 8 = 161 pixels.
    for (int c = 0; c < 8; ++c)
        tdgAjuste->setColumnWidth(c, larguras[c] / 15 + 8);
    // The captions need more than the code and day widths give.
    for (int c : {int(Codigo), int(DiaNormal), int(DiaAposentado)})
        tdgAjuste->setColumnWidth(c, std::max(tdgAjuste->columnWidth(c),
                                              tdgAjuste->horizontalHeader()->sectionSizeHint(c)));
    cmdAjTipAp = new QPushButton(QStringLiteral("&Ajustar"), porTipo);
    cmdAjTipAp->setObjectName(QStringLiteral("cmdAjTipAp"));
    auto *lTipo = new QVBoxLayout(porTipo);
    lTipo->addWidget(tdgAjuste);
    auto *bTipo = new QHBoxLayout;
    bTipo->addStretch();
    bTipo->addWidget(cmdAjTipAp);
    lTipo->addLayout(bTipo);
    SSTab1->addTab(porTipo, QStringLiteral("Por Tipo de Apartamento"));

    for (QPushButton *b : {cmdAjustar, cmdRecalT, cmdAjTipAp}) {
        b->setToolTip(QStringLiteral("Grava as informações"));
        b->setAutoDefault(false);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    setMinimumSize(800, 320);

    // Ajustar asks m_kit for the field checks through checkFields.
    m_kit = new ui::WindowKit(this);
    connect(cmdAjustar, &QPushButton::clicked, this, &frmAjTxVcto::Ajustar);
    connect(cmdAjTipAp, &QPushButton::clicked, this, &frmAjTxVcto::AjustarPorTipo);
    connect(cmdRecalT, &QPushButton::clicked, this, &frmAjTxVcto::Recalcular);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
}

void frmAjTxVcto::Carrega_Tipos()
{
    const db::Rows tipos =
        m_conexao->query(QStringLiteral("SELECT codigo, descri, rateio FROM TpAp ORDER BY codigo"));
    tdgAjuste->setRowCount(tipos.size());
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    for (int r = 0; r < tipos.size(); ++r) {
        const db::Row &t = tipos[r];
        const QStringList celulas = {t.text(QStringLiteral("codigo")),
                                     t.text(QStringLiteral("descri")),
                                     t.isNull(QStringLiteral("rateio"))
                                         ? QString()
                                         : br.toString(t.real(QStringLiteral("rateio")), 'f', 6)};
        for (int c = 0; c < 8; ++c) {
            auto *item = new QTableWidgetItem(c < 3 ? celulas[c] : QString());
            if (c < 3)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == Rateio || (c >= Honor && c <= Reserva))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            tdgAjuste->setItem(r, c, item);
        }
    }
}

void frmAjTxVcto::Ajustar()
{
    // A click or Alt+A leaves no field: their checks run here as well.
    if (m_kit->checkFields())
        return;
    // A blank amount, or a day outside 1 to 31, becomes nullopt. When somaAjuste(v) is not above
    // zero, no question is asked and nothing is written.
    AjusteValores v;
    v.honor = montante(tdbHonor->text());
    v.honcb = montante(tdbHoncb->text());
    v.honfr = montante(tdbHonfr->text());
    v.normal = diaDe(tdbNormal->text());
    v.apos = diaDe(tdbApos->text());
    if (somaAjuste(v) <= Money()) {
        ui::msgBox(QStringLiteral("Não há valores para ajuste !!!"), ui::Buttons::Ok,
                   ui::Icon::None, std::nullopt, TituloAtencao);
        return;
    }
    // ajusteGeral runs only after a yes. A DbError shows its text and keeps the window open;
    // success shows the finished message and closes the window.
    if (!ui::msgYesNo(Pergunta, TituloAtencao))
        return;
    try {
        ajusteGeral(*m_conexao, v);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::msgBox(Finalizado, ui::Buttons::Ok, ui::Icon::None, std::nullopt, TituloAtencao);
    ui::closeWindow(this);
}

void frmAjTxVcto::AjustarPorTipo()
{
    // A value still being typed counts; a refused one keeps its editor.
    if (!m_editor->finish())
        return;
    // A missing item reads as empty text, which the checks and montante treat as no change.
    const auto celula = [this](int r, int c) {
        const QTableWidgetItem *i = tdgAjuste->item(r, c);
        return i ? i->text() : QString();
    };
    // A cell left with a value it cannot take (by a click, or pasted) is
    // refused here, before the question, and is given back for mending.
    for (int r = 0; r < tdgAjuste->rowCount(); ++r)
        for (int c = Honor; c <= DiaAposentado; ++c) {
            const QString recusa =
                recusaCelula(c, celula(r, c), tdgAjuste->horizontalHeaderItem(c)->text());
            if (recusa.isEmpty())
                continue;
            ui::msgBox(recusa, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TituloAtencao);
            tdgAjuste->setFocus();
            tdgAjuste->setCurrentCell(r, c);
            tdgAjuste->editItem(tdgAjuste->item(r, c));
            return;
        }
    // Rows are sent in grid order with their type code. A row with no values still goes to
    // ajustePorTipo, with every field nullopt.
    if (!ui::msgYesNo(Pergunta, TituloAtencao))
        return;
    QVector<AjusteTipo> tipos;
    for (int r = 0; r < tdgAjuste->rowCount(); ++r) {
        AjusteTipo a;
        a.tipo = celula(r, Codigo);
        a.valores.honor = montante(celula(r, Honor));
        a.valores.honcb = montante(celula(r, Cabina));
        a.valores.honfr = montante(celula(r, Reserva));
        a.valores.normal = diaDe(celula(r, DiaNormal));
        a.valores.apos = diaDe(celula(r, DiaAposentado));
        tipos << a;
    }
    try {
        ajustePorTipo(*m_conexao, tipos);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // Unlike Ajustar, this path leaves the window open after success, with the typed values still
    // in the grid.
    ui::msgBox(Finalizado, ui::Buttons::Ok, ui::Icon::None, std::nullopt, TituloAtencao);
}

void frmAjTxVcto::Recalcular()
{
    // Busy is cleared on both paths, before the error box when the recalculation fails. There is
    // no confirmation before it and no message after success.
    ui::setBusy(true);
    try {
        recalculaSubtotais(*m_conexao);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
}

void frmAjTxVcto::keyPressEvent(QKeyEvent *event)
{
    // A plain Escape acts as Sair only while that button is enabled, and is consumed either way.
    // Escape with modifiers, and every other key, go on to QWidget.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdSair->isEnabled())
            cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
