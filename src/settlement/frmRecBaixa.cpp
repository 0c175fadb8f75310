/*
 * Maintains stored receipts one at a time. A receipt is loaded by its number or through the search
 * window, then settled by entering a receipt date, or altered, deleted or printed. Habilita_Botoes
 * switches between mode 1, where the fields are cleared and only the number box, search, filter
 * and exit work, and mode 2, where a loaded receipt is edited; m_modo records the mode for the
 * leave handlers. The row as read is kept in m_lido and given to baixaRecibo, gravaRecibo and
 * excluiRecibo as the baseline. Each returns a Gravacao, which recusada turns into a message and a
 * reload or a return to mode 1. The globals gChave and gCancela carry the chosen number and the
 * cancel flag to and from the search window.
 */
#include "settlement/frmRecBaixa.h"

#include "bank/Boletos.h"
#include "billing/ImpressaoRecibo.h"
#include "billing/ReceiptFilter.h"
#include "billing/ReceiptPicker.h"
#include "billing/ReceiptRules.h"
#include "billing/frmFiltro.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/mdiQuintavela.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace settlement;
using ui::ItemGrid;

namespace {

// Title shared by the yes/no questions and the warning boxes of this window.
const QString TituloAtencao = QStringLiteral("Atenção...");

// The number box empties itself whenever it is entered.
class CaixaNumero : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    // m_dentro is set on every focus-in and cleared on every focus-out the box receives, so
    // clear() runs only when it was false.
    void focusInEvent(QFocusEvent *e) override
    {
        // Not when the keyboard only comes back to it from outside the window
        // (the main window brought back, the window's own frame, another
        // window): that is no leaving of the box, which hears of none (see the
        // window kit), and a number typed there is still under way.
        if (!m_dentro)
            clear();
        m_dentro = true;
        QLineEdit::focusInEvent(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        m_dentro = false;
        QLineEdit::focusOutEvent(e);
    }

private:
    bool m_dentro = false;
};

// Builds a line edit limited to tamanho characters and sized for caracteres zeros plus 16 pixels.
// For example, txtTcob takes 2 characters in the width of 3.
QLineEdit *texto(int tamanho, QWidget *pai, const QString &nome, int caracteres)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setMaxLength(tamanho);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QString(caracteres, u'0')) + 16);
    return e;
}

// A sunken panel label used for values the operator cannot type, sized for caracteres digits plus
// 10 pixels.
QLabel *rotuloValor(QWidget *pai, const QString &nome, int caracteres)
{
    auto *l = new QLabel(pai);
    l->setObjectName(nome);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QString(caracteres, u'0')) + 10);
    return l;
}

// True only when the operator answers Yes; closing the box counts as No.
bool pergunta(const QString &texto)
{
    return ui::msgBox(texto, ui::Buttons::YesNo, ui::Icon::Critical, std::nullopt, TituloAtencao)
           == ui::Answer::Yes;
}

// A quantity as the grid shows it: "2,5", "3" (no trailing zeros).
QString textoQuantidade(double q)
{
    // Four decimals, then trailing zeros and a bare comma are chopped: "2,5000" becomes "2,5" and
    // "10,0000" becomes "10". The comma test stops the loop once the comma is gone, so integer
    // zeros stay.
    QString t = Money::fromDouble(q).toString(4, false);
    while (t.contains(u',') && (t.endsWith(u'0') || t.endsWith(u',')))
        t.chop(1);
    return t;
}

QString moeda(Money m)
{
    return QStringLiteral("R$ ") + m.toString();
}

} // namespace

