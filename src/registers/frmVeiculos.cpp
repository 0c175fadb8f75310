/*
 * Builds and drives the vehicle register window over table Veiculos, and its print-parameters
 * dialog. The constructor lays out the fields, the button row and the list, then hands the key
 * field, the first field, the list and the captions to the Cadastro base, whose overridden hooks
 * here check the plate, show a row, validate, insert and update. The make and model lists are
 * filled in preparaJanela and kept linked by Escolhe_Marca and Escolhe_Modelo; escolhe changes
 * them without signals, so those handlers run only where the window calls them. m_mantemChapa is
 * set by a refused plate in regraChave and consumed by the next limpaChave. Printing saves a
 * pending edit, then opens frmVecPa, which builds the report in the chosen order.
 */
#include "registers/frmVeiculos.h"

#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/OpcoesOrdem.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "registers/CamposCadastro.h"
#include "registers/Veiculos.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

namespace {
// The observation text's character cap, applied through cadastros::limitaTexto below.
constexpr int MaxObs = 80;
// The single-space first entry of both combo lists, meaning no choice; valida trims it, so a blank
// make or model counts as missing.
const QString Branco = QStringLiteral(" ");

// A line edit parented to pai, named from the Latin-1 string and capped at tamanho characters.
QLineEdit *texto(QWidget *pai, const char *nome, int tamanho)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setMaxLength(tamanho);
    return e;
}

// The selection of a list entry by the window: no signal, so the handlers
// run only where the window calls them.
void escolhe(QComboBox *c, const QString &texto)
{
    const QSignalBlocker bloqueio(c);
    // findText gives -1 for an absent text; std::max turns that into index 0, so a make not in the
    // list selects the blank entry.
    c->setCurrentIndex(std::max(0, c->findText(texto)));
}
} // namespace

