// Loaded into the program ahead of everything (LD_PRELOAD), answers each of
// its message boxes with its default button, as the operator pressing Enter
// does (with "Sim" where there is one, given QVTEST_CAIXAS_SIM), so that the
// program goes on to its end and its exit status can be read; any other
// window it waits on (the login) is closed as Esc closes it.
// It tells on its error output when the toolkit starts (its application
// object made), before the program's first look at anything, and for each
// box what it shows as the operator sees it: its text, all of it selected
// and copied with Ctrl+C, each line it is shown in, and whether every line
// fits the box.

#include "OneLine.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <cstdio>

namespace {

void tell(const char *what, const QString &text)
{
    std::fprintf(stderr, "qvtest-caixa-%s:%s\n", what, onOneLine(text).toUtf8().constData());
}

// The box's text as shown: its own text where the program put one, else
// the box's label.
void tellShown(QMessageBox *box)
{
    tell("texto", box->text());
    QWidget *shown = box->findChild<QTextEdit *>(QStringLiteral("msgBoxText"));
    if (!shown || !shown->isVisible())
        shown = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!shown)
        return;
    QTextDocument *laid = nullptr;
    int width = shown->width();
    if (auto *edit = qobject_cast<QTextEdit *>(shown)) {
        edit->selectAll();
        laid = edit->document();
        width = edit->viewport()->width();
    } else if (auto *label = qobject_cast<QLabel *>(shown)) {
        label->setSelection(0, int(label->text().size()));
        laid = label->findChild<QTextDocument *>();
        width = label->contentsRect().width();
    }
    QGuiApplication::clipboard()->clear();
    QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QCoreApplication::sendEvent(shown, &copy);
    tell("copiado", QGuiApplication::clipboard()->text());
    bool fits = true;
    for (QTextBlock b = laid ? laid->begin() : QTextBlock(); b.isValid(); b = b.next())
        for (int i = 0; b.layout() && i < b.layout()->lineCount(); ++i) {
            const QTextLine line = b.layout()->lineAt(i);
            tell("linha", b.text().mid(line.textStart(), line.textLength()));
            fits = fits && line.naturalTextWidth() <= width;
        }
    tell("cabe", fits ? QStringLiteral("sim") : QStringLiteral("não"));
}

void watch()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [] {
        static QPointer<QWidget> answered;
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == answered || !modal->isVisible())
            return;
        answered = modal;
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            std::fprintf(stderr, "qvtest-janela:%s\n", modal->windowTitle().toUtf8().constData());
            modal->close();
            return;
        }
        tellShown(box);
        QAbstractButton *yes = box->button(QMessageBox::Yes);
        if (yes && qEnvironmentVariableIsSet("QVTEST_CAIXAS_SIM"))
            yes->click();
        else if (QPushButton *b = box->defaultButton())
            b->click();
    });
    timer->start();
}

void started()
{
    std::fprintf(stderr, "qvtest-caixas-iniciado\n");
    std::fflush(stderr);
    // At the first event loop: the first box's, for a program that ends on one.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &watch, Qt::QueuedConnection);
}

[[gnu::constructor]] void registerStart()
{
    qAddPreRoutine(&started);
}

} // namespace
