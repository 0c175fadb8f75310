#pragma once

// The register-window cycle, written once: every register window of the
// program (unit types, blocks, users, condominiums, units, residents,
// companies, staff, vehicles, events, accounts ...) derives from Cadastro and
// supplies only what is its own.
//
// The cycle the base runs:
// - load (carrega): own connection on gConexao or gConexaoSistema, mode 1,
//   gChave "" (unless the register keeps it), Carrega_Lista, the register's
//   own lists (preparaJanela, which may refuse the opening);
// - leaving the key field (only towards another control of the window): the
//   register's key rule, the row read by key, then the record shown (mode 2),
//   or "Código Não Cadastrado, Incluir Novo ?" (Yes: mode 3, new-record flag
//   on; No: key emptied and focused again), or, with a record being added,
//   "Código Já Cadastrado, Utilize Outro !";
// - the three button modes of Habilita_Botoes (1 idle, 2 record shown,
//   3 new record); mode 1 clears, greys and locks every field but the key;
// - search (cmdPesquisar), list pick (a click on a list row), sorting by a
//   header click (ascending) or a footer click (descending), remembered and
//   applied again after a save;
// - saving: the register's checks fill gErros, frmErros decides, then the
//   register's antesDeGravar (questions, nothing written yet), one INSERT or
//   UPDATE in a transaction, the list following without reading the table
//   again, mode 1, and last the register's depoisDeGravar (file work, closing);
//   before the checks, every check the window runs on leaving a field runs
//   again (ui::WindowKit::checkFields), so neither the mouse nor a shortcut
//   saves a value its field refuses;
// - two stations: an update first reads the stored row again inside its
//   transaction and compares it with the row the window showed (the columns
//   of colunasConferidas); when another station changed it meanwhile nothing
//   is written, the operator is told and the stored values are shown again;
// - deletion: the register's question (default "Deseja Realmente Excluir
//   Este Registro ?"), its exclui (default: apaga in a transaction), then the
//   list row removed and mode 1;
// - cancel; the refusal to close while the first data field is enabled, with
//   the window's own wording (nothing asked while the program ends);
// - the keyboard rules through ui::WindowKit (Enter moves on, the double quote
//   swallowed unless the register lets it through, digit-only keys, the blue
//   caption of Destaca_Rotulo, optional select-on-entry);
// - every database error shown with the engine's text (title "Erro"); writes
//   run in one transaction, so nothing is left half-written.
//
// A register (see frmTTipAp for the plainest one):
//   class frmX : public Cadastro {
//       frmX() : Cadastro({.titulo = "...", .abandono = ...}) {
//           build the fields, then in tab order criaBotao(Botao::GravaR) ...;
//           defineChave(txtCodigo); definePrimeiroCampo(txtDescri);
//           defineLista(tdbX); defineRotulo(txtDescri, lblTit[1]); ...
//       }
//       tabela(), colunaChave(), mostraRegistro(), valida(), insere(),
//       atualiza() and, where it departs from the cycle, the other virtuals below.
//   };
//   registered with the main window as Cadastro::abre<frmX>.
//
// A register without a key field (the list is the way in: frmMoradores) calls
// no defineChave; lookup and search then do nothing, and it keeps its own list
// through Escolhe_Linha, Posiciona_Lista, listaAposGravar and listaAposExcluir.
// Its own buttons follow its modes in depoisDoModo (Opcoes::modos when it has
// more than three), and it sets the new-record flag with defineNovo.
// Every statement binds its values; table and column names are the program's
// own constants.

#include "platform/db/Database.h"
#include "platform/report/Data.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class SortableList;
class WindowKit;
} // namespace ui

// The texts of the cycle.
namespace msgCadastro {
inline const QString Titulo = QStringLiteral("Atenção...");
inline const QString NaoCadastrado = QStringLiteral("Código Não Cadastrado, Incluir Novo ?");
inline const QString UtilizeOutro = QStringLiteral("Código Já Cadastrado, Utilize Outro !");
inline const QString Excluir = QStringLiteral("Deseja Realmente Excluir Este Registro ?");
inline const QString CodigoInvalido = QStringLiteral("Todo Registro deve ter um código válido");
inline const QString TroqueNumero = QStringLiteral("Código Já Cadastrado, Troque o Número !");
inline const QString DescricaoObrigatoria = QStringLiteral("O Campo Descrição é Obrigatório !");
inline const QString Abandono =
    QStringLiteral("Você não pode abandonar uma operação em andamento, grave ou cancele !");
inline const QString AbandonoAntes =
    QStringLiteral("Você não pode abandonar uma operação em andamento, grave ou cancele antes...");
inline const QString TituloAbandono = QStringLiteral("Atenção");
inline const QString AlteradoPorOutraEstacao =
    QStringLiteral("Este registro foi alterado em outra estação depois de ser mostrado aqui; "
                   "nada foi gravado. Os dados gravados são mostrados novamente.");
inline const QString NaoMaisCadastrado =
    QStringLiteral("Este registro não está mais cadastrado, nada foi gravado !");
inline const QString AlteradoAntesDeExcluir =
    QStringLiteral("Este registro foi alterado em outra estação depois de ser mostrado aqui; "
                   "nada foi excluído. Os dados gravados são mostrados novamente.");
inline const QString ExcluidoPorOutraEstacao =
    QStringLiteral("Este registro já foi excluído em outra estação.");
inline const QString CadastradoPorOutraEstacao =
    QStringLiteral("Este código foi cadastrado em outra estação enquanto era incluído aqui; "
                   "nada foi gravado. Troque o Número !");
} // namespace msgCadastro

