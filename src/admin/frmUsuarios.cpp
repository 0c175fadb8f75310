/*
 * The user register window, built on Cadastro over the system database: a row is keyed by its
 * numeric code and shown with its active condominium, its nine rights in two groups and its
 * printer kind. The administrator looks up, creates, edits and deletes any user; any other user
 * reaches only his own row, loaded when the window is shown or its code field gains focus, and his
 * save writes only the printer kind and active condominium, besides the password change. Each
 * right group has a consult box that gates its other boxes, applied on click, on focus and when a
 * row is shown.
 */
#include "admin/frmUsuarios.h"

#include "admin/OpcoesImpressora.h"
#include "admin/frmTrocasen.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PasswordField.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/frmPesqGeral.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <tuple>

namespace {

// Only the foreground role of the widget's own palette changes; it recolours captions and the
// check boxes that act as their own captions.
void poeCor(QWidget *w, const QColor &cor)
{
    QPalette p = w->palette();
    p.setColor(w->foregroundRole(), cor);
    w->setPalette(p);
}

// Disabled and painted like the other disabled fields.
void desabilitaCinza(QWidget *w)
{
    w->setEnabled(false);
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
    w->setPalette(p);
}

} // namespace

frmUsuarios::frmUsuarios(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Cadastro de Usuários"),
            .banco = Banco::Sistema,
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Registro,
        },
        parent)
{
    setObjectName(QStringLiteral("frmUsuarios"));

    // The captions are used below by index: 0 code, 1 name, 2 password, 3 condominium code, 4
    // condominium name, 5 password date.
    const char *legendas[] = {"Código", "Nome ", "Senha", "Código: ", "Cliente Ativo: ", "Data "};
    for (int i = 0; i < int(std::size(legendas)); ++i) {
        auto *rotulo = new QLabel(QString::fromUtf8(legendas[i]), this);
        rotulo->setObjectName(QStringLiteral("lblTit%1").arg(i));
        lblTit << rotulo;
    }

    // ---- " Dados do Usuário "
    auto *fraUsuario = new QGroupBox(QStringLiteral(" Dados do Usuário "), this);
    fraUsuario->setObjectName(QStringLiteral("fraUsuario"));
    mskCodigo = new ui::MaskedEdit(QStringLiteral("###"), fraUsuario);
    mskCodigo->setObjectName(QStringLiteral("mskCodigo"));
    mskCodigo->setMaximumWidth(60);
    txtnome = new QLineEdit(fraUsuario);
    txtnome->setObjectName(QStringLiteral("txtnome"));
    txtnome->setMaxLength(TamanhoLogin);
    txtsenha = new QLineEdit(fraUsuario);
    txtsenha->setObjectName(QStringLiteral("txtsenha"));
    txtsenha->setMaxLength(TamanhoSenha);
    ui::makePasswordField(txtsenha);
    cmdTrocasen = new QPushButton(QStringLiteral("&Mudar"), fraUsuario);
    cmdTrocasen->setObjectName(QStringLiteral("cmdTrocasen"));
    cmdTrocasen->setToolTip(QStringLiteral("Muda Senha"));
    cmdTrocasen->setAutoDefault(false);
    lblDsenha = new QLabel(fraUsuario);
    lblDsenha->setObjectName(QStringLiteral("lblDsenha"));
    auto *gradeUsuario = new QGridLayout(fraUsuario);
    gradeUsuario->addWidget(lblTit[0], 0, 0);
    gradeUsuario->addWidget(mskCodigo, 0, 1, Qt::AlignLeft);
    gradeUsuario->addWidget(lblTit[5], 0, 2);
    gradeUsuario->addWidget(lblDsenha, 0, 3);
    gradeUsuario->addWidget(lblTit[1], 1, 0);
    gradeUsuario->addWidget(txtnome, 1, 1, 1, 3);
    gradeUsuario->addWidget(lblTit[2], 2, 0);
    gradeUsuario->addWidget(txtsenha, 2, 1, 1, 2);
    gradeUsuario->addWidget(cmdTrocasen, 2, 3);

    // ---- the active condominium
    auto *fraCliente =
        new QGroupBox(QStringLiteral("Inclusão / Pesquisa / Ativação de Clientes "), this);
    fraCliente->setObjectName(QStringLiteral("fraCliente"));
    mskCodcli = new ui::MaskedEdit(QStringLiteral("###"), fraCliente);
    mskCodcli->setObjectName(QStringLiteral("mskCodcli"));
    mskCodcli->setMaximumWidth(60);
    cmdPesqCli = new QPushButton(QStringLiteral("&Pesquisar"), fraCliente);
    cmdPesqCli->setObjectName(QStringLiteral("cmdPesqCli"));
    cmdPesqCli->setToolTip(QStringLiteral("Ativa uma Empresa"));
    cmdPesqCli->setAutoDefault(false);
    lblNome = new QLabel(fraCliente);
    lblNome->setObjectName(QStringLiteral("lblNome"));
    auto *gradeCliente = new QGridLayout(fraCliente);
    gradeCliente->addWidget(lblTit[3], 0, 0);
    gradeCliente->addWidget(mskCodcli, 0, 1, Qt::AlignLeft);
    gradeCliente->addWidget(cmdPesqCli, 0, 2);
    gradeCliente->addWidget(lblTit[4], 1, 0);
    gradeCliente->addWidget(lblNome, 1, 1, 1, 2);

    // ---- the rights
    const auto caixa = [](QGroupBox *frame, const char *nome, const char *legenda) {
        auto *c = new QCheckBox(QString::fromUtf8(legenda), frame);
        c->setObjectName(QString::fromLatin1(nome));
        frame->layout()->addWidget(c);
        return c;
    };
    frmBdados = new QGroupBox(QStringLiteral(" Tarefas do Banco de Dados "), this);
    frmBdados->setObjectName(QStringLiteral("frmBdados"));
    // Each frame gets its layout before its boxes are made, because caixa adds every box through
    // frame->layout().
    new QVBoxLayout(frmBdados);
    chkBdcon = caixa(frmBdados, "chkBdcon", "Consulta de Registros");
    chkBdadi = caixa(frmBdados, "chkBdadi", "Inclusão de Registros");
    chkBdexc = caixa(frmBdados, "chkBdexc", "Exclusão de Registros");
    chkBdalt = caixa(frmBdados, "chkBdalt", "Alteração de Registros");
    frmCFinc = new QGroupBox(QStringLiteral(" Tarefas do Controle Financeiro "), this);
    frmCFinc->setObjectName(QStringLiteral("frmCFinc"));
    new QVBoxLayout(frmCFinc);
    chkCfcon = caixa(frmCFinc, "chkCfcon", "Consultas Financeiras");
    chkCfadi = caixa(frmCFinc, "chkCfadi", "Emissão de Recibos");
    chkCfexc = caixa(frmCFinc, "chkCfexc", "Exclusão de Recibos");
    chkCfalt = caixa(frmCFinc, "chkCfalt", "Alteração de Recibos");
    chkCfbai = caixa(frmCFinc, "chkCfbai", "Baixa de Recibos");
    // Each Grupo pairs a consult box with the boxes it gates; the order of outros matches the
    // column lists after the consult column in mostraRegistro.
    m_bd = {chkBdcon, {chkBdadi, chkBdexc, chkBdalt}};
    m_cf = {chkCfcon, {chkCfadi, chkCfexc, chkCfalt, chkCfbai}};

    // ---- printer kind
    fraImpressora = new QGroupBox(QStringLiteral(" Impressora Ativa "), this);
    fraImpressora->setObjectName(QStringLiteral("fraImpressora"));
    m_opcoes = Cria_Opcoes_Impressora(fraImpressora);
    std::tie(optIm, OptIj, optIl, optIn) = std::tuple_cat(m_opcoes);
    // Clearing the fields leaves the options alone: a new user gets "Jato de
    // Tinta", or the option of the row shown last.

    // ---- buttons
    cmdPesquisar = criaBotao(Botao::Pesquisar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdGravaR = criaBotao(Botao::GravaR);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdSair = criaBotao(Botao::Sair);
    connect(cmdTrocasen, &QPushButton::clicked, this, &frmUsuarios::Troca_Senha);
    connect(cmdPesqCli, &QPushButton::clicked, this, &frmUsuarios::Pesquisa_Condominio);
    connect(chkBdcon, &QCheckBox::clicked, this, [this] { Marca_Consulta(m_bd); });
    connect(chkCfcon, &QCheckBox::clicked, this, [this] { Marca_Consulta(m_cf); });

    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdPesquisar, cmdImprimir, cmdGravaR, cmdApagar, cmdcancelar, cmdSair})
        botoes->addWidget(b);
    auto *direitos = new QHBoxLayout;
    direitos->addWidget(frmBdados);
    direitos->addWidget(frmCFinc);
    direitos->addWidget(fraImpressora);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraUsuario);
    layout->addWidget(fraCliente);
    layout->addLayout(direitos);
    layout->addLayout(botoes);

    // setTabOrder is chained pair by pair, so this list is the whole tab order: fields, rights,
    // printer options, the bottom buttons, then cmdTrocasen and cmdPesqCli last.
    const QList<QWidget *> ordem = {mskCodigo, txtnome,     txtsenha,     mskCodcli,   chkBdcon,
                                    chkBdadi,  chkBdexc,    chkBdalt,     chkCfcon,    chkCfadi,
                                    chkCfexc,  chkCfalt,    chkCfbai,     optIm,       OptIj,
                                    optIl,     optIn,       cmdPesquisar, cmdImprimir, cmdGravaR,
                                    cmdApagar, cmdcancelar, cmdSair,      cmdTrocasen, cmdPesqCli};
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    kit()->setDigitsOnly(mskCodigo);
    kit()->setDigitsOnly(mskCodcli);
    // Leaving the condominium code runs the lookup, and a false answer keeps the focus in the
    // field.
    kit()->onLeave(mskCodcli, [this] { return Confere_Condominio(); });
    defineRotulo(mskCodigo, lblTit[0]);
    defineRotulo(txtnome, lblTit[1]);
    defineRotulo(txtsenha, lblTit[2]);
    defineRotulo(mskCodcli, lblTit[3]);
    defineChave(mskCodigo);
    definePrimeiroCampo(txtnome);

    // The code field is watched so a non-administrator's own row can be loaded on focus, and the
    // check boxes so captions are recoloured and the consult rule applied.
    mskCodigo->installEventFilter(this);
    for (const Grupo *g : {&m_bd, &m_cf}) {
        g->consulta->installEventFilter(this);
        for (QCheckBox *c : g->outros)
            c->installEventFilter(this);
    }
}

