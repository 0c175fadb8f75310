/*
 * Backs the receipt item grid with a table model that holds the items as text rows, a delegate
 * that edits each cell in a line edit, and a view that turns key and focus events into cell moves.
 * Every change of the current cell reaches ItemGrid::moveu, which runs saiDaCelula's rules for the
 * cell just left and, when they refuse, puts the cursor back on a zero-delay timer. Three flags
 * tell those rules how a move happened: the model's quantidadeDigitada, which the delegate sets,
 * and the view's m_teclado and the grid's m_recuando, each raised by QScopedValueRollback only for
 * the length of one move. The total follows each value change, adding the new amount and taking
 * off the old one; Ajusta_Grade recomputes it from the kept items.
 */
#include "platform/ui/ItemGrid.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/TabTurns.h"
#include "platform/ui/WindowKit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScopedValueRollback>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace ui {

namespace {
// The most characters an editor accepts in each column, in Coluna order; createEditor indexes it
// by column, so it needs exactly Colunas entries.
const int LarguraMaxima[ItemGrid::Colunas] = {3, 25, 14, 9, 11};
// Outside the complement column, both the delegate's filter and the view's key handler refuse any
// printable character not in this set.
const QString Numericos = QStringLiteral("0123456789,-");
} // namespace

// ---- the items behind the grid ----------------------------------------------------

