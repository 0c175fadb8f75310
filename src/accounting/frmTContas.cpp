/*
 * Builds the bank-accounts register window on the Cadastro base and supplies the table-specific
 * steps that base calls: key rules, showing a row, checks, insert, update, list rows and printing.
 * The constructor lays out six line edits, the button row and a sortable list, then registers the
 * key box, first field, captions and list with the base. Keys travel as the decimal text of the
 * code's numeric value and become integers only where they reach SQL, so the typed code, the
 * stored codigo and the list agree.
 */
#include "accounting/frmTContas.h"

#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

frmTContas::frmTContas(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Tabela de Contas"),
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Livre,
        },
        parent)
{
    setObjectName(QStringLiteral("frmTContas"));
    setWindowTitle(QStringLiteral("Tabela de Contas"));

    // The captions are created in the order Código, Banco, Agência, Cód.Bco, Cód.Agência,
    // Nr.Conta, which is the order of the edits in rotulados below; the grid places them in a
    // different order, so an index here must match both uses.
    for (const char *legenda :
         {"Código", "Banco:", "Agência", "Cód.Bco:", "Cód.Agência:", "Nr.Conta:"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    // Makes one named line edit with a character limit and a minimum width in pixels; the code
    // box's limit of 2 keeps typed codes within the 1 to 99 that regraChave accepts.
    const auto campo = [this](const char *nome, int largura, int medida) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(largura);
        e->setMinimumWidth(medida);
        return e;
    };
    txtCodigo = campo("txtCodigo", 2, 40);
    txtCodigo->setMaximumWidth(40);
    txtNbco = campo("txtNbco", 20, 200);
    txtNagc = campo("txtNagc", 20, 200);
    txtCodBco = campo("txtCodBco", 3, 50);
    txtCodBco->setMaximumWidth(50);
    txtCodAg = campo("txtCodAg", 4, 60);
    txtCodAg->setMaximumWidth(60);
    txtNrcc = campo("txtNrcc", 8, 100);
    txtNrcc->setMaximumWidth(100);

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(txtCodigo, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[1], 1, 0);
    campos->addWidget(txtNbco, 1, 1);
    campos->addWidget(lblTit[3], 1, 2);
    campos->addWidget(txtCodBco, 1, 3, Qt::AlignLeft);
    campos->addWidget(lblTit[2], 2, 0);
    campos->addWidget(txtNagc, 2, 1);
    campos->addWidget(lblTit[4], 2, 2);
    campos->addWidget(txtCodAg, 2, 3, Qt::AlignLeft);
    campos->addWidget(lblTit[5], 3, 0);
    campos->addWidget(txtNrcc, 3, 1, Qt::AlignLeft);

    cmdGravaR = criaBotao(Botao::GravaR);
    cmdApagar = criaBotao(Botao::Apagar);
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdGravaR, cmdApagar, cmdcancelar, cmdImprimir, cmdSair})
        botoes->addWidget(b);

    tdbContas = new ui::SortableList(this);
    tdbContas->setObjectName(QStringLiteral("tdbContas"));
    tdbContas->setColumns({QStringLiteral("Cod."), QStringLiteral("Banco"),
                           QStringLiteral("Agência"), QStringLiteral("Cod.Bco."),
                           QStringLiteral("Cod.Ag."), QStringLiteral("Nr.Conta")});
    // Cod., Cod.Bco., Cod.Ag. and Nr.Conta hold digits, so they sort as numbers: 10 after 9, where
    // text order would put 10 before 2.
    for (int c : {0, 3, 4, 5})
        tdbContas->setSortKind(c, ui::SortableList::SortKind::Number);
    tdbContas->setMinimumSize(580, 200);
    for (auto [c, w] : {std::pair{0, 40}, {1, 150}, {2, 150}, {3, 60}, {4, 60}, {5, 80}})
        tdbContas->view()->setColumnWidth(c, w);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);
    layout->addWidget(tdbContas, 1);

    setTabOrder(txtCodigo, txtNbco);
    setTabOrder(txtNbco, txtNagc);
    setTabOrder(txtNagc, txtCodBco);
    setTabOrder(txtCodBco, txtCodAg);
    setTabOrder(txtCodAg, txtNrcc);
    // Only the code fields are restricted to digits; bank and branch names stay free text.
    for (QLineEdit *e : {txtCodigo, txtCodBco, txtCodAg, txtNrcc})
        kit()->setDigitsOnly(e);
    const QList<QLineEdit *> rotulados{txtCodigo, txtNbco, txtNagc, txtCodBco, txtCodAg, txtNrcc};
    for (int i = 0; i < rotulados.size(); ++i)
        defineRotulo(rotulados[i], lblTit[i]);
    defineChave(txtCodigo);
    definePrimeiroCampo(txtNbco);
    defineLista(tdbContas);
    cmdImprimir->setEnabled(true);
}

