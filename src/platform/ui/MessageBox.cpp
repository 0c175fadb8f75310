#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <memory>

namespace ui {

namespace {
ScriptedResponder *g_responder = nullptr;
ModalScript *g_modal = nullptr;
bool g_busy = false;
bool g_unattended = false;

QList<Answer> answersOf(Buttons b)
{
    switch (b) {
    case Buttons::Ok: return {Answer::Ok};
    case Buttons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case Buttons::YesNo: return {Answer::Yes, Answer::No};
    case Buttons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case Buttons::RetryCancel: return {Answer::Retry, Answer::Cancel};
    }
    return {Answer::Ok};
}

QMessageBox::StandardButton standardOf(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    }
    return QMessageBox::Ok;
}

QString captionOf(Answer a)
{
    switch (a) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Cancelar");
    case Answer::Yes: return QStringLiteral("&Sim");
    case Answer::No: return QStringLiteral("&Não");
    case Answer::Retry: return QStringLiteral("&Repetir");
    }
    return {};
}

QMessageBox::Icon iconOf(Icon i)
{
    switch (i) {
    case Icon::None: return QMessageBox::NoIcon;
    case Icon::Critical: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// A text longer than a screen can show (a list of every row a run refused)
// keeps its first paragraph in the box and the rest in the box's scrolled
// detail area, shown open: the buttons stay on the screen.
constexpr int LinhasNaCaixa = 16;

std::pair<QString, QString> splitLongText(const QString &text)
{
    if (text.count(u'\n') < LinhasNaCaixa)
        return {text, {}};
    qsizetype cut = text.indexOf(QLatin1String("\n\n"));
    if (cut < 0 || text.left(cut).count(u'\n') >= LinhasNaCaixa) {
        cut = 0;
        for (int i = 0; i < LinhasNaCaixa / 2; ++i)
            cut = text.indexOf(u'\n', cut) + 1;
        --cut;
    }
    QString rest = text.mid(cut);
    while (rest.startsWith(u'\n'))
        rest.remove(0, 1);
    return {text.left(cut), rest};
}
// The box's text where its own label would not show it as it is: a word
// wider than the box can be (a folder's long path), which the label would cut
// at the box's edge, or a no-break space, which the label's copy turns into a
// plain one. It wraps where words end and, only inside a word longer than a
// line, between two whole characters; selected and copied, it gives the text
// itself, with nothing added for the breaks.
class BoxText : public QTextEdit
{
public:
    BoxText(const QString &text, const QLabel *label, int room, QWidget *parent)
        : QTextEdit(parent), m_room(room)
    {
        setObjectName(QStringLiteral("msgBoxText"));
        setFont(label->font());
        QPalette colours = palette();
        colours.setBrush(QPalette::Text, colours.windowText());
        setPalette(colours);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
        setReadOnly(true);
        setTextInteractionFlags(label->textInteractionFlags());
        setFocusPolicy(label->focusPolicy());
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document()->setDocumentMargin(0);
        setPlainText(text);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        const std::unique_ptr<QTextDocument> laid(document()->clone());
        laid->setDefaultTextOption(document()->defaultTextOption());
        laid->setTextWidth(width);
        return int(std::ceil(laid->size().height()));
    }
    // As wide as the text on one line, up to the room the box has.
    QSize minimumSizeHint() const override
    {
        const std::unique_ptr<QTextDocument> unwrapped(document()->clone());
        QTextOption option = document()->defaultTextOption();
        option.setWrapMode(QTextOption::NoWrap);
        unwrapped->setDefaultTextOption(option);
        const int width = std::min(m_room, int(std::ceil(unwrapped->idealWidth())));
        return {width, fontMetrics().height()};
    }
    QSize sizeHint() const override
    {
        const int width = minimumSizeHint().width();
        return {width, heightForWidth(width)};
    }

protected:
    QMimeData *createMimeDataFromSelection() const override
    {
        QString selected = textCursor().selectedText();
        selected.replace(QChar::ParagraphSeparator, u'\n');
        auto *data = new QMimeData;
        data->setText(selected);
        return data;
    }

private:
    int m_room;
};

// Whether the label would show or copy the text otherwise than it is.
bool labelWouldChange(const QString &text, const QFontMetrics &font, int room)
{
    if (text.contains(QChar::Nbsp))
        return true;
    const QStringList words =
        text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return std::any_of(words.cbegin(), words.cend(),
                       [&](const QString &word) { return font.horizontalAdvance(word) > room; });
}

// The window brought to the front, and whether the desktop has yet to make
// it (or another window of the program) the active one: watched, only
// meanwhile, from every window's activation.
class FrontWindow : public QObject
{
public:
    static FrontWindow *instance()
    {
        static QPointer<FrontWindow> front;
        if (!front && qApp)
            front = new FrontWindow(qApp);
        return front;
    }

    void broughtToFront(QWidget *w)
    {
        window = w;
        if (!pending)
            qApp->installEventFilter(this);
        pending = true;
    }

    QPointer<QWidget> window;
    bool pending = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowActivate || !watched->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // A box or dialog shown meanwhile is what goes over it.
        if (w->isWindow() && (w == window || !qobject_cast<QDialog *>(w))) {
            pending = false;
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    using QObject::QObject;
};
} // namespace

void broughtToFront(QWidget *window)
{
    if (FrontWindow *front = FrontWindow::instance())
        front->broughtToFront(window);
}

QWidget *windowInFront()
{
    const FrontWindow *front = FrontWindow::instance();
    QWidget *w = front ? front->window.data() : nullptr;
    if (!w || !w->isVisible() || w->isMinimized())
        return nullptr;
    return front->pending || QApplication::activeWindow() == w ? w : nullptr;
}

Answer msgBox(const QString &text, Buttons buttons, Icon icon, std::optional<Answer> defaultButton,
              const QString &title)
{
    const QList<Answer> set = answersOf(buttons);
    const Answer def = defaultButton && set.contains(*defaultButton) ? *defaultButton : set.first();
    const ShownBox box{text, title.isEmpty() ? QStringLiteral("Quintavela") : title, buttons, icon,
                       def};
    if (g_responder)
        return g_responder->answer(box);
    if (g_unattended)
        qFatal("message box with no scripted responder: %s", qPrintable(text));

    // A message box never runs under the hourglass.
    const bool wasBusy = g_busy;
    setBusy(false);
    const auto [head, details] = splitLongText(text);
    QWidget *over = windowInFront();
    QMessageBox mb(iconOf(icon), box.title, head, QMessageBox::NoButton,
                   over ? over : QApplication::activeWindow());
    // Names, paths and what the operator typed are shown as they are: no
    // text of a box is read as markup.
    mb.setTextFormat(Qt::PlainText);
    mb.setObjectName(QStringLiteral("msgBox"));
    for (Answer a : set) {
        QPushButton *b = mb.addButton(standardOf(a));
        b->setText(captionOf(a));
        if (a == def)
            mb.setDefaultButton(b);
    }
    if (!details.isEmpty()) {
        mb.setDetailedText(details);
        for (QAbstractButton *b : mb.buttons())
            if (mb.buttonRole(b) == QMessageBox::ActionRole)
                b->click();
    }
    if (set.contains(Answer::Cancel))
        mb.setEscapeButton(mb.button(QMessageBox::Cancel));
    else if (set.contains(Answer::No))
        mb.setEscapeButton(mb.button(QMessageBox::No));
    // Where the label would not show the text as it is, the text takes its
    // place. The box grows no wider than its screen (up to 1000 pixels on a
    // large one); its icon and margins take some of that. Done last: the box
    // puts its own label back when an icon or a detail area is added.
    auto *label = mb.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(mb.layout());
    const QScreen *screen = mb.screen();
    if (label && grid && screen) {
        const int width = screen->availableGeometry().width();
        const int room = (width <= 1024 ? width : std::min(width - 480, 1000)) - 200;
        if (labelWouldChange(head, label->fontMetrics(), room)) {
            auto *shown = new BoxText(head, label, room, &mb);
            delete grid->replaceWidget(label, shown);
            label->hide();
        }
    }
    mb.exec();
    setBusy(wasBusy);
    const auto clicked = mb.standardButton(mb.clickedButton());
    for (Answer a : set)
        if (standardOf(a) == clicked)
            return a;
    return set.contains(Answer::Cancel) ? Answer::Cancel
                                        : (set.contains(Answer::No) ? Answer::No : def);
}

ScriptedResponder::ScriptedResponder(QList<Answer> answers) : m_answers(std::move(answers))
{
    m_previous = g_responder;
    g_responder = this;
}

ScriptedResponder::~ScriptedResponder()
{
    g_responder = m_previous;
}

QStringList ScriptedResponder::texts() const
{
    QStringList out;
    for (const ShownBox &b : m_shown)
        out << b.text;
    return out;
}

Answer ScriptedResponder::answer(const ShownBox &box)
{
    m_shown << box;
    if (m_whileShown)
        m_whileShown(box);
    // A box with one button has one possible answer: it takes none from the script.
    if (box.buttons == Buttons::Ok)
        return Answer::Ok;
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        return box.defaultButton;
    }
    return m_answers.takeFirst();
}

void placeDialog(QDialog *dialog)
{
    // Wide enough for the whole title: the title bar also holds the window's
    // icon and buttons (message boxes size themselves for their title).
    const QFontMetrics titleFont(QApplication::font("QMdiSubWindowTitleBar"));
    const int titleWidth = titleFont.horizontalAdvance(dialog->windowTitle()) + 130;
    if (dialog->minimumWidth() < titleWidth && dialog->maximumWidth() >= titleWidth)
        dialog->setMinimumWidth(titleWidth);

    // Centred on the window it belongs to, else on the main window.
    QWidget *anchor =
        dialog->parentWidget() ? dialog->parentWidget()->window() : QApplication::activeWindow();
    if (!anchor || anchor == dialog || !anchor->isVisible()) {
        anchor = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                anchor = w;
    }
    // Nothing shown yet (the login at start-up): the middle of the screen.
    const QScreen *screen = anchor ? anchor->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = anchor ? anchor->frameGeometry() : screen->availableGeometry();
    dialog->ensurePolished();
    QSize size = dialog->testAttribute(Qt::WA_Resized) ? dialog->size() : dialog->sizeHint();
    size = size.expandedTo(dialog->minimumSize()).boundedTo(dialog->maximumSize());
    dialog->resize(size);
    QRect frame(QPoint(), size);
    frame.moveCenter(area.center());
    const QRect room = screen->availableGeometry();
    frame.moveLeft(
        std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - size.width())));
    frame.moveTop(
        std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - size.height())));
    dialog->move(frame.topLeft());
}

