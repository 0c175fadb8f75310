/*
 * Converts a masked field's text to a date and back in one of three formats, with optional limits
 * compared at the precision the format shows. Typed text becomes the field's date only through
 * commit, on leaving the field, and only when it parses and falls within the limits; otherwise it
 * stays as typed and date() is invalid. setDate truncates an accepted date, writes it back as
 * text, keeps it in m_accepted and emits dateChanged only when that kept value changes. The day
 * format also has a popup calendar, opened by its drop-down action, F4 or Alt+Down.
 */
#include "platform/ui/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QStyle>

namespace ui {

namespace {
QString maskOf(DateEdit::Format f)
{
    switch (f) {
    case DateEdit::Format::DiaMesAno: return QStringLiteral("##/##/####");
    case DateEdit::Format::MesAno: return QStringLiteral("##/####");
    case DateEdit::Format::Ano: return QStringLiteral("####");
    }
    return {};
}

// Where the format has no day (or month), dates are compared by what it shows.
QDate truncated(const QDate &d, DateEdit::Format f)
{
    if (!d.isValid())
        return d;
    switch (f) {
    case DateEdit::Format::DiaMesAno: return d;
    case DateEdit::Format::MesAno: return QDate(d.year(), d.month(), 1);
    case DateEdit::Format::Ano: return QDate(d.year(), 1, 1);
    }
    return d;
}
} // namespace

DateEdit::DateEdit(QWidget *parent) : DateEdit(Format::DiaMesAno, parent) {}

DateEdit::DateEdit(Format format, QWidget *parent)
    : MaskedEdit(maskOf(format), parent), m_format(format)
{
    if (format == Format::DiaMesAno) {
        QAction *drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), TrailingPosition);
        drop->setToolTip(QStringLiteral("Calendário"));
        connect(drop, &QAction::triggered, this, &DateEdit::showCalendar);
    }
}

void DateEdit::setLimits(const QDate &minimum, const QDate &maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // New limits that exclude the date last accepted empty the field, which emits dateChanged with
    // an invalid date.
    if (m_accepted.isValid() && !accepts(m_accepted))
        setDate(QDate());
}

bool DateEdit::accepts(const QDate &date) const
{
    if (!date.isValid())
        return false;
    // Both sides are truncated: in MesAno with a minimum of 20/03/2024, a date of 05/03/2024
    // becomes 01/03/2024 against 01/03/2024, so March itself is accepted.
    const QDate d = truncated(date, m_format);
    if (m_minimum.isValid() && d < truncated(m_minimum, m_format))
        return false;
    if (m_maximum.isValid() && d > truncated(m_maximum, m_format))
        return false;
    return true;
}

QDate DateEdit::parse(const QString &text) const
{
    // A prompt character still in the text means a partial entry, which is never parsed.
    if (text.contains(Prompt))
        return QDate();
    switch (m_format) {
    case Format::DiaMesAno: return QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    case Format::MesAno:
        // The missing day (and month) is filled with 1 so one pattern serves every format:
        // "03/2024" parses as "01/03/2024".
        return QDate::fromString(QStringLiteral("01/") + text, QStringLiteral("dd/MM/yyyy"));
    case Format::Ano:
        return QDate::fromString(QStringLiteral("01/01/") + text, QStringLiteral("dd/MM/yyyy"));
    }
    return QDate();
}

QString DateEdit::formatted(const QDate &date) const
{
    if (!date.isValid())
        return emptyText();
    switch (m_format) {
    case Format::DiaMesAno: return date.toString(QStringLiteral("dd/MM/yyyy"));
    case Format::MesAno: return date.toString(QStringLiteral("MM/yyyy"));
    case Format::Ano: return date.toString(QStringLiteral("yyyy"));
    }
    return emptyText();
}

QDate DateEdit::date() const
{
    const QDate d = parse(maskedText());
    return accepts(d) ? d : QDate();
}

