/*
 * Implements the residents register on the Cadastro cycle, keeping the list and the fields in step
 * through m_codauto, the number of the resident on screen. preparaJanela fills the list once;
 * Escolhe_Linha sets m_codauto and rereads that resident through mostraGravado, which also hands
 * the stored row to the cycle. insere and atualiza keep the stored result in m_gravado, which
 * listaAposGravar copies into the list, while apaga and listaAposExcluir work from m_codauto.
 * depoisDoModo zeroes m_codauto whenever the window goes idle, and Normaliza_Apartamento mirrors
 * the unit field into gChave for Posiciona_Lista and chaveAtual.
 */
#include "units/frmMoradores.h"

#include "platform/ui/ChildWindow.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"
#include "units/frmMoradPa.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Column positions in tdbMoradores; mostraCelulas reads residentListRow's cells by these same
// indices, so setColumns, residentListRow and this enum must keep one order.
enum Coluna { ColApto = 0, ColNome = 1, ColVinculo = 2, ColNascto = 3, ColCodauto = 4 };

// With autoDefault off the button is never made the default one that Enter presses.
QPushButton *criaBotaoMorador(QWidget *pai, const char *nome, const char *legenda, const char *dica)
{
    auto *b = new QPushButton(QString::fromUtf8(legenda), pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolTip(QString::fromUtf8(dica));
    b->setAutoDefault(false);
    return b;
}
} // namespace

frmMoradores::frmMoradores(QWidget *parent)
    : Cadastro(
        {
            .titulo = QStringLiteral("Cadastro de Moradores"),
            .abandono = Abandono::Reticencias,
            .impressao = Impressao::Livre,
            // The list stands on the unit another window (or this one) left.
            .mantemChave = true,
            .modos = Incluindo,
        },
        parent)
{
    setObjectName(QStringLiteral("frmMoradores"));

    cmdNovo = criaBotaoMorador(this, "cmdNovo", "&Novo", "Novo Morador");
    cmdImprimir = criaBotaoMorador(this, "cmdImprimir", "&Imprimir", "Imprime Relatório");
    cmdGravaR = criaBotaoMorador(this, "cmdGravaR", "&Gravar", "Grava as Informações");
    cmdcancelar = criaBotaoMorador(this, "cmdcancelar", "&Cancelar", "Cancela Operação");
    cmdApagar = criaBotaoMorador(this, "cmdApagar", "&Apagar", "Exclui Informações");
    cmdSair = criaBotaoMorador(this, "cmdSair", "&Sair", "Sair");
    auto *botoes = new QHBoxLayout;
    for (QPushButton *b : {cmdNovo, cmdImprimir, cmdGravaR, cmdcancelar, cmdApagar, cmdSair})
        botoes->addWidget(b);
    botoes->addStretch();
    connect(cmdNovo, &QPushButton::clicked, this, &frmMoradores::Novo);
    connect(cmdImprimir, &QPushButton::clicked, this, &frmMoradores::Imprimir);
    connect(cmdGravaR, &QPushButton::clicked, this, &frmMoradores::Gravar);
    connect(cmdcancelar, &QPushButton::clicked, this, &frmMoradores::Cancelar);
    connect(cmdApagar, &QPushButton::clicked, this, &frmMoradores::Apagar);
    connect(cmdSair, &QPushButton::clicked, this, &frmMoradores::Sair);

    // lblTit indices 0 to 3 are used below both for the grid and for pairing labels with fields in
    // defineRotulo.
    for (const char *legenda : {"Apartamento", "Morador", "Vínculo", "Nascimento"})
        lblTit << new QLabel(QString::fromUtf8(legenda), this);
    txtAp = new QLineEdit(this);
    txtAp->setObjectName(QStringLiteral("txtAp"));
    txtAp->setMaxLength(6);
    txtAp->setMaximumWidth(80);
    txtnome = new QLineEdit(this);
    txtnome->setObjectName(QStringLiteral("txtnome"));
    txtnome->setMaxLength(40);
    cmbVinculo = new QComboBox(this);
    cmbVinculo->setObjectName(QStringLiteral("cmbVinculo"));
    cmbVinculo->addItems(units::vinculoEntries());
    tdbNascto = new ui::DateEdit(this);
    tdbNascto->setObjectName(QStringLiteral("tdbNascto"));
    // The birth date is held to the installation's date range.
    tdbNascto->setLimits(instalacaoAtual().dataMinima, instalacaoAtual().dataMaxima);
    tdbNascto->setMaximumWidth(130);

    auto *campos = new QGridLayout;
    campos->addWidget(lblTit[0], 0, 0);
    campos->addWidget(txtAp, 0, 1, Qt::AlignLeft);
    campos->addWidget(lblTit[1], 1, 0);
    campos->addWidget(txtnome, 1, 1, 1, 3);
    campos->addWidget(lblTit[2], 2, 0);
    campos->addWidget(cmbVinculo, 2, 1);
    campos->addWidget(lblTit[3], 2, 2, Qt::AlignRight);
    campos->addWidget(tdbNascto, 2, 3);

    tdbMoradores = new ui::SortableList(this);
    tdbMoradores->setObjectName(QStringLiteral("tdbMoradores"));
    tdbMoradores->setColumns({QStringLiteral("Apto."), QStringLiteral("Morador"),
                              QStringLiteral("Vínculo"), QStringLiteral("Nascto"), QString()});
    // The birth column holds dd/MM/yyyy text; as plain text 02/01/2000 would sort after
    // 01/12/2020, so it is sorted as dates.
    tdbMoradores->setSortKind(ColNascto, ui::SortableList::SortKind::Date);
    // The resident's own number travels with its row, unseen.
    tdbMoradores->view()->setColumnHidden(ColCodauto, true);
    tdbMoradores->footer()->setSectionHidden(ColCodauto, true);
    tdbMoradores->setMinimumSize(460, 220);
    connect(tdbMoradores, &ui::SortableList::rowClicked, this, &frmMoradores::Escolhe_Linha);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(botoes);
    layout->addLayout(campos);
    layout->addWidget(tdbMoradores, 1);

    // Tab runs New, the four fields, the remaining buttons, then the list.
    setTabOrder(cmdNovo, txtAp);
    setTabOrder(txtAp, txtnome);
    setTabOrder(txtnome, cmbVinculo);
    setTabOrder(cmbVinculo, tdbNascto);
    setTabOrder(tdbNascto, cmdImprimir);
    setTabOrder(cmdImprimir, cmdGravaR);
    setTabOrder(cmdGravaR, cmdcancelar);
    setTabOrder(cmdcancelar, cmdApagar);
    setTabOrder(cmdApagar, cmdSair);
    setTabOrder(cmdSair, tdbMoradores);

    defineRotulo(txtAp, lblTit[0]);
    defineRotulo(txtnome, lblTit[1]);
    defineRotulo(cmbVinculo, lblTit[2]);
    defineRotulo(tdbNascto, lblTit[3]);
    // While the name field is enabled a resident is on screen: no closing.
    definePrimeiroCampo(txtnome);
    // The save checks the unit itself, in its own words: not run again there.
    kit()->onLeave(
        txtAp, [this] { return Sai_Apartamento(); }, false);
    // Cancel and exit take the focus from txtAp without its leave check, so an unknown unit never
    // keeps the user from leaving.
    kit()->setLeavesUnchecked(cmdcancelar);
    kit()->setLeavesUnchecked(cmdSair);
    ui::setFirstField(this, cmdNovo);
}

