/*
 * Runs the form for the Eventos table on top of Cadastro. The constructor builds the fields, the
 * type options, the buttons and the sortable list, then registers the key field, the first field
 * and the list with the base class, which calls back the overrides below. regraChave and
 * chaveAtual turn the typed code into a three-digit zero-padded key. mostraRegistro fills the form
 * from a row, valida checks the entries, and insere and atualiza write the columns in a fixed
 * order. The Save and Delete buttons lose their earlier click connections and are rewired so each
 * click first checks the "cfalt" right. The value field is enabled only while the reference box is
 * ticked, and it is stored as zero otherwise.
 */
#include "billing/frmTEventos.h"

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The code field's three-position edit mask. limpaChave and Limpa_Mascaras reapply it to empty the
// field, and keys are padded to the same width of 3.
const QString Mascara = QStringLiteral("###");
// Column indexes of tdbEventos, in the order linhaLista builds each row. Valor is the last (5), so
// the width loop below covers all six columns.
enum ColunaLista { Cod, Evento, Tipo, IR, Ref, Valor };
} // namespace

frmTEventos::frmTEventos(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Tabela de Eventos"),
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Tabela,
        },
        parent)
{
    setObjectName(QStringLiteral("frmTEventos"));

    // Appended in order, so lblTit[0] labels the code and lblTit[1] the name, both in the grid
    // rows and in defineRotulo.
    for (const char *legenda : {"Código", "Evento"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    mskCodigo = new ui::MaskedEdit(Mascara, this);
    mskCodigo->setObjectName(QStringLiteral("mskCodigo"));
    mskCodigo->setMaximumWidth(50);
    txtnome = new QLineEdit(this);
    txtnome->setObjectName(QStringLiteral("txtnome"));
    txtnome->setMaxLength(25);
    txtnome->setMinimumWidth(220);

    fratip = new QGroupBox(QStringLiteral("Tipo"), this);
    optH = new QRadioButton(QStringLiteral("Taxa Condominial"), fratip);
    optH->setObjectName(QStringLiteral("optH"));
    optR = new QRadioButton(QStringLiteral("Receita"), fratip);
    optR->setObjectName(QStringLiteral("optR"));
    optT = new QRadioButton(QStringLiteral("Terceiros"), fratip);
    optT->setObjectName(QStringLiteral("optT"));
    optD = new QRadioButton(QStringLiteral("Desconto "), fratip);
    optD->setObjectName(QStringLiteral("optD"));
    m_tipos = new QButtonGroup(this);
    auto *tipos = new QVBoxLayout(fratip);
    for (QRadioButton *o : {optH, optR, optT, optD}) {
        m_tipos->addButton(o);
        tipos->addWidget(o);
    }

    frair = new QGroupBox(QStringLiteral("Selecione Ocorrência"), this);
    chkIr = new QCheckBox(QStringLiteral("IR"), frair);
    chkIr->setObjectName(QStringLiteral("chkIr"));
    chkrefer = new QCheckBox(QStringLiteral("Referência:"), frair);
    chkrefer->setObjectName(QStringLiteral("chkrefer"));
    tdbValor = new ui::NumberEdit(2, frair);
    tdbValor->setObjectName(QStringLiteral("tdbValor"));
    tdbValor->setAllowNegative(true);
    tdbValor->setMaxLength(10);
    // The limits are ±9,999,999 cents, which is ±99,999.99 with the field's 2 decimals.
    tdbValor->setRange(-Money::fromCents(9999999), Money::fromCents(9999999));
    // Its caption is the check box beside it: a refusal names the field so.
    tdbValor->setAccessibleName(QStringLiteral("Referência"));
    tdbValor->setMinimumWidth(100);
    auto *ocorrencias = new QGridLayout(frair);
    ocorrencias->addWidget(chkIr, 0, 0);
    ocorrencias->addWidget(chkrefer, 1, 0);
    ocorrencias->addWidget(tdbValor, 1, 1);

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(mskCodigo, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[1], 1, 0);
    campos->addWidget(txtnome, 1, 1);
    auto *grupos = new QHBoxLayout;
    grupos->addWidget(fratip);
    grupos->addWidget(frair, 0, Qt::AlignTop);

    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    cmdGravaR = criaBotao(Botao::GravaR);
    cmdGravaR->setToolTip(QStringLiteral("Grava as Informações"));
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdcancelar->setToolTip(QStringLiteral("Cancela Operação"));
    cmdApagar = criaBotao(Botao::Apagar);
    cmdApagar->setToolTip(QStringLiteral("Exclui Informações"));
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdImprimir, cmdGravaR, cmdcancelar, cmdApagar, cmdSair})
        botoes->addWidget(b);

    tdbEventos = new ui::SortableList(this);
    tdbEventos->setObjectName(QStringLiteral("tdbEventos"));
    tdbEventos->setColumns({QStringLiteral("Cod."), QStringLiteral("Evento"),
                            QStringLiteral("Tipo"), QStringLiteral("IR"), QStringLiteral("Ref"),
                            QStringLiteral("Valor")});
    tdbEventos->setFooters({QStringLiteral("Cod."), QStringLiteral("Evento"),
                            QStringLiteral("Tipo"), QStringLiteral("IR"), QStringLiteral("Ref"),
                            QStringLiteral("Valor")});
    // The code and the value compare as numbers, the rest as text.
    tdbEventos->setSortKind(Cod, ui::SortableList::SortKind::Number);
    tdbEventos->setSortKind(Valor, ui::SortableList::SortKind::Number);
    tdbEventos->setAlignment(Valor, Qt::AlignRight);
    // The widths add up to 435 pixels, within the list's 470-pixel minimum set below.
    const int larguras[] = {45, 190, 40, 40, 40, 80};
    for (int c = 0; c <= Valor; ++c)
        tdbEventos->view()->setColumnWidth(c, larguras[c]);
    tdbEventos->setMinimumSize(470, 220);

    auto *esquerda = new QVBoxLayout;
    esquerda->addLayout(campos);
    esquerda->addLayout(grupos);
    esquerda->addStretch(1);
    auto *cima = new QHBoxLayout;
    cima->addLayout(esquerda);
    cima->addWidget(tdbEventos, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(cima, 1);
    layout->addLayout(botoes);

    // The key field takes digits only. The base class is told which field is the key, which gets
    // focus first, which widget is the list, and which label names each field.
    kit()->setDigitsOnly(mskCodigo);
    defineChave(mskCodigo);
    definePrimeiroCampo(txtnome);
    defineLista(tdbEventos);
    defineRotulo(mskCodigo, lblTit[0]);
    defineRotulo(txtnome, lblTit[1]);

    // The focus stays on the box: Enter then moves on to the value, and no
    // keystroke meant for the box lands elsewhere.
    connect(chkrefer, &QCheckBox::toggled, this, [this](bool marcado) {
        // While the form is idle a toggle leaves the value field as it is; otherwise the field's
        // enabled state follows the box.
        if (modo() == Ocioso)
            return;
        tdbValor->setEnabled(marcado);
    });

    // Saving and deleting first read the operator's right afresh.
    disconnect(cmdGravaR, &QPushButton::clicked, nullptr, nullptr);
    connect(cmdGravaR, &QPushButton::clicked, this, &frmTEventos::gravaComDireito);
    disconnect(cmdApagar, &QPushButton::clicked, nullptr, nullptr);
    connect(cmdApagar, &QPushButton::clicked, this, &frmTEventos::apagaComDireito);
}

// When no option is checked, the result is "D", the same as choosing optD.
QString frmTEventos::tipoEscolhido() const
{
    if (optH->isChecked())
        return QStringLiteral("H");
    if (optR->isChecked())
        return QStringLiteral("R");
    if (optT->isChecked())
        return QStringLiteral("T");
    return QStringLiteral("D");
}

Cadastro::Regra frmTEventos::regraChave(const QString &texto, QString &chave) const
{
    Q_UNUSED(texto);
    // The field itself is read rather than texto, so a typed "7" becomes the key "007", while
    // "000" or an empty field gives 0 and is refused below.
    chave = Zeros_Esquerda(mskCodigo->clipText(), 3);
    // Nothing or only zeros: the field is emptied, nothing is looked up.
    if (valorNumerico(chave) <= 0)
        return Regra::Recusa;
    // The code reads as it is looked up and stored ("007"), the question
    // for a new code included.
    mskCodigo->setMaskedText(chave);
    return Regra::Aceita;
}

void frmTEventos::mostraRegistro(const db::Row &registro)
{
    // The key field shows the code looked up, zero-filled.
    mskCodigo->setMaskedText(registro.text(QStringLiteral("codigo")));
    txtnome->setText(registro.text(QStringLiteral("nome")));
    const QString tipo = registro.text(QStringLiteral("tipo"));
    // Any stored type other than H, R or T, an empty one included, checks the Desconto option.
    QRadioButton *opcao = tipo == QLatin1String("H")   ? optH
                          : tipo == QLatin1String("R") ? optR
                          : tipo == QLatin1String("T") ? optT
                                                       : optD;
    opcao->setChecked(true);
    chkIr->setChecked(registro.yesNo(QStringLiteral("ir")));
    chkrefer->setChecked(registro.yesNo(QStringLiteral("refer")));
    // The value is shown even when the reference box is unticked; depoisDoModo then decides
    // whether the field can be edited.
    tdbValor->setMoney(registro.money(QStringLiteral("valor")));
}

void frmTEventos::mostraChave(const QString &chave)
{
    // The key is shown exactly as passed, with no padding.
    mskCodigo->setMaskedText(chave);
}

void frmTEventos::limpaChave()
{
    // Reapplying the mask empties the code field.
    mskCodigo->setEditMask(Mascara);
}

void frmTEventos::Limpa_Mascaras()
{
    mskCodigo->setEditMask(Mascara);
}

QString frmTEventos::chaveAtual() const
{
    // The key is padded the same way as in regraChave, so a code typed as "7" is compared and
    // stored as "007".
    return Zeros_Esquerda(mskCodigo->clipText(), 3);
}

void frmTEventos::valida(const QString &chave)
{
    // The checks run in order: a positive code, then, only for a new record with a valid code, a
    // code not already stored, then a name that is not blank after trimming.
    if (valorNumerico(chave) <= 0)
        gErros.fatal(billing::msg::CodigoNumerico);
    else if (novo() && chaveExiste(chave))
        gErros.fatal(msgCadastro::TroqueNumero);
    if (txtnome->text().trimmed().isEmpty())
        gErros.fatal(billing::msg::NomeObrigatorio);
}

Money frmTEventos::valorGravado() const
{
    return chkrefer->isChecked() ? tdbValor->money() : Money();
}

void frmTEventos::insere(db::Connection &c, const QString &chave)
{
    // The placeholders are bound in column order. The key is the padded code, the flags are bound
    // as booleans, and the value is 0 unless the reference box is ticked.
    c.exec(
        QStringLiteral(
            "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES (?, ?, ?, ?, ?, ?)"),
        {chave, txtnome->text(), tipoEscolhido(), chkIr->isChecked(), chkrefer->isChecked(),
         QVariant::fromValue(valorGravado())});
}

void frmTEventos::atualiza(db::Connection &c, const QString &chave)
{
    // The key goes last to match the WHERE placeholder. The result of exec is passed to
    // confereAtualizado.
    confereAtualizado(c.exec(
        QStringLiteral(
            "UPDATE Eventos SET nome = ?, tipo = ?, ir = ?, refer = ?, valor = ? WHERE codigo = ?"),
        {txtnome->text(), tipoEscolhido(), chkIr->isChecked(), chkrefer->isChecked(),
         QVariant::fromValue(valorGravado()), chave}));
}

// Builds the six cells in ColunaLista order, with the two flags shown as "Sim" or "Não" and the
// value as money text.
QStringList frmTEventos::linhaLista(const db::Row &registro) const
{
    const auto simNao = [&](const char *coluna) {
        return registro.yesNo(QString::fromLatin1(coluna)) ? QStringLiteral("Sim")
                                                           : QStringLiteral("Não");
    };
    return {registro.text(QStringLiteral("codigo")),
            registro.text(QStringLiteral("nome")),
            registro.text(QStringLiteral("tipo")),
            simNao("ir"),
            simNao("refer"),
            registro.money(QStringLiteral("valor")).toString()};
}

bool frmTEventos::linhaEscolhivel(const QString &codigo) const
{
    // A row whose code is not a positive number, such as "000" or text, cannot be picked from the
    // list.
    return valorNumerico(codigo) > 0;
}

void frmTEventos::depoisDoModo(int modo)
{
    // Showing a record enables the value field only if the box is ticked. A new record starts with
    // the field disabled until the toggle handler enables it. Other modes leave the field as it
    // is.
    if (modo == Registro)
        tdbValor->setEnabled(chkrefer->isChecked());
    else if (modo == Novo)
        tdbValor->setEnabled(false);
}

void frmTEventos::gravaComDireito()
{
    // Clicking while idle does nothing.
    if (modo() == Ocioso)
        return;
    // Without the right, the edit is cancelled rather than left pending.
    if (!Verifica_Direito(QStringLiteral("cfalt"), billing::msg::SemDireitoEventos)) {
        Cancelar();
        return;
    }
    // An unticked reference clears the field before saving, so the field then shows the 0 that
    // valorGravado stores.
    if (!chkrefer->isChecked())
        tdbValor->setMoney(Money());
    Gravar();
}

void frmTEventos::apagaComDireito()
{
    // Only a stored record that is being shown can be deleted. Without the right the form is left
    // as it was, unlike a refused save.
    if (modo() != Registro || novo())
        return;
    // Deleting an event changes what receipts print: the same right as altering it.
    if (!Verifica_Direito(QStringLiteral("cfalt"), billing::msg::SemDireitoExcluirEventos))
        return;
    Apagar();
}

void frmTEventos::imprime()
{
    // The printed list carries only the code, name and type of each event, ordered by code.
    Imprime_Relatorio(QStringLiteral("SELECT codigo, nome, tipo FROM Eventos ORDER BY codigo"),
                      QStringLiteral("Eventos.rpt"),
                      {{QStringLiteral("Codigo"), report::FieldKind::Text},
                       {QStringLiteral("Nome"), report::FieldKind::Text},
                       {QStringLiteral("Tipo"), report::FieldKind::Text}},
                      QStringLiteral("Tabela de Eventos"));
}
