/*
 * Builds and runs the condominium register window on top of Cadastro. The constructor lays out the
 * fields two to a row, chains their tab order, and hands the key field, the captions and the leave
 * checks to the base class. The base class then calls back into the overrides to read the key,
 * show a row, validate, insert, update and delete. While the window lives, gConexao points at the
 * system connection, and the destructor puts the previous connection back. Saving a new code may
 * also create that condominium's own database once the row is written, and deletion goes through
 * Exclui_Condominio outside the base class's transaction.
 */
#include "admin/frmUsucli.h"

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/frmPesquisa.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The most characters txtObs keeps; the textChanged handler in the constructor cuts anything past
// it.
constexpr int LimiteObs = 80;

// A refused field gets the focus back with its whole text selected, once the
// focus change that left it is over.
bool recusa(QWidget *campo)
{
    // A zero-delay timer runs after the current event is done. Because campo is its context
    // object, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, campo, [campo] {
        // A field that has been disabled or hidden in the meantime does not get the focus back.
        if (!campo->isEnabled() || !campo->isVisible())
            return;
        campo->setFocus(Qt::OtherFocusReason);
        ui::selectWholeText(campo);
    });
    // Always false, so a leave check can return recusa(...) as its refusal in one line.
    return false;
}

} // namespace

frmUsucli::frmUsucli(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Cadastro de Condomínios"),
            .banco = Banco::Sistema,
            .abandono = Abandono::Exclamacao,
            // No report of condominiums exists: the button stays off.
            .impressao = Impressao::Livre,
        },
        parent)
{
    setObjectName(QStringLiteral("frmUsucli"));
    // The search over Clientes opens gConexao: it must read the system database.
    m_conexaoAnterior = gConexao;
    gConexao = gConexaoSistema;

    // Both helpers parent the widget to this window, so Qt deletes the widgets with it. For text
    // fields, limite caps the typed length through setMaxLength.
    const auto texto = [this](const char *nome, int limite) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(limite);
        return e;
    };
    const auto mascara = [this](const char *nome, const char *formato) {
        auto *m = new ui::MaskedEdit(QString::fromLatin1(formato), this);
        m->setObjectName(QString::fromLatin1(nome));
        return m;
    };
    // At most three digits, and regraChave refuses anything not above zero, so codes run from 1 to
    // 999.
    txtCodigo = texto("txtCodigo", 3);
    txtCodigo->setMaximumWidth(60);
    txtnome = texto("txtnome", 40);
    txtEndereco = texto("txtEndereco", 40);
    txtNumero = texto("txtNumero", 6);
    txtComplemento = texto("txtComplemento", 20);
    txtBairro = texto("txtBairro", 20);
    txtCidade = texto("txtCidade", 20);
    txtUf = texto("txtUf", 2);
    mskCep = mascara("mskCep", "#####-###");
    mskCpf = mascara("mskCpf", "###.###.###-##");
    mskcgc = mascara("mskcgc", "##.###.###/####-##");
    txtDdd = texto("txtDdd", 5);
    txtFone = texto("txtFone", 11);
    txtFone2 = texto("txtFone2", 11);
    txtFax = texto("txtFax", 11);
    txtemail = texto("txtemail", 20);
    txthomepage = texto("txthomepage", 20);
    txtObs = new QPlainTextEdit(this);
    txtObs->setObjectName(QStringLiteral("txtObs"));
    txtObs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtObs->setTabChangesFocus(true);
    txtObs->setMaximumHeight(60);
    // QPlainTextEdit has no length limit of its own. Pasting 100 characters leaves the first 80,
    // with the cursor at the end. setPlainText fires textChanged again, but the text then fits and
    // the handler returns at once.
    connect(txtObs, &QPlainTextEdit::textChanged, this, [this] {
        const QString obs = txtObs->toPlainText();
        if (obs.size() <= LimiteObs)
            return;
        txtObs->setPlainText(obs.left(LimiteObs));
        txtObs->moveCursor(QTextCursor::End);
    });

    // In tab order: the caption's index is its field's tab position.
    const QList<QWidget *> campos = {txtCodigo, txtnome,     txtEndereco, txtNumero, txtComplemento,
                                     txtBairro, txtCidade,   txtUf,       mskCep,    mskCpf,
                                     mskcgc,    txtDdd,      txtFone,     txtFone2,  txtFax,
                                     txtemail,  txthomepage, txtObs};
    const char *legendas[] = {"Código",   "Nome",      "Rua/Avenida", "Nr.",      "Complemento",
                              "Bairro",   "Cidade",    "UF",          "CEP",      "C.P.F.",
                              "C.N.P.J.", "DDD",       "Telefone",    "Telefone", "Fax",
                              "E-Mail",   "Home Page", "Observações."};
    // Keeps the caption array in step with the 18 fields in campos, since legendas[i] is read for
    // each of them below.
    static_assert(std::size(legendas) == 18);
    for (int i = 0; i < campos.size(); ++i) {
        auto *rotulo = new QLabel(QString::fromUtf8(legendas[i]), this);
        // The captions are named lblTit0 to lblTit17, in the same order as the fields.
        rotulo->setObjectName(QStringLiteral("lblTit%1").arg(i));
        rotulo->setBuddy(campos[i]);
        lblTit << rotulo;
    }

    auto *grade = new QGridLayout;
    // Two fields a row keep the window short.
    for (int i = 0; i < campos.size(); ++i) {
        // Field 9 (mskCpf) gives row 4 and column 2: its caption goes in column 2 and the field in
        // column 3. Even indexes use columns 0 and 1.
        const int linha = i / 2;
        const int coluna = (i % 2) * 2;
        grade->addWidget(lblTit[i], linha, coluna);
        grade->addWidget(campos[i], linha, coluna + 1);
    }

    cmdGravaR = criaBotao(Botao::GravaR);
    cmdcancelar = criaBotao(Botao::Cancelar);
    // The & makes Alt+E the shortcut for this button.
    cmdcancelar->setText(QStringLiteral("Canc&elar"));
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdImprimir->setEnabled(false);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdPesquisar = criaBotao(Botao::Pesquisar);
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    const QList<QWidget *> listaBotoes = {cmdGravaR, cmdcancelar,  cmdImprimir,
                                          cmdApagar, cmdPesquisar, cmdSair};
    for (QWidget *b : listaBotoes)
        botoes->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addLayout(botoes);

    QWidget *anterior = nullptr;
    // The fields and buttons form one chain, each widget reached by Tab from the one before.
    // Because txtObs passes Tab on, the tab after it goes to cmdGravaR.
    for (QWidget *w : campos + listaBotoes) {
        if (anterior)
            setTabOrder(anterior, w);
        anterior = w;
    }

    kit()->setDigitsOnly(txtCodigo);
    kit()->setSelectOnEntry(txtCodigo);
    kit()->setSelectOnEntry(txtUf);
    // Each check returns false to refuse leaving the field, and recusa then schedules the focus
    // back to it.
    kit()->onLeave(txtUf, [this] { return Confere_Uf(); });
    kit()->onLeave(mskCep, [this] { return Confere_Cep(); });
    kit()->onLeave(mskCpf, [this] { return Confere_Documento(mskCpf, &Valida_CPF); });
    kit()->onLeave(mskcgc, [this] { return Confere_Documento(mskcgc, &Valida_CGC); });
    // Pairs each field with its caption for the base class, using the same index as the layout.
    for (int i = 0; i < campos.size(); ++i)
        defineRotulo(campos[i], lblTit[i]);
    defineChave(txtCodigo);
    definePrimeiroCampo(txtnome);
}