void DateEdit::setDate(const QDate &date)
{
    // Refused dates clear the field; accepted ones are kept truncated, so m_accepted equals what
    // date() later parses from the written text.
    const QDate d = accepts(date) ? truncated(date, m_format) : QDate();
    setMaskedText(formatted(d));
    const bool changed = d != m_accepted;
    m_accepted = d;
    if (changed)
        emit dateChanged(d);
}

bool DateEdit::isAcceptable() const
{
    return isEmpty() || accepts(parse(maskedText()));
}

QString DateEdit::refusal(const QString &caption) const
{
    if (isAcceptable())
        return {};
    return QStringLiteral("O campo \"%1\" não aceita %2: informe %3 !")
        .arg(caption, maskedText(), wanted());
}

QString DateEdit::emptyRefusal(const QString &caption) const
{
    return QStringLiteral("O campo \"%1\" não pode ficar vazio: informe %2 !")
        .arg(caption, wanted());
}

QString DateEdit::wanted() const
{
    QString what, range;
    switch (m_format) {
    case Format::DiaMesAno: what = QStringLiteral("uma data válida"); break;
    case Format::MesAno: what = QStringLiteral("um mês/ano válido"); break;
    case Format::Ano: what = QStringLiteral("um ano válido"); break;
    }
    const QString from =
        m_minimum.isValid() ? formatted(truncated(m_minimum, m_format)) : QString();
    const QString to = m_maximum.isValid() ? formatted(truncated(m_maximum, m_format)) : QString();
    if (!from.isEmpty() && !to.isEmpty())
        range = QStringLiteral(" de %1 a %2").arg(from, to);
    else if (!from.isEmpty())
        range = QStringLiteral(" a partir de %1").arg(from);
    else if (!to.isEmpty())
        range = QStringLiteral(" até %1").arg(to);
    return what + range;
}

void DateEdit::commit()
{
    // Clearing goes through setDate so dateChanged still fires when a date was held.
    if (isEmpty()) {
        setDate(QDate());
        return;
    }
    // A half-typed, impossible or out-of-range date stays as typed, to be
    // refused by name; it never turns into another date.
    const QDate d = parse(maskedText());
    if (accepts(d))
        setDate(d);
}

void DateEdit::focusOutEvent(QFocusEvent *event)
{
    // Told only when the operator leaves the field inside its window (see the
    // window kit): the calendar, a box or another window never commits it.
    commit();
    MaskedEdit::focusOutEvent(event);
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // Only the day format has a calendar; in the others F4 and Alt+Down go on to the mask editing.
    if (m_format == Format::DiaMesAno
        && (event->key() == Qt::Key_F4
            || (event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)))) {
        showCalendar();
        return;
    }
    MaskedEdit::keyPressEvent(event);
}

void DateEdit::showCalendar()
{
    if (m_format != Format::DiaMesAno || !isEnabled() || isReadOnly())
        return;
    if (!m_calendar) {
        m_calendar = new QCalendarWidget(this);
        m_calendar->setWindowFlags(Qt::Popup);
        // A click hides the popup, sets the date through setDate (so the limits and dateChanged
        // apply) and gives the field its focus back.
        connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
            m_calendar->hide();
            setDate(d);
            setFocus(Qt::PopupFocusReason);
        });
    }
    // Missing limits fall back to a fixed widest range.
    m_calendar->setDateRange(m_minimum.isValid() ? m_minimum : QDate(1752, 9, 14),
                             m_maximum.isValid() ? m_maximum : QDate(9999, 12, 31));
    const QDate current = date();
    // An empty or refused field opens the calendar on today.
    m_calendar->setSelectedDate(current.isValid() ? current : QDate::currentDate());
    m_calendar->adjustSize();
    // The popup opens just below the field's bottom-left corner.
    m_calendar->move(mapToGlobal(QPoint(0, height())));
    m_calendar->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

} // namespace ui
