/*
 * The unit register window. It builds every field in code, links the Cadastro cycle's hooks (key
 * rule, read, show, check, insert, update, delete, confirm) to the units functions, and repaints
 * captions as focus moves. leRegistro caches units::findUnit's UnitView in m_unidade and
 * mostraRegistro copies it into the widgets. In the other direction, formulario gathers the
 * widgets into a UnitForm that valida, insere and atualiza pass to validateUnit and saveUnit.
 * lblTit, indexed by tab position, links each field to its caption for defineRotulo and focoMudou.
 * mostraEntrada and mostraEmpresa find entries by text, so Enche_Combo must have filled the lists
 * for a record's choices to appear.
 */
#include "units/frmAptos.h"

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/TabTurns.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "units/Coeficiente.h"
#include "units/RelatoriosUnidades.h"
#include "units/frmMoradores2.h"
#include "units/frmPesqap.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// One lblTit slot per tab position. Slots with no caption stay nullptr: 7 to 10 (the check boxes),
// 38 to 49 and 52.
constexpr int Tabs = 53;       // tab positions 0 .. 52
constexpr int MaxObserv = 438; // characters of the observations

// Each mask has the same layout as the matching empty text in units::mask, e.g. "#####-###" and
// "_____-___", so the empty texts maskedOr returns for Null columns fit these boxes.
const QString MascaraCep = QStringLiteral("#####-###");
const QString MascaraCpf = QStringLiteral("###.###.###-##");
const QString MascaraCnpj = QStringLiteral("##.###.###/####-##");
const QString MascaraRg = QStringLiteral("##.###.###-#");
const QString MascaraCtrPref = QStringLiteral("###.###.####-#");

void pinta(QWidget *w, const QColor &cor)
{
    ui::paintCaption(w, cor);
}

// A line edit owned by pai, limited to tamanho characters.
QLineEdit *texto(QWidget *pai, const char *nome, int tamanho)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(tamanho);
    return e;
}

ui::MaskedEdit *mascara(QWidget *pai, const char *nome, const QString &mascara)
{
    auto *m = new ui::MaskedEdit(mascara, pai);
    m->setObjectName(QString::fromLatin1(nome));
    return m;
}

// A choose-only list of companies, "Nome" and "Cód." in its drop-down; its
// text is the name.
ui::PickCombo *listaEmpresas(QWidget *pai, const char *nome)
{
    auto *c = new ui::PickCombo(pai);
    c->setObjectName(QString::fromLatin1(nome));
    auto *modelo = new QStandardItemModel(0, 2, c);
    modelo->setHorizontalHeaderLabels({QStringLiteral("Nome"), QStringLiteral("Cód.")});
    c->setModel(modelo);
    auto *vista = new QTableView(c);
    vista->verticalHeader()->hide();
    vista->horizontalHeader()->setStretchLastSection(true);
    vista->setSelectionBehavior(QAbstractItemView::SelectRows);
    vista->setMinimumWidth(320);
    c->setView(vista);
    c->setModelColumn(0);
    c->setMinimumWidth(220);
    return c;
}

// Replaces every row, including any added by mostraEmpresa, then clears the choice so that no
// company is preselected.
void encheEmpresas(ui::PickCombo *c, const QVector<units::Company> &empresas)
{
    auto *modelo = static_cast<QStandardItemModel *>(c->model());
    modelo->removeRows(0, modelo->rowCount());
    for (const units::Company &e : empresas)
        modelo->appendRow({new QStandardItem(e.nome), new QStandardItem(e.codigo)});
    c->clearChoice();
}

// Shows a company by name; a name the list lacks (a company of another kind,
// found by name when the unit was saved) is added, so that saving again keeps it.
void mostraEmpresa(ui::PickCombo *c, const QString &nome)
{
    if (nome.isEmpty()) {
        c->clearChoice();
        return;
    }
    int i = c->findText(nome);
    if (i < 0) {
        auto *modelo = static_cast<QStandardItemModel *>(c->model());
        modelo->appendRow({new QStandardItem(nome), new QStandardItem()});
        i = modelo->rowCount() - 1;
    }
    c->setCurrentIndex(i);
}

// The entry of a drop-down list by its text; the blank entry when it has none.
void mostraEntrada(QComboBox *c, const QString &entrada)
{
    const int i = c->findText(entrada);
    c->setCurrentIndex(i >= 0 ? i : 0);
}

// A postal code is left only empty or whole (its hyphen counts), never "00000-000".
bool cepAceito(const ui::MaskedEdit *cep)
{
    if (cep->isEmpty())
        return true;
    const QString digitado = QString(cep->maskedText()).remove(ui::MaskedEdit::Prompt).trimmed();
    return digitado.size() >= 8 && digitado != QStringLiteral("00000-000");
}
} // namespace

