/*
 * Ledger print window. The operator picks Mensal (one month) or Período (a range of months) of one
 * base year, plus an account range, and Imprime turns these into a contab::PedidoRazao.
 * confereRazao checks the request, montaRazao fills MovRazao, and the MovRazao rows joined with
 * account names are previewed through the report Modelo_Impressora picks. carrega opens the
 * window's connection and prefills the year and the start month from Parametros.mes_movSaldfin;
 * closeEvent drops the connection. The end-month field is enabled only while Período is chosen.
 */
#include "accounting/frmRRazao.h"

#include "accounting/Contabilidade.h"
#include "accounting/Razao.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmRRazao::frmRRazao(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRRazao"));
    setWindowTitle(QStringLiteral("Razão Analítico"));

    auto *frmTraz = new QGroupBox(QStringLiteral(" Tipo de Razão "), this);
    optM = new QRadioButton(QStringLiteral("Mensal"), frmTraz);
    optM->setObjectName(QStringLiteral("optM"));
    // Mensal is the default, which matches txtMesfin starting disabled below.
    optM->setChecked(true);
    optP = new QRadioButton(QStringLiteral("Período"), frmTraz);
    optP->setObjectName(QStringLiteral("optP"));
    auto *tipo = new QHBoxLayout(frmTraz);
    tipo->addWidget(optM);
    tipo->addWidget(optP);

    auto *Frame1 = new QGroupBox(QStringLiteral(" Seleção "), this);
    // Builds a two-character month field, centred and narrow; used for both the start and end
    // months.
    const auto mes = [Frame1](const char *nome) {
        auto *e = new QLineEdit(Frame1);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(2);
        e->setAlignment(Qt::AlignCenter);
        e->setFixedWidth(40);
        return e;
    };
    txtMesini = mes("txtMesini");
    txtMesfin = mes("txtMesfin");
    txtMesfin->setEnabled(false);
    // Year-only date field; Imprime takes only the year of its date.
    tdbAno = new ui::DateEdit(ui::DateEdit::Format::Ano, Frame1);
    tdbAno->setObjectName(QStringLiteral("tdbAno"));
    tdbAno->setLimits(QDate(contab::anoMinimo(), 1, 1), QDate(contab::anoMaximo(), 12, 31));
    tdbAno->setFixedWidth(60);
    // Account codes use the ##.### mask, and Imprime passes maskedText() of both ends to the
    // request.
    mskCIni = new ui::MaskedEdit(QStringLiteral("##.###"), Frame1);
    mskCIni->setObjectName(QStringLiteral("mskCIni"));
    mskCIni->setFixedWidth(70);
    mskCFim = new ui::MaskedEdit(QStringLiteral("##.###"), Frame1);
    mskCFim->setObjectName(QStringLiteral("mskCFim"));
    mskCFim->setFixedWidth(70);
    auto *selecao = new QGridLayout(Frame1);
    const auto rotulo = [Frame1](const char *texto, QWidget *campo) {
        auto *l = new QLabel(QString::fromUtf8(texto), Frame1);
        l->setBuddy(campo);
        return l;
    };
    selecao->addWidget(rotulo("Mês Inicial:", txtMesini), 0, 0);
    selecao->addWidget(txtMesini, 0, 1);
    selecao->addWidget(rotulo("Mês Final:", txtMesfin), 0, 2);
    selecao->addWidget(txtMesfin, 0, 3);
    selecao->addWidget(rotulo("Ano Base:", tdbAno), 0, 4);
    selecao->addWidget(tdbAno, 0, 5);
    selecao->addWidget(rotulo("Conta Inicial:", mskCIni), 1, 0);
    selecao->addWidget(mskCIni, 1, 1, 1, 2);
    selecao->addWidget(rotulo("Conta Final:", mskCFim), 1, 3, 1, 2);
    selecao->addWidget(mskCFim, 1, 5);

    auto *fraContas = new QGroupBox(QStringLiteral(" Opções"), this);
    chkContinuo = new QCheckBox(QStringLiteral("Razão Contínuo"), fraContas);
    chkContinuo->setObjectName(QStringLiteral("chkContinuo"));
    chkHistlongo = new QCheckBox(QStringLiteral("Histórico Completo"), fraContas);
    chkHistlongo->setObjectName(QStringLiteral("chkHistlongo"));
    auto *opcoes = new QVBoxLayout(fraContas);
    opcoes->addWidget(chkContinuo);
    opcoes->addWidget(chkHistlongo);

    auto *fraModelos = new QGroupBox(QStringLiteral(" Modelos "), this);
    OptListA =
        new QRadioButton(QStringLiteral("Livro Razão Contínuo - Modelo Contábil "), fraModelos);
    OptListA->setObjectName(QStringLiteral("OptListA"));
    OptListA->setChecked(true);
    (new QVBoxLayout(fraModelos))->addWidget(OptListA);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair da Emissão"));

    auto *topo = new QHBoxLayout;
    topo->addWidget(frmTraz);
    topo->addWidget(fraContas);
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(Frame1);
    layout->addWidget(fraModelos);
    layout->addLayout(botoes);

    auto *kit = new ui::WindowKit(this);
    // Month fields accept digits only, so toInt in Imprime sees digits or an empty field.
    kit->setDigitsOnly(txtMesini);
    kit->setDigitsOnly(txtMesfin);
    // Mensal disables the end month. Its text stays, but Imprime ignores it while Mensal is
    // checked.
    connect(optM, &QRadioButton::clicked, this, [this] {
        txtMesfin->setEnabled(false);
        txtMesini->setFocus();
    });
    connect(optP, &QRadioButton::clicked, this, [this] {
        txtMesfin->setEnabled(true);
        txtMesini->setFocus();
    });
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRRazao::Imprime);
    // Closes the nearest QMdiSubWindow ancestor, or the widget itself when there is none.
    connect(cmdSair, &QPushButton::clicked, this, [this] {
        for (QWidget *p = parentWidget(); p; p = p->parentWidget())
            if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
                sub->close();
                return;
            }
        close();
    });
}

