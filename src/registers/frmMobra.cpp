/*
 * Maintains the Mobra table through the Cadastro base: the constructor builds the widgets, the tab
 * order, the caption labels and the leave checks, and the base drives the overrides below to look
 * up, show, check, insert, update and print a row. The type list steers the employer list:
 * Escolhe_Tipo fills it from PJuridica or Aptos with each row's codauto as item data, and
 * empregador reads that key back for the save. Two members carry state between calls: m_carregada,
 * set by preparaJanela, decides how depoisDoModo resets the type, and m_digitado keeps the key as
 * typed from regraChave until novoRegistro writes it back.
 */
#include "registers/frmMobra.h"

#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/TabTurns.h"
#include "platform/ui/WindowKit.h"
#include "registers/CamposCadastro.h"
#include "registers/RelatoriosCadastros.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// The count of caption labels, indices 0 to 19; the first 20 widgets of the tab order below line
// up one to one with them, and txtObs, at position 20, has no caption.
constexpr int Tabs = 20;
// The most characters the observations page accepts, passed to limitaTexto.
constexpr int MaxObs = 438;
} // namespace

frmMobra::frmMobra(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Cadastro de Mão de Obra"),
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Registro,
        },
        parent)
{
    setObjectName(QStringLiteral("frmMobra"));
    // Sizes lblTit before any label exists, so rotulo can assign by index; an unsized vector would
    // leave lblTit[tab] out of range.
    lblTit.fill(nullptr, Tabs);
    // Creates a caption, names it "lblTit<tab>" and stores it at that index, so a label's index is
    // the one passed here, not its creation order.
    const auto rotulo = [this](int tab, const QString &legenda, QWidget *pai) {
        auto *l = new QLabel(legenda, pai);
        l->setObjectName(QStringLiteral("lblTit%1").arg(tab));
        lblTit[tab] = l;
        return l;
    };

    auto *fraChave = new QGroupBox(this);
    txtCodigo = cadastros::campoTexto(fraChave, QStringLiteral("txtCodigo"), 6);
    txtCodigo->setMaximumWidth(80);
    txtnome = cadastros::campoTexto(fraChave, QStringLiteral("txtnome"), 40);
    auto *gChaveL = new QGridLayout(fraChave);
    gChaveL->addWidget(rotulo(0, QStringLiteral("Código "), fraChave), 0, 0);
    gChaveL->addWidget(txtCodigo, 0, 1, Qt::AlignLeft);
    gChaveL->addWidget(rotulo(1, QStringLiteral("Nome"), fraChave), 1, 0);
    gChaveL->addWidget(txtnome, 1, 1);

    auto *fraEndereco = new QGroupBox(this);
    // The address widgets come ready-made from criaEndereco; only their pointers are kept, and the
    // layout below places them.
    const cadastros::CamposEndereco endereco = cadastros::criaEndereco(fraEndereco);
    txtEndereco = endereco.endereco;
    txtNumero = endereco.numero;
    txtComplemento = endereco.complemento;
    txtBairro = endereco.bairro;
    txtCidade = endereco.cidade;
    txtUf = endereco.uf;
    mskCep = endereco.cep;
    auto *gEnd = new QGridLayout(fraEndereco);
    gEnd->addWidget(rotulo(2, QStringLiteral("Rua"), fraEndereco), 0, 0);
    gEnd->addWidget(txtEndereco, 0, 1, 1, 3);
    gEnd->addWidget(rotulo(3, QStringLiteral("Nr."), fraEndereco), 0, 4);
    gEnd->addWidget(txtNumero, 0, 5);
    gEnd->addWidget(rotulo(4, QStringLiteral("Complemento"), fraEndereco), 1, 0);
    gEnd->addWidget(txtComplemento, 1, 1);
    gEnd->addWidget(rotulo(5, QStringLiteral("Bairro"), fraEndereco), 1, 2);
    gEnd->addWidget(txtBairro, 1, 3, 1, 3);
    gEnd->addWidget(rotulo(6, QStringLiteral("Cidade"), fraEndereco), 2, 0);
    gEnd->addWidget(txtCidade, 2, 1);
    gEnd->addWidget(rotulo(7, QStringLiteral("UF"), fraEndereco), 2, 2);
    gEnd->addWidget(txtUf, 2, 3, Qt::AlignLeft);
    gEnd->addWidget(rotulo(8, QStringLiteral("Cep"), fraEndereco), 2, 4);
    gEnd->addWidget(mskCep, 2, 5);

    // The type entries are added in preparaJanela, so here the list is still empty.
    cmbTipo = new QComboBox(this);
    cmbTipo->setObjectName(QStringLiteral("cmbTipo"));
    cmbEmpr = new QComboBox(this);
    cmbEmpr->setObjectName(QStringLiteral("cmbEmpr"));
    cmbEmpr->setMinimumWidth(260);
    auto *gTipo = new QGridLayout;
    gTipo->addWidget(rotulo(9, QStringLiteral("Tipo"), this), 0, 0);
    gTipo->addWidget(rotulo(10, QStringLiteral("Empresa/Apartamento"), this), 0, 1);
    gTipo->addWidget(cmbTipo, 1, 0);
    gTipo->addWidget(cmbEmpr, 1, 1);

    ssTab = new QTabWidget(this);
    ssTab->setObjectName(QStringLiteral("ssTab"));
    auto *pagDados = new QWidget;
    auto *pagObs = new QWidget;
    ssTab->addTab(pagDados, QStringLiteral("Dados Pessoais"));
    ssTab->addTab(pagObs, QStringLiteral("Obs."));
    tdbNascto = new ui::DateEdit(pagDados);
    tdbNascto->setObjectName(QStringLiteral("tdbNascto"));
    // Birth dates are held to the installation's date range.
    tdbNascto->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
    tdbNascto->setMinimumWidth(110);
    txtCpro = cadastros::campoTexto(pagDados, QStringLiteral("txtCpro"), 6);
    txtSerie = cadastros::campoTexto(pagDados, QStringLiteral("txtSerie"), 3);
    txtUfpro = cadastros::campoTexto(pagDados, QStringLiteral("txtUfpro"), 2);
    txtUfpro->setMaximumWidth(40);
    mskCpf = new ui::MaskedEdit(QStringLiteral("###.###.###-##"), pagDados);
    mskCpf->setObjectName(QStringLiteral("mskCpf"));
    mskRg = new ui::MaskedEdit(QStringLiteral("##.###.###-#"), pagDados);
    mskRg->setObjectName(QStringLiteral("mskRg"));
    txtQ1 = cadastros::campoTexto(pagDados, QStringLiteral("txtQ1"), 20);
    txtQ2 = cadastros::campoTexto(pagDados, QStringLiteral("txtQ2"), 20);
    txtQ3 = cadastros::campoTexto(pagDados, QStringLiteral("txtQ3"), 20);
    auto *gDados = new QGridLayout(pagDados);
    gDados->addWidget(rotulo(11, QStringLiteral("Nascimento"), pagDados), 0, 0);
    gDados->addWidget(tdbNascto, 0, 1);
    gDados->addWidget(rotulo(12, QStringLiteral("Nº Cart.Prof."), pagDados), 1, 0);
    gDados->addWidget(txtCpro, 1, 1);
    gDados->addWidget(rotulo(13, QStringLiteral("Série"), pagDados), 1, 2);
    gDados->addWidget(txtSerie, 1, 3);
    gDados->addWidget(rotulo(14, QStringLiteral("Uf"), pagDados), 1, 4);
    gDados->addWidget(txtUfpro, 1, 5);
    gDados->addWidget(rotulo(15, QStringLiteral("CPF"), pagDados), 2, 0);
    gDados->addWidget(mskCpf, 2, 1);
    gDados->addWidget(rotulo(16, QStringLiteral("RG"), pagDados), 2, 2);
    gDados->addWidget(mskRg, 2, 3, 1, 3);
    gDados->addWidget(rotulo(17, QStringLiteral("Qualificação 1"), pagDados), 3, 0);
    gDados->addWidget(txtQ1, 3, 1, 1, 5);
    gDados->addWidget(rotulo(18, QStringLiteral("Qualificação 2"), pagDados), 4, 0);
    gDados->addWidget(txtQ2, 4, 1, 1, 5);
    gDados->addWidget(rotulo(19, QStringLiteral("Qualificação 3"), pagDados), 5, 0);
    gDados->addWidget(txtQ3, 5, 1, 1, 5);
    txtObs = new QPlainTextEdit(pagObs);
    txtObs->setObjectName(QStringLiteral("txtObs"));
    txtObs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtObs->setTabChangesFocus(true);
    cadastros::limitaTexto(txtObs, MaxObs);
    auto *vObs = new QVBoxLayout(pagObs);
    vObs->addWidget(txtObs);

    // The buttons after the fields, so that the focus chain runs in tab order.
    cmdPesquisar = criaBotao(Botao::Pesquisar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdGravaR = criaBotao(Botao::GravaR);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    // Sair is left out of this row; it sits at the bottom right, under the tabs.
    for (QPushButton *b : {cmdPesquisar, cmdImprimir, cmdGravaR, cmdcancelar, cmdApagar})
        botoes->addWidget(b);
    botoes->addStretch(1);

    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(fraChave);
    esquerda->addWidget(fraEndereco);
    esquerda->addLayout(gTipo);
    esquerda->addStretch(1);
    auto *direita = new QVBoxLayout;
    direita->addWidget(ssTab, 1);
    direita->addWidget(cmdSair, 0, Qt::AlignRight);
    auto *corpo = new QHBoxLayout;
    corpo->addLayout(esquerda, 3);
    corpo->addLayout(direita, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(botoes);
    layout->addLayout(corpo, 1);

    // The complete focus order, buttons included; the first Tabs entries must keep the caption
    // index order, since the loop below pairs ordem[tab] with lblTit[tab].
    const QList<QWidget *> ordem = {
        txtCodigo, txtnome,     txtEndereco, txtNumero, txtComplemento, txtBairro,   txtCidade,
        txtUf,     mskCep,      cmbTipo,     cmbEmpr,   tdbNascto,      txtCpro,     txtSerie,
        txtUfpro,  mskCpf,      mskRg,       txtQ1,     txtQ2,          txtQ3,       txtObs,
        cmdGravaR, cmdcancelar, cmdImprimir, cmdApagar, cmdSair,        cmdPesquisar};
    // Chains each widget to the next, so 27 widgets give 26 setTabOrder calls.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem.at(i - 1), ordem.at(i));

    for (QLineEdit *e : {txtCodigo, txtNumero, txtCpro, txtSerie})
        kit()->setDigitsOnly(e);
    for (QLineEdit *e : {txtCodigo, txtUf, txtUfpro})
        kit()->setSelectOnEntry(e);
    defineChave(txtCodigo);
    definePrimeiroCampo(txtnome);
    // Pairs each field with its caption by index: e.g. tab 9 gives cmbTipo and "Tipo", tab 15
    // gives mskCpf and "CPF".
    for (int tab = 0; tab < Tabs; ++tab)
        defineRotulo(ordem.at(tab), lblTit.at(tab));

    // Both state fields share saiUf; as with the CEP and CPF checks, each callback returns false
    // when the value is refused and true otherwise.
    kit()->onLeave(txtUf, [this] { return saiUf(txtUf); });
    kit()->onLeave(txtUfpro, [this] { return saiUf(txtUfpro); });
    // The CEP is checked only while editing an enabled field; a refused value is selected so it
    // can be retyped.
    kit()->onLeave(mskCep, [this] {
        if (!emEdicao(mskCep) || cadastros::cepAceito(mskCep))
            return true;
        cadastros::selecionaAoVoltar(mskCep);
        return false;
    });
    // Same pattern for the CPF.
    kit()->onLeave(mskCpf, [this] {
        if (!emEdicao(mskCpf) || cadastros::documentoAceito(mskCpf, false))
            return true;
        cadastros::selecionaAoVoltar(mskCpf);
        return false;
    });
    // A page turn, no check: a save does not run it again.
    ui::turnOnLeaving(kit(), txtQ3, txtObs, [this] { return emEdicao(txtQ3); });
    // A pick of the operator, the same entry again included, runs the choice.
    connect(cmbTipo, &QComboBox::activated, this, &frmMobra::Escolhe_Tipo);

    resize(820, 460);
}

frmMobra::~frmMobra() = default;

// Fills the type list in the order of the Tipo enum, so an entry's index is the stored type, and
// sets m_carregada for depoisDoModo.
bool frmMobra::preparaJanela()
{
    cmbTipo->addItems({QStringLiteral(" "), QStringLiteral("Condomínio"),
                       QStringLiteral("Terceirizado"), QStringLiteral("Fixo"),
                       QStringLiteral("Outros")});
    // Index -1 shows no entry at all, not even the blank one.
    cmbTipo->setCurrentIndex(-1);
    m_carregada = true;
    return true;
}

bool frmMobra::emEdicao(const QWidget *campo) const
{
    // False when the window is idle or the field is disabled, so the leave checks let focus go
    // without checking in those cases.
    return modo() != Ocioso && campo->isEnabled();
}

bool frmMobra::saiUf(QLineEdit *campo)
{
    if (!emEdicao(campo))
        return true;
    const QString uf = campo->text();
    // An empty or all-blank state is accepted as it is; only a non-blank value goes through
    // Valida_UF.
    if (!uf.trimmed().isEmpty() && !Valida_UF(uf)) {
        cadastros::selecionaAoVoltar(campo);
        ui::msgBox(QStringLiteral("Sigla do Estado Inválido, digite corretamente ou deixe o "
                                  "campo vazio"),
                   ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, QStringLiteral("Erro"));
        return false;
    }
    // An accepted state is written back in capitals, so "sp" is stored as "SP" once Valida_UF
    // accepts it.
    campo->setText(uf.toUpper());
    return true;
}

void frmMobra::Escolhe_Tipo(int indice)
{
    // Only Terceirizado (2) and Fixo (3) load an employer list; Condominio (1) and Outros (4)
    // empty and disable it; the blank type (0) or no choice (-1) leaves the list untouched.
    if (indice == Terceirizado || indice == Fixo) {
        ui::setBusy(true);
        db::Rows linhas;
        try {
            // Terceirizado lists the PJuridica companies of type '2' without the "(Nenhum)" rows;
            // Fixo lists every Aptos row; both are ordered by codauto.
            linhas = indice == Terceirizado
                         ? conexao()->query(QStringLiteral(
                             "SELECT codauto, nome FROM PJuridica WHERE nome <> '(Nenhum)' AND "
                             "tipo = '2' ORDER BY codauto"))
                         : conexao()->query(
                             QStringLiteral("SELECT codauto, nome FROM Aptos ORDER BY codauto"));
        } catch (const db::DbError &e) {
            erroBanco(e);
            return;
        }
        cmbEmpr->setEnabled(true);
        cmbEmpr->clear();
        // The blank first entry has data 0, so choosing it yields no employer and its empty text
        // fails the check in valida.
        cmbEmpr->addItem(QStringLiteral(" "), qint64(0));
        for (const db::Row &r : linhas)
            cmbEmpr->addItem(r.text(QStringLiteral("nome")), r.integer(QStringLiteral("codauto")));
        cmbEmpr->setCurrentIndex(0);
        ui::setBusy(false);
        // Focus goes to the freshly filled list so the operator can pick an employer.
        cmbEmpr->setFocus();
    } else if (indice == Condominio || indice == Outros) {
        cmbEmpr->clear();
        cmbEmpr->setEnabled(false);
        // The list is disabled, so focus skips it and goes on to the birth date.
        tdbNascto->setFocus();
    }
}

qint64 frmMobra::empregador() const
{
    const int t = cmbTipo->currentIndex();
    // Any type without an employer list gives 0 even if an entry is still selected; e.g. Fixo with
    // the entry of codauto 15 gives 15, and Outros gives 0.
    if ((t != Terceirizado && t != Fixo) || cmbEmpr->currentIndex() < 0)
        return 0;
    return cmbEmpr->currentData().toLongLong();
}

Cadastro::Regra frmMobra::regraChave(const QString &texto, QString &chave) const
{
    // codigoAceito fills chave; a text it refuses is ignored instead of being rejected.
    if (!cadastros::codigoAceito(texto, chave))
        return Regra::Ignora;
    // Keeps the raw text ("007") for novoRegistro; the member is mutable because this method is
    // const.
    m_digitado = texto;
    return Regra::Aceita;
}

QVariant frmMobra::parametroChave(const QString &chave) const
{
    // The key goes to the queries as its numeric value, not as the typed text.
    return valorNumerico(chave);
}

void frmMobra::novoRegistro(const QString &)
{
    // Shows the code as the operator typed it, not the normalized chave; this relies on regraChave
    // having just run for the same key.
    txtCodigo->setText(m_digitado);
}

void frmMobra::depoisDoModo(int modo)
{
    if (modo == Ocioso) {
        // After the load nothing is chosen; a cancel or a save sets the blank type.
        cmbTipo->setCurrentIndex(m_carregada ? 0 : -1);
    } else if (cmbTipo->currentIndex() == Condominio || cmbTipo->currentIndex() == Outros) {
        cmbEmpr->setEnabled(false);
    }
}

void frmMobra::Limpa_Mascaras()
{
    // Resets the CEP, CPF and RG masks to their empty prompts.
    for (ui::MaskedEdit *m : {mskCep, mskCpf, mskRg})
        m->clearToPrompts();
}

void frmMobra::mostraRegistro(const db::Row &r)
{
    // Reads a column as text; the column name is converted from Latin-1.
    const auto t = [&r](const char *coluna) { return r.text(QString::fromLatin1(coluna)); };
    txtCodigo->setText(t("codigo"));
    txtnome->setText(t("nome"));
    txtEndereco->setText(t("endereco"));
    txtNumero->setText(t("numero"));
    txtComplemento->setText(t("complemento"));
    txtBairro->setText(t("bairro"));
    txtCidade->setText(t("cidade"));
    txtUf->setText(t("uf"));
    mskCep->setMaskedText(t("cep"));
    tdbNascto->setDate(r.date(QStringLiteral("nascto")));
    txtCpro->setText(t("ctps"));
    txtSerie->setText(t("serctps"));
    txtUfpro->setText(t("ufctps"));
    mskCpf->setMaskedText(t("cpf"));
    mskRg->setMaskedText(t("rg"));
    txtQ1->setText(t("qualif1"));
    txtQ2->setText(t("qualif2"));
    txtQ3->setText(t("qualif3"));
    txtObs->setPlainText(t("observ"));

    // The employer key is read before Escolhe_Tipo clears and refills the list.
    const qint64 chaveEmpregador = r.integer(QStringLiteral("CodEmAp"));
    // The type is stored as its index in text; a value outside 0 to 4, such as "7", shows the
    // blank type, while "3" shows Fixo.
    const int indice = int(valorNumerico(t("tipo")));
    cmbTipo->setCurrentIndex(indice >= 0 && indice <= Outros ? indice : 0);
    // Called directly because setCurrentIndex does not emit activated, the signal connected to
    // Escolhe_Tipo in the constructor.
    Escolhe_Tipo(cmbTipo->currentIndex());
    if (indice == Terceirizado || indice == Fixo) {
        // The entry of that very row; one that is gone leaves the blank entry.
        const int i = cmbEmpr->findData(chaveEmpregador);
        cmbEmpr->setCurrentIndex(i >= 0 ? i : 0);
    }
}

void frmMobra::valida(const QString &chave)
{
    // Each rule below reports through gErros.fatal, and they run in this order: numeric code, free
    // code for a new row, name, type, then employer.
    bool numerico = false;
    // The key must parse as a whole number: "12" passes, while an empty key fails.
    chave.toLongLong(&numerico);
    if (!numerico)
        gErros.fatal(QStringLiteral("Todo registro deve ter um código numérico válido !"));
    else if (novo() && chaveExiste(chave))
        gErros.fatal(msgCadastro::TroqueNumero);
    if (txtnome->text().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O Campo Nome é Obrigatório !"));
    const int t = cmbTipo->currentIndex();
    // Branco (0) and no choice (-1) both fail here.
    if (t <= Branco)
        gErros.fatal(QStringLiteral("O Campo Tipo é Obrigatório !"));
    else if ((t == Terceirizado || t == Fixo) && cmbEmpr->currentText().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O Campo Empresa/Apartamento é Obrigatório !"));
}

// The order must match the columns in insere after codigo and in atualiza before the WHERE key: 20
// values, with the type stored as its index text (Fixo gives "3") and the employer as the codauto
// from empregador.
QVariantList frmMobra::valores() const
{
    using cadastros::textoGravado;
    // The observations are stored as typed: no blank is added on any save.
    return {textoGravado(txtnome->text()),
            mskRg->maskedText(),
            mskCpf->maskedText(),
            textoGravado(txtCpro->text()),
            textoGravado(txtSerie->text()),
            textoGravado(txtUfpro->text()),
            textoGravado(txtEndereco->text()),
            textoGravado(txtNumero->text()),
            textoGravado(txtComplemento->text()),
            textoGravado(txtBairro->text()),
            textoGravado(txtCidade->text()),
            textoGravado(txtUf->text()),
            mskCep->maskedText(),
            QString::number(cmbTipo->currentIndex()),
            cadastros::dataGravada(tdbNascto),
            empregador(),
            textoGravado(txtQ1->text()),
            textoGravado(txtQ2->text()),
            textoGravado(txtQ3->text()),
            textoGravado(txtObs->toPlainText())};
}

void frmMobra::insere(db::Connection &c, const QString &chave)
{
    // The key comes first, then the 20 values, filling the 21 placeholders.
    c.exec(QStringLiteral("INSERT INTO Mobra (codigo, nome, rg, cpf, ctps, serctps, ufctps, "
                          "endereco, numero, complemento, bairro, cidade, uf, cep, tipo, nascto, "
                          "CodEmAp, qualif1, qualif2, qualif3, observ) VALUES (?, ?, ?, ?, ?, ?, "
                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           QVariantList{parametroChave(chave)} + valores());
}

void frmMobra::atualiza(db::Connection &c, const QString &chave)
{
    // Here the key goes last, for the WHERE clause, and confereAtualizado receives the exec
    // result.
    confereAtualizado(
        c.exec(QStringLiteral("UPDATE Mobra SET nome = ?, rg = ?, cpf = ?, ctps = ?, serctps = ?, "
                              "ufctps = ?, endereco = ?, numero = ?, complemento = ?, bairro = ?, "
                              "cidade = ?, uf = ?, cep = ?, tipo = ?, nascto = ?, CodEmAp = ?, "
                              "qualif1 = ?, qualif2 = ?, qualif3 = ?, observ = ? WHERE codigo = ?"),
               valores() + QVariantList{parametroChave(chave)}));
}

void frmMobra::imprime()
{
    // Prints only when a record is open; in any other mode nothing happens.
    if (modo() != Registro)
        return;
    // The code is taken from the field before the save runs.
    const qint64 codigo = valorNumerico(txtCodigo->text());
    ui::setBusy(true);
    // The record is saved first so the report reads the stored row; if the save fails, nothing is
    // printed.
    if (!Gravar()) {
        ui::setBusy(false);
        return;
    }
    std::optional<report::Report> ficha;
    try {
        ficha = cadastros::Ficha_Mobra(*conexao(), codigo);
    } catch (const db::DbError &e) {
        erroBanco(e);
        return;
    }
    ui::setBusy(false);
    // Ficha_Mobra may return no report, and then no preview is shown.
    if (ficha)
        ficha->preview(QStringLiteral("Cadastro de Mão de Obra"));
}
