/*
 * Journal-entry listing window. The operator gives a start and an end date in one year, an order
 * and a title. Imprime reads that year's movement table and previews it through Rlanca.rpt.
 * carrega opens the window's own connection, which Imprime needs, and closeEvent drops it. abre
 * builds the window and returns nullptr when the connection cannot be opened. Sair closes the
 * enclosing MDI sub-window when there is one.
 */
#include "accounting/frmRLanctos.h"

#include "accounting/Contabilidade.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The orders of the list, as the program's own ORDER BY texts.
const struct
{
    // Text shown in cmbOrdem; the entry's position in the table is its combo index.
    const char *titulo;
    // ORDER BY text spliced into the query. Each one ends in codauto, so rows with equal keys keep
    // a fixed order.
    const char *ordem;
} Ordens[] = {
    {"Código", "codauto"},
    {"Data de Lançamento", "datalan, codauto"},
    {"Data e Débito", "datalan, ctadeb, codauto"},
    {"Data e Crédito", "datalan, ctacre, codauto"},
    {"Data e valor", "datalan, vlrlan, codauto"},
};
} // namespace

frmRLanctos::frmRLanctos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRLanctos"));
    setWindowTitle(QStringLiteral("Relação de Lançamentos"));
    auto *periodo = new QGroupBox(QStringLiteral(" Período de Emissão "), this);
    // Both date fields accept only the allowed years, from 1 January of the first to 31 December
    // of the last.
    const QDate minimo(contab::anoMinimo(), 1, 1), maximo(contab::anoMaximo(), 12, 31);
    tdbInicio = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, periodo);
    tdbInicio->setObjectName(QStringLiteral("tdbInicio"));
    tdbInicio->setLimits(minimo, maximo);
    tdbInicio->setFixedWidth(100);
    tdbFim = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, periodo);
    tdbFim->setObjectName(QStringLiteral("tdbFim"));
    tdbFim->setLimits(minimo, maximo);
    tdbFim->setFixedWidth(100);
    auto *datas = new QHBoxLayout(periodo);
    auto *lblInicio = new QLabel(QStringLiteral("Início"), periodo);
    lblInicio->setBuddy(tdbInicio);
    auto *lblFim = new QLabel(QStringLiteral("Fim"), periodo);
    lblFim->setBuddy(tdbFim);
    datas->addWidget(lblInicio);
    datas->addWidget(tdbInicio);
    datas->addWidget(lblFim);
    datas->addWidget(tdbFim);
    datas->addStretch();

    cmbOrdem = new QComboBox(this);
    cmbOrdem->setObjectName(QStringLiteral("cmbOrdem"));
    // Items are added in table order, so combo index i names Ordens[i].
    for (const auto &o : Ordens)
        cmbOrdem->addItem(QString::fromUtf8(o.titulo));
    cmbOrdem->setCurrentIndex(0);
    txtTitu = new QLineEdit(QStringLiteral("Relação dos Lançamentos"), this);
    txtTitu->setObjectName(QStringLiteral("txtTitu"));
    // The title becomes both the report's Titu formula and the preview caption; it holds at most
    // 35 characters.
    txtTitu->setMaxLength(35);
    txtTitu->setMinimumWidth(280);
    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));

    auto *campos = new QGridLayout;
    auto *lblOrdem = new QLabel(QStringLiteral("Ordem"), this);
    lblOrdem->setBuddy(cmbOrdem);
    auto *lblTitu = new QLabel(QStringLiteral("Título:"), this);
    lblTitu->setBuddy(txtTitu);
    campos->addWidget(lblOrdem, 0, 0);
    campos->addWidget(cmbOrdem, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTitu, 1, 0);
    campos->addWidget(txtTitu, 1, 1);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(periodo);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    new ui::WindowKit(this);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRLanctos::Imprime);
    // Closes the nearest QMdiSubWindow ancestor, so the frame goes with the form. Shown outside an
    // MDI area, the widget closes itself.
    connect(cmdSair, &QPushButton::clicked, this, [this] {
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
                sub->close();
                return;
            }
        close();
    });
}

frmRLanctos::~frmRLanctos() = default;

