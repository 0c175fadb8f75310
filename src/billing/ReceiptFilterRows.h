#pragma once

// The three condition rows every receipt-selecting window shows (the filter
// dialog, the financial search, the bank window's selection): per row a field
// chooser and a From/To pair of the chosen field's type, text, number or date.
// The rows read back as ranges of the one receipt filter (ReceiptFilter.h).

#include "billing/ReceiptFilter.h"

#include <QDate>
#include <QGroupBox>
#include <array>

class QLabel;
class QLineEdit;
namespace ui {
class DateEdit;
class NumberEdit;
class PickCombo;
} // namespace ui

namespace billing {

class ReceiptFilterRows : public QGroupBox
{
    Q_OBJECT
public:
    static constexpr int Rows = 3;

    // The choosers offer the empty item and then these fields, in this order.
    explicit ReceiptFilterRows(const QVector<FilterField> &fields, QWidget *parent = nullptr);
    // The seven receipt fields of the filter dialog and the financial search.
    static QVector<FilterField> standardFields();

    // The date editors accept dates within these limits (either may be invalid:
    // no limit on that side).
    void setDateLimits(const QDate &earliest, const QDate &latest);

    std::array<ui::PickCombo *, Rows> cmbCampo{};
    std::array<QLineEdit *, Rows> txtDe{}, txtAt{};
    std::array<ui::NumberEdit *, Rows> tdnDe{}, tdnAt{};
    std::array<ui::DateEdit *, Rows> tdbDe{}, tdbAt{};
    std::array<QLabel *, Rows> lblDe{}, lblAt{};

    // The column of the field with that caption (an empty text for any other
    // caption); sets the type, length and number format the next chosen row
    // takes, as the chooser handling does.
    QString Atribui(const QString &caption);

    // The row's column and type ("S", "N", "D"; empty while the row is empty).
    QString coluna(int row) const { return m_coluna[row]; }
    QString tipo(int row) const { return m_tipo[row]; }

    // Chooses the field with that caption in the row (the empty text empties
    // the row), exactly as the operator's choice does.
    void escolhe(int row, const QString &caption);
    // Sets the row's chooser back to the empty item: editors emptied and hidden.
    void limpa(int row);

    // The rows as ranges, read from the editors of each row's type. A text
    // bound left empty reads as the empty text, a number bound as no value,
    // a date bound as an invalid date.
    std::array<FilterRange, Rows> ranges() const;
    // Shows a range in a row: chooses its field and fills the bounds of its
    // type (a date row only when both of its dates are valid).
    void mostra(int row, const FilterRange &r);
    // Applies the row check (checkRows) to what the rows show: the rows it
    // empties are emptied on screen too.
    std::array<FilterRange, Rows> confereLinhas();

private:
    void aplicaCampo(int row);
    void mostraPar(int row, const QString &tipo, bool visivel);

    QVector<FilterField> m_fields;
    std::array<QString, Rows> m_coluna, m_tipo;
    // What Atribui last set: the field type, length and number format.
    QString m_tipoCampo;
    int m_tamanho = 0;
    QString m_formato;
};

} // namespace billing
