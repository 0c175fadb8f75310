/*
 * Builds the chart-of-accounts register window on the Cadastro base and supplies the steps that
 * base calls for table Plano. The code box starts with the account mask "##.###";
 * escreveCodigoEscolhido switches it to the group mask "##." when a group is picked, and
 * Limpa_Mascaras switches it back. Keys are the code as formatted by contab::formaCodigo and are
 * bound as text. Saving goes through Grava, which checks the right "cfalt" before the base save,
 * and deleting checks the right and contab::motivoNaoExcluir, once before the question and again
 * on the deleting connection.
 */
#include "accounting/frmTPlanoCtas.h"

#include "accounting/Contabilidade.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The account mask; both masks are compared with editMask() to tell which form the box is in.
const QString MascaraConta = QStringLiteral("##.###");
const QString MascaraGrupo = QStringLiteral("##.");
} // namespace

frmTPlanoCtas::frmTPlanoCtas(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Plano de Contas"),
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Tabela,
        },
        parent)
{
    setObjectName(QStringLiteral("frmTPlanoCtas"));
    setWindowTitle(QStringLiteral("Plano de Contas"));

    for (const char *legenda : {"Código:", "Descrição:", "Tipo:", "Classificação:"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    mskCodigo = new ui::MaskedEdit(MascaraConta, this);
    mskCodigo->setObjectName(QStringLiteral("mskCodigo"));
    mskCodigo->setFixedWidth(70);
    txtnome = new QLineEdit(this);
    txtnome->setObjectName(QStringLiteral("txtnome"));
    txtnome->setMaxLength(25);
    txtnome->setMinimumWidth(220);
    cmbTipo = new QComboBox(this);
    cmbTipo->setObjectName(QStringLiteral("cmbTipo"));
    // Item 0 is a blank; every other item starts with a distinct letter, the one letter stored in
    // Plano, which escolheCombo and primeiroCaractere rely on.
    cmbTipo->addItems({QStringLiteral(" "), QStringLiteral("R - Receita"),
                       QStringLiteral("D - Despesa"), QStringLiteral("C - Contas")});
    cmbClasse = new QComboBox(this);
    cmbClasse->setObjectName(QStringLiteral("cmbClasse"));
    cmbClasse->addItems({QStringLiteral(" "), QStringLiteral("E - Eventual"),
                         QStringLiteral("O - Ordinária"), QStringLiteral("X - Extraordinária"),
                         QStringLiteral("B - Obras"), QStringLiteral("C - Contas")});
    chkSintetico = new QCheckBox(QStringLiteral("Sintética"), this);
    chkSintetico->setObjectName(QStringLiteral("chkSintetico"));

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(mskCodigo, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[1], 1, 0);
    campos->addWidget(txtnome, 1, 1, 1, 3);
    campos->addWidget(lblTit[2], 2, 0);
    campos->addWidget(cmbTipo, 2, 1);
    campos->addWidget(lblTit[3], 2, 2);
    campos->addWidget(cmbClasse, 2, 3);
    campos->addWidget(chkSintetico, 3, 1);

    cmdGravaR = criaBotao(Botao::GravaR);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdSair = criaBotao(Botao::Sair);
    // The right is read before the cycle's save runs (a click or Alt+G alike).
    disconnect(cmdGravaR, &QPushButton::clicked, nullptr, nullptr);
    // With every earlier clicked handler removed, this lambda is the button's only one; Grava's
    // answer is dropped.
    connect(cmdGravaR, &QPushButton::clicked, this, [this] { Grava(); });
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdGravaR, cmdApagar, cmdcancelar, cmdImprimir, cmdSair})
        botoes->addWidget(b);

    tdbPlano = new ui::SortableList(this);
    tdbPlano->setObjectName(QStringLiteral("tdbPlano"));
    tdbPlano->setColumns({QStringLiteral("Código"), QStringLiteral("Descrição"),
                          QStringLiteral("Tipo"), QStringLiteral("Classe"),
                          QStringLiteral("Sint")});
    tdbPlano->setMinimumSize(460, 220);
    tdbPlano->view()->setColumnWidth(0, 70);
    tdbPlano->view()->setColumnWidth(1, 200);
    tdbPlano->view()->setColumnWidth(2, 50);
    tdbPlano->view()->setColumnWidth(3, 60);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    layout->addWidget(tdbPlano, 1);

    defineChave(mskCodigo);
    definePrimeiroCampo(txtnome);
    defineLista(tdbPlano);
    defineRotulo(mskCodigo, lblTit[0]);
    defineRotulo(txtnome, lblTit[1]);
    defineRotulo(cmbTipo, lblTit[2]);
    defineRotulo(cmbClasse, lblTit[3]);
}

