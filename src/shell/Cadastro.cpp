#include "shell/Cadastro.h"

#include "platform/db/RowChanges.h"
#include "platform/report/Report.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/FieldWidth.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/RefusedKey.h"
#include "platform/ui/SortableList.h"
#include "platform/ui/WindowKit.h"
#include "shell/Erros.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"
#include "shell/frmPesqGeral.h"
#include "shell/frmPesquisa.h"
#include "shell/mdiQuintavela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableView>
#include <QTimer>

namespace {
struct BotaoPadrao
{
    const char *nome;
    const char *legenda;
    const char *dica;
};

// Indexed by Cadastro::Botao.
const BotaoPadrao botoesPadrao[] = {
    {"cmdPesquisar", "&Pesquisar", "Efetua uma Pesquisa"},
    {"cmdGravaR", "&Gravar", "Grava as informações"},
    {"cmdcancelar", "&Cancelar", "Cancela"},
    {"cmdApagar", "&Apagar", "Exclui Informações"},
    {"cmdImprimir", "&Imprimir", "Imprime Relatório"},
    {"cmdSair", "&Sair", "Sair"},
};

void fundoBranco(QWidget *w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Qt::white);
    w->setPalette(p);
}
} // namespace

Cadastro::Cadastro(const Opcoes &opcoes, QWidget *parent) : QWidget(parent), m_opcoes(opcoes)
{
    setWindowTitle(opcoes.titulo);
    m_kit = new ui::WindowKit(this);
    m_kit->setSwallowQuote(!opcoes.deixaAspas);
    m_kit->setSelectOnEntryEverywhere(opcoes.selecionaTexto);
    if (!opcoes.selecionaTexto) {
        // Qt selects a text box's whole text when it is tabbed into; a window
        // that selects nothing takes that back. Number fields keep it: typing
        // there replaces the value. Masked boxes select nothing by themselves.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *agora) {
            auto *campo = qobject_cast<QLineEdit *>(agora);
            if (campo && isAncestorOf(campo) && campo->hasSelectedText()
                && !qobject_cast<ui::MaskedEdit *>(campo) && !qobject_cast<ui::NumberEdit *>(campo))
                campo->deselect();
        });
    }
}

Cadastro::~Cadastro() = default;

// ---- building ---------------------------------------------------------------

QPushButton *Cadastro::criaBotao(Botao b)
{
    const BotaoPadrao &d = botoesPadrao[int(b)];
    auto *botao = new QPushButton(QString::fromUtf8(d.legenda), this);
    botao->setObjectName(QString::fromLatin1(d.nome));
    botao->setToolTip(QString::fromUtf8(d.dica));
    botao->setAutoDefault(false);
    m_botoes[int(b)] = botao;
    switch (b) {
    case Botao::Pesquisar: connect(botao, &QPushButton::clicked, this, &Cadastro::Pesquisar); break;
    case Botao::GravaR: connect(botao, &QPushButton::clicked, this, &Cadastro::Gravar); break;
    case Botao::Cancelar:
        connect(botao, &QPushButton::clicked, this, &Cadastro::Cancelar);
        m_kit->setLeavesUnchecked(botao); // abandoning a refused field is no leaving it
        break;
    case Botao::Apagar: connect(botao, &QPushButton::clicked, this, &Cadastro::Apagar); break;
    case Botao::Imprimir: connect(botao, &QPushButton::clicked, this, [this] { imprime(); }); break;
    case Botao::Sair:
        connect(botao, &QPushButton::clicked, this, &Cadastro::Sair);
        m_kit->setLeavesUnchecked(botao);
        break;
    }
    return botao;
}

void Cadastro::defineChave(QLineEdit *campo, const QList<QWidget *> &travadosComChave)
{
    m_chave = campo;
    m_travados.clear();
    for (QWidget *w : travadosComChave)
        m_travados << w;
    // The window opens with the focus in the key field.
    ui::setFirstField(this, campo);
    // The lookup is no check of a value: saving does not run it again.
    m_kit->onLeave(
        campo, [this] { return Consulta(); }, false);
}

