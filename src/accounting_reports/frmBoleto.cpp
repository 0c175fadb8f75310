/*
 * A window that prints a month's statement beside each receipt or bank slip of a selection. The
 * constructor lays out the widgets and calls carrega, which opens the window's own connection and
 * fills the fields from the stored RBalRec and Parametros rows. Gerar_Relatorio fills the balance
 * work data for the chosen month, composes the statement, writes the parameters back to RBalRec
 * and keeps the lines in the static s_linhas. Selecionar_Recibos runs the receipt filter and shows
 * the count in lblNrRecSel, which Imprimir then uses as its gate. Imprimir reads the receipts by
 * the typed number or through m_filtro, shows any warnings, reads the receipts again after them
 * and previews the report. It prints whatever s_linhas holds, which may come from an earlier
 * window in the same run.
 */
#include "accounting_reports/frmBoleto.h"

#include "accounting/Contabilidade.h"
#include "accounting_reports/Balancete.h"
#include "accounting_reports/BoletoDemonstrativo.h"
#include "bank/BankParameters.h"
#include "bank/BankRuns.h"
#include "bank/Boletos.h"
#include "billing/frmFiltro.h"
#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace {
// Caption shared by this window's warning boxes.
const QString Titulo = QStringLiteral("Atenção...");
const QString SemRecibos = QStringLiteral("Não há recibos selecionados !");
const QString SemMes =
    QStringLiteral("Você não determinou o mês/ano base e/ou o modelo do relatório");
} // namespace

// One copy for every frmBoleto. It outlives each window, so a statement composed in one window can
// be printed from a later one.
demonstrativo::Linhas frmBoleto::s_linhas;