frmVeiculos::frmVeiculos(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Cadastro de Veículos"),
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Livre,
        },
        parent)
{
    setObjectName(QStringLiteral("frmVeiculos"));

    // Eight captions, in the order of the first eight widgets of `ordem` below, because
    // defineRotulo pairs them by index.
    for (const char *legenda : {"Chapa", "Apto", "Proprietário do Veículo",
                                "Cor:", "Ano:", "Marca: ", "Modelo: ", "Observações"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    // Old plates (ABC-1234) and Mercosul plates (ABC1D23) alike: letters,
    // digits and the hyphen, in capitals; the form is checked on leaving.
    mskChapa = new ui::MaskedEdit(this);
    mskChapa->setObjectName(QStringLiteral("mskChapa"));
    mskChapa->setMaxLength(8);
    // The validator only limits the characters and the length; whether the text is a plate is
    // decided by veiculos::chapaDigitada.
    mskChapa->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9-]{0,8}")), mskChapa));
    connect(mskChapa, &QLineEdit::textEdited, mskChapa, [this](const QString &texto) {
        // Already in capitals: nothing to do. setText does not emit textEdited, so the rewrite
        // below does not call this handler again.
        if (texto == texto.toUpper())
            return;
        // setText puts the cursor at the end; keeping its position lets a letter typed mid-plate
        // leave the cursor where it was.
        const int cursor = mskChapa->cursorPosition();
        mskChapa->setText(texto.toUpper());
        mskChapa->setCursorPosition(cursor);
    });
    mskChapa->setMaximumWidth(100);
    txtApto = texto(this, "txtApto", 6);
    txtApto->setMaximumWidth(80);
    txtnome = texto(this, "txtnome", 40);
    txtCor = texto(this, "txtCor", 15);
    txtAno = texto(this, "txtAno", 4);
    txtAno->setMaximumWidth(60);
    cmbMarca = new QComboBox(this);
    cmbMarca->setObjectName(QStringLiteral("cmbMarca"));
    cmbMarca->setMinimumWidth(180);
    cmbModelo = new QComboBox(this);
    cmbModelo->setObjectName(QStringLiteral("cmbModelo"));
    cmbModelo->setMinimumWidth(180);
    txtObs = new QPlainTextEdit(this);
    txtObs->setObjectName(QStringLiteral("txtObs"));
    txtObs->setTabChangesFocus(true);
    txtObs->setMaximumHeight(70);
    cadastros::limitaTexto(txtObs, MaxObs);

    // Captions sit on rows 0 and 2 with their fields beneath on rows 1 and 3; the make spans
    // columns 1 and 2, the observations span rows 1 to 3 of column 4, and columns 2 and 4 take the
    // spare width.
    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(mskChapa, 1, 0);
    campos->addWidget(lblTit[1], 0, 1);
    campos->addWidget(txtApto, 1, 1);
    campos->addWidget(lblTit[2], 0, 2);
    campos->addWidget(txtnome, 1, 2);
    campos->addWidget(lblTit[3], 0, 3);
    campos->addWidget(txtCor, 1, 3);
    campos->addWidget(lblTit[4], 2, 0);
    campos->addWidget(txtAno, 3, 0);
    campos->addWidget(lblTit[5], 2, 1, 1, 2);
    campos->addWidget(cmbMarca, 3, 1, 1, 2, Qt::AlignLeft);
    campos->addWidget(lblTit[6], 2, 3);
    campos->addWidget(cmbModelo, 3, 3);
    campos->addWidget(lblTit[7], 0, 4);
    campos->addWidget(txtObs, 1, 4, 3, 1);
    campos->setColumnStretch(2, 2);
    campos->setColumnStretch(4, 2);

    // The buttons after the fields, so that the focus chain runs in tab order.
    cmdImprimir = criaBotao(Botao::Imprimir);
    cmdGravaR = criaBotao(Botao::GravaR);
    cmdGravaR->setToolTip(QStringLiteral("Grava as Informações"));
    cmdcancelar = criaBotao(Botao::Cancelar);
    cmdcancelar->setToolTip(QStringLiteral("Cancela Operação"));
    cmdApagar = criaBotao(Botao::Apagar);
    cmdSair = criaBotao(Botao::Sair);
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdImprimir, cmdGravaR, cmdcancelar, cmdApagar, cmdSair})
        botoes->addWidget(b);
    botoes->addStretch(1);

    tdbVeiculos = new ui::SortableList(this);
    tdbVeiculos->setObjectName(QStringLiteral("tdbVeiculos"));
    tdbVeiculos->setColumns({QStringLiteral("Chapa"), QStringLiteral("Apto."),
                             QStringLiteral("Cor"), QStringLiteral("Ano"), QStringLiteral("Marca"),
                             QStringLiteral("Modelo")});
    // Column 3 is "Ano", sorted by its number.
    tdbVeiculos->setSortKind(3, ui::SortableList::SortKind::Number);
    tdbVeiculos->setMinimumHeight(220);

    // Buttons on top, then the fields; the list takes the remaining height through its stretch of
    // 1.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(botoes);
    layout->addLayout(campos);
    layout->addWidget(tdbVeiculos, 1);

    const QList<QWidget *> ordem = {mskChapa,    txtApto,   txtnome, txtCor,    txtAno,
                                    cmbMarca,    cmbModelo, txtObs,  cmdGravaR, cmdcancelar,
                                    cmdImprimir, cmdApagar, cmdSair};
    // Links each widget to the next, starting at 1: thirteen widgets make twelve links.
    for (int i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem.at(i - 1), ordem.at(i));
    kit()->setDigitsOnly(txtApto);
    kit()->setDigitsOnly(txtAno);
    // The plate is the key; txtApto is the first field after it.
    defineChave(mskChapa);
    definePrimeiroCampo(txtApto);
    defineLista(tdbVeiculos);
    // The first eight entries of ordem run from mskChapa to txtObs and match lblTit[0] to
    // lblTit[7].
    for (int i = 0; i < 8; ++i)
        defineRotulo(ordem.at(i), lblTit.at(i));
    // The operator's picks; the same entry picked again counts as a pick.
    connect(cmbMarca, &QComboBox::activated, this, &frmVeiculos::Escolhe_Marca);
    connect(cmbModelo, &QComboBox::activated, this, &frmVeiculos::Escolhe_Modelo);
    resize(860, 520);
}