frmUsucli::~frmUsucli()
{
    // Unless something has chosen a condominium since, the text the next
    // window finds is the one it found before this window opened.
    if (gConexao == gConexaoSistema)
        gConexao = m_conexaoAnterior;
}

// ---- the key ----------------------------------------------------------------

Cadastro::Regra frmUsucli::regraChave(const QString &texto, QString &chave) const
{
    // An empty code, "abc" or "0" gives Ignora, because toInt fails or yields 0. " 12 " is
    // accepted, with the key "12".
    bool numero = false;
    const int valor = texto.trimmed().toInt(&numero);
    if (!numero || valor <= 0)
        return Regra::Ignora;
    // As typed: a new condominium keeps "007" on screen; a found one shows "7".
    chave = texto.trimmed();
    return Regra::Aceita;
}

QVariant frmUsucli::parametroChave(const QString &chave) const
{
    // Bound as an integer, so "007" and "7" give the same value, 7.
    return chave.trimmed().toInt();
}

QString frmUsucli::tituloPesquisa() const
{
    return QStringLiteral("Pesquisa de Condomínios");
}

QString frmUsucli::chaveDaPesquisa(const QString &codigo) const
{
    return Zeros_Esquerda(codigo, 3);
}

bool frmUsucli::pesquisaSemChave() const
{
    // "0" or "000" is no code: the search opens as for an empty field.
    return valorNumerico(txtCodigo->text()) < 1;
}