// ---- the code ------------------------------------------------------------------

int frmUsuarios::codigoUsuario() const
{
    // A non-administrator always works on his own code, whatever the code field holds; this covers
    // the save, the password change and the card.
    if (!gAdministrador)
        return gCodUsuario;
    return int(valorNumerico(mskCodigo->maskedText()));
}

Cadastro::Regra frmUsuarios::regraChave(const QString &texto, QString &chave) const
{
    // Only the administrator looks users up; anybody else reaches his own row
    // alone, when the window opens (Mostra_Propria).
    if (!gAdministrador)
        return Regra::Ignora;
    // valorNumerico reduces the mask text to a number, e.g. "007" gives 7 and the key "7"; a
    // result of 0 is ignored.
    const qint64 codigo = valorNumerico(texto);
    if (codigo == 0)
        return Regra::Ignora;
    chave = QString::number(codigo);
    return Regra::Aceita;
}

QVariant frmUsuarios::parametroChave(const QString &chave) const
{
    return chave.toInt();
}

QString frmUsuarios::chaveAtual() const
{
    return QString::number(codigoUsuario());
}

QString frmUsuarios::tituloPesquisa() const
{
    return QStringLiteral("Pesquisa de Usuários");
}

void frmUsuarios::Mostra_Propria()
{
    // Runs only for a non-administrator with the window idle and shown, so a queued call never
    // loads over a row already shown or being edited.
    if (gAdministrador || modo() != Ocioso || !isVisible())
        return;
    // Without a row of his own the window stays idle, only cmdSair on.
    mostraPorChave(QString::number(gCodUsuario));
}

