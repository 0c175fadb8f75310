#include "platform/ui/SortableList.h"

#include "platform/db/Collation.h"
#include "platform/ui/CheckedEdits.h"
#include "platform/ui/WindowKit.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace ui {

class ListModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    QStringList captions;
    ListRows rows;
    // The rows are in the list's sort order, unchanged since they were sorted.
    bool sorted = false;
    QHash<int, Qt::Alignment> alignments;
    QSet<int> numeric; // number columns: to the right unless told otherwise
    QSet<int> twoDigitYears;
    SortableList::EditRule editRule;
    SortableList::EditCheck editCheck;
    std::function<void(int, int)> edited;

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        Qt::ItemFlags f = QAbstractTableModel::flags(index);
        if (index.isValid() && editRule && editRule(index.row(), index.column()))
            f |= Qt::ItemIsEditable;
        return f;
    }
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole || !index.isValid() || !(flags(index) & Qt::ItemIsEditable))
            return false;
        QString text = value.toString();
        if (editCheck) {
            const std::optional<QString> accepted = editCheck(index.row(), index.column(), text);
            if (!accepted)
                return false;
            text = *accepted;
        }
        if (rows.cell(index.row(), index.column()) == text)
            return true;
        rows.setCell(index.row(), index.column(), text);
        sorted = false;
        emit dataChanged(index, index);
        if (edited)
            edited(index.row(), index.column());
        return true;
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : rows.rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(captions.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::TextAlignmentRole && index.isValid()) {
            if (alignments.contains(index.column()))
                return QVariant::fromValue(alignments.value(index.column()) | Qt::AlignVCenter);
            if (numeric.contains(index.column()))
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid())
            return {};
        const QStringView cell = rows.cell(index.row(), index.column());
        if (role == Qt::DisplayRole && twoDigitYears.contains(index.column()) && cell.size() == 10
            && cell[2] == u'/' && cell[5] == u'/')
            return cell.first(6).toString() + cell.last(2).toString();
        return cell.toString();
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return captions.value(section);
        return QAbstractTableModel::headerData(section, o, role);
    }

    void reset(ListRows r)
    {
        beginResetModel();
        rows = std::move(r);
        rows.squeeze();
        sorted = false;
        endResetModel();
    }
    void append(const QStringList &row)
    {
        const int at = rows.rowCount();
        beginInsertRows(QModelIndex(), at, at);
        rows.appendRow(row);
        sorted = false;
        endInsertRows();
    }
    void remove(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        rows.removeRow(row);
        endRemoveRows();
    }
    void resetColumns(const QStringList &c)
    {
        beginResetModel();
        captions = c;
        endResetModel();
    }
};

namespace {

// A table view that sizes a column by the rows on its first screen and the
// rows of the column's longest texts, where Qt's own measures the first
// thousand rows: a list of twenty thousand receipts opens at once, and its
// longest name is whole wherever it lies.
class ListView : public QTableView
{
public:
    ListView(const ListModel *model, QWidget *parent) : QTableView(parent), m_model(model)
    {
        showFocus(false);
    }

    int sizeHintForColumn(int column) const override
    {
        if (!model())
            return -1;
        ensurePolished();
        const ListRows &rows = m_model->rows;
        // About a screen's rows from the top shown.
        constexpr int ScreenRows = 64;
        constexpr int Longest = 16;
        const int top = std::max(0, verticalHeader()->visualIndexAt(0));
        std::vector<int> measured = rows.longestRows(column, Longest);
        for (int r = top; r < std::min(rows.rowCount(), top + ScreenRows); ++r)
            measured.push_back(r);
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        int hint = 0;
        for (const int r : measured) {
            const QModelIndex index = model()->index(r, column);
            hint = std::max(hint, itemDelegateForIndex(index)->sizeHint(option, index).width());
        }
        return showGrid() ? hint + 1 : hint;
    }

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        showFocus(true);
        QTableView::focusInEvent(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        showFocus(false);
        QTableView::focusOutEvent(event);
    }

private:
    // The current row is drawn in the highlight colour only while the list
    // has the keyboard focus, in grey otherwise: the focus shows where it is.
    void showFocus(bool focused)
    {
        const QPalette app = QApplication::palette(this);
        QPalette p = palette();
        for (const auto group : {QPalette::Active, QPalette::Inactive}) {
            p.setColor(group, QPalette::Highlight,
                       app.color(group, focused ? QPalette::Highlight : QPalette::Mid));
            p.setColor(group, QPalette::HighlightedText,
                       app.color(group, focused ? QPalette::HighlightedText : QPalette::Text));
        }
        setPalette(p);
    }

