#pragma once

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

// The keyboard and focus conventions every window of the program follows,
// installed once per window:
// - Enter moves to the next field in tab order, as Tab does (on a focused
//   push button it presses the button instead);
// - the double quote is discarded before it reaches any field (on by default);
// - fields may accept only some characters (digit-only key fields);
// - the caption of the focused field turns blue, the previous one black again;
//   a caption is enabled or disabled with its field;
// - optionally, a field's whole text is selected when it is entered (by Tab,
//   a click, an Alt key, the window's own move, or coming back after a box);
//   the keyboard merely given back to the field it left (the main window
//   brought back, its child window reached again or resized) selects nothing;
// - "leaving a field" hooks, which run only when the focus moves to another
//   control of the same window: a message box or another window taking the
//   focus is not leaving the field, nor is a click on a control that leaves
//   fields unchecked (cancel, exit).
// The kit is a child of the window and goes away with it.
class WindowKit : public QObject
{
    Q_OBJECT
public:
    // A hook answers whether the field may be left; on false the field gets
    // the focus back (through a queued call, after the focus change is over).
    using LeaveHook = std::function<bool()>;

    // A control with this property set (the item grid) moves from cell to
    // cell on Enter by itself: the kit leaves Enter to it and its children.
    static constexpr const char *EnterMovesWithin = "qvEnterMovesWithin";
    static bool movesWithinItself(const QWidget *w);
    // The editor of a grid's cell with this property set is checked by its
    // grid (CheckedEdits), which keeps it open when refused: the kit leaves it
    // alone.
    static constexpr const char *CheckedByItsGrid = "qvCheckedByItsGrid";

    static QColor captionColor() { return QColor(0, 0, 255); }
    static QColor plainCaptionColor() { return QColor(0, 0, 0); }

    explicit WindowKit(QWidget *window);
    ~WindowKit() override;

    QWidget *window() const { return m_window; }

    void setEnterMovesOn(bool on) { m_enterMovesOn = on; }
    bool enterMovesOn() const { return m_enterMovesOn; }
    void setSwallowQuote(bool on) { m_swallowQuote = on; }
    bool swallowsQuote() const { return m_swallowQuote; }

    // Only these characters may be typed into the field (control keys such as
    // Backspace, Delete, arrows and Tab always pass).
    void setAllowedCharacters(QWidget *field, const QString &characters);
    void setDigitsOnly(QWidget *field)
    {
        setAllowedCharacters(field, QStringLiteral("0123456789"));
    }

    // The caption label of a field, highlighted while the field has the focus.
    // A field without a registered caption uses the label whose buddy it is.
    void setCaption(QWidget *field, QLabel *caption);
    QLabel *highlightedCaption() const { return m_highlighted; }
    // The name a refusal gives a field whose caption is no label of its own
    // (the title of the frame around a month field).
    void setFieldName(QWidget *field, const QString &name);
    // The name refusals give the field: its caption (registered, or the label
    // whose buddy it is), the name set for it, its accessible name, the label
    // beside it in its layout, or the title of the frame it is the only field
    // of; only a field with none of these is "Data" (a date) or "Valor".
    QString fieldName(QWidget *field) const;

    // Selects the whole text of a field when it receives the focus; without a
    // field, every field of the window.
    void setSelectOnEntry(QWidget *field, bool on = true);
    void setSelectOnEntryEverywhere(bool on) { m_selectEverywhere = on; }

    // A hook that checks the field's value (checkOnSave) runs again in
    // checkFields; one that only moves on (a page turn, a lookup) does not.
    void onLeave(QWidget *field, LeaveHook hook, bool checkOnSave = true);
    // A check that runs before the field's own date or amount check, on
    // leaving it and again in checkFields: the window's own message for what
    // it refuses first (an empty or zero month) comes before the range message.
    void onLeaveFirst(QWidget *field, LeaveHook check);

