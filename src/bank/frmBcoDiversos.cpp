/*
 * Runs the bank window for slips and remittance files, on three tabs: the bank's parameters and
 * where the remittance file goes, the text and instructions printed with the slips plus printing
 * one receipt, and choosing receipts. The constructor builds the tabs, wires the buttons and then
 * calls carrega. carrega opens two connections, settles any remittance run that stopped part-way
 * and fills the fields from the stored parameters. m_selecao holds the receipts that the barcode
 * run, the remittance run and the selection print work on. m_oferta marks a selection narrowed to
 * receipts offered for new codes, and aplicaOferta and depoisDaRodada keep both in step with what
 * each run left out. Each database failure is shown through erroBanco; a null m_conexao means
 * loading failed, and most actions then return at once.
 */
#include "bank/frmBcoDiversos.h"

#include "bank/BankFields.h"
#include "bank/BankRuns.h"
#include "bank/Boletos.h"
#include "bank/TextoBoleto.h"
#include "billing/ReceiptFilterRows.h"
#include "billing/ReceiptPicker.h"
#include "billing/frmFiltro.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Database.h"
#include "platform/db/WholeFile.h"
#include "platform/report/Report.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FieldWidth.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/frmGAbre_Arq.h"
#include "shell/frmPesqGeral.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

using namespace bank;

namespace {

// Caption of every database error box that erroBanco shows.
const QString TituloErro = QStringLiteral("Erro");

// Makes a line edit that takes at most limite characters. When largura is positive, the width is
// capped at largura zero-digit advances plus 16 pixels for the frame. For example, limite 3 with
// largura 4 gives a three-character field as wide as "0000" plus 16.
QLineEdit *texto(int limite, QWidget *parent, const QString &nome, int largura = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(nome);
    e->setMaxLength(limite);
    if (largura > 0)
        e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(largura, u'0')) + 16);
    return e;
}

// The width cap fits the mask's length plus two digits, plus 16 pixels. For "###" that is five
// zero advances plus 16, so the masked field never spreads across its grid column.
ui::MaskedEdit *mascara(const QString &mask, QWidget *parent, const QString &nome)
{
    auto *e = new ui::MaskedEdit(mask, parent);
    e->setObjectName(nome);
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QString(mask.size() + 2, u'0')) + 16);
    return e;
}

// Auto-default is switched off on every button made here, so no button turns into a default button
// that Enter would press. Enter is left to the window kit.
QPushButton *botao(const QString &texto, QWidget *parent, const QString &nome,
                   const QString &dica = {})
{
    auto *b = new QPushButton(texto, parent);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    if (!dica.isEmpty())
        b->setToolTip(dica);
    return b;
}

// Recolours only the label's text, through its palette. lblTexto goes red while no text is
// included and green once one is.
void pinta(QLabel *l, const QColor &cor)
{
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, cor);
    l->setPalette(p);
}

} // namespace

// The three tab builders must run before the kit hooks and the connections below: those take the
// member pointers that the builders create. carrega comes last because it fills those same
// widgets.
frmBcoDiversos::frmBcoDiversos(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBcoDiversos"));
    setWindowTitle(
        QStringLiteral("Integração Bancos: Banco do Brasil // Bradesco // CEF // Itaú // "
                       "Nossa Caixa // Santander // Safra // Unibanco"));

    sstBco = new QTabWidget(this);
    sstBco->setObjectName(QStringLiteral("sstBco"));
    auto *aba0 = new QWidget(sstBco);
    auto *aba1 = new QWidget(sstBco);
    auto *aba2 = new QWidget(sstBco);
    sstBco->addTab(aba0, QStringLiteral("Parâmetros do Banco/Remessa"));
    sstBco->addTab(aba1, QStringLiteral("Inclusão/Informações do Arquivo Texto"));
    sstBco->addTab(aba2, QStringLiteral("Seleção de Recibos"));
    montaParametros(aba0);
    montaTexto(aba1);
    montaSelecao(aba2);

    cmdSair =
        botao(QStringLiteral("&Sair"), this, QStringLiteral("cmdSair"), QStringLiteral("Saída"));
    auto *rodape = new QHBoxLayout;
    rodape->addStretch();
    rodape->addWidget(cmdSair);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(sstBco);
    layout->addLayout(rodape);

    // Each onLeave callback's bool is the kit's answer on leaving that field. The bank, CNPJ and
    // carteira checks can refuse; the agency hook only reformats the field and always accepts.
    m_kit = new ui::WindowKit(this);
    // This window lets the double quote through; Enter moves on.
    m_kit->setSwallowQuote(false);
    m_kit->onLeave(txtRBanco, [this] { return confereBanco(); });
    m_kit->onLeave(txtCodAgR, [this] {
        formataAgencia();
        return true;
    });
    m_kit->onLeave(mskCgcR, [this] { return confereCnpj(); });
    m_kit->onLeave(mskCarteiraR, [this] { return confereCarteira(); });

    // Both save buttons, on the parameters tab and on the text tab, run the same Grava. Its bool
    // result is ignored when a click calls it.
    connect(cmdSair, &QPushButton::clicked, this, &frmBcoDiversos::Sair);
    connect(cmdPesqBco, &QPushButton::clicked, this, &frmBcoDiversos::pesquisaBanco);
    connect(cmdGravaR, &QPushButton::clicked, this, &frmBcoDiversos::Grava);
    connect(cmdGravad2, &QPushButton::clicked, this, &frmBcoDiversos::Grava);
    connect(cmdCarregatxt, &QPushButton::clicked, this, &frmBcoDiversos::Incluir_Texto);
    connect(cmdTrocatxt, &QPushButton::clicked, this, &frmBcoDiversos::Trocar_Texto);
    connect(cmdSelRec, &QPushButton::clicked, this, &frmBcoDiversos::Selecionar);
    connect(cmdLimpaPesq, &QPushButton::clicked, this, &frmBcoDiversos::Limpa_Selecao);
    connect(cmdPesquisar, &QPushButton::clicked, this, &frmBcoDiversos::Pesquisar);
    connect(cmdFiltro, &QPushButton::clicked, this, &frmBcoDiversos::Filtrar);
    connect(cmdCalcBarra, &QPushButton::clicked, this, &frmBcoDiversos::Calcula_Barra);
    connect(cmdCalcBarraG, &QPushButton::clicked, this, &frmBcoDiversos::Gerar_Barras);
    connect(cmdGerarR, &QPushButton::clicked, this, &frmBcoDiversos::Gerar_Remessa);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmBcoDiversos::Imprimir);
    connect(cmdImprTot, &QPushButton::clicked, this, &frmBcoDiversos::Impressao_Selecao);

    carrega();
}

frmBcoDiversos::~frmBcoDiversos() = default;

// Builds the window and hands it to the caller only when carregado() reports success. Otherwise
// the window is deleted here and null is returned, so a caller must check for null before showing
// it.
frmBcoDiversos *frmBcoDiversos::abre()
{
    auto *w = new frmBcoDiversos;
    if (!w->carregado()) {
        delete w;
        return nullptr;
    }
    return w;
}