void frmUsuarios::showEvent(QShowEvent *event)
{
    Cadastro::showEvent(event);
    // Queued on a zero timer, so the row is loaded from the event loop once the show event has
    // been handled.
    QTimer::singleShot(0, this, &frmUsuarios::Mostra_Propria);
}

// ---- modes and showing a row -----------------------------------------------------

void frmUsuarios::Limpa_Mascaras()
{
    mskCodigo->clearToPrompts();
    mskCodcli->clearToPrompts();
}

void frmUsuarios::depoisDoModo(int modo)
{
    const bool adm = gAdministrador;
    // By mode: search only when idle and only for the administrator; delete only on a shown row
    // and only for him; cancel in a new row for anyone and on a shown row only for him; password
    // change on any shown row.
    cmdPesquisar->setEnabled(modo == Ocioso && adm);
    cmdApagar->setEnabled(modo == Registro && adm);
    cmdcancelar->setEnabled(modo == Novo || (modo == Registro && adm));
    cmdTrocasen->setEnabled(modo == Registro);
    // In Novo the condominium search keeps the state it had; in the other modes it is on only with
    // a row shown.
    if (modo != Novo)
        cmdPesqCli->setEnabled(modo == Registro);
    frmBdados->setEnabled(adm);
    frmCFinc->setEnabled(adm);

    if (modo == Ocioso) {
        lblNome->clear();
        lblDsenha->clear();
        return;
    }
    if (modo != Registro)
        return;
    // An existing user's password changes only through cmdTrocasen.
    desabilitaCinza(txtsenha);
    // The other rights of a group are editable only while its consult box is ticked.
    for (const Grupo *g : {&m_bd, &m_cf})
        for (QCheckBox *c : g->outros)
            c->setEnabled(g->consulta->isChecked());
    // A non-administrator's row is locked except for the condominium code and the printer options,
    // and the code caption takes the plain button text colour.
    if (!adm) {
        mskCodigo->setEnabled(false);
        poeCor(lblTit[0], QApplication::palette().color(QPalette::ButtonText));
        desabilitaCinza(txtnome);
        for (const Grupo *g : {&m_bd, &m_cf}) {
            g->consulta->setEnabled(false);
            for (QCheckBox *c : g->outros)
                c->setEnabled(false);
        }
        mskCodcli->setEnabled(true);
        for (QRadioButton *o : {optIm, OptIj, optIl, optIn})
            o->setEnabled(true);
    }
}

