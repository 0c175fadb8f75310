/*
 * The company register window. The constructor builds the fields and wires the tab order, the
 * leave checks and the page turns. The rest answers the Cadastro base's callbacks: the key rule,
 * showing a row, validating, and writing through INSERT and UPDATE. valores() gives the column
 * values once in the order both statements list them, with the key put first for INSERT and last
 * for UPDATE. Printing saves first, then builds the record from the database by the code read
 * before the save.
 */
#include "registers/frmCpj.h"

#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OptionGroup.h"
#include "platform/ui/TabTurns.h"
#include "platform/ui/WindowKit.h"
#include "registers/CamposCadastro.h"
#include "registers/RelatoriosCadastros.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
// lblTit gets this many slots so every caption index used below, up to 30, fits. Some slots, such
// as 9 to 11 and 16 to 18, stay null.
constexpr int Tabs = 32; // tab positions 0 .. 31
constexpr int MaxObs = 438;
} // namespace

// The window's title, abandon style and print mode are passed to the Cadastro base at
// construction.
frmCpj::frmCpj(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Cadastro de Pessoa Jurídica"),
            .abandono = Abandono::Exclamacao,
            .impressao = Impressao::Registro,
        },
        parent)
{
    setObjectName(QStringLiteral("frmCpj"));
    // Every slot starts null, so rotulo can fill them by index in any order.
    lblTit.fill(nullptr, Tabs);
    // A caption is paired with its own field where both are made: the tab
    // order does not keep every field at its caption's index ("Outros" stays
    // with the other types).
    const auto rotulo = [this](int tab, const QString &legenda, QWidget *pai, QWidget *campo) {
        auto *l = new QLabel(legenda, pai);
        l->setObjectName(QStringLiteral("lblTit%1").arg(tab));
        lblTit[tab] = l;
        defineRotulo(campo, l);
        return l;
    };

    // The key and the name.
    auto *fraChave = new QGroupBox(this);
    // The code takes at most four characters, and setDigitsOnly below keeps it numeric.
    txtCodigo = cadastros::campoTexto(fraChave, QStringLiteral("txtCodigo"), 4);
    txtCodigo->setMaximumWidth(70);
    txtnome = cadastros::campoTexto(fraChave, QStringLiteral("txtnome"), 40);
    auto *gChaveL = new QGridLayout(fraChave);
    gChaveL->addWidget(rotulo(0, QStringLiteral("Código:"), fraChave, txtCodigo), 0, 0);
    gChaveL->addWidget(txtCodigo, 0, 1, Qt::AlignLeft);
    gChaveL->addWidget(rotulo(1, QStringLiteral("Empresa:"), fraChave, txtnome), 1, 0);
    gChaveL->addWidget(txtnome, 1, 1, 1, 3);

    // "Endereço".
    auto *fraEndereco = new QGroupBox(QStringLiteral("Endereço"), this);
    // The struct only carries pointers to widgets already parented to fraEndereco. The window
    // copies them into its own members.
    const cadastros::CamposEndereco endereco = cadastros::criaEndereco(fraEndereco);
    txtEndereco = endereco.endereco;
    txtNumero = endereco.numero;
    txtComplemento = endereco.complemento;
    txtBairro = endereco.bairro;
    txtCidade = endereco.cidade;
    txtUf = endereco.uf;
    mskCep = endereco.cep;
    auto *gEnd = new QGridLayout(fraEndereco);
    gEnd->addWidget(rotulo(2, QStringLiteral("Rua/Praça/Avenida/nº"), fraEndereco, txtEndereco), 0,
                    0, 1, 3);
    gEnd->addWidget(rotulo(3, QStringLiteral("Nr.:"), fraEndereco, txtNumero), 0, 3);
    gEnd->addWidget(txtEndereco, 1, 0, 1, 3);
    gEnd->addWidget(txtNumero, 1, 3);
    gEnd->addWidget(rotulo(4, QStringLiteral("Complemento:"), fraEndereco, txtComplemento), 2, 0);
    gEnd->addWidget(rotulo(5, QStringLiteral("Bairro:"), fraEndereco, txtBairro), 2, 1);
    gEnd->addWidget(rotulo(6, QStringLiteral("Cidade:"), fraEndereco, txtCidade), 2, 2);
    gEnd->addWidget(txtComplemento, 3, 0);
    gEnd->addWidget(txtBairro, 3, 1);
    gEnd->addWidget(txtCidade, 3, 2);
    gEnd->addWidget(rotulo(7, QStringLiteral("UF:"), fraEndereco, txtUf), 4, 0);
    gEnd->addWidget(rotulo(8, QStringLiteral("Cep:"), fraEndereco, mskCep), 4, 1);
    gEnd->addWidget(txtUf, 5, 0, Qt::AlignLeft);
    gEnd->addWidget(mskCep, 5, 1, Qt::AlignLeft);

    // "Tipo".
    auto *fraTipo = new QGroupBox(QStringLiteral("Tipo"), this);
    auto *vTipo = new QVBoxLayout(fraTipo);
    const char *tipos[] = {"Imobiliária", "Financeira", "Tercerizadora", "Outros"};
    for (int i = 0; i < 4; ++i) {
        optTipo[i] = new QRadioButton(QString::fromUtf8(tipos[i]), fraTipo);
        optTipo[i]->setObjectName(QStringLiteral("optTipo%1").arg(i));
        vTipo->addWidget(optTipo[i]);
    }
    // The first option is the default, and novoRegistro and depoisDoModo check it again.
    optTipo[0]->setChecked(true);
    ui::tabStopOnChecked({optTipo[0], optTipo[1], optTipo[2], optTipo[3]});

    // "Identificação".
    auto *fraIdent = new QGroupBox(QStringLiteral("Identificação"), this);
    mskcgc = new ui::MaskedEdit(QStringLiteral("##.###.###/####-##"), fraIdent);
    mskcgc->setObjectName(QStringLiteral("mskcgc"));
    mskCpf = new ui::MaskedEdit(QStringLiteral("###.###.###-##"), fraIdent);
    mskCpf->setObjectName(QStringLiteral("mskCpf"));
    txtinscest = cadastros::campoTexto(fraIdent, QStringLiteral("txtinscest"), 20);
    auto *gId = new QGridLayout(fraIdent);
    gId->addWidget(rotulo(12, QStringLiteral("CNPJ:"), fraIdent, mskcgc), 0, 0);
    gId->addWidget(mskcgc, 0, 1);
    gId->addWidget(rotulo(13, QStringLiteral("CPF:"), fraIdent, mskCpf), 1, 0);
    gId->addWidget(mskCpf, 1, 1);
    gId->addWidget(rotulo(14, QStringLiteral("Inscrição Estadual:"), fraIdent, txtinscest), 2, 0);
    gId->addWidget(txtinscest, 2, 1);

    // The tab control: phones, contacts, observations.
    ssfones = new QTabWidget(this);
    ssfones->setObjectName(QStringLiteral("ssfones"));
    // The pages are created without a parent; addTab reparents them to the tab widget.
    auto *pagFones = new QWidget;
    auto *pagContatos = new QWidget;
    auto *pagObs = new QWidget;
    ssfones->addTab(pagFones, QStringLiteral("Telefones"));
    ssfones->addTab(pagContatos, QStringLiteral("Contatos"));
    ssfones->addTab(pagObs, QStringLiteral("Observações"));

    // The DDD sits apart from the three phone fields, which share one frame in a single row.
    txtDdd = cadastros::campoTexto(pagFones, QStringLiteral("txtDdd"), 4);
    txtDdd->setMaximumWidth(60);
    auto *fraFones = new QGroupBox(QStringLiteral("Telefones"), pagFones);
    auto *hFones = new QHBoxLayout(fraFones);
    for (int i = 0; i < 3; ++i) {
        txtFone[i] = cadastros::campoTexto(fraFones, QStringLiteral("txtFone%1").arg(i), 11);
        hFones->addWidget(txtFone[i]);
    }
    hFones->addStretch(1); // the fields at their own widths, side by side
    txtFax = cadastros::campoTexto(pagFones, QStringLiteral("txtFax"), 11);
    txtemail = cadastros::campoTexto(pagFones, QStringLiteral("txtemail"), 50);
    txthomepage = cadastros::campoTexto(pagFones, QStringLiteral("txthomepage"), 50);
    auto *gFones = new QGridLayout(pagFones);
    gFones->addWidget(rotulo(15, QStringLiteral("DDD"), pagFones, txtDdd), 0, 0);
    gFones->addWidget(txtDdd, 0, 1, Qt::AlignLeft);
    gFones->addWidget(fraFones, 1, 0, 1, 4);
    gFones->addWidget(rotulo(19, QStringLiteral("Fax:"), pagFones, txtFax), 2, 0);
    gFones->addWidget(txtFax, 2, 1);
    gFones->addWidget(rotulo(20, QStringLiteral("E-mail"), pagFones, txtemail), 3, 0);
    gFones->addWidget(txtemail, 3, 1, 1, 3);
    gFones->addWidget(rotulo(21, QStringLiteral("Home"), pagFones, txthomepage), 4, 0);
    gFones->addWidget(txthomepage, 4, 1, 1, 3);

    auto *gCont = new QGridLayout(pagContatos);
    for (int i = 0; i < 3; ++i) {
        // Each contact row uses three caption indices: row 0 takes 22 to 24, row 1 takes 25 to 27
        // and row 2 takes 28 to 30.
        const int tab = 22 + 3 * i;
        txtcontato[i] =
            cadastros::campoTexto(pagContatos, QStringLiteral("txtcontato%1").arg(i), 20);
        tdbNascto[i] = new ui::DateEdit(pagContatos);
        tdbNascto[i]->setObjectName(QStringLiteral("tdbNascto%1").arg(i));
        // The birth date limits come from the current installation's settings.
        tdbNascto[i]->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
        tdbNascto[i]->setMinimumWidth(110);
        txtsetor[i] = cadastros::campoTexto(pagContatos, QStringLiteral("txtsetor%1").arg(i), 20);
        gCont->addWidget(rotulo(tab, QStringLiteral("Nome:"), pagContatos, txtcontato[i]), i, 0);
        gCont->addWidget(txtcontato[i], i, 1);
        gCont->addWidget(rotulo(tab + 1, QStringLiteral("Nascto:"), pagContatos, tdbNascto[i]), i,
                         2);
        gCont->addWidget(tdbNascto[i], i, 3);
        gCont->addWidget(rotulo(tab + 2, QStringLiteral("Setor:"), pagContatos, txtsetor[i]), i, 4);
        gCont->addWidget(txtsetor[i], i, 5);
    }

    txtobservacao = new QPlainTextEdit(pagObs);
    txtobservacao->setObjectName(QStringLiteral("txtobservacao"));
    txtobservacao->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the observations instead of inserting a tab character, so the tab chain goes on
    // to the buttons.
    txtobservacao->setTabChangesFocus(true);
    // The column holds 438 characters: what goes beyond is not taken.
    cadastros::limitaTexto(txtobservacao, MaxObs);
    auto *vObs = new QVBoxLayout(pagObs);
    vObs->addWidget(txtobservacao);

    // The buttons are laid out in the same order the tab chain below gives them.
    cmdGravaR = criaBotao(Botao::GravaR);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdSair = criaBotao(Botao::Sair);
    cmdPesquisar = criaBotao(Botao::Pesquisar);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdGravaR, cmdcancelar, cmdImprimir, cmdApagar, cmdSair, cmdPesquisar})
        botoes->addWidget(b);

    auto *direita = new QVBoxLayout;
    direita->addWidget(fraTipo);
    direita->addWidget(fraIdent);
    direita->addStretch(1);
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(fraChave);
    esquerda->addWidget(fraEndereco);
    auto *topo = new QHBoxLayout;
    // The stretch factors 3 and 2 give the key-and-address column more width than the
    // type-and-identification column.
    topo->addLayout(esquerda, 3);
    topo->addLayout(direita, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(topo);
    layout->addWidget(ssfones, 1);
    layout->addLayout(botoes);

    // The four type options stay together after the CEP: the group is one
    // Tab stop (its checked option), so "Outros" apart would hide the type
    // from Tab and Enter whenever another option is checked.
    const QList<QWidget *> ordem = {
        txtCodigo,    txtnome,     txtEndereco,   txtNumero,    txtComplemento, txtBairro,
        txtCidade,    txtUf,       mskCep,        optTipo[0],   optTipo[1],     optTipo[2],
        optTipo[3],   mskcgc,      mskCpf,        txtinscest,   txtDdd,         txtFone[0],
        txtFone[1],   txtFone[2],  txtFax,        txtemail,     txthomepage,    txtcontato[0],
        tdbNascto[0], txtsetor[0], txtcontato[1], tdbNascto[1], txtsetor[1],    txtcontato[2],
        tdbNascto[2], txtsetor[2], txtobservacao, cmdGravaR,    cmdcancelar,    cmdImprimir,
        cmdApagar,    cmdSair,     cmdPesquisar};
    // setTabOrder is applied to each neighbouring pair in the list, so a new field goes into this
    // list at its place.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem.at(i - 1), ordem.at(i));

    // The code field accepts digits only, and both it and the UF have their text selected on
    // entry.
    kit()->setDigitsOnly(txtCodigo);
    kit()->setSelectOnEntry(txtCodigo);
    kit()->setSelectOnEntry(txtUf);
    defineChave(txtCodigo);
    definePrimeiroCampo(txtnome);

    // Each leave check returns true to let the focus go. Outside edit mode it passes without
    // checking. Otherwise a refused value calls recusa, which queues the reselection and returns
    // false.
    kit()->onLeave(mskCep, [this] {
        return !emEdicao(mskCep) || cadastros::cepAceito(mskCep) || recusa(mskCep);
    });
    kit()->onLeave(mskcgc, [this] {
        return !emEdicao(mskcgc) || cadastros::documentoAceito(mskcgc, true) || recusa(mskcgc);
    });
    kit()->onLeave(mskCpf, [this] {
        return !emEdicao(mskCpf) || cadastros::documentoAceito(mskCpf, false) || recusa(mskCpf);
    });
    kit()->onLeave(txtUf, [this] {
        if (!emEdicao(txtUf))
            return true;
        const QString uf = txtUf->text();
        // A blank UF passes; a filled one must satisfy Valida_UF.
        if (!uf.trimmed().isEmpty() && !Valida_UF(uf)) {
            ui::msgBox(QStringLiteral("Sigla do estado inválida, digite corretamente ou deixe o "
                                      "campo vazio"),
                       ui::Buttons::Ok, ui::Icon::Information, std::nullopt, msgCadastro::Titulo);
            return recusa(txtUf);
        }
        // The text is upper-cased only after the check, so Valida_UF sees it as typed.
        txtUf->setText(uf.toUpper());
        return true;
    });
    // The page turns check nothing: a save does not run them again.
    const auto vira = [this](QWidget *campo, QWidget *proximo) {
        // A page turns only while the field is in edit mode, by the same test the leave checks
        // use.
        ui::turnOnLeaving(kit(), campo, proximo, [this, campo] { return emEdicao(campo); });
    };
    // Leaving the last field of a page moves to the first field of the next: identification to
    // phones, phones to contacts, contacts to observations.
    vira(txtinscest, txtDdd);
    vira(txthomepage, txtcontato[0]);
    vira(txtsetor[2], txtobservacao);

    resize(760, 560);
}