frmRRazao::~frmRRazao() = default;

bool frmRRazao::carrega()
{
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
        // The stored base month prefills the year and the start month. For example, March 2024
        // gives year 2024 and "03". An invalid or unset value leaves both fields as they are.
        const QDate mes = db::dateFromStorage(m_conexao->scalar(
            QStringLiteral("SELECT mes_movSaldfin FROM Parametros WHERE codigo = 1")));
        if (mes.isValid()) {
            tdbAno->setDate(QDate(mes.year(), 1, 1));
            txtMesini->setText(QString::number(mes.month()).rightJustified(2, u'0'));
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    txtMesini->setFocus();
    return true;
}

QWidget *frmRRazao::abre()
{
    auto *janela = new frmRRazao;
    if (!janela->carrega()) {
        delete janela;
        return nullptr;
    }
    return janela;
}

bool frmRRazao::Imprime()
{
    if (!m_conexao)
        return false;
    contab::PedidoRazao pedido;
    // An empty or non-numeric start month gives 0.
    pedido.mesInicial = txtMesini->text().toInt();
    // "Mensal" is one month, whatever the end-month field still holds.
    pedido.mesFinal = optP->isChecked() ? txtMesfin->text().toInt() : 0;
    // 0 stands for no year chosen.
    pedido.ano = tdbAno->date().isValid() ? tdbAno->date().year() : 0;
    pedido.contaInicial = mskCIni->maskedText();
    pedido.contaFinal = mskCFim->maskedText();
    // No start month: returns without a message.
    if (pedido.mesInicial == 0)
        return false;

    // An empty text means the request passed; otherwise it is the reason shown to the operator.
    const QString motivo = contab::confereRazao(*m_conexao, pedido);
    if (!motivo.isEmpty()) {
        ui::msgBox(motivo, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   QStringLiteral("Atenção..."));
        // Focus goes to the field most likely at fault. That is the year when it is 0 or when the
        // reason contains "ano". Otherwise it is the end month when that is above 12 or below the
        // start (e.g. Período 5 to 3). Otherwise it is the start month.
        QWidget *campo =
            pedido.ano == 0 || motivo.contains(QStringLiteral("ano"))
                ? static_cast<QWidget *>(tdbAno)
                : (pedido.mesFinal > 12
                           || (pedido.mesFinal != 0 && pedido.mesFinal < pedido.mesInicial)
                       ? txtMesfin
                       : txtMesini);
        campo->setFocus();
        return false;
    }

    ui::setBusy(true);
    db::Rows linhas;
    try {
        bool semMovimento = false;
        // Fills MovRazao for the request. semMovimento reports a range with no movement, which
        // gets its own message and no report.
        contab::montaRazao(*m_conexao, pedido, &semMovimento);
        if (semMovimento) {
            ui::setBusy(false);
            ui::msgBox(contab::SemMovimentoRazao, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                       QStringLiteral("Atenção..."));
            return false;
        }
        // INNER JOIN keeps only the MovRazao rows whose cta exists in Plano, which supplies the
        // account name.
        linhas = m_conexao->query(
            QStringLiteral("SELECT MovRazao.*, Plano.nome FROM MovRazao INNER JOIN Plano ON "
                           "MovRazao.cta = Plano.codigo ORDER BY MovRazao.codigo"));
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    // No joined rows: the busy cursor is cleared and no message is shown.
    if (linhas.isEmpty()) {
        ui::setBusy(false);
        return false;
    }

    report::Report r = Abre_Relatorio(
        Modelo_Impressora(QStringLiteral("RRazao01_M.rpt"), QStringLiteral("RRazao01_L.rpt")));
    using report::FieldKind;
    r.table().setFields({{QStringLiteral("conta"), FieldKind::Text},
                         {QStringLiteral("nome"), FieldKind::Text},
                         {QStringLiteral("datalan"), FieldKind::Text},
                         {QStringLiteral("nrlan"), FieldKind::Integer},
                         {QStringLiteral("nrdoc"), FieldKind::Text},
                         {QStringLiteral("histlan"), FieldKind::Text},
                         {QStringLiteral("cpartida"), FieldKind::Text},
                         {QStringLiteral("vlrlan"), FieldKind::Currency},
                         {QStringLiteral("tipolan"), FieldKind::Text},
                         {QStringLiteral("saldo"), FieldKind::Currency},
                         {QStringLiteral("tiposal"), FieldKind::Text}});
    for (const db::Row &l : linhas) {
        const QDate data = l.date(QStringLiteral("datalan"));
        // Values follow the field list order. conta takes MovRazao.cta, dates become dd/MM/yyyy
        // text or an empty string, and vlrlan and saldo go in as money.
        r.table().addRow(
            QVariantList{l.text(QStringLiteral("cta")), l.text(QStringLiteral("nome")),
                         data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                         l.integer(QStringLiteral("nrlan")), l.text(QStringLiteral("nrdoc")),
                         l.text(QStringLiteral("histlan")), l.text(QStringLiteral("cpartida")),
                         QVariant::fromValue(l.money(QStringLiteral("vlrlan"))),
                         l.text(QStringLiteral("tipolan")),
                         QVariant::fromValue(l.money(QStringLiteral("saldo"))),
                         l.text(QStringLiteral("tiposal"))});
    }
    // Each option reaches the report as an S or N formula.
    r.setFormula(QStringLiteral("Continuo"),
                 chkContinuo->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    r.setFormula(QStringLiteral("Histlongo"),
                 chkHistlongo->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
    Formulas_Padrao(r);
    r.preview(QStringLiteral("Razão"));
    ui::setBusy(false);
    return true;
}

void frmRRazao::closeEvent(QCloseEvent *event)
{
    // Releasing the connection here makes any later Imprime return false at once.
    m_conexao.reset();
    event->accept();
}