    // Runs the checking leave hooks of the enabled fields again, in tab order,
    // with the date and number fields' own checks (a date that is not whole
    // or lies outside the field's limits, an amount outside the range),
    // as if each field were left now: a save must never take a value that
    // leaving its field would refuse (a click or a shortcut on the save button
    // leaves no field, or leaves it only for the button). A field refused on
    // leaving and still waiting for its focus back counts as refused without
    // asking again. The first refused field gets the focus (its tab page
    // brought forward) and is returned; null when every check accepts.
    QWidget *checkFields();
    // True while checkFields runs the hooks (a hook that corrects a value on
    // leaving may refuse instead at save time, so the operator sees the change).
    bool checkingFields() const { return m_checking; }
    // A click or an Alt shortcut that moves the focus to this control (a
    // window's cancel or exit button) runs no leave-field hook: the operator
    // is abandoning what the field holds, and a save runs its checks anyway.
    // Tabbing onto it leaves the field as usual.
    void setLeavesUnchecked(QWidget *target, bool on = true);
    bool leavesUnchecked(QWidget *target) const { return m_unchecked.contains(target); }

    // True while the kit of the control's window waits to give a field that
    // refused to be left its focus back: an action that moved the focus off
    // that field (an Alt shortcut on a button) does not run.
    static bool leaveRefused(const QWidget *control);
    // The kit of the window that holds the control, if it has one.
    static WindowKit *of(const QWidget *control);

    // Moves the focus to the next control in tab order, as a Tab keystroke.
    void focusNext();
    // The Alt key of the caption of the field that already holds the
    // keyboard enters it again, as it enters any other field: its text is
    // selected where the field selects on entry.
    void enterAgain(QWidget *field);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool inWindow(const QWidget *w) const;
    // The registered widget (in the map) that is w or holds w, if any.
    template <typename Map> QWidget *registeredOwner(const Map &map, QWidget *w) const;
    QLabel *captionOf(QWidget *focused) const;
    // Date and number fields check what they hold themselves (a date that is
    // not whole or lies outside the limits, an amount outside the range).
    static bool checksItself(const QWidget *field);
    // Such a field holding a text it cannot take is refused with a message
    // naming it by its caption; any other field passes.
    bool typedValueAccepted(QWidget *field);
    // The field's first check, its own check and the window's hook, in order.
    bool leaveAccepted(QWidget *field, bool runHook);
    // The field that was left, when anything checks it.
    QWidget *checkedField(QWidget *w) const;
    void focusChanged(QWidget *old, QWidget *now);
    void highlight(QWidget *now);
    // Selects the field's whole text if it selects on entry.
    void selectOnEntry(QWidget *now);
    // Selects the field's whole text once the focus change is over.
    void selectQueued(QWidget *now);
    void followField(QWidget *field);
    bool handleKey(QWidget *receiver, QEvent *event);

    QWidget *m_window;
    bool m_enterMovesOn = true;
    bool m_swallowQuote = true;
    bool m_selectEverywhere = false;
    QHash<QWidget *, QString> m_allowed;
    QHash<QWidget *, QPointer<QLabel>> m_captions;
    QHash<QWidget *, QString> m_names;
    QHash<QWidget *, bool> m_selectOnEntry;
    QHash<QWidget *, LeaveHook> m_leaveHooks;
    QHash<QWidget *, LeaveHook> m_firstChecks;
    QSet<QWidget *> m_moveOnlyHooks; // not run again by checkFields
    QSet<QWidget *> m_unchecked;
    QPointer<QLabel> m_highlighted;
    QPointer<QWidget> m_last;       // last control of this window that had the focus
    QPointer<QWidget> m_refocusing; // a refused field waiting for its focus back
    bool m_boxTookKeyboard = false; // a box took it out since it was last here
    bool m_inHook = false;
    bool m_checking = false;
    Qt::FocusReason m_focusReason = Qt::OtherFocusReason; // of the last focus-in here
};

// Paints a caption (or a check box's own text) in a colour while it is
// enabled; disabled, it keeps the style's disabled look.
void paintCaption(QWidget *w, const QColor &color);

// Selects the whole text of a field: a masked field its whole mask, literals
// included; other text fields their text. Anything else is left alone.
void selectWholeText(QWidget *field);

} // namespace ui
