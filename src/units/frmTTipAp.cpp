/*
 * Provides the register window for table TpAp, built on Cadastro. The constructor lays out the
 * code, description and coefficient fields, the buttons and the list, then tells the base class
 * which field is the key, which field comes first and which widget is the list. The overrides
 * supply what the base class asks for: the key rule, how a row fills the fields, the INSERT and
 * UPDATE statements, a list row's text, which rows can be chosen and the printed report.
 */
#include "units/frmTTipAp.h"

#include "platform/ui/NumberEdit.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "units/Coeficiente.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmTTipAp::frmTTipAp(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Tipos de Apartamentos"),
            .abandono = Abandono::Exclamacao,
            .impressao = Impressao::Tabela,
            .deixaAspas = true,
            .limpaLinhaNoOcioso = true,
        },
        parent)
{
    setObjectName(QStringLiteral("frmTTipAp"));

    // No buddies: this window does not highlight its captions.
    for (const char *legenda : {"Código ", "Descrição", "Coef.Rateio"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    txtCodigo = new QLineEdit(this);
    txtCodigo->setObjectName(QStringLiteral("txtCodigo"));
    txtCodigo->setMaxLength(1);
    txtCodigo->setMaximumWidth(40);
    txtDescri = new QLineEdit(this);
    txtDescri->setObjectName(QStringLiteral("txtDescri"));
    txtDescri->setMaxLength(20);
    tdbRateio = new ui::NumberEdit(6, this);
    tdbRateio->setObjectName(QStringLiteral("tdbRateio"));
    // The coefficient field is prepared here and again by novoRegistro before a new record is
    // entered.
    units::preparaCoeficiente(tdbRateio);

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(txtCodigo, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[1], 1, 0);
    campos->addWidget(txtDescri, 1, 1);
    campos->addWidget(lblTit[2], 2, 0);
    campos->addWidget(tdbRateio, 2, 1, Qt::AlignLeft);
    // The empty third column takes the spare width, so the fields stay at the left.
    campos->setColumnStretch(2, 1);

    cmdGravaR = criaBotao(Botao::GravaR);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdGravaR, cmdcancelar, cmdImprimir, cmdApagar, cmdSair})
        botoes->addWidget(b);

    tdbTpAp = new ui::SortableList(this);
    tdbTpAp->setObjectName(QStringLiteral("tdbTpAp"));
    tdbTpAp->setColumns(
        {QStringLiteral("Código"), QStringLiteral("Descrição"), QStringLiteral("Coef.Rateio")});
    tdbTpAp->setAlignment(2, Qt::AlignRight);
    tdbTpAp->setMinimumSize(380, 200);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    layout->addWidget(tdbTpAp, 1);

    // The allowed characters match regraChave, so a typed key is always a digit from 1 to 9.
    kit()->setAllowedCharacters(txtCodigo, QStringLiteral("123456789"));
    defineChave(txtCodigo);
    definePrimeiroCampo(txtDescri);
    defineLista(tdbTpAp);
}

Cadastro::Regra frmTTipAp::regraChave(const QString &texto, QString &chave) const
{
    // Only a typed digit 1..9 gets here; anything pasted otherwise is dropped.
    chave = texto;
    // The key is accepted only as a single character from 1 to 9. For example, "0" and "12" are
    // refused, and chave is set to the text either way.
    return texto.size() == 1 && texto.at(0) >= u'1' && texto.at(0) <= u'9' ? Regra::Aceita
                                                                           : Regra::Recusa;
}

QString frmTTipAp::dicaChaveRecusada(const QString &texto) const
{
    return QStringLiteral("Código %1 recusado: informe um dígito de 1 a 9").arg(texto);
}

void frmTTipAp::mostraRegistro(const db::Row &registro)
{
    txtDescri->setText(registro.text(QStringLiteral("descri")));
    units::mostraCoeficiente(tdbRateio, registro.real(QStringLiteral("rateio")));
}

void frmTTipAp::novoRegistro(const QString &)
{
    // For a new key, only the coefficient is reset to its prepared state.
    units::preparaCoeficiente(tdbRateio);
}

void frmTTipAp::valida(const QString &chave)
{
    // The raw field text and the key the rule produced are both passed for checking.
    validaCodigoDescricao(txtCodigo->text(), chave, txtDescri->text());
}

void frmTTipAp::insere(db::Connection &c, const QString &chave)
{
    // The coefficient goes in as a number, never as its Brazilian text.
    c.exec(QStringLiteral("INSERT INTO TpAp (codigo, descri, rateio) VALUES (?, ?, ?)"),
           {chave, txtDescri->text(), tdbRateio->value()});
}

void frmTTipAp::atualiza(db::Connection &c, const QString &chave)
{
    // The bound order follows the placeholders, with the key last for the WHERE clause. The result
    // of exec goes to confereAtualizado.
    confereAtualizado(
        c.exec(QStringLiteral("UPDATE TpAp SET descri = ?, rateio = ? WHERE codigo = ?"),
               {txtDescri->text(), tdbRateio->value(), chave}));
}

QStringList frmTTipAp::linhaLista(const db::Row &registro) const
{
    // The coefficient cell is formatted from the stored value by textoCelula, and the other two
    // columns are shown as text.
    return {registro.text(QStringLiteral("codigo")), registro.text(QStringLiteral("descri")),
            textoCelula(registro.value(QStringLiteral("rateio")))};
}

bool frmTTipAp::linhaEscolhivel(const QString &codigo) const
{
    // Only rows whose code has a numeric value above zero can be chosen. For example, "3" can be
    // chosen and "0" cannot.
    return valorNumerico(codigo) > 0;
}

void frmTTipAp::imprime()
{
    // The report is fed rows ordered by code, with rateio declared as a double and the other two
    // fields as text.
    Imprime_Relatorio(QStringLiteral("SELECT codigo, descri, rateio FROM TpAp ORDER BY codigo"),
                      QStringLiteral("RTpAp.rpt"),
                      {{QStringLiteral("codigo"), report::FieldKind::Text},
                       {QStringLiteral("descri"), report::FieldKind::Text},
                       {QStringLiteral("rateio"), report::FieldKind::Double}},
                      QStringLiteral("Tipos de Apartamentos"));
}