    const ListModel *m_model;
};

} // namespace

namespace {

std::optional<double> numberOf(QStringView cell)
{
    QString t = cell.trimmed().toString();
    if (t.isEmpty())
        return std::nullopt;
    t.remove(u'.');
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

QDate dateOf(QStringView cell)
{
    return QDate::fromString(cell.trimmed().toString(), QStringLiteral("dd/MM/yyyy"));
}

// A date as an operator types it into a search: "05/03/2026", "5/3/2026",
// "05/03/26". Two-digit years fall in 1930-2029, as on the office's machines.
QDate typedDate(const QString &key)
{
    const QStringList parts = key.trimmed().split(u'/');
    if (parts.size() != 3)
        return {};
    bool okD = false, okM = false, okY = false;
    const int d = parts[0].toInt(&okD), m = parts[1].toInt(&okM);
    int y = parts[2].toInt(&okY);
    if (!okD || !okM || !okY || parts[0].size() > 2 || parts[1].size() > 2)
        return {};
    if (parts[2].size() == 2)
        y += y < 30 ? 2000 : 1900;
    else if (parts[2].size() != 4)
        return {};
    return QDate(y, m, d);
}

// Three-way comparisons; empty or unreadable cells come first.
int compareNumbers(const std::optional<double> &x, const std::optional<double> &y)
{
    if (!x || !y)
        return int(bool(x)) - int(bool(y));
    return *x < *y ? -1 : (*x > *y ? 1 : 0);
}

int compareDates(const QDate &x, const QDate &y)
{
    if (!x.isValid() || !y.isValid())
        return int(x.isValid()) - int(y.isValid());
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The first row, in the current order, whose text in the column passes the
// test. The test runs once per distinct text of the column, not once per row:
// a long list repeats its names and dates, and folding a name's accents costs
// far more than looking at a row.
int firstRow(const ListRows &rows, int column, const std::function<bool(QStringView)> &passes)
{
    enum : std::uint8_t { Unknown, Yes, No };
    std::vector<std::uint8_t> seen(std::size_t(rows.textCount(column)), Unknown);
    for (int r = 0; r < rows.rowCount(); ++r) {
        const std::uint32_t id = rows.textId(r, column);
        std::uint8_t &s = seen[id];
        if (s == Unknown)
            s = passes(rows.text(column, id)) ? Yes : No;
        if (s == Yes)
            return r;
    }
    return -1;
}

} // namespace

SortableList::SortableList(QWidget *parent) : QWidget(parent)
{
    m_model = new ListModel(this);
    m_view = new ListView(m_model, this);
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Rows are chosen whole: Tab moves on to the next control, where inside
    // the list it would only move an unseen current cell along the row.
    m_view->setTabKeyNavigation(false);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionsClickable(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSortIndicatorShown(true);
    m_view->setSortingEnabled(false);
    // One line per row, its text cut short with "…" rather than wrapped.
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    QHeaderView *rowsHeader = m_view->verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    rowsHeader->setMinimumSectionSize(1);
    rowsHeader->setDefaultSectionSize(m_view->fontMetrics().lineSpacing() + 6);
    // Columns take their content's width (a very long one stops at about 80
    // characters); the last one stretches to the list's edge.
    QHeaderView *columns = m_view->horizontalHeader();
    columns->setStretchLastSection(true);
    columns->setMaximumSectionSize(m_view->fontMetrics().averageCharWidth() * 80);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_footer = new QHeaderView(Qt::Horizontal, this);
    m_footer->setModel(new QStandardItemModel(0, 0, m_footer));
    m_footer->setSectionsClickable(true);
    m_footer->setHighlightSections(false);
    // One header row high, never more: the rows take the rest of the room.
    m_footer->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    auto *footerRow = new QHBoxLayout;
    const int frame = m_view->frameWidth();
    footerRow->setContentsMargins(frame, 0, frame, 0);
    footerRow->addWidget(m_footer);
    layout->addLayout(footerRow);
    setFocusProxy(m_view);

    // The footer follows the columns' widths and the horizontal scrolling.
    // (Bound to the footer, not to this list: the stretched last column is
    // resized again while the list is being destroyed.)
    connect(
        m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer,
        [footer = m_footer](int section, int, int size) { footer->resizeSection(section, size); });
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { m_footer->setOffset(m_view->horizontalHeader()->offset()); });

    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        sortBy(column, Qt::AscendingOrder);
        emit sortedByClick(column, Qt::AscendingOrder);
    });
    connect(m_footer, &QHeaderView::sectionClicked, this, [this](int column) {
        sortBy(column, Qt::DescendingOrder);
        emit sortedByClick(column, Qt::DescendingOrder);
    });
    connect(m_view, &QTableView::clicked, this,
            [this](const QModelIndex &i) { emit rowClicked(i.row()); });
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { emit rowActivated(i.row()); });
}

