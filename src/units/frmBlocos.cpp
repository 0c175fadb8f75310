/*
 * Keeps the Grupos table of blocks, whose code has two levels: two digits for a group, four for a
 * subgroup. The code is typed into a four-position masked box and read by regraCodigo, which says
 * whether to wait, look up or refuse. The level combo is set from the key's length and locked with
 * the code. Cadastro runs the cycle and calls these overrides to show, check, insert, update and
 * print records. Picking a code from the list can switch the box to a two-position mask, which
 * limpaChave and Limpa_Mascaras set back to four.
 */
#include "units/frmBlocos.h"

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString Mascara = QStringLiteral("####");
// A list pick of a group's code leaves it in a two-position box.
const QString MascaraGrupo = QStringLiteral("##");
const QString Grupo = QStringLiteral("Grupo");
const QString Subgrupo = QStringLiteral("Subgrupo");
} // namespace

frmBlocos::frmBlocos(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Tabela de Blocos"),
            .abandono = Abandono::Exclamacao,
            .impressao = Impressao::Livre,
            .sairLivre = true,
            .deixaAspas = true,
        },
        parent)
{
    setObjectName(QStringLiteral("frmBlocos"));

    for (const char *legenda : {"Código", "Tipo", "Descrição"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    mskCodigo = new ui::MaskedEdit(Mascara, this);
    mskCodigo->setObjectName(QStringLiteral("mskCodigo"));
    mskCodigo->setMaximumWidth(60);
    cmbTipo = new ui::PickCombo(this);
    cmbTipo->setObjectName(QStringLiteral("cmbTipo"));
    // The blank first item leaves the level empty until a key is shown; mostraTipo selects a level
    // by finding its text.
    cmbTipo->addItems({QStringLiteral(" "), Grupo, Subgrupo});
    txtDescri = new QLineEdit(this);
    txtDescri->setObjectName(QStringLiteral("txtDescri"));
    txtDescri->setMaxLength(30);

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(mskCodigo, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[1], 1, 0);
    campos->addWidget(cmbTipo, 1, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[2], 2, 0);
    campos->addWidget(txtDescri, 2, 1);

    cmdGravaR = criaBotao(Botao::GravaR);
    cmdSair = criaBotao(Botao::Sair);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdApagar = criaBotao(Botao::Apagar);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdGravaR, cmdSair, cmdcancelar, cmdImprimir, cmdApagar})
        botoes->addWidget(b);

    tdbGrupos = new ui::SortableList(this);
    tdbGrupos->setObjectName(QStringLiteral("tdbGrupos"));
    tdbGrupos->setColumns({QStringLiteral("Código"), QStringLiteral("Descrição")});
    tdbGrupos->setMinimumSize(380, 200);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    layout->addWidget(tdbGrupos, 1);

    kit()->setDigitsOnly(mskCodigo);
    // The level is the program's to set: it is locked with the code.
    defineChave(mskCodigo, {cmbTipo});
    definePrimeiroCampo(txtDescri);
    defineLista(tdbGrupos);
    defineRotulo(mskCodigo, lblTit[0]);
    defineRotulo(cmbTipo, lblTit[1]);
    defineRotulo(txtDescri, lblTit[2]);
}

// Example: "12__" gives the group key "12". "1234" gives the subgroup key "1234". "1200" and
// "123_" are refused. "00__" and "1___" are ignored. The key is cleared first, so it stays empty
// on anything other than Aceita.
Cadastro::Regra frmBlocos::regraCodigo(const QString &t, QString &chave)
{
    chave.clear();
    const QChar vazio = ui::MaskedEdit::Prompt;
    // Nothing to look up yet: a single digit, or group digits that are no number above 0.
    if (t.size() < 2 || t.at(1) == vazio || valorNumerico(QStringView(t).left(2)) <= 0)
        return Regra::Ignora;
    // Both subgroup positions still hold the prompt, so only the two group digits are the key.
    if (t.size() >= 4 && t.mid(2, 2) == QString(2, vazio)) {
        chave = t.left(2);
        return Regra::Aceita;
    }
    // A subgroup "00", three digits or a gap.
    if (t.mid(2, 2) == QStringLiteral("00") || t.contains(vazio))
        return Regra::Recusa;
    chave = t;
    return Regra::Aceita;
}

Cadastro::Regra frmBlocos::regraChave(const QString &texto, QString &chave) const
{
    return regraCodigo(texto, chave);
}