frmAptos::frmAptos(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Cadastro de Apartamentos"),
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Registro,
            .mantemChave = true,
        },
        parent)
{
    setObjectName(QStringLiteral("frmAptos"));
    // Filled before anything else, because rotulo and montaPessoa write captions into lblTit by
    // index.
    lblTit.fill(nullptr, Tabs);
    // Creates a caption named "lblTit<tab>" and records it at lblTit[tab]; the tab index must be
    // below Tabs.
    const auto rotulo = [this](int tab, const char *legenda, QWidget *pai) {
        auto *l = new QLabel(QString::fromUtf8(legenda), pai);
        l->setObjectName(QStringLiteral("lblTit%1").arg(tab));
        lblTit[tab] = l;
        return l;
    };

    // Frame fraAp: the code, the owner, the internal code.
    auto *fraAp = new QGroupBox(this);
    fraAp->setObjectName(QStringLiteral("fraAp"));
    txtCodigo = texto(fraAp, "txtCodigo", 6);
    txtCodigo->setMaximumWidth(80);
    txtnome = texto(fraAp, "txtnome", 40);
    txtCodinterno = texto(fraAp, "txtCodinterno", 10);
    txtCodinterno->setMaximumWidth(120);
    auto *gAp = new QGridLayout(fraAp);
    gAp->addWidget(rotulo(0, "Código ", fraAp), 0, 0);
    gAp->addWidget(txtCodigo, 0, 1, Qt::AlignLeft);
    gAp->addWidget(rotulo(1, "Proprietário", fraAp), 1, 0);
    gAp->addWidget(txtnome, 1, 1, 1, 3);
    gAp->addWidget(rotulo(2, "Código Interno:", fraAp), 0, 2, Qt::AlignRight);
    gAp->addWidget(txtCodinterno, 0, 3, Qt::AlignLeft);

    // Frame fraAdicionais.
    auto *fraAdicionais = new QGroupBox(QStringLiteral("Informações Adicionais"), this);
    fraAdicionais->setObjectName(QStringLiteral("fraAdicionais"));
    cmbTipoapt = new QComboBox(fraAdicionais);
    cmbTipoapt->setObjectName(QStringLiteral("cmbTipoapt"));
    cmbUso = new QComboBox(fraAdicionais);
    cmbUso->setObjectName(QStringLiteral("cmbUso"));
    cmbSituacao = new QComboBox(fraAdicionais);
    cmbSituacao->setObjectName(QStringLiteral("cmbSituacao"));
    mskCtrPref = mascara(fraAdicionais, "mskCtrPref", MascaraCtrPref);
    chkSegpro = new QCheckBox(QStringLiteral("Seguro Próprio"), fraAdicionais);
    chkSegpro->setObjectName(QStringLiteral("chkSegpro"));
    chkCabina = new QCheckBox(QStringLiteral("Cabina"), fraAdicionais);
    chkCabina->setObjectName(QStringLiteral("chkCabina"));
    chkQuitado = new QCheckBox(QStringLiteral("Quitado"), fraAdicionais);
    chkQuitado->setObjectName(QStringLiteral("chkQuitado"));
    chkAposentado = new QCheckBox(QStringLiteral("Aposentado"), fraAdicionais);
    chkAposentado->setObjectName(QStringLiteral("chkAposentado"));
    auto *gAd = new QGridLayout(fraAdicionais);
    gAd->addWidget(rotulo(3, "Tipo do Imóvel", fraAdicionais), 0, 0);
    gAd->addWidget(cmbTipoapt, 1, 0);
    gAd->addWidget(rotulo(4, "Uso do Imóvel:", fraAdicionais), 0, 1);
    gAd->addWidget(cmbUso, 1, 1);
    gAd->addWidget(rotulo(5, "Situação", fraAdicionais), 0, 2);
    gAd->addWidget(cmbSituacao, 1, 2);
    gAd->addWidget(rotulo(6, "Nr.Ctr.Prefeitura", fraAdicionais), 0, 3);
    gAd->addWidget(mskCtrPref, 1, 3);
    gAd->addWidget(chkSegpro, 2, 0);
    gAd->addWidget(chkCabina, 2, 1);
    gAd->addWidget(chkQuitado, 2, 2);
    gAd->addWidget(chkAposentado, 2, 3);

    // Frame fraCrateio, then the two company lists.
    auto *fraCrateio = new QGroupBox(QStringLiteral(" Coeficientes Para Rateio "), this);
    fraCrateio->setObjectName(QStringLiteral("fraCrateio"));
    tdbCrateio = new ui::NumberEdit(6, fraCrateio);
    tdbCrateio->setObjectName(QStringLiteral("tdbCrateio"));
    units::preparaCoeficiente(tdbCrateio);
    // The apportionment coefficients are not kept by this window yet: no action.
    cmdCrateio = new QPushButton(QStringLiteral("Coeficientes de Rateio"), fraCrateio);
    cmdCrateio->setObjectName(QStringLiteral("cmdCrateio"));
    cmdCrateio->setAutoDefault(false);
    auto *gCr = new QGridLayout(fraCrateio);
    gCr->addWidget(rotulo(11, "Coeficiente Básico:", fraCrateio), 0, 0);
    gCr->addWidget(tdbCrateio, 0, 1);
    gCr->addWidget(cmdCrateio, 0, 2);
    // Parented to the window itself and placed through gEmp, which the right-hand column adds
    // below fraCrateio.
    cmbFinanceira = listaEmpresas(this, "cmbFinanceira");
    cmbImobiliaria = listaEmpresas(this, "cmbImobiliaria");
    auto *gEmp = new QGridLayout;
    gEmp->addWidget(rotulo(12, "Financeira:", this), 0, 0);
    gEmp->addWidget(cmbFinanceira, 0, 1);
    gEmp->addWidget(rotulo(13, "Imobiliária:", this), 1, 0);
    gEmp->addWidget(cmbImobiliaria, 1, 1);

    // The tab control: owner, tenant, phones, observations.
    ssfones = new QTabWidget(this);
    ssfones->setObjectName(QStringLiteral("ssfones"));
    auto *pagPro = new QWidget;
    auto *pagInq = new QWidget;
    auto *pagFones = new QWidget;
    auto *pagObs = new QWidget;
    ssfones->addTab(pagPro, QStringLiteral("Proprietário"));
    ssfones->addTab(pagInq, QStringLiteral("Inquilino"));
    ssfones->addTab(pagFones, QStringLiteral("Fones"));
    ssfones->addTab(pagObs, QStringLiteral("Observ."));
    // First tabs 14 and 26 put the two pages' captions at lblTit 14–25 and 26–37, the same
    // positions that txtConjugepro and txtNomeinq hold in ordem below.
    montaPessoa(pagPro, true, 14);
    montaPessoa(pagInq, false, 26);

    auto *gFones = new QGridLayout(pagFones);
    // Each row fills two member pointers through campoDdd and campoFone, so the loop creates the
    // four phone pairs.
    const struct
    {
        const char *legenda;
        const char *ddd;
        const char *fone;
        QLineEdit **campoDdd;
        QLineEdit **campoFone;
    } fones[] = {
        {"  DDD / Fone Apartamento ", "txtDddapto", "txtfoneapto", &txtDddapto, &txtfoneapto},
        {"  DDD / Fone Proprietário ", "txtDddFonepro", "txtFonepro", &txtDddFonepro, &txtFonepro},
        {"  DDD / Fone Inquilino", "txtDddInq", "txtfoneinq", &txtDddInq, &txtfoneinq},
        {"  DDD / Fone Coml. Morador", "txtDddComl", "txtFonecoml", &txtDddComl, &txtFonecoml},
    };
    int f = 0;
    for (const auto &fone : fones) {
        auto *quadro = new QGroupBox(QString::fromUtf8(fone.legenda), pagFones);
        // The frames are named "fraApto", then "fraApto1" to "fraApto3".
        quadro->setObjectName(f == 0 ? QStringLiteral("fraApto")
                                     : QStringLiteral("fraApto%1").arg(f));
        *fone.campoDdd = texto(quadro, fone.ddd, 4);
        *fone.campoFone = texto(quadro, fone.fone, 11);
        // Each field as wide as it holds (the register sizes them), side by side.
        auto *h = new QHBoxLayout(quadro);
        h->addWidget(*fone.campoDdd);
        h->addWidget(*fone.campoFone);
        h->addStretch(1);
        // Two frames per row: f / 2 is the row and f % 2 the column, so the fourth frame (f = 3)
        // goes to row 1, column 1.
        gFones->addWidget(quadro, f / 2, f % 2);
        // These fields have no caption; focoMudou keeps the current highlighted caption while they
        // hold focus.
        m_semRotulo << *fone.campoDdd << *fone.campoFone;
        ++f;
    }

    txtTipbolbco = texto(pagObs, "txtTipbolbco", 1);
    txtTipbolbco->setMaximumWidth(40);
    txtTipCob = texto(pagObs, "txtTipCob", 2);
    txtTipCob->setMaximumWidth(40);
    txtObserv = new QPlainTextEdit(pagObs);
    txtObserv->setObjectName(QStringLiteral("txtObserv"));
    txtObserv->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtObserv->setTabChangesFocus(true);
    // Pasting 500 characters keeps the first 438. The QSignalBlocker stops setPlainText from
    // re-entering this handler, and the cursor is moved to the end because setPlainText moves it.
    connect(txtObserv, &QPlainTextEdit::textChanged, this, [this] {
        // The column holds 438 characters: what goes beyond is not taken.
        const QString t = txtObserv->toPlainText();
        if (t.size() > MaxObserv) {
            const QSignalBlocker bloqueio(txtObserv);
            txtObserv->setPlainText(t.left(MaxObserv));
            txtObserv->moveCursor(QTextCursor::End);
        }
    });
    m_semRotulo << txtObserv;
    auto *gObs = new QGridLayout(pagObs);
    gObs->addWidget(rotulo(50, "Tipo de Boleto Bancário:", pagObs), 0, 0);
    gObs->addWidget(txtTipbolbco, 0, 1, Qt::AlignLeft);
    gObs->addWidget(rotulo(51, "Local de Cobrança:", pagObs), 0, 2);
    gObs->addWidget(txtTipCob, 0, 3, Qt::AlignLeft);
    gObs->addWidget(txtObserv, 1, 0, 1, 4);

    // The buttons, after the fields in tab order.
    cmdGravaR = criaBotao(Botao::GravaR);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdPesquisar = criaBotao(Botao::Pesquisar);
    cmdMoradores = new QPushButton(QStringLiteral("&Moradores"), this);
    cmdMoradores->setObjectName(QStringLiteral("cmdMoradores"));
    cmdMoradores->setAutoDefault(false);
    // Moradores itself refuses to act when the window is idle or the code is empty.
    connect(cmdMoradores, &QPushButton::clicked, this, &frmAptos::Moradores);
    cmdSair = criaBotao(Botao::Sair);
    cmdSair->setToolTip(QStringLiteral("Saída"));
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b :
         {cmdGravaR, cmdcancelar, cmdApagar, cmdImprimir, cmdPesquisar, cmdMoradores, cmdSair})
        botoes->addWidget(b);

    auto *topo = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(fraAp);
    esquerda->addWidget(fraAdicionais);
    auto *direita = new QVBoxLayout;
    direita->addWidget(fraCrateio);
    direita->addLayout(gEmp);
    direita->addStretch(1);
    topo->addLayout(esquerda, 3);
    topo->addLayout(direita, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(ssfones, 1);
    layout->addLayout(botoes);

    // Tab order, as the tab positions number the fields.
    const QList<QWidget *> ordem = {
        txtCodigo,      txtnome,      txtCodinterno,     cmbTipoapt,     cmbUso,
        cmbSituacao,    mskCtrPref,   chkSegpro,         chkCabina,      chkQuitado,
        chkAposentado,  tdbCrateio,   cmbFinanceira,     cmbImobiliaria, txtConjugepro,
        txtEnderecopro, txtNumeropro, txtComplementopro, txtBairropro,   txtCidadepro,
        txtUfpro,       mskCeppro,    mskCpfpro,         mskCnpjpro,     mskRgpro,
        txtMailpro,     txtNomeinq,   txtEnderecoinq,    txtNumeroinq,   txtComplementoinq,
        txtBairroinq,   txtCidadeinq, txtUfinq,          mskCepinq,      mskCpfinq,
        mskCnpjinq,     mskRginq,     txtMailinq,        txtDddapto,     txtfoneapto,
        txtDddFonepro,  txtFonepro,   txtDddInq,         txtfoneinq,     txtDddComl,
        txtFonecoml,    txtTipbolbco, txtTipCob,         txtObserv,      cmdGravaR,
        cmdcancelar,    cmdApagar,    cmdImprimir,       cmdPesquisar,   cmdMoradores,
        cmdSair,        cmdCrateio};
    // Links each widget to the next, so cmdCrateio comes last even though it sits beside
    // tdbCrateio. A widget's index in ordem also picks its caption below, so reordering this list
    // moves captions.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem.at(i - 1), ordem.at(i));

    // The cycle: key, first data field, captions.
    kit()->setDigitsOnly(txtCodigo);
    kit()->setDigitsOnly(txtTipCob);
    for (QLineEdit *e : {txtCodigo, txtUfpro, txtUfinq})
        kit()->setSelectOnEntry(e);
    defineChave(txtCodigo);
    definePrimeiroCampo(txtnome);
    const QList<QWidget *> comRotulo = {
        txtCodigo,         txtnome,        txtCodinterno, cmbTipoapt,        cmbUso,
        cmbSituacao,       mskCtrPref,     tdbCrateio,    cmbFinanceira,     cmbImobiliaria,
        txtConjugepro,     txtEnderecopro, txtNumeropro,  txtComplementopro, txtBairropro,
        txtCidadepro,      txtUfpro,       mskCeppro,     mskCpfpro,         mskCnpjpro,
        mskRgpro,          txtMailpro,     txtNomeinq,    txtEnderecoinq,    txtNumeroinq,
        txtComplementoinq, txtBairroinq,   txtCidadeinq,  txtUfinq,          mskCepinq,
        mskCpfinq,         mskCnpjinq,     mskRginq,      txtMailinq,        txtTipbolbco,
        txtTipCob};
    // Every widget in comRotulo must also be in ordem. Example: tdbCrateio is at index 11 and gets
    // rotulo(11); txtTipbolbco is at index 46, so 46 + 4 = 50, the "Tipo de Boleto Bancário:"
    // caption.
    for (QWidget *campo : comRotulo) {
        // Tab positions 38 to 41 belong to no field: the phones start at 42.
        int tab = int(ordem.indexOf(campo));
        if (tab >= 38)
            tab += 4;
        defineRotulo(campo, lblTit.at(tab));
    }
    // The four check boxes paint their own captions in focoMudou instead of a separate label.
    m_marcas = {chkSegpro, chkCabina, chkQuitado, chkAposentado};
    // The destructor disconnects this again.
    connect(qApp, &QApplication::focusChanged, this, &frmAptos::focoMudou);

    // The checks made as fields are left.
    for (ui::MaskedEdit *cep : {mskCeppro, mskCepinq})
        kit()->onLeave(cep, [this, cep] { return saiCep(cep); });
    for (ui::MaskedEdit *cpf : {mskCpfpro, mskCpfinq})
        kit()->onLeave(cpf, [this, cpf] { return saiDocumento(cpf, false); });
    for (ui::MaskedEdit *cnpj : {mskCnpjpro, mskCnpjinq})
        kit()->onLeave(cnpj, [this, cnpj] { return saiDocumento(cnpj, true); });
    for (QLineEdit *uf : {txtUfpro, txtUfinq})
        kit()->onLeave(uf, [this, uf] { return saiUf(uf); });
    // Keeps only the leading number: "07x" becomes "7", and an empty field becomes "0". A field
    // that is locked or idle is left as it is.
    kit()->onLeave(txtTipCob, [this] {
        if (emEdicao(txtTipCob))
            txtTipCob->setText(QString::number(units::leadingNumber(txtTipCob->text())));
        return true;
    });
    // The automatic page changes: no checks, so a save does not run them.
    const auto vira = [this](QWidget *campo, QWidget *proximo) {
        // The pairs join the last field of one section to the first of the next page: company
        // lists to owner, owner to tenant, tenant to phones, phones to observations. emEdicao
        // keeps locked fields from turning pages.
        ui::turnOnLeaving(kit(), campo, proximo, [this, campo] { return emEdicao(campo); });
    };
    vira(cmbImobiliaria, txtConjugepro);
    vira(txtMailpro, txtNomeinq);
    vira(txtMailinq, txtDddapto);
    vira(txtFonecoml, txtTipbolbco);

    resize(820, 640);
}