void frmBcoDiversos::montaParametros(QWidget *aba)
{
    auto *fraDadosR = new QGroupBox(QStringLiteral(" Dados do Banco"), aba);
    fraDadosR->setObjectName(QStringLiteral("fraDadosR"));
    txtRBanco = texto(3, fraDadosR, QStringLiteral("txtRBanco"), 4);
    txtCodAgR = texto(4, fraDadosR, QStringLiteral("txtCodAgR"), 5);
    txtCodCedente = texto(8, fraDadosR, QStringLiteral("txtCodCedente"), 9);
    txtConvenioR = texto(7, fraDadosR, QStringLiteral("txtConvenioR"), 8);
    txtCedenteR = texto(30, fraDadosR, QStringLiteral("txtCedenteR"));
    // The company name gets at least two thirds of the width of 30 'M' characters, enough to show
    // most of a long name without widening the whole group.
    txtCedenteR->setMinimumWidth(txtCedenteR->fontMetrics().horizontalAdvance(QString(30, u'M')) * 2
                                 / 3);
    mskCgcR = mascara(QStringLiteral("##.###.###/####-##"), fraDadosR, QStringLiteral("mskCgcR"));
    mskCpfR = mascara(QStringLiteral("###.###.###-##"), fraDadosR, QStringLiteral("mskCpfR"));
    mskCarteiraR = mascara(QStringLiteral("###"), fraDadosR, QStringLiteral("mskCarteiraR"));
    txtNnR = texto(15, fraDadosR, QStringLiteral("txtNnR"), 16);
    cmbEspecieR = new ui::PickCombo(fraDadosR);
    cmbEspecieR->setObjectName(QStringLiteral("cmbEspecieR"));
    cmbEspecieR->setMinimumContentsLength(28);
    txtI1R = texto(2, fraDadosR, QStringLiteral("txtI1R"), 3);
    txtI2R = texto(2, fraDadosR, QStringLiteral("txtI2R"), 3);
    cmdPesqBco = botao(QStringLiteral("Bancos"), fraDadosR, QStringLiteral("cmdPesqBco"),
                       QStringLiteral("Pesquisa de Bancos"));
    lblBco = new QLabel(fraDadosR);
    lblBco->setObjectName(QStringLiteral("lblBco"));
    lblBco->setMinimumWidth(200);

    auto *grade = new QGridLayout(fraDadosR);
    // The code shows whole, and the bank's name keeps its distance from the button.
    txtRBanco->setMaximumWidth(QWIDGETSIZE_MAX);
    // The cap that texto set is lifted first, so the fixed width from fieldWidthFor is not clipped
    // by it.
    txtRBanco->setFixedWidth(ui::fieldWidthFor(txtRBanco));
    // The name label's indent and the row spacing are both one digit's width, so the code, button
    // and name stay evenly apart whatever the font.
    lblBco->setIndent(txtRBanco->fontMetrics().horizontalAdvance(u'0'));
    auto *banco = new QHBoxLayout;
    banco->setSpacing(txtRBanco->fontMetrics().horizontalAdvance(u'0'));
    banco->addWidget(txtRBanco);
    banco->addWidget(cmdPesqBco);
    banco->addWidget(lblBco, 1);
    // Each entry pairs a caption with a layout item. The bank row is a whole horizontal layout;
    // each other field is wrapped in a QWidgetItem so that all rows can be added through addItem,
    // which hands the item to the grid.
    const QList<QPair<QString, QLayoutItem *>> linhas = {
        {QStringLiteral("Cód.Banco:"), banco},
        {QStringLiteral("Cód.Agência:"), new QWidgetItem(txtCodAgR)},
        {QStringLiteral("Cód.Cedente ou CC:"), new QWidgetItem(txtCodCedente)},
        {QStringLiteral("Nr.Convênio:"), new QWidgetItem(txtConvenioR)},
        {QStringLiteral("Nome da Empresa Cedente:"), new QWidgetItem(txtCedenteR)},
        {QStringLiteral("CNPJ:"), new QWidgetItem(mskCgcR)},
        {QStringLiteral("CPF:"), new QWidgetItem(mskCpfR)},
        {QStringLiteral("Carteira:"), new QWidgetItem(mskCarteiraR)},
        {QStringLiteral("Último Nosso Número Gerado:"), new QWidgetItem(txtNnR)},
        {QStringLiteral("Espécie:"), new QWidgetItem(cmbEspecieR)},
    };
    int linha = 0;
    for (const auto &[rotulo, campo] : linhas) {
        grade->addWidget(new QLabel(rotulo, fraDadosR), linha, 0);
        // Left alignment keeps each field at its own capped width instead of stretching it across
        // the grid's stretchable second column.
        campo->setAlignment(Qt::AlignLeft);
        grade->addItem(campo, linha, 1);
        ++linha;
    }
    auto *instrucoes = new QHBoxLayout;
    instrucoes->addWidget(new QLabel(QStringLiteral("Inst.1"), fraDadosR));
    instrucoes->addWidget(txtI1R);
    instrucoes->addSpacing(12);
    instrucoes->addWidget(new QLabel(QStringLiteral("Inst.2"), fraDadosR));
    instrucoes->addWidget(txtI2R);
    instrucoes->addStretch();
    // After the ten rows above, linha is 10. The Inst.1/Inst.2 row goes there and spans both
    // columns.
    grade->addLayout(instrucoes, linha, 0, 1, 2);
    grade->setColumnStretch(1, 1);

    cmdGravaR = botao(QStringLiteral("&Grava Parâmetros do Banco/Remessa"), aba,
                      QStringLiteral("cmdGravaR"));

    auto *fraArqR = new QGroupBox(QStringLiteral(" Dados do Arquivo Remessa a Ser Gerado "), aba);
    fraArqR->setObjectName(QStringLiteral("fraArqR"));
    txtNomeR = texto(20, fraArqR, QStringLiteral("txtNomeR"), 14);
    driDriveR = new QComboBox(fraArqR);
    driDriveR->setObjectName(QStringLiteral("driDriveR"));
    driDriveR->setToolTip(QStringLiteral("Unidade Selecionada"));
    dirPastaR = new QListWidget(fraArqR);
    dirPastaR->setObjectName(QStringLiteral("dirPastaR"));
    dirPastaR->setMinimumHeight(120);
    lblCaminhoR = new QLabel(fraArqR);
    lblCaminhoR->setObjectName(QStringLiteral("lblCaminhoR"));
    lblCaminhoR->setWordWrap(true);
    // The generation date is later checked for validity by both runs and given as the processing
    // date to the slip printout.
    tdbDatagR = new ui::DateEdit(ui::DateEdit::Format::DiaMesAno, fraArqR);
    // Its plain caption (no caption lights in this window) names it in a refusal.
    tdbDatagR->setAccessibleName(QStringLiteral("Data de Geração"));
    tdbDatagR->setObjectName(QStringLiteral("tdbDatagR"));
    tdbDatagR->setMaximumWidth(130);
    auto *arquivo = new QGridLayout(fraArqR);
    arquivo->addWidget(new QLabel(QStringLiteral("Nome do Arquivo:"), fraArqR), 0, 0);
    arquivo->addWidget(txtNomeR, 0, 1, Qt::AlignLeft);
    arquivo->addWidget(driDriveR, 1, 0, 1, 2);
    arquivo->addWidget(dirPastaR, 2, 0, 1, 2);
    arquivo->addWidget(new QLabel(QStringLiteral("Pasta Selecionada:"), fraArqR), 3, 0, 1, 2);
    arquivo->addWidget(lblCaminhoR, 4, 0, 1, 2);
    arquivo->addWidget(new QLabel(QStringLiteral("Data de Geração:"), fraArqR), 5, 0);
    arquivo->addWidget(tdbDatagR, 5, 1, Qt::AlignLeft);

    auto *Frame3 = new QGroupBox(QStringLiteral(" Sacado do Boleto "), aba);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    optInqRe = new QRadioButton(QStringLiteral("Inquilino"), Frame3);
    optInqRe->setObjectName(QStringLiteral("optInqRe"));
    optProRe = new QRadioButton(QStringLiteral("Proprietário"), Frame3);
    optProRe->setObjectName(QStringLiteral("optProRe"));
    // Proprietário starts checked. Only optInqRe's state is read later, as the flag passed to the
    // barcode run, the remittance run and the slip filling.
    optProRe->setChecked(true);
    auto *sacado = new QHBoxLayout(Frame3);
    sacado->addWidget(optInqRe);
    sacado->addWidget(optProRe);

    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(fraDadosR);
    esquerda->addWidget(cmdGravaR, 0, Qt::AlignLeft);
    esquerda->addStretch();
    auto *direita = new QVBoxLayout;
    direita->addWidget(fraArqR);
    direita->addWidget(Frame3);
    auto *layout = new QHBoxLayout(aba);
    layout->addLayout(esquerda, 3);
    layout->addLayout(direita, 2);

    // Choosing a drive rebuilds the list from that drive's root. A list item carries its full path
    // in Qt::UserRole. File items carry no path, so activating one gives an empty string, which
    // mudaPastaR ignores.
    connect(driDriveR, &QComboBox::activated, this, &frmBcoDiversos::mudaUnidadeR);
    connect(dirPastaR, &QListWidget::itemActivated, this,
            [this](QListWidgetItem *item) { mudaPastaR(item->data(Qt::UserRole).toString()); });
}

void frmBcoDiversos::montaTexto(QWidget *aba)
{
    auto *fraAnexaTexto =
        new QGroupBox(QStringLiteral(" Texto a Ser Incluído Junto ao Boleto Bancário  "), aba);
    fraAnexaTexto->setObjectName(QStringLiteral("fraAnexaTexto"));
    cmdCarregatxt =
        botao(QStringLiteral("&Incluir Texto"), fraAnexaTexto, QStringLiteral("cmdCarregatxt"));
    cmdTrocatxt =
        botao(QStringLiteral("&Trocar Texto"), fraAnexaTexto, QStringLiteral("cmdTrocatxt"));
    // The report title is saved with the text settings by Grava and titles the slip preview.
    txtTitulo = texto(80, fraAnexaTexto, QStringLiteral("txtTitulo"));
    lblTexto = new QLabel(fraAnexaTexto);
    lblTexto->setObjectName(QStringLiteral("lblTexto"));
    QFont negrito = lblTexto->font();
    negrito.setBold(true);
    lblTexto->setFont(negrito);
    lblTextoSelecionado = new QLabel(fraAnexaTexto);
    lblTextoSelecionado->setObjectName(QStringLiteral("lblTextoSelecionado"));
    lblTextoSelecionado->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *anexa = new QGridLayout(fraAnexaTexto);
    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdCarregatxt);
    botoes->addWidget(cmdTrocatxt);
    botoes->addSpacing(20);
    botoes->addWidget(lblTexto);
    botoes->addStretch();
    anexa->addLayout(botoes, 0, 0, 1, 2);
    anexa->addWidget(new QLabel(QStringLiteral("Título do Relatório:"), fraAnexaTexto), 1, 0);
    anexa->addWidget(txtTitulo, 1, 1);
    anexa->addWidget(new QLabel(QStringLiteral("Arquivo Texto Selecionado:"), fraAnexaTexto), 2, 0);
    anexa->addWidget(lblTextoSelecionado, 2, 1);
    anexa->setColumnStretch(1, 1);

    auto *Frame5 = new QGroupBox(QStringLiteral(" Instruções de Cobrança "), aba);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    auto *instrucoes = new QVBoxLayout(Frame5);
    // Six instruction lines, txtInstru[0] to txtInstru[5], named txtInstru1 to txtInstru6. Each is
    // at least as wide as 90 'n' characters, its full length. carrega, parametrosDigitados,
    // closeEvent and Imprime_Boletos all read them by the same index.
    for (int i = 0; i < 6; ++i) {
        txtInstru[i] = texto(90, Frame5, QStringLiteral("txtInstru%1").arg(i + 1));
        txtInstru[i]->setMinimumWidth(
            txtInstru[i]->fontMetrics().horizontalAdvance(QString(90, u'n')));
        instrucoes->addWidget(txtInstru[i]);
    }

    auto *Frame4 = new QGroupBox(QStringLiteral(" Impressão Individual  "), aba);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    // Holds the receipt number that Calcula_Barra and Imprimir work on. Pesquisar fills it with
    // the chosen receipt.
    txtNrRecibo = texto(6, Frame4, QStringLiteral("txtNrRecibo"), 7);
    cmdFiltro = botao(QStringLiteral("&Filtrar"), Frame4, QStringLiteral("cmdFiltro"),
                      QStringLiteral("Filtro para Pesquisa"));
    cmdPesquisar = botao(QStringLiteral("&Pesquisar"), Frame4, QStringLiteral("cmdPesquisar"),
                         QStringLiteral("Pesquisa Conforme Filtro"));
    cmdCalcBarra = botao(QStringLiteral("Calcula Barra"), Frame4, QStringLiteral("cmdCalcBarra"));
    cmdImprimir = botao(QStringLiteral("Imprimir"), Frame4, QStringLiteral("cmdImprimir"),
                        QStringLiteral("Imprime o Recibo Selecionado"));
    auto *individual = new QHBoxLayout(Frame4);
    individual->addWidget(new QLabel(QStringLiteral("Recibo Selecionado:"), Frame4));
    individual->addWidget(txtNrRecibo);
    for (QPushButton *b : {cmdFiltro, cmdPesquisar, cmdCalcBarra, cmdImprimir})
        individual->addWidget(b);
    individual->addStretch();

    cmdGravad2 =
        botao(QStringLiteral("&Grava Dados do Boleto Bancário"), aba, QStringLiteral("cmdGravad2"));

    auto *layout = new QVBoxLayout(aba);
    layout->addWidget(fraAnexaTexto);
    layout->addWidget(Frame5);
    layout->addWidget(Frame4);
    layout->addWidget(cmdGravad2, 0, Qt::AlignLeft);
    layout->addStretch();
}