// ---- load -------------------------------------------------------------------

bool frmMoradores::preparaJanela()
{
    QVector<QStringList> linhas;
    for (const units::Resident &m : units::listResidents(*conexao()))
        linhas.append(units::residentListRow(m));
    tdbMoradores->setRows(std::move(linhas));
    // Sorted by name before positioning, so Posiciona_Lista lands on the unit's first resident by
    // name.
    tdbMoradores->sortBy(ColNome, Qt::AscendingOrder);
    Posiciona_Lista();
    Habilita_Botoes(Parado);
    return true;
}

void frmMoradores::Posiciona_Lista()
{
    // The default is stored into gChave, not only used, so later readers of gChave see it as well.
    if (!gChave.isValid())
        gChave = QStringLiteral("010101");
    const QString chave = gChave.toString();
    // First match in the current sort order wins; no match leaves the current row as it was.
    for (int r = 0; r < tdbMoradores->rowCount(); ++r) {
        if (tdbMoradores->cell(r, ColApto) == chave) {
            tdbMoradores->setCurrentRow(r);
            return;
        }
    }
}

// Linear scan comparing the hidden column's text with the number written in decimal; -1 when no
// row has it.
int frmMoradores::linhaDoMorador(qint64 codauto) const
{
    const QString chave = QString::number(codauto);
    for (int r = 0; r < tdbMoradores->rowCount(); ++r)
        if (tdbMoradores->cell(r, ColCodauto) == chave)
            return r;
    return -1;
}

// ---- modes --------------------------------------------------------------------