frmAptos::~frmAptos()
{
    // Focus moves while the children go away must not reach this window's
    // handler once it is half destroyed.
    disconnect(qApp, &QApplication::focusChanged, this, &frmAptos::focoMudou);
}

// Builds one person page's twelve fields in table order, two per grid row, and records caption i
// at lblTit[primeiraTab + i]. The casts at the end rely on entries 7 to 10 being masked boxes and
// the rest line edits, so reordering campos requires reordering those assignments.
void frmAptos::montaPessoa(QWidget *pagina, bool proprietario, int primeiraTab)
{
    struct Campo
    {
        const char *legenda;
        const char *nomePro;
        const char *nomeInq;
        int tamanho;
        const QString *mascara;
    };
    const Campo campos[] = {
        {nullptr, "txtConjugepro", "txtNomeinq", 40, nullptr},
        {"Rua:", "txtEnderecopro", "txtEnderecoinq", 40, nullptr},
        {"Nr.:", "txtNumeropro", "txtNumeroinq", 6, nullptr},
        {"Complemento:", "txtComplementopro", "txtComplementoinq", 20, nullptr},
        {"Bairro:", "txtBairropro", "txtBairroinq", 20, nullptr},
        {nullptr, "txtCidadepro", "txtCidadeinq", 20, nullptr},
        {"UF:", "txtUfpro", "txtUfinq", 2, nullptr},
        {"Cep:", "mskCeppro", "mskCepinq", 0, &MascaraCep},
        {"CPF:", "mskCpfpro", "mskCpfinq", 0, &MascaraCpf},
        {"CNPJ:", "mskCnpjpro", "mskCnpjinq", 0, &MascaraCnpj},
        {"RG:", "mskRgpro", "mskRginq", 0, &MascaraRg},
        {"E-mail", "txtMailpro", "txtMailinq", 0, nullptr},
    };
    auto *grade = new QGridLayout(pagina);
    QList<QWidget *> feitos;
    for (int i = 0; i < int(std::size(campos)); ++i) {
        const Campo &c = campos[i];
        const char *nome = proprietario ? c.nomePro : c.nomeInq;
        QString legenda = c.legenda ? QString::fromUtf8(c.legenda) : QString();
        // The first and sixth captions differ between the two pages, so the table holds no text
        // for them.
        if (i == 0)
            legenda = proprietario ? QStringLiteral("Cônjuge:") : QStringLiteral("Nome:");
        if (i == 5)
            legenda = proprietario ? QStringLiteral("Cidade") : QStringLiteral("Cidade:");
        QWidget *campo;
        if (c.mascara)
            campo = mascara(pagina, nome, *c.mascara);
        else if (i == 11)
            campo = texto(pagina, nome, proprietario ? 40 : 30);
        else
            campo = texto(pagina, nome, c.tamanho);
        const int tab = primeiraTab + i;
        auto *l = new QLabel(legenda, pagina);
        l->setObjectName(QStringLiteral("lblTit%1").arg(tab));
        lblTit[tab] = l;
        // Example: i = 7, the postal code, sits in row 3 with its caption in column 2 and its box
        // in column 3.
        grade->addWidget(l, i / 2, (i % 2) * 2);
        grade->addWidget(campo, i / 2, (i % 2) * 2 + 1);
        feitos << campo;
    }
    const auto le = [&feitos](int i) { return static_cast<QLineEdit *>(feitos.at(i)); };
    const auto msk = [&feitos](int i) { return static_cast<ui::MaskedEdit *>(feitos.at(i)); };
    if (proprietario) {
        txtConjugepro = le(0), txtEnderecopro = le(1), txtNumeropro = le(2);
        txtComplementopro = le(3), txtBairropro = le(4), txtCidadepro = le(5), txtUfpro = le(6);
        mskCeppro = msk(7), mskCpfpro = msk(8), mskCnpjpro = msk(9), mskRgpro = msk(10);
        txtMailpro = le(11);
    } else {
        txtNomeinq = le(0), txtEnderecoinq = le(1), txtNumeroinq = le(2);
        txtComplementoinq = le(3), txtBairroinq = le(4), txtCidadeinq = le(5), txtUfinq = le(6);
        mskCepinq = msk(7), mskCpfinq = msk(8), mskCnpjinq = msk(9), mskRginq = msk(10);
        txtMailinq = le(11);
    }
}

