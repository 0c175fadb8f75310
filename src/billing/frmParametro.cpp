/*
 * Edits the issue parameters row for receipt runs and starts a manual or an automatic run from it.
 * carrega reads the row through the window's own connection; mostraParametros puts it in the
 * fields and keeps it in m_lidos. parametrosDigitados builds a row back from the fields.
 * Grava_Parametros writes that row inside a transaction, but only while the stored row still
 * equals m_lidos; otherwise it shows the newer row. Gravar and Iniciar check in the same order:
 * the options, then the field checks, then the operator's right, then the save. Iniciar then
 * either hands over to the manual issue window or runs the automatic issue and rereads the row.
 */
#include "billing/frmParametro.h"

#include "billing/EmissaoAutomatica.h"
#include "billing/Navegacao.h"
#include "billing/ReceiptRules.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/mdiQuintavela.h"
#include "units/UnitRecords.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>
#include <optional>

using namespace billing;

namespace {

// Title of the warning boxes raised by the option check, the run refusal and a row changed
// elsewhere.
const QString TituloAtencao = QStringLiteral("Atenção...");

// The index maps to the stored order code: 0 is "A", 1 is "N", and 2 is "S". mostraParametros
// reads the code back and sends any other code to 2.
const QStringList Ordens = {QStringLiteral("Alfabética"), QStringLiteral("Numérica"),
                            QStringLiteral("Seletiva")};
// Index 0 is stored as "T" and index 1 as "A"; the other entries are stored as their own text, so
// a stored "2" comes back as index 3.
const QStringList Selecoes = {QStringLiteral("Todos"), QStringLiteral("Ativos"),
                              QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

void pinta(QWidget *w, const QColor &cor)
{
    ui::paintCaption(w, cor);
}

// "###,###,##0.00" with its sign: nine whole digits and two decimals at most,
// the thousands dots typed or not.
ui::NumberEdit *valor(QWidget *parent, const QString &nome)
{
    auto *e = new ui::NumberEdit(2, parent);
    e->setObjectName(nome);
    e->setAllowNegative(true);
    e->setIntegerDigits(9);
    e->setMaximumWidth(130);
    return e;
}

ui::MaskedEdit *mascara(const QString &mask, QWidget *parent, const QString &nome)
{
    auto *e = new ui::MaskedEdit(mask, parent);
    e->setObjectName(nome);
    // The width fits the mask length plus two digit widths, plus a 16 pixel margin; a "###" mask
    // is sized for five zeros.
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(mask.size() + 2, u'0')) + 16);
    return e;
}

QLineEdit *texto(int tamanho, QWidget *parent, const QString &nome)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setMaxLength(tamanho);
    return e;
}

// A masked field left untouched is saved as empty text, not as its prompts.
QString digitado(const ui::MaskedEdit *e)
{
    return e->isEmpty() ? QString() : e->maskedText();
}

// The three-digit code of a fee item as stored ("" when none was set).
QString codigoTaxa(const QString &guardado)
{
    // Blank stored text gives an empty code, so the field stays at its prompts.
    if (guardado.trimmed().isEmpty())
        return {};
    return zeroPadded(units::leadingNumber(guardado), 3);
}

} // namespace

frmParametro::frmParametro(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmParametro"));
    setWindowTitle(QStringLiteral("Parâmetros para emissão de recibos"));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    montaCampos();
    carrega();
    // The focus starts on the issue number, whose leave check refuses a zero.
    mskNemissao->setFocus();
}

frmParametro::~frmParametro()
{
    // The focus still moves while the window's widgets go away.
    disconnect(qApp, &QApplication::focusChanged, this, &frmParametro::destacaOpcao);
}