void frmMoradores::depoisDoModo(int modo)
{
    // Only New is live when idle; saving and cancelling need a resident on screen, and exit is
    // only possible when idle.
    cmdNovo->setEnabled(modo == Parado);
    cmdGravaR->setEnabled(modo != Parado);
    cmdcancelar->setEnabled(modo != Parado);
    cmdApagar->setEnabled(modo == 2 || modo == Mostrando);
    cmdSair->setEnabled(modo == Parado);
    if (modo == Parado) {
        // The cycle has cleared and locked the fields; the blank relation back.
        cmbVinculo->setCurrentIndex(0);
        // Zeroing m_codauto makes leRegistro return nothing until a row is picked again.
        m_codauto = 0;
    }
}

void frmMoradores::Novo()
{
    // Guards calls while a resident is on screen, not only clicks on the disabled button.
    if (modo() != Parado)
        return;
    defineNovo(true);
    Habilita_Campos(this, true);
    Habilita_Botoes(Incluindo);
    txtAp->setFocus();
}

void frmMoradores::Cancelar()
{
    Cadastro::Cancelar();
    tdbMoradores->setFocus();
}

void frmMoradores::Escolhe_Linha(int linha)
{
    // Out-of-range rows and rows whose unit reads as a number of zero or less are ignored.
    if (linha < 0 || linha >= tdbMoradores->rowCount()
        || valorNumerico(tdbMoradores->cell(linha, ColApto)) <= 0)
        return;
    // Picking a resident abandons a new one: the save then changes the
    // resident shown instead of adding a copy of it.
    defineNovo(false);
    Habilita_Campos(this, true);
    Habilita_Botoes(Mostrando);
    // Set before mostraGravado, which reads the resident by this number.
    m_codauto = tdbMoradores->cell(linha, ColCodauto).toLongLong();
    // As stored now (another station may have changed it since the list was
    // read); a resident gone meanwhile shows as the list has it.
    if (!mostraGravado(linha)) {
        QStringList celulas;
        for (int c : {ColApto, ColNome, ColVinculo, ColNascto, ColCodauto})
            celulas << tdbMoradores->cell(linha, c);
        mostraCelulas(celulas);
    }
    // Leaving the unit field sets gChave; done here too for a window that has
    // not got the focus to move.
    Normaliza_Apartamento();
    // Focusing txtAp and moving on puts the cursor after the unit; its leave check passes because
    // the resident is not new.
    txtAp->setFocus();
    kit()->focusNext();
}

void frmMoradores::mostraCelulas(const QStringList &celulas)
{
    txtAp->setText(celulas.value(ColApto));
    txtnome->setText(celulas.value(ColNome));
    // A relation caption the combo lacks gives -1 from findText, so index 0 is shown instead.
    cmbVinculo->setCurrentIndex(std::max(0, cmbVinculo->findText(celulas.value(ColVinculo))));
    // An empty or unreadable date text gives an invalid QDate.
    tdbNascto->setDate(QDate::fromString(celulas.value(ColNascto), QStringLiteral("dd/MM/yyyy")));
}

bool frmMoradores::mostraGravado(int linha)
{
    std::optional<db::Row> registro;
    std::optional<units::Resident> morador;
    try {
        // leRegistro ignores its key and reads by m_codauto, so an empty key is enough here.
        registro = leRegistro(QString());
        morador = units::residentByKey(*conexao(), m_codauto);
    } catch (const db::DbError &e) {
        erroBanco(e);
        return false;
    }
    // Either read coming back empty means the resident is gone; the caller then shows the list
    // row's own cells.
    if (!registro || !morador)
        return false;
    const QStringList celulas = units::residentListRow(*morador);
    // With -1 (resident not listed) only the fields are refreshed.
    if (linha >= 0)
        tdbMoradores->setRow(linha, celulas);
    mostraCelulas(celulas);
    lembraRegistro(*registro);
    return true;
}

std::optional<db::Row> frmMoradores::leRegistro(const QString &chave)
{
    Q_UNUSED(chave);
    // No resident picked, or a new one: nothing stored to compare with.
    if (m_codauto <= 0)
        return std::nullopt;
    return conexao()->first(QStringLiteral("SELECT * FROM Moradores WHERE codauto = ?"),
                            {m_codauto});
}

void frmMoradores::mostraAlterado(const QString &chave, const db::Row &gravado)
{
    Q_UNUSED(chave);
    Q_UNUSED(gravado);
    // The cycle's key and row are ignored: the resident is read again by number, its list row
    // refreshed, and the name field gets the focus.
    mostraGravado(linhaDoMorador(m_codauto));
    Normaliza_Apartamento();
    txtnome->setFocus();
}

