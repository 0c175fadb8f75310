/*
 * Builds and drives the receipt-issuing window. carrega reads the run's parameters through a
 * connection of its own and picks one of three modes, and the first receipt is prepared or chosen
 * only after the window is first shown. In the two issue modes, Prepara_Recibo fills the screen
 * from the current unit and its proposed fee rows, Gravar checks and writes the receipt and prints
 * it unless the run is spooled, and Proximo_Apto moves to the next unit or closes the window.
 * Rectification instead loads an open receipt picked from a list and writes it back against the
 * row as first read. The search dialogs return their choice through gCancela and gChave, and each
 * caller resets gCancela after a cancellation.
 */
#include "billing/frmRecibos.h"

#include "billing/ImpressaoRecibo.h"
#include "billing/Navegacao.h"
#include "billing/ReceiptRules.h"
#include "billing/ReciboManual.h"
#include "billing/frmPesqEv.h"
#include "billing/frmPesqRec.h"
#include "billing/frmPesqRecSel.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace billing;

namespace {
// A sunken, framed box for values the window shows but the operator does not type, at least
// `largura` pixels wide and 8 pixels taller than the font's line height.
QLabel *caixa(QWidget *parent, const QString &nome, int largura)
{
    auto *l = new QLabel(parent);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(largura);
    l->setMinimumHeight(l->fontMetrics().height() + 8);
    return l;
}

// The tooltip is set only when a hint is given ("Ajusta Grade" has none), and autoDefault is off
// for every button made here.
QPushButton *botao(QWidget *parent, const QString &texto, const QString &dica, const QString &nome)
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    if (!dica.isEmpty())
        b->setToolTip(dica);
    b->setAutoDefault(false);
    return b;
}

// A number field with `casas` decimal places, at most 14 characters, wide enough for
// "000.000.000,00" plus 16 pixels.
ui::NumberEdit *valor(QWidget *parent, int casas, const QString &nome)
{
    auto *e = new ui::NumberEdit(casas, parent);
    e->setObjectName(nome);
    e->setMaxLength(14);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000,00")) + 16);
    return e;
}
} // namespace

frmRecibos::frmRecibos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRecibos"));
    setWindowTitle(QStringLiteral("Recibos"));
    montaJanela();
}

frmRecibos::~frmRecibos() = default;

