/*
 * Edits Tpveiculos, which holds vehicle makes with a two-digit code and models with a four-digit
 * code, shown in a list under the fields. The key typed in mskCodigo is normalized by
 * veiculos::codigoGrupo, and the key's length then decides everything else: mostraRegistro and
 * novoRegistro derive the Marca or Modelo label from it, chaveAtual cuts a make's code to two
 * digits, and insere stores Grupo 1 for a make. The operator never sets cmbTipo; the code sets it
 * and depoisDoModo keeps it disabled.
 */
#include "registers/frmTpveiculos.h"

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "registers/Veiculos.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A model code fills all four positions; the two-position mask is used when a make is picked from
// the list.
const QString Mascara = QStringLiteral("####");
const QString MascaraMarca = QStringLiteral("##");
const QString Marca = QStringLiteral("Marca");
const QString Modelo = QStringLiteral("Modelo");
} // namespace

frmTpveiculos::frmTpveiculos(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Marcas/Modelos de Veículos"),
            .abandono = Abandono::Exclamacao,
            .impressao = Impressao::Tabela,
            .deixaAspas = true,
        },
        parent)
{
    setObjectName(QStringLiteral("frmTpveiculos"));
    // Captions in column order: 0 code, 1 type, 2 description.
    for (const char *legenda : {"Código", "Marca/Modelo", "Descrição"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    mskCodigo = new ui::MaskedEdit(Mascara, this);
    mskCodigo->setObjectName(QStringLiteral("mskCodigo"));
    mskCodigo->setMaximumWidth(70);
    cmbTipo = new QComboBox(this);
    cmbTipo->setObjectName(QStringLiteral("cmbTipo"));
    cmbTipo->addItems({QStringLiteral(" "), Marca, Modelo});
    cmbTipo->setEnabled(false);
    txtDescri = new QLineEdit(this);
    txtDescri->setObjectName(QStringLiteral("txtDescri"));
    // Descriptions hold at most 20 characters.
    txtDescri->setMaxLength(20);

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(mskCodigo, 1, 0);
    campos->addWidget(lblTit[1], 0, 1);
    campos->addWidget(cmbTipo, 1, 1);
    campos->addWidget(lblTit[2], 0, 2);
    campos->addWidget(txtDescri, 1, 2);
    campos->setColumnStretch(2, 1);

    cmdGravaR = criaBotao(Botao::GravaR);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdGravaR, cmdApagar, cmdcancelar, cmdImprimir, cmdSair})
        botoes->addWidget(b);

    tdbTpVeiculos = new ui::SortableList(this);
    tdbTpVeiculos->setObjectName(QStringLiteral("tdbTpVeiculos"));
    tdbTpVeiculos->setColumns({QStringLiteral("Código"), QStringLiteral("Descrição")});
    tdbTpVeiculos->setMinimumSize(360, 220);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    layout->addWidget(tdbTpVeiculos, 1);

    defineChave(mskCodigo, {cmbTipo});
    definePrimeiroCampo(txtDescri);
    defineLista(tdbTpVeiculos);
    defineRotulo(mskCodigo, lblTit[0]);
    defineRotulo(cmbTipo, lblTit[1]);
    defineRotulo(txtDescri, lblTit[2]);
    resize(460, 420);
}

Cadastro::Regra frmTpveiculos::regraChave(const QString &texto, QString &chave) const
{
    const auto codigo = veiculos::codigoGrupo(texto);
    // A code that codigoGrupo cannot read is rejected, whereas frmMobra ignores one.
    if (!codigo)
        return Regra::Recusa;
    chave = *codigo;
    return Regra::Aceita;
}

void frmTpveiculos::mostraRegistro(const db::Row &r)
{
    txtDescri->setText(r.text(QStringLiteral("Descri")));
    // Decided by the loaded key, not by the Grupo column: "01" shows Marca, "0103" shows Modelo.
    cmbTipo->setCurrentText(gChave.toString().size() == 2 ? Marca : Modelo);
}

void frmTpveiculos::mostraChave(const QString &chave)
{
    mskCodigo->setMaskedText(chave);
}

void frmTpveiculos::novoRegistro(const QString &chave)
{
    // A make shows its two digits followed by the empty positions.
    if (mskCodigo->editMask() != Mascara)
        mskCodigo->setEditMask(Mascara);
    // A make's key "01" is shown as "01__" in the four-position mask.
    mskCodigo->setMaskedText(chave.size() == 2 ? chave + QStringLiteral("__") : chave);
    cmbTipo->setCurrentText(chave.size() == 2 ? Marca : Modelo);
}

void frmTpveiculos::limpaChave()
{
    Limpa_Mascaras();
}

void frmTpveiculos::Limpa_Mascaras()
{
    mskCodigo->setEditMask(Mascara);
    mskCodigo->clearToPrompts();
}

QString frmTpveiculos::chaveAtual() const
{
    const QString texto = mskCodigo->maskedText();
    // For a make, only the first two positions are the key: "01__" gives "01".
    return cmbTipo->currentText() == Marca ? texto.left(2) : texto;
}

void frmTpveiculos::valida(const QString &chave)
{
    validaCodigoDescricao(mskCodigo->maskedText(), chave, txtDescri->text());
}

void frmTpveiculos::insere(db::Connection &c, const QString &chave)
{
    c.exec(QStringLiteral("INSERT INTO Tpveiculos (codgrupo, Grupo, Descri) VALUES (?, ?, ?)"),
           {chave, cmbTipo->currentText() == Marca ? 1 : 0, txtDescri->text()});
}

void frmTpveiculos::atualiza(db::Connection &c, const QString &chave)
{
    // Only the description changes; the code and its group are fixed once the row is inserted.
    confereAtualizado(c.exec(QStringLiteral("UPDATE Tpveiculos SET Descri = ? WHERE codgrupo = ?"),
                             {txtDescri->text(), chave}));
}

QStringList frmTpveiculos::linhaLista(const db::Row &r) const
{
    return {r.text(QStringLiteral("codgrupo")), r.text(QStringLiteral("Descri"))};
}

bool frmTpveiculos::linhaEscolhivel(const QString &codigo) const
{
    // Rows whose code has a numeric value of 0, such as "00", cannot be picked from the list.
    return valorNumerico(codigo) > 0;
}

void frmTpveiculos::escreveCodigoEscolhido(const QString &codigo)
{
    // The mask follows the picked code's length: "01" gets two positions, "0103" gets four.
    mskCodigo->setEditMask(codigo.trimmed().size() <= 2 ? MascaraMarca : Mascara);
    mskCodigo->setMaskedText(codigo.trimmed());
}

void frmTpveiculos::depoisDoModo(int modo)
{
    // The type follows the code; the operator never chooses it.
    cmbTipo->setEnabled(false);
    // Idle shows the blank type entry.
    if (modo == Ocioso)
        cmbTipo->setCurrentIndex(0);
}

void frmTpveiculos::imprime()
{
    // Prints the whole table with the group column printed as yes/no.
    Imprime_Relatorio(QStringLiteral("SELECT codgrupo, descri, grupo FROM Tpveiculos ORDER BY "
                                     "codgrupo"),
                      QStringLiteral("RTVec.rpt"),
                      {{QStringLiteral("codgrupo"), report::FieldKind::Text},
                       {QStringLiteral("descri"), report::FieldKind::Text},
                       {QStringLiteral("grupo"), report::FieldKind::YesNo}},
                      QStringLiteral("Marcas/Modelos Veículos"));
}
