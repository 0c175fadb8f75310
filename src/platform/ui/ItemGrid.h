#pragma once

#include "platform/db/Money.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class QTableView;

namespace ui {

class ItemGridModel;
class ItemGridView;

namespace msgItens {
inline const QString DezItens =
    QStringLiteral("Você não pode gravar mais de 10 itens... Grave, cancele ou tente ajustar !");
inline const QString ExcluiItem = QStringLiteral("Exclui o item selecionado ?");
inline const QString TituloExclusao = QStringLiteral("Atenção... Confirme");
} // namespace msgItens

// The item grid of a receipt: at most ten rows of five text cells (event
// code, description, complement, quantity, value), as the receipt windows
// edit them, with the running total of the value cells. Cells hold the text
// typed (or loaded); the rules of the grid work on that text:
// - leaving a code cell: empty ends the typing of items when left by the
//   keyboard forward (the focus moves on to the window's Config::aposItens,
//   the empty code staying the current cell, so that Tab comes back in there
//   as Shift+Tab does; a mouse click leaves the focus where it was clicked,
//   Shift+Tab goes to the cell before); a code whose number is 0 keeps
//   the cursor there; otherwise the event is looked up: unknown keeps the
//   cursor there, known fills the description;
// - leaving a quantity cell just typed into, on a row with a code: an event
//   with a unit price prices the row (quantity times price, Config::preco)
//   and the total follows; otherwise the quantity becomes 0 and the value
//   stays as typed; passing through a cell changes nothing;
// - with ten rows, every move shows the ten-item warning; an eleventh row
//   cannot be started (the blank row after the last item is where a new item
//   is typed, and there is none at ten);
// - a changed value cell moves the total by the difference (a text that is
//   not an amount counts as 0);
// - Ctrl+Delete removes the current row after the question;
// - outside the complement column only digits, "," and "-" can be typed;
// - Tab and Enter move to the next cell; leaving the grid commits the edit;
// - Shift+Tab retraces Tab: it comes into the grid at the cell Tab leaves
//   it from, goes back through the cells, and leaves from the cell Tab came
//   in at.
// The window supplies what depends on its data through Config: the event
// look-up, the reference price, where the focus goes after an empty code,
// which columns can be edited and which checks run.
class ItemGrid : public QWidget
{
    Q_OBJECT
public:
    enum Coluna { Codigo, Descricao, Complemento, Quantidade, Valor, Colunas };
    static constexpr int MaxItens = 10;

    struct Evento
    {
        QString nome;
        Money preco; // unit price; above 0 for an event priced by quantity
    };

    struct Config
    {
        std::function<std::optional<Evento>(const QString &codigo)> evento;
        std::function<Money(double quantidade, Money preco)> preco;
        // An empty code cell left by Tab (or Enter) ends the items: the focus
        // moves on to aposItens, and Shift+Tab from it comes back into the
        // grid; codigoVazio, when given, runs first.
        QPointer<QWidget> aposItens;
        std::function<void()> codigoVazio;
        QList<int> editaveis{Codigo, Complemento, Quantidade, Valor};
        bool consultaCodigo = true;   // the event look-up on leaving a code
        bool precoReferencia = true;  // the reference price on leaving a quantity
        bool avisoDezItens = true;    // the warning on every move with ten rows
        bool confirmaExclusao = true; // the question before a row is removed
    };

    explicit ItemGrid(QWidget *parent = nullptr);
    ~ItemGrid() override;

    void configura(Config config);
    const Config &config() const { return m_config; }

    // The items (rows with five cells), without the blank row for a new one.
    const QVector<QStringList> &itens() const;
    int linhas() const;
    QString celula(int linha, int coluna) const;
    // Writes a cell as the program fills it: no rule runs, the total is not
    // touched. A cell of the row after the last item starts a new item.
    void defineCelula(int linha, int coluna, const QString &texto);
    // Replaces the items (at most ten are kept); the total is the caller's.
    void defineItens(QVector<QStringList> itens);
    void adicionaItem(const QStringList &item);
    // Limpa_Itens: no items, total 0.
    void limpa();

    Money total() const { return m_total; }
    void defineTotal(Money total);

    // Ajusta_Grade: drops the rows without a code, without an amount or with
    // 0, writes 0 into blank quantities, recomputes the total; the grid
    // (when enabled) takes the focus on its first cell.
    void Ajusta_Grade();
    // The current cell on the code of the row after the last item.
    void vaiParaNovoItem();
    // The event picker's choice: the code into a new row after the last item,
    // then the code cell left as by Tab (the event's name filled). False when
    // the grid holds ten items or the code was refused.
    bool insereEvento(const QString &codigo);
    // Removes a row after the question (Ctrl+Delete); true when removed.
    bool excluiLinha(int linha);
    // Commits the edit in progress into the items.
    void confirmaEdicao();

    // Runs the rules of leaving the cell (what a move to another cell does);
    // false when the cursor must stay in it. Only a move by the keyboard out
    // of an empty code cell ends the items (Config::aposItens, codigoVazio).
    bool saiDaCelula(int linha, int coluna, bool teclado = true);

    QTableView *view() const;
    void setCurrentCell(int linha, int coluna);
    int currentRow() const;
    int currentColumn() const;

    // Amounts and quantities as typed in the grid ("1.234,56", "2,5").
    static std::optional<Money> valorDe(const QString &texto);
    static std::optional<double> quantidadeDe(const QString &texto);
    // Val() of a code cell.
    static qint64 numeroDe(const QString &texto);

signals:
    void totalChanged(Money total);

private:
    friend class ItemGridModel;
    friend class ItemGridView;
    void valorAlterado(const QString &antigo, const QString &novo);
    void moveu(int linhaAntes, int colunaAntes, bool teclado);

    Config m_config;
    ItemGridModel *m_model;
    ItemGridView *m_view;
    Money m_total;
    bool m_voltando = false;
    bool m_recuando = false; // a move by Shift+Tab: an empty code ends no items
};

} // namespace ui