bool frmVeiculos::preparaJanela()
{
    // The makes, each after the blank entry; signals are blocked inside the braces so filling the
    // list runs no handler.
    const QStringList marcas = veiculos::marcas(*conexao());
    if (marcas.isEmpty()) {
        ui::msgBox(veiculos::msg::MarcasVazia, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   msgCadastro::TituloAbandono);
        return false;
    }
    {
        const QSignalBlocker bloqueio(cmbMarca);
        cmbMarca->clear();
        cmbMarca->addItem(Branco);
        cmbMarca->addItems(marcas);
    }
    // The models asked with an empty make; an empty answer stops the window from opening as an
    // empty make list does.
    const QStringList modelos = veiculos::modelos(*conexao(), QString());
    if (modelos.isEmpty()) {
        ui::msgBox(veiculos::msg::ModelosVazia, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   msgCadastro::TituloAbandono);
        return false;
    }
    encheModelos(modelos);
    return true;
}

// Blank entry first, then the models; index -1 leaves nothing selected until escolhe or the
// operator picks.
void frmVeiculos::encheModelos(const QStringList &modelos)
{
    const QSignalBlocker bloqueio(cmbModelo);
    cmbModelo->clear();
    cmbModelo->addItem(Branco);
    cmbModelo->addItems(modelos);
    cmbModelo->setCurrentIndex(-1);
}

// Refills the models from the make's current text. A database error goes to erroBanco and leaves
// the previous model list in place.
void frmVeiculos::Escolhe_Marca()
{
    QStringList modelos;
    try {
        modelos = veiculos::modelos(*conexao(), cmbMarca->currentText());
    } catch (const db::DbError &e) {
        erroBanco(e);
        return;
    }
    if (modelos.isEmpty()) {
        ui::msgBox(veiculos::msg::ModelosVazia, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   msgCadastro::TituloAbandono);
        Sair(); // refused while a vehicle is being edited, with the window's message
        return;
    }
    encheModelos(modelos);
}

// A blank model changes nothing. Otherwise the model's make is looked up and selected silently, so
// Escolhe_Marca does not run and the chosen model stays in the list.
void frmVeiculos::Escolhe_Modelo()
{
    const QString modelo = cmbModelo->currentText();
    if (modelo.trimmed().isEmpty())
        return;
    QString marca;
    try {
        marca = veiculos::marcaDoModelo(*conexao(), modelo);
    } catch (const db::DbError &e) {
        erroBanco(e);
        return;
    }
    if (marca.isEmpty()) {
        ui::msgBox(veiculos::msg::ModelosVazia, ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   msgCadastro::TituloAbandono);
        Sair();
        return;
    }
    // The make follows the model without refilling the model list.
    escolhe(cmbMarca, marca);
}

// The texto argument is not read; the plate comes from the field itself.
Cadastro::Regra frmVeiculos::regraChave(const QString &, QString &chave) const
{
    // An empty field moves on; a plate of neither form is refused by name and
    // stays as typed, the focus in the field.
    if (mskChapa->text().trimmed().isEmpty()) {
        mskChapa->clearToPrompts();
        return Regra::Ignora;
    }
    const std::optional<QString> chapa = veiculos::chapaDigitada(mskChapa->text());
    if (!chapa) {
        ui::msgBox(veiculos::msg::ChapaInvalida, ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, QStringLiteral("Atenção..."));
        // mutable because this check is const; limpaChave reads the flag.
        m_mantemChapa = true;
        return Regra::Recusa;
    }
    // The field and the key both take the text chapaDigitada returned.
    mskChapa->setText(*chapa);
    chave = *chapa;
    return Regra::Aceita;
}

void frmVeiculos::limpaChave()
{
    // std::exchange returns the flag and resets it, so only the first clear after a refusal is
    // skipped.
    if (std::exchange(m_mantemChapa, false))
        return;
    mskChapa->clearToPrompts();
}