void frmRecibos::montaJanela()
{
    lblCodEmpr = caixa(this, QStringLiteral("lblCodEmpr"), 70);
    lblCliente = caixa(this, QStringLiteral("lblCliente"), 300);
    lblNumrec = caixa(this, QStringLiteral("lblNumrec"), 70);
    lblNEmis = caixa(this, QStringLiteral("lblNEmis"), 30);
    lblEmissao = caixa(this, QStringLiteral("lblEmissao"), 90);

    txtTcob = new QLineEdit(this);
    txtTcob->setObjectName(QStringLiteral("txtTcob"));
    txtTcob->setMaxLength(2);
    txtTcob->setMaximumWidth(40);
    txtTipbolbco = new QLineEdit(this);
    txtTipbolbco->setObjectName(QStringLiteral("txtTipbolbco"));
    txtTipbolbco->setMaxLength(2);
    txtTipbolbco->setMaximumWidth(40);
    cmbSituacao = new QComboBox(this);
    cmbSituacao->setObjectName(QStringLiteral("cmbSituacao"));
    const Instalacao &inst = instalacaoAtual();
    tdbVencto = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
    tdbVencto->setObjectName(QStringLiteral("tdbVencto"));
    // Both date fields accept only dates between the installation's minimum and maximum.
    tdbVencto->setLimits(inst.dataMinima, inst.dataMaxima);
    tdbRecto = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
    tdbRecto->setObjectName(QStringLiteral("tdbRecto"));
    tdbRecto->setLimits(inst.dataMinima, inst.dataMaxima);
    for (ui::DateEdit *d : {tdbVencto, tdbRecto})
        d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
    tdbHonor = valor(this, 2, QStringLiteral("tdbHonor"));
    tdbHonfr = valor(this, 2, QStringLiteral("tdbHonfr"));
    tdbHoncb = valor(this, 2, QStringLiteral("tdbHoncb"));
    // The reference value keeps four decimals, while the three fee fields keep two.
    tdbRefer = valor(this, 4, QStringLiteral("tdbRefer"));

    tdgItens = new ui::ItemGrid(this);
    tdgItens->setObjectName(QStringLiteral("tdgItens"));
    lblTotal = caixa(this, QStringLiteral("lblTotal"), 160);
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The total starts as a zero amount and afterwards follows the grid's totalChanged signal
    // through mostraTotal.
    lblTotal->setText(Money().toCurrency());

    cmdcancelar = botao(this, QStringLiteral("&Limpa Grade"), QStringLiteral("Cancela Digitação"),
                        QStringLiteral("cmdcancelar"));
    cmdPula = botao(this, QStringLiteral("&Próximo"), QStringLiteral("Pula para Próxima Empresa"),
                    QStringLiteral("cmdPula"));
    cmdGravaR = botao(this, QStringLiteral("&Gravar"), QStringLiteral("Grava Recibo"),
                      QStringLiteral("cmdGravaR"));
    cmdInterromper = botao(this, QStringLiteral("I&nterromper"), QStringLiteral("Cancelar"),
                           QStringLiteral("cmdInterromper"));
    cmdLgrid = botao(this, QStringLiteral("Ajusta Grade"), QString(), QStringLiteral("cmdLgrid"));
    cmdAdados = botao(this, QStringLiteral("&Muda Dados"), QStringLiteral("Altera dados"),
                      QStringLiteral("cmdAdados"));
    cmdPesqEv = botao(this, QStringLiteral("&Eventos"),
                      QStringLiteral("Pesquisa da Tabela de Eventos"), QStringLiteral("cmdPesqEv"));

    Frame1 = new QGroupBox(QStringLiteral(" Informações Adicionais do Recibo "), this);
    txtObs1 = new QLineEdit(Frame1);
    txtObs1->setObjectName(QStringLiteral("txtObs1"));
    txtObs1->setMaxLength(70);
    txtObs2 = new QLineEdit(Frame1);
    txtObs2->setObjectName(QStringLiteral("txtObs2"));
    txtObs2->setMaxLength(70);
    auto *obs = new QVBoxLayout(Frame1);
    obs->addWidget(txtObs1);
    obs->addWidget(txtObs2);

    const auto rotulo = [this](const char *texto, QWidget *campo) {
        auto *l = new QLabel(QString::fromUtf8(texto), this);
        // Static captions (no focus highlight here); a refusal names the field by its caption.
        if (campo && campo->focusPolicy() != Qt::NoFocus) {
            // Trailing colons are stripped, so the caption "Cabina:" gives tdbHoncb the name
            // "Cabina"; captions built with a null field name nothing.
            QString nome = l->text();
            while (nome.endsWith(u':'))
                nome.chop(1);
            campo->setAccessibleName(nome);
        }
        return l;
    };
    auto *cab = new QGridLayout;
    cab->addWidget(rotulo("Código", nullptr), 0, 0);
    cab->addWidget(rotulo("Cliente", nullptr), 0, 1);
    cab->addWidget(rotulo("Número", nullptr), 0, 2);
    cab->addWidget(rotulo("Emis.", nullptr), 0, 3);
    cab->addWidget(rotulo("Data Emissão", nullptr), 0, 4);
    cab->addWidget(lblCodEmpr, 1, 0);
    cab->addWidget(lblCliente, 1, 1);
    cab->addWidget(lblNumrec, 1, 2);
    cab->addWidget(lblNEmis, 1, 3);
    cab->addWidget(lblEmissao, 1, 4);
    cab->setColumnStretch(1, 1);

    auto *dados = new QGridLayout;
    // One caption/field pair per column, left to right in this order, with the caption in row 0
    // and its field in row 1.
    const struct
    {
        const char *texto;
        QWidget *campo;
    } campos[] = {{"L.Cob.", txtTcob},       {"T.Bol.", txtTipbolbco},  {"Situação", cmbSituacao},
                  {"Vencimento", tdbVencto}, {"Recebimento", tdbRecto}, {"T.Condominial", tdbHonor},
                  {"F.Reserva", tdbHonfr},   {"Cabina:", tdbHoncb},     {"Referência", tdbRefer}};
    int coluna = 0;
    for (const auto &c : campos) {
        dados->addWidget(rotulo(c.texto, c.campo), 0, coluna);
        dados->addWidget(c.campo, 1, coluna);
        ++coluna;
    }
    // The nine pairs fill columns 0 to 8, and column 9 takes all spare width so the fields stay
    // packed to the left.
    dados->setColumnStretch(coluna, 1);

    auto *grade = new QHBoxLayout;
    grade->addWidget(tdgItens, 1);
    auto *lateral = new QVBoxLayout;
    for (QPushButton *b : {cmdPesqEv, cmdLgrid, cmdAdados})
        lateral->addWidget(b);
    lateral->addStretch(1);
    grade->addLayout(lateral);

    auto *total = new QHBoxLayout;
    total->addWidget(Frame1, 1);
    auto *totalCaixa = new QVBoxLayout;
    totalCaixa->addWidget(rotulo("Total", nullptr));
    totalCaixa->addWidget(lblTotal);
    totalCaixa->addStretch(1);
    total->addLayout(totalCaixa);

    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdcancelar, cmdPula, cmdGravaR, cmdInterromper})
        botoes->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cab);
    layout->addLayout(dados);
    layout->addLayout(grade, 1);
    layout->addLayout(total);
    layout->addLayout(botoes);

    // Tab order, both ways: "&Limpa Grade", "&Próximo" and "&Gravar" first
    // ("&Limpa Grade" takes the focus when the window opens), the unit's data,
    // the grid and the buttons beside it, the observations, and
    // "I&nterromper" last, so that Tab from "&Gravar" never ends the run.
    // (Set from the first field: the chain closes from "&Gravar" back to it.)
    const QList<QWidget *> ordem{txtTcob,        txtTipbolbco, cmbSituacao, tdbVencto, tdbRecto,
                                 tdbHonor,       tdbHonfr,     tdbHoncb,    tdbRefer,  tdgItens,
                                 cmdPesqEv,      cmdLgrid,     cmdAdados,   txtObs1,   txtObs2,
                                 cmdInterromper, cmdcancelar,  cmdPula,     cmdGravaR};
    // Each neighbouring pair is linked, giving 18 links for the 19 widgets listed.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    ui::setFirstField(this, cmdcancelar);

    m_kit = new ui::WindowKit(this);
    // The payment-place field takes only digits and commas.
    m_kit->setAllowedCharacters(txtTcob, QStringLiteral("0123456789,"));
    // A receipt needs its payment place and its due date: neither field is
    // left empty.
    m_kit->onLeave(txtTcob, [this] { return units::leadingNumber(txtTcob->text()) != 0; });
    m_kit->onLeave(tdbVencto, [this] { return !tdbVencto->isEmpty(); });
    // Leaving the reference field, the last of the unit's data, ends a change of the unit's data;
    // outside such a change this check always passes.
    m_kit->onLeave(tdbRefer, [this] { return terminaMudaDados(); });

    connect(tdgItens, &ui::ItemGrid::totalChanged, this, [this] { mostraTotal(); });
    connect(cmdGravaR, &QPushButton::clicked, this, &frmRecibos::Gravar);
    connect(cmdcancelar, &QPushButton::clicked, this, &frmRecibos::LimpaGrade);
    connect(cmdPula, &QPushButton::clicked, this, &frmRecibos::Pula);
    connect(cmdInterromper, &QPushButton::clicked, this, &frmRecibos::Interromper);
    // "Ajusta Grade" calls the grid's own Ajusta_Grade, with no step of this window in between.
    connect(cmdLgrid, &QPushButton::clicked, tdgItens, &ui::ItemGrid::Ajusta_Grade);
    connect(cmdAdados, &QPushButton::clicked, this, &frmRecibos::MudaDados);
    connect(cmdPesqEv, &QPushButton::clicked, this, &frmRecibos::PesquisaEvento);
}