void Cadastro::definePrimeiroCampo(QWidget *campo)
{
    m_primeiro = campo;
}

void Cadastro::defineLista(ui::SortableList *lista)
{
    m_lista = lista;
    connect(lista, &ui::SortableList::rowClicked, this, &Cadastro::Escolhe_Linha);
}

void Cadastro::defineRotulo(QWidget *campo, QLabel *rotulo)
{
    m_kit->setCaption(campo, rotulo);
}

// ---- load -------------------------------------------------------------------

bool Cadastro::carrega()
{
    // Every field as wide as what it holds: masks and codes show whole.
    ui::fitFieldWidths(this);
    try {
        m_conexao = std::make_unique<db::Connection>(
            m_opcoes.banco == Banco::Sistema ? gConexaoSistema : gConexao);
    } catch (const db::DbError &e) {
        erroBanco(e);
        return false;
    }
    Habilita_Botoes(Ocioso);
    if (!m_opcoes.mantemChave)
        gChave = QString();
    bool pronta = true;
    try {
        if (m_lista)
            Carrega_Lista();
        pronta = preparaJanela();
    } catch (const db::DbError &e) {
        erroBanco(e);
        pronta = false;
    }
    if (!pronta) {
        m_conexao.reset();
        return false;
    }
    if (m_chave)
        m_chave->setFocus();
    return true;
}

void Cadastro::Carrega_Lista()
{
    m_lista->clearRows();
    m_lista->sortBy(0, Qt::AscendingOrder);
    // Every row read whole: a count taken first would skip rows with a null key.
    const db::Rows registros = leLista();
    QVector<QStringList> linhas;
    linhas.reserve(registros.size());
    for (const db::Row &r : registros)
        linhas.append(linhaLista(r));
    m_lista->setRows(std::move(linhas));
}

void Cadastro::Posiciona_Lista()
{
    if (!m_lista || m_lista->rowCount() == 0)
        return;
    m_linhaAtual = m_lista->findRow(0, gChave.toString());
    if (m_linhaAtual >= 0)
        m_lista->setCurrentRow(m_linhaAtual);
}

// ---- modes ------------------------------------------------------------------

void Cadastro::Habilita_Botoes(int modo)
{
    if (modo < Ocioso || modo > m_opcoes.modos)
        return;
    m_modo = modo;
    const auto poe = [this](Botao b, bool ligado) {
        if (QPushButton *x = botao(b))
            x->setEnabled(ligado);
    };
    poe(Botao::Pesquisar, modo == Ocioso);
    poe(Botao::GravaR, modo != Ocioso);
    poe(Botao::Cancelar, modo != Ocioso);
    poe(Botao::Apagar, modo == Registro);
    if (!m_opcoes.sairLivre)
        poe(Botao::Sair, modo == Ocioso);
    switch (m_opcoes.impressao) {
    case Impressao::Registro: poe(Botao::Imprimir, modo == Registro); break;
    case Impressao::Tabela: poe(Botao::Imprimir, modo == Ocioso); break;
    case Impressao::Livre: break;
    }
    if (modo == Ocioso) {
        m_novo = false;
        m_lido.reset();
        Limpa_Campos(this);
        Limpa_Mascaras();
        Habilita_Campos(this, false);
        if (m_chave) {
            m_chave->setEnabled(true);
            fundoBranco(m_chave);
        }
    }
    depoisDoModo(modo);
}

void Cadastro::Inicia_Edicao()
{
    if (m_chave)
        m_chave->setEnabled(false);
    for (const QPointer<QWidget> &w : m_travados)
        if (w)
            w->setEnabled(false);
    if (m_primeiro)
        m_primeiro->setFocus();
}

void Cadastro::mostraEncontrado(const db::Row &registro)
{
    Habilita_Campos(this, true);
    Mostra_Registro(registro);
    Inicia_Edicao();
}

bool Cadastro::mostraPorChave(const QString &chave)
{
    if (!m_conexao)
        return false;
    // Locking the key field moves the focus out of it: that is no lookup.
    const QScopedValueRollback<bool> guarda(m_consultando, true);
    std::optional<db::Row> registro;
    try {
        registro = leRegistro(chave);
    } catch (const db::DbError &e) {
        erroBanco(e);
        return false;
    }
    if (!registro)
        return false;
    gChave = chave;
    mostraChave(chave);
    mostraEncontrado(*registro);
    return true;
}