void frmBcoDiversos::montaSelecao(QWidget *aba)
{
    // The shared receipt filter rows, with the receipt type added to the standard fields. Their
    // dates are limited to the installation's date range, as tdbDatagR is.
    QVector<billing::FilterField> campos = billing::ReceiptFilterRows::standardFields();
    campos << billing::FilterField::TipoRecibo;
    fraParSel = new billing::ReceiptFilterRows(campos, aba);
    fraParSel->setObjectName(QStringLiteral("fraParSel"));
    fraParSel->setDateLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);

    auto *fraTipRec = new QGroupBox(aba);
    fraTipRec->setObjectName(QStringLiteral("fraTipRec"));
    optA = new QRadioButton(QStringLiteral("Abertos"), fraTipRec);
    optA->setObjectName(QStringLiteral("optA"));
    optB = new QRadioButton(QStringLiteral("Baixados"), fraTipRec);
    optB->setObjectName(QStringLiteral("optB"));
    optT = new QRadioButton(QStringLiteral("Todos"), fraTipRec);
    optT->setObjectName(QStringLiteral("optT"));
    // Abertos starts checked. A selection offered for new codes checks it again, so re-selecting
    // with those rows asks for open receipts.
    optA->setChecked(true);
    auto *estados = new QVBoxLayout(fraTipRec);
    for (QRadioButton *o : {optA, optB, optT})
        estados->addWidget(o);

    // While this box is unchecked, filtroDasLinhas asks only for receipts not yet sent to the
    // bank. Checking it lets receipts already emitted be chosen again.
    chkReemite = new QCheckBox(
        QStringLiteral("Incluir Recibos Já Emitidos Anteriormente -> Ver D.Emissão"), aba);
    chkReemite->setObjectName(QStringLiteral("chkReemite"));
    cmbOrdem = new ui::PickCombo(aba);
    cmbOrdem->setObjectName(QStringLiteral("cmbOrdem"));
    cmbOrdem->addItems({QStringLiteral("Nr.Recibo"), QStringLiteral("Apartamento"),
                        QStringLiteral("Tipo Cobrança"), QStringLiteral("Data Emissão"),
                        QStringLiteral("Data Vencimento"), QStringLiteral("Data Recebimento"),
                        QStringLiteral("Valor Líquido")});
    cmbOrdem->setCurrentIndex(0);

    tdbPesq = new ui::SortableList(aba);
    tdbPesq->setObjectName(QStringLiteral("tdbPesq"));
    tdbPesq->setColumns({QStringLiteral("Recibo"), QStringLiteral("Emissão"),
                         QStringLiteral("Vencto"), QStringLiteral("Recbto"),
                         QStringLiteral("Apto."), QStringLiteral("LC"),
                         QStringLiteral("Proprietário"), QStringLiteral("Valor"),
                         QStringLiteral("Bco"), QStringLiteral("Data Bco.")});
    using K = ui::SortableList::SortKind;
    // Sort kinds and column widths are matched to the ten captions above by index. All three
    // lists, and the ten columns that mostraLinhas fills, must stay in the same order and count.
    const K tipos[] = {K::Number, K::Date, K::Date,   K::Date,   K::Number,
                       K::Text,   K::Text, K::Number, K::Number, K::Date};
    const int larguras[] = {60, 80, 80, 80, 60, 30, 190, 95, 40, 80};
    for (int i = 0; i < 10; ++i) {
        tdbPesq->setSortKind(i, tipos[i]);
        // Dates show as dd/mm/yy and still sort by the whole date.
        if (tipos[i] == K::Date)
            tdbPesq->setTwoDigitYears(i);
        tdbPesq->view()->setColumnWidth(i, larguras[i]);
    }
    tdbPesq->setMinimumHeight(150);
    // Starts at a zero amount. mostraLinhas and esvaziaSelecao later write the total in currency
    // form.
    lblTotal = new QLabel(Money().toString(), aba);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTotal->setMinimumWidth(
        lblTotal->fontMetrics().horizontalAdvance(QStringLiteral("R$ 999.999.999,99")) + 8);

    cmdSelRec = botao(QStringLiteral("&Selecionar"), aba, QStringLiteral("cmdSelRec"));
    cmdLimpaPesq = botao(QStringLiteral("&Limpa Seleção"), aba, QStringLiteral("cmdLimpaPesq"));
    cmdCalcBarraG = botao(QStringLiteral("Gerrar Barras"), aba, QStringLiteral("cmdCalcBarraG"));
    cmdGerarR = botao(QStringLiteral("&Gerar Remessa"), aba, QStringLiteral("cmdGerarR"));
    cmdImprTot = botao(QStringLiteral("&Impressão Seleção"), aba, QStringLiteral("cmdImprTot"));

    auto *opcoes = new QVBoxLayout;
    opcoes->addWidget(fraTipRec);
    auto *ordem = new QHBoxLayout;
    auto *Label2 = new QLabel(QStringLiteral("Ordem:"), aba);
    Label2->setObjectName(QStringLiteral("Label2"));
    ordem->addWidget(Label2);
    ordem->addWidget(cmbOrdem);
    opcoes->addLayout(ordem);
    opcoes->addStretch();
    auto *topo = new QHBoxLayout;
    topo->addWidget(fraParSel, 1);
    topo->addLayout(opcoes);
    auto *total = new QHBoxLayout;
    total->addWidget(chkReemite);
    total->addStretch();
    total->addWidget(new QLabel(QStringLiteral("Total:"), aba));
    total->addWidget(lblTotal);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdSelRec, cmdLimpaPesq, cmdCalcBarraG, cmdGerarR, cmdImprTot})
        botoes->addWidget(b);
    botoes->addStretch();
    // Shown while the selection is the receipts a box offered for new codes.
    lblSelecao = new QLabel(aba);
    lblSelecao->setObjectName(QStringLiteral("lblSelecao"));
    lblSelecao->setWordWrap(true);
    lblSelecao->hide();
    auto *layout = new QVBoxLayout(aba);
    layout->addLayout(topo);
    layout->addLayout(total);
    layout->addWidget(lblSelecao);
    layout->addWidget(tdbPesq, 1);
    layout->addLayout(botoes);
}

// Opens both connections inside one try. If either fails, both are reset and loading stops,
// leaving m_conexao null, which every action checks. Failures after that point are shown, but
// loading goes on with whatever could be read.
void frmBcoDiversos::carrega()
{
    try {
        m_conexao = std::make_unique<db::Connection>(gConexao);
        m_sistema = std::make_unique<db::Connection>(gConexaoSistema);
    } catch (const db::DbError &e) {
        m_conexao.reset();
        m_sistema.reset();
        erroBanco(e.text());
        return;
    }
    // A file made before receipts kept their payer gets the columns the runs
    // write (or is told, in words, why it cannot have them now); a remittance
    // run that stopped part-way (the program killed, the machine down) is
    // finished or undone before anything else.
    try {
        // A failure to add the columns is shown, and the pending-remittance check below still
        // runs.
        ensureBankColumns(*m_conexao);
    } catch (const db::DbError &e) {
        erroBanco(e.text());
    }
    try {
        // Whatever the settling of a stopped run ended in is shown before the window fills.
        // avisaPendente stays silent when there was nothing to settle.
        avisaPendente(finishPendingRemittance(*m_conexao));
    } catch (const db::DbError &e) {
        erroBanco(e.text());
    }

    // The slip text starts as not included in every new window; only Incluir_Texto turns it green.
    lblTexto->setText(msg::TextoNaoIncluido);
    pinta(lblTexto, Qt::red);

    // p and s stay default-built when either read fails, so the fields below are filled empty
    // instead of with part of the stored values.
    BankParameters p;
    SlipTextSettings s;
    try {
        p = readBankParameters(*m_conexao);
        s = readSlipTextSettings(*m_conexao);
    } catch (const db::DbError &e) {
        erroBanco(e.text());
    }
    for (int i = 0; i < 6; ++i)
        txtInstru[i]->setText(p.instrucoes[i]);
    txtTitulo->setText(s.titulo);
    // The stored path of the slip text is shown, not loaded. It is read only when the operator
    // includes it.
    lblTextoSelecionado->setText(s.arqway);

    // The remittance file: data folder, "SANTR" + condominium, today.
    mudaPastaR(Pasta_Dados());
    // The file name is the fixed prefix plus the condominium number padded by Zeros_Esquerda to
    // width 3.
    txtNomeR->setText(QStringLiteral("SANTR") + Zeros_Esquerda(gEmpat, 3));
    tdbDatagR->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
    tdbDatagR->setDate(QDate::currentDate());

    txtRBanco->setText(p.banco);
    lblBco->setText(nomeDoBanco(bankfields::leadingNumber(p.banco)));
    txtCodAgR->setText(p.agencia);
    txtCedenteR->setText(p.cedente);
    txtConvenioR->setText(p.convenio);
    txtCodCedente->setText(p.conta);
    mskCgcR->setMaskedText(p.cnpj);
    mskCpfR->setMaskedText(p.cpf);
    mskCarteiraR->setMaskedText(p.carteira);
    txtNnR->setText(p.ultimoNn);
    txtI1R->setText(p.instrucao1);
    txtI2R->setText(p.instrucao2);
    // The stored species is set before Enche_Especies fills the list, so that the list selects it
    // and keeps it.
    m_especieBoleto = p.especie;
    Enche_Especies();
    habilitaGrupo(p.banco);
    sstBco->setCurrentIndex(0);
    txtRBanco->setFocus();
}

