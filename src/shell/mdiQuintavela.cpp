#include "shell/mdiQuintavela.h"

#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Startup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>

namespace {
bool g_ending = false;

bool askExit()
{
    return ui::msgBox(QStringLiteral("Você Quer Realmente Sair ?"), ui::Buttons::YesNo,
                      ui::Icon::Question, ui::Answer::No, QStringLiteral("Mensagem de Saída"))
           == ui::Answer::Yes;
}
} // namespace

std::function<bool(mdiQuintavela &)> mdiQuintavela::configuraSessao;

bool Configura_Sessao(mdiQuintavela &w)
{
    return mdiQuintavela::configuraSessao ? mdiQuintavela::configuraSessao(w) : true;
}

mdiQuintavela::mdiQuintavela(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mdiQuintavela"));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdi);

    m_menuArquivos = menuBar()->addMenu(QStringLiteral("&Arquivos"));
    m_menuArquivos->setObjectName(QStringLiteral("mnuArquivos"));
    m_sair = m_menuArquivos->addAction(QStringLiteral("&Sair"));
    m_sair->setObjectName(QStringLiteral("mnuSair"));
    connect(m_sair, &QAction::triggered, this, &mdiQuintavela::Sair);
    resize(1024, 700);
}

bool mdiQuintavela::ending()
{
    return g_ending;
}

bool mdiQuintavela::startup(const QString &folder)
{
    g_ending = false;
    setWindowTitle(startupTitle(gNomeCliente));
    gSaidaDireta = true;
    gPath = Pasta_Programa(folder);
    if (!checkDatabaseFiles(gPath))
        return false;
    gSenhaBanco.clear();
    gConexaoSistema = Conexao_Sistema();
    gCancela = false;
    const bool go = Configura_Sessao(*this);
    gCancela = false;
    ui::setBusy(false);
    return go;
}

void mdiQuintavela::Sair()
{
    if (!askExit())
        return;
    g_ending = true;
    m_mdi->closeAllSubWindows();
    close();
    emit endRequested();
    if (qApp)
        QApplication::quit();
}

void mdiQuintavela::closeEvent(QCloseEvent *event)
{
    if (g_ending) {
        event->accept();
        return;
    }
    // Each child applies its own closing rule first; one that refuses keeps
    // the program running.
    m_mdi->closeAllSubWindows();
    if (!m_mdi->subWindowList().isEmpty()) {
        event->ignore();
        return;
    }
    if (!gSaidaDireta && !askExit()) {
        event->ignore();
        return;
    }
    g_ending = true;
    event->accept();
    emit endRequested();
}