Cadastro::Regra frmTContas::regraChave(const QString &texto, QString &chave) const
{
    // "07" and "7" are the same account.
    const qint64 numero = valorNumerico(texto);
    // The key is rewritten as the number's decimal text and only 1 to 99 is accepted: "07" gives
    // key "7", accepted; "0" gives "0", refused.
    chave = QString::number(numero);
    return numero > 0 && numero <= 99 ? Regra::Aceita : Regra::Recusa;
}

QString frmTContas::chaveAtual() const
{
    // Normalises the box as regraChave does, so a row stored under 7 is found whether the box
    // holds "7" or "07".
    return QString::number(valorNumerico(txtCodigo->text()));
}

void frmTContas::mostraRegistro(const db::Row &registro)
{
    txtNbco->setText(registro.text(QStringLiteral("nbanco")));
    txtNagc->setText(registro.text(QStringLiteral("nagencia")));
    txtCodBco->setText(registro.text(QStringLiteral("codbco")));
    txtCodAg->setText(registro.text(QStringLiteral("codagc")));
    txtNrcc->setText(registro.text(QStringLiteral("nrconta")));
}

void frmTContas::valida(const QString &chave)
{
    // A duplicate code is refused only for a new record; an edited record keeps its own code.
    if (novo() && chaveExiste(chave))
        gErros.fatal(msgCadastro::TroqueNumero);
    // Text of only spaces counts as an empty bank name; the other fields may be empty.
    if (txtNbco->text().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O campo Banco é obrigatório !"));
}

void frmTContas::insere(db::Connection &c, const QString &chave)
{
    // codigo is bound as an integer, the same form parametroChave gives for lookups; the other
    // fields are stored as typed text.
    c.exec(QStringLiteral("INSERT INTO Contas (codigo, nbanco, nagencia, codbco, codagc, nrconta) "
                          "VALUES (?, ?, ?, ?, ?, ?)"),
           {chave.toInt(), txtNbco->text(), txtNagc->text(), txtCodBco->text(), txtCodAg->text(),
            txtNrcc->text()});
}

void frmTContas::atualiza(db::Connection &c, const QString &chave)
{
    // Same order as the form minus the key, with the key bound last for the WHERE; the statement's
    // result goes to confereAtualizado, which insere does not call.
    confereAtualizado(c.exec(QStringLiteral("UPDATE Contas SET nbanco = ?, nagencia = ?, "
                                            "codbco = ?, codagc = ?, nrconta = ? WHERE codigo = ?"),
                             {txtNbco->text(), txtNagc->text(), txtCodBco->text(), txtCodAg->text(),
                              txtNrcc->text(), chave.toInt()}));
}

QStringList frmTContas::linhaLista(const db::Row &registro) const
{
    return {registro.text(QStringLiteral("codigo")),   registro.text(QStringLiteral("nbanco")),
            registro.text(QStringLiteral("nagencia")), registro.text(QStringLiteral("codbco")),
            registro.text(QStringLiteral("codagc")),   registro.text(QStringLiteral("nrconta"))};
}

bool frmTContas::linhaEscolhivel(const QString &codigo) const
{
    // A list row whose code has no positive numeric value cannot be chosen.
    return valorNumerico(codigo) > 0;
}

void frmTContas::imprime()
{
    // An open account is saved first; a refused save prints nothing.
    if (modo() != Ocioso && !Gravar())
        return;
    // Reads every account in code order; Codigo is typed Integer for the report and the other five
    // fields Text.
    Imprime_Relatorio(QStringLiteral("SELECT codigo AS Codigo, nbanco AS Nbanco, nagencia AS "
                                     "NAgencia, codbco AS CodBco, codagc AS CodAgc, nrconta AS "
                                     "NrConta FROM Contas ORDER BY codigo"),
                      QStringLiteral("Contas.rpt"),
                      {{QStringLiteral("Codigo"), report::FieldKind::Integer},
                       {QStringLiteral("Nbanco"), report::FieldKind::Text},
                       {QStringLiteral("NAgencia"), report::FieldKind::Text},
                       {QStringLiteral("CodBco"), report::FieldKind::Text},
                       {QStringLiteral("CodAgc"), report::FieldKind::Text},
                       {QStringLiteral("NrConta"), report::FieldKind::Text}},
                      QStringLiteral("Tabela de Contas"));
}