class Cadastro : public QWidget
{
    Q_OBJECT
public:
    enum Modo { Ocioso = 1, Registro = 2, Novo = 3 };
    enum class Banco { Condominio, Sistema };
    // How Habilita_Botoes treats cmdImprimir: a register that prints the
    // record on screen (on in mode 2), one that prints its whole table (on in
    // mode 1), or one whose print button it never changes.
    enum class Impressao { Registro, Tabela, Livre };
    enum class Abandono { Exclamacao, Reticencias }; // "... cancele !" / "... cancele antes..."
    enum class Botao { Pesquisar, GravaR, Cancelar, Apagar, Imprimir, Sair };
    // The key rule's verdict on the key field's text: nothing happens (the
    // focus moves on), the key is emptied and focused again, or it is looked up.
    enum class Regra { Ignora, Recusa, Aceita };

    struct Opcoes
    {
        QString titulo;
        Banco banco = Banco::Condominio;
        Abandono abandono = Abandono::Exclamacao;
        Impressao impressao = Impressao::Tabela;
        bool sairLivre = false;  // cmdSair left enabled in every mode
        bool deixaAspas = false; // the double quote reaches the fields
        // Every field's whole text selected on entry. Off, nothing is selected
        // (a register that selects some fields names them to kit()->setSelectOnEntry).
        bool selecionaTexto = false;
        bool limpaLinhaNoOcioso = false; // save and cancel leave no list row current
        bool mantemChave = false;        // the load leaves gChave as another window left it
        int modos = Novo;                // the highest mode Habilita_Botoes accepts
    };

    ~Cadastro() override;

    // Makes a register for the main window's registry; null (the operator was
    // told why) when it cannot load.
    template <class Janela> static QWidget *abre()
    {
        auto *janela = new Janela;
        if (!janela->carrega()) {
            delete janela;
            return nullptr;
        }
        return janela;
    }

    // The window's load: connection, mode 1, gChave "" (unless mantemChave),
    // Carrega_Lista, then the register's preparaJanela. False after a
    // database error (shown) or when the register refused to open.
    bool carrega();

    int modo() const { return m_modo; }
    bool novo() const { return m_novo; }
    db::Connection *conexao() const { return m_conexao.get(); }
    ui::WindowKit *kit() const { return m_kit; }
    ui::SortableList *lista() const { return m_lista; }
    QLineEdit *campoChave() const { return m_chave; }
    // The standard button, or null when the register has none.
    QPushButton *botao(Botao b) const { return m_botoes[int(b)]; }
    // The list row found by the last Posiciona_Lista (-1: none).
    int linhaAtual() const { return m_linhaAtual; }

    // ---- the cycle (what the events run) ---------------------------------
    // Sets the buttons for mode 1, 2 or 3 (up to Opcoes::modos; any other
    // number does nothing), then the register's depoisDoModo; mode 1 also
    // ends a new record and clears, greys and locks every field but the key.
    void Habilita_Botoes(int modo);
    // The lookup run when the key field is left; false gives it the focus back.
    bool Consulta();
    void Pesquisar();
    // True when the record was written.
    bool Gravar();
    // Deletes the record shown (neither idle nor new), after the question.
    void Apagar();
    // New-record flag off, mode 1, the focus to the key field.
    virtual void Cancelar();
    // Closes the window (its sub-window in the main window); the unload rule applies.
    void Sair();
    // A click on a list row: mode 1, the row's code into the key field, looked up.
    virtual void Escolhe_Linha(int linha);
    // Makes the list row whose column 0 is gChave current.
    virtual void Posiciona_Lista();

    // Val() of the texts typed: the number the text begins with ("01__" → 1,
    // "" or "abc" → 0), blanks before it skipped.
    static qint64 valorNumerico(QStringView texto);
    // A column's value as a list cell: null → "", numbers in the Brazilian
    // form with the decimals they have ("1,5"), texts as they are.
    static QString textoCelula(const QVariant &valor);

protected:
    explicit Cadastro(const Opcoes &opcoes, QWidget *parent = nullptr);