frmBoleto::frmBoleto()
{
    setObjectName(QStringLiteral("frmBoleto"));
    setWindowTitle(QStringLiteral("Relatório para Boleto Bancário"));

    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    fixa.setFixedPitch(true);
    // The pixel width of 71 'M's in the fixed-pitch font. This is one character wider than the 70
    // that each extra-line field accepts, so a full line shows without scrolling.
    const int largura70 = QFontMetrics(fixa).horizontalAdvance(QString(71, u'M'));

    auto *fraParametros =
        new QGroupBox(QStringLiteral(" Parâmetros Básicos Para Criação do Relatório  "), this);
    auto *lblMes = new QLabel(QStringLiteral("Mês/Ano Base Para Montagem do Relatório:"));
    tdbMesano = new ui::DateEdit(ui::DateEdit::Format::MesAno);
    tdbMesano->setObjectName(QStringLiteral("tdbMesano"));
    // Sized to hold "00/00000" in the field's own font, plus a fixed 48 pixels.
    tdbMesano->setFixedWidth(tdbMesano->fontMetrics().horizontalAdvance(QStringLiteral("00/00000"))
                             + 48);
    // Only years from contab::anoMinimo() to contab::anoMaximo() can be entered. Gerar_Relatorio
    // still checks the year with contab::anoPermitido.
    tdbMesano->setLimits(QDate(contab::anoMinimo(), 1, 1), QDate(contab::anoMaximo(), 12, 31));
    lblMes->setBuddy(tdbMesano);
    auto *lblModelo = new QLabel(QStringLiteral("Modelo de Relatório:"));
    cmbModelo = new QComboBox;
    cmbModelo->setObjectName(QStringLiteral("cmbModelo"));
    cmbModelo->addItems(demonstrativo::Modelos());
    cmbModelo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblModelo->setBuddy(cmbModelo);
    auto *lblTitulo = new QLabel(QStringLiteral("Título do Relatório:"));
    txtTitulo = new QLineEdit;
    txtTitulo->setObjectName(QStringLiteral("txtTitulo"));
    txtTitulo->setMaxLength(70);
    lblTitulo->setBuddy(txtTitulo);
    auto *lblLinhas = new QLabel(QStringLiteral("Linhas Adicionais:"));
    // The four extra lines are named txtLinAdic1 to txtLinAdic4, so the names are one higher than
    // the array index. Each line is capped at 70 characters and shown in the fixed-pitch font.
    for (std::size_t i = 0; i < txtLinAdic.size(); ++i) {
        auto *e = new QLineEdit;
        e->setObjectName(QStringLiteral("txtLinAdic%1").arg(i + 1));
        e->setMaxLength(70);
        e->setFont(fixa);
        e->setMinimumWidth(largura70);
        txtLinAdic[i] = e;
    }
    // The label's mnemonic takes the focus to the first of the four lines.
    lblLinhas->setBuddy(txtLinAdic[0]);
    cmdCriaRel = new QPushButton(QStringLiteral("&Gerar Relatório"));
    cmdCriaRel->setObjectName(QStringLiteral("cmdCriaRel"));
    auto *gp = new QGridLayout(fraParametros);
    gp->addWidget(lblMes, 0, 0);
    gp->addWidget(tdbMesano, 0, 1, Qt::AlignLeft);
    gp->addWidget(lblModelo, 1, 0);
    gp->addWidget(cmbModelo, 1, 1, Qt::AlignLeft);
    gp->addWidget(lblTitulo, 2, 0);
    gp->addWidget(txtTitulo, 2, 1);
    gp->addWidget(lblLinhas, 3, 0, Qt::AlignTop);
    // The extra lines fill rows 3 to 6 of column 1, under the single label placed in row 3; the
    // button goes in row 7.
    for (int i = 0; i < 4; ++i)
        gp->addWidget(txtLinAdic[std::size_t(i)], 3 + i, 1);
    gp->addWidget(cmdCriaRel, 7, 1, Qt::AlignRight);

    auto *fraSelecao = new QGroupBox(QStringLiteral(" Seleção de Recibos"), this);
    auto *lblNr = new QLabel(QStringLiteral("Recibo Selecionado:"));
    txtNrRecibo = new QLineEdit;
    txtNrRecibo->setObjectName(QStringLiteral("txtNrRecibo"));
    // A receipt number is at most 6 characters long, the width Imprimir passes to Zeros_Esquerda.
    txtNrRecibo->setMaxLength(6);
    txtNrRecibo->setFixedWidth(txtNrRecibo->fontMetrics().horizontalAdvance(QString(8, u'0')));
    lblNr->setBuddy(txtNrRecibo);
    cmdFiltro = new QPushButton(QStringLiteral("&Selecionar Recibos"));
    cmdFiltro->setObjectName(QStringLiteral("cmdFiltro"));
    cmdFiltro->setToolTip(QStringLiteral("Filtro para Pesquisa"));
    auto *lblQtd = new QLabel(QStringLiteral("Quantidade Selecionada:"));
    lblNrRecSel = new QLabel;
    lblNrRecSel->setObjectName(QStringLiteral("lblNrRecSel"));
    lblNrRecSel->setFrameShape(QFrame::StyledPanel);
    lblNrRecSel->setMinimumWidth(lblNrRecSel->fontMetrics().horizontalAdvance(QString(8, u'0')));
    auto *gs = new QHBoxLayout(fraSelecao);
    gs->addWidget(lblNr);
    gs->addWidget(txtNrRecibo);
    gs->addWidget(cmdFiltro);
    gs->addStretch();
    gs->addWidget(lblQtd);
    gs->addWidget(lblNrRecSel);

    auto *fraRodape = new QGroupBox(QStringLiteral(" Rodapé do Relatório "), this);
    optRecibo = new QRadioButton(QStringLiteral("Recibo"));
    optRecibo->setObjectName(QStringLiteral("optRecibo"));
    optBoleto = new QRadioButton(QStringLiteral("Boleto"));
    optBoleto->setObjectName(QStringLiteral("optBoleto"));
    // The receipt footer is chosen by default. Only the slip footer makes Imprimir read the bank
    // parameters and run the bank checks.
    optRecibo->setChecked(true);
    auto *gr = new QHBoxLayout(fraRodape);
    gr->addWidget(optRecibo);
    gr->addWidget(optBoleto);
    gr->addStretch();

    auto *fraMsg = new QGroupBox(QStringLiteral(" Mensagem: "), this);
    txtMsg = new QLineEdit;
    txtMsg->setObjectName(QStringLiteral("txtMsg"));
    // The message is capped at 65 characters. Imprimir passes it to the report as it stands.
    txtMsg->setMaxLength(65);
    auto *gm = new QHBoxLayout(fraMsg);
    gm->addWidget(txtMsg);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Saída"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(cmdImprimir);
    botoes->addWidget(cmdSair);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraParametros);
    layout->addWidget(fraSelecao);
    layout->addWidget(fraRodape);
    layout->addWidget(fraMsg);
    layout->addLayout(botoes);
    layout->addStretch();

    auto *kit = new ui::WindowKit(this);
    kit->setSwallowQuote(false);
    // The receipt-number field accepts digits only.
    kit->setDigitsOnly(txtNrRecibo);
    kit->setCaption(tdbMesano, lblMes);
    kit->setCaption(cmbModelo, lblModelo);
    kit->setCaption(txtTitulo, lblTitulo);
    kit->setCaption(txtNrRecibo, lblNr);
    kit->setLeavesUnchecked(cmdSair);

    connect(cmdCriaRel, &QPushButton::clicked, this, &frmBoleto::Gerar_Relatorio);
    connect(cmdFiltro, &QPushButton::clicked, this, &frmBoleto::Selecionar_Recibos);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmBoleto::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });

    // Runs last because it writes into widgets that must already exist.
    carrega();
}