class ItemGridModel : public QAbstractTableModel
{
public:
    // Parented to the grid, so Qt deletes it with the grid; m_grid lets flags read the grid's
    // config and setData report value changes.
    ItemGridModel(ItemGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // Each item is a list of exactly Colunas texts (escreve appends full rows, redefine pads or
    // cuts them), and there are never more than MaxItens items.
    QVector<QStringList> itens;
    // The row whose quantity the operator has just typed (-1: none): only a
    // typed quantity prices its row, passing through the cell changes nothing.
    int quantidadeDigitada = -1;

    // The items and, below ten, the blank row where a new item is typed.
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: only the invisible root has rows.
        if (parent.isValid())
            return 0;
        // For example, 3 items give 4 rows, the last one blank; 10 items give 10 rows and no blank
        // row.
        return int(itens.size()) + (itens.size() < ItemGrid::MaxItens ? 1 : 0);
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : ItemGrid::Colunas;
    }
    // Rows at or past the item count (the blank row) read as empty, and value(c) gives an empty
    // text for a missing cell.
    QString texto(int r, int c) const { return r < itens.size() ? itens[r].value(c) : QString(); }

    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid())
            return {};
        const QString t = texto(i.row(), i.column());
        if (role == Qt::EditRole)
            return t;
        // Quantidade and Valor, the columns from Quantidade onward, are right-aligned.
        if (role == Qt::TextAlignmentRole && i.column() >= ItemGrid::Quantidade)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        // Shown as "000", "###0.0000" and "####,##0.00"; held as typed.
        switch (i.column()) {
        case ItemGrid::Codigo:
            // A positive code of one or two characters is zero-padded to three: "7" shows as "007"
            // and "12" as "012"; "0", "abc" and codes of three or more characters show as typed.
            if (!t.trimmed().isEmpty() && ItemGrid::numeroDe(t) > 0 && t.trimmed().size() < 3)
                return QStringLiteral("%1").arg(ItemGrid::numeroDe(t), 3, 10, QLatin1Char('0'));
            return t;
        case ItemGrid::Quantidade:
            // A quantity that parses as an amount is shown through Money::toString(4, false); text
            // that does not parse shows as typed.
            if (const auto q = ItemGrid::valorDe(t); q && !t.trimmed().isEmpty())
                return q->toString(4, false);
            return t;
        case ItemGrid::Valor:
            if (const auto v = ItemGrid::valorDe(t); v && !t.trimmed().isEmpty())
                return v->toString();
            return t;
        default: return t;
        }
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // Titles in Coluna order; any other section or role falls back to the default header.
        static const char *titulos[] = {"Cod.", "Descrição", "Compl.", "Ref.", "Valor"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole && s >= 0 && s < ItemGrid::Colunas)
            return QString::fromUtf8(titulos[s]);
        return QAbstractTableModel::headerData(s, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Read from Config::editaveis at every call, so configura changes which columns are
        // editable without a model reset.
        if (m_grid->m_config.editaveis.contains(i.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        if (!i.isValid() || role != Qt::EditRole)
            return false;
        const QString novo = v.toString();
        const QString antigo = texto(i.row(), i.column());
        // Unchanged text counts as accepted but emits nothing and leaves the total alone.
        if (novo == antigo)
            return true;
        // The total moves before the text is written, by the old and new amounts: "10,00" changed
        // to "15,00" adds 5,00.
        if (i.column() == ItemGrid::Valor)
            m_grid->valorAlterado(antigo, novo);
        escreve(i.row(), i.column(), novo);
        return true;
    }
    // Writes a cell; a cell of the blank row starts a new item.
    void escreve(int r, int c, const QString &t)
    {
        if (r >= itens.size()) {
            // At ten items, or with empty text, nothing is written, so clearing a cell of the
            // blank row starts no item.
            if (itens.size() >= ItemGrid::MaxItens || t.isEmpty())
                return;
            const int novo = int(itens.size());
            // The blank row becomes the item and a new blank row follows it;
            // at ten items there is none, so the row count stays.
            if (itens.size() + 1 < ItemGrid::MaxItens) {
                // Row novo already exists as the blank row, so the insertion is announced one row
                // below it. Example: with 3 items the blank row is 3; writing to it appends item 3
                // and inserts row 4 as the new blank row.
                beginInsertRows({}, novo + 1, novo + 1);
                itens.append(QStringList(ItemGrid::Colunas, QString()));
                endInsertRows();
            } else {
                // The tenth item takes over the blank row; rowCount stays 10, so no insertion is
                // announced.
                itens.append(QStringList(ItemGrid::Colunas, QString()));
            }
            // A write to any row past the items lands on the newly appended item, whatever row was
            // asked for.
            r = novo;
        }
        itens[r][c] = t;
        emit dataChanged(index(r, c), index(r, c));
    }
    void redefine(QVector<QStringList> novos)
    {
        beginResetModel();
        // Rows are replaced, so the row marked as having a typed quantity no longer applies; the
        // total is not touched here.
        quantidadeDigitada = -1;
        itens.clear();
        for (QStringList &l : novos) {
            if (itens.size() >= ItemGrid::MaxItens)
                break;
            // Short rows are padded with empty texts, and mid cuts long ones to Colunas cells.
            while (l.size() < ItemGrid::Colunas)
                l << QString();
            itens.append(l.mid(0, ItemGrid::Colunas));
        }
        endResetModel();
    }
    void remove(int r)
    {
        // Only item rows can be removed; the blank row is refused.
        if (r < 0 || r >= itens.size())
            return;
        // A reset invalidates persistent indexes, so the view's m_entrada is lost and Shift+Tab
        // falls back to the first cell until Tab comes in again.
        beginResetModel();
        quantidadeDigitada = -1;
        itens.removeAt(r);
        endResetModel();
    }

private:
    ItemGrid *m_grid;
    bool m_teclado = false; // a move made by a key, not by the mouse
};

// ---- the editor of a cell ------------------------------------------------------

class ItemGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &o,
                          const QModelIndex &i) const override
    {
        // The editor is kept only when the base delegate made a QLineEdit; otherwise no editor is
        // returned.
        auto *e = qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, o, i));
        if (!e)
            return nullptr;
        // Caps typing at the column's limit, for example 25 characters in the description.
        e->setMaxLength(LarguraMaxima[i.column()]);
        // Stored on the editor because eventFilter sees only the widget and must still tell the
        // complement column apart.
        e->setProperty("qvColuna", i.column());
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &i) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            e->setText(i.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &i) const override
    {
        auto *e = qobject_cast<QLineEdit *>(editor);
        // Only a commit from an editor whose text the user changed marks the row's quantity as
        // typed; committing untouched text leaves the mark as it was, so passing through a cell
        // does not reprice its row.
        if (e && e->isModified() && i.column() == ItemGrid::Quantidade)
            static_cast<ItemGridModel *>(model)->quantidadeDigitada = i.row();
        QStyledItemDelegate::setModelData(editor, model, i);
    }

