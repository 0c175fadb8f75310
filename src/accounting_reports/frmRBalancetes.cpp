/*
 * Prints one of four statements for a single month or a run of months within one year. The
 * constructor lays out the form, opens the window's own connection and offers the year of the last
 * balance update. Imprime checks the months and the year and builds the title. For models A to C
 * it fills the work table RBalancete through balancete::Preenche_RBalancete and feeds its rows to
 * Balancete.rpt, Pct.rpt or PctPr.rpt. For the special model it hands over to Imprime_Especial,
 * which fills RPcontas and prints PctEspecial.rpt. preencheTabela turns either work table into
 * report rows.
 */
#include "accounting_reports/frmRBalancetes.h"

#include "accounting/Contabilidade.h"
#include "accounting_reports/Balancete.h"
#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/Cadastro.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using report::FieldKind;

namespace {
const QString Titulo = QStringLiteral("Atenção...");
// Legenda is the caption of the preview for every report printed from this window.
const QString Legenda = QStringLiteral("Balancetes Diversos");

// The rows of a work table as the templates receive them, in the order written.
void preencheTabela(report::Report &r, const db::Rows &linhas, bool completos)
{
    // The field list and the row width come from the same flag: nine values without completos, and
    // eleven with spct and spo appended. Balancete.rpt gets nine values; the other three templates
    // get eleven.
    r.table().setFields(balancete::Campos(completos));
    for (const db::Row &l : linhas) {
        // Values are read by column name, so a work table needs at least codigo, nome, tipo,
        // classe, sintetico, sini, vdeb, vcre and sfin.
        QVariantList v{l.text(QStringLiteral("codigo")),
                       l.text(QStringLiteral("nome")),
                       l.text(QStringLiteral("tipo")),
                       l.text(QStringLiteral("classe")),
                       l.yesNo(QStringLiteral("sintetico")),
                       QVariant::fromValue(l.money(QStringLiteral("sini"))),
                       QVariant::fromValue(l.money(QStringLiteral("vdeb"))),
                       QVariant::fromValue(l.money(QStringLiteral("vcre"))),
                       QVariant::fromValue(l.money(QStringLiteral("sfin")))};
        if (completos)
            v << QVariant::fromValue(l.money(QStringLiteral("spct")))
              << QVariant::fromValue(l.money(QStringLiteral("spo")));
        r.table().addRow(v);
    }
}
} // namespace