void frmVeiculos::Limpa_Mascaras()
{
    mskChapa->clearToPrompts();
}

QString frmVeiculos::chaveAtual() const
{
    return mskChapa->maskedText();
}

// Fills the text fields from the row's columns, then sets the make and model through the handlers
// so their lists match the stored model.
void frmVeiculos::mostraRegistro(const db::Row &r)
{
    txtApto->setText(r.text(QStringLiteral("apto")));
    txtnome->setText(r.text(QStringLiteral("proprietario")));
    txtCor->setText(r.text(QStringLiteral("cor")));
    txtAno->setText(r.text(QStringLiteral("ano")));
    txtObs->setPlainText(r.text(QStringLiteral("obs")));
    const QString modelo = r.text(QStringLiteral("modelo"));
    // Every model to choose from, then the stored one and its make.
    escolhe(cmbMarca, Branco);
    Escolhe_Marca();
    // A stored model missing from Tpveiculos is reported and left blank, the make staying on its
    // blank entry.
    if (!veiculos::modeloExiste(*conexao(), modelo)) {
        ui::msgBox(QStringLiteral("O modelo de automóvel ") + modelo
                       + QStringLiteral(" não está presente na tabela de Tipo de Veículos... "
                                        "Verifique e Corrija para regularizar as Tabelas !!!"),
                   ui::Buttons::Ok, ui::Icon::None, std::nullopt, msgCadastro::Titulo);
        escolhe(cmbModelo, Branco);
        return;
    }
    escolhe(cmbModelo, modelo);
    Escolhe_Modelo();
}

void frmVeiculos::depoisDoModo(int modo)
{
    // An empty make list means the lists were never filled, so nothing is reset; otherwise the
    // blank make reloads its models and the model goes blank.
    if (modo == Ocioso && cmbMarca->count() > 0) {
        escolhe(cmbMarca, Branco);
        Escolhe_Marca();
        escolhe(cmbModelo, Branco);
    }
    if (modo == Novo) {
        // The new vehicle starts from the blank make and every model.
        escolhe(cmbMarca, Branco);
        escolhe(cmbModelo, Branco);
    }
}