    // ---- building the window (in the register's constructor) ------------
    // Makes a standard button with its caption, tooltip and name, wired to the
    // cycle; call in tab order.
    QPushButton *criaBotao(Botao b);
    // The key field (a text box or a masked box) and the other controls that
    // Inicia_Edicao locks with it (the other parts of a composite key, ...).
    void defineChave(QLineEdit *campo, const QList<QWidget *> &travadosComChave = {});
    // The first data field: focused by Inicia_Edicao; while it is enabled the
    // window refuses to close.
    void definePrimeiroCampo(QWidget *campo);
    void defineLista(ui::SortableList *lista);
    // Destaca_Rotulo: the caption turns blue while its field has the focus.
    void defineRotulo(QWidget *campo, QLabel *rotulo);

    // ---- what each register supplies ---------------------------------------
    // Its table and key column (the program's own names) for the plain
    // statements below.
    virtual QString tabela() const = 0;
    virtual QString colunaChave() const = 0;
    // The key rule on the key field's text (not empty); `chave` gets the key
    // to look up. Default: the text, trimmed.
    virtual Regra regraChave(const QString &texto, QString &chave) const;
    // What a key the rule refuses shows under the key field, which the rule
    // empties: a hint that takes no focus, with a beep, so the operator sees
    // what was refused and what the field takes. Default: the beep alone.
    virtual QString dicaChaveRecusada(const QString &texto) const
    {
        Q_UNUSED(texto);
        return {};
    }
    // The key as bound to the statements (a numeric key as a number).
    virtual QVariant parametroChave(const QString &chave) const { return chave; }
    // The row of a key. Default: SELECT * FROM tabela WHERE chave = ?.
    virtual std::optional<db::Row> leRegistro(const QString &chave);
    // Copies the row into the data fields (what Mostra_Registro leaves to the register).
    virtual void mostraRegistro(const db::Row &registro) = 0;
    // Writes a key back into the key field (a new record, a list pick, a search).
    virtual void mostraChave(const QString &chave);
    // After the fields were cleared for a new record: the register's defaults.
    virtual void novoRegistro(const QString &chave) { Q_UNUSED(chave); }
    // Empties the key field (a masked key gets its mask and empty text back).
    virtual void limpaChave();
    // Puts back the masks and empty texts of the masked fields.
    virtual void Limpa_Mascaras() {}
    // The key of the record on screen, as saving and deletion normalise it.
    virtual QString chaveAtual() const;
    // The checks, in the register's order, each a row of gErros.
    virtual void valida(const QString &chave) = 0;
    virtual void insere(db::Connection &c, const QString &chave) = 0;
    virtual void atualiza(db::Connection &c, const QString &chave) = 0;
    // The columns of leRegistro's row that an update compares with the row
    // the window showed, to tell another station's change. Default (empty):
    // every column of the row. A register narrows it to the columns it
    // writes, so that columns written elsewhere (an issue run's counters)
    // are no conflict.
    virtual QStringList colunasConferidas() const { return {}; }
    // Default: DELETE FROM tabela WHERE chave = ?. A register with dependent
    // rows deletes them first here (same transaction).
    virtual void apaga(db::Connection &c, const QString &chave);
    // Default: "Deseja Realmente Excluir Este Registro ?" (Yes the default).
    virtual bool confirmaExclusao();
    // The deletion once confirmed; true when the record is gone. Default:
    // apaga in one transaction, a database error shown; a record another
    // station changed since it was shown is shown again instead, one it
    // deleted is told. A register whose
    // deletion is more than rows (a file) runs it whole here and tells the
    // operator why when it returns false.
    virtual bool exclui(const QString &chave);
    // Between the checks and the write, with no transaction open: the
    // register's questions. False stops the save with nothing written and the
    // window as it is.
    virtual bool antesDeGravar(const QString &chave)
    {
        Q_UNUSED(chave);
        return true;
    }
    // When another station changed the record since it was shown (nothing was
    // written): shows the stored row. Default: the list row of the key read
    // again, then the row shown as a lookup shows it (mode 2).
    virtual void mostraAlterado(const QString &chave, const db::Row &gravado);
    // After a save was committed and the window went back to mode 1: work that
    // needs the row written (a file), or closing the window.
    virtual void depoisDeGravar(const QString &chave, bool eraNovo)
    {
        Q_UNUSED(chave);
        Q_UNUSED(eraNovo);
    }
    // The list after a save. Default: the row read again by key, appended
    // (new) or put over the row of its key, then sorted again.
    virtual void listaAposGravar(const QString &chave, bool eraNovo);
    // The list after a deletion. Default: the row of that key removed.
    virtual void listaAposExcluir(const QString &chave);
    // The list's rows. Default: SELECT * FROM tabela ORDER BY chave.
    virtual db::Rows leLista();
    // One list row: column 0 the key as text, then what the list shows.
    virtual QStringList linhaLista(const db::Row &registro) const;
    // Whether a clicked row holds a code. Default: column 0 not empty.
    virtual bool linhaEscolhivel(const QString &codigo) const { return !codigo.isEmpty(); }
    // Writes a picked row's code into the key field. Default: mostraChave.
    virtual void escreveCodigoEscolhido(const QString &codigo) { mostraChave(codigo); }
    // The column sorted again, in the remembered direction, after a save.
    virtual int colunaAposGravar() const { return 0; }
    // cmdImprimir.
    virtual void imprime() {}
    // The search dialog (gTituloPesquisa and gTabelaPesquisa already set).
    // Default: frmPesquisa, or frmPesqGeral for the system database.
    virtual void abrePesquisa();
    virtual QString tituloPesquisa() const { return windowTitle(); }
    virtual QString tabelaPesquisa() const { return tabela(); }
    // The chosen code in the key's format (zero-padded ...).
    virtual QString chaveDaPesquisa(const QString &codigo) const { return codigo; }
    // Whether cmdPesquisar opens the search dialog: the key field holds no
    // code yet. Default: the field is empty.
    virtual bool pesquisaSemChave() const { return chaveVazia(); }
    // Called at the end of Habilita_Botoes: the register's own buttons.
    virtual void depoisDoModo(int modo) { Q_UNUSED(modo); }
    // The last step of the load: the register's own lists. False keeps the
    // window from opening (the register has told the operator why).
    virtual bool preparaJanela() { return true; }