void SortableList::setAlignment(int column, Qt::Alignment alignment)
{
    m_model->alignments.insert(column, alignment);
}

void SortableList::setEditable(EditRule rule, EditCheck check)
{
    m_model->editRule = std::move(rule);
    m_model->editCheck = std::move(check);
    m_model->edited = [this](int row, int column) { emit cellEdited(row, column); };
    if (!m_edits) {
        // The check runs before the text leaves its editor; a refused text
        // stays there for the operator to mend.
        m_edits =
            new CheckedEdits(m_view, [model = m_model](const QModelIndex &i, const QString &text) {
                return !model->editCheck || model->editCheck(i.row(), i.column(), text).has_value();
            });
    }
    // Enter ends the edit of a cell here: the window's Enter-as-Tab is off
    // while the list has the focus.
    setProperty(WindowKit::EnterMovesWithin, bool(m_model->editRule));
    m_view->setEditTriggers(m_model->editRule ? QAbstractItemView::DoubleClicked
                                                    | QAbstractItemView::EditKeyPressed
                                                    | QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
}

bool SortableList::finishEdit()
{
    return !m_edits || m_edits->finish();
}

void SortableList::setColumns(const QStringList &captions)
{
    m_model->resetColumns(captions);
    m_kinds.resize(captions.size());
    setFooters(QStringList());
    fitColumns();
}

void SortableList::fitColumns()
{
    m_view->resizeColumnsToContents();
    // Sizing the stretched last column to its content takes it off the list's
    // right edge until the list is next resized (a save that reloads the rows
    // resizes nothing): it stretches again at once.
    QHeaderView *columns = m_view->horizontalHeader();
    if (columns->stretchLastSection()) {
        columns->setStretchLastSection(false);
        columns->setStretchLastSection(true);
    }
    m_footer->setFixedHeight(m_view->horizontalHeader()->sizeHint().height());
}

QStringList SortableList::columns() const
{
    return m_model->captions;
}

void SortableList::setFooters(const QStringList &captions)
{
    auto *footerModel = static_cast<QStandardItemModel *>(m_footer->model());
    footerModel->setColumnCount(int(m_model->captions.size()));
    for (int c = 0; c < m_model->captions.size(); ++c) {
        footerModel->setHorizontalHeaderItem(c, new QStandardItem(captions.value(c)));
        m_footer->resizeSection(c, m_view->horizontalHeader()->sectionSize(c));
    }
    m_footer->setFixedHeight(m_view->horizontalHeader()->sizeHint().height());
}

void SortableList::setSortKind(int column, SortKind kind)
{
    if (column >= 0 && column < m_kinds.size())
        m_kinds[column] = kind;
    if (kind == SortKind::Number)
        m_model->numeric.insert(column);
    else
        m_model->numeric.remove(column);
}

void SortableList::setTwoDigitYears(int column)
{
    m_model->twoDigitYears.insert(column);
}

SortableList::SortKind SortableList::sortKind(int column) const
{
    return m_kinds.value(column, SortKind::Text);
}

void SortableList::setRows(QVector<QStringList> rows)
{
    takeRows(ListRows::of(rows));
}

void SortableList::takeRows(ListRows rows)
{
    m_model->reset(std::move(rows));
    fitColumns();
}

QVector<QStringList> SortableList::rows() const
{
    return m_model->rows.toRows();
}

int SortableList::rowCount() const
{
    return m_model->rows.rowCount();
}

QString SortableList::cell(int row, int column) const
{
    return m_model->rows.cell(row, column).toString();
}

void SortableList::appendRow(const QStringList &row)
{
    m_model->append(row);
    fitColumns();
}

void SortableList::setRow(int row, const QStringList &values)
{
    if (row < 0 || row >= rowCount())
        return;
    m_model->sorted = false;
    m_model->rows.setRow(row, values);
    emit m_model->dataChanged(m_model->index(row, 0),
                              m_model->index(row, std::max(0, int(m_model->captions.size()) - 1)));
    fitColumns();
}

void SortableList::removeRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_model->remove(row);
}

