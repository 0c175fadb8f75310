// Loaded into the program ahead of everything (LD_PRELOAD), answers each of
// its message boxes with its default button, as the operator pressing Enter
// does, so that the program goes on to its end and its exit status can be
// read. It tells on its error output when the toolkit starts (its
// application object made), before the program's first look at anything.

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

namespace {

void watch()
{
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [] {
        static QPointer<QMessageBox> answered;
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == answered || !box->isVisible())
            return;
        answered = box;
        if (QPushButton *b = box->defaultButton())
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