// ---- the lists --------------------------------------------------------------

bool frmAptos::Enche_Combo()
{
    // Each call clears and refills every list, which drops the current selections and any company
    // rows mostraEmpresa added.
    const units::ComboLists listas = units::comboLists(*conexao());
    if (listas.refusal) {
        // The busy indication is turned off before the critical message appears. Returning false
        // reports that the window cannot be used.
        ui::setBusy(false);
        ui::msgBox(*listas.refusal, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   msgCadastro::Titulo);
        return false;
    }
    cmbTipoapt->clear();
    cmbTipoapt->addItems(listas.tipos);
    cmbUso->clear();
    cmbUso->addItems(listas.usos);
    cmbSituacao->clear();
    cmbSituacao->addItems(listas.situacoes);
    encheEmpresas(cmbFinanceira, listas.financeiras);
    encheEmpresas(cmbImobiliaria, listas.imobiliarias);
    return true;
}

// ---- the cycle --------------------------------------------------------------

Cadastro::Regra frmAptos::regraChave(const QString &texto, QString &chave) const
{
    // The key is passed on untrimmed; isValidUnitCode alone decides whether it is accepted or
    // refused.
    chave = texto;
    return units::isValidUnitCode(texto) ? Regra::Aceita : Regra::Recusa;
}