void Cadastro::Mostra_Registro(const db::Row &registro)
{
    m_novo = false;
    m_lido = registro;
    mostraRegistro(registro);
    Posiciona_Lista();
    Habilita_Campos(this, true);
    Habilita_Botoes(Registro);
}

void Cadastro::voltaOcioso()
{
    Habilita_Botoes(Ocioso);
    if (m_lista && m_opcoes.limpaLinhaNoOcioso)
        m_lista->setCurrentRow(-1);
    if (m_chave)
        m_chave->setFocus();
}

// ---- the key ----------------------------------------------------------------

QString Cadastro::textoChave() const
{
    if (auto *m = qobject_cast<ui::MaskedEdit *>(m_chave))
        return m->maskedText();
    return m_chave ? m_chave->text() : QString();
}

bool Cadastro::chaveVazia() const
{
    if (auto *m = qobject_cast<ui::MaskedEdit *>(m_chave))
        return m->isEmpty();
    return !m_chave || m_chave->text().isEmpty();
}

Cadastro::Regra Cadastro::regraChave(const QString &texto, QString &chave) const
{
    chave = texto.trimmed();
    return chave.isEmpty() ? Regra::Ignora : Regra::Aceita;
}

void Cadastro::mostraChave(const QString &chave)
{
    if (auto *m = qobject_cast<ui::MaskedEdit *>(m_chave))
        m->setMaskedText(chave);
    else if (m_chave)
        m_chave->setText(chave);
}

void Cadastro::limpaChave()
{
    if (auto *m = qobject_cast<ui::MaskedEdit *>(m_chave))
        m->clearToPrompts();
    else if (m_chave)
        m_chave->clear();
}

QString Cadastro::chaveAtual() const
{
    return textoChave().trimmed();
}

bool Cadastro::Consulta()
{
    // Locking the key field moves the focus out of it: that is no second lookup.
    if (m_consultando || !m_chave || !m_conexao)
        return true;
    const QScopedValueRollback<bool> guarda(m_consultando, true);
    ++m_consultas;

    gChave = textoChave();
    if (chaveVazia())
        return true;
    QString chave;
    switch (regraChave(textoChave(), chave)) {
    case Regra::Ignora: return true;
    case Regra::Recusa: {
        const QString dica = dicaChaveRecusada(textoChave());
        limpaChave();
        ui::refuseKey(m_chave, dica);
        return false;
    }
    case Regra::Aceita: break;
    }
    gChave = chave;

    std::optional<db::Row> registro;
    try {
        registro = leRegistro(chave);
    } catch (const db::DbError &e) {
        erroBanco(e);
        limpaChave();
        return true;
    }

    if (m_novo) {
        if (!registro) {
            Inicia_Edicao();
            return true;
        }
        ui::msgBox(msgCadastro::UtilizeOutro, ui::Buttons::Ok, ui::Icon::Exclamation, std::nullopt,
                   msgCadastro::Titulo);
        limpaChave();
        return false;
    }
    if (registro) {
        mostraEncontrado(*registro);
        return true;
    }
    if (ui::msgBox(msgCadastro::NaoCadastrado, ui::Buttons::YesNo, ui::Icon::Exclamation,
                   ui::Answer::Yes, msgCadastro::Titulo)
        != ui::Answer::Yes) {
        limpaChave();
        return false;
    }
    Habilita_Campos(this, true);
    Limpa_Campos(this);
    Limpa_Mascaras();
    Habilita_Botoes(Novo);
    m_novo = true;
    m_lido.reset();
    mostraChave(chave);
    novoRegistro(chave);
    Inicia_Edicao();
    return true;
}

// ---- search and list pick ---------------------------------------------------

void Cadastro::abrePesquisa()
{
    if (m_opcoes.banco == Banco::Sistema)
        frmPesqGeral::mostra(this);
    else
        frmPesquisa::mostra(this);
}