// Rows already in the order asked for are left as they are: a search in a
// sorted list does not sort it again.
void SortableList::sortBy(int column, Qt::SortOrder order)
{
    const bool sorted = m_model->sorted && m_sortColumn == column && m_sortOrder == order;
    m_sortColumn = column;
    m_sortOrder = order;
    setCurrentRow(-1);
    m_view->horizontalHeader()->setSortIndicator(column, order);
    // Rows not changed since they were put in this order stay as they are.
    if (sorted)
        return;
    m_model->sorted = true;
    ListRows &rows = m_model->rows;
    const int n = rows.rowCount();
    // Each distinct text's key is made once and ranked once (a column keeps
    // each text it repeats once); the rows are then ordered by their text's
    // rank (lists repeat dates, units, names).
    std::vector<int> rank(n);
    int ranks = 0;
    {
        const int m = rows.textCount(column);
        const auto text = [&rows, column](int t) { return rows.text(column, std::uint32_t(t)); };
        std::function<int(int, int)> compare;
        std::vector<bool> ascii;
        std::vector<std::optional<db::PtBrKey>> keys;
        std::vector<std::optional<double>> numbers;
        std::vector<QDate> dates;
        switch (sortKind(column)) {
        case SortKind::Text:
            // Two plain ASCII texts compare by folding their case as they go;
            // a key is made only for a text compared with one that is not (a
            // column of receipt numbers holds as many texts as rows).
            ascii.resize(m);
            for (int t = 0; t < m; ++t) {
                const QStringView v = text(t);
                ascii[t] =
                    std::all_of(v.begin(), v.end(), [](QChar c) { return c.unicode() < 0x80; });
            }
            keys.resize(m);
            compare = [&](int a, int b) {
                if (ascii[a] && ascii[b])
                    return db::comparePtBr(text(a), text(b));
                for (const int t : {a, b})
                    if (!keys[t])
                        keys[t] = db::keyPtBr(text(t));
                return db::compareKeys(*keys[a], *keys[b]);
            };
            break;
        case SortKind::Number:
            numbers.reserve(m);
            for (int t = 0; t < m; ++t)
                numbers.push_back(numberOf(text(t)));
            compare = [&numbers](int a, int b) { return compareNumbers(numbers[a], numbers[b]); };
            break;
        case SortKind::Date:
            dates.reserve(m);
            for (int t = 0; t < m; ++t)
                dates.push_back(dateOf(text(t)));
            compare = [&dates](int a, int b) { return compareDates(dates[a], dates[b]); };
            break;
        }
        // The texts are numbered as first met: a list read in a column's
        // order has them in order already.
        std::vector<int> byKey(m);
        std::iota(byKey.begin(), byKey.end(), 0);
        const auto less = [&compare](int a, int b) { return compare(a, b) < 0; };
        if (!std::is_sorted(byKey.begin(), byKey.end(), less))
            std::sort(byKey.begin(), byKey.end(), less);
        // Texts the collation holds equal share a rank.
        std::vector<int> rankOf(m);
        for (int i = 0; i < m; ++i) {
            if (i > 0 && compare(byKey[i - 1], byKey[i]) != 0)
                ++ranks;
            rankOf[byKey[i]] = ranks;
        }
        ++ranks;
        // Descending: the last rank first.
        const bool descending = order == Qt::DescendingOrder;
        for (int r = 0; r < n; ++r) {
            const int k = rankOf[rows.textId(r, column)];
            rank[r] = descending ? ranks - 1 - k : k;
        }
    }
    if (std::is_sorted(rank.begin(), rank.end()))
        return;
    // Ranked rows are counted into place in linear time, stably: equal rows
    // keep their order.
    std::vector<int> start(std::size_t(ranks) + 1, 0);
    for (int r = 0; r < n; ++r)
        ++start[std::size_t(rank[r]) + 1];
    std::partial_sum(start.begin(), start.end(), start.begin());
    std::vector<int> at(n);
    for (int r = 0; r < n; ++r)
        at[std::size_t(start[std::size_t(rank[r])]++)] = r;
    emit m_model->layoutAboutToBeChanged();
    rows.reorder(at);
    emit m_model->layoutChanged();
}