int execModal(QDialog *dialog)
{
    // Over the window in front, for as long as it runs: the desktop keeps a
    // dialog above the window it belongs to, and raises that window with it.
    QPointer<QWindow> before;
    bool overFront = false;
    QWidget *front = windowInFront();
    QWidget *owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (front && front != dialog && front != owner) {
        dialog->winId();
        front->winId();
        if (QWindow *own = dialog->windowHandle()) {
            before = own->transientParent();
            own->setTransientParent(front->windowHandle());
            overFront = true;
        }
    }
    const QPointer<QDialog> alive = dialog;
    const auto giveBack = qScopeGuard([&] {
        if (overFront && alive && alive->windowHandle())
            alive->windowHandle()->setTransientParent(before);
    });
    placeDialog(dialog);
    if (g_modal)
        return g_modal->run(dialog);
    if (g_unattended)
        qFatal("modal dialog with no script: %s", qPrintable(dialog->windowTitle()));
    const bool wasBusy = g_busy;
    setBusy(false);
    const int r = dialog->exec();
    setBusy(wasBusy);
    return r;
}

ModalScript::ModalScript(QList<Step> steps) : m_steps(std::move(steps))
{
    m_previous = g_modal;
    g_modal = this;
}

ModalScript::~ModalScript()
{
    g_modal = m_previous;
}

int ModalScript::run(QDialog *dialog)
{
    ++m_count;
    m_titles << dialog->windowTitle();
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    if (!m_steps.isEmpty()) {
        Step s = m_steps.takeFirst();
        s(dialog);
    }
    if (dialog->isVisible())
        dialog->hide();
    return dialog->result();
}

void setUnattended(bool on)
{
    g_unattended = on;
}

void setBusy(bool busy)
{
    if (busy == g_busy)
        return;
    g_busy = busy;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
}

bool isBusy()
{
    return g_busy;
}

} // namespace ui