// Looks the name up in the system database's banks table. It gives an empty string when there is
// no system connection, when the code is zero or negative, when no row matches, or when the query
// fails; callers treat an empty name as an unknown bank.
QString frmBcoDiversos::nomeDoBanco(qint64 codigo) const
{
    if (!m_sistema || codigo <= 0)
        return {};
    try {
        return m_sistema
            ->scalar(QStringLiteral("SELECT nome FROM bancos WHERE codigo = ?"), {codigo})
            .toString();
    } catch (const db::DbError &e) {
        // erroBanco is not const, hence the cast from this const lookup.
        const_cast<frmBcoDiversos *>(this)->erroBanco(e.text());
        return {};
    }
}

void frmBcoDiversos::erroBanco(const QString &texto)
{
    ui::msgCritical(texto, TituloErro);
}

// A run settled with nothing to report shows no box. An unchecked outcome, a target file that is
// not the program's, or any file left alone shows the exclamation icon; any other settled outcome
// shows the information icon.
void frmBcoDiversos::avisaPendente(const PendingRemittance &p)
{
    if (p.outcome == PendingRemittance::Outcome::None)
        return;
    // What the operator must check is a warning; a run settled cleanly, news.
    const bool confira = p.outcome == PendingRemittance::Outcome::Unchecked || p.targetNotOurs
                         || !p.leftAlone.isEmpty();
    ui::msgInfo(pendingRemittanceMessage(p), msg::Titulo,
                confira ? ui::Icon::Exclamation : ui::Icon::Information);
}

void frmBcoDiversos::mudaUnidadeR(int index)
{
    // leUnidadeEscolhida yields a root only when the drive can be read. With no value, the list
    // and the current folder stay as they were.
    if (const auto raiz = leUnidadeEscolhida(driDriveR, index, m_pastaR))
        mostraPastaR(driDriveR->itemText(index), *raiz);
}

void frmBcoDiversos::mudaPastaR(const QString &folder)
{
    // An empty path comes from activating a file item, which carries no folder, and is ignored.
    if (folder.isEmpty())
        return;
    // Read away from the window: a folder whose drive stopped answering is
    // left, and told.
    const FolderContents conteudo = readFolder(folder);
    if (conteudo.state == FolderContents::State::NoAnswer) {
        avisaUnidadeIlegivel();
        return;
    }
    // A path that is not a folder is passed over without a message, leaving the current folder in
    // place.
    if (conteudo.state != FolderContents::State::NotAFolder)
        mostraPastaR(folder, conteudo);
}

// m_pastaR becomes the cleaned absolute form of the folder, and arquivoRemessa builds the file
// path from it. The drive list is rebuilt on every call; when unidadeDe's root is not among the
// roots, indexOf gives -1 and no drive is current.
void frmBcoDiversos::mostraPastaR(const QString &folder, const FolderContents &conteudo)
{
    const QDir dir(folder);
    m_pastaR = QDir::cleanPath(dir.absolutePath());
    lblCaminhoR->setText(QDir::toNativeSeparators(m_pastaR));

    const QStringList roots = frmGAbre_Arq::unidades();
    const QString root = unidadeDe(m_pastaR, roots);
    driDriveR->clear();
    driDriveR->addItems(roots);
    driDriveR->setCurrentIndex(int(roots.indexOf(root)));

    dirPastaR->clear();
    // A root has no parent, so ".." is offered only below it. Its stored path is the cleaned
    // parent, for example "/dados/remessa/.." cleans to "/dados".
    if (!dir.isRoot()) {
        auto *acima = new QListWidgetItem(QStringLiteral(".."), dirPastaR);
        acima->setData(Qt::UserRole, QDir::cleanPath(m_pastaR + QStringLiteral("/..")));
    }
    // The folder's contents: its folders (opened by a double click or Enter),
    // then its files, so the operator sees the remittance files already there.
    const QIcon pasta = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon arquivo = style()->standardIcon(QStyle::SP_FileIcon);
    for (const QString &nome : conteudo.folders) {
        auto *item = new QListWidgetItem(pasta, nome, dirPastaR);
        item->setData(Qt::UserRole, QDir::cleanPath(m_pastaR + u'/' + nome));
    }
    for (const QString &nome : conteudo.files)
        new QListWidgetItem(arquivo, nome, dirPastaR);
}

// Exactly one side is enabled: remittance banks get Gerar Remessa, and every other bank gets the
// two barcode buttons.
void frmBcoDiversos::habilitaGrupo(const QString &banco)
{
    const bool remessa = isRemittanceGroup(banco);
    cmdCalcBarra->setEnabled(!remessa);
    cmdCalcBarraG->setEnabled(!remessa);
    cmdGerarR->setEnabled(remessa);
}

// Fills the species list for the bank in txtRBanco. For some banks it also disables both barcode
// buttons; it never enables them. The index that speciesIndex finds for m_especieBoleto becomes
// current, and keptSpecies decides what m_especieBoleto holds from then on.
void frmBcoDiversos::Enche_Especies()
{
    const SpeciesList &lista = speciesListFor(txtRBanco->text());
    cmbEspecieR->clear();
    cmbEspecieR->addItems(lista.items);
    if (speciesDisablesBarcode(txtRBanco->text())) {
        cmdCalcBarra->setEnabled(false);
        cmdCalcBarraG->setEnabled(false);
    }
    const int i = speciesIndex(lista, m_especieBoleto);
    cmbEspecieR->setCurrentIndex(i);
    m_especieBoleto = keptSpecies(lista, i);
}

bool frmBcoDiversos::confereBanco()
{
    // Only the leading number of the field counts. "1" gives 1 and is rewritten "001" by
    // Zeros_Esquerda; empty or non-numeric text gives 0, which clears the field and name and
    // accepts, so a field left empty is allowed.
    const qint64 codigo = bankfields::leadingNumber(txtRBanco->text());
    if (codigo == 0) {
        lblBco->clear();
        txtRBanco->clear();
        return true;
    }
    const QString tresDigitos = Zeros_Esquerda(codigo, 3);
    txtRBanco->setText(tresDigitos);
    bool aceito = true;
    const QString nome = nomeDoBanco(codigo);
    if (nome.isEmpty()) {
        // Unknown to the banks' table: emptied without a message.
        txtRBanco->clear();
        lblBco->clear();
        aceito = false;
    } else {
        lblBco->setText(nome);
    }
    // The code is read back after the lookup, so an unknown code, already cleared, skips the
    // accepted-bank check.
    const QString campo = txtRBanco->text();
    if (!campo.isEmpty() && !isAcceptedBank(campo)) {
        ui::msgBox(msg::BancoNaoProgramado, ui::Buttons::Ok, ui::Icon::None, std::nullopt,
                   msg::Titulo);
        txtRBanco->clear();
        lblBco->clear();
        aceito = false;
    } else if (hasNoBankRun(campo)) {
        // No slip, barcode or remittance exists for this bank: refused at once
        // instead of letting every run fail later.
        ui::msgBox(msg::BancoSemRotina, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   msg::Titulo);
        txtRBanco->clear();
        lblBco->clear();
        aceito = false;
    } else {
        // Only a bank that passed every check changes which run buttons are enabled.
        // Enche_Especies below runs on every path, so the species list always follows the field,
        // even when it was just cleared.
        habilitaGrupo(tresDigitos);
    }
    Enche_Especies();
    return aceito;
}

bool frmBcoDiversos::confereCnpj()
{
    // The check works on the typed digits, trimmed. An empty CNPJ is accepted; an invalid one is
    // selected whole and refused without a message, and the kit's leave handling gets that
    // refusal.
    const QString digitos = mskCgcR->clipText().trimmed();
    if (digitos.isEmpty() || Valida_CGC(digitos))
        return true;
    mskCgcR->selectAll();
    return false;
}

bool frmBcoDiversos::confereCarteira()
{
    // carteiraRule gives a message only when the bank refuses the typed carteira. That message is
    // shown and the field is refused; no message means it is accepted.
    const std::optional<QString> recusa =
        carteiraRule(txtRBanco->text(), mskCarteiraR->maskedText());
    if (!recusa)
        return true;
    ui::msgCritical(*recusa, msg::Titulo);
    return false;
}

void frmBcoDiversos::formataAgencia()
{
    const QString t = txtCodAgR->text().trimmed();
    // Only one to four digits are padded: "12" becomes "0012". Text with other characters, or more
    // than four digits, stays as typed for saveCheck to judge.
    if (!t.isEmpty() && bankfields::allDigits(t) && t.size() <= 4)
        txtCodAgR->setText(bankfields::zeroFill(t, 4));
}

