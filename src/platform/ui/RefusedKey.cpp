#include "platform/ui/RefusedKey.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace ui {

namespace {
RefusalRecorder *g_recorder = nullptr;
QPointer<QLabel> g_hint;
QPointer<QTimer> g_hide;
QPointer<QWidget> g_owner; // the control the hint is about

// The hint is a window of its own just under its control, over what lies
// there (the next cell of a grid): it never keeps a click. It asks the window
// system to let the pointer through; where a press reaches it all the same,
// it hides and the press goes on to the widget it covered.
class HintLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void mousePressEvent(QMouseEvent *event) override { passOn(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { passOn(event); }

private:
    void passOn(QMouseEvent *event)
    {
        hide();
        const QPointF global = event->globalPosition();
        QWidget *below = QApplication::widgetAt(global.toPoint());
        if (!below || below == this)
            return;
        QMouseEvent press(QEvent::MouseButtonPress, below->mapFromGlobal(global), global,
                          event->button(), event->buttons(), event->modifiers());
        QApplication::sendEvent(below, &press);
    }
};

// One hint for the whole program, drawn as a tool tip is. A tool tip of the
// toolkit would not do: it hides at the very next key, the release of the
// refused one included.
QLabel *hintLabel()
{
    if (!g_hint) {
        g_hint = new HintLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint
                                            | Qt::WindowTransparentForInput);
        g_hint->setObjectName(QStringLiteral("refusalHint"));
        g_hint->setAttribute(Qt::WA_ShowWithoutActivating);
        g_hint->setForegroundRole(QPalette::ToolTipText);
        g_hint->setBackgroundRole(QPalette::ToolTipBase);
        g_hint->setAutoFillBackground(true);
        g_hint->setFrameShape(QFrame::Box);
        g_hint->setMargin(3);
        g_hide = new QTimer(g_hint);
        g_hide->setSingleShot(true);
        g_hide->setInterval(4000);
        QObject::connect(g_hide, &QTimer::timeout, g_hint, &QWidget::hide);
        // The hint goes with the focus of its control.
        QObject::connect(qApp, &QApplication::focusChanged, g_hint, [](QWidget *old, QWidget *) {
            if (old && old == g_owner)
                g_hint->hide();
        });
    }
    return g_hint;
}

// Just under the control, but whole on its screen: a control near the
// screen's right edge (or a hint wider than the screen, wrapped) must not
// leave the operator half a sentence. Above the control when there is no
// room below.
void placeHint(QLabel *label, QWidget *control)
{
    label->setWordWrap(false);
    label->setMinimumSize(0, 0);
    label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    label->adjustSize();
    const QScreen *screen = control->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    if (room.isValid() && label->width() > room.width()) {
        label->setWordWrap(true);
        label->setFixedWidth(room.width());
        label->setFixedHeight(label->heightForWidth(room.width()));
    }
    QPoint at = control->mapToGlobal(QPoint(0, control->height() + 2));
    if (room.isValid()) {
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - label->width())));
        if (at.y() + label->height() > room.bottom() + 1)
            at.setY(control->mapToGlobal(QPoint(0, 0)).y() - label->height() - 2);
        at.setY(std::max(room.top(), at.y()));
    }
    label->move(at);
}
} // namespace

void refuseKey(QWidget *control, const QString &hint)
{
    if (g_recorder)
        g_recorder->add(hint);
    else
        QApplication::beep();
    if (hint.isEmpty() || !control || !control->isVisible())
        return;
    QLabel *label = hintLabel();
    g_owner = control;
    label->setText(hint);
    placeHint(label, control);
    label->show();
    label->raise();
    g_hide->start();
}

QString shownRefusalHint()
{
    return g_hint && g_hint->isVisible() ? g_hint->text() : QString();
}

RefusalRecorder::RefusalRecorder() : m_previous(g_recorder)
{
    g_recorder = this;
}

RefusalRecorder::~RefusalRecorder()
{
    g_recorder = m_previous;
}

} // namespace ui
