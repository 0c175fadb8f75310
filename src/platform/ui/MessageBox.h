#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Icon { None, Critical, Question, Exclamation, Information };
enum class Answer { Ok, Cancel, Yes, No, Retry };

// Every message box of the program goes through here. No title → "Quintavela".
// The default button is the first of the set unless given.
Answer msgBox(const QString &text, Buttons buttons = Buttons::Ok, Icon icon = Icon::None,
              std::optional<Answer> defaultButton = std::nullopt, const QString &title = {});

// Shorthands for the common forms.
inline void msgInfo(const QString &text, const QString &title = {}, Icon icon = Icon::Information)
{
    msgBox(text, Buttons::Ok, icon, std::nullopt, title);
}
inline void msgCritical(const QString &text, const QString &title = {})
{
    msgBox(text, Buttons::Ok, Icon::Critical, std::nullopt, title);
}
inline bool msgYesNo(const QString &text, const QString &title = {}, Icon icon = Icon::Question,
                     Answer defaultButton = Answer::Yes)
{
    return msgBox(text, Buttons::YesNo, icon, defaultButton, title) == Answer::Yes;
}

// What a box showed, as recorded by the scripted responder.
struct ShownBox
{
    QString text;
    QString title;
    Buttons buttons;
    Icon icon;
    Answer defaultButton;
};

// For tests: while one is alive, message boxes are not shown; each is recorded
// and answered with the next scripted answer (or its default button when the
// script has run out, which is also counted as unexpected). A box with only an
// OK button is answered OK without taking a scripted answer.
class ScriptedResponder
{
public:
    explicit ScriptedResponder(QList<Answer> answers = {});
    ~ScriptedResponder();
    ScriptedResponder(const ScriptedResponder &) = delete;
    ScriptedResponder &operator=(const ScriptedResponder &) = delete;

    void push(Answer a) { m_answers << a; }
    // Runs while each box is up, before it is answered: what the rest of the
    // world (another station) does while the operator reads it.
    void whileShown(std::function<void(const ShownBox &)> f) { m_whileShown = std::move(f); }
    const QList<ShownBox> &shown() const { return m_shown; }
    QStringList texts() const;
    int unexpected() const { return m_unexpected; }
    void clear() { m_shown.clear(); }

    // Called by msgBox.
    Answer answer(const ShownBox &box);

private:
    QList<Answer> m_answers;
    QList<ShownBox> m_shown;
    std::function<void(const ShownBox &)> m_whileShown;
    int m_unexpected = 0;
    ScriptedResponder *m_previous = nullptr;
};

// A window the program has just brought to the front on its own (a document
// offered on the screen): the boxes and modal dialogs shown after it go over
// it, not over the window that asked for them, so that it stays in front of
// that window while they are up. That lasts while it is shown and not
// minimised, until the desktop has made it or another window of the program
// (not a box) the active one; while it is the active window it holds anyway.
void broughtToFront(QWidget *window);
// That window, while the boxes go over it; else null.
QWidget *windowInFront();

// Modal windows run through here, so tests can drive them: with a script
// installed, the dialog is shown modelessly, the next scripted step acts on it
// (fills fields, clicks, accepts or rejects) and its result is returned.
// Every modal dialog opens centred on its window (else on the main window),
// wide enough for its whole title, over the window in front (windowInFront).
int execModal(QDialog *dialog);
void placeDialog(QDialog *dialog);

class ModalScript
{
public:
    using Step = std::function<void(QDialog *)>;
    explicit ModalScript(QList<Step> steps = {});
    ~ModalScript();
    ModalScript(const ModalScript &) = delete;
    ModalScript &operator=(const ModalScript &) = delete;

    void push(Step s) { m_steps << std::move(s); }
    int run(QDialog *dialog);
    int shownCount() const { return m_count; }
    QStringList titles() const { return m_titles; }

private:
    QList<Step> m_steps;
    QStringList m_titles;
    int m_count = 0;
    ModalScript *m_previous = nullptr;
};

// Under test, a box or modal dialog that nothing scripted would wait for a
// person forever: with this set, it aborts the run instead.
void setUnattended(bool on);

// The hourglass: one busy setting, not a stack.
void setBusy(bool busy);
bool isBusy();

} // namespace ui