// The widgets are built before the connection, so a failed connection still leaves a complete
// window. The early return leaves m_conexao null, and abre uses that to discard the window.
frmRecBaixa::frmRecBaixa(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRecBaixa"));
    setWindowTitle(QStringLiteral("Baixa/Alteração e Exclusão de Recibos"));
    montaCampos();
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ItemGrid::Config config;
    // The typed code is zero-padded to three digits before the lookup; an unknown code yields
    // nullopt.
    config.evento = [this](const QString &codigo) -> std::optional<ItemGrid::Evento> {
        const auto r =
            m_conexao->first(QStringLiteral("SELECT nome, valor FROM Eventos WHERE codigo = ?"),
                             {Zeros_Esquerda(codigo, 3)});
        if (!r)
            return std::nullopt;
        return ItemGrid::Evento{r->text(QStringLiteral("nome")), r->money(QStringLiteral("valor"))};
    };
    config.preco = [](double quantidade, Money preco) {
        return billing::priceByReference(quantidade, preco);
    };
    // An empty code ends the items: on to the settlement button.
    config.aposItens = cmdBaixar;
    tdgItens->configura(config);
    // Cleared so that a cancel left over from another window does not affect the first search
    // here.
    gCancela = false;
    // Starts in mode 1, which also clears every field and the grid.
    Habilita_Botoes(1);
}

frmRecBaixa::~frmRecBaixa() = default;