frmRBalancetes::frmRBalancetes(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRBalancetes"));
    setWindowTitle(QStringLiteral("Emissão de Balancetes Diversos"));

    frmTrec = new QGroupBox(QStringLiteral(" Tipo de Balancete "), this);
    optM = new QRadioButton(QStringLiteral("Mensal"), frmTrec);
    optP = new QRadioButton(QStringLiteral("Período"), frmTrec);
    txtMesini = new QLineEdit(frmTrec);
    txtMesfin = new QLineEdit(frmTrec);
    tdbAno = new ui::DateEdit(ui::DateEdit::Format::Ano, frmTrec);
    // The three labels belong to the initial month, final month and year editors, in that order;
    // setCaption below depends on this index match.
    const char *rotulos[] = {"Mês Inicial:", "Mês Final:", "Ano Base:"};
    for (int i = 0; i < 3; ++i)
        lblTit[i] = new QLabel(QString::fromUtf8(rotulos[i]), frmTrec);
    fraModelos = new QGroupBox(QStringLiteral(" Modelos "), this);
    OptListA =
        new QRadioButton(QStringLiteral("Balancete de Verificação - Modelo Contábil"), fraModelos);
    OptListB = new QRadioButton(QStringLiteral("Prestação de Contas - Modelo Receita/Despesa"),
                                fraModelos);
    OptListC =
        new QRadioButton(QStringLiteral("Prestação de Contas - Previsto X Realizado"), fraModelos);
    optListD =
        new QRadioButton(QStringLiteral("Prestação de Contas - Modelo Especial "), fraModelos);
    fraOrdem = new QGroupBox(QStringLiteral(" Ordem "), this);
    optAlf = new QRadioButton(QStringLiteral("Alfabética"), fraOrdem);
    optNum = new QRadioButton(QStringLiteral("Numérica"), fraOrdem);
    chkIncluiSaldo = new QCheckBox(QStringLiteral("Incluir Saldos do Caixa e Bancos"), this);
    cmdImprime = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprime->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setToolTip(QStringLiteral("Sair da Emissão"));

    const std::pair<QObject *, const char *> nomes[] = {
        {frmTrec, "frmTrec"},       {optM, "optM"},           {optP, "optP"},
        {txtMesini, "txtMesini"},   {txtMesfin, "txtMesfin"}, {tdbAno, "tdbAno"},
        {fraModelos, "fraModelos"}, {OptListA, "OptListA"},   {OptListB, "OptListB"},
        {OptListC, "OptListC"},     {optListD, "optListD"},   {fraOrdem, "fraOrdem"},
        {optAlf, "optAlf"},         {optNum, "optNum"},       {chkIncluiSaldo, "chkIncluiSaldo"},
        {cmdImprime, "cmdImprime"}, {cmdSair, "cmdSair"}};
    for (const auto &[objeto, nome] : nomes)
        objeto->setObjectName(QString::fromLatin1(nome));

    for (QLineEdit *e : {txtMesini, txtMesfin}) {
        // The month fields take two characters at most and only digits (set below). A month can
        // therefore be typed as 1 to 12, but also as 0 or 99, which Imprime rejects.
        e->setMaxLength(2);
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 12);
    }
    // The year range comes from the installation's minimum and maximum dates.
    tdbAno->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);

    auto *tipo = new QGridLayout(frmTrec);
    tipo->addWidget(optM, 0, 0);
    tipo->addWidget(optP, 1, 0);
    tipo->addWidget(lblTit[0], 0, 1);
    tipo->addWidget(txtMesini, 0, 2);
    tipo->addWidget(lblTit[1], 1, 1);
    tipo->addWidget(txtMesfin, 1, 2);
    tipo->addWidget(lblTit[2], 2, 1);
    tipo->addWidget(tdbAno, 2, 2);
    tipo->setColumnStretch(3, 1);
    auto *modelos = new QVBoxLayout(fraModelos);
    for (QRadioButton *o : {OptListA, OptListB, OptListC, optListD})
        modelos->addWidget(o);
    auto *ordem = new QHBoxLayout(fraOrdem);
    ordem->addWidget(optAlf);
    ordem->addWidget(optNum);
    ordem->addStretch();
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(chkIncluiSaldo);
    botoes->addStretch();
    botoes->addWidget(cmdImprime);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frmTrec);
    layout->addWidget(fraModelos);
    layout->addWidget(fraOrdem);
    layout->addLayout(botoes);

    // Tab moves through the two type options and the three editors before it reaches the model
    // list.
    setTabOrder(optM, optP);
    setTabOrder(optP, txtMesini);
    setTabOrder(txtMesini, txtMesfin);
    setTabOrder(txtMesfin, tdbAno);
    setTabOrder(tdbAno, OptListA);

    auto *kit = new ui::WindowKit(this);
    kit->setDigitsOnly(txtMesini);
    kit->setDigitsOnly(txtMesfin);
    for (int i = 0; i < 3; ++i)
        kit->setCaption(std::array<QWidget *, 3>{txtMesini, txtMesfin, tdbAno}[i], lblTit[i]);
    kit->setLeavesUnchecked(cmdSair);

    // The defaults are one month, the trial balance model and numeric order; the final month stays
    // disabled until "Período" is chosen.
    optM->setChecked(true);
    OptListA->setChecked(true);
    optNum->setChecked(true);
    txtMesfin->setEnabled(false);
    // The current year is only a fallback; the query below replaces it with the year of the last
    // balance update when one is stored.
    tdbAno->setDate(QDate(QDate::currentDate().year(), 1, 1));

    // Choosing "Mensal" disables the final month. Any text left in it is ignored by Imprime.
    connect(optM, &QRadioButton::clicked, this, [this] {
        txtMesfin->setEnabled(false);
        txtMesini->setFocus();
    });
    connect(optP, &QRadioButton::clicked, this, [this] {
        txtMesfin->setEnabled(true);
        txtMesini->setFocus();
    });
    connect(cmdImprime, &QPushButton::clicked, this, &frmRBalancetes::Imprime);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });

    try {
        // If the connection cannot be built, m_conexao stays null and Imprime returns before
        // running any query.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        // The year of the last balance update is offered.
        const QDate base = db::dateFromStorage(m_conexao->scalar(
            QStringLiteral("SELECT mes_movSaldfin FROM Parametros WHERE codigo = 1")));
        if (base.isValid())
            tdbAno->setDate(QDate(base.year(), 1, 1));
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

frmRBalancetes::~frmRBalancetes() = default;

void frmRBalancetes::Imprime()
{
    // Both months are read as numbers. Under "Mensal" the final month is neither checked nor used;
    // fim below takes the initial month instead.
    const int inicial = int(Cadastro::valorNumerico(txtMesini->text()));
    const int final = int(Cadastro::valorNumerico(txtMesfin->text()));
    const bool periodo = optP->isChecked();
    // A month outside 1 to 12 clears the initial month and puts the cursor there, even when only
    // the final month was out of range.
    if (inicial < 1 || inicial > 12 || (periodo && (final < 1 || final > 12))) {
        ui::msgBox(QStringLiteral("Indique o mês base do relatório !"), ui::Buttons::Ok,
                   ui::Icon::Critical, std::nullopt, Titulo);
        txtMesini->clear();
        txtMesini->setFocus();
        return;
    }
    // Under "Período" the final month may equal the initial month but may not come before it: 5 to
    // 3 is refused, and 3 to 3 prints one month.
    if (periodo && final < inicial) {
        ui::msgBox(
            QStringLiteral("Mês final não pode ser superior ao mês inicial, corrija o período !"),
            ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, Titulo);
        return;
    }
    const int ano = tdbAno->date().year();
    // The year must be a valid date and must pass contab::anoPermitido; otherwise the shared year
    // message is shown and the cursor goes to the year.
    if (!tdbAno->date().isValid() || !contab::anoPermitido(ano)) {
        ui::msgBox(contab::mensagemAno(), ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   Titulo);
        tdbAno->setFocus();
        return;
    }
    if (!m_conexao)
        return;
    // fim is the last month of the range: the final month under "Período", or the initial month
    // under "Mensal".
    const int fim = periodo ? final : inicial;
    const QString anoTexto = QString::number(ano);
    const bool especial = optListD->isChecked();
    // Worked title: model A with "Período" and months 3 to 5 gives "Balancete de " + Nome_Mes(3) +
    // " Até " + Nome_Mes(5) + "/" + year. Models B to D start with "Prestação de Contas de ". The
    // special model never gets the " Até " part.
    const QString inicio = (OptListA->isChecked() ? QStringLiteral("Balancete de ")
                                                  : QStringLiteral("Prestação de Contas de "))
                           + Nome_Mes(inicial);
    const QString titulo =
        (!especial && periodo ? inicio + QStringLiteral(" Até ") + Nome_Mes(fim) : inicio) + u'/'
        + anoTexto;

    ui::setBusy(true);
    // The special model takes only the initial month, even under "Período". It clears the busy
    // state itself on a failure, and this setBusy(false) covers its other exits.
    if (especial) {
        Imprime_Especial(inicial, ano, titulo);
        ui::setBusy(false);
        return;
    }
    db::Rows linhas;
    try {
        // Fills RBalancete for months inicial to fim of the year, using the Balancete rounding
        // mode; the last argument says whether a period was asked.
        if (balancete::Preenche_RBalancete(*m_conexao, inicial, fim, ano,
                                           balancete::Arredondamento::Balancete, periodo)
            == 0) {
            ui::setBusy(false);
            ui::msgBox(QStringLiteral("Não há movimento para impressão do relatório, verifique o "
                                      "mês base e os lançamentos digitados !"),
                       ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, Titulo);
        }
        // Ordering by rowid returns the rows in the order the fill inserted them.
        linhas = m_conexao->query(QStringLiteral("SELECT * FROM RBalancete ORDER BY rowid"));
    } catch (const db::DbError &e) {
        // A fill that fails prints nothing.
        ui::setBusy(false);
        ui::msgCritical(QStringLiteral("O balancete não pôde ser montado, nada foi impresso: ")
                            + e.text(),
                        QStringLiteral("Erro"));
        return;
    }
    // An empty work table stops here, before any template is opened.
    if (linhas.isEmpty()) {
        ui::setBusy(false);
        ui::msgBox(QStringLiteral("Não Há Dados Para Montagem do Relatório, Verifique Atualização "
                                  "de Saldos e Movimento"),
                   ui::Buttons::Ok, ui::Icon::None, std::nullopt, Titulo);
        return;
    }
    // Model A prints Balancete.rpt with nine values per row, and models B and C print Pct.rpt and
    // PctPr.rpt with eleven; model D never reaches this point.
    const QString modelo = OptListA->isChecked()   ? QStringLiteral("Balancete.rpt")
                           : OptListB->isChecked() ? QStringLiteral("Pct.rpt")
                                                   : QStringLiteral("PctPr.rpt");
    report::Report r = Abre_Relatorio(modelo);
    preencheTabela(r, linhas, !OptListA->isChecked());
    // Caixa passes the "Incluir Saldos do Caixa e Bancos" choice to the template as "S" or "N".
    r.setFormula(QStringLiteral("Caixa"),
                 chkIncluiSaldo->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    Formulas_Padrao(r);
    r.setFormula(QStringLiteral("Titu"), titulo);
    ui::setBusy(false);
    r.preview(Legenda);
}

void frmRBalancetes::Imprime_Especial(int mes, int ano, const QString &titulo)
{
    db::Rows linhas;
    Money resultado;
    try {
        // Fills RPcontas for one month of the year, with or without the cash and bank balances as
        // the check box says. Resultado_RPcontas is called only after this fill, on the same
        // connection.
        balancete::Preenche_RPcontas(*m_conexao, mes, ano, chkIncluiSaldo->isChecked());
        resultado = balancete::Resultado_RPcontas(*m_conexao);
        linhas = m_conexao->query(QStringLiteral("SELECT * FROM RPcontas ORDER BY rowid"));
    } catch (const db::DbError &e) {
        // On a failure the busy state is cleared and the operator is told that nothing was
        // printed; no preview opens.
        ui::setBusy(false);
        ui::msgCritical(QStringLiteral("A prestação de contas não pôde ser montada, nada foi "
                                       "impresso: ")
                            + e.text(),
                        QStringLiteral("Erro"));
        return;
    }
    // An empty RPcontas returns without any message; the caller then clears the busy state.
    if (linhas.isEmpty())
        return;
    report::Report r = Abre_Relatorio(QStringLiteral("PctEspecial.rpt"));
    preencheTabela(r, linhas, true);
    Formulas_Padrao(r);
    r.setFormula(QStringLiteral("Titu"), titulo);
    // Rpresult gets the result as currency text with thousands grouping and two decimals, using
    // the pattern #,##0.00.
    r.setFormula(QStringLiteral("Rpresult"),
                 report::formatValue(QVariant::fromValue(resultado), FieldKind::Currency,
                                     QStringLiteral("#,##0.00")));
    ui::setBusy(false);
    r.preview(Legenda);
}

// Esc closes the window as a click on "&Sair" would.
void frmRBalancetes::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && cmdSair
        && cmdSair->isEnabled()) {
        cmdSair->click();
        return;
    }
    // All other keys go to QWidget's own handling.
    QWidget::keyPressEvent(event);
}
