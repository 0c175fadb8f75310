#include "app/Janelas.h"
#include "platform/db/DatabaseFile.h"
#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"
#include "shell/mdiQuintavela.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    db::refuseWritesPastFileSizeLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quintavela"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

    QTranslator qtbase;
    if (qtbase.load(QStringLiteral("qtbase_pt_BR"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtbase);

    const QString folder = Pasta_Programa(QApplication::applicationDirPath());
    QString erro;
    const auto settings =
        Instalacao::carrega(folder + QString::fromLatin1(Instalacao::NomeArquivo), &erro);
    if (!settings) {
        ui::msgCritical(erro, QStringLiteral("Erro Fatal"));
        return 1;
    }
    defineInstalacao(*settings);
    gNomeCliente = settings->empresa;

    Configura_Impressao_Direta();
    registraJanelas();
    mdiQuintavela w;
    if (!w.startup(folder))
        return 0;
    w.showMaximized();
    return app.exec();
}