bool frmTPlanoCtas::Grava()
{
    if (modo() == Ocioso)
        return false;
    // Without cfalt the open edit is cancelled rather than left pending, and Gravar is never
    // reached.
    if (!Tem_Direito(QStringLiteral("cfalt"))) {
        ui::msgBox(msgPlano::SemDireito, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   contab::msg::Titulo);
        Cancelar();
        return false;
    }
    return Gravar();
}

Cadastro::Regra frmTPlanoCtas::regraChave(const QString &texto, QString &chave) const
{
    // An empty code is ignored and an ill-formed one refused; every other form is accepted with
    // chave as formaCodigo wrote it.
    switch (contab::formaCodigo(texto, &chave)) {
    case contab::FormaCodigo::Vazio: return Regra::Ignora;
    case contab::FormaCodigo::Invalido: return Regra::Recusa;
    default: return Regra::Aceita;
    }
}

std::optional<db::Row> frmTPlanoCtas::leRegistro(const QString &chave)
{
    // codigo is bound as text, unlike the integer key of Contas; the columns are those of leLista.
    return conexao()->first(
        QStringLiteral("SELECT codigo, nome, tipo, classe, sintetico FROM Plano WHERE codigo = ?"),
        {chave});
}

void frmTPlanoCtas::mostraRegistro(const db::Row &registro)
{
    txtnome->setText(registro.text(QStringLiteral("nome")));
    escolheCombo(cmbTipo, registro.text(QStringLiteral("tipo")));
    escolheCombo(cmbClasse, registro.text(QStringLiteral("classe")));
    chkSintetico->setChecked(registro.yesNo(QStringLiteral("sintetico")));
}

void frmTPlanoCtas::escolheCombo(QComboBox *combo, const QString &valor)
{
    // Starts at the blank item so a value with no matching letter leaves the combo blank: "D"
    // selects "D - Despesa" at index 2, while "Z" or " D" stays at index 0.
    combo->setCurrentIndex(0);
    if (valor.trimmed().isEmpty())
        return;
    for (int i = 1; i < combo->count(); ++i)
        if (combo->itemText(i).at(0) == valor.at(0))
            combo->setCurrentIndex(i);
}

QString frmTPlanoCtas::primeiroCaractere(const QComboBox *combo) const
{
    const QString t = combo->currentText();
    // Stores one character; an empty combo text becomes a space, the same as the blank item.
    return t.isEmpty() ? QStringLiteral(" ") : t.left(1);
}

void frmTPlanoCtas::mostraChave(const QString &chave)
{
    // A group code shown under the account mask is padded to fill it: "01." becomes "01.___".
    if (contab::codigoDeGrupo(chave) && mskCodigo->editMask() == MascaraConta)
        mskCodigo->setMaskedText(chave + QStringLiteral("___"));
    else
        mskCodigo->setMaskedText(chave);
}

void frmTPlanoCtas::novoRegistro(const QString &chave)
{
    cmbTipo->setCurrentIndex(0);
    cmbClasse->setCurrentIndex(0);
    // A new group code starts ticked and a new account unticked, the state valida requires.
    chkSintetico->setChecked(contab::codigoDeGrupo(chave));
}

void frmTPlanoCtas::Limpa_Mascaras()
{
    // Restores the account mask that escreveCodigoEscolhido may have replaced with the group mask.
    if (mskCodigo->editMask() != MascaraConta)
        mskCodigo->setEditMask(MascaraConta);
    mskCodigo->clearToPrompts();
    // The combos are reset only when cmbTipo exists; a null pointer skips them.
    if (cmbTipo) {
        cmbTipo->setCurrentIndex(0);
        cmbClasse->setCurrentIndex(0);
    }
}

QString frmTPlanoCtas::chaveAtual() const
{
    // The key follows the code's form, never the box: a ticked box does not
    // turn an account into its group's row.
    QString chave;
    // An ill-formed code is returned as typed rather than as an empty key.
    if (contab::formaCodigo(mskCodigo->maskedText(), &chave) == contab::FormaCodigo::Invalido)
        return mskCodigo->maskedText();
    return chave;
}

void frmTPlanoCtas::valida(const QString &chave)
{
    // Val() of the code with the point as the decimal separator.
    const double valor = QString(chave).remove(u'_').toDouble();
    if (valor == 0)
        gErros.fatal(msgPlano::CodigoInvalido);
    else if (novo() && chaveExiste(chave))
        gErros.fatal(msgCadastro::TroqueNumero);
    if (txtnome->text().trimmed().isEmpty())
        gErros.fatal(msgPlano::NomeObrigatorio);
    // The Sintética box must match the code's form: a group needs it ticked, an account unticked.
    const bool grupo = contab::codigoDeGrupo(chave);
    if (grupo && !chkSintetico->isChecked())
        gErros.fatal(msgPlano::SinteticaGrupo);
    else if (!grupo && chkSintetico->isChecked())
        gErros.fatal(msgPlano::SinteticaConta);
}