QString frmAptos::dicaChaveRecusada(const QString &texto) const
{
    return QStringLiteral("Código %1 recusado: informe os 6 dígitos do apartamento, "
                          "sem começar por 00")
        .arg(texto);
}

std::optional<db::Row> frmAptos::leRegistro(const QString &chave)
{
    // Assigned even when nothing is found, so a failed read never leaves the previous unit's view
    // behind. The base read then returns the row for the cycle, but mostraRegistro shows from
    // m_unidade.
    m_unidade = units::findUnit(*conexao(), chave);
    if (!m_unidade)
        return std::nullopt;
    return Cadastro::leRegistro(chave);
}

void frmAptos::mostraRegistro(const db::Row &)
{
    if (!m_unidade)
        return;
    const units::UnitView &v = *m_unidade;
    const units::UnitRecord &u = v.record;
    txtnome->setText(u.nome);
    txtCodinterno->setText(u.codinterno);
    mostraEntrada(cmbTipoapt, v.tipo);
    mostraEntrada(cmbUso, v.uso);
    mostraEntrada(cmbSituacao, v.situacao);
    // A Null column arrives here as the empty mask that maskedOr returns, which matches this box's
    // layout.
    mskCtrPref->setMaskedText(u.nrcontpm);
    chkSegpro->setChecked(u.seguropro);
    chkQuitado->setChecked(u.quitado);
    chkCabina->setChecked(u.cabina);
    chkAposentado->setChecked(u.aposentado);
    units::mostraCoeficiente(tdbCrateio, u.crateio);
    mostraEmpresa(cmbFinanceira, v.financeira);
    mostraEmpresa(cmbImobiliaria, v.imobiliaria);

    txtConjugepro->setText(u.conjugepro);
    txtEnderecopro->setText(u.enderecopro);
    txtNumeropro->setText(u.numeropro);
    txtComplementopro->setText(u.complementopro);
    txtBairropro->setText(u.bairropro);
    txtCidadepro->setText(u.cidadepro);
    txtUfpro->setText(u.ufpro);
    mskCeppro->setMaskedText(u.ceppro);
    mskCpfpro->setMaskedText(u.cpfpro);
    mskCnpjpro->setMaskedText(u.cnpjpro);
    mskRgpro->setMaskedText(u.rgpro);
    txtMailpro->setText(u.emailpro);

    txtNomeinq->setText(u.inquilino);
    txtEnderecoinq->setText(u.enderecoinq);
    txtNumeroinq->setText(u.numeroinq);
    txtComplementoinq->setText(u.complementoinq);
    txtBairroinq->setText(u.bairroinq);
    txtCidadeinq->setText(u.cidadeinq);
    txtUfinq->setText(u.ufinq);
    mskCepinq->setMaskedText(u.cepinq);
    mskCpfinq->setMaskedText(u.cpfinq);
    mskCnpjinq->setMaskedText(u.cnpjinq);
    mskRginq->setMaskedText(u.rginq);
    txtMailinq->setText(u.emailinq);

    txtDddapto->setText(u.dddap);
    txtfoneapto->setText(u.foneap);
    txtDddFonepro->setText(u.dddpro);
    txtFonepro->setText(u.fonepro);
    txtDddInq->setText(u.dddinq);
    txtfoneinq->setText(u.foneinq);
    txtDddComl->setText(u.dddcoml);
    txtFonecoml->setText(u.fonecoml);

    txtTipbolbco->setText(u.tipbolbco);
    txtTipCob->setText(u.tipcob);
    txtObserv->setPlainText(u.observ);
}