    // ---- helpers for the registers -----------------------------------------
    // Inicia_Edicao: locks the key, focuses the first data field.
    void Inicia_Edicao();
    // Shows the row of a key as a lookup that finds it does (the key written
    // into its field, mode 2, the key locked). False, with nothing changed,
    // when no row has that key.
    bool mostraPorChave(const QString &chave);
    // Sets or ends a new record outside the lookup (a register without a key field).
    void defineNovo(bool novo) { m_novo = novo; }
    // The stored row of the record a register without a key field has just
    // shown: its update is then checked against another station's change too
    // (leRegistro reads that record again inside the save's transaction).
    void lembraRegistro(const db::Row &registro) { m_lido = registro; }
    // Whether a row with the key exists (plain statement on tabela/chave).
    // Asked while adding, it is asked again inside the save's transaction.
    bool chaveExiste(const QString &chave);
    // The checks of the simplest registers, in their order: the code's
    // numeric value is 0; otherwise, adding, the key exists; the description
    // is empty or blank.
    void validaCodigoDescricao(const QString &textoCodigo, const QString &chave,
                               const QString &descricao);
    // The report procedure over the window's connection: an empty result
    // prints nothing and says nothing; otherwise the template gPath + modelo
    // gets the rows and the usual formulas and is previewed under the title.
    void Imprime_Relatorio(const QString &sql, const QString &modelo,
                           const QList<report::Field> &campos, const QString &titulo);
    // The engine's text in a message box.
    static void erroBanco(const db::DbError &e);
    // For atualiza: an update that changed no row found the record deleted
    // since it was shown; the save is then reported as failed, not as done.
    static void confereAtualizado(int linhasAlteradas);

    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The refusal to abandon a record shown or being added (the first data
    // field enabled): told, and true; false when nothing is under way.
    bool recusaAbandono();

private:
    void Mostra_Registro(const db::Row &registro);
    // Inside the save's transaction: the stored row when it differs from the
    // row shown, in the compared columns. Throws when the row is gone.
    std::optional<db::Row> alteradoPorOutra(const QString &chave);
    // What a lookup that found the key does.
    void mostraEncontrado(const db::Row &registro);
    void Carrega_Lista();
    void voltaOcioso();
    // Moves the focus from the key field to the control (null: the next in
    // tab order), which runs the lookup.
    void saiDaChave(QWidget *destino);
    bool chaveVazia() const;
    QString textoChave() const;

    Opcoes m_opcoes;
    std::unique_ptr<db::Connection> m_conexao;
    ui::WindowKit *m_kit = nullptr;
    QLineEdit *m_chave = nullptr;
    QList<QPointer<QWidget>> m_travados;
    QPointer<QWidget> m_primeiro;
    ui::SortableList *m_lista = nullptr;
    QPushButton *m_botoes[6] = {};
    int m_modo = Ocioso;
    bool m_novo = false;
    int m_linhaAtual = -1;
    bool m_consultando = false;
    int m_consultas = 0;
    // The row the record on screen was shown from (none while idle or new).
    std::optional<db::Row> m_lido;
    // The checks of this save asked whether the new key was free.
    bool m_chaveConferida = false;
};