void frmBcoDiversos::pesquisaBanco()
{
    // The general search window reads its title and table from these globals. gCancela is cleared
    // before it opens and again after a cancel, so a stale cancel cannot leak into the next
    // search.
    gTituloPesquisa = QStringLiteral("Pesquisa de Bancos");
    gTabelaPesquisa = QStringLiteral("Bancos");
    gCancela = false;
    frmPesqGeral::mostra(this);
    if (gCancela) {
        gCancela = false;
        return;
    }
    // A zero or non-numeric key empties the code and the name.
    const qint64 codigo = gChave.toLongLong();
    if (codigo > 0) {
        txtRBanco->setText(Zeros_Esquerda(codigo, 3));
    } else {
        txtRBanco->clear();
        lblBco->clear();
    }
    txtRBanco->setFocus();
    // As a Tab from the code field would: its check, then the next field.
    if (confereBanco())
        txtCodAgR->setFocus();
}

// Gathers every parameter as typed, masked fields with their mask. The species is the first two
// characters of the list's text.
BankParameters frmBcoDiversos::parametrosDigitados() const
{
    BankParameters p;
    p.banco = txtRBanco->text();
    p.agencia = txtCodAgR->text();
    p.conta = txtCodCedente->text();
    p.cedente = txtCedenteR->text();
    p.cnpj = mskCgcR->maskedText();
    p.convenio = txtConvenioR->text();
    p.cpf = mskCpfR->maskedText();
    p.carteira = mskCarteiraR->maskedText();
    p.ultimoNn = txtNnR->text();
    p.especie = cmbEspecieR->currentText().left(2);
    p.instrucao1 = txtI1R->text();
    p.instrucao2 = txtI2R->text();
    for (int i = 0; i < 6; ++i)
        p.instrucoes[i] = txtInstru[i]->text();
    return p;
}

void frmBcoDiversos::focaCampo(Field campo)
{
    // Any field other than bank, agency, account and convênio lands on the carteira. The first tab
    // is shown before focusing, since every one of these fields lives there.
    QWidget *w = campo == Field::Banco      ? static_cast<QWidget *>(txtRBanco)
                 : campo == Field::Agencia  ? txtCodAgR
                 : campo == Field::Conta    ? txtCodCedente
                 : campo == Field::Convenio ? txtConvenioR
                                            : mskCarteiraR;
    sstBco->setCurrentIndex(0);
    w->setFocus();
}

// Checks in the order the fields are left, then saves. A bank code is checked again only when it
// is not accepted or has no run; confereBanco then clears it and refuses. The carteira check is
// skipped for bank code "104". After saveCheck, the parameters are saved with the report title and
// slip text path. It returns true only after a successful save, and then focuses the agency field.
bool frmBcoDiversos::Grava()
{
    if (!m_conexao)
        return false;
    // The checks made on leaving the fields hold for a save by mouse too.
    const QString banco = txtRBanco->text();
    if (!banco.isEmpty() && (!isAcceptedBank(banco) || hasNoBankRun(banco)) && !confereBanco()) {
        focaCampo(Field::Banco);
        return false;
    }
    if (!confereCnpj()) {
        sstBco->setCurrentIndex(0);
        mskCgcR->setFocus();
        return false;
    }
    if (txtRBanco->text() != u"104" && !confereCarteira()) {
        focaCampo(Field::Carteira);
        return false;
    }
    // The agency is padded before the parameters are gathered, so a saved "12" is stored as
    // "0012".
    formataAgencia();
    const BankParameters p = parametrosDigitados();
    if (const std::optional<SaveRefusal> recusa = saveCheck(p)) {
        ui::msgCritical(recusa->message, msg::Titulo);
        focaCampo(recusa->field);
        return false;
    }
    try {
        saveBankParameters(*m_conexao, p, {txtTitulo->text(), lblTextoSelecionado->text()});
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return false;
    }
    focaCampo(Field::Agencia);
    return true;
}

void frmBcoDiversos::Incluir_Texto()
{
    // Carrega_Texto reads the path from the global gArquivoTexto, so the shown path is copied
    // there first. An empty path is refused before any file access.
    gArquivoTexto = lblTextoSelecionado->text();
    if (gArquivoTexto.isEmpty()) {
        ui::msgBox(msg::SemTexto);
        return;
    }
    // Asked away from the window: a saved path on a share that stopped
    // answering is told inaccessible after a few seconds.
    if (!isFileWithin(gArquivoTexto).value_or(false) || !Carrega_Texto()) {
        ui::msgBox(msg::TextoInacessivel);
        return;
    }
    pinta(lblTexto, QColor(0x00, 0xC0, 0x00));
    lblTexto->setText(msg::TextoIncluido);
}

void frmBcoDiversos::Trocar_Texto()
{
    {
        frmGAbre_Arq escolha(this);
        ui::execModal(&escolha);
    }
    // An empty result or "X" counts as no file chosen, and the old path stays.
    if (gArquivoTexto.isEmpty() || gArquivoTexto == u"X") {
        ui::msgCritical(msg::NenhumArquivo, msg::Titulo);
        return;
    }
    try {
        // The path is saved before it is shown, so a failed save leaves the label on the previous
        // path.
        saveSlipTextPath(*m_conexao, gArquivoTexto);
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return;
    }
    lblTextoSelecionado->setText(gArquivoTexto);
}

void frmBcoDiversos::Sair()
{
    // Inside an MDI area, the nearest enclosing subwindow is closed, which closes this widget with
    // it. A free-standing window closes itself.
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
            sub->close();
            return;
        }
    }
    close();
}

void frmBcoDiversos::closeEvent(QCloseEvent *event)
{
    // The instruction lines are kept on closing, saved or not; nothing else.
    if (m_conexao && !m_fechado) {
        std::array<QString, 6> linhas;
        for (int i = 0; i < 6; ++i)
            linhas[i] = txtInstru[i]->text();
        try {
            saveInstructions(*m_conexao, linhas);
        } catch (const db::DbError &e) {
            erroBanco(e.text());
        }
        m_fechado = true;
    }
    event->accept();
}

// ---- the selection -----------------------------------------------------------