void frmUsuarios::mostraRegistro(const db::Row &registro)
{
    txtnome->setText(registro.text(QStringLiteral("nome")));
    Mostra_Impressora(m_opcoes, registro.text(QStringLiteral("impressora")));
    lblDsenha->setText(
        registro.date(QStringLiteral("dsenha")).toString(QStringLiteral("dd/MM/yyyy")));
    const qint64 empat = registro.integer(QStringLiteral("empat"));
    // empat goes into the mask even when it is 0; the name label is set only when a Clientes row
    // has that code.
    mskCodcli->setMaskedText(QString::number(empat));
    try {
        if (const auto cliente = conexao()->first(
                QStringLiteral("SELECT nome FROM Clientes WHERE codigo = ?"), {empat}))
            lblNome->setText(cliente->text(QStringLiteral("nome")));
    } catch (const db::DbError &e) {
        erroBanco(e); // the row is shown all the same, without the name
    }

    // A right other than consult is shown only with its group's consult right.
    const auto marca = [&registro](const Grupo &g, const QStringList &colunas) {
        // Example: bdcon no and bdadi yes shows bdadi unticked, so a later save by the
        // administrator writes bdadi as no.
        const bool consulta = registro.yesNo(colunas[0]);
        g.consulta->setChecked(consulta);
        for (int i = 0; i < g.outros.size(); ++i)
            g.outros[i]->setChecked(consulta && registro.yesNo(colunas[i + 1]));
    };
    marca(m_bd, {QStringLiteral("bdcon"), QStringLiteral("bdadi"), QStringLiteral("bdexc"),
                 QStringLiteral("bdalt")});
    marca(m_cf, {QStringLiteral("cfcon"), QStringLiteral("cfadi"), QStringLiteral("cfexc"),
                 QStringLiteral("cfalt"), QStringLiteral("cfbai")});
}

// ---- rights ---------------------------------------------------------------------

void frmUsuarios::Marca_Consulta(const Grupo &g)
{
    // A click on a consult box unticks every other box of its group, then enables them only if
    // consult is now ticked.
    for (QCheckBox *c : g.outros) {
        c->setChecked(false);
        c->setEnabled(g.consulta->isChecked());
    }
}