void frmAptos::novoRegistro(const QString &)
{
    // Only the coefficient field is prepared here for a new unit.
    units::preparaCoeficiente(tdbCrateio);
}

void frmAptos::Limpa_Mascaras()
{
    // All nine masked boxes go back to their prompts.
    for (ui::MaskedEdit *m : {mskCeppro, mskCepinq, mskCpfpro, mskCpfinq, mskRgpro, mskRginq,
                              mskCtrPref, mskCnpjpro, mskCnpjinq})
        m->clearToPrompts();
}

units::UnitForm frmAptos::formulario() const
{
    units::UnitForm f;
    units::UnitRecord &u = f.record;
    // Only the code is trimmed; every other text is passed as typed, and the list choices go as
    // their shown texts for saveUnit to turn into codes.
    u.codigo = txtCodigo->text().trimmed();
    u.nome = txtnome->text();
    u.codinterno = txtCodinterno->text();
    u.nrcontpm = mskCtrPref->maskedText();
    u.seguropro = chkSegpro->isChecked();
    u.quitado = chkQuitado->isChecked();
    u.cabina = chkCabina->isChecked();
    u.aposentado = chkAposentado->isChecked();
    u.crateio = tdbCrateio->value();
    u.conjugepro = txtConjugepro->text();
    u.enderecopro = txtEnderecopro->text();
    u.numeropro = txtNumeropro->text();
    u.complementopro = txtComplementopro->text();
    u.bairropro = txtBairropro->text();
    u.cidadepro = txtCidadepro->text();
    u.ufpro = txtUfpro->text();
    u.ceppro = mskCeppro->maskedText();
    u.cpfpro = mskCpfpro->maskedText();
    u.rgpro = mskRgpro->maskedText();
    u.cnpjpro = mskCnpjpro->maskedText();
    u.emailpro = txtMailpro->text();
    u.inquilino = txtNomeinq->text();
    u.enderecoinq = txtEnderecoinq->text();
    u.numeroinq = txtNumeroinq->text();
    u.complementoinq = txtComplementoinq->text();
    u.bairroinq = txtBairroinq->text();
    u.cidadeinq = txtCidadeinq->text();
    u.ufinq = txtUfinq->text();
    u.cepinq = mskCepinq->maskedText();
    u.cpfinq = mskCpfinq->maskedText();
    u.rginq = mskRginq->maskedText();
    u.cnpjinq = mskCnpjinq->maskedText();
    u.emailinq = txtMailinq->text();
    u.dddap = txtDddapto->text();
    u.foneap = txtfoneapto->text();
    u.dddpro = txtDddFonepro->text();
    u.fonepro = txtFonepro->text();
    u.dddinq = txtDddInq->text();
    u.foneinq = txtfoneinq->text();
    u.dddcoml = txtDddComl->text();
    u.fonecoml = txtFonecoml->text();
    u.tipcob = txtTipCob->text();
    u.tipbolbco = txtTipbolbco->text();
    u.observ = txtObserv->toPlainText();
    f.tipo = cmbTipoapt->currentText();
    f.uso = cmbUso->currentText();
    f.situacao = cmbSituacao->currentText();
    f.financeira = cmbFinanceira->currentText();
    f.imobiliaria = cmbImobiliaria->currentText();
    return f;
}