// Returns null when the constructor could not connect, so the caller never shows a window without
// a database.
frmRecBaixa *frmRecBaixa::abre()
{
    auto *w = new frmRecBaixa;
    if (!w->m_conexao) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmRecBaixa::montaCampos()
{
    // Each date field is limited to the installation's date range.
    const auto data = [this](const QString &nome) {
        auto *d = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, this);
        d->setObjectName(nome);
        d->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
        d->setFixedWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 40);
        return d;
    };
    const auto legenda = [this](const QString &texto, QWidget *campo) {
        auto *l = new QLabel(texto, this);
        l->setBuddy(campo);
        return l;
    };

    // The self-clearing box; six digits matches the zero-padding to six used when a number is
    // looked up.
    txtCodRec = new CaixaNumero(this);
    txtCodRec->setObjectName(QStringLiteral("txtCodRec"));
    txtCodRec->setMaxLength(6);
    txtCodRec->setFixedWidth(txtCodRec->fontMetrics().horizontalAdvance(QStringLiteral("00000000"))
                             + 16);
    txtTcob = texto(2, this, QStringLiteral("txtTcob"), 3);
    txtTipbolbco = texto(2, this, QStringLiteral("txtTipbolbco"), 3);
    lblCodEmpr = rotuloValor(this, QStringLiteral("lblCodEmpr"), 7);
    lblCliente = rotuloValor(this, QStringLiteral("lblCliente"), 30);
    lblNEmis = rotuloValor(this, QStringLiteral("lblNEmis"), 2);
    tdbDemis = data(QStringLiteral("tdbDemis"));
    tdbVencto = data(QStringLiteral("tdbVencto"));
    tdbRecto = data(QStringLiteral("tdbRecto"));
    lblNumrec = rotuloValor(this, QStringLiteral("lblNumrec"), 7);
    // Room for the longest nosso número a bank run stores (Banco do Brasil's
    // 18 characters): a shorter field would cut it, and the alteration would
    // write it back cut.
    txtNrBco = texto(18, this, QStringLiteral("txtNrBco"), 18);
    tdgItens = new ItemGrid(this);
    tdgItens->setObjectName(QStringLiteral("tdgItens"));
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Minimum width fits the widest total expected, "R$ 999.999.999,99".
    lblTotal->setMinimumWidth(
        lblTotal->fontMetrics().horizontalAdvance(QStringLiteral("R$ 999.999.999,99")) + 12);
    QFont negrito = lblTotal->font();
    negrito.setBold(true);
    lblTotal->setFont(negrito);

    fraObs = new QGroupBox(QStringLiteral(" Informações Adicionais do Recibo "), this);
    fraObs->setObjectName(QStringLiteral("fraObs"));
    txtObs1 = new QLineEdit(fraObs);
    txtObs1->setObjectName(QStringLiteral("txtObs1"));
    txtObs1->setMaxLength(70);
    txtObs2 = new QLineEdit(fraObs);
    txtObs2->setObjectName(QStringLiteral("txtObs2"));
    txtObs2->setMaxLength(70);
    auto *obs = new QVBoxLayout(fraObs);
    obs->addWidget(txtObs1);
    obs->addWidget(txtObs2);

    const auto botao = [this](const QString &texto, const QString &dica, const QString &nome) {
        auto *b = new QPushButton(texto, this);
        b->setObjectName(nome);
        if (!dica.isEmpty())
            b->setToolTip(dica);
        // Buttons are not auto-default, so having focus does not make one the window's default
        // button.
        b->setAutoDefault(false);
        return b;
    };
    cmdGravaR = botao(QStringLiteral("&Gravar"), QStringLiteral("Grava Recibo"),
                      QStringLiteral("cmdGravaR"));
    cmdApagar = botao(QStringLiteral("&Apagar"), QStringLiteral("Exclui Recibo"),
                      QStringLiteral("cmdApagar"));
    cmdcancelar = botao(QStringLiteral("&Cancelar"), QStringLiteral("Cancela"),
                        QStringLiteral("cmdcancelar"));
    cmdImprimir = botao(QStringLiteral("&Imprimir"), QStringLiteral("Imprimi Recibo"),
                        QStringLiteral("cmdImprimir"));
    cmdPesquisar = botao(QStringLiteral("&Pesquisar"), QStringLiteral("Pesquisa Conforme Filtro"),
                         QStringLiteral("cmdPesquisar"));
    cmdBaixar = botao(QStringLiteral("&Baixar"), QStringLiteral("Baixa Recibo"),
                      QStringLiteral("cmdBaixar"));
    cmdFiltro = botao(QStringLiteral("&Filtrar"), QStringLiteral("Filtro para Pesquisa"),
                      QStringLiteral("cmdFiltro"));
    // The empty hint means the grid-adjust button gets no tooltip, because botao skips empty
    // hints.
    cmdLgrid = botao(QStringLiteral("Ajusta Grade"), {}, QStringLiteral("cmdLgrid"));
    cmdSair = botao(QStringLiteral("&Sair"), QStringLiteral("Saída"), QStringLiteral("cmdSair"));

    auto *cabecalho = new QGridLayout;
    cabecalho->addWidget(legenda(QStringLiteral("Número do Recibo:"), txtCodRec), 0, 0);
    cabecalho->addWidget(txtCodRec, 0, 1, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("Número"), lblNumrec), 0, 2);
    cabecalho->addWidget(lblNumrec, 0, 3, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("Emis."), lblNEmis), 0, 4);
    cabecalho->addWidget(lblNEmis, 0, 5, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("L.Cob."), txtTcob), 0, 6);
    cabecalho->addWidget(txtTcob, 0, 7, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("T.Bol."), txtTipbolbco), 0, 8);
    cabecalho->addWidget(txtTipbolbco, 0, 9, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("Código"), lblCodEmpr), 1, 0);
    cabecalho->addWidget(lblCodEmpr, 1, 1, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("Cliente"), lblCliente), 1, 2);
    cabecalho->addWidget(lblCliente, 1, 3, 1, 7);
    cabecalho->addWidget(legenda(QStringLiteral("Data Emissão"), tdbDemis), 2, 0);
    cabecalho->addWidget(tdbDemis, 2, 1, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("Vencimento"), tdbVencto), 2, 2);
    cabecalho->addWidget(tdbVencto, 2, 3, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("Recebimento"), tdbRecto), 2, 4, 1, 2);
    cabecalho->addWidget(tdbRecto, 2, 6, 1, 2, Qt::AlignLeft);
    cabecalho->addWidget(legenda(QStringLiteral("Nº Banco"), txtNrBco), 2, 8);
    cabecalho->addWidget(txtNrBco, 2, 9, Qt::AlignLeft);
    // The empty column 10 absorbs spare width, so the fields stay packed to the left.
    cabecalho->setColumnStretch(10, 1);

    auto *sobTotal = new QHBoxLayout;
    sobTotal->addWidget(cmdLgrid);
    sobTotal->addStretch();
    sobTotal->addWidget(new QLabel(QStringLiteral("Total:"), this));
    sobTotal->addWidget(lblTotal);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdGravaR, cmdPesquisar, cmdApagar, cmdBaixar, cmdImprimir, cmdFiltro,
                           cmdcancelar, cmdSair})
        botoes->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cabecalho);
    layout->addWidget(tdgItens, 1);
    layout->addLayout(sobTotal);
    layout->addWidget(fraObs);
    layout->addLayout(botoes);

    // Tab order differs from the visual layout: txtTipbolbco, shown beside txtTcob, comes last.
    const QList<QWidget *> ordem = {txtCodRec, txtTcob,     tdbDemis,    tdbVencto,    tdbRecto,
                                    txtNrBco,  tdgItens,    cmdGravaR,   cmdPesquisar, cmdLgrid,
                                    cmdApagar, cmdBaixar,   cmdImprimir, cmdFiltro,    txtObs1,
                                    txtObs2,   cmdcancelar, cmdSair,     txtTipbolbco};
    // Chains each widget to the next, pair by pair.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    m_kit = new ui::WindowKit(this);
    // The collection type box accepts only digits and commas.
    m_kit->setAllowedCharacters(txtTcob, QStringLiteral("0123456789,"));
    // Cancel abandons what the fields hold, a refused date included.
    m_kit->setLeavesUnchecked(cmdcancelar);
    // Leaving the number box triggers the lookup. Procura_Recibo returns false only when no
    // receipt has the typed number.
    m_kit->onLeave(txtCodRec, [this] { return Procura_Recibo(); });
    // The due date cannot be left empty.
    m_kit->onLeave(tdbVencto, [this] {
        // Only while editing (mode 2) is an empty due date refused; in mode 1 the field may be
        // left freely.
        if (m_modo != 2 || tdbVencto->date().isValid())
            return true;
        ui::msgBox(tdbVencto->emptyRefusal(m_kit->fieldName(tdbVencto)), ui::Buttons::Ok,
                   ui::Icon::Exclamation, std::nullopt, TituloAtencao);
        return false;
    });
    // Before whatever took the focus acts (a click on "&Gravar" included).
    m_kit->onLeave(tdbRecto, [this] {
        // Always lets the focus move on; the settlement question itself decides whether the date
        // stays.
        Confirma_Baixa();
        return true;
    });

    // The total label follows every change of the grid's total.
    connect(tdgItens, &ItemGrid::totalChanged, this, [this] { mostraTotal(); });
    connect(cmdLgrid, &QPushButton::clicked, tdgItens, &ItemGrid::Ajusta_Grade);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmRecBaixa::Pesquisar);
    connect(cmdFiltro, &QPushButton::clicked, this, &frmRecBaixa::Filtrar);
    connect(cmdcancelar, &QPushButton::clicked, this, &frmRecBaixa::Cancelar);
    connect(cmdBaixar, &QPushButton::clicked, this, &frmRecBaixa::Baixar);
    connect(cmdGravaR, &QPushButton::clicked, this, &frmRecBaixa::Gravar);
    connect(cmdApagar, &QPushButton::clicked, this, &frmRecBaixa::Apagar);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmRecBaixa::Imprimir);
    connect(cmdSair, &QPushButton::clicked, this, [this] { ui::closeWindow(this); });
}

