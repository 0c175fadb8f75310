#include "billing/frmAjTxVcto.h"

#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace billing;

namespace {

const QString TituloAtencao = QStringLiteral("Atenção...");
const QString Pergunta = QStringLiteral("Tem certeza que deseja fazer os ajustes ?");
const QString Finalizado = QStringLiteral("Ajuste Finalizado !!!");

// "###,###,##0.00" with its sign.
const QString PadraoValor = QStringLiteral("-?\\.*(?:[0-9]\\.*){0,9}(,[0-9]{0,2})?");
// A due day: 1 to 31.
const QString PadraoDia = QStringLiteral("(0?[1-9]|[12][0-9]|3[01])?");

ui::NumberEdit *valor(QWidget *parent, const QString &nome)
{
    auto *e = new ui::NumberEdit(2, parent);
    e->setObjectName(nome);
    e->setAllowNegative(true);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(PadraoValor), e));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999,99")) + 24);
    return e;
}

QLineEdit *dia(QWidget *parent, const QString &nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setMaxLength(2);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(PadraoDia), e));
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 16);
    return e;
}

std::optional<Money> montante(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        return std::nullopt;
    return Money::parse(texto);
}

std::optional<int> diaDe(const QString &texto)
{
    bool ok = false;
    const int d = texto.trimmed().toInt(&ok);
    if (!ok || d < 1 || d > 31)
        return std::nullopt;
    return d;
}

// The cells of the new values take only what their column holds: an amount
// in the Brazilian form, or a due day.
class Editor : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        QWidget *w = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            const bool eDia = index.column() >= frmAjTxVcto::DiaNormal;
            e->setMaxLength(eDia ? 2 : 15);
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression(eDia ? PadraoDia : PadraoValor), e));
        }
        return w;
    }
};

} // namespace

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
    const std::array<QWidget *, 5> campos = {tdbHonor, tdbHoncb, tdbHonfr, tdbNormal, tdbApos};
    for (int i = 0; i < 5; ++i) {
        lblTit[i] = new QLabel(legendas[i], i < 3 ? Frame1 : Frame2);
        lblTit[i]->setObjectName(QStringLiteral("lblTit%1").arg(i));
        lblTit[i]->setBuddy(campos[i]);
        QGridLayout *g = i < 3 ? taxas : dias;
        g->addWidget(lblTit[i], i < 3 ? i : i - 3, 0);
        g->addWidget(campos[i], i < 3 ? i : i - 3, 1, Qt::AlignLeft);
    }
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
    tdgAjuste->setItemDelegate(new Editor(tdgAjuste));
    // Twips at 15 to the pixel, as the grid's widths are given.
    const int larguras[] = {500, 2300, 1200, 1500, 1500, 1500, 500, 500};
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

    new ui::WindowKit(this);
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

void frmAjTxVcto::confirmaEdicao()
{
    QWidget *editor = QApplication::focusWidget();
    if (editor && editor != tdgAjuste && editor != tdgAjuste->viewport()
        && tdgAjuste->isAncestorOf(editor))
        QMetaObject::invokeMethod(tdgAjuste, "commitData", Qt::DirectConnection,
                                  Q_ARG(QWidget *, editor));
}

void frmAjTxVcto::Ajustar()
{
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
    confirmaEdicao();
    if (!ui::msgYesNo(Pergunta, TituloAtencao))
        return;
    QVector<AjusteTipo> tipos;
    const auto celula = [this](int r, int c) {
        const QTableWidgetItem *i = tdgAjuste->item(r, c);
        return i ? i->text() : QString();
    };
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
    ui::msgBox(Finalizado, ui::Buttons::Ok, ui::Icon::None, std::nullopt, TituloAtencao);
}

void frmAjTxVcto::Recalcular()
{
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
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (cmdSair->isEnabled())
            cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