void frmAptos::valida(const QString &)
{
    // Every message from validateUnit becomes a fatal error. novo() decides whether the code is
    // also checked against existing units.
    for (const QString &erro : units::validateUnit(*conexao(), formulario(), novo()))
        gErros.fatal(erro);
}

void frmAptos::insere(db::Connection &c, const QString &)
{
    // c is the connection the cycle passes in; saveUnit throws db::DbError when a choice matches
    // no row.
    units::saveUnit(c, formulario(), true);
}

void frmAptos::atualiza(db::Connection &c, const QString &)
{
    // Also throws when the unit has disappeared since it was read.
    units::saveUnit(c, formulario(), false);
}

void frmAptos::apaga(db::Connection &c, const QString &chave)
{
    // The counts of deleted rows are discarded.
    units::deleteUnit(c, chave);
}

bool frmAptos::confirmaExclusao()
{
    // No is passed as the default answer, and only Yes confirms the deletion.
    return ui::msgBox(units::msg::ExcluirApartamento, ui::Buttons::YesNo, ui::Icon::Critical,
                      ui::Answer::No, msgCadastro::Titulo)
           == ui::Answer::Yes;
}

void frmAptos::depoisDoModo(int modo)
{
    // The residents button works whenever a unit is being edited or created, not only after it is
    // saved.
    cmdMoradores->setEnabled(modo != Ocioso);
}

// ---- search, residents, card ------------------------------------------------

QString frmAptos::tituloPesquisa() const
{
    return QStringLiteral("Pesquisa de Apartamentos");
}

void frmAptos::abrePesquisa()
{
    frmPesqap::mostra(this);
}

