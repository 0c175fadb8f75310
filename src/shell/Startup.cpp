#include "shell/Startup.h"

#include "platform/db/Closed.h"
#include "platform/db/DatabaseFile.h"
#include "platform/ui/MessageBox.h"
#include "shell/DataFolder.h"
#include "shell/ModGeral.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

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

namespace {
// What start-up asks or tells before the login goes to the error output too,
// where whoever started the station from a terminal or a launcher reads it.
bool fatal(const QString &text)
{
    ui::setBusy(false);
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    ui::msgCritical(text, QStringLiteral("Erro Fatal"));
    return false;
}
} // namespace

bool checkDatabaseFiles(const QString &programa, const QString &dados, bool *failed)
{
    if (failed)
        *failed = false;
    const auto fail = [failed](const QString &text) {
        if (failed)
            *failed = true;
        return fatal(text);
    };
    // Only a file counts: a folder that happens to carry a database's name is not one.
    const auto present = [](const QString &path) { return QFileInfo(path).isFile(); };
    // An office's data folder may lie on a share: it is asked first, and
    // only within a bound, and whatever keeps it from being used is told by
    // name. A folder missing, closed or not answering is never taken for a
    // first installation.
    const bool apart = QDir::cleanPath(programa) != QDir::cleanPath(dados);
    DataFolderState data;
    if (apart)
        data = judgeDataFolder(dados);
    // Its group, beside the settings', tells which is the office's.
    db::OfficeGroups groups = db::officeGroups();
    groups.dataFolderGroup = data.group;
    struct stat own;
    if (!apart && ::stat(QFile::encodeName(dados).constData(), &own) == 0)
        groups.dataFolderGroup = own.st_gid;
    db::setOfficeGroups(groups);
    if (apart && !data.usable())
        return fail(dataFolderProblem(dados, data) + QStringLiteral(" Sistema Encerrado !"));
    if (!present(programa + QStringLiteral("Matrix.mdb")))
        return fail(
            QStringLiteral("Matrix.mdb não está presente no diretório, Sistema Encerrado !"));
    const QString system = dados + QStringLiteral("Con000.mdb");
    if (apart ? data.holdsSystem : present(system)) {
        // One this account may not open is told now, with its group, not
        // as a file missing at the login.
        const auto closed =
            apart ? data.systemClosed : db::closedToThisAccount(system, R_OK | W_OK);
        if (closed)
            return fail(QStringLiteral("Não foi possível abrir o banco de dados %1: %2 Sistema "
                                       "Encerrado !")
                            .arg(system, db::closedDatabase(system, *closed)));
        return true;
    }

    const QString shipped = programa + QStringLiteral("Razozoz.mdb");
    if (!present(shipped))
        return fail(
            QStringLiteral("Con000.mdb não está presente no diretório, Sistema Encerrado !"));
    // One that cannot serve is told before the question, whose "Sim" could
    // only fail.
    if (const QString cause = db::modelProblem(shipped); !cause.isEmpty())
        return fail(QStringLiteral("Con000.mdb não está presente no diretório, e Razozoz.mdb, que "
                                   "o substitui numa primeira instalação, não pode ser usado: "
                                   "%1. Copie-o de novo da instalação do programa. Sistema "
                                   "Encerrado !")
                        .arg(cause));
    ui::setBusy(false);
    const QString question = QStringLiteral("Trata-se da primeira instalação ?");
    std::fprintf(stderr, "%s\n", question.toLocal8Bit().constData());
    if (ui::msgBox(question, ui::Buttons::YesNo, ui::Icon::Critical, ui::Answer::No,
                   QStringLiteral("Atenção"))
        != ui::Answer::Yes)
        return false;

    // The system database is made new from the shipped one, for the office's
    // group alone from its first byte (it holds the users' passwords): the
    // shipped file's own mode says nothing about who works in this folder.
    QString why;
    if (!db::createDatabaseFile(shipped, system, db::databaseAccess(dados), {}, &why)) {
        return fail(QStringLiteral("Não foi possível renomear Razozoz.mdb para Con000.mdb (%1), "
                                   "Sistema Encerrado !")
                        .arg(why));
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