frmBoleto::~frmBoleto() = default;

void frmBoleto::carrega()
{
    try {
        // The window works on its own connection built from gConexao. It stays null only when
        // building it throws, and each action then returns at once. A failure in the queries after
        // it leaves the connection set.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        const std::optional<db::Row> r = m_conexao->first(
            QStringLiteral("SELECT mesbase, modelo, titulo, LinAdic1, LinAdic2, LinAdic3, "
                           "LinAdic4 FROM RBalRec"));
        // With no RBalRec row, the window shows January 2003 and the first model, and leaves the
        // title and extra lines empty.
        if (!r) {
            tdbMesano->setDate(QDate(2003, 1, 1));
            cmbModelo->setCurrentIndex(0);
        } else {
            tdbMesano->setDate(r->date(QStringLiteral("mesbase")));
            const int modelo = r->text(QStringLiteral("modelo")).trimmed().toInt();
            // The stored model is a 1-based number, while the combo index is 0-based. For example,
            // "3" selects index 2. A value of 0, text that is not a number (toInt gives 0), or a
            // number above the count selects index 1.
            cmbModelo->setCurrentIndex(modelo > 0 && modelo <= cmbModelo->count() ? modelo - 1 : 1);
            txtTitulo->setText(r->text(QStringLiteral("titulo")));
            for (int i = 0; i < 4; ++i)
                txtLinAdic[std::size_t(i)]->setText(
                    r->text(QStringLiteral("LinAdic%1").arg(i + 1)));
        }
        // The footer message comes from Parametros. Without a row it stays empty.
        if (const auto p = m_conexao->first(QStringLiteral("SELECT fmsg FROM Parametros")))
            txtMsg->setText(p->text(QStringLiteral("fmsg")));
    } catch (const db::DbError &e) {
        // The error is shown, but the window still opens with whatever was filled before the
        // failure.
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}