void frmUsuarios::Entra_Direito(QCheckBox *caixa)
{
    for (const Grupo *g : {&m_bd, &m_cf}) {
        // Only the group that holds the box is touched.
        if (!g->outros.contains(caixa))
            continue;
        if (g->consulta->isChecked()) {
            for (QCheckBox *c : g->outros)
                c->setEnabled(true);
        } else {
            // A click on a box of a group without its consult right ticks nothing.
            for (QCheckBox *c : g->outros) {
                c->setChecked(false);
                c->setEnabled(false);
            }
        }
    }
}

bool frmUsuarios::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == mskCodigo) {
        // A non-administrator entering the code field while idle gets his own row again, queued so
        // the focus change finishes first.
        if (event->type() == QEvent::FocusIn && !gAdministrador && modo() == Ocioso)
            QTimer::singleShot(0, this, &frmUsuarios::Mostra_Propria);
        return Cadastro::eventFilter(watched, event);
    }
    if (auto *caixa = qobject_cast<QCheckBox *>(watched)) {
        if (event->type() == QEvent::FocusIn) {
            // A box is its own caption; the field caption lit last goes black.
            if (QLabel *anterior = kit()->highlightedCaption())
                poeCor(anterior, ui::WindowKit::plainCaptionColor());
            poeCor(caixa, ui::WindowKit::captionColor());
            // Entering a box other than consult applies its group's rule again, so a box reached
            // by Tab is disabled and unticked when consult is off.
            if (caixa != chkBdcon && caixa != chkCfcon)
                Entra_Direito(caixa);
        } else if (event->type() == QEvent::FocusOut) {
            poeCor(caixa, ui::WindowKit::plainCaptionColor());
        }
    }
    // Every event seen here still goes to Cadastro's filter, whose answer is returned.
    return Cadastro::eventFilter(watched, event);
}

// ---- the active condominium ----------------------------------------------------

bool frmUsuarios::Confere_Condominio()
{
    // On a database error the field may be left and keeps its text; the error is reported through
    // erroBanco.
    const qint64 codigo = valorNumerico(mskCodcli->maskedText());
    std::optional<db::Row> cliente;
    try {
        cliente = conexao()->first(QStringLiteral("SELECT nome FROM Clientes WHERE codigo = ?"),
                                   {codigo});
    } catch (const db::DbError &e) {
        erroBanco(e);
        return true;
    }
    if (cliente) {
        lblNome->setText(cliente->text(QStringLiteral("nome")));
        return true;
    }
    // An unknown code is wiped. Example: code 45 with no Clientes row returns true when the field
    // is merely left, but false while kit() is checking fields for a save, so the save stops
    // there; a code of 0 always passes.
    mskCodcli->clearToPrompts();
    lblNome->clear();
    // At a save, a code that names no condominium is not quietly saved as
    // none: the save stops on the emptied field.
    return codigo == 0 || !kit()->checkingFields();
}

void frmUsuarios::Pesquisa_Condominio()
{
    // The search is set up through these globals, and gCancela is reset first so a leftover true
    // is not taken for a cancel.
    gTituloPesquisa = QStringLiteral("Pesquisa de Condomínios");
    gTabelaPesquisa = QStringLiteral("Clientes");
    gCancela = false;
    frmPesqGeral::mostra(this);
    // The field is enabled again whatever the search answered, and in both cases ends focused with
    // its text selected.
    mskCodcli->setEnabled(true);
    if (gCancela) {
        gCancela = false;
    } else {
        // In this case the queued focusNext then leaves the field, which runs Confere_Condominio
        // on the chosen code.
        mskCodcli->setMaskedText(gChave.toString());
        mskCodcli->setFocus();
        // Leaving the field once this click is over shows the name.
        QTimer::singleShot(0, kit(), [k = kit()] { k->focusNext(); });
    }
    mskCodcli->setFocus();
    ui::selectWholeText(mskCodcli);
}

// ---- saving, deleting, password, card ----------------------------------------------

Usuario frmUsuarios::usuario() const
{
    Usuario u;
    // Code and empat are taken from the masks as numbers; the printer letter is the first ticked
    // of M, J and L, otherwise "S".
    u.codigo = codigoUsuario();
    u.nome = txtnome->text();
    u.impressora = Impressora_Escolhida(m_opcoes);
    u.empat = int(valorNumerico(mskCodcli->maskedText()));
    u.bdcon = chkBdcon->isChecked();
    u.bdadi = chkBdadi->isChecked();
    u.bdexc = chkBdexc->isChecked();
    u.bdalt = chkBdalt->isChecked();
    u.cfcon = chkCfcon->isChecked();
    u.cfadi = chkCfadi->isChecked();
    u.cfexc = chkCfexc->isChecked();
    u.cfalt = chkCfalt->isChecked();
    u.cfbai = chkCfbai->isChecked();
    return u;
}

