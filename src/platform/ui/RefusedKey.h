#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace ui {

// A keystroke the program refuses is never silent: the machine beeps and,
// when one is given, a short hint shows just under the control for a few
// seconds, or until the control loses the focus. The hint is no box to
// answer (a box would take the typist's next keys): the focus stays where it
// was and the following keys go on into it.
void refuseKey(QWidget *control, const QString &hint = {});

// The hint on screen now, empty when none is.
QString shownRefusalHint();

// For tests: while one is alive the refusals are counted and their hints
// kept, and the machine does not beep.
class RefusalRecorder
{
public:
    RefusalRecorder();
    ~RefusalRecorder();
    RefusalRecorder(const RefusalRecorder &) = delete;
    RefusalRecorder &operator=(const RefusalRecorder &) = delete;

    int count() const { return m_hints.size(); }
    const QStringList &hints() const { return m_hints; }
    void add(const QString &hint) { m_hints << hint; }

private:
    QStringList m_hints;
    RefusalRecorder *m_previous = nullptr;
};

} // namespace ui