void frmAptos::Moradores()
{
    if (modo() == Ocioso || txtCodigo->text().trimmed().isEmpty())
        return;
    // Both globals are set before frmMoradores2::mostra is called; gTabelaPesquisa carries the
    // unit code as typed.
    gTituloPesquisa = QStringLiteral("Pesquisa de Moradores");
    gTabelaPesquisa = txtCodigo->text();
    frmMoradores2::mostra(this);
}

void frmAptos::imprime()
{
    // Prints only a record that is being shown, and only after Gravar succeeds, so the card
    // reflects what was saved.
    if (modo() != Registro)
        return;
    // What the window shows now: saving clears it.
    const QString codigo = txtCodigo->text();
    const QString financeira = cmbFinanceira->currentText();
    const QString imobiliaria = cmbImobiliaria->currentText();
    if (!Gravar())
        return;
    ui::setBusy(true);
    std::optional<report::Report> ficha;
    try {
        ficha = units::Ficha_Apartamento(*conexao(), codigo, financeira, imobiliaria);
    } catch (const db::DbError &e) {
        // A database error during the report goes to erroBanco, and nothing is previewed.
        erroBanco(e);
        return;
    }
    // A report that came back empty is not previewed.
    if (ficha)
        ficha->preview(QStringLiteral("Cadastro de Apartamento"));
    ui::setBusy(false);
}

// ---- leaving fields ---------------------------------------------------------

bool frmAptos::emEdicao(const QWidget *campo) const
{
    // A field locked (or cleared) by the return to mode 1 is not left by the operator.
    return modo() != Ocioso && campo->isEnabled();
}

bool frmAptos::recusa(QWidget *campo)
{
    // Remembers the field so focoMudou can select its text when focus returns. Returning false
    // refuses the leave.
    m_selecionaAoVoltar = campo;
    return false;
}

bool frmAptos::saiCep(ui::MaskedEdit *campo)
{
    // Checked only while the field is editable; an empty box is accepted.
    if (!emEdicao(campo) || cepAceito(campo))
        return true;
    return recusa(campo);
}

bool frmAptos::saiDocumento(ui::MaskedEdit *campo, bool cnpj)
{
    if (!emEdicao(campo))
        return true;
    // An empty box is accepted without a check.
    const QString digitos = campo->clipText();
    if (digitos.isEmpty())
        return true;
    // The checks tell a whole number with a wrong check digit; a short one is refused quietly.
    if (cnpj ? Valida_CGC(digitos) : Valida_CPF(digitos))
        return true;
    return recusa(campo);
}

bool frmAptos::saiUf(QLineEdit *campo)
{
    if (!emEdicao(campo))
        return true;
    const QString uf = campo->text();
    // Text made only of blanks is accepted and stored unchanged; a valid state code is stored in
    // upper case, e.g. "sp" becomes "SP".
    if (!uf.trimmed().isEmpty() && !Valida_UF(uf)) {
        ui::msgBox(QStringLiteral("Sigla do Estado Inválido, digite corretamente ou deixe o "
                                  "campo vazio"),
                   ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Erro"));
        return recusa(campo);
    }
    campo->setText(uf.toUpper());
    return true;
}

void frmAptos::focoMudou(QWidget *antes, QWidget *agora)
{
    // Focus changes outside this window are ignored.
    if (!agora || !isAncestorOf(agora))
        return;
    // A check box that loses focus always gets its caption painted plain again.
    if (antes && m_marcas.contains(antes))
        pinta(antes, ui::WindowKit::plainCaptionColor());
    // A leaving rule that refused, or a page turn, may already have moved focus elsewhere; its own
    // focus change then does the painting.
    if (agora != QApplication::focusWidget())
        return; // a leaving rule has already moved the focus on

    if (agora == m_selecionaAoVoltar) {
        m_selecionaAoVoltar = nullptr;
        QPointer<QWidget> campo = agora;
        // Deferred to the next event-loop turn so the selection is made after focus handling ends.
        // QPointer and hasFocus skip the selection if the field was destroyed or lost focus
        // meanwhile.
        QTimer::singleShot(0, this, [campo] {
            if (campo && campo->hasFocus())
                ui::selectWholeText(campo);
        });
    }
    // A check box paints its own caption and the last caption black; the
    // phone boxes and the observations leave the blue caption where it was.
    if (m_marcas.contains(agora)) {
        // Entering a check box paints the previous caption plain and forgets it, so a later
        // caption-less field has no caption to keep.
        if (m_rotulo)
            pinta(m_rotulo, ui::WindowKit::plainCaptionColor());
        m_rotulo = nullptr;
        pinta(agora, ui::WindowKit::captionColor());
        return;
    }
    if (m_semRotulo.contains(agora)) {
        if (m_rotulo)
            pinta(m_rotulo, ui::WindowKit::captionColor());
        return;
    }
    // The caption WindowKit highlights for the new field becomes m_rotulo. The previous one is
    // painted plain only when it differs, so returning to the same field leaves its caption alone.
    QLabel *atual = kit()->highlightedCaption();
    if (m_rotulo && m_rotulo != atual)
        pinta(m_rotulo, ui::WindowKit::plainCaptionColor());
    m_rotulo = atual;
}
