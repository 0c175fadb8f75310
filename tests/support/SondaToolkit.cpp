// Loaded into the program or the installer ahead of everything (LD_PRELOAD),
// tells on its error output when the toolkit starts (its application object
// made), and what the toolkit was left with once it started:
// where it looks for plugins, and the plugin variable the processes it starts
// inherit. It tells once, from the first of: the first event loop (the
// program's first window or box, once its start is over) and the end of the
// application object (the installer, which runs no loop).

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>
#include <cstdio>

namespace {

bool contou = false;

void conta()
{
    if (contou || !QCoreApplication::instance())
        return;
    contou = true;
    const QByteArray variavel = qEnvironmentVariableIsSet("QT_PLUGIN_PATH")
                                    ? qgetenv("QT_PLUGIN_PATH")
                                    : QByteArray("(nenhuma)");
    std::fprintf(stderr, "qvtest-sonda: plugins=%s QT_PLUGIN_PATH=%s\n",
                 QCoreApplication::libraryPaths().join(u':').toLocal8Bit().constData(),
                 variavel.constData());
    std::fflush(stderr);
}

void aoIniciar()
{
    std::fprintf(stderr, "qvtest-sonda-toolkit-iniciado\n");
    std::fflush(stderr);
    QMetaObject::invokeMethod(QCoreApplication::instance(), &conta, Qt::QueuedConnection);
}

[[gnu::constructor]] void registra()
{
    qAddPreRoutine(&aoIniciar);
    qAddPostRoutine(&conta);
}

} // namespace