bool frmBoleto::Gerar_Relatorio()
{
    if (!m_conexao)
        return false;
    const QDate mes = tdbMesano->date();
    // An index of -1 means no model is selected. The index is 0-based and goes to Compoe as it is.
    const int modelo = cmbModelo->currentIndex();
    // Without a month the work table would keep another month's figures.
    // Refused, the focus goes to the field to mend.
    if (!mes.isValid() || modelo < 0) {
        ui::msgBox(SemMes, ui::Buttons::Ok, ui::Icon::None, std::nullopt, Titulo);
        (mes.isValid() ? static_cast<QWidget *>(cmbModelo) : tdbMesano)->setFocus();
        return false;
    }
    if (!contab::anoPermitido(mes.year())) {
        ui::msgBox(contab::mensagemAno(), ui::Buttons::Ok, ui::Icon::None, std::nullopt, Titulo);
        tdbMesano->setFocus();
        return false;
    }
    demonstrativo::Adicionais adicionais;
    // The loop runs over the size of adicionais and reads txtLinAdic at the same index.
    for (std::size_t i = 0; i < adicionais.size(); ++i)
        adicionais[i] = txtLinAdic[i]->text();
    demonstrativo::Resultado r;
    try {
        // The same month is passed as both start and end, with slip rounding. This runs before
        // Compoe so that the work table holds this month's figures.
        balancete::Preenche_RBalancete(*m_conexao, mes.month(), mes.month(), mes.year(),
                                       balancete::Arredondamento::Boleto);
        r = demonstrativo::Compoe(*m_conexao, modelo, mes.month(), QString::number(mes.year()),
                                  adicionais, demonstrativo::Saida::Impresso);
        // The parameters are saved only after composing succeeded. The model's text, the line
        // count, the title and the extra lines are saved beside the month.
        demonstrativo::Grava_RBalRec(*m_conexao, mes, cmbModelo->currentText(), r.nlinhas,
                                     txtTitulo->text(), adicionais);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    // s_linhas changes only on success; a database error leaves the earlier statement in place.
    s_linhas = r.linhas;
    // A cut-off statement is still kept and reported as success, with only a warning.
    if (r.cortado)
        ui::msgBox(demonstrativo::msg::Cortado, ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, demonstrativo::msg::Titulo);
    return true;
}

void frmBoleto::Selecionar_Recibos()
{
    if (!m_conexao)
        return;
    {
        // The dialog lives in its own scope, so it is destroyed before the stored filter is read.
        // Its result is not looked at: the filter is read back from the database either way.
        frmFiltro filtro(this);
        ui::execModal(&filtro);
    }
    ui::setBusy(true);
    try {
        // With no stored filter, the window falls back to the open receipts.
        m_filtro = billing::storedReceiptFilter(*m_conexao)
                       .value_or(billing::ReceiptFilter::openReceipts());
        const billing::ReceiptSelection conta = m_filtro->countStatement();
        // The count shown here is what Imprimir tests before it prints from the filter.
        lblNrRecSel->setText(m_conexao->scalar(conta.where, conta.params).toString());
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
}

bool frmBoleto::Imprimir()
{
    if (!m_conexao)
        return false;
    // Clears the busy state, warns that no receipt is selected and yields false for the caller to
    // return.
    const auto semRecibos = [] {
        ui::setBusy(false);
        ui::msgBox(SemRecibos, ui::Buttons::Ok, ui::Icon::None, std::nullopt, Titulo);
        return false;
    };
    // A blank field means the filter selection is used. Otherwise the number is passed to
    // Zeros_Esquerda with width 6 before it is looked up.
    const QString numero = txtNrRecibo->text().trimmed().isEmpty()
                               ? QString()
                               : Zeros_Esquerda(txtNrRecibo->text(), 6);
    db::Rows recibos;
    try {
        if (!numero.isEmpty()) {
            // The count takes the receipt in any state; only an open one prints.
            lblNrRecSel->setText(
                m_conexao
                    ->scalar(QStringLiteral("SELECT count(*) FROM Recibos WHERE codigo = ?"),
                             {numero})
                    .toString());
        }
        // The label is the gate for both routes. For example, before any selection the label is
        // empty, toLongLong gives 0, and the print is refused.
        if (lblNrRecSel->text().toLongLong() <= 0)
            return semRecibos();
        ui::setBusy(true);
        // The state each way of choosing asks for: a typed number, an open receipt.
        billing::ReceiptState estado = billing::ReceiptState::Abertos;
        // A typed number takes precedence over the filter. With neither, recibos stays empty and
        // the print is refused at the check below.
        if (!numero.isEmpty()) {
            recibos = m_conexao->query(QStringLiteral("SELECT * FROM Recibos WHERE situacao = 'A' "
                                                      "AND codigo = ? ORDER BY codigo"),
                                       {numero});
        } else if (m_filtro) {
            const billing::ReceiptSelection lista = m_filtro->listStatement();
            recibos = m_conexao->query(lista.where, lista.params);
            // Rows from the filter are read again later under the filter's own state, not under
            // Abertos.
            estado = m_filtro->state;
        }
        if (recibos.isEmpty())
            return semRecibos();
        const boleto::Rodape rodape =
            optRecibo->isChecked() ? boleto::Rodape::Recibo : boleto::Rodape::Boleto;
        QString banco;
        // banco is read only for the slip footer and stays empty for receipts.
        if (rodape == boleto::Rodape::Boleto) {
            // A receipt coded for another bank is refused as the bank window refuses it.
            banco = bank::readBankParameters(*m_conexao).banco;
            // Only a typed single receipt is refused outright here. A list from the filter is
            // handled by deixaOutroBanco in the loop below.
            if (!numero.isEmpty() && bank::codedForAnotherBank(recibos[0], banco)) {
                ui::setBusy(false);
                ui::msgCritical(bank::anotherBankMessage(recibos[0], banco), Titulo);
                return false;
            }
        }
        // While any box below is up, another station may settle, alter or
        // delete receipts: after the boxes, what prints is read again by
        // number, and what that reading leaves out or finds changed is told
        // in turn, until a reading is followed by no box.
        QList<bank::LeftOut> idos;
        QSet<QString> semCodigosDitos;
        // Each pass gathers the boxes the current rows call for. With none it leaves the loop and
        // prints; otherwise it shows them all, reads the rows again through readAgain, and the
        // rows that reading drops go into idos for the next pass.
        for (;;) {
            QList<std::pair<QString, ui::Icon>> caixas;
            if (!idos.isEmpty())
                caixas.append({bank::leftOutOfPrintMessage(idos), ui::Icon::Exclamation});
            if (rodape == boleto::Rodape::Boleto) {
                // A positive count from deixaOutroBanco adds an information box naming banco.
                if (const int outros = boleto::deixaOutroBanco(banco, recibos); outros > 0)
                    caixas.append(
                        {boleto::mensagemOutroBanco(outros, banco), ui::Icon::Information});
                // Nor a slip whose codes charge another amount or due date than it states.
                if (const bank::OutdatedCodes fora = bank::leaveOutOutdatedCodes(recibos);
                    !fora.isEmpty())
                    caixas.append(
                        {bank::outdatedCodesMessage(fora, banco, bank::RemedyAt::Elsewhere),
                         ui::Icon::Exclamation});
                // Slips without codes print: counted before the print, and
                // again only when a reading finds others.
                QStringList sem;
                for (const db::Row &r : recibos)
                    if (!bank::hasSlipCodes(r))
                        sem << r.text(QStringLiteral("codigo"));
                // A box appears only when a slip without codes has not been told before. For
                // example, 001 and 002 on the first pass give a box for 2. A reading that then
                // finds only 001 gives none; one that finds 001 and 003 gives a box for 2, the
                // size of the current list.
                if (std::any_of(sem.begin(), sem.end(),
                                [&](const QString &n) { return !semCodigosDitos.contains(n); })) {
                    // Remembered across passes, so the same slips are not reported again.
                    semCodigosDitos.unite(QSet<QString>(sem.begin(), sem.end()));
                    caixas.append(
                        {boleto::mensagemSemCodigos(int(sem.size())), ui::Icon::Exclamation});
                }
            }
            if (caixas.isEmpty())
                break;
            ui::setBusy(false);
            for (const auto &[texto, icone] : caixas)
                ui::msgBox(texto, ui::Buttons::Ok, icone, std::nullopt, Titulo);
            // A reading that left nothing to print ends here, after its boxes have been shown.
            if (recibos.isEmpty())
                return false;
            ui::setBusy(true);
            bank::ReadAgain agora = bank::readAgain(*m_conexao, recibos, estado, false);
            recibos = std::move(agora.rows);
            idos = std::move(agora.leftOut);
        }
        // The report takes the statement lines in s_linhas, the final rows, the title, the message
        // and today's date.
        const report::Report r =
            boleto::relatorioDemonstrativo(*m_conexao, rodape, s_linhas, recibos, txtTitulo->text(),
                                           txtMsg->text(), QDate::currentDate());
        ui::setBusy(false);
        // Titled by what it shows, also when no title was typed.
        const QString legenda =
            txtTitulo->text().trimmed().isEmpty() ? windowTitle() : txtTitulo->text();
        // True only when the preview reports Done; any other outcome counts as not printed.
        return r.preview(legenda) == report::Outcome::Done;
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
}

void frmBoleto::keyPressEvent(QKeyEvent *event)
{
    // Esc with no modifier goes through the exit button, so it closes the window the same way.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdSair->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