frmCpj::~frmCpj() = default;

QString frmCpj::tipo() const
{
    // Options 0 to 2 return their own index. When none of them is checked, "3" is returned, so the
    // result is always a digit from 0 to 3.
    for (int i = 0; i < 3; ++i)
        if (optTipo[i]->isChecked())
            return QString::number(i);
    return QStringLiteral("3");
}

bool frmCpj::emEdicao(const QWidget *campo) const
{
    // A field locked (or cleared) by the return to mode 1 is not left by the operator.
    return modo() != Ocioso && campo->isEnabled();
}

// Always returns false, so a check written as "accepted || recusa(field)" refuses the leave while
// the reselection waits in the queue.
bool frmCpj::recusa(QWidget *campo)
{
    cadastros::selecionaAoVoltar(campo);
    return false;
}

Cadastro::Regra frmCpj::regraChave(const QString &texto, QString &chave) const
{
    // Codes above 0 only: 0 and 0000 (the "(Nenhum)" rows) open nothing, quietly.
    if (!cadastros::codigoAceito(texto, chave))
        return Regra::Ignora;
    // Written from a const method, so m_digitado must be mutable. It keeps the code exactly as
    // typed for novoRegistro.
    m_digitado = texto;
    return Regra::Aceita;
}

QVariant frmCpj::parametroChave(const QString &chave) const
{
    // The key is bound as a number, so "7" and "007" reach the query alike.
    return valorNumerico(chave);
}