// Mode 2 enables the edit buttons and fields and disables search and exit; any other value does
// the reverse. Filter and the number box stay enabled in both modes, and carregaPorNumero turns
// the number box off after a load.
void frmRecBaixa::Habilita_Botoes(int modo)
{
    m_modo = modo;
    const bool dois = modo == 2;
    for (QPushButton *b : {cmdGravaR, cmdApagar, cmdImprimir, cmdcancelar, cmdBaixar, cmdLgrid})
        b->setEnabled(dois);
    cmdPesquisar->setEnabled(!dois);
    cmdSair->setEnabled(!dois);
    cmdFiltro->setEnabled(true);
    for (QWidget *w : {static_cast<QWidget *>(tdgItens), static_cast<QWidget *>(tdbDemis),
                       static_cast<QWidget *>(tdbVencto), static_cast<QWidget *>(tdbRecto),
                       static_cast<QWidget *>(txtTcob), static_cast<QWidget *>(txtTipbolbco),
                       static_cast<QWidget *>(txtNrBco), static_cast<QWidget *>(txtObs1),
                       static_cast<QWidget *>(txtObs2)})
        w->setEnabled(dois);
    txtCodRec->setEnabled(true);
    // Leaving edit mode drops everything on screen, including edits that were not saved.
    if (!dois) {
        for (QLineEdit *e : {txtCodRec, txtTcob, txtTipbolbco, txtNrBco, txtObs1, txtObs2})
            e->clear();
        for (ui::DateEdit *d : {tdbDemis, tdbVencto, tdbRecto})
            d->setDate(QDate());
        Limpa_Rotulos();
        tdgItens->limpa();
        lblTotal->clear();
    }
}

