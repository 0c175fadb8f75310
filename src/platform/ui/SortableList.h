#pragma once

#include "platform/ui/ListRows.h"

#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>
#include <optional>

class QHeaderView;
class QTableView;

namespace ui {

class ListModel;
class CheckedEdits;

// A list over rows held in memory (every cell a text, kept compactly: see
// ListRows), with column headers and
// column footers: a click on a header sorts the rows by that column in
// ascending order, a click on a footer in descending order. Each column sorts
// as text (the Portuguese collation: case and accents as the database orders
// names), as numbers (2 before 10) or as dd/mm/yyyy dates; empty cells first.
// Sorting is stable and clears the current row. Rows are one line high,
// columns as wide as their content, and the list fills the room it is given.
class SortableList : public QWidget
{
    Q_OBJECT
public:
    enum class SortKind { Text, Number, Date };

    explicit SortableList(QWidget *parent = nullptr);

    void setColumns(const QStringList &captions);
    QStringList columns() const;
    // Footer captions (empty by default).
    void setFooters(const QStringList &captions);
    void setSortKind(int column, SortKind kind);
    // A date column that shows its "dd/mm/yyyy" cells as "dd/mm/yy"; it still
    // sorts and searches by the whole date.
    void setTwoDigitYears(int column);
    // How a column's cells are aligned: left by default, number columns
    // (SortKind::Number) to the right.
    void setAlignment(int column, Qt::Alignment alignment);

    // Cells the operator may edit (the list is read-only without a rule): the
    // rule answers for a cell whether it can be edited now; the check takes
    // the typed text and returns the text the cell keeps (normalised), or
    // nothing to refuse it (the cell keeps its value). An accepted change
    // emits cellEdited. Editing starts with a double click, F2 or typing.
    using EditRule = std::function<bool(int row, int column)>;
    using EditCheck = std::function<std::optional<QString>(int row, int column, const QString &)>;
    // A refused text stays in its open editor with the focus (Enter, Tab or a
    // click elsewhere in the window do not end the edit); Esc drops the edit.
    void setEditable(EditRule rule, EditCheck check = {});
    // Ends an edit in progress as leaving the cell does; false when its text
    // is refused (the editor keeps it and the focus). A save calls it first.
    bool finishEdit();
    SortKind sortKind(int column) const;

    // Rows in the order given; the sort state is left as it is.
    void setRows(QVector<QStringList> rows);
    // The same, for rows built straight into the compact form (long lists).
    void takeRows(ListRows rows);
    void clearRows() { takeRows({}); }
    QVector<QStringList> rows() const;
    int rowCount() const;
    QString cell(int row, int column) const;
    void appendRow(const QStringList &row);
    void setRow(int row, const QStringList &values);
    void removeRow(int row);

    void sortBy(int column, Qt::SortOrder order);
    // Sorts again by the last column and order (after rows were added or changed).
    void sortAgain();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The first row whose cell in the column equals the key (numbers by value,
    // dates by the day, typed "dd/mm/yyyy", "d/m/yyyy" or "dd/mm/yy"; texts by
    // the collation), or -1.
    int findRow(int column, const QString &key) const;
    // The first row, in the current order, whose text in the column begins
    // with the given text (by the collation), or -1.
    int findPrefix(int column, const QString &text) const;
    // findRow, then makes the row found current; returns it or -1.
    int position(int column, const QString &key);

    int currentRow() const;
    // -1 leaves no row current.
    void setCurrentRow(int row);

    QTableView *view() const { return m_view; }
    QHeaderView *header() const;
    QHeaderView *footer() const { return m_footer; }

signals:
    // The operator sorted by a header (ascending) or footer (descending) click.
    void sortedByClick(int column, Qt::SortOrder order);
    void rowClicked(int row);
    void rowActivated(int row); // double click
    void cellEdited(int row, int column);

private:
    // Columns to their content's width, the footer to the header's height.
    void fitColumns();

    ListModel *m_model;
    CheckedEdits *m_edits = nullptr;
    QTableView *m_view;
    QHeaderView *m_footer;
    QVector<SortKind> m_kinds;
    int m_sortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace ui