// Runs for a code with no record. The field shows the text regraChave kept, and the type returns
// to the first option.
void frmCpj::novoRegistro(const QString &)
{
    // A new code shows as typed ("007"); it is stored as the number.
    txtCodigo->setText(m_digitado);
    optTipo[0]->setChecked(true);
}

void frmCpj::depoisDoModo(int modo)
{
    // Back in Ocioso the type is reset, so an emptied window does not keep the last record's type.
    if (modo == Ocioso)
        optTipo[0]->setChecked(true);
}

void frmCpj::Limpa_Mascaras()
{
    // The masks return to their prompts and the dates to an invalid QDate, which dataGravada turns
    // into Null.
    for (ui::MaskedEdit *m : {mskCep, mskcgc, mskCpf})
        m->clearToPrompts();
    for (ui::DateEdit *d : tdbNascto)
        d->setDate(QDate());
}

void frmCpj::mostraRegistro(const db::Row &r)
{
    const auto t = [&r](const char *coluna) { return r.text(QString::fromLatin1(coluna)); };
    txtCodigo->setText(t("codigo"));
    txtnome->setText(t("nome"));
    txtEndereco->setText(t("endereco"));
    txtCidade->setText(t("cidade"));
    txtBairro->setText(t("bairro"));
    txtUf->setText(t("uf"));
    mskCep->setMaskedText(t("cep"));
    // A stored type outside 0 to 3 shows as the first option; for example, "7" checks Imobiliária.
    const int indice = int(valorNumerico(t("tipo")));
    optTipo[indice >= 0 && indice <= 3 ? indice : 0]->setChecked(true);
    txtNumero->setText(t("numero"));
    txtComplemento->setText(t("complemento"));
    mskcgc->setMaskedText(t("cnpj"));
    mskCpf->setMaskedText(t("cpf"));
    txtinscest->setText(t("inscest"));
    for (int i = 0; i < 3; ++i) {
        txtcontato[i]->setText(r.text(QStringLiteral("contato%1").arg(i)));
        txtsetor[i]->setText(r.text(QStringLiteral("setor%1").arg(i)));
        tdbNascto[i]->setDate(r.date(QStringLiteral("nascto%1").arg(i)));
        txtFone[i]->setText(r.text(QStringLiteral("fone%1").arg(i)));
    }
    txtDdd->setText(t("ddd"));
    txtFax->setText(t("fax"));
    txtemail->setText(t("email"));
    txthomepage->setText(t("homepage"));
    txtobservacao->setPlainText(t("obs"));
}