void frmRecBaixa::Limpa_Rotulos()
{
    for (QLabel *l : {lblCodEmpr, lblNEmis, lblNumrec, lblCliente})
        l->clear();
}

void frmRecBaixa::mostraTotal()
{
    lblTotal->setText(moeda(tdgItens->total()));
}

// Acts only in mode 1. A box whose text yields no positive number is let go silently. Otherwise
// the number is padded: typing 42 looks up "000042", and gChave records it.
bool frmRecBaixa::Procura_Recibo()
{
    if (m_modo != 1)
        return true;
    const qint64 numero = ItemGrid::numeroDe(txtCodRec->text());
    if (numero <= 0)
        return true; // nothing typed, or no number: nothing happens
    txtCodRec->setText(Zeros_Esquerda(numero, 6));
    gChave = txtCodRec->text();
    if (carregaPorNumero(txtCodRec->text()))
        return true;
    ui::msgBox(msg::ReciboNaoEncontrado, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
               TituloAtencao);
    // Emptied here: the box's closing gives the focus back to the window, not
    // a fresh entry into the number box.
    txtCodRec->clear();
    return false;
}

// Returns false only when no row has the number. A database error is shown and counts as true, so
// the box keeps its text and the focus moves on.
bool frmRecBaixa::carregaPorNumero(const QString &numero)
{
    std::optional<db::Row> r;
    try {
        r = m_conexao->first(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"), {numero});
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return true; // told; the box keeps its text
    }
    if (!r)
        return false;
    // m_modo becomes 2 and the fields are enabled before they are filled.
    Habilita_Botoes(2);
    Carrega_Recibo(*r);
    // Inicia_Edicao: the number box off, the focus on "Cancelar".
    txtCodRec->setEnabled(false);
    // Deferred to the event loop, so the focus lands after the focus change that triggered the
    // lookup has finished.
    QTimer::singleShot(0, cmdcancelar, [this] { cmdcancelar->setFocus(); });
    return true;
}

// Keeps the row in m_lido as the baseline that later writes compare with, then fills the header
// fields and the ten item slots item0 to item9.
void frmRecBaixa::Carrega_Recibo(const db::Row &r)
{
    m_lido = r;
    lblCodEmpr->setText(r.text(QStringLiteral("codap")));
    lblNEmis->setText(r.text(QStringLiteral("nemis")));
    lblNumrec->setText(r.text(QStringLiteral("codigo")));
    tdbDemis->setDate(r.date(QStringLiteral("demis")));
    tdbVencto->setDate(r.date(QStringLiteral("dvencto")));
    tdbRecto->setDate(r.date(QStringLiteral("drecbto")));
    txtTcob->setText(r.text(QStringLiteral("Tipcob")).trimmed());
    txtTipbolbco->setText(r.text(QStringLiteral("Tipbolbco")).trimmed());
    txtNrBco->setText(r.text(QStringLiteral("nrbco")));
    txtObs1->setText(r.text(QStringLiteral("obs1")));
    txtObs2->setText(r.text(QStringLiteral("obs2")));
    txtCodRec->setText(Zeros_Esquerda(r.text(QStringLiteral("codigo")), 6));

    // Every slot that holds an item is shown (not only those before the
    // first zero value), so saving never blanks an item the operator did not see.
    QVector<QStringList> itens;
    Money total;
    for (int slot = 0; slot < 10; ++slot) {
        const QString codigo = r.text(QStringLiteral("item%1").arg(slot)).trimmed();
        const Money valor = r.money(QStringLiteral("valor%1").arg(slot));
        // A slot is skipped only when its code has no positive number and its value is zero; a
        // slot with an empty code but a value of 5,00 is still shown.
        if (ItemGrid::numeroDe(codigo) <= 0 && valor.isZero())
            continue;
        const auto evento =
            m_conexao->first(QStringLiteral("SELECT nome FROM Eventos WHERE codigo = ?"), {codigo});
        const QVariant refer = r.value(QStringLiteral("refer%1").arg(slot));
        itens.append({codigo, evento ? evento->text(QStringLiteral("nome")) : QString(),
                      r.text(QStringLiteral("comp%1").arg(slot)).trimmed(),
                      refer.isNull() ? QString() : textoQuantidade(refer.toDouble()),
                      valor.toString(2, false)});
        // The total is summed from the stored values, not recomputed from quantities.
        total += valor;
    }
    tdgItens->defineItens(itens);
    tdgItens->defineTotal(total);
    mostraTotal();
    // The client name comes from Aptos by the unit code; a missing unit leaves the label empty.
    const auto apto = m_conexao->first(QStringLiteral("SELECT nome FROM Aptos WHERE codigo = ?"),
                                       {lblCodEmpr->text()});
    lblCliente->setText(apto ? apto->text(QStringLiteral("nome")) : QString());
}

// Uses the stored filter, or open receipts when none is stored. It counts the matches first and
// stops with a notice when there are none, so the search window never opens empty.
void frmRecBaixa::Pesquisar()
{
    ui::setBusy(false);
    billing::ReceiptSelection conta, lista;
    qint64 quantos = 0;
    try {
        const billing::ReceiptFilter f = billing::storedReceiptFilter(*m_conexao)
                                             .value_or(billing::ReceiptFilter::openReceipts());
        conta = f.countStatement();
        lista = billing::pickerList(f);
        quantos = m_conexao->scalar(conta.where, conta.params).toLongLong();
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    if (quantos <= 0) {
        ui::msgInfo(msg::SemRecibosFiltro);
        return;
    }
    gCancela = false;
    // gCancela and gChave are read right after mostra returns: a cancel sends the focus back to
    // the number box, otherwise gChave holds the chosen number.
    frmPesqRec::mostra(db::Query{lista.where, lista.params}, this);
    if (gCancela) {
        gCancela = false;
        txtCodRec->setFocus();
        return;
    }
    // Padded to six digits, the same form Procura_Recibo looks up.
    gChave = Zeros_Esquerda(gChave, 6);
    carregaPorNumero(gChave.toString());
}

void frmRecBaixa::Filtrar()
{
    // Runs modally; the next Pesquisar picks up whatever storedReceiptFilter then returns.
    frmFiltro filtro(this);
    ui::execModal(&filtro);
}

void frmRecBaixa::Cancelar()
{
    // Back to mode 1, which discards the loaded receipt and any edits.
    Habilita_Botoes(1);
    txtCodRec->setFocus();
}

// Settling happens when the receipt date is left (Confirma_Baixa), so this only tidies the grid
// and moves the focus to that date.
void frmRecBaixa::Baixar()
{
    tdgItens->Ajusta_Grade();
    tdbRecto->setFocus();
}

// Returns false for a successful write. Otherwise it shows the message, then either reloads the
// row that came back with the refusal and stays in mode 2, or returns to mode 1.
bool frmRecBaixa::recusada(const Gravacao &g)
{
    if (g.ok())
        return false;
    ui::msgBox(g.mensagem, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, TituloAtencao);
    if (g.gravado) {
        Carrega_Recibo(*g.gravado);
        return true;
    }
    Habilita_Botoes(1);
    txtCodRec->setFocus();
    return true;
}

// Runs only while editing a loaded receipt whose receipt date is filled in.
void frmRecBaixa::Confirma_Baixa()
{
    if (m_modo != 2 || !m_lido || !tdbRecto->date().isValid())
        return;
    gChave = lblNumrec->text();
    // Clearing the date means that leaving the field again does not repeat the question.
    const auto recusa = [this] {
        tdbRecto->setDate(QDate());
        tdgItens->setFocus();
    };
    if (!pergunta(msg::PerguntaBaixa)) {
        recusa();
        return;
    }
    if (!Verifica_Direito(QStringLiteral("cfbai"), msg::SemDireitoBaixar)) {
        recusa();
        return;
    }
    // Baixa_Recibo.
    if (!confereBaixa(tdbRecto->date(), txtTcob->text())) {
        Pode_Gravar(this);
        gCancela = false;
        tdbRecto->setFocus();
        return;
    }
    Gravacao g;
    try {
        // The row as first read goes along, so baixaRecibo works against that baseline.
        g = baixaRecibo(*m_conexao, *m_lido, tdbRecto->date(), gUsuario);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    if (recusada(g))
        return;
    // A completed settlement ends editing and clears the screen.
    Habilita_Botoes(1);
    txtCodRec->setFocus();
}

// Copies the screen into a ReciboEditado. A grid quantity that does not parse becomes 0, and a
// value that does not parse becomes zero money.
ReciboEditado frmRecBaixa::reciboNaTela() const
{
    ReciboEditado r;
    r.codap = lblCodEmpr->text();
    r.nemis = lblNEmis->text();
    r.demis = tdbDemis->date();
    r.dvencto = tdbVencto->date();
    r.drecbto = tdbRecto->date();
    r.tipcob = txtTcob->text();
    r.tipbolbco = txtTipbolbco->text();
    r.nrbco = txtNrBco->text();
    r.obs1 = txtObs1->text();
    r.obs2 = txtObs2->text();
    for (const QStringList &linha : tdgItens->itens())
        r.itens.append({linha.value(ItemGrid::Codigo), linha.value(ItemGrid::Complemento),
                        ItemGrid::quantidadeDe(linha.value(ItemGrid::Quantidade)).value_or(0.0),
                        ItemGrid::valorDe(linha.value(ItemGrid::Valor)).value_or(Money())});
    return r;
}

// Returns Nao with no loaded row, a failed check or a database error. Returns Recarregado when
// recusada handled a refusal, and Sim otherwise. A NaoCadastrado result takes the excluido text as
// its message.
frmRecBaixa::Gravou frmRecBaixa::Grava_Recibo(const QString &excluido)
{
    if (!m_lido)
        return Gravou::Nao;
    // The grid is tidied before its items are read for saving.
    tdgItens->Ajusta_Grade();
    const ReciboEditado r = reciboNaTela();
    Gravacao g;
    try {
        if (!confereAlteracao(*m_conexao, r)) {
            Pode_Gravar(this);
            gCancela = false;
            return Gravou::Nao;
        }
        g = gravaRecibo(*m_conexao, *m_lido, r, reabreRecibo(gCodUsuario, r.drecbto));
        if (g.resultado == Gravacao::Resultado::NaoCadastrado)
            g.mensagem = excluido;
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return Gravou::Nao;
    }
    if (recusada(g))
        return Gravou::Recarregado;
    if (g.gravado) {
        // Compares the row before the write with the row after it, so the old due date is still
        // known.
        avisaCodigosDoBanco(*m_lido, *g.gravado);
        // What this station wrote is what a later write compares with.
        m_lido = g.gravado;
    }
    return Gravou::Sim;
}

void frmRecBaixa::avisaCodigosDoBanco(const db::Row &antes, const db::Row &depois)
{
    // The bank holds the title as it was sent: the alteration keeps its
    // codes, and the operator learns that they no longer match.
    const bool mudou =
        antes.money(QStringLiteral("vtotal")) != depois.money(QStringLiteral("vtotal"))
        || antes.date(QStringLiteral("dvencto")) != depois.date(QStringLiteral("dvencto"));
    if (!mudou || !bank::slipCodesOutdated(depois))
        return;
    if (const auto codigos = bank::codedFigures(depois, antes.date(QStringLiteral("dvencto"))))
        ui::msgInfo(bank::alteredAfterCodingMessage(depois, *codigos), TituloAtencao);
}

// Answering No ends editing and drops the edits.
void frmRecBaixa::Gravar()
{
    gChave = lblNumrec->text();
    if (!pergunta(msg::PerguntaAltera)) {
        Habilita_Botoes(1);
        txtCodRec->setFocus();
        return;
    }
    // A refused alteration keeps the receipt and its edits on screen.
    if (!Verifica_Direito(QStringLiteral("cfalt"), msg::SemDireitoAlterar)) {
        tdgItens->setFocus();
        return;
    }
    // A reloaded receipt stays on screen. Sim and Nao, including a failed check or a database
    // error, end in mode 1.
    if (Grava_Recibo() == Gravou::Recarregado)
        return;
    Habilita_Botoes(1);
    txtCodRec->setFocus();
}

// Answering No, having no loaded row or lacking the right keeps everything as it is; only a write
// that went through or a refusal changes the screen.
void frmRecBaixa::Apagar()
{
    gChave = lblNumrec->text();
    if (!pergunta(msg::PerguntaExclui))
        return;
    if (!m_lido || !Verifica_Direito(QStringLiteral("cfexc"), msg::SemDireitoExcluir))
        return;
    Gravacao g;
    try {
        g = excluiRecibo(*m_conexao, *m_lido);
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    if (recusada(g))
        return;
    Habilita_Botoes(1);
    txtCodRec->setFocus();
}

void frmRecBaixa::Imprimir()
{
    // The number is taken before any save, because a reload could change the labels.
    const QString numero = lblNumrec->text();
    // What is on screen is saved first, but only for an operator who may
    // alter receipts; anyone else prints the stored receipt unchanged.
    ui::setBusy(true);
    // The rights check runs under a busy indicator, which is cleared before any box can appear.
    const bool podeAlterar = Tem_Direito(QStringLiteral("cfalt"));
    ui::setBusy(false);
    // Another station's change is shown, not printed over the operator's
    // edits; a receipt deleted there is told as the print tells it.
    if (podeAlterar && Grava_Recibo(msg::ReciboExcluidoNadaImpresso) == Gravou::Recarregado)
        return;
    // The stored receipt, as the receipt printing lays it out.
    std::optional<report::Report> r;
    try {
        // The receipt is re-read from the database, so the print shows what is stored, including a
        // save made just above.
        const db::Rows recibo =
            m_conexao->query(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"), {numero});
        if (recibo.isEmpty()) {
            ui::msgBox(msg::ReciboExcluidoNadaImpresso, ui::Buttons::Ok, ui::Icon::Exclamation,
                       std::nullopt, TituloAtencao);
            return;
        }
        ui::setBusy(true);
        r = billing::relatorioRecibos(*m_conexao, recibo);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    ui::setBusy(false);
    // The preview is titled "Balancete", whatever the receipt number.
    r->preview(QStringLiteral("Balancete"));
}

// Refuses only while the application is not ending and the number box holds a positive number. On
// a refusal it warns and returns true.
bool frmRecBaixa::recusaAbandono()
{
    if (mdiQuintavela::ending() || ItemGrid::numeroDe(txtCodRec->text()) <= 0)
        return false;
    ui::msgBox(msg::OperacaoEmAndamento, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
               QStringLiteral("Atenção"));
    return true;
}

void frmRecBaixa::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open.
    if (recusaAbandono()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void frmRecBaixa::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape with no modifier goes to ui::escapeAsExit with a callback that runs
        // recusaAbandono; any other key gets the default handling.
        ui::escapeAsExit(cmdSair, [this] { recusaAbandono(); });
        return;
    }
    QWidget::keyPressEvent(event);
}
