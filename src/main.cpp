#include "app/Janelas.h"
#include "platform/db/Closed.h"
#include "platform/db/DatabaseFile.h"
#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/PastaPrograma.h"
#include "shell/Relatorios.h"
#include "shell/mdiQuintavela.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>
#include <sys/stat.h>

int main(int argc, char *argv[])
{
    db::refuseWritesPastFileSizeLimit();
    // Nothing of the program's runs before its folder is known to be its
    // owner's alone: a refusal is told before the toolkit starts. The toolkit
    // then reads nothing from that folder (its settings are the ones built
    // into the executable, its plugins the system's), so the box is safe.
    QString recusa;
    const bool pastaSegura =
        Confere_Pasta_Programa(QFileInfo(Executavel_Atual()).absolutePath(), &recusa);
    if (!pastaSegura)
        std::fprintf(stderr, "%s\n", recusa.toLocal8Bit().constData());
    Plugins_Do_Sistema();
    QApplication app(argc, argv);
    Plugins_Do_Sistema();
    if (!pastaSegura) {
        ui::msgCritical(recusa, QStringLiteral("Erro Fatal"));
        return 1;
    }
    QApplication::setApplicationName(QStringLiteral("Quintavela"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_pt_BR"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);

    const QString folder = Pasta_Programa(QFileInfo(Executavel_Atual()).absolutePath());
    QString erro;
    const auto settings =
        Instalacao::carrega(folder + QString::fromLatin1(Instalacao::NomeArquivo), &erro);
    if (!settings) {
        std::fprintf(stderr, "%s\n", erro.toLocal8Bit().constData());
        ui::msgCritical(erro, QStringLiteral("Erro Fatal"));
        return 1;
    }
    defineInstalacao(*settings);
    // The settings file's group, which the README gives the office as it
    // gives it the data folder: a group is called the office's only where
    // both have it.
    struct stat cfg;
    const QString cfgFile = folder + QString::fromLatin1(Instalacao::NomeArquivo);
    if (::stat(QFile::encodeName(cfgFile).constData(), &cfg) == 0)
        db::setOfficeGroups({cfgFile, cfg.st_gid, {}});
    if (!settings->pastaDados.isEmpty())
        gPathDados = Pasta_Programa(settings->pastaDados);
    gNomeCliente = settings->empresa;

    Configura_Impressao_Direta();
    registraJanelas();
    mdiQuintavela w;
    // A failed start ends as a failure for whatever started the station (a
    // launcher, a script); the operator's own "Não" to the first
    // installation is a plain end.
    if (!w.startup(folder))
        return w.failedStart() ? 1 : 0;
    w.showMaximized();
    return app.exec();
}
