#include "shell/Startup.h"

#include "platform/db/DatabaseFile.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QFileInfo>

QString startupTitle(const QString &company)
{
    return QStringLiteral("Quintavela - Versão %1.%2.%3 - {%4}")
        .arg(VersaoMaior)
        .arg(VersaoMenor)
        .arg(VersaoRevisao)
        .arg(company.trimmed());
}

bool checkDatabaseFiles(const QString &folder)
{
    return checkDatabaseFiles(folder, folder);
}

bool checkDatabaseFiles(const QString &programa, const QString &dados)
{
    const QString fatal = QStringLiteral("Erro Fatal");
    // Only a file counts: a folder that happens to carry a database's name is not one.
    const auto present = [](const QString &path) { return QFileInfo(path).isFile(); };
    if (!present(programa + QStringLiteral("Matrix.mdb"))) {
        ui::setBusy(false);
        ui::msgCritical(
            QStringLiteral("Matrix.mdb não está presente no diretório, Sistema Encerrado !"),
            fatal);
        return false;
    }
    const QString system = dados + QStringLiteral("Con000.mdb");
    if (present(system))
        return true;

    const QString shipped = programa + QStringLiteral("Razozoz.mdb");
    if (!present(shipped)) {
        ui::setBusy(false);
        ui::msgCritical(
            QStringLiteral("Con000.mdb não está presente no diretório, Sistema Encerrado !"),
            fatal);
        return false;
    }
    ui::setBusy(false);
    if (ui::msgBox(QStringLiteral("Trata-se da primeira instalação ?"), ui::Buttons::YesNo,
                   ui::Icon::Critical, ui::Answer::No, QStringLiteral("Atenção"))
        != ui::Answer::Yes)
        return false;

    // The system database is made new from the shipped one, for the office's
    // group alone from its first byte (it holds the users' passwords): the
    // shipped file's own mode says nothing about who works in this folder.
    QString why;
    if (!db::createDatabaseFile(shipped, system, db::databaseAccess(dados), {}, &why)) {
        ui::msgCritical(
            QStringLiteral("Não foi possível renomear Razozoz.mdb para Con000.mdb (%1), "
                           "Sistema Encerrado !")
                .arg(why),
            fatal);
        return false;
    }
    // The shipped file has become the system database: it goes, as a rename
    // would take it. One that stays (another's, in a folder that keeps it)
    // is never used again, since Con000.mdb now exists. Apart from the data,
    // it is one of the program's own files and stays as installed.
    if (programa == dados) {
        QString left;
        db::removeDatabaseFile(shipped, &left);
    }
    return true;
}