void SortableList::sortAgain()
{
    sortBy(m_sortColumn, m_sortOrder);
}

int SortableList::findRow(int column, const QString &key) const
{
    std::function<bool(QStringView)> equals;
    switch (sortKind(column)) {
    case SortKind::Number:
        if (const auto k = numberOf(key))
            equals = [k](QStringView c) { return numberOf(c) == k; };
        else
            equals = [k = key.trimmed()](QStringView c) { return c.trimmed() == k; };
        break;
    case SortKind::Date:
        if (const QDate k = typedDate(key); k.isValid())
            equals = [k](QStringView c) { return dateOf(c) == k; };
        else
            equals = [k = key.trimmed()](QStringView c) { return c.trimmed() == k; };
        break;
    case SortKind::Text:
        equals = [&key](QStringView c) { return db::comparePtBr(c, key) == 0; };
        break;
    }
    return firstRow(m_model->rows, column, equals);
}

int SortableList::findPrefix(int column, const QString &text) const
{
    return firstRow(m_model->rows, column, [&text](QStringView c) {
        return db::comparePtBr(c.left(text.size()), text) == 0;
    });
}

int SortableList::position(int column, const QString &key)
{
    const int r = findRow(column, key);
    if (r >= 0)
        setCurrentRow(r);
    return r;
}

int SortableList::currentRow() const
{
    const QModelIndex i = m_view->selectionModel()->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void SortableList::setCurrentRow(int row)
{
    QItemSelectionModel *s = m_view->selectionModel();
    if (row < 0 || row >= rowCount()) {
        s->clearSelection();
        s->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        return;
    }
    const QModelIndex i = m_model->index(row, 0);
    s->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(i);
}

QHeaderView *SortableList::header() const
{
    return m_view->horizontalHeader();
}

} // namespace ui