void frmUsucli::abrePesquisa()
{
    frmPesquisa::mostra(this);
}

// ---- showing ----------------------------------------------------------------

void frmUsucli::mostraRegistro(const db::Row &registro)
{
    // Plain columns map straight onto their line edits. The masked fields take the stored text
    // through setMaskedText, the counterpart of the maskedText read in linha.
    txtCodigo->setText(registro.text(QStringLiteral("codigo")));
    const QList<std::pair<QLineEdit *, const char *>> textos = {{txtnome, "nome"},
                                                                {txtEndereco, "endereco"},
                                                                {txtNumero, "numero"},
                                                                {txtComplemento, "complemento"},
                                                                {txtBairro, "bairro"},
                                                                {txtCidade, "cidade"},
                                                                {txtUf, "uf"},
                                                                {txtDdd, "ddd"},
                                                                {txtFone, "fone1"},
                                                                {txtFone2, "fone2"},
                                                                {txtFax, "fax"},
                                                                {txtemail, "email"},
                                                                {txthomepage, "homepage"}};
    for (const auto &[campo, coluna] : textos)
        campo->setText(registro.text(QString::fromLatin1(coluna)));
    mskCep->setMaskedText(registro.text(QStringLiteral("cep")));
    mskcgc->setMaskedText(registro.text(QStringLiteral("cgc")));
    mskCpf->setMaskedText(registro.text(QStringLiteral("cpf")));
    txtObs->setPlainText(registro.text(QStringLiteral("obs")));
}

void frmUsucli::Limpa_Mascaras()
{
    // Resets the three masked fields to their prompt characters.
    for (ui::MaskedEdit *m : {mskCep, mskcgc, mskCpf})
        m->clearToPrompts();
}

// ---- field checks -------------------------------------------------------------

bool frmUsucli::Confere_Uf()
{
    const QString uf = txtUf->text().trimmed();
    // An empty UF is allowed. A non-empty one must pass Valida_UF, or a message is shown and the
    // field is refused.
    if (!uf.isEmpty() && !Valida_UF(uf)) {
        ui::msgBox(
            QStringLiteral("Sigla do estado inválida, digite corretamente ou deixe o campo vazio"),
            ui::Buttons::Ok, ui::Icon::Information, std::nullopt, QStringLiteral("Atenção..."));
        return recusa(txtUf);
    }
    // An accepted UF is stored in upper case, so "sp" becomes "SP".
    txtUf->setText(txtUf->text().toUpper());
    return true;
}

bool frmUsucli::Confere_Cep()
{
    // An untouched CEP field passes.
    if (mskCep->isEmpty())
        return true;
    const QString cep = mskCep->maskedText();
    QString digitado = cep;
    // The prompts are stripped to count what was typed. "1234_-___" leaves "1234-", which is 5
    // characters and is refused; a full "12345-678" keeps all 9 characters. All zeros are refused
    // as well, and a refusal shows no message.
    digitado.remove(ui::MaskedEdit::Prompt);
    if (digitado.trimmed().size() < 8 || cep == u"00000-000")
        return recusa(mskCep);
    return true;
}

bool frmUsucli::Confere_Documento(ui::MaskedEdit *campo, bool (*confere)(const QString &))
{
    // An empty field passes. Otherwise the digits from clipText go to Valida_CPF or Valida_CGC,
    // and a false result refuses the field without a message.
    const QString digitos = campo->clipText();
    if (!digitos.isEmpty() && !confere(digitos))
        return recusa(campo);
    return true;
}

// ---- saving and removal ---------------------------------------------------------

