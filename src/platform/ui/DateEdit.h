#pragma once

#include "platform/ui/MaskedEdit.h"

#include <QDate>

class QCalendarWidget;

namespace ui {

// A date field that may be empty. Empty it shows its prompts ("__/__/____",
// "__/____" or "____"); otherwise a whole date within its limits. A text left
// incomplete, impossible or outside the limits stays as the operator typed it
// and date() is invalid: the window's kit refuses to leave the field with a
// message that names it and the allowed range (isAcceptable, refusal), and a
// save checks it again. The limits are the installation's earliest and latest
// dates, handed in by the window.
class DateEdit : public MaskedEdit
{
    Q_OBJECT
public:
    enum class Format { DiaMesAno, MesAno, Ano };

    explicit DateEdit(QWidget *parent = nullptr);
    explicit DateEdit(Format format, QWidget *parent = nullptr);

    Format format() const { return m_format; }

    void setLimits(const QDate &minimum, const QDate &maximum);
    QDate minimum() const { return m_minimum; }
    QDate maximum() const { return m_maximum; }

    // The date shown (the 1st of the month or of January where the format has
    // no day or month); invalid while the field is empty or not a whole date.
    QDate date() const;
    // An invalid date empties the field.
    void setDate(const QDate &date);
    bool accepts(const QDate &date) const;
    // Empty, or a whole date within the limits.
    bool isAcceptable() const;
    // What refuses the field's text, naming the field by its caption and
    // giving the allowed range; empty when the text is acceptable.
    QString refusal(const QString &caption) const;
    // The refusal of a field that may not be left empty, in the same words.
    QString emptyRefusal(const QString &caption) const;

    // Opens the calendar (the drop-down button; F4 or Alt+Down).
    void showCalendar();

signals:
    void dateChanged(const QDate &date);

protected:
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QDate parse(const QString &text) const;
    QString formatted(const QDate &date) const;
    // "uma data válida de 01/01/1990 a 31/12/2099", as refusals ask for it.
    QString wanted() const;
    void commit();

    Format m_format;
    QDate m_minimum;
    QDate m_maximum;
    QDate m_accepted;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace ui