// Each failing check records its message through gErros.fatal; the Aptos lookup runs only for a
// non-empty apto.
void frmVeiculos::valida(const QString &chave)
{
    if (!veiculos::chapaDigitada(mskChapa->text()))
        gErros.fatal(QStringLiteral("No campo Chapa existem erros !"));
    const QString apto = txtApto->text();
    if (apto.trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O campo Apto é obrigatório !"));
    else if (!conexao()->first(QStringLiteral("SELECT codigo FROM Aptos WHERE codigo = ?"), {apto}))
        gErros.fatal(QStringLiteral("Código de apartamento inválido !"));
    if (txtnome->text().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O campo Proprietário é obrigatório !"));
    if (txtCor->text().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O campo Cor é obrigatório !"));
    // Only one to three characters are refused: "199" fails, an empty year passes, and the field
    // takes at most four digits.
    if (const qsizetype n = txtAno->text().size(); n >= 1 && n <= 3)
        gErros.fatal(QStringLiteral("O campo Ano deve ser preenchido com quatro dígitos !"));
    if (cmbMarca->currentText().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O campo Marca é obrigatório !"));
    if (cmbModelo->currentText().trimmed().isEmpty())
        gErros.fatal(QStringLiteral("O campo Modelo é obrigatório !"));
    // The duplicate plate is checked only for a new vehicle; an edit keeps its own plate.
    if (novo() && chaveExiste(chave))
        gErros.fatal(QStringLiteral("Chapa de Veículo Já Cadastrado !"));
}

// Order apto, proprietario, ano, cor, marca, modelo, obs: the column order of both INSERT (after
// chapa) and UPDATE (before chapa in WHERE), with ano before cor unlike the screen.
QVariantList frmVeiculos::valores() const
{
    using cadastros::textoGravado;
    return {textoGravado(txtApto->text()),         textoGravado(txtnome->text()),
            textoGravado(txtAno->text()),          textoGravado(txtCor->text()),
            textoGravado(cmbMarca->currentText()), textoGravado(cmbModelo->currentText()),
            textoGravado(txtObs->toPlainText())};
}

void frmVeiculos::insere(db::Connection &c, const QString &chave)
{
    c.exec(QStringLiteral("INSERT INTO Veiculos (chapa, apto, proprietario, ano, cor, marca, "
                          "modelo, obs) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
           QVariantList{chave} + valores());
}

void frmVeiculos::atualiza(db::Connection &c, const QString &chave)
{
    // The number of rows the UPDATE changed goes to confereAtualizado.
    confereAtualizado(c.exec(QStringLiteral("UPDATE Veiculos SET apto = ?, proprietario = ?, "
                                            "ano = ?, cor = ?, marca = ?, modelo = ?, obs = ? "
                                            "WHERE chapa = ?"),
                             valores() + QVariantList{chave}));
}

db::Rows frmVeiculos::leLista()
{
    // Every vehicle, by plate, for the search list.
    return conexao()->query(QStringLiteral("SELECT * FROM Veiculos ORDER BY chapa"));
}

QStringList frmVeiculos::linhaLista(const db::Row &r) const
{
    // The six cells in the list's column order; the owner and observations are not shown.
    QStringList linha;
    for (const char *c : {"chapa", "apto", "cor", "ano", "marca", "modelo"})
        linha << r.text(QString::fromLatin1(c));
    return linha;
}

void frmVeiculos::imprime()
{
    // A vehicle being edited is saved first; a refused save prints nothing.
    if (modo() != Ocioso && !Gravar())
        return;
    frmVecPa::mostra(this);
}

// ---- frmVecPa ------------------------------------------------------------------

frmVecPa::frmVecPa(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVecPa"));
    ui::preparaParametrosImpressao(this);
    // Seven radio buttons for the report order, gathered into optOrdem.
    fraOrdem =
        ui::quadroOrdem(this,
                        {QStringLiteral("Chapa"), QStringLiteral("Apartamento"),
                         QStringLiteral("Cor"), QStringLiteral("Ano"), QStringLiteral("Marca"),
                         QStringLiteral("Modelo"), QStringLiteral("Proprietário")},
                        optOrdem);

    cmdImprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    cmdImprimir->setObjectName(QStringLiteral("cmdImprimir"));
    cmdImprimir->setToolTip(QStringLiteral("Imprime Relatório"));
    // With autoDefault off, neither button becomes the dialog's default when it takes focus.
    cmdImprimir->setAutoDefault(false);
    cmdcancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdcancelar->setObjectName(QStringLiteral("cmdcancelar"));
    cmdcancelar->setToolTip(QStringLiteral("Cancela Operação"));
    cmdcancelar->setAutoDefault(false);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmVecPa::Imprimir);
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto *botoes = new QHBoxLayout;
    botoes->addWidget(cmdImprimir);
    botoes->addStretch(1);
    botoes->addWidget(cmdcancelar);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraOrdem);
    layout->addLayout(botoes);
    new ui::WindowKit(this);
}

void frmVecPa::mostra(QWidget *parent)
{
    // The dialog lives on the stack: execModal runs it and it is destroyed when mostra returns.
    frmVecPa janela(parent);
    ui::execModal(&janela);
}

void frmVecPa::Imprimir()
{
    // The index of the checked radio button, converted to veiculos::Ordem.
    const auto ordem = veiculos::Ordem(ui::ordemEscolhida(optOrdem));
    ui::setBusy(true);
    std::optional<report::Report> relatorio;
    try {
        // A connection built from gConexao; a database error clears the busy state before its
        // message and keeps the dialog open.
        db::Connection c(gConexao);
        relatorio = veiculos::Relacao_Veiculos(c, ordem);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        return;
    }
    // The dialog closes before the preview; the busy state ends after preview is called.
    accept();
    if (relatorio)
        relatorio->preview(QStringLiteral("Cadastro de Veículos"));
    ui::setBusy(false);
}