QWidget *frmRecibos::abre()
{
    auto *w = new frmRecibos;
    // Every false return of carrega has already shown a message or ended the run, so the window is
    // deleted here without another word.
    if (!w->carrega()) {
        delete w;
        return nullptr;
    }
    return w;
}

QString frmRecibos::proximoNumero() const
{
    // Empty in rectification, where a receipt keeps the number it was stored under; while issuing,
    // receiptNumber formats m_proximo.
    return emitindo() ? receiptNumber(m_proximo) : QString();
}

bool frmRecibos::carrega()
{
    try {
        // The window keeps this connection, built from gConexao, for all of its reads and writes
        // until it is destroyed.
        m_conexao = std::make_unique<db::Connection>(gConexao);
        m_p = readIssueParameters(*m_conexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    // Cleared before the searches below, which report a cancellation by setting it.
    gCancela = false;
    tdgItens->configura(configuracaoDaGrade(*m_conexao, cmdGravaR));
    Limpa_Itens();
    // Ativo and "1" to "3" are offered; any other situation met is appended by mostraSituacao.
    cmbSituacao->addItems({Ativo, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    // The unit's fields stay locked until "&Muda Dados" opens them.
    habilitaDadosUnidade(false);

    // A rectification run skips the issue checks and unit list: it works on stored receipts,
    // chosen once the window is shown.
    if (m_p.fretit) {
        m_modo = Modo::Retificacao;
        return true;
    }
    // A run without its issue date, due month or a receipt number left
    // would never find its due dates or numbers.
    if (const auto motivo = refusalForRun(m_p)) {
        ui::msgBox(*motivo, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   QStringLiteral("Atenção..."));
        depois(abreParametros);
        return false;
    }
    // m_proximo advances only when a receipt is written, in Grava_Recibo.
    m_proximo = *nextReceiptNumber(m_p.fnreci);
    m_unidades = unidadesDaEmissao(m_p);
    // fordem "S" means the selective run, whose first unit is picked now, before the window is
    // shown; a cancel there ends the load with false. Any other value issues the units in the
    // query's order.
    if (m_p.fordem == QLatin1String("S")) {
        m_modo = Modo::Seletiva;
        return Seleciona_Apto();
    }
    m_modo = Modo::EmOrdem;
    try {
        // The in-order run reads its unit list once; units that enter the run later are not seen
        // by this window.
        m_lista = m_unidades.run(*m_conexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return false;
    }
    if (m_lista.isEmpty()) {
        ui::setBusy(false);
        ui::msgBox(msg::TodosImpressos, ui::Buttons::Ok, ui::Icon::Information, std::nullopt,
                   QStringLiteral("Atenção !"));
        depois(abreParametros);
        return false;
    }
    // The run starts at the first unit of the list; Proximo_Apto advances m_posicao from here.
    m_posicao = 0;
    m_unidade = m_lista[0].text(QStringLiteral("codigo"));
    ui::setBusy(false);
    return true;
}

void frmRecibos::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first receipt is prepared (or the first receipt to rectify asked
    // for) once the window is on screen.
    if (!m_iniciado) {
        // m_iniciado limits this to the first show; later show events do nothing.
        m_iniciado = true;
        // A zero-delay timer runs inicia from the event loop, after showEvent has returned.
        QTimer::singleShot(0, this, &frmRecibos::inicia);
    }
}

void frmRecibos::inicia()
{
    // A run ended before the queued call runs does nothing here.
    if (m_encerrada)
        return;
    cmdcancelar->setFocus();
    if (emitindo())
        Prepara_Recibo();
    else
        Seleciona_Recibo();
}

void frmRecibos::encerra(bool parametros)
{
    // Set first, so a queued inicia that runs after the close does nothing.
    m_encerrada = true;
    QWidget *janela = this;
    // The loop keeps the outermost QMdiSubWindow ancestor, so the whole child window closes; a
    // window with no such ancestor closes itself.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p))
            janela = sub;
    janela->close();
    if (parametros)
        depois(abreParametros);
}

void frmRecibos::mostraTotal()
{
    lblTotal->setText(tdgItens->total().toCurrency());
}

void frmRecibos::Limpa_Itens()
{
    tdgItens->limpa();
}

void frmRecibos::Limpa_Rotulos()
{
    for (QLabel *l : {lblCodEmpr, lblNEmis, lblNumrec, lblCliente})
        l->clear();
}

void frmRecibos::Habilita_Botoes(int modo)
{
    // Only 1 (enable) and 2 (disable) are acted on; any other value leaves the widgets as they
    // are. The grid is in the list, so no item can be typed while the unit's data is being
    // changed.
    if (modo != 1 && modo != 2)
        return;
    for (QWidget *w : std::initializer_list<QWidget *>{cmdAdados, cmdGravaR, cmdcancelar,
                                                       cmdInterromper, cmdLgrid, cmdPula, tdgItens})
        w->setEnabled(modo == 1);
}

void frmRecibos::habilitaDadosUnidade(bool habilita)
{
    // The reserve-fund and cabin fees stay open: what is typed in them is
    // stored only by a change of the unit's data.
    for (QWidget *w : std::initializer_list<QWidget *>{txtTcob, txtTipbolbco, cmbSituacao,
                                                       tdbVencto, tdbHonor, tdbRefer})
        w->setEnabled(habilita);
    // The receipt date can be typed only when rectifying; while issuing it stays locked, even
    // during a change of the unit's data.
    tdbRecto->setEnabled(habilita && !emitindo());
}

void frmRecibos::mostraSituacao(const QString &situacao)
{
    int i = cmbSituacao->findText(situacao);
    // A situation missing from the list, such as "Inativo", is appended and selected, so it is
    // offered from then on.
    if (i < 0) {
        // A situation the list does not offer ("Inativo") is still shown.
        cmbSituacao->addItem(situacao);
        i = cmbSituacao->count() - 1;
    }
    cmbSituacao->setCurrentIndex(i);
}

void frmRecibos::mostraUnidade(const QString &codigo, const QString &nome, const QString &situacao)
{
    // The code is padded to six digits, "12" showing as "000012".
    lblCodEmpr->setText(Zeros_Esquerda(codigo, 6));
    lblCliente->setText(nome);
    mostraSituacao(situacao);
}

void frmRecibos::Prepara_Recibo()
{
    // The previous unit's values are cleared first, so a unit with no row (u.existe false) shows
    // empty fields and only the run's emission number, next receipt number and issue date.
    for (QLineEdit *e : {txtTcob, txtTipbolbco, txtObs1, txtObs2})
        e->clear();
    tdbVencto->setDate(QDate());
    tdbRecto->setDate(QDate());
    for (ui::NumberEdit *e : {tdbHonor, tdbHonfr, tdbHoncb, tdbRefer})
        e->setMoney(Money());
    Limpa_Rotulos();
    lblNEmis->setText(m_p.fnemis);
    lblNumrec->setText(proximoNumero());
    lblEmissao->setText(m_p.fdemis.toString(QStringLiteral("dd/MM/yyyy")));
    Limpa_Itens();

    DadosUnidade u;
    try {
        // The unit is read for the run's due month, fmvcto.
        u = leUnidade(*m_conexao, m_unidade, m_p.fmvcto);
        if (u.existe) {
            mostraUnidade(u.codigo, u.nome, u.situacao);
            tdbHonor->setMoney(u.honor);
            tdbRefer->setValue(u.refer);
            tdbHoncb->setMoney(u.honcb);
            tdbHonfr->setMoney(u.honfr);
            tdbVencto->setDate(u.vencimento);
            txtTcob->setText(u.tipcob);
            txtTipbolbco->setText(u.tipbolbco);
        }
        // The fee rows follow the data on screen (a change of the unit's data
        // has just stored them).
        u.situacao = cmbSituacao->currentText();
        // The proposed rows come from the run's parameters and the unit as modified just above.
        const Itens itens = itensPropostos(*m_conexao, m_p, u);
        tdgItens->defineItens(itens.linhas);
        tdgItens->defineTotal(itens.total);
    } catch (const db::DbError &e) {
        // On a database error the message is shown and the grid stays as cleared above.
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
    // While the unit's data is being changed the grid is disabled and the focus is not moved to
    // it.
    if (tdgItens->isEnabled()) {
        tdgItens->setFocus();
        tdgItens->vaiParaNovoItem();
    }
}

void frmRecibos::Carrega_Recibo(const QString &numero)
{
    std::optional<ReciboCarregado> r;
    DadosUnidade u;
    // Both reads must succeed before anything is shown; an unknown number returns with the screen
    // untouched.
    try {
        r = carregaRecibo(*m_conexao, numero);
        if (!r)
            return;
        u = leUnidade(*m_conexao, r->codap, m_p.fmvcto);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    m_recibo = r->codigo;
    // The row as read is passed later to gravaRetificacao, which refuses the write when another
    // station has changed the receipt meanwhile.
    m_lido = r->lido;
    m_unidade = r->codap;
    lblNEmis->setText(r->nemis);
    lblNumrec->setText(r->codigo);
    lblEmissao->setText(r->demis.toString(QStringLiteral("dd/MM/yyyy")));
    tdbRecto->setDate(r->drecbto);
    // Due date, payment place and observations come from the receipt; only the unit's name,
    // situation and fees come from its current row.
    tdbVencto->setDate(r->dvencto);
    txtTcob->setText(r->tipcob);
    txtTipbolbco->setText(r->tipbolbco);
    txtObs1->setText(r->obs1);
    txtObs2->setText(r->obs2);
    tdgItens->defineItens(r->itens.linhas);
    tdgItens->defineTotal(r->itens.total);
    if (tdgItens->isEnabled()) {
        tdgItens->setFocus();
        tdgItens->vaiParaNovoItem();
    }
    if (u.existe) {
        mostraUnidade(u.codigo, u.nome, u.situacao);
        tdbHonor->setMoney(u.honor);
        tdbRefer->setValue(u.refer);
        tdbHoncb->setMoney(u.honcb);
        tdbHonfr->setMoney(u.honfr);
    }
}

bool frmRecibos::Seleciona_Apto()
{
    // The heading reaches the dialog through this global.
    gTituloPesquisa = QStringLiteral("Selecione o Apartamento Desejado");
    ui::setBusy(false);
    frmPesqRecSel::mostra(m_unidades, this);
    if (gCancela) {
        gCancela = false;
        encerra(true);
        return false;
    }
    // After a choice, gChave holds the chosen unit's code.
    const QString codigo = gChave.toString();
    try {
        // m_unidade changes only when Aptos has that code; otherwise, or after a database error
        // and its message, the previous unit remains and true is still returned.
        if (const auto r = m_conexao->first(
                QStringLiteral("SELECT codigo, nome FROM Aptos WHERE codigo = ?"), {codigo}))
            m_unidade = r->text(QStringLiteral("codigo"));
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
    }
    return true;
}

void frmRecibos::Seleciona_Recibo()
{
    // Repeats until an open receipt is loaded, the operator cancels, or a database error ends the
    // run; the last two reopen the parameters.
    for (;;) {
        ui::setBusy(false);
        frmPesqRec::mostra(frmPesqRec::recibosEmAberto(), this);
        if (gCancela) {
            gCancela = false;
            encerra(true);
            return;
        }
        // The list was read when it opened: the receipt chosen is taken as
        // it stands now, and one settled or deleted meanwhile is not.
        const QString numero = gChave.toString();
        std::optional<db::Row> agora;
        try {
            agora = m_conexao->first(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"),
                                     {numero});
        } catch (const db::DbError &e) {
            ui::msgCritical(e.text(), QStringLiteral("Erro"));
            encerra(true);
            return;
        }
        if (agora && reciboAberto(*agora)) {
            Carrega_Recibo(numero);
            return;
        }
        // The message depends on whether the receipt still exists; the list is then opened again
        // for another choice.
        ui::msgBox(msg::reciboForaDaLista(numero, agora.has_value()), ui::Buttons::Ok,
                   ui::Icon::Exclamation, std::nullopt, QStringLiteral("Atenção..."));
    }
}

void frmRecibos::Proximo_Apto()
{
    switch (m_modo) {
    case Modo::Retificacao: Seleciona_Recibo(); break;
    case Modo::Seletiva:
        if (Seleciona_Apto())
            Prepara_Recibo();
        break;
    case Modo::EmOrdem:
        // With 3 units, saving the one at position 2 makes m_posicao 3, which is not below 3, so
        // the window closes without reopening the parameters.
        if (++m_posicao >= m_lista.size()) {
            encerra(false);
            return;
        }
        m_unidade = m_lista[m_posicao].text(QStringLiteral("codigo"));
        Prepara_Recibo();
        break;
    }
}

bool frmRecibos::Grava_Recibo()
{
    // The grid is adjusted before its items and total are read.
    tdgItens->Ajusta_Grade();
    ReciboDigitado r;
    r.numero = lblNumrec->text();
    // Issuing takes the code as displayed, padded to six digits; rectification keeps the receipt's
    // own unit code.
    r.codap = emitindo() ? lblCodEmpr->text() : m_unidade;
    r.nemis = lblNEmis->text();
    // The issue date comes back from the label's dd/MM/yyyy text, the same format Prepara_Recibo
    // and Carrega_Recibo wrote.
    r.demis = QDate::fromString(lblEmissao->text(), QStringLiteral("dd/MM/yyyy"));
    r.dvencto = tdbVencto->date();
    r.drecbto = tdbRecto->date();
    r.tipcob = txtTcob->text();
    r.tipbolbco = txtTipbolbco->text();
    r.obs1 = txtObs1->text();
    r.obs2 = txtObs2->text();
    r.itens = tdgItens->itens();

    // Each problem confereRecibo finds is recorded as fatal in the just cleared gErros, and
    // Pode_Gravar then decides whether to write; a refusal leaves gTemErro true.
    gErros.limpa();
    for (const QString &erro : confereRecibo(r, tdgItens->total()))
        gErros.fatal(erro);
    gTemErro = false;
    if (!Pode_Gravar(this)) {
        gTemErro = true;
        return false;
    }
    std::optional<RetificacaoRecusada> recusa;
    try {
        if (emitindo()) {
            // The number it was stored under, past another station's receipts.
            const QString numero = gravaNovoRecibo(*m_conexao, r);
            // The label shows the number actually used, which Gravar reads to print.
            lblNumrec->setText(numero);
            // A receipt stored as "000125" makes the next number 126, whatever number the screen
            // had proposed.
            m_proximo = units::leadingNumber(numero) + 1;
        } else {
            recusa = gravaRetificacao(*m_conexao, r, m_lido);
        }
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        gTemErro = true;
        return false;
    }
    if (recusa) {
        // Another station's change is not written over: a receipt still open
        // is shown as stored, for the rectification to start again from it;
        // one settled or deleted meanwhile is no longer offered.
        ui::msgBox(recusa->mensagem, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   QStringLiteral("Atenção..."));
        if (recusa->gravado && reciboAberto(*recusa->gravado))
            Carrega_Recibo(r.numero);
        else
            Seleciona_Recibo();
        return false;
    }
    return true;
}

void frmRecibos::Gravar()
{
    // A cell still being edited is committed before the receipt is read from the grid.
    tdgItens->confirmaEdicao();
    if (!Grava_Recibo())
        return;
    // Read after saving, as Grava_Recibo may have replaced it with the number actually used.
    const QString numero = lblNumrec->text();
    // A spooled run prints nothing now: its receipts are printed later by
    // number range.
    if (!m_p.fspool) {
        ui::setBusy(true);
        try {
            Imprime_Recibo(*m_conexao, numero);
        } catch (const db::DbError &e) {
            // A print failure is reported, but the receipt is already written and the run still
            // moves on.
            ui::setBusy(false);
            ui::msgCritical(e.text(), QStringLiteral("Erro"));
        }
        ui::setBusy(false);
    }
    // Only a saved receipt reaches this step; a refusal leaves the operator on the same receipt.
    Proximo_Apto();
}

void frmRecibos::LimpaGrade()
{
    Limpa_Itens();
    // While issuing the proposal is rebuilt at once, so "&Limpa Grade" brings back the proposed
    // rows; in rectification the grid is left empty.
    if (emitindo())
        Prepara_Recibo();
}

void frmRecibos::Pula()
{
    // Moves on without writing, so no receipt number is used up: m_proximo advances only on a
    // save.
    switch (m_modo) {
    case Modo::Retificacao: Seleciona_Recibo(); break;
    case Modo::EmOrdem: Proximo_Apto(); break;
    case Modo::Seletiva:
        if (Seleciona_Apto())
            Prepara_Recibo();
        break;
    }
}

void frmRecibos::Interromper()
{
    encerra(true);
}

void frmRecibos::MudaDados()
{
    // The flag makes the next leave of the reference field store the data and end the change.
    m_mudandoDados = true;
    habilitaDadosUnidade(true);
    // habilitaDadosUnidade leaves these two fee fields alone, so they are enabled here.
    tdbHoncb->setEnabled(true);
    tdbHonfr->setEnabled(true);
    Habilita_Botoes(2);
    txtTcob->setFocus();
}

bool frmRecibos::terminaMudaDados()
{
    if (!m_mudandoDados)
        return true;
    // Only issuing writes the unit's data; in rectification the change just relocks the fields,
    // and what was typed stays on screen only.
    if (emitindo()) {
        try {
            gravaDadosUnidade(*m_conexao, m_unidade, tdbVencto->date(), txtTcob->text(),
                              txtTipbolbco->text(), cmbSituacao->currentText(), tdbHonor->money(),
                              tdbRefer->value(), tdbHoncb->money(), tdbHonfr->money());
        } catch (const db::DbError &e) {
            ui::msgCritical(e.text(), QStringLiteral("Erro"));
            // A failed write returns false with the change still open: fields enabled and buttons
            // still locked.
            return false;
        }
    }
    m_mudandoDados = false;
    habilitaDadosUnidade(false);
    Habilita_Botoes(1);
    // The proposal is rebuilt from the data just stored.
    if (emitindo())
        QTimer::singleShot(0, this, &frmRecibos::Prepara_Recibo);
    return true;
}

void frmRecibos::PesquisaEvento()
{
    gTituloPesquisa = QStringLiteral("Pesquisa de Eventos");
    gTabelaPesquisa = QStringLiteral("Eventos");
    frmPesqEv::mostra(this);
    if (gCancela) {
        gCancela = false;
        return;
    }
    const QString codigo = gChave.toString();
    // A code whose leading number is 0, or that has no leading digits, inserts nothing; any other
    // goes in padded to three digits, "7" becoming "007".
    if (units::leadingNumber(codigo) > 0)
        tdgItens->insereEvento(Zeros_Esquerda(codigo, 3));
}