QString frmBlocos::dicaChaveRecusada(const QString &texto) const
{
    // The prompt characters are removed so the message shows only what was typed, e.g. "123"
    // rather than "123" followed by a gap.
    return QStringLiteral("Código %1 recusado: informe 2 dígitos para um grupo ou 4 para um "
                          "subgrupo, este sem terminar em 00")
        .arg(QString(texto).remove(ui::MaskedEdit::Prompt));
}

void frmBlocos::mostraTipo(const QString &chave)
{
    // The level comes only from the key's length: two characters mean Grupo, any other length
    // means Subgrupo.
    cmbTipo->setCurrentIndex(cmbTipo->findText(chave.size() == 2 ? Grupo : Subgrupo));
}

void frmBlocos::mostraRegistro(const db::Row &registro)
{
    txtDescri->setText(registro.text(QStringLiteral("Descri")));
    mostraTipo(registro.text(QStringLiteral("codgrupo")));
}

void frmBlocos::mostraChave(const QString &chave)
{
    // A two-digit key in the four-position box is padded with two prompts, so "12" shows as "12__"
    // and reads back as a group key. In the two-position mask it is written as it is.
    if (chave.size() == 2 && mskCodigo->editMask() == Mascara)
        mskCodigo->setMaskedText(chave + QString(2, ui::MaskedEdit::Prompt));
    else
        mskCodigo->setMaskedText(chave);
}

void frmBlocos::novoRegistro(const QString &chave)
{
    mostraTipo(chave);
}

void frmBlocos::limpaChave()
{
    // Restores the four-position mask, undoing the two-position one that escreveCodigoEscolhido
    // may have set.
    mskCodigo->setEditMask(Mascara);
}

void frmBlocos::Limpa_Mascaras()
{
    mskCodigo->setEditMask(Mascara);
}

QString frmBlocos::chaveAtual() const
{
    const QString texto = mskCodigo->maskedText();
    // For a group only the first two characters are the key, so the two trailing prompts are
    // dropped.
    return cmbTipo->currentText() == Grupo ? texto.left(2) : texto;
}

void frmBlocos::valida(const QString &chave)
{
    validaCodigoDescricao(mskCodigo->maskedText(), chave, txtDescri->text());
}

void frmBlocos::insere(db::Connection &c, const QString &chave)
{
    // The Grupo column receives a boolean that is true only when the level shown is Grupo.
    c.exec(QStringLiteral("INSERT INTO Grupos (codgrupo, Grupo, Descri) VALUES (?, ?, ?)"),
           {chave, cmbTipo->currentText() == Grupo, txtDescri->text()});
}

void frmBlocos::atualiza(db::Connection &c, const QString &chave)
{
    // The code and the level never change.
    confereAtualizado(c.exec(QStringLiteral("UPDATE Grupos SET Descri = ? WHERE codgrupo = ?"),
                             {txtDescri->text(), chave}));
}

QStringList frmBlocos::linhaLista(const db::Row &registro) const
{
    return {registro.text(QStringLiteral("codgrupo")), registro.text(QStringLiteral("Descri"))};
}

bool frmBlocos::linhaEscolhivel(const QString &codigo) const
{
    // Only rows whose code has a numeric value above 0 can be picked, which matches the group
    // digits regraCodigo accepts.
    return valorNumerico(codigo) > 0;
}

void frmBlocos::escreveCodigoEscolhido(const QString &codigo)
{
    // A group code of up to two characters gets the two-position mask first, so it fills the box
    // without leaving gaps.
    if (codigo.size() <= 2)
        mskCodigo->setEditMask(MascaraGrupo);
    mskCodigo->setMaskedText(codigo);
}

void frmBlocos::imprime()
{
    // A record on screen is saved first (checks included); the list is
    // printed whatever came of it.
    if (txtDescri->isEnabled())
        Gravar();
    // The report lists every group and subgroup, with its code and description, ordered by code.
    Imprime_Relatorio(QStringLiteral("SELECT codgrupo, descri FROM Grupos ORDER BY codgrupo"),
                      QStringLiteral("RBloc.rpt"),
                      {{QStringLiteral("codgrupo"), report::FieldKind::Text},
                       {QStringLiteral("descri"), report::FieldKind::Text}},
                      QStringLiteral("Relação de Blocos"));
}