protected:
    bool eventFilter(QObject *o, QEvent *ev) override
    {
        auto *e = qobject_cast<QLineEdit *>(o);
        if (e && ev->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(ev);
            // Enter moves on as Tab does.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                // Enter commits and asks the view for the next cell, the same hint Tab gives, and
                // the key is consumed so the base filter does not handle it.
                emit commitData(e);
                emit closeEditor(e, QAbstractItemDelegate::EditNextItem);
                return true;
            }
            // A key whose text holds a printable character outside Numericos is swallowed; keys
            // with no text, such as arrows and Backspace, pass through.
            if (e->property("qvColuna").toInt() != ItemGrid::Complemento) {
                const QString t = k->text();
                for (QChar c : t)
                    if (c.isPrint() && !Numericos.contains(c))
                        return true;
            }
        }
        return QStyledItemDelegate::eventFilter(o, ev);
    }
};

// ---- the view ------------------------------------------------------------------------

class ItemGridView : public QTableView
{
public:
    ItemGridView(ItemGrid *grid) : QTableView(grid), m_grid(grid) {}

protected:
    void currentChanged(const QModelIndex &agora, const QModelIndex &antes) override
    {
        QTableView::currentChanged(agora, antes);
        // Only a real move away from a valid cell reaches moveu; m_teclado says whether a key
        // caused it.
        if (antes.isValid() && agora != antes)
            m_grid->moveu(antes.row(), antes.column(), m_teclado);
    }
    // The editor closed by Tab or Enter moves to the next cell: a keyboard move.
    // Shift+Tab from the cell where Tab came in leaves the grid instead.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        const bool teclado = hint == QAbstractItemDelegate::EditNextItem
                             || hint == QAbstractItemDelegate::EditPreviousItem;
        const bool recua = hint == QAbstractItemDelegate::EditPreviousItem;
        // Shift+Tab out of the editor at the cell where Tab came in leaves the grid instead of
        // moving back.
        const bool sai = recua && currentIndex() == saidaAtras();
        // The flags stay raised only while the base closeEditor moves the cursor (and so calls
        // moveu), then return to their earlier values; OR-ing with the old value keeps a flag that
        // an enclosing keyPressEvent already set.
        const QScopedValueRollback<bool> guarda(m_teclado, m_teclado || teclado);
        const QScopedValueRollback<bool> volta(m_grid->m_recuando, m_grid->m_recuando || recua);
        // NoHint closes the editor without moving the cursor, so no leave rule runs before the
        // focus leaves the grid.
        QTableView::closeEditor(editor, sai ? QAbstractItemDelegate::NoHint : hint);
        if (sai)
            focusNextPrevChild(false);
    }
    void keyPressEvent(QKeyEvent *k) override
    {
        // Every cursor move made while this handler runs counts as a keyboard move.
        const QScopedValueRollback<bool> guarda(m_teclado, true);
        const QModelIndex atual = currentIndex();
        if (k->key() == Qt::Key_Backtab) {
            // Shift+Tab retraces Tab: back through the cells to the one Tab
            // came in at, and from there out of the grid.
            if (atual == saidaAtras()) {
                // The key is ignored rather than used as a move inside the grid, leaving it to the
                // widgets above.
                k->ignore();
                return;
            }
            // Raised during the backward move so that leaving an empty code by Shift+Tab does not
            // end the items.
            const QScopedValueRollback<bool> volta(m_grid->m_recuando, true);
            QTableView::keyPressEvent(k);
            return;
        }
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Enter without Ctrl or Alt is replayed as a plain Tab, so it follows the view's Tab
            // navigation; Ctrl+Enter and Alt+Enter go on to the base handler.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QTableView::keyPressEvent(&tab);
            return;
        }
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            // On the blank row nothing is removed, because excluiLinha refuses rows past the
            // items; the key is consumed either way.
            if (atual.isValid())
                m_grid->excluiLinha(atual.row());
            return;
        }
        // Outside the complement column only digits, "," and "-" start an edit.
        if (atual.isValid() && atual.column() != ItemGrid::Complemento) {
            // A refused character is dropped before the base handler can open an editor, since any
            // key press starts an edit.
            for (QChar c : k->text())
                if (c.isPrint() && !Numericos.contains(c))
                    return;
        }
        QTableView::keyPressEvent(k);
    }
    void focusInEvent(QFocusEvent *e) override
    {
        // Shift+Tab comes in at the cell Tab leaves from; arriving leaves no
        // cell, so no rule of one runs.
        if (e->reason() == Qt::BacktabFocusReason)
            m_grid->setCurrentCell(saidaAdiante().row(), saidaAdiante().column());
        QTableView::focusInEvent(e);
        // Arrival by Tab records the entry cell for Shift+Tab; arrival by mouse or shortcut
        // forgets it; any other reason keeps it.
        if (e->reason() == Qt::TabFocusReason)
            m_entrada = currentIndex();
        else if (e->reason() == Qt::MouseFocusReason || e->reason() == Qt::ShortcutFocusReason)
            m_entrada = QModelIndex();
    }