namespace {
// A null or invalid date gives an empty cell. Full dates are written here, and the list shows
// two-digit years for date columns while still sorting on the whole date.
QString dataCurta(const db::Row &r, const char *coluna)
{
    const QDate d = r.date(QString::fromLatin1(coluna));
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
} // namespace

// Builds the filter from the tab: the state from the three radio buttons, each non-empty range
// from the checked filter rows, and, while the re-emit box is unchecked, only receipts not yet
// sent to the bank.
billing::ReceiptFilter frmBcoDiversos::filtroDasLinhas()
{
    billing::ReceiptFilter filtro;
    filtro.state = optA->isChecked()   ? billing::ReceiptState::Abertos
                   : optB->isChecked() ? billing::ReceiptState::Baixados
                                       : billing::ReceiptState::Todos;
    // A row left incomplete would match nothing: the shared row check empties it.
    for (const billing::FilterRange &r : fraParSel->confereLinhas())
        if (!r.isEmpty())
            filtro.ranges << r;
    filtro.onlyNotSentToBank = !chkReemite->isChecked();
    return filtro;
}

void frmBcoDiversos::Selecionar()
{
    if (!m_conexao)
        return;
    tdbPesq->clearRows();
    const billing::ReceiptFilter filtro = filtroDasLinhas();
    // The rows as the offer left them show the range of its receipts, which
    // may hold others between them: the selection stays the offered ones.
    if (m_oferta) {
        // The rows' WHERE text and parameters are compared with those recorded when the offer was
        // shown. Only an exact match re-applies the offer; any change to the rows, the state or
        // the re-emit box makes this an ordinary selection.
        const billing::ReceiptSelection linhas = filtro.selection(QStringLiteral("Recibos"));
        if (linhas.where == m_oferta->linhas.where && linhas.params == m_oferta->linhas.params) {
            aplicaOferta(m_oferta->recibos, {}, Momento::Selecionar);
            return;
        }
    }
    // An ordinary listing drops any offer.
    listaSelecao(selectionOf(filtro));
}

void frmBcoDiversos::mostraLinhas(const db::Rows &linhas)
{
    // Each row's total is added as Money before its text is made, so the total label adds exact
    // amounts and not the formatted strings. The ten cells follow the column order set in
    // montaSelecao.
    ui::setBusy(true);
    Money total;
    QVector<QStringList> itens;
    itens.reserve(linhas.size());
    for (const db::Row &r : linhas) {
        const Money valor = r.money(QStringLiteral("vtotal"));
        total += valor;
        itens << QStringList{r.text(QStringLiteral("codigo")), dataCurta(r, "demis"),
                             dataCurta(r, "dvencto"),          dataCurta(r, "drecbto"),
                             r.text(QStringLiteral("codap")),  r.text(QStringLiteral("tipcob")),
                             r.text(QStringLiteral("nome")),   valor.toString(),
                             r.text(QStringLiteral("codbco")), dataCurta(r, "demisbco")};
    }
    tdbPesq->setRows(std::move(itens));
    lblTotal->setText(total.toCurrency());
    ui::setBusy(false);
}

// Runs the selection's list query and shows its rows. m_selecao is replaced, and the offer
// dropped, only when rows were found; on a failed query or an empty result it returns false and
// keeps the previous selection.
bool frmBcoDiversos::listaSelecao(const Selecao &selecao)
{
    db::Rows linhas;
    try {
        linhas = selecao.lista.run(*m_conexao);
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return false;
    }
    if (linhas.isEmpty()) {
        ui::msgInfo(msg::SemPrestacoes);
        return false;
    }
    mostraLinhas(linhas);
    m_selecao = selecao;
    m_oferta.reset();
    lblSelecao->hide();
    return true;
}

void frmBcoDiversos::ofereceRefazer(const OutdatedCodes &fora, const QString &banco)
{
    // Builds the explanation for receipts whose codes no longer match their amount or due date,
    // worded for this window.
    const QString texto = outdatedCodesMessage(fora, banco, RemedyAt::BankWindow);
    // A settled receipt was paid: it is named, never offered to a run.
    if (fora.open.isEmpty()) {
        ui::msgBox(texto, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, msg::Titulo);
        return;
    }
    // The run that makes their codes again works on the selection: with only
    // them in it, the bank is not sent again the receipts that did not change.
    if (ui::msgBox(texto, ui::Buttons::YesNo, ui::Icon::Exclamation, ui::Answer::Yes, msg::Titulo)
        != ui::Answer::Yes)
        return;
    // Sim means these receipts only, also when the world changed while the
    // box was up: none left, and nothing else is selected.
    const bool restou = aplicaOferta(fora.open, {}, Momento::Pergunta);
    sstBco->setCurrentIndex(2);
    if (!restou) {
        cmdSelRec->setFocus();
        return;
    }
    (isRemittanceBank(banco) ? cmdGerarR : cmdCalcBarraG)->setFocus();
}

namespace {
// "fica"/"ficam" and the like, by how many receipts a sentence names.
QString porNumero(const QList<LeftOut> &fora, const char *um, const char *varios)
{
    // The singular form for exactly one receipt, the plural for any other count.
    return QString::fromUtf8(fora.size() == 1 ? um : varios);
}

// Why nothing of an offer is left to make codes for.
QString nadaRestou(const QList<LeftOut> &fora, bool naPergunta)
{
    // Becomes true when any receipt's fate is something other than "baixado", and then the text
    // says "settled or deleted" instead of "paid".
    bool excluido = false;
    for (const LeftOut &l : fora)
        excluido = excluido || l.what != u"baixado";
    return QStringLiteral("%1, em outra estação %2: %3 não precisa de novo boleto nem de novos "
                          "códigos. Não há o que gerar para %4, e a seleção foi esvaziada.")
        .arg(naPergunta ? QStringLiteral("Enquanto a pergunta estava na tela")
                        : QStringLiteral("Depois que foram oferecidos para novos códigos"),
             fatePhrase(fora),
             excluido ? QStringLiteral("recibo baixado ou excluído")
                      : QStringLiteral("recibo pago"),
             porNumero(fora, "ele", "eles"));
}
} // namespace

// Reads the named receipts that are still open. The named ones not found get their fate from
// fateOfReceipts, added to jaFora. For example, offering 000101 and 000102 when only 000101 is
// still open shows 000101 alone, selects it alone and reports 000102's fate. It returns false when
// nothing is left, after emptying the selection.
bool frmBcoDiversos::aplicaOferta(const QStringList &recibos, QList<LeftOut> jaFora, Momento quando)
{
    db::Rows linhas;
    QStringList achados;
    try {
        if (!recibos.isEmpty())
            linhas = openReceiptsNamed(recibos).lista.run(*m_conexao);
        QStringList faltam;
        for (const db::Row &r : linhas)
            achados << r.text(QStringLiteral("codigo"));
        for (const QString &n : recibos)
            if (!achados.contains(n))
                faltam << n;
        jaFora << fateOfReceipts(*m_conexao, faltam);
    } catch (const db::DbError &e) {
        // What the box offered cannot be read: nothing else stays selected.
        esvaziaSelecao();
        erroBanco(e.text());
        return false;
    }
    if (linhas.isEmpty()) {
        esvaziaSelecao();
        // After a run, depoisDaRodada builds the text itself, so no box is shown here then. A box
        // appears only when something was reported gone.
        if (quando != Momento::Rodada && !jaFora.isEmpty())
            ui::msgBox(nadaRestou(jaFora, quando == Momento::Pergunta), ui::Buttons::Ok,
                       ui::Icon::Exclamation, std::nullopt, msg::Titulo);
        return false;
    }
    mostraLinhas(linhas);
    // The selection is rebuilt from the numbers found, not from the number range that the rows
    // will show, so receipts between them stay out.
    m_selecao = openReceiptsNamed(achados);
    mostraSelecaoOferecida(achados, jaFora);
    return true;
}

void frmBcoDiversos::mostraSelecaoOferecida(const QStringList &recibos, const QList<LeftOut> &fora)
{
    // The rows show the range of the receipts listed, as the clerk would
    // select them again (sent ones included), and the line above the list
    // says that the selection is those receipts alone.
    QStringList ordem = recibos;
    // Sorted so the first row's range runs from the lowest to the highest number. The list is
    // never empty here, because aplicaOferta calls this only when rows were found.
    ordem.sort();
    fraParSel->mostra(
        0, billing::FilterRange::text(billing::FilterField::NrRecibo, ordem.first(), ordem.last()));
    for (int i = 1; i < billing::ReceiptFilterRows::Rows; ++i)
        fraParSel->limpa(i);
    // Abertos and the re-emit box are set so that the rows, read back through filtroDasLinhas,
    // give the selection that m_oferta records. Selecionar compares against exactly this.
    optA->setChecked(true);
    chkReemite->setChecked(true);
    m_oferta = Oferta{ordem, filtroDasLinhas().selection(QStringLiteral("Recibos"))};
    QString texto =
        (ordem.size() == 1
             ? QStringLiteral("Seleção: somente o Recibo %1, oferecido para novos códigos; com as "
                              "linhas como estão, [Selecionar] seleciona de novo somente ele.")
             : QStringLiteral("Seleção: somente os Recibos %1, oferecidos para novos códigos; com "
                              "as linhas como estão, [Selecionar] seleciona de novo somente eles."))
            .arg(ordem.join(QStringLiteral(", ")));
    if (!fora.isEmpty())
        texto += QStringLiteral(" Em outra estação %1 e %2 fora da seleção.")
                     .arg(fatePhrase(fora), porNumero(fora, "ficou", "ficaram"));
    lblSelecao->setText(texto);
    lblSelecao->show();
}

// Gives an empty text, and leaves the selection untouched, when the run left nothing out.
// Otherwise the offer's receipts minus those left out become the selection again. For example,
// offered 1, 2 and 3 with 2 paid meanwhile: aplicaOferta gets 1 and 3. With no offer, nothing
// remains and the selection is emptied.
QString frmBcoDiversos::depoisDaRodada(const QList<LeftOut> &fora, bool remessa, bool nenhumGerado)
{
    if (fora.isEmpty())
        return {};
    // Any receipt reported as "baixado" adds the clause that a paid receipt needs no new slip.
    const bool pago = std::any_of(fora.begin(), fora.end(),
                                  [](const LeftOut &l) { return l.what == u"baixado"; });
    QString texto =
        QStringLiteral("Em outra estação %1 depois da seleção e %2 %3%4")
            .arg(fatePhrase(fora), porNumero(fora, "ficou", "ficaram"),
                 remessa ? QStringLiteral("fora do arquivo remessa")
                         : QStringLiteral("sem novos códigos"),
                 pago ? QStringLiteral(
                     ": um recibo pago não precisa de novo boleto nem de novos códigos.")
                      : QStringLiteral("."));
    if (nenhumGerado)
        texto += remessa ? QStringLiteral(" Nenhum arquivo remessa foi gerado")
                         : QStringLiteral(" Nenhum código foi calculado");
    // The selection follows what the run took: the receipts it left out as
    // settled or deleted leave it, and the line above the list names them.
    QStringList restantes = m_oferta ? m_oferta->recibos : QStringList();
    for (const LeftOut &l : fora)
        restantes.removeAll(l.codigo);
    if (restantes.isEmpty()) {
        esvaziaSelecao();
        if (nenhumGerado)
            texto += QStringLiteral(", e a seleção foi esvaziada.");
    } else {
        aplicaOferta(restantes, fora, Momento::Rodada);
        if (nenhumGerado)
            texto += u'.';
    }
    return texto;
}

// Limpa_Selecao leaves the total label as it was, so it is zeroed here in currency form.
void frmBcoDiversos::esvaziaSelecao()
{
    Limpa_Selecao();
    lblTotal->setText(Money().toCurrency());
}

void frmBcoDiversos::Limpa_Selecao()
{
    // Clears every filter row, the list, the selection and the offer, and hides the offer line, so
    // that the next Selecionar starts from nothing.
    for (int i = 0; i < billing::ReceiptFilterRows::Rows; ++i)
        fraParSel->limpa(i);
    tdbPesq->clearRows();
    m_selecao = {};
    m_oferta.reset();
    lblSelecao->hide();
}

void frmBcoDiversos::Filtrar()
{
    // Modal filter window. Pesquisar later reads whatever filter is stored, falling back to open
    // receipts when there is none.
    frmFiltro filtro(this);
    ui::execModal(&filtro);
}

void frmBcoDiversos::Pesquisar()
{
    if (!m_conexao)
        return;
    ui::setBusy(false);
    billing::ReceiptSelection conta, lista;
    try {
        // The stored filter, or open receipts when none is stored, gives both a count query and
        // the picker's list. The count runs first, so an empty result shows a message instead of
        // an empty picker.
        const billing::ReceiptFilter filtro = billing::storedReceiptFilter(*m_conexao)
                                                  .value_or(billing::ReceiptFilter::openReceipts());
        conta = filtro.countStatement();
        lista = billing::pickerList(filtro);
        if (m_conexao->scalar(conta.where, conta.params).toLongLong() <= 0) {
            ui::msgInfo(msg::SemRecibosFiltro);
            return;
        }
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return;
    }
    gTituloPesquisa = QStringLiteral("Recibos Conforme Filtro");
    gCancela = false;
    frmPesqRec::mostra(db::Query{lista.where, lista.params}, this);
    if (gCancela) {
        gCancela = false;
        txtNrRecibo->setFocus();
        return;
    }
    // The chosen key is padded by Zeros_Esquerda to six characters, the width of txtNrRecibo.
    txtNrRecibo->setText(Zeros_Esquerda(gChave, 6));
}

// ---- the runs -------------------------------------------------------------------

QString frmBcoDiversos::arquivoRemessa() const
{
    // The name typed plus ".TXT", inside m_pastaR. For example "SANTR007" in /dados becomes
    // /dados/SANTR007.TXT.
    return QDir(m_pastaR).filePath(txtNomeR->text() + QStringLiteral(".TXT"));
}

void frmBcoDiversos::Calcula_Barra()
{
    // The single receipt with the same columns as a selection, so a print
    // after it finds the unit's columns too.
    m_selecao = singleReceipt(txtNrRecibo->text());
    m_oferta.reset();
    lblSelecao->hide();
    Gerar_Barras();
}

// Refuses, in this order: a bank with no run, a bank that uses remittance, an empty selection,
// bank "001" with a convênio that is not exactly 7 characters, and a missing generation date. Only
// then do the codes get computed for the selection.
void frmBcoDiversos::Gerar_Barras()
{
    if (!m_conexao)
        return;
    const QString banco = txtRBanco->text();
    if (hasNoBankRun(banco)) {
        ui::msgBox(msg::BancoSemRotina, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   msg::Titulo);
        return;
    }
    if (!isSlipBank(banco)) {
        ui::msgBox(msg::UtilizaRemessa, ui::Buttons::Ok, ui::Icon::None, std::nullopt,
                   QStringLiteral("Atenção !!"));
        return;
    }
    if (m_selecao.isEmpty()) {
        ui::msgBox(msg::FaltaSelecao);
        sstBco->setCurrentIndex(2);
        cmdSelRec->setFocus();
        return;
    }
    if (banco == u"001" && txtConvenioR->text().size() != 7) {
        ui::msgBox(msg::Convenio001);
        return;
    }
    if (!tdbDatagR->date().isValid()) {
        ui::msgCritical(msg::FaltaDataGeracao, msg::Titulo);
        return;
    }
    const SlipBankParams p{banco, txtCodAgR->text(), txtCodCedente->text(), txtConvenioR->text(),
                           mskCarteiraR->maskedText()};
    ui::setBusy(true);
    std::variant<BarcodeRun, RunError> r;
    try {
        // The run gets the typed bank data, the payer choice, the selection's receipt numbers and
        // the generation date.
        r = runBarcodes(*m_conexao, p, optInqRe->isChecked(), m_selecao.recibos, tdbDatagR->date());
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        erroBanco(e.text());
        return;
    }
    ui::setBusy(false);
    if (const RunError *e = std::get_if<RunError>(&r)) {
        avisaPendente(e->pendente);
        // A refused run is told as the bank checks are: no icon.
        if (e->kind == RunError::Kind::NoRows)
            ui::msgInfo(e->message, QStringLiteral("Atenção !"));
        else
            ui::msgBox(e->message, ui::Buttons::Ok, ui::Icon::None, std::nullopt, msg::Titulo);
        return;
    }
    const BarcodeRun &feito = std::get<BarcodeRun>(r);
    avisaPendente(feito.pendente);
    // The offered receipts settled or deleted since are named with the run's end.
    const QString baixados = depoisDaRodada(feito.goneSinceChosen, false, feito.receipts == 0);
    if (feito.receipts > 0)
        ui::msgBox(baixados.isEmpty() ? msg::BarrasCalculadas
                                      : msg::BarrasCalculadas + u'\n' + baixados,
                   ui::Buttons::Ok, ui::Icon::None, std::nullopt, QStringLiteral("Atenção"));
    else if (!baixados.isEmpty())
        ui::msgBox(baixados, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, msg::Titulo);
    // Receipts the run skipped for its own reasons are told after the result, in a separate box.
    if (!feito.leftOut.isEmpty())
        ui::msgBox(leftOutMessage(feito.leftOut, false), ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, msg::Titulo);
}

// Refuses, in this order: a bank that does not use remittance, an empty selection, a missing or
// invalid file name, and a missing date. It then settles any stopped run, checks the target file,
// asks before replacing it, and runs.
void frmBcoDiversos::Gerar_Remessa()
{
    if (!m_conexao)
        return;
    const QString banco = txtRBanco->text();
    if (!isRemittanceBank(banco)) {
        ui::msgBox(msg::NaoUtilizaRemessa, ui::Buttons::Ok, ui::Icon::None, std::nullopt,
                   QStringLiteral("Atenção !!"));
        return;
    }
    if (m_selecao.isEmpty()) {
        ui::msgBox(msg::FaltaSelecao);
        sstBco->setCurrentIndex(2);
        cmdSelRec->setFocus();
        return;
    }
    if (txtNomeR->text().trimmed().isEmpty() || !isPlainFileName(txtNomeR->text())) {
        // One check, two messages: an empty name and a name that is not a plain file name are told
        // apart.
        ui::msgInfo(txtNomeR->text().trimmed().isEmpty() ? msg::FaltaNomeArquivo
                                                         : msg::NomeArquivoInvalido,
                    QStringLiteral("Atenção !"));
        sstBco->setCurrentIndex(0);
        txtNomeR->setFocus();
        return;
    }
    if (!tdbDatagR->date().isValid()) {
        ui::msgCritical(msg::FaltaDataGeracao, msg::Titulo);
        sstBco->setCurrentIndex(0);
        tdbDatagR->setFocus();
        return;
    }
    // A stopped run is settled first: what it leaves under the file's name
    // is what the overwrite question asks about.
    try {
        const PendingRemittance pendente = finishPendingRemittance(*m_conexao);
        avisaPendente(pendente);
        // An unchecked settling always ends this attempt, whether or not the operator sets the
        // stopped run aside, so a new file is never written over one in doubt.
        if (pendente.outcome == PendingRemittance::Outcome::Unchecked) {
            // The way out when what could settle it is gone for good: asked,
            // never assumed.
            if (canSetPendingRemittanceAside(pendente)
                && ui::msgBox(setAsideQuestion(pendente), ui::Buttons::YesNo, ui::Icon::Question,
                              ui::Answer::No, msg::Titulo)
                       == ui::Answer::Yes) {
                const SetAside posto = setPendingRemittanceAside(*m_conexao, pendente);
                ui::msgInfo(posto.message, msg::Titulo,
                            posto.done ? ui::Icon::Information : ui::Icon::Exclamation);
            }
            return;
        }
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return;
    }
    const QString caminho = arquivoRemessa();
    // What may not be replaced is refused before the question, in the run's
    // own words: the operator is never asked to replace what will be refused.
    // The old file is replaced only by a complete new one, at the end, and
    // only the file the question was about: read by its content first. All
    // looked at away from the window: a drive that stopped answering since
    // its folder was chosen is told as the folder list tells it.
    struct Visto
    {
        QString causa;
        bool existe = false;
        std::optional<RemittanceMarker::Content> achado;
    };
    const std::optional<Visto> visto = lookWithin<Visto>([caminho] {
        Visto v;
        // A file that may not be written has a cause, and then its existence is not looked at. Its
        // content is read only when it exists, so the run can later tell whether it is still the
        // same file.
        v.causa = db::refusedFileCause(caminho);
        v.existe = v.causa.isEmpty() && QFileInfo::exists(caminho);
        if (v.existe)
            v.achado = remittanceFileContent(caminho);
        return v;
    });
    // No answer from the look means the drive stopped answering, and it is told the way the folder
    // list tells it.
    if (!visto) {
        avisaUnidadeIlegivel();
        return;
    }
    if (!visto->causa.isEmpty()) {
        ui::msgBox(db::cannotWrite(caminho, visto->causa), ui::Buttons::Ok, ui::Icon::None,
                   std::nullopt, msg::Titulo);
        return;
    }
    const bool substitui = visto->existe;
    const std::optional<RemittanceMarker::Content> &achado = visto->achado;
    // Only an existing file is asked about, and anything but Yes stops here with nothing written.
    if (substitui
        && ui::msgBox(msg::Sobregrava, ui::Buttons::YesNo, ui::Icon::None, std::nullopt,
                      QStringLiteral("Atenção"))
               != ui::Answer::Yes)
        return;

    RemittanceParams p;
    p.bank = banco;
    p.agency = txtCodAgR->text();
    p.account = txtCodCedente->text();
    p.companyName = txtCedenteR->text();
    p.convenio = txtConvenioR->text();
    p.cpf = mskCpfR->maskedText();
    p.cnpj = mskCgcR->maskedText();
    p.carteira = mskCarteiraR->maskedText();
    p.species = cmbEspecieR->currentText();
    p.instruction1 = txtI1R->text();
    p.instruction2 = txtI2R->text();
    p.lastNossoNumero = txtNnR->text();
    p.generationDate = tdbDatagR->date();

    ui::setBusy(true);
    std::variant<RemittanceRun, RunError> r;
    try {
        // When the old file's content was read, that content is what the run may replace.
        // Otherwise the bare yes/no of substitui is passed.
        r = runRemittance(*m_conexao, p, optInqRe->isChecked(), m_selecao.recibos, caminho,
                          achado ? ReplaceAgreed(*achado) : ReplaceAgreed(substitui));
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        erroBanco(e.text());
        return;
    }
    ui::setBusy(false);
    if (const RunError *e = std::get_if<RunError>(&r)) {
        avisaPendente(e->pendente);
        // A refused run is told as the bank checks are: no icon.
        if (e->kind == RunError::Kind::Refused)
            ui::msgBox(e->message, ui::Buttons::Ok, ui::Icon::None, std::nullopt, msg::Titulo);
        else
            ui::msgInfo(e->message, QStringLiteral("Atenção !"));
        return;
    }
    const RemittanceRun &feito = std::get<RemittanceRun>(r);
    avisaPendente(feito.pendente);
    // One box for receipts the run left out of the file, shown on both exits below.
    const auto foraDoArquivo = [&feito] {
        ui::msgBox(leftOutMessage(feito.leftOut, true), ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, msg::Titulo);
    };
    // The offered receipts settled or deleted since are named with the run's end.
    const QString baixados = depoisDaRodada(feito.goneSinceChosen, true, feito.receipts == 0);
    // With zero receipts the last nosso número is not updated and Grava is not called.
    if (feito.receipts == 0) {
        // Every receipt changed meanwhile: no file, nothing marked or saved.
        if (!baixados.isEmpty())
            ui::msgBox(baixados, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt, msg::Titulo);
        if (!feito.leftOut.isEmpty())
            foraDoArquivo();
        return;
    }
    // The new last nosso número is shown first, so that the Grava at the end saves it with the
    // other parameters. If Grava refuses a field, the number stays shown but unsaved.
    if (!feito.lastNossoNumero.isEmpty())
        txtNnR->setText(feito.lastNossoNumero);
    const QString fim =
        QStringLiteral("Arquivo Finalizado, foram gerados %1 recibos neste arquivo !")
            .arg(Zeros_Esquerda(feito.receipts, 4));
    ui::msgInfo(baixados.isEmpty() ? fim : fim + u'\n' + baixados,
                QStringLiteral("Finalização..."));
    if (!feito.leftOut.isEmpty())
        foraDoArquivo();
    Grava();
}

// ---- slip printing ---------------------------------------------------------------

void frmBcoDiversos::Imprimir()
{
    if (!m_conexao)
        return;
    // Text whose leading number is not positive is refused, and so is text starting with a minus
    // sign, such as "-5".
    if (bankfields::leadingNumber(txtNrRecibo->text()) <= 0
        || txtNrRecibo->text().trimmed().startsWith(u'-')) {
        ui::msgBox(msg::SemNumeroRecibo);
        txtNrRecibo->setFocus();
        return;
    }
    const QString banco = txtRBanco->text();
    db::Rows recibo;
    try {
        recibo = singleReceipt(txtNrRecibo->text()).lista.run(*m_conexao);
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return;
    }
    if (recibo.isEmpty()) {
        ui::msgBox(msg::ReciboNaoLocalizado);
        return;
    }
    // A single-receipt query; its first row is the receipt.
    const db::Row &r = recibo[0];
    if (!hasSlipCodes(r)) {
        ui::msgBox(msg::SemCodigos, ui::Buttons::Ok, ui::Icon::None, std::nullopt, msg::Titulo);
        return;
    }
    // With no slip template for the bank, printing stops without a message.
    if (slipTemplate(banco).isEmpty())
        return;
    // A settled receipt prints no slip, whatever its codes: told before any
    // check of them, so nothing offers it new ones.
    if (!isOpenReceipt(r)) {
        ui::msgBox(msg::ReciboBaixado, ui::Buttons::Ok, ui::Icon::None, std::nullopt, msg::Titulo);
        return;
    }
    // A slip carries the codes of the bank it was made for, never another's.
    if (codedForAnotherBank(r, banco)) {
        ui::msgCritical(anotherBankMessage(r, banco), msg::Titulo);
        return;
    }
    // Nor codes that charge another amount or due date than the slip states.
    if (slipCodesOutdated(r)) {
        // Only this receipt is offered for new codes, as an open one; the settled list is empty.
        ofereceRefazer({{r.text(QStringLiteral("codigo"))}, {}}, banco);
        return;
    }
    // The carteira in the one form every slip prints, never with the mask's prompts.
    Imprime_Boletos(recibo, banco, slipCarteira(banco, mskCarteiraR->maskedText()));
}

// Prints the current selection, read again first, since the list on screen may be older than the
// receipts. An empty list or empty selection sends the operator to the selection tab.
void frmBcoDiversos::Impressao_Selecao()
{
    if (!m_conexao)
        return;
    if (tdbPesq->rowCount() == 0 || m_selecao.isEmpty()) {
        ui::msgBox(msg::SemGrupo);
        sstBco->setCurrentIndex(2);
        cmdSelRec->setFocus();
        return;
    }
    db::Rows linhas;
    try {
        linhas = m_selecao.lista.run(*m_conexao);
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return;
    }
    if (linhas.isEmpty()) {
        ui::msgInfo(msg::SelecaoVazia, QStringLiteral("Atenção !"));
        return;
    }
    const QString banco = txtRBanco->text();
    if (slipTemplate(banco).isEmpty()) {
        ui::msgCritical(msg::SemModelo, msg::Titulo);
        return;
    }
    const QString carteira = slipCarteira(banco, mskCarteiraR->maskedText());
    // The state the selection asked for, kept: a Sim below selects others.
    const billing::ReceiptState estado = m_selecao.state;

    // While any box below is up, another station may settle, alter or delete
    // receipts: after the boxes, what prints is read again by number, and
    // what that reading leaves out or finds changed is told in turn, until a
    // reading is followed by no box.
    db::Rows imprimir = linhas;
    QList<LeftOut> idos;
    OutdatedCodes oferecidos; // every receipt of this print offered for new codes
    // Each pass reports receipts that a re-read dropped, removes rows without codes or coded for
    // another bank, and offers outdated ones for new codes. If any box appeared and rows remain,
    // the rows are read again and the pass repeats. For example, pass 1 drops two uncoded rows and
    // shows a box; pass 2 finds nothing and prints.
    for (;;) {
        bool avisou = false;
        if (!idos.isEmpty()) {
            ui::msgBox(leftOutOfPrintMessage(idos), ui::Buttons::Ok, ui::Icon::Exclamation,
                       std::nullopt, msg::Titulo);
            avisou = true;
        }
        // Only slips that can be paid: with their codes, made for this bank.
        int semCodigos = 0, outroBanco = 0;
        // The lambda returns true to remove a row, counting it as uncoded or as coded for another
        // bank; rows that pass return false and stay.
        imprimir.rows.removeIf([&](const db::Row &r) {
            if (!hasSlipCodes(r))
                ++semCodigos;
            else if (codedForAnotherBank(r, banco))
                ++outroBanco;
            else
                return false;
            return true;
        });
        if (semCodigos + outroBanco > 0) {
            ui::msgInfo(QStringLiteral("%1 recibo(s) da seleção ficaram fora da impressão: %2 sem "
                                       "código de barra calculado e %3 calculado(s) para outro "
                                       "banco.")
                            .arg(semCodigos + outroBanco)
                            .arg(semCodigos)
                            .arg(outroBanco),
                        msg::Titulo);
            avisou = true;
        }
        // Nor those whose amount or due date changed after their codes were
        // made. Offered again with those offered before, so a Sim keeps them all.
        if (const OutdatedCodes fora = leaveOutOutdatedCodes(imprimir); !fora.isEmpty()) {
            // Offers from earlier passes are kept and sorted with the new ones, so each question
            // names every receipt of this print with outdated codes.
            oferecidos.open << fora.open;
            oferecidos.settled << fora.settled;
            oferecidos.open.sort();
            oferecidos.settled.sort();
            ofereceRefazer(oferecidos, banco);
            avisou = true;
        }
        if (imprimir.isEmpty() || !avisou)
            break;
        try {
            // The re-read keeps the state saved before the loop, since a Yes in ofereceRefazer may
            // already have replaced m_selecao with other receipts.
            ReadAgain agora = readAgain(*m_conexao, imprimir, estado, true);
            imprimir = std::move(agora.rows);
            idos = std::move(agora.leftOut);
        } catch (const db::DbError &e) {
            erroBanco(e.text());
            return;
        }
    }
    if (imprimir.isEmpty())
        return;
    ui::setBusy(true);
    Imprime_Boletos(imprimir, banco, carteira);
    ui::setBusy(false);
}

// Fills the bank's slip template for the given rows and opens its preview. Cedente, agency,
// account and convênio come from the saved parameters, not the fields, so unsaved edits do not
// print. The species is m_especieBoleto. The rows must not be empty: the first nosso número is
// taken from the first row.
void frmBcoDiversos::Imprime_Boletos(const db::Rows &recibos, const QString &banco,
                                     const QString &carteira)
{
    SlipFormulaInput in;
    in.bank = banco;
    in.carteira = carteira;
    in.especie = m_especieBoleto;
    try {
        const BankParameters gravados = readBankParameters(*m_conexao);
        in.cedente = gravados.cedente;
        in.agencia = gravados.agencia;
        in.conta = gravados.conta;
        in.convenio = gravados.convenio;
        in.firstNossoNumero = recibos[0].text(QStringLiteral("nrbco"));
        in.dataProc = tdbDatagR->date().isValid()
                          ? tdbDatagR->date().toString(QStringLiteral("dd/MM/yyyy"))
                          : QString();
        for (int i = 0; i < 6; ++i)
            in.instrucoes[i] = txtInstru[i]->text();
        // The slip text lines that Carrega_Texto left in gLinhas.
        in.linhas = gLinhas;
        in.titulo = txtTitulo->text();
        // The report is kept in m_relatorio so that it outlives this call while its preview is
        // open; a new print replaces it.
        m_relatorio = std::make_unique<report::Report>(gPath + slipTemplate(banco));
        fillSlipReport(*m_relatorio, *m_conexao, recibos, in, optInqRe->isChecked());
    } catch (const db::DbError &e) {
        erroBanco(e.text());
        return;
    }
    // Titled by what it shows, also when no title was typed.
    m_relatorio->preview(txtTitulo->text().trimmed().isEmpty() ? QStringLiteral("Boletos Bancários")
                                                               : txtTitulo->text());
}

void frmBcoDiversos::keyPressEvent(QKeyEvent *event)
{
    // Escape leaves the window the way the Sair button does; every other key goes to the base
    // class.
    if (event->key() == Qt::Key_Escape) {
        Sair();
        return;
    }
    QWidget::keyPressEvent(event);
}
