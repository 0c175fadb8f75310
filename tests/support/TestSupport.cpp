#include "support/TestSupport.h"

#include "platform/db/Database.h"

#include <QFile>
#include <QFileInfo>

namespace qvtest {

QString appDir()
{
    QString d = qEnvironmentVariable("QV_APP_DIR");
    if (d.isEmpty())
        d = QStringLiteral(QV_APP_DIR_DEFAULT);
    return d.endsWith(u'/') ? d : d + u'/';
}

QString dataDir()
{
    QString d = qEnvironmentVariable("QV_TEST_DATA");
    if (d.isEmpty())
        d = QStringLiteral(QV_TEST_DATA_DEFAULT);
    return d.endsWith(u'/') ? d : d + u'/';
}

ProgramFolder::ProgramFolder(Content content)
{
    if (content == Standard) {
        copyFromApp(QStringLiteral("Matrix.mdb"));
        copyFromApp(QStringLiteral("Razozoz.mdb"), QStringLiteral("Con000.mdb"));
    }
}

QString ProgramFolder::path() const
{
    return m_dir.path() + u'/';
}

bool ProgramFolder::copyFromApp(const QString &appFile, const QString &as) const
{
    const QString target = file(as.isEmpty() ? appFile : as);
    QFile::remove(target);
    if (!QFile::copy(appDir() + appFile, target))
        return false;
    return QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ProgramFolder::exists(const QString &name) const
{
    return QFileInfo::exists(file(name));
}

QString ProgramFolder::systemConnection() const
{
    return db::connectionString(path(), QStringLiteral("Con000.mdb"), QString());
}

QString ProgramFolder::makeCondominium(int code) const
{
    const QString name = QStringLiteral("Con%1.mdb").arg(code, 3, 10, QChar(u'0'));
    copyFromApp(QStringLiteral("Matrix.mdb"), name);
    return db::connectionString(path(), name, QString());
}

} // namespace qvtest