void Cadastro::Pesquisar()
{
    if (!m_chave || m_modo != Ocioso)
        return;
    // With a code typed, leaving the key for this button has just looked it up.
    if (pesquisaSemChave()) {
        gTituloPesquisa = tituloPesquisa();
        gTabelaPesquisa = tabelaPesquisa();
        gCancela = false;
        abrePesquisa();
        if (gCancela) {
            gCancela = false;
            m_chave->setFocus();
            return;
        }
    }
    mostraChave(chaveDaPesquisa(gChave.toString()));
    m_chave->setFocus();
    // The Tab runs once this click is over: leaving the key runs its lookup.
    QTimer::singleShot(0, this, [this] { saiDaChave(nullptr); });
    ui::selectWholeText(m_chave);
}

void Cadastro::Escolhe_Linha(int linha)
{
    if (!m_lista || !m_chave || linha < 0 || linha >= m_lista->rowCount())
        return;
    const QString codigo = m_lista->cell(linha, 0);
    if (!linhaEscolhivel(codigo))
        return;
    Habilita_Botoes(Ocioso);
    m_chave->setFocus();
    escreveCodigoEscolhido(codigo);
    // Leaving the key field for the list runs the lookup that shows the row.
    saiDaChave(m_lista->view());
}

void Cadastro::saiDaChave(QWidget *destino)
{
    const int antes = m_consultas;
    if (destino)
        destino->setFocus();
    else
        m_kit->focusNext();
    // A window that is not active (a modal dialog just closed, the window
    // system has not given it back yet) moves no focus and runs no hook: the
    // code is looked up all the same.
    if (m_consultas == antes && m_modo == Ocioso && !chaveVazia() && !Consulta())
        m_chave->setFocus();
}

// ---- saving and deletion ----------------------------------------------------

bool Cadastro::chaveExiste(const QString &chave)
{
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?").arg(colunaChave(), tabela());
    if (m_novo)
        m_chaveConferida = true;
    return m_conexao->first(sql, {parametroChave(chave)}).has_value();
}

void Cadastro::validaCodigoDescricao(const QString &textoCodigo, const QString &chave,
                                     const QString &descricao)
{
    if (valorNumerico(textoCodigo) == 0)
        gErros.fatal(msgCadastro::CodigoInvalido);
    else if (m_novo && chaveExiste(chave))
        gErros.fatal(msgCadastro::TroqueNumero);
    if (descricao.trimmed().isEmpty())
        gErros.fatal(msgCadastro::DescricaoObrigatoria);
}

bool Cadastro::Gravar()
{
    if (!m_conexao || m_modo == Ocioso)
        return false;
    // The checks made on leaving a field hold for the save too, whether the
    // button was reached by the mouse, by its shortcut or by another button
    // that saves first.
    if (m_kit->checkFields())
        return false;
    const QString chave = chaveAtual();
    gChave = chave;
    gErros.limpa();
    m_chaveConferida = false;
    try {
        valida(chave);
    } catch (const db::DbError &e) {
        erroBanco(e);
        return false;
    }
    if (!Pode_Gravar(this))
        return false;

    std::optional<db::Row> gravado;
    try {
        // The register's questions come before the write: nothing stays
        // locked while the operator answers.
        if (!antesDeGravar(chave))
            return false;
        // Immediate: no other station writes between the comparison and the update.
        db::Transaction t(*m_conexao);
        if (m_novo) {
            // The key was free when checked; another station may have taken
            // it while the checks' window or the register's questions were up.
            if (m_chaveConferida && chaveExiste(chave))
                throw db::DbError(msgCadastro::CadastradoPorOutraEstacao);
            insere(*m_conexao, chave);
        } else {
            gravado = alteradoPorOutra(chave);
            if (!gravado)
                atualiza(*m_conexao, chave);
        }
        if (!gravado)
            t.commit();
    } catch (const db::DbError &e) {
        // Nothing was written: the window stays as it was, for correction.
        erroBanco(e);
        return false;
    }
    if (gravado) {
        // Another station's save is not undone by this one: nothing was
        // written, and what is stored now is shown for the operator to go on from.
        ui::msgBox(msgCadastro::AlteradoPorOutraEstacao, ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, msgCadastro::Titulo);
        mostraAlterado(chave, *gravado);
        return false;
    }

    const bool eraNovo = m_novo;
    m_novo = false;
    listaAposGravar(chave, eraNovo);
    Posiciona_Lista();
    voltaOcioso();
    depoisDeGravar(chave, eraNovo);
    return true;
}