public:
    // Writes the text of the cell being edited into the items and closes it.
    void fechaEditor()
    {
        if (state() != EditingState)
            return;
        if (QWidget *editor = indexWidget(currentIndex())) {
            // commitData goes through setModelData and setData, so an edited value moves the
            // total; NoHint then closes the editor without moving the cursor.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }

private:
    // The cell Tab leaves the grid from: the code of the blank row where the
    // items end on an empty code, else the last cell.
    QModelIndex saidaAdiante() const
    {
        const int linhas = m_grid->linhas();
        const ItemGrid::Config &c = m_grid->m_config;
        // Example: with aposItens set and 4 items, Tab leaves from the code of row 4, the blank
        // row; with 10 items, or with neither callback, from the last cell of the last row.
        if ((c.aposItens || c.codigoVazio) && linhas < ItemGrid::MaxItens)
            return model()->index(linhas, ItemGrid::Codigo);
        return model()->index(model()->rowCount() - 1, ItemGrid::Colunas - 1);
    }
    // The cell Shift+Tab leaves the grid from: where Tab last came in (the
    // first cell when it came in otherwise).
    QModelIndex saidaAtras() const
    {
        // Falls back to the first cell whenever the persistent index has been invalidated, for
        // example by a model reset.
        return m_entrada.isValid() ? QModelIndex(m_entrada) : model()->index(0, 0);
    }

    ItemGrid *m_grid;
    bool m_teclado = false; // a move made by a key, not by the mouse
    QPersistentModelIndex m_entrada;
};

// ---- the grid --------------------------------------------------------------------------

ItemGrid::ItemGrid(QWidget *parent) : QWidget(parent)
{
    setProperty(WindowKit::EnterMovesWithin, true);
    m_model = new ItemGridModel(this);
    m_view = new ItemGridView(this);
    m_view->setObjectName(QStringLiteral("tdgItensView"));
    m_view->setModel(m_model);
    m_view->setItemDelegate(new ItemGridDelegate(m_view));
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSelectionBehavior(QAbstractItemView::SelectItems);
    // An edit starts on a key press, a double-click or the edit key; the filters above decide
    // which typed characters get through.
    m_view->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                            | QAbstractItemView::EditKeyPressed);
    // Tab and Shift+Tab move between cells instead of leaving the table.
    m_view->setTabKeyNavigation(true);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    m_view->verticalHeader()->setFixedWidth(22);
    const int larguras[Colunas] = {57, 211, 111, 98, 108};
    for (int c = 0; c < Colunas; ++c)
        m_view->setColumnWidth(c, larguras[c]);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // Focus given to the grid goes to the view, so the view's focusInEvent sees the focus reason.
    setFocusProxy(m_view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Room for the header and ten rows plus 30 pixels: with a font height of 16, rows are 24 high,
    // so the minimum height is 24 × 11 + 30 = 294.
    setMinimumSize(620, m_view->verticalHeader()->defaultSectionSize() * (MaxItens + 1) + 30);
}

ItemGrid::~ItemGrid() = default;

void ItemGrid::configura(Config config)
{
    m_config = std::move(config);
    // Set up only when a widget follows the items; the predicate is true while there is room for
    // another item.
    if (m_config.aposItens)
        retraceTurn(this, m_config.aposItens, [this] { return linhas() < MaxItens; });
}

const QVector<QStringList> &ItemGrid::itens() const
{
    return m_model->itens;
}

int ItemGrid::linhas() const
{
    return int(m_model->itens.size());
}

QString ItemGrid::celula(int linha, int coluna) const
{
    return m_model->texto(linha, coluna);
}

void ItemGrid::defineCelula(int linha, int coluna, const QString &texto)
{
    m_model->escreve(linha, coluna, texto);
}

void ItemGrid::defineItens(QVector<QStringList> itens)
{
    m_model->redefine(std::move(itens));
}

void ItemGrid::adicionaItem(const QStringList &item)
{
    // Goes through redefine, so the new row is padded or cut to five cells, an eleventh item is
    // dropped, and the model is reset.
    QVector<QStringList> todos = m_model->itens;
    todos.append(item);
    m_model->redefine(std::move(todos));
}

void ItemGrid::limpa()
{
    m_model->redefine({});
    // The emptied grid holds no amounts, so the total drops to zero and is signalled.
    defineTotal(Money());
}

void ItemGrid::defineTotal(Money total)
{
    m_total = total;
    emit totalChanged(m_total);
}

void ItemGrid::valorAlterado(const QString &antigo, const QString &novo)
{
    // Text that is not an amount counts as 0: changing "abc" to "12,00" adds 12,00.
    m_total -= valorDe(antigo).value_or(Money());
    m_total += valorDe(novo).value_or(Money());
    emit totalChanged(m_total);
}

QTableView *ItemGrid::view() const
{
    return m_view;
}

void ItemGrid::setCurrentCell(int linha, int coluna)
{
    // m_voltando makes moveu skip the rules for this cursor move; the rollback restores the
    // earlier value, even when calls nest.
    const QScopedValueRollback<bool> guarda(m_voltando, true);
    m_view->setCurrentIndex(m_model->index(linha, coluna));
}

int ItemGrid::currentRow() const
{
    return m_view->currentIndex().row();
}

int ItemGrid::currentColumn() const
{
    return m_view->currentIndex().column();
}

void ItemGrid::confirmaEdicao()
{
    m_view->fechaEditor();
}

qint64 ItemGrid::numeroDe(const QString &texto)
{
    // Reads an optional sign and then leading digits, stopping at the first non-digit: " 12ab"
    // gives 12, "-5" gives -5, and "abc" or "" give 0.
    const QString t = texto.trimmed();
    qint64 n = 0;
    int i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negativo = t[i++] == u'-';
    // Reading stops once the number reaches 10^12, so at most 13 digits are read and the result
    // stays well inside qint64.
    for (; i < t.size() && t[i].isDigit() && n < 1'000'000'000'000LL; ++i)
        n = n * 10 + t[i].digitValue();
    return negativo ? -n : n;
}

std::optional<Money> ItemGrid::valorDe(const QString &texto)
{
    const QString t = texto.trimmed();
    // A lone comma or sign is no amount.
    if (std::none_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    return Money::parse(t);
}

std::optional<double> ItemGrid::quantidadeDe(const QString &texto)
{
    const auto v = valorDe(texto);
    // Parsed as an amount so that "2,5" reads as two and a half, then turned into a double.
    return v ? std::optional<double>(v->toDouble()) : std::nullopt;
}

void ItemGrid::moveu(int linhaAntes, int colunaAntes, bool teclado)
{
    // Moves made by setCurrentCell run no rule.
    if (m_voltando)
        return;
    if (!saiDaCelula(linhaAntes, colunaAntes, teclado)) {
        // The cursor goes back once the move is over.
        QTimer::singleShot(0, this, [this, linhaAntes, colunaAntes] {
            setCurrentCell(linhaAntes, colunaAntes);
            m_view->setFocus();
        });
    }
}

bool ItemGrid::saiDaCelula(int linha, int coluna, bool teclado)
{
    // With ten items the warning appears on every cell left, before any other rule, even when the
    // move is allowed.
    if (m_config.avisoDezItens && linhas() == MaxItens)
        msgBox(msgItens::DezItens);
    const QString codigo = celula(linha, Codigo);
    // Without consultaCodigo, a code cell falls through to the quantity step, which leaves it
    // unchanged.
    if (coluna == Codigo && m_config.consultaCodigo) {
        if (numeroDe(codigo) == 0) {
            // An empty code always lets the cursor go; a non-empty code whose number is 0, such as
            // "0" or "abc", keeps it there.
            if (codigo.isEmpty()) {
                // An empty code left by the keyboard ends the typing of items;
                // a click elsewhere leaves the focus where it was clicked.
                if (teclado && !m_recuando && (m_config.codigoVazio || m_config.aposItens)) {
                    if (m_config.codigoVazio)
                        m_config.codigoVazio();
                    // The QPointer becomes null if aposItens is deleted before the timer fires,
                    // and then no focus is set.
                    QPointer<QWidget> apos = m_config.aposItens;
                    QTimer::singleShot(0, this, [this, apos, linha] {
                        if (apos)
                            apos->setFocus();
                        // The items ended at this code: the cell stays
                        // current, so that Tab comes back in at it (and ends
                        // them again there) as Shift+Tab does.
                        QWidget *f = QApplication::focusWidget();
                        // Putting the cursor back on the empty code only when the focus really
                        // left the grid keeps Tab's re-entry point at this cell.
                        if (f != m_view && !m_view->isAncestorOf(f))
                            setCurrentCell(linha, Codigo);
                    });
                }
                return true;
            }
            return false;
        }
        // Without an evento callback the code counts as unknown, and the cursor stays.
        const auto evento = m_config.evento ? m_config.evento(codigo) : std::nullopt;
        if (!evento)
            return false;
        m_model->escreve(linha, Descricao, evento->nome);
        return true;
    }
    // Only a quantity just typed prices the row: passing through the cell
    // (a blank quantity made 0, then 0 times the price) must change no money.
    const bool digitada = std::exchange(m_model->quantidadeDigitada, -1) == linha;
    // linha < linhas() leaves the blank row out.
    if (coluna == Quantidade && digitada && m_config.precoReferencia && numeroDe(codigo) > 0
        && linha < linhas()) {
        const auto evento = m_config.evento ? m_config.evento(codigo) : std::nullopt;
        const auto quantidade = quantidadeDe(celula(linha, Quantidade));
        if (quantidade && evento && evento->preco > Money() && m_config.preco) {
            // Example: quantity "2,5" and unit price 4,00 with a preco callback that multiplies
            // them give 10,00.
            const Money valor = m_config.preco(*quantidade, evento->preco);
            const auto atual = valorDe(celula(linha, Valor));
            // The value is written when it differs from the priced amount, does not parse or is
            // blank; before writing, valorAlterado moves the total by the difference.
            if (!atual || *atual != valor || celula(linha, Valor).trimmed().isEmpty()) {
                valorAlterado(celula(linha, Valor), valor.toString(2, false));
                m_model->escreve(linha, Valor, valor.toString(2, false));
            }
        } else {
            // An unknown code, an event with no unit price or a missing preco callback sets the
            // quantity to "0" and leaves the value as typed.
            m_model->escreve(linha, Quantidade, QStringLiteral("0"));
        }
    }
    return true;
}

bool ItemGrid::excluiLinha(int linha)
{
    if (linha < 0 || linha >= linhas())
        return false;
    if (m_config.confirmaExclusao
        && msgBox(msgItens::ExcluiItem, Buttons::YesNo, Icon::Question, Answer::No,
                  msgItens::TituloExclusao)
               != Answer::Yes)
        return false;
    // The row's amount comes off the total before the row goes; text that is not an amount counts
    // as 0.
    m_total -= valorDe(celula(linha, Valor)).value_or(Money());
    m_model->remove(linha);
    emit totalChanged(m_total);
    return true;
}

void ItemGrid::Ajusta_Grade()
{
    // The edit in progress is committed first, so text still being typed is counted.
    confirmaEdicao();
    QVector<QStringList> mantidos;
    Money total;
    for (QStringList item : m_model->itens) {
        const auto valor = valorDe(item.value(Valor));
        // Example: three coded rows with values "10,00", "" and "5,00" keep the first and third,
        // for a total of 15,00; a row with code "0" is dropped whatever its value.
        if (numeroDe(item.value(Codigo)) == 0 || !valor || valor->isZero())
            continue;
        if (item.value(Quantidade).trimmed().isEmpty())
            item[Quantidade] = QStringLiteral("0");
        total += *valor;
        mantidos.append(item);
    }
    m_model->redefine(std::move(mantidos));
    defineTotal(total);
    // A disabled grid is left without focus or cursor change.
    if (isEnabled()) {
        m_view->setFocus();
        setCurrentCell(0, Codigo);
    }
}

void ItemGrid::vaiParaNovoItem()
{
    // With ten items there is no blank row, so the cursor goes to the code of the last item
    // instead.
    setCurrentCell(std::min(linhas(), MaxItens - 1), Codigo);
}

bool ItemGrid::insereEvento(const QString &codigo)
{
    if (linhas() >= MaxItens)
        return false;
    confirmaEdicao();
    const int linha = linhas();
    // Row linhas() is the blank row, so this write creates the new item.
    m_model->escreve(linha, Codigo, codigo);
    m_view->setFocus();
    setCurrentCell(linha, Codigo);
    // As a Tab from the code cell: the event is looked up and named.
    if (!saiDaCelula(linha, Codigo))
        return false;
    setCurrentCell(linha, Complemento);
    return true;
}

} // namespace ui