bool frmRLanctos::carrega()
{
    try {
        // Opened once per window and kept until closeEvent. On failure the error is shown and abre
        // discards the window.
        m_conexao = std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    tdbInicio->setFocus();
    return true;
}

QWidget *frmRLanctos::abre()
{
    // Deleted at once when carrega fails, so callers get nullptr and have nothing to clean up.
    auto *janela = new frmRLanctos;
    if (!janela->carrega()) {
        delete janela;
        return nullptr;
    }
    return janela;
}

bool frmRLanctos::Imprime()
{
    // No connection, as after closeEvent: nothing is printed.
    if (!m_conexao)
        return false;
    const QDate inicio = tdbInicio->date(), fim = tdbFim->date();
    // Both dates must be valid and in the same year, since each year has its own movement table.
    // For example, 15/12/2023 to 10/01/2024 is refused.
    if (!inicio.isValid() || !fim.isValid() || inicio.year() != fim.year()) {
        ui::msgBox(QStringLiteral("Determine o Período dos Lançamentos"), ui::Buttons::Ok,
                   ui::Icon::Critical, std::nullopt, QStringLiteral("Atenção"));
        tdbInicio->setFocus();
        return false;
    }
    // The table is named from the start year, which the check above makes equal to the end year.
    const QString tabela = contab::tabelaMovimento(inicio.year());
    ui::setBusy(true);
    db::Rows linhas;
    try {
        // The year and table checks throw DbError so they share the error path below: busy cursor
        // off, the message, and focus back on the start date.
        if (!contab::anoPermitido(inicio.year()))
            throw db::DbError(contab::mensagemAno());
        if (!contab::tabelaExiste(*m_conexao, tabela))
            throw db::DbError(
                QStringLiteral("Não há tabela de movimento para o ano %1 !").arg(inicio.year()));
        // Clamped so that an empty combo (index -1) still uses the first order.
        const int ordem = std::clamp(cmbOrdem->currentIndex(), 0, int(std::size(Ordens)) - 1);
        // Only the table name and a fixed ORDER BY text are spliced in; the dates are bound.
        // BETWEEN includes both ends. A start after the end matches nothing and ends in the "no
        // values" message.
        linhas = m_conexao->query(QStringLiteral("SELECT codauto, datalan, ctadeb, ctacre, nrdoc, "
                                                 "histlan, vlrlan FROM %1 WHERE datalan BETWEEN ? "
                                                 "AND ? ORDER BY %2")
                                      .arg(tabela, QString::fromLatin1(Ordens[ordem].ordem)),
                                  {inicio, fim});
    } catch (const db::DbError &e) {
        // The busy cursor goes off before the message box, so it does not stay on while the
        // message waits.
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        tdbInicio->setFocus();
        return false;
    }
    if (linhas.isEmpty()) {
        ui::setBusy(false);
        ui::msgBox(QStringLiteral("Não há valores na condição especificada !"), ui::Buttons::Ok,
                   ui::Icon::Critical, std::nullopt, QStringLiteral("Erro"));
        tdbInicio->setFocus();
        return false;
    }
    report::Report r = Abre_Relatorio(QStringLiteral("Rlanca.rpt"));
    using report::FieldKind;
    r.table().setFields({{QStringLiteral("codauto"), FieldKind::Integer},
                         {QStringLiteral("datalan"), FieldKind::Text},
                         {QStringLiteral("ctadeb"), FieldKind::Text},
                         {QStringLiteral("ctacre"), FieldKind::Text},
                         {QStringLiteral("nrdoc"), FieldKind::Text},
                         {QStringLiteral("histlan"), FieldKind::Text},
                         {QStringLiteral("vlrlan"), FieldKind::Currency}});
    for (const db::Row &l : linhas) {
        // Dates go to the report as dd/MM/yyyy text; a missing date becomes an empty string.
        const QDate data = l.date(QStringLiteral("datalan"));
        r.table().addRow(
            QVariantList{l.integer(QStringLiteral("codauto")),
                         data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                         l.text(QStringLiteral("ctadeb")), l.text(QStringLiteral("ctacre")),
                         l.text(QStringLiteral("nrdoc")), l.text(QStringLiteral("histlan")),
                         QVariant::fromValue(l.money(QStringLiteral("vlrlan")))});
    }
    r.setFormula(QStringLiteral("Titu"), txtTitu->text());
    Formulas_Padrao(r);
    r.preview(txtTitu->text());
    ui::setBusy(false);
    return true;
}

void frmRLanctos::closeEvent(QCloseEvent *event)
{
    // Releasing the connection here makes any later Imprime return false at once.
    m_conexao.reset();
    event->accept();
}