void Cadastro::mostraAlterado(const QString &chave, const db::Row &gravado)
{
    listaAposGravar(chave, false);
    mostraEncontrado(gravado);
}

std::optional<db::Row> Cadastro::alteradoPorOutra(const QString &chave)
{
    // A register that shows its records another way keeps its own rule.
    if (!m_lido)
        return std::nullopt;
    std::optional<db::Row> agora = leRegistro(chave);
    if (!agora)
        throw db::DbError(msgCadastro::NaoMaisCadastrado);
    if (!db::changedColumns(*m_lido, *agora, colunasConferidas()).isEmpty())
        return agora;
    return std::nullopt;
}

void Cadastro::listaAposGravar(const QString &chave, bool eraNovo)
{
    if (!m_lista)
        return;
    try {
        if (const auto registro = leRegistro(chave)) {
            const QStringList linha = linhaLista(*registro);
            if (eraNovo)
                m_lista->appendRow(linha);
            else if (const int r = m_lista->findRow(0, chave); r >= 0)
                m_lista->setRow(r, linha);
            m_lista->sortBy(colunaAposGravar(), m_lista->sortOrder());
        }
    } catch (const db::DbError &e) {
        erroBanco(e);
    }
}

bool Cadastro::confirmaExclusao()
{
    return ui::msgBox(msgCadastro::Excluir, ui::Buttons::YesNo, ui::Icon::Critical, ui::Answer::Yes,
                      msgCadastro::Titulo)
           == ui::Answer::Yes;
}

void Cadastro::apaga(db::Connection &c, const QString &chave)
{
    c.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(tabela(), colunaChave()),
           {parametroChave(chave)});
}

bool Cadastro::exclui(const QString &chave)
{
    // The record as stored once the question is answered: another station
    // may have changed or deleted it while the question was up.
    enum class Outra { Nada, Alterou, Excluiu } outra = Outra::Nada;
    std::optional<db::Row> agora;
    try {
        db::Transaction t(*m_conexao);
        if (m_lido) {
            agora = leRegistro(chave);
            if (!agora)
                outra = Outra::Excluiu;
            else if (!db::changedColumns(*m_lido, *agora, colunasConferidas()).isEmpty())
                outra = Outra::Alterou;
        }
        if (outra == Outra::Nada) {
            apaga(*m_conexao, chave);
            t.commit();
        }
    } catch (const db::DbError &e) {
        erroBanco(e);
        return false;
    }
    // Told once nothing is held: no box keeps the file locked.
    switch (outra) {
    case Outra::Nada: return true;
    case Outra::Excluiu:
        ui::msgBox(msgCadastro::ExcluidoPorOutraEstacao, ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, msgCadastro::Titulo);
        return true;
    case Outra::Alterou:
        ui::msgBox(msgCadastro::AlteradoAntesDeExcluir, ui::Buttons::Ok, ui::Icon::Exclamation,
                   std::nullopt, msgCadastro::Titulo);
        mostraAlterado(chave, *agora);
        return false;
    }
    return false;
}

void Cadastro::listaAposExcluir(const QString &chave)
{
    // The row of that key, wherever a sort has moved it since the lookup.
    if (m_lista)
        m_lista->removeRow(m_lista->findRow(0, chave));
}

void Cadastro::Apagar()
{
    // A record of the table on screen: not idle, not being added.
    if (!m_conexao || m_modo == Ocioso || m_novo)
        return;
    const QString chave = chaveAtual();
    gChave = chave;
    if (!confirmaExclusao() || !exclui(chave))
        return;
    listaAposExcluir(chave);
    m_linhaAtual = -1;
    voltaOcioso();
}

void Cadastro::Cancelar()
{
    m_novo = false;
    voltaOcioso();
}