void frmCpj::valida(const QString &chave)
{
    // A code that is not numeric is refused. A numeric one on a new record is refused when
    // chaveExiste finds it.
    bool numerico = false;
    chave.toLongLong(&numerico);
    if (!numerico)
        gErros.fatal(QStringLiteral("Todo registro deve ter um código numérico válido !"));
    else if (novo() && chaveExiste(chave))
        gErros.fatal(msgCadastro::TroqueNumero);
    if (txtnome->text().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O campo Nome é obrigatório !"));
}

QVariantList frmCpj::valores() const
{
    using cadastros::textoGravado;
    // This order must match the column list of both INSERT and UPDATE, nome first and obs last.
    // The masked fields and the type go as they are, without textoGravado.
    QVariantList v = {textoGravado(txtnome->text()),
                      textoGravado(txtEndereco->text()),
                      textoGravado(txtBairro->text()),
                      textoGravado(txtCidade->text()),
                      textoGravado(txtUf->text()),
                      mskCep->maskedText(),
                      tipo(),
                      textoGravado(txtNumero->text()),
                      textoGravado(txtComplemento->text()),
                      mskcgc->maskedText(),
                      mskCpf->maskedText(),
                      textoGravado(txtinscest->text())};
    // The contacts are interleaved per index (contato, setor, nascto) because the SQL lists
    // contato0, setor0, nascto0 and so on.
    for (int i = 0; i < 3; ++i)
        v << textoGravado(txtcontato[i]->text()) << textoGravado(txtsetor[i]->text())
          << cadastros::dataGravada(tdbNascto[i]);
    v << textoGravado(txtDdd->text());
    for (QLineEdit *f : txtFone)
        v << textoGravado(f->text());
    // Fax comes after email and homepage here, matching the SQL rather than the screen.
    v << textoGravado(txtemail->text()) << textoGravado(txthomepage->text())
      << textoGravado(txtFax->text()) << textoGravado(txtobservacao->toPlainText());
    return v;
}

void frmCpj::insere(db::Connection &c, const QString &chave)
{
    // Thirty columns and thirty placeholders: the key followed by the 29 values from valores().
    c.exec(QStringLiteral("INSERT INTO PJuridica (codigo, nome, endereco, bairro, cidade, uf, cep, "
                          "tipo, numero, complemento, cnpj, cpf, inscest, contato0, setor0, "
                          "nascto0, contato1, setor1, nascto1, contato2, setor2, nascto2, ddd, "
                          "fone0, fone1, fone2, email, homepage, fax, obs) VALUES (?, ?, ?, ?, ?, "
                          "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                          "?)"),
           QVariantList{parametroChave(chave)} + valores());
}

void frmCpj::atualiza(db::Connection &c, const QString &chave)
{
    // Here the key goes last to fill the WHERE placeholder. confereAtualizado receives what exec
    // returns.
    confereAtualizado(c.exec(
        QStringLiteral("UPDATE PJuridica SET nome = ?, endereco = ?, bairro = ?, cidade = ?, "
                       "uf = ?, cep = ?, tipo = ?, numero = ?, complemento = ?, cnpj = ?, "
                       "cpf = ?, inscest = ?, contato0 = ?, setor0 = ?, nascto0 = ?, "
                       "contato1 = ?, setor1 = ?, nascto1 = ?, contato2 = ?, setor2 = ?, "
                       "nascto2 = ?, ddd = ?, fone0 = ?, fone1 = ?, fone2 = ?, email = ?, "
                       "homepage = ?, fax = ?, obs = ? WHERE codigo = ?"),
        valores() + QVariantList{parametroChave(chave)}));
}

void frmCpj::imprime()
{
    // Printing only acts while a record is open.
    if (modo() != Registro)
        return;
    // The save empties the window: the code is taken first.
    const qint64 codigo = valorNumerico(txtCodigo->text());
    ui::setBusy(true);
    // A failed save clears the busy state and prints nothing.
    if (!Gravar()) {
        ui::setBusy(false);
        return;
    }
    std::optional<report::Report> ficha;
    try {
        // The record is read back from the database, so the printout shows what was just saved.
        ficha = cadastros::Ficha_PJuridica(*conexao(), codigo);
    } catch (const db::DbError &e) {
        erroBanco(e);
        return;
    }
    ui::setBusy(false);
    // When no row is found, nothing is previewed and no message is shown.
    if (ficha)
        ficha->preview(QStringLiteral("Cadastro de Pessoa Jurídica"));
}