void frmMoradores::mostraRegistro(const db::Row &registro)
{
    // Residents are shown from their list row (Escolhe_Linha); there is no
    // key lookup in this window.
    Q_UNUSED(registro);
}

// ---- the unit field -----------------------------------------------------------

void frmMoradores::Normaliza_Apartamento()
{
    const QString codigo = txtAp->text().trimmed();
    // setText only when trimming changed the text, so an unchanged field keeps its cursor and undo
    // history.
    if (codigo != txtAp->text())
        txtAp->setText(codigo);
    // gChave takes the trimmed code even when it is empty.
    gChave = codigo;
}

bool frmMoradores::Sai_Apartamento()
{
    Normaliza_Apartamento();
    const QString codigo = txtAp->text();
    // Only a new resident with a unit typed is checked; an existing resident or a blank unit
    // passes.
    if (!novo() || codigo.isEmpty())
        return true;
    try {
        if (units::unitExists(*conexao(), codigo))
            return true;
    } catch (const db::DbError &e) {
        erroBanco(e);
        // After a database error the error is shown and the field is let go, so the focus is not
        // held.
        return true;
    }
    ui::msgBox(units::msg::ApartamentoNaoCadastrado);
    // The kit gives the field its focus back through a queued call; the text
    // is selected one turn later, once the field has it.
    QTimer::singleShot(0, this, [this] {
        QTimer::singleShot(0, this, [this] {
            if (txtAp->hasFocus())
                ui::selectWholeText(txtAp);
        });
    });
    return false;
}

// ---- saving and deletion ------------------------------------------------------

units::Resident frmMoradores::morador() const
{
    units::Resident m;
    m.codauto = m_codauto;
    m.nome = txtnome->text();
    m.nascto = tdbNascto->date();
    // The combo caption is turned into the stored relation code.
    m.vinculo = units::vinculoCode(cmbVinculo->currentText());
    m.codap = txtAp->text();
    return m;
}

QString frmMoradores::chaveAtual() const
{
    return gChave.toString();
}

void frmMoradores::valida(const QString &chave)
{
    Q_UNUSED(chave);
    // A save by its shortcut leaves the unit field without the focus moving.
    Normaliza_Apartamento();
    // Each message from validateResident is recorded as fatal in gErros.
    for (const QString &erro : units::validateResident(*conexao(), txtnome->text(), txtAp->text(),
                                                       cmbVinculo->currentText(), novo()))
        gErros.fatal(erro);
}

void frmMoradores::insere(db::Connection &c, const QString &chave)
{
    Q_UNUSED(chave);
    // m_gravado holds what addResident returns; listaAposGravar builds the list row, and finds it
    // by codauto, from it.
    m_gravado = units::addResident(c, morador());
}

void frmMoradores::atualiza(db::Connection &c, const QString &chave)
{
    Q_UNUSED(chave);
    m_gravado = units::changeResident(c, morador());
}

void frmMoradores::listaAposGravar(const QString &chave, bool eraNovo)
{
    Q_UNUSED(chave);
    // The list follows the row read back by its own number; only a new row
    // is sorted into place.
    const QStringList linha = units::residentListRow(m_gravado);
    if (eraNovo) {
        tdbMoradores->appendRow(linha);
        // sortAgain moves the appended row into the list's current order; an edited row keeps its
        // place even if a sorted column changed.
        tdbMoradores->sortAgain();
    } else if (const int r = linhaDoMorador(m_gravado.codauto); r >= 0) {
        tdbMoradores->setRow(r, linha);
    }
}

void frmMoradores::depoisDeGravar(const QString &chave, bool eraNovo)
{
    Q_UNUSED(chave);
    Q_UNUSED(eraNovo);
    // The focus goes to New, ready for the next resident.
    cmdNovo->setFocus();
}

void frmMoradores::apaga(db::Connection &c, const QString &chave)
{
    Q_UNUSED(chave);
    units::deleteResident(c, m_codauto);
}

void frmMoradores::listaAposExcluir(const QString &chave)
{
    Q_UNUSED(chave);
    // Runs while m_codauto still names the deleted resident; once the window is idle depoisDoModo
    // zeroes it and the row could no longer be found.
    tdbMoradores->removeRow(linhaDoMorador(m_codauto));
    // Back to choosing from the list, as after a cancel: the delete button
    // that had the focus goes off with the resident.
    tdbMoradores->setFocus();
}

// ---- printing -----------------------------------------------------------------

void frmMoradores::Imprimir()
{
    // While a resident is on screen a failed save stops the print; when idle the options open
    // straight away.
    if (txtnome->isEnabled() && !Gravar())
        return;
    frmMoradPa::mostra(this);
}