Condominio frmUsucli::linha(int codigo) const
{
    // The code comes from the key given by the caller, not from txtCodigo, so a typed "007" is
    // written as 7.
    Condominio k;
    k.codigo = codigo;
    k.nome = txtnome->text();
    k.endereco = txtEndereco->text();
    k.numero = txtNumero->text();
    k.complemento = txtComplemento->text();
    k.bairro = txtBairro->text();
    k.cidade = txtCidade->text();
    k.uf = txtUf->text();
    // Masked fields are stored as shown, prompts included ("_____-___").
    k.cep = mskCep->maskedText();
    k.cgc = mskcgc->maskedText();
    k.cpf = mskCpf->maskedText();
    k.ddd = txtDdd->text();
    k.fone1 = txtFone->text();
    k.fone2 = txtFone2->text();
    k.fax = txtFax->text();
    k.email = txtemail->text();
    k.homepage = txthomepage->text();
    k.obs = txtObs->toPlainText();
    return k;
}

void frmUsucli::valida(const QString &chave)
{
    Q_UNUSED(chave);
    // Preenche_Brancos runs over the window before the checks. Each message that
    // Confere_Condominio returns goes to gErros.fatal, and novo() tells it whether the code is a
    // new one.
    Preenche_Brancos(this);
    for (const QString &erro :
         Confere_Condominio(*conexao(), txtCodigo->text(), txtnome->text(), novo()))
        gErros.fatal(erro);
}

bool frmUsucli::antesDeGravar(const QString &chave)
{
    // Reset on every save, so a Yes given on an earlier save does not carry into an update.
    m_criaBanco = false;
    // A file already there is the condominium's and is used as it is.
    if (novo() && !Existe_Banco_Condominio(chave.trimmed().toInt())) {
        ui::setBusy(false);
        // Yes is the default answer, and only Yes sets m_criaBanco, which depoisDeGravar reads.
        m_criaBanco =
            ui::msgBox(QStringLiteral("Não existe banco de dados para este cliente, criar ? "),
                       ui::Buttons::YesNo, ui::Icon::None, ui::Answer::Yes,
                       QStringLiteral("Criar Arquivo..."))
            == ui::Answer::Yes;
    }
    // The condominium is registered whatever the answer.
    return true;
}

void frmUsucli::insere(db::Connection &c, const QString &chave)
{
    Inclui_Condominio(c, linha(chave.trimmed().toInt()));
}

void frmUsucli::atualiza(db::Connection &c, const QString &chave)
{
    // The update's result is handed to confereAtualizado in the base class.
    confereAtualizado(Altera_Condominio(c, linha(chave.trimmed().toInt())));
}

void frmUsucli::depoisDeGravar(const QString &chave, bool eraNovo)
{
    // The file follows a row that was written: a refused insert leaves none.
    if (!eraNovo || !m_criaBanco)
        return;
    // Cleared before the database is created, so a later save cannot create it a second time.
    m_criaBanco = false;
    // Without its file the condominium stays registered, as after No: its
    // database is offered again when a user activates it.
    QString erro;
    // On failure Cria_Banco_Condominio fills erro, and that text is shown; the row already written
    // stays.
    if (!Cria_Banco_Condominio(chave.trimmed().toInt(), &erro))
        ui::msgCritical(erro, QStringLiteral("Erro"));
}

bool frmUsucli::confirmaExclusao()
{
    // No is the default answer, so Enter keeps the condominium. The number in the message is the
    // current key passed through Zeros_Esquerda with width 3.
    return ui::msgBox(
               QStringLiteral("Recomendamos que seja feita uma cópia de segurança do arquivo "
                              "Con%1.mdb pois ele será apagado e um novo arquivo totalmente "
                              "vazio será criado, deseja realmente fazer a exclusão deste "
                              "condomínio ?")
                   .arg(Zeros_Esquerda(chaveAtual().toInt(), 3)),
               ui::Buttons::YesNo, ui::Icon::Critical, ui::Answer::No, QStringLiteral("Atenção..."))
           == ui::Answer::Yes;
}

bool frmUsucli::exclui(const QString &chave)
{
    // Not in the cycle's transaction: the file would be gone before that
    // transaction committed the row's deletion. Exclui_Condominio commits the
    // row's deletion before it removes the file, and undoes what it did on any
    // failure.
    QString erro;
    // On success the base class is told the deletion is done. On failure the text
    // Exclui_Condominio put into erro is shown and false is returned.
    if (Exclui_Condominio(*conexao(), chave.toInt(), &erro))
        return true;
    ui::msgCritical(erro, QStringLiteral("Erro"));
    return false;
}