void frmUsuarios::depoisDeGravar(const QString &chave, bool eraNovo)
{
    Q_UNUSED(chave);
    Q_UNUSED(eraNovo);
    // Saving closes an ordinary user's window.
    if (!gAdministrador)
        Sair();
}

void frmUsuarios::valida(const QString &chave)
{
    Q_UNUSED(chave);
    Preenche_Brancos(this);
    // An ordinary user writes neither his name nor his rights: nothing of
    // them is his to check.
    if (!gAdministrador)
        return;
    // Each finding is reported as fatal in Confere_Usuario's order; novo() decides whether the
    // code must still be free.
    for (const QString &erro : Confere_Usuario(*conexao(), usuario(), novo()))
        gErros.fatal(erro);
}

void frmUsuarios::insere(db::Connection &c, const QString &chave)
{
    Q_UNUSED(chave);
    // Only a new user's password is read from txtsenha; on a shown row that box is disabled by
    // depoisDoModo.
    Inclui_Usuario(c, usuario(), txtsenha->text());
}

void frmUsuarios::atualiza(db::Connection &c, const QString &chave)
{
    Q_UNUSED(chave);
    Usuario u = usuario();
    if (!gAdministrador) {
        // His name and rights as stored now, not as the window read them: a
        // right withdrawn meanwhile is not given back by his save.
        const auto atual = Le_Usuario(c, gCodUsuario);
        // If his row is gone, u keeps the window's values and the update below matches nothing,
        // which raises the error.
        if (atual) {
            const QString impressora = u.impressora;
            const int empat = u.empat;
            u = *atual;
            u.impressora = impressora;
            u.empat = empat;
        }
    }
    // Throwing makes a vanished row a failed save rather than a save that changed nothing.
    if (Altera_Usuario(c, u) == 0)
        throw db::DbError(
            QStringLiteral("O usuário %1 não está mais cadastrado, nada foi gravado !")
                .arg(u.codigo));
}

QStringList frmUsuarios::colunasConferidas() const
{
    // What the save writes: a password changed meanwhile (cmdTrocasen) is no
    // conflict, nor, for an ordinary user, the name and rights he never writes.
    if (!gAdministrador)
        return {QStringLiteral("impressora"), QStringLiteral("empat")};
    // The administrator writes all twelve columns, so all twelve are compared.
    return {QStringLiteral("nome"),  QStringLiteral("impressora"), QStringLiteral("empat"),
            QStringLiteral("bdcon"), QStringLiteral("bdadi"),      QStringLiteral("bdexc"),
            QStringLiteral("bdalt"), QStringLiteral("cfcon"),      QStringLiteral("cfadi"),
            QStringLiteral("cfexc"), QStringLiteral("cfalt"),      QStringLiteral("cfbai")};
}

bool frmUsuarios::confirmaExclusao()
{
    return ui::msgBox(QStringLiteral("Deseja Realmente Excluir Este Usuário ?"), ui::Buttons::YesNo,
                      ui::Icon::Critical, ui::Answer::Yes, QStringLiteral("Atenção..."))
           == ui::Answer::Yes;
}

void frmUsuarios::apaga(db::Connection &c, const QString &chave)
{
    // The key is the numeric code as text, as regraChave formed it.
    Exclui_Usuario(c, chave.toInt());
}

void frmUsuarios::Troca_Senha()
{
    // gChave carries the code to frmTrocasen, and a non-administrator's is always his own.
    gChave = codigoUsuario();
    frmTrocasen::mostra(this);
    // After a stored password the date label shows today, the same date Grava_Senha writes;
    // otherwise gCancela is set back to false.
    if (!gCancela)
        lblDsenha->setText(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    else
        gCancela = false;
}

void frmUsuarios::imprime()
{
    // The card is printed for codigoUsuario(), so a non-administrator can print only his own.
    Imprime_Cartao_Usuario(codigoUsuario());
}