// When carregado reports a failed load, the window is deleted at once and nullptr is returned; the
// error has already been shown by carrega.
frmParametro *frmParametro::abre()
{
    auto *w = new frmParametro;
    if (!w->carregado()) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmParametro::montaCampos()
{
    // Each label is kept in lblTit at its slot number, and WindowKit later ties captions to fields
    // through that number.
    const auto rotulo = [this](int tab, const QString &texto, QWidget *parent) {
        auto *l = new QLabel(texto, parent);
        l->setObjectName(QStringLiteral("lblTit%1").arg(tab));
        lblTit[tab] = l;
        return l;
    };

    // Issue, numbering and run choices.
    auto *cabecalho = new QGridLayout;
    mskNemissao = mascara(QStringLiteral("#"), this, QStringLiteral("mskNemissao"));
    tdbEmissao = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
    tdbEmissao->setObjectName(QStringLiteral("tdbEmissao"));
    tdbEmissao->setMaximumWidth(130);
    tdbVencto = new ui::DateEdit(ui::DateEdit::Format::MesAno, this);
    tdbVencto->setObjectName(QStringLiteral("tdbVencto"));
    tdbVencto->setMaximumWidth(90);
    mskNrRecibo = mascara(QStringLiteral("######"), this, QStringLiteral("mskNrRecibo"));
    cmbOrdem = new ui::PickCombo(this);
    cmbOrdem->setObjectName(QStringLiteral("cmbOrdem"));
    cmbTsel = new ui::PickCombo(this);
    cmbTsel->setObjectName(QStringLiteral("cmbTsel"));
    tdbPir = valor(this, QStringLiteral("tdbPir"));
    txtNvias = texto(1, this, QStringLiteral("txtNvias"));
    // The number of copies is only shown: mostraParametros and parametrosDigitados never touch
    // this field.
    txtNvias->setEnabled(false);
    txtNvias->setMaximumWidth(40);
    const QList<QPair<QString, QWidget *>> linhas = {
        {QStringLiteral("Número da Emissão"), mskNemissao},
        {QStringLiteral("Data da Emissão"), tdbEmissao},
        {QStringLiteral("Mês/Ano Vencimento"), tdbVencto},
        {QStringLiteral("Nr. Último Recibo"), mskNrRecibo},
        {QStringLiteral("Ordem de Emissão"), cmbOrdem},
        {QStringLiteral("Seleção de Apto."), cmbTsel},
        {QStringLiteral("% de Imposto Renda"), tdbPir},
        {QStringLiteral("Número de Vias"), txtNvias},
    };
    // The header fields take label slots 0 to 7, the same numbers as their places in the tab order
    // list built below.
    for (int tab = 0; tab < linhas.size(); ++tab) {
        cabecalho->addWidget(rotulo(tab, linhas[tab].first, this), tab, 0);
        cabecalho->addWidget(linhas[tab].second, tab, 1, Qt::AlignLeft);
    }

    auto *fraOpcoes = new QGroupBox(QStringLiteral("Opções On/Off"), this);
    auto *opcoes = new QVBoxLayout(fraOpcoes);
    const auto opcao = [&](const QString &texto, const QString &nome) {
        auto *c = new QCheckBox(texto, fraOpcoes);
        c->setObjectName(nome);
        opcoes->addWidget(c);
        return c;
    };
    chkRetif = opcao(QStringLiteral("Retificação"), QStringLiteral("chkRetif"));
    chkSpool = opcao(QStringLiteral("Spool"), QStringLiteral("chkSpool"));
    chkEAuto = opcao(QStringLiteral("Emissão Automática"), QStringLiteral("chkEAuto"));
    chkHonora = opcao(QStringLiteral("Taxa Cond."), QStringLiteral("chkHonora"));
    chkPreDigit = opcao(QStringLiteral("Pré Digitação"), QStringLiteral("chkPreDigit"));
    opcoes->addStretch();

    // The three fee items: code and complement.
    auto *fraTaxas = new QGroupBox(
        QStringLiteral(" Complemento de Códigos Especiais // Código // Complemento "), this);
    auto *taxas = new QGridLayout(fraTaxas);
    const auto taxa = [&](int tab, const QString &legenda, ui::MaskedEdit *&codigo,
                          QLineEdit *&comp, const QString &sufixo) {
        // Slots 13, 15 and 17 map to grid rows 0, 1 and 2: for example, (17 - 13) / 2 = 2.
        const int linha = (tab - 13) / 2;
        codigo = mascara(QStringLiteral("###"), fraTaxas, QStringLiteral("mskEv") + sufixo);
        comp = texto(14, fraTaxas, QStringLiteral("txtComp") + sufixo);
        taxas->addWidget(rotulo(tab, legenda, fraTaxas), linha, 0);
        taxas->addWidget(codigo, linha, 1);
        taxas->addWidget(comp, linha, 2);
    };
    taxa(13, QStringLiteral("Taxa Condominial"), mskEvTc, txtCompTc, QStringLiteral("Tc"));
    taxa(15, QStringLiteral("Taxa de Cabina"), mskEvCb, txtCompCb, QStringLiteral("Cb"));
    taxa(17, QStringLiteral("Fundo de  Reserva"), mskEvFr, txtCompFr, QStringLiteral("Fr"));

    auto *fraFixos = new QGroupBox(QStringLiteral("Evento Fixo / Valor"), this);
    auto *fixos = new QGridLayout(fraFixos);
    for (int i = 0; i < 4; ++i) {
        // Fixed event i uses slot 19 + 3i (19, 22, 25, 28), which is again its code field's place
        // in the tab order; the value and complement fields get no label.
        const int tab = 19 + 3 * i;
        mskEvnt[i] = mascara(QStringLiteral("###"), fraFixos, QStringLiteral("mskEvnt%1").arg(i));
        tdbVefx[i] = valor(fraFixos, QStringLiteral("tdbVefx%1").arg(i));
        // Wide enough for the largest amount the field takes.
        tdbVefx[i]->setMinimumWidth(
            tdbVefx[i]->fontMetrics().horizontalAdvance(QStringLiteral("-999.999.999,99")) + 12);
        txtComp[i] = texto(14, fraFixos, QStringLiteral("txtComp%1").arg(i));
        fixos->addWidget(rotulo(tab, QString::number(i + 1), fraFixos), i, 0);
        fixos->addWidget(mskEvnt[i], i, 1);
        fixos->addWidget(tdbVefx[i], i, 2);
        fixos->addWidget(txtComp[i], i, 3);
    }

    auto *fraTitulos = new QGroupBox(QStringLiteral("Títulos"), this);
    auto *titulos = new QGridLayout(fraTitulos);
    auto *fraReferencia = new QGroupBox(QStringLiteral("Valores de Referência"), this);
    auto *referencia = new QGridLayout(fraReferencia);
    for (int i = 0; i < 3; ++i) {
        txtTit[i] = texto(17, fraTitulos, QStringLiteral("txtTit%1").arg(i));
        // The copy titles use slots 31 to 33, and the reference values use slots 34 to 36.
        titulos->addWidget(rotulo(31 + i, QStringLiteral("%1a. Via").arg(i + 1), fraTitulos), i, 0);
        titulos->addWidget(txtTit[i], i, 1);
        tdbRefer[i] = valor(fraReferencia, QStringLiteral("tdbRefer%1").arg(i));
        referencia->addWidget(rotulo(34 + i, QString::number(i + 1), fraReferencia), i, 0);
        referencia->addWidget(tdbRefer[i], i, 1);
    }

    auto *fraMensagem = new QGroupBox(QStringLiteral("Mensagem: "), this);
    auto *mensagem = new QHBoxLayout(fraMensagem);
    txtMsg = texto(65, fraMensagem, QStringLiteral("txtMsg"));
    // The minimum width is half the width of 65 wide letters.
    txtMsg->setMinimumWidth(txtMsg->fontMetrics().horizontalAdvance(QString(65, u'M')) / 2);
    mensagem->addWidget(txtMsg);

    cmdInicia = new QPushButton(QStringLiteral("&Iniciar Emissão"), this);
    cmdInicia->setObjectName(QStringLiteral("cmdInicia"));
    cmdInicia->setToolTip(QStringLiteral("Grava as Informações e Inicia Emissão !"));
    cmdGravar = new QPushButton(QStringLiteral("&Gravar Parâmetros"), this);
    cmdGravar->setObjectName(QStringLiteral("cmdGravar"));
    cmdGravar->setToolTip(QStringLiteral("Grava os Parâmetros"));
    cmdSair = new QPushButton(QStringLiteral("&Sair"), this);
    cmdSair->setObjectName(QStringLiteral("cmdSair"));
    cmdSair->setToolTip(QStringLiteral("Sair"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    for (QPushButton *b : {cmdInicia, cmdGravar, cmdSair}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }

    auto *topo = new QHBoxLayout;
    topo->addLayout(cabecalho);
    topo->addWidget(fraOpcoes);
    auto *meio = new QHBoxLayout;
    meio->addWidget(fraTaxas);
    meio->addWidget(fraFixos);
    auto *baixo = new QHBoxLayout;
    baixo->addWidget(fraTitulos);
    baixo->addWidget(fraReferencia);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addLayout(meio);
    layout->addLayout(baixo);
    layout->addWidget(fraMensagem);
    layout->addLayout(botoes);

    // A widget's place in this list equals its label slot where it has one. Examples: mskEvTc is
    // at 13, mskEvnt[0] at 19, txtTit[0] at 31 and tdbRefer[0] at 34.
    QList<QWidget *> ordem = {mskNemissao, tdbEmissao, tdbVencto,   mskNrRecibo, cmbOrdem,
                              cmbTsel,     tdbPir,     txtNvias,    chkRetif,    chkSpool,
                              chkEAuto,    chkHonora,  chkPreDigit, mskEvTc,     txtCompTc,
                              mskEvCb,     txtCompCb,  mskEvFr,     txtCompFr};
    for (int i = 0; i < 4; ++i)
        ordem << mskEvnt[i] << tdbVefx[i] << txtComp[i];
    for (QLineEdit *t : txtTit)
        ordem << t;
    for (ui::NumberEdit *r : tdbRefer)
        ordem << r;
    ordem << txtMsg << cmdInicia << cmdGravar << cmdSair;
    // In debug builds, Campos must equal the count: 19 + 12 + 3 + 3 + 4 = 41.
    Q_ASSERT(ordem.size() == Campos);
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    m_kit = new ui::WindowKit(this);
    // The captions that follow the focus: the fields with a caption of their
    // own; the fee fields and the value and complement of a fixed event have none.
    for (int tab = 0; tab <= 6; ++tab)
        m_kit->setCaption(ordem[tab], lblTit[tab]);
    for (int i = 0; i < 4; ++i)
        m_kit->setCaption(mskEvnt[i], lblTit[19 + 3 * i]);
    for (int i = 0; i < 3; ++i) {
        m_kit->setCaption(txtTit[i], lblTit[31 + i]);
        m_kit->setCaption(tdbRefer[i], lblTit[34 + i]);
    }
    // A refused issue number keeps the focus in its field.
    m_kit->onLeave(mskNemissao, [this] { return confereNumeroEmissao(); });
    // Each fixed event code is looked up when its field is left; i is captured by value, so each
    // check knows its own row.
    for (int i = 0; i < 4; ++i)
        m_kit->onLeave(mskEvnt[i], [this, i] { return confereEvento(i); });
    m_kit->setLeavesUnchecked(cmdSair);
    // The connection is application-wide, which is why the destructor removes it.
    connect(qApp, &QApplication::focusChanged, this, &frmParametro::destacaOpcao);

    connect(cmdGravar, &QPushButton::clicked, this, &frmParametro::Gravar);
    connect(cmdInicia, &QPushButton::clicked, this, &frmParametro::Iniciar);
    connect(cmdSair, &QPushButton::clicked, this, &QDialog::reject);
}

void frmParametro::carrega()
{
    // The combos must hold their items before mostraParametros sets their indexes.
    cmbOrdem->addItems(Ordens);
    cmbTsel->addItems(Selecoes);
    tdbEmissao->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
    tdbVencto->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);

    IssueParameters p;
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
        p = readIssueParameters(*m_conexao);
    } catch (const db::DbError &e) {
        // With no connection, Grava_Parametros refuses and confereEvento accepts without a lookup.
        m_conexao.reset();
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    mostraParametros(p);
}

void frmParametro::mostraParametros(const IssueParameters &p)
{
    // m_lidos is the row that Grava_Parametros compares with before writing.
    m_lidos = p;
    mskNemissao->setMaskedText(p.fnemis);
    tdbEmissao->setDate(p.fdemis);
    // The due month is stored as "MM/yyyy"; the "01/" prefix makes it the first day of that month.
    // Text that does not parse gives an invalid date.
    tdbVencto->setDate(
        QDate::fromString(QStringLiteral("01/") + p.fmvcto, QStringLiteral("dd/MM/yyyy")));
    // A last receipt number that is zero or blank is shown as six zeros.
    mskNrRecibo->setMaskedText(units::leadingNumber(p.fnreci) == 0 ? QStringLiteral("000000")
                                                                   : p.fnreci);
    // An empty or unknown order code shows Seletiva.
    cmbOrdem->setCurrentIndex(p.fordem == QLatin1String("A")   ? 0
                              : p.fordem == QLatin1String("N") ? 1
                                                               : 2);
    const QString selecao = p.fsempr == QLatin1String("T")   ? Selecoes[0]
                            : p.fsempr == QLatin1String("A") ? Selecoes[1]
                                                             : p.fsempr;
    // An empty code leaves no selection. A code not in Selecoes also gives -1 from indexOf, so it
    // leaves no selection too.
    cmbTsel->setCurrentIndex(p.fsempr.isEmpty() ? -1 : int(Selecoes.indexOf(selecao)));
    tdbPir->setValue(p.fpimpr);
    txtTit[0]->setText(p.ftitu1);
    txtTit[1]->setText(p.ftitu2);
    mskEvTc->setMaskedText(codigoTaxa(p.fEvTc));
    txtCompTc->setText(p.fCpTc);
    mskEvCb->setMaskedText(codigoTaxa(p.fEvCb));
    txtCompCb->setText(p.fCpCb);
    mskEvFr->setMaskedText(codigoTaxa(p.fEvFr));
    txtCompFr->setText(p.fCpFr);
    for (int i = 0; i < 3; ++i)
        tdbRefer[i]->setMoney(p.fvref[i]);
    chkRetif->setChecked(p.fretit);
    chkSpool->setChecked(p.fspool);
    chkHonora->setChecked(p.fhonor);
    chkPreDigit->setChecked(p.fpdigi);
    chkEAuto->setChecked(p.fautom);
    for (int i = 0; i < 4; ++i) {
        mskEvnt[i]->setMaskedText(p.fevnt[i]);
        tdbVefx[i]->setMoney(p.fvlev[i]);
        txtComp[i]->setText(p.fcpev[i]);
    }
    txtMsg->setText(p.fmsg);
}

// Before showing, the dialog moves to the top-left of the working area of any visible main window.
void frmParametro::showEvent(QShowEvent *event)
{
    // At the top-left corner of the main window's working area.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *mdi = qobject_cast<mdiQuintavela *>(w); mdi && mdi->isVisible())
            move(mdi->mdiArea()->mapToGlobal(QPoint(0, 0)));
    QDialog::showEvent(event);
}

// The option boxes have no separate caption. On each focus change, the box left gets the plain
// color and the box entered gets the highlight.
void frmParametro::destacaOpcao(QWidget *old, QWidget *now)
{
    for (QCheckBox *c : {chkRetif, chkSpool, chkEAuto, chkHonora, chkPreDigit}) {
        if (c == old)
            pinta(c, ui::WindowKit::plainCaptionColor());
        if (c == now)
            pinta(c, ui::WindowKit::captionColor());
    }
}

bool frmParametro::confereNumeroEmissao()
{
    if (units::leadingNumber(mskNemissao->clipText()) > 0)
        return true;
    // A run always has an issue number from 1 to 9.
    mskNemissao->clearToPrompts();
    return false;
}

bool frmParametro::confereEvento(int i)
{
    const QString codigo = mskEvnt[i]->maskedText();
    // A blank or zero code, or a window with no connection, passes without a lookup.
    if (units::leadingNumber(codigo) <= 0 || !m_conexao)
        return true;
    try {
        if (eventType(*m_conexao, codigo))
            return true;
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        // A database error is shown, but the field is still let go.
        return true;
    }
    // The code is not a registered event, so the focus stays in the field.
    ui::msgCritical(msg::EventoNaoCadastrado, QStringLiteral("Erro"));
    return false;
}

bool frmParametro::confereOpcoes()
{
    // An automatic issue is refused with the Seletiva order (index 2) or with Retificação on; the
    // focus goes to the option.
    if (chkEAuto->isChecked() && (cmbOrdem->currentIndex() == 2 || chkRetif->isChecked())) {
        ui::msgBox(msg::OpcaoInvalida, ui::Buttons::Ok, ui::Icon::None, std::nullopt,
                   TituloAtencao);
        chkEAuto->setFocus();
        return false;
    }
    return true;
}

// The field checks run again before a save: a button pressed by its shortcut
// leaves no field, and a refused field must not be saved all the same.
bool frmParametro::confereCampos()
{
    // nullptr means no registered field check refused.
    return m_kit->checkFields() == nullptr;
}

bool frmParametro::temDireito()
{
    // A correction run needs the "cfalt" right; any other run needs "cfadi".
    if (chkRetif->isChecked())
        return Verifica_Direito(QStringLiteral("cfalt"), msg::SemDireitoRetificar);
    return Verifica_Direito(QStringLiteral("cfadi"), msg::SemDireitoEmitir);
}

IssueParameters frmParametro::parametrosDigitados() const
{
    IssueParameters p;
    p.fnemis = digitado(mskNemissao);
    p.fdemis = tdbEmissao->date();
    const QDate mes = tdbVencto->date();
    // An invalid due month is saved as empty text.
    p.fmvcto = mes.isValid() ? mes.toString(QStringLiteral("MM/yyyy")) : QString();
    p.fnreci = digitado(mskNrRecibo);
    p.fordem = cmbOrdem->currentIndex() == 0   ? QStringLiteral("A")
               : cmbOrdem->currentIndex() == 1 ? QStringLiteral("N")
                                               : QStringLiteral("S");
    p.fsempr = cmbTsel->currentIndex() == 0   ? QStringLiteral("T")
               : cmbTsel->currentIndex() == 1 ? QStringLiteral("A")
                                              : cmbTsel->currentText();
    p.fpimpr = tdbPir->value();
    p.ftitu1 = txtTit[0]->text();
    p.ftitu2 = txtTit[1]->text();
    for (int i = 0; i < 3; ++i)
        p.fvref[i] = tdbRefer[i]->money();
    p.fretit = chkRetif->isChecked();
    p.fspool = chkSpool->isChecked();
    p.fautom = chkEAuto->isChecked();
    p.fhonor = chkHonora->isChecked();
    p.fpdigi = chkPreDigit->isChecked();
    for (int i = 0; i < 4; ++i) {
        p.fevnt[i] = digitado(mskEvnt[i]);
        p.fvlev[i] = tdbVefx[i]->money();
        p.fcpev[i] = txtComp[i]->text();
    }
    // The fee codes are taken as clipText, while the fixed event codes go through digitado.
    p.fEvTc = mskEvTc->clipText();
    p.fCpTc = txtCompTc->text();
    p.fEvCb = mskEvCb->clipText();
    p.fCpCb = txtCompCb->text();
    p.fEvFr = mskEvFr->clipText();
    p.fCpFr = txtCompFr->text();
    p.fmsg = txtMsg->text();
    return p;
}

bool frmParametro::Grava_Parametros()
{
    if (!m_conexao)
        return false;
    // gErros is cleared, so only this save's last receipt warning is there when Pode_Gravar runs.
    gErros.limpa();
    try {
        if (const auto aviso = lastReceiptWarning(*m_conexao, mskNrRecibo->maskedText()))
            gErros.alerta(*aviso);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    if (!Pode_Gravar(this))
        return false;
    // Written only over the row this window showed: another station may
    // have issued receipts (moving the last number past the one warned of)
    // or saved other settings meanwhile.
    std::optional<IssueParameters> outra;
    try {
        db::Transaction t(*m_conexao);
        // When the stored row differs from m_lidos, nothing is written. The transaction is left
        // without commit when t goes out of scope.
        if (const IssueParameters agora = readIssueParameters(*m_conexao); agora != m_lidos) {
            outra = agora;
        } else {
            writeIssueParameters(*m_conexao, parametrosDigitados());
            t.commit();
        }
        // After a write, the row is reread so m_lidos holds exactly what the database now keeps.
        if (!outra)
            m_lidos = readIssueParameters(*m_conexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    // The newer row replaces what was typed. false tells the caller that nothing was saved.
    if (outra) {
        ui::msgBox(msg::ParametrosAlteradosEmOutra, ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, TituloAtencao);
        mostraParametros(*outra);
        return false;
    }
    return true;
}

void frmParametro::Gravar()
{
    if (!confereOpcoes() || !confereCampos())
        return;
    // Only who may start the run these settings prepare may change them.
    if (!temDireito())
        return;
    // The focus returns to the issue number whether or not the save went through.
    Grava_Parametros();
    mskNemissao->setFocus();
}

void frmParametro::Iniciar()
{
    if (!confereOpcoes() || !confereCampos())
        return;
    // A correction run is not held to refusalForRun.
    if (!chkRetif->isChecked()) {
        // An issue needs its date, a due month and a receipt number left: a run
        // without them would never find its due dates.
        if (const auto motivo = refusalForRun(parametrosDigitados())) {
            ui::msgBox(*motivo, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                       TituloAtencao);
            // The focus goes to the field the refusal names; any other reason goes to the receipt
            // number.
            if (*motivo == msg::DataEmissaoInvalida)
                tdbEmissao->setFocus();
            else if (*motivo == msg::MesVencimentoInvalido)
                tdbVencto->setFocus();
            else
                mskNrRecibo->setFocus();
            return;
        }
    }
    // The right first: a refused operator changes nothing.
    if (!temDireito())
        return;
    if (!chkEAuto->isChecked()) {
        // The manual run reads the row just saved: this window closes and the
        // manual issue window follows it.
        if (!Grava_Parametros()) {
            mskNrRecibo->setFocus();
            return;
        }
        // This window closes first; abreEmissaoManual is then handed to depois.
        accept();
        depois(abreEmissaoManual);
        return;
    }

    // The busy state is set here, and the scope guard clears it on every return below.
    ui::setBusy(true);
    const auto normal = qScopeGuard([] { ui::setBusy(false); });
    if (!Grava_Parametros()) {
        mskNrRecibo->setFocus();
        return;
    }
    // The automatic issue uses the same connection. A non-empty fnreci is the new last receipt
    // number, and it is shown.
    const AutoIssueResult r = Emissao_Automatica(*m_conexao);
    if (!r.fnreci.isEmpty())
        mskNrRecibo->setMaskedText(r.fnreci);
    // The run moved the last number: what a later save compares with.
    try {
        // If this read fails, only the error is shown. If the run changed the row, the next save
        // will find a difference and show the row instead of writing.
        m_lidos = readIssueParameters(*m_conexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
}