void frmTPlanoCtas::insere(db::Connection &c, const QString &chave)
{
    // tipo and classe are stored as their combos' first characters, sintetico as the box's
    // boolean.
    c.exec(QStringLiteral("INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) "
                          "VALUES (?, ?, ?, ?, ?)"),
           {chave, txtnome->text(), primeiroCaractere(cmbTipo), primeiroCaractere(cmbClasse),
            chkSintetico->isChecked()});
}

void frmTPlanoCtas::atualiza(db::Connection &c, const QString &chave)
{
    // Same values as insere with the key last for the WHERE; the result is handed to
    // confereAtualizado.
    confereAtualizado(c.exec(
        QStringLiteral(
            "UPDATE Plano SET nome = ?, tipo = ?, classe = ?, sintetico = ? WHERE codigo = ?"),
        {txtnome->text(), primeiroCaractere(cmbTipo), primeiroCaractere(cmbClasse),
         chkSintetico->isChecked(), chave}));
}

bool frmTPlanoCtas::confirmaExclusao()
{
    // The right is checked before any database read.
    if (!Verifica_Direito(QStringLiteral("cfalt"), msgPlano::SemDireito))
        return false;
    QString motivo;
    try {
        // The reason is read on the form's connection; a database error goes to erroBanco and
        // stops the delete before the question.
        motivo = contab::motivoNaoExcluir(*conexao(), chaveAtual());
    } catch (const db::DbError &e) {
        erroBanco(e);
        return false;
    }
    // A non-empty reason is shown and ends the delete; only an empty one reaches the base's
    // confirmation.
    if (!motivo.isEmpty()) {
        ui::msgBox(motivo, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   contab::msg::Titulo);
        return false;
    }
    return Cadastro::confirmaExclusao();
}

void frmTPlanoCtas::apaga(db::Connection &c, const QString &chave)
{
    // Asked again once the question is answered: another station may have
    // posted to the account, or opened one under the group, meanwhile.
    if (const QString motivo = contab::motivoNaoExcluir(c, chave); !motivo.isEmpty())
        throw db::DbError(motivo);
    // With no reason found, the base delete runs on the same connection c.
    Cadastro::apaga(c, chave);
}

db::Rows frmTPlanoCtas::leLista()
{
    // Same columns as leRegistro, in code order, each row feeding linhaLista.
    return conexao()->query(
        QStringLiteral("SELECT codigo, nome, tipo, classe, sintetico FROM Plano ORDER BY codigo"));
}

QStringList frmTPlanoCtas::linhaLista(const db::Row &registro) const
{
    // sintetico is shown as Sim or Não; the other columns as stored, in the order given to
    // setColumns.
    return {registro.text(QStringLiteral("codigo")), registro.text(QStringLiteral("nome")),
            registro.text(QStringLiteral("tipo")), registro.text(QStringLiteral("classe")),
            registro.yesNo(QStringLiteral("sintetico")) ? QStringLiteral("Sim")
                                                        : QStringLiteral("Não")};
}

bool frmTPlanoCtas::linhaEscolhivel(const QString &codigo) const
{
    return valorNumerico(codigo) > 0;
}

void frmTPlanoCtas::escreveCodigoEscolhido(const QString &codigo)
{
    // A chosen group code switches the box to the group mask so it fits without padding, e.g.
    // "01." under "##.".
    if (contab::codigoDeGrupo(codigo.trimmed()))
        mskCodigo->setEditMask(MascaraGrupo);
    mskCodigo->setMaskedText(codigo.trimmed());
}

void frmTPlanoCtas::imprime()
{
    // In code order, as the list shows it.
    Imprime_Relatorio(QStringLiteral("SELECT codigo AS Codigo, nome AS Nome, tipo AS Tipo, "
                                     "classe AS Classe, sintetico AS Sintetico "
                                     "FROM Plano ORDER BY codigo"),
                      QStringLiteral("Plano.rpt"),
                      {{QStringLiteral("Codigo"), report::FieldKind::Text},
                       {QStringLiteral("Nome"), report::FieldKind::Text},
                       {QStringLiteral("Tipo"), report::FieldKind::Text},
                       {QStringLiteral("Classe"), report::FieldKind::Text},
                       {QStringLiteral("Sintetico"), report::FieldKind::YesNo}},
                      QStringLiteral("Plano de Contas"));
}