// ---- statements the registers may keep ---------------------------------------

std::optional<db::Row> Cadastro::leRegistro(const QString &chave)
{
    return m_conexao->first(
        QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(tabela(), colunaChave()),
        {parametroChave(chave)});
}

db::Rows Cadastro::leLista()
{
    return m_conexao->query(
        QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabela(), colunaChave()));
}

QStringList Cadastro::linhaLista(const db::Row &registro) const
{
    QStringList linha{textoCelula(registro.value(colunaChave()))};
    const int chave = registro.indexOf(colunaChave());
    for (int i = 0; i < registro.size(); ++i)
        if (i != chave)
            linha << textoCelula(registro.value(i));
    return linha;
}

// ---- closing, printing, errors ------------------------------------------------

void Cadastro::Sair()
{
    for (QWidget *p = parentWidget(); p; p = p->parentWidget()) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(p)) {
            sub->close();
            return;
        }
    }
    close();
}

bool Cadastro::recusaAbandono()
{
    if (mdiQuintavela::ending() || !m_primeiro || !m_primeiro->isEnabled())
        return false;
    ui::msgBox(m_opcoes.abandono == Abandono::Exclamacao ? msgCadastro::Abandono
                                                         : msgCadastro::AbandonoAntes,
               ui::Buttons::Ok, ui::Icon::Critical, std::nullopt, msgCadastro::TituloAbandono);
    return true;
}

void Cadastro::closeEvent(QCloseEvent *event)
{
    if (recusaAbandono()) {
        event->ignore();
        return;
    }
    event->accept();
}

void Cadastro::Imprime_Relatorio(const QString &sql, const QString &modelo,
                                 const QList<report::Field> &campos, const QString &titulo)
{
    if (!m_conexao)
        return;
    ui::setBusy(true);
    db::Rows linhas;
    try {
        linhas = m_conexao->query(sql);
    } catch (const db::DbError &e) {
        ui::setBusy(false);
        erroBanco(e);
        return;
    }
    if (linhas.isEmpty()) {
        ui::setBusy(false);
        return;
    }
    report::Report r = Abre_Relatorio(modelo);
    r.table().setFields(campos);
    for (const db::Row &linha : linhas)
        r.table().addRow(linha);
    Formulas_Padrao(r);
    r.preview(titulo);
    ui::setBusy(false);
}

void Cadastro::erroBanco(const db::DbError &e)
{
    ui::setBusy(false);
    ui::msgCritical(e.text(), QStringLiteral("Erro"));
}

void Cadastro::confereAtualizado(int linhasAlteradas)
{
    if (linhasAlteradas == 0)
        throw db::DbError(msgCadastro::NaoMaisCadastrado);
}

// ---- value helpers ------------------------------------------------------------

qint64 Cadastro::valorNumerico(QStringView texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto.at(i).isSpace())
        ++i;
    qint64 valor = 0;
    // 18 digits at most: a longer run stops there instead of overflowing.
    for (int digitos = 0; i < texto.size() && digitos < 18; ++i, ++digitos) {
        const QChar c = texto.at(i);
        if (c < u'0' || c > u'9')
            break;
        valor = valor * 10 + (c.unicode() - u'0');
    }
    return valor;
}

QString Cadastro::textoCelula(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return QString();
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
        ptBr.setNumberOptions(QLocale::OmitGroupSeparator);
        return ptBr.toString(valor.toDouble(), 'f', QLocale::FloatingPointShortest);
    }
    default: return valor.toString();
    }
}

// Esc closes the window as a click on "&Sair" would. While a record is
// shown or being added "&Sair" is off, and Esc meets the refusal any closing
// meets then: the operator is told to save or cancel, and the record, the
// field and what was typed stay as they were.
void Cadastro::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // A register that makes its own buttons names its own "&Sair".
        QAbstractButton *sair = botao(Botao::Sair);
        if (!sair)
            sair = findChild<QAbstractButton *>(QStringLiteral("cmdSair"));
        ui::escapeAsExit(sair, [this] { recusaAbandono(); });
        return;
    }
    QWidget::keyPressEvent(event);
}
